// Find in the screen over the visual lines of the record window's editors.
#include "retrieval/findinscreen.h"

#include <algorithm>

#include "core/messageids.h"
#include "core/messages.h"

namespace qib {

int FindTextInLines(const FindEditorLines& editor, const std::u16string& pattern, MatchFunction match, int after,
                    FindHit& hit) {
  if (!editor.enabled || pattern.empty()) return 0;
  const int lineCount = static_cast<int>(std::min(editor.lines.size(), editor.starts.size()));
  const int patternLength = static_cast<int>(pattern.size());
  for (int i = 0; i < lineCount; ++i) {
    const std::u16string& line = editor.lines[i];
    // A line of kFindLongLine characters or more is never searched, nor joined to the line before
    // it.
    if (line.size() >= kFindLongLine) continue;
    std::u16string joined = line;
    const bool hasNext = i + 1 < lineCount && editor.lines[i + 1].size() < kFindLongLine;
    if (hasNext) joined += editor.lines[i + 1];
    const int lineLength = static_cast<int>(line.size());
    int offset = 0;  // where the search in the joined text goes on
    while (offset < lineLength) {
      const int found = match(pattern.c_str(), joined.c_str() + offset);
      if (found <= 0) break;
      const int p = offset + found - 1;  // 0-based in the joined text
      if (p >= lineLength) break;        // it starts in the next line: found there
      const int start = editor.starts[i] + p;
      // `after` is the 1-based start of the last hit, so only occurrences starting beyond it are
      // taken.
      if (start + 1 > after) {
        const int q = p + patternLength;
        hit.start = start;
        // The end of a hit running into the next line is mapped onto that line's own start, since
        // breaks are not in `lines`. Example: "abc" at 0, "def" at 5, pattern "cd": p 2, q 4 > 3,
        // end 5 + 1 = 6.
        hit.end = q <= lineLength || !hasNext ? editor.starts[i] + q : editor.starts[i + 1] + (q - lineLength);
        return 1;
      }
      offset = p + 1;
    }
  }
  return 0;
}

void ResetFindInScreen(FindInScreenState& state) { state.record = -1; }

FindInScreenResult FindInScreen(WindowHandle owner, FindInScreenState& state, const std::u16string& typed,
                                int recordNumber, const FindEditorSource& editors) {
  FindInScreenResult result;
  const std::u16string text = typed.substr(0, kSearchDescriptionLength);
  if (text.empty()) {
    if (!state.lastFound) ShowMessage(owner, kMsgNotOnScreen, kMsgKindOk, 0);
    return result;
  }
  const bool newText = text != state.lastText;
  if (newText || recordNumber != state.record) {
    state.editor = 1;
    state.position = 0;
  }
  state.record = recordNumber;
  std::u16string pattern = text;
  MatchFunction match = FindTextExact;
  if (state.caseSensitive == 0) {
    // NormalizeSearchText works on the terminated buffer, so the string is cut at the first
    // terminator it leaves.
    NormalizeSearchText(pattern.data());
    pattern.resize(std::char_traits<char16_t>::length(pattern.c_str()));
    match = FindTextNoCase;
  }
  const int first = std::clamp(state.editor, 1, kFindEditorCount);
  int editor = first;
  // Every editor once from the remembered one, then the first editor again from
  // its start.
  for (int step = 0; step <= kFindEditorCount; ++step) {
    FindHit hit;
    // Only the first step starts after the remembered hit. Example: editor 3 at position 10
    // searches 3 after 10, then 4..12, 1, 2, and finally 3 from its start.
    const int after = step == 0 ? state.position : 0;
    if (FindTextInLines(editors(editor), pattern, match, after, hit) == 1) {
      state.editor = editor;
      state.position = hit.start + 1;
      state.lastFound = true;
      if (newText) PushSearchHistory(state.history, text);
      state.lastText = text;
      result.status = 1;
      result.editor = editor;
      result.hit = hit;
      return result;
    }
    state.position = 0;
    editor = editor % kFindEditorCount + 1;
  }
  // The state keeps its editor with position 0, so the next press with the same text starts that
  // editor afresh.
  state.lastFound = false;
  ShowMessage(owner, kMsgNotOnScreen, kMsgKindOk, 0);
  result.status = -1;
  return result;
}

}  // namespace qib
