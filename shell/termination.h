// Ending the program on SIGTERM, SIGHUP and SIGINT (logout, shutdown, kill, Ctrl+C)
// as its Exit command ends it: the signal handler only writes a byte to a pipe,
// which the event loop reads. From then on message boxes answer at once with
// their escape answer (Cancel, No or OK), so a command under way, and every open
// dialog, ends as cancelled; only a question whose Yes keeps an edit (whether to
// save the record in hand or a changed partial file), open then or asked later,
// answers Yes, so that no edit is lost. The event loop ends; then the frame's
// shut-down runs with its questions answered Yes, as the quiet mode answers them:
// the record in hand and a changed partial file are saved, the settings written,
// the database closed and its write note removed. A signal ignored when the
// program started (nohup, a start in the background) stays ignored.
#pragma once
#include <memory>

namespace qib {

class QibFrame;

// Installs the handlers of the three signals and the pipe's reader on the event
// loop (once; needs the application object). False when that failed.
bool InstallTerminationSignals();
// True once one of the signals has arrived.
bool TerminationRequested();
// The event loop of the program, then the frame's shut-down and its removal. The
// exit status.
int RunFrameLoop(std::unique_ptr<QibFrame>& frame);

}  // namespace qib
