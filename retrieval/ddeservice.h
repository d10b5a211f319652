// The service "QibUni_Server" between running instances (over platform/ipc): the
// server that answers other instances about the open database, and the client
// requests the multi-file search, the record difference and the cited databases
// of a reference list send.
//
// Items, all of data format 1; replies are UTF-16LE texts with their terminator,
// except the record reply (the 37,112-byte RecordBuffer of storage/recordbuffer.h):
//   "MultiFileRecNumber"    "%5d%s": list length, path of the open file
//   "MultiFileCheckFile"    "%d": the record total
//   "MultiFileRecData|n"    record n's buffer; nothing for n outside 1..total
//   "RecordDiff"            "RNNNNM" ("P" in partial-file mode, "0" without an
//                           index) with A/K/S/U for the index's key kinds, the
//                           key-length letter (S 16, M 20, L other) and the title
//   "!key|text"             "V" when a record with that duplicate-check key has
//                           the comparison text (all after the first bar), else "X"
//   anything else           a remote search command (RunRemoteSearch): "R%5d%s"
//                           ("P..." in partial-file mode), 32767 when it failed
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ipc.h"
#include "platform/messagebox.h"
#include "retrieval/search.h"
#include "retrieval/searchmemory.h"

namespace qib {

struct DatabaseState;
struct RecordBuffer;

inline constexpr char16_t kDdeServiceName[] = u"QibUni_Server";
inline constexpr char16_t kDdeTopicMultiFile[] = u"MultiFile_Retrieval";
inline constexpr char16_t kDdeItemRecordNumber[] = u"MultiFileRecNumber";
inline constexpr char16_t kDdeItemCheckFile[] = u"MultiFileCheckFile";
inline constexpr char16_t kDdeItemRecordData[] = u"MultiFileRecData";
inline constexpr char16_t kDdeItemRecordDiff[] = u"RecordDiff";
inline constexpr char16_t kDdeTimeOutText[] = u"Time out";
constexpr uint32_t kDdeFormatText = 1;       // the one data format
constexpr int kRemoteSearchFailed = 32767;   // hits of a remote search that failed
constexpr int kRemoteCommandMinLength = 6;   // letter, digit, I/A and three flags
constexpr int kRemoteSearchTextMax = 59;     // characters of a multi-file search text
constexpr int kDdeConnectTimeoutMs = 2000;   // answer to a connect
constexpr int kDdeShortTimeoutMs = 5000;     // record count, size and record data
constexpr int kDdeIndexStateTimeoutMs = 1200; // RecordDiff
constexpr int kDdeMinTimeOut = 6;            // RequestDdeItem's time-out, seconds
constexpr int kDdeMaxTimeOut = 48;

// ---- The search memory the remote search commits to ----

// How this instance's search memory is reached (the find dialogs own it): the
// request, its saved copy, the field and operator choice of the compound find,
// making room, committing a result's slot, and the newest search's description.
struct SearchMemoryAccess {
  SearchRequest* request = nullptr;
  SearchRequest* saved = nullptr;
  SearchFieldChoice* choice = nullptr;
  std::function<void()> makeRoom;                      // drops search 1 when 16 are held
  std::function<void(int n, int hits)> recordResult;   // RecordSearchResult
  std::function<std::u16string()> newestDescription;   // the newest remembered search's description
  std::function<std::vector<std::u16string>()> expressionHistory;  // the compound find's texts, newest first
};


// ---- Server ----

class DdeServer {
 public:
  DdeServer();
  ~DdeServer();
  DdeServer(const DdeServer&) = delete;
  DdeServer& operator=(const DdeServer&) = delete;

  // StartDdeServer: 0, or -1 when the service cannot be offered.
  int Start();
  // StopDdeServer.
  void Stop();
  bool running() const { return ipc_.running(); }
  IpcServer& ipc() { return ipc_; }

  // SetDdeContext: the database requests are answered about (none: nothing is
  // accepted). Forgets the index state of the last RecordDiff.
  void SetContext(DatabaseState* database);
  DatabaseState* context() const { return database_; }
  SearchMemoryAccess& searchMemory() { return memory_; }

  // What the socket layer calls; also used directly by tests and fuzz targets.
  bool AcceptConnect(std::u16string_view service, std::u16string_view topic) const;
  std::optional<std::vector<uint8_t>> Answer(std::u16string_view topic, uint32_t format, std::u16string_view item);

  // Runs a remote search command on the open database and commits a result as a
  // new remembered search. The hits, or a negative code (bad command, refused,
  // parse error, failed read).
  int RunRemoteSearch(std::u16string_view command);

 private:
  std::optional<std::vector<uint8_t>> AnswerItem(std::u16string_view item);
  std::u16string OpenFilePath() const;
  IpcServer ipc_;
  DatabaseState* database_ = nullptr;
  std::unique_ptr<RecordBuffer> buffer_;  // the server's own: the command buffers stay untouched
  SearchMemoryAccess memory_;
  int rememberedFlags_ = -1;      // index flags found by the last RecordDiff, -1 none
  int rememberedKeyLength = 0;
};

// The program's one server (start-up starts it, exit stops it).
DdeServer& ProgramDdeServer();
int StartDdeServer();
void StopDdeServer();
void SetDdeContext(DatabaseState* database);

// ---- Client ----

using DdeConversation = IpcConversation;

// A conversation list: every server on "MultiFile_Retrieval", this one included.
struct DdeConversationList {
  std::vector<std::unique_ptr<DdeConversation>> items;
  int current = -1;
  int size() const { return static_cast<int>(items.size()); }
  DdeConversation* currentConversation() const {
    return current >= 0 && current < size() ? items[static_cast<std::size_t>(current)].get() : nullptr;
  }
};

// 0 with the list opened and its first conversation current, or -1 when the
// service folder cannot be used.
int ConnectAllDdeServers(DdeConversationList& list);
// 0 and the next conversation current; -1 at the end.
int NextDdeServer(DdeConversationList& list);
void DisconnectAllDdeServers(DdeConversationList& list);
// The conversation with the instance whose open file has that title, or none.
std::unique_ptr<DdeConversation> ConnectDdeServer(std::u16string_view title);
void DisconnectDdeServer(std::unique_ptr<DdeConversation>& conversation);

// The current conversation's list length (the path of its open file into
// `path`), or -1.
int RequestRecordCount(DdeConversationList& list, std::u16string& path);
// The record total of the conversation's database, or -1.
int RequestDatabaseSize(DdeConversation& conversation);
// Record n of the conversation's database into `buffer`: 0, or -1 (no reply, or
// a buffer that is not consistent).
int RequestRecordData(RecordBuffer& buffer, DdeConversation& conversation, int n);
// Sends `item` and copies the reply text (at most outSize - 1 characters) into
// `out`: its length + 1, or 0. The time-out (seconds) is held to 6..48; when it
// passes, `out` is the row "R    0Time out".
int RequestDdeItem(DdeConversation& conversation, std::u16string_view item, std::u16string& out, int outSize,
                   int seconds);
// The partner's index state: -3 no reply; -1 the partner's title is this
// database's; -2 a partial file; 1 no letters or another key length; else its
// index flags (title into `title`).
int RequestIndexState(DdeConversation& conversation, const DatabaseState& database, std::u16string& title,
                      int keyLength);
// A small code for the last error of the service layer (3: a reply timed out).
int MapDdeError();

// The reply texts' helpers, shared with the fuzz targets.
std::u16string DdeReplyText(const std::vector<uint8_t>& reply);
std::vector<uint8_t> DdeTextReply(std::u16string_view text);
// The list length of a "MultiFileRecNumber" reply (its path into `path`), or -1.
int ParseRecordCountReply(std::u16string_view text, std::u16string& path);
// The index flags of a RecordDiff reply compared with ours: as RequestIndexState
// after the reply came.
int ParseIndexStateReply(std::u16string_view reply, std::u16string_view ownTitle, std::u16string& title,
                         int keyLength);

}  // namespace qib
