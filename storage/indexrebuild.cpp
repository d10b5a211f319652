// The index reorganisation: the old index kept as folder/Title.id$, a new index
// file made with the chosen key kinds and length, and the keys of every listed
// record inserted with the record store's key functions. The index file layout is
// described in storage/keyindex.h.
#include "storage/indexrebuild.h"

#include <algorithm>
#include <vector>

#include "core/fileutil.h"
#include "core/messages.h"
#include "storage/recordstore.h"
#include "core/textutil.h"
#include "platform/collate.h"

namespace qib {

namespace {

constexpr int kListTextMax = 999;  // characters of a list field its keys are taken from
constexpr int kProgressSteps = 100;  // the bar advances every list length / 100 + 1 records

const char16_t* FieldName(int fieldKind) {
  switch (fieldKind) {
    case kFieldAuthors: return kAuthorsFieldName;
    case kFieldKeywords: return kKeywordsFieldName;
    default: return kVerifyFieldName;
  }
}

// How a list field splits into items before repeats are dropped, for the two
// warnings only: the keys themselves are SplitIndexKeys' (the upkeep's), which
// hold each distinct item of the first `maxKeys` once.
struct ListItemScan {
  int count = 0;                         // items found, at most maxKeys + 1
  std::vector<std::u16string> repeated;  // items among the first maxKeys that repeat an earlier one
};

ListItemScan ScanListItems(std::u16string_view text, int fieldKind, int maxKeys, int keyLength) {
  ListItemScan scan;
  if (maxKeys <= 0 || keyLength <= 1) return scan;
  std::vector<char16_t> work(text.begin(), text.begin() + std::min<size_t>(text.size(), kListTextMax));
  work.resize(std::find(work.begin(), work.end(), char16_t{0}) - work.begin());
  const bool keywords = fieldKind == kFieldKeywords;
  const bool semicolon = std::find(work.begin(), work.end(), u';') != work.end();
  work.push_back(0);
  const char16_t separator = keywords ? (semicolon ? u';' : u',') : DetectNameSeparator(work.data(), 1);
  std::vector<char16_t*> items(static_cast<size_t>(maxKeys) + 2, nullptr);
  scan.count = SplitList(work.data(), items.data(), maxKeys + 1, separator, keywords ? 0 : 1);
  std::vector<std::u16string> seen;
  for (int i = 0; i < std::min(scan.count, maxKeys); ++i) {
    std::u16string item;
    for (const char16_t* p = items[i]; *p; ++p)
      if (*p != u'"') item.push_back(*p);
    if (static_cast<int>(item.size()) > keyLength - 1) item.resize(keyLength - 1);
    if (item.empty()) continue;
    bool repeat = std::any_of(seen.begin(), seen.end(),
                              [&](const std::u16string& s) { return CompareTextNoCase(s, item) == 0; });
    (repeat ? scan.repeated : seen).push_back(std::move(item));
  }
  return scan;
}

void ShowIndexBuildError(WindowHandle owner, const char16_t* step, int recordNumber, std::u16string_view key) {
  std::u16string text(key);
  ShowFormattedMessage(owner, kMsgIndexBuildError, step, recordNumber, text.c_str(), kMsgKindOk);
}

void WarnSameKey(WindowHandle owner, const MaintenanceState& maintenance, int fieldKind, int recordNumber,
                 const std::u16string& key) {
  if (maintenance.sameKeywordWarning)
    ShowFormattedMessage(owner, kMsgSameKeyword, FieldName(fieldKind), recordNumber, key.c_str(), kMsgKindOk);
}

std::u16string SiblingPath(const DatabaseFile& db, const char16_t* extension) {
  std::u16string path;
  MakePath(path, u"", db.folder, db.title, extension);
  return path;
}

// Opens folder/Title.idx as the database's index, as an open of the database does;
// a missing or unusable file leaves the database without an index.
void OpenDatabaseIndex(DatabaseState& state) {
  DatabaseFile& db = state.file;
  CloseIndexFile(db.index);
  PrepareIndexFile(db.index, *state.nodeCache);
  db.index.kind = kIndexKindDatabase;
  if (SetBlockFilePath(db.index.file, SiblingPath(db, kExtIndex)) < 0) {
    CloseIndexFile(db.index);
    return;
  }
  db.index.file.mode = db.main.mode;
  if (OpenIndexFile(db.index) < 0) CloseIndexFile(db.index);
}

}  // namespace

int AddFieldIndexKeys(WindowHandle owner, DatabaseState& state, MaintenanceState& maintenance,
                      const RecordBuffer& buffer, int recordNumber, int fieldKind) {
  IndexFile* index = GetDatabaseIndex(state.file.index);
  if (index == nullptr) return 0;
  if (fieldKind == kFieldSource) {
    std::u16string key =
        MakeRecordVerifyKey(state, GetFieldText(buffer, kFieldAuthors), GetFieldText(buffer, kFieldSource),
                            GetFieldText(buffer, kFieldYear), GetFieldText(buffer, kFieldUid));
    if (key.empty()) return 0;
    const int r = InsertIndexKey(*index, key, recordNumber);
    if (r >= 0) return 1;
    if (r == kStorageFailed || r == kIndexEmptyKey) return 0;
    ShowIndexBuildError(owner, kVerifyFieldName, recordNumber, key);
    return -1;
  }
  if (fieldKind != kFieldAuthors && fieldKind != kFieldKeywords) return 0;

  std::u16string text = fieldKind == kFieldAuthors
                            ? AuthorsFirstPart(GetFieldText(buffer, kFieldAuthors), state.markers)
                            : std::u16string(GetFieldText(buffer, kFieldKeywords));
  const int maxKeys = GetMaxKeysPerRecord(*index);
  const ListItemScan scan = ScanListItems(text, fieldKind, maxKeys, index->keyLength);
  if (scan.count > maxKeys && maintenance.tooManyKeywordsWarning) {
    if (ShowFormattedMessage(owner, kMsgTooManyKeywords, FieldName(fieldKind), recordNumber, nullptr,
                             kMsgKindYesNo) != kIdYes)
      maintenance.tooManyKeywordsWarning = false;
  }
  int added = 0;
  for (const std::u16string& key : SplitIndexKeys(text, fieldKind, maxKeys, index->keyLength)) {
    const int r = InsertIndexKey(*index, key, recordNumber);
    if (r >= 0) {
      ++added;
    } else if (r == kStorageFailed) {
      WarnSameKey(owner, maintenance, fieldKind, recordNumber, key);
    } else if (r != kIndexEmptyKey) {
      // Whatever the warning switches: a key that cannot be stored ends the rebuild,
      // which must never report a partial index as done.
      ShowIndexBuildError(owner, FieldName(fieldKind), recordNumber, key);
      return -1;
    }
  }
  for (const std::u16string& item : scan.repeated) WarnSameKey(owner, maintenance, fieldKind, recordNumber, item);
  return added;
}

int AddRecordIndexKeys(WindowHandle owner, DatabaseState& state, MaintenanceState& maintenance,
                       const RecordBuffer& buffer, int recordNumber) {
  IndexFile* index = GetDatabaseIndex(state.file.index);
  if (index == nullptr) return 0;
  struct Kind {
    int flag;
    int field;
  };
  constexpr Kind kKinds[] = {{kIndexAuthors, kFieldAuthors}, {kIndexKeywords, kFieldKeywords},
                             {kIndexVerify, kFieldSource}};
  int total = 0;
  for (const Kind& kind : kKinds) {
    if (!(index->indexFlags & kind.flag)) continue;
    const int n = AddFieldIndexKeys(owner, state, maintenance, buffer, recordNumber, kind.field);
    if (n < 0) return -1;
    total += n;
  }
  return total;
}

int RebuildIndexFile(WindowHandle owner, DatabaseState& state, MaintenanceState& maintenance,
                     RecordBuffer& scratch, const IndexRebuildChoice& choice, ProgressWindow* progress) {
  DatabaseFile& db = state.file;
  IndexFile& index = db.index;
  BlockFileHeader& mainHeader = db.main.header;
  maintenance.recordsRead = 0;
  maintenance.keysWritten = 0;
  maintenance.rebuildSucceeded = false;

  // 1. The index record and the main header's choice.
  CloseIndexFile(index);
  PrepareIndexFile(index, *state.nodeCache);
  index.kind = kIndexKindDatabase;
  if (SetBlockFilePath(index.file, SiblingPath(db, kExtIndex)) < 0) {
    CloseIndexFile(index);
    ShowIndexBuildError(owner, kRebuildStepName, 0, u"");
    return -1;
  }
  const uint16_t flags = static_cast<uint16_t>((choice.keyKinds & (kIndexAuthors | kIndexKeywords | kIndexVerify)) |
                                               (choice.uidFirst ? kIndexUidFirst : 0));
  const int keyLength = choice.keyLength == kKeyLengthLong ? kKeyLengthLong : kKeyLengthShort;

  // 2. The new index file (none without flags), then the main header.
  if (flags != 0) {
    index.file.mode = kBlockModeReadWrite;
    if (CreateIndexFile(index, flags, keyLength, 1) < 0) {
      CloseIndexFile(index);
      ShowIndexBuildError(owner, kRebuildStepName, 0, u"");
      return -1;
    }
  } else {
    CloseIndexFile(index);
  }
  mainHeader.indexFlags = flags;
  mainHeader.keyLength = static_cast<int16_t>(keyLength);
  if (WriteBlockFileHeader(db.main) < 0 || FlushBlockFile(db.main) < 0) {
    ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
    return -1;
  }

  // 3. The keys of every listed record.
  const RecordList& list = state.list;
  const int length = std::min<int>(list.listLength, static_cast<int>(list.order.size()) - 1);
  const int step = length / kProgressSteps + 1;
  for (int p = 1; p <= length; ++p) {
    const int record = list.order[p];
    if (ReadRecord(state, scratch, record) < 0) {
      ShowMessage(owner, kMsgReadFailed, kMsgKindOk, 0);
      return -1;
    }
    const int n = AddRecordIndexKeys(owner, state, maintenance, scratch, record);
    if (n < 0) return -1;
    ++maintenance.recordsRead;
    maintenance.keysWritten += n;
    if (p % step == 0) SetProgressPercent(progress, static_cast<int>(static_cast<int64_t>(p) * 100 / length));
  }
  SetProgressPercent(progress, kProgressMax);

  // 4. The index header on disk.
  if (IndexFile* open = GetDatabaseIndex(index); open != nullptr && WriteIndexFileHeader(*open, 1) < 0) {
    ShowIndexBuildError(owner, kRebuildStepName, 0, u"");
    return -1;
  }
  maintenance.rebuildSucceeded = true;
  // The index holds every key its records call for again.
  state.writeNote->indexOutOfStep = false;
  return 0;
}

int ReorganizeIndex(WindowHandle owner, DatabaseState& state, MaintenanceState& maintenance,
                    RecordBuffer& scratch, const MakeIndexDialog& dialog, bool askFirst) {
  DatabaseFile& db = state.file;
  maintenance.rebuildSucceeded = false;
  const bool hadIndex = GetDatabaseIndex(db.index) != nullptr && db.index.file.IsOpen();

  // 1 and 2. The confirmation and the choice; a cancel changes nothing.
  if (askFirst && hadIndex && ShowMessage(owner, kMsgRebuildIndex, kMsgKindOkCancel, 0) != kIdOk) return -1;
  IndexRebuildChoice choice;
  choice.uidFirst = (db.main.header.indexFlags & kIndexUidFirst) != 0;
  if (!dialog || !dialog(choice, maintenance)) {
    ShowMessage(owner, kMsgIndexUnavailable, kMsgKindOk, 0);
    return -1;
  }

  // 3. The old index closes; the backup name must be free. Whenever the command
  // ends here the old index is opened again, so that it stays in step.
  const std::u16string indexPath = db.index.file.path.empty() ? SiblingPath(db, kExtIndex) : db.index.file.path;
  const std::u16string backupPath = SiblingPath(db, kExtIndexBackup);
  CloseIndexFile(db.index);
  auto giveUp = [&](int message) {
    if (message >= 0) ShowMessage(owner, message, kMsgKindOk, 0);
    if (hadIndex) OpenDatabaseIndex(state);
    return -1;
  };
  if (backupPath.empty()) return giveUp(kMsgDamagedFile);
  std::u16string probe = backupPath;
  int64_t size = 0;
  const int status = GetFileStatus(probe, kFileStatusExact, size);
  if (status == kFileStatusFile || status == kFileStatusReadOnly) {
    if (ShowFormattedMessage(owner, kMsgDeleteBackupFile, backupPath.c_str(), -1, nullptr, kMsgKindYesNoCancel) !=
        kIdYes)
      return giveUp(-1);
    if (RemoveFile(probe) != kFileOk) return giveUp(kMsgIndexBackupFailed);
  } else if (status != kFileStatusMissing) {
    return giveUp(kMsgDamagedFile);
  }

  // 4. The old index becomes the backup.
  if (hadIndex && RenameFile(indexPath, backupPath) < 0) return giveUp(kMsgIndexBackupFailed);

  // 5. The rebuild. Without a progress window it runs all the same: the old index
  // is already the backup, and stopping here would leave the database without one.
  std::unique_ptr<ProgressWindow> progress = OpenProgressWindow(owner, LoadMessageText(kMsgRebuildingIndex));
  const int result = RebuildIndexFile(owner, state, maintenance, scratch, choice, progress.get());
  progress.reset();
  return result;
}

void ShowMakeIndexResult(WindowHandle, const MaintenanceState& maintenance, const MakeIndexResultDialog& dialog) {
  if (maintenance.rebuildSucceeded && dialog) dialog(maintenance.recordsRead, maintenance.keysWritten);
}

int RunIndexReorganisation(WindowHandle owner, DatabaseState& state, MaintenanceState& maintenance,
                           const MakeIndexDialog& dialog, const MakeIndexResultDialog& resultDialog) {
  DatabaseFile& db = state.file;
  if (!(db.stateFlags & kDbFilesOpen)) return -1;
  if (db.stateFlags & kDbPartialMode) {
    ShowMessage(owner, kMsgNotInPartialMode, kMsgKindOk, 0);
    return -1;
  }
  if (db.main.mode == kBlockModeReadOnly) {
    ShowFormattedMessage(owner, kMsgReadOnlyFile, db.main.path.c_str(), -1, nullptr, kMsgKindOk);
    return -1;
  }
  const int result = ReorganizeIndex(owner, state, maintenance, state.buffers->scratch, dialog);
  ShowMakeIndexResult(owner, maintenance, resultDialog);
  return result;
}

}  // namespace qib
