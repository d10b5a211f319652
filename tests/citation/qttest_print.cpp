// The print dialogs with their real widgets, driven by control ids (QibPrint's
// targets, format and page buttons, QibFormatPage's checks on OK), and a real
// print job through the Qt printer into a PDF file read back by pdftotext.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "citation/print.h"
#include "citation/ui/printdialogs.h"
#include "format/citationformat.h"
#include "storage/database.h"
#include "storage/recordstore.h"
#include "settings/settings.h"
#include "platform/messagebox.h"
#include "platform/scripted_hooks.h"
#include "platform/progress.h"
#include "platform/qt/print_qt.h"
#include "platform/qt/qtext.h"
#include "tests/office_convert.h"
#include "tests/qt_dialog_driver.h"

using namespace qib;
using qib::testing::Click;
using qib::testing::Control;
using qib::testing::WhenDialogShows;

namespace {

// A print hook that answers printers writing one PDF file.
class PdfPrintHook : public PrintHook {
 public:
  // Installs itself as the print hook on construction and puts back the one before on destruction,
  // so the PDF device holds only for the slot that made the hook.
  explicit PdfPrintHook(QString path) : path_(std::move(path)), previous_(SetPrintHook(this)) {}
  ~PdfPrintHook() override { SetPrintHook(previous_); }
  // Whatever window and flag it is given, each job gets a PDF device writing to the one path.
  std::unique_ptr<PrintDevice> Open(WindowHandle, bool) override { return MakePdfPrintDevice(path_); }

 private:
  QString path_;
  PrintHook* previous_;
};

// Reads the file as raw bytes, so form feeds and UTF-8 text come back unchanged.
std::string ReadFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Slots share one database, Papers.qib, made once with three records; the PDF slot, declared last,
// adds 197 more.
class PrintTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  DatabaseState db_;
  std::unique_ptr<FormatState> formats_ = std::make_unique<FormatState>();
  std::vector<int> helpTopics_;

  QString Path(const char* name) const { return dir_.path() + QLatin1Char('/') + QLatin1String(name); }
  std::u16string Settings() const { return Path("Qib.ini").toStdU16String(); }

  // Saves a new record with four fields and no UID, compared with an empty buffer so it differs
  // and is written.
  void AddRecord(const std::u16string& authors, const std::u16string& title, const std::u16string& source,
                 const std::u16string& year) {
    RecordBuffer& b = db_.buffers->edit;
    RecordBuffer empty;
    ClearRecordBuffer(empty, 1);
    ClearRecordBuffer(b, 1);
    SetRecordField(b, authors, kFieldAuthors);
    SetRecordField(b, title, kFieldTitle);
    SetRecordField(b, source, kFieldSource);
    SetRecordField(b, year, kFieldYear);
    QCOMPARE(SaveRecordIfChanged(nullptr, db_, b, empty, 0, true, 0), 1);
  }

  // A print context on the shared database and format, using the scratch buffer for records,
  // position 1 as current, and a CJK face so the Japanese record can print as text.
  PrintContext Context() {
    PrintContext c;
    c.database = &db_;
    c.record = &db_.buffers->scratch;
    c.formats = formats_.get();
    c.settingsFile = Settings();
    c.currentPosition = 1;
    c.font.face = u"Noto Sans CJK JP";
    c.font.pointSize = 10;
    return c;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    CreateDatabaseOptions options;
    QCOMPARE(CreateDatabase(nullptr, db_, Path("Papers.qib").toStdU16String(), options), 1);
    AddRecord(u"Smith JA, Brown K", u"Cell cycle control in yeast", u"J Biol 12:123-125", u"1999");
    // A Japanese record, whose title the PDF slot finds again in the extracted text.
    AddRecord(u"山田太郎, 鈴木花子", u"日本語の論文題名について", u"医学雑誌 5:10-20", u"2001");
    AddRecord(u"Lee S", u"Protein folding", u"Nature 7:100-110", u"2003");
    InitCitationFormat(*formats_, nullptr, 1);
  }

  // 205 without a selection: message 85 and the choice goes back.
  void selectedWithoutSelectionGivesMessage85() {
    // Scripted message boxes record each call, so the count and text can be checked.
    ScriptedMessageBox boxes;
    PrintState state;
    PrintSettings settings;
    PrintDialogData data;
    data.state = &state;
    data.settings = &settings;
    // No records selected, which makes the Selected choice invalid.
    data.selectedCount = 0;
    WhenDialogShows(QStringLiteral("QibPrint"), [&](QDialog* d) {
      QCOMPARE(d->windowTitle(), QString::fromUtf16(u"指定の書式に従ってﾃﾞｰﾀを印刷します"));
      QVERIFY(Control<QRadioButton>(d, kIdPrintCurrent)->isChecked());
      QVERIFY(!Control<QPushButton>(d, kIdPrintFont)->isEnabled());  // no font hook
      // With nothing selected, the click shows the message and Current stays checked.
      Control<QRadioButton>(d, kIdPrintSelected)->click();
      QVERIFY(Control<QRadioButton>(d, kIdPrintCurrent)->isChecked());
      Control<QRadioButton>(d, kIdPrintAll)->click();
      Click(d, kCtlOk);
    });
    // 1 is the dialog's answer for OK; the All choice is written to the state.
    QCOMPARE(RunPrintDialog(nullptr, data, {}), 1);
    QCOMPARE(state.target, kPrintAll);
    // Exactly one message, the no-selection one.
    QCOMPARE(boxes.calls().size(), std::size_t{1});
    QVERIFY(boxes.calls()[0].text.find(u"選択されたレコードがありません") != std::u16string::npos);
  }

  // 202 opens the list-format editor on a copy of the print format and title;
  // OK keeps them. 203 opens QibFormatPage.
  void formatAndPageButtons() {
    PrintState state;
    state.title = u"Old";
    SetSlotText(state.format.Command, u"T");
    PrintSettings settings;
    PrintDialogData data;
    data.state = &state;
    data.settings = &settings;
    int edits = 0;
    // Stands in for the list-format editor: it changes the format and title it is given and
    // answers OK.
    data.editFormat = [&](WindowHandle, OutputFormat& format, std::u16string& title) {
      ++edits;
      SetSlotText(format.Command, u"A: T");
      title = u"New";
      return true;
    };
    WhenDialogShows(QStringLiteral("QibPrint"), [&](QDialog* d) {
      Click(d, kIdPrintFormat);
      // After the page dialog's OK this registers one more handler, because QibPrint is still open
      // and needs its own OK to end RunPrintDialog.
      WhenDialogShows(QStringLiteral("QibFormatPage"), [](QDialog* page) {
        QCOMPARE(page->windowTitle(), QString::fromUtf16(u"印刷ﾍﾟｰｼﾞの設定"));
        Control<QSpinBox>(page, kIdPageTop)->setValue(40);
        Click(page, kCtlOk);
        WhenDialogShows(QStringLiteral("QibPrint"), [](QDialog* again) { Click(again, kCtlOk); });
      });
      Click(d, kIdPrintPage);
    });
    QCOMPARE(RunPrintDialog(nullptr, data, {}), 1);
    QCOMPARE(edits, 1);
    // The print state keeps the edited format and title because the hook answered true.
    QCOMPARE(SlotText(state.format.Command), std::u16string_view(u"A: T"));
    QCOMPARE(state.title, std::u16string(u"New"));
    // The page dialog's top margin reaches the shared settings.
    QCOMPARE(settings.setup.top, 40);
  }

  // QibFormatPage's OK: first page 0 ignored, last 0 gives 9999, a last page
  // below the first swaps them, a typed margin of 150 is ignored.
  void formatPageChecksOnOk() {
    // Each case gives first page, last page and typed top margin, then the values expected; for
    // example 7 and 3 come back as 3 and 7, and a last page of 12000 comes back as kPrintPageMax.
    struct Case {
      QString first, last, margin;
      int firstPage, lastPage, top;
    } cases[] = {
        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("150"), 1, kPrintPageMax, 25},
        {QStringLiteral("7"), QStringLiteral("3"), QStringLiteral("5"), 3, 7, 5},
        {QStringLiteral("2"), QStringLiteral("12000"), QStringLiteral("100"), 2, kPrintPageMax, 100},
    };
    for (const Case& c : cases) {
      PrintState state;
      PrintSettings settings;
      FormatPageData data{&settings, &state};
      WhenDialogShows(QStringLiteral("QibFormatPage"), [&](QDialog* d) {
        // The page fields are disabled until the range choice is clicked.
        QVERIFY(!Control<QLineEdit>(d, kIdPageFirst)->isEnabled());
        Control<QRadioButton>(d, kIdPageRange)->click();
        QVERIFY(Control<QLineEdit>(d, kIdPageFirst)->isEnabled());
        Control<QLineEdit>(d, kIdPageFirst)->setText(c.first);
        Control<QLineEdit>(d, kIdPageLast)->setText(c.last);
        auto* top = Control<QSpinBox>(d, kIdPageTop);
        // Selecting the spin box text first makes the typed margin replace the current value.
        top->selectAll();
        QTest::keyClicks(top, c.margin);
        // Header, numbering entry 3 and spacing entry 2 are set the same in every case, so the
        // checks after OK hold for each.
        Control<QRadioButton>(d, kIdPageHeader)->click();
        Control<QComboBox>(d, kIdPageNumbers)->setCurrentIndex(3);
        Control<QComboBox>(d, kIdPageSpacing)->setCurrentIndex(2);
        Click(d, kCtlOk);
      });
      QCOMPARE(RunFormatPageDialog(nullptr, data, {}), 1);
      QVERIFY(state.pageRange);
      QCOMPARE(state.firstPage, c.firstPage);
      QCOMPARE(state.lastPage, c.lastPage);
      QCOMPARE(settings.setup.top, c.top);
      QCOMPARE(settings.setup.header, 1);
      QCOMPARE(settings.pageIndex, 3);
      QCOMPARE(settings.lineSpacing, 2);
    }
  }

  // The margin box's arrows keep to 10..100.
  void marginArrowsStayWithinTenToHundred() {
    // Left starts at the top of the range and right at the bottom, so each arrow step pushes
    // against a limit.
    PrintState state;
    PrintSettings settings;
    settings.setup.left = 100;
    settings.setup.right = 10;
    FormatPageData data{&settings, &state};
    WhenDialogShows(QStringLiteral("QibFormatPage"), [&](QDialog* d) {
      Control<QSpinBox>(d, kIdPageLeft)->stepUp();
      Control<QSpinBox>(d, kIdPageRight)->stepDown();
      Click(d, kCtlOk);
    });
    QCOMPARE(RunFormatPageDialog(nullptr, data, {}), 1);
    // The steps past the limits changed nothing.
    QCOMPARE(settings.setup.left, 100);
    QCOMPARE(settings.setup.right, 10);
  }

  // Execute through the real Qt printer into a PDF: header, title, labels, every
  // entry's text, the Japanese title and the page number; 200 records give as
  // many pages as the job numbered.
  void printsToAPdfFile() {
    // Without pdftotext the slot fails with this message rather than being skipped.
    const std::string pdftotext = qib::testing::FindProgram("pdftotext");
    QVERIFY2(!pdftotext.empty(), "pdftotext (poppler-utils) is needed");
    CitationFormat& f = formats_->CurrentFormat;
    // Numbered list entries "1.", "2.", and so on, under the title line REFERENCES.
    f.List.Numbering = 1;
    f.List.NumberType = 2;
    SetSlotText(f.List.Command, u"A: T. S,Y");
    SetSlotText(f.TitleOfList, u"REFERENCES");
    // Every job in this slot prints into out.pdf; the hook is removed when the slot ends.
    PdfPrintHook hook(Path("out.pdf"));
    ScriptedProgress progress;
    PrintContext context = Context();
    // Stands in for the QibPrint dialog: turns the header on, sets page numbering entry 1 and
    // answers OK.
    context.dialog = [](WindowHandle, PrintDialogData& d) {
      d.settings->setup.header = 1;
      d.settings->pageIndex = 1;
      return 1;
    };
    PrintState state;
    state.target = kPrintAll;
    QCOMPARE(PrintRecords(context, state), 1);
    const QString text = Path("out.txt");
    // -layout keeps each printed line on one text line, so the checks can look for whole strings.
    QCOMPARE(qib::testing::RunProgram({pdftotext, "-layout", Path("out.pdf").toStdString(), text.toStdString()}), 0);
    // Page 1 as a picture, for a look.
    const std::string pdftoppm = qib::testing::FindProgram("pdftoppm");
    // The picture is optional and not checked: without pdftoppm it is skipped.
    if (!pdftoppm.empty()) {
      QDir().mkpath(QDir::currentPath() + QStringLiteral("/screenshots"));
      qib::testing::RunProgram({pdftoppm, "-png", "-r", "60", "-f", "1", "-l", "1", Path("out.pdf").toStdString(),
                                (QDir::currentPath() + QStringLiteral("/screenshots/print-page")).toStdString()});
    }

    // Text pulled out of CJK fonts may come back in compatibility forms
    // (Kangxi radicals): compare in normal form KC.
    const QString got = QString::fromStdString(ReadFile(text)).normalized(QString::NormalizationForm_KC);
    // The header line holds the database path after ten equals signs.
    QVERIFY2(got.contains(QStringLiteral("========== ") + Path("Papers.qib")), qPrintable(got));
    QVERIFY(got.contains(QStringLiteral("REFERENCES")));
    // With three records the labels run from 1. to 3.; the first and last are checked.
    QVERIFY(got.contains(QStringLiteral("1.")));
    QVERIFY(got.contains(QStringLiteral("Cell cycle control in yeast")));
    QVERIFY(got.contains(QStringLiteral("3.")));
    QVERIFY(got.contains(QStringLiteral("Protein folding")));
    QVERIFY2(got.contains(QString::fromUtf16(u"日本語の論文題名について")), qPrintable(got));
    // The page number of page 1 as the job writes it.
    QVERIFY(got.contains(QStringLiteral("-1-")));
    // 200 records: the form feeds of the text are the pages the job numbered.
    for (int i = 0; i < 197; ++i) AddRecord(u"Author A", u"A title long enough to fill its line", u"J 1:1-2", u"2000");
    // The second job writes out.pdf again.
    QCOMPARE(PrintRecords(context, state), 1);
    QCOMPARE(qib::testing::RunProgram({pdftotext, "-layout", Path("out.pdf").toStdString(), text.toStdString()}), 0);
    const std::string all = ReadFile(text);
    // pdftotext ends each page with a form feed, so counting them counts the pages.
    const int pages = static_cast<int>(std::count(all.begin(), all.end(), '\f'));
    QVERIFY(pages >= 2);
    // The last page carries its number and no page number beyond it appears.
    const QString last = QStringLiteral("-%1-").arg(pages);
    QVERIFY2(QString::fromStdString(all).contains(last), qPrintable(last));
    QVERIFY(!QString::fromStdString(all).contains(QStringLiteral("-%1-").arg(pages + 1)));
  }
};

// Builds the QApplication the dialogs and the Qt printer need and runs the slots in order.
QTEST_MAIN(PrintTest)
#include "qttest_print.moc"
