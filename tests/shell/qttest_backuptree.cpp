// The file tree, the folder tree, the backup dialog and the delete command on
// the offscreen platform: what the tree lists and what choosing answers, the
// Delete key, the option boxes and their keys, the folder limit; a settings
// restore that leaves Qib.ini alone for the rest of the run; command 22 with a
// scripted trash; screenshots of QibFileTree and QibBackup.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "core/messages.h"
#include "platform/profile.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "settings/settings.h"
#include "shell/backupdialog.h"
#include "shell/commandids.h"
#include "shell/filetreedialog.h"
#include "tests/shell/filetree_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/qt_screenshots.h"

using namespace qib;
using namespace qib::testing;
namespace fs = std::filesystem;

namespace {

// Collects the text of every call the scripted box recorded, in call order. A test can then
// compare the whole sequence of messages in one comparison, so a missing, extra or reordered
// message fails it.
std::vector<std::u16string> Shown(const ScriptedMessageBox& box) {
  std::vector<std::u16string> texts;
  for (const auto& call : box.calls()) texts.push_back(call.text);
  return texts;
}

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, because the
// stream iterator then starts at its end.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The item texts of a tree, depth-first, children indented by two blanks.
QStringList TreeTexts(QTreeWidget* tree) {
  QStringList texts;
  // The walker is a std::function rather than a plain lambda because it calls itself for each
  // child. For example, a root with one child that has one child gives "root", "  child", "
  // grandchild".
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    texts << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
  return texts;
}

// Walks the items depth-first and returns the first whose first column equals the text exactly. It
// returns null when none does, and with duplicate texts only the first is found.
QTreeWidgetItem* ItemNamed(QTreeWidget* tree, const QString& text) {
  QTreeWidgetItemIterator it(tree);
  for (; *it; ++it)
    if ((*it)->text(0) == text) return *it;
  return nullptr;
}

// A shell state with its own settings file, not started.
struct LoneState {
  // Points the settings folder and file into the temporary folder, so every profile write made
  // through this state lands there.
  LoneState() {
    state.folders.settingsFolder = FromUtf8(dir.path());
    state.folders.settingsFile = FromUtf8(dir.Native("Qib.ini"));
  }
  // dir is declared before state, so it is built first and destroyed last; the temporary folder
  // outlives the state that names it.
  RecordTempDir dir;
  ShellState state;
};

}  // namespace

// Each slot registers a handler with WhenDialog for the named dialog before the call that opens
// it. It then checks what the call answered and what it left in the state, on disk and in the
// settings file.
class BackupTreeTest : public QObject {
  Q_OBJECT

 private:
  // A fresh scripted box is made in init and dropped in cleanup, so the texts read through Shown
  // belong to the running test alone.
  std::unique_ptr<ScriptedMessageBox> box_;

 private slots:
  void init() { box_ = std::make_unique<ScriptedMessageBox>(); }
  void cleanup() { box_.reset(); }

  void fileTreeListsAndChooses() {
    FileTreeFolder folder;
    LoneState lone;
    ShellState& s = lone.state;
    // DisplayAllFile starts at 0, so the click on the show-all box below can be seen to write 1 to
    // the file.
    WriteProfileString(u"QibDataFile", u"DisplayAllFile", u"0", s.settingsFile());
    s.folders.dataFolder = FromUtf8(folder.dir.path());
    // fileTree starts at 1, so the click on the explorer box can be seen to turn both it and its
    // stored key to 0.
    s.fileTree = 1;
    WhenDialog(QStringLiteral("QibFileTree"), [&](QDialog* d) {
      auto* tree = Ctl<QTreeWidget>(d, kCtlTreeView);
      // Folders are listed before the database entry. The entry for the partial file sits under
      // the database it belongs to, one level deeper.
      QCOMPARE(TreeTexts(tree), (QStringList{QString::fromStdString(folder.dir.path()), QStringLiteral("  sub1"),
                                             QStringLiteral("  sub2"), QStringLiteral("  Alpha (3: first db)"),
                                             QStringLiteral("    Sel (2: chosen)")}));
      // The database entry is current when the dialog opens, so OK without moving the cursor
      // chooses it.
      QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Alpha (3: first db)"));
      QVERIFY(QPixmap(d->grab()).save(ScreenshotPath(QStringLiteral("QibFileTree.png"))));
      // Delete deletes nothing.
      QTest::keyClick(tree, Qt::Key_Delete);
      // The key's only effect is the kMsgNoFileDeletion message checked after the call; the
      // database file is still there.
      QVERIFY(fs::exists(folder.dir.Native("Alpha.qib")));
      // The option boxes write their keys at once.
      Ctl<QCheckBox>(d, kCtlTreeShowAll)->click();
      Ctl<QCheckBox>(d, kCtlTreeExplorer)->click();
      Click(d, kCtlOk);
    });
    DatabaseFile db;
    // Choosing the database with the read-only box clear answers 128. The chosen path is the .qib
    // file, and the data folder stays as it was.
    QCOMPARE(ShowFileTree(nullptr, s, db, 510, true), 128);
    QCOMPARE(db.chosenPath, FromUtf8(folder.dir.Native("Alpha.qib")));
    QCOMPARE(s.folders.dataFolder, FromUtf8(folder.dir.path()));
    QCOMPARE(Shown(*box_), (std::vector<std::u16string>{LoadMessageText(kMsgNoFileDeletion),
                                                         LoadMessageText(kMsgShowOpenFiles)}));
    QCOMPARE(GetDisplayAllFile(s.settingsFile()), 1);
    QCOMPARE(GetDisplayFileTree(s.settingsFile()), 0);
    QCOMPARE(s.fileTree, 0);

    // Read-only asked for: 1; the partial file chosen gives its own path.
    WhenDialog(QStringLiteral("QibFileTree"), [&](QDialog* d) {
      auto* tree = Ctl<QTreeWidget>(d, kCtlTreeView);
      // With read-only checked and the partial entry current, the call answers 1 and chosenPath is
      // the .prt file rather than the database.
      Ctl<QCheckBox>(d, kCtlTreeReadOnly)->setChecked(true);
      tree->setCurrentItem(ItemNamed(tree, QStringLiteral("Sel (2: chosen)")));
      Click(d, kCtlOk);
    });
    QCOMPARE(ShowFileTree(nullptr, s, db, 510, true), 1);
    QCOMPARE(db.chosenPath, FromUtf8(folder.dir.Native("Sel.prt")));
    // A folder is entered; the root chooses nothing; Cancel gives 0.
    WhenDialog(QStringLiteral("QibFileTree"), [&](QDialog* d) {
      auto* tree = Ctl<QTreeWidget>(d, kCtlTreeView);
      // OK on a folder does not close the dialog: the tree is rebuilt with that folder as its
      // root, shown by its full native path.
      tree->setCurrentItem(ItemNamed(tree, QStringLiteral("sub1")));
      Click(d, kCtlOk);
      QCOMPARE(tree->topLevelItem(0)->text(0), QString::fromStdString(folder.dir.Native("sub1")));
      // OK on the root chooses nothing and the dialog stays visible, so the handler rejects it,
      // and a rejected dialog answers 0.
      tree->setCurrentItem(tree->topLevelItem(0));
      Click(d, kCtlOk);
      QVERIFY(d->isVisible());
      d->reject();
    });
    QCOMPARE(ShowFileTree(nullptr, s, db, 510, true), 0);
  }

  void folderLimit() {
    RecordTempDir many;
    // Builds 511 subfolders under one root. With the limit argument 510 they are all still listed,
    // while one more folder makes the call answer -1.
    for (int i = 0; i < 511; ++i) fs::create_directories(many.Native("f" + std::to_string(i)));
    LoneState lone;
    lone.state.folders.dataFolder = FromUtf8(many.path());
    WhenDialog(QStringLiteral("QibFileTree"), [&](QDialog* d) {
      QCOMPARE(Ctl<QTreeWidget>(d, kCtlTreeView)->topLevelItem(0)->childCount(), 511);
      d->reject();
    });
    DatabaseFile db;
    QCOMPARE(ShowFileTree(nullptr, lone.state, db, 510, true), 0);
    fs::create_directories(many.Native("f511"));
    QCOMPARE(ShowFileTree(nullptr, lone.state, db, 510, true), -1);
    // The over-limit case shows no message box.
    QVERIFY(box_->calls().empty());
  }

  void directoryTreeChoosesAFolder() {
    LoneState lone;
    // Two sibling folders under X, with the backup folder starting at X/B.
    fs::create_directories(lone.dir.Native("X/B"));
    fs::create_directories(lone.dir.Native("X/C"));
    lone.state.folders.backupFolder = FromUtf8(lone.dir.Native("X/B"));
    WhenDialog(QStringLiteral("QibDirectoryTree"), [&](QDialog* d) {
      auto* tree = Ctl<QTreeWidget>(d, kCtlTreeView);
      // The tree is rooted at the parent of the current backup folder, and the current folder's
      // item is current.
      QCOMPARE(tree->topLevelItem(0)->text(0), QString::fromStdString(lone.dir.Native("X")));
      QCOMPARE(tree->currentItem()->text(0), QStringLiteral("B"));
      tree->setCurrentItem(ItemNamed(tree, QStringLiteral("C")));
      Click(d, kCtlOk);
    });
    // Choosing C and OK answers 1 and stores the full path of C as the backup folder.
    QCOMPARE(ShowDirectoryTree(nullptr, lone.state), 1);
    QCOMPARE(lone.state.folders.backupFolder, FromUtf8(lone.dir.Native("X/C")));
  }

  // Restore through command 31: message 202, and Qib.ini is not written again
  // this run, neither by the file tree's boxes nor by the open and exit.
  void restoreFreezesTheSettings() {
    Harness h;
    const std::u16string path = h.File("Lib.qib");
    QVERIFY(BuildDatabase(path, NumberedRecords(3)) == 3);
    fs::create_directories(ToUtf8(h.File("B")));
    {
      // A tag file in the backup folder. After the restore it must sit beside Qib.ini with the
      // same bytes, which shows the restore copies it too.
      std::ofstream(ToUtf8(h.File("B/Qib.tag")), std::ios::binary) << "tags";
    }
    QCOMPARE(h.Start(), 0);
    // The backup folder holds this run's own settings, as a backup would.
    WriteProfileString(u"QibDataFile", u"DisplayAllFile", u"0", h.Ini());
    // The backup copy is taken after DisplayAllFile was written as 0. The show-all click below
    // would write 1, so any later write shows as a difference from the restored bytes.
    fs::copy_file(ToUtf8(h.Ini()), ToUtf8(h.File("B/Qib.ini")));
    WhenDialog(QStringLiteral("QibBackup"), [&](QDialog* d) {
      // With no database open the database radio button is disabled, and the settings backup is
      // the default choice.
      QVERIFY(!Ctl<QRadioButton>(d, kCtlBackupDatabase)->isEnabled());
      QVERIFY(Ctl<QRadioButton>(d, kCtlBackupSettings)->isChecked());
      QVERIFY(QPixmap(d->grab()).save(ScreenshotPath(QStringLiteral("QibBackup.png"))));
      Ctl<QRadioButton>(d, kCtlRestoreSettings)->click();
      // Choosing restore changes the folder label's text.
      QCOMPARE(Ctl<QLabel>(d, kCtlBackupLabel)->text(), QStringLiteral("ｾｯﾃｨﾝｸﾞの保存されているﾃﾞｨﾚｸﾄﾘ(&D)"));
      Ctl<QLineEdit>(d, kCtlBackupFolder)->setText(ToQString(h.File("B")));
      Click(d, kCtlOk);
    });
    h.frame->routeCommand(kCmdBackup);
    QCOMPARE(Shown(*box_), std::vector<std::u16string>{LoadMessageText(kMsgSettingsRestored)});
    // The restore clears saveSettingsAtExit, which keeps the exit path from writing the settings
    // file.
    QCOMPARE(h.state.saveSettingsAtExit, 0);
    // The restored bytes become the reference. The file tree's option clicks, the open and the
    // exit must all leave the file byte for byte as it is now.
    const std::string restored = ReadAll(ToUtf8(h.Ini()));
    QCOMPARE(ReadAll(ToUtf8(h.File("Qib.tag"))), std::string("tags"));
    // fileTree is set to 1 and the data folder to the run's folder, so the open below goes through
    // the file tree dialog.
    h.state.fileTree = 1;
    h.state.folders.dataFolder = h.Folder();
    WhenDialog(QStringLiteral("QibFileTree"), [&](QDialog* d) {
      Ctl<QCheckBox>(d, kCtlTreeShowAll)->click();
      Ctl<QCheckBox>(d, kCtlTreeExplorer)->click();
      auto* tree = Ctl<QTreeWidget>(d, kCtlTreeView);
      // The database built above is chosen in the tree, and kCmdOpen opens it with its three
      // records.
      tree->setCurrentItem(ItemNamed(tree, QStringLiteral("Lib (3: )")));
      Click(d, kCtlOk);
    });
    h.frame->routeCommand(kCmdOpen);
    QCOMPARE(h.list()->rowCount(), 3);
    QCOMPARE(ReadAll(ToUtf8(h.Ini())), restored);
    // Destroying the frame runs the exit path, and the settings file must still hold the restored
    // bytes.
    h.frame.reset();
    QCOMPARE(ReadAll(ToUtf8(h.Ini())), restored);
  }

  // Command 22: 319 and 320 answered Yes; the trash takes the database's files.
  void deleteCommand() {
    Harness h;
    const std::u16string path = h.File("Lib.qib");
    QVERIFY(BuildDatabase(path, NumberedRecords(2)) == 2);
    fs::create_directories(ToUtf8(h.File("Lib")));
    { std::ofstream(ToUtf8(h.File("Lib/a.pdf"))) << "a"; }
    QCOMPARE(h.Start(), 0);
    // The trash of the started program is replaced by one that records.
    std::vector<std::u16string> trashed;
    // The hook records each path and removes it from disk, answering -1 when the removal fails.
    // The previous hook is put back right after the command, so the recording hook serves this
    // command only.
    RecycleBinHook previous = SetRecycleBinHook([&](std::u16string_view p) {
      trashed.emplace_back(p);
      std::error_code ec;
      fs::remove_all(ToUtf8(std::u16string(p)), ec);
      return ec ? -1 : 0;
    });
    ScriptedFileDialog files;
    // The file dialog picks the database, and the two Yes answers are used in order by the two
    // confirmations, whose texts are compared below.
    files.Choose(path);
    box_->Answer(kIdYes);
    box_->Answer(kIdYes);
    h.frame->routeCommand(kCmdDeleteDatabase);
    SetRecycleBinHook(std::move(previous));
    QCOMPARE(Shown(*box_), (std::vector<std::u16string>{
                               FormatMessageText(LoadMessageText(kMsgMoveDatabaseToTrash), {path}),
                               FormatMessageText(LoadMessageText(kMsgMoveFolderToTrash), {path})}));
    // The files inside the database's folder go before the folder itself. Then follow the .prt
    // file, the .qib file, the .ovf file and the .idx file, in that order.
    QCOMPARE(trashed, (std::vector<std::u16string>{h.File("Lib/a.pdf"), h.File("Lib"), h.File("Lib.prt"), path, h.File("Lib.ovf"),
                                                   h.File("Lib.idx")}));
    QVERIFY(!fs::exists(ToUtf8(path)));
  }
};

QTEST_MAIN(BackupTreeTest)
#include "qttest_backuptree.moc"
