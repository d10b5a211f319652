// Messages to the user by string-table number, the wsprintfW-style formatter of
// UTF-16 text, the search-syntax error table, the record ID text and the short
// date form of the Date field.
#include "core/messages.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/clock.h"
#include "resources/strings.h"

namespace qib {
namespace {

// The quiet flag lives in this function-local static, shared by QuietMessageFlag and
// SetQuietMessageFlag; the setter only ever stores 0 or 1.
int& QuietFlagStorage() {
  static int flag = 0;
  return flag;
}

// ---- The formatter ----

struct FormatSpec {
  // The flag characters may come in any order and any number of times, since the parsing loop in
  // FormatMessageText just sets each one it meets.
  bool leftAlign = false;
  bool zeroPad = false;
  bool alternate = false;
  bool plusSign = false;
  bool spaceSign = false;
  int width = 0;
  int precision = -1;  // -1: none given
  // The letter read after width, precision and length modifiers; FormatMessageText checks it with
  // IsConversion before any argument is used.
  char16_t conversion = 0;
};

// Digits are collected least significant first, then pushed in reverse. The do-while makes zero
// give "0", and 24 units is enough because the longest case, UINT64_MAX in base 8, has 22 digits;
// for example 255 in base 16 gives "ff".
void AppendDigits(std::u16string& out, std::uint64_t value, unsigned base, bool upper) {
  char16_t digits[24];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[n++] = static_cast<char16_t>(set[value % base]);
    value /= base;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

// Pads with spaces only (zero fill is AppendNumber's job) and never cuts a body longer than the
// width.
void Pad(std::u16string& out, std::u16string_view body, const FormatSpec& spec) {
  int fill = spec.width - static_cast<int>(body.size());
  if (fill > 0 && !spec.leftAlign) out.append(static_cast<size_t>(fill), u' ');
  out.append(body);
  if (fill > 0 && spec.leftAlign) out.append(static_cast<size_t>(fill), u' ');
}

// A number as an unsigned value the way a 32-bit format would see it: negative
// values within the 32-bit range wrap at 2^32.
std::uint64_t AsUnsigned(std::int64_t value) {
  // For example -1 becomes 4294967295. A value below INT32_MIN is cast straight to 64 bits
  // instead.
  if (value < 0 && value >= INT32_MIN) return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  return static_cast<std::uint64_t>(value);
}

void AppendNumber(std::u16string& out, std::int64_t value, const FormatSpec& spec) {
  std::u16string prefix;
  std::u16string digits;
  switch (spec.conversion) {
    case u'd':
    case u'i': {
      // The magnitude is negated in unsigned arithmetic so INT64_MIN gives 2^63 without overflow.
      std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
      if (value < 0) prefix = u"-";
      else if (spec.plusSign) prefix = u"+";
      else if (spec.spaceSign) prefix = u" ";
      AppendDigits(digits, magnitude, 10, false);
      break;
    }
    case u'u':
      AppendDigits(digits, AsUnsigned(value), 10, false);
      break;
    case u'o':
      AppendDigits(digits, AsUnsigned(value), 8, false);
      if (spec.alternate && digits != u"0") prefix = u"0";
      break;
    case u'x':
    case u'X':
    case u'p': {
      // 'X' and 'p' both print upper-case hex, and the 0X or 0x prefix is added only for a nonzero
      // value.
      bool upper = spec.conversion != u'x';
      AppendDigits(digits, AsUnsigned(value), 16, upper);
      if (spec.alternate && value != 0) prefix = upper ? u"0X" : u"0x";
      break;
    }
  }
  // Precision 0 on a zero value prints no digits, but a sign prefix remains: "%+.0d" of 0 gives
  // "+".
  if (spec.precision == 0 && value == 0) digits.clear();
  // A precision longer than the digits pads them with zeros: "%.3d" of 7 gives "007".
  if (spec.precision > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), u'0');
  // Zero fill applies only without precision and left alignment, and it counts the prefix: "%06d"
  // of -42 gives "-00042".
  if (spec.zeroPad && !spec.leftAlign && spec.precision < 0) {
    int fill = spec.width - static_cast<int>(prefix.size() + digits.size());
    if (fill > 0) digits.insert(0, static_cast<size_t>(fill), u'0');
  }
  Pad(out, prefix + digits, spec);
}

void AppendText(std::u16string& out, std::u16string_view text, const FormatSpec& spec) {
  if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < text.size()) text = text.substr(0, spec.precision);
  Pad(out, text, spec);
}

// Prints one argument for one placeholder, whatever the argument's type.
void AppendArgument(std::u16string& out, const FormatArg& arg, const FormatSpec& spec) {
  // A type mismatch is still printed. "%s" of a number prints it in decimal without precision;
  // "%c" takes the first unit of a text or the low 16 bits of a number, and a zero unit prints as
  // width padding alone; a numeric conversion of a text prints the text uncut.
  switch (spec.conversion) {
    case u's':
    case u'S':
      if (arg.isText()) {
        AppendText(out, arg.text(), spec);
      } else {
        FormatSpec decimal = spec;
        decimal.conversion = u'd';
        decimal.precision = -1;
        AppendNumber(out, arg.number(), decimal);
      }
      return;
    case u'c':
    case u'C': {
      char16_t unit = arg.isText() ? (arg.text().empty() ? 0 : arg.text().front())
                                   : static_cast<char16_t>(arg.number() & 0xFFFF);
      std::u16string_view body = unit ? std::u16string_view(&unit, 1) : std::u16string_view();
      FormatSpec plain = spec;
      plain.precision = -1;
      AppendText(out, body, plain);
      return;
    }
    default:
      if (arg.isText()) {
        FormatSpec plain = spec;
        plain.precision = -1;
        AppendText(out, arg.text(), plain);
      } else {
        AppendNumber(out, arg.number(), spec);
      }
      return;
  }
}

bool IsConversion(char16_t c) {
  return std::u16string_view(u"sScCdiuxXop").find(c) != std::u16string_view::npos;
}

// Reads a run of ASCII digits and returns 0 when there are none, so a missing width means no
// padding and "%.s" means precision 0. The value stops growing once it reaches 100000, so
// "1234567" reads as 123456.
int ReadCount(std::u16string_view format, size_t& i) {
  int value = 0;
  while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') {
    if (value < 100000) value = value * 10 + (format[i] - u'0');
    ++i;
  }
  return value;
}

// Length modifiers are accepted in any mix and ignored, because the argument's own type decides
// how it prints.
void SkipLengthModifiers(std::u16string_view format, size_t& i) {
  while (i < format.size()) {
    if (format[i] == u'h' || format[i] == u'l' || format[i] == u'w' || format[i] == u'L') {
      ++i;
    } else if (format.substr(i, 3) == u"I64" || format.substr(i, 3) == u"I32") {
      i += 3;
    } else {
      break;
    }
  }
}

// ---- Message boxes ----

struct KindLayout {
  MessageButtons buttons;
  MessageIcon icon;
};

// Each quiet kind shares the layout of its plain kind; any other kind number gets a single OK
// button with the information icon.
KindLayout LayoutOfKind(int kind) {
  switch (kind) {
    case kMsgKindOkCancel: return {MessageButtons::kOkCancel, MessageIcon::kQuestion};
    case kMsgKindYesNo:
    case kMsgKindQuietYesNo: return {MessageButtons::kYesNo, MessageIcon::kQuestion};
    case kMsgKindYesNoCancel:
    case kMsgKindQuietYesNoCancel: return {MessageButtons::kYesNoCancel, MessageIcon::kQuestion};
    default: return {MessageButtons::kOk, MessageIcon::kInformation};
  }
}

// The questions whose Yes keeps an edit that their No throws away: saving an
// edited record (new or changed) and updating a changed partial file.
bool KeepsEdit(int number) {
  return number == kMsgSaveNewRecord || number == kMsgSaveChangedRecord || number == kMsgUpdatePartialFile;
}

// The default button is clamped to the last button's index, so asking for button 1 in an OK box
// gives 0.
int ShowText(WindowHandle owner, std::u16string text, int kind, int defaultButton, bool foreground,
             bool keepsEdit = false) {
  KindLayout layout = LayoutOfKind(kind);
  MessageBoxRequest request;
  request.owner = owner;
  request.text = std::move(text);
  request.buttons = layout.buttons;
  request.icon = layout.icon;
  request.defaultButton = std::min(defaultButton, MessageButtonCount(layout.buttons) - 1);
  request.foreground = foreground;
  request.keepsEdit = keepsEdit;
  return ShowMessageBox(request);
}

struct SyntaxErrorMessage {
  int code;
  int message;
};

// Looked up linearly by SearchSyntaxErrorMessage; any code not listed maps to kMsgError.
constexpr SyntaxErrorMessage kSyntaxErrorMessages[] = {
    {-11, kMsgOverMaximum},           {-13, kMsgOutOfRange},
    {-20, kMsgUnbalancedBrackets},    {-21, kMsgUnbalancedQuotes},
    {-22, kMsgUnbalancedParentheses}, {-25, kMsgNodeOverflow},
    {-26, kMsgLeafOverflow},          {-27, kMsgBadFieldName},
    {-28, kMsgBadLogicalExpression},  {-29, kMsgBadDecorationTag},
    {-30, kMsgBadTextBracket},        {-31, kMsgTooManyDecorationTags},
    {-32, kMsgFieldNamedThrice},      {-33, kMsgWrongDecorationTag},
    {-34, kMsgDuplicateDecorationTag},
};

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Literal units are copied and "%%" gives one percent sign. Each placeholder is parsed as flags,
// width, precision, length modifiers and then a conversion. Arguments are taken in order, one per
// valid conversion; an unknown conversion prints only its letter and takes no argument, so "%5q"
// gives "q".
std::u16string FormatMessageText(std::u16string_view format, std::initializer_list<FormatArg> args) {
  std::u16string out;
  out.reserve(format.size() + 16);
  const FormatArg* next = args.begin();
  size_t i = 0;
  while (i < format.size()) {
    char16_t c = format[i];
    if (c != u'%') {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t start = i++;
    if (i < format.size() && format[i] == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    FormatSpec spec;
    for (; i < format.size(); ++i) {
      char16_t f = format[i];
      if (f == u'-') spec.leftAlign = true;
      else if (f == u'0') spec.zeroPad = true;
      else if (f == u'#') spec.alternate = true;
      else if (f == u'+') spec.plusSign = true;
      else if (f == u' ') spec.spaceSign = true;
      else break;
    }
    spec.width = ReadCount(format, i);
    if (i < format.size() && format[i] == u'.') {
      ++i;
      spec.precision = ReadCount(format, i);
    }
    SkipLengthModifiers(format, i);
    if (i >= format.size()) {  // an unfinished placeholder prints as it stands
      out.append(format.substr(start));
      break;
    }
    spec.conversion = format[i++];
    if (!IsConversion(spec.conversion)) {
      out.push_back(spec.conversion);
      continue;
    }
    if (next == args.end()) continue;  // a missing argument prints nothing
    AppendArgument(out, *next++, spec);
  }
  return out;
}

std::u16string LoadMessageText(int number) {
  std::u16string_view text = LoadStringText(number);
  // The string-table text is cut to kMessageTextCapacity units.
  return std::u16string(text.substr(0, kMessageTextCapacity));
}

int QuietMessageFlag() { return QuietFlagStorage(); }

void SetQuietMessageFlag(int value) { QuietFlagStorage() = value != 0 ? 1 : 0; }

// A null owner with number -1 and defaultFlag 0 is a control call: kind -1 returns the quiet flag,
// and any other kind sets it, on when nonzero. A kind out of range shows nothing and returns 0. A
// quiet question answers kIdYes unseen while the flag is on. A defaultFlag of 1 selects the second
// button; any other value selects the first.
int ShowMessage(WindowHandle owner, int number, int kind, int defaultFlag) {
  if (owner == nullptr && number == -1 && defaultFlag == 0) {
    if (kind == -1) return QuietMessageFlag();
    SetQuietMessageFlag(kind != 0);
    return 0;
  }
  if (kind < kMsgKindOk || kind > kMsgKindQuietYesNoCancel) return 0;
  if ((kind == kMsgKindQuietYesNo || kind == kMsgKindQuietYesNoCancel) && QuietMessageFlag()) return kIdYes;
  return ShowText(owner, LoadMessageText(number), kind, defaultFlag == 1 ? 1 : 0, true, KeepsEdit(number));
}

int ShowMessageAboutFile(WindowHandle owner, std::u16string_view fileName, int number, int kind) {
  if (kind < kMsgKindOk || kind > kMsgKindQuietYesNoCancel) return 0;
  // The file name goes on its own line above the message text; the default button is always the
  // first.
  return ShowText(owner, std::u16string(fileName) + u"\n" + LoadMessageText(number), kind, 0, true);
}

// The argument list depends on which values are given, with number -1 meaning no number. When text
// is null, secondText is ignored. The result is cut to kFormattedMessageCapacity. Quiet and other
// kinds outside OkCancel..YesNoCancel show as a plain OK box, the quiet flag is not consulted, and
// the box is not brought to the foreground.
int ShowFormattedMessage(WindowHandle owner, int messageNumber, const char16_t* text, int number,
                         const char16_t* secondText, int kind) {
  std::u16string format = LoadMessageText(messageNumber);
  std::u16string filled;
  if (text == nullptr && number == -1) {
    filled = format;  // nothing to fill in: the format is shown as it stands
  } else if (text != nullptr) {
    if (number == -1) {
      filled = secondText ? FormatMessageText(format, {text, secondText}) : FormatMessageText(format, {text});
    } else {
      filled = secondText ? FormatMessageText(format, {text, number, secondText})
                          : FormatMessageText(format, {text, number});
    }
  } else {
    filled = FormatMessageText(format, {number});
  }
  if (filled.size() > static_cast<size_t>(kFormattedMessageCapacity)) filled.resize(kFormattedMessageCapacity);
  int shownKind = (kind >= kMsgKindOkCancel && kind <= kMsgKindYesNoCancel) ? kind : kMsgKindOk;
  return ShowText(owner, std::move(filled), shownKind, 0, false);
}

int SearchSyntaxErrorMessage(int errorCode) {
  for (const SyntaxErrorMessage& entry : kSyntaxErrorMessages)
    if (entry.code == errorCode) return entry.message;
  return kMsgError;
}

int ShowSearchSyntaxError(WindowHandle owner, int errorCode) {
  return ShowMessage(owner, SearchSyntaxErrorMessage(errorCode), kMsgKindOk, 0);
}

// Record number 0 shows a message, leaves output empty and returns 0. Otherwise the title is
// followed by the number padded to five digits, so "Book" and 42 give "Book00042", and the return
// is the length plus one. A number above 99999 prints all its digits.
int FormatRecordId(WindowHandle owner, std::u16string_view databaseTitle, int recordNumber,
                   std::u16string& output) {
  output.clear();
  if (recordNumber == 0) {
    ShowMessage(owner, kMsgRecordIdNotYetFixed, kMsgKindOk, 0);
    return 0;
  }
  output = FormatMessageText(u"%s%05d", {databaseTitle, recordNumber});
  return static_cast<int>(output.size()) + 1;
}

// Returns 0 only for exactly eight units shaped "nn/nn/nn", with ASCII digits and slashes at 2 and
// 5, and -1 otherwise; the values themselves are not checked, so "99/99/99" passes.
int CheckShortDateText(std::u16string_view text) {
  if (text.size() != 8) return -1;
  for (size_t i = 0; i < text.size(); ++i) {
    bool ok = (i == 2 || i == 5) ? text[i] == u'/' : IsAsciiDigit(text[i]);
    if (!ok) return -1;
  }
  return 0;
}

std::u16string GetTodayShortDate() {
  LocalTime now = GetLocalTime();
  // The year is reduced modulo 100, and a negative remainder is moved into 0-99, so a year of 2024
  // becomes 24.
  int year = now.year % 100;
  if (year < 0) year += 100;
  // Every record made gets this date: two-digit parts are written directly.
  auto twoDigits = [](int v) { return v >= 0 && v <= 99; };
  // For example the 7th of March 2024 gives "24/03/07". A month or day outside 0-99 falls to the
  // formatter, whose result may then be longer than eight units.
  if (twoDigits(now.month) && twoDigits(now.day)) {
    std::u16string date(8, u'/');
    for (auto [at, v] : {std::pair{0, year}, std::pair{3, now.month}, std::pair{6, now.day}}) {
      date[static_cast<size_t>(at)] = static_cast<char16_t>(u'0' + v / 10);
      date[static_cast<size_t>(at) + 1] = static_cast<char16_t>(u'0' + v % 10);
    }
    return date;
  }
  return FormatMessageText(u"%02d/%02d/%02d", {year, now.month, now.day});
}

// Output needs room for nine units. The date is padded with spaces or cut to exactly eight units
// and then null-terminated, so the return is always 8.
int GetTodayShortDate(char16_t* output) {
  std::u16string today = GetTodayShortDate();
  today.resize(8, u' ');
  std::copy(today.begin(), today.end(), output);
  output[8] = 0;
  return 8;
}

}  // namespace qib
