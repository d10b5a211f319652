// Records dragged between two running Qibs, driven through the list window on
// the offscreen platform with a scripted clipboard, message box and timer: the
// sending list's drag, the receiving list's drop at a row (a new record, a record
// written over the one the duplicate check names, the refusals with messages 37,
// 36 and 137, a record of the open database listed in partial-file mode), and
// command 82 (insert by ID) in partial-file mode.
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QRadioButton>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "core/messages.h"
#include "storage/partialfile.h"
#include "import/ui/importdialogs.h"
#include "platform/clipboard.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "platform/timer.h"
#include "retrieval/ui/verifydialogs.h"
#include "shell/commandids.h"
#include "tests/shell/shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

std::vector<std::u16string> Shown(const ScriptedMessageBox& box) {
  std::vector<std::u16string> texts;
  for (const auto& call : box.calls()) texts.push_back(call.text);
  return texts;
}

std::vector<std::u16string> Messages(std::initializer_list<int> numbers) {
  std::vector<std::u16string> texts;
  for (int n : numbers) texts.push_back(LoadMessageText(n));
  return texts;
}

std::string ReadAll(const std::u16string& path) {
  std::ifstream in(ToUtf8(path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The list in display order.
std::vector<int> Order(const ShellState& s) {
  std::vector<int> order;
  for (int row = 1; row <= s.rowCount(); ++row) order.push_back(s.db.list.order[row]);
  return order;
}

// The record numbers a partial file holds, in its order.
std::vector<int> PartialNumbers(const std::u16string& path) {
  const std::string bytes = ReadAll(path);
  std::vector<int> numbers;
  for (size_t at = kPartialHeaderBytes; at + 1 < bytes.size(); at += 2)
    numbers.push_back(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
  return numbers;
}

void WritePartial(const std::u16string& path, const std::vector<int>& numbers) {
  std::vector<uint8_t> bytes(kPartialHeaderBytes);
  PackPartialFileHeader(MakePartialFileHeader(u"Lib", u"part"), bytes.data());
  for (int n : numbers) {
    bytes.push_back(static_cast<uint8_t>(n & 0xFF));
    bytes.push_back(static_cast<uint8_t>(n >> 8));
  }
  std::ofstream(ToUtf8(path), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One record's transfer text as another running copy writes it: the header, then
// the 13 fields in the order Date, Authors, Title, Source, Year, Keywords,
// Comment, List, Group, Remark, Memo, Note, UID.
std::u16string TransferText(const std::u16string& fromPath, int firstNumber, const std::u16string& authors,
                            const std::u16string& title, const std::u16string& source,
                            const std::u16string& keywords = u" ") {
  std::u16string t = u"TransferFile 1 " + FromUtf8(std::to_string(firstNumber)) + u" " + fromPath + u"\r\n";
  const std::u16string fields[13] = {u"05/01/23", authors, title, source, u"2001", keywords, u" ",
                                     u" ",        u" ",    u" ",  u" ",    u" ",    u" "};
  for (const auto& field : fields) t += field + u"\r\n";
  return t;
}

std::u16string Field(ShellState& s, int record, int field) {
  RecordBuffer buffer;
  if (ReadRecord(s.db, buffer, record) < 0) return u"<unreadable>";
  return std::u16string(GetFieldText(buffer, field));
}

// A drag of another running Qib entering the list and dropped on `row`; the
// receipt runs once the drop has been answered.
bool DropAtRow(Harness& h, int row, const std::u16string& text) {
  QWidget* port = h.list()->viewport();
  const int lh = h.list()->cursor().lineHeight;
  const QPoint at(20, (row - h.list()->cursor().topRow) * lh + lh / 2);
  QMimeData data;
  data.setData(kRecordTransferMime, ToQString(text).toUtf8());
  data.setText(ToQString(text));
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(port, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(port, &drop);
  QCoreApplication::processEvents();
  return drop.isAccepted();
}

// The receiving program: Lib.qib of numbered records, or a partial file of it,
// open in a list 10 lines high, with scripted message box and clipboard.
struct Receiver {
  Harness h;
  ScriptedMessageBox box;
  ScriptedClipboard clipboard;

  bool Start(int records, const std::vector<int>& partial = {}) {
    if (BuildDatabase(h.File("Lib.qib"), NumberedRecords(records)) != records) return false;
    if (!partial.empty()) WritePartial(h.File("Part.prt"), partial);
    if (h.Start({partial.empty() ? u"Lib.qib" : u"Part.prt"}) != 0) return false;
    h.SizeList(10);
    return h.state.db.openState == (partial.empty() ? kOpenDatabase : kOpenPartial);
  }
};

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

}  // namespace

class RecordDropTest : public QObject {
  Q_OBJECT

 private slots:
  // The sending side: the current record's text, made without touching the
  // clipboard, lands in the other program's list at the drop row and the order
  // below it moves down by one.
  void recordOfAnotherDatabaseLandsAtTheDropRow() {
    std::u16string text;
    std::u16string senderPath;
    {
      Harness sender;
      ScriptedMessageBox box;
      ScriptedClipboard clipboard;
      QVERIFY(BuildDatabase(sender.File("Other.qib"), {{{kFieldAuthors, u"Sender A"},
                                                        {kFieldTitle, u"Sent record"},
                                                        {kFieldYear, u"1999"},
                                                        {kFieldSource, u"J Sent 5:1-9"}},
                                                       {{kFieldAuthors, u"Sender B; Other C"},
                                                        {kFieldTitle, u"Dragged record"},
                                                        {kFieldYear, u"2004"},
                                                        {kFieldKeywords, u"alpha; beta"},
                                                        {kFieldSource, u"J Sent 7:10-19"}}}) == 2);
      QCOMPARE(sender.Start({u"Other.qib"}), 0);
      sender.list()->SetCurrentRow(2, kRowSilent);
      text = sender.state.transferCurrentRecord();
      senderPath = sender.state.db.file.main.path;
      QCOMPARE(clipboard.set_calls, 0);
      QVERIFY(Shown(box).empty());
    }
    QVERIFY(text.starts_with(u"TransferFile 1 2 " + senderPath));

    Receiver r;
    QVERIFY(r.Start(5));
    Harness& h = r.h;
    h.state.db.order.sort.listSorted = 0;
    QVERIFY(DropAtRow(h, 3, text));
    QVERIFY(Shown(r.box).empty());
    QCOMPARE(h.state.db.list.recordTotal, 6);
    QCOMPARE(Order(h.state), (std::vector<int>{1, 2, 6, 3, 4, 5}));
    QCOMPARE(int(h.state.db.list.positions[6]), 3);
    QCOMPARE(h.list()->cursor().currentRow, 3);
    QCOMPARE(int(h.state.db.order.sort.listSorted), 1);
    QCOMPARE(ToQString(Field(h.state, 6, kFieldTitle)), QStringLiteral("Dragged record"));
    QCOMPARE(ToQString(Field(h.state, 6, kFieldAuthors)), QStringLiteral("Sender B; Other C"));
    QCOMPARE(ToQString(Field(h.state, 6, kFieldKeywords)), QStringLiteral("alpha; beta"));
    // The text is on the clipboard, as the sending program leaves it.
    QVERIFY(r.clipboard.content.has_text);
    QCOMPARE(r.clipboard.content.text, text);

    // Below the last row: the end of the list.
    QVERIFY(DropAtRow(h, 9, TransferText(senderPath, 1, u"Third D", u"At the end", u"J End 1:1-2")));
    QCOMPARE(Order(h.state), (std::vector<int>{1, 2, 6, 3, 4, 5, 7}));
    QCOMPARE(h.list()->cursor().currentRow, 7);

    // The stored records and their index keys survive a reopen.
    h.frame.reset();
    DatabaseState db;
    db.file.chosenPath = h.File("Lib.qib");
    QCOMPARE(OpenDatabase(nullptr, db, 0), kOpenDatabase);
    QCOMPARE(db.list.recordTotal, 7);
    RecordBuffer buffer;
    QCOMPARE(ReadRecord(db, buffer, 7), 0);
    QCOMPARE(ToQString(std::u16string(GetFieldText(buffer, kFieldTitle))), QStringLiteral("At the end"));
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }

  // The duplicate check names record 2: the answer decides between writing over
  // it (the order stays), a new record at the drop row, and nothing at all.
  void duplicateCheckAnswerDecides() {
    struct Case {
      const char* name;
      int button;
      int total;
      std::vector<int> order;
      const char16_t* keywordsOf2;
    };
    const Case cases[] = {
        {"replace", kIdVerifyReplace, 5, {1, 2, 3, 4, 5}, u"received"},
        {"accept", kCtlOk, 6, {1, 6, 2, 3, 4, 5}, u""},
        {"reject", kCtlCancel, 5, {1, 2, 3, 4, 5}, u""},
    };
    for (const Case& c : cases) {
      Receiver r;
      QVERIFY(r.Start(5));
      Harness& h = r.h;
      bool asked = false;
      WhenDialog(QStringLiteral("QibVerifyOne"), [&](QDialog* d) {
        asked = true;
        // Neither stop nor jump is offered here.
        QVERIFY(!Ctl<QWidget>(d, kIdVerifyStop)->isVisible());
        Click(d, c.button);
      });
      QVERIFY(DropAtRow(h, 2,
                        TransferText(h.File("Other.qib"), 8, u"Author2 A", u"Title 2", u"J Test 12:2", u"received")));
      QVERIFY2(asked, c.name);
      QVERIFY2(Shown(r.box).empty(), c.name);
      QCOMPARE(h.state.db.list.recordTotal, c.total);
      QCOMPARE(Order(h.state), c.order);
      QCOMPARE(ToQString(Field(h.state, 2, kFieldKeywords)), QString::fromUtf16(c.keywordsOf2));
      if (QTest::currentTestFailed()) qWarning("failed case: %s", c.name);
    }
  }

  // Refusals: nothing is written to the database and the list stays.
  void refusedTextsWriteNothing() {
    struct Case {
      const char* name;
      std::function<std::u16string(Harness&)> text;
      int message;
    };
    const Case cases[] = {
        {"same database", [](Harness& h) {
           return TransferText(h.state.db.file.main.path, 2, u"Author2 A", u"Title 2", u"J Test 12:2");
         },
         kMsgSameDatabaseOrigin},
        {"header without numbers",
         [](Harness&) {
           std::u16string t = TransferText(u"/x/Other.qib", 1, u"X", u"Y", u"Z");
           return t.replace(0, t.find(u"\r\n"), u"TransferFile one two /x/Other.qib");
         },
         kMsgNotStandardUntagged},
        {"header too short", [](Harness&) { return std::u16string(u"TransferFile\r\nA\r\nB\r\n"); },
         kMsgNotStandardUntagged},
    };
    for (const Case& c : cases) {
      Receiver r;
      QVERIFY(r.Start(5));
      Harness& h = r.h;
      const std::string before = ReadAll(h.File("Lib.qib"));
      QVERIFY(DropAtRow(h, 2, c.text(h)));
      QCOMPARE(Shown(r.box), Messages({c.message}));
      QCOMPARE(h.state.db.list.recordTotal, 5);
      QCOMPARE(Order(h.state), (std::vector<int>{1, 2, 3, 4, 5}));
      QVERIFY2(ReadAll(h.File("Lib.qib")) == before, c.name);
      if (QTest::currentTestFailed()) qWarning("failed case: %s", c.name);
    }
  }

  // A database another program holds for writing is open read-only here: a
  // record of another database is refused with message 5, in partial-file mode
  // too, and nothing is written.
  void readOnlyDatabaseStoresNothing() {
    for (bool partial : {false, true}) {
      Receiver r;
      QVERIFY(BuildDatabase(r.h.File("Lib.qib"), NumberedRecords(3)) == 3);
      DatabaseState writer;
      writer.file.chosenPath = r.h.File("Lib.qib");
      QCOMPARE(OpenDatabase(nullptr, writer, 0), kOpenDatabase);
      if (partial) WritePartial(r.h.File("Part.prt"), {1, 3});
      QCOMPARE(r.h.Start({partial ? u"Part.prt" : u"Lib.qib"}), 0);
      QCOMPARE(r.h.state.db.file.main.mode, kBlockModeReadOnly);
      r.h.SizeList(10);
      const std::string before = ReadAll(r.h.File("Lib.qib"));
      QVERIFY(DropAtRow(r.h, 1, TransferText(r.h.File("Other.qib"), 2, u"Guest G", u"Elsewhere", u"J Far 2:3-4")));
      const std::u16string message = LoadMessageText(kMsgReadOnlyFile);
      QCOMPARE(r.box.calls().size(), size_t{1});
      QVERIFY(r.box.calls()[0].text.ends_with(message.substr(message.find(u"%s") + 2)));
      QCOMPARE(r.h.state.db.list.recordTotal, 3);
      QVERIFY(ReadAll(r.h.File("Lib.qib")) == before);
      r.h.frame.reset();
      CloseDatabase(nullptr, writer, kCloseNoQuestions);
    }
  }

  // Partial-file mode: a record of the open database is listed at the drop row
  // and the partial file rewritten at once; one already listed gives message 36;
  // a record of another database is stored and listed.
  void partialModeListsRecordsOfTheOpenDatabase() {
    Receiver r;
    QVERIFY(r.Start(6, {2, 5}));
    Harness& h = r.h;
    ScriptedMessageBox& box = r.box;
    const std::u16string own = h.state.db.file.main.path;

    QVERIFY(DropAtRow(h, 1, TransferText(own, 5, u"Author5 A", u"Title 5", u"J Test 12:5")));
    QCOMPARE(Shown(box), Messages({kMsgRecordAlreadyStored}));
    QCOMPARE(Order(h.state), (std::vector<int>{2, 5}));
    QCOMPARE(PartialNumbers(h.File("Part.prt")), (std::vector<int>{2, 5}));

    box.ClearCalls();
    QVERIFY(DropAtRow(h, 2, TransferText(own, 3, u"Author3 A", u"Title 3", u"J Test 12:3")));
    QVERIFY(Shown(box).empty());
    QCOMPARE(Order(h.state), (std::vector<int>{2, 3, 5}));
    QCOMPARE(h.state.db.list.recordTotal, 6);  // listed, not stored again
    QCOMPARE(PartialNumbers(h.File("Part.prt")), (std::vector<int>{2, 3, 5}));
    QCOMPARE(h.state.db.file.changeFlags & kDbPartialChanged, 0);
    QCOMPARE(int(h.state.db.order.sort.listSorted), 1);

    QVERIFY(DropAtRow(h, 1, TransferText(h.File("Other.qib"), 4, u"Guest G", u"From elsewhere", u"J Far 2:3-4")));
    QVERIFY(Shown(box).empty());
    QCOMPARE(h.state.db.list.recordTotal, 7);
    QCOMPARE(Order(h.state), (std::vector<int>{7, 2, 3, 5}));
    QCOMPARE(PartialNumbers(h.File("Part.prt")), (std::vector<int>{7, 2, 3, 5}));
    QCOMPARE(ToQString(Field(h.state, 7, kFieldTitle)), QStringLiteral("From elsewhere"));
  }

  // A drag of a row out of the list hands the current record's text to the
  // drag; a drag no other list takes leaves the clipboard as it was.
  void dragOutOfTheList() {
    Receiver r;
    ScriptedTimer timer;
    QVERIFY(r.Start(4));
    Harness& h = r.h;
    ScriptedClipboard& clipboard = r.clipboard;
    clipboard.content.has_text = true;
    clipboard.content.text = u"keep me";
    std::vector<std::u16string> sent;
    auto send = h.state.transferCurrentRecord;
    h.state.transferCurrentRecord = [&sent, send] {
      sent.push_back(send());
      return sent.back();
    };
    QWidget* port = h.list()->viewport();
    const int lh = h.list()->cursor().lineHeight;
    const QPoint row2(20, lh + 2);
    SendMouse(port, QEvent::MouseButtonPress, row2, Qt::LeftButton);
    timer.Fire(ToWindowHandle(port), 1);
    SendMouse(port, QEvent::MouseMove, QPoint(-5, lh + 2), Qt::LeftButton);  // out at the side
    SendMouse(port, QEvent::MouseButtonRelease, QPoint(-5, lh + 2), Qt::NoButton);
    QCOMPARE(sent.size(), size_t{1});
    QVERIFY(sent[0].starts_with(u"TransferFile 1 2 " + h.state.db.file.main.path));
    QVERIFY(sent[0].find(u"Title 2") != std::u16string::npos);
    QCOMPARE(clipboard.content.text, std::u16string(u"keep me"));
    QCOMPARE(clipboard.set_calls, 0);
    QCOMPARE(Order(h.state), (std::vector<int>{1, 2, 3, 4}));  // not a move of rows
    QVERIFY(Shown(r.box).empty());
  }

  // Command 82 in partial-file mode: the number proposed from the clipboard or
  // typed joins the list at the current row or at the end, and the partial file
  // is rewritten; a number already listed gives message 200.
  void insertByIdInPartialMode() {
    Receiver r;
    QVERIFY(r.Start(6, {2, 5}));
    Harness& h = r.h;
    ScriptedMessageBox& box = r.box;
    ScriptedClipboard& clipboard = r.clipboard;
    QVERIFY(h.frame->action(kCmdAddById) != nullptr);

    clipboard.content.has_text = true;
    clipboard.content.text = u"[#4] Author4 A";
    WhenDialog(QStringLiteral("QibInsRecord"), [](QDialog* d) {
      QCOMPARE(Ctl<QLineEdit>(d, kIdInsertNumber)->text(), QStringLiteral("4"));
      Click(d, kIdInsertAtEnd);
      Click(d, kCtlOk);
    });
    h.frame->routeCommand(kCmdAddById);
    QCOMPARE(Order(h.state), (std::vector<int>{2, 5, 4}));
    QCOMPARE(PartialNumbers(h.File("Part.prt")), (std::vector<int>{2, 5, 4}));

    // By the Insert key, typed, at the current row.
    h.list()->SetCurrentRow(2, kRowSilent);
    clipboard.content.has_text = false;
    WhenDialog(QStringLiteral("QibInsRecord"), [](QDialog* d) {
      Ctl<QLineEdit>(d, kIdInsertNumber)->setText(QStringLiteral("6"));
      Click(d, kIdInsertAtCurrent);
      Click(d, kCtlOk);
    });
    QTest::keyClick(h.list(), Qt::Key_Insert);
    QCOMPARE(Order(h.state), (std::vector<int>{2, 6, 5, 4}));
    QCOMPARE(PartialNumbers(h.File("Part.prt")), (std::vector<int>{2, 6, 5, 4}));
    QCOMPARE(h.state.db.file.changeFlags & kDbPartialChanged, 0);
    QVERIFY(Shown(box).empty());

    WhenDialog(QStringLiteral("QibInsRecord"), [](QDialog* d) {
      Ctl<QLineEdit>(d, kIdInsertNumber)->setText(QStringLiteral("5"));
      Click(d, kCtlOk);
    });
    h.frame->routeCommand(kCmdAddById);
    QCOMPARE(Shown(box), Messages({kMsgRecordInPartialFile}));
    QCOMPARE(PartialNumbers(h.File("Part.prt")), (std::vector<int>{2, 6, 5, 4}));
  }
};

QTEST_MAIN(RecordDropTest)
#include "qttest_recorddrop.moc"
