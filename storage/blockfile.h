// Block files: every database file (main, overflow, index), the dictionary, the
// format library and the tag file are files of fixed-size blocks. Block 0 holds the
// 156-byte header below; block N (N >= 1) starts at byte N x block size. Freed
// blocks form a last-in, first-out list linked through the first 16-bit word of
// each block (-1 ends the list; a block in use has 0 there).
//
// Header layout (little-endian, texts UTF-16LE), byte offsets:
//   0 int16  free-list head (-1 empty)       2 uint8 flags (main: 0x01 load order,
//   3 uint8  reserved                          0x02 date on rewrite, 0x04 reselect)
//   4 int16  stored-order head (0 none)      6 int16 free count
//   8 int16  blocks in use                  10 int16 maximum blocks
//  12 uint16 block size                     14 uint16 header size (156)
//  16 3 x int16 sort-key rows               22 int16 sort options
//  24 uint16 index flags                    26 int16 duplicate keys allowed
//  28 int16  key length incl. terminator    30 int16 B-tree root (0 empty)
//  32 9 units creation date "YY/MM/DD"      50 36 units comment (<= 35 characters)
// 122 5 units "3.82"                       132 12 units "QibDataFile"
// 156 .. block end: zero.
//
// Every operation takes the BlockFile first and returns 0 or a positive value on
// success, or -4 (seek), -5 (read), -6 (write), -1 (other failure).
//
// Block copies: a BlockFile whose `cacheBlocks` switch is on (the key index turns
// it on for its files) keeps a copy of every whole block 1.. it reads or writes
// while it is open for writing, and serves later reads of those blocks from
// memory. Writes still go to disk at once; a successful write updates the copy,
// a failed or short one forgets it. Block 0 is never copied. The copies are
// dropped at every open, create and close. Only a writer keeps them: a writable
// open holds the file's writer lock, so no other open can change the blocks
// underneath, while a read-only open reads the disk every time.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/storageconst.h"
#include "storage/writenote.h"
#include "platform/file.h"
#include "platform/largearea.h"

namespace qib {

// Access modes of a BlockFile.
constexpr int kBlockModeReadOnly = 1;     // asked for and obtained: read-only
constexpr int kBlockModeReadWrite = 128;  // obtained: read and write (any mode but 1 asks for it)

// OpenOutputFile ways.
constexpr int kOutputCreate = 0;  // create or truncate
constexpr int kOutputExisting = 1;  // open an existing file
constexpr int kOutputAppend = 2;  // open an existing file at its end

// Block file kinds, for ValidateBlockFileKind.
enum class BlockFileKind {
  kMain,      // records: block size 1024..4096, even; maximum <= 30000
  kOverflow,  // overflow chains: block size = main block size / 2
  kIndex,     // key index or dictionary index: block size = key length x 32 + 70
};

// The in-memory copy of block 0.
struct BlockFileHeader {
  int16_t freeHead = kBlockLinkEnd;  // most recently freed block, -1 none
  uint8_t flags = 0;                 // main file: kMainFlag*
  uint8_t reserved = 0;
  int16_t orderHead = 0;             // main file: first record of the stored order
  int16_t freeCount = 0;             // blocks on the free list
  int16_t blocksInUse = 0;           // highest block number handed out
  int16_t maxBlocks = 0;             // highest block number allowed
  uint16_t blockSize = 0;            // bytes per block
  uint16_t headerSize = kBlockHeaderSize;
  int16_t sortKeys[3] = {0, 0, 0};   // main file: sort-key rows of the stored order
  int16_t sortOptions = 0;           // main file: kSort*
  uint16_t indexFlags = 0;           // main and index file: kIndex*
  int16_t duplicateKeys = 0;         // index file: 1 when a key may repeat
  int16_t keyLength = 0;             // main and index file: 20 or 26
  int16_t root = 0;                  // index file: root node, 0 empty tree
  char16_t date[kHdrDateUnits] = {};           // "YY/MM/DD"
  char16_t comment[kHdrCommentUnits] = {};     // at most 35 characters
  char16_t version[kHdrVersionUnits] = {};     // "3.82"
  char16_t signature[kHdrSignatureUnits] = {}; // "QibDataFile"
};

// Writes the header into the first 156 bytes of `out` (needs at least 156 bytes).
void PackBlockFileHeader(const BlockFileHeader& header, uint8_t* out);
// Reads a header from 156 bytes. Texts are cut at their room with a terminator.
void UnpackBlockFileHeader(const uint8_t* in, BlockFileHeader& header);
// A header for a new file: free head -1, header size 156, today's date, the
// version and the signature; everything else 0.
BlockFileHeader NewBlockFileHeader(uint16_t blockSize, int16_t maxBlocks);
// The sizes and counts every block file must have before its blocks can be
// addressed: header size 156, block size 156..32768, maximum 1..32766, blocks in
// use and free count 0..maximum. 0 or -1.
int ValidateBlockFileHeader(const BlockFileHeader& header);
// The sizes of one file kind: main block size even and 1024..4096 with maximum
// <= 30000; overflow block size = mainBlockSize / 2; index key length 2..26 and
// block size = key length x 32 + 70. 0 or -1.
int ValidateBlockFileKind(const BlockFileHeader& header, BlockFileKind kind, int mainBlockSize = 0);

// Copies of whole blocks by block number, held in one run of memory.
class BlockCopies {
 public:
  bool empty() const { return held_.empty(); }
  size_t size() const { return held_.size(); }  // block numbers with room, held or not
  // The copy of block n, or nullptr when not held.
  uint8_t* Find(int n, size_t blockSize) {
    if (n < 0 || static_cast<size_t>(n) >= held_.size() || !held_[static_cast<size_t>(n)] || blockSize != blockSize_)
      return nullptr;
    return bytes_.data() + static_cast<size_t>(n) * blockSize_;
  }
  // Holds a copy of block n. `mostBlocks` is the highest block number the file
  // may reach: room for that many is set aside at the first copy (the memory is
  // taken only as blocks are copied), so that the copies never move as the file grows.
  // When the room cannot be had, block n is simply not held (it is read from disk).
  void Keep(int n, const uint8_t* block, size_t blockSize, size_t mostBlocks);
  void Forget(int n) {
    if (n >= 0 && static_cast<size_t>(n) < held_.size()) held_[static_cast<size_t>(n)] = false;
  }
  void Clear() {
    bytes_ = LargeArea();
    std::vector<bool>().swap(held_);
    blockSize_ = 0;
  }

 private:
  LargeArea bytes_;  // held_.size() blocks of blockSize_ bytes
  std::vector<bool> held_;
  size_t blockSize_ = 0;
};

// An open (or closed) block file.
struct BlockFile {
  File handle;                    // closed while the file is not open
  int32_t mode = kBlockModeReadWrite;  // before opening: asked for; after: 1 or 128
  int64_t fileSize = 0;           // filled by GetFileStatus when a caller asks for it
  std::u16string path;            // at most 259 units
  BlockFileHeader header;         // the in-memory header copy
  // The 156 bytes block 0 is known to hold through this handle (read at open,
  // or last written by WriteBlockFileHeader), so that writing an unchanged header
  // again costs no system call. Forgotten at every other write that reaches block 0.
  std::array<uint8_t, kBlockHeaderSize> headerOnDisk{};
  bool headerOnDiskKnown = false;
  // While set, WriteBlockFileHeader only notes that the header is to be written;
  // TakeDeferredHeader hands it over for a run of block writes (the key index's
  // per-record upkeep, an overflow chain).
  bool deferHeaderWrites = false;
  bool headerWritePending = false;
  // Keep copies of whole blocks while open for writing (see the top of this
  // header). Every transfer of such a file must go through the functions below,
  // never through `handle` directly.
  bool cacheBlocks = false;
  // The copies by block number; an empty entry is a block not held.
  BlockCopies blockCopies;
  // The write note of the database the file belongs to (storage/writenote.h):
  // every write of a block goes through BeforeDatabaseWrite first. None for files
  // of other kinds.
  WriteNote* note = nullptr;
  // A write or sync of this file that fails marks the note's index out of step
  // (set for index files: a failed index write leaves keys missing).
  bool failureMarksIndex = false;

  bool IsOpen() const { return handle.IsOpen(); }
  void Close() {
    handle.Close();
    headerOnDiskKnown = false;
    DropBlockCopies();
  }
  void DropBlockCopies() { blockCopies.Clear(); }
};

// The file status of a block file's path (GetFileStatus, core/fileutil.h), storing
// the size found in its file-size field.
int GetFileStatus(BlockFile& file, int mode);

// Sets the path; -1 (path left unchanged) when it is longer than 259 units.
int SetBlockFilePath(BlockFile& file, std::u16string_view path);

// Opens file.path. Mode 1 opens read-only; any other mode opens read-write with a
// writer lock and falls back to read-only when that fails. Reads block 0 into
// `header` and checks it (ValidateBlockFileHeader). Returns 1 (read-only) or 128
// (read-write); -1 when the file cannot be opened, block 0 cannot be read or the
// header is not usable (the file is then closed). The caller stores the result as
// the access mode.
int OpenBlockFile(BlockFile& file, BlockFileHeader& header, int mode);
// The same, reading into the file's own header copy, and storing the mode.
int OpenBlockFile(BlockFile& file, int mode);

// -1 when the signature is not exactly "QibDataFile" or expectedBlockSize > 0 and
// the block size differs; else 1 when oldVersionTest is 1 and the block size is
// below 1024; else 0.
int CheckBlockFileHeader(const BlockFile& file, int oldVersionTest, int expectedBlockSize);

// Reads or writes block n (n x block size). Block 0 is the header size (156
// bytes). The buffer must hold the length; a smaller one gives -1. 0, -4, -5, -6.
int ReadBlock(BlockFile& file, int n, std::span<uint8_t> buffer);
int WriteBlock(BlockFile& file, int n, std::span<const uint8_t> buffer);
// The copy of whole block n the file holds (see the top of this header), or
// nullptr; valid until the next write, open or close of the file.
const uint8_t* HeldBlockCopy(BlockFile& file, int n);
// Writes the header copy into block 0 (no write when block 0 is known to hold
// exactly those bytes already). With deferHeaderWrites set it only notes the write.
int WriteBlockFileHeader(BlockFile& file);
// One whole-block write of WriteBlocks: block n (0 = the header) from `data`.
struct BlockWrite {
  int block = 0;
  const uint8_t* data = nullptr;
};
// Writes the blocks in the order given, as that many WriteBlock calls would, but
// with as few system calls as the file layer allows (File::WritePieces). The
// writes stop at the first one that fails, leaving the blocks after it untouched,
// since a run of writes is ordered so that each write relies on those before it;
// the result is 0 or that failure, whose position in `writes` goes to
// `firstFailed` when given.
int WriteBlocks(BlockFile& file, std::span<const BlockWrite> writes, size_t* firstFailed = nullptr);
// Ends deferred header writes without writing: true when a write was noted and
// block 0 may not hold the header yet, with the header's bytes in `raw` for the
// caller to write (WriteBlocks, block 0).
bool TakeDeferredHeader(BlockFile& file, std::array<uint8_t, kBlockHeaderSize>& raw);

// Takes a block: with reuse and a non-empty free list the head (its link word
// becomes the head); otherwise blocks in use + 1, -1 past the maximum (nothing
// changed). Writes the header; the block itself is not written. The block number,
// or a negative code.
int AllocateBlock(BlockFile& file, int reuse);
// Takes a block as AllocateBlock does and writes `data` (one block) into it; the
// block number or negative. A block from the end of the file is written before
// the header that counts it; one from the free list leaves the list (header)
// before it is written. Either way a process stopped in between leaves at worst a
// block that is neither free nor counted as used, never a counted block the file
// does not hold.
int WriteNewBlock(BlockFile& file, std::span<const uint8_t> data, int reuse);
// Puts block n on the free list (its link word gets the old head). 0 or negative.
int FreeBlock(BlockFile& file, int n);
// Takes the free-list head back into use (link word 0). The block number or -1.
int ReclaimFreeListHead(BlockFile& file);
// Moves the free-list head to the tail. 0; -1 with fewer than two blocks on the
// list or when a link on the way cannot be read or is out of range.
int RotateFreeList(BlockFile& file);

// The link word of block n, or -4/-5 (-1 for a block number out of range).
int ReadBlockLink(BlockFile& file, int n);
// Writes the link word of block n. 0, -4, -6 (-1 out of range).
int WriteBlockLink(BlockFile& file, int n, int16_t value);
// The first three words of block n: link, previous, next (stored-order links).
struct BlockHead {
  int16_t link = 0;
  int16_t previous = 0;
  int16_t next = 0;
};
int ReadBlockHead(BlockFile& file, int n, BlockHead& out);
// Writes words 1 and 2 of block n (the stored-order links). 0, -4, -6.
int WriteOrderLinks(BlockFile& file, int n, int16_t previous, int16_t next);

// Creates file.path holding exactly one block: the header copy followed by zeros
// (header.blockSize bytes). With replace 1 an existing plain file is deleted first
// (a folder or unusable name gives -1); with replace 0 an existing file makes it
// fail (-2). -2 when the file cannot be created, -6 on a short write (the file is
// closed), -1 when the flush fails; 0 with the file left open read-write.
int CreateBlockFile(BlockFile& file, int replace);
// Creates the file from a caller's block image (its first 156 bytes are the header,
// block size taken from it); the header copy becomes the image's header.
int CreateBlockFile(BlockFile& file, std::span<const uint8_t> blockImage, int replace);

// Opens file.path as a plain output file, read-write, others may read: 0 create or
// truncate, 1 existing file, 2 existing file positioned at its end. 0 or -1.
int OpenOutputFile(BlockFile& file, int how);

// Flushes the file to disk. 0 or -1.
int FlushBlockFile(BlockFile& file);

// Little-endian field access over byte buffers, shared by the storage code.
inline int16_t LoadInt16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline uint16_t LoadUint16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void StoreInt16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

}  // namespace qib
