// QibFormatTransfer driven through its controls: the item button, the separator
// radios and the first-record flag, defaults, validation on OK and the
// [QibTransferFile] keys written in every case; EditUntaggedOutputFormat's result.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "export/ui/formattransfer.h"
#include "core/messages.h"
#include "settings/settingsnames.h"
#include "platform/clipboard.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"

#include "tests/qt_dialog_driver.h"

using namespace qib;
using qib::testing::WhenDialogShows;
using qib::testing::Control;

class FormatTransferTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  UntaggedLayout layout_;
  FormatTransferContext context_;
  int beeps_ = 0;

  std::u16string StoredOrder() {
    std::u16string out;
    GetProfileString(kSecQibTransferFile, kKeyQibTransferFormat, u"<none>", out, 80, context_.settingsFile);
    return out;
  }
  int StoredSeparator() {
    return GetProfileInt(kSecQibTransferFile, kKeyQibTransferSeparator, -1, context_.settingsFile);
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    context_.settingsFile = (dir_.path() + QStringLiteral("/Qib.ini")).toStdU16String();
    QFile::remove(QString::fromStdU16String(context_.settingsFile));
    layout_ = UntaggedLayout();
    context_.layout = &layout_;
    beeps_ = 0;
    context_.beep = [this] { ++beeps_; };
  }

  // The item button pastes the chosen letter at the caret and leaves it on the
  // clipboard; CSV offers the import flag, OK takes order, kind and flag.
  void itemButtonSeparatorAndFlag() {
    ScriptedClipboard clipboard;
    ScriptedMessageBox boxes;
    WhenDialogShows("QibFormatTransfer", [](QDialog* d) {
      auto* edit = Control<QLineEdit>(d, kIdTransferOrderEdit);
      QCOMPARE(edit->text(), QStringLiteral("DATSYKCLGRMNU"));
      QCOMPARE(Control<QComboBox>(d, kIdTransferItemCombo)->count(), 18);
      QCOMPARE(Control<QComboBox>(d, kIdTransferItemCombo)->currentText(), QStringLiteral("Author(s)"));
      QVERIFY(!Control<QCheckBox>(d, kIdTransferFirstRecord)->isVisible());
      QVERIFY(!Control<QCheckBox>(d, kIdTransferIncludeDeleted)->isVisible());
      edit->setText(QStringLiteral("DTS"));
      edit->setCursorPosition(1);
      Control<QComboBox>(d, kIdTransferItemCombo)->setCurrentIndex(1);
      Control<QPushButton>(d, kIdTransferItemButton)->click();
      QCOMPARE(edit->text(), QStringLiteral("DATS"));
      Control<QRadioButton>(d, kIdTransferCsv)->click();
      auto* flag = Control<QCheckBox>(d, kIdTransferFirstRecord);
      QVERIFY(flag->isVisible());
      QCOMPARE(flag->text(), QStringLiteral("先頭のﾚｺｰﾄﾞを無視して読み込む(&F)"));
      flag->setChecked(true);
      Control<QPushButton>(d, kCtlOk)->click();
    });
    QCOMPARE(ShowFormatTransferDialog(nullptr, context_, kTransferUseImport), 1);
    QVERIFY(clipboard.content.has_text);
    QVERIFY(clipboard.content.text == u"A");
    QVERIFY(layout_.order == u"DATS");
    QCOMPARE(layout_.separator, kUntaggedCsv);
    QCOMPARE(layout_.ignoreFirstRecord, 1);
    QVERIFY(StoredOrder() == u"DATS");
    QCOMPARE(StoredSeparator(), 3);
    QVERIFY(boxes.calls().empty());
  }

  // Choosing the kind already chosen beeps; newline and "|" clear the flag.
  void sameRadioBeepsAndNewlineClearsFlag() {
    layout_.separator = kUntaggedTab;
    layout_.ignoreFirstRecord = 1;
    WhenDialogShows("QibFormatTransfer", [this](QDialog* d) {
      Control<QRadioButton>(d, kIdTransferTab)->click();
      QCOMPARE(beeps_, 1);
      QVERIFY(Control<QCheckBox>(d, kIdTransferFirstRecord)->isChecked());
      Control<QRadioButton>(d, kIdTransferBar)->click();
      QVERIFY(!Control<QCheckBox>(d, kIdTransferFirstRecord)->isVisible());
      Control<QRadioButton>(d, kIdTransferTab)->click();
      QVERIFY(!Control<QCheckBox>(d, kIdTransferFirstRecord)->isChecked());
      QCOMPARE(beeps_, 1);
      Control<QPushButton>(d, kCtlOk)->click();
    });
    QCOMPARE(ShowFormatTransferDialog(nullptr, context_, kTransferUseImport), 1);
    QCOMPARE(layout_.separator, kUntaggedTab);
    QCOMPARE(layout_.ignoreFirstRecord, 0);
  }

  // The export's "write the item names" and the import's "ignore the first
  // record" are two choices: each use of the dialog shows and sets its own only.
  void exportNamesAndImportIgnoreAreApart() {
    layout_.separator = kUntaggedCsv;
    auto tick = [](bool shown, bool wanted) {
      WhenDialogShows("QibFormatTransfer", [shown, wanted](QDialog* d) {
        auto* flag = Control<QCheckBox>(d, kIdTransferFirstRecord);
        const bool was = flag->isChecked();
        flag->setChecked(wanted);
        Control<QPushButton>(d, kCtlOk)->click();
        QCOMPARE(was, shown);
      });
    };
    std::u16string order;
    tick(false, true);
    QCOMPARE(EditUntaggedOutputFormat(nullptr, context_, order, 1), kUntaggedCsv + 8);
    tick(false, true);  // the export's tick is not shown to the import
    QCOMPARE(ShowFormatTransferDialog(nullptr, context_, kTransferUseImport), 1);
    tick(true, false);  // the export still shows its own; clearing it...
    QCOMPARE(EditUntaggedOutputFormat(nullptr, context_, order, 1), kUntaggedCsv);
    tick(true, true);  // ...leaves the import's tick
    QCOMPARE(ShowFormatTransferDialog(nullptr, context_, kTransferUseImport), 1);
    tick(false, false);
    QCOMPARE(EditUntaggedOutputFormat(nullptr, context_, order, 1), kUntaggedCsv);
  }

  // A refused order closes the dialog with 0, keeps the setting and still writes it.
  void refusedOrderKeepsSettingAndWritesIt() {
    ScriptedMessageBox boxes;
    layout_.order = u"DATS";
    WhenDialogShows("QibFormatTransfer", [](QDialog* d) {
      Control<QLineEdit>(d, kIdTransferOrderEdit)->setText(QStringLiteral("ATZ"));
      Control<QRadioButton>(d, kIdTransferTab)->click();
      Control<QPushButton>(d, kCtlOk)->click();
    });
    QCOMPARE(ShowFormatTransferDialog(nullptr, context_, kTransferUseImport), 0);
    QCOMPARE(boxes.calls().size(), size_t{1});
    QVERIFY(boxes.calls()[0].text == LoadMessageText(kMsgBadFieldDesignation));
    QVERIFY(layout_.order == u"DATS");
    QCOMPARE(layout_.separator, kUntaggedNewline);
    QVERIFY(StoredOrder() == u"DATS");
    QCOMPARE(StoredSeparator(), 0);
  }

  // Defaults restore the order and the newline kind without a beep.
  void restoreDefaults() {
    layout_.order = u"AT";
    layout_.separator = kUntaggedBar;
    WhenDialogShows("QibFormatTransfer", [this](QDialog* d) {
      Control<QPushButton>(d, kIdTransferDefaults)->click();
      QCOMPARE(Control<QLineEdit>(d, kIdTransferOrderEdit)->text(), QStringLiteral("DATSYKCLGRMNU"));
      QVERIFY(Control<QRadioButton>(d, kIdTransferNewline)->isChecked());
      Control<QPushButton>(d, kIdTransferDefaults)->click();
      QCOMPARE(beeps_, 0);
      Control<QPushButton>(d, kCtlOk)->click();
    });
    QCOMPARE(ShowFormatTransferDialog(nullptr, context_, kTransferUseImport), 1);
    QVERIFY(layout_.order == kDefaultFieldOrder);
    QCOMPARE(layout_.separator, kUntaggedNewline);
  }

  // The export's entry: separator + 4 x deleted + 8 x names; an empty setting
  // starts from the default; Cancel gives -1.
  void exportEntry() {
    layout_.order.clear();
    WhenDialogShows("QibFormatTransfer", [](QDialog* d) {
      QCOMPARE(Control<QLineEdit>(d, kIdTransferOrderEdit)->text(), QStringLiteral("DATSYKCLGRMNU"));
      QVERIFY(Control<QCheckBox>(d, kIdTransferIncludeDeleted)->isVisible());
      Control<QRadioButton>(d, kIdTransferTab)->click();
      auto* flag = Control<QCheckBox>(d, kIdTransferFirstRecord);
      QCOMPARE(flag->text(), QStringLiteral("ﾌｧｲﾙの先頭に項目名を書き込む(&F)"));
      flag->setChecked(true);
      Control<QCheckBox>(d, kIdTransferIncludeDeleted)->setChecked(true);
      Control<QPushButton>(d, kCtlOk)->click();
    });
    std::u16string order;
    QCOMPARE(EditUntaggedOutputFormat(nullptr, context_, order, 1), 1 + 4 + 8);
    QVERIFY(order == kDefaultFieldOrder);

    WhenDialogShows("QibFormatTransfer", [](QDialog* d) { Control<QPushButton>(d, kCtlCancel)->click(); });
    QCOMPARE(EditUntaggedOutputFormat(nullptr, context_, order, 1), -1);
  }
};

QTEST_MAIN(FormatTransferTest)
#include "qttest_formattransfer.moc"
