// The database and partial-file information: the texts the dialogs show and the
// comment change, byte for byte in the main header and the partial file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "storage/fileinfo.h"
#include "storage/partialfile.h"
#include "storage/storedorder.h"
#include "tests/storage/database_fixture.h"

namespace qib {
namespace {

using namespace qib::testing;

TEST(IndexKindsTextTest, KindsJoinInTheirOrderWithoutTheFirstJoin) {
  struct Case {
    int flags;
    const char16_t* text;
  };
  // Bit 0x02 gives authors, 0x20 keywords and 0x08 the duplicate check. They always join in that
  // order with " + " between them, and bit 0x1000 adds no text.
  for (const Case& c : {Case{0, u""}, Case{0x02, u"著者名"}, Case{0x20, u"ｷｲﾜｰﾄﾞ"}, Case{0x08, u"二重登録ﾁｪｯｸ"},
                        Case{0x28, u"ｷｲﾜｰﾄﾞ + 二重登録ﾁｪｯｸ"}, Case{0x2A, u"著者名 + ｷｲﾜｰﾄﾞ + 二重登録ﾁｪｯｸ"},
                        Case{0x1002, u"著者名"}})
    EXPECT_EQ(std::u16string(c.text), IndexKindsText(c.flags)) << c.flags;
}

TEST(FormatFigureTest, FiveColumnsRightAligned) {
  // Figures are right-aligned in five columns.
  EXPECT_EQ(u" 4096", FormatFigure(4096));
  EXPECT_EQ(u"    0", FormatFigure(0));
  EXPECT_EQ(u"30000", FormatFigure(30000));
}

// Fixture: a temporary folder, a fixed "today", scripted message boxes and a database state that
// Reopen replaces with a fresh one.
class FileInfoTest : public ::testing::Test {
 protected:
  TempDir dir_;
  FixedToday today_;
  ScriptedMessageBox boxes_;
  std::unique_ptr<DatabaseState> state_ = std::make_unique<DatabaseState>();

  std::string Qib() const { return dir_.Native("Test.qib"); }
  // Whatever options are given, the database is created with the comment "first comment".
  void Make(const CreateDatabaseOptions& options = Options()) {
    CreateDatabaseOptions o = options;
    o.comment = u"first comment";
    Create(*state_, dir_, "Test", o);
  }
  // Closes without questions, then opens "Test.qib" into a new state; mode kBlockModeReadOnly
  // opens it read-only.
  void Reopen(int mode = 0) {
    CloseDatabase(nullptr, *state_, kCloseNoQuestions);
    state_ = std::make_unique<DatabaseState>();
    ASSERT_EQ(kOpenDatabase, Open(*state_, dir_.File("Test.qib"), mode));
  }
};

TEST_F(FileInfoTest, DatabaseInformation) {
  Make(Options(4096, 20, kIndexAuthors | kIndexKeywords | kIndexVerify));
  for (int i = 0; i < 3; ++i) Add(*state_, {{kFieldAuthors, u"Smith J"}});
  Reopen();
  // A fresh open after three Adds: 3 records, none deleted, no stored sort order, date stamp off.
  FileInformation info = GatherFileInformation(*state_);
  EXPECT_EQ(u"", info.readOnlyMark);
  EXPECT_EQ(dir_.u16(), info.place);
  EXPECT_EQ(u"Test.qib", info.name);
  EXPECT_EQ(u"24/05/01", info.created);
  EXPECT_EQ(u"first comment", info.comment);
  EXPECT_EQ(u" 4096", info.blockSize);
  EXPECT_EQ(u"    3", info.recordTotal);
  EXPECT_EQ(u"    0", info.deleted);
  EXPECT_EQ(u"30000", info.maxRecords);
  EXPECT_EQ(u"著者名 + ｷｲﾜｰﾄﾞ + 二重登録ﾁｪｯｸ", info.indexKinds);
  EXPECT_EQ(kSortInfoNone, info.sortInfo);
  EXPECT_EQ(u"off", info.dateStamp);

  // A stored order, loaded or not; the date stamp; read-only.
  ASSERT_EQ(0, SaveStoredSortOrder(*state_, false));
  state_->order.inEffect = true;
  EXPECT_EQ(kSortInfoLoaded, GatherFileInformation(*state_).sortInfo);
  state_->order.inEffect = false;
  EXPECT_EQ(kSortInfoNotLoaded, GatherFileInformation(*state_).sortInfo);
  // The date-stamp text reads the in-memory header flag; no reopen is needed.
  state_->file.main.header.flags |= kMainFlagStampDate;
  EXPECT_EQ(u"on", GatherFileInformation(*state_).dateStamp);
  Reopen(kBlockModeReadOnly);
  EXPECT_EQ(u" [読み取り専用]", GatherFileInformation(*state_).readOnlyMark);
}

TEST_F(FileInfoTest, IndexKindsComeFromTheOpenIndex) {
  Make(Options(2048, 20, kIndexKeywords));
  EXPECT_EQ(u"ｷｲﾜｰﾄﾞ", GatherFileInformation(*state_).indexKinds);
  EXPECT_EQ(u" 2048", GatherFileInformation(*state_).blockSize);
  // Without its idx file the database has no index, whatever the header says.
  CloseDatabase(nullptr, *state_, kCloseNoQuestions);
  // Removing Test.idx before reopening leaves the database without an open index, and the kinds
  // text is then empty.
  std::filesystem::remove(dir_.Native("Test.idx"));
  state_ = std::make_unique<DatabaseState>();
  ASSERT_EQ(kOpenDatabase, Open(*state_, dir_.File("Test.qib")));
  EXPECT_EQ(u"", GatherFileInformation(*state_).indexKinds);
}

TEST_F(FileInfoTest, NewCommentLandsInTheHeaderZeroFilled) {
  Make();
  std::string before = ReadBytes(Qib());
  // Nothing asked or written when the comment is the same.
  EXPECT_EQ(0, ChangeDatabaseComment(nullptr, *state_, u"first comment"));
  EXPECT_TRUE(boxes_.calls().empty());
  // Cancel at message 130 keeps it.
  boxes_.Answer(kIdCancel);
  // Cancel at the question also returns 0 and leaves the file byte for byte as it was.
  EXPECT_EQ(0, ChangeDatabaseComment(nullptr, *state_, u"other"));
  ExpectMessages(boxes_, {kMsgChangeDatabaseComment});
  EXPECT_EQ(before, ReadBytes(Qib()));

  // OK stores it: bytes 50..121 hold the text and zeros; nothing else moves.
  boxes_.ClearCalls();
  boxes_.Answer(kIdOk);
  // OK stores the comment and returns 1.
  EXPECT_EQ(1, ChangeDatabaseComment(nullptr, *state_, u"短い"));
  std::string after = ReadBytes(Qib());
  ASSERT_EQ(before.size(), after.size());
  EXPECT_EQ(u"短い", TextAt(after, kHdrComment, kHdrCommentUnits));
  // "短い" takes 4 bytes; every byte after it up to kHdrVersion must be zero, so no trace of the old
  // comment is left.
  for (int i = kHdrComment + 4; i < kHdrVersion; ++i) EXPECT_EQ(0, after[i]) << i;
  EXPECT_EQ(before.substr(0, kHdrComment), after.substr(0, kHdrComment));
  EXPECT_EQ(before.substr(kHdrVersion), after.substr(kHdrVersion));

  // A longer text is cut at 35 characters.
  boxes_.Answer(kIdOk);
  // Fifty units are cut to 35 in the header, and a reopen reads the same 35.
  EXPECT_EQ(1, ChangeDatabaseComment(nullptr, *state_, std::u16string(50, u'x')));
  EXPECT_EQ(std::u16string(35, u'x'), TextAt(ReadBytes(Qib()), kHdrComment, kHdrCommentUnits));
  Reopen();
  EXPECT_EQ(std::u16string(35, u'x'), GatherFileInformation(*state_).comment);
}

TEST_F(FileInfoTest, ReadOnlyDatabaseRefusesTheCommentBeforeTouchingAnything) {
  Make();
  Reopen(kBlockModeReadOnly);
  const std::string before = ReadBytes(Qib());
  // The read-only refusal comes before any question: the only message is the read-only one naming
  // the main file.
  EXPECT_EQ(-1, ChangeDatabaseComment(nullptr, *state_, u"new"));
  EXPECT_EQ(std::vector<std::u16string>{Formatted(kMsgReadOnlyFile, state_->file.main.path)}, Shown(boxes_));
  EXPECT_EQ(before, ReadBytes(Qib()));
  EXPECT_EQ(u"first comment", GatherFileInformation(*state_).comment);
}

TEST_F(FileInfoTest, PartialFileInformationAndComment) {
  Make();
  for (int i = 0; i < 5; ++i) Add(*state_, {{kFieldAuthors, u"Smith J"}});
  // Records 4 and 2 go into the partial file written below.
  SelectRecords(*state_, {4, 2});
  BlockFile writer;
  ASSERT_EQ(0, SetBlockFilePath(writer, dir_.File("Part.prt")));
  std::copy_n(u"part comment", 12, writer.header.comment);
  ASSERT_EQ(0, WritePartialFile(nullptr, *state_, writer, 0, false));
  CloseDatabase(nullptr, *state_, kCloseNoQuestions);
  state_ = std::make_unique<DatabaseState>();
  // The chosen path points at the partial file. FindPartialFileDatabase returns 1 once it has
  // located its database, and the partial-mode flag must be set before OpenDatabase, which then
  // returns kOpenPartial.
  state_->file.chosenPath = dir_.File("Part.prt");
  ASSERT_EQ(1, FindPartialFileDatabase(state_->file));
  state_->file.stateFlags |= kDbPartialMode;
  ASSERT_EQ(kOpenPartial, OpenDatabase(nullptr, *state_));

  FileInformation info = GatherFileInformation(*state_);
  EXPECT_EQ(dir_.u16(), info.partialPlace);
  EXPECT_EQ(u"Part.prt", info.partialName);
  EXPECT_EQ(u"    2", info.partialCount);
  EXPECT_EQ(u"part comment", info.partialComment);
  // The partial file's date text is 8 units long.
  EXPECT_EQ(8u, info.partialDate.size());
  // The main database's own name and total of 5 records are still reported alongside the partial
  // file's.
  EXPECT_EQ(u"Test.qib", info.name);
  EXPECT_EQ(u"    5", info.recordTotal);

  // The list order changed by hand is what the rewrite keeps.
  std::swap(state_->list.order[1], state_->list.order[2]);
  // Rebuilt after the swap so the list's positions follow the changed order before the partial
  // file is rewritten.
  RebuildListPositions(state_->list);
  boxes_.Answer(kIdOk);
  std::u16string newComment = u"renamed";
  // The dialog callback gets the information, whether a partial file is shown, and the comment to
  // edit; returning true accepts it. After OK at the partial-comment question the call returns 1.
  EXPECT_EQ(1, ShowFileInformation(nullptr, *state_, [&](const FileInformation&, bool partial, std::u16string& c) {
              EXPECT_TRUE(partial);
              c = newComment;
              return true;
            }));
  ExpectMessages(boxes_, {kMsgChangePartialComment});
  const std::string prt = ReadBytes(dir_.Native("Part.prt"));
  // The rewritten file is the header plus two 16-bit record numbers, 2 then 4.
  ASSERT_EQ(static_cast<size_t>(kPartialHeaderBytes + 4), prt.size());
  EXPECT_EQ(u"renamed", TextAt(prt, kPartialCommentOffset, kPartialCommentUnits));
  EXPECT_EQ(2, Word(prt, kPartialHeaderBytes));
  EXPECT_EQ(4, Word(prt, kPartialHeaderBytes + 2));
}

TEST_F(FileInfoTest, CancelledDialogChangesNothing) {
  Make();
  const std::string before = ReadBytes(Qib());
  // Returning false from the callback discards the edited comment: the call returns 0, asks
  // nothing and leaves the file unchanged.
  EXPECT_EQ(0, ShowFileInformation(nullptr, *state_, [](const FileInformation& info, bool partial,
                                                          std::u16string& c) {
              EXPECT_FALSE(partial);
              EXPECT_EQ(u"first comment", c);
              c = u"changed but cancelled";
              return false;
            }));
  EXPECT_TRUE(boxes_.calls().empty());
  EXPECT_EQ(before, ReadBytes(Qib()));
}

}  // namespace
}  // namespace qib
