// A PubMed download end to end: Litgrab through the download host and the import
// engine's download target into a new database, against a loopback E-utilities
// server; and a failed batch, which ends the import with its read-error message
// and keeps the records already stored.
#include <QComboBox>
#include <QtTest>

#include "core/messages.h"
#include "core/ui/dialogids.h"
#include "import/plugindownloadtarget.h"
#include "platform/clipboard.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "settings/settingsnames.h"
#include "tests/import/import_test_util.h"
#include "tests/plugins/eutils_test_data.h"
#include "tests/plugins/loopback_eutils.h"
#include "tests/qt_dialog_driver.h"
#include "tests/plugins/plugin_test_util.h"

using namespace qib;
using namespace qib::test;
using qib::testing::ModalDriver;

namespace {

// The user types the search text, runs it and goes on from the result.
void TypeSearch(ModalDriver& driver, const char* text) {
  driver.On("DllGetSearchString", [text](QWidget* d) {
    FindControl<QComboBox>(d, 101)->setEditText(text);
    FindControl<QAbstractButton>(d, 1)->click();
  });
  driver.On("DllShowResult", [](QWidget* d) { FindControl<QAbstractButton>(d, 1)->click(); });
}

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

class DownloadImportTest : public QObject {
  Q_OBJECT

  std::unique_ptr<PluginFolder> folder_;
  std::unique_ptr<LoopbackEutils> server_;
  std::function<EutilsResponse(const EutilsRequest&)> handler_;

  // An import fixture whose settings file is the program folder's Qib.ini, with
  // the download target plugged in.
  std::unique_ptr<qib::testing::ImportFixture> Fixture(int mode, DownloadHostMemory& memory) {
    auto fx = std::make_unique<qib::testing::ImportFixture>();
    fx->folders.settingsFile = folder_->env().settingsFile;
    fx->Settle(kTargetDownload, mode);
    fx->context.dialogs.openDownload = MakeDownloadTarget(folder_->env().programFolder, memory);
    return fx;
  }

 private slots:
  void init() {
    folder_ = std::make_unique<PluginFolder>();
    server_ = std::make_unique<LoopbackEutils>([this](const EutilsRequest& r) { return handler_(r); });
    folder_->Install(QIB_LITGRAB_SO, "Download", "Litgrab");
    WriteProfileString(kSecDownloadDllOption, kKeyEUtilitiesBaseUrl, FromUtf8(server_->BaseUrl()),
                       folder_->env().settingsFile);
  }
  void cleanup() {
    server_.reset();
    folder_.reset();
  }

  void checkEachStoresThreeRecords() {
    handler_ = [](const EutilsRequest& r) {
      if (r.path == "/esearch.fcgi") return EutilsResponse{200, EsearchReply(3)};
      return EutilsResponse{200, ThreeRealRecords()};
    };
    DownloadHostMemory memory;
    auto fx = Fixture(kModeCheckEach, memory);
    SaveDownloadDllOption(folder_->env().settingsFile, u"Litgrab", 0x08);  // PMID to UID
    int accepted = 0;
    fx->context.dialogs.progress = [&](ImportContext&, ImportRun& run, bool) {
      if (BeginImportProgress(run) != kProgressStay) return;
      int step = kProgressStay;
      while (step == kProgressStay) {
        step = AcceptImportRecord(run);  // 採用
        ++accepted;
      }
    };
    ScriptedChooser chooser;
    chooser.answers.push_back({0, false, false});
    ScriptedMessageBox boxes;
    ModalDriver driver;
    TypeSearch(driver, "breast  cancer & therapy");
    QCOMPARE(ImportRecords(fx->context), 3);
    QCOMPARE(accepted, 3);
    QCOMPARE(server_->Terms(), std::vector<std::string>{"breast cancer & therapy"});
    for (int n = 1; n <= 3; ++n) QCOMPARE(Q(fx->Group(n)), QString("EJ"));
    QCOMPARE(Q(fx->Field(1, kFieldUid)), QString("20146148"));
    QVERIFY(Q(fx->Field(3, kFieldAuthors)).contains(QString::fromUtf8("M\xC3\xBCller H")));
    QVERIFY(!fx->Field(2, kFieldTitle).empty());
    QCOMPARE(Q(fx->Field(1, kFieldDate)), Q(GetTodayShortDate()));
    QVERIFY(!boxes.calls().empty());
    QCOMPARE(Q(boxes.calls().back().text), Q(FormatMessageText(LoadMessageText(297), {3})));

    // The same MEDLINE text imported as a tagged file gives the same fields where
    // the options agree (no full names, no issue, no UID, no MeSH).
    SaveDownloadDllOption(folder_->env().settingsFile, u"Litgrab", 0);
    DownloadHostMemory again;
    auto download = Fixture(kModeContinuous, again);
    chooser.answers.push_back({0, false, false});
    TypeSearch(driver, "mice");
    QCOMPARE(ImportRecords(download->context), 3);
    qib::testing::ImportFixture tagged;
    ScriptedClipboard clipboard;
    clipboard.content.has_text = true;
    clipboard.content.text = QString::fromUtf8(ThreeRealRecords().c_str()).toStdU16String();
    tagged.Settle(kTargetTagged, kModeContinuous, kSourceClipboard);
    QCOMPARE(ImportRecords(tagged.context), 3);
    for (int n = 1; n <= 3; ++n) {
      for (int field : {kFieldAuthors, kFieldTitle, kFieldYear}) QCOMPARE(Q(download->Field(n, field)), Q(tagged.Field(n, field)));
    }
    // Sources agree where the record has a journal, volume and pages; an
    // ahead-of-print record (no volume) keeps its SO text in the download.
    for (int n = 1; n <= 2; ++n) QCOMPARE(Q(download->Field(n, kFieldSource)), Q(tagged.Field(n, kFieldSource)));
    QVERIFY(Q(download->Field(3, kFieldSource)).startsWith("Mol Biol Cell. 2023 May 17"));
  }

  void failedBatchEndsWithTheReadError() {
    handler_ = [](const EutilsRequest& r) {
      if (r.path == "/esearch.fcgi") return EutilsResponse{200, EsearchReply(5003)};
      if (r.Param("retstart") == "0") return EutilsResponse{200, SyntheticMedline(1, 5000)};
      return EutilsResponse{500, "error"};
    };
    DownloadHostMemory memory;
    auto fx = Fixture(kModeContinuous, memory);
    ScriptedChooser chooser;
    chooser.answers.push_back({0, false, false});
    ScriptedMessageBox boxes;
    ModalDriver driver;
    TypeSearch(driver, "mice");
    QCOMPARE(ImportRecords(fx->context), 5000);
    std::vector<std::u16string> texts;
    for (const auto& call : boxes.calls()) texts.push_back(call.text);
    QVERIFY(std::find(texts.begin(), texts.end(), LoadMessageText(291)) != texts.end());
    QCOMPARE(Q(fx->Field(5000, kFieldTitle)), QString("Record 5000"));
  }
};

QTEST_MAIN(DownloadImportTest)
#include "qttest_downloadimport.moc"
