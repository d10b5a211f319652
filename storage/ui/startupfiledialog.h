// The start-up file dialog (template QibSetStartupFile): set the open database as
// the file opened at start, or clear that setting. The caller writes StartupFile.
#pragma once
#include <functional>

#include "storage/database.h"
#include "platform/messagebox.h"  // WindowHandle

namespace qib {

constexpr int kStartupFileSetId = 218;    // radio: set the current file
constexpr int kStartupFileClearId = 219;  // radio: clear the start-up file
constexpr int kStartupFileHelpTopic = 405;  // help topic of the dialog

// 1 set the current file as the start-up file, -1 clear the start-up file, 0
// cancelled. The dialog names the open database's chosen path; its Help button
// calls showHelp with topic 405.
int ShowStartupFileDialog(WindowHandle owner, const DatabaseFile& db, const std::function<void(int topic)>& showHelp);

}  // namespace qib
