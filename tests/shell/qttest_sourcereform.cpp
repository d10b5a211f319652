// Source reform by its dialogs: record-window command 169 through
// QibMakeSourceWarning and QibReformString on the "Test" database, and the list
// run over selected records with its progress, the no-more-questions box and
// the stop button.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "core/messageids.h"
#include "core/messages.h"
#include "import/ui/sourcereformdialogs.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/progress.h"
#include "platform/scripted_hooks.h"
#include "platform/qt/qtext.h"
#include "settings/settings.h"
#include "shell/record.h"
#include "shell/recordcommands.h"
#include "storage/recordlist.h"
#include "storage/recordstore.h"
#include "tests/qt_dialog_driver.h"
#include "tests/shell/record_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

// The warning dialog is expected to show this template. With the options saved in init, the record
// window's run must turn kOld into kNew: the issue "(3)" is dropped, the pages "123-5" become
// "123-125", and the year 1998 leaves Source for the Year field, as the checks after the run
// assert.
constexpr char16_t kTemplate[] = u"J Y{;}V{:}P|{;}E";
constexpr char16_t kOld[] = u"J Biol 1998;12(3):123-5";
constexpr char16_t kNew[] = u"J Biol 12:123-125";

// Reads the record back from the database rather than the window, so the checks see what was
// saved. A failed read yields a marker text that no expected value equals, so the comparison fails
// visibly.
std::u16string StoredField(DatabaseState& db, int record, int field) {
  RecordBuffer b;
  if (ReadRecord(db, b, record) != 0) return u"<unreadable>";
  return std::u16string(GetFieldText(b, field));
}

}  // namespace

// Each slot gets a fresh temporary database, settings file, scripted message box and scripted beep
// from init, and cleanup tears them down again.
class SourceReformTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<RecordTempDir> dir_;
  std::unique_ptr<DatabaseState> db_;
  // Path of the Qib.ini in the temporary folder: the template and options are saved there, and
  // each reform run is handed this path.
  std::u16string ini_;
  std::unique_ptr<QWidget> window_;
  // Guarded pointer: the record widget belongs to window_, so it goes null when cleanup resets the
  // window.
  QPointer<QibRecord> record_;
  std::unique_ptr<ScriptedMessageBox> box_;
  std::unique_ptr<ScriptedBeep> beep_;
  // Reform state shared by every run in a slot. init resets it and gives it a confirm hook built
  // with no options.
  SourceReformState reform_;

  // Texts of every message box the scripted box has answered so far, in order, so a whole sequence
  // can be compared at once.
  std::vector<std::u16string> Shown() const {
    std::vector<std::u16string> texts;
    for (const auto& call : box_->calls()) texts.push_back(call.text);
    return texts;
  }

 private slots:
  void init() {
    // A fixed clock keeps the run independent of the machine's time.
    SetClockHook([] { return LocalTime{2024, 5, 1}; });
    dir_ = std::make_unique<RecordTempDir>();
    db_ = std::make_unique<DatabaseState>();
    QVERIFY(CreateRecordTestDatabase(*db_, *dir_));
    ini_ = dir_->File("Qib.ini");
    // With options value 3, the warning dialog is then expected to show drop-issue and
    // expand-pages ticked and abbreviation unticked.
    QVERIFY(SaveSourceOption(ini_, kTemplate, 3) >= 0);
    box_ = std::make_unique<ScriptedMessageBox>();
    beep_ = std::make_unique<ScriptedBeep>();
    reform_ = SourceReformState();
    reform_.confirmHook = MakeReformConfirmHook({});
  }
  void cleanup() {
    // The window goes first: the record widget it owns was built on *db_, which is closed and
    // freed only afterwards.
    window_.reset();
    if (db_) CloseDatabaseFiles(*db_);
    db_.reset();
    dir_.reset();
    box_.reset();
    beep_.reset();
    // Clearing the hook gives the real clock back to later tests.
    SetClockHook({});
  }

  void recordCommandReformsAndSaves() {
    const int number = AddTestRecord(*db_, {{kFieldAuthors, u"Ray R"}, {kFieldTitle, u"T"}, {kFieldSource, kOld}});
    QVERIFY(number > 0);
    ResetRecordBuffers(*db_);
    // The added record is taken to sit at the list's last row, whose number is the list length
    // after the buffers are reset.
    const int row = db_->list.listLength;
    window_ = std::make_unique<QWidget>();
    window_->resize(900, 640);
    RecordWindowHost host;
    // Command 169 reaches this callback, which runs the reform on the window's edit buffer with
    // this test's state and settings file.
    host.reformSource = [this](RecordBuffer& edit) {
      return RunRecordSourceReform(window_.get(), reform_, ini_, edit);
    };
    record_ = new QibRecord(window_.get(), *db_, ini_, host, RecordDisplayOptions{}, row);
    record_->setGeometry(QRect(0, 0, 900, 640));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCOMPARE(record_->LoadRecordIntoView(row, 1, 0), 0);

    bool warned = false, asked = false;
    WhenDialog(QStringLiteral("QibMakeSourceWarning"), [&warned](QDialog* d) {
      warned = true;
      QCOMPARE(qib::testing::Control<QLineEdit>(d, kIdReformTemplate)->text(), ToQString(kTemplate));
      QVERIFY(qib::testing::Control<QCheckBox>(d, kIdReformDropIssue)->isChecked());
      QVERIFY(qib::testing::Control<QCheckBox>(d, kIdReformExpandPages)->isChecked());
      QVERIFY(!qib::testing::Control<QCheckBox>(d, kIdReformAbbreviation)->isChecked());
      // From the record window only the one record is reformed, so the all-records choice is
      // disabled.
      QVERIFY(!qib::testing::Control<QCheckBox>(d, kIdReformAllRecords)->isEnabled());
      Click(d, kCtlOk);
    });
    WhenDialog(QStringLiteral("QibReformString"), [&asked](QDialog* d) {
      asked = true;
      QCOMPARE(qib::testing::Control<QLineEdit>(d, kIdReformOld)->text(), ToQString(kOld));
      QVERIFY(qib::testing::Control<QLineEdit>(d, kIdReformOld)->isReadOnly());
      QCOMPARE(qib::testing::Control<QLineEdit>(d, kIdReformNew)->text(), ToQString(kNew));
      // With a single record there is nothing further to skip or stop, so both list-run controls
      // are disabled.
      QVERIFY(!qib::testing::Control<QCheckBox>(d, kIdReformNoMoreChecks)->isEnabled());
      QVERIFY(!qib::testing::Control<QPushButton>(d, kIdReformStop)->isEnabled());
      Click(d, kCtlOk);
    });
    // The handlers are registered before the command because the dialogs are modal and block
    // inside RunCommand.
    record_->RunCommand(kCmdSourceReform);
    QVERIFY(warned);
    QVERIFY(asked);
    // The accepted reform beeps exactly once.
    QCOMPARE(beep_->count(), 1);
    QCOMPARE(StoredField(*db_, number, kFieldSource), std::u16string(kNew));
    QCOMPARE(StoredField(*db_, number, kFieldYear), std::u16string(u"1998"));
    QCOMPARE(std::u16string(GetFieldText(record_->editBuffer(), kFieldSource)), std::u16string(kNew));
    // The reformed buffer was written to the database, so the edit holds no pending change.
    QCOMPARE(record_->editBuffer().changed, 0);

    // Again: nothing to reform, message 163.
    WhenDialog(QStringLiteral("QibMakeSourceWarning"), [](QDialog* d) { Click(d, kCtlOk); });
    record_->RunCommand(kCmdSourceReform);
    // Only this message is recorded, so the first run put up no message box.
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgSourceNeedsNoReform)});
  }

  void listRunAsksUntilTheBoxIsTickedAndStops() {
    DatabaseState& db = *db_;
    // After these 92 records the list holds 99 rows, so the test database brings 7 of its own.
    for (int i = 0; i < 92; ++i)
      QVERIFY(AddTestRecord(db, {{kFieldTitle, u"T"}, {kFieldSource, kOld}}) > 0);
    ResetRecordBuffers(db);
    QCOMPARE(db.list.listLength, 99);
    int tail = 0, selected = 0;
    // p takes 4, 8, ..., 96 and stops at 100, past the last row. That chains 24 records and leaves
    // selected at 24, so the limit of 25 is never what ends the loop.
    for (int p = 4; p <= 99 && selected < 25; p += 4, ++selected)
      tail = AppendToChain(db.list.CurrentChain(), tail, db.list.order[static_cast<size_t>(p)]);
    // The selection's count is set by hand to match the 24 chained rows.
    db.list.selectedCount = db.list.selections[static_cast<size_t>(db.list.currentSelection)].count = 24;
    ScriptedProgress progress;
    int questions = 0;
    // The handler re-arms itself for the next question. At the second question it ticks
    // no-more-questions instead, so later records are reformed without asking and exactly two
    // questions appear.
    std::function<void()> answer = [&questions, &answer] {
      WhenDialog(QStringLiteral("QibReformString"), [&questions, &answer](QDialog* d) {
        ++questions;
        QVERIFY(qib::testing::Control<QPushButton>(d, kIdReformStop)->isEnabled());
        if (questions == 2) qib::testing::Control<QCheckBox>(d, kIdReformNoMoreChecks)->setChecked(true);
        else answer();
        Click(d, kCtlOk);
      });
    };
    WhenDialog(QStringLiteral("QibMakeSourceWarning"), [](QDialog* d) { Click(d, kCtlOk); });
    answer();
    // No parent window: the list run works on the database and its current selection alone.
    const int count = RunListSourceReform(nullptr, reform_, ini_, db);
    QCOMPARE(questions, 2);
    QCOMPARE(count, selected - 1);  // the selection holds records 4, 8, ...; the first has no such Source
    // The closing message reports the returned count, here 23.
    QCOMPARE(Shown().back(), FormatMessageText(LoadMessageText(kMsgSourcesRewritten), {count}));
    // Progress is reported along the way and ends at 100.
    QCOMPARE(progress.Positions().back(), 100);
    QVERIFY(progress.Positions().size() >= 10);

    // All records, the stop button at the second question: the first is kept.
    box_->ClearCalls();
    int asked = 0;
    WhenDialog(QStringLiteral("QibMakeSourceWarning"), [](QDialog* d) {
      qib::testing::Control<QCheckBox>(d, kIdReformAllRecords)->setChecked(true);
      Click(d, kCtlOk);
    });
    WhenDialog(QStringLiteral("QibReformString"), [&asked](QDialog* d) {
      ++asked;
      // Registered while the first question is up, so it answers the second question, and it
      // answers by pressing Stop.
      WhenDialog(QStringLiteral("QibReformString"), [&asked](QDialog* d2) {
        ++asked;
        Click(d2, kIdReformStop);
      });
      Click(d, kCtlOk);
    });
    // Only the record accepted before Stop is rewritten. The tick from the first run does not
    // carry over, since two questions appear.
    QCOMPARE(RunListSourceReform(nullptr, reform_, ini_, db), 1);
    QCOMPARE(asked, 2);
    QCOMPARE(Shown(), std::vector<std::u16string>{FormatMessageText(LoadMessageText(kMsgSourcesRewritten), {1})});
  }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot between
// init and cleanup.
QTEST_MAIN(SourceReformTest)
#include "qttest_sourcereform.moc"
