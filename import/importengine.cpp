// The import engine: the entry points, the run set-up, the clipboard source and
// the transfer header, the progress steps and the store step.
#include "import/importengine.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/clipboardtext.h"
#include "storage/deleterestore.h"
#include "storage/fields.h"
#include "core/fileutil.h"
#include "core/messages.h"
#include "storage/partialfile.h"
#include "storage/recordstore.h"
#include "settings/settings.h"
#include "storage/storedorder.h"
#include "platform/collate.h"
#include "import/sourcetext.h"
#include "import/addins.h"
#include "import/readwritehosts.h"

namespace qib {

namespace {

// Titles for the open-file dialogs that ChooseImportSource picks by target, and the filter list it
// passes to ChooseTextFile in place of the tagged-file filter when the untagged layout uses the
// CSV separator.
inline constexpr char16_t kTaggedFileTitle[] = u"ﾀｸﾞ付きﾌｧｲﾙをｵｰﾌﾟﾝする";
inline constexpr char16_t kCsvFileTitle[] = u"CSVﾌｧｲﾙをｵｰﾌﾟﾝする";
inline constexpr char16_t kUntaggedFileTitle[] = u"ﾀｸﾞ無しﾌｧｲﾙをｵｰﾌﾟﾝする";
inline constexpr char16_t kSpecialFileTitle[] = u"特定形式ﾃｷｽﾄﾌｧｲﾙをｵｰﾌﾟﾝする";
inline constexpr char16_t kCsvFilter[] = u"CSVﾌｧｲﾙ (*.csv)|*.csv|全ﾌｧｲﾙ (*.*)|*.*||";

// Partial mode is a bit in the database's state flags. ReceiveRecords and PasteRecordFromClipboard
// let a read-only main file through when this bit is set.
bool PartialMode(const DatabaseState& db) { return (db.file.stateFlags & kDbPartialMode) != 0; }
bool ReadOnly(const DatabaseState& db) { return db.file.main.mode == kBlockModeReadOnly; }

// Duplicate checking runs only when the database has an index and that index carries the verify
// flag. With no index, StoreImportedRecord stores every record without a check.
bool HasVerifyIndex(DatabaseState& db) {
  IndexFile* index = GetDatabaseIndex(db.file.index);
  return index != nullptr && (index->indexFlags & kIndexVerify) != 0;
}

void ShowReadOnly(const ImportContext& context) {
  std::u16string name;
  // Only the file-name part of the main path is kept, and the database's own extension is
  // appended. The message names the file without its folder.
  SplitPath(context.db->file.main.path, nullptr, nullptr, &name, nullptr);
  std::u16string ext = context.db->file.extension;
  name += ext;
  ShowFormattedMessage(context.owner, kMsgReadOnlyFile, name.c_str(), -1, nullptr, kMsgKindOk);
}

// A null path sends a null text argument, which the clipboard and download messages use; only the
// file messages name the path.
void ShowCount(WindowHandle owner, int message, const std::u16string* path, int count) {
  if (path) ShowFormattedMessage(owner, message, path->c_str(), count, nullptr, kMsgKindOk);
  else ShowFormattedMessage(owner, message, nullptr, count, nullptr, kMsgKindOk);
}

// The run borrows the database's shared scratch and list-row buffers for the import record and the
// replaced record's old copy. Any other user of those buffers sees them change during a run.
void PrepareRun(ImportContext& context, ImportRun& run) {
  run.owner = context.owner;
  run.db = context.db;
  run.record = &context.db->buffers->scratch;
  run.oldCopy = &context.db->buffers->listRow;
  run.options = context.options;
  run.layout = context.layout;
  run.duplicateDialog = context.dialogs.duplicate;
  // The index messages of the run (a full index, a key not found) are told once.
  BeginIndexUpkeepRun(*context.db);
}

// The end of every run: the stamp flag back on, the import record's number 0.
void EndRun(ImportRun& run) {
  // The clipboard text is released here too, so a later entry point must read the clipboard again.
  run.source.file.Close();
  run.source.clipboard.clear();
  run.db->list.stampNewRecords = 1;
  run.record->recordNumber = 0;
}

// The main header's record count rewritten and the three files synced; a
// failure is the write failure it is (message 4). 0 or -1.
int FinishStoringRun(WindowHandle owner, DatabaseState& db) {
  // The count is only ever raised: the larger of the list total and the stored count is written
  // back, narrowed to 16 bits. For example, a total of 120 against a stored 100 writes 120; a
  // total of 90 leaves 100.
  db.file.main.header.blocksInUse = static_cast<int16_t>(std::max(db.list.recordTotal,
                                                                  static_cast<int32_t>(db.file.main.header.blocksInUse)));
  bool failed = WriteBlockFileHeader(db.file.main) < 0;
  // The flush call comes before `|| failed`, so every file is still flushed after an earlier
  // failure. Reversing the operands would skip the later flushes.
  failed = FlushBlockFile(db.file.main) < 0 || failed;
  if (db.file.overflow.IsOpen()) failed = FlushBlockFile(db.file.overflow) < 0 || failed;
  // The index header is written only when the index is open and writable. A read-only index is
  // left untouched and does not count as a failure.
  if (IndexFile* index = GetDatabaseIndex(db.file.index); index != nullptr && index->file.IsOpen() &&
                                                           index->file.mode != kBlockModeReadOnly)
    failed = WriteIndexFileHeader(*index, 1) < 0 || failed;
  if (!failed) return 0;
  ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
  return -1;
}

// Reads a decimal number after blanks; advances `pos`. -1 when there is none.
int ReadNumber(std::u16string_view text, size_t& pos) {
  while (pos < text.size() && text[pos] == u' ') ++pos;
  // Returns -1 only when the first non-blank character is not a digit. Callers use this to stop
  // reading a list of numbers.
  if (pos >= text.size() || text[pos] < u'0' || text[pos] > u'9') return -1;
  long value = 0;
  while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
    // Digits past the cap are consumed but not added, so the value stays within nine digits and
    // fits an int. For example, "1234567890" gives 123456789 and leaves `pos` after the last
    // digit.
    if (value < 100000000) value = value * 10 + (text[pos] - u'0');
    ++pos;
  }
  return static_cast<int>(value);
}

// True when `path` begins `text` ignoring case, a run of blanks in either
// matching one blank; `pos` goes past it.
bool PathBegins(std::u16string_view text, std::u16string_view path, size_t& pos) {
  // `i` walks the text from `pos` and `j` walks the path. `pos` changes only on a full match.
  size_t i = pos, j = 0;
  while (j < path.size()) {
    if (i >= text.size()) return false;
    // Two blanks in a row in the path match any number of blanks in the text. For example, "C:\a
    // b" matches the text "c:\A b".
    if (path[j] == u' ' && text[i] == u' ') {
      while (j < path.size() && path[j] == u' ') ++j;
      while (i < text.size() && text[i] == u' ') ++i;
      continue;
    }
    // Each character is compared on its own through the platform collation, so case is ignored per
    // character.
    if (CompareTextNoCase(text.substr(i, 1), path.substr(j, 1)) != 0) return false;
    ++i;
    ++j;
  }
  // The match must end at a blank or at the text's end. This keeps path "D:\db" from matching the
  // text "D:\dbx".
  if (i < text.size() && text[i] != u' ') return false;
  pos = i;
  return true;
}

// The first-pass source: the file dialog or the clipboard. false when cancelled.
bool ChooseImportSource(ImportContext& context, ImportRun& run) {
  // A download always goes through the download host, even when the options name the clipboard.
  if (run.options->sourceFlag == kSourceClipboard && run.target != kTargetDownload) {
    run.source.kind = kSourceClipboard;
    return ReadClipboardText(context, run, kHeaderImport, nullptr, nullptr, nullptr) >= 0;
  }
  run.source.kind = kSourceFile;
  if (run.target == kTargetDownload) return true;  // the download host chose its search
  FolderState& folders = *context.folders;
  // The tagged filter list is rebuilt before each dialog so that extensions added after earlier
  // runs appear in it.
  RebuildTaggedFileFilter(folders);
  BlockFile chosen;
  std::u16string_view title = kTaggedFileTitle;
  const char16_t* filter = folders.taggedFilterList.c_str();
  int kind = kTextFileTagged;
  if (run.target == kTargetSpecial) {
    title = kSpecialFileTitle;
  } else if (run.target == kTargetUntagged) {
    if (context.layout->separator == kUntaggedCsv) {
      title = kCsvFileTitle;
      filter = kCsvFilter;
      kind = kTextFileCsv;
    } else {
      title = kUntaggedFileTitle;
    }
  }
  // Only the special format proposes a file name, the one its plug-in set. Every other target
  // starts with an empty name.
  const std::u16string_view proposed = run.target == kTargetSpecial ? std::u16string_view(run.specialName) : u"";
  // Any answer other than 1 from the dialog counts as a cancel. The run then ends without touching
  // the source.
  if (ChooseTextFile(folders, run.owner, chosen, title, filter, 0, kind, kEncodingBoxFour, 1, proposed) != 1)
    return false;
  run.path = chosen.path;
  // The encoding chosen in the dialog's encoding box is carried from the folder state into the
  // run.
  run.source.encoding = folders.textEncoding;
  return true;
}

// The add-in button's pass: the import add-in's dialog, then its file or the
// clipboard, read through the add-in. -1 ends the run.
int BeginListAddinPass(ImportContext& context, ImportRun& run, AddinState& addin) {
  // An add-in pass always counts as the special-format target. Its reader is the add-in's read
  // plug-in, not a built-in parser.
  run.source.kind = kSourceFile;
  run.target = kTargetSpecial;
  std::u16string path;
  const int answer = RunListAddinSetup(addin, run.owner, path);
  if (answer < 0) return -1;
  // The answer packs two values. The low 16 bits become the exclude-duplicates option, and a high
  // half of 1 selects the clipboard. For example, 0x10001 means clipboard with duplicates
  // excluded.
  run.options->excludeDuplicates = answer & 0xFFFF;
  // The lambda keeps a reference to `addin`, so the add-in state must outlive every read of the
  // run.
  run.reader = [&addin](ImportRun& r) { return ReadRecordViaReadPlugin(addin, r); };
  if ((answer >> 16) == 1) return ReadClipboardText(context, run, kHeaderImport, nullptr, nullptr, nullptr) >= 0 ? 0 : -1;
  run.path = path;
  run.source.encoding = context.folders->textEncoding;
  return 0;
}

void ReportStoringPass(ImportContext& context, const ImportRun& run) {
  // A pass that stored nothing shows no count and does not mark the partial file as changed.
  if (run.writtenCount <= 0) return;
  if (run.source.kind == kSourceClipboard) ShowCount(run.owner, kMsgClipboardRecordsRead, nullptr, run.writtenCount);
  else if (run.target == kTargetDownload) ShowCount(run.owner, kMsgDownloadRecordsRead, nullptr, run.writtenCount);
  else ShowCount(run.owner, kMsgFileRecordsRead, &run.path, run.writtenCount);
  // The partial-changed flag marks the partial file as needing to be written again.
  if (PartialMode(*context.db)) context.db->file.changeFlags |= kDbPartialChanged;
}

void RunProgress(ImportContext& context, ImportRun& run, bool receive) {
  // With a progress dialog, the dialog drives the step functions and decides when the run closes.
  // Without one, the same steps run to the end in one call.
  if (context.dialogs.progress) context.dialogs.progress(context, run, receive);
  else RunImportSteps(run);
  // The file is closed here even when a step left it open, for example after a reject or an abort.
  run.source.file.Close();
  if (context.dialogs.repaintList) context.dialogs.repaintList();
}

// Drops the record in hand: the import record cleared, the delete mark with it.
void DropRecord(ImportRun& run) {
  // Every path through the store step ends here, so the next record always starts from an empty
  // import record with no pending delete mark.
  ClearImportRecord(run);
  run.deleteMark = 0;
}

// Deletes a record just written by a transfer text that marks it deleted: its
// block is freed, an overwritten record's old keys removed, its list entry,
// selections and stored-order links dropped.
void DeleteStoredRecord(ImportRun& run, int number, bool overwritten) {
  DatabaseState& db = *run.db;
  RecordList& list = db.list;
  // Numbers above the list capacity have no list slot. They are treated as having no position, and
  // the position and mark steps are skipped.
  int position = number <= list.capacity ? list.positions[number] : 0;
  if (position > 0) RelinkStoredSortOrder(db, position, 0);
  FreeBlock(db.file.main, number);
  // For an overwritten record, the old copy read before the write holds the keys that are removed.
  // A new record had no keys yet.
  if (overwritten) RemoveRecordIndexes(db, *run.oldCopy, number);
  if (number <= list.capacity) list.marks[number] = 0;
  RemoveFromAllSelections(list, number);
  if (position > 0) RemoveListEntry(list, position);
}

}  // namespace

// ---- run set-up ------------------------------------------------------------------------

void LoadImportMethod(const ImportContext& context, ImportRun& run) {
  // The saved value from the settings packs the last target into bits 0–1 and the check-each mode
  // into bit 2. SaveImportTarget stores them back after a run that stored records.
  ImportSettings settings;
  int saved = GetImportSettings(context.folders->settingsFile, MakeImportDefaults(), settings);
  InitImportTagTable(run.tags);
  run.separators = DefaultSeparatorTexts();
  InitImportMethod(run.method, run.tags, u"", run.separators);
  ApplyImportSettings(settings, run.method);
  run.positional = CopyMethodToTagTable(run.method, run.tags);
  // A limit number of 4 puts the method's own limitation text into separator slot 4.
  if (run.method.limitNumber == 4) run.separators[4] = run.method.limitation;
  // The method's source template is compiled for the run; one that does not
  // compile turns MakeSource off for this run without a message.
  run.sourceReform = context.sourceReform;
  // MakeSource starts off for every run. It is switched on only when the template compiles, that
  // is, when ParseSourceTemplate returns a positive value.
  run.makeSource = 0;
  if (run.sourceReform != nullptr) {
    EnableReformConfirmation(*run.sourceReform);
    if (run.method.makeSource != 0 &&
        ParseSourceTemplate(run.sourceReform->compiled, nullptr, -1, 1, run.method.sourceTemplate,
                            run.method.sourceOption) > 0)
      run.makeSource = run.method.makeSource;
  }
  // A saved special or download target whose open dialog is not available falls back to tagged.
  // The run never starts with a reader it cannot install.
  int target = saved & 3;
  if ((target == kTargetSpecial && !context.dialogs.openSpecial) ||
      (target == kTargetDownload && !context.dialogs.openDownload))
    target = kTargetTagged;
  run.target = target;
  // A cleared mode bit starts the run with a test read. The storing pass then follows as a repeat
  // pass in ImportRecords.
  run.mode = (saved & 4) ? kModeCheckEach : kModeTestRead;
}

// Only the transfer format and separator from the settings are applied to the layout.
void LoadUntaggedLayout(std::u16string_view settingsFile, UntaggedLayout& layout) {
  ImportSettings settings;
  GetImportSettings(settingsFile, MakeImportDefaults(), settings);
  SetUntaggedFormat(layout, settings.transferFormat, settings.transferSeparator);
}

int InstallImportReader(ImportContext& context, ImportRun& run) {
  switch (run.target) {
    case kTargetTagged:
      // The tagged parser's state is reset at the start of every pass, so a repeat pass starts the
      // parse afresh.
      run.tagged = TaggedReaderState();
      // Journal abbreviations need the dictionary: without it only that option is
      // dropped for the run (its message shown).
      if (run.makeSource && (run.sourceReform->compiled.option & kSourceOptionAbbreviation)) {
        // The abbreviation bit is cleared in the compiled template itself, so it stays off for the
        // rest of this run.
        SourceReformState& reform = *run.sourceReform;
        bool ready = false;
        if (reform.dictionary != nullptr) ready = CheckDictionaryReady(context.owner, *reform.dictionary) == 0;
        else ShowMessage(context.owner, kMsgDictionaryUnavailable, kMsgKindOk, 0);
        if (!ready) reform.compiled.option &= ~kSourceOptionAbbreviation;
      }
      // The tag table is copied again because the set-up dialog may have changed the method since
      // LoadImportMethod.
      run.positional = CopyMethodToTagTable(run.method, run.tags);
      run.reader = ParseTaggedRecord;
      return 0;
    case kTargetUntagged:
      run.readerOrder = context.layout->order;
      run.readerSeparator = context.layout->separator;
      run.ignoreFirst = context.layout->ignoreFirstRecord;
      // Order, separator and ignore-first are copied from the layout at each pass. Changes made in
      // the set-up dialog between passes therefore take effect.
      run.reader = ParseUntaggedRecord;
      return 0;
    case kTargetSpecial:
      return run.reader ? 0 : -1;  // installed with the plug-in, before the file was chosen
    case kTargetDownload:
      // The download dialog must succeed and also leave a reader in the run. Otherwise the pass
      // cannot start.
      if (context.dialogs.openDownload && context.dialogs.openDownload(context, run) >= 0 && run.reader) return 0;
      return -1;
    default:
      return -1;
  }
}

int ReadClipboardText(ImportContext& context, ImportRun& run, int headerMode, int* sameDatabase, int* firstNumber,
                      std::vector<int>* numbers) {
  // A null handle and a copy of no characters both lead to the clipboard-empty message with -1.
  MemoryBlock block = GetClipboardTextHandle(run.owner);
  std::u16string text;
  if (block.IsNull() || CopyClipboardText(run.owner, block, text) <= 0) {
    ShowMessage(run.owner, kMsgClipboardEmpty, kMsgKindOk, 0);
    return -1;
  }
  run.source.kind = kSourceClipboard;
  run.source.clipboard = std::move(text);
  // The position is rewound after the text is replaced, so reading starts at the first character.
  run.source.RestartClipboard();
  run.source.encoding.code = kTextEncodingUtf16;
  // A tagged import reads the clipboard as is and skips the header check. Untagged and paste modes
  // require a header line.
  if (run.target == kTargetTagged && headerMode == kHeaderImport) return 0;
  // The header line: longer than 12 characters, shorter than the line bound.
  std::u16string first;
  // The line is read with a bound one above the limit, so a line at the limit still shows a length
  // at or above the bound and is refused below.
  int length = ReadEscapedLine(run.source, first, kImportLineBound + 1, true);
  auto refuse = [&] {
    ShowMessage(run.owner, kMsgNotStandardUntagged, kMsgKindOk, 0);
    run.source.clipboard.clear();
    return -1;
  };
  // Header lengths from kTransferHeaderMinimum+1 through kImportLineBound-1 pass. Anything shorter
  // or longer clears the clipboard copy and returns -1.
  if (length <= kTransferHeaderMinimum || length >= kImportLineBound) return refuse();
  if (headerMode != kHeaderReceive) {
    // In import and paste modes the header is only validated, then the text is rewound so the
    // reader sees the header line again.
    run.source.RestartClipboard();
    return 0;
  }
  if (!first.starts_with(kTransferFileTag)) return refuse();
  // The record count and the first record number are read from index 12 on, right after the header
  // tag. Both must be present.
  size_t pos = 12;
  int count = ReadNumber(first, pos);
  int firstRecord = ReadNumber(first, pos);
  if (count < 0 || firstRecord < 0) return refuse();
  if (firstNumber) *firstNumber = firstRecord;
  while (pos < first.size() && first[pos] == u' ') ++pos;
  const std::u16string& own = context.db->file.main.path;
  // A header that names the open database's own path is handled by `*sameDatabase`. A value of 1
  // refuses the text. Otherwise the list of record numbers after the path is collected. A header
  // naming another database turns a 0 into 1. For example, ReceiveRecords on a partial database
  // passes 0: its own path keeps 0 and its numbers come back, while a foreign path yields 1.
  if (!own.empty() && PathBegins(first, own, pos)) {
    if (sameDatabase && *sameDatabase == 1) {
      ShowMessage(run.owner, kMsgSameDatabaseOrigin, kMsgKindOk, 0);
      run.source.clipboard.clear();
      return -1;
    }
    if (numbers) {
      int n;
      while ((n = ReadNumber(first, pos)) >= 0) numbers->push_back(n);
    }
  } else if (sameDatabase && *sameDatabase == 0) {
    *sameDatabase = 1;
  }
  // The count read from the header is returned; it is not checked against the records that follow.
  return count;
}

// ---- entry points ------------------------------------------------------------------------

int ImportRecords(ImportContext& context) {
  DatabaseState& db = *context.db;
  // The add-in button's run: the import add-in is unloaded whenever it ends.
  AddinState* addin = context.addin != nullptr && IsListAddinLoaded(*context.addin) ? context.addin : nullptr;
  if (ReadOnly(db)) {
    ShowReadOnly(context);
    if (addin != nullptr) UnloadListAddin(*addin, context.owner, 0);
    return 0;
  }
  // The run is allocated on the heap and lives for all passes of the loop.
  auto run = std::make_unique<ImportRun>();
  PrepareRun(context, *run);
  LoadImportMethod(context, *run);
  int total = 0;
  bool storingRun = false;
  bool repeatPass = false;
  int testTarget = -1;
  for (;;) {
    // Counts and end flags are reset for each pass. `done` starts true, and only a test read that
    // reaches the end clears it so that a repeat pass can follow.
    run->readCount = run->writtenCount = 0;
    run->deleteMark = 0;
    run->done = true;
    run->aborted = 0;
    run->firstHandled = 0;
    run->endSeen = run->pending = false;
    // A repeat pass always stores continuously. It remembers the target so that the next check can
    // tell whether the set-up dialog changed the target.
    if (repeatPass) {
      run->mode = kModeContinuous;
      run->storing = 1;
      testTarget = run->target;
    } else {
      run->path.clear();
      run->storing = 1;
    }
    if (addin != nullptr) {
      // The add-in's dialog chooses the source once; a repeat pass reads it again.
      if (!repeatPass && BeginListAddinPass(context, *run, *addin) < 0) break;
    } else if (context.dialogs.setImport && context.dialogs.setImport(context, *run) != 1) {
      break;
    }
    run->repeat = false;
    // The source is chosen again unless this is a repeat pass with the same target, or an add-in
    // run. In those cases a clipboard source is only rewound and a file is reopened by
    // OpenImportSource.
    if (addin == nullptr && !(repeatPass && run->target == testTarget)) {
      if (run->target == kTargetSpecial) {
        // Clearing the reader before the special dialog means a failed open leaves no earlier
        // plug-in's reader in place. The `!run->reader` check then ends the loop.
        run->reader = nullptr;  // an earlier pass's plug-in is unloaded first
        run->specialName.clear();
        if (!context.dialogs.openSpecial || context.dialogs.openSpecial(context, *run) < 0 || !run->reader) break;
      }
      if (!ChooseImportSource(context, *run)) break;
    } else if (run->source.kind == kSourceClipboard) {
      run->source.RestartClipboard();
    }
    run->lineCount = 0;
    if (InstallImportReader(context, *run) < 0) break;
    RunProgress(context, *run, false);
    // Any pass that is not a test read is the last pass. Its stored count is added to the total
    // and reported.
    if (run->mode != kModeTestRead) {
      storingRun = true;
      total += run->writtenCount;
      ReportStoringPass(context, *run);
      run->repeat = false;
      break;
    }
    // A test read goes on to a storing pass only when ImportStep reached the end and set `repeat`.
    // A test read stopped by a read or store failure keeps `done` true and ends the loop.
    if (run->done || !run->repeat) break;
    if (run->source.kind == kSourceClipboard) ShowCount(run->owner, kMsgClipboardRecordsTestRead, nullptr, run->readCount);
    else if (run->target == kTargetDownload) ShowCount(run->owner, kMsgDownloadRecordsTestRead, nullptr, run->readCount);
    else ShowCount(run->owner, kMsgFileRecordsTestRead, &run->path, run->readCount);
    repeatPass = true;
  }
  bool finished = true;
  if (storingRun) {
    finished = FinishStoringRun(run->owner, db) == 0;
    // A tagged or special-format file (read plug-in or the add-in's file)
    // remembers its extension; the clipboard and a download do not.
    const bool taggedFilterFile = run->target == kTargetTagged || run->target == kTargetSpecial;
    // The extension is remembered only for a file source with a path, and only when SplitPath
    // finds a non-empty extension.
    if (run->source.kind == kSourceFile && taggedFilterFile && !run->path.empty()) {
      std::u16string ext;
      if (SplitPath(run->path, nullptr, nullptr, nullptr, &ext) == 0 && !ext.empty())
        AddTaggedFileFilter(*context.folders, ext);
    }
  }
  EndRun(*run);
  if (addin != nullptr) {
    // The file counts as read through only when the reader reached its end and
    // every record of the pass was stored and flushed.
    const bool wholeFileRead = finished && run->endSeen && run->aborted == 0 && run->storing == 1;
    UnloadListAddin(*addin, context.owner, total, wholeFileRead);
  }
  // The target and mode are saved only when at least one record was stored. A cancelled or empty
  // run leaves the saved choice as it was.
  if (total > 0) SaveImportTarget(context.folders->settingsFile, run->target, run->mode);
  return total;
}

int ReceiveRecords(ImportContext& context) {
  DatabaseState& db = *context.db;
  const bool partial = PartialMode(db);
  // A read-only main file is accepted in partial mode, where the records go to the partial list.
  if (ReadOnly(db) && !partial) {
    ShowReadOnly(context);
    return 0;
  }
  auto run = std::make_unique<ImportRun>();
  PrepareRun(context, *run);
  LoadImportMethod(context, *run);
  run->target = kTargetUntagged;
  run->mode = kModeCheckEach;
  run->readerOrder = kDefaultFieldOrder;
  run->readerSeparator = kUntaggedNewline;
  run->storing = 1;
  // `same` starts at 0 in partial mode, so text from this database returns its numbers instead of
  // being refused. Outside partial mode, 1 makes ReadClipboardText refuse text from this database.
  int same = partial ? 0 : 1;
  std::vector<int> numbers;
  int count = ReadClipboardText(context, *run, kHeaderReceive, &same, nullptr, &numbers);
  if (count < 0) {
    EndRun(*run);
    return 0;
  }
  int written = 0;
  // `same` still 0 means the header named this database. No record text is parsed: the listed
  // numbers are added to the list and the partial file is rewritten.
  if (partial && same == 0) {
    // Records of the open database itself: their numbers join the partial file.
    for (int n : numbers) InsertRecordIntoList(run->owner, db, 0, n, 0);
    if (context.dialogs.repaintList) context.dialogs.repaintList();
    // The change flag is cleared before the write. WritePartialFile receives the file state
    // directly.
    db.file.changeFlags &= ~kDbPartialChanged;
    WritePartialFile(run->owner, db, db.file.partial, 1, false);
    EndRun(*run);
    return 0;
  }
  run->reader = ParseUntaggedRecord;
  // `true` tells the progress dialog this is a receive run. Receive runs use check-each mode, set
  // above.
  RunProgress(context, *run, true);
  written = run->writtenCount;
  if (written > 0) {
    ShowCount(run->owner, kMsgClipboardRecordsRead, nullptr, written);
    if (partial) db.file.changeFlags |= kDbPartialChanged;
    // The main file is finished only when something was written. An empty receive leaves the
    // header and files untouched.
    FinishStoringRun(run->owner, db);
  }
  EndRun(*run);
  return written;
}

int PasteRecordFromClipboard(ImportContext& context, RecordBuffer& target, int* sameDatabase, int* firstNumber) {
  DatabaseState& db = *context.db;
  if (ReadOnly(db) && !PartialMode(db)) {
    ShowReadOnly(context);
    return 0;
  }
  auto run = std::make_unique<ImportRun>();
  PrepareRun(context, *run);
  // The parsed record goes into the caller's buffer instead of the database's scratch buffer.
  // Nothing here writes it to the database.
  run->record = &target;
  run->target = kTargetUntagged;
  run->readerOrder = kDefaultFieldOrder;
  run->readerSeparator = kUntaggedNewline;
  run->storing = 1;
  // The header's origin and first number are checked only when the caller passes both pointers.
  // Otherwise only the header line's length is checked.
  const bool withHeader = sameDatabase != nullptr && firstNumber != nullptr;
  int result = ReadClipboardText(context, *run, withHeader ? kHeaderReceive : kHeaderPaste, sameDatabase,
                                 firstNumber, nullptr);
  if (result < 0) return 0;
  // The text is rewound because the untagged reader is expected to read the header as its own
  // first line.
  run->source.RestartClipboard();
  run->lineCount = 0;
  int flags = ParseUntaggedRecord(*run);
  // The stamp flag is set back on here because EndRun is not called on this path.
  run->db->list.stampNewRecords = 1;
  if (flags < 0) {
    ShowMessage(run->owner, kMsgClipboardEmpty, kMsgKindOk, 0);
    return 0;
  }
  // Only the record-read bit of the parser's flags is returned. A parse that reached the end
  // without a record returns 0.
  return flags & kReadRecord;
}

int AskRecordIdToInsert(ImportContext& context, int& recordNumber) {
  std::u16string text;
  MemoryBlock block = GetClipboardTextHandle(context.owner);
  if (!block.IsNull()) CopyClipboardText(context.owner, block, text);
  std::u16string_view first = text;
  size_t end = first.find_first_of(u"\r\n");
  // Only the first line of the clipboard, cut to 80 characters, is searched for a proposal.
  first = first.substr(0, std::min<size_t>(end == std::u16string_view::npos ? first.size() : end, 80));
  if (!first.empty() && first[0] == u'[') first.remove_prefix(1);
  int proposal = 0;
  // A leading "[" is skipped, then "#" and a number give the proposal. For example, "[#12]" with
  // 20 records proposes 12, while "#25" proposes 0.
  if (!first.empty() && first[0] == u'#') {
    size_t pos = 1;
    int n = ReadNumber(first, pos);
    if (n >= 1 && n <= context.db->list.recordTotal) proposal = n;
  }
  int number = proposal;
  int atCurrent = context.options->insertAtCurrent;
  // A missing dialog or a cancel returns -1 without saving the option. A number of 0 or less from
  // the dialog also returns -1, but after the option was saved.
  if (!context.dialogs.insertRecord || !context.dialogs.insertRecord(context.owner, proposal, number, atCurrent))
    return -1;
  context.options->insertAtCurrent = atCurrent ? 1 : 0;
  if (number <= 0) return -1;
  recordNumber = number;
  // On success the result is the insert-at-current choice (0 or 1), and the number is returned
  // through `recordNumber`.
  return context.options->insertAtCurrent;
}

// ---- the steps -----------------------------------------------------------------------------

int ImportFailureMessage(const ImportRun& run) {
  // The three message helpers share the same split: untagged, download, and every other target
  // (tagged or special) as one group.
  if (run.target == kTargetUntagged) return kMsgUntaggedReadFailed;
  if (run.target == kTargetDownload) return kMsgDownloadStopped;
  return kMsgTextReadFailed;
}

int ImportNoRecordMessage(const ImportRun& run) {
  if (run.target == kTargetUntagged) return kMsgNotStandardUntagged;
  if (run.target == kTargetDownload) return kMsgStopDownload;
  return kMsgNotTagged;
}

int ImportStopQuestion(const ImportRun& run) {
  if (run.target == kTargetUntagged) return kMsgStopUntaggedImport;
  if (run.target == kTargetDownload) return kMsgAskStopDownload;
  return kMsgStopTaggedImport;
}

int OpenImportSource(ImportRun& run) {
  DatabaseState& db = *run.db;
  RecordList& list = db.list;
  // The list is grown when needed before any source is opened, so a full list stops the run before
  // a file is touched.
  if (list.recordTotal + 1 > list.capacity && GrowRecordList(list, db.file.main.header.maxBlocks) < 0) {
    ShowMessage(run.owner, kMsgCannotReadMore, kMsgKindOk, 0);
    return -1;
  }
  ClearImportRecord(run);
  // The download host and the clipboard need no file open. A file source is closed and the text
  // reader reset, so a repeat pass reads the file from its start.
  if (run.target == kTargetDownload || run.source.kind == kSourceClipboard) return 0;
  run.source.file.Close();
  run.source.reader.Reset();
  if (run.source.file.Open(run.path, FileOpen::kRead) != kFileOk) {
    ShowMessage(run.owner, kMsgCannotOpenFile, kMsgKindOk, 0);
    return -3;
  }
  // A failed encoding check closes the file it opened. Both failures return -3 and leave no file
  // open.
  if (CheckTextFileEncoding(run.owner, run.source.file, false, run.source.encoding) < 0) {
    run.source.file.Close();
    return -3;
  }
  return 0;
}

int ReadRecordAndCount(ImportRun& run) {
  // A run with no reader fails the same way a reader failure does.
  int flags = run.reader ? run.reader(run) : -1;
  // A reader may fill the import record without BeginImportRecord (the
  // download plug-in does): it is no longer known to be empty.
  run.clearedRecord = nullptr;
  if (flags < 0) {
    ShowMessage(run.owner, ImportFailureMessage(run), kMsgKindOk, 0);
    return -1;
  }
  // The read count counts records only, not end-only results. StoreImportedRecord uses it for the
  // record limit in test-read mode.
  if (flags & kReadRecord) ++run.readCount;
  return flags;
}

int StoreRecordAndCount(ImportRun& run) {
  // With ignore-first set, the first record of the pass is dropped unstored. `firstHandled` is
  // reset for each pass, so every pass drops it.
  if (run.ignoreFirst && !run.firstHandled) {
    run.firstHandled = 1;
    DropRecord(run);
    return 0;
  }
  run.firstHandled = 1;
  int result = StoreImportedRecord(run);
  if (result == kStoredIndexFailed) {
    // The record is stored; the index failure was told and ends the run.
    if (run.storing == 1) ++run.writtenCount;
    return -1;
  }
  if (result < 0) {
    ShowMessage(run.owner, ImportFailureMessage(run), kMsgKindOk, 0);
    return -1;
  }
  // Only results above 0 with storing still on are counted. A dropped duplicate or a test read
  // returns 0 and is not counted.
  if (result > 0 && run.storing == 1) ++run.writtenCount;
  return result;
}

int StoreImportedRecord(ImportRun& run) {
  DatabaseState& db = *run.db;
  RecordList& list = db.list;
  RecordBuffer& record = *run.record;
  const bool storingMode = run.mode != kModeTestRead;
  if (!storingMode) {
    // In test-read mode no list growth is attempted. At exactly the limit, a message reports how
    // many records fit (readCount-1) and reading goes on. Past the limit, the run stops.
    if (list.recordTotal + run.readCount == kImportRecordLimit) {
      ShowFormattedMessage(run.owner, kMsgNewRecordLimit, nullptr, run.readCount - 1, nullptr, kMsgKindOk);
    } else if (run.readCount >= kImportRecordLimit) {
      ShowMessage(run.owner, kMsgNoNewRecords, kMsgKindOk, 0);
      return -1;
    }
  } else if (list.recordTotal + 1 > list.capacity && GrowRecordList(list, db.file.main.header.maxBlocks) < 0) {
    ShowMessage(run.owner, kMsgNoNewRecords, kMsgKindOk, 0);
    return -1;
  }
  int over = 0;  // the stored record an import replaces
  // The record's duplicate-check key, once the check made it: the index upkeep
  // after the write takes it instead of making it again.
  std::optional<std::u16string> verifyKey;
  if (run.storing == 1 && HasVerifyIndex(db)) {
    // Excluding duplicates uses the check with no dialog. Otherwise a storing pass checks before
    // storing and a test read checks on request.
    const int checkMode = run.options && run.options->excludeDuplicates ? kCheckNoDialog
                          : storingMode                                 ? kCheckBeforeStore
                                                                        : kCheckOnRequest;
    int r = CheckRecordDuplicate(run.owner, db, record, run.oldCopy, 0, checkMode, 1, 1, run.duplicateDialog,
                                 &verifyKey);
    if (r == kDuplicateStop) {
      run.storing = 0;
      DropRecord(run);
      return 0;
    }
    if (r == kDuplicateReject) {
      DropRecord(run);
      return 0;
    }
    if (r > 0) {
      // A match is dropped when duplicates are excluded, or when the returned number is above the
      // list total. Only a match within the list becomes the record to overwrite.
      if ((run.options && run.options->excludeDuplicates) || r > list.recordTotal) {
        DropRecord(run);
        return 0;
      }
      over = r;
      // The old copy is read only when it does not already hold that record. Its keys are needed
      // to replace the index entries.
      if (run.oldCopy->recordNumber != over && ReadRecord(db, *run.oldCopy, over) < 0) return -1;
    }
  }
  if (storingMode && run.storing == 1) {
    // The whole record is marked changed, so the write and the index upkeep treat every field as
    // new.
    record.changed = kAllFieldsChanged;
    const bool isNew = over == 0;
    const int number = isNew ? list.recordTotal + 1 : over;
    int written = WriteRecord(run.owner, db, record, number, 0);
    if (written < 0) {
      run.deleteMark = 0;
      return written;
    }
    // For a new record the written number comes from WriteRecord. An overwrite keeps the
    // duplicate's number.
    const int stored = isNew ? written : over;
    // A record marked deleted is written first and then deleted. This frees its block and removes
    // the old keys of an overwritten record, and no index keys are added for it.
    if (run.deleteMark) {
      DeleteStoredRecord(run, stored, !isNew);
      run.deleteMark = 0;
    } else if (int r = UpdateRecordIndexes(db, record, isNew ? nullptr : run.oldCopy, stored, 0, isNew,
                                           verifyKey ? &*verifyKey : nullptr);
               r < 0) {
      // A full index, or a key missing for no known reason, is told once and the
      // import goes on; any other failure is told and stops it.
      ReportIndexUpkeepFailure(run.owner, db, r);
      // A full index and an absent key let the import go on. Every other index failure returns
      // kStoredIndexFailed, which StoreRecordAndCount counts and then ends the run.
      if (r != kIndexUpkeepFull && r != kIndexUpkeepAbsent) {
        DropRecord(run);
        return kStoredIndexFailed;
      }
    }
  }
  DropRecord(run);
  // The store step returns 1 in a storing pass even when storing was switched off earlier in the
  // pass. StoreRecordAndCount's `storing == 1` test keeps such records out of the count.
  return storingMode ? 1 : 0;
}

int BeginImportProgress(ImportRun& run) {
  // Reading starts at the text's start; the untagged reader passes over a
  // "TransferFile" header as the input's first line.
  run.lineCount = 0;
  // The clipboard is rewound at each pass start, so a repeat pass reads the same text again.
  if (run.source.kind == kSourceClipboard) run.source.RestartClipboard();
  if (OpenImportSource(run) < 0) return kProgressClose;
  int flags = ReadRecordAndCount(run);
  if (flags < 0) {
    run.aborted = kAbortRead;
    return kProgressClose;
  }
  // The first read may already see the end. A single-record source then has both `endSeen` and
  // `pending` set, and the first step stores it and closes.
  run.endSeen = (flags & kReadEnd) != 0;
  run.pending = (flags & kReadRecord) != 0;
  // A source with no record shows the target's no-record message and closes the progress before
  // any store.
  if (!run.pending) {
    ShowMessage(run.owner, ImportNoRecordMessage(run), kMsgKindOk, 0);
    return kProgressClose;
  }
  return kProgressStay;
}

namespace {

// Stores the pending record: false when the store step failed (the run ends).
bool StorePending(ImportRun& run) {
  // Nothing pending counts as success, so the step after a final read with no record goes straight
  // to the end check.
  if (!run.pending) return true;
  run.pending = false;
  if (StoreRecordAndCount(run) >= 0) return true;
  // A failed store both aborts and ends the run, so ImportRecords does not repeat a test read that
  // failed this way.
  run.aborted = kAbortStore;
  run.done = true;
  return false;
}

// Reads the next record: false when the reader failed (the run ends).
bool ReadNext(ImportRun& run) {
  int flags = ReadRecordAndCount(run);
  if (flags < 0) {
    run.aborted = kAbortRead;
    run.done = true;
    return false;
  }
  run.endSeen = (flags & kReadEnd) != 0;
  run.pending = (flags & kReadRecord) != 0;
  return true;
}

// After a record left check-each: the next one, or the end.
int ReadNextChecked(ImportRun& run) {
  // After the end was seen no further read is made. A read that brings no record also closes.
  if (run.endSeen || !ReadNext(run)) return kProgressClose;
  return run.pending ? kProgressStay : kProgressClose;
}

}  // namespace

int ImportStep(ImportRun& run) {
  if (!StorePending(run)) return kProgressClose;
  // The end check comes after storing the last record. Only a test read that reached its end asks
  // ImportRecords for a storing pass.
  if (run.endSeen) {
    if (run.mode == kModeTestRead) {
      run.done = false;
      run.repeat = true;
    }
    return kProgressClose;
  }
  return ReadNext(run) ? kProgressStay : kProgressClose;
}

int AcceptImportRecord(ImportRun& run) {
  if (!StorePending(run)) return kProgressClose;
  return ReadNextChecked(run);
}

int RejectImportRecord(ImportRun& run) {
  // A rejected record is dropped without a store, and any delete mark goes with it.
  run.pending = false;
  DropRecord(run);
  return ReadNextChecked(run);
}

void RunImportSteps(ImportRun& run) {
  if (BeginImportProgress(run) != kProgressStay) return;
  // Check-each mode always takes the accept path here, because no dialog asks about each record.
  // The continuous and test-read modes loop on ImportStep.
  if (run.mode == kModeCheckEach) {
    while (AcceptImportRecord(run) == kProgressStay) {
    }
    return;
  }
  while (ImportStep(run) == kProgressStay) {
  }
}

}  // namespace qib
