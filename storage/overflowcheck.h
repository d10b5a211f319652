// The database check: verifies and repairs a database in place — the deleted
// chain of the main file, the field layout of every record, the ownership of every
// overflow block and the overflow file's free list — and reports what it found.
// The overflow block layout is in storage/recordstore.h, the free-list links in
// storage/blockfile.h.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "storage/database.h"
#include "platform/progress.h"

namespace qib {

// Results of CheckOverflowFile and ScanOverflowChains.
constexpr int kCheckCompleted = 1;        // the check ran to its end
constexpr int kCheckNoWindow = 0;         // the progress window could not be opened
constexpr int kCheckNoMemory = -1;        // no memory for the owner table
constexpr int kCheckLinkReadFailed = -4;  // a link of the free chain could not be read
constexpr int kCheckReadFailed = -5;      // a record could not be read
constexpr int kCheckWriteFailed = -6;     // a record rewrite or a link repair could not be written
constexpr int kCheckDoubleClaim = -11;    // two records claim one overflow block
constexpr int kCheckBeyondFile = -13;     // a record names a block beyond the overflow file

// Owner-table values other than a record number.
constexpr int16_t kOwnerNone = 0;   // neither claimed nor on the free chain
constexpr int16_t kOwnerFree = -1;  // seen on the free chain (or freed as an orphan)

// What the check found; the result dialog shows it.
struct OverflowCheckCounters {
  int recordsWithOverflow = 0;  // records that have overflow blocks
  int claimedBlocks = 0;        // overflow blocks claimed by records
  int freeBlocks = 0;           // free blocks found on the chain
  int orphansFound = 0;         // blocks neither claimed nor free
  int orphansFailed = 0;        // orphans that could not be freed
  std::vector<int> rebuilt;     // records rebuilt: an inconsistent layout, or a block the file's end cut short
};

// Rebuilds a record whose layout is inconsistent: the buffer is copied whole into
// `copy`, the image from word 56 on is zeroed, the buffer becomes a new record
// (default start words, no overflow blocks) with the copy's Date, and fields 1..12
// are stored again from the copy one by one, so that every storing rule applies.
// The record number stays. `mainWords` is the main block's length in words: a
// field whose text stops at a run of zeros reaching the block's end (a stretch
// the block lost) and whose next field starts beyond the block keeps the rest
// that the chain holds after the block (0: no such rest is looked for).
void RebuildRecordFields(RecordBuffer& buffer, RecordBuffer& copy, int mainWords);
// True when the fields of a read record lie one after another: Authors at word 56,
// each of Title .. List right after the terminator of the field before it, Memo
// after List's and Note after Memo's.
bool IsRecordLayoutConsistent(const RecordBuffer& buffer);

// The scan: reads every record 1 .. total into `scratch`, claims its overflow
// blocks in the owner table, rebuilds live records of an inconsistent layout (and
// the record whose cut block RepairDeletedChain completed, and a record that names
// overflow blocks while its text ends inside its main block), walks
// the overflow free chain taking off claimed blocks, and frees orphan blocks. The
// chain walk ends at -1, at 0, at a block outside 1 .. blocks in use, and at a block
// met before; the chain is then closed there. Rebuilt records are rewritten after
// the orphan step, taking their new blocks from the cleaned free list. The
// overflow header's free count becomes the length of the free chain. Returns
// kCheckCompleted or a negative status; progress steps go to `progress` (may be null).
int ScanOverflowChains(WindowHandle owner, DatabaseState& state, RecordBuffer& scratch, RecordBuffer& copy,
                       OverflowCheckCounters& counters, ProgressWindow* progress);
// Resets the counters, opens the progress window (message 135; kCheckNoWindow when
// it cannot be opened), runs the scan and closes the window.
int CheckOverflowFile(WindowHandle owner, DatabaseState& state, RecordBuffer& scratch, RecordBuffer& copy,
                      OverflowCheckCounters& counters);

// What QibCheckOverflow shows, each as "%d".
struct OverflowCheckReport {
  int recordTotal = 0;          // main blocks in use
  int deletedRecords = 0;       // main free count
  int recordsWithOverflow = 0;
  int claimedBlocks = 0;
  int freeBlocks = 0;
  int orphansFound = 0;
  int orphansFreed = 0;         // found minus failed
};
OverflowCheckReport MakeOverflowCheckReport(const DatabaseState& state, const OverflowCheckCounters& counters);

// What the check command needs from the layers above the storage engine.
struct DatabaseCheckHooks {
  // Whether remembered searches exist; without it, any search mark of the list counts.
  std::function<bool()> searchesExist;
  // Forgets the remembered searches once the user agreed to clear them.
  std::function<void()> clearSearches;
  // QibCheckOverflow.
  std::function<void(const OverflowCheckReport& report)> showResult;
};

// The list command: message 68 in partial-file mode; formatted message 5 for a
// read-only main file (the check repairs in place); message 199 when records are
// selected or remembered searches exist and message 81 when the list is sorted
// (a Cancel ends the command; OK clears them); then RepairDeletedChain and
// CheckOverflowFile. Completed: the result dialog; otherwise message 207. A repair
// of the deleted chain whose writes failed ends the command with its message 4
// and kCheckWriteFailed. Returns
// the check's status, or 0 when the command did not run.
int RunDatabaseCheck(WindowHandle owner, DatabaseState& state, const DatabaseCheckHooks& hooks);

}  // namespace qib
