// The sort engine: the sort key table, key records built once per record with the
// lengths and primary collation keys their comparisons use, chunks of key records
// sorted by quicksort, and the merge of the sorted chunks by head insertion; the
// list sort that stores its order when asked.
#include "retrieval/sort.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "storage/database.h"
#include "core/messages.h"
#include "storage/readahead.h"
#include "storage/recordbuffer.h"
#include "storage/recordlist.h"
#include "storage/recordstore.h"
#include "settings/settings.h"
#include "storage/storedorder.h"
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

// Whether a field text of the image (as GetFieldText views it, or empty without
// a place) has its terminator inside the image, right after it: GetFieldText
// also stops at the image's end.
bool TerminatedInImage(const RecordBuffer& buffer, std::u16string_view text) {
  if (text.data() == nullptr) return false;
  const auto end = static_cast<size_t>(text.data() - buffer.image.data()) + text.size();
  return end < buffer.image.size();
}

// Whether every unit of the text is ASCII.
bool IsAsciiText(std::u16string_view text) {
  char16_t high = 0;
  for (const char16_t c : text) high |= c;
  return high < 0x80;
}

// Rows 0..2: the List as the field layer gives it (the "(J)" cut; a record that is
// not Japanese gives its Authors through the ANSI code page). Returns the key's length.
int BuildAuthorFormKey(char16_t* slot, const SortKeyRow& row, int working, const RecordBuffer& buffer,
                       const FieldSplitMarkers& markers, const GroupNameTable* groups) {
  constexpr int kBound = kFieldCapacity[kFieldList] + 1;
  char16_t text[kBound + 1];
  text[0] = 0;
  text[kBound] = 0;
  GetRecordField(buffer, kFieldList, text, kBound, kCopyBounded, 1, markers, groups);
  // The whole list needs no separator: only the first and last items are cut by it.
  const char16_t separator = row.mode == kSortModeWhole ? u',' : DetectNameSeparator(text, 1);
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
  return CopyWithoutPunctuation(slot, item, working);
}

// The Authors in the image when the whole-list key of row `rowIndex` (0..5) is
// their text without punctuation, so that it can be taken from them without a
// copy; else nullptr (the row's builder then makes the key).
// - Row 4: Authors of at most the bound of the Authors copy are that copy itself,
//   terminated in the image.
// - Row 1: the List of a record that is not Japanese is its Authors cut to the
//   List's bound and passed through the ANSI code page, which leaves ASCII as it
//   is; Authors that fit whole, all ASCII and not quoted are that List as it stands.
const char16_t* WholeAuthorsInImage(int rowIndex, const SortKeyRow& row, const RecordBuffer& buffer) {
  if (row.mode != kSortModeWhole || rowIndex > 5) return nullptr;
  const std::u16string_view authors = GetFieldText(buffer, kFieldAuthors);
  if (!TerminatedInImage(buffer, authors)) return nullptr;
  if (rowIndex >= 3) return authors.size() <= static_cast<size_t>(kFieldCapacity[kFieldAuthors] + 1) ? authors.data()
                                                                                                    : nullptr;
  if (IsJapaneseRecord(buffer) || authors.size() > static_cast<size_t>(kFieldCapacity[kFieldList])) return nullptr;
  if (!authors.empty() && authors[0] == u'"') return nullptr;
  return IsAsciiText(authors) ? authors.data() : nullptr;
}

// Rows 3..5: the Authors, split into items with the detected separator. Returns
// the key's length.
int BuildAuthorsKey(char16_t* slot, const SortKeyRow& row, int working, const RecordBuffer& buffer) {
  constexpr int kBound = kFieldCapacity[kFieldAuthors] + 1;
  const std::u16string_view authors = GetFieldText(buffer, kFieldAuthors);
  char16_t text[kBound + 1];
  *std::copy_n(authors.data(), std::min<size_t>(authors.size(), kBound), text) = 0;
  if (row.mode == kSortModeWhole) return CopyWithoutPunctuation(slot, text, working);
  const char16_t separator = DetectNameSeparator(text, 1);
  char16_t* items[kSortMaxAuthorItems + 1] = {};
  const int count = SplitList(text, items, kSortMaxAuthorItems, separator, 1);
  if (count <= 0) return 0;
  const char16_t* item = items[0];
  if (row.mode == kSortModeLast) {
    item = items[count - 1];
    if (*item == 0 && count > 1) item = items[count - 2];
  }
  return CopyWithoutPunctuation(slot, item, working);
}

// Rows 6 and later: the field read with the working length as bound, right-aligned
// for numbers; the first keyword is cut at its first comma, '(' or wide comma.
// Returns the key's length.
int BuildFieldKey(char16_t* slot, const SortKeyRow& row, int working, const RecordBuffer& buffer,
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
  int length = 0;
  for (; length < working && key[length] != 0; ++length) slot[length] = key[length];
  return length;
}

// ---- Comparison ----

// The header of a key record, after its id: the three key lengths, then these.
constexpr int kKeyFlags = 3;       // kKeyPlain << k and kKeyWord << k for key k, kKeyBlank
constexpr int kSecondStart = 4;    // where key 2's primary key starts in the area
constexpr int kThirdStart = 5;     // where key 3's starts
constexpr int kPrimaryLength = 6;  // units of the primary area (a multiple of 4)
constexpr int kHeaderUnits = 7;
constexpr int kPrimaryStart = kSortKeyPrimaryStart;
static_assert(kSortKeyHeaderStart == kIdUnits && kPrimaryStart >= kIdUnits + kHeaderUnits && kPrimaryStart % 4 == 0);
// Texts whose equal primary keys settle the comparison: only digits, lower-case
// a-z and blanks (each unit its own primary weight: the texts are the same), and
// only digits, ASCII letters and blanks (the texts differ in case at most, which
// the comparison ignoring case does not see).
constexpr char16_t kKeyPlain = 0x1;
constexpr char16_t kKeyWord = 0x10;
constexpr char16_t kKeyBlank = 0x100;  // key 1 is blank

// kKeyPlain, kKeyWord, both or none for a key text.
char16_t SettlingFlags(std::u16string_view key) {
  static constexpr std::array<uint8_t, 128> kUnitFlags = [] {
    std::array<uint8_t, 128> flags{};
    for (int c = 0; c < 128; ++c) {
      if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == ' ') flags[c] = kKeyPlain | kKeyWord;
      if (c >= 'A' && c <= 'Z') flags[c] = kKeyWord;
    }
    return flags;
  }();
  unsigned flags = kKeyPlain | kKeyWord;
  for (const char16_t c : key) flags &= c < 128 ? kUnitFlags[c] : 0u;
  return static_cast<char16_t>(flags);
}

bool IsBlankKey(const char16_t* key) {
  for (; *key != 0; ++key) {
    if (*key != u' ') return false;
  }
  return true;
}

constexpr int kReverseBit[3] = {kSortReverseKey1, kSortReverseKey2, kSortReverseKey3};
constexpr int kGroupUnits = 4;  // primary keys are compared a 64-bit group of units at a time

int RoundUpToGroup(int units) { return (units + kGroupUnits - 1) / kGroupUnits * kGroupUnits; }

// The first unit at which two stretches of `units` units (a multiple of 4) differ,
// or -1 when they are equal.
int FirstDifferentUnit(const char16_t* a, const char16_t* b, int units) {
  for (int i = 0; i < units; i += kGroupUnits) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) {
      const uint64_t bits = x ^ y;
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(bits) : std::countl_zero(bits);
      return i + bit / 16;
    }
  }
  return -1;
}

template <bool kCaseSensitive>
int CompareKeyRecords(const char16_t* keyA, const char16_t* keyB, const SortKeyLayout& layout) {
  const char16_t* headerA = keyA + kIdUnits;
  const char16_t* headerB = keyB + kIdUnits;
  // A blank first key sorts last in both directions: this result is never reversed.
  const bool blankA = (headerA[kKeyFlags] & kKeyBlank) != 0;
  const bool blankB = (headerB[kKeyFlags] & kKeyBlank) != 0;
  if (blankA || blankB) return blankA == blankB ? 0 : (blankB ? -1 : 1);
  // The primary keys follow one another, each with its terminator, and zeros fill
  // the rest of the area: while the keys before agree, a key starts at the same
  // unit in both records, so the first unit at which the areas differ is where the
  // first differing primary key differs, or where the shorter one ends. Two areas
  // equal as far as the shorter reaches hold the same keys (the shorter holds all
  // three terminators), and so are equal and of one length.
  const int units = std::min(headerA[kPrimaryLength], headerB[kPrimaryLength]);
  const int at = FirstDifferentUnit(keyA + kPrimaryStart, keyB + kPrimaryStart, units);
  int decidingKey = layout.keyCount;
  if (at >= 0) decidingKey = at < headerA[kSecondStart] ? 0 : at < headerA[kThirdStart] ? 1 : 2;
  // The keys before it have equal primary keys: their texts decide when they differ.
  const int settled = headerA[kKeyFlags] & headerB[kKeyFlags] & (kCaseSensitive ? kKeyPlain * 7 : kKeyWord * 7);
  // The texts follow the primary area, each with its terminator.
  const char16_t* textA = keyA + kPrimaryStart + headerA[kPrimaryLength];
  const char16_t* textB = keyB + kPrimaryStart + headerB[kPrimaryLength];
  for (int k = 0; k < decidingKey && k < layout.keyCount; ++k) {
    const std::u16string_view a(textA, headerA[k]);
    const std::u16string_view b(textB, headerB[k]);
    textA += headerA[k] + 1;
    textB += headerB[k] + 1;
    if ((settled & ((kCaseSensitive ? kKeyPlain : kKeyWord) << k)) != 0) continue;
    if (a == b) continue;
    const int result = kCaseSensitive ? CompareText(a, b) : CompareTextNoCase(a, b);
    if (result != 0) return (layout.reverseBits & kReverseBit[k]) != 0 ? -result : result;
  }
  if (decidingKey >= layout.keyCount) return 0;
  const int result = keyA[kPrimaryStart + at] < keyB[kPrimaryStart + at] ? -1 : 1;
  return (layout.reverseBits & kReverseBit[decidingKey]) != 0 ? -result : result;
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
  int remaining = 0;                     // key records not yet merged
  const char16_t* const* next = nullptr; // the next key record to merge, in sorted order
};

// The key records of a sort, packed one after the other in blocks taken as the
// records need them: the area is as large as the keys, and a record never spans
// two blocks. Nothing is cleared: BuildSortKeys writes every unit a record takes.
class SortKeyArea {
 public:
  explicit SortKeyArea(int stride) : stride_(stride) {}
  // Room for one key record (layout.stride units) at the end of the area; null when
  // memory is short.
  char16_t* Room() {
    if (end_ - next_ >= stride_) return next_;
    try {
      const size_t units = std::max<size_t>(kBlockUnits, static_cast<size_t>(stride_));
      blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(units));
      next_ = blocks_.back().get();
      end_ = next_ + units;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return next_;
  }
  // The record just built in the room took `units`.
  void Took(int units) { next_ += units; }

 private:
  static constexpr size_t kBlockUnits = 128 * 1024;  // 256 KB: a few records' slack per block
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  char16_t* next_ = nullptr;
  char16_t* end_ = nullptr;
  int stride_;
};

// The key records of the whole range stay where they were built; each chunk is a
// stretch of the pointer array, sorted in place, from which the merge takes heads.
struct SortBuffers {
  std::unique_ptr<SortKeyArea> keyArea;
  std::vector<const char16_t*> pointers;  // key-record pointers, chunk by chunk
  std::vector<const char16_t*> heads;     // the merge heads, one per chunk
  std::vector<int> order;                 // chunks ordered by their heads
  std::vector<SortChunk> chunks;          // the chunk table
};

int AllocateSortBuffers(SortBuffers& buffers, int chunks, int count, int stride) {
  try {
    buffers.keyArea = std::make_unique<SortKeyArea>(stride);
    buffers.pointers.assign(static_cast<size_t>(count), nullptr);
    buffers.heads.assign(static_cast<size_t>(chunks) + 1, nullptr);
    buffers.order.assign(static_cast<size_t>(chunks) + 1, 0);
    buffers.chunks.assign(static_cast<size_t>(chunks), SortChunk());
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

void FreeSortBuffers(SortBuffers& buffers) { buffers = SortBuffers(); }

// Reads records ids[from .. to] and builds their key records at the end of the key
// area, their addresses going to pointers[0 ..]; records of the database come
// through the sort's read-ahead. Returns to + 1, kSortErrRead when a record cannot
// be read, or kSortErrRefused when memory is short.
int BuildChunkKeys(DatabaseState& database, RecordBuffer& scratch, RecordReadAhead& ahead, std::span<int32_t> ids,
                   SortKeyArea& keyArea, const char16_t** pointers, int from, int to, const SortKeyLayout& layout,
                   const SortKeyTable& table, const SortOptions& options) {
  // Only the key fields are read: an overflow chain no key needs stays on disk.
  uint32_t fields = 0;
  for (int k = 0; k < layout.keyCount; ++k) fields |= FieldBit(table.rows[layout.rows[k]].field);
  for (int i = from; i <= to; ++i) {
    const int32_t id = ids[i];
    int read = -1;
    if (id < kForeignRecordIdBase) {
      read = ReadRecordFields(database, scratch, id, fields, ahead);
    } else if (options.readForeign) {
      read = options.readForeign(id, scratch);
    }
    if (read < 0) return kSortErrRead;
    char16_t* key = keyArea.Room();
    if (key == nullptr) return kSortErrRefused;
    keyArea.Took(BuildSortKeys(key, id, scratch, layout, table, database.markers, options.groups));
    pointers[i - from] = key;
  }
  return to + 1;
}

// A chunk whose key-record pointers are sorted: its records are merged from the first.
void StoreSortedChunk(SortChunk& chunk, const char16_t* const* sorted, int count) {
  chunk.remaining = count;
  chunk.next = sorted;
}

// The next key record of a chunk, which then holds one fewer; null when empty.
// The record after it is fetched into the cache ahead of its comparisons (the
// key text of key 1, then the lengths and primary keys).
const char16_t* TakeChunkHead(SortChunk& chunk, const SortKeyLayout& layout) {
  if (chunk.remaining <= 0) return nullptr;
  --chunk.remaining;
  const char16_t* head = *chunk.next++;
  if (chunk.remaining > 0) {
    const char16_t* following = *chunk.next;
    __builtin_prefetch(following);
    __builtin_prefetch(following + kPrimaryStart + std::min(layout.primaryUnits - 1, 32));
  }
  return head;
}

template <bool kCaseSensitive>
int MergeSortedChunks(SortBuffers& buffers, std::span<int32_t> ids, int first, int last,
                      const SortKeyLayout& layout) {
  const auto compare = [&layout](const char16_t* a, const char16_t* b) {
    return CompareKeyRecords<kCaseSensitive>(a, b, layout);
  };
  const int chunkCount = static_cast<int>(buffers.chunks.size());
  std::vector<const char16_t*>& heads = buffers.heads;
  for (int c = 0; c < chunkCount; ++c) {
    heads[c] = TakeChunkHead(buffers.chunks[c], layout);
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
    heads[c] = TakeChunkHead(buffers.chunks[c], layout);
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
  const int chunkCount = static_cast<int>(buffers.chunks.size());
  // Nothing writes the database while the keys are built: a list in record order
  // is read a window of main blocks at a time. Each chunk is sorted as soon as its
  // key records are built, while they are still in the cache.
  RecordReadAhead ahead;
  for (int c = 0; c < chunkCount; ++c) {
    const int from = first + c * perChunk;
    const int to = std::min(last, from + perChunk - 1);
    const int count = to - from + 1;
    const char16_t** pointers = buffers.pointers.data() + static_cast<size_t>(c) * perChunk;
    const int built =
        BuildChunkKeys(database, scratch, ahead, ids, *buffers.keyArea, pointers, from, to, layout, table, options);
    if (built < 0) return built;
    if constexpr (kCaseSensitive) {
      QuickSortKeysCase(pointers, 0, count - 1, layout);
    } else {
      QuickSortKeysNoCase(pointers, 0, count - 1, layout);
    }
    StoreSortedChunk(buffers.chunks[c], pointers, count);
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
  for (int k = 0; k < 3; ++k) layout.working[k] = table.rows[layout.rows[k]].workingLength;
  layout.units = units;
  // The most a packed key record takes: the id and header, the primary area (whole
  // groups of 4 units, compared 4 at a time), and the texts with their terminators.
  const int texts = layout.working[0] + layout.working[1] + layout.working[2] + 3;
  layout.primaryUnits = RoundUpToGroup(texts);
  layout.stride = RoundUpToGroup(kPrimaryStart + layout.primaryUnits + texts);
  return units;
}

int BuildSortKeys(char16_t* keyRecord, int32_t id, const RecordBuffer& buffer, const SortKeyLayout& layout,
                  const SortKeyTable& table, const FieldSplitMarkers& markers, const GroupNameTable* groups) {
  // The key texts are made here first, then packed into the record after their
  // primary keys: the record takes what its keys need and no more, and every unit
  // it takes is written (a pad of up to 3 units at its end excepted, which nothing reads).
  char16_t texts[3][kSortLongestKey + 2];
  const uint32_t value = static_cast<uint32_t>(id);
  keyRecord[0] = static_cast<char16_t>(value & 0xFFFF);
  keyRecord[1] = static_cast<char16_t>(value >> 16);
  int lengths[3] = {0, 0, 0};  // each key's length, as its builder wrote it (keys not built: 0)
  // A key taken from the Authors in the image with the same working length as an
  // earlier key is that key again: copied, with its comparison keys.
  const char16_t* direct[3] = {nullptr, nullptr, nullptr};
  int sameAs[3] = {-1, -1, -1};
  for (int k = 0; k < layout.keyCount; ++k) {
    const int rowIndex = layout.rows[k];
    const SortKeyRow& row = table.rows[rowIndex];
    const int working = layout.working[k];
    char16_t* slot = texts[k];
    direct[k] = WholeAuthorsInImage(rowIndex, row, buffer);
    for (int j = 0; j < k && direct[k] != nullptr; ++j) {
      if (direct[j] == direct[k] && layout.working[j] == working) {
        sameAs[k] = j;
        break;
      }
    }
    if (sameAs[k] >= 0) {
      lengths[k] = lengths[sameAs[k]];
      std::copy_n(texts[sameAs[k]], lengths[k], slot);
    } else if (direct[k] != nullptr) {
      lengths[k] = CopyWithoutPunctuation(slot, direct[k], working);
    } else if (rowIndex <= 2) {
      lengths[k] = BuildAuthorFormKey(slot, row, working, buffer, markers, groups);
    } else if (rowIndex <= 5) {
      lengths[k] = BuildAuthorsKey(slot, row, working, buffer);
    } else {
      lengths[k] = BuildFieldKey(slot, row, working, buffer, markers, groups);
    }
    slot[lengths[k]] = 0;
  }
  for (int k = layout.keyCount; k < 3; ++k) texts[k][0] = 0;  // keys not built: empty
  // The comparison keys (keys not built stay empty).
  char16_t* header = keyRecord + kIdUnits;
  std::fill(header, keyRecord + kPrimaryStart, u'\0');
  char16_t* primary = keyRecord + kPrimaryStart;
  int at = 0;
  int starts[3] = {0, 0, 0};         // where each primary key starts in the area
  int primaryLengths[3] = {0, 0, 0};
  char16_t flags[3] = {0, 0, 0};     // each key's settling flags
  for (int k = 0; k < 3; ++k) {
    if (k == 1) header[kSecondStart] = static_cast<char16_t>(at);
    if (k == 2) header[kThirdStart] = static_cast<char16_t>(at);
    starts[k] = at;
    const std::u16string_view text(texts[k], static_cast<size_t>(lengths[k]));
    header[k] = static_cast<char16_t>(text.size());
    const int same = sameAs[k];
    if (same >= 0) {
      // The same text: the same flags and primary key (its terminator is the zero fill).
      flags[k] = flags[same];
      primaryLengths[k] = primaryLengths[same];
      std::copy_n(primary + starts[same], primaryLengths[k], primary + at);
    } else {
      flags[k] = SettlingFlags(text);
      primaryLengths[k] = CollationPrimaryKey(text, primary + at);
    }
    primary[at + primaryLengths[k]] = 0;  // its terminator
    header[kKeyFlags] |= static_cast<char16_t>(flags[k] << k);
    at += primaryLengths[k] + 1;
  }
  const int area = RoundUpToGroup(at);
  std::fill(primary + at, primary + area, u'\0');  // the zero tail the comparison reads
  header[kPrimaryLength] = static_cast<char16_t>(area);
  if (IsBlankKey(texts[0])) header[kKeyFlags] |= kKeyBlank;
  // The texts, each with its terminator.
  char16_t* text = primary + area;
  for (int k = 0; k < 3; ++k) {
    text = std::copy_n(texts[k], lengths[k], text);
    *text++ = 0;
  }
  return RoundUpToGroup(static_cast<int>(text - keyRecord));
}

int32_t SortKeyRecordId(const char16_t* keyRecord) {
  return static_cast<int32_t>(static_cast<uint32_t>(keyRecord[0]) | (static_cast<uint32_t>(keyRecord[1]) << 16));
}

std::u16string_view SortKeyText(const char16_t* keyRecord, int key) {
  const char16_t* header = keyRecord + kIdUnits;
  const char16_t* text = keyRecord + kPrimaryStart + header[kPrimaryLength];
  const int k = std::clamp(key, 0, 2);
  for (int j = 0; j < k; ++j) text += header[j] + 1;
  return std::u16string_view(text, header[k]);
}

int CompareBlankKeys(const char16_t* firstKeyA, const char16_t* firstKeyB, int* result) {
  const bool blankA = IsBlankKey(firstKeyA);
  const bool blankB = IsBlankKey(firstKeyB);
  if (!blankA && !blankB) return 0;
  *result = blankA == blankB ? 0 : (blankB ? -1 : 1);
  return 1;
}

int CompareSortKeysCase(const char16_t* keyA, const char16_t* keyB, const SortKeyLayout& layout) {
  return CompareKeyRecords<true>(keyA, keyB, layout);
}

int CompareSortKeysNoCase(const char16_t* keyA, const char16_t* keyB, const SortKeyLayout& layout) {
  return CompareKeyRecords<false>(keyA, keyB, layout);
}

void QuickSortKeysCase(const char16_t** keys, int low, int high, const SortKeyLayout& layout) {
  HoareSort(keys, low, high, [](const char16_t* key) { return key; },
            [&layout](const char16_t* a, const char16_t* b) { return CompareKeyRecords<true>(a, b, layout); });
}

void QuickSortKeysNoCase(const char16_t** keys, int low, int high, const SortKeyLayout& layout) {
  HoareSort(keys, low, high, [](const char16_t* key) { return key; },
            [&layout](const char16_t* a, const char16_t* b) { return CompareKeyRecords<false>(a, b, layout); });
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
  if (AllocateSortBuffers(buffers, chunkCount, count, layout.stride) < 0) {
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

  if (result == kSortErrRefused) {
    // Memory for the key area ran short while the keys were built: as when it is
    // short at the start, the list is left as it was.
    ShowMessage(owner, kMsgOutOfMemory, kMsgKindOk, 0);
    state.listSorted = 0;
    return result;
  }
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
