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

// Starts `program` (a path, or a name looked up in PATH) with the arguments
// (argv[1..]) and does not wait for it. kSpawnOk or kSpawnFailed.
int SpawnProgram(const std::string& program, const std::vector<std::string>& arguments);
// Starts `program` as SpawnProgram does and waits at most `waitMs` for it to end:
// kSpawnOk when it ended with status 0 or is still running at the bound,
// kSpawnFailed when it could not be started or ended otherwise.
int RunProgramBounded(const std::string& program, const std::vector<std::string>& arguments, int waitMs);
// The path of the running program (/proc/self/exe), empty when it cannot be read.
std::string RunningProgramPath();
// "file://" and the absolute path, with every byte outside the unreserved set and
// '/' percent-encoded.
std::string FileUrl(const std::string& absolutePath);

struct LaunchRequest {
  enum class Kind { kInstance, kDocument, kUrl } kind = Kind::kDocument;
  std::u16string target;  // the path of a database or document, or a URL
};

// What the launcher does; replaced by tests.
using LauncherHook = std::function<int(const LaunchRequest&)>;
LauncherHook SetLauncherHook(LauncherHook hook);

// Starts another instance of this program with the path as its one argument.
int StartInstance(std::u16string_view path);
// Opens a document with the desktop's opener (xdg-open and its file:// URL): a
// path that is not absolute or names no existing file gives kLaunchNotFound.
// The opener hands the document to its handler and ends at once; its exit status
// is waited for (at most OpenerWaitMs), and an opener that is missing or ends
// with a failure gives kSpawnFailed. One still running at the bound is taken as
// having started the document.
int OpenDocument(std::u16string_view path);
// Opens an http or https address (scheme in any letter case) with the desktop's
// opener, as OpenDocument does; any other scheme gives kSpawnFailed.
int OpenUrl(std::u16string_view url);
// The bound of the wait for the opener's exit status, in milliseconds; returns the
// previous bound (tests shorten it).
int SetOpenerWaitMs(int ms);

// Launches for tests: installed for its lifetime, records every request and
// answers `result` (for documents, kLaunchNotFound when the file does not exist).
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
