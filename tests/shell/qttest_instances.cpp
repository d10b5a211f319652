// The program's service between instances in the shell: started with the frame
// (message 223 when its folder is not private, the program going on), answering
// about the database the frame opens, gone at exit; list commands 94 and 95 run
// against a database served in this process.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>
#include <sys/stat.h>

#include "core/messageids.h"
#include "core/messages.h"
#include "platform/scripted_hooks.h"
#include "retrieval/ui/multifiledialogs.h"
#include "retrieval/ui/searchdialogs.h"
#include "shell/commandids.h"
#include "shell/instanceservice.h"
#include "shell/recordseam.h"
#include "tests/retrieval/dde_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/qt_screenshots.h"

using namespace qib;
using namespace qib::testing;

namespace {

// A picture of a dialog for a person to look at, in screenshots/ of the test build folder.
void Shoot(QWidget* widget, const QString& name) {
  QVERIFY(SaveScreenshot(widget, name));
}

}  // namespace

class InstancesTest : public QObject {
  Q_OBJECT

 private slots:
  void serviceFollowsTheOpenDatabase() {
    IpcTestRuntime runtime;
    ScriptedMessageBox box;
    {
      Harness h;
      QCOMPARE(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)), 3);
      QCOMPARE(h.Start({u"Lib.qib"}), 0);
      QVERIFY(box.calls().empty());
      QCOMPARE(ListIpcServices().size(), std::size_t{1});
      auto conversation = ConnectDdeServer(u"lib");
      QVERIFY(conversation != nullptr);
      QCOMPARE(RequestDatabaseSize(*conversation), 3);
    }
    QVERIFY(ListIpcServices().empty());
  }

  void unsafeFolderShowsMessage223AndGoesOn() {
    IpcTestRuntime runtime;
    ::mkdir(runtime.serviceFolder().c_str(), 0755);
    ::chmod(runtime.serviceFolder().c_str(), 0755);
    ScriptedMessageBox box;
    Harness h;
    QCOMPARE(BuildDatabase(h.File("Lib.qib"), NumberedRecords(1)), 1);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    QVERIFY(h.frame != nullptr);
    QCOMPARE(box.calls().size(), std::size_t{1});
    QCOMPARE(box.calls()[0].text, LoadMessageText(kMsgDdeServerFailed));
    QVERIFY(h.state.fileOpen());
  }

  void multiFileSearchListsEveryDatabase() {
    IpcTestRuntime runtime;
    ScriptedMessageBox box;
    Harness h;
    QCOMPARE(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)), 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    fixture::Served other(fixture::RecordsB(), "B");
    QVERIFY(other.started);
    QVERIFY(h.frame->action(kCmdMultiFileSearch) != nullptr && h.frame->action(kCmdMultiFileSearch)->isEnabled());
    bool asked = false, shown = false;
    WhenDialog(QStringLiteral("QibMultiFileFind"), [&](QDialog* dlg) {
      // The text box has the search boxes' menu; the operator list is QibFind's.
      QCOMPARE(Ctl<QComboBox>(dlg, kIdMultiFindText)->lineEdit()->contextMenuPolicy(), Qt::CustomContextMenu);
      QCOMPARE(Ctl<QComboBox>(dlg, kIdMultiFindOperators)->itemText(4), QStringLiteral("!= 等しくない"));
      // While the dialog is up a remote search is refused.
      QVERIFY(ProgramDdeServer().RunRemoteSearch(u"A0A000Title") < 0);
      Ctl<QComboBox>(dlg, kIdMultiFindText)->lineEdit()->setText(QStringLiteral("Title 2"));
      Shoot(dlg, QStringLiteral("QibMultiFileFind.png"));
      asked = true;
      Click(dlg, kCtlOk);
      WhenDialog(QStringLiteral("QibMultiFindResult"), [&](QDialog* result) {
        auto* list = Ctl<QTreeWidget>(result, kIdMultiResultList);
        QCOMPARE(list->topLevelItemCount(), 2);
        for (int i = 0; i < 2; ++i) {
          const QTreeWidgetItem* row = list->topLevelItem(i);
          const bool lib = row->text(0) == ToQString(h.File("Lib.qib"));
          QCOMPARE(row->text(1), lib ? QStringLiteral("      1  ") : QStringLiteral("      0  "));
        }
        // This instance's own hits are its newest search, described at label 265.
        QCOMPARE(Ctl<QLabel>(result, kIdMultiResultDescription)->text(), QStringLiteral("All:Title 2"));
        shown = true;
        Shoot(result, QStringLiteral("QibMultiFindResult.png"));
        Click(result, kCtlOk);
      });
    });
    h.frame->routeCommand(kCmdMultiFileSearch);
    QVERIFY(asked && shown);
    QCOMPARE(other.memory.request.count, 1);
    const SearchMemory& memory = h.state.search.memory;
    QCOMPARE(memory.request.count, 1);
    QCOMPARE(std::u16string(GetSearchSlot(memory, 1)->description), std::u16string(u"All:Title 2"));
    QCOMPARE(h.state.db.list.marks[2] & 1, 1);
  }

  void recordDifferenceMarksTheRecordsOnlyHere() {
    IpcTestRuntime runtime;
    ScriptedMessageBox box;
    Harness h;
    QCOMPARE(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)), 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    fixture::Served other(fixture::RecordsB(), "B");
    SearchMemory& memory = h.state.search.memory;
    bool resultShown = false;
    WhenDialog(QStringLiteral("QibRecordDiff"), [&](QDialog* dlg) {
      QVERIFY(Ctl<QRadioButton>(dlg, kIdRecordDiffAbsent)->isChecked());
      Shoot(dlg, QStringLiteral("QibRecordDiff.png"));
      Click(dlg, kCtlOk);
      // Then the marked records are committed and shown as command 96 shows them;
      // the list chosen there holds the three records.
      WhenDialog(QStringLiteral("QibSearchResult"), [&](QDialog* result) {
        resultShown = true;
        QCOMPARE(Ctl<QLabel>(result, kCtlResultDescription)->text(), QStringLiteral("B に存在しないレコード"));
        QCOMPARE(Ctl<QLabel>(result, kCtlResultHits)->text().trimmed(), QStringLiteral("3"));
        WhenDialog(QStringLiteral("QibListFound"), [](QDialog* list) {
          QCOMPARE(Ctl<QLabel>(list, kCtlHitCount)->text().trimmed(), QStringLiteral("3"));
          Click(list, kCtlCancel);
        });
        Click(result, kCtlOk);
      });
    });
    h.frame->routeCommand(kCmdRecordDifference);
    QVERIFY(resultShown);
    QVERIFY(box.calls().empty());
    QCOMPARE(memory.request.hits, 3);
    QCOMPARE(memory.request.count, 1);
    QCOMPARE(memory.request.current, 1);
    QCOMPARE(memory.request.target, kSearchTargetDifference);
    QCOMPARE(std::u16string(GetSearchSlot(memory, 1)->description), std::u16string(u"B に存在しないレコード"));
    for (int n = 1; n <= 3; ++n) QCOMPARE(h.state.db.list.marks[static_cast<std::size_t>(n)] & 1, 1);
    // The service answers about this database again.
    QVERIFY(ConnectDdeServer(u"Lib") != nullptr);
  }

  // The search guide holds the search numbers while it is open: with 16 searches
  // remembered, a remote search would drop search 1 and put its own hits under
  // the number the guide walks, so it is refused until the guide closes. The
  // select guide walks the selection and holds nothing.
  void searchGuideHoldsTheSearchNumbers() {
    IpcTestRuntime runtime;
    ScriptedMessageBox box;
    Harness h;
    h.recordWindow = MakeRecordWindowFactory();
    QCOMPARE(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)), 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    SearchMemory& memory = h.state.search.memory;
    for (int n = 1; n <= kMaxRememberedSearches; ++n) {
      const std::u16string text = u"T:Title " + FromUtf8(std::to_string(n % 3 + 1));
      std::fill(std::begin(memory.request.text), std::end(memory.request.text), u'\0');
      std::copy(text.begin(), text.end(), memory.request.text);
      memory.request.target = kSearchTargetExpression;
      memory.request.hits = RunExpressionSearch(nullptr, h.state.db, h.state.db.buffers->scratch, memory.request,
                                                memory.choice, nullptr);
      QCOMPARE(CommitSearchResult(memory), n);
    }
    const std::u16string guided = GetSearchSlot(memory, kMaxRememberedSearches)->description;
    h.frame->routeCommand(kCmdCurrentRecord);
    h.frame->routeCommand(kCmdSearchGuide);
    QCOMPARE(h.frame->modelessKind(), kModelessSearchGuide);
    QWidget* guide = h.frame->modeless();
    QCOMPARE(Ctl<QLabel>(guide, kCtlSearchCount)->text(), QStringLiteral("16"));
    QVERIFY(ProgramDdeServer().RunRemoteSearch(u"T0A000Title 2") < 0);
    QCOMPARE(memory.request.count, kMaxRememberedSearches);
    QCOMPARE(memory.request.current, kMaxRememberedSearches);
    QCOMPARE(std::u16string(GetSearchSlot(memory, kMaxRememberedSearches)->description), guided);
    QCOMPARE(std::u16string(GetSearchSlot(memory, 1)->description), std::u16string(u"T:Title 2"));
    // The select guide takes the slot: the numbers are free again.
    h.list()->ToggleSelectionAt(2);
    h.frame->routeCommand(kCmdSelectionGuide);
    QCOMPARE(h.frame->modelessKind(), kModelessSelectGuide);
    QVERIFY(!SearchNumbersHold::held());
    QVERIFY(ProgramDdeServer().RunRemoteSearch(u"T0A000Title 2") >= 0);
    QCOMPARE(memory.request.count, kMaxRememberedSearches);
    QCOMPARE(std::u16string(GetSearchSlot(memory, 1)->description), std::u16string(u"T:Title 3"));
    h.frame->CloseModeless();
  }
};

QTEST_MAIN(InstancesTest)
#include "qttest_instances.moc"
