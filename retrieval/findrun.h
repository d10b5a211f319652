// The runs behind the find dialogs, the search result, the search list dialogs
// and the guides: what happens after QibIndex or QibFind is confirmed (the
// index keyword search, the all-fields search, the expression search, each in
// the bit made free right before it), the commit of a finished search, the
// combination of two remembered searches, the choice of rows in the search list
// dialogs, and the steps of the search and selection guides. The dialogs come in
// as functions, so every run is tested without a window.
#pragma once
#include <functional>
#include <string>

#include "platform/messagebox.h"
#include "retrieval/findinscreen.h"
#include "retrieval/indexlistup.h"
#include "retrieval/searchmemory.h"

namespace qib {

struct DatabaseState;
struct RecordList;

// The find dialogs.
constexpr int kFindIndexDialog = 0;       // QibIndex: index or all-fields search
constexpr int kFindExpressionDialog = 1;  // QibFind: search expression
constexpr int kProgressAboveRecords = 1000;  // listed records above which a search shows progress

// What a confirmed find dialog hands over.
struct FindDialogAnswer {
  std::u16string text;                   // at most 59 characters
  int target = kSearchTargetIndex;       // QibIndex: index or all fields
  int narrowing = 0;
  int caseSensitive = 0;
  int wholeWord = 0;
};

// What the find runs ask of the windows around them. Empty members do nothing.
struct FindRunHooks {
  // Shows QibIndex or QibFind; true for OK with the answer filled.
  std::function<bool(int which, FindDialogAnswer& answer)> dialog;
  IndexPickerDialog picker;                          // QibIndexList
  std::function<void()> commitAndShow;               // the list window's command 96
  std::function<void(bool enable)> enableMainWindows;
  std::function<void(bool on)> waitCursor;
};

struct FindRunContext {
  WindowHandle owner = nullptr;
  DatabaseState* database = nullptr;
  SearchMemory* memory = nullptr;
  IndexPickerMemory* pickerMemory = nullptr;
  FindInScreenState* screen = nullptr;  // QibIndex feeds its history
  std::u16string settingsFile;
  FindRunHooks hooks;
};

// ShowFindDialog: the request's hits become -1, room is made, the dialog runs,
// and room is made once more. 1 when the user asked to search again after a
// search that found nothing, else 0.
int ShowFindDialog(FindRunContext& context, int which);
// The run after a find dialog's OK (texts pushed onto the histories, the target
// saved when it changed, the search run): a positive result calls commitAndShow,
// 0 asks message 96 and Yes gives 1. Returns 1 for "search again", else 0.
int RunFindAnswer(FindRunContext& context, int which, const FindDialogAnswer& answer);
// Runs the request as the next search (bit 1 << count) with the wait cursor, the
// main windows disabled and, above 1000 listed records, a progress window
// (message 101). The hits, or negative.
int RunSearchWithProgress(FindRunContext& context);

// ShowNewSearchResult: nothing when the request's hits are negative (0); else the
// search is committed and `resultDialog` (QibSearchResult for that number) tells
// what the user chose: 1 the list, 2 the guide, 0 closed.
int ShowNewSearchResult(SearchMemory& memory, const std::function<int(int number)>& resultDialog);

// ---- the search list dialogs (QibFindResult, QibSelectResult, QibCombine) ----

constexpr int kSearchListSelect = 0;   // QibSelectResult
constexpr int kSearchListView = 1;     // QibFindResult
constexpr int kSearchListCombine = 2;  // QibCombine

// The rows chosen in a search list dialog (rows are search numbers from 1).
struct SearchListChoice {
  int form = kSearchListView;
  int first = -1;   // the first chosen row, -1 none
  int second = -1;  // the second (combine form), -1 none
  // A click or Space on a row: in the view and select forms the row becomes the
  // one chosen row, or is unchosen; in the combine form up to two rows.
  void Toggle(int row);
  // OK: the cursor row is toggled when it is not chosen yet.
  void TakeCursor(int row);
};

// The combination dialog as shown: true for OK with kind (kCombine*) and the
// choice filled; false for Cancel.
using CombineDialog = std::function<bool(int& kind, SearchListChoice& choice)>;
// CombineSearches: message 97 without searches; room is made; the dialog runs
// with the program-wide kind (a cancel resets it to AND). OR and AND need two
// rows (message 102), NOT one (message 103). Returns the hits of the new search,
// 0 when nothing was made.
int CombineSearches(WindowHandle owner, SearchMemory& memory, RecordList& list, int& kind,
                    const CombineDialog& dialog);

// ---- the guides ----

// The search guide's 次 and 前 (the record windows' 88 and 89): the next or
// previous position after `position` carrying the current search's bit; -1 none.
int StepSearchHit(const RecordList& list, const SearchMemory& memory, int position, int direction);
// The select guide's 次 and 前: along the selection chain when the record at
// `position` is selected, else the nearest selected record after or before it in
// list order; -1 none.
int StepSelectedRecord(const RecordList& list, int position, int direction);
// The ordinal label of a guide: "%d", or "-" (" - " on a refresh) for a record
// that is not a member.
std::u16string GuideOrdinalText(int ordinal, bool refresh);

}  // namespace qib
