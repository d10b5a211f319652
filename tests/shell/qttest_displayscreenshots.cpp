// Pictures of the display settings for a person to look at: the frame with its
// toolbar, column header and status bar over the ruled background, the record
// frame with its toolbar, and the background and selection-colour dialogs, saved
// as PNG files in screenshots/ of the test build folder.
#include <QDir>
#include <QPixmap>
#include <QtTest>

#include "platform/scripted_hooks.h"
#include "shell/commandids.h"
#include "shell/displaydialogs.h"
#include "tests/shell/shell_fixture.h"
#include "tests/qt_screenshots.h"

using namespace qib;
using namespace qib::testing;

namespace {

// Four records that mix Japanese and Latin text, with and without a list field, plus one year with
// a letter suffix. The screenshots therefore show both scripts and both forms of year.
std::vector<Fields> MixedRecords() {
  return {
      {{kFieldAuthors, u"山田太郎，佐藤花子"}, {kFieldList, u"Yamada T, Sato H"}, {kFieldTitle, u"日本語の文献管理について"},
       {kFieldYear, u"2008"}, {kFieldSource, u"情報処理 49:1021-1030"}},
      {{kFieldAuthors, u"Smith JA, Brown K"}, {kFieldTitle, u"Reference managers for researchers"},
       {kFieldYear, u"1999a"}, {kFieldSource, u"J Biol Chem 278:1234-1240"}},
      {{kFieldAuthors, u"鈴木一郎"}, {kFieldList, u"Suzuki I"}, {kFieldTitle, u"引用文献リストの自動作成"},
       {kFieldYear, u"2005"}, {kFieldSource, u"図書館雑誌 99:55-60"}},
      {{kFieldAuthors, u"Garcia M, Lee K, Chen W"}, {kFieldTitle, u"Citation styles across disciplines"},
       {kFieldYear, u"2003"}, {kFieldSource, u"Scientometrics 57:21-30"}},
  };
}

}  // namespace

class DisplayScreenshotTest : public QObject {
  Q_OBJECT

 private slots:
  void frameBarsAndDialogs() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), MixedRecords()) == 4);
    // Selects the grid background and three selection buffers for the pictures.
    h.Set(u"DiplayOption", u"ListPattern", u"1");
    h.Set(u"SelectOption", u"SelectBufferNumber", u"3");
    // A fixed line height keeps the row positions in the pictures the same whatever font the
    // platform offers.
    h.state.lineHeightOverride = 20;
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    h.frame->resize(900, 420);
    // Row 2 is made current so the picture shows a current row.
    h.list()->SetCurrentRow(2, 0);
    // The selection count is set to 0 so the status bar shows none.
    h.state.db.list.selectedCount = 0;
    QVERIFY(SaveScreenshot(h.frame.get(), QStringLiteral("frame_bars_pattern1.png")));
    h.list()->onCommand(kCmdCurrentRecord);
    QVERIFY(h.frame->recordFrame() != nullptr);
    QVERIFY(SaveScreenshot(h.frame->recordFrame(), QStringLiteral("record_frame_toolbar.png")));
    // The record frame is closed and events are processed, so it is gone before the dialogs are
    // shot.
    h.frame->CloseRecordFrame();
    QCoreApplication::processEvents();
    struct Shot {
      int command;
      const char* templateName;
      const char* file;
    };
    // Each command opens its dialog. The handler saves the picture and rejects the dialog, so the
    // command returns before the next one runs.
    for (Shot shot : {Shot{kCmdBackground, "QibSetListPattern", "qibsetlistpattern.png"},
                      Shot{kCmdSelectColors, "QibSetSelectColor", "qibsetselectcolor.png"},
                      Shot{kCmdShowMemo, "QibSetMemoDisplay", "qibsetmemodisplay.png"},
                      Shot{kCmdTitleBar, "QibSetTitleBar", "qibsettitlebar.png"}}) {
      // saved stays false if the dialog never opened. QVERIFY2 then fails and names the file.
      bool saved = false;
      const QString file = QString::fromLatin1(shot.file);
      WhenDialog(QString::fromLatin1(shot.templateName), [&saved, file](QDialog* d) {
        saved = SaveScreenshot(d, file);
        d->reject();
      });
      h.frame->routeCommand(shot.command);
      QVERIFY2(saved, shot.file);
    }
  }
};

QTEST_MAIN(DisplayScreenshotTest)
#include "qttest_displayscreenshots.moc"
