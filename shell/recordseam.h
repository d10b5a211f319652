// The record window in the program: the factory the record frame QibPopup calls
// to make QibRecord, joining it to the list cursor, the frame's commands, the jump
// dialog and history, the split-marker dialog and the display switches.
#pragma once
#include "shell/shellstate.h"

namespace qib {

// The factory of QibRecord for ShellState::makeRecordWindow.
RecordWindowFactory MakeRecordWindowFactory();

}  // namespace qib
