// Discovery, listing, preselection, the option protocol and binding shared by the
// plug-in hosts (see plugininterface.h).
#include "import/plugininterface.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "core/fileutil.h"
#include "core/messages.h"
#include "settings/settings.h"
#include "import/pluginconst.h"
#include "platform/text.h"

namespace qib {
namespace {

// FamilyInfo indexes this table by the numeric value of PluginFamily, so the rows must stay in the
// enum's order (read, write, download, utility, record), and a new family needs both a row and a
// larger array size.
constexpr std::array<PluginFamilyInfo, 5> kFamilies = {{
    {PluginFamily::kRead, u"Import", QIB_SYM_READ_INFORMATION, QIB_PLUGIN_ANSWER, kMsgReadPluginMissing,
     kHelpReadChooser, u"QibReadSpecialFormat", false},
    {PluginFamily::kWrite, u"Export", QIB_SYM_WRITE_INFORMATION, QIB_PLUGIN_ANSWER, kMsgWritePluginMissing,
     kHelpWriteChooser, u"QibReadSpecialFormat", false},
    {PluginFamily::kDownload, u"Download", QIB_SYM_DOWNLOAD_INFORMATION, QIB_PLUGIN_ANSWER,
     kMsgDownloadPluginMissing, kHelpDownloadChooser, u"QibDownloadDll", false},
    {PluginFamily::kUtility, u"Utility", QIB_SYM_UTILITY_INFORMATION, QIB_PLUGIN_ANSWER, kMsgPluginMissing,
     kHelpUtilityChooser, u"QibGetDllFunction2", true},
    {PluginFamily::kRecord, u"Plugin", QIB_SYM_RECORD_INFORMATION, QIB_RECORD_PLUGIN_ANSWER, kMsgPluginMissing,
     kHelpRecordChooser, u"QibGetDllFunction", true},
}};

// A function-local static, so the hook is constructed on first use, whichever of
// SetPluginChooserHook and RunPluginChooser runs first.
PluginChooserHook& ChooserHook() {
  static PluginChooserHook hook;
  return hook;
}

// Uses stat, which follows links, so the target's type, owner and mode are checked, not the
// link's. Example: a file owned by the user with mode 0755 passes; with mode 0775 it fails,
// because the group may write it.
bool TrustedStat(std::u16string_view path, bool folder) {
  struct stat st{};
  if (::stat(ToUtf8(path).c_str(), &st) != 0) return false;
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
  // The owner must be the effective user or root (uid 0); any other owner fails whatever the mode.
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool IsFolder(std::u16string_view path) {
  struct stat st{};
  return ::stat(ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only the name's ASCII capitals are folded to lower case, so the extension constant must itself
// be lower case to match. A name no longer than the extension (the bare extension) is rejected.
bool HasPluginExtension(std::u16string_view name) {
  constexpr std::u16string_view ext = kPluginExtension;
  if (name.size() <= ext.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    char16_t c = name[name.size() - ext.size() + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != ext[i]) return false;
  }
  return true;
}

// The base name goes in as the message's text argument.
void ShowPluginMismatch(WindowHandle owner, const std::u16string& baseName) {
  ShowFormattedMessage(owner, kMsgPluginMismatch, baseName.c_str(), -1, nullptr, kMsgKindOk);
}

}  // namespace

const PluginFamilyInfo& FamilyInfo(PluginFamily family) { return kFamilies[static_cast<size_t>(family)]; }

PluginLibrary::~PluginLibrary() { Unload(); }

// The source is left without a handle, so its destructor does not close the library this object
// now owns.
PluginLibrary::PluginLibrary(PluginLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept {
  // Without the self check, Unload would close the very handle about to be taken over.
  if (this != &other) {
    Unload();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

bool PluginLibrary::Load(std::u16string_view path) {
  // Unloading first means a failed load leaves the object empty rather than holding the previous
  // library.
  Unload();
  if (!IsTrustedPluginFile(path)) return false;
  // RTLD_NOW resolves every symbol at load time, so a library with unresolved symbols fails here
  // instead of on its first call; RTLD_LOCAL keeps its symbols out of the global lookup.
  handle_ = ::dlopen(ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void PluginLibrary::Unload() {
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
}

void* PluginLibrary::Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

bool IsTrustedPluginFolder(std::u16string_view folder) { return TrustedStat(folder, true); }
bool IsTrustedPluginFile(std::u16string_view path) { return TrustedStat(path, false); }

// Only the last '/' and the last '.' count, and a dot at position 0 is kept: "a.b.so" gives "a.b",
// ".so" stays ".so".
std::u16string PluginBaseName(std::u16string_view path) {
  size_t slash = path.rfind(u'/');
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(u'.');
  return std::u16string(dot == std::u16string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

// The debug folder wins whenever it exists; if it exists but fails the trust check, 0 is returned
// with no fall back to the family folder.
int FindPluginFolder(const PluginEnvironment& env, PluginFamily family, std::u16string& folder) {
  std::u16string_view sub = kDebugPluginFolder;
  folder = env.programFolder + u"/" + kDebugPluginFolder;
  if (!IsFolder(folder)) {
    sub = FamilyInfo(family).folder;
    folder = env.programFolder + u"/" + std::u16string(sub);
  }
  if (!IsTrustedPluginFolder(folder)) return 0;
  // The count is taken in the same subfolder that was just checked, then capped at
  // kMaxListedPlugins.
  return std::min(CountPluginDllsIn(env.programFolder, sub), kMaxListedPlugins);
}

// Only reportMismatch can be chosen here; reportEmpty stays true and keep stays empty, so every
// answering library is listed.
int EnumeratePlugins(const PluginEnvironment& env, PluginFamily family, WindowHandle owner,
                     std::vector<PluginListEntry>& entries, bool reportMismatch) {
  PluginListing listing;
  listing.reportMismatch = reportMismatch;
  return EnumeratePlugins(env, family, owner, entries, listing);
}

int EnumeratePlugins(const PluginEnvironment& env, PluginFamily family, WindowHandle owner,
                     std::vector<PluginListEntry>& entries, const PluginListing& listing) {
  const bool reportMismatch = listing.reportMismatch;
  const PluginFamilyInfo& info = FamilyInfo(family);
  // Cleared up front, so on any early end the caller sees an empty list, never entries of an
  // earlier listing.
  entries.clear();
  std::u16string folder;
  const int count = FindPluginFolder(env, family, folder);
  if (count > 0) {
    std::vector<std::u16string> names;
    DirectorySearch search;
    std::u16string name;
    uint32_t attributes = 0;
    // The first call starts the search with the pattern; each later call passes an empty pattern
    // to continue it, and a negative result ends it.
    for (int r = FindNextFileEntry(search, folder + u"/" + kPluginPattern, &name, &attributes); r >= 0;
         r = FindNextFileEntry(search, u"", &name, &attributes)) {
      if ((attributes & kFileAttributeDirectory) == 0) names.push_back(name);
    }
    // Sorting by code unit makes both the list order and the cut at `count` follow the names, not
    // the directory's order.
    std::sort(names.begin(), names.end());
    for (const std::u16string& file : names) {
      // The cap counts kept entries, not files probed, so rejected files do not use up places.
      if (static_cast<int>(entries.size()) >= count) break;
      std::u16string base = PluginBaseName(file);
      if (!HasPluginExtension(file)) continue;
      // The base-name limit applies only to families whose baseNameRule is set (utility and
      // record).
      if (info.baseNameRule && static_cast<int>(base.size()) >= kPluginBaseNameLimit) continue;
      PluginListEntry entry;
      entry.path = folder + u"/" + file;
      if (static_cast<int>(entry.path.size()) >= kPluginPathRoom) continue;
      // Local to each pass: the library is unloaded at the end of the pass even when its entry is
      // kept; entries hold only path, name and description.
      PluginLibrary library;
      if (!library.Load(entry.path)) continue;
      auto information = library.Entry<QibInformationFn>(info.informationSymbol);
      if (information == nullptr) continue;
      std::array<char16_t, QIB_PLUGIN_DESCRIPTION_CHARS> description{};
      // The write family receives a description buffer already holding "Export" (without a
      // terminator; the rest is zero) when Information is called.
      if (family == PluginFamily::kWrite) std::copy_n(u"Export", 6, description.begin());
      int answer = information(description.data(), QIB_PLUGIN_INFO_SIZE);
      // Forces a terminator even when the plug-in filled every unit.
      description.back() = 0;
      if (answer != info.answer) {
        if (reportMismatch) ShowPluginMismatch(owner, base);
        continue;
      }
      // keep runs while the library is still loaded, so it can look up further entry points.
      if (listing.keep && !listing.keep(library)) continue;
      entry.baseName = base;
      entry.description = description.data();
      entries.push_back(std::move(entry));
    }
  }
  // Also shown when the folder was missing or untrusted, since the count was then 0.
  if (entries.empty() && listing.reportEmpty) ShowMessage(owner, info.noPluginMessage, kMsgKindOk, 0);
  return static_cast<int>(entries.size());
}

PluginChooserHook SetPluginChooserHook(PluginChooserHook hook) {
  // The old hook is moved out before the new one is moved in, so the caller gets the previous
  // chooser back intact.
  PluginChooserHook old = std::move(ChooserHook());
  ChooserHook() = std::move(hook);
  return old;
}

PluginChooserAnswer RunPluginChooser(WindowHandle owner, const PluginChooserRequest& request) {
  // With no hook or no entries the default answer (index -1) comes back and no dialog is shown.
  if (!ChooserHook() || request.entries == nullptr || request.entries->empty()) return {};
  PluginChooserAnswer answer = ChooserHook()(owner, request);
  // A too-large index becomes -1; negative answers pass through unchanged.
  if (answer.index >= static_cast<int>(request.entries->size())) answer.index = -1;
  return answer;
}

int PreselectPlugin(const PluginChooserMemory& memory, std::u16string_view lastUsed,
                    const std::vector<PluginListEntry>& entries) {
  const int count = static_cast<int>(entries.size());
  // A kept position wins outright: position 5 with 3 entries gives 0, not a match on lastUsed.
  if (memory.position >= 0) return memory.position < count ? memory.position : 0;
  for (int i = 0; i < count; ++i) {
    const std::u16string& base = entries[static_cast<size_t>(i)].baseName;
    // The size test comes first because std::equal with three iterators reads as many units of
    // lastUsed as base has.
    if (base.size() == lastUsed.size() &&
        std::equal(base.begin(), base.end(), lastUsed.begin(), [](char16_t a, char16_t b) {
          auto low = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
          return low(a) == low(b);
        })) {
      return i;
    }
  }
  return 0;
}

int RunPluginOptionStep(const PluginEnvironment& env, PluginFamily family, const PluginLibrary& library,
                        std::u16string_view baseName, WindowHandle owner, bool setOptionsFirst, int mode,
                        QibPluginChar* searchText) {
  // The owner goes to the plug-in only when options are to be set first; otherwise it gets a null
  // window.
  void* window = setOptionsFirst ? static_cast<void*>(owner) : nullptr;
  const std::u16string& ini = env.settingsFile;
  std::u16string stored;
  std::array<char16_t, QIB_PLUGIN_TEXT_ROOM> text{};
  // Copies at most size - 1 units into the zeroed buffer, so the last unit stays a terminator
  // whatever was stored.
  auto fillText = [&] {
    std::copy_n(stored.begin(), std::min<size_t>(stored.size(), text.size() - 1), text.begin());
  };
  int r = 0;
  bool withText = false;
  bool found = true;
  switch (family) {
    case PluginFamily::kRead: {
      int number = GetImportDllOption(ini, baseName, stored);
      // The number-only form is tried before the form with text; only the text form receives the
      // stored text.
      if (auto opt8 = library.Entry<QibNumberOptionFn>(QIB_SYM_READ_OPTION_8)) {
        r = opt8(window, number);
      } else if (auto opt12 = library.Entry<QibTextOptionFn>(QIB_SYM_READ_OPTION_12)) {
        fillText();
        r = opt12(window, number, text.data());
        withText = true;
      } else {
        found = false;
      }
      break;
    }
    case PluginFamily::kWrite:
      if (auto opt = library.Entry<QibNumberOptionFn>(QIB_SYM_WRITE_OPTION)) {
        r = opt(window, GetExportDllOption(ini, baseName));
      } else {
        found = false;
      }
      break;
    case PluginFamily::kDownload:
      if (auto opt = library.Entry<QibDownloadOptionFn>(QIB_SYM_DOWNLOAD_OPTION)) {
        // A caller's search buffer is used when given; otherwise the plug-in writes into the
        // local, empty text buffer, which is not saved.
        r = opt(window, GetDownloadDllOption(ini, baseName), searchText ? searchText : text.data());
      } else {
        found = false;
      }
      break;
    case PluginFamily::kUtility: {
      int number = GetPluginUtilityOption(ini, baseName, stored);
      if (auto opt12 = library.Entry<QibUtilityOptionFn>(QIB_SYM_UTILITY_OPTION_12)) {
        r = opt12(window, mode, number);
      } else if (auto opt16 = library.Entry<QibUtilityTextOptionFn>(QIB_SYM_UTILITY_OPTION_16)) {
        fillText();
        r = opt16(window, mode, number, text.data());
        withText = true;
      } else {
        found = false;
      }
      break;
    }
    case PluginFamily::kRecord:
      if (auto opt = library.Entry<QibNumberOptionFn>(QIB_SYM_RECORD_OPTION)) {
        r = opt(window, GetPluginDllOption(ini, baseName));
      } else {
        found = false;
      }
      break;
  }
  // A library with no Option entry is not an error: 0, with a message only when the user asked to
  // set options first.
  if (!found) {
    if (setOptionsFirst) ShowMessage(owner, kMsgPluginHasNoOptions, kMsgKindOk, 0);
    return 0;
  }
  if (r < 0) return -1;
  if (r == 0) return 0;
  // Example: r = 5 stores 2, r = 1 stores 0; an even r such as 4 also stores (4 - 1) / 2 = 1.
  const int n = (r - 1) / 2;
  // The plug-in may have filled the whole buffer, so the text is terminated before it is read
  // back.
  text.back() = 0;
  std::u16string value(text.data());
  switch (family) {
    // Text is saved only for the forms that received text; the others save the number alone.
    case PluginFamily::kRead: SaveImportDllOption(ini, baseName, n, withText ? &value : nullptr); break;
    case PluginFamily::kWrite: SaveExportDllOption(ini, baseName, n); break;
    case PluginFamily::kDownload: SaveDownloadDllOption(ini, baseName, n); break;
    case PluginFamily::kUtility: SavePluginUtilityOption(ini, baseName, n, withText ? &value : nullptr); break;
    case PluginFamily::kRecord: SavePluginDllOption(ini, baseName, n); break;
  }
  return r;
}

}  // namespace qib
