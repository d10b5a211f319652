// SetWriteNumberMode with its real widgets, driven by control ids: the braces
// only in the bracket forms (a click in the LaTeX forms beeps), the select-on-write
// flag changed at once, and OK storing the mode and the braces.
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "citation/ui/numberwritingdialog.h"
#include "platform/profile.h"
#include "platform/qt/qtext.h"
#include "settings/settings.h"
#include "tests/qt_dialog_driver.h"

using namespace qib;
using qib::testing::Click;
using qib::testing::Control;
using qib::testing::WhenDialogShows;

// Every slot uses the same settings file in the temporary folder, and the second slot expects the
// titled form the first stored, so the slots rely on running in the order declared.
class NumberWritingTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::u16string Settings() const { return dir_.filePath(QStringLiteral("Qib.ini")).toStdU16String(); }
  // Wraps the real dialog as the hook ChooseWriteNumberMode calls, with a beep callback that
  // counts; the result is 1 for OK and 0 for Cancel as the slots check.
  int Choose(NumberWritingState& state, bool available = true) {
    const WriteNumberModeDialog dialog = [this](WindowHandle owner, WriteNumberModeData& data) {
      return RunSetWriteNumberModeDialog(owner, data, [this] { ++beeps_; }, {});
    };
    return ChooseWriteNumberMode(nullptr, Settings(), state, dialog, available);
  }
  // Counts beeps across all slots; only the first slot checks it, starting from zero.
  int beeps_ = 0;

 private slots:
  void BracesBelongToTheBracketForms() {
    NumberWritingState state;
    WhenDialogShows(QStringLiteral("SetWriteNumberMode"), [&](QDialog* d) {
      QCOMPARE(d->windowTitle(), QString::fromUtf16(u"番号書き込みの書式"));
      QVERIFY(Control<QRadioButton>(d, kIdMarkNumber)->isChecked());
      auto* braces = Control<QCheckBox>(d, kIdMarkBraces);
      // Author-year is a bracket form, so the braces may be turned on.
      Control<QRadioButton>(d, kIdMarkAuthorYear)->click();
      braces->click();
      QVERIFY(braces->isChecked());
      Control<QRadioButton>(d, kIdMarkLatexNumber)->click();  // clears the braces
      QVERIFY(!braces->isChecked());
      braces->click();  // beeps and stays off
      QVERIFY(!braces->isChecked());
      QCOMPARE(beeps_, 1);
      Control<QRadioButton>(d, kIdMarkLatexUid)->click();
      braces->click();
      QVERIFY(!braces->isChecked());
      QCOMPARE(beeps_, 2);
      // Back in a bracket form, the braces can be set again, and OK stores them with the titled
      // form.
      Control<QRadioButton>(d, kIdMarkTitled)->click();
      braces->click();
      QVERIFY(braces->isChecked());
      Click(d, kCtlOk);
    });
    QCOMPARE(Choose(state), 1);
    int useParenthesis = 0;
    // GetClipboardOptions returns the stored form and writes the braces flag through its second
    // argument.
    QCOMPARE(GetClipboardOptions(Settings(), useParenthesis), kMarkTitled);
    QCOMPARE(useParenthesis, 1);
  }

  void SelectOnWriteChangesAtOnceEvenWhenCancelled() {
    NumberWritingState state;
    // The settings file's bytes before the dialog, or empty when there is none yet.
    const std::string before = [&] {
      QFile f(dir_.filePath(QStringLiteral("Qib.ini")));
      return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }();
    WhenDialogShows(QStringLiteral("SetWriteNumberMode"), [&](QDialog* d) {
      QVERIFY(Control<QRadioButton>(d, kIdMarkTitled)->isChecked());  // as stored
      Control<QCheckBox>(d, kIdMarkSelectOnWrite)->click();
      // The state changes while the dialog is still up, before Cancel.
      QVERIFY(state.selectOnWrite);
      Control<QRadioButton>(d, kIdMarkNumber)->click();
      Click(d, kCtlCancel);
    });
    QCOMPARE(Choose(state), 0);
    QVERIFY(state.selectOnWrite);
    QFile f(dir_.filePath(QStringLiteral("Qib.ini")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Cancel wrote nothing: the file is byte for byte as before.
    QCOMPARE(f.readAll().toStdString(), before);
  }

  void SelectOnWriteIsOffWithoutSelecting() {
    NumberWritingState state;
    state.selectOnWrite = true;
    WhenDialogShows(QStringLiteral("SetWriteNumberMode"), [&](QDialog* d) {
      auto* select = Control<QCheckBox>(d, kIdMarkSelectOnWrite);
      // With no selection available the box is off and disabled even though the state held it on.
      QVERIFY(!select->isEnabled());
      QVERIFY(!select->isChecked());
      Click(d, kCtlCancel);
    });
    QCOMPARE(Choose(state, false), 0);
  }
};

QTEST_MAIN(NumberWritingTest)
#include "qttest_numberwriting.moc"
