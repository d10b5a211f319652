// The remembered searches: slots, descriptions, making room, the histories, the
// clearing command and the combination of two searches.
#include "retrieval/searchmemory.h"

#include <algorithm>

#include "core/messageids.h"
#include "core/messages.h"
#include "storage/recordlist.h"

namespace qib {

// Position i of this table is what choice.field holds: GetFieldOperatorPrefix reads the letter at
// a clamped position, and SetFieldOperatorSelection looks the letter up to find the position.
const std::array<SearchFieldName, kSearchFieldCount> kSearchFieldCodeTable = {{
    {u'D', u"Date"},
    {u'A', u"Author(s)"},
    {u'T', u"Title"},
    {u'S', u"Source"},
    {u'Y', u"Year"},
    {u'K', u"Keywords"},
    {u'C', u"Comment"},
    {u'L', u"List(Alphabet.)"},
    {u'G', u"Group"},
    {u'R', u"Remark"},
    {u'M', u"Memo"},
    {u'N', u"Note"},
    {u'U', u"UID"},
}};

// One label per operator index, in the order of kSearchOperatorTable, each starting with that
// entry's token.
const std::array<const char16_t*, kSearchOperatorCount> kSearchOperatorLabels = {
    u":  含まれる",       u"=  先頭に一致",     u"== 完全一致",      u"!: 含まれない", u"!= 等しくない",
    u"<  より小さい",     u"<= 等しいか小さい", u">  より大きい",    u">= 等しいか大きい",
};

namespace {

// Description prefixes for RecordSearchResult: the first marks a narrowing search, the second an
// all-fields search; the duplicates text is used alone, without the narrowing prefix.
constexpr char16_t kNarrowedPrefix[] = u"* ";
constexpr char16_t kAllFieldsPrefix[] = u"All:";
constexpr char16_t kDuplicatesDescription[] = u"[Duplicated Records]";

// The view ends at the first NUL or after `capacity` units, whichever comes first; text "abc" with
// capacity 2 gives "ab".
std::u16string_view Terminated(const char16_t* text, size_t capacity) {
  return {text, std::char_traits<char16_t>::length(text) < capacity ? std::char_traits<char16_t>::length(text)
                                                                      : capacity};
}

// At most 59 characters are copied and the rest of the 60-unit array is zeroed, so the description
// is always terminated and keeps nothing of a longer earlier one.
void SetDescription(SearchSlot& slot, std::u16string_view text) {
  const size_t n = std::min<size_t>(text.size(), kSearchDescriptionLength);
  std::copy_n(text.data(), n, slot.description);
  std::fill(slot.description + n, std::end(slot.description), u'\0');
}

// The texts were already written by the settings accessor; only the count is set here, kept within
// 0..kCommandHistoryCount whatever the accessor returned.
void ReadHistory(SearchHistory& history, int count) {
  // The accessors return the non-empty count; keep the entries in their order.
  history.count = std::clamp(count, 0, kCommandHistoryCount);
}

bool InRange(int n, int count) { return n >= 1 && n <= count; }

std::u16string SlotDescription(const SearchMemory& memory, int n) {
  const SearchSlot& slot = memory.searchSlots[n];
  return std::u16string(Terminated(slot.description, kSearchDescriptionLength + 1));
}

}  // namespace

// The newest text is entry 0; each older entry moves down one place and the last falls off. The
// same text pushed twice takes two entries. count stops growing at kCommandHistoryCount.
void PushSearchHistory(SearchHistory& history, std::u16string_view text) {
  for (int i = kCommandHistoryCount - 1; i > 0; --i) history.texts[i] = history.texts[i - 1];
  history.texts[0] = std::u16string(text.substr(0, kSearchDescriptionLength));
  history.count = std::min(history.count + 1, kCommandHistoryCount);
}

namespace {
// Counts live SearchNumbersHold objects rather than being a flag, so holds can nest and held()
// stays true until the outermost one ends.
int g_searchNumbersHeld = 0;
}  // namespace

SearchNumbersHold::SearchNumbersHold() { ++g_searchNumbersHeld; }
SearchNumbersHold::~SearchNumbersHold() { --g_searchNumbersHeld; }
bool SearchNumbersHold::held() { return g_searchNumbersHeld > 0; }

// A reset keeps the target and the narrowing, case and whole-word options, which are reloaded or
// cleared only when resetOnly is false. The saved copy is taken last, so it reflects the reset
// request.
void InitSearchState(SearchMemory& memory, std::u16string_view settingsFile, bool resetOnly) {
  SearchRequest& request = memory.request;
  request.count = 0;
  request.current = 0;
  std::fill(std::begin(request.text), std::end(request.text), u'\0');
  std::fill(std::begin(request.display), std::end(request.display), u'\0');
  memory.indexDescription.clear();
  if (!resetOnly) {
    const int target = GetSearchTarget(settingsFile);
    memory.lastSavedTarget = target;
    request.target = target;
    request.narrowing = 0;
    request.caseSensitive = 0;
    request.wholeWord = 0;
    memory.indexHistory = {};
    memory.searchHistory = {};
    ReadHistory(memory.indexHistory, GetIndexCommandHistory(settingsFile, memory.indexHistory.texts));
    ReadHistory(memory.searchHistory, GetSearchCommandHistory(settingsFile, memory.searchHistory.texts));
  }
  memory.saved = request;
}

void SaveSearchHistory(const SearchMemory& memory, std::u16string_view settingsFile) {
  SaveIndexCommandHistory(settingsFile, kCommandHistoryCount, memory.indexHistory.texts.data());
  SaveSearchCommandHistory(settingsFile, kCommandHistoryCount, memory.searchHistory.texts.data());
}

// Acts only for (1, 16) and (1, 1); any other pair changes nothing. (1, 16) zeroes every mark but
// leaves the slots. Example of (1, 1) with count 3: slots 2 and 3 move to 1 and 2, slot 3 is
// emptied, and a record marked 0b110 (searches 2 and 3) becomes 0b011 (searches 1 and 2).
void DeleteSearchResults(SearchMemory& memory, RecordList& list, int first, int last) {
  SearchRequest& request = memory.request;
  if (first == 1 && last == kMaxRememberedSearches) {
    request.count = 0;
    request.current = 0;
    std::fill(list.marks.begin(), list.marks.end(), uint16_t{0});
    return;
  }
  if (first != 1 || last != 1 || request.count < 1) return;
  for (int n = 1; n < request.count && n + 1 < kSearchSlotCount; ++n) memory.searchSlots[n] = memory.searchSlots[n + 1];
  memory.searchSlots[std::min(request.count, kSearchSlotCount - 1)] = SearchSlot{};
  // Shifting right discards bit 0, the dropped search, and renumbers each later search's bit to
  // match its moved slot.
  for (uint16_t& marks : list.marks) marks = static_cast<uint16_t>(marks >> 1);
  request.count -= 1;
  request.current = request.count;
}

// Loops while 16 or more are held, so afterwards count is at most 15 and 1 << count is still one
// of the 16 mark bits.
void MakeSearchRoom(SearchMemory& memory, RecordList& list) {
  while (memory.request.count + 1 > kMaxRememberedSearches) DeleteSearchResults(memory, list, 1, 1);
}

// Numbers outside 1..16 are ignored. The view starts at row 1 with lastRow and hits both the hit
// count; the description follows the target, using the display text behind "All:" for all fields
// and the request text for any target not listed.
void RecordSearchResult(SearchMemory& memory, int n, int hits) {
  if (n < 1 || n >= kSearchSlotCount) return;
  SearchSlot& slot = memory.searchSlots[n];
  const SearchRequest& request = memory.request;
  slot.topRow = 1;
  slot.currentRow = 1;
  slot.lastRow = static_cast<int16_t>(hits);
  slot.hits = static_cast<int16_t>(hits);
  std::u16string text;
  const std::u16string_view narrowed = request.narrowing == 1 ? kNarrowedPrefix : u"";
  switch (request.target) {
    case kSearchTargetAllFields:
      text = std::u16string(narrowed) + kAllFieldsPrefix +
             std::u16string(Terminated(request.display, kSearchDisplayCapacity));
      break;
    case kSearchTargetIndex:
      // The index description is handed over once and then forgotten.
      text = std::u16string(narrowed) + memory.indexDescription;
      memory.indexDescription.clear();
      break;
    case kSearchTargetDuplicates: text = kDuplicatesDescription; break;
    default:
      text = std::u16string(narrowed) + std::u16string(Terminated(request.text, kSearchTextCapacity));
      break;
  }
  SetDescription(slot, text);
}

// Commits into slot count + 1, matching the bit 1 << count the search was run in; a negative hits
// value, as CombineSearchResults leaves after a failure, commits nothing.
int CommitSearchResult(SearchMemory& memory) {
  SearchRequest& request = memory.request;
  // A search is committed into the bit it was run in; with 16 held there is no
  // slot for it (room is made before every search).
  if (request.hits < 0 || request.count >= kMaxRememberedSearches) return 0;
  request.count += 1;
  request.current = request.count;
  RecordSearchResult(memory, request.count, request.hits);
  return request.count;
}

// hits never goes below 0; topRow and currentRow are clamped down to it and, while hits remain,
// kept at least 1. Example: hits 1 with rows at 1 becomes hits 0 with every row 0.
void DecrementSearchHits(SearchMemory& memory, int n) {
  if (!InRange(n, memory.request.count)) return;
  SearchSlot& slot = memory.searchSlots[n];
  if (slot.hits > 0) slot.hits -= 1;
  slot.topRow = std::min(slot.topRow, slot.hits);
  slot.currentRow = std::min(slot.currentRow, slot.hits);
  if (slot.hits > 0) {
    slot.topRow = std::max<int16_t>(slot.topRow, 1);
    slot.currentRow = std::max<int16_t>(slot.currentRow, 1);
  }
  slot.lastRow = slot.hits;
}

int GetSearchCount(const SearchMemory& memory) { return memory.request.count; }
int GetCurrentSearchNumber(const SearchMemory& memory) { return memory.request.current; }

int SetCurrentSearchNumber(SearchMemory& memory, int n) {
  if (!InRange(n, memory.request.count)) return 0;
  memory.request.current = n;
  return 1;
}

SearchSlot* GetSearchSlot(SearchMemory& memory, int n) {
  return n >= 0 && n < kSearchSlotCount ? &memory.searchSlots[n] : nullptr;
}
const SearchSlot* GetSearchSlot(const SearchMemory& memory, int n) {
  return n >= 0 && n < kSearchSlotCount ? &memory.searchSlots[n] : nullptr;
}

// Both indices are clamped, so any choice yields a prefix: field 1 with operator 0 gives "A:", and
// field 0 with operator 5 gives "D< " with its blank.
std::u16string GetFieldOperatorPrefix(const SearchMemory& memory) {
  const int field = std::clamp(memory.choice.field, 0, kSearchFieldCount - 1);
  const int op = std::clamp(memory.choice.operatorIndex, 0, kSearchOperatorCount - 1);
  return std::u16string(1, kSearchFieldCodeTable[field].letter) + kSearchOperatorTable[op].token;
}

// Only ASCII lowercase letters are folded. The operator index is checked before the field lookup,
// so on -1 neither part of the choice has changed.
int SetFieldOperatorSelection(SearchMemory& memory, char16_t fieldLetter, int operatorIndex) {
  if (fieldLetter >= u'a' && fieldLetter <= u'z') fieldLetter = static_cast<char16_t>(fieldLetter - u'a' + u'A');
  if (operatorIndex < 0 || operatorIndex >= kSearchOperatorCount) return -1;
  for (int i = 0; i < kSearchFieldCount; ++i) {
    if (kSearchFieldCodeTable[i].letter == fieldLetter) {
      memory.choice.field = i;
      memory.choice.operatorIndex = operatorIndex;
      return 0;
    }
  }
  return -1;
}

uint16_t SearchBit(int n) {
  return n >= 1 && n <= kMaxRememberedSearches ? static_cast<uint16_t>(1u << (n - 1)) : uint16_t{0};
}

// The marks are zeroed through DeleteSearchResults before InitSearchState resets the counters;
// with resetOnly true the empty settings name is never read.
int ClearSearchMemory(WindowHandle owner, SearchMemory& memory, RecordList& list) {
  if (memory.request.count <= 0) {
    ShowMessage(owner, kMsgNoSearchYet, kMsgKindOk, 0);
    return 0;
  }
  if (ShowMessage(owner, kMsgClearSearchMemory, kMsgKindOkCancel, 0) != kIdOk) return 0;
  DeleteSearchResults(memory, list, 1, kMaxRememberedSearches);
  InitSearchState(memory, u"", true);
  return 1;
}

// request.hits is set to -1 first, so every early return leaves a value CommitSearchResult
// refuses; only the successful path stores the real count.
int CombineSearchResults(WindowHandle owner, SearchMemory& memory, RecordList& list, int first, int second,
                         int kind) {
  SearchRequest& request = memory.request;
  request.hits = -1;
  if (kind == kCombineNot && second > 0) {
    ShowMessage(owner, kMsgNotNeedsOneSearch, kMsgKindOk, 0);
    return 0;
  }
  // Room first, then the bit: numbers chosen before a search came in move down
  // with the searches they name.
  if (request.count + 1 > kMaxRememberedSearches) {
    // Room is made by dropping search 1, so the caller's numbers shift down by one; a first of 1
    // becomes 0 and fails the range check below.
    MakeSearchRoom(memory, list);
    first -= 1;
    if (second > 0) second -= 1;
  }
  const int count = request.count;
  // With count searches held the new one is search count + 1 in bit 1 << count; count 15 gives
  // 0x8000. It is cleared before the range check, so a -1 return leaves it empty.
  const uint16_t newBit = static_cast<uint16_t>(1u << count);
  ClearSearchBit(list, newBit);
  const bool twoNeeded = kind != kCombineNot;
  if (!InRange(first, count) || (twoNeeded && !InRange(second, count))) return -1;
  request.target = kSearchTargetExpression;

  std::u16string formula;
  const std::u16string a = SlotDescription(memory, first);
  switch (kind) {
    case kCombineOr: formula = u"(" + a + u") + (" + SlotDescription(memory, second) + u")"; break;
    case kCombineAnd: formula = u"(" + a + u") * (" + SlotDescription(memory, second) + u")"; break;
    default: formula = u"not (" + a + u")"; break;
  }
  const uint16_t bitA = SearchBit(first);
  const uint16_t bitB = twoNeeded ? SearchBit(second) : uint16_t{0};
  int hits = 0;
  const int length = std::min<int>(list.listLength, static_cast<int>(list.order.size()) - 1);
  // Only records at positions of the list are combined, so NOT marks the listed records lacking
  // the first search's bit, not every record of the database.
  for (int position = 1; position <= length; ++position) {
    const int record = list.order[position];
    if (record < 1 || record >= static_cast<int>(list.marks.size())) continue;
    uint16_t& marks = list.marks[record];
    bool hit = false;
    switch (kind) {
      case kCombineOr: hit = (marks & (bitA | bitB)) != 0; break;
      case kCombineAnd: hit = (marks & bitA) != 0 && (marks & bitB) != 0; break;
      default: hit = (marks & bitA) == 0; break;
    }
    if (hit) {
      marks |= newBit;
      ++hits;
    }
  }
  // Cut to the 59-character description length and written over a zeroed request text, so the
  // request text holds the formula when the new search is described.
  formula.resize(std::min<size_t>(formula.size(), kSearchDescriptionLength));
  std::fill(std::begin(request.text), std::end(request.text), u'\0');
  std::copy(formula.begin(), formula.end(), request.text);
  request.hits = hits;
  return hits;
}

}  // namespace qib
