// The keys of a dialog's record or name list (ListBoxKeyProc), shared by the
// dialogs of every engine and by the shell.
#pragma once
#include <functional>

class QWidget;

namespace qib {

// Scroll codes of the list windows and dialog lists.
enum class ScrollCode { kLineUp, kLineDown, kPageUp, kPageDown, kThumb, kTop, kBottom, kGoToRow };

// ListBoxKeyProc: the keys of a dialog's record or name list, turned into the
// dialog's commands: Enter OK (1), Escape Cancel (2), Space 307, Ctrl+W 176; Up
// and Down scroll a line (307 first with Shift), Page Up and Page Down a page,
// Left and Right a line sideways. `command` gets the command ids, `scroll` the
// scroll codes (vertical true for the up and down ones).
struct ListBoxKeyActions {
  std::function<void(int command)> command;
  std::function<void(ScrollCode code, bool vertical)> scroll;
};
// Installs the keys on `list` (an event filter owned by the list).
void InstallListBoxKeys(QWidget* list, ListBoxKeyActions actions);

}  // namespace qib
