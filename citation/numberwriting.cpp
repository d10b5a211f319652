// Number writing: citation marks of records to the clipboard (commands 176-178).
#include "citation/numberwriting.h"

#include <algorithm>
#include <vector>

#include "core/clipboardtext.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "settings/settings.h"
#include "storage/database.h"
#include "storage/partialfile.h"
#include "storage/recordbuffer.h"
#include "storage/recordstore.h"

namespace qib {

namespace {

// The first name of an Authors field: its first 39 characters split at the list
// separator, the double quotes dropped.
std::u16string FirstAuthorName(std::u16string_view authors) {
  // At most kMarkAuthorRoom units of the Authors field are copied into a writable string, because
  // SplitList splits that copy in place and `items` points into it.
  std::u16string text(authors.substr(0, std::min<std::size_t>(authors.size(), kMarkAuthorRoom)));
  const char16_t separator = DetectNameSeparator(text.c_str(), 1);
  std::vector<char16_t*> items(2, nullptr);
  // Only one item is asked for. An Authors field with no first item gives an empty name, and the
  // mark still forms with nothing between "#n " and ", ".
  if (SplitList(text.data(), items.data(), 1, separator, 0) < 1 || items[0] == nullptr) return {};
  return std::u16string(items[0]);
}

// A UID that the mark parser would read back as this record's key: not empty, and
// no blank, separator, colon or brace in it.
bool UsableUid(std::u16string_view uid) {
  // For example, "smith:2001" or "a b" is refused. In UID mode, a refused UID makes
  // FormatCitationMark return 0.
  return !uid.empty() && uid.find_first_of(u" ,:{}") == std::u16string_view::npos;
}

}  // namespace

// With no settings file, the mode is kMarkNumber and useParenthesis stays 0, so braces are off.
// Braces are kept only for modes up to kMarkTitled, and an empty marker falls back to "cite".
WriteNumberOptions LoadWriteNumberOptions(std::u16string_view settingsFile, const DatabaseState& database) {
  WriteNumberOptions options;
  int useParenthesis = 0;
  options.mode = settingsFile.empty() ? kMarkNumber : GetClipboardOptions(settingsFile, useParenthesis);
  options.braces = useParenthesis != 0 && options.mode <= kMarkTitled;
  if (!settingsFile.empty()) GetCitationMarker(settingsFile, options.marker);
  if (options.marker.empty()) options.marker = u"cite";
  options.title = database.file.title;
  return options;
}

// `position` is a 1-based place in the list's order. Whenever this returns 0, `out` is empty.
// Otherwise it returns the length of `out`.
int FormatCitationMark(const WriteNumberOptions& options, DatabaseState& database, RecordBuffer& record,
                       std::u16string& out, int position, int kind) {
  out.clear();
  const RecordList& list = database.list;
  // Both the list length and the size of `order` bound the position, so neither can be indexed
  // past its end.
  if (position < 1 || position > list.listLength || static_cast<std::size_t>(position) >= list.order.size()) return 0;
  const int number = list.order[static_cast<std::size_t>(position)];
  if (number <= 0) return 0;
  // Number mode needs no record read: record 12 gives "#12".
  if (options.mode == kMarkNumber) {
    out = FormatMessageText(u"#%d", {number});
    return static_cast<int>(out.size());
  }
  if (ReadRecord(database, record, number) < 0) return 0;
  const char16_t open = options.braces ? u'{' : u'[';
  const char16_t close = options.braces ? u'}' : u']';
  switch (options.mode) {
    case kMarkAuthorYear:
    case kMarkTitled: {
      const std::u16string author = FirstAuthorName(GetFieldText(record, kFieldAuthors));
      std::u16string_view year = GetFieldText(record, kFieldYear);
      year = year.substr(0, std::min<std::size_t>(year.size(), 4));
      out.push_back(open);
      // With title "db", record 12, author "Smith" and year "2001", titled mode without braces
      // gives "[<db>#12 Smith, 2001]".
      if (options.mode == kMarkTitled) out += u"<" + options.title + u">";
      out += FormatMessageText(u"#%d ", {number});
      out += author;
      out += u", ";
      out += year;
      out.push_back(close);
      break;
    }
    case kMarkLatexNumber: {
      std::u16string command = options.marker;
      // One trailing blank of the marker is dropped here before it becomes the command name.
      if (!command.empty() && command.back() == u' ') command.pop_back();
      std::u16string key = options.title + FormatMessageText(u":%d", {number});
      // With marker "cite", title "db" and record 12, kMarkSingle gives "~\cite{db:12}".
      // kMarkFirst leaves the brace open ("~\cite{db:12"), and kMarkFurther gives just "db:12", so
      // that joined marks share one command.
      out = kind == kMarkFurther ? key : u"~\\" + command + u"{" + key;
      if (kind == kMarkSingle) out.push_back(u'}');
      break;
    }
    case kMarkLatexUid: {
      const std::u16string_view uid = GetFieldText(record, kFieldUid);
      if (!UsableUid(uid)) return 0;
      out = kind == kMarkFurther ? std::u16string(uid) : u"~\\" + options.marker + u"{" + std::u16string(uid);
      if (kind == kMarkSingle) out.push_back(u'}');
      break;
    }
    default:
      return 0;
  }
  return static_cast<int>(out.size());
}

// When `out` is given, the mark is cut to kMarkOutMax units and the clipboard is not touched. The
// result is 1 only for a written mark while selectOnWrite is on.
int WriteRecordNumber(WindowHandle owner, std::u16string_view settingsFile, DatabaseState& database,
                      RecordBuffer& record, std::u16string* out, int position, const NumberWritingState& state) {
  const WriteNumberOptions options = LoadWriteNumberOptions(settingsFile, database);
  std::u16string mark;
  if (FormatCitationMark(options, database, record, mark, position, kMarkSingle) <= 0) return 0;
  if (out != nullptr) {
    *out = mark.substr(0, std::min<std::size_t>(mark.size(), kMarkOutMax));
  } else if (PutClipboardText(owner, mark, static_cast<int>(mark.size())) < 0) {
    return 0;
  }
  return state.selectOnWrite ? 1 : 0;
}

int WriteSelectedRecordNumbers(WindowHandle owner, std::u16string_view settingsFile, DatabaseState& database,
                               RecordBuffer& record) {
  const WriteNumberOptions options = LoadWriteNumberOptions(settingsFile, database);
  const std::vector<int> selected = SelectionInOrder(database.list);
  if (selected.empty()) {
    ShowMessage(owner, kMsgNoSelectedRecords, kMsgKindOk, 0);
    return -1;
  }
  std::u16string text, mark;
  int written = 0;
  // Records whose mark comes out empty are skipped. `written` rather than the loop index chooses
  // kMarkFirst, so the first mark actually written opens the LaTeX command even when earlier
  // records were skipped.
  for (int number : selected) {
    // A record number outside `positions` yields position 0, which FormatCitationMark turns into
    // an empty mark.
    const int position = static_cast<std::size_t>(number) < database.list.positions.size()
                             ? database.list.positions[static_cast<std::size_t>(number)]
                             : 0;
    if (FormatCitationMark(options, database, record, mark, position, written == 0 ? kMarkFirst : kMarkFurther) <= 0) {
      continue;
    }
    // The check counts the ", " separator and one more unit. When it fails, the whole copy ends
    // and the clipboard is left as it was.
    const std::size_t grown = text.size() + (written > 0 ? 2 : 0) + mark.size();
    if (grown + 1 >= kJoinedMarksLimit) {
      ShowMessage(owner, kMsgTextTooLong, kMsgKindOk, 0);
      return -1;
    }
    if (written++ > 0) text += u", ";
    text += mark;
  }
  if (written == 0) {
    ShowMessage(owner, kMsgNoSelectedRecords, kMsgKindOk, 0);
    return -1;
  }
  // The LaTeX modes left the command open after the first mark. This brace closes it after the
  // last one.
  if (options.mode == kMarkLatexNumber || options.mode == kMarkLatexUid) text.push_back(u'}');
  return PutClipboardText(owner, text, static_cast<int>(text.size())) < 0 ? -1 : 0;
}

int ChooseWriteNumberMode(WindowHandle owner, std::u16string_view settingsFile, NumberWritingState& state,
                          const WriteNumberModeDialog& dialog, bool selectOnWriteAvailable) {
  WriteNumberModeData data;
  int useParenthesis = 0;
  data.mode = GetClipboardOptions(settingsFile, useParenthesis);
  data.braces = useParenthesis != 0 && data.mode <= kMarkTitled;
  data.selectOnWrite = state.selectOnWrite && selectOnWriteAvailable;
  data.selectOnWriteAvailable = selectOnWriteAvailable;
  // The callback writes state.selectOnWrite directly, so nothing here undoes a change it makes
  // when the dialog is then cancelled.
  data.setSelectOnWrite = [&state](bool on) { state.selectOnWrite = on; };
  if (!dialog || dialog(owner, data) != 1) return 0;
  // The returned mode is forced into kMarkNumber..kMarkLatexUid before saving. Braces are stored
  // only for modes up to kMarkTitled.
  const int mode = std::clamp(data.mode, kMarkNumber, kMarkLatexUid);
  if (SaveClipboardOptions(settingsFile, mode, data.braces && mode <= kMarkTitled ? 1 : 0) < 0) {
    ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
    return 0;
  }
  return 1;
}

}  // namespace qib
