// Files as the program sees them: UTF-16 paths with '/' separators, refused past
// 259 units, opened with sharing modes (a second writer is turned away and
// falls back to reading), and found by a unique case-insensitive match when the
// exact name does not exist in its folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qib {

class CopyStage;
struct CopyStageRelease {  // deletes a staging area (defined beside it)
  void operator()(CopyStage* stage) const;
};

constexpr size_t kMaxPathUnits = 259;  // longest path accepted, terminator excluded

// Results of the file layer; 0 or a count is success.
constexpr int kFileOk = 0;
constexpr int kFileNotFound = -1;        // no such file or folder
constexpr int kFilePathTooLong = -2;     // path longer than kMaxPathUnits
constexpr int kFileShareViolation = -3;  // another writer holds the file
constexpr int kFileExists = -4;          // create-new or rename onto an existing name
constexpr int kFileError = -5;           // any other failure of the system call

enum class FileOpen {
  kRead,          // existing file, read access
  kReadWrite,     // existing file, read and write access
  kCreateNew,     // new file, read and write; fails when the name exists
  kCreateAlways,  // create or truncate, read and write
  kOpenAlways,    // open or create, read and write, no truncation
};

// One part of a scattered write: `size` bytes from `data` to byte `offset`.
struct WritePiece {
  int64_t offset = 0;
  const void* data = nullptr;
  size_t size = 0;
};

enum class FileShare {
  kReadWrite,  // others may read and write (a reader that does not lock)
  kRead,       // others may only read: the writer holds the file's write lock
};

// Turns a UTF-16 path into the native path to use. Refuses paths over
// kMaxPathUnits. When the path does not exist but its folder holds exactly one
// entry whose name matches ignoring case, that entry is used.
int ResolvePath(std::u16string_view path, std::string& native);
std::string NativePath(std::u16string_view path);  // as above; empty when refused

// An open file; closing is automatic.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // A writable open fails with kFileShareViolation while another open holds the
  // file with FileShare::kRead; read-only opens always succeed. Only regular
  // files open (a folder gives kFileError, a FIFO or device kFileNotFound).
  int Open(std::u16string_view path, FileOpen how, FileShare share = FileShare::kReadWrite);
  int OpenNative(const std::string& native, FileOpen how, FileShare share = FileShare::kReadWrite);
  bool IsOpen() const { return fd_ >= 0; }
  bool Writable() const { return writable_; }
  void Close();

  int64_t Size() const;  // -1 on failure
  // Positioned transfers: the byte count moved (possibly short), -1 on failure.
  int64_t ReadAt(int64_t offset, void* buffer, size_t count) const;
  int64_t WriteAt(int64_t offset, const void* buffer, size_t count);
  // Writes the pieces one after another, in order, as that many WriteAt calls
  // would, and returns how many were written whole (pieces.size() on success);
  // the piece at that position failed and the ones after it were not tried. A file
  // open for writing under its writer lock takes all the pieces in one system call
  // where it can (through a shared mapping of the file); each piece then reaches
  // the file whole or not at all, and in order, so a process killed part-way
  // leaves a prefix of the pieces written, as separate writes would.
  size_t WritePieces(const WritePiece* pieces, size_t count);
  // Sequential transfers from the file pointer, which they advance.
  int64_t Read(void* buffer, size_t count);
  int64_t Write(const void* buffer, size_t count);
  int64_t Seek(int64_t offset, int whence);  // SEEK_SET/SEEK_CUR/SEEK_END; new position or -1
  int64_t Tell() const { return pos_; }
  int Truncate(int64_t size);
  int Flush();
  int Descriptor() const { return fd_; }

 private:
  size_t WritePiecesMapped(const WritePiece* pieces, size_t count);
  size_t WritePiecesOneByOne(const WritePiece* pieces, size_t from, size_t count);
  static constexpr size_t kMaxMappedPieces = 512;  // pieces per mapped copy, well inside IOV_MAX
  size_t CopyIntoMapping(const WritePiece* pieces, size_t count);
  size_t WriteJoined(const WritePiece* pieces, size_t count);
  void Unmap();

  int fd_ = -1;
  bool writable_ = false;
  bool locked_ = false;  // holds the writer lock (opened with FileShare::kRead)
  int64_t pos_ = 0;
  // The shared mapping used by WritePieces: its address and length, the file size
  // as last set through this handle (-1 unknown), and whether mapped writes are
  // off for this handle (after a mapping or a copy refused by the system).
  char* map_ = nullptr;
  size_t mapLength_ = 0;
  int64_t knownSize_ = -1;
  bool mapRefused_ = false;
  std::unique_ptr<CopyStage, CopyStageRelease> stage_;  // the staging area of mapped copies, made at the first one
};

struct FileInfo {
  bool is_directory = false;
  bool is_regular = false;
  bool read_only = false;  // not writable: no write permission bit set, or the user may not write it
  bool hidden = false;     // name starts with '.'
  bool is_link = false;    // the entry itself is a symbolic link (the other fields describe its target)
  int64_t size = 0;
  int64_t modified = 0;    // seconds since 1970, UTC
  uint32_t owner = 0;      // user id
  uint32_t mode = 0;       // permission bits
};

int GetFileInfo(std::u16string_view path, FileInfo& info);  // kFileOk or an error
bool PathExists(std::u16string_view path);
bool IsDirectory(std::u16string_view path);
int RemoveFile(std::u16string_view path);
int RemoveDirectory(std::u16string_view path);
// Renames; an existing target makes it fail with kFileExists (nothing is replaced).
int RenameNoReplace(std::u16string_view from, std::u16string_view to);
// Renames over an existing target (atomic replace).
int RenameReplace(std::u16string_view from, std::u16string_view to);
int MakeDirectory(std::u16string_view path);  // kFileOk also when it already exists
// Syncs a folder, so that the names made or removed in it are on the disk. kFileOk
// or an error.
int SyncFolder(std::u16string_view folder);
// Free bytes for an unprivileged user on the file system holding the path (or
// its nearest existing folder; the current folder for an empty path); -1 on
// failure. 64-bit: never wraps (clamped to INT64_MAX).
int64_t FreeDiskSpaceBytes(std::u16string_view path);
// The same as free allocation units and bytes per unit (statvfs f_bavail and
// f_frsize); kFileOk or kFileError.
int GetDiskSpace(std::u16string_view path, uint64_t& free_units, uint64_t& unit_bytes);
// Replaces the statvfs query for tests; it receives the native folder that exists.
// An empty function restores the system call.
using DiskSpaceQuery = std::function<int(const std::string& folder, uint64_t& free_units, uint64_t& unit_bytes)>;
void SetDiskSpaceHook(DiskSpaceQuery query);

// Name matching with wild cards, ignoring case: '*' matches any run of units, '?'
// any one unit, and the pattern "*.*" matches every name.
bool MatchFileName(std::u16string_view pattern, std::u16string_view name);
// Simple Unicode case folding of a name, as the case-insensitive lookups use it.
std::u16string FoldFileNameCase(std::u16string_view name);

struct DirectoryEntry {
  std::u16string name;
  FileInfo info;
};
// The entries of a folder, "." and ".." excluded, sorted by name (byte order of the
// UTF-8 name); kFileNotFound when the folder cannot be read. An entry that cannot
// be examined (a dangling link) comes with neither is_directory nor is_regular.
int ListDirectory(std::u16string_view folder, std::vector<DirectoryEntry>& entries);

// One named entry as the disk spells it: the path is resolved as ResolvePath does
// (exact name, else a unique case-insensitive match) and its last part taken from
// the disk. kFileOk, kFileNotFound (also for a dangling link) or kFilePathTooLong.
int LookupFile(std::u16string_view path, DirectoryEntry& entry);

// Whole-file helpers.
int ReadWholeFile(std::u16string_view path, std::string& bytes);
// Writes through a temporary file in the same folder, flushed, then renamed over
// the target (and the folder flushed), so a failed write leaves the old file whole.
int WriteFileAtomic(std::u16string_view path, std::string_view bytes);

// Copies a file's bytes in a stream (the first `limit` bytes when limit >= 0;
// a source shorter than that is a read failure). With replace false the target is
// created exclusively (an existing name, a symbolic link included, gives
// kFileExists) and removed again when the copy fails. With replace true the bytes
// go to a temporary file in the target's folder, which is renamed over the
// target only when complete, so a failed or killed copy leaves the old file
// whole; a symbolic link at the target is replaced, never written through. The
// copy is flushed and its size checked before it counts. kFileOk, kFileNotFound
// (no source), kFileExists, kFileReadFailed (the source could not be read whole)
// or kFileError (the target could not be made or written).
// The copy takes the source's permission bits within `permissions` (owner read
// and write always); kCopyWithoutExecute gives a copy that never runs as a program.
constexpr int kFileReadFailed = -6;
constexpr uint32_t kCopyAllPermissions = 0777;
constexpr uint32_t kCopyWithoutExecute = 0666;
int CopyFileStreamed(std::u16string_view from, std::u16string_view to, bool replace, int64_t limit = -1,
                     uint32_t permissions = kCopyAllPermissions);

// The folder of the running program (no final '/').
std::u16string ProgramFolder();

}  // namespace qib
