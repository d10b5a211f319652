// The weight table behind the two text comparisons of platform/collate.h: one
// entry for each of the 65,536 UTF-16 units. It is computed from the character
// rules at build time (platform/collatebuild) and compiled into the program as a
// constant, so no run of the program builds it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>

namespace qib {

// Flags of a unit.
constexpr uint8_t kCollateIgnorable = 1;  // hyphen and apostrophe: only a tie-break
constexpr uint8_t kCollateModifier = 2;   // combining or voiced mark: adds to the unit before it
constexpr uint8_t kCollateUpper = 4;      // has a lower-case form (case tie-break of CompareText)

struct UnitWeight {
  uint32_t primary = 0;    // class << 24 | key; 0 for ignorables
  uint16_t secondary = 0;  // accents; for ignorables the identity of the mark
  uint8_t variant = 0;     // width and kana type
  uint8_t flags = 0;       // kCollate*
};

struct CollationTable {
  std::array<UnitWeight, 0x10000> weight;
  std::array<char16_t, 0x10000> fold;  // the case-folded unit; weights depend on it alone
  // The primary weight as a dense rank 1.. in primary order (0 for ignorables):
  // fewer distinct primaries than units, so every rank fits 16 bits.
  std::array<char16_t, 0x10000> primaryRank;
};

// The table the comparisons use: generated at build time by
// ComputeCollationTable and WriteCollationTableSource.
extern const CollationTable kCollationTable;

// The table computed from the character rules (ICU's case mapping and canonical
// decompositions and the classes of the word sort).
std::unique_ptr<CollationTable> ComputeCollationTable();

// Writes `table` as the C++ source that defines kCollationTable.
void WriteCollationTableSource(const CollationTable& table, std::ostream& out);

}  // namespace qib
