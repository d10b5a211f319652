// Block files: open, create, read and write fixed-size blocks and keep the free
// list of freed blocks. The header layout is laid out in storage/blockfile.h, field by
// field; every value read from it is checked before it decides a file position.
#include "storage/blockfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/fileutil.h"
#include "core/messages.h"

namespace qib {

namespace {

void StoreText(uint8_t* p, const char16_t* text, int units) {
  for (int i = 0; i < units; ++i) StoreInt16(p + 2 * i, text[i]);
}

void LoadText(const uint8_t* p, char16_t* text, int units) {
  for (int i = 0; i < units; ++i) text[i] = static_cast<char16_t>(LoadUint16(p + 2 * i));
  text[units - 1] = 0;  // a damaged text still ends inside its room
}

void SetText(char16_t* dest, int units, std::u16string_view text) {
  std::fill(dest, dest + units, char16_t{0});
  size_t n = std::min<size_t>(text.size(), static_cast<size_t>(units - 1));
  std::copy_n(text.data(), n, dest);
}

// Byte position of block n; -1 when n cannot be a block of this file.
int64_t BlockOffset(const BlockFile& file, int n) {
  if (n < 0 || n > kMaxBlockNumber + 1 || file.header.blockSize == 0) return -1;
  return static_cast<int64_t>(n) * file.header.blockSize;
}

// Bytes moved by a transfer of block n.
int BlockLength(const BlockFile& file, int n) {
  const BlockFileHeader& h = file.header;
  if (n != 0) return h.blockSize;
  return (h.blockSize != 0 && h.blockSize < h.headerSize) ? h.blockSize : h.headerSize;
}

// A free-list link that may stand in a block: -1 or a block in use.
bool IsValidLink(const BlockFile& file, int link) {
  return link == kBlockLinkEnd || (link >= 1 && link <= file.header.blocksInUse);
}

// Block copies are kept only while the switch is on and the file is open for
// writing: the writer lock then keeps every other writer out.
bool CopiesActive(const BlockFile& file) {
  return file.cacheBlocks && file.handle.IsOpen() && file.handle.Writable() && file.header.blockSize > 0;
}

// The held copy of block n, or nullptr.
uint8_t* BlockCopy(BlockFile& file, int n) {
  if (!CopiesActive(file) || n < 1) return nullptr;
  return file.blockCopies.Find(n, file.header.blockSize);
}

// Keeps the whole block n as it now stands on disk.
void KeepBlockCopy(BlockFile& file, int n, const uint8_t* block) {
  if (!CopiesActive(file) || n < 1 || n > kMaxBlockNumber + 1) return;
  file.blockCopies.Keep(n, block, file.header.blockSize, static_cast<size_t>(std::max<int>(file.header.maxBlocks, 0)));
}

void ForgetBlockCopy(BlockFile& file, int n) { file.blockCopies.Forget(n); }

// Reads `size` bytes from byte `at` of block n: from the held copy when there is
// one, else from disk, keeping the block when the read was a whole block.
int ReadInBlock(BlockFile& file, int n, size_t at, void* data, size_t size) {
  int64_t offset = BlockOffset(file, n);
  if (offset < 0) return kStorageSeekError;
  if (const uint8_t* copy = BlockCopy(file, n); copy != nullptr && at + size <= file.header.blockSize) {
    std::memcpy(data, copy + at, size);
    return 0;
  }
  if (!file.handle.IsOpen()) return kStorageReadError;
  int64_t got = file.handle.ReadAt(offset + static_cast<int64_t>(at), data, size);
  if (got != static_cast<int64_t>(size)) return kStorageReadError;
  if (at == 0 && size == file.header.blockSize) KeepBlockCopy(file, n, static_cast<const uint8_t*>(data));
  return 0;
}

// Brings the held copies in step with a write of `size` bytes at byte `at` of
// block n: a whole block is kept, a part patches the copy, a failed or short
// write forgets every block it reached.
void NoteBlockWrite(BlockFile& file, int n, size_t at, const void* data, size_t size, bool ok) {
  const size_t blockSize = file.header.blockSize;
  if (!ok || blockSize == 0 || at + size > blockSize) {
    int last = blockSize == 0 ? n : n + static_cast<int>((at + std::max<size_t>(size, 1) - 1) / blockSize);
    for (int b = n; b <= last; ++b) ForgetBlockCopy(file, b);
  } else if (at == 0 && size == blockSize) {
    KeepBlockCopy(file, n, static_cast<const uint8_t*>(data));
  } else if (uint8_t* copy = BlockCopy(file, n)) {
    std::memcpy(copy + at, data, size);
  }
}

// A write or sync of the file failed: an index is out of step with its records
// until it is rebuilt, in this run and the runs after it.
void NoteFailedWrite(BlockFile& file) {
  if (file.note != nullptr && file.failureMarksIndex) MarkIndexOutOfStep(*file.note);
}

// Writes `size` bytes at byte `at` of block n straight to disk, and brings the
// held copy in step.
int WriteInBlock(BlockFile& file, int n, size_t at, const void* data, size_t size) {
  int64_t offset = BlockOffset(file, n);
  if (offset < 0) return kStorageSeekError;
  if (!file.handle.IsOpen()) return kStorageWriteError;
  if (file.note != nullptr && BeforeDatabaseWrite(*file.note) < 0) return kStorageWriteError;
  const int64_t position = offset + static_cast<int64_t>(at);
  if (position < kBlockHeaderSize) file.headerOnDiskKnown = false;
  int64_t put = file.handle.WriteAt(position, data, size);
  const bool ok = put == static_cast<int64_t>(size);
  NoteBlockWrite(file, n, at, data, size, ok);
  if (!ok) NoteFailedWrite(file);
  return ok ? 0 : kStorageWriteError;
}

}  // namespace

void BlockCopies::Keep(int n, const uint8_t* block, size_t blockSize, size_t mostBlocks) {
  if (blockSize != blockSize_) {
    Clear();
    blockSize_ = blockSize;
  }
  const size_t at = static_cast<size_t>(n);
  if (at >= held_.size()) {
    const size_t slots = std::max(std::max(mostBlocks, at) + 1, held_.size() * 2);
    LargeArea grown(slots <= SIZE_MAX / blockSize_ ? slots * blockSize_ : 0);
    if (grown.empty()) {
      Forget(n);
      return;
    }
    for (size_t i = 0; i < held_.size(); ++i)
      if (held_[i]) std::memcpy(grown.data() + i * blockSize_, bytes_.data() + i * blockSize_, blockSize_);
    bytes_ = std::move(grown);
    held_.resize(slots);
  }
  std::memcpy(bytes_.data() + at * blockSize_, block, blockSize_);
  held_[at] = true;
}

void PackBlockFileHeader(const BlockFileHeader& h, uint8_t* out) {
  std::memset(out, 0, kBlockHeaderSize);
  StoreInt16(out + kHdrFreeHead, h.freeHead);
  out[kHdrFlags] = h.flags;
  out[kHdrReserved] = h.reserved;
  StoreInt16(out + kHdrOrderHead, h.orderHead);
  StoreInt16(out + kHdrFreeCount, h.freeCount);
  StoreInt16(out + kHdrBlocksInUse, h.blocksInUse);
  StoreInt16(out + kHdrMaxBlocks, h.maxBlocks);
  StoreInt16(out + kHdrBlockSize, h.blockSize);
  StoreInt16(out + kHdrHeaderSize, h.headerSize);
  for (int i = 0; i < 3; ++i) StoreInt16(out + kHdrSortKeys + 2 * i, h.sortKeys[i]);
  StoreInt16(out + kHdrSortOptions, h.sortOptions);
  StoreInt16(out + kHdrIndexFlags, h.indexFlags);
  StoreInt16(out + kHdrDuplicates, h.duplicateKeys);
  StoreInt16(out + kHdrKeyLength, h.keyLength);
  StoreInt16(out + kHdrRoot, h.root);
  StoreText(out + kHdrDate, h.date, kHdrDateUnits);
  StoreText(out + kHdrComment, h.comment, kHdrCommentUnits);
  StoreText(out + kHdrVersion, h.version, kHdrVersionUnits);
  StoreText(out + kHdrSignature, h.signature, kHdrSignatureUnits);
}

void UnpackBlockFileHeader(const uint8_t* in, BlockFileHeader& h) {
  h.freeHead = LoadInt16(in + kHdrFreeHead);
  h.flags = in[kHdrFlags];
  h.reserved = in[kHdrReserved];
  h.orderHead = LoadInt16(in + kHdrOrderHead);
  h.freeCount = LoadInt16(in + kHdrFreeCount);
  h.blocksInUse = LoadInt16(in + kHdrBlocksInUse);
  h.maxBlocks = LoadInt16(in + kHdrMaxBlocks);
  h.blockSize = LoadUint16(in + kHdrBlockSize);
  h.headerSize = LoadUint16(in + kHdrHeaderSize);
  for (int i = 0; i < 3; ++i) h.sortKeys[i] = LoadInt16(in + kHdrSortKeys + 2 * i);
  h.sortOptions = LoadInt16(in + kHdrSortOptions);
  h.indexFlags = LoadUint16(in + kHdrIndexFlags);
  h.duplicateKeys = LoadInt16(in + kHdrDuplicates);
  h.keyLength = LoadInt16(in + kHdrKeyLength);
  h.root = LoadInt16(in + kHdrRoot);
  LoadText(in + kHdrDate, h.date, kHdrDateUnits);
  LoadText(in + kHdrComment, h.comment, kHdrCommentUnits);
  LoadText(in + kHdrVersion, h.version, kHdrVersionUnits);
  LoadText(in + kHdrSignature, h.signature, kHdrSignatureUnits);
}

BlockFileHeader NewBlockFileHeader(uint16_t blockSize, int16_t maxBlocks) {
  BlockFileHeader h;
  h.freeHead = kBlockLinkEnd;
  h.blockSize = blockSize;
  h.maxBlocks = maxBlocks;
  h.headerSize = kBlockHeaderSize;
  SetText(h.date, kHdrDateUnits, GetTodayShortDate());
  SetText(h.version, kHdrVersionUnits, kBlockFileVersion);
  SetText(h.signature, kHdrSignatureUnits, kBlockFileSignature);
  return h;
}

int ValidateBlockFileHeader(const BlockFileHeader& h) {
  if (h.headerSize != kBlockHeaderSize) return kStorageFailed;
  if (h.blockSize < kBlockHeaderSize || h.blockSize > kMaxBlockSize) return kStorageFailed;
  if (h.maxBlocks < 1 || h.maxBlocks > kMaxBlockNumber) return kStorageFailed;
  if (h.blocksInUse < 0 || h.blocksInUse > h.maxBlocks) return kStorageFailed;
  if (h.freeCount < 0 || h.freeCount > h.maxBlocks) return kStorageFailed;
  return 0;
}

int ValidateBlockFileKind(const BlockFileHeader& h, BlockFileKind kind, int mainBlockSize) {
  if (ValidateBlockFileHeader(h) != 0) return kStorageFailed;
  switch (kind) {
    case BlockFileKind::kMain:
      if (h.blockSize % 2 != 0 || h.blockSize < kMainBlockSizeMin || h.blockSize > kMainBlockSizeMax)
        return kStorageFailed;
      if (h.maxBlocks > kMainMaxBlocks) return kStorageFailed;
      return 0;
    case BlockFileKind::kOverflow:
      if (mainBlockSize <= 0 || h.blockSize != mainBlockSize / 2) return kStorageFailed;
      return 0;
    case BlockFileKind::kIndex:
      if (h.keyLength < 2 || h.keyLength > kKeyLengthMax) return kStorageFailed;
      if (h.blockSize != IndexBlockSize(h.keyLength)) return kStorageFailed;
      return 0;
  }
  return kStorageFailed;
}

int GetFileStatus(BlockFile& file, int mode) {
  int64_t size = 0;
  int r = GetFileStatus(file.path, mode, size);
  file.fileSize = size;
  return r;
}

int SetBlockFilePath(BlockFile& file, std::u16string_view path) {
  if (path.size() > kMaxPathUnits) return kStorageFailed;
  file.path.assign(path);
  return 0;
}

int OpenBlockFile(BlockFile& file, BlockFileHeader& header, int mode) {
  file.Close();
  if (file.path.empty() || file.path.size() > kMaxPathUnits) return kStorageFailed;
  int obtained = kBlockModeReadOnly;
  if (mode != kBlockModeReadOnly &&
      file.handle.Open(file.path, FileOpen::kReadWrite, FileShare::kRead) == kFileOk) {
    obtained = kBlockModeReadWrite;
  } else if (file.handle.Open(file.path, FileOpen::kRead, FileShare::kReadWrite) != kFileOk) {
    return kStorageFailed;
  }
  uint8_t raw[kBlockHeaderSize];
  if (file.handle.ReadAt(0, raw, sizeof raw) != static_cast<int64_t>(sizeof raw)) {
    file.handle.Close();
    return kStorageFailed;
  }
  BlockFileHeader read;
  UnpackBlockFileHeader(raw, read);
  if (ValidateBlockFileHeader(read) != 0) {
    file.handle.Close();
    return kStorageFailed;
  }
  header = read;
  std::copy(std::begin(raw), std::end(raw), file.headerOnDisk.begin());
  file.headerOnDiskKnown = true;
  return obtained;
}

int OpenBlockFile(BlockFile& file, int mode) {
  int r = OpenBlockFile(file, file.header, mode);
  if (r > 0) file.mode = r;
  return r;
}

int CheckBlockFileHeader(const BlockFile& file, int oldVersionTest, int expectedBlockSize) {
  const BlockFileHeader& h = file.header;
  if (std::u16string_view(h.signature) != kBlockFileSignature) return kStorageFailed;
  if (expectedBlockSize > 0 && h.blockSize != expectedBlockSize) return kStorageFailed;
  if (oldVersionTest == 1 && h.blockSize < kMainBlockSizeMin) return 1;
  return 0;
}

const uint8_t* HeldBlockCopy(BlockFile& file, int n) { return BlockCopy(file, n); }

int ReadBlock(BlockFile& file, int n, std::span<uint8_t> buffer) {
  int64_t offset = BlockOffset(file, n);
  if (offset < 0) return kStorageSeekError;
  int length = BlockLength(file, n);
  if (length <= 0 || buffer.size() < static_cast<size_t>(length)) return kStorageFailed;
  return ReadInBlock(file, n, 0, buffer.data(), static_cast<size_t>(length));
}

int WriteBlock(BlockFile& file, int n, std::span<const uint8_t> buffer) {
  int64_t offset = BlockOffset(file, n);
  if (offset < 0) return kStorageSeekError;
  int length = BlockLength(file, n);
  if (length <= 0 || buffer.size() < static_cast<size_t>(length)) return kStorageFailed;
  return WriteInBlock(file, n, 0, buffer.data(), static_cast<size_t>(length));
}

int WriteBlocks(BlockFile& file, std::span<const BlockWrite> writes, size_t* firstFailed) {
  if (firstFailed) *firstFailed = 0;
  if (writes.empty()) return 0;
  if (!file.handle.IsOpen()) return kStorageWriteError;
  if (file.note != nullptr && BeforeDatabaseWrite(*file.note) < 0) return kStorageWriteError;
  std::vector<WritePiece> pieces;
  pieces.reserve(writes.size());
  for (const BlockWrite& w : writes) {
    int64_t offset = BlockOffset(file, w.block);
    int length = BlockLength(file, w.block);
    if (firstFailed) *firstFailed = pieces.size();
    if (offset < 0) return kStorageSeekError;
    if (length <= 0) return kStorageFailed;
    pieces.push_back(WritePiece{offset, w.data, static_cast<size_t>(length)});
  }
  int result = 0;
  size_t from = 0;
  while (from < pieces.size()) {
    size_t whole = from + file.handle.WritePieces(pieces.data() + from, pieces.size() - from);
    for (size_t i = from; i < std::min(whole + 1, pieces.size()); ++i) {
      const bool ok = i < whole;
      if (writes[i].block == 0) {
        file.headerOnDiskKnown = ok && pieces[i].size == kBlockHeaderSize;
        if (file.headerOnDiskKnown) std::copy_n(writes[i].data, kBlockHeaderSize, file.headerOnDisk.begin());
      }
      NoteBlockWrite(file, writes[i].block, 0, writes[i].data, pieces[i].size, ok);
      if (!ok && result == 0) {
        result = kStorageWriteError;
        if (firstFailed) *firstFailed = i;
      }
    }
    if (result < 0) break;  // the writes after a failed one are never tried
    from = whole + 1;
  }
  if (result < 0) NoteFailedWrite(file);
  return result;
}

namespace {

// Packs the header copy into `raw`: true when block 0 may not hold those bytes yet.
bool PackChangedHeader(BlockFile& file, std::array<uint8_t, kBlockHeaderSize>& raw) {
  PackBlockFileHeader(file.header, raw.data());
  return !(file.headerOnDiskKnown && file.IsOpen() && raw == file.headerOnDisk);
}

}  // namespace

bool TakeDeferredHeader(BlockFile& file, std::array<uint8_t, kBlockHeaderSize>& raw) {
  file.deferHeaderWrites = false;
  if (!file.headerWritePending) return false;
  file.headerWritePending = false;
  return PackChangedHeader(file, raw);
}

int WriteBlockFileHeader(BlockFile& file) {
  if (file.deferHeaderWrites) {
    file.headerWritePending = true;
    return 0;
  }
  std::array<uint8_t, kBlockHeaderSize> raw;
  if (!PackChangedHeader(file, raw)) return 0;
  int r = WriteBlock(file, 0, raw);
  if (r == 0 && BlockLength(file, 0) == kBlockHeaderSize) {
    file.headerOnDisk = raw;
    file.headerOnDiskKnown = true;
  }
  return r;
}

int AllocateBlock(BlockFile& file, int reuse) {
  BlockFileHeader& h = file.header;
  if (reuse && h.freeHead != kBlockLinkEnd) {
    int head = h.freeHead;
    if (head < 1 || head > h.blocksInUse) return kStorageFailed;
    int link = ReadBlockLink(file, head);
    if (link < kBlockLinkEnd) return link;
    if (!IsValidLink(file, link) || link == head) return kStorageFailed;
    h.freeHead = static_cast<int16_t>(link);
    if (h.freeCount > 0) --h.freeCount;
    int w = WriteBlockFileHeader(file);
    return w < 0 ? w : head;
  }
  if (h.blocksInUse >= h.maxBlocks) return kStorageFailed;
  ++h.blocksInUse;
  int w = WriteBlockFileHeader(file);
  return w < 0 ? w : h.blocksInUse;
}

int WriteNewBlock(BlockFile& file, std::span<const uint8_t> data, int reuse) {
  if (data.size() < file.header.blockSize) return kStorageFailed;
  BlockFileHeader& h = file.header;
  if (reuse && h.freeHead != kBlockLinkEnd) {
    // A block taken off the free list leaves the list first: a process stopped
    // before its data is written leaves a block that is neither free nor used,
    // never a free list that runs through a block in use.
    int n = AllocateBlock(file, reuse);
    if (n < 0) return n;
    int w = WriteBlock(file, n, data);
    return w < 0 ? w : n;
  }
  // A block from the end of the file is written before the header counts it, so
  // the header never counts a block the file does not hold.
  if (h.blocksInUse >= h.maxBlocks) return kStorageFailed;
  const int n = h.blocksInUse + 1;
  int w = WriteBlock(file, n, data);
  if (w < 0) return w;
  h.blocksInUse = static_cast<int16_t>(n);
  w = WriteBlockFileHeader(file);
  return w < 0 ? w : n;
}

int FreeBlock(BlockFile& file, int n) {
  BlockFileHeader& h = file.header;
  if (n < 1 || n > h.blocksInUse) return kStorageFailed;
  int w = WriteBlockLink(file, n, h.freeHead);
  if (w < 0) return w;
  ++h.freeCount;
  h.freeHead = static_cast<int16_t>(n);
  return WriteBlockFileHeader(file);
}

int ReclaimFreeListHead(BlockFile& file) {
  BlockFileHeader& h = file.header;
  int head = h.freeHead;
  if (head < 1 || head > h.blocksInUse) return kStorageFailed;
  int link = ReadBlockLink(file, head);
  if (!IsValidLink(file, link) || link == head) return kStorageFailed;
  if (WriteBlockLink(file, head, 0) < 0) return kStorageFailed;
  h.freeHead = static_cast<int16_t>(link);
  if (h.freeCount > 0) --h.freeCount;
  if (WriteBlockFileHeader(file) < 0) return kStorageFailed;
  return head;
}

int RotateFreeList(BlockFile& file) {
  BlockFileHeader& h = file.header;
  int head = h.freeHead;
  if (head < 1 || head > h.blocksInUse) return kStorageFailed;
  int second = ReadBlockLink(file, head);
  if (second == kBlockLinkEnd || !IsValidLink(file, second) || second == head) return kStorageFailed;
  // Find the tail; a list longer than the blocks in use is a cycle.
  int tail = second;
  for (int steps = 0;; ++steps) {
    if (steps > h.blocksInUse) return kStorageFailed;
    int next = ReadBlockLink(file, tail);
    if (next == kBlockLinkEnd) break;
    if (!IsValidLink(file, next) || next == head) return kStorageFailed;
    tail = next;
  }
  int16_t oldHeadValue = h.freeHead;
  h.freeHead = static_cast<int16_t>(second);
  if (WriteBlockLink(file, 0, static_cast<int16_t>(second)) < 0) {
    h.freeHead = oldHeadValue;
    return kStorageFailed;
  }
  if (WriteBlockLink(file, tail, static_cast<int16_t>(head)) < 0) return kStorageFailed;
  if (WriteBlockLink(file, head, kBlockLinkEnd) < 0) return kStorageFailed;
  return 0;
}

int ReadBlockLink(BlockFile& file, int n) {
  uint8_t raw[2];
  int r = ReadInBlock(file, n, 0, raw, sizeof raw);
  return r < 0 ? r : LoadInt16(raw);
}

int WriteBlockLink(BlockFile& file, int n, int16_t value) {
  uint8_t raw[2];
  StoreInt16(raw, value);
  return WriteInBlock(file, n, 0, raw, sizeof raw);
}

int ReadBlockHead(BlockFile& file, int n, BlockHead& out) {
  uint8_t raw[6];
  int r = ReadInBlock(file, n, 0, raw, sizeof raw);
  if (r < 0) return r;
  out.link = LoadInt16(raw);
  out.previous = LoadInt16(raw + 2);
  out.next = LoadInt16(raw + 4);
  return 0;
}

int WriteOrderLinks(BlockFile& file, int n, int16_t previous, int16_t next) {
  uint8_t raw[4];
  StoreInt16(raw, previous);
  StoreInt16(raw + 2, next);
  int r = WriteInBlock(file, n, 2, raw, sizeof raw);
  if (r == 0 && n == 0) {
    // Words 1 and 2 of block 0 are the flags bytes and the stored-order head:
    // keep the copy in step so the next header write does not undo them.
    file.header.flags = raw[0];
    file.header.reserved = raw[1];
    file.header.orderHead = next;
  }
  return r;
}

int CreateBlockFile(BlockFile& file, std::span<const uint8_t> blockImage, int replace) {
  if (blockImage.size() < static_cast<size_t>(kBlockHeaderSize)) return kStorageFailed;
  BlockFileHeader h;
  UnpackBlockFileHeader(blockImage.data(), h);
  if (ValidateBlockFileHeader(h) != 0 || blockImage.size() < h.blockSize) return kStorageFailed;
  file.Close();
  if (file.path.empty() || file.path.size() > kMaxPathUnits) return kStorageFailed;
  FileInfo info;
  if (GetFileInfo(file.path, info) == kFileOk) {
    if (!replace) return kStorageFreeNode;  // the name exists: cannot create
    if (!info.is_regular) return kStorageFailed;
    // A file another writer holds (an open database) is never deleted under it.
    File probe;
    if (probe.Open(file.path, FileOpen::kReadWrite, FileShare::kRead) == kFileShareViolation)
      return kStorageFailed;
    probe.Close();
    if (RemoveFile(file.path) != kFileOk) return kStorageFailed;
  }
  if (file.handle.Open(file.path, FileOpen::kCreateNew, FileShare::kRead) != kFileOk)
    return kStorageFreeNode;
  if (file.handle.WriteAt(0, blockImage.data(), h.blockSize) != static_cast<int64_t>(h.blockSize)) {
    file.handle.Close();
    return kStorageWriteError;
  }
  if (file.handle.Flush() != kFileOk) {
    file.handle.Close();
    return kStorageFailed;
  }
  file.header = h;
  std::copy_n(blockImage.begin(), kBlockHeaderSize, file.headerOnDisk.begin());
  file.headerOnDiskKnown = true;
  file.mode = kBlockModeReadWrite;
  return 0;
}

int CreateBlockFile(BlockFile& file, int replace) {
  if (ValidateBlockFileHeader(file.header) != 0) return kStorageFailed;
  std::vector<uint8_t> image(file.header.blockSize, 0);
  PackBlockFileHeader(file.header, image.data());
  return CreateBlockFile(file, image, replace);
}

int OpenOutputFile(BlockFile& file, int how) {
  file.Close();
  if (file.path.empty() || file.path.size() > kMaxPathUnits) return kStorageFailed;
  FileOpen open = how == kOutputCreate ? FileOpen::kCreateAlways : FileOpen::kReadWrite;
  if (how < kOutputCreate || how > kOutputAppend) return kStorageFailed;
  if (file.handle.Open(file.path, open, FileShare::kRead) != kFileOk) return kStorageFailed;
  if (how == kOutputAppend && file.handle.Seek(0, SEEK_END) < 0) {
    file.handle.Close();
    return kStorageFailed;
  }
  file.mode = kBlockModeReadWrite;
  return 0;
}

int FlushBlockFile(BlockFile& file) {
  if (!file.handle.IsOpen()) return kStorageFailed;
  if (file.handle.Flush() == kFileOk) return 0;
  NoteFailedWrite(file);
  return kStorageFailed;
}

}  // namespace qib
