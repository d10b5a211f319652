// The database open dialogs of File > 開く, the Qt file dialog and the file tree
// (the default): each starts in the data folder (the folder of the database
// dialogs), and its folder box shows the folder the user moves to.
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "platform/qt/filedialog_qt.h"
#include "platform/scripted_hooks.h"
#include "shell/commandids.h"
#include "shell/filetreedialog.h"
#include "tests/shell/shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

struct Seen {
  QString start;        // the folder listed when the dialog came up
  QString startBox;     // the folder box then
  QString moved;        // the folder listed after moving into "Papers"
  QString movedBox;     // the folder box then
};

// Moves into `sub` as a user does: a double-click on its row in the list.
void EnterFolder(QFileDialog* dlg, const QString& sub) {
  auto* list = dlg->findChild<QListView*>(QStringLiteral("listView"));
  auto* model = qobject_cast<QFileSystemModel*>(list->model());
  const QModelIndex row = model->index(dlg->directory().filePath(sub));
  QTRY_VERIFY(list->visualRect(row).isValid());
  const QPoint at = list->visualRect(row).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

Seen OpenDialogOf(QibFrame& frame, int command) {
  Seen seen;
  WhenDialog(QStringLiteral("QibGetMainFileName"), [&seen](QDialog* d) {
    auto* dlg = qobject_cast<QFileDialog*>(d);
    auto* box = dlg->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    seen.start = dlg->directory().absolutePath();
    seen.startBox = box->currentText();
    EnterFolder(dlg, QStringLiteral("Papers"));
    QTRY_COMPARE(QFileInfo(dlg->directory().absolutePath()).fileName(), QStringLiteral("Papers"));
    seen.moved = dlg->directory().absolutePath();
    seen.movedBox = box->currentText();
    dlg->reject();
  });
  frame.routeCommand(command);
  return seen;
}

}  // namespace

class OpenDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallQtFileDialogHook(); }

  // The common dialog: it starts in the data folder and its box follows a move.
  void openStartsInTheDataFolderAndTheBoxFollows() {
    Harness h;
    ScriptedMessageBox box;
    const QString data = ToQString(h.Folder()) + QStringLiteral("/QibData");
    QVERIFY(QDir(data).mkpath(QStringLiteral("Papers")));
    QCOMPARE(h.Start(), 0);
    QCOMPARE(ToQString(h.state.folders.dataFolder), data);
    Seen first = OpenDialogOf(*h.frame, kCmdOpen);
    QCOMPARE(first.start, data);
    QCOMPARE(first.startBox, data);
    QCOMPARE(first.moved, data + QStringLiteral("/Papers"));
    QCOMPARE(first.movedBox, data + QStringLiteral("/Papers"));
  }

  // The file tree, with the data folder inside the home folder: it lists the
  // data folder and its drive box shows the home folder, not "/"; going up out of
  // the home folder the box shows "/", and choosing the home folder in the box
  // lists it with the box showing it.
  void fileTreeStartsInTheDataFolderAndItsDriveBoxFollows() {
    Harness h;
    ScriptedMessageBox box;
    const QString home = ToQString(h.Folder()) + QStringLiteral("/home");
    const QString data = home + QStringLiteral("/QibData");
    QVERIFY(QDir(data).mkpath(QStringLiteral("Papers")));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    h.Set(u"QibDataFile", u"DisplayFileTree", u"1");
    h.Set(u"QibDataFile", u"InitialDir", data.toStdU16String());
    QCOMPARE(h.Start(), 0);
    QStringList roots, boxes;
    WhenDialog(QStringLiteral("QibFileTree"), [&](QDialog* d) {
      auto* tree = FindControl<QTreeWidget>(d, kCtlTreeView);
      auto* drives = FindControl<QComboBox>(d, kCtlTreeDrive);
      auto* up = FindControl<QPushButton>(d, kCtlTreeUp);
      auto note = [&] {
        roots << tree->topLevelItem(0)->text(0);
        boxes << drives->currentText();
      };
      note();
      up->click();
      note();
      up->click();
      note();
      drives->setCurrentIndex(drives->findText(home));
      emit drives->activated(drives->currentIndex());
      note();
      d->reject();
    });
    h.frame->routeCommand(kCmdOpen);
    qputenv("HOME", oldHome);
    const QString outside = ToQString(h.Folder());
    QCOMPARE(roots, QStringList({data, home, outside, home}));
    QCOMPARE(boxes, QStringList({home, home, QStringLiteral("/"), home}));
  }
};

QTEST_MAIN(OpenDialogTest)
#include "qttest_opendialog.moc"
