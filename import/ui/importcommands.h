// The import commands as the shell calls them: File > Import (28), Receive
// records (79), Insert record by ID (82), Paste record (175) and a record dropped
// on the list. Each builds the engine's context with the Qt dialogs.
#pragma once
#include <functional>

#include "export/untagged.h"
#include "storage/database.h"
#include "settings/folders.h"
#include "import/importengine.h"
#include "import/importrun.h"

namespace qib {

// What the commands work with; the shell keeps one for the run of the program.
struct ImportCommandContext {
  WindowHandle owner = nullptr;
  DatabaseState* db = nullptr;
  FolderState* folders = nullptr;
  ImportOptions* options = nullptr;  // kept for the run of the program
  UntaggedLayout* layout = nullptr;  // the program's untagged layout
  SourceReformState* sourceReform = nullptr;  // the program's source reform (none: MakeSource off)
  AddinState* addin = nullptr;       // the add-ins (the add-in button's run reads through the import add-in)
  std::function<void()> beep;        // empty: BeepIfEnabled
  std::function<void()> repaintList;
  // The direct-download target (import target 3); empty keeps it disabled.
  std::function<int(ImportContext& context, ImportRun& run)> openDownload;
  // The special-format target (import target 2); empty keeps it disabled.
  std::function<int(ImportContext& context, ImportRun& run)> openSpecial;
};

// Command 28 (and the add-in button): the records written.
int RunImportCommand(ImportCommandContext& context);
// Command 79: the records written.
int RunReceiveRecordsCommand(ImportCommandContext& context);
// Command 82: -1 cancelled, else the position choice (1 current, 0 end) with
// the number in recordNumber.
int RunInsertRecordByIdCommand(ImportCommandContext& context, int& recordNumber);
// Command 175: 1 when a record was parsed into `target`.
int RunPasteRecordCommand(ImportCommandContext& context, RecordBuffer& target);
// A record dropped on the list: as command 175, reading the transfer header
// (first record number, same-database value).
int RunRecordDrop(ImportCommandContext& context, RecordBuffer& target, int& sameDatabase, int& firstNumber);

}  // namespace qib
