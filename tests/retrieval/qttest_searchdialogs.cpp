// The search tools' dialogs with their real widgets on the offscreen platform,
// driven by control ids: the find dialogs, the result dialog, the combination,
// the guides, find in the screen, the index picker and the record lists; and
// pictures of four of them in screenshots/.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "core/messages.h"
#include "platform/beep.h"
#include "platform/clipboard.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/timer.h"
#include "core/timer1.h"
#include "platform/qt/qtext.h"
#include "platform/scripted_hooks.h"
#include "retrieval/selection.h"
#include "retrieval/ui/linelist.h"
#include "retrieval/ui/searchdialogs.h"
#include "storage/recordstore.h"
#include "tests/qt_dialog_driver.h"
#include "tests/retrieval/fixture_db.h"
#include "tests/qt_screenshots.h"

using qib::testing::SaveScreenshot;
using qib::testing::ScreenshotPath;

using namespace qib;
using qib::testing::Click;
using qib::testing::Control;
using qib::testing::ModalDriver;
using qib::testing::WhenDialogShows;

namespace {

// Gives every fixture record its index keys, so the index picker has keys to list. Each record
// from 1 to recordTotal is read, flagged with every field changed so the update writes all of its
// keys, and indexed. The first negative result from a read or an update returns false at once and
// leaves later records unindexed, so the caller's QVERIFY fails.
bool IndexAll(fixture::Database& db) {
  RecordBuffer& buffer = db.buffer();
  for (int n = 1; n <= db.state().list.recordTotal; ++n) {
    if (ReadRecord(db.state(), buffer, n) < 0) return false;
    buffer.changed = kAllFieldsChanged;
    if (UpdateRecordIndexes(db.state(), buffer, nullptr, n, 0, true) < 0) return false;
  }
  return true;
}

// Five records shared by the find, combine, guide and list tests: authors in mixed case ("Smith,
// J." and "smith a"), one Japanese record with its list and group fields set, a year with a letter
// after it, and a last record with no year at all.
std::vector<fixture::Record> FixtureS() {
  return {
      {.authors = u"Lee, J.", .title = u"Lipids", .year = u"1999a"},
      {.authors = u"Fleet, K.", .title = u"Fleets", .year = u"2001"},
      {.authors = u"Smith, J.; Doe, K.", .title = u"On cells", .year = u"1995"},
      {.authors = u"山田太郎", .title = u"細胞の研究", .year = u"1990", .list = u"Yamada T", .group = u"KJ"},
      {.authors = u"smith a", .title = u"Smithy tools"},
  };
}

// A modeless slot as the frame keeps it.
struct Slot {
  // Held as a QPointer, so it reads as null once the tool window is deleted; that is how the tests
  // see that a guide or find tool has gone.
  QPointer<QWidget> window;
  // The modeless kind stored with the window; Host reports 0 instead of this value once the window
  // is gone.
  int kind = 0;
};

}  // namespace

// Each private slot runs as one test under QTEST_MAIN. The dialogs are modal, so each test
// registers a WhenDialogShows callback before the call that opens the dialog, and the callback
// checks and closes the dialog from inside that call.
class SearchDialogsTest : public QObject {
  Q_OBJECT

 private:
  // Builds the host the dialogs talk to, with no owner window. Without a slot the modeless
  // callbacks stay unset, which suits dialogs that only run modally. With a slot, the callbacks
  // read and write that slot as a frame would: setModeless stores the window and kind, modeless
  // returns it, and closeModeless closes it and clears the pointer. The slot is captured by
  // pointer, so it must outlive the host and every tool opened through it.
  SearchToolHost Host(Slot* slot = nullptr) {
    SearchToolHost host;
    host.owner = nullptr;
    if (slot != nullptr) {
      host.modeless = [slot] { return slot->window.data(); };
      // A deleted window leaves the QPointer null, so the kind falls back to 0 even though
      // slot->kind still holds the old value.
      host.modelessKind = [slot] { return slot->window ? slot->kind : 0; };
      host.setModeless = [slot](QWidget* w, int kind) {
        slot->window = w;
        slot->kind = kind;
      };
      host.closeModeless = [slot] {
        // Closing first and clearing after means a later modeless() call returns null even if
        // close() leaves the widget alive.
        if (slot->window) slot->window->close();
        slot->window = nullptr;
      };
    }
    return host;
  }
  // Runs an expression as the next search and commits it.
  int Search(fixture::Database& db, SearchMemory& memory, const std::u16string& text) {
    // Room is made in the search memory before the request is filled, so the new expression goes
    // into the request that CommitSearchResult then stores as the next numbered search.
    MakeSearchRoom(memory, db.state().list);
    SearchRequest& request = memory.request;
    // std::copy adds no terminator, so the whole buffer is zeroed first; the character after the
    // copied text is then the null that ends the expression.
    std::fill(std::begin(request.text), std::end(request.text), u'\0');
    std::copy(text.begin(), text.end(), request.text);
    request.target = kSearchTargetExpression;
    // The hit count is stored in the request itself because CommitSearchResult takes it from
    // there; no dialog or owner window is involved, hence the null pointers.
    request.hits = RunExpressionSearch(nullptr, db.state(), db.buffer(), request, memory.choice, nullptr);
    // Returns the number the committed search received, 1 for the first search in a fresh memory.
    return CommitSearchResult(memory);
  }

 private slots:
  // The index dialog starts from a memory whose last target was all fields with case sensitivity
  // on, so the case box begins enabled and checked. Choosing the index target must disable both
  // case and whole word and clear the case check. The answer then carries the index target and the
  // typed text.
  void IndexRadioDisablesCaseAndWholeWord() {
    SearchMemory memory;
    memory.lastSavedTarget = kSearchTargetAllFields;
    memory.request.caseSensitive = 1;
    bool checked = false;
    // The flag set inside the callback proves the dialog was really shown. A QVERIFY that fails
    // inside the lambda returns only from the lambda, so the Click that follows would not run.
    WhenDialogShows(QStringLiteral("QibIndex"), [&](QDialog* d) {
      auto* caseBox = Control<QCheckBox>(d, kCtlCaseSensitive);
      auto* word = Control<QCheckBox>(d, kCtlWholeWord);
      QVERIFY(caseBox->isEnabled());
      QVERIFY(caseBox->isChecked());
      Control<QRadioButton>(d, kCtlTargetIndex)->click();
      QVERIFY(!caseBox->isEnabled());
      QVERIFY(!word->isEnabled());
      QVERIFY(!caseBox->isChecked());
      // The label holds the next search number, 1 in an empty memory, with a leading blank.
      QCOMPARE(Control<QLabel>(d, kCtlFindNumber)->text(), QStringLiteral(" 1"));
      Control<QComboBox>(d, kCtlSearchText)->setEditText(QStringLiteral("smith"));
      SaveScreenshot(d, QStringLiteral("QibIndex.png"));
      checked = true;
      Click(d, kCtlOk);
    });
    FindDialogAnswer answer;
    // ShowFindDialogWindow returns true here because the callback closes the dialog with OK.
    QVERIFY(ShowFindDialogWindow(Host(), kFindIndexDialog, memory, answer));
    QVERIFY(checked);
    QCOMPARE(answer.target, kSearchTargetIndex);
    QVERIFY(answer.text == u"smith");
  }

  // Shows how the insert buttons reach the text. Clicking the field button with the cursor at 0
  // puts "A" in front, giving "Alee". Choosing operator row 2 and pressing its button inserts "=="
  // after the A, giving "A==lee". The scripted clipboard ends holding "==", the last inserted
  // text, and memory.choice keeps operator row 2.
  void FieldButtonGoesThroughTheClipboard() {
    // Scripted clipboard whose content the test reads back after the dialog closes.
    ScriptedClipboard clipboard;
    SearchMemory memory;
    WhenDialogShows(QStringLiteral("QibFind"), [&](QDialog* d) {
      auto* text = Control<QComboBox>(d, kCtlSearchText);
      text->setEditText(QStringLiteral("lee"));
      text->lineEdit()->setCursorPosition(0);
      Click(d, kCtlFieldButton);
      QCOMPARE(text->currentText(), QStringLiteral("Alee"));
      Control<QComboBox>(d, kCtlOperatorList)->setCurrentIndex(2);
      Click(d, kCtlOperatorButton);
      QCOMPARE(text->currentText(), QStringLiteral("A==lee"));
      Click(d, kCtlOk);
    });
    FindDialogAnswer answer;
    QVERIFY(ShowFindDialogWindow(Host(), kFindExpressionDialog, memory, answer));
    QVERIFY(clipboard.content.text == u"==");
    QCOMPARE(memory.choice.operatorIndex, 2);
    QVERIFY(answer.text == u"A==lee");
  }

  // Runs the whole find command through ShowFindDialog. The expression "A:nobody" finds no record,
  // a message box asks whether to search again, and the queued Yes answers it. The test checks
  // that exactly one box was shown, with the not-found-search-again text, and that the command
  // returns 1.
  void NoHitsAsksAndYesReopens() {
    ScriptedMessageBox boxes;
    fixture::Database db(FixtureS());
    QVERIFY(db.ok());
    SearchMemory memory;
    FindRunContext context;
    context.database = &db.state();
    context.memory = &memory;
    SearchToolHost host = Host();
    // The find command reaches the Qt dialog only through this hook, which shows the real window
    // with the test's host and the same search memory the context points at.
    context.hooks.dialog = [&](int which, FindDialogAnswer& answer) {
      return ShowFindDialogWindow(host, which, memory, answer);
    };
    // Answers are queued before the box appears; the scripted message box hands this Yes to the
    // next box the command shows.
    boxes.Answer(kIdYes);
    WhenDialogShows(QStringLiteral("QibFind"), [&](QDialog* d) {
      Control<QComboBox>(d, kCtlSearchText)->setEditText(QStringLiteral("A:nobody"));
      Click(d, kCtlOk);
    });
    QCOMPARE(ShowFindDialog(context, kFindExpressionDialog), 1);
    QCOMPARE(boxes.calls().size(), size_t{1});
    QVERIFY(boxes.calls()[0].text == LoadMessageText(kMsgNotFoundSearchAgain));
  }

  // A search committed with zero hits. With the last argument false the guide button is not
  // visible, and OK gives 0 after message NoMatchingRecord. Once the same stored search claims 3
  // hits and the last argument is true, clicking the guide button ends the dialog with 2.
  void ListButtonWithNoHitsGivesMessageSix() {
    ScriptedMessageBox boxes;
    SearchMemory memory;
    memory.request.hits = 0;
    memory.request.target = kSearchTargetExpression;
    // Four characters copy "A:x" together with the literal's terminating null, so the request text
    // ends there.
    std::copy_n(u"A:x", 4, memory.request.text);
    const int number = CommitSearchResult(memory);
    WhenDialogShows(QStringLiteral("QibSearchResult"), [&](QDialog* d) {
      QVERIFY(!Control<QPushButton>(d, kCtlResultGuide)->isVisible());
      Click(d, kCtlOk);
    });
    QCOMPARE(ShowSearchResultDialog(Host(), memory, number, false), 0);
    QCOMPARE(boxes.calls().size(), size_t{1});
    QVERIFY(boxes.calls()[0].text == LoadMessageText(kMsgNoMatchingRecord));
    // GetSearchSlot gives the stored search by number, so changing its hits alters what the next
    // result dialog shows without running a search.
    GetSearchSlot(memory, number)->hits = 3;
    WhenDialogShows(QStringLiteral("QibSearchResult"), [&](QDialog* d) { Click(d, kCtlResultGuide); });
    QCOMPARE(ShowSearchResultDialog(Host(), memory, number, true), 2);
  }

  // Combines first with one search, then with three. With only search 1 stored, the dialog opens
  // with NOT checked, and a click on OR leaves NOT checked; OK gives 3 and message OnlyOneSearch.
  // With three stored, Cancel returns 0 and leaves kind as it was. Choosing rows 0 and 2 with OK
  // returns 1 and writes searches 1 and 3 into the request as "(A:lee) * (Y<2000)", with * for the
  // AND kind.
  void CombineChoosesRowsAndKeepsNotWithOneSearch() {
    ScriptedMessageBox boxes;
    fixture::Database db(FixtureS());
    QVERIFY(db.ok());
    SearchMemory memory;
    Search(db, memory, u"A:lee");
    int kind = kCombineAnd;
    WhenDialogShows(QStringLiteral("QibCombine"), [&](QDialog* d) {
      auto* notRadio = Control<QRadioButton>(d, kCtlCombineNot);
      QVERIFY(notRadio->isChecked());
      Control<QRadioButton>(d, kCtlCombineOr)->click();
      QVERIFY(notRadio->isChecked());
      Click(d, kCtlOk);
    });
    // MakeCombineDialog wraps the Qt dialog as the callback CombineSearches calls to ask for the
    // kind and the chosen pair of searches.
    QCOMPARE(CombineSearches(nullptr, memory, db.state().list, kind, MakeCombineDialog(Host(), memory)), 3);
    QVERIFY(boxes.calls().size() == 1 && boxes.calls()[0].text == LoadMessageText(kMsgOnlyOneSearch));
    // A second search is committed straight from the request with 3 hits, without running it, so
    // the list has three rows and Y<2000 becomes search 3.
    memory.request.hits = 3;
    CommitSearchResult(memory);
    Search(db, memory, u"Y<2000");
    kind = kCombineAnd;
    SearchListChoice seen;
    WhenDialogShows(QStringLiteral("QibCombine"), [&](QDialog* d) {
      auto* list = Control<LineList>(d, kCtlFindResultList);
      // Three clicks before the screenshot, then a fourth on row 0, put chosen rows into the
      // picture; Cancel then drops whatever was chosen.
      for (int line : {0, 1, 2}) list->ClickLine(line);
      SaveScreenshot(d, QStringLiteral("QibCombine.png"));
      list->ClickLine(0);
      Click(d, kCtlCancel);
    });
    QCOMPARE(CombineSearches(nullptr, memory, db.state().list, kind,
                             [&](int& k, SearchListChoice& c) {
                               // The wrapper calls the real dialog and copies what it chose into
                               // seen before handing the result back.
                               const bool ok = MakeCombineDialog(Host(), memory)(k, c);
                               seen = c;
                               return ok;
                             }),
             0);
    // Cancel must leave the caller's kind untouched.
    QCOMPARE(kind, kCombineAnd);
    WhenDialogShows(QStringLiteral("QibCombine"), [&](QDialog* d) {
      auto* list = Control<LineList>(d, kCtlFindResultList);
      // Rows 0 and 2 are searches 1 and 3, A:lee and Y<2000.
      list->ClickLine(0);
      list->ClickLine(2);
      Click(d, kCtlOk);
    });
    QCOMPARE(CombineSearches(nullptr, memory, db.state().list, kind, MakeCombineDialog(Host(), memory)), 1);
    QVERIFY(std::u16string(memory.request.text) == u"(A:lee) * (Y<2000)");
  }

  // Both chosen searches of QibCombine show as chosen: the first, away from the
  // cursor, is tinted and framed in the highlight colour; the second is the
  // inverted cursor row with its frame in the inverted text colour; a row that
  // is not chosen stays plain.
  void CombineShowsBothChosenRows() {
    SearchMemory memory;
    // Three committed one-hit searches give the list three rows without running any search.
    for (int i = 0; i < 3; ++i) {
      memory.request.hits = 1;
      CommitSearchResult(memory);
    }
    QImage image;
    int lineHeight = 0;
    QPalette palette;
    WhenDialogShows(QStringLiteral("QibCombine"), [&](QDialog* d) {
      auto* list = Control<LineList>(d, kCtlFindResultList);
      list->ClickLine(0);
      list->ClickLine(2);
      // repaint() paints the viewport at once, so the grab taken next shows the two chosen rows
      // and not an older picture.
      list->viewport()->repaint();
      image = list->viewport()->grab().toImage();
      // Row height and palette are read while the dialog is still shown, so the pixel checks after
      // it closes can locate rows and compare colours.
      lineHeight = list->LineHeight();
      palette = list->palette();
      Click(d, kCtlCancel);
    });
    int kind = kCombineOr;
    SearchListChoice out;
    QVERIFY(!MakeCombineDialog(Host(), memory)(kind, out));
    QVERIFY(!image.isNull());
    const int x = image.width() - 20;  // right of the row's text
    // Samples the vertical middle of a row: with a row height of 16, row 2 is sampled at y = 2*16
    // + 8 = 40.
    const auto middle = [&](int line) { return image.pixelColor(x, line * lineHeight + lineHeight / 2); };
    // Samples two pixels below the top of a row, where its frame shows: with a row height of 16,
    // row 2 gives y = 34.
    const auto frameTop = [&](int line) { return image.pixelColor(x, line * lineHeight + 2); };
    // Row 1 is not chosen, so its middle gives the plain background that the other checks are
    // measured against.
    const QColor base = middle(1);
    QCOMPARE(base, palette.color(QPalette::Base));
    QVERIFY(middle(0) != base);                                                   // row 1: tinted
    QCOMPARE(frameTop(0), palette.color(QPalette::Highlight));                    // and framed
    QCOMPARE(middle(2), palette.color(QPalette::Highlight));                      // row 3: the cursor
    QCOMPARE(frameTop(2), palette.color(QPalette::HighlightedText));              // chosen too
    QCOMPARE(frameTop(1), base);
  }

  // Rows 0, 1 and 2 are searches 1, 2 and 3. Clicking all three and pressing OK leaves search 1
  // first and search 3 second. Clicking 0, 1, 2 and then 0 again before OK reverses that, to 3
  // then 1.
  void ClickedRowsChooseOneThreeThenThree() {
    SearchMemory memory;
    for (int i = 0; i < 3; ++i) {
      memory.request.hits = 1;
      CommitSearchResult(memory);
    }
    SearchListChoice out;
    WhenDialogShows(QStringLiteral("QibCombine"), [&](QDialog* d) {
      auto* list = Control<LineList>(d, kCtlFindResultList);
      for (int line : {0, 1, 2}) list->ClickLine(line);
      Click(d, kCtlOk);
    });
    int kind = kCombineOr;
    QVERIFY(MakeCombineDialog(Host(), memory)(kind, out));
    QCOMPARE(out.first, 1);
    QCOMPARE(out.second, 3);
    WhenDialogShows(QStringLiteral("QibCombine"), [&](QDialog* d) {
      auto* list = Control<LineList>(d, kCtlFindResultList);
      for (int line : {0, 1, 2, 0}) list->ClickLine(line);
      Click(d, kCtlOk);  // OK takes the cursor row (1) again, as a click would
    });
    QVERIFY(MakeCombineDialog(Host(), memory)(kind, out));
    QCOMPARE(out.first, 3);
    QCOMPARE(out.second, 1);
  }

  // Records 4 and then 2 are selected, so the selection chain runs 4, 2. Opening the
  // find-in-screen tool fills the slot, and opening the select guide must close that tool and take
  // the slot. From unselected row 1, Next goes to 2, Next again beeps, Previous goes back along
  // the chain to 4, and First stays at 4.
  void SelectGuideStepsAndAGuideClosesTheFindTool() {
    ScriptedBeep beeps;
    fixture::Database db(FixtureS());
    QVERIFY(db.ok());
    RecordList& list = db.state().list;
    ToggleRecordSelection(list, 4);
    ToggleRecordSelection(list, 2);
    Slot slot;
    int row = 1;
    std::vector<std::pair<int, int>> commands;
    SearchToolHost host = Host(&slot);
    host.currentRow = [&] { return row; };
    // Acts as the frame: each command is logged, and a go-to-row command moves the current row
    // that the guide reads through currentRow.
    host.recordCommand = [&](int id, int arg) {
      commands.push_back({id, arg});
      if (id == kToolCmdGoToRow) row = arg;
    };
    FindInScreenState screen;
    ShowFindInScreen(host, screen);
    QPointer<QWidget> findTool = slot.window;
    QVERIFY(findTool);
    QCOMPARE(slot.kind, kToolModelessFindInScreen);
    OpenSelectGuide(host, db.state());
    // Lets the close of the find tool take effect before its visibility is checked; by then the
    // QPointer may be null.
    QCoreApplication::processEvents();
    QVERIFY(!findTool || !findTool->isVisible());
    QCOMPARE(slot.kind, kToolModelessSelectGuide);
    QWidget* guide = slot.window;
    // The ordinal reads "-" while the current row, 1, is not selected.
    QCOMPARE(Control<QLabel>(guide, kCtlGuideOrdinal)->text(), QStringLiteral("-"));
    Click(guide, kCtlGuideNext);  // from unselected row 1: the next selected row in list order
    QCOMPARE(row, 2);
    QCOMPARE(Control<QLabel>(guide, kCtlGuideOrdinal)->text(), QStringLiteral("2"));
    Click(guide, kCtlGuideNext);  // the chain's end: a beep
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(row, 2);
    Click(guide, kCtlGuidePrevious);  // along the chain: 4 was selected before 2
    QCOMPARE(row, 4);
    Click(guide, kCtlGuideFirst);
    QCOMPARE(row, 4);
    // Opening the same kind again does nothing.
    OpenSelectGuide(host, db.state());
    QCOMPARE(slot.window.data(), guide);
    Click(guide, kCtlOk);
    // Lets the guide's close be handled while the slot and the host still exist.
    QCoreApplication::processEvents();
  }

  // Searches two field editors in turn: a line edit holding "aab", and a plain text edit holding
  // "xa", a hard break and "by". "a" is found at 0 and then at 1. "ab" is found at 1 in the line
  // edit and then across the break in the second editor, where the selection runs from 1 to 4: a
  // at 1, the break at 2, b at 3. An empty search text shows no message.
  void FindInTheScreenSelectsAcrossLineEnds() {
    ScriptedMessageBox boxes;
    Slot slot;
    SearchToolHost host = Host(&slot);
    QWidget holder;
    auto* one = new QLineEdit(QStringLiteral("aab"), &holder);
    auto* two = new QPlainTextEdit(&holder);
    two->setPlainText(QStringLiteral("xa\nby"));
    holder.show();
    // Editor numbers 1 and 2 map to the two widgets; any other number gives null.
    host.fieldEditor = [&](int editor) -> QWidget* { if (editor == 1) return one;
      if (editor == 2) return two;
      return nullptr; };
    host.shownRecord = [] { return 5; };
    FindInScreenState screen;
    ShowFindInScreen(host, screen);
    // ShowFindInScreen puts the tool in the slot through setModeless, which is how the test gets
    // hold of it.
    QWidget* tool = slot.window;
    QVERIFY(tool != nullptr);
    auto* text = Control<QComboBox>(tool, kCtlSearchText);
    text->setEditText(QStringLiteral("a"));
    Click(tool, kCtlOk);
    QCOMPARE(one->selectionStart(), 0);
    Click(tool, kCtlOk);
    QCOMPARE(one->selectionStart(), 1);
    text->setEditText(QStringLiteral("ab"));
    Click(tool, kCtlOk);  // "ab" is first found in the line edit
    QCOMPARE(one->selectionStart(), 1);
    Click(tool, kCtlOk);  // then across the hard break of the second editor
    QCOMPARE(two->textCursor().selectionStart(), 1);
    QCOMPARE(two->textCursor().selectionEnd(), 4);
    QVERIFY(boxes.calls().empty());
    text->setEditText(QString());
    Click(tool, kCtlOk);
    QVERIFY(boxes.calls().empty());
    // The tool is closed before the holder and its editors go out of scope.
    tool->close();
  }

  // The picker lists index keys from a given start. From "Ca", row 0 is Casbon JA, so one click
  // and OK pick one key, return one hit and describe the search as Idx:Casbon JA. Started from the
  // beginning and moved down eight keys, it shows the Japanese keys for the screenshot, and Cancel
  // returns -1.
  void IndexPickerShowsJapaneseKeys() {
    ScriptedMessageBox boxes;
    ScriptedBeep beeps;
    fixture::Database db({{.authors = u"山田太郎; 佐藤花子", .list = u"Yamada T", .group = u"KJ"},
                          {.authors = u"鈴木一郎", .group = u"KJ"},
                          {.authors = u"Casbon JA; Smith J"},
                          {.authors = u"Cash B", .keywords = u"細胞; cells"}});
    QVERIFY(db.ok());
    // Without index keys the picker would have nothing to list.
    QVERIFY(IndexAll(db));
    SearchMemory memory;
    IndexPickerMemory pickerMemory;
    // Three characters copy "Ca" with its terminating null into the display text the picker starts
    // from.
    std::copy_n(u"Ca", 3, memory.request.display);
    int shownLines = 0;
    WhenDialogShows(QStringLiteral("QibIndexList"), [&](QDialog* d) {
      auto* list = Control<LineList>(d, kCtlPickerList);
      list->ClickLine(0);
      SaveScreenshot(d, QStringLiteral("QibIndexList.png"));
      shownLines = 1;
      Click(d, kCtlOk);
    });
    const int hits = PickIndexKeywords(nullptr, db.state(), memory, pickerMemory, MakeIndexPickerDialog(Host(), memory));
    QCOMPARE(shownLines, 1);
    QCOMPARE(hits, 1);
    QVERIFY(memory.indexDescription == u"Idx:Casbon JA");
    // From the start ("@") the Japanese keys follow the Latin ones.
    memory.request.display[0] = 0;
    // A fresh picker memory, so nothing from the first run carries over.
    pickerMemory = {};
    WhenDialogShows(QStringLiteral("QibIndexList"), [&](QDialog* d) {
      auto* keys = Control<QLineEdit>(d, kCtlHiddenKeys);
      // Key presses go to the hidden keys edit, which the dialog reads to move through the list.
      for (int i = 0; i < 8; ++i) QTest::keyClick(keys, Qt::Key_Down);
      SaveScreenshot(d, QStringLiteral("QibIndexList-japanese.png"));
      Click(d, kCtlCancel);
    });
    QCOMPARE(PickIndexKeywords(nullptr, db.state(), memory, pickerMemory, MakeIndexPickerDialog(Host(), memory)), -1);
  }

  // The listing options dialog starts with record ids chosen. Switching to display numbers, layout
  // 2 and the clipboard must come back as recordIds false, layout 2 and clipboard true. The result
  // dialog then shows the two counts passed to it, 2 and 4, as plain numbers.
  void IdxListChoicesAndTheResult() {
    IndexListUpDialogs dialogs = MakeIndexListUpDialogs(Host());
    IndexListingOptions options;
    WhenDialogShows(QStringLiteral("QibIdxList"), [&](QDialog* d) {
      QVERIFY(Control<QRadioButton>(d, kCtlListRecordIds)->isChecked());
      Control<QRadioButton>(d, kCtlListDisplayNumbers)->click();
      Control<QRadioButton>(d, kCtlListLayout2)->click();
      Control<QCheckBox>(d, kCtlListClipboard)->setChecked(true);
      Click(d, kCtlOk);
    });
    QVERIFY(dialogs.options(options));
    QVERIFY(!options.recordIds);
    QCOMPARE(options.layout, 2);
    QVERIFY(options.clipboard);
    WhenDialogShows(QStringLiteral("QibIdxListupResult"), [&](QDialog* d) {
      QCOMPARE(Control<QLabel>(d, kCtlListupKeys)->text(), QStringLiteral("2"));
      QCOMPARE(Control<QLabel>(d, kCtlListupEntries)->text(), QStringLiteral("4"));
      Click(d, kCtlOk);
    });
    // The first argument names the destination shown in the result dialog; the counts are keys
    // first and entries second, as the labels checked above show.
    dialogs.result(u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞ", IndexListingCounts{2, 4});
  }

  // Ten generated records with 9, 2 and 5 selected in that order. Within one showing of the
  // selected list, a row dragged sideways out of the viewport after the click timer has run goes
  // to dragRecordOut and leaves the chain as it was. Rows dropped on other rows reorder the chain.
  // Three Space presses, each answered OK, take every record out of the selection, and the last
  // one closes the list with 0. A second call, with nothing selected, shows NoSelectedRecords.
  void SelectedListFollowsTheChainAndItsDrags() {
    ScriptedMessageBox boxes;
    fixture::Database db(fixture::GenerateRecords(10, 9));
    QVERIFY(db.ok());
    RecordList& list = db.state().list;
    for (int p : {9, 2, 5}) ToggleRecordSelection(list, p);
    SearchMemory memory;
    RecordListsState lists;
    SelectionView selection;
    SearchToolHost host = Host();
    // One column from x 0 to 200, whose text is "row " and the last digit of the position:
    // position 12 would show "row 2".
    host.columns = [] { return std::vector<std::pair<int, int>>{{0, 200}}; };
    host.columnText = [](int position, int) { return u"row " + std::u16string(1, u'0' + position % 10); };
    ScriptedTimer timer;
    int draggedOut = 0;
    host.dragRecordOut = [&](int position) { draggedOut = position; };
    WhenDialogShows(QStringLiteral("QibListSelected"), [&](QDialog* d) {
      // A row dragged out of the list sideways leaves as a record of its own.
      {
        auto* rows = Control<LineList>(d, kCtlRecordList);
        QWidget* port = rows->viewport();
        // Row 2 is the second line; its middle is one and a half row heights down, e.g. 24 with a
        // row height of 16.
        const int y = rows->LineHeight() + rows->LineHeight() / 2;  // row 2: record 2
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, y), port->mapToGlobal(QPointF(40, y)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &press);
        // A move before the click timer has run out drags nothing.
        const QPointF near(40, y + rows->LineHeight());
        QMouseEvent early(QEvent::MouseMove, near, port->mapToGlobal(near), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(port, &early);
        // The early move leaves the click timer running, so no drag has begun.
        QVERIFY(rows->clickTimerRunning());
        // The scripted timer fires the list's timer by window handle and id. It must find exactly
        // one to fire, after which the timer has stopped and a move may drag.
        QVERIFY(timer.Fire(ToWindowHandle(port), kTimerOneId) == 1);
        QVERIFY(!rows->clickTimerRunning());
        // Twenty pixels right of the viewport at the same height: outside the list, sideways.
        const QPointF out(port->width() + 20, y);
        QMouseEvent move(QEvent::MouseMove, out, port->mapToGlobal(out), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, out, port->mapToGlobal(out), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(port, &release);
        // The second row shows record 2, and that number reaches dragRecordOut; the chain stays 9,
        // 2, 5.
        QCOMPARE(draggedOut, 2);
        QCOMPARE(SelectionChainRecords(list), (std::vector<int>{9, 2, 5}));
      }
      // The hit count is padded to five characters.
      QCOMPARE(Control<QLabel>(d, kCtlHitCount)->text(), QStringLiteral("    3"));
      QVERIFY(!Control<QPushButton>(d, kCtlSwitchSelection)->isEnabled());
      // Rows 1 to 3 of list 0 follow the chain order, not the record numbers.
      QCOMPARE((RecordListRowPositions(list, 0, 1, 3)), (std::vector<int>{9, 2, 5}));
      auto* rows = Control<LineList>(d, kCtlRecordList);
      // A dropped record goes in before the row it lands on. From 9, 2, 5, row 3 onto row 1 gives
      // 5, 9, 2. Row 1 onto row 3 then takes 5 out and puts it before 2, giving 9, 5, 2. A target
      // of 3, one past the last row, moves 9 to the end.
      rows->dragged(2, 0);  // row 3 onto row 1
      QCOMPARE(SelectionChainRecords(list), (std::vector<int>{5, 9, 2}));
      rows->dragged(0, 2);  // row 1 onto row 3
      QCOMPARE(SelectionChainRecords(list), (std::vector<int>{9, 5, 2}));
      rows->dragged(0, 3);  // row 1 below the last
      QCOMPARE(SelectionChainRecords(list), (std::vector<int>{5, 2, 9}));
      // Space and OK to message 92 on every record: the last one closes the list.
      auto* keys = Control<QLineEdit>(d, kCtlHiddenKeys);
      // One answer is queued for each press because each press shows its own box.
      for (int i = 0; i < 3; ++i) {
        boxes.Answer(kIdOk);
        QTest::keyClick(keys, Qt::Key_Space);
      }
    });
    // Returns 0 once the last Space has closed the list, and no record stays selected.
    QCOMPARE(ShowRecordListDialog(host, db.state(), memory, lists, selection, 0), 0);
    QCOMPARE(list.selectedCount, 0);
    QCOMPARE(boxes.calls().size(), size_t{3});
    QVERIFY(boxes.calls()[0].text == LoadMessageText(kMsgRemoveFromSelection));
    // Nothing selected: message 85.
    QCOMPARE(ShowRecordListDialog(host, db.state(), memory, lists, selection, 0), 0);
    QVERIFY(boxes.calls().back().text == LoadMessageText(kMsgNoSelectedRecords));
  }

  // Four searches: 1 A:lee, 2 Y<2000, 3 T:o, 4 A:smith; record 3 is selected beforehand. The found
  // list opens on search 2. Select All adds that search's hits after record 3, giving the chain 3,
  // 1, 4, 5, and a second Select All clears the whole selection, record 3 included. A typed number
  // outside 1 to 4 is refused and restored, and 4 switches to A:smith with 2 hits. With the lists
  // linked, Down sends a go-to-row for position 3, and Return closes the list with 3.
  void FoundListSelectsAllTwiceAndRefreshesOrBeeps() {
    ScriptedMessageBox boxes;
    ScriptedBeep beeps;
    fixture::Database db(FixtureS());
    QVERIFY(db.ok());
    SearchMemory memory;
    Search(db, memory, u"A:lee");
    Search(db, memory, u"Y<2000");
    Search(db, memory, u"T:o");
    Search(db, memory, u"A:smith");
    RecordList& list = db.state().list;
    ToggleRecordSelection(list, 3);  // selected before the first press
    RecordListsState lists;
    SelectionView selection;
    lists.linked = true;
    std::vector<int> listRows;
    SearchToolHost host = Host();
    // Only go-to-row commands are logged; the linked list sends them as its current row moves.
    host.listCommand = [&](int id, int arg) {
      if (id == kToolCmdGoToRow) listRows.push_back(arg);
    };
    host.columns = [] { return std::vector<std::pair<int, int>>{{0, 120}, {120, 200}}; };
    fixture::Database* dbp = &db;
    // The database is captured by pointer. Each cell reads the record at that list position and
    // shows its authors in slot 1 and its title in any other slot.
    host.columnText = [dbp](int position, int slot) {
      RecordBuffer& b = dbp->buffer();
      ReadRecord(dbp->state(), b, dbp->state().list.order[position]);
      return std::u16string(GetFieldText(b, slot == 1 ? kFieldAuthors : kFieldTitle));
    };
    WhenDialogShows(QStringLiteral("QibListFound"), [&](QDialog* d) {
      QCOMPARE(Control<QComboBox>(d, kCtlSearchCount)->currentText(), QStringLiteral("2"));
      SaveScreenshot(d, QStringLiteral("QibListFound.png"));
      Click(d, kCtlSelectAll);
      QCOMPARE(SelectionChainRecords(list), (std::vector<int>{3, 1, 4, 5}));
      Click(d, kCtlSelectAll);
      QVERIFY(SelectionChainRecords(list).empty());
      // Asking for the open search refreshes; another beeps.
      QCOMPARE(ShowRecordListDialog(host, db.state(), memory, lists, selection, 2), 0);
      QCOMPARE(beeps.count(), 0);
      QCOMPARE(ShowRecordListDialog(host, db.state(), memory, lists, selection, 3), 0);
      QCOMPARE(beeps.count(), 1);
      // A typed search number outside 1..count: message 8 and the number restored.
      auto* numbers = Control<QComboBox>(d, kCtlSearchCount);
      const size_t seen = boxes.calls().size();
      numbers->setEditText(QStringLiteral("9"));
      // setEditText alone does not finish an edit, so the signal is emitted by hand to make the
      // dialog read the number.
      emit numbers->lineEdit()->editingFinished();
      QCOMPARE(boxes.calls().size(), seen + 1);
      QVERIFY(boxes.calls().back().text == LoadMessageText(kMsgOutOfRange));
      // The refused number is replaced by the search that was shown, 2.
      QCOMPARE(numbers->currentText(), QStringLiteral("2"));
      numbers->setEditText(QStringLiteral("4"));
      emit numbers->lineEdit()->editingFinished();
      QCOMPARE(GetCurrentSearchNumber(memory), 4);
      QCOMPARE(Control<QLabel>(d, kCtlHitCount)->text(), QStringLiteral("    2"));
      numbers->setEditText(QStringLiteral("2"));
      emit numbers->lineEdit()->editingFinished();
      QCOMPARE(GetCurrentSearchNumber(memory), 2);
      // The link switch: a change of the current row sends 86 with its position.
      QTest::keyClick(Control<QLineEdit>(d, kCtlHiddenKeys), Qt::Key_Down);
      QCOMPARE(listRows, (std::vector<int>{3}));
      QTest::keyClick(Control<QLineEdit>(d, kCtlHiddenKeys), Qt::Key_Return);
    });
    QCOMPARE(ShowRecordListDialog(host, db.state(), memory, lists, selection, 2), 3);
    // Out of range: message 97.
    QCOMPARE(ShowRecordListDialog(host, db.state(), memory, lists, selection, 9), 0);
    QVERIFY(boxes.calls().back().text == LoadMessageText(kMsgNoSearchYet));
  }

  // Sorts the selected chain with settings edited for this one sort. With the first key set to row
  // 6 (Year), the chain 1, 2, 3, 4 becomes 3, 1, 4, 2: 1995, 1999, 2001, and the empty year last.
  // After the dialog the list's own sort state must match the copy taken before, so the edited
  // keys do not stay in it.
  void SortingTheChainKeepsTheSortSettings() {
    ScriptedMessageBox boxes;
    fixture::Database db({{.year = u"1999"}, {.year = u""}, {.year = u"1995"}, {.year = u"2001"}});
    QVERIFY(db.ok());
    RecordList& list = db.state().list;
    for (int p : {1, 2, 3, 4}) ToggleRecordSelection(list, p);
    SearchMemory memory;
    RecordListsState lists;
    SelectionView selection;
    SortState live;  // the list's settings
    const SortState before = live;
    SearchToolHost host = Host();
    // The host exposes the live settings through this pointer; the checks below compare them with
    // the copy taken before.
    host.sortState = &live;
    // Answers the sort settings request by making Year the only key and accepting.
    host.editSortSettings = [](SortState& state) {
      state.keyRows[0] = 6;  // Year
      state.keyRows[1] = kSortKeyNothing;
      state.keyRows[2] = kSortKeyNothing;
      return true;
    };
    WhenDialogShows(QStringLiteral("QibListSelected"), [&](QDialog* d) {
      Click(d, kCtlSortChain);
      QCOMPARE(SelectionChainRecords(list), (std::vector<int>{3, 1, 4, 2}));
      Click(d, kCtlCancel);
    });
    ShowRecordListDialog(host, db.state(), memory, lists, selection, 0);
    QCOMPARE(live.keyRows[0], before.keyRows[0]);
    QCOMPARE(live.first, before.first);
    QCOMPARE(live.last, before.last);
    QCOMPARE(live.listSorted, before.listSorted);
  }
};

QTEST_MAIN(SearchDialogsTest)
#include "qttest_searchdialogs.moc"
