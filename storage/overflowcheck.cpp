// The database check and overflow repair. Every value read from disk (block
// numbers of a record's chain, free-list links) is range-checked before it indexes
// the owner table; the layouts are described in storage/recordstore.h and
// storage/blockfile.h.
#include "storage/overflowcheck.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/messages.h"
#include "storage/recordstore.h"
#include "platform/progress.h"

namespace qib {

namespace {

constexpr int kProgressSteps = 10;  // the record loop advances the bar every total / 10 records

// The word after the terminator of the text starting at `start` (kImageWords + 1
// when the image holds none).
int AfterTerminator(const RecordBuffer& buffer, int start) {
  int w = std::clamp(start, 0, kImageWords);
  while (w < kImageWords && buffer.image[w] != 0) ++w;
  return w + 1;
}

// Packed fields in storage order after Authors.
constexpr int kFollowingFields[8] = {kFieldTitle, kFieldSource, kFieldYear, kFieldKeywords,
                                     kFieldComment, kFieldList, kFieldMemo, kFieldNote};

bool IsListed(const RecordList& list, int record) {
  return record >= 0 && static_cast<size_t>(record) < list.positions.size() && list.positions[record] != 0;
}

// Sets the link that leads to the next block of the free chain: the header's head
// (block 0) or a block's link word.
int SetChainLink(BlockFile& overflow, int block, int value) {
  if (block == 0) {
    overflow.header.freeHead = static_cast<int16_t>(value);
    return WriteBlockFileHeader(overflow);
  }
  return WriteBlockLink(overflow, block, static_cast<int16_t>(value));
}

// Step 4: the free chain from its head. Claimed blocks leave it; the chain is
// closed (-1) where it meets 0, a block outside 1 .. inUse, or a block met before.
int WalkFreeChain(BlockFile& overflow, std::vector<int16_t>& owners, OverflowCheckCounters& counters) {
  const int inUse = static_cast<int>(owners.size()) - 1;
  std::vector<uint8_t> visited(owners.size(), 0);
  int previous = 0;  // 0: the header's head leads to `current`
  int current = overflow.header.freeHead;
  while (current != kBlockLinkEnd) {
    if (current < 1 || current > inUse || visited[current]) {
      return SetChainLink(overflow, previous, kBlockLinkEnd) < 0 ? kCheckWriteFailed : 0;
    }
    visited[current] = 1;
    BlockHead head;
    if (ReadBlockHead(overflow, current, head) < 0) return kCheckLinkReadFailed;
    const int next = head.link;
    if (owners[current] > 0) {
      // A block a record holds: off the chain, and marked as in use.
      if (WriteBlockLink(overflow, current, 0) < 0 || SetChainLink(overflow, previous, next) < 0)
        return kCheckWriteFailed;
    } else {
      owners[current] = kOwnerFree;
      ++counters.freeBlocks;
      previous = current;
    }
    current = next;
  }
  return 0;
}

// Step 5: every block neither claimed nor on the chain is freed. Only blocks the
// file really holds count: a header that counts more blocks than the file has must
// not make the repair write free links past its end. Returns how many were freed.
int FreeOrphans(BlockFile& overflow, std::vector<int16_t>& owners, OverflowCheckCounters& counters) {
  const int64_t size = overflow.handle.Size();
  const int64_t existing = overflow.header.blockSize > 0 && size > 0 ? size / overflow.header.blockSize - 1 : 0;
  const size_t end = static_cast<size_t>(std::clamp<int64_t>(existing + 1, 1, static_cast<int64_t>(owners.size())));
  int freed = 0;
  for (size_t b = 1; b < end; ++b) {
    if (owners[b] != kOwnerNone) continue;
    ++counters.orphansFound;
    if (FreeBlock(overflow, static_cast<int>(b)) < 0) {
      ++counters.orphansFailed;
    } else {
      owners[b] = kOwnerFree;
      ++freed;
    }
  }
  return freed;
}

}  // namespace

bool IsRecordLayoutConsistent(const RecordBuffer& buffer) {
  if (buffer.start[kFieldAuthors] != kWordPacked) return false;
  int previous = kFieldAuthors;
  for (int field : kFollowingFields) {
    if (buffer.start[field] != AfterTerminator(buffer, buffer.start[previous])) return false;
    previous = field;
  }
  return true;
}

namespace {

// The text of `field` in a record read whole, with what a lost stretch left of
// it: a packed field whose text stops at a run of zeros that reaches the end of
// the main block (a block the file's end cut short, completed with zeros), and
// whose end by the start words lies beyond the block, goes on where the chain
// continues the image. Only the stretch the block lost is missing from it.
std::u16string ReadableFieldText(const RecordBuffer& record, int field, int mainWords) {
  const std::u16string_view text = GetFieldText(record, field);
  std::u16string readable(text);
  const int* const packed = std::find(std::begin(kPackedFields), std::end(kPackedFields), field);
  if (mainWords <= 0 || mainWords >= kImageWords || packed == std::end(kPackedFields)) return readable;
  const int start = record.start[field];
  const int stop = start + static_cast<int>(text.size());  // the zero that ends the text
  if (start < kWordPacked || stop >= mainWords) return readable;
  // The text stops at a zero from which the block holds nothing but zeros.
  if (std::any_of(record.image.begin() + stop, record.image.begin() + mainWords, [](char16_t w) { return w != 0; }))
    return readable;
  // The field's end as the start words give it: where the next field starts (the
  // image's end for Note, the last). A field that ends inside the block has
  // nothing beyond it; start words that do not ascend say nothing of the end.
  const int* const next = packed + 1;
  const int end = next == std::end(kPackedFields) ? kImageWords : record.start[*next];
  if (end <= start || end <= mainWords) return readable;
  const int last = std::min(end - 1, kImageWords - 1);
  int w = mainWords;
  while (w < last && record.image[w] != 0) ++w;
  readable.append(record.image.begin() + mainWords, record.image.begin() + w);
  return readable;
}

}  // namespace

void RebuildRecordFields(RecordBuffer& buffer, RecordBuffer& copy, int mainWords) {
  copy = buffer;
  std::fill(buffer.image.begin() + kWordPacked, buffer.image.end(), char16_t{0});
  InitRecordBuffer(buffer);
  std::copy_n(copy.image.begin() + kWordDate, kFieldCapacity[kFieldDate], buffer.image.begin() + kWordDate);
  for (int field = kFieldAuthors; field < kFieldCount; ++field) {
    std::u16string text = ReadableFieldText(copy, field, mainWords);
    SetRecordField(buffer, text, std::u16string_view(), field);
  }
  UpdateRecordEnd(buffer);
}

int ScanOverflowChains(WindowHandle owner, DatabaseState& state, RecordBuffer& scratch, RecordBuffer& copy,
                       OverflowCheckCounters& counters, ProgressWindow* progress) {
  BlockFile& overflow = state.file.overflow;
  const int inUse = std::max<int>(0, overflow.header.blocksInUse);
  const int total = std::max<int>(0, state.file.main.header.blocksInUse);
  const int mainWords = state.file.main.header.blockSize / 2;

  // 1. The owner table.
  std::vector<int16_t> owners;
  try {
    owners.assign(static_cast<size_t>(inUse) + 1, kOwnerNone);
  } catch (const std::bad_alloc&) {
    return kCheckNoMemory;
  }
  const int step = std::max(1, total / kProgressSteps);

  // 2 and 3. Every record: claim its blocks, test its layout.
  int status = 0;
  for (int r = 1; r <= total; ++r) {
    if (ReadRecord(state, scratch, r) < 0) return kCheckReadFailed;
    if (scratch.overflowCount > 0) {
      ++counters.recordsWithOverflow;
      for (int i = 0; i < scratch.overflowCount; ++i) {
        const int block = scratch.overflowBlocks[i];
        if (block < 1 || block > inUse) {
          status = kCheckBeyondFile;
          break;
        }
        if (owners[block] != kOwnerNone) {
          status = kCheckDoubleClaim;
          break;
        }
        owners[block] = static_cast<int16_t>(r);
        ++counters.claimedBlocks;
      }
    }
    // A live record of a broken layout is rewritten once the overflow file is
    // sound again (below), so that its new blocks never come from a free list
    // that still holds blocks of other records.
    // So is a record whose block the file's end cut short: what is left of it
    // is stored again by every rule, and its old chain stays claimed.
    // So is a record that names overflow blocks while its text ends inside its
    // main block: the rest of its last field lies in the chain, past a stretch of
    // the block that was lost (a check stopped before it stored the record again).
    if (IsListed(state.list, r) && (!IsRecordLayoutConsistent(scratch) || r == state.completedRecord ||
                                    (scratch.overflowCount > 0 && scratch.end <= mainWords)))
      counters.rebuilt.push_back(r);
    if (r % step == 0) SetProgressPercent(progress, static_cast<int>(static_cast<int64_t>(r) * 100 / total));
  }
  SetProgressPercent(progress, kProgressMax);
  if (status < 0) return status;

  // 4. The free chain.
  status = WalkFreeChain(overflow, owners, counters);
  if (status < 0) return status;

  // 5. Orphans, and the free count the chain really has.
  const int freed = FreeOrphans(overflow, owners, counters);
  overflow.header.freeCount = static_cast<int16_t>(counters.freeBlocks + freed);
  if (WriteBlockFileHeader(overflow) < 0) return kCheckWriteFailed;

  // The rebuilt records, now that every block on the free list is really free.
  // Their old blocks stay claimed in this run and are orphans for the next check.
  for (int r : counters.rebuilt) {
    if (ReadRecord(state, scratch, r) < 0) return kCheckReadFailed;
    RebuildRecordFields(scratch, copy, mainWords);
    if (WriteRecord(owner, state, scratch, r, 0) < 0) return kCheckWriteFailed;
    if (overflow.header.blocksInUse >= static_cast<int>(owners.size()))
      owners.resize(static_cast<size_t>(overflow.header.blocksInUse) + 1, kOwnerNone);
    for (int i = 0; i < scratch.overflowCount; ++i) {
      const int block = scratch.overflowBlocks[i];
      if (block > 0 && block < static_cast<int>(owners.size())) owners[block] = static_cast<int16_t>(r);
    }
  }
  state.completedRecord = 0;
  if (FlushBlockFile(overflow) < 0 || FlushBlockFile(state.file.main) < 0) return kCheckWriteFailed;
  return kCheckCompleted;
}

int CheckOverflowFile(WindowHandle owner, DatabaseState& state, RecordBuffer& scratch, RecordBuffer& copy,
                      OverflowCheckCounters& counters) {
  counters = OverflowCheckCounters();
  std::unique_ptr<ProgressWindow> progress = OpenProgressWindow(owner, LoadMessageText(kMsgCheckingOverflow));
  if (progress == nullptr) return kCheckNoWindow;
  int status = ScanOverflowChains(owner, state, scratch, copy, counters, progress.get());
  progress.reset();
  return status;
}

OverflowCheckReport MakeOverflowCheckReport(const DatabaseState& state, const OverflowCheckCounters& counters) {
  OverflowCheckReport report;
  report.recordTotal = state.file.main.header.blocksInUse;
  report.deletedRecords = state.file.main.header.freeCount;
  report.recordsWithOverflow = counters.recordsWithOverflow;
  report.claimedBlocks = counters.claimedBlocks;
  report.freeBlocks = counters.freeBlocks;
  report.orphansFound = counters.orphansFound;
  report.orphansFreed = counters.orphansFound - counters.orphansFailed;
  return report;
}

int RunDatabaseCheck(WindowHandle owner, DatabaseState& state, const DatabaseCheckHooks& hooks) {
  DatabaseFile& db = state.file;
  RecordList& list = state.list;
  if (!(db.stateFlags & kDbFilesOpen)) return 0;
  if (db.stateFlags & kDbPartialMode) {
    ShowMessage(owner, kMsgNotInPartialMode, kMsgKindOk, 0);
    return 0;
  }
  if (db.main.mode == kBlockModeReadOnly) {
    ShowFormattedMessage(owner, kMsgReadOnlyFile, db.main.path.c_str(), -1, nullptr, kMsgKindOk);
    return 0;
  }
  bool selected = list.selectedCount > 0;
  for (const SelectionRecord& s : list.selections) selected = selected || s.count > 0;
  const bool searches = hooks.searchesExist ? hooks.searchesExist()
                                            : std::any_of(list.marks.begin(), list.marks.end(),
                                                          [](uint16_t m) { return m != 0; });
  if (selected || searches) {
    if (ShowMessage(owner, kMsgClearSelectionsAndSearches, kMsgKindOkCancel, 0) != kIdOk) return 0;
    ClearSelectionRecords(list);
    std::fill(list.marks.begin(), list.marks.end(), uint16_t{0});
    if (hooks.clearSearches) hooks.clearSearches();
  }
  if (state.order.sort.listSorted != 0 || state.order.inEffect) {
    if (ShowMessage(owner, kMsgClearSortInformation, kMsgKindOkCancel, 0) != kIdOk) return 0;
    state.order.sort.listSorted = 0;
    state.order.inEffect = false;
  }
  // The check is what a database found short at open waits for: it writes.
  // A repair whose writes failed has told so (message 4) and ends the command.
  state.writeNote->holdWrites = false;
  if (RepairDeletedChain(owner, state) < 0) return kCheckWriteFailed;
  auto copy = std::make_unique<RecordBuffer>();
  OverflowCheckCounters counters;
  const int status = CheckOverflowFile(owner, state, state.buffers->scratch, *copy, counters);
  if (status > 0) {
    if (hooks.showResult) hooks.showResult(MakeOverflowCheckReport(state, counters));
  } else {
    ShowMessage(owner, kMsgFatalDatabaseError, kMsgKindOk, 0);
  }
  return status;
}

}  // namespace qib
