// Backup, restore and deletion of a database and of the settings files, and the
// two folder routines they share with link registration: making sure a folder
// exists, and copying or trashing a folder tree. Qt-free; the dialog lives in
// shell/backupdialog.h.
//
// A backup folder holds Title.qib and Title.ovf (the blocks in use of each, byte
// for byte), Title.idx, the partial files that belong to the database and a
// folder Title with a copy of the attached folder's tree. A settings backup holds
// Qib.ini, Qib.fmt, Qib.tag, Qib.tbl, Qib.txt, TeXChar.set and Addin/Addin.ini,
// Export/Tessaly.ini, Plugin/Drumlin.ini. Every file that may replace an existing
// one is written under a temporary name and renamed when complete.
#pragma once
#include <string>
#include <string_view>

#include "settings/folders.h"
#include "storage/database.h"

namespace qib {

// Backup modes of the backup dialog.
constexpr int kBackupDatabase = 0;   // the database and its files
constexpr int kBackupSettings = 1;   // the settings files
constexpr int kRestoreSettings = 2;  // the settings files back from a backup

// Results of RunBackupMode.
constexpr int kBackupMade = 1;
constexpr int kSettingsRestoredResult = 2;
constexpr int kBackupNothing = 0;
constexpr int kBackupError = -1;

// True for "." and "..".
bool IsDotEntry(std::u16string_view name);
// True when both paths name the same folder once links and ".." are resolved.
bool IsSameFolder(std::u16string_view a, std::u16string_view b);
// True when `path` is `folder` or lies below it, once links and ".." are resolved.
bool IsInsideFolder(std::u16string_view path, std::u16string_view folder);

// 1 when the folder exists or was made, -1 otherwise. A missing folder's parent
// is made sure of first (only the root counts as present without a test); with
// `ask`, message 204 asks before each missing level is made.
int EnsureDirectory(WindowHandle owner, std::u16string_view folder, int ask);
// Copies (copy 1) every entry of `source` into `target`, making sub-folders as
// needed and replacing files whole, or (copy 0) moves every entry to the trash,
// sub-folders' contents first. Symbolic links are never followed, copied or
// trashed by themselves; entries other than files and folders are left alone.
// 0, or -1 when anything failed (the rest is still done).
int CopyOrDeleteTree(WindowHandle owner, std::u16string_view source, std::u16string_view target, int copy);

// Backs the open database up into `target` (an existing folder). A target that is
// the database's folder or lies in its attached folder is refused before any
// write. The block files are copied up to their blocks in use; an unreadable
// source gives message 3, a failed write message 4. On success the backup folder
// becomes `target`. 1 or -1.
int BackupDatabase(WindowHandle owner, DatabaseState& state, FolderState& folders, std::u16string_view target);
// Copies the settings files of `settingsFolder` into `target`. 1, or -1 when the
// target is the settings folder or a file that exists could not be copied (the
// others are still copied).
int BackupSettings(WindowHandle owner, std::u16string_view settingsFolder, std::u16string_view target);
// Copies the settings files found in `source` into `settingsFolder` (the three
// sub-folder files only into existing sub-folders). The number of files copied,
// or -1 when the source is the settings folder or a copy failed.
int RestoreSettings(WindowHandle owner, std::u16string_view settingsFolder, std::u16string_view source);

// Moves the database named by db.chosenPath to the trash: with `withFolder` the
// attached folder's tree and the folder, then its partial files, then the main,
// overflow and index files. Refused with message 234 while another open holds
// the main file's writer lock, and with message 361 (nothing moved) when no trash
// can take the main file; a file that cannot be trashed shows message 309 with
// its path (361 when no trash takes it) and ends the deletion. 1 done, -1 refused
// or failed.
int DeleteDatabaseFiles(WindowHandle owner, DatabaseFile& db, int withFolder);

// After the backup dialog's OK: makes sure `folder` exists (asking with 204;
// message 206 when that fails or is refused, 0), then runs the mode on it. With
// no database open (`state` null or not open) mode 0 becomes 1.
// 1 backup made, 2 settings restored, 0 nothing done, -1 failed.
int RunBackupMode(WindowHandle owner, DatabaseState* state, FolderState& folders, int mode,
                  std::u16string_view folder);
// The callers' messages: 201 for 1, 202 for 2, 203 for a negative result.
void ShowBackupResult(WindowHandle owner, int result);

}  // namespace qib
