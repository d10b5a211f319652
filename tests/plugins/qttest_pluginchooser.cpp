// The plug-in choosers driven by control ids: the download chooser's preselection,
// double-click as OK, the set-options-first box, and the utility chooser's
// help-first box, each through the engine's chooser hook.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "core/ui/dialogids.h"
#include "import/pluginconst.h"
#include "import/ui/pluginchooser.h"
#include "tests/qt_dialog_driver.h"

using namespace qib;
using qib::testing::ModalDriver;

// Drives RunPluginChooser through the hook that initTestCase installs, answering each chooser
// dialog by control id through the modal driver.
class PluginChooserTest : public QObject {
  Q_OBJECT

  std::vector<PluginListEntry> Entries() {
    // Three entries, Alpha, Beta and Gamma. Each one's list row shows its description text, not
    // its base name.
    std::vector<PluginListEntry> entries(3);
    const char16_t* names[] = {u"Alpha", u"Beta", u"Gamma"};
    for (int i = 0; i < 3; ++i) {
      entries[static_cast<size_t>(i)].baseName = names[i];
      entries[static_cast<size_t>(i)].description = std::u16string(u"Describes ") + names[i];
    }
    return entries;
  }

 private slots:
  void initTestCase() { InstallPluginChooser(); }

  // With preselection 1 the download chooser opens on row 1. It has a set-options-first box,
  // unticked, and no help-first box.
  void downloadChooserDoubleClickChoosesTheRow() {
    auto entries = Entries();
    ModalDriver driver;
    driver.On("QibDownloadDll", [](QWidget* d) {
      QCOMPARE(d->windowTitle(), QString::fromUtf16(kDownloadChooserTitle));
      auto* list = FindControl<QListWidget>(d, kCtlPluginList);
      QCOMPARE(list->currentRow(), 1);
      QCOMPARE(list->item(2)->text(), QString("Describes Gamma"));
      auto* options = FindControl<QCheckBox>(d, kCtlSetOptionsFirst);
      QVERIFY(!options->isChecked());
      QVERIFY(FindControl<QWidget>(d, kCtlHelpFirst) == nullptr);
      options->click();
      list->setCurrentRow(2);
      // A double-click on row 2 acts as OK. The answer carries index 2 and the ticked options box.
      emit list->itemDoubleClicked(list->item(2));
    });
    PluginChooserAnswer a = RunPluginChooser(nullptr, {PluginFamily::kDownload, &entries, 1});
    QCOMPARE(a.index, 2);
    QVERIFY(a.setOptionsFirst);
    QVERIFY(!a.helpFirst);
  }

  // The utility chooser opens on row 0 and has a help-first box. Ticking it and pressing OK
  // returns index 0 with helpFirst set.
  void utilityChooserHelpFirstAndCancel() {
    auto entries = Entries();
    ModalDriver driver;
    driver.On("QibGetDllFunction2", [](QWidget* d) {
      QCOMPARE(FindControl<QListWidget>(d, kCtlPluginList)->currentRow(), 0);
      FindControl<QCheckBox>(d, kCtlHelpFirst)->click();
      FindControl<QPushButton>(d, kCtlOk)->click();
    });
    // The second handler answers the second run. Cancel there yields index -1.
    driver.On("QibGetDllFunction2", [](QWidget* d) { FindControl<QPushButton>(d, kCtlCancel)->click(); });
    PluginChooserAnswer a = RunPluginChooser(nullptr, {PluginFamily::kUtility, &entries, 0});
    QCOMPARE(a.index, 0);
    QVERIFY(a.helpFirst);
    QVERIFY(!a.setOptionsFirst);
    QCOMPARE(RunPluginChooser(nullptr, {PluginFamily::kUtility, &entries, 0}).index, -1);
  }
};

QTEST_MAIN(PluginChooserTest)
#include "qttest_pluginchooser.moc"
