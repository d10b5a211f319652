// Import methods: the 1,692-byte record at its offsets, defaults, the tag file
// (creation, list, free list, swap, damaged files) and the settings round trip.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "settings/settingsnames.h"
#include "import/importmethod.h"
#include "tests/import/import_test_util.h"

using namespace qib;
using namespace qib::testing;

namespace {

// Reads up to `units` little-endian UTF-16 code units starting at byte offset `byte`, stopping
// early at the first zero unit, so bytes 'A',0,'U',0,0,0 give u"AU"; the caller keeps byte + 2 *
// units within `bytes`.
std::u16string UnitsAt(const std::string& bytes, size_t byte, size_t units) {
  std::u16string out;
  for (size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(static_cast<uint8_t>(bytes[byte + 2 * i]) |
                                       (static_cast<uint8_t>(bytes[byte + 2 * i + 1]) << 8));
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}
// Joins two bytes low byte first and narrows to int16_t, so FF FF reads as -1, the value the
// header uses for an empty free list.
int Int16At(const std::string& bytes, size_t byte) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[byte]) | (static_cast<uint8_t>(bytes[byte + 1]) << 8));
}

ImportMethod StandardMethod() { return MakeStandardImportMethod(); }

// A fresh tag file holds a header block and block one; the header fields and several method fields
// are checked at their byte offsets.
TEST(ImportMethodFile, NewTagFileHoldsTheStandardMethodInBlockOne) {
  FixedToday today;
  TempDir dir;
  const std::u16string path = TagFilePath(dir.u16());
  ASSERT_EQ(CreateImportMethodFile(nullptr, path, StandardMethod()), 0);
  std::string b = ReadFileBytes(dir.Native("Qib.tag"));
  // 3384 is 2 × 1692: the header block plus block one, which holds the standard method.
  ASSERT_EQ(b.size(), 3384u);
  EXPECT_EQ(Int16At(b, 0), -1);    // free head
  EXPECT_EQ(Int16At(b, 8), 1);     // blocks in use
  EXPECT_EQ(Int16At(b, 10), 100);  // maximum
  EXPECT_EQ(Int16At(b, 12), 1692);
  EXPECT_EQ(Int16At(b, 14), 156);
  EXPECT_EQ(UnitsAt(b, 132, 12), u"QibDataFile");
  // Block one begins one block size into the file, and each method field offset is a UTF-16 unit
  // index doubled, so unit 149 sits at byte 1692 + 298 = 1990.
  const size_t block = 1692;
  EXPECT_EQ(Int16At(b, block), 0);
  EXPECT_EQ(UnitsAt(b, block + 2 * 1, 20), u"標準的な読み込み方式");
  EXPECT_EQ(UnitsAt(b, block + 2 * 99, 50), u"J Y{;}V{:}P|{;}E");
  EXPECT_EQ(UnitsAt(b, block + 2 * 149, 32), u"AU");
  EXPECT_EQ(UnitsAt(b, block + 2 * 341, 32), u"TA");
  EXPECT_EQ(UnitsAt(b, block + 2 * 405, 32), u"PG");
  EXPECT_EQ(UnitsAt(b, block + 2 * 533, 32), u"");  // Issue
  EXPECT_EQ(Int16At(b, block + 2 * 599), 1);        // TagStringent
  EXPECT_EQ(Int16At(b, block + 2 * 603), 3);        // SourceOption
  EXPECT_EQ(UnitsAt(b, block + 2 * 614, 8), u";");
  EXPECT_EQ(UnitsAt(b, block + 2 * 686, 32), u"空行");
  // A file that exists already is not made again.
  ScriptedMessageBox boxes;
  // Creating over an existing file returns -1 and shows exactly one message, the create failure.
  EXPECT_EQ(CreateImportMethodFile(nullptr, path, StandardMethod()), -1);
  ExpectMessages(boxes, {kMsgCreateFailed});
}

// A method packed to its fixed byte size and unpacked compares equal, including fields changed
// from the standard method.
TEST(ImportMethodFile, PackUnpackRoundTrip) {
  ImportMethod m = StandardMethod();
  m.uidClear = u"-/";
  m.limitation = u"+-+-+-+-";
  m.spaceNeglected = 4;
  // Value-initialised, so any byte the pack leaves untouched is zero.
  std::array<uint8_t, kImportMethodBytes> bytes{};
  PackImportMethod(m, bytes);
  ImportMethod back;
  UnpackImportMethod(bytes, back);
  EXPECT_EQ(CompareImportMethods(m, back), 0);
  EXPECT_EQ(back.limitation, u"+-+-+-+-");
  back.tags[2] = u"SO2";
  // The same one-tag difference scores 1 under the standard name but 2 once both methods are named
  // 既定値.
  EXPECT_EQ(CompareImportMethods(back, m), 1);
  m.tagName = back.tagName = u"既定値";
  EXPECT_EQ(CompareImportMethods(back, m), 2);
}

// New methods take blocks 2 and 3 in turn; deleting block 2 drops it from the list, and the next
// write reuses that freed block rather than growing the file to block 4.
TEST(ImportMethodFile, FreedBlockIsReusedAndSwapKeepsNamesWithMethods) {
  TempDir dir;
  const std::u16string path = TagFilePath(dir.u16());
  ASSERT_EQ(CreateImportMethodFile(nullptr, path, StandardMethod()), 0);
  BlockFile file;
  ASSERT_EQ(OpenImportMethodFile(nullptr, path, file), 0);
  ImportMethod second = StandardMethod();
  second.tagName = u"Second";
  second.tags[0] = u"FAU";
  EXPECT_EQ(WriteImportMethod(nullptr, file, second, 0), 2);
  ImportMethod third = second;
  third.tagName = u"Third";
  EXPECT_EQ(WriteImportMethod(nullptr, file, third, 0), 3);
  std::vector<MethodListEntry> list;
  ASSERT_EQ(ReadImportMethodList(file, list), 3);
  EXPECT_EQ(DeleteImportMethod(file, 2), 0);
  ASSERT_EQ(ReadImportMethodList(file, list), 2);
  EXPECT_EQ(list[1].name, u"Third");
  ImportMethod fourth = second;
  fourth.tagName = u"Fourth";
  EXPECT_EQ(WriteImportMethod(nullptr, file, fourth, 0), 2);  // the freed block first

  ASSERT_EQ(ReadImportMethodList(file, list), 3);
  // `loaded` names the block of the method in use; swapping list positions 1 and 2 exchanges the
  // two blocks' contents, so each name stays with its method and `loaded` follows its method from
  // block 3 to block 2.
  int loaded = 3;
  ASSERT_EQ(SwapImportMethods(nullptr, file, list, 1, 2, loaded), 0);
  EXPECT_EQ(list[1].name, u"Third");
  EXPECT_EQ(list[1].block, 2);
  EXPECT_EQ(loaded, 2);  // the loaded method moved to block 2
  ImportMethod atTwo;
  ASSERT_EQ(ReadImportMethod(file, 2, atTwo), 0);
  EXPECT_EQ(atTwo.tagName, u"Third");
}

// A bad signature byte or block size fails the open with the mismatch message. A file cut at 2000
// bytes, inside block one, opens, but its list read returns -1 with no message. A 100-byte file,
// shorter than the header, fails with the cannot-open message.
TEST(ImportMethodFile, DamagedTagFiles) {
  TempDir dir;
  const std::u16string path = TagFilePath(dir.u16());
  ASSERT_EQ(CreateImportMethodFile(nullptr, path, StandardMethod()), 0);
  std::string good = ReadFileBytes(dir.Native("Qib.tag"));
  std::string badSignature = good;
  badSignature[132] = 'X';
  std::string badSize = good;
  badSize[12] = 0;
  struct Case {
    const char* name;
    std::string bytes;
    int openResult;
    int listResult;
    std::vector<int> messages;
  } cases[] = {
      {"signature", badSignature, -1, 0, {kMsgTagFileMismatch}},
      {"block size", badSize, -1, 0, {kMsgTagFileMismatch}},
      {"cut in block 1", good.substr(0, 2000), 0, -1, {}},
      {"too short", good.substr(0, 100), -1, 0, {kMsgCannotOpenTagFile}},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir.Native("Qib.tag"), c.bytes);
    ScriptedMessageBox boxes;
    BlockFile file;
    EXPECT_EQ(OpenImportMethodFile(nullptr, path, file), c.openResult) << c.name;
    // The list is read only when the open succeeded, so a failed open is judged by its messages
    // alone.
    if (c.openResult == 0) {
      std::vector<MethodListEntry> list;
      EXPECT_EQ(ReadImportMethodList(file, list), c.listResult) << c.name;
    }
    std::vector<std::u16string> expected;
    for (int n : c.messages) expected.push_back(LoadMessageText(n));
    EXPECT_EQ(Shown(boxes), expected) << c.name;
  }
}

// An empty Qib.ini gives SourceOption 7 and LimitNumber 0. LimitNumber=9 with no Limitation still
// reads as 0, and only LimitNumber=4 paired with a Limitation string is kept.
TEST(ImportMethodSettings, SettingsReadIntoTheMethod) {
  TempDir dir;
  const std::u16string ini = dir.File("Qib.ini");
  struct Case {
    const char* text;
    int sourceOption;
    int limitNumber;
  } cases[] = {
      {"", 7, 0},
      {"[QibImportFile]\r\nSourceOption=5\r\n", 5, 0},
      {"[QibImportFile]\r\nLimitNumber=9\r\n", 7, 0},
      {"[QibImportFile]\r\nLimitNumber=4\r\nLimitation=######\r\n", 7, 4},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir.Native("Qib.ini"), c.text);
    ImportSettings s;
    GetImportSettings(ini, MakeImportDefaults(), s);
    ImportTagTable table;
    InitImportTagTable(table);
    ImportMethod m;
    InitImportMethod(m, table, u"", DefaultSeparatorTexts());
    ApplyImportSettings(s, m);
    EXPECT_EQ(m.sourceOption, c.sourceOption) << c.text;
    EXPECT_EQ(m.limitNumber, c.limitNumber) << c.text;
    EXPECT_EQ(m.sourceTemplate, u"J V{:}P");
    EXPECT_EQ(m.tags[0], u"AU");
    EXPECT_EQ(m.tags[12], u"");  // Issue
    EXPECT_EQ(m.tags[8], u"PG");  // Page
    if (c.limitNumber == 4) {
      EXPECT_EQ(m.limitation, u"######");
    }
    // Back to the settings and read again: the same method.
    ASSERT_EQ(SaveImportSettings(ini, ImportSettingsOf(m), 0, 0), 0);
    // Saving the method back and reading the settings again must rebuild an identical method, so
    // every field survives the round trip.
    ImportSettings again;
    GetImportSettings(ini, MakeImportDefaults(), again);
    ImportMethod m2;
    InitImportMethod(m2, table, u"", DefaultSeparatorTexts());
    ApplyImportSettings(again, m2);
    EXPECT_EQ(CompareImportMethods(m, m2), 0) << c.text;
  }
}

// The default method is what an import loads from an empty Qib.ini; set back to
// it, a method named 既定値 is no change, whatever the starting copy held.
TEST(ImportMethodSettings, RestoredDefaultMethodIsNoChange) {
  // The fixture's empty settings load a method equal to MakeDefaultImportMethod.
  ImportFixture f;
  ImportRun run;
  LoadImportMethod(f.context, run);
  const ImportMethod defaults = MakeDefaultImportMethod();
  EXPECT_EQ(CompareImportMethods(run.method, defaults), 0);
  ImportMethod changed = defaults;
  changed.tags[0] = u"FAU";
  // CompareEditedImportMethod takes the edited method first and the starting one second: returning
  // to the defaults counts as 0 whatever the start held, a tag change is 2, and a name change
  // alone is 1.
  EXPECT_EQ(CompareImportMethods(defaults, changed), 2);
  EXPECT_EQ(CompareEditedImportMethod(defaults, changed), 0);  // the defaults restored
  EXPECT_EQ(CompareEditedImportMethod(changed, defaults), 2);  // a change of the defaults
  EXPECT_EQ(CompareEditedImportMethod(changed, changed), 0);
  ImportMethod renamed = changed;
  renamed.tagName = u"Mine";
  EXPECT_EQ(CompareEditedImportMethod(renamed, changed), 1);
  ImportMethod other = defaults;
  other.sourceOption = 1;
  EXPECT_EQ(CompareEditedImportMethod(other, changed), 2);
}

TEST(ImportMethodSettings, PositionalTagsFromHashNumbers) {
  ImportTagTable table;
  InitImportTagTable(table);
  ImportMethod m = StandardMethod();
  EXPECT_EQ(CopyMethodToTagTable(m, table), 0);
  m.tags[1] = u"#3";
  m.tags[0] = u"#0";
  EXPECT_EQ(CopyMethodToTagTable(m, table), 1);
  EXPECT_EQ(table[FindTagEntry(table, u"Title")].line, 3);
  EXPECT_EQ(table[FindTagEntry(table, u"Authors")].line, 0);
}

}  // namespace
