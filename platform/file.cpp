// The file layer over POSIX: open/pread/pwrite/fsync, OFD write locks for the
// sharing modes, statvfs for free space, and the case-insensitive
// fallback for names that differ from the disk in letter case only.
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/filefaults.h"
#include "platform/text.h"

namespace qib {
namespace {

DiskSpaceQuery& DiskSpaceHook() {
  static DiskSpaceQuery hook;
  return hook;
}

// The read-only attribute stands apart from who may write, and root may write
// anything: a file with no write bit at all counts as read-only for everyone.
bool NotWritable(const std::string& native, const struct stat& st) {
  return (st.st_mode & 0222) == 0 || ::access(native.c_str(), W_OK) != 0;
}

void FillInfo(const std::string& native, const struct stat& st, FileInfo& info) {
  info.is_directory = S_ISDIR(st.st_mode);
  info.is_regular = S_ISREG(st.st_mode);
  info.read_only = NotWritable(native, st);
  info.size = st.st_size;
  info.modified = st.st_mtime;
  info.owner = st.st_uid;
  info.mode = st.st_mode & 07777;
}

// The nearest folder of a native path that exists ("." for a bare name).
std::string NearestExistingFolder(std::string native) {
  for (;;) {
    struct stat st{};
    if (::stat(native.c_str(), &st) == 0) return native;
    auto slash = native.find_last_of('/');
    if (slash == std::string::npos) return ".";
    native = slash == 0 ? "/" : native.substr(0, slash);
  }
}

int ErrnoToResult(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    case EEXIST:
      return kFileExists;
    case ENAMETOOLONG:
      return kFilePathTooLong;
    default:
      return kFileError;
  }
}

// The id of this process, for the staging area of mapped writes; refreshed in a
// forked child, which must not share its parent's area.
std::atomic<pid_t> g_ownPid{0};

pid_t OwnPid() {
  static const bool registered = [] {
    pthread_atfork(nullptr, nullptr, [] { g_ownPid.store(::getpid(), std::memory_order_relaxed); });
    g_ownPid.store(::getpid(), std::memory_order_relaxed);
    return true;
  }();
  (void)registered;
  return g_ownPid.load(std::memory_order_relaxed);
}

constexpr size_t kMapGranule = size_t{64} << 20;  // mappings grow in steps of 64 MiB
constexpr size_t kPageBytes = 4096;                 // the page the kernel copies by

// Moves `first` and the iovec at it past `bytes` bytes that a transfer moved.
void SkipTransferred(iovec* parts, size_t count, size_t& first, size_t bytes) {
  while (first < count && bytes > 0) {
    const size_t take = std::min(bytes, parts[first].iov_len);
    parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + take;
    parts[first].iov_len -= take;
    bytes -= take;
    if (parts[first].iov_len == 0) ++first;
  }
}

}  // namespace

// The staging area of mapped copies: a memory file of this process, mapped. The
// pieces of a run are laid out in it, then one preadv from it fills the file's
// mapping: the kernel stores into the mapping as into any read buffer (no page
// pinning), in order, and a page that cannot be written ends the read short
// instead of raising a signal. One area per file handle, made at its first
// mapped copy; a forked child, which would share its parent's, makes its own.
class CopyStage {
 public:
  static constexpr size_t kBytes = size_t{256} << 10;
  CopyStage() = default;
  CopyStage(const CopyStage&) = delete;
  CopyStage& operator=(const CopyStage&) = delete;
  ~CopyStage() { Release(); }

  // The area for this process, made on first use; nullptr when the system refuses it.
  CopyStage* Ready() {
    const pid_t me = OwnPid();
    if (owner_ == me) return data_ != nullptr ? this : nullptr;
    Release();
    owner_ = me;
    const int fd = ::memfd_create("qib-copy-stage", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* m = ::ftruncate(fd, static_cast<off_t>(kBytes)) == 0
                  ? ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                  : MAP_FAILED;
    if (m == MAP_FAILED) {
      ::close(fd);
      return nullptr;
    }
    fd_ = fd;
    data_ = static_cast<char*>(m);
    return this;
  }
  int fd() const { return fd_; }
  char* data() { return data_; }
  char* sink() { return sink_; }  // takes the padding between pieces

 private:
  void Release() {
    if (data_ != nullptr) ::munmap(data_, kBytes);
    if (fd_ >= 0) ::close(fd_);
    data_ = nullptr;
    fd_ = -1;
  }
  int fd_ = -1;
  char* data_ = nullptr;
  pid_t owner_ = 0;
  char sink_[kPageBytes];
};

void CopyStageRelease::operator()(CopyStage* stage) const { delete stage; }

int ResolvePath(std::u16string_view path, std::string& native) {
  native.clear();
  if (path.size() > kMaxPathUnits) return kFilePathTooLong;
  if (path.empty()) return kFileNotFound;
  std::u16string_view p = path;
  // An embedded terminator ends the path, as it ends a fixed path buffer.
  if (auto z = p.find(u'\0'); z != std::u16string_view::npos) p = p.substr(0, z);
  native = ToUtf8(p);
  struct stat st{};
  if (lstat(native.c_str(), &st) == 0) return kFileOk;
  // Exact name absent: look for a unique case-insensitive match in its folder.
  auto slash = p.find_last_of(u'/');
  std::u16string_view folder = slash == std::u16string_view::npos ? u"." : p.substr(0, slash == 0 ? 1 : slash);
  std::u16string_view name = slash == std::u16string_view::npos ? p : p.substr(slash + 1);
  if (name.empty()) return kFileOk;
  std::string native_folder = ToUtf8(folder);
  DIR* dir = opendir(native_folder.c_str());
  if (!dir) return kFileOk;
  std::u16string folded = FoldFileNameCase(name);
  std::string match;
  int matches = 0;
  while (dirent* e = readdir(dir)) {
    std::u16string entry = FromUtf8(e->d_name);
    if (FoldFileNameCase(entry) == folded) {
      ++matches;
      match = e->d_name;
    }
  }
  closedir(dir);
  if (matches == 1) {
    std::string prefix = slash == std::u16string_view::npos ? std::string() : ToUtf8(p.substr(0, slash + 1));
    native = prefix + match;
  }
  return kFileOk;
}

std::string NativePath(std::u16string_view path) {
  std::string native;
  if (ResolvePath(path, native) == kFilePathTooLong) return std::string();
  return native;
}

File::~File() { Close(); }

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    writable_ = std::exchange(other.writable_, false);
    locked_ = std::exchange(other.locked_, false);
    pos_ = std::exchange(other.pos_, 0);
    map_ = std::exchange(other.map_, nullptr);
    mapLength_ = std::exchange(other.mapLength_, 0);
    knownSize_ = std::exchange(other.knownSize_, -1);
    mapRefused_ = std::exchange(other.mapRefused_, false);
    stage_ = std::move(other.stage_);
  }
  return *this;
}

int File::Open(std::u16string_view path, FileOpen how, FileShare share) {
  std::string native;
  int r = ResolvePath(path, native);
  if (r != kFileOk) return r;
  return OpenNative(native, how, share);
}

int File::OpenNative(const std::string& native, FileOpen how, FileShare share) {
  Close();
  int flags = O_CLOEXEC;
  bool write = how != FileOpen::kRead;
  flags |= write ? O_RDWR : O_RDONLY;
  switch (how) {
    case FileOpen::kRead:
    case FileOpen::kReadWrite:
      break;
    case FileOpen::kCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case FileOpen::kCreateAlways:
      flags |= O_CREAT;
      break;
    case FileOpen::kOpenAlways:
      flags |= O_CREAT;
      break;
  }
  // A FIFO or device would block or misbehave: only regular files are opened.
  int fd = ::open(native.c_str(), flags | O_NONBLOCK, 0644);
  if (fd < 0) return ErrnoToResult(errno);
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? kFileError : kFileNotFound;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  if (write) {
    // "Share read only" is a write lock held for the life of the open; any other
    // writer, whatever sharing it asks for, is turned away while it is held.
    struct flock lk{};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = 0;
    lk.l_len = 0;
    bool refused;
    if (share == FileShare::kRead) {
      refused = fcntl(fd, F_OFD_SETLK, &lk) != 0;
    } else {
      refused = fcntl(fd, F_OFD_GETLK, &lk) == 0 && lk.l_type != F_UNLCK;
    }
    if (refused) {
      ::close(fd);
      return kFileShareViolation;
    }
  }
  if (how == FileOpen::kCreateAlways && ftruncate(fd, 0) != 0) {
    ::close(fd);
    return kFileError;
  }
  fd_ = fd;
  writable_ = write;
  locked_ = write && share == FileShare::kRead;
  pos_ = 0;
  return kFileOk;
}

void File::Close() {
  Unmap();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writable_ = false;
  locked_ = false;
  pos_ = 0;
  knownSize_ = -1;
  mapRefused_ = false;
  stage_.reset();
}

void File::Unmap() {
  if (map_ != nullptr) ::munmap(map_, mapLength_);
  map_ = nullptr;
  mapLength_ = 0;
}

int64_t File::Size() const {
  struct stat st{};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

int64_t File::ReadAt(int64_t offset, void* buffer, size_t count) const {
  if (fd_ < 0 || offset < 0) return -1;
  size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t File::WriteAt(int64_t offset, const void* buffer, size_t count) {
  if (fd_ < 0 || !writable_ || offset < 0) return -1;
  if (FileFaultsActive() && FaultBeforeWrite(fd_, offset, count) < 0) {
    errno = ENOSPC;
    return -1;
  }
  size_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = ::pwrite(fd_, in + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (knownSize_ >= 0) knownSize_ = std::max(knownSize_, offset + static_cast<int64_t>(done));
  return static_cast<int64_t>(done);
}

size_t File::WritePieces(const WritePiece* pieces, size_t count) {
  if (count == 0) return 0;
  // Under test faults every piece is a write of its own, which the faults see.
  if (locked_ && !mapRefused_ && count > 1 && !FileFaultsActive()) return WritePiecesMapped(pieces, count);
  return WritePiecesOneByOne(pieces, 0, count);
}

// Pieces from..count with one WriteAt each; the position of the first that is
// not written whole, or count.
size_t File::WritePiecesOneByOne(const WritePiece* pieces, size_t from, size_t count) {
  for (size_t i = from; i < count; ++i) {
    if (WriteAt(pieces[i].offset, pieces[i].data, pieces[i].size) != static_cast<int64_t>(pieces[i].size))
      return i;
  }
  return count;
}

// Pieces that reach past the end of the file are written with pwrite, which
// extends the file as it writes (and reports a full disk itself); pieces that
// follow such a piece end to end go with it in the same write. Each run of
// pieces inside the file is copied into a shared mapping of the file by the
// kernel (a read from a staging area, see CopyIntoMapping), one system call for
// the run. The kernel copies them in order and never stops inside a piece that
// lies in one page, so a kill leaves a prefix of whole pieces, as a run of pwrite
// calls would; unlike a plain store into the mapping (which a kill can cut
// anywhere), a page that cannot be written comes back as a short count, never as
// a signal. Whatever the system refuses falls back to WriteAt per piece.
size_t File::WritePiecesMapped(const WritePiece* pieces, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (pieces[i].offset < 0) return WritePiecesOneByOne(pieces, 0, count);
  if (knownSize_ < 0 && (knownSize_ = Size()) < 0) return WritePiecesOneByOne(pieces, 0, count);
  auto endOf = [&](size_t i) { return pieces[i].offset + static_cast<int64_t>(pieces[i].size); };
  size_t done = 0;
  while (done < count) {
    size_t run = done;
    while (run < count && run - done < kMaxMappedPieces && endOf(run) <= knownSize_) ++run;
    if (run - done < 2) {
      // A piece that extends the file, or a lone piece inside it, and the pieces
      // that follow it end to end (new blocks at the end of the file): one write.
      size_t joined = done + 1;
      while (joined < count && joined - done < kMaxMappedPieces && pieces[joined].offset == endOf(joined - 1)) ++joined;
      const size_t written = WriteJoined(pieces + done, joined - done);
      done += written;
      if (done < joined) return done;
      continue;
    }
    const size_t copied = CopyIntoMapping(pieces + done, run - done);
    if (copied < run - done) return WritePiecesOneByOne(pieces, done + copied, count);
    done = run;
  }
  return count;
}

// Pieces that lie end to end, from pieces[0].offset on, with one positioned
// write of their bytes in order (repeated after a short count, as WriteAt is):
// how many reached the file whole.
size_t File::WriteJoined(const WritePiece* pieces, size_t count) {
  if (count == 1)
    return WriteAt(pieces[0].offset, pieces[0].data, pieces[0].size) == static_cast<int64_t>(pieces[0].size) ? 1 : 0;
  iovec parts[kMaxMappedPieces];
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    parts[i].iov_base = const_cast<void*>(pieces[i].data);
    parts[i].iov_len = pieces[i].size;
    total += pieces[i].size;
  }
  size_t done = 0, first = 0;
  while (done < total) {
    ssize_t n = ::pwritev(fd_, parts + first, static_cast<int>(count - first), pieces[0].offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
    SkipTransferred(parts, count, first, static_cast<size_t>(n));
  }
  if (knownSize_ >= 0) knownSize_ = std::max(knownSize_, pieces[0].offset + static_cast<int64_t>(done));
  size_t whole = 0;
  while (whole < count && pieces[whole].size <= done) done -= pieces[whole++].size;
  return whole;
}

// Copies `count` pieces inside the file into the shared mapping: how many were
// copied whole (a refused mapping or staging area turns mapped writes off for
// this handle and copies none). The pieces go through the staging area, as many
// at a time as it holds, each batch with one preadv. A piece that lies in one
// page of the file is laid out in one page of the area, so that no page step of
// the kernel's copy falls inside it.
size_t File::CopyIntoMapping(const WritePiece* pieces, size_t count) {
  int64_t end = 0;
  for (size_t i = 0; i < count; ++i) end = std::max(end, pieces[i].offset + static_cast<int64_t>(pieces[i].size));
  if (map_ == nullptr || static_cast<size_t>(end) > mapLength_) {
    Unmap();
    size_t want = (static_cast<size_t>(std::max(end, knownSize_)) / kMapGranule + 1) * kMapGranule;
    void* m = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (m == MAP_FAILED) {
      mapRefused_ = true;
      return 0;
    }
    map_ = static_cast<char*>(m);
    mapLength_ = want;
  }
  if (stage_ == nullptr) stage_.reset(new CopyStage);
  CopyStage* stage = stage_->Ready();
  if (stage == nullptr) {
    mapRefused_ = true;  // no staging area here (a sandbox): separate writes from now on
    return 0;
  }
  size_t done = 0;
  while (done < count) {
    iovec into[2 * kMaxMappedPieces];  // each piece, and the padding before it
    size_t ends[kMaxMappedPieces];     // where each piece ends in the area
    size_t used = 0, parts = 0, taken = 0;
    for (; done + taken < count; ++taken) {
      const WritePiece& p = pieces[done + taken];
      const bool inOnePage = static_cast<size_t>(p.offset) % kPageBytes + p.size <= kPageBytes;
      const size_t pad = inOnePage && used % kPageBytes + p.size > kPageBytes ? kPageBytes - used % kPageBytes : 0;
      if (used + pad + p.size > CopyStage::kBytes) break;
      if (pad > 0) into[parts++] = iovec{stage->sink(), pad};
      std::memcpy(stage->data() + used + pad, p.data, p.size);
      into[parts++] = iovec{map_ + p.offset, p.size};
      used += pad + p.size;
      ends[taken] = used;
    }
    if (taken == 0) return done;  // a piece larger than the area: written apart
    size_t got = 0, first = 0;
    while (got < used) {
      ssize_t n = ::preadv(stage->fd(), into + first, static_cast<int>(parts - first), static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EFAULT && got == 0) mapRefused_ = true;  // refused here: separate writes from now on
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      SkipTransferred(into, parts, first, static_cast<size_t>(n));
    }
    size_t whole = 0;
    while (whole < taken && ends[whole] <= got) ++whole;
    done += whole;
    if (whole < taken) return done;  // a page that could not be written: the rest apart
  }
  return done;
}

int64_t File::Read(void* buffer, size_t count) {
  int64_t n = ReadAt(pos_, buffer, count);
  if (n > 0) pos_ += n;
  return n;
}

int64_t File::Write(const void* buffer, size_t count) {
  int64_t n = WriteAt(pos_, buffer, count);
  if (n > 0) pos_ += n;
  return n;
}

int64_t File::Seek(int64_t offset, int whence) {
  if (fd_ < 0) return -1;
  int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = pos_;
  } else if (whence == SEEK_END) {
    base = Size();
    if (base < 0) return -1;
  } else if (whence != SEEK_SET) {
    return -1;
  }
  if (base + offset < 0) return -1;
  pos_ = base + offset;
  return pos_;
}

int File::Truncate(int64_t size) {
  if (fd_ < 0 || !writable_ || size < 0) return kFileError;
  knownSize_ = -1;
  return ::ftruncate(fd_, size) == 0 ? kFileOk : kFileError;
}

int File::Flush() {
  if (fd_ < 0) return kFileError;
  if (FileFaultsActive() && FaultBeforeSync(fd_) < 0) return kFileError;
  if (::fsync(fd_) != 0) return kFileError;
  if (FileFaultsActive()) FaultAfterSync(fd_);
  return kFileOk;
}

int SyncFolder(std::u16string_view folder) {
  std::string native;
  if (ResolvePath(folder.empty() ? std::u16string_view(u".") : folder, native) != kFileOk) return kFileNotFound;
  int dfd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return ErrnoToResult(errno);
  const bool refused = FileFaultsActive() && FaultBeforeSync(dfd) < 0;
  const bool ok = !refused && ::fsync(dfd) == 0;
  ::close(dfd);
  return ok ? kFileOk : kFileError;
}

int GetFileInfo(std::u16string_view path, FileInfo& info) {
  info = FileInfo{};
  std::string native;
  int r = ResolvePath(path, native);
  if (r != kFileOk) return r;
  struct stat st{};
  if (::stat(native.c_str(), &st) != 0) return ErrnoToResult(errno);
  FillInfo(native, st, info);
  struct stat lst{};
  info.is_link = ::lstat(native.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
  auto slash = native.find_last_of('/');
  std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  info.hidden = !name.empty() && name[0] == '.' && name != "." && name != "..";
  return kFileOk;
}

bool PathExists(std::u16string_view path) {
  FileInfo info;
  return GetFileInfo(path, info) == kFileOk;
}

bool IsDirectory(std::u16string_view path) {
  FileInfo info;
  return GetFileInfo(path, info) == kFileOk && info.is_directory;
}

int RemoveFile(std::u16string_view path) {
  std::string native;
  int r = ResolvePath(path, native);
  if (r != kFileOk) return r;
  return ::unlink(native.c_str()) == 0 ? kFileOk : ErrnoToResult(errno);
}

int RemoveDirectory(std::u16string_view path) {
  std::string native;
  int r = ResolvePath(path, native);
  if (r != kFileOk) return r;
  return ::rmdir(native.c_str()) == 0 ? kFileOk : ErrnoToResult(errno);
}

int RenameNoReplace(std::u16string_view from, std::u16string_view to) {
  std::string a, b;
  int r = ResolvePath(from, a);
  if (r != kFileOk) return r;
  if (to.size() > kMaxPathUnits) return kFilePathTooLong;
  b = ToUtf8(to);
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return kFileOk;
  if (errno == EINVAL || errno == ENOSYS) {
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing target.
    struct stat st{};
    if (::lstat(b.c_str(), &st) == 0) return kFileExists;
    if (::link(a.c_str(), b.c_str()) == 0) {
      ::unlink(a.c_str());
      return kFileOk;
    }
    if (::lstat(b.c_str(), &st) == 0) return kFileExists;
    return ::rename(a.c_str(), b.c_str()) == 0 ? kFileOk : ErrnoToResult(errno);
  }
  return ErrnoToResult(errno);
}

int RenameReplace(std::u16string_view from, std::u16string_view to) {
  std::string a, b;
  int r = ResolvePath(from, a);
  if (r != kFileOk) return r;
  r = ResolvePath(to, b);
  if (r == kFilePathTooLong) return r;
  return ::rename(a.c_str(), b.c_str()) == 0 ? kFileOk : ErrnoToResult(errno);
}

int MakeDirectory(std::u16string_view path) {
  if (path.size() > kMaxPathUnits) return kFilePathTooLong;
  std::string native = ToUtf8(path);
  if (::mkdir(native.c_str(), 0755) == 0) return kFileOk;
  if (errno == EEXIST && IsDirectory(path)) return kFileOk;
  return ErrnoToResult(errno);
}

int GetDiskSpace(std::u16string_view path, uint64_t& free_units, uint64_t& unit_bytes) {
  free_units = 0;
  unit_bytes = 0;
  std::string native = path.empty() ? std::string(".") : NativePath(path);
  if (native.empty()) return kFileError;
  native = NearestExistingFolder(std::move(native));
  if (DiskSpaceHook()) return DiskSpaceHook()(native, free_units, unit_bytes) == kFileOk ? kFileOk : kFileError;
  struct statvfs vfs{};
  if (::statvfs(native.c_str(), &vfs) != 0) return kFileError;
  free_units = vfs.f_bavail;
  unit_bytes = vfs.f_frsize;
  return kFileOk;
}

void SetDiskSpaceHook(DiskSpaceQuery query) { DiskSpaceHook() = std::move(query); }

int64_t FreeDiskSpaceBytes(std::u16string_view path) {
  uint64_t units = 0, unit_bytes = 0;
  if (GetDiskSpace(path, units, unit_bytes) != kFileOk) return -1;
  unsigned __int128 bytes = static_cast<unsigned __int128>(units) * unit_bytes;
  if (bytes > static_cast<unsigned __int128>(INT64_MAX)) return INT64_MAX;
  return static_cast<int64_t>(bytes);
}

std::u16string FoldFileNameCase(std::u16string_view name) {
  std::u16string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    char32_t c = name[i];
    size_t len = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      len = 2;
    }
    char32_t f = c < 0x80 ? (c >= U'A' && c <= U'Z' ? c + 32 : c)
                          : static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
    if (f >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((f - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((f - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(f);
    }
    i += len;
  }
  return out;
}

bool MatchFileName(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*") return true;
  std::u16string p = FoldFileNameCase(pattern);
  std::u16string n = FoldFileNameCase(name);
  // Greedy match with one backtrack point: the last '*' seen.
  size_t pi = 0, ni = 0, star = std::u16string::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == u'*') {
      star = pi++;
      resume = ni;
    } else if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (star != std::u16string::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

int ListDirectory(std::u16string_view folder, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  std::string native;
  int r = ResolvePath(folder.empty() ? std::u16string_view(u".") : folder, native);
  if (r != kFileOk) return r;
  DIR* dir = opendir(native.c_str());
  if (!dir) return kFileNotFound;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    DirectoryEntry entry;
    entry.name = FromUtf8(n);
    std::string full = native + "/" + n;
    struct stat st{};
    if (::stat(full.c_str(), &st) == 0) FillInfo(full, st, entry.info);
    struct stat lst{};
    entry.info.is_link = ::lstat(full.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    entry.info.hidden = !n.empty() && n[0] == '.';
    entries.push_back(std::move(entry));
  }
  return kFileOk;
}

int LookupFile(std::u16string_view path, DirectoryEntry& entry) {
  entry = DirectoryEntry{};
  std::string native;
  int r = ResolvePath(path, native);
  if (r != kFileOk) return r;
  struct stat st{};
  if (::stat(native.c_str(), &st) != 0) return ErrnoToResult(errno) == kFileError ? kFileError : kFileNotFound;
  FillInfo(native, st, entry.info);
  std::string trimmed = native;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  auto slash = trimmed.find_last_of('/');
  std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  entry.name = FromUtf8(name);
  entry.info.hidden = !name.empty() && name[0] == '.' && name != "." && name != "..";
  return kFileOk;
}

int ReadWholeFile(std::u16string_view path, std::string& bytes) {
  bytes.clear();
  File f;
  int r = f.Open(path, FileOpen::kRead);
  if (r != kFileOk) return r;
  int64_t size = f.Size();
  if (size < 0) return kFileError;
  bytes.resize(static_cast<size_t>(size));
  int64_t n = f.ReadAt(0, bytes.data(), bytes.size());
  if (n < 0) return kFileError;
  bytes.resize(static_cast<size_t>(n));
  return kFileOk;
}

namespace {

// Flushes the folder holding a native path, so that a rename in it is durable.
void FlushFolderOf(const std::string& native) {
  auto slash = native.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".") : native.substr(0, slash == 0 ? 1 : slash);
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

int WriteFileAtomic(std::u16string_view path, std::string_view bytes) {
  std::string native;
  int r = ResolvePath(path, native);
  if (r != kFileOk) return r;
  std::string temp = native + ".tmpXXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return kFileError;
  struct stat st{};
  mode_t mode = (::stat(native.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0644;
  ::fchmod(fd, mode);
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  ::close(fd);
  if (!ok || ::rename(name.data(), native.c_str()) != 0) {
    ::unlink(name.data());
    return kFileError;
  }
  // The rename itself is only durable once the folder is flushed.
  FlushFolderOf(native);
  return kFileOk;
}

namespace {

// Streams `limit` bytes (all when negative) from one descriptor to another and
// flushes the target. kFileOk, kFileReadFailed or kFileError.
int StreamBytes(int in, int out, int64_t limit, int64_t& written) {
  std::vector<char> buffer(1 << 20);
  written = 0;
  for (;;) {
    size_t want = buffer.size();
    if (limit >= 0) {
      if (written >= limit) break;
      want = static_cast<size_t>(std::min<int64_t>(limit - written, static_cast<int64_t>(want)));
    }
    ssize_t n = ::read(in, buffer.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kFileReadFailed;
    if (n == 0) {
      if (limit >= 0 && written < limit) return kFileReadFailed;
      break;
    }
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
      ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n) - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return kFileError;
      done += static_cast<size_t>(w);
    }
    written += n;
  }
  return ::fsync(out) == 0 ? kFileOk : kFileError;
}

}  // namespace

int CopyFileStreamed(std::u16string_view from, std::u16string_view to, bool replace, int64_t limit,
                     uint32_t permissions) {
  std::string source;
  int r = ResolvePath(from, source);
  if (r != kFileOk) return r == kFilePathTooLong ? kFileError : kFileNotFound;
  std::string target = NativePath(to);
  if (target.empty() || to.size() > kMaxPathUnits) return kFileError;
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno == ENOENT ? kFileNotFound : kFileReadFailed;
  struct stat st{};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return kFileReadFailed;
  }
  const int64_t expected = limit >= 0 ? limit : static_cast<int64_t>(st.st_size);
  std::string written_name = target;
  int out = -1;
  if (replace) {
    std::vector<char> name(target.begin(), target.end());
    const char kSuffix[] = ".tmpXXXXXX";
    name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);  // with the terminator
    out = ::mkstemp(name.data());
    if (out >= 0) written_name = name.data();
  } else {
    out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0 && errno == EEXIST) {
      ::close(in);
      return kFileExists;
    }
  }
  if (out < 0) {
    ::close(in);
    return kFileError;
  }
  ::fchmod(out, (st.st_mode & permissions & 0777) | 0600);
  int64_t written = 0;
  int result = StreamBytes(in, out, limit, written);
  ::close(in);
  struct stat ost{};
  if (result == kFileOk && (::fstat(out, &ost) != 0 || ost.st_size != expected || written != expected))
    result = kFileError;
  ::close(out);
  if (result == kFileOk && replace && ::rename(written_name.c_str(), target.c_str()) != 0) result = kFileError;
  if (result != kFileOk) {
    ::unlink(written_name.c_str());
    return result;
  }
  FlushFolderOf(target);
  return kFileOk;
}

std::u16string ProgramFolder() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return u".";
  std::string p(buf, static_cast<size_t>(n));
  auto slash = p.find_last_of('/');
  if (slash == std::string::npos) return u".";
  return FromUtf8(p.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace qib
