// Selection records: chain operations, walks and the selection commands.
#include "retrieval/selection.h"

#include <algorithm>

#include "core/messages.h"
#include "core/textutil.h"
#include "platform/beep.h"
#include "settings/settings.h"
#include "storage/blockfile.h"
#include "storage/storageconst.h"

namespace qib {
namespace {

// The letter string of selection record `index`, used as the insert of the formatted confirmation
// messages; `index` must already be a valid selection-record index.
const char16_t* LetterOf(const RecordList& list, int index) { return list.selections[index].letter; }

// Keeps the current selection record's own count with the list's.
void SyncCurrentCount(RecordList& list) { list.selections[list.currentSelection].count = list.selectedCount; }

// A record number is listed when its position entry is nonzero; 0, negative numbers and numbers
// beyond the positions vector are never listed.
bool IsListed(const RecordList& list, int record) {
  return record > 0 && record < static_cast<int>(list.positions.size()) && list.positions[record] != 0;
}

// Zeroing every entry makes each record test as unselected; the end marker then goes into the head
// entry so walks stop at once. An empty vector is left as it is.
void EmptyChain(std::vector<int16_t>& chain) {
  std::fill(chain.begin(), chain.end(), int16_t{0});
  if (!chain.empty()) chain[0] = kChainEnd;
}

// Follows chain[r] from the head chain[0] and stops at any value outside 1..size-1. A cyclic chain
// stops the count once it passes the vector's size, so the walk always ends.
int CountChain(const std::vector<int16_t>& chain) {
  int count = 0;
  for (int r = chain.empty() ? -1 : chain[0]; r > 0 && r < static_cast<int>(chain.size()); r = chain[r]) {
    if (++count > static_cast<int>(chain.size())) break;  // a loop: never walk forever
  }
  return count;
}

// Search n maps to bit n-1 of a record's marks word; for example, search 3 gives 1 << 2 = 4.
// Numbers outside 1..kSearchMarkSlots give 0, which callers read as "no search".
int MarkBit(int searchNumber) { return searchNumber >= 1 && searchNumber <= kSearchMarkSlots ? 1 << (searchNumber - 1) : 0; }

}  // namespace

// By number, the index is itself the record, valid only if it is in 1..recordTotal and listed.
// Otherwise it is a list position looked up in `order`; for example, order {_, 7, 3} at position 2
// gives record 3.
int GetRecordAtPosition(const RecordList& list, int index, bool byNumber) {
  if (byNumber) return index >= 1 && index <= list.recordTotal && IsListed(list, index) ? index : 0;
  // Both the list length and the vector's size bound the position, so a list length larger than
  // `order` cannot read past its end.
  if (index < 1 || index > list.listLength || index >= static_cast<int>(list.order.size())) return 0;
  return list.order[index];
}

void SetSelectedCount(RecordList& list, SelectionView& view, int n) {
  list.selectedCount = n;
  SyncCurrentCount(list);
  // A view that showed no rows starts again at the first row.
  if (view.count == 0) {
    view.top = 1;
    view.current = 1;
  }
  // Rows past the new count go back to 1; with n = 0 both rows become 1.
  if (view.top > n) view.top = 1;
  if (view.current > n) view.current = 1;
  view.count = static_cast<int16_t>(n);
}

int SelectRecordRange(RecordList& list, int a, int b, bool rangeFlag, bool byNumber) {
  std::vector<int16_t>& chain = list.CurrentChain();
  // A selection record with no chain storage takes no selection.
  if (chain.empty()) return 0;
  const int low = std::min(a, b);
  const int high = std::max(a, b);
  // Without the range flag, only the first index that yields a record is toggled, and the function
  // returns at once. For example, with a = 5 and b = 3, if index 3 is invalid, the record at index
  // 4 is toggled and index 5 is never looked at.
  if (!rangeFlag) {
    for (int index = low; index <= high; ++index) {
      const int record = GetRecordAtPosition(list, index, byNumber);
      if (record <= 0) continue;
      if (IsRecordSelected(chain, record)) {
        // Deselects through the range function with the count flag, so the count drops and is
        // synced there.
        DeselectRecordRange(list, chain, index, index, true, byNumber);
      } else {
        AppendToChain(chain, FindChainTail(chain), record);
        ++list.selectedCount;
        SyncCurrentCount(list);
      }
      return 1;
    }
    return 0;
  }
  // The tail is found once; each append returns the new tail, so a long range is not re-walked for
  // every record.
  int tail = FindChainTail(chain);
  int appended = 0;
  // Only indexes that can be valid are visited, so "1-2147483647" costs no more
  // than the list.
  const int limit = byNumber ? list.recordTotal : list.listLength;
  for (int index = std::max(low, 1); index <= std::min(high, limit); ++index) {
    const int record = GetRecordAtPosition(list, index, byNumber);
    // Records already selected are skipped, so selecting the same range twice appends nothing the
    // second time.
    if (record <= 0 || IsRecordSelected(chain, record)) continue;
    tail = AppendToChain(chain, tail, record);
    ++appended;
  }
  list.selectedCount += appended;
  SyncCurrentCount(list);
  return appended;
}

// Works on any chain passed in, but the list's count changes only with the count flag, so the flag
// should be set only when `chain` is the current selection's.
int DeselectRecordRange(RecordList& list, std::vector<int16_t>& chain, int a, int b, bool countFlag,
                        bool byNumber) {
  const int limit = byNumber ? list.recordTotal : list.listLength;
  int unlinked = 0;
  for (int index = std::max(std::min(a, b), 1); index <= std::min(std::max(a, b), limit); ++index) {
    const int record = GetRecordAtPosition(list, index, byNumber);
    if (record <= 0 || !IsRecordSelected(chain, record)) continue;
    // A record that UnlinkFromChain reports as not removed is not counted and does not lower the
    // count.
    if (UnlinkFromChain(chain, record) == 0) continue;
    ++unlinked;
    if (countFlag) --list.selectedCount;
  }
  if (countFlag) SyncCurrentCount(list);
  return unlinked;
}

int ToggleRecordSelection(RecordList& list, int position) {
  // Only list positions are accepted; any other position beeps and changes nothing.
  if (position < 1 || position > list.listLength) {
    BeepIfEnabled();
    return 0;
  }
  return SelectRecordRange(list, position, position, false, false);
}

int SelectRecordAtPosition(RecordList& list, int position) {
  const int record = GetRecordAtPosition(list, position, false);
  // Returns before the toggle when the record is already selected, because the toggle would
  // otherwise take it out.
  if (record <= 0 || IsRecordSelected(list.CurrentChain(), record)) return 0;
  return SelectRecordRange(list, position, position, false, false);
}

int SelectFromSearchResult(RecordList& list, int searchNumber, bool select) {
  const int bit = MarkBit(searchNumber);
  std::vector<int16_t>& chain = list.CurrentChain();
  if (bit == 0 || chain.empty()) return 0;
  // A tail is needed only for appending; deselecting never uses it.
  int tail = select ? FindChainTail(chain) : 0;
  int count = 0;
  // Walking in list order means newly selected records join the chain in list order, not in the
  // order the search found them.
  for (int position = 1; position <= list.listLength; ++position) {
    const int record = list.order[position];
    // A record beyond the marks vector counts as unmarked.
    if (record >= static_cast<int>(list.marks.size()) || (list.marks[record] & bit) == 0) continue;
    const bool selected = IsRecordSelected(chain, record);
    if (select && !selected) {
      tail = AppendToChain(chain, tail, record);
      ++list.selectedCount;
      ++count;
    } else if (!select && selected && UnlinkFromChain(chain, record) != 0) {
      --list.selectedCount;
      ++count;
    }
  }
  SyncCurrentCount(list);
  return count;
}

namespace {

// The dialog's answer picks the kind of number: -1 cancels, 1 means record numbers, 0 means list
// positions.
int ApplyTypedNumbers(RecordList& list, const NumberSeriesDialog& dialog, bool select) {
  if (!dialog) return 0;
  std::u16string text;
  const int kind = select ? dialog(kMsgSelectNumbersTitle, kMsgRangeNumbersPrompt, text)
                          : dialog(kMsgDeselectNumbersTitle, kMsgDeselectNumbersPrompt, text);
  if (kind < 0) return 0;
  const bool byNumber = kind == 1;
  // The text is copied with an explicit 0 character at its end and handed over as a raw pointer on
  // the first call only. Later calls pass null with the same cursor, and a read kind of 0 ends the
  // loop.
  std::u16string scan = text;
  scan.push_back(0);
  NumberRangeCursor cursor;
  int first = 0;
  int last = 0;
  int count = 0;
  for (int kindRead = NextNumberOrRange(cursor, scan.data(), &first, &last, list.listLength); kindRead != 0;
       kindRead = NextNumberOrRange(cursor, nullptr, &first, &last, list.listLength)) {
    if (select) {
      // Each number or range is applied with the range flag, so a single typed number only adds
      // its record and never toggles it out.
      count += SelectRecordRange(list, first, last, true, byNumber);
    } else {
      count += DeselectRecordRange(list, list.CurrentChain(), first, last, true, byNumber);
    }
  }
  return count;
}

}  // namespace

// Selects the typed numbers or ranges.
int SelectRecordsByNumber(RecordList& list, const NumberSeriesDialog& dialog) {
  return ApplyTypedNumbers(list, dialog, true);
}

// Deselects the typed numbers or ranges from the current chain.
int DeselectRecordsByNumber(RecordList& list, const NumberSeriesDialog& dialog) {
  return ApplyTypedNumbers(list, dialog, false);
}

// ---- walks ----

int FindNthMarkedPosition(const RecordList& list, int n, int searchNumber) {
  // Counts from 1, so n = 0 or below has no answer.
  if (n <= 0) return -1;
  // Counts n down over marked records in list order; for example, with marks at positions 3 and 7,
  // n = 2 returns 7. A search number beyond the mark slots gives bit 0, matches nothing and
  // returns -1.
  if (searchNumber > 0) {
    const int bit = MarkBit(searchNumber);
    for (int position = 1; position <= list.listLength; ++position) {
      const int record = list.order[position];
      if (record < static_cast<int>(list.marks.size()) && (list.marks[record] & bit) && --n == 0) return position;
    }
    return -1;
  }
  // For the selection, the n-th record is found by walking the chain, and its list position is
  // returned. For example, with head 9 then 4, n = 2 gives positions[4], which is 0 when record 4
  // is not listed.
  const std::vector<int16_t>& chain = list.CurrentChain();
  int steps = 0;
  for (int r = chain.empty() ? -1 : chain[0]; r > 0 && r < static_cast<int>(chain.size()); r = chain[r]) {
    if (++steps == n) return r < static_cast<int>(list.positions.size()) ? list.positions[r] : -1;
    // Bounds the walk on a cyclic chain.
    if (steps > static_cast<int>(chain.size())) break;
  }
  return -1;
}

int FindNextMarkedPosition(const RecordList& list, int position, int searchNumber, int direction) {
  if (searchNumber > 0) {
    const int bit = MarkBit(searchNumber);
    const int step = direction > 0 ? 1 : -1;
    // The scan starts at the neighbour of `position`, never at `position` itself; for example,
    // position 5 with direction -1 looks at 4, 3, 2 and 1.
    for (int p = position + step; p >= 1 && p <= list.listLength; p += step) {
      const int record = list.order[p];
      if (record < static_cast<int>(list.marks.size()) && (list.marks[record] & bit)) return p;
    }
    return -1;
  }
  const std::vector<int16_t>& chain = list.CurrentChain();
  const int record = GetRecordAtPosition(list, position, false);
  // Moving within the selection needs the record at `position` to be in the chain, because its
  // links are the starting point.
  if (record <= 0 || !IsRecordSelected(chain, record)) return -1;
  int other = -1;
  if (direction > 0) {
    // The next record is the link itself; at the tail, the link is not a record index, so the
    // check below returns -1.
    other = chain[record];
  } else {
    // The chain links only forward, so the previous record is found by walking from the head; at
    // the head, `previous` stays -1.
    int previous = -1;
    int steps = 0;
    for (int r = chain[0]; r > 0 && r < static_cast<int>(chain.size()); r = chain[r]) {
      if (r == record) break;
      previous = r;
      if (++steps > static_cast<int>(chain.size())) return -1;
    }
    other = previous;
  }
  if (other <= 0 || other >= static_cast<int>(list.positions.size())) return -1;
  // A neighbour that is not listed, as in a partial list, has position 0 and gives -1.
  return list.positions[other] != 0 ? list.positions[other] : -1;
}

int GetMarkedOrdinal(const RecordList& list, int position, int searchNumber) {
  const int record = GetRecordAtPosition(list, position, false);
  if (record <= 0) return 0;
  if (searchNumber > 0) {
    const int bit = MarkBit(searchNumber);
    if (record >= static_cast<int>(list.marks.size()) || (list.marks[record] & bit) == 0) return 0;
    int ordinal = 0;
    // Counts marked records up to and including `position`; for example, with marks at positions
    // 2, 5 and 9, position 5 gives ordinal 2.
    for (int p = 1; p <= position; ++p) {
      const int r = list.order[p];
      if (r < static_cast<int>(list.marks.size()) && (list.marks[r] & bit)) ++ordinal;
    }
    return ordinal;
  }
  // The selection ordinal follows the chain, so it is the order of selecting, not the list order.
  const std::vector<int16_t>& chain = list.CurrentChain();
  if (!IsRecordSelected(chain, record)) return 0;
  int ordinal = 0;
  for (int r = chain[0]; r > 0 && r < static_cast<int>(chain.size()); r = chain[r]) {
    ++ordinal;
    if (r == record) return ordinal;
    if (ordinal > static_cast<int>(chain.size())) break;
  }
  return 0;
}

// ---- commands ----

int SelectAllRecords(WindowHandle owner, RecordList& list, SelectionView& view) {
  // Any answer but OK leaves the selection unchanged and returns -1.
  if (ShowFormattedMessage(owner, kMsgSelectAllRecords, LetterOf(list, list.currentSelection), -1, nullptr,
                           kMsgKindOkCancel) != kIdOk)
    return -1;
  std::vector<int16_t>& chain = list.CurrentChain();
  if (chain.empty()) return -1;
  // The chain is emptied first, so afterwards only listed records are selected, in list order,
  // even if unlisted ones were selected before.
  EmptyChain(chain);
  int tail = 0;
  for (int position = 1; position <= list.listLength; ++position)
    tail = AppendToChain(chain, tail, list.order[position]);
  SetSelectedCount(list, view, list.listLength);
  return list.listLength;
}

int InvertSelection(WindowHandle owner, RecordList& list, SelectionView& view) {
  if (ShowFormattedMessage(owner, kMsgInvertSelection, LetterOf(list, list.currentSelection), -1, nullptr,
                           kMsgKindOkCancel) != kIdOk)
    return -1;
  std::vector<int16_t>& chain = list.CurrentChain();
  if (chain.empty()) return -1;
  // A snapshot is taken before any change, because unlinking while reading would change what
  // IsRecordSelected reports for later positions.
  std::vector<bool> wasSelected(static_cast<size_t>(list.listLength) + 1, false);
  for (int position = 1; position <= list.listLength; ++position)
    wasSelected[position] = IsRecordSelected(chain, list.order[position]);
  // Listed records that were selected leave; records selected but not listed
  // (a partial list) keep their place ahead of the newly selected ones.
  for (int position = 1; position <= list.listLength; ++position)
    if (wasSelected[position]) UnlinkFromChain(chain, list.order[position]);
  int tail = FindChainTail(chain);
  // The count starts with the selected records that were not listed, which stay. For example, with
  // list 1..4 and selection {2, 9}, where 9 is not listed, the count starts at 1, then 1, 3 and 4
  // are appended, giving 4.
  int count = CountChain(chain);
  for (int position = 1; position <= list.listLength; ++position) {
    if (wasSelected[position]) continue;
    tail = AppendToChain(chain, tail, list.order[position]);
    ++count;
  }
  SetSelectedCount(list, view, count);
  return count;
}

int ClearSelection(WindowHandle owner, RecordList& list, SelectionView& view) {
  // With nothing selected, a notice is shown and no confirmation is asked.
  if (list.selectedCount <= 0) {
    ShowMessage(owner, kMsgNoSelectedRecords, kMsgKindOk, 0);
    return -1;
  }
  if (ShowFormattedMessage(owner, kMsgClearSelection, LetterOf(list, list.currentSelection), -1, nullptr,
                           kMsgKindOkCancel) != kIdOk)
    return -1;
  EmptyChain(list.CurrentChain());
  SetSelectedCount(list, view, 0);
  return 0;
}

int MakeSelectionCurrent(RecordList& list, SelectionView& view, int index) {
  // A record with an empty chain is not in use, so it cannot become current.
  if (index < 0 || index >= list.selectionCount || list.selections[index].chain.empty()) return -1;
  // Stores the outgoing record's count before the switch; the new record's own count is then
  // loaded into the list.
  SyncCurrentCount(list);
  list.currentSelection = index;
  SetSelectedCount(list, view, list.selections[index].count);
  return index;
}

int NextSelectionRecord(RecordList& list, SelectionView& view) {
  if (list.selectionCount <= 1) {
    BeepIfEnabled();
    return -1;
  }
  // Wraps round; for example, with 3 records and record 2 current, record 0 becomes next.
  const int next = (list.currentSelection + 1) % list.selectionCount;
  if (MakeSelectionCurrent(list, view, next) < 0) return -1;
  view.last = static_cast<int16_t>(list.selectedCount);
  if (list.selectedCount == 0) {
    view.top = 1;
    view.current = 1;
  }
  return next;
}

int SwitchSelectionRecord(WindowHandle owner, RecordList& list, SelectionView& view,
                          std::u16string_view settingsFile, const SelectBufferDialog& dialog) {
  SelectBufferChoice choice;
  choice.index = list.currentSelection;
  // The saved number is kept apart from the choice, because the dialog may change `choice.number`.
  choice.number = GetSelectBufferNumber(settingsFile);
  const int setting = choice.number;
  if (!dialog || !dialog(list, choice)) return -1;
  // A typed number outside 1..kMaxSelectionRecords is pulled to the nearer end.
  const int number = std::clamp(choice.number, 1, kMaxSelectionRecords);
  // A changed number is saved only after OK on the notice; a failed write is reported, but the
  // switch below goes on either way.
  if (number != setting &&
      ShowMessage(owner, kMsgEffectiveNextStart, kMsgKindOkCancel, 0) == kIdOk &&
      SaveSelectBufferNumber(settingsFile, number) < 0)
    ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
  if (MakeSelectionCurrent(list, view, choice.index) < 0) return -1;
  return choice.index;
}

int CombineSelectionChains(RecordList& list, const std::vector<int>& sources, int result, bool andOperation) {
  if (sources.empty()) return 0;
  std::vector<int16_t>& target = list.selections[result].chain;
  // The result's chain is replaced by a copy of the first source's chain, so the result should not
  // be a later source.
  target = list.selections[sources[0]].chain;
  int count = CountChain(target);
  for (size_t k = 1; k < sources.size(); ++k) {
    const std::vector<int16_t>& other = list.selections[sources[k]].chain;
    // OR appends the other chain's records in that chain's order after the current tail, skipping
    // those already present or beyond the target's size.
    if (!andOperation) {
      int tail = FindChainTail(target);
      int steps = 0;
      for (int r = other.empty() ? -1 : other[0]; r > 0 && r < static_cast<int>(other.size()); r = other[r]) {
        if (++steps > static_cast<int>(other.size())) break;
        if (IsRecordSelected(target, r) || r >= static_cast<int>(target.size())) continue;
        tail = AppendToChain(target, tail, r);
        ++count;
      }
    } else {
      // AND first gathers the records to drop, because unlinking during the walk would break the
      // chain[r] step. For example, target {3, 5, 8} and other {5} give gone {3, 8}, and the count
      // goes from 3 to 1.
      std::vector<int> gone;
      for (int r = target[0]; r > 0 && r < static_cast<int>(target.size()); r = target[r]) {
        if (!IsRecordSelected(other, r)) gone.push_back(r);
        if (gone.size() > target.size()) break;
      }
      for (int r : gone) {
        UnlinkFromChain(target, r);
        --count;
      }
    }
  }
  // Only the result record's count is stored here; the caller updates the list's count.
  list.selections[result].count = count;
  return count;
}

int CombineSelectionRecords(WindowHandle owner, RecordList& list, SelectionView& view,
                            std::u16string_view settingsFile, SelectionSession& session,
                            const CombineSelectDialog& dialog) {
  if (list.selectionCount <= 1) {
    ShowMessage(owner, kMsgOnlyOneSelection, kMsgKindOk, 0);
    return -1;
  }
  // With only two records, a third is added so the result can differ from both sources, and 3 is
  // saved as the setting.
  if (list.selectionCount == 2) {
    if (ShowMessage(owner, kMsgNeedThreeSelections, kMsgKindOkCancel, 0) != kIdOk) return -1;
    if (AddSelectionBuffer(list, 2) < 0) {
      ShowMessage(owner, kMsgOutOfMemory, kMsgKindOk, 0);
      return -1;
    }
    if (SaveSelectBufferNumber(settingsFile, 3) < 0) ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
  }
  CombineChoice choice;
  // The result defaults to the last record; the AND/OR choice is remembered in the session for the
  // next run.
  choice.result = list.selectionCount - 1;
  choice.andOperation = session.combineAnd;
  if (!dialog || !dialog(list, choice)) return -1;
  session.combineAnd = choice.andOperation;
  std::vector<int> sources;
  // Sources out of range or repeated are dropped, and the order they were added in is kept.
  for (int s : choice.sources)
    if (s >= 0 && s < list.selectionCount && std::find(sources.begin(), sources.end(), s) == sources.end())
      sources.push_back(s);
  if (sources.empty()) return 0;
  // When every record is a source, no record is left for the result.
  if (static_cast<int>(sources.size()) >= list.selectionCount) {
    ShowMessage(owner, kMsgAllSelectionsUsed, kMsgKindOk, 0);
    return 0;
  }
  int result = std::clamp(choice.result, 0, list.selectionCount - 1);
  // A result that is also a source is replaced by the lowest index that is not a source; for
  // example, sources {0, 2} give 1. Because sources are fewer than the records, that index is
  // always in range.
  if (std::find(sources.begin(), sources.end(), result) != sources.end()) {
    int free = 0;
    while (std::find(sources.begin(), sources.end(), free) != sources.end()) ++free;
    if (ShowFormattedMessage(owner, kMsgUseOtherSelection, LetterOf(list, free), -1, nullptr, kMsgKindOkCancel) !=
        kIdOk)
      return -1;
    result = free;
  }
  // Stores the current count first, since the result may be the current record and its count is
  // read next.
  SyncCurrentCount(list);
  if (list.selections[result].count > 0) {
    if (ShowFormattedMessage(owner, kMsgResultSelectionNotEmpty, LetterOf(list, result), -1, nullptr,
                             kMsgKindOkCancel) != kIdOk)
      return -1;
    EmptyChain(list.selections[result].chain);
    list.selections[result].count = 0;
  }
  // The result becomes current with a zero count; SetSelectedCount then takes the combined count.
  list.currentSelection = result;
  list.selectedCount = 0;
  const int count = CombineSelectionChains(list, sources, result, choice.andOperation);
  SetSelectedCount(list, view, count);
  if (count == 0) {
    ShowMessage(owner, kMsgNoMatchingRecord, kMsgKindOk, 0);
    return 0;
  }
  ShowFormattedMessage(owner, kMsgSelectionResult, LetterOf(list, result), count, nullptr, kMsgKindOk);
  return count;
}

int SetReselectOnOpen(WindowHandle owner, DatabaseState& db, bool on) {
  BlockFile& main = db.file.main;
  if (main.mode == kBlockModeReadOnly) {
    ShowFormattedMessage(owner, kMsgReadOnlyFile, main.path.c_str(), -1, nullptr, kMsgKindOk);
    return -1;
  }
  // The old flags are kept so that a failed write leaves memory matching the file.
  const uint8_t before = main.header.flags;
  if (on) {
    main.header.flags |= kMainFlagReselect;
  } else {
    main.header.flags &= static_cast<uint8_t>(~kMainFlagReselect);
  }
  // Both the header write and the flush must succeed, or the flag is put back.
  if (WriteBlockFileHeader(main) < 0 || FlushBlockFile(main) < 0) {
    main.header.flags = before;
    ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  return 0;
}

int LoadLastSessionSelection(WindowHandle owner, DatabaseState& db) {
  BlockFile saved;
  // The saved selection is read from folder/title.ext, built from the database file's folder and
  // title.
  std::u16string path = db.file.folder;
  path += u'/';
  path += db.file.title;
  path += u'.';
  path += kExtPartial;
  if (SetBlockFilePath(saved, path) < 0) return -1;
  // The loaded records are selected into the current selection record.
  return LoadPartialRecords(owner, db, saved, kPartialLoadSelect);
}

int SelectRecords(WindowHandle owner, DatabaseState& db, SelectionSession& session,
                  const SelectRecordsDialogs& dialogs) {
  if (!dialogs.chooseSource || !dialogs.chooseSource(session)) return -1;
  RecordList& list = db.list;
  const bool select = !session.deselect;
  int count = 0;
  switch (session.source) {
    case kSelectFromSearch: {
      // A missing search chooser or an answer of 0 or below cancels the command.
      const int search = dialogs.chooseSearch ? dialogs.chooseSearch() : 0;
      if (search <= 0) return -1;
      count = SelectFromSearchResult(list, search, select);
      break;
    }
    case kSelectFromPartial: {
      // The chooser names its file in the partial path; the open partial file
      // keeps that path, so it is put back before the chosen file is read.
      DatabaseFile& file = db.file;
      const std::u16string previous = file.partial.path;
      const int choice = ChoosePartialFile(owner, db, false, dialogs.choosePartial);
      const std::u16string chosen = file.partial.path;
      SetBlockFilePath(file.partial, previous);
      // A cancelled chooser returns only after the open partial file's path has been put back.
      if (choice == kPartialChooseNone) return -1;
      // The chosen file is read through its own block file, so the open partial file is left
      // untouched.
      BlockFile partial;
      if (SetBlockFilePath(partial, chosen) < 0) return -1;
      count = LoadPartialRecords(owner, db, partial, select ? kPartialLoadSelect : kPartialLoadDeselect);
      break;
    }
    default:
      // Any source value other than search or partial file goes to typed numbers.
      count = select ? SelectRecordsByNumber(list, dialogs.numbers) : DeselectRecordsByNumber(list, dialogs.numbers);
      break;
  }
  // The view is brought to the list's count on every path that got this far.
  SetSelectedCount(list, session.view, list.selectedCount);
  // A count of 0 is reported as -1, meaning there is nothing to repaint.
  return count > 0 ? count : -1;
}

}  // namespace qib
