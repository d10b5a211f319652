// Faults of the file layer: the write and sync hooks and the power-loss mode that
// keeps each page's bytes as of its file's last sync (see platform/filefaults.h).
#include "platform/filefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace qib {
namespace {

// One file written since its last sync: a descriptor of its own (so that the
// pages can be put back after the program closed the file), its size at the sync,
// and each page touched since with the bytes it held then (shorter than a page
// where the file ended).
struct UnsyncedFile {
  int fd = -1;
  int64_t syncedSize = 0;
  std::map<int64_t, std::string> pages;
};

struct FaultState {
  FileFaults faults;
  std::map<std::pair<dev_t, ino_t>, UnsyncedFile> files;
};

std::atomic<bool> g_active{false};

FaultState& State() {
  static FaultState state;
  return state;
}

std::string PathOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char buf[4096];
  ssize_t n = ::readlink(link, buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool KeyOf(int fd, std::pair<dev_t, ino_t>& key, int64_t* size) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return false;
  key = {st.st_dev, st.st_ino};
  if (size) *size = st.st_size;
  return true;
}

void Forget(UnsyncedFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  file.pages.clear();
}

// Keeps the bytes of the pages a write is about to change, when not kept already.
void KeepPages(int fd, int64_t offset, size_t size) {
  std::pair<dev_t, ino_t> key;
  int64_t fileSize = 0;
  if (size == 0 || !KeyOf(fd, key, &fileSize)) return;
  UnsyncedFile& file = State().files[key];
  if (file.fd < 0) {
    file.fd = ::dup(fd);
    file.syncedSize = fileSize;
  }
  const int64_t page = static_cast<int64_t>(kFaultPageBytes);
  for (int64_t p = offset / page * page; p < offset + static_cast<int64_t>(size); p += page) {
    if (file.pages.count(p)) continue;
    std::string bytes(kFaultPageBytes, '\0');
    ssize_t got = p < file.syncedSize ? ::pread(fd, bytes.data(), bytes.size(), p) : 0;
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    // Bytes past the size at the last sync were never synced either.
    if (p + static_cast<int64_t>(bytes.size()) > file.syncedSize)
      bytes.resize(static_cast<size_t>(std::max<int64_t>(0, file.syncedSize - p)));
    file.pages.emplace(p, std::move(bytes));
  }
}

}  // namespace

void SetFileFaults(FileFaults faults) {
  FaultState& state = State();
  for (auto& [key, file] : state.files) Forget(file);
  state.files.clear();
  const bool on = faults.beforeWrite || faults.beforeSync || faults.keepUnsynced;
  state.faults = std::move(faults);
  g_active.store(on);
}

bool FileFaultsActive() { return g_active.load(std::memory_order_relaxed); }

int FaultBeforeWrite(int fd, int64_t offset, size_t size) {
  FaultState& state = State();
  if (state.faults.beforeWrite && !state.faults.beforeWrite(PathOf(fd), offset, size)) return -1;
  if (state.faults.keepUnsynced) KeepPages(fd, offset, size);
  return 0;
}

int FaultBeforeSync(int fd) {
  FaultState& state = State();
  if (state.faults.beforeSync && !state.faults.beforeSync(PathOf(fd))) return -1;
  return 0;
}

void FaultAfterSync(int fd) {
  std::pair<dev_t, ino_t> key;
  if (!KeyOf(fd, key, nullptr)) return;
  FaultState& state = State();
  auto found = state.files.find(key);
  if (found == state.files.end()) return;
  Forget(found->second);
  state.files.erase(found);
}

size_t DropUnsyncedWrites(const std::function<bool()>& dropPage) {
  FaultState& state = State();
  size_t dropped = 0;
  for (auto& [key, file] : state.files) {
    if (file.fd < 0) continue;
    bool every = true;
    struct stat st{};
    const int64_t size = ::fstat(file.fd, &st) == 0 ? st.st_size : 0;
    for (const auto& [at, bytes] : file.pages) {
      if (!dropPage()) {
        every = false;
        continue;
      }
      ++dropped;
      // The page as it was: its old bytes, zeros where the file had none then.
      const int64_t end = std::min<int64_t>(at + static_cast<int64_t>(kFaultPageBytes), size);
      if (end <= at) continue;
      std::string page(static_cast<size_t>(end - at), '\0');
      std::copy_n(bytes.begin(), std::min(bytes.size(), page.size()), page.begin());
      if (::pwrite(file.fd, page.data(), page.size(), at) < 0) every = false;
    }
    if (every && size > file.syncedSize && ::ftruncate(file.fd, file.syncedSize) != 0) every = false;
    Forget(file);
  }
  state.files.clear();
  return dropped;
}

}  // namespace qib
