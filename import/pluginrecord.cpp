// The plug-in record block; its slicing is laid out in pluginrecord.h.
#include "import/pluginrecord.h"

#include <cstring>

#include "storage/fields.h"

namespace qib {

static_assert(kPluginSliceUnits * 2 <= QIB_PLUGIN_BLOCK_BYTES, "the slices fit the block");

PluginRecordBlock::PluginRecordBlock() : block_(new char16_t[QIB_PLUGIN_BLOCK_BYTES / 2]()) {
  int offset = 0;
  for (int k = 0; k < kFieldCount; ++k) {
    record_.capacity[k] = kFieldCapacity[k];
    record_.text[k] = block_.get() + offset;
    offset += kFieldCapacity[k];
  }
  Clear();
}

void PluginRecordBlock::Clear(int length) {
  // Every reader stops at a field's terminator, so emptying a field is one zero unit
  // (which also ends the field's byte text).
  record_.count = 0;
  for (int k = 0; k < kFieldCount; ++k) {
    static_cast<char16_t*>(record_.text[k])[0] = 0;
    record_.length[k] = length;
  }
}

std::u16string_view PluginRecordBlock::WideText(int field) const {
  if (field < 0 || field >= kFieldCount) return {};
  const char16_t* text = static_cast<const char16_t*>(record_.text[field]);
  size_t n = 0;
  while (n < static_cast<size_t>(record_.capacity[field]) && text[n] != 0) ++n;
  return {text, n};
}

int PluginRecordBlock::SetWideText(int field, std::u16string_view text, bool markCut) {
  if (field < 0 || field >= kFieldCount) return 0;
  size_t room = static_cast<size_t>(record_.capacity[field]) - 1;
  size_t n = std::min(text.size(), room);
  if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  char16_t* out = static_cast<char16_t*>(record_.text[field]);
  std::memcpy(out, text.data(), n * sizeof(char16_t));
  out[n] = 0;
  record_.length[field] = (markCut && n < text.size()) ? -1 : static_cast<int32_t>(n);
  return static_cast<int>(n);
}

std::string_view PluginRecordBlock::ByteText(int field) const {
  if (field < 0 || field >= kFieldCount) return {};
  const char* text = static_cast<const char*>(record_.text[field]);
  size_t n = 0;
  while (n < static_cast<size_t>(record_.capacity[field]) * 2 && text[n] != 0) ++n;
  return {text, n};
}

}  // namespace qib
