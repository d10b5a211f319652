// ReadLitgrab through the utility host against a loopback E-utilities server: the
// journal query narrowed by the author, the PMID query, the merge of the fetched
// fields, its messages, and its options dialog driven by control ids.
#include <QCheckBox>
#include <QRadioButton>
#include <QtTest>

#include "storage/recordbuffer.h"
#include "settings/settings.h"
#include "settings/settingsnames.h"
#include "core/ui/dialogids.h"
#include "import/pluginhosts.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "tests/plugins/eutils_test_data.h"
#include "tests/plugins/loopback_eutils.h"
#include "tests/qt_dialog_driver.h"
#include "tests/plugins/plugin_test_util.h"

using namespace qib;
using namespace qib::test;
using qib::testing::ModalDriver;

namespace {

// The fetched MEDLINE record has a title with a continuation line, two authors, an abstract and
// the abbreviated page range 1234-40. The tests check how each of these is merged into the record.
const char kFetched[] =
    "\nPMID- 12345678\nTI  - Fetched title\n      continued.\nAB  - Fetched abstract.\nFAU - Smith, John\n"
    "AU  - Smith J\nFAU - Jones, Karen\nAU  - Jones K\nTA  - J Biol Chem\nVI  - 278\nIP  - 11\nPG  - 1234-40\n"
    "DP  - 2003 Mar 14\nSO  - J Biol Chem. 2003 Mar 14;278(11):1234-40.\n";

QString Field(const RecordBuffer& record, int field) {
  return QString::fromStdU16String(std::u16string(GetFieldText(record, field)));
}

}  // namespace

class ReadLitgrabTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<PluginFolder> folder_;
  std::unique_ptr<LoopbackEutils> server_;
  std::unique_ptr<ScriptedChooser> chooser_;
  FieldSplitMarkers markers_;
  RecordBuffer record_;
  // The server picks the hit count by the esearch term: terms containing [pmid] get pmidHits_,
  // terms containing [au] get authorHits_, and all others get journalHits_. init() resets all
  // three.
  long journalHits_ = 2, authorHits_ = 1, pmidHits_ = 1;

  // Queues one chooser answer for the first utility plugin, optionally asking for its options
  // dialog first. Then it runs the plugin on record_ and returns the host's result.
  int Run(bool setOptionsFirst = false) {
    chooser_->answers.push_back({0, setOptionsFirst, false});
    QWidget owner;
    return RunUtilityPlugin(folder_->env(), reinterpret_cast<WindowHandle>(&owner), record_, markers_);
  }
 private slots:
  // The starting record has no UID, so a look-up has to search by journal, volume, first page and
  // year from its source and year fields.
  void init() {
    folder_ = std::make_unique<PluginFolder>();
    chooser_ = std::make_unique<ScriptedChooser>();
    server_ = std::make_unique<LoopbackEutils>([this](const EutilsRequest& r) {
      if (r.path == "/efetch.fcgi") return EutilsResponse{200, kFetched};
      std::string term = r.Param("term");
      long hits = term.find("[pmid]") != std::string::npos ? pmidHits_
                  : term.find("[au]") != std::string::npos ? authorHits_
                                                           : journalHits_;
      return EutilsResponse{200, EsearchReply(hits)};
    });
    folder_->Install(QIB_READLITGRAB_SO, "Utility", "ReadLitgrab");
    WriteProfileString(kSecDownloadDllOption, kKeyEUtilitiesBaseUrl, FromUtf8(server_->BaseUrl()),
                       folder_->env().settingsFile);
    ClearRecordBuffer(record_, 1);
    SetRecordField(record_, u"Smith J, Jones K", kFieldAuthors);
    SetRecordField(record_, u"old", kFieldTitle);
    SetRecordField(record_, u"J Biol Chem 278(11):1234-40", kFieldSource);
    SetRecordField(record_, u"2003", kFieldYear);
    SetRecordField(record_, u"My note", kFieldComment);
    SetRecordField(record_, u"R1", kFieldRemark);
    record_.changed = 0;
    journalHits_ = 2;
    authorHits_ = 1;
    pmidHits_ = 1;
  }
  void cleanup() {
    server_.reset();
    chooser_.reset();
    folder_.reset();
  }

  void journalThenAuthorAndMerge() {
    // The journal query finds 2 hits, so the plugin narrows it with the first author's surname,
    // Smith[au]. That gives 1 hit and a single efetch of range 0/1.
    SavePluginUtilityOption(folder_->env().settingsFile, u"ReadLitgrab", 0x08 | 0x02 | 0x400, nullptr);
    ModalDriver driver;
    QCOMPARE(Run(), 3);
    QCOMPARE(server_->Terms(), (std::vector<std::string>{
                                   "\"J Biol Chem\"[ta] AND 278[vi] AND 1234[pg] AND 2003[dp]",
                                   "\"J Biol Chem\"[ta] AND 278[vi] AND 1234[pg] AND 2003[dp] AND Smith[au]"}));
    QCOMPARE(EfetchRanges(*server_), (std::vector<std::string>{"0/1"}));
    // The title's continuation line is joined with a space.
    QCOMPARE(Field(record_, kFieldTitle), QString("Fetched title continued."));
    QCOMPARE(Field(record_, kFieldAuthors), QString("Smith J, Jones K"));
    // The abbreviated end page 40 after 1234 is expanded to 1240. The issue stays as it was in the
    // source.
    QCOMPARE(Field(record_, kFieldSource), QString("J Biol Chem 278(11):1234-1240"));
    QCOMPARE(Field(record_, kFieldUid), QString("12345678"));
    // The abstract is appended to the existing comment after CRLF, while the remark is left
    // untouched.
    QCOMPARE(Field(record_, kFieldComment), QString("My note\r\nFetched abstract."));
    QCOMPARE(Field(record_, kFieldRemark), QString("R1"));
    QCOMPARE(driver.messages, std::vector<QString>{QString::fromUtf16(u"該当するレコードを読み込みました")});
    // A second look-up does not append the same abstract again.
    QCOMPARE(Run(), 3);
    QCOMPARE(Field(record_, kFieldComment), QString("My note\r\nFetched abstract."));
  }

  // With an empty year field the [dp] term is left out of both queries.
  void withoutYear() {
    SetRecordField(record_, u"", kFieldYear);
    ModalDriver driver;
    QCOMPARE(Run(), 3);
    QCOMPARE(server_->Terms(), (std::vector<std::string>{"\"J Biol Chem\"[ta] AND 278[vi] AND 1234[pg]",
                                                         "\"J Biol Chem\"[ta] AND 278[vi] AND 1234[pg] AND Smith[au]"}));
  }

  // With option 0x100 and a UID present, only the PMID is searched. Two hits count as ambiguous:
  // no efetch is made, the call returns -1, and the record's image stays byte for byte as before.
  void pmidSearchAlone() {
    SavePluginUtilityOption(folder_->env().settingsFile, u"ReadLitgrab", 0x100, nullptr);
    SetRecordField(record_, u"12345678", kFieldUid);
    record_.changed = 0;
    RecordBuffer before = record_;
    pmidHits_ = 2;
    ModalDriver driver;
    QCOMPARE(Run(), -1);
    QCOMPARE(server_->Terms(), std::vector<std::string>{"12345678[pmid]"});
    QVERIFY(EfetchRanges(*server_).empty());
    QCOMPARE(driver.messages, std::vector<QString>{QString::fromUtf16(u"該当するレコードが 2件以上あります")});
    QVERIFY(record_.image == before.image);
  }

  // With neither a source nor a UID there is nothing to search by. No request is sent and the
  // message asks for journal, volume and first page or a PMID.
  void nothingIdentifiesTheRecord() {
    SetRecordField(record_, u"", kFieldSource);
    ModalDriver driver;
    QCOMPARE(Run(), -1);
    QVERIFY(server_->Requests().empty());
    QCOMPARE(driver.messages,
             std::vector<QString>{QString::fromUtf16(
                 u"データを確定できる情報が何も入力されていません。\n誌名・巻・開始ページ、またはPMID(UID)を入力してください。")});
  }

  // Zero journal hits give the not-found message. Three journal hits that still leave two after
  // adding the author give the ambiguous message. Neither case changes the title.
  void notFoundAndAmbiguous() {
    ModalDriver driver;
    journalHits_ = 0;
    QCOMPARE(Run(), -1);
    journalHits_ = 3;
    authorHits_ = 2;
    QCOMPARE(Run(), -1);
    QCOMPARE(driver.messages, (std::vector<QString>{QString::fromUtf16(u"該当するレコードが PubMed に見つかりません"),
                                                    QString::fromUtf16(u"該当するレコードが 2件以上あります")}));
    QCOMPARE(Field(record_, kFieldTitle), QString("old"));
  }

  // The saved option 0x10 | 0x200 opens the dialog with box 112 and radio 120 checked and box 108
  // disabled. Box 122 is ticked and enabled only while 112 is ticked.
  void optionsDialogByControlIds() {
    SavePluginUtilityOption(folder_->env().settingsFile, u"ReadLitgrab", 0x10 | 0x200, nullptr);
    ModalDriver driver;
    driver.On("DllSetOption", [](QWidget* d) {
      auto* mesh = FindControl<QCheckBox>(d, 112);
      auto* appendKeywords = FindControl<QCheckBox>(d, 122);
      QVERIFY(mesh->isChecked());
      QVERIFY(appendKeywords->isChecked() && appendKeywords->isEnabled());
      QVERIFY(!FindControl<QCheckBox>(d, 108)->isEnabled());
      QVERIFY(FindControl<QRadioButton>(d, 120)->isChecked());
      mesh->click();
      QVERIFY(!appendKeywords->isChecked() && !appendKeywords->isEnabled());
      FindControl<QRadioButton>(d, 121)->click();
      FindControl<QCheckBox>(d, 124)->click();
      FindControl<QAbstractButton>(d, 1)->click();
    });
    QCOMPARE(Run(true), 3);
    QCOMPARE(driver.seen.front(), QString("DllSetOption"));
    std::u16string text;
    // After unticking 112, choosing radio 121, clicking 124 and pressing OK, the stored option
    // reads 0x100 | 0x400.
    QCOMPARE(GetPluginUtilityOption(folder_->env().settingsFile, u"ReadLitgrab", text), 0x100 | 0x400);
  }
};

QTEST_MAIN(ReadLitgrabTest)
#include "qttest_readlitgrab.moc"
