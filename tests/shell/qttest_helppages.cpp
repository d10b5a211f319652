// Help as a new user meets it: with the built pages beside the program, the Help
// menu's three items, F1 in the main window (no file, the list, the record frame),
// F1 in the import dialog and the Help button of the jump dialog open their own
// pages, a topic without a page opens the contents page, and a page that no
// opener takes is named in a message.
// The file choices of open, open in a new window and delete open their own topics,
// and F1 in every file dialog opens the topic its Help button opens; a file
// dialog that a dialog opens without a topic of its own opens that dialog's page.
// The contents page and five dialog pages, rendered by Qt's own HTML view with the
// pages' style sheet, are saved as PNG files in screenshots/ of the test build folder.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QPixmap>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

#include "core/messages.h"
#include "core/ui/dialogids.h"
#include "format/ui/formatdialogs.h"
#include "format/ui/formateditor.h"
#include "platform/filedialog.h"
#include "platform/qt/filedialog_qt.h"
#include "import/ui/importdialogs.h"
#include "platform/scripted_hooks.h"
#include "platform/spawn.h"
#include "citation/rtffonts.h"
#include "shell/commandids.h"
#include "shell/displaydialogs.h"
#include "tests/platform/fake_opener.h"
#include "tests/platform/processes.h"
#include "tests/shell/shell_fixture.h"
#include "tests/qt_screenshots.h"

using namespace qib;
using namespace qib::testing;

namespace {

// The event loop's turns, counted by a 20 ms timer, and the time, both from when
// the watch is made: a window that waits on a program counts no turns meanwhile.
struct LoopWatch {
  int ticks = 0;
  QTimer timer;
  QElapsedTimer clock;
  LoopWatch() {
    QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
    timer.start(20);
    clock.start();
  }
};

const QString kBuiltHelp = QStringLiteral(QIB_HELP_DIR);

// Copies the built pages into the help folder beside the harness's program.
bool InstallPages(const Harness& h) {
  QDir target(ToQString(h.File("help")));
  if (!target.mkpath(QStringLiteral("."))) return false;
  int copied = 0;
  for (QDirIterator it(kBuiltHelp, QDir::Files); it.hasNext();) {
    const QString from = it.next();
    if (!QFile::copy(from, target.filePath(QFileInfo(from).fileName()))) return false;
    ++copied;
  }
  return copied > 100;
}

// The program's own Qt file dialogs for as long as it lives (the tests script
// them otherwise).
struct QtFileDialogs {
  QtFileDialogs() : previous(SetFileDialogHook(ShowQtFileDialog)) {}
  ~QtFileDialogs() { SetFileDialogHook(previous); }
  FileDialogHook previous;
};

// Presses F1 in the file dialog as the user does and then its ﾍﾙﾌﾟ button, and
// rejects it: the pages the launcher was asked to open by each go to byF1 and
// byButton.
void PressHelpInFileDialog(QFileDialog* dlg, const ScriptedLauncher& launcher, std::vector<std::u16string>& byF1,
                           std::vector<std::u16string>& byButton) {
  const size_t before = launcher.calls().size();
  dlg->activateWindow();  // as the user's dialog is when F1 is pressed
  QTRY_VERIFY(dlg->isActiveWindow());
  QWidget* focus = dlg->focusWidget() != nullptr ? dlg->focusWidget() : dlg;
  QTest::keyClick(focus, Qt::Key_F1);
  for (size_t i = before; i < launcher.calls().size(); ++i) byF1.push_back(launcher.calls()[i].target);
  const size_t afterF1 = launcher.calls().size();
  for (QPushButton* button : dlg->findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("ﾍﾙﾌﾟ(&H)")) button->click();
  for (size_t i = afterF1; i < launcher.calls().size(); ++i) byButton.push_back(launcher.calls()[i].target);
  dlg->reject();
}

}  // namespace

class HelpPagesTest : public QObject {
  Q_OBJECT

 private slots:
  void helpMenuOpensItsThreePages() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedLauncher launcher;
    QVERIFY(InstallPages(h));
    QCOMPARE(h.Start(), 0);
    h.frame->routeCommand(kCmdHelp);  // no file open: the contents page
    QCOMPARE(launcher.calls().back().target, h.File("help/100.html"));
    h.frame->routeCommand(kCmdInputHelp);
    QCOMPARE(launcher.calls().back().target, h.File("help/103.html"));
    h.frame->routeCommand(kCmdInternetHelp);
    QCOMPARE(launcher.calls().back().target, h.File("help/600.html"));
    QVERIFY(box.calls().empty());
  }

  void aTopicWithoutAPageOpensTheContents() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedLauncher launcher;
    QVERIFY(InstallPages(h));
    QCOMPARE(h.Start(), 0);
    h.frame->ShowHelp(999);
    QCOMPARE(launcher.calls().size(), size_t{1});
    QCOMPARE(launcher.calls().back().target, h.File("help/100.html"));
    QVERIFY(box.calls().empty());
  }

  void dialogsOpenTheirPagesByF1AndHelp() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedLauncher launcher;
    QVERIFY(InstallPages(h));
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    h.frame->routeCommand(kCmdHelp);  // a file open: the list window's page
    QCOMPARE(launcher.calls().back().target, h.File("help/101.html"));

    bool importSeen = false;
    WhenDialog(QStringLiteral("QibSetImport"), [&](QDialog* d) {
      importSeen = true;
      QTest::keyClick(d, Qt::Key_F1);
      d->reject();
    });
    h.frame->routeCommand(kCmdImport);
    QVERIFY(importSeen);
    QCOMPARE(launcher.calls().back().target, h.File("help/393.html"));

    bool jumpSeen = false;
    WhenDialog(QStringLiteral("QibJump"), [&](QDialog* d) {
      jumpSeen = true;
      Click(d, kCtlHelp);
      d->reject();
    });
    h.frame->routeCommand(kCmdJump);
    QVERIFY(jumpSeen);
    QCOMPARE(launcher.calls().back().target, h.File("help/352.html"));
    QVERIFY(box.calls().empty());
  }

  // Open, open in a new window and delete choose their database in the file tree
  // or in the open dialog; each way has its own topic, and every one has a page.
  void databaseChoicesOpenTheirOwnTopics() {
    const struct {
      int command;
      int treeTopic;
      int dialogTopic;
    } choices[] = {{kCmdOpen, 367, 510}, {kCmdOpenNewWindow, 368, 511}, {kCmdDeleteDatabase, 316, 504}};
    Harness h;
    ScriptedMessageBox box;
    ScriptedLauncher launcher;
    QVERIFY(InstallPages(h));
    QCOMPARE(h.Start(), 0);
    h.state.folders.dataFolder = h.Folder();
    for (const auto& c : choices) {
      const std::u16string treePage = h.File("help/" + std::to_string(c.treeTopic) + ".html");
      QVERIFY(QFileInfo::exists(ToQString(treePage)));
      QVERIFY(QFileInfo::exists(ToQString(h.File("help/" + std::to_string(c.dialogTopic) + ".html"))));
      h.state.fileTree = 1;
      bool treeSeen = false;
      WhenDialog(QStringLiteral("QibFileTree"), [&](QDialog* d) {
        treeSeen = true;
        QTest::keyClick(d, Qt::Key_F1);
        d->reject();
      });
      h.frame->routeCommand(c.command);
      QVERIFY2(treeSeen, qPrintable(QString::number(c.command)));
      QCOMPARE(launcher.calls().back().target, treePage);

      h.state.fileTree = 0;
      ScriptedFileDialog files;
      files.Cancel();
      h.frame->routeCommand(c.command);
      QCOMPARE(files.calls().size(), size_t{1});
      QCOMPARE(files.calls()[0].helpContextId, c.dialogTopic);
    }
  }

  // F1 in a file dialog, from the control that has the focus (the name box,
  // which takes every key it is given), opens the same page as its Help
  // button: the dialog's own topic. Create and open without a
  // file, open in a new window, delete, and the import's tagged-file dialog.
  void f1InEveryFileDialogOpensItsTopic() {
    const struct {
      int command;
      bool withFile;
      const char* title;
      int topic;
    } dialogs[] = {
        {kCmdCreate, false, "文献ﾌｧｲﾙの新規作成", 503},
        {kCmdOpen, false, "文献ﾌｧｲﾙをｵｰﾌﾟﾝする", 510},
        {kCmdOpenNewWindow, true, "文献ﾌｧｲﾙをｵｰﾌﾟﾝする", 511},
        {kCmdDeleteDatabase, true, "文献ﾌｧｲﾙをｵｰﾌﾟﾝする", 504},
        {kCmdImport, true, "ﾀｸﾞ付きﾌｧｲﾙをｵｰﾌﾟﾝする", 506},
    };
    QtFileDialogs qtFileDialogs;  // the program's own file dialogs, for this test only
    Harness h;
    ScriptedMessageBox box;
    ScriptedLauncher launcher;
    QVERIFY(InstallPages(h));
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start(), 0);
    h.state.folders.dataFolder = h.Folder();
    h.state.folders.documentFolder = h.Folder();
    for (const auto& d : dialogs) {
      const QString title = QString::fromUtf8(d.title);
      if (d.withFile && !h.state.fileOpen()) {
        h.state.db.file.chosenPath = h.File("Lib.qib");
        PrepareStartupFile(h.state);
        QCOMPARE(h.frame->routeCommand(kCmdOpen), 1);
      }
      const std::u16string page = h.File("help/" + std::to_string(d.topic) + ".html");
      QVERIFY(QFileInfo::exists(ToQString(page)));
      if (d.command == kCmdImport) WhenDialog(QStringLiteral("QibSetImport"), [](QDialog* set) { set->accept(); });
      std::vector<std::u16string> byF1, byButton;
      bool seen = false;
      std::function<void(int)> waitForIt = [&](int triesLeft) {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dlg == nullptr || !dlg->isVisible() || dlg->windowTitle() != title) {
          if (triesLeft > 0) QTimer::singleShot(10, [&, triesLeft] { waitForIt(triesLeft - 1); });
          else CloseModal();
          return;
        }
        seen = true;
        PressHelpInFileDialog(dlg, launcher, byF1, byButton);
      };
      QTimer::singleShot(10, [&] { waitForIt(300); });
      h.frame->routeCommand(d.command);
      QVERIFY2(seen, d.title);
      QCOMPARE(byButton, std::vector<std::u16string>{page});
      QCOMPARE(byF1, std::vector<std::u16string>{page});
    }
  }

  // A file dialog that a dialog of the program opens without a topic of its own
  // opens that dialog's page by F1 and by its Help button, never the page of a
  // file command that ran before: after saving as a partial file (516), the
  // definition-file dialog of the format editor opens the page of the
  // definition-file choice that owns it (327).
  void aFileDialogWithoutItsOwnTopicOpensItsOwnersPage() {
    QtFileDialogs qtFileDialogs;
    Harness h;
    ScriptedMessageBox box;
    ScriptedLauncher launcher;
    QVERIFY(InstallPages(h));
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    h.state.folders.documentFolder = h.Folder();
    // The earlier file command: nothing is selected, so it ends at its message.
    h.frame->routeCommand(kCmdSavePartial);
    QCOMPARE(h.state.folders.helpContextId, 516);

    const std::u16string page = h.File("help/327.html");
    QVERIFY(QFileInfo::exists(ToQString(page)));
    const QString title = QString::fromUtf16(kDefinitionFileTitle);
    std::vector<std::u16string> byF1, byButton;
    bool seen = false;
    QTimer closer;  // closes the dialogs left open once the file dialog is done
    QObject::connect(&closer, &QTimer::timeout, [] { CloseModal(); });
    std::function<void(int)> waitForIt = [&](int triesLeft) {
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dlg == nullptr || !dlg->isVisible() || dlg->windowTitle() != title) {
        if (triesLeft > 0) QTimer::singleShot(10, [&, triesLeft] { waitForIt(triesLeft - 1); });
        else closer.start(20);
        return;
      }
      seen = true;
      PressHelpInFileDialog(dlg, launcher, byF1, byButton);
      closer.start(20);
    };
    // The format library's editor, its first format, the definition-file choice
    // and, by its OK, the file dialog.
    WhenDialog(QStringLiteral("QibEditFormat"), [&](QDialog* library) {
      WhenDialog(QStringLiteral("QibEditFormatFirst"), [&](QDialog* editor) {
        WhenDialog(QStringLiteral("QibFormatDefFile"), [&](QDialog* choice) {
          QTimer::singleShot(10, [&] { waitForIt(300); });
          Click(choice, kCtlOk);
        });
        Click(editor, kIdFirstDefinition);
      });
      Click(library, kIdFormatEdit);
    });
    h.frame->routeCommand(kCmdFormatEditor);
    closer.stop();
    QVERIFY(seen);
    QCOMPARE(byF1, std::vector<std::u16string>{page});
    QCOMPARE(byButton, std::vector<std::u16string>{page});
  }

  // The other file dialogs without a topic of their own take their owner's,
  // each after a file command has left its topic (516): the bitmap file of the
  // background dialog opens that dialog's topic (397), and the RTF file that the
  // output-font command opens first the topic of the output-font choice (387).
  void fileDialogsWithoutTheirOwnTopicTakeTheirOwners() {
    const struct {
      int command;
      const char* dialog;  // the dialog that opens the file dialog, or none
      std::vector<int> clicks;
      int topic;
    } cases[] = {
        {kCmdBackground, "QibSetListPattern", {kCtlPatternBitmap, kCtlPatternBrowse}, kHelpListPattern},
        {kCmdOutputFonts, nullptr, {}, kHelpSetOutputFont},
    };
    Harness h;
    ScriptedMessageBox box;
    ScriptedLauncher launcher;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    for (const auto& c : cases) {
      h.frame->routeCommand(kCmdSavePartial);
      QCOMPARE(h.state.folders.helpContextId, 516);
      ScriptedFileDialog files;
      files.Cancel();
      if (c.dialog != nullptr) {
        WhenDialog(QString::fromLatin1(c.dialog), [&c](QDialog* d) {
          for (int id : c.clicks) Click(d, id);
          d->reject();
        });
      }
      h.frame->routeCommand(c.command);
      QCOMPARE(files.calls().size(), size_t{1});
      QCOMPARE(files.calls()[0].helpContextId, c.topic);
    }
  }

  // The pages' style sheet reaches Qt's HTML view: a term label of a dialog page
  // is bold, the text that explains it is not.
  void termLabelsAreBoldInTheHtmlView() {
    QTextBrowser view;
    view.setSource(QUrl::fromLocalFile(kBuiltHelp + QStringLiteral("/301.html")));
    auto weightOf = [&view](const QString& text) {
      for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        if (!block.text().startsWith(text)) continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::NextCharacter);
        return cursor.charFormat().fontWeight();
      }
      return -1;
    };
    QCOMPARE(weightOf(QStringLiteral("採用")), int(QFont::Bold));
    QCOMPARE(weightOf(QStringLiteral("新しいﾃﾞｰﾀを新しいﾚｺｰﾄﾞとして")), int(QFont::Normal));
  }

  // F1 in the main window is command 126: the contents without a file, the list
  // window's page with a file open and the list focused, the record frame's page
  // while the record frame has the focus.
  void f1InTheMainWindowOpensItsTopic() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedLauncher launcher;
    QVERIFY(InstallPages(h));
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start(), 0);
    QTest::keyClick(h.frame.get(), Qt::Key_F1);
    QCOMPARE(launcher.calls().size(), size_t{1});
    QCOMPARE(launcher.calls().back().target, h.File("help/100.html"));

    h.state.db.file.chosenPath = h.File("Lib.qib");
    PrepareStartupFile(h.state);
    QCOMPARE(h.frame->routeCommand(kCmdOpen), 1);
    h.list()->setFocus();
    QTest::keyClick(h.list(), Qt::Key_F1);
    QCOMPARE(launcher.calls().size(), size_t{2});
    QCOMPARE(launcher.calls().back().target, h.File("help/101.html"));
    QTest::keyClick(h.list()->viewport(), Qt::Key_F1);
    QCOMPARE(launcher.calls().back().target, h.File("help/101.html"));

    QVERIFY(h.frame->OpenRecordFrame());
    QVERIFY(h.frame->recordWindow() != nullptr);
    QTest::keyClick(h.frame->recordWindow(), Qt::Key_F1);
    QCOMPARE(launcher.calls().size(), size_t{4});
    QCOMPARE(launcher.calls().back().target, h.File("help/102.html"));
    QVERIFY(box.calls().empty());
  }

  // With no opener, or one that fails, the help page is named so the user can
  // open it by hand: at once when none starts, when it ends for one that fails.
  void aPageNoOpenerTakesIsNamed() {
    Harness h;
    QVERIFY(InstallPages(h));
    QCOMPARE(h.Start(), 0);
    for (int status : {3, FakeOpener::kNoOpener}) {
      ScriptedMessageBox box;
      FakeOpener opener(status);
      h.frame->routeCommand(kCmdInputHelp);
      QTRY_COMPARE(box.calls().size(), size_t{1});
      QCOMPARE(box.calls()[0].text,
               FormatMessageText(LoadMessageText(kMsgHelpPageNotOpened), {h.File("help/103.html")}));
    }
    ScriptedMessageBox box;
    FakeOpener working(0);
    h.frame->routeCommand(kCmdInputHelp);
    QTRY_VERIFY(ChildProcesses().empty());
    QVERIFY(box.calls().empty());
    QCOMPARE(QString::fromStdString(working.argument()),
             QString::fromStdString(FileUrl(ToUtf8(h.File("help/103.html")))));
  }

  // An opener that runs its handler in the foreground never holds the window:
  // Help and the personal memo come back while the opener still runs, the event
  // loop goes on meanwhile (a timer keeps ticking), and when the opener fails two
  // seconds later its message (360 naming the page, 234 for the memo) comes then.
  void aSlowOpenerNeverHoldsTheWindow() {
    Harness h;
    QVERIFY(InstallPages(h));
    QCOMPARE(h.Start(), 0);
    QFile memo(ToQString(h.File("Qib.txt")));
    QVERIFY(memo.open(QIODevice::WriteOnly));
    memo.close();
    const struct {
      int command;
      std::u16string message;
    } cases[] = {
        {kCmdInputHelp, FormatMessageText(LoadMessageText(kMsgHelpPageNotOpened), {h.File("help/103.html")})},
        {kCmdPersonalMemo, LoadMessageText(kMsgCouldNotRun)},
    };
    for (const auto& c : cases) {
      ScriptedMessageBox box;
      FakeOpener opener(3, 2);
      LoopWatch watch;
      h.frame->routeCommand(c.command);
      const qint64 returnedMs = watch.clock.elapsed();
      QVERIFY2(!ProcessesWithEnvironment(opener.environmentEntry()).empty(), "the call waited for the opener");
      QVERIFY(box.calls().empty());
      while (box.calls().empty() && watch.clock.elapsed() < 15000) QTest::qWait(10);
      const qint64 messageMs = watch.clock.elapsed();
      const int ticksAtMessage = watch.ticks;
      QCOMPARE(box.calls().size(), size_t{1});
      QVERIFY2(ticksAtMessage > 0, "no event was handled while the opener ran");
      QCOMPARE(box.calls()[0].text, c.message);
      QVERIFY(ProcessesWithEnvironment(opener.environmentEntry()).empty());
      QVERIFY(ZombieChildren().empty());
      qInfo("command %d: returned after %lld ms, message after %lld ms, %d ticks meanwhile", c.command,
            static_cast<long long>(returnedMs), static_cast<long long>(messageMs), ticksAtMessage);
    }
  }

  // An opener that hands the page on and ends well, however late, says nothing:
  // Help comes back at once, and the window goes on while it still runs.
  void aLingeringOpenerThatSucceedsSaysNothing() {
    Harness h;
    QVERIFY(InstallPages(h));
    QCOMPARE(h.Start(), 0);
    ScriptedMessageBox box;
    {
      FakeOpener opener(0, 10);
      LoopWatch watch;
      h.frame->routeCommand(kCmdInputHelp);
      const qint64 returnedMs = watch.clock.elapsed();
      // Starting a program takes milliseconds; a wait for the opener would take seconds.
      QVERIFY2(returnedMs < 1000, qPrintable(QString::number(returnedMs)));
      QTest::qWait(1000);
      QVERIFY(watch.ticks > 0);
      QVERIFY(!ProcessesWithEnvironment(opener.environmentEntry()).empty());
      QVERIFY(box.calls().empty());
      qInfo("lingering opener: returned after %lld ms, %d ticks in the next second",
            static_cast<long long>(returnedMs), watch.ticks);
    }  // ends the opener's sleep: the opener then exits with 0
    QTRY_VERIFY(ChildProcesses().empty());
    QVERIFY(box.calls().empty());
  }

  void pagesRenderInQtsHtmlView() {
    const struct {
      const char* page;
      const char* shot;
      const char* heading;
    } pages[] = {
        {"100.html", "help_contents.png", "目次"},
        {"393.html", "help_import.png", "文献データの読み込み"},
        {"310.html", "help_makelist.png", "文献ﾘｽﾄ作成"},
        {"332.html", "help_listformat.png", "ﾃﾝﾌﾟﾚｰﾄの書き方"},
        {"301.html", "help_verify.png", "類似したﾚｺｰﾄﾞ"},
        {"367.html", "help_filetree.png", "文献ﾌｧｲﾙの選択"},
    };
    for (const auto& p : pages) {
      QTextBrowser view;
      view.resize(760, 900);
      view.setSource(QUrl::fromLocalFile(kBuiltHelp + QLatin1Char('/') + QString::fromLatin1(p.page)));
      QVERIFY2(view.toPlainText().contains(QString::fromUtf8(p.heading)), p.page);
      QVERIFY(view.documentTitle().endsWith(QStringLiteral("Qib ﾍﾙﾌﾟ")));
      view.show();
      QCoreApplication::processEvents();
      const QPixmap picture = view.grab();
      QVERIFY(!picture.isNull());
      QVERIFY(picture.save(ScreenshotPath(QString::fromLatin1(p.shot))));
    }
  }
};

QTEST_MAIN(HelpPagesTest)
#include "qttest_helppages.moc"
