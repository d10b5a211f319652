// The record window's tools on the "Test" database with scripted message boxes,
// clipboard and a clock at 2024-05-01: the dictionary on Source (Ctrl+D) and the
// automatic look-up for a new record's empty Source, change case and align text,
// the date editor with the header's date-stamp flag, and the character table
// (Ctrl+T) in a field and in the List popup; the menu enabling of the five
// commands, and a screenshot of QibEditDate.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <memory>

#include "core/messageids.h"
#include "core/messages.h"
#include "core/ui/chartabledialog.h"
#include "platform/beep.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"
#include "platform/qt/qtext.h"
#include "settings/settings.h"
#include "shell/fieldedit.h"
#include "shell/fieldeditui.h"
#include "shell/record.h"
#include "shell/recordcommands.h"
#include "shell/recordconst.h"
#include "shell/texttoolsui.h"
#include "storage/recordstore.h"
#include "storage/ui/dictionarydialog.h"
#include "tests/qt_dialog_driver.h"
#include "tests/shell/record_fixture.h"
#include "tests/storage/dictionary_fixture.h"
#include "tests/qt_screenshots.h"

using namespace qib;
using namespace qib::testing;

namespace {

std::u16string Field(const RecordBuffer& b, int field) { return std::u16string(GetFieldText(b, field)); }

std::string Utf16File(const std::u16string& text) {
  std::string bytes("\xFF\xFE", 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

}  // namespace

class RecordToolsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<RecordTempDir> dir_;
  std::unique_ptr<DatabaseState> db_;
  std::u16string ini_;
  std::unique_ptr<QWidget> window_;
  QPointer<QibRecord> record_;
  std::unique_ptr<ScriptedMessageBox> box_;
  std::unique_ptr<ScriptedClipboard> clipboard_;
  std::unique_ptr<ScriptedBeep> beep_;
  NodeCache cache_;
  DictionaryFiles dictionary_;
  CharTableRun charTable_;
  int dictionaryOpens_ = 0;

  void OpenWindow(int row) {
    window_.reset();
    window_ = std::make_unique<QWidget>();
    window_->setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 10));
    window_->resize(900, 640);
    RecordWindowHost host;
    host.pickFromDictionary = [this](QWidget* owner, std::u16string_view key, const QRect* placeAt) {
      ++dictionaryOpens_;
      DictionaryPickContext context;
      context.dictionary = &dictionary_;
      context.settingsFile = ini_;
      context.font = window_->font();
      return PickFromDictionary(owner, context, key, placeAt);
    };
    host.showCharTable = [this](QWidget* owner) {
      CharTableRequest request;
      request.tablePath = CharTablePath(FromUtf8(dir_->path()));
      request.settingsFile = ini_;
      request.font = window_->font();
      return ShowCharTable(owner, request, charTable_);
    };
    const bool isNew = row > db_->list.listLength;
    record_ = new QibRecord(window_.get(), *db_, ini_, host, RecordDisplayOptions{}, isNew ? 1 : row);
    record_->setGeometry(QRect(0, 0, 900, 640));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    if (isNew) {
      record_->RunCommand(kCmdNewRecord);
    } else {
      QCOMPARE(record_->LoadRecordIntoView(row, 1, 0), 0);
    }
  }
  QWidget* Control(int field) const { return record_->GetFieldEditWindow(field); }
  // The window active again after a modal dialog (the offscreen platform leaves it inactive).
  void Activate() {
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  QString Text(int field) const { return ControlText(Control(field)); }
  void SetAndSelectAll(int field, const QString& text) {
    QWidget* c = Control(field);
    c->setFocus();
    SetControlText(c, text);
    SelectControlRange(c, 0, static_cast<int>(text.size()));
  }
  std::vector<std::u16string> Shown() const {
    std::vector<std::u16string> texts;
    for (const auto& call : box_->calls()) texts.push_back(call.text);
    return texts;
  }
  uint8_t MainFlagsOnDisk() const {
    std::ifstream in(dir_->Native("Test.qib"), std::ios::binary);
    char head[4] = {};
    in.read(head, 4);
    return static_cast<uint8_t>(head[2]);
  }

 private slots:
  void init() {
    SetClockHook([] { return LocalTime{2024, 5, 1}; });
    dir_ = std::make_unique<RecordTempDir>();
    db_ = std::make_unique<DatabaseState>();
    QVERIFY(CreateRecordTestDatabase(*db_, *dir_));
    ini_ = dir_->File("Qib.ini");
    box_ = std::make_unique<ScriptedMessageBox>();
    clipboard_ = std::make_unique<ScriptedClipboard>();
    beep_ = std::make_unique<ScriptedBeep>();
    QVERIFY(WriteFixtureDictionary(dir_->File("Qib")));
    QCOMPARE(OpenDictionaryFiles(dictionary_, cache_, dir_->File("Qib")), 0);
    charTable_ = CharTableRun();
    RunTextToolOptions() = TextToolOptions();
    dictionaryOpens_ = 0;
  }
  void cleanup() {
    window_.reset();
    CloseDictionaryFiles(dictionary_);
    if (db_) CloseDatabaseFiles(*db_);
    db_.reset();
    dir_.reset();
    box_.reset();
    clipboard_.reset();
    beep_.reset();
    SetQuietMessageFlag(0);
    SetClockHook({});
  }

  // ---- the dictionary --------------------------------------------------------------------

  void dictionaryReplacesTheJournalPartOfSource() {
    OpenWindow(1);
    QWidget* source = Control(kFieldSource);
    source->setFocus();
    SetControlText(source, QStringLiteral("jbc 278:1234"));
    QPoint below = source->mapToGlobal(QPoint(0, source->height()));
    QPoint at;
    WhenDialog(QStringLiteral("QibDic2"), [&at](QDialog* d) {
      at = d->pos();
      QCOMPARE(qib::testing::Control<QLineEdit>(d, kCtlDicSearch)->text(), QStringLiteral("jbc"));
      QCOMPARE(qib::testing::Control<QLineEdit>(d, kCtlDicStatus)->text(), ToQString(u"全部で 1 件の登録がみつかりました"));
      Click(d, kCtlOk);
    });
    QTest::keyClick(source, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(Text(kFieldSource), QStringLiteral("J Biol Chem 278:1234"));
    QCOMPARE(Field(record_->editBuffer(), kFieldSource), std::u16string(u"J Biol Chem 278:1234"));
    QVERIFY(record_->editBuffer().changed & (1 << kFieldSource));
    QCOMPARE(at, below);
    // Elsewhere the name is put in at the caret; nothing chosen changes nothing.
    Activate();
    QWidget* comment = Control(kFieldComment);
    comment->setFocus();
    SetControlText(comment, QStringLiteral("see "));
    SelectControlRange(comment, 4, 0);
    WhenDialog(QStringLiteral("QibDic"), [](QDialog* d) {
      qib::testing::Control<QLineEdit>(d, kCtlDicSearch)->setText(QStringLiteral("journal of o"));
      Click(d, kCtlOk);
    });
    record_->RunCommand(kCmdDictionary);
    QCOMPARE(Text(kFieldComment), QStringLiteral("see J Orthop Res"));
    WhenDialog(QStringLiteral("QibDic"), [](QDialog* d) { Click(d, kCtlCancel); });
    record_->RunCommand(kCmdDictionary);
    QCOMPARE(Text(kFieldComment), QStringLiteral("see J Orthop Res"));
  }

  void newRecordLooksUpItsEmptySourceOnce() {
    QCOMPARE(SaveDicService(ini_, 1), 0);
    OpenWindow(db_->list.listLength + 1);
    QCOMPARE(record_->dictionaryState(), 1);
    QPoint at;
    WhenDialog(QStringLiteral("QibDic2"), [&at](QDialog* d) {
      at = d->pos();
      qib::testing::Control<QLineEdit>(d, kCtlDicSearch)->setText(QStringLiteral("jo"));
      Click(d, kCtlOk);
    });
    QWidget* source = Control(kFieldSource);
    const QPoint below = source->mapToGlobal(QPoint(0, source->height()));
    source->setFocus();
    QTRY_COMPARE(Text(kFieldSource), QStringLiteral("J Biol Chem "));
    QCOMPARE(at, below);
    QCOMPARE(record_->dictionaryState(), 2);
    QVERIFY(record_->editBuffer().changed & (1 << kFieldSource));
    // Not again for this record.
    SetControlText(source, QString());
    Control(kFieldTitle)->setFocus();
    source->setFocus();
    QTest::qWait(50);
    QCOMPARE(dictionaryOpens_, 1);
    QCOMPARE(record_->dictionaryState(), 2);
    // Not for a stored record either.
    record_->RunCommand(kCmdAutoDictionary);
    record_->RunCommand(kCmdAutoDictionary);
    QCOMPARE(record_->dictionaryState(), 1);
    SetQuietMessageFlag(1);
    record_->RunCommand(kCmdShowRow, 1);
    SetControlText(Control(kFieldSource), QString());
    Control(kFieldTitle)->setFocus();
    Control(kFieldSource)->setFocus();
    QTest::qWait(50);
    QCOMPARE(dictionaryOpens_, 1);
  }

  // ---- change case and align text ------------------------------------------------------------

  void changeCaseTable() {
    struct Case {
      int mode;
      bool keepFirst;
      const char16_t* in;
      const char16_t* out;
    };
    const Case cases[] = {
        {kCaseLower, true, u"WHO IS", u"Who Is"},
        {kCaseLower, true, u"wHO iS", u"who is"},
        {kCaseLower, false, u"WHO IS", u"who is"},
        {kCaseUpper, false, u"ab cD", u"AB CD"},
        {kCaseUpper, false, u"ǆ ß 𠮷x", u"Ǆ ß 𠮷X"},  // unit for unit: ß stays, a pair stays
    };
    OpenWindow(1);
    for (const Case& c : cases) {
      SetAndSelectAll(kFieldTitle, ToQString(c.in));
      WhenDialog(QStringLiteral("QibChangeChar"), [c](QDialog* d) {
        qib::testing::Control<QRadioButton>(d, c.mode == kCaseUpper ? kCtlCaseUpper : kCtlCaseLower)->setChecked(true);
        auto* keep = qib::testing::Control<QCheckBox>(d, kCtlCaseKeepFirst);
        QCOMPARE(keep->isEnabled(), c.mode == kCaseLower);
        if (keep->isEnabled()) keep->setChecked(c.keepFirst);
        Click(d, kCtlOk);
      });
      record_->RunCommand(kCmdChangeCase);
      QCOMPARE(Text(kFieldTitle), ToQString(c.out));
      QCOMPARE(clipboard_->content.text, std::u16string(c.out));
      QCOMPARE(Field(record_->editBuffer(), kFieldTitle), std::u16string(c.out));
    }
    // The choice is kept for the run.
    QCOMPARE(RunTextToolOptions().caseMode, kCaseUpper);
    QCOMPARE(ChangeTextCase(u"ab", kCaseLower, true), std::u16string(u"ab"));
  }

  void alignTable() {
    struct Case {
      int mode;
      const char16_t* in;  // record form
      const char16_t* out;
    };
    const Case cases[] = {
        {kAlignKeepBreaks, u"a  b", u"a b"},
        {kAlignKeepBreaks, u"x.  y", u"x.  y"},
        {kAlignKeepBreaks, u"x.   y", u"x.  y"},
        {kAlignJoinLines, u"a \r\nb", u"a b"},
        {kAlignJoinLines, u"a\r\nb", u"a b"},
        {kAlignKeepBreaks, u"a  \r\nb", u"a \r\nb"},
        {kAlignJoinLines, u"end.\r\n next", u"end.  next"},
    };
    OpenWindow(1);
    for (const Case& c : cases) {
      SetAndSelectAll(kFieldTitle, ToQString(ToControlText(c.in)));
      WhenDialog(QStringLiteral("QibAlignText"), [c](QDialog* d) {
        qib::testing::Control<QRadioButton>(d, c.mode == kAlignJoinLines ? kCtlAlignJoin : kCtlAlignKeep)->setChecked(true);
        Click(d, kCtlOk);
      });
      record_->RunCommand(kCmdAlignText);
      QCOMPARE(Field(record_->editBuffer(), kFieldTitle), std::u16string(c.out));
      QCOMPARE(clipboard_->content.text, std::u16string(c.out));
    }
  }

  void textToolsNeedASelectionAndAClipboard() {
    OpenWindow(1);
    QWidget* title = Control(kFieldTitle);
    title->setFocus();
    SelectControlRange(title, 0, 0);
    ModalDriver driver;
    record_->RunCommand(kCmdChangeCase);
    record_->RunCommand(kCmdAlignText);
    QCOMPARE(Shown(), (std::vector<std::u16string>{LoadMessageText(kMsgNoTextSelected),
                                                   LoadMessageText(kMsgNoTextSelected)}));
    // A clipboard that cannot be had leaves text and selection as they were.
    SetAndSelectAll(kFieldTitle, QStringLiteral("WHO IS"));
    SelectControlRange(title, 0, 3);
    clipboard_->fail = true;
    WhenDialog(QStringLiteral("QibChangeChar"), [](QDialog* d) { Click(d, kCtlOk); });
    record_->RunCommand(kCmdChangeCase);
    QCOMPARE(Text(kFieldTitle), QStringLiteral("WHO IS"));
    QCOMPARE(SelectedControlText(title), QStringLiteral("WHO"));
    // Cancel changes nothing either.
    clipboard_->fail = false;
    WhenDialog(QStringLiteral("QibAlignText"), [](QDialog* d) { Click(d, kCtlCancel); });
    record_->RunCommand(kCmdAlignText);
    QCOMPARE(Text(kFieldTitle), QStringLiteral("WHO IS"));
  }

  // ---- the date editor ---------------------------------------------------------------------

  void dateEditor() {
    OpenWindow(1);
    struct Case {
      const char* year;
      const char* month;
      const char* day;
      bool today;
      const char16_t* date;
    };
    const Case cases[] = {
        {"5", "7", "3", false, u"05/07/03"},
        {"99", "13", "1", false, u"05/07/03"},   // month 13: unchanged
        {"99", "12", "0", false, u"05/07/03"},   // day 0: unchanged
        {"", "2", "29", false, u"00/02/29"},     // an empty year counts as 0
        {"x", "1", "1", true, u"24/05/01"},      // invalid with today as default: today
    };
    QWidget* pane = record_->findChild<QWidget*>(kDatePaneName);
    for (const Case& c : cases) {
      QPoint at;
      WhenDialog(QStringLiteral("QibEditDate"), [c, &at](QDialog* d) {
        at = d->pos();
        auto* today = qib::testing::Control<QCheckBox>(d, kCtlDateToday);
        today->setChecked(c.today);
        if (c.today) QCOMPARE(qib::testing::Control<QLineEdit>(d, kCtlDateYear)->text(), QStringLiteral("24"));
        qib::testing::Control<QLineEdit>(d, kCtlDateYear)->setText(QString::fromLatin1(c.year));
        qib::testing::Control<QLineEdit>(d, kCtlDateMonth)->setText(QString::fromLatin1(c.month));
        qib::testing::Control<QLineEdit>(d, kCtlDateDay)->setText(QString::fromLatin1(c.day));
        Click(d, kCtlOk);
      });
      record_->RunCommand(kCmdDateEditor);
      QCOMPARE(at, pane->mapToGlobal(QPoint(0, pane->height() + 2)));
      QCOMPARE(Field(record_->editBuffer(), kFieldDate), std::u16string(c.date));
      QCOMPARE(pane->property("text").toString(), ToQString(c.date));
    }
    QVERIFY(record_->editBuffer().changed & (1 << kFieldDate));
    // Today as default stays on for the run: the next dialog starts from today.
    WhenDialog(QStringLiteral("QibEditDate"), [](QDialog* d) {
      QVERIFY(qib::testing::Control<QCheckBox>(d, kCtlDateToday)->isChecked());
      QCOMPARE(qib::testing::Control<QLineEdit>(d, kCtlDateMonth)->text(), QStringLiteral("05"));
      qib::testing::Control<QCheckBox>(d, kCtlDateToday)->setChecked(false);  // back to the Date field
      QCOMPARE(qib::testing::Control<QLineEdit>(d, kCtlDateMonth)->text(), QStringLiteral("05"));
      QCOMPARE(qib::testing::Control<QLineEdit>(d, kCtlDateYear)->text(), QStringLiteral("24"));
      Click(d, kCtlCancel);
    });
    record_->RunCommand(kCmdDateEditor);
    QCOMPARE(Field(record_->editBuffer(), kFieldDate), std::u16string(u"24/05/01"));
  }

  void dateStampFlagGoesToTheHeaderAtOnce() {
    OpenWindow(1);
    QCOMPARE(MainFlagsOnDisk() & kMainFlagStampDate, 0);
    WhenDialog(QStringLiteral("QibEditDate"), [](QDialog* d) {
      auto* stamp = qib::testing::Control<QCheckBox>(d, kCtlDateStamp);
      QVERIFY(stamp->isEnabled());
      QVERIFY(!stamp->isChecked());
      stamp->setChecked(true);
      Click(d, kCtlOk);
    });
    record_->RunCommand(kCmdDateEditor);
    QCOMPARE(MainFlagsOnDisk() & kMainFlagStampDate, kMainFlagStampDate);  // before any save
    QVERIFY(db_->file.main.header.flags & kMainFlagStampDate);
    WhenDialog(QStringLiteral("QibEditDate"), [](QDialog* d) {
      QVERIFY(qib::testing::Control<QCheckBox>(d, kCtlDateStamp)->isChecked());
      qib::testing::Control<QCheckBox>(d, kCtlDateStamp)->setChecked(false);
      Click(d, kCtlOk);
    });
    record_->RunCommand(kCmdDateEditor);
    QCOMPARE(MainFlagsOnDisk() & kMainFlagStampDate, 0);

    // A header that cannot be written: message 4, and the flag goes back.
    db_->file.main.handle.Close();
    QCOMPARE(db_->file.main.handle.Open(db_->file.main.path, FileOpen::kRead), kFileOk);
    db_->file.main.headerOnDiskKnown = false;
    WhenDialog(QStringLiteral("QibEditDate"), [](QDialog* d) {
      qib::testing::Control<QCheckBox>(d, kCtlDateStamp)->setChecked(true);
      Click(d, kCtlOk);
    });
    record_->RunCommand(kCmdDateEditor);
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgWriteFailed)});
    QCOMPARE(db_->file.main.header.flags & kMainFlagStampDate, 0);
    QCOMPARE(MainFlagsOnDisk() & kMainFlagStampDate, 0);
    WhenDialog(QStringLiteral("QibEditDate"), [](QDialog* d) {
      QVERIFY(!qib::testing::Control<QCheckBox>(d, kCtlDateStamp)->isChecked());
      Click(d, kCtlCancel);
    });
    record_->RunCommand(kCmdDateEditor);

    // A read-only database: the check box is disabled.
    db_->file.main.mode = kBlockModeReadOnly;
    WhenDialog(QStringLiteral("QibEditDate"), [](QDialog* d) {
      QVERIFY(!qib::testing::Control<QCheckBox>(d, kCtlDateStamp)->isEnabled());
      Click(d, kCtlOk);
    });
    record_->RunCommand(kCmdDateEditor);
    QCOMPARE(MainFlagsOnDisk() & kMainFlagStampDate, 0);
  }

  // Alt+D and a double-click on the date pane open the editor too.
  void dateEditorFromKeysAndPane() {
    OpenWindow(1);
    int opened = 0;
    WhenDialog(QStringLiteral("QibEditDate"), [&opened](QDialog* d) {
      ++opened;
      Click(d, kCtlCancel);
    });
    QTest::keyClick(Control(kFieldTitle), Qt::Key_D, Qt::AltModifier);
    QCOMPARE(opened, 1);
    WhenDialog(QStringLiteral("QibEditDate"), [&opened](QDialog* d) {
      ++opened;
      QCoreApplication::processEvents();
      QVERIFY(d->grab().save(ScreenshotPath(QStringLiteral("qibeditdate.png"))));
      Click(d, kCtlCancel);
    });
    QWidget* pane = record_->findChild<QWidget*>(kDatePaneName);
    QTest::mouseDClick(pane, Qt::LeftButton);
    QCOMPARE(opened, 2);
  }

  // ---- the character table ---------------------------------------------------------------------

  void characterTableInFieldsAndTheListPopup() {
    QCOMPARE(WriteFileAtomic(CharTablePath(FromUtf8(dir_->path())), Utf16File(u"α𠮷\r\n①\r\n")), kFileOk);
    OpenWindow(5);  // record 6, Japanese
    QWidget* title = Control(kFieldTitle);
    title->setFocus();
    SelectControlRange(title, 2, 0);
    WhenDialog(QStringLiteral("QibCharTable"), [](QDialog* d) {
      qib::testing::Control<QListWidget>(d, kCtlCharTableList)->setCurrentRow(1);
      Click(d, kCtlOk);
    });
    QTest::keyClick(title, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(Text(kFieldTitle), ToQString(u"日本𠮷語の表題"));
    QCOMPARE(Field(record_->editBuffer(), kFieldTitle), std::u16string(u"日本𠮷語の表題"));
    Activate();
    QTRY_VERIFY(title->hasFocus());
    // The List popup inserts into its own edit and stays open.
    Control(kFieldAuthors)->setFocus();
    QTest::keyClick(Control(kFieldAuthors), Qt::Key_Tab);
    QibListEdit* popup = record_->listEditor();
    QVERIFY(popup != nullptr);
    QTest::keyClicks(popup->edit(), QStringLiteral("Yamada "));
    WhenDialog(QStringLiteral("QibCharTable"), [](QDialog* d) {
      QCOMPARE(qib::testing::Control<QListWidget>(d, kCtlCharTableList)->currentRow(), 1);  // remembered
      qib::testing::Control<QListWidget>(d, kCtlCharTableList)->setCurrentRow(0);
      Click(d, kCtlOk);
    });
    QTest::keyClick(popup->edit(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(record_->listEditor() == popup);
    QCOMPARE(ControlText(popup->edit()), ToQString(u"Yamada α"));
    // The menu command inserts at the focused field's caret.
    Activate();
    QWidget* keywords = Control(kFieldKeywords);
    keywords->setFocus();
    WhenDialog(QStringLiteral("QibCharTable"), [](QDialog* d) { Click(d, kCtlOk); });
    record_->RunCommand(kCmdCharacterTable);
    QCOMPARE(Text(kFieldKeywords), ToQString(u"α"));
  }

  void missingCharacterTable() {
    OpenWindow(1);
    Control(kFieldTitle)->setFocus();
    QTest::keyClick(Control(kFieldTitle), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgNoCharacterTable)});
    QCOMPARE(Text(kFieldTitle), QStringLiteral("First title"));
  }

  void menuEnabling() {
    OpenWindow(1);
    QMenu menu;
    for (int id : {kCmdChangeCase, kCmdAlignText, kCmdDateEditor, kCmdDictionary, kCmdCharacterTable})
      menu.addAction(QString::number(id))->setObjectName(QStringLiteral("cmd_%1").arg(id));
    record_->EnableRecordMenuItems(&menu);
    for (QAction* a : menu.actions()) QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // Without the dictionary and table hooks, 158 and 161 stay disabled.
    RecordWindowHost bare;
    QibRecord other(window_.get(), *db_, ini_, bare, RecordDisplayOptions{}, 1);
    other.EnableRecordMenuItems(&menu);
    for (QAction* a : menu.actions()) {
      const int id = a->objectName().mid(4).toInt();
      QCOMPARE(a->isEnabled(), id != kCmdDictionary && id != kCmdCharacterTable);
    }
  }
};

QTEST_MAIN(RecordToolsTest)
#include "qttest_recordtools.moc"
