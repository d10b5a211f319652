// posix_spawn of another instance or of xdg-open, the file:// URL, the launcher
// hook and its scripted form.
#include "platform/spawn.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/text.h"

extern char** environ;

namespace qib {
namespace {

LauncherHook& Installed() {
  static LauncherHook hook;
  return hook;
}

bool IsRegularFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Started programs run on their own; the ones that have ended are reaped at the
// next start, without touching the process-wide SIGCHLD disposition.
std::vector<pid_t>& Children() {
  static std::vector<pid_t> children;
  return children;
}

void ReapChildren() {
  std::vector<pid_t>& children = Children();
  std::erase_if(children, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

// http and https addresses, the scheme in any letter case (as links store them).
bool HasWebScheme(const std::string& target) {
  std::string head = target.substr(0, 8);
  for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

int DefaultLaunch(const LaunchRequest& request) {
  const std::string target = ToUtf8(request.target);
  switch (request.kind) {
    case LaunchRequest::Kind::kInstance: {
      std::string self = RunningProgramPath();
      if (self.empty()) return kSpawnFailed;
      return SpawnProgram(self, {target});
    }
    case LaunchRequest::Kind::kDocument:
      if (target.empty() || target.front() != '/' || !IsRegularFile(target)) return kLaunchNotFound;
      return SpawnProgram("xdg-open", {FileUrl(target)});
    case LaunchRequest::Kind::kUrl:
      if (!HasWebScheme(target)) return kSpawnFailed;
      return SpawnProgram("xdg-open", {target});
  }
  return kSpawnFailed;
}

int Launch(LaunchRequest::Kind kind, std::u16string_view target) {
  LaunchRequest request{kind, std::u16string(target)};
  return Installed() ? Installed()(request) : DefaultLaunch(request);
}

}  // namespace

int SpawnProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> args;
  args.reserve(arguments.size() + 1);
  args.push_back(program);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ReapChildren();
  pid_t pid = 0;
  int rc = program.find('/') == std::string::npos
               ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
               : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return kSpawnFailed;
  Children().push_back(pid);
  return kSpawnOk;
}

std::string RunningProgramPath() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

std::string FileUrl(const std::string& absolutePath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : absolutePath) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

LauncherHook SetLauncherHook(LauncherHook hook) {
  LauncherHook previous = std::move(Installed());
  Installed() = std::move(hook);
  return previous;
}

int StartInstance(std::u16string_view path) { return Launch(LaunchRequest::Kind::kInstance, path); }
int OpenDocument(std::u16string_view path) { return Launch(LaunchRequest::Kind::kDocument, path); }
int OpenUrl(std::u16string_view url) { return Launch(LaunchRequest::Kind::kUrl, url); }

ScriptedLauncher::ScriptedLauncher() {
  previous_ = SetLauncherHook([this](const LaunchRequest& request) {
    calls_.push_back(request);
    if (request.kind == LaunchRequest::Kind::kDocument && !IsRegularFile(ToUtf8(request.target)))
      return kLaunchNotFound;
    return result;
  });
}

ScriptedLauncher::~ScriptedLauncher() { SetLauncherHook(std::move(previous_)); }

}  // namespace qib
