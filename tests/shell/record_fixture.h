// The database the record-window tests and benchmarks work on: "Test" in a
// temporary folder, block size 2048, keys for authors, keywords, duplicate checks
// and UIDs, no date stamping on rewrites; eight records, record 3 deleted, record 4
// English with UID "X1", record 6 Japanese. No test framework is included here.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "storage/database.h"
#include "storage/deleterestore.h"
#include "storage/keyindex.h"
#include "storage/recordstore.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace qib::testing {

// A temporary folder removed with everything in it.
class RecordTempDir {
 public:
  RecordTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qibrecXXXXXX").string();
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
  }
  ~RecordTempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  RecordTempDir(const RecordTempDir&) = delete;
  RecordTempDir& operator=(const RecordTempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Native(const std::string& name) const { return path_ + "/" + name; }
  std::u16string File(const std::string& name) const { return FromUtf8(Native(name)); }

 private:
  std::string path_;
};

using RecordFields = std::vector<std::pair<int, std::u16string>>;

// Appends a record as a new one; returns its number (0 on failure).
inline int AddTestRecord(DatabaseState& db, const RecordFields& fields) {
  RecordBuffer& b = db.buffers->edit;
  RecordBuffer empty;
  ClearRecordBuffer(empty, 1);
  ClearRecordBuffer(b, 1);
  for (const auto& [field, text] : fields) SetRecordField(b, text, field);
  return SaveRecordIfChanged(nullptr, db, b, empty, 0, true, 0) == 1 ? b.recordNumber : 0;
}

// Creates the database at `path` (a .qib name) with the eight records and leaves it open.
inline bool CreateRecordTestDatabase(DatabaseState& db, const std::u16string& path) {
  CreateDatabaseOptions o;
  o.blockSize = kMainBlockSizeSmall;
  o.keyLength = 20;
  o.indexFlags = kIndexAuthors | kIndexKeywords | kIndexVerify;
  o.uidFirst = true;
  o.dateOnRewrite = false;
  if (CreateDatabase(nullptr, db, path, o) != 1) return false;
  const RecordFields records[8] = {
      {{kFieldAuthors, u"Adams A"}, {kFieldTitle, u"First title"}, {kFieldSource, u"J Biol 1: 1-2"}, {kFieldYear, u"1990"}},
      {{kFieldAuthors, u"Brown B"}, {kFieldTitle, u"Second title"}, {kFieldYear, u"1991"}},
      {{kFieldAuthors, u"Clark C"}, {kFieldTitle, u"Third title"}, {kFieldYear, u"1992"}},
      {{kFieldAuthors, u"Smith J, Doe R"}, {kFieldTitle, u"Fourth title"}, {kFieldSource, u"Nature 4: 40-44"},
       {kFieldYear, u"1994"}, {kFieldKeywords, u"cells; growth"}, {kFieldUid, u"X1"}},
      {{kFieldAuthors, u"Jones K, Lee M"}, {kFieldTitle, u"Fifth title"}, {kFieldSource, u"Cell 5: 50-55"},
       {kFieldYear, u"1995"}, {kFieldKeywords, u"genes"}, {kFieldUid, u"Y5"}},
      {{kFieldAuthors, u"山田 太郎"}, {kFieldTitle, u"日本語の表題"}, {kFieldSource, u"医学雑誌 6: 60-66"},
       {kFieldYear, u"1996"}, {kFieldComment, u"日本語のコメント"}},
      {{kFieldAuthors, u"Green G"}, {kFieldTitle, u"Seventh title"}, {kFieldYear, u"1997"}},
      {{kFieldAuthors, u"Hill H"}, {kFieldTitle, u"Eighth title"}, {kFieldYear, u"1998"}},
  };
  for (int i = 0; i < 8; ++i)
    if (AddTestRecord(db, records[i]) != i + 1) return false;
  // Record 3 is deleted: the list holds 1, 2, 4, 5, 6, 7, 8.
  if (DeleteRecord(nullptr, db, 3) != 0) return false;
  ResetRecordBuffers(db);
  return db.list.listLength == 7;
}
inline bool CreateRecordTestDatabase(DatabaseState& db, const RecordTempDir& dir) {
  return CreateRecordTestDatabase(db, dir.File("Test.qib"));
}

// Every (key, record) of the open index, in tree order.
inline std::vector<std::pair<std::u16string, int>> RecordTestIndexKeys(DatabaseState& db) {
  std::vector<std::pair<std::u16string, int>> keys;
  IndexFile* index = GetDatabaseIndex(db.file.index);
  if (!index) return keys;
  ResetIndexWalk(*index);
  std::u16string key;
  for (int r; (r = NextIndexKey(*index, key)) > 0;) keys.emplace_back(key, r);
  ResetIndexWalk(*index);
  return keys;
}

}  // namespace qib::testing
