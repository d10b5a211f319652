// The shell's side of the service between instances: starting it at start-up
// (message 223 when it cannot be offered; the program goes on), serving it from
// the event loop, pointing it at the open database, stopping it at exit, and the
// list window's commands 94 (multi-file search) and 95 (record difference).
#pragma once
#include "platform/messagebox.h"
#include "retrieval/ddeservice.h"

namespace qib {

class QibFrame;
struct ShellState;

// Start-up: starts the program's service and drives it from the Qt event loop.
// 0, or -1 after message 223.
int StartInstanceService(ShellState& state, WindowHandle owner);
// Exit: stops serving and removes the service.
void StopInstanceService();
// A database was opened or created: requests are answered about it.
void InstanceServiceFileOpened(ShellState& state);
// The search memory as the service's remote searches and commands 94 and 95
// reach it: the request, its saved copy and QibFind's choice, making room,
// recording a result, the newest search's description and the compound find's
// history.
SearchMemoryAccess InstanceSearchMemory(ShellState& state);
// Commands 94 and 95 of the list window.
void RunInstanceCommand(int id, ShellState& state, QibFrame& frame, WindowHandle owner);

}  // namespace qib
