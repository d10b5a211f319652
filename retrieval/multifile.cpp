// The multi-file search and the record difference: client commands over the
// service between instances (retrieval/ddeservice.h).
#include "retrieval/multifile.h"

#include <algorithm>

#include "core/messageids.h"
#include "core/messages.h"
#include "platform/progress.h"
#include "retrieval/duplicatecheck.h"
#include "settings/settings.h"
#include "storage/database.h"
#include "storage/fields.h"
#include "storage/keyindex.h"
#include "storage/recordbuffer.h"
#include "storage/readahead.h"
#include "storage/recordstore.h"

namespace qib {
namespace {

// Time-out in seconds for each single record look-up sent to the partner during the difference; it
// is fixed and does not use the configured time-out.
constexpr int kDiffItemUnits = 256;     // room of a "!" reply
constexpr int kDiffTimeOutSeconds = 12;
constexpr int kMultiFindReplyUnits = 270;
// The fields of a record's look-up item: its duplicate-check key and comparison text.
constexpr uint32_t kMatchKeyFields = FieldBit(kFieldAuthors) | FieldBit(kFieldTitle) | FieldBit(kFieldSource) |
                                     FieldBit(kFieldYear) | FieldBit(kFieldUid);
// The %s takes the partner instance's title; the filled-in format becomes the request's text when
// the difference finds records.
constexpr char16_t kDiffPresentFormat[] = u"%s と重複するレコード";
constexpr char16_t kDiffAbsentFormat[] = u"%s に存在しないレコード";

// The number in "R%5d...": characters 1..5, blanks before the digits.
int ReplyNumber(std::u16string_view reply) {
  // Reads at most five characters after the first: leading blanks are skipped, and the first
  // non-digit ends the number. For example, "R   42..." gives 42, and a reply of one unit gives 0.
  int v = 0;
  bool digits = false;
  for (char16_t c : reply.substr(1, 5)) {
    if (c == u' ' && !digits) continue;
    if (c < u'0' || c > u'9') break;
    v = v * 10 + (c - u'0');
    digits = true;
  }
  return v;
}

// Turns the hook on when constructed and off when destroyed, so the wait cursor is reset on every
// exit from the enclosing block.
class WaitCursor {
 public:
  explicit WaitCursor(const std::function<void(bool)>& hook) : hook_(hook) {
    if (hook_) hook_(true);
  }
  ~WaitCursor() {
    if (hook_) hook_(false);
  }

 private:
  // Holds a reference, so the function must outlive the cursor; both uses pass a member of the
  // caller's environment.
  const std::function<void(bool)>& hook_;
};

}  // namespace

std::u16string MakeMultiFileFindCommand(const MultiFileFindQuery& query) {
  std::u16string command;
  const int field = query.choice ? query.choice->field : kDefaultSearchField;
  const int op = query.choice ? query.choice->operatorIndex : kDefaultSearchOperator;
  command += GetFieldLetter(field);
  // Clamping keeps the operator a single digit; an index of 12 is sent as '8' and a negative one
  // as '0'.
  command += static_cast<char16_t>(u'0' + std::clamp(op, 0, kSearchOperatorCount - 1));
  command += query.allFields ? u'A' : u'I';
  const SearchRequest* saved = query.saved;
  command += saved && saved->narrowing ? u'1' : u'0';
  command += saved && saved->caseSensitive ? u'1' : u'0';
  command += saved && saved->wholeWord ? u'1' : u'0';
  command += std::u16string_view(query.text).substr(0, kRemoteSearchTextMax);
  return command;
}

bool ParseMultiFindReply(std::u16string_view reply, MultiFindResultEntry& row) {
  if (reply.empty()) return false;
  // Any first letter other than R marks the row as partial.
  row.partial = reply[0] != u'R';
  row.hits = ReplyNumber(reply);
  // The path starts after the letter and the five number characters and is cut to 259 units; a
  // reply of six units or fewer leaves it empty.
  row.path = reply.size() > 6 ? std::u16string(reply.substr(6, 259)) : std::u16string();
  return true;
}

// Integer arithmetic: 25000 records give (25 + 1) * 12 / 10 = 31 seconds, and 500 records give 1.
int EstimateMultiFileSeconds(int records) { return ((records / 1000) + 1) * 12 / 10; }

int RunMultiFileFind(WindowHandle owner, SearchMemoryAccess& memory, const MultiFileFindDialogs& dialogs,
                     const MultiFileEnvironment& environment, std::vector<MultiFindResultEntry>* rowsOut) {
  // Reset first, so a refused or cancelled run leaves no result count behind.
  if (memory.request) memory.request->hits = -1;
  {
    // This connection only counts instances. It closes at the end of the block, before the dialog
    // opens. A list of one or none means no other instance answered.
    DdeConversationList list;
    if (ConnectAllDdeServers(list) < 0) {
      ShowMessage(owner, kMsgDdeServerFailed, kMsgKindOk, 0);
      return -1;
    }
    if (list.size() <= 1) {
      ShowMessage(owner, kMsgNoOtherDatabases, kMsgKindOk, 0);
      return -1;
    }
  }
  // Scratch objects give the dialog something to edit when the caller keeps no saved request or
  // choice; edits to them are lost on return.
  SearchRequest scratchSaved;
  SearchFieldChoice scratchChoice;
  // Copying the live request first lets the dialog start from its case and whole-word flags.
  // Narrowing is then forced off in that same copy.
  if (memory.request && memory.saved) *memory.saved = *memory.request;
  MultiFileFindQuery query;
  query.saved = memory.saved ? memory.saved : &scratchSaved;
  query.choice = memory.choice ? memory.choice : &scratchChoice;
  query.saved->narrowing = 0;
  if (memory.expressionHistory) query.history = memory.expressionHistory();
  // While its dialogs are up, remote searches are refused; its own requests below are not.
  {
    SearchNumbersHold hold;
    if (!dialogs.ask || !dialogs.ask(owner, query)) return -1;
  }
  if (query.text.size() > kRemoteSearchTextMax) query.text.resize(kRemoteSearchTextMax);
  // An empty text returns before any command is built, so nothing is sent.
  if (query.text.empty()) return -1;
  const std::u16string command = MakeMultiFileFindCommand(query);

  std::vector<MultiFindResultEntry> rows;
  {
    // The owner takes no input while the instances are asked.
    if (environment.enableMainWindows) environment.enableMainWindows(false);
    WaitCursor cursor(environment.waitCursor);
    // Read once per run. After the user accepts kDdeMaxTimeOut, the time-out condition fails, so
    // no later instance prompts again.
    int timeOut = GetDdeTimeOut(environment.settingsFile);
    DdeConversationList list;
    // A fresh connection is made after the dialog; if it yields no conversation, the loop does not
    // run and no rows are shown.
    ConnectAllDdeServers(list);
    for (; list.currentConversation() != nullptr && static_cast<int>(rows.size()) < kMultiFindMaxRows;
         NextDdeServer(list)) {
      std::u16string path;
      // A negative count skips the estimate, so the time-out stays as it is for that instance.
      const int records = RequestRecordCount(list, path);
      if (records >= 0) {
        const int estimate = EstimateMultiFileSeconds(records);
        if (timeOut < estimate && timeOut < kDdeMaxTimeOut &&
            ShowMessage(owner, kMsgExtendTimeOut, kMsgKindYesNo, 0) == kIdYes) {
          timeOut = kDdeMaxTimeOut;
        }
      }
      if (environment.timeOuts) environment.timeOuts->push_back(timeOut);
      std::u16string reply;
      // An instance that fails or replies with nothing adds no row; only replies that parse count
      // toward the 64-row limit.
      if (RequestDdeItem(*list.currentConversation(), command, reply, kMultiFindReplyUnits, timeOut) > 0 &&
          !reply.empty()) {
        MultiFindResultEntry row;
        if (ParseMultiFindReply(reply, row)) rows.push_back(std::move(row));
      }
    }
  }
  if (environment.enableMainWindows) environment.enableMainWindows(true);
  const std::u16string description = memory.newestDescription ? memory.newestDescription() : std::u16string();
  if (dialogs.showResult) {
    SearchNumbersHold hold;
    dialogs.showResult(owner, rows, description);
  }
  // Taken before the rows are moved out to the caller.
  const int shown = static_cast<int>(rows.size());
  if (rowsOut) *rowsOut = std::move(rows);
  return shown;
}

int CompareWithOtherDatabase(WindowHandle owner, DatabaseState& database, RecordBuffer& buffer,
                             SearchMemoryAccess& memory, RecordDiffState& state, const RecordDiffDialog& dialog,
                             const MultiFileEnvironment& environment, DdeServer* server) {
  // Held for the whole comparison, covering both dialogs and the look-ups.
  SearchNumbersHold hold;
  {
    DdeConversationList list;
    if (ConnectAllDdeServers(list) < 0) {
      ShowMessage(owner, kMsgDdeServerFailed, kMsgKindOk, 0);
      return -1;
    }
    if (list.size() <= 1) {
      ShowMessage(owner, kMsgNoDifferencePartner, kMsgKindOk, 0);
      return -1;
    }
    // Exactly two conversations are accepted, which is checked before anything is marked.
    if (list.size() >= 3) {
      ShowMessage(owner, kMsgTooManyDatabasesOpen, kMsgKindOk, 0);
      return -1;
    }
  }
  if (memory.request == nullptr) return -1;
  SearchRequest& request = *memory.request;
  // The room is made before the count is read, so the count chosen is a free slot. A count of 3
  // gives bit 0x0008.
  if (memory.makeRoom) memory.makeRoom();
  if (request.count < 0 || request.count >= kSearchMarkSlots) return -1;
  const uint16_t newBit = static_cast<uint16_t>(1u << request.count);
  IndexFile* index = GetDatabaseIndex(database.file.index);
  // Without an index carrying kIndexVerify no match keys are compared. The partner's index flags
  // must later equal these.
  if (index == nullptr || (index->indexFlags & kIndexVerify) == 0) {
    ShowMessage(owner, kMsgDifferenceNeedsIndex, kMsgKindOk, 0);
    return -1;
  }
  if (server) server->SetContext(&database);
  // The dialog edits a copy, so a cancel leaves the remembered mode unchanged.
  int mode = state.mode;
  if (!dialog || !dialog(owner, mode)) return -1;
  state.mode = mode;
  const bool present = mode == kDiffPresent;

  if (environment.enableMainWindows) environment.enableMainWindows(false);
  std::unique_ptr<ProgressWindow> progress = OpenProgressWindow(owner, LoadMessageText(kMsgCheckingDifference));
  // The windows are re-enabled before this early return, because they were disabled just above.
  if (!progress) {
    if (environment.enableMainWindows) environment.enableMainWindows(true);
    return -1;
  }
  RecordList& list = database.list;
  int partners = 0;
  int count = 0;
  int failure = 0;  // a message that ended the comparison
  std::u16string name;
  {
    DdeConversationList conversations;
    ConnectAllDdeServers(conversations);
    for (; conversations.currentConversation() != nullptr; NextDdeServer(conversations)) {
      std::u16string title;
      // -1 skips the conversation. -2 and a flag mismatch end the run with a message, and -3 ends
      // it silently with no partner counted.
      const int flags = RequestIndexState(*conversations.currentConversation(), database, title, index->keyLength);
      if (flags == -1) continue;
      if (flags == -2) {
        failure = kMsgDifferenceNotPartial;
        break;
      }
      if (flags == -3) break;
      if (flags != index->indexFlags) {
        failure = kMsgIndexStatesDiffer;
        break;
      }
      name = title;
      ++partners;
      WaitCursor cursor(environment.waitCursor);
      // Cleared before marking, so hits from an earlier use of this bit do not survive.
      ClearSearchBit(list, newBit);
      const char16_t wanted = present ? u'V' : u'X';
      // Progress moves every `step` positions: 250 listed records give step 3, and 50 give step 1.
      const int step = list.listLength / 100 + 1;
      std::u16string item, reply;
      // Nothing writes either database while they are compared: the list's
      // records come through a read-ahead window, only the fields the look-up needs.
      RecordReadAhead ahead;
      for (int position = 1; position <= list.listLength; ++position) {
        // Positions follow list order, and list.order turns each position into a record number.
        // The marks are indexed by record number, not by position.
        const int record = list.order[static_cast<std::size_t>(position)];
        if (ReadRecordFields(database, buffer, record, kMatchKeyFields, ahead) < 0) {
          failure = kMsgReadFailed;
          break;
        }
        // Only records whose match key is built (result 1) are asked; the others are neither
        // marked nor counted.
        if (MakeRecordMatchKey(database, buffer, item, 0) == 1) {
          RequestDdeItem(*conversations.currentConversation(), item, reply, kDiffItemUnits, kDiffTimeOutSeconds);
          if (reply != u"V" && reply != u"X") {
            // No answer (time-out, a partner gone) is no answer at all: never
            // "absent" or "present".
            failure = kMsgCannotForceRead;
            break;
          }
          // Reading reply[0] is safe because the reply was just checked to be exactly "V" or "X".
          if (reply[0] == wanted) {
            list.marks[static_cast<std::size_t>(record)] |= newBit;
            ++count;
          }
        }
        if (position % step == 0) SetProgressPercent(progress.get(), position * 100 / std::max(list.listLength, 1));
      }
      break;  // exactly one partner is compared
    }
  }
  SetProgressPercent(progress.get(), 100);
  progress.reset();
  if (environment.enableMainWindows) environment.enableMainWindows(true);
  // Every failure, or no partner at all, removes the partly set bit, so no half-finished marks
  // remain. The -3 case returns with no message.
  if (failure != 0 || partners != 1) {
    ClearSearchBit(list, newBit);
    if (failure != 0) ShowMessage(owner, failure, kMsgKindOk, 0);
    return -1;
  }
  request.target = kSearchTargetDifference;
  request.narrowing = 0;
  request.hits = count;
  if (count > 0) {
    std::u16string text = FormatMessageText(present ? kDiffPresentFormat : kDiffAbsentFormat, {name});
    // The text is cut to 59 units. Because the whole array is zeroed first, a terminator always
    // follows the copied text.
    text.resize(std::min<std::size_t>(text.size(), kSearchDisplayCapacity - 1));
    std::fill(std::begin(request.text), std::end(request.text), u'\0');
    std::copy(text.begin(), text.end(), request.text);
  } else {
    // With no hits, the request keeps its old text but its target and its zero hits are already
    // set. The count 0 is returned, not -1.
    ShowFormattedMessage(owner, present ? kMsgNoDuplicateRecords : kMsgAllRecordsPresent, name.c_str(), -1, nullptr,
                         kMsgKindOk);
  }
  return count;
}

}  // namespace qib
