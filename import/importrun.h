// The state of one import run and the options that outlive it. One run lives
// from an import command to its return: the source, the current method, the
// reader in use and its state, the counters and the run flags. Readers receive
// the run and fill its import record.
#pragma once
#include <functional>
#include <string>

#include "export/untagged.h"
#include "storage/database.h"
#include "import/importmethod.h"
#include "import/importsource.h"
#include "import/sourcereform.h"
#include "import/taggedreader.h"
#include "import/untaggedreader.h"
#include "retrieval/duplicatecheck.h"

namespace qib {

// ---- targets, modes, reader results -------------------------------------------
constexpr int kTargetTagged = 0;
constexpr int kTargetUntagged = 1;
constexpr int kTargetSpecial = 2;
constexpr int kTargetDownload = 3;

constexpr int kModeTestRead = 0;
constexpr int kModeCheckEach = 1;
constexpr int kModeContinuous = 2;

constexpr int kReadRecord = 1;  // bit 0: a record is in the import record
constexpr int kReadEnd = 2;     // bit 1: the end of the input was reached

constexpr int kImportRecordLimit = 30000;  // records a database holds

// The aborted states of a run.
constexpr int kAbortStore = 1;  // the store step failed
constexpr int kAbortRead = 2;   // the reader failed

// A reader: parses at most one record into the run's import record and returns
// kReadRecord / kReadEnd bits, or a negative value for a read error (after its
// own message, if any). The download host installs its fetch reader here.
using ImportReader = std::function<int(ImportRun& run)>;

// What stays for the run of the program (not saved).
struct ImportOptions {
  int sourceFlag = kSourceFile;  // 1 file, 2 clipboard
  int displayTime = 10;          // ms between records in the timed modes, 10..2000
  int excludeDuplicates = 0;     // skip duplicates without asking
  int extractionMode = 0;        // take only records marked with "*"
  int insertAtCurrent = 1;       // QibInsRecord: 1 at the current position, 0 at the end
};

struct ImportRun {
  WindowHandle owner = nullptr;
  DatabaseState* db = nullptr;
  RecordBuffer* record = nullptr;   // the import record (the command scratch buffer)
  RecordBuffer* oldCopy = nullptr;  // a stored record an import overwrites (the list row buffer)
  ImportOptions* options = nullptr;
  UntaggedLayout* layout = nullptr;

  int target = kTargetTagged;
  int mode = kModeTestRead;
  ImportSource source;
  std::u16string path;  // the file's path (the search text for a download)
  std::u16string specialName;  // the input file a read plug-in proposes

  // The current method and what goes with it.
  ImportMethod method;
  ImportTagTable tags;
  RecordSeparatorTexts separators;
  int positional = 0;
  int makeSource = 0;  // MakeSource for this run (off while its source template does not compile)
  SourceReformState* sourceReform = nullptr;  // the program's reform state (none: no reform)

  // The untagged reader's order and kind for this run.
  std::u16string readerOrder = kDefaultFieldOrder;
  int readerSeparator = kUntaggedNewline;

  // Flags and counters.
  int storing = 1;       // 0 after the duplicate check said stop
  int deleteMark = 0;    // the record in hand is to be deleted once stored
  int ignoreFirst = 0;   // drop the first record that reaches the store step
  int firstHandled = 0;  // a record reached the store step in this run
  int readCount = 0;
  int writtenCount = 0;
  bool endSeen = false;
  bool pending = false;
  bool done = false;
  bool repeat = false;
  int aborted = 0;
  int lineCount = 0;  // lines read over the whole input (untagged reader)
  // The import record while it stands as ClearImportRecord left it (nothing
  // written into it since); null when that is not known.
  const RecordBuffer* clearedRecord = nullptr;

  TaggedReaderState tagged;
  UntaggedReaderState untagged;
  ImportReader reader;
  DuplicateDialog duplicateDialog;  // QibVerifyOne; empty answers reject
};

// Empties the import record (ClearRecordBuffer with mask 1) and notes it empty.
inline void ClearImportRecord(ImportRun& run) {
  ClearRecordBuffer(*run.record, 1);
  run.clearedRecord = run.record;
}

// Readers call this before they fill the import record: it leaves the record
// exactly as ClearRecordBuffer(record, 1) would, without zeroing again a record
// noted empty since its last clear. The note goes, for the reader writes into the
// record.
inline void BeginImportRecord(ImportRun& run) {
  if (run.clearedRecord == run.record) RestartClearedRecordBuffer(*run.record, 1);
  else ClearRecordBuffer(*run.record, 1);
  run.clearedRecord = nullptr;
}

}  // namespace qib
