// LaTeX conversion of record texts: the character conversion with its built-in
// tables, the reserved-character escapes and the user's TeX character table.
#include "citation/latexconvert.h"

#include <algorithm>

#include "settings/settings.h"
#include "core/textutil.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace qib {

namespace {

// Each table below must stay in ascending code order, because FromTable stops at the first larger
// code.
struct CharText {
  char16_t code;
  std::u16string_view text;  // empty: the character is not converted
};

// U+00A0-U+00BF, written after "\".
constexpr CharText kLatin1Words[] = {
    {0xA1, u"textexclamdown "}, {0xA3, u"textsterling "},   {0xA7, u"textsection "},
    {0xA9, u"textcopyright "},  {0xAE, u"textregistered "}, {0xB6, u"textparagraph "},
    {0xBF, u"textquestiondown "},
};
// U+00A0-U+00BF, written after "$".
constexpr CharText kLatin1Math[] = {
    {0xB0, u"\\circ$"}, {0xB1, u"\\pm$"}, {0xB2, u"^{2}$"}, {0xB3, u"^{3}$"}, {0xB5, u"\\mu$"}, {0xB9, u"^{1}$"},
};
// Letters written after "{".
constexpr CharText kLetterWords[] = {
    {0xC5, u"\\AA}"}, {0xC6, u"\\AE}"}, {0xDF, u"\\ss}"}, {0xE5, u"\\aa}"}, {0xE6, u"\\ae}"},
};
// Accented letters written after "\".
constexpr CharText kAccents[] = {
    {0xC0, u"`{A}"},  {0xC1, u"'{A}"},  {0xC2, u"^{A}"},  {0xC3, u"~{A}"},  {0xC4, u"\"{A}"},
    {0xC7, u"c{C}"},  {0xC8, u"`{E}"},  {0xC9, u"'{E}"},  {0xCA, u"^{E}"},  {0xCB, u"\"{E}"},
    {0xCC, u"`{I}"},  {0xCD, u"'{I}"},  {0xCE, u"^{I}"},  {0xCF, u"\"{I}"},  {0xD1, u"~{N}"},
    {0xD2, u"`{O}"},  {0xD3, u"'{O}"},  {0xD4, u"^{O}"},  {0xD5, u"~{O}"},  {0xD6, u"\"{O}"},
    {0xD9, u"`{U}"},  {0xDA, u"'{U}"},  {0xDB, u"^{U}"},  {0xDC, u"\"{U}"},  {0xDD, u"'{Y}"},
    {0xE0, u"`{a}"},  {0xE1, u"'{a}"},  {0xE2, u"^{a}"},  {0xE3, u"~{a}"},  {0xE4, u"\"{a}"},
    {0xE7, u"c{c}"},  {0xE8, u"`{e}"},  {0xE9, u"'{e}"},  {0xEA, u"^{e}"},  {0xEB, u"\"{e}"},
    {0xEC, u"`{i}"},  {0xED, u"'{i}"},  {0xEE, u"^{i}"},  {0xEF, u"\"{i}"},  {0xF0, u""},
    {0xF1, u"~{n}"},  {0xF2, u"`{o}"},  {0xF3, u"'{o}"},  {0xF4, u"^{o}"},  {0xF5, u"~{o}"},
    {0xF6, u"\"{o}"},  {0xF9, u"`{u}"},  {0xFA, u"'{u}"},  {0xFB, u"^{u}"},  {0xFC, u"\"{u}"},
    {0xFD, u"'{y}"},  {0xFF, u"\"{y}"},
};
// U+00D7, U+00F7 after "$"; U+00D8, U+00F8 after "{".
constexpr CharText kTimesDivide[] = {{0xD7, u"\\times$"}, {0xF7, u"\\div$"}};
constexpr CharText kSlashedO[] = {{0xD8, u"\\O}"}, {0xF8, u"\\o}"}};
// U+0393-U+03C9 after "$".
constexpr CharText kGreek[] = {
    {0x393, u"\\Gamma$"},  {0x394, u"\\Delta$"}, {0x398, u"\\Theta$"}, {0x39B, u"\\Lambda$"},
    {0x39E, u"\\Xi$"},     {0x3A0, u"\\Pi$"},    {0x3A3, u"\\Sigma$"}, {0x3A5, u"\\Upsilon$"},
    {0x3A6, u"\\Phi$"},    {0x3A7, u"\\Chi$"},   {0x3A8, u"\\Psi$"},   {0x3A9, u"\\Omega$"},
    {0x3B1, u"\\alpha$"},  {0x3B2, u"\\beta$"},  {0x3B3, u"\\gamma$"}, {0x3B4, u"\\delta$"},
    {0x3B5, u"\\epsilon$"}, {0x3B6, u"\\zeta$"}, {0x3B7, u"\\eta$"},   {0x3B8, u"\\theta$"},
    {0x3B9, u"\\iota$"},   {0x3BA, u"\\kappa$"}, {0x3BB, u"\\lambda$"}, {0x3BC, u"\\mu$"},
    {0x3BD, u"\\nu$"},     {0x3BE, u"\\xi$"},    {0x3BF, u""},         {0x3C0, u"\\pi$"},
    {0x3C1, u"\\rho$"},    {0x3C2, u""},         {0x3C3, u"\\sigma$"}, {0x3C4, u"\\tau$"},
    {0x3C5, u"\\upsilon$"}, {0x3C6, u"\\phi$"},  {0x3C7, u"\\chi$"},   {0x3C8, u"\\psi$"},
    {0x3C9, u"\\omega$"},
};
// U+2070-U+2089 after "$".
constexpr CharText kScripts[] = {
    {0x2070, u"^{0}$"}, {0x2074, u"^{4}$"}, {0x2075, u"^{5}$"}, {0x2076, u"^{6}$"}, {0x2077, u"^{7}$"},
    {0x2078, u"^{8}$"}, {0x2079, u"^{9}$"}, {0x207A, u"^{+}$"}, {0x207B, u"^{-}$"}, {0x2080, u"_{0}$"},
    {0x2081, u"_{1}$"}, {0x2082, u"_{2}$"}, {0x2083, u"_{3}$"}, {0x2084, u"_{4}$"}, {0x2085, u"_{5}$"},
    {0x2086, u"_{6}$"}, {0x2087, u"_{7}$"}, {0x2088, u"_{8}$"}, {0x2089, u"_{9}$"},
};

// Searches a table in code order, stopping at the first code above `c`; appends
// lead and text when an entry with text is found.
template <std::size_t N>
int FromTable(const CharText (&table)[N], char16_t lead, char16_t c, std::u16string& out) {
  for (const CharText& entry : table) {
    // The ascending order lets the search stop early. For example, 0xB1 is missed in kLatin1Words
    // at 0xB6 and then found in kLatin1Math.
    if (entry.code > c) break;
    if (entry.code == c) {
      // An entry with empty text counts as not found, so the caller writes the character
      // unchanged.
      if (entry.text.empty()) return 0;
      out.push_back(lead);
      out += entry.text;
      return 1;
    }
  }
  return 0;
}

// Half-width katakana U+FF61-U+FF9F and their full-width forms.
constexpr char16_t kWideKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};
// Keeps one full-width form per half-width code, so the index c - 0xFF61 in ConvertToLatex stays
// inside the array.
static_assert(sizeof(kWideKana) / sizeof(kWideKana[0]) == 0xFF9F - 0xFF61 + 1);

// Writes four uppercase hex digits, high nibble first: 0x3A9 becomes "03A9".
void AppendHex4(std::u16string& out, unsigned value) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

}  // namespace

// Accepts digits and both letter cases; any other unit gives -1, which callers treat as a
// malformed code.
int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// A table line is four hex digits, a tab, then the text. "00E9\tx" yields code 0xE9 and text "x".
// A line starting with "/" is a comment and is rejected like any malformed line.
int ParseTexCharLine(std::u16string_view line, TexCharEntry& entry) {
  if (line.empty() || line[0] == u'/') return -1;
  // Requires at least one text unit after the tab, so a kept entry never has empty text.
  if (line.size() < 6 || line[4] != u'\t') return -1;
  unsigned code = 0;
  for (int i = 0; i < 4; ++i) {
    int v = HexDigitValue(line[static_cast<std::size_t>(i)]);
    if (v < 0) return -1;
    code = code * 16 + static_cast<unsigned>(v);
  }
  // At most kTexCharTextUnits - 1 units are copied into the freshly cleared entry, so a zero unit
  // remains after the text.
  std::u16string_view text = line.substr(5, kTexCharTextUnits - 1);
  entry = TexCharEntry{};
  entry.code = static_cast<uint16_t>(code);
  std::copy(text.begin(), text.end(), entry.text);
  return 0;
}

// Scans entries in file order, so for a duplicated code the first line wins. Returns the text
// length and replaces `out`, or -1 when the code is absent.
int LookupTexChar(const TexCharTable& table, uint16_t code, std::u16string& out) {
  for (const TexCharEntry& entry : table.entries) {
    if (entry.code != code) continue;
    std::size_t n = 0;
    while (n < kTexCharTextUnits && entry.text[n] != 0) ++n;
    out.assign(entry.text, n);
    return static_cast<int>(n);
  }
  return -1;
}

// Returns the length of the next line, with every CR dropped. A line longer than `room` is split:
// with room 3, "abcde\n" gives "abc", then "de".
int ReadByteLine(std::string_view bytes, std::size_t& position, std::string& line, int room) {
  line.clear();
  std::size_t p = position;
  while (p < bytes.size()) {
    char b = bytes[p];
    if (b == '\n') {
      position = p + 1;
      return static_cast<int>(line.size());
    }
    if (b != '\r') {
      if (static_cast<int>(line.size()) >= room) {
        // The byte that did not fit is left unread and starts the next line.
        position = p;  // the rest is the next line
        return static_cast<int>(line.size());
      }
      line.push_back(b);
    }
    ++p;
  }
  // No LF before the end: not a line.
  position = bytes.size();
  // Trailing bytes without a final LF never count as a line, so an unterminated last line of the
  // file is lost.
  line.clear();
  return -1;
}

// Makes two passes over the same bytes. The first counts lines so the vector is reserved once; the
// second decodes each line from ANSI and keeps those ParseTexCharLine accepts. Returns the number
// kept, which may be fewer than the lines read.
int ParseTexCharFile(std::string_view bytes, TexCharTable& table) {
  table.entries.clear();
  std::size_t position = 0;
  std::string line;
  int lines = 0;
  while (ReadByteLine(bytes, position, line, kTexCharLineBytes) >= 0) ++lines;
  table.entries.reserve(static_cast<std::size_t>(lines) + 1);
  position = 0;
  TexCharEntry entry;
  while (static_cast<int>(table.entries.size()) < lines && ReadByteLine(bytes, position, line, kTexCharLineBytes) >= 0) {
    if (ParseTexCharLine(DecodeAnsi(line), entry) == 0) table.entries.push_back(entry);
  }
  return static_cast<int>(table.entries.size());
}

// Only characters listed in `reserved` get a backslash. With reserved "#%", "#" becomes "\#" while
// "$" is written bare.
void EscapeTexReserved(char16_t c, std::u16string_view reserved, std::u16string& out) {
  if (reserved.find(c) != std::u16string_view::npos) out.push_back(u'\\');
  out.push_back(c);
}

int LatexCharText(char16_t c, std::u16string& out) {
  // The first table that matches wins, and || turns the result into 1 or 0. So 0xB1 becomes "$" +
  // "\pm$", that is "$\pm$".
  if (c >= 0xA0 && c <= 0xBF) return FromTable(kLatin1Words, u'\\', c, out) || FromTable(kLatin1Math, u'$', c, out);
  // These four codes lie inside the 0xC0-0xFF range below, whose tables lack them, so they must be
  // caught before it.
  if (c == 0xD7 || c == 0xF7) return FromTable(kTimesDivide, u'$', c, out);
  if (c == 0xD8 || c == 0xF8) return FromTable(kSlashedO, u'{', c, out);
  if (c >= 0xC0 && c <= 0xFF) return FromTable(kLetterWords, u'{', c, out) || FromTable(kAccents, u'\\', c, out);
  if (c >= 0x393 && c <= 0x3C9) return FromTable(kGreek, u'$', c, out);
  if (c >= 0x2070 && c <= 0x2089) return FromTable(kScripts, u'$', c, out);
  return 0;
}

void ConvertToLatex(std::u16string_view text, std::u16string_view reserved, std::u16string& out,
                    bool thebibliography) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Half-width katakana are first replaced by their full-width forms, and the switch then sees
    // the replacement.
    if (c >= 0xFF61 && c <= 0xFF9F) c = kWideKana[c - 0xFF61];
    switch (c) {
      case u'\t': out += u"\\hspace{4em}"; break;
      case u'\r':
        // CR LF counts as one break; a lone CR or LF counts as one too.
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        [[fallthrough]];
      case u'\n':
        // For thebibliography output, line breaks are dropped rather than written as paragraphs.
        if (!thebibliography) out += u"\\par ";
        break;
      case u'#': case u'$': case u'%': case u'&': case u'\\': case u'^': case u'_': case u'~':
        EscapeTexReserved(c, reserved, out);
        break;
      default:
        // A character not in any built-in table is copied as it is.
        if (!LatexCharText(c, out)) out.push_back(c);
        break;
    }
  }
}

// With a table loaded, the built-in conversion runs first. Only units that survive it, from U+00A1
// to U+FF65 and not accepted by IsJapaneseChar, go through the user's table. Its text is inserted
// without further escaping.
void ConvertTextForLatex(const LatexConversion& conversion, std::u16string_view text, std::u16string& out,
                         bool thebibliography) {
  if (!conversion.tableLoaded) {
    ConvertToLatex(text, conversion.reserved, out, thebibliography);
    return;
  }
  std::u16string converted;
  ConvertToLatex(text, conversion.reserved, converted, thebibliography);
  std::u16string entry;
  for (char16_t c : converted) {
    if (c > 0xA0 && c <= 0xFF65 && !IsJapaneseChar(c)) {
      if (LookupTexChar(conversion.table, c, entry) >= 0) {
        out += entry;
      } else {
        out += u"[unknown ";
        // A code missing from the table is written visibly, for example U+0100 as "[unknown
        // 0100]".
        AppendHex4(out, c);
        out.push_back(u']');
      }
    } else {
      out.push_back(c);
    }
  }
}

// Returns -1 when a given dialog does not return 1. Otherwise returns 0 when the character file is
// missing or empty, else the number of table entries kept. The reserved characters are saved
// before the file is read.
int LoadLatexOptions(WindowHandle owner, std::u16string_view settingsFile, std::u16string_view settingsFolder,
                     const LatexOptionDialog& dialog, LatexConversion& conversion) {
  // The old table is released first, so any early return leaves tableLoaded false.
  FreeTexCharTable(conversion);
  std::u16string reserved;
  GetTeXSystemCharacter(settingsFile, reserved, kTexReservedChars + 1);
  if (dialog && dialog(owner, reserved) != 1) return -1;
  // The reserved set is cut to kTexReservedChars before it is saved and used.
  if (reserved.size() > kTexReservedChars) reserved.resize(kTexReservedChars);
  SaveTeXSystemCharacter(settingsFile, reserved);
  conversion.reserved = reserved;

  std::u16string path(settingsFolder);
  // Adds a separator only to a non-empty folder without one; an empty folder yields the bare file
  // name.
  if (!path.empty() && path.back() != u'/') path.push_back(u'/');
  path += kTexCharFileName;
  std::string bytes;
  if (ReadWholeFile(path, bytes) != kFileOk || bytes.empty()) return 0;
  int kept = ParseTexCharFile(bytes, conversion.table);
  // A file with no valid line leaves only the built-in conversion in use.
  conversion.tableLoaded = kept > 0;
  return kept;
}

void FreeTexCharTable(LatexConversion& conversion) {
  conversion.table.entries.clear();
  // Asks the vector to release its storage as well as its elements.
  conversion.table.entries.shrink_to_fit();
  conversion.tableLoaded = false;
}

}  // namespace qib
