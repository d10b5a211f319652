// The server and the client of the service between instances. The items and
// their replies are laid out in retrieval/ddeservice.h; the frames that carry
// them in platform/ipc.h.
#include "retrieval/ddeservice.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/textutil.h"
#include "platform/collate.h"
#include "retrieval/duplicatecheck.h"
#include "storage/database.h"
#include "storage/fields.h"
#include "storage/keyindex.h"
#include "storage/recordbuffer.h"
#include "storage/recordstore.h"

namespace qib {
namespace {

// Builds the decimal text by putting each digit at the front until the value is zero, so zero
// still gives "0". The negative value is negated in unsigned arithmetic, which is defined even for
// the smallest long long. Example: -42 gives v = 42, then "2", then "42", then "-42".
std::u16string Number(long long value) {
  std::u16string s;
  const bool negative = value < 0;
  unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v != 0);
  if (negative) s.insert(s.begin(), u'-');
  return s;
}

// "%5d": right-aligned in five places, never cut.
std::u16string Number5(int value) {
  std::u16string s = Number(value);
  // Pads on the left only. Example: 42 becomes "   42"; 123456 keeps all six characters, so a
  // reader of the five places would misread it.
  if (s.size() < 5) s.insert(0, 5 - s.size(), u' ');
  return s;
}

// A decimal number made of digits only (at most 9), else -1.
int ParseDigits(std::u16string_view text) {
  // Nine digits at most keep the value below 1,000,000,000, which fits an int. A sign, blank or
  // empty text gives -1, so "-5" and "" are both rejected.
  if (text.empty() || text.size() > 9) return -1;
  int v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c - u'0');
  }
  return v;
}

// 16 gives S and 20 gives M; any other key length gives L. The RecordDiff reply and
// ParseIndexStateReply both use this, so a partner's letter can be compared with the local key
// length.
char16_t KeyLengthLetter(int keyLength) {
  if (keyLength == 16) return u'S';
  if (keyLength == 20) return u'M';
  return u'L';
}

// The index walk, put back after a request so that a local walk in progress
// (index list, duplicate check) goes on where it was.
struct SavedWalk {
  // With a null index both the constructor and the destructor do nothing. Otherwise the walk
  // position, depth, direction, seen list and delivered count are taken here.
  explicit SavedWalk(IndexFile* index) : index_(index) {
    if (index_ == nullptr) return;
    walk_ = index_->walk;
    depth_ = index_->depth;
    direction_ = index_->walkDirection;
    seen_ = index_->walkSeen;
    delivered_ = index_->walkDelivered;
  }
  // Runs when Answer returns, after AnswerItem has built its reply, so every branch leaves the
  // index walk as it found it.
  ~SavedWalk() {
    if (index_ == nullptr) return;
    index_->walk = walk_;
    index_->depth = depth_;
    index_->walkDirection = direction_;
    index_->walkSeen = std::move(seen_);
    index_->walkDelivered = delivered_;
  }
  SavedWalk(const SavedWalk&) = delete;
  SavedWalk& operator=(const SavedWalk&) = delete;

 private:
  IndexFile* index_;
  decltype(IndexFile::walk) walk_{};
  int32_t depth_ = 0;
  int32_t direction_ = 0;
  std::vector<uint64_t> seen_;
  int32_t delivered_ = 0;
};

}  // namespace


// ---- Reply texts ----

std::u16string DdeReplyText(const std::vector<uint8_t>& reply) {
  std::u16string text;
  // Reads little-endian pairs and stops at the first zero unit or the end. A trailing odd byte is
  // ignored. Example: bytes 41 00 42 00 00 00 give "AB".
  for (std::size_t i = 0; i + 1 < reply.size(); i += 2) {
    char16_t c = static_cast<char16_t>(reply[i] | (reply[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

std::vector<uint8_t> DdeTextReply(std::u16string_view text) {
  std::vector<uint8_t> out;
  out.reserve(2 * (text.size() + 1));
  // The two zero bytes after the text are the terminator that DdeReplyText stops at.
  AppendUtf16Le(out, text);
  out.push_back(0);
  out.push_back(0);
  return out;
}

// ---- Server ----

DdeServer::DdeServer() : buffer_(std::make_unique<RecordBuffer>()) {}
DdeServer::~DdeServer() { Stop(); }

// Both IPC callbacks go back into this object. Every connect is checked by AcceptConnect and every
// request by Answer. The result is the IPC server's own.
int DdeServer::Start() {
  IpcServer::Handler handler;
  handler.connect = [this](std::u16string_view service, std::u16string_view topic) {
    return AcceptConnect(service, topic);
  };
  handler.request = [this](std::u16string_view topic, uint32_t format, std::u16string_view item) {
    return Answer(topic, format, item);
  };
  return ipc_.Start(std::move(handler));
}

void DdeServer::Stop() { ipc_.Stop(); }

void DdeServer::SetContext(DatabaseState* database) {
  database_ = database;
  // A cleared -1 means the next '!' request uses the new database's index as it stands, until a
  // RecordDiff is answered.
  rememberedFlags_ = -1;
  rememberedKeyLength = 0;
}

bool DdeServer::AcceptConnect(std::u16string_view service, std::u16string_view topic) const {
  // A closed database, or one with openState below 2, refuses every connection. The multi-file
  // topic is accepted by any open database. Any other topic must equal the file title without
  // regard to case, and an empty title accepts none.
  if (database_ == nullptr || database_->openState < 2) return false;
  if (service != kDdeServiceName) return false;
  if (topic == kDdeTopicMultiFile) return true;
  return !database_->file.title.empty() && CompareTextNoCase(topic, database_->file.title) == 0;
}

std::u16string DdeServer::OpenFilePath() const {
  // In partial mode the partial file's path is reported only when it has one; otherwise the main
  // file's path is.
  if ((database_->file.stateFlags & kDbPartialMode) != 0 && !database_->file.partial.path.empty())
    return database_->file.partial.path;
  return database_->file.main.path;
}

std::optional<std::vector<uint8_t>> DdeServer::Answer(std::u16string_view topic, uint32_t format,
                                                      std::u16string_view item) {
  // The connect check is repeated on each request, so a context change after connecting is seen
  // here. Only the text format is answered.
  if (!AcceptConnect(kDdeServiceName, topic) || format != kDdeFormatText) return std::nullopt;
  IndexFile* index = GetDatabaseIndex(database_->file.index);
  SavedWalk walk(index);
  return AnswerItem(item);
}

std::optional<std::vector<uint8_t>> DdeServer::AnswerItem(std::u16string_view item) {
  DatabaseState& db = *database_;
  const bool partial = (db.file.stateFlags & kDbPartialMode) != 0;
  // The item name is the part before the first '|'; without a '|' it is the whole item.
  const std::size_t bar = item.find(u'|');
  const std::u16string_view name = item.substr(0, bar);
  if (name == kDdeItemRecordNumber) {
    // The count fills five places and the path follows with no separator. Example: listLength 37
    // gives "   37" followed by the path, which ParseRecordCountReply splits at place five.
    return DdeTextReply(Number5(db.list.listLength) + OpenFilePath());
  }
  if (name == kDdeItemCheckFile) return DdeTextReply(Number(db.list.recordTotal));
  if (name == kDdeItemRecordData) {
    if (bar == std::u16string_view::npos) return std::nullopt;
    std::u16string_view argument = item.substr(bar + 1);
    // Only the text up to a second '|' is the number, and it must lie in 1..recordTotal. The reply
    // is the packed binary buffer, not text, and its fixed size is what RequestRecordData checks.
    argument = argument.substr(0, argument.find(u'|'));
    const int n = ParseDigits(argument);
    if (n < 1 || n > db.list.recordTotal) return std::nullopt;
    if (ReadRecord(db, *buffer_, n) < 0) return std::nullopt;
    std::vector<uint8_t> out(kRecordBufferBytes);
    PackRecordBuffer(*buffer_, std::span<uint8_t, kRecordBufferBytes>(out.data(), kRecordBufferBytes));
    return out;
  }
  if (name == kDdeItemRecordDiff) {
    // The first letter gives the mode, R for main or P for partial. Letters two to five stay N
    // unless the matching index flag is set, and the sixth is the key length letter. The title
    // follows. Example: partial mode with authors and verify flags and key length 20 gives
    // "PANSNM" and then the title.
    std::u16string reply = partial ? u"PNNNNM" : u"RNNNNM";
    IndexFile* index = GetDatabaseIndex(db.file.index);
    if (index == nullptr) {
      // Without an index the first letter becomes '0', and the remembered flags are cleared.
      reply[0] = u'0';
      rememberedFlags_ = -1;
    } else {
      const int flags = index->indexFlags;
      if (flags & kIndexAuthors) reply[1] = u'A';
      if (flags & kIndexKeywords) reply[2] = u'K';
      if (flags & kIndexVerify) reply[3] = u'S';
      if (flags & kIndexUidFirst) reply[4] = u'U';
      reply[5] = KeyLengthLetter(index->keyLength);
      // Remembered so that later '!' requests are answered only while the index still has the
      // flags this partner was told.
      rememberedFlags_ = flags;
      rememberedKeyLength = index->keyLength;
    }
    reply += db.file.title;
    return DdeTextReply(reply);
  }
  if (!item.empty() && item[0] == u'!') {
    // Before any RecordDiff the open index is used as it stands.
    IndexFile* index = GetDatabaseIndex(db.file.index);
    bool found = false;
    // "V" only when FindRecordByVerifyKey returns 1. "X" when there is no '|', no index, no verify
    // flag, or the flags differ from those last reported. The key part passed on keeps its leading
    // '!'.
    if (bar != std::u16string_view::npos && index != nullptr && (index->indexFlags & kIndexVerify) != 0 &&
        (rememberedFlags_ < 0 || rememberedFlags_ == index->indexFlags)) {
      int match = 0;
      found = FindRecordByVerifyKey(db, *buffer_, *index, item.substr(0, bar), item.substr(bar + 1), 0, &match) == 1;
    }
    return DdeTextReply(found ? u"V" : u"X");
  }
  int hits = RunRemoteSearch(item);
  // Any other item is a search command. A negative result is reported as kRemoteSearchFailed in
  // the five places, after the mode letter and before the path.
  if (hits < 0) hits = kRemoteSearchFailed;
  std::u16string reply(1, partial ? u'P' : u'R');
  reply += Number5(hits);
  reply += OpenFilePath();
  return DdeTextReply(reply);
}

int DdeServer::RunRemoteSearch(std::u16string_view command) {
  if (database_ == nullptr) return -1;
  // Only a well-formed command: field letter, operator digit, I or A, three flags.
  if (command.size() < kRemoteCommandMinLength) return -1;
  const int field = GetFieldCode(command[0]);
  // Only the letter that kFieldLetters holds for the returned code passes.
  if (field < 0 || command[0] != kFieldLetters[field]) return -1;
  if (command[1] < u'0' || command[1] >= u'0' + kSearchOperatorCount) return -1;
  if (command[2] != u'I' && command[2] != u'A') return -1;
  for (int i = 3; i < 6; ++i) {
    if (command[i] != u'0' && command[i] != u'1') return -1;
  }
  SearchMemoryAccess& m = memory_;
  // Refused when any of the three links is missing or the search numbers are held.
  if (m.request == nullptr || m.saved == nullptr || m.choice == nullptr) return -1;
  if (SearchNumbersHold::held()) return -1;
  SearchRequest& request = *m.request;
  *m.saved = request;
  const SearchFieldChoice savedChoice = *m.choice;
  // The whole request and the field choice are saved before anything changes; target is zeroed
  // before room is made.
  request.target = 0;
  if (m.makeRoom) m.makeRoom();
  int result = -1;
  // A new search needs a free slot. Without one, result stays -1, but the options below are still
  // restored.
  if (request.count >= 0 && request.count < kSearchMarkSlots) {
    m.choice->field = field;
    m.choice->operatorIndex = command[1] - u'0';
    request.target = command[2] == u'A' ? kSearchTargetAllFields : kSearchTargetExpression;
    request.narrowing = command[3] == u'1';
    request.caseSensitive = command[4] == u'1';
    request.wholeWord = command[5] == u'1';
    const std::u16string_view text = command.substr(6);
    // Zero-filling and copying at most capacity - 1 units keeps both texts terminated, however
    // long the remote text is.
    std::fill(std::begin(request.text), std::end(request.text), u'\0');
    std::fill(std::begin(request.display), std::end(request.display), u'\0');
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kSearchTextCapacity - 1), request.text);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kSearchDisplayCapacity - 1), request.display);
    // Example: count 3 gives newBit 8 and, when narrowing, narrowMask 4, the previous search's
    // bit. With count 0, narrowMask is 0 even when narrowing is set.
    const uint16_t newBit = static_cast<uint16_t>(1u << request.count);
    const uint16_t narrowMask =
        request.narrowing == 1 && request.count > 0 ? static_cast<uint16_t>(1u << (request.count - 1)) : 0;
    if (request.target == kSearchTargetAllFields) ExpandAllFieldsQuery(request.text);
    SearchRun run;
    const int root = ParseSearchRequest(run, request, *m.choice);
    if (root >= 0) {
      result = EvaluateSearch(*database_, *buffer_, root, run, newBit, narrowMask, nullptr);
      // Only a successful evaluation advances count and current and reports the hits to
      // recordResult. A parse error is returned as it is.
      if (result >= 0) {
        request.hits = result;
        request.count += 1;
        request.current = request.count;
        if (m.recordResult) m.recordResult(request.count, result);
      }
    } else {
      result = root;
    }
  }
  // Whatever the outcome, the options and the choice are this instance's again;
  // the request text keeps the remote text.
  request.target = m.saved->target;
  request.narrowing = m.saved->narrowing;
  request.caseSensitive = m.saved->caseSensitive;
  request.wholeWord = m.saved->wholeWord;
  *m.choice = savedChoice;
  return result;
}

DdeServer& ProgramDdeServer() {
  // A function-local static, so there is one server for the program, built on its first use.
  static DdeServer server;
  return server;
}

int StartDdeServer() { return ProgramDdeServer().Start(); }
void StopDdeServer() { ProgramDdeServer().Stop(); }
void SetDdeContext(DatabaseState* database) { ProgramDdeServer().SetContext(database); }

// ---- Client ----

int ConnectAllDdeServers(DdeConversationList& list) {
  // Earlier conversations are dropped first. Every listed service is tried on the multi-file topic
  // and those that accept are kept. The result is 0 even when none connect; current is then -1.
  DisconnectAllDdeServers(list);
  std::string folder;
  if (IpcServiceFolder(folder) < 0) {
    SetIpcLastError(kDdeErrSystem);
    return -1;
  }
  for (const std::string& path : ListIpcServices()) {
    auto conversation = IpcConversation::Connect(path, kDdeServiceName, kDdeTopicMultiFile, kDdeConnectTimeoutMs);
    if (conversation) list.items.push_back(std::move(conversation));
  }
  list.current = list.items.empty() ? -1 : 0;
  return 0;
}

int NextDdeServer(DdeConversationList& list) {
  // Example: three conversations with current 2 gives current 3, one past the end, and -1.
  if (list.current + 1 >= list.size()) {
    list.current = list.size();
    return -1;
  }
  ++list.current;
  return 0;
}

void DisconnectAllDdeServers(DdeConversationList& list) {
  list.items.clear();
  list.current = -1;
}

std::unique_ptr<DdeConversation> ConnectDdeServer(std::u16string_view title) {
  // The first service that accepts the title wins. Servers accept a title only when it matches
  // their file title without regard to case.
  if (title.empty() || title.size() > kIpcMaxNameUnits) return nullptr;
  for (const std::string& path : ListIpcServices()) {
    auto conversation = IpcConversation::Connect(path, kDdeServiceName, title, kDdeConnectTimeoutMs);
    if (conversation) return conversation;
  }
  return nullptr;
}

void DisconnectDdeServer(std::unique_ptr<DdeConversation>& conversation) { conversation.reset(); }

int ParseRecordCountReply(std::u16string_view text, std::u16string& path) {
  path.clear();
  if (text.size() < 5) return -1;
  int count = 0;
  bool digits = false;
  // Blanks may only come before the digits. Example: "   37" gives 37, while "  3 7" and "     "
  // give -1. Up to 260 units after place five become the path.
  for (char16_t ch : text.substr(0, 5)) {
    if (ch == u' ' && !digits) continue;
    if (ch < u'0' || ch > u'9') return -1;
    count = count * 10 + (ch - u'0');
    digits = true;
  }
  if (!digits) return -1;
  path = std::u16string(text.substr(5, 260));
  return count;
}

int RequestRecordCount(DdeConversationList& list, std::u16string& path) {
  path.clear();
  DdeConversation* c = list.currentConversation();
  if (c == nullptr) return -1;
  std::vector<uint8_t> reply;
  if (c->Request(kDdeFormatText, kDdeItemRecordNumber, reply, kDdeShortTimeoutMs) != 1) return -1;
  return ParseRecordCountReply(DdeReplyText(reply), path);
}

int RequestDatabaseSize(DdeConversation& conversation) {
  std::vector<uint8_t> reply;
  if (conversation.Request(kDdeFormatText, kDdeItemCheckFile, reply, kDdeShortTimeoutMs) != 1) return -1;
  // The server sends recordTotal as bare digits, so any other reply text gives -1.
  const int n = ParseDigits(DdeReplyText(reply));
  return n;
}

int RequestRecordData(RecordBuffer& buffer, DdeConversation& conversation, int n) {
  std::u16string item = kDdeItemRecordData;
  item += u'|';
  item += Number(n);
  std::vector<uint8_t> reply;
  if (conversation.Request(kDdeFormatText, item, reply, kDdeShortTimeoutMs) != 1) return -1;
  // Only a reply of exactly the packed buffer size is unpacked.
  if (reply.size() != kRecordBufferBytes) return -1;
  if (UnpackRecordBuffer(std::span<const uint8_t, kRecordBufferBytes>(reply.data(), kRecordBufferBytes), buffer) < 0)
    return -1;
  return 0;
}

int RequestDdeItem(DdeConversation& conversation, std::u16string_view item, std::u16string& out, int outSize,
                   int seconds) {
  out.clear();
  // The timeout is in seconds, clamped and then turned into milliseconds. The result counts the
  // terminator, so it is out.size() + 1. A positive outSize cuts the text to outSize - 1 units.
  seconds = std::clamp(seconds, kDdeMinTimeOut, kDdeMaxTimeOut);
  std::vector<uint8_t> reply;
  const int r = conversation.Request(kDdeFormatText, item, reply, seconds * 1000);
  if (r == 1) {
    out = DdeReplyText(reply);
    if (outSize > 0 && out.size() > static_cast<std::size_t>(outSize - 1)) out.resize(static_cast<std::size_t>(outSize - 1));
    return static_cast<int>(out.size()) + 1;
  }
  if (r < 0 && IpcLastError() == kDdeErrDataAckTimeout) {
    // A data acknowledgement timeout gets a made-up search reply: "R", five places holding 0, then
    // kDdeTimeOutText. Callers can read it like a zero-hit answer. Other failures give 0.
    out = u"R" + Number5(0) + kDdeTimeOutText;
    return static_cast<int>(out.size()) + 1;
  }
  return 0;
}

int ParseIndexStateReply(std::u16string_view reply, std::u16string_view ownTitle, std::u16string& title,
                         int keyLength) {
  title.clear();
  // The own-title test comes first, so this instance's own reply gives -1 even in partial mode. A
  // partner in partial mode gives -2. A short reply, or one whose key length letter differs from
  // the local one, gives 1.
  if (reply.size() > 6 && CompareTextNoCase(reply.substr(6), ownTitle) == 0) return -1;
  if (!reply.empty() && reply[0] == u'P') return -2;
  if (reply.size() < 6 || reply[5] != KeyLengthLetter(keyLength)) return 1;
  int flags = 0;
  if (reply[1] == u'A') flags |= kIndexAuthors;
  if (reply[2] == u'K') flags |= kIndexKeywords;
  if (reply[3] == u'S') flags |= kIndexVerify;
  if (reply[4] == u'U') flags |= kIndexUidFirst;
  // A partner without an index has no flags; never the same as an index that
  // can be compared (which holds duplicate-check keys).
  if (reply[0] == u'0') flags = 0;
  title = std::u16string(reply.substr(6, 255));
  return flags;
}

int RequestIndexState(DdeConversation& conversation, const DatabaseState& database, std::u16string& title,
                      int keyLength) {
  std::vector<uint8_t> reply;
  // -3 keeps a failed request apart from the parse results.
  if (conversation.Request(kDdeFormatText, kDdeItemRecordDiff, reply, kDdeIndexStateTimeoutMs) != 1) return -3;
  return ParseIndexStateReply(DdeReplyText(reply), database.file.title, title, keyLength);
}

int MapDdeError() {
  // Turns the last IPC error into a small code. No error gives 9, and an unknown error gives 0.
  switch (IpcLastError()) {
    case kDdeErrNone: return 9;
    case kDdeErrAdvAckTimeout: return 1;
    case kDdeErrBusy: return 2;
    case kDdeErrDataAckTimeout: return 3;
    case kDdeErrNotInitialized: return 4;
    case kDdeErrExecAckTimeout: return 5;
    case kDdeErrInvalidParameter: return 6;
    case kDdeErrMemory: return 7;
    case kDdeErrNotProcessed: return 10;
    case kDdeErrNoConversation: return 8;
    case kDdeErrPokeAckTimeout: return 11;
    case kDdeErrPostMessage: return 12;
    case kDdeErrReentrancy: return 13;
    case kDdeErrServerDied: return 14;
    case kDdeErrUnadvAckTimeout: return 15;
    default: return 0;
  }
}

}  // namespace qib
