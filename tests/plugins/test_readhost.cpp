// The read plug-in host behind the import's special-format target, driven with
// the fake read plug-in: records at each END line and at the closing empty line,
// the field limits, the groups, the date, the proposed file name and the markers.
#include <gtest/gtest.h>

#include "core/linereader.h"
#include "core/messages.h"
#include "import/readwritehosts.h"
#include "platform/clipboard.h"
#include "platform/filedialog.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"
#include "settings/settings.h"
#include "storage/fields.h"
#include "tests/import/import_test_util.h"
#include "tests/plugins/plugin_test_util.h"

namespace qib {
namespace {

using test::PluginFolder;
using test::ScriptedChooser;

class ReadHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Install("fake_read", "Import", "Special");
    fx_.folders.settingsFile = folder_.env().settingsFile;
    fx_.folders.textEncoding.code = kTextEncodingUtf8;
    fx_.Settle(kTargetSpecial, kModeContinuous);
    fx_.context.dialogs.openSpecial = MakeReadPluginTarget(folder_.env().programFolder, memory_, markers_);
  }
  // Writes the input file (UTF-8) and queues its choice in the open dialog.
  void Input(const std::string& text) {
    const std::string path = fx_.dir.Native("input.txt");
    testing::WriteFileBytes(path, text);
    files_.Choose(FromUtf8(path));
  }

  PluginFolder folder_;
  testing::ImportFixture fx_;
  ScriptedMessageBox boxes_;
  ScriptedChooser chooser_;
  ScriptedFileDialog files_;
  SpecialHostMemory memory_;
  FieldSplitMarkers markers_;
};

TEST_F(ReadHostTest, ReadsRecordsAtEachEndAndAtTheLastLine) {
  folder_.Script("Special.setup=proposed.txt");
  chooser_.answers.push_back({0, false, false});
  Input(
      "1=Smith J\n2=First title\nEND\n"
      "9=Remark only\nEND\n"
      "1=\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E\n2=Second\n12=ABCDEFGHIJKLMNO\nEND\n"
      "1=Doe A\n2=Last title\n8=ER\n12=ABCDEFGHIJKLMNOP\n");
  EXPECT_EQ(ImportRecords(fx_.context), 3);
  EXPECT_EQ(fx_.db.list.listLength, 3);
  EXPECT_EQ(fx_.Field(1, kFieldAuthors), u"Smith J");
  EXPECT_EQ(fx_.Group(1).substr(0, 2), u"EJ");
  EXPECT_EQ(fx_.Field(1, kFieldDate), GetTodayShortDate());
  EXPECT_EQ(fx_.Field(2, kFieldTitle), u"Second");
  EXPECT_EQ(fx_.Group(2).substr(0, 2), u"KJ");
  EXPECT_EQ(fx_.Field(2, kFieldUid), u"ABCDEFGHIJKLMNO");  // 15 characters: taken
  EXPECT_EQ(fx_.Field(3, kFieldTitle), u"Last title");
  EXPECT_EQ(fx_.Field(3, kFieldUid), u"");  // 16 characters: refused
  EXPECT_EQ(fx_.Group(3).substr(0, 2), u"ER");
  // The proposed name was offered; the markers arrived 1, 2, 3, 0; Setup ran.
  ASSERT_EQ(files_.calls().size(), 1u);
  EXPECT_EQ(files_.calls()[0].initialName, u"proposed.txt");
  EXPECT_EQ(folder_.LogOf("Special SendSeparator"),
            std::vector<std::string>{"Special SendSeparator (Ed) (In) (pp) ||"});
  const std::vector<std::string> ends = folder_.LogOf("Special ReadText end");
  ASSERT_FALSE(ends.empty());
  EXPECT_EQ(ends[0], "Special ReadText end count=4");
  std::u16string lastUsed;
  GetImportFunction(folder_.env().settingsFile, lastUsed);
  EXPECT_EQ(lastUsed, u"Special");
}

TEST_F(ReadHostTest, JapaneseAuthorsMarkTheGroup) {
  chooser_.answers.push_back({0, false, false});
  Input("1=\xE5\xB1\xB1\xE7\x94\xB0\n2=A\n8=ER\nEND\n1=\xE5\xB1\xB1\xE7\x94\xB0\n2=B\nEND\n"
        "1=\xE5\xB1\xB1\xE7\x94\xB0\n2=C\n8=E\nEND\n");
  EXPECT_EQ(ImportRecords(fx_.context), 3);
  EXPECT_EQ(fx_.Group(1).substr(0, 2), u"KR");
  EXPECT_EQ(fx_.Group(2).substr(0, 2), u"KJ");  // not the R the record before left behind
  EXPECT_EQ(fx_.Group(3).substr(0, 2), u"KJ");
}

TEST_F(ReadHostTest, TheOpenDialogAsksForASpecialFormatTextFile) {
  chooser_.answers.push_back({0, false, false});
  Input("1=Smith J\n2=Only\nEND\n");
  EXPECT_EQ(ImportRecords(fx_.context), 1);
  ASSERT_EQ(files_.calls().size(), 1u);
  EXPECT_EQ(files_.calls()[0].title, u"特定形式ﾃｷｽﾄﾌｧｲﾙをｵｰﾌﾟﾝする");
}

// A file read through the plug-in puts its extension first in the tagged-text
// filter list and stores it; the clipboard leaves the list as it was.
TEST_F(ReadHostTest, AFileReadPutsItsExtensionFirstInTheTaggedFilter) {
  const std::u16string textAndAll = u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt|全ﾌｧｲﾙ (*.*)|*.*||";
  const std::u16string risFirst = u"ﾀｸﾞ付きﾃｷｽﾄﾌｧｲﾙ(*.ris)|*.ris|" + textAndAll;
  struct Case {
    const char* name;
    int source;
    std::u16string filter;  // the list and DownloadFile afterwards
  };
  const Case cases[] = {{"file", kSourceFile, risFirst}, {"clipboard", kSourceClipboard, textAndAll}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SaveDownloadFileFilter(fx_.folders.settingsFile, textAndAll), kProfileOk);
    RebuildTaggedFileFilter(fx_.folders);
    fx_.Settle(kTargetSpecial, kModeContinuous, c.source);
    chooser_.answers.push_back({0, false, false});
    const std::string record = std::string("1=Smith Jonathan\n2=From the ") + c.name + "\nEND\n";
    const std::string path = fx_.dir.Native("x.ris");
    testing::WriteFileBytes(path, record);
    if (c.source == kSourceFile) files_.Choose(FromUtf8(path));
    ScriptedClipboard clip;
    clip.content.has_text = c.source == kSourceClipboard;
    clip.content.text = u"1=Smith Jonathan\r\n2=From the clipboard\r\nEND\r\n";
    EXPECT_EQ(ImportRecords(fx_.context), 1);
    EXPECT_EQ(fx_.folders.taggedFilterList, c.filter);
    std::u16string stored;
    GetDownloadFileFilter(fx_.folders.settingsFile, stored);
    EXPECT_EQ(stored, c.filter);
  }
}

TEST_F(ReadHostTest, NothingChosenOrNoLibraryEndsTheRun) {
  // The chooser cancelled: nothing read, no file dialog.
  EXPECT_EQ(ImportRecords(fx_.context), 0);
  EXPECT_TRUE(files_.calls().empty());
  // An empty folder: message 274.
  std::filesystem::remove(folder_.ProgramPath("Import/Special.so"));
  EXPECT_EQ(ImportRecords(fx_.context), 0);
  ASSERT_FALSE(boxes_.calls().empty());
  EXPECT_EQ(boxes_.calls().back().text, LoadMessageText(274));
}

}  // namespace
}  // namespace qib
