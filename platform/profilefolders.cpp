// The folder rule and the environment it reads: program path, XDG and HOME
// variables, the password database and a folder probe.
#include "platform/profilefolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/file.h"
#include "platform/text.h"

namespace qib {
namespace {

// An unset variable gives nullopt, while one set to an empty string gives an empty value;
// ResolveProgramFolders treats both alike for HOME and XDG_CONFIG_HOME.
std::optional<std::u16string> Env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return FromUtf8(v);
}

// Matches whole path components only: "/usr" and "/usr/lib/x" pass, but "/usrx/Qib" fails because
// the character after the prefix is 'x', not '/'. A path shorter than the prefix never compares
// equal.
bool UnderPrefix(std::u16string_view path, std::u16string_view prefix) {
  return path.substr(0, prefix.size()) == prefix && (path.size() == prefix.size() || path[prefix.size()] == u'/');
}

}  // namespace

// A path ending in '/' yields itself minus that '/', so "a/b/" gives "a/b".
std::u16string FolderOfPath(std::u16string_view path) {
  size_t slash = path.find_last_of(u'/');
  if (slash == std::u16string_view::npos) return u".";
  if (slash == 0) return u"/";
  return std::u16string(path.substr(0, slash));
}

// An empty folder gives "/name", and folder "/" gives "/name" rather than "//name".
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string out(folder);
  if (out.empty() || out.back() != u'/') out.push_back(u'/');
  out += name;
  return out;
}

bool IsInstalledProgramPath(std::u16string_view programPath) {
  return UnderPrefix(programPath, u"/usr") || UnderPrefix(programPath, u"/opt");
}

FolderEnvironment CurrentFolderEnvironment() {
  FolderEnvironment env;
  char buf[4096];
  // readlink does not terminate the buffer, so the length n builds the string. On failure n is -1
  // and programPath stays empty, which IsInstalledProgramPath rejects, so the resolver then gives
  // "." and "./QibData".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) env.programPath = FromUtf8(std::string_view(buf, static_cast<size_t>(n)));
  env.xdgConfigHome = Env("XDG_CONFIG_HOME");
  env.home = Env("HOME");
  // sysconf answers -1 when no limit is known; 16384 bytes is used then.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> pwbuf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  // getpwuid_r can return 0 with found null when the user has no entry; userName and passwdHome
  // then stay empty.
  if (::getpwuid_r(::getuid(), &pw, pwbuf.data(), pwbuf.size(), &found) == 0 && found != nullptr) {
    if (found->pw_name) env.userName = FromUtf8(found->pw_name);
    if (found->pw_dir) env.passwdHome = FromUtf8(found->pw_dir);
  }
  env.isFolder = [](std::u16string_view path) { return IsDirectory(path); };
  return env;
}

// Resets the output first, so no field from an earlier call survives; for example, installed stays
// false on the beside-the-program branch.
int ResolveProgramFolders(const FolderEnvironment& env, ProgramFolders& folders) {
  folders = ProgramFolders{};
  if (!IsInstalledProgramPath(env.programPath)) {
    folders.settingsFolder = FolderOfPath(env.programPath);
    folders.dataFolder = JoinPath(folders.settingsFolder, u"QibData");
    return kFoldersOk;
  }
  folders.installed = true;
  std::u16string home;
  // $HOME wins over the passwd entry, and an empty $HOME counts as unset.
  if (env.home && !env.home->empty()) {
    home = *env.home;
  } else if (env.passwdHome && !env.passwdHome->empty()) {
    home = *env.passwdHome;
  } else {
    return kFoldersNoHome;
  }
  while (home.size() > 1 && home.back() == u'/') home.pop_back();
  // A relative XDG value is ignored, as the base-directory rules ask.
  std::u16string config = (env.xdgConfigHome && !env.xdgConfigHome->empty() && env.xdgConfigHome->front() == u'/')
                              ? *env.xdgConfigHome
                              : JoinPath(home, u".config");
  while (config.size() > 1 && config.back() == u'/') config.pop_back();
  // Example: HOME "/home/a/" with no XDG value is trimmed to "/home/a", which gives config
  // "/home/a/.config", settings "/home/a/.config/Qib" and data "/home/a/QibData".
  folders.settingsFolder = JoinPath(config, u"Qib");
  folders.dataFolder = JoinPath(home, u"QibData");
  // Without a probe, the settings folder counts as missing, but both folders are already filled
  // for the caller's message.
  if (!env.isFolder || !env.isFolder(folders.settingsFolder)) return kFoldersNotInstalled;
  return kFoldersOk;
}

}  // namespace qib
