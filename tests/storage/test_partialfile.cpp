// Partial files: the 608-byte header and the numbers, saving at close, loading as
// list or selection, damaged and foreign files, the save command and the chooser.
#include <gtest/gtest.h>

#include "storage/partialfile.h"
#include "core/messageids.h"
#include "database_fixture.h"

namespace qib {
namespace {

using namespace qib::testing;

// Fixture shared by every test below: a database named Test with records 1 to 10, a helper that
// builds partial-file bytes and one that points a BlockFile at a file in the temp folder.
class PartialFileTest : public ::testing::Test {
 protected:
  // The record total of 10 matters to later tests: 99 and a count of 11 are rejected because they
  // exceed it.
  void SetUp() override {
    path = Create(db, dir, "Test");
    for (int i = 1; i <= 10; ++i) Add(db, {{kFieldTitle, u"T"}});
  }
  void Select(std::initializer_list<int> records) { SelectRecords(db, records); }
  // A partial-file image for a title and numbers.
  static std::string Image(const std::u16string& title, std::initializer_list<int> numbers,
                           const std::u16string& comment = u"") {
    // Bytes 0 to 607 hold the packed header; the record numbers start at offset 608.
    std::string bytes(608, '\0');
    PartialFileHeader h = MakePartialFileHeader(title, comment);
    PackPartialFileHeader(h, reinterpret_cast<uint8_t*>(bytes.data()));
    for (int n : numbers) {
      // Each number takes two bytes, low byte first, so 5 becomes 05 00, which is the layout the
      // saved file in the first test is compared against.
      bytes.push_back(static_cast<char>(n & 0xFF));
      bytes.push_back(static_cast<char>(n >> 8));
    }
    return bytes;
  }
  // Only the path is set; nothing is opened or read here.
  BlockFile FileAt(const std::string& name) {
    BlockFile f;
    SetBlockFilePath(f, dir.File(name));
    return f;
  }
  // Members are destroyed in reverse order, so the database state goes before the temp folder that
  // holds its files.
  TempDir dir;
  FixedToday today;
  DatabaseState db;
  std::u16string path;
};

// 614 = 608 header bytes + 3 numbers × 2 bytes.
TEST_F(PartialFileTest, SelectionSavedAtCloseIs614Bytes) {
  Select({5, 2, 9});
  ASSERT_EQ(0, CloseDatabase(nullptr, db, 0));
  std::string prt = ReadBytes(dir.Native("Test.prt"));
  ASSERT_EQ(614u, prt.size());
  EXPECT_EQ(u"QibDataFile", TextAt(prt, 0, 12));
  EXPECT_EQ(u"Test", TextAt(prt, 24, 256));
  // The title room runs from 24 to 536 (256 UTF-16 units). "Test" fills only its first 8 bytes, so
  // the rest must be zero.
  for (size_t i = 24 + 8; i < 536; ++i) ASSERT_EQ(0, prt[i]) << i;
  // A selection saved at close gets this fixed comment at offset 536.
  EXPECT_EQ(u"Selected records in last session", TextAt(prt, 536, 36));
  for (size_t i = 600; i < 608; ++i) ASSERT_EQ(0, prt[i]) << i;
  // Numbers are stored in selection order (5, 2, 9), not sorted.
  EXPECT_EQ(std::string("\x05\x00\x02\x00\x09\x00", 6), prt.substr(608));
}

TEST_F(PartialFileTest, ReselectAtOpenAndEmptySelectionClearsIt) {
  // With the reselect flag written into the main header, opening the database restores the
  // selection saved at close.
  db.file.main.header.flags |= kMainFlagReselect;
  WriteBlockFileHeader(db.file.main);
  Select({5, 2, 9});
  CloseDatabase(nullptr, db, 0);
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  EXPECT_EQ(3, db.list.selectedCount);
  EXPECT_EQ((std::vector<int>{5, 2, 9}), SelectionInOrder(db.list));
  // Nothing selected at close: a header-only file, so nothing comes back.
  ClearSelectionRecords(db.list);
  CloseDatabase(nullptr, db, 0);
  // An empty selection still writes the file, but only the 608-byte header.
  EXPECT_EQ(608u, ReadBytes(dir.Native("Test.prt")).size());
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  EXPECT_EQ(0, db.list.selectedCount);
}

TEST_F(PartialFileTest, OpeningAsPartialListAndSkippingBadOnes) {
  CloseDatabase(nullptr, db, 0);
  WriteBytes(dir.Native("Sel.prt"), Image(u"Test", {7, 3, 7, 10}));
  DatabaseState p;
  p.file.chosenPath = path;
  // Partial mode together with the partial path makes OpenDatabase list only the file's records
  // and return kOpenPartial.
  p.file.stateFlags = kDbPartialMode;
  SetBlockFilePath(p.file.partial, dir.File("Sel.prt"));
  ASSERT_EQ(kOpenPartial, OpenDatabase(nullptr, p));
  EXPECT_EQ((std::vector<int>{7, 3, 10}), ListOrder(p));  // a repeated number is listed once
  // Positions are 1-based places in the list. Record 7 comes first; record 1 is not listed, so it
  // has 0.
  EXPECT_EQ(1, p.list.positions[7]);
  EXPECT_EQ(0, p.list.positions[1]);

  // Leaving partial-file mode shows the whole database again.
  EXPECT_EQ(1, CloseDatabase(nullptr, p, 0));
  EXPECT_EQ(10, p.list.listLength);
}

TEST_F(PartialFileTest, BadNumbersAndCounts) {
  struct Case {
    const char* name;
    std::string image;
    int mode;
    int result;
    std::vector<int> messages;
  };
  std::string longFile = Image(u"Test", {});
  // Eleven copies of record 1 make the count exceed the total of 10. That case fails with -1,
  // while a single number that is too large only gives a message.
  for (int i = 0; i < 11; ++i) longFile += std::string("\x01\x00", 2);
  const Case cases[] = {
      {"one number above the total", Image(u"Test", {3, 99, 4}), kPartialLoadSelect, 0, {kMsgBadRecordNumberInFile}},
      {"count above the total", longFile, kPartialLoadSelect, -1, {kMsgBadRecordNumberInFile}},
      {"short header", Image(u"Test", {}).substr(0, 300), kPartialLoadSelect, -1, {kMsgNoPartialFiles}},
      {"not a partial file", std::string(700, 'x'), kPartialLoadSelect, -1, {kMsgNoPartialFiles}},
      {"good", Image(u"Test", {3, 4}), kPartialLoadSelect, 2, {}},
      {"empty", Image(u"Test", {}), kPartialLoadSelect, 0, {}},
  };
  // The selection is cleared before each case, so "good" counts only its own two numbers.
  for (const Case& c : cases) {
    ClearSelectionRecords(db.list);
    WriteBytes(dir.Native("X.prt"), c.image);
    BlockFile f = FileAt("X.prt");
    // Collects the message texts shown during this case, which are compared against the expected
    // list below.
    ScriptedMessageBox box;
    EXPECT_EQ(c.result, LoadPartialRecords(nullptr, db, f, c.mode)) << c.name;
    std::vector<std::u16string> want;
    for (int m : c.messages) want.push_back(MessageText(m));
    EXPECT_EQ(want, Shown(box)) << c.name;
  }
  // With the bad number the good ones were still selected.
  WriteBytes(dir.Native("X.prt"), Image(u"Test", {3, 99, 4}));
  ClearSelectionRecords(db.list);
  BlockFile f = FileAt("X.prt");
  ScriptedMessageBox box;
  LoadPartialRecords(nullptr, db, f, kPartialLoadSelect);
  EXPECT_EQ((std::vector<int>{3, 4}), SelectionInOrder(db.list));
  // A missing file: message 59.
  BlockFile missing = FileAt("none.prt");
  ScriptedMessageBox box2;
  // In list mode a file that cannot be read returns -1 with the read-failed message.
  EXPECT_EQ(-1, LoadPartialRecords(nullptr, db, missing, kPartialLoadList));
  ExpectMessages(box2, {kMsgPartialReadFailed});
}

TEST_F(PartialFileTest, DeletedRecordsShowOneMessageAndDuplicatesSelectOnce) {
  // Records 4 and 6 deleted: a partial list skips them with one message 205.
  RecordBuffer& s = db.buffers->scratch;
  for (int r : {4, 6}) {
    ASSERT_EQ(0, ReadRecord(db, s, r));
    // Freeing the main blocks of records 4 and 6 makes them deleted records.
    ASSERT_EQ(0, FreeBlock(db.file.main, r));
  }
  WriteBytes(dir.Native("X.prt"), Image(u"Test", {4, 5, 6, 8}));
  db.file.stateFlags |= kDbPartialMode;
  BlockFile f = FileAt("X.prt");
  {
    ScriptedMessageBox box;
    // Two deleted numbers still produce only one message, and the return counts just the listed
    // records 5 and 8.
    EXPECT_EQ(2, LoadPartialRecords(nullptr, db, f, kPartialLoadList));
    ExpectMessages(box, {kMsgDeletedRecordInPartial});
    EXPECT_EQ((std::vector<int>{5, 8}), ListOrder(db));
  }
  db.file.stateFlags &= ~kDbPartialMode;
  // Partial mode is left and the full list restored before selection is tested.
  ListWholeDatabase(nullptr, db);
  WriteBytes(dir.Native("X.prt"), Image(u"Test", {2, 3, 2, 3}));
  ClearSelectionRecords(db.list);
  // Record 3 is already selected. Loading 2, 3, 2, 3 adds only 2, after it, so the count becomes 2
  // rather than 4 or 5.
  Select({3});
  ScriptedMessageBox box;
  LoadPartialRecords(nullptr, db, f, kPartialLoadSelect);
  EXPECT_EQ((std::vector<int>{3, 2}), SelectionInOrder(db.list));
  EXPECT_EQ(2, db.list.selectedCount);
  // Deselect mode clears every number in the file, including the one that was selected beforehand.
  LoadPartialRecords(nullptr, db, f, kPartialLoadDeselect);
  EXPECT_TRUE(SelectionInOrder(db.list).empty());
  EXPECT_EQ(0, db.list.selectedCount);
}

TEST_F(PartialFileTest, AppendSkipsPresentNumbersAndRefusesForeignFiles) {
  WriteBytes(dir.Native("Mine.prt"), Image(u"Test", {2, 3}));
  WriteBytes(dir.Native("Other.prt"), Image(u"Other", {2, 3}));
  Select({3, 5});
  BlockFile mine = FileAt("Mine.prt");
  // Appending to a file holding 2 and 3 with 3 and 5 selected writes only 5. The header stays as
  // it was.
  EXPECT_EQ(0, WritePartialFile(nullptr, db, mine, 0, true));
  EXPECT_EQ(Image(u"Test", {2, 3, 5}), ReadBytes(dir.Native("Mine.prt")));
  BlockFile other = FileAt("Other.prt");
  ScriptedMessageBox box;
  // A file whose title is a different database returns -3 and is left byte for byte unchanged.
  EXPECT_EQ(-3, WritePartialFile(nullptr, db, other, 0, true));
  ExpectMessages(box, {kMsgPartialNotOfDatabase});
  EXPECT_EQ(Image(u"Other", {2, 3}), ReadBytes(dir.Native("Other.prt")));
}

TEST_F(PartialFileTest, FindDatabaseUsesOnlyUsableTitles) {
  fs::create_directories(dir.Native("sub/deeper"));
  WriteBytes(dir.Native("sub/deeper/A.prt"), Image(u"Test", {1}));
  DatabaseFile f;
  f.chosenPath = dir.File("sub/deeper/A.prt");
  // From a file two folders down, the title Test resolves to Test.qib in the top folder. The
  // chosen path becomes the database and the file is kept as the partial path.
  EXPECT_EQ(1, FindPartialFileDatabase(f));
  EXPECT_EQ(dir.File("Test.qib"), f.chosenPath);
  EXPECT_EQ(dir.File("sub/deeper/A.prt"), f.partial.path);

  // Titles with path separators, a dot, or 200 units are not usable and give 0.
  const std::u16string bad[] = {u"../Test", u"sub/Test", u"Te.st", std::u16string(200, u'a')};
  for (const std::u16string& title : bad) {
    WriteBytes(dir.Native("sub/B.prt"), Image(title, {1}));
    DatabaseFile g;
    g.chosenPath = dir.File("sub/B.prt");
    EXPECT_EQ(0, FindPartialFileDatabase(g)) << ToUtf8(title);
  }
  WriteBytes(dir.Native("sub/C.prt"), Image(u"Test", {}).substr(0, 100));
  DatabaseFile h;
  h.chosenPath = dir.File("sub/C.prt");
  // A 100-byte file is shorter than the header and gives -1.
  EXPECT_EQ(-1, FindPartialFileDatabase(h));
  // A 300-unit title with no terminator in the file is cut inside its room.
  std::string noTerminator = Image(u"", {1});
  // Only the low byte of each unit is set, so every unit of the title room is 'a' and none is
  // zero.
  for (size_t i = 24; i < 536; i += 2) noTerminator[i] = 'a';
  WriteBytes(dir.Native("sub/D.prt"), noTerminator);
  PartialFileHeader header;
  UnpackPartialFileHeader(reinterpret_cast<const uint8_t*>(noTerminator.data()), header);
  // Unpacking writes a zero into the last unit, capping the title at 255 units.
  EXPECT_EQ(0, header.title[255]);
}

TEST_F(PartialFileTest, SaveAsCommand) {
  PartialSaveDialogs dialogs;
  std::vector<std::u16string> names = {dir.File("Test.prt"), dir.File("Mine")};
  size_t asked = 0;
  // Hands out the names in order, then an empty string once they run out.
  dialogs.askFileName = [&](std::u16string_view) { return asked < names.size() ? names[asked++] : u""; };
  // The dialog shows the name with .prt added to "Mine".
  dialogs.askComment = [](std::u16string_view, std::u16string_view name, char16_t letter, std::u16string& c) {
    EXPECT_EQ(u"Mine.prt", name);
    EXPECT_EQ(u'A', letter);
    c = u"my comment";
    return true;
  };
  {
    ScriptedMessageBox box;
    EXPECT_EQ(-1, SaveAsPartialFile(nullptr, db, dialogs));  // nothing selected
    ExpectMessages(box, {kMsgNoSelectedRecords});
  }
  Select({4, 1});
  {
    ScriptedMessageBox box;
    // The first name, Test.prt, is refused with the reserved-name message. The second name is then
    // asked for and used, so one message is shown and the save succeeds.
    EXPECT_EQ(0, SaveAsPartialFile(nullptr, db, dialogs));
    ASSERT_EQ(1u, box.calls().size());
    EXPECT_EQ(Formatted(kMsgReservedPartialName, u"Test"), box.calls()[0].text);
  }
  EXPECT_EQ(Image(u"Test", {4, 1}, u"my comment"), ReadBytes(dir.Native("Mine.prt")));

  // An existing file: overwrite with a backup of the old one.
  names = {dir.File("Mine.prt")};
  asked = 0;
  // Put mode 1 overwrites an existing file.
  dialogs.askPutMode = [](char16_t) { return 1; };
  ClearSelectionRecords(db.list);
  Select({7});
  {
    ScriptedMessageBox box;
    box.Answer(kIdOk);
    // OK answers the first prompt; Yes to the backup question copies the old contents to Mine.bak
    // before writing.
    box.Answer(kIdYes);
    EXPECT_EQ(0, SaveAsPartialFile(nullptr, db, dialogs));
    EXPECT_EQ(2u, box.calls().size());
  }
  EXPECT_EQ(Image(u"Test", {7}, u"my comment"), ReadBytes(dir.Native("Mine.prt")));
  EXPECT_EQ(Image(u"Test", {4, 1}, u"my comment"), ReadBytes(dir.Native("Mine.bak")));
  // Cancel at the backup question writes nothing.
  asked = 0;
  ClearSelectionRecords(db.list);
  Select({9});
  {
    ScriptedMessageBox box;
    box.Answer(kIdOk);
    box.Answer(kIdCancel);
    // Cancel at the backup question returns -1.
    EXPECT_EQ(-1, SaveAsPartialFile(nullptr, db, dialogs));
  }
  EXPECT_EQ(Image(u"Test", {7}, u"my comment"), ReadBytes(dir.Native("Mine.prt")));
  // Append mode.
  asked = 0;
  // Put mode 2 appends the current selection (record 9) to the file's 7.
  dialogs.askPutMode = [](char16_t) { return 2; };
  EXPECT_EQ(0, SaveAsPartialFile(nullptr, db, dialogs));
  EXPECT_EQ(Image(u"Test", {7, 9}, u"my comment"), ReadBytes(dir.Native("Mine.prt")));
  // Another folder must be confirmed.
  fs::create_directory(dir.Native("elsewhere"));
  names = {dir.File("elsewhere/New.prt")};
  asked = 0;
  {
    ScriptedMessageBox box;
    // Declining the other-folder question returns -1, and no file is created.
    box.Answer(kIdNo);
    EXPECT_EQ(-1, SaveAsPartialFile(nullptr, db, dialogs));
    ASSERT_EQ(1u, box.calls().size());
    EXPECT_EQ(Formatted(kMsgOtherFolderWrite, dir.File("elsewhere")), box.calls()[0].text);
  }
  EXPECT_FALSE(fs::exists(dir.Native("elsewhere/New.prt")));
}

// Files are offered only if their title matches the database (A.PRT's "test" counts) and they hold
// at least one number. The folder named after the database is searched too.
TEST_F(PartialFileTest, ChooserOffersOnlyThisDatabasesFilesWithRecords) {
  fs::create_directory(dir.Native("Test"));
  WriteBytes(dir.Native("b.prt"), Image(u"Test", {1, 2}, u"two"));
  WriteBytes(dir.Native("A.PRT"), Image(u"test", {3}));
  WriteBytes(dir.Native("empty.prt"), Image(u"Test", {}));
  WriteBytes(dir.Native("other.prt"), Image(u"Other", {1}));
  WriteBytes(dir.Native("Test/c.prt"), Image(u"Test", {4}));
  std::vector<PartialFileEntry> rows;
  // Rows are named without the extension and ordered A, b, c. Row c is flagged as found in the
  // subfolder.
  ASSERT_EQ(3, CollectPartialFiles(db, rows));
  EXPECT_EQ(u"A", rows[0].name);
  EXPECT_EQ(u"b", rows[1].name);
  EXPECT_EQ(2, rows[1].count);
  EXPECT_EQ(u"two", rows[1].comment);
  EXPECT_EQ(u"c", rows[2].name);
  EXPECT_EQ(1, rows[2].inSubfolder);

  // Always picks row 2 (c) and asks for select only when the caller allows it.
  auto pickC = [](const std::vector<PartialFileEntry>&, bool withSelect, bool& select) {
    select = withSelect;
    return 2;
  };
  // With select allowed, the chosen file's path is stored and kPartialChooseSelect is returned.
  // Without it, kPartialChooseOpen is returned.
  EXPECT_EQ(kPartialChooseSelect, ChoosePartialFile(nullptr, db, true, pickC));
  EXPECT_EQ(dir.File("Test/c.prt"), db.file.partial.path);
  EXPECT_EQ(kPartialChooseOpen, ChoosePartialFile(nullptr, db, false, pickC));

  for (const char* name : {"b.prt", "A.PRT", "Test/c.prt"}) fs::remove(dir.Native(name));
  ScriptedMessageBox box;
  // With only the empty and foreign files left, nothing qualifies, so the no-files message is
  // shown.
  EXPECT_EQ(kPartialChooseNone, ChoosePartialFile(nullptr, db, true, pickC));
  ExpectMessages(box, {kMsgNoPartialFiles});
}

}  // namespace
}  // namespace qib
