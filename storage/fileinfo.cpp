// The database and partial-file information: the texts QibFileInfo and QibPRTInfo
// show, and the change of the stored comment. The header layouts it reads and
// writes are in storage/blockfile.h and storage/partialfile.h.
#include "storage/fileinfo.h"

#include <algorithm>

#include "core/fileutil.h"
#include "core/messages.h"
#include "storage/partialfile.h"
#include "storage/storedorder.h"

namespace qib {

namespace {

// A text of a fixed header slot, up to its terminator.
template <size_t N>
std::u16string SlotText(const char16_t (&slot)[N]) {
  // Returns the units before the first zero; a slot with no zero in it yields all N units.
  const char16_t* end = std::find(slot, slot + N, char16_t{0});
  return std::u16string(slot, end);
}

// Zero-fills the whole slot, then copies at most N - 1 units, so the last unit always stays a
// terminator; for N = 4, "abcde" is stored as "abc" and a zero.
template <size_t N>
void StoreSlotText(char16_t (&slot)[N], std::u16string_view text) {
  std::fill(slot, slot + N, char16_t{0});
  std::copy_n(text.begin(), std::min(text.size(), N - 1), slot);
}

// Cuts the edited comment to what the header slot can keep, so it can be compared with the stored
// text before anything is asked or written.
std::u16string CutComment(std::u16string_view comment) {
  std::u16string text(comment.substr(0, kCommentMaxLength));
  // A stray zero would end the stored text early; keep what stands before it.
  text.resize(std::find(text.begin(), text.end(), char16_t{0}) - text.begin());
  return text;
}

// Returns -1 so that each caller can refuse in a single return statement.
int RefuseReadOnly(WindowHandle owner, const std::u16string& path) {
  ShowFormattedMessage(owner, kMsgReadOnlyFile, path.c_str(), -1, nullptr, kMsgKindOk);
  return -1;
}

}  // namespace

// Right-aligns in five places: 42 becomes "   42".
std::u16string FormatFigure(int value) { return FormatMessageText(u"%5d", {value}); }

// Each kind text starts with " + ", and the kinds are added in a fixed order. For flags 0x02 |
// 0x08 the text is " + 著者名 + 二重登録ﾁｪｯｸ", and dropping the first three units gives "著者名 + 二重登録ﾁｪｯｸ".
std::u16string IndexKindsText(int indexFlags) {
  std::u16string text;
  if (indexFlags & kIndexAuthors) text += kIndexKindAuthors;
  if (indexFlags & kIndexKeywords) text += kIndexKindKeywords;
  if (indexFlags & kIndexVerify) text += kIndexKindVerify;
  constexpr size_t kJoinLength = 3;  // the " + " before the first kind
  return text.size() > kJoinLength ? text.substr(kJoinLength) : std::u16string();
}

// Reads only the headers already held in memory; the files are not read again, except for the
// partial file's date.
FileInformation GatherFileInformation(const DatabaseState& state) {
  const DatabaseFile& db = state.file;
  const BlockFileHeader& header = db.main.header;
  FileInformation info;
  if (db.main.mode == kBlockModeReadOnly) info.readOnlyMark = kReadOnlyMark;
  info.place = db.drive + db.folder;
  info.name = db.title + db.extension;
  if (db.stateFlags & kDbPartialMode) {
    // The chosen path is the partial file; the database's own name is its main file's.
    std::u16string ext;
    SplitPath(db.main.path, nullptr, nullptr, nullptr, &ext);
    info.name = db.title + ext;
  }
  info.created = SlotText(header.date);
  info.comment = SlotText(header.comment);
  info.blockSize = FormatFigure(header.blockSize);
  info.recordTotal = FormatFigure(header.blocksInUse);
  info.deleted = FormatFigure(header.freeCount);
  info.maxRecords = FormatFigure(header.maxBlocks);
  const IndexFile& index = db.index;
  // Both the open flag and an open file are needed; otherwise no kinds are shown.
  info.indexKinds = (index.openFlag & kIndexOpenFlag) && index.file.IsOpen() ? IndexKindsText(index.indexFlags)
                                                                             : std::u16string();
  // An order head of zero or less means that no stored order exists.
  if (header.orderHead <= 0) {
    info.sortInfo = kSortInfoNone;
  } else {
    info.sortInfo = IsStoredSortOrderLoaded(state) ? kSortInfoLoaded : kSortInfoNotLoaded;
  }
  info.dateStamp = (header.flags & kMainFlagStampDate) ? kFlagOn : kFlagOff;
  if (db.stateFlags & kDbPartialMode) {
    std::u16string folder, name, ext;
    SplitPath(db.partial.path, nullptr, &folder, &name, &ext);
    // Drops a trailing "/" unless the folder is only "/".
    if (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
    info.partialPlace = folder;
    info.partialName = name + ext;
    info.partialCount = FormatFigure(state.list.listLength);
    info.partialComment = SlotText(db.partial.header.comment);
    GetFileDateText(db.partial.path, info.partialDate);
  }
  return info;
}

int ChangeDatabaseComment(WindowHandle owner, DatabaseState& state, std::u16string_view comment) {
  BlockFile& main = state.file.main;
  std::u16string text = CutComment(comment);
  // Equality is checked before the read-only test, so an unchanged comment never brings up a
  // message, even on a read-only file.
  if (text == SlotText(main.header.comment)) return 0;
  if (main.mode == kBlockModeReadOnly || !main.IsOpen()) return RefuseReadOnly(owner, main.path);
  if (ShowMessage(owner, kMsgChangeDatabaseComment, kMsgKindOkCancel, 0) != kIdOk) return 0;
  // The whole header is kept so that a failed write leaves the memory copy matching the old
  // comment.
  BlockFileHeader before = main.header;
  StoreSlotText(main.header.comment, text);
  if (WriteBlockFileHeader(main) < 0 || FlushBlockFile(main) < 0) {
    main.header = before;  // the file still holds the old comment, or an unknown one
    ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  return 1;
}

int ChangePartialComment(WindowHandle owner, DatabaseState& state, std::u16string_view comment) {
  DatabaseFile& db = state.file;
  std::u16string text = CutComment(comment);
  if (text == SlotText(db.partial.header.comment)) return 0;
  if (db.main.mode == kBlockModeReadOnly) return RefuseReadOnly(owner, db.main.path);
  std::u16string probe = db.partial.path;
  int64_t size = 0;
  if (GetFileStatus(probe, kFileStatusExact, size) == kFileStatusReadOnly) return RefuseReadOnly(owner, db.partial.path);
  if (ShowMessage(owner, kMsgChangePartialComment, kMsgKindOkCancel, 0) != kIdOk) return 0;
  // The whole slot, zeros included, is saved so that it can be put back exactly if the rewrite
  // fails.
  char16_t before[kHdrCommentUnits];
  std::copy(std::begin(db.partial.header.comment), std::end(db.partial.header.comment), before);
  StoreSlotText(db.partial.header.comment, text);
  // The rewrite stores the whole partial file, so on success the memory and the file match again
  // and the changed flag can be cleared.
  if (WritePartialFile(owner, state, db.partial, 1, false) < 0) {
    std::copy(std::begin(before), std::end(before), db.partial.header.comment);
    ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  db.changeFlags &= ~kDbPartialChanged;
  return 1;
}

int ShowFileInformation(WindowHandle owner, DatabaseState& state, const FileInformationDialog& dialog) {
  // Without a dialog or open files nothing is shown, and the result is 0.
  if (!dialog || !(state.file.stateFlags & kDbFilesOpen)) return 0;
  const bool partial = (state.file.stateFlags & kDbPartialMode) != 0;
  FileInformation info = GatherFileInformation(state);
  // The edit starts with the comment of the current mode, and the change goes back to that same
  // file.
  std::u16string comment = partial ? info.partialComment : info.comment;
  if (!dialog(info, partial, comment)) return 0;
  return partial ? ChangePartialComment(owner, state, comment) : ChangeDatabaseComment(owner, state, comment);
}

}  // namespace qib
