// The jump dialog's history: up to ten record numbers, the entry count and the
// index of the current entry (-1 when empty).
#pragma once
#include <array>
#include <cstdint>

namespace qib {

constexpr int kJumpHistorySize = 10;

struct JumpHistory {
  std::array<int16_t, kJumpHistorySize> records{};
  int count = 0;
  int index = -1;
};

// Empties the history (a database opened or closed).
void ResetJumpHistory(JumpHistory& history);
// A jump from the record at the source row to the record at the target row.
void RecordJump(JumpHistory& history, int sourceRecord, int targetRecord);
// Forward (+1) or back (-1): the record of the entry moved to, or 0 at the end.
int StepJumpHistory(JumpHistory& history, int direction);
bool CanJumpBack(const JumpHistory& history);
bool CanJumpForward(const JumpHistory& history);

}  // namespace qib
