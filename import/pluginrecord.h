// A PluginRecord over its own 32 KB text block: the record every plug-in host
// hands across the boundary. Field k's text starts 2 x (sum of the capacities of
// fields 0..k-1) bytes into the block, so each slice has room for its capacity in
// UTF-16 units (14,161 in all); a byte record uses the same slices for byte text.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "plugins/common/qib_plugin.h"

namespace qib {

constexpr int kPluginSliceUnits = 14161;  // sum of the field capacities

class PluginRecordBlock {
 public:
  PluginRecordBlock();
  PluginRecordBlock(const PluginRecordBlock&) = delete;
  PluginRecordBlock& operator=(const PluginRecordBlock&) = delete;

  PluginRecord& record() { return record_; }
  const PluginRecord& record() const { return record_; }
  // Count 0, every length `length`, every text empty; the capacities and text
  // addresses laid out again, whatever a plug-in wrote over them.
  void Clear(int length = 0);
  // The capacities and text addresses laid out again (the texts, lengths and
  // count as they are): after a plug-in call, before the host reads the record.
  void Reseat();

  // The UTF-16 text of a field up to its terminator (bounded by the slice, which
  // is the block's own whatever the record's words say).
  std::u16string_view WideText(int field) const;
  // Stores UTF-16 text, cut to capacity - 1 units (never between the two halves
  // of a surrogate pair); the length is set to the units stored, or to -1 when
  // the text had to be cut and markCut is set. Returns the units stored.
  int SetWideText(int field, std::u16string_view text, bool markCut = false);
  // The byte text of a field up to its terminator (bounded by the slice).
  std::string_view ByteText(int field) const;
  // The start of a field's slice in the block.
  char16_t* Slice(int field) const;

 private:
  std::unique_ptr<char16_t[]> block_;
  PluginRecord record_{};
};

}  // namespace qib
