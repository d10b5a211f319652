// LaTeX conversion: the character tables, reserved characters, line breaks,
// half-width katakana and the user's TeX character table.
#include <gtest/gtest.h>

#include <string>

#include "citation/latexconvert.h"
#include "settings/settings.h"
#include "tests/storage/database_fixture.h"

namespace qib {
namespace {

// One conversion case: the input, the characters to escape with a backslash, the thebibliography
// flag, and the expected output.
struct ConvertCase {
  std::u16string text;
  std::u16string reserved;
  bool thebibliography;
  std::u16string expected;
};

// Only characters listed in reserved are escaped, so '#' in the first case stays bare. CRLF, LF
// and CR each become \par, but are dropped when thebibliography is set. Half-width katakana become
// full-width with a separate ゛ mark. Characters with no mapping, such as ð, pass through
// unchanged.
TEST(LatexConvert, ConvertToLatex) {
  const ConvertCase cases[] = {
      {u"a_b & c#d", u"_&", false, u"a\\_b \\& c#d"},
      {u"Müller", u"", false, u"M\\\"{u}ller"},
      {u"α-helix", u"", false, u"$\\alpha$-helix"},
      {u"H₂O", u"", false, u"H$_{2}$O"},
      {u"5 µm", u"", false, u"5 $\\mu$m"},
      {u"Ångström Æ ß ø × ÷ ñ Ç ÿ", u"", false, u"{\\AA}ngstr\\\"{o}m {\\AE} {\\ss} {\\o} $\\times$ $\\div$ \\~{n} \\c{C} \\\"{y}"},
      {u"© 20° ± x² ¹", u"", false, u"\\textcopyright  20$\\circ$ $\\pm$ x$^{2}$ $^{1}$"},
      {u"ð ο ς ⁱ Α", u"", false, u"ð ο ς ⁱ Α"},
      {u"a\tb", u"", false, u"a\\hspace{4em}b"},
      {u"a\r\nb\nc\rd", u"", false, u"a\\par b\\par c\\par d"},
      {u"a\r\nb\nc", u"", true, u"abc"},
      {u"ｶﾞｲﾄﾞ", u"", false, u"カ゛イト゛"},
      {u"{x} 100% $5 ^~\\", u"%$^~\\{", false, u"{x} 100\\% \\$5 \\^\\~\\\\"},
      {u"日本", u"", false, u"日本"},
  };
  for (const ConvertCase& c : cases) {
    std::u16string out;
    ConvertToLatex(c.text, c.reserved, out, c.thebibliography);
    EXPECT_EQ(out, c.expected) << ToUtf8(c.text);
  }
}

TEST(LatexConvert, TexCharTableLines) {
  struct LineCase {
    std::u16string line;
    int result;
    uint16_t code;
    std::u16string text;
  };
  // A line is four hex digits in either case, a tab, then text, and the kept text is capped at 13
  // units. A leading '/', empty text, a non-hex digit or a space instead of the tab all return -1.
  const LineCase cases[] = {
      {u"00e5\t\\aa", 0, 0xE5, u"\\aa"},
      {u"00E5\t\\aa", 0, 0xE5, u"\\aa"},
      {u"2605\t\\bigstar and more text", 0, 0x2605, u"\\bigstar and "},
      {u"/2605\tx", -1, 0, u""},
      {u"2605\t", -1, 0, u""},
      {u"26G5\tx", -1, 0, u""},
      {u"2605 x", -1, 0, u""},
  };
  for (const LineCase& c : cases) {
    TexCharEntry entry;
    ASSERT_EQ(ParseTexCharLine(c.line, entry), c.result) << ToUtf8(c.line);
    if (c.result == 0) {
      EXPECT_EQ(entry.code, c.code);
      EXPECT_EQ(std::u16string(entry.text), c.text);
    }
  }
  EXPECT_EQ(HexDigitValue(u'f'), 15);
  EXPECT_EQ(HexDigitValue(u'G'), -1);
}

TEST(LatexConvert, ByteLines) {
  std::string bytes = "ab\r\ncd\n" + std::string(300, 'x') + "\nlast";
  std::size_t pos = 0;
  std::string line;
  // Each call returns the line length with CR and LF stripped. The 300-byte line is split into 255
  // and then 45. A final line without LF returns -1.
  EXPECT_EQ(ReadByteLine(bytes, pos, line, 255), 2);
  EXPECT_EQ(line, "ab");
  EXPECT_EQ(ReadByteLine(bytes, pos, line, 255), 2);
  EXPECT_EQ(ReadByteLine(bytes, pos, line, 255), 255);
  EXPECT_EQ(ReadByteLine(bytes, pos, line, 255), 45);
  EXPECT_EQ(ReadByteLine(bytes, pos, line, 255), -1) << "a last line without LF is not read";
}

TEST(LatexConvert, TableReplacesNonJapaneseCharacters) {
  testing::TempDir dir;
  // The "2013\t--" line has no trailing LF, so it is never read. This is why an en dash converts
  // as "[unknown 2013]" below while ★ uses the table.
  testing::WriteBytes(dir.Native("TeXChar.set"), "/c\r\n2605\t\\bigstar\r\n2013\t--");
  testing::WriteBytes(dir.Native("Qib.ini"), "");
  LatexConversion conversion;
  int chosen = 0;
  LatexOptionDialog dialog = [&](WindowHandle, std::u16string& reserved) {
    ++chosen;
    EXPECT_EQ(reserved, u"");
    // The stored reserved string keeps nine characters, dropping the tenth.
    reserved = u"&_#$%^~{}\\";  // ten: nine are kept
    return 1;
  };
  EXPECT_EQ(LoadLatexOptions(nullptr, dir.File("Qib.ini"), dir.u16(), dialog, conversion), 1);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(conversion.reserved, u"&_#$%^~{}");
  std::u16string out;
  ConvertTextForLatex(conversion, u"★ – 日本 é", out, false);
  EXPECT_EQ(out, u"\\bigstar [unknown 2013] 日本 \\'{e}");
  std::u16string stored;
  GetTeXSystemCharacter(dir.File("Qib.ini"), stored, 10);
  EXPECT_EQ(stored, u"&_#$%^~{}");
  // Cancel: -1; no file: 0 entries and nothing replaced.
  EXPECT_EQ(LoadLatexOptions(nullptr, dir.File("Qib.ini"), dir.u16(), [](WindowHandle, std::u16string&) { return 0; },
                             conversion),
            -1);
  // A dialog returning 0 makes the load return -1. A missing table directory loads 0 entries,
  // after which ★ passes through unchanged.
  EXPECT_EQ(LoadLatexOptions(nullptr, dir.File("Qib.ini"), dir.File("none"), {}, conversion), 0);
  out.clear();
  ConvertTextForLatex(conversion, u"★", out, false);
  EXPECT_EQ(out, u"★");
}

}  // namespace
}  // namespace qib
