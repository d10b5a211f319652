// The reference-list run with its real dialogs, filled in as a user would: the
// run dialog, the list-file dialog and the LaTeX option dialog, on a small
// database in a temporary folder.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPixmap>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <functional>
#include <sstream>

#include "format/citationformat.h"
#include "citation/makelist.h"
#include "citation/ui/makelistdialogs.h"
#include "storage/database.h"
#include "settings/folders.h"
#include "storage/recordstore.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "tests/qt_dialog_driver.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "tests/qt_screenshots.h"

using qib::testing::SaveScreenshot;

using namespace qib;
using qib::testing::WhenDialogShows;

namespace {


// Reads the whole file as raw bytes, so the CR LF endings and UTF-16 bytes the checks compare come
// back exactly as written.
std::string ReadFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Pictures for a person to look at, in screenshots/ of the test build folder.
void SaveShot(QWidget* widget, const QString& name) {
  // A failed save is recorded against the running test but only returns from this helper, so the
  // dialog handler that called it goes on.
  QVERIFY(SaveScreenshot(widget, name));
}

// Truncates, so a paper left by an earlier slot is replaced rather than appended to.
void WriteFile(const QString& path, const std::string& bytes) {
  std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace

// The slots share one database, one format state and one settings file made in initTestCase, and
// Qt Test runs them in the order declared, so each slot starts from the format fields the slot
// before it left.
class MakeListTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  DatabaseState db_;
  std::unique_ptr<FormatState> formats_ = std::make_unique<FormatState>();
  FolderState folders_;
  OutputHooks outputHooks_;
  MakeListHooks hooks_;
  MakeListSession session_;
  // Help topics the showHelp hook received, in order; the first slot expects exactly one.
  std::vector<int> helpTopics_;

  QString Path(const char* name) const { return dir_.path() + QLatin1Char('/') + QLatin1String(name); }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // A fixed clock, so the date the run writes does not depend on the day the test runs.
    SetClockHook([] { return LocalTime{2024, 3, 5}; });
    CreateDatabaseOptions options;
    options.uidFirst = true;
    QCOMPARE(CreateDatabase(nullptr, db_, Path("Qdb.qib").toStdU16String(), options), 1);
    // Authors, title, source, year and UID for records 1 to 3; the accented author of the third is
    // what the LaTeX slot expects escaped.
    const std::u16string records[][5] = {
        {u"Smith J", u"Alpha", u"J Biol 12:1-5", u"1990", u"U1"},
        {u"Brown K", u"Beta", u"J Chem 3:10-20", u"1995", u"U2"},
        {u"Müller H", u"Gamma", u"Cell 7:100-110", u"2001", u"U3"},
    };
    for (const auto& r : records) {
      RecordBuffer& b = db_.buffers->edit;
      RecordBuffer empty;
      ClearRecordBuffer(empty, 1);
      ClearRecordBuffer(b, 1);
      const int fields[] = {kFieldAuthors, kFieldTitle, kFieldSource, kFieldYear, kFieldUid};
      for (int i = 0; i < 5; ++i) SetRecordField(b, r[i], fields[i]);
      // Compared with an empty buffer the edit buffer differs, so the record is saved; 1 is the
      // result the test takes as success.
      QCOMPARE(SaveRecordIfChanged(nullptr, db_, b, empty, 0, true, 0), 1);
    }
    // Settings and documents both go to the temporary folder, which is where the LaTeX slot reads
    // the stored reserved characters back.
    folders_.settingsFolder = dir_.path().toStdU16String();
    folders_.settingsFile = Path("Qib.ini").toStdU16String();
    folders_.documentFolder = folders_.settingsFolder;
    folders_.showHelp = [this](int topic) { helpTopics_.push_back(topic); };
    InitCitationFormat(*formats_, nullptr, 1);
    // Puts the real Qt dialogs into the hooks with the same help callback, so help clicks land in
    // helpTopics_.
    InstallMakeListDialogs(hooks_, folders_.showHelp);
  }

  void cleanupTestCase() { SetClockHook({}); }

  // A numbered paper with its list in a separate Unicode file.
  void separateUnicodeList() {
    CitationFormat& f = formats_->CurrentFormat;
    f.Text.Numbering = 1;
    f.Text.NumberType = 9;
    f.Text.CiteOption = 6;
    f.List.Numbering = 1;
    f.List.NumberType = 2;
    SetSlotText(f.List.Command, u"{ }A: T. S,Y\\n");
    // Citation #2 comes first and takes number 1, so #1 and #3 become 2 and 3 and the bracketed
    // pair is written as "[2,3]", as checked after the run.
    WriteFile(Path("paper.txt"), "See #2 and [#1 Smith, 1990], #3.\r\n");
    ScriptedFileDialog files;
    files.Choose(Path("paper.txt").toStdU16String());
    ScriptedMessageBox boxes;
    bool sawRun = false, sawListFile = false;
    // Registered before MakeCitationList because that call blocks in the dialog's modal loop; the
    // handler runs from that loop once the dialog is up.
    WhenDialogShows(QStringLiteral("QibMakeList"), [&](QDialog* dlg) {
      sawRun = true;
      QCOMPARE(FindControl<QLineEdit>(dlg, kIdMakeListPaper)->text(), Path("paper.txt"));
      // The proposed processed copy is the paper's name with 2 added.
      QCOMPARE(FindControl<QLineEdit>(dlg, kIdMakeListProcessed)->text(), Path("paper2.txt"));
      auto* log = FindControl<QCheckBox>(dlg, kIdMakeListLog);
      QVERIFY(log->isEnabled() && log->isChecked());
      QVERIFY(!FindControl<QCheckBox>(dlg, kIdMakeListBibliography)->isEnabled());
      SaveShot(dlg, QStringLiteral("makelist.png"));
      // The common-information button shows help topic 420, checked after the run.
      FindControl<QPushButton>(dlg, kIdMakeListCommonInfo)->click();
      auto* separate = FindControl<QCheckBox>(dlg, kIdMakeListSeparate);
      separate->setFocus();
      // Space on the focused box toggles it the way a user's key press would.
      QTest::keyClick(separate, Qt::Key_Space);
      QVERIFY(separate->isChecked());
      // Registered here so it is already polling when the list-file dialog comes up after OK; it
      // checks the proposed name and the ANSI default, then picks Unicode.
      WhenDialogShows(QStringLiteral("QibSetListFile"), [&](QDialog* list) {
        sawListFile = true;
        SaveShot(list, QStringLiteral("setlistfile.png"));
        QCOMPARE(FindControl<QLineEdit>(list, kIdListFileName)->text(), QStringLiteral("paper3.txt"));
        QVERIFY(FindControl<QRadioButton>(list, kIdListFileAnsi)->isChecked());
        FindControl<QRadioButton>(list, kIdListFileUnicode)->click();
        FindControl<QPushButton>(list, kCtlOk)->click();
      });
      FindControl<QPushButton>(dlg, kCtlOk)->click();
    });
    MakeCitationList(nullptr, db_, *formats_, folders_, outputHooks_, hooks_, session_);
    // A handler that never ran would assert nothing, so these show that both dialogs were reached.
    QVERIFY(sawRun);
    QVERIFY(sawListFile);
    QCOMPARE(helpTopics_, std::vector<int>{420});
    QCOMPARE(ReadFile(Path("paper2.txt")), std::string("See [1] and [2,3].\r\n"));
    std::string list = ReadFile(Path("paper3.txt"));
    // The list file starts with the UTF-16LE byte-order mark, from the Unicode choice.
    QVERIFY(list.starts_with("\xFF\xFER\0E\0F\0"));
    QVERIFY(ReadFile(Path("paper2.log")).find("[#1 Smith, 1990] => [2,\r\n") != std::string::npos);
  }

  // A LaTeX paper: the option dialog asks which characters to escape.
  void latexListWithOptions() {
    CitationFormat& f = formats_->CurrentFormat;
    f.Text.Numbering = 0;
    f.Text.CiteOption = 2;
    f.List.Numbering = 0;
    SetSlotText(f.List.Command, u"A_T\\n");
    WriteFile(Path("paper.tex"), "Text \\cite{U3}.\r\n\\end{document}\r\n");
    ScriptedFileDialog files;
    files.Choose(Path("paper.tex").toStdU16String());
    ScriptedMessageBox boxes;
    bool sawOptions = false;
    WhenDialogShows(QStringLiteral("QibMakeList"), [&](QDialog* dlg) {
      // Unlike the plain-text paper, a .tex paper enables the bibliography box.
      QVERIFY(FindControl<QCheckBox>(dlg, kIdMakeListBibliography)->isEnabled());
      WhenDialogShows(QStringLiteral("QibSetLaTeXOption"), [&](QDialog* options) {
        sawOptions = true;
        SaveShot(options, QStringLiteral("setlatexoption.png"));
        auto* edit = FindControl<QLineEdit>(options, kIdLatexReserved);
        edit->setFocus();
        edit->selectAll();
        // The typed "_&" replaces whatever the reserved-character edit held.
        QTest::keyClicks(edit, QStringLiteral("_&"));
        FindControl<QPushButton>(options, kCtlOk)->click();
      });
      FindControl<QPushButton>(dlg, kCtlOk)->click();
    });
    MakeCitationList(nullptr, db_, *formats_, folders_, outputHooks_, hooks_, session_);
    QVERIFY(sawOptions);
    const std::string out = ReadFile(Path("paper2.tex"));
    // The ü of record 3's author comes out as a LaTeX accent command in the author-year citation
    // of U3.
    QVERIFY2(out.starts_with("Text (M\\\"{u}ller H, 2001).\r\n"), out.c_str());
    // The "_" of the list command is escaped as "\_" because it was typed as a reserved character.
    QVERIFY2(out.find("\\item[] M\\\"{u}ller H\\_Gamma\\par  \\par \r\n") != std::string::npos, out.c_str());
    std::u16string stored;
    // The option dialog stored the characters in the settings profile, read back here.
    ProfileReader(folders_.settingsFile).GetString(u"CharacterSet", u"TeXSystemCharacter", u"", 10, stored);
    QCOMPARE(QString::fromStdU16String(stored), QStringLiteral("_&"));
  }

  // Cancel in the run dialog leaves nothing behind.
  void cancelledRun() {
    // Removes any copy from an earlier run, so the absence checks after the run prove something.
    QFile::remove(Path("memo2.txt"));
    WriteFile(Path("memo.txt"), "#1\r\n");
    ScriptedFileDialog files;
    files.Choose(Path("memo.txt").toStdU16String());
    WhenDialogShows(QStringLiteral("QibMakeList"),
                    [&](QDialog* dlg) { FindControl<QPushButton>(dlg, kCtlCancel)->click(); });
    MakeCitationList(nullptr, db_, *formats_, folders_, outputHooks_, hooks_, session_);
    QVERIFY(!QFile::exists(Path("memo2.txt")));
    QVERIFY(!QFile::exists(Path("memo2.log")));
  }
};

// Builds the QApplication the dialogs need and runs the slots.
QTEST_MAIN(MakeListTest)
#include "qttest_makelist.moc"
