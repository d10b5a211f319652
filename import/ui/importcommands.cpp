// The import commands: the engine's context filled with the Qt dialogs.
#include "import/ui/importcommands.h"

#include "export/ui/formattransfer.h"
#include "import/importengine.h"
#include "import/ui/importdialogs.h"
#include "import/ui/methoddialogs.h"
#include "platform/beep.h"
#include "retrieval/ui/verifydialogs.h"

namespace qib {

namespace {

// The engine context of a command and what its dialogs hold on to.
struct CommandSetup {
  ImportContext context;
  FormatTransferContext transfer;
  MethodDialogContext methods;

  // An empty beep in the caller's command is filled in here, so the command keeps the default beep
  // after the call. `command.folders` is dereferenced for help and settings, so it must not be
  // null.
  explicit CommandSetup(ImportCommandContext& command) {
    if (!command.beep) command.beep = [] { BeepIfEnabled(); };
    context.owner = command.owner;
    context.db = command.db;
    context.folders = command.folders;
    context.options = command.options;
    context.layout = command.layout;
    context.sourceReform = command.sourceReform;
    context.addin = command.addin;
    context.dialogs.repaintList = command.repaintList;
    context.dialogs.openDownload = command.openDownload;
    context.dialogs.openSpecial = command.openSpecial;
    // One help function is copied into the transfer, method and dialog contexts, so all of the
    // command's dialogs open help the same way.
    std::function<void(int)> help = command.folders->showHelp;
    transfer.layout = command.layout;
    transfer.settingsFile = command.folders->settingsFile;
    transfer.beep = command.beep;
    transfer.showHelp = help;
    methods.settingsFolder = command.folders->settingsFolder;
    methods.settingsFile = command.folders->settingsFile;
    methods.beep = command.beep;
    methods.showHelp = help;
    ImportDialogEnvironment environment;
    environment.transfer = &transfer;
    environment.beep = command.beep;
    environment.showHelp = help;
    ImportOptions* options = command.options;
    MethodDialogContext* methodContext = &methods;
    // The lambda holds pointers to the options and to this setup's `methods` member, so it is
    // usable only while the setup lives. Each Run function keeps the setup on its stack for the
    // whole engine call.
    environment.editMethod = [options, methodContext](WindowHandle owner, ImportRun& run) {
      // The sheet gets pointers into the run and the options, so edits change the run's method,
      // separators and positional settings and the extraction mode in place. Target and mode are
      // passed as copies.
      MethodSheetState state;
      state.current = &run.method;
      state.separators = &run.separators;
      state.extractionMode = &options->extractionMode;
      state.positional = &run.positional;
      state.target = run.target;
      state.mode = run.mode;
      return EditImportMethod(owner, *methodContext, state);
    };
    MakeImportDialogs(context.dialogs, environment);
    std::function<void()> beep = command.beep;
    // Set after MakeImportDialogs, so this hook replaces any duplicate hook that call may have
    // filled.
    context.dialogs.duplicate = [beep, help](WindowHandle owner, DatabaseState& db,
                                             const DuplicateDialogRequest& request) {
      return ShowDuplicateDialog(owner, db, request, beep, help);
    };
  }
};

}  // namespace

// Each command builds a fresh setup, makes one engine call and returns that call's result.
int RunImportCommand(ImportCommandContext& command) {
  CommandSetup setup(command);
  return ImportRecords(setup.context);
}

int RunReceiveRecordsCommand(ImportCommandContext& command) {
  CommandSetup setup(command);
  return ReceiveRecords(setup.context);
}

int RunInsertRecordByIdCommand(ImportCommandContext& command, int& recordNumber) {
  CommandSetup setup(command);
  return AskRecordIdToInsert(setup.context, recordNumber);
}

int RunPasteRecordCommand(ImportCommandContext& command, RecordBuffer& target) {
  CommandSetup setup(command);
  return PasteRecordFromClipboard(setup.context, target, nullptr, nullptr);
}

// Same engine call as the paste command, but the drop passes `sameDatabase` and `firstNumber` to
// receive values, where the paste passes null.
int RunRecordDrop(ImportCommandContext& command, RecordBuffer& target, int& sameDatabase, int& firstNumber) {
  CommandSetup setup(command);
  return PasteRecordFromClipboard(setup.context, target, &sameDatabase, &firstNumber);
}

}  // namespace qib
