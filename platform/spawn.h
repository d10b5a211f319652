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
int OpenDocument(std::u16string_view path);
// Opens an http or https address (scheme in any letter case) with the desktop's
// opener; any other scheme gives kSpawnFailed.
int OpenUrl(std::u16string_view url);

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
