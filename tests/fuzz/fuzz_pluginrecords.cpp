// Plug-in records as a hostile plug-in leaves them, through every host's store
// step: the read host's (also the import add-in's and the download host's)
// StoreReadPluginFields, the utility host's store in ApplyUtilityPlugin, and the
// record add-in's ApplyRecordAddin in both modes. The input scripts, per field,
// the length handed back (any 32-bit value), the slice's units (written up to the
// whole slice, so a text may run unterminated into the next), and whether the
// capacity word and text address are written over. Nothing may be read or
// written outside a slice, no field of the record may outgrow its capacity, and
// showing a record must leave it as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "import/addins.h"
#include "import/pluginhosts.h"
#include "import/pluginrecord.h"
#include "storage/fields.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {

// Reads the input front to back; zeros once it runs out.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  char16_t Unit() { return static_cast<char16_t>(Byte() | (Byte() << 8)); }
};

Input* current = nullptr;
char16_t stray[4];  // where a clobbered text address points

// What a plug-in does to one record: per field a control byte (bit 0 write the
// text, bit 1 run it to the slice's end without a terminator, bit 2 write over
// the capacity, bit 3 over the text address, bits 4-5 the length's kind), the
// text's units and the length.
void Scribble(PluginRecord& record, Input& in) {
  record.count = in.Int();
  for (int k = 0; k < kFieldCount; ++k) {
    const uint8_t control = in.Byte();
    auto* text = static_cast<char16_t*>(record.text[k]);
    const int capacity = kFieldCapacity[k];
    int written = 0;
    if (control & 1) {
      const int want = (control & 2) ? capacity : std::min<int>(in.Byte(), capacity);
      for (; written < want; ++written) {
        char16_t c = in.Unit();
        if (c == 0 && (control & 2)) c = u'x';
        text[written] = c;
      }
      if (written < capacity && !(control & 2)) text[written] = 0;
    }
    switch ((control >> 4) & 3) {
      case 0: record.length[k] = written; break;
      case 1: record.length[k] = capacity; break;
      case 2: record.length[k] = capacity - 1; break;
      default: record.length[k] = in.Int(); break;
    }
    if (control & 4) record.capacity[k] = in.Int();
    if (control & 8) record.text[k] = (control & 0x40) ? nullptr : static_cast<void*>(stray);
  }
}

int32_t HostileFunction(PluginRecord* a, PluginRecord* b, void*) {
  Input& in = *current;
  const int32_t result = static_cast<int32_t>(in.Byte()) - 64;
  Scribble(*a, in);
  Scribble(*b, in);
  return result;
}

void CheckRecord(const RecordBuffer& record) {
  for (int k = 0; k < kFieldCount; ++k)
    if (GetFieldText(record, k).size() > static_cast<size_t>(kFieldCapacity[k])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessageBoxes();
  fuzz::FixToday();
  Input in{data, size};
  current = &in;

  // The read host's store step (the import add-in's and the download host's too).
  auto importRecord = std::make_unique<RecordBuffer>();
  ClearRecordBuffer(*importRecord, 1);
  auto block = std::make_unique<PluginRecordBlock>();
  Scribble(block->record(), in);
  const int taken = StoreReadPluginFields(*importRecord, *block);
  if (taken < 0 || taken > kFieldCount) std::abort();
  CheckRecord(*importRecord);
  for (int k = 0; k < kFieldCount; ++k)
    if (block->record().length[k] != 0 || block->record().capacity[k] != kFieldCapacity[k]) std::abort();

  // The utility host's store, then the record add-in in read and show modes.
  auto record = fuzz::MakeRecord({{kFieldAuthors, u"Smith J"}, {kFieldTitle, u"A title"}, {kFieldUid, u"UID"}});
  auto a = std::make_unique<PluginRecordBlock>();
  auto b = std::make_unique<PluginRecordBlock>();
  auto work = std::make_unique<char16_t[]>(QIB_PLUGIN_BLOCK_BYTES / 2);
  ApplyUtilityPlugin(nullptr, HostileFunction, *record, *a, *b, work.get());
  CheckRecord(*record);
  ApplyRecordAddin(nullptr, HostileFunction, *record, *a, *b, work.get(), kAddinModeRead);
  CheckRecord(*record);
  const auto before = std::make_unique<RecordBuffer>(*record);
  ApplyRecordAddin(nullptr, HostileFunction, *record, *a, *b, work.get(), kAddinModeShow);
  if (record->image != before->image || record->changed != before->changed) std::abort();
  current = nullptr;
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  // Every field written and terminated, lengths as written; a positive result.
  std::vector<uint8_t> plain = {1, 0, 0, 0};
  auto field = [](std::vector<uint8_t>& out, uint8_t control, std::string_view text) {
    out.push_back(control);
    if ((control & 1) && !(control & 2)) out.push_back(static_cast<uint8_t>(text.size()));
    for (char c : text) {
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(0);
    }
  };
  for (int k = 0; k < kFieldCount; ++k) field(plain, 1, "Text");
  std::vector<uint8_t> utility = plain;
  utility.push_back(65);  // result 1
  for (int r = 0; r < 2; ++r) {
    utility.insert(utility.end(), {0, 0, 0, 0});
    for (int k = 0; k < kFieldCount; ++k) field(utility, 1, "New");
  }
  fuzz::WriteSeed(folder, "plain", utility);
  // Capacity-long lengths, clobbered capacities and addresses.
  std::vector<uint8_t> hostile = {3, 0, 0, 0};
  for (int k = 0; k < kFieldCount; ++k) {
    hostile.push_back(0x1D);
    hostile.insert(hostile.end(), {0xFF, 0xFF, 0xFF, 0x7F});
  }
  fuzz::WriteSeed(folder, "hostile", hostile);
}
