// The index keyword picker and the index list-up. The picker shows the distinct
// keys of the key index from a start key, each with the number of its listed
// records, lets the user choose up to 16 of them, and marks every listed record
// carrying a chosen key as a new remembered search. The list-up writes every
// author and keyword key with its records (or their number) as text.
//
// Listing (IndexListing), lines ending in CR LF:
//   "文献ファイル" (or "部分ファイル"), ": ", the open file's path
//   "  インデックス =" [" 著者名"] [" キイワード"]
//   layout 0, per distinct key: CR LF, key, blank, key length - key characters + 3
//     filler characters (" ." pairs, "." when odd), blank, then each listed
//     record's number right-aligned in w characters followed by ", "
//   layout 1: the same key line followed by the key's entry count
//   layout 2: count, ": ", key, CR LF (the first follows the header directly)
// w is the width of the largest number that can be written, at least 2. Keys
// beginning with "!" (duplicate-check keys) are left out; keys equal ignoring case
// are one entry. A file is UTF-16LE with FF FE, or the ANSI code page.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/linereader.h"
#include "platform/messagebox.h"
#include "retrieval/searchmemory.h"
#include "storage/keyindex.h"

namespace qib {

struct DatabaseState;
struct FolderState;
struct RecordList;

constexpr int kIndexPickerTableSize = 21;  // entries of the picker's line table (the last: empty end)
constexpr int kIndexPickerMaxLines = 20;   // lines the picker shows at most
constexpr int kMaxChosenIndexKeys = 16;    // keys one index search takes
constexpr int kIndexPickCancelled = -2;    // the picker's chosen count when cancelled
constexpr int kIndexPickNoKey = -1;        // the picker's chosen count when it found no key

// One line of the picker: the number of listed records carrying the key, and the key.
struct IndexKeywordLine {
  int16_t count = 0;
  char16_t key[kKeyLengthMax] = {};
};

// The first key the last picker run showed, remembered with the index it came
// from (its file identity).
struct IndexPickerMemory {
  uint32_t identity = 0;
  std::u16string firstKey;
};

// The picker's lines, cursor and chosen keys over an open index. Results of the
// steps: 1 done, 0 at the end of the index (the caller beeps), negative an index
// error (the run ends as if no key were found).
class IndexKeywordPicker {
 public:
  IndexKeywordPicker(IndexFile& index, const RecordList& list, int visibleLines);

  // Fills the lines from the first key not below `text`; an empty text starts at
  // the remembered first key of this index (which must still exist, else no key),
  // else at the first key not below "@". Returns the lines filled (0: no key).
  int Fill(std::u16string_view text, const IndexPickerMemory& memory);
  int LineDown();
  int LineUp();
  int PageDown();
  int PageUp();
  // Moves the cursor to a line (a click); false outside the lines.
  bool SetCursor(int line);
  // Toggles a line's key among the chosen keys: 1 added, 0 removed, -1 a 17th (beep).
  int Toggle(int line);
  // OK: the cursor line's key is added when it is not chosen yet.
  void TakeCursorKey();
  // Remembers the first visible key with the index.
  void Remember(IndexPickerMemory& memory) const;

  const std::array<IndexKeywordLine, kIndexPickerTableSize>& lines() const { return lines_; }
  int lineCount() const { return lineCount_; }
  int visibleLines() const { return visible_; }
  int cursor() const { return cursor_; }
  const std::vector<std::u16string>& chosen() const { return chosen_; }
  bool IsChosen(int line) const;
  // An index step failed: the run ends as if no key were found.
  bool failed() const { return failed_; }
  // GetLetterPosition of the first visible key's first character (1..100).
  int ScrollPosition() const;

 private:
  // Reads the group of entries equal (ignoring case) to `key` from its first:
  // its stored key, its listed count and the key after it (empty at the end).
  int ReadGroup(std::u16string key, IndexKeywordLine& line, std::u16string& next);
  int ScrollDownOne();  // ScrollDown / ScrollUp, noting a failure
  int ScrollUpOne();
  int ScrollDown();
  int ScrollUp();
  void SetLine(int i, const IndexKeywordLine& line);

  IndexFile& index_;
  const RecordList& list_;
  int visible_ = 1;
  std::array<IndexKeywordLine, kIndexPickerTableSize> lines_{};
  int lineCount_ = 0;
  int cursor_ = 0;
  std::vector<std::u16string> chosen_;
  bool failed_ = false;
};

// MarkIndexKeywordRecords: the first entry equal to `key` and every following
// entry equal ignoring case; a listed record in the narrowing scope (narrowMask 0:
// all) without `newBit` gets it. Returns the number newly marked, or negative on
// an index error.
int MarkIndexKeywordRecords(IndexFile& index, RecordList& list, std::u16string_view key, uint16_t newBit,
                            uint16_t narrowMask);
// DescribeIndexSearch: "Idx:" and the keys separated by ", "; a budget of width -
// 7 shrinks by each key's length and 2 per separator, a key is added only while
// budget - its length - 3 >= 0, else "..." ends the text.
std::u16string DescribeIndexSearch(const std::vector<std::u16string>& keys, int width);

// The picker dialog: runs the picker (filled by the caller before), returns true
// for OK and false for Cancel.
using IndexPickerDialog = std::function<bool(IndexKeywordPicker& picker)>;

// PickIndexKeywords: no index: message 55 and -1. The picker is filled from the
// request's display text; no key: message 95 and -1 (an index error: message 132).
// After OK, room is made, the new bit (1 << count) is cleared and each chosen key
// marks its records; the sum is returned and, when positive, the index
// description is built. Cancel or a failure clears the new bit again: -1.
int PickIndexKeywords(WindowHandle owner, DatabaseState& database, SearchMemory& memory,
                      IndexPickerMemory& pickerMemory, const IndexPickerDialog& dialog);

// The list-up's choices, kept for the run.
struct IndexListingOptions {
  bool recordIds = true;  // record ID numbers (else display numbers, list positions)
  int layout = 0;         // 0 key and numbers, 1 key and count, 2 count and key
  bool clipboard = false; // clipboard instead of a file
};
struct IndexListingCounts {
  long keys = 0;
  long entries = 0;
};

// Builds the listing text. 0, or -1 when the index has no key or an index step
// failed (message 132 shown; the text is then incomplete and must not be used).
int BuildIndexListing(WindowHandle owner, DatabaseState& database, const IndexListingOptions& options,
                      std::u16string& text, IndexListingCounts& counts);
// WriteIndexListing to a file created new at `path` in `encoding` (UTF-16 with
// FF FE, else the ANSI code page), or (empty path) into `clipboardText`. Returns
// the characters + 1, or -1 (message 120 when the file cannot be made, message 4
// when a write fails, message 132 for the index).
int WriteIndexListing(WindowHandle owner, DatabaseState& database, const IndexListingOptions& options,
                      std::u16string_view path, const TextEncoding& encoding, std::u16string* clipboardText,
                      IndexListingCounts& counts);

// What ListUpIndex asks of its dialogs.
struct IndexListUpDialogs {
  std::function<bool(IndexListingOptions& options)> options;  // QibIdxList; false: cancelled
  // QibIdxListupResult: the target ("ｸﾘｯﾌﾟﾎﾞｰﾄﾞ" or the file name) and the counts.
  std::function<void(const std::u16string& target, const IndexListingCounts& counts)> result;
  std::function<void(bool on)> waitCursor;
};
// ListUpIndex (menu 124). Returns 1 when a listing was written, else 0.
int ListUpIndex(WindowHandle owner, DatabaseState& database, FolderState& folders, IndexListingOptions& options,
                const IndexListUpDialogs& dialogs);

}  // namespace qib
