// Serving the instances' service from the Qt event loop: a QSocketNotifier on
// each descriptor of a server calls ServeIpc, so requests are answered whenever
// the program pumps events, inside modal dialogs too.
#pragma once

namespace qib {

class IpcServer;

// Watches `server` until it stops or the driver is removed (a QCoreApplication
// must exist). Calling it again for the same server changes nothing.
void DriveIpcServerFromQt(IpcServer& server);
// Stops watching `server` (before it is stopped or destroyed).
void StopDrivingIpcServer(IpcServer& server);
// Installs the client's wait hook: repaints without user input or socket events.
void InstallQtIpcWaitHook();

}  // namespace qib
