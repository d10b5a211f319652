// A small deterministic generator (xorshift64) for made-up test and benchmark
// data: the same seed always gives the same sequence.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qib::testing {

struct XorShift {
  uint64_t state;
  explicit XorShift(uint64_t seed = 0x2545F4914F6CDD1DULL) : state(seed) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 11);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }
};

}  // namespace qib::testing
