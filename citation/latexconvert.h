// LaTeX conversion of record texts for a reference list in a LaTeX paper: tabs
// and line breaks become LaTeX spacing, chosen reserved characters are escaped,
// half-width katakana are widened, accented Latin letters, Greek letters and
// super- and subscript digits become LaTeX commands from built-in tables, and
// any other non-Japanese character is looked up in the user's TeX character
// table (TeXChar.set: one "hhhh<TAB>text" entry per LF-ended ANSI line, "/"
// starting a comment) or written as "[unknown hhhh]".
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messagebox.h"

namespace qib {

constexpr int kTexReservedChars = 9;       // reserved characters the user may choose
constexpr int kTexCharTextUnits = 14;      // a table entry's text, terminator included
constexpr int kTexCharLineBytes = 255;     // bytes of one table line
inline constexpr char16_t kTexCharFileName[] = u"TeXChar.set";  // in the settings folder

struct TexCharEntry {
  uint16_t code = 0;
  char16_t text[kTexCharTextUnits] = {};
};

// The TeX character table in file order (empty: no table).
struct TexCharTable {
  std::vector<TexCharEntry> entries;
};

// What a LaTeX conversion works with: the reserved characters chosen and the
// table (used only while `tableLoaded`).
struct LatexConversion {
  std::u16string reserved;
  TexCharTable table;
  bool tableLoaded = false;
};

// 0-15 for 0-9, A-F, a-f; -1 otherwise.
int HexDigitValue(char16_t c);
// A table line: four hex digits, one TAB, a text (first 13 characters kept). 0,
// or -1 for a comment ("/"), an empty text or any other form.
int ParseTexCharLine(std::u16string_view line, TexCharEntry& entry);
// The text of the first entry for `code` copied to `out` (replacing it): its
// length, or -1 when there is none.
int LookupTexChar(const TexCharTable& table, uint16_t code, std::u16string& out);

// Reads one line of `bytes` from `position` (which it advances): the bytes before
// LF without CR, at most `room` of them (a longer line continues as the next
// one). -1 at the end, and for a last line that has no LF.
int ReadByteLine(std::string_view bytes, std::size_t& position, std::string& line, int room);
// Reads a table from a file's bytes; returns the entries kept.
int ParseTexCharFile(std::string_view bytes, TexCharTable& table);

// Appends the character, with a backslash before it when it is a chosen one.
void EscapeTexReserved(char16_t c, std::u16string_view reserved, std::u16string& out);
// Appends the LaTeX text of a character of the built-in tables: 1, or 0 (nothing
// appended) when it is not converted.
int LatexCharText(char16_t c, std::u16string& out);
// Appends the character conversion of `text` (thebibliography: line breaks
// vanish instead of becoming "\par ").
void ConvertToLatex(std::u16string_view text, std::u16string_view reserved, std::u16string& out,
                    bool thebibliography);
// ConvertToLatex, then, with the table loaded, every non-Japanese character above
// U+00A0 up to U+FF65 replaced by its table text or "[unknown hhhh]".
void ConvertTextForLatex(const LatexConversion& conversion, std::u16string_view text, std::u16string& out,
                         bool thebibliography);

// The dialog QibSetLaTeXOption: shows `reserved` and returns 1 with the choice
// in it (at most 9 characters), 0 when cancelled.
using LatexOptionDialog = std::function<int(WindowHandle owner, std::u16string& reserved)>;

// Reads TeXSystemCharacter, runs the dialog (none: the setting is taken as it
// stands), stores the choice and loads TeXChar.set from `settingsFolder`.
// Returns the entries loaded (0: none, also for a missing or empty file), -1
// when the dialog was cancelled.
int LoadLatexOptions(WindowHandle owner, std::u16string_view settingsFile, std::u16string_view settingsFolder,
                     const LatexOptionDialog& dialog, LatexConversion& conversion);
void FreeTexCharTable(LatexConversion& conversion);

}  // namespace qib
