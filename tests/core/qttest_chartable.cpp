// QibCharTable driven by control id: pages of a seven-line table, the page button
// forward and (with Shift) back with wrapping, the choice taken by OK or a
// double-click (a surrogate pair whole), the missing and non-Unicode file read
// again next time, the position stored and the rectangle kept for the run, and a
// screenshot.
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/messageids.h"
#include "core/messages.h"
#include "core/ui/chartabledialog.h"
#include "platform/file.h"
#include "platform/keymodifiers.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"
#include "platform/qt/qtext.h"
#include "platform/text.h"
#include "tests/qt_dialog_driver.h"
#include "tests/qt_screenshots.h"

using namespace qib;
using namespace qib::testing;

namespace {

// Each UTF-16 unit is written low byte first, so u'α' (0x03B1) becomes 0xB1, 0x03. The two-byte
// order mark goes in front unless mark is false.
std::string Utf16(const std::u16string& text, bool mark = true) {
  std::string bytes = mark ? std::string("\xFF\xFE", 2) : std::string();
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// Returns the texts of the list control's rows in row order, which are the choices of the page on
// show.
QStringList Items(QDialog* d) {
  QStringList items;
  auto* list = Control<QListWidget>(d, kCtlCharTableList);
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

}  // namespace

// Each test schedules its dialog steps with WhenDialog before it calls ShowCharTable. That call
// does not return until the modal dialog closes, so the steps run from timers inside its event
// loop.
class CharTableDialogTest : public QObject {
  Q_OBJECT

 private:
  // A fresh temporary folder for each test holds the table file and the settings file, and is
  // removed with them in cleanup.
  std::unique_ptr<QTemporaryDir> dir_;
  // Records each message box that ShowCharTable shows, in order; Shown reads the texts back.
  std::unique_ptr<ScriptedMessageBox> box_;
  CharTableRequest request_;
  // Carries the read table, the selection of each page and the dialog rectangle from one
  // ShowCharTable call to the next within a test.
  CharTableRun run_;

  void WriteTable(const std::string& bytes) { QCOMPARE(WriteFileAtomic(request_.tablePath, bytes), kFileOk); }
  std::vector<std::u16string> Shown() const {
    std::vector<std::u16string> texts;
    for (const auto& call : box_->calls()) texts.push_back(call.text);
    return texts;
  }

 private slots:
  // Qt Test calls init before every test function, so each one starts with no table read, no
  // stored position and no rectangle.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    box_ = std::make_unique<ScriptedMessageBox>();
    request_ = CharTableRequest();
    request_.tablePath = CharTablePath(dir_->path().toStdU16String());
    request_.settingsFile = dir_->filePath(QStringLiteral("Qib.ini")).toStdU16String();
    request_.font = QFont(QStringLiteral("Noto Sans CJK JP"), 12);
    run_ = CharTableRun();
  }
  void cleanup() {
    box_.reset();
    dir_.reset();
  }

  // The seven lines give "ab" as page one and "c" to "g" as pages two to six. "h" falls beyond the
  // six-page limit and never shows.
  void sevenLinesSixPagesAndThePageButton() {
    WriteTable(Utf16(u"ab\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\n"));
    ScriptedKeyModifiers keys;
    // keys is captured by reference; the step runs while ShowCharTable below is still running, so
    // keys is still alive then.
    WhenDialog(QStringLiteral("QibCharTable"), [&keys](QDialog* d) {
      QCOMPARE(Items(d), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
      auto* page = Control<QPushButton>(d, kCtlCharTablePage);
      QVERIFY(page->isEnabled());
      page->click();
      QCOMPARE(Items(d), QStringList{QStringLiteral("c")});
      for (int i = 0; i < 5; ++i) page->click();  // six pages: round to the first
      QCOMPARE(Items(d), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
      // With Shift held, the page button goes back a page instead of forward.
      keys.Set(kModifierShift);
      page->click();  // back from the first wraps to the sixth, "g"; "h" is the seventh line
      QCOMPARE(Items(d), QStringList{QStringLiteral("g")});
      page->click();
      QCOMPARE(Items(d), QStringList{QStringLiteral("f")});
      keys.Set(0);
      page->click();
      page->click();  // on past the sixth to the first page again
      QCOMPARE(Items(d), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
      // Row 1 of page one is "b". OK returns it and stores row 1 as that page's selection, which
      // selected[0] checks.
      Control<QListWidget>(d, kCtlCharTableList)->setCurrentRow(1);
      Click(d, kCtlOk);
    });
    QCOMPARE(ShowCharTable(nullptr, request_, run_), std::u16string(u"b"));
    QCOMPARE(run_.table.pageCount, 6);
    QCOMPARE(run_.table.selected[0], 1);
  }

  // 𠮷 takes two UTF-16 units, yet the list shows it as one item, so there are three items.
  void doubleClickTakesAPairWhole() {
    WriteTable(Utf16(u"x𠮷y"));
    WhenDialog(QStringLiteral("QibCharTable"), [](QDialog* d) {
      QVERIFY(!Control<QPushButton>(d, kCtlCharTablePage)->isEnabled());  // one page
      auto* list = Control<QListWidget>(d, kCtlCharTableList);
      QCOMPARE(list->count(), 3);
      QCOMPARE(list->currentRow(), 0);
      // The dialog must be exposed so that visualItemRect gives real coordinates and the
      // double-click reaches the viewport.
      QVERIFY(QTest::qWaitForWindowExposed(d));
      QListWidgetItem* item = list->item(1);
      const QRect at = list->visualItemRect(item);
      // The double-click both chooses the item and closes the dialog, so no OK click follows.
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());

    });
    QCOMPARE(ShowCharTable(nullptr, request_, run_), std::u16string(u"𠮷"));
    // Cancel chooses nothing but keeps the selection of the page.
    WhenDialog(QStringLiteral("QibCharTable"), [](QDialog* d) {
      // run_ keeps the table from the first call, so the file is not read again and row 1 is still
      // current.
      QCOMPARE(Control<QListWidget>(d, kCtlCharTableList)->currentRow(), 1);
      Control<QListWidget>(d, kCtlCharTableList)->setCurrentRow(2);
      Click(d, kCtlCancel);
    });
    QCOMPARE(ShowCharTable(nullptr, request_, run_), std::u16string());
    QCOMPARE(run_.table.selected[0], 2);
  }

  void lineFeedOnlyTable() {
    // LF alone also ends a line, giving two pages, α and β, with one choice each.
    WriteTable(Utf16(u"α\nβ\n"));
    WhenDialog(QStringLiteral("QibCharTable"), [](QDialog* d) {
      QCOMPARE(Items(d), QStringList{ToQString(u"α")});
      Click(d, kCtlOk);
    });
    QCOMPARE(ShowCharTable(nullptr, request_, run_), std::u16string(u"α"));
    QCOMPARE(run_.table.pageCount, 2);
  }

  void missingAndNonUnicodeTablesAreReadAgain() {
    ModalDriver driver;
    // A missing table gives an empty result and the no-table message. A table not written as
    // UTF-16 gives the not-Unicode message. Neither leaves pages in run_, so each call reads the
    // file again.
    QCOMPARE(ShowCharTable(nullptr, request_, run_), std::u16string());
    WriteTable("ab\r\n");
    QCOMPARE(ShowCharTable(nullptr, request_, run_), std::u16string());
    QCOMPARE(Shown(), (std::vector<std::u16string>{LoadMessageText(kMsgNoCharacterTable),
                                                   LoadMessageText(kMsgNotUnicodeText)}));
    WriteTable(Utf16(u"\r\n"));  // no character at all: nothing, no message
    QCOMPARE(ShowCharTable(nullptr, request_, run_), std::u16string());
    // Only the two earlier messages are recorded; the table with no character adds none.
    QCOMPARE(box_->calls().size(), size_t{2});
    // driver.seen must hold no QibCharTable entry, so none of these calls brought the dialog up.
    QVERIFY(std::find(driver.seen.begin(), driver.seen.end(), QStringLiteral("QibCharTable")) == driver.seen.end());
    // Only now does the table have pages, so this read succeeds and the dialog shows "z".
    WriteTable(Utf16(u"z"));
    WhenDialog(QStringLiteral("QibCharTable"), [](QDialog* d) { Click(d, kCtlOk); });
    QCOMPARE(ShowCharTable(nullptr, request_, run_), std::u16string(u"z"));
  }

  void positionStoredAndRectangleKept() {
    WriteTable(Utf16(u"abc"));
    {
      ProfileWriter w(request_.settingsFile);
      // Left and top are stored under ScreenSize. The dialog must open at them, and after a Cancel
      // the same values must still be stored.
      w.SetInt(u"ScreenSize", u"CharTableLeft", 200);
      w.SetInt(u"ScreenSize", u"CharTableTop", 120);
      QCOMPARE(w.Commit(), 0);
    }
    QPoint first;
    WhenDialog(QStringLiteral("QibCharTable"), [&first](QDialog* d) {
      first = d->pos();
      // Resizing changes only the size; the stored left and top stay at 200 and 120.
      d->resize(d->width() + 30, d->height() + 20);
      Click(d, kCtlCancel);
    });
    ShowCharTable(nullptr, request_, run_);
    QCOMPARE(first, QPoint(200, 120));
    ProfileReader r(request_.settingsFile);
    QCOMPARE(r.GetInt(u"ScreenSize", u"CharTableLeft", 0), 200);
    QCOMPARE(r.GetInt(u"ScreenSize", u"CharTableTop", 0), 120);
    // The rectangle is kept in run_, and the second call must bring the dialog up with exactly
    // that geometry.
    QVERIFY(run_.rect.isValid());
    const QRect kept = run_.rect;
    QRect second;
    WhenDialog(QStringLiteral("QibCharTable"), [&second](QDialog* d) {
      second = d->geometry();
      Click(d, kCtlOk);
    });
    ShowCharTable(nullptr, request_, run_);
    QCOMPARE(second, kept);
  }

  // Saves an image of a three-page table. saved is checked after ShowCharTable, so a step that
  // never ran also fails the test.
  void screenshot() {
    WriteTable(Utf16(u"αβγδεζηθλμπσω\r\n①②③④⑤\r\n°±×÷µ§"));
    bool saved = false;
    WhenDialog(QStringLiteral("QibCharTable"), [&saved](QDialog* d) {
      // Lets pending layout and paint events run before grab takes the image.
      QCoreApplication::processEvents();
      saved = d->grab().save(ScreenshotPath(QStringLiteral("qibchartable.png")));
      Click(d, kCtlCancel);
    });
    ShowCharTable(nullptr, request_, run_);
    QVERIFY(saved);
  }
};

// Creates the application object and runs each private slot as a test, with init and cleanup
// around it.
QTEST_MAIN(CharTableDialogTest)
#include "qttest_chartable.moc"
