// The record store: record N is block N of the main file; a record whose image
// does not fit its main block continues in a chain of overflow-file blocks. This
// module reads a record into a RecordBuffer, writes a buffer back (appending new
// records, stamping the date), asks whether an edited record is to be saved, and
// keeps the key index in step: author keys, keyword keys and the duplicate-check key.
//
// Overflow block layout (block size = main block size / 2), byte offsets:
//   0  int16  free-list link; 0 while the block belongs to a record
//   2  int16  next block of the record's chain; -1 in the last block
//   4  ...    the next (block size - 4) bytes of the record image
// The first block continues the image at byte `main block size`; image word 6 holds
// the chain's first block. The last block is zero past the record's end.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "storage/database.h"
#include "storage/readahead.h"

namespace qib {

// Reads record n into the buffer. 0, or -1 (n <= 0, a failed read, a broken chain:
// the record number is then 0). Start words read from disk are bounded to
// 56..16383 and every terminator scan stays inside the image.
int ReadRecord(DatabaseState& state, RecordBuffer& buffer, int recordNumber);
// Bits of ReadRecordFields' field set: bit f for field code f (derived fields 13..20 included).
constexpr uint32_t FieldBit(int field) { return field >= 0 && field < 32 ? 1u << field : 0u; }
constexpr uint32_t kAllRecordFields = 0xFFFFFFFFu;  // every field: the whole record
// The derived fields parsed out of the Source.
constexpr uint32_t kSourcePartFieldBits = FieldBit(13) | FieldBit(14) | FieldBit(15) | FieldBit(16) |
                                          FieldBit(17) | FieldBit(18) | FieldBit(19) | FieldBit(20);
// Reads record n for a reader that needs only some fields (sort keys, a search, a
// template): as ReadRecord, but the overflow chain is read only when one of those
// fields may lie beyond the main block (the List of a record that is not Japanese
// counts as its Authors, a derived field as the Source). Fields beyond the main block then read empty, so
// such a buffer is only read, never written back. Of a main block that holds the
// whole record in written order only the text up to the Note's terminator is
// copied; the image after it reads zero. 0 or -1 as ReadRecord.
int ReadRecordFields(DatabaseState& state, RecordBuffer& buffer, int recordNumber, uint32_t fields);
// The same inside a run of reads that writes nothing (storage/readahead.h): the main
// block comes from the run's window of blocks read ahead.
int ReadRecordFields(DatabaseState& state, RecordBuffer& buffer, int recordNumber, uint32_t fields,
                     RecordReadAhead& ahead);
// Follows the chain from image word 6, copying each payload after the main block,
// never past the 32,768-byte image. 0, or -1 (read failure, more blocks than the
// maximum).
int ReadOverflowChain(DatabaseState& state, RecordBuffer& buffer);

// Writes the buffer as record n (a number above the total means a new record).
// Returns the overflow block count, or for a new record its new number; on failure
// a message (4, 60 or 2) and -101 .. -108 or the chain's code. A record that
// fails is rolled back: the overflow blocks it took are freed and, for a new
// record, the main header (blocks in use, free list) is restored, so a retry
// appends it once.
// A record is never left half old and half new, whenever the process stops: the
// new chain goes into blocks the record does not use (the overflow file's free
// list, then its end), then the main block is written, and only then are the
// record's old overflow blocks freed. At worst a stop leaves blocks that are
// neither free nor used, which the database check collects.
int WriteRecord(WindowHandle owner, DatabaseState& state, RecordBuffer& buffer, int recordNumber,
                int flush);
// Writes the overflow part of the image from word `overflowStart` on into blocks
// the record does not use: the overflow file's free list first, then its end. The
// blocks from the end are written before the header that counts them, those from
// the free list after the header that takes them off it. The number of blocks
// written (filled into `blocks`, in chain order) or negative (-1 too many blocks,
// -117, -118); after a failure the overflow file's accounting is as before (the
// blocks taken are back on the free list or were never counted).
int WriteOverflowChain(DatabaseState& state, RecordBuffer& buffer, int overflowStart, std::vector<int>& blocks);

// What SaveRecordIfChanged answers when the write itself failed (message 4 shown):
// the buffer keeps its record number and changed mask, so the same save can be
// tried again and nothing typed is lost.
constexpr int kSaveWriteFailed = -2;

// Saves the edited buffer when its changed mask is set. messageKind 0 asks
// nothing; otherwise message 14 (new) or 15 (changed) in that kind. 0 nothing
// saved (also Cancel), 1 saved, -1 discarded (No) or refused (read-only file),
// kSaveWriteFailed when the write failed.
int SaveRecordIfChanged(WindowHandle owner, DatabaseState& state, RecordBuffer& buffer,
                        const RecordBuffer& oldCopy, int recordNumber, bool newRecord, int messageKind);

// Keeps the index in step with a written record: author keys (first part of the
// Authors), keyword keys, and the duplicate-check key whenever Authors, Source,
// Year or UID changed. One entry serves a key and record whatever field calls for
// it: a key is deleted only when no field of the new record calls for it any more,
// and inserted only when no field of the old record called for it (keys compared
// as the index compares them). 0, or -109 .. -112 (a file error), -119 when only a
// key to delete was missing for no known reason, -120 when the index could not be
// synced, or -115 when the only failure was an index file too full for a key (the
// first such record and key are kept in the IndexFile for
// ReportIndexUpkeepFailure). Keys that fit are still inserted.
// `verifyKey`, when given, is newBuffer's duplicate-check key as
// MakeRecordVerifyKey made it already; it is then not made again.
int UpdateRecordIndexes(DatabaseState& state, const RecordBuffer& newBuffer, const RecordBuffer* oldBuffer,
                        int recordNumber, int flush, bool newRecord, const std::u16string* verifyKey = nullptr);
// Inserts the items of newText missing from oldText and deletes those of oldText
// missing from newText (kind 1 authors, 5 keywords). 0, -113, -114, or -115 when
// an item found the index full (the other items are still tried).
int UpdateListKeys(DatabaseState& state, std::u16string_view newText, std::u16string_view oldText,
                   int recordNumber, int fieldKind);
// A command run of index upkeep (saving one record, a restore, an import of many
// records): the "index full" message is shown at most once per run.
void BeginIndexUpkeepRun(DatabaseState& state);
// One command that saves many records through SaveRecordIfChanged (a rewrite of
// the selection): the run begins here and each save joins it instead of starting
// its own, so the user hears of a full index once for the whole command.
class IndexUpkeepRun {
 public:
  explicit IndexUpkeepRun(DatabaseState& state);
  ~IndexUpkeepRun();
  IndexUpkeepRun(const IndexUpkeepRun&) = delete;
  IndexUpkeepRun& operator=(const IndexUpkeepRun&) = delete;

 private:
  DatabaseState& state_;
  bool wasOpen_;
};
// Tells the user of a failed UpdateRecordIndexes result (nothing for 0 or more):
// -115 (index full) shows message 129 with "index full", the record number and
// the key, once per run (a rebuild with the same key kinds cannot help, so message
// 132 is not shown for it); any other failure once per run: -120 (a failed sync)
// shows message 4, -119 (a key missing on delete) and the rest message 132.
// A key missing while the index has refused keys since it was opened, or is at its
// maximum, is missing for that reason and never reaches this far.
void ReportIndexUpkeepFailure(WindowHandle owner, DatabaseState& state, int result);

// Deletes every key of the record (before a delete). 0, or minus the failures.
int RemoveRecordIndexes(DatabaseState& state, const RecordBuffer& buffer, int recordNumber);
// Deletes the keys of one list. 0, or minus the failures.
int RemoveListKeys(DatabaseState& state, std::u16string_view text, int recordNumber, int fieldKind);

// ---- Key texts, shared with the index rebuild ----

// The first part of the Authors (its first 999 characters) at the authors split
// marker, cut by CutFirstFieldPart (core/splitmarkers.h) as the formatter cuts it:
// "Smith J (ed) Brown A" and "Cole B\r\n(Ed)" give "Smith J" and "Cole B".
std::u16string AuthorsFirstPart(std::u16string_view authors, const FieldSplitMarkers& markers);
// Splits a list field into its index keys: separator detection (authors: the name
// rule; keywords: ';' when the text holds one, else ','), at most maxKeys items,
// double quotes removed, each cut to keyLength - 1, duplicates (ignoring case)
// dropped. fieldKind 1 authors, 5 keywords.
std::vector<std::u16string> SplitIndexKeys(std::u16string_view text, int fieldKind, int maxKeys,
                                           int keyLength);
// The duplicate-check key of a record's values ("" when none results).
std::u16string MakeRecordVerifyKey(const DatabaseState& state, std::u16string_view authors,
                                   std::u16string_view source, std::u16string_view year,
                                   std::u16string_view uid);

}  // namespace qib
