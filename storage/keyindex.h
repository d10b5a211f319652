// The key index: a B-tree on disk (Wirth's, order 8) mapping short text keys to
// record numbers — author names, keywords and duplicate-check keys of a database
// (idx file), or journal names of the dictionary (dix file). Nodes are read
// through a shared cache of 32 unpacked nodes that writes through at once.
//
// Index node = block N of the index file (block size = key length x 32 + 70):
//   0  int16 free-list link (0 while the block is a node)
//   2  int16 entry count 0..16 (8..16 except in the root)
//   4  int16 leftmost child (0 in a leaf)
//   6 + i x (4 + 2 x kl): int16 value (record number), int16 right child (0 in a
//      leaf), kl UTF-16 units of key (at most kl - 1 characters, terminator, zeros)
//   after the last entry: zero to the block end.
// Entries ascend by CompareTextNoCase of the key, then by record number. Header
// fields used: index flags (24), duplicate keys (26), key length (28), root (30).
//
// Results: a record number (> 0), 0 for none, or -1 (absent, already present or
// damaged), -2 (a block read as a node is on the free list, or a walk that meets
// a node twice: a damaged tree), -3 (insert: the file is full), -16 (empty key on
// insert), -4/-5/-6 file errors.
//
// A walk ends in time bounded by the file: within one run in one direction every
// node is entered at most once and at most blocks in use x 16 entries are
// delivered; more is damage (-2), never an endless walk.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/blockfile.h"
#include "storage/storageconst.h"

namespace qib {

// One entry of an unpacked node.
struct IndexEntry {
  int16_t value = 0;                  // record (or entry) number
  int16_t right = 0;                  // right child block, 0 in a leaf
  char16_t key[kKeyLengthMax] = {};   // terminated key
};

// A node in its fixed unpacked form, whatever the key length.
struct IndexNode {
  int16_t count = 0;
  int16_t leftmost = 0;
  IndexEntry entries[kIndexNodeEntries];
};

// The shared node cache: 32 slots tagged with (file identity, block), kept in
// order of use (a list from the least to the most recently used; 0..31 after
// Clear), the least recently used slot being the one taken. A file identity is
// never reused while the program runs, so two open index files never share a slot.
class NodeCache {
 public:
  NodeCache() { Clear(); }
  // Empties every slot (tags (0, 0)) and resets the use order to 0..31.
  void Clear();
  // The slot holding (file, block), made most recently used; -1 on a miss.
  int Find(uint32_t file, int block);
  // The slot holding (file, block), leaving the use order as it is; -1 on a miss.
  int Peek(uint32_t file, int block) const;
  // Takes the least recently used slot for (file, block) and makes it the most recent.
  int Take(uint32_t file, int block);
  // Empties the slot of (file, block), if any.
  void Drop(uint32_t file, int block);
  // Empties every slot of a file.
  void DropFile(uint32_t file);
  IndexNode& Node(int slot) { return nodes_[slot]; }
  const IndexNode& Node(int slot) const { return nodes_[slot]; }

 private:
  // A tag as one number, file identity high and block low; 0 is an empty slot.
  static uint64_t TagOf(uint32_t file, int block) {
    return static_cast<uint64_t>(file) << 32 | static_cast<uint32_t>(block);
  }
  // Moves a slot to the most recently used end of the use order.
  void Touch(int slot);
  // The lookup table from tags to slots: open addressing over four times as many
  // places as slots (short runs, so that a removal moves few entries back), each
  // holding slot + 1 (0 empty).
  static constexpr int kPlaceBits = 7;
  static constexpr int kPlaces = 1 << kPlaceBits;
  static_assert(kPlaces >= 2 * kNodeCacheSlots, "the lookup table never fills");
  static int HomePlace(uint64_t tag) { return static_cast<int>((tag * 0x9E3779B97F4A7C15ULL) >> (64 - kPlaceBits)); }
  void Place(int slot);    // enters the slot's tag
  void Unplace(int slot);  // removes the slot's tag, if entered
  std::array<IndexNode, kNodeCacheSlots> nodes_{};
  std::array<uint64_t, kNodeCacheSlots> tags_{};
  std::array<uint8_t, kPlaces> places_{};
  // The use order as a list through the slots: older_/newer_ link each slot to
  // its neighbours (kNodeCacheSlots at either end).
  std::array<uint8_t, kNodeCacheSlots> older_{}, newer_{};
  uint8_t oldest_ = 0, newest_ = 0;
};

// The program-wide node cache used when an index is prepared without one.
NodeCache& SharedNodeCache();

// One level of the walk: a node and the slot of the last entry visited in it.
struct IndexWalkLevel {
  int16_t node = 0;
  int16_t slot = -1;
};

constexpr int kIndexOpenFlag = 0x0001;  // bit of IndexFile::openFlag

// An open index file.
struct IndexFile {
  // The file keeps copies of the blocks it reads and writes while open for
  // writing, below the node cache, so that nodes the 32 slots let go are read
  // again from memory (file.cacheBlocks may be turned off before opening).
  IndexFile() {
    file.cacheBlocks = true;
    file.failureMarksIndex = true;
  }

  BlockFile file;
  int32_t indexFlags = 0;      // kIndexAuthors, kIndexKeywords, kIndexVerify, kIndexUidFirst
  int32_t duplicates = 0;      // nonzero: one key may be stored for several records
  int32_t keyLength = 0;       // characters per key including the terminator (20 or 26)
  int32_t root = 0;            // root node block, 0 = empty tree
  int32_t depth = 0;           // levels on the walk stack
  std::array<IndexWalkLevel, kIndexMaxDepth> walk{};
  int32_t kind = kIndexKindDatabase;  // 16 database index, 1 dictionary index
  int32_t openFlag = 0;        // kIndexOpenFlag from preparation until close
  // The walk's damage guard: the direction of the current run (1 forward, -1
  // backward, 0 none), the nodes entered in it (one bit per block) and the
  // entries it delivered.
  int32_t walkDirection = 0;
  std::vector<uint64_t> walkSeen;
  int32_t walkDelivered = 0;
  // The upkeep of one record (BeginIndexUpkeep .. EndIndexUpkeep): nodes changed
  // in it, one entry per block, written when it ends; nesting depth. A record
  // touches a few dozen nodes at most, so plain lists (which keep their room from
  // one record to the next) serve.
  struct PendingNode {
    int block;
    IndexNode node;
  };
  std::vector<PendingNode> pendingNodes;
  std::vector<int> pendingBlocks;  // the blocks of pendingNodes, in the same order
  std::vector<int> newBlocks;      // nodes allocated in the upkeep
  int32_t upkeepDepth = 0;
  // Nodes let go in the upkeep, in the order they were let go, with their last
  // content when they changed in it: they go on the free list only once every node
  // that pointed at them has been written without them (see EndIndexUpkeep).
  struct PendingFree {
    int block;
    bool changed;
    IndexNode node;
  };
  std::vector<PendingFree> pendingFrees;
  int32_t freeDepth = 0;  // nesting of upkeeps, counted in both write modes
  // Write every change at once even inside an upkeep (the files are the same
  // either way; this only costs more writes).
  bool writeThrough = false;
  // Index upkeep in the current command run (see BeginIndexUpkeepRun in
  // storage/recordstore.h): the first record and key that found the file full, and
  // whether the user has been told.
  int32_t fullRecord = 0;
  std::u16string fullKey;
  bool fullReported = false;
  // A failed upkeep (a write or sync that failed, a key to delete not found) has
  // been reported in the current command run.
  bool troubleReported = false;
  // A command saving many records holds the run open (IndexUpkeepRun): a single
  // save then joins it rather than beginning a run of its own.
  bool upkeepRunOpen = false;
  // An insert found the file full since it was opened: keys of the records are
  // missing for a known reason, and a key not found on delete is no news.
  bool refusedKeys = false;
  NodeCache* cache = nullptr;  // the cache its nodes go through
  uint32_t identity = 0;       // tags its nodes in the cache; new at every open
};

// Header size 156, and, when not yet open, empties the cache; marks it open.
void PrepareIndexFile(IndexFile& index, NodeCache& cache);
void PrepareIndexFile(IndexFile& index);  // with the shared cache
// Opens index.file.path with index.file.mode and takes the index fields from the
// header (checked: key length 2..26, block size kl x 32 + 70, root in range).
// Returns the access mode (1 or 128), -1 when the file cannot be opened or is not
// a usable index.
int OpenIndexFile(IndexFile& index);
// Creates index.file.path (replacing an existing file) as an empty index with the
// given flags, key length (2..26) and duplicate flag, and sets it up as open. 0 or -1.
int CreateIndexFile(IndexFile& index, int indexFlags, int keyLength, int duplicates);
// The open check of the root: 0 when the tree is empty or its root block
// reads as a node, else negative (-1 unreadable or damaged, -2 a free block).
int CheckIndexRoot(IndexFile& index);
// Closes the file when open and clears the open flag.
void CloseIndexFile(IndexFile& index);
// The index when its open flag is set, else nullptr.
IndexFile* GetDatabaseIndex(IndexFile& index);
// 40 when exactly one of author and keyword keys is kept and duplicate-check keys
// are not; 20 otherwise.
int GetMaxKeysPerRecord(const IndexFile& index);
// One record's upkeep: between these two calls every changed node and the header
// are kept in memory, and EndIndexUpkeep writes each changed node once (its last
// content) and then the header, so the file then holds exactly the bytes that
// writing at every change would have left. Calls nest; only the outermost End
// writes. EndIndexUpkeep returns 0 or the first failed write. It writes the new
// nodes first, then the header, then the changed nodes nearest the root first,
// and only then puts the nodes let go on the free list, so that writing stopped
// half-way (a killed process) can leave an entry twice but never hides one an
// inserted key moved, and never leaves a free block in the tree. A write that
// fails stops the write-out (the blocks after it stay as they were) and the
// index is taken up again as the file holds it: its header read back, its cached
// nodes and block copies dropped. In both write modes (writeThrough too) nodes
// let go inside an upkeep are freed at its end, so the two modes take the same
// blocks and leave the same bytes.
void BeginIndexUpkeep(IndexFile& index);
int EndIndexUpkeep(IndexFile& index);
// Copies the index fields into the header copy and writes it; flushes when asked. 0 or negative.
int WriteIndexFileHeader(IndexFile& index, int flush);

// 0 inserted, 1 inserted and a new root made, -16 empty key, -1 already present
// (any equal key without duplicates; the same key and record with them), -3 when
// the insert needs more new nodes than the file has blocks left (nothing is
// changed then), or a file error. The key is cut to key length - 1 characters.
int InsertIndexKey(IndexFile& index, std::u16string_view key, int record);
// 0 removed, 1 removed and the empty root dropped, -1 when the pair is absent, or
// a file error.
int DeleteIndexKey(IndexFile& index, std::u16string_view key, int record);
// The record of the first entry whose key equals `key` ignoring case (which then
// receives the stored key; the walk stays on it), 0 when none.
int FindIndexKey(IndexFile& index, std::u16string& key);
// The record of the first entry whose key is not below `key` (which receives it),
// 0 past the last key.
int FindIndexKeyAtOrAfter(IndexFile& index, std::u16string& key);
// The next entry of the walk (the first one when the walk is empty); its key goes
// to `key`. 0 past the last entry, and the walk is then empty.
int NextIndexKey(IndexFile& index, std::u16string& key);
// The same backwards (the last entry when the walk is empty).
int PreviousIndexKey(IndexFile& index, std::u16string& key);
// Empties the walk: the next NextIndexKey starts at the smallest key.
void ResetIndexWalk(IndexFile& index);
// Places the walk so that the next step returns the first entry not below `key`. 0 or negative.
int PositionIndexWalk(IndexFile& index, std::u16string_view key);

// The journal-name dictionary: its index file and its data file.
struct DictionaryFiles {
  IndexFile index;   // dix
  BlockFile data;    // dic
  int open = 0;      // 1 while marked open
};
// Names the dictionary files after the program file, in its folder, with the
// extensions "dix" and "dic". 0, or -1 when a name would pass 259 units.
int BuildDictionaryFileNames(DictionaryFiles& dictionary, std::u16string_view programPath);
// Header size 156 for both; empties the cache when the dictionary is not yet open;
// marks it open and returns its index. A negative `how` only marks it closed (nullptr).
IndexFile* PrepareDictionaryFiles(DictionaryFiles& dictionary, NodeCache& cache, int how);
// The data file while the dictionary is open, else nullptr.
BlockFile* GetDictionaryData(DictionaryFiles& dictionary);
// Closes both files and marks the dictionary closed.
void CloseDictionaryFiles(DictionaryFiles& dictionary);

}  // namespace qib
