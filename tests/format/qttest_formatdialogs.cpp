// The citation format dialogs driven end to end on a real format library and
// settings file in a temporary folder: split markers, the library chooser and
// editor with FmtListUp, the new-format name and the definition-file dialog.
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <vector>

#include "format/citationconst.h"
#include "format/formatlibrary.h"
#include "format/formatsettings.h"
#include "format/ui/formatdialogs.h"
#include "core/messages.h"
#include "settings/settings.h"
#include "settings/settingsnames.h"
#include "platform/file.h"
#include "platform/filedialog.h"
#include "tests/qt_dialog_driver.h"
#include "platform/profile.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "platform/qt/qtext.h"

using namespace qib;
using qib::testing::Control;
using qib::testing::WhenDialogShows;

namespace {


// Asserts that the control exists and is enabled before clicking, so clicking a disabled button
// fails the test rather than doing nothing.
void Click(const QWidget* dialog, int id) {
  QPushButton* b = Control<QPushButton>(dialog, id);
  QVERIFY(b != nullptr);
  QVERIFY(b->isEnabled());
  b->click();
}

// Turns each recorded box text into the number of the matching message among those these tests
// expect; a text matching none gives -1, so an unexpected message still shows up in the
// comparison.
std::vector<int> MessageNumbers(const ScriptedMessageBox& boxes) {
  std::vector<int> numbers;
  for (const MessageBoxRequest& r : boxes.calls()) {
    int found = -1;
    for (int n : {146, 148, 150, 151, 152, 153, 154, 246, 247, 253}) {
      if (r.text == LoadMessageText(n)) found = n;
    }
    numbers.push_back(found);
  }
  return numbers;
}

// Reopens the library file on its own and reads the name of each block in file order. If the file
// cannot be opened, it returns an empty list.
std::vector<std::u16string> LibraryNames(const std::u16string& path, FormatState& state) {
  FormatLibrary library;
  std::vector<std::u16string> names;
  if (OpenFormatFile(nullptr, state, library, path) < 0) return names;
  for (int i = 0; i < static_cast<int>(library.blocks.size()); ++i) names.push_back(FormatNameAt(library, i));
  return names;
}

// The texts of the list's lines, top to bottom, as the dialog shows them.
std::vector<QString> ListLines(const FmtListUp* list) {
  std::vector<QString> lines;
  for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text());
  return lines;
}

}  // namespace

// Slots run in the order they are declared and share one library file. The chooser tests rely on
// the library left by the previous slot: two formats after creation, a third after the list-page
// store. Moving or running a slot alone changes what the next one finds.
class FormatDialogsTest : public QObject {
  Q_OBJECT

 private:
  // Temporary folder holding the settings file and the format library for the whole run; it is
  // removed when the test object is destroyed.
  QTemporaryDir dir_;
  // One format state shared by all slots; markers and formats set in one slot are seen by the
  // next.
  FormatState state_;
  FolderState folders_;
  FormatDialogContext context_;
  // Topics passed to the help hook, in call order; cleared before each slot.
  std::vector<int> helpTopics_;
  int beeps_ = 0;
  std::vector<bool> editorOffers_;  // showStoreAsNew of each editor call

  std::u16string Path(const char* name) const { return (dir_.path() + QLatin1Char('/') + name).toStdU16String(); }
  // The library path is derived from folders_, so it lives in the temporary folder set up in
  // initTestCase.
  std::u16string LibraryPath() const { return FormatLibraryPath(folders_); }

  // A library holding the given names (the first is the created "標準的な書式").
  void MakeLibrary(std::initializer_list<const char16_t*> more) {
    // Removing the file first makes OpenFormatFile create a library holding just the default
    // format, hence the expected return of 1.
    RemoveFile(LibraryPath());
    ScriptedMessageBox boxes;
    FormatLibrary library;
    QCOMPARE(OpenFormatFile(nullptr, state_, library, LibraryPath()), 1);
    for (const char16_t* name : more) {
      CitationFormat f;
      InitCitationFormat(state_, &f, 0);
      SetSlotText(f.FormatName, name);
      // Each store shows a box, which is answered OK in advance. The record is stored at index
      // blocks.size(), so the names follow the default in the order given.
      boxes.Answer(kIdOk);
      QCOMPARE(StoreFormatRecord(nullptr, library, f, static_cast<int>(library.blocks.size())), 0);
    }
  }

 private slots:
  // Points the settings and document folders at the temporary folder, so nothing outside it is
  // read or written. The help and beep hooks are routed into the fields the slots check.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    folders_.settingsFolder = dir_.path().toStdU16String();
    folders_.settingsFile = Path("Qib.ini");
    folders_.documentFolder = folders_.settingsFolder;
    folders_.showHelp = [this](int topic) { helpTopics_.push_back(topic); };
    UseFormatSettingsFile(state_, folders_.settingsFile);
    InitCitationFormat(state_, nullptr, 1);
    context_.state = &state_;
    context_.folders = &folders_;
    context_.beep = [this] { ++beeps_; };
  }

  // Runs before each slot. Clearing editFormat leaves the editor dialogs without a format editor
  // unless a slot installs one.
  void init() {
    helpTopics_.clear();
    beeps_ = 0;
    editorOffers_.clear();
    context_.editFormat = nullptr;
  }

  // ---- QibSetFieldSeparator -----------------------------------------------

  void splitMarkersShortEditKeepsItsMarkerAndAllAreSaved() {
    // With no settings file and reset markers, the dialog shows the built-in markers checked just
    // below.
    RemoveFile(folders_.settingsFile);
    state_.SplitMarkers = FieldSplitMarkers{};
    ScriptedMessageBox boxes;
    SetFieldSeparatorDialog dlg(nullptr, context_);
    QCOMPARE(dlg.objectName(), QStringLiteral("QibSetFieldSeparator"));
    const int ids[4] = {417, 418, 419, 420};
    const char* shown[4] = {"(Ed)", "(In)", "(pp)", "||"};
    for (int i = 0; i < 4; ++i) {
      QLineEdit* e = Control<QLineEdit>(&dlg, ids[i]);
      QVERIFY(e != nullptr);
      QCOMPARE(e->text(), QString::fromUtf8(shown[i]));
      QCOMPARE(e->maxLength(), 35);
    }
    // A one-letter marker is refused with message 253 and the old "(Ed)" kept; a four-letter one
    // is taken.
    Control<QLineEdit>(&dlg, 417)->setText(QStringLiteral("x"));
    Control<QLineEdit>(&dlg, 418)->setText(QStringLiteral("<<>>"));
    Control<QLineEdit>(&dlg, 419)->setText(QStringLiteral("abcdefghijklmnopqrst"));  // 20 -> 15
    Click(&dlg, kCtlOk);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Only the one-letter edit produces a message; the long source marker is cut without one.
    QCOMPARE(MessageNumbers(boxes), std::vector<int>{253});
    QCOMPARE(ToQString(state_.SplitMarkers.author), QStringLiteral("(Ed)"));
    QCOMPARE(ToQString(state_.SplitMarkers.title), QStringLiteral("<<>>"));
    QCOMPARE(ToQString(state_.SplitMarkers.source), QStringLiteral("abcdefghijklmno"));
    QCOMPARE(ToQString(state_.SplitMarkers.general), QStringLiteral("||"));
    // All four keys are written, including the two that were not edited.
    ProfileReader ini(folders_.settingsFile);
    for (const char16_t* key : {kKeyAuthorSeparator, kKeyTitleSeparator, kKeySourceSeparator, kKeyFieldSeparator})
      QVERIFY2(ini.HasKey(kSecQibFormatList, key), qPrintable(ToQString(key)));
    FieldSplitMarkers read;
    GetFormatSeparators(folders_.settingsFile, read);
    QCOMPARE(ToQString(read.title), QStringLiteral("<<>>"));
    // The engine reloads them from the settings on the next initialisation.
    state_.SplitMarkers = FieldSplitMarkers{};
    InitCitationFormat(state_, nullptr, 1);
    QCOMPARE(ToQString(state_.SplitMarkers.title), QStringLiteral("<<>>"));
  }

  // Starts from the markers left by the previous slot. The empty author edit and the one-letter
  // general edit each give message 253 and keep their old values, while a three-letter source
  // marker is taken.
  void splitMarkersOneMessagePerShortEdit() {
    ScriptedMessageBox boxes;
    SetFieldSeparatorDialog dlg(nullptr, context_);
    Control<QLineEdit>(&dlg, 417)->setText(QString());
    Control<QLineEdit>(&dlg, 420)->setText(QStringLiteral("|"));
    Control<QLineEdit>(&dlg, 419)->setText(QStringLiteral("[p]"));
    Click(&dlg, kCtlOk);
    QCOMPARE(MessageNumbers(boxes), (std::vector<int>{253, 253}));
    QCOMPARE(ToQString(state_.SplitMarkers.source), QStringLiteral("[p]"));
    QCOMPARE(ToQString(state_.SplitMarkers.general), QStringLiteral("||"));
  }

  void splitMarkersCancelChangesNothing() {
    RemoveFile(folders_.settingsFile);
    state_.SplitMarkers = FieldSplitMarkers{};
    ScriptedMessageBox boxes;
    // The dialog is driven from the hook because EditFieldSplitMarkers runs it modally.
    WhenDialogShows(QStringLiteral("QibSetFieldSeparator"), [](QDialog* d) {
      Control<QLineEdit>(d, 417)->setText(QStringLiteral("<ed>"));
      Click(d, kCtlCancel);
    });
    // Cancel returns 0, leaves the markers as they were, creates no settings file and shows no
    // message.
    QCOMPARE(EditFieldSplitMarkers(nullptr, context_), 0);
    QCOMPARE(ToQString(state_.SplitMarkers.author), QStringLiteral("(Ed)"));
    QVERIFY(!PathExists(folders_.settingsFile));
    QVERIFY(boxes.calls().empty());
  }

  void dialogsCentreAndAnswerF1() {
    SetFieldSeparatorDialog dlg(nullptr, context_);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QRect screen = dlg.screen()->geometry();
    QSize size = dlg.frameGeometry().size();
    // The horizontal position is rounded to the nearest multiple of 8. For example, a 1920-wide
    // screen and a 500-wide frame give (1420/2+4)/8*8 = 712. The vertical position is plain
    // centring.
    int x = ((screen.width() - size.width()) / 2 + 4) / 8 * 8;
    QCOMPARE(dlg.frameGeometry().topLeft(), QPoint(screen.x() + x, screen.y() + (screen.height() - size.height()) / 2));
    QCOMPARE(x % 8, 0);
    // F1 in an edit and the Help button both open topic 392, hence two entries.
    QTest::keyClick(Control<QLineEdit>(&dlg, 418), Qt::Key_F1);
    Click(&dlg, kCtlHelp);
    QCOMPARE(helpTopics_, (std::vector<int>{392, 392}));
    dlg.reject();
  }

  // ---- QibGetFormatFile and QibGetFormatName2 ------------------------------

  void chooserCreatesLibraryAndStoresAsNew() {
    // With the library removed, the chooser creates it with just the default format before showing
    // it.
    RemoveFile(LibraryPath());
    ScriptedMessageBox boxes;
    boxes.Answer(kIdOk);  // message 150
    CitationFormat mine;
    InitCitationFormat(state_, &mine, 0);
    SetSlotText(mine.List.Command, u"A (Y) T\\n");
    mine.List.AuthorNumber = 3;
    bool sawChooser = false, sawName = false;
    WhenDialogShows(QStringLiteral("QibGetFormatFile"), [&](QDialog* d) {
      sawChooser = true;
      auto* list = d->findChild<FmtListUp*>(QStringLiteral("FmtListUp"));
      QVERIFY(list != nullptr);
      QCOMPARE(ControlIdOf(list), 288);
      QCOMPARE(ListLines(list), std::vector<QString>{QStringLiteral("標準的な書式")});
      QCOMPARE(Control<QPushButton>(d, kCtlOk)->text(), QStringLiteral("読み込み"));
      QCOMPARE(Control<QPushButton>(d, 429)->text(), QStringLiteral("新規保存"));
      QCOMPARE(Control<QPushButton>(d, 428)->text(), QStringLiteral("編集"));
      // Edit stays disabled because init cleared editFormat.
      QVERIFY(!Control<QPushButton>(d, 428)->isEnabled());
      QVERIFY(Control<QPushButton>(d, kCtlHelp) != nullptr);
      // The name dialog is hooked inside the chooser's hook, so it is armed only once the chooser
      // shows. Clicking 429 opens it; its edit holds at most 49 characters.
      WhenDialogShows(QStringLiteral("QibGetFormatName2"), [&](QDialog* n) {
        sawName = true;
        QLineEdit* edit = Control<QLineEdit>(n, 498);
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->maxLength(), 49);
        edit->setText(QStringLiteral("私の書式"));
        Click(n, kCtlOk);
      });
      Click(d, 429);
    });
    // Storing as new returns 1 and hands the new name back in mine, after message 150 is answered
    // OK.
    QCOMPARE(ChooseFormatFromFile(nullptr, context_, mine, kFormatFromEditor), 1);
    QVERIFY(sawChooser && sawName);
    QCOMPARE(MessageNumbers(boxes), std::vector<int>{150});
    QCOMPARE(ToQString(SlotText(mine.FormatName)), QStringLiteral("私の書式"));
    QCOMPARE(QFileInfo(ToQString(LibraryPath())).size(), qint64(3 * 5742));
    // The stored format becomes the library's second entry, after the default.
    auto names = LibraryNames(LibraryPath(), state_);
    QCOMPARE(names.size(), size_t(2));
    QCOMPARE(ToQString(names[1]), QStringLiteral("私の書式"));
  }

  // Uses the library left by the previous slot: row 0 is the default and row 1 is "私の書式". Moving
  // past either end beeps and keeps the row, and Return loads the chosen format.
  void chooserLoadsTheLineChosenWithTheKeys() {
    ScriptedMessageBox boxes;
    CitationFormat buffer;
    InitCitationFormat(state_, &buffer, 0);
    WhenDialogShows(QStringLiteral("QibGetFormatFile"), [&](QDialog* d) {
      auto* list = d->findChild<FmtListUp*>();
      QCOMPARE(list->currentRow(), 0);
      QTest::keyClick(list, Qt::Key_Down);
      QCOMPARE(list->currentRow(), 1);
      QTest::keyClick(list, Qt::Key_Down);  // past the end: a beep, the selection stays
      QCOMPARE(list->currentRow(), 1);
      QCOMPARE(beeps_, 1);
      QTest::keyClick(list, Qt::Key_PageUp);
      QCOMPARE(list->currentRow(), 0);
      QTest::keyClick(list, Qt::Key_PageUp);
      QCOMPARE(beeps_, 2);
      QTest::keyClick(list, Qt::Key_PageDown);
      QCOMPARE(list->currentRow(), 1);
      QTest::keyClick(list, Qt::Key_Return);
    });
    QCOMPARE(ChooseFormatFromFile(nullptr, context_, buffer, kFormatFromEditor), 1);
    // The loaded format carries the template and author number stored by the previous slot.
    QCOMPARE(ToQString(SlotText(buffer.FormatName)), QStringLiteral("私の書式"));
    QCOMPARE(ToQString(SlotText(buffer.List.Command)), QStringLiteral("A (Y) T\\n"));
    QCOMPARE(buffer.List.AuthorNumber, int16_t(3));
    QVERIFY(boxes.calls().empty());
  }

  void chooserDoubleClickLoadsAndEscapeCancels() {
    CitationFormat buffer;
    InitCitationFormat(state_, &buffer, 0);
    WhenDialogShows(QStringLiteral("QibGetFormatFile"), [&](QDialog* d) {
      auto* list = d->findChild<FmtListUp*>();
      // Escape closes the chooser with 0 and leaves the buffer as it was, still undecided.
      QTest::keyClick(list, Qt::Key_Escape);
    });
    QCOMPARE(ChooseFormatFromFile(nullptr, context_, buffer, kFormatFromEditor), 0);
    QCOMPARE(ToQString(SlotText(buffer.FormatName)), ToQString(kUndecidedFormatName));
    WhenDialogShows(QStringLiteral("QibGetFormatFile"), [&](QDialog* d) {
      auto* list = d->findChild<FmtListUp*>();
      QRect r = list->visualItemRect(list->item(0));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
      if (d->isVisible()) d->reject();  // no hang when the double-click is lost
    });
    // Double-clicking row 0 loads the default format.
    QCOMPARE(ChooseFormatFromFile(nullptr, context_, buffer, kFormatFromEditor), 1);
    QCOMPARE(ToQString(SlotText(buffer.FormatName)), QStringLiteral("標準的な書式"));
  }

  // From the list page, the chooser asks with QibGetFormatName1, which has a label 499 instead of
  // the name edit. OK stores the format under "?" as the third entry.
  void chooserFromListPageAsksWithFormName1AndEmptyNameIsQuestionMark() {
    ScriptedMessageBox boxes;
    boxes.Answer(kIdOk);
    CitationFormat page;
    InitCitationFormat(state_, &page, 0);
    WhenDialogShows(QStringLiteral("QibGetFormatFile"), [&](QDialog* d) {
      WhenDialogShows(QStringLiteral("QibGetFormatName1"), [](QDialog* n) {
        QVERIFY(Control<QLabel>(n, 499) != nullptr);
        Click(n, kCtlOk);
      });
      Click(d, 429);
    });
    QCOMPARE(ChooseFormatFromFile(nullptr, context_, page, kFormatFromListPage), 1);
    auto names = LibraryNames(LibraryPath(), state_);
    QCOMPARE(names.size(), size_t(3));
    QCOMPARE(ToQString(names[2]), QStringLiteral("?"));
  }

  // Neither a cancelled name dialog nor a declined message 150 changes the library file's size.
  void chooserStoresNothingWhenDeclined() {
    const qint64 before = QFileInfo(ToQString(LibraryPath())).size();
    CitationFormat f;
    InitCitationFormat(state_, &f, 0);
    {  // the name dialog cancelled
      ScriptedMessageBox boxes;
      WhenDialogShows(QStringLiteral("QibGetFormatFile"), [&](QDialog* d) {
        WhenDialogShows(QStringLiteral("QibGetFormatName2"), [](QDialog* n) { Click(n, kCtlCancel); });
        Click(d, 429);
      });
      // Cancelling the name dialog returns 0 before any message is shown.
      QCOMPARE(ChooseFormatFromFile(nullptr, context_, f, kFormatFromEditor), 0);
      QVERIFY(boxes.calls().empty());
    }
    {  // message 150 declined: no error, nothing stored, and no format handed back
      ScriptedMessageBox boxes;
      boxes.Answer(kIdCancel);
      WhenDialogShows(QStringLiteral("QibGetFormatFile"), [&](QDialog* d) {
        WhenDialogShows(QStringLiteral("QibGetFormatName2"), [](QDialog* n) {
          Control<QLineEdit>(n, 498)->setText(QStringLiteral("No"));
          Click(n, kCtlOk);
        });
        Click(d, 429);
      });
      QCOMPARE(ChooseFormatFromFile(nullptr, context_, f, kFormatFromEditor), 0);
      QCOMPARE(MessageNumbers(boxes), std::vector<int>{150});
      QCOMPARE(ToQString(SlotText(f.FormatName)), ToQString(kUndecidedFormatName));
    }
    QCOMPARE(QFileInfo(ToQString(LibraryPath())).size(), before);
  }

  void damagedLibraryShowsNoDialog() {
    // The byte at 152 is changed, the library is written back, and the good bytes are restored at
    // the end.
    const std::u16string good = LibraryPath();
    std::string bytes;
    QVERIFY(ReadWholeFile(good, bytes) == kFileOk);
    std::string damaged = bytes;
    damaged[132 + 20] = 'E';  // "QibDataFilE"
    QCOMPARE(WriteFileAtomic(good, damaged), kFileOk);
    ScriptedMessageBox boxes;
    CitationFormat f;
    // With the damaged file, both entry points show message 146 and open no dialog: the chooser
    // returns 0 and the editor returns -1.
    QCOMPARE(ChooseFormatFromFile(nullptr, context_, f, kFormatFromEditor), 0);
    QCOMPARE(EditFormatFile(nullptr, context_), -1);
    QCOMPARE(MessageNumbers(boxes), (std::vector<int>{146, 146}));
    QCOMPARE(WriteFileAtomic(good, bytes), kFileOk);
  }

  // ---- QibEditFormat -----------------------------------------------------------

  void editorButtonsAndOrder() {
    // The library holds the default, "B" and "C" in that order.
    MakeLibrary({u"B", u"C"});
    ScriptedMessageBox boxes;
    FormatLibrary library;
    QCOMPARE(OpenFormatFile(nullptr, state_, library, LibraryPath()), 3);
    // The dialog is built directly on an open library, so its buttons and list can be checked
    // without running it modally.
    FormatFileDialog dlg(nullptr, context_, library, nullptr, 0);
    QCOMPARE(dlg.objectName(), QStringLiteral("QibEditFormat"));
    const std::pair<int, const char*> buttons[] = {{428, "編集"}, {429, "新規作成"}, {430, "削除"},
                                                   {360, "上へ"}, {471, "下へ"},     {2, "終了"}};
    for (auto [id, text] : buttons) {
      QPushButton* b = Control<QPushButton>(&dlg, id);
      QVERIFY(b != nullptr);
      QCOMPARE(b->text(), QString::fromUtf8(text));
    }
    // Without the format editor there is nothing to edit with.
    QVERIFY(!Control<QPushButton>(&dlg, 428)->isEnabled());
    QVERIFY(!Control<QPushButton>(&dlg, 429)->isEnabled());
    Click(&dlg, 360);  // at the top: a beep
    QCOMPARE(beeps_, 1);
    // Down moves the selected format one row and keeps it selected, swapping it with its
    // neighbour.
    Click(&dlg, 471);
    QCOMPARE(dlg.List()->currentRow(), 1);
    QCOMPARE(ListLines(dlg.List()), (std::vector<QString>{QStringLiteral("B"), QStringLiteral("標準的な書式"),
                                                          QStringLiteral("C")}));
    Click(&dlg, 471);
    QCOMPARE(ListLines(dlg.List()), (std::vector<QString>{QStringLiteral("B"), QStringLiteral("C"),
                                                          QStringLiteral("標準的な書式")}));
    Click(&dlg, 471);  // at the bottom: a beep
    QCOMPARE(beeps_, 2);
    QCOMPARE(dlg.List()->currentRow(), 2);
    Click(&dlg, 360);
    QCOMPARE(dlg.List()->currentRow(), 1);
    QVERIFY(boxes.calls().empty());
    // The file is closed before LibraryNames reopens it. The order read back shows that each move
    // was written to the file.
    library.file.Close();
    auto names = LibraryNames(LibraryPath(), state_);  // the formats changed places in the file
    QCOMPARE(names.size(), size_t(3));
    QCOMPARE(ToQString(names[0]), QStringLiteral("B"));
    QCOMPARE(ToQString(names[1]), QStringLiteral("標準的な書式"));
    QCOMPARE(ToQString(names[2]), QStringLiteral("C"));
  }

  void editorDeleteNewEditThroughTheFormatEditor() {
    MakeLibrary({u"B", u"C"});
    const qint64 size3 = QFileInfo(ToQString(LibraryPath())).size();
    context_.editFormat = [this](WindowHandle, FormatState& state, bool storeAsNew) {
      editorOffers_.push_back(storeAsNew);
      std::u16string name(SlotText(state.EditedFormat.FormatName));
      if (name == kUndecidedFormatName) {  // a new format
        if (state.EditedFormat.Text.Numbering != 0 || SlotText(state.EditedFormat.FormatComment).size() != 0)
          return 0;
        SetSlotText(state.EditedFormat.FormatName, u"New");
        return kEditorOk;
      }
      if (name == u"B") {
        SetSlotText(state.EditedFormat.FormatComment, u"edited");
        return kEditorOk;
      }
      SetSlotText(state.EditedFormat.FormatName, u"C copy");
      return kEditorStoreAsNew;
    };
    ScriptedMessageBox boxes;
    FormatLibrary library;
    QCOMPARE(OpenFormatFile(nullptr, state_, library, LibraryPath()), 3);
    FormatFileDialog dlg(nullptr, context_, library, nullptr, 0);
    // Row 1 is "B". Declining message 153 keeps all three lines; accepting removes "B".
    dlg.List()->setCurrentRow(1);
    boxes.Answer(kIdCancel);  // message 153 declined
    Click(&dlg, 430);
    QCOMPARE(dlg.List()->count(), 3);
    boxes.Answer(kIdOk);
    Click(&dlg, 430);
    QCOMPARE(ListLines(dlg.List()), (std::vector<QString>{QStringLiteral("標準的な書式"), QStringLiteral("C")}));
    boxes.Answer(kIdOk);  // message 150
    // New opens the editor on an undecided format; after message 150 it is appended and selected.
    Click(&dlg, 429);
    QCOMPARE(ListLines(dlg.List()), (std::vector<QString>{QStringLiteral("標準的な書式"), QStringLiteral("C"),
                                                          QStringLiteral("New")}));
    QCOMPARE(dlg.List()->currentRow(), 2);
    QCOMPARE(QFileInfo(ToQString(LibraryPath())).size(), size3);  // the freed block was reused
    QCOMPARE(MessageNumbers(boxes), (std::vector<int>{153, 153, 150}));
    // Edit with OK writes back into its own record; "新規保存" stores a new one.
    dlg.List()->setCurrentRow(1);
    boxes.Answer(kIdOk);
    QTest::keyClick(dlg.List(), Qt::Key_Return);  // Enter edits in the library editor
    QCOMPARE(ListLines(dlg.List()).size(), size_t(4));
    QCOMPARE(dlg.List()->item(3)->text(), QStringLiteral("C copy"));
    QCOMPARE(editorOffers_, (std::vector<bool>{false, true}));
    // "B" was deleted; make one and edit it in place.
    CitationFormat b;
    InitCitationFormat(state_, &b, 0);
    SetSlotText(b.FormatName, u"B");
    // Record 0 is stored directly, not through the dialog, so row 0 now holds "B". Editing it with
    // OK writes back to index 0 and leaves the line count at 4.
    QCOMPARE(StoreFormatRecord(nullptr, library, b, 0), 0);
    dlg.List()->setCurrentRow(0);
    Click(&dlg, 428);
    CitationFormat stored;
    QCOMPARE(ReadFormatRecord(nullptr, library, 0, stored), 0);
    QCOMPARE(ToQString(SlotText(stored.FormatComment)), QStringLiteral("edited"));
    QCOMPARE(dlg.List()->item(0)->text(), QStringLiteral("B"));
    QCOMPARE(dlg.List()->count(), 4);
  }

  void editorRefusesToDeleteTheLastFormat() {
    // A library holding only the default format.
    MakeLibrary({});
    ScriptedMessageBox boxes;
    FormatLibrary library;
    QCOMPARE(OpenFormatFile(nullptr, state_, library, LibraryPath()), 1);
    FormatFileDialog dlg(nullptr, context_, library, nullptr, 0);
    // Deleting the only format is refused with message 152 and the line stays.
    Click(&dlg, 430);
    QCOMPARE(MessageNumbers(boxes), std::vector<int>{152});
    QCOMPARE(dlg.List()->count(), 1);
  }

  void editorEntryPointClosesWithItsButton() {
    MakeLibrary({u"B"});
    WhenDialogShows(QStringLiteral("QibEditFormat"), [](QDialog* d) {
      // F1 on the list opens topic 339, the editor's own topic. The close button ends
      // EditFormatFile with 0.
      QTest::keyClick(d->findChild<FmtListUp*>(), Qt::Key_F1);
      Click(d, kCtlCancel);
    });
    QCOMPARE(EditFormatFile(nullptr, context_), 0);
    QCOMPARE(helpTopics_, std::vector<int>{339});
  }

  // ---- QibFormatDefFile ----------------------------------------------------------

  void definitionWriteRefusedWhileUndecided() {
    // A format still undecided cannot be written.
    ScriptedMessageBox boxes;
    ScriptedFileDialog files;
    CitationFormat f;
    InitCitationFormat(state_, &f, 0);
    FormatDefFileDialog dlg(nullptr, context_, f);
    QCOMPARE(dlg.objectName(), QStringLiteral("QibFormatDefFile"));
    // Radio 431 starts checked; choosing 432 and running gives message 154. The dialog opens no
    // file dialog and does not close, so its result stays 0.
    QVERIFY(Control<QRadioButton>(&dlg, 431)->isChecked());
    QCOMPARE(Control<QPushButton>(&dlg, kCtlOk)->text(), QStringLiteral("実行"));
    Control<QRadioButton>(&dlg, 432)->setChecked(true);
    Click(&dlg, kCtlOk);
    QCOMPARE(MessageNumbers(boxes), std::vector<int>{154});
    QVERIFY(files.calls().empty());
    QCOMPARE(dlg.result(), 0);
  }

  void definitionWrittenAndReadBackThroughTheDialog() {
    const std::u16string defPath = Path("mine.def");
    // The fields filled below, including an exception slot and several flags, must all survive the
    // write and the read.
    CitationFormat written;
    InitCitationFormat(state_, &written, 0);
    SetSlotText(written.FormatName, u"定義の書式");
    SetSlotText(written.FormatComment, u"comment");
    written.CitationMethod = kMethodGroup;
    written.Text.CiteType = 3;
    SetSlotText(written.Text.Etal, u"ほか");
    written.List.AuthorNumber = 4;
    written.List.LeadingAuthor = 2;
    written.List.AuthorFlags = kAuthorReverse | kAuthorReverseFirst | kAuthorWithAnd;
    written.List.PageFlags = kReformPage;
    SetSlotText(written.List.Command, u"<I>A</I> (Y) T\\n");
    written.List.ExceptionItem[2] = 0x1000 | 0x10;
    SetSlotText(written.List.ExceptionCommand[2], u"A: B");
    {
      ScriptedMessageBox boxes;
      ScriptedFileDialog files;
      files.Cancel();  // the first file dialog is cancelled: back to the choice
      files.Choose(defPath);
      // After the first file dialog is cancelled, the definition dialog stays open for another
      // try. The second run writes to the chosen path.
      WhenDialogShows(QStringLiteral("QibFormatDefFile"), [](QDialog* d) {
        Control<QRadioButton>(d, 432)->setChecked(true);
        Click(d, kCtlOk);
        QVERIFY(d->isVisible());
        Click(d, kCtlOk);
      });
      QCOMPARE(ReadOrWriteFormatDefinition(nullptr, context_, written), 0);
      // Writing shows message 247. The second file request is a save dialog with the definition
      // title and a *.def filter.
      QCOMPARE(MessageNumbers(boxes), std::vector<int>{247});
      QCOMPARE(files.calls().size(), size_t(2));
      const FileDialogRequest& req = files.calls()[1];
      QVERIFY(req.kind == FileDialogKind::kSave);
      QCOMPARE(ToQString(req.title), ToQString(kDefinitionFileTitle));
      QCOMPARE(ToQString(req.filters.at(0).pattern), QStringLiteral("*.def"));
      QVERIFY(PathExists(defPath));
    }
    CitationFormat read;
    InitCitationFormat(state_, &read, 0);
    {
      ScriptedMessageBox boxes;
      ScriptedFileDialog files;
      files.Choose(defPath);
      WhenDialogShows(QStringLiteral("QibFormatDefFile"), [](QDialog* d) { Click(d, kCtlOk); });
      // Reading returns 1 after message 246, and the file is chosen through an open dialog.
      QCOMPARE(ReadOrWriteFormatDefinition(nullptr, context_, read), 1);
      QCOMPARE(MessageNumbers(boxes), std::vector<int>{246});
      QVERIFY(files.calls().at(0).kind == FileDialogKind::kOpen);
    }
    QVERIFY(read == written);
  }

  // Reading a file that does not exist shows at least one message, leaves the dialog's result at 0
  // and changes no byte of the format.
  void definitionReadOfAMissingFileChangesNothing() {
    ScriptedMessageBox boxes;
    ScriptedFileDialog files;
    files.Choose(Path("absent.def"));
    CitationFormat f;
    InitCitationFormat(state_, &f, 0);
    const CitationFormat before = f;
    FormatDefFileDialog dlg(nullptr, context_, f);
    Click(&dlg, kCtlOk);
    QCOMPARE(dlg.result(), 0);
    QVERIFY(f == before);
    QVERIFY(!boxes.calls().empty());
  }
};

// Creates the application and runs every private slot in declaration order, which these tests rely
// on.
QTEST_MAIN(FormatDialogsTest)
#include "qttest_formatdialogs.moc"
