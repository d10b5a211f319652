// Number writing: the citation mark of the current record, or the joined marks of
// every selected record, put on the clipboard in the form the user chose
// ("#123", "[#123 Smith JA, 1999]", "[<Papers>#123 ...]", "~\cite{Papers:123}",
// "~\cite{UID}"), ready to be pasted into a paper that the reference-list run
// reads later. Mode and braces live in settings section ClipboardOption.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/messagebox.h"

namespace qib {

struct DatabaseState;
struct RecordBuffer;

// Mark modes (WriteNumberMode).
constexpr int kMarkNumber = 0;        // "#%d"
constexpr int kMarkAuthorYear = 1;    // "[#%d %s, %s]"
constexpr int kMarkTitled = 2;        // "[<%s>#%d %s, %s]"
constexpr int kMarkLatexNumber = 3;   // "~\%s{%s:%d}"
constexpr int kMarkLatexUid = 4;      // "~\%s{%s}"

// Kinds of FormatCitationMark.
constexpr int kMarkSingle = 0;
constexpr int kMarkFirst = 1;
constexpr int kMarkFurther = 2;

constexpr int kJoinedMarksLimit = 1020;  // joined marks of command 178 stay below this
constexpr int kMarkOutMax = 255;         // a mark copied into a caller's buffer
constexpr int kMarkAuthorRoom = 39;      // characters of the Authors read for the first name
constexpr int kHelpSetWriteNumberMode = 419;

// What the marks are made with: re-read from the settings before each command.
struct WriteNumberOptions {
  int mode = kMarkNumber;
  bool braces = false;               // modes 0-2 only
  std::u16string marker = u"cite";   // CitationMarker
  std::u16string title;              // the open database's title
};
WriteNumberOptions LoadWriteNumberOptions(std::u16string_view settingsFile, const DatabaseState& database);

// The select-on-write flag: starts off, lives as long as the program, not stored.
struct NumberWritingState {
  bool selectOnWrite = false;
};

// The mark of the record at list position `position` (kind above) into `out`;
// its length. Modes 1-4 read the record first: a read failure, or in mode 4 a UID
// that is empty or would read as another key (a blank, ",", ":", "{", "}"), gives 0.
int FormatCitationMark(const WriteNumberOptions& options, DatabaseState& database, RecordBuffer& record,
                       std::u16string& out, int position, int kind);

// Command 176: the current record's mark to the clipboard, or into `out` (at most
// 255 characters) when given. 1 when the select-on-write flag is on and a mark was
// written (the caller selects the record), else 0.
int WriteRecordNumber(WindowHandle owner, std::u16string_view settingsFile, DatabaseState& database,
                      RecordBuffer& record, std::u16string* out, int position, const NumberWritingState& state);

// Command 178: the marks of the selected records (the current selection chain)
// in selection order, joined by
// ", ", to the clipboard. 0, or -1 (message 85 when none, message 10 when the
// text would reach 1,020 characters; the clipboard untouched).
int WriteSelectedRecordNumbers(WindowHandle owner, std::u16string_view settingsFile, DatabaseState& database,
                               RecordBuffer& record);

// What SetWriteNumberMode shows and returns.
struct WriteNumberModeData {
  int mode = kMarkNumber;
  bool braces = false;
  bool selectOnWrite = false;
  std::function<void(bool)> setSelectOnWrite;  // the flag changes at once, also before a Cancel
  bool selectOnWriteAvailable = true;          // selecting by command is available
};
// 1 after OK (mode and braces filled in), else 0.
using WriteNumberModeDialog = std::function<int(WindowHandle owner, WriteNumberModeData& data)>;

// Command 177: the dialog; on OK mode and braces are stored. 1 after OK, else 0.
int ChooseWriteNumberMode(WindowHandle owner, std::u16string_view settingsFile, NumberWritingState& state,
                          const WriteNumberModeDialog& dialog, bool selectOnWriteAvailable);

}  // namespace qib
