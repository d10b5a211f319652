// The add-ins' dialogs driven by control ids: QibSetListAddin (the message, the
// file, the clipboard question 318 and the controls it disables, messages 312
// and 70 on OK, the browse button and the topic of its file dialog, Help 354)
// and QibSetRecordAddin (the preset mode, help first as 2, Help 373), each
// through the add-in state's hooks.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "core/messages.h"
#include "import/ui/addindialogs.h"
#include "platform/filedialog.h"
#include "platform/scripted_hooks.h"
#include "tests/qt_dialog_driver.h"

using namespace qib;
using qib::testing::ModalDriver;

// Each private slot below is a separate test case run by QTEST_MAIN, and init runs before each of
// them.
class AddinDialogsTest : public QObject {
  Q_OBJECT

  std::vector<int> helpTopics_;
  AddinState addin_;
  FolderState folders_;
  QTemporaryDir dir_;

  // Writes a small record file into the temporary folder on each call and returns its path as
  // UTF-16, the form the dialog values use.
  std::u16string ExistingFile() {
    const QString path = dir_.filePath(QStringLiteral("records.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("1=A\nEND\n");
    return path.toStdU16String();
  }
  // at() throws when fewer boxes were shown, instead of reading past the calls.
  static std::u16string Shown(const ScriptedMessageBox& boxes, size_t i) { return boxes.calls().at(i).text; }

 private slots:
  void init() {
    helpTopics_.clear();
    folders_.documentFolder = dir_.path().toStdU16String();
    folders_.settingsFile = dir_.filePath(QStringLiteral("Qib.ini")).toStdU16String();
    // Dialogs are installed again for every test so the help callback feeds this test's cleared
    // helpTopics_.
    InstallAddinDialogs(addin_, &folders_, [this](int topic) { helpTopics_.push_back(topic); });
  }

  void listAddinChecksTheFileAndAsksBeforeTheClipboard() {
    ScriptedMessageBox boxes;
    const std::u16string existing = ExistingFile();
    ModalDriver driver;
    // The handler is queued before setListAddin, which blocks until the dialog closes; the driver
    // hands the dialog to it while it is modal.
    driver.On("QibSetListAddin", [&](QWidget* d) {
      QCOMPARE(d->windowTitle(), QStringLiteral("新規ﾚｺｰﾄﾞとして読み込みを行います"));
      QCOMPARE(FindControl<QLabel>(d, kCtlAddinMessage)->text(), QStringLiteral("Records of the service"));
      auto* file = FindControl<QLineEdit>(d, kCtlAddinImportFile);
      auto* clipboard = FindControl<QCheckBox>(d, kCtlAddinClipboard);
      auto* remove = FindControl<QCheckBox>(d, kCtlAddinDeleteFile);
      auto* browse = FindControl<QPushButton>(d, kCtlAddinBrowse);
      QCOMPARE(file->text(), QString());
      QVERIFY(remove->isChecked());
      QVERIFY(!FindControl<QCheckBox>(d, kCtlAddinExclude)->isChecked());
      QVERIFY(!FindControl<QCheckBox>(d, kCtlAddinSetOptions)->isChecked());
      QCOMPARE(clipboard->text(), QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞ(&L)から読み込む"));
      QCOMPARE(remove->text(), QStringLiteral("読み終わった読み込みﾌｧｲﾙを自動的に削除する(&D)"));
      // OK with no name: 312; with a missing file: 70; the dialog stays.
      FindControl<QPushButton>(d, kCtlOk)->click();
      // The first OK, with an empty name, shows exactly one message.
      QCOMPARE(boxes.calls().size(), size_t(1));
      QCOMPARE(Shown(boxes, 0), LoadMessageText(kMsgBadFileName));
      file->setText(QStringLiteral("/nowhere/records.txt"));
      FindControl<QPushButton>(d, kCtlOk)->click();
      QCOMPARE(Shown(boxes, 1), LoadMessageText(kMsgFileMissing));
      QVERIFY(d->isVisible());
      QVERIFY(file->hasFocus() || !QApplication::focusWidget());
      // The clipboard: No keeps the file; Yes ticks it and disables the file's controls.
      boxes.Answer(kIdNo);
      clipboard->click();
      QCOMPARE(Shown(boxes, 2), LoadMessageText(kMsgSwitchToClipboard));
      QVERIFY(!clipboard->isChecked());
      QVERIFY(file->isEnabled() && browse->isEnabled() && remove->isEnabled());
      boxes.Answer(kIdYes);
      clipboard->click();
      QVERIFY(clipboard->isChecked());
      QVERIFY(!file->isEnabled() && !browse->isEnabled() && !remove->isEnabled());
      // Unticking asks nothing.
      clipboard->click();
      // Four messages in all: the two from OK and the two clipboard questions; unticking added
      // none.
      QCOMPARE(boxes.calls().size(), size_t(4));
      QVERIFY(file->isEnabled());
      // Help is clicked once here, the two boxes are ticked, and the existing file lets the last
      // OK close the dialog, giving the values checked below.
      FindControl<QPushButton>(d, kCtlHelp)->click();
      FindControl<QCheckBox>(d, kCtlAddinExclude)->click();
      FindControl<QCheckBox>(d, kCtlAddinSetOptions)->click();
      file->setText(QString::fromStdU16String(existing));
      FindControl<QPushButton>(d, kCtlOk)->click();
    });
    ListAddinDialogValues values;
    values.message = u"Records of the service";
    values.deleteFile = true;
    QVERIFY(addin_.dialogs.setListAddin(nullptr, values));
    QCOMPARE(values.importFile, existing);
    QVERIFY(!values.fromClipboard);
    QVERIFY(values.excludeDuplicates);
    QVERIFY(values.setOptionsFirst);
    QVERIFY(values.deleteFile);
    // Only the Help click reached the callback, so there is exactly one topic.
    QCOMPARE(helpTopics_, std::vector<int>{kHelpListAddin});
  }

  void listAddinBrowsesAndTakesTheClipboardWithoutAName() {
    ScriptedMessageBox boxes;
    ScriptedFileDialog files;
    const std::u16string existing = ExistingFile();
    // The scripted file dialog returns the existing file, so Browse fills the line edit with it.
    files.Choose(existing);
    ModalDriver driver;
    driver.On("QibSetListAddin", [&](QWidget* d) {
      FindControl<QPushButton>(d, kCtlAddinBrowse)->click();
      QCOMPARE(FindControl<QLineEdit>(d, kCtlAddinImportFile)->text(), QString::fromStdU16String(existing));
      FindControl<QPushButton>(d, kCtlCancel)->click();
    });
    ListAddinDialogValues values;
    // Cancel makes setListAddin return false.
    QVERIFY(!addin_.dialogs.setListAddin(nullptr, values));
    QCOMPARE(files.calls().size(), size_t(1));
    QVERIFY(files.calls()[0].title == u"ﾃｷｽﾄﾌｧｲﾙをｵｰﾌﾟﾝする");
    // A clipboard source needs no file name.
    driver.On("QibSetListAddin", [&](QWidget* d) {
      QVERIFY(FindControl<QCheckBox>(d, kCtlAddinClipboard)->isChecked());
      QVERIFY(!FindControl<QLineEdit>(d, kCtlAddinImportFile)->isEnabled());
      FindControl<QPushButton>(d, kCtlOk)->click();
    });
    // With fromClipboard preset, the dialog opens ticked with the file controls disabled, and OK
    // passes without a name and without any message.
    values.fromClipboard = true;
    QVERIFY(addin_.dialogs.setListAddin(nullptr, values));
    QVERIFY(values.fromClipboard);
    QVERIFY(boxes.calls().empty());
  }

  // The browse button's file dialog has no topic of its own: its Help opens the
  // dialog's topic, not one that an earlier file command left behind.
  void listAddinBrowseOpensTheDialogsTopic() {
    ScriptedFileDialog files;
    files.Cancel();
    // The stale value must not reach the browse dialog, whose topic is checked to be the list
    // add-in's own.
    folders_.helpContextId = 516;  // as saving a partial file leaves it
    ModalDriver driver;
    driver.On("QibSetListAddin", [&](QWidget* d) {
      FindControl<QPushButton>(d, kCtlAddinBrowse)->click();
      FindControl<QPushButton>(d, kCtlCancel)->click();
    });
    ListAddinDialogValues values;
    QVERIFY(!addin_.dialogs.setListAddin(nullptr, values));
    QCOMPARE(files.calls().size(), size_t(1));
    QCOMPARE(files.calls()[0].helpContextId, kHelpListAddin);
  }

  void recordAddinPresetsAndHelpFirst() {
    ModalDriver driver;
    driver.On("QibSetRecordAddin", [&](QWidget* d) {
      QCOMPARE(d->windowTitle(), QStringLiteral("ﾚｺｰﾄﾞ画面からのｱﾄﾞｲﾝ機能"));
      auto* read = FindControl<QRadioButton>(d, kCtlAddinModeRead);
      auto* show = FindControl<QRadioButton>(d, kCtlAddinModeShow);
      QCOMPARE(read->text(), QStringLiteral("現在のﾚｺｰﾄﾞの詳細ﾃﾞｰﾀを読み込む(&R)"));
      QCOMPARE(show->text(), QStringLiteral("現在のﾚｺｰﾄﾞをWeb上に表示する(&S)"));
      // The kAddinModeShow preset opens with the show button checked.
      QVERIFY(show->isChecked());
      QVERIFY(!read->isChecked());
      auto* help = FindControl<QCheckBox>(d, kCtlAddinHelpFirst);
      QCOMPARE(help->text(), QStringLiteral("ﾍﾙﾌﾟ情報があれば、最初に起動した時点で表示する(&S)"));
      QVERIFY(!help->isChecked());
      QVERIFY(!FindControl<QCheckBox>(d, kCtlAddinSetOptions)->isChecked());
      // Ticking help first and choosing read are what change values.mode and values.helpFirst,
      // checked after the dialog closes.
      help->click();
      read->click();
      FindControl<QPushButton>(d, kCtlHelp)->click();
      FindControl<QPushButton>(d, kCtlOk)->click();
    });
    RecordAddinDialogValues values;
    values.mode = kAddinModeShow;
    QVERIFY(addin_.dialogs.setRecordAddin(nullptr, values));
    QCOMPARE(values.mode, kAddinModeRead);
    QCOMPARE(values.helpFirst, kAddinHelpFirst);
    QVERIFY(!values.setOptionsFirst);
    QCOMPARE(helpTopics_, std::vector<int>{kHelpRecordAddin});
    // The read preset, and Cancel.
    driver.On("QibSetRecordAddin", [&](QWidget* d) {
      // With default values the read button is checked, and Cancel makes setRecordAddin return
      // false.
      QVERIFY(FindControl<QRadioButton>(d, kCtlAddinModeRead)->isChecked());
      FindControl<QPushButton>(d, kCtlCancel)->click();
    });
    values = RecordAddinDialogValues{};
    QVERIFY(!addin_.dialogs.setRecordAddin(nullptr, values));
  }
};

// Creates the application the dialogs need and runs each private slot, with init before each one.
QTEST_MAIN(AddinDialogsTest)
#include "qttest_addindialogs.moc"
