// The add-ins with the fake plug-ins: Addin.ini and the button's terms, the
// import add-in (a read plug-in) through the import engine with its re-read
// question, file deletion and unloading, and the record add-ins (utility plug-ins)
// with their preset mode, options and show mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/messages.h"
#include "import/addins.h"
#include "import/pluginhosts.h"
#include "platform/clipboard.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"
#include "settings/settings.h"
#include "storage/fields.h"
#include "tests/import/import_test_util.h"
#include "tests/plugins/plugin_test_util.h"

namespace qib {
namespace {

using test::PluginFolder;

// The program folder doubles as the settings folder: Addin.ini lies in its Addin folder.
class AddinTest : public ::testing::Test {
 protected:
  // Every Addin.ini path in these tests is resolved against this folder, and Load passes it both
  // as the program folder and as the settings folder.
  std::u16string Program() const { return folder_.env().programFolder; }
  std::u16string Ini() const { return Program() + u"/Addin/Addin.ini"; }
  // The Addin folder is created before each write so the ini file has a place to go. A failed
  // write stops only this helper, because ASSERT_EQ returns from Set, but gtest still marks the
  // calling test as failed.
  void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    std::filesystem::create_directories(folder_.ProgramPath("Addin"));
    ASSERT_EQ(WriteProfileString(section, key, value, Ini()), kProfileOk);
  }
  std::u16string Get(std::u16string_view section, std::u16string_view key) {
    std::u16string value;
    GetProfileString(section, key, u"<none>", value, 300, Ini());
    return value;
  }
  // Writes the three button keys every loaded add-in needs. With the defaults, the bitmap is
  // Addin.bmp beside Addin.ini at width 10; the case table varies both to switch the add-in off.
  void Button(std::u16string_view width = u"10", std::u16string_view name = u"Addin") {
    Set(kAddinButtonSection, kAddinBitmapWidthKey, width);
    Set(kAddinButtonSection, kAddinBitmapNameKey, name);
    Set(kAddinButtonSection, kAddinToolTipKey, u"Add-in");
  }
  // The settings file comes from the PluginFolder environment, so options and filters the add-ins
  // store are read back from that same file in later checks.
  void Load(AddinState& addin) { LoadAddinSettings(addin, Program(), Program(), folder_.env().settingsFile); }

  // folder_ owns the fake program folder and the call log of the fake plug-ins; boxes_ captures
  // every message box text and answers it as scripted.
  PluginFolder folder_;
  ScriptedMessageBox boxes_;
};

// ---- Addin.ini and the button ---------------------------------------------------------------

TEST_F(AddinTest, LibraryPathsFollowTheProgramFolder) {
  // A name is taken relative to the program folder, with either separator, and its .dll extension
  // in any case becomes .so. For example, "Addin\\List.dll" gives p + "/Addin/List.so". Climbing
  // out with "..", absolute or drive paths, a leading backslash and the empty string all give the
  // empty path.
  const std::u16string p = Program();
  struct Case {
    const char16_t* value;
    std::u16string path;
  } cases[] = {
      {u"Addin\\List.dll", p + u"/Addin/List.so"},
      {u"Addin/Read.DLL", p + u"/Addin/Read.so"},
      {u"Show.so", p + u"/Show.so"},
      {u"Addin\\..\\..\\x.dll", u""},
      {u"../x.so", u""},
      {u"..", u""},
      {u"/usr/lib/x.so", u""},
      {u"\\x.dll", u""},
      {u"C:\\Qib\\x.dll", u""},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(AddinLibraryPath(p, c.value), c.path) << ToUtf8(c.value);
  // A 300-character name is refused outright, so an overlong value never yields a path.
  EXPECT_EQ(AddinLibraryPath(p, std::u16string(300, u'a')), u"");  // too long
}

// Each case writes the button and all three DllFile keys, then loads afresh. The add-in is only on
// when the width and bitmap name are set and at least one library exists inside the program folder
// with acceptable permissions.
TEST_F(AddinTest, AddinIniDecidesTheButtons) {
  folder_.Install("fake_read", "Addin", "List");
  folder_.Install("fake_utility", "Addin", "Read");
  // This file is opened to everyone with 0777, and the table expects a read library in that state
  // to switch the add-in off. The 0555 copy below is accepted.
  const std::string writable = folder_.Install("fake_utility", "Addin", "Writable");
  ::chmod(writable.c_str(), 0777);
  const std::string readOnly = folder_.Install("fake_utility", "Addin", "ReadOnly");
  ::chmod(readOnly.c_str(), 0555);
  folder_.Install("fake_read", "", "Outside");
  // Installed in the parent of the program folder, so the "parent folder" case has a real file to
  // reach through "../x.so" and is still refused.
  folder_.Install("fake_read", "..", "x");  // beside the program folder
  folder_.Install("fake_utility", "Open", "InOpenFolder");
  ::chmod(folder_.ProgramPath("Open").c_str(), 0777);
  // This library really exists inside the program folder, yet written as an absolute path it is
  // refused, so only the form of the path decides.
  const std::u16string outside = Program() + u"/Outside.so";
  // buttonWidth is only checked for cases that end up on. Width 10 expects a 22-pixel button with
  // a bitmap width of 16, and width 20 expects 26 and 20; the button is always six more than the
  // bitmap.
  struct Case {
    const char* name;
    const char16_t* width;
    const char16_t* bitmap;
    std::u16string import, read, show;
    int state, mask, buttonWidth;
  } cases[] = {
      {"width 10", u"10", u"B", u"Addin\\List.dll", u"", u"", kAddinOn, kAddinKindImport, 22},
      {"width 20", u"20", u"B", u"Addin\\List.dll", u"Addin\\Read.dll", u"", kAddinOn, 3, 26},
      {"width 0", u"0", u"B", u"Addin\\List.dll", u"", u"", kAddinOff, 0, 0},
      {"no width", u"", u"B", u"Addin\\List.dll", u"", u"", kAddinOff, 0, 0},
      {"no name", u"10", u"", u"Addin\\List.dll", u"", u"", kAddinOff, 0, 0},
      {"read alone", u"10", u"B", u"", u"Addin\\Read.dll", u"", kAddinOn, kAddinKindRecord, 22},
      {"show alone", u"10", u"B", u"", u"", u"Addin\\Read.dll", kAddinOn, kAddinKindRecord, 22},
      {"climbing out", u"10", u"B", u"Addin\\..\\Outside.dll", u"", u"", kAddinOff, 0, 22},
      {"parent folder", u"10", u"B", u"../x.so", u"", u"", kAddinOff, 0, 22},
      {"absolute", u"10", u"B", outside, u"", u"", kAddinOff, 0, 22},
      {"writable by others", u"10", u"B", u"", u"Addin\\Writable.dll", u"", kAddinOff, 0, 22},
      {"read-only", u"10", u"B", u"", u"", u"Addin\\ReadOnly.dll", kAddinOn, kAddinKindRecord, 22},
      {"folder writable by others", u"10", u"B", u"", u"Open\\InOpenFolder.dll", u"", kAddinOff, 0, 22},
      {"missing", u"10", u"B", u"Addin\\Missing.dll", u"", u"", kAddinOff, 0, 22},
  };
  // An empty value is written for every unused section, so no library from the previous case
  // carries over into this one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Button(c.width, c.bitmap);
    Set(kAddinImportSection, kAddinDllFileKey, c.import);
    Set(kAddinReadSection, kAddinDllFileKey, c.read);
    Set(kAddinShowSection, kAddinDllFileKey, c.show);
    AddinState addin;
    Load(addin);
    EXPECT_EQ(addin.state, c.state);
    EXPECT_EQ(addin.kindMask, c.mask);
    // The frame toolbar offers the button exactly when the import bit is set, and the record
    // toolbar exactly when the record bit is set. An off add-in has mask 0, so it offers neither.
    EXPECT_EQ(IsAddinButtonOffered(addin, kAddinFrameToolbar), (c.mask & kAddinKindImport) != 0);
    EXPECT_EQ(IsAddinButtonOffered(addin, kAddinRecordToolbar), (c.mask & kAddinKindRecord) != 0);
    if (c.state == kAddinOn) {
      EXPECT_EQ(AddinButtonWidth(addin), c.buttonWidth);
      EXPECT_EQ(addin.bitmapWidth, c.buttonWidth - 6);
      // The bitmap name "B" resolves to B.bmp in the Addin folder, next to Addin.ini.
      EXPECT_EQ(AddinBitmapPath(addin), Program() + u"/Addin/B.bmp");
      EXPECT_EQ(addin.toolTip, u"Add-in");
    }
  }
}

// ---- the import add-in --------------------------------------------------------------------

class ImportAddinTest : public AddinTest {
 protected:
  // The import section names the library, the message and the input file, then five records are
  // written, all before Load, because Load reads Addin.ini once.
  void SetUp() override {
    folder_.Install("fake_read", "Addin", "ListAddin");
    folder_.Script("ListAddin.log_unload=1");
    Button();
    Set(kAddinImportSection, kAddinDllFileKey, u"Addin\\ListAddin.dll");
    Set(kAddinImportSection, kAddinMessageKey, u"Records of the service");
    input_ = fx_.dir.Native("records.txt");
    Set(kAddinImportSection, kAddinImportFileKey, FromUtf8(input_));
    Records(5);
    // The import engine shares the add-in's settings file, so options and the tagged filter it
    // stores land where AddinTest reads them.
    fx_.folders.settingsFile = folder_.env().settingsFile;
    fx_.folders.textEncoding.code = kTextEncodingUtf8;
    fx_.context.addin = &addin_;
    // The owner is the add-in's address recast as a window handle; no window stands behind it.
    fx_.context.owner = reinterpret_cast<WindowHandle>(&addin_);
    Load(addin_);
    ASSERT_EQ(addin_.state, kAddinOn);
    // The hook records what the dialog was shown with. It cancels when confirm_ is false;
    // otherwise it hands back the clipboard, delete and options choices the test has set.
    addin_.dialogs.setListAddin = [this](WindowHandle, ListAddinDialogValues& values) {
      shown_.push_back(values);
      if (!confirm_) return false;
      values.fromClipboard = clipboard_;
      values.deleteFile = deleteFile_;
      values.setOptionsFirst = setOptions_;
      return true;
    };
  }
  // The input file: n records of the fake read plug-in's form.
  void Records(int n, const std::string& prefix = "Author") {
    // For n = 2, the file holds "1=Author1\n2=Title 1\nEND\n1=Author2\n2=Title 2\nEND\n": key 1
    // lands in Authors and key 2 in Title.
    std::string text;
    for (int i = 1; i <= n; ++i) text += "1=" + prefix + std::to_string(i) + "\n2=Title " + std::to_string(i) + "\nEND\n";
    testing::WriteFileBytes(input_, text);
  }
  // Returns -1 only if loading fails. Otherwise it returns ImportRecords' count, and the import
  // itself unloads the add-in, as the tests check afterwards.
  int Import() {
    if (LoadListAddin(addin_, nullptr) != 0) return -1;
    EXPECT_TRUE(IsListAddinLoaded(addin_));
    return ImportRecords(fx_.context);
  }
  // Looks through every box shown since the last ClearCalls for the re-read question's text.
  bool Asked315() const {
    for (const auto& call : boxes_.calls())
      if (call.text == LoadMessageText(kMsgReadAgain)) return true;
    return false;
  }

  // No duplicate-check keys: the same records may be read twice.
  testing::ImportFixture fx_{[] {
    CreateDatabaseOptions options;
    options.indexFlags = kIndexAuthors | kIndexKeywords;
    return options;
  }()};
  AddinState addin_;
  std::string input_;
  std::vector<ListAddinDialogValues> shown_;
  bool confirm_ = true, clipboard_ = false, deleteFile_ = false, setOptions_ = false;
};

TEST_F(ImportAddinTest, ReadsTheFileAndAsksBeforeReadingItAgain) {
  // A new database starts empty, so five records read give list length 5. The Date field is filled
  // with today's short date, because the file carries no date.
  EXPECT_EQ(Import(), 5);
  EXPECT_EQ(fx_.db.list.listLength, 5);
  EXPECT_EQ(fx_.Field(5, kFieldAuthors), u"Author5");
  EXPECT_EQ(fx_.Field(1, kFieldDate), GetTodayShortDate());
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].message, u"Records of the service");
  EXPECT_EQ(shown_[0].importFile, FromUtf8(input_));
  // Unloading after the run does not switch the add-in off; the button stays offered.
  EXPECT_FALSE(IsListAddinLoaded(addin_));
  EXPECT_EQ(addin_.state, kAddinOn);
  // The dialog's three keys are written back, and the file is marked as read.
  EXPECT_EQ(Get(kAddinImportSection, kAddinFromClipboardKey), u"0");
  EXPECT_EQ(Get(kAddinImportSection, kAddinImportFileKey), FromUtf8(input_));
  EXPECT_EQ(Get(kAddinImportSection, kAddinDeleteFileKey), u"0");
  // The stored stamp of the file just read is what raises message 315 when the same file comes
  // round again.
  EXPECT_EQ(Get(kAddinImportSection, kAddinImportFileStampKey), ImportFileStamp(FromUtf8(input_)));
  EXPECT_TRUE(std::filesystem::exists(input_));
  // The add-in's own calls: the option entry and ReadText; no Information, Setup
  // or separators; unloaded at the end.
  EXPECT_EQ(folder_.LogOf("ListAddin Option").size(), 1u);
  EXPECT_TRUE(folder_.LogOf("ListAddin Information").empty());
  EXPECT_TRUE(folder_.LogOf("ListAddin Setup").empty());
  EXPECT_TRUE(folder_.LogOf("ListAddin SendSeparator").empty());
  EXPECT_EQ(folder_.LogOf("ListAddin Unload").size(), 1u);
  EXPECT_FALSE(Asked315());

  // The same file again: message 315; No imports nothing.
  boxes_.ClearCalls();
  // With No at message 315, nothing is read and the list keeps its five records.
  boxes_.Answer(kIdNo);
  EXPECT_EQ(Import(), 0);
  EXPECT_TRUE(Asked315());
  EXPECT_EQ(fx_.db.list.listLength, 5);
  EXPECT_FALSE(IsListAddinLoaded(addin_));
  // Yes reads it again.
  boxes_.ClearCalls();
  boxes_.Answer(kIdYes);
  EXPECT_EQ(Import(), 5);
  // Yes reads the same five again, and nothing rejects them as duplicates, so 5 + 5 = 10.
  EXPECT_EQ(fx_.db.list.listLength, 10);
  // A file written since is read without the question.
  Records(2, "Other");
  boxes_.ClearCalls();
  // The rewritten file no longer matches the stored stamp, so there is no question. Its two
  // records follow the ten, and Other2 lands as record 12.
  EXPECT_EQ(Import(), 2);
  EXPECT_FALSE(Asked315());
  EXPECT_EQ(fx_.Field(12, kFieldAuthors), u"Other2");
}

TEST_F(ImportAddinTest, DeleteFileRemovesTheFileReadButNotAClipboardSource) {
  deleteFile_ = true;
  // After a whole-file read with DeleteFile set, the file is removed and no stamp is kept, since
  // there is nothing left to re-read.
  EXPECT_EQ(Import(), 5);
  EXPECT_FALSE(std::filesystem::exists(input_));
  EXPECT_EQ(Get(kAddinImportSection, kAddinDeleteFileKey), u"1");
  EXPECT_EQ(Get(kAddinImportSection, kAddinImportFileStampKey), u"<none>");

  // From the clipboard: the file named in ImportFile stays as it is.
  Records(5);
  const std::string before = testing::ReadFileBytes(input_);
  clipboard_ = true;
  // The scripted clipboard supplies CRLF-separated text with two records. They become records 6
  // and 7, after the five from the file.
  ScriptedClipboard clip;
  clip.content.has_text = true;
  clip.content.text = u"1=Clip author\r\n2=Clip title\r\nEND\r\n1=Second\r\nEND\r\n";
  EXPECT_EQ(Import(), 2);
  EXPECT_EQ(fx_.Field(6, kFieldAuthors), u"Clip author");
  EXPECT_TRUE(std::filesystem::exists(input_));
  // The file named in ImportFile is byte for byte as before, and no stamp is written, because the
  // clipboard was the source.
  EXPECT_EQ(testing::ReadFileBytes(input_), before);
  EXPECT_EQ(Get(kAddinImportSection, kAddinFromClipboardKey), u"1");
  EXPECT_EQ(Get(kAddinImportSection, kAddinImportFileStampKey), u"<none>");
}

// The add-in's file puts its extension first in the tagged-text filter list; its
// clipboard source leaves the list alone.
TEST_F(ImportAddinTest, TheFileReadPutsItsExtensionFirstInTheTaggedFilter) {
  const std::u16string textAndAll = u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt|全ﾌｧｲﾙ (*.*)|*.*||";
  const std::u16string risFirst = u"ﾀｸﾞ付きﾃｷｽﾄﾌｧｲﾙ(*.ris)|*.ris|" + textAndAll;
  // Before any add-in run, the filter rebuilt from the settings is the plain two-entry list.
  RebuildTaggedFileFilter(fx_.folders);
  ASSERT_EQ(fx_.folders.taggedFilterList, textAndAll);
  input_ = fx_.dir.Native("x.ris");
  Records(2);
  // The path is set on the loaded state directly, bypassing Addin.ini, because Load is not called
  // again.
  addin_.import.importFile = FromUtf8(input_);
  EXPECT_EQ(Import(), 2);
  // Reading a .ris file puts a .ris entry ahead of the existing ones, both in memory and in the
  // stored download filter.
  EXPECT_EQ(fx_.folders.taggedFilterList, risFirst);
  std::u16string stored;
  GetDownloadFileFilter(fx_.folders.settingsFile, stored);
  EXPECT_EQ(stored, risFirst);

  // The stored filter is reset and rebuilt first, so the clipboard run starts from the plain list
  // and any change would show.
  ASSERT_EQ(SaveDownloadFileFilter(fx_.folders.settingsFile, textAndAll), kProfileOk);
  RebuildTaggedFileFilter(fx_.folders);
  clipboard_ = true;
  ScriptedClipboard clip;
  clip.content.has_text = true;
  clip.content.text = u"1=Clip author\r\n2=Clip title\r\nEND\r\n";
  EXPECT_EQ(Import(), 1);
  EXPECT_EQ(fx_.folders.taggedFilterList, textAndAll);
  GetDownloadFileFilter(fx_.folders.settingsFile, stored);
  EXPECT_EQ(stored, textAndAll);
}

// Each refusal must return 0, leave the database empty, release the library exactly once, never
// call ReadText and keep the input file.
TEST_F(ImportAddinTest, EveryRefusalUnloadsTheAddin) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"dialog cancelled", [this] { confirm_ = false; }},
      {"no at 315",
       [this] {
         // Storing the current stamp makes the file look already read, so message 315 is asked and
         // answered No.
         WriteProfileString(kAddinImportSection, kAddinImportFileStampKey, ImportFileStamp(FromUtf8(input_)), Ini());
         boxes_.Answer(kIdNo);
       }},
      {"option -1", [this] { folder_.Script("ListAddin.option=-1"); }},
      {"no ReadText", [this] { folder_.Install("fake_readnotext", "Addin", "ListAddin"); }},
      {"read-only database", [this] { fx_.db.file.main.mode = kBlockModeReadOnly; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The library, script, log and confirm flag are reset for every case, so each starts from the
    // SetUp state.
    folder_.Install("fake_read", "Addin", "ListAddin");
    folder_.ClearScript();
    folder_.Script("ListAddin.log_unload=1");
    folder_.ClearLog();
    confirm_ = true;
    // The database mode is saved and restored right after the import, so the read-only case does
    // not leak into later cases.
    const int mode = fx_.db.file.main.mode;
    c.arrange();
    EXPECT_EQ(Import(), 0);
    fx_.db.file.main.mode = mode;
    EXPECT_EQ(fx_.db.list.listLength, 0);
    EXPECT_FALSE(IsListAddinLoaded(addin_));
    EXPECT_EQ(addin_.state, kAddinOn);
    EXPECT_EQ(GetListAddinRecord(addin_), nullptr);
    EXPECT_EQ(folder_.LogOf("ListAddin Unload").size(), 1u);
    EXPECT_TRUE(folder_.LogOf("ListAddin ReadText").empty());
    EXPECT_TRUE(std::filesystem::exists(input_));
    // The stamp written by the 315 case is cleared, so later cases are not asked the question.
    WriteProfileString(kAddinImportSection, kAddinImportFileStampKey, u"", Ini());
  }
}

TEST_F(ImportAddinTest, ShortMemoryOrAMissingLibraryLoadsNothing) {
  // With the memory probe failing, loading returns -1 after the out-of-memory box. The single
  // Unload entry shows that the library was let go again.
  SetPluginHostMemoryProbe([] { return false; });
  EXPECT_EQ(LoadListAddin(addin_, nullptr), -1);
  // The probe is restored before the ASSERT below, so a failed assertion cannot leave it failing
  // for other tests.
  SetPluginHostMemoryProbe({});
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text, LoadMessageText(kMsgOutOfMemory));
  EXPECT_FALSE(IsListAddinLoaded(addin_));
  EXPECT_EQ(folder_.LogOf("ListAddin Unload").size(), 1u);
  // A library gone since the start: nothing happens, without a message.
  std::filesystem::remove(folder_.ProgramPath("Addin/ListAddin.so"));
  // With the library file gone, loading fails quietly: the box count stays at one and the add-in
  // stays on.
  EXPECT_EQ(LoadListAddin(addin_, nullptr), -1);
  EXPECT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(addin_.state, kAddinOn);
}

TEST_F(ImportAddinTest, OptionsAreKeptUnderTheLibraryName) {
  setOptions_ = true;
  folder_.Script("ListAddin.option=5");
  EXPECT_EQ(Import(), 5);
  ASSERT_EQ(folder_.LogOf("ListAddin Option").size(), 1u);
  // With setOptions chosen, the option entry is called once, with the owner and nothing stored
  // yet.
  EXPECT_EQ(folder_.LogOf("ListAddin Option")[0], "ListAddin Option owner stored=0 text=");
  std::u16string text;
  // The option the plug-in chose is then stored under the library's bare name, without folder or
  // extension.
  EXPECT_EQ(GetImportDllOption(folder_.env().settingsFile, u"ListAddin", text), 2);
}

// Traced rows: a confirmed run with DeleteFile and 3 records written that was not whole keeps the
// file and stamps it. Whole deletes it unstamped. Without DeleteFile the file is kept and stamped.
// With 0 written or unconfirmed, the file is kept with no stamp.
TEST_F(ImportAddinTest, AFileReadInPartIsMarkedNotDeleted) {
  // A run that ends before the file's end (stopped, or failed) leaves unread
  // records in the file: with DeleteFile it is marked as read, not deleted.
  struct Case {
    bool confirmed;
    int deleteFile, written;
    bool whole, exists, stamped;
  } cases[] = {
      {true, 1, 3, false, true, true},
      {true, 1, 3, true, false, false},
      {true, 0, 3, true, true, true},
      {true, 1, 0, true, true, false},
      {false, 1, 3, true, true, false},
  };
  for (const Case& c : cases) {
    Records(5);
    // The stamp is cleared before every row, so stamped reflects only this row's unload.
    WriteProfileString(kAddinImportSection, kAddinImportFileStampKey, u"", Ini());
    ASSERT_EQ(LoadListAddin(addin_, nullptr), 0);
    addin_.confirmed = c.confirmed;
    addin_.import.deleteFile = c.deleteFile;
    // UnloadListAddin is called directly with the written count and the whole flag, so no import
    // has to end early.
    UnloadListAddin(addin_, nullptr, c.written, c.whole);
    EXPECT_EQ(std::filesystem::exists(input_), c.exists);
    EXPECT_EQ(!Get(kAddinImportSection, kAddinImportFileStampKey).empty(), c.stamped);
    EXPECT_FALSE(IsListAddinLoaded(addin_));
  }
}

// ---- the record add-ins ------------------------------------------------------------------

class RecordAddinTest : public AddinTest {
 protected:
  // Both record libraries are fake utility plug-ins with different names, so the log shows which
  // mode ran.
  void SetUp() override {
    folder_.Install("fake_utility", "Addin", "ReadAddin");
    folder_.Install("fake_utility", "Addin", "ShowAddin");
    Button();
    Set(kAddinReadSection, kAddinDllFileKey, u"Addin\\ReadAddin.dll");
    Set(kAddinShowSection, kAddinDllFileKey, u"Addin\\ShowAddin.dll");
    Load(addin_);
    ASSERT_EQ(addin_.state, kAddinOn);
    // The hook records the preset mode the dialog was opened with. With no answer_ it cancels;
    // otherwise it replaces every value with answer_.
    addin_.dialogs.setRecordAddin = [this](WindowHandle, RecordAddinDialogValues& values) {
      presets_.push_back(values.mode);
      if (!answer_) return false;
      values = *answer_;
      return true;
    };
    ClearRecordBuffer(edit_, 1);
  }
  // The edit buffer's address serves as the owner handle; it is the buffer the add-in reads and
  // may rewrite.
  int Run() { return RunRecordAddin(addin_, reinterpret_cast<WindowHandle>(&edit_), edit_, markers_); }

  AddinState addin_;
  RecordBuffer edit_;
  FieldSplitMarkers markers_;
  std::vector<int> presets_;
  std::optional<RecordAddinDialogValues> answer_;
};

TEST_F(RecordAddinTest, TheDialogPresetsReadForARecordWithoutAuthorsAndTitle) {
  struct Case {
    const char16_t* authors;
    const char16_t* title;
    const char16_t* source;
    int preset;
  } cases[] = {
      {u"", u"", u"", kAddinModeRead},
      {u"", u"", u"J Biol 12:1-5", kAddinModeRead},
      {u"Smith J", u"", u"", kAddinModeShow},
      {u"", u"A title", u"", kAddinModeShow},
  };
  // Only Authors and Title decide the preset. An empty record, or one with a Source alone, presets
  // Read; either of the two filled presets Show.
  for (const Case& c : cases) {
    ClearRecordBuffer(edit_, 1);
    SetRecordField(edit_, c.authors, kFieldAuthors);
    SetRecordField(edit_, c.title, kFieldTitle);
    SetRecordField(edit_, c.source, kFieldSource);
    presets_.clear();
    // Every case cancels the dialog, so Run returns 0 and no library is called.
    EXPECT_EQ(Run(), 0);  // cancelled: nothing ran
    ASSERT_EQ(presets_.size(), 1u);
    EXPECT_EQ(presets_[0], c.preset) << ToUtf8(c.authors) << "|" << ToUtf8(c.title);
  }
  EXPECT_TRUE(folder_.Log().empty());
}

TEST_F(RecordAddinTest, HelpFirstAloneGivesModeTwoAndNoWindow) {
  // With help first and the second box clear, the read library's option entry gets mode 2 and a
  // null owner. The function is scripted to 0, and separators are still sent once.
  answer_ = RecordAddinDialogValues{kAddinModeRead, false, kAddinHelpFirst};
  folder_.Script("ReadAddin.function=0");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(folder_.LogOf("ReadAddin Option"), std::vector<std::string>{"ReadAddin Option null mode=2 stored=0"});
  EXPECT_TRUE(folder_.LogOf("ShowAddin").empty());
  EXPECT_TRUE(folder_.LogOf("ReadAddin Information").empty());
  EXPECT_EQ(folder_.LogOf("ReadAddin SendSeparator"), std::vector<std::string>{"ReadAddin SendSeparator (Ed) (In) (pp) ||"});
  // Both boxes: mode 3 and the owner.
  folder_.ClearLog();
  // With the second box also set, the option entry gets mode 3 and the owner instead.
  answer_ = RecordAddinDialogValues{kAddinModeRead, true, kAddinHelpFirst};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(folder_.LogOf("ReadAddin Option"), std::vector<std::string>{"ReadAddin Option owner mode=3 stored=0"});
}

TEST_F(RecordAddinTest, ReadModeStoresTheDetailsShowModeLeavesTheRecord) {
  SetRecordField(edit_, u"Smith J", kFieldAuthors);
  SetRecordField(edit_, u"Old title", kFieldTitle);
  edit_.changed = 0;
  const RecordBuffer before = edit_;
  folder_.Script("ReadAddin.set2=New title");
  folder_.Script("ShowAddin.set2=Shown title");
  folder_.Script("ShowAddin.set11=A note");

  // In show mode the library's function runs once and Run returns 1, yet neither set2 nor set11
  // reaches the record. The whole buffer image and its changed flags stay as before.
  answer_ = RecordAddinDialogValues{kAddinModeShow, false, 0};
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(folder_.LogOf("ShowAddin Function").size(), 1u);
  EXPECT_EQ(GetFieldText(edit_, kFieldTitle), u"Old title");
  EXPECT_EQ(GetFieldText(edit_, kFieldNote), u"");
  EXPECT_EQ(edit_.changed, 0);
  EXPECT_TRUE(edit_.image == before.image);
  EXPECT_EQ(addin_.recordMode, kAddinModeShow);

  // In read mode, set2 replaces the Title and sets the Title bit in changed, leaving the record
  // for the window to save.
  answer_ = RecordAddinDialogValues{kAddinModeRead, false, 0};
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(GetFieldText(edit_, kFieldTitle), u"New title");
  EXPECT_NE(edit_.changed & (1 << kFieldTitle), 0);
  EXPECT_EQ(addin_.recordMode, kAddinModeRead);
  EXPECT_TRUE(folder_.LogOf("ReadAddin Function").size() == 1u);
}

TEST_F(RecordAddinTest, AModeWithoutItsLibraryFails) {
  // Reloading with an empty Show library leaves show mode with no library. Run fails with -1
  // before any library is touched.
  Set(kAddinShowSection, kAddinDllFileKey, u"");
  Load(addin_);
  answer_ = RecordAddinDialogValues{kAddinModeShow, false, 0};
  EXPECT_EQ(Run(), -1);
  EXPECT_TRUE(folder_.Log().empty());
  // The option step cancelled: -1, the function never called.
  answer_ = RecordAddinDialogValues{kAddinModeRead, false, 0};
  // An option entry returning -1 cancels the run, so the function is never called.
  folder_.Script("ReadAddin.option=-1");
  EXPECT_EQ(Run(), -1);
  EXPECT_TRUE(folder_.LogOf("ReadAddin Function").empty());
  // Memory short: message 0.
  SetPluginHostMemoryProbe([] { return false; });
  // The probe is reset before the message checks; the out-of-memory box must be the last one
  // shown.
  EXPECT_EQ(Run(), -1);
  SetPluginHostMemoryProbe({});
  ASSERT_FALSE(boxes_.calls().empty());
  EXPECT_EQ(boxes_.calls().back().text, LoadMessageText(kMsgOutOfMemory));
}

}  // namespace
}  // namespace qib
