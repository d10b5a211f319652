// Starting other programs: another instance of this program, or the desktop's
// opener for documents and web pages. Programs are started with posix_spawn and an
// argument vector, never through a shell, so no text given here is ever parsed as
// a command. Tests install a ScriptedLauncher that records the calls instead.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qib {

constexpr int kSpawnOk = 0;        // started
constexpr int kSpawnFailed = -1;   // could not be started
constexpr int kLaunchNotFound = -2;  // the document does not exist

// Called once when a started program has ended and been reaped: `succeeded` when
// it exited with status 0.
using ProgramEndHandler = std::function<void(bool succeeded)>;

// Starts `program` (a path, or a name looked up in PATH) with the arguments
// (argv[1..]) and never waits for it: the program is kept on the list of started
// programs until it ends and is reaped, and `onEnd`, when given, then learns how it
// ended. kSpawnOk, or kSpawnFailed when it could not be started (onEnd is then
// never called).
int SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                 ProgramEndHandler onEnd = {});

// Told of every program right after its start, so the event loop can watch it
// and call ReapProgram as soon as it ends (the shell fills it, platform/qt/spawn_qt.h).
// Without a watcher, ended programs are reaped at the next start or by
// ReapEndedPrograms. Returns the hook replaced.
using ProgramWatchHook = std::function<void(int pid)>;
ProgramWatchHook SetProgramWatchHook(ProgramWatchHook hook);
// For the started program `pid`: once it has ended, reaps it, forgets it and calls
// its end handler, then 1; 0 while it still runs; -1 when it is no program on the
// list (never started here, or reaped already).
int ReapProgram(int pid);
// Reaps every started program that has ended, calling their end handlers; returns
// how many are still running.
int ReapEndedPrograms();

// The path of the running program (/proc/self/exe), empty when it cannot be read.
std::string RunningProgramPath();
// "file://" and the absolute path, with every byte outside the unreserved set and
// '/' percent-encoded.
std::string FileUrl(const std::string& absolutePath);

struct LaunchRequest {
  enum class Kind { kInstance, kDocument, kUrl } kind = Kind::kDocument;
  std::u16string target;  // the path of a database or document, or a URL
  ProgramEndHandler onEnd;  // told how the started opener ended (may be empty)
};

// What the launcher does; replaced by tests.
using LauncherHook = std::function<int(const LaunchRequest&)>;
LauncherHook SetLauncherHook(LauncherHook hook);

// Starts another instance of this program with the path as its one argument; it
// is reaped when it ends, and nothing is reported of its end.
int StartInstance(std::u16string_view path);
// Opens a document with the desktop's opener (xdg-open and its file:// URL): a
// path that is not absolute or names no existing file gives kLaunchNotFound; an
// opener that cannot be started (none on PATH) gives kSpawnFailed. Else kSpawnOk at
// once: the opener is never waited for, and `onEnd` learns later whether it handed
// the document on (exit status 0) or failed.
int OpenDocument(std::u16string_view path, ProgramEndHandler onEnd = {});
// Opens an http or https address (scheme in any letter case) with the desktop's
// opener, as OpenDocument does; any other scheme gives kSpawnFailed.
int OpenUrl(std::u16string_view url, ProgramEndHandler onEnd = {});

// Launches for tests: installed for its lifetime, records every request and
// answers `result` (for documents, kLaunchNotFound when the file does not exist);
// nothing is started, so a request's onEnd is called only when the test calls it.
class ScriptedLauncher {
 public:
  ScriptedLauncher();
  ~ScriptedLauncher();
  ScriptedLauncher(const ScriptedLauncher&) = delete;
  ScriptedLauncher& operator=(const ScriptedLauncher&) = delete;
  const std::vector<LaunchRequest>& calls() const { return calls_; }
  int result = kSpawnOk;

 private:
  std::vector<LaunchRequest> calls_;
  LauncherHook previous_;
};

}  // namespace qib
