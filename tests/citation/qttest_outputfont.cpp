// QibSetOutputFont with its real widgets, driven by control ids: the three font
// lists with the remembered choices, the size edit with its up-down control, OK
// and Cancel.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include "citation/ui/outputfontdialog.h"
#include "tests/qt_dialog_driver.h"

using namespace qib;
using qib::testing::Click;
using qib::testing::Control;
using qib::testing::WhenDialogShows;

class OutputFontTest : public QObject {
  Q_OBJECT

 private:
  static OutputFontDialogData Data() {
    OutputFontDialogData data;
    data.names[0] = {u"Times New Roman", u"Arial"};
    data.names[1] = {u"ＭＳ 明朝", u"ＭＳ ゴシック", u"游明朝"};
    data.names[2] = {u"Times Greek"};
    data.chosen = {1, 2, 0};
    data.size = 12;
    return data;
  }

 private slots:
  void ShowsTheTablesWithTheRememberedChoices() {
    OutputFontDialogData data = Data();
    int topic = 0;
    WhenDialogShows(QStringLiteral("QibSetOutputFont"), [&](QDialog* d) {
      QCOMPARE(d->windowTitle(), QString::fromUtf16(u"出力用のﾌｫﾝﾄを設定します"));
      auto* latin = Control<QComboBox>(d, kIdOutputFontLatin);
      auto* multibyte = Control<QComboBox>(d, kIdOutputFontMultibyte);
      auto* greek = Control<QComboBox>(d, kIdOutputFontGreek);
      QCOMPARE(latin->count(), 2);
      QCOMPARE(latin->currentText(), QStringLiteral("Arial"));
      QCOMPARE(multibyte->currentText(), QString::fromUtf16(u"游明朝"));
      QCOMPARE(greek->count(), 1);
      QCOMPARE(Control<QLineEdit>(d, kIdOutputFontSize)->text(), QStringLiteral("12"));
      Click(d, kCtlHelp);
      QCOMPARE(topic, kHelpSetOutputFont);
      latin->setCurrentIndex(0);
      multibyte->setCurrentIndex(1);
      // The up-down control steps the size and stops at 16.
      auto* up = Control<QWidget>(d, kCtlUpDown)->findChild<QToolButton*>(QStringLiteral("up"));
      for (int i = 0; i < 6; ++i) up->click();
      QCOMPARE(Control<QLineEdit>(d, kIdOutputFontSize)->text(), QStringLiteral("16"));
      Click(d, kCtlOk);
    });
    QCOMPARE(RunSetOutputFontDialog(nullptr, data, [&](int t) { topic = t; }), 1);
    QCOMPARE(data.chosen[0], 0);
    QCOMPARE(data.chosen[1], 1);
    QCOMPARE(data.chosen[2], 0);
    QCOMPARE(data.size, 16);
  }

  void ASizeOutsideNineToSixteenIsNotTaken() {
    for (const char* typed : {"17", "8", "x"}) {
      OutputFontDialogData data = Data();
      WhenDialogShows(QStringLiteral("QibSetOutputFont"), [&](QDialog* d) {
        Control<QLineEdit>(d, kIdOutputFontSize)->setText(QString::fromLatin1(typed));
        Click(d, kCtlOk);
      });
      QCOMPARE(RunSetOutputFontDialog(nullptr, data, {}), 1);
      QCOMPARE(data.size, 12);
    }
  }

  void CancelChangesNothing() {
    OutputFontDialogData data = Data();
    WhenDialogShows(QStringLiteral("QibSetOutputFont"), [&](QDialog* d) {
      Control<QComboBox>(d, kIdOutputFontLatin)->setCurrentIndex(0);
      Click(d, kCtlCancel);
    });
    QCOMPARE(RunSetOutputFontDialog(nullptr, data, {}), 0);
    QCOMPARE(data.chosen[0], 1);
  }
};

QTEST_MAIN(OutputFontTest)
#include "qttest_outputfont.moc"
