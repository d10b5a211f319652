// Databases: the files a creation writes, naming, opening damaged files, the
// deleted-chain check and repair, and a 30,000-record round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "storage/deleterestore.h"
#include "storage/partialfile.h"
#include "core/messageids.h"
#include "database_fixture.h"

namespace qib {
namespace {

using namespace qib::testing;

class DatabaseTest : public ::testing::Test {
 protected:
  TempDir dir;
  FixedToday today;
  DatabaseState db;
};

// Default options give a main file of exactly one 4096-byte block. The header words are checked
// against the offsets the other tests patch: 0 is the deleted-chain head (-1 when empty), 8 is
// blocks in use, 10 is the block maximum, 12 is the block size and 14 is the header size. Every
// byte from offset 156 to the end must be zero.
TEST_F(DatabaseTest, NewDatabaseFiles4096) {
  CreateDatabaseOptions o = Options();
  o.comment = u"abc";
  Create(db, dir, "Test", o);
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  ASSERT_EQ(4096u, qib.size());
  EXPECT_EQ(-1, Word(qib, 0));
  EXPECT_EQ(0, qib[2]);
  EXPECT_EQ(0, Word(qib, 8));
  // The 30000 maximum is what the damaged-header case exceeds by writing 31000 blocks in use.
  EXPECT_EQ(30000, Word(qib, 10));
  EXPECT_EQ(4096, Word(qib, 12) & 0xFFFF);
  EXPECT_EQ(156, Word(qib, 14));
  EXPECT_EQ(0x2A, Word(qib, 24));
  // Offset 28 holds the key length: 20 by default, and 26 in the next test even when no index is
  // made.
  EXPECT_EQ(20, Word(qib, 28));
  // The creation date comes from the fixture's FixedToday. The text field at offset 132 is the
  // signature that the damaged-header test corrupts.
  EXPECT_EQ(u"24/05/01", TextAt(qib, 32, 9));
  EXPECT_EQ(u"abc", TextAt(qib, 50, 36));
  EXPECT_EQ(u"3.82", TextAt(qib, 122, 5));
  EXPECT_EQ(u"QibDataFile", TextAt(qib, 132, 12));
  for (size_t i = 156; i < qib.size(); ++i) ASSERT_EQ(0, qib[i]);

  // The overflow file is half the main block size: 2048 here, and 1024 for the 2048-byte database
  // in the next test.
  std::string ovf = ReadBytes(dir.Native("Test.ovf"));
  ASSERT_EQ(2048u, ovf.size());
  EXPECT_EQ(2048, Word(ovf, 12));
  EXPECT_EQ(32766, Word(ovf, 10));
  EXPECT_EQ(-1, Word(ovf, 0));

  std::string idx = ReadBytes(dir.Native("Test.idx"));
  ASSERT_EQ(710u, idx.size());
  EXPECT_EQ(710, Word(idx, 12));
  // The index header repeats the key length (20) at offset 28, as the main header does.
  EXPECT_EQ(1, Word(idx, 26));
  EXPECT_EQ(20, Word(idx, 28));
  EXPECT_EQ(0, Word(idx, 30));
  // Creation leaves the database open with an empty list that has room for 400 records.
  EXPECT_EQ(kOpenDatabase, db.openState);
  // maxOverflowBlocks is 15 for 4096-byte blocks and 30 for 2048-byte blocks in the next test, so
  // halving the block size doubles it.
  EXPECT_EQ(15, db.list.maxOverflowBlocks);
  EXPECT_EQ(0, db.list.listLength);
  EXPECT_EQ(400, db.list.capacity);
}

TEST_F(DatabaseTest, NewDatabaseFiles2048WithLongKeysAndNoIndex) {
  // Options takes the block size and the key length. A third argument of 0 (Plain below) makes no
  // index file.
  Create(db, dir, "Small", Options(2048, 26));
  EXPECT_EQ(2048u, ReadBytes(dir.Native("Small.qib")).size());
  EXPECT_EQ(1024u, ReadBytes(dir.Native("Small.ovf")).size());
  EXPECT_EQ(902u, ReadBytes(dir.Native("Small.idx")).size());
  EXPECT_EQ(30, db.list.maxOverflowBlocks);

  DatabaseState plain;
  CreateDatabaseOptions o = Options(4096, 26, 0);
  Create(plain, dir, "Plain", o);
  EXPECT_FALSE(fs::exists(dir.Native("Plain.idx")));
  // Without an index the handle yields nullptr, yet Add still succeeds and returns record 1.
  EXPECT_EQ(nullptr, GetDatabaseIndex(plain.file.index));
  EXPECT_EQ(26, Word(ReadBytes(dir.Native("Plain.qib")), 28));  // the key length stays in the header
  EXPECT_EQ(1, Add(plain, {{kFieldAuthors, u"Smith J"}}));
}

TEST_F(DatabaseTest, FailedCreationRemovesItsFiles) {
  // An overflow name that is a folder: the main file made first must go again.
  fs::create_directory(dir.Native("Test.ovf"));
  {
    ScriptedMessageBox box;
    // CreateDatabase returns 0 on failure and 1 on success here. The main file is created before
    // the overflow, so its removal proves the rollback.
    EXPECT_EQ(0, CreateDatabase(nullptr, db, dir.File("Test.qib"), Options()));
    ExpectMessages(box, {kMsgCreateFailed});
  }
  EXPECT_FALSE(fs::exists(dir.Native("Test.qib")));
  fs::remove(dir.Native("Test.ovf"));
  // An index name that is a folder: message 55, nothing left behind.
  fs::create_directory(dir.Native("Test.idx"));
  {
    ScriptedMessageBox box;
    DatabaseState again;
    // When the index step fails, both the main and the overflow files written before it are
    // removed.
    EXPECT_EQ(0, CreateDatabase(nullptr, again, dir.File("Test.qib"), Options()));
    ExpectMessages(box, {kMsgIndexUnavailable});
  }
  EXPECT_FALSE(fs::exists(dir.Native("Test.qib")));
  EXPECT_FALSE(fs::exists(dir.Native("Test.ovf")));
  fs::remove(dir.Native("Test.idx"));
  // Once the folder is gone the same name creates cleanly, and the Test.qib it leaves is the
  // existing file for the last case.
  DatabaseState third;
  EXPECT_EQ(1, CreateDatabase(nullptr, third, dir.File("Test.qib"), Options()));
  // An existing main file is never replaced, nor removed by the failure.
  DatabaseState fourth;
  ScriptedMessageBox box;
  EXPECT_EQ(0, CreateDatabase(nullptr, fourth, dir.File("Test.qib"), Options()));
  EXPECT_TRUE(fs::exists(dir.Native("Test.qib")));
  ExpectMessages(box, {kMsgCreateFailed});
}

// Below 50 KB free (or an unreadable amount) the creation stops with message 1
// and -20 before anything is written; 50 KB is enough.
TEST_F(DatabaseTest, CreateNeedsFiftyKilobytesFree) {
  // Both 49 KB and the -1 "unreadable" amount fail. The hook replaces the real free-space query,
  // so the test needs no full disk.
  for (int64_t freeKb : {int64_t{49}, int64_t{-1}}) {
    ScriptedMessageBox box;
    DatabaseState state;
    state.hooks.freeDiskSpaceKb = [freeKb](std::u16string_view) { return freeKb; };
    EXPECT_EQ(kCreateDiskFull, CreateDatabase(nullptr, state, dir.File("Test.qib"), Options()));
    ExpectMessages(box, {kMsgDiskFull});
    EXPECT_FALSE(fs::exists(dir.Native("Test.qib")));
  }
  DatabaseState state;
  // Exactly 50 KB succeeds, so the limit is inclusive.
  state.hooks.freeDiskSpaceKb = [](std::u16string_view) { return int64_t{50}; };
  EXPECT_EQ(1, CreateDatabase(nullptr, state, dir.File("Test.qib"), Options()));
}

TEST_F(DatabaseTest, CreateRefusesBadNamesAndDialogCancel) {
  ScriptedMessageBox box;
  // An empty name and a name with a space both fail with the bad-name message. DatabaseNames shows
  // that a space also fails name derivation.
  EXPECT_EQ(0, CreateDatabase(nullptr, db, u"", Options()));
  EXPECT_EQ(0, CreateDatabase(nullptr, db, dir.File("My Refs.qib"), Options()));
  ExpectMessages(box, {kMsgBadDatabaseName, kMsgBadDatabaseName});
  // The options dialog callback returning false cancels before any file is written and leaves no
  // main path set.
  auto cancel = [](const DatabaseFile&, CreateDatabaseOptions&) { return false; };
  EXPECT_EQ(0, CreateDatabase(nullptr, db, dir.File("Test.qib"), Options(), cancel));
  EXPECT_FALSE(fs::exists(dir.Native("Test.qib")));
  EXPECT_TRUE(db.file.main.path.empty());
  // A dialog that returns true may rewrite the options, and the header reflects them. The block
  // size gives a 2048-byte file, uidFirst adds 0x1000 to the word at 24 (0x2A becomes 0x102A), and
  // the comment is stored.
  auto choose = [](const DatabaseFile&, CreateDatabaseOptions& o) {
    o.blockSize = 2048;
    o.uidFirst = true;
    o.comment = u"chosen";
    return true;
  };
  EXPECT_EQ(1, CreateDatabase(nullptr, db, dir.File("Test.qib"), Options(), choose));
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  EXPECT_EQ(2048u, qib.size());
  EXPECT_EQ(0x102A, Word(qib, 24));
  EXPECT_EQ(u"chosen", TextAt(qib, 50, 36));
}

// DeriveDatabaseFileNames returns 0 for a chosen main file, 1 for a chosen .prt file and -1 when
// the title has an extra dot, a space or a comma. The title is the base name with its first letter
// upper-cased; a title without letter case is kept as it is. A .DAT main file keeps a lower-case
// .dat extension.
TEST(DatabaseNames, DeriveAndMake) {
  struct Case {
    std::u16string chosen;
    int derive;
    std::u16string title, main, partial;
  };
  const Case cases[] = {
      {u"/d/paper.qib", 0, u"Paper", u"/d/Paper.qib", u"/d/Paper.prt"},
      {u"/d/sel.PRT", 1, u"Sel", u"/d/Sel.qib", u"/d/Sel.prt"},
      {u"/d/old.DAT", 0, u"Old", u"/d/Old.dat", u"/d/Old.prt"},
      {u"/d/文献.qib", 0, u"文献", u"/d/文献.qib", u"/d/文献.prt"},
      {u"/d/Paper.List.qib", -1, u"", u"", u""},
      {u"/d/a b.qib", -1, u"", u"", u""},
      {u"/d/a,b.qib", -1, u"", u"", u""},
  };
  for (const Case& c : cases) {
    DatabaseFile f;
    f.chosenPath = c.chosen;
    EXPECT_EQ(c.derive, DeriveDatabaseFileNames(f)) << ToUtf8(c.chosen);
    if (c.derive < 0) continue;
    EXPECT_EQ(c.title, f.title);
    EXPECT_EQ(c.main, f.main.path);
    EXPECT_EQ(c.partial, f.partial.path);
    // MakeDatabaseFileNames always builds .qib and .ovf names from the title. For old.DAT it gives
    // Old.qib, unlike the derived Old.dat.
    DatabaseFile g;
    g.chosenPath = c.chosen;
    EXPECT_EQ(0, MakeDatabaseFileNames(g));
    EXPECT_EQ(u"/d/" + c.title + u".qib", g.main.path);
    EXPECT_EQ(u"/d/" + c.title + u".ovf", g.overflow.path);
  }
  // Titles holding a path separator are refused, including parent-folder references.
  EXPECT_FALSE(IsUsableTitle(u"../x"));
  EXPECT_FALSE(IsUsableTitle(u"a/b"));
  EXPECT_TRUE(IsUsableTitle(u"Refs"));
}

TEST_F(DatabaseTest, LowerCaseFilesOpenUnderTheUpperCasedTitle) {
  // Creating "paper" writes Paper.* files, since the loop below renames from those names. Renaming
  // them to lower case shows that opening still finds all three files while reporting the
  // upper-cased title.
  Create(db, dir, "paper");
  Add(db, {{kFieldTitle, u"T"}});
  CloseDatabase(nullptr, db, 0);
  for (const char* ext : {"qib", "ovf", "idx"})
    fs::rename(dir.Native(std::string("Paper.") + ext), dir.Native(std::string("paper.") + ext));
  DatabaseState again;
  ASSERT_EQ(kOpenDatabase, Open(again, dir.File("paper.qib")));
  EXPECT_EQ(u"Paper", again.file.title);
  EXPECT_NE(nullptr, GetDatabaseIndex(again.file.index));
  EXPECT_EQ(1, again.list.listLength);
}

TEST_F(DatabaseTest, DamagedHeadersGiveTheirMessages) {
  std::u16string path = Create(db, dir, "Test");
  CloseDatabase(nullptr, db, 0);
  // The good bytes are read after closing, so each case starts from a complete, flushed file.
  const std::string good = ReadBytes(dir.Native("Test.qib"));
  const std::string goodOvf = ReadBytes(dir.Native("Test.ovf"));
  struct Case {
    const char* name;
    std::function<void(std::string& qib, std::string& ovf)> damage;
    int message;
  };
  // The signature is checked first; a valid signature with blocks of 512, 100 or 0 bytes means an
  // old version. Other impossible main-file values mean "not a database", and overflow block sizes
  // that do not match mean the database cannot be opened.
  const Case cases[] = {
      {"signature", [](std::string& q, std::string&) { q[132] = 'q'; }, kMsgNotQibDatabase},
      {"block size 512", [](std::string& q, std::string&) { PutWord(q, 12, 512); }, kMsgDatabaseTooOld},
      {"block size 65535", [](std::string& q, std::string&) { PutWord(q, 12, 0xFFFF); }, kMsgNotQibDatabase},
      {"100-byte file", [](std::string& q, std::string&) { q.resize(100); }, kMsgNotQibDatabase},
      {"blocks in use over maximum", [](std::string& q, std::string&) { PutWord(q, 8, 31000); }, kMsgNotQibDatabase},
      // Sizes a block file may have but a main file may not (the kind check after the header check).
      {"odd main block size", [](std::string& q, std::string&) { PutWord(q, 12, 2049); }, kMsgNotQibDatabase},
      {"main block size 8192", [](std::string& q, std::string&) { PutWord(q, 12, 8192); }, kMsgNotQibDatabase},
      {"main maximum 32000", [](std::string& q, std::string&) { PutWord(q, 10, 32000); }, kMsgNotQibDatabase},
      {"header size 200", [](std::string& q, std::string&) { PutWord(q, 14, 200); }, kMsgNotQibDatabase},
      {"block size 512, old and small", [](std::string& q, std::string&) {
         PutWord(q, 12, 512);
         q.resize(1024);
       }, kMsgDatabaseTooOld},
      // Our signature with blocks too small to hold a header is still an old version.
      {"block size 100", [](std::string& q, std::string&) { PutWord(q, 12, 100); }, kMsgDatabaseTooOld},
      {"block size 0", [](std::string& q, std::string&) { PutWord(q, 12, 0); }, kMsgDatabaseTooOld},
      {"overflow block size 0", [](std::string&, std::string& o) { PutWord(o, 12, 0); }, kMsgCannotOpenDatabase},
      {"overflow block size wrong", [](std::string&, std::string& o) { PutWord(o, 12, 4096); }, kMsgCannotOpenDatabase},
  };
  for (const Case& c : cases) {
    // Each case damages fresh copies, so damage never accumulates from one case to the next.
    std::string qib = good, ovf = goodOvf;
    c.damage(qib, ovf);
    WriteBytes(dir.Native("Test.qib"), qib);
    WriteBytes(dir.Native("Test.ovf"), ovf);
    ScriptedMessageBox box;
    DatabaseState state;
    // Every failure returns -1, shows exactly one message and leaves the main file closed.
    EXPECT_EQ(-1, Open(state, path)) << c.name;
    ExpectMessages(box, {c.message});
    EXPECT_FALSE(state.file.main.IsOpen()) << c.name;
  }
  // A main file that is simply missing gives the cannot-open message.
  fs::remove(dir.Native("Test.qib"));
  ScriptedMessageBox box;
  DatabaseState state;
  EXPECT_EQ(-1, Open(state, path));
  ExpectMessages(box, {kMsgCannotOpenDatabase});
}

TEST_F(DatabaseTest, MissingIndexAndSecondWriter) {
  std::u16string path = Create(db, dir, "Test");
  Add(db, {{kFieldAuthors, u"Smith J"}});
  CloseDatabase(nullptr, db, 0);
  fs::remove(dir.Native("Test.idx"));
  // A missing index does not stop opening: the database stays read-write and the next Add returns
  // 2.
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  EXPECT_EQ(nullptr, GetDatabaseIndex(db.file.index));
  EXPECT_EQ(kBlockModeReadWrite, db.file.main.mode);
  EXPECT_EQ(2, Add(db, {{kFieldAuthors, u"Jones K"}}));
  DatabaseState second;
  // A second open of a path that is already open gets read-only mode, yet it sees both records.
  ASSERT_EQ(kOpenDatabase, Open(second, path));
  EXPECT_EQ(kBlockModeReadOnly, second.file.main.mode);
  EXPECT_EQ(2, second.list.listLength);
}

// ---- The deleted chain ----

class DeletedChainTest : public DatabaseTest {
 protected:
  // Records 1..count, then closed.
  void Make(int count) {
    // Titles T1, T2 and so on take the last digit of the record number. Record n is stored in
    // block n at byte 4096*n, after the header block.
    path = Create(db, dir, "Test");
    for (int i = 1; i <= count; ++i) Add(db, {{kFieldTitle, u"T" + std::u16string(1, char16_t(u'0' + i % 10))}});
    CloseDatabase(nullptr, db, 0);
  }
  // Patch rewrites one word of the main file in place. The tests use it for block links at 4096*n,
  // the chain head at 0 and the free count at 6.
  void Patch(size_t offset, int value) {
    std::string bytes = ReadBytes(dir.Native("Test.qib"));
    PutWord(bytes, offset, value);
    WriteBytes(dir.Native("Test.qib"), bytes);
  }
  std::u16string path;
};

TEST_F(DeletedChainTest, MissingBlockRebuildsTheChainInAscendingOrder) {
  Make(5);
  // 4 -> 2 -> end with a count of 3, and block 5 deleted but unreachable.
  Patch(4096 * 4, 2);
  Patch(4096 * 2, -1);
  Patch(4096 * 5, -1);
  Patch(0, 4);
  Patch(6, 3);
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  // The repair relinks every deleted block in ascending order: 2 -> 4 -> 5 -> end, count 3.
  // Records 1 and 3 stay listed.
  EXPECT_EQ(2, Word(qib, 0));
  EXPECT_EQ(3, Word(qib, 6));
  EXPECT_EQ(4, Word(qib, 4096 * 2));
  EXPECT_EQ(5, Word(qib, 4096 * 4));
  EXPECT_EQ(-1, Word(qib, 4096 * 5));
  EXPECT_EQ((std::vector<int>{1, 3}), ListOrder(db));
}

// Every deleted block is reachable and only the count is wrong (3 against 2). The repair fixes the
// count and keeps the order 4 -> 2.
TEST_F(DeletedChainTest, WrongCountAloneKeepsTheChain) {
  Make(5);
  Patch(4096 * 4, 2);
  Patch(4096 * 2, -1);
  Patch(0, 4);
  Patch(6, 3);
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  EXPECT_EQ(4, Word(qib, 0));
  EXPECT_EQ(2, Word(qib, 6));
  EXPECT_EQ((std::vector<int>{1, 3, 5}), ListOrder(db));
}

TEST_F(DeletedChainTest, CycleIsBrokenUp) {
  Make(8);
  // The cycle 6 -> 8 -> 6 is broken by ending the chain at block 8 with -1.
  Patch(4096 * 6, 8);
  Patch(4096 * 8, 6);
  Patch(0, 6);
  Patch(6, 2);
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  EXPECT_EQ(6, Word(qib, 0));
  EXPECT_EQ(8, Word(qib, 4096 * 6));
  EXPECT_EQ(-1, Word(qib, 4096 * 8));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 7}), ListOrder(db));
  // The repaired chain restores in ascending order.
  EXPECT_EQ(6, GetRestoreCandidate(db));
}

TEST_F(DeletedChainTest, RepairCountsWholeBlocksAndGrowsTheList) {
  Make(5);
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  // The 100 stray bytes are not a whole block, so blocks in use stays 5. A count of 1 with an
  // empty chain head forces the repair.
  qib.append(100, '\0');
  PutWord(qib, 6, 1);  // a free count with no chain: the repair runs
  WriteBytes(dir.Native("Test.qib"), qib);
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  EXPECT_EQ(5, Word(ReadBytes(dir.Native("Test.qib")), 8));
  EXPECT_EQ(5, db.list.listLength);
  CloseDatabase(nullptr, db, 0);

  // Far more blocks on disk than the header knows: the list grows before use.
  qib = ReadBytes(dir.Native("Test.qib"));
  qib.resize(qib.size() - 100);
  // The 900 empty blocks make 905 records. That is more than the list capacity of 400, so the list
  // must grow before the repair fills it.
  qib.append(static_cast<size_t>(900) * 4096, '\0');
  PutWord(qib, 6, 1);
  WriteBytes(dir.Native("Test.qib"), qib);
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  EXPECT_EQ(905, db.list.recordTotal);
  EXPECT_EQ(905, db.list.listLength);
  EXPECT_GE(db.list.capacity, 905);
  EXPECT_EQ(905, Word(ReadBytes(dir.Native("Test.qib")), 8));
}

// ---- A 30,000-record round trip ----

// A generated record: English or Japanese, some long enough to overflow, some at
// the field capacities.
Fields GeneratedRecord(int i) {
  // repeat adds the unit until it reaches the length, then cuts to exactly that length. For
  // example, "ノート" repeated to 5000 gives 5000 characters.
  auto repeat = [](std::u16string unit, size_t length) {
    std::u16string s;
    while (s.size() < length) s += unit;
    s.resize(length);
    return s;
  };
  std::u16string n = FromUtf8(std::to_string(i));
  Fields f;
  // Every third record is Japanese and adds a List field. Every tenth gets a 3000 to 4999
  // character comment, and every 97th gets large comment, note and memo fields. Multiples of 970
  // get both comment entries.
  if (i % 3 == 0) {
    f.push_back({kFieldAuthors, u"山田 太郎" + n + u", 鈴木 花子"});
    f.push_back({kFieldTitle, u"日本語の題名 " + n});
    f.push_back({kFieldSource, u"医学雑誌 " + n + u"(2): 100-10."});
    f.push_back({kFieldList, u"Yamada T" + n + u" (J)"});
  } else {
    f.push_back({kFieldAuthors, u"Smith J" + n + u", Jones K, Lee " + n});
    f.push_back({kFieldTitle, u"A study of case " + n});
    f.push_back({kFieldSource, u"J Biol Chem " + n + u"(3): 45-67."});
  }
  f.push_back({kFieldYear, FromUtf8(std::to_string(1950 + i % 70))});
  f.push_back({kFieldKeywords, u"kw" + n + u"; common; topic " + FromUtf8(std::to_string(i % 50))});
  f.push_back({kFieldUid, FromUtf8(std::to_string(100000 + i))});
  f.push_back({kFieldRemark, u"r" + n});
  if (i % 10 == 0) f.push_back({kFieldComment, repeat(u"comment " + n + u" ", 3000 + i % 2000)});
  if (i % 97 == 0) {
    f.push_back({kFieldComment, repeat(u"c", 5000)});
    f.push_back({kFieldNote, repeat(u"ノート", 5000)});
    f.push_back({kFieldMemo, repeat(u"m", 1000)});
  }
  return f;
}

TEST_F(DatabaseTest, ThirtyThousandRecordsRoundTrip) {
  // Records are written directly through WriteRecord and UpdateRecordIndexes, and the expected
  // index keys are built alongside them. The database is then closed, reopened and compared field
  // by field and key by key.
  constexpr int kRecords = 30000;
  std::u16string path = Create(db, dir, "Big");
  RecordBuffer& b = db.buffers->scratch;
  std::multimap<std::u16string, int> expectedKeys;
  const int maxKeys = GetMaxKeysPerRecord(db.file.index);
  for (int i = 1; i <= kRecords; ++i) {
    Fill(b, GeneratedRecord(i));
    // Writing at recordTotal + 1 appends, so the returned record number must equal i.
    ASSERT_EQ(i, WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 0)) << i;
    ASSERT_EQ(0, UpdateRecordIndexes(db, b, nullptr, i, 0, true)) << i;
    // The expected keys mirror the index: the split first part of the authors, the split keywords
    // with the index's key limit and a key length of 20, plus the verify key when it is not empty.
    for (auto& k : SplitIndexKeys(AuthorsFirstPart(GetFieldText(b, kFieldAuthors), db.markers), kFieldAuthors,
                                  maxKeys, 20))
      expectedKeys.emplace(k, i);
    for (auto& k : SplitIndexKeys(GetFieldText(b, kFieldKeywords), kFieldKeywords, maxKeys, 20))
      expectedKeys.emplace(k, i);
    std::u16string v = MakeRecordVerifyKey(db, GetFieldText(b, kFieldAuthors), GetFieldText(b, kFieldSource),
                                           GetFieldText(b, kFieldYear), GetFieldText(b, kFieldUid));
    if (!v.empty()) expectedKeys.emplace(v, i);
  }
  CloseDatabase(nullptr, db, 0);

  DatabaseState again;
  ASSERT_EQ(kOpenDatabase, Open(again, path));
  ASSERT_EQ(kRecords, again.list.listLength);
  RecordBuffer expected, actual;
  for (int i = 1; i <= kRecords; ++i) {
    Fill(expected, GeneratedRecord(i));
    ASSERT_EQ(0, ReadRecord(again, actual, i)) << i;
    for (int f = 0; f < kFieldCount; ++f) {
      // The date field is skipped because the writer stamps each record with today's date. It is
      // checked separately against the fixture's fixed date.
      if (f == kFieldDate) continue;
      ASSERT_EQ(GetFieldText(expected, f), GetFieldText(actual, f)) << "record " << i << " field " << f;
    }
    ASSERT_EQ(RecordFlags(expected), RecordFlags(actual)) << i;
    ASSERT_EQ(u"24/05/01", GetFieldText(actual, kFieldDate));
  }
  // The index holds exactly the keys the records call for.
  auto keys = IndexKeys(again);
  // Equal sizes catch duplicate or extra keys. Per-key record lists are sorted because the index
  // may return records for a key in any order.
  ASSERT_EQ(expectedKeys.size(), keys.size());
  std::map<std::u16string, std::vector<int>> want, have;
  for (auto& [k, r] : expectedKeys) want[k].push_back(r);
  for (auto& [k, r] : keys) have[k].push_back(r);
  for (auto& [k, v] : want) std::sort(v.begin(), v.end());
  for (auto& [k, v] : have) std::sort(v.begin(), v.end());
  EXPECT_TRUE(want == have);
}

}  // namespace
}  // namespace qib
