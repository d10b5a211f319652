// Index upkeep writes each changed node and the header once per record: the files
// must be byte for byte those that writing at every change leaves, and a process
// killed while it stores records must leave files that reopen with every key of
// the records stored before the one it was writing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>

#include "storage/deleterestore.h"
#include "storage/recordstore.h"
#include "database_fixture.h"
#include "generated_records.h"

namespace qib {
namespace {

using namespace qib::testing;

const char* const kFiles[] = {"Db.qib", "Db.ovf", "Db.idx"};
using Entries = std::vector<std::pair<std::u16string, int>>;

void Store(DatabaseState& db, const GeneratedRecord& g) {
  RecordBuffer& b = db.buffers->scratch;
  Fill(b, {{kFieldAuthors, g.authors}, {kFieldTitle, g.title}, {kFieldSource, g.source}, {kFieldYear, g.year},
           {kFieldKeywords, g.keywords}, {kFieldComment, g.abstract}});
  int n = WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 0);
  ASSERT_GT(n, 0);
  UpdateRecordIndexes(db, b, nullptr, n, 0, true);
}

// The same steps on a database whose index writes every change at once and on one
// that writes once per record; the files must not differ in a byte.
class SameBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Create(through, throughDir, "Db");
    through.file.index.writeThrough = true;
    Create(batched, batchedDir, "Db");
  }
  template <typename Step>
  void Both(Step step) {
    step(through);
    step(batched);
  }
  void ExpectSameFiles() {
    CloseDatabase(nullptr, through, kCloseNoQuestions);
    CloseDatabase(nullptr, batched, kCloseNoQuestions);
    for (const char* name : kFiles) {
      std::string a = ReadBytes(throughDir.Native(name)), b = ReadBytes(batchedDir.Native(name));
      EXPECT_GT(a.size(), 0u) << name;
      EXPECT_TRUE(a == b) << name << ": " << a.size() << " and " << b.size() << " bytes";
    }
  }
  TempDir throughDir, batchedDir;
  FixedToday today;
  ScriptedMessageBox box;
  DatabaseState through, batched;
};

TEST_F(SameBytesTest, InsertsAndDeletesThatSplitAndMerge) {
  // Records with several authors from a small pool: splits at every level.
  auto authors = [](int i) {
    std::u16string text;
    for (int k = 0; k < 6; ++k) {
      if (k) text += u", ";
      text += u"Name" + FromUtf8(std::to_string((i * 7 + k * 13) % 90)) + u" A";
    }
    return text;
  };
  for (int i = 1; i <= 120; ++i)
    Both([&](DatabaseState& db) {
      Add(db, {{kFieldAuthors, authors(i)}, {kFieldKeywords, u"k" + FromUtf8(std::to_string(i % 17)) + u"; common"},
               {kFieldSource, u"J Test " + FromUtf8(std::to_string(i)) + u": 1-9"}, {kFieldYear, u"2001"}});
    });
  // Edits that insert and delete keys in one upkeep.
  for (int i = 3; i <= 120; i += 5)
    Both([&](DatabaseState& db) { Edit(db, i, {{kFieldAuthors, authors(i + 500)}, {kFieldKeywords, u"other"}}); });
  // Deletes that borrow, merge and drop the root; restores that insert again.
  std::mt19937 random(5);
  std::vector<int> positions;
  for (int i = 0; i < 80; ++i) positions.push_back(1 + static_cast<int>(random() % (120 - i)));
  for (int p : positions) Both([&](DatabaseState& db) { ASSERT_EQ(0, DeleteRecord(nullptr, db, p)); });
  Both([&](DatabaseState& db) { RestoreRecentRecords(nullptr, db, [](int, int) { return 30; }); });
  EXPECT_TRUE(box.calls().empty());
  EXPECT_EQ(IndexKeys(through), IndexKeys(batched));
  ExpectSameFiles();
}

TEST_F(SameBytesTest, ThirtyThousandRecords) {
  RecordGenerator generator;
  for (int i = 0; i < 30000; ++i) {
    GeneratedRecord g = generator.Next();
    Both([&](DatabaseState& db) { Store(db, g); });
  }
  ExpectSameFiles();
}

// ---- Killed while storing ----

// Every (key, record) the records 1..total of an open database call for, by record.
std::vector<std::vector<std::pair<std::u16string, int>>> ExpectedKeys(DatabaseState& db) {
  std::vector<std::vector<std::pair<std::u16string, int>>> keys(db.list.recordTotal + 1);
  IndexFile& index = db.file.index;
  const int maxKeys = GetMaxKeysPerRecord(index);
  RecordBuffer& b = db.buffers->scratch;
  for (int r = 1; r <= db.list.recordTotal; ++r) {
    if (ReadRecord(db, b, r) < 0) continue;
    std::u16string_view authors = GetFieldText(b, kFieldAuthors);
    for (auto& k : SplitIndexKeys(AuthorsFirstPart(authors, db.markers), kFieldAuthors, maxKeys, index.keyLength))
      keys[r].emplace_back(k, r);
    for (auto& k : SplitIndexKeys(GetFieldText(b, kFieldKeywords), kFieldKeywords, maxKeys, index.keyLength))
      keys[r].emplace_back(k, r);
    std::u16string v = MakeRecordVerifyKey(db, authors, GetFieldText(b, kFieldSource), GetFieldText(b, kFieldYear),
                                           GetFieldText(b, kFieldUid));
    if (!v.empty()) keys[r].emplace_back(v, r);
  }
  return keys;
}

TEST(KilledWhileStoring, FilesReopenWithTheKeysOfTheStoredRecords) {
  TempDir dir;
  FixedToday today;
  ScriptedMessageBox box;
  {
    DatabaseState db;
    Create(db, dir, "Db");
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
  std::mt19937 random(11);
  std::set<int> interrupted;  // records whose upkeep a kill may have cut short
  int generatorSeed = 1;
  for (int round = 0; round < 12; ++round) {
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      // Stores records with index upkeep, as an import does, until killed.
      DatabaseState db;
      if (Open(db, dir.File("Db.qib")) != kOpenDatabase) _exit(2);
      RecordGenerator generator(static_cast<uint64_t>(generatorSeed));
      RecordBuffer& b = db.buffers->scratch;
      for (;;) {
        GeneratedRecord g = generator.Next();
        Fill(b, {{kFieldAuthors, g.authors}, {kFieldSource, g.source}, {kFieldYear, g.year},
                 {kFieldKeywords, g.keywords}, {kFieldComment, g.abstract}});
        int n = WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 0);
        if (n <= 0) _exit(3);
        UpdateRecordIndexes(db, b, nullptr, n, 0, true);
        if (ready[1] >= 0) {  // one record stored: the parent may start its clock
          char byte = 1;
          if (write(ready[1], &byte, 1) != 1) _exit(4);
          close(ready[1]);
          ready[1] = -1;
        }
      }
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(1, read(ready[0], &byte, 1)) << "the writer stored nothing";
    close(ready[0]);
    ++generatorSeed;
    usleep(static_cast<useconds_t>(random() % 200000));
    ASSERT_EQ(0, kill(child, SIGKILL));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

    DatabaseState db;
    ASSERT_EQ(kOpenDatabase, Open(db, dir.File("Db.qib"))) << "round " << round;
    EXPECT_EQ(0, WalkDeletedChain(db));
    ASSERT_GT(db.list.recordTotal, 0);
    interrupted.insert(db.list.recordTotal);
    auto expected = ExpectedKeys(db);
    Entries entries = IndexKeys(db);
    std::sort(entries.begin(), entries.end());
    // A kill inside the last record's writes may leave an entry its split moved
    // twice for a moment; never one missing.
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    Entries all, required;
    for (int r = 1; r < static_cast<int>(expected.size()); ++r)
      for (auto& e : expected[r]) {
        all.push_back(e);
        if (!interrupted.count(r)) required.push_back(e);
      }
    std::sort(all.begin(), all.end());
    std::sort(required.begin(), required.end());
    EXPECT_TRUE(std::includes(all.begin(), all.end(), entries.begin(), entries.end())) << "round " << round;
    EXPECT_TRUE(std::includes(entries.begin(), entries.end(), required.begin(), required.end()))
        << "round " << round << ": " << required.size() << " keys required, " << entries.size() << " held";
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
}

}  // namespace
}  // namespace qib
