// The E-utilities client of the literature-service plug-ins: esearch with the
// result kept on the service's history server, efetch of MEDLINE text in batches,
// and the splitter that hands out one record at a time. HTTPS through libcurl with
// certificate checks; plain http only to a loopback address. Search terms and the
// history keys are percent-encoded as UTF-8; replies are UTF-8 bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qib::lit {

constexpr int kBatchLimit = 5000;          // records per efetch
constexpr size_t kRecordTextLimit = 16383; // bytes of one record handed out
constexpr size_t kQueryKeyRoom = 16;
constexpr size_t kWebEnvRoom = 256;
constexpr size_t kCountRoom = 256;
constexpr long kConnectTimeoutMs = 20000;  // connect time-out of every request
constexpr long kStallSeconds = 20;         // a reply that sends nothing this long has failed

// Error texts handed to the caller for its message.
inline constexpr char kErrMemory[] = "Memory insufficient.";
inline constexpr char kErrConnection[] = "Internet connection error.";

// NextMedlineRecord modes and results.
constexpr int kWalkNext = 0;
constexpr int kWalkReset = 1;
constexpr int kWalkBatchSize = 2;
constexpr int kRecordFailed = -1;
constexpr int kRecordNone = 0;       // a batch arrived (or an empty record): call again
constexpr int kRecordReady = 1;
constexpr int kRecordsDone = 2;
constexpr int kRecordLast = 3;

// How requests are made. `pump` runs between transfer steps (the progress dialog's
// events); returning false cancels the transfer.
struct HttpOptions {
  long connectTimeoutMs = kConnectTimeoutMs;
  long stallSeconds = kStallSeconds;
  std::function<bool()> pump;
};

// One search and its batches, from the search to the release.
struct DownloadState {
  std::string baseUrl;      // ends in '/'
  long hits = 0;
  std::string queryKey;
  std::string webEnv;
  int batchSize = 0;
  long retstart = 0;
  long delivered = 0;
  std::string batch;        // the efetch reply of the current batch
  size_t position = 0;      // next record in `batch`
  long left = 0;            // records still to hand out from it
  int64_t runningBytes = 0; // received during the run
  int status = -1;          // 0 after a batch arrived, -1 after a failed or cancelled one
  bool cancel = false;      // set by Abort; stays set while the plug-in is loaded
};

// The base URL with one final '/'.
std::string NormalizeBaseUrl(std::string_view url);
// Whether a URL may be requested: https, or http to 127.0.0.0/8, ::1 or localhost.
bool IsAllowedServiceUrl(std::string_view url);

// Percent-encodes one value as UTF-8; unreserved characters stay.
std::string PercentEncode(std::string_view utf8);
// The search text as a term: blanks become "+", a blank after a blank and blanks at
// the start are dropped, every other character outside the unreserved set is
// percent-encoded.
std::string EncodeSearchTerm(std::string_view utf8);
std::string FormatEsearchUrl(std::string_view baseUrl, std::string_view encodedTerm);
std::string FormatEfetchUrl(std::string_view baseUrl, long retstart, long retmax, std::string_view queryKey,
                            std::string_view webEnv);

// The bytes between the first opening tag and the first closing tag after it, at
// most room - 1 of them; -1 (output empty) when either is missing.
int ExtractBetween(std::string& output, std::string_view reply, std::string_view open, std::string_view close,
                   size_t room);
// Takes Count, QueryKey and WebEnv from an esearch reply; returns the hit count
// (0 without a Count; never negative).
long ReadEsearchReply(std::string_view reply, DownloadState& state);

// A GET request. Each received chunk goes to `sink` (false stops with failure).
// Returns 0, or -1 with `error` set (connection, HTTP status 400 or above, stall,
// cancel, refused URL). Never re-entered: a request started from inside `pump`
// fails at once.
int HttpGet(const std::string& url, const HttpOptions& options, const std::function<bool(std::string_view)>& sink,
            std::string& error);

// The esearch for an encoded term (or a complete esearch URL): the hit count, or -1
// with the error text.
long RunEsearchUrl(DownloadState& state, const std::string& url, const HttpOptions& options, std::string& error);

// The esearch of a search term (UTF-8) at the state's base URL: the hit count, or
// -1 with the error text.
long RunEsearch(DownloadState& state, std::string_view utf8Term, const HttpOptions& options, std::string& error);

// Downloads the next batch (retstart = delivered, retmax = batch size) into the
// state; `progress` gets the running byte total after each chunk. Sets and
// returns the status: 0, or -1 when failed, cancelled or empty.
int DownloadMedlineBatch(DownloadState& state, const HttpOptions& options,
                         const std::function<void(int64_t)>& progress);

// Hands out records. Modes: kWalkReset, kWalkBatchSize (batch size = min(hits,
// limit)), kWalkNext; the latter calls `downloadBatch` when a batch is needed (it
// fills the state and returns its status). Results as the constants above.
int NextMedlineRecord(DownloadState& state, std::string& output, int mode, int batchLimit,
                      const std::function<int()>& downloadBatch);

// Takes the next record out of the batch in hand (no download); the splitter of
// NextMedlineRecord.
int TakeBatchRecord(DownloadState& state, std::string& output);

// Frees the batch and forgets the search.
void ReleaseDownload(DownloadState& state);

}  // namespace qib::lit
