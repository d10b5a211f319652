// The E-utilities client against a loopback server: request formats and their
// encoding, the esearch reply reader, batches, the record splitter and the
// failures that end a download.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "plugins/common/eutils.h"
#include "tests/plugins/eutils_test_data.h"
#include "tests/plugins/loopback_eutils.h"

namespace qib::lit {
namespace {

using test::EsearchReply;
using test::EutilsRequest;
using test::EutilsResponse;
using test::LoopbackEutils;
using test::SyntheticMedline;

// The cases pin the encoding rules: a run of blanks becomes one '+', a leading blank is dropped
// while a trailing one stays as '+', reserved characters become uppercase %XX, and each byte of a
// multi-byte UTF-8 character is encoded separately. For example, "breast  cancer & therapy" gives
// "breast+cancer+%26+therapy".
TEST(EutilsClient, SearchTermsAreEncodedAsOneValue) {
  struct Case {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"breast  cancer therapy", "breast+cancer+therapy"},
      {" leading", "leading"},
      {"trailing ", "trailing+"},
      {"breast  cancer & therapy", "breast+cancer+%26+therapy"},
      {"\"J Biol\"[ta]#x", "%22J+Biol%22%5Bta%5D%23x"},
      {"M\xC3\xBCller", "M%C3%BCller"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeSearchTerm(c.text), c.encoded) << c.text;
}

// The esearch URL asks for retmax=1 with usehistory=y, so the reply carries the count and the
// history handles rather than a list of IDs; the term is appended exactly as passed, already
// encoded.
TEST(EutilsClient, RequestFormats) {
  EXPECT_EQ(FormatEsearchUrl("https://h/entrez/eutils", "a+b"),
            "https://h/entrez/eutils/esearch.fcgi?db=Pubmed&retmax=1&usehistory=y&term=a+b");
  // A base URL ending in '/' is not given a second slash before the script name.
  EXPECT_EQ(FormatEfetchUrl("http://127.0.0.1:1/", 0, 3, "1", "MCID_T"),
            "http://127.0.0.1:1/efetch.fcgi?rettype=MEDLINE&retmode=text&retstart=0&retmax=3&db=Pubmed&query_key=1"
            "&WebEnv=MCID_T");
  // query_key and WebEnv are percent-encoded, with a blank as %20 rather than '+'. "1&x=2" becomes
  // "1%26x%3D2", so the value cannot add a parameter of its own.
  EXPECT_EQ(FormatEfetchUrl("http://127.0.0.1:1/", 5, 1, "1&x=2", "a b"),
            "http://127.0.0.1:1/efetch.fcgi?rettype=MEDLINE&retmode=text&retstart=5&retmax=1&db=Pubmed&query_key=1%26x%3D2"
            "&WebEnv=a%20b");
}

TEST(EutilsClient, OnlyHttpsOrLoopbackHttp) {
  EXPECT_TRUE(IsAllowedServiceUrl("https://eutils.ncbi.nlm.nih.gov/entrez/eutils/esearch.fcgi"));
  EXPECT_TRUE(IsAllowedServiceUrl("http://127.0.0.1:8080/x"));
  EXPECT_TRUE(IsAllowedServiceUrl("http://localhost/x"));
  EXPECT_TRUE(IsAllowedServiceUrl("http://[::1]:80/x"));
  EXPECT_FALSE(IsAllowedServiceUrl("http://eutils.ncbi.nlm.nih.gov/x"));
  // An address outside loopback is refused over http even though it looks much like 127.0.0.1.
  EXPECT_FALSE(IsAllowedServiceUrl("http://128.0.0.1/x"));
  EXPECT_FALSE(IsAllowedServiceUrl("file:///etc/passwd"));
  EXPECT_FALSE(IsAllowedServiceUrl("ftp://127.0.0.1/"));
}

// ExtractBetween returns the length of the text between the first opening tag and the closing tag
// that follows it, or -1 when no such pair exists.
TEST(EutilsClient, ExtractBetweenFindsTheClosingTagAfterTheOpeningOne) {
  std::string out;
  EXPECT_EQ(ExtractBetween(out, "<a>xy</a>", "<a>", "</a>", 256), 2);
  EXPECT_EQ(out, "xy");
  // A closing tag that comes before the opening one does not count, and out is left empty on
  // failure.
  EXPECT_EQ(ExtractBetween(out, "</a><a>xy", "<a>", "</a>", 256), -1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(ExtractBetween(out, "<a>xy", "<a>", "</a>", 256), -1);
  // A limit of 4 keeps 3 bytes, "abc", one less than the limit, and returns the kept length rather
  // than the full length of 6.
  EXPECT_EQ(ExtractBetween(out, "<a>abcdef</a>", "<a>", "</a>", 4), 3);
  EXPECT_EQ(out, "abc");
}

// A count of -1 in a case means only "some positive count". An empty queryKey means the reply
// carries none; error and warning replies read as 0 hits.
TEST(EutilsClient, EsearchRepliesOfTheRealService) {
  struct Case {
    const char* file;
    long count;
    const char* queryKey;
  } cases[] = {
      {"biopython__esearch2_old-f89bdcb.xml", -1, "12"},
      {"biopython__esearch9_old-dafdd85.xml", -1, "19"},
      {"biogo-ncbi__esearch_error_empty_term.xml", 0, ""},
      {"biogo-ncbi__esearch_phrasenotfound_warning.xml", 0, ""},
      {"biogo-ncbi__esearch_fieldnotfound.xml", 20, ""},
  };
  for (const Case& c : cases) {
    std::string reply = test::RealDataFile(std::string("eutils/") + c.file);
    ASSERT_FALSE(reply.empty()) << c.file;
    DownloadState state;
    long hits = ReadEsearchReply(reply, state);
    if (c.count >= 0) {
      EXPECT_EQ(hits, c.count) << c.file;
    } else {
      EXPECT_GT(hits, 0) << c.file;
    }
    EXPECT_EQ(state.queryKey, c.queryKey) << c.file;
    // WebEnv must be present only when a query key is expected.
    if (*c.queryKey) {
      EXPECT_FALSE(state.webEnv.empty()) << c.file;
    }
  }
  DownloadState state;
  // A reply with no Count tag reads as 0, and a negative count is also reported as 0.
  EXPECT_EQ(ReadEsearchReply("<eSearchResult></eSearchResult>", state), 0);
  EXPECT_EQ(ReadEsearchReply("<Count>-7</Count>", state), 0);
}

// A search and a full walk over the loopback server; returns the records.
struct Walk {
  // The text of each record handed back as ready or last.
  std::vector<std::string> records;
  // Every code NextMedlineRecord returned, in order, including the one that ended the walk.
  std::vector<int> results;
};

// The server forwards each request through handler_, so every test sets handler_ before its first
// request and may replace it later. handler_ is declared before server_, so it already exists when
// the server is built.
class ClientWithServer : public ::testing::Test {
 protected:
  // Points the state at the loopback server and runs the esearch. It then sets the batch size only
  // when the search succeeded, and resets the walk in every case.
  long Search(const std::string& text) {
    state_.baseUrl = server_.BaseUrl();
    std::string error;
    long hits = RunEsearch(state_, text, options_, error);
    // A negative hit count means the search failed, and no batch size is set.
    if (hits >= 0) NextMedlineRecord(state_, scratch_, kWalkBatchSize, kBatchLimit, nullptr);
    NextMedlineRecord(state_, scratch_, kWalkReset, kBatchLimit, nullptr);
    return hits;
  }
  // Walks until the end or a failure; the last result is the one that ended it.
  Walk Run() {
    Walk walk;
    // The guard caps a walk at 100000 calls, so a splitter that never ends fails the test instead
    // of hanging it.
    for (int guard = 0; guard < 100000; ++guard) {
      std::string record;
      // The callback downloads the next batch whenever the splitter runs out of buffered text.
      int r = NextMedlineRecord(state_, record, kWalkNext, kBatchLimit,
                                [&] { return DownloadMedlineBatch(state_, options_, nullptr); });
      walk.results.push_back(r);
      // Both kRecordReady and kRecordLast carry a record in `record`.
      if (r == kRecordReady || r == kRecordLast) walk.records.push_back(record);
      // kRecordNone gives no record but the walk goes on, as happens on the first call, before a
      // batch exists. kRecordLast and kRecordFailed end the walk.
      if (r != kRecordNone && r != kRecordReady) break;
    }
    return walk;
  }

  std::function<EutilsResponse(const EutilsRequest&)> handler_;
  LoopbackEutils server_{[this](const EutilsRequest& r) { return handler_(r); }};
  DownloadState state_;
  HttpOptions options_;
  std::string scratch_;
};

// The wire form "breast+cancer+%26+therapy" decodes to a single blank between words. The request
// has exactly the four parameters db, retmax, usehistory and term.
TEST_F(ClientWithServer, SearchSendsOneTermWithHistory) {
  handler_ = [](const EutilsRequest&) { return EutilsResponse{200, EsearchReply(3)}; };
  EXPECT_EQ(Search("breast  cancer & therapy"), 3);
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/esearch.fcgi");
  EXPECT_EQ(requests[0].query.rfind("db=Pubmed&retmax=1&usehistory=y&term=", 0), 0u);
  EXPECT_EQ(requests[0].Param("term"), "breast cancer & therapy");
  EXPECT_EQ(requests[0].params.size(), 4u);
  // These are the history handles that EsearchReply builds.
  EXPECT_EQ(state_.queryKey, "1");
  EXPECT_EQ(state_.webEnv, "MCID_T");
}

// The efetch body is the real MEDLINE export repeated twice, so it holds the two records the
// esearch count promises.
TEST_F(ClientWithServer, RealRepliesDriveTheEfetch) {
  const std::string esearch = test::RealDataFile("eutils/biopython__esearch9_old-dafdd85.xml");
  const std::string efetch = test::RealDataFile("eutils/biopython__efetch2_medline.txt");
  handler_ = [&](const EutilsRequest& r) {
    return EutilsResponse{200, r.path == "/esearch.fcgi" ? esearch : efetch + "\n" + efetch};
  };
  ASSERT_EQ(Search("#2"), 2);
  Walk walk = Run();
  EXPECT_EQ(walk.records.size(), 2u);
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Param("term"), "#2");
  EXPECT_EQ(requests[1].path, "/efetch.fcgi");
  // retmax equals the hit count of 2 because it is below the batch size, and query_key 19 comes
  // from the real esearch reply.
  EXPECT_EQ(requests[1].query.rfind("rettype=MEDLINE&retmode=text&retstart=0&retmax=2&db=Pubmed&query_key=19&WebEnv=", 0), 0u);
  EXPECT_EQ(requests[1].Param("WebEnv"), "NCID_1_214573425_130.14.18.34_9001_1448030770_1520095147_0MetA0_S_MegaStore_F_1");
}

// 12345 hits are fetched in three requests of retmax 5000. The handler answers with only
// min(retmax, 12345 - retstart) records, so the last batch holds 2345 records.
TEST_F(ClientWithServer, BatchesOfFiveThousand) {
  handler_ = [](const EutilsRequest& r) {
    if (r.path == "/esearch.fcgi") return EutilsResponse{200, EsearchReply(12345)};
    long start = std::stol(r.Param("retstart"));
    long max = std::stol(r.Param("retmax"));
    // PMIDs are numbered from retstart + 1. For example, retstart 5000 gives records with PMIDs
    // 5001 to 10000, so records[5000] is PMID 5001.
    return EutilsResponse{200, SyntheticMedline(start + 1, std::min(max, 12345 - start))};
  };
  ASSERT_EQ(Search("mice"), 12345);
  Walk walk = Run();
  ASSERT_EQ(walk.records.size(), 12345u);
  EXPECT_EQ(walk.results.back(), kRecordLast);
  EXPECT_NE(walk.records[0].find("PMID- 1\n"), std::string::npos);
  EXPECT_NE(walk.records[5000].find("PMID- 5001\n"), std::string::npos);
  EXPECT_NE(walk.records.back().find("PMID- 12345\n"), std::string::npos);
  std::vector<std::string> fetches;
  for (const auto& r : server_.Requests())
    if (r.path == "/efetch.fcgi") fetches.push_back(r.Param("retstart") + "/" + r.Param("retmax"));
  EXPECT_EQ(fetches, (std::vector<std::string>{"0/5000", "5000/5000", "10000/5000"}));
}

// The body begins with an empty line and ends without one. The splitter must neither produce an
// empty record for the leading blank line nor lose the unterminated last record.
TEST_F(ClientWithServer, RealReplyStartingWithAnEmptyLineKeepsEveryRecord) {
  std::string medline = test::RealDataFile("eutils/biopython__efetch2_medline.txt");
  // This guards the premise: if the data file stopped starting with a newline, the test would no
  // longer cover that case.
  ASSERT_EQ(medline.substr(0, 1), "\n");
  std::string second = "PMID- 2\nFAU - M\xC3\xBC" "ller, Hans\nAU  - M\xC3\xBCller H\n";  // no final empty line
  handler_ = [&](const EutilsRequest& r) {
    if (r.path == "/esearch.fcgi") return EutilsResponse{200, EsearchReply(2)};
    return EutilsResponse{200, medline + "\n" + second};
  };
  ASSERT_EQ(Search("x"), 2);
  Walk walk = Run();
  ASSERT_EQ(walk.records.size(), 2u);
  EXPECT_EQ(walk.records[0].rfind("PMID-", 0), 0u);
  EXPECT_EQ(walk.records[1], second);
  // The first call only starts the batch (none), then one record is ready and the second is last.
  EXPECT_EQ(walk.results, (std::vector<int>{kRecordNone, kRecordReady, kRecordLast}));
}

TEST_F(ClientWithServer, FailedBatchesEndWithMinusOne) {
  struct Case {
    const char* name;
    EutilsResponse response;
  } cases[] = {
      {"server error", {500, "oops"}},
      {"empty body", {200, ""}},
      {"stalled", {200, "PMID- 1\n", 8}},
  };
  // With a one-second stall limit, a body that stops sending data must fail well within the ten
  // seconds checked below.
  options_.stallSeconds = 1;
  for (const Case& c : cases) {
    handler_ = [&](const EutilsRequest& r) {
      if (r.path == "/esearch.fcgi") return EutilsResponse{200, EsearchReply(2)};
      return c.response;
    };
    // A fresh state per case keeps the history handles and any buffered batch of one case out of
    // the next.
    state_ = DownloadState{};
    ASSERT_EQ(Search("x"), 2) << c.name;
    auto started = std::chrono::steady_clock::now();
    Walk walk = Run();
    EXPECT_TRUE(walk.records.empty()) << c.name;
    EXPECT_EQ(walk.results.back(), kRecordFailed) << c.name;
    // This bounds each failure's time, so a stall is detected by the stall limit and not by some
    // longer timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.name;
  }
}

// The body of 4000 bytes goes out in 100-byte chunks, 20 ms apart. The pump runs during the
// transfer, and its third call sets cancel, so the walk ends with kRecordFailed.
TEST_F(ClientWithServer, CancelStopsTheTransfer) {
  handler_ = [](const EutilsRequest& r) {
    if (r.path == "/esearch.fcgi") return EutilsResponse{200, EsearchReply(1)};
    EutilsResponse slow{200, std::string(4000, 'x')};
    slow.chunkBytes = 100;
    slow.chunkDelayMs = 20;
    return slow;
  };
  ASSERT_EQ(Search("x"), 1);
  int pumps = 0;
  options_.pump = [&] {
    if (++pumps == 3) state_.cancel = true;
    return true;
  };
  Walk walk = Run();
  EXPECT_EQ(walk.results.back(), kRecordFailed);
  EXPECT_TRUE(state_.cancel);
}

// The pump runs while the outer request is in progress. A second esearch started from inside it
// returns -1, while the outer one still completes with its count of 4.
TEST_F(ClientWithServer, RequestsAreNeverReentered) {
  handler_ = [](const EutilsRequest&) { return EutilsResponse{200, EsearchReply(4)}; };
  state_.baseUrl = server_.BaseUrl();
  int inner = 0;
  options_.pump = [&] {
    DownloadState other;
    std::string error;
    inner = static_cast<int>(RunEsearchUrl(other, FormatEsearchUrl(state_.baseUrl, "y"), {}, error));
    return true;
  };
  std::string error;
  EXPECT_EQ(RunEsearchUrl(state_, FormatEsearchUrl(state_.baseUrl, "x"), options_, error), 4);
  EXPECT_EQ(inner, -1);
}

// The batch is "TI  - " (6 bytes) plus kRecordTextLimit - 7 'a's, so the prefix is
// kRecordTextLimit - 1 bytes long and the two-byte character starts right at that length. The
// record is cut there, before the character, not inside it.
TEST(EutilsSplitter, RecordsAreCutAtUtf8Boundaries) {
  DownloadState state;
  // Setting hits, batchSize and left to 1 makes this the only record of the only batch, so
  // TakeBatchRecord reports kRecordLast.
  state.hits = 1;
  state.batchSize = 1;
  state.left = 1;
  state.batch = "TI  - " + std::string(kRecordTextLimit, 'a').substr(0, kRecordTextLimit - 7) + "\xC3\xBC" "end";
  std::string out;
  EXPECT_EQ(TakeBatchRecord(state, out), kRecordLast);
  EXPECT_EQ(out.size(), kRecordTextLimit - 1);
}

}  // namespace
}  // namespace qib::lit
