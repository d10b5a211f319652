// The list commands served by the import, export, reference-list and maintenance
// windows, run through the frame by command id on a real database with scripted
// file dialogs, message boxes, clipboard and timers: each reaches its work and
// leaves its mark on the database, the list, the clipboard or the disk.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>
#include <string>

#include "format/citationformat.h"
#include "export/ui/exportdialogs.h"
#include "storage/fields.h"
#include "core/messages.h"
#include "storage/recordstore.h"
#include "import/ui/importdialogs.h"
#include "platform/clipboard.h"
#include "platform/filedialog.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "platform/timer.h"
#include "shell/availability.h"
#include "shell/commandids.h"
#include "shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

std::u16string RealData(const char* name) { return FromUtf8(std::string(QIB_REAL_DATA) + "/" + name); }

QString ReadAll(const std::u16string& path) {
  QFile file(ToQString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return QString::fromUtf8(bytes) + QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                                       bytes.size() / 2);
}

// Fires the import progress dialog's timer until the dialog closes.
void RunImportTimer(ScriptedTimer& timer, QDialog* dialog) {
  for (int i = 0; i < 1000 && dialog->isVisible(); ++i) {
    if (!timer.Fire(ToWindowHandle(dialog), kImportTimerId)) break;
  }
}

// Three records as another running copy sends them from another database.
std::u16string TransferText(const std::u16string& fromPath) {
  std::u16string t = u"TransferFile 3 4 " + fromPath + u" 4 5 6\r\n";
  const char16_t* titles[3] = {u"Sent first", u"Sent second", u"Sent third"};
  for (int i = 0; i < 3; ++i) {
    const std::u16string fields[13] = {u"05/01/23", u"Sender " + std::u16string(1, u'A' + i), titles[i],
                                       u"J Biol 1:1-5", u"2001", u" ", u" ", u" ", u"EJ", u" ", u" ", u" ", u" "};
    for (const auto& field : fields) t += field + u"\r\n";
    if (i < 2) t += u"\r\n";
  }
  return t;
}

struct World {
  Harness& h;
  ScriptedMessageBox& box;
  ScriptedFileDialog& files;
  ScriptedClipboard& clipboard;
  ScriptedTimer& timer;
  bool reached = false;  // the command's own dialog came up
};

struct Case {
  const char* name;
  int id;
  std::function<void(World&)> drive;  // scripts the dialogs before the command runs
  std::function<void(World&)> check;  // what the command must have done
};

}  // namespace

class WiredCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void eachCommandReachesItsWork() {
    const Case cases[] = {
        {"import", kCmdImport,
         [](World& w) {
           w.files.Choose(RealData("medline/pubmed_result2.txt"));
           WhenDialog(QStringLiteral("QibSetImport"), [&w](QDialog* d) {
             // The direct-download target is offered through the plug-in host.
             QVERIFY(Ctl<QRadioButton>(d, kIdTargetDownload)->isEnabled());
             Click(d, kIdModeContinuous);
             Click(d, kCtlOk);
             WhenDialog(QStringLiteral("QibGetImport"), [&w](QDialog* g) {
               w.reached = true;
               Click(g, kCtlOk);
               RunImportTimer(w.timer, g);
               QVERIFY(!g->isVisible());
             });
           });
         },
         [](World& w) {
           QCOMPARE(w.h.list()->rowCount(), 3 + 4);
           QCOMPARE(w.h.state.db.list.recordTotal, 3 + 4);
         }},
        {"receive", kCmdReceiveRecords,
         [](World& w) {
           w.clipboard.content.has_text = true;
           w.clipboard.content.text = TransferText(w.h.File("Other.qib"));
           WhenDialog(QStringLiteral("QibReceiveRecord"), [&w](QDialog* g) {
             w.reached = true;
             Click(g, kIdModeContinuous);
             Click(g, kCtlOk);
             RunImportTimer(w.timer, g);
             if (g->isVisible()) Click(g, kCtlOk);  // 終了 at the end
             QVERIFY(!g->isVisible());
           });
         },
         [](World& w) {
           QCOMPARE(w.h.list()->rowCount(), 3 + 3);
           RecordBuffer b;
           ReadRecord(w.h.state.db, b, 6);
           QCOMPARE(ToQString(GetFieldText(b, kFieldTitle)), QStringLiteral("Sent third"));
         }},
        {"export", kCmdExport,
         [](World& w) {
           w.files.Choose(w.h.File("out.txt"));
           WhenDialog(QStringLiteral("QibExport"), [&w](QDialog* d) {
             w.reached = true;
             Click(d, kIdExportUntagged);
             Click(d, kIdExportAll);
             Click(d, kCtlOk);
           });
         },
         [](World& w) {
           const QString text = ReadAll(w.h.File("out.txt"));
           for (const char* title : {"Title 1", "Title 2", "Title 3"}) QVERIFY2(text.contains(title), title);
         }},
        {"send", kCmdSendRecords,
         [](World& w) {
           WhenDialog(QStringLiteral("QibSendRecordMode"), [&w](QDialog* d) {
             w.reached = true;
             Click(d, kCtlOk);
           });
         },
         [](World& w) {
           QVERIFY(w.clipboard.content.has_text);
           QVERIFY(IsTransferFileText(w.clipboard.content.text));
           QVERIFY(w.clipboard.content.text.find(u"Title 1") != std::u16string::npos);
         }},
        {"reference list", kCmdReferenceList,
         [](World& w) {
           CitationFormat& f = w.h.state.format.CurrentFormat;
           f.Text.Numbering = 1;
           f.List.Numbering = 1;
           SetSlotText(f.List.Command, u"A: T. S,Y\\n");
           QFile paper(ToQString(w.h.File("paper.txt")));
           QVERIFY(paper.open(QIODevice::WriteOnly));
           paper.write("As shown [#2].\r\n");  // a run that succeeds leaves paper2.txt
           paper.close();
           w.files.Choose(w.h.File("paper.txt"));
           // The format is confirmed first, then the list is made.
           WhenDialog(QStringLiteral("QibFormatFirst"), [&w](QDialog* first) {
             WhenDialog(QStringLiteral("QibMakeList"), [&w](QDialog* d) {
               w.reached = true;
               Click(d, kCtlOk);
             });
             Click(first, kCtlOk);
           });
         },
         [](World& w) { QVERIFY(QFile::exists(ToQString(w.h.File("paper2.txt")))); }},
        {"information", kCmdInformation,
         [](World& w) {
           WhenDialog(QStringLiteral("QibFileInfo"), [&w](QDialog* d) {
             w.reached = true;
             QVERIFY(!d->findChildren<QLabel*>().isEmpty());
             Click(d, kCtlOk);
           });
         },
         [](World&) {}},
        {"database check", kCmdDatabaseCheck,
         [](World& w) {
           WhenDialog(QStringLiteral("QibCheckOverflow"), [&w](QDialog* d) {
             w.reached = true;
             Click(d, kCtlOk);
           });
         },
         [](World& w) {
           QCOMPARE(w.h.list()->rowCount(), 3);
           QVERIFY(w.box.calls().empty() || w.box.calls().back().text != LoadMessageText(kMsgNotInPartialMode));
         }},
        {"index rebuild", kCmdIndexRebuild,
         [](World& w) {
           w.box.Answer(kIdOk);
           WhenDialog(QStringLiteral("QibMakeIndex"), [&w](QDialog* d) {
             Click(d, kCtlOk);
             WhenDialog(QStringLiteral("QibMakeIndexResult"), [&w](QDialog* r) {
               w.reached = true;
               Click(r, kCtlOk);
             });
           });
         },
         [](World& w) {
           QVERIFY(w.h.state.maintenance.rebuildSucceeded);
           QCOMPARE(w.h.state.maintenance.recordsRead, 3);
         }},
    };
    for (const Case& c : cases) {
      Harness h;
      ScriptedMessageBox box;
      ScriptedFileDialog files;
      ScriptedClipboard clipboard;
      ScriptedTimer timer;
      World w{h, box, files, clipboard, timer};
      QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
      QCOMPARE(h.Start({u"Lib.qib"}), 0);
      QVERIFY2(h.frame->action(c.id) != nullptr && h.frame->action(c.id)->isEnabled(), c.name);
      c.drive(w);
      h.frame->routeCommand(c.id);
      QVERIFY2(!QTest::currentTestFailed(), c.name);
      QVERIFY2(w.reached, c.name);
      c.check(w);
      if (QTest::currentTestFailed()) qWarning("failed case: %s", c.name);
    }
  }

  // The record window's utility plug-in command is served; with no plug-in in
  // the program's folder it leaves the record as it was.
  void utilityPluginCommandInRecordWindow() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(2)) == 2);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    h.frame->routeCommand(kCmdCurrentRecord);
    QibPopup* popup = h.frame->recordFrame();
    QVERIFY(popup != nullptr && h.frame->recordWindow() != nullptr);
    for (int i = 0; i < popup->menuBar()->actions().size(); ++i) popup->InitPopup(i);
    QAction* utility = popup->action(kCmdUtilityPlugin);
    QVERIFY(utility != nullptr);
    QVERIFY(utility->isEnabled());
    const std::u16string title(GetFieldText(h.state.db.buffers->edit, kFieldTitle));
    utility->trigger();
    QCOMPARE(ToQString(GetFieldText(h.state.db.buffers->edit, kFieldTitle)), ToQString(title));
    QCOMPARE(h.state.db.buffers->edit.changed, 0);
  }

  // The export's "write the item names" is the export's own choice: ticked in
  // the export's layout dialog (the export then cancelled), a later CSV import
  // stores every line; the import's own "ignore the first record" still drops
  // the first line of its file.
  void exportItemNamesChoiceLeavesCsvImportsWhole() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedFileDialog files;
    ScriptedClipboard clipboard;
    ScriptedTimer timer;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    // Two files of three lines each: "Csv title 1" to 3, then 4 to 6.
    auto writeCsv = [&](const char* name, int first) {
      QFile file(ToQString(h.File(name)));
      if (!file.open(QIODevice::WriteOnly)) return false;
      for (int n = first; n < first + 3; ++n)
        file.write(QStringLiteral("05/01/23,Csv Author %1,Csv title %1\r\n").arg(n).toUtf8());
      return true;
    };
    QVERIFY(writeCsv("first.csv", 1));
    QVERIFY(writeCsv("second.csv", 4));

    // The export: untagged, its layout CSV with the item names ticked; then cancelled.
    bool namesTicked = false;
    WhenDialog(QStringLiteral("QibExport"), [&](QDialog* d) {
      Click(d, kIdExportUntagged);
      WhenDialog(QStringLiteral("QibFormatTransfer"), [&](QDialog* t) {
        Click(t, kIdTransferCsv);
        auto* names = Ctl<QCheckBox>(t, kIdTransferFirstRecord);
        QCOMPARE(names->text(), QStringLiteral("ﾌｧｲﾙの先頭に項目名を書き込む(&F)"));
        names->setChecked(true);
        namesTicked = true;
        Click(t, kCtlOk);
      });
      Click(d, kIdExportUntaggedLayout);
      Click(d, kCtlCancel);
    });
    h.frame->routeCommand(kCmdExport);
    QVERIFY(namesTicked);
    QCOMPARE(h.state.untaggedLayout.separator, kUntaggedCsv);  // the layout itself is shared

    // A CSV import of a file in continuous mode; `ignoreFirst` opens the import's own
    // layout dialog (which must show its box unticked) and ticks the box.
    auto importCsv = [&](const char* name, bool ignoreFirst) {
      files.Choose(h.File(name));
      WhenDialog(QStringLiteral("QibSetImport"), [&](QDialog* d) {
        Click(d, kIdTargetUntagged);
        Click(d, kIdModeContinuous);
        if (ignoreFirst) {
          WhenDialog(QStringLiteral("QibFormatTransfer"), [&](QDialog* t) {
            auto* ignore = Ctl<QCheckBox>(t, kIdTransferFirstRecord);
            QCOMPARE(ignore->text(), QStringLiteral("先頭のﾚｺｰﾄﾞを無視して読み込む(&F)"));
            const bool shownTicked = ignore->isChecked();
            ignore->setChecked(true);
            Click(t, kCtlOk);
            QVERIFY2(!shownTicked, "the import's box shows the export's choice");
          });
          Click(d, kIdUntaggedDetails);
        }
        Click(d, kCtlOk);
        WhenDialog(QStringLiteral("QibGetImport"), [&](QDialog* g) {
          Click(g, kCtlOk);
          RunImportTimer(timer, g);
          if (g->isVisible()) Click(g, kCtlOk);  // 終了 at the end
        });
      });
      h.frame->routeCommand(kCmdImport);
    };
    auto titleOf = [&](int n) {
      RecordBuffer b;
      ReadRecord(h.state.db, b, n);
      return ToQString(GetFieldText(b, kFieldTitle));
    };

    importCsv("first.csv", false);
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(h.state.db.list.recordTotal, 3 + 3);
    QCOMPARE(titleOf(4), QStringLiteral("Csv title 1"));
    QCOMPARE(titleOf(6), QStringLiteral("Csv title 3"));

    importCsv("second.csv", true);
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(h.state.db.list.recordTotal, 6 + 2);
    QCOMPARE(titleOf(7), QStringLiteral("Csv title 5"));
    QCOMPARE(titleOf(8), QStringLiteral("Csv title 6"));
  }
};

QTEST_MAIN(WiredCommandsTest)
#include "qttest_wiredcommands.moc"
