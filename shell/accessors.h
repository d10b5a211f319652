// The small reads of shell state that other parts of the program call: the open
// database's title and counts, the list's rows, capacity, current row and
// selection, the open state, the file-tree switch, the memo display mode, and the
// list's character width and line height.
#pragma once
#include <string>

#include "shell/shellstate.h"

namespace qib {

// The open database's file title (no folder, no extension).
std::u16string GetDatabaseTitle(const ShellState& state);
// Slot 0: the record numbers handed out in the open main file. Slots 1..15: the
// record count another instance reported for a cited database of the
// reference-list run in progress (0 outside a run).
int GetRecordCount(const ShellState& state, int slot);
int GetRowCount(const ShellState& state);
int GetListCapacity(const ShellState& state);
int GetCurrentRow(const ShellState& state);
int GetSelectedCount(const ShellState& state);
int GetOpenState(const ShellState& state);
int GetUseFileTree(const ShellState& state);
// Stores 0 or 1 and writes DisplayFileTree at once (unless a settings restore
// froze Qib.ini for this run).
void SetUseFileTree(ShellState& state, int value);
void SetMemoDisplayMode(ShellState& state, int mode);
int GetListCharWidth(const ShellState& state);
// The frame's text height with the flag set, else the list's line height.
int GetListLineHeight(const ShellState& state, bool textHeight);

}  // namespace qib
