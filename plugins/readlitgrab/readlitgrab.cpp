// ReadLitgrab: the utility plug-in that completes the record being edited from
// PubMed, found by its PMID or by the journal, volume, start page and year of its
// Source (narrowed by the first author), fetched as MEDLINE text and merged by the
// user's options. Its option word is kept by the host.
#include <QPushButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

#include "core/ui/dialogids.h"
#include "platform/codepage.h"
#include "platform/text.h"
#include "plugins/common/eutils.h"
#include "plugins/common/medline.h"
#include "plugins/common/pluginside.h"
#include "plugins/common/qib_plugin.h"
#include "plugins/readlitgrab/lookup.h"

namespace qib::lit {
namespace {

// The text UtilityDll_Information_8 hands to the host through AnswerInformation, cut to the size
// the host gives.
constexpr char16_t kDescription[] = u"PubMed から現在のレコードの詳細データを取得する";
constexpr char16_t kHelpFile[] = u"ReadLitgrab";  // its page in the help folder

// Control ids of DllSetOption.
constexpr int kRlHelp = 100;
// Ids tagged onto each option box with SetControlId in RunOptionDialog, one per box and radio
// button.
constexpr int kRlFullAuthor = 107, kRlRemoveSpace = 108, kRlAddPeriod = 109, kRlToInitial = 110;
constexpr int kRlIssue = 111, kRlMesh = 112, kRlAffiliation = 113, kRlPmid = 114;
constexpr int kRlByJournal = 120, kRlByPmid = 121;
constexpr int kRlAppendKeywords = 122, kRlAppendMemo = 123, kRlAppendComment = 124, kRlAppendNote = 125;

// The plug-in's single state, reached by every exported function through State(). The markers keep
// these defaults until UtilityDll_SendSeparator_16 replaces them. The download state is reset by
// each search and the parser state by each record.
struct ReadLitgrab {
  PluginPaths paths;
  uint32_t options = 0;
  std::u16string sourceMarker = u"(pp)";
  std::u16string fieldMarker = u"||";
  DownloadState download;
  MedlineParserState parser;
};

// A function-local static, built on the first call, so every entry point shares one object.
ReadLitgrab& State() {
  static ReadLitgrab state;
  return state;
}

// Locates the plug-in only while programFolder is still empty, so the first Option or Function
// call does the work and later calls reuse it. The address of State, a function of this module, is
// what LocatePlugin works from.
void EnsurePaths() {
  if (State().paths.programFolder.empty()) State().paths = LocatePlugin(reinterpret_cast<const void*>(&State));
}

QString Q(const char16_t* text) { return QString::fromUtf16(text); }

// Creates a box owned by parent, tags it with its id, sets its starting state and adds it to
// layout. The pointer is returned so the dialog can read the box after exec.
QCheckBox* Box(QWidget* parent, QVBoxLayout* layout, const char16_t* text, int id, bool on) {
  auto* box = new QCheckBox(Q(text), parent);
  SetControlId(box, id);
  box->setChecked(on);
  layout->addWidget(box);
  return box;
}

// DllSetOption: -1 on Cancel, else the new option word.
int RunOptionDialog(QWidget* owner, uint32_t word) {
  QibDialogBase dialog(owner, QString::fromLatin1("DllSetOption"), Q(u"PubMed の読み込みオプションを設定します"));
  auto* layout = new QVBoxLayout(&dialog);
  // The three name-format boxes start checked only when Full Author is on, because their bits only
  // count with it. follow() below also keeps them disabled while it is off.
  const bool hasFull = word & kUseFullAuthor;
  QCheckBox* full = Box(&dialog, layout, u"著者名にFull &Author（姓と名を含む）を使用する", kRlFullAuthor, hasFull);
  QCheckBox* space = Box(&dialog, layout, u"著者名のｲﾆｼｬﾙの間のｽﾍﾟｰｽ(&S)を取り除く", kRlRemoveSpace,
                         hasFull && (word & kRemoveInitialSpace));
  QCheckBox* period = Box(&dialog, layout, u"著者名のｲﾆｼｬﾙにﾋﾟﾘｵﾄﾞ(&P)加える", kRlAddPeriod,
                          hasFull && (word & kAddInitialPeriod));
  QCheckBox* initial = Box(&dialog, layout, u"名前をﾌﾙﾈｰﾑからｲﾆｼｬﾙに変換(&C)", kRlToInitial,
                           hasFull && (word & kFullNameToInitial));
  QCheckBox* issue = Box(&dialog, layout, u"出典に号(&Issue) を ( ) に入れて読み込む", kRlIssue, word & kIssueInParenthesis);
  QCheckBox* mesh = Box(&dialog, layout, u"ｷｲﾜｰﾄﾞ(&Keywords)にMeSHｷｲﾜｰﾄﾞを読み込む", kRlMesh, word & kMeshToKeywords);
  QCheckBox* affiliation =
      Box(&dialog, layout, u"メモ(&Memo)に所属機関(Institution)を読み込む", kRlAffiliation, word & kAffiliationToMemo);
  QCheckBox* pmid = Box(&dialog, layout, u"&UIDにPMID (PubMed ID) を読み込む（Qib2000のみ）", kRlPmid, word & kPmidToUid);
  // Keywords and Memo start checked only when their source option (MeSH, affiliation) is also on.
  // Comment and Note hang on nothing.
  auto* appendGroup = new QGroupBox(Q(u"以下の項目では、入力済みの文字列の後に追記する"), &dialog);
  auto* appendLayout = new QVBoxLayout(appendGroup);
  QCheckBox* keywords = Box(appendGroup, appendLayout, u"ｷｲﾜｰﾄﾞ(Key&Words)", kRlAppendKeywords,
                            (word & kMeshToKeywords) && (word & kAppendKeywords));
  QCheckBox* memo =
      Box(appendGroup, appendLayout, u"ﾒﾓ(Mem&O)", kRlAppendMemo, (word & kAffiliationToMemo) && (word & kAppendMemo));
  QCheckBox* comment = Box(appendGroup, appendLayout, u"ｺﾒﾝﾄ(Commen&T)", kRlAppendComment, word & kAppendComment);
  QCheckBox* note = Box(appendGroup, appendLayout, u"註・ﾉｰﾄ(&Note)", kRlAppendNote, word & kAppendNote);
  layout->addWidget(appendGroup);
  auto* searchGroup = new QGroupBox(Q(u"PubMed からの検索の方法"), &dialog);
  auto* searchLayout = new QVBoxLayout(searchGroup);
  auto* byJournal = new QRadioButton(Q(u"雑誌名、巻、開始ﾍﾟｰｼﾞ、年度で検索(&F)"), searchGroup);
  auto* byPmid = new QRadioButton(Q(u"UI&Dにﾃﾞｰﾀがあれば PMID と見なして検索"), searchGroup);
  SetControlId(byJournal, kRlByJournal);
  SetControlId(byPmid, kRlByPmid);
  (word & kSearchByPmid ? byPmid : byJournal)->setChecked(true);
  searchLayout->addWidget(byJournal);
  searchLayout->addWidget(byPmid);
  layout->addWidget(searchGroup);

  // Sets each slave's enabled state from the master now, and on every toggle re-enables the slaves
  // or unchecks and disables them. The initializer list is copied into a vector because the lambda
  // outlives this call, and the list's array would not.
  auto follow = [](QCheckBox* master, std::initializer_list<QCheckBox*> slaves) {
    for (QCheckBox* b : slaves) b->setEnabled(master->isChecked());
    QObject::connect(master, &QCheckBox::toggled, master, [slaves = std::vector<QCheckBox*>(slaves)](bool on) {
      for (QCheckBox* b : slaves) {
        if (!on) b->setChecked(false);
        b->setEnabled(on);
      }
    });
  };
  follow(full, {space, period, initial});
  follow(mesh, {keywords});
  follow(affiliation, {memo});

  QBoxLayout* row = dialog.AddOkCancelRow(layout, Q(u"OK"), false);
  QPushButton* help = dialog.MakeButton(Q(u"ﾍﾙﾌﾟ(&H)"), kRlHelp);
  QObject::connect(help, &QPushButton::clicked, &dialog, [] { OpenPluginHelp(State().paths, kHelpFile); });
  row->addWidget(help);
  // Any close other than Accepted gives -1 and leaves the stored word unchanged.
  if (dialog.exec() != QDialog::Accepted) return -1;
  // The eight boxes go, in this order, into the parser's bits; the header reserves bits 0..7 for
  // them. The look-up bits 8..12 are ORed in after.
  uint32_t result = ComposeParserOptions({full->isChecked(), space->isChecked(), period->isChecked(),
                                          initial->isChecked(), issue->isChecked(), mesh->isChecked(),
                                          affiliation->isChecked(), pmid->isChecked()});
  if (byPmid->isChecked()) result |= kSearchByPmid;
  if (keywords->isChecked()) result |= kAppendKeywords;
  if (comment->isChecked()) result |= kAppendComment;
  if (memo->isChecked()) result |= kAppendMemo;
  if (note->isChecked()) result |= kAppendNote;
  return static_cast<int>(result);
}

// The esearch of one term: the hit count or -1 (error text set).
long SearchTerm(const std::u16string& term, std::string& error) {
  // The download state is rebuilt on every call, so an author search after a journal search starts
  // clean and its results replace the first ones.
  ReadLitgrab& s = State();
  s.download = DownloadState{};
  s.download.baseUrl = ServiceBaseUrl(s.paths);
  return RunEsearch(s.download, ToUtf8(term), {}, error);
}

// Shows the message only when there is one, always releases the download, and gives the host -1.
int Fail(std::u16string_view message) {
  if (!message.empty()) ShowPluginMessage(message);
  ReleaseDownload(State().download);
  return -1;
}

}  // namespace
}  // namespace qib::lit

using namespace qib;
using namespace qib::lit;

extern "C" {

QIB_PLUGIN_EXPORT int32_t UtilityDll_Information_8(QibPluginChar* description, int32_t size) {
  return AnswerInformation(description, size, kDescription);
}

// The host's word is stored before anything else, so a later Function call uses it even when no
// dialog runs. The result is 0 without the options bit, -1 on Cancel, otherwise 2*chosen+1, which
// is always odd. For example, chosen 257 (bits 8 and 0) gives 515.
QIB_PLUGIN_EXPORT int32_t UtilityDll_Option_12(void* owner, int32_t mode, int32_t word) {
  EnsurePaths();
  State().options = static_cast<uint32_t>(word);
  if (mode & QIB_UTILITY_MODE_HELP) OpenPluginHelp(State().paths, kHelpFile);
  if (!(mode & QIB_UTILITY_MODE_OPTIONS)) return 0;
  int chosen = RunOptionDialog(static_cast<QWidget*>(owner), State().options);
  if (chosen < 0) return -1;
  State().options = static_cast<uint32_t>(chosen);
  return 2 * chosen + 1;
}

// The author and title markers are not used. Only the source and field markers are kept, each read
// up to kMarkerRoom (16) characters.
QIB_PLUGIN_EXPORT int32_t UtilityDll_SendSeparator_16(const QibPluginChar* authors, const QibPluginChar* title,
                                                       const QibPluginChar* source, const QibPluginChar* field) {
  State().sourceMarker = TerminatedText(source, kMarkerRoom);
  State().fieldMarker = TerminatedText(field, kMarkerRoom);
  return 1;
}

QIB_PLUGIN_EXPORT int32_t UtilityDll_Function_12(PluginRecord* wide, PluginRecord* narrow, void* work) {
  if (wide == nullptr || narrow == nullptr) return -1;
  EnsurePaths();
  ReadLitgrab& s = State();
  // A result of 0 means the record has neither a PMID nor journal data to search by; its message
  // is shown and nothing is fetched.
  LookupQueries q = BuildLookupQueries(*wide, s.options, s.sourceMarker, s.fieldMarker);
  if (q.result == 0) {
    ShowPluginMessage(q.message);
    return -1;
  }
  // The PMID is used only when the option is on and the record has one. Otherwise the journal term
  // is searched, even with the PMID option on.
  const bool byPmid = (s.options & kSearchByPmid) && !q.pmidTerm.empty();
  std::string error;
  long hits = SearchTerm(byPmid ? q.pmidTerm : q.journalTerm, error);
  if (hits == 0) return Fail(u"該当するレコードが PubMed に見つかりません");
  if (hits < 0) return Fail(u"エラーです: " + FromUtf8(error).substr(0, 245));
  // Several hits are narrowed only when an author query exists (result 2). The author search then
  // replaces the first one, and it too must give exactly one hit.
  if (hits >= 2) {
    if (q.result != 2) return Fail(u"該当するレコードが 2件以上あります");
    hits = SearchTerm(q.authorTerm, error);
    // The author search's error text is not shown; the host gets -1.
    if (hits < 0) return Fail(u"");
    if (hits == 0) return Fail(u"該当するレコードが PubMed に見つかりません");
    if (hits >= 2) return Fail(u"該当するレコードが 2件以上あります");
  }
  std::string record;
  // Resets the walk and sets a batch size of 1. Then up to four kWalkNext calls are made while the
  // result stays kRecordNone; each may download a batch through the callback.
  NextMedlineRecord(s.download, record, kWalkReset, 1, nullptr);
  NextMedlineRecord(s.download, record, kWalkBatchSize, 1, nullptr);
  int r = kRecordNone;
  for (int guard = 0; guard < 4 && r == kRecordNone; ++guard) {
    r = NextMedlineRecord(s.download, record, kWalkNext, 1, [&s] { return DownloadMedlineBatch(s.download, {}, nullptr); });
  }
  if (r == kRecordFailed || r == kRecordNone) return Fail(u"");
  // Nothing left to read: the download is released and 2 goes to the host.
  if (r == kRecordsDone) {
    ReleaseDownload(s.download);
    return 2;
  }
  // A fresh parser per record, given the whole option word. A parse result of 0 or less leaves the
  // wide record untouched and returns 0.
  s.parser = MedlineParserState{};
  s.parser.options = s.options;
  if (ParseMedlineRecord(s.parser, record, *narrow) <= 0) {
    ReleaseDownload(s.download);
    return 0;
  }
  // Each fetched field is decoded from UTF-8 and cut to capacity-1 so the terminator fits; 300
  // characters into a capacity of 256 keep 255. Empty fields still go to MergeLookupField, which
  // applies the append options.
  wide->count = narrow->count;
  for (int k = 0; k < QIB_PLUGIN_FIELD_COUNT; ++k) {
    std::u16string fetched;
    if (narrow->length[k] > 0) fetched = DecodeUtf8(NarrowFieldText(*narrow, k));
    if (fetched.size() >= static_cast<size_t>(wide->capacity[k])) fetched.resize(static_cast<size_t>(wide->capacity[k]) - 1);
    MergeLookupField(*wide, k, fetched, s.options);
  }
  // Only kRecordLast releases the download and reports success. For any other r the download state
  // is kept and r goes back to the host.
  if (r == kRecordLast) {
    ReleaseDownload(s.download);
    ShowPluginMessage(u"該当するレコードを読み込みました");
  }
  return r;
}

}  // extern "C"
