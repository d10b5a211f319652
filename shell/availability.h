// Which commands this build carries out, in one table, and the enabling of the
// menu items from the state of the open file. A command whose work is not built
// yet stays disabled in every menu and does nothing when it arrives; enabling it
// is one line in the table of availability.cpp plus its dispatch call.
#pragma once
#include <span>

namespace qib {

// Whether the command's work is built and wired. The record-window commands 83
// and 87 (like Enter and the double-click on a row) are wired only while a record
// window can be made (`recordWindow`).
bool IsCommandWired(int id, bool recordWindow);
// The ids of the list window's enabling list (enabled only with rows).
std::span<const int> ListItemsNeedingRows();

// What menu enabling looks at.
struct MenuEnableState {
  bool fileOpen = false;
  int rowCount = 0;
  bool partialMode = false;
  bool recordWindow = false;  // a record window can be made
};
// EnableListMenuItems and the availability table together: whether a menu item is
// enabled in this state.
bool IsMenuItemEnabled(int id, const MenuEnableState& state);

}  // namespace qib
