// QibSetOutputFont with its real widgets, driven by control ids: the three font
// lists with the remembered choices, the size edit with its up-down control, OK
// and Cancel.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include <fstream>
#include <iterator>
#include <string>

#include "citation/ui/outputfontdialog.h"
#include "format/rtfwriter.h"
#include "tests/qt_dialog_driver.h"

using namespace qib;
using qib::testing::Click;
using qib::testing::Control;
using qib::testing::WhenDialogShows;

// Each slot builds fresh dialog data and drives the dialog from a handler registered before the
// blocking call.
class OutputFontTest : public QObject {
  Q_OBJECT

 private:
  // Three name tables with remembered choices 1, 2 and 0, that is Arial, 游明朝 and Times Greek, and
  // size 12.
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
    // Set by the help callback, so the Help click can be seen.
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
      // From 12, four clicks reach 16 and the last two change nothing.
      for (int i = 0; i < 6; ++i) up->click();
      QCOMPARE(Control<QLineEdit>(d, kIdOutputFontSize)->text(), QStringLiteral("16"));
      Click(d, kCtlOk);
    });
    QCOMPARE(RunSetOutputFontDialog(nullptr, data, [&](int t) { topic = t; }), 1);
    // OK copies the list indexes and the size back into the data.
    QCOMPARE(data.chosen[0], 0);
    QCOMPARE(data.chosen[1], 1);
    QCOMPARE(data.chosen[2], 0);
    QCOMPARE(data.size, 16);
  }

  // Each typed value is refused on OK: the dialog still answers 1 but the size keeps its 12.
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

  // The font table of a paper Japanese Word wrote: the lists show plain font
  // names, never a control word, and no vertical "@" font.
  void WordPaperShowsFontNamesOnly() {
    // A sample RTF document, read whole as bytes.
    std::ifstream in(std::string(QIB_REAL_DATA) + "/rtf/rtfpipe__RtfParserTest_7.rtf", std::ios::binary);
    const std::string document(std::istreambuf_iterator<char>(in), {});
    // An empty document means the sample was not found, checked before parsing.
    QVERIFY(!document.empty());
    RtfWriterState fonts;
    RtfFontTables tables;
    RtfFontChoices choices;
    // Fills the font tables and the remembered choices from the document's font table; 0 is the
    // result expected for it.
    QCOMPARE(ReadRtfFontTables(nullptr, document, fonts, u"", tables, choices), 0);
    // Names each list shows, gathered inside the dialog before OK closes it.
    QStringList shown[3];
    WhenDialogShows(QStringLiteral("QibSetOutputFont"), [&](QDialog* d) {
      const int ids[3] = {kIdOutputFontLatin, kIdOutputFontMultibyte, kIdOutputFontGreek};
      for (int k = 0; k < 3; ++k) {
        auto* combo = Control<QComboBox>(d, ids[k]);
        for (int i = 0; i < combo->count(); ++i) shown[k] << combo->itemText(i);
      }
      // Picks the second multibyte name.
      Control<QComboBox>(d, kIdOutputFontMultibyte)->setCurrentIndex(1);
      Click(d, kCtlOk);
    });
    auto dialog = [](WindowHandle owner, OutputFontDialogData& data) { return RunSetOutputFontDialog(owner, data, {}); };
    // ChooseOutputFonts shows the tables through the dialog hook and, on 1 for OK, stores the
    // chosen entries in the writer state checked below.
    QCOMPARE(ChooseOutputFonts(nullptr, dialog, tables, choices, fonts), 1);
    // Names are kept as often and in the order the table lists them, so the same multibyte face
    // appears twice.
    QCOMPARE(shown[1], QStringList({QString::fromUtf16(u"ＭＳ 明朝"), QString::fromUtf16(u"ＭＳ ゴシック"),
                                    QString::fromUtf16(u"ＭＳ 明朝")}));
    QCOMPARE(shown[0].mid(0, 4), QStringList({"Times New Roman", "Century", "Times New Roman", "Arial"}));
    QVERIFY(shown[2].contains("Times New Roman Greek"));
    for (const QStringList& names : shown) {
      for (const QString& name : names) {
        // The name is the failure message, so a bad entry is shown.
        QVERIFY2(!name.contains('\\') && !name.startsWith('@'), qPrintable(name));
      }
    }
    // The entry chosen is Word's own, its nested groups left out.
    QCOMPARE(fonts.multibyteEntry,
             std::string("{\\f31501\\fbidi \\fmodern\\fcharset128\\fprq1 \\'82\\'6c\\'82\\'72 "
                         "\\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}"));
  }

  void CancelChangesNothing() {
    OutputFontDialogData data = Data();
    WhenDialogShows(QStringLiteral("QibSetOutputFont"), [&](QDialog* d) {
      Control<QComboBox>(d, kIdOutputFontLatin)->setCurrentIndex(0);
      Click(d, kCtlCancel);
    });
    QCOMPARE(RunSetOutputFontDialog(nullptr, data, {}), 0);
    // Cancel returns 0 and leaves the chosen Latin index at 1 although the list was moved to 0.
    QCOMPARE(data.chosen[0], 1);
  }
};

QTEST_MAIN(OutputFontTest)
#include "qttest_outputfont.moc"
