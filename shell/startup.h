// Start-up and the run of the program: the one function main calls, and the
// start-up steps themselves, which tests run with scripted hooks and a folder
// environment of their own.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/profilefolders.h"
#include "shell/shellstate.h"

namespace qib {

class QibFrame;

struct StartupOptions {
  std::vector<std::u16string> arguments;  // after the program's name
  std::u16string workingFolder;           // a relative path is taken from here
  FolderEnvironment environment;
  bool show = true;                       // show the frame (tests may leave it hidden)
};

constexpr int kStartupStopped = 1;  // the exit status of a start-up that stopped

// The start-up steps up to the shown frame: folders, settings, command line,
// fonts, layouts, window rectangle, the frame with its work buffer and the
// start-up file, the record buffers. 0 with the frame made, or the exit status
// of a start-up that stopped (no settings folder: message 321; no work buffer:
// message 0).
int StartQib(ShellState& state, const StartupOptions& options, std::unique_ptr<QibFrame>& frame);

// main: the application, the Qt hooks, StartQib and the event loop. The exit status.
int RunQib(int argc, char** argv);

}  // namespace qib
