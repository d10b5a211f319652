// The plug-in interface every family shares: finding the family's folder beside
// the program, probing and listing its libraries, the chooser with its
// preselection, the option protocol (-1 cancelled, 0 nothing, 2n+1 store n) and
// binding entry points. Libraries are loaded with RTLD_LOCAL, only from folders
// and files that no one but the user (or root) can write.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messagebox.h"
#include "plugins/common/qib_plugin.h"

namespace qib {

enum class PluginFamily { kRead, kWrite, kDownload, kUtility, kRecord };

// What the hosts need to know of one family.
struct PluginFamilyInfo {
  PluginFamily family;
  const char16_t* folder;             // "Import", "Export", "Download", "Utility", "Plugin"
  const char* informationSymbol;      // its Information entry
  int answer;                         // what Information must return
  int noPluginMessage;                // 274, 275, 276, 271, 271
  int helpTopic;                      // of its chooser
  const char16_t* chooserTemplate;    // QibReadSpecialFormat, QibDownloadDll, ...
  bool baseNameRule;                  // utility and record: base names under 80, ".so" only
};
const PluginFamilyInfo& FamilyInfo(PluginFamily family);

// Where the hosts look and keep their settings; injectable for tests.
struct PluginEnvironment {
  std::u16string programFolder;  // no final '/'
  std::u16string settingsFile;   // Qib.ini
};

struct PluginListEntry {
  std::u16string path;         // full path
  std::u16string baseName;     // file name without folder and extension
  std::u16string description;  // written by Information (80 units)
};

// A loaded plug-in library; unloaded when destroyed.
class PluginLibrary {
 public:
  PluginLibrary() = default;
  ~PluginLibrary();
  PluginLibrary(PluginLibrary&& other) noexcept;
  PluginLibrary& operator=(PluginLibrary&& other) noexcept;
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads a library that passes IsTrustedPluginFile; false when it does not load.
  bool Load(std::u16string_view path);
  void Unload();
  bool IsLoaded() const { return handle_ != nullptr; }
  void* Symbol(const char* name) const;
  template <class Fn>
  Fn Entry(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }

 private:
  void* handle_ = nullptr;
};

// A folder that may be listed: a real folder owned by the user or root and not
// writable by group or others.
bool IsTrustedPluginFolder(std::u16string_view folder);
// A file that may be loaded: a regular file owned by the user or root, not
// writable by group or others.
bool IsTrustedPluginFile(std::u16string_view path);

// The folder the family lists: the program folder's "Debug" when that is a
// folder, else the family's own. Returns the number of libraries in it (at most
// 99); 0 (folder still set) when the folder may not be trusted.
int FindPluginFolder(const PluginEnvironment& env, PluginFamily family, std::u16string& folder);

// Discovery and listing: probes every library of the listed folder (sorted by
// name, up to the count), keeps those answering the family's answer, shows 267
// with the base name for a wrong answer (unless `reportMismatch` is false). When
// nothing is listed, shows the family's message. Returns the entries' count.
int EnumeratePlugins(const PluginEnvironment& env, PluginFamily family, WindowHandle owner,
                     std::vector<PluginListEntry>& entries, bool reportMismatch = true);

// How a listing reports and what more it asks of a library that answered.
struct PluginListing {
  bool reportMismatch = true;  // 267 with the base name for a wrong answer
  bool reportEmpty = true;     // the family's message when nothing is listed
  // Asked of each library that gave the family's answer (still loaded): false
  // leaves it out. Empty keeps every one.
  std::function<bool(const PluginLibrary& library)> keep;
};
int EnumeratePlugins(const PluginEnvironment& env, PluginFamily family, WindowHandle owner,
                     std::vector<PluginListEntry>& entries, const PluginListing& listing);

// The chooser: a dialog the shell fills with Qt and tests with scripted answers.
struct PluginChooserRequest {
  PluginFamily family;
  const std::vector<PluginListEntry>* entries = nullptr;
  int initialSelection = 0;
  bool selectLabel = false;  // button 1 reads "選択(&S)" in place of "実行(&E)"
};
struct PluginChooserAnswer {
  int index = -1;               // -1: nothing chosen
  bool setOptionsFirst = false; // check box 218
  bool helpFirst = false;       // check box 470 (utility)
};
using PluginChooserHook = std::function<PluginChooserAnswer(WindowHandle, const PluginChooserRequest&)>;
// Installs a chooser and returns the one it replaces; without one nothing is chosen.
PluginChooserHook SetPluginChooserHook(PluginChooserHook hook);
PluginChooserAnswer RunPluginChooser(WindowHandle owner, const PluginChooserRequest& request);

// The chooser position the read, write and download hosts keep for the run of
// the program (-1: none chosen yet).
struct PluginChooserMemory {
  int position = -1;
};
// The entry to select first: the kept position while it is below the count,
// else, the first time, the entry whose base name equals the last-used name
// (ignoring case), else 0.
int PreselectPlugin(const PluginChooserMemory& memory, std::u16string_view lastUsed,
                    const std::vector<PluginListEntry>& entries);

// The option step on a loaded library: finds the family's Option entry (the
// shorter form first), calls it with the owner when setOptionsFirst (else null)
// and the stored number (and text), and stores (r - 1) / 2 for r > 0. Returns the
// plug-in's result, 0 when it has no Option entry (message 268 when
// setOptionsFirst), -1 when cancelled. `mode` is the utility family's mode;
// `searchText` the download family's search text buffer (260 units).
int RunPluginOptionStep(const PluginEnvironment& env, PluginFamily family, const PluginLibrary& library,
                        std::u16string_view baseName, WindowHandle owner, bool setOptionsFirst, int mode = 0,
                        QibPluginChar* searchText = nullptr);

// The base name of a path ("/a/Litgrab.so" -> "Litgrab").
std::u16string PluginBaseName(std::u16string_view path);

}  // namespace qib
