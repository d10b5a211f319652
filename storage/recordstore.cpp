// The record store: reading and writing records over main and overflow blocks,
// the edited-record save question, and the upkeep of a record's index keys. The
// overflow block layout is described in storage/recordstore.h.
#include "storage/recordstore.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "storage/dupkey.h"
#include "core/messageids.h"
#include "core/messages.h"
#include "storage/partialfile.h"
#include "core/textutil.h"
#include "platform/collate.h"

namespace qib {

namespace {

constexpr int kListTextMax = 999;     // characters of a list field taken for its keys
constexpr int kVerifyAuthorsMax = 79; // characters of the Authors a duplicate-check key takes
constexpr int kVerifyMaskBits = (1 << kFieldAuthors) | (1 << kFieldSource) | (1 << kFieldYear) |
                                (1 << kFieldUid);  // inputs of the duplicate-check key

// A start word read from disk, kept inside the packed area of the image.
int BoundStart(int word) { return std::clamp(word, kWordPacked, kImageWords - 1); }

// The word after the terminator of the text starting at `start`, inside the image.
int AfterTerminator(const RecordBuffer& buffer, int start) {
  int w = start;
  while (w < kImageWords - 1 && buffer.image[w] != 0) ++w;
  return std::min(w + 1, kImageWords - 1);
}

void ImageToBytes(const RecordBuffer& buffer, int firstWord, int words, uint8_t* out) {
  for (int i = 0; i < words; ++i) StoreInt16(out + 2 * i, buffer.image[firstWord + i]);
}

void BytesToImage(const uint8_t* in, int words, RecordBuffer& buffer, int firstWord) {
  int n = std::min(words, kImageWords - firstWord);
  if (n <= 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(buffer.image.data() + firstWord, in, static_cast<size_t>(n) * 2);  // the file's own order
  } else {
    for (int i = 0; i < n; ++i) buffer.image[firstWord + i] = LoadUint16(in + 2 * i);
  }
}

void StampToday(RecordBuffer& buffer) {
  char16_t today[kDateLength + 1] = {};
  GetTodayShortDate(today);
  for (int i = 0; i <= kDateLength; ++i) buffer.image[kWordDate + i] = today[i];
}

// The overflow blocks record n has on disk, in chain order (for a buffer that was
// not read from that record). Stops quietly at anything unreadable.
void CollectStoredChain(DatabaseState& state, int recordNumber, std::vector<int>& blocks) {
  blocks.clear();
  BlockFile& main = state.file.main;
  int bs = main.header.blockSize;
  std::vector<uint8_t> bytes(bs);
  if (ReadBlock(main, recordNumber, bytes) < 0) return;
  if (LoadUint16(&bytes[2 * kWordOverflowFlags]) == 0) return;
  int block = LoadInt16(&bytes[2 * kWordFirstOverflow]);
  int limit = std::min<int>(state.list.maxOverflowBlocks, kMaxOverflowBlocks);
  while (block > 0 && static_cast<int>(blocks.size()) < limit) {
    BlockHead head;
    if (ReadBlockHead(state.file.overflow, block, head) < 0) return;
    blocks.push_back(block);
    block = head.previous;  // word 1 of an overflow block is its next link
  }
}

// Keys the index holds as one: equal but for case.
bool SameKey(std::u16string_view a, std::u16string_view b) { return EqualTextNoCase(a, b); }

}  // namespace

// ---- Reading ----

int ReadOverflowChain(DatabaseState& state, RecordBuffer& buffer) {
  BlockFile& ovf = state.file.overflow;
  const int mainBytes = state.file.main.header.blockSize;
  const int blockSize = ovf.header.blockSize;
  const int payload = blockSize - 4;
  if (blockSize <= 4 || blockSize > kScratchBytes || mainBytes <= 0) return -1;
  const int maxBlocks = std::min<int>(state.list.maxOverflowBlocks, kMaxOverflowBlocks);
  int block = static_cast<int16_t>(buffer.image[kWordFirstOverflow]);
  int position = mainBytes;  // bytes of the image filled so far
  int count = 0;
  while (block > 0) {
    if (count >= maxBlocks) return -1;
    for (int i = 0; i < count; ++i)
      if (buffer.overflowBlocks[i] == block) return -1;  // a chain that meets itself again
    if (ReadBlock(ovf, block, std::span<uint8_t>(buffer.scratch.data(), blockSize)) < 0) return -1;
    buffer.overflowBlocks[count++] = block;
    buffer.overflowCount = count;
    int words = std::min(payload, kImageBytes - position) / 2;
    if (words > 0) BytesToImage(buffer.scratch.data() + 4, words, buffer, position / 2);
    position += payload;
    block = LoadInt16(buffer.scratch.data() + 2);
    if (position > kImageTextLimitByte) break;
  }
  return 0;
}

namespace {

// Whether one of the fields (bits by field code) may lie beyond the main block of
// the image just read: a packed field lies inside it when the next packed field
// starts inside it; Note, the last, only when no text lies beyond.
bool FieldsNeedOverflow(const RecordBuffer& buffer, int mainWords, uint32_t fields) {
  if (fields & kSourcePartFieldBits) fields |= FieldBit(kFieldSource);
  if (fields & FieldBit(kFieldList)) {
    // The List of a record that is not Japanese is its Authors; only a Japanese
    // record keeps a List text of its own.
    fields |= FieldBit(kFieldAuthors);
    if (!IsJapaneseRecord(buffer)) fields &= ~FieldBit(kFieldList);
  }
  int starts[10];
  starts[0] = kWordPacked;
  for (int k = 0; k < 8; ++k) starts[k + 1] = buffer.image[kWordStartTable + k];
  for (int i = 0; i < 9; ++i) {
    if (!(fields & FieldBit(kPackedFields[i]))) continue;
    if (i == 8) {
      if (buffer.image[kWordOverflowFlags] & kOverflowTextBeyond) return true;
      continue;
    }
    int next = starts[i + 1];
    if (next <= starts[i] || next > mainWords) return true;  // beyond, or a start table to distrust
  }
  return false;
}

// The words of a main block that a read of some fields copies: up to the Note's
// terminator when the block holds the whole record in the order a write lays it
// out (no overflow, start words ascending inside the block), so that every field
// text, read up to its terminator, lies inside; the whole block otherwise. Words
// past the Note's terminator are zero in a written block and no field reads them.
int TextWordsOfBlock(const uint8_t* block, int mainWords) {
  if (mainWords <= kWordPacked || LoadUint16(block + 2 * kWordOverflowFlags) != 0) return mainWords;
  int previous = kWordPacked;
  for (int k = 0; k < 8; ++k) {
    const int start = LoadUint16(block + 2 * (kWordStartTable + k));
    if (start <= previous || start >= mainWords) return mainWords;
    previous = start;
  }
  for (int w = previous; w < mainWords; ++w) {
    if (LoadUint16(block + 2 * w) == 0) return w + 1;
  }
  return mainWords;
}

int ReadRecordImpl(DatabaseState& state, RecordBuffer& buffer, int recordNumber, uint32_t fields,
                   RecordReadAhead* ahead) {
  buffer.overflowCount = 0;
  if (recordNumber <= 0) return -1;
  BlockFile& main = state.file.main;
  const int bs = main.header.blockSize;
  if (!main.IsOpen() || bs <= 0 || bs > kMainBlockSizeMax) return -1;
  std::array<uint8_t, kMainBlockSizeMax> bytes;
  const uint8_t* block = ahead ? ahead->MainBlock(state, recordNumber) : nullptr;
  if (block == nullptr) {
    if (ReadBlock(main, recordNumber, std::span<uint8_t>(bytes.data(), bs)) < 0) return -1;
    block = bytes.data();
  }
  const int mainWords = bs / 2;
  const int copied = fields == kAllRecordFields ? mainWords : TextWordsOfBlock(block, mainWords);
  // Clear what the previous record left beyond what this one fills.
  int previousEnd = std::clamp<int>(buffer.end, mainWords, kImageWords);
  std::fill(buffer.image.begin() + copied, buffer.image.begin() + previousEnd, char16_t{0});
  BytesToImage(block, copied, buffer, 0);
  if (buffer.image[kWordOverflowFlags] != 0 &&
      (fields == kAllRecordFields || FieldsNeedOverflow(buffer, mainWords, fields)) &&
      ReadOverflowChain(state, buffer) < 0) {
    buffer.recordNumber = 0;
    return -1;
  }
  buffer.image[kImageWords - 1] = 0;  // every text of the image ends inside it

  for (int f = 0; f < kFieldCount; ++f) buffer.capacity[f] = kFieldCapacity[f];
  buffer.start[kFieldDate] = kWordDate;
  buffer.start[kFieldAuthors] = kWordPacked;
  buffer.start[kFieldGroup] = kWordGroup;
  buffer.start[kFieldRemark] = kWordRemark;
  buffer.start[kFieldUid] = kWordUid;
  for (int k = 0; k < 6; ++k) buffer.start[kStartTableFields[k]] = BoundStart(buffer.image[kWordStartTable + k]);
  int memo = BoundStart(buffer.image[kWordStartTable + 6]);
  int note = BoundStart(buffer.image[kWordStartTable + 7]);
  if (memo <= buffer.start[kFieldList]) memo = AfterTerminator(buffer, buffer.start[kFieldList]);
  if (note <= memo) note = AfterTerminator(buffer, memo);
  buffer.start[kFieldMemo] = memo;
  buffer.start[kFieldNote] = note;
  buffer.limit = kImageTextLimitWord;
  buffer.recordNumber = recordNumber;
  UpdateRecordEnd(buffer);
  return 0;
}

}  // namespace

int ReadRecord(DatabaseState& state, RecordBuffer& buffer, int recordNumber) {
  return ReadRecordImpl(state, buffer, recordNumber, kAllRecordFields, nullptr);
}

int ReadRecordFields(DatabaseState& state, RecordBuffer& buffer, int recordNumber, uint32_t fields) {
  return ReadRecordImpl(state, buffer, recordNumber, fields, nullptr);
}

int ReadRecordFields(DatabaseState& state, RecordBuffer& buffer, int recordNumber, uint32_t fields,
                     RecordReadAhead& ahead) {
  return ReadRecordImpl(state, buffer, recordNumber, fields, &ahead);
}

// ---- Writing ----

int WriteOverflowChain(DatabaseState& state, RecordBuffer& buffer, int overflowStart, std::vector<int>& blocks) {
  blocks.clear();
  BlockFile& ovf = state.file.overflow;
  const int blockSize = ovf.header.blockSize;
  const int payloadWords = (blockSize - 4) / 2;
  if (payloadWords <= 0) return -1;
  const int end = buffer.end;
  const int remaining = std::max(0, end - overflowStart);
  const int count = remaining / payloadWords + 1;
  if (count > state.list.maxOverflowBlocks || count > kMaxOverflowBlocks) return -1;
  if (count * blockSize > kChainScratchBytes) return kChainScratchOverflow;

  std::vector<uint8_t> scratch(static_cast<size_t>(count) * blockSize, 0);
  for (int i = 0; i < count; ++i) {
    int first = overflowStart + i * payloadWords;
    int words = std::min(payloadWords, end - first);
    if (words > 0) ImageToBytes(buffer, first, words, scratch.data() + static_cast<size_t>(i) * blockSize + 4);
  }
  // The blocks are taken in memory first (the header write deferred), so that a
  // block that cannot be had leaves nothing to undo on disk.
  const BlockFileHeader before = ovf.header;
  const int countedBefore = before.blocksInUse;
  const bool deferring = ovf.deferHeaderWrites;
  ovf.deferHeaderWrites = true;
  std::vector<int> taken(static_cast<size_t>(count), 0);
  int allocateFailed = 0;
  // The last block of the chain is taken first, the first block last, as the
  // chain is linked from its end.
  for (int i = count - 1; i >= 0; --i) {
    int number = AllocateBlock(ovf, 1);
    if (number <= 0) {
      allocateFailed = kChainAllocateFailed;
      break;
    }
    taken[static_cast<size_t>(i)] = number;
  }
  std::array<uint8_t, kBlockHeaderSize> header;
  const bool headerChanged = TakeDeferredHeader(ovf, header);
  ovf.deferHeaderWrites = deferring;
  if (allocateFailed) {
    ovf.header = before;
    return allocateFailed;
  }
  for (int i = 0; i < count; ++i) {
    uint8_t* block = scratch.data() + static_cast<size_t>(i) * blockSize;
    StoreInt16(block, 0);
    StoreInt16(block + 2, i + 1 < count ? taken[static_cast<size_t>(i) + 1] : kBlockLinkEnd);
  }
  // The order of the writes: blocks from the end of the file (counted by nothing
  // yet), the header, then the blocks taken off the free list (which the header
  // no longer lists). All of it in one run of writes that stops at a failure.
  std::vector<BlockWrite> writes;
  writes.reserve(static_cast<size_t>(count) + 1);
  for (int i = count - 1; i >= 0; --i)
    if (taken[static_cast<size_t>(i)] > countedBefore)
      writes.push_back(BlockWrite{taken[static_cast<size_t>(i)], scratch.data() + static_cast<size_t>(i) * blockSize});
  const size_t headerAt = writes.size();
  if (headerChanged) writes.push_back(BlockWrite{0, header.data()});
  for (int i = count - 1; i >= 0; --i)
    if (taken[static_cast<size_t>(i)] <= countedBefore)
      writes.push_back(BlockWrite{taken[static_cast<size_t>(i)], scratch.data() + static_cast<size_t>(i) * blockSize});
  size_t failedAt = 0;
  if (WriteBlocks(ovf, writes, &failedAt) < 0) {
    if (!headerChanged || failedAt <= headerAt) {
      // The header on disk still lists the blocks as before.
      ovf.header = before;
      ovf.headerOnDiskKnown = false;
    } else {
      // The header took the blocks: they go back on the free list.
      for (int i = 0; i < count; ++i) FreeBlock(ovf, taken[static_cast<size_t>(i)]);
    }
    return kChainAllocateFailed;
  }
  blocks = taken;
  buffer.image[kWordFirstOverflow] = static_cast<char16_t>(blocks[0]);
  return count;
}

int WriteRecord(WindowHandle owner, DatabaseState& state, RecordBuffer& buffer, int recordNumber, int flush) {
  BlockFile& main = state.file.main;
  RecordList& list = state.list;
  const int bs = main.header.blockSize;
  const int mainWords = bs / 2;
  const bool isNew = recordNumber > list.recordTotal;
  // A new record that fails leaves the files as they were: the overflow blocks it
  // took go back on the free list and the main header is restored.
  const BlockFileHeader mainHeaderBefore = main.header;
  const int totalBefore = list.recordTotal, lengthBefore = list.listLength, numberBefore = buffer.recordNumber;
  std::vector<int> takenBlocks;
  auto fail = [&](int message, int code) {
    // The new chain's blocks are used by nothing: they go back on the free list.
    for (int block : takenBlocks) FreeBlock(state.file.overflow, block);
    if (!takenBlocks.empty()) FlushBlockFile(state.file.overflow);
    if (isNew) {
      // A new record appended and then not synced is taken back whole, so that
      // the same save tried again appends it once.
      if (list.recordTotal > totalBefore) {
        if (list.recordTotal < static_cast<int>(list.positions.size())) list.positions[list.recordTotal] = 0;
        if (list.listLength > lengthBefore && list.listLength < static_cast<int>(list.order.size()))
          list.order[list.listLength] = 0;
        list.recordTotal = totalBefore;
        list.listLength = lengthBefore;
      }
      buffer.recordNumber = numberBefore;
      if (main.header.blocksInUse != mainHeaderBefore.blocksInUse ||
          main.header.freeHead != mainHeaderBefore.freeHead ||
          main.header.freeCount != mainHeaderBefore.freeCount) {
        main.header = mainHeaderBefore;
        WriteBlockFileHeader(main);
      }
    }
    ShowMessage(owner, message, kMsgKindOk, 0);
    return code;
  };
  if (!main.IsOpen() || bs <= 0 || bs > kMainBlockSizeMax) return fail(kMsgWriteFailed, kWriteBadLength);

  // 1. The start table into words 7..14, Memo and Note kept after List.
  for (int f = 0; f < kFieldCount; ++f) {
    if (f == kFieldDate || f == kFieldGroup || f == kFieldRemark || f == kFieldUid) continue;
    if (buffer.start[f] < kWordPacked || buffer.start[f] >= kImageWords)
      return fail(kMsgWriteFailed, kWriteBadLength);
  }
  buffer.image[kImageWords - 1] = 0;
  if (buffer.start[kFieldMemo] <= buffer.start[kFieldList])
    buffer.start[kFieldMemo] = AfterTerminator(buffer, buffer.start[kFieldList]);
  if (buffer.start[kFieldNote] <= buffer.start[kFieldMemo])
    buffer.start[kFieldNote] = AfterTerminator(buffer, buffer.start[kFieldMemo]);
  for (int k = 0; k < 8; ++k)
    buffer.image[kWordStartTable + k] = static_cast<char16_t>(buffer.start[kStartTableFields[k]]);
  UpdateRecordEnd(buffer);
  buffer.image[kWordOverflowFlags] = 0;
  buffer.image[kWordFirstOverflow] = 0;

  // 2. Which fields start beyond the main block.
  uint16_t flags = 0;
  for (int k = 0; k < 8; ++k) {
    if (buffer.start[kStartTableFields[k]] > mainWords) {
      flags |= OverflowStartBit(k);
      if (kStartTableFields[k] == kFieldList) flags |= kOverflowTextBeyond;
    }
  }
  // 3. The length test.
  const int end = buffer.end;
  if (end < 0 || end > kImageWords) return fail(kMsgWriteFailed, kWriteBadLength);
  std::fill(buffer.image.begin() + end, buffer.image.end(), char16_t{0});
  if (end > mainWords) flags |= kOverflowTextBeyond;
  buffer.image[kWordOverflowFlags] = flags;

  // The record's chain as it stands on disk: a new record has none; a buffer read
  // from another record does not know it.
  if (isNew) {
    buffer.overflowCount = 0;
  } else if (buffer.recordNumber != recordNumber) {
    std::vector<int> stored;
    CollectStoredChain(state, recordNumber, stored);
    buffer.overflowCount = static_cast<int>(stored.size());
    std::copy(stored.begin(), stored.end(), buffer.overflowBlocks.begin());
  }

  // 4. The overflow chain, into blocks the record does not use.
  std::vector<int> chain;
  if (flags != 0) {
    int r = WriteOverflowChain(state, buffer, mainWords, chain);
    if (r < 0) return fail(kMsgOverflowWriteFailed, r);
  }
  takenBlocks = chain;
  // The chain reaches the disk before the main block that points at it.
  if (flush && !chain.empty() && FlushBlockFile(state.file.overflow) < 0)
    return fail(kMsgWriteFailed, kWriteOverflowFlush);
  const std::vector<int> oldChain(buffer.overflowBlocks.begin(), buffer.overflowBlocks.begin() + buffer.overflowCount);

  // 6. The main block.
  std::array<uint8_t, kMainBlockSizeMax> bytes{};
  int result;
  if (isNew) {
    if (list.stampNewRecords) StampToday(buffer);
    buffer.image[kWordLink] = 0;  // live, and not linked into a stored order
    buffer.image[kWordPrevious] = 0;
    buffer.image[kWordNext] = 0;
    if (list.recordTotal >= list.capacity && GrowRecordList(list, main.header.maxBlocks) < 0)
      return fail(kMsgNoNewRecords, kWriteListFull);
    ImageToBytes(buffer, 0, mainWords, bytes.data());
    int block = WriteNewBlock(main, std::span<const uint8_t>(bytes.data(), bs), 0);
    if (block <= 0) return fail(kMsgWriteFailed, kWriteAppendFailed);
    if (block == list.recordTotal + 1 && block <= list.capacity) {
      list.recordTotal = block;
      if (list.listLength < list.capacity) {
        ++list.listLength;
        list.order[list.listLength] = static_cast<uint16_t>(block);
        list.positions[block] = static_cast<uint16_t>(list.listLength);
      }
    }
    buffer.recordNumber = block;
    result = block;
  } else {
    if (main.header.flags & kMainFlagStampDate) StampToday(buffer);
    // The free link and the stored-order links belong to the file, not to the edit:
    // keep what the block holds now.
    BlockHead head;
    if (ReadBlockHead(main, recordNumber, head) == 0) {
      buffer.image[kWordLink] = static_cast<char16_t>(head.link);
      buffer.image[kWordPrevious] = static_cast<char16_t>(head.previous);
      buffer.image[kWordNext] = static_cast<char16_t>(head.next);
    }
    ImageToBytes(buffer, 0, mainWords, bytes.data());
    if (WriteBlock(main, recordNumber, std::span<const uint8_t>(bytes.data(), bs)) < 0)
      return fail(kMsgWriteFailed, kWriteMainFailed);
    buffer.recordNumber = recordNumber;
    result = static_cast<int>(chain.size());
  }
  // 7. Flush. A new record that does not reach the disk is taken back; an
  // existing one holds its new text and chain in the file, and the failure is
  // reported once its old chain is freed.
  const bool flushFailed = flush && FlushBlockFile(main) < 0;
  if (flushFailed && isNew) return fail(kMsgWriteFailed, kWriteMainFlush);
  // The main block names the new chain: the record's buffer follows it.
  takenBlocks.clear();
  buffer.overflowCount = static_cast<int>(chain.size());
  std::copy(chain.begin(), chain.end(), buffer.overflowBlocks.begin());
  // 5. The old chain is used by nothing now: its blocks go on the free list, in
  // old-list order. A block that cannot be freed stays out of use (the record is
  // whole) until the database check collects it; the user is told.
  bool freeFailed = false;
  for (int block : oldChain)
    if (FreeBlock(state.file.overflow, block) < 0) freeFailed = true;
  if (freeFailed || flushFailed) ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
  return flushFailed ? kWriteMainFlush : result;
}

int SaveRecordIfChanged(WindowHandle owner, DatabaseState& state, RecordBuffer& buffer,
                        const RecordBuffer& oldCopy, int recordNumber, bool newRecord, int messageKind) {
  if (buffer.changed == 0) return 0;
  auto repaint = [&] {
    if (messageKind != 0 && state.hooks.repaintList) state.hooks.repaintList();
  };
  if (newRecord) {
    recordNumber = state.file.main.header.blocksInUse + 1;
  } else if (recordNumber != buffer.recordNumber) {
    buffer.changed = 0;
    return 0;
  }
  if (messageKind != 0) {
    int answer = ShowMessage(owner, newRecord ? kMsgSaveNewRecord : kMsgSaveChangedRecord, messageKind, 0);
    if (answer == kIdCancel) return 0;
    if (answer == kIdNo) {
      buffer.recordNumber = 0;
      buffer.changed = 0;
      repaint();
      return -1;
    }
  }
  if (state.file.main.mode == kBlockModeReadOnly) {
    ShowFormattedMessage(owner, kMsgReadOnlyFile, state.file.main.path.c_str(), -1, nullptr, kMsgKindOk);
    buffer.recordNumber = 0;
    buffer.changed = 0;
    return -1;
  }
  int written = WriteRecord(owner, state, buffer, recordNumber, 1);
  if (written < 0) return kSaveWriteFailed;  // number and mask kept for a retry
  if (!state.file.index.upkeepRunOpen) BeginIndexUpkeepRun(state);
  ReportIndexUpkeepFailure(owner, state,
                           UpdateRecordIndexes(state, buffer, &oldCopy, buffer.recordNumber, 1, newRecord));
  if (state.file.stateFlags & kDbPartialMode) {
    state.file.changeFlags &= ~kDbPartialChanged;
    WritePartialFile(owner, state, state.file.partial, 1, false);
  }
  UpdateRecordEnd(buffer);
  repaint();
  buffer.changed = 0;
  return 1;
}

// ---- Index keys ----

namespace {

// The first part of the Authors, as a view into them.
std::u16string_view CutAuthorsFirstPart(std::u16string_view authors, const FieldSplitMarkers& markers) {
  return CutFirstFieldPart(authors.substr(0, std::min<size_t>(authors.size(), kListTextMax)), markers.author);
}

}  // namespace

std::u16string AuthorsFirstPart(std::u16string_view authors, const FieldSplitMarkers& markers) {
  return std::u16string(CutAuthorsFirstPart(authors, markers));
}

namespace {

// The keys of a list field as views into `work`, which holds a copy of the text
// that the split cuts up in place (`items` receives the split's item starts): at
// most maxKeys items, quotation marks taken out, each cut to keyLength - 1
// characters, empty ones and repeats (compared as the index compares keys) left
// out. The buffers keep their room for the next split.
void SplitKeysInPlace(std::u16string_view text, int fieldKind, int maxKeys, int keyLength, std::u16string& work,
                      std::vector<char16_t*>& items, std::vector<std::u16string_view>& keys) {
  keys.clear();
  if (maxKeys <= 0 || keyLength <= 1 || text.empty()) return;
  // At most kListTextMax characters, up to a stray zero (which would end the list
  // early anyway), as a terminated text.
  text = text.substr(0, kListTextMax);
  text = text.substr(0, FindEitherUnit(text.data(), text.size(), 0, 0));
  work.assign(text);
  char16_t* const begin = work.data();
  const size_t n = work.size();
  char16_t separator;
  if (fieldKind == kFieldAuthors) {
    separator = DetectNameSeparator(begin, 1);
  } else {
    separator = FindEitherUnit(begin, n, u';', u';') != n ? u';' : u',';
  }
  items.assign(static_cast<size_t>(maxKeys) + 1, nullptr);
  int count = SplitList(begin, items.data(), maxKeys, separator, fieldKind == kFieldAuthors ? 1 : 0);
  for (int i = 0; i < count; ++i) {
    // The item up to its first quotation mark stays where it is (the split left
    // it terminated inside the copy); the rest moves up over the marks.
    char16_t* p = items[i] + FindEitherUnit(items[i], static_cast<size_t>(begin + n + 1 - items[i]), u'"', 0);
    char16_t* out = p;
    for (; *p != 0; ++p)
      if (*p != u'"') *out++ = *p;
    std::u16string_view item(items[i], std::min<size_t>(out - items[i], keyLength - 1));
    if (item.empty()) continue;
    if (std::none_of(keys.begin(), keys.end(), [&](std::u16string_view k) { return SameKey(k, item); }))
      keys.push_back(item);
  }
}

// The duplicate-check key of a record whose Authors' first part is cut already,
// made into `out` (left empty when none results) with the given work texts.
std::u16string_view MakeVerifyKeyOfFirstPart(const DatabaseState& state, std::u16string_view authorsFirst,
                                             std::u16string_view source, std::u16string_view year,
                                             std::u16string_view uid, std::u16string& out, VerifyKeyWork& work) {
  out.clear();
  const IndexFile& index = state.file.index;
  int keyLength = index.keyLength > 0 ? index.keyLength : state.file.main.header.keyLength;
  if (keyLength <= 1) return out;
  std::u16string_view first = authorsFirst.substr(0, std::min<size_t>(authorsFirst.size(), kVerifyAuthorsMax));
  int uidOption = (state.file.main.header.indexFlags & kIndexUidFirst) ? 1 : 0;
  if (MakeVerifyKey(first, source, year, uid, out, keyLength, uidOption, state.markers, work) <= 0) out.clear();
  return out;
}

}  // namespace

std::vector<std::u16string> SplitIndexKeys(std::u16string_view text, int fieldKind, int maxKeys, int keyLength) {
  std::u16string work;
  std::vector<char16_t*> items;
  std::vector<std::u16string_view> keys;
  SplitKeysInPlace(text, fieldKind, maxKeys, keyLength, work, items, keys);
  return std::vector<std::u16string>(keys.begin(), keys.end());
}

std::u16string MakeRecordVerifyKey(const DatabaseState& state, std::u16string_view authors,
                                   std::u16string_view source, std::u16string_view year,
                                   std::u16string_view uid) {
  VerifyKeyWork work;
  std::u16string key;
  MakeVerifyKeyOfFirstPart(state, CutAuthorsFirstPart(authors, state.markers), source, year, uid, key, work);
  return key;
}

namespace {

// The first slot of message 129 when a key found the index file full.
constexpr char16_t kIndexFullText[] = u"インデックスファイルが一杯です";

// Inserts `key` for the record: 0 (inserted; "already present" and "empty key"
// are not failures), kIndexUpkeepFull when the file has no room for it (the first
// record and key of the run are kept for the message), or the insert's failure.
int InsertKey(IndexFile& index, std::u16string_view key, int recordNumber) {
  int r = InsertIndexKey(index, key, recordNumber);
  if (r >= 0 || r == kStorageFailed || r == kIndexEmptyKey) return 0;
  if (r == kIndexFull) {
    index.refusedKeys = true;
    if (index.fullRecord == 0) {
      index.fullRecord = recordNumber;
      index.fullKey.assign(key.substr(0, std::min<size_t>(key.size(), std::max(index.keyLength - 1, 0))));
    }
    return kIndexUpkeepFull;
  }
  return r;
}

// True when the index file can take no new node: every block handed out and none free.
bool IndexAtMaximum(const IndexFile& index) {
  const BlockFileHeader& h = index.file.header;
  return h.blocksInUse >= h.maxBlocks && h.freeHead == kBlockLinkEnd;
}

// Deletes `key` of the record: 0, kIndexUpkeepAbsent when the pair is not in the
// index for no known reason, or the delete's file error. A key that is missing
// while the index has refused keys since it was opened, or is at its maximum, is
// missing for that reason: no failure.
int DeleteKey(IndexFile& index, std::u16string_view key, int recordNumber) {
  int r = DeleteIndexKey(index, key, recordNumber);
  if (r >= 0) return 0;
  if (r != kStorageFailed) return r;
  return index.refusedKeys || IndexAtMaximum(index) ? 0 : kIndexUpkeepAbsent;
}

// Keeps the most telling failure of an upkeep: a file error (as the kind's code)
// before a key not found on delete, before a full index.
void NoteFailure(int& result, int code, int failure) {
  auto rank = [](int r) {
    if (r == 0) return 0;
    if (r == kIndexUpkeepFull) return 1;
    if (r == kIndexUpkeepAbsent) return 2;
    return 3;
  };
  const int noted = failure == kIndexUpkeepFull || failure == kIndexUpkeepAbsent ? failure : code;
  if (rank(noted) > rank(result)) result = noted;
}

// Writes the index header after an upkeep (and syncs the file when asked). 0, or
// kIndexUpkeepSync when the header cannot be written or the file not synced.
int FinishIndexUpdate(IndexFile& index, int flush) {
  return WriteIndexFileHeader(index, flush) < 0 ? kIndexUpkeepSync : 0;
}

bool HoldsKey(const std::vector<std::u16string_view>& keys, std::u16string_view key) {
  return std::any_of(keys.begin(), keys.end(), [&](std::u16string_view k) { return SameKey(k, key); });
}

// The keys one record calls for, of every kind the index keeps.
struct RecordKeys {
  const std::vector<std::u16string_view>& authors;
  const std::vector<std::u16string_view>& keywords;
  std::u16string_view verify;
  bool CallsFor(std::u16string_view key) const {
    return HoldsKey(authors, key) || HoldsKey(keywords, key) || (!verify.empty() && SameKey(verify, key));
  }
};

// One kind of keys of an upkeep: inserts the keys `now` holds and `before` does
// not, unless the old record called for them from any field (the entry is there
// already), and deletes those `before` holds and `now` does not, unless the new
// record still calls for them from any field. A key is inserted or deleted at most
// once per record. The first failure goes to `result` as `code`.
void UpdateKindKeys(IndexFile& index, const std::vector<std::u16string_view>& now,
                    const std::vector<std::u16string_view>& before, const RecordKeys& newKeys,
                    const RecordKeys* oldKeys, std::vector<std::u16string_view>& done, int recordNumber,
                    int code, int& result) {
  for (std::u16string_view key : now) {
    if (HoldsKey(before, key) || (oldKeys && oldKeys->CallsFor(key)) || HoldsKey(done, key)) continue;
    done.push_back(key);
    int r = InsertKey(index, key, recordNumber);
    if (r < 0) NoteFailure(result, code, r);
  }
  for (std::u16string_view key : before) {
    if (HoldsKey(now, key) || newKeys.CallsFor(key) || HoldsKey(done, key)) continue;
    done.push_back(key);
    int r = DeleteKey(index, key, recordNumber);
    if (r < 0) NoteFailure(result, code, r);
  }
}

}  // namespace

int UpdateListKeys(DatabaseState& state, std::u16string_view newText, std::u16string_view oldText,
                   int recordNumber, int fieldKind) {
  IndexFile* index = GetDatabaseIndex(state.file.index);
  if (index == nullptr) return 0;
  IndexKeyWork& work = state.keyWork;
  int maxKeys = GetMaxKeysPerRecord(*index);
  std::vector<std::u16string_view>& added = work.newKeys;
  std::vector<std::u16string_view>& removed = work.oldKeys;
  SplitKeysInPlace(newText, fieldKind, maxKeys, index->keyLength, work.newList, work.items, added);
  SplitKeysInPlace(oldText, fieldKind, maxKeys, index->keyLength, work.oldList, work.items, removed);
  for (auto a = added.begin(); a != added.end();) {
    auto match = std::find_if(removed.begin(), removed.end(), [&](std::u16string_view r) { return SameKey(*a, r); });
    if (match != removed.end()) {
      removed.erase(match);
      a = added.erase(a);
    } else {
      ++a;
    }
  }
  bool full = false;
  for (std::u16string_view key : added) {
    int r = InsertKey(*index, key, recordNumber);
    if (r == kIndexUpkeepFull) full = true;
    else if (r < 0) return kListKeyInsert;
  }
  for (std::u16string_view key : removed) {
    int r = DeleteKey(*index, key, recordNumber);
    if (r == kIndexUpkeepAbsent) return kIndexUpkeepAbsent;
    if (r < 0) return kListKeyDelete;
  }
  return full ? kIndexUpkeepFull : 0;
}

int UpdateRecordIndexes(DatabaseState& state, const RecordBuffer& newBuffer, const RecordBuffer* oldBuffer,
                        int recordNumber, int flush, bool newRecord, const std::u16string* verifyKey) {
  IndexFile* index = GetDatabaseIndex(state.file.index);
  if (index == nullptr) return 0;
  IndexKeyWork& work = state.keyWork;
  const RecordBuffer* old = newRecord ? nullptr : oldBuffer;
  auto oldField = [&](int field) { return old ? GetFieldText(*old, field) : std::u16string_view(); };
  const int mask = newBuffer.changed;
  const uint16_t flags = static_cast<uint16_t>(index->indexFlags);
  const bool keepAuthors = flags & kIndexAuthors, keepKeywords = flags & kIndexKeywords,
             keepVerify = flags & kIndexVerify;
  const bool authorKeys = (mask & (1 << kFieldAuthors)) && keepAuthors;
  const bool keywordKeys = (mask & (1 << kFieldKeywords)) && keepKeywords;
  const bool verifyKeys = (mask & kVerifyMaskBits) && keepVerify;
  if (!authorKeys && !keywordKeys && !verifyKeys) return 0;
  int result = 0;
  BeginIndexUpkeep(*index);

  // The record's keys before and after, of every kind the index keeps: a key one
  // field stops calling for stays while another field of the record still calls
  // for it (one entry serves a key and record, whatever the field). A field the
  // edit did not change gives the same keys before and after.
  const int maxKeys = GetMaxKeysPerRecord(*index);
  const int keyLength = index->keyLength;
  std::u16string_view nowAuthors, beforeAuthors;
  if (keepAuthors || keepVerify) {
    nowAuthors = CutAuthorsFirstPart(GetFieldText(newBuffer, kFieldAuthors), state.markers);
    beforeAuthors = CutAuthorsFirstPart(oldField(kFieldAuthors), state.markers);
  }
  std::vector<std::u16string_view>& newA = work.newKeys;
  std::vector<std::u16string_view>& oldA = work.oldKeys;
  std::vector<std::u16string_view>& newK = work.newKeys2;
  std::vector<std::u16string_view>& oldK = work.oldKeys2;
  newA.clear(), oldA.clear(), newK.clear(), oldK.clear();
  if (keepAuthors) {
    SplitKeysInPlace(nowAuthors, kFieldAuthors, maxKeys, keyLength, work.newList, work.items, newA);
    if (old)
      SplitKeysInPlace(authorKeys ? beforeAuthors : nowAuthors, kFieldAuthors, maxKeys, keyLength, work.oldList,
                       work.items, oldA);
  }
  if (keepKeywords) {
    const std::u16string_view nowKeywords = GetFieldText(newBuffer, kFieldKeywords);
    SplitKeysInPlace(nowKeywords, kFieldKeywords, maxKeys, keyLength, work.newList2, work.items, newK);
    if (old)
      SplitKeysInPlace(keywordKeys ? oldField(kFieldKeywords) : nowKeywords, kFieldKeywords, maxKeys, keyLength,
                       work.oldList2, work.items, oldK);
  }
  std::u16string_view nowVerify, beforeVerify;
  if (keepVerify) {
    nowVerify = verifyKey ? std::u16string_view(*verifyKey)
                          : MakeVerifyKeyOfFirstPart(state, nowAuthors, GetFieldText(newBuffer, kFieldSource),
                                                     GetFieldText(newBuffer, kFieldYear),
                                                     GetFieldText(newBuffer, kFieldUid), work.newVerify, work.verify);
    if (old && verifyKeys)
      beforeVerify = MakeVerifyKeyOfFirstPart(state, beforeAuthors, oldField(kFieldSource), oldField(kFieldYear),
                                              oldField(kFieldUid), work.oldVerify, work.verify);
    else if (old)
      beforeVerify = nowVerify;
  }
  const RecordKeys after{newA, newK, nowVerify};
  const RecordKeys beforeKeys{oldA, oldK, beforeVerify};
  const RecordKeys* before = old ? &beforeKeys : nullptr;
  std::vector<std::u16string_view>& done = work.done;
  done.clear();
  const std::vector<std::u16string_view> none;
  if (authorKeys) UpdateKindKeys(*index, newA, oldA, after, before, done, recordNumber, kIndexAuthorFailed, result);
  if (keywordKeys)
    UpdateKindKeys(*index, newK, oldK, after, before, done, recordNumber, kIndexKeywordFailed, result);
  if (verifyKeys) {
    std::vector<std::u16string_view> nowV, beforeV;
    if (!nowVerify.empty()) nowV.push_back(nowVerify);
    if (!beforeVerify.empty()) beforeV.push_back(beforeVerify);
    UpdateKindKeys(*index, nowV, beforeV, after, before, done, recordNumber,
                   old ? kIndexVerifyUpdate : kIndexVerifyInsert, result);
  }
  // The failure code of the first key kind changed, for a failed write-out.
  const int firstKind = authorKeys ? kIndexAuthorFailed
                        : keywordKeys ? kIndexKeywordFailed
                        : old         ? kIndexVerifyUpdate
                                      : kIndexVerifyInsert;
  // The changed nodes and the header reach the file once, as the upkeep ends; a
  // failed write there fails the upkeep.
  if (EndIndexUpkeep(*index) < 0) NoteFailure(result, firstKind, firstKind);
  if (int r = FinishIndexUpdate(*index, flush); r < 0) NoteFailure(result, r, firstKind);
  return result;
}

void BeginIndexUpkeepRun(DatabaseState& state) {
  IndexFile& index = state.file.index;
  index.fullRecord = 0;
  index.fullKey.clear();
  index.fullReported = false;
  index.troubleReported = false;
}

IndexUpkeepRun::IndexUpkeepRun(DatabaseState& state) : state_(state), wasOpen_(state.file.index.upkeepRunOpen) {
  if (!wasOpen_) BeginIndexUpkeepRun(state);
  state.file.index.upkeepRunOpen = true;
}

IndexUpkeepRun::~IndexUpkeepRun() { state_.file.index.upkeepRunOpen = wasOpen_; }

void ReportIndexUpkeepFailure(WindowHandle owner, DatabaseState& state, int result) {
  if (result >= 0) return;
  IndexFile& index = state.file.index;
  if (result != kIndexUpkeepFull) {
    // The index is out of step with the records: told once per command.
    if (index.troubleReported) return;
    index.troubleReported = true;
    ShowMessage(owner, result == kIndexUpkeepSync ? kMsgWriteFailed : kMsgIndexDamaged, kMsgKindOk, 0);
    return;
  }
  if (index.fullReported) return;
  index.fullReported = true;
  ShowFormattedMessage(owner, kMsgIndexBuildError, kIndexFullText, index.fullRecord, index.fullKey.c_str(),
                       kMsgKindOk);
}

int RemoveListKeys(DatabaseState& state, std::u16string_view text, int recordNumber, int fieldKind) {
  IndexFile* index = GetDatabaseIndex(state.file.index);
  if (index == nullptr) return 0;
  IndexKeyWork& work = state.keyWork;
  int failures = 0;
  SplitKeysInPlace(text, fieldKind, GetMaxKeysPerRecord(*index), index->keyLength, work.oldList, work.items,
                   work.oldKeys);
  for (std::u16string_view key : work.oldKeys)
    if (DeleteKey(*index, key, recordNumber) < 0) ++failures;
  return -failures;
}

int RemoveRecordIndexes(DatabaseState& state, const RecordBuffer& buffer, int recordNumber) {
  IndexFile* index = GetDatabaseIndex(state.file.index);
  if (index == nullptr) return 0;
  IndexKeyWork& work = state.keyWork;
  const uint16_t flags = static_cast<uint16_t>(index->indexFlags);
  const int maxKeys = GetMaxKeysPerRecord(*index);
  // The first part of the Authors, cut once for the author keys and the duplicate-check key.
  const std::u16string_view authors = CutAuthorsFirstPart(GetFieldText(buffer, kFieldAuthors), state.markers);
  work.oldKeys.clear();
  work.oldKeys2.clear();
  if (flags & kIndexAuthors)
    SplitKeysInPlace(authors, kFieldAuthors, maxKeys, index->keyLength, work.oldList, work.items, work.oldKeys);
  if (flags & kIndexKeywords)
    SplitKeysInPlace(GetFieldText(buffer, kFieldKeywords), kFieldKeywords, maxKeys, index->keyLength, work.oldList2,
                     work.items, work.oldKeys2);
  std::u16string_view verify;
  if (flags & kIndexVerify)
    verify = MakeVerifyKeyOfFirstPart(state, authors, GetFieldText(buffer, kFieldSource),
                                      GetFieldText(buffer, kFieldYear), GetFieldText(buffer, kFieldUid),
                                      work.oldVerify, work.verify);
  // Each key once: one entry serves a key and record whatever fields call for it.
  std::vector<std::u16string_view>& done = work.done;
  done.clear();
  int failures = 0;
  auto remove = [&](std::u16string_view key) {
    if (key.empty() || HoldsKey(done, key)) return;
    done.push_back(key);
    if (DeleteKey(*index, key, recordNumber) < 0) ++failures;
  };
  BeginIndexUpkeep(*index);
  for (std::u16string_view key : work.oldKeys) remove(key);
  for (std::u16string_view key : work.oldKeys2) remove(key);
  remove(verify);
  if (EndIndexUpkeep(*index) < 0) ++failures;
  if (FinishIndexUpdate(*index, 1) < 0) ++failures;
  return -failures;
}

}  // namespace qib
