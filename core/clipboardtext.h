// The 32 KB text buffers of the export code and the clipboard text functions.
// Memory blocks stand in for moveable global memory: zero-filled, owned by whoever
// holds them, and handed over whole to the clipboard. The clipboard itself is the
// hook of platform/clipboard.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"

namespace qib {

constexpr int kTextBufferBytes = 32768;  // bytes in one text buffer
constexpr int kTextBufferUnits = 16384;  // UTF-16 units in one text buffer
constexpr int kTextBufferCount = 3;      // buffers in a TextBufferSet

// Clipboard formats a prepared block can be put on the clipboard as.
enum class ClipboardFormat {
  kUnicodeText,  // UTF-16LE units up to a terminator (CF_UNICODETEXT)
  kRichText,     // RTF bytes up to a terminator ("Rich Text Format")
};

// A zero-filled block of memory, its bytes aligned for UTF-16 units.
class MemoryBlock {
 public:
  MemoryBlock() = default;
  // A block of `bytes` zero bytes; a null block when the memory cannot be had.
  static MemoryBlock Allocate(size_t bytes);

  bool IsNull() const { return units_.empty(); }
  size_t size() const { return bytes_; }  // bytes
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(units_.data()); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(units_.data()); }
  char16_t* units() { return units_.data(); }
  const char16_t* units() const { return units_.data(); }

 private:
  std::vector<char16_t> units_;
  size_t bytes_ = 0;
};

// Up to three 32 KB text buffers allocated together; `text[i]` points into
// `blocks[i]`, null for a buffer not requested. Freed with the set.
struct TextBufferSet {
  MemoryBlock blocks[kTextBufferCount];
  char16_t* text[kTextBufferCount] = {nullptr, nullptr, nullptr};

  // Takes block i out of the set (to hand it to the clipboard); its pointer becomes null.
  MemoryBlock Release(int i);
};

// Allocates the first n (1 to 3) buffers of the set, zero-filled, and nulls the
// others. 0, or -1 when an allocation fails (buffers already made stay in the set
// for FreeTextBuffers) or n is out of range.
int AllocateTextBuffers(TextBufferSet& set, int n);
// Frees every buffer of the set that is present.
void FreeTextBuffers(TextBufferSet& set);

// Puts the first n characters of the text on the clipboard as Unicode text (the
// clipboard emptied first). 0, or -1 when the clipboard cannot be had.
int PutClipboardText(WindowHandle owner, std::u16string_view text, int n);
// Empties the clipboard and puts a prepared block on it in the given format; the
// clipboard takes the block (it is left null). 0, or -1 when the block is null or
// the clipboard cannot be had.
int PutClipboardHandle(WindowHandle owner, MemoryBlock&& block, ClipboardFormat format);
// When Unicode text is on the clipboard: a block holding it (UTF-16 units and a
// terminator, lone LFs turned into CR LF); a null block when there is no text or
// the clipboard cannot be had.
MemoryBlock GetClipboardTextHandle(WindowHandle owner);
// Copies the characters of a text block up to its terminator, never beyond the
// block's size, into the output. Returns the length.
int CopyClipboardText(WindowHandle owner, const MemoryBlock& block, std::u16string& output);

}  // namespace qib
