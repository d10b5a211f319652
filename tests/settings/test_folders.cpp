// Folders and the common file dialogs: the folder rule as a table, message 321,
// the tagged-text filter list, filter splitting, and the database, text and link
// dialogs answered by the scripted file dialog.
#include "settings/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "settings/settings.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"
#include "tests/settings/settings_test_util.h"

namespace qib {
namespace {

using Folders = testing::SettingsFileTest;

// Each row gives a program path, the XDG_CONFIG_HOME, HOME and passwd home values, whether the
// probed settings folder exists, and the expected result and folders.
TEST(FolderRule, Table) {
  struct Case {
    const char16_t* program;
    std::optional<std::u16string> xdg, home, passwdHome;
    bool configExists;
    int result;
    const char16_t* settings;
    const char16_t* data;
  };
  // Programs under /usr or /opt, "/usr" itself included, use the home's .config/Qib, but "/usrx"
  // and "/optx" do not. An absolute XDG value loses its trailing slash ("/x/cfg/" gives
  // "/x/cfg/Qib"). A relative or empty XDG value is ignored. HOME wins over the passwd home, which
  // is used only when HOME is absent. Any other program keeps its settings beside itself, with
  // QibData inside that folder, so "/Qib" gives "/" and "/QibData".
  const Case cases[] = {
      {u"/usr/bin/Qib", std::nullopt, u"/home/u", u"/home/p", true, 0, u"/home/u/.config/Qib", u"/home/u/QibData"},
      {u"/usr/local/bin/Qib", u"/x/cfg/", u"/home/u/", std::nullopt, true, 0, u"/x/cfg/Qib", u"/home/u/QibData"},
      {u"/opt/qib/Qib", u"relative", u"/home/u", std::nullopt, true, 0, u"/home/u/.config/Qib", u"/home/u/QibData"},
      {u"/opt/qib/Qib", u"", std::nullopt, u"/home/p", true, 0, u"/home/p/.config/Qib", u"/home/p/QibData"},
      {u"/usr", std::nullopt, u"/h", std::nullopt, true, 0, u"/h/.config/Qib", u"/h/QibData"},
      {u"/usrx/Qib", std::nullopt, u"/home/u", std::nullopt, false, 0, u"/usrx", u"/usrx/QibData"},
      {u"/optx/Qib", std::nullopt, u"/home/u", std::nullopt, false, 0, u"/optx", u"/optx/QibData"},
      {u"/home/u/build/Qib", std::nullopt, u"/home/u", std::nullopt, false, 0, u"/home/u/build",
       u"/home/u/build/QibData"},
      {u"/Qib", std::nullopt, std::nullopt, std::nullopt, false, 0, u"/", u"/QibData"},
      {u"/usr/bin/Qib", std::nullopt, u"/home/u", std::nullopt, false, kFoldersNotInstalled, u"/home/u/.config/Qib",
       u"/home/u/QibData"},
      {u"/usr/bin/Qib", std::nullopt, std::nullopt, std::nullopt, true, kFoldersNoHome, u"", u""},
  };
  for (const auto& c : cases) {
    FolderEnvironment env;
    env.programPath = c.program;
    env.xdgConfigHome = c.xdg;
    env.home = c.home;
    env.passwdHome = c.passwdHome;
    env.userName = u"alice";
    std::u16string probed;
    // Records the last path probed, so installed cases can check that the settings folder is the
    // path tested.
    env.isFolder = [&](std::u16string_view p) {
      probed = std::u16string(p);
      return c.configExists;
    };
    ProgramFolders folders;
    // An installed program whose config folder is missing still has both folders filled, but
    // returns kFoldersNotInstalled. With no home at all, both folders stay empty.
    EXPECT_EQ(ResolveProgramFolders(env, folders), c.result) << ToUtf8(c.program);
    EXPECT_EQ(folders.settingsFolder, c.settings) << ToUtf8(c.program);
    EXPECT_EQ(folders.dataFolder, c.data) << ToUtf8(c.program);
    if (c.result == 0 && folders.installed) {
      EXPECT_EQ(probed, c.settings);
    }
  }
}

TEST(FolderRule, MissingConfigFolderShowsMessage321) {
  for (bool withHome : {true, false}) {
    ScriptedMessageBox boxes;
    FolderEnvironment env;
    env.programPath = u"/usr/bin/Qib";
    if (withHome) env.home = u"/home/alice";
    env.userName = u"alice";
    env.isFolder = [](std::u16string_view) { return false; };
    FolderState state;
    // Whether or not HOME is set, a missing config folder fails with -1 and one OK-only message
    // that names the login name. The settings folder stays empty.
    EXPECT_EQ(ResolveDataFolders(state, env), -1);
    ASSERT_EQ(boxes.calls().size(), 1u);
    const std::u16string& text = boxes.calls()[0].text;
    EXPECT_NE(text.find(u"ログオン名 alice では"), std::u16string::npos) << ToUtf8(text);
    EXPECT_EQ(boxes.calls()[0].buttons, MessageButtons::kOk);
    EXPECT_TRUE(state.settingsFolder.empty());
  }
}

TEST(FolderRule, ProgramElsewhereAndCurrentEnvironment) {
  FolderEnvironment env;
  env.programPath = u"/work/build/Qib";
  FolderState state;
  // A program outside /usr and /opt succeeds with no home given, because its folders come from its
  // own path.
  EXPECT_EQ(ResolveDataFolders(state, env), 0);
  EXPECT_EQ(state.settingsFolder, u"/work/build");
  EXPECT_EQ(state.dataFolder, u"/work/build/QibData");
  EXPECT_EQ(state.settingsFile, u"/work/build/Qib.ini");
  // The real environment must give a program path and a working folder test.
  FolderEnvironment current = CurrentFolderEnvironment();
  EXPECT_FALSE(current.programPath.empty());
  EXPECT_TRUE(current.isFolder(u"/"));
}

TEST(Filters, SplitFilterPairs) {
  std::vector<std::u16string_view> pairs;
  // The count stops at "||". An empty string has no pairs.
  EXPECT_EQ(SplitFilterPairs(u"", pairs), 0);
  EXPECT_EQ(SplitFilterPairs(u"a|b|c|d||", pairs), 2);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0], u"a|b");
  EXPECT_EQ(pairs[1], u"c|d");
  EXPECT_EQ(SplitFilterPairs(u"a|b|", pairs), 2);  // the empty pair after a final bar counts
  EXPECT_EQ(pairs[1], u"");
  EXPECT_EQ(SplitFilterPairs(u"a|b", pairs), 1);
  // Ten entries count as 5 pairs, but only four are kept in the vector.
  EXPECT_EQ(SplitFilterPairs(u"1|1|2|2|3|3|4|4|5|5||", pairs), 5);
  EXPECT_EQ(pairs.size(), 4u);
  std::u16string dialog = u"a|*.a|b|*.b||";
  // Each bar becomes a NUL, so the 13 units end in two NULs, the form a dialog filter takes.
  MakeDialogFilter(dialog);
  EXPECT_EQ(dialog, std::u16string(u"a\0*.a\0b\0*.b\0\0", 13));
  auto entries = DialogFilterEntries(dialog);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, u"b");
  EXPECT_EQ(entries[1].pattern, u"*.b");
}

TEST(Filters, MatchPatterns) {
  // Matching ignores case, a ';' separates alternative patterns, and "*.qib" does not match a
  // longer extension.
  EXPECT_TRUE(MatchFileFilter(u"*.*", u"README"));  // "*.*" matches names without a dot
  EXPECT_TRUE(MatchFileFilter(u"*.qib", u"MYLIB.QIB"));
  EXPECT_TRUE(MatchFileFilter(u"*.txt;*.tex", u"a.tex"));
  EXPECT_FALSE(MatchFileFilter(u"*.qib", u"a.qibx"));
  // In MatchFilePattern, '?' stands for one character and ".*" needs a dot in the name.
  EXPECT_TRUE(MatchFilePattern(u"Test0000?.*", u"test00007.pdf"));
  EXPECT_FALSE(MatchFilePattern(u"Test00007.*", u"Test00007"));
}

TEST_F(Folders, TaggedFilterList) {
  FolderState state;
  state.settingsFile = ini_;
  // With no settings file, the list holds only the text and all-files entries.
  LoadFolderSettings(state);
  EXPECT_EQ(state.taggedFilterList, u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt|全ﾌｧｲﾙ (*.*)|*.*||");
  // Each new tagged entry goes in front. The list is also stored, so GetDownloadFileFilter reads
  // back the same text.
  AddTaggedFileFilter(state, u".nbib");
  AddTaggedFileFilter(state, u".med");
  EXPECT_EQ(state.taggedFilterList,
            u"ﾀｸﾞ付きﾃｷｽﾄﾌｧｲﾙ(*.med)|*.med|ﾀｸﾞ付きﾃｷｽﾄﾌｧｲﾙ(*.nbib)|*.nbib|ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt|全ﾌｧｲﾙ (*.*)|*.*||");
  std::u16string stored;
  GetDownloadFileFilter(ini_, stored);
  EXPECT_EQ(stored, state.taggedFilterList);

  SaveDownloadFileFilter(ini_, u"R|*.ris|M|*.med|N|*.nbib|全ﾌｧｲﾙ (*.*)|*.*||");
  // A stored list is taken as it stands, and the text filter keeps only the text entry.
  RebuildTaggedFileFilter(state);
  EXPECT_EQ(state.taggedFilterList, u"R|*.ris|M|*.med|N|*.nbib|全ﾌｧｲﾙ (*.*)|*.*||");
  EXPECT_EQ(state.textFilter, u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt||");
  // The extension is lower-cased and its entry moves to the front. Only M and R remain before the
  // text and all-files entries; N is gone.
  AddTaggedFileFilter(state, u".MED");
  EXPECT_EQ(state.taggedFilterList, u"M|*.med|R|*.ris|ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt|全ﾌｧｲﾙ (*.*)|*.*||");

  std::u16string before = state.taggedFilterList;
  // An empty extension, one longer than 15 characters after the dot, or one containing a bar
  // returns -1 and leaves the list unchanged.
  EXPECT_EQ(AddTaggedFileFilter(state, u""), -1);
  EXPECT_EQ(AddTaggedFileFilter(state, u"." + std::u16string(16, u'x')), -1);
  EXPECT_EQ(AddTaggedFileFilter(state, u".a|b"), -1);
  EXPECT_EQ(state.taggedFilterList, before);
  EXPECT_EQ(AddTaggedFileFilter(state, u"." + std::u16string(15, u'x')), 0);
  EXPECT_LT(state.taggedFilterList.size(), kFilterListRoom);
}

TEST_F(Folders, LoadFolderSettings) {
  FolderState state;
  state.settingsFile = ini_;
  state.dataFolder = u"/home/u/QibData";
  // Defaults come from the data folder's parent: "/home/u/QibData" gives "/home/u/My Document",
  // "/home/u/Link" and "/home/u/Backup".
  LoadFolderSettings(state);
  EXPECT_EQ(state.dataFolder, u"/home/u/QibData");
  EXPECT_EQ(state.documentFolder, u"/home/u/My Document");
  EXPECT_EQ(state.linkFolderPath, u"/home/u/Link");
  EXPECT_EQ(state.linkFolderName, u"Link");
  EXPECT_EQ(state.backupFolder, u"/home/u/Backup");
  // The data folder is the saved database's folder. Document and link folders lose a trailing
  // slash, but the backup folder keeps it.
  SaveFolderSettings(ini_, u"/data/x/Mylib.qib", u"/bk/", u"/docs/", u"/links/");
  LoadFolderSettings(state);
  EXPECT_EQ(state.dataFolder, u"/data/x");
  EXPECT_EQ(state.backupFolder, u"/bk/");  // kept as read
  EXPECT_EQ(state.documentFolder, u"/docs");
  EXPECT_EQ(state.linkFolderPath, u"/links");
  SaveFolderSettings(ini_, u"/Root.qib", u"/", u"/", u"/");
  LoadFolderSettings(state);
  EXPECT_EQ(state.dataFolder, u"/");  // a lone "/" stays
}

class Dialogs : public Folders {
 protected:
  // Settings and data live in the temporary folder, and documents start at "/docs", so the
  // expected initial folders can be told apart.
  void SetUp() override {
    Folders::SetUp();
    state_.settingsFile = ini_;
    state_.settingsFolder = FromUtf8(dir_);
    state_.dataFolder = FromUtf8(dir_);
    state_.documentFolder = u"/docs";
  }
  // Arguments are kind, encoding-box mode and save flag. The scripted dialog cancels unless Choose
  // or Push gives it an answer.
  int Text(int kind, int mode = 1, int save = 0) {
    return ChooseTextFile(state_, nullptr, file_, u"title", nullptr, save, kind, mode, 1);
  }
  FolderState state_;
  BlockFile file_;
  ScriptedFileDialog dialogs_;
};

TEST_F(Dialogs, TextFileKindsFollowTheManuscriptType) {
  // Default: ManuscriptType 2 (RTF).
  EXPECT_EQ(Text(kTextFilePaper), 0);  // cancelled
  EXPECT_EQ(dialogs_.calls().back().defaultExtension, u"rtf");
  EXPECT_EQ(dialogs_.calls().back().filterIndex, 2);
  ASSERT_EQ(dialogs_.calls().back().filters.size(), 4u);
  EXPECT_EQ(dialogs_.calls().back().filters[2].name, u"LaTeXﾌｧｲﾙ(*.tex)");
  EXPECT_EQ(dialogs_.calls().back().templateName, u"QibOpenFileName");

  dialogs_.Choose(u"/papers/paper.tex");
  // Choosing a .tex file moves the document folder to "/papers" and stores ManuscriptType 16.
  // After that, the any-paper kind defaults to tex (index 3) and the paper kind to txt (index 1).
  EXPECT_EQ(Text(kTextFilePaper), 1);
  EXPECT_EQ(file_.path, u"/papers/paper.tex");
  EXPECT_EQ(state_.documentFolder, u"/papers");
  EXPECT_EQ(GetManuscriptType(ini_), 16);
  Text(kTextFileAnyPaper);
  EXPECT_EQ(dialogs_.calls().back().defaultExtension, u"tex");
  EXPECT_EQ(dialogs_.calls().back().filterIndex, 3);
  EXPECT_EQ(dialogs_.calls().back().initialFolder, u"/papers");
  Text(kTextFilePaper);
  EXPECT_EQ(dialogs_.calls().back().defaultExtension, u"txt");
  EXPECT_EQ(dialogs_.calls().back().filterIndex, 1);

  state_.textEncoding = TextEncoding{kTextEncodingUtf16, false};
  dialogs_.Choose(u"/out/out.RTF");
  // An upper-case .RTF still counts as RTF. It switches the encoding to ANSI and brings both kinds
  // back to rtf at index 2.
  EXPECT_EQ(Text(kTextFilePaper), 1);
  EXPECT_EQ(state_.textEncoding.code, kTextEncodingAnsi);  // RTF is written in the ANSI code page
  for (int kind : {kTextFilePaper, kTextFileAnyPaper}) {
    Text(kind);
    EXPECT_EQ(dialogs_.calls().back().defaultExtension, u"rtf");
    EXPECT_EQ(dialogs_.calls().back().filterIndex, 2);
  }

  dialogs_.Choose(u"/out/out.csv");
  // A CSV choice writes ManuscriptType 0, and both paper kinds then default to rtf.
  Text(kTextFileCsv);
  EXPECT_EQ(ProfileReader(ini_).GetInt(u"CitationMethod", u"ManuscriptType", -1), 0);
  for (int kind : {kTextFilePaper, kTextFileAnyPaper}) {
    Text(kind);
    EXPECT_EQ(dialogs_.calls().back().defaultExtension, u"rtf");
  }
}

TEST_F(Dialogs, TextFileFiltersAndFolders) {
  struct Case {
    int kind;
    const char16_t* firstName;
    const char16_t* extension;
  };
  state_.taggedFilterList = u"M|*.med|ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt|全ﾌｧｲﾙ (*.*)|*.*||";
  // The first filter and default extension depend on the kind. The tagged kind starts with the
  // first entry of taggedFilterList but still defaults to txt.
  const Case cases[] = {{kTextFileCsv, u"CSVﾌｧｲﾙ (*.csv)", u"csv"},
                        {kTextFileDefinition, u"書式定義ﾌｧｲﾙ(*.def)", u"def"},
                        {kTextFileTagged, u"M", u"txt"},
                        {kTextFileBitmap, u"ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ (*.bmp)", u"bmp"},
                        {0, u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)", u"txt"}};
  for (const auto& c : cases) {
    Text(c.kind);
    const FileDialogRequest& r = dialogs_.calls().back();
    EXPECT_EQ(r.filters.at(0).name, c.firstName) << c.kind;
    EXPECT_EQ(r.defaultExtension, c.extension);
    // Only bitmaps start in the settings folder; every other kind starts in the document folder.
    EXPECT_EQ(r.initialFolder, c.kind == kTextFileBitmap ? state_.settingsFolder : u"/docs");
    EXPECT_TRUE(r.fileMustExist);
  }
  // A filter string given by the caller replaces the kind's list. Save flag 1 opens a save dialog
  // that asks before creating or overwriting.
  EXPECT_EQ(ChooseTextFile(state_, nullptr, file_, u"t", u"Mine|*.mine||", 1, kTextFileCsv, 1, 1), 0);
  const FileDialogRequest& r = dialogs_.calls().back();
  ASSERT_EQ(r.filters.size(), 1u);
  EXPECT_EQ(r.filters[0].pattern, u"*.mine");
  EXPECT_EQ(r.kind, FileDialogKind::kSave);
  EXPECT_TRUE(r.promptCreate);
  EXPECT_TRUE(r.promptOverwrite);
}

TEST_F(Dialogs, EncodingBox) {
  // The box starts at the encoding in force.
  state_.textEncoding = TextEncoding{kTextEncodingUtf8, false};
  Text(0, kEncodingBoxFour);
  // In the four-entry box, UTF-8 shows as entry 3 and ASCII as entry 2, while entry 0 is Shift-JIS
  // (see the table test).
  EXPECT_EQ(dialogs_.calls().back().encodingIndex, 3);
  EXPECT_EQ(dialogs_.calls().back().encodingChoices.size(), 4u);
  EXPECT_EQ(dialogs_.calls().back().encodingLabel, u"文字ｺｰﾄﾞ(&C)");

  // The fourth value is the encoding entry the scripted dialog returns.
  dialogs_.Push({1, u"/d/a.txt", -1, 2});
  Text(0, kEncodingBoxFour);
  EXPECT_EQ(state_.textEncoding.code, kTextEncodingAnsi);
  EXPECT_TRUE(state_.textEncoding.ascii);
  Text(0, kEncodingBoxFour);
  EXPECT_EQ(dialogs_.calls().back().encodingIndex, 2);

  dialogs_.Push({1, u"/d/a.txt", -1, 3});
  Text(0, kEncodingBoxFour);
  EXPECT_EQ(state_.textEncoding.code, kTextEncodingUtf8);
  EXPECT_FALSE(state_.textEncoding.ascii);

  dialogs_.Push({1, u"/d/a.txt", -1, 1});
  Text(0, kEncodingBoxDisabled);
  EXPECT_FALSE(dialogs_.calls().back().encodingEnabled);
  EXPECT_EQ(state_.textEncoding.code, kTextEncodingUtf8);  // a disabled box changes nothing

  dialogs_.Push({1, u"/d/a.txt", -1, 1});
  // Mode 1 has a two-entry box, and its entry 1 is UTF-16.
  Text(0, 1);
  EXPECT_EQ(dialogs_.calls().back().encodingChoices.size(), 2u);
  EXPECT_EQ(state_.textEncoding.code, kTextEncodingUtf16);
}

// Confirming a dialog whose box is enabled puts the entry the box shows in
// force, touched or not: a choice the two-entry box cannot show (UTF-8 or ASCII,
// left by an import) gives way to the entry it starts at (Shift-JIS), while the
// four-entry box shows, and so keeps, each of its own entries. A disabled box
// changes nothing.
TEST_F(Dialogs, ConfirmedEncodingBoxPutsTheEntryShownInForce) {
  struct Case {
    TextEncoding held;
    int mode;
    int picked;  // -1: the box is left as it starts
    TextEncoding expected;
  };
  const TextEncoding shiftJis{kTextEncodingAnsi, false};
  const TextEncoding utf16{kTextEncodingUtf16, false};
  const TextEncoding ascii{kTextEncodingAnsi, true};
  const TextEncoding utf8{kTextEncodingUtf8, false};
  const Case cases[] = {
      {utf8, 1, -1, shiftJis},
      {ascii, 1, -1, shiftJis},
      {utf16, 1, -1, utf16},
      {shiftJis, 1, -1, shiftJis},
      {utf8, 1, 1, utf16},
      {shiftJis, kEncodingBoxFour, -1, shiftJis},
      {utf16, kEncodingBoxFour, -1, utf16},
      {ascii, kEncodingBoxFour, -1, ascii},
      {utf8, kEncodingBoxFour, -1, utf8},
      {ascii, kEncodingBoxFour, 0, shiftJis},
      {utf8, kEncodingBoxDisabled, -1, utf8},
      {ascii, kEncodingBoxDisabled, -1, ascii},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    state_.textEncoding = c.held;
    // A picked value of -1 returns the box as it started.
    dialogs_.Push({1, u"/d/a.txt", -1, c.picked});
    ASSERT_EQ(Text(0, c.mode), 1) << i;
    EXPECT_EQ(state_.textEncoding.code, c.expected.code) << i;
    EXPECT_EQ(state_.textEncoding.ascii, c.expected.ascii) << i;
  }
}

TEST_F(Dialogs, DatabaseOpenDialog) {
  DatabaseFile db;
  db.chosenPath = u"/old.qib";
  // A cancel clears chosenPath. Flag 1 adds the *.prt filter as a second entry, and flag 0 leaves
  // only the first. The tree check box (119) starts ticked, and cancelling writes no
  // DisplayFileTree.
  EXPECT_EQ(ChooseDatabaseFile(state_, nullptr, db, 1), kDialogCancelled);
  EXPECT_EQ(db.chosenPath, u"");
  const FileDialogRequest& r = dialogs_.calls().back();
  EXPECT_EQ(r.title, u"文献ﾌｧｲﾙをｵｰﾌﾟﾝする");
  EXPECT_EQ(r.templateName, u"QibGetMainFileName");
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[1].pattern, u"*.prt");
  EXPECT_EQ(r.initialFolder, state_.dataFolder);
  EXPECT_EQ(r.checkBoxId, 119);
  EXPECT_TRUE(r.checkBoxChecked);
  EXPECT_EQ(ProfileReader(ini_).HasKey(u"QibDataFile", u"DisplayFileTree"), false);

  // The fifth value is the check box state. Unticking it stores DisplayFileTree 0, and main.path
  // keeps only the file name.
  dialogs_.Push({1, u"/db/Mylib.qib", -1, -1, 0});  // the tree box is unticked
  EXPECT_EQ(ChooseDatabaseFile(state_, nullptr, db, 0), kDatabaseChosen);
  EXPECT_EQ(dialogs_.calls().back().filters.size(), 1u);
  EXPECT_EQ(db.chosenPath, u"/db/Mylib.qib");
  EXPECT_EQ(db.main.path, u"Mylib.qib");
  EXPECT_EQ(GetDisplayFileTree(ini_), 0);
}

TEST_F(Dialogs, DatabaseCreateDialog) {
  ScriptedMessageBox boxes;
  std::ofstream(dir_ + "/Exists.qib") << "x";
  DatabaseFile db;
  // The chosen name's first letter is upper-cased, so "exists.qib" collides with the file written
  // above. The create is refused with a message, and main.path holds the upper-cased path.
  dialogs_.Choose(FromUtf8(dir_ + "/exists.qib"));  // the title's first letter is upper-cased
  EXPECT_EQ(ChooseNewDatabaseFile(state_, nullptr, db), kDialogCancelled);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, u"Exists.qib\n同一名の文献ファイルは作成できません!");  // as derived
  EXPECT_EQ(db.main.path, FromUtf8(dir_ + "/Exists.qib"));
  const FileDialogRequest& r = dialogs_.calls().back();
  EXPECT_EQ(r.title, u"文献ﾌｧｲﾙの新規作成");
  EXPECT_EQ(r.kind, FileDialogKind::kSave);
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[1].pattern, u"*.*");

  // A name with a space is refused without a message, so the box count stays at one.
  dialogs_.Choose(u"/elsewhere/my lib.qib");  // refused name: no message
  EXPECT_EQ(ChooseNewDatabaseFile(state_, nullptr, db), kDialogCancelled);
  EXPECT_EQ(boxes.calls().size(), 1u);

  std::string sub = dir_ + "/new";
  ::mkdir(sub.c_str(), 0700);
  dialogs_.Choose(FromUtf8(sub + "/Fresh.qib"));
  // A new name in an existing subfolder is accepted, and the data folder moves there.
  EXPECT_EQ(ChooseNewDatabaseFile(state_, nullptr, db), kDatabaseChosen);
  EXPECT_EQ(state_.dataFolder, FromUtf8(sub));
  EXPECT_EQ(boxes.calls().size(), 1u);
}

// The data folder of a first run is made, that folder alone: a missing parent
// is never made with it.
TEST_F(Folders, CreateDataFolderMakesOnlyThatFolder) {
  FolderState state;
  state.dataFolder = FromUtf8(dir_ + "/QibData");
  // Calling again on an existing folder still returns kFileOk. A missing parent gives
  // kFileNotFound and is not created, and so does an empty path.
  EXPECT_EQ(CreateDataFolder(state), kFileOk);
  EXPECT_TRUE(IsDirectory(state.dataFolder));
  EXPECT_EQ(CreateDataFolder(state), kFileOk);  // already there
  state.dataFolder = FromUtf8(dir_ + "/home/QibData");
  EXPECT_EQ(CreateDataFolder(state), kFileNotFound);
  EXPECT_FALSE(PathExists(FromUtf8(dir_ + "/home")));
  state.dataFolder.clear();
  EXPECT_EQ(CreateDataFolder(state), kFileNotFound);
}

TEST_F(Dialogs, LinkFile) {
  std::ofstream(dir_ + "/Test00007.pdf") << "%PDF";
  ::mkdir((dir_ + "/Test00008.d").c_str(), 0700);
  ::mkfifo((dir_ + "/Test00009.fifo").c_str(), 0600);
  std::u16string folder = FromUtf8(dir_);
  std::u16string out;
  // With a name given, the folder is searched for a file named name plus an extension, ignoring
  // case. Folders and FIFOs never match, and no dialog opens.
  EXPECT_EQ(ChooseLinkFile(state_, nullptr, folder, u"Test00007", out), 1);
  EXPECT_EQ(out, u"Test00007.pdf");
  EXPECT_EQ(ChooseLinkFile(state_, nullptr, folder, u"test00007", out), 1);  // case ignored
  EXPECT_EQ(out, u"Test00007.pdf");
  EXPECT_EQ(ChooseLinkFile(state_, nullptr, folder, u"Test00008", out), 0);  // a folder is no file
  EXPECT_EQ(ChooseLinkFile(state_, nullptr, folder, u"Test00009", out), 0);  // nor a FIFO
  EXPECT_EQ(ChooseLinkFile(state_, nullptr, folder, u"Test00001", out), 0);
  EXPECT_TRUE(dialogs_.calls().empty());

  state_.linkFolderPath = u"/links";
  // With no name, a dialog opens at the link folder. A cancel returns 0. A choice returns its full
  // path and moves the link folder to that file's folder.
  EXPECT_EQ(ChooseLinkFile(state_, nullptr, folder, nullptr, out), 0);
  EXPECT_EQ(dialogs_.calls().back().title, u"ﾘﾝｸするﾌｧｲﾙをｵｰﾌﾟﾝする");
  EXPECT_EQ(dialogs_.calls().back().initialFolder, u"/links");
  dialogs_.Choose(u"/other/doc.pdf");
  EXPECT_EQ(ChooseLinkFile(state_, nullptr, folder, nullptr, out), 1);
  EXPECT_EQ(out, u"/other/doc.pdf");
  EXPECT_EQ(state_.linkFolderPath, u"/other");
}

}  // namespace
}  // namespace qib
