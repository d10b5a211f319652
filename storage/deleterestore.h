// Deleting and restoring records. A delete never destroys a record: its main block
// goes on the main file's free list (newest first) keeping its text, its index keys
// are removed and it leaves the list; a restore takes the head of that list back
// under its old number. In partial-file mode a delete only takes the record off
// the partial list, and the last 100 such records stay on a stack to be put back.
#pragma once
#include <functional>
#include <string>

#include "storage/database.h"

namespace qib {

// Deletes the record at a list position. 0, or -1 when the stored order could not
// be relinked (the record then stays).
int DeleteRecord(WindowHandle owner, DatabaseState& state, int position);
// Deletes the records of the current selection, in the order of selecting. The
// list keeps, in its order, every record that was not really deleted. 0.
int DeleteSelectedRecords(WindowHandle owner, DatabaseState& state);
// Partial-file mode: adds record n at a position (insert 1) or at the end. -1 with
// message 169 for a number outside the database, 200 for one already listed.
int InsertRecordIntoList(WindowHandle owner, DatabaseState& state, int position, int recordNumber,
                         int insert);
// The record a restore would bring back: the stack's top in partial-file mode when
// it is not empty, else the free-list head; 0 when there is none.
int GetRestoreCandidate(const DatabaseState& state);

// What QibRestoreRecord shows for the candidate.
struct RestorePreview {
  int recordNumber = 0;     // the number the record will have (復活後の ID)
  std::u16string text;      // "%s: %s %s,%s", a rule, "[Keywords] %s\n[Comment] %s"
  bool nextEnabled = false; // more than one candidate
};
constexpr int kRestoreExecute = 1;  // 実行(&E)
constexpr int kRestoreNext = 2;     // 次の削除ﾚｺｰﾄﾞ(&N)
// The dialog: kRestoreExecute, kRestoreNext, or anything else for Cancel.
using RestoreRecordDialog = std::function<int(const RestorePreview& preview)>;
// Restores one record into the list at a position. 0, or -1 (cancelled, nothing to
// restore, or failed).
int RestoreDeletedRecord(WindowHandle owner, DatabaseState& state, int position,
                         const RestoreRecordDialog& dialog);
// QibRestoreSerial: given the deleted count and the recently-deleted count, the
// number typed, or -1 for Cancel.
using RestoreSerialDialog = std::function<int(int deletedCount, int recentlyDeleted)>;
// Restores the most recent records to the end of the list. 0, or -1 (cancelled or 0).
int RestoreRecentRecords(WindowHandle owner, DatabaseState& state, const RestoreSerialDialog& dialog);

}  // namespace qib
