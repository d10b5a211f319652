// The list window's commands over the selection records, replace and the bulk
// field edits, record moves, sorting and the whole-database duplicate check: each
// hands the engine its dialogs and then shows the list as the command left it.
#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <string>

#include "core/messages.h"
#include "platform/beep.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "retrieval/bulkedit.h"
#include "retrieval/duplicatecheck.h"
#include "retrieval/selection.h"
#include "retrieval/sortcommands.h"
#include "retrieval/ui/bulkeditdialogs.h"
#include "retrieval/ui/selectiondialogs.h"
#include "retrieval/ui/sortdialogs.h"
#include "retrieval/ui/verifydialogs.h"
#include "shell/commandids.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/listwindow.h"
#include "shell/searchcommands.h"
#include "shell/smalldialogs.h"
#include "storage/blockfile.h"
#include "storage/ui/partialdialogs.h"

namespace qib {
namespace {

constexpr int kHelpNumberSeries = 303;  // the number dialogs of selecting and of the sort range

// The number-entry dialog of the selection and sort commands.
NumberSeriesDialog MakeNumberSeriesDialog(QWidget* owner, ShellState& s) {
  // The closure holds s by reference, so the shell state must outlive it; message numbers become
  // the dialog's title and label.
  return [owner, &s](int titleMessage, int labelMessage, std::u16string& text) {
    return ShowGetNumSeriesDialog(owner, s, ToQString(LoadMessageText(titleMessage)),
                                  ToQString(LoadMessageText(labelMessage)), text, kHelpNumberSeries, false);
  };
}

std::u16string DecimalText(int n) {
  std::u16string text;
  // The characters of std::to_string are ASCII digits and '-', so widening each gives the same
  // text, for example -12 becomes u"-12".
  for (const char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
  return text;
}

}  // namespace

std::function<void()> MakeSelectionRecordSwitch(ShellState& s, QibFrame& frame, QWidget* owner) {
  // s and frame are held by reference and must outlive the returned function. When the dialog
  // leaves the same selection record current, nothing is recoloured or repainted.
  return [&s, &frame, owner] {
    RecordList& list = s.db.list;
    const auto help = s.folders.showHelp;
    const int before = list.currentSelection;
    SwitchSelectionRecord(ToWindowHandle(owner), list, s.selection.view, s.settingsFile(),
                          [owner, help](const RecordList& l, SelectBufferChoice& choice) {
                            return RunSetSelectBufferDialog(owner, l, choice, help);
                          });
    if (list.currentSelection == before) return;
    // The list is drawn in the colour of the selection record now current.
    s.selectColors.current = s.selectColors.colors[std::clamp(list.currentSelection, 0, 3)];
    // frame.list() may be null, in which case only the colour is updated.
    if (QibList* shown = frame.list()) shown->RepaintList();
  };
}

std::function<bool(SortState& state)> MakeSortSettingsEditor(ShellState& s, QWidget* owner) {
  return [&s, owner](SortState& state) {
    const auto help = s.folders.showHelp;
    const SetSortDialog dialog = [owner, help](SortState& sort, bool headerMode, bool& autoSave, int& rangeChoice) {
      return RunSetSortDialog(owner, sort, headerMode, autoSave, rangeChoice, help);
    };
    // The editor reports true only when EditSortSettings returns 1.
    return EditSortSettings(ToWindowHandle(owner), s.db, s.sortCommands, state, dialog) == 1;
  };
}

// ---- selecting by keys and clicks ------------------------------------------------------------

void QibList::ToggleSelectionAt(int row, bool notify) {
  RecordList& list = state_.db.list;
  // A row outside 1..rowCount, or an empty current selection chain, only beeps.
  if (row < 1 || row > rowCount() || list.CurrentChain().empty()) {
    BeepIfEnabled();
    return;
  }
  ToggleRecordSelection(list, row);
  SetSelectedCount(list, state_.selection.view, list.selectedCount);
  InvalidateRow(row, true);
  // The record window is told the cursor's current row, which need not be the toggled row.
  if (notify) frame_.NotifyRecordWindowRow(state_.cursor.currentRow);
}

void QibList::ExtendSelectionTo(int row) {
  RecordList& list = state_.db.list;
  if (row < 1 || row > rowCount() || list.CurrentChain().empty()) return;
  // Extending onto a row already selected only beeps.
  if (IsRecordSelected(list.CurrentChain(), list.order[row])) {
    BeepIfEnabled();
    return;
  }
  // The range starts at the nearest selected row above. For example, with row 3 selected, a click
  // on row 7 selects rows 3..7; with none selected above, it selects 1..7.
  int from = row - 1;
  while (from >= 1 && !IsRecordSelected(list.CurrentChain(), list.order[from])) --from;
  if (from < 1) from = 1;
  // The count and the repaint are updated only when the range selection reports a positive result.
  if (SelectRecordRange(list, from, row, true, false) > 0) {
    SetSelectedCount(list, state_.selection.view, list.selectedCount);
    viewport()->update();
    frame_.NotifyRecordWindowRow(state_.cursor.currentRow);
  }
}

void QibList::NotifyMoveTarget(int row) {
  // Rows are forwarded only while the modeless move dialog is open.
  if (frame_.modelessKind() != kModelessMove) return;
  if (auto* move = qobject_cast<QibMoveDialog*>(frame_.modeless())) move->SetTarget(row);
}

void QibList::AfterListChanged(int row) {
  // The cached row buffer is dropped because rows may now map to other records. The row is clamped
  // to 1..rowCount, or to 0 for an empty list.
  ForgetRowBuffer();
  ResetListScrollRange();
  GoToRow(std::clamp(row, rowCount() > 0 ? 1 : 0, rowCount()));
  RepaintList();
}

// ---- selection records ---------------------------------------------------------------------------

void QibList::SelectionCommand(int id) {
  ShellState& s = state_;
  RecordList& list = s.db.list;
  SelectionView& view = s.selection.view;
  const auto help = s.folders.showHelp;
  // The current record and its selection state are captured before the command, so the record
  // window is told only when that state changes.
  const int current = s.cursor.currentRow;
  const int record = current >= 1 && current <= rowCount() ? list.order[current] : 0;
  const bool wasSelected = record > 0 && IsRecordSelected(list.CurrentChain(), record);
  const int before = list.currentSelection;
  switch (id) {
    case kCmdSelect:
      // The current row is toggled without notifying the record window; that is left to the
      // caller.
      if (rowCount() > 0) ToggleSelectionAt(current);
      return;
    case kCmdCompoundSelect: {
      s.folders.helpContextId = kHelpSelectCommand;
      SelectRecordsDialogs dialogs;
      dialogs.chooseSource = [this, &list, help](SelectionSession& session) {
        return RunSelectDialog(this, list, session, help);
      };
      dialogs.chooseSearch = [this, &s] { return ChooseSearchForSelection(s, frame_, this); };
      dialogs.choosePartial = MakePartialFileChooser(handle());
      dialogs.numbers = MakeNumberSeriesDialog(this, s);
      SelectRecords(handle(), s.db, s.selection, dialogs);
      break;
    }
    case kCmdRestoreSelection: {
      bool on = (s.db.file.main.header.flags & kMainFlagReselect) != 0;
      bool loadNow = false;
      // A cancelled dialog or a failed flag write returns before any repaint; loadNow also reloads
      // the last session's selection and its count.
      if (!RunSelRestoreDialog(this, on, loadNow, help)) return;
      if (SetReselectOnOpen(handle(), s.db, on) < 0) return;
      if (loadNow) {
        LoadLastSessionSelection(handle(), s.db);
        SetSelectedCount(list, view, list.selectedCount);
      }
      break;
    }
    case kCmdInvertSelection:
      InvertSelection(handle(), list, view);
      break;
    case kCmdSelectAll:
      SelectAllRecords(handle(), list, view);
      break;
    case kCmdCombineSelections:
      CombineSelectionRecords(handle(), list, view, s.settingsFile(), s.selection,
                              [this, help](const RecordList& l, CombineChoice& choice) {
                                return RunCombineSelectDialog(this, l, choice, help);
                              });
      break;
    case kCmdSelectionDialog:
      SwitchSelectionRecord(handle(), list, view, s.settingsFile(),
                            [this, help](const RecordList& l, SelectBufferChoice& choice) {
                              return RunSetSelectBufferDialog(this, l, choice, help);
                            });
      break;
    case kCmdNextSelection:
      // A failed step returns without repaint or notification.
      if (NextSelectionRecord(list, view) < 0) return;
      break;
    case kCmdClearSelection:
      ClearSelection(handle(), list, view);
      break;
    default:
      return;
  }
  // The list is drawn in the colour of the selection record now current.
  if (list.currentSelection != before) s.selectColors.current = s.selectColors.colors[list.currentSelection];
  RepaintList();
  const bool isSelected = record > 0 && IsRecordSelected(list.CurrentChain(), record);
  // After kCmdNextSelection the record window is always told the current row.
  if (isSelected != wasSelected || id == kCmdNextSelection) frame_.NotifyRecordWindowRow(current);
}

// ---- replace and bulk edits -------------------------------------------------------------------------

void QibList::BulkEditCommand(int id) {
  ShellState& s = state_;
  // The record being edited is saved first, so the bulk change works on stored records.
  frame_.RequestRecordSave();
  const auto help = s.folders.showHelp;
  // The display font is built once and copied into each dialog closure.
  const QFont font = MakeDisplayFont(s.displayFont);
  // The engine receives enable to switch the main windows off and back on around its run.
  const auto enable = [this](bool on) { frame_.EnableMainWindows(on, true); };
  if (id == kCmdReplace) {
    ReplaceDialogs dialogs;
    dialogs.massChangeWarning = [this, help] {
      constexpr int kHelpReplaceWarning = 378;
      return ShowMassChangeWarning(this, kHelpReplaceWarning, help) == 1;
    };
    const CharacterTableChoice table = MakeCharacterTableChoice(s, frame_, this);
    dialogs.replace = [this, font, help, table](ReplaceState& state) {
      return RunReplaceDialog(this, state, font, help, table);
    };
    dialogs.confirm = [this, help](const ReplaceState& state, int found) {
      return RunReplaceCheckDialog(this, state, found, help);
    };
    dialogs.enableMainWindows = enable;
    ReplaceInRecords(handle(), s.db, s.replace, s.search.memory.request, MakeSearchMemoryLink(s), dialogs);
  } else {
    BulkEditDialogs dialogs;
    dialogs.massChangeWarning = [this, help](int topic) { return ShowMassChangeWarning(this, topic, help) == 1; };
    RecordList& list = s.db.list;
    // Field move uses the transfer dialog and TransferFieldsOfSelection; every other id uses the
    // modify dialog and WriteStringToSelection.
    if (id == kCmdFieldMove) {
      dialogs.edit = [this, &list, help](BulkEditState& state) { return RunTransferDialog(this, list, state, help); };
    } else {
      const CharacterTableChoice table = MakeCharacterTableChoice(s, frame_, this);
      dialogs.edit = [this, &list, font, help, table](BulkEditState& state) {
        return RunModifyDialog(this, list, state, font, help, table);
      };
    }
    dialogs.enableMainWindows = enable;
    if (id == kCmdFieldMove) {
      TransferFieldsOfSelection(handle(), s.db, s.bulkEdit, dialogs);
    } else {
      WriteStringToSelection(handle(), s.db, s.bulkEdit, dialogs);
    }
  }
  // The row buffer is dropped because record contents may have changed under it.
  ForgetRowBuffer();
  RepaintList();
  frame_.NotifyRecordWindowRow(s.cursor.currentRow);
}

// ---- moves ----------------------------------------------------------------------------------------------

void QibList::MoveCommand(int id) {
  ShellState& s = state_;
  frame_.RequestRecordSave();
  if (id == kCmdSelectedToTop) {
    // The record at the current row is remembered, so the cursor can follow it to its new row
    // through positions.
    const int current = s.cursor.currentRow;
    const int record = current >= 1 && current <= rowCount() ? s.db.list.order[current] : 0;
    if (MoveSelectedRecordsToTop(handle(), s.db) < 0) return;
    // In partial mode the move marks the partial file changed.
    if (s.partialMode()) s.db.file.changeFlags |= kDbPartialChanged;
    AfterListChanged(record > 0 ? s.db.list.positions[record] : 1);
    return;
  }
  // No second move dialog opens, and none opens on an empty list; any other modeless dialog is
  // closed first.
  if (frame_.modelessKind() == kModelessMove || rowCount() < 1) return;
  frame_.CloseModeless();
  // The QPointer makes the move callback do nothing once the list is destroyed.
  QPointer<QibList> self(this);
  auto* move = new QibMoveDialog(&frame_, std::max<int>(1, s.cursor.currentRow),
                                 [self](int from, int to) {
                                   if (!self) return;
                                   ShellState& st = self->state_;
                                   // A zero result means nothing moved, so the flags and the
                                   // cursor are left alone.
                                   if (MoveRecordInListOrder(st.db.list, from, to) == 0) return;
                                   st.db.order.sort.listSorted = 1;
                                   if (st.partialMode()) st.db.file.changeFlags |= kDbPartialChanged;
                                   self->ForgetRowBuffer();
                                   self->SetCurrentRow(std::min(to, self->rowCount()), kRowNotify);
                                 },
                                 s.folders.showHelp);
  // The frame forgets the dialog only if it is still the current modeless one.
  connect(move, &QDialog::finished, this, [this, move] {
    if (frame_.modeless() == move) frame_.SetModeless(nullptr, 0);
    RepaintList();
  });
  frame_.SetModeless(move, kModelessMove);
  move->show();
  setFocus();  // the list keeps the focus: moving in it chooses the target
}

// ---- sorting ----------------------------------------------------------------------------------------------

void QibList::SortCommand(int id) {
  ShellState& s = state_;
  RecordList& list = s.db.list;
  const int current = s.cursor.currentRow;
  const int record = current >= 1 && current <= rowCount() ? list.order[current] : 0;
  if (id == kCmdClearSort) {
    // Clearing the sort neither saves the record nor opens dialogs; the list is redrawn only when
    // ClearSortOrder returns 1.
    if (ClearSortOrder(handle(), s.db, s.sortCommands, true) == 1) AfterListChanged(record > 0 ? list.positions[record] : 1);
    return;
  }
  frame_.RequestRecordSave();
  if (rowCount() == 0) return;
  const auto help = s.folders.showHelp;
  const SetSortDialog dialog = [this, help](SortState& sort, bool headerMode, bool& autoSave, int& rangeChoice) {
    return RunSetSortDialog(this, sort, headerMode, autoSave, rangeChoice, help);
  };
  // Only a result of 1 from the sort dialog goes on to sort.
  if (ShowSetSortDialog(handle(), s.db, s.sortCommands, std::max(current, 1), dialog, MakeNumberSeriesDialog(this, s),
                        s.settingsFile()) != 1)
    return;
  SortOptions options;
  options.settingsFile = s.settingsFile();
  options.groups = &s.groups;
  // The main windows are disabled for the length of the sort and enabled again after it.
  frame_.EnableMainWindows(false, true);
  RunInteractiveSort(handle(), s.db, s.db.buffers->scratch, s.sortKeys, options);
  frame_.EnableMainWindows(true, true);
  // A record whose position is 0 after sorting sends the cursor to row 1.
  AfterListChanged(record > 0 && list.positions[record] != 0 ? list.positions[record] : 1);
}

void QibList::SortByColumn(int slot, const std::array<int, 3>& keys) {
  ShellState& s = state_;
  if (slot < 0 || slot >= kColumnSlotCount || keys[0] < 0) return;
  // Each slot keeps its own sort descriptor between clicks.
  SortState& descriptor = headerSorts_[static_cast<std::size_t>(slot)];
  bool same = true;
  for (int k = 0; k < 3; ++k) {
    // Negative keys are stored as kSortKeyNothing. When all three match the stored keys, the
    // reverse bits are kept for the next run.
    const int row = keys[static_cast<std::size_t>(k)] < 0 ? kSortKeyNothing : keys[static_cast<std::size_t>(k)];
    if (descriptor.keyRows[k] != row) same = false;
    descriptor.keyRows[k] = static_cast<int16_t>(row);
  }
  if (!same) descriptor.reverseBits = 0;  // new keys start in their own direction
  const SortWarningDialog warning = [this](bool& suppress) { return RunSortWarningDialog(this, suppress); };
  // A negative answer cancels; an answer of 1 is passed on to the sort as a flag.
  const int warned = ShowSortWarning(s.sortCommands, rowCount(), warning);
  if (warned < 0) return;
  frame_.RequestRecordSave();
  if (rowCount() == 0) return;
  RecordList& list = s.db.list;
  const int current = s.cursor.currentRow;
  const int record = current >= 1 && current <= rowCount() ? list.order[current] : 0;
  SortOptions options;
  options.settingsFile = s.settingsFile();
  options.groups = &s.groups;
  RunSortWithSettings(handle(), s.db, s.db.buffers->scratch, s.sortKeys, options, descriptor, warned == 1);
  if (s.partialMode()) s.db.file.changeFlags |= kDbPartialChanged;
  AfterListChanged(record > 0 && list.positions[record] != 0 ? list.positions[record] : 1);
  frame_.NotifyRecordWindowRow(s.cursor.currentRow);
  setFocus();
}

void QibList::ToggleNumberOrder() {
  ShellState& s = state_;
  frame_.RequestRecordSave();
  if (rowCount() == 0) return;
  RecordList& list = s.db.list;
  const int current = s.cursor.currentRow;
  const int record = current >= 1 && current <= rowCount() ? list.order[current] : 0;
  // The cursor then follows the current record to its new row, or goes to row 1 when the record
  // has no position.
  ToggleRecordNumberOrder(handle(), s.db, s.sortCommands);
  AfterListChanged(record > 0 && list.positions[record] != 0 ? list.positions[record] : 1);
  frame_.NotifyRecordWindowRow(s.cursor.currentRow);
}

// ---- the duplicate check ------------------------------------------------------------------------------------

void QibList::DuplicateCheckCommand() {
  ShellState& s = state_;
  frame_.RequestRecordSave();
  // The check is refused with a message in partial mode.
  if (s.partialMode()) {
    ShowMessage(handle(), kMsgNotInPartialMode, kMsgKindOk, 0);
    return;
  }
  SearchNumbersHold hold;  // from the room made to the commit, the new bit is this check's
  SearchMemory& memory = s.search.memory;
  // Room is made first, so the bit is taken for search number count + 1.
  MakeSearchRoom(memory, s.db.list);
  const uint16_t bit = SearchBit(memory.request.count + 1);
  const auto help = s.folders.showHelp;
  const VerifyAllDialog dialog = [help](WindowHandle owner, DatabaseState& db, int left, int right) {
    return ShowVerifyAllDialog(owner, db, left, right, help);
  };
  // The scratch buffer starts as a copy of the edit buffer before the check uses it.
  s.db.buffers->scratch = s.db.buffers->edit;
  int pairs = 0;
  int marked = 0;
  const int deleted = CheckAllDuplicates(handle(), s.db, bit, dialog, pairs, marked);
  // When records were deleted, the edit buffer's change flag is cleared and the row is clamped to
  // the shortened list.
  if (deleted > 0) {
    s.db.buffers->edit.changed = 0;
    AfterListChanged(std::min<int>(s.cursor.currentRow, rowCount()));
    frame_.NotifyRecordWindowRow(s.cursor.currentRow);
  }
  // A failed check, or one that found no pairs, only repaints.
  if (deleted < 0 || pairs == 0) {
    RepaintList();
    return;
  }
  const std::u16string count = DecimalText(pairs);
  const int answer =
      ShowFormattedMessage(handle(), kMsgPossibleDuplicatesFound, count.c_str(), -1, nullptr, kMsgKindOkCancel);
  // The marked records are remembered whatever the answer; OK also shows them.
  memory.request.target = kSearchTargetDuplicates;
  memory.request.narrowing = 0;
  memory.request.hits = marked;
  const int number = CommitSearchResult(memory);
  RepaintList();
  // Only OK, with a positive committed number, shows that search and moves to its row.
  if (answer == kIdOk && number > 0) {
    const int row = ShowCommittedSearch(s, frame_, this, number);
    if (row > 0) GoToRow(row);
    RepaintList();
  }
}

}  // namespace qib
