// Litgrab: the download plug-in that searches PubMed, shows the hit count and hands
// the host one parsed MEDLINE record per fetch call, downloading them in batches
// of up to 5,000 behind a progress dialog. It keeps only its search history in
// the program's settings file.
#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>
#include <array>
#include <string>

#include "settings/settingsnames.h"
#include "platform/codepage.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "plugins/common/eutils.h"
#include "plugins/common/medline.h"
#include "plugins/common/pluginside.h"
#include "plugins/common/qib_plugin.h"
#include "plugins/litgrab/litgrabdialogs.h"

namespace qib::lit {
namespace {

// The text AnswerInformation copies into the host's description buffer of 80 units.
constexpr char16_t kDescription[] = u"PubMed で検索して結果を読み込む";
constexpr char16_t kHelpFile[] = u"Litgrab";  // its page in the help folder
// history[0] is read and written under WebSearchCommand1, history[3] under WebSearchCommand4.
constexpr char16_t kHistoryKey[] = u"WebSearchCommand";  // WebSearchCommand1..4
// Room of the host's search text buffer with its terminator, so at most 255 units are read from or
// copied into it.
constexpr size_t kSearchRoom = 256;
constexpr long kBigDownload = 5000;  // above this many hits the big progress dialog is used

// The plug-in's state while it is loaded.
struct Litgrab {
  PluginPaths paths;
  // Starts as the host's stored word on each Option call, is replaced by the option dialog's
  // answer and is copied into the parser state.
  uint32_t options = 0;
  std::u16string searchText;
  // Set by the start call of Fetch: false only for a test read. Only the progress dialog's mode
  // label reads it.
  bool recordMode = true;
  DownloadState download;
  MedlineParserState parser;
};

// One state per loaded library, built on first use. paths stays empty until the first Option call
// fills it, so OpenHelp needs that call to have happened.
Litgrab& State() {
  static Litgrab state;
  return state;
}

void OpenHelp() { OpenPluginHelp(State().paths, kHelpFile); }

std::array<std::u16string, kHistoryCount> ReadHistory(const std::u16string& settingsFile) {
  std::array<std::u16string, kHistoryCount> history;
  for (int i = 0; i < kHistoryCount; ++i) {
    std::u16string key = kHistoryKey + FromUtf8(std::to_string(i + 1));
    GetProfileString(kSecDownloadDllOption, key, u"", history[static_cast<size_t>(i)], kHistoryRoom, settingsFile);
  }
  return history;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return QString::fromUtf16(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf16(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

// Asks for the search text; 1 Run, 0 Cancel.
int AskSearchString(QWidget* owner, QibPluginChar* hostBuffer, std::u16string& text) {
  const std::u16string& settings = State().paths.settingsFile;
  auto history = ReadHistory(settings);
  std::u16string typed;
  if (RunSearchStringDialog(owner, history, typed, OpenHelp) == 0) return 0;
  text = typed;
  // An empty entry answers Run but leaves the host buffer and the stored history as they were.
  if (typed.empty()) return 1;
  CopyToBuffer(hostBuffer, kSearchRoom, typed);
  // Example: history {a, b, c, d} and typed "C" match at 2, giving {C, a, b, d}; with no match
  // found stays 3, giving {typed, a, b, c}, so d is lost.
  int found = kHistoryCount - 1;  // no equal entry: the oldest is dropped
  for (int i = 0; i < kHistoryCount; ++i) {
    if (EqualNoCase(history[static_cast<size_t>(i)], typed)) {
      found = i;
      break;
    }
  }
  for (int i = found; i > 0; --i) history[static_cast<size_t>(i)] = history[static_cast<size_t>(i - 1)];
  // The stored copy is cut to kHistoryRoom - 1 units; the search itself uses the full text.
  history[0] = typed.substr(0, kHistoryRoom - 1);
  for (int i = 0; i < kHistoryCount; ++i) {
    std::u16string key = kHistoryKey + FromUtf8(std::to_string(i + 1));
    WriteProfileString(kSecDownloadDllOption, key, history[static_cast<size_t>(i)], settings);
  }
  return 1;
}

long Search(const std::u16string& text, std::string& error) {
  Litgrab& s = State();
  ReleaseDownload(s.download);
  // The state is rebuilt for each search, but the cancel flag is carried over, so a pressed Abort
  // still holds for later searches.
  const bool cancel = s.download.cancel;  // Abort stays in force while the plug-in is loaded
  s.download = DownloadState{};
  s.download.cancel = cancel;
  s.download.baseUrl = ServiceBaseUrl(s.paths);
  // The hit count, or a negative number with error filled.
  long hits = RunEsearch(s.download, ToUtf8(text), {}, error);
  if (hits >= 0) NextMedlineRecord(s.download, error, kWalkBatchSize, kBatchLimit, nullptr);
  return hits;
}

int DownloadUnderProgress() {
  Litgrab& s = State();
  // The dialog writes Abort into s.download.cancel, where the batch download can see it.
  ProgressDialog dialog(s.download.hits > kBigDownload, s.recordMode, &s.download.cancel,
                        [&s](const std::function<void(int64_t)>& progress) {
                          HttpOptions options;
                          // Run during the HTTP transfer so the dialog repaints and its Abort
                          // button is handled while data arrives.
                          options.pump = [] {
                            QCoreApplication::processEvents(QEventLoop::AllEvents);
                            return true;
                          };
                          return DownloadMedlineBatch(s.download, options, progress);
                        });
  dialog.exec();
  // The status is what DownloadMedlineBatch returned, or -1 when the timer never ran.
  return dialog.status();
}

}  // namespace
}  // namespace qib::lit

using namespace qib;
using namespace qib::lit;

extern "C" {

QIB_PLUGIN_EXPORT int32_t DownloadDll_Information_8(QibPluginChar* description, int32_t size) {
  return AnswerInformation(description, size, kDescription);
}

QIB_PLUGIN_EXPORT int32_t DownloadDll_Option_12(void* owner, int32_t word, QibPluginChar* searchText) {
  Litgrab& s = State();
  // The library's own entry point serves as the anchor, so the paths are those of this plug-in's
  // file.
  if (s.paths.programFolder.empty()) s.paths = LocatePlugin(reinterpret_cast<const void*>(&DownloadDll_Option_12));
  s.options = static_cast<uint32_t>(word);
  s.download.hits = 0;
  QWidget* parent = static_cast<QWidget*>(owner);
  std::u16string text = TerminatedText(searchText, kSearchRoom);
  int32_t result = 0;
  // The option dialog appears only when the host gives an owner window and no search text.
  if (owner != nullptr && text.empty()) {
    int chosen = RunLitgrabOptionDialog(parent, s.options, OpenHelp);
    if (chosen < 0) return -1;
    s.options = static_cast<uint32_t>(chosen);
    // An odd answer tells the host the option word changed: chosen 5 gives 11; without the dialog
    // the answer stays 0.
    result = 2 * chosen + 1;
  }
  s.parser = MedlineParserState{};
  s.parser.options = s.options;
  for (;;) {
    bool typed = false;
    if (text.empty()) {
      if (AskSearchString(parent, searchText, text) == 0) return -1;
      typed = true;
    }
    s.searchText = text;
    std::string error;
    long hits = Search(text, error);
    if (hits == 0) {
      ShowPluginMessage(text + u"\nに該当するレコードはありません");
      ReleaseDownload(s.download);
      return -1;
    }
    if (hits < 0) {
      // The error text is cut to 245 units after the prefix.
      ShowPluginMessage(u"エラーです: " + FromUtf8(error).substr(0, 245));
      ReleaseDownload(s.download);
      return -1;
    }
    // Host-supplied text is searched once, with no result dialog and no chance to search again.
    if (!typed) break;
    int choice = RunSearchResultDialog(parent, text, hits, OpenHelp);
    if (choice == 1) break;
    // Another search clears the text, so the next pass asks for a new string with the history.
    if (choice == kLgAnotherSearch) {
      text.clear();
      continue;
    }
    ReleaseDownload(s.download);
    return -1;
  }
  std::string unused;
  NextMedlineRecord(s.download, unused, kWalkReset, kBatchLimit, nullptr);
  return result;
}

QIB_PLUGIN_EXPORT int32_t DownloadDll_Fetch_12(PluginRecord* wide, PluginRecord* narrow, QibPluginChar* text) {
  Litgrab& s = State();
  if (wide == nullptr && narrow == nullptr) {
    // Start call: only a text beginning with '0' selects a test read; a null text means record
    // mode.
    s.recordMode = !(text != nullptr && text[0] == u'0');
    return 0;
  }
  // A record call needs both records; one null pointer is an error.
  if (wide == nullptr || narrow == nullptr) return -1;
  std::string record;
  // The callback runs the next batch download under the progress dialog whenever NextMedlineRecord
  // asks for one.
  int r = NextMedlineRecord(s.download, record, kWalkNext, kBatchLimit, [] { return DownloadUnderProgress(); });
  switch (r) {
    case kRecordFailed:
      ReleaseDownload(s.download);
      return -1;
    case kRecordNone:
      return 0;
    case kRecordsDone:
      ReleaseDownload(s.download);
      return 2;
    default:
      break;
  }
  // A record the parser rejects answers 0 and keeps the download for the next call.
  if (ParseMedlineRecord(s.parser, record, *narrow) <= 0) return 0;
  ConvertNarrowToWide(*narrow, *wide);
  // The last record is converted before the download is released, so its text is already in both
  // records.
  if (r == kRecordLast) ReleaseDownload(s.download);
  return r;
}

}  // extern "C"
