// The search commands of the list and record windows over the search tools.
#include "shell/searchcommands.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>

#include "core/messageids.h"
#include "core/messages.h"
#include "core/ui/chartabledialog.h"
#include "platform/beep.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "retrieval/ui/searchdialogs.h"
#include "shell/commandids.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/listbrushes.h"
#include "shell/listlayout.h"
#include "shell/listwindow.h"
#include "shell/record.h"

namespace qib {
namespace {

// dynamic_cast gives null both when no record window is open and when the frame's window is
// another RecordWindowBase kind; callers then fall back to the list.
QibRecord* RecordWindowOf(QibFrame& frame) { return dynamic_cast<QibRecord*>(frame.recordWindow()); }

// The context points into s.search and s.db, and its hooks hold `tools` and `frame` by reference
// but `host` by copy, so it is usable only while the shell state and frame live.
FindRunContext MakeFindContext(ShellState& s, QibFrame& frame, const SearchToolHost& host,
                               std::function<void()> commitAndShow) {
  SearchToolsState& tools = s.search;
  FindRunContext context;
  context.owner = ToWindowHandle(host.owner);
  context.database = &s.db;
  context.memory = &tools.memory;
  context.pickerMemory = &tools.picker;
  context.screen = &tools.findInScreen;
  context.settingsFile = s.settingsFile();
  context.hooks.dialog = [host, &tools](int which, FindDialogAnswer& answer) {
    return ShowFindDialogWindow(host, which, tools.memory, answer);
  };
  context.hooks.picker = MakeIndexPickerDialog(host, tools.memory);
  // The find run calls this when a search is finished, so the commit and its result dialog happen
  // inside the find loop.
  context.hooks.commitAndShow = std::move(commitAndShow);
  context.hooks.enableMainWindows = [&frame](bool enable) { frame.EnableMainWindows(enable, true); };
  // The override cursor stacks, so each call with true must be paired with one with false, or the
  // wait cursor stays.
  context.hooks.waitCursor = [](bool on) {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  };
  return context;
}

// What the user chose in QibSearchResult for a committed search: the list (1)
// gives the row chosen in it, the guide (2) opens the search guide.
int FollowResultChoice(ShellState& s, QibFrame& frame, const SearchToolHost& host, int choice) {
  SearchMemory& memory = s.search.memory;
  // Choice 1 returns the row chosen in the record list of the current request; choice 2 and any
  // other value return 0.
  if (choice == 1)
    return ShowRecordListDialog(host, s.db, memory, s.search.recordLists, s.selection.view, memory.request.current);
  if (choice == 2) {
    // The guide gets a host of its own over the record window, not the caller's owner, even when
    // the list started the command.
    SearchToolHost guideHost = MakeSearchToolHost(s, frame, frame.recordWindow());
    OpenSearchGuide(guideHost, s.db, memory);
  }
  return 0;
}

// Command 96: the finished search is committed and its result shown.
int CommitAndShow(ShellState& s, QibFrame& frame, const SearchToolHost& host, bool guideAllowed) {
  SearchMemory& memory = s.search.memory;
  // The result dialog is shown for the number ShowNewSearchResult gives the new search; the user's
  // choice there then decides the row.
  const int choice = ShowNewSearchResult(
      memory, [&](int number) { return ShowSearchResultDialog(host, memory, number, guideAllowed); });
  return FollowResultChoice(s, frame, host, choice);
}

int StepHit(ShellState& s, QWidget* owner, int row, int direction) {
  SearchMemory& memory = s.search.memory;
  // With no remembered search there is nothing to step through, so the message is shown and 0
  // means no move.
  if (memory.request.count <= 0) {
    ShowMessage(ToWindowHandle(owner), kMsgNoSearchYet, kMsgKindOk, 0);
    return 0;
  }
  const int position = StepSearchHit(s.db.list, memory, row, direction);
  // A position below 1 means no further hit in that direction; the user hears a beep and the row
  // stays.
  if (position < 1) {
    BeepIfEnabled();
    return 0;
  }
  return position;
}

}  // namespace

// Every lambda holds `s` and `frame` by reference, so the host must not outlive either of them.
SearchToolHost MakeSearchToolHost(ShellState& s, QibFrame& frame, QWidget* owner) {
  SearchToolHost host;
  host.owner = owner;
  host.showHelp = [&frame](int topic) { frame.ShowHelp(topic); };
  host.modeless = [&frame] { return frame.modeless(); };
  host.modelessKind = [&frame] { return frame.modelessKind(); };
  host.setModeless = [&frame](QWidget* window, int kind) { frame.SetModeless(window, kind); };
  host.closeModeless = [&frame] { frame.CloseModeless(); };
  host.enableMainWindows = [&frame](bool enable, bool alsoFrame) { frame.EnableMainWindows(enable, alsoFrame); };
  host.recordCommand = [&frame](int id, int arg) {
    if (RecordWindowBase* record = frame.recordWindow()) record->onCommand(id, arg);
  };
  host.listCommand = [&frame](int id, int arg) {
    if (QibList* list = frame.list()) list->onCommand(id, arg);
  };
  host.currentRow = [&frame, &s] {
    // The record window's own row wins over the list cursor, since the window can show a row other
    // than the list's.
    if (QibRecord* record = RecordWindowOf(frame)) return record->currentRow();
    return static_cast<int>(s.cursor.currentRow);
  };
  host.fieldEditor = [&frame](int editor) -> QWidget* {
    QibRecord* record = RecordWindowOf(frame);
    // Only editor numbers 1 to kFindEditorCount reach the record window; others, or no record
    // window, give null.
    return record != nullptr && editor >= 1 && editor <= kFindEditorCount ? record->GetFieldEditWindow(editor)
                                                                           : nullptr;
  };
  host.shownRecord = [&frame] {
    QibRecord* record = RecordWindowOf(frame);
    return record != nullptr ? record->CurrentRecordNumber() : 0;
  };
  host.columns = [&s] {
    std::vector<std::pair<int, int>> columns;
    // Offsets are taken from slot 1, which is skipped like slot 0 is; for example slot 1 at x 40
    // and slot 2 at x 120 give (0, width 1) and (80, width 2).
    const int left = s.view.columns[1].x;
    for (int slot = 1; slot < kColumnSlotCount; ++slot)
      columns.push_back({s.view.columns[slot].x - left, s.view.columns[slot].width});
    return columns;
  };
  host.columnText = [&s](int position, int slot) {
    std::u16string text;
    // Out-of-range slots and slots with kind code 0 give empty text, never a lookup.
    if (slot < 1 || slot >= kColumnSlotCount) return text;
    const ListColumn& column = s.view.columns[slot];
    if (column.kindCode == 0) return text;
    GetListColumnText(s.db, position, column.kindCode, column.maxLength, &s.groups, text);
    return text;
  };
  host.dragRecordOut = [&frame, &s](int position) {
    QibList* list = frame.list();
    // Both transfer hooks and the list are needed; without any of them the drag is silently
    // skipped.
    if (list == nullptr || !s.transferCurrentRecord || !s.receiveRecord) return;
    // The record is the list's current row for the drag; the old row comes back.
    const int old = s.cursor.currentRow;
    // The row is moved silently, so the list neither scrolls nor repaints, and is put back before
    // any early return.
    list->SetCurrentRow(position, kRowSilent);
    const std::u16string text = s.transferCurrentRecord();
    list->SetCurrentRow(old, kRowSilent);
    // An empty transfer starts no drag.
    if (text.empty()) return;
    const QString qtext = ToQString(text);
    auto* data = new QMimeData;
    // The MIME data carries the record as UTF-8 under the record type, and the same text as plain
    // text for other drop targets.
    data->setData(kRecordTransferMime, qtext.toUtf8());
    data->setText(qtext);
    auto* drag = new QDrag(list);
    drag->setMimeData(data);
    // exec runs until the drop ends; the drag is parented to the list, which owns it afterwards.
    drag->exec(Qt::CopyAction);
  };
  host.repaintList = [&frame] {
    if (QibList* list = frame.list()) list->RepaintList();
  };
  host.selectionBrush = [&s] { return EnsureListBrushes(s).selection; };
  host.switchSelectionRecord = MakeSelectionRecordSwitch(s, frame, owner);
  host.editSortSettings = MakeSortSettingsEditor(s, owner);
  host.characterTable = MakeCharacterTableChoice(s, frame, owner);
  host.sortState = &s.db.order.sort;
  host.sortOptions = [&s] {
    SortOptions options;
    options.settingsFile = s.settingsFile();
    options.groups = &s.groups;
    return options;
  };
  host.displayFont = MakeDisplayFont(s.displayFont);
  return host;
}

void ListSearchCommand(QibList& list, ShellState& s, QibFrame& frame, int id) {
  SearchToolsState& tools = s.search;
  SearchMemory& memory = tools.memory;
  const SearchToolHost host = MakeSearchToolHost(s, frame, &list);
  // Rows of 0 or less are ignored, so a dialog closed with no choice leaves the list where it was.
  const auto goTo = [&list](int row) {
    if (row > 0) list.GoToRow(row);
  };
  switch (id) {
    case kCmdNextFound:
    case kCmdPreviousFound:
      // The record frame's save is requested before the list cursor can move away from the edited
      // record.
      frame.RequestRecordSave();
      if (list.rowCount() < 1) break;
      goTo(StepHit(s, &list, s.cursor.currentRow, id == kCmdNextFound ? 1 : -1));
      break;
    case kCmdSearchResults: {
      const int n = ShowSearchResults(host, memory, kSearchListView);
      // The record list opens only when a search was chosen and could be made current.
      if (n > 0 && SetCurrentSearchNumber(memory, n) == 1)
        goTo(ShowRecordListDialog(host, s.db, memory, tools.recordLists, s.selection.view, n));
      list.RepaintList();
      break;
    }
    case kCmdFind:
    case kCmdCompoundFind: {
      frame.RequestRecordSave();
      if (list.rowCount() < 1) break;
      int chosen = 0;
      FindRunContext context = MakeFindContext(s, frame, host, [&] { chosen = CommitAndShow(s, frame, host, false); });
      // ShowFindDialog returning 1 shows the dialog again; each commit overwrites `chosen`, so
      // only the last committed search's row is followed.
      while (ShowFindDialog(context, id == kCmdFind ? kFindIndexDialog : kFindExpressionDialog) == 1) {
      }
      goTo(chosen);
      list.RepaintList();
      break;
    }
    case kCmdCommitSearch:
      goTo(CommitAndShow(s, frame, host, false));
      list.RepaintList();
      break;
    case kCmdCombineSearches:
      // A positive result means a new combined search was made; it is committed and shown like
      // command 96.
      if (CombineSearches(ToWindowHandle(&list), memory, s.db.list, tools.combineKind,
                          MakeCombineDialog(host, memory)) > 0) {
        goTo(CommitAndShow(s, frame, host, false));
      }
      list.RepaintList();
      break;
    case kCmdClearSearches:
      ClearSearchMemory(ToWindowHandle(&list), memory, s.db.list);
      list.RepaintList();
      break;
    case kCmdSelectedList:
      goTo(ShowRecordListDialog(host, s.db, memory, tools.recordLists, s.selection.view, 0));
      list.RepaintList();
      break;
    case kCmdIndexListUp:
      frame.RequestRecordSave();
      // The list-up neither moves the list nor repaints it.
      ListUpIndex(ToWindowHandle(&list), s.db, s.folders, tools.listing, MakeIndexListUpDialogs(host));
      break;
    default: break;
  }
}

int RecordSearchCommand(ShellState& s, QibFrame& frame, QWidget* owner, int id, int row) {
  SearchToolsState& tools = s.search;
  SearchMemory& memory = tools.memory;
  const SearchToolHost host = MakeSearchToolHost(s, frame, owner);
  switch (id) {
    case kCmdNextFound:
    // Unlike the list, the step starts from the record window's row and the position is returned
    // for the window to show.
    case kCmdPreviousFound: return StepHit(s, owner, row, id == kCmdNextFound ? 1 : -1);
    case kCmdFindInScreen: ShowFindInScreen(host, tools.findInScreen); return 0;
    case kCmdSearchResults: {
      const int n = ShowSearchResults(host, memory, kSearchListView);
      if (n < 1 || SetCurrentSearchNumber(memory, n) != 1) return 0;
      return ShowRecordListDialog(host, s.db, memory, tools.recordLists, s.selection.view, n);
    }
    case kCmdFind:
    case kCmdCompoundFind: {
      int chosen = 0;
      // The record window passes true, so its result dialog offers the search guide; the list
      // passes false.
      FindRunContext context = MakeFindContext(s, frame, host, [&] { chosen = CommitAndShow(s, frame, host, true); });
      while (ShowFindDialog(context, id == kCmdFind ? kFindIndexDialog : kFindExpressionDialog) == 1) {
      }
      // The find loop may have changed the remembered searches, so the open record list is
      // invalidated and the list repainted before the row is returned.
      InvalidateRecordListDialog();
      if (QibList* list = frame.list()) list->RepaintList();
      return chosen;
    }
    case kCmdCommitSearch: return CommitAndShow(s, frame, host, true);
    case kCmdSearchGuide:
      // The search guide needs a remembered search, and the selection guide below needs selected
      // records; each otherwise shows its message and returns 0.
      if (memory.request.count <= 0) {
        ShowMessage(ToWindowHandle(owner), kMsgNoSearchYet, kMsgKindOk, 0);
        return 0;
      }
      OpenSearchGuide(host, s.db, memory);
      return 0;
    case kCmdSelectionGuide:
      if (s.db.list.selectedCount <= 0) {
        ShowMessage(ToWindowHandle(owner), kMsgNoSelectedRecords, kMsgKindOk, 0);
        return 0;
      }
      OpenSelectGuide(host, s.db);
      return 0;
    default: return 0;
  }
}

CharacterTableChoice MakeCharacterTableChoice(ShellState& s, QibFrame& frame, QWidget* owner) {
  // The request is built on each call, so the current settings folder and display font are used;
  // `owner` is held by value, `s` and `frame` by reference.
  return [&s, &frame, owner] {
    CharTableRequest request;
    request.tablePath = CharTablePath(s.folders.settingsFolder);
    request.settingsFile = s.settingsFile();
    request.font = MakeDisplayFont(s.displayFont);
    request.showHelp = [&frame](int topic) { frame.ShowHelp(topic); };
    return ShowCharTable(owner, request);
  };
}

SearchMemoryLink MakeSearchMemoryLink(ShellState& s) {
  SearchMemoryLink link;
  link.makeRoom = [&s] { MakeSearchRoom(s.search.memory, s.db.list); };
  link.commit = [&s](int hits) {
    // The hit count is stored in the current request before CommitSearchResult reads it.
    s.search.memory.request.hits = hits;
    CommitSearchResult(s.search.memory);
  };
  return link;
}

int ShowCommittedSearch(ShellState& s, QibFrame& frame, QWidget* owner, int number) {
  const SearchToolHost host = MakeSearchToolHost(s, frame, owner);
  // The guide button is off here, so the user's choice can only be the record list, whose row is
  // returned.
  return FollowResultChoice(s, frame, host, ShowSearchResultDialog(host, s.search.memory, number, false));
}

int ChooseSearchForSelection(ShellState& s, QibFrame& frame, QWidget* owner) {
  return ShowSearchResults(MakeSearchToolHost(s, frame, owner), s.search.memory, kSearchListSelect);
}

void RefreshSearchTools(QibFrame& frame) {
  const int kind = frame.modelessKind();
  // Only the two guide kinds are refreshed; any other modeless window is left alone.
  if (kind == kModelessSearchGuide || kind == kModelessSelectGuide) RefreshGuideWindow(frame.modeless());
}

void ResetSearchTools(ShellState& s, int generation) {
  SearchToolsState& tools = s.search;
  // The target and the histories are read once in a run, at its first open.
  const bool first = !tools.historiesRead;
  InitSearchState(tools.memory, s.settingsFile(), !first);
  if (first) tools.historiesRead = true;
  ResetFindInScreen(tools.findInScreen);
  // The selected-records list starts again at its first row.
  s.selection.view = SelectionView{};
}

}  // namespace qib
