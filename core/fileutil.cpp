// File functions over the platform file layer: path split and make, file status,
// sorted directory searches, file dates in local time, free space in 64 bits and
// the plug-in count.
#include "core/fileutil.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace qib {
namespace {

bool HasWildCard(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

// Where the name part of a path starts (after its last '/').
size_t NameStart(std::u16string_view path) {
  size_t slash = path.find_last_of(u'/');
  return slash == std::u16string_view::npos ? 0 : slash + 1;
}

// For example, a hidden read-only file gives 0x01|0x02 = 0x03. A writable file with no other flag
// gives 0 here, which becomes kFileAttributeNormal (0x80).
uint32_t AttributesOf(const DirectoryEntry& e) {
  uint32_t a = 0;
  if (e.info.is_directory) a |= kFileAttributeDirectory;
  if (!e.info.is_directory && !e.info.is_regular) a |= kFileAttributeSystem;
  if (e.info.read_only) a |= kFileAttributeReadOnly;
  if (e.info.hidden) a |= kFileAttributeHidden;
  return a ? a : kFileAttributeNormal;
}

int SizeOf(const DirectoryEntry& e) {
  if (e.info.is_directory || e.info.size < 0) return 0;
  // A size past the int range is clamped, so callers can keep using a non-negative result as "an
  // entry was found".
  return e.info.size > INT32_MAX ? INT32_MAX : static_cast<int>(e.info.size);
}

bool IsSystemEntry(const DirectoryEntry& e) { return !e.info.is_directory && !e.info.is_regular; }

// The entries a search pattern names, in search order. A name without wild cards
// names at most one entry, found as the file layer finds it; a name with wild
// cards is matched (ignoring case) against the folder's entries, "." and ".."
// included, as every caller expects them. kFileOk or a file-layer error.
int MatchingEntries(std::u16string_view pattern, std::vector<DirectoryEntry>& out) {
  out.clear();
  if (pattern.empty() || pattern.size() > kMaxPathUnits) {
    return pattern.empty() ? kFileNotFound : kFilePathTooLong;
  }
  size_t start = NameStart(pattern);
  std::u16string_view folder = pattern.substr(0, start);
  std::u16string_view name = pattern.substr(start);
  // A pattern ending in '/' has no name part and finds nothing. Wild cards in the folder part are
  // not searched.
  if (name.empty() || HasWildCard(folder)) return kFileNotFound;
  if (!HasWildCard(name)) {
    DirectoryEntry entry;
    int r = LookupFile(pattern, entry);
    if (r == kFileOk) out.push_back(std::move(entry));
    // A single name that is missing is not an error, only an empty list. Callers test
    // found.empty() for it.
    return r == kFileNotFound ? kFileOk : r;
  }
  std::u16string folder_path(folder);
  if (folder_path.size() > 1) folder_path.pop_back();  // "a/b/" -> "a/b"; "/" stays
  // A pattern without a folder lists the current folder.
  if (folder_path.empty()) folder_path = u".";
  std::vector<DirectoryEntry> all;
  int r = ListDirectory(folder_path, all);
  if (r != kFileOk) return r;
  // "." and ".." are made here as bare folder entries when the name matches. They stay ahead of
  // the sorted part.
  for (const char16_t* dot : {u".", u".."}) {
    if (MatchFileName(name, dot)) {
      DirectoryEntry e;
      e.name = dot;
      e.info.is_directory = true;
      out.push_back(std::move(e));
    }
  }
  size_t dots = out.size();
  for (auto& e : all) {
    if (MatchFileName(name, e.name)) out.push_back(std::move(e));
  }
  // Only the folded names and indexes are sorted, and the entries are moved once afterwards. Equal
  // folded names are ordered by their exact units, so "A.txt" comes before "a.txt" (0x41 < 0x61)
  // and the order does not depend on the listing.
  std::vector<std::pair<std::u16string, size_t>> keys;
  keys.reserve(out.size() - dots);
  for (size_t i = dots; i < out.size(); ++i) keys.emplace_back(FoldFileNameCase(out[i].name), i);
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return out[a.second].name < out[b.second].name;
  });
  std::vector<DirectoryEntry> sorted;
  sorted.reserve(out.size());
  for (size_t i = 0; i < dots; ++i) sorted.push_back(std::move(out[i]));
  for (auto& k : keys) sorted.push_back(std::move(out[k.second]));
  out.swap(sorted);
  return kFileOk;
}

}  // namespace

int RenameFile(std::u16string_view old_path, std::u16string_view new_path) {
  return RenameNoReplace(old_path, new_path) == kFileOk ? 0 : -1;
}

int SplitPath(std::u16string_view path, std::u16string* drive, std::u16string* folder, std::u16string* name,
              std::u16string* extension) {
  size_t start = NameStart(path);
  std::u16string_view base = path.substr(start);
  size_t dot = base.find_last_of(u'.');
  // A dot at position 0 belongs to the name, and no dot gives an empty extension. For example,
  // "dir/a.b.txt" gives folder "dir/", name "a.b" and extension ".txt".
  if (dot == 0 || dot == std::u16string_view::npos) dot = base.size();
  std::u16string_view parts[3] = {path.substr(0, start), base.substr(0, dot), base.substr(dot)};
  std::u16string* outs[3] = {folder, name, extension};
  bool fits = true;
  // Each part must be shorter than its room, since the room includes a terminator: 255 units at
  // most.
  for (const auto& p : parts) fits = fits && p.size() < static_cast<size_t>(kPathPartRoom);
  if (drive) drive->clear();
  for (int i = 0; i < 3; ++i) {
    if (outs[i]) outs[i]->assign(fits ? parts[i] : std::u16string_view());
  }
  return fits ? 0 : -1;
}

int MakePath(std::u16string& output, std::u16string_view /*drive*/, std::u16string_view folder,
             std::u16string_view name, std::u16string_view extension) {
  output.assign(folder);
  // For example, folder "a", name "b" and extension "txt" give "a/b.txt". A folder of "a/" and an
  // extension of ".txt" give the same result.
  if (!folder.empty() && folder.back() != u'/') output += u'/';
  output += name;
  if (!extension.empty() && extension.front() != u'.') output += u'.';
  output += extension;
  if (output.size() > kMaxPathUnits) {
    output.clear();
    return -1;
  }
  return static_cast<int>(output.size());
}

int GetFileStatus(std::u16string& path, int mode, int64_t& file_size) {
  file_size = 0;
  if (path.empty()) return kFileStatusUnusable;
  if (mode == kFileStatusExact && HasWildCard(path)) return kFileStatusUnusable;
  std::vector<DirectoryEntry> found;
  int r = MatchingEntries(path, found);
  // Only an over-long path is unusable. Every other search error counts as missing.
  if (r == kFilePathTooLong) return kFileStatusUnusable;  // no file can have that name
  if (r != kFileOk || found.empty()) return kFileStatusMissing;
  const DirectoryEntry& e = found.front();
  // A hidden or system entry is refused even though it exists.
  if (e.info.hidden || IsSystemEntry(e)) return kFileStatusUnusable;
  file_size = e.info.is_directory ? 0 : e.info.size;
  // The dot entries are not renamed, since their names come from the pattern and not from the
  // disk.
  if (mode == kFileStatusRealName && !IsDotFolderEntry(e.name)) {
    size_t start = NameStart(path);
    if (start < path.size()) path.replace(start, std::u16string::npos, e.name);
  }
  // A folder on this system is often not writable by its user (a root-owned one,
  // say) yet must still be seen as a folder.
  if (e.info.is_directory) return kFileStatusFolder;
  return e.info.read_only ? kFileStatusReadOnly : kFileStatusFile;
}

int GetRealFileName(std::u16string_view path, std::u16string& output) {
  output.clear();
  std::vector<DirectoryEntry> found;
  // Both a failed search and no match give an empty output and 0.
  if (MatchingEntries(path, found) != kFileOk || found.empty()) return 0;
  output.assign(path.substr(0, NameStart(path)));
  output += found.front().name;
  return static_cast<int>(output.size());
}

int GetFileDateText(std::u16string_view path, std::u16string& output) {
  output.clear();
  std::vector<DirectoryEntry> found;
  if (MatchingEntries(path, found) != kFileOk || found.empty()) return 0;
  int64_t modified = found.front().info.modified;
  // The "." and ".." entries made by MatchingEntries carry only their folder flag, so their date
  // is read from the joined path.
  if (IsDotFolderEntry(found.front().name)) {
    FileInfo info;
    std::u16string dot(path.substr(0, NameStart(path)));
    dot += found.front().name;
    if (GetFileInfo(dot, info) == kFileOk) modified = info.modified;
  }
  return FormatFileDate(modified, output);
}

int FormatFileDate(int64_t file_time, std::u16string& output) {
  std::time_t t = static_cast<std::time_t>(file_time);
  std::tm tm{};
  // When the conversion fails, a zeroed tm is formatted, giving "00/01/00".
  if (!localtime_r(&t, &tm)) tm = std::tm{};
  AppendTwoDigitField(output, tm.tm_year + 1900, u'/');
  AppendTwoDigitField(output, tm.tm_mon + 1, u'/');
  // Separator 0 adds nothing after the day, so from an empty output the result is 8 units.
  return AppendTwoDigitField(output, tm.tm_mday, 0);
}

int AppendTwoDigitField(std::u16string& output, int number, char16_t separator) {
  // The magnitude is taken in 64 bits, so INT_MIN does not overflow. For example, -7 gives "07"
  // and 123 gives "23".
  int n = static_cast<int>((number < 0 ? -static_cast<int64_t>(number) : number) % 100);
  output += static_cast<char16_t>(u'0' + n / 10);
  output += static_cast<char16_t>(u'0' + n % 10);
  if (separator == u'/' || separator == u':') output += separator;
  return static_cast<int>(output.size());
}

int FindNextFileEntry(DirectorySearch& search, std::u16string_view pattern, std::u16string* name,
                      uint32_t* attributes) {
  if (!pattern.empty()) {
    search = DirectorySearch{};
    // A new pattern always starts from a fresh search. No match closes it and gives -1.
    if (MatchingEntries(pattern, search.entries_) != kFileOk || search.entries_.empty()) {
      search = DirectorySearch{};
      return -1;
    }
    search.open_ = true;
  } else if (!name) {
    search = DirectorySearch{};
    return 0;
  }
  // Running out resets the search, so a finished search is closed again.
  if (!search.open_ || search.next_ >= search.entries_.size()) {
    search = DirectorySearch{};
    return -1;
  }
  const DirectoryEntry& e = search.entries_[search.next_++];
  if (name) *name = e.name;
  if (attributes) *attributes = AttributesOf(e);
  return SizeOf(e);
}

int FindNextSubfolder(DirectorySearch& search, std::u16string_view pattern, std::u16string* name) {
  // Only the first call passes a pattern, so this flag tells a failed start from the normal end of
  // the search.
  bool first = !pattern.empty();
  std::u16string entry;
  uint32_t attributes = 0;
  int r = FindNextFileEntry(search, pattern, &entry, &attributes);
  bool matched = r >= 0;
  while (r >= 0) {
    if ((attributes & kFileAttributeDirectory) && !IsDotFolderEntry(entry)) {
      if (name) *name = entry;
      return 1;
    }
    r = FindNextFileEntry(search, u"", &entry, &attributes);
  }
  // FindNextFileEntry closed the search. Only a first search that matched nothing
  // at all is a failure; running out of folders is the normal end.
  if (first && !matched) return -1;
  return 0;
}

bool IsDotFolderEntry(std::u16string_view name) { return name == u"." || name == u".."; }

int GetFolderOfPath(std::u16string& path, std::u16string& output) {
  output.clear();
  if (!path.empty() && path.back() == u'/') path.pop_back();
  size_t start = NameStart(path);
  // For example, "a/b/" becomes "a/b" with output "a", and "/x" gives "/". A bare "x" gives an
  // empty output and 1, while "/" gives -1.
  if (start >= path.size()) return -1;
  output.assign(path, 0, start);
  if (output.size() > 1) output.pop_back();  // the root keeps its '/'
  return 1;
}

int64_t GetFreeDiskSpaceKb(std::u16string_view path) {
  uint64_t units = 0, unit_bytes = 0;
  if (GetDiskSpace(path, units, unit_bytes) != kFileOk) return -1;
  // The product is taken in 128 bits, so units times unit size cannot wrap before the division.
  // The result is then clamped to INT64_MAX.
  unsigned __int128 kb = static_cast<unsigned __int128>(units) * unit_bytes / 1024;
  return kb > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(kb);
}

int CheckDiskSpace(std::u16string_view path, int64_t kilobytes_needed) {
  int64_t free_kb = GetFreeDiskSpaceKb(path);
  // A failed query counts as too little space.
  return free_kb < 0 || free_kb < kilobytes_needed ? -1 : 0;
}

int CountPluginDllsIn(std::u16string_view folder, std::u16string_view subfolder) {
  std::u16string pattern;
  if (MakePath(pattern, u"", folder, u"", u"") < 0) return 0;
  pattern += subfolder;
  pattern += u'/';
  pattern += kPluginPattern;
  DirectorySearch search;
  std::u16string name;
  uint32_t attributes = 0;
  int count = 0;
  // Every entry the pattern matches is counted, folders included, since sizes are never negative
  // and only the end of the search gives -1.
  for (int r = FindNextFileEntry(search, pattern, &name, &attributes); r >= 0;
       r = FindNextFileEntry(search, u"", &name, &attributes)) {
    ++count;
  }
  return count;
}

int CountPluginDlls(std::u16string_view subfolder) { return CountPluginDllsIn(ProgramFolder(), subfolder); }

}  // namespace qib
