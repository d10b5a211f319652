// The tagged-text reader: turns text whose lines begin with field tags (MEDLINE
// by default) into one record per call, as the current import method says.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/importmethod.h"

namespace qib {

struct ImportRun;

constexpr int kAccumulatorSlots = 13;

// The tag texts of a tag table compiled for matching lines: each tag folded to
// upper case, and for every first character the entries whose tag begins with
// it, the last entry of the table first (the last matching entry wins).
class TagMatcher {
 public:
  // Compiles entries 1..14 of the table.
  void Build(const ImportTagTable& table);
  // True when built from a table holding these same tag texts and codes.
  bool BuiltFrom(const ImportTagTable& table) const;
  // MatchTagAtLine over the compiled table.
  int Match(std::u16string_view line, int tagStringent, int readAllData, int* matched) const;

 private:
  struct Entry {
    std::u16string tag;  // folded
    int code = 0;
  };
  std::array<std::u16string, 15> texts_;  // the tag texts built from, entries 1..14
  std::array<int, 15> codes_{};
  std::vector<Entry> entries_;  // entries with a tag, the last of the table first
  std::array<std::vector<uint8_t>, 128> byFirst_;  // folded ASCII first character -> entries_
  std::vector<uint8_t> otherFirst_;                // tags beginning with any other character
  bool built_ = false;
};

// ConvertNameCharacters for one kind and its three sets, by a table over ASCII.
class NameConverter {
 public:
  void Build(int kind, std::u16string_view toSpace, std::u16string_view toComma, std::u16string_view toClear);
  bool BuiltFrom(int kind, std::u16string_view toSpace, std::u16string_view toComma,
                 std::u16string_view toClear) const;
  // Writes the converted text into `out` (replacing what it held).
  void Convert(std::u16string_view text, std::u16string& out) const;

 private:
  uint8_t Action(char16_t c) const;  // what a character becomes
  int kind_ = 0;
  std::u16string toSpace_, toComma_, toClear_;
  std::array<uint8_t, 128> ascii_{};  // Action of each ASCII character
  bool wideSets_ = false;             // a set holds a character beyond ASCII
  bool built_ = false;
};

// The reader's state: field accumulators (each holding at most 2 x the field's
// capacity), the last tag code seen per slot for the repeated-tag check, the
// Source parts of the record in hand, and the run's tag table and name sets
// compiled once (rebuilt when the method changes).
struct TaggedReaderState {
  std::array<std::u16string, kAccumulatorSlots> acc;
  std::array<int, kAccumulatorSlots> lastCode{};
  std::u16string journal, volume, issue, firstPage, lastPage;
  std::u16string joiner = u", ";
  TagMatcher matcher;
  NameConverter authorNames, keywordNames;
  std::u16string scratch;  // converted data and field texts on their way to the record
};

// The accumulator slot of a tag code: code mod 10 + 6, or code / 10 when that is 0.
int TagCodeToFieldIndex(int code);
// The characters an accumulator of a slot takes: 2 x the field capacity.
int AccumulatorRoom(int slot);

// The tag code of a line: a code of the table, kTagContinuation, 0 for none, or
// kTagTime for a Title tag that is the word "TIME". `matched` receives the length
// of the tag text that won.
int MatchTagAtLine(const ImportMethod& method, const ImportTagTable& table, std::u16string_view line,
                   int* matched = nullptr);
// True for a line that ends a record: empty, blank, Ctrl-Z first, "------", or
// the separator text chosen by LimitNumber.
bool IsRecordSeparatorLine(std::u16string_view line, int limitNumber, const RecordSeparatorTexts& separators);
// The code of the positional tag for a line number, or 0.
int GetPositionalTag(const ImportTagTable& table, int positional, std::u16string_view line, int lineNumber);
// True when the line holds exactly one comma.
bool HasSingleComma(std::u16string_view line);

// Author (kind 1) or keyword (kind 3) characters: to-space set -> blank,
// to-comma set -> comma, clear set removed, "-" -> blank (authors after a
// lower-case letter, keywords after anything but a digit), "|" -> blank.
std::u16string ConvertNameCharacters(std::u16string_view text, int kind, std::u16string_view toSpace,
                                     std::u16string_view toComma, std::u16string_view toClear);
// Rewrites an author list: punctuation stripped (stripPunctuation), given names
// reduced to initials (initialsOnly); nothing when both are 0.
std::u16string NormalizeAuthorList(std::u16string_view authors, int stripPunctuation, int initialsOnly);
// The text without blanks and without the characters of `set`.
std::u16string StripCharacters(std::u16string_view text, std::u16string_view set);

// One record from the run's source: 1 record, 2 end, 3 both, -1 error.
int ParseTaggedRecord(ImportRun& run);

}  // namespace qib
