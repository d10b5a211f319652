// The journal-name dictionary: searching its key index for the beginning of a
// name, reading its entries, looking a journal's full name up for its
// abbreviation, and writing a dictionary (for the build's tool and for tests).
// The files are DictionaryFiles (storage/keyindex.h), opened read-only.
//
// Data file (dic): a block file (156-byte header in block 0); entry n is block n.
// Within an entry block, as 16-bit words (little-endian, UTF-16):
//     0 ..   1  not read
//     2 .. 151  full journal name, terminated (at most 149 characters used)
//   152 .. 301  not read
//   302 .. 381  abbreviated journal name, terminated (at most 79 characters used)
// so a block holds at least 764 bytes; the writer makes 768-byte blocks, zero
// where nothing is written.
// Index file (dix): a key index (key length 20, duplicates allowed) whose keys are
// search texts in normalised form (a-z upper-cased, blank runs collapsed) and
// whose values are entry numbers; several keys may lead to one entry.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messagebox.h"
#include "storage/keyindex.h"

namespace qib {

// ---- the entry layout ----
constexpr int kDictFullNameOffset = 4;        // bytes: word 2
constexpr int kDictFullNameLength = 149;      // characters used of the full name
constexpr int kDictAbbreviationOffset = 604;  // bytes: word 302
constexpr int kDictAbbreviationLength = 79;   // characters used of the abbreviation
constexpr int kDictEntryMinBytes = 764;       // smallest usable data block
constexpr int kDictWriterBlockSize = 768;     // block size of the data files the writer makes
constexpr int kDictKeyLength = 20;            // key length of the index files the writer makes
constexpr int kDictIndexFlags = 0;            // their index flags (a database index always has some)

// ---- the search ----
constexpr int kDictionarySlots = 200;       // hits a search keeps
constexpr int kDictionaryTextRoom = 150;    // display text of a hit, terminator included
constexpr int kDictionaryTypedMax = 49;     // characters of the typed text that count
constexpr int kDictionaryKeyMax = 19;       // characters of a search key
constexpr int kDictionaryPickedMax = 254;   // characters a pick hands back

// One entry as read.
struct DictionaryEntry {
  std::u16string fullName;      // at most 149 characters
  std::u16string abbreviation;  // at most 79 characters
};

// The state of one pick dialog: 200 result slots, what the list shows and the options.
struct DictionarySearch {
  std::array<int32_t, kDictionarySlots> entries{};  // entry numbers of the hits
  std::array<std::array<char16_t, kDictionaryTextRoom>, kDictionarySlots> texts{};  // terminated display texts
  int hits = 0;
  int top = 0;       // first visible hit
  int selected = 0;  // selected row
  std::u16string pattern;        // the normalised typed text, for highlighting
  bool showAbbreviated = false;  // display the abbreviated names (UseAbbreviation)
  bool outAbbreviated = true;    // hand back the abbreviated name (OutAbbreviation == 1)
  bool reverse = false;          // sort descending (for the run)

  std::u16string_view Text(int slot) const;
};

// Opens both files read-only beside `programPath` unless the dictionary is open
// already (BuildDictionaryFileNames names them). The data file must have blocks of
// at least 764 bytes and the index must be a usable key index. 0 open, -1 not
// (both files closed and the dictionary marked closed).
int OpenDictionaryFiles(DictionaryFiles& dictionary, NodeCache& cache, std::u16string_view programPath);
// True while both files are open.
bool IsDictionaryOpen(DictionaryFiles& dictionary);

// Reads entry `entry`. 0; -1 when the dictionary is closed or the number is
// outside 1 .. blocks in use; -4 or -5 when the block cannot be read.
int ReadDictionaryEntry(DictionaryFiles& dictionary, int entry, DictionaryEntry& out);
// The text of entry `entry` to hand back: the abbreviation when `abbreviated`, else
// the full name, cut to size - 1 characters. 0 or a code of ReadDictionaryEntry.
int GetDictionaryEntryText(DictionaryFiles& dictionary, int entry, bool abbreviated, std::u16string& out,
                           size_t size);

// Fills the result slots for the typed text: no hits under 2 characters; else the
// keys that begin with the normalised text (its first 19 characters when it is
// longer, and then only entries whose normalised full or abbreviated name begins
// with the whole text), one hit per entry, at most 200, sorted by display text
// ignoring case (descending with `reverse`). The list starts at the first hit,
// selected. Returns the hit count; on a read failure message 3 is shown, the
// search ends with the hits found so far and -1 is returned.
int SearchDictionary(WindowHandle owner, DictionaryFiles& dictionary, DictionarySearch& state,
                     std::u16string_view typed);
// The status line of a search: nothing for no hit, the "more than shown" text at
// 200 hits, else the count.
std::u16string DictionaryStatusText(int hits);
// Where the normalised pattern stands in a display text (ASCII letters compared
// without case): its index, or -1.
int FindDictionaryMatch(std::u16string_view text, std::u16string_view pattern);

// ---- Source reform's look-ups ----
// Removes ",", ".", ":" and ";" and every blank that follows a blank.
void StripJournalPunctuation(std::u16string& text);
// Looks a journal up by its full name: `out` first gets the name without a final
// "." and with every "&" written as "and"; the keys that begin with its first 19
// characters are walked, and an entry matches when its full name, stripped of
// punctuation, equals the name ignoring case, or when the full name begins with
// the upper-cased, blank-collapsed name and continues, after blanks, with "(".
// The first match's abbreviation replaces `out` (an entry without one leaves the
// name). 1 replaced, 0 no match, -1 closed dictionary or a read failure.
int LookUpJournalName(DictionaryFiles& dictionary, std::u16string_view journal, std::u16string& out);
// The dictionary must be open (else message 56) and hold full names, which it
// does when entry 1 has a non-empty full name (else message 57). 0 or -1.
int CheckDictionaryReady(WindowHandle owner, DictionaryFiles& dictionary);

// ---- writing a dictionary ----
struct DictionarySourceEntry {
  std::u16string fullName;
  std::u16string abbreviation;
  std::vector<std::u16string> keys;  // further search keys
};
// Reads the tool's source text (UTF-8): one journal a line, the full name, a tab,
// the abbreviation (may be empty), and further keys each after a tab. Empty lines
// and lines starting with "#" are passed over. Returns the entries read, or -1
// (with the 1-based line in `badLine`) for a line without a full name.
int ParseDictionarySource(std::string_view utf8, std::vector<DictionarySourceEntry>& entries, int* badLine = nullptr);
// Writes the data and index files: entry n is the n-th source entry (names cut to
// 149 and 79 characters); its keys are the normalised full name, abbreviation and
// further keys, each cut to 19 characters (a repeated key of an entry is kept
// once). Both are first written beside their targets and then renamed over them.
// 0, or -1 with nothing replaced.
int WriteDictionaryFiles(std::u16string_view dataPath, std::u16string_view indexPath,
                         const std::vector<DictionarySourceEntry>& entries);

}  // namespace qib
