// The sort engine: the sort key table, key records built once per record, chunks
// of key records sorted by quicksort in 32 KB blocks, and the merge of the sorted
// chunks by head insertion; the list sort that stores its order when asked.
#include "retrieval/sort.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/database.h"
#include "core/messages.h"
#include "core/recordbuffer.h"
#include "core/recordlist.h"
#include "core/recordstore.h"
#include "core/settings.h"
#include "core/storedorder.h"
#include "core/textutil.h"
#include "platform/collate.h"
#include "platform/progress.h"

namespace qib {

SortKeyTable::SortKeyTable()
    : rows{{
          {u"1st Author(Alphabet.)", kFieldList, kSortModeFirst, 16, 16},
          {u"All Authors(Alphabet.)", kFieldList, kSortModeWhole, 60, 60},
          {u"Last Author(Alphabet.)", kFieldList, kSortModeLast, 16, 16},
          {u"First Author", kFieldAuthors, kSortModeFirst, 16, 16},
          {u"Author(s)", kFieldAuthors, kSortModeWhole, 60, 60},
          {u"Last Author", kFieldAuthors, kSortModeLast, 16, 16},
          {u"Year", kFieldYear, kSortModeWhole, 16, 16},
          {u"Title", kFieldTitle, kSortModeWhole, 32, 32},
          {u"Source", kFieldSource, kSortModeWhole, 32, 32},
          {u"First Keyword", kFieldKeywords, kSortModeFirst, 16, 16},
          {u"Date", kFieldDate, kSortModeWhole, 10, 10},
          {u"- (Nothing)", -1, 0, 0, 0},
          {u"Comment", kFieldComment, kSortModeWhole, 32, 32},
          {u"Group", kFieldGroup, kSortModeWhole, 8, 8},
          {u"Remark", kFieldRemark, kSortModeWhole, 32, 32},
          {u"Memo", kFieldMemo, kSortModeWhole, 60, 32},
          {u"Journal", kFieldJournal, kSortModeWhole, 32, 32},
          {u"Volume", kFieldVolume, kSortModeWhole, 16, 16},
          {u"Issue", kFieldIssue, kSortModeWhole, 16, 16},
          {u"Page", kFieldPages, kSortModeWhole, 32, 32},
          {u"Note", kFieldNote, kSortModeWhole, 32, 32},
          {u"UID", kFieldUid, kSortModeNumber, 16, 16},
      }} {}

namespace {

constexpr int kIdUnits = 2;  // the record id at the head of a key record

// ---- Key building ----

// The last item of an author list for mode 8: the text after the last separator
// (one leading blank skipped); when that is empty and the item before it begins
// with a blank, that item without the blank.
char16_t* LastAuthorItem(char16_t* text, char16_t separator) {
  char16_t* lastSeparator = nullptr;
  for (char16_t* p = text; *p != 0; ++p) {
    if (*p == separator) lastSeparator = p;
  }
  if (lastSeparator == nullptr) return text;
  char16_t* item = lastSeparator + 1;
  if (*item == u' ') ++item;
  if (*item != 0) return item;
  *lastSeparator = 0;
  char16_t* previous = text;
  for (char16_t* p = text; *p != 0; ++p) {
    if (*p == separator) previous = p + 1;
  }
  if (*previous == u' ') return previous + 1;
  return item;
}

// Rows 0..2: the List as the field layer gives it (the "(J)" cut; a record that is
// not Japanese gives its Authors through the ANSI code page).
void BuildAuthorFormKey(char16_t* slot, const SortKeyRow& row, int working, const RecordBuffer& buffer,
                        const FieldSplitMarkers& markers, const GroupNameTable* groups) {
  constexpr int kBound = kFieldCapacity[kFieldList] + 1;
  char16_t text[kBound + 1] = {};
  GetRecordField(buffer, kFieldList, text, kBound, kCopyBounded, 1, markers, groups);
  const char16_t separator = DetectNameSeparator(text, 1);
  char16_t* item = text;
  if (*item == u'"') item = RemoveDoubleQuotes(item);
  if (row.mode == kSortModeFirst) {
    for (char16_t* p = item; *p != 0; ++p) {
      if (*p == separator) {
        *p = 0;
        break;
      }
    }
  } else if (row.mode == kSortModeLast) {
    item = LastAuthorItem(item, separator);
  }
  CopyWithoutPunctuation(slot, item, working);
}

// Rows 3..5: the Authors, split into items with the detected separator.
void BuildAuthorsKey(char16_t* slot, const SortKeyRow& row, int working, const RecordBuffer& buffer) {
  constexpr int kBound = kFieldCapacity[kFieldAuthors] + 1;
  char16_t text[kBound + 1] = {};
  const std::u16string_view authors = GetFieldText(buffer, kFieldAuthors);
  std::copy_n(authors.data(), std::min<size_t>(authors.size(), kBound), text);
  const char16_t separator = DetectNameSeparator(text, 1);
  if (row.mode == kSortModeWhole) {
    CopyWithoutPunctuation(slot, text, working);
    return;
  }
  char16_t* items[kSortMaxAuthorItems + 1] = {};
  const int count = SplitList(text, items, kSortMaxAuthorItems, separator, 1);
  if (count <= 0) return;
  const char16_t* item = items[0];
  if (row.mode == kSortModeLast) {
    item = items[count - 1];
    if (*item == 0 && count > 1) item = items[count - 2];
  }
  CopyWithoutPunctuation(slot, item, working);
}

// Rows 6 and later: the field read with the working length as bound, right-aligned
// for numbers; the first keyword is cut at its first comma, '(' or wide comma.
void BuildFieldKey(char16_t* slot, const SortKeyRow& row, int working, const RecordBuffer& buffer,
                   const FieldSplitMarkers& markers, const GroupNameTable* groups) {
  // Room for the longest working length, the Date's fixed bound of 9, a leading
  // quotation mark skipped and the blanks written up to the working length.
  char16_t text[kSortLongestKey + 4] = {};
  const int mode = row.mode == kSortModeNumber ? kCopyPadLeft : kCopyBounded;
  GetRecordField(buffer, row.field, text, working, mode, 0, markers, groups);
  char16_t* key = text;
  if (row.mode == kSortModeFirst) {
    for (char16_t* p = text; *p != 0; ++p) {
      if (*p == u'\r' || *p == u'\n') *p = u' ';
    }
    if (*key == u'"') key = RemoveDoubleQuotes(key);
    CutAfterNthSeparator(key, working, 1, u',', 0);
  }
  for (int i = 0; i < working && key[i] != 0; ++i) slot[i] = key[i];
}

// ---- Comparison ----

bool IsBlankKey(const char16_t* key) {
  for (; *key != 0; ++key) {
    if (*key != u' ') return false;
  }
  return true;
}

template <bool kCaseSensitive>
int CompareKeyText(const char16_t* a, const char16_t* b) {
  return kCaseSensitive ? CompareText(a, b) : CompareTextNoCase(a, b);
}

template <bool kCaseSensitive>
int CompareKeyRecords(const char16_t* keyA, const char16_t* keyB, int slot1Size, int slot2Size, int reverseBits) {
  const char16_t* a = keyA + kIdUnits;
  const char16_t* b = keyB + kIdUnits;
  int result = 0;
  // A blank first key sorts last in both directions: this result is never reversed.
  if (CompareBlankKeys(a, b, &result) != 0) return result;
  result = CompareKeyText<kCaseSensitive>(a, b);
  if ((reverseBits & kSortReverseKey1) != 0) result = -result;
  if (result != 0) return result;
  // Keys after a "- (Nothing)" key are empty and compare equal.
  a += slot1Size;
  b += slot1Size;
  result = CompareKeyText<kCaseSensitive>(a, b);
  if ((reverseBits & kSortReverseKey2) != 0) result = -result;
  if (result != 0) return result;
  a += slot2Size;
  b += slot2Size;
  result = CompareKeyText<kCaseSensitive>(a, b);
  if ((reverseBits & kSortReverseKey3) != 0) result = -result;
  return result;
}

// Hoare quicksort as the chunks and the merge heads use it: pivot at the middle,
// the left part by recursion, the right part by the loop. The scans stay inside
// low..high even for a comparison that is not consistent.
template <typename T, typename KeyOf, typename Compare>
void HoareSort(T* items, int low, int high, KeyOf keyOf, Compare compare) {
  while (low < high) {
    const char16_t* pivot = keyOf(items[(low + high) / 2]);
    int i = low;
    int j = high;
    while (i <= j) {
      while (i < high && compare(keyOf(items[i]), pivot) < 0) ++i;
      while (j > low && compare(pivot, keyOf(items[j])) < 0) --j;
      if (i <= j) {
        std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    }
    if (low < j) HoareSort(items, low, j, keyOf, compare);
    low = i;
  }
}

// ---- Sort memory ----

struct SortChunk {
  int remaining = 0;               // key records not yet merged
  std::vector<char16_t> block;     // the chunk's sorted key records (32 KB)
  const char16_t* next = nullptr;  // the next key record to merge
};

struct SortBuffers {
  std::vector<char16_t> keyArea;         // the key records of the chunk in hand
  std::vector<const char16_t*> pointers; // key-record pointers of the chunk, and merge heads
  std::vector<int> order;                // chunks ordered by their heads
  std::vector<SortChunk> chunks;         // the chunk table
};

int AllocateSortBuffers(SortBuffers& buffers, int chunks, int perChunk, int units) {
  try {
    buffers.keyArea.assign(std::max<size_t>(static_cast<size_t>(chunks) * units, kSortChunkUnits), 0);
    buffers.pointers.assign(static_cast<size_t>(std::max(chunks, perChunk)) + 1, nullptr);
    buffers.order.assign(static_cast<size_t>(chunks) + 1, 0);
    buffers.chunks.resize(chunks);
    for (SortChunk& chunk : buffers.chunks) chunk.block.assign(kSortChunkUnits, 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

void FreeSortBuffers(SortBuffers& buffers) { buffers = SortBuffers(); }

// Reads records ids[from .. to] and builds their key records into the key area.
// Returns to + 1, or -1 when a record cannot be read.
int BuildChunkKeys(DatabaseState& database, RecordBuffer& scratch, std::span<int32_t> ids, char16_t* keyArea,
                   int from, int to, const SortKeyLayout& layout, const SortKeyTable& table,
                   const SortOptions& options) {
  // Only the key fields are read: an overflow chain no key needs stays on disk.
  uint32_t fields = 0;
  for (int k = 0; k < layout.keyCount; ++k) fields |= FieldBit(table.rows[layout.rows[k]].field);
  for (int i = from; i <= to; ++i) {
    const int32_t id = ids[i];
    int read = -1;
    if (id < kForeignRecordIdBase) {
      read = ReadRecordFields(database, scratch, id, fields);
    } else if (options.readForeign) {
      read = options.readForeign(id, scratch);
    }
    if (read < 0) return -1;
    BuildSortKeys(keyArea + static_cast<size_t>(i - from) * layout.units, id, scratch, layout, table,
                  database.markers, options.groups);
  }
  return to + 1;
}

// Copies a chunk's key records into its block in their sorted order.
void StoreSortedChunk(SortChunk& chunk, const char16_t* const* sorted, int count, int units) {
  char16_t* out = chunk.block.data();
  for (int k = 0; k < count; ++k) out = std::copy_n(sorted[k], units, out);
  chunk.remaining = count;
  chunk.next = chunk.block.data();
}

// The next key record of a chunk, which then holds one fewer; null when empty.
const char16_t* TakeChunkHead(SortChunk& chunk, int units) {
  if (chunk.remaining <= 0) return nullptr;
  const char16_t* head = chunk.next;
  --chunk.remaining;
  chunk.next += units;
  return head;
}

template <bool kCaseSensitive>
int MergeSortedChunks(SortBuffers& buffers, std::span<int32_t> ids, int first, int last,
                      const SortKeyLayout& layout) {
  const int slot1 = layout.working[0] + 1;
  const int slot2 = layout.working[1] + 1;
  const int reverse = layout.reverseBits;
  const auto compare = [&](const char16_t* a, const char16_t* b) {
    return CompareKeyRecords<kCaseSensitive>(a, b, slot1, slot2, reverse);
  };
  const int chunkCount = static_cast<int>(buffers.chunks.size());
  std::vector<const char16_t*>& heads = buffers.pointers;
  for (int c = 0; c < chunkCount; ++c) {
    heads[c] = TakeChunkHead(buffers.chunks[c], layout.units);
    if (heads[c] == nullptr) return kSortErrMerge;
    buffers.order[c] = c;
  }
  int* order = buffers.order.data();
  HoareSort(order, 0, chunkCount - 1, [&](int c) { return heads[c]; }, compare);

  // order[low .. end) holds the live chunks, smallest head first.
  int low = 0;
  const int end = chunkCount;
  int out = first;
  while (low < end) {
    const int c = order[low];
    if (out > last) return kSortErrMerge;
    ids[out++] = SortKeyRecordId(heads[c]);
    heads[c] = TakeChunkHead(buffers.chunks[c], layout.units);
    if (heads[c] == nullptr) {
      ++low;
      continue;
    }
    // Put the refilled head back before the first head that is not smaller, so
    // ahead of equal heads.
    int left = low + 1;
    int right = end;
    while (left < right) {
      const int middle = (left + right) / 2;
      if (compare(heads[order[middle]], heads[c]) < 0) {
        left = middle + 1;
      } else {
        right = middle;
      }
    }
    std::move(order + low + 1, order + left, order + low);
    order[left - 1] = c;
  }
  return out == last + 1 ? 0 : kSortErrMerge;
}

// Lists every live record in record order again (the deleted-chain check).
void RestoreRecordOrder(WindowHandle owner, DatabaseState& database) {
  if (CheckDeletedChain(owner, database) < 0) RepairDeletedChain(owner, database);
  RebuildListPositions(database.list);
}

void ShowWaitCursor(DatabaseState& database, bool on) {
  if (database.hooks.waitCursor) database.hooks.waitCursor(on);
}

template <bool kCaseSensitive>
int SortChunksAndMerge(DatabaseState& database, RecordBuffer& scratch, std::span<int32_t> ids, int first,
                       int last, int perChunk, const SortKeyLayout& layout, const SortKeyTable& table,
                       const SortOptions& options, SortBuffers& buffers) {
  const int slot1 = layout.working[0] + 1;
  const int slot2 = layout.working[1] + 1;
  const int chunkCount = static_cast<int>(buffers.chunks.size());
  for (int c = 0; c < chunkCount; ++c) {
    const int from = first + c * perChunk;
    const int to = std::min(last, from + perChunk - 1);
    const int count = to - from + 1;
    if (BuildChunkKeys(database, scratch, ids, buffers.keyArea.data(), from, to, layout, table, options) < 0) {
      return kSortErrRead;
    }
    for (int k = 0; k < count; ++k) {
      buffers.pointers[k] = buffers.keyArea.data() + static_cast<size_t>(k) * layout.units;
    }
    if constexpr (kCaseSensitive) {
      QuickSortKeysCase(buffers.pointers.data(), 0, count - 1, slot1, slot2, layout.reverseBits);
    } else {
      QuickSortKeysNoCase(buffers.pointers.data(), 0, count - 1, slot1, slot2, layout.reverseBits);
    }
    StoreSortedChunk(buffers.chunks[c], buffers.pointers.data(), count, layout.units);
    SetProgressPercent(options.progress, (c + 1) * 100 / chunkCount);
  }
  return MergeSortedChunks<kCaseSensitive>(buffers, ids, first, last, layout);
}

}  // namespace

int PrepareSortKeys(const SortState& state, SortKeyTable& table, SortKeyLayout& layout) {
  for (SortKeyRow& row : table.rows) row.workingLength = row.length;
  layout = SortKeyLayout();
  layout.caseSensitive = state.caseSensitive;
  layout.reverseBits = state.reverseBits;
  bool ended = false;
  for (int k = 0; k < 3; ++k) {
    const int row = state.keyRows[k];
    if (row < 0 || row >= kSortKeyRows) return -1;
    layout.rows[k] = row;
    if (row == kSortKeyNothing) ended = true;
    if (!ended) layout.keyCount = k + 1;
  }
  int units = kSortKeyFixedUnits;
  for (int k = 0; k < 3; ++k) units += table.rows[layout.rows[k]].workingLength;
  // Shorten the longest keys, 2 units at a time, until a key record fits 138 units.
  // A row chosen for two keys has one working length: shortening it shortens both
  // slots, so n always stays the sum of the three working lengths + 6.
  for (int length = kSortLongestKey; units > kSortMaxKeyRecordUnits && length > 0; length -= 2) {
    for (int k = 0; k < 3 && units > kSortMaxKeyRecordUnits; ++k) {
      SortKeyRow& row = table.rows[layout.rows[k]];
      if (row.workingLength == length) {
        row.workingLength = static_cast<int16_t>(row.workingLength - 2);
        units -= 2 * static_cast<int>(std::count(layout.rows.begin(), layout.rows.end(), layout.rows[k]));
      }
    }
  }
  int offset = kIdUnits;
  for (int k = 0; k < 3; ++k) {
    layout.working[k] = table.rows[layout.rows[k]].workingLength;
    layout.offset[k] = offset;
    offset += layout.working[k] + 1;
  }
  layout.units = units;
  return units;
}

void BuildSortKeys(char16_t* keyRecord, int32_t id, const RecordBuffer& buffer, const SortKeyLayout& layout,
                   const SortKeyTable& table, const FieldSplitMarkers& markers, const GroupNameTable* groups) {
  std::fill_n(keyRecord, layout.units, u'\0');
  const uint32_t value = static_cast<uint32_t>(id);
  keyRecord[0] = static_cast<char16_t>(value & 0xFFFF);
  keyRecord[1] = static_cast<char16_t>(value >> 16);
  for (int k = 0; k < layout.keyCount; ++k) {
    const int rowIndex = layout.rows[k];
    const SortKeyRow& row = table.rows[rowIndex];
    const int working = layout.working[k];
    char16_t* slot = keyRecord + layout.offset[k];
    if (rowIndex <= 2) {
      BuildAuthorFormKey(slot, row, working, buffer, markers, groups);
    } else if (rowIndex <= 5) {
      BuildAuthorsKey(slot, row, working, buffer);
    } else {
      BuildFieldKey(slot, row, working, buffer, markers, groups);
    }
    slot[working] = 0;
  }
}

int32_t SortKeyRecordId(const char16_t* keyRecord) {
  return static_cast<int32_t>(static_cast<uint32_t>(keyRecord[0]) | (static_cast<uint32_t>(keyRecord[1]) << 16));
}

int CompareBlankKeys(const char16_t* firstKeyA, const char16_t* firstKeyB, int* result) {
  const bool blankA = IsBlankKey(firstKeyA);
  const bool blankB = IsBlankKey(firstKeyB);
  if (!blankA && !blankB) return 0;
  *result = blankA == blankB ? 0 : (blankB ? -1 : 1);
  return 1;
}

int CompareSortKeysCase(const char16_t* keyA, const char16_t* keyB, int slot1Size, int slot2Size,
                        int reverseBits) {
  return CompareKeyRecords<true>(keyA, keyB, slot1Size, slot2Size, reverseBits);
}

int CompareSortKeysNoCase(const char16_t* keyA, const char16_t* keyB, int slot1Size, int slot2Size,
                          int reverseBits) {
  return CompareKeyRecords<false>(keyA, keyB, slot1Size, slot2Size, reverseBits);
}

void QuickSortKeysCase(const char16_t** keys, int low, int high, int slot1Size, int slot2Size, int reverseBits) {
  HoareSort(keys, low, high, [](const char16_t* key) { return key; },
            [&](const char16_t* a, const char16_t* b) {
              return CompareKeyRecords<true>(a, b, slot1Size, slot2Size, reverseBits);
            });
}

void QuickSortKeysNoCase(const char16_t** keys, int low, int high, int slot1Size, int slot2Size,
                         int reverseBits) {
  HoareSort(keys, low, high, [](const char16_t* key) { return key; },
            [&](const char16_t* a, const char16_t* b) {
              return CompareKeyRecords<false>(a, b, slot1Size, slot2Size, reverseBits);
            });
}

int SortRecordList(WindowHandle owner, DatabaseState& database, RecordBuffer& scratch, std::span<int32_t> ids,
                   SortRange range, SortState& state, SortKeyTable& table, const SortOptions& options) {
  state.started = 1;
  const int first = range.first;
  const int last = range.last;
  // The state keeps the range as 16-bit list positions.
  if (first >= last || first < 0 || last >= static_cast<int>(ids.size()) || last > INT16_MAX) {
    ShowMessage(owner, kMsgNotSortable, kMsgKindOk, 0);
    return kSortErrRefused;
  }
  state.first = static_cast<int16_t>(first);
  state.last = static_cast<int16_t>(last);
  SortKeyLayout layout;
  const int units = PrepareSortKeys(state, table, layout);
  if (units < 0) {
    ShowMessage(owner, kMsgError, kMsgKindOk, 0);
    return kSortErrRefused;
  }
  const int perChunk = std::min(kSortChunkUnits / units, kSortMaxChunkRecords);
  const int count = last - first + 1;
  const int chunkCount = (count + perChunk - 1) / perChunk;
  if (chunkCount > kSortMaxChunks) {
    ShowMessage(owner, kMsgOutOfMemory, kMsgKindOk, 0);
    return kSortErrRefused;
  }
  SortBuffers buffers;
  if (AllocateSortBuffers(buffers, chunkCount, perChunk, units) < 0) {
    FreeSortBuffers(buffers);
    ShowMessage(owner, kMsgOutOfMemory, kMsgKindOk, 0);
    return kSortErrRefused;
  }

  const bool withProgress = options.progress != nullptr;
  if (withProgress) ShowWaitCursor(database, true);
  // The ids are written only by the merge, once every chunk is sorted, so a failure
  // leaves them as they were.
  const int result =
      layout.caseSensitive == 1
          ? SortChunksAndMerge<true>(database, scratch, ids, first, last, perChunk, layout, table, options, buffers)
          : SortChunksAndMerge<false>(database, scratch, ids, first, last, perChunk, layout, table, options, buffers);
  FreeSortBuffers(buffers);
  if (withProgress) ShowWaitCursor(database, false);

  if (result < 0) {
    if (result == kSortErrRead) ShowMessage(owner, kMsgReadFailed, kMsgKindOk, 0);
    ShowMessage(owner, kMsgSortAbandoned, kMsgKindOk, 0);
    if (options.restoreOnFailure) {
      if ((database.file.stateFlags & kDbPartialMode) == 0) RestoreRecordOrder(owner, database);
      ShowMessage(owner, kMsgSortFailed, kMsgKindOk, 0);
    }
    // A failed sort never counts as sorted, so nothing stores it as an order.
    state.listSorted = 0;
    return result;
  }

  SetProgressPercent(options.progress, kProgressMax);
  state.listSorted = 1;
  if (withProgress && !options.settingsFile.empty()) SaveSortMethod(options.settingsFile, state, 0);
  if ((database.file.stateFlags & kDbPartialMode) != 0) database.file.changeFlags |= kDbPartialChanged;
  return 0;
}

int RunInteractiveSort(WindowHandle owner, DatabaseState& database, RecordBuffer& scratch, SortKeyTable& table,
                       const SortOptions& options) {
  RecordList& list = database.list;
  SortState& state = database.order.sort;
  const int length = std::min<int>(list.listLength, static_cast<int>(list.order.size()) - 1);
  std::vector<int32_t> ids(static_cast<size_t>(std::max(length, 0)) + 1, 0);
  for (int i = 1; i <= length; ++i) ids[i] = list.order[i];

  std::unique_ptr<ProgressWindow> progress = OpenProgressWindow(owner, LoadMessageText(kMsgSorting));
  if (progress == nullptr) return kSortErrRefused;
  SortOptions sortOptions = options;
  sortOptions.progress = progress.get();
  sortOptions.restoreOnFailure = true;
  const int result =
      SortRecordList(owner, database, scratch, ids, SortRange(state.first, state.last), state, table, sortOptions);
  progress.reset();
  if (result < 0) return result;

  for (int i = 1; i <= length; ++i) list.order[i] = static_cast<uint16_t>(ids[i]);
  RebuildListPositions(list);
  if (database.order.autoSave) SaveStoredSortOrderIfAuto(database);
  return 0;
}

void SortRecordNumbers(uint16_t* array, int first, int last) {
  // Record numbers are plain integers: any ascending sort gives the one order.
  if (array == nullptr || first >= last) return;
  std::sort(array + first, array + last + 1);
}

}  // namespace qib
