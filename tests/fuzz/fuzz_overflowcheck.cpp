// The database check on damaged files: a main file and an overflow file taken from
// the input are opened as a database, the deleted chain is repaired (a block the
// file's end cuts short completed), the overflow check scans, repairs and
// rewrites, and every record is read back.
// Input: the main file's bytes, "#OVF#", then the overflow file's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "storage/database.h"
#include "storage/overflowcheck.h"
#include "storage/recordstore.h"
#include "platform/messagebox.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {

constexpr std::string_view kOverflowMark = "#OVF#";

// Every box answers its first button, silently.
void QuietBoxes() {
  static bool installed = [] {
    SetMessageBoxHook([](const MessageBoxRequest& request) { return MessageButtonId(request.buttons, 0); });
    return true;
  }();
  (void)installed;
}

std::u16string Repeat(std::u16string_view unit, size_t length) {
  std::u16string s;
  while (s.size() < length) s += unit;
  s.resize(length);
  s += u".";
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietBoxes();
  auto parts = fuzz::SplitInput(data, size, kOverflowMark, 2);
  fuzz::WriteFile(fuzz::Scratch().Native("F.qib"), reinterpret_cast<const uint8_t*>(parts[0].data()),
                  parts[0].size());
  std::string_view overflow = parts.size() > 1 ? parts[1] : std::string_view();
  fuzz::WriteFile(fuzz::Scratch().Native("F.ovf"), reinterpret_cast<const uint8_t*>(overflow.data()),
                  overflow.size());
  std::error_code ec;
  std::filesystem::remove(fuzz::Scratch().Native("F.idx"), ec);
  std::filesystem::remove(fuzz::Scratch().Native("F.prt"), ec);

  auto state = std::make_unique<DatabaseState>();
  state->file.chosenPath = fuzz::Scratch().File("F.qib");
  if (OpenDatabase(nullptr, *state) != kOpenDatabase) return 0;
  state->file.main.header.flags &= static_cast<uint8_t>(~kMainFlagReselect);
  // As the check command does: the check is what a short main file waits for.
  state->writeNote->holdWrites = false;
  RepairDeletedChain(nullptr, *state);
  auto copy = std::make_unique<RecordBuffer>();
  OverflowCheckCounters counters;
  ScanOverflowChains(nullptr, *state, state->buffers->scratch, *copy, counters, nullptr);
  for (int r = 1; r <= state->list.recordTotal; ++r) ReadRecord(*state, state->buffers->listRow, r);
  CloseDatabaseFiles(*state);
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  // A small database written by the engine: records that overflow by one and two
  // blocks, a rewritten one that freed blocks, and a deleted one.
  QuietBoxes();
  fuzz::ScratchDir dir;
  auto state = std::make_unique<DatabaseState>();
  CreateDatabaseOptions options;
  options.blockSize = kMainBlockSizeSmall;
  options.indexFlags = 0;
  if (CreateDatabase(nullptr, *state, dir.File("Seed.qib"), options) != 1) return;
  RecordBuffer& b = state->buffers->scratch;
  const size_t lengths[] = {10, 1200, 1700, 40, 2600};
  for (size_t i = 0; i < std::size(lengths); ++i) {
    ClearRecordBuffer(b, 1);
    SetRecordField(b, u"Author" + FromUtf8(std::to_string(i)) + u" A", kFieldAuthors);
    SetRecordField(b, Repeat(u"comment ", lengths[i]), kFieldComment);
    SetRecordField(b, u"memo", kFieldMemo);
    WriteRecord(nullptr, *state, b, state->list.recordTotal + 1, 0);
  }
  ReadRecord(*state, b, 3);
  SetRecordField(b, u"now short", kFieldComment);
  WriteRecord(nullptr, *state, b, 3, 1);
  FreeBlock(state->file.main, 4);
  CloseDatabase(nullptr, *state, kCloseNoQuestions);
  const std::vector<uint8_t> mainFile = fuzz::ReadFile(dir.Native("Seed.qib"));
  const std::vector<uint8_t> ovf = fuzz::ReadFile(dir.Native("Seed.ovf"));
  const auto seed = [&](const char* name, size_t mainBytes) {
    const size_t kept = std::min(mainBytes, mainFile.size());
    std::vector<uint8_t> bytes(mainFile.begin(), mainFile.begin() + static_cast<std::ptrdiff_t>(kept));
    bytes.insert(bytes.end(), kOverflowMark.begin(), kOverflowMark.end());
    bytes.insert(bytes.end(), ovf.begin(), ovf.end());
    fuzz::WriteSeed(folder, name, bytes);
  };
  seed("database", mainFile.size());
  // The main file cut inside its last record, whose chain stays whole.
  seed("cut", mainFile.size() - kMainBlockSizeSmall + 1048);
}
