// Backup, restore and deletion of databases and settings files, and the folder
// routines they share. What a backup folder holds is laid out in shell/backup.h.
#include "shell/backup.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/fileutil.h"
#include "core/messages.h"
#include "platform/file.h"
#include "platform/text.h"
#include "storage/partialfile.h"

namespace qib {
namespace {

namespace fs = std::filesystem;

// The settings files: the six of the settings folder itself, then the three in
// sub-folders.
struct SettingsFile {
  // Empty for the six files directly in the settings folder. Otherwise it is joined between the
  // settings folder and the name.
  const char16_t* folder;  // sub-folder, or empty
  const char16_t* name;
};
// BackupSettings and RestoreSettings both walk this table in order, so an entry added here is both
// backed up and restored.
constexpr std::array<SettingsFile, 9> kSettingsFiles = {{
    {u"", u"Qib.ini"},
    {u"", u"Qib.fmt"},
    {u"", u"Qib.tag"},
    {u"", u"Qib.tbl"},
    {u"", u"Qib.txt"},
    {u"", u"TeXChar.set"},
    {u"Addin", u"Addin.ini"},
    {u"Export", u"Tessaly.ini"},
    {u"Plugin", u"Drumlin.ini"},
}};

// The path with links and ".." resolved as far as it exists.
fs::path Canonical(std::u16string_view path) {
  std::error_code ec;
  std::string native = NativePath(path);
  // When the native form comes back empty, the UTF-8 text is used instead.
  if (native.empty()) native = ToUtf8(path);
  // weakly_canonical resolves the part that exists and keeps the rest as written, so a target not
  // yet made still compares. Both calls share ec, and any error falls back to a lexical
  // normalisation.
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(native), ec), ec);
  if (ec) return fs::path(native).lexically_normal();
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(text);
}

// A name with no slash gives empty and "/data" gives "/". Otherwise the result is the text before
// the last slash, so "/a/b/c" gives "/a/b".
std::u16string ParentOf(std::u16string_view folder) {
  size_t slash = folder.find_last_of(u'/');
  if (slash == std::u16string_view::npos) return {};
  if (slash == 0) return u"/";
  return std::u16string(folder.substr(0, slash));
}

// "a//" becomes "a", while a lone "/" stays as it is.
std::u16string WithoutFinalSlash(std::u16string_view folder) {
  std::u16string f(folder);
  while (f.size() > 1 && f.back() == u'/') f.pop_back();
  return f;
}

// True only for a regular file that is not a link. readOnly is filled before the link test, so it
// can be set even when the result is false.
bool IsPlainFile(std::u16string_view path, bool* readOnly = nullptr) {
  DirectoryEntry entry;
  if (LookupFile(path, entry) != kFileOk || !entry.info.is_regular) return false;
  if (readOnly != nullptr) *readOnly = entry.info.read_only;
  FileInfo info;
  return GetFileInfo(path, info) == kFileOk && !info.is_link;
}

// Every nonzero result of MoveToRecycleBin becomes -1.
int Trash(WindowHandle owner, std::u16string_view path) { return MoveToRecycleBin(owner, path) == 0 ? 0 : -1; }

void TellPath(WindowHandle owner, int message, std::u16string_view path) {
  std::u16string text(path);
  ShowFormattedMessage(owner, message, text.c_str(), -1, nullptr, kMsgKindOk);
}

// The partial files of the database's folder whose header names this database.
std::vector<std::u16string> BelongingPartialFiles(const DatabaseFile& db) {
  std::vector<std::u16string> found;
  std::vector<DirectoryEntry> entries;
  // An unreadable folder gives an empty list, so backup and deletion go on without partial files.
  if (ListDirectory(db.folder, entries) != kFileOk) return found;
  for (const auto& e : entries) {
    if (!e.info.is_regular || e.info.is_link) continue;
    std::u16string extension;
    if (SplitPath(e.name, nullptr, nullptr, nullptr, &extension) < 0) continue;
    // The extension is compared after case folding, so ".PRT" also matches.
    if (FoldFileNameCase(extension) != u".prt") continue;
    // Partial files whose header does not name this database are skipped. Those of other databases
    // in the same folder are left alone.
    if (ReadPartialFileHeader(db, db.folder, e.name, e.info.size, nullptr, nullptr, 1) < 0) continue;
    found.push_back(JoinPath(db.folder, e.name));
  }
  return found;
}

// Copies the first (blocks in use + 1) blocks of an open block file to `target`.
// 0, or the message that tells the failure (3 read, 4 write).
int CopyBlockFile(const BlockFile& file, std::u16string_view target) {
  // One block more than those in use is copied. For example, 10 blocks of 4096 bytes copy 11 ×
  // 4096 = 45056 bytes. The 64-bit product keeps a large file from overflowing int.
  const int64_t bytes = (static_cast<int64_t>(file.header.blocksInUse) + 1) * file.header.blockSize;
  const int r = CopyFileStreamed(file.path, target, true, bytes);
  if (r == kFileOk) return 0;
  // A read failure or a missing source is told as a read failure; every other failure as a write
  // failure.
  return r == kFileReadFailed || r == kFileNotFound ? kMsgReadFailed : kMsgWriteFailed;
}

}  // namespace

bool IsDotEntry(std::u16string_view name) { return IsDotFolderEntry(name); }

// Both sides are canonicalised, so links and ".." that reach the same folder compare equal.
bool IsSameFolder(std::u16string_view a, std::u16string_view b) { return Canonical(a) == Canonical(b); }

bool IsInsideFolder(std::u16string_view path, std::u16string_view folder) {
  const std::string p = Canonical(path).string();
  const std::string f = Canonical(folder).string();
  if (p == f) return true;
  // The root holds every absolute path.
  if (f == "/") return !p.empty() && p[0] == '/';
  // The prefix must be followed by a slash, so "/data2" is not inside "/data".
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

int EnsureDirectory(WindowHandle owner, std::u16string_view folder, int ask) {
  const std::u16string path = WithoutFinalSlash(folder);
  // The result is 1 when the folder exists or was made, and -1 otherwise.
  if (path.empty() || path.size() > kMaxPathUnits) return -1;
  FileInfo info;
  // Anything at the path that is not a folder makes this fail; nothing is replaced.
  if (GetFileInfo(path, info) == kFileOk) return info.is_directory ? 1 : -1;
  const std::u16string parent = ParentOf(path);
  // Only the root counts as present without a test; a relative name has the
  // current folder as its parent.
  if (!parent.empty() && parent != u"/" && EnsureDirectory(owner, parent, ask) != 1) return -1;
  if (ask) {
    std::u16string text = path;
    if (ShowFormattedMessage(owner, kMsgCreateFolder, text.c_str(), -1, nullptr, kMsgKindYesNo) != kIdYes) return -1;
  }
  return MakeDirectory(path) == kFileOk && IsDirectory(path) ? 1 : -1;
}

// With copy nonzero, the contents of source are copied into target level by level. With copy zero,
// they are trashed and target is ignored. Links and dot entries are skipped. A failure does not
// stop the walk; -1 is returned once every entry has been tried.
int CopyOrDeleteTree(WindowHandle owner, std::u16string_view source, std::u16string_view target, int copy) {
  std::vector<DirectoryEntry> entries;
  if (ListDirectory(source, entries) != kFileOk) return -1;
  int result = 0;
  for (const auto& e : entries) {
    if (IsDotEntry(e.name) || e.info.is_link) continue;
    const std::u16string from = JoinPath(source, e.name);
    if (e.info.is_directory) {
      if (copy) {
        const std::u16string to = JoinPath(target, e.name);
        if (EnsureDirectory(owner, to, 0) != 1 || CopyOrDeleteTree(owner, from, to, 1) < 0) result = -1;
      } else {
        // A sub-folder is emptied first and then trashed itself.
        if (CopyOrDeleteTree(owner, from, target, 0) < 0) result = -1;
        if (Trash(owner, from) < 0) result = -1;
      }
    } else if (e.info.is_regular) {
      if (copy) {
        if (CopyFileStreamed(from, JoinPath(target, e.name), true) != kFileOk) result = -1;
      } else if (Trash(owner, from) < 0) {
        result = -1;
      }
    }
  }
  return result;
}

// Returns 1 on success and -1 on refusal or failure. A failed copy shows its message before
// returning.
int BackupDatabase(WindowHandle owner, DatabaseState& state, FolderState& folders, std::u16string_view target) {
  DatabaseFile& db = state.file;
  const std::u16string attached = JoinPath(db.folder, db.title);
  // A backup onto the database itself or into its attached folder would replace
  // the files it reads.
  if (IsSameFolder(target, db.folder) || IsInsideFolder(target, attached)) return -1;
  if (state.hooks.waitCursor) state.hooks.waitCursor(true);
  // done switches the wait cursor off on every return after it was switched on.
  auto done = [&](int result) {
    if (state.hooks.waitCursor) state.hooks.waitCursor(false);
    return result;
  };
  const std::u16string base = JoinPath(target, db.title);
  int message = CopyBlockFile(db.main, base + u".qib");
  // The overflow file is copied only after the main file copied without error.
  if (message == 0) message = CopyBlockFile(db.overflow, base + u".ovf");
  if (message != 0) {
    ShowMessage(owner, message, kMsgKindOk, 0);
    return done(-1);
  }
  std::u16string index = JoinPath(db.folder, db.title + u".idx");
  // The index file is optional; a missing one is not an error.
  if (IsPlainFile(index)) {
    const int r = CopyFileStreamed(index, base + u".idx", true);
    if (r != kFileOk) {
      ShowMessage(owner, r == kFileReadFailed ? kMsgReadFailed : kMsgWriteFailed, kMsgKindOk, 0);
      return done(-1);
    }
  }
  for (const auto& partial : BelongingPartialFiles(db)) {
    std::u16string name;
    std::u16string extension;
    SplitPath(partial, nullptr, nullptr, &name, &extension);
    const int r = CopyFileStreamed(partial, JoinPath(target, name + extension), true);
    if (r != kFileOk) {
      ShowMessage(owner, r == kFileReadFailed ? kMsgReadFailed : kMsgWriteFailed, kMsgKindOk, 0);
      return done(-1);
    }
  }
  // The folder named after the title is made in the target even when the database has no attached
  // folder. Without it, the backup fails here.
  if (EnsureDirectory(owner, base, 0) != 1) return done(-1);
  if (IsDirectory(attached)) {
    FileInfo info;
    if (GetFileInfo(attached, info) == kFileOk && !info.is_link && CopyOrDeleteTree(owner, attached, base, 1) < 0)
      return done(-1);
  }
  // The backup folder is recorded only after every step has succeeded.
  folders.backupFolder = WithoutFinalSlash(target);
  return done(1);
}

int BackupSettings(WindowHandle /*owner*/, std::u16string_view settingsFolder, std::u16string_view target) {
  if (IsSameFolder(target, settingsFolder)) return -1;
  // Every file in the table is tried; one failure only turns the result to -1.
  int result = 1;
  for (const auto& f : kSettingsFiles) {
    const std::u16string_view sub = f.folder;
    const std::u16string from = JoinPath(sub.empty() ? std::u16string(settingsFolder) : JoinPath(settingsFolder, sub), f.name);
    bool readOnly = false;
    if (!IsPlainFile(from, &readOnly)) continue;
    std::u16string toFolder(target);
    if (!sub.empty()) {
      if (readOnly) continue;  // the sub-folder files are taken only when plain and writable
      toFolder = JoinPath(target, sub);
      if (EnsureDirectory(nullptr, toFolder, 0) != 1) {
        result = -1;
        continue;
      }
    }
    if (CopyFileStreamed(from, JoinPath(toFolder, f.name), true) != kFileOk) result = -1;
  }
  return result;
}

int RestoreSettings(WindowHandle /*owner*/, std::u16string_view settingsFolder, std::u16string_view source) {
  // Returns the number of files copied, or -1 if any copy failed. Files absent from the source are
  // skipped.
  if (IsSameFolder(source, settingsFolder)) return -1;
  int copied = 0;
  bool failed = false;
  for (const auto& f : kSettingsFiles) {
    const std::u16string_view sub = f.folder;
    const std::u16string from = JoinPath(sub.empty() ? std::u16string(source) : JoinPath(source, sub), f.name);
    if (!IsPlainFile(from)) continue;
    const std::u16string toFolder = sub.empty() ? std::u16string(settingsFolder) : JoinPath(settingsFolder, sub);
    // A sub-folder file is restored only into a sub-folder that already exists; none is created.
    if (!sub.empty() && !IsDirectory(toFolder)) continue;
    if (CopyFileStreamed(from, JoinPath(toFolder, f.name), true) == kFileOk)
      ++copied;
    else
      failed = true;
  }
  return failed ? -1 : copied;
}

int DeleteDatabaseFiles(WindowHandle owner, DatabaseFile& db, int withFolder) {
  // The file names are built first, so the paths used below are filled in.
  if (MakeDatabaseFileNames(db) < 0) return -1;
  // Another open (this instance or another) holding the writer lock still uses it.
  {
    File probe;
    // A share violation on this open is taken to mean another open of the database. The probe
    // closes at the end of the block, so it does not hold the file while deleting.
    if (probe.Open(db.main.path, FileOpen::kReadWrite, FileShare::kRead) == kFileShareViolation) {
      ShowMessage(owner, kMsgCouldNotRun, kMsgKindOk, 0);
      return -1;
    }
  }
  // With no trash to take the files nothing is moved: the user is told and the
  // database stays as it is.
  if (RecycleBinAvailable(db.main.path) != 0) {
    TellPath(owner, kMsgNoTrash, db.main.path);
    return -1;
  }
  // A file that does not exist counts as trashed, so a database without an index still deletes.
  // Any other failure tells the path and stops the rest.
  auto trash = [&](const std::u16string& path) {
    if (!PathExists(path)) return true;
    const int moved = MoveToRecycleBin(owner, path);
    if (moved == 0) return true;
    TellPath(owner, moved == kRecycleBinUnavailable ? kMsgNoTrash : kMsgCannotDeleteFile, path);
    return false;
  };
  if (withFolder) {
    const std::u16string attached = JoinPath(db.folder, db.title);
    FileInfo info;
    if (GetFileInfo(attached, info) == kFileOk && info.is_directory && !info.is_link) {
      // In delete mode the target is unused; the folder's contents go first, then the folder
      // itself.
      if (CopyOrDeleteTree(owner, attached, u"", 0) < 0) {
        TellPath(owner, kMsgCannotDeleteFile, attached);
        return -1;
      }
      if (!trash(attached)) return -1;
    }
  }
  for (const auto& partial : BelongingPartialFiles(db))
    if (!trash(partial)) return -1;
  // Deletion runs in order: attached folder, partial files, then .qib, .ovf and .idx. A failure
  // part way leaves the later files in place.
  for (const char16_t* extension : {u".qib", u".ovf", u".idx"})
    if (!trash(JoinPath(db.folder, db.title + extension))) return -1;
  return 1;
}

int RunBackupMode(WindowHandle owner, DatabaseState* state, FolderState& folders, int mode,
                  std::u16string_view folder) {
  // Only an open state above 2 counts as an open database. Without one, a database backup becomes
  // a settings backup.
  const bool open = state != nullptr && state->openState > 2;
  if (!open && mode == kBackupDatabase) mode = kBackupSettings;
  const std::u16string target = WithoutFinalSlash(folder);
  // An empty folder name does nothing and shows no message.
  if (target.empty()) return kBackupNothing;
  // Refusals that need no folder come before any folder is made.
  if (mode == kBackupDatabase &&
      (IsSameFolder(target, state->file.folder) || IsInsideFolder(target, JoinPath(state->file.folder, state->file.title))))
    return kBackupError;
  if (mode != kBackupDatabase && IsSameFolder(target, folders.settingsFolder)) return kBackupError;
  // With ask set, the user confirms each missing folder level. A refusal or failure shows one
  // message and reports nothing done.
  if (EnsureDirectory(owner, target, 1) != 1) {
    ShowMessage(owner, kMsgCannotCreateFolder, kMsgKindOk, 0);
    return kBackupNothing;
  }
  switch (mode) {
    case kBackupDatabase:
      return BackupDatabase(owner, *state, folders, target) == 1 ? kBackupMade : kBackupError;
    case kBackupSettings:
      return BackupSettings(owner, folders.settingsFolder, target) == 1 ? kBackupMade : kBackupError;
    // Every other mode restores from the folder. A restore that copied no file reports nothing
    // done.
    default: {
      const int copied = RestoreSettings(owner, folders.settingsFolder, target);
      if (copied < 0) return kBackupError;
      return copied > 0 ? kSettingsRestoredResult : kBackupNothing;
    }
  }
}

// The made and restored results each show their message, and every negative result shows the
// failure. Any other result shows nothing.
void ShowBackupResult(WindowHandle owner, int result) {
  if (result == kBackupMade)
    ShowMessage(owner, kMsgBackupDone, kMsgKindOk, 0);
  else if (result == kSettingsRestoredResult)
    ShowMessage(owner, kMsgSettingsRestored, kMsgKindOk, 0);
  else if (result < 0)
    ShowMessage(owner, kMsgBackupFailed, kMsgKindOk, 0);
}

}  // namespace qib
