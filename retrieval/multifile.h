// The commands that talk to every running instance: the multi-file search (one
// search run by every instance on its own records, hits listed per database) and
// the record difference (the records of this list that are, or are not, in the
// one other open database). Their dialogs are passed in as functions; the shell
// fills them with retrieval/ui/.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "retrieval/ddeservice.h"

namespace qib {

struct DatabaseState;
struct RecordBuffer;

constexpr int kMultiFindMaxRows = 64;  // rows of one multi-file search

// One row of the result: hits (kRemoteSearchFailed: error), whether the reply
// came from a partial file, and the path of the instance's open file.
struct MultiFindResultEntry {
  int32_t hits = 0;
  int32_t partial = 0;
  std::u16string path;
};

// What QibMultiFileFind edits: the saved copy of the request (its number label,
// case and whole word; narrowing starts off), the field and operator choice, and
// the all-fields switch (starts set). The text goes out.
struct MultiFileFindQuery {
  SearchRequest* saved = nullptr;
  SearchFieldChoice* choice = nullptr;
  bool allFields = true;
  std::u16string text;
  std::vector<std::u16string> history;  // the expression history, offered in the text box (not added to)
};

struct MultiFileFindDialogs {
  // QibMultiFileFind: false when cancelled.
  std::function<bool(WindowHandle owner, MultiFileFindQuery& query)> ask;
  // QibMultiFindResult: the rows and the description of this instance's newest search.
  std::function<void(WindowHandle owner, const std::vector<MultiFindResultEntry>& rows,
                     std::u16string_view description)>
      showResult;
};

// The settings file the time-out (DDETimeOut) is read from, and the wait cursor.
struct MultiFileEnvironment {
  std::u16string settingsFile;
  std::function<void(bool on)> waitCursor;
  std::function<void(bool enable)> enableMainWindows;  // off while instances are asked or compared
  std::vector<int>* timeOuts = nullptr;  // when given, the time-out each search was sent with
};

// The command text of a query: field letter, operator digit, "I" or "A", the
// narrowing, case and whole-word flags as "1"/"0", the text (59 characters).
std::u16string MakeMultiFileFindCommand(const MultiFileFindQuery& query);
// A row from a remote search's reply ("R%5d%s"); false for an empty reply.
bool ParseMultiFindReply(std::u16string_view reply, MultiFindResultEntry& row);
// The estimate, in seconds, of how long an instance listing `records` needs.
int EstimateMultiFileSeconds(int records);

// Menu 94. The rows shown (also left in `rows` when given), or -1 when nothing
// was sent (no service: message 223; no other instance: message 224; cancelled;
// empty text).
int RunMultiFileFind(WindowHandle owner, SearchMemoryAccess& memory, const MultiFileFindDialogs& dialogs,
                     const MultiFileEnvironment& environment, std::vector<MultiFindResultEntry>* rows = nullptr);

// The record difference's choice: 0 records absent from the other database, 1
// records present in it. Kept for the run of the program.
constexpr int kDiffAbsent = 0;
constexpr int kDiffPresent = 1;
struct RecordDiffState {
  int mode = kDiffAbsent;
};
// QibRecordDiff: false when cancelled (mode changed in place otherwise).
using RecordDiffDialog = std::function<bool(WindowHandle owner, int& mode)>;

// Menu 95: marks the listed records absent from (or present in) the other open
// database as the new search bit. The count (the request then has target
// 0x10000, its hits and text set; the caller commits it), or -1.
int CompareWithOtherDatabase(WindowHandle owner, DatabaseState& database, RecordBuffer& buffer,
                             SearchMemoryAccess& memory, RecordDiffState& state, const RecordDiffDialog& dialog,
                             const MultiFileEnvironment& environment, DdeServer* server = nullptr);

}  // namespace qib
