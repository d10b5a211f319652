// The dialogs of the search tools: the find dialogs QibIndex and QibFind with the
// search boxes' edit menu, the result dialog QibSearchResult, the search list
// dialogs QibFindResult, QibSelectResult and QibCombine over FindResultListUp,
// the modeless search and select guides and QibFindEditControl, the index
// keyword picker QibIndexList over QibIndexListUp, the list-up dialogs QibIdxList
// and QibIdxListupResult, and the record lists QibListFound and QibListSelected
// over QibListUp. Each feeds an engine run of retrieval/ (findrun.h,
// indexlistup.h, recordlists.h) through its functions; what they need of the
// shell comes in through SearchToolHost.
#pragma once
#include <QBrush>
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/dialogids.h"
#include "retrieval/findinscreen.h"
#include "retrieval/findrun.h"
#include "retrieval/indexlistup.h"
#include "retrieval/recordlists.h"
#include "retrieval/searchmemory.h"
#include "retrieval/ui/retrievaldialogids.h"
#include "retrieval/ui/searchboxmenu.h"

namespace qib {

struct DatabaseState;

// ---- control ids and help topics ------------------------------------------------------
constexpr int kCtlSearchText = 265;       // the search text combo (QibIndex, QibFind, QibFindEditControl); a label elsewhere
constexpr int kCtlTargetIndex = 266;      // QibIndex radio: index search
constexpr int kCtlTargetAll = 267;        // QibIndex radio: all fields
constexpr int kCtlNarrowing = 268;        // check: narrow to the last search
constexpr int kCtlCaseSensitive = 269;    // check: case
constexpr int kCtlWholeWord = 270;        // check: whole word
constexpr int kCtlFieldButton = 271;      // QibFind 項目
constexpr int kCtlFieldList = 272;        // QibFind field list
constexpr int kCtlOperatorButton = 273;   // QibFind 論理
constexpr int kCtlOperatorList = 274;     // QibFind operator list
constexpr int kCtlResultGuide = 275;      // QibSearchResult 検索ﾚｺｰﾄﾞｶﾞｲﾄﾞ
constexpr int kCtlSearchCount = 264;      // label or combo: a search number or count
constexpr int kCtlHiddenKeys = 288;       // the hidden edit that takes a list's keys
constexpr int kCtlHitCount = 300;         // label: hits or selected count
constexpr int kCtlSelectAll = 302;        // QibListFound 全選択
constexpr int kCtlSwitchSelection = 303;  // QibListSelected 選択記録切り替え
constexpr int kCtlSortChain = 335;        // QibListSelected 整列
constexpr int kCtlGuideOrdinal = 243;     // guides: the ordinal of the current row
constexpr int kCtlGuideFirst = 261;       // guides 先頭
constexpr int kCtlGuideNext = 262;        // guides 次
constexpr int kCtlGuidePrevious = 263;    // guides 前
constexpr int kCtlListDisplayNumbers = 242;  // QibIdxList radio: display numbers
constexpr int kCtlListRecordIds = 243;       // QibIdxList radio: record ID numbers
constexpr int kCtlListClipboard = 199;       // QibIdxList check: to the clipboard
constexpr int kCtlListLayout0 = 442;         // QibIdxList radios: layouts 0, 1, 2
constexpr int kCtlListLayout1 = 443;
constexpr int kCtlListLayout2 = 444;
constexpr int kCtlListupEntries = 440;       // QibIdxListupResult: entries
constexpr int kCtlListupKeys = 441;          // QibIdxListupResult: key lines
constexpr int kCtlFindNumber = 3101;         // QibIndex, QibFind: the new search's number
constexpr int kCtlResultNumber = 3102;       // QibSearchResult: the search's number
constexpr int kCtlResultDescription = 3103;  // QibSearchResult: its description
constexpr int kCtlResultHits = 3104;         // QibSearchResult: its hits
constexpr int kCtlFindResultList = 3105;     // FindResultListUp
constexpr int kCtlPickerNumber = 3106;       // QibIndexList: the new search's number
constexpr int kCtlPickerList = 3107;         // QibIndexListUp
constexpr int kCtlListupTarget = 3108;       // QibIdxListupResult: the clipboard or the file
constexpr int kCtlRecordList = 3109;         // QibListUp
constexpr int kCtlLinkSwitch = 3110;         // QibListFound / QibListSelected: the link switch
constexpr int kCmdRecordListRefresh = 301;   // QibListUp's refresh command

constexpr int kHelpIndexFind = 348;
constexpr int kHelpCompoundFind = 324;
constexpr int kHelpSearchResult = 383;
constexpr int kHelpSelectResult = 388;
constexpr int kHelpFindResult = 326;
constexpr int kHelpCombine = 313;
constexpr int kHelpSearchGuide = 382;
constexpr int kHelpSelectGuide = 385;
constexpr int kHelpFindInScreen = 325;
constexpr int kHelpIndexPicker = 350;
constexpr int kHelpIndexListUp = 346;
constexpr int kHelpListFound = 356;
constexpr int kHelpListSelected = 357;

// The record window's and list window's commands the tools send.
constexpr int kToolCmdNextFound = 88;
constexpr int kToolCmdPreviousFound = 89;
constexpr int kToolCmdGoToRow = 86;
// The modeless kinds of the frame's slot.
constexpr int kToolModelessSearchGuide = 2;
constexpr int kToolModelessSelectGuide = 4;
constexpr int kToolModelessFindInScreen = 16;

// What the search tools need of the shell.
struct SearchToolHost {
  QWidget* owner = nullptr;
  std::function<void(int topic)> showHelp;
  // The display font of the search text boxes (none: the dialog's own font).
  std::optional<QFont> displayFont;
  // The modeless slot: the open window and its kind, storing one, closing it.
  std::function<QWidget*()> modeless;
  std::function<int()> modelessKind;
  std::function<void(QWidget* window, int kind)> setModeless;
  std::function<void()> closeModeless;
  std::function<void(bool enable, bool alsoFrame)> enableMainWindows;
  // Commands to the record window (88, 89, 86 with a row) and to the list window (86).
  std::function<void(int id, int arg)> recordCommand;
  std::function<void(int id, int arg)> listCommand;
  // The record window's current row (its list position), 0 when none.
  std::function<int()> currentRow;
  // The record window's field editors by index 1..12 (null: none), and the record shown.
  std::function<QWidget*(int editor)> fieldEditor;
  std::function<int()> shownRecord;
  // The list layout's columns (x and width in pixels, left to right) and the text
  // of column `slot` for the record at a list position.
  std::function<std::vector<std::pair<int, int>>()> columns;
  std::function<std::u16string(int position, int slot)> columnText;
  // A record dragged out of a record list: the drag that carries it to another
  // running Qib (the record at that list position); empty: rows stay inside.
  std::function<void(int position)> dragRecordOut;
  // The list and the status bar after the selection changed.
  std::function<void()> repaintList;
  // The list's SelectionBrush: the current selection record's colour (command 72);
  // empty: the palette's own.
  std::function<QBrush()> selectionBrush;
  // The selection record switch (SwitchSelectionRecord) and the sort settings
  // dialog (EditSortSettings on the state; true when confirmed); while either is
  // empty its button stays disabled.
  std::function<void()> switchSelectionRecord;
  std::function<bool(SortState& state)> editSortSettings;
  // The selection sort's run: the settings and key table it sorts with.
  SortState* sortState = nullptr;
  std::function<SortOptions()> sortOptions;
  // Ctrl+T of the search boxes: a character chosen from the character table,
  // empty when none; while the function is empty the item is disabled.
  CharacterTableChoice characterTable;
};

// ---- the find dialogs ----------------------------------------------------------------------
// Shows QibIndex (kFindIndexDialog) or QibFind; true for OK with the answer filled.
// QibFind's field and operator lists change the memory's choice as they change.
bool ShowFindDialogWindow(const SearchToolHost& host, int which, SearchMemory& memory, FindDialogAnswer& answer);
// The text boxes' right-click menu and Ctrl+T (undo, cut, copy, paste, character table).
void InstallSearchBoxMenu(QWidget* edit, const SearchToolHost& host);
// QibSearchResult for search `number`: 1 the list, 2 the guide, 0 closed.
int ShowSearchResultDialog(const SearchToolHost& host, const SearchMemory& memory, int number, bool guideAllowed);

// ---- the search list dialogs ----------------------------------------------------------------
// ShowSearchResults: QibFindResult (form 1) or QibSelectResult (form 0); the chosen
// search number, 0 for none (message 97 without searches).
int ShowSearchResults(const SearchToolHost& host, const SearchMemory& memory, int form);
// QibCombine as CombineSearches' dialog.
CombineDialog MakeCombineDialog(const SearchToolHost& host, const SearchMemory& memory);

// ---- the guides and find in the screen ----------------------------------------------------
// OpenSearchGuide (153) and OpenSelectGuide (154): the modeless guides.
void OpenSearchGuide(const SearchToolHost& host, DatabaseState& database, SearchMemory& memory);
void OpenSelectGuide(const SearchToolHost& host, DatabaseState& database);
// The status bar's refresh reaches the open guide (its ordinal and counts).
void RefreshGuideWindow(QWidget* modeless);
// ShowFindInScreen (90): the modeless QibFindEditControl.
void ShowFindInScreen(const SearchToolHost& host, FindInScreenState& state);
// The visual lines of a field editor (QLineEdit, QPlainTextEdit, QTextEdit).
FindEditorLines EditorLines(QWidget* editor);
// Selects [start, end) of a field editor, gives it the focus and shows the selection.
void SelectEditorRange(QWidget* editor, int start, int end);

// ---- the index keyword picker and list-up ----------------------------------------------------
IndexPickerDialog MakeIndexPickerDialog(const SearchToolHost& host, const SearchMemory& memory);
IndexListUpDialogs MakeIndexListUpDialogs(const SearchToolHost& host);

// ---- the record lists -----------------------------------------------------------------------
// ShowRecordListDialog: QibListFound for search `search` (1..count) or
// QibListSelected (0), whose rows are the selection engine's view `selection`. The chosen row's list position, or 0. When one is already
// open it is refreshed (same search) or a beep is given, and 0 returned.
int ShowRecordListDialog(const SearchToolHost& host, DatabaseState& database, SearchMemory& memory,
                         RecordListsState& lists, SelectionView& selection, int search);
// InvalidateRecordListDialog: repaints the open record list, if any.
void InvalidateRecordListDialog();

}  // namespace qib
