// The sort descriptor that the list, the list columns, citation formats and the
// stored record order carry: three key rows of the sort-key table, the sort's
// flags and range, the case flag and the reverse bits (ten 16-bit values).
#pragma once
#include <cstdint>

namespace qib {

struct SortState {
  int16_t keyRows[3] = {0, 6, 1};  // rows of the 22-row sort-key table
  int16_t started = 0;             // set when a sort begins
  int16_t dialogOk = 0;            // the sort dialog was confirmed
  int16_t listSorted = 0;          // the list shows a sorted order
  int16_t first = 1;               // first list position of the range
  int16_t last = 0;                // last list position of the range
  int16_t caseSensitive = 0;       // 1: compare case-sensitively
  int16_t reverseBits = 0;         // 0x1 key 1, 0x2 key 2, 0x4 key 3 reversed
};

}  // namespace qib
