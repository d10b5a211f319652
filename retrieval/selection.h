// Selection records A to D: the chains of selected records in the order they were
// selected (storage/recordlist.h holds them), the operations on them (toggle,
// ranges, typed numbers, a search, a partial file, all, invert, clear), the switch
// between selection records, their combination by OR and AND, the restore option
// of the selection saved at close, and the walks over a selection or a search.
//
// Positions are list positions 1 .. list length. "By number" means the arguments
// are record numbers, usable when 1 .. database total and listed.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/partialfile.h"

namespace qib {

// The selected-records view state (laid out like the view fields of a search
// slot): the selected-records list's rows and the count it shows.
struct SelectionView {
  int16_t top = 1;
  int16_t current = 1;
  int16_t last = 0;
  int16_t count = 0;
};

// The source and operation radios of QibSelect (kept for the run).
constexpr int kSelectFromSearch = 0;   // 304: from a search result
constexpr int kSelectFromPartial = 1;  // 305: from a partial file
constexpr int kSelectFromNumbers = 2;  // 306: direct input

// What the selection commands keep for the run of the program.
struct SelectionSession {
  SelectionView view;
  int source = kSelectFromSearch;
  bool deselect = false;    // 308 (deselect) rather than 307 (select)
  bool combineAnd = false;  // 285 (AND) rather than 284 (OR)
};

// The number-entry dialog: the title and label messages, the typed text. -1
// cancelled, 1 record ID numbers chosen, 0 display numbers.
using NumberSeriesDialog = std::function<int(int titleMessage, int labelMessage, std::u16string& text)>;

// ---- chain primitives ----

// True when record r is in the chain (entry r not 0).
inline bool IsRecordSelected(const std::vector<int16_t>& chain, int record) {
  return record > 0 && record < static_cast<int>(chain.size()) && chain[record] != 0;
}
// The record at a list position (or, by number, the number itself when usable);
// 0 when the index is not valid.
int GetRecordAtPosition(const RecordList& list, int index, bool byNumber);
// Sets the list's selected count and the current selection record's count to n,
// and the view's count: when it was 0 the top and current rows become 1; a top
// or current row beyond n becomes 1.
void SetSelectedCount(RecordList& list, SelectionView& view, int n);
// Without the range flag the first valid index of min(a, b) .. max(a, b) is
// toggled (1; 0 when there is none). With it every valid record of the range not
// yet selected is appended in ascending index order; the number appended.
int SelectRecordRange(RecordList& list, int a, int b, bool rangeFlag, bool byNumber);
// Unlinks every selected record of the range from `chain`; with the count flag
// the list's selected count drops by one each time. The number unlinked.
int DeselectRecordRange(RecordList& list, std::vector<int16_t>& chain, int a, int b, bool countFlag,
                        bool byNumber);
// Toggles the record at a list position; a beep when the position is beyond the
// list. 1 toggled, 0 not.
int ToggleRecordSelection(RecordList& list, int position);
// Puts the record at a list position into the current selection when it is not
// there yet (never takes it out). 1 appended, 0 not.
int SelectRecordAtPosition(RecordList& list, int position);
// For the list positions in order: a record carrying the mark of remembered
// search n (1..16) is appended (select) or unlinked (deselect). The count.
int SelectFromSearchResult(RecordList& list, int searchNumber, bool select);
// The number dialog (messages 88 and 89, or 90 and 91), then each typed number or
// range (read with NextNumberOrRange, the list length as maximum) selected or
// deselected. The count; 0 when cancelled.
int SelectRecordsByNumber(RecordList& list, const NumberSeriesDialog& dialog);
int DeselectRecordsByNumber(RecordList& list, const NumberSeriesDialog& dialog);

// ---- walks (search number 0: the current selection) ----

// The list position of the n-th record of the search in list order, or of the
// n-th record of the selection chain; -1 when n <= 0 or there is none.
int FindNthMarkedPosition(const RecordList& list, int n, int searchNumber);
// The next (direction > 0) or previous marked position after or before
// `position`: for a search in list order, for the selection in selection order
// (-1 at either end or when the record at the position is not selected).
int FindNextMarkedPosition(const RecordList& list, int position, int searchNumber, int direction);
// The ordinal (from 1) of the record at the position within the search (list
// order) or the selection (selection order); 0 when it is not a member.
int GetMarkedOrdinal(const RecordList& list, int position, int searchNumber);

// ---- commands ----

// Message 87 (OK/Cancel), then the chain becomes the list order. The count, or -1.
int SelectAllRecords(WindowHandle owner, RecordList& list, SelectionView& view);
// Message 94 (OK/Cancel), then listed selected records leave the chain and the
// unselected ones are appended in list order. The count, or -1.
int InvertSelection(WindowHandle owner, RecordList& list, SelectionView& view);
// Message 85 when nothing is selected (-1); message 84 (OK/Cancel), then the
// chain is emptied. 0, or -1.
int ClearSelection(WindowHandle owner, RecordList& list, SelectionView& view);
// Makes selection record `index` current: the old one keeps its count, the list's
// chain and count become the new one's, SetSelectedCount runs. -1 for an index
// not in use.
int MakeSelectionCurrent(RecordList& list, SelectionView& view, int index);
// Command 111: the next selection record (after the last the first) becomes
// current; the view's last row becomes the count. -1 (a beep) with only one.
int NextSelectionRecord(RecordList& list, SelectionView& view);

// QibSetSelectBuffer's answer: the chosen record and the typed number of records.
struct SelectBufferChoice {
  int index = 0;
  int number = kDefaultSelectionRecords;
};
using SelectBufferDialog = std::function<bool(const RecordList& list, SelectBufferChoice& choice)>;
// Command 110: the dialog; a number (clamped to 1..4) other than the setting asks
// message 210 and OK writes SelectBufferNumber; the chosen record becomes
// current. The new current index, or -1 when cancelled.
int SwitchSelectionRecord(WindowHandle owner, RecordList& list, SelectionView& view,
                          std::u16string_view settingsFile, const SelectBufferDialog& dialog);

// The result of CombineSelectionChains: the first source's chain copied into the
// result's, then OR appends the records of the further sources not yet in it,
// AND unlinks the records missing from any further source. The result's count.
int CombineSelectionChains(RecordList& list, const std::vector<int>& sources, int result, bool andOperation);
// QibCombineSelect's answer.
struct CombineChoice {
  std::vector<int> sources;  // selection-record indexes in the order added
  int result = 0;
  bool andOperation = false;
};
using CombineSelectDialog = std::function<bool(const RecordList& list, CombineChoice& choice)>;
// Command 109 with messages 211, 212, 214, 215, 216, 6 and 217. The result's
// count, 0 when nothing changed, -1 when cancelled or refused.
int CombineSelectionRecords(WindowHandle owner, RecordList& list, SelectionView& view,
                            std::u16string_view settingsFile, SelectionSession& session,
                            const CombineSelectDialog& dialog);

// QibSelRestore's OK: sets or clears the main header's reselect flag (0x04) and
// writes the header at once. A read-only database: formatted message 5 with the
// main file's path and nothing written; a failed write: message 4, the flag as it
// was. 0, or -1.
int SetReselectOnOpen(WindowHandle owner, DatabaseState& db, bool on);
// Loads the selection saved at the last close (Title.prt beside the main file)
// into the current selection record. The count, or -1.
int LoadLastSessionSelection(WindowHandle owner, DatabaseState& db);

// The dialogs of QibSelect's sources.
struct SelectRecordsDialogs {
  std::function<bool(SelectionSession& session)> chooseSource;  // QibSelect
  std::function<int()> chooseSearch;        // QibSelectResult: a remembered search, or <= 0
  PartialFileChooser choosePartial;         // the partial-file chooser
  NumberSeriesDialog numbers;               // the number-entry dialog
};
// Command 102. The count, or -1 (nothing to repaint).
int SelectRecords(WindowHandle owner, DatabaseState& db, SelectionSession& session,
                  const SelectRecordsDialogs& dialogs);

}  // namespace qib
