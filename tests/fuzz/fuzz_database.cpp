// A database file set taken from the input (main, overflow, index and partial
// file, split at "#QIBFILE#"): opened (with the deleted-chain check and repair),
// every record read, the index walked both ways and searched, a record written
// back, the partial file used to select and deselect and listed, the set opened
// again as a partial-file list, and closed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "storage/database.h"
#include "storage/deleterestore.h"
#include "storage/keyindex.h"
#include "storage/partialfile.h"
#include "storage/recordstore.h"
#include "platform/clock.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {

constexpr std::string_view kFileMark = "#QIBFILE#";
constexpr const char* kNames[] = {"T.qib", "T.ovf", "T.idx", "T.prt"};
constexpr int kReadLimit = 4000;     // records read per input
constexpr int kWalkLimit = 1 << 20;  // a guard; a sound walk ends by itself

void WalkIndex(DatabaseState& db) {
  IndexFile* index = GetDatabaseIndex(db.file.index);
  if (index == nullptr) return;
  std::u16string key;
  ResetIndexWalk(*index);
  for (int n = 0; n < kWalkLimit && NextIndexKey(*index, key) > 0; ++n) {}
  ResetIndexWalk(*index);
  for (int n = 0; n < kWalkLimit && PreviousIndexKey(*index, key) > 0; ++n) {}
  key = u"Smith J";
  FindIndexKey(*index, key);
  key = u"!";
  FindIndexKeyAtOrAfter(*index, key);
  ResetIndexWalk(*index);
}

void Exercise(DatabaseState& db) {
  int total = std::min(db.list.recordTotal, kReadLimit);
  RecordBuffer& b = db.buffers->scratch;
  for (int r = 1; r <= total; ++r) {
    if (ReadRecord(db, b, r) < 0) continue;
    for (int f = 0; f < kFieldCount; ++f) (void)GetFieldText(b, f);
  }
  WalkIndex(db);
  // Rewrite the first readable record with changed keys, as an edit would.
  if (total > 0 && db.file.main.mode != kBlockModeReadOnly && ReadRecord(db, b, 1) == 0) {
    RecordBuffer old = b;
    b.changed = 0;
    SetRecordField(b, u"Fuzz A, Fuzz B (Ed) Fuzz C", kFieldAuthors);
    SetRecordField(b, u"J Fuzz 1(2): 3-4", kFieldSource);
    SetRecordField(b, u"one; two", kFieldKeywords);
    SaveRecordIfChanged(nullptr, db, b, old, 1, false, 0);
    WalkIndex(db);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FixToday();
  auto parts = fuzz::SplitInput(data, size, kFileMark, 4);
  fuzz::ScratchDir& dir = fuzz::Scratch();
  for (size_t i = 0; i < 4; ++i) {
    std::string native = dir.Native(kNames[i]);
    if (i < parts.size())
      fuzz::WriteFile(native, reinterpret_cast<const uint8_t*>(parts[i].data()), parts[i].size());
    else
      std::remove(native.c_str());
  }
  {
    auto db = std::make_unique<DatabaseState>();
    db->file.chosenPath = dir.File("T.qib");
    if (OpenDatabase(nullptr, *db, 0) > 0) {
      Exercise(*db);
      // The partial file used to select and deselect records, and listed.
      for (int mode : {kPartialLoadSelect, kPartialLoadDeselect}) {
        BlockFile partial;
        if (SetBlockFilePath(partial, dir.File("T.prt")) == 0) LoadPartialRecords(nullptr, *db, partial, mode);
      }
      std::u16string name, comment;
      int64_t partialSize = parts.size() > 3 ? static_cast<int64_t>(parts[3].size()) : 0;
      ReadPartialFileHeader(db->file, FromUtf8(dir.path()), u"T.prt", partialSize, &name, &comment, 0);
      std::vector<PartialFileEntry> rows;
      CollectPartialFiles(*db, rows);
      CloseDatabase(nullptr, *db, 0);
    }
    CloseDatabaseFiles(*db);
  }
  {
    auto db = std::make_unique<DatabaseState>();
    db->file.chosenPath = dir.File("T.qib");
    db->file.stateFlags = kDbPartialMode;
    SetBlockFilePath(db->file.partial, dir.File("T.prt"));
    if (OpenDatabase(nullptr, *db, 1) > 0) {
      Exercise(*db);
      CloseDatabase(nullptr, *db, 4);
    }
    CloseDatabaseFiles(*db);
  }
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  fuzz::FixToday();
  fuzz::ScratchDir dir;
  for (int blockSize : {kMainBlockSizeSmall, kMainBlockSizeLarge}) {
    {
      auto db = std::make_unique<DatabaseState>();
      CreateDatabaseOptions options;
      options.blockSize = blockSize;
      if (CreateDatabase(nullptr, *db, dir.File("T.qib"), options) != 1) return;
      RecordBuffer& b = db->buffers->edit;
      RecordBuffer empty;
      ClearRecordBuffer(empty, 1);
      for (int i = 0; i < 6; ++i) {
        ClearRecordBuffer(b, 1);
        SetRecordField(b, i % 2 ? u"Smith J, Brown A (Ed) Lee K" : u"\u5c71\u7530\u592a\u90ce", kFieldAuthors);
        SetRecordField(b, u"J Biol Chem 12(3): 45-67.", kFieldSource);
        SetRecordField(b, u"1998", kFieldYear);
        SetRecordField(b, u"Humans; Mice; Apoptosis", kFieldKeywords);
        // One record long enough for an overflow chain.
        if (i == 3) SetRecordField(b, std::u16string(1500, u'x'), kFieldComment);
        SaveRecordIfChanged(nullptr, *db, b, empty, 0, true, 0);
      }
      DeleteRecord(nullptr, *db, 2);
      CloseDatabase(nullptr, *db, 0);
    }
    // A partial file listing some records, one of them deleted.
    std::vector<uint8_t> partial(kPartialHeaderBytes, 0);
    PackPartialFileHeader(MakePartialFileHeader(u"T", u"seed"), partial.data());
    for (int r : {5, 3, 2, 6}) {
      partial.push_back(static_cast<uint8_t>(r));
      partial.push_back(0);
    }
    fuzz::WriteFile(dir.Native("T.prt"), partial);
    std::vector<uint8_t> all;
    for (size_t i = 0; i < 4; ++i) {
      if (i) all.insert(all.end(), kFileMark.begin(), kFileMark.end());
      std::vector<uint8_t> bytes = fuzz::ReadFile(dir.Native(kNames[i]));
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    fuzz::WriteSeed(folder, "database" + std::to_string(blockSize), all);
  }
}
