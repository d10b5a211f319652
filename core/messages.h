// Messages to the user by string-table number, the type-safe message formatter,
// the search-syntax error messages, the record ID text and the short date form
// YY/MM/DD of the Date field. Boxes go through the hook of platform/messagebox.h.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/messageids.h"
#include "platform/messagebox.h"

namespace qib {

// Room for a message text loaded from the string table; longer entries are cut.
constexpr int kMessageTextCapacity = 127;
// Room for a formatted message; longer results are cut.
constexpr int kFormattedMessageCapacity = 255;

// Message kinds of ShowMessage.
constexpr int kMsgKindOk = 1;                // OK, information icon
constexpr int kMsgKindOkCancel = 2;          // OK and Cancel, question icon
constexpr int kMsgKindYesNo = 3;             // Yes and No, question icon
constexpr int kMsgKindYesNoCancel = 4;       // Yes, No and Cancel, question icon
constexpr int kMsgKindQuietYesNo = 5;        // as 3; Yes at once while the quiet flag is set
constexpr int kMsgKindQuietYesNoCancel = 6;  // as 4; Yes at once while the quiet flag is set

// The string-table text of a message, cut at kMessageTextCapacity units; empty
// for a number without an entry.
std::u16string LoadMessageText(int number);

// Shows message `number` as `kind` (table above) and returns the button pressed
// (kIdOk, kIdCancel, kIdYes, kIdNo); kinds 5 and 6 return kIdYes without a box
// while the quiet flag is set; any other kind shows nothing and returns 0.
// defaultFlag 1 makes the second button the default. Every box comes to the front.
// With no owner, number -1 and defaultFlag 0 nothing is shown: kind -1 returns the
// quiet flag, any other kind sets it (nonzero kind) or clears it (kind 0) and returns 0.
int ShowMessage(WindowHandle owner, int number, int kind, int defaultFlag);

// ShowMessage about one file: its name on the first line, the message below, as
// the common dialogs name the file they speak of. No quiet mode.
int ShowMessageAboutFile(WindowHandle owner, std::u16string_view fileName, int number, int kind);

// The quiet flag: while 1, kinds 5 and 6 answer Yes without a box. One flag for
// the whole program (the record window owns its setting).
int QuietMessageFlag();
void SetQuietMessageFlag(int value);

// One argument of FormatMessageText: a text or an integer. Each placeholder prints
// the next argument whatever its type, so a mismatch never crashes: %s of a number
// prints its decimal digits, %d of a text prints the text, %c prints a text's
// first unit or a number's unit.
class FormatArg {
 public:
  FormatArg(std::u16string_view text) : text_(text), isText_(true) {}
  FormatArg(const std::u16string& text) : text_(text), isText_(true) {}
  FormatArg(const char16_t* text) : text_(text ? std::u16string_view(text) : std::u16string_view()), isText_(true) {}
  FormatArg(bool) = delete;
  FormatArg(int value) : number_(value) {}
  FormatArg(long value) : number_(value) {}
  FormatArg(long long value) : number_(value) {}
  FormatArg(unsigned value) : number_(value) {}
  FormatArg(unsigned long value) : number_(static_cast<std::int64_t>(value)) {}
  FormatArg(unsigned long long value) : number_(static_cast<std::int64_t>(value)) {}
  FormatArg(char16_t unit) : number_(unit) {}

  bool isText() const { return isText_; }
  std::u16string_view text() const { return text_; }
  std::int64_t number() const { return number_; }

 private:
  std::u16string_view text_;
  std::int64_t number_ = 0;
  bool isText_ = false;
};

// wsprintfW-style formatting of UTF-16 text: %% and the conversions s S c C d i u
// x X o p with the flags '-', '0', '#', '+', ' ', a width, a precision and the
// length modifiers h l ll I64 w (accepted and ignored). A missing argument prints
// nothing; an unknown conversion prints itself. The result is not cut.
std::u16string FormatMessageText(std::u16string_view format, std::initializer_list<FormatArg> args);

// Shows message `messageNumber` used as a format, filled in with: text and second text
// when number is -1 (each only when given), else text, number and second text;
// with no text, the number alone, or with number -1 too, nothing: the format is
// then shown as it stands, placeholders included. The result is cut at
// kFormattedMessageCapacity units. Kinds 2, 3, 4 as in ShowMessage (question
// icon); any other kind is OK with the information icon. No quiet mode, no
// default-button choice, not brought to the front.
int ShowFormattedMessage(WindowHandle owner, int messageNumber, const char16_t* text, int number,
                         const char16_t* secondText, int kind);

// Shows, as kind 1, the message for an error code of the search-expression parser
// or of the template compiler (message 13 for a code it does not know).
int ShowSearchSyntaxError(WindowHandle owner, int errorCode);
// The message number ShowSearchSyntaxError shows for an error code.
int SearchSyntaxErrorMessage(int errorCode);

// The record ID text: the open database's title followed by the record number in
// five digits with leading zeros ("Mylib00042"). Returns its length plus one. For
// record number 0 (a new record not yet stored) shows message 314, leaves the
// output empty and returns 0.
int FormatRecordId(WindowHandle owner, std::u16string_view databaseTitle, int recordNumber,
                   std::u16string& output);

// 0 when the text is exactly YY/MM/DD with ASCII digits (values not checked), else -1.
int CheckShortDateText(std::u16string_view text);
// Today's local date as YY/MM/DD (from platform/clock.h, so tests can fix it).
std::u16string GetTodayShortDate();
// The same written into a buffer of at least 9 units (8 and a terminator); returns 8.
int GetTodayShortDate(char16_t* output);

}  // namespace qib
