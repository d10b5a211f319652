// The import engine: brings records into the open database one at a time from a
// text file (tagged, untagged or CSV), the clipboard, or the record-transfer text
// of another instance, with a test read, a check of each record or a continuous
// run, the store step with its limits and the duplicate check, and the count and
// header written at the end. The engine shows no window of its own: the settings
// dialog, the progress dialog and the record-number dialog are hooks that the
// import dialogs (import/ui/) fill; the progress dialog drives the run through
// the step functions below. The download host plugs in through `openDownload`.
#pragma once
#include <functional>

#include "settings/folders.h"
#include "import/importrun.h"
#include "retrieval/duplicatecheck.h"

namespace qib {

struct ImportContext;
struct AddinState;

// Whether the progress dialog stays open after a step.
constexpr int kProgressClose = 0;
constexpr int kProgressStay = 1;

// Header modes of ReadClipboardText / ReadTransferFileHeader.
constexpr int kHeaderImport = 0;   // only the first line's length is tested
constexpr int kHeaderPaste = 1;    // the same
constexpr int kHeaderReceive = 2;  // "TransferFile count first path numbers"

// The shortest first line a clipboard import accepts is 13 characters.
constexpr int kTransferHeaderMinimum = 12;

struct ImportDialogs {
  // QibSetImport: 1 when confirmed with OK (run.target, run.mode, the options, the
  // method and the layout updated as the dialog says), else 0.
  std::function<int(ImportContext& context, ImportRun& run)> setImport;
  // QibGetImport (receive false) or QibReceiveRecord (receive true): runs the run
  // through the step functions. Empty: RunImportSteps stands in.
  std::function<void(ImportContext& context, ImportRun& run, bool receive)> progress;
  // QibInsRecord: shows the proposal, returns false when cancelled, else the
  // number typed and the position choice (1 current position, 0 the end).
  std::function<bool(WindowHandle owner, int proposal, int& number, int& atCurrent)> insertRecord;
  // The duplicate-check dialog (QibVerifyOne); empty answers reject.
  DuplicateDialog duplicate;
  // The download target: installs run.reader and sets run.path to the search
  // text; a negative result ends the run. Empty: the target is not offered.
  std::function<int(ImportContext& context, ImportRun& run)> openDownload;
  // The special-format target: chooses the read plug-in, installs run.reader
  // and may propose an input file name in run.specialName; a negative result
  // ends the run. Empty: the target is not offered.
  std::function<int(ImportContext& context, ImportRun& run)> openSpecial;
  // Repaints the list after records were added.
  std::function<void()> repaintList;
};

struct ImportContext {
  WindowHandle owner = nullptr;
  DatabaseState* db = nullptr;
  FolderState* folders = nullptr;  // settings file, document folder, filters, encoding
  ImportOptions* options = nullptr;
  UntaggedLayout* layout = nullptr;
  SourceReformState* sourceReform = nullptr;  // compiled template, confirmation, dictionary
  // The add-ins; while the import add-in is loaded (the add-in button's run) the
  // run reads through it and unloads it at its end.
  AddinState* addin = nullptr;
  ImportDialogs dialogs;
};

// ---- entry points ------------------------------------------------------------------
// File > Import (command 28) and the add-in button (185, with the import add-in
// loaded): the records written.
int ImportRecords(ImportContext& context);
// Receive records (command 79): the records written.
int ReceiveRecords(ImportContext& context);
// Paste record (command 175) and a record dropped on the list: one record from the
// clipboard into `target`, nothing stored. With sameDatabase and firstNumber given
// the transfer header is read and checked as when receiving. 1 when a record was
// parsed, else 0.
int PasteRecordFromClipboard(ImportContext& context, RecordBuffer& target, int* sameDatabase, int* firstNumber);
// Insert record by ID (command 82, partial files): -1 when cancelled, else the
// position choice (1 current position, 0 the end) with the number in recordNumber.
int AskRecordIdToInsert(ImportContext& context, int& recordNumber);

// ---- run set-up -------------------------------------------------------------------------
// Loads the current method from the settings file (empty Qib.ini: the defaults)
// into the run: method, tag table, separators, target (2 and 3 read as 0 while
// no host serves them), mode (a saved 1 is check-each, anything else a test read).
void LoadImportMethod(const ImportContext& context, ImportRun& run);
// Reads the untagged layout of the settings file (QibTransferFormat and
// QibTransferSeparator; the default order and line breaks when missing) into the
// program's layout at start; the run flags are left as they are.
void LoadUntaggedLayout(std::u16string_view settingsFile, UntaggedLayout& layout);
// Installs the reader of the run's target. -1 when the target has none.
int InstallImportReader(ImportContext& context, ImportRun& run);
// The clipboard's text into the run's source (message 162 when there is none),
// then the header test of `headerMode`. For receiving, `sameDatabase` goes in as
// 1 (0 in partial-file mode) and comes out 1 when the text names another
// database; the count is returned, or -1.
int ReadClipboardText(ImportContext& context, ImportRun& run, int headerMode, int* sameDatabase,
                      int* firstNumber, std::vector<int>* numbers);

// ---- the steps the progress dialog drives --------------------------------------------
// Opens the source and reads the first record: kProgressStay, or kProgressClose
// after the kind's message.
int BeginImportProgress(ImportRun& run);
// One step of the timed modes: store the pending record, then read the next.
int ImportStep(ImportRun& run);
// Check-each: store the pending record, then read the next.
int AcceptImportRecord(ImportRun& run);
// Check-each: drop the pending record, then read the next.
int RejectImportRecord(ImportRun& run);
// Runs the progress without a window: check-each accepts every record, the other
// modes step to the end.
void RunImportSteps(ImportRun& run);

int OpenImportSource(ImportRun& run);
int ReadRecordAndCount(ImportRun& run);
int StoreRecordAndCount(ImportRun& run);
// 1 stored, 0 not stored, negative error. A full index (message 129, once per
// run) does not stop the import: the record is stored and counted. Any other
// index failure is told (message 132, or 4 for a failed sync) and stops the
// import with kStoredIndexFailed: the record is stored and counted all the same.
constexpr int kStoredIndexFailed = -2;
int StoreImportedRecord(ImportRun& run);

// Message numbers of the run's kind.
int ImportFailureMessage(const ImportRun& run);
int ImportNoRecordMessage(const ImportRun& run);
int ImportStopQuestion(const ImportRun& run);

}  // namespace qib
