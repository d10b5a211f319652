// The record window's text tools as plain text transforms, without widgets:
// changing the letter case of a text, tightening its spacing, and the date
// editor's split and check of a "yy/mm/dd" date. The options the tools keep for
// the run of the program live here too.
#pragma once
#include <string>
#include <string_view>

namespace qib {

constexpr int kCaseUpper = 0;         // change case: upper-case every character
constexpr int kCaseLower = 1;         // lower-case (the default)
constexpr int kAlignKeepBreaks = 0;   // align: keep the line breaks (the default)
constexpr int kAlignJoinLines = 1;    // remove the line breaks as well

// What the text tools and the date editor remember while the program runs.
struct TextToolOptions {
  int caseMode = kCaseLower;
  bool keepFirstLetter = true;  // mode 1 only: the first letter of a word keeps its case
  int alignMode = kAlignKeepBreaks;
  bool todayAsDefault = false;  // the date editor starts from today's date
};
TextToolOptions& RunTextToolOptions();

// A blank starts a new word and is copied; any other unit is upper-cased in mode
// 0; in mode 1 it is lower-cased, except a word's first unit when keepFirst is
// on. Mapping is unit for unit (simple case mapping): a unit whose mapping is not
// one unit, and a surrogate, stay as they are.
std::u16string ChangeTextCase(std::u16string_view text, int mode, bool keepFirst);
// Tightens the spacing of a text in record form (lines end in CR LF): a blank
// after a blank is dropped unless the unit before that blank is "!", "." or "?";
// in mode 1 a CR (and the LF after it) gives way to a blank, none when a blank
// came just before, and that blank counts as the previous unit.
std::u16string AlignText(std::u16string_view text, int mode);

// The year, month and day texts of a date (at most 9 characters are looked at),
// split at the slashes, each at most 2 characters; a missing part is empty.
struct DateParts {
  std::u16string year, month, day;
};
DateParts SplitDateText(std::u16string_view date);
// "yy/mm/dd" of three parts of one or two decimal digits each (a single digit
// gets a "0" in front): year 0..99 (an empty year counts as 0), month 1..12, day
// 1..31. False when a part is not valid.
bool ComposeDateText(std::u16string_view year, std::u16string_view month, std::u16string_view day, std::u16string& out);
// The date the editor hands back: the composed date when valid, else today's date
// when the today-as-default option is on, else the current Date text.
std::u16string ResolveEditedDate(const DateParts& typed, bool todayAsDefault, std::u16string_view currentDate,
                                 std::u16string_view today);

}  // namespace qib
