// The program's service between instances, wired into start-up, open, exit and
// the list window's commands.
#include "shell/instanceservice.h"

#include <QApplication>
#include <QCursor>

#include "core/messageids.h"
#include "core/messages.h"
#include "platform/qt/ipc_qt.h"
#include "retrieval/multifile.h"
#include "retrieval/ui/multifiledialogs.h"
#include "shell/commandids.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/shellstate.h"

namespace qib {
namespace {

// The searches the service commits to. Until the shell holds the find dialogs'
// search memory, the service keeps the request, its saved copy and the field
// choice here; room is never made, so a seventeenth search is refused (32767).
struct ServiceSearchState {
  SearchRequest request;
  SearchRequest saved;
  SearchFieldChoice choice;
  SearchMemoryAccess access;
  RecordDiffState difference;
};

ServiceSearchState& Searches() {
  static ServiceSearchState state = [] {
    ServiceSearchState s;
    return s;
  }();
  if (state.access.request == nullptr) {
    state.access.request = &state.request;
    state.access.saved = &state.saved;
    state.access.choice = &state.choice;
  }
  return state;
}

}  // namespace

int StartInstanceService(ShellState& state, WindowHandle owner) {
  InstallQtIpcWaitHook();
  if (StartDdeServer() < 0) {
    ShowMessage(owner, kMsgDdeServerFailed, kMsgKindOk, 0);
    return -1;
  }
  ProgramDdeServer().searchMemory() = InstanceSearchMemory(state);
  StopDrivingIpcServer(ProgramDdeServer().ipc());
  DriveIpcServerFromQt(ProgramDdeServer().ipc());
  return 0;
}

void StopInstanceService() {
  StopDrivingIpcServer(ProgramDdeServer().ipc());
  SetDdeContext(nullptr);
  StopDdeServer();
}

void InstanceServiceFileOpened(ShellState& state) { SetDdeContext(&state.db); }

SearchMemoryAccess& InstanceSearchMemory(ShellState&) { return Searches().access; }

void RunInstanceCommand(int id, ShellState& state, QibFrame& frame, WindowHandle owner) {
  MultiFileEnvironment environment;
  environment.settingsFile = state.settingsFile();
  environment.waitCursor = [](bool on) {
    if (on) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else QApplication::restoreOverrideCursor();
  };
  environment.enableMainWindows = [&frame](bool enable) { frame.EnableMainWindows(enable, true); };
  SearchMemoryAccess& memory = InstanceSearchMemory(state);
  if (id == kCmdMultiFileSearch) {
    MultiFindLook look;
    look.displayFont = MakeDisplayFont(state.displayFont);
    look.lineHeight = state.lineHeight;
    MultiFileFindDialogs dialogs;
    dialogs.ask = [&](WindowHandle o, MultiFileFindQuery& query) {
      return ShowMultiFileFindDialog(o, query, look, state.folders.showHelp);
    };
    dialogs.showResult = [&](WindowHandle o, const std::vector<MultiFindResultEntry>& rows,
                             std::u16string_view description) {
      ShowMultiFindResultDialog(o, rows, description, state.folders.showHelp);
    };
    RunMultiFileFind(owner, memory, dialogs, environment);
    return;
  }
  if (id == kCmdRecordDifference) {
    frame.RequestRecordSave();
    const RecordDiffDialog dialog = [&state](WindowHandle o, int& mode) {
      return ShowRecordDiffDialog(o, mode, state.folders.showHelp);
    };
    const int count = CompareWithOtherDatabase(owner, state.db, state.db.buffers->scratch, memory,
                                               Searches().difference, dialog, environment, &ProgramDdeServer());
    if (count > 0) {
      // The marked records become the newest remembered search.
      SearchRequest& request = *memory.request;
      request.count += 1;
      request.current = request.count;
      if (memory.recordResult) memory.recordResult(request.count, count);
    }
    // The service answers about this database again whatever the outcome.
    SetDdeContext(&state.db);
  }
}

}  // namespace qib
