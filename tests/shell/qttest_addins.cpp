// The add-in button in the program, with the fake plug-ins as add-ins: Addin.ini
// read at start puts button 185 on the file-open toolbar and the record toolbar
// (bitmap width + 6 wide, its image bitmap width x 16, the tip), never on the
// toolbar without a file; the frame's button imports through the import add-in
// (QibSetListAddin, the progress dialog, the file marked as read) and the record
// toolbar's runs the record add-in on the record being edited.
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <sys/stat.h>

#include "core/messages.h"
#include "import/ui/addindialogs.h"
#include "platform/filedialog.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "platform/timer.h"
#include "shell/commandids.h"
#include "shell/framebars.h"
#include "shell/record.h"
#include "shell/toolbars.h"
#include "shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

constexpr int kImportTimerId = 1;

// Copies a fake plug-in into the program folder's Addin folder.
void InstallFake(Harness& h, const char* fake, const char* name) {
  const std::string to = ToUtf8(h.File(std::string("Addin/") + name + ".so"));
  std::filesystem::create_directories(ToUtf8(h.File("Addin")));
  std::filesystem::copy_file(std::string(QIB_FAKE_DIR) + "/" + fake + ".so", to,
                             std::filesystem::copy_options::overwrite_existing);
  ::chmod(to.c_str(), 0755);
}

void SetAddin(Harness& h, std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  std::filesystem::create_directories(ToUtf8(h.File("Addin")));
  WriteProfileString(section, key, value, h.File("Addin/Addin.ini"));
}

// A 10 x 8 bitmap, red: the button shows it 10 x 16 (at least 16 wide).
void WriteBitmap(Harness& h, const char* name) {
  QImage image(10, 8, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 0));
  QVERIFY(image.save(ToQString(h.File(std::string("Addin/") + name + ".bmp")), "BMP"));
}

QToolButton* AddinButton(QToolBar* toolbar) {
  return toolbar != nullptr ? FindControl<QToolButton>(toolbar, kCmdAddinImport) : nullptr;
}

void OpenDatabase(Harness& h) {
  ScriptedFileDialog files;
  files.Choose(h.File("Lib.qib"));
  h.frame->routeCommand(kCmdOpen);
  QCoreApplication::processEvents();
}

void RunImportTimer(ScriptedTimer& timer, QDialog* dialog) {
  for (int i = 0; i < 1000 && dialog->isVisible(); ++i) {
    if (!timer.Fire(ToWindowHandle(dialog), kImportTimerId)) break;
  }
}

}  // namespace

class AddinsTest : public QObject {
  Q_OBJECT

 private slots:
  void buttonsFollowAddinIni() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    InstallFake(h, "fake_read", "ListAddin");
    InstallFake(h, "fake_utility", "ReadAddin");
    SetAddin(h, u"ButtonInfo", u"BitmapWidth", u"10");
    SetAddin(h, u"ButtonInfo", u"BitmapName", u"Button");
    SetAddin(h, u"ButtonInfo", u"ToolTipText", u"ｱﾄﾞｲﾝ");
    SetAddin(h, u"AddinImport", u"DllFile", u"Addin\\ListAddin.dll");
    SetAddin(h, u"AddinRead", u"DllFile", u"Addin\\ReadAddin.dll");
    WriteBitmap(h, "Button");
    QCOMPARE(h.Start(), 0);
    QibClientArea* client = h.frame->clientArea();
    // Without a file: no add-in button.
    QVERIFY(AddinButton(client->toolbar()) == nullptr);
    OpenDatabase(h);
    QToolButton* button = AddinButton(client->toolbar());
    QVERIFY(button != nullptr);
    QCOMPARE(button->width(), 22);
    QCOMPARE(button->iconSize(), QSize(16, 16));
    QVERIFY(!button->icon().isNull());
    QCOMPARE(button->icon().pixmap(QSize(16, 16)).toImage().pixelColor(8, 8), QColor(255, 0, 0));
    QCOMPARE(button->toolTip(), QStringLiteral("ｱﾄﾞｲﾝ"));
    QVERIFY(button->isEnabled());
    // After the last button, one button's width away, as tall as it and one more.
    QToolButton* help = qobject_cast<QToolButton*>(
        client->toolbar()->widgetForAction(client->toolbar()->findChild<QAction*>(QStringLiteral("cmd_126"))));
    QVERIFY(help != nullptr);
    QCOMPARE(button->height(), help->sizeHint().height() + 1);
    QVERIFY(button->x() >= help->geometry().right() + help->sizeHint().width());
    std::vector<int> ids = ToolbarCommandIds(client->toolbar());
    QCOMPARE(ids.back(), kCmdAddinImport);
    // The record toolbar carries it too.
    h.list()->onCommand(kCmdCurrentRecord);
    QibPopup* popup = h.frame->recordFrame();
    QVERIFY(popup != nullptr);
    QToolButton* recordButton = AddinButton(RecordToolbarOf(popup));
    QVERIFY(recordButton != nullptr);
    QCOMPARE(recordButton->width(), 22);
    QVERIFY(recordButton->isEnabled());
    // Pressed there, it opens the record add-in's dialog on the record shown.
    bool shown = false;
    WhenDialog(QStringLiteral("QibSetRecordAddin"), [&shown](QDialog* d) {
      shown = true;
      QVERIFY(Ctl<QRadioButton>(d, kCtlAddinModeShow)->isChecked());  // the record has Authors and Title
      Click(d, kCtlCancel);
    });
    recordButton->click();
    QVERIFY(shown);
    // Details read into the record mark every field to be saved; showing the
    // record on the Web leaves it unchanged (the fake answers 1 and writes nothing).
    RecordBuffer& edit = h.state.db.buffers->edit;
    QCOMPARE(edit.changed, 0);
    WhenDialog(QStringLiteral("QibSetRecordAddin"), [](QDialog* d) {
      Click(d, kCtlAddinModeShow);
      Click(d, kCtlOk);
    });
    recordButton->click();
    QCOMPARE(edit.changed, 0);
    QCOMPARE(h.state.addins.recordMode, kAddinModeShow);
    WhenDialog(QStringLiteral("QibSetRecordAddin"), [](QDialog* d) {
      Click(d, kCtlAddinModeRead);
      Click(d, kCtlOk);
    });
    recordButton->click();
    QCOMPARE(edit.changed, kAllFieldsChanged);
    QCOMPARE(ToQString(GetFieldText(edit, kFieldTitle)), QStringLiteral("Title 1"));
    // Closing the file: the toolbar without a file has none again.
    h.frame->CloseRecordFrame();
    h.list()->onCommand(kCmdClose);
    QCoreApplication::processEvents();
    QVERIFY(AddinButton(client->toolbar()) == nullptr);
  }

  void aRecordAddinAloneAndNoBitmap() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    InstallFake(h, "fake_utility", "ReadAddin");
    SetAddin(h, u"ButtonInfo", u"BitmapWidth", u"20");
    SetAddin(h, u"ButtonInfo", u"BitmapName", u"Missing");
    SetAddin(h, u"ButtonInfo", u"ToolTipText", u"ｱﾄﾞｲﾝ");
    SetAddin(h, u"AddinRead", u"DllFile", u"Addin\\ReadAddin.dll");
    QCOMPARE(h.Start(), 0);
    OpenDatabase(h);
    QVERIFY(AddinButton(h.frame->clientArea()->toolbar()) == nullptr);
    h.list()->onCommand(kCmdCurrentRecord);
    QToolButton* button = AddinButton(RecordToolbarOf(h.frame->recordFrame()));
    QVERIFY(button != nullptr);
    QCOMPARE(button->width(), 26);
    QVERIFY(button->icon().isNull());
    QCOMPARE(button->toolTip(), QString());
  }

  void theFrameButtonImportsThroughTheAddin() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedTimer timer;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    InstallFake(h, "fake_read", "ListAddin");
    SetAddin(h, u"ButtonInfo", u"BitmapWidth", u"16");
    SetAddin(h, u"ButtonInfo", u"BitmapName", u"Button");
    SetAddin(h, u"AddinImport", u"DllFile", u"Addin\\ListAddin.dll");
    SetAddin(h, u"AddinImport", u"Message", u"Records of the service");
    const std::u16string input = h.File("records.txt");
    {
      QFile file(ToQString(input));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("1=Added A\n2=First added\nEND\n1=Added B\n2=Second added\nEND\n");
    }
    QCOMPARE(h.Start(), 0);
    OpenDatabase(h);
    QToolButton* button = AddinButton(h.frame->clientArea()->toolbar());
    QVERIFY(button != nullptr);
    int progress = 0;
    WhenDialog(QStringLiteral("QibSetListAddin"), [&](QDialog* d) {
      QCOMPARE(Ctl<QLabel>(d, kCtlAddinMessage)->text(), QStringLiteral("Records of the service"));
      Ctl<QLineEdit>(d, kCtlAddinImportFile)->setText(ToQString(input));
      Click(d, kCtlOk);
      // A test read, then the same file stored in continuous mode.
      WhenDialog(QStringLiteral("QibGetImport"), [&](QDialog* g) {
        ++progress;
        Click(g, kCtlOk);
        RunImportTimer(timer, g);
        QVERIFY(!g->isVisible());
        WhenDialog(QStringLiteral("QibGetImport"), [&](QDialog* g2) {
          ++progress;
          Click(g2, kCtlOk);
          RunImportTimer(timer, g2);
        });
      });
    });
    button->click();
    QTRY_COMPARE(h.list()->rowCount(), 5);
    QCOMPARE(progress, 2);
    QVERIFY(!IsListAddinLoaded(h.state.addins));
    std::u16string stamp;
    GetProfileString(u"AddinImport", u"ImportFileStamp", u"", stamp, 300, h.File("Addin/Addin.ini"));
    QCOMPARE(ToQString(stamp), ToQString(ImportFileStamp(input)));
    // Pressed again on the same file: message 315, and No reads nothing.
    box.ClearCalls();
    box.Answer(kIdNo);
    WhenDialog(QStringLiteral("QibSetListAddin"), [&](QDialog* d) { Click(d, kCtlOk); });
    button->click();
    QCOMPARE(h.list()->rowCount(), 5);
    QVERIFY(!box.calls().empty());
    QCOMPARE(box.calls()[0].text, LoadMessageText(kMsgReadAgain));
    QVERIFY(!IsListAddinLoaded(h.state.addins));
  }
};

QTEST_MAIN(AddinsTest)
#include "qttest_addins.moc"
