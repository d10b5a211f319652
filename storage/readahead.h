// Read-ahead of main-file blocks for a run of record reads in which nothing
// writes the database: the formatting of a reference list or an export, the key
// pass of a sort, a search. Records read in ascending order then cost one file
// read per window of consecutive blocks instead of one per record.
#pragma once
#include <cstdint>
#include <vector>

namespace qib {

struct DatabaseState;

// Bytes of main blocks read at once. Small enough that the window stays in the
// processor's second-level cache between the file read that fills it and the
// record reads that take from it: a 30,000-record sort or search, run as a whole
// process, spent about 10% less time with 64 KiB windows than with 512 KiB ones.
constexpr int kReadAheadBytes = 65536;

// The window of main blocks one run has read. It keeps the bytes as the file held
// them when they were read, so it may serve only a run during which the database
// is not written; it is tied to the open database that filled it (a reopen or a
// new database makes it read again).
class RecordReadAhead {
 public:
  // Main block n of the open database (1 <= n <= blocks in use), read with the
  // blocks after it when n follows the block served last; nullptr when it cannot
  // be served from a window (the caller then reads the block itself).
  const uint8_t* MainBlock(DatabaseState& state, int n);
  // Blocks held and file reads made, for tests.
  int HeldBlocks() const { return count_; }
  int FileReads() const { return reads_; }

 private:
  std::vector<uint8_t> bytes_;
  int generation_ = -1;  // the database's file generation when the window was read
  int blockSize_ = 0;
  int first_ = 0;        // first block held
  int count_ = 0;        // blocks held
  int last_ = 0;         // block served last
  int reads_ = 0;
};

}  // namespace qib
