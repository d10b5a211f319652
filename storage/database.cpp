// Opening, closing and creating databases: file naming, the main/overflow/index
// files, the record list set-up, the deleted-chain check and repair, and the work
// text buffer. The header layout of each file is described in storage/blockfile.h.
#include "storage/database.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <new>

#include "core/fileutil.h"
#include "core/messageids.h"
#include "core/messages.h"
#include "storage/partialfile.h"
#include "storage/storedorder.h"
#include "storage/writerecovery.h"
#include "platform/collate.h"
#include "platform/trash.h"

namespace qib {

namespace {

constexpr int kRepairChunkBlocks = 64;  // blocks read at a time when link words are scanned
constexpr int kMaxOverflowFormulaBase = 16440;  // words the overflow formula starts from
// Bytes of a record's block that locate its text: the link, flags, first overflow
// block and the start words (image words 0..14).
constexpr int kLocatingBytes = 2 * kWordDate;

RecycleBinHook& RecycleHook() {
  static RecycleBinHook hook;
  return hook;
}

std::u16string JoinName(std::u16string_view folder, std::u16string_view title, std::u16string_view ext) {
  std::u16string path(folder);
  if (!path.empty() && path.back() != u'/') path.push_back(u'/');
  path.append(title);
  path.push_back(u'.');
  path.append(ext);
  return path;
}

bool ExtensionIs(std::u16string_view extension, std::u16string_view wanted) {
  // extension with its period, compared ignoring ASCII case
  if (extension.size() != wanted.size() + 1 || extension[0] != u'.') return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    char16_t c = extension[i + 1];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != wanted[i]) return false;
  }
  return true;
}

// The split shared by both naming routines: folder (no final '/'), title with its
// first letter upper-cased, extension. -1 when the title is refused.
int SplitChosenPath(DatabaseFile& db) {
  std::u16string drive, folder, name, extension;
  if (SplitPath(db.chosenPath, &drive, &folder, &name, &extension) < 0) return -1;
  if (!IsUsableTitle(name)) return -1;
  UChar32 first = name[0];
  if (first < 0xD800 || first > 0xDFFF) {
    if (u_isalpha(first)) {
      UChar32 upper = u_toupper(first);
      if (upper <= 0xFFFF) name[0] = static_cast<char16_t>(upper);
    }
  }
  StripTrailingBackslash(folder);
  db.drive = drive;
  db.folder = folder;
  db.title = name;
  db.extension = extension;
  std::u16string rebuilt = folder.empty() ? std::u16string() : folder + u"/";
  db.chosenPath = rebuilt + name + extension;
  return 0;
}

// Walks the free list. With `deleted`, marks the blocks met. 0 sound, -1 broken.
int WalkChain(DatabaseState& state, int total, int freeCount, std::vector<uint8_t>* deleted) {
  BlockFile& main = state.file.main;
  std::vector<uint8_t> seen(static_cast<size_t>(std::max(total, 0)) + 1, 0);
  int block = main.header.freeHead;
  int count = 0;
  while (block != kBlockLinkEnd) {
    if (block < 1 || block > total || seen[block]) return -1;
    seen[block] = 1;
    ++count;
    BlockHead head;
    if (ReadBlockHead(main, block, head) < 0) return -1;
    if (head.link == block) return -1;
    block = head.link;
  }
  if (count != freeCount) return -1;
  if (deleted) deleted->swap(seen);
  return 0;
}

// Lists every record not marked deleted, in number order.
void ListLiveRecords(RecordList& list, const std::vector<uint8_t>& deleted) {
  int length = 0;
  int total = std::min<int>(list.recordTotal, list.capacity);
  for (int r = 1; r <= total; ++r) {
    if (r < static_cast<int>(deleted.size()) && deleted[r]) continue;
    list.order[++length] = static_cast<uint16_t>(r);
  }
  int oldLength = std::min<int>(list.listLength, list.capacity);
  for (int p = length + 1; p <= oldLength; ++p) list.order[p] = 0;
  list.listLength = length;
}

void RemoveCreatedFile(BlockFile& file, bool created) {
  file.Close();
  if (created) RemoveFile(file.path);
}

}  // namespace

// ---- Naming ----

bool IsUsableTitle(std::u16string_view title) {
  if (title.empty()) return false;
  for (char16_t c : title)
    if (c == u' ' || c == u',' || c == u'.' || c == u'/' || c == u'\\' || c == 0) return false;
  return true;
}

int DeriveDatabaseFileNames(DatabaseFile& db) {
  if (SplitChosenPath(db) < 0) return -1;
  bool dat = ExtensionIs(db.extension, kExtOldMain);
  if (SetBlockFilePath(db.main, JoinName(db.folder, db.title, dat ? kExtOldMain : kExtMain)) < 0) return -1;
  if (SetBlockFilePath(db.partial, JoinName(db.folder, db.title, kExtPartial)) < 0) return -1;
  return ExtensionIs(db.extension, kExtPartial) ? 1 : 0;
}

int MakeDatabaseFileNames(DatabaseFile& db) {
  if (SplitChosenPath(db) < 0) return -1;
  if (SetBlockFilePath(db.main, JoinName(db.folder, db.title, kExtMain)) < 0) return -1;
  if (SetBlockFilePath(db.overflow, JoinName(db.folder, db.title, kExtOverflow)) < 0) return -1;
  return 0;
}

// ---- Counts ----

int SetMaxOverflowBlocks(DatabaseState& state) {
  int mainSize = state.file.main.header.blockSize;
  int overflowSize = mainSize / 2;
  int payloadWords = (overflowSize - 4) / 2;
  int blocks = 0;
  if (payloadWords > 0) blocks = std::min(kMaxOverflowBlocks, (kMaxOverflowFormulaBase - mainSize / 2) / payloadWords + 1);
  state.list.maxOverflowBlocks = std::max(blocks, 0);
  return state.list.maxOverflowBlocks;
}

int InitRecordListCounts(DatabaseState& state) {
  RecordList& list = state.list;
  const BlockFileHeader& header = state.file.main.header;
  list.stampNewRecords = 1;
  list.mainBlockSize = header.blockSize;
  list.selectedCount = 0;
  list.recordTotal = std::min<int>(std::max<int>(header.blocksInUse, 0), list.capacity);
  list.listLength = list.recordTotal;
  list.removedDepth = 0;
  ++state.fileGeneration;
  state.order.inEffect = false;
  state.order.autoSave = (header.flags & kMainFlagLoadOrder) != 0;
  if (state.hooks.databaseOpened) state.hooks.databaseOpened(state.fileGeneration);
  return state.fileGeneration;
}

// ---- Deleted chain ----

int WalkDeletedChain(DatabaseState& state) {
  const BlockFileHeader& header = state.file.main.header;
  return WalkChain(state, state.list.recordTotal, header.freeCount, nullptr);
}

int CheckDeletedChain(WindowHandle owner, DatabaseState& state) {
  std::vector<uint8_t> deleted;
  if (WalkChain(state, state.list.recordTotal, state.file.main.header.freeCount, &deleted) < 0) return -1;
  ListLiveRecords(state.list, deleted);
  return 0;
}

int RepairDeletedChain(WindowHandle owner, DatabaseState& state) {
  if (state.hooks.waitCursor) state.hooks.waitCursor(true);
  BlockFile& main = state.file.main;
  BlockFileHeader& header = main.header;
  RecordList& list = state.list;
  const BlockFileHeader before = header;
  const int bs = header.blockSize;
  const int64_t size = main.handle.Size();
  // Blocks the file holds whole after the header block, and the bytes of the one
  // after them that the file's end cuts short.
  const int64_t whole = bs > 0 && size >= bs ? size / bs - 1 : 0;
  const int cutBytes = bs > 0 && size >= bs ? static_cast<int>(size % bs) : 0;
  const int counted = std::max<int>(header.blocksInUse, 0);
  int limit = std::min<int>(kMaxListEntries, header.maxBlocks > 0 ? header.maxBlocks : kMaxListEntries);
  // The file is written only by a writer whose writes are not held: otherwise
  // the repair is the list's alone and the file stays as it is. While writes are
  // held the header copy, too, stays what block 0 holds, so that the check still
  // finds the records the file's end cut off and writes every change it makes.
  const bool held = state.writeNote->holdWrites;
  const bool writing = main.mode == kBlockModeReadWrite && !held;
  // A header that counts records the file's end cut off. The record whose block
  // is cut after the words that locate its text (its chain and start words) is
  // kept: its block is completed with zeros, last of all, so that until then the
  // file stays short and its writes held. The counted records of which nothing is
  // left are dropped from the count.
  int cut = 0;
  if (writing && counted > whole && cutBytes >= kLocatingBytes && whole < limit) cut = static_cast<int>(whole) + 1;
  int total = static_cast<int>(std::clamp<int64_t>(cut > 0 ? cut : whole, 0, limit));
  EnsureRecordListCapacity(list, total);
  total = std::min(total, list.capacity);
  if (cut > total) cut = 0;
  const int dropped = writing && counted > total ? counted - total : 0;

  // Every block's link word: non-zero marks a deleted record.
  std::vector<uint8_t> deleted(static_cast<size_t>(total) + 1, 0);
  std::vector<uint8_t> chunk(static_cast<size_t>(kRepairChunkBlocks) * bs);
  int freeCount = 0;
  for (int first = 1; first <= total; first += kRepairChunkBlocks) {
    int n = std::min(kRepairChunkBlocks, total - first + 1);
    int64_t got = main.handle.ReadAt(static_cast<int64_t>(first) * bs, chunk.data(), static_cast<size_t>(n) * bs);
    for (int i = 0; i < n; ++i) {
      if (got < static_cast<int64_t>(i) * bs + 2) break;
      if (LoadInt16(&chunk[static_cast<size_t>(i) * bs]) != 0) {
        deleted[first + i] = 1;
        ++freeCount;
      }
    }
  }
  // The writes in the order each relies on those before it: the chain's links,
  // the header that names the chain and counts the blocks, the cut block's
  // completion. The first that fails ends them.
  bool failed = false;
  bool changed = total != header.blocksInUse || freeCount != header.freeCount;
  if (WalkChain(state, total, freeCount, nullptr) < 0) {
    // Every link written names a deleted block or the chain's end.
    int head = kBlockLinkEnd;
    for (int b = total; b >= 1; --b) {
      if (!deleted[b]) continue;
      if (writing && WriteBlockLink(main, b, static_cast<int16_t>(head)) < 0) {
        failed = true;
        break;
      }
      head = b;
    }
    if (!held) header.freeHead = static_cast<int16_t>(head);
    changed = true;
  }
  if (!held) {
    header.blocksInUse = static_cast<int16_t>(total);
    header.freeCount = static_cast<int16_t>(freeCount);
  }
  if (writing && !failed && changed && WriteBlockFileHeader(main) < 0) failed = true;
  const bool headerWritten = !failed;
  if (failed) {
    // The header copy says what block 0 may still hold.
    header = before;
    main.headerOnDiskKnown = false;
  } else if (cut > 0) {
    // Zeros from the last whole word of what is left to the block's end.
    std::vector<uint8_t> block(static_cast<size_t>(bs), 0);
    const int kept = cutBytes & ~1;
    if (main.handle.ReadAt(static_cast<int64_t>(cut) * bs, block.data(), static_cast<size_t>(kept)) != kept ||
        WriteBlock(main, cut, block) < 0)
      failed = true;
  }
  state.completedRecord = failed ? 0 : cut;
  const int64_t wholeNow = bs > 0 && main.handle.Size() >= bs ? main.handle.Size() / bs - 1 : 0;
  state.mainFileShort = wholeNow < header.blocksInUse;
  if (state.mainFileShort) state.writeNote->holdWrites = true;

  // The list: the records the file holds whole.
  list.recordTotal = std::min<int>(total, static_cast<int>(std::max<int64_t>(wholeNow, 0)));
  ListLiveRecords(list, deleted);
  std::fill(list.marks.begin(), list.marks.end(), uint16_t{0});
  ClearSelectionRecords(list);
  RebuildListPositions(list);
  if (state.hooks.waitCursor) state.hooks.waitCursor(false);
  // Records dropped are told once the header that drops them is written, the
  // record kept once its block is whole.
  if (!failed && cut > 0) ShowFormattedMessage(owner, kMsgRecordCutShort, nullptr, cut, nullptr, kMsgKindOk);
  if (headerWritten && dropped > 0)
    ShowFormattedMessage(owner, kMsgRecordsCutOff, nullptr, dropped, nullptr, kMsgKindOk);
  if (failed) {
    ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  return 0;
}

// ---- Opening ----

int OpenDatabaseFiles(WindowHandle owner, DatabaseState& state, int mode) {
  DatabaseFile& db = state.file;
  // The signature first, so that any file that is not ours says so.
  {
    File probe;
    if (probe.Open(db.main.path, FileOpen::kRead) != kFileOk) {
      ShowMessage(owner, kMsgCannotOpenDatabase, kMsgKindOk, 0);
      return kOpenMainFailed;
    }
    std::array<uint8_t, kBlockHeaderSize> bytes{};
    int64_t got = probe.ReadAt(0, bytes.data(), bytes.size());
    BlockFileHeader raw;
    UnpackBlockFileHeader(bytes.data(), raw);
    if (got < kBlockHeaderSize || std::u16string_view(raw.signature) != kBlockFileSignature) {
      ShowMessage(owner, kMsgNotQibDatabase, kMsgKindOk, 0);
      return kOpenBadHeader;
    }
    // Our signature with blocks below 1024 bytes is an old version, whatever else
    // its header holds (even a block size too small to address blocks at all).
    if (raw.blockSize < kMainBlockSizeMin) {
      ShowMessage(owner, kMsgDatabaseTooOld, kMsgKindOk, 0);
      return kOpenBadHeader;
    }
  }
  int obtained = OpenBlockFile(db.main, mode == kBlockModeReadOnly ? kBlockModeReadOnly : 0);
  if (obtained < 0) {
    ShowMessage(owner, kMsgNotQibDatabase, kMsgKindOk, 0);
    return kOpenBadHeader;
  }
  int check = CheckBlockFileHeader(db.main, 1, 0);
  if (check != 0 || ValidateBlockFileKind(db.main.header, BlockFileKind::kMain) < 0) {
    db.main.Close();
    ShowMessage(owner, check == 1 ? kMsgDatabaseTooOld : kMsgNotQibDatabase, kMsgKindOk, 0);
    return kOpenBadHeader;
  }
  db.overflow.header.blockSize = static_cast<uint16_t>(db.main.header.blockSize / 2);
  db.overflow.header.headerSize = kBlockHeaderSize;
  SetMaxOverflowBlocks(state);
  if (OpenBlockFile(db.overflow, db.main.mode) < 0 ||
      ValidateBlockFileKind(db.overflow.header, BlockFileKind::kOverflow, db.main.header.blockSize) < 0) {
    db.overflow.Close();
    db.main.Close();
    ShowMessage(owner, kMsgCannotOpenDatabase, kMsgKindOk, 0);
    return kOpenOverflowFailed;
  }
  db.stateFlags |= kDbFilesOpen;
  db.changeFlags = 0;
  PrepareIndexFile(db.index, *state.nodeCache);
  db.index.kind = kIndexKindDatabase;
  state.indexDamagedAtOpen = false;
  if (SetBlockFilePath(db.index.file, JoinName(db.folder, db.title, kExtIndex)) < 0) {
    CloseIndexFile(db.index);
  } else {
    db.index.file.mode = db.main.mode;
    if (OpenIndexFile(db.index) < 0) {
      // A missing index is no damage; one that is there and cannot be used is.
      state.indexDamagedAtOpen = PathExists(db.index.file.path);
      CloseIndexFile(db.index);
    } else if (CheckIndexRoot(db.index) < 0) {
      state.indexDamagedAtOpen = true;
      CloseIndexFile(db.index);
    }
  }
  // The write note: looked for before anything of this open writes, and only by
  // a writer (the writer lock keeps any other writer of these files out, so a
  // note found now was left by a run that ended).
  WriteNote& note = *state.writeNote;
  BeginWriteNote(note, db.main.path);
  if (db.main.mode != kBlockModeReadWrite) {
    note.path.clear();
    note.markPath.clear();
  }
  // An out-of-step mark left by an earlier run counts as a note (a close cut
  // short may have removed the note first) and keeps the index marked short.
  const bool marked = TakeOutOfStepMark(note);
  state.writeNoteFoundAtOpen = WriteNoteFound(note) || marked;
  db.main.note = db.overflow.note = db.index.file.note = &note;
  // A header that counts more records than the file holds: nothing is written
  // until the database check has run.
  const int64_t size = db.main.handle.Size();
  const int64_t held = size > 0 ? size / db.main.header.blockSize - 1 : 0;
  state.mainFileShort = held < db.main.header.blocksInUse;
  state.completedRecord = 0;
  note.holdWrites = state.mainFileShort;
  if (state.hooks.openDictionary) state.hooks.openDictionary();
  return 0;
}

void ListWholeDatabase(WindowHandle owner, DatabaseState& state) {
  if (CheckDeletedChain(owner, state) < 0) RepairDeletedChain(owner, state);
  RebuildListPositions(state.list);
  if (LoadStoredSortOrder(state, 1) < 0) {
    ShowMessage(owner, kMsgSortInformationDamaged, kMsgKindOk, 0);
    if (CheckDeletedChain(owner, state) < 0) RepairDeletedChain(owner, state);
    RebuildListPositions(state.list);
  }
}

int OpenDatabase(WindowHandle owner, DatabaseState& state, int mode) {
  DatabaseFile& db = state.file;
  const bool partial = (db.stateFlags & kDbPartialMode) != 0;
  if (MakeDatabaseFileNames(db) < 0) return -1;
  if (OpenDatabaseFiles(owner, state, mode) < 0) return -1;
  if (partial) db.stateFlags |= kDbPartialMode;
  state.list.selectionCount = std::clamp(state.selectionRecordsSetting, 1, kMaxSelectionRecords);
  if (AllocateRecordList(state.list, db.main.header.blocksInUse, db.main.header.maxBlocks) == 0) {
    ShowMessage(owner, kMsgOutOfMemory, kMsgKindOk, 0);
    state.openState = kOpenDatabase;
    db.stateFlags &= ~kDbPartialMode;
    CloseDatabase(owner, state, kCloseNoQuestions);
    return -1;
  }
  InitRecordListCounts(state);
  if (state.mainFileShort) {
    // Only the records the file holds are listed.
    const int64_t held = std::max<int64_t>(0, db.main.handle.Size() / db.main.header.blockSize - 1);
    state.list.recordTotal = static_cast<int32_t>(std::min<int64_t>(held, state.list.recordTotal));
    state.list.listLength = state.list.recordTotal;
    ShowFormattedMessage(owner, kMsgMainFileShort, nullptr, state.list.recordTotal, nullptr, kMsgKindOk);
  }
  if (state.indexDamagedAtOpen) ShowMessage(owner, kMsgIndexDamaged, kMsgKindOk, 0);
  ListWholeDatabase(owner, state);
  if (state.writeNoteFoundAtOpen && !partial) RecoverInterruptedWrite(owner, state);
  if (!partial && (db.main.header.flags & kMainFlagReselect)) {
    BlockFile saved;
    SetBlockFilePath(saved, JoinName(db.folder, db.title, kExtPartial));
    std::u16string probe = saved.path;
    int64_t size = 0;
    int status = GetFileStatus(probe, kFileStatusExact, size);
    if (status == kFileStatusFile || status == kFileStatusReadOnly)
      LoadPartialRecords(owner, state, saved, kPartialLoadSelect);
  }
  ResetRecordBuffers(state);
  state.openState = kOpenDatabase;
  if (!partial) return kOpenDatabase;
  LoadPartialRecords(owner, state, db.partial, kPartialLoadList);
  if (state.list.listLength >= 1) {
    state.openState = kOpenPartial;
    return kOpenPartial;
  }
  db.stateFlags &= ~kDbPartialMode;
  ListWholeDatabase(owner, state);
  return kOpenDatabase;
}

int SettleWriteNote(DatabaseState& state) {
  DatabaseFile& db = state.file;
  WriteNote& note = *state.writeNote;
  auto synced = [](BlockFile& file) {
    return !file.IsOpen() || file.mode != kBlockModeReadWrite || FlushBlockFile(file) == 0;
  };
  bool ok = synced(db.main);
  ok = synced(db.overflow) && ok;
  ok = synced(db.index.file) && ok;
  // An index a failed write left out of step keeps the note and its mark for the
  // next open: the mark is written now when it could not be when the failure
  // came, also after a failed sync (a disk that refused the files may still take
  // the mark, and the note alone asks only once). The note stays either way.
  if (note.indexOutOfStep) {
    const int marked = KeepOutOfStepMark(note);
    return ok ? marked : -1;
  }
  if (!ok) return -1;
  if (note.written || state.writeNoteFoundAtOpen) {
    if (RemoveWriteNote(note) < 0) return -1;
    state.writeNoteFoundAtOpen = false;
  }
  return 0;
}

void CloseDatabaseFiles(DatabaseState& state) {
  DatabaseFile& db = state.file;
  // A clean close: the files synced, then the note removed. A note left by an
  // earlier run that this open did not settle (partial-file mode) stays.
  if (state.writeNote->written && !state.writeNote->holdWrites) {
    const bool earlier = state.writeNoteFoundAtOpen;
    state.writeNoteFoundAtOpen = false;
    if (!earlier) SettleWriteNote(state);
  }
  state.writeNote->path.clear();
  db.main.Close();
  db.overflow.Close();
  CloseIndexFile(db.index);
  state.nodeCache->Clear();
  if (state.hooks.closeDictionary) state.hooks.closeDictionary();
  db.stateFlags &= ~kDbFilesOpen;
}

int CloseDatabase(WindowHandle owner, DatabaseState& state, int how) {
  DatabaseFile& db = state.file;
  if (db.stateFlags & kDbPartialMode) {
    if (how == kCloseAskFirst && ShowMessage(owner, kMsgClosePartialFile, kMsgKindOkCancel, 0) != kIdOk) return -1;
    if (db.changeFlags & kDbPartialChanged) {
      db.changeFlags &= ~kDbPartialChanged;
      if (how >= kCloseAskPartial && ShowMessage(owner, kMsgUpdatePartialFile, kMsgKindYesNo, 0) == kIdYes)
        WritePartialFile(owner, state, db.partial, 1, false);
    }
    db.stateFlags &= ~kDbPartialMode;
    state.list.removedDepth = 0;
    ListWholeDatabase(owner, state);
    state.openState = kOpenDatabase;
    return 1;
  }
  if (state.openState < kOpenDatabase) return -1;
  if (how == kCloseAskFirst && ShowMessage(owner, kMsgCloseDatabase, kMsgKindOkCancel, 0) != kIdOk) return -1;
  if ((db.stateFlags & kDbFilesOpen) && !state.list.order.empty()) SaveSelectionOnClose(owner, state);
  if (state.hooks.beforeClose) state.hooks.beforeClose();
  CloseDatabaseFiles(state);
  FreeRecordList(state.list);
  db.stateFlags = 0;
  db.changeFlags = 0;
  db.chosenPath.clear();
  db.drive.clear();
  db.folder.clear();
  db.title.clear();
  db.extension.clear();
  db.main = BlockFile();
  db.overflow = BlockFile();
  db.partial = BlockFile();
  db.index = IndexFile();
  state.buffers->edit = RecordBuffer();
  state.order.inEffect = false;
  if (state.hooks.viewReset) state.hooks.viewReset();
  state.openState = kOpenNothing;
  return 0;
}

// ---- Creation ----

int WriteNewDatabaseFiles(WindowHandle owner, DatabaseState& state, const CreateDatabaseOptions& options) {
  DatabaseFile& db = state.file;
  bool madeMain = false, madeOverflow = false, madeIndex = false;
  auto undo = [&] {
    CloseIndexFile(db.index);
    RemoveCreatedFile(db.index.file, madeIndex);
    RemoveCreatedFile(db.overflow, madeOverflow);
    RemoveCreatedFile(db.main, madeMain);
    db.stateFlags = 0;
  };
  auto fail = [&](int message, int code) {
    undo();
    ShowMessage(owner, message, kMsgKindOk, 0);
    return code;
  };
  const int bs = options.blockSize;
  const int keyLength = options.keyLength;
  if ((bs != kMainBlockSizeSmall && bs != kMainBlockSizeLarge) ||
      (keyLength != kKeyLengthShort && keyLength != kKeyLengthLong)) {
    ShowMessage(owner, kMsgCreateFailed, kMsgKindOk, 0);
    return -2;
  }
  // 1. The index record, named after the database.
  PrepareIndexFile(db.index, *state.nodeCache);
  db.index.kind = kIndexKindDatabase;
  SetBlockFilePath(db.index.file, JoinName(db.folder, db.title, kExtIndex));

  // 2. The main file.
  uint16_t indexFlags = static_cast<uint16_t>((options.indexFlags & (kIndexAuthors | kIndexKeywords | kIndexVerify)) |
                                              (options.uidFirst ? kIndexUidFirst : 0));
  BlockFileHeader mainHeader = NewBlockFileHeader(static_cast<uint16_t>(bs), kMainMaxBlocks);
  mainHeader.flags = options.dateOnRewrite ? kMainFlagStampDate : 0;
  mainHeader.indexFlags = indexFlags;
  mainHeader.keyLength = static_cast<int16_t>(keyLength);
  std::u16string_view comment = std::u16string_view(options.comment).substr(0, kCommentMaxLength);
  std::fill(std::begin(mainHeader.comment), std::end(mainHeader.comment), char16_t{0});
  std::copy(comment.begin(), comment.end(), mainHeader.comment);
  db.main.header = mainHeader;
  if (CreateBlockFile(db.main, 0) < 0) {
    return fail(kMsgCreateFailed, -2);
  }
  madeMain = true;
  db.main.mode = kBlockModeReadWrite;

  // 3. The overflow file.
  db.overflow.header = NewBlockFileHeader(static_cast<uint16_t>(bs / 2), kOverflowMaxBlocks);
  SetMaxOverflowBlocks(state);
  if (CreateBlockFile(db.overflow, 1) < 0) {
    return fail(kMsgCreateFailed, -2);
  }
  madeOverflow = true;
  db.overflow.mode = kBlockModeReadWrite;

  // 4. The index, whenever the index flags are not 0 (the UID-first choice alone
  // also makes one, as the creation dialog's flags ask).
  if (indexFlags != 0) {
    if (CreateIndexFile(db.index, indexFlags, keyLength, 1) < 0) {
      madeIndex = PathExists(db.index.file.path);
      return fail(kMsgIndexUnavailable, kCreateIndexFailed);
    }
    madeIndex = true;
  } else {
    CloseIndexFile(db.index);
  }
  // The new files' names reach the disk with their folder.
  if (SyncFolder(db.folder.empty() ? std::u16string_view(u".") : std::u16string_view(db.folder)) != kFileOk)
    return fail(kMsgCreateFailed, -2);
  db.stateFlags = kDbFilesOpen;
  db.changeFlags = 0;
  WriteNote& note = *state.writeNote;
  BeginWriteNote(note, db.main.path);
  state.writeNoteFoundAtOpen = false;
  state.mainFileShort = false;
  state.completedRecord = 0;
  state.indexDamagedAtOpen = false;
  db.main.note = db.overflow.note = db.index.file.note = &note;

  // 5. The dictionary.
  if (state.hooks.openDictionary) state.hooks.openDictionary();

  // 6. An empty list.
  state.list.selectionCount = std::clamp(state.selectionRecordsSetting, 1, kMaxSelectionRecords);
  if (AllocateRecordList(state.list, 0, kMainMaxBlocks) == 0) {
    return fail(kMsgOutOfMemory, -1);
  }
  InitRecordListCounts(state);
  ResetListOrder(state.list);
  RebuildListPositions(state.list);

  // 7. Empty buffers.
  ResetRecordBuffers(state);
  state.created = true;
  state.openState = kOpenDatabase;
  return 0;
}

int CreateDatabase(WindowHandle owner, DatabaseState& state, std::u16string_view path,
                   const CreateDatabaseOptions& options, const CreateDatabaseDialog& dialog) {
  DatabaseFile& db = state.file;
  db.main = BlockFile();
  db.overflow = BlockFile();
  state.created = false;
  db.chosenPath = std::u16string(path);
  if (path.empty() || MakeDatabaseFileNames(db) < 0) {
    ShowMessage(owner, kMsgBadDatabaseName, kMsgKindOk, 0);
    return 0;
  }
  std::u16string_view folder = db.folder.empty() ? std::u16string_view(u".") : std::u16string_view(db.folder);
  int64_t freeKb = state.hooks.freeDiskSpaceKb ? state.hooks.freeDiskSpaceKb(folder) : GetFreeDiskSpaceKb(folder);
  if (freeKb < kCreateMinFreeKb) {
    ShowMessage(owner, kMsgDiskFull, kMsgKindOk, 0);
    return kCreateDiskFull;
  }
  CreateDatabaseOptions chosen = options;
  if (dialog && !dialog(db, chosen)) {
    state.file = DatabaseFile();
    return 0;
  }
  return WriteNewDatabaseFiles(owner, state, chosen) == 0 ? 1 : 0;
}

// ---- Buffers ----

void ResetRecordBuffers(DatabaseState& state) {
  RecordBuffers& b = *state.buffers;
  ClearRecordBuffer(b.edit, 1);
  b.saved = b.edit;
  b.listRow = b.edit;
  b.scratch = b.edit;
}

int AllocateWorkTextBuffer(WorkTextBuffer& buffer) {
  try {
    buffer.text.assign(kWorkTextUnits, 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  try {
    std::unique_ptr<uint8_t[]> probe(new uint8_t[kStartupProbeBytes]);
    probe[0] = 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

void FreeWorkTextBuffer(WorkTextBuffer& buffer) { std::vector<char16_t>().swap(buffer.text); }

// ---- Helpers ----

int ProbeDatabaseFile(std::u16string_view folder, std::u16string_view title, BlockFile& file) {
  if (SetBlockFilePath(file, JoinName(folder, title, kExtMain)) < 0) return -1;
  File handle;
  if (handle.Open(file.path, FileOpen::kRead) != kFileOk) return -1;
  std::array<uint8_t, kBlockHeaderSize> bytes{};
  if (handle.ReadAt(0, bytes.data(), bytes.size()) != kBlockHeaderSize) return -1;
  UnpackBlockFileHeader(bytes.data(), file.header);
  return CompareTextNoCase(std::u16string_view(file.header.signature), kBlockFileSignature) == 0 ? 0 : -1;
}

void StripTrailingBackslash(std::u16string& path) {
  if (path.size() > 1 && (path.back() == u'/' || path.back() == u'\\')) path.pop_back();
}

int StripLastFolder(std::u16string& path) {
  StripTrailingBackslash(path);
  size_t slash = path.find_last_of(u'/');
  if (slash == std::u16string::npos) return 0;
  if (slash == 0) {
    if (path.size() == 1) return 0;  // the root itself
    path.resize(1);
  } else {
    path.resize(slash);
  }
  return static_cast<int>(std::count(path.begin(), path.end(), u'/'));
}

RecycleBinHook SetRecycleBinHook(RecycleBinHook hook) {
  RecycleBinHook previous = std::move(RecycleHook());
  RecycleHook() = std::move(hook);
  return previous;
}

int MoveToRecycleBin(WindowHandle owner, std::u16string_view path) {
  RecycleBinHook& hook = RecycleHook();
  if (hook) return hook(path) == 0 ? 0 : -1;
  const int moved = MoveToTrash(path);
  return moved == kTrashOk ? 0 : moved == kTrashUnavailable ? kRecycleBinUnavailable : -1;
}

int RecycleBinAvailable(std::u16string_view path) {
  if (RecycleHook()) return 0;
  std::string trash;
  return FindTrashFor(path, trash) == kTrashOk ? 0 : kRecycleBinUnavailable;
}

}  // namespace qib
