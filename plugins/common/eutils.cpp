// The E-utilities client: request formats, the HTTP transfer through libcurl's
// multi interface (so the caller's event pump runs between steps), the esearch
// reply reader and the batch splitter. Request and reply layouts are in eutils.h.
#include "plugins/common/eutils.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "plugins/common/medline.h"

namespace qib::lit {
namespace {

// libcurl's global state, made on first use and released when the plug-in is unloaded.
struct CurlGlobal {
  // The constructor runs once, from the function-local static in EnsureCurl, and
  // curl_global_cleanup runs when statics are destroyed.
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
  CurlGlobal(const CurlGlobal&) = delete;
  CurlGlobal& operator=(const CurlGlobal&) = delete;
};

void EnsureCurl() { static CurlGlobal global; }

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

void AppendEncoded(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  if (IsUnreserved(c)) {
    out += static_cast<char>(c);
  } else {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
}

bool IsLoopbackHost(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost" || host == "::1") return true;
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) {
    return (ntohl(address.s_addr) >> 24) == 127;
  }
  return false;
}

// Carries the caller's sink into WriteChunk and records whether the sink turned data down.
struct Transfer {
  const std::function<bool(std::string_view)>* sink;
  bool refused = false;
};

// Returning 0 instead of n makes libcurl end the transfer with a write error. A refusing sink
// therefore stops the download, and `refused` lets HttpGet report it as a failure.
size_t WriteChunk(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (!(*transfer->sink)(std::string_view(data, n))) {
    transfer->refused = true;
    return 0;
  }
  return n;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// Set for the length of one HttpGet on this thread. The pump may run the event loop, and an
// HttpGet started from inside it is then answered with kErrConnection instead of a nested
// transfer.
thread_local bool transferBusy = false;

}  // namespace

std::string NormalizeBaseUrl(std::string_view url) {
  std::string out(url);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

// Allows https to any host, and plain http only to a loopback host. The scheme is compared in
// lower case, and any text libcurl cannot parse is refused.
bool IsAllowedServiceUrl(std::string_view url) {
  EnsureCurl();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed) return false;
  std::string text(url);
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool allowed = false;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    std::string s(scheme);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    allowed = s == "https" || (s == "http" && IsLoopbackHost(host));
  }
  // curl_free does nothing on null, so both strings are freed even when a get failed.
  curl_free(scheme);
  curl_free(host);
  return allowed;
}

std::string PercentEncode(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 3);
  for (char c : utf8) AppendEncoded(out, static_cast<unsigned char>(c));
  return out;
}

// For example, "  heart  attack " becomes "heart+attack+": leading blanks are dropped and each run
// of blanks becomes one '+'. A '+' typed in the term is encoded as %2B, so it is not read as a
// blank.
std::string EncodeSearchTerm(std::string_view utf8) {
  std::string out;
  bool previousBlank = true;  // drops blanks at the start
  for (char c : utf8) {
    if (c == ' ') {
      if (!previousBlank) out += '+';
      previousBlank = true;
      continue;
    }
    previousBlank = false;
    AppendEncoded(out, static_cast<unsigned char>(c));
  }
  return out;
}

// Only one id is asked for. The records are fetched later by efetch through the QueryKey and
// WebEnv that usehistory makes this reply carry.
std::string FormatEsearchUrl(std::string_view baseUrl, std::string_view encodedTerm) {
  std::string url = NormalizeBaseUrl(baseUrl);
  url += "esearch.fcgi?db=Pubmed&retmax=1&usehistory=y&term=";
  url += encodedTerm;
  return url;
}

// `retstart` is the count of records already delivered. queryKey and webEnv come from the esearch
// reply and are percent-encoded again here.
std::string FormatEfetchUrl(std::string_view baseUrl, long retstart, long retmax, std::string_view queryKey,
                            std::string_view webEnv) {
  std::string url = NormalizeBaseUrl(baseUrl);
  url += "efetch.fcgi?rettype=MEDLINE&retmode=text&retstart=" + std::to_string(retstart) +
         "&retmax=" + std::to_string(retmax) + "&db=Pubmed&query_key=" + PercentEncode(queryKey) +
         "&WebEnv=" + PercentEncode(webEnv);
  return url;
}

// Takes the first `open` and the first `close` after it. It gives -1 with empty output when either
// is missing, when either tag is empty, or when room is 0. Otherwise it returns the length kept
// after Utf8CutLength with room - 1.
int ExtractBetween(std::string& output, std::string_view reply, std::string_view open, std::string_view close,
                   size_t room) {
  output.clear();
  if (open.empty() || close.empty() || room == 0) return -1;
  size_t start = reply.find(open);
  if (start == std::string_view::npos) return -1;
  start += open.size();
  size_t stop = reply.find(close, start);
  if (stop == std::string_view::npos) return -1;
  std::string_view value = reply.substr(start, stop - start);
  output.assign(value.substr(0, Utf8CutLength(value, room - 1)));
  return static_cast<int>(output.size());
}

// A missing Count leaves `count` empty, and strtoll then yields 0 hits. Values are clamped to
// 0..INT_MAX, so they fit a long everywhere. A missing QueryKey or WebEnv leaves that field empty.
long ReadEsearchReply(std::string_view reply, DownloadState& state) {
  std::string count;
  ExtractBetween(count, reply, "<Count>", "</Count>", kCountRoom);
  ExtractBetween(state.queryKey, reply, "<QueryKey>", "</QueryKey>", kQueryKeyRoom);
  ExtractBetween(state.webEnv, reply, "<WebEnv>", "</WebEnv>", kWebEnvRoom);
  errno = 0;
  long long hits = std::strtoll(count.c_str(), nullptr, 10);
  if (hits < 0) hits = 0;
  if (hits > INT_MAX) hits = INT_MAX;
  state.hits = static_cast<long>(hits);
  return state.hits;
}

// Returns 0 once the whole body has gone to `sink`. It returns -1 with `error` set when the URL is
// refused, a transfer is already running, libcurl fails or cancels, the HTTP status is an error,
// or the sink refuses.
int HttpGet(const std::string& url, const HttpOptions& options, const std::function<bool(std::string_view)>& sink,
            std::string& error) {
  error.clear();
  if (transferBusy || !IsAllowedServiceUrl(url)) {
    error = kErrConnection;
    return -1;
  }
  EnsureCurl();
  // busyReset clears the flag on every return below, including the early ones.
  transferBusy = true;
  struct BusyReset {
    ~BusyReset() { transferBusy = false; }
  } busyReset;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) {
    error = kErrMemory;
    return -1;
  }
  Transfer transfer{&sink};
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_USERAGENT, "PubMed-Search");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteChunk);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  // Less than one byte per second for stallSeconds ends the transfer. Redirects are not followed,
  // so the request cannot leave the URL checked above. FAILONERROR turns HTTP error statuses into
  // a failed result.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
#endif
  curl_multi_add_handle(multi.get(), e);
  bool cancelled = false;
  int running = 1;
  // Each pass advances the transfer, then lets the pump run, where false cancels. The wait is at
  // most 20 ms when there is a pump, so the caller's events stay responsive, and 200 ms when there
  // is none.
  while (running > 0) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
    if (running == 0) break;
    if (options.pump && !options.pump()) {
      cancelled = true;
      break;
    }
    curl_multi_poll(multi.get(), nullptr, 0, options.pump ? 20 : 200, nullptr);
  }
  // Stays CURLE_ABORTED_BY_CALLBACK when cancelled, or when curl_multi_perform failed and no DONE
  // message arrived, so both cases are reported as failures.
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  if (!cancelled) {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
  }
  curl_multi_remove_handle(multi.get(), e);
  if (result != CURLE_OK || transfer.refused) {
    error = kErrConnection;
    return -1;
  }
  return 0;
}

// Collects the whole reply in memory, then reads it. The result is -1 on a transfer failure, else
// the hit count.
long RunEsearchUrl(DownloadState& state, const std::string& url, const HttpOptions& options, std::string& error) {
  std::string reply;
  if (HttpGet(url, options, [&](std::string_view chunk) {
        reply.append(chunk);
        return true;
      }, error) < 0) {
    return -1;
  }
  return ReadEsearchReply(reply, state);
}

long RunEsearch(DownloadState& state, std::string_view utf8Term, const HttpOptions& options, std::string& error) {
  return RunEsearchUrl(state, FormatEsearchUrl(state.baseUrl, EncodeSearchTerm(utf8Term)), options, error);
}

// Fetches the batch that starts at `delivered`. The wrapped pump checks `cancel` before and after
// the caller's pump, which may set it. The sink refuses once `cancel` is set, cutting the transfer
// short. An empty reply counts as a failure.
int DownloadMedlineBatch(DownloadState& state, const HttpOptions& options,
                         const std::function<void(int64_t)>& progress) {
  state.status = 0;
  state.batch.clear();
  state.position = 0;
  state.left = 0;
  std::string url = FormatEfetchUrl(state.baseUrl, state.delivered, state.batchSize, state.queryKey, state.webEnv);
  HttpOptions withCancel = options;
  withCancel.pump = [&]() {
    if (state.cancel) return false;
    if (options.pump && !options.pump()) return false;
    return !state.cancel;
  };
  std::string error;
  int r = HttpGet(url, withCancel, [&](std::string_view chunk) {
        if (state.cancel) return false;
        state.batch.append(chunk);
        state.runningBytes += static_cast<int64_t>(chunk.size());
        if (progress) progress(state.runningBytes);
        return true;
      }, error);
  if (r < 0 || state.cancel || state.batch.empty()) {
    state.batch.clear();
    state.status = -1;
    return -1;
  }
  // A reply that begins with line feeds hands out no empty first record.
  while (state.position < state.batch.size() &&
         (state.batch[state.position] == '\n' || state.batch[state.position] == '\r'))
    ++state.position;
  state.left = state.batchSize;
  // `left` is the number of records this batch should hold. For example, hits 250, batchSize 100
  // and delivered 200 give 300 > 250, so left = 250 % 100 = 50.
  if (state.delivered + state.batchSize > state.hits && state.batchSize > 0) state.left = state.hits % state.batchSize;
  return 0;
}

// Records are separated by an empty line. The scan goes line by line from `position` until a line
// starts with "\n" or "\r\n". `delivered` rises on every call, even for an empty record, and the
// last record of a batch runs to the batch's end.
int TakeBatchRecord(DownloadState& state, std::string& output) {
  output.clear();
  const std::string& batch = state.batch;
  const size_t end = batch.size();
  size_t start = std::min(state.position, end);
  size_t p = start;
  size_t recordEnd = end;
  while (p < end) {
    if (batch[p] == '\n' || (batch[p] == '\r' && p + 1 < end && batch[p + 1] == '\n')) {
      recordEnd = p;
      break;
    }
    size_t lf = batch.find('\n', p);
    p = lf == std::string::npos ? end : lf + 1;
  }
  ++state.delivered;
  --state.left;
  size_t stop = end;
  if (state.left > 0) {
    stop = recordEnd;
    // Skips the whole run of CR and LF after the record, so `position` lands on the next record's
    // first line.
    size_t next = recordEnd;
    while (next < end && (batch[next] == '\n' || batch[next] == '\r')) ++next;
    state.position = next;
  }
  std::string_view record(batch.data() + start, stop - start);
  bool empty = record.empty();
  output.assign(record.substr(0, Utf8CutLength(record, kRecordTextLimit)));
  // While the batch has records left, the result is kRecordReady, or kRecordNone for an empty
  // record. After the batch's last record it is kRecordLast or kRecordsDone once all hits are
  // delivered; otherwise Ready or None, and the next call downloads.
  if (state.left > 0) return empty ? kRecordNone : kRecordReady;
  state.batch.clear();
  state.batch.shrink_to_fit();
  state.position = 0;
  if (state.delivered >= state.hits) return empty ? kRecordsDone : kRecordLast;
  return empty ? kRecordNone : kRecordReady;
}

// kWalkReset clears the progress, and kWalkBatchSize sets batchSize to min(hits, batchLimit): hits
// 30 with limit 100 gives 30. Otherwise an empty batch is downloaded first and kRecordNone
// returned, so the caller calls again. kRecordFailed comes when there is no callback or the
// download fails.
int NextMedlineRecord(DownloadState& state, std::string& output, int mode, int batchLimit,
                      const std::function<int()>& downloadBatch) {
  output.clear();
  if (mode == kWalkReset) {
    state.delivered = 0;
    state.runningBytes = 0;
    state.status = -1;
    state.left = 0;
    state.batch.clear();
    state.position = 0;
    return 0;
  }
  if (mode == kWalkBatchSize) {
    state.batchSize = static_cast<int>(std::min<long>(state.hits, batchLimit));
    return 0;
  }
  if (state.left <= 0) {
    state.retstart = state.delivered;
    if (state.delivered >= state.hits || state.batchSize <= 0) return kRecordsDone;
    state.batch.clear();
    int status = downloadBatch ? downloadBatch() : -1;
    return status >= 0 ? kRecordNone : kRecordFailed;
  }
  return TakeBatchRecord(state, output);
}

// Frees the batch memory and drops the history keys. `delivered` and `hits` are kept.
void ReleaseDownload(DownloadState& state) {
  state.batch.clear();
  state.batch.shrink_to_fit();
  state.position = 0;
  state.left = 0;
  state.queryKey.clear();
  state.webEnv.clear();
}

}  // namespace qib::lit
