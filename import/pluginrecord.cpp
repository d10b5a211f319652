// The plug-in record block; its slicing is laid out in pluginrecord.h.
#include "import/pluginrecord.h"

#include <array>
#include <cstring>

#include "storage/fields.h"

namespace qib {

static_assert(kPluginSliceUnits * 2 <= QIB_PLUGIN_BLOCK_BYTES, "the slices fit the block");

namespace {

// Where each field's slice starts in the block, in units.
constexpr std::array<int, kFieldCount> SliceOffsets() {
  std::array<int, kFieldCount> offsets{};
  int offset = 0;
  for (int k = 0; k < kFieldCount; ++k) {
    offsets[static_cast<size_t>(k)] = offset;
    offset += kFieldCapacity[k];
  }
  return offsets;
}
constexpr std::array<int, kFieldCount> kSliceOffsets = SliceOffsets();

}  // namespace

PluginRecordBlock::PluginRecordBlock() : block_(new char16_t[QIB_PLUGIN_BLOCK_BYTES / 2]()) { Clear(); }

char16_t* PluginRecordBlock::Slice(int field) const { return block_.get() + kSliceOffsets[static_cast<size_t>(field)]; }

void PluginRecordBlock::Reseat() {
  for (int k = 0; k < kFieldCount; ++k) {
    record_.capacity[k] = kFieldCapacity[k];
    record_.text[k] = Slice(k);
  }
}

void PluginRecordBlock::Clear(int length) {
  // Every reader stops at a field's terminator, so emptying a field is one zero unit
  // (which also ends the field's byte text).
  Reseat();
  record_.count = 0;
  for (int k = 0; k < kFieldCount; ++k) {
    Slice(k)[0] = 0;
    record_.length[k] = length;
  }
}

std::u16string_view PluginRecordBlock::WideText(int field) const {
  if (field < 0 || field >= kFieldCount) return {};
  const char16_t* text = Slice(field);
  size_t n = 0;
  while (n < static_cast<size_t>(kFieldCapacity[field]) && text[n] != 0) ++n;
  return {text, n};
}

int PluginRecordBlock::SetWideText(int field, std::u16string_view text, bool markCut) {
  if (field < 0 || field >= kFieldCount) return 0;
  size_t room = static_cast<size_t>(kFieldCapacity[field]) - 1;
  size_t n = std::min(text.size(), room);
  if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  char16_t* out = Slice(field);
  std::memcpy(out, text.data(), n * sizeof(char16_t));
  out[n] = 0;
  record_.length[field] = (markCut && n < text.size()) ? -1 : static_cast<int32_t>(n);
  return static_cast<int>(n);
}

std::string_view PluginRecordBlock::ByteText(int field) const {
  if (field < 0 || field >= kFieldCount) return {};
  const char* text = reinterpret_cast<const char*>(Slice(field));
  size_t n = 0;
  while (n < static_cast<size_t>(kFieldCapacity[field]) * 2 && text[n] != 0) ++n;
  return {text, n};
}

}  // namespace qib
