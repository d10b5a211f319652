// Record plug-ins through the program's windows, by control ids, with the fake
// record plug-in in the program's Plugin folder: list commands 166-168 behind
// QibWarning and QibGetDllFunction over 25 selected rows of 100, the record
// window's run on its record (and message 314 on a new record), and the
// list-format sheet's button 412 choosing a plug-in into the format; and the
// record window's utility plug-in (command 160) with the fake utility plug-in.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "core/messageids.h"
#include "core/messages.h"
#include "export/ui/exportdialogs.h"
#include "format/ui/formateditor.h"
#include "import/pluginconst.h"
#include "platform/clock.h"
#include "platform/progress.h"
#include "platform/scripted_hooks.h"
#include "shell/commandids.h"
#include "shell/fieldeditui.h"
#include "shell/record.h"
#include "storage/recordstore.h"
#include "tests/plugins/plugin_test_util.h"
#include "tests/qt_screenshots.h"
#include "tests/shell/shell_fixture.h"

using namespace qib;
using namespace qib::testing;

class RecordPluginsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::PluginFolder> plugins_;
  std::unique_ptr<ScriptedMessageBox> box_;
  std::unique_ptr<Harness> h_;

  void StartWith(int records) {
    QCOMPARE(BuildDatabase(h_->File("Rec.qib"), NumberedRecords(records)), records);
    h_->state.pluginProgramFolder = FromUtf8(plugins_->ProgramPath());
    QCOMPARE(h_->Start({u"Rec.qib"}), 0);
    QCOMPARE(h_->list()->rowCount(), records);
  }
  std::u16string StoredTitle(int record) {
    RecordBuffer b;
    if (ReadRecord(h_->state.db, b, record) != 0) return u"<unreadable>";
    return std::u16string(GetFieldText(b, kFieldTitle));
  }
  std::vector<std::u16string> Shown() const {
    std::vector<std::u16string> texts;
    for (const auto& call : box_->calls()) texts.push_back(call.text);
    return texts;
  }
  static QStringList Items(QDialog* d) {
    QStringList items;
    auto* list = Ctl<QListWidget>(d, kCtlPluginList);
    for (int i = 0; list != nullptr && i < list->count(); ++i) items << list->item(i)->text();
    return items;
  }
  QibRecord* Record() const { return qobject_cast<QibRecord*>(h_->frame->recordWindow()); }
  // The record frame with a dialog drawn over it where it stands on the screen.
  static QPixmap Over(QWidget* below, QWidget* above) {
    QPixmap picture = below->grab();
    QPainter painter(&picture);
    painter.drawPixmap(above->mapToGlobal(QPoint(0, 0)) - below->mapToGlobal(QPoint(0, 0)), above->grab());
    return picture;
  }

 private slots:
  void init() {
    SetClockHook([] { return LocalTime{2024, 5, 1}; });
    plugins_ = std::make_unique<test::PluginFolder>();
    box_ = std::make_unique<ScriptedMessageBox>();
    h_ = std::make_unique<Harness>();
  }
  void cleanup() {
    h_.reset();
    box_.reset();
    plugins_.reset();
    SetClockHook({});
  }

  void listCommandsOfferTheirCategoryAndCorrectTheSelection() {
    plugins_->Install("fake_recordplugin", "Plugin", "Authors");
    plugins_->Install("fake_recordplugin", "Plugin", "Source");
    plugins_->Install("fake_recordplugin", "Plugin", "Other");
    plugins_->Install("fake_recordplugin_nocat", "Plugin", "Plain");
    plugins_->Script("Authors.category=1");
    plugins_->Script("Source.category=3");
    plugins_->Script("Other.category=2");
    plugins_->Script("Other.upper2=1");
    StartWith(100);
    for (int row = 4; row <= 100; row += 4) h_->list()->ToggleSelectionAt(row, false);
    QCOMPARE(h_->state.db.list.selectedCount, 25);

    const struct {
      int command;
      QStringList listed;
    } cases[] = {{kCmdPluginAuthors, {QStringLiteral("Fake Authors")}},
                 {kCmdPluginSource, {QStringLiteral("Fake Source")}}};
    for (const auto& c : cases) {
      bool chooser = false;
      WhenDialog(QStringLiteral("QibWarning"), [&](QDialog* w) {
        WhenDialog(QStringLiteral("QibGetDllFunction"), [&](QDialog* d) {
          chooser = true;
          QCOMPARE(Items(d), c.listed);
          QCOMPARE(Ctl<QListWidget>(d, kCtlPluginList)->currentRow(), 0);
          QVERIFY(!Ctl<QCheckBox>(d, kCtlSetOptionsFirst)->isChecked());
          QCOMPARE(Ctl<QPushButton>(d, kCtlOk)->text(), QString::fromUtf16(kRunButtonText));
          Click(d, kCtlCancel);
        });
        Click(w, kCtlOk);
      });
      h_->list()->onCommand(c.command);
      QVERIFY(chooser);
    }
    QVERIFY(Shown().empty());

    ScriptedProgress progress;
    WhenDialog(QStringLiteral("QibWarning"), [&](QDialog* w) {
      WhenDialog(QStringLiteral("QibGetDllFunction"), [&](QDialog* d) {
        QCOMPARE(Items(d), QStringList{QStringLiteral("Fake Other")});
        Click(d, kCtlOk);
      });
      Click(w, kCtlOk);
    });
    h_->list()->onCommand(kCmdPluginOther);
    QCOMPARE(Shown(), std::vector<std::u16string>{FormatMessageText(LoadMessageText(kMsgPluginCorrected), {25})});
    QCOMPARE(progress.Positions().back(), 100);
    QCOMPARE(progress.Positions().size(), size_t{11});
    for (int row : {3, 4, 5, 100}) {
      const int record = h_->state.db.list.order[static_cast<size_t>(row)];
      const std::u16string n = FromUtf8(std::to_string(row));
      QCOMPARE(StoredTitle(record), (row % 4 == 0 ? u"TITLE " : u"Title ") + n);
    }
  }

  void recordWindowRunsOnItsRecordAndShowsItAgain() {
    plugins_->Install("fake_recordplugin", "Plugin", "Other");
    plugins_->Script("Other.upper2=1");
    StartWith(5);
    h_->list()->SetCurrentRow(2, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibRecord* record = Record();
    QVERIFY(record != nullptr);
    const int number = h_->state.db.list.order[2];
    WhenDialog(QStringLiteral("QibGetDllFunction"), [](QDialog* d) { Click(d, kCtlOk); });
    record->RunCommand(kCmdPluginOther);
    QVERIFY(Shown().empty());  // no warning box, no count message for one record
    QCOMPARE(StoredTitle(number), std::u16string(u"TITLE 2"));
    QCOMPARE(ControlText(record->GetFieldEditWindow(kFieldTitle)), QStringLiteral("TITLE 2"));
    QCOMPARE(record->editBuffer().recordNumber, number);
    QCOMPARE(record->savedBuffer().recordNumber, number);
    QCOMPARE(std::u16string(GetFieldText(record->savedBuffer(), kFieldTitle)), std::u16string(u"TITLE 2"));
    QCOMPARE(record->editBuffer().changed, 0);

    // A new record has no number: message 314 and nothing runs.
    record->RunCommand(kCmdNewRecord);
    plugins_->ClearLog();
    record->RunCommand(kCmdPluginOther);
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgRecordIdNotYetFixed)});
    QVERIFY(plugins_->Log().empty());
  }

  // The utility plug-in (command 160): the chooser and the plug-in belong to
  // the record window, which stays in front of the list window and shows the
  // record the plug-in rewrote.
  void utilityChooserAndPluginBelongToTheRecordWindow() {
    plugins_->Install("fake_utility", "Utility", "Lookup");
    plugins_->Script("Lookup.set2=Looked-up title");
    StartWith(3);
    h_->list()->SetCurrentRow(2, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibRecord* record = Record();
    QVERIFY(record != nullptr);
    QWidget* recordFrame = record->window();
    QVERIFY(recordFrame != h_->frame.get());
    recordFrame->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), recordFrame);

    // The chooser: over the record window, which owns it, the only plug-in
    // listed; its options asked first, so the plug-in too gets the owner.
    QWidget* chooserOwner = nullptr;
    QWindow* chooserParent = nullptr;
    int listed = 0;
    WhenDialog(QStringLiteral("QibGetDllFunction2"), [&](QDialog* d) {
      chooserOwner = d->parentWidget() != nullptr ? d->parentWidget()->window() : nullptr;
      chooserParent = d->windowHandle() != nullptr ? d->windowHandle()->transientParent() : nullptr;
      listed = Ctl<QListWidget>(d, kCtlPluginList)->count();
      QVERIFY(Over(recordFrame, d).save(ScreenshotPath(QStringLiteral("utility_chooser_over_record_window.png"))));
      Ctl<QCheckBox>(d, kCtlSetOptionsFirst)->setChecked(true);
      Click(d, kCtlOk);
    });
    record->RunCommand(kCmdUtilityPlugin);
    QCOMPARE(listed, 1);
    QCOMPARE(chooserOwner, recordFrame);
    QCOMPARE(chooserParent, recordFrame->windowHandle());
    const std::vector<std::string> options = plugins_->LogOf("Lookup Option");
    QCOMPARE(options.size(), size_t{1});
    QCOMPARE(QString::fromStdString(options.front()), QStringLiteral("Lookup Option owner mode=1 stored=0"));

    // After the plug-in: nothing of the run brought the list window forward (the
    // test platform has no window manager to hand the activation back to the
    // chooser's owner), the record window is enabled again and shows the
    // rewritten Title, left to be saved.
    QVERIFY(QApplication::activeWindow() != h_->frame.get());
    QVERIFY(!h_->frame->isActiveWindow());
    QVERIFY(recordFrame->isEnabled() && recordFrame->isVisible());
    QCOMPARE(ControlText(record->GetFieldEditWindow(kFieldTitle)), QStringLiteral("Looked-up title"));
    QVERIFY(record->editBuffer().changed != 0);
    QVERIFY(box_->calls().empty());
  }
  void formatPageButtonChoosesAPlugin() {
    plugins_->Install("fake_recordplugin", "Plugin", "Upper");
    plugins_->Install("fake_recordplugin_nocat", "Plugin", "Plain");
    StartWith(3);
    QString shownName;
    bool loaded = false;
    WhenDialog(QStringLiteral("QibExport"), [&](QDialog* e) {
      WhenDialog(QStringLiteral("QibListFormatSheet"), [&](QDialog* sheet) {
        WhenDialog(QStringLiteral("QibGetDllFunction"), [](QDialog* d) {
          QCOMPARE(Items(d), (QStringList{QStringLiteral("Fake Plain"), QStringLiteral("Fake Upper")}));
          QCOMPARE(Ctl<QPushButton>(d, kCtlOk)->text(), QString::fromUtf16(kSelectButtonText));
          Ctl<QListWidget>(d, kCtlPluginList)->setCurrentRow(1);
          Click(d, kCtlOk);
        });
        Click(sheet, kIdRecordPlugin);
        shownName = Ctl<QLabel>(sheet, kIdRecordPluginName)->text();
        loaded = h_->state.recordPluginOutput && h_->state.recordPluginOutput->loaded;
        Click(sheet, kCtlCancel);
      });
      Click(e, kIdExportFormatSheet);
      Click(e, kCtlCancel);
    });
    h_->list()->onCommand(kCmdExport);
    QCOMPARE(shownName, QStringLiteral("Upper"));
    QVERIFY(loaded);  // loaded afresh for the previews
    QVERIFY(!h_->state.recordPluginOutput->loaded);  // and unloaded with the sheet
    QCOMPARE(plugins_->LogOf("Upper Option").size(), size_t{1});
  }
};

QTEST_MAIN(RecordPluginsTest)
#include "qttest_recordplugins.moc"
