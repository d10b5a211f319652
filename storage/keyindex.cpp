// The key index B-tree: node cache, insert, delete with borrow and merge, exact
// and ranged search and the in-order walk. The node layout is laid out in
// storage/keyindex.h, field by field; every node read is checked before it is used.
#include "storage/keyindex.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "platform/collate.h"

namespace qib {

namespace {

constexpr int kMinEntries = kIndexOrder;  // a node other than the root holds at least this many

std::atomic<uint32_t> g_nextIdentity{1};

enum class SearchMode { kPlain, kUnique, kNoEqualPair, kExactPair };

std::u16string_view KeyOf(const IndexEntry& e) { return std::u16string_view(e.key); }

int CompareEntry(std::u16string_view key, int record, const IndexEntry& e) {
  int c = CompareTextNoCase(key, e.key, kKeyLengthMax);
  if (c != 0) return c;
  return record - e.value;
}

void SetKey(IndexEntry& e, std::u16string_view key) {
  std::fill(std::begin(e.key), std::end(e.key), char16_t{0});
  std::copy_n(key.data(), std::min(key.size(), static_cast<size_t>(kKeyLengthMax - 1)), e.key);
}

// The key as stored: at most key length - 1 characters, and never past a terminator.
std::u16string_view CutKey(const IndexFile& index, std::u16string_view key) {
  size_t nul = key.find(u'\0');
  if (nul != std::u16string_view::npos) key = key.substr(0, nul);
  size_t room = static_cast<size_t>(std::max(index.keyLength - 1, 0));
  return key.substr(0, std::min(key.size(), room));
}

int16_t ChildAt(const IndexNode& n, int position) {
  return position == 0 ? n.leftmost : n.entries[position - 1].right;
}

// Binary search of a node; the position, or -1 when the mode refuses the key.
int SearchNode(const IndexNode& n, std::u16string_view key, int record, SearchMode mode, bool* found) {
  int lo = 0, hi = n.count;
  if (found) *found = false;
  if (mode == SearchMode::kUnique) {
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (CompareTextNoCase(key, n.entries[mid].key, kKeyLengthMax) > 0) lo = mid + 1;
      else hi = mid;
    }
    if (lo < n.count && CompareTextNoCase(key, n.entries[lo].key, kKeyLengthMax) == 0) return -1;
    return lo;
  }
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (CompareEntry(key, record, n.entries[mid]) > 0) lo = mid + 1;
    else hi = mid;
  }
  bool equal = lo < n.count && CompareEntry(key, record, n.entries[lo]) == 0;
  if (mode == SearchMode::kNoEqualPair && equal) return -1;
  if (found) *found = equal;
  return lo;
}

bool ValidBlock(const IndexFile& index, int block) {
  return block >= 1 && block <= index.file.header.blocksInUse;
}

// The first words of a node's bytes: 0 when they make a usable node head,
// kStorageFreeNode for a freed block, kStorageFailed for a count out of range.
int CheckRawNodeHead(const uint8_t* raw) {
  if (LoadInt16(raw) != 0) return kStorageFreeNode;
  const int16_t count = LoadInt16(raw + 2);
  return count < 0 || count > kIndexNodeEntries ? kStorageFailed : 0;
}

// The node of `block` changed in the open upkeep, or nullptr.
IndexFile::PendingNode* FindPending(IndexFile& index, int block) {
  const auto at = std::find(index.pendingBlocks.begin(), index.pendingBlocks.end(), block);
  return at == index.pendingBlocks.end() ? nullptr : &index.pendingNodes[at - index.pendingBlocks.begin()];
}

// The entries of a node of key length kl (the last key unit is always the
// terminator), checked as they are taken: false when a child link is out of
// place (see UnpackNode). Instantiated for the two usual lengths, so that each
// key moves as a few fixed-size copies rather than a library call per entry.
template <int kFixedLength>
bool UnpackEntries(int kl, const IndexFile& index, const uint8_t* raw, IndexNode& n, bool leaf, int block) {
  if constexpr (kFixedLength != 0) kl = kFixedLength;
  const size_t entryBytes = static_cast<size_t>(4 + 2 * kl);
  const size_t keyUnits = static_cast<size_t>(kl - 1);
  bool misplaced = false;
  for (int i = 0; i < n.count; ++i) {
    const uint8_t* p = raw + 6 + static_cast<size_t>(i) * entryBytes;
    IndexEntry& e = n.entries[i];
    e.value = LoadInt16(p);
    e.right = LoadInt16(p + 2);
    const int r = e.right;
    misplaced |= leaf ? r != 0 : (!ValidBlock(index, r) || r == block);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(e.key, p + 4, keyUnits * sizeof(char16_t));
    } else {
      for (size_t k = 0; k < keyUnits; ++k) e.key[k] = static_cast<char16_t>(LoadUint16(p + 4 + 2 * k));
    }
    for (size_t k = keyUnits; k < static_cast<size_t>(kKeyLengthMax); ++k) e.key[k] = 0;
  }
  return !misplaced;
}

// Unpacks block `block` into a node: false unless it is usable, that is its
// count is in range and it is either a leaf (no children) or an inner node
// (every child set), never its own child.
bool UnpackNode(const IndexFile& index, int block, const uint8_t* raw, IndexNode& n) {
  n.count = LoadInt16(raw + 2);
  n.leftmost = LoadInt16(raw + 4);
  if (n.count < 0 || n.count > kIndexNodeEntries) return false;
  const bool leaf = n.leftmost == 0;
  if (!leaf && (!ValidBlock(index, n.leftmost) || n.leftmost == block)) return false;
  switch (index.keyLength) {
    case kKeyLengthMax: return UnpackEntries<kKeyLengthMax>(kKeyLengthMax, index, raw, n, leaf, block);
    case kKeyLengthShort: return UnpackEntries<kKeyLengthShort>(kKeyLengthShort, index, raw, n, leaf, block);
    default: return UnpackEntries<0>(index.keyLength, index, raw, n, leaf, block);
  }
}

// Loads block `block` as a node through the cache and points `out` at the cached
// node (valid until the cache takes more slots than it has), without copying it.
// 0, -1 (unreadable or damaged), -2 (a free block). A node written in the open
// upkeep and not yet on disk comes from the pending nodes.
int FindIndexNode(IndexFile& index, int block, const IndexNode*& out) {
  if (index.cache == nullptr || !ValidBlock(index, block)) return kStorageFailed;
  // The held copy, if any, is asked for from memory now, so that on a miss its
  // first bytes are on their way while the cache is searched, and the rest of it
  // once the miss is known.
  const uint8_t* held = HeldBlockCopy(index.file, block);
  if (held != nullptr) __builtin_prefetch(held);
  NodeCache& cache = *index.cache;
  int slot = cache.Find(index.identity, block);
  if (slot >= 0) {
    out = &cache.Node(slot);
    return 0;
  }
  if (held != nullptr)
    for (size_t at = 64; at < index.file.header.blockSize; at += 64) __builtin_prefetch(held + at);
  if (const IndexFile::PendingNode* pending = FindPending(index, block)) {
    slot = cache.Take(index.identity, block);
    cache.Node(slot) = pending->node;
    out = &cache.Node(slot);
    return 0;
  }
  // A block the file holds a copy of is unpacked from that copy in place.
  uint8_t buffer[IndexBlockSize(kKeyLengthMax)];
  const uint8_t* raw = held;
  if (raw == nullptr) {
    if (ReadBlock(index.file, block, std::span<uint8_t>(buffer, index.file.header.blockSize)) < 0)
      return kStorageFailed;
    raw = buffer;
  }
  if (const int head = CheckRawNodeHead(raw); head < 0) return head;
  slot = cache.Take(index.identity, block);
  IndexNode& node = cache.Node(slot);
  if (!UnpackNode(index, block, raw, node)) {
    cache.Drop(index.identity, block);
    return kStorageFailed;
  }
  out = &node;
  return 0;
}

// The same, copying the node (for a caller that changes it).
int LoadIndexNode(IndexFile& index, int block, IndexNode& out) {
  const IndexNode* node = nullptr;
  int r = FindIndexNode(index, block, node);
  if (r == 0) out = *node;
  return r;
}

// The entries of a node packed for key length kl into zeroed bytes: each key as
// its units up to the terminator (at most kl - 1), the zeros after it left as
// they are. Instantiated like UnpackEntries.
template <int kFixedLength>
void PackEntries(int kl, const IndexNode& n, uint8_t* p) {
  if constexpr (kFixedLength != 0) kl = kFixedLength;
  const int keyUnits = kl - 1;
  for (int i = 0; i < n.count; ++i) {
    const IndexEntry& e = n.entries[i];
    StoreInt16(p, e.value);
    StoreInt16(p + 2, e.right);
    for (int k = 0; k < keyUnits && e.key[k] != 0; ++k) StoreInt16(p + 4 + 2 * k, e.key[k]);
    p += 4 + 2 * kl;
  }
}

// Packs a node into block bytes (the rest of the block zero).
void PackNode(const IndexFile& index, const IndexNode& n, uint8_t* raw) {
  std::memset(raw, 0, index.file.header.blockSize);
  StoreInt16(raw + 2, n.count);
  StoreInt16(raw + 4, n.leftmost);
  switch (index.keyLength) {
    case kKeyLengthMax: return PackEntries<kKeyLengthMax>(kKeyLengthMax, n, raw + 6);
    case kKeyLengthShort: return PackEntries<kKeyLengthShort>(kKeyLengthShort, n, raw + 6);
    default: return PackEntries<0>(index.keyLength, n, raw + 6);
  }
}

// Writes a node's bytes to its block now.
int WriteNodeNow(IndexFile& index, int block, const IndexNode& n) {
  uint8_t raw[IndexBlockSize(kKeyLengthMax)];
  PackNode(index, n, raw);
  return WriteBlock(index.file, block, std::span<const uint8_t>(raw, index.file.header.blockSize));
}

// Writes a node, keeping the cache in step: at once outside an upkeep, at the
// upkeep's end inside one (EndIndexUpkeep).
int WriteIndexNode(IndexFile& index, int block, const IndexNode& n) {
  NodeCache& cache = *index.cache;
  if (index.upkeepDepth > 0) {
    if (IndexFile::PendingNode* pending = FindPending(index, block)) pending->node = n;
    else {
      index.pendingNodes.push_back({block, n});
      index.pendingBlocks.push_back(block);
    }
  } else {
    int w = WriteNodeNow(index, block, n);
    if (w < 0) {
      cache.Drop(index.identity, block);
      return w;
    }
  }
  int slot = cache.Find(index.identity, block);
  if (slot < 0) slot = cache.Take(index.identity, block);
  if (&cache.Node(slot) != &n) cache.Node(slot) = n;
  return 0;
}

// A new node block: from the free list first, else from the end of the file.
int AllocateIndexNode(IndexFile& index) {
  int block = AllocateBlock(index.file, 1);
  if (block > 0 && index.upkeepDepth > 0) index.newBlocks.push_back(block);
  return block;
}

// The leftmost child of a node (0 for a leaf), or -1 when the node cannot be
// read. Taken from the pending nodes, the cache or the held copy without
// touching the cache's use order (only the two link bytes of a held copy are
// needed); a node held nowhere is read through the cache.
int LeftmostChild(IndexFile& index, int block) {
  if (const IndexFile::PendingNode* pending = FindPending(index, block)) return pending->node.leftmost;
  if (index.cache != nullptr) {
    const int slot = index.cache->Peek(index.identity, block);
    if (slot >= 0) return index.cache->Node(slot).leftmost;
  }
  if (ValidBlock(index, block)) {
    if (const uint8_t* raw = HeldBlockCopy(index.file, block)) {
      const int16_t leftmost = LoadInt16(raw + 4);
      if (CheckRawNodeHead(raw) < 0) return -1;
      return leftmost == 0 || (ValidBlock(index, leftmost) && leftmost != block) ? leftmost : -1;
    }
  }
  const IndexNode* node = nullptr;
  return FindIndexNode(index, block, node) < 0 ? -1 : node->leftmost;
}

// Leaf distance of a node: leftmost children followed down to a leaf (0 for a
// leaf); -1 when a node cannot be read.
int NodeHeight(IndexFile& index, int block) {
  for (int height = 0; height < kIndexMaxDepth; ++height) {
    const int leftmost = LeftmostChild(index, block);
    if (leftmost < 0) return -1;
    if (leftmost == 0) return height;
    block = leftmost;
  }
  return -1;
}

// True when `nodes` new nodes can be had: free blocks plus blocks left below the
// header's maximum.
bool HasRoomForNodes(const IndexFile& index, int nodes) {
  const BlockFileHeader& h = index.file.header;
  int free = h.freeHead == kBlockLinkEnd ? 0 : std::max<int>(h.freeCount, 1);
  int left = std::max(0, h.maxBlocks - h.blocksInUse);
  return free + left >= nodes;
}

int FreeIndexNode(IndexFile& index, int block) {
  index.cache->Drop(index.identity, block);
  if (index.freeDepth <= 0) return FreeBlock(index.file, block);
  // Inside an upkeep the node is let go now and freed when the upkeep ends, after
  // the nodes that pointed at it are written; a node changed in this upkeep keeps
  // its last content, written just before it is freed, so the freed block holds
  // what a write at every change would have left.
  IndexFile::PendingFree freed{block, false, IndexNode{}};
  if (IndexFile::PendingNode* pending = FindPending(index, block)) {
    freed.changed = true;
    freed.node = pending->node;
    const auto at = pending - index.pendingNodes.data();
    index.pendingNodes.erase(index.pendingNodes.begin() + at);
    index.pendingBlocks.erase(index.pendingBlocks.begin() + at);
  }
  index.pendingFrees.push_back(freed);
  return 0;
}

// Puts the nodes let go in the upkeep on the free list, in the order they were
// let go, and writes the header once after them. 0 or the first failure.
int FreePendingNodes(IndexFile& index) {
  if (index.pendingFrees.empty()) return 0;
  std::vector<IndexFile::PendingFree> frees;
  frees.swap(index.pendingFrees);
  const bool deferring = index.file.deferHeaderWrites;
  index.file.deferHeaderWrites = true;
  int result = 0;
  for (const IndexFile::PendingFree& f : frees) {
    if (f.changed && (result = WriteNodeNow(index, f.block, f.node)) < 0) break;
    if ((result = FreeBlock(index.file, f.block)) < 0) break;
  }
  std::array<uint8_t, kBlockHeaderSize> header;
  const bool headerChanged = TakeDeferredHeader(index.file, header);
  index.file.deferHeaderWrites = deferring;
  if (headerChanged && WriteBlockFileHeader(index.file) < 0 && result == 0) result = kStorageWriteError;
  return result;
}

// After a write-out that stopped at a failure: the index as the file holds it.
// The header is read back (the root and the free list with it); every cached
// node and block copy of the file is dropped so that nodes are read again.
void TakeUpIndexFromFile(IndexFile& index) {
  index.pendingFrees.clear();
  if (index.cache) index.cache->DropFile(index.identity);
  index.file.DropBlockCopies();
  index.file.headerOnDiskKnown = false;
  std::array<uint8_t, kBlockHeaderSize> raw{};
  if (!index.file.IsOpen() ||
      index.file.handle.ReadAt(0, raw.data(), raw.size()) != static_cast<int64_t>(raw.size()))
    return;
  BlockFileHeader read;
  UnpackBlockFileHeader(raw.data(), read);
  if (ValidateBlockFileKind(read, BlockFileKind::kIndex) != 0 || read.root < 0 || read.root > read.blocksInUse)
    return;
  index.file.header = read;
  std::copy(raw.begin(), raw.end(), index.file.headerOnDisk.begin());
  index.file.headerOnDiskKnown = true;
  index.root = read.root;
  index.depth = 0;
}

int SetRoot(IndexFile& index, int root) {
  index.root = root;
  index.file.header.root = static_cast<int16_t>(root);
  return WriteBlockFileHeader(index.file);
}

void InsertEntryAt(IndexNode& n, int position, const IndexEntry& e) {
  for (int i = n.count; i > position; --i) n.entries[i] = n.entries[i - 1];
  n.entries[position] = e;
  ++n.count;
}

void RemoveEntryAt(IndexNode& n, int position) {
  for (int i = position; i + 1 < n.count; ++i) n.entries[i] = n.entries[i + 1];
  --n.count;
  n.entries[n.count] = IndexEntry{};
}

bool Usable(const IndexFile& index) {
  return (index.openFlag & kIndexOpenFlag) && index.cache != nullptr && index.file.IsOpen() &&
         index.keyLength >= 2 && index.keyLength <= kKeyLengthMax;
}

// ---- Delete ----

// Repairs the underflowing child at position c of node `parentBlock`: borrows from
// a neighbour (the right one when it exists) or merges with it, freeing the
// right-hand node. 1 when the parent underflows in turn, 0, or negative.
int RepairUnderflow(IndexFile& index, int parentBlock, int c) {
  IndexNode parent, a, b;
  int r = LoadIndexNode(index, parentBlock, parent);
  if (r < 0) return r;
  if (c < 0 || c > parent.count || parent.count == 0) return kStorageFailed;
  int aBlock = ChildAt(parent, c);
  if ((r = LoadIndexNode(index, aBlock, a)) < 0) return r;
  if (a.count >= kMinEntries) return 0;
  if (c < parent.count) {
    int bBlock = ChildAt(parent, c + 1);
    if ((r = LoadIndexNode(index, bBlock, b)) < 0) return r;
    int k = (b.count - kMinEntries + 1) / 2;
    IndexEntry down = parent.entries[c];
    down.right = b.leftmost;
    a.entries[a.count++] = down;
    if (k > 0) {
      for (int i = 0; i < k - 1; ++i) a.entries[a.count++] = b.entries[i];
      IndexEntry up = b.entries[k - 1];
      b.leftmost = up.right;
      up.right = static_cast<int16_t>(bBlock);
      parent.entries[c] = up;
      for (int i = 0; i + k < b.count; ++i) b.entries[i] = b.entries[i + k];
      for (int i = b.count - k; i < b.count; ++i) b.entries[i] = IndexEntry{};
      b.count = static_cast<int16_t>(b.count - k);
      if ((r = WriteIndexNode(index, aBlock, a)) < 0) return r;
      if ((r = WriteIndexNode(index, bBlock, b)) < 0) return r;
      return WriteIndexNode(index, parentBlock, parent);
    }
    for (int i = 0; i < b.count; ++i) a.entries[a.count++] = b.entries[i];
    RemoveEntryAt(parent, c);
    if ((r = WriteIndexNode(index, aBlock, a)) < 0) return r;
    if ((r = WriteIndexNode(index, parentBlock, parent)) < 0) return r;
    if ((r = FreeIndexNode(index, bBlock)) < 0) return r;
    return parent.count < kMinEntries ? 1 : 0;
  }
  // The last child: use the left neighbour.
  int bBlock = ChildAt(parent, c - 1);
  if ((r = LoadIndexNode(index, bBlock, b)) < 0) return r;
  int k = (b.count - kMinEntries + 1) / 2;
  IndexEntry down = parent.entries[c - 1];
  down.right = a.leftmost;
  if (k > 0) {
    int keep = b.count - k;
    for (int i = a.count - 1; i >= 0; --i) a.entries[i + k] = a.entries[i];
    a.entries[k - 1] = down;
    for (int i = 0; i < k - 1; ++i) a.entries[i] = b.entries[keep + 1 + i];
    a.count = static_cast<int16_t>(a.count + k);
    IndexEntry up = b.entries[keep];
    a.leftmost = up.right;
    up.right = static_cast<int16_t>(aBlock);
    parent.entries[c - 1] = up;
    for (int i = keep; i < b.count; ++i) b.entries[i] = IndexEntry{};
    b.count = static_cast<int16_t>(keep);
    if ((r = WriteIndexNode(index, aBlock, a)) < 0) return r;
    if ((r = WriteIndexNode(index, bBlock, b)) < 0) return r;
    return WriteIndexNode(index, parentBlock, parent);
  }
  b.entries[b.count++] = down;
  for (int i = 0; i < a.count; ++i) b.entries[b.count++] = a.entries[i];
  RemoveEntryAt(parent, c - 1);
  if ((r = WriteIndexNode(index, bBlock, b)) < 0) return r;
  if ((r = WriteIndexNode(index, parentBlock, parent)) < 0) return r;
  if ((r = FreeIndexNode(index, aBlock)) < 0) return r;
  return parent.count < kMinEntries ? 1 : 0;
}

// Replaces entry `ownerPos` of `ownerBlock` by the largest entry of the subtree at
// `block` and removes that entry from its leaf. 1 on underflow of `block`, 0, or negative.
int DeleteLargest(IndexFile& index, int block, int ownerBlock, int ownerPos, int depth) {
  if (depth >= kIndexMaxDepth) return kStorageFailed;
  IndexNode p;
  int r = LoadIndexNode(index, block, p);
  if (r < 0) return r;
  if (p.count == 0) return kStorageFailed;
  int q = p.entries[p.count - 1].right;
  if (q != 0) {
    r = DeleteLargest(index, q, ownerBlock, ownerPos, depth + 1);
    if (r == 1) r = RepairUnderflow(index, block, p.count);
    return r;
  }
  IndexNode owner;
  if ((r = LoadIndexNode(index, ownerBlock, owner)) < 0) return r;
  if (ownerPos >= owner.count) return kStorageFailed;
  int16_t keepRight = owner.entries[ownerPos].right;
  owner.entries[ownerPos] = p.entries[p.count - 1];
  owner.entries[ownerPos].right = keepRight;
  if ((r = WriteIndexNode(index, ownerBlock, owner)) < 0) return r;
  RemoveEntryAt(p, p.count - 1);
  if ((r = WriteIndexNode(index, block, p)) < 0) return r;
  return p.count < kMinEntries ? 1 : 0;
}

// Deletes (key, record) from the subtree at `block`. 1 on underflow, 0, or negative.
int DeleteFrom(IndexFile& index, int block, std::u16string_view key, int record, int depth) {
  if (block == 0) return kStorageFailed;  // the pair is absent
  if (depth >= kIndexMaxDepth) return kStorageFailed;
  IndexNode a;
  int r = LoadIndexNode(index, block, a);
  if (r < 0) return r;
  bool found = false;
  int pos = SearchNode(a, key, record, SearchMode::kExactPair, &found);
  int q = ChildAt(a, pos);
  if (found) {
    if (q == 0) {
      RemoveEntryAt(a, pos);
      if ((r = WriteIndexNode(index, block, a)) < 0) return r;
      return a.count < kMinEntries ? 1 : 0;
    }
    r = DeleteLargest(index, q, block, pos, depth + 1);
  } else {
    r = DeleteFrom(index, q, key, record, depth + 1);
  }
  if (r == 1) r = RepairUnderflow(index, block, pos);
  return r;
}

// ---- Walk ----

// Marks a node entered by the walk; false when the current run entered it before.
bool MarkWalkNode(IndexFile& index, int node) {
  size_t bits = static_cast<size_t>(std::max<int>(index.file.header.blocksInUse, 0)) + 1;
  if (index.walkSeen.size() * 64 < bits) index.walkSeen.resize((bits + 63) / 64, 0);
  if (node < 0 || static_cast<size_t>(node) >= index.walkSeen.size() * 64) return true;
  uint64_t& word = index.walkSeen[static_cast<size_t>(node) / 64];
  uint64_t bit = uint64_t{1} << (node % 64);
  if (word & bit) return false;
  word |= bit;
  return true;
}

// Starts a run of the walk in `direction`: on a fresh walk, or when the direction
// changes, the nodes entered and the entries delivered are counted afresh (the
// nodes on the stack count as entered).
void BeginWalkRun(IndexFile& index, int direction) {
  if (index.depth > 0 && index.walkDirection == direction) return;
  index.walkDirection = direction;
  index.walkDelivered = 0;
  std::fill(index.walkSeen.begin(), index.walkSeen.end(), uint64_t{0});
  for (int i = 0; i < index.depth; ++i) MarkWalkNode(index, index.walk[i].node);
}

int PushLevel(IndexFile& index, int node, int slot) {
  if (index.depth >= kIndexMaxDepth) {
    index.depth = 0;
    return kStorageFailed;
  }
  if (!MarkWalkNode(index, node)) {  // a node met twice: the tree is damaged
    index.depth = 0;
    return kStorageFreeNode;
  }
  index.walk[index.depth].node = static_cast<int16_t>(node);
  index.walk[index.depth].slot = static_cast<int16_t>(slot);
  ++index.depth;
  return 0;
}

int Deliver(IndexFile& index, const IndexEntry& e, std::u16string& key) {
  // More entries than the blocks in use can hold: the tree is damaged.
  if (++index.walkDelivered > std::max<int>(index.file.header.blocksInUse, 0) * kIndexNodeEntries) {
    index.depth = 0;
    return kStorageFreeNode;
  }
  key.assign(KeyOf(e));
  return e.value;
}

int WalkFail(IndexFile& index, int code) {
  index.depth = 0;
  return code;
}

// Loads the node on top of the walk: 1, 0 when the walk is empty, or negative
// (the walk is then emptied).
int LoadWalkTop(IndexFile& index, const IndexNode*& n) {
  if (index.depth == 0) return 0;
  int r = FindIndexNode(index, index.walk[index.depth - 1].node, n);
  return r < 0 ? WalkFail(index, r) : 1;
}

}  // namespace

// ---- Node cache ----

static_assert(kNodeCacheSlots < 255, "slot numbers fit the lookup table's bytes");

void NodeCache::Clear() {
  tags_.fill(0);
  places_.fill(0);
  for (int i = 0; i < kNodeCacheSlots; ++i) {
    older_[i] = static_cast<uint8_t>(i == 0 ? kNodeCacheSlots : i - 1);
    newer_[i] = static_cast<uint8_t>(i + 1);
  }
  oldest_ = 0;
  newest_ = kNodeCacheSlots - 1;
}

void NodeCache::Touch(int slot) {
  if (slot == newest_) return;
  const uint8_t before = older_[slot], after = newer_[slot];
  if (slot == oldest_) oldest_ = after;
  else newer_[before] = after;
  older_[after] = before;
  older_[slot] = newest_;
  newer_[slot] = kNodeCacheSlots;
  newer_[newest_] = static_cast<uint8_t>(slot);
  newest_ = static_cast<uint8_t>(slot);
}

void NodeCache::Place(int slot) {
  int at = HomePlace(tags_[slot]);
  while (places_[at] != 0) at = (at + 1) & (kPlaces - 1);
  places_[at] = static_cast<uint8_t>(slot + 1);
}

void NodeCache::Unplace(int slot) {
  if (tags_[slot] == 0) return;
  int hole = HomePlace(tags_[slot]);
  while (places_[hole] != slot + 1) {
    if (places_[hole] == 0) return;
    hole = (hole + 1) & (kPlaces - 1);
  }
  // Later entries of the run move back into the hole unless their home place
  // lies after the hole (cyclically), so that every lookup still finds them.
  for (int next = (hole + 1) & (kPlaces - 1); places_[next] != 0; next = (next + 1) & (kPlaces - 1)) {
    const int home = HomePlace(tags_[places_[next] - 1]);
    const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (stays) continue;
    places_[hole] = places_[next];
    hole = next;
  }
  places_[hole] = 0;
}

int NodeCache::Peek(uint32_t file, int block) const {
  if (file == 0) return -1;
  const uint64_t tag = TagOf(file, block);
  for (int at = HomePlace(tag); places_[at] != 0; at = (at + 1) & (kPlaces - 1))
    if (tags_[places_[at] - 1] == tag) return places_[at] - 1;
  return -1;
}

int NodeCache::Find(uint32_t file, int block) {
  const int slot = Peek(file, block);
  if (slot >= 0) Touch(slot);
  return slot;
}

int NodeCache::Take(uint32_t file, int block) {
  const int slot = oldest_;
  Unplace(slot);
  tags_[slot] = TagOf(file, block);
  if (tags_[slot] != 0) Place(slot);
  Touch(slot);
  return slot;
}

void NodeCache::Drop(uint32_t file, int block) {
  const uint64_t tag = TagOf(file, block);
  const int slot = static_cast<int>(std::find(tags_.begin(), tags_.end(), tag) - tags_.begin());
  if (tag == 0 || slot == kNodeCacheSlots) return;
  Unplace(slot);
  tags_[slot] = 0;
}

void NodeCache::DropFile(uint32_t file) {
  for (int slot = 0; slot < kNodeCacheSlots; ++slot) {
    if (tags_[slot] != 0 && tags_[slot] >> 32 == file) {
      Unplace(slot);
      tags_[slot] = 0;
    }
  }
}

NodeCache& SharedNodeCache() {
  static NodeCache cache;
  return cache;
}

// ---- Opening and closing ----

void PrepareIndexFile(IndexFile& index, NodeCache& cache) {
  index.file.header.headerSize = kBlockHeaderSize;
  if (!(index.openFlag & kIndexOpenFlag)) cache.Clear();
  index.cache = &cache;
  index.openFlag |= kIndexOpenFlag;
}

void PrepareIndexFile(IndexFile& index) { PrepareIndexFile(index, SharedNodeCache()); }

int GetMaxKeysPerRecord(const IndexFile& index) {
  bool authors = index.indexFlags & kIndexAuthors;
  bool keywords = index.indexFlags & kIndexKeywords;
  bool verify = index.indexFlags & kIndexVerify;
  return (authors != keywords && !verify) ? kMaxKeysPerRecordMany : kMaxKeysPerRecordFew;
}

namespace {
void TakeIndexFields(IndexFile& index) {
  const BlockFileHeader& h = index.file.header;
  index.indexFlags = h.indexFlags;
  index.duplicates = h.duplicateKeys;
  index.keyLength = h.keyLength;
  index.root = h.root;
  index.depth = 0;
  index.refusedKeys = false;
  if (index.cache == nullptr) index.cache = &SharedNodeCache();
  index.identity = g_nextIdentity.fetch_add(1);
}
}  // namespace

int OpenIndexFile(IndexFile& index) {
  int mode = OpenBlockFile(index.file, index.file.mode);
  if (mode < 0) return kStorageFailed;
  const BlockFileHeader& h = index.file.header;
  if (ValidateBlockFileKind(h, BlockFileKind::kIndex) != 0 || h.root < 0 || h.root > h.blocksInUse) {
    index.file.Close();
    return kStorageFailed;
  }
  TakeIndexFields(index);
  return mode;
}

int CreateIndexFile(IndexFile& index, int indexFlags, int keyLength, int duplicates) {
  if (keyLength < 2 || keyLength > kKeyLengthMax) return kStorageFailed;
  BlockFileHeader h = NewBlockFileHeader(static_cast<uint16_t>(IndexBlockSize(keyLength)), kIndexMaxBlocks);
  h.indexFlags = static_cast<uint16_t>(indexFlags);
  h.keyLength = static_cast<int16_t>(keyLength);
  h.duplicateKeys = static_cast<int16_t>(duplicates);
  h.root = 0;
  index.file.header = h;
  if (CreateBlockFile(index.file, 1) != 0) return kStorageFailed;
  TakeIndexFields(index);
  return 0;
}

int CheckIndexRoot(IndexFile& index) {
  if (index.root == 0) return 0;
  const IndexNode* node = nullptr;
  int r = FindIndexNode(index, index.root, node);
  if (r < 0) return r;
  return node->count > 0 ? 0 : kStorageFailed;  // a root is never left empty
}

void CloseIndexFile(IndexFile& index) {
  index.pendingNodes.clear();
  index.pendingBlocks.clear();
  index.newBlocks.clear();
  index.pendingFrees.clear();
  index.upkeepDepth = 0;
  index.freeDepth = 0;
  index.file.deferHeaderWrites = false;
  index.file.headerWritePending = false;
  if (index.file.IsOpen()) index.file.Close();
  if (index.cache) index.cache->DropFile(index.identity);
  index.depth = 0;
  index.openFlag &= ~kIndexOpenFlag;
}

IndexFile* GetDatabaseIndex(IndexFile& index) {
  return (index.openFlag & kIndexOpenFlag) ? &index : nullptr;
}

void BeginIndexUpkeep(IndexFile& index) {
  ++index.freeDepth;
  if (index.writeThrough) return;
  if (index.upkeepDepth++ == 0) index.file.deferHeaderWrites = true;
}

int EndIndexUpkeep(IndexFile& index) {
  if (index.freeDepth > 0) --index.freeDepth;
  if (index.writeThrough) return index.freeDepth > 0 ? 0 : FreePendingNodes(index);
  if (index.upkeepDepth <= 0) return 0;
  if (--index.upkeepDepth > 0) return 0;
  // Every pending node once, with its last content, in an order that never hides a
  // key from a reader of the file should the writing stop half-way: first the
  // nodes new in this upkeep (nothing on disk points at them yet), then the header
  // (a new root), then the nodes that were already in the tree, those nearer the
  // root first, so a parent names a new sibling before its child gives entries up.
  std::vector<const IndexFile::PendingNode*> fresh, existing;
  std::vector<std::pair<int, const IndexFile::PendingNode*>> byHeight;  // (-height, node)
  for (const IndexFile::PendingNode& p : index.pendingNodes) {
    if (std::find(index.newBlocks.begin(), index.newBlocks.end(), p.block) != index.newBlocks.end())
      fresh.push_back(&p);
    else byHeight.emplace_back(-NodeHeight(index, p.block), &p);
  }
  // Fresh nodes by block; the others by height, then by block.
  std::sort(fresh.begin(), fresh.end(), [](const auto* a, const auto* b) { return a->block < b->block; });
  std::sort(byHeight.begin(), byHeight.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second->block < b.second->block;
  });
  for (const auto& [height, p] : byHeight) existing.push_back(p);
  // All of it goes to the file as one run of block writes.
  const int blockSize = index.file.header.blockSize;
  std::vector<uint8_t> packed(static_cast<size_t>(blockSize) * (fresh.size() + existing.size()));
  std::array<uint8_t, kBlockHeaderSize> header;
  std::vector<BlockWrite> writes;
  writes.reserve(fresh.size() + existing.size() + 1);
  size_t used = 0;
  auto add = [&](const IndexFile::PendingNode* p) {
    uint8_t* raw = packed.data() + used * static_cast<size_t>(blockSize);
    ++used;
    PackNode(index, p->node, raw);
    writes.push_back(BlockWrite{p->block, raw});
  };
  for (const IndexFile::PendingNode* p : fresh) add(p);
  if (TakeDeferredHeader(index.file, header)) writes.push_back(BlockWrite{0, header.data()});
  for (const IndexFile::PendingNode* p : existing) add(p);
  int result = WriteBlocks(index.file, writes);
  index.pendingNodes.clear();
  index.pendingBlocks.clear();
  index.newBlocks.clear();
  // The nodes let go are freed only once the nodes that pointed at them are written.
  if (result == 0) result = FreePendingNodes(index);
  if (result < 0) TakeUpIndexFromFile(index);
  return result;
}

int WriteIndexFileHeader(IndexFile& index, int flush) {
  BlockFileHeader& h = index.file.header;
  h.indexFlags = static_cast<uint16_t>(index.indexFlags);
  h.duplicateKeys = static_cast<int16_t>(index.duplicates);
  h.keyLength = static_cast<int16_t>(index.keyLength);
  h.root = static_cast<int16_t>(index.root);
  int r = WriteBlockFileHeader(index.file);
  if (r == 0 && flush) r = FlushBlockFile(index.file);
  return r;
}

// ---- Insert and delete ----

int InsertIndexKey(IndexFile& index, std::u16string_view key, int record) {
  if (!Usable(index)) return kStorageFailed;
  std::u16string_view cut = CutKey(index, key);
  if (cut.empty()) return kIndexEmptyKey;
  index.depth = 0;
  SearchMode mode = index.duplicates ? SearchMode::kNoEqualPair : SearchMode::kUnique;
  struct Step {
    int block;
    int pos;
  } path[kIndexMaxDepth];
  int levels = 0;
  int fullRun = 0;  // full nodes at the bottom of the path: each splits
  for (int b = index.root; b != 0;) {
    if (levels >= kIndexMaxDepth) return kStorageFailed;
    const IndexNode* node = nullptr;
    int r = FindIndexNode(index, b, node);
    if (r < 0) return r;
    int pos = SearchNode(*node, cut, record, mode, nullptr);
    if (pos < 0) return kStorageFailed;
    path[levels++] = {b, pos};
    fullRun = node->count >= kIndexNodeEntries ? fullRun + 1 : 0;
    b = ChildAt(*node, pos);
  }
  IndexNode n;
  // Every split takes a new node, and a split root (or the first node) one more.
  // Refused before anything is written, so a full file loses no key it holds.
  int needed = fullRun + (fullRun == levels ? 1 : 0);
  if (!HasRoomForNodes(index, needed)) return kIndexFull;
  IndexEntry carry;
  carry.value = static_cast<int16_t>(record);
  carry.right = 0;
  SetKey(carry, cut);
  for (int level = levels - 1; level >= 0; --level) {
    const IndexNode* cached = nullptr;
    int r = FindIndexNode(index, path[level].block, cached);
    if (r < 0) return r;
    int pos = path[level].pos;
    if (cached->count < kIndexNodeEntries) {
      // The entry goes into the cached node itself; WriteIndexNode keeps the slot
      // (or empties it when the write fails).
      IndexNode& node = const_cast<IndexNode&>(*cached);
      InsertEntryAt(node, pos, carry);
      return WriteIndexNode(index, path[level].block, node);
    }
    n = *cached;
    // Split: of the 17 entries in order the first 8 stay, the 9th goes up and
    // the last 8 move to a new node.
    IndexEntry all[kIndexNodeEntries + 1];
    for (int i = 0, j = 0; i <= kIndexNodeEntries; ++i) all[i] = (i == pos) ? carry : n.entries[j++];
    IndexNode right;
    right.leftmost = all[kIndexOrder].right;
    right.count = kIndexOrder;
    for (int i = 0; i < kIndexOrder; ++i) right.entries[i] = all[kIndexOrder + 1 + i];
    n.count = kIndexOrder;
    for (int i = 0; i < kIndexNodeEntries; ++i) n.entries[i] = i < kIndexOrder ? all[i] : IndexEntry{};
    int rightBlock = AllocateIndexNode(index);
    if (rightBlock < 0) return rightBlock;
    if ((r = WriteIndexNode(index, rightBlock, right)) < 0) return r;
    if ((r = WriteIndexNode(index, path[level].block, n)) < 0) return r;
    carry = all[kIndexOrder];
    carry.right = static_cast<int16_t>(rightBlock);
  }
  // The tree grows a new root (also the first node of an empty tree).
  IndexNode root;
  root.count = 1;
  root.leftmost = static_cast<int16_t>(index.root);
  root.entries[0] = carry;
  int rootBlock = AllocateIndexNode(index);
  if (rootBlock < 0) return rootBlock;
  int r = WriteIndexNode(index, rootBlock, root);
  if (r < 0) return r;
  if ((r = SetRoot(index, rootBlock)) < 0) return r;
  return 1;
}

int DeleteIndexKey(IndexFile& index, std::u16string_view key, int record) {
  if (!Usable(index)) return kStorageFailed;
  std::u16string_view cut = CutKey(index, key);
  index.depth = 0;
  if (index.root == 0) return kStorageFailed;
  int r = DeleteFrom(index, index.root, cut, record, 0);
  if (r <= 0) return r;
  IndexNode root;
  if ((r = LoadIndexNode(index, index.root, root)) < 0) return r;
  if (root.count > 0) return 0;
  int old = index.root;
  if ((r = SetRoot(index, root.leftmost)) < 0) return r;
  if ((r = FreeIndexNode(index, old)) < 0) return r;
  return 1;
}

// ---- Search and walk ----

void ResetIndexWalk(IndexFile& index) { index.depth = 0; }

int PositionIndexWalk(IndexFile& index, std::u16string_view key) {
  index.depth = 0;
  if (!Usable(index)) return kStorageFailed;
  BeginWalkRun(index, 0);
  std::u16string_view cut = CutKey(index, key);
  for (int b = index.root; b != 0;) {
    const IndexNode* n = nullptr;
    int r = FindIndexNode(index, b, n);
    if (r < 0) return WalkFail(index, r);
    int pos = SearchNode(*n, cut, 0, SearchMode::kPlain, nullptr);
    if ((r = PushLevel(index, b, pos - 1)) < 0) return r;
    b = ChildAt(*n, pos);
  }
  return 0;
}

int NextIndexKey(IndexFile& index, std::u16string& key) {
  if (!Usable(index)) return kStorageFailed;
  BeginWalkRun(index, 1);
  const IndexNode* n = nullptr;
  int child = index.root;
  int loaded = LoadWalkTop(index, n);
  if (loaded < 0) return loaded;
  if (loaded > 0) {
    IndexWalkLevel& top = index.walk[index.depth - 1];
    child = (n->leftmost != 0 && top.slot + 1 <= n->count) ? ChildAt(*n, top.slot + 1) : 0;
  } else if (child == 0) {
    return 0;
  }
  // Down the leftmost children of the subtree to its first entry.
  while (child != 0) {
    int r = FindIndexNode(index, child, n);
    if (r < 0) return WalkFail(index, r);
    if ((r = PushLevel(index, child, -1)) < 0) return r;
    child = n->leftmost;
  }
  // Up while the node has no entry after its slot.
  for (int loadedTop; (loadedTop = LoadWalkTop(index, n)) != 0;) {
    if (loadedTop < 0) return loadedTop;
    IndexWalkLevel& top = index.walk[index.depth - 1];
    if (top.slot + 1 < n->count) {
      ++top.slot;
      return Deliver(index, n->entries[top.slot], key);
    }
    --index.depth;
  }
  return 0;
}

int PreviousIndexKey(IndexFile& index, std::u16string& key) {
  if (!Usable(index)) return kStorageFailed;
  BeginWalkRun(index, -1);
  const IndexNode* n = nullptr;
  int child = index.root;
  int loaded = LoadWalkTop(index, n);
  if (loaded < 0) return loaded;
  if (loaded > 0) {
    IndexWalkLevel& top = index.walk[index.depth - 1];
    child = 0;
    if (n->leftmost != 0 && top.slot >= 0 && top.slot <= n->count) {
      child = ChildAt(*n, top.slot);  // the left subtree of the current entry
      --top.slot;                    // the walk is now inside child `slot + 1`
    }
  } else if (child == 0) {
    return 0;
  }
  // Down the rightmost children; a leaf is entered past its last entry.
  while (child != 0) {
    int r = FindIndexNode(index, child, n);
    if (r < 0) return WalkFail(index, r);
    bool leaf = n->leftmost == 0;
    if ((r = PushLevel(index, child, leaf ? n->count : n->count - 1)) < 0) return r;
    child = leaf ? 0 : ChildAt(*n, n->count);
  }
  // In the current node the entry before the slot; above it the entry left of the child.
  bool inner = false;
  for (int loadedTop; (loadedTop = LoadWalkTop(index, n)) != 0;) {
    if (loadedTop < 0) return loadedTop;
    IndexWalkLevel& top = index.walk[index.depth - 1];
    int previous = inner ? top.slot : top.slot - 1;
    if (previous >= 0 && previous < n->count) {
      top.slot = static_cast<int16_t>(previous);
      return Deliver(index, n->entries[previous], key);
    }
    --index.depth;
    inner = true;
  }
  return 0;
}

int FindIndexKeyAtOrAfter(IndexFile& index, std::u16string& key) {
  int r = PositionIndexWalk(index, key);
  if (r < 0) return r;
  std::u16string found;
  r = NextIndexKey(index, found);
  if (r > 0) key = found;
  return r;
}

int FindIndexKey(IndexFile& index, std::u16string& key) {
  std::u16string wanted(CutKey(index, key));
  int r = PositionIndexWalk(index, wanted);
  if (r < 0) return r;
  std::u16string found;
  r = NextIndexKey(index, found);
  if (r <= 0) return r;
  if (CompareTextNoCase(found, wanted) != 0) return 0;
  key = found;
  return r;
}

// ---- Dictionary files ----

int BuildDictionaryFileNames(DictionaryFiles& dictionary, std::u16string_view programPath) {
  size_t slash = programPath.rfind(u'/');
  size_t dot = programPath.rfind(u'.');
  std::u16string base(programPath);
  if (dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash + 1)) base.resize(dot);
  std::u16string indexName = base + u".dix";
  std::u16string dataName = base + u".dic";
  if (SetBlockFilePath(dictionary.index.file, indexName) < 0) return kStorageFailed;
  if (SetBlockFilePath(dictionary.data, dataName) < 0) return kStorageFailed;
  return 0;
}

IndexFile* PrepareDictionaryFiles(DictionaryFiles& dictionary, NodeCache& cache, int how) {
  if (how < 0) {
    dictionary.open = 0;
    dictionary.index.openFlag &= ~kIndexOpenFlag;
    return nullptr;
  }
  dictionary.index.file.header.headerSize = kBlockHeaderSize;
  dictionary.data.header.headerSize = kBlockHeaderSize;
  if (!dictionary.open) cache.Clear();
  dictionary.open = 1;
  dictionary.index.cache = &cache;
  dictionary.index.kind = kIndexKindDictionary;
  dictionary.index.openFlag |= kIndexOpenFlag;
  return &dictionary.index;
}

BlockFile* GetDictionaryData(DictionaryFiles& dictionary) {
  return dictionary.open ? &dictionary.data : nullptr;
}

void CloseDictionaryFiles(DictionaryFiles& dictionary) {
  CloseIndexFile(dictionary.index);
  dictionary.data.Close();
  dictionary.open = 0;
}

}  // namespace qib
