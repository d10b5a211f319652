// Window-free rules of field editing: field order, Alt map, panel switch, commit
// trimming and limits, the UID-in-use look-up, and the control text form.
#include "shell/fieldedit.h"

#include <algorithm>

#include "storage/dupkey.h"
#include "storage/keyindex.h"
#include "platform/collate.h"
#include "shell/recordconst.h"

namespace qib {

// Every panel state other than Memo or Note maps to the Comment field.
int PanelField(int panelState) {
  switch (panelState) {
    case kPanelMemo: return kFieldMemo;
    case kPanelNote: return kFieldNote;
    default: return kFieldComment;
  }
}

// Memo is on screen whenever it has its own row, but when it sits in the panel only while the
// panel shows Memo. Fields not listed here, such as Date, List and Remark, give false.
bool IsFieldOnScreen(const FieldOrderState& state, int field) {
  switch (field) {
    case kFieldAuthors:
    case kFieldTitle:
    case kFieldSource:
    case kFieldYear:
    case kFieldKeywords:
    case kFieldGroup: return true;
    case kFieldComment: return state.panelState == kPanelComment;
    case kFieldMemo:
      return state.memoPlacement == kMemoOwnRow ||
             (state.memoPlacement == kMemoInPanel && state.panelState == kPanelMemo);
    case kFieldNote: return state.panelState == kPanelNote;
    case kFieldUid: return state.uidShown;
    default: return false;
  }
}

// Forward order is Author(s) through Keywords, then the panel field, then Memo when it has its own
// row, then back to Author(s). With Memo in its own row and Comment in the panel: Keywords →
// Comment → Memo → Author(s), and backwards Author(s) → Memo → Comment → Keywords.
int GetNextFieldIndex(const FieldOrderState& state, int field, bool backwards) {
  const bool memoRow = state.memoPlacement == kMemoOwnRow;
  const int panel = PanelField(state.panelState);
  // The last field of the body, where a move backwards from Author(s) lands.
  const int last = memoRow ? kFieldMemo : panel;
  if (field == kFieldList) return -1;
  if (backwards) {
    // This covers Author(s) and every field numbered below it.
    if (field <= kFieldAuthors) return last;
    if (field <= kFieldKeywords) return field - 1;
    if (field == kFieldMemo && memoRow) return panel;
    if (field == kFieldUid) return last;
    // What remains is a panel field, or any field not handled above, and each of these steps back
    // to Keywords.
    return kFieldKeywords;  // the panel field, whichever it shows
  }
  if (field >= kFieldAuthors && field < kFieldKeywords) return field + 1;
  if (field == kFieldKeywords) return panel;
  if (field == kFieldMemo && memoRow) return kFieldAuthors;
  // UID and any field at or below 0 start the cycle again at Author(s).
  if (field == kFieldUid || field <= 0) return kFieldAuthors;
  // Leaving the panel: Memo when it has its own row, else round to Author(s).
  if (field == kFieldMemo) return kFieldAuthors;  // Memo in the panel
  // What remains here is the panel's Comment or Note field.
  return memoRow ? kFieldMemo : kFieldAuthors;
}

// Command letters are checked first, so 'B', 'F', 'V', 'W' and 'X' never select a field. A result
// of 0 means `command` was set: field 0 is handled as the date-editor command, so 0 is never
// returned as a field index. Anything greater than 0 is the field to focus, and -1 means the
// letter has no use.
int MapFieldMnemonic(char16_t letter, int& command) {
  if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - u'a' + u'A');
  struct CommandLetter {
    char16_t letter;
    int command;
  };
  static constexpr CommandLetter kCommands[] = {{u'B', kCmdBackward}, {u'F', kCmdForward},
                                                {u'V', kCmdSaveRecord}, {u'W', kCmdNewRecord},
                                                {u'X', kCmdExit}};
  for (const CommandLetter& c : kCommands) {
    if (c.letter == letter) {
      command = c.command;
      return 0;
    }
  }
  // The first label of the field order that starts with the letter: "Date",
  // "Author(s)", "Title", "Source", "Year", "Keywords", "Comment", "List", "Group",
  // "Remark", "Memo", "Note", "UID".
  static constexpr char16_t kLabelLetters[] = u"DATSYKCLGRMNU";
  // The first label in field order with this letter wins. The letters for List and Remark give -1
  // rather than a field index.
  for (int field = 0; field < kFieldCount; ++field) {
    if (kLabelLetters[field] != letter) continue;
    if (field == kFieldDate) {
      command = kCmdDateEditor;
      return 0;
    }
    if (field == kFieldList || field == kFieldRemark) return -1;
    return field;
  }
  return -1;
}

// Cycles Comment → Memo (only when Memo sits in the panel) → Note (only when shown) → Comment.
// With Memo in its own row and Note hidden, Comment stays Comment.
int NextPanelState(int panelState, int memoPlacement, bool showNote) {
  switch (panelState) {
    case kPanelComment:
      if (memoPlacement == kMemoInPanel) return kPanelMemo;
      return showNote ? kPanelNote : kPanelComment;
    case kPanelMemo: return showNote ? kPanelNote : kPanelComment;
    default: return kPanelComment;
  }
}

// CRLF pairs and lone CRs each become one \n; a lone \n is copied as it is.
std::u16string ToControlText(std::u16string_view recordText) {
  std::u16string out;
  out.reserve(recordText.size());
  for (size_t i = 0; i < recordText.size(); ++i) {
    char16_t c = recordText[i];
    if (c == u'\r') {
      if (i + 1 < recordText.size() && recordText[i + 1] == u'\n') ++i;
      out.push_back(u'\n');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Each \n or U+2029 paragraph separator becomes CRLF, so the result can be longer than the input;
// the reserve of 16 extra characters only sizes the first allocation.
std::u16string FromControlText(std::u16string_view controlText) {
  std::u16string out;
  out.reserve(controlText.size() + 16);
  for (char16_t c : controlText) {
    if (c == u'\n' || c == u'\x2029') {
      out += u"\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Gives the length FromControlText would produce without building the string: each line break
// counts twice, so "a\nb" gives 4.
int RecordTextLength(std::u16string_view controlText) {
  int n = static_cast<int>(controlText.size());
  for (char16_t c : controlText)
    if (c == u'\n' || c == u'\x2029') ++n;
  return n;
}

// Trailing spaces, tabs and CRLF pairs are removed in any mix until none is left: "x \r\n\t"
// becomes "x". A lone trailing \r or \n stays.
void TrimFieldTail(std::u16string& text) {
  for (;;) {
    if (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) {
      text.pop_back();
    } else if (text.size() >= 2 && text[text.size() - 2] == u'\r' && text.back() == u'\n') {
      text.resize(text.size() - 2);
    } else {
      return;
    }
  }
}

// UID and Remark have their own limits, indexes outside the field range give 0, and every other
// field uses its kFieldCapacity entry.
int FieldControlLimit(int field) {
  if (field == kFieldUid) return kUidLength;
  if (field == kFieldRemark) return kRemarkLength;
  if (field < 0 || field >= kFieldCount) return 0;
  return kFieldCapacity[field];
}

// UID is the one field whose commit read length differs from its control limit.
int FieldCommitReadLength(int field) {
  return field == kFieldUid ? kUidReadLength : FieldControlLimit(field);
}

// Returns false when there is no index or the UID is empty. It also returns false when the index
// lacks the verify flag, the main file header lacks the UID-first flag, or the key built is not a
// UID key. Otherwise it walks the index entries that match the key and reports true on the first
// one belonging to a record other than recordNumber.
bool IsUidInUse(DatabaseState& state, std::u16string_view uid, int recordNumber) {
  IndexFile* index = GetDatabaseIndex(state.file.index);
  if (!index || uid.empty()) return false;
  if ((index->indexFlags & kIndexVerify) == 0 || (state.file.main.header.indexFlags & kIndexUidFirst) == 0)
    return false;
  std::u16string key;
  if (MakeVerifyKey(u"", u"", u"", uid, key, index->keyLength, 1, state.markers) != kVerifyKeyUid) return false;
  std::u16string found = key;
  bool inUse = false;
  // Each find or next call overwrites found with that entry's key. The walk stops at a record
  // number of 0 or below, or at the first key that differs ignoring case.
  for (int r = FindIndexKey(*index, found); r > 0 && CompareTextNoCase(found, key) == 0;
       r = NextIndexKey(*index, found)) {
    if (r != recordNumber) {
      inUse = true;
      break;
    }
  }
  // The walk is reset on both outcomes, including after the early break.
  ResetIndexWalk(*index);
  return inUse;
}

// Skips leading spaces and an optional '[', requires '#', then reads up to six digits: "  [#123]"
// gives 123, "#1234567" gives 123456, and "#x" or text without '#' gives 0.
int ParseJumpSelection(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  if (i < text.size() && text[i] == u'[') ++i;
  if (i >= text.size() || text[i] != u'#') return 0;
  ++i;
  long n = 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && digits < 6) {
    n = n * 10 + (text[i] - u'0');
    ++i;
    ++digits;
  }
  return digits == 0 ? 0 : static_cast<int>(n);
}

// Only the italic, bold and underline commands produce a result: bold on "ab" gives "<b>ab</b>",
// and any other command gives an empty string.
std::u16string TagSelection(int command, std::u16string_view text) {
  const char16_t* tag = command == kCmdItalicTag ? u"i" : command == kCmdBoldTag ? u"b"
                      : command == kCmdUnderlineTag ? u"u" : nullptr;
  if (!tag) return {};
  std::u16string out = u"<";
  out += tag;
  out += u">";
  out.append(text);
  out += u"</";
  out += tag;
  out += u">";
  return out;
}

}  // namespace qib
