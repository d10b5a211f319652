// Record plug-ins' seam between the shell state, the frame and the host.
#include "shell/recordpluginseam.h"

#include "import/pluginconst.h"
#include "platform/file.h"
#include "platform/qt/messagebox_qt.h"
#include "shell/commandids.h"
#include "shell/frame.h"
#include "shell/shellstate.h"
#include "shell/smalldialogs.h"

namespace qib {

// The program folder falls back to ProgramFolder() on every call while pluginProgramFolder is
// empty, so the environment follows whatever InstallRecordPlugins later stores there.
PluginEnvironment ShellPluginEnvironment(const ShellState& s) {
  return PluginEnvironment{s.pluginProgramFolder.empty() ? ProgramFolder() : s.pluginProgramFolder, s.settingsFile()};
}

void InstallRecordPlugins(ShellState& s, std::u16string_view programFolder) {
  // Only the first folder given is kept; later calls leave an existing folder alone.
  if (s.pluginProgramFolder.empty()) s.pluginProgramFolder = programFolder;
  // The host is made once and held by shared pointer, so the hooks made below and every later call
  // reach the same host.
  if (!s.recordPluginOutput) s.recordPluginOutput = std::make_shared<OutputRecordPluginHost>();
  OutputRecordPluginHost& host = *s.recordPluginOutput;
  // The environment is refreshed on each call, while memory and markers point into `s`, so the
  // host must not outlive the shell state.
  host.env = ShellPluginEnvironment(s);
  host.memory = &s.recordPluginMemory;
  host.markers = &s.format.SplitMarkers;
  s.outputHooks.recordPlugin = MakeOutputRecordPluginHooks(s.recordPluginOutput);
}

// Only the authors and source commands get their own categories; any other id, valid or not, falls
// to kRecordPluginOther.
int RecordPluginCategory(int command) {
  switch (command) {
    case kCmdPluginAuthors: return kRecordPluginAuthors;
    case kCmdPluginSource: return kRecordPluginSource;
    default: return kRecordPluginOther;
  }
}

RecordPluginContext MakeRecordPluginContext(ShellState& s, QibFrame& frame, QWidget* owner) {
  RecordPluginContext context;
  context.owner = ToWindowHandle(owner);
  context.env = ShellPluginEnvironment(s);
  context.markers = &s.format.SplitMarkers;
  context.memory = &s.recordPluginMemory;
  // The lambdas hold `s` and `frame` by reference, so the context is usable only while both live;
  // only a warning answer of 1 counts as going ahead.
  context.massChangeWarning = [&s, owner] {
    return ShowMassChangeWarning(owner, kHelpRecordChooser, s.folders.showHelp) == 1;
  };
  context.enableMainWindows = [&frame](bool enable) { frame.EnableMainWindows(enable, true); };
  return context;
}

int ListRecordPluginCommand(ShellState& s, QibFrame& frame, QWidget* owner, int command) {
  RecordPluginContext context = MakeRecordPluginContext(s, frame, owner);
  // The record window's saved copy stays its own: a list run keeps one of its own.
  auto saved = std::make_unique<RecordBuffer>();
  return RunRecordPlugin(context, s.db, s.db.buffers->scratch, *saved, 0, RecordPluginCategory(command));
}

int RecordWindowPluginCommand(ShellState& s, QibFrame& frame, QWidget* owner, int command, int record) {
  // Stored records are numbered from 1, so 0 or a negative number returns -1 before any context is
  // built.
  if (record <= 0) return -1;
  RecordPluginContext context = MakeRecordPluginContext(s, frame, owner);
  return RunRecordPlugin(context, s.db, s.db.buffers->edit, s.db.buffers->saved, record,
                         RecordPluginCategory(command));
}

bool ChooseFormatRecordPlugin(ShellState& s, WindowHandle owner, OutputFormat& format) {
  // The sheet can be used before installation; the host is then installed over the program's own
  // folder.
  if (!s.recordPluginOutput) InstallRecordPlugins(s, ProgramFolder());
  OutputRecordPluginHost& host = *s.recordPluginOutput;
  host.env = ShellPluginEnvironment(s);
  // The old name is copied before the chooser can overwrite FilterDll, so the reload still has it.
  const std::u16string previous(SlotText(format.FilterDll));
  // A negative chooser result returns false without reloading; only a reload result of 1 counts as
  // success.
  if (ChooseOutputRecordPlugin(host, owner, format) < 0) return false;
  return ReloadOutputRecordPlugin(host, owner, s.db.buffers->scratch, format, previous) == 1;
}

}  // namespace qib
