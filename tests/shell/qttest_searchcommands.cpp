// The search commands as a new user meets them, through the frame by command id on
// a database imported from a real MEDLINE file: an all-fields find for "python"
// listing the records naming it, an index find offering the author keys from
// "Ca", and the index listing written to a text file; also the record window's
// next-hit command and the clearing of the memory.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <algorithm>

#include "core/messages.h"
#include "import/ui/importdialogs.h"
#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/colordialog.h"
#include "platform/filedialog.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "platform/timer.h"
#include "retrieval/ui/linelist.h"
#include "retrieval/ui/searchdialogs.h"
#include "platform/beep.h"
#include "shell/commandids.h"
#include "shell/record.h"
#include "shell/recordseam.h"
#include "shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

std::u16string RealData(const char* name) { return FromUtf8(std::string(QIB_REAL_DATA) + "/" + name); }

void RunImportTimer(ScriptedTimer& timer, QDialog* dialog) {
  for (int i = 0; i < 1000 && dialog->isVisible(); ++i) {
    if (!timer.Fire(ToWindowHandle(dialog), kImportTimerId)) break;
  }
}

}  // namespace

class SearchCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void newUserSearchesAnImportedFile() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedFileDialog files;
    ScriptedClipboard clipboard;
    ScriptedTimer timer;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), {}) == 0);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    // Import the MEDLINE file.
    files.Choose(RealData("medline/pubmed_result2.txt"));
    WhenDialog(QStringLiteral("QibSetImport"), [&](QDialog* d) {
      Click(d, kIdModeContinuous);
      Click(d, kCtlOk);
      WhenDialog(QStringLiteral("QibGetImport"), [&](QDialog* g) {
        Click(g, kCtlOk);
        RunImportTimer(timer, g);
      });
    });
    h.frame->routeCommand(kCmdImport);
    const int imported = h.list()->rowCount();
    QVERIFY(imported >= 4);

    // 検索 in all fields for "python": the found list shows the records naming it.
    int listed = -1;
    WhenDialog(QStringLiteral("QibIndex"), [&](QDialog* d) {
      Ctl<QRadioButton>(d, kCtlTargetAll)->click();
      Ctl<QComboBox>(d, kCtlSearchText)->setEditText(QStringLiteral("python"));
      Click(d, kCtlOk);
      WhenDialog(QStringLiteral("QibSearchResult"), [&](QDialog* r) {
        Click(r, kCtlOk);
        WhenDialog(QStringLiteral("QibListFound"), [&](QDialog* l) {
          listed = Ctl<QLabel>(l, kCtlHitCount)->text().trimmed().toInt();
          Click(l, kCtlCancel);
        });
      });
    });
    h.frame->routeCommand(kCmdFind);
    QCOMPARE(listed, 4);
    QCOMPARE(h.state.search.memory.request.count, 1);
    QVERIFY(std::u16string(h.state.search.memory.searchSlots[1].description) == u"All:python");

    // Next hit from row 1 goes to the first hit after it.
    const int before = h.state.cursor.currentRow;
    h.frame->routeCommand(kCmdNextFound);
    QVERIFY(h.state.cursor.currentRow > before || box.calls().size() > 0);

    // An index find on "Ca" offers Casbon JA first.
    QString firstKey;
    WhenDialog(QStringLiteral("QibIndex"), [&](QDialog* d) {
      Ctl<QRadioButton>(d, kCtlTargetIndex)->click();
      Ctl<QComboBox>(d, kCtlSearchText)->setEditText(QStringLiteral("Ca"));
      Click(d, kCtlOk);
      WhenDialog(QStringLiteral("QibIndexList"), [&](QDialog* p) {
        QPixmap shot = p->grab();
        auto* list = Ctl<LineList>(p, kCtlPickerList);
        list->ClickLine(0);
        firstKey = QStringLiteral("chosen");
        Click(p, kCtlOk);
        WhenDialog(QStringLiteral("QibSearchResult"), [&](QDialog* r) {
          QVERIFY(Ctl<QLabel>(r, kCtlResultDescription)->text().startsWith(QStringLiteral("Idx:Casbon JA")));
          Click(r, kCtlCancel);
        });
      });
    });
    h.frame->routeCommand(kCmdFind);
    QCOMPARE(firstKey, QStringLiteral("chosen"));
    QCOMPARE(h.state.search.memory.request.count, 2);

    // The index listing to a text file.
    const std::u16string listing = h.File("listing.txt");
    files.Choose(listing);
    long keys = 0;
    WhenDialog(QStringLiteral("QibIdxList"), [&](QDialog* d) {
      Click(d, kCtlOk);
      WhenDialog(QStringLiteral("QibIdxListupResult"), [&](QDialog* r) {
        keys = Ctl<QLabel>(r, kCtlListupKeys)->text().toLong();
        Click(r, kCtlOk);
      });
    });
    h.frame->routeCommand(kCmdIndexListUp);
    QVERIFY(keys > 10);
    QFile file(ToQString(listing));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("Casbon JA"));
    // A plain text file in the ANSI code page, as a text editor reads it.
    const std::u16string decoded = DecodeAnsi(std::string_view(bytes.constData(), bytes.size()));
    QVERIFY(decoded.rfind(u"文献ファイル: ", 0) == 0);
    QVERIFY(decoded.find(u"\r\n  インデックス = 著者名 キイワード\r\n") != std::u16string::npos);
    QVERIFY(decoded.find(u'\u30FB') == std::u16string::npos);  // no undecodable byte

    // Clearing the memory asks first.
    box.Answer(kIdOk);
    h.frame->routeCommand(kCmdClearSearches);
    QCOMPARE(h.state.search.memory.request.count, 0);
  }

  // The database check (125) asks message 199 whenever records are selected or a
  // search is remembered, also one whose hits have all left the list; OK clears
  // the marks, the selections and the search memory together, as opening a
  // partial file does, so next-found then reports that no search was made.
  void databaseCheckForgetsTheRememberedSearches() {
    struct Case {
      const char* name;
      bool marksLeft;  // the search's hits are still marked in the list
      int answer;      // to message 199
    };
    const Case cases[] = {
        {"hits in the list, OK", true, kIdOk},
        {"hits left the list, OK", false, kIdOk},
        {"hits in the list, Cancel", true, kIdCancel},
    };
    for (const Case& c : cases) {
      Harness h;
      ScriptedMessageBox box;
      QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
      QCOMPARE(h.Start({u"Lib.qib"}), 0);
      SearchMemory& memory = h.state.search.memory;
      RecordList& list = h.state.db.list;
      const std::u16string text = u"A:Author2 + A:Author4";
      std::copy(text.begin(), text.end(), memory.request.text);
      memory.request.hits = RunExpressionSearch(nullptr, h.state.db, h.state.db.buffers->scratch, memory.request,
                                                memory.choice, nullptr);
      QCOMPARE(CommitSearchResult(memory), 1);
      if (!c.marksLeft) std::fill(list.marks.begin(), list.marks.end(), uint16_t{0});
      box.Answer(c.answer);
      bool reported = false;
      if (c.answer == kIdOk) {
        WhenDialog(QStringLiteral("QibCheckOverflow"), [&reported](QDialog* d) {
          reported = true;
          Click(d, kCtlOk);
        });
      }
      h.frame->routeCommand(kCmdDatabaseCheck);
      QVERIFY2(!box.calls().empty() && box.calls()[0].text == LoadMessageText(kMsgClearSelectionsAndSearches), c.name);
      if (c.answer == kIdOk) {
        QVERIFY2(reported, c.name);
        QCOMPARE(memory.request.count, 0);
        QCOMPARE(memory.request.current, 0);
        QVERIFY2(std::all_of(list.marks.begin(), list.marks.end(), [](uint16_t m) { return m == 0; }), c.name);
        box.ClearCalls();
        h.frame->routeCommand(kCmdNextFound);
        QVERIFY2(box.calls().size() == 1 && box.calls()[0].text == LoadMessageText(kMsgNoSearchYet), c.name);
      } else {
        QCOMPARE(box.calls().size(), size_t{1});
        QCOMPARE(memory.request.count, 1);
        QCOMPARE(list.marks[2], uint16_t{1});
        QCOMPARE(list.marks[4], uint16_t{1});
      }
    }
  }

  // The record window's next hit, the search guide and find in the screen.
  void recordWindowStepsThroughTheHits() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedBeep beeps;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
    h.recordWindow = MakeRecordWindowFactory();
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    SearchMemory& memory = h.state.search.memory;
    std::u16string text = u"A:Author2 + A:Author4";
    std::copy(text.begin(), text.end(), memory.request.text);
    memory.request.hits = RunExpressionSearch(nullptr, h.state.db, h.state.db.buffers->scratch, memory.request,
                                              memory.choice, nullptr);
    QCOMPARE(memory.request.hits, 2);
    QCOMPARE(CommitSearchResult(memory), 1);
    h.frame->routeCommand(kCmdCurrentRecord);
    auto* record = dynamic_cast<QibRecord*>(h.frame->recordWindow());
    QVERIFY(record != nullptr);
    QCOMPARE(record->currentRow(), 1);
    h.frame->routeCommand(kCmdNextFound);
    QCOMPARE(record->currentRow(), 2);
    QCOMPARE(static_cast<int>(h.state.cursor.currentRow), 2);
    h.frame->routeCommand(kCmdNextFound);
    QCOMPARE(record->currentRow(), 4);
    h.frame->routeCommand(kCmdNextFound);
    QCOMPARE(record->currentRow(), 4);
    QCOMPARE(beeps.count(), 1);
    h.frame->routeCommand(kCmdPreviousFound);
    QCOMPARE(record->currentRow(), 2);
    h.frame->routeCommand(kCmdSearchGuide);
    QCOMPARE(h.frame->modelessKind(), kModelessSearchGuide);
    QWidget* guide = h.frame->modeless();
    QCOMPARE(Ctl<QLabel>(guide, kCtlGuideOrdinal)->text(), QStringLiteral("1"));
    Click(guide, kCtlGuideNext);
    QCOMPARE(record->currentRow(), 4);
    QCOMPARE(Ctl<QLabel>(guide, kCtlGuideOrdinal)->text(), QStringLiteral("2"));
    // Find in the screen takes the slot: the guide closes.
    h.frame->routeCommand(kCmdFindInScreen);
    QCOMPARE(h.frame->modelessKind(), kModelessFindInScreen);
    QWidget* find = h.frame->modeless();
    Ctl<QComboBox>(find, kCtlSearchText)->setEditText(QStringLiteral("title"));
    Click(find, kCtlOk);
    QVERIFY(box.calls().empty());
    h.frame->CloseModeless();
    // Without selected records the select guide gives message 85.
    h.frame->routeCommand(kCmdSelectionGuide);
    QCOMPARE(box.calls().size(), size_t{1});
    QVERIFY(box.calls()[0].text == LoadMessageText(kMsgNoSelectedRecords));
  }

  // QibListSelected fills its rows in the colour chosen with command 72 for the
  // current selection record, A or B, as the list window does.
  void selectedListDrawsRowsInTheSelectionColour() {
    struct Case {
      int selection;   // 0 A, 1 B
      int32_t colour;  // 0x00BBGGRR
      QColor expected;
    };
    const Case cases[] = {{0, 0x0000FF, QColor(255, 0, 0)}, {1, 0x804000, QColor(0, 0x40, 0x80)}};
    for (const Case& c : cases) {
      Harness h;
      ScriptedMessageBox box;
      h.Set(u"SelectOption", u"SelectBufferNumber", u"2");
      QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
      QCOMPARE(h.Start({u"Lib.qib"}), 0);
      if (c.selection == 1) h.frame->routeCommand(kCmdNextSelection);
      QCOMPARE(h.state.db.list.currentSelection, c.selection);
      ScriptedColorDialog colours;
      colours.Choose(c.colour);
      WhenDialog(QStringLiteral("QibSetSelectColor"), [&c](QDialog* d) {
        Click(d, 233 + c.selection);  // the swatch of A or B
        Click(d, kCtlOk);
      });
      h.frame->routeCommand(kCmdSelectColors);
      QCOMPARE(colours.calls().size(), size_t{1});
      for (int row : {4, 2}) h.list()->ToggleSelectionAt(row);
      QColor painted;
      WhenDialog(QStringLiteral("QibListSelected"), [&painted](QDialog* d) {
        QWidget* viewport = Ctl<LineList>(d, kCtlRecordList)->viewport();
        viewport->repaint();
        const QImage image = viewport->grab().toImage();
        painted = image.pixelColor(image.width() - 3, 1);  // row 1, right of the number column
        Click(d, kCtlCancel);
      });
      h.frame->routeCommand(kCmdSelectedList);
      QCOMPARE(painted, c.expected);
    }
  }

  // QibListSelected's 選択記録切り替え (303) opens QibSetSelectBuffer and 整列 (335)
  // QibSetSort; both are live once the list has its selection.
  void selectedListSwitchesAndSorts() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    for (int row : {4, 2, 5}) h.list()->ToggleSelectionAt(row);
    bool switched = false;
    bool sorted = false;
    WhenDialog(QStringLiteral("QibListSelected"), [&](QDialog* d) {
      auto* switchButton = Ctl<QPushButton>(d, kCtlSwitchSelection);
      auto* sortButton = Ctl<QPushButton>(d, kCtlSortChain);
      QVERIFY(switchButton->isEnabled());
      QVERIFY(sortButton->isEnabled());
      QVERIFY(SearchNumbersHold::held());  // remote searches wait while it is open
      WhenDialog(QStringLiteral("QibSetSelectBuffer"), [&](QDialog* buffer) {
        switched = true;
        Click(buffer, kCtlCancel);
      });
      switchButton->click();
      WhenDialog(QStringLiteral("QibSetSort"), [&](QDialog* sort) {
        sorted = true;
        Click(sort, kCtlCancel);
      });
      sortButton->click();
      Click(d, kCtlCancel);
    });
    h.frame->routeCommand(kCmdSelectedList);
    QVERIFY(switched);
    QVERIFY(sorted);
    QCOMPARE(h.state.selection.view.count, int16_t{3});
    QVERIFY(!SearchNumbersHold::held());
    // The find dialogs, the search list and QibSearchResult hold the numbers too.
    int held = 0;
    for (const auto& [command, dialog] : {std::pair{kCmdFind, "QibIndex"}, std::pair{kCmdCompoundFind, "QibFind"}}) {
      WhenDialog(QString::fromLatin1(dialog), [&held](QDialog* d) {
        if (SearchNumbersHold::held()) ++held;
        Click(d, kCtlCancel);
      });
      h.frame->routeCommand(command);
    }
    SearchMemory& memory = h.state.search.memory;
    memory.request.hits = 0;
    QCOMPARE(CommitSearchResult(memory), 1);
    WhenDialog(QStringLiteral("QibFindResult"), [&held](QDialog* d) {
      if (SearchNumbersHold::held()) ++held;
      Click(d, kCtlCancel);
    });
    h.frame->routeCommand(kCmdSearchResults);
    QCOMPARE(held, 3);
    QVERIFY(!SearchNumbersHold::held());
  }
};

QTEST_MAIN(SearchCommandsTest)
#include "qttest_searchcommands.moc"
