// Byte and list helpers shared by the storage tests and the storage dialog tests:
// reading files whole, little-endian words and UTF-16LE texts at byte offsets,
// the list order and selecting records. No test framework is included here.
#pragma once
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/recordlist.h"

namespace qib::testing {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
inline int Word(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}
inline void PutWord(std::string& bytes, size_t offset, int value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}
// UTF-16LE text at a byte offset, up to its terminator.
inline std::u16string TextAt(const std::string& bytes, size_t offset, size_t maxUnits) {
  std::u16string text;
  for (size_t i = 0; i < maxUnits && offset + 2 * i + 1 < bytes.size(); ++i) {
    char16_t c = static_cast<char16_t>(Word(bytes, offset + 2 * i) & 0xFFFF);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// The live record numbers of the list, in list order.
inline std::vector<int> ListOrder(const DatabaseState& state) {
  std::vector<int> order;
  for (int p = 1; p <= state.list.listLength; ++p) order.push_back(state.list.order[p]);
  return order;
}

// Appends records to the current selection chain, in this order of selecting.
inline void SelectRecords(DatabaseState& state, std::initializer_list<int> records) {
  std::vector<int16_t>& chain = state.list.CurrentChain();
  int tail = FindChainTail(chain);
  for (int r : records) {
    tail = AppendToChain(chain, tail, r);
    ++state.list.selectedCount;
  }
}

}  // namespace qib::testing
