// The output record plug-in's answer and record as a hostile plug-in hands them
// back: byte 0 is the position, byte 1 the count, the next 52 bytes the thirteen
// lengths (int32 little-endian), the rest (UTF-16LE) fills the whole answer block
// and every field's slice to its end, without a terminator, and the capacity words
// and text addresses are overwritten too. The answer handed to the writer is at most 79 units and
// part of the text; every field of the record stays within its capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "import/recordplugins.h"
#include "storage/fields.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {

constexpr size_t kHead = 2 + 4 * kFieldCount;
constexpr size_t kBlockUnits = QIB_PLUGIN_BLOCK_BYTES / 2;

std::u16string g_text;
int32_t g_lengths[kFieldCount] = {};

char16_t TextAt(size_t i) { return g_text.empty() ? u'|' : g_text[i % g_text.size()]; }

int32_t HostileFunction(PluginRecord* record, void* block) {
  auto* answer = static_cast<char16_t*>(block);
  for (size_t i = 0; i < kBlockUnits; ++i) answer[i] = TextAt(i);
  for (int k = 0; k < kFieldCount; ++k) {
    auto* text = static_cast<char16_t*>(record->text[k]);
    for (int i = 0; i < kFieldCapacity[k]; ++i) text[i] = TextAt(static_cast<size_t>(i + k));
    record->length[k] = g_lengths[k];
    record->capacity[k] = g_lengths[(k + 1) % kFieldCount];
  }
  // The text addresses pointed elsewhere: the host must read its own slices.
  static char16_t elsewhere[2] = {u'x', 0};
  for (int k = 0; k < kFieldCount; ++k) record->text[k] = (g_lengths[k] & 1) ? elsewhere : nullptr;
  return 1;
}

OutputRecordPluginHost& Host() {
  static OutputRecordPluginHost* host = [] {
    auto* h = new OutputRecordPluginHost();
    h->record = std::make_unique<PluginRecordBlock>();
    h->answer = std::make_unique<char16_t[]>(kBlockUnits);
    h->function = &HostileFunction;
    h->loaded = true;
    return h;
  }();
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead) return 0;
  const int position = data[0] % 8;
  const int count = data[1] % 8;
  for (int k = 0; k < kFieldCount; ++k) std::memcpy(&g_lengths[k], data + 2 + 4 * k, 4);
  g_text.clear();
  for (size_t i = kHead; i + 1 < size; i += 2) g_text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

  static const std::unique_ptr<RecordBuffer> original =
      fuzz::MakeRecord({{kFieldAuthors, u"Smith J, Lee K"}, {kFieldTitle, u"A title"}, {kFieldSource, u"J Biol 1:2-3"}});
  auto record = std::make_unique<RecordBuffer>(*original);
  std::u16string answer;
  if (CallOutputRecordPlugin(Host(), *record, position, count, answer) != 0) std::abort();
  if (answer.size() > kRecordPluginAnswerRoom - 1) std::abort();
  // The block repeats the text and a part holds no '|': it lies within two copies.
  if (!answer.empty() && (g_text + g_text).find(answer) == std::u16string::npos) std::abort();
  for (int k = 0; k < kFieldCount; ++k)
    if (GetFieldText(*record, k).size() > static_cast<size_t>(kFieldCapacity[k])) std::abort();

  // The parser alone on the text as given: a part comes only after the marker.
  std::u16string part;
  if (ReadRecordPluginAnswer(g_text, position, count, part) == 1) {
    if (g_text.compare(0, 10, u"=*=Qib=*=|") != 0 || part.size() > kRecordPluginAnswerRoom - 1) std::abort();
  }
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  auto seed = [&](const std::string& name, int position, int count, std::initializer_list<int32_t> lengths,
                  std::u16string_view text) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(position), static_cast<uint8_t>(count)};
    std::vector<int32_t> all(lengths);
    all.resize(kFieldCount, -1);
    for (int32_t v : all)
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
    for (char16_t c : text) {
      bytes.push_back(static_cast<uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    fuzz::WriteSeed(folder, name, bytes);
  };
  seed("joiner", 1, 4, {}, u"=*=Qib=*=|, |and |");
  seed("last", 3, 4, {-1, -1, 5}, u"=*=Qib=*=|, |and ");
  seed("lengths", 2, 3, {0, 999, 500, 400, 20, 100000, -2}, u"=*=Qib=*=|\u5c71\u7530|x");
}
