// The RTF output writer: fonts and prefixes, header and paragraph start, the
// conversion of UTF-16 text into RTF bytes by character class, style tags and
// the segments of a formatted record.
#include "format/rtfwriter.h"

#include <cstdio>

#include "settings/settings.h"
#include "platform/codepage.h"

#include <unicode/uchar.h>

namespace qib {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHexEscape(std::string& out, unsigned char byte) {
  out += "\\'";
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0xF]);
}

void AppendHexEscape16(std::u16string& out, unsigned code) {
  out += u"\\'";
  out.push_back(static_cast<char16_t>(kHexDigits[(code >> 4) & 0xF]));
  out.push_back(static_cast<char16_t>(kHexDigits[code & 0xF]));
}

void AppendAscii(std::u16string& out, std::string_view text) {
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

// The ASCII digit or sign a superscript character stands for, or 0.
char16_t SuperscriptBase(char16_t c) {
  switch (c) {
    case u'\u00B2': return u'2';
    case u'\u00B3': return u'3';
    case u'\u00B9': return u'1';
    case u'\u207A': return u'+';
    case u'\u207B': return u'-';
    default: break;
  }
  if (c >= 0x2070 && c <= 0x2079) return static_cast<char16_t>(u'0' + (c - 0x2070));
  return 0;
}

// Letters of the Greek code page that the Greek font writes: U+0391..U+03CE, whose
// byte is the code + 48 (mod 256). U+03CF and beyond would wrap to bytes that are
// no Greek letters, so they go through the ANSI conversion instead.
bool IsRtfGreek(char16_t c) { return c >= 0x0391 && c <= 0x03CE; }

const std::string& PrefixOf(const RtfWriterState& state, int cls) {
  return cls == kRtfClassLatin ? state.latinPrefix : state.multibytePrefix;
}

// The class used to compare runs: a letter byte shares the multibyte font.
int FontClass(int cls) { return cls == kRtfClassLetter ? kRtfClassDoubleByte : cls; }

// The bytes of a run without its font group.
void AppendRunBytes(std::string_view bytes, std::string& out, int cls) {
  if (cls == kRtfClassLatin) {
    for (char ch : bytes) {
      auto b = static_cast<unsigned char>(ch);
      if (b > 0x7F) AppendHexEscape(out, b);
      else out.push_back(ch);
    }
    return;
  }
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (IsAnsiLeadByte(b) && i + 1 < bytes.size()) {
      AppendHexEscape(out, b);
      AppendHexEscape(out, static_cast<unsigned char>(bytes[i + 1]));
      i += 2;
    } else if (b == '\\') {
      out.push_back('\\');
      if (i + 1 < bytes.size()) out.push_back(bytes[i + 1]);
      i += 2;
    } else if (b == '{') {
      int depth = 0;
      while (i < bytes.size()) {
        char c = bytes[i++];
        out.push_back(c);
        if (c == '{') ++depth;
        else if (c == '}' && --depth == 0) break;
      }
    } else {
      AppendHexEscape(out, b);
      ++i;
    }
  }
}

// Matches a style tag at text[i] ("<"); returns its type and length, or 0.
int MatchStyleTag(std::u16string_view text, std::size_t i, std::size_t& length) {
  std::size_t j = i + 1;
  bool closing = false;
  if (j < text.size() && text[j] == u'/') {
    closing = true;
    ++j;
  }
  auto lower = [&](std::size_t k) -> char16_t {
    if (k >= text.size()) return 0;
    char16_t c = text[k];
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  };
  int type = 0;
  std::size_t end = 0;
  char16_t c = lower(j);
  if ((c == u'i' || c == u'b' || c == u'u') && lower(j + 1) == u'>') {
    type = c == u'i' ? kStyleItalic : c == u'b' ? kStyleBold : kStyleUnderline;
    end = j + 2;
  } else if (c == u's' && lower(j + 1) == u'u' && (lower(j + 2) == u'p' || lower(j + 2) == u'b') &&
             lower(j + 3) == u'>') {
    type = lower(j + 2) == u'p' ? kStyleSuper : kStyleSub;
    end = j + 4;
  } else {
    return 0;
  }
  length = end - i;
  return closing ? type + kStyleClosing : type;
}

void AppendDecimal(std::u16string& out, int value) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%d", value);
  AppendAscii(out, std::string_view(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
}

}  // namespace

// ---- fonts and output -----------------------------------------------------

long RtfEntryFontNumber(std::string_view entry) {
  std::size_t i = 0;
  while (i < entry.size() && entry[i] == ' ') ++i;
  if (i >= entry.size() || entry[i] != '{') return -1;
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  ++i;
  int depth = 0;  // nested groups ("{\*\panose ...}", "{\*\falt ...}") are passed over
  while (i < entry.size()) {
    const char c = entry[i];
    if (c == '{') {
      ++depth;
      ++i;
    } else if (c == '}') {
      if (depth == 0) break;  // the entry's own end
      --depth;
      ++i;
    } else if (c == '\\' && i + 1 < entry.size() && isLetter(entry[i + 1])) {
      std::size_t j = i + 1;
      while (j < entry.size() && isLetter(entry[j])) ++j;
      const std::string_view letters = entry.substr(i + 1, j - i - 1);
      const bool negative = j < entry.size() && entry[j] == '-';
      std::size_t k = negative ? j + 1 : j;
      const std::size_t digitsStart = k;
      long value = 0;
      while (k < entry.size() && isDigit(entry[k])) {
        if (k - digitsStart < kRtfFontNumberDigitsMax) value = value * 10 + (entry[k] - '0');
        ++k;
      }
      const std::size_t digits = k - digitsStart;
      if (depth == 0 && letters == "f" && !negative && digits > 0 && digits <= kRtfFontNumberDigitsMax) return value;
      i = k;
    } else {
      // An escaped symbol ("\'hh", "\{", ...) is no control word.
      i += c == '\\' ? 2 : 1;
    }
  }
  return -1;
}

std::string RtfFontNumber(std::string_view entry, std::string_view fallback) {
  const long number = RtfEntryFontNumber(entry);
  return number < 0 ? std::string(fallback) : "f" + std::to_string(number);
}

void BuildRtfFontPrefixes(RtfWriterState& state, int keep, std::u16string_view settingsFile) {
  if (keep == 0) {
    RichTextFonts fonts;
    state.fontHeight = GetRichTextFonts(settingsFile, fonts);
    state.latinEntry = fonts.character;
    state.greekEntry = fonts.greekCharacter;
    state.multibyteEntry = fonts.multibyteCharacter;
  }
  state.latinPrefix = "{\\loch\\" + RtfFontNumber(state.latinEntry, kRtfDefaultLatinNumber) + " ";
  state.multibytePrefix =
      "{\\loch\\af\\hich\\af\\dbch\\" + RtfFontNumber(state.multibyteEntry, kRtfDefaultMultibyteNumber) + " ";
  state.greekPrefix = "{\\loch\\af\\dbch\\af\\hich\\" + RtfFontNumber(state.greekEntry, kRtfDefaultGreekNumber) + " ";
}

void SetRtfOutputString(RtfWriterState& state, std::string* text) { state.outputString = text; }

int WriteRtfOutput(RtfWriterState& state, File* file, std::string_view bytes, int mode) {
  if (file != nullptr) {
    if (bytes.empty()) return 0;
    int64_t n = file->Write(bytes.data(), bytes.size());
    if (n != static_cast<int64_t>(bytes.size())) return -1;
    return static_cast<int>(bytes.size());
  }
  if (mode == kRtfModeString && state.outputString != nullptr) {
    // Bytes count up to their terminator, as a C string would.
    std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    state.outputString->append(bytes);
    return static_cast<int>(bytes.size());
  }
  return -1;
}

int WriteRtfHeader(RtfWriterState& state, std::string& out) {
  std::size_t before = out.size();
  out += "{\\rtf1\\ansi ";
  out += "{\\fonttbl ";
  out += state.latinEntry;
  out += state.greekEntry;
  out += state.multibyteEntry;
  out += "}";
  state.greekDeclared = true;
  return static_cast<int>(out.size() - before);
}

int WriteRtfParagraphStart(RtfWriterState& state, File* file, std::string_view text, int count, int labelWidth,
                           int mode) {
  char buf[96];
  int indent = labelWidth * 120 + 320;
  int n = std::snprintf(buf, sizeof buf, "{\\pard\\plain \\f0\\fs%d \\fi-%d\\li%d", state.fontHeight * 2, indent,
                        indent);
  std::string bytes(text);
  bytes.append(buf, static_cast<std::size_t>(n));
  int written = WriteRtfOutput(state, file, bytes, mode);
  return written < 0 ? -1 : count + written;
}

int WriteRtfGroupClose(RtfWriterState& state, File* file, int n, int mode) {
  if (n <= 0) return 0;
  return WriteRtfOutput(state, file, std::string(static_cast<std::size_t>(n), '}'), mode) < 0 ? -1 : n;
}

int WriteRtfLineBreak(RtfWriterState& state, File* file, int mode) {
  return WriteRtfOutput(state, file, "\r\n", mode) < 0 ? -1 : 2;
}

// ---- text into RTF bytes ----------------------------------------------------

int EscapeRtfText(std::u16string_view text, std::u16string& out, bool paragraphMode) {
  out.clear();
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    switch (c) {
      case u'\t': out.push_back(u' '); break;
      case u'\r':
        if (paragraphMode) out += u"\\par ";
        else out.push_back(u' ');
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        break;
      case u'{':
      case u'}':
        out.push_back(u'\\');
        out.push_back(c);
        break;
      case u'\\':
        if (i + 1 >= text.size()) break;  // a final backslash is dropped
        if (text[i + 1] == u'\'') {
          out.push_back(u' ');
        } else {
          // Doubled, and the character after it is kept as it comes.
          out += u"\\\\";
        }
        break;
      default: out.push_back(c); break;
    }
  }
  return static_cast<int>(out.size());
}

namespace {

// A character that no run of the writer can hold: outside Latin-1 (written as
// \'hh) and without a CP932 form of its own. Combining marks stay with the
// character before them, which the code page composes.
bool NeedsUnicodeEscape(char16_t c) {
  if (c < 0x100 || SuperscriptBase(c) != 0 || (c >= 0x2080 && c <= 0x2089)) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return c <= 0xDBFF;  // a pair is written from its first half
  if (u_getCombiningClass(c) != 0) return false;
  return !HasAnsiForm(c);
}

// "\ucK\uN" and the fallback text, K its byte count in the code page (0 or 1:
// a double-byte fallback or an RTF special character falls back to "?"). N is
// the signed 16-bit form RTF reads.
void AppendUnicodeEscape(std::u16string& out, char16_t c, std::u16string_view fallback) {
  std::string bytes = EncodeAnsi(fallback);
  std::u16string text(fallback);
  // One byte at most: the writer puts double-byte text into a run of its own, and
  // a reader's skip of the fallback must not cross into the next run.
  if (bytes.size() > 1 || bytes.find_first_of("\\{}") != std::string::npos) {
    bytes = "?";
    text = u"?";
  }
  AppendAscii(out, "\\uc" + std::to_string(bytes.size()) + "\\u" +
                       std::to_string(c > 0x7FFF ? static_cast<int>(c) - 0x10000 : static_cast<int>(c)) + " ");
  out += text;  // the blank above ends the control word; it is no part of the text
}

}  // namespace

int ConvertToRtfBytes(const RtfWriterState& state, std::u16string_view text, std::string& out, int convert) {
  out.clear();
  if (text.size() > static_cast<std::size_t>(kRtfConvertMax)) return 0;
  if (convert == 0) {
    out = EncodeAnsi(text);
    return static_cast<int>(out.size());
  }
  std::u16string work;
  work.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (char16_t base = SuperscriptBase(c); base != 0) {
      work += u"{\\super ";
      AppendHexEscape16(work, base);
      work.push_back(u'}');
    } else if (c >= 0x0080 && c <= 0x00FF) {
      AppendHexEscape16(work, c);
    } else if (c >= 0x2080 && c <= 0x2089) {
      work += u"{\\sub ";
      AppendHexEscape16(work, u'0' + (c - 0x2080));
      work.push_back(u'}');
    } else if (state.greekDeclared && IsRtfGreek(c)) {
      AppendAscii(work, state.greekPrefix);
      AppendHexEscape16(work, (c + 48) & 0xFF);
      work.push_back(u'}');
    } else if (NeedsUnicodeEscape(c)) {
      // Neither run's code page holds it: \uN for readers that know it, and what
      // is written for it without \u as the fallback.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        AppendUnicodeEscape(work, c, u"?");  // the pair's one "?" goes with its first half
        AppendUnicodeEscape(work, text[++i], u"");
      } else {
        AppendUnicodeEscape(work, c, std::u16string_view(&c, 1));
      }
    } else {
      work.push_back(c);
    }
  }
  out = EncodeAnsi(work);
  return static_cast<int>(out.size());
}

int RtfByteClass(std::string_view bytes, std::size_t i, std::size_t& length) {
  auto b = static_cast<unsigned char>(bytes[i]);
  length = 1;
  if (b < 0x80) return kRtfClassLatin;
  if (IsAnsiLeadByte(b) && i + 1 < bytes.size()) {
    length = 2;
    return kRtfClassDoubleByte;
  }
  // The single-byte letters of the code page are the half-width katakana.
  if (b >= 0xA6 && b <= 0xDF) return kRtfClassLetter;
  return kRtfClassLatin;
}

int WriteRtfRun(const RtfWriterState& state, std::string_view bytes, std::string& out, int cls) {
  std::size_t before = out.size();
  out += PrefixOf(state, FontClass(cls));
  AppendRunBytes(bytes, out, FontClass(cls));
  out.push_back('}');
  return static_cast<int>(out.size() - before);
}

int SplitRunsByCharClass(const RtfWriterState& state, std::string_view bytes, std::string& out) {
  // No cut at kRtfSplitMax: a converted text of up to kRtfConvertMax characters
  // can take twice as many bytes, and cutting it would lose the end of a record.
  if (bytes.empty()) return kRtfClassLatin;
  // Runs of one font class, in order.
  struct Run {
    std::size_t start, length;
    int cls;
  };
  std::vector<Run> runs;
  bool multibyte = false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t len = 0;
    int cls = FontClass(RtfByteClass(bytes, i, len));
    if (cls != kRtfClassLatin) multibyte = true;
    if (!runs.empty() && runs.back().cls == cls) runs.back().length += len;
    else runs.push_back({i, len, cls});
    i += len;
  }
  if (multibyte && state.outputDoubleByte == 0) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "[invalid %d]", state.lastCitation);
    std::string invalid;
    std::u16string text;
    AppendAscii(text, std::string_view(buf, static_cast<std::size_t>(n)));
    ConvertToRtfBytes(state, text, invalid, 1);
    AppendRunBytes(invalid, out, kRtfClassLatin);
    return kRtfClassLatin;
  }
  int outer = runs.front().cls;
  for (const Run& run : runs) {
    std::string_view part = bytes.substr(run.start, run.length);
    if (run.cls == outer) AppendRunBytes(part, out, outer);
    else WriteRtfRun(state, part, out, run.cls);
  }
  return outer;
}

// ---- style tags -------------------------------------------------------------

int ParseStyleTags(std::u16string_view text, std::vector<StyleRun>& runs) {
  runs.clear();
  int open[kStyleTagsOpenMax] = {};
  int openCount = 0;
  std::size_t plainStart = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'<') {
      ++i;
      continue;
    }
    std::size_t length = 0;
    int type = MatchStyleTag(text, i, length);
    if (type == 0) {
      ++i;
      continue;
    }
    // The runs this tag would add; the final plain run must still fit.
    std::size_t adding = (i > plainStart ? 1 : 0) + 1;
    if (runs.size() + adding > static_cast<std::size_t>(kStyleRunMax - 1)) break;
    if (type < kStyleClosing) {
      if (openCount == kStyleTagsOpenMax) {
        openCount = 0;  // one tag too many: forget the open ones, take it as text
        i += length;
        continue;
      }
      open[openCount++] = type;
    } else {
      if (openCount == 0) {
        i += length;
        continue;
      }
      // A closing always closes the innermost open tag.
      type = open[--openCount] + kStyleClosing;
    }
    if (i > plainStart) runs.push_back({kStylePlain, plainStart, i - plainStart});
    runs.push_back({type, i, length});
    i += length;
    plainStart = i;
  }
  if (plainStart < text.size()) runs.push_back({kStylePlain, plainStart, text.size() - plainStart});
  return static_cast<int>(runs.size());
}

void AppendRtfStyleTag(std::string& out, int type) {
  switch (type) {
    case kStyleItalic: out += "{\\i "; break;
    case kStyleBold: out += "{\\b "; break;
    case kStyleUnderline: out += "{\\ul "; break;
    case kStyleSuper: out += "{\\super "; break;
    case kStyleSub: out += "{\\sub "; break;
    default:
      if (type > kStyleClosing) out.push_back('}');
      break;
  }
}

int AppendRtfTextGroup(const RtfWriterState& state, std::u16string_view text, std::string& out) {
  std::u16string escaped;
  EscapeRtfText(text, escaped, false);
  std::string bytes;
  ConvertToRtfBytes(state, escaped, bytes, 1);
  if (bytes.empty()) return 0;
  const std::size_t before = out.size();
  std::string inner;
  const int outer = SplitRunsByCharClass(state, bytes, inner);
  out += PrefixOf(state, outer);
  out += inner;
  out.push_back('}');
  return static_cast<int>(out.size() - before);
}

int WriteRtfStyledText(RtfWriterState& state, File* file, std::u16string_view text, bool raw, int mode) {
  std::u16string escaped;
  if (!raw) {
    EscapeRtfText(text, escaped, true);
    text = escaped;
  }
  std::vector<StyleRun> runs;
  ParseStyleTags(text, runs);
  std::string out;
  std::string bytes;
  for (const StyleRun& run : runs) {
    if (run.type != kStylePlain) {
      AppendRtfStyleTag(out, run.type);
      continue;
    }
    ConvertToRtfBytes(state, text.substr(run.start, run.length), bytes, 1);
    if (bytes.empty()) continue;
    std::string inner;
    int outer = SplitRunsByCharClass(state, bytes, inner);
    out += PrefixOf(state, outer);
    out += inner;
    out.push_back('}');
  }
  if (out.empty()) return 0;
  return WriteRtfOutput(state, file, out, mode);
}

// ---- segments ---------------------------------------------------------------

int BuildFormatSegments(const FormatterContext& context, const RecordBuffer& record, const OutputFormat& format,
                        std::vector<FormatSegment>& segments, const TemplateItem* items, int itemCount,
                        int sequence, int citation) {
  segments.clear();
  std::u16string current;
  std::u16string work;
  auto flush = [&]() {
    if (current.empty()) return;
    segments.push_back({kSegmentText, std::move(current)});
    current.clear();
  };
  for (int k = 0; k < itemCount && items != nullptr; ++k) {
    const TemplateItem& item = items[k];
    switch (item.kind) {
      case kItemField:
      case kItemPart1:
      case kItemPart2:
      case kItemPart3:
      case kItemWholeField: {
        if (item.argument != 0) break;
        int part = (format.OutputFlags & kOutputWholeFields) ? 0 : item.kind;
        work.clear();
        GetFieldOutputText(context, record, format, work, part, item.code, false);
        current += work;
        break;
      }
      case kItemSequence: AppendDecimal(current, sequence); break;
      case kItemCitation: AppendDecimal(current, citation); break;
      case kItemCharCode:
      case kItemLiteral: {
        if (item.code == u'.') {
          // The text written last, also when a segment has just been closed.
          const std::u16string* last = &current;
          if (current.empty() && !segments.empty() && segments.back().type == kSegmentText)
            last = &segments.back().text;
          if (!last->empty() && last->back() == u'.') break;
        }
        current.push_back(static_cast<char16_t>(item.code));
        break;
      }
      case kItemTab:
        flush();
        segments.push_back({kSegmentTab, u"\\tab "});
        break;
      case kItemNewLine: current += u"\r\n"; break;
      case kItemTag: {
        flush();
        std::string tag;
        AppendRtfStyleTag(tag, item.code);
        std::u16string tag16;
        AppendAscii(tag16, tag);
        segments.push_back({static_cast<int>(item.code), std::move(tag16)});
        break;
      }
      default: break;
    }
    if (static_cast<int>(segments.size()) > kFormatSegmentMax) return -1;
  }
  flush();
  if (static_cast<int>(segments.size()) > kFormatSegmentMax + 1) return -1;
  return static_cast<int>(segments.size());
}

int WriteFormatSegments(RtfWriterState& state, File* file, const std::vector<FormatSegment>& segments, int mode) {
  int total = 0;
  for (const FormatSegment& segment : segments) {
    int n;
    if (segment.type == kSegmentText) {
      n = WriteRtfStyledText(state, file, segment.text, false, mode);
    } else {
      std::string bytes = EncodeAnsi(segment.text);
      n = WriteRtfOutput(state, file, bytes, mode);
    }
    if (n < 0) return -1;
    total += n;
  }
  return total;
}

}  // namespace qib
