// The runs behind the find, result, search list and guide dialogs.
#include "retrieval/findrun.h"

#include <algorithm>

#include "core/messageids.h"
#include "core/messages.h"
#include "platform/progress.h"
#include "retrieval/selection.h"
#include "storage/database.h"

namespace qib {
namespace {

// The whole buffer is zero-filled first, so the copy always ends in a terminator and no part of an
// earlier, longer text stays behind it. At most capacity - 1 units are copied, so capacity must be
// at least 1. For example, capacity 4 and "abcdef" leave "abc" followed by a zero.
void SetRequestText(char16_t* destination, size_t capacity, std::u16string_view text) {
  std::fill(destination, destination + capacity, u'\0');
  std::copy_n(text.data(), std::min(text.size(), capacity - 1), destination);
}

}  // namespace

// The main windows are disabled and the wait cursor is shown before the search, and both are
// undone in reverse order afterwards. The progress window opens only when listLength is above
// kProgressAboveRecords: 1001 listed records show it, 1000 do not.
int RunSearchWithProgress(FindRunContext& context) {
  DatabaseState& database = *context.database;
  SearchMemory& memory = *context.memory;
  const FindRunHooks& hooks = context.hooks;
  if (hooks.enableMainWindows) hooks.enableMainWindows(false);
  if (hooks.waitCursor) hooks.waitCursor(true);
  std::unique_ptr<ProgressWindow> progress;
  if (database.list.listLength > kProgressAboveRecords)
    progress = OpenProgressWindow(context.owner, LoadMessageText(kMsgSearching));
  // Room is made right before the bit is taken.
  MakeSearchRoom(memory, database.list);
  const int hits = RunExpressionSearch(context.owner, database, database.buffers->scratch, memory.request,
                                       memory.choice, progress.get());
  // Resetting the pointer closes the progress window before the cursor and the main windows come
  // back.
  progress.reset();
  if (hooks.waitCursor) hooks.waitCursor(false);
  if (hooks.enableMainWindows) hooks.enableMainWindows(true);
  return hits;
}

int RunFindAnswer(FindRunContext& context, int which, const FindDialogAnswer& answer) {
  SearchMemory& memory = *context.memory;
  SearchRequest& request = memory.request;
  // The text is cut once here, so the request text, the display text and both histories all see
  // the same cut text.
  const std::u16string text = answer.text.substr(0, kSearchDescriptionLength);
  SetRequestText(request.text, kSearchTextCapacity, text);
  request.narrowing = answer.narrowing;
  request.caseSensitive = answer.caseSensitive;
  request.wholeWord = answer.wholeWord;
  int hits = -1;
  if (which == kFindIndexDialog) {
    SetRequestText(request.display, kSearchDisplayCapacity, text);
    if (!text.empty()) {
      PushSearchHistory(memory.indexHistory, text);
      // The find-in-screen history is fed only when a screen state is attached to the context.
      if (context.screen != nullptr) PushSearchHistory(context.screen->history, text);
    }
    request.target = answer.target;
    // lastSavedTarget holds what was last written, so the settings file is written only when the
    // target changes between runs.
    if (answer.target != memory.lastSavedTarget) {
      SaveSearchTarget(context.settingsFile, answer.target);
      memory.lastSavedTarget = answer.target;
    }
    // For the index target the case and whole-word flags are cleared, because the keyword picker
    // compares keys ignoring case.
    if (answer.target == kSearchTargetIndex) {
      request.caseSensitive = 0;
      request.wholeWord = 0;
      // When the context has no picker memory, this function-level object holds what the picker
      // remembers. It lives across runs and is shared by every such call.
      static IndexPickerMemory unused;
      hits = PickIndexKeywords(context.owner, *context.database, memory,
                               context.pickerMemory ? *context.pickerMemory : unused, context.hooks.picker);
    } else {
      // The all-fields form rewrites request.text in place before the search reads it.
      ExpandAllFieldsQuery(request.text);
      hits = RunSearchWithProgress(context);
    }
  } else {
    // The expression text is pushed even when it is empty, unlike the index branch.
    PushSearchHistory(memory.searchHistory, text);
    request.target = kSearchTargetExpression;
    hits = RunSearchWithProgress(context);
  }
  // The stored hits drive ShowNewSearchResult: a negative value there means nothing to commit.
  request.hits = hits;
  if (hits > 0) {
    if (context.hooks.commitAndShow) context.hooks.commitAndShow();
    return 0;
  }
  // Only a search that ran and found nothing asks whether to search again. A negative result
  // returns 0 without a message.
  if (hits == 0 &&
      ShowMessage(context.owner, kMsgNotFoundSearchAgain, kMsgKindYesNo, 0) == kIdYes)
    return 1;
  return 0;
}

int ShowFindDialog(FindRunContext& context, int which) {
  SearchNumbersHold hold;  // a remote search would take the bit this one runs in
  SearchMemory& memory = *context.memory;
  RecordList& list = context.database->list;
  // Setting -1 before the dialog means that a Cancel leaves ShowNewSearchResult nothing to commit.
  memory.request.hits = -1;
  MakeSearchRoom(memory, list);
  FindDialogAnswer answer;
  int again = 0;
  if (context.hooks.dialog && context.hooks.dialog(which, answer)) again = RunFindAnswer(context, which, answer);
  MakeSearchRoom(memory, list);
  return again;
}

int ShowNewSearchResult(SearchMemory& memory, const std::function<int(int number)>& resultDialog) {
  if (memory.request.hits < 0) return 0;
  SearchNumbersHold hold;
  const int number = CommitSearchResult(memory);
  // A commit that yields search number 0 shows no result dialog.
  if (number == 0) return 0;
  return resultDialog ? resultDialog(number) : 0;
}

void SearchListChoice::Toggle(int row) {
  // Rows below 1 are ignored, because search numbers start at 1.
  if (row < 1) return;
  if (form != kSearchListCombine) {
    first = first == row ? -1 : row;
    return;
  }
  // Unchoosing the first row moves the second into its place, so second is only ever set while
  // first is. For example, first 2 and second 5, then toggling 2, give first 5 and second -1.
  if (row == first) {
    first = second;
    second = -1;
  } else if (row == second) {
    second = -1;
  } else if (first < 0) {
    first = row;
  } else {
    // With two rows already chosen, a third row replaces the second: first 5, second 7, then
    // toggling 9 give second 9.
    second = row;
  }
}

void SearchListChoice::TakeCursor(int row) {
  // OK only adds the cursor row; it never unchooses a row that is already chosen.
  if (row >= 1 && row != first && row != second) Toggle(row);
}

int CombineSearches(WindowHandle owner, SearchMemory& memory, RecordList& list, int& kind,
                    const CombineDialog& dialog) {
  SearchNumbersHold hold;
  if (memory.request.count <= 0) {
    ShowMessage(owner, kMsgNoSearchYet, kMsgKindOk, 0);
    return 0;
  }
  MakeSearchRoom(memory, list);
  // With a single remembered search only NOT can apply, so the kind is forced to it.
  if (memory.request.count == 1) kind = kCombineNot;
  SearchListChoice choice;
  choice.form = kSearchListCombine;
  if (!dialog || !dialog(kind, choice)) {
    // A cancel, or having no dialog at all, resets the program-wide kind to AND.
    kind = kCombineAnd;
    return 0;
  }
  if (kind != kCombineNot && (choice.first < 1 || choice.second < 1)) {
    ShowMessage(owner, kMsgChooseTwoSearches, kMsgKindOk, 0);
    return 0;
  }
  if (kind == kCombineNot && (choice.first < 1 || choice.second >= 1)) {
    ShowMessage(owner, kMsgNotNeedsOneSearch, kMsgKindOk, 0);
    return 0;
  }
  // NOT works on one search, so its second argument is 0.
  const int hits = CombineSearchResults(owner, memory, list, choice.first, kind == kCombineNot ? 0 : choice.second,
                                        kind);
  // A negative combination result is reported as 0, meaning no new search.
  return std::max(hits, 0);
}

int StepSearchHit(const RecordList& list, const SearchMemory& memory, int position, int direction) {
  // Search 0 would walk the selection: without a current search there is no hit.
  if (memory.request.current < 1) return -1;
  return FindNextMarkedPosition(list, position, memory.request.current, direction);
}

int StepSelectedRecord(const RecordList& list, int position, int direction) {
  const std::vector<int16_t>& chain = list.CurrentChain();
  const auto selectedAt = [&](int p) { return IsRecordSelected(chain, GetRecordAtPosition(list, p, false)); };
  // A selected record is followed along the selection chain through search 0. An unselected one is
  // scanned for in plain list order instead.
  if (selectedAt(position)) return FindNextMarkedPosition(list, position, 0, direction);
  const int step = direction > 0 ? 1 : -1;
  // The scan starts next to the position and stays inside 1..listLength. For example, position 5
  // with direction -1 checks 4, 3, 2 and 1.
  for (int p = position + step; p >= 1 && p <= list.listLength; p += step)
    if (selectedAt(p)) return p;
  return -1;
}

std::u16string GuideOrdinalText(int ordinal, bool refresh) {
  if (ordinal > 0) {
    // to_string yields only ASCII digits, so widening each char to char16_t gives the same text.
    std::string digits = std::to_string(ordinal);
    return std::u16string(digits.begin(), digits.end());
  }
  return refresh ? u" - " : u"-";
}

}  // namespace qib
