// posix_spawn of another instance or of xdg-open, the file:// URL, the launcher
// hook and its scripted form.
#include "platform/spawn.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/text.h"

extern char** environ;

namespace qib {
namespace {

// The desktop's opener returns as soon as it has handed the document on; a few
// seconds cover a slow start without leaving the window unanswered for long.
constexpr int kDefaultOpenerWaitMs = 3000;
int g_openerWaitMs = kDefaultOpenerWaitMs;
constexpr char kOpener[] = "xdg-open";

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
      return RunProgramBounded(kOpener, {FileUrl(target)}, g_openerWaitMs);
    case LaunchRequest::Kind::kUrl:
      if (!HasWebScheme(target)) return kSpawnFailed;
      return RunProgramBounded(kOpener, {target}, g_openerWaitMs);
  }
  return kSpawnFailed;
}

int Launch(LaunchRequest::Kind kind, std::u16string_view target) {
  LaunchRequest request{kind, std::u16string(target)};
  return Installed() ? Installed()(request) : DefaultLaunch(request);
}

}  // namespace

namespace {

// posix_spawn(p) of the program with its arguments; the child's id, or -1.
pid_t StartChild(const std::string& program, const std::vector<std::string>& arguments) {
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
  return rc == 0 ? pid : -1;
}

}  // namespace

int SpawnProgram(const std::string& program, const std::vector<std::string>& arguments) {
  const pid_t pid = StartChild(program, arguments);
  if (pid < 0) return kSpawnFailed;
  Children().push_back(pid);
  return kSpawnOk;
}

int RunProgramBounded(const std::string& program, const std::vector<std::string>& arguments, int waitMs) {
  const pid_t pid = StartChild(program, arguments);
  if (pid < 0) return kSpawnFailed;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kSpawnOk : kSpawnFailed;
    if (r < 0 && errno != EINTR) return kSpawnFailed;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Children().push_back(pid);  // still running: reaped at a later start
  return kSpawnOk;
}

int SetOpenerWaitMs(int ms) {
  const int previous = g_openerWaitMs;
  g_openerWaitMs = ms;
  return previous;
}

std::string RunningProgramPath() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

std::string FileUrl(const std::string& absolutePath) { return "file://" + PercentEncodePath(absolutePath); }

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
