// The import dialogs driven through their controls on a real database: a test
// read that reopens the settings in continuous mode and stores on the timer,
// check-each with 採用 / 不採用 / 中止, the tag-file button creating Qib.tag, the
// duplicate dialog's buttons, the record-number dialog and the display time.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "settings/settingsnames.h"
#include "import/ui/importcommands.h"
#include "import/ui/importdialogs.h"
#include "import/ui/methoddialogs.h"
#include "platform/clipboard.h"
#include "platform/filedialog.h"
#include "platform/profile.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "platform/timer.h"
#include "retrieval/ui/verifydialogs.h"
#include <QTemporaryDir>

#include "storage/fields.h"
#include "core/messages.h"
#include "storage/recordstore.h"
#include "platform/clock.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"

#include "tests/qt_dialog_driver.h"

using namespace qib;
using qib::testing::WhenDialogShows;
using qib::testing::Control;

namespace {

// Fires the progress dialog's timer until the dialog closes.
void RunTimer(ScriptedTimer& timer, QDialog* dialog) {
  // Fires at most 1000 times and stops early once the dialog is hidden or Fire has nothing to fire
  // for that window and id, so a dialog that never closes cannot hang the test.
  for (int i = 0; i < 1000 && dialog->isVisible(); ++i) {
    if (!timer.Fire(ToWindowHandle(dialog), kImportTimerId)) break;
  }
}

// A new database in a temporary folder with the import context around it (the
// Qt tests' own: the engine tests' fixture belongs to GoogleTest).
struct ImportFixture {
  // Removed together with the fixture; every folder below, the settings file and the database live
  // inside it.
  QTemporaryDir dir;
  DatabaseState db;
  FolderState folders;
  ImportOptions options;
  UntaggedLayout layout;
  ImportContext context;
  std::u16string dbPath;

  ImportFixture() {
    // Dates the engine reads come from this fixed day; the destructor clears the hook so later
    // tests are not left on it.
    SetClockHook([] { return LocalTime{2024, 5, 1}; });
    folders.settingsFolder = dir.path().toStdU16String();
    folders.settingsFile = File("Qib.ini");
    folders.documentFolder = folders.settingsFolder;
    folders.dataFolder = folders.settingsFolder;
    dbPath = File("Lib.qib");
    CreateDatabase(nullptr, db, dbPath, CreateDatabaseOptions());
    // The fixture owns everything the context points at, so the context stays valid for the
    // fixture's lifetime.
    context.db = &db;
    context.folders = &folders;
    context.options = &options;
    context.layout = &layout;
  }
  ~ImportFixture() { SetClockHook({}); }
  std::u16string File(const char* name) const { return (dir.path() + QLatin1Char('/') + name).toStdU16String(); }
  // The same path as File, but as a narrow string for ReadFileBytes' QFile.
  std::string Native(const char* name) const { return (dir.path() + QLatin1Char('/') + name).toStdString(); }
  std::u16string Field(int n, int f) {
    RecordBuffer buffer;
    ReadRecord(db, buffer, n);
    return std::u16string(GetFieldText(buffer, f));
  }
  // Appends a record: the fields are set on a cleared buffer, every field is marked changed, the
  // buffer is written as number recordTotal + 1, and then it is entered in the indexes under the
  // number WriteRecord returned.
  void Add(std::u16string title, std::u16string authors, std::u16string year = u"") {
    auto owner = std::make_unique<RecordBuffer>();
    RecordBuffer& b = *owner;
    ClearRecordBuffer(b, 1);
    SetRecordField(b, title, kFieldTitle);
    SetRecordField(b, authors, kFieldAuthors);
    SetRecordField(b, year, kFieldYear);
    b.changed = kAllFieldsChanged;
    int n = WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 1);
    UpdateRecordIndexes(db, b, nullptr, n, 1, true);
  }
};

std::u16string RealData(const char* name) { return FromUtf8(std::string(QIB_REAL_DATA) + "/" + name); }

// Returns an empty string when the file cannot be opened, so a missing file fails the size
// comparison that follows.
std::string ReadFileBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Texts of all message boxes in call order. Tests compare the whole vector, so an extra or a
// missing box fails as well.
std::vector<std::u16string> Shown(const ScriptedMessageBox& boxes) {
  std::vector<std::u16string> texts;
  for (const auto& call : boxes.calls()) texts.push_back(call.text);
  return texts;
}

// Builds an expected box text from the message table, with its arguments filled in.
std::u16string Msg(int number, std::initializer_list<FormatArg> args) {
  return FormatMessageText(LoadMessageText(number), args);
}

}  // namespace

// Each private slot is one test case run by QTEST_MAIN. beeps_ is a member, so it adds up over
// every slot run on this object.
class ImportDialogsTest : public QObject {
  Q_OBJECT

 private:
  // Points the command at the fixture's database, folders, options and layout, and counts each
  // beep in beeps_.
  ImportCommandContext Command(ImportFixture& f) {
    ImportCommandContext c;
    c.db = &f.db;
    c.folders = &f.folders;
    c.options = &f.options;
    c.layout = &f.layout;
    c.beep = [this] { ++beeps_; };
    return c;
  }
  int beeps_ = 0;

 private slots:
  // Two passes through one command: a test read of the four-record file, then the settings dialog
  // again in continuous mode, after which four records are stored.
  void testReadThenContinuous() {
    ImportFixture f;
    ScriptedMessageBox boxes;
    ScriptedFileDialog files;
    ScriptedTimer timer;
    // This real-data file holds four records, as both message texts and recordTotal below show.
    const std::u16string path = RealData("medline/pubmed_result2.txt");
    files.Choose(path);
    ImportCommandContext command = Command(f);
    int setImportShown = 0;
    std::function<void()> onSettings;
    // Registers the settings handler. The get-import handler calls it again after the first pass,
    // so the second showing of QibSetImport is also handled.
    onSettings = [&] {
      WhenDialogShows("QibSetImport", [&](QDialog* d) {
        ++setImportShown;
        if (setImportShown == 1) {
          QVERIFY(Control<QRadioButton>(d, kIdTargetTagged)->isChecked());
          QVERIFY(!Control<QRadioButton>(d, kIdTargetSpecial)->isEnabled());
          QVERIFY(!Control<QRadioButton>(d, kIdTargetDownload)->isEnabled());
          // Test mode leaves the display time disabled; in the second pass, continuous mode has it
          // enabled.
          Control<QRadioButton>(d, kIdModeTest)->click();
          QVERIFY(!Control<QScrollBar>(d, kIdDisplayTime)->isEnabled());
        } else {
          // The repeat pass opens on 連続表示.
          QVERIFY(Control<QRadioButton>(d, kIdModeContinuous)->isChecked());
          QVERIFY(Control<QScrollBar>(d, kIdDisplayTime)->isEnabled());
        }
        Control<QPushButton>(d, kCtlOk)->click();
        // Nested here, so the get-import handler exists only after the settings dialog has been
        // accepted.
        WhenDialogShows("QibGetImport", [&](QDialog* g) {
          auto* start = Control<QPushButton>(g, kCtlOk);
          // In these modes the OK button reads 開始, the reject button is hidden, and the read-count
          // label already shows 1.
          QCOMPARE(start->text(), QStringLiteral("開始"));
          QVERIFY(!Control<QPushButton>(g, kIdRejectButton)->isVisible());
          QCOMPARE(Control<QLabel>(g, kIdReadCount)->text(), QStringLiteral("1"));
          start->click();
          // The timer drives reading until the dialog closes on its own, and the dialog must be
          // hidden afterwards.
          RunTimer(timer, g);
          QVERIFY(!g->isVisible());
          if (setImportShown == 1) onSettings();
        });
      });
    };
    onSettings();
    QCOMPARE(RunImportCommand(command), 4);
    QCOMPARE(setImportShown, 2);
    // One box per pass, both naming the path and 4 records, with the test read first.
    QVERIFY(Shown(boxes) == (std::vector<std::u16string>{Msg(kMsgFileRecordsTestRead, {path, 4}),
                                                          Msg(kMsgFileRecordsRead, {path, 4})}));
    // After the run, the settings file holds target 0 and mode 2.
    QCOMPARE(GetProfileInt(kSecQibImportFile, kKeyImportTarget, -1, f.folders.settingsFile), 0);
    QCOMPARE(GetProfileInt(kSecQibImportFile, kKeyImportMode, -1, f.folders.settingsFile), 2);
    QCOMPARE(f.db.list.recordTotal, 4);
    QVERIFY(beeps_ >= 1);  // the end was reached
  }

  // Accepts record 1, rejects record 2, accepts record 3 and then aborts, so two records are
  // stored.
  void checkEachAcceptRejectAcceptAbort() {
    ImportFixture f;
    ScriptedMessageBox boxes;
    boxes.Answer(kIdOk);  // 中止: OK
    ScriptedFileDialog files;
    files.Choose(RealData("medline/pubmed_result2.txt"));
    ImportCommandContext command = Command(f);
    QString previews[3];
    WhenDialogShows("QibSetImport", [&](QDialog* d) {
      Control<QRadioButton>(d, kIdModeCheck)->click();
      Control<QPushButton>(d, kCtlOk)->click();
      WhenDialogShows("QibGetImport", [&](QDialog* g) {
        auto* preview = g->findChild<QibImportListUp*>();
        QVERIFY(preview != nullptr);
        // In check mode OK becomes 採用(&I), and the two accepting clicks bring the written count to
        // 2.
        QCOMPARE(Control<QPushButton>(g, kCtlOk)->text(), QStringLiteral("採用(&I)"));
        // The preview's head text is taken before each button press; each press moves it on to the
        // next record, so all three texts differ.
        previews[0] = preview->headText();
        Control<QPushButton>(g, kCtlOk)->click();
        previews[1] = preview->headText();
        Control<QPushButton>(g, kIdRejectButton)->click();
        previews[2] = preview->headText();
        Control<QPushButton>(g, kCtlOk)->click();
        QCOMPARE(Control<QLabel>(g, kIdWrittenCount)->text(), QStringLiteral("2"));
        // Abort asks for confirmation; the scripted OK lets it end the command with 2.
        Control<QPushButton>(g, kIdAbortButton)->click();
      });
    });
    QCOMPARE(RunImportCommand(command), 2);
    QCOMPARE(f.db.list.recordTotal, 2);
    QVERIFY(previews[0] != previews[1] && previews[1] != previews[2]);
    QVERIFY(previews[0].startsWith(ToQString(f.Field(1, kFieldAuthors))));
    // Stored record 2 is the third record read, because the second was rejected, so its authors
    // head previews[2].
    QVERIFY(previews[2].startsWith(ToQString(f.Field(2, kFieldAuthors))));
    QVERIFY(Shown(boxes).front() == LoadMessageText(kMsgStopTaggedImport));
  }

  // Goes from set-import through its details button and the method sheet to the tag-file button.
  // The fresh temporary folder has no Qib.tag, so the list shows one method and the file is
  // created.
  void tagFileButtonCreatesTagFile() {
    ImportFixture f;
    ScriptedMessageBox boxes;
    ImportCommandContext command = Command(f);
    QStringList rows;
    WhenDialogShows("QibSetImport", [&](QDialog* d) {
      Control<QPushButton>(d, kIdTaggedDetails)->click();
    });
    WhenDialogShows("ImportMethodSheet", [&](QDialog* sheet) {
      Control<QPushButton>(sheet, kIdMethodTagFile)->click();
    });
    WhenDialogShows("QibGetTagFile", [&](QDialog* g) {
      auto* list = g->findChild<TagListUp*>();
      for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
      Control<QPushButton>(g, kCtlOk)->click();
      // The sheet shows again after the tag-file dialog closes, so a second handler for it is
      // registered here. Cancel on the sheet and then on set-import ends the command with 0.
      WhenDialogShows("ImportMethodSheet", [&](QDialog* sheet) {
        auto* main = sheet->findChild<QWidget*>(QStringLiteral("QibOnlineMain"));
        QCOMPARE(Control<QLineEdit>(main, kIdMethodName)->text(), QStringLiteral("標準的な読み込み方式"));
        Control<QPushButton>(sheet, kCtlCancel)->click();
        WhenDialogShows("QibSetImport", [](QDialog* d) { Control<QPushButton>(d, kCtlCancel)->click(); });
      });
    });
    QCOMPARE(RunImportCommand(command), 0);
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows[0].startsWith(QStringLiteral("標準的な読み込み方式")));
    std::string bytes = ReadFileBytes(f.Native("Qib.tag"));
    // The new file is 3384 bytes long, and the default method's name appears at offset 1694 as
    // UTF-16LE, low byte first.
    QCOMPARE(bytes.size(), size_t{3384});
    std::u16string name = u"標準的な読み込み方式";
    std::string nameBytes;
    for (char16_t c : name) {
      nameBytes.push_back(static_cast<char>(c & 0xFF));
      nameBytes.push_back(static_cast<char>(c >> 8));
    }
    QCOMPARE(bytes.substr(1692 + 2, nameBytes.size()), nameBytes);
    // No message box was raised anywhere along this path.
    QVERIFY(boxes.calls().empty());
  }

  void displayTimeStepsAndRounding() {
    // Values below 100 round to 10, 100 to 699 round to 500, 700 rounds to 1000, and 1500 rounds
    // to 2000.
    QCOMPARE(RoundDisplayTime(10), 10);
    QCOMPARE(RoundDisplayTime(99), 10);
    QCOMPARE(RoundDisplayTime(100), 500);
    QCOMPARE(RoundDisplayTime(699), 500);
    QCOMPARE(RoundDisplayTime(700), 1000);
    QCOMPARE(RoundDisplayTime(1500), 2000);
    ImportFixture f;
    ImportRun run;
    run.mode = kModeContinuous;
    ImportDialogEnvironment environment;
    // Built directly, with no command around it, and starting in continuous mode, where the
    // display-time bar is enabled.
    QibSetImport dialog(nullptr, f.context, run, environment);
    dialog.show();
    auto* time = Control<QScrollBar>(&dialog, kIdDisplayTime);
    // One single step adds 100. From 110, two steps down reach 10 and stay there, which shows 10
    // is the bar's lower end.
    QCOMPARE(time->value(), 10);
    time->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(time->value(), 110);
    time->triggerAction(QAbstractSlider::SliderSingleStepSub);
    time->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(time->value(), 10);
    // On OK, 650 is saved as 500, the same value RoundDisplayTime gives for the 100 to 699 band
    // above.
    time->setValue(650);
    Control<QPushButton>(&dialog, kCtlOk)->click();
    QCOMPARE(f.options.displayTime, 500);
  }

  void insertRecordDialog() {
    ImportFixture f;
    // With three records stored, the clipboard's [#3] prefills the number field with 3.
    for (int i = 0; i < 3; ++i) f.Add(u"T", u"A");
    ScriptedClipboard clipboard;
    clipboard.content.has_text = true;
    clipboard.content.text = u"[#3] Smith\r\n";
    ImportCommandContext command = Command(f);
    WhenDialogShows("QibInsRecord", [](QDialog* d) {
      QCOMPARE(Control<QLineEdit>(d, kIdInsertNumber)->text(), QStringLiteral("3"));
      // The edited number 2 is what the command hands back, and choosing the end leaves
      // insertAtCurrent at 0.
      Control<QRadioButton>(d, kIdInsertAtEnd)->click();
      Control<QLineEdit>(d, kIdInsertNumber)->setText(QStringLiteral("2"));
      Control<QPushButton>(d, kCtlOk)->click();
    });
    int number = 0;
    QCOMPARE(RunInsertRecordByIdCommand(command, number), 0);
    QCOMPARE(number, 2);
    QCOMPARE(f.options.insertAtCurrent, 0);
  }


  // The sheet on a method still named 既定値: a change is refused for saving
  // (298) and the tag file stays unwritten, yet the edit becomes current; Cancel
  // leaves everything as it was.
  void sheetUnrenamedDefaultAndCancel() {
    ImportFixture f;
    ScriptedMessageBox boxes;
    // The context carries the settings folder and file; its last two members are null in every
    // sheet test here.
    MethodDialogContext context{f.folders.settingsFolder, f.folders.settingsFile, nullptr, nullptr};
    ImportTagTable table;
    InitImportTagTable(table);
    // Entries 1 to 14 take the default tags, and entry 0 is left as InitImportTagTable set it.
    for (int i = 0; i < 14; ++i) table[i + 1].tag = DefaultImportTags()[i];
    ImportMethod current;
    RecordSeparatorTexts separators = DefaultSeparatorTexts();
    InitImportMethod(current, table, u"", separators);
    current.tagName = u"既定値";
    int extraction = 0, positional = 0;
    // The sheet writes back through these pointers to the method, the separators, extraction and
    // positional.
    MethodSheetState state{&current, &separators, &extraction, &positional, 0, 0};

    WhenDialogShows("ImportMethodSheet", [](QDialog* sheet) {
      auto* main = sheet->findChild<QWidget*>(QStringLiteral("QibOnlineMain"));
      Control<QLineEdit>(main, 108)->setText(QStringLiteral("FAU"));
      Control<QPushButton>(sheet, kCtlCancel)->click();
    });
    // Returns -1 after Cancel, and tags[0] is still AU although its field was edited.
    QCOMPARE(EditImportMethod(nullptr, context, state), -1);
    QVERIFY(current.tags[0] == u"AU");

    WhenDialogShows("ImportMethodSheet", [](QDialog* sheet) {
      auto* main = sheet->findChild<QWidget*>(QStringLiteral("QibOnlineMain"));
      Control<QLineEdit>(main, 108)->setText(QStringLiteral("FAU"));
      Control<QComboBox>(main, kIdMethodSeparator)->setEditText(QStringLiteral("-------"));
      auto* option = sheet->findChild<QWidget*>(QStringLiteral("QibOnlineOption"));
      Control<QCheckBox>(option, kIdRelaxTags)->setChecked(true);
      Control<QRadioButton>(option, kIdExtractionOn)->setChecked(true);
      Control<QPushButton>(sheet, kCtlOk)->click();
    });
    // OK returns 0 and shows only the name-unchanged box, while the edited tag, separator, relaxed
    // check and extraction all reach current and extraction.
    QCOMPARE(EditImportMethod(nullptr, context, state), 0);
    QVERIFY(Shown(boxes) == std::vector<std::u16string>{LoadMessageText(kMsgMethodNameUnchanged)});
    QVERIFY(!QFile::exists(QString::fromStdU16String(TagFilePath(f.folders.settingsFolder))));
    QVERIFY(current.tags[0] == u"FAU");
    QCOMPARE(current.limitNumber, int16_t{1});  // "-------" is the hyphen separator
    QCOMPARE(current.tagStringent, int16_t{0});
    QCOMPARE(extraction, 1);
  }

  // The default method changed (298, yet the change is in force and written to
  // Qib.ini) and then set back to its defaults: that is no change to save, and
  // 298 does not come again.
  void sheetRestoredDefaultsAreNoChange() {
    ImportFixture f;
    ScriptedMessageBox boxes;
    MethodDialogContext context{f.folders.settingsFolder, f.folders.settingsFile, nullptr, nullptr};
    // Each pass loads the method from Qib.ini, so the second pass starts from the FAU saved by the
    // first. Setting it back to AU raises no second box.
    for (const char* tag : {"FAU", "AU"}) {
      ImportRun run;
      LoadImportMethod(f.context, run);
      int extraction = 0, positional = 0;
      MethodSheetState state{&run.method, &run.separators, &extraction, &positional, 0, 0};
      const QString text = QString::fromLatin1(tag);
      WhenDialogShows("ImportMethodSheet", [text](QDialog* sheet) {
        auto* main = sheet->findChild<QWidget*>(QStringLiteral("QibOnlineMain"));
        Control<QLineEdit>(main, 108)->setText(text);
        Control<QPushButton>(sheet, kCtlOk)->click();
      });
      QCOMPARE(EditImportMethod(nullptr, context, state), 0);
      QCOMPARE(ToQString(run.method.tags[0]), text);
      // What the import settings dialog does with an applied sheet.
      SaveImportSettings(f.folders.settingsFile, ImportSettingsOf(run.method), 0, 0);
    }
    QVERIFY(Shown(boxes) == std::vector<std::u16string>{LoadMessageText(kMsgMethodNameUnchanged)});
    QVERIFY(!QFile::exists(QString::fromStdU16String(TagFilePath(f.folders.settingsFolder))));
  }

  // A tag that fills its field (31 characters, the most it keeps) offers, when
  // the first page is left, to relax the tag check (181): Yes relaxes it, No
  // leaves it; a shorter tag offers nothing.
  void sheetOffersRelaxedCheckForFullTags() {
    ImportFixture f;
    MethodDialogContext context{f.folders.settingsFolder, f.folders.settingsFile, nullptr, nullptr};
    // A 31-character tag asks once and applies the answer (Yes gives 0, No keeps 1); a
    // 30-character tag never asks and keeps 1.
    struct Case {
      int length;
      int answer;
      int offers;
      int16_t stringent;
    } cases[] = {{31, kIdYes, 1, 0}, {31, kIdNo, 1, 1}, {30, kIdYes, 0, 1}};
    for (const Case& c : cases) {
      ScriptedMessageBox boxes;
      boxes.Answer(c.answer);
      // Each case starts from a fresh default method, fresh separators and a fresh box script.
      ImportMethod current = MakeDefaultImportMethod();
      RecordSeparatorTexts separators = DefaultSeparatorTexts();
      int extraction = 0, positional = 0;
      MethodSheetState state{&current, &separators, &extraction, &positional, 0, 0};
      const QString tag(c.length, QLatin1Char('T'));
      WhenDialogShows("ImportMethodSheet", [tag](QDialog* sheet) {
        auto* main = sheet->findChild<QWidget*>(QStringLiteral("QibOnlineMain"));
        // The text set here is what ends up in current.tags[1], whose length is checked at the
        // end.
        Control<QLineEdit>(main, 153)->setText(tag);
        sheet->findChild<QTabWidget*>()->setCurrentIndex(3);  // the first page is left
        Control<QPushButton>(sheet, kCtlOk)->click();
      });
      QCOMPARE(EditImportMethod(nullptr, context, state), 0);
      int offers = 0;
      // Counts only the relax-check box among the calls, so other boxes do not change the count.
      for (const auto& call : boxes.calls()) offers += call.text == LoadMessageText(kMsgRelaxTagCheck) ? 1 : 0;
      QCOMPARE(offers, c.offers);
      QCOMPARE(current.tagStringent, c.stringent);
      QCOMPARE(current.tags[1].size(), static_cast<size_t>(c.length));
    }
  }

  // The sheet is as wide as its tab strip: the four tabs whole, no scroll arrows.
  void sheetShowsAllFourTabsWhole() {
    ImportFixture f;
    MethodDialogContext context{f.folders.settingsFolder, f.folders.settingsFile, nullptr, nullptr};
    ImportMethod current = MakeStandardImportMethod();
    RecordSeparatorTexts separators = DefaultSeparatorTexts();
    int extraction = 0, positional = 0;
    MethodSheetState state{&current, &separators, &extraction, &positional, 0, 0};
    WhenDialogShows("ImportMethodSheet", [](QDialog* sheet) {
      auto* bar = sheet->findChild<QTabBar*>();
      QVERIFY(bar != nullptr);
      QCOMPARE(bar->count(), 4);
      // Every tab's rectangle must lie inside the bar, and no QToolButton child of the bar may be
      // visible.
      for (int i = 0; i < 4; ++i) QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(bar->tabText(i)));
      for (auto* arrow : bar->findChildren<QToolButton*>()) QVERIFY(!arrow->isVisible());
      Control<QPushButton>(sheet, kCtlCancel)->click();
    });
    QCOMPARE(EditImportMethod(nullptr, context, state), -1);
  }

  // A renamed, changed method saved as new: 182, QibWriteTagFile, 183; the tag
  // file gets a second block and Qib.ini the method.
  void sheetSavesRenamedMethodAsNew() {
    ImportFixture f;
    ScriptedMessageBox boxes;
    boxes.Answer(kIdYes);  // 182: store as new
    boxes.Answer(kIdYes);  // 183
    MethodDialogContext context{f.folders.settingsFolder, f.folders.settingsFile, nullptr, nullptr};
    ImportTagTable table;
    InitImportTagTable(table);
    ImportMethod current;
    RecordSeparatorTexts separators = DefaultSeparatorTexts();
    InitImportMethod(current, table, u"", separators);
    ImportMethod first = current;
    first.tagName = u"First";
    // The tag file starts with one method, First, so the save adds the second entry.
    QCOMPARE(CreateImportMethodFile(nullptr, TagFilePath(f.folders.settingsFolder), first), 0);
    int extraction = 0, positional = 0;
    MethodSheetState state{&current, &separators, &extraction, &positional, 0, 2};
    WhenDialogShows("ImportMethodSheet", [](QDialog* sheet) {
      auto* main = sheet->findChild<QWidget*>(QStringLiteral("QibOnlineMain"));
      Control<QLineEdit>(main, kIdMethodName)->setText(QStringLiteral("RIS"));
      Control<QLineEdit>(main, 153)->setText(QStringLiteral("#2"));
      // OK opens the save dialog from inside the click.
      WhenDialogShows("QibWriteTagFile", [](QDialog* w) {
        QCOMPARE(Control<QLineEdit>(w, kIdMethodName)->text(), QStringLiteral("RIS"));
        Control<QLineEdit>(w, kIdMethodComment)->setText(QStringLiteral("my comment"));
        Control<QPushButton>(w, kCtlOk)->click();
      });
      Control<QPushButton>(sheet, kCtlOk)->click();
    });
    QCOMPARE(EditImportMethod(nullptr, context, state), 0);
    // Both boxes appear in this order, each answered Yes by the two scripted answers above.
    QVERIFY(Shown(boxes) == (std::vector<std::u16string>{LoadMessageText(kMsgMethodChangedStoreNew),
                                                          LoadMessageText(kMsgStoreNewMethod)}));
    // After the save, positional is 1 and the file lists two methods, with RIS and its comment
    // second.
    QCOMPARE(positional, 1);
    BlockFile file;
    QCOMPARE(OpenImportMethodFile(nullptr, TagFilePath(f.folders.settingsFolder), file), 0);
    std::vector<MethodListEntry> list;
    QCOMPARE(ReadImportMethodList(file, list), 2);
    QVERIFY(list[1].name == u"RIS" && list[1].comment == u"my comment");
    std::u16string name;
    // Read with a limit of 20 characters; Qib.ini's stored name is RIS and its stored mode is 2.
    GetProfileString(kSecQibImportFile, kKeyTagName, u"", name, 20, f.folders.settingsFile);
    QVERIFY(name == u"RIS");
    QCOMPARE(GetProfileInt(kSecQibImportFile, kKeyImportMode, -1, f.folders.settingsFile), 2);
  }

  // QibGetTagFile: deleting one of two methods, then the last one (185).
  void tagFileDeleteAndLastOne() {
    ImportFixture f;
    ScriptedMessageBox boxes;
    boxes.Answer(kIdOk);  // 186
    ImportTagTable table;
    InitImportTagTable(table);
    ImportMethod m;
    InitImportMethod(m, table, u"", DefaultSeparatorTexts());
    m.tagName = u"One";
    const std::u16string path = TagFilePath(f.folders.settingsFolder);
    // Qib.tag is created holding One, and then Two is written into it. The BlockFile is destroyed
    // before the dialog opens.
    QCOMPARE(CreateImportMethodFile(nullptr, path, m), 0);
    {
      BlockFile file;
      QCOMPARE(OpenImportMethodFile(nullptr, path, file), 0);
      m.tagName = u"Two";
      QCOMPARE(WriteImportMethod(nullptr, file, m, 0), 2);
    }
    MethodDialogContext context{f.folders.settingsFolder, f.folders.settingsFile, nullptr, nullptr};
    int loaded = 1;
    int rowsAfter = -1;
    WhenDialogShows("QibGetTagFile", [&](QDialog* g) {
      auto* list = g->findChild<TagListUp*>();
      list->setCurrentRow(0);
      // The first delete asks (186, answered OK) and leaves one row. The second delete is refused
      // with 185, and the row stays.
      Control<QPushButton>(g, kIdTagDelete)->click();
      rowsAfter = list->count();
      Control<QPushButton>(g, kIdTagDelete)->click();
      QCOMPARE(list->count(), 1);
      Control<QPushButton>(g, kCtlOk)->click();
    });
    ImportMethod out;
    // OK returns 2 and hands back the remaining method, Two.
    QCOMPARE(ShowGetTagFileDialog(nullptr, context, out, loaded), 2);
    QCOMPARE(rowsAfter, 1);
    QCOMPARE(loaded, 0);  // the loaded method was the one deleted
    QVERIFY(out.tagName == u"Two");
    QVERIFY(Shown(boxes) == (std::vector<std::u16string>{LoadMessageText(kMsgDeleteMethod),
                                                          LoadMessageText(kMsgCannotDeleteAllMethods)}));
  }

  void duplicateDialogButtons() {
    ImportFixture f;
    f.Add(u"Found title", u"Smith J", u"2001");
    struct Case {
      int mode;
      bool hideJump, showStop;
      int button;
      int answer;
      bool stopShown, jumpShown;
    } cases[] = {
        {kCheckBeforeStore, true, true, kCtlOk, kVerifyAccept, true, false},
        {kCheckBeforeStore, true, true, kIdVerifyReplace, kVerifyReplace, true, false},
        {kCheckBeforeStore, true, true, kCtlCancel, kVerifyReject, true, false},
        {kCheckBeforeStore, true, true, kIdVerifyStop, kVerifyStop, true, false},
        {kCheckOnRequest, false, true, kIdVerifyJump, kVerifyJump, false, true},
        {kCheckShowOnly, false, false, kCtlOk, kVerifyAccept, false, false},
    };
    // Each case shows one dialog, QibVerifyOne for kCheckBeforeStore and QibVerifyOneX otherwise,
    // and the pressed button decides the return value.
    for (const Case& c : cases) {
      DuplicateDialogRequest request;
      request.recordNumber = 1;
      request.listPosition = 1;
      request.mode = c.mode;
      request.hideJump = c.hideJump;
      request.showStop = c.showStop;
      QString name = c.mode == kCheckBeforeStore ? QStringLiteral("QibVerifyOne") : QStringLiteral("QibVerifyOneX");
      WhenDialogShows(name, [&](QDialog* d) {
        auto* view = d->findChild<QibVerifyListUp*>();
        QVERIFY(view->headText().startsWith(QStringLiteral("Smith J: Found title")));
        QCOMPARE(Control<QLabel>(d, kIdVerifyPosition)->text(), QStringLiteral("1"));
        // FindControl can give null, so a button's visibility is checked only where the dialog has
        // that button.
        if (QPushButton* stop = FindControl<QPushButton>(d, kIdVerifyStop)) QCOMPARE(stop->isVisible(), c.stopShown);
        if (QPushButton* jump = FindControl<QPushButton>(d, kIdVerifyJump)) QCOMPARE(jump->isVisible(), c.jumpShown);
        Control<QPushButton>(d, c.button)->click();
      });
      QCOMPARE(ShowDuplicateDialog(nullptr, f.db, request, nullptr, nullptr), c.answer);
    }
    // A record that is not listed cannot be jumped to: a beep, and the dialog stays.
    DuplicateDialogRequest outside;
    // listPosition is left unset, so the position label reads 外部 and Jump only beeps.
    outside.recordNumber = 1;
    outside.mode = kCheckOnRequest;
    int beeps = 0;
    WhenDialogShows("QibVerifyOneX", [](QDialog* d) {
      QCOMPARE(Control<QLabel>(d, kIdVerifyPosition)->text(), QStringLiteral("外部"));
      Control<QPushButton>(d, kIdVerifyJump)->click();
      QVERIFY(d->isVisible());
      Control<QPushButton>(d, kCtlOk)->click();
    });
    // The beep hook passed here counts the single beep from the refused jump.
    QCOMPARE(ShowDuplicateDialog(nullptr, f.db, outside, [&] { ++beeps; }, nullptr), kVerifyAccept);
    QCOMPARE(beeps, 1);
  }
};

// Creates the application object and runs every private slot; the moc include after it is needed
// for Q_OBJECT in a .cpp file.
QTEST_MAIN(ImportDialogsTest)
#include "qttest_importdialogs.moc"
