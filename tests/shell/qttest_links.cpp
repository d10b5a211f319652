// Links of records in the running program on the offscreen platform: the link
// dialog QibLink (registering puts a link first, deleting removes its Memo line,
// the option texts), QibSetLinkOption's enabling, command 179's short form, a
// file dropped on a list row while the record window holds an edit, and a
// screenshot of QibLink.
#include <QCheckBox>
#include <QAbstractScrollArea>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "core/messages.h"
#include "platform/keymodifiers.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "platform/spawn.h"
#include "shell/commandids.h"
#include "shell/fieldeditui.h"
#include "shell/linkdialogs.h"
#include "shell/record.h"
#include "tests/platform/fake_opener.h"
#include "tests/platform/processes.h"
#include "tests/shell/record_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/qt_screenshots.h"

using namespace qib;
using namespace qib::testing;

namespace {

std::vector<std::u16string> Shown(const ScriptedMessageBox& box) {
  std::vector<std::u16string> texts;
  for (const auto& call : box.calls()) texts.push_back(call.text);
  return texts;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::u16string Memo(ShellState& s, int record) {
  RecordBuffer buffer;
  if (ReadRecord(s.db, buffer, record) < 0) return u"<unreadable>";
  return std::u16string(GetFieldText(buffer, kFieldMemo));
}

}  // namespace

class LinkDialogTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Harness> h_;
  std::unique_ptr<ScriptedMessageBox> box_;

  std::string Native(const std::string& name) const { return ToUtf8(h_->File(name)); }

  // The program on a fresh "Test" database (8 records, record 3 deleted).
  void StartOnTest() {
    StartOnRecordTestDatabase(h_);
  }
  QibRecord* Record() const { return qobject_cast<QibRecord*>(h_->frame->recordWindow()); }

 private slots:
  void init() { box_ = std::make_unique<ScriptedMessageBox>(); }
  void cleanup() {
    h_.reset();
    box_.reset();
  }

  // Registering puts the link first; the old first link is second; deleting
  // removes its Memo line; the option texts of LinkOption 3.
  void registerAndDelete() {
    StartOnTest();
    WriteFile(Native("in/paper.pdf"), "%PDF paper");
    RecordBuffer record;
    QCOMPARE(ReadRecord(h_->state.db, record, 7), 0);
    SetRecordField(record, u"LINK:old.pdf\r\nnotes", kFieldMemo);
    bool checked = false;
    WhenDialog(QStringLiteral("QibLink"), [&](QDialog* d) {
      QCOMPARE(Ctl<QLabel>(d, kCtlLinkNameText)->text(), QStringLiteral("固有ﾌｧｲﾙ名に変更"));
      QCOMPARE(Ctl<QLabel>(d, kCtlLinkFolderText)->text(), QStringLiteral("文献ﾌｧｲﾙに付属するﾌｫﾙﾀﾞに保存"));
      QCOMPARE(Ctl<QLabel>(d, kCtlLinkSourceText)->text(), QStringLiteral("そのまま保存する"));
      QCOMPARE(Ctl<QLabel>(d, kCtlLinkUniqueName)->text(), QStringLiteral("Test00007"));
      QVERIFY(QPixmap(d->grab()).save(ScreenshotPath(QStringLiteral("QibLink.png"))));
      auto* list = Ctl<QListWidget>(d, kCtlLinkList);
      QCOMPARE(list->count(), 1);
      Ctl<QLineEdit>(d, kCtlLinkEdit)->setText(ToQString(h_->File("in/paper.pdf")));
      Click(d, kCtlLinkRegister);
      QCOMPARE(list->count(), 2);
      QCOMPARE(list->item(0)->text(), QStringLiteral("Test00007.pdf"));
      QCOMPARE(list->item(1)->text(), QStringLiteral("old.pdf"));
      QCOMPARE(list->currentRow(), 0);
      QVERIFY(Ctl<QLineEdit>(d, kCtlLinkEdit)->text().isEmpty());
      // Delete the old link: Yes removes its line.
      list->setCurrentRow(1);
      box_->Answer(kIdYes);
      Click(d, kCtlLinkDelete);
      QCOMPARE(list->count(), 1);
      QCOMPARE(list->currentRow(), 0);
      checked = true;
      d->reject();
    });
    QCOMPARE(ShowRecordLinks(h_->frame.get(), h_->state, record, false), 1);
    QVERIFY(checked);
    QCOMPARE(std::u16string(GetFieldText(record, kFieldMemo)), std::u16string(u"LINK:Test00007.pdf\r\nnotes"));
    QCOMPARE(ReadAll(Native("Test/Test00007.pdf")), std::string("%PDF paper"));
    // The attached folder was made after message 204.
    QCOMPARE(Shown(*box_), (std::vector<std::u16string>{
                               FormatMessageText(LoadMessageText(kMsgCreateFolder), {h_->File("Test")}),
                               LoadMessageText(kMsgDeleteLink)}));
  }

  // The delete choices follow the name and folder choices.
  void optionEnabling() {
    DatabaseFile db;
    db.folder = u"/d";
    db.title = u"Test";
    QibSetLinkOption dialog(nullptr, db, 0, {});
    std::array<QRadioButton*, 3> deleteChoices{Ctl<QRadioButton>(&dialog, kCtlLinkKeepSource),
                                               Ctl<QRadioButton>(&dialog, kCtlLinkDeleteSource),
                                               Ctl<QRadioButton>(&dialog, kCtlLinkAskSource)};
    auto enabled = [&] {
      return deleteChoices[0]->isEnabled() && deleteChoices[1]->isEnabled() && deleteChoices[2]->isEnabled();
    };
    QVERIFY(!deleteChoices[0]->isEnabled() && !deleteChoices[1]->isEnabled() && !deleteChoices[2]->isEnabled());
    Ctl<QRadioButton>(&dialog, kCtlLinkUnique)->click();
    QVERIFY(enabled());
    Ctl<QRadioButton>(&dialog, kCtlLinkAskSource)->click();
    QCOMPARE(dialog.Value(), 13);
    Ctl<QRadioButton>(&dialog, kCtlLinkKeepName)->click();
    QVERIFY(!enabled());
    QCOMPARE(dialog.Value(), 0);
    Ctl<QRadioButton>(&dialog, kCtlLinkAttached)->click();
    QVERIFY(enabled());
    QVERIFY(Ctl<QRadioButton>(&dialog, kCtlLinkKeepSource)->isChecked());
    QCOMPARE(dialog.Value(), 2);
    QibSetLinkOption fifteen(nullptr, db, 15, {});
    QCOMPARE(fifteen.Value(), 15);
  }

  // Command 179 with Shift: no link gives 303; a single link is opened at once.
  void shortFormOfCommand179() {
    StartOnTest();
    h_->list()->SetCurrentRow(6, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibRecord* record = Record();
    QVERIFY(record != nullptr);
    QCOMPARE(record->editBuffer().recordNumber, 7);
    ScriptedKeyModifiers shift(kModifierShift);
    ScriptedLauncher launcher;
    record->RunCommand(kCmdLinks);
    QCOMPARE(Shown(*box_), std::vector<std::u16string>{LoadMessageText(kMsgNoLinks)});
    QVERIFY(launcher.calls().empty());
    SetRecordField(record->editBuffer(), u"LINK:https://example.org/paper", kFieldMemo);
    QCOMPARE(record->SaveEditedRecordIfModified(0), 1);
    box_->ClearCalls();
    record->RunCommand(kCmdLinks);
    QVERIFY(box_->calls().empty());
    QCOMPARE(launcher.calls().size(), size_t{1});
    QCOMPARE(launcher.calls()[0].target, std::u16string(u"https://example.org/paper"));
  }

  // A file dropped on the row the record window shows while its Title is edited:
  // the record window saves first (message 15, Yes), the link is written, and the
  // window rereads the record, so the disk keeps both.
  void dropOnTheRowBeingEdited() {
    StartOnTest();
    std::filesystem::create_directories(Native("Test"));
    WriteFile(Native("in/paper.pdf"), "%PDF dropped");
    h_->SizeList(10);
    h_->list()->SetCurrentRow(6, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibRecord* record = Record();
    QVERIFY(record != nullptr);
    QWidget* title = record->GetFieldEditWindow(kFieldTitle);
    title->setFocus();
    record->SetFocusedField(title);
    SetControlText(title, QStringLiteral("Seventh title, edited"));
    box_->Answer(kIdYes);
    QWidget* port = h_->list()->viewport();
    const int lh = h_->list()->cursor().lineHeight;
    const QPoint at(20, (6 - h_->list()->cursor().topRow) * lh + lh / 2);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(ToQString(h_->File("in/paper.pdf")))});
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE(Memo(h_->state, 7), std::u16string(u"LINK:Test00007.pdf\r\n"));
    QCOMPARE(Shown(*box_), std::vector<std::u16string>{LoadMessageText(kMsgSaveChangedRecord)});
    RecordBuffer stored;
    QCOMPARE(ReadRecord(h_->state.db, stored, 7), 0);
    QCOMPARE(std::u16string(GetFieldText(stored, kFieldTitle)), std::u16string(u"Seventh title, edited"));
    QCOMPARE(ControlText(record->GetFieldEditWindow(kFieldMemo)), QStringLiteral("LINK:Test00007.pdf\n"));
    QCOMPARE(record->editBuffer().changed, 0);
    QCOMPARE(ReadAll(Native("Test/Test00007.pdf")), std::string("%PDF dropped"));
    // Closing the record window writes nothing over the link.
    h_->frame->CloseRecordFrame();
    QCOMPARE(Memo(h_->state, 7), std::u16string(u"LINK:Test00007.pdf\r\n"));
  }

  // A file dropped on a field of the record window becomes a link in its Memo.
  void dropOnAField() {
    StartOnTest();
    std::filesystem::create_directories(Native("Test"));
    WriteFile(Native("in/fig.png"), "png");
    h_->list()->SetCurrentRow(6, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibRecord* record = Record();
    QVERIFY(record != nullptr);
    record->LinkDroppedFile(ToQString(h_->File("in/fig.png")));
    QCOMPARE(std::u16string(GetFieldText(record->editBuffer(), kFieldMemo)), std::u16string(u"LINK:Test00007.png\r\n"));
    QVERIFY((record->editBuffer().changed & (1 << kFieldMemo)) != 0);
    QCOMPARE(ReadAll(Native("Test/Test00007.png")), std::string("png"));
    // A double-clicked link line opens it; any other line is left to the edit.
    ScriptedLauncher launcher;
    QVERIFY(record->OpenMemoLine(QStringLiteral("LINK:Test00007.png ")));
    QCOMPARE(launcher.calls().size(), size_t{1});
    QCOMPARE(launcher.calls()[0].target, h_->File("Test/Test00007.png"));
    QVERIFY(!record->OpenMemoLine(QStringLiteral("plain words")));
  }

  // A link opened from the link dialog: the dialog closes at once while the
  // opener still runs, and when the opener fails two seconds later message 234
  // comes then, owned by no window since the dialog that opened the link has gone.
  void aLinkWhoseOpenerFailsLaterShowsMessage234() {
    StartOnTest();
    WriteFile(Native("Test/paper.pdf"), "%PDF paper");
    RecordBuffer record;
    QCOMPARE(ReadRecord(h_->state.db, record, 7), 0);
    SetRecordField(record, u"LINK:paper.pdf\r\n", kFieldMemo);
    FakeOpener opener(3, 2);
    bool opened = false;
    WhenDialog(QStringLiteral("QibLink"), [&](QDialog* d) {
      opened = true;
      d->accept();  // 実行: opens the selected link
    });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(ShowRecordLinks(h_->frame.get(), h_->state, record, false), 0);
    const qint64 closedMs = clock.elapsed();
    QVERIFY(opened);
    QVERIFY2(!ProcessesWithEnvironment(opener.environmentEntry()).empty(), "the dialog waited for the opener");
    QVERIFY(box_->calls().empty());
    QTRY_COMPARE_WITH_TIMEOUT(box_->calls().size(), size_t{1}, 15000);
    qInfo("link: the dialog closed after %lld ms, message 234 after %lld ms", static_cast<long long>(closedMs),
          static_cast<long long>(clock.elapsed()));
    QCOMPARE(box_->calls()[0].text, LoadMessageText(kMsgCouldNotRun));
    QVERIFY(box_->calls()[0].owner == nullptr);
    QCOMPARE(QString::fromStdString(opener.argument()),
             QString::fromStdString(FileUrl(Native("Test/paper.pdf"))));
  }

  // A double-click in the Memo field on its link line opens the link.
  void memoDoubleClick() {
    StartOnTest();
    std::filesystem::create_directories(Native("Test"));
    WriteFile(Native("Test/Test00007.pdf"), "pdf");
    h_->state.switches.showMemo = 3;
    h_->list()->SetCurrentRow(6, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibRecord* record = Record();
    QVERIFY(record != nullptr);
    // Tall enough for the Memo field to have its own row (a shorter record frame
    // shows it in the panel, behind its button).
    QibPopup* popup = h_->frame->recordFrame();
    popup->resize(popup->width(), 700);
    QTRY_COMPARE(popup->height(), 700);
    SetRecordField(record->editBuffer(), u"LINK:Test00007.pdf\r\nplain words", kFieldMemo);
    QCOMPARE(record->SaveEditedRecordIfModified(0), 1);
    record->ShowRecordFieldTexts(kFieldMemo);
    auto* memo = qobject_cast<QAbstractScrollArea*>(record->GetFieldEditWindow(kFieldMemo));
    QVERIFY(memo != nullptr);
    QTRY_VERIFY(memo->isVisible());
    ScriptedLauncher launcher;
    const int lineHeight = memo->fontMetrics().lineSpacing();
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, lineHeight / 2 + 2));
    QCOMPARE(launcher.calls().size(), size_t{1});
    QCOMPARE(launcher.calls()[0].target, h_->File("Test/Test00007.pdf"));
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, lineHeight + lineHeight / 2 + 2));
    QCOMPARE(launcher.calls().size(), size_t{1});
    QVERIFY(box_->calls().empty());
  }
};

QTEST_MAIN(LinkDialogTest)
#include "qttest_links.moc"
