// The program's service between instances, wired into start-up, open, exit and
// the list window's commands.
#include "shell/instanceservice.h"

#include <QApplication>
#include <QCursor>
#include <algorithm>

#include "core/messageids.h"
#include "core/messages.h"
#include "platform/qt/ipc_qt.h"
#include "retrieval/multifile.h"
#include "retrieval/ui/multifiledialogs.h"
#include "shell/commandids.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/listwindow.h"
#include "shell/searchcommands.h"
#include "shell/shellstate.h"

namespace qib {
namespace {

// What the record difference keeps for the run: the mode last chosen.
RecordDiffState& DifferenceState() {
  // The static is built on the first call and kept for the run, so the mode chosen in one record
  // difference is offered again at the next one.
  static RecordDiffState state;
  return state;
}

}  // namespace

// The wait hook is installed before the server starts. On a failed start the message is shown and
// -1 is returned before anything is bound or driven from Qt.
int StartInstanceService(ShellState& state, WindowHandle owner) {
  InstallQtIpcWaitHook();
  if (StartDdeServer() < 0) {
    ShowMessage(owner, kMsgDdeServerFailed, kMsgKindOk, 0);
    return -1;
  }
  // The access holds pointers and references into `state`, so `state` must outlive the server's
  // use of it, which ends at StopInstanceService.
  ProgramDdeServer().searchMemory() = InstanceSearchMemory(state);
  // Driving is stopped before it is started, so a repeated start does not leave an earlier Qt
  // hookup in place alongside the new one.
  StopDrivingIpcServer(ProgramDdeServer().ipc());
  DriveIpcServerFromQt(ProgramDdeServer().ipc());
  return 0;
}

// Qt driving stops first, so no IPC event is handled while the context is cleared and the server
// is removed.
void StopInstanceService() {
  StopDrivingIpcServer(ProgramDdeServer().ipc());
  SetDdeContext(nullptr);
  StopDdeServer();
}

// StopInstanceService sets this context back to null. RunInstanceCommand sets it again after every
// record difference.
void InstanceServiceFileOpened(ShellState& state) { SetDdeContext(&state.db); }

// Nothing is copied: the pointers and the lambdas reach the live memory, so each call sees the
// current contents and stays valid only while `state` lives.
SearchMemoryAccess InstanceSearchMemory(ShellState& state) {
  SearchMemory& memory = state.search.memory;
  SearchMemoryAccess access;
  access.request = &memory.request;
  access.saved = &memory.saved;
  access.choice = &memory.choice;
  // Making room also needs the database list, so this lambda captures the whole state and not just
  // the memory.
  access.makeRoom = [&state] { MakeSearchRoom(state.search.memory, state.db.list); };
  access.recordResult = [&memory](int n, int hits) { RecordSearchResult(memory, n, hits); };
  access.newestDescription = [&memory] {
    // The slot at index request.count is the newest one. A count of 0 gives an empty text even
    // when a slot is returned for that index.
    const SearchSlot* slot = GetSearchSlot(memory, memory.request.count);
    return slot != nullptr && memory.request.count > 0 ? std::u16string(slot->description) : std::u16string();
  };
  access.expressionHistory = [&memory] {
    const SearchHistory& history = memory.searchHistory;
    // The count is clamped so the copied range stays inside the vector. For example, count 12 with
    // 10 texts copies 10, and count -1 copies none.
    const int count = std::clamp(history.count, 0, static_cast<int>(history.texts.size()));
    return std::vector<std::u16string>(history.texts.begin(), history.texts.begin() + count);
  };
  return access;
}

// The environment and memory access are rebuilt on every call from current state. Ids other than
// the two handled here do nothing.
void RunInstanceCommand(int id, ShellState& state, QibFrame& frame, WindowHandle owner) {
  MultiFileEnvironment environment;
  environment.settingsFile = state.settingsFile();
  // Qt keeps override cursors on a stack, so each call with true must be paired with a call with
  // false, or the wait cursor stays.
  environment.waitCursor = [](bool on) {
    if (on) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else QApplication::restoreOverrideCursor();
  };
  environment.enableMainWindows = [&frame](bool enable) { frame.EnableMainWindows(enable, true); };
  SearchMemoryAccess memory = InstanceSearchMemory(state);
  if (id == kCmdMultiFileSearch) {
    MultiFindLook look;
    // The display look is made from current state on each run, so font or line-height changes
    // since the last search apply.
    look.displayFont = MakeDisplayFont(state.displayFont);
    look.lineHeight = state.lineHeight;
    look.characterTable = MakeCharacterTableChoice(state, frame, &frame);
    MultiFileFindDialogs dialogs;
    dialogs.ask = [&](WindowHandle o, MultiFileFindQuery& query) {
      return ShowMultiFileFindDialog(o, query, look, state.folders.showHelp);
    };
    dialogs.showResult = [&](WindowHandle o, const std::vector<MultiFindResultEntry>& rows,
                             std::u16string_view description) {
      ShowMultiFindResultDialog(o, rows, description, state.folders.showHelp);
    };
    RunMultiFileFind(owner, memory, dialogs, environment);
    // This instance's own hits are a remembered search now.
    if (QibList* list = frame.list()) list->RepaintList();
    return;
  }
  if (id == kCmdRecordDifference) {
    frame.RequestRecordSave();
    const RecordDiffDialog dialog = [&state](WindowHandle o, int& mode) {
      return ShowRecordDiffDialog(o, mode, state.folders.showHelp);
    };
    // The program's server is handed to the comparison, and its context is reset right after
    // whatever `count` comes back.
    const int count = CompareWithOtherDatabase(owner, state.db, state.db.buffers->scratch, memory,
                                               DifferenceState(), dialog, environment, &ProgramDdeServer());
    // The service answers about this database again whatever the outcome.
    SetDdeContext(&state.db);
    // The marked records are committed as command 96 does: QibSearchResult, then
    // the found-records list or the guide.
    QibList* list = frame.list();
    // Commit happens only when some records were marked (count above 0) and a list exists. Zero or
    // a negative count leaves the list as it was.
    if (count > 0 && list != nullptr) ListSearchCommand(*list, state, frame, kCmdCommitSearch);
  }
}

}  // namespace qib
