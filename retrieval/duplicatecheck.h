// The duplicate check of one record: two records describe the same publication
// when their duplicate-check keys (storage/dupkey.h) are equal and their comparison
// texts (Year, first author, Title; at most 40 characters) are equal ignoring
// case. Candidates are found through the key index, which must hold
// duplicate-check keys. The dialog that shows a similar record is a hook, which
// the shell fills with QibVerifyOne / QibVerifyOneX (retrieval/ui/).
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "storage/database.h"

namespace qib {

constexpr int kMatchTextLength = 40;  // characters of a comparison text

// Results of CheckRecordDuplicate besides a record number.
constexpr int kDuplicateNone = 0;     // no similar record, or the new record was accepted
constexpr int kDuplicateStop = -1;    // stop (also when the check cannot be made)
constexpr int kDuplicateReject = -2;  // reject the new record

// Modes of CheckRecordDuplicate.
constexpr int kCheckNoDialog = -2;     // a match is returned without asking
constexpr int kCheckShowOnly = -1;     // before a new record is stored: only show it
constexpr int kCheckOnRequest = 0;     // a check on request (QibVerifyOneX)
constexpr int kCheckBeforeStore = 1;   // before storing an imported record (QibVerifyOne)

// Answers of the dialog.
constexpr int kVerifyAccept = 1;
constexpr int kVerifyJump = 2;
constexpr int kVerifyReplace = 4;
constexpr int kVerifyStop = -1;
constexpr int kVerifyReject = -2;

// What the dialog is shown with.
struct DuplicateDialogRequest {
  int recordNumber = 0;   // the similar record
  int listPosition = 0;   // its list position, 0 when not listed ("外部")
  int mode = 0;           // 1 QibVerifyOne, other modes QibVerifyOneX
  bool hideJump = false;  // QibVerifyOneX: jump hidden, else stop hidden
  bool showStop = true;   // false hides both stop and jump
};
// Shows the dialog and returns one of the kVerify* answers.
using DuplicateDialog = std::function<int(WindowHandle owner, DatabaseState& db, const DuplicateDialogRequest&)>;

// The comparison text: up to 4 characters of Year, the first author (";" ends it;
// "," ends it when the text holds no ";" and is skipped otherwise) up to 20 in
// all, then the Title up to 40 in all.
std::u16string MakeRecordMatchText(const RecordBuffer& buffer);
// The record number when record n's comparison text equals `text`, 0 when not,
// -1 when it cannot be read (into `work`).
int CompareRecordMatchText(DatabaseState& db, RecordBuffer& work, std::u16string_view text, int recordNumber);

// 1 when the index holds an entry with `key` (equal ignoring case) whose record's
// comparison text equals `text`; else 0 (a candidate that cannot be read counts
// as no match). Candidates are read into `work`; the index walk is moved.
int FindRecordByVerifyKey(DatabaseState& db, RecordBuffer& work, IndexFile& index, std::u16string_view key,
                          std::u16string_view text);
// The look-up item of a record for another instance: its duplicate-check key, "|"
// and its comparison text, into `out`. 1, or 0 when the record has no key.
int MakeRecordMatchKey(const DatabaseState& db, const RecordBuffer& buffer, std::u16string& out);

// The check (see the constants above). `position` is the list position of the
// record under examination (passed over), 0 for none; `out`, when given,
// receives the found record on a replace in mode 1. Without a dialog hook a
// match is answered as rejected (-2) outside mode -2. `verifyKey`, when given,
// carries the buffer's duplicate-check key: one it holds already is used as it
// stands, one made here is left in it for the caller's index upkeep.
int CheckRecordDuplicate(WindowHandle owner, DatabaseState& db, const RecordBuffer& buffer, RecordBuffer* out,
                         int position, int mode, int hideJump, int showStop, const DuplicateDialog& dialog,
                         std::optional<std::u16string>* verifyKey = nullptr);

}  // namespace qib
