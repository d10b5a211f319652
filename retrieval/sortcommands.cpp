// The sort commands around SortRecordList: settings, dialog checks, header and
// number-column clicks, clearing and the warning.
#include "retrieval/sortcommands.h"

#include <algorithm>
#include <vector>

#include "core/messages.h"
#include "core/textutil.h"
#include "settings/settings.h"
#include "storage/storageconst.h"
#include "storage/storedorder.h"

namespace qib {

// Reads the keys and options on every call, but clears the flags and range only when generation is
// 0; the auto-save flag is re-read from the main header's flags each time.
void LoadSortSettings(DatabaseState& db, std::u16string_view settingsFile, int generation) {
  SortState& sort = db.order.sort;
  GetSortMethod(settingsFile, sort, kSortDialogKeyRows, 0);
  if (generation == 0) {
    sort.started = 0;
    sort.dialogOk = 0;
    sort.listSorted = 0;
    // The range 1 .. 0 has first above last, so it stands for no chosen range until a dialog or
    // header click sets one.
    sort.first = 1;
    sort.last = 0;
  }
  db.order.autoSave = (db.file.main.header.flags & kMainFlagLoadOrder) != 0;
}

// The kept copy and the returned value are both taken from db.order.sort at the same moment, so
// the caller gets what RestoreSortState would later put back.
SortState SaveSortState(const DatabaseState& db, SortCommandState& state) {
  state.kept = db.order.sort;
  return db.order.sort;
}

void RestoreSortState(DatabaseState& db, const SortCommandState& state) { db.order.sort = state.kept; }

// Worked cases: rows 6, 1, 11 pass; 6, 6, 1 fail on k1 == k2; 6, Nothing, Nothing pass through the
// exception; Nothing, Nothing, Nothing fail because key 1 equals key 2.
bool AreSortKeysDistinct(const SortState& sort) {
  const int k1 = sort.keyRows[0];
  const int k2 = sort.keyRows[1];
  const int k3 = sort.keyRows[2];
  if (k1 == k2 || k1 == k3) return false;
  return k2 != k3 || k2 == kSortKeyNothing;
}

int PrepareSortRange(const RecordList& list, int currentRow, int choice, const NumberSeriesDialog& numbers,
                     SortState& sort) {
  // The whole list is the starting range, so any unlisted choice, including the -1 that header
  // mode passes, sorts rows 1 .. length.
  const int length = list.listLength;
  int first = 1;
  int last = length;
  switch (choice) {
    case kSortRangeToCurrent:
      last = currentRow;
      break;
    case kSortRangeFromCurrent:
      first = currentRow;
      break;
    case kSortRangeTyped: {
      std::u16string text;
      // An absent number dialog counts as cancelled; the range in `sort` is then left as it was.
      if (!numbers || numbers(kMsgSortRangeTitle, kMsgRangeNumbersPrompt, text) < 0) return kSortRangeCancelled;
      // The parser is handed a bare pointer, so the text gets an explicit zero terminator.
      text.push_back(0);
      NumberRangeCursor cursor;
      NextNumberOrRange(cursor, text.data(), &first, &last, length);
      break;
    }
    default:
      break;
  }
  // A range must cover at least two rows: with length 10 and current row 1, "to current" gives 1
  // .. 1 and is refused.
  if (first < 1 || first > length || last < 1 || last > length || first >= last) return kSortRangeBad;
  sort.first = static_cast<int16_t>(first);
  sort.last = static_cast<int16_t>(last);
  // The range is written before the key check, so a kSortKeysRepeated result still leaves the new
  // first and last in `sort`.
  return AreSortKeysDistinct(sort) ? 0 : kSortKeysRepeated;
}

void GetSortSample(int choice, SortState& sort) {
  static constexpr int16_t kSamples[3][3] = {{0, 6, 1}, {6, 1, 11}, {6, 1, 11}};
  // Out-of-range choices are clamped: 0 takes example 1 and 7 takes example 3.
  const int k = std::clamp(choice, 1, 3) - 1;
  for (int i = 0; i < 3; ++i) sort.keyRows[i] = kSamples[k][i];
  // Examples 2 and 3 share their rows and differ only in reversing key 1.
  sort.reverseBits = k == 2 ? kSortReverseKey1 : 0;
  sort.caseSensitive = 0;
}

namespace {

// Runs the dialog on `sort`; 1 when confirmed and the range checks passed.
int RunSetSort(WindowHandle owner, DatabaseState& db, SortCommandState& state, int currentRow, SortState& sort,
               const SetSortDialog& dialog, const NumberSeriesDialog& numbers) {
  sort.caseSensitive = 0;
  // The dialog edits a local auto-save flag that is written back outside header mode even when the
  // dialog is cancelled.
  bool autoSave = db.order.autoSave;
  int rangeChoice = kSortRangeAll;
  const bool confirmed = dialog && dialog(sort, state.headerMode, autoSave, rangeChoice);
  if (!state.headerMode) db.order.autoSave = autoSave;
  if (!confirmed) return 0;
  const int prepared = PrepareSortRange(db.list, currentRow, state.headerMode ? -1 : rangeChoice, numbers, sort);
  // A cancelled number dialog gives kSortRangeCancelled, which returns 0 with no message.
  if (prepared == kSortRangeBad) ShowMessage(owner, kMsgBadSelectionRange, kMsgKindOk, 0);
  if (prepared == kSortKeysRepeated) ShowMessage(owner, kMsgSameSortKeys, kMsgKindOk, 0);
  if (prepared != 0) return 0;
  sort.dialogOk = 1;
  return 1;
}

}  // namespace

int ShowSetSortDialog(WindowHandle owner, DatabaseState& db, SortCommandState& state, int currentRow,
                      const SetSortDialog& dialog, const NumberSeriesDialog& numbers,
                      std::u16string_view settingsFile) {
  if (db.list.listLength < 2) {
    ShowMessage(owner, kMsgNotSortable, kMsgKindOk, 0);
    return 0;
  }
  SortState& sort = db.order.sort;
  // Any key row outside the dialog's rows reloads the settings as at a first open, which also
  // clears the flags and sets the range to 1 .. 0.
  for (int16_t row : sort.keyRows) {
    if (row < 0 || row >= kSortDialogKeyRows) {
      LoadSortSettings(db, settingsFile, 0);
      break;
    }
  }
  state.headerMode = false;
  sort.caseSensitive = 0;  // every opening of the dialog starts without case
  // The dialog works on a copy, so a cancel or a refused range leaves the keys and range of
  // db.order.sort unchanged.
  SortState edited = sort;
  if (RunSetSort(owner, db, state, currentRow, edited, dialog, numbers) == 0) return 0;
  sort = edited;
  return 1;
}

int EditSortSettings(WindowHandle owner, DatabaseState& db, SortCommandState& state, SortState& descriptor,
                     const SetSortDialog& dialog) {
  state.headerMode = true;
  SortState copy = descriptor;
  // Row 0 and an empty number dialog are passed because header mode never takes the current-row or
  // typed choices.
  const int result = RunSetSort(owner, db, state, 0, copy, dialog, {});
  state.headerMode = false;
  if (result == 0) return 0;
  descriptor = copy;
  return 1;
}

int RunSortWithSettings(WindowHandle owner, DatabaseState& db, RecordBuffer& scratch, SortKeyTable& table,
                        const SortOptions& options, SortState& descriptor, bool withProgress) {
  RecordList& list = db.list;
  SortState& sort = db.order.sort;
  for (int i = 0; i < 3; ++i) sort.keyRows[i] = descriptor.keyRows[i];
  sort.caseSensitive = descriptor.caseSensitive;
  sort.reverseBits = descriptor.reverseBits;
  sort.started = 0;
  sort.dialogOk = 0;
  sort.listSorted = 0;
  sort.first = 1;
  sort.last = static_cast<int16_t>(list.listLength);
  int result = 0;
  if (withProgress) {
    // RunInteractiveSort sorts the range just set in db.order.sort, here 1 .. list length.
    result = RunInteractiveSort(owner, db, scratch, table, options);
  } else {
    // Without the warning no progress window is shown: the sort runs here.
    const int length = std::min<int>(list.listLength, static_cast<int>(list.order.size()) - 1);
    // Index 0 is left unused so that ids[i] lines up with list.order[i] and the range can be 1 ..
    // length.
    std::vector<int32_t> ids(static_cast<size_t>(std::max(length, 0)) + 1, 0);
    for (int i = 1; i <= length; ++i) ids[i] = list.order[i];
    SortOptions quiet = options;
    quiet.progress = nullptr;
    quiet.restoreOnFailure = true;
    result = SortRecordList(owner, db, scratch, ids, SortRange(1, length), sort, table, quiet);
    if (result == 0) {
      // The sorted ids are written back only on success; a failure leaves list.order as it was.
      for (int i = 1; i <= length; ++i) list.order[i] = static_cast<uint16_t>(ids[i]);
      RebuildListPositions(list);
      if (db.order.autoSave) SaveStoredSortOrderIfAuto(db);
    }
  }
  // The flip happens whatever the sort's result, and any nonzero bits become 0: bits 3 give 0,
  // then 1 on the next click.
  descriptor.reverseBits = descriptor.reverseBits != 0 ? 0 : 1;
  return result;
}

int ClearSortOrder(WindowHandle owner, DatabaseState& db, SortCommandState& state, bool ask) {
  if (db.openState == kOpenPartial) {
    if (ask) ShowMessage(owner, kMsgNotInPartialMode, kMsgKindOk, 0);
    return 0;
  }
  if (db.order.sort.listSorted == 0) {
    if (ask) ShowMessage(owner, kMsgNotSorted, kMsgKindOk, 0);
    return 0;
  }
  if (ask && ShowMessage(owner, kMsgClearSortInformation, kMsgKindOkCancel, 0) != kIdOk) return 0;
  // The chain is checked, and repaired if broken, before the positions are rebuilt.
  if (CheckDeletedChain(owner, db) < 0) RepairDeletedChain(owner, db);
  RebuildListPositions(db.list);
  db.order.sort.listSorted = 0;
  state.numberOrder = false;
  return 1;
}

void ToggleRecordNumberOrder(WindowHandle owner, DatabaseState& db, SortCommandState& state) {
  RecordList& list = db.list;
  const int length = list.listLength;
  // Only order[1 .. length] is reversed; slot 0 stays where it is.
  const auto reverse = [&list, length] { std::reverse(list.order.begin() + 1, list.order.begin() + length + 1); };
  if (db.openState == kOpenPartial) {
    // In partial-file mode the list is first put in ascending record numbers, so each click yields
    // either ascending or, after the reversal, descending order.
    SortRecordNumbers(list.order.data(), 1, length);
    if (state.numberOrder) {
      state.numberOrder = false;
    } else {
      reverse();
      state.numberOrder = true;
    }
    db.file.changeFlags |= kDbPartialChanged;
  } else {
    if (CheckDeletedChain(owner, db) < 0) RepairDeletedChain(owner, db);
    if (state.numberOrder) {
      state.numberOrder = false;
      reverse();
      db.order.sort.listSorted = 1;
    } else {
      state.numberOrder = true;
      db.order.sort.listSorted = 0;
    }
  }
  RebuildListPositions(list);
}

int ShowSortWarning(SortCommandState& state, int listed, const SortWarningDialog& dialog) {
  // No dialog is run at or below the limit: 3000 listed records give 0, while 3001 ask.
  if (!state.warning || listed <= kSortWarningRecords) return 0;
  bool suppress = false;
  // A missing dialog counts as cancelled.
  if (!dialog || dialog(suppress) < 0) return -1;
  // Ticking the box turns the warning off for the rest of the run only, since this flag is not
  // saved.
  state.warning = !suppress;
  return 1;
}

}  // namespace qib
