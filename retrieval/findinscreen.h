// Find in the screen: a text is looked for in the record window's field editors,
// one editor after the other (12 is followed by 1), each press finding the next
// occurrence. An editor is seen as its visual lines with the editor position of
// each line's first character; a line is joined with the next one, so that a text
// running across a line end (a wrap or a hard break) is found, and the hit is
// mapped back to the editor's own positions.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "retrieval/searchmemory.h"

namespace qib {

constexpr int kFindEditorCount = 12;  // editors of the record window's table
constexpr int kFindLongLine = 256;    // lines this long or longer are passed over

// One editor as the find sees it.
struct FindEditorLines {
  bool enabled = true;
  std::vector<std::u16string> lines;  // the visual lines, without their break
  std::vector<int> starts;            // editor position (from 0) of each line's first character
};

// A hit: the editor positions [start, end).
struct FindHit {
  int start = -1;
  int end = -1;
};

// FindTextInEditControl's hit logic: the first occurrence of `pattern` (already
// normalised when `match` is FindTextNoCase) whose start, counted from 1, is
// greater than `after`. Only occurrences starting in line i are taken from the
// join of lines i and i + 1. Returns 1 and the hit, else 0.
int FindTextInLines(const FindEditorLines& editor, const std::u16string& pattern, MatchFunction match, int after,
                    FindHit& hit);

// The tool's state for the run.
struct FindInScreenState {
  SearchHistory history;      // fed also by QibIndex
  std::u16string lastText;    // the text last searched
  int caseSensitive = 0;
  int editor = 1;             // editor (1..12) of the last hit
  int position = 0;           // start (from 1) of the last hit in that editor, 0 from the start
  int record = -1;            // record number shown when the last search ran; -1 forgotten
  bool lastFound = false;     // the previous find found something
};

// The field layer changed a field, or the record window loaded a record: the next
// find starts afresh.
void ResetFindInScreen(FindInScreenState& state);

// What one press of 検索 sees of the record window: its editors by index 1..12
// (an editor that is not there is disabled) and the record number shown.
using FindEditorSource = std::function<FindEditorLines(int editor)>;

// The outcome of one press.
struct FindInScreenResult {
  int status = 0;  // 1 found, 0 nothing done, -1 not found (message 260 shown)
  int editor = 0;  // the editor of the hit
  FindHit hit;
};

// One press of 検索 with `text` (at most 59 characters used). An empty text does
// nothing, or shows message 260 when the previous find found nothing. A new text
// or another record restarts at editor 1, position 0.
FindInScreenResult FindInScreen(WindowHandle owner, FindInScreenState& state, const std::u16string& text,
                                int recordNumber, const FindEditorSource& editors);

}  // namespace qib
