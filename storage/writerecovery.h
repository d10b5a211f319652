// What opening a database does when the write note of an earlier run is still
// there (storage/writenote.h): the user is told that the last run ended in the
// middle of a write and offered the database check and the index rebuild.
#pragma once
#include "storage/database.h"

namespace qib {

// Message 330 (Yes/No). Yes runs the database check (the deleted chain repaired,
// every record's layout and overflow chain checked, orphan blocks freed; message
// 207 when it cannot complete) and then the index rebuild with the key kinds and
// key length of the main header (the old index kept as the backup, message 123
// when an older backup is in the way). No opens the database as it is. Either
// way the note is then cleared, unless the index is still out of step (the mark
// of a failed index write, kept until a rebuild succeeds): the note then stays,
// and every open for writing asks again.
void RecoverInterruptedWrite(WindowHandle owner, DatabaseState& state);

}  // namespace qib
