// The common file dialogs on the Qt hook: each dialog opens as a non-native
// QFileDialog with its filter list, encoding box and check box; a name is typed
// and accepted, and the engine function sees the chosen file.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <fstream>
#include <functional>

#include "core/messages.h"
#include "core/ui/dialogids.h"
#include "settings/folders.h"
#include "settings/settings.h"
#include "storage/ui/startupfiledialog.h"
#include "platform/qt/captionwidth.h"
#include "platform/qt/filedialog_qt.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/translations_qt.h"
#include "platform/scripted_hooks.h"

using namespace qib;

namespace {

// Runs `check` on the first modal dialog once it is up (polling, so it works
// whatever the order of the events that show it).
void WhenDialogShows(std::function<void(QDialog*)> check, int triesLeft = 100) {
  QTimer::singleShot(20, [check, triesLeft] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dlg == nullptr || !dlg->isVisible()) {
      if (triesLeft > 0) WhenDialogShows(check, triesLeft - 1);
      return;
    }
    check(dlg);
  });
}

// Runs `check` on the first message box once it is up; when none comes up, the
// modal dialog in its place is closed.
void WhenMessageBoxShows(std::function<void(QMessageBox*)> check, int triesLeft = 100) {
  QTimer::singleShot(20, [check, triesLeft] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
      if (triesLeft > 0) WhenMessageBoxShows(check, triesLeft - 1);
      else if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
      return;
    }
    check(box);
  });
}

// Types a name into the file dialog and accepts it.
void TypeAndAccept(QFileDialog* dlg, const QString& name) {
  auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(edit != nullptr);
  edit->clear();
  QTest::keyClicks(edit, name);
  static_cast<QDialog*>(dlg)->accept();  // QFileDialog's own accept, through the public slot
}

// The program's own Qt message boxes in place of the scripted ones while it lives.
struct QtMessageBoxes {
  MessageBoxHook previous = SetMessageBoxHook(&ShowQtMessageBox);
  ~QtMessageBoxes() { SetMessageBoxHook(std::move(previous)); }
};

}  // namespace

class FileDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    InstallQtFileDialogHook();
    QVERIFY(dir_.isValid());
    state_.settingsFolder = dir_.path().toStdU16String();
    state_.settingsFile = (dir_.path() + QStringLiteral("/Qib.ini")).toStdU16String();
    state_.dataFolder = state_.settingsFolder;
    state_.documentFolder = state_.settingsFolder;
    state_.linkFolderPath = state_.settingsFolder;
    std::ofstream((dir_.path() + QStringLiteral("/Mylib.qib")).toStdString()) << "x";
    std::ofstream((dir_.path() + QStringLiteral("/notes.TXT")).toStdString()) << "x";
  }

  void patternsMatchEitherCase() {
    QCOMPARE(QtFilterPattern(u"*.*"), QStringLiteral("*"));
    QCOMPARE(QtFilterPattern(u"*.qib"), QStringLiteral("*.[qQ][iI][bB]"));
    QCOMPARE(QtFilterPattern(u"*.txt;*.tex"), QStringLiteral("*.[tT][xX][tT] *.[tT][eE][xX]"));
  }

  void databaseOpenDialog() {
    bool seen = false;
    WhenDialogShows([&](QDialog* d) {
      auto* dlg = qobject_cast<QFileDialog*>(d);
      QVERIFY(dlg != nullptr);
      seen = true;
      QCOMPARE(dlg->objectName(), QStringLiteral("QibGetMainFileName"));
      QCOMPARE(dlg->windowTitle(), QStringLiteral("文献ﾌｧｲﾙをｵｰﾌﾟﾝする"));
      QVERIFY(dlg->testOption(QFileDialog::DontUseNativeDialog));
      QCOMPARE(dlg->nameFilters(), QStringList({QStringLiteral("文献ﾌｧｲﾙ (*.qib) (*.[qQ][iI][bB])"),
                                               QStringLiteral("部分ﾌｧｲﾙ (*.prt) (*.[pP][rR][tT])")}));
      auto* tree = dlg->findChild<QCheckBox*>(QStringLiteral("119"));
      QVERIFY(tree != nullptr);
      QVERIFY(tree->isChecked());
      tree->click();
      TypeAndAccept(dlg, QStringLiteral("Mylib.qib"));
    });
    DatabaseFile db;
    QCOMPARE(ChooseDatabaseFile(state_, nullptr, db, 1), kDatabaseChosen);
    QVERIFY(seen);
    QCOMPARE(QString::fromStdU16String(db.chosenPath), dir_.path() + QStringLiteral("/Mylib.qib"));
    QCOMPARE(GetDisplayFileTree(state_.settingsFile), 0);
  }

  void databaseCreateDialog() {
    ScriptedMessageBox boxes;
    boxes.Answer(kIdYes);  // create the file that does not exist yet
    WhenDialogShows([&](QDialog* d) {
      auto* dlg = qobject_cast<QFileDialog*>(d);
      QVERIFY(dlg != nullptr);
      QCOMPARE(dlg->acceptMode(), QFileDialog::AcceptSave);
      QCOMPARE(dlg->defaultSuffix(), QStringLiteral("qib"));
      QCOMPARE(dlg->nameFilters().size(), 2);
      QCOMPARE(dlg->nameFilters().at(1), QStringLiteral("全ﾌｧｲﾙ (*.*) (*)"));
      TypeAndAccept(dlg, QStringLiteral("Fresh"));
    });
    DatabaseFile db;
    QCOMPARE(ChooseNewDatabaseFile(state_, nullptr, db), kDatabaseChosen);
    QCOMPARE(QString::fromStdU16String(db.main.path), dir_.path() + QStringLiteral("/Fresh.qib"));
    QCOMPARE(static_cast<int>(boxes.calls().size()), 1);
    QVERIFY(boxes.calls()[0].text.find(u"Fresh.qib") != std::u16string::npos);
  }

  // The dialog's questions are about the name the database gets: "lower" is
  // created as Lower.qib, and "mylib.qib" is the existing Mylib.qib, which the
  // dialog offers to replace and the program then refuses with message 16.
  void databaseCreateDialogAsksAboutTheDerivedName() {
    {
      ScriptedMessageBox boxes;
      boxes.Answer(kIdYes);
      WhenDialogShows([](QDialog* d) { TypeAndAccept(qobject_cast<QFileDialog*>(d), QStringLiteral("lower")); });
      DatabaseFile db;
      QCOMPARE(ChooseNewDatabaseFile(state_, nullptr, db), kDatabaseChosen);
      QCOMPARE(static_cast<int>(boxes.calls().size()), 1);
      QVERIFY(boxes.calls()[0].text.rfind(u"Lower.qib\n", 0) == 0);
    }
    {
      ScriptedMessageBox boxes;
      boxes.Answer(kIdYes);  // replace it
      boxes.Answer(kIdOk);
      WhenDialogShows([](QDialog* d) { TypeAndAccept(qobject_cast<QFileDialog*>(d), QStringLiteral("mylib.qib")); });
      DatabaseFile db;
      QCOMPARE(ChooseNewDatabaseFile(state_, nullptr, db), kDialogCancelled);
      QCOMPARE(static_cast<int>(boxes.calls().size()), 2);
      QVERIFY(boxes.calls()[0].text.rfind(u"Mylib.qib ", 0) == 0);  // "%1 already exists."
      QCOMPARE(boxes.calls()[0].buttons, MessageButtons::kYesNo);
      QVERIFY(boxes.calls()[1].text == u"Mylib.qib\n" + LoadMessageText(kMsgSameNameDatabase));
    }
  }

  void textFileDialogWithEncodingBox() {
    state_.textEncoding = TextEncoding{kTextEncodingUtf8, false};
    WhenDialogShows([&](QDialog* d) {
      auto* dlg = qobject_cast<QFileDialog*>(d);
      QVERIFY(dlg != nullptr);
      QCOMPARE(dlg->objectName(), QStringLiteral("QibOpenFileName"));
      QCOMPARE(dlg->nameFilters().size(), 3);
      QCOMPARE(dlg->nameFilters().at(0), QStringLiteral("CSVﾌｧｲﾙ (*.csv) (*.[cC][sS][vV])"));
      auto* box = dlg->findChild<QComboBox*>(QStringLiteral("252"));
      QVERIFY(box != nullptr);
      QVERIFY(box->isEnabled());
      QCOMPARE(box->count(), 4);
      QCOMPARE(box->currentIndex(), 3);  // starts at the encoding in force
      box->setCurrentIndex(1);
      dlg->selectNameFilter(dlg->nameFilters().at(1));
      TypeAndAccept(dlg, QStringLiteral("notes.TXT"));
    });
    BlockFile file;
    QCOMPARE(ChooseTextFile(state_, nullptr, file, u"ﾃｷｽﾄﾌｧｲﾙをｵｰﾌﾟﾝする", nullptr, 0, kTextFileCsv,
                            kEncodingBoxFour, 1),
             1);
    QCOMPARE(QString::fromStdU16String(file.path), dir_.path() + QStringLiteral("/notes.TXT"));
    QCOMPARE(state_.textEncoding.code, kTextEncodingUtf16);
  }

  // A save dialog asks before it creates a file that does not exist; the
  // question carries the dialog's title and shows it whole, however short its
  // text: the box is as wide as its caption needs, also once it has settled.
  void theCreateQuestionShowsTheDialogsWholeTitle() {
    const QString title = QStringLiteral("ｲﾝﾃﾞｯｸｽのﾘｽﾄｱｯﾌﾟ用ﾌｧｲﾙをｵｰﾌﾟﾝする");
    QtMessageBoxes qtMessageBoxes;
    QString asked, boxTitle;
    int width = 0, need = 0;
    WhenDialogShows([&](QDialog* d) {
      auto* dlg = qobject_cast<QFileDialog*>(d);
      QVERIFY(dlg != nullptr);
      QCOMPARE(dlg->windowTitle(), title);
      QTimer::singleShot(0, dlg, [&, dlg] { TypeAndAccept(dlg, QStringLiteral("a.txt")); });
      WhenMessageBoxShows([&, dlg](QMessageBox* box) {
        QTest::qWait(50);  // whatever the box does to its size after showing
        asked = box->text();
        boxTitle = box->windowTitle();
        width = box->width();
        need = CaptionWidthNeeded(box);
        box->button(QMessageBox::No)->click();
        QTimer::singleShot(0, dlg, &QDialog::reject);
      });
    });
    BlockFile file;
    QCOMPARE(ChooseTextFile(state_, nullptr, file, title.toStdU16String(), nullptr, 1, 0, kEncodingBoxFour, 1), 0);
    QVERIFY(asked.contains(QStringLiteral("このファイルは存在しません。")));
    QCOMPARE(boxTitle, title);
    QVERIFY2(width >= need, qPrintable(QStringLiteral("%1 wide, its caption needs %2").arg(width).arg(need)));
  }

  // Saving onto an existing file asks Qt's question in Qt's words, under the
  // dialog's title shown whole (the box is measured once it has settled); the
  // question is about the name the dialog chose, a typed name with the default
  // extension added. Yes takes the file, No goes back to the dialog.
  void theOverwriteQuestionShowsTheDialogsWholeTitle_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("replace");
    QTest::newRow("name as typed, Yes") << QStringLiteral("report.txt") << true;
    QTest::newRow("name as typed, No") << QStringLiteral("report.txt") << false;
    QTest::newRow("default extension added, Yes") << QStringLiteral("report") << true;
  }
  void theOverwriteQuestionShowsTheDialogsWholeTitle() {
    QFETCH(QString, typed);
    QFETCH(bool, replace);
    const QString title = QStringLiteral("ｲﾝﾃﾞｯｸｽのﾘｽﾄｱｯﾌﾟ用ﾌｧｲﾙをｵｰﾌﾟﾝする");
    std::ofstream((dir_.path() + QStringLiteral("/report.txt")).toStdString()) << "x";
    // The program shows Qt's own texts in Japanese.
    struct JapaneseQtTexts {
      QLocale locale;
      bool installed = InstallQtTranslations();
      ~JapaneseQtTexts() {
        delete qApp->findChild<QTranslator*>(QString(), Qt::FindDirectChildrenOnly);
        QLocale::setDefault(locale);
      }
    } japanese;
    QVERIFY(japanese.installed);
    QtMessageBoxes qtMessageBoxes;
    QString asked, boxTitle;
    int width = 0, need = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool backInTheDialog = false;
    WhenDialogShows([&](QDialog* d) {
      auto* dlg = qobject_cast<QFileDialog*>(d);
      QVERIFY(dlg != nullptr);
      QCOMPARE(dlg->windowTitle(), title);
      QTimer::singleShot(0, dlg, [&, dlg] { TypeAndAccept(dlg, typed); });
      WhenMessageBoxShows([&, dlg](QMessageBox* box) {
        QTest::qWait(50);  // whatever the box does to its size after showing
        asked = box->text();
        boxTitle = box->windowTitle();
        width = box->width();
        need = CaptionWidthNeeded(box);
        icon = box->icon();
        buttons = box->standardButtons();
        defaultButton = box->standardButton(box->defaultButton());
        box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        if (!replace) {
          QTimer::singleShot(20, dlg, [&, dlg] {
            backInTheDialog = dlg->isVisible() && QApplication::activeModalWidget() == dlg;
            dlg->reject();
          });
        }
      });
    });
    BlockFile file;
    QCOMPARE(ChooseTextFile(state_, nullptr, file, title.toStdU16String(), nullptr, 1, 0, kEncodingBoxFour, 1),
             replace ? 1 : 0);
    QCOMPARE(asked, QStringLiteral("report.txt は既に存在します。\n置き換えますか?"));
    QCOMPARE(boxTitle, title);
    QVERIFY2(width >= need, qPrintable(QStringLiteral("%1 wide, its caption needs %2").arg(width).arg(need)));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
    QCOMPARE(defaultButton, QMessageBox::No);
    if (replace) QCOMPARE(QString::fromStdU16String(file.path), dir_.path() + QStringLiteral("/report.txt"));
    else QVERIFY(backInTheDialog);
  }

  // Accepting a folder in a save dialog opens it: no question is asked, and the
  // dialog stays open in that folder.
  void aFolderIsOpenedWithoutAQuestion_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opens");
    QTest::newRow("empty name: the folder shown") << QString() << dir_.path();
    QTest::newRow("\"..\": the parent folder") << QStringLiteral("..") << QFileInfo(dir_.path()).path();
  }
  void aFolderIsOpenedWithoutAQuestion() {
    QFETCH(QString, typed);
    QFETCH(QString, opens);
    ScriptedMessageBox boxes;
    bool open = false;
    QString folder;
    WhenDialogShows([&](QDialog* d) {
      auto* dlg = qobject_cast<QFileDialog*>(d);
      QVERIFY(dlg != nullptr);
      QTimer::singleShot(0, dlg, [&, dlg] { TypeAndAccept(dlg, typed); });
      QTimer::singleShot(50, dlg, [&, dlg] {
        open = dlg->isVisible();
        folder = dlg->directory().absolutePath();
        dlg->reject();
      });
    });
    BlockFile file;
    QCOMPARE(ChooseTextFile(state_, nullptr, file, u"t", nullptr, 1, 0, kEncodingBoxFour, 1), 0);
    QVERIFY(boxes.calls().empty());
    QVERIFY(open);
    QCOMPARE(folder, QDir(opens).absolutePath());
  }

  void disabledEncodingBoxAndCancel() {
    WhenDialogShows([&](QDialog* d) {
      auto* box = d->findChild<QComboBox*>(QStringLiteral("252"));
      QVERIFY(box != nullptr);
      QVERIFY(!box->isEnabled());
      QCOMPARE(box->count(), 2);
      d->reject();
    });
    BlockFile file;
    QCOMPARE(ChooseTextFile(state_, nullptr, file, u"t", nullptr, 1, kTextFilePaper, kEncodingBoxDisabled, 1), 0);
  }

  void linkFileDialog() {
    WhenDialogShows([&](QDialog* d) {
      auto* dlg = qobject_cast<QFileDialog*>(d);
      QVERIFY(dlg != nullptr);
      QCOMPARE(dlg->nameFilters(), QStringList({QStringLiteral("全ﾌｧｲﾙ (*.*) (*)")}));
      TypeAndAccept(dlg, QStringLiteral("notes.TXT"));
    });
    std::u16string out;
    QCOMPARE(ChooseLinkFile(state_, nullptr, u"/", nullptr, out), 1);
    QCOMPARE(QString::fromStdU16String(out), dir_.path() + QStringLiteral("/notes.TXT"));
  }

  // The start-up file dialog's buttons read as every dialog's do, its Help
  // button with its access key; F1 presses it.
  void startupFileDialog() {
    int helpTopic = 0;
    QStringList buttons;
    WhenDialogShows([&](QDialog* d) {
      QCOMPARE(d->objectName(), QStringLiteral("QibSetStartupFile"));
      auto* set = d->findChild<QRadioButton*>(QStringLiteral("218"));
      auto* clear = d->findChild<QRadioButton*>(QStringLiteral("219"));
      QVERIFY(set != nullptr && clear != nullptr);
      QVERIFY(set->isChecked());
      for (int id : {kCtlOk, kCtlCancel, kCtlHelp}) {
        auto* button = FindControl<QPushButton>(d, id);
        QVERIFY(button != nullptr);
        buttons << button->text();
      }
      QTest::keyClick(d, Qt::Key_F1);
      clear->click();
      d->accept();
    });
    DatabaseFile db;
    QCOMPARE(ShowStartupFileDialog(nullptr, db, [&](int topic) { helpTopic = topic; }), -1);
    QCOMPARE(helpTopic, 405);
    QCOMPARE(buttons, QStringList({QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ"), QStringLiteral("ﾍﾙﾌﾟ(&H)")}));
    WhenDialogShows([](QDialog* d) { d->accept(); });
    QCOMPARE(ShowStartupFileDialog(nullptr, db, {}), 1);
    WhenDialogShows([](QDialog* d) { d->reject(); });
    QCOMPARE(ShowStartupFileDialog(nullptr, db, {}), 0);
  }

 private:
  QTemporaryDir dir_;
  FolderState state_;
};

QTEST_MAIN(FileDialogsTest)
#include "qttest_filedialogs.moc"
