// posix_spawn of another instance or of xdg-open, the list of started programs
// and their reaping, the file:// URL, the launcher hook and its scripted form.
#include "platform/spawn.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <utility>

#include "platform/text.h"

extern char** environ;

namespace qib {
namespace {

constexpr char kOpener[] = "xdg-open";

LauncherHook& Installed() {
  static LauncherHook hook;
  return hook;
}

ProgramWatchHook& Watcher() {
  static ProgramWatchHook hook;
  return hook;
}

bool IsRegularFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every program started here that has not been reaped yet, with what wants to
// know how it ended. Only these ids are ever waited for, so the process-wide
// SIGCHLD disposition and other children of the process are left alone.
std::map<pid_t, ProgramEndHandler>& Started() {
  static std::map<pid_t, ProgramEndHandler> started;
  return started;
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
      return SpawnProgram(kOpener, {FileUrl(target)}, request.onEnd);
    case LaunchRequest::Kind::kUrl:
      if (!HasWebScheme(target)) return kSpawnFailed;
      return SpawnProgram(kOpener, {target}, request.onEnd);
  }
  return kSpawnFailed;
}

int Launch(LaunchRequest::Kind kind, std::u16string_view target, ProgramEndHandler onEnd) {
  LaunchRequest request{kind, std::u16string(target), std::move(onEnd)};
  return Installed() ? Installed()(request) : DefaultLaunch(request);
}

// posix_spawn(p) of the program with its arguments; the child's id, or -1.
pid_t StartChild(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> args;
  args.reserve(arguments.size() + 1);
  args.push_back(program);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = program.find('/') == std::string::npos
               ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
               : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  return rc == 0 ? pid : -1;
}

}  // namespace

int SpawnProgram(const std::string& program, const std::vector<std::string>& arguments, ProgramEndHandler onEnd) {
  // Whatever ended and was not reaped yet (no watcher, or no event loop ran since)
  // goes now, so ended programs never pile up.
  ReapEndedPrograms();
  const pid_t pid = StartChild(program, arguments);
  if (pid < 0) return kSpawnFailed;
  Started().emplace(pid, std::move(onEnd));
  if (Watcher()) Watcher()(static_cast<int>(pid));
  return kSpawnOk;
}

ProgramWatchHook SetProgramWatchHook(ProgramWatchHook hook) {
  ProgramWatchHook previous = std::move(Watcher());
  Watcher() = std::move(hook);
  return previous;
}

int ReapProgram(int pid) {
  auto& started = Started();
  auto it = started.find(static_cast<pid_t>(pid));
  if (it == started.end()) return -1;
  int status = 0;
  pid_t r = 0;
  do {
    r = ::waitpid(it->first, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return 0;
  // Forgotten before the handler runs: a handler may show a box whose event loop
  // reaps other programs meanwhile.
  ProgramEndHandler onEnd = std::move(it->second);
  started.erase(it);
  // r < 0: the child was reaped behind this list's back, its status unknown; it is
  // forgotten and nothing is claimed about how it ended.
  if (r == static_cast<pid_t>(pid) && onEnd) onEnd(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return 1;
}

int ReapEndedPrograms() {
  std::vector<int> pids;
  for (const auto& entry : Started()) pids.push_back(static_cast<int>(entry.first));
  int running = 0;
  for (int pid : pids) {
    if (ReapProgram(pid) == 0) ++running;
  }
  return running;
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

int StartInstance(std::u16string_view path) { return Launch(LaunchRequest::Kind::kInstance, path, {}); }
int OpenDocument(std::u16string_view path, ProgramEndHandler onEnd) {
  return Launch(LaunchRequest::Kind::kDocument, path, std::move(onEnd));
}
int OpenUrl(std::u16string_view url, ProgramEndHandler onEnd) {
  return Launch(LaunchRequest::Kind::kUrl, url, std::move(onEnd));
}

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
