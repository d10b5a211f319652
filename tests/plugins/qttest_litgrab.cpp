// Litgrab, loaded from a program folder of its own and driven by its control ids:
// the options dialog, the search text with its history, the result dialog, the
// progress dialogs, and whole downloads through the download host against a
// loopback E-utilities server.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "storage/recordbuffer.h"
#include "settings/settings.h"
#include "settings/settingsnames.h"
#include "core/ui/dialogids.h"
#include "import/pluginhosts.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "tests/platform/temp_folder.h"
#include "tests/plugins/eutils_test_data.h"
#include "tests/plugins/loopback_eutils.h"
#include "tests/qt_dialog_driver.h"
#include "tests/plugins/plugin_test_util.h"

using namespace qib;
using namespace qib::test;
using qib::testing::ModalDriver;

namespace {

// Looks up the button with the given control id and clicks it. If the id is missing, QVERIFY2
// records the failure with the id in its message and returns from Click alone, so the calling slot
// keeps running.
void Click(QWidget* dialog, int id) {
  auto* button = FindControl<QAbstractButton>(dialog, id);
  QVERIFY2(button != nullptr, qPrintable(QString("control %1").arg(id)));
  button->click();
}

}  // namespace

// Every test slot gets a fresh plugin folder, loopback server and loaded library from init().
// cleanup() tears them down in the reverse order.
class LitgrabTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<PluginFolder> folder_;
  std::unique_ptr<LoopbackEutils> server_;
  // The server's lambda forwards each request to this member, so a test can replace the reply rule
  // after the server has started. init() sets the default: 3 hits on esearch and the three real
  // records on every other path.
  std::function<EutilsResponse(const EutilsRequest&)> handler_;
  // The library and the two entry points are resolved in init() and stay usable only until
  // cleanup() unloads the library.
  PluginLibrary library_;
  QibDownloadOptionFn option_ = nullptr;
  QibDownloadFetchFn fetch_ = nullptr;

 private slots:
  // The loopback base URL is written into the folder's settings file before the library is loaded,
  // so the plugin's E-utilities requests reach this server and not the network.
  void init() {
    folder_ = std::make_unique<PluginFolder>();
    server_ = std::make_unique<LoopbackEutils>([this](const EutilsRequest& r) { return handler_(r); });
    handler_ = [](const EutilsRequest& r) {
      if (r.path == "/esearch.fcgi") return EutilsResponse{200, EsearchReply(3)};
      return EutilsResponse{200, ThreeRealRecords()};
    };
    std::string path = folder_->Install(QIB_LITGRAB_SO, "Download", "Litgrab");
    WriteProfileString(kSecDownloadDllOption, kKeyEUtilitiesBaseUrl, FromUtf8(server_->BaseUrl()),
                       folder_->env().settingsFile);
    QVERIFY(library_.Load(FromUtf8(path)));
    option_ = library_.Entry<QibDownloadOptionFn>(QIB_SYM_DOWNLOAD_OPTION);
    fetch_ = library_.Entry<QibDownloadFetchFn>(QIB_SYM_DOWNLOAD_FETCH);
    QVERIFY(option_ && fetch_);
  }
  void cleanup() {
    // The library is unloaded before the server and the folder it was installed from are
    // destroyed.
    library_.Unload();
    server_.reset();
    folder_.reset();
  }

  // The same 80-unit buffer is passed with a size argument of 160, which returns 3 and fills the
  // description, and then with 80, which returns -1.
  void information() {
    auto info = library_.Entry<QibInformationFn>(QIB_SYM_DOWNLOAD_INFORMATION);
    char16_t description[80] = {};
    QCOMPARE(info(description, 160), 3);
    QCOMPARE(QString::fromUtf16(description), QString::fromUtf16(u"PubMed で検索して結果を読み込む"));
    QCOMPARE(info(description, 80), -1);
  }

  // With flag 0x21 the plugin shows the options dialog, the search dialog and the result dialog in
  // that order. It returns 1 and copies the typed text into the caller's buffer.
  void optionWordAndUntickingFullAuthor() {
    QWidget owner;
    ModalDriver driver;
    driver.On("DllSetOption", [](QWidget* d) {
      auto* full = FindControl<QCheckBox>(d, 102);
      auto* space = FindControl<QCheckBox>(d, 103);
      QVERIFY(full->isChecked());
      QVERIFY(space->isChecked() && space->isEnabled());
      QVERIFY(!FindControl<QCheckBox>(d, 104)->isChecked());
      QVERIFY(!FindControl<QCheckBox>(d, 106)->isChecked());
      // Unticking box 102 must also clear and disable box 103. That box is only usable while 102
      // is ticked.
      full->click();
      QVERIFY(!space->isChecked() && !space->isEnabled());
      Click(d, 1);
    });
    driver.On("DllGetSearchString", [](QWidget* d) {
      FindControl<QComboBox>(d, 101)->setEditText("mice");
      Click(d, 1);
    });
    driver.On("DllShowResult", [](QWidget* d) {
      QCOMPARE(FindControl<QLineEdit>(d, 111)->text(), QString("3"));
      QCOMPARE(FindControl<QLineEdit>(d, 101)->text(), QString("mice"));
      Click(d, 1);
    });
    char16_t search[260] = {};
    // This call returns 1, while a search given directly in the buffer returns 0 (see
    // givenTextSearchesAtOnce).
    QCOMPARE(option_(&owner, 0x21, search), 1);
    QCOMPARE(QString::fromUtf16(search), QString("mice"));
    QCOMPARE(driver.seen, (std::vector<QString>{"DllSetOption", "DllGetSearchString", "DllShowResult"}));
  }

  // Cancelling with control 2 ends the call with -1 before any request reaches the server.
  void cancelledOptionsSearchNothing() {
    QWidget owner;
    ModalDriver driver;
    driver.On("DllSetOption", [](QWidget* d) { Click(d, 2); });
    char16_t search[260] = {};
    QCOMPARE(option_(&owner, 0, search), -1);
    QVERIFY(server_->Requests().empty());
  }

  // When the buffer already holds text and the flag is 0, the plugin searches at once without
  // showing any dialog and returns 0.
  void givenTextSearchesAtOnce() {
    QWidget owner;
    ModalDriver driver;
    char16_t search[260] = u"breast  cancer & therapy";
    QCOMPARE(option_(&owner, 0, search), 0);
    QVERIFY(driver.seen.empty());
    // The double space typed in the text reaches the server as a single space in the esearch term.
    QCOMPARE(server_->Terms(), (std::vector<std::string>{"breast cancer & therapy"}));
    // The first request is an esearch asking for one id with history on, so the later batches can
    // be fetched from the server-side result.
    QVERIFY(server_->Requests()[0].query.rfind("db=Pubmed&retmax=1&usehistory=y&term=", 0) == 0);
  }

  // With no owner window, a search with 0 hits and an HTTP 500 reply both return -1. Each shows
  // one message: the first quotes the search text, the second carries the connection error.
  void noHitsAndFailureShowTheirMessages() {
    ModalDriver driver;
    handler_ = [](const EutilsRequest&) { return EutilsResponse{200, EsearchReply(0)}; };
    char16_t search[260] = u"nothing";
    QCOMPARE(option_(nullptr, 0, search), -1);
    handler_ = [](const EutilsRequest&) { return EutilsResponse{500, ""}; };
    QCOMPARE(option_(nullptr, 0, search), -1);
    QCOMPARE(driver.messages, (std::vector<QString>{QString::fromUtf16(u"nothing\nに該当するレコードはありません"),
                                                    QString::fromUtf16(u"エラーです: Internet connection error.")}));
  }

  // The history holds a, b, C, d, and the user searches for "c". The saved list becomes c, a, b,
  // d: the entry "C" is dropped because it matches "c" regardless of case, the typed text moves to
  // the front, and the count stays at 4.
  void historyMovesTheTypedTextToTheFront() {
    const std::u16string ini = folder_->env().settingsFile;
    const char16_t* old[] = {u"a", u"b", u"C", u"d"};
    for (int i = 0; i < 4; ++i)
      WriteProfileString(kSecDownloadDllOption, u"WebSearchCommand" + FromUtf8(std::to_string(i + 1)), old[i], ini);
    QWidget owner;
    ModalDriver driver;
    driver.On("DllGetSearchString", [](QWidget* d) {
      auto* combo = FindControl<QComboBox>(d, 101);
      QCOMPARE(combo->count(), 4);
      QCOMPARE(combo->itemText(2), QString("C"));
      combo->setEditText("c");
      Click(d, 1);
    });
    driver.On("DllShowResult", [](QWidget* d) { Click(d, 110); });  // another search
    driver.On("DllGetSearchString", [](QWidget* d) {
      auto* combo = FindControl<QComboBox>(d, 101);
      QCOMPARE(combo->itemText(0), QString("c"));
      Click(d, 2);
    });
    // The options dialog is simply confirmed with OK, so only the search and result dialogs decide
    // the outcome.
    driver.On("DllSetOption", [](QWidget* d) { Click(d, 1); });
    char16_t search[260] = {};
    // The second search dialog is cancelled, so the whole call returns -1, yet the history written
    // by the first search stays.
    QCOMPARE(option_(&owner, 0, search), -1);
    std::u16string got[4];
    for (int i = 0; i < 4; ++i)
      GetProfileString(kSecDownloadDllOption, u"WebSearchCommand" + FromUtf8(std::to_string(i + 1)), u"", got[i], 128, ini);
    QCOMPARE(QString::fromStdU16String(got[0] + u"," + got[1] + u"," + got[2] + u"," + got[3]), QString("c,a,b,d"));
  }

  // A search with 5001 hits must show the big progress dialog and one with 5000 hits the plain
  // one. Both must report the mode label and the byte count of the fetched body.
  void progressDialogBySizeAndByteCount() {
    struct Case {
      long hits;
      const char* dialog;
    } cases[] = {{5001, "DllShowProgressBig"}, {5000, "DllShowProgress"}};
    for (const Case& c : cases) {
      // The handler captures the current case, so each loop pass reports that case's hit count
      // from esearch.
      handler_ = [&c](const EutilsRequest& r) {
        if (r.path == "/esearch.fcgi") return EutilsResponse{200, EsearchReply(c.hits)};
        std::string body = SyntheticMedline(1, 1);
        // The single synthetic record is padded with newlines to exactly 1234567 bytes. The byte
        // label must then read 1,234,567, with thousands separators.
        body += std::string(1234567 - body.size(), '\n');
        return EutilsResponse{200, body};
      };
      ModalDriver driver;
      QString bytes, mode;
      driver.On(c.dialog, [&](QWidget* d) {
        mode = FindControl<QLabel>(d, 112)->text();
        // The byte label is read when the dialog finishes, so the check sees the count shown at
        // close and not an early value.
        QObject::connect(static_cast<QDialog*>(d), &QDialog::finished, [&bytes, d] { bytes = FindControl<QLabel>(d, 113)->text(); });
      });
      char16_t search[260] = u"mice";
      QCOMPARE(option_(nullptr, 0, search), 0);
      char16_t start[] = u"0";
      // A first fetch call with a start text and no record buffers returns 0.
      QCOMPARE(fetch_(nullptr, nullptr, start), 0);
      PluginRecordBlock wide, narrow;
      int r = 0;
      // Fetch returns 0 while it has no record ready. It returns 1 when it delivers a record, and
      // the first record here is "Record 1".
      while ((r = fetch_(&wide.record(), &narrow.record(), nullptr)) == 0) {
      }
      QCOMPARE(r, 1);
      QCOMPARE(driver.seen, std::vector<QString>{c.dialog});
      QCOMPARE(mode, QString::fromUtf16(u"テスト読み込み"));
      QCOMPARE(bytes, QString("1,234,567"));
      QCOMPARE(QString::fromStdU16String(std::u16string(wide.WideText(2))), QString("Record 1"));
    }
  }

  // 12345 hits are fetched in batches of 5000: ranges 0/5000, 5000/5000 and 10000/5000. For the
  // last batch the handler sends min(5000, 12345 - 10000) = 2345 records, starting at Record
  // 10001.
  void twelveThousandHitsInThreeBatches() {
    handler_ = [](const EutilsRequest& r) {
      if (r.path == "/esearch.fcgi") return EutilsResponse{200, EsearchReply(12345)};
      long start = std::stol(r.Param("retstart"));
      long max = std::stol(r.Param("retmax"));
      return EutilsResponse{200, SyntheticMedline(start + 1, std::min(max, 12345 - start))};
    };
    ModalDriver driver;
    char16_t search[260] = u"mice";
    QCOMPARE(option_(nullptr, 0, search), 0);
    PluginRecordBlock wide, narrow;
    int r = 0, records = 0;
    // Fetch returns 1 for each record except the last, which comes with 3. That is why 12344
    // counted records plus one equal the hit count. The buffers are cleared between calls so each
    // record starts empty.
    while ((r = fetch_(&wide.record(), &narrow.record(), nullptr)) == 0 || r == 1) {
      if (r == 1) ++records;
      wide.Clear();
      narrow.Clear();
    }
    QCOMPARE(r, 3);
    QCOMPARE(records + 1, 12345);
    QCOMPARE(QString::fromStdU16String(std::u16string(wide.WideText(2))), QString("Record 12345"));
    QCOMPARE(EfetchRanges(*server_), (std::vector<std::string>{"0/5000", "5000/5000", "10000/5000"}));
    QCOMPARE(driver.seen.size(), size_t{3});
  }

  // Litgrab through the download host, as the import engine's download target runs it.
  void downloadThroughTheHost() {
    // The clock is hooked to a fixed local time, so the date field of every record can be compared
    // with one short-form date.
    SetClockHook([] { return LocalTime{2026, 12, 16, 10, 0, 0}; });
    SaveDownloadDllOption(folder_->env().settingsFile, u"Litgrab", 0x08 | 0x01);  // PMID to UID, full authors
    ScriptedChooser chooser;
    // The chooser answer picks the first plugin, without opening its options or help first.
    chooser.answers.push_back({0, false, false});
    ModalDriver driver;
    driver.On("DllGetSearchString", [](QWidget* d) {
      FindControl<QComboBox>(d, 101)->setEditText("breast  cancer & therapy");
      Click(d, 1);
    });
    driver.On("DllShowResult", [](QWidget* d) { Click(d, 1); });
    DownloadHostMemory memory;
    DownloadHost host(folder_->env(), memory);
    std::u16string search;
    QWidget owner;
    // The host returns 0 and hands back the search text as typed, double space included. The term
    // the server receives is still the single-spaced one.
    QCOMPARE(RunDownloadPlugin(host, reinterpret_cast<WindowHandle>(&owner), search, true), 0);
    QCOMPARE(QString::fromStdU16String(search), QString("breast  cancer & therapy"));
    std::vector<RecordBuffer> stored;
    int r = 0;
    do {
      RecordBuffer record;
      ClearRecordBuffer(record, 1);
      r = ReadRecordViaDownloadPlugin(host, record, true);
      // Both 1 and 3 have the low bit set, so the final record, which comes with 3, is stored too.
      // The loop itself continues only while the result is 1.
      if (r & 1) stored.push_back(record);
    } while (r == 1);
    // The plugin is unloaded and the clock hook cleared before the checks, because a failing
    // QCOMPARE returns from the slot and would otherwise skip them.
    UnloadDownloadPlugin(host);
    SetClockHook(nullptr);
    QCOMPARE(r, 3);
    QCOMPARE(stored.size(), size_t{3});
    for (const RecordBuffer& rec : stored) {
      std::u16string group;
      GetGroupCodeText(rec, group);
      QCOMPARE(QString::fromStdU16String(group), QString("EJ"));
      QCOMPARE(QString::fromStdU16String(std::u16string(GetFieldText(rec, kFieldDate))), QString("26/12/16"));
    }
    QCOMPARE(QString::fromStdU16String(std::u16string(GetFieldText(stored[0], kFieldUid))), QString("20146148"));
    // With the full-authors option the third record's authors contain the full name form "Müller,
    // Hans" between separators, not the short "Müller H".
    QVERIFY(QString::fromStdU16String(std::u16string(GetFieldText(stored[2], kFieldAuthors)))
                .contains(QString::fromUtf8("; M\xC3\xBCller, Hans; ")));
    QCOMPARE(server_->Terms(), (std::vector<std::string>{"breast cancer & therapy"}));
    // Three hits are fetched in a single efetch, range 0/3.
    QCOMPARE(EfetchRanges(*server_), (std::vector<std::string>{"0/3"}));
  }

  // Four ways the second batch can fail: an HTTP 500, an empty 200 body, a slow chunked body that
  // the test aborts, and a response built with a third value of 10.
  void failedSecondBatchKeepsTheFirst_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("server error") << 0;
    QTest::newRow("empty body") << 1;
    QTest::newRow("abort") << 2;
    QTest::newRow("stalled") << 3;
  }
  void failedSecondBatchKeepsTheFirst() {
    QFETCH(int, kind);
    handler_ = [kind](const EutilsRequest& r) {
      if (r.path == "/esearch.fcgi") return EutilsResponse{200, EsearchReply(5003)};
      if (r.Param("retstart") == "0") return EutilsResponse{200, SyntheticMedline(1, 5000)};
      switch (kind) {
        case 0: return EutilsResponse{500, "error"};
        case 1: return EutilsResponse{200, ""};
        case 2: {
          // Sending 4 bytes every 50 ms keeps the body arriving when the click on control 114
          // fires, 100 ms after the dialog opens.
          EutilsResponse slow{200, SyntheticMedline(5001, 3)};
          slow.chunkBytes = 4;
          slow.chunkDelayMs = 50;
          return slow;
        }
        default: return EutilsResponse{200, SyntheticMedline(5001, 3), 10};
      }
    };
    ModalDriver driver;
    // Handlers for one dialog name are used in the order they were added (as in the history test).
    // So the first showing of the big progress dialog is left alone, and in the abort case the
    // second showing gets the delayed click.
    driver.On("DllShowProgressBig", [](QWidget*) {});
    if (kind == 2) driver.On("DllShowProgressBig", [](QWidget* d) { QTimer::singleShot(100, d, [d] { Click(d, 114); }); });
    ScriptedChooser chooser;
    chooser.answers.push_back({0, false, false});
    DownloadHostMemory memory;
    DownloadHost host(folder_->env(), memory);
    std::u16string search = u"";
    memory.keptPath = folder_->env().programFolder + u"/Download/Litgrab.so";
    search = u"mice";
    // Passing the search text lets the host search without any search dialog.
    QCOMPARE(RunDownloadPlugin(host, nullptr, search, true), 0);
    int records = 0, r = 0;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      RecordBuffer record;
      ClearRecordBuffer(record, 1);
      r = ReadRecordViaDownloadPlugin(host, record, true);
      if (r != 1) break;
      ++records;
    }
    // After the first batch's 5000 records the reader must end with -1, whatever the failure kind.
    // The whole run must also stay under 30 seconds, so none of the kinds may hang the reader.
    QCOMPARE(r, -1);
    QCOMPARE(records, 5000);
    QVERIFY(clock.elapsed() < 30000);
    UnloadDownloadPlugin(host);
  }
};

QTEST_MAIN(LitgrabTest)
#include "qttest_litgrab.moc"
