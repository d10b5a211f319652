// The utility plug-in through the record window (command 160), with the fake
// utility plug-in in the program's Utility folder: the chooser and the plug-in
// belong to the record window, which stays in front of the list window and
// shows the record the plug-in rewrote.
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPainter>
#include <QtTest>
#include <memory>

#include "import/pluginconst.h"
#include "platform/clock.h"
#include "platform/scripted_hooks.h"
#include "shell/commandids.h"
#include "shell/fieldeditui.h"
#include "shell/record.h"
#include "tests/plugins/plugin_test_util.h"
#include "tests/qt_screenshots.h"
#include "tests/shell/shell_fixture.h"

using namespace qib;
using namespace qib::testing;

class UtilityPluginTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::PluginFolder> plugins_;
  std::unique_ptr<ScriptedMessageBox> box_;
  std::unique_ptr<Harness> h_;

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

  void recordWindowOwnsTheChooserAndStaysInFront() {
    plugins_->Install("fake_utility", "Utility", "Lookup");
    plugins_->Script("Lookup.set2=Looked-up title");
    QCOMPARE(BuildDatabase(h_->File("Util.qib"), NumberedRecords(3)), 3);
    h_->state.pluginProgramFolder = FromUtf8(plugins_->ProgramPath());
    QCOMPARE(h_->Start({u"Util.qib"}), 0);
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
};

QTEST_MAIN(UtilityPluginTest)
#include "qttest_utilityplugin.moc"
