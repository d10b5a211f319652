// Watching started programs from the Qt event loop, so the window never waits for
// a program it starts: each one is reaped, and its end reported, as soon as it ends.
#pragma once
#include <functional>

#include "platform/messagebox.h"  // WindowHandle
#include "platform/spawn.h"

namespace qib {

// Makes the event loop the watcher of every program started from now on (a
// QCoreApplication must exist while they run). Calling it again changes nothing.
void InstallQtProgramWatch();

// The end handler of a program started for `owner`: when the program ends with a
// failure, `report` is called with the owner, or with no owner when that window
// has gone meanwhile (a dialog that opened a link and closed).
ProgramEndHandler ReportFailedEnd(WindowHandle owner, std::function<void(WindowHandle)> report);

}  // namespace qib
