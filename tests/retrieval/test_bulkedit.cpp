// Replace, bulk field edits and record moves: the texts they leave in the
// records, the index keys kept in step, the records they refuse, their messages,
// and the list orders of the moves.
#include "retrieval/bulkedit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "core/messages.h"
#include "fixture_db.h"
#include "platform/progress.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "retrieval/selection.h"
#include "storage/fields.h"
#include "storage/keyindex.h"
#include "storage/recordstore.h"

namespace qib {
namespace {

using fixture::Record;

// Tells whether a box showed the given message. Shown texts have their placeholders filled, so
// only the part of the message before its first '%' is compared, as a prefix of the shown text; a
// message with no '%' is compared whole.
bool ShowsMessage(const MessageBoxRequest& request, int number) {
  std::u16string text = LoadMessageText(number);
  text = text.substr(0, text.find(u'%'));
  return request.text.rfind(text, 0) == 0;
}

// A fixture database whose records carry their index keys.
class KeyedDatabase {
 public:
  // Builds an empty fixture database and adds the records one by one, giving each its index keys
  // as it goes: read back, flagged all-changed so every key is written, indexed, then the flag
  // cleared. Listing the whole database at the end puts every record into the list that the tests'
  // selections and moves work on.
  explicit KeyedDatabase(const std::vector<Record>& records) : db_(std::vector<Record>{}) {
    for (const Record& record : records) {
      const int number = db_.Add(record);
      RecordBuffer& buffer = db_.buffer();
      ReadRecord(db_.state(), buffer, number);
      buffer.changed = kAllFieldsChanged;
      UpdateRecordIndexes(db_.state(), buffer, nullptr, number, 0, true);
      buffer.changed = 0;
    }
    ListWholeDatabase(nullptr, db_.state());
  }
  DatabaseState& state() { return db_.state(); }
  // Reads the record into the shared buffer, expecting the read to succeed, and returns a copy of
  // the field's text, so the result stays valid after the next read.
  std::u16string Field(int record, int field) {
    RecordBuffer& buffer = db_.buffer();
    EXPECT_EQ(ReadRecord(db_.state(), buffer, record), 0);
    return std::u16string(GetFieldText(buffer, field));
  }
  // Returns the record's group code as text; a failed read is not checked here.
  std::u16string Group(int record) {
    RecordBuffer& buffer = db_.buffer();
    ReadRecord(db_.state(), buffer, record);
    std::u16string code;
    GetGroupCodeText(buffer, code);
    return code;
  }
  // True only if the index holds exactly this key: the lookup must succeed, and the key must still
  // equal the wanted text afterwards, so a lookup that ends on a different key does not count.
  bool HasKey(std::u16string key) {
    IndexFile* index = GetDatabaseIndex(db_.state().file.index);
    const std::u16string wanted = key;
    return index != nullptr && FindIndexKey(*index, key) > 0 && key == wanted;
  }
  // Flushes the main block file so that buffered blocks reach the disk, then reads the whole file
  // as bytes; comparing two such snapshots shows whether a refused edit wrote anything.
  std::vector<char> MainBytes() {
    FlushBlockFile(db_.state().file.main);
    std::ifstream in(db_.mainPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  fixture::Database db_;
};

// ORs a mark bit into the entry of each record. RunReplace is given a bit and works on the records
// carrying it, so each step below marks its record with a new bit and leaves the records marked
// earlier out.
void Mark(DatabaseState& db, std::vector<int> records, uint16_t bit) {
  for (int r : records) db.list.marks[r] |= bit;
}

// ---- replace ----

TEST(StripEnclosingQuotes, QuotesAndApostrophes) {
  // Blanks before the text and the quote marks around it go: a double-quoted a+b gives a+b, a
  // double quote followed by word in apostrophes gives word, and a lone double quote gives an
  // empty text.
  EXPECT_EQ(StripEnclosingQuotes(u"  \"a+b\""), u"a+b");
  EXPECT_EQ(StripEnclosingQuotes(u"\"'word'"), u"word");
  EXPECT_EQ(StripEnclosingQuotes(u"plain"), u"plain");
  EXPECT_EQ(StripEnclosingQuotes(u"\""), u"");
}

// Without replaceAll only the first occurrence changes, so "ab ab" becomes "xyz ab"; with it, both
// change. A blank in the search matched all three blanks of "a   b", so the whole matched extent
// is replaced and "xa   b" becomes "xZ". Record 4 carries no mark and stays as it was, and no
// message box appears.
TEST(RunReplace, FirstOrEveryOccurrenceOfTheMatchedExtent) {
  KeyedDatabase db({{.title = u"ab ab"}, {.title = u"ab ab"}, {.title = u"xa   b"}, {.title = u"ab untouched"}});
  ScriptedMessageBox box;
  ReplaceState state;
  state.field = kFieldTitle;
  state.search = u"ab";
  state.replacement = u"xyz";
  Mark(db.state(), {1}, 0x1);
  EXPECT_EQ(RunReplace(nullptr, db.state(), state, 0x1, nullptr), 1);
  EXPECT_EQ(db.Field(1, kFieldTitle), u"xyz ab");
  state.replaceAll = true;
  Mark(db.state(), {2}, 0x2);
  EXPECT_EQ(RunReplace(nullptr, db.state(), state, 0x2, nullptr), 1);
  EXPECT_EQ(db.Field(2, kFieldTitle), u"xyz xyz");
  // The blank rule matched all of "a   b": all of it goes.
  state.search = u"a b";
  state.replacement = u"Z";
  Mark(db.state(), {3}, 0x4);
  EXPECT_EQ(RunReplace(nullptr, db.state(), state, 0x4, nullptr), 1);
  EXPECT_EQ(db.Field(3, kFieldTitle), u"xZ");
  EXPECT_EQ(db.Field(4, kFieldTitle), u"ab untouched");
  EXPECT_TRUE(box.calls().empty());
}

// Remark holds 12 characters. In "abcdefghijk" (11), one k becomes kkkkk, which needs 15, so the
// record is refused whole: 0 changed, the main file unchanged byte for byte, one TextTooLong
// message. In "k k k" (5) with replaceAll, the first replacement gives "kkkkk k k" (9) and the
// next would need 13. The run stops there, keeps the 9-character text, counts the record as
// changed and shows one message.
TEST(RunReplace, CapacityLeavesTheRecordAsItWas) {
  KeyedDatabase db({{.title = u"t", .remark = u"abcdefghijk"}, {.title = u"u", .remark = u"k k k"}});
  ScriptedMessageBox box;
  ReplaceState state;
  state.field = kFieldRemark;
  state.search = u"k";
  state.replacement = u"kkkkk";
  state.replaceAll = true;
  Mark(db.state(), {1}, 0x1);
  const std::vector<char> before = db.MainBytes();
  EXPECT_EQ(RunReplace(nullptr, db.state(), state, 0x1, nullptr), 0);
  EXPECT_EQ(db.MainBytes(), before);
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgTextTooLong));
  // Replace-all stops where the room ends; the replacements made stay.
  box.ClearCalls();
  Mark(db.state(), {2}, 0x2);
  EXPECT_EQ(RunReplace(nullptr, db.state(), state, 0x2, nullptr), 1);
  EXPECT_EQ(db.Field(2, kFieldRemark), u"kkkkk k k");
  EXPECT_EQ(box.calls().size(), 1u);
}

// The author keys follow the new text: after Smith becomes Smyth, the key Smyth, J. exists, Smith,
// J. is gone, and the untouched author Doe, K. keeps its key.
TEST(RunReplace, AuthorsAreKeyedAnew) {
  KeyedDatabase db({{.authors = u"Smith, J.; Doe, K.", .title = u"a", .source = u"Cell 1: 2", .year = u"1990"}});
  ASSERT_TRUE(db.HasKey(u"Smith, J."));
  ReplaceState state;
  state.field = kFieldAuthors;
  state.search = u"Smith";
  state.replacement = u"Smyth";
  Mark(db.state(), {1}, 0x1);
  EXPECT_EQ(RunReplace(nullptr, db.state(), state, 0x1, nullptr), 1);
  EXPECT_EQ(db.Field(1, kFieldAuthors), u"Smyth, J.; Doe, K.");
  EXPECT_TRUE(db.HasKey(u"Smyth, J."));
  EXPECT_FALSE(db.HasKey(u"Smith, J."));
  EXPECT_TRUE(db.HasKey(u"Doe, K."));
}

// The replace command with scripted dialogs and search memory.
struct ReplaceScript {
  int rooms = 0;
  std::vector<int> commits;
  bool confirmAnswer = true;
  int confirmed = -1;
  SearchMemoryLink memory(SearchRequest& request) {
    SearchMemoryLink link;
    link.makeRoom = [this] { ++rooms; };
    // Committing advances the request's count and makes the new search current. The request is
    // captured by reference, so it must outlive the link.
    link.commit = [this, &request](int hits) {
      commits.push_back(hits);
      request.count += 1;
      request.current = request.count;
    };
    return link;
  }
  ReplaceDialogs dialogs(ReplaceState typed) {
    ReplaceDialogs d;
    d.massChangeWarning = [] { return true; };
    // The replace dialog answers by filling in the typed values and accepting.
    d.replace = [typed](ReplaceState& state) {
      state = typed;
      return true;
    };
    d.confirm = [this](const ReplaceState&, int found) {
      confirmed = found;
      return confirmAnswer;
    };
    return d;
  }
};

// Four runs of the whole replace command. A quoted a+b finds only record 1, commits it as search
// T:"a+b" with one hit, marks it with bit 0x1 and, once confirmed, replaces it; no count message
// follows. If the confirm dialog cancels, the search is still committed and counted, but nothing
// changes. With no hit there is message NoMatchingRecord and no commit. A read-only main file
// makes the command return -1 with the read-only message.
TEST(ReplaceInRecords, FindsCommitsConfirmsAndReplaces) {
  KeyedDatabase db({{.title = u"x a+b y"}, {.title = u"a b"}, {.title = u"none"}});
  ScriptedMessageBox box;
  ScriptedProgress progress;
  SearchRequest request;
  ReplaceScript script;
  ReplaceState typed;
  typed.field = kFieldTitle;
  // The quotes are part of what is typed; the remembered search text keeps them after the T:
  // prefix.
  typed.search = u"\"a+b\"";
  typed.replacement = u"Q";
  ReplaceState state;
  EXPECT_EQ(ReplaceInRecords(nullptr, db.state(), state, request, script.memory(request), script.dialogs(typed)),
            1);
  EXPECT_EQ(script.rooms, 1);
  EXPECT_EQ(script.commits, std::vector<int>{1});
  EXPECT_EQ(script.confirmed, 1);
  EXPECT_EQ(std::u16string(request.text), u"T:\"a+b\"");
  EXPECT_EQ(db.Field(1, kFieldTitle), u"x Q y");
  EXPECT_EQ(db.Field(2, kFieldTitle), u"a b");
  EXPECT_EQ(db.state().list.marks[1], 0x1);
  EXPECT_TRUE(box.calls().empty());  // no count message at the end
  // Cancel at QibReplaceCheck: the search stays remembered, nothing replaced.
  script.confirmAnswer = false;
  typed.search = u"none";
  EXPECT_EQ(ReplaceInRecords(nullptr, db.state(), state, request, script.memory(request), script.dialogs(typed)),
            0);
  EXPECT_EQ(script.commits, (std::vector<int>{1, 1}));
  EXPECT_EQ(request.count, 2);
  EXPECT_EQ(db.Field(3, kFieldTitle), u"none");
  // No hit: message 6, nothing committed.
  typed.search = u"absent";
  EXPECT_EQ(ReplaceInRecords(nullptr, db.state(), state, request, script.memory(request), script.dialogs(typed)),
            0);
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgNoMatchingRecord));
  EXPECT_EQ(script.commits.size(), 2u);
  // Read-only: message 5 before anything.
  box.ClearCalls();
  db.state().file.main.mode = kBlockModeReadOnly;
  EXPECT_EQ(ReplaceInRecords(nullptr, db.state(), state, request, script.memory(request), script.dialogs(typed)),
            -1);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgReadOnlyFile) || box.calls()[0].text.find(u"読み取り専用") != std::u16string::npos);
  db.state().file.main.mode = kBlockModeReadWrite;
}

// The checks in the order they are made, one failing case each: a Date field is refused, then an
// empty search, then a replacement equal to the search. An empty replacement first asks whether to
// remove the text, and a normal one asks whether to run; Cancel gives -1 and OK gives 1. An answer
// of 0 queues nothing, for the cases refused before any question.
TEST(CheckReplaceRequest, MessagesInOrder) {
  ScriptedMessageBox box;
  const struct Case {
    int field;
    std::u16string search, replacement;
    int answer;
    int result;
    int message;
  } cases[] = {
      {kFieldDate, u"a", u"b", 0, 0, kMsgBadFieldName},
      {kFieldTitle, u"", u"b", 0, 0, kMsgEmptySearchTarget},
      {kFieldTitle, u"ab", u"ab", 0, 0, kMsgReplacementUnchanged},
      {kFieldTitle, u"ab", u"", kIdCancel, -1, kMsgRemoveText},
      {kFieldTitle, u"ab", u"AB", kIdCancel, -1, kMsgRunReplace},
      {kFieldTitle, u"ab", u"AB", kIdOk, 1, kMsgRunReplace},
  };
  for (const Case& c : cases) {
    box.ClearCalls();
    if (c.answer != 0) box.Answer(c.answer);
    ReplaceState state;
    state.field = c.field;
    state.search = c.search;
    state.replacement = c.replacement;
    EXPECT_EQ(CheckReplaceRequest(nullptr, state), c.result);
    ASSERT_FALSE(box.calls().empty());
    EXPECT_TRUE(ShowsMessage(box.calls().back(), c.message));
  }
}

// ---- bulk field edits ----

BulkEditDialogs Accept(BulkEditState chosen) {
  BulkEditDialogs d;
  d.massChangeWarning = [](int) { return true; };
  d.edit = [chosen](BulkEditState& state) {
    state = chosen;
    return true;
  };
  return d;
}

// Bulk edit settings hold rows of kBulkFields, not field ids; this finds the row for a field, or
// gives -1 when the table lacks it.
int IndexOf(int field) {
  for (int i = 0; i < kBulkFieldCount; ++i)
    if (kBulkFields[i].field == field) return i;
  return -1;
}

// The selection grows: records 1 and 2, then 4, then 3. Keywords to the head of Comment with join
// and erase turns "kw" and "comment" into "kw, comment" and empties Keywords; record 2's empty
// comment gets "k2" with no separator. Trash Box then changes only record 4, since 1 and 2 already
// have empty Keywords. Comment to the tail of Remark changes 1, 2 and 4, while record 3's 20
// characters do not fit and that record keeps both fields. The message names 4 selected and 3
// changed.
TEST(TransferFields, HeadTailJoinEraseAndTrashBox) {
  KeyedDatabase db({{.title = u"1", .keywords = u"kw", .comment = u"comment"},
                    {.title = u"2", .keywords = u"k2", .comment = u""},
                    {.title = u"3", .keywords = u"k3", .comment = std::u16string(20, u'c'), .remark = u"r"},
                    {.title = u"4", .keywords = u"k4", .comment = u"c4"}});
  ScriptedMessageBox box;
  ScriptedProgress progress;
  RecordList& list = db.state().list;
  SelectRecordRange(list, 1, 2, true, false);
  BulkEditState state;
  state.fieldA = IndexOf(kFieldKeywords);
  state.fieldB = IndexOf(kFieldComment);
  state.operation = kTransferToHead;
  state.join = true;
  state.eraseA = true;
  EXPECT_EQ(TransferFieldsOfSelection(nullptr, db.state(), state, Accept(state)), 2);
  EXPECT_EQ(db.Field(1, kFieldComment), u"kw, comment");
  EXPECT_EQ(db.Field(1, kFieldKeywords), u"");
  EXPECT_EQ(db.Field(2, kFieldComment), u"k2");
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_NE(box.calls()[0].text.find(u"選択された 2件"), std::u16string::npos);
  EXPECT_NE(box.calls()[0].text.find(u"[Keywords]"), std::u16string::npos);

  // "Trash Box" empties only Keywords, whatever radio follows.
  SelectRecordRange(list, 4, 4, true, false);
  state.fieldB = kBulkTrashBox;
  state.operation = kTransferExchange;
  state.eraseA = false;
  EXPECT_EQ(TransferFieldsOfSelection(nullptr, db.state(), state, Accept(state)), 1);
  EXPECT_EQ(db.Field(4, kFieldKeywords), u"");
  EXPECT_EQ(db.Field(4, kFieldComment), u"c4");

  // A 20-character Comment cannot go into Remark (12): that record stays whole.
  box.ClearCalls();
  SelectRecordRange(list, 3, 3, true, false);
  state.fieldA = IndexOf(kFieldComment);
  state.fieldB = IndexOf(kFieldRemark);
  state.operation = kTransferToTail;
  state.join = false;
  state.eraseA = true;
  EXPECT_EQ(TransferFieldsOfSelection(nullptr, db.state(), state, Accept(state)), 3);
  EXPECT_EQ(db.Field(3, kFieldComment), std::u16string(20, u'c'));
  EXPECT_EQ(db.Field(3, kFieldRemark), u"r");
  EXPECT_EQ(db.Field(4, kFieldRemark), u"c4");
  EXPECT_EQ(db.Field(4, kFieldComment), u"");
  EXPECT_NE(box.calls()[0].text.find(u"選択された 4件"), std::u16string::npos);
  EXPECT_NE(box.calls()[0].text.find(u"3件に"), std::u16string::npos);
}

// Writes to the two-letter group code of records 1 to 3. The single letter B replaces the second
// letter, EJ to EB and KJ to KB, and changes all three records. X and a lowercase el change
// nothing and leave the codes. EL replaces the whole code in all three. Then Remark: written to
// the tail of an empty field it gives "new"; to the head with join, "old, new".
TEST(WriteString, GroupCodesAndTexts) {
  KeyedDatabase db({{.authors = u"A", .group = u"EJ"}, {.authors = u"山田太郎", .group = u"KJ"}, {.authors = u"C"}});
  ScriptedMessageBox box;
  ScriptedProgress progress;
  RecordList& list = db.state().list;
  SelectRecordRange(list, 1, 3, true, false);
  BulkEditState state;
  state.writeField = IndexOf(kFieldGroup);
  const struct Case {
    std::u16string text;
    std::u16string first, second;
    int changed;
  } cases[] = {
      {u"B", u"EB", u"KB", 3},
      {u"X", u"EB", u"KB", 0},
      {u"el", u"EB", u"KB", 0},
      {u"EL", u"EL", u"EL", 3},
  };
  for (const Case& c : cases) {
    state.text = c.text;
    // The text is printed with a failing check, so the case can be told apart.
    EXPECT_EQ(WriteStringToSelection(nullptr, db.state(), state, Accept(state)), c.changed) << ToUtf8(c.text);
    EXPECT_EQ(db.Group(1), c.first);
    EXPECT_EQ(db.Group(2), c.second);
  }
  state.writeField = IndexOf(kFieldRemark);
  state.operation = kTransferToTail;
  state.join = true;
  state.text = u"new";
  EXPECT_EQ(WriteStringToSelection(nullptr, db.state(), state, Accept(state)), 3);
  EXPECT_EQ(db.Field(1, kFieldRemark), u"new");
  state.operation = kTransferToHead;
  state.text = u"old";
  EXPECT_EQ(WriteStringToSelection(nullptr, db.state(), state, Accept(state)), 3);
  EXPECT_EQ(db.Field(2, kFieldRemark), u"old, new");
  // An empty string: message 218, nothing done.
  box.ClearCalls();
  state.text.clear();
  EXPECT_EQ(WriteStringToSelection(nullptr, db.state(), state, Accept(state)), 0);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgNoBulkText));
}

// With nothing selected, the write shows NoSelectedRecords and returns 0. With record 1 selected
// it writes one record, and the change flags, set beforehand to the partial-changed bit plus 0x10,
// keep only the partial-changed bit. A read-only main file gives -1 and the read-only message.
TEST(BulkEdits, RefusalsAndTheUnsavedPartialOrder) {
  KeyedDatabase db({{.title = u"1", .comment = u"c"}, {.title = u"2"}});
  ScriptedMessageBox box;
  ScriptedProgress progress;
  BulkEditState state;
  state.writeField = IndexOf(kFieldNote);
  state.text = u"n";
  EXPECT_EQ(WriteStringToSelection(nullptr, db.state(), state, Accept(state)), 0);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgNoSelectedRecords));
  SelectRecordRange(db.state().list, 1, 1, true, false);
  db.state().file.changeFlags = kDbPartialChanged | 0x10;
  EXPECT_EQ(WriteStringToSelection(nullptr, db.state(), state, Accept(state)), 1);
  EXPECT_EQ(db.state().file.changeFlags, kDbPartialChanged);
  box.ClearCalls();
  db.state().file.main.mode = kBlockModeReadOnly;
  EXPECT_EQ(WriteStringToSelection(nullptr, db.state(), state, Accept(state)), -1);
  EXPECT_NE(box.calls()[0].text.find(u"読み取り専用"), std::u16string::npos);
  db.state().file.main.mode = kBlockModeReadWrite;
}

// The main file is reopened read-only under a database that still takes it as writable. The bulk
// write returns -1 after exactly two boxes: WriteFailed for the first failed record and
// BulkWriteFailed to end the run, so it did not go on to the others. Once the file is reopened for
// writing, no record has the remark.
TEST(BulkEdits, AFailedWriteStopsTheRunAndSaysSo) {
  KeyedDatabase db({{.title = u"1"}, {.title = u"2"}, {.title = u"3"}});
  ScriptedMessageBox box;
  ScriptedProgress progress;
  DatabaseState& state = db.state();
  SelectRecordRange(state.list, 1, 3, true, false);
  // The main file can no longer be written, though the database thinks it can.
  const std::u16string path = state.file.main.path;
  state.file.main.Close();
  // OpenBlockFile with 1 opens the file read-only, as the returned mode shows; setting mode
  // afterwards hides this from the database.
  ASSERT_EQ(OpenBlockFile(state.file.main, 1), kBlockModeReadOnly);
  state.file.main.mode = kBlockModeReadWrite;
  BulkEditState edit;
  edit.writeField = IndexOf(kFieldRemark);
  edit.text = u"r";
  EXPECT_EQ(WriteStringToSelection(nullptr, state, edit, Accept(edit)), -1);
  ASSERT_GE(box.calls().size(), 2u);
  EXPECT_TRUE(ShowsMessage(box.calls().front(), kMsgWriteFailed));
  EXPECT_TRUE(ShowsMessage(box.calls().back(), kMsgBulkWriteFailed));
  EXPECT_EQ(box.calls().size(), 2u);  // one write failed, the run stopped there
  state.file.main.Close();
  ASSERT_EQ(OpenBlockFile(state.file.main, 0), kBlockModeReadWrite);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(db.Field(r, kFieldRemark), u"") << r;
}

// ---- moves ----

std::vector<int> Order(const RecordList& list) {
  std::vector<int> out;
  for (int p = 1; p <= list.listLength; ++p) out.push_back(list.order[p]);
  return out;
}

// A list of n records that belongs to no database, in identity order, with positions rebuilt so
// that each record maps to its own position.
RecordList MakeList(int n) {
  RecordList list;
  AllocateRecordList(list, n, 30000);
  list.recordTotal = n;
  list.listLength = n;
  ResetListOrder(list);
  RebuildListPositions(list);
  return list;
}

// Moving position 2 to 5 puts record 2 at position 5 and shifts 3, 4 and 5 up; a target of 6 puts
// it one further, below 5. Moving from 6 to 1 puts record 2 first, and a target of 9, one past the
// last of 8, then puts the record at position 1 last. A source of 0, a target of 10 and a move
// onto itself each return 0.
TEST(MoveRecord, DownUpAndBelow) {
  RecordList list = MakeList(8);
  EXPECT_EQ(MoveRecordInListOrder(list, 2, 5), 1);
  EXPECT_EQ(Order(list), (std::vector<int>{1, 3, 4, 5, 2, 6, 7, 8}));
  EXPECT_EQ(list.positions[2], 5);
  list = MakeList(8);
  EXPECT_EQ(MoveRecordInListOrder(list, 2, 5 + 1), 1);  // "below"
  EXPECT_EQ(Order(list), (std::vector<int>{1, 3, 4, 5, 6, 2, 7, 8}));
  EXPECT_EQ(MoveRecordInListOrder(list, 6, 1), 1);
  EXPECT_EQ(Order(list), (std::vector<int>{2, 1, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(MoveRecordInListOrder(list, 1, 9), 1);  // one past the end: last
  EXPECT_EQ(Order(list), (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 2}));
  EXPECT_EQ(MoveRecordInListOrder(list, 0, 3), 0);
  EXPECT_EQ(MoveRecordInListOrder(list, 3, 10), 0);
  EXPECT_EQ(MoveRecordInListOrder(list, 3, 3), 0);
}

// With nothing selected the move returns -1 and shows NoSelectedRecords. With 9, 2 and 5 selected
// in that order, they go to the top in selection order and the rest keep their order after them;
// the move returns 0 and listSorted goes from 0 to 1.
TEST(MoveRecord, SelectedToTheTopInSelectionOrder) {
  fixture::Database db(fixture::GenerateRecords(10, 7));
  ASSERT_TRUE(db.ok());
  ScriptedMessageBox box;
  DatabaseState& state = db.state();
  EXPECT_EQ(MoveSelectedRecordsToTop(nullptr, state), -1);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgNoSelectedRecords));
  for (int p : {9, 2, 5}) ToggleRecordSelection(state.list, p);
  state.order.sort.listSorted = 0;
  EXPECT_EQ(MoveSelectedRecordsToTop(nullptr, state), 0);
  EXPECT_EQ(Order(state.list), (std::vector<int>{9, 2, 5, 1, 3, 4, 6, 7, 8, 10}));
  EXPECT_EQ(state.order.sort.listSorted, 1);
}

}  // namespace
}  // namespace qib

// ---- a replace killed at random ----

namespace qib {
namespace {

// Records in each database built for the kill test; every record gets two author keys.
constexpr int kKillRecords = 300;

// The (author key, record) pairs the index holds.
std::set<std::pair<std::u16string, int>> AuthorEntries(DatabaseState& db) {
  std::set<std::pair<std::u16string, int>> entries;
  IndexFile* index = GetDatabaseIndex(db.file.index);
  if (index == nullptr) return entries;
  ResetIndexWalk(*index);
  std::u16string key;
  int r = NextIndexKey(*index, key);
  for (; r > 0; r = NextIndexKey(*index, key))
    if (key.rfind(u"Sm", 0) == 0) entries.emplace(key, r);
  if (r < 0) ADD_FAILURE() << "walk ended with " << r;
  return entries;
}

// Two authors per record, both named and numbered after it: record 12 with Smith gives "Smith,
// R12; Smith, Q12".
std::u16string Authors(int r, std::u16string_view name) {
  const std::u16string n = FromUtf8(std::to_string(r));
  return std::u16string(name) + u", R" + n + u"; " + std::u16string(name) + u", Q" + n;
}

// Opens the database at path by setting the chosen path first; callers compare the result with
// kOpenDatabase.
int OpenAt(DatabaseState& db, const std::u16string& path) {
  db.file.chosenPath = path;
  return OpenDatabase(nullptr, db, 0);
}

// Replaces Smith by Smyth and back in every record of a fresh database, kills the
// writer at a random moment, and checks what it left: each record whole (all
// Smith or all Smyth) and, with checkKeys, its author keys those of its text
// except for the one record the kill fell on.
void RunKilledReplace(int rounds, bool checkKeys) {
  ScriptedMessageBox box;
  // The folder is named after the process id, so two test processes never share it; build removes
  // and recreates it each round.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qib_replacekill_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::u16string path = FromUtf8((folder / "Kill.qib").string());
  // A fresh database each round: a kill may leave the record in hand with its
  // old keys, and the next replace of that record then stops with message 132.
  const auto build = [&] {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    DatabaseState db;
    ASSERT_EQ(CreateDatabase(nullptr, db, path, CreateDatabaseOptions{}), 1);
    // Each record is built in the scratch buffer, written one past the current total so records 1
    // to 300 are appended in order, and given its keys. The database is closed without questions,
    // so the child and the checks open it from disk.
    RecordBuffer& b = db.buffers->scratch;
    for (int r = 1; r <= kKillRecords; ++r) {
      ClearRecordBuffer(b, 1);
      SetRecordField(b, Authors(r, u"Smith"), kFieldAuthors);
      SetRecordField(b, u"title", kFieldTitle);
      b.changed = kAllFieldsChanged;
      const int n = WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 0);
      ASSERT_EQ(n, r);
      UpdateRecordIndexes(db, b, nullptr, n, 0, true);
    }
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  };
  // A fixed seed makes the kill delays the same from run to run.
  std::mt19937 random(5);
  for (int round = 0; round < rounds; ++round) {
    build();
    // The pipe lets the child report one finished pass, so the kill cannot fall before every
    // record has been replaced once.
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips atexit handlers and stdio flushing in the forked
    // copy; codes 2, 3 and 4 tell a failed open, a failed replace and a failed pipe write apart.
    if (child == 0) {
      close(ready[0]);
      // Replaces Smith by Smyth in every record and back again, until killed.
      DatabaseState db;
      if (OpenAt(db, path) != kOpenDatabase) _exit(2);
      // Marks every listed record with bit 0x1, the bit RunReplace is then given.
      for (int p = 1; p <= db.list.listLength; ++p) db.list.marks[db.list.order[p]] |= 0x1;
      ReplaceState state;
      state.field = kFieldAuthors;
      state.replaceAll = true;
      state.caseSensitive = true;
      // Alternates Smith to Smyth and back until killed, case sensitive, so each pass finds every
      // record under the other name.
      for (bool forth = true;; forth = !forth) {
        state.search = forth ? u"Smith" : u"Smyth";
        state.replacement = forth ? u"Smyth" : u"Smith";
        if (RunReplace(nullptr, db, state, 0x1, nullptr) < 0) _exit(3);
        // After the first pass the write end is closed and set to -1, so the byte is sent only
        // once.
        if (ready[1] >= 0) {  // one pass done: the parent may start its clock
          char byte = 1;
          if (write(ready[1], &byte, 1) != 1) _exit(4);
          close(ready[1]);
          ready[1] = -1;
        }
      }
    }
    // The parent closes its write end so that, if the child dies without writing, read sees end of
    // file and returns 0 instead of waiting.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(1, read(ready[0], &byte, 1)) << "the replace finished no pass";
    close(ready[0]);
    // Waits from 0 to just under 0.15 seconds into the later passes before the kill.
    usleep(static_cast<useconds_t>(random() % 150000));
    ASSERT_EQ(0, kill(child, SIGKILL));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // A child that had exited by itself would mean the replace had stopped, not that it was killed
    // while writing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the replace stopped by itself: " << status;

    DatabaseState db;
    ASSERT_EQ(OpenAt(db, path), kOpenDatabase) << "round " << round;
    ASSERT_EQ(db.list.recordTotal, kKillRecords);
    // Keys are walked only when they are checked; otherwise the set stays empty and the count of
    // unkeyed records is ignored.
    const auto entries = checkKeys ? AuthorEntries(db) : std::set<std::pair<std::u16string, int>>{};
    RecordBuffer b;
    int unkeyed = 0;
    for (int r = 1; r <= kKillRecords; ++r) {
      ASSERT_EQ(ReadRecord(db, b, r), 0) << "round " << round << " record " << r;
      const std::u16string text(GetFieldText(b, kFieldAuthors));
      // A record is written whole: all Smith or all Smyth.
      const bool smith = text == Authors(r, u"Smith");
      ASSERT_TRUE(smith || text == Authors(r, u"Smyth")) << "round " << round << " record " << r;
      const std::u16string n = FromUtf8(std::to_string(r));
      const std::u16string now = smith ? u"Smith" : u"Smyth";
      const std::u16string other = smith ? u"Smyth" : u"Smith";
      // Keyed means both author keys of the current name point at this record and neither key of
      // the other name does.
      const bool keyed = entries.count({now + u", R" + n, r}) && entries.count({now + u", Q" + n, r}) &&
                         !entries.count({other + u", R" + n, r}) && !entries.count({other + u", Q" + n, r});
      if (!keyed) ++unkeyed;
    }
    // Only the record the kill fell on may have its keys half updated.
    if (checkKeys) {
      EXPECT_LE(unkeyed, 1) << "round " << round;
    }
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
  std::filesystem::remove_all(folder);
}

// Eight killed rounds that check only that each record's authors are wholly old or wholly new.
TEST(KilledWhileReplacing, EveryRecordIsOldOrNewWhole) { RunKilledReplace(8, false); }

// The keys of the records: a kill inside a key deletion that merges or borrows
// index nodes leaves the old tree or the new one, so every record but the one in
// hand is found under the keys of its text and under no others.
TEST(KilledWhileReplacing, EveryRecordKeyedButTheOneInHand) { RunKilledReplace(8, true); }

}  // namespace
}  // namespace qib
