// Qt's own texts in the Japanese interface: message box buttons and the file
// dialog's labels, buttons and columns in Japanese, the detail columns wide
// enough for what they show, and a file dialog whose start folder is missing.
// The program runs here as on the system it was written for, in a Japanese
// locale; pictures of the box and the dialog go to screenshots/.
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>

#include "core/messages.h"
#include "platform/qt/filedialog_qt.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/translations_qt.h"
#include "tests/qt_screenshots.h"

using qib::testing::SaveScreenshot;

using namespace qib;

namespace {

// Runs `step` on the modal dialog once it is up; `step` must close it.
void WhenModalShows(std::function<void(QDialog*)> step, int triesLeft = 300) {
  // The check runs again every 10 ms, up to 300 more tries, until a visible modal dialog is up. If
  // none appears, it stops without calling `step`.
  QTimer::singleShot(10, [step, triesLeft] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dlg != nullptr && dlg->isVisible()) {
      step(dlg);
      // A failed QVERIFY or QCOMPARE returns from `step` before the dialog is closed. Rejecting it
      // here lets the blocking call return, so the test does not hang.
      if (QTest::currentTestFailed() && dlg->isVisible()) dlg->reject();
    } else if (triesLeft > 0) {
      WhenModalShows(step, triesLeft - 1);
    }
  });
}

// On failure QVERIFY returns from this helper only. The file is closed when `file` goes out of
// scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Whether every cell of the size, type and date columns fits its column whole
// (item views elide a text wider than the column less the text margins).
bool DetailColumnsFit(QFileDialog* dlg, QString& first) {
  // "treeView" is the object name of the detail view inside Qt's own non-native file dialog.
  auto* view = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = qobject_cast<QFileSystemModel*>(view->model());
  const QModelIndex root = view->rootIndex();
  // The text margin on each side is the focus frame margin plus one, as the test's own comment
  // says item views lay text out. Twice this is added to the text width.
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  for (int row = 0; row < model->rowCount(root); ++row) {
    // Columns 1 to 3 are size, type and date. The name column is left out.
    for (int column = 1; column <= 3; ++column) {
      const QString text = model->index(row, column, root).data().toString();
      const int need = view->fontMetrics().horizontalAdvance(text) + 2 * margin;
      // For example, a text 90 pixels wide with a margin of 3 needs 96 and fails in a column of
      // 95. The first misfit is reported and checking stops there.
      if (need > view->header()->sectionSize(column)) {
        first = QStringLiteral("%1 needs %2, column %3 has %4")
                    .arg(text).arg(need).arg(column).arg(view->header()->sectionSize(column));
        return false;
      }
    }
  }
  return true;
}

}  // namespace

class QtTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The translations must be in place before any box or dialog is built. The folder holds one
    // .txt file, one .csv file and one subfolder, three entries in all.
    QVERIFY(InstallQtTranslations());
    InstallQtMessageBoxHook();
    QVERIFY(dir_.isValid());
    WriteFile(dir_.filePath(QStringLiteral("paper.txt")), "text");
    WriteFile(dir_.filePath(QStringLiteral("refs.csv")), "a,b\n");
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("Backup")));
  }

  void messageBoxButtonsAreJapanese() {
    QStringList texts;
    WhenModalShows([&texts](QDialog* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      QVERIFY(box != nullptr);
      for (auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) texts << box->button(button)->text();
      QVERIFY(SaveScreenshot(box, QStringLiteral("messagebox_yesnocancel.png")));
      box->button(QMessageBox::Cancel)->click();
    });
    // A default flag of 0 leaves the first button as the default. Clicking Cancel must return
    // kIdCancel.
    QCOMPARE(ShowMessage(nullptr, kMsgSaveChangedRecord, kMsgKindYesNoCancel, 0), kIdCancel);
    QCOMPARE(texts, QStringList({QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"), QStringLiteral("キャンセル")}));
  }

  void fileDialogIsJapaneseAndItsColumnsFit() {
    FileDialogRequest request;
    request.title = u"ﾃｷｽﾄﾌｧｲﾙをｵｰﾌﾟﾝする";
    request.initialFolder = dir_.path().toStdU16String();
    request.filters = {{u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)", u"*.txt"}, {u"全ﾌｧｲﾙ (*.*)", u"*.*"}};
    // The three rows expected below depend on the all-files filter being the one applied, since
    // the text-file filter would hide refs.csv.
    request.filterIndex = 2;
    WhenModalShows([this](QDialog* d) {
      auto* dlg = qobject_cast<QFileDialog*>(d);
      QVERIFY(dlg != nullptr);
      QCOMPARE(dlg->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("アドレス:"));
      QCOMPARE(dlg->findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(), QStringLiteral("ファイル名(&N):"));
      QCOMPARE(dlg->findChild<QLabel*>(QStringLiteral("fileTypeLabel"))->text(), QStringLiteral("ファイルの種類:"));
      auto* buttons = dlg->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("開く(&O)"));
      QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
      auto* view = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
      auto* model = qobject_cast<QFileSystemModel*>(view->model());
      QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("サイズ"));
      // QFileSystemModel fills its rows in the background, so the count is retried until it
      // reaches 3.
      QTRY_COMPARE(model->rowCount(view->rootIndex()), 3);
      const QModelIndex folder = model->index(dir_.filePath(QStringLiteral("Backup")), 2);
      QCOMPARE(folder.data().toString(), QStringLiteral("フォルダ"));
      QString misfit;
      // Column widths can change after the rows load, so the fit is retried, and the first misfit
      // text is shown on failure.
      QTRY_VERIFY2(DetailColumnsFit(dlg, misfit), qPrintable(misfit));
      QVERIFY(SaveScreenshot(dlg, QStringLiteral("filedialog_open.png")));
      dlg->reject();
    });
    FileDialogResult result;
    QCOMPARE(ShowQtFileDialog(request, result), 0);
  }

  void saveDialogButtonIsJapanese() {
    FileDialogRequest request;
    request.kind = FileDialogKind::kSave;
    request.initialFolder = dir_.path().toStdU16String();
    QString text;
    WhenModalShows([&text](QDialog* d) {
      auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      text = buttons->button(QDialogButtonBox::Save)->text();
      d->reject();
    });
    FileDialogResult result;
    QCOMPARE(ShowQtFileDialog(request, result), 0);
    QCOMPARE(text, QStringLiteral("保存(&S)"));
  }

  // A start folder not made yet opens its nearest existing parent, and no
  // folder's name is ever proposed as the file name.
  void missingStartFolderOpensItsNearestParent_data() {
    // The first three rows name start folders that do not exist inside the test folder. The last
    // row starts in the test folder itself and proposes the existing folder Backup as the file
    // name. Every row expects the test folder to be shown with an empty file name.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("name");
    QTest::newRow("data folder") << QStringLiteral("QibData") << QString();
    QTest::newRow("document folder") << QStringLiteral("My Document") << QString();
    QTest::newRow("two levels") << QStringLiteral("a/b") << QString();
    QTest::newRow("folder as name") << QString() << QStringLiteral("Backup");
  }
  void missingStartFolderOpensItsNearestParent() {
    QFETCH(QString, start);
    QFETCH(QString, name);
    FileDialogRequest request;
    // An empty `start` means the test folder itself.
    request.initialFolder = (start.isEmpty() ? dir_.path() : dir_.filePath(start)).toStdU16String();
    request.initialName = name.toStdU16String();
    // "(not shown)" makes the final comparison fail if the dialog never appeared, instead of
    // passing on an empty name.
    QString folder, proposed = QStringLiteral("(not shown)");
    WhenModalShows([&](QDialog* d) {
      auto* dlg = qobject_cast<QFileDialog*>(d);
      folder = dlg->directory().absolutePath();
      proposed = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      dlg->reject();
    });
    FileDialogResult result;
    QCOMPARE(ShowQtFileDialog(request, result), 0);
    QCOMPARE(folder, QDir(dir_.path()).absolutePath());
    QCOMPARE(proposed, QString());
  }

 private:
  // One temporary folder is shared by all slots and removed when the test object is destroyed.
  QTemporaryDir dir_;
};

int main(int argc, char** argv) {
  ::setenv("LC_ALL", "ja_JP.UTF-8", 1);  // the users' system: Japanese
  // LC_ALL is set before QApplication is built, so Qt reads the Japanese locale from the start.
  QApplication app(argc, argv);
  QtTextsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qttest_qttexts.moc"
