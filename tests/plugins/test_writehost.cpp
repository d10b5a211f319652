// The write plug-in host with the fake write plug-in writing "<UID>\t<Title>\r\n":
// the exact bytes in ANSI and UTF-16, the Source and Group it is handed, the
// proposed file name and the base name kept as ExportFunction.
#include <gtest/gtest.h>

#include <fstream>

#include "core/linereader.h"
#include "core/messages.h"
#include "import/readwritehosts.h"
#include "platform/file.h"
#include "platform/scripted_hooks.h"
#include "settings/settings.h"
#include "storage/fields.h"
#include "tests/plugins/plugin_test_util.h"

namespace qib {
namespace {

using test::PluginFolder;
using test::ScriptedChooser;

// Binary mode keeps the \r\n and the zero bytes exactly as written.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WriteHostTest : public ::testing::Test {
 protected:
  // Each test starts with the fake write plug-in installed under the base name Writer.
  void SetUp() override { folder_.Install("fake_write", "Export", "Writer"); }
  RecordBuffer Record(std::u16string_view uid, std::u16string_view title, std::u16string_view group) {
    RecordBuffer b;
    ClearRecordBuffer(b, 1);
    SetRecordField(b, uid, kFieldUid);
    SetRecordField(b, title, kFieldTitle);
    // The Source is fixed so tests can tell the record's own Source from the format's text handed
    // in.
    SetRecordField(b, u"J Biol 1998;12:1-5", kFieldSource);
    SetGroupFromCodeText(b, group);
    return b;
  }
  PluginFolder folder_;
  ScriptedMessageBox boxes_;
  ScriptedChooser chooser_;
  SpecialHostMemory memory_;
};

TEST_F(WriteHostTest, WritesThePluginTextInEitherEncoding) {
  // The fake plug-in is scripted to propose out.txt as the output file name.
  folder_.Script("Writer.setup=out.txt");
  auto host = std::make_shared<WritePluginHost>(folder_.env(), memory_);
  // The chooser's queued answer picks the first listed plug-in.
  chooser_.answers.push_back({0, false, false});
  std::u16string name;
  ASSERT_EQ(ChooseWritePlugin(*host, nullptr, name), 0);
  EXPECT_EQ(name, u"out.txt");
  std::u16string lastUsed;
  // Choosing a plug-in stores its base name in the settings file as ExportFunction.
  GetExportFunction(folder_.env().settingsFile, lastUsed);
  EXPECT_EQ(lastUsed, u"Writer");

  const std::string ansiPath = folder_.ProgramPath("ansi.txt"), widePath = folder_.ProgramPath("wide.txt");
  File ansi, wide;
  ASSERT_EQ(ansi.Open(FromUtf8(ansiPath), FileOpen::kCreateAlways), kFileOk);
  ASSERT_EQ(wide.Open(FromUtf8(widePath), FileOpen::kCreateAlways), kFileOk);
  // U+0E01 has no ANSI byte, so it becomes '?' in the ANSI file.
  RecordBuffer r = Record(u"U1", u"x\u0E01y", u"ER");
  EXPECT_EQ(WriteRecordWithPlugin(*host, ansi, r, nullptr, u"J Biol 12:1-5", kTextEncodingAnsi), 0);
  EXPECT_EQ(WriteRecordWithPlugin(*host, wide, r, nullptr, u"J Biol 12:1-5", kTextEncodingUtf16), 0);
  ansi.Close();
  wide.Close();
  EXPECT_EQ(FileBytes(ansiPath), std::string("U1\tx?y\r\n"));
  // Eight UTF-16 units, little-endian, make 16 bytes; the length is given because the bytes hold
  // zeros.
  EXPECT_EQ(FileBytes(widePath), std::string("U\0" "1\0\t\0x\0\x01\x0E" "y\0\r\0\n\0", 16));
  // The plug-in got the format's Source and the two-letter group.
  const std::vector<std::string> calls = folder_.LogOf("Writer WriteText");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "Writer WriteText source=J Biol 12:1-5 group=ER text=J Biol 12:1-5");
  // Unloading through the hooks releases the library the choice loaded.
  MakeWritePluginHooks(host).unload();
  EXPECT_FALSE(host->library.IsLoaded());
}

TEST_F(WriteHostTest, ADeletedRecordHandsItsGroupWithoutTheMark) {
  auto host = std::make_shared<WritePluginHost>(folder_.env(), memory_);
  chooser_.answers.push_back({0, false, false});
  std::u16string name;
  ASSERT_EQ(ChooseWritePlugin(*host, nullptr, name), 0);
  RecordBuffer r = Record(u"U2", u"T", u"EJ");
  // Bit 0x0001 of the flags word marks the record deleted.
  SetImageWord(r, kWordFlags, static_cast<uint16_t>(RecordFlags(r) | 0x0001));
  FillWritePluginRecord(*host, r, u"");
  // Two characters mean the group is handed without the deletion mark.
  EXPECT_EQ(host->record->WideText(kFieldGroup).size(), 2u);
  EXPECT_EQ(host->record->WideText(kFieldSource), u"J Biol 1998;12:1-5");  // no format text: the record's own
}

TEST_F(WriteHostTest, NothingChosenLoadsNothing) {
  auto host = std::make_shared<WritePluginHost>(folder_.env(), memory_);
  std::u16string name;
  // No chooser answer is queued, so the choice fails with -1 and nothing is loaded.
  EXPECT_EQ(ChooseWritePlugin(*host, nullptr, name), -1);
  EXPECT_FALSE(host->library.IsLoaded());
}

}  // namespace
}  // namespace qib
