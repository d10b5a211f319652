// The key index B-tree on disk: node bytes after inserts, borrow and merge on
// delete, search and walk, the shared cache with two files, damaged nodes, and
// the block copies below the node cache.
#include "storage/keyindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <utility>

#include "platform/collate.h"
#include "storage_test_util.h"

namespace qib {
namespace {

using testing::StorageTest;
using Entries = std::vector<std::pair<std::u16string, int>>;

// Builds the key "K" plus a two-digit number and keeps only its first three characters, so the
// keys sort in number order for the values 0 to 99 that this file passes.
std::u16string K(int i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "K%02d", i);
  return std::u16string(buf, buf + 3);
}

// The fixture gives every index one node cache, so an index a test makes shares that cache with
// every other index it makes unless another cache is passed in.
class KeyIndexTest : public StorageTest {
 protected:
  // Creates the index with the authors, keywords and verify flags at the given key length; a
  // nonzero `duplicates` lets equal keys with different records in, and zero refuses them, as the
  // Unique.idx checks show.
  void Create(IndexFile& ix, const char* name, int keyLength = 20, int duplicates = 1, NodeCache* cache = nullptr) {
    ASSERT_EQ(SetBlockFilePath(ix.file, Path(name)), 0);
    PrepareIndexFile(ix, cache ? *cache : cache_);
    ASSERT_EQ(CreateIndexFile(ix, kIndexAuthors | kIndexKeywords | kIndexVerify, keyLength, duplicates), 0);
  }
  void Reopen(IndexFile& ix, const char* name) {
    // The struct is reset before the open, so nothing held in memory from the last session can
    // answer for the file; the open gives a positive result on success.
    CloseIndexFile(ix);
    ix = IndexFile{};
    ASSERT_EQ(SetBlockFilePath(ix.file, Path(name)), 0);
    PrepareIndexFile(ix, cache_);
    ASSERT_GT(OpenIndexFile(ix), 0);
  }
  // NextIndexKey gives the record number of each entry in turn and a value of 0 or less when the
  // walk ends or fails, so a damaged tree gives a short list here.
  static Entries Walk(IndexFile& ix) {
    Entries out;
    ResetIndexWalk(ix);
    std::u16string key;
    for (int r; (r = NextIndexKey(ix, key)) > 0;) out.emplace_back(key, r);
    return out;
  }
  // Walks from the largest key down and then reverses the list, so the result can be compared
  // directly with Walk.
  static Entries WalkBack(IndexFile& ix) {
    Entries out;
    ResetIndexWalk(ix);
    std::u16string key;
    for (int r; (r = PreviousIndexKey(ix, key)) > 0;) out.emplace_back(key, r);
    std::reverse(out.begin(), out.end());
    return out;
  }
  // Node bytes of block n.
  struct RawNode {
    int link, count, leftmost;
    std::vector<std::tuple<int, int, std::u16string>> entries;
  };
  // A block holds kl*32+70 bytes, which is 710 at key length 20, and block 0 is the header. A node
  // is a link word, a count word and the leftmost child word, then `count` entries of 4+2*kl bytes
  // each: the record, the right-hand child and kl UTF-16 units of key.
  RawNode Node(const std::vector<uint8_t>& b, int n, int kl = 20) {
    size_t base = static_cast<size_t>(n) * (kl * 32 + 70);
    RawNode node{Word(b, base), Word(b, base + 2), Word(b, base + 4), {}};
    for (int i = 0; i < node.count; ++i) {
      size_t p = base + 6 + i * (4 + 2 * kl);
      node.entries.emplace_back(Word(b, p), Word(b, p + 2), TextAt(b, p + 4, kl));
    }
    return node;
  }
  // Bytes after the last entry of block n up to the block end are zero.
  bool ZeroTail(const std::vector<uint8_t>& b, int n, int kl = 20) {
    // The tail starts after the last entry the count word claims, so a node that shrank must have
    // had its old entries zeroed for this to hold.
    size_t bs = kl * 32 + 70, base = n * bs;
    size_t from = base + 6 + Word(b, base + 2) * (4 + 2 * kl);
    return std::all_of(b.begin() + from, b.begin() + base + bs, [](uint8_t v) { return v == 0; });
  }
  // Fresh opens of A.idx and B.idx read the given entries from disk: nothing
  // reached the wrong file.
  void ExpectReopenedWalks(IndexFile& a, IndexFile& b, const Entries& ea, const Entries& eb) {
    Reopen(a, "A.idx");
    Reopen(b, "B.idx");
    EXPECT_EQ(Walk(a), ea);
    EXPECT_EQ(Walk(b), eb);
  }
  // The bytes of a new, empty index file (key length 20) grown to `blocks` blocks,
  // for a test to lay out nodes by hand.
  std::vector<uint8_t> EmptyIndexBytes(const char* name, int blocks) {
    // The file is grown with zero bytes to `blocks` blocks, so every node a test does not write by
    // hand reads as empty.
    IndexFile ix;
    Create(ix, name);
    CloseIndexFile(ix);
    std::vector<uint8_t> b = ReadBytes(Native(name));
    b.resize(static_cast<size_t>(blocks) * IndexBlockSize(20), 0);
    return b;
  }
  // Writes words low byte first, the order Word reads them in.
  static void Put16(std::vector<uint8_t>& b, size_t offset, int value) {
    b[offset] = static_cast<uint8_t>(value & 0xFF);
    b[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  }
  void InsertK(IndexFile& ix, int from, int to) {
    for (int i = from; i <= to; ++i) ASSERT_GE(InsertIndexKey(ix, K(i), i), 0) << i;
  }

  NodeCache cache_;
};

// Sixteen keys fill one node. The seventeenth splits it: K01 to K08 stay in block 1, K10 to K17
// move to the new block 2, and the middle key K09 goes up into a new root in block 3.
TEST_F(KeyIndexTest, SeventeenKeysSplitTheRoot) {
  IndexFile ix;
  Create(ix, "Split.idx");
  EXPECT_EQ(InsertIndexKey(ix, K(1), 1), 1);  // the first key makes the root
  InsertK(ix, 2, 16);
  // The result 1 goes with the new root block this insert made; inserts that leave the root in
  // place give 0 elsewhere in this file.
  EXPECT_EQ(InsertIndexKey(ix, K(17), 17), 1);
  EXPECT_EQ(ix.root, 3);
  EXPECT_EQ(ix.file.header.blocksInUse, 3);
  std::vector<uint8_t> b = ReadBytes(Native("Split.idx"));
  // Four blocks of 710 bytes each: the header and three nodes.
  ASSERT_EQ(b.size(), 2840u);
  // In the header, offset 8 holds the blocks in use, offset 12 the block size and offset 28 the
  // key length.
  EXPECT_EQ(Word(b, 30), 3);  // root in the header
  EXPECT_EQ(Word(b, 8), 3);
  EXPECT_EQ(Word(b, 12), 710);
  EXPECT_EQ(Word(b, 28), 20);

  RawNode root = Node(b, 3);
  EXPECT_EQ(root.link, 0);
  EXPECT_EQ(root.count, 1);
  EXPECT_EQ(root.leftmost, 1);
  ASSERT_EQ(root.entries.size(), 1u);
  // The root's single entry is record 9, key K09, with block 2 as the child to its right; block 1
  // is its leftmost child.
  EXPECT_EQ(root.entries[0], std::make_tuple(9, 2, std::u16string(u"K09")));
  // Reads the root's link and count words straight from 3*710 and 3*710+2, apart from Node.
  EXPECT_EQ(Word(b, 2130), 0);
  EXPECT_EQ(Word(b, 2132), 1);
  RawNode left = Node(b, 1), right = Node(b, 2);
  ASSERT_EQ(left.count, 8);
  ASSERT_EQ(right.count, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(left.entries[i], std::make_tuple(i + 1, 0, K(i + 1)));
    EXPECT_EQ(right.entries[i], std::make_tuple(i + 10, 0, K(i + 10)));
  }
  EXPECT_EQ(left.leftmost, 0);
  EXPECT_TRUE(ZeroTail(b, 1));
  EXPECT_TRUE(ZeroTail(b, 2));
  EXPECT_TRUE(ZeroTail(b, 3));
  // Each key is zero-filled to the key length.
  size_t key0 = 710 + 6 + 4;
  // key0 is the first key of block 1: its text "K01" takes 6 bytes, and the remaining bytes of its
  // 40-byte field are zero.
  EXPECT_TRUE(std::all_of(b.begin() + key0 + 6, b.begin() + key0 + 40, [](uint8_t v) { return v == 0; }));
}

TEST_F(KeyIndexTest, DuplicateKeysAndCaseInsensitiveFind) {
  IndexFile ix;
  Create(ix, "Dup.idx");
  EXPECT_EQ(InsertIndexKey(ix, u"Smith J", 9), 1);
  // A second record under the same key is taken and gives 0, while "smith j" for record 5 matches
  // the entry already there when case is ignored and is refused with -1.
  EXPECT_EQ(InsertIndexKey(ix, u"Smith J", 5), 0);
  EXPECT_EQ(InsertIndexKey(ix, u"smith j", 5), -1);
  // Equal keys walk in record order, so record 5 comes before record 9 though it went in second.
  EXPECT_EQ(Walk(ix), (Entries{{u"Smith J", 5}, {u"Smith J", 9}}));
  std::u16string key = u"SMITH J";
  // The search ignores case and writes the stored spelling back into `key`.
  EXPECT_EQ(FindIndexKey(ix, key), 5);
  EXPECT_EQ(key, u"Smith J");
  // The walk stays on the entry found.
  EXPECT_EQ(NextIndexKey(ix, key), 9);

  IndexFile unique;
  Create(unique, "Unique.idx", 20, 0);
  EXPECT_EQ(InsertIndexKey(unique, u"Nature", 3), 1);
  // With duplicates off, a key that matches one already there when case is ignored is refused
  // whatever the record.
  EXPECT_EQ(InsertIndexKey(unique, u"NATURE", 4), -1);
  EXPECT_EQ(InsertIndexKey(unique, u"Nature", 3), -1);
}

// After K01 goes, the left leaf holds 7 keys, below the minimum of 8. Its neighbour holds exactly
// 8 and has none to lend, so the two merge with K09 into 16 keys in block 1, the empty root is
// dropped, and the result 1 marks the change of root.
TEST_F(KeyIndexTest, DeleteMergesAndDropsTheRoot) {
  IndexFile ix;
  Create(ix, "Merge.idx");
  InsertK(ix, 1, 17);
  EXPECT_EQ(DeleteIndexKey(ix, K(1), 1), 1);
  EXPECT_EQ(ix.root, 1);
  std::vector<uint8_t> b = ReadBytes(Native("Merge.idx"));
  EXPECT_EQ(Word(b, 30), 1);
  // Header word 0 is the head of the free list and word 6 its length; each freed block links to
  // the next in its own first word, and -1 ends the list.
  EXPECT_EQ(Word(b, 0), 3);  // free list 3 -> 2 -> end: the right-hand node went first
  EXPECT_EQ(Word(b, 6), 2);
  EXPECT_EQ(Word(b, 3 * 710), 2);
  EXPECT_EQ(Word(b, 2 * 710), -1);
  RawNode root = Node(b, 1);
  ASSERT_EQ(root.count, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(root.entries[i], std::make_tuple(i + 2, 0, K(i + 2)));
  // The freed blocks are reused, the most recently freed first.
  InsertK(ix, 18, 18);
  // The split takes block 3 first, as the new right-hand node, and then block 2 for the new root,
  // so the file does not grow.
  EXPECT_EQ(ix.root, 2);
  EXPECT_EQ(ix.file.header.blocksInUse, 3);
}

// Inserting K18 and K19 leaves the right leaf with 10 keys. Deleting K01 leaves the left with 7,
// so K09 comes down from the root to the end of the left leaf and K10 goes up: left K02 to K09,
// right K11 to K19.
TEST_F(KeyIndexTest, DeleteBorrowsFromTheRightNeighbour) {
  IndexFile ix;
  Create(ix, "BorrowRight.idx");
  InsertK(ix, 1, 19);
  EXPECT_EQ(DeleteIndexKey(ix, K(1), 1), 0);
  std::vector<uint8_t> b = ReadBytes(Native("BorrowRight.idx"));
  RawNode root = Node(b, 3), left = Node(b, 1), right = Node(b, 2);
  ASSERT_EQ(root.count, 1);
  EXPECT_EQ(root.entries[0], std::make_tuple(10, 2, K(10)));
  ASSERT_EQ(left.count, 8);
  EXPECT_EQ(std::get<2>(left.entries.front()), K(2));
  EXPECT_EQ(std::get<2>(left.entries.back()), K(9));
  ASSERT_EQ(right.count, 9);
  EXPECT_EQ(std::get<2>(right.entries.front()), K(11));
  EXPECT_TRUE(ZeroTail(b, 2));
}

// K05a and K05b sort inside K01 to K08, giving the left leaf 10 keys. Deleting K17 leaves the
// right leaf with 7, so K08, the last on the left, goes up and K09 comes down to the front of the
// right leaf.
TEST_F(KeyIndexTest, DeleteBorrowsFromTheLeftNeighbour) {
  IndexFile ix;
  Create(ix, "BorrowLeft.idx");
  InsertK(ix, 1, 17);
  ASSERT_EQ(InsertIndexKey(ix, u"K05a", 30), 0);
  ASSERT_EQ(InsertIndexKey(ix, u"K05b", 31), 0);
  EXPECT_EQ(DeleteIndexKey(ix, K(17), 17), 0);
  std::vector<uint8_t> b = ReadBytes(Native("BorrowLeft.idx"));
  RawNode root = Node(b, 3), left = Node(b, 1), right = Node(b, 2);
  EXPECT_EQ(root.entries[0], std::make_tuple(8, 2, K(8)));
  ASSERT_EQ(left.count, 9);
  EXPECT_EQ(std::get<2>(left.entries.back()), K(7));
  ASSERT_EQ(right.count, 8);
  // Once K09 sits in a leaf its child word is 0.
  EXPECT_EQ(right.entries.front(), std::make_tuple(9, 0, K(9)));
  EXPECT_EQ(std::get<2>(right.entries.back()), K(16));
  EXPECT_TRUE(ZeroTail(b, 1));
}

// The last child has no right-hand neighbour, so when it drops to 7 it merges into the leaf on its
// left; block 2 and then the root block 3 are freed, leaving 3 at the head of the list.
TEST_F(KeyIndexTest, DeleteFromTheLastChildMergesLeftAndFreesTheRightNode) {
  IndexFile ix;
  Create(ix, "MergeLeft.idx");
  InsertK(ix, 1, 17);
  EXPECT_EQ(DeleteIndexKey(ix, K(17), 17), 1);
  std::vector<uint8_t> b = ReadBytes(Native("MergeLeft.idx"));
  EXPECT_EQ(ix.root, 1);
  EXPECT_EQ(Word(b, 0), 3);
  EXPECT_EQ(Word(b, 3 * 710), 2);
  EXPECT_EQ(Node(b, 1).count, 16);
}

// K09 sits in the root, so it is replaced by its predecessor K08 from the left leaf. That leaves
// the left leaf with 7, and it borrows from the right as in the tests above, so the root ends at
// K10.
TEST_F(KeyIndexTest, DeleteFromAnInnerNodeTakesThePredecessor) {
  IndexFile ix;
  Create(ix, "Inner.idx");
  InsertK(ix, 1, 19);
  EXPECT_EQ(DeleteIndexKey(ix, K(9), 9), 0);
  std::vector<uint8_t> b = ReadBytes(Native("Inner.idx"));
  // K08 moved up and the left leaf borrowed K08's place back from the right.
  RawNode root = Node(b, 3);
  EXPECT_EQ(std::get<2>(root.entries[0]), K(10));
  EXPECT_EQ(std::get<1>(root.entries[0]), 2);
  Entries all = Walk(ix);
  ASSERT_EQ(all.size(), 18u);
  EXPECT_EQ(std::find(all.begin(), all.end(), std::make_pair(K(9), 9)), all.end());
}

TEST_F(KeyIndexTest, EdgeCases) {
  IndexFile ix;
  Create(ix, "Edge.idx");
  // The empty key gets its own error code, not the -1 a refused key gets.
  EXPECT_EQ(InsertIndexKey(ix, u"", 1), kIndexEmptyKey);
  EXPECT_EQ(DeleteIndexKey(ix, u"none", 1), -1);  // empty tree
  InsertK(ix, 1, 3);
  EXPECT_EQ(DeleteIndexKey(ix, K(2), 9), -1);     // key present, other record
  EXPECT_EQ(DeleteIndexKey(ix, u"K99", 2), -1);
  // At key length 20 a key keeps 19 units, since the last unit of the field holds the terminator.
  std::u16string longKey = u"ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters
  ASSERT_EQ(InsertIndexKey(ix, longKey, 7), 0);
  std::u16string key = longKey;  // the search cuts it the same way
  EXPECT_EQ(FindIndexKey(ix, key), 7);
  EXPECT_EQ(key, longKey.substr(0, 19));
  // The delete cuts the long key the same way, so it still finds the stored entry.
  EXPECT_EQ(DeleteIndexKey(ix, longKey, 7), 0);
  // Past the last key the walk ends, then starts again from the smallest.
  ResetIndexWalk(ix);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(NextIndexKey(ix, key), i);
  // The call after the last key gives 0, and the next call starts again at the smallest key.
  EXPECT_EQ(NextIndexKey(ix, key), 0);
  EXPECT_EQ(NextIndexKey(ix, key), 1);
  EXPECT_EQ(key, K(1));
  // At-or-after and absent keys.
  key = u"k015";
  EXPECT_EQ(FindIndexKeyAtOrAfter(ix, key), 2);
  EXPECT_EQ(key, K(2));
  key = u"K015";
  EXPECT_EQ(FindIndexKey(ix, key), 0);
  // "Z" sorts after every key, so there is nothing at or after it.
  key = u"Z";
  EXPECT_EQ(FindIndexKeyAtOrAfter(ix, key), 0);
  // Key length 26 keeps 25 characters.
  IndexFile wide;
  Create(wide, "Wide.idx", 26);
  // 26*32+70 = 902.
  EXPECT_EQ(wide.file.header.blockSize, 902);
  ASSERT_EQ(InsertIndexKey(wide, longKey + u"Z", 1), 1);
  EXPECT_EQ(Walk(wide), (Entries{{longKey, 1}}));
}

TEST_F(KeyIndexTest, KeyOrderFollowsTheCollation) {
  IndexFile ix;
  Create(ix, "Order.idx");
  // The keys mix cases, digits, punctuation, full-width letters and Japanese scripts; the test
  // checks the walk only against CompareTextNoCase, plus that both keys that begin with "!" come
  // first.
  std::vector<std::u16string> keys = {u"smith", u"!J9812_45-67", u"456", u"45-67", u"Ａｂｃ", u"abc",
                                      u"co-op", u"coop", u"山田", u"やまだ", u"ヤマダ", u"Zeta", u"!_98Smith J"};
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_GE(InsertIndexKey(ix, keys[i], static_cast<int>(i + 1)), 0);
  Entries all = Walk(ix);
  ASSERT_EQ(all.size(), keys.size());
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(CompareTextNoCase(all[i - 1].first, all[i].first), 0);
  EXPECT_EQ(all[0].first[0], u'!');
  EXPECT_EQ(all[1].first[0], u'!');
  EXPECT_EQ(WalkBack(ix), all);
}

TEST_F(KeyIndexTest, ManyKeysStayOrderedThroughInsertsAndDeletes) {
  IndexFile ix;
  Create(ix, "Many.idx");
  // A fixed seed makes the run repeatable. Only 700 names serve 3000 records, so many keys repeat.
  std::mt19937 rng(7);
  std::set<std::pair<std::u16string, int>> expected;
  std::vector<std::pair<std::u16string, int>> inserted;
  for (int i = 1; i <= 3000; ++i) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "Author%04u X", static_cast<unsigned>(rng() % 700));
    std::u16string key(buf, buf + std::strlen(buf));
    int r = InsertIndexKey(ix, key, i);
    ASSERT_GE(r, 0);
    expected.emplace(key, i);
    inserted.emplace_back(key, i);
  }
  std::shuffle(inserted.begin(), inserted.end(), rng);
  // Deletes 1800 entries, half of them plus 300, in shuffled order.
  for (size_t i = 0; i < inserted.size() / 2 + 300; ++i) {
    ASSERT_GE(DeleteIndexKey(ix, inserted[i].first, inserted[i].second), 0) << i;
    expected.erase(inserted[i]);
  }
  Entries all = Walk(ix);
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 1; i < all.size(); ++i) {
    int c = CompareTextNoCase(all[i - 1].first, all[i].first);
    // Entries are ordered by key and then by record, and no entry may repeat.
    EXPECT_TRUE(c < 0 || (c == 0 && all[i - 1].second < all[i].second));
  }
  EXPECT_EQ(WalkBack(ix), all);
  // Every node but the root holds 8 to 16 entries, and the file reads the same after reopening.
  std::vector<uint8_t> b = ReadBytes(Native("Many.idx"));
  std::set<int> freeBlocks;
  // Follows the free list from header word 0 and stops at -1; the cap of 40000 ends the loop
  // should the list turn back on itself. The number found must match the header count in word 6.
  for (int n = Word(b, 0); n != -1 && freeBlocks.size() < 40000; n = Word(b, n * 710)) freeBlocks.insert(n);
  EXPECT_EQ(static_cast<int>(freeBlocks.size()), Word(b, 6));
  // Every block from 1 to the blocks in use is either free, the root, or a node with between 8 and
  // 16 entries.
  for (int n = 1; n <= Word(b, 8); ++n) {
    if (freeBlocks.count(n) || n == ix.root) continue;
    int count = Word(b, n * 710 + 2);
    EXPECT_GE(count, 8) << n;
    EXPECT_LE(count, 16) << n;
  }
  Reopen(ix, "Many.idx");
  EXPECT_EQ(Walk(ix), all);
  // Delete everything: the tree ends empty.
  for (const auto& e : expected) ASSERT_GE(DeleteIndexKey(ix, e.first, e.second), 0);
  // A tree with no entries has root 0.
  EXPECT_EQ(ix.root, 0);
  EXPECT_TRUE(Walk(ix).empty());
}

// Both files use block numbers from 1 up through the one cache. The keys are disjoint, K01 to K40
// against K51 to K90, so a node served from the wrong file would show in the walks.
TEST_F(KeyIndexTest, TwoIndexesWithEqualFlagsShareTheCacheSafely) {
  IndexFile a, b;
  Create(a, "A.idx");
  Create(b, "B.idx");
  ASSERT_EQ(a.indexFlags, b.indexFlags);
  for (int i = 1; i <= 40; ++i) {
    ASSERT_GE(InsertIndexKey(a, K(i), i), 0);
    ASSERT_GE(InsertIndexKey(b, K(i + 50), i), 0);
  }
  Entries wa = Walk(a), wb = Walk(b);
  ASSERT_EQ(wa.size(), 40u);
  ASSERT_EQ(wb.size(), 40u);
  EXPECT_EQ(wa.front().first, K(1));
  EXPECT_EQ(wb.front().first, K(51));
  ExpectReopenedWalks(a, b, wa, wb);
}

TEST_F(KeyIndexTest, DamagedNodesGiveErrors) {
  IndexFile ix;
  Create(ix, "Good.idx");
  InsertK(ix, 1, 17);
  CloseIndexFile(ix);
  std::vector<uint8_t> good = ReadBytes(Native("Good.idx"));
  // The root is block 3, as in the split test. Each case below changes one word in a copy of the
  // good file.
  const int kRoot = 3 * 710;
  struct Case {
    const char* name;
    size_t offset;
    int value;
    int openResult;  // -1 when the open itself refuses the file
  } cases[] = {
      {"count 17", 1 * 710 + 2, 17, 1},
      {"count negative", 1 * 710 + 2, -3, 1},
      {"child points at its node", kRoot + 4, 3, 1},
      {"child beyond the blocks in use", kRoot + 4, 9, 1},
      {"child negative", kRoot + 6 + 2, -4, 1},
      {"leaf with a child", 1 * 710 + 6 + 2, 2, 1},
      {"node on the free list", 1 * 710, 5, 1},
      {"key length 27", 28, 27, -1},
      {"key length 0", 28, 0, -1},
      {"root beyond the blocks in use", 30, 4, -1},
      {"block size not kl x 32 + 70", 12, 720, -1},
  };
  for (const Case& c : cases) {
    WriteBytes(Native("Bad.idx"), good);
    Patch16(Native("Bad.idx"), c.offset, c.value);
    IndexFile bad;
    ASSERT_EQ(SetBlockFilePath(bad.file, Path("Bad.idx")), 0);
    PrepareIndexFile(bad, cache_);
    int opened = OpenIndexFile(bad);
    if (c.openResult < 0) {
      EXPECT_EQ(opened, -1) << c.name;
      continue;
    }
    ASSERT_GT(opened, 0) << c.name;
    std::u16string key;
    int worst = 0;
    ResetIndexWalk(bad);
    // The walk is capped at 40 steps, more than the 17 good entries, so a walk that ended cleanly
    // leaves `worst` at 0 and fails the check.
    for (int i = 0; i < 40; ++i) {
      int r = NextIndexKey(bad, key);
      if (r <= 0) {
        worst = r;
        break;
      }
    }
    EXPECT_LT(worst, 0) << c.name;
    // The find, insert and delete below must each give a negative result.
    key = K(1);
    EXPECT_LT(FindIndexKey(bad, key), 0) << c.name;
    EXPECT_LT(InsertIndexKey(bad, u"K00", 99), 0) << c.name;
    EXPECT_LT(DeleteIndexKey(bad, K(1), 1), 0) << c.name;
    CloseIndexFile(bad);
  }
}

// A node written again holds each key as its units up to the terminator and
// zeros to the key length: stray units a file holds after a terminator, or in the
// last unit of the key field, are not carried over.
TEST_F(KeyIndexTest, RewrittenNodesHoldKeysUpToTheirTerminators) {
  IndexFile ix;
  Create(ix, "Keys.idx");
  const std::u16string longest = u"ABCDEFGHIJKLMNOPQRS";  // key length 20: 19 units and the terminator
  ASSERT_GE(InsertIndexKey(ix, u"K01", 1), 0);
  ASSERT_GE(InsertIndexKey(ix, longest + u"TUV", 2), 0);  // cut to 19 units
  ASSERT_GE(InsertIndexKey(ix, u"Zed", 3), 0);
  CloseIndexFile(ix);
  // Each entry is 4+2*20 = 44 bytes, so `leaf + 6 + entry` is the second entry of block 1.
  const size_t leaf = 1 * 710, entry = 4 + 2 * 20;
  // Entries in key order: K01, ABC... sorts first.
  std::vector<uint8_t> b = ReadBytes(Native("Keys.idx"));
  ASSERT_EQ(Node(b, 1).entries.size(), 3u);
  ASSERT_EQ(std::get<2>(Node(b, 1).entries[0]), longest);
  // K01 now sits second. Its units 0 to 2 hold "K01" and unit 3 the terminator; units 4 to 18 get
  // stray 'x' units.
  for (size_t unit = 4; unit < 19; ++unit) Put16(b, leaf + 6 + entry + 4 + 2 * unit, u'x');  // after "K01\0"
  // Unit 19 of the first entry is where the terminator of a 19-unit key sits.
  Put16(b, leaf + 6 + 4 + 2 * 19, u'Z');  // the last unit of the longest key
  WriteBytes(Native("Keys.idx"), b);

  Reopen(ix, "Keys.idx");
  // Inserting M makes the leaf be written again, which brings the patched entries back out of the
  // file.
  ASSERT_GE(InsertIndexKey(ix, u"M", 4), 0);  // the leaf is written again
  CloseIndexFile(ix);
  b = ReadBytes(Native("Keys.idx"));
  RawNode node = Node(b, 1);
  ASSERT_EQ(node.entries.size(), 4u);
  EXPECT_EQ(std::get<2>(node.entries[0]), longest);
  EXPECT_EQ(std::get<2>(node.entries[1]), u"K01");
  EXPECT_EQ(std::get<2>(node.entries[2]), u"M");
  // After the rewrite, everything after "K01" in its field reads as zero, up to unit 19.
  for (size_t unit = 3; unit < 20; ++unit) EXPECT_EQ(Word(b, leaf + 6 + entry + 4 + 2 * unit), 0) << unit;
  EXPECT_EQ(Word(b, leaf + 6 + 4 + 2 * 19), 0);
  EXPECT_TRUE(ZeroTail(b, 1));
}

TEST_F(KeyIndexTest, CyclesAndDeepChainsStopAtTheDepthLimit) {
  // 21 one-entry nodes, each the leftmost child of the one before: too deep.
  const int kl = 20, bs = 710, levels = 21;
  std::vector<uint8_t> b = EmptyIndexBytes("Deep.idx", levels + 1);
  auto put = [&](size_t off, int v) { Put16(b, off, v); };
  for (int n = 1; n <= levels; ++n) {
    size_t base = static_cast<size_t>(n) * bs;
    put(base + 2, 1);
    put(base + 4, n < levels ? n + 1 : 0);
    put(base + 6, n);
    put(base + 8, n < levels ? n + 1 : 0);
    put(base + 10, u'A' + n);
  }
  // Header word 8, the blocks in use, gets 21, and word 30, the root, gets block 1.
  put(8, levels);
  put(30, 1);
  WriteBytes(Native("Deep.idx"), b);
  IndexFile deep;
  ASSERT_EQ(SetBlockFilePath(deep.file, Path("Deep.idx")), 0);
  PrepareIndexFile(deep, cache_);
  // The open checks only the header, so it succeeds; each operation must then fail while it goes
  // down the chain.
  ASSERT_GT(OpenIndexFile(deep), 0);
  std::u16string key;
  EXPECT_LT(NextIndexKey(deep, key), 0);
  EXPECT_LT(PreviousIndexKey(deep, key), 0);
  EXPECT_LT(InsertIndexKey(deep, u"A", 1), 0);
  EXPECT_LT(DeleteIndexKey(deep, u"Z", 1), 0);
  key = u"B";
  EXPECT_LT(FindIndexKey(deep, key), 0);
  CloseIndexFile(deep);

  // A child that points back at the root: a cycle, caught by the same limit.
  put(static_cast<size_t>(2) * bs + 4, 1);
  put(static_cast<size_t>(2) * bs + 8, 1);
  put(8, 2);
  b.resize(3 * bs);
  WriteBytes(Native("Deep.idx"), b);
  IndexFile cyc;
  ASSERT_EQ(SetBlockFilePath(cyc.file, Path("Deep.idx")), 0);
  PrepareIndexFile(cyc, cache_);
  ASSERT_GT(OpenIndexFile(cyc), 0);
  EXPECT_LT(NextIndexKey(cyc, key), 0);
  EXPECT_LT(InsertIndexKey(cyc, u"A", 1), 0);
  (void)kl;
}

TEST_F(KeyIndexTest, InnerNodesSharingOneChildEndTheWalkAtOnce) {
  // Five levels of 16 entries whose children are all the next block: each node
  // passes its own checks, but a walk would meet the same subtrees 17^4 times.
  const int kl = 20, bs = 710, levels = 5;
  std::vector<uint8_t> b = EmptyIndexBytes("Shared.idx", levels + 1);
  auto put = [&](size_t off, int v) { Put16(b, off, v); };
  for (int n = 1; n <= levels; ++n) {
    size_t base = static_cast<size_t>(n) * bs;
    int child = n < levels ? n + 1 : 0;
    put(base + 2, 16);
    put(base + 4, child);
    for (int i = 0; i < 16; ++i) {
      size_t p = base + 6 + i * (4 + 2 * kl);
      put(p, n * 100 + i);
      put(p + 2, child);
      put(p + 4, u'A' + i);
    }
  }
  put(kHdrBlocksInUse, levels);
  put(kHdrRoot, 1);
  WriteBytes(Native("Shared.idx"), b);
  IndexFile shared;
  ASSERT_EQ(SetBlockFilePath(shared.file, Path("Shared.idx")), 0);
  PrepareIndexFile(shared, cache_);
  ASSERT_GT(OpenIndexFile(shared), 0);
  for (bool forward : {true, false}) {
    ResetIndexWalk(shared);
    std::u16string key;
    int delivered = 0, r = 0;
    // The cap of 100000 only keeps the loop finite.
    while ((r = forward ? NextIndexKey(shared, key) : PreviousIndexKey(shared, key)) > 0 && delivered < 100000)
      ++delivered;
    // Both directions must end with kStorageFreeNode rather than 0, having delivered no more than
    // the 80 entries that the five blocks hold.
    EXPECT_EQ(kStorageFreeNode, r) << (forward ? "forward" : "backward");
    EXPECT_LE(delivered, levels * 16) << (forward ? "forward" : "backward");
  }
  CloseIndexFile(shared);
}

TEST_F(KeyIndexTest, TurningTheWalkAroundIsNoDamage) {
  IndexFile ix;
  Create(ix, "Turn.idx");
  // Key T(1000+i) goes with record i, so key order and record order agree.
  const int n = 400;  // three levels
  for (int i = 1; i <= n; ++i) ASSERT_GE(InsertIndexKey(ix, u"T" + FromUtf8(std::to_string(1000 + i)), i), 0);
  ResetIndexWalk(ix);
  std::u16string key;
  // Forward 150, back 100, forward again to the end, then back past the start.
  for (int i = 1; i <= 150; ++i) ASSERT_EQ(i, NextIndexKey(ix, key));
  // Each call moves one step from the current entry, so going back from entry 150 gives 149.
  for (int i = 149; i >= 50; --i) ASSERT_EQ(i, PreviousIndexKey(ix, key));
  for (int i = 51; i <= n; ++i) ASSERT_EQ(i, NextIndexKey(ix, key));
  // Past the end, the first backward step gives the last entry, 400.
  EXPECT_EQ(0, NextIndexKey(ix, key));
  for (int i = n; i >= 1; --i) ASSERT_EQ(i, PreviousIndexKey(ix, key));
  EXPECT_EQ(0, PreviousIndexKey(ix, key));
  // Positioned walks turn around as well.
  key = u"T1200";
  // A found entry is the current place for both directions.
  ASSERT_EQ(200, FindIndexKey(ix, key));
  EXPECT_EQ(199, PreviousIndexKey(ix, key));
  EXPECT_EQ(200, NextIndexKey(ix, key));
  CloseIndexFile(ix);
}

TEST_F(KeyIndexTest, ThirtyThousandKeysWalkExactlyBothWays) {
  IndexFile ix;
  Create(ix, "Big.idx");
  const int n = 30000;
  for (int i = 1; i <= n; ++i) {
    // Keys repeat (30 records a name) as authors do.
    std::u16string key = u"Name" + FromUtf8(std::to_string(i % 1000));
    ASSERT_GE(InsertIndexKey(ix, key, i), 0) << i;
  }
  // Reopening makes both walks read nodes from the file rather than from what the inserts left in
  // memory.
  Reopen(ix, "Big.idx");
  Entries forward = Walk(ix), backward = WalkBack(ix);
  EXPECT_EQ(static_cast<size_t>(n), forward.size());
  EXPECT_EQ(forward, backward);
  EXPECT_TRUE(std::is_sorted(forward.begin(), forward.end(), [](const auto& a, const auto& b) {
    int c = CompareTextNoCase(a.first, b.first);
    return c != 0 ? c < 0 : a.second < b.second;
  }));
  CloseIndexFile(ix);
}

TEST_F(KeyIndexTest, MaxKeysAndDictionaryFiles) {
  IndexFile ix;
  ix.indexFlags = kIndexAuthors;
  // One of authors or keywords gives 40 keys a record and both give 20; verify counts as a second
  // kind and kIndexUidFirst does not.
  EXPECT_EQ(GetMaxKeysPerRecord(ix), 40);
  ix.indexFlags = kIndexKeywords | kIndexUidFirst;
  EXPECT_EQ(GetMaxKeysPerRecord(ix), 40);
  ix.indexFlags = kIndexAuthors | kIndexKeywords;
  EXPECT_EQ(GetMaxKeysPerRecord(ix), 20);
  ix.indexFlags = kIndexAuthors | kIndexVerify;
  EXPECT_EQ(GetMaxKeysPerRecord(ix), 20);
  // This IndexFile was never prepared, so it is not a database index.
  EXPECT_EQ(GetDatabaseIndex(ix), nullptr);

  DictionaryFiles d;
  ASSERT_EQ(BuildDictionaryFileNames(d, u"/opt/qib.d/Qib"), 0);
  // ".dix" and ".dic" are added to a path with no extension; the dot in the directory name is not
  // taken for one.
  EXPECT_EQ(d.index.file.path, u"/opt/qib.d/Qib.dix");
  EXPECT_EQ(d.data.path, u"/opt/qib.d/Qib.dic");
  ASSERT_EQ(BuildDictionaryFileNames(d, Path("Qib.exe")), 0);
  // An existing extension, here ".exe", is replaced.
  EXPECT_EQ(d.data.path, Path("Qib.dic"));
  EXPECT_EQ(GetDictionaryData(d), nullptr);
  // Only after the files are prepared does GetDictionaryData give the data file; with -1 the call
  // gives nullptr.
  IndexFile* dix = PrepareDictionaryFiles(d, cache_, 1);
  ASSERT_EQ(dix, &d.index);
  EXPECT_EQ(dix->kind, kIndexKindDictionary);
  EXPECT_EQ(GetDictionaryData(d), &d.data);
  // A dictionary index is made with no flags, key length 26 and no duplicates.
  ASSERT_EQ(CreateIndexFile(*dix, 0, 26, 0), 0);
  EXPECT_EQ(InsertIndexKey(*dix, u"J BIOL CHEM", 12), 1);
  CloseDictionaryFiles(d);
  EXPECT_EQ(GetDictionaryData(d), nullptr);
  EXPECT_EQ(GetDatabaseIndex(d.index), nullptr);
  EXPECT_EQ(PrepareDictionaryFiles(d, cache_, -1), nullptr);
}

// ---- Block copies below the node cache ----

// A random run of inserts and deletes, many more nodes than the cache holds.
void ChurnIndex(IndexFile& ix, unsigned seed) {
  // A fixed seed, so that two indexes given the same seed go through the same steps.
  std::mt19937 rng(seed);
  std::vector<std::pair<std::u16string, int>> live;
  for (int i = 1; i <= 2500; ++i) {
    char buf[24];
    // 900 numbers and 26 letters give a key that may repeat. Only the inserts the index takes are
    // tracked, and every third step deletes one random tracked entry.
    std::snprintf(buf, sizeof buf, "Name%04u %c", static_cast<unsigned>(rng() % 900), 'A' + static_cast<int>(rng() % 26));
    std::u16string key(buf, buf + std::strlen(buf));
    if (InsertIndexKey(ix, key, i) >= 0) live.emplace_back(key, i);
    if (i % 3 == 0 && !live.empty()) {
      size_t at = rng() % live.size();
      ASSERT_GE(DeleteIndexKey(ix, live[at].first, live[at].second), 0) << i;
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
}

TEST_F(KeyIndexTest, BlockCopiesLeaveTheSameBytesAndAnswers) {
  IndexFile with, without;
  Create(with, "With.idx");
  // Block copies are turned off before creation for one of the two otherwise equal indexes.
  without.file.cacheBlocks = false;
  Create(without, "Without.idx");
  ChurnIndex(with, 11);
  ChurnIndex(without, 11);
  // The run made well over 100 block copies, more nodes than the node cache can hold.
  EXPECT_GT(with.file.blockCopies.size(), 100u);
  EXPECT_TRUE(without.file.blockCopies.empty());
  Entries w = Walk(with);
  EXPECT_EQ(w, Walk(without));
  EXPECT_EQ(WalkBack(with), w);
  for (size_t i = 0; i < w.size(); i += 97) {
    std::u16string a = w[i].first, b = w[i].first;
    // Both indexes must give the same record and the same stored spelling for every 97th key.
    EXPECT_EQ(FindIndexKey(with, a), FindIndexKey(without, b));
    EXPECT_EQ(a, b);
  }
  CloseIndexFile(with);
  CloseIndexFile(without);
  std::vector<uint8_t> bytes = ReadBytes(Native("With.idx"));
  EXPECT_GT(bytes.size(), 100u * 710);
  // The two files must be byte for byte the same, so the copies change nothing that is written.
  EXPECT_EQ(bytes, ReadBytes(Native("Without.idx")));
}

TEST_F(KeyIndexTest, TwoOpenIndexesNeverSeeEachOthersBlocks) {
  IndexFile a, b;
  Create(a, "A.idx");
  Create(b, "B.idx");
  Entries ea, eb;
  for (int i = 1; i <= 1500; ++i) {
    char buf[16];
    // 10007 is prime, so i*7919 mod 10007 differs for each i up to 1500, and likewise for b: no
    // key repeats within a file.
    std::snprintf(buf, sizeof buf, "A%05d", (i * 7919) % 10007);
    ASSERT_GE(InsertIndexKey(a, FromUtf8(buf), i), 0);
    ea.emplace_back(FromUtf8(buf), i);
    std::snprintf(buf, sizeof buf, "B%05d", (i * 104729) % 10007);
    ASSERT_GE(InsertIndexKey(b, FromUtf8(buf), i), 0);
    eb.emplace_back(FromUtf8(buf), i);
  }
  std::sort(ea.begin(), ea.end());
  std::sort(eb.begin(), eb.end());
  // Both files hold far more nodes than the node cache, under the same numbers.
  EXPECT_GT(std::min(a.file.header.blocksInUse, b.file.header.blocksInUse), 3 * kNodeCacheSlots);
  EXPECT_EQ(Walk(a), ea);
  EXPECT_EQ(Walk(b), eb);
  std::u16string key = u"B";
  // Every key in a starts with "A", so nothing sorts at or after "B"; in b every key sorts after
  // "A", so the search gives b's first record.
  EXPECT_EQ(FindIndexKeyAtOrAfter(a, key), 0);
  key = u"A";
  EXPECT_EQ(FindIndexKeyAtOrAfter(b, key), eb.front().second);
  ExpectReopenedWalks(a, b, ea, eb);
}

// A damaged node read through the copies gives the same errors, every time, as
// one read from disk.
TEST_F(KeyIndexTest, DamagedNodesGiveTheSameErrorsWithBlockCopies) {
  IndexFile ix;
  Create(ix, "Good.idx");
  // Key K(i%100) plus the number i; every key is distinct, and 400 of them give a tree of several
  // levels.
  for (int i = 1; i <= 400; ++i) ASSERT_GE(InsertIndexKey(ix, K(i % 100) + FromUtf8(std::to_string(i)), i), 0);
  int leaf = 1;  // the first node made stays a leaf
  CloseIndexFile(ix);
  std::vector<uint8_t> good = ReadBytes(Native("Good.idx"));
  // Word 4 of block 1 is its leftmost child, and 0 there shows block 1 is still a leaf.
  ASSERT_EQ(Word(good, 4 + static_cast<size_t>(leaf) * 710), 0);
  struct Case {
    const char* name;
    size_t offset;
    int value;
    int expected;  // the error some operation must give
  } cases[] = {
      {"node on the free list", static_cast<size_t>(leaf) * 710, 5, kStorageFreeNode},
      {"count 17", static_cast<size_t>(leaf) * 710 + 2, 17, kStorageFailed},
  };
  for (const Case& c : cases) {
    std::vector<int> results[2];
    // Each case runs without block copies and then with them. Each run goes through its operations
    // in two rounds, so the second round reads whatever the first left in the copies.
    for (int copies = 0; copies < 2; ++copies) {
      WriteBytes(Native("Bad.idx"), good);
      Patch16(Native("Bad.idx"), c.offset, c.value);
      IndexFile bad;
      bad.file.cacheBlocks = copies != 0;
      ASSERT_EQ(SetBlockFilePath(bad.file, Path("Bad.idx")), 0);
      PrepareIndexFile(bad, cache_);
      ASSERT_EQ(OpenIndexFile(bad), kBlockModeReadWrite) << c.name;
      std::vector<int>& got = results[copies];
      for (int round = 0; round < 2; ++round) {
        std::u16string key;
        ResetIndexWalk(bad);
        int r;
        // The walk is capped at 500 steps; only its final result is kept.
        for (int steps = 0; (r = NextIndexKey(bad, key)) > 0 && steps < 500; ++steps) {
        }
        got.push_back(r);
        for (int i = 1; i <= 400; i += 37) {
          key = K(i % 100) + FromUtf8(std::to_string(i));
          got.push_back(FindIndexKey(bad, key));
        }
        got.push_back(InsertIndexKey(bad, u"K00x", 999));
        got.push_back(DeleteIndexKey(bad, K(1) + u"1", 1));
      }
      // Copies exist only when they are turned on.
      EXPECT_EQ(!bad.file.blockCopies.empty(), copies != 0) << c.name;
      CloseIndexFile(bad);
    }
    // The two runs must give the same results in the same order, and the expected error must be
    // among them.
    EXPECT_EQ(results[1], results[0]) << c.name;
    EXPECT_NE(std::find(results[1].begin(), results[1].end(), c.expected), results[1].end()) << c.name;
  }
}

}  // namespace
}  // namespace qib
