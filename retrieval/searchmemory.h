// The memory of remembered searches: up to 16 searches of one open list, search
// n being bit n - 1 of every record's search marks plus a SearchSlot describing
// it; the request and its saved copy, the two search histories, the search
// target, the field and operator choice of the compound-search dialog, and the
// combination of two remembered searches into a new one.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/messagebox.h"
#include "retrieval/search.h"
#include "settings/settings.h"

namespace qib {

struct RecordList;

constexpr int kSearchSlotCount = 17;          // entries of the slot table; 1..16 are used
constexpr int kMaxRememberedSearches = 16;    // remembered searches of one list
constexpr int kSearchDescriptionLength = 59;  // characters of a search's description
constexpr int kSearchFieldCount = 13;         // entries of the field list of QibFind
constexpr int kIndexDescriptionWidth = 255;   // width the index search describes itself in

// Kinds of CombineSearchResults.
constexpr int kCombineNot = 0;
constexpr int kCombineOr = 1;
constexpr int kCombineAnd = 2;

// One remembered search: the view of its found-records list and its description.
struct SearchSlot {
  int16_t topRow = 0;      // first row shown in its found-records list
  int16_t currentRow = 0;  // current row of that list
  int16_t lastRow = 0;     // last row visible in that list
  int16_t hits = 0;        // records of the search still in the list
  char16_t description[kSearchDescriptionLength + 1] = {};
};

// A search history: newest first, four texts of at most 59 characters.
struct SearchHistory {
  CommandHistory texts;
  int count = 0;  // entries in use
};
// Pushes a text onto a history (entries shift down, the fourth is lost); the text
// is cut to 59 characters.
void PushSearchHistory(SearchHistory& history, std::u16string_view text);

// The field list of QibFind: the field's letter and the name shown.
struct SearchFieldName {
  char16_t letter;
  const char16_t* name;
};
extern const std::array<SearchFieldName, kSearchFieldCount> kSearchFieldCodeTable;
// The labels of the operator list of QibFind, in the order of kSearchOperatorTable.
extern const std::array<const char16_t*, kSearchOperatorCount> kSearchOperatorLabels;

struct SearchMemory {
  SearchRequest request;  // the request; its count and current are the memory's counters
  SearchRequest saved;    // taken at every InitSearchState (multi-file and remote searches)
  std::array<SearchSlot, kSearchSlotCount> searchSlots{};
  SearchHistory indexHistory;   // texts of QibIndex (IndexCommand1..4)
  SearchHistory searchHistory;  // texts of QibFind (SearchCommand1..4)
  int lastSavedTarget = kSearchTargetIndex;  // SearchTarget as last read or written
  SearchFieldChoice choice;                  // field and operator of QibFind
  std::u16string indexDescription;           // "Idx:..." of the index search just made
};

// While this instance shows a search dialog or runs a command that holds search
// numbers, a remote search is refused (it would take the bit they work on).
class SearchNumbersHold {
 public:
  SearchNumbersHold();
  ~SearchNumbersHold();
  SearchNumbersHold(const SearchNumbersHold&) = delete;
  SearchNumbersHold& operator=(const SearchNumbersHold&) = delete;
  static bool held();
};

// InitSearchState: count, current and the request text become 0 / empty. Unless
// resetOnly, also reads SearchTarget (the request's target and the last saved
// target), clears narrowing, case and whole word, and reads both histories. Then
// the request is copied into the saved copy.
void InitSearchState(SearchMemory& memory, std::u16string_view settingsFile, bool resetOnly);
// Writes both histories (program end).
void SaveSearchHistory(const SearchMemory& memory, std::u16string_view settingsFile);

// DeleteSearchResults: (1, 16) forgets every search (marks zeroed); (1, 1) drops
// search 1, moving the slots and the mark bits of the later searches down.
void DeleteSearchResults(SearchMemory& memory, RecordList& list, int first, int last);
// Makes room for one more search: drops search 1 while 16 are held. Called right
// before a new search bit is taken, so the bit is 1 << count with count <= 15.
void MakeSearchRoom(SearchMemory& memory, RecordList& list);
// Fills slot n (1..16) for a search of `hits` records, its description by the
// request's target.
void RecordSearchResult(SearchMemory& memory, int n, int hits);
// The commit of ShowNewSearchResult: with the request's hits not negative and
// fewer than 16 held, count + 1 becomes current and its slot is filled. Returns
// the new search number, or 0 when nothing was committed.
int CommitSearchResult(SearchMemory& memory);
// A record of search n (1..16) left the list: hits - 1, rows clamped to it.
void DecrementSearchHits(SearchMemory& memory, int n);

int GetSearchCount(const SearchMemory& memory);
int GetCurrentSearchNumber(const SearchMemory& memory);
// Only 1..count is accepted; returns 1 when it was taken.
int SetCurrentSearchNumber(SearchMemory& memory, int n);
// Slot n (0..16), or null outside.
SearchSlot* GetSearchSlot(SearchMemory& memory, int n);
const SearchSlot* GetSearchSlot(const SearchMemory& memory, int n);
// The chosen field letter followed by the chosen operator token ("A:").
std::u16string GetFieldOperatorPrefix(const SearchMemory& memory);
// Chooses the field by its letter (case ignored) and the operator by index; 0, or
// -1 when either is unknown (nothing changed).
int SetFieldOperatorSelection(SearchMemory& memory, char16_t fieldLetter, int operatorIndex);
// The mark bit of search n (1..16), 0 outside.
uint16_t SearchBit(int n);

// Menu 99: message 97 without searches; else message 99 and, on OK, every search
// is forgotten and the state reset. 1 when cleared.
int ClearSearchMemory(WindowHandle owner, SearchMemory& memory, RecordList& list);

// Combines remembered searches `first` and `second` (kind kCombineNot, Or, And)
// into the bit of a new search, after making room (numbers are those before the
// room is made). The formula "(%s) + (%s)", "(%s) * (%s)" or "not (%s)" becomes
// the request text and the hit count the request's hits. Returns the hits; 0
// (message 103) for NOT with a second search, -1 for numbers out of range (the
// new bit is cleared again: nothing is left marked by a failed combination).
int CombineSearchResults(WindowHandle owner, SearchMemory& memory, RecordList& list, int first, int second,
                         int kind);

}  // namespace qib
