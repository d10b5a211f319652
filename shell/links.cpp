// Links from records to files and web pages: Memo link lines, registration under
// the link options, the search for moved files and the open decision. The line
// form is described in shell/links.h.
#include "shell/links.h"

#include <algorithm>

#include "core/fileutil.h"
#include "core/messages.h"
#include "platform/file.h"
#include "platform/spawn.h"
#include "shell/backup.h"
#include "storage/fields.h"

namespace qib {
namespace {

// Only ASCII A to Z is folded; full-width and other letters compare as they are.
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  return true;
}

// Folding rules are FoldFileNameCase's, so equality here follows that function rather than
// LowerAscii.
bool EqualFoldedName(std::u16string_view a, std::u16string_view b) {
  return FoldFileNameCase(a) == FoldFileNameCase(b);
}

std::u16string_view MemoOf(const RecordBuffer& record) { return GetFieldText(record, kFieldMemo); }

// The name part of a link: after its last '/' or '\' (a Windows path keeps only
// its name here).
std::u16string_view LinkName(std::u16string_view link) {
  // For example, `C:\docs\a.pdf` gives `a.pdf`, and `x/y/` gives an empty name.
  size_t cut = link.find_last_of(u"/\\");
  return cut == std::u16string_view::npos ? link : link.substr(cut + 1);
}

// A dot at position 0, as in `.profile`, is not taken as an extension.
bool HasExtension(std::u16string_view name) {
  size_t dot = name.rfind(u'.');
  return dot != std::u16string_view::npos && dot > 0;
}

// `.profile` is its own stem, and `a.b.c` has stem `a.b`.
std::u16string_view StemOf(std::u16string_view name) {
  size_t dot = name.rfind(u'.');
  return dot == std::u16string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// The entry of `folder` named `name` (ignoring case; without an extension, any
// entry whose name before its extension is `name`), as an absolute path.
bool FindInFolder(std::u16string_view folder, std::u16string_view name, std::u16string& found) {
  // An empty folder, an empty name or a listing failure all give false.
  if (folder.empty() || name.empty()) return false;
  std::vector<DirectoryEntry> entries;
  if (ListDirectory(folder, entries) != kFileOk) return false;
  const DirectoryEntry* exact = nullptr;
  const DirectoryEntry* stem = nullptr;
  const std::u16string folded = FoldFileNameCase(name);
  for (const auto& e : entries) {
    // A case-exact match ends the scan at once; otherwise the first case-folded match wins. A stem
    // match is tried only when `name` has no extension and is used only without a folded match.
    // For example, `report` finds `Report.PDF`.
    if (e.name == name) {
      exact = &e;
      break;
    }
    if (exact == nullptr && FoldFileNameCase(e.name) == folded) exact = &e;
    if (stem == nullptr && !HasExtension(name) && FoldFileNameCase(StemOf(e.name)) == folded) stem = &e;
  }
  const DirectoryEntry* hit = exact != nullptr ? exact : stem;
  if (hit == nullptr) return false;
  found = JoinPath(folder, hit->name);
  return true;
}

bool IsExecutableOrSpecial(const DirectoryEntry& entry) {
  // Directories and other non-regular entries, anything with an execute bit (mode & 0111), and
  // `.desktop` files after folding all count. OpenLink refuses to open them.
  if (!entry.info.is_regular) return true;
  if ((entry.info.mode & 0111) != 0) return true;
  std::u16string folded = FoldFileNameCase(entry.name);
  static const std::u16string kDesktop = u".desktop";
  return folded.size() >= kDesktop.size() && folded.compare(folded.size() - kDesktop.size(), kDesktop.size(), kDesktop) == 0;
}

int Ask(WindowHandle owner, int message, std::u16string_view first, std::u16string_view second = {}) {
  std::u16string a(first), b(second);
  // The second text is passed only when non-empty; the caller compares the answer with kIdYes.
  return ShowFormattedMessage(owner, message, a.c_str(), -1, second.empty() ? nullptr : b.c_str(), kMsgKindYesNo);
}

void Tell(WindowHandle owner, int message, std::u16string_view text) {
  std::u16string t(text);
  ShowFormattedMessage(owner, message, t.c_str(), -1, nullptr, kMsgKindOk);
}

}  // namespace

bool ReadLinkLine(std::u16string_view line, std::u16string& link) {
  link.clear();
  std::u16string_view text;
  if (StartsNoCase(line, kLinkPrefix)) {
    text = line.substr(std::u16string_view(kLinkPrefix).size());
  } else if (line.substr(0, 7) == u"http://") {
    text = line;
  } else {
    return false;
  }
  if (text.empty() || text.size() > kMaxLinkUnits) return false;
  link.assign(text);
  return true;
}

std::vector<std::u16string> ReadMemoLinks(std::u16string_view memo) {
  std::vector<std::u16string> links;
  size_t pos = 0;
  // Reading stops after kMaxMemoLinks links. Each line ends at kLinkLineEnd, and the next line is
  // taken to start two units after it.
  while (pos < memo.size() && links.size() < static_cast<size_t>(kMaxMemoLinks)) {
    size_t end = memo.find(kLinkLineEnd, pos);
    std::u16string_view line = memo.substr(pos, end == std::u16string_view::npos ? std::u16string_view::npos : end - pos);
    std::u16string link;
    if (ReadLinkLine(line, link)) links.push_back(std::move(link));
    if (end == std::u16string_view::npos) break;
    pos = end + 2;
  }
  return links;
}

bool IsWebLink(std::u16string_view link) {
  // Only http, https and ftp schemes count as web links, matched ignoring ASCII case.
  return StartsNoCase(link, u"http://") || StartsNoCase(link, u"https://") || StartsNoCase(link, u"ftp://");
}

bool IsSameLink(std::u16string_view a, std::u16string_view b) {
  // A web link and a file link are never the same. Otherwise they are compared after folding, so
  // `A.PDF` and `a.pdf` match.
  if (IsWebLink(a) != IsWebLink(b)) return false;
  return EqualFoldedName(a, b);
}

bool HasLink(const std::vector<std::u16string>& links, std::u16string_view link) {
  return std::any_of(links.begin(), links.end(), [&](const std::u16string& l) { return IsSameLink(l, link); });
}

bool MemoHasRoomForLink(const RecordBuffer& record, std::u16string_view link) {
  if (link.empty() || link.size() > kMaxLinkUnits) return false;
  // The new line costs the prefix, the link and two units of line end. The Memo plus that must
  // stay strictly below kMemoLinkRoom.
  const size_t added = std::u16string_view(kLinkPrefix).size() + link.size() + 2;
  return MemoOf(record).size() + added < kMemoLinkRoom;
}

int AddLinkToMemo(RecordBuffer& record, std::u16string_view link) {
  if (!MemoHasRoomForLink(record, link)) return -1;
  // The new line goes before the existing Memo, so the newest link is read first.
  std::u16string memo = kLinkPrefix;
  memo += link;
  memo += kLinkLineEnd;
  memo += MemoOf(record);
  SetRecordField(record, memo, kFieldMemo);
  return 1;
}

// Only the first matching line is removed, compared exactly rather than with IsSameLink. Its line
// end goes with it, or everything to the end for the last line.
int RemoveLinkFromMemo(RecordBuffer& record, std::u16string_view link) {
  std::u16string memo(MemoOf(record));
  size_t pos = 0;
  while (pos < memo.size()) {
    size_t end = memo.find(kLinkLineEnd, pos);
    size_t lineEnd = end == std::u16string::npos ? memo.size() : end;
    std::u16string_view line(memo.data() + pos, lineEnd - pos);
    bool holds = false;
    if (StartsNoCase(line, kLinkPrefix))
      holds = line.substr(std::u16string_view(kLinkPrefix).size()) == link;
    else if (line.substr(0, 7) == u"http://")
      holds = line == link;
    if (holds) {
      memo.erase(pos, (end == std::u16string::npos ? memo.size() : end + 2) - pos);
      SetRecordField(record, memo, kFieldMemo);
      return 1;
    }
    if (end == std::u16string::npos) break;
    pos = end + 2;
  }
  return 0;
}

// The attached folder is the database's folder joined with its title.
std::u16string AttachedFolderOf(const DatabaseFile& db) { return JoinPath(db.folder, db.title); }

// For example, `ab-3` gives `ab-4`, `ab-09` gives `ab-10`, and `ab` gives `ab-1`. `ab-` and a
// suffix of seven digits or more only get `-1` appended; the six-digit cap keeps n small.
std::u16string NextUniqueName(std::u16string_view name) {
  size_t dash = name.rfind(u'-');
  if (dash != std::u16string_view::npos && dash + 1 < name.size() && name.size() - dash - 1 <= 6) {
    std::u16string_view digits = name.substr(dash + 1);
    if (std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
      long n = 0;
      for (char16_t c : digits) n = n * 10 + (c - u'0');
      std::u16string next(name.substr(0, dash + 1));
      for (char c : std::to_string(n + 1)) next += static_cast<char16_t>(c);
      return next;
    }
  }
  return std::u16string(name) + u"-1";
}

// Results: 1 with finalLink set, -1 after a message, or 0 when FormatRecordId returns 0. A
// read-only database is refused before anything else.
int RegisterLinkedFile(WindowHandle owner, const DatabaseFile& db, int linkOptions, const RecordBuffer& record,
                       std::u16string_view path, std::u16string& finalLink,
                       const std::vector<std::u16string>* links) {
  finalLink.clear();
  if (db.main.mode == kBlockModeReadOnly) {
    Tell(owner, kMsgReadOnlyFile, db.main.path);
    return -1;
  }
  // The Memo must take the link before any file changes.
  auto fits = [&](std::u16string_view link) {
    if (MemoHasRoomForLink(record, link)) return true;
    ShowMessage(owner, kMsgTextTooLong, kMsgKindOk, 0);
    return false;
  };
  if (path.empty() || path.size() > kMaxLinkUnits) {
    ShowMessage(owner, kMsgFileNotFound, kMsgKindOk, 0);
    return -1;
  }
  if (IsWebLink(path)) {
    if (!fits(path)) return -1;
    finalLink.assign(path);
    return 1;
  }
  std::u16string id;
  if (FormatRecordId(owner, db.title, record.recordNumber, id) == 0) return 0;
  // The Memo is read only when the caller passed no list.
  const std::vector<std::u16string> own = links != nullptr ? std::vector<std::u16string>() : ReadMemoLinks(MemoOf(record));
  const std::vector<std::u16string>& list = links != nullptr ? *links : own;

  const bool unique = (linkOptions & kLinkUniqueName) != 0;
  const bool attached = (linkOptions & kLinkAttachedFolder) != 0;
  // With neither option set, the path itself is the link and no file is touched.
  if (!unique && !attached) {
    if (HasLink(list, path)) {
      ShowMessage(owner, kMsgSameLinkName, kMsgKindOk, 0);
      return -1;
    }
    if (!fits(path)) return -1;
    finalLink.assign(path);
    return 1;
  }

  std::u16string folder, name, extension;
  if (SplitPath(path, nullptr, &folder, &name, &extension) < 0 || name.empty()) {
    ShowMessage(owner, kMsgFileNotFound, kMsgKindOk, 0);
    return -1;
  }
  std::u16string sourceFolder = folder;
  StripTrailingBackslash(sourceFolder);
  const std::u16string attachedFolder = AttachedFolderOf(db);
  // A path with no folder is taken as a file in the attached folder.
  const bool inAttached = sourceFolder.empty() || IsSameFolder(sourceFolder, attachedFolder);
  const std::u16string source = sourceFolder.empty() ? JoinPath(attachedFolder, name + extension) : std::u16string(path);

  DirectoryEntry sourceEntry;
  // The source must exist and be a regular file.
  if (LookupFile(source, sourceEntry) != kFileOk || !sourceEntry.info.is_regular) {
    ShowMessage(owner, kMsgFileNotFound, kMsgKindOk, 0);
    return -1;
  }

  // A file in the attached folder that keeps its name is linked where it lies.
  if (inAttached && !unique) {
    std::u16string link = name + extension;
    if (HasLink(list, link)) {
      ShowMessage(owner, kMsgSameLinkName, kMsgKindOk, 0);
      return -1;
    }
    if (!fits(link)) return -1;
    finalLink = link;
    return 1;
  }

  // The link is a bare file name only when the target is the attached folder; otherwise it is the
  // full path in the source folder.
  const bool bare = inAttached || attached;
  const std::u16string targetFolder = bare ? attachedFolder : sourceFolder;
  // With a unique name the stem starts from the record id, else from the file's own name. Each
  // conflict asks to retry with the next name: stem `paper` becomes `paper-1`, then `paper-2`.
  std::u16string stem = unique ? id : name;
  for (;;) {
    const std::u16string fileName = stem + extension;
    const std::u16string link = bare ? fileName : JoinPath(sourceFolder, fileName);
    const std::u16string target = JoinPath(targetFolder, fileName);
    // A link or target that is too long ends with the file-not-found message.
    if (link.size() > kMaxLinkUnits || target.size() > kMaxPathUnits) {
      ShowMessage(owner, kMsgFileNotFound, kMsgKindOk, 0);
      return -1;
    }
    // The next name is computed first so each question can offer it.
    const std::u16string next = NextUniqueName(stem);
    if (HasLink(list, link)) {
      if (Ask(owner, kMsgSameLinkStored, next + extension) != kIdYes) return -1;
      stem = next;
      continue;
    }
    DirectoryEntry existing;
    // When the target name is the source itself, no rename is done and the existing-file check is
    // skipped, since the file found would be the source.
    const bool isSource = inAttached && EqualFoldedName(fileName, sourceEntry.name);
    if (!isSource && LookupFile(target, existing) == kFileOk) {
      if (Ask(owner, kMsgSameFileExists, next + extension) != kIdYes) return -1;
      stem = next;
      continue;
    }
    if (!fits(link)) return -1;
    if (inAttached) {
      // Renamed in place; nothing is deleted after a rename.
      if (!isSource && RenameFile(source, target) != 0) {
        if (Ask(owner, kMsgCannotRenameFile, source, next + extension) != kIdYes) return -1;
        stem = next;
        continue;
      }
      finalLink = link;
      return 1;
    }
    // The attached folder is created only when a copy goes into it.
    if (attached && EnsureDirectory(owner, attachedFolder, 1) != 1) {
      ShowMessage(owner, kMsgCannotCreateFolder, kMsgKindOk, 0);
      return -1;
    }
    // A linked file is a document: its copy never carries execute bits.
    const int copied = CopyFileStreamed(source, target, false, -1, kCopyWithoutExecute);
    // An existing target reported by the copy is handled like one found before it.
    if (copied == kFileExists) {
      if (Ask(owner, kMsgSameFileExists, next + extension) != kIdYes) return -1;
      stem = next;
      continue;
    }
    if (copied != kFileOk) {
      if (Ask(owner, kMsgCannotCopyFile, source, next + extension) != kIdYes) return -1;
      stem = next;
      continue;
    }
    // The source goes only once its copy is complete, flushed and of its size.
    if ((linkOptions & kLinkDeleteSource) != 0) {
      bool remove = true;
      // With the ask bit the user decides. A failed removal is only reported, and the link is
      // still returned.
      if ((linkOptions & kLinkAskDelete) != 0) remove = Ask(owner, kMsgDeleteFile, source) == kIdYes;
      if (remove && RemoveFile(source) != kFileOk) Tell(owner, kMsgCannotDeleteFile, source);
    }
    finalLink = link;
    return 1;
  }
}

// Results: 0 for a web link, left untouched; 1 with `path` replaced by an absolute found path; -1
// when not found.
int ResolveLinkedFile(const DatabaseFile& db, const FolderState& folders, std::u16string& path) {
  if (IsWebLink(path)) return 0;
  if (path.empty() || path.size() > kMaxLinkUnits) return -1;
  const std::u16string_view name = LinkName(path);
  if (name.empty() || IsDotEntry(name)) return -1;
  std::u16string found;
  // The stored path itself, when it is a path of this system.
  const bool windowsPath = path.find(u'\\') != std::u16string::npos || (path.size() >= 2 && path[1] == u':');
  if (!windowsPath && path.find(u'/') != std::u16string::npos) {
    std::u16string folder(path.substr(0, path.size() - name.size()));
    StripTrailingBackslash(folder);
    // A path directly under the root, such as `/a.pdf`, leaves an empty folder, which is taken as
    // `/`.
    if (folder.empty()) folder = u"/";
    // Only an absolute stored folder is searched.
    if (folder[0] == u'/' && FindInFolder(folder, name, found)) {
      path = found;
      return 1;
    }
  }
  // The folders are searched in order: the attached folder, the database folder, the link folder
  // under it (named `Link` unless set), then the configured link folder path.
  std::vector<std::u16string> places;
  places.push_back(AttachedFolderOf(db));
  places.push_back(db.folder);
  places.push_back(JoinPath(db.folder, folders.linkFolderName.empty() ? std::u16string(u"Link") : folders.linkFolderName));
  if (!folders.linkFolderPath.empty()) places.push_back(folders.linkFolderPath);
  for (const auto& place : places) {
    if (FindInFolder(place, name, found)) {
      path = found;
      return 1;
    }
  }
  return -1;
}

namespace {

void ShowCouldNotRun(WindowHandle window) { ShowMessage(window, kMsgCouldNotRun, kMsgKindOk, 0); }

// This fallback shows the failure with no owner window.
ProgramEndHandler ReportLinkFailureUnowned() {
  return [](bool succeeded) {
    if (!succeeded) ShowCouldNotRun(nullptr);
  };
}

}  // namespace

int OpenLink(WindowHandle owner, const DatabaseFile& db, const FolderState& folders, std::u16string_view link,
             ProgramEndHandler onEnd) {
  // A caller that passes no handler gets the unowned fallback.
  if (!onEnd) onEnd = ReportLinkFailureUnowned();
  if (IsWebLink(link)) {
    if (OpenUrl(link, std::move(onEnd)) != kSpawnOk) {
      ShowCouldNotRun(owner);
      return -1;
    }
    return 1;
  }
  std::u16string path(link);
  if (ResolveLinkedFile(db, folders, path) != 1) {
    ShowMessage(owner, kMsgFileNotFound, kMsgKindOk, 0);
    return -1;
  }
  DirectoryEntry entry;
  // The resolved path must be absolute, exist, and be neither executable nor special before it is
  // handed to OpenDocument. Any failure shows the could-not-run message.
  if (path.empty() || path[0] != u'/' || LookupFile(path, entry) != kFileOk || IsExecutableOrSpecial(entry) ||
      OpenDocument(path, std::move(onEnd)) != kSpawnOk) {
    ShowCouldNotRun(owner);
    return -1;
  }
  return 1;
}

int OpenLinkLine(WindowHandle owner, const DatabaseFile& db, const FolderState& folders, std::u16string_view line,
                 ProgramEndHandler onEnd) {
  std::u16string link;
  // A line that is not a link line returns 0 and shows nothing.
  if (!ReadLinkLine(line, link)) return 0;
  return OpenLink(owner, db, folders, link, std::move(onEnd));
}

}  // namespace qib
