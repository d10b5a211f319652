// Moving entries to the user's trash: finding (and making) the trash that takes a
// path, the unique name, the info record and the rename. The layout is described
// in platform/trash.h.
#include "platform/trash.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/text.h"

namespace qib {
namespace {

constexpr int kMaxUniqueTries = 10000;  // names tried in files/ before giving up

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share with the home
// folder from $HOME or the password database; empty when there is none.
std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  std::string home;
  const char* env = std::getenv("HOME");
  if (env != nullptr && env[0] == '/') {
    home = env;
  } else {
    std::vector<char> buffer(16384);
    struct passwd pw{};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
      home = found->pw_dir;
  }
  if (home.empty()) return {};
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + "/.local/share";
}

// A folder of our own: made with mode 0700 when missing; true when it is a folder
// (not a link to one) afterwards.
bool EnsurePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every missing level of `path` made with mode 0700; true when it is a folder.
bool EnsureFolderPath(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = ParentOf(path);
  if (parent != path && !EnsureFolderPath(parent)) return false;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The device of `path`, or of its nearest existing ancestor.
bool DeviceOf(std::string path, dev_t& device) {
  for (;;) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
      device = st.st_dev;
      return true;
    }
    const std::string parent = ParentOf(path);
    if (parent == path) return false;
    path = parent;
  }
}

// The top folder of the file system that holds the folder `folder`.
std::string TopFolderOf(const std::string& folder, dev_t device) {
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string top = real;
  std::free(real);
  while (top != "/") {
    const std::string parent = ParentOf(top);
    struct stat st{};
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
    top = parent;
  }
  return top;
}

bool HasTrashFolders(const std::string& trash) {
  return EnsurePrivateFolder(trash + "/files") && EnsurePrivateFolder(trash + "/info");
}

// A per-user trash folder on another file system: a real folder owned by the user.
bool IsOwnFolder(const std::string& path, dev_t device) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         st.st_dev == device;
}

// $topdir/.Trash/$uid when the administrator made $topdir/.Trash (a sticky folder,
// not a link), else $topdir/.Trash-$uid.
bool TopTrash(const std::string& top, dev_t device, std::string& trash) {
  const std::string base = top == "/" ? std::string() : top;
  const std::string uid = std::to_string(::getuid());
  const std::string shared = base + "/.Trash";
  struct stat st{};
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) {
    const std::string own = shared + "/" + uid;
    if (EnsurePrivateFolder(own) && IsOwnFolder(own, device) && HasTrashFolders(own)) {
      trash = own;
      return true;
    }
  }
  const std::string own = base + "/.Trash-" + uid;
  if (EnsurePrivateFolder(own) && IsOwnFolder(own, device) && HasTrashFolders(own)) {
    trash = own;
    return true;
  }
  return false;
}

std::string DeletionDate() {
  const LocalTime t = GetLocalTime();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

// The name in files/ for try n: the name itself, then "stem.n.ext" ("name.n"
// without an extension).
std::string CandidateName(const std::string& name, int n) {
  if (n == 1) return name;
  const size_t dot = name.rfind('.');
  const std::string number = "." + std::to_string(n);
  if (dot == std::string::npos || dot == 0) return name + number;
  return name.substr(0, dot) + number + name.substr(dot);
}

// Removes an info record this move created and syncs info/, so that the removal
// reaches the disk as the record did: no record stays without its entry.
void DropInfoRecord(const std::string& info, const std::string& infoFolder) {
  ::unlink(info.c_str());
  SyncFolder(FromUtf8(infoFolder));
}

}  // namespace

int FindTrashFor(std::u16string_view path, std::string& trash) {
  trash.clear();
  const std::string native = NativePath(path);
  if (native.empty()) return kTrashUnavailable;
  dev_t device = 0;
  struct stat st{};
  if (::lstat(native.c_str(), &st) == 0) {
    device = st.st_dev;
  } else if (!DeviceOf(ParentOf(native), device)) {
    return kTrashUnavailable;
  }
  // The home trash takes what lies on its own file system, and only that.
  const std::string dataHome = DataHome();
  dev_t homeDevice = 0;
  if (!dataHome.empty() && DeviceOf(dataHome, homeDevice) && homeDevice == device) {
    const std::string home = dataHome + "/Trash";
    if (EnsureFolderPath(dataHome) && EnsurePrivateFolder(home) && HasTrashFolders(home)) {
      trash = home;
      return kTrashOk;
    }
    return kTrashUnavailable;
  }
  const std::string top = TopFolderOf(ParentOf(native), device);
  if (!top.empty() && TopTrash(top, device, trash)) return kTrashOk;
  return kTrashUnavailable;
}

int MoveToTrash(std::u16string_view path) {
  std::string trash;
  const int found = FindTrashFor(path, trash);
  if (found != kTrashOk) return found;
  std::string native = NativePath(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  struct stat st{};
  if (native.empty() || native.front() != '/' || ::lstat(native.c_str(), &st) != 0) return kTrashFailed;
  const std::string name = native.substr(native.find_last_of('/') + 1);
  if (name.empty() || name == "." || name == "..") return kTrashFailed;
  const std::string record =
      "[Trash Info]\nPath=" + PercentEncodePath(native) + "\nDeletionDate=" + DeletionDate() + "\n";
  const std::string infoFolder = trash + "/info";
  for (int n = 1; n <= kMaxUniqueTries; ++n) {
    const std::string candidate = CandidateName(name, n);
    const std::string info = infoFolder + "/" + candidate + ".trashinfo";
    const std::string target = trash + "/files/" + candidate;
    File file;
    const int opened = file.OpenNative(info, FileOpen::kCreateNew);
    if (opened == kFileExists) continue;
    if (opened != kFileOk) return kTrashFailed;
    struct stat taken{};
    const bool nameTaken = ::lstat(target.c_str(), &taken) == 0;
    const bool written = !nameTaken &&
                         file.Write(record.data(), record.size()) == static_cast<int64_t>(record.size()) &&
                         file.Flush() == kFileOk;
    file.Close();
    if (!written) {
      DropInfoRecord(info, infoFolder);
      if (nameTaken) continue;
      return kTrashFailed;
    }
    // The record's name must be on the disk before the entry moves: an entry in
    // files/ whose record a power loss took could never be put back.
    if (SyncFolder(FromUtf8(infoFolder)) != kFileOk) {
      DropInfoRecord(info, infoFolder);
      return kTrashFailed;
    }
    const int moved = RenameNoReplace(FromUtf8(native), FromUtf8(target));
    if (moved == kFileOk) {
      SyncFolder(FromUtf8(trash + "/files"));
      return kTrashOk;
    }
    DropInfoRecord(info, infoFolder);
    if (moved != kFileExists) return kTrashFailed;
  }
  return kTrashFailed;
}

}  // namespace qib
