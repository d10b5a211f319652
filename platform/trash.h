// The user's trash, laid out as the desktop's trash convention places it: the home
// trash in $XDG_DATA_HOME/Trash (default ~/.local/share/Trash) for files on the
// home trash's file system, and $topdir/.Trash/$uid or $topdir/.Trash-$uid for
// files on another file system. A trashed entry lies in files/ under a name made
// unique there and in info/, whose <name>.trashinfo holds:
//   [Trash Info]
//   Path=<the original absolute path, percent-encoded>
//   DeletionDate=<local time YYYY-MM-DDThh:mm:ss>
// The info file is written and synced (with info/) first, then the entry is
// renamed into files/; when any of these steps fails the info file is removed
// again, and that removal synced.
#pragma once
#include <string>
#include <string_view>

namespace qib {

constexpr int kTrashOk = 0;
constexpr int kTrashFailed = -1;       // a trash was found, but the entry could not be moved
constexpr int kTrashUnavailable = -2;  // no trash can take the entry: nothing was moved

// The trash folder (holding files/ and info/) that takes `path`, made (mode 0700)
// when missing: kTrashOk with `trash` set, or kTrashUnavailable.
int FindTrashFor(std::u16string_view path, std::string& trash);
// Moves the file or folder at `path` to its trash. kTrashOk, kTrashFailed (a
// missing entry too) or kTrashUnavailable.
int MoveToTrash(std::u16string_view path);

}  // namespace qib
