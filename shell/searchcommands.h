// The search commands of the list and record windows: the find dialogs, the
// commit of a finished search with its result dialog, the remembered searches'
// list and combination, their clearing, the found and selected record lists, the
// guides, find in the screen and the index list-up; and what the search tools
// keep for the run of the program.
#pragma once
#include <QWidget>

#include "retrieval/findinscreen.h"
#include "retrieval/findrun.h"
#include "retrieval/indexlistup.h"
#include "retrieval/recordlists.h"
#include "retrieval/searchmemory.h"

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
// RefreshStatusBar's part for the search tools: the open guide shows the row.
void RefreshSearchTools(QibFrame& frame);
// A database was opened (generation 0: the first of the run, which also reads
// the target and the histories) or the list rebuilt: the searches are reset.
void ResetSearchTools(ShellState& s, int generation);

}  // namespace qib
