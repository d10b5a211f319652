// The dialogs of the multi-file search and the record difference, by control id
// on the offscreen platform, over databases served in this process.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "platform/progress.h"
#include "platform/qt/qtext.h"
#include "platform/scripted_hooks.h"
#include "retrieval/multifile.h"
#include "retrieval/ui/multifiledialogs.h"
#include "tests/qt_dialog_driver.h"
#include "tests/retrieval/dde_fixture.h"

using namespace qib;
using testing::Click;
using testing::Control;
using testing::WhenDialog;

namespace {

// Wires the real Qt dialogs into the callbacks RunMultiFileFind uses, passing empty values for
// their trailing arguments.
MultiFileFindDialogs RealDialogs() {
  MultiFileFindDialogs d;
  d.ask = [](WindowHandle owner, MultiFileFindQuery& q) { return ShowMultiFileFindDialog(owner, q, {}, {}); };
  d.showResult = [](WindowHandle owner, const std::vector<MultiFindResultEntry>& rows, std::u16string_view text) {
    ShowMultiFindResultDialog(owner, rows, text, {});
  };
  return d;
}

}  // namespace

class MultiFileDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void findDialogSwitchesAndSends() {
    // Two databases, A and B, are served in this process; the search is started through A's shared
    // memory.
    IpcTestRuntime runtime;
    fixture::Served a(fixture::RecordsA(), "A");
    fixture::Served b(fixture::RecordsB(), "B");
    QVERIFY(a.started && b.started);
    // A's saved request: count 2, case-sensitive, field choice index 2; the dialog shows the
    // number the next search gets, 3.
    a.memory.request.count = 2;
    a.memory.request.caseSensitive = 1;
    a.memory.choice = {2, 0};
    bool findChecked = false, resultChecked = false;
    WhenDialog(QStringLiteral("QibMultiFileFind"), [&](QDialog* dlg) {
      QCOMPARE(dlg->windowTitle(), QStringLiteral("同時にオープンされているファイルの検索をします"));
      QCOMPARE(Control<QLabel>(dlg, kIdMultiFindNumber)->text(), QStringLiteral("3"));
      auto* all = Control<QCheckBox>(dlg, kIdMultiFindAllFields);
      QVERIFY(all->isChecked());
      // While the all-fields box is checked the four controls 271 to 274 are disabled; clicking it
      // enables them.
      for (int id : {271, 272, 273, 274}) QVERIFY(!FindControl(dlg, id)->isEnabled());
      QVERIFY(Control<QCheckBox>(dlg, kIdMultiFindCase)->isChecked());
      QVERIFY(!Control<QCheckBox>(dlg, kIdMultiFindNarrowing)->isChecked());
      all->click();
      for (int id : {271, 272, 273, 274}) QVERIFY(FindControl(dlg, id)->isEnabled());
      QCOMPARE(Control<QComboBox>(dlg, kIdMultiFindFields)->currentIndex(), 2);
      QCOMPARE(Control<QComboBox>(dlg, kIdMultiFindFields)->count(), 13);
      QCOMPARE(Control<QComboBox>(dlg, kIdMultiFindOperators)->count(), 9);
      // The paste buttons put the field letter and the operator token in the text.
      auto* text = Control<QComboBox>(dlg, kIdMultiFindText);
      Click(dlg, kIdMultiFindFieldPaste);
      Click(dlg, kIdMultiFindOperatorPaste);
      text->lineEdit()->insert(QStringLiteral("yeast"));
      QCOMPARE(text->currentText(), QStringLiteral("T:yeast"));
      Control<QCheckBox>(dlg, kIdMultiFindCase)->setChecked(false);
      findChecked = true;
      // The handler must close the dialog, since it runs modally inside RunMultiFileFind and the
      // call returns only after OK.
      Click(dlg, kCtlOk);
    });
    // The result: one row per instance, the count as "%7d  ".
    auto checkResult = [&] {
      // Queued before the run: a WhenDialog handler has to be in place before its modal dialog
      // opens.
      WhenDialog(QStringLiteral("QibMultiFindResult"), [&](QDialog* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("ﾏﾙﾁﾌｨｱﾙ検索の結果を表示します"));
        auto* list = Control<QTreeWidget>(dlg, kIdMultiResultList);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("ﾌｧｲﾙの名前"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("該当ﾚｺｰﾄﾞ数"));
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(0), ToQString(a.db.state().file.main.path));
        // Each served database matches one record, shown as "%7d  ": six spaces, the digit, two
        // spaces.
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("      1  "));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("      1  "));
        QCOMPARE(Control<QLabel>(dlg, kIdMultiResultDescription)->text(), QStringLiteral("T:yeast"));
        resultChecked = true;
        Click(dlg, kCtlOk);
      });
    };
    checkResult();
    MultiFileEnvironment env;
    // The run returns 2; afterwards A's saved count has advanced to 3 while B's stays at 1.
    QCOMPARE(RunMultiFileFind(nullptr, a.memory.access, RealDialogs(), env), 2);
    QVERIFY(findChecked && resultChecked);
    QCOMPARE(a.memory.request.count, 3);
    QCOMPARE(a.memory.request.caseSensitive, 1);  // the saved copy was edited, not the request
    QCOMPARE(b.memory.request.count, 1);
  }

  // The rows are built directly: a plain count, a failed remote search, and a message row whose
  // count is 0.
  void resultRowsShowErrors() {
    std::vector<MultiFindResultEntry> rows = {{12345, 0, u"/x/A.qib"}, {kRemoteSearchFailed, 1, u"/x/B.prt"},
                                              {0, 0, u"Time out"}};
    WhenDialog(QStringLiteral("QibMultiFindResult"), [](QDialog* dlg) {
      auto* list = Control<QTreeWidget>(dlg, kIdMultiResultList);
      QCOMPARE(list->topLevelItemCount(), 3);
      QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("  12345  "));
      // kRemoteSearchFailed prints "Error  " in place of the count; 12345 fills five of the seven
      // columns.
      QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Error  "));
      QCOMPARE(list->topLevelItem(2)->text(0), QStringLiteral("Time out"));
      QCOMPARE(list->topLevelItem(2)->text(1), QStringLiteral("      0  "));
      Click(dlg, kCtlOk);
    });
    ShowMultiFindResultDialog(nullptr, rows, u"All:x", {});
  }

  // Cancel must return -1 before any progress window or message box, and must not keep the radio
  // changed before cancelling.
  void recordDiffCancelOpensNoProgressWindow() {
    IpcTestRuntime runtime;
    fixture::Served a(fixture::RecordsA(), "A");
    fixture::Served b(fixture::RecordsB(), "B");
    ScriptedProgress progress;
    ScriptedMessageBox boxes;
    RecordDiffState state;
    MultiFileEnvironment env;
    auto dialog = [](WindowHandle owner, int& mode) { return ShowRecordDiffDialog(owner, mode, {}); };
    WhenDialog(QStringLiteral("QibRecordDiff"), [](QDialog* dlg) {
      QCOMPARE(dlg->windowTitle(), QStringLiteral("ﾌｧｲﾙの間の差分を調べます"));
      QVERIFY(Control<QRadioButton>(dlg, kIdRecordDiffAbsent)->isChecked());
      Control<QRadioButton>(dlg, kIdRecordDiffPresent)->setChecked(true);
      Click(dlg, kCtlCancel);
    });
    auto buffer = std::make_unique<RecordBuffer>();
    QCOMPARE(CompareWithOtherDatabase(nullptr, a.db.state(), *buffer, a.memory.access, state, dialog, env), -1);
    QVERIFY(progress.calls().empty());
    QVERIFY(boxes.calls().empty());
    QCOMPARE(state.mode, kDiffAbsent);
    // OK with the present mode: the choice stays for the run.
    WhenDialog(QStringLiteral("QibRecordDiff"), [](QDialog* dlg) {
      Control<QRadioButton>(dlg, kIdRecordDiffPresent)->setChecked(true);
      Click(dlg, kCtlOk);
    });
    // OK with the present radio runs the comparison, which returns 2 and shows progress, and
    // stores kDiffPresent in state, so the next dialog opens with that radio checked.
    QCOMPARE(CompareWithOtherDatabase(nullptr, a.db.state(), *buffer, a.memory.access, state, dialog, env), 2);
    QCOMPARE(state.mode, kDiffPresent);
    QVERIFY(!progress.calls().empty());
    WhenDialog(QStringLiteral("QibRecordDiff"), [](QDialog* dlg) {
      QVERIFY(Control<QRadioButton>(dlg, kIdRecordDiffPresent)->isChecked());
      Click(dlg, kCtlCancel);
    });
    // Cancelling after a run still returns -1 without touching the stored mode.
    QCOMPARE(CompareWithOtherDatabase(nullptr, a.db.state(), *buffer, a.memory.access, state, dialog, env), -1);
  }
};

// Creates the QApplication and runs each private slot in declaration order.
QTEST_MAIN(MultiFileDialogsTest)
#include "qttest_multifile.moc"
