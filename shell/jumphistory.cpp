// The jump history: pushes after the current entry drop the forward ones, and the
// oldest entry goes when ten are full.
#include "shell/jumphistory.h"

#include <algorithm>

namespace qib {
namespace {

void Push(JumpHistory& h, int record) {
  h.count = h.index + 1;  // entries after the current one are dropped
  if (h.count == kJumpHistorySize) {
    std::move(h.records.begin() + 1, h.records.end(), h.records.begin());
    --h.count;
  }
  h.records[h.count] = static_cast<int16_t>(record);
  h.index = h.count;
  ++h.count;
}

}  // namespace

void ResetJumpHistory(JumpHistory& history) { history = JumpHistory{}; }

void RecordJump(JumpHistory& h, int sourceRecord, int targetRecord) {
  if (h.count == 0 || h.index < 0) {
    h = JumpHistory{};
    h.records[0] = static_cast<int16_t>(sourceRecord);
    h.count = 1;
    h.index = 0;
  } else if (h.records[h.index] != sourceRecord) {
    Push(h, sourceRecord);
  }
  Push(h, targetRecord);
}

int StepJumpHistory(JumpHistory& h, int direction) {
  int next = h.index + (direction >= 0 ? 1 : -1);
  if (h.index < 0 || next < 0 || next >= h.count) return 0;
  h.index = next;
  return h.records[h.index];
}

bool CanJumpBack(const JumpHistory& h) { return h.index > 0; }
bool CanJumpForward(const JumpHistory& h) { return h.index >= 0 && h.index < h.count - 1; }

}  // namespace qib
