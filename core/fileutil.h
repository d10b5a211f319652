// File functions every subsystem uses: rename, path split and make, file status,
// directory searches, file dates, free disk space and the plug-in count.
//
// Paths use '/' and have no drive: SplitPath always gives an empty drive and
// MakePath ignores one. A path is refused (not cut) past 259 units. A name is
// looked up as platform/file.h does: the exact name, else a unique match ignoring
// case. Wild cards ('*', '?') may stand in the last part of a search pattern only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace qib {

constexpr int kPathRoom = 260;      // a path with its terminator
constexpr int kDriveRoom = 3;       // a drive with its colon and terminator (never used here)
constexpr int kPathPartRoom = 256;  // folder, name or extension with its terminator

// GetFileStatus results, in the order they are tested.
constexpr int kFileStatusUnusable = -1;  // empty or too long path, wild card in mode 0, hidden or system entry
constexpr int kFileStatusMissing = 0;    // nothing matches
constexpr int kFileStatusFile = 1;       // a writable file
constexpr int kFileStatusReadOnly = 2;   // a file that may not be written
constexpr int kFileStatusFolder = 4;     // a folder (also a read-only one)

// GetFileStatus modes.
constexpr int kFileStatusExact = 0;     // wild cards refused
constexpr int kFileStatusRealName = 1;  // wild cards allowed; the path's name becomes the disk's

// Attribute words of directory entries (the stored values, as callers keep them).
constexpr uint32_t kFileAttributeReadOnly = 0x01;   // not writable
constexpr uint32_t kFileAttributeHidden = 0x02;     // name starts with '.'
constexpr uint32_t kFileAttributeSystem = 0x04;     // neither file nor folder (FIFO, socket, device, dangling link)
constexpr uint32_t kFileAttributeDirectory = 0x10;  // a folder
constexpr uint32_t kFileAttributeNormal = 0x80;     // a file with none of the above

// The extension of plug-in libraries (the "dll" of the plug-in folders).
inline constexpr char16_t kPluginPattern[] = u"*.so";

// Renames a file or folder; an existing target makes it fail. 0 or -1.
int RenameFile(std::u16string_view old_path, std::u16string_view new_path);

// Splits a path: drive (always empty), folder (up to and with the last '/'), name
// and extension (from the last '.' of the last part, with its period; a leading
// '.' belongs to the name, so ".profile" has no extension). Any output may be
// null. -1 (outputs cleared) when a part would not fit its room, else 0.
int SplitPath(std::u16string_view path, std::u16string* drive, std::u16string* folder, std::u16string* name,
              std::u16string* extension);
// Joins folder, name and extension, adding the folder's final '/' and the
// extension's period when missing; the drive is ignored. Returns the length; -1
// (output cleared) when the result is longer than 259 units.
int MakePath(std::u16string& output, std::u16string_view drive, std::u16string_view folder,
             std::u16string_view name, std::u16string_view extension);

// The status of a path (results above). The size of the entry found goes to
// file_size (0 otherwise). In mode 1 the name part of the path is replaced by the
// entry's name as the disk spells it (the folder stays as given).
int GetFileStatus(std::u16string& path, int mode, int64_t& file_size);

// The path with its name spelled as the first matching entry spells it (folder as
// given); an empty output when nothing matches. Returns the output's length.
int GetRealFileName(std::u16string_view path, std::u16string& output);
// The last-write date of the first matching entry as YY/MM/DD (local time); an
// empty output when nothing matches. Returns the output's length (8 or 0).
int GetFileDateText(std::u16string_view path, std::u16string& output);
// Appends YY/MM/DD of a file time (seconds since 1970), in local time. Returns the
// output's new length.
int FormatFileDate(int64_t file_time, std::u16string& output);
// Appends the last two decimal digits of the number (with a leading zero), then the
// separator when it is '/' or ':'. Returns the output's new length.
int AppendTwoDigitField(std::u16string& output, int number, char16_t separator);

// A directory search in progress: the matching entries of one pattern, sorted by
// name ignoring case ("." and ".." first, when the pattern matches them).
class DirectorySearch {
 public:
  bool IsOpen() const { return open_; }

 private:
  friend int FindNextFileEntry(DirectorySearch&, std::u16string_view, std::u16string*, uint32_t*);
  friend int FindNextSubfolder(DirectorySearch&, std::u16string_view, std::u16string*);
  std::vector<DirectoryEntry> entries_;
  size_t next_ = 0;
  bool open_ = false;
};

// With a pattern (non-empty): starts a search and gives its first entry. With no
// pattern but a name output: the next entry. The entry's name (without folder)
// and attribute word are stored, and its size returned (folders 0; sizes beyond
// 2 GiB are given as INT32_MAX); -1 when there is no (further) entry, the search
// being closed. With neither: closes a running search and returns 0.
int FindNextFileEntry(DirectorySearch& search, std::u16string_view pattern, std::u16string* name,
                      uint32_t* attributes);
// Like FindNextFileEntry, but only folders, skipping "." and "..": 1 a folder
// found, 0 no further folder (search closed), -1 when the first search finds
// nothing at all (or the folder cannot be read).
int FindNextSubfolder(DirectorySearch& search, std::u16string_view pattern, std::u16string* name);
// True for "." and "..".
bool IsDotFolderEntry(std::u16string_view name);

// Removes one final '/' from the path in place; the output is its folder without
// final '/' (the root stays "/"). 1, or -1 when the path has no name part.
int GetFolderOfPath(std::u16string& path, std::u16string& output);

// Free space, in kilobytes, of the file system holding the path (its nearest
// existing folder; the current folder for an empty path). 64-bit, never wraps;
// -1 when the system call fails.
int64_t GetFreeDiskSpaceKb(std::u16string_view path);
// 0 when at least the kilobytes needed are free; -1 when less (or unknown).
int CheckDiskSpace(std::u16string_view path, int64_t kilobytes_needed);

// The number of plug-in libraries ("*.so") in a sub-folder of the program's folder.
int CountPluginDlls(std::u16string_view subfolder);
// The same in any folder (the program's folder is the usual one).
int CountPluginDllsIn(std::u16string_view folder, std::u16string_view subfolder);

}  // namespace qib
