// The output fonts of RTF chosen from a document's font table: the table walk,
// the entry classes and names, and command 68.
#include "citation/rtffonts.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "core/fileutil.h"
#include "core/messages.h"
#include "format/rtfwriter.h"
#include "settings/folders.h"
#include "settings/settings.h"
#include "storage/blockfile.h"
#include "platform/codepage.h"
#include "platform/collate.h"
#include "platform/file.h"

namespace qib {

namespace {

constexpr std::string_view kFontTableTag = "{\\fonttbl";

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The table index of a class (Latin 0, multibyte 1, Greek 2), -1 for none.
int TableOf(int cls) {
  switch (cls) {
    case kRtfFontLatin: return 0;
    case kRtfFontMultibyte: return 1;
    case kRtfFontGreek: return 2;
    default: return -1;
  }
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The offset after the group opening at `at` (its closing brace included), npos
// when it does not close inside the text.
std::size_t RtfGroupEnd(std::string_view text, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// As RtfGroupEnd, the text's end for a group that is not closed.
std::size_t SkipRtfGroup(std::string_view text, std::size_t at) {
  const std::size_t end = RtfGroupEnd(text, at);
  return end == std::string_view::npos ? text.size() : end;
}

// A control word at `at` ("\" and letters): its letters and its parameter (-1
// for none); returns the offset after it and its delimiting blank.
std::size_t ReadRtfControlWord(std::string_view text, std::size_t at, std::string_view& letters, long& parameter) {
  std::size_t i = at + 1;
  while (i < text.size() && IsAsciiLetter(text[i])) ++i;
  letters = text.substr(at + 1, i - at - 1);
  parameter = -1;
  const bool negative = i < text.size() && text[i] == '-';
  std::size_t digits = negative ? i + 1 : i;
  if (digits < text.size() && IsAsciiDigit(text[digits])) {
    parameter = 0;
    for (i = digits; i < text.size() && IsAsciiDigit(text[i]); ++i) {
      if (parameter < 100000000) parameter = parameter * 10 + (text[i] - '0');
    }
    if (negative) parameter = -1;  // no font number or charset is negative
  }
  if (i < text.size() && text[i] == ' ') ++i;
  return i;
}

std::size_t SkipRtfControlWord(std::string_view text, std::size_t at) {
  std::string_view letters;
  long parameter = 0;
  return ReadRtfControlWord(text, at, letters, parameter);
}

// Whether the text ends in a control word ("\froman", "\fprq2", "\li-5"), whose
// delimiter a following text needs: a backslash, letters and an optional
// parameter, nothing after them. Text after a word's parameter ("\fprq2x") ends
// no word, and an escaped backslash before letters is text.
bool EndsWithControlWord(std::string_view text) {
  std::size_t i = text.size();
  while (i > 0 && IsAsciiDigit(text[i - 1])) --i;
  if (i < text.size() && i > 0 && text[i - 1] == '-') --i;
  const std::size_t lettersEnd = i;
  while (i > 0 && IsAsciiLetter(text[i - 1])) --i;
  if (i == lettersEnd || i == 0 || text[i - 1] != '\\') return false;
  std::size_t backslashes = 0;
  for (std::size_t k = i; k > 0 && text[k - 1] == '\\'; --k) ++backslashes;
  return backslashes % 2 == 1;
}

// After a piece of an entry was left out at `after`: when `out` ends in a control
// word and text follows, a blank keeps the word apart from that text.
void KeepWordDelimiter(std::string& out, std::string_view entry, std::size_t after) {
  const char next = after < entry.size() ? entry[after] : '}';
  if (next != '\\' && next != '{' && next != '}' && next != ';' && EndsWithControlWord(out)) out.push_back(' ');
}

// Whether `word` (a control word text beginning with a backslash, such as
// "\fcharset0") stands in the entry as control words: a backslash of an escaped
// backslash, brace or hex escape begins none, and the word ends where its last
// letter or digit run ends.
bool HasRtfWord(std::string_view entry, std::string_view word) {
  if (word.empty()) return false;
  if (word[0] != '\\') return entry.find(word) != std::string_view::npos;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (entry[i] != '\\') continue;
    if (i + 1 < entry.size() && (entry[i + 1] == '\\' || entry[i + 1] == '{' || entry[i + 1] == '}' ||
                                 entry[i + 1] == '\'')) {
      ++i;
      continue;
    }
    if (entry.compare(i, word.size(), word) != 0) continue;
    const std::size_t after = i + word.size();
    if (after >= entry.size()) return true;
    const char last = word.back(), next = entry[after];
    if (IsAsciiDigit(last) && IsAsciiDigit(next)) continue;
    if (IsAsciiLetter(last) && IsAsciiLetter(next)) continue;
    return true;
  }
  return false;
}

// The offset after the group opening at `at` when it closes inside the text,
// npos when it does not.
std::size_t ClosedGroupEnd(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '{') return std::string_view::npos;
  return RtfGroupEnd(text, at);
}

// Whether the group at `at` is the destination `name` ("{\*\panose ...}").
bool IsDestinationGroup(std::string_view text, std::size_t at, std::string_view name) {
  std::size_t i = at + 1;
  while (i < text.size() && text[i] == ' ') ++i;
  if (text.compare(i, 2, "\\*") != 0) return false;
  i += 2;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i >= text.size() || text[i] != '\\') return false;
  std::string_view letters;
  long parameter = 0;
  ReadRtfControlWord(text, i, letters, parameter);
  return letters == name;
}

// The parameter of the first control word `word` at the entry's own level
// (outside its nested groups), -1 when it has none.
long EntryParameter(std::string_view entry, std::string_view word) {
  std::size_t i = !entry.empty() && entry[0] == '{' ? 1 : 0;
  while (i < entry.size() && entry[i] != '}') {
    if (entry[i] == '{') {
      i = SkipRtfGroup(entry, i);
    } else if (entry[i] == '\\' && i + 1 < entry.size() && IsAsciiLetter(entry[i + 1])) {
      std::string_view letters;
      long parameter = 0;
      i = ReadRtfControlWord(entry, i, letters, parameter);
      if (letters == word && parameter >= 0) return parameter;
    } else {
      i += entry[i] == '\\' ? 2 : 1;
    }
  }
  return -1;
}

// The entry under the font number `number`: "{\f" and the number at its head,
// its own first number word dropped. Empty for a text that is no group.
std::string RenumberedEntry(std::string_view entry, long number) {
  if (entry.empty() || entry[0] != '{') return {};
  std::string rest;
  bool dropped = false;
  std::size_t i = 1;
  while (i < entry.size()) {
    if (entry[i] == '{') {
      const std::size_t after = SkipRtfGroup(entry, i);
      rest.append(entry.substr(i, after - i));
      i = after;
    } else if (!dropped && entry[i] == '\\' && i + 1 < entry.size() && IsAsciiLetter(entry[i + 1])) {
      std::string_view letters;
      long parameter = 0;
      const std::size_t after = ReadRtfControlWord(entry, i, letters, parameter);
      if (letters == "f" && parameter >= 0) {
        dropped = true;
        // The word before the dropped one keeps its delimiter from the text after it.
        KeepWordDelimiter(rest, entry, after);
      } else {
        rest.append(entry.substr(i, after - i));
      }
      i = after;
    } else {
      const std::size_t length = entry[i] == '\\' && i + 1 < entry.size() ? 2 : 1;
      rest.append(entry.substr(i, length));
      i += length;
    }
  }
  std::string out = "{\\f" + std::to_string(number);
  // The number word needs its delimiter when text follows it.
  if (!rest.empty() && rest[0] != '\\' && rest[0] != '{' && rest[0] != ';' && rest[0] != '}') out.push_back(' ');
  return out + rest;
}

bool IsRtfBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// The position just after the "{\fonttbl" of the second table of a Word "\upr"
// pair, "{\upr{\fonttbl ...}{\*\ud{\fonttbl ...}}}", when the first table (its
// text from `start`, its closing brace at `end`) is the first of one; else npos.
std::size_t UnicodeTableStart(std::string_view document, std::size_t start, std::size_t end) {
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t before = start - kFontTableTag.size();
  while (before > 0 && IsRtfBlank(document[before - 1])) --before;
  constexpr std::string_view kUpr = "{\\upr";
  if (before < kUpr.size() || document.substr(before - kUpr.size(), kUpr.size()) != kUpr) return npos;
  std::size_t i = end + 1;
  while (i < document.size() && IsRtfBlank(document[i])) ++i;
  if (i >= document.size() || document[i] != '{' || !IsDestinationGroup(document, i, "ud")) return npos;
  i = document.find("\\ud", i) + 3;
  // Control words of the destination ("\uc0") may stand before the table.
  for (;;) {
    while (i < document.size() && IsRtfBlank(document[i])) ++i;
    if (i + 1 < document.size() && document[i] == '\\' && IsAsciiLetter(document[i + 1])) {
      i = SkipRtfControlWord(document, i);
      continue;
    }
    break;
  }
  if (document.compare(i, kFontTableTag.size(), kFontTableTag) != 0) return npos;
  const std::size_t after = i + kFontTableTag.size();
  if (after < document.size() && IsAsciiLetter(document[after])) return npos;
  return after;
}

void TrimBlanks(std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}

}  // namespace

std::size_t FindRtfFontTable(std::string_view bytes) {
  const std::size_t at = bytes.find(kFontTableTag);
  return at == std::string_view::npos ? std::string_view::npos : at + kFontTableTag.size();
}

void DecodeRtfFontName(std::string& name, std::size_t room) {
  std::string out;
  for (std::size_t i = 0; i < name.size() && out.size() + 1 < room; ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == '\'' &&
        HexDigit(static_cast<unsigned char>(name[i + 2])) >= 0 &&
        HexDigit(static_cast<unsigned char>(name[i + 3])) >= 0) {
      out.push_back(static_cast<char>(HexDigit(static_cast<unsigned char>(name[i + 2])) * 16 +
                                      HexDigit(static_cast<unsigned char>(name[i + 3]))));
      i += 3;
      continue;
    }
    out.push_back(name[i]);
  }
  name = std::move(out);
}

int ClassifyRtfFontEntry(std::string_view entry, std::string_view japaneseCharset, std::string& name) {
  name.clear();
  int cls = kRtfFontNone;
  if (HasRtfWord(entry, "\\fcharset0")) cls = kRtfFontLatin;
  else if (HasRtfWord(entry, japaneseCharset)) cls = kRtfFontMultibyte;
  else if (HasRtfWord(entry, "\\fcharset161")) cls = kRtfFontGreek;
  // The name is the entry's own text: its control words (with their parameters
  // and delimiting blanks) and its nested groups are left out wherever they
  // stand, so "\fbidi \froman\fprq1{\*\panose ...}" before a name adds nothing.
  std::size_t i = !entry.empty() && entry[0] == '{' ? 1 : 0;
  while (i < entry.size() && entry[i] != ';' && entry[i] != '}') {
    const char c = entry[i];
    if (c == '{') {
      i = SkipRtfGroup(entry, i);
      continue;
    }
    if (c == '\\' && i + 1 < entry.size()) {
      const char next = entry[i + 1];
      if (IsAsciiLetter(next)) {
        i = SkipRtfControlWord(entry, i);
      } else if (next == '\'') {
        name.append(entry.substr(i, 4));  // "\'hh": name bytes, decoded below
        i += 4;
      } else {
        if (next == '\\' || next == '{' || next == '}') name.push_back(next);
        i += 2;
      }
      continue;
    }
    name.push_back(c);
    ++i;
  }
  DecodeRtfFontName(name, kRtfFontNameRoom);
  TrimBlanks(name);
  return name.empty() ? kRtfFontNone : cls;
}

int RtfFontTableCursor::NextRtfFontEntry(std::string& name, std::string& entry) {
  name.clear();
  entry.clear();
  // The next group at the table's top level.
  for (;;) {
    if (position_ >= bytes_.size() || bytes_[position_] == '\0') return kRtfFontEnd;
    const char c = bytes_[position_];
    if (c == '}') return kRtfFontEnd;  // the table's own end: nothing open
    if (c == '{') break;
    if (c == '\\' && position_ + 1 < bytes_.size()) ++position_;  // an escaped brace is no group
    ++position_;
  }
  // The whole group, without CR and LF.
  std::string text;
  int depth = 0;
  for (; position_ < bytes_.size(); ++position_) {
    const char c = bytes_[position_];
    if (c == '\0') return kRtfFontEnd;
    if (c == '\r' || c == '\n') continue;
    if (c == '\\' && position_ + 1 < bytes_.size() &&
        (bytes_[position_ + 1] == '{' || bytes_[position_ + 1] == '}' || bytes_[position_ + 1] == '\\')) {
      text.append(bytes_.substr(position_, 2));
      ++position_;
      continue;
    }
    text.push_back(c);
    if (c == '{') ++depth;
    else if (c == '}' && --depth == 0) {
      ++position_;
      break;
    }
  }
  if (depth != 0) return kRtfFontEnd;
  // Too long only when it stays so without its PANOSE numbers and alternative
  // name; such an entry is passed over and the table reads on.
  if (text.size() > kRtfFontEntryMax) {
    text = FitRtfFontEntry(text, kRtfFontEntryMax);
    if (text.empty()) return kRtfFontNone;
  }
  // The entry kept for output: depth 1 only, a blank after a nested group's end
  // unless ";" follows.
  depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '{' || text[i + 1] == '}' || text[i + 1] == '\\')) {
      if (depth == 1) entry.append(text, i, 2);
      ++i;
      continue;
    }
    if (c == '{') {
      if (++depth == 1) entry.push_back(c);
      continue;
    }
    if (c == '}') {
      if (depth-- == 1) {
        entry.push_back(c);
      } else if (depth == 1 && i + 1 < text.size() && text[i + 1] != ';' && !entry.empty() && entry.back() != ' ') {
        entry.push_back(' ');
      }
      continue;
    }
    if (depth == 1) entry.push_back(c);
  }
  const int cls = ClassifyRtfFontEntry(entry, japanese_, name);
  if (!name.empty() && name[0] == '@') return kRtfFontNone;
  return cls;
}

std::size_t RtfFontEntryRoom(std::size_t table) {
  constexpr std::size_t rooms[3] = {kRtfLatinEntryMax, kRtfMultibyteEntryMax, kRtfGreekEntryMax};
  return table < 3 ? rooms[table] : 0;
}

std::string FitRtfFontEntry(std::string_view entry, std::size_t room) {
  std::size_t first = 0;
  while (first < entry.size() && entry[first] == ' ') ++first;
  const std::size_t end = ClosedGroupEnd(entry, first);
  if (end == std::string_view::npos || entry.find_first_not_of(' ', end) != std::string_view::npos) return {};
  if (entry.size() <= room) return std::string(entry);
  // Without the groups a reader needs least: the PANOSE numbers and the
  // alternative name.
  std::string fitted(entry.substr(first, 1));
  std::size_t i = first + 1;
  while (i < end) {
    const char c = entry[i];
    if (c == '{') {
      const std::size_t after = SkipRtfGroup(entry, i);
      if (IsDestinationGroup(entry, i, "panose") || IsDestinationGroup(entry, i, "falt")) {
        KeepWordDelimiter(fitted, entry, after);
      } else {
        fitted.append(entry.substr(i, after - i));
      }
      i = after;
    } else {
      const std::size_t length = c == '\\' && i + 1 < end ? 2 : 1;
      fitted.append(entry.substr(i, length));
      i += length;
    }
  }
  return fitted.size() <= room ? fitted : std::string();
}

namespace {

// The Windows code page of an entry's "\fcharsetN"; the document's own ANSI code
// page for charset 1 (the default), for none, and for those that name no code
// page (symbol fonts).
int RtfCharsetCodePage(long charset, int documentCodePage) {
  switch (charset) {
    case 0: return 1252;    // ANSI
    case 77: return 10000;  // Mac Roman
    case 128: return 932;   // Shift-JIS
    case 129: return 949;   // Hangul
    case 130: return 1361;  // Johab
    case 134: return 936;   // GB2312
    case 136: return 950;   // Big5
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 163: return 1258;  // Vietnamese
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    case 186: return 1257;  // Baltic
    case 204: return 1251;  // Cyrillic
    case 222: return 874;   // Thai
    case 238: return 1250;  // Eastern European
    case 254: return 437;   // PC 437
    case 255: return 850;   // OEM
    default: return documentCodePage;
  }
}

}  // namespace

std::string RtfUnicodeFontEntry(std::string_view entry, int documentCodePage) {
  // The code page the entry's bytes are read in: its own "\cpg", else its charset's.
  const long cpg = EntryParameter(entry, "cpg");
  int codePage =
      cpg > 0 ? static_cast<int>(cpg) : RtfCharsetCodePage(EntryParameter(entry, "fcharset"), documentCodePage);
  if (!IsCodePageSupported(codePage)) codePage = IsCodePageSupported(documentCodePage) ? documentCodePage : 932;
  std::string out;
  int count = -1;  // the "\uc" in force in the output, -1 when unknown
  auto hex = [&out](std::string_view bytes) {
    constexpr char kHex[] = "0123456789abcdef";
    for (char b : bytes) {
      const auto byte = static_cast<unsigned char>(b);
      out += "\\'";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  };
  // One character as a "\uN" word with its fallback bytes.
  auto unicodeWord = [&](char16_t c, std::string_view fallback) {
    if (static_cast<int>(fallback.size()) != count) {
      count = static_cast<int>(fallback.size());
      out += "\\uc" + std::to_string(count);
    }
    out += "\\u" + std::to_string(static_cast<int16_t>(c)) + " ";
    hex(fallback);
  };
  // The text read since the last word or brace: its bytes, and which of them
  // stood as hex escapes.
  std::string text;
  std::vector<bool> escaped;
  auto flush = [&]() {
    if (text.empty()) return;
    std::vector<std::size_t> lengths;
    const std::u16string chars = DecodeCodePage(text, codePage, &lengths);
    std::size_t at = 0;
    for (std::size_t k = 0; k < chars.size(); ++k) {
      const char16_t c = chars[k];
      const std::size_t length = lengths[k];
      const std::string_view bytes = std::string_view(text).substr(at, length);
      if (length == 1 && c < 0x80) {
        if (escaped[at]) {
          hex(bytes);  // kept as it stood: an escaped ";" must not end the name
        } else {
          // Raw text after a word that lost its delimiter (a line break left out).
          if (c != u'\\' && c != u'{' && c != u'}' && c != u';' && EndsWithControlWord(out)) out.push_back(' ');
          if (c == u'\\' || c == u'{' || c == u'}') out.push_back('\\');
          out.push_back(static_cast<char>(c));
        }
      } else if (c == u'\uFFFD' && length > 0) {
        hex(bytes);  // bytes the code page does not define stay bytes
      } else if (k + 1 < chars.size() && lengths[k + 1] == 0) {
        unicodeWord(c, {});  // the first half of a pair: its fallback follows the second
      } else {
        unicodeWord(c, length > 0 ? bytes : std::string_view(text).substr(at - lengths[k - 1], lengths[k - 1]));
      }
      at += length;
    }
    text.clear();
    escaped.clear();
  };
  std::vector<long> skips = {1};  // the "\uc" in force in the entry, per group
  for (std::size_t i = 0; i < entry.size();) {
    const char c = entry[i];
    if (c == '\r' || c == '\n') {
      ++i;  // RTF ignores line breaks: they split neither a character nor a name
    } else if (c == '{' || c == '}') {
      flush();
      out.push_back(c);
      count = -1;  // a group begins or ends: the count in force is another
      if (c == '{') skips.push_back(skips.back());
      else if (skips.size() > 1) skips.pop_back();
      ++i;
    } else if (c == '\\' && i + 3 < entry.size() && entry[i + 1] == '\'' &&
               HexDigit(static_cast<unsigned char>(entry[i + 2])) >= 0 &&
               HexDigit(static_cast<unsigned char>(entry[i + 3])) >= 0) {
      text.push_back(static_cast<char>(HexDigit(static_cast<unsigned char>(entry[i + 2])) * 16 +
                                       HexDigit(static_cast<unsigned char>(entry[i + 3]))));
      escaped.push_back(true);
      i += 4;
    } else if (c == '\\' && i + 1 < entry.size() &&
               (entry[i + 1] == '\\' || entry[i + 1] == '{' || entry[i + 1] == '}')) {
      text.push_back(entry[i + 1]);
      escaped.push_back(false);
      i += 2;
    } else if (c == '\\' && i + 1 < entry.size() && IsAsciiLetter(entry[i + 1])) {
      flush();
      std::string_view letters;
      long parameter = 0;
      const std::size_t after = ReadRtfControlWord(entry, i, letters, parameter);
      const std::size_t sign = i + 1 + letters.size();
      const bool negative = sign + 1 < entry.size() && entry[sign] == '-' && IsAsciiDigit(entry[sign + 1]);
      if (letters == "uc" && parameter >= 0) {
        skips.back() = parameter;  // read here, written again for the output's own words
        i = after;
      } else if (letters == "u" && (parameter >= 0 || negative)) {
        // "\uN" and the fallback that "\ucN" counts: hex escapes, bytes and
        // control words, up to a brace.
        long code = 0;
        for (std::size_t k = i + 2 + (negative ? 1 : 0); k < entry.size() && IsAsciiDigit(entry[k]); ++k) {
          if (code < 1000000) code = code * 10 + (entry[k] - '0');
        }
        if (negative) code = -code;
        std::string fallback;
        i = after;
        for (long left = skips.back(); left > 0 && i < entry.size() && entry[i] != '{' && entry[i] != '}';) {
          if (entry[i] == '\r' || entry[i] == '\n') {
            ++i;
            continue;
          }
          if (entry[i] == '\\' && i + 3 < entry.size() && entry[i + 1] == '\'' &&
              HexDigit(static_cast<unsigned char>(entry[i + 2])) >= 0 &&
              HexDigit(static_cast<unsigned char>(entry[i + 3])) >= 0) {
            fallback.push_back(static_cast<char>(HexDigit(static_cast<unsigned char>(entry[i + 2])) * 16 +
                                                 HexDigit(static_cast<unsigned char>(entry[i + 3]))));
            i += 4;
          } else if (entry[i] == '\\' && i + 1 < entry.size() && IsAsciiLetter(entry[i + 1])) {
            i = SkipRtfControlWord(entry, i);
          } else if (entry[i] == '\\') {
            i += i + 1 < entry.size() ? 2 : 1;
          } else {
            fallback.push_back(entry[i]);
            ++i;
          }
          --left;
        }
        unicodeWord(static_cast<char16_t>(code & 0xFFFF), fallback);
      } else {
        out.append(entry.substr(i, after - i));
        i = after;
      }
    } else if (c == '\\') {
      flush();
      const std::size_t length = i + 1 < entry.size() ? 2 : 1;
      out.append(entry.substr(i, length));
      i += length;
    } else {
      text.push_back(c);
      escaped.push_back(false);
      ++i;
    }
  }
  flush();
  return out;
}

std::size_t RtfFontTableCursor::TableEnd() const {
  return position_ < bytes_.size() && bytes_[position_] == '}' ? position_ : std::string_view::npos;
}

namespace {

// Font numbers, the low ones in a bitmap, the few far ones in a set.
class FontNumberSet {
 public:
  void Insert(long number) {
    if (number < 0) return;
    if (number < kLow) {
      if (static_cast<std::size_t>(number) >= low_.size()) low_.resize(static_cast<std::size_t>(number) + 1, false);
      low_[static_cast<std::size_t>(number)] = true;
    } else {
      high_.insert(number);
    }
  }
  bool Contains(long number) const {
    if (number < 0) return false;
    if (number < kLow) return static_cast<std::size_t>(number) < low_.size() && low_[static_cast<std::size_t>(number)];
    return high_.count(number) != 0;
  }

 private:
  static constexpr long kLow = 1L << 16;
  std::vector<bool> low_;
  std::set<long> high_;
};

struct PaperFontNumbers {
  FontNumberSet numbers;
  int codePage = 932;  // the paper's "\ansicpgN", else the ANSI code page
};

// The control words whose parameter is a font number: "\f" (a font of the table,
// or the font switched to), "\af" (the font of the associated character
// properties, "\loch\af", "\hich\af", "\dbch\af", "\rtlch\af"), "\deff" and
// "\adeff" (the default fonts), "\stshfdbch", "\stshfloch", "\stshfhich" and
// "\stshfbi" (the stylesheet's default fonts), "\pnf" (the font of paragraph
// numbering text) and "\mmathFont" (the font of equations). Words alike that
// name no font: "\fs" and "\afs" (sizes), "\fprq", "\fcharset", "\deflang",
// "\deflangfe"; "\froman", "\fbidi" and the like take no number.
bool IsFontNumberWord(std::string_view letters) {
  static constexpr std::string_view kWords[] = {"f",         "af",        "deff",    "adeff", "stshfdbch",
                                                "stshfloch", "stshfhich", "stshfbi", "pnf",   "mmathFont"};
  for (std::string_view w : kWords) {
    if (letters == w) return true;
  }
  return false;
}

// Every font number the paper names anywhere (its font tables, its stylesheet,
// its text), and its ANSI code page, in one walk over its control words: an
// escaped backslash, brace or hex escape begins none, the data of "\binN" is
// passed over, and text is no word.
PaperFontNumbers CollectRtfFontNumbers(std::string_view document) {
  PaperFontNumbers paper;
  bool codePageRead = false;
  std::size_t i = document.find('\\');
  while (i != std::string_view::npos && i + 1 < document.size()) {
    if (!IsAsciiLetter(document[i + 1])) {
      i = document.find('\\', i + 2);  // "\\", "\{", "\'hh", "\*" and the other symbols
      continue;
    }
    std::string_view letters;
    long parameter = 0;
    std::size_t after = ReadRtfControlWord(document, i, letters, parameter);
    if (parameter >= 0) {
      if (IsFontNumberWord(letters)) {
        paper.numbers.Insert(parameter);
      } else if (letters == "bin") {
        const auto length = static_cast<std::size_t>(parameter);
        after = length >= document.size() - after ? document.size() : after + length;
      } else if (letters == "ansicpg" && !codePageRead && parameter > 0) {
        paper.codePage = static_cast<int>(parameter);
        codePageRead = true;
      }
    }
    i = document.find('\\', after);
  }
  return paper;
}

}  // namespace

std::size_t DefineOutputFonts(std::string_view document, RtfWriterState& fonts, std::string& added,
                              UnicodeFontTableEntries* unicode) {
  added.clear();
  if (unicode != nullptr) *unicode = {};
  const std::size_t start = FindRtfFontTable(document);
  if (start == std::string_view::npos) return std::string_view::npos;
  struct TableFont {
    long number;
    long charset;
    std::u16string name;
  };
  std::vector<TableFont> table;
  RtfFontTableCursor cursor(document, start, {});
  std::string name, entry;
  while (cursor.NextRtfFontEntry(name, entry) != kRtfFontEnd) {
    const long number = RtfEntryFontNumber(entry);
    if (number >= 0 && !name.empty()) table.push_back({number, EntryParameter(entry, "fcharset"), DecodeAnsi(name)});
  }
  const std::size_t end = cursor.TableEnd();
  if (end == std::string_view::npos) return end;
  // The second table of a "\upr" pair, whole.
  const std::size_t unicodeStart = UnicodeTableStart(document, start, end);
  std::size_t unicodeEnd = std::string_view::npos;
  if (unicodeStart != std::string_view::npos) {
    RtfFontTableCursor second(document, unicodeStart, {});
    while (second.NextRtfFontEntry(name, entry) != kRtfFontEnd) {
    }
    unicodeEnd = second.TableEnd();
  }
  // Every number the paper names, in its tables, its stylesheet or its text.
  PaperFontNumbers paper = CollectRtfFontNumbers(document);
  FontNumberSet& used = paper.numbers;
  auto define = [&](std::string& own) {
    const long number = RtfEntryFontNumber(own);
    const long charset = EntryParameter(own, "fcharset");
    std::string ownName;
    ClassifyRtfFontEntry(own, {}, ownName);
    const std::u16string wanted = DecodeAnsi(ownName);
    const TableFont* found = nullptr;
    for (const TableFont& f : table) {
      if (charset < 0 || f.charset != charset || wanted.empty() || !EqualTextNoCase(f.name, wanted)) continue;
      if (found == nullptr || f.number == number) found = &f;
    }
    long chosen = 0;
    if (found != nullptr) {
      chosen = found->number;
    } else {
      while (used.Contains(chosen)) ++chosen;
      const std::string defined = RenumberedEntry(own, chosen);
      if (defined.empty()) return;  // no group: nothing to define it by
      used.Insert(chosen);
      added += defined;
      if (unicode != nullptr && unicodeEnd != std::string_view::npos) {
        unicode->added += RtfUnicodeFontEntry(defined, paper.codePage);
      }
    }
    own = RenumberedEntry(own, chosen);
  };
  define(fonts.latinEntry);
  define(fonts.multibyteEntry);
  if (fonts.greekDeclared) define(fonts.greekEntry);
  BuildRtfFontPrefixes(fonts, 1, {});
  if (unicode != nullptr && unicodeEnd != std::string_view::npos) unicode->tableEnd = unicodeEnd;
  return end;
}

std::string JapaneseCharsetText(std::u16string_view settingsFile) {
  std::string text = "\\";
  if (settingsFile.empty() || GetDoubleByteFont(settingsFile, text, kDoubleByteFontRoom) == 0) {
    return kJapaneseCharsetDefault;
  }
  return text;
}

int ReadRtfFontTables(WindowHandle owner, std::string_view document, const RtfWriterState& fonts,
                      std::u16string_view settingsFile, RtfFontTables& tables, RtfFontChoices& choices) {
  for (auto& t : tables.tables) t.clear();
  const std::string japanese = JapaneseCharsetText(settingsFile);
  const std::size_t start = FindRtfFontTable(document);
  if (start == std::string_view::npos) {
    ShowMessage(owner, kMsgNotRichText, kMsgKindOk, 0);
    return -1;
  }
  RtfFontTableCursor cursor(document, start, japanese);
  std::string name, entry;
  for (int cls; (cls = cursor.NextRtfFontEntry(name, entry)) != kRtfFontEnd;) {
    const int t = TableOf(cls);
    // An entry without its own font number could not be switched to.
    if (t < 0 || RtfEntryFontNumber(entry) < 0) continue;
    // An entry longer than its class's room, even without the groups it can do
    // without, could only be stored cut.
    std::string fitted = FitRtfFontEntry(entry, RtfFontEntryRoom(static_cast<std::size_t>(t)));
    if (fitted.empty()) continue;
    auto& table = tables.tables[static_cast<std::size_t>(t)];
    if (static_cast<int>(table.size()) < kRtfFontsFromDocument) table.push_back({name, std::move(fitted)});
  }
  // A class the document lacks offers the font set now, or the program's own
  // font of the class when the one set is no whole entry within its room.
  const std::string* current[3] = {&fonts.latinEntry, &fonts.multibyteEntry, &fonts.greekEntry};
  const RtfWriterState builtIn;
  const std::string* builtInEntries[3] = {&builtIn.latinEntry, &builtIn.multibyteEntry, &builtIn.greekEntry};
  for (std::size_t t = 0; t < 3; ++t) {
    auto& table = tables.tables[t];
    if (table.empty()) {
      RtfFontEntry own;
      own.entry = FitRtfFontEntry(*current[t], RtfFontEntryRoom(t));
      if (own.entry.empty()) own.entry = *builtInEntries[t];
      ClassifyRtfFontEntry(own.entry, japanese, own.name);
      table.push_back(std::move(own));
    }
    int& chosen = choices.chosen[t];
    if (chosen < 0 || chosen >= static_cast<int>(table.size())) chosen = 0;
  }
  return 0;
}

int ChooseOutputFonts(WindowHandle owner, const OutputFontDialogHook& dialog, const RtfFontTables& tables,
                      RtfFontChoices& choices, RtfWriterState& fonts) {
  OutputFontDialogData data;
  for (std::size_t t = 0; t < 3; ++t) {
    for (const RtfFontEntry& e : tables.tables[t]) data.names[t].push_back(DecodeAnsi(e.name));
    data.chosen[t] = choices.chosen[t];
  }
  data.size = fonts.fontHeight;
  if (!dialog || dialog(owner, data) != 1) return 0;
  std::string* targets[3] = {&fonts.latinEntry, &fonts.multibyteEntry, &fonts.greekEntry};
  for (std::size_t t = 0; t < 3; ++t) {
    const auto& table = tables.tables[t];
    if (table.empty()) continue;
    int chosen = data.chosen[t];
    if (chosen < 0 || chosen >= static_cast<int>(table.size())) chosen = 0;
    choices.chosen[t] = chosen;
    // Never cut into an unclosed entry: one that cannot fit leaves the font as it is.
    std::string fitted = FitRtfFontEntry(table[static_cast<std::size_t>(chosen)].entry, RtfFontEntryRoom(t));
    if (!fitted.empty()) *targets[t] = std::move(fitted);
  }
  if (data.size >= kRtfFontSizeMin && data.size <= kRtfFontSizeMax) fonts.fontHeight = data.size;
  return 1;
}

int SaveOutputFonts(std::u16string_view settingsFile, RtfWriterState& fonts) {
  BuildRtfFontPrefixes(fonts, 1, settingsFile);
  RichTextFonts saved;
  saved.character = fonts.latinEntry;
  saved.multibyteCharacter = fonts.multibyteEntry;
  saved.greekCharacter = fonts.greekEntry;
  return SaveRichTextFonts(settingsFile, saved, fonts.fontHeight);
}

int SetOutputFontFromRtf(WindowHandle owner, FolderState& folders, const OutputFontDialogHook& dialog,
                         RtfFontChoices& choices, RtfWriterState& fonts) {
  BlockFile chosen;
  if (ChooseTextFile(folders, owner, chosen, kChooseRtfFontFileTitle, nullptr, 0, kTextFilePaper,
                     kEncodingBoxDisabled, 2) != 1) {
    return -1;
  }
  std::u16string extension;
  SplitPath(chosen.path, nullptr, nullptr, nullptr, &extension);
  if (!EqualTextNoCase(extension, u".rtf")) {
    ShowMessage(owner, kMsgNotRichText, kMsgKindOk, 0);
    return -1;
  }
  std::string document;
  if (ReadWholeFile(chosen.path, document) != kFileOk || document.empty()) {
    ShowMessage(owner, kMsgCannotOpenFile, kMsgKindOk, 0);
    return -1;
  }
  // The fonts as stored now are what a class the document lacks offers.
  BuildRtfFontPrefixes(fonts, 0, folders.settingsFile);
  RtfFontTables tables;
  if (ReadRtfFontTables(owner, document, fonts, folders.settingsFile, tables, choices) < 0) return -1;
  RtfWriterState picked = fonts;
  if (ChooseOutputFonts(owner, dialog, tables, choices, picked) != 1) return -1;
  if (SaveOutputFonts(folders.settingsFile, picked) < 0) {
    ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  fonts = picked;
  return 0;
}

}  // namespace qib
