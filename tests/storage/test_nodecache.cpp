// The shared node cache's choices against a plain model of least-recently-used
// slots: which slot a lookup finds (and that a peek leaves the order alone),
// which slot a new block takes, and what a dropped slot or file leaves behind,
// over long random runs of every operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "storage/keyindex.h"
#include "tests/xorshift.h"

namespace qib {
namespace {

// The model: the slots in order of use, least recent first, and their tags.
struct ModelCache {
  ModelCache() { Clear(); }
  void Clear() {
    order.clear();
    for (int i = 0; i < kNodeCacheSlots; ++i) order.push_back(i);
    tags.fill({0, 0});
  }
  void Use(int slot) {
    order.erase(std::find(order.begin(), order.end(), slot));
    order.push_back(slot);
  }
  int Peek(uint32_t file, int block) const {
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      if (file != 0 && tags[*it].first == file && tags[*it].second == block) return *it;
    return -1;
  }
  int Find(uint32_t file, int block) {
    int slot = Peek(file, block);
    if (slot >= 0) Use(slot);
    return slot;
  }
  int Take(uint32_t file, int block) {
    int slot = order.front();
    tags[slot] = {file, block};
    Use(slot);
    return slot;
  }
  void Drop(uint32_t file, int block) {
    for (auto& t : tags)
      if (t.first == file && t.second == block) t = {0, 0};
  }
  void DropFile(uint32_t file) {
    for (auto& t : tags)
      if (t.first == file) t = {0, 0};
  }
  std::vector<int> order;
  std::array<std::pair<uint32_t, int>, kNodeCacheSlots> tags;
};

TEST(NodeCache, ChoosesTheSameSlotsAsAPlainLeastRecentlyUsedList) {
  for (uint64_t seed : {1ULL, 7ULL, 0x5eedULL}) {
    testing::XorShift random(seed);
    NodeCache cache;
    ModelCache model;
    for (int step = 0; step < 200000; ++step) {
      // Few files and blocks, so that lookups hit often and slots are reused; file
      // 0 (no file) takes slots but is never found.
      const uint32_t file = static_cast<uint32_t>(random.Below(4));
      const int block = 1 + random.Below(48);
      switch (random.Below(20)) {
        case 0:
          cache.Drop(file, block);
          model.Drop(file, block);
          break;
        case 1:
          if (random.Below(50) == 0) {
            cache.DropFile(file);
            model.DropFile(file);
          }
          break;
        case 2:
          ASSERT_EQ(cache.Peek(file, block), model.Peek(file, block)) << "step " << step;
          if (random.Below(500) == 0) {
            cache.Clear();
            model.Clear();
          }
          break;
        default: {
          // A lookup, and on a miss the block takes a slot, as a node read does.
          int slot = cache.Find(file, block);
          ASSERT_EQ(slot, model.Find(file, block)) << "seed " << seed << " step " << step;
          if (slot < 0) {
            ASSERT_EQ(cache.Take(file, block), model.Take(file, block)) << "step " << step;
          }
        }
      }
    }
  }
}

TEST(NodeCache, AFreshCacheHandsOutSlotsInOrderAndNeverMatchesFileZero) {
  NodeCache cache;
  for (int i = 0; i < kNodeCacheSlots; ++i) EXPECT_EQ(cache.Take(1, 100 + i), i);
  EXPECT_EQ(cache.Find(0, 0), -1);
  EXPECT_EQ(cache.Find(1, 100), 0);
  EXPECT_EQ(cache.Take(2, 5), 1);  // slot 0 was just used; slot 1 is now the oldest
  cache.Drop(1, 100);
  EXPECT_EQ(cache.Find(1, 100), -1);
  EXPECT_EQ(cache.Take(1, 100), 2);  // dropping keeps a slot's place in the order
}

}  // namespace
}  // namespace qib
