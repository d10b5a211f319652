// The folder rule: where the settings files and the databases live. A program
// under /usr or /opt counts as installed: its settings are in
// $XDG_CONFIG_HOME/Qib (else ~/.config/Qib), which a per-user install step must
// have created, and its data in $HOME/QibData. A program anywhere else (the
// build tree, the tests) keeps both beside itself: its own folder and its
// QibData subfolder. The main program, the backup and the plug-ins all use this
// one resolver; it lives beside the profile store so the plug-ins link it too.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qib {

// Results of ResolveProgramFolders.
constexpr int kFoldersOk = 0;
constexpr int kFoldersNotInstalled = -1;  // installed program, but the user's settings folder is missing
constexpr int kFoldersNoHome = -2;        // installed program, but neither $HOME nor a passwd entry

// What the rule looks at, injectable for tests.
struct FolderEnvironment {
  std::u16string programPath;                  // full path of the program file
  std::optional<std::u16string> xdgConfigHome; // $XDG_CONFIG_HOME when set
  std::optional<std::u16string> home;          // $HOME when set
  std::optional<std::u16string> passwdHome;    // pw_dir of the user, when there is an entry
  std::u16string userName;                     // pw_name of the user (empty without an entry)
  std::function<bool(std::u16string_view)> isFolder;  // folder probe
};

// The running program's environment: /proc/self/exe, the environment variables,
// the password database and the file system.
FolderEnvironment CurrentFolderEnvironment();

struct ProgramFolders {
  std::u16string settingsFolder;  // no final '/' (a lone "/" stays)
  std::u16string dataFolder;      // no final '/'
  bool installed = false;         // the program lies under /usr or /opt
};

// True when the path lies under /usr or /opt ("/usr/local/bin/Qib" counts,
// "/usrx/Qib" does not).
bool IsInstalledProgramPath(std::u16string_view programPath);

// Applies the folder rule. On kFoldersNotInstalled the folders are still filled
// (the caller names the missing folder); on kFoldersNoHome they are empty.
int ResolveProgramFolders(const FolderEnvironment& env, ProgramFolders& folders);

// The folder holding `path`: text before its last '/', "/" for a file at the
// root, "." without a '/'.
std::u16string FolderOfPath(std::u16string_view path);
// `folder` and `name` joined by one '/'.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

}  // namespace qib
