// Window placement, folder, recent-file and plug-in settings: screen-derived
// defaults, the placement writers' cases, folder defaults beside the data
// folder, the DDE time-out clamp and the number-and-text plug-in options.
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "platform/profile.h"
#include "tests/settings/settings_test_util.h"

namespace qib {
namespace {

using Places = testing::SettingsFileTest;

// Checks every reader against a file holding none of its keys: each must return its built-in
// default, and the caller then checks that no reader created or filled the file.
void ExpectDefaults(std::u16string_view ini) {
  WindowRect rect;
  // The main window defaults to a tenth of the screen in from each edge, truncated: 1280/10 = 128,
  // 1024/10 = 102, 1280*9/10 = 1152 and 1024*9/10 = 921 (not 1024 - 102 = 922).
  EXPECT_EQ(GetMainWindowPlacement(ini, 1280, 1024, rect), 0);
  EXPECT_EQ(rect.left, 128);
  EXPECT_EQ(rect.top, 102);
  EXPECT_EQ(rect.right, 1152);
  EXPECT_EQ(rect.bottom, 921);
  // Both start at 9, so a zero sum shows the reader overwrote them instead of leaving them as
  // passed.
  int save = 9, below = 9;
  GetRecordWindowPlacement(ini, rect, save, below);
  EXPECT_EQ(rect.left + rect.top + rect.right + rect.bottom, 0);
  EXPECT_EQ(save + below, 0);
  FolderSettings f;
  // With no stored folders the initial folder is the data folder passed in, while the backup,
  // document and link folders are placed beside it, in its parent /home/u.
  GetFolderSettings(ini, u"/home/u/QibData", f);
  EXPECT_EQ(f.initialDir, u"/home/u/QibData");
  EXPECT_EQ(f.backupDir, u"/home/u/Backup");
  EXPECT_EQ(f.documentDir, u"/home/u/My Document");
  EXPECT_EQ(f.linkDir, u"/home/u/Link");
  EXPECT_EQ(f.linkFolder, u"Link");
  EXPECT_EQ(f.linkDrive, u"");
  EXPECT_EQ(GetLinkOption(ini), 3);
  EXPECT_EQ(GetDisplayFileTree(ini), 1);
  EXPECT_EQ(GetDisplayAllFile(ini), 1);
  EXPECT_EQ(GetDdeTimeOut(ini), 12);
  // Starts as x, so the empty result below shows that the option reader clears the text when the
  // key is missing.
  std::u16string text = u"x";
  EXPECT_EQ(GetMemoFileName(ini, text), 0);
  EXPECT_EQ(GetImportDllOption(ini, u"Reader", text), 0);
  EXPECT_EQ(text, u"");
  EXPECT_EQ(GetDownloadDllOption(ini, u"Litgrab"), 0);
  // The return value is the length of the text: the default URL is 46 characters long.
  EXPECT_EQ(GetEUtilitiesBaseUrl(ini, text), 46);
  EXPECT_EQ(text, u"https://eutils.ncbi.nlm.nih.gov/entrez/eutils/");
}

// A missing file must stay missing, and an empty file must stay empty, after every reader has run.
TEST_F(Places, DefaultsOnMissingAndEmptyFile) {
  ExpectDefaults(ini_);
  EXPECT_FALSE(Exists());
  PutBytes("");
  ExpectDefaults(ini_);
  EXPECT_EQ(Bytes(), "");
}

// The writer takes a placement, a bare rectangle or neither; with a placement the rectangle is
// written only when the window is neither maximized nor minimized, while ScreenZoomed records just
// the maximized state.
TEST_F(Places, MainWindowPlacementWriters) {
  const std::string stored = "[ScreenSize]\r\nScreenLeft=1\r\nScreenRight=2\r\nScreenTop=3\r\nScreenBottom=4\r\n";
  WindowPlacement window;
  window.rect = WindowRect{10, 20, 30, 40};
  window.maximized = true;
  PutBytes(stored);
  SaveMainWindowPlacement(ini_, &window, nullptr);
  EXPECT_EQ(Bytes(), stored + "ScreenZoomed=1\r\n");  // rectangle untouched
  window.maximized = false;
  window.minimized = true;
  PutBytes(stored);
  SaveMainWindowPlacement(ini_, &window, nullptr);
  EXPECT_EQ(Bytes(), stored + "ScreenZoomed=0\r\n");
  window.minimized = false;
  PutBytes(stored);
  SaveMainWindowPlacement(ini_, &window, nullptr);
  // Keys are written Left, Right, Top, Bottom, and the braces go left, top, right, bottom, so
  // WindowRect{10, 20, 30, 40} puts 20 in ScreenTop and 30 in ScreenRight.
  EXPECT_EQ(Bytes(),
            "[ScreenSize]\r\nScreenLeft=10\r\nScreenRight=30\r\nScreenTop=20\r\nScreenBottom=40\r\nScreenZoomed=0\r\n");
  WindowRect given{5, 6, 7, 8};
  PutBytes(stored);
  // A bare rectangle is written in full, together with ScreenZoomed=0.
  SaveMainWindowPlacement(ini_, nullptr, &given);
  EXPECT_EQ(Bytes(),
            "[ScreenSize]\r\nScreenLeft=5\r\nScreenRight=7\r\nScreenTop=6\r\nScreenBottom=8\r\nScreenZoomed=0\r\n");
  PutBytes(stored);
  // With neither argument the writer leaves the file byte for byte as it was.
  SaveMainWindowPlacement(ini_, nullptr, nullptr);
  EXPECT_EQ(Bytes(), stored);
  WindowRect rect;
  // A stored rectangle wins over the screen-derived default: bottom reads 4, not 921.
  EXPECT_EQ(GetMainWindowPlacement(ini_, 1280, 1024, rect), 0);
  EXPECT_EQ(rect.bottom, 4);
}

TEST_F(Places, RecordWindowAndCharTable) {
  // SetRecordBelow=2 reads back as 0, while SaveRecordScreen=1 is kept and a negative left edge is
  // returned as stored.
  PutAnsi(u"[RecordSize]\r\nSetRecordBelow=2\r\nSaveRecordScreen=1\r\nScreenLeft=-5\r\n");
  int save = 0, below = 0;
  WindowRect rect;
  GetRecordWindowPlacement(ini_, rect, save, below);
  EXPECT_EQ(save, 1);
  EXPECT_EQ(below, 0);
  EXPECT_EQ(rect.left, -5);
  PutBytes("");
  // Without a placement nothing is written, not even the two option values.
  SaveRecordWindowPlacement(ini_, nullptr, 1, 1);
  EXPECT_EQ(Bytes(), "");
  WindowPlacement window;
  window.rect = WindowRect{1, 2, 3, 4};
  // The record rectangle and both options go to [RecordSize]; the character table's position goes
  // to [ScreenSize], which is appended after it because the file lacks that section.
  SaveRecordWindowPlacement(ini_, &window, 1, 0);
  SaveCharTablePosition(ini_, 30, 40);
  EXPECT_EQ(Bytes(),
            "[RecordSize]\r\nScreenLeft=1\r\nScreenRight=3\r\nScreenTop=2\r\nScreenBottom=4\r\nSaveRecordScreen=1\r\n"
            "SetRecordBelow=0\r\n[ScreenSize]\r\nCharTableLeft=30\r\nCharTableTop=40\r\n");
  int left = 0, top = 0;
  GetCharTablePosition(ini_, left, top);
  EXPECT_EQ(left + top, 70);
  // The options writer changes only the two flags, which are read back by their own getter.
  SaveRecordWindowOptions(ini_, 0, 1);
  GetRecordWindowOptions(ini_, save, below);
  EXPECT_EQ(save, 0);
  EXPECT_EQ(below, 1);
}

TEST_F(Places, DdeTimeOutClamp) {
  // Stored values below 6 rise to 6, values above 48 fall to 48 and values in between pass
  // through: 5 and -1 give 6, 100 gives 48 and 30 stays 30.
  const std::pair<int, int> cases[] = {{5, 6}, {6, 6}, {-1, 6}, {100, 48}, {48, 48}, {30, 30}};
  for (auto [stored, expected] : cases) {
    PutAnsi(u"[QibDataFile]\r\nDDETimeOut=" + FromUtf8(std::to_string(stored)) + u"\r\n");
    EXPECT_EQ(GetDdeTimeOut(ini_), expected) << stored;
  }
}

TEST_F(Places, FolderSettingsRoundTrip) {
  PutBytes("");
  // Only the folder of the database path is stored as InitialDir, with its trailing slash:
  // /data/x/Mylib.qib gives /data/x/. The other three folders are stored as given.
  ASSERT_EQ(SaveFolderSettings(ini_, u"/data/x/Mylib.qib", u"/b/", u"/docs", u"/links"), 0);
  EXPECT_EQ(Bytes(), "[QibDataFile]\r\nInitialDir=/data/x/\r\nBackupDir=/b/\r\nDocumentDir=/docs\r\nLinkDir=/links\r\n");
  FolderSettings f;
  GetFolderSettings(ini_, u"/home/u/QibData", f);
  EXPECT_EQ(f.initialDir, u"/data/x/");
  EXPECT_EQ(f.backupDir, u"/b/");
  // A database in the root folder keeps the single slash; the link folder name, which this writer
  // never stores, keeps its default.
  SaveFolderSettings(ini_, u"/Root.qib", u"/b/", u"/docs", u"/links");
  GetFolderSettings(ini_, u"/QibData", f);
  EXPECT_EQ(f.initialDir, u"/");
  EXPECT_EQ(f.linkFolder, u"Link");
  // A filter with wide and half-width characters and the closing || round-trips unchanged.
  SaveDownloadFileFilter(ini_, u"a|*.a|全ﾌｧｲﾙ (*.*)|*.*||");
  std::u16string filter;
  GetDownloadFileFilter(ini_, filter);
  EXPECT_EQ(filter, u"a|*.a|全ﾌｧｲﾙ (*.*)|*.*||");
  SaveLinkOption(ini_, 1);
  SaveDisplayFileTree(ini_, 0);
  SaveDisplayAllFile(ini_, 0);
  EXPECT_EQ(GetLinkOption(ini_), 1);
  EXPECT_EQ(GetDisplayFileTree(ini_), 0);
  EXPECT_EQ(GetDisplayAllFile(ini_), 0);
}

TEST_F(Places, RecentAndStartupFiles) {
  // Trailing empty entries round-trip as empty strings.
  RecentFiles files = {u"/a/A.qib", u"/b/B é.qib", u"", u""};
  SaveRecentFiles(ini_, files);
  RecentFiles back;
  GetRecentFiles(ini_, back);
  EXPECT_EQ(back, files);  // a new file is UTF-16, so é survives
  std::u16string path;
  // With 1 and true the part file becomes the startup file; with false the database does.
  SaveStartupFile(ini_, 1, u"/d/Mylib.qib", u"/d/Part.prt", true);
  GetStartupFile(ini_, path);
  EXPECT_EQ(path, u"/d/Part.prt");
  SaveStartupFile(ini_, 1, u"/d/Mylib.qib", u"/d/Part.prt", false);
  GetStartupFile(ini_, path);
  EXPECT_EQ(path, u"/d/Mylib.qib");
  // With -1 the getter reports 0.
  SaveStartupFile(ini_, -1, u"/d/Mylib.qib", u"", false);
  EXPECT_EQ(GetStartupFile(ini_, path), 0);
}

TEST_F(Places, PluginOptions) {
  // Values are a number, then optionally a bar and text; everything after the first bar is the
  // text, including any further bars.
  PutAnsi(u"[ImportDllOption]\r\nA=3|abc|d\r\nB=7\r\nC=\r\nD= -2|x\r\nImportFunction=A.so\r\n"
          u"[PluginUtilityOption]\r\nU=12|util\r\n[ExportDllOption]\r\nW=9\r\n");
  struct Case {
    std::u16string name;
    int number;
    std::u16string text;
  };
  // Key lookup ignores case (b finds B). An empty value or a missing key gives 0 and empty text,
  // and a space before the number is tolerated.
  const Case cases[] = {{u"A", 3, u"abc|d"}, {u"b", 7, u""}, {u"C", 0, u""}, {u"D", -2, u"x"}, {u"Z", 0, u""}};
  for (const auto& c : cases) {
    // Starts as junk to show that every case, even a miss, overwrites the text.
    std::u16string text = u"junk";
    EXPECT_EQ(GetImportDllOption(ini_, c.name, text), c.number) << ToUtf8(c.name);
    EXPECT_EQ(text, c.text);
  }
  std::u16string text;
  EXPECT_EQ(GetPluginUtilityOption(ini_, u"U", text), 12);
  EXPECT_EQ(text, u"util");
  EXPECT_EQ(GetExportDllOption(ini_, u"W"), 9);
  GetImportFunction(ini_, text);
  EXPECT_EQ(text, u"A.so");

  PutBytes("");
  std::u16string foo = u"foo";
  // A text pointer adds |text after the number, while a null one writes the number alone. Sections
  // are appended in the order they are first written.
  SaveImportDllOption(ini_, u"Reader", 5, &foo);
  SavePluginUtilityOption(ini_, u"Util", 5, nullptr);
  SaveDownloadDllOption(ini_, u"Litgrab", 4);
  SavePluginDllOption(ini_, u"Fix", -3);
  SaveExportFunction(ini_, u"Tessaly.so");
  EXPECT_EQ(Bytes(),
            "[ImportDllOption]\r\nReader=5|foo\r\n[PluginUtilityOption]\r\nUtil=5\r\n"
            "[DownloadDllOption]\r\nLitgrab=4\r\n[PluginDllOption]\r\nFix=-3\r\n"
            "[ExportDllOption]\r\nExportFunction=Tessaly.so\r\n");
  EXPECT_EQ(GetPluginDllOption(ini_, u"fix"), -3);
}

TEST_F(Places, PluginNamesThatCannotBeKeysStoreNothing) {
  // The file already holds a line that a reader could split as key a with value b=3.
  PutAnsi(u"[ImportDllOption]\r\na=b=3\r\n");
  std::u16string text;
  // Names holding = or a bracket, starting with a space, or empty are refused by both writers, and
  // reading by such a name yields 0 even though the line a=b=3 is present.
  for (std::u16string name : {u"a=b", u"x[1]", u"y]", u"[z", u" lead", u""}) {
    EXPECT_EQ(SaveImportDllOption(ini_, name, 3, nullptr), kProfileBadName) << ToUtf8(name);
    EXPECT_EQ(SaveDownloadDllOption(ini_, name, 3), kProfileBadName);
    EXPECT_EQ(GetImportDllOption(ini_, name, text), 0);
  }
  // The refused writes leave the file byte for byte as it was.
  EXPECT_EQ(Bytes(), "[ImportDllOption]\r\na=b=3\r\n");
}

TEST_F(Places, CrLfInValuesIsRefused) {
  PutBytes("");
  // Written raw, the CR LF would start a second key, Injected=1; the writer refuses the value and
  // writes nothing.
  std::u16string bad = u"x\r\nInjected=1";
  EXPECT_EQ(SaveImportDllOption(ini_, u"Reader", 1, &bad), kProfileBadValue);
  EXPECT_EQ(Bytes(), "");
}

}  // namespace
}  // namespace qib
