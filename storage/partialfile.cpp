// Partial files: reading, loading as list or selection, writing, the save command
// with its questions, and the chooser's table. The file layout is described in
// storage/partialfile.h.
#include "storage/partialfile.h"

#include <algorithm>
#include <array>

#include "core/fileutil.h"
#include "core/messageids.h"
#include "core/messages.h"
#include "platform/collate.h"

namespace qib {

namespace {

// Zero-fills the whole field of 2 × units bytes, then stores at most units − 1 code units, so the
// last unit always stays 0 as a terminator and longer text is cut: with units 4, "abcdef" is
// stored as "abc" and a 0.
void PutText(uint8_t* out, int units, std::u16string_view text) {
  std::fill(out, out + 2 * units, uint8_t{0});
  size_t n = std::min<size_t>(text.size(), units - 1);
  for (size_t i = 0; i < n; ++i) StoreInt16(out + 2 * i, text[i]);
}

// Copies every stored unit and then forces the last one to 0, so a field whose bytes in the file
// carry no terminator still ends inside the array.
void GetText(const uint8_t* in, int units, char16_t* out) {
  for (int i = 0; i < units; ++i) out[i] = LoadUint16(in + 2 * i);
  out[units - 1] = 0;
}

// The length stops at the first 0 or at units, whichever comes first; the view points into the
// caller's array and is only valid while that array lives.
std::u16string_view TextOf(const char16_t* text, int units) {
  size_t n = 0;
  while (n < static_cast<size_t>(units) && text[n] != 0) ++n;
  return std::u16string_view(text, n);
}

// Same cut as PutText, into a char16_t array: at most units − 1 units are copied and the rest is
// zeroed.
void CopyInto(char16_t* out, int units, std::u16string_view text) {
  std::fill(out, out + units, char16_t{0});
  size_t n = std::min<size_t>(text.size(), units - 1);
  std::copy_n(text.begin(), n, out);
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) { return CompareTextNoCase(a, b) == 0; }

// The signature is compared without regard to case against kBlockFileSignature.
bool HasPartialSignature(const PartialFileHeader& header) {
  return EqualNoCase(TextOf(header.signature, kPartialSignatureUnits), kBlockFileSignature);
}

// Needs at least one character before the four-character extension; OR-ing 0x20 folds ASCII
// capitals, so ".PRT" and ".Prt" match as well as ".prt".
bool IsPrtName(std::u16string_view name) {
  if (name.size() < 5) return false;
  std::u16string_view ext = name.substr(name.size() - 4);
  return ext[0] == u'.' && (ext[1] | 0x20) == u'p' && (ext[2] | 0x20) == u'r' && (ext[3] | 0x20) == u't';
}

// A '/' is added only when the folder is not empty and does not already end with one; an empty
// folder yields the name alone.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string path(folder);
  if (!path.empty() && path.back() != u'/') path.push_back(u'/');
  path.append(name);
  return path;
}

// Reads the 608-byte header of a path. 0, -1 unreadable, -2 short.
int ReadHeaderAt(std::u16string_view path, PartialFileHeader& header, int64_t* size) {
  // The size is reported before the status checks, so a caller asking for it gets the size even of
  // a short file.
  File file;
  if (file.Open(path, FileOpen::kRead) != kFileOk) return -1;
  std::array<uint8_t, kPartialHeaderBytes> bytes{};
  int64_t got = file.ReadAt(0, bytes.data(), bytes.size());
  if (size) *size = file.Size();
  if (got < 0) return -1;
  if (got < kPartialHeaderBytes) return -2;
  UnpackPartialFileHeader(bytes.data(), header);
  return 0;
}

// The numbers a partial file holds after its header (an odd last byte ignored).
int ReadNumbers(File& file, int64_t count, std::vector<uint16_t>& numbers) {
  // Reads count × 2 bytes right after the header; a short read fails the whole call and leaves
  // `numbers` untouched, while a count of 0 reads nothing and empties it.
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
  if (count > 0 && file.ReadAt(kPartialHeaderBytes, bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size()))
    return -1;
  numbers.resize(count);
  for (int64_t i = 0; i < count; ++i) numbers[i] = LoadUint16(&bytes[2 * i]);
  return 0;
}

std::string EncodeNumbers(const std::vector<int>& numbers) {
  std::string bytes(numbers.size() * 2, '\0');
  for (size_t i = 0; i < numbers.size(); ++i) StoreInt16(reinterpret_cast<uint8_t*>(&bytes[2 * i]), numbers[i]);
  return bytes;
}

// Whether a record's block is live (its free-list link is 0).
bool IsLiveRecord(DatabaseState& state, int number) { return ReadBlockLink(state.file.main, number) == 0; }

}  // namespace

// Only the three text fields are written; the bytes between them are not touched, so the caller
// must hand in a zeroed buffer, as WritePartialFile does.
void PackPartialFileHeader(const PartialFileHeader& header, uint8_t* out) {
  PutText(out, kPartialSignatureUnits, TextOf(header.signature, kPartialSignatureUnits));
  PutText(out + kPartialTitleOffset, kPartialTitleUnits, TextOf(header.title, kPartialTitleUnits));
  PutText(out + kPartialCommentOffset, kPartialCommentUnits, TextOf(header.comment, kPartialCommentUnits));
}

void UnpackPartialFileHeader(const uint8_t* in, PartialFileHeader& header) {
  GetText(in, kPartialSignatureUnits, header.signature);
  GetText(in + kPartialTitleOffset, kPartialTitleUnits, header.title);
  GetText(in + kPartialCommentOffset, kPartialCommentUnits, header.comment);
}

// The comment is cut twice: first to kCommentMaxLength, then by CopyInto to one unit less than the
// field.
PartialFileHeader MakePartialFileHeader(std::u16string_view title, std::u16string_view comment) {
  PartialFileHeader header;
  CopyInto(header.signature, kPartialSignatureUnits, kBlockFileSignature);
  CopyInto(header.title, kPartialTitleUnits, title);
  CopyInto(header.comment, kPartialCommentUnits, comment.substr(0, kCommentMaxLength));
  return header;
}

// chain[0] holds the first selected record and chain[r] the one after r. The walk stops at 0, at a
// negative value or at an index outside the chain, and the size cap stops it in a cycle. Example:
// chain {3,0,0,2,0} gives 3, then chain[3] = 2, then chain[2] = 0, so the result is {3,2}.
std::vector<int> SelectionInOrder(const RecordList& list) {
  std::vector<int> records;
  const std::vector<int16_t>& chain = list.CurrentChain();
  if (chain.empty()) return records;
  int r = chain[0];
  while (r > 0 && r < static_cast<int>(chain.size()) && records.size() < chain.size()) {
    records.push_back(r);
    r = chain[r];
  }
  return records;
}

// ---- Reading ----

int OpenPartialFile(WindowHandle owner, DatabaseState& state, BlockFile& file, PartialFileHeader& header) {
  std::u16string path = file.path;
  int64_t size = 0;
  int status = GetFileStatus(path, kFileStatusExact, size);
  file.fileSize = size;
  // Only a plain file or a read-only file is accepted; a missing path or any other status shows
  // the read-failed message.
  if (status != kFileStatusFile && status != kFileStatusReadOnly) {
    ShowMessage(owner, kMsgPartialReadFailed, kMsgKindOk, 0);
    return -1;
  }
  // Any handle the BlockFile still holds is released before the file is reopened for reading.
  file.Close();
  if (file.handle.Open(file.path, FileOpen::kRead) != kFileOk) {
    ShowMessage(owner, kMsgPartialReadFailed, kMsgKindOk, 0);
    return -1;
  }
  std::array<uint8_t, kPartialHeaderBytes> bytes{};
  int64_t got = file.handle.ReadAt(0, bytes.data(), bytes.size());
  // Only a read error counts as a failed read; a short file is still unpacked and is then rejected
  // below as not being a partial file.
  if (got < 0) {
    file.Close();
    ShowMessage(owner, kMsgPartialReadFailed, kMsgKindOk, 0);
    return -1;
  }
  UnpackPartialFileHeader(bytes.data(), header);
  if (got < kPartialHeaderBytes || !HasPartialSignature(header)) {
    file.Close();
    ShowMessage(owner, kMsgNoPartialFiles, kMsgKindOk, 0);
    return -1;
  }
  // The comment is kept in the BlockFile's header so that a later rewrite of this file
  // (WritePartialFile reads file.header.comment) keeps it.
  CopyInto(file.header.comment, kHdrCommentUnits, TextOf(header.comment, kPartialCommentUnits));
  size = file.handle.Size();
  file.fileSize = size;
  // One number per two bytes after the header, with an odd last byte dropped: a file of header + 7
  // bytes holds 3 numbers.
  int64_t count = (size - kPartialHeaderBytes) / 2;
  // A file that holds more numbers than the database has records is refused as a whole.
  if (count > state.list.recordTotal) {
    file.Close();
    ShowMessage(owner, kMsgBadRecordNumberInFile, kMsgKindOk, 0);
    return -1;
  }
  return static_cast<int>(count);
}

// Returns −1 for a number outside 1..recordTotal. Outside partial mode it returns the record's
// entry in list.positions (0 beyond capacity). In partial mode it returns the number itself when
// the record's block is live, else 0.
int IsUsablePartialRecord(DatabaseState& state, int number) {
  const RecordList& list = state.list;
  if (number < 1 || number > list.recordTotal) return -1;
  if (!(state.file.stateFlags & kDbPartialMode)) return number <= list.capacity ? list.positions[number] : 0;
  return IsLiveRecord(state, number) ? number : 0;
}

// kPartialLoadList replaces the list order with the file's records, kPartialLoadSelect adds them
// to the current selection chain, and any other mode removes them from it.
int LoadPartialRecords(WindowHandle owner, DatabaseState& state, BlockFile& file, int mode) {
  PartialFileHeader header;
  int held = OpenPartialFile(owner, state, file, header);
  if (held < 0) return -1;
  std::vector<uint16_t> numbers;
  int read = ReadNumbers(file.handle, held, numbers);
  // The file is closed straight after reading, before any message is shown or the list is changed.
  file.Close();
  if (read < 0) {
    ShowMessage(owner, kMsgPartialReadFailed, kMsgKindOk, 0);
    return -1;
  }
  RecordList& list = state.list;
  int usable = 0, bad = 0, placed = 0;
  bool deletedShown = false;
  std::vector<int16_t>& chain = list.CurrentChain();
  int tail = FindChainTail(chain);
  std::vector<bool> seen;
  // Indexed by record number, so a number given twice is placed only once in list mode.
  if (mode == kPartialLoadList) seen.assign(list.capacity + 1, false);

  for (uint16_t value : numbers) {
    int number = value;
    // These numbers are the only ones counted as bad; numbers skipped further on for other reasons
    // lower `usable` without raising `bad`.
    if (number < 1 || number > list.recordTotal || number > list.capacity) {
      ++bad;
      continue;
    }
    if (mode == kPartialLoadList) {
      // A deleted record shows its message only once per load and counts as neither usable nor
      // bad.
      if (!IsLiveRecord(state, number)) {
        if (!deletedShown) ShowMessage(owner, kMsgDeletedRecordInPartial, kMsgKindOk, 0);
        deletedShown = true;
        continue;
      }
      ++usable;
      if (seen[number] || placed >= list.capacity) continue;  // a number given twice is listed once
      seen[number] = true;
      list.order[++placed] = static_cast<uint16_t>(number);
      continue;
    }
    // In select and deselect modes an unusable number is skipped silently.
    if (IsUsablePartialRecord(state, number) <= 0) continue;
    ++usable;
    if (mode == kPartialLoadSelect) {
      // A record already in the chain is not appended again, so selectedCount is not raised twice
      // for it.
      if (IsInChain(chain, number)) continue;
      tail = AppendToChain(chain, tail, number);
      ++list.selectedCount;
    } else if (UnlinkFromChain(chain, number)) {
      if (list.selectedCount > 0) --list.selectedCount;
      tail = FindChainTail(chain);
    }
  }
  // The current selection slot keeps its count in step with the chain just changed.
  list.selections[list.currentSelection].count = list.selectedCount;

  int result;
  // The load fails when some numbers were unusable and either some were out of range or none were
  // usable. For example, held 10, usable 8, bad 0 (two deleted records) succeeds, while held 10,
  // usable 8, bad 2 shows the bad-number message and returns 0.
  if (usable < held && (bad > 0 || usable == 0)) {
    if (mode == kPartialLoadList) {
      if (WalkDeletedChain(state) < 0) {
        ShowMessage(owner, kMsgDeletedChainDamaged, kMsgKindOk, 0);
        // The repair relists the whole database; the partial list is put back after it.
        std::vector<uint16_t> taken(list.order.begin() + 1, list.order.begin() + 1 + placed);
        RepairDeletedChain(owner, state);
        // The saved records are copied back over the front of the order that the repair rebuilt;
        // listLength is then set to `placed` below.
        std::copy(taken.begin(), taken.end(), list.order.begin() + 1);
      }
    }
    ShowMessage(owner, kMsgBadRecordNumberInFile, kMsgKindOk, 0);
    // A result of 0 does not undo the changes already made to the list or the selection.
    result = 0;
  } else {
    // List mode reports the distinct records placed; the other modes report every usable number,
    // including records that were already selected.
    result = mode == kPartialLoadList ? placed : usable;
  }
  if (mode == kPartialLoadList) {
    // Entries left over from a longer previous list are zeroed before the length is set and the
    // positions are rebuilt from the new order.
    int oldLength = std::min<int>(list.listLength, list.capacity);
    for (int p = placed + 1; p <= oldLength; ++p) list.order[p] = 0;
    list.listLength = placed;
    RebuildListPositions(list);
  }
  return result;
}

// Returns the number count, or −1 for an unreadable file, a wrong signature, a title that differs
// (ignoring case) from the database's when mustBelong is set, or a file shorter than the header.
// The title goes to `name` only when mustBelong is 0, and the comment is filled even when the size
// check then fails.
int ReadPartialFileHeader(const DatabaseFile& db, std::u16string_view folder, std::u16string_view fileName,
                          int64_t fileSize, std::u16string* name, std::u16string* comment, int mustBelong) {
  PartialFileHeader header;
  if (ReadHeaderAt(JoinPath(folder, fileName), header, nullptr) < 0) return -1;
  if (!HasPartialSignature(header)) return -1;
  std::u16string_view title = TextOf(header.title, kPartialTitleUnits);
  if (mustBelong) {
    if (!EqualNoCase(title, db.title)) return -1;
  } else if (name) {
    *name = std::u16string(title);
  }
  if (comment) *comment = std::u16string(TextOf(header.comment, kPartialCommentUnits));
  if (fileSize < kPartialHeaderBytes) return -1;
  return static_cast<int>((fileSize - kPartialHeaderBytes) / 2);
}

// Returns 1, 0 when no database is found, or −1 for a header cut short. The search looks for
// "<title>.<kExtMain>" in the chosen file's folder and then in each parent folder until none is
// left. On a hit the chosen path becomes the partial file's path and chosenPath becomes the
// database file.
int FindPartialFileDatabase(DatabaseFile& db) {
  std::u16string chosen = db.chosenPath;
  int64_t size = 0;
  int status = GetFileStatus(chosen, kFileStatusExact, size);
  if (status != kFileStatusFile && status != kFileStatusReadOnly) return 0;
  PartialFileHeader header;
  int r = ReadHeaderAt(db.chosenPath, header, nullptr);
  if (r == -2) return -1;
  if (r < 0 || !HasPartialSignature(header)) return 0;
  std::u16string title(TextOf(header.title, kPartialTitleUnits));
  if (!IsUsableTitle(title)) return 0;
  std::u16string folder;
  SplitPath(db.chosenPath, nullptr, &folder, nullptr, nullptr);
  StripTrailingBackslash(folder);
  for (;;) {
    std::u16string candidate = JoinPath(folder, title) + u"." + kExtMain;
    std::u16string probe = candidate;
    int64_t probeSize = 0;
    int s = GetFileStatus(probe, kFileStatusExact, probeSize);
    if (s == kFileStatusFile || s == kFileStatusReadOnly) {
      SetBlockFilePath(db.partial, db.chosenPath);
      db.chosenPath = candidate;
      return 1;
    }
    if (folder.empty() || StripLastFolder(folder) == 0) return 0;
  }
}

// ---- Writing ----

int WritePartialFile(WindowHandle owner, DatabaseState& state, BlockFile& file, int listOrder, bool append) {
  // listOrder 1 writes the list in its shown order; any other value writes the selection in chain
  // order.
  const RecordList& list = state.list;
  std::vector<int> numbers;
  if (listOrder == 1) {
    for (int p = 1; p <= list.listLength && p <= list.capacity; ++p) numbers.push_back(list.order[p]);
  } else {
    numbers = SelectionInOrder(list);
  }
  // Appending applies only to a selection. The existing file must carry this database's title, its
  // header is kept, and only numbers it does not already hold are added at its end.
  if (listOrder != 1 && append) {
    std::u16string folder, name, ext;
    SplitPath(file.path, nullptr, &folder, &name, &ext);
    int64_t size = 0;
    std::u16string probe = file.path;
    GetFileStatus(probe, kFileStatusExact, size);
    if (ReadPartialFileHeader(state.file, folder, name + ext, size, nullptr, nullptr, 1) < 0) {
      ShowMessage(owner, kMsgPartialNotOfDatabase, kMsgKindOk, 0);
      return -3;
    }
    File out;
    if (out.Open(file.path, FileOpen::kReadWrite, FileShare::kRead) != kFileOk) return -3;
    int64_t count = (out.Size() - kPartialHeaderBytes) / 2;
    std::vector<uint16_t> present;
    if (ReadNumbers(out, count, present) < 0) return -3;
    // Values above kMaxListEntries in the file are not marked as present.
    std::vector<bool> have(kMaxListEntries + 1, false);
    for (uint16_t v : present)
      if (v <= kMaxListEntries) have[v] = true;
    std::vector<int> extra;
    for (int r : numbers)
      if (!have[r]) {
        // Marking the number as it is taken keeps a number repeated in the selection from being
        // written twice.
        have[r] = true;
        extra.push_back(r);
      }
    std::string bytes = EncodeNumbers(extra);
    // Writing starts right after the last whole number, so an odd trailing byte is overwritten:
    // with 3 numbers the offset is header + 6.
    int64_t at = kPartialHeaderBytes + count * 2;
    if (!bytes.empty() && out.WriteAt(at, bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size()))
      return -6;
    if (out.Flush() != kFileOk) return -6;
    return 0;
  }
  // A full write builds the header from the database title and the writer's comment, and replaces
  // the whole file in one atomic write.
  PartialFileHeader header =
      MakePartialFileHeader(state.file.title, TextOf(file.header.comment, kHdrCommentUnits));
  std::string bytes(kPartialHeaderBytes, '\0');
  PackPartialFileHeader(header, reinterpret_cast<uint8_t*>(bytes.data()));
  bytes += EncodeNumbers(numbers);
  int r = WriteFileAtomic(file.path, bytes);
  // Path errors map to −3 and every other write failure to −6, the same codes the append path
  // uses.
  if (r == kFileNotFound || r == kFilePathTooLong) return -3;
  return r == kFileOk ? 0 : -6;
}

// Always writes to the database's own "<title>.<kExtPartial>" name without any question,
// overwriting it. SaveAsPartialFile refuses this name for the user's files.
int SaveSelectionOnClose(WindowHandle owner, DatabaseState& state) {
  BlockFile writer;
  std::u16string path = JoinPath(state.file.folder, state.file.title) + u"." + kExtPartial;
  if (SetBlockFilePath(writer, path) < 0) return -3;
  CopyInto(writer.header.comment, kHdrCommentUnits, kCloseSelectionComment);
  return WritePartialFile(owner, state, writer, 0, false);
}

// Returns 0 when something was written and −1 on any refusal, cancel or failure.
int SaveAsPartialFile(WindowHandle owner, DatabaseState& state, const PartialSaveDialogs& dialogs) {
  DatabaseFile& db = state.file;
  RecordList& list = state.list;
  const bool partialMode = (db.stateFlags & kDbPartialMode) != 0;
  const char16_t letter = list.selections[list.currentSelection].letter[0];
  // The read-only refusal applies only outside partial mode.
  if (db.main.mode == kBlockModeReadOnly && !partialMode) {
    ShowFormattedMessage(owner, kMsgReadOnlyFile, db.partial.path.c_str(), -1, nullptr, kMsgKindOk);
    return -1;
  }
  if (partialMode) {
    // The dialog is told whether the selection is empty. 0 cancels, 2 rewrites the open partial
    // file in list order and clears its changed flag, and any other answer goes on to save the
    // selection; without the dialog the answer is 0.
    int choice = dialogs.askSaveOrUpdate ? dialogs.askSaveOrUpdate(list.selectedCount == 0) : 0;
    if (choice == 0) return -1;
    if (choice == 2) {
      int r = WritePartialFile(owner, state, db.partial, 1, false);
      if (r == 0) db.changeFlags &= ~kDbPartialChanged;
      return r == 0 ? 0 : -1;
    }
  }
  if (list.selectedCount <= 0) {
    ShowMessage(owner, kMsgNoSelectedRecords, kMsgKindOk, 0);
    return -1;
  }
  const std::u16string reserved = JoinPath(db.folder, db.title) + u"." + kExtPartial;
  std::u16string path;
  // Asks again until the name differs from the reserved close-selection name; a name without an
  // extension gets kExtPartial.
  for (;;) {
    path = dialogs.askFileName ? dialogs.askFileName(db.folder) : std::u16string();
    if (path.empty()) return -1;
    std::u16string name, ext;
    SplitPath(path, nullptr, nullptr, &name, &ext);
    if (ext.empty()) path += std::u16string(u".") + kExtPartial;
    if (!EqualNoCase(path, reserved)) break;
    ShowFormattedMessage(owner, kMsgReservedPartialName, db.title.c_str(), -1, nullptr, kMsgKindOk);
  }
  std::u16string folder, name, ext;
  SplitPath(path, nullptr, &folder, &name, &ext);
  StripTrailingBackslash(folder);
  // These two folders are the only places CollectPartialFiles scans, so a file saved anywhere else
  // needs the user's consent.
  if (!EqualNoCase(folder, db.folder) && !EqualNoCase(folder, JoinPath(db.folder, db.title))) {
    if (ShowFormattedMessage(owner, kMsgOtherFolderWrite, folder.c_str(), -1, nullptr, kMsgKindYesNo) != kIdYes)
      return -1;
  }
  BlockFile writer;
  if (SetBlockFilePath(writer, path) < 0) {
    ShowMessage(owner, kMsgCreateFailed, kMsgKindOk, 0);
    return -1;
  }
  std::u16string probe = path;
  int64_t size = 0;
  int status = GetFileStatus(probe, kFileStatusExact, size);
  if (status == kFileStatusReadOnly) {
    ShowFormattedMessage(owner, kMsgReadOnlyFile, (name + ext).c_str(), -1, nullptr, kMsgKindOk);
    return -1;
  }
  // Anything other than a missing file or a plain file, such as a folder, is refused.
  if (status != kFileStatusMissing && status != kFileStatusFile) {
    ShowMessage(owner, kMsgCreateFailed, kMsgKindOk, 0);
    return -1;
  }
  if (status == kFileStatusFile) {
    if (partialMode) {
      ShowMessage(owner, kMsgCannotOverwritePartial, kMsgKindOk, 0);
      return -1;
    }
    // 0 cancels, 2 appends the selection to the existing file, and any other answer overwrites it
    // after a confirmation.
    int put = dialogs.askPutMode ? dialogs.askPutMode(letter) : 0;
    if (put == 0) return -1;
    if (put == 2) return WritePartialFile(owner, state, writer, 0, true) == 0 ? 0 : -1;
    if (ShowMessage(owner, kMsgOverwritePartial, kMsgKindOkCancel, 0) != kIdOk) return -1;
    std::u16string backup = JoinPath(folder, name) + u"." + kExtBackup;
    int answer = ShowFormattedMessage(owner, kMsgCreateBackupFile, backup.c_str(), -1, nullptr, kMsgKindYesNoCancel);
    if (answer == kIdCancel) return -1;
    if (answer == kIdYes) {
      // The old backup is removed first so the rename can take its name; neither result is
      // checked.
      RemoveFile(backup);
      RenameFile(path, backup);
    }
  }
  std::u16string comment;
  if (!dialogs.askComment || !dialogs.askComment(folder, name + ext, letter, comment)) return -1;
  CopyInto(writer.header.comment, kHdrCommentUnits, std::u16string_view(comment).substr(0, kCommentMaxLength));
  return WritePartialFile(owner, state, writer, 0, false) == 0 ? 0 : -1;
}

// ---- Choosing ----

int ScanPartialFiles(const DatabaseState& state, std::u16string_view folder, int inSubfolder,
                     std::vector<PartialFileEntry>& rows) {
  std::vector<DirectoryEntry> entries;
  // An unreadable folder leaves the rows as they were and returns their current count.
  if (ListDirectory(folder, entries) != kFileOk) return static_cast<int>(rows.size());
  for (const DirectoryEntry& entry : entries) {
    // The cap counts rows from both scans, since both add to the same vector.
    if (static_cast<int>(rows.size()) >= kPartialChooserRows) break;
    if (!entry.info.is_regular || !IsPrtName(entry.name)) continue;
    PartialFileEntry row;
    int count = ReadPartialFileHeader(state.file, folder, entry.name, entry.info.size, nullptr, &row.comment, 1);
    // Files of another database, unreadable files and files that hold no numbers are left out.
    if (count <= 0) continue;
    row.count = count;
    row.inSubfolder = inSubfolder;
    // The row keeps the name without its four-character extension; ChoosePartialFile adds the
    // extension back.
    row.name = entry.name.substr(0, entry.name.size() - 4);
    rows.push_back(std::move(row));
  }
  return static_cast<int>(rows.size());
}

int CollectPartialFiles(const DatabaseState& state, std::vector<PartialFileEntry>& rows) {
  rows.clear();
  ScanPartialFiles(state, state.file.folder, 0, rows);
  // The title subfolder is scanned only when the main folder gave fewer than
  // kPartialSubfolderScanLimit rows.
  if (static_cast<int>(rows.size()) < kPartialSubfolderScanLimit)
    ScanPartialFiles(state, JoinPath(state.file.folder, state.file.title), 1, rows);
  if (rows.size() > 2)
    std::stable_sort(rows.begin(), rows.end(), [](const PartialFileEntry& a, const PartialFileEntry& b) {
      return CompareTextNoCase(a.name, b.name) < 0;
    });
  return static_cast<int>(rows.size());
}

// Returns kPartialChooseNone when no partial file exists, no chooser is given, or the choice is
// negative or out of range. Otherwise it sets the database's partial path from the row's folder
// and name, and returns Select only when that option was offered and taken.
int ChoosePartialFile(WindowHandle owner, DatabaseState& state, bool withSelectOption,
                      const PartialFileChooser& chooser) {
  std::vector<PartialFileEntry> rows;
  if (CollectPartialFiles(state, rows) == 0) {
    ShowMessage(owner, kMsgNoPartialFiles, kMsgKindOk, 0);
    return kPartialChooseNone;
  }
  bool select = false;
  int chosen = chooser ? chooser(rows, withSelectOption, select) : -1;
  if (chosen < 0 || chosen >= static_cast<int>(rows.size())) return kPartialChooseNone;
  const PartialFileEntry& row = rows[chosen];
  std::u16string folder = row.inSubfolder ? JoinPath(state.file.folder, state.file.title) : state.file.folder;
  if (SetBlockFilePath(state.file.partial, JoinPath(folder, row.name) + u"." + kExtPartial) < 0)
    return kPartialChooseNone;
  return withSelectOption && select ? kPartialChooseSelect : kPartialChooseOpen;
}

}  // namespace qib
