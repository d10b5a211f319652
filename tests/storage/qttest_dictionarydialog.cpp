// The dictionary pick dialog driven by control id on the fixture dictionary: the
// search as typed, the status line, reverse order and abbreviated names, 200 hits,
// the name handed back with the output option, Cancel storing the options, an
// unusable dictionary, the re-entry guard, the placed form lifted above the
// screen's bottom, the list keys, and a screenshot.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "core/messageids.h"
#include "core/messages.h"
#include "platform/beep.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"
#include "platform/screen.h"
#include "platform/qt/qtext.h"
#include "platform/text.h"
#include "settings/settings.h"
#include "storage/ui/dictionarydialog.h"
#include "tests/qt_dialog_driver.h"
#include "tests/storage/dictionary_fixture.h"
#include "tests/qt_screenshots.h"

using namespace qib;
using namespace qib::testing;

namespace {

}  // namespace

// init and cleanup run around every test slot. So each test gets a new temporary folder, new
// scripted message box and beep hooks, and a freshly written and opened fixture dictionary.
class DictionaryDialogTest : public QObject {
  Q_OBJECT

 private:
  // This folder holds Qib.dic, Qib.dix and Qib.ini, and resetting it deletes them.
  std::unique_ptr<QTemporaryDir> dir_;
  // It records each message box call, and Shown reads their texts.
  std::unique_ptr<ScriptedMessageBox> box_;
  // It counts beeps; listKeys checks the count.
  std::unique_ptr<ScriptedBeep> beep_;
  NodeCache cache_;
  DictionaryFiles dictionary_;
  // Its dictionary points at dictionary_, and its settingsFile lies in dir_.
  DictionaryPickContext context_;

  std::u16string File(const char* name) const { return FromUtf8(dir_->filePath(QString::fromLatin1(name)).toStdString()); }
  // It closes first so the files can be rewritten and reopened. A QVERIFY or QCOMPARE failure here
  // is recorded but ends only Make, not the calling test.
  void Make(const std::vector<DictionarySourceEntry>& entries = FixtureDictionaryEntries()) {
    CloseDictionaryFiles(dictionary_);
    QVERIFY(WriteFixtureDictionary(File("Qib"), entries));
    QCOMPARE(OpenDictionaryFiles(dictionary_, cache_, File("Qib")), 0);
  }
  // This assumes the dialog handed over is the QibDicDialog.
  static QibDicDialog* Dialog(QDialog* d) { return static_cast<QibDicDialog*>(d); }
  static QString Status(QDialog* d) { return Control<QLineEdit>(d, kCtlDicStatus)->text(); }
  static void Type(QDialog* d, const QString& text) { Control<QLineEdit>(d, kCtlDicSearch)->setText(text); }
  // It returns the texts of every message box shown since init, in order.
  std::vector<std::u16string> Shown() const {
    std::vector<std::u16string> texts;
    for (const auto& call : box_->calls()) texts.push_back(call.text);
    return texts;
  }

 private slots:
  // context_ is rebuilt each time so that options set by one test, such as highlight, do not carry
  // into the next. Until a test writes Qib.ini, the settings file does not exist.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    box_ = std::make_unique<ScriptedMessageBox>();
    beep_ = std::make_unique<ScriptedBeep>();
    context_ = DictionaryPickContext();
    context_.dictionary = &dictionary_;
    context_.settingsFile = File("Qib.ini");
    context_.font = QFont(QStringLiteral("Noto Sans CJK JP"), 10);
    Make();
  }
  // The dictionary files are closed before dir_ is reset, because resetting it deletes the folder
  // they are in.
  void cleanup() {
    CloseDictionaryFiles(dictionary_);
    box_.reset();
    beep_.reset();
    dir_.reset();
  }

  // The single letter "j" leaves the status empty, while "jo" already counts all 3 entries, each
  // of which begins "Journal o". Toggling reverse order keeps the selection on row 0. Rejecting
  // hands back an empty name.
  void searchAsTyped() {
    WhenDialog(QStringLiteral("QibDic"), [](QDialog* d) {
      auto* dic = Dialog(d);
      Type(d, QStringLiteral("j"));
      QCOMPARE(Status(d), QString());
      Type(d, QStringLiteral("jo"));
      QCOMPARE(Status(d), ToQString(u"全部で 3 件の登録がみつかりました"));
      QCOMPARE(dic->List()->Selected(), 0);
      Control<QCheckBox>(d, kCtlDicReverse)->setChecked(true);
      QCOMPARE(dic->List()->Selected(), 0);
      Control<QCheckBox>(d, kCtlDicShowAbbreviated)->setChecked(true);
      Control<QCheckBox>(d, kCtlDicReverse)->setChecked(false);
      Type(d, QStringLiteral("journal of biological chem"));
      QCOMPARE(Status(d), ToQString(u"全部で 1 件の登録がみつかりました"));
      d->reject();
    });
    // WhenDialog's handler runs on the modal dialog named "QibDic" while PickFromDictionary is
    // waiting for it.
    QCOMPARE(PickFromDictionary(nullptr, context_), std::u16string());
  }

  // The rows themselves, in the order and form the options give.
  void rowsFollowTheOptions() {
    // Building the dialog directly on a local DictionarySearch lets the test read the rows, hit
    // count and pattern without the modal loop.
    DictionarySearch state;
    QibDicDialog dialog(nullptr, dictionary_, state, context_, nullptr);
    Type(&dialog, QStringLiteral("jo"));
    QCOMPARE(state.hits, 3);
    QCOMPARE(state.Text(0), std::u16string_view(u"Journal of Biological Chemistry"));
    Control<QCheckBox>(&dialog, kCtlDicReverse)->setChecked(true);
    // Reverse order puts entry 3 first.
    QCOMPARE(state.Text(0), std::u16string_view(u"Journal of Orthopaedic Research"));
    QCOMPARE(state.selected, 0);
    Control<QCheckBox>(&dialog, kCtlDicReverse)->setChecked(false);
    Control<QCheckBox>(&dialog, kCtlDicShowAbbreviated)->setChecked(true);
    QCOMPARE(state.Text(1), std::u16string_view(u"J Biol Chem"));
    // The pattern is kept upper-cased: "jo" is stored as "JO".
    QCOMPARE(state.pattern, std::u16string(u"JO"));
  }

  // With 200 "ZZ" entries the hit count is 200, and the status reports the display limit instead
  // of a count.
  void twoHundredHits() {
    Make(FixtureWithZz(200));
    DictionarySearch state;
    QibDicDialog dialog(nullptr, dictionary_, state, context_, nullptr);
    Type(&dialog, QStringLiteral("zz"));
    QCOMPARE(state.hits, 200);
    QCOMPARE(Status(&dialog), ToQString(u"表示最大数（200 件）以上の登録があり全部は表示できません"));
  }

  // The output option is written to the settings file before the dialog opens. "journal of o"
  // matches only entry 3, so its abbreviation comes back.
  void outputAbbreviationAndNothingTaken() {
    WriteProfileString(u"Dictionary", u"OutAbbreviation", u"1", context_.settingsFile);
    WhenDialog(QStringLiteral("QibDic"), [](QDialog* d) {
      Type(d, QStringLiteral("journal of o"));
      Click(d, kCtlOk);
    });
    QCOMPARE(PickFromDictionary(nullptr, context_), std::u16string(u"J Orthop Res"));
    // An entry without an abbreviation hands back nothing.
    WhenDialog(QStringLiteral("QibDic"), [](QDialog* d) {
      Type(d, QStringLiteral("journal of i"));
      Click(d, kCtlOk);
    });
    // Entry 2 has an empty abbreviation, so taking it with the output option on hands back an
    // empty name.
    QCOMPARE(PickFromDictionary(nullptr, context_), std::u16string());
    // The full name when the output option is off; a key is searched at once.
    WhenDialog(QStringLiteral("QibDic"), [](QDialog* d) {
      // A starting text given to PickFromDictionary fills the search box and is searched at once.
      // "jbc" matches one of entry 1's further keys.
      QCOMPARE(Control<QLineEdit>(d, kCtlDicSearch)->text(), QStringLiteral("jbc"));
      QCOMPARE(Status(d), ToQString(u"全部で 1 件の登録がみつかりました"));
      Control<QCheckBox>(d, kCtlDicOutAbbreviated)->setChecked(false);
      Click(d, kCtlOk);
    });
    QCOMPARE(PickFromDictionary(nullptr, context_, u"jbc"), std::u16string(u"Journal of Biological Chemistry"));
    // After the output box is unchecked and OK is pressed, the stored options read back as 0. None
    // of the three picks showed a message box.
    QCOMPARE(GetAbbreviationOptions(context_.settingsFile), 0);
    QVERIFY(Shown().empty());
  }

  // No settings file exists at first. After Cancel, both keys read 1, and the default of -1 would
  // show a key that was never written.
  void cancelStoresBothOptions() {
    QVERIFY(!std::filesystem::exists(ToUtf8(context_.settingsFile)));
    WhenDialog(QStringLiteral("QibDic"), [](QDialog* d) {
      Type(d, QStringLiteral("jo"));
      Control<QCheckBox>(d, kCtlDicShowAbbreviated)->setChecked(true);
      Click(d, kCtlCancel);
    });
    QCOMPARE(PickFromDictionary(nullptr, context_), std::u16string());
    ProfileReader r(context_.settingsFile);
    QCOMPARE(r.GetInt(u"Dictionary", u"UseAbbreviation", -1), 1);
    QCOMPARE(r.GetInt(u"Dictionary", u"OutAbbreviation", -1), 1);
  }

  void unusableDictionaryShowsNoDialog() {
    CloseDictionaryFiles(dictionary_);
    // Without the .dix file the dictionary fails to open (-1). The pick then shows only the
    // "unavailable" message, and the driver sees no dialog.
    std::filesystem::remove(ToUtf8(File("Qib.dix")));
    QCOMPARE(OpenDictionaryFiles(dictionary_, cache_, File("Qib")), -1);
    ModalDriver driver;
    QCOMPARE(PickFromDictionary(nullptr, context_), std::u16string());
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgDictionaryUnavailable)});
    QVERIFY(driver.seen.empty());
  }

  // A pick started while the dialog is open returns an empty name without showing a second dialog.
  // The open flag is cleared once the outer dialog closes.
  void secondRequestWhileOpenGetsNothing() {
    std::u16string inner = u"unset";
    bool wasOpen = false;
    WhenDialog(QStringLiteral("QibDic"), [this, &inner, &wasOpen](QDialog* d) {
      wasOpen = IsDictionaryPickOpen();
      inner = PickFromDictionary(d, context_, u"jo");
      d->reject();
    });
    PickFromDictionary(nullptr, context_);
    QVERIFY(wasOpen);
    QCOMPARE(inner, std::u16string());
    QVERIFY(!IsDictionaryPickOpen());
  }

  void placedFormLiftedAboveTheBottom() {
    ScriptedScreen screen(800, 600);
    // Here the form is 300 high, the caption 20 and the screen bottom 600. At y 100, 100 + 300 +
    // 20 + 6 = 426 fits, so the point is kept. At y 400 the sum is 726, so y is lifted to 600 -
    // 326 = 274.
    QCOMPARE(PlacedDictionaryPoint(QPoint(40, 100), 300, 20, 600), QPoint(40, 100));
    QCOMPARE(PlacedDictionaryPoint(QPoint(40, 400), 300, 20, 600), QPoint(40, 274));
    QRect below(120, 560, 300, 20);
    QPoint at;
    int height = 0;
    WhenDialog(QStringLiteral("QibDic2"), [&at, &height](QDialog* d) {
      at = d->pos();
      height = d->height();
      d->reject();
    });
    // A rectangle opens the placed form "QibDic2" at its corner. At y 560 there is no room below,
    // so y is lifted while x stays 120.
    PickFromDictionary(nullptr, context_, {}, &below);
    QCOMPARE(at.x(), 120);
    QVERIFY(at.y() < 560);
    const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // This is the same rule as above: the form's bottom plus the real title bar height plus 6 ends
    // exactly at the screen bottom of 600.
    QCOMPARE(at.y() + height + caption + 6, 600);
    // Room enough: at the rectangle's corner.
    QRect high(64, 40, 300, 20);
    WhenDialog(QStringLiteral("QibDic2"), [&at](QDialog* d) {
      at = d->pos();
      d->reject();
    });
    PickFromDictionary(nullptr, context_, {}, &high);
    QCOMPARE(at, QPoint(64, 40));
  }

  // Real key and mouse events need the dialog shown and exposed. Down in the search box moves the
  // list selection, and Down past the last hit beeps without moving it.
  void listKeys() {
    DictionarySearch state;
    QibDicDialog dialog(nullptr, dictionary_, state, context_, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* search = Control<QLineEdit>(&dialog, kCtlDicSearch);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("jo"));
    QCOMPARE(state.hits, 3);
    QTest::keyClick(search, Qt::Key_Down);  // passed to the list
    QCOMPARE(state.selected, 1);
    QibDicListUp* list = dialog.List();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(state.selected, 2);
    QTest::keyClick(list, Qt::Key_Down);  // below the last hit: a beep
    QCOMPARE(state.selected, 2);
    QCOMPARE(beep_->count(), 1);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(state.selected, 1);
    // A click below the last hit beeps; a double-click on a row takes it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->LineHeight() * 5 + 2));
    QCOMPARE(beep_->count(), 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, 2));
    QCOMPARE(state.selected, 0);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  void screenshotWithHighlightedMatches() {
    DictionarySearch state;
    std::vector<DictionarySourceEntry> entries = FixtureDictionaryEntries();
    for (const char16_t* name : {u"Journal of Neurosurgery", u"Journal of Neurosurgery. Spine",
                                 u"Journal of Neurointerventional Surgery", u"Journal of Proteome Research",
                                 u"Journal of the American Academy of Dermatology"})
      entries.push_back({name, u"", {}});
    Make(entries);
    context_.highlight = QColor(0, 0, 0xA0);
    QibDicDialog dialog(nullptr, dictionary_, state, context_, nullptr);
    dialog.resize(520, 360);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Type(&dialog, QStringLiteral("journal of"));
    // This gives 8 hits: the 3 fixture entries and the 5 added names, all starting "Journal of".
    QCOMPARE(state.hits, 8);
    // Pending events are processed so the rows and highlight are painted before the grab.
    QCoreApplication::processEvents();
    QVERIFY(dialog.grab().save(ScreenshotPath(QStringLiteral("qibdic.png"))));
  }
};

// QTEST_MAIN creates the QApplication and runs each private slot, with init before and cleanup
// after every one.
QTEST_MAIN(DictionaryDialogTest)
#include "qttest_dictionarydialog.moc"
