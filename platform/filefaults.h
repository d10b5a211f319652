// Faults of the file layer, for tests of what a stopped or failing write leaves:
// a hook before every write and every sync of platform/file (a write or sync it
// refuses fails as a full disk or a failing device would), and a power-loss mode
// that keeps, for every file, the bytes its pages held at its last sync, so that
// what was written since can be dropped again (all of it, or a random choice of
// whole pages) as a machine that loses power drops what its disk never got.
// Switched off, the file layer does nothing more than one flag test per write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qib {

constexpr size_t kFaultPageBytes = 4096;  // the unit a power loss drops or keeps

struct FileFaults {
  // Before each write of `size` bytes at `offset` to the file at `path` (its native
  // path); false makes the write fail with nothing written.
  std::function<bool(const std::string& path, int64_t offset, size_t size)> beforeWrite;
  // Before each sync of the file at `path`; false makes the sync fail.
  std::function<bool(const std::string& path)> beforeSync;
  // Keep what each page held at the file's last sync, for DropUnsyncedWrites.
  bool keepUnsynced = false;
};

// Installs the faults (an empty FileFaults switches them off and forgets every
// page kept). While faults are installed every write goes through WriteAt, one
// piece at a time, so that the hook sees each.
void SetFileFaults(FileFaults faults);
bool FileFaultsActive();

// Power loss: for every file written since its last sync, each page written since
// then gets back what it held at that sync when `dropPage` says so (pages the file
// did not have then become zeros, and the file gets its old size back when every
// page was dropped). Forgets the pages kept. Returns the number of pages dropped.
size_t DropUnsyncedWrites(const std::function<bool()>& dropPage);

// Called by platform/file: 0 to go on, -1 when the fault refuses the operation.
int FaultBeforeWrite(int fd, int64_t offset, size_t size);
int FaultBeforeSync(int fd);
// Called by platform/file after a successful sync: the file's pages are kept.
void FaultAfterSync(int fd);

}  // namespace qib
