// The whole-database duplicate check over the key index: the pairs it shows, the
// records it marks, deletions during the walk, and its refusals and failures;
// the remote request's key text and the one-record look-up it shares.
#include "retrieval/duplicatecheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "fixture_db.h"
#include "platform/scripted_hooks.h"
#include "storage/keyindex.h"
#include "storage/recordstore.h"
#include "storage/storageconst.h"

namespace qib {
namespace {

using fixture::Record;

// A fixture database whose records carry their index keys, as records written by
// the record window do.
class KeyedDatabase {
 public:
  // Starts from an empty fixture database and sends each record through Add, so each record is
  // indexed as it is written, in the order given.
  explicit KeyedDatabase(const std::vector<Record>& records) : db_(std::vector<Record>{}) {
    for (const Record& record : records) Add(record);
  }
  // Writes the record, reads it back into the shared buffer, marks every field as changed so
  // UpdateRecordIndexes writes all of its keys, then lists the whole database again. A record
  // number of zero or less from db_.Add is returned at once, with no indexing.
  int Add(const Record& record) {
    const int number = db_.Add(record);
    if (number <= 0) return number;
    RecordBuffer& buffer = db_.buffer();
    ReadRecord(db_.state(), buffer, number);
    buffer.changed = kAllFieldsChanged;
    UpdateRecordIndexes(db_.state(), buffer, nullptr, number, 0, true);
    // Cleared so the shared buffer does not carry change flags into the next Add or into a test
    // that reads it.
    buffer.changed = 0;
    // Lists the database again after each add, so recordTotal, the list and the marks array read
    // by the tests take in the new record.
    ListWholeDatabase(nullptr, db_.state());
    return number;
  }
  DatabaseState& state() { return db_.state(); }
  fixture::Database& db() { return db_; }

 private:
  fixture::Database db_;
};

// All FixtureD records share these authors, so which records pair depends on source, year and
// title.
const std::u16string kAuthors = u"Smith, J.; Doe, K.";

// Records 1 and 2 differ only in title case and in how the end page is written. Records 3 and 4
// differ only in the last word of the title. The tests expect both of these to be pairs. Record 5
// has the same source and year as record 1 but a different title, so it is never shown.
std::vector<Record> FixtureD() {
  return {
      {.authors = kAuthors, .title = u"Gene regulation in yeast", .source = u"Nature 401: 123-5", .year = u"1999"},
      {.authors = kAuthors, .title = u"GENE REGULATION IN YEAST", .source = u"Nature 401: 123-125", .year = u"1999"},
      {.authors = kAuthors, .title = u"Yeast cells in culture, volume one", .source = u"Science 12: 10-9",
       .year = u"1999"},
      {.authors = kAuthors, .title = u"Yeast cells in culture, volume two", .source = u"Science 12: 10-9",
       .year = u"1999"},
      {.authors = kAuthors, .title = u"Protein folding", .source = u"Nature 401: 123-5", .year = u"1999",
       .keywords = u"-omics; _x"},
  };
}

// A scripted QibVerifyAll: the pairs shown, answered in turn (then OK).
struct ScriptedVerifyAll {
  // Each (left, right) pair the dialog was asked about, in call order.
  std::vector<std::pair<int, int>> shown;
  // The reply for the k-th call. Calls past the end of this list get kVerifyAllOk.
  std::vector<int> answers;
  // The lambda captures this, so the ScriptedVerifyAll must outlive the CheckAllDuplicates call
  // that uses the dialog.
  VerifyAllDialog dialog() {
    return [this](WindowHandle, DatabaseState&, int left, int right) {
      shown.emplace_back(left, right);
      const size_t k = shown.size() - 1;
      return k < answers.size() ? answers[k] : kVerifyAllOk;
    };
  }
};

// Checks that the request's text begins with the message text up to its first '%', so messages
// whose placeholders were filled in still match. rfind at position 0 serves as a starts-with test.
bool ShowsMessage(const MessageBoxRequest& request, int number) {
  std::u16string text = LoadMessageText(number);
  // If the message has no '%', find returns npos and substr keeps the whole text.
  text = text.substr(0, text.find(u'%'));
  return request.text.rfind(text, 0) == 0;
}

// Returns the record numbers from 1 to recordTotal whose mark word has the given bit. marks is
// indexed by record number, and slot 0 is never read.
std::vector<int> Marked(const RecordList& list, uint16_t bit) {
  std::vector<int> out;
  for (int r = 1; r <= list.recordTotal; ++r)
    if (list.marks[r] & bit) out.push_back(r);
  return out;
}

TEST(CheckAllDuplicates, FindsExactlyTheTwoPairsOfFixtureD) {
  KeyedDatabase db(FixtureD());
  ScriptedMessageBox box;
  RecordBuffer buffer;
  ReadRecord(db.state(), buffer, 1);
  // In both keys the short end page is written out in full: 123-5 becomes 123-125 and 10-9 becomes
  // 10-19. This is why records 1 and 2 share a key even though their sources are written
  // differently.
  EXPECT_EQ(MakeRecordVerifyKey(db.state(), kAuthors, u"Nature 401: 123-5", u"1999", u""), u"!N99401_123-125");
  EXPECT_EQ(MakeRecordVerifyKey(db.state(), kAuthors, u"Science 12: 10-9", u"1999", u""), u"!S9912_10-19");
  db.state().list.marks[4] = 0x4;  // a stale mark of the bit is cleared first
  ScriptedVerifyAll verify;
  int pairs = 0;
  int marked = 0;
  // Bit 0x4 is the mark given to each record of a pair. There are two pairs, (1,2) and (3,4), so
  // pairs is 2 and marked is 4.
  EXPECT_EQ(CheckAllDuplicates(nullptr, db.state(), 0x4, verify.dialog(), pairs, marked), 0);
  EXPECT_EQ(pairs, 2);
  EXPECT_EQ(marked, 4);
  EXPECT_EQ(Marked(db.state().list, 0x4), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_EQ(verify.shown.size(), 2u);
  // When pairs are found, no message box appears. The no-duplicates message appears only for zero
  // pairs (see RefusalsAndFailures).
  EXPECT_TRUE(box.calls().empty());
}

// In a run of equal keys, each later record is compared with the first one, so the pair (2,3) is
// never shown.
TEST(CheckAllDuplicates, ThreeIdenticalRecordsCompareWithTheFirst) {
  const Record same{.authors = u"Lee, A.", .title = u"Cell cycle", .source = u"Cell 5: 1-9", .year = u"2001"};
  KeyedDatabase db({same, same, same});
  ScriptedVerifyAll verify;
  int pairs = 0;
  int marked = 0;
  EXPECT_EQ(CheckAllDuplicates(nullptr, db.state(), 0x1, verify.dialog(), pairs, marked), 0);
  EXPECT_EQ(verify.shown, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}}));
  EXPECT_EQ(pairs, 2);
  EXPECT_EQ(marked, 3);
  // Stop at the first pair: marked, then the walk ends.
  ScriptedVerifyAll stop{{}, {kVerifyAllStop}};
  // pairs and marked still hold 2 and 3 from the first walk, yet come back as 1 and 2, so the call
  // overwrites them rather than adding to them. A different bit keeps the two walks' marks apart.
  EXPECT_EQ(CheckAllDuplicates(nullptr, db.state(), 0x2, stop.dialog(), pairs, marked), 0);
  EXPECT_EQ(stop.shown.size(), 1u);
  EXPECT_EQ(pairs, 1);
  EXPECT_EQ(marked, 2);
}

TEST(CheckAllDuplicates, DeletingDuringTheWalkShowsNoPairTwice) {
  const Record same{.authors = u"Lee, A.", .title = u"Cell cycle", .source = u"Cell 5: 1-9", .year = u"2001"};
  {
    KeyedDatabase db({same, same, same});
    ScriptedVerifyAll verify{{}, {kVerifyAllDeleteLeft}};
    int pairs = 0;
    int marked = 0;
    // Both deletion cases below return 1, where the walks without a deletion return 0.
    EXPECT_EQ(CheckAllDuplicates(nullptr, db.state(), 0x1, verify.dialog(), pairs, marked), 1);
    // After the left record went, the candidate leads the run.
    EXPECT_EQ(verify.shown, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}}));
    EXPECT_EQ(pairs, 1);
    // The list drops from three entries to two once record 1 is deleted.
    EXPECT_EQ(db.state().list.listLength, 2);
    // The first pair, which ended in a deletion, is not counted in pairs or marked. Only the
    // second pair, (2,3), is marked.
    EXPECT_EQ(Marked(db.state().list, 0x1), (std::vector<int>{2, 3}));
  }
  {
    KeyedDatabase db({same, same, same});
    ScriptedVerifyAll verify{{}, {kVerifyAllDeleteRight}};
    int pairs = 0;
    int marked = 0;
    // Deleting the right record keeps record 1 as the lead, so record 3 is still compared with 1.
    // Records 1 and 3 are the two marked.
    EXPECT_EQ(CheckAllDuplicates(nullptr, db.state(), 0x1, verify.dialog(), pairs, marked), 1);
    EXPECT_EQ(verify.shown, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}}));
    EXPECT_EQ(pairs, 1);
    EXPECT_EQ(marked, 2);
  }
}

TEST(CheckAllDuplicates, RefusalsAndFailures) {
  ScriptedMessageBox box;
  KeyedDatabase db(FixtureD());
  int pairs = 0;
  int marked = 0;
  // Without duplicate-check keys: message 17.
  IndexFile& index = db.state().file.index;
  // index is a reference into the database state, so this change reaches CheckAllDuplicates and
  // must be undone before the next step. No dialog is passed, because the refusal comes before any
  // pair is shown.
  index.indexFlags &= ~kIndexVerify;
  EXPECT_EQ(CheckAllDuplicates(nullptr, db.state(), 0x1, {}, pairs, marked), -1);
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgDuplicateCheckUnavailable));
  index.indexFlags |= kIndexVerify;
  // No pair: message 20.
  box.ClearCalls();
  // Records 1 and 3 of FixtureD have different sources, so their keys differ. The walk finds no
  // pair and returns 0, not -1, and still shows a message.
  KeyedDatabase single({FixtureD()[0], FixtureD()[2]});
  EXPECT_EQ(CheckAllDuplicates(nullptr, single.state(), 0x1, {}, pairs, marked), 0);
  EXPECT_EQ(pairs, 0);
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgNoDuplicates));
}

TEST(CheckAllDuplicates, ABrokenCandidateEndsTheWalkWithNothingMarked) {
  ScriptedMessageBox box;
  std::vector<Record> records = FixtureD();
  records[3].note = std::u16string(4000, u'x');  // D4 reaches into the overflow file
  KeyedDatabase db(records);
  DatabaseState& state = db.state();
  // The fixture writes the overflow file as Fix.ovf in the database folder. D4's long note makes
  // the file exist, which the assert checks before it is cut.
  const std::filesystem::path overflow = db.db().folder() / "Fix.ovf";
  ASSERT_TRUE(std::filesystem::exists(overflow));
  // The files are closed before truncation and reopened after it, so the state reads the cut file
  // rather than anything it opened earlier.
  CloseDatabaseFiles(state);
  std::filesystem::resize_file(overflow, 200);
  ASSERT_EQ(OpenDatabaseFiles(nullptr, state, 0), 0);
  ScriptedVerifyAll verify;
  int pairs = 0;
  int marked = 0;
  // The walk fails with -1. Even the records of the other, intact pair are left unmarked and pairs
  // stays 0.
  EXPECT_EQ(CheckAllDuplicates(nullptr, state, 0x8, verify.dialog(), pairs, marked), -1);
  EXPECT_EQ(pairs, 0);
  EXPECT_TRUE(Marked(state.list, 0x8).empty());
  ASSERT_FALSE(box.calls().empty());
  // Other boxes may come first. Only the last one is checked for the read-failure message.
  EXPECT_TRUE(ShowsMessage(box.calls().back(), kMsgReadFailed));
}

TEST(DuplicateLookup, MatchKeyAndLookUpShareTheComparisonText) {
  KeyedDatabase db(FixtureD());
  RecordBuffer buffer;
  ReadRecord(db.state(), buffer, 2);
  std::u16string out;
  // Returns 1 on success. The key joins the verify key, '|', the year, the first author with the
  // comma dropped ("Smith J."), and the title exactly as stored, uppercase included.
  EXPECT_EQ(MakeRecordMatchKey(db.state(), buffer, out, 0), 1);
  EXPECT_EQ(out, u"!N99401_123-125|1999Smith J.GENE REGULATION IN YEAST");
  RecordBuffer empty;
  ClearRecordBuffer(empty, 1);
  // An empty record gives 0 and clears out, so the key of record 2 from the call above is not left
  // in place.
  EXPECT_EQ(MakeRecordMatchKey(db.state(), empty, out, 20), 0);
  EXPECT_TRUE(out.empty());
  RecordBuffer work;
  int record = 0;
  IndexFile& index = *GetDatabaseIndex(db.state().file.index);
  // Given record 2's match text and the number 2, the look-up reports record 1, the other record
  // under that key.
  EXPECT_EQ(FindRecordByVerifyKey(db.state(), work, index, u"!N99401_123-125", MakeRecordMatchText(buffer), 2,
                                  &record),
            1);
  EXPECT_EQ(record, 1);
  // A key that matches but a different title gives 0. The output is reset to 0 even though it held
  // 1 from the call above.
  EXPECT_EQ(FindRecordByVerifyKey(db.state(), work, index, u"!N99401_123-125", u"1999Smith J.Protein", 0, &record),
            0);
  EXPECT_EQ(record, 0);
}

}  // namespace
}  // namespace qib
