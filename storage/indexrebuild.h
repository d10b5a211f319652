// The index reorganisation: the key index of a database is made anew from its
// records, with new key kinds, key length and UID-first choice, the old index file
// kept beside it as folder/Title.id$. Keys are made by the record store's own key
// functions (storage/recordstore.h), so that the upkeep can later delete every key a
// rebuild inserts. The index file layout is described in storage/keyindex.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "storage/database.h"
#include "platform/progress.h"

namespace qib {

inline constexpr char16_t kExtIndexBackup[] = u"id$";           // the old index kept by a rebuild
inline constexpr char16_t kRebuildStepName[] = u"MakeIndex";    // message 129: the index could not be made
inline constexpr char16_t kAuthorsFieldName[] = u"Author(s)";   // messages 127 to 129: author keys
inline constexpr char16_t kKeywordsFieldName[] = u"Keywords";   // messages 127 to 129: keyword keys
inline constexpr char16_t kVerifyFieldName[] = u"Verify";       // message 129: the duplicate-check key

// The two warning switches of the run and the figures of the last rebuild. Both
// switches are off at start and change only through QibMakeIndex (and the answer
// to message 127).
struct MaintenanceState {
  bool sameKeywordWarning = false;      // message 128 for a key already present
  bool tooManyKeywordsWarning = false;  // message 127 for a field with too many items
  int recordsRead = 0;                  // records of the last rebuild
  long keysWritten = 0;                 // keys of the last rebuild
  bool rebuildSucceeded = false;        // the last rebuild ran to its end
};

// The choices of QibMakeIndex.
struct IndexRebuildChoice {
  uint16_t keyKinds = kIndexAuthors | kIndexKeywords | kIndexVerify;  // 0x2A
  int keyLength = kKeyLengthShort;      // 20, or 26 for "25 文字(&3)"
  bool uidFirst = false;                // index flag 0x1000
};

// Adds the keys of one field of a record: fieldKind kFieldAuthors (the first part
// of the Authors), kFieldKeywords, or kFieldSource (the duplicate-check key). An
// insert that answers "already present" is not a key (message 128 while the
// same-keyword warning is on), an empty key is skipped; any other failure shows
// formatted message 129 with the field name, the record number and the key, and
// gives -1. A list with more items than the index keeps per record shows message
// 127 while the too-many warning is on (any answer but Yes turns it off). Returns
// the number of keys added, or -1.
int AddFieldIndexKeys(WindowHandle owner, DatabaseState& state, MaintenanceState& maintenance,
                      const RecordBuffer& buffer, int recordNumber, int fieldKind);
// The author, keyword and duplicate-check keys the index keeps, in that order.
// The number added, or -1.
int AddRecordIndexKeys(WindowHandle owner, DatabaseState& state, MaintenanceState& maintenance,
                       const RecordBuffer& buffer, int recordNumber);
// Makes folder/Title.idx anew with the choice (no file when no key kind and no
// UID-first flag is chosen), stores the choice in the main header, and adds the
// keys of every listed record. 0, or -1 after a message (129 when the file or a
// key cannot be made, 3 when a record cannot be read, 4 when the main header cannot
// be written).
int RebuildIndexFile(WindowHandle owner, DatabaseState& state, MaintenanceState& maintenance,
                     RecordBuffer& scratch, const IndexRebuildChoice& choice, ProgressWindow* progress);

// QibMakeIndex: the choice preset (key kinds 0x2A, key length 20, UID first from
// the main header) and the warning switches, which it may toggle. False for Cancel.
using MakeIndexDialog = std::function<bool(IndexRebuildChoice& choice, MaintenanceState& warnings)>;
// Message 121 when the database has an index; QibMakeIndex (Cancel: message 55,
// nothing changed); the old index is closed and renamed folder/Title.id$ (an
// existing backup is deleted after Yes to message 123; message 125 when the name is
// taken by something else, 126 when the rename fails: the old index is then opened
// again); then RebuildIndexFile behind a progress window (message 122). 0 when
// the rebuild ran to its end, -1 otherwise.
// With askFirst false message 121 is not asked (the caller asked already).
int ReorganizeIndex(WindowHandle owner, DatabaseState& state, MaintenanceState& maintenance,
                    RecordBuffer& scratch, const MakeIndexDialog& dialog, bool askFirst = true);

// QibMakeIndexResult: the records read and the keys written.
using MakeIndexResultDialog = std::function<void(int recordsRead, long keysWritten)>;
// Shows the result dialog when the last rebuild succeeded.
void ShowMakeIndexResult(WindowHandle owner, const MaintenanceState& maintenance,
                         const MakeIndexResultDialog& dialog);

// The list command: message 68 in partial-file mode, formatted message 5 for a
// read-only main file; otherwise ReorganizeIndex and ShowMakeIndexResult.
int RunIndexReorganisation(WindowHandle owner, DatabaseState& state, MaintenanceState& maintenance,
                           const MakeIndexDialog& dialog, const MakeIndexResultDialog& resultDialog);

}  // namespace qib
