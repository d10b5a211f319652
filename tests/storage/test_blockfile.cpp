// Block files on disk: the exact bytes of a new header, the free list after frees
// and a rotation, allocation limits, sharing, damaged headers refused, and block
// copies that always agree with the disk.
#include "storage/blockfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "storage_test_util.h"

namespace qib {
namespace {

using testing::StorageTest;

class BlockFileTest : public StorageTest {
 protected:
  // A file of `blocks` zeroed blocks in use after the header.
  void MakeFile(BlockFile& f, const char* name, uint16_t blockSize, int16_t maxBlocks, int blocks) {
    ASSERT_EQ(SetBlockFilePath(f, Path(name)), 0);
    f.header = NewBlockFileHeader(blockSize, maxBlocks);
    ASSERT_EQ(CreateBlockFile(f, 1), 0);
    std::vector<uint8_t> zero(blockSize, 0);
    for (int i = 1; i <= blocks; ++i) ASSERT_EQ(WriteNewBlock(f, zero, 0), i);
  }
  // Opens a file made earlier; the mode obtained or -1.
  int OpenExisting(BlockFile& f, const char* name, int mode) {
    if (SetBlockFilePath(f, Path(name)) != 0) return -1;
    return OpenBlockFile(f, mode);
  }
};

TEST_F(BlockFileTest, NewMainHeaderBytes) {
  BlockFile f;
  ASSERT_EQ(SetBlockFilePath(f, Path("Main.qib")), 0);
  f.header = NewBlockFileHeader(kMainBlockSizeLarge, kMainMaxBlocks);
  std::u16string comment = u"文献 comment";
  std::copy(comment.begin(), comment.end(), f.header.comment);
  ASSERT_EQ(CreateBlockFile(f, 0), 0);
  EXPECT_EQ(f.mode, kBlockModeReadWrite);
  f.Close();

  std::vector<uint8_t> b = ReadBytes(Native("Main.qib"));
  ASSERT_EQ(b.size(), 4096u);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(b[10], 0x30);
  EXPECT_EQ(b[11], 0x75);
  EXPECT_EQ(b[12], 0x00);
  EXPECT_EQ(b[13], 0x10);
  EXPECT_EQ(b[14], 0x9C);
  EXPECT_EQ(b[15], 0x00);
  EXPECT_EQ(TextAt(b, 32, 9), u"24/05/01");
  EXPECT_EQ(TextAt(b, 50, 36), comment);
  EXPECT_EQ(TextAt(b, 122, 5), u"3.82");
  EXPECT_EQ(TextAt(b, 132, 12), u"QibDataFile");
  // Every other byte is zero: the terminators, the unused fields and the rest of the block.
  for (size_t i = 0; i < b.size(); ++i) {
    bool date = i >= 32 && i < 32 + 16;
    bool commentBytes = i >= 50 && i < 50 + 2 * comment.size();
    bool version = i >= 122 && i < 130;
    bool signature = i >= 132 && i < 154;
    bool fixed = i < 2 || (i >= 10 && i < 16);
    if (!date && !commentBytes && !version && !signature && !fixed) {
      ASSERT_EQ(b[i], 0) << "byte " << i;
    }
  }
  // The file reopens with the same header.
  BlockFile g;
  EXPECT_EQ(OpenExisting(g, "Main.qib", kBlockModeReadWrite), kBlockModeReadWrite);
  EXPECT_EQ(g.header.blockSize, 4096);
  EXPECT_EQ(g.header.maxBlocks, 30000);
  EXPECT_EQ(g.header.blocksInUse, 0);
  EXPECT_EQ(g.header.freeHead, -1);
  EXPECT_EQ(CheckBlockFileHeader(g, 1, 0), 0);
  EXPECT_EQ(ValidateBlockFileKind(g.header, BlockFileKind::kMain), 0);
}

TEST_F(BlockFileTest, FreeListAfterFreesAndRotation) {
  BlockFile f;
  MakeFile(f, "List.ovf", 1024, kOverflowMaxBlocks, 10);
  ASSERT_EQ(FreeBlock(f, 5), 0);
  ASSERT_EQ(FreeBlock(f, 9), 0);
  ASSERT_EQ(FreeBlock(f, 7), 0);
  std::vector<uint8_t> b = ReadBytes(Native("List.ovf"));
  ASSERT_EQ(b.size(), 11u * 1024);
  EXPECT_EQ(b[0], 0x07);
  EXPECT_EQ(b[1], 0x00);
  EXPECT_EQ(b[6], 0x03);
  EXPECT_EQ(b[7], 0x00);
  EXPECT_EQ(Word(b, 7 * 1024), 9);
  EXPECT_EQ(Word(b, 9 * 1024), 5);
  EXPECT_EQ(b[5 * 1024], 0xFF);
  EXPECT_EQ(b[5 * 1024 + 1], 0xFF);

  ASSERT_EQ(RotateFreeList(f), 0);
  b = ReadBytes(Native("List.ovf"));
  EXPECT_EQ(Word(b, 0), 9);
  EXPECT_EQ(f.header.freeHead, 9);
  EXPECT_EQ(Word(b, 6), 3);
  EXPECT_EQ(Word(b, 9 * 1024), 5);
  EXPECT_EQ(Word(b, 5 * 1024), 7);
  EXPECT_EQ(b[7 * 1024], 0xFF);
  EXPECT_EQ(b[7 * 1024 + 1], 0xFF);

  // Taking the blocks back follows the list 9, 5, 7.
  EXPECT_EQ(AllocateBlock(f, 1), 9);
  EXPECT_EQ(ReclaimFreeListHead(f), 5);
  EXPECT_EQ(ReadBlockLink(f, 5), 0);
  EXPECT_EQ(f.header.freeHead, 7);
  EXPECT_EQ(f.header.freeCount, 1);
  // A one-block list cannot rotate and the file stays byte for byte as it was.
  std::vector<uint8_t> before = ReadBytes(Native("List.ovf"));
  EXPECT_EQ(RotateFreeList(f), -1);
  EXPECT_EQ(ReadBytes(Native("List.ovf")), before);
  // Without reuse a new block comes from the end.
  EXPECT_EQ(AllocateBlock(f, 0), 11);
}

TEST_F(BlockFileTest, AllocationAtTheMaximumChangesNothing) {
  BlockFile f;
  MakeFile(f, "Full.qib", 2048, 3, 3);
  std::vector<uint8_t> before = ReadBytes(Native("Full.qib"));
  BlockFileHeader copy = f.header;
  EXPECT_EQ(AllocateBlock(f, 0), -1);
  EXPECT_EQ(AllocateBlock(f, 1), -1);  // reuse with an empty list also grows
  EXPECT_EQ(f.header.blocksInUse, copy.blocksInUse);
  EXPECT_EQ(ReadBytes(Native("Full.qib")), before);
  std::vector<uint8_t> data(2048, 0);
  EXPECT_EQ(WriteNewBlock(f, data, 0), -1);
}

TEST_F(BlockFileTest, HeaderChecks) {
  BlockFile f;
  MakeFile(f, "Sig.qib", 2048, kMainMaxBlocks, 0);
  f.Close();
  BlockFile g;
  ASSERT_EQ(OpenExisting(g, "Sig.qib", 1), 1);
  EXPECT_EQ(CheckBlockFileHeader(g, 1, 0), 0);
  EXPECT_EQ(CheckBlockFileHeader(g, 0, 2048), 0);
  EXPECT_EQ(CheckBlockFileHeader(g, 0, 4096), -1);
  g.Close();

  // The signature is compared case-sensitively.
  Patch16(Native("Sig.qib"), 134, u'I');
  Patch16(Native("Sig.qib"), 136, u'B');
  ASSERT_EQ(OpenBlockFile(g, 1), 1);
  EXPECT_EQ(CheckBlockFileHeader(g, 1, 0), -1);
  g.Close();

  // An old main file with 512-byte blocks passes the signature and is reported old.
  BlockFile old;
  MakeFile(old, "Old.qib", 512, kMainMaxBlocks, 2);
  old.Close();
  BlockFile h;
  ASSERT_EQ(OpenExisting(h, "Old.qib", 1), 1);
  EXPECT_EQ(CheckBlockFileHeader(h, 1, 0), 1);
  EXPECT_EQ(CheckBlockFileHeader(h, 0, 0), 0);
  EXPECT_EQ(ValidateBlockFileKind(h.header, BlockFileKind::kMain), -1);
}

TEST_F(BlockFileTest, SecondWriterFallsBackToReadOnly) {
  BlockFile f;
  MakeFile(f, "Shared.qib", 2048, kMainMaxBlocks, 1);
  BlockFile g;
  EXPECT_EQ(OpenExisting(g, "Shared.qib", kBlockModeReadWrite), kBlockModeReadOnly);
  EXPECT_EQ(g.mode, kBlockModeReadOnly);
  std::vector<uint8_t> data(2048, 1);
  EXPECT_LT(WriteBlock(g, 1, data), 0);  // a read-only handle cannot write
  // A file held by a writer is not replaced under it.
  BlockFile h;
  ASSERT_EQ(SetBlockFilePath(h, Path("Shared.qib")), 0);
  h.header = NewBlockFileHeader(2048, kMainMaxBlocks);
  EXPECT_EQ(CreateBlockFile(h, 1), -1);
  f.Close();
  g.Close();
  EXPECT_EQ(OpenBlockFile(g, kBlockModeReadWrite), kBlockModeReadWrite);
}

TEST_F(BlockFileTest, CreateRules) {
  BlockFile f;
  MakeFile(f, "Exists.qib", 2048, kMainMaxBlocks, 2);
  f.Close();
  BlockFile g;
  ASSERT_EQ(SetBlockFilePath(g, Path("Exists.qib")), 0);
  g.header = NewBlockFileHeader(2048, kMainMaxBlocks);
  EXPECT_EQ(CreateBlockFile(g, 0), -2);
  EXPECT_EQ(ReadBytes(Native("Exists.qib")).size(), 3u * 2048);
  EXPECT_EQ(CreateBlockFile(g, 1), 0);
  EXPECT_EQ(ReadBytes(Native("Exists.qib")).size(), 2048u);
  g.Close();
  // A folder of that name is never replaced.
  std::filesystem::create_directory(dir_ / "Folder.qib");
  BlockFile d;
  ASSERT_EQ(SetBlockFilePath(d, Path("Folder.qib")), 0);
  d.header = NewBlockFileHeader(2048, kMainMaxBlocks);
  EXPECT_EQ(CreateBlockFile(d, 1), -1);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "Folder.qib"));
}

TEST_F(BlockFileTest, LongPathsAreRefused) {
  std::u16string base = Path("");
  std::u16string longPath = base + std::u16string(260 - base.size(), u'a');
  ASSERT_EQ(longPath.size(), 260u);
  BlockFile f;
  EXPECT_EQ(SetBlockFilePath(f, longPath), -1);
  EXPECT_TRUE(f.path.empty());
  f.path = longPath;  // set around the check: every operation still refuses it
  f.header = NewBlockFileHeader(2048, kMainMaxBlocks);
  EXPECT_EQ(CreateBlockFile(f, 1), -1);
  EXPECT_EQ(OpenBlockFile(f, 1), -1);
  EXPECT_EQ(OpenOutputFile(f, kOutputCreate), -1);
  std::u16string fits = longPath.substr(0, 259);
  EXPECT_EQ(SetBlockFilePath(f, fits), 0);
}

TEST_F(BlockFileTest, DamagedHeadersAreRefused) {
  struct Case {
    const char* name;
    size_t offset;
    int value;
  } cases[] = {
      {"block size 0", kHdrBlockSize, 0},
      {"block size below the header", kHdrBlockSize, 100},
      {"block size above 32 KB", kHdrBlockSize, 40000},
      {"header size", kHdrHeaderSize, 160},
      {"maximum 0", kHdrMaxBlocks, 0},
      {"maximum negative", kHdrMaxBlocks, -5},
      {"blocks in use above the maximum", kHdrBlocksInUse, 30001},
      {"blocks in use negative", kHdrBlocksInUse, -2},
      {"free count negative", kHdrFreeCount, -1},
      {"free count above the maximum", kHdrFreeCount, 30001},
  };
  BlockFile f;
  MakeFile(f, "Good.qib", 2048, kMainMaxBlocks, 2);
  f.Close();
  std::vector<uint8_t> good = ReadBytes(Native("Good.qib"));
  for (const Case& c : cases) {
    WriteBytes(Native("Bad.qib"), good);
    Patch16(Native("Bad.qib"), c.offset, c.value);
    BlockFile g;
    EXPECT_EQ(OpenExisting(g, "Bad.qib", kBlockModeReadWrite), -1) << c.name;
    EXPECT_FALSE(g.IsOpen()) << c.name;
  }
  // A file shorter than its header is refused too.
  WriteBytes(Native("Short.qib"), std::vector<uint8_t>(good.begin(), good.begin() + 100));
  BlockFile s;
  EXPECT_EQ(OpenExisting(s, "Short.qib", 1), -1);
}

TEST_F(BlockFileTest, KindChecks) {
  BlockFileHeader h = NewBlockFileHeader(2048, kMainMaxBlocks);
  EXPECT_EQ(ValidateBlockFileKind(h, BlockFileKind::kMain), 0);
  h.blockSize = 2047;
  EXPECT_EQ(ValidateBlockFileKind(h, BlockFileKind::kMain), -1);
  h.blockSize = 8192;
  EXPECT_EQ(ValidateBlockFileKind(h, BlockFileKind::kMain), -1);
  h.blockSize = 1024;
  EXPECT_EQ(ValidateBlockFileKind(h, BlockFileKind::kMain), 0);
  h.maxBlocks = 30001;
  EXPECT_EQ(ValidateBlockFileKind(h, BlockFileKind::kMain), -1);

  BlockFileHeader o = NewBlockFileHeader(1024, kOverflowMaxBlocks);
  EXPECT_EQ(ValidateBlockFileKind(o, BlockFileKind::kOverflow, 2048), 0);
  EXPECT_EQ(ValidateBlockFileKind(o, BlockFileKind::kOverflow, 4096), -1);

  BlockFileHeader x = NewBlockFileHeader(710, kIndexMaxBlocks);
  x.keyLength = 20;
  EXPECT_EQ(ValidateBlockFileKind(x, BlockFileKind::kIndex), 0);
  x.keyLength = 26;
  EXPECT_EQ(ValidateBlockFileKind(x, BlockFileKind::kIndex), -1);
  x.blockSize = 902;
  EXPECT_EQ(ValidateBlockFileKind(x, BlockFileKind::kIndex), 0);
  x.keyLength = 27;
  x.blockSize = static_cast<uint16_t>(IndexBlockSize(27));
  EXPECT_EQ(ValidateBlockFileKind(x, BlockFileKind::kIndex), -1);
}

TEST_F(BlockFileTest, DamagedFreeListsStopSafely) {
  BlockFile f;
  MakeFile(f, "Loop.ovf", 1024, kOverflowMaxBlocks, 6);
  ASSERT_EQ(FreeBlock(f, 2), 0);
  ASSERT_EQ(FreeBlock(f, 4), 0);
  ASSERT_EQ(FreeBlock(f, 6), 0);
  // 6 -> 4 -> 2 -> 4: a cycle. Rotation finds no tail and changes nothing.
  ASSERT_EQ(WriteBlockLink(f, 2, 4), 0);
  std::vector<uint8_t> before = ReadBytes(Native("Loop.ovf"));
  EXPECT_EQ(RotateFreeList(f), -1);
  EXPECT_EQ(ReadBytes(Native("Loop.ovf")), before);
  // A link past the blocks in use is refused by allocation and reclaim.
  ASSERT_EQ(WriteBlockLink(f, 6, 900), 0);
  EXPECT_EQ(AllocateBlock(f, 1), -1);
  EXPECT_EQ(ReclaimFreeListHead(f), -1);
  EXPECT_EQ(f.header.freeHead, 6);
  // A head out of range is refused too.
  f.header.freeHead = 77;
  EXPECT_EQ(ReclaimFreeListHead(f), -1);
  EXPECT_EQ(RotateFreeList(f), -1);
  EXPECT_EQ(AllocateBlock(f, 1), -1);
  EXPECT_EQ(FreeBlock(f, 0), -1);
  EXPECT_EQ(FreeBlock(f, 7), -1);
  // Reading a block past the end of the file is a short read.
  std::vector<uint8_t> data(1024);
  EXPECT_EQ(ReadBlock(f, 20, data), -5);
  EXPECT_EQ(ReadBlock(f, -1, data), -4);
  std::vector<uint8_t> small(10);
  EXPECT_EQ(ReadBlock(f, 1, small), -1);
}

TEST_F(BlockFileTest, OrderLinksAndBlockHead) {
  BlockFile f;
  MakeFile(f, "Order.qib", 2048, kMainMaxBlocks, 3);
  ASSERT_EQ(WriteOrderLinks(f, 2, 1, 3), 0);
  BlockHead head;
  ASSERT_EQ(ReadBlockHead(f, 2, head), 0);
  EXPECT_EQ(head.link, 0);
  EXPECT_EQ(head.previous, 1);
  EXPECT_EQ(head.next, 3);
  // On block 0 the two words are the flags bytes and the stored-order head.
  ASSERT_EQ(WriteOrderLinks(f, 0, kMainFlagLoadOrder, 2), 0);
  EXPECT_EQ(f.header.orderHead, 2);
  EXPECT_EQ(f.header.flags, kMainFlagLoadOrder);
  ASSERT_EQ(WriteBlockFileHeader(f), 0);
  std::vector<uint8_t> b = ReadBytes(Native("Order.qib"));
  EXPECT_EQ(b[2], 0x01);
  EXPECT_EQ(Word(b, 4), 2);
}

TEST_F(BlockFileTest, OutputFileModes) {
  BlockFile f;
  ASSERT_EQ(SetBlockFilePath(f, Path("out.prt")), 0);
  EXPECT_EQ(OpenOutputFile(f, kOutputExisting), -1);
  ASSERT_EQ(OpenOutputFile(f, kOutputCreate), 0);
  ASSERT_EQ(f.handle.Write("abc", 3), 3);
  f.Close();
  ASSERT_EQ(OpenOutputFile(f, kOutputAppend), 0);
  ASSERT_EQ(f.handle.Write("de", 2), 2);
  f.Close();
  std::vector<uint8_t> b = ReadBytes(Native("out.prt"));
  EXPECT_EQ(std::string(b.begin(), b.end()), "abcde");
  ASSERT_EQ(OpenOutputFile(f, kOutputCreate), 0);
  f.Close();
  EXPECT_TRUE(ReadBytes(Native("out.prt")).empty());
}

// An unchanged header is not written again, but any other write into block 0
// (a link word, the order links) makes the next header write reach the disk.
TEST_F(BlockFileTest, HeaderWritesFollowEveryChangeOfBlockZero) {
  BlockFile f;
  MakeFile(f, "Head.ovf", 1024, kOverflowMaxBlocks, 3);
  ASSERT_EQ(WriteBlockFileHeader(f), 0);
  std::vector<uint8_t> good = ReadBytes(Native("Head.ovf"));
  // Damage block 0 behind the copy's back through the link-word writer.
  ASSERT_EQ(WriteBlockLink(f, 0, 2), 0);
  ASSERT_EQ(Word(ReadBytes(Native("Head.ovf")), 0), 2);
  ASSERT_EQ(WriteBlockFileHeader(f), 0);
  EXPECT_EQ(ReadBytes(Native("Head.ovf")), good);
  // The same through the order-link writer, which keeps the copy in step.
  ASSERT_EQ(WriteOrderLinks(f, 0, 0x0401, 3), 0);
  ASSERT_EQ(WriteBlockFileHeader(f), 0);
  std::vector<uint8_t> b = ReadBytes(Native("Head.ovf"));
  EXPECT_EQ(b[2], 0x01);
  EXPECT_EQ(b[3], 0x04);
  EXPECT_EQ(Word(b, 4), 3);
  // After a reopen the header read from disk is the known one; a change is written.
  f.Close();
  ASSERT_EQ(OpenExisting(f, "Head.ovf", kBlockModeReadWrite), kBlockModeReadWrite);
  ++f.header.freeCount;
  ASSERT_EQ(WriteBlockFileHeader(f), 0);
  EXPECT_EQ(Word(ReadBytes(Native("Head.ovf")), 6), 1);
}

// ---- Block copies ----

class BlockCopyTest : public BlockFileTest {
 protected:
  static constexpr uint16_t kSize = 710;  // an index block of key length 20

  // A block of recognisable bytes, link word 0.
  static std::vector<uint8_t> Pattern(int seed) {
    std::vector<uint8_t> b(kSize);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 7);
    b[0] = b[1] = 0;
    return b;
  }
  // Every block 1..in use, whole and in parts, reads as the disk holds it.
  void ExpectBlocksMatchDisk(BlockFile& f, const char* name, const char* step) {
    std::vector<uint8_t> disk = ReadBytes(Native(name));
    std::vector<uint8_t> block(kSize);
    for (int n = 1; n <= f.header.blocksInUse; ++n) {
      size_t at = static_cast<size_t>(n) * kSize;
      if (disk.size() < at + kSize) {
        EXPECT_EQ(ReadBlock(f, n, block), -5) << step << " block " << n;
        continue;
      }
      ASSERT_EQ(ReadBlock(f, n, block), 0) << step << " block " << n;
      EXPECT_TRUE(std::equal(block.begin(), block.end(), disk.begin() + at)) << step << " block " << n;
      EXPECT_EQ(ReadBlockLink(f, n), Word(disk, at)) << step << " block " << n;
      BlockHead head;
      ASSERT_EQ(ReadBlockHead(f, n, head), 0);
      EXPECT_EQ(head.previous, Word(disk, at + 2)) << step << " block " << n;
      EXPECT_EQ(head.next, Word(disk, at + 4)) << step << " block " << n;
    }
  }
  // Writes, frees, reuse, rotation, reclaim, link and order-link writes, a block
  // allocated but never written, and a reopen; after each step every read agrees
  // with the disk. Returns the file's bytes at the end.
  std::vector<uint8_t> RunScript(const char* name, bool copies) {
    BlockFile f;
    f.cacheBlocks = copies;
    MakeFile(f, name, kSize, kIndexMaxBlocks, 0);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(WriteNewBlock(f, Pattern(i), 1), i);
    ExpectBlocksMatchDisk(f, name, "written");
    EXPECT_EQ(!f.blockCopies.empty(), copies);
    EXPECT_EQ(FreeBlock(f, 5), 0);
    EXPECT_EQ(FreeBlock(f, 9), 0);
    EXPECT_EQ(FreeBlock(f, 7), 0);
    ExpectBlocksMatchDisk(f, name, "freed");
    EXPECT_EQ(RotateFreeList(f), 0);
    ExpectBlocksMatchDisk(f, name, "rotated");
    EXPECT_EQ(ReadBlockLink(f, 9), 5);
    EXPECT_EQ(ReadBlockLink(f, 7), -1);
    // Reuse hands out the head without writing it: it still holds its old link.
    EXPECT_EQ(AllocateBlock(f, 1), 9);
    EXPECT_EQ(ReadBlockLink(f, 9), 5);
    ExpectBlocksMatchDisk(f, name, "reallocated");
    EXPECT_EQ(WriteBlock(f, 9, Pattern(90)), 0);
    ExpectBlocksMatchDisk(f, name, "rewritten");
    EXPECT_EQ(ReclaimFreeListHead(f), 5);
    EXPECT_EQ(ReadBlockLink(f, 5), 0);
    ExpectBlocksMatchDisk(f, name, "reclaimed");
    EXPECT_EQ(WriteOrderLinks(f, 3, 11, 12), 0);
    EXPECT_EQ(WriteBlockLink(f, 2, 4), 0);
    EXPECT_EQ(WriteBlockLink(f, 4, -1), 0);
    ExpectBlocksMatchDisk(f, name, "links");
    EXPECT_EQ(WriteNewBlock(f, Pattern(110), 1), 7);  // the last free block
    EXPECT_EQ(AllocateBlock(f, 1), 11);               // past the end, not written
    ExpectBlocksMatchDisk(f, name, "grown");
    f.Close();
    EXPECT_TRUE(f.blockCopies.empty());
    EXPECT_EQ(OpenBlockFile(f, kBlockModeReadWrite), kBlockModeReadWrite);
    ExpectBlocksMatchDisk(f, name, "reopened");
    f.Close();
    return ReadBytes(Native(name));
  }
};

TEST_F(BlockCopyTest, CopiesAgreeWithTheDiskAndLeaveTheSameBytes) {
  std::vector<uint8_t> with = RunScript("With.idx", true);
  std::vector<uint8_t> without = RunScript("Without.idx", false);
  EXPECT_EQ(with.size(), 11u * kSize);
  EXPECT_EQ(with, without);
}

// A write that stops halfway leaves new bytes before the stop and old ones after
// it; the held copy must not hide that.
TEST_F(BlockCopyTest, AShortWriteForgetsTheCopy) {
  BlockFile f;
  f.cacheBlocks = true;
  MakeFile(f, "Short.idx", kSize, kIndexMaxBlocks, 0);
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(WriteNewBlock(f, Pattern(i), 1), i);
  std::vector<uint8_t> fresh(kSize, 0xAB);
  fresh[0] = fresh[1] = 0;
  // The file may not be written past byte 100 of block 3.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limit = saved;
  limit.rlim_cur = 3 * kSize + 100;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  int written = WriteBlock(f, 3, fresh);
  int linked = WriteBlockLink(f, 3, 1);  // within the limit: reaches the disk
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(written, -6);
  EXPECT_EQ(linked, 0);
  std::vector<uint8_t> block(kSize);
  ASSERT_EQ(ReadBlock(f, 3, block), 0);
  EXPECT_EQ(Word(block, 0), 1);
  EXPECT_EQ(block[99], 0xAB);
  EXPECT_EQ(block[100], Pattern(3)[100]);
  ExpectBlocksMatchDisk(f, "Short.idx", "short write");
}

// A run of block writes leaves the bytes the same writes one by one leave; a
// block that cannot be written stops the run, the ones after it left as they
// were, and no held copy claims what the disk lacks.
TEST_F(BlockCopyTest, BlockRunsWriteLikeSingleWrites) {
  for (bool copies : {true, false}) {
    SCOPED_TRACE(copies ? "with copies" : "without copies");
    BlockFile run, single;
    run.cacheBlocks = single.cacheBlocks = copies;
    MakeFile(run, "Run.idx", kSize, kIndexMaxBlocks, 4);
    MakeFile(single, "Single.idx", kSize, kIndexMaxBlocks, 4);
    for (BlockFile* f : {&run, &single}) {
      f->header.blocksInUse = 6;
      f->header.root = 5;
    }
    std::array<uint8_t, kBlockHeaderSize> header;
    PackBlockFileHeader(run.header, header.data());
    const std::vector<uint8_t> a = Pattern(51), b = Pattern(52), c = Pattern(53), d = Pattern(54);
    const BlockWrite writes[] = {{6, a.data()}, {5, b.data()}, {0, header.data()}, {2, c.data()}, {5, d.data()}};
    EXPECT_EQ(WriteBlocks(run, writes), 0);
    for (const BlockWrite& w : writes) {
      if (w.block == 0) ASSERT_EQ(WriteBlockFileHeader(single), 0);
      else ASSERT_EQ(WriteBlock(single, w.block, std::span<const uint8_t>(w.data, kSize)), 0);
    }
    ExpectBlocksMatchDisk(run, "Run.idx", "run");
    // An unchanged header is known to be on disk: writing it again costs nothing.
    EXPECT_TRUE(run.headerOnDiskKnown);
    run.Close();
    single.Close();
    EXPECT_EQ(ReadBytes(Native("Run.idx")), ReadBytes(Native("Single.idx")));

    // The file may not grow past block 7: block 9 fails, the blocks after it stay.
    ASSERT_EQ(OpenExisting(run, "Run.idx", kBlockModeReadWrite), kBlockModeReadWrite);
    run.header.blocksInUse = 9;
    std::vector<uint8_t> block(kSize);
    ASSERT_EQ(ReadBlock(run, 3, block), 0);  // held, when copies are kept
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = 8 * kSize;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::vector<uint8_t> e = Pattern(61), f = Pattern(62);
    const BlockWrite failing[] = {{3, e.data()}, {9, f.data()}, {1, f.data()}};
    std::vector<uint8_t> firstBefore(kSize);
    ASSERT_EQ(ReadBlock(run, 1, firstBefore), 0);
    size_t failedAt = 0;
    int result = WriteBlocks(run, failing, &failedAt);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, -6);
    EXPECT_EQ(failedAt, 1u);
    ASSERT_EQ(ReadBlock(run, 3, block), 0);
    EXPECT_EQ(block, e);
    ASSERT_EQ(ReadBlock(run, 1, block), 0);
    EXPECT_EQ(block, firstBefore) << "a write after the failed one was tried";
    EXPECT_NE(ReadBlock(run, 9, block), 0) << "a block the disk lacks reads as written";
    run.Close();
  }
}

TEST_F(BlockCopyTest, ReadersCreateAndReopenSeeTheDisk) {
  BlockFile f;
  f.cacheBlocks = true;
  MakeFile(f, "Seen.idx", kSize, kIndexMaxBlocks, 0);
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(WriteNewBlock(f, Pattern(i), 1), i);
  // A second open gets read access only: it keeps no copies and sees every write.
  BlockFile reader;
  reader.cacheBlocks = true;
  ASSERT_EQ(OpenExisting(reader, "Seen.idx", kBlockModeReadWrite), kBlockModeReadOnly);
  std::vector<uint8_t> block(kSize);
  ASSERT_EQ(ReadBlock(reader, 2, block), 0);
  ASSERT_EQ(WriteBlockLink(f, 2, 3), 0);
  EXPECT_EQ(ReadBlockLink(reader, 2), 3);
  ASSERT_EQ(WriteOrderLinks(f, 2, 7, 8), 0);
  ASSERT_EQ(ReadBlock(reader, 2, block), 0);
  EXPECT_EQ(Word(block, 2), 7);
  EXPECT_TRUE(reader.blockCopies.empty());
  reader.Close();
  // Changed from outside while closed: the reopened file reads the change.
  f.Close();
  Patch16(Native("Seen.idx"), 2 * kSize + 4, 0x1234);
  ASSERT_EQ(OpenExisting(f, "Seen.idx", kBlockModeReadWrite), kBlockModeReadWrite);
  ASSERT_EQ(ReadBlock(f, 2, block), 0);
  EXPECT_EQ(Word(block, 4), 0x1234);
  // A file created anew under the same name holds no blocks, whatever was held.
  f.header = NewBlockFileHeader(kSize, kIndexMaxBlocks);
  f.header.blocksInUse = 3;
  ASSERT_EQ(CreateBlockFile(f, 1), 0);
  EXPECT_EQ(ReadBlock(f, 2, block), -5);
  EXPECT_EQ(ReadBlockLink(f, 2), -5);
}

}  // namespace
}  // namespace qib

namespace qib {
namespace {

// The copies are only a cache: when the room for them cannot be had, a block is
// simply not held, and one held before stays as it was.
TEST(BlockCopies, RoomThatCannotBeHadHoldsNothing) {
  const std::vector<uint8_t> block(1024, 7);
  BlockCopies copies;
  copies.Keep(3, block.data(), block.size(), 10);
  ASSERT_NE(copies.Find(3, block.size()), nullptr);
  // Room for far more blocks than the address space has, and for more bytes than
  // a size can count.
  copies.Keep(40, block.data(), block.size(), size_t{1} << 40);
  EXPECT_EQ(copies.Find(40, block.size()), nullptr);
  copies.Keep(40, block.data(), block.size(), SIZE_MAX / 512);
  EXPECT_EQ(copies.Find(40, block.size()), nullptr);
  ASSERT_NE(copies.Find(3, block.size()), nullptr);
  EXPECT_EQ(copies.Find(3, block.size())[1023], 7);
  BlockCopies none;
  none.Keep(1, block.data(), block.size(), size_t{1} << 40);
  EXPECT_EQ(none.Find(1, block.size()), nullptr);
}

}  // namespace
}  // namespace qib
