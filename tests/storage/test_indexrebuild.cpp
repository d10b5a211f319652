// The index reorganisation: the backup of the old index, the new index's kinds and
// key length, the warnings for too many and repeated keywords, keys identical to
// those the record upkeep makes (so the upkeep can delete them all again), the
// database left usable whenever the command stops, and a key that cannot be
// stored ending the rebuild.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storage/deleterestore.h"
#include "core/fileutil.h"
#include "storage/indexrebuild.h"
#include "platform/progress.h"
#include "tests/storage/database_fixture.h"

namespace qib {
namespace {

using namespace qib::testing;
using KeyPairs = std::vector<std::pair<std::u16string, int>>;

// Four keys per record: the two authors "A J" and "B K", the keyword "alpha" and the
// duplicate-check key. Three records therefore give the 12 keys the tests count.
const Fields kSample = {{kFieldAuthors, u"A J, B K"},
                        {kFieldKeywords, u"alpha"},
                        {kFieldSource, u"J Biol Chem 12(3): 45-67."},
                        {kFieldYear, u"1998"}};

// QibMakeIndex answered with a fixed choice and warning switches; counts its calls.
struct ScriptedMakeIndex {
  IndexRebuildChoice choice;
  bool sameWarning = false;
  bool tooManyWarning = false;
  bool accept = true;
  int calls = 0;
  IndexRebuildChoice preset;  // what the dialog was shown

  // The lambda captures this, so the struct must outlive every call. It records the preset before
  // anything else. When refused it returns false and leaves c as shown; otherwise it writes the
  // choice and both warning switches.
  MakeIndexDialog Dialog() {
    return [this](IndexRebuildChoice& c, MaintenanceState& warnings) {
      ++calls;
      preset = c;
      if (!accept) return false;
      c = choice;
      warnings.sameKeywordWarning = sameWarning;
      warnings.tooManyKeywordsWarning = tooManyWarning;
      return true;
    };
  }
};

class IndexRebuildTest : public ::testing::Test {
 protected:
  TempDir dir_;
  FixedToday today_;
  ScriptedMessageBox boxes_;
  ScriptedProgress progress_;
  std::unique_ptr<DatabaseState> state_ = std::make_unique<DatabaseState>();
  MaintenanceState maintenance_;
  ScriptedMakeIndex dialog_;

  // The backup of the old index is named Test.id$.
  std::string Idx() const { return dir_.Native("Test.idx"); }
  std::string Backup() const { return dir_.Native("Test.id$"); }
  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

  void Make(const CreateDatabaseOptions& options = Options()) { Create(*state_, dir_, "Test", options); }
  // Runs the reorganisation with the scratch record buffer and the scripted dialog.
  int Reorganize() {
    return ReorganizeIndex(nullptr, *state_, maintenance_, state_->buffers->scratch, dialog_.Dialog());
  }
  // The keys the index holds for one record.
  std::vector<std::u16string> KeysOf(int record) {
    std::vector<std::u16string> keys;
    for (const auto& [key, r] : IndexKeys(*state_))
      if (r == record) keys.push_back(key);
    return keys;
  }
};

TEST_F(IndexRebuildTest, OldIndexBecomesTheBackupAndTheNewOneHoldsTheSameKeys) {
  Make();
  for (int i = 0; i < 3; ++i) Add(*state_, kSample);
  const KeyPairs before = IndexKeys(*state_);
  ASSERT_EQ(12u, before.size());
  const std::string oldIndex = ReadBytes(Idx());

  // Returns 0 after showing only the rebuild question.
  EXPECT_EQ(0, Reorganize());
  ExpectMessages(boxes_, {kMsgRebuildIndex});
  // The old index's bytes become the backup unchanged.
  EXPECT_EQ(oldIndex, ReadBytes(Backup()));
  EXPECT_EQ(3, maintenance_.recordsRead);
  EXPECT_EQ(12, maintenance_.keysWritten);
  EXPECT_TRUE(maintenance_.rebuildSucceeded);
  EXPECT_EQ(before, IndexKeys(*state_));
  // The dialog was preset with the default choice.
  EXPECT_EQ(kIndexAuthors | kIndexKeywords | kIndexVerify, dialog_.preset.keyKinds);
  EXPECT_EQ(kKeyLengthShort, dialog_.preset.keyLength);
  EXPECT_FALSE(dialog_.preset.uidFirst);
  // The progress window: message 122, ending at 100%.
  ASSERT_FALSE(progress_.calls().empty());
  EXPECT_EQ(MessageText(kMsgRebuildingIndex), progress_.calls().front().text);
  EXPECT_EQ(kProgressMax, progress_.Positions().back());

  int shownRead = -1;
  long shownKeys = -1;
  // The result callback gets the records read and the keys written.
  ShowMakeIndexResult(nullptr, maintenance_, [&](int read, long keys) {
    shownRead = read;
    shownKeys = keys;
  });
  EXPECT_EQ(3, shownRead);
  EXPECT_EQ(12, shownKeys);
}

// The key kinds and length chosen in the dialog make the new index and go into
// the main header.
struct KindCase {
  const char* name;
  uint16_t kinds;
  int keyLength;
  bool uidFirst;
  long keys;  // for three sample records
};

class IndexKindTest : public IndexRebuildTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(IndexKindTest, ChoiceMakesTheIndex) {
  const KindCase& k = GetParam();
  Make();
  for (int i = 0; i < 3; ++i) Add(*state_, kSample);
  // Kinds, key length and UID-first as chosen in the dialog.
  dialog_.choice = {k.kinds, k.keyLength, k.uidFirst};
  EXPECT_EQ(0, Reorganize());
  EXPECT_EQ(k.keys, maintenance_.keysWritten);
  EXPECT_EQ(static_cast<size_t>(k.keys), IndexKeys(*state_).size());
  // The header flag word is the kinds plus the kIndexUidFirst bit when UID-first is chosen; both
  // .qib and .idx must carry it.
  const uint16_t flags = static_cast<uint16_t>(k.kinds | (k.uidFirst ? kIndexUidFirst : 0));
  const std::string qib = ReadBytes(dir_.Native("Test.qib"));
  EXPECT_EQ(flags, static_cast<uint16_t>(Word(qib, kHdrIndexFlags)));
  EXPECT_EQ(k.keyLength, Word(qib, kHdrKeyLength));
  const std::string idx = ReadBytes(Idx());
  EXPECT_EQ(flags, static_cast<uint16_t>(Word(idx, kHdrIndexFlags)));
  EXPECT_EQ(k.keyLength, Word(idx, kHdrKeyLength));
  // The index block size follows from the key length, and duplicates stay allowed.
  EXPECT_EQ(IndexBlockSize(k.keyLength), Word(idx, kHdrBlockSize));
  EXPECT_EQ(1, Word(idx, kHdrDuplicates));
  // The new index serves the upkeep: a new record adds exactly its keys.
  const int n = Add(*state_, kSample);
  // Every record has the same fields, so a new record adds a third of the three records' keys.
  EXPECT_EQ(static_cast<size_t>(k.keys / 3), KeysOf(n).size());
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexKindTest,
                         ::testing::Values(KindCase{"Authors", kIndexAuthors, 20, false, 6},
                                           KindCase{"Keywords", kIndexKeywords, 20, false, 3},
                                           KindCase{"Verify", kIndexVerify, 20, false, 3},
                                           KindCase{"AllLongUidFirst", 0x2A, 26, true, 12}),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(IndexRebuildTest, NoKeyKindsLeavesTheDatabaseWithoutAnIndex) {
  Make();
  Add(*state_, kSample);
  const std::string oldIndex = ReadBytes(Idx());
  // Choosing no kinds still reads every record and writes no keys.
  dialog_.choice = {0, kKeyLengthShort, false};
  EXPECT_EQ(0, Reorganize());
  EXPECT_EQ(nullptr, GetDatabaseIndex(state_->file.index));
  // Neither an open index nor an .idx file is left, while the old index survives as the backup and
  // the header's index flags are 0.
  EXPECT_FALSE(Exists(Idx()));
  EXPECT_EQ(oldIndex, ReadBytes(Backup()));
  EXPECT_EQ(0, Word(ReadBytes(dir_.Native("Test.qib")), kHdrIndexFlags));
  EXPECT_EQ(1, maintenance_.recordsRead);
  EXPECT_EQ(0, maintenance_.keysWritten);
}

TEST_F(IndexRebuildTest, DatabaseWithoutAnIndexAsksNothingAndRenamesNothing) {
  Make(Options(4096, 20, 0));
  Add(*state_, kSample);
  ASSERT_FALSE(Exists(Idx()));
  EXPECT_EQ(0, Reorganize());
  // With no index there is no rebuild question and no backup to make, yet the new index holds the
  // sample's four keys.
  EXPECT_TRUE(boxes_.calls().empty());
  EXPECT_FALSE(Exists(Backup()));
  EXPECT_EQ(4u, IndexKeys(*state_).size());
}

TEST_F(IndexRebuildTest, TooManyKeywordsWarnOncePerRecordAndKeepTheFirstTwenty) {
  Make(Options(4096, 20, kIndexAuthors | kIndexKeywords));
  std::u16string keywords;
  // Builds "kw1; kw2; ... kw25", five more than the 20 kept.
  for (int i = 1; i <= 25; ++i) keywords += (i > 1 ? u"; kw" : u"kw") + FromUtf8(std::to_string(i));
  for (int i = 0; i < 2; ++i) Add(*state_, {{kFieldAuthors, u"Smith J"}, {kFieldKeywords, keywords}});
  dialog_.choice = {kIndexAuthors | kIndexKeywords, kKeyLengthShort, false};
  dialog_.tooManyWarning = true;
  // Answers in order: OK to the rebuild question, then Yes to the warning for record 1 and for
  // record 2.
  boxes_.Answer(kIdOk);
  boxes_.Answer(kIdYes);
  boxes_.Answer(kIdYes);
  EXPECT_EQ(0, Reorganize());
  // The warning text carries the field name and the record number.
  const std::u16string warning = FormatMessageText(MessageText(kMsgTooManyKeywords), {u"Keywords", 1});
  EXPECT_EQ((std::vector<std::u16string>{MessageText(kMsgRebuildIndex), warning,
                                         FormatMessageText(MessageText(kMsgTooManyKeywords), {u"Keywords", 2})}),
            Shown(boxes_));
  EXPECT_TRUE(maintenance_.tooManyKeywordsWarning);
  for (int record : {1, 2}) {
    std::vector<std::u16string> keys = KeysOf(record);
    // The authors field gives one key; no duplicate-check key is made, since that kind is not
    // chosen.
    EXPECT_EQ(21u, keys.size());  // the author and the first 20 keywords
    EXPECT_NE(keys.end(), std::find(keys.begin(), keys.end(), u"kw20"));
    EXPECT_EQ(keys.end(), std::find(keys.begin(), keys.end(), u"kw21"));
  }
  // Two records of 21 keys each.
  EXPECT_EQ(42, maintenance_.keysWritten);

  // Any answer but Yes turns the warning off for the rest of the run.
  boxes_.ClearCalls();
  boxes_.Answer(kIdOk);
  boxes_.Answer(kIdYes);  // message 123: the backup of the first rebuild goes
  boxes_.Answer(kIdNo);
  EXPECT_EQ(0, Reorganize());
  EXPECT_EQ(3u, boxes_.calls().size());  // messages 121, 123 and one 127
  EXPECT_FALSE(maintenance_.tooManyKeywordsWarning);
}

TEST_F(IndexRebuildTest, RepeatedKeywordWarnsAndIsStoredOnce) {
  Make();
  const int n = Add(*state_, {{kFieldAuthors, u"Smith J"}, {kFieldKeywords, u"alpha; beta; Alpha"}});
  dialog_.sameWarning = true;
  EXPECT_EQ(0, Reorganize());
  EXPECT_EQ((std::vector<std::u16string>{MessageText(kMsgRebuildIndex),
                                         FormatMessageText(MessageText(kMsgSameKeyword), {u"Keywords", n, u"Alpha"})}),
            Shown(boxes_));
  std::vector<std::u16string> keys = KeysOf(n);
  EXPECT_EQ(1, std::count(keys.begin(), keys.end(), u"alpha"));
  EXPECT_EQ(1, std::count(keys.begin(), keys.end(), u"beta"));
  EXPECT_EQ(4u, keys.size());  // Smith J, alpha, beta and the duplicate-check key

  // With the warning off nothing but the two questions is shown.
  boxes_.ClearCalls();
  dialog_.sameWarning = false;
  EXPECT_EQ(0, Reorganize());
  EXPECT_EQ((std::vector<std::u16string>{MessageText(kMsgRebuildIndex),
                                         Formatted(kMsgDeleteBackupFile, dir_.File("Test.id$"))}),
            Shown(boxes_));
}

// Generated English and Japanese records: lists with either separator, quotes,
// repeats, keys longer than the key length, the authors' "(Ed)" marker and UIDs.
Fields GeneratedRecord(std::mt19937& random, int i) {
  static const std::vector<std::u16string> english = {u"Smith J",  u"Jones K",  u"Lee M",   u"Brown A B",
                                                      u"O'Neil P", u"van der Berg H", u"\"Garcia, M\"",
                                                      u"Rodriguez-Fernandez Maximiliano"};
  static const std::vector<std::u16string> japanese = {u"山田 太郎", u"鈴木 花子", u"佐藤 一郎",
                                                       u"高橋 美咲", u"田中"};
  static const std::vector<std::u16string> keywords = {u"alpha", u"Beta", u"gamma ray", u"\"quoted, key\"",
                                                       u"タンパク質", u"遺伝子発現", u"a very long keyword indeed",
                                                       u"cell", u"CELL", u"mouse"};
  auto pick = [&](const std::vector<std::u16string>& pool) { return pool[random() % pool.size()]; };
  const bool jp = i % 3 == 0;
  std::u16string authors;
  const int authorCount = 1 + static_cast<int>(random() % 6);
  for (int a = 0; a < authorCount; ++a) {
    if (a) authors += jp ? u", " : (i % 2 ? u", " : u"; ");
    authors += pick(jp ? japanese : english);
  }
  if (i % 7 == 0) authors += u" (Ed) Editor E";
  std::u16string kw;
  const int kwCount = static_cast<int>(random() % 8);
  for (int k = 0; k < kwCount; ++k) kw += (k ? (i % 5 ? u"; " : u", ") : u"") + pick(keywords);
  std::u16string n = FromUtf8(std::to_string(i));
  Fields f = {{kFieldAuthors, authors},
              {kFieldTitle, u"Title " + n},
              {kFieldKeywords, kw},
              {kFieldYear, FromUtf8(std::to_string(1960 + i % 60))}};
  if (i % 4 != 1) f.push_back({kFieldSource, (jp ? u"医学雑誌 " : u"J Biol Chem ") + n + u"(2): 1" + n + u"-9."});
  if (i % 9 == 0) f.push_back({kFieldUid, u"PMID" + n});
  return f;
}

struct GeneratedCase {
  const char* name;
  CreateDatabaseOptions options;
};

class GeneratedIndexTest : public IndexRebuildTest, public ::testing::WithParamInterface<GeneratedCase> {};

// The key list the record upkeep built must equal, pair for pair, the list the rebuild makes with
// the same options. Deleting every record afterwards must leave the index empty.
TEST_P(GeneratedIndexTest, RebuildEqualsUpkeepAndUpkeepRemovesEveryKey) {
  const CreateDatabaseOptions& options = GetParam().options;
  Make(options);
  std::mt19937 random(16);
  RecordBuffer& b = state_->buffers->scratch;
  for (int i = 1; i <= 2000; ++i) {
    Fill(b, GeneratedRecord(random, i));
    // Writing at recordTotal + 1 appends, so the returned record number must equal i.
    const int n = WriteRecord(nullptr, *state_, b, state_->list.recordTotal + 1, 0);
    ASSERT_EQ(i, n);
    // The final true makes the upkeep add the new record's keys.
    ASSERT_EQ(0, UpdateRecordIndexes(*state_, b, nullptr, n, 0, true));
  }
  const KeyPairs upkeep = IndexKeys(*state_);
  ASSERT_GT(upkeep.size(), 6000u);

  dialog_.choice = {options.indexFlags, options.keyLength, options.uidFirst};
  EXPECT_EQ(0, Reorganize());
  EXPECT_EQ(2000, maintenance_.recordsRead);
  EXPECT_EQ(static_cast<long>(upkeep.size()), maintenance_.keysWritten);
  EXPECT_EQ(upkeep, IndexKeys(*state_));

  // Deleting every record through the record store removes every key it added.
  boxes_.ClearCalls();
  while (state_->list.listLength > 0) ASSERT_EQ(0, DeleteRecord(nullptr, *state_, 1));
  // An empty index after the deletions means the upkeep found and removed every key the rebuild
  // stored.
  EXPECT_TRUE(IndexKeys(*state_).empty());
  // No message at all, in particular none for a key the upkeep could not find.
  EXPECT_TRUE(boxes_.calls().empty());  // no message 132
}

// 2048-byte blocks, 26-unit keys and the UID key first.
CreateDatabaseOptions UidFirstLong() {
  CreateDatabaseOptions o = Options(2048, 26);
  o.uidFirst = true;
  return o;
}

INSTANTIATE_TEST_SUITE_P(Generated, GeneratedIndexTest,
                         ::testing::Values(GeneratedCase{"Default", Options()},
                                           GeneratedCase{"UidFirstLongKeys", UidFirstLong()}),
                         [](const ::testing::TestParamInfo<GeneratedCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- stopping early leaves the database usable ----

TEST_F(IndexRebuildTest, CancelledDialogChangesNothing) {
  Make();
  Add(*state_, kSample);
  const std::string oldIndex = ReadBytes(Idx());
  dialog_.accept = false;
  // Refusing the dialog gives -1, and the index-unavailable message follows the rebuild question.
  EXPECT_EQ(-1, Reorganize());
  ExpectMessages(boxes_, {kMsgRebuildIndex, kMsgIndexUnavailable});
  // The old index stays open and byte-identical, and no backup is made.
  EXPECT_EQ(oldIndex, ReadBytes(Idx()));
  EXPECT_FALSE(Exists(Backup()));
  EXPECT_NE(nullptr, GetDatabaseIndex(state_->file.index));
  EXPECT_FALSE(maintenance_.rebuildSucceeded);

  // Cancel at message 121 does not even show the dialog.
  boxes_.ClearCalls();
  boxes_.Answer(kIdCancel);
  EXPECT_EQ(-1, Reorganize());
  // Still 1 from the first run: Cancel at the question ends before the dialog.
  EXPECT_EQ(1, dialog_.calls);
  ExpectMessages(boxes_, {kMsgRebuildIndex});
}

TEST_F(IndexRebuildTest, ExistingBackupIsReplacedOnlyAfterYes) {
  Make();
  Add(*state_, kSample);
  // A backup already exists, so the replace-backup question follows the rebuild question.
  WriteBytes(Backup(), "old backup");
  const std::string oldIndex = ReadBytes(Idx());

  // No: the command ends, the old index is open again and kept up to date.
  boxes_.Answer(kIdOk);
  boxes_.Answer(kIdNo);
  EXPECT_EQ(-1, Reorganize());
  EXPECT_EQ((std::vector<std::u16string>{MessageText(kMsgRebuildIndex),
                                         Formatted(kMsgDeleteBackupFile, dir_.File("Test.id$"))}),
            Shown(boxes_));
  EXPECT_EQ("old backup", ReadBytes(Backup()));
  ASSERT_NE(nullptr, GetDatabaseIndex(state_->file.index));
  const int n = Add(*state_, {{kFieldAuthors, u"Newcomer N"}});
  // After No the old index keeps taking keys: "!_xx" plus the author is the duplicate-check key of
  // a record without source or year.
  EXPECT_EQ((std::vector<std::u16string>{u"!_xxNewcomer N", u"Newcomer N"}), KeysOf(n));

  // Yes: the old backup goes and the index as it stands now becomes the backup.
  boxes_.ClearCalls();
  const std::string current = ReadBytes(Idx());
  // The newcomer's keys make the current index differ from the first one, so the backup below can
  // be told apart.
  ASSERT_NE(oldIndex, current);
  boxes_.Answer(kIdOk);
  boxes_.Answer(kIdYes);
  EXPECT_EQ(0, Reorganize());
  EXPECT_EQ(current, ReadBytes(Backup()));
  // Four sample keys and the newcomer's two.
  EXPECT_EQ(6u, IndexKeys(*state_).size());
}

TEST_F(IndexRebuildTest, BackupNameTakenByAFolderStopsWithMessage125) {
  Make();
  Add(*state_, kSample);
  // A directory at the backup name stops the run with the damaged-file message, and the old index
  // stays open with its four keys.
  std::filesystem::create_directory(Backup());
  EXPECT_EQ(-1, Reorganize());
  ExpectMessages(boxes_, {kMsgRebuildIndex, kMsgDamagedFile});
  EXPECT_NE(nullptr, GetDatabaseIndex(state_->file.index));
  EXPECT_EQ(4u, IndexKeys(*state_).size());
}

TEST_F(IndexRebuildTest, FailedRenameStopsWithMessage126) {
  Make();
  Add(*state_, kSample);
  // The open index's file is gone, so it cannot become the backup: the backup-failed message, and
  // no Test.id$.
  std::filesystem::remove(Idx());  // the open index loses its file: the rename cannot work
  EXPECT_EQ(-1, Reorganize());
  ExpectMessages(boxes_, {kMsgRebuildIndex, kMsgIndexBackupFailed});
  EXPECT_FALSE(maintenance_.rebuildSucceeded);
  EXPECT_FALSE(Exists(Backup()));
}

// A key that cannot be stored (here: the file may not grow) ends the rebuild with
// message 129 whatever the warning switches say, and no result is shown.
TEST_F(IndexRebuildTest, KeyThatCannotBeStoredEndsTheRebuild) {
  Make(Options(4096, 26));
  RecordBuffer& b = state_->buffers->scratch;
  for (int i = 1; i <= 200; ++i) {
    std::u16string n = FromUtf8(std::to_string(i));
    Fill(b, {{kFieldAuthors, u"Author" + n + u" A, Other" + n + u" B"}, {kFieldKeywords, u"key" + n}});
    ASSERT_EQ(i, WriteRecord(nullptr, *state_, b, i, 0));
    UpdateRecordIndexes(*state_, b, nullptr, i, 0, true);
  }
  dialog_.choice = {kIndexAuthors | kIndexKeywords | kIndexVerify, kKeyLengthLong, false};

  // Ignoring SIGXFSZ turns a write past the file-size limit into a failed write instead of ending
  // the process.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit before = {};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  // 200 records with two authors, a keyword and long keys need more than 16 KB of index.
  small.rlim_cur = 16 * 1024;  // a new index may not pass 16 KB
  setrlimit(RLIMIT_FSIZE, &small);
  const int result = Reorganize();
  // The limit and the signal handler are restored straight after the run, before any ASSERT can
  // return early and leave them in place.
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(-1, result);
  EXPECT_FALSE(maintenance_.rebuildSucceeded);
  // Exactly two messages: the rebuild question and the failure, which begins with the error text
  // naming the Author(s) field.
  ASSERT_EQ(2u, boxes_.calls().size());
  EXPECT_EQ(MessageText(kMsgRebuildIndex), boxes_.calls()[0].text);
  const std::u16string failure = boxes_.calls()[1].text;
  EXPECT_EQ(0u, failure.find(u"インデックス作成エラー (Author(s))")) << ToUtf8(failure);
  bool shown = false;
  ShowMakeIndexResult(nullptr, maintenance_, [&](int, long) { shown = true; });
  // No result is shown because the rebuild did not succeed.
  EXPECT_FALSE(shown);
}

// ---- the list command ----

TEST_F(IndexRebuildTest, CommandRefusesPartialModeAndReadOnlyFiles) {
  Make();
  Add(*state_, kSample);
  state_->file.stateFlags |= kDbPartialMode;
  // Partial mode is refused with its own message; the empty result callback is never reached.
  EXPECT_EQ(-1, RunIndexReorganisation(nullptr, *state_, maintenance_, dialog_.Dialog(), {}));
  ExpectMessages(boxes_, {kMsgNotInPartialMode});
  // The flag is cleared so the close below runs outside partial mode.
  state_->file.stateFlags &= ~kDbPartialMode;
  CloseDatabase(nullptr, *state_, kCloseNoQuestions);

  boxes_.ClearCalls();
  state_ = std::make_unique<DatabaseState>();
  ASSERT_EQ(kOpenDatabase, Open(*state_, dir_.File("Test.qib"), kBlockModeReadOnly));
  EXPECT_EQ(-1, RunIndexReorganisation(nullptr, *state_, maintenance_, dialog_.Dialog(), {}));
  EXPECT_EQ(std::vector<std::u16string>{Formatted(kMsgReadOnlyFile, state_->file.main.path)}, Shown(boxes_));
  // Neither refusal ever shows the dialog.
  EXPECT_EQ(0, dialog_.calls);
}

TEST_F(IndexRebuildTest, CommandShowsTheResultAfterASuccessfulRebuild) {
  Make();
  Add(*state_, kSample);
  Add(*state_, kSample);
  int read = 0;
  long keys = 0;
  EXPECT_EQ(0, RunIndexReorganisation(nullptr, *state_, maintenance_, dialog_.Dialog(), [&](int r, long k) {
              read = r;
              keys = k;
            }));
  EXPECT_EQ(2, read);
  // Two sample records give 2 × 4 = 8 keys.
  EXPECT_EQ(8, keys);
}

}  // namespace
}  // namespace qib
