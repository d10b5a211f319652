// Start-up: the order of the program's first steps, the hooks the engines reach
// the windows through, and the event loop.
#include "import/ui/pluginchooser.h"
#include "shell/startup.h"

#include <QApplication>
#include <algorithm>
#include <QDir>

#include "format/formatsettings.h"
#include "import/importengine.h"
#include "import/ui/addindialogs.h"
#include "core/fileutil.h"
#include "core/messages.h"
#include "platform/keymodifiers.h"
#include "storage/dictionary.h"
#include "platform/qt/beep_qt.h"
#include "platform/qt/captionwidth.h"
#include "platform/qt/clipboard_qt.h"
#include "platform/qt/colordialog_qt.h"
#include "platform/qt/filedialog_qt.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/print_qt.h"
#include "platform/qt/qtext.h"
#include "platform/qt/screen_qt.h"
#include "platform/qt/spawn_qt.h"
#include "platform/qt/timer_qt.h"
#include "platform/qt/translations_qt.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/instanceservice.h"
#include "shell/listwindow.h"
#include "shell/sourcereformseam.h"
#include "shell/recordpluginseam.h"
#include "shell/popupseam.h"
#include "shell/smalldialogs.h"
#include "shell/startuplogic.h"
#include "shell/termination.h"
#include "shell/windowplacement.h"

namespace qib {
namespace {

inline constexpr char16_t kHelpFolderName[] = u"help";
constexpr size_t kUserGroupRoom = 14;  // a user group's name: 13 characters

// The database path as the disk spells it; empty when there is no such file.
std::u16string DiskSpelling(const std::u16string& path) {
  std::u16string probe = path;
  int64_t size = 0;
  return GetFileStatus(probe, kFileStatusRealName, size) > kFileStatusMissing ? probe : std::u16string();
}

void ReadDisplaySettings(ShellState& s) {
  const std::u16string& ini = s.settingsFile();
  InitFonts(s);
  // The encoding last chosen in a text file dialog is where the first one of
  // this run starts (a value other than 2 or 4 reads as Shift-JIS).
  s.folders.textEncoding = TextEncoding{GetCharacterSetValue(ini), false};
  s.listPattern = GetDisplayColors(ini, s.colors);
  GetSelectColors(ini, 0, s.selectColors);
  s.db.selectionRecordsSetting = GetSelectBufferNumber(ini);
  GetRecordWindowOptions(ini, s.switches.saveRecordScreen, s.switches.setRecordBelow);
  s.numberingById = GetUseIdNumber(ini) == 1 ? 1 : 0;
  UseFormatSettingsFile(s.format, ini);
  InitCitationFormat(s.format, nullptr, 1);
  LoadUntaggedLayout(ini, s.untaggedLayout);
}

void ReadListSettings(ShellState& s) {
  const std::u16string& ini = s.settingsFile();
  LoadListLayouts(s.view, ini);
  s.switches.toolBar = GetToolBarOption(ini);
  s.switches.header = GetHeaderOption(ini);
  s.switches.statusBar = GetStatusBarOption(ini);
  RemarkStrings remarks;  // the record window reads the texts itself
  s.switches.showRemark = GetRemarkStrings(ini, remarks, RemarkStrings{});
  ExtraGroups extra;
  GetExtraGroups(ini, extra, kUserGroupRoom);
  for (int i = 0; i < kExtraGroupCount; ++i) {
    if (!extra[i].empty()) s.groups.names[7 + i] = FromUtf8(std::to_string(i + 1) + ":") + extra[i];
  }
  s.switches.showMemo = GetShowMemo(ini);
  s.switches.showNote = GetShowNote(ini);
  s.switches.showUid = GetShowUID(ini);
  s.switches.titleBar = GetTitleBarOption(ini);
}

void FillStorageHooks(ShellState& s, QibFrame* frame, const std::u16string& programPath) {
  StorageHooks& hooks = s.db.hooks;
  hooks.repaintList = [frame] {
    if (frame->list() != nullptr) frame->list()->RepaintList();
  };
  hooks.waitCursor = [](bool on) {
    if (on) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  };
  hooks.viewReset = [&s] {
    s.cursor.currentRow = 0;
    s.cursor.topRow = 1;
  };
  hooks.beforeClose = [&s] {
    if (s.saveSettingsAtExit != 1) return;  // a restored Qib.ini is left as restored
    SaveFolderSettings(s.settingsFile(), s.db.file.main.path, s.folders.backupFolder, s.folders.documentFolder,
                       s.folders.linkFolderPath);
    SaveListLayouts(s.view, s.settingsFile());
  };
  hooks.databaseOpened = [&s](int generation) {
    ResetJumpHistory(s.jump);
    ResetSearchTools(s, generation);
    LoadSortSettings(s.db, s.settingsFile(), generation);
    s.selectColors.current = s.selectColors.colors[std::clamp(s.db.list.currentSelection, 0, 3)];
  };
  // The dictionary beside the program: opened (read-only) with a database when
  // it is not open, closed with every database; a missing one stays closed.
  hooks.openDictionary = [&s, programPath] { OpenDictionaryFiles(s.dictionary, *s.dictionaryCache, programPath); };
  hooks.closeDictionary = [&s] { CloseDictionaryFiles(s.dictionary); };
  InstallSourceReform(s);
  InstallRecordPlugins(s, FolderOfPath(programPath));
  // A database open for writing keeps its write note in the settings folder.
  s.db.writeNote->folder = s.folders.settingsFolder;
  hooks.searchHitRemoved = [&s](int slot) { DecrementSearchHits(s.search.memory, slot + 1); };
}

}  // namespace

int StartQib(ShellState& s, const StartupOptions& options, std::unique_ptr<QibFrame>& frame) {
  InstallCaptionWidthFit();  // every dialog opened from here on shows its whole title
  s.systemName = RunningSystemName();
  if (ResolveDataFolders(s.folders, options.environment) < 0) return kStartupStopped;
  CreateDataFolder(s.folders);  // a first run: the database dialogs open in it
  s.helpFolder = JoinPath(FolderOfPath(options.environment.programPath), kHelpFolderName);
  ReadDisplaySettings(s);

  const CommandLine line = ParseCommandLine(options.arguments, options.workingFolder);
  s.startMinimised = line.minimised;
  if (line.named) {
    s.db.file.chosenPath = DiskSpelling(line.path);
    if (!s.db.file.chosenPath.empty()) PrepareStartupFile(s);
  }
  s.lineHeight = GetLineHeight(s.settingsFile());
  s.cursor.lineHeight = static_cast<int16_t>(s.lineHeight);
  ReadListSettings(s);

  const ScreenSize screen = GetScreenSize();
  s.zoomed = GetMainWindowPlacement(s.settingsFile(), screen.width, screen.height, s.mainRect) != 0;
  AdjustMainWindowRect(s.mainRect, s.zoomed, IsShiftHeld(), screen.width, screen.height);

  // Programs this one starts (openers, new instances) are watched from the event
  // loop: none is ever waited for, and each is reaped as soon as it ends.
  InstallQtProgramWatch();
  // The service between instances starts before the frame; without it the
  // program goes on (message 223).
  StartInstanceService(s, nullptr);
  frame = std::make_unique<QibFrame>(s);
  FillStorageHooks(s, frame.get(), options.environment.programPath);
  QibFrame* f = frame.get();
  s.folders.showHelp = [f](int topic) { f->ShowHelp(topic); };
  InstallPluginChooser(s.folders.showHelp);
  InstallQtProgressHook(f);
  const int work = AllocateWorkTextBuffer(s.work);
  if (work < 0) {
    ShowMessage(f->handle(), kMsgOutOfMemory, kMsgKindOk, 0);
    frame.reset();
    return kStartupStopped;
  }
  if (work == 0) ShowMessage(f->handle(), kMsgLowMemory, kMsgKindOk, 0);
  if (!line.named && (s.db.openState & kOpenRequested) == 0) {
    std::u16string startup;
    GetStartupFile(s.settingsFile(), startup);
    if (!startup.empty()) {
      s.db.file.chosenPath = DiskSpelling(startup);
      if (!s.db.file.chosenPath.empty()) PrepareStartupFile(s);
    }
  }
  GetRecentFiles(s.settingsFile(), s.recentFiles);  // ReadRecentFiles
  // Only toolbars made from here on carry the add-in button.
  LoadAddinSettings(s.addins, FolderOfPath(options.environment.programPath), s.folders.settingsFolder,
                    s.settingsFile());
  InstallAddinDialogs(s.addins, &s.folders, s.folders.showHelp);
  f->UpdateTitleBar();
  LoadFolderSettings(s.folders);
  s.fileTree = GetDisplayFileTree(s.settingsFile());
  ResetRecordBuffers(s.db);
  if (!s.makeRecordWindow) s.makeRecordWindow = DefaultRecordWindowFactory();
  InstallRecordTransfer(s, *f);

  const WindowRect& r = s.mainRect;
  // The rectangle is the frame's outer one; the list is fitted to whole lines
  // again once the window manager has framed the window and its client size is known.
  PlaceWindow(f, WindowRect{r.left, r.top, r.left + std::max(1, r.right - r.left), r.top + std::max(1, r.bottom - r.top)},
              QMargins(), [f] { f->FitListToWholeLines(); });
  if (options.show) {
    if (s.zoomed) {
      f->showMaximized();
    } else if (s.startMinimised) {
      f->showMinimized();
    } else {
      f->show();
    }
  }
  return 0;
}

int RunQib(int argc, char** argv) {
  UseJapaneseLocale();  // before the application reads the system's
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Qib"));
  InstallQtTranslations();
  InstallQtMessageBoxHook();
  InstallQtFileDialogHook();
  InstallQtClipboardHook();
  InstallQtTimerHook();
  InstallQtBeepHook();
  InstallQtScreenHooks();
  InstallQtPrintHook();
  InstallQtColorDialogHook();

  InstallTerminationSignals();
  ShellState state;
  StartupOptions options;
  for (int i = 1; i < argc; ++i) options.arguments.push_back(FromUtf8(argv[i]));
  options.workingFolder = QDir::currentPath().toStdU16String();
  options.environment = CurrentFolderEnvironment();
  std::unique_ptr<QibFrame> frame;
  const int stopped = StartQib(state, options, frame);
  if (stopped != 0) return stopped;
  return RunFrameLoop(frame);
}

}  // namespace qib
