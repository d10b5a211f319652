// The RTF reader of the citation pass: the keyword table, the group stack and
// the byte-level parse that hands visible text to a sink.
#include "citation/rtfreader.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

namespace qib {

namespace {

using K = RtfKind;

// Justification, section-break and page-number-format values of the fixed keywords.
constexpr int kJustLeft = 0, kJustCenter = 1, kJustRight = 2, kJustFull = 3;
// Values stored under kRtfPropSectionBreak by the "\sbk..." words; these entries set useDefault,
// so the table value is kept even when a parameter follows the word.
constexpr int kBreakNone = 0, kBreakColumn = 1, kBreakEven = 2, kBreakOdd = 3, kBreakPage = 4;
// Values stored under kRtfPropPageNumberFormat by the "\pgn..." format words, which also take
// their table value regardless of any parameter.
constexpr int kPageDecimal = 0, kPageUpperRoman = 1, kPageLowerRoman = 2, kPageUpperLetter = 3,
              kPageLowerLetter = 4;

// Only ASCII letters belong to a control word's name, so "\par2" reads as the word "par" with
// parameter 2.
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// One digit of a "\'hh" escape, in either case. Any other byte gives -1, which ParseRtf reports as
// kRtfParseBad and ParseRtfUnicode takes as the end of the fallback.
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const std::array<RtfSymbol, kRtfSymbolCount> RtfSymbolTable = {{
    {"b", 1, false, K::kProperty, kRtfPropBold},
    {"u", 1, false, K::kProperty, kRtfPropUnderline},
    {"i", 1, false, K::kProperty, kRtfPropItalic},
    {"li", 0, false, K::kProperty, kRtfPropLeftIndent},
    {"ri", 0, false, K::kProperty, kRtfPropRightIndent},
    {"fi", 0, false, K::kProperty, kRtfPropFirstIndent},
    {"cols", 1, false, K::kProperty, kRtfPropColumns},
    {"sbknone", kBreakNone, true, K::kProperty, kRtfPropSectionBreak},
    {"sbkcol", kBreakColumn, true, K::kProperty, kRtfPropSectionBreak},
    {"sbkeven", kBreakEven, true, K::kProperty, kRtfPropSectionBreak},
    {"sbkodd", kBreakOdd, true, K::kProperty, kRtfPropSectionBreak},
    {"sbkpage", kBreakPage, true, K::kProperty, kRtfPropSectionBreak},
    {"pgnx", 0, false, K::kProperty, kRtfPropPageNumberX},
    {"pgny", 0, false, K::kProperty, kRtfPropPageNumberY},
    {"pgndec", kPageDecimal, true, K::kProperty, kRtfPropPageNumberFormat},
    {"pgnucrm", kPageUpperRoman, true, K::kProperty, kRtfPropPageNumberFormat},
    {"pgnlcrm", kPageLowerRoman, true, K::kProperty, kRtfPropPageNumberFormat},
    {"pgnucltr", kPageUpperLetter, true, K::kProperty, kRtfPropPageNumberFormat},
    {"pgnlcltr", kPageLowerLetter, true, K::kProperty, kRtfPropPageNumberFormat},
    {"qc", kJustCenter, true, K::kProperty, kRtfPropJustification},
    {"ql", kJustLeft, true, K::kProperty, kRtfPropJustification},
    {"qr", kJustRight, true, K::kProperty, kRtfPropJustification},
    {"qj", kJustFull, true, K::kProperty, kRtfPropJustification},
    {"paperw", 12240, false, K::kProperty, kRtfPropPaperWidth},
    {"paperh", 15480, false, K::kProperty, kRtfPropPaperHeight},
    {"margl", 1800, false, K::kProperty, kRtfPropMarginLeft},
    {"margr", 1800, false, K::kProperty, kRtfPropMarginRight},
    {"margt", 1440, false, K::kProperty, kRtfPropMarginTop},
    {"margb", 1440, false, K::kProperty, kRtfPropMarginBottom},
    {"pgnstart", 1, true, K::kProperty, kRtfPropPageNumberStart},
    {"facingp", 1, true, K::kProperty, kRtfPropFacingPages},
    {"landscape", 1, true, K::kProperty, kRtfPropLandscape},
    {"par", 0, false, K::kCharacter, '\n'},
    {"", 0, false, K::kCharacter, '\n'},  // never matches
    {"", 0, false, K::kCharacter, '\n'},  // never matches
    {"tab", 0, false, K::kCharacter, '\t'},
    {"ldblquote", 0, false, K::kCharacter, '"'},
    {"rdblquote", 0, false, K::kCharacter, '"'},
    {"bin", 0, false, K::kSpecial, kRtfSpecialBin},
    {"*", 0, false, K::kSpecial, kRtfSpecialSkipDestination},
    {"'", 0, false, K::kSpecial, kRtfSpecialHex},
    {"author", 0, false, K::kDestination, 0},
    {"buptim", 0, false, K::kDestination, 0},
    {"colortbl", 0, false, K::kDestination, 0},
    {"comment", 0, false, K::kDestination, 0},
    {"creatim", 0, false, K::kDestination, 0},
    {"doccomm", 0, false, K::kDestination, 0},
    {"fonttbl", 0, false, K::kDestination, 0},
    {"footer", 0, false, K::kDestination, 0},
    {"footerf", 0, false, K::kDestination, 0},
    {"footerl", 0, false, K::kDestination, 0},
    {"footerr", 0, false, K::kDestination, 0},
    {"footnote", 0, false, K::kDestination, 0},
    {"ftncn", 0, false, K::kDestination, 0},
    {"ftnsep", 0, false, K::kDestination, 0},
    {"ftnsepc", 0, false, K::kDestination, 0},
    {"header", 0, false, K::kDestination, 0},
    {"headerf", 0, false, K::kDestination, 0},
    {"headerl", 0, false, K::kDestination, 0},
    {"headerr", 0, false, K::kDestination, 0},
    {"info", 0, false, K::kDestination, 0},
    {"keywords", 0, false, K::kDestination, 0},
    {"operator", 0, false, K::kDestination, 0},
    {"pict", 0, false, K::kDestination, 0},
    {"printim", 0, false, K::kDestination, 0},
    {"private1", 0, false, K::kDestination, 0},
    {"revtim", 0, false, K::kDestination, 0},
    {"rxe", 0, false, K::kDestination, 0},
    {"stylesheet", 0, false, K::kDestination, 0},
    {"subject", 0, false, K::kDestination, 0},
    {"tc", 0, false, K::kDestination, 0},
    {"title", 0, false, K::kDestination, 0},
    {"txe", 0, false, K::kDestination, 0},
    {"xe", 0, false, K::kDestination, 0},
    {"{", 0, false, K::kCharacter, '{'},
    {"}", 0, false, K::kCharacter, '}'},
    {"\\", 0, false, K::kCharacter, '\\'},
}};

// Call this before each ParseRtf of a pass. It restarts at offset 0 with an empty stack, so depth,
// skip or raw state left by an earlier failed parse does not carry over.
void RtfReader::ResetRtfReader(std::string_view paper, RtfCharSink sink, RtfUnicodeSink unicode) {
  paper_ = paper;
  sink_ = std::move(sink);
  unicode_ = std::move(unicode);
  position_ = 0;
  internal_ = kNormal;
  rawCount_ = 0;
  hexValue_ = 0;
  hexDigits_ = 2;
  hexStart_ = 0;
  keywordStart_ = 0;
  depth_ = 0;
  destination_ = 0;
  skipUnknown_ = false;
  fallbackBytes_ = kRtfUnicodeFallbackBytes;
  properties_ = Properties{};
  stack_.clear();
}

// Stepping back is used only to unread a control word's delimiter. On -1, `out` is left unchanged
// and the position does not move.
int RtfReader::ReadRtfByte(unsigned char& out, int step) {
  if (step >= 1) {
    if (position_ >= static_cast<int64_t>(paper_.size())) return -1;
    out = static_cast<unsigned char>(paper_[static_cast<std::size_t>(position_++)]);
    return 0;
  }
  if (position_ <= 0) return -1;
  out = static_cast<unsigned char>(paper_[static_cast<std::size_t>(--position_)]);
  return 0;
}

// The new group starts in kNormal but inherits destination_ and fallbackBytes_, so a group nested
// in a skipped destination is skipped too. When allocation fails, the depth is not raised and the
// parse stops.
int RtfReader::PushRtfState() {
  try {
    stack_.push_back({properties_, destination_, internal_, fallbackBytes_});
  } catch (const std::bad_alloc&) {
    return kRtfParseNoMemory;
  }
  internal_ = kNormal;
  ++depth_;
  return 0;
}

int RtfReader::PopRtfState() {
  if (stack_.empty()) return kRtfParseBad;
  const SavedState& saved = stack_.back();
  properties_ = saved.properties;
  destination_ = saved.destination;
  internal_ = saved.internal;
  fallbackBytes_ = saved.fallbackBytes;
  stack_.pop_back();
  --depth_;
  return 0;
}

// In raw mode each byte counts down the "\bin" run and is dropped even outside destinations;
// "\bin3" drops the next three bytes. Otherwise, bytes inside a skipped destination are dropped,
// and a sink refusal becomes kRtfParseBad.
int RtfReader::ParseRtfChar(unsigned char byte, int64_t start, int64_t end) {
  if (internal_ == kRawBytes) {
    if (--rawCount_ <= 0) internal_ = kNormal;
    return 0;
  }
  if (destination_ != 0) return 0;
  if (sink_ && sink_(byte, start, end) != 0) return kRtfParseBad;
  return 0;
}

int RtfReader::ParseRtfUnicode(char16_t unit) {
  const int64_t start = keywordStart_;
  // The fallback: text bytes and "\'hh" escapes, one byte each; CR and LF of the
  // file do not count. A brace or any other control word ends it early and is
  // read as usual, so groups and formatting stay with the paper.
  for (int left = fallbackBytes_; left > 0;) {
    // The offset is saved so that a brace, or a control word other than "\'hh", can be handed back
    // to the main loop unread.
    const int64_t at = position_;
    unsigned char c = 0;
    if (ReadRtfByte(c, 1) < 0) break;
    if (c == '\r' || c == '\n') continue;
    if (c == '{' || c == '}') {
      position_ = at;
      break;
    }
    if (c == '\\') {
      unsigned char quote = 0, high = 0, low = 0;
      if (ReadRtfByte(quote, 1) < 0 || quote != '\'' || ReadRtfByte(high, 1) < 0 || HexValue(high) < 0 ||
          ReadRtfByte(low, 1) < 0 || HexValue(low) < 0) {
        position_ = at;  // another word, or a bad escape the main loop reports
        break;
      }
    }
    --left;
  }
  // The fallback has already been consumed at this point, so inside a skipped destination neither
  // the character nor its fallback reaches any sink.
  if (destination_ != 0) return 0;
  if (unicode_ && unicode_(unit, start, position_) != 0) return kRtfParseBad;
  return 0;
}

int RtfReader::TranslateRtfKeyword(std::string_view keyword, int parameter, bool hasParameter) {
  // Unicode words, read apart from the table: "\ucN" (the fallback bytes of the
  // group) and, for a caller that takes Unicode characters, "\uN".
  if (keyword == "uc" && hasParameter) {
    skipUnknown_ = false;
    fallbackBytes_ = std::max(parameter, 0);
    return 0;
  }
  if (keyword == "u" && hasParameter && unicode_) {
    skipUnknown_ = false;
    return ParseRtfUnicode(static_cast<char16_t>(parameter & 0xFFFF));
  }
  const RtfSymbol* found = nullptr;
  for (const RtfSymbol& s : RtfSymbolTable) {
    if (keyword == s.keyword) {
      found = &s;
      break;
    }
  }
  // After "\*", an unknown word marks the rest of its group as skipped until the closing brace, as
  // in "{\*\bkmkstart x}". Other unknown words are ignored.
  if (found == nullptr) {
    if (skipUnknown_) destination_ = 1;
    skipUnknown_ = false;
    return 0;
  }
  // Any word, known or not, clears a pending "\*"; the flag only affects the word that directly
  // follows it.
  skipUnknown_ = false;
  switch (found->kind) {
    case K::kCharacter:
      return ParseRtfChar(static_cast<unsigned char>(found->index), keywordStart_, position_);
    case K::kDestination:
      // The rest of the current group is skipped until its '}' restores the saved destination_.
      destination_ = 1;
      return 0;
    case K::kProperty:
      if (destination_ != 0) return 0;
      if (found->index < 0 || found->index >= kRtfPropCount) return kRtfParseBadTable;
      // Words without useDefault take their parameter, or the table default when they have none.
      // So "\b" gives 1, "\b0" gives 0, and a bare "\paperw" gives 12240.
      properties_.values[static_cast<std::size_t>(found->index)] =
          (found->useDefault || !hasParameter) ? found->defaultValue : parameter;
      return 0;
    case K::kSpecial:
      switch (found->index) {
        case kRtfSpecialBin:
          // Raw bytes are passed over also inside a skipped destination (a picture's
          // binary data), or they would be read as RTF.
          if (parameter > 0) {
            // "\bin0", or "\bin" with no parameter, leaves the reader in normal mode.
            internal_ = kRawBytes;
            rawCount_ = parameter;
          }
          return 0;
        case kRtfSpecialSkipDestination:
          skipUnknown_ = true;
          return 0;
        case kRtfSpecialHex:
          // Inside a skipped destination, hex mode is not entered; the two digits are then read as
          // ordinary bytes, which ParseRtfChar drops.
          if (destination_ != 0) return 0;
          internal_ = kHex;
          hexValue_ = 0;
          hexDigits_ = 2;
          // The backslash is kept so the sink gets the span of all four bytes of "\'hh".
          hexStart_ = keywordStart_;
          return 0;
        default:
          return kRtfParseBadTable;
      }
  }
  return kRtfParseBadTable;
}

int RtfReader::ParseRtfKeyword() {
  keywordStart_ = position_ - 1;  // the backslash just read
  unsigned char c = 0;
  // A paper that ends right after a backslash.
  if (ReadRtfByte(c, 1) < 0) return kRtfParseEndInWord;
  char keyword[kRtfKeywordLetters + 1] = {};
  if (!IsLetter(c)) {
    // A control symbol: the byte is the keyword.
    keyword[0] = static_cast<char>(c);
    // A control symbol has no delimiter, so "\{" spans two bytes. For "\'" the hex digits are read
    // afterwards by ParseRtf.
    return TranslateRtfKeyword(std::string_view(keyword, 1), 0, false);
  }
  std::size_t letters = 0;
  while (IsLetter(c)) {
    // Letters past the limit are dropped, so a very long word is looked up under its first
    // kRtfKeywordLetters letters.
    if (letters < kRtfKeywordLetters) keyword[letters++] = static_cast<char>(c);
    // A paper ending right after a word, such as a final "\par" with no following byte, is
    // kRtfParseEndInWord.
    if (ReadRtfByte(c, 1) < 0) return kRtfParseEndInWord;
  }
  bool negative = false;
  bool hasParameter = false;
  if (c == '-') {
    negative = true;
    if (ReadRtfByte(c, 1) < 0) return kRtfParseEndInWord;
  }
  int64_t value = 0;
  int digits = 0;
  while (IsDigit(c)) {
    hasParameter = true;
    // Digits past the kept ones are read and dropped; the value never leaves 64 bits.
    if (digits++ < kRtfParameterDigits && value < (int64_t{1} << 40)) value = value * 10 + (c - '0');
    if (ReadRtfByte(c, 1) < 0) return kRtfParseEndInWord;
  }
  if (negative) value = -value;
  // A value beyond the int range, for example from a negative 2^40-sized number, is clamped to
  // INT_MIN or INT_MAX.
  const int parameter = static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
  // A single space delimiter is part of the word and of its span: "\par x" gives '\n' with a
  // five-byte span covering "\par ". Any other delimiter is pushed back.
  if (c != ' ') {
    unsigned char back = 0;
    ReadRtfByte(back, 0);  // the delimiter belongs to what follows
  }
  return TranslateRtfKeyword(std::string_view(keyword, letters), parameter, hasParameter);
}

int RtfReader::ParseRtf() {
  unsigned char c = 0;
  while (ReadRtfByte(c, 1) == 0) {
    // The offset of the byte just read, which is the start of its span.
    const int64_t at = position_ - 1;
    int r = 0;
    if (internal_ == kRawBytes) {
      // Raw bytes go to ParseRtfChar, which discards them, braces and backslashes included, so
      // binary data never opens or closes groups.
      r = ParseRtfChar(c, at, position_);
    } else if (internal_ == kHex && (c == '\\' || c == '{' || c == '}')) {
      return kRtfParseBad;  // an escape cut short: "\'4" followed by markup
    } else {
      switch (c) {
        case '\r':
        case '\n':
          // CR and LF in the file are line breaks of the source, not text.
          break;
        case '\\':
          r = ParseRtfKeyword();
          break;
        case '{':
          r = PushRtfState();
          break;
        case '}':
          r = PopRtfState();
          break;
        default:
          if (internal_ == kHex) {
            const int digit = HexValue(c);
            if (digit < 0) return kRtfParseBad;
            // For example, "\'e9" gives 14 * 16 + 9 = 233, sent with a span from the backslash to
            // just past the '9'.
            hexValue_ = hexValue_ * 16 + digit;
            if (--hexDigits_ == 0) {
              internal_ = kNormal;
              r = ParseRtfChar(static_cast<unsigned char>(hexValue_), hexStart_, position_);
            }
          } else {
            r = ParseRtfChar(c, at, position_);
          }
          break;
      }
    }
    if (r != 0) return r;
  }
  // Reaching the end with groups still open, such as a paper missing its final brace, is
  // kRtfParseBad.
  return depth_ == 0 ? kRtfParseOk : kRtfParseBad;
}

int64_t FindRtfListPoint(std::string_view paper) {
  // A plain byte search without parsing, so a "\}" escape or a brace inside binary data also
  // counts. For "{\rtf1 x}" the brace is at offset 8, and 9 is returned.
  const std::size_t at = paper.find_last_of('}');
  return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

}  // namespace qib
