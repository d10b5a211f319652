// Plain reads of the shell state for the rest of the program.
#include "shell/accessors.h"

#include "citation/citationmarks.h"

namespace qib {

// With no file open the title is empty, so callers never see the title of a closed database.
std::u16string GetDatabaseTitle(const ShellState& s) { return s.fileOpen() ? s.db.file.title : std::u16string(); }

int GetRecordCount(const ShellState& s, int slot) {
  if (!s.fileOpen()) return 0;
  // Slot 0 is the block count in the main file's header, not the number of rows the list shows.
  if (slot == 0) return s.db.file.main.header.blocksInUse;
  // Other slots are the cited databases of the reference-list run in progress.
  const LinkedFileTable* linked = GetBoundLinkedFileTable();
  // Outside a run the bound table is null, and every slot other than 0 then gives 0.
  return linked != nullptr ? GetLinkedFileRecordCount(*linked, s.db.list, slot) : 0;
}

int GetRowCount(const ShellState& s) { return s.rowCount(); }
int GetListCapacity(const ShellState& s) { return s.db.list.capacity; }
int GetCurrentRow(const ShellState& s) { return s.cursor.currentRow; }
int GetSelectedCount(const ShellState& s) { return s.db.list.selectedCount; }
int GetOpenState(const ShellState& s) { return s.db.openState; }
int GetUseFileTree(const ShellState& s) { return s.fileTree; }

void SetUseFileTree(ShellState& s, int value) {
  // Any nonzero value is stored as 1, so 5 becomes 1.
  s.fileTree = value ? 1 : 0;
  // The switch is written at once only when saveSettingsAtExit is exactly 1. Any other value
  // leaves the settings file untouched.
  if (s.saveSettingsAtExit == 1) SaveDisplayFileTree(s.settingsFile(), s.fileTree);
}

void SetMemoDisplayMode(ShellState& s, int mode) { s.switches.showMemo = mode; }
int GetListCharWidth(const ShellState& s) { return s.cursor.charWidth; }
int GetListLineHeight(const ShellState& s, bool textHeight) {
  return textHeight ? s.cursor.textHeight : s.cursor.lineHeight;
}

}  // namespace qib
