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

#include "core/database.h"

namespace qib {

// Reads record n into the buffer. 0, or -1 (n <= 0, a failed read, a broken chain:
// the record number is then 0). Start words read from disk are bounded to
// 56..16383 and every terminator scan stays inside the image.
int ReadRecord(DatabaseState& state, RecordBuffer& buffer, int recordNumber);
// Follows the chain from image word 6, copying each payload after the main block,
// never past the 32,768-byte image. 0, or -1 (read failure, more blocks than the
// maximum).
int ReadOverflowChain(DatabaseState& state, RecordBuffer& buffer);

// Writes the buffer as record n (a number above the total means a new record).
// Returns the overflow block count, or for a new record its new number; on failure
// a message (4, 60 or 2) and -101 .. -108 or the chain's code. A new record that
// fails is rolled back: the overflow blocks it took are freed and the main header
// (blocks in use, free list) is restored, so a retry appends it once.
int WriteRecord(WindowHandle owner, DatabaseState& state, RecordBuffer& buffer, int recordNumber,
                int flush);
// Writes the overflow part of the image from word `overflowStart` on, reusing the
// record's old blocks from the end of its old list. The number of blocks written
// (filled into `blocks`, in chain order) or negative (-1 too many blocks, -116,
// -117, -118). `reused` receives how many old blocks were taken.
int WriteOverflowChain(DatabaseState& state, RecordBuffer& buffer, int overflowStart,
                       std::vector<int>& blocks, int& reused);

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
// Year or UID changed. 0, or -109 .. -112.
int UpdateRecordIndexes(DatabaseState& state, const RecordBuffer& newBuffer, const RecordBuffer* oldBuffer,
                        int recordNumber, int flush, bool newRecord);
// Inserts the items of newText missing from oldText and deletes those of oldText
// missing from newText (kind 1 authors, 5 keywords). 0, -113, -114.
int UpdateListKeys(DatabaseState& state, std::u16string_view newText, std::u16string_view oldText,
                   int recordNumber, int fieldKind);
// Deletes every key of the record (before a delete). 0, or minus the failures.
int RemoveRecordIndexes(DatabaseState& state, const RecordBuffer& buffer, int recordNumber);
// Deletes the keys of one list. 0, or minus the failures.
int RemoveListKeys(DatabaseState& state, std::u16string_view text, int recordNumber, int fieldKind);

// ---- Key texts, shared with the index rebuild ----

// The Authors text before the authors split marker (at most 999 characters).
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
