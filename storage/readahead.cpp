// Read-ahead of main-file blocks for record reads in ascending order: a window of
// consecutive blocks read with one file read, never past the blocks in use.
#include "storage/readahead.h"

#include <algorithm>

#include "storage/database.h"

namespace qib {

const uint8_t* RecordReadAhead::MainBlock(DatabaseState& state, int n) {
  BlockFile& main = state.file.main;
  const int bs = main.header.blockSize;
  const int inUse = main.header.blocksInUse;
  // A file that keeps block copies is read through them only.
  if (!main.IsOpen() || main.cacheBlocks || bs <= 0 || n < 1 || n > inUse) return nullptr;
  if (generation_ != state.fileGeneration || blockSize_ != bs) {
    generation_ = state.fileGeneration;
    blockSize_ = bs;
    count_ = 0;
    last_ = 0;
  }
  if (n < first_ || n >= first_ + count_) {
    // Only a run that goes on from the block before reads ahead; a read out of
    // order takes its one block, so that random access costs no more than before.
    const int want = n == last_ + 1 ? std::min(std::max(kReadAheadBytes / bs, 1), inUse - n + 1) : 1;
    bytes_.resize(static_cast<size_t>(want) * static_cast<size_t>(bs));
    ++reads_;
    const int64_t got = main.handle.ReadAt(static_cast<int64_t>(n) * bs, bytes_.data(), bytes_.size());
    first_ = n;
    count_ = got > 0 ? static_cast<int>(got / bs) : 0;
    if (count_ == 0) return nullptr;
  }
  last_ = n;
  return bytes_.data() + static_cast<size_t>(n - first_) * static_cast<size_t>(bs);
}

}  // namespace qib
