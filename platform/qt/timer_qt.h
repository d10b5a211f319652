// The timer hook over QTimer.
#pragma once

namespace qib {

// Makes QTimer the installed timer hook (a QCoreApplication must exist while
// timers run; its event loop delivers the ticks). Calling it again changes nothing.
// A window must stop its timers before it goes away: a tick never reaches a dead window.
void InstallQtTimerHook();

}  // namespace qib
