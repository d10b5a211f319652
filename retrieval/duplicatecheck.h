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

// Looks the key up in the index (FindIndexKey, then NextIndexKey while the key
// stays equal ignoring case) and compares each record's comparison text with
// `text`, passing over record `skip`. 1 with *record the first that has it, else
// 0 (also when a candidate cannot be read: a single check counts that as no match).
int FindRecordByVerifyKey(DatabaseState& db, RecordBuffer& work, IndexFile& index, std::u16string_view key,
                          std::u16string_view text, int skip, int* record);
// The remote duplicate request's text: 0 without a key; else 1 with `out` = the
// key, "|" and the comparison text. keyLength 0 takes the index's key length.
int MakeRecordMatchKey(const DatabaseState& db, const RecordBuffer& buffer, std::u16string& out, int keyLength);

// The check (see the constants above). `position` is the list position of the
// record under examination (passed over), 0 for none; `out`, when given,
// receives the found record on a replace in mode 1. Without a dialog hook a
// match is answered as rejected (-2) outside mode -2. `verifyKey`, when given,
// carries the buffer's duplicate-check key: one it holds already is used as it
// stands, one made here is left in it for the caller's index upkeep.
int CheckRecordDuplicate(WindowHandle owner, DatabaseState& db, const RecordBuffer& buffer, RecordBuffer* out,
                         int position, int mode, int hideJump, int showStop, const DuplicateDialog& dialog,
                         std::optional<std::u16string>* verifyKey = nullptr);

// ---- the whole-database check ----

// The answers of QibVerifyAll (its button ids).
constexpr int kVerifyAllOk = 1;            // mark the pair, go on
constexpr int kVerifyAllCancel = 2;        // mark the pair, stop
constexpr int kVerifyAllStop = 3;          // 中止: mark the pair, stop
constexpr int kVerifyAllDeleteLeft = 456;  // 削除(&L): delete the run's first record (confirmed)
constexpr int kVerifyAllDeleteRight = 457; // 削除(&R): delete the candidate (confirmed)

// Shows a pair side by side and returns one of the answers above; a delete
// answer comes only after message 264 was answered Yes.
using VerifyAllDialog = std::function<int(WindowHandle owner, DatabaseState& db, int leftRecord, int rightRecord)>;

// Walks the duplicate-check keys of the index from the first key not below "!"
// to the first key without it, comparing every record of a run of equal keys
// with the run's first record; a pair with equal comparison texts goes to the
// dialog. Marked records carry bit `markBit` (the caller made room for a new
// remembered search). After a deletion the walk is placed again just after the
// pair shown; after a deletion of the run's first record the candidate becomes
// the run's first. Refused with -1 for fewer than 2 listed records, and with
// message 17 without duplicate-check keys. A failed walk clears the bit and
// says why (message 3 for a record, 132 for the index): -1. Without pairs:
// message 20. `pairs` gets the pair count, `marked` the records marked.
// Returns the number of records deleted.
int CheckAllDuplicates(WindowHandle owner, DatabaseState& db, uint16_t markBit, const VerifyAllDialog& dialog,
                       int& pairs, int& marked);

}  // namespace qib
