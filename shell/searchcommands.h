// The search commands of the list and record windows: the find dialogs, the
// commit of a finished search with its result dialog, the remembered searches'
// list and combination, their clearing, the found and selected record lists, the
// guides, find in the screen and the index list-up; and what the search tools
// keep for the run of the program.
#pragma once
#include <QWidget>

#include "retrieval/bulkedit.h"
#include "retrieval/findinscreen.h"
#include "retrieval/findrun.h"
#include "retrieval/indexlistup.h"
#include "retrieval/recordlists.h"
#include "retrieval/searchmemory.h"
#include "retrieval/ui/searchboxmenu.h"

namespace qib {

class QibFrame;
class QibList;
struct ShellState;
struct SearchToolHost;

struct SearchToolsState {
  SearchMemory memory;
  IndexPickerMemory picker;          // the picker's first key, with the index it came from
  FindInScreenState findInScreen;
  RecordListsState recordLists;
  IndexListingOptions listing;       // QibIdxList's choices for the run
  int combineKind = kCombineAnd;     // QibCombine's kind for the run
  bool historiesRead = false;        // the histories were read at the first open
};

// The search tools' view of the shell, with `owner` as the dialogs' owner.
SearchToolHost MakeSearchToolHost(ShellState& s, QibFrame& frame, QWidget* owner);
// The list window's search commands: 88, 89, 91-93, 96, 98, 99, 106 and 124.
void ListSearchCommand(QibList& list, ShellState& s, QibFrame& frame, int id);
// The record window's search commands (88-93, 96, 153, 154) with its current
// row: the row to show afterwards, 0 for none.
int RecordSearchCommand(ShellState& s, QibFrame& frame, QWidget* owner, int id, int row);
// The search memory as the replace command commits through it: room for one
// more search, then the finding search's hits committed as the next one.
SearchMemoryLink MakeSearchMemoryLink(ShellState& s);
// QibSearchResult for the committed search `number` (the guide button off); the
// list chosen there gives its chosen row, 0 for none.
int ShowCommittedSearch(ShellState& s, QibFrame& frame, QWidget* owner, int number);
// QibSelectResult: the remembered search QibSelect takes its records from, 0 for
// none (message 97 when nothing is remembered).
int ChooseSearchForSelection(ShellState& s, QibFrame& frame, QWidget* owner);
// Ctrl+T of the search, replace and bulk-write text boxes: ShowCharTable over
// the user's table in the display font, `owner` its parent.
CharacterTableChoice MakeCharacterTableChoice(ShellState& s, QibFrame& frame, QWidget* owner);
// Buttons 303 and 335 of the selected-records list (made beside the list's
// selection and sort commands): SwitchSelectionRecord with QibSetSelectBuffer,
// the list then drawn in the new record's colour; EditSortSettings with QibSetSort
// in header-click mode on the given state (true when confirmed).
std::function<void()> MakeSelectionRecordSwitch(ShellState& s, QibFrame& frame, QWidget* owner);
std::function<bool(SortState& state)> MakeSortSettingsEditor(ShellState& s, QWidget* owner);
// RefreshStatusBar's part for the search tools: the open guide shows the row.
void RefreshSearchTools(QibFrame& frame);
// A database was opened (generation 0: the first of the run, which also reads
// the target and the histories) or the list rebuilt: the searches are reset.
void ResetSearchTools(ShellState& s, int generation);

}  // namespace qib
