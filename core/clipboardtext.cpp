// Text buffers as zero-filled memory blocks, and clipboard text through the
// clipboard hook.
#include "core/clipboardtext.h"

#include <new>

namespace qib {

// The byte count is rounded up to whole UTF-16 units, so 5 bytes get 3 units while size() still
// reports 5. A zero count returns at once, because IsNull tests for an empty unit vector and a
// block of no units could not be told from a failed one.
MemoryBlock MemoryBlock::Allocate(size_t bytes) {
  MemoryBlock block;
  if (bytes == 0) return block;
  try {
    block.units_.assign((bytes + 1) / 2, u'\0');
    block.bytes_ = bytes;
  } catch (const std::bad_alloc&) {
    // After a failed allocation the block is reset whole, so bytes_ is 0 again and IsNull is true.
    block = MemoryBlock{};
  }
  return block;
}

MemoryBlock TextBufferSet::Release(int i) {
  if (i < 0 || i >= kTextBufferCount) return MemoryBlock{};
  // The pointer is cleared before the block moves out, because it points into the storage of that
  // block.
  text[i] = nullptr;
  MemoryBlock out = std::move(blocks[i]);
  // The slot gets a fresh empty block rather than being left in its moved-from state.
  blocks[i] = MemoryBlock{};
  return out;
}

int AllocateTextBuffers(TextBufferSet& set, int n) {
  if (n < 1 || n > kTextBufferCount) return -1;
  // Every slot is cleared first, so after a failure the set holds only the buffers made in this
  // call.
  for (int i = 0; i < kTextBufferCount; ++i) {
    set.text[i] = nullptr;
    set.blocks[i] = MemoryBlock{};
  }
  for (int i = 0; i < n; ++i) {
    set.blocks[i] = MemoryBlock::Allocate(kTextBufferBytes);
    if (set.blocks[i].IsNull()) return -1;
    set.text[i] = set.blocks[i].units();
  }
  return 0;
}

void FreeTextBuffers(TextBufferSet& set) {
  for (int i = 0; i < kTextBufferCount; ++i) set.Release(i);
}

int PutClipboardText(WindowHandle owner, std::u16string_view text, int n) {
  if (n < 0) n = 0;
  // substr clamps to the text's length, so an n past the end takes the whole text.
  text = text.substr(0, static_cast<size_t>(n));
  // The block ends at its terminator: a NUL inside the text ends it there too.
  if (size_t z = text.find(u'\0'); z != std::u16string_view::npos) text = text.substr(0, z);
  ClipboardContent content;
  content.has_text = true;
  content.text.assign(text);
  return Clipboard().SetContent(owner, content) == kClipboardOk ? 0 : -1;
}

int PutClipboardHandle(WindowHandle owner, MemoryBlock&& block, ClipboardFormat format) {
  MemoryBlock taken = std::move(block);
  // The caller's block is left null even when the block turns out null or the clipboard refuses
  // it.
  block = MemoryBlock{};
  if (taken.IsNull()) return -1;
  ClipboardContent content;
  if (format == ClipboardFormat::kUnicodeText) {
    // Only whole units are read, so an odd last byte is skipped. A missing NUL makes find return
    // npos, and substr then keeps every unit.
    std::u16string_view units(taken.units(), taken.size() / 2);
    content.has_text = true;
    content.text.assign(units.substr(0, units.find(u'\0')));
  } else {
    std::string_view bytes(reinterpret_cast<const char*>(taken.bytes()), taken.size());
    content.has_rtf = true;
    content.rtf.assign(bytes.substr(0, bytes.find('\0')));
  }
  return Clipboard().SetContent(owner, content) == kClipboardOk ? 0 : -1;
}

MemoryBlock GetClipboardTextHandle(WindowHandle owner) {
  std::u16string text;
  if (Clipboard().GetText(owner, text) != kClipboardHasData) return MemoryBlock{};
  // The line ends are changed before sizing, so the block fits the longer text.
  text = NormalizeClipboardLineEnds(text);
  // One extra unit is kept for the terminator, which the zero fill supplies. For example, 3 units
  // take 8 bytes and the last two stay zero.
  MemoryBlock block = MemoryBlock::Allocate((text.size() + 1) * 2);
  if (block.IsNull()) return block;
  text.copy(block.units(), text.size());
  return block;
}

int CopyClipboardText(WindowHandle /*owner*/, const MemoryBlock& block, std::u16string& output) {
  output.clear();
  if (block.IsNull()) return 0;
  std::u16string_view units(block.units(), block.size() / 2);
  // Copying stops at the first NUL, or at size()/2 units when there is none.
  output.assign(units.substr(0, units.find(u'\0')));
  return static_cast<int>(output.size());
}

}  // namespace qib
