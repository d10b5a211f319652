// The file tree's table and its folder scans; the table is described in
// shell/filetree.h.
#include "shell/filetree.h"

#include "core/fileutil.h"
#include "core/messages.h"
#include "platform/file.h"
#include "platform/profilefolders.h"
#include "storage/database.h"
#include "storage/partialfile.h"

namespace qib {
namespace {

// Keeps at most `room` units and then ends the text at its first NUL, so a NUL-padded header field
// gives just its text: "abc\0\0\0" with room 35 yields "abc".
std::u16string Cut(std::u16string_view text, size_t room) {
  std::u16string t(text.substr(0, std::min(text.size(), room)));
  size_t nul = t.find(u'\0');
  if (nul != std::u16string::npos) t.resize(nul);
  return t;
}

// The part after the last '/', or all of it when there is none: "/data/lit" gives "lit", while the
// root "/" gives an empty name.
std::u16string_view LastName(std::u16string_view folder) {
  size_t slash = folder.find_last_of(u'/');
  return slash == std::u16string_view::npos ? folder : folder.substr(slash + 1);
}

// Admits an entry while fewer than 512 are held, so no entry index ever reaches kFileTreeTopLevel.
// The full flag, reset only by ScanDatabaseFolder, keeps the message to one showing per scan.
bool Room(WindowHandle owner, FileTreeTable& table) {
  if (static_cast<int>(table.entries.size()) < kFileTreeRoom - 1) return true;
  if (!table.full) ShowMessage(owner, kMsgTooManyFolderEntries, kMsgKindOk, 0);
  table.full = true;
  return false;
}

}  // namespace

// Only a share violation counts, so a missing or unreadable file reads as not in use.
bool IsFileInUseElsewhere(std::u16string_view path) {
  File probe;
  return probe.Open(path, FileOpen::kReadWrite, FileShare::kRead) == kFileShareViolation;
}

// Folders are gathered apart and appended only when the whole listing passed, so a failure leaves
// the entries untouched. With 511 gathered, the next folder fails the scan (511 + 1 >= 512).
int ScanSubfolders(WindowHandle /*owner*/, FileTreeTable& table, std::u16string_view folder) {
  std::vector<DirectoryEntry> entries;
  if (ListDirectory(folder, entries) != kFileOk) return -1;
  std::vector<FileTreeEntry> found;
  for (const auto& e : entries) {
    if (!e.info.is_directory || e.info.hidden || IsDotFolderEntry(e.name)) continue;
    if (static_cast<int>(found.size()) + 1 >= kFileTreeMaxFolders) return -1;
    FileTreeEntry entry;
    entry.kind = kTreeFolder;
    entry.name = Cut(e.name, kFileTreeNameUnits);
    found.push_back(std::move(entry));
  }
  table.entries.insert(table.entries.end(), found.begin(), found.end());
  table.folders = static_cast<int>(found.size());
  return table.folders;
}

int ScanDatabaseFolder(WindowHandle owner, FileTreeTable& table, std::u16string_view folder) {
  table.entries.clear();
  table.entries.reserve(kFileTreeRoom);
  table.folders = table.databases = table.partials = 0;
  table.full = false;
  // Counts, flag and entries are reset while mode and showAllFiles stay. Trailing slashes are then
  // dropped with the root kept as "/", so "/data/" becomes "/data".
  table.folder = std::u16string(folder);
  while (table.folder.size() > 1 && table.folder.back() == u'/') table.folder.pop_back();
  if (ScanSubfolders(owner, table, table.folder) < 0) return -1;
  // Bit 2 of the mode asks for databases, bit 4 for partial files.
  if ((table.mode & 2) == 0) return static_cast<int>(table.entries.size());

  std::vector<DirectoryEntry> entries;
  if (ListDirectory(table.folder, entries) != kFileOk) return -1;
  auto extensionOf = [](const DirectoryEntry& e, std::u16string& title, std::u16string& extension) {
    if (!e.info.is_regular || e.info.hidden) return false;
    return SplitPath(e.name, nullptr, nullptr, &title, &extension) == 0 && !title.empty();
  };
  for (const auto& e : entries) {
    std::u16string title, extension;
    if (!extensionOf(e, title, extension) || FoldFileNameCase(extension) != u".qib") continue;
    // Room is asked before the in-use and database probes. At 512 entries any further ".qib" name
    // stops the listing, even one that would have been skipped.
    if (!Room(owner, table)) break;
    const std::u16string path = JoinPath(table.folder, e.name);
    if (!table.showAllFiles && IsFileInUseElsewhere(path)) continue;
    BlockFile probe;
    if (ProbeDatabaseFile(table.folder, title, probe) != 0) continue;
    FileTreeEntry entry;
    entry.kind = kTreeDatabase;
    entry.attributes = e.info.read_only ? kTreeAttributeReadOnly : kTreeAttributeNormal;
    entry.records = probe.header.blocksInUse;
    entry.name = Cut(title, kFileTreeNameUnits);
    entry.extension = extension;
    entry.comment = Cut(std::u16string_view(probe.header.comment, kHdrCommentUnits), kFileTreeCommentUnits);
    table.entries.push_back(std::move(entry));
    ++table.databases;
  }
  // No partial files are sought once the databases have filled the table.
  if ((table.mode & 4) == 0 || table.full) return static_cast<int>(table.entries.size());

  DatabaseFile none;
  const std::u16string_view folderName = LastName(table.folder);
  for (const auto& e : entries) {
    std::u16string title, extension;
    if (!extensionOf(e, title, extension) || FoldFileNameCase(extension) != u".prt") continue;
    std::u16string owning, comment;
    const int records = ReadPartialFileHeader(none, table.folder, e.name, e.info.size, &owning, &comment, 0);
    // A partial file without records is dropped before Room is asked, so it neither counts nor
    // brings up the full message.
    if (records < 1) continue;
    if (!Room(owner, table)) break;
    FileTreeEntry entry;
    entry.kind = kTreePartial;
    entry.attributes = e.info.read_only ? kTreeAttributeReadOnly : kTreeAttributeNormal;
    entry.records = records;
    entry.parent = FindParentDatabaseEntry(table, owning, folderName);
    entry.name = Cut(title, kFileTreeNameUnits);
    entry.extension = extension;
    entry.comment = Cut(comment, kFileTreeCommentUnits);
    table.entries.push_back(std::move(entry));
    ++table.partials;
  }
  return static_cast<int>(table.entries.size());
}

// The first database in entry order with the folded name wins. Database titles are never empty, so
// an empty owner name ends at -1, and FillFileTree then leaves that partial file out.
int FindParentDatabaseEntry(const FileTreeTable& table, std::u16string_view title, std::u16string_view folderName) {
  const std::u16string folded = FoldFileNameCase(title);
  for (size_t i = 0; i < table.entries.size(); ++i) {
    const FileTreeEntry& e = table.entries[i];
    if (e.kind == kTreeDatabase && FoldFileNameCase(e.name) == folded) return static_cast<int>(i);
  }
  if (!title.empty() && FoldFileNameCase(folderName) == folded) return kFileTreeTopLevel;
  return -1;
}

std::u16string FileTreeItemText(const FileTreeEntry& entry) {
  if (entry.kind == kTreeFolder) return entry.name;
  return FormatMessageText(u"%s (%d: %s)", {entry.name, entry.records, entry.comment});
}

std::u16string FileTreeEntryPath(const FileTreeTable& table, const FileTreeEntry& entry) {
  return JoinPath(table.folder, entry.name + entry.extension);
}

}  // namespace qib
