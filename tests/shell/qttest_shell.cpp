// The program driven end to end on the offscreen platform: start-up with its
// arguments and window rectangles, opening and creating databases, the routing of
// commands, the list window's keys and mouse, the list commands, the menus, the
// layout dialog, the small dialogs, what exit writes to Qib.ini, and the text-file
// encoding that the file dialogs of one run leave to the next.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QSpinBox>
#include <QPointer>
#include <QtTest>
#include <fstream>
#include <set>
#include <sstream>

#include "export/ui/exportdialogs.h"
#include "format/citationformat.h"
#include "format/formatsettings.h"
#include "tests/citation/citation_formats.h"
#include "core/messages.h"
#include "import/ui/importdialogs.h"
#include "storage/partialfile.h"
#include "settings/settings.h"
#include "platform/beep.h"
#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/filedialog.h"
#include "platform/keymodifiers.h"
#include "platform/progress.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "platform/screen.h"
#include "platform/spawn.h"
#include "platform/timer.h"
#include "shell/accessors.h"
#include "shell/availability.h"
#include "shell/commandids.h"
#include "shell/fonts.h"
#include "shell/smalldialogs.h"
#include "shell/startuplogic.h"
#include "tests/shell/shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

// A record window that only records the commands it is given.
class FakeRecordWindow : public RecordWindowBase {
 public:
  // Keeps a pointer to the caller's vector rather than a copy. The test owns the vector, and it
  // must outlive the window, because every command the window is handed is appended to it.
  explicit FakeRecordWindow(QWidget* parent, std::vector<int>* seen) : RecordWindowBase(parent), seen_(seen) {}
  // Appends each id in the order it arrives and answers 1 whatever the id. The routing tests can
  // then look for an id with std::find, or read the last one with back(), e.g. kCmdSaveRecord
  // after the record frame closes.
  int onCommand(int id, intptr_t) override {
    seen_->push_back(id);
    return 1;
  }

 private:
  // Not owned; written to by onCommand only.
  std::vector<int>* seen_;
};

// Flattens the scripted box's calls to their texts, in call order. A whole sequence of messages
// can then be checked in one QCOMPARE against a vector built with Message, and an empty result
// means no box was shown.
std::vector<std::u16string> Shown(const ScriptedMessageBox& box) {
  std::vector<std::u16string> texts;
  for (const auto& call : box.calls()) texts.push_back(call.text);
  return texts;
}

// Expected texts come from the same message table the program loads, so the comparisons follow any
// change of wording rather than holding literal strings.
std::u16string Message(int number) { return LoadMessageText(number); }

// Reads in binary mode, so CR LF pairs and encoded bytes come back exactly as written. A file that
// cannot be opened yields no characters, so the result is an empty string.
std::string ReadAll(const std::u16string& path) {
  std::ifstream in(ToUtf8(path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every "Section/Key" of a settings file.
std::set<QString> KeysOf(const std::u16string& path) {
  // Collected in a set, so key order and repeats in the file do not matter when two files are
  // compared.
  std::set<QString> keys;
  QFile file(ToQString(path));
  // An unreadable file gives an empty set.
  if (!file.open(QIODevice::ReadOnly)) return keys;
  const QByteArray bytes = file.readAll();
  // A file that starts with the bytes FF FE is read as UTF-16 from byte 2, with half as many code
  // units as the remaining bytes. Anything else is read as Latin-1, which is enough to match the
  // ASCII section and key names.
  QString text = bytes.startsWith("\xFF\xFE")
                     ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                     : QString::fromLatin1(bytes);
  QString section;
  // Splitting on LF alone is enough, because trimmed() then drops the CR of a CR LF line along
  // with any surrounding blanks.
  for (QString line : text.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      // The section name runs between the bracket and the first ']', e.g. "[ScreenSize]" gives
      // "ScreenSize", and it prefixes every key until the next header.
      section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
    } else if (line.contains(QLatin1Char('='))) {
      // Only the text before the first '=' is kept. Values are ignored, so two files with the same
      // keys and different values compare equal. Lines with neither a bracket nor '=' are skipped.
      keys.insert(section + QLatin1Char('/') + line.left(line.indexOf(QLatin1Char('='))));
    }
  }
  return keys;
}

void SendWheel(QWidget* target, int deltaY) {
  // A pure vertical angle delta at (10, 10) in the target's coordinates. 120 is one notch:
  // negative turns towards the user, positive away.
  QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // Sent synchronously, so the scroll has happened when the call returns.
  QCoreApplication::sendEvent(target, &wheel);
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  // The changing button is always the left one. `buttons` is the state held after the event, so a
  // press or move passes LeftButton and a release passes NoButton. The global position is mapped
  // from the widget so both agree.
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

// Goes through the list's order array, which maps a displayed row to a record number. The tests
// count rows from 1, e.g. row 5 is the last of five records.
int RecordAtRow(const ShellState& s, int row) { return s.db.list.order[row]; }

// A layout equals a layout text, the widths of empty columns aside (applying a
// layout raises them to the 20-pixel minimum).
bool SameLayout(const ListLayout& layout, std::u16string_view text) {
  // Parsed from the same text format that FormatListDisplayFormat writes, so the comparison is
  // field by field rather than of strings.
  ListLayout expected;
  // Text that does not parse never matches.
  if (ParseListDisplayFormat(text, expected) != 0) return false;
  // Numbering, column kinds and name must match exactly; only the widths are compared loosely.
  if (layout.numbering != expected.numbering || layout.kinds != expected.kinds || layout.name != expected.name)
    return false;
  for (size_t i = 0; i < layout.kinds.size(); ++i) {
    // A column of kind 0 is empty, and its width may have been raised to the 20-pixel minimum, so
    // only widths of non-empty columns must agree.
    if (layout.kinds[i] != 0 && layout.widths[i] != expected.widths[i]) return false;
  }
  return true;
}


// ---- the text file dialogs of an import, an export and a reference-list run ----

// A confirmed file dialog that picks encoding entry `entry` (-1: the entry the
// box starts at).
void ChooseWithEntry(ScriptedFileDialog& files, const std::u16string& path, int entry) {
  // One answer for a file dialog: the chosen path plus the encoding box entry, where -1 leaves the
  // box at its starting entry.
  ScriptedFileDialog::Answer answer;
  answer.path = path;
  answer.encodingIndex = entry;
  // Each file dialog shown takes a pushed answer. A dialog with none left is cancelled, as
  // storedEncodingStartsTheFirstTextFileDialogs relies on.
  files.Push(answer);
}

// An import of tagged text in continuous mode; `fileChosen` false when the file
// dialog is cancelled (the run then ends there).
void RunImport(Harness& h, ScriptedTimer& timer, bool fileChosen) {
  // Handlers are registered before routeCommand because the dialogs are modal and run inside it.
  // The inner handler is only registered once QibSetImport appears.
  WhenDialog(QStringLiteral("QibSetImport"), [&timer, fileChosen](QDialog* d) {
    Click(d, kIdModeContinuous);
    Click(d, kCtlOk);
    // With no file chosen the scripted file dialog cancels, and QibGetImport is never shown, so no
    // handler is left waiting for it.
    if (!fileChosen) return;
    WhenDialog(QStringLiteral("QibGetImport"), [&timer](QDialog* g) {
      Click(g, kCtlOk);
      // Drives the import by firing its timer up to 1000 times while the dialog stays visible. A
      // Fire that returns false ends the loop early.
      for (int i = 0; i < 1000 && g->isVisible(); ++i) {
        if (!timer.Fire(ToWindowHandle(g), kImportTimerId)) break;
      }
      // An import that finished but still shows its dialog waits for this second OK.
      if (g->isVisible()) Click(g, kCtlOk);  // 終了 at the end
    });
  });
  h.frame->routeCommand(kCmdImport);
}

// An export of all records as untagged text.
void RunExport(Harness& h) {
  // Untagged text, all records, then OK; the output path comes from whatever answer the scripted
  // file dialog holds at that point.
  WhenDialog(QStringLiteral("QibExport"), [](QDialog* d) {
    Click(d, kIdExportUntagged);
    Click(d, kIdExportAll);
    Click(d, kCtlOk);
  });
  h.frame->routeCommand(kCmdExport);
}

// A reference-list run with a numbered format; the paper is the one the file
// dialog answers with, `fileChosen` false when it is cancelled.
void RunPaper(Harness& h, bool fileChosen) {
  // Numbered format first, so each citation marker in the paper becomes a list number, e.g. "[#2]"
  // becomes "[1]" in storedChoiceReadsAPaperAsTheDialogChoice.
  testing::UseFnum(h.state.format.CurrentFormat);
  WhenDialog(QStringLiteral("QibFormatFirst"), [fileChosen](QDialog* first) {
    // QibMakeList follows only a confirmed file dialog, so its handler is registered only then.
    if (fileChosen) WhenDialog(QStringLiteral("QibMakeList"), [](QDialog* d) { Click(d, kCtlOk); });
    // The inner handler is already registered when OK here leads on to the file dialog and
    // QibMakeList.
    Click(first, kCtlOk);
  });
  h.frame->routeCommand(kCmdReferenceList);
}

// The current record sent to the clipboard: a run that writes UTF-16 for a while.
void RunSend(Harness& h) {
  // Confirms the send mode as offered; the scripted clipboard receives the text.
  WhenDialog(QStringLiteral("QibSendRecordMode"), [](QDialog* d) { Click(d, kCtlOk); });
  h.frame->routeCommand(kCmdSendRecords);
}

std::u16string StoredEncoding(const Harness& h) {
  std::u16string value;
  GetProfileString(u"CharacterSet", u"CharacterSetValue", u"<none>", value, 16, h.Ini());
  return value;
}

std::u16string Medline() { return FromUtf8(std::string(QIB_REAL_DATA) + "/medline/pubmed_result2.txt"); }

}  // namespace

class ShellTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test starts with beeps enabled, so ScriptedBeep counts reflect only that test's commands.
  void init() { SetBeepEnabled(true); }
  // Closes any modal dialog still open after a test, so the next test does not start inside it.
  void cleanup() { CloseModal(); }

  // ---- start-up ------------------------------------------------------------------

  void startupArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("withStartupFile");
    // An empty string means the program opens nothing.
    QTest::addColumn<QString>("opened");  // the title opened, "" none
    QTest::addColumn<bool>("minimised");
    QTest::newRow("none, no start-up file") << QStringList{} << false << "" << false;
    QTest::newRow("none, start-up file") << QStringList{} << true << "Lib" << false;
    QTest::newRow("named beats start-up file") << QStringList{"Other.qib"} << true << "Other" << false;
    // A named file that does not exist wins over the start-up file and opens nothing, still
    // without any message, as checked at the end.
    QTest::newRow("missing file, nothing opened") << QStringList{"Gone.qib"} << true << "" << false;
    QTest::newRow("-S minimises") << QStringList{"Other.qib", "-S"} << false << "Other" << true;
    QTest::newRow("/s minimises") << QStringList{"Other.qib", "/s"} << false << "Other" << true;
    // Only -S and /s are taken as the minimise switch; /x leaves the window normal and the file
    // still opens.
    QTest::newRow("/x does not") << QStringList{"Other.qib", "/x"} << false << "Other" << false;
    // The whole path with its blank arrives as one argument and still opens, titled by the file
    // name without extension.
    QTest::newRow("blank in the path") << QStringList{"a b/Spaced.qib"} << false << "Spaced" << false;
  }
  void startupArguments() {
    QFETCH(QStringList, args);
    QFETCH(bool, withStartupFile);
    QFETCH(QString, opened);
    QFETCH(bool, minimised);
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QVERIFY(BuildDatabase(h.File("Other.qib"), NumberedRecords(2)) == 2);
    // The subfolder for the "blank in the path" row.
    QDir(ToQString(h.Folder())).mkdir(QStringLiteral("a b"));
    QVERIFY(BuildDatabase(h.File("a b/Spaced.qib"), NumberedRecords(1)) == 1);
    // The start-up file is read from the QibMRUFiles section.
    if (withStartupFile) h.Set(u"QibMRUFiles", u"StartupFile", h.File("Lib.qib"));
    std::vector<std::u16string> a;
    // Qt's string list converted to the UTF-16 strings that Start takes.
    for (const QString& arg : args) a.push_back(arg.toStdU16String());
    QCOMPARE(h.Start(a), 0);
    QCOMPARE(h.frame->isMinimized(), minimised);
    if (opened.isEmpty()) {
      // Nothing open: the "QIB" menu and the caption for no file.
      QCOMPARE(h.state.db.openState, kOpenNothing);
      QCOMPARE(h.frame->menuName(), QStringLiteral("QIB"));
      QCOMPARE(h.frame->windowTitle(), ToQString(NoFileCaption(RunningSystemName())));
    } else {
      // An open database gets the "QIBLIST" menu and its title in the state.
      QCOMPARE(h.state.db.openState, kOpenDatabase);
      QCOMPARE(ToQString(h.state.db.file.title), opened);
      QCOMPARE(h.frame->menuName(), QStringLiteral("QIBLIST"));
    }
    // No row, not even the missing file, shows a message box.
    QVERIFY(box.calls().empty());
  }

  void startupRectangles() {
    {  // a rectangle 80 pixels wide spans the screen's width
      Harness h;
      ScriptedScreen screen(800, 600);
      h.Set(u"ScreenSize", u"ScreenLeft", u"100");
      h.Set(u"ScreenSize", u"ScreenRight", u"180");
      h.Set(u"ScreenSize", u"ScreenTop", u"10");
      h.Set(u"ScreenSize", u"ScreenBottom", u"500");
      QCOMPARE(h.Start({}, false), 0);
      // The window rectangle as placed at start-up.
      QCOMPARE(h.state.mainRect.left, 0);
      QCOMPARE(h.state.mainRect.right, 800);
      QCOMPARE(h.state.mainRect.top, 10);
    }
    {  // zoomed: opens maximised, the rectangle keys are left as they were
      Harness h;
      ScriptedScreen screen(800, 600);
      h.Set(u"ScreenSize", u"ScreenLeft", u"100");
      h.Set(u"ScreenSize", u"ScreenRight", u"180");
      h.Set(u"ScreenSize", u"ScreenZoomed", u"1");
      // Start without arguments and shown; ScreenZoomed 1 opens the window maximised.
      QCOMPARE(h.Start(), 0);
      QVERIFY(h.frame->isMaximized());
      // Destroying the frame is the exit, which writes the settings; the rectangle keys must still
      // read 100 and 180 afterwards.
      h.frame.reset();
      std::u16string left, right;
      GetProfileString(u"ScreenSize", u"ScreenLeft", u"", left, 20, h.Ini());
      GetProfileString(u"ScreenSize", u"ScreenRight", u"", right, 20, h.Ini());
      QCOMPARE(left, std::u16string(u"100"));
      QCOMPARE(right, std::u16string(u"180"));
    }
    {  // Shift held: at 20, 20 with the saved size, not maximised
      Harness h;
      ScriptedScreen screen(1600, 1200);
      // Shift held during start-up.
      ScriptedKeyModifiers shift(kModifierShift);
      h.Set(u"ScreenSize", u"ScreenLeft", u"300");
      h.Set(u"ScreenSize", u"ScreenTop", u"200");
      h.Set(u"ScreenSize", u"ScreenRight", u"1000");
      h.Set(u"ScreenSize", u"ScreenBottom", u"800");
      h.Set(u"ScreenSize", u"ScreenZoomed", u"1");
      // The window is placed at 20, 20 with the saved size of 700 by 600 (300..1000 by 200..800),
      // so right is 720 and bottom 620, and the zoomed flag is ignored.
      QCOMPARE(h.Start({}, false), 0);
      QCOMPARE(h.state.zoomed, false);
      QCOMPARE(h.state.mainRect.left, 20);
      QCOMPARE(h.state.mainRect.top, 20);
      QCOMPARE(h.state.mainRect.right, 720);
      QCOMPARE(h.state.mainRect.bottom, 620);
    }
  }

  void stoppedStartupExitsWithOne() {
    ShellState state;
    StartupOptions options;
    // No Qib.ini folder can be found: isFolder answers false for every path.
    options.environment.programPath = u"/usr/bin/Qib";  // installed, but no settings folder
    options.environment.home = u"/nonexistent-home";
    options.environment.userName = u"someone";
    options.environment.isFolder = [](std::u16string_view) { return false; };
    ScriptedMessageBox box;
    std::unique_ptr<QibFrame> frame;
    // Start-up stops with 1, no frame and a single message box.
    QCOMPARE(StartQib(state, options, frame), 1);
    QVERIFY(frame == nullptr);
    QCOMPARE(box.calls().size(), size_t{1});
  }

  // A first run makes the data folder, and the create dialog opens in it.
  void firstRunMakesTheDataFolder() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedFileDialog files;
    const QString data = ToQString(h.File("QibData"));
    // The data folder does not exist before the first start.
    QVERIFY(!QFileInfo::exists(data));
    QCOMPARE(h.Start(), 0);
    QVERIFY(QFileInfo(data).isDir());
    // The create command's file dialog is cancelled; only its initial folder is checked.
    files.Cancel();
    h.frame->routeCommand(kCmdCreate);
    QCOMPARE(ToQString(files.calls().at(0).initialFolder), data);
  }

  // The untagged layout of Qib.ini is the reader's and the writer's at start.
  void startReadsTheUntaggedLayout() {
    Harness h;
    // Both untagged-layout keys are set before start so the state shows what start-up read.
    h.Set(u"QibTransferFile", u"QibTransferFormat", u"ATSYKCU");
    h.Set(u"QibTransferFile", u"QibTransferSeparator", u"3");
    QCOMPARE(h.Start({}, false), 0);
    QCOMPARE(ToQString(h.state.untaggedLayout.order), QStringLiteral("ATSYKCU"));
    QCOMPARE(h.state.untaggedLayout.separator, 3);
  }

  // ---- open and create --------------------------------------------------------------

  void openFromTheDialog() {
    // With TitleBar 1 the caption is the prefix and the full path; with 0 it is the title alone.
    for (int titleBar : {1, 0}) {
      Harness h;
      ScriptedMessageBox box;
      ScriptedFileDialog files;
      const std::u16string path = h.File("Lib.qib");
      QVERIFY(BuildDatabase(path, NumberedRecords(4)) == 4);
      h.Set(u"DiplayOption", u"TitleBar", titleBar ? u"1" : u"0");
      QCOMPARE(h.Start(), 0);
      files.Choose(path);
      h.frame->routeCommand(kCmdOpen);
      QCOMPARE(h.frame->menuName(), QStringLiteral("QIBLIST"));
      // The list menu bar has eight menus, and the first item of the first menu is the list's open
      // command.
      QCOMPARE(h.frame->menuBar()->actions().size(), 8);
      QCOMPARE(h.frame->menuBar()->actions()[0]->menu()->actions()[0]->data().toInt(), kCmdListOpen);
      QCOMPARE(h.frame->windowTitle(), titleBar ? ToQString(u"文献ﾌｧｲﾙ - " + path) : QStringLiteral("Lib"));
      QCOMPARE(h.list()->rowCount(), 4);
      // A newly opened list starts at row 1.
      QCOMPARE(h.list()->cursor().currentRow, 1);
      QVERIFY(box.calls().empty());
    }
  }

  void openReadOnlyAndCancel() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedFileDialog files;
    const std::u16string path = h.File("Lib.qib");
    QVERIFY(BuildDatabase(path, NumberedRecords(2)) == 2);
    // Another instance holds the database for writing: this one gets it read-only.
    DatabaseState writer;
    writer.file.chosenPath = path;
    // Opens the same file directly, with no window.
    QCOMPARE(OpenDatabase(nullptr, writer, 0), kOpenDatabase);
    QCOMPARE(h.Start(), 0);
    files.Choose(path);
    h.frame->routeCommand(kCmdOpen);
    QVERIFY(h.frame->windowTitle().endsWith(QStringLiteral(" [読み取り専用]")));
    // Open again from the list, then cancel: message 23 once, and the no-file menu.
    files.Cancel();
    h.frame->routeCommand(kCmdListOpen);
    // kCmdListOpen first asks to close the open database, then the cancelled dialog gives the
    // cannot-open message, once each.
    QCOMPARE(Shown(box), (std::vector<std::u16string>{Message(kMsgCloseDatabase), Message(kMsgCannotOpenDatabase)}));
    QCOMPARE(h.frame->menuName(), QStringLiteral("QIB"));
    QCOMPARE(h.state.db.openState, kOpenNothing);
    // Releases the writer without questions so the temporary folder can be removed.
    CloseDatabase(nullptr, writer, kCloseNoQuestions);
  }

  void refusedNameIsNotOpened() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedFileDialog files;
    QVERIFY(BuildDatabase(h.File("Paper.qib"), NumberedRecords(1)) == 1);
    // A byte copy of a valid database, so only its name differs from Paper.qib.
    QFile::copy(ToQString(h.File("Paper.qib")), ToQString(h.File("Paper.List.qib")));
    QCOMPARE(h.Start(), 0);
    files.Choose(h.File("Paper.List.qib"));
    h.frame->routeCommand(kCmdOpen);
    // That name alone is enough for the open to be refused.
    QCOMPARE(Shown(box), std::vector<std::u16string>{Message(kMsgCannotOpenDatabase)});
    QCOMPARE(h.state.db.openState, kOpenNothing);
  }

  void createShowsAnEmptyList() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedFileDialog files;
    QCOMPARE(h.Start(), 0);
    const std::u16string path = h.File("New.qib");
    files.Choose(path);
    // The create dialog is confirmed as offered.
    WhenDialog(QStringLiteral("QibCreate"), [](QDialog* d) { Click(d, kCtlOk); });
    h.frame->routeCommand(kCmdCreate);
    QVERIFY(QFileInfo::exists(ToQString(path)));
    // Creating the database also writes an .ovf file of the same name.
    QVERIFY(QFileInfo::exists(ToQString(h.File("New.ovf"))));
    QCOMPARE(h.frame->menuName(), QStringLiteral("QIBLIST"));
    QCOMPARE(h.list()->rowCount(), 0);
    QCOMPARE(h.state.db.openState, kOpenDatabase);
  }

  // ---- routing ------------------------------------------------------------------------

  void routing() {
    Harness h;
    ScriptedMessageBox box;
    std::vector<int> recordSeen;
    // The record window factory makes a FakeRecordWindow in the record frame, so the commands that
    // reach it can be checked.
    h.recordWindow = [&recordSeen](QibPopup& popup, ShellState&, QibFrame&) {
      return new FakeRecordWindow(&popup, &recordSeen);
    };
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    std::vector<std::pair<QibFrame::Target, int>> trace;
    // Records the target of each routed command in routing order.
    h.frame->commandTrace = [&trace](QibFrame::Target t, int id) { trace.emplace_back(t, id); };
    ScriptedLauncher launcher;
    // Help input goes to the frame, the next layout to the list.
    h.frame->routeCommand(kCmdInputHelp);
    h.frame->routeCommand(kCmdNextLayout);
    QCOMPARE(trace[0].first, QibFrame::Target::kFrame);
    QCOMPARE(trace[1].first, QibFrame::Target::kList);
    // Opening the current record makes the record frame active.
    h.frame->routeCommand(kCmdCurrentRecord);  // opens the record frame
    QVERIFY(h.frame->recordFrame() != nullptr);
    QVERIFY(h.state.recordFrameActive);
    trace.clear();
    // With the record frame active, Find goes to the record window, while help input still goes to
    // the frame.
    h.frame->routeCommand(kCmdFind);
    h.frame->routeCommand(kCmdInputHelp);
    QCOMPARE(trace[0].first, QibFrame::Target::kRecord);
    QCOMPARE(trace[1].first, QibFrame::Target::kFrame);
    QVERIFY(std::find(recordSeen.begin(), recordSeen.end(), kCmdFind) != recordSeen.end());
    // The frame activated: the list gets the command again.
    h.frame->SetRecordFrameActive(false);
    trace.clear();
    h.frame->routeCommand(kCmdNextLayout);
    QCOMPARE(trace[0].first, QibFrame::Target::kList);
    // Closing the record frame: the record window is told to save when edited.
    h.state.db.buffers->edit.changed = 1;
    h.frame->CloseRecordFrame();
    // The record frame is gone only once pending events have run.
    QCoreApplication::processEvents();
    QVERIFY(h.frame->recordFrame() == nullptr);
    // The last command the record window saw is the save.
    QCOMPARE(recordSeen.back(), kCmdSaveRecord);
  }

  void recordFrameMenus() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedClipboard clipboard;
    std::vector<int> seen;
    h.recordWindow = [&seen](QibPopup& popup, ShellState&, QibFrame&) { return new FakeRecordWindow(&popup, &seen); };
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(2)) == 2);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    h.frame->routeCommand(kCmdCurrentRecord);
    QibPopup* popup = h.frame->recordFrame();
    QVERIFY(popup != nullptr);
    QCOMPARE(popup->objectName(), QStringLiteral("QibPopup"));
    // The record frame has six menus; initialising each sets its items' states.
    QCOMPARE(popup->menuBar()->actions().size(), 6);
    for (int i = 0; i < 6; ++i) popup->InitPopup(i);
    QVERIFY(!popup->action(kCmdPaste)->isEnabled());
    QVERIFY(!popup->action(kCmdPasteRecord)->isEnabled());
    QVERIFY(!popup->action(kCmdCopy)->isEnabled());
    // Quiet message flag 0: the save-confirmation item is shown checked.
    SetQuietMessageFlag(0);
    popup->InitPopup(1);
    QVERIFY(popup->action(kCmdSaveConfirmation)->isChecked());
    // With text on the scripted clipboard, both paste items are enabled once their menus are
    // initialised again.
    clipboard.content.has_text = true;
    clipboard.content.text = u"text";
    popup->InitPopup(0);
    popup->InitPopup(1);
    QVERIFY(popup->action(kCmdPaste)->isEnabled());
    QVERIFY(popup->action(kCmdPasteRecord)->isEnabled());
    // Initialising the tools menu inserts the character table as item 1, pushing the dictionary to
    // item 2.
    popup->InitPopup(4);  // the character table goes in at position 1, once
    QMenu* tools = popup->menuBar()->actions()[4]->menu();
    QCOMPARE(tools->actions()[1]->data().toInt(), kCmdCharacterTable);
    QCOMPARE(tools->actions()[2]->data().toInt(), kCmdDictionary);
    // The record frame's own menu goes straight to the record window.
    seen.clear();
    // The frame's own action bypasses the list and reaches the record window directly.
    popup->action(kCmdEraseRecord)->trigger();
    QCOMPARE(seen, std::vector<int>{kCmdEraseRecord});
  }

  void enterOpensTheRecordWindow() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    // A database with records has its record commands enabled.
    QVERIFY(h.frame->recordWindowAvailable());
    QVERIFY(h.frame->action(kCmdCurrentRecord)->isEnabled());
    QVERIFY(h.frame->action(kCmdNewRecord)->isEnabled());
    // Return on the list opens both the record frame and its window.
    QTest::keyClick(h.list(), Qt::Key_Return);
    QVERIFY(h.frame->recordFrame() != nullptr);
    QVERIFY(h.frame->recordWindow() != nullptr);
  }

  // ---- the list window ---------------------------------------------------------------

  void keysWheelAndClicks() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(50)) == 50);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    // Ten visible lines.
    h.SizeList(10);
    QibList* list = h.list();
    QCOMPARE(VisibleLines(list->cursor()), 10);
    // Ten Downs from row 1 reach row 11. The view scrolls one line so that row 11 is the last of
    // the ten visible (rows 2 to 11).
    for (int i = 0; i < 10; ++i) QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->cursor().currentRow, 11);
    QCOMPARE(list->cursor().topRow, 2);
    // End scrolls to the end of the list, top 42 for 50 rows in 10 lines, and leaves the current
    // row at 11.
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->cursor().topRow, 42);
    QCOMPARE(list->cursor().currentRow, 11);
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(list->cursor().topRow, 1);
    // One notch towards the user moves the top from 1 to 3; one notch away moves it back.
    SendWheel(list->viewport(), -120);  // a notch towards the user
    QCOMPARE(list->cursor().topRow, 3);
    SendWheel(list->viewport(), 120);
    QCOMPARE(list->cursor().topRow, 1);
    const int lh = list->cursor().lineHeight;
    // A click inside the fourth visible line, with the top at 1, selects row 4.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 3 * lh + 1));
    QCOMPARE(list->cursor().currentRow, 4);
    // Delete with one row and Insert outside partial mode.
    ScriptedBeep beep;
    // Insert is refused with a beep on a database that is not a partial file.
    QTest::keyClick(list, Qt::Key_Insert);
    QCOMPARE(beep.count(), 1);
    // Ctrl+G reaches the jump dialog.
    WhenDialog(QStringLiteral("QibJump"), [](QDialog* d) { Click(d, kCtlCancel); });
    // The key is handled by the list and opens the jump dialog, which the handler cancels.
    QTest::keyClick(list, Qt::Key_G, Qt::ControlModifier);
  }

  void dragGuard() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedTimer timer;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(8)) == 8);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    h.SizeList(10);
    QibList* list = h.list();
    QWidget* port = list->viewport();
    const int lh = list->cursor().lineHeight;
    // Copies order[0..8]; rows 1 to 8 of the eight records sit at indices 1 to 8.
    const std::vector<uint16_t> before(h.state.db.list.order.begin(), h.state.db.list.order.begin() + 9);
    // Inside the fifth line; below is inside the tenth, past the last of eight rows.
    const QPoint row5(20, 4 * lh + 2);
    const QPoint below(20, 9 * lh + 2);
    // Within 200 ms of the press (the timer has not ticked): no drag.
    SendMouse(port, QEvent::MouseButtonPress, row5, Qt::LeftButton);
    // The press alone makes row 5 current.
    QCOMPARE(list->cursor().currentRow, 5);
    SendMouse(port, QEvent::MouseMove, below, Qt::LeftButton);
    SendMouse(port, QEvent::MouseButtonRelease, below, Qt::NoButton);
    // The order is unchanged.
    QVERIFY(std::equal(before.begin(), before.end(), h.state.db.list.order.begin()));
    // After the tick: the drag below the last row makes that record last and current.
    timer.Fire(ToWindowHandle(port), 1);
    SendMouse(port, QEvent::MouseButtonPress, row5, Qt::LeftButton);
    // The tick after the press enables the drag for that press.
    timer.Fire(ToWindowHandle(port), 1);
    SendMouse(port, QEvent::MouseMove, below, Qt::LeftButton);
    SendMouse(port, QEvent::MouseButtonRelease, below, Qt::NoButton);
    // The record from row 5 moves to row 8, and rows 6 to 8 shift up one, so row 5 now holds the
    // former row 6.
    QCOMPARE(int(h.state.db.list.order[8]), int(before[5]));
    QCOMPARE(int(h.state.db.list.order[5]), int(before[6]));
    QCOMPARE(list->cursor().currentRow, 8);
    // positions is the inverse map of order and follows the move.
    QCOMPARE(int(h.state.db.list.positions[before[5]]), 8);
  }

  void droppedRecordGoesToTheReceiver() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    h.SizeList(10);
    QWidget* port = h.list()->viewport();
    const int lh = h.list()->cursor().lineHeight;
    QMimeData data;
    // The record transfer format carrying the text the receiver is expected to get.
    data.setData(kRecordTransferMime, QStringLiteral("TransferFile 1").toUtf8());
    QVERIFY(h.state.transferCurrentRecord && h.state.receiveRecord);  // set at start-up
    // With no receiver set, a drag over the list is refused.
    h.state.receiveRecord = nullptr;
    QDragEnterEvent refused(QPoint(20, 2 * lh + 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &refused);
    QVERIFY(!refused.isAccepted());  // no receiver: the drop is refused
    std::vector<std::pair<int, std::u16string>> received;
    // The transfer and receive callbacks, replaced to record what arrives.
    h.state.transferCurrentRecord = [] { return std::u16string(u"TransferFile"); };
    h.state.receiveRecord = [&received](int row, const std::u16string& text) {
      received.emplace_back(row, text);
      return 1;
    };
    QDragEnterEvent enter(QPoint(20, 2 * lh + 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &enter);
    QVERIFY(enter.isAccepted());
    // The drop is accepted at once, but the receiver runs later, after the pending events.
    QDropEvent drop(QPointF(20, 2 * lh + 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(received.empty());  // taken once the drop has been answered
    QCoreApplication::processEvents();
    // A second drop below the rows is handled the same way.
    QDragEnterEvent enterBelow(QPoint(20, 8 * lh + 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &enterBelow);
    QDropEvent below(QPointF(20, 8 * lh + 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &below);
    QCoreApplication::processEvents();
    // Both deliveries arrive after processEvents: row 3 from the third line, and row 6 for the
    // drop below the five rows.
    QCOMPARE(received.size(), size_t{2});
    QCOMPARE(received[0].first, 3);
    QCOMPARE(received[0].second, std::u16string(u"TransferFile 1"));
    QCOMPARE(received[1].first, 6);  // below the rows: the end of the list
    // Receiving records marks the list order as sorted-changed.
    QCOMPARE(int(h.state.db.order.sort.listSorted), 1);
  }

  // ---- list commands ----------------------------------------------------------------------

  void messagesOfRecordCommands() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("One.qib"), NumberedRecords(1)) == 1);
    QCOMPARE(h.Start({u"One.qib"}), 0);
    struct Case {
      int id;
      int message;
    };
    // Each command on a one-record list shows exactly its own refusal. The calls are cleared
    // first, so Shown holds one text each time.
    for (Case c : {Case{kCmdDeleteRecord, kMsgCannotDeleteAll}, Case{kCmdDeleteSelected, kMsgNoSelectedRecords},
                   Case{kCmdRestoreRecord, kMsgNoDeletedRecords}, Case{kCmdRestoreSerial, kMsgNoDeletedRecords}}) {
      box.ClearCalls();
      h.frame->routeCommand(c.id);
      QCOMPARE(Shown(box), std::vector<std::u16string>{Message(c.message)});
    }
    // Delete on a one-row list by key.
    box.ClearCalls();
    // The Delete key reaches the same refusal as the command.
    QTest::keyClick(h.list(), Qt::Key_Delete);
    QCOMPARE(Shown(box), std::vector<std::u16string>{Message(kMsgCannotDeleteAll)});
  }

  void deleteLastRowThenRestore() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    // The last row, silently.
    h.list()->SetCurrentRow(5, kRowSilent);
    const int record = RecordAtRow(h.state, 5);
    h.frame->routeCommand(kCmdDeleteRecord);
    // The delete asks once.
    QCOMPARE(Shown(box), std::vector<std::u16string>{Message(kMsgDeleteCurrentRecord)});
    QCOMPARE(h.list()->rowCount(), 4);
    // The current row moves to the new last row.
    QCOMPARE(h.list()->cursor().currentRow, 4);
    // The deleted record counts as one free slot in the header.
    QCOMPARE(int(h.state.db.file.main.header.freeCount), 1);
    WhenDialog(QStringLiteral("QibRestoreRecord"), [](QDialog* d) { Click(d, kCtlOk); });
    h.frame->routeCommand(kCmdRestoreRecord);
    QCOMPARE(h.list()->rowCount(), 5);
    QCOMPARE(int(h.state.db.file.main.header.freeCount), 0);
    // The restored record is back in the list with a row.
    QVERIFY(h.state.db.list.positions[record] > 0);
    // On disk too: reopened, five records.
    h.frame.reset();
    DatabaseState db;
    db.file.chosenPath = h.File("Lib.qib");
    QCOMPARE(OpenDatabase(nullptr, db, 0), kOpenDatabase);
    QCOMPARE(int(db.list.listLength), 5);
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }

  void closePartialKeepsCurrentRecord() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(9)) == 9);
    {  // record 3 deleted; a partial file of 2, 5 and 9
      DatabaseState db;
      db.file.chosenPath = h.File("Lib.qib");
      QCOMPARE(OpenDatabase(nullptr, db, 0), kOpenDatabase);
      // Record 3 is deleted before the partial file is made, so the database has eight live
      // records.
      QCOMPARE(DeleteRecord(nullptr, db, 3), 0);
      CloseDatabase(nullptr, db, kCloseNoQuestions);
      // A header followed by three 16-bit numbers with the low byte first: records 2, 5 and 9.
      std::vector<uint8_t> bytes(kPartialHeaderBytes + 6);
      PackPartialFileHeader(MakePartialFileHeader(u"Lib", u"three"), bytes.data());
      const uint8_t numbers[6] = {2, 0, 5, 0, 9, 0};
      std::copy(numbers, numbers + 6, bytes.begin() + kPartialHeaderBytes);
      std::ofstream(ToUtf8(h.File("Part.prt")), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A .prt argument opens the partial file over its database.
    QCOMPARE(h.Start({u"Part.prt"}), 0);
    QCOMPARE(h.state.db.openState, kOpenPartial);
    QCOMPARE(h.list()->rowCount(), 3);
    QVERIFY(h.frame->windowTitle().startsWith(QStringLiteral("部分ﾌｧｲﾙ - ")));
    h.frame->InitPopup(2);
    // In partial mode menu 2 has the add-by-ID item at position 4.
    QCOMPARE(h.frame->menuBar()->actions()[2]->menu()->actions()[4]->data().toInt(), kCmdAddById);
    // Row 3 of the partial list is record 9.
    h.list()->SetCurrentRow(3, kRowSilent);  // record 9
    // Closing the partial file returns to the full database of eight records and keeps record 9
    // current.
    h.frame->routeCommand(kCmdClose);
    QCOMPARE(h.state.db.openState, kOpenDatabase);
    QCOMPARE(h.list()->rowCount(), 8);
    QCOMPARE(RecordAtRow(h.state, h.list()->cursor().currentRow), 9);
    h.frame->InitPopup(2);
    // Outside partial mode the add-by-ID item is gone from that menu.
    for (QAction* a : h.frame->menuBar()->actions()[2]->menu()->actions()) QVERIFY(a->data().toInt() != kCmdAddById);
  }

  void openPartialOnlyAfterOk() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(6)) == 6);
    std::vector<uint8_t> bytes(kPartialHeaderBytes + 4);
    PackPartialFileHeader(MakePartialFileHeader(u"Lib", u"two"), bytes.data());
    // Records 4 and 6, the high bytes left zero.
    bytes[kPartialHeaderBytes] = 4;
    bytes[kPartialHeaderBytes + 2] = 6;
    std::ofstream(ToUtf8(h.File("Two.prt")), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    // The partial path in force before either attempt.
    const std::u16string before = h.state.db.file.partial.path;
    // Cancel to the question leaves the database and the partial path as they were.
    box.Answer(kIdCancel);
    WhenDialog(QStringLiteral("QibGetPartialFile2"), [](QDialog* d) { Click(d, kCtlOk); });
    h.frame->routeCommand(kCmdOpenPartial);
    // The question names the chosen partial file.
    QCOMPARE(Shown(box), std::vector<std::u16string>{FormatMessageText(Message(kMsgOpenPartialFile), {h.File("Two.prt")})});
    QCOMPARE(h.state.db.file.partial.path, before);
    QCOMPARE(h.state.db.openState, kOpenDatabase);
    WhenDialog(QStringLiteral("QibGetPartialFile2"), [](QDialog* d) { Click(d, kCtlOk); });
    // The same command without a Cancel answer queued opens it, with two rows.
    h.frame->routeCommand(kCmdOpenPartial);
    QCOMPARE(h.state.db.openState, kOpenPartial);
    QCOMPARE(h.state.db.file.partial.path, h.File("Two.prt"));
    QCOMPARE(h.list()->rowCount(), 2);
  }

  void selectionToDisplayOrder() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(10)) == 10);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    RecordList& list = h.state.db.list;
    // The chain links records from 0: here 0 to 5, 5 to 2, 2 to 9, and 9 ends it.
    std::vector<int16_t>& chain = list.CurrentChain();
    chain[0] = 5;
    chain[5] = 2;
    chain[2] = 9;
    chain[9] = kChainEnd;
    list.selectedCount = 3;
    // The command relinks the chain in ascending record order, 0 to 2 to 5 to 9, keeping the
    // selected count.
    h.frame->routeCommand(kCmdSelectionToOrder);
    QCOMPARE(int(chain[0]), 2);
    QCOMPARE(int(chain[2]), 5);
    QCOMPARE(int(chain[5]), 9);
    QCOMPARE(int(chain[9]), int(kChainEnd));
    QCOMPARE(list.selectedCount, 3);
    ScriptedBeep beep;
    // With no selected records the same command only beeps.
    ClearSelectionRecords(list);
    list.selectedCount = 0;
    h.frame->routeCommand(kCmdSelectionToOrder);
    QCOMPARE(beep.count(), 1);
  }

  void jumps() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(100)) == 100);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    h.list()->SetCurrentRow(10, kRowSilent);
    // Types a row number into the jump dialog and confirms it.
    auto jumpTo = [&h](const QString& number) {
      WhenDialog(QStringLiteral("QibJump"), [number](QDialog* d) {
        Ctl<QLineEdit>(d, kCtlJumpNumber)->setText(number);
        Click(d, kCtlOk);
      });
      h.frame->routeCommand(kCmdJump);
    };
    // Presses one of the jump dialog's buttons.
    auto press = [&h](int button) {
      WhenDialog(QStringLiteral("QibJump"), [button](QDialog* d) { Click(d, button); });
      h.frame->routeCommand(kCmdJump);
    };
    jumpTo(QStringLiteral("50"));
    QCOMPARE(h.list()->cursor().currentRow, 50);
    jumpTo(QStringLiteral("80"));
    QCOMPARE(h.list()->cursor().currentRow, 80);
    // The back button returns through earlier positions in reverse: 80, then 50, then 10.
    press(kCtlJumpBack);
    QCOMPARE(h.list()->cursor().currentRow, 50);
    press(kCtlJumpBack);
    QCOMPARE(h.list()->cursor().currentRow, 10);
    // The last button goes to row 100.
    press(kCtlJumpLast);
    QCOMPARE(h.list()->cursor().currentRow, 100);
    QVERIFY(box.calls().empty());
    // A deleted record's ID: message 169.
    QCOMPARE(DeleteRecord(nullptr, h.state.db, 30), 0);
    const int deleted = 30;
    h.list()->ResetListScrollRange();
    WhenDialog(QStringLiteral("QibJump"), [deleted](QDialog* d) {
      // In ID mode, a deleted record's ID is refused with the bad-number message.
      Ctl<QAbstractButton>(d, kCtlUseIdNumber)->click();
      Ctl<QLineEdit>(d, kCtlJumpNumber)->setText(QString::number(deleted));
      Click(d, kCtlOk);
    });
    h.frame->routeCommand(kCmdJump);
    QCOMPARE(Shown(box), std::vector<std::u16string>{Message(kMsgBadNumber)});
  }

  void menusFollowTheFile() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Empty.qib"), {}) == 0);
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start({u"Empty.qib"}), 0);
    // Menus on an empty database disable the record commands.
    for (int i = 0; i < 8; ++i) h.frame->InitPopup(i);
    for (int id : {kCmdDeleteRecord, kCmdRestoreRecord, kCmdCurrentRecord, kCmdJump})
      QVERIFY2(!h.frame->action(id)->isEnabled(), qPrintable(QString::number(id)));
    // The fixed order item sits at position 2 of menu 5.
    QCOMPARE(h.frame->menuBar()->actions()[5]->menu()->actions()[2]->data().toInt(), kCmdStoredOrder);
    // Initialising the menu again inserts nothing more: position 3 is still a separator.
    h.frame->InitPopup(5);  // inserted once only
    QCOMPARE(h.frame->menuBar()->actions()[5]->menu()->actions()[3]->isSeparator(), true);
    // With rows, every item is enabled exactly when its work is wired.
    ScriptedFileDialog files;
    files.Choose(h.File("Lib.qib"));
    h.frame->routeCommand(kCmdListOpen);
    QCOMPARE(h.list()->rowCount(), 3);
    // With rows, every item with an id is named cmd_<id> and is enabled exactly when
    // IsCommandWired says so; separators, with id 0, are skipped.
    for (int i = 0; i < 8; ++i) {
      h.frame->InitPopup(i);
      for (QAction* a : h.frame->menuBar()->actions()[i]->menu()->actions()) {
        const int id = a->data().toInt();
        if (id == 0) continue;
        QCOMPARE(a->objectName(), QStringLiteral("cmd_%1").arg(id));
        QVERIFY2(a->isEnabled() == IsCommandWired(id, true), qPrintable(a->objectName()));
      }
    }
    // An id the list does not handle only re-enables the windows.
    h.frame->EnableMainWindows(false, true);
    // Routing an id the list does not handle leaves the menu bar disabled.
    h.frame->routeCommand(kCmdFieldMove);
    QVERIFY(h.frame->menuBar()->isEnabled() == false);  // the frame itself is left to its caller
    h.frame->EnableMainWindows(true, true);
    QVERIFY(h.frame->menuBar()->isEnabled());
  }

  // ---- layouts ---------------------------------------------------------------------------

  void layoutDialog() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    WhenDialog(QStringLiteral("QibSetListDisplay"), [](QDialog* d) {
      // Column 1 first author, columns 2 and 3 nothing, 4 title, 5 year.
      Ctl<QComboBox>(d, kCtlLayoutColumn1)->setCurrentIndex(0);  // First Author (rows from 1)
      Ctl<QComboBox>(d, kCtlLayoutColumn2)->setCurrentIndex(0);  // Nothing
      Ctl<QComboBox>(d, kCtlLayoutColumn3)->setCurrentIndex(0);
      Ctl<QComboBox>(d, kCtlLayoutColumn4)->setCurrentIndex(4);  // Title
      Ctl<QComboBox>(d, kCtlLayoutColumn5)->setCurrentIndex(6);  // Year
      // Back is disabled while layout 0 is current.
      QVERIFY(!Ctl<QAbstractButton>(d, kCtlLayoutBack)->isEnabled());
      Click(d, kCtlOk);
    });
    h.frame->routeCommand(kCmdListLayouts);
    // The edited layout is stored as the text "0, 101 2 4 0 0, 175 400 60 …" and written to
    // RecordDisplay/ListItem1 as well.
    QVERIFY(FormatListDisplayFormat(h.state.view.layouts[0]).starts_with(u"0, 101 2 4 0 0, 175 400 60 "));
    std::u16string stored;
    GetProfileString(u"RecordDisplay", u"ListItem1", u"", stored, 256, h.Ini());
    QVERIFY(stored.starts_with(u"0, 101 2 4 0 0,"));
    // The column table follows the new layout.
    QCOMPARE(h.state.view.columns[2].kindCode, 2);

    // Defaults without Shift restores only the current layout.
    WhenDialog(QStringLiteral("QibSetListDisplay"), [](QDialog* d) { Click(d, kCtlLayoutDefaults); });
    h.frame->routeCommand(kCmdListLayouts);
    QVERIFY(SameLayout(h.state.view.layouts[0], kDefaultLayoutText));

    // Two steps make layout 2 current.
    h.frame->routeCommand(kCmdNextLayout);
    h.frame->routeCommand(kCmdNextLayout);
    QCOMPARE(h.state.view.current, 2);
    // Overwrites layout 4 so the next reset can be seen to touch it.
    ParseListDisplayFormat(u"1, 1 2 3 4 5, 9 9 9 9 9, mine", h.state.view.layouts[4]);
    // Shift held while Defaults is clicked restores every layout and makes layout 0 current again.
    ScriptedKeyModifiers shift(kModifierShift);
    WhenDialog(QStringLiteral("QibSetListDisplay"), [](QDialog* d) {
      // Back is enabled with layout 2 current.
      QVERIFY(Ctl<QAbstractButton>(d, kCtlLayoutBack)->isEnabled());
      Click(d, kCtlLayoutDefaults);
    });
    h.frame->routeCommand(kCmdListLayouts);
    QCOMPARE(h.state.view.current, 0);
    for (int i = 0; i < kListLayoutCount; ++i)
      QVERIFY(SameLayout(h.state.view.layouts[i], DefaultListDisplayFormat(i)));
  }

  // ---- small dialogs ------------------------------------------------------------------------

  void progressWarningAbout() {
    Harness h;
    ScriptedMessageBox box;
    QCOMPARE(h.Start(), 0);
    {
      // While the progress window is open, the frame's modeless slot holds it and the menu bar is
      // disabled; its label starts at "0%".
      std::unique_ptr<ProgressWindow> window = OpenProgressWindow(h.frame->handle(), u"処理中");
      QVERIFY(window != nullptr);
      auto* dialog = h.frame->findChild<QibProgressDialog*>();
      QVERIFY(dialog != nullptr);
      auto* label = FindControl<QLabel>(dialog, kCtlProgressLabel);
      QCOMPARE(label->text(), QStringLiteral("0%"));
      QCOMPARE(h.frame->modelessKind(), kModelessProgress);
      QVERIFY(!h.frame->menuBar()->isEnabled());
      // Each call sets the label to the percent, 37 then 100.
      SetProgressPercent(window.get(), 37);
      QCOMPARE(label->text(), QStringLiteral("37%"));
      SetProgressPercent(window.get(), 100);
      QCOMPARE(label->text(), QStringLiteral("100%"));
    }
    // Leaving the scope destroys the window, which re-enables the menu bar and empties the slot.
    QVERIFY(h.frame->menuBar()->isEnabled());
    QCOMPARE(h.frame->modelessKind(), 0);

    ScriptedBeep beep;
    WhenDialog(QStringLiteral("QibWarning"), [](QDialog* d) {
      QCOMPARE(Ctl<QAbstractButton>(d, kCtlOk)->text(), QStringLiteral("実行(&E)"));
      Click(d, kCtlOk);
    });
    // OK answers 1 and Cancel 0; each showing beeps once.
    QCOMPARE(ShowMassChangeWarning(h.frame.get(), 412), 1);
    QCOMPARE(beep.count(), 1);
    WhenDialog(QStringLiteral("QibWarning"), [](QDialog* d) { Click(d, kCtlCancel); });
    QCOMPARE(ShowMassChangeWarning(h.frame.get(), 412), 0);
    QCOMPARE(beep.count(), 2);

    WhenDialog(QStringLiteral("QibAbout"), [](QDialog* d) {
      // The about dialog's fixed version and date labels.
      QCOMPARE(Ctl<QLabel>(d, kCtlAboutVersion)->text(), QStringLiteral("3.82"));
      QCOMPARE(Ctl<QLabel>(d, kCtlAboutDate)->text(), QStringLiteral("2009/02/23"));
      Click(d, kCtlOk);
    });
    h.frame->routeCommand(kCmdAbout);
  }

  void helpAndMemo() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedLauncher launcher;
    QCOMPARE(h.Start(), 0);
    // With no help page, the file-not-found message is shown, yet the launcher was still asked for
    // help/100.html.
    h.frame->routeCommand(kCmdHelp);  // no help page: message 236
    QCOMPARE(Shown(box), std::vector<std::u16string>{Message(kMsgFileNotFound)});
    QCOMPARE(launcher.calls().back().target, h.File("help/100.html"));
    // With both memo files present, Qib.html is the one launched, without a message.
    std::ofstream(ToUtf8(h.File("Qib.html"))) << "memo";
    std::ofstream(ToUtf8(h.File("Qib.doc"))) << "memo";
    box.ClearCalls();
    h.frame->routeCommand(kCmdPersonalMemo);
    QCOMPARE(launcher.calls().back().target, h.File("Qib.html"));
    QVERIFY(box.calls().empty());
  }

  void fontsAndTheListFontCommand() {
    // Ten points at 300 dpi is 41.67 pixels, stored negated and rounded to -42; at 96 dpi 13.33
    // gives -13.
    QCOMPARE(TenPointHeight(300), -42);
    QCOMPARE(TenPointHeight(96), -13);
    // 12 points at 600 dpi is exactly 100 pixels, stored as -100.
    QCOMPARE(OutputFontHeight(12, 600), -100);
    FontDescription cell;
    // A positive height is a cell height that the line must fit; a negative one is a pixel size,
    // e.g. -15 gives 15 pixels.
    cell.height = 20;  // a cell height: the line fits it
    QVERIFY(QFontMetrics(MakeDisplayFont(cell)).height() <= 20);
    FontDescription pixels;
    pixels.height = -15;
    QCOMPARE(MakeDisplayFont(pixels).pixelSize(), 15);

    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    h.Set(u"RecordSize", u"SaveRecordScreen", u"1");
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    QCOMPARE(h.state.switches.saveRecordScreen, 1);
    // The output font dialog works on a copy: Cancel changes nothing.
    const FontDescription before = h.state.outputFont;
    WhenDialog(QStringLiteral("QibDisplayFont"), [](QDialog* d) { Click(d, kCtlCancel); });
    QCOMPARE(ChooseOutputFont(h.frame.get(), h.state, 600), 0);
    QCOMPARE(h.state.outputFont.height, before.height);
    WhenDialog(QStringLiteral("QibDisplayFont"), [](QDialog* d) {
      Ctl<QSpinBox>(d, kCtlFontPoints)->setValue(12);
      Click(d, kCtlOk);
    });
    // OK answers the chosen point size and stores the height for 600 dpi, -100 for 12 points.
    QCOMPARE(ChooseOutputFont(h.frame.get(), h.state, 600), 12);
    QCOMPARE(h.state.outputFont.height, -100);
    // Command 67: a new display font; the record frame is placed afresh next time.
    WhenDialog(QStringLiteral("QibDisplayFont"), [](QDialog* d) {
      // The display font dialog offers 8 to 16 points.
      QCOMPARE(Ctl<QSpinBox>(d, kCtlFontPoints)->maximum(), 16);
      QCOMPARE(Ctl<QSpinBox>(d, kCtlFontPoints)->minimum(), 8);
      Ctl<QSpinBox>(d, kCtlFontPoints)->setValue(16);
      Click(d, kCtlOk);
    });
    h.frame->routeCommand(kCmdListDisplayFont);
    // 16 points is stored as -21, which matches 16 points at 96 dots per inch.
    QCOMPARE(h.state.displayFont.height, -21);
    // A new display font clears the saved record screen switch and writes 0 to Qib.ini.
    QCOMPARE(h.state.switches.saveRecordScreen, 0);
    QCOMPARE(GetProfileInt(u"RecordSize", u"SaveRecordScreen", 9, h.Ini()), 0);
    // The list's line height is the font height plus its leading, where a negative leading counts
    // as 0.
    QCOMPARE(int(h.list()->cursor().lineHeight), QFontMetrics(MakeDisplayFont(h.state.displayFont)).height() +
                                                     std::max(0, QFontMetrics(MakeDisplayFont(h.state.displayFont)).leading()));
  }

  void outputFontVariants() {
    ShellState s;
    s.outputFont.faceName = u"DejaVu Sans";
    s.outputPoint = 12;
    // Bold and italic are set on the description before any font is made.
    SetOutputBold(s, true);
    SetOutputItalic(s, true);
    // At 600 dpi 12 points becomes -100 in the description and 100 pixels in the font.
    QFont chosen = SelectOutputFont(s, 600);
    QCOMPARE(s.outputFont.height, -100);
    QCOMPARE(chosen.pixelSize(), 100);
    QVERIFY(chosen.bold() && chosen.italic());
    // The plain font drops bold and italic, while the description keeps weight 700.
    QFont plain = SelectOutputFontPlain(s);
    QVERIFY(!plain.bold() && !plain.italic());
    QCOMPARE(s.outputFont.weight, 700);  // the description keeps its style
    // The smaller font is 83 pixels, and the description still holds -100.
    QCOMPARE(SelectOutputFontSmaller(s, 600).pixelSize(), 83);
    QCOMPARE(s.outputFont.height, -100);
    // At 300 dpi the ten-point font is 42 pixels.
    QCOMPARE(TenPointFont(s, 300).pixelSize(), 42);
    QVERIFY(UnderlinedDisplayFont(s).underline());
    SetOutputUnderline(s, true);
    QVERIFY(SelectOutputFontCurrent(s).underline());
  }

  void dropClosesTheOpenFileFirst() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QVERIFY(BuildDatabase(h.File("Other.qib"), NumberedRecords(2)) == 2);
    // Other's partial file before the drop.
    const std::string otherPartial = ReadAll(h.File("Other.prt"));
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    // Cancel to the close question ignores the drop and keeps Lib open.
    box.Answer(kIdCancel);
    QVERIFY(!h.frame->DropFile(ToQString(h.File("Other.qib"))));  // Cancel ignores the drop
    QCOMPARE(h.state.db.file.title, std::u16string(u"Lib"));
    // The second drop's close question is not cancelled, so Lib closes and Other opens with its
    // two rows; both drops asked once.
    QVERIFY(h.frame->DropFile(ToQString(h.File("Other.qib"))));
    QCOMPARE(Shown(box), (std::vector<std::u16string>{Message(kMsgCloseDatabase), Message(kMsgCloseDatabase)}));
    QCOMPARE(h.state.db.file.title, std::u16string(u"Other"));
    QCOMPARE(h.list()->rowCount(), 2);
    // Other's partial file is byte for byte unchanged.
    QCOMPARE(ReadAll(h.File("Other.prt")), otherPartial);  // the closed file's selection went to Lib.prt
  }

  void openInANewInstance() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedLauncher launcher;
    ScriptedFileDialog files;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(1)) == 1);
    QCOMPARE(h.Start(), 0);
    files.Choose(h.File("Lib.qib"));
    // Opening in a new window asks the launcher for one new instance on the chosen file.
    h.frame->routeCommand(kCmdOpenNewWindow);
    QCOMPARE(launcher.calls().size(), size_t{1});
    QCOMPARE(launcher.calls()[0].kind, LaunchRequest::Kind::kInstance);
    QCOMPARE(launcher.calls()[0].target, h.File("Lib.qib"));
    QCOMPARE(h.state.db.openState, kOpenNothing);  // this instance opens nothing
    // A failed spawn gives the cannot-open message.
    launcher.result = kSpawnFailed;
    files.Choose(h.File("Lib.qib"));
    h.frame->routeCommand(kCmdOpenNewWindow);
    QCOMPARE(Shown(box), std::vector<std::u16string>{Message(kMsgCannotOpenDatabase)});
  }

  void helpTopicFollowsTheActiveWindow() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedLauncher launcher;
    std::vector<int> seen;
    h.recordWindow = [&seen](QibPopup& popup, ShellState&, QibFrame&) { return new FakeRecordWindow(&popup, &seen); };
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(2)) == 2);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    // The help page follows the active window: 101 for the list, 102 with the record frame, and
    // 600 for the internet help.
    h.frame->routeCommand(kCmdHelp);
    QCOMPARE(launcher.calls().back().target, h.File("help/101.html"));
    h.frame->routeCommand(kCmdCurrentRecord);
    h.frame->routeCommand(kCmdHelp);
    QCOMPARE(launcher.calls().back().target, h.File("help/102.html"));
    h.frame->routeCommand(kCmdInternetHelp);
    QCOMPARE(launcher.calls().back().target, h.File("help/600.html"));
  }

  void progressClosesTheModelessWindow() {
    Harness h;
    ScriptedMessageBox box;
    QCOMPARE(h.Start(), 0);
    // QPointer becomes null if the frame deletes the dialog.
    QPointer<QDialog> guide = new QDialog(h.frame.get());
    guide->show();
    h.frame->SetModeless(guide, kModelessSearchGuide);
    // Opening a progress window takes the modeless slot, so the guide is deleted or at least
    // hidden.
    auto window = OpenProgressWindow(h.frame->handle(), u"x");
    QVERIFY(guide.isNull() || !guide->isVisible());
    QCOMPARE(h.frame->modelessKind(), kModelessProgress);
    window.reset();
    // If the guide was already deleted, data() is null and delete does nothing.
    delete guide.data();
  }

  void listBoxKeys() {
    QWidget list;
    std::vector<int> commands;
    std::vector<std::pair<ScrollCode, bool>> scrolls;
    // One callback collects command ids, the other scroll codes with their direction.
    InstallListBoxKeys(&list, {[&](int id) { commands.push_back(id); },
                               [&](ScrollCode code, bool vertical) { scrolls.emplace_back(code, vertical); }});
    QTest::keyClick(&list, Qt::Key_Return);
    QTest::keyClick(&list, Qt::Key_Escape);
    QTest::keyClick(&list, Qt::Key_Space);
    QTest::keyClick(&list, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_PageDown);
    QTest::keyClick(&list, Qt::Key_Left);
    // Return gives 1, Escape 2, Space 307 and Ctrl+W 176. Shift+Down gives 307 as well as a
    // line-down scroll. Up and PageDown only scroll, and Left scrolls horizontally, so there are
    // five commands and four scrolls.
    QCOMPARE(commands, (std::vector<int>{1, 2, 307, 176, 307}));
    QCOMPARE(scrolls.size(), size_t{4});
    QCOMPARE(scrolls[0].first, ScrollCode::kLineDown);
    QCOMPARE(scrolls[1].first, ScrollCode::kLineUp);
    QCOMPARE(scrolls[2].first, ScrollCode::kPageDown);
    QCOMPARE(scrolls[3].second, false);
  }

  void numberSeriesDialog() {
    Harness h;
    ScriptedMessageBox box;
    QCOMPARE(h.Start(), 0);
    std::u16string text = u"1-3";
    WhenDialog(QStringLiteral("GetNumSeries"), [](QDialog* d) {
      // With the last argument true, the ID-number box is disabled. The typed text replaces `text`
      // and the call answers 0.
      QVERIFY(!Ctl<QAbstractButton>(d, kCtlUseIdNumber)->isEnabled());
      Ctl<QLineEdit>(d, kCtlNumSeriesEdit)->setText(QStringLiteral("2 5-7"));
      Click(d, kCtlOk);
    });
    QCOMPARE(ShowGetNumSeriesDialog(h.frame.get(), h.state, QStringLiteral("範囲"), QStringLiteral("番号"), text, 304,
                                    true),
             0);
    QCOMPARE(text, std::u16string(u"2 5-7"));
    WhenDialog(QStringLiteral("GetNumSeries"), [](QDialog* d) {
      // With it false, the box is enabled; ticking it makes the call answer 1 and writes
      // UseIDNumber 1.
      Ctl<QAbstractButton>(d, kCtlUseIdNumber)->click();
      Click(d, kCtlOk);
    });
    QCOMPARE(ShowGetNumSeriesDialog(h.frame.get(), h.state, QStringLiteral("選択"), QStringLiteral("番号"), text, 303,
                                    false),
             1);
    QCOMPARE(GetProfileInt(u"NumberingOpton", u"UseIDNumber", 0, h.Ini()), 1);
    WhenDialog(QStringLiteral("GetNumSeries"), [](QDialog* d) { Click(d, kCtlCancel); });
    // Cancel answers -1.
    QCOMPARE(ShowGetNumSeriesDialog(h.frame.get(), h.state, QStringLiteral("x"), QStringLiteral("y"), text, 303, false),
             -1);
  }

  void accessorsReadTheState() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(4)) == 4);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    QCOMPARE(GetDatabaseTitle(h.state), std::u16string(u"Lib"));
    QCOMPARE(GetRecordCount(h.state, 0), 4);
    QCOMPARE(GetRowCount(h.state), 4);
    // The list capacity reported for four records.
    QCOMPARE(GetListCapacity(h.state), 404);
    QCOMPARE(GetCurrentRow(h.state), 1);
    QCOMPARE(GetOpenState(h.state), kOpenDatabase);
    // Any non-zero value is stored and written as 1.
    SetUseFileTree(h.state, 5);
    QCOMPARE(GetUseFileTree(h.state), 1);
    QCOMPARE(GetProfileInt(u"QibDataFile", u"DisplayFileTree", 9, h.Ini()), 1);
    QCOMPARE(GetListLineHeight(h.state, false), int(h.list()->cursor().lineHeight));
  }

  void userGroupsNameTheGroupColumn() {
    Harness h;
    ScriptedMessageBox box;
    h.Set(u"ExtraGroup", u"ExtraGroup1", u"Thesis");
    QCOMPARE(h.Start(), 0);
    // ExtraGroup1 becomes the eighth group name, with its number in front.
    QCOMPARE(h.state.groups.names[7], std::u16string(u"1:Thesis"));
    RecordBuffer record;
    ClearRecordBuffer(record, 1);
    // The group code E1 shows as the user's group name in the group column.
    SetGroupFromCodeText(record, u"E1");
    QCOMPARE(ColumnTextOfRecord(h.state.db, record, kFieldGroup, 80, &h.state.groups), std::u16string(u"Thesis"));
  }

  void createCloseReopenThroughTheMenus() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedFileDialog files;
    QCOMPARE(h.Start(), 0);
    const std::u16string path = h.File("Mine.qib");
    files.Choose(path);
    WhenDialog(QStringLiteral("QibCreate"), [](QDialog* d) { Click(d, kCtlOk); });
    // The menu actions take the same routes as routeCommand.
    h.frame->action(kCmdCreate)->trigger();
    QCOMPARE(h.frame->menuName(), QStringLiteral("QIBLIST"));
    // The close question is answered OK by default, and the list window is destroyed.
    h.frame->action(kCmdClose)->trigger();  // message 11, OK
    QCOMPARE(h.frame->menuName(), QStringLiteral("QIB"));
    QVERIFY(h.list() == nullptr);
    files.Choose(path);
    h.frame->action(kCmdOpen)->trigger();
    QCOMPARE(h.frame->menuName(), QStringLiteral("QIBLIST"));
    QCOMPARE(h.state.db.file.title, std::u16string(u"Mine"));
    // The list's exit item shuts the frame down.
    h.frame->action(kCmdListExit)->trigger();
    QVERIFY(h.frame->shutDown());
  }

  // ---- exit ---------------------------------------------------------------------------------

  void exitWritesItsSettingsKeys() {
    Harness h;
    ScriptedMessageBox box;
    QCOMPARE(h.Start(), 0);
    // Destroying the frame runs the exit, which writes Qib.ini.
    h.frame.reset();
    // The same writers on a file of their own give the expected set of keys.
    QTemporaryDir other;
    const std::u16string ini = other.path().toStdU16String() + u"/Qib.ini";
    // Each settings writer is run once on a fresh file; only their key set is compared, not the
    // values.
    SaveToolBarOption(ini, 1);
    SaveHeaderOption(ini, 1);
    SaveStatusBarOption(ini, 1);
    SaveRecordDisplayOptions(ini, 0, 0, 0, 0);
    SaveCharacterSetValue(ini, 0);
    SaveDisplayColors(ini, DisplayColors{}, 0);
    WindowPlacement placement;
    SaveMainWindowPlacement(ini, &placement, nullptr);
    SaveDisplayFileTree(ini, 1);
    SaveRecentFiles(ini, RecentFiles{});
    SaveCitationFormatSettings(ini, h.state.format, h.state.format.CurrentFormat);
    SaveDisplayFont(ini, h.state.displayFont, 20);
    SavePrinterFont(ini, h.state.outputFont, 12);
    // Exit writes exactly these keys, no more and no fewer.
    QCOMPARE(KeysOf(h.Ini()), KeysOf(ini));
    QVERIFY(KeysOf(h.Ini()).count(QStringLiteral("DiplayOption/FontHeight")) == 1);
    QVERIFY(KeysOf(h.Ini()).count(QStringLiteral("PrinterSetup/FontPoint")) == 1);
  }

  void restoredSettingsStayUntouched() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    h.Set(u"DiplayOption", u"FontHeight", u"-13");
    h.Set(u"RecordDisplay", u"CurrentList", u"2");
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    const std::string before = ReadAll(h.Ini());
    // With saving at exit switched off, the layout and encoding changes below are not written.
    h.state.saveSettingsAtExit = 0;
    h.frame->routeCommand(kCmdNextLayout);
    h.state.folders.textEncoding = TextEncoding{kTextEncodingUtf8, false};
    h.frame.reset();
    // Qib.ini is byte for byte as it was after start-up.
    QCOMPARE(ReadAll(h.Ini()), before);
  }

  // ---- the text-file encoding from one run to the next -----------------------------------

  // The stored encoding is where the first text file dialogs start: the import's
  // four-entry box shows it, the export's and the paper's two-entry box the entry
  // it can show (UTF-16, else Shift-JIS); any value but 0, 2 and 4 reads as
  // Shift-JIS. Cancelled dialogs change nothing, so exit writes the value read.
  void storedEncodingStartsTheFirstTextFileDialogs_data() {
    QTest::addColumn<QString>("stored");  // "" no key
    QTest::addColumn<int>("fourEntry");
    QTest::addColumn<int>("twoEntry");
    QTest::addColumn<QString>("written");
    // Stored 0, 2 and 4 show import entries 0, 1 and 3. The two-entry box shows 1 only for 2.
    // Values 3 and 7 read as 0, and exit writes the value as read.
    QTest::newRow("no key") << "" << 0 << 0 << "0";
    QTest::newRow("0 Shift-JIS") << "0" << 0 << 0 << "0";
    QTest::newRow("2 UTF-16") << "2" << 1 << 1 << "2";
    QTest::newRow("4 UTF-8") << "4" << 3 << 0 << "4";
    QTest::newRow("3 out of range") << "3" << 0 << 0 << "0";
    QTest::newRow("7 out of range") << "7" << 0 << 0 << "0";
  }
  void storedEncodingStartsTheFirstTextFileDialogs() {
    QFETCH(QString, stored);
    QFETCH(int, fourEntry);
    QFETCH(int, twoEntry);
    QFETCH(QString, written);
    Harness h;
    ScriptedMessageBox box;
    // With no answers queued, each file dialog is cancelled.
    ScriptedFileDialog files;  // cancels every dialog
    ScriptedTimer timer;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    if (!stored.isEmpty()) h.Set(u"CharacterSet", u"CharacterSetValue", stored.toStdU16String());
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    // Each run shows one file dialog: the import's, the export's, then the paper's.
    RunImport(h, timer, false);
    RunExport(h);
    RunPaper(h, false);
    // Stops here if a check inside a dialog handler failed.
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(files.calls().size(), size_t{3});
    QCOMPARE(files.calls()[0].encodingChoices.size(), size_t{4});
    QCOMPARE(files.calls()[0].encodingIndex, fourEntry);
    for (size_t i = 1; i < 3; ++i) {
      QCOMPARE(files.calls()[i].encodingChoices.size(), size_t{2});
      QCOMPARE(files.calls()[i].encodingIndex, twoEntry);
    }
    // Exit writes the encoding value in force.
    h.frame.reset();
    QCOMPARE(ToQString(StoredEncoding(h)), written);
  }

  // Exit writes the choice last in force, whichever dialog made it, and the next
  // run starts from it; an ASCII choice is written as Shift-JIS. A send to the
  // clipboard after the choice (UTF-16 while it runs) does not change it.
  void lastEncodingChoiceIsWrittenAtExit_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("entry");       // the box entry chosen
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("fourEntry");   // where the import's box starts after a restart
    QTest::newRow("import UTF-8") << "0" << "import" << 3 << "4" << 3;
    // ASCII, entry 2 of the import box, is written as Shift-JIS 0, and the restarted import box
    // starts at 0.
    QTest::newRow("import ASCII") << "4" << "import" << 2 << "0" << 0;
    QTest::newRow("import UTF-16") << "0" << "import" << 1 << "2" << 1;
    QTest::newRow("import Shift-JIS") << "2" << "import" << 0 << "0" << 0;
    QTest::newRow("export UTF-16") << "4" << "export" << 1 << "2" << 1;
    QTest::newRow("export Shift-JIS") << "2" << "export" << 0 << "0" << 0;
    QTest::newRow("paper UTF-16") << "0" << "paper" << 1 << "2" << 1;
    QTest::newRow("paper Shift-JIS") << "4" << "paper" << 0 << "0" << 0;
  }
  void lastEncodingChoiceIsWrittenAtExit() {
    QFETCH(QString, stored);
    QFETCH(QString, command);
    QFETCH(int, entry);
    QFETCH(QString, written);
    QFETCH(int, fourEntry);
    ScriptedMessageBox box;
    ScriptedFileDialog files;
    ScriptedTimer timer;
    ScriptedClipboard clipboard;
    // The scripted hooks are declared before the harness, so they are destroyed after it and still
    // answer during its exit.
    Harness h;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    h.Set(u"CharacterSet", u"CharacterSetValue", stored.toStdU16String());
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    if (command == QLatin1String("import")) {
      ChooseWithEntry(files, Medline(), entry);
      RunImport(h, timer, true);
      // The three built records plus four imported.
      QCOMPARE(h.state.db.list.recordTotal, 3 + 4);
    } else if (command == QLatin1String("export")) {
      ChooseWithEntry(files, h.File("out.txt"), entry);
      RunExport(h);
      QVERIFY(QFile::exists(ToQString(h.File("out.txt"))));
    } else {
      QFile paper(ToQString(h.File("paper.txt")));
      QVERIFY(paper.open(QIODevice::WriteOnly));
      // A one-line paper that cites record 2.
      paper.write("As shown [#2].\r\n");
      paper.close();
      ChooseWithEntry(files, h.File("paper.txt"), entry);
      RunPaper(h, true);
      QVERIFY(QFile::exists(ToQString(h.File("paper2.txt"))));
    }
    QVERIFY(!QTest::currentTestFailed());
    // The command's one file dialog is its only one.
    QCOMPARE(files.calls().size(), size_t{1});
    // A send to the clipboard after the choice, which must not change what exit writes.
    RunSend(h);
    QVERIFY(clipboard.content.has_text);
    h.frame.reset();
    QCOMPARE(ToQString(StoredEncoding(h)), written);

    Harness again;
    // The second run starts from the first run's Qib.ini.
    QVERIFY(QFile::copy(ToQString(h.Ini()), ToQString(again.Ini())));
    QVERIFY(BuildDatabase(again.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(again.Start({u"Lib.qib"}), 0);
    RunImport(again, timer, false);
    // The cancelled import in the second run is the second file dialog of the test.
    QCOMPARE(files.calls().size(), size_t{2});
    QCOMPARE(files.calls().back().encodingIndex, fourEntry);
  }

  // A paper in UTF-8 and the same paper in Shift-JIS, run after a restart with
  // each stored value and the paper dialog confirmed as it starts, give the
  // outputs of a run where the same choice is made in a dialog (UTF-16 and
  // Shift-JIS in the paper dialog, UTF-8 in an import's), and leave the same
  // choice in force.
  void storedChoiceReadsAPaperAsTheDialogChoice_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("utf8Paper");
    // Stored 0, 2, 4 and 7, each with a UTF-8 and a Shift-JIS paper: eight rows.
    for (const char* stored : {"0", "2", "4", "7"}) {
      QTest::addRow("%s, UTF-8 paper", stored) << stored << true;
      QTest::addRow("%s, Shift-JIS paper", stored) << stored << false;
    }
  }
  void storedChoiceReadsAPaperAsTheDialogChoice() {
    QFETCH(QString, stored);
    QFETCH(bool, utf8Paper);
    // Both runs use this folder, so the database and paper paths named in the logs are the same.
    QTemporaryDir keep;  // the database and the paper of both runs, so the logs name the same files
    ScriptedMessageBox box;
    ScriptedFileDialog files;
    ScriptedTimer timer;
    const std::u16string folder = keep.path().toStdU16String();
    const std::u16string database = folder + u"/Lib.qib";
    std::vector<Fields> records = NumberedRecords(3);
    // Record 2 gets Japanese fields, so its author must appear in the list encoded like the paper.
    records[1] = {{kFieldAuthors, u"田中太郎"}, {kFieldTitle, u"日本語の題"}, {kFieldSource, u"医学 1:1-2"},
                  {kFieldYear, u"2003"}};
    QVERIFY(BuildDatabase(database, records) == 3);
    const std::u16string text = u"研究です[#2]。#3 とか#1 の字。\r\n";
    // The same text as bytes in the paper's encoding.
    const std::string bytes = utf8Paper ? ToUtf8(text) : EncodeAnsi(text);
    struct Outputs {
      std::string processed, log;
      TextEncoding after;
    };
    // One run on the paper: `choose` makes the run's choices before the paper
    // dialog, which is confirmed with entry `paperEntry`.
    auto runPaper = [&](Harness& h, const std::function<void()>& choose, int paperEntry) {
      Outputs out;
      // Removes earlier outputs so a run that writes none is not compared against stale files.
      for (const char* name : {"/paper2.txt", "/paper2.log"}) QFile::remove(ToQString(folder + FromUtf8(name)));
      QFile paper(ToQString(folder + u"/paper.txt"));
      if (!paper.open(QIODevice::WriteOnly | QIODevice::Truncate)) return out;
      paper.write(bytes.data(), static_cast<qint64>(bytes.size()));
      paper.close();
      // Returns empty outputs if the start fails.
      if (h.Start({database}) != 0) return out;
      choose();
      ChooseWithEntry(files, folder + u"/paper.txt", paperEntry);
      RunPaper(h, true);
      out.processed = ReadAll(folder + u"/paper2.txt");
      out.log = ReadAll(folder + u"/paper2.log");
      out.after = h.state.folders.textEncoding;
      h.frame.reset();
      return out;
    };
    Outputs restarted, chosen;
    {
      Harness h;
      h.Set(u"CharacterSet", u"CharacterSetValue", stored.toStdU16String());
      // Restarted run: the stored value alone decides, and the paper dialog keeps its starting
      // entry.
      restarted = runPaper(h, [] {}, -1);
    }
    QVERIFY(!QTest::currentTestFailed());
    {
      Harness h;
      // Chosen run: 2 picks UTF-16 (entry 1) in the paper dialog. 4 first imports with UTF-8
      // (entry 3) and keeps the paper dialog's start. 0 and 7 pick Shift-JIS (entry 0).
      int paperEntry = 0;
      std::function<void()> choose = [] {};
      if (stored == QLatin1String("2")) {
        paperEntry = 1;
      } else if (stored == QLatin1String("4")) {
        paperEntry = -1;
        choose = [&] {
          ChooseWithEntry(files, Medline(), 3);
          RunImport(h, timer, true);
        };
      }
      chosen = runPaper(h, choose, paperEntry);
    }
    QVERIFY(!QTest::currentTestFailed());
    // Citations are numbered by first appearance: [#2] becomes [1], #3 becomes [2] and #1 becomes
    // [3].
    const std::string first = utf8Paper ? ToUtf8(u"研究です[1]。[2] とか[3] の字。")
                                        : EncodeAnsi(u"研究です[1]。[2] とか[3] の字。");
    QVERIFY2(restarted.processed.starts_with(first), restarted.processed.c_str());
    QVERIFY(restarted.processed.find(utf8Paper ? ToUtf8(u"田中太郎") : EncodeAnsi(u"田中太郎")) != std::string::npos);
    QVERIFY(!restarted.log.empty());
    // Both runs must give the same output, the same log and the same encoding choice left in
    // force.
    QCOMPARE(restarted.processed, chosen.processed);
    QCOMPARE(restarted.log, chosen.log);
    QCOMPARE(restarted.after.code, chosen.after.code);
    QCOMPARE(restarted.after.ascii, chosen.after.ascii);
  }
};

// Creates the application and runs every slot of ShellTest.
QTEST_MAIN(ShellTest)
#include "qttest_shell.moc"
