// The add-ins: libraries named in Addin.ini (in the Addin folder of the settings
// folder) rather than found in a family folder, behind one extra toolbar button
// (command 185). The import add-in speaks the read family's entry points and
// reads new records through the import engine; the two record add-ins speak the
// utility family's and work on the record being edited, one reading its details,
// one showing it on the Web. One AddinState lives for the run of the program;
// Addin.ini's sections and keys are listed below, the one key of our own marked.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/splitmarkers.h"
#include "import/plugininterface.h"
#include "import/pluginrecord.h"
#include "storage/recordbuffer.h"

namespace qib {

// ---- Addin.ini ----------------------------------------------------------------------
inline constexpr char16_t kAddinFolderName[] = u"Addin";  // beside the program (bitmaps) and in the settings folder
inline constexpr char16_t kAddinIniName[] = u"Addin.ini";
inline constexpr char16_t kAddinButtonSection[] = u"ButtonInfo";
inline constexpr char16_t kAddinBitmapWidthKey[] = u"BitmapWidth";  // pixels; 0 means no add-ins
inline constexpr char16_t kAddinBitmapNameKey[] = u"BitmapName";    // base name of the .bmp; empty: no add-ins
inline constexpr char16_t kAddinToolTipKey[] = u"ToolTipText";
inline constexpr char16_t kAddinImportSection[] = u"AddinImport";
inline constexpr char16_t kAddinReadSection[] = u"AddinRead";  // the record add-in that reads details
inline constexpr char16_t kAddinShowSection[] = u"AddinShow";  // the record add-in that shows on the Web
inline constexpr char16_t kAddinDllFileKey[] = u"DllFile";     // relative to the program folder
inline constexpr char16_t kAddinFromClipboardKey[] = u"FromClipboard";
inline constexpr char16_t kAddinImportFileKey[] = u"ImportFile";
inline constexpr char16_t kAddinMessageKey[] = u"Message";
inline constexpr char16_t kAddinDeleteFileKey[] = u"DeleteFile";
// A key of our own: "<modification time in ns> <size>" of the import file as the
// import add-in last read it. It marks the file as read (files here carry no
// archive attribute to clear); while the file still has them, it was read before
// and not written since.
inline constexpr char16_t kAddinImportFileStampKey[] = u"ImportFileStamp";

constexpr size_t kAddinNameRoom = 256;     // BitmapName, DllFile, ImportFile: 255 characters
constexpr size_t kAddinToolTipRoom = 20;   // 19 characters
constexpr size_t kAddinMessageRoom = 80;   // 79 characters
constexpr int kAddinMinimumBitmapWidth = 16;  // a narrower bitmap is taken 16 wide
constexpr int kAddinBitmapHeight = 16;
constexpr int kAddinButtonMargin = 6;      // the button is the bitmap's width + 6

// ---- state ------------------------------------------------------------------------------
constexpr int kAddinOff = -1;          // no button (the initial state)
constexpr int kAddinOn = 0;            // on, the import add-in not loaded
constexpr int kAddinImportLoaded = 1;  // the import add-in is loaded for an import run

constexpr int kAddinKindImport = 1;  // bit 0 of the kind mask: the import add-in's library exists
constexpr int kAddinKindRecord = 2;  // bit 1: a record add-in's library exists

constexpr int kAddinFrameToolbar = 1;   // CreateAddinToolbarButton's kinds
constexpr int kAddinRecordToolbar = 2;

constexpr int kAddinModeRead = 0;  // the record add-in reads the record's details (AddinRead)
constexpr int kAddinModeShow = 1;  // it shows the record on the Web (AddinShow)

constexpr int kAddinHelpFirst = 2;  // check box 470's value when ticked

// The values of [AddinImport].
struct AddinImportSettings {
  int fromClipboard = 0;     // 1: read from the clipboard, else from the file
  std::u16string importFile;
  std::u16string message;    // shown at the top of QibSetListAddin
  int deleteFile = 0;        // 1: delete the file after a successful read
};

// What QibSetListAddin shows and gives back.
struct ListAddinDialogValues {
  std::u16string message;      // static 104
  std::u16string importFile;   // edit 103 (on OK without the clipboard: a checked name)
  bool fromClipboard = false;  // 151
  bool excludeDuplicates = false;  // 152
  bool setOptionsFirst = false;    // 218
  bool deleteFile = false;         // 489
};

// What QibSetRecordAddin shows and gives back.
struct RecordAddinDialogValues {
  int mode = kAddinModeRead;     // radio 496 (read) or 497 (show)
  bool setOptionsFirst = false;  // 218
  int helpFirst = 0;             // 470: 2 ticked, 0 not
};

// The two dialogs, filled by the shell with Qt and by tests with scripted
// answers: true when confirmed (the values then as the user left them). Empty:
// never confirmed.
struct AddinDialogs {
  std::function<bool(WindowHandle owner, ListAddinDialogValues& values)> setListAddin;
  std::function<bool(WindowHandle owner, RecordAddinDialogValues& values)> setRecordAddin;
};

struct AddinState {
  int state = kAddinOff;
  int kindMask = 0;
  int bitmapWidth = 0;          // at least 16 once on
  std::u16string bitmapName;
  std::u16string toolTip;
  AddinImportSettings import;
  // Full paths of the three libraries; empty when not set or not offered.
  std::u16string importLibraryPath, readLibraryPath, showLibraryPath;
  std::u16string programFolder;  // the bitmaps lie in its Addin folder
  std::u16string iniFile;        // Addin.ini
  std::u16string settingsFile;   // Qib.ini: the add-ins' options
  // The import add-in while it is loaded (kAddinImportLoaded).
  PluginLibrary importLibrary;
  std::unique_ptr<PluginRecordBlock> importRecord;
  QibReadTextFn readText = nullptr;
  // The dialogs' flags.
  bool setOptionsFirst = false;
  int helpFirst = 0;
  bool confirmed = false;
  bool excludeDuplicates = false;  // kept for the run of the program
  int recordMode = kAddinModeRead;
  AddinDialogs dialogs;
};

// ---- settings and the button ------------------------------------------------------------
// Reads Addin.ini (settingsFolder/Addin/Addin.ini) at the frame's creation: the
// button's bitmap width (below 16 taken as 16), name and tip, [AddinImport], and
// the three libraries, each offered when its path names a file that may be loaded
// (a regular file, writable or not, that no one but the user or root can change,
// in a folder no one else can write).
// The state becomes on when the button is configured and a library is offered.
void LoadAddinSettings(AddinState& addin, std::u16string_view programFolder, std::u16string_view settingsFolder,
                       std::u16string_view settingsFile);
// The full path of a DllFile value under the program folder: "\" read as "/", a
// final ".dll" (any case) as ".so". Empty (not offered) for an empty value, an
// absolute path (also with a drive), one with a ".." part, or one too long.
std::u16string AddinLibraryPath(std::u16string_view programFolder, std::u16string_view dllFile);
// Whether the toolbar of `kind` (kAddinFrameToolbar: the frame's with a file
// open, needing the import add-in; kAddinRecordToolbar: the record frame's,
// needing a record add-in) carries the add-in button: only while the state is on.
bool IsAddinButtonOffered(const AddinState& addin, int kind);
// The button's width: the bitmap's width + 6.
int AddinButtonWidth(const AddinState& addin);
// programFolder/Addin/<BitmapName>.bmp
std::u16string AddinBitmapPath(const AddinState& addin);

// ---- the import add-in ------------------------------------------------------------------
bool IsListAddinLoaded(const AddinState& addin);
// Its record while it is loaded, else null.
PluginRecordBlock* GetListAddinRecord(AddinState& addin);
// The add-in button on the list window: loads the import add-in and builds its
// record (message 0 and -1 when memory is short). 0 loaded, -1 otherwise (a
// library that does not load gives no message).
int LoadListAddin(AddinState& addin, WindowHandle owner);
// Called by the import run while the add-in is loaded: QibSetListAddin, the three
// keys written back, message 315 for a file read before and not written since,
// the option step and the ReadText entry. -1 (the add-in then unloaded), or
// (clipboard flag x 65536) + exclude-duplicates flag, with the file in importPath.
int RunListAddinSetup(AddinState& addin, WindowHandle owner, std::u16string& importPath);
// The add-in's ReadText on one line (terminated; at most 16,383 characters) and
// its record; -1 while it is not loaded.
int CallListAddinReadText(AddinState& addin, std::u16string_view line);
// The end of the import run: the library and record freed. When the dialog was
// confirmed, the file was read and records were written, the file is deleted
// (DeleteFile 1, only when the whole file was read: unread records stay) or its
// stamp written to Addin.ini, so a later import asks 315. The state goes back on.
void UnloadListAddin(AddinState& addin, WindowHandle owner, int written, bool wholeFileRead = true);
// The [AddinImport] ImportFileStamp a file has now (empty when it cannot be read).
std::u16string ImportFileStamp(std::u16string_view path);

// ---- the record add-ins -------------------------------------------------------------------
// The add-in button on the record window: QibSetRecordAddin (read details preset
// for a record with no Authors and no Title, else show on the Web), the chosen
// library loaded, its option step (mode: 1 set options first + 2 help first), the
// split markers, and ApplyRecordAddin. The add-in's result, 0 when nothing ran
// (dialog cancelled, no Function entry), -1 on failure (memory: message 0).
// `busy` is called around the function (true before, false after).
int RunRecordAddin(AddinState& addin, WindowHandle owner, RecordBuffer& edit, const FieldSplitMarkers& markers,
                   const std::function<void(bool busy)>& busy = {});
// ApplyUtilityPlugin on the edit buffer; in show mode the buffer is then left
// exactly as it was before the call (texts, group and changed mask), so showing a
// record never changes it.
int ApplyRecordAddin(WindowHandle owner, QibUtilityFunctionFn function, RecordBuffer& edit,
                     PluginRecordBlock& recordA, PluginRecordBlock& recordB, void* work, int mode,
                     const std::function<void(bool busy)>& busy = {});
// Frees a record add-in's library and blocks.
void FreeRecordAddin(PluginLibrary& library, std::unique_ptr<PluginRecordBlock>& recordA,
                     std::unique_ptr<PluginRecordBlock>& recordB, std::unique_ptr<char16_t[]>& work);

// QibSetListAddin's check of a file name on OK: 0 for an existing file (writable
// or not), else the message to show (312 empty name, 70 no such file).
int CheckListAddinFile(std::u16string_view path);

}  // namespace qib
