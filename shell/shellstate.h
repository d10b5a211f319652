// The program-wide state of the shell, made at start-up and alive until exit: the
// folders, the open database, the list view and its layouts, the display switches,
// colours and fonts, the window placement, the jump history and the flags of the
// run. One object, handed to the windows that use it (tests make their own).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "format/citationformat.h"
#include "format/outputhooks.h"
#include "export/export.h"
#include "citation/makelist.h"
#include "citation/numberwriting.h"
#include "citation/print.h"
#include "export/untagged.h"
#include "storage/database.h"
#include "settings/folders.h"
#include "storage/indexrebuild.h"
#include "storage/recordbuffer.h"
#include "settings/settings.h"
#include "import/addins.h"
#include "import/importrun.h"
#include "import/pluginhosts.h"
#include "import/readwritehosts.h"
#include "import/recordplugins.h"
#include "retrieval/bulkedit.h"
#include "retrieval/search.h"
#include "retrieval/selection.h"
#include "retrieval/sortcommands.h"
#include "shell/jumphistory.h"
#include "shell/listcursor.h"
#include "shell/listlayout.h"
#include "shell/searchcommands.h"

namespace qib {

class QibFrame;
class QibPopup;
class RecordWindowBase;
struct ListBrushes;  // shell/listbrushes.h: the list's background and colour brushes (Qt)
struct ShellState;
// Makes the record window inside the record frame (shell/frame.h); empty while
// the program has no record window.
using RecordWindowFactory = std::function<RecordWindowBase*(QibPopup& popup, ShellState& shell, QibFrame& frame)>;

// The display switches read at start and written at exit.
struct DisplaySwitches {
  int toolBar = 1;  // ToolBar, Header, StatusBar: the three bars shown
  int header = 1;
  int statusBar = 1;
  int titleBar = 1;
  int showRemark = 0;
  int showMemo = 0;
  int showNote = 0;
  int showUid = 0;
  int saveRecordScreen = 0;
  int setRecordBelow = 0;
};

struct ShellState {
  FolderState folders;
  DatabaseState db;
  FormatState format;
  ListCursor cursor;
  ListView view;
  JumpHistory jump;
  DisplaySwitches switches;
  DisplayColors colors;
  int listPattern = 0;
  SelectColors selectColors;
  std::shared_ptr<ListBrushes> brushes;  // built once the display font is measured
  RecentFiles recentFiles;       // QibMRUFiles File1..4, most recent first
  FontDescription displayFont;
  FontDescription outputFont;
  int outputPoint = 12;
  int lineHeight = 20;           // the list's line height (the frame's first paint replaces it)
  int lineHeightOverride = 0;    // tests: the line height the display font is taken to give (0: measured)
  std::u16string systemName = u"Linux";
  WindowRect mainRect;           // as read and adjusted at start
  bool zoomed = false;
  bool startMinimised = false;
  int saveSettingsAtExit = 1;    // a settings restore clears it
  bool recordFrameActive = false;
  int numberingById = 0;         // the number dialogs' mode (UseIDNumber)
  int dragArmed = -1;
  GroupNameTable groups;         // with the user groups
  WorkTextBuffer work;
  bool uidFirstChoice = false;
  int fileTree = 1;              // DisplayFileTree (the open dialog is shown whatever it says)
  std::u16string helpFolder;     // the help pages, one per topic
  RecordWindowFactory makeRecordWindow;  // the record window's seam
  // Records dragged between running instances: the current record as its
  // "TransferFile" text (export's send), and the receipt of such a text dropped
  // at a row (import's receive; 1 when a record was stored or listed). Start-up
  // sets both (InstallRecordTransfer, shell/listwindow.h); while either is
  // empty, rows are not dragged out and such drops are refused.
  std::function<std::u16string()> transferCurrentRecord;
  std::function<int(int row, const std::u16string& text)> receiveRecord;
  // What the import, export, reference-list and maintenance commands keep for
  // the run of the program.
  ImportOptions importOptions;
  UntaggedLayout untaggedLayout;
  ExportState exportState;
  MakeListSession makeListSession;
  OutputHooks outputHooks;           // the format editor's dialogs and the output record plug-in
  NumberWritingState numberWriting;  // the select-on-write flag of commands 176-178
  PrintState print;                  // the print format, title, target and page range of command 30
  RtfWriterState rtfFonts;  // the RTF output fonts, read from the settings before each use
  MaintenanceState maintenance;
  DownloadHostMemory downloadMemory;  // the download plug-ins' choices, for the run
  SpecialHostMemory readPluginMemory;  // the read plug-ins' chooser position, for the run
  SpecialHostMemory writePluginMemory;  // the write plug-ins' chooser position, for the run
  WritePluginHooks writePlugins;       // the export's special format (MakeListExportContext)
  // The record plug-ins: the chooser's set-options-first box for the run, the
  // output host behind outputHooks.recordPlugin, and the folder their "Plugin"
  // folder (and the utilities' "Utility" folder) lies in (InstallRecordPlugins,
  // ShellPluginEnvironment, shell/recordpluginseam.h; empty: the program's folder).
  RecordPluginMemory recordPluginMemory;
  std::shared_ptr<OutputRecordPluginHost> recordPluginOutput;
  std::u16string pluginProgramFolder;
  AddinState addins;                   // Addin.ini, read at the frame's creation, and the add-ins' state
  // The journal-name dictionary beside the program, opened with every database
  // and closed with it (FillStorageHooks), read through a node cache of its own.
  DictionaryFiles dictionary;
  std::unique_ptr<NodeCache> dictionaryCache = std::make_unique<NodeCache>();
  // Source reform: the compiled template, the confirmation switch and dialog,
  // over the dictionary above (InstallSourceReform, shell/sourcereformseam.h).
  SourceReformState sourceReform;
  // What the selection, replace, bulk-edit and sort commands keep for the run.
  SelectionSession selection;
  ReplaceState replace;
  BulkEditState bulkEdit;
  SortCommandState sortCommands;
  SortKeyTable sortKeys;
  SearchToolsState search;  // the remembered searches and the search tools' choices

  const std::u16string& settingsFile() const { return folders.settingsFile; }
  int rowCount() const { return db.list.listLength; }
  bool fileOpen() const { return db.openState > 2; }
  bool partialMode() const { return db.openState == kOpenPartial; }
};

}  // namespace qib
