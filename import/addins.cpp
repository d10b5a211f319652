// The add-ins (see addins.h): Addin.ini, the button's terms, the import add-in
// from the button press to the end of its import run, and the record add-ins for
// one command each.
#include "import/addins.h"

#include <sys/stat.h>

#include <new>
#include <string>

#include "core/fileutil.h"
#include "core/messages.h"
#include "import/importsource.h"
#include "import/pluginhosts.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "platform/profilefolders.h"
#include "platform/text.h"
#include "storage/fields.h"

namespace qib {
namespace {

// The limit applies to the joined path, program folder included, not to the DllFile value alone.
constexpr size_t kLongestPath = kPathRoom - 1;  // a longer path is refused

// Only A–Z in `text` are folded to lower case; `tail` is compared as given, so it must be passed
// in lower case. For example, "Read.DLL" folds its last four characters to ".dll" and matches.
bool EndsWithNoCase(std::u16string_view text, std::u16string_view tail) {
  // A shorter text cannot end with the tail, and this check keeps the index below from going below
  // zero.
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char16_t c = text[text.size() - tail.size() + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != tail[i]) return false;
  }
  return true;
}

// A DllFile value's path when it is set and may be loaded, else empty.
std::u16string OfferedLibrary(const ProfileReader& ini, const std::u16string& programFolder,
                              std::u16string_view section) {
  // A missing key reads as the empty default, so that library is simply not offered.
  const std::u16string value = ini.GetString(section, kAddinDllFileKey, u"", kAddinNameRoom);
  if (value.empty()) return {};
  // This is empty for an absolute value, a ".." part or an over-long path, and the check below
  // then refuses it before any file test.
  std::u16string path = AddinLibraryPath(programFolder, value);
  // Whether or not the user may write it, a regular file counts when no one but
  // the user (or root) can change it or the folder it lies in, as for every
  // plug-in folder.
  if (path.empty() || !IsTrustedPluginFile(path) || !IsTrustedPluginFolder(FolderOfPath(path))) return {};
  return path;
}

// Returns -1 so that callers can hand the failure value straight back after the message.
int ReportMemoryShort(WindowHandle owner) {
  ShowMessage(owner, kMsgOutOfMemory, kMsgKindOk, 0);
  return -1;
}

// The import file as the last run left it: read before and not written since.
bool ReadBefore(const AddinState& addin) {
  // Checked first because an empty stamp would otherwise equal the empty default of an absent key,
  // marking a missing file as read.
  const std::u16string now = ImportFileStamp(addin.import.importFile);
  if (now.empty()) return false;
  std::u16string kept;
  // The stamp is the one UnloadListAddin writes. Any change to the file's modification time or
  // size makes the strings differ.
  GetProfileString(kAddinImportSection, kAddinImportFileStampKey, u"", kept, kAddinNameRoom, addin.iniFile);
  return kept == now;
}

}  // namespace

// ---- settings and the button ------------------------------------------------------------

std::u16string AddinLibraryPath(std::u16string_view programFolder, std::u16string_view dllFile) {
  // Backslashes are turned into slashes first, so the absolute checks and the part split below see
  // only one separator.
  std::u16string value(dllFile);
  for (char16_t& c : value)
    if (c == u'\\') c = u'/';
  if (value.empty() || value.front() == u'/') return {};
  // For example, "C:/tools/x.dll" is refused, while "tools/x.dll" goes on.
  if (value.size() >= 2 && value[1] == u':') return {};  // a drive: absolute where the value was written
  size_t start = 0;
  // Using `<=` visits the last part, even an empty one after a trailing slash. Setting start to
  // size + 1 then ends the loop. "a/../b.dll" yields "a", "..", "b.dll" and is refused, but a part
  // such as "..x" passes.
  while (start <= value.size()) {
    size_t end = value.find(u'/', start);
    if (end == std::u16string::npos) end = value.size();
    if (std::u16string_view(value).substr(start, end - start) == u"..") return {};
    start = end + 1;
  }
  // Only the final suffix is replaced, so "tools\Read.DLL" becomes "tools/Read.so".
  if (EndsWithNoCase(value, u".dll")) value.replace(value.size() - 4, 4, u".so");
  std::u16string path = std::u16string(programFolder) + u"/" + value;
  if (path.size() > kLongestPath) return {};
  return path;
}

void LoadAddinSettings(AddinState& addin, std::u16string_view programFolder, std::u16string_view settingsFolder,
                       std::u16string_view settingsFile) {
  // The configuration fields are cleared before the file is read, so any early return leaves the
  // state off. The loaded library, its record and the dialogs are not touched here.
  addin.state = kAddinOff;
  addin.kindMask = 0;
  addin.bitmapWidth = 0;
  addin.bitmapName.clear();
  addin.toolTip.clear();
  addin.import = AddinImportSettings();
  addin.importLibraryPath.clear();
  addin.readLibraryPath.clear();
  addin.showLibraryPath.clear();
  addin.programFolder = std::u16string(programFolder);
  // Addin.ini is read from the settings folder, while the bitmap comes from the program folder
  // (see AddinBitmapPath).
  addin.iniFile = JoinPath(JoinPath(settingsFolder, kAddinFolderName), kAddinIniName);
  addin.settingsFile = std::u16string(settingsFile);

  const ProfileReader ini(addin.iniFile);
  const int width = ini.GetInt(kAddinButtonSection, kAddinBitmapWidthKey, 0);
  ini.GetString(kAddinButtonSection, kAddinBitmapNameKey, u"", kAddinNameRoom, addin.bitmapName);
  // An unconfigured button leaves every library unread and [AddinImport] at its defaults. The name
  // is cleared in case only the width was zero.
  if (width == 0 || addin.bitmapName.empty()) {
    addin.bitmapName.clear();
    return;
  }
  // Any width below 16, negative values included, is taken as 16. For example, 10 becomes 16 and
  // 24 stays 24.
  addin.bitmapWidth = width < kAddinMinimumBitmapWidth ? kAddinMinimumBitmapWidth : width;
  ini.GetString(kAddinButtonSection, kAddinToolTipKey, u"", kAddinToolTipRoom, addin.toolTip);

  // The [AddinImport] values below are read even when no import library is offered.
  addin.importLibraryPath = OfferedLibrary(ini, addin.programFolder, kAddinImportSection);
  if (!addin.importLibraryPath.empty()) addin.kindMask |= kAddinKindImport;
  addin.import.fromClipboard = ini.GetInt(kAddinImportSection, kAddinFromClipboardKey, 0);
  ini.GetString(kAddinImportSection, kAddinImportFileKey, u"", kAddinNameRoom, addin.import.importFile);
  ini.GetString(kAddinImportSection, kAddinMessageKey, u"", kAddinMessageRoom, addin.import.message);
  addin.import.deleteFile = ini.GetInt(kAddinImportSection, kAddinDeleteFileKey, 0);

  addin.readLibraryPath = OfferedLibrary(ini, addin.programFolder, kAddinReadSection);
  addin.showLibraryPath = OfferedLibrary(ini, addin.programFolder, kAddinShowSection);
  // Either record library sets the record bit; the user picks between them later in the dialog.
  if (!addin.readLibraryPath.empty() || !addin.showLibraryPath.empty()) addin.kindMask |= kAddinKindRecord;
  // A configured button with no offered library stays off.
  if (addin.kindMask != 0) addin.state = kAddinOn;
}

// While the import add-in is loaded the state is kAddinImportLoaded, so neither toolbar offers the
// button. Unknown kinds are never offered.
bool IsAddinButtonOffered(const AddinState& addin, int kind) {
  if (addin.state != kAddinOn) return false;
  if (kind == kAddinFrameToolbar) return (addin.kindMask & kAddinKindImport) != 0;
  if (kind == kAddinRecordToolbar) return (addin.kindMask & kAddinKindRecord) != 0;
  return false;
}

// For example, a width of 16 gives a 22-pixel button.
int AddinButtonWidth(const AddinState& addin) { return addin.bitmapWidth + kAddinButtonMargin; }

std::u16string AddinBitmapPath(const AddinState& addin) {
  return JoinPath(JoinPath(addin.programFolder, kAddinFolderName), addin.bitmapName + u".bmp");
}

// ---- the import add-in ------------------------------------------------------------------

bool IsListAddinLoaded(const AddinState& addin) { return addin.state == kAddinImportLoaded; }

PluginRecordBlock* GetListAddinRecord(AddinState& addin) {
  return IsListAddinLoaded(addin) ? addin.importRecord.get() : nullptr;
}

// Works only from the on state. The flags left by a previous run are cleared before loading. A
// failed Load returns -1 with the state still on and no message.
int LoadListAddin(AddinState& addin, WindowHandle owner) {
  if (addin.state != kAddinOn) return -1;
  addin.setOptionsFirst = false;
  addin.confirmed = false;
  addin.readText = nullptr;
  if (!addin.importLibrary.Load(addin.importLibraryPath)) return -1;
  try {
    // A bad_alloc thrown by either step unloads the library again, so no half-loaded add-in
    // remains and the state stays on.
    CheckPluginHostMemory();
    addin.importRecord = std::make_unique<PluginRecordBlock>();
  } catch (const std::bad_alloc&) {
    addin.importLibrary.Unload();
    return ReportMemoryShort(owner);
  }
  // The state changes only after both the library and the record exist.
  addin.state = kAddinImportLoaded;
  return 0;
}

// Every failure path below calls UnloadListAddin with zero records written, so the import file is
// neither deleted nor stamped.
int RunListAddinSetup(AddinState& addin, WindowHandle owner, std::u16string& importPath) {
  if (!IsListAddinLoaded(addin)) return -1;
  ListAddinDialogValues values;
  values.message = addin.import.message;
  values.importFile = addin.import.importFile;
  // Only the value 1 counts as set; any other stored number shows as unticked.
  values.fromClipboard = addin.import.fromClipboard == 1;
  values.excludeDuplicates = addin.excludeDuplicates;
  values.setOptionsFirst = false;
  values.deleteFile = addin.import.deleteFile == 1;
  // A missing dialog function counts as cancelled.
  if (!addin.dialogs.setListAddin || !addin.dialogs.setListAddin(owner, values)) {
    UnloadListAddin(addin, owner, 0);
    return -1;
  }
  addin.confirmed = true;
  addin.import.fromClipboard = values.fromClipboard ? 1 : 0;
  // With the clipboard chosen, the earlier file name is kept. Otherwise the name is cut to 255
  // characters to fit kAddinNameRoom.
  if (!values.fromClipboard) addin.import.importFile = values.importFile.substr(0, kAddinNameRoom - 1);
  addin.import.deleteFile = values.deleteFile ? 1 : 0;
  addin.excludeDuplicates = values.excludeDuplicates;
  addin.setOptionsFirst = values.setOptionsFirst;

  // Only these three keys are written back; the message and the duplicates flag are not. A failed
  // write only warns, and the run goes on.
  ProfileWriter writer(addin.iniFile);
  writer.SetInt(kAddinImportSection, kAddinFromClipboardKey, addin.import.fromClipboard);
  writer.Set(kAddinImportSection, kAddinImportFileKey, addin.import.importFile);
  writer.SetInt(kAddinImportSection, kAddinDeleteFileKey, addin.import.deleteFile);
  if (writer.Commit() != kProfileOk) ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);

  // This asks only for file imports, after the write-back, about the file just chosen. Any answer
  // but Yes cancels the run.
  if (addin.import.fromClipboard == 0 && ReadBefore(addin) &&
      ShowMessage(owner, kMsgReadAgain, kMsgKindYesNo, 0) != kIdYes) {
    UnloadListAddin(addin, owner, 0);
    return -1;
  }
  const PluginEnvironment env{addin.programFolder, addin.settingsFile};
  if (RunPluginOptionStep(env, PluginFamily::kRead, addin.importLibrary, PluginBaseName(addin.importLibraryPath),
                          owner, addin.setOptionsFirst) < 0) {
    UnloadListAddin(addin, owner, 0);
    return -1;
  }
  // The entry is looked up after the option step, and a library lacking it ends the run.
  addin.readText = addin.importLibrary.Entry<QibReadTextFn>(QIB_SYM_READ_READTEXT);
  if (addin.readText == nullptr) {
    UnloadListAddin(addin, owner, 0);
    return -1;
  }
  importPath = addin.import.importFile;
  // For example, the clipboard with duplicates excluded gives 65537, and a file without the flag
  // gives 0. importPath is set even for the clipboard.
  return addin.import.fromClipboard * 65536 + (addin.excludeDuplicates ? 1 : 0);
}

int CallListAddinReadText(AddinState& addin, std::u16string_view line) {
  // Returns -1 unless the add-in is loaded and both the ReadText entry and the record are present.
  if (!IsListAddinLoaded(addin) || addin.readText == nullptr || !addin.importRecord) return -1;
  // The line goes terminated, as the add-in may read up to its terminator.
  const std::u16string text(line.substr(0, kImportLineBound - 1));
  // The length passed is that of the shortened text, and c_str supplies the terminator.
  return addin.readText(text.c_str(), static_cast<int32_t>(text.size()), &addin.importRecord->record());
}

// The result is empty for an empty path, a path that does not convert, a failed stat, or anything
// that is not a regular file.
std::u16string ImportFileStamp(std::u16string_view path) {
  if (path.empty()) return {};
  const std::string native = NativePath(path);
  struct stat st{};
  if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  // Seconds and nanoseconds form one count, so a rewrite within the same second still changes the
  // stamp where the file system keeps nanoseconds. For example, 1 s plus 5 ns and 120 bytes gives
  // "1000000005 120".
  const long long nanoseconds = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return FromUtf8(std::to_string(nanoseconds) + " " + std::to_string(static_cast<long long>(st.st_size)));
}

void UnloadListAddin(AddinState& addin, WindowHandle owner, int written, bool wholeFileRead) {
  // The entry pointer is cleared before the library goes, so no pointer into unloaded code stays
  // set.
  addin.readText = nullptr;
  addin.importLibrary.Unload();
  addin.importRecord.reset();
  const std::u16string& file = addin.import.importFile;
  if (addin.confirmed && addin.import.fromClipboard == 0 && written > 0 && !file.empty()) {
    bool deleted = false;
    // A failed delete shows its message and falls through, so the kept file is stamped instead.
    if (addin.import.deleteFile == 1 && wholeFileRead) {
      deleted = RemoveFile(file) == kFileOk;
      if (!deleted) ShowFormattedMessage(owner, kMsgCannotDeleteFile, file.c_str(), -1, nullptr, kMsgKindOk);
    }
    // A file kept is marked as read: a later import asks before reading it again.
    if (!deleted) {
      const std::u16string stamp = ImportFileStamp(file);
      if (!stamp.empty() &&
          WriteProfileString(kAddinImportSection, kAddinImportFileStampKey, stamp, addin.iniFile) != kProfileOk)
        ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
    }
  }
  // The state returns to on only from loaded; an off state stays off.
  addin.confirmed = false;
  if (addin.state == kAddinImportLoaded) addin.state = kAddinOn;
}

int CheckListAddinFile(std::u16string_view path) {
  if (path.empty()) return kMsgBadFileName;
  std::u16string probe(path);
  int64_t size = 0;
  const int status = GetFileStatus(probe, kFileStatusExact, size);
  // Any other status gives the missing-file message.
  return status == kFileStatusFile || status == kFileStatusReadOnly ? 0 : kMsgFileMissing;
}

// ---- the record add-ins -------------------------------------------------------------------

void FreeRecordAddin(PluginLibrary& library, std::unique_ptr<PluginRecordBlock>& recordA,
                     std::unique_ptr<PluginRecordBlock>& recordB, std::unique_ptr<char16_t[]>& work) {
  // Safe to call with blocks that were never made, as on the early exits of RunRecordAddinSteps,
  // since resetting an empty pointer does nothing.
  library.Unload();
  recordA.reset();
  recordB.reset();
  work.reset();
}

int ApplyRecordAddin(WindowHandle owner, QibUtilityFunctionFn function, RecordBuffer& edit,
                     PluginRecordBlock& recordA, PluginRecordBlock& recordB, void* work, int mode,
                     const std::function<void(bool)>& busy) {
  // Read mode passes straight through, and its field changes stay in the buffer.
  if (mode != kAddinModeShow) return ApplyUtilityPlugin(owner, function, edit, recordA, recordB, work, busy);
  // Showing a record on the Web leaves it as it stands, whatever the add-in wrote
  // into record A: neither its texts nor its changed fields move.
  const RecordBuffer before = edit;
  const int r = ApplyUtilityPlugin(owner, function, edit, recordA, recordB, work, busy);
  // The buffer is restored whatever the add-in returned, failures included.
  edit = before;
  return r;
}

namespace {

int RunRecordAddinSteps(AddinState& addin, WindowHandle owner, RecordBuffer& edit, const FieldSplitMarkers& markers,
                        const std::function<void(bool)>& busy) {
  // The flags are reset on each press, before the dialog can set them.
  addin.setOptionsFirst = false;
  addin.helpFirst = 0;
  addin.confirmed = false;
  std::unique_ptr<char16_t[]> work;
  std::unique_ptr<PluginRecordBlock> recordA, recordB;
  PluginLibrary library;
  // There are half as many 16-bit units as there are block bytes, so the zero-filled work area
  // spans the block's byte count.
  constexpr size_t kWorkUnits = QIB_PLUGIN_BLOCK_BYTES / 2;
  CheckPluginHostMemory();
  work.reset(new char16_t[kWorkUnits]());

  RecordAddinDialogValues values;
  // Read mode is preset only when both Authors and Title are empty; the user may still change it.
  const bool hasText = !GetFieldText(edit, kFieldAuthors).empty() || !GetFieldText(edit, kFieldTitle).empty();
  values.mode = hasText ? kAddinModeShow : kAddinModeRead;
  if (!addin.dialogs.setRecordAddin || !addin.dialogs.setRecordAddin(owner, values)) {
    FreeRecordAddin(library, recordA, recordB, work);
    // Cancelling returns 0 before any library or record block is made.
    return 0;
  }
  addin.confirmed = true;
  // Any value other than show is taken as read.
  addin.recordMode = values.mode == kAddinModeShow ? kAddinModeShow : kAddinModeRead;
  addin.setOptionsFirst = values.setOptionsFirst;
  // The value is normalised to 2 (kAddinHelpFirst) or 0.
  addin.helpFirst = values.helpFirst != 0 ? kAddinHelpFirst : 0;

  CheckPluginHostMemory();
  // The blocks are made only after the dialog is confirmed. A bad_alloc here reaches
  // RunRecordAddin.
  recordA = std::make_unique<PluginRecordBlock>();
  CheckPluginHostMemory();
  recordB = std::make_unique<PluginRecordBlock>();
  const std::u16string& path =
      addin.recordMode == kAddinModeShow ? addin.showLibraryPath : addin.readLibraryPath;
  if (!library.Load(path)) {
    FreeRecordAddin(library, recordA, recordB, work);
    return -1;
  }
  auto function = library.Entry<QibUtilityFunctionFn>(QIB_SYM_UTILITY_FUNCTION);
  // A library without the Function entry counts as nothing run (0), whereas a failed load returns
  // -1.
  if (function == nullptr) {
    FreeRecordAddin(library, recordA, recordB, work);
    return 0;
  }
  // This sums the options flag and kAddinHelpFirst, giving one of four modes.
  const int mode = (addin.setOptionsFirst ? QIB_UTILITY_MODE_OPTIONS : 0) + addin.helpFirst;
  const PluginEnvironment env{addin.programFolder, addin.settingsFile};
  if (RunPluginOptionStep(env, PluginFamily::kUtility, library, PluginBaseName(path), owner, addin.setOptionsFirst,
                          mode) < 0) {
    FreeRecordAddin(library, recordA, recordB, work);
    return -1;
  }
  // The separator entry is optional. The copies give the add-in terminated strings.
  if (auto separators = library.Entry<QibSendSeparatorFn>(QIB_SYM_UTILITY_SEND_SEPARATOR)) {
    const std::u16string a(markers.author), t(markers.title), s(markers.source), g(markers.general);
    separators(a.c_str(), t.c_str(), s.c_str(), g.c_str());
  }
  const int r = ApplyRecordAddin(owner, function, edit, *recordA, *recordB, work.get(), addin.recordMode, busy);
  // The library and blocks are freed before the add-in's result is returned.
  FreeRecordAddin(library, recordA, recordB, work);
  return r;
}

}  // namespace

int RunRecordAddin(AddinState& addin, WindowHandle owner, RecordBuffer& edit, const FieldSplitMarkers& markers,
                   const std::function<void(bool)>& busy) {
  // A bad_alloc from any step shows the memory message and returns -1.
  try {
    return RunRecordAddinSteps(addin, owner, edit, markers, busy);
  } catch (const std::bad_alloc&) {
    return ReportMemoryShort(owner);  // the library and every block are freed on the way out
  }
}

}  // namespace qib
