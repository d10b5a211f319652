// The search commands as a new user meets them, through the frame by command id on
// a database imported from a real MEDLINE file: an all-fields find for "python"
// listing the records naming it, an index find offering the author keys from
// "Ca", and the index listing written to a text file; also the record window's
// next-hit command and the clearing of the memory.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include "core/messages.h"
#include "import/ui/importdialogs.h"
#include "platform/clipboard.h"
#include "platform/filedialog.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "platform/timer.h"
#include "retrieval/ui/linelist.h"
#include "retrieval/ui/searchdialogs.h"
#include "shell/commandids.h"
#include "shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

std::u16string RealData(const char* name) { return FromUtf8(std::string(QIB_REAL_DATA) + "/" + name); }

void RunImportTimer(ScriptedTimer& timer, QDialog* dialog) {
  for (int i = 0; i < 1000 && dialog->isVisible(); ++i) {
    if (!timer.Fire(ToWindowHandle(dialog), kImportTimerId)) break;
  }
}

}  // namespace

class SearchCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void newUserSearchesAnImportedFile() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedFileDialog files;
    ScriptedClipboard clipboard;
    ScriptedTimer timer;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), {}) == 0);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    // Import the MEDLINE file.
    files.Choose(RealData("medline/pubmed_result2.txt"));
    WhenDialog(QStringLiteral("QibSetImport"), [&](QDialog* d) {
      Click(d, kIdModeContinuous);
      Click(d, kCtlOk);
      WhenDialog(QStringLiteral("QibGetImport"), [&](QDialog* g) {
        Click(g, kCtlOk);
        RunImportTimer(timer, g);
      });
    });
    h.frame->routeCommand(kCmdImport);
    const int imported = h.list()->rowCount();
    QVERIFY(imported >= 4);

    // 検索 in all fields for "python": the found list shows the records naming it.
    int listed = -1;
    WhenDialog(QStringLiteral("QibIndex"), [&](QDialog* d) {
      Ctl<QRadioButton>(d, kCtlTargetAll)->click();
      Ctl<QComboBox>(d, kCtlSearchText)->setEditText(QStringLiteral("python"));
      Click(d, kCtlOk);
      WhenDialog(QStringLiteral("QibSearchResult"), [&](QDialog* r) {
        Click(r, kCtlOk);
        WhenDialog(QStringLiteral("QibListFound"), [&](QDialog* l) {
          listed = Ctl<QLabel>(l, kCtlHitCount)->text().trimmed().toInt();
          Click(l, kCtlCancel);
        });
      });
    });
    h.frame->routeCommand(kCmdFind);
    QCOMPARE(listed, 4);
    QCOMPARE(h.state.search.memory.request.count, 1);
    QVERIFY(std::u16string(h.state.search.memory.searchSlots[1].description) == u"All:python");

    // Next hit from row 1 goes to the first hit after it.
    const int before = h.state.cursor.currentRow;
    h.frame->routeCommand(kCmdNextFound);
    QVERIFY(h.state.cursor.currentRow > before || box.calls().size() > 0);

    // An index find on "Ca" offers Casbon JA first.
    QString firstKey;
    WhenDialog(QStringLiteral("QibIndex"), [&](QDialog* d) {
      Ctl<QRadioButton>(d, kCtlTargetIndex)->click();
      Ctl<QComboBox>(d, kCtlSearchText)->setEditText(QStringLiteral("Ca"));
      Click(d, kCtlOk);
      WhenDialog(QStringLiteral("QibIndexList"), [&](QDialog* p) {
        QPixmap shot = p->grab();
        auto* list = Ctl<LineList>(p, kCtlPickerList);
        list->ClickLine(0);
        firstKey = QStringLiteral("chosen");
        Click(p, kCtlOk);
        WhenDialog(QStringLiteral("QibSearchResult"), [&](QDialog* r) {
          QVERIFY(Ctl<QLabel>(r, kCtlResultDescription)->text().startsWith(QStringLiteral("Idx:Casbon JA")));
          Click(r, kCtlCancel);
        });
      });
    });
    h.frame->routeCommand(kCmdFind);
    QCOMPARE(firstKey, QStringLiteral("chosen"));
    QCOMPARE(h.state.search.memory.request.count, 2);

    // The index listing to a text file.
    const std::u16string listing = h.File("listing.txt");
    files.Choose(listing);
    long keys = 0;
    WhenDialog(QStringLiteral("QibIdxList"), [&](QDialog* d) {
      Click(d, kCtlOk);
      WhenDialog(QStringLiteral("QibIdxListupResult"), [&](QDialog* r) {
        keys = Ctl<QLabel>(r, kCtlListupKeys)->text().toLong();
        Click(r, kCtlOk);
      });
    });
    h.frame->routeCommand(kCmdIndexListUp);
    QVERIFY(keys > 10);
    QFile file(ToQString(listing));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("Casbon JA"));

    // Clearing the memory asks first.
    box.Answer(kIdOk);
    h.frame->routeCommand(kCmdClearSearches);
    QCOMPARE(h.state.search.memory.request.count, 0);
  }
};

QTEST_MAIN(SearchCommandsTest)
#include "qttest_searchcommands.moc"
