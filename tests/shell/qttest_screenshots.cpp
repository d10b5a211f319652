// Pictures of the program for a person to look at: the empty frame, the frame
// listing Japanese and English records, and the layout, jump and about dialogs,
// saved as PNG files in screenshots/ of the test build folder.
#include <QDir>
#include <QPixmap>
#include <QtTest>

#include "shell/commandids.h"
#include "platform/scripted_hooks.h"
#include "tests/shell/shell_fixture.h"
#include "tests/qt_screenshots.h"

using namespace qib;
using namespace qib::testing;

namespace {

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

class ScreenshotTest : public QObject {
  Q_OBJECT

 private slots:
  void frameEmptyAndListing() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), MixedRecords()) == 4);
    QCOMPARE(h.Start(), 0);
    h.frame->resize(900, 420);
    QVERIFY(SaveScreenshot(h.frame.get(), QStringLiteral("frame_empty.png")));
    ScriptedFileDialog files;
    files.Choose(h.File("Lib.qib"));
    h.frame->routeCommand(kCmdOpen);
    h.frame->resize(900, 420);
    QCOMPARE(h.list()->rowCount(), 4);
    QVERIFY(SaveScreenshot(h.frame.get(), QStringLiteral("frame_list.png")));
  }

  void dialogs() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), MixedRecords()) == 4);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    struct Shot {
      int command;
      const char* templateName;
      const char* file;
    };
    for (Shot shot : {Shot{kCmdListLayouts, "QibSetListDisplay", "qibsetlistdisplay.png"},
                      Shot{kCmdJump, "QibJump", "qibjump.png"}, Shot{kCmdAbout, "QibAbout", "qibabout.png"}}) {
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

QTEST_MAIN(ScreenshotTest)
#include "qttest_screenshots.moc"
