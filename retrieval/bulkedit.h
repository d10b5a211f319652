// Commands that rewrite many records or the list order at once: replacing a text
// in one field of every record holding it, moving, exchanging or erasing field
// texts and writing a string into one field of every selected record, moving one
// record within the list order, and putting the selected records at the top.
// Every record goes through the field layer, the record store and the index
// upkeep against its saved copy, so keys and overflow chains stay in step.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "retrieval/search.h"
#include "storage/database.h"

namespace qib {

class ProgressWindow;

// ---- replace ----

constexpr int kReplaceTextLength = 59;  // characters of the search text and of the replacement

// What the replace command keeps for the run of the program.
struct ReplaceState {
  int field = 1;                  // field code (Author(s) at first)
  std::u16string search;          // as typed
  std::u16string replacement;
  bool replaceAll = false;
  bool narrowing = false;         // the finding search narrows remembered search `count`
  bool caseSensitive = false;
};

// The text after leading blanks and one leading double quotation mark (and then
// one apostrophe), with one final apostrophe or double quotation mark removed.
std::u16string StripEnclosingQuotes(std::u16string_view text);

// QibReplace's OK: message 111 for Date (or no field), 107 for an empty search
// text, 248 for a replacement equal to it (the dialog stays: 0); message 108 for
// an empty replacement and then 104, each OK/Cancel (Cancel: -1 ends the
// command); 1 to go on.
int CheckReplaceRequest(WindowHandle owner, const ReplaceState& state);

// Replaces in the records of the listed positions carrying `markBit` (in list
// order): the first occurrence, or with replace-all every one, of the search text
// in the field (the extent the matcher matched is what goes). A change that would
// reach the field's capacity shows message 10 once for the record: the first
// leaves the record unchanged, a later one stops replacing in it. Progress every
// 10 positions. The number of records written, or -1 (a failed read: message 3;
// a failed write, or index upkeep: its message).
int RunReplace(WindowHandle owner, DatabaseState& db, const ReplaceState& state, uint16_t markBit,
               ProgressWindow* progress);

// The search memory as the replace and the duplicate check use it: making room
// for one more remembered search, and committing the request's result as the
// next one (count + 1) with its description.
struct SearchMemoryLink {
  std::function<void()> makeRoom;
  std::function<void(int hits)> commit;
};

// The dialogs and windows of the replace command.
struct ReplaceDialogs {
  std::function<bool()> massChangeWarning;                // help topic 378
  std::function<bool(ReplaceState& state)> replace;       // QibReplace (CheckReplaceRequest on OK)
  std::function<bool(const ReplaceState& state, int found)> confirm;  // QibReplaceCheck
  std::function<void(bool enable)> enableMainWindows;
};
// Command 97: read-only refusal (message 5), the warning, QibReplace, the
// finding search "%s:%s" as remembered search count + 1 (progress window above
// 1000 listed records), message 6 without hits, the commit, QibReplaceCheck, and
// RunReplace behind a progress window (message 105). The records written; 0 when
// nothing was done; -1 after a failure.
int ReplaceInRecords(WindowHandle owner, DatabaseState& db, ReplaceState& state, SearchRequest& request,
                     const SearchMemoryLink& memory, const ReplaceDialogs& dialogs);

// ---- bulk field edits ----

constexpr int kBulkFieldCount = 12;   // entries of the field list (field B's has "Trash Box" as a 13th)
constexpr int kBulkTrashBox = 12;     // field B index of "Trash Box"
constexpr int kBulkWriteTextLength = 255;  // characters of the string to write
// The bulk-edit field list: names and field codes, in the order the lists show.
struct BulkFieldEntry {
  const char16_t* name;
  int field;
};
extern const std::array<BulkFieldEntry, kBulkFieldCount + 1> kBulkFields;

// Operations of the transfer.
constexpr int kTransferToHead = 1;  // A to the head of B
constexpr int kTransferToTail = 2;  // A to the tail of B
constexpr int kTransferExchange = 4;  // exchange A and B

// What the bulk edits keep for the run of the program.
struct BulkEditState {
  int fieldA = 8;            // index into kBulkFields (Remark)
  int fieldB = 5;            // (Comment)
  int operation = kTransferToHead;
  bool join = true;          // join with ", "
  bool eraseA = false;
  int writeField = 8;        // (Remark)
  std::u16string text;       // the string to write
};

// The new texts of one record: 1 changed, 0 nothing to change, -1 a text that
// would not fit its field whole (or a Group text that names no group): the record
// stays as it was.
int TransferRecordFields(RecordBuffer& buffer, const BulkEditState& state);
int WriteStringToRecord(RecordBuffer& buffer, const BulkEditState& state);

// The dialogs and windows of the bulk edits.
struct BulkEditDialogs {
  std::function<bool(int helpTopic)> massChangeWarning;  // 412 (transfer) or 359 (write)
  std::function<bool(BulkEditState& state)> edit;        // QibTransferRecord or QibModifyRecord
  std::function<void(bool enable)> enableMainWindows;
};
// Commands 80 and 81: message 85 without a selection, message 5 read-only, the
// warning, the dialog (218 for an empty string to write), then every selected
// record in record-number order rewritten behind a progress window (message 105).
// Afterwards the change flags are cleared except an unsaved partial-file order;
// message 221 or 222 for a failure, else 232 with the selected count, the
// records changed and field A's name or the string. The records changed, 0 when
// nothing was done, -1 after a failure.
int TransferFieldsOfSelection(WindowHandle owner, DatabaseState& db, BulkEditState& state,
                              const BulkEditDialogs& dialogs);
int WriteStringToSelection(WindowHandle owner, DatabaseState& db, BulkEditState& state,
                           const BulkEditDialogs& dialogs);

// ---- record move ----

// Moves the record at list position `from` to position `to` (the position it has
// afterwards; one past the end puts it last). Nothing when `from` is 0 or `to` is
// neither listed nor one past the end, or they are equal. 1 moved, 0 not.
int MoveRecordInListOrder(RecordList& list, int from, int to);
// The selected records (selection order) lead, then the others in list order;
// the list is marked sorted. Message 85 (-1) without a selection; else 0.
int MoveSelectedRecordsToTop(WindowHandle owner, DatabaseState& db);

}  // namespace qib
