// The file tree's table: for one folder its sub-folders, the databases in it with
// their record counts and comments, and the partial files under the database they
// belong to. Qt-free; the dialogs QibFileTree and QibDirectoryTree live in
// shell/filetreedialog.h.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/messagebox.h"

namespace qib {

constexpr int kFileTreeRoom = 513;       // entries of one table
constexpr int kFileTreeTopLevel = 512;   // parent of a top-level entry
constexpr int kFileTreeMaxFolders = 512;  // this many sub-folders or more make a scan fail
constexpr int kFileTreeNameUnits = 255;   // longest name kept
constexpr int kFileTreeCommentUnits = 35;

// Entry kinds, which are also the scan modes' bits.
constexpr int kTreeFolder = 4;
constexpr int kTreeDatabase = 8;
constexpr int kTreePartial = 16;
// Scan modes.
constexpr int kTreeModeFolders = 1;                 // folders only
constexpr int kTreeModeDatabases = 3;               // folders and databases
constexpr int kTreeModePartials = 7;                // folders, databases and partial files

// Attribute words of entries (as the open dialogs answer them).
constexpr int kTreeAttributeReadOnly = 0x01;
constexpr int kTreeAttributeNormal = 0x80;

struct FileTreeEntry {
  int kind = 0;        // kTreeFolder, kTreeDatabase or kTreePartial
  int attributes = 0;  // 0 for folders, else kTreeAttribute*
  int records = 0;     // blocks in use of a database, records of a partial file
  int parent = kFileTreeTopLevel;  // partial files: their database's entry, 512 top level, -1 not shown
  std::u16string name;     // folder name, or the file's title without its extension
  std::u16string comment;  // the database's or the partial file's comment
  std::u16string extension;  // the file's extension as the disk spells it (".qib", ".PRT", ...)
};

struct FileTreeTable {
  std::u16string folder;  // the folder scanned (no final '/', the root "/")
  int mode = kTreeModePartials;
  bool showAllFiles = true;  // DisplayAllFile: databases held by another open are listed too
  std::vector<FileTreeEntry> entries;  // folders, then databases, then partial files
  int folders = 0;
  int databases = 0;
  int partials = 0;
  bool full = false;  // the table ran full (message 189 shown)
};

// Scans `folder` into the table by its mode: sub-folders (names beginning with
// '.' left out; 512 or more fail), then databases ("*.qib" in any case that open
// as databases; those held by another open only with showAllFiles), then partial
// files with records. At the 512th entry message 189 and the listing stops.
// The entry count, or -1 when the folder cannot be read or has too many
// sub-folders.
int ScanDatabaseFolder(WindowHandle owner, FileTreeTable& table, std::u16string_view folder);
// The sub-folders alone (the first step of the scan). Their count or -1.
int ScanSubfolders(WindowHandle owner, FileTreeTable& table, std::u16string_view folder);
// The entry index of the database whose name equals `title` (ignoring case);
// else 512 when `title` equals the name of the folder shown; else -1.
int FindParentDatabaseEntry(const FileTreeTable& table, std::u16string_view title, std::u16string_view folderName);
// The text of a database or partial file item: "%s (%d: %s)"; a folder's name.
std::u16string FileTreeItemText(const FileTreeEntry& entry);
// The path an entry stands for: folder/name and, for a file, its extension.
std::u16string FileTreeEntryPath(const FileTreeTable& table, const FileTreeEntry& entry);
// True when another open holds the file's writer lock.
bool IsFileInUseElsewhere(std::u16string_view path);

}  // namespace qib
