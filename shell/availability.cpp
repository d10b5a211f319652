// The availability table: every command the menus carry and whether its work is
// built here. Commands whose work comes with a later part of the program are
// listed with the reason they wait, so the menus show them disabled.
#include "shell/availability.h"

#include <algorithm>
#include <array>

#include "shell/commandids.h"

namespace qib {
namespace {

// Commands carried out by this build.
constexpr int kWired[] = {
    // frame
    kCmdCreate, kCmdOpenNewWindow, kCmdOpen, kCmdExit, kCmdDisplayFont, kCmdHelp, kCmdInputHelp,
    kCmdPersonalMemo, kCmdAbout, kCmdInternetHelp, kCmdDeleteDatabase, kCmdBackup,
    // frame: recent files and the three bars
    kCmdRecentFirst, 36, 37, kCmdRecentLast, kCmdClearRecent, kCmdToolbar, kCmdHeader, kCmdStatusBar,
    // list: recent files, display settings and colours
    kCmdListRecentFirst, 40, 41, kCmdListRecentLast, kCmdShowMemo, kCmdTitleBar, kCmdFigureColor, kCmdIdColor,
    kCmdBackground, kCmdSelectColors,
    // list: files
    kCmdListOpen, kCmdClose, kCmdOpenPartial, kCmdSavePartial, kCmdStartupFile, kCmdListExit, kCmdListBackup,
    kCmdLinkOptions,
    // list: display
    kCmdShowRemark, kCmdSaveRecordScreen, kCmdSetRecordBelow, kCmdShowNote, kCmdShowUid, kCmdListLayouts,
    kCmdListDisplayFont,
    // list: records
    kCmdDeleteRecord, kCmdDeleteSelected, kCmdRestoreSerial, kCmdRestoreRecord, kCmdJump, kCmdGoToRow,
    // list: layout, sort, tools
    kCmdNextLayout, kCmdPreviousLayout, kCmdStoredOrder, kCmdSelectionToOrder, kCmdFormatEditor,
    // list: import, export, reference list, maintenance
    kCmdImport, kCmdReceiveRecords, kCmdAddById, kCmdExport, kCmdSendRecords, kCmdReferenceList, kCmdInformation,
    kCmdDatabaseCheck, kCmdIndexRebuild, kCmdOutputFonts,
    // list: number writing
    kCmdWriteNumber, kCmdNumberFormat, kCmdSelectedNumbers,
    // list: printing
    kCmdPrint,
    // list: selection records, field edits, replace, moves, sorting, duplicates
    kCmdSelect, kCmdCompoundSelect, kCmdRestoreSelection, kCmdInvertSelection, kCmdSelectAll,
    kCmdCombineSelections, kCmdSelectionDialog, kCmdNextSelection, kCmdClearSelection, kCmdFieldMove,
    kCmdBulkWrite, kCmdReplace, kCmdMoveRecords, kCmdSelectedToTop, kCmdSort, kCmdClearSort, kCmdDuplicateCheck,
    // list: searches, the selected-record list, the index list-up
    kCmdNextFound, kCmdPreviousFound, kCmdSearchResults, kCmdFind, kCmdCompoundFind, kCmdCommitSearch,
    kCmdCombineSearches, kCmdClearSearches, kCmdSelectedList, kCmdIndexListUp,
    // list: other running instances
    kCmdMultiFileSearch, kCmdRecordDifference,
    // list: source reform
    kCmdSourceReform,
    // list: record plug-ins
    kCmdPluginAuthors, kCmdPluginSource, kCmdPluginOther,
    // list: the add-in button's import
    kCmdAddinImport,
};

// Not listed: 182, the home page. The program has no home-page address, so the
// item stays disabled in the frame's menus and, through the record window's
// table, in the record frame's menu too.

constexpr std::array<int, 48> kNeedRows = {25,  26,  29,  30,  34,  74,  77,  78,  80,  81,  83,  84,
                                           88,  89,  90,  91,  92,  93,  95,  97,  98,  99,  100, 102,
                                           103, 104, 105, 106, 109, 110, 112, 113, 114, 115, 116, 117,
                                           119, 120, 122, 123, 124, 125, 166, 167, 168, 169, 176, 178};

}  // namespace

bool IsCommandWired(int id, bool recordWindow) {
  if (id == kCmdCurrentRecord || id == kCmdNewRecord) return recordWindow;
  return std::find(std::begin(kWired), std::end(kWired), id) != std::end(kWired);
}

std::span<const int> ListItemsNeedingRows() { return kNeedRows; }

bool IsMenuItemEnabled(int id, const MenuEnableState& state) {
  if (!IsCommandWired(id, state.recordWindow)) return false;
  if (!state.fileOpen) return true;
  if (state.rowCount == 0 && std::find(kNeedRows.begin(), kNeedRows.end(), id) != kNeedRows.end()) return false;
  return true;
}

}  // namespace qib
