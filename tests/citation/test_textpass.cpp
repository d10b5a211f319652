// Reading a paper character by character, and the encoding a paper is read in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "citation/textpass.h"
#include "platform/codepage.h"

namespace qib {
namespace {

struct ReadChar {
  char16_t c;
  int64_t position;  // after the character
  bool operator==(const ReadChar&) const = default;
};

std::vector<ReadChar> ReadAll(PaperReader& reader) {
  std::vector<ReadChar> out;
  char16_t c = 0;
  while (reader.ReadPaperChar(c) == 0) out.push_back({c, reader.position()});
  return out;
}

struct ReaderCase {
  const char* name;
  std::string bytes;
  int encoding;
  int64_t start;  // the position after Reset
  std::vector<ReadChar> chars;
};

class PaperReading : public ::testing::TestWithParam<ReaderCase> {};

// A UTF-8 paper is read one character per sequence at byte positions; its mark
// is skipped; a character beyond the BMP is one U+FFFD over its four bytes; a
// byte that starts no well-formed sequence is one U+FFFD alone.
TEST_P(PaperReading, CharactersAndPositions) {
  const ReaderCase& c = GetParam();
  PaperReader reader(c.bytes, c.encoding);
  EXPECT_EQ(reader.position(), c.start);
  EXPECT_EQ(ReadAll(reader), c.chars);
  reader.Reset();
  EXPECT_EQ(reader.position(), c.start);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaperReading,
    ::testing::Values(
        ReaderCase{"Utf8Japanese", "\xe3\x81\x99[#1", kOutputUtf8, 0,
                   {{u'す', 3}, {u'[', 4}, {u'#', 5}, {u'1', 6}}},
        ReaderCase{"Utf8WithMark", "\xef\xbb\xbf\xe3\x80\x82#2", kOutputUtf8, 3, {{u'。', 6}, {u'#', 7}, {u'2', 8}}},
        ReaderCase{"Utf8TwoByte", "\xc3\xa7" "a", kOutputUtf8, 0, {{u'ç', 2}, {u'a', 3}}},
        ReaderCase{"Utf8BeyondBmp", "\xf0\x9f\x98\x80#", kOutputUtf8, 0, {{0xFFFD, 4}, {u'#', 5}}},
        ReaderCase{"Utf8StrayByte", "caf\xe9#", kOutputUtf8, 0,
                   {{u'c', 1}, {u'a', 2}, {u'f', 3}, {0xFFFD, 4}, {u'#', 5}}},
        ReaderCase{"Utf8CutSequence", "\xe5\xad#", kOutputUtf8, 0, {{0xFFFD, 1}, {0xFFFD, 2}, {u'#', 3}}},
        ReaderCase{"Utf8CutAtTheEnd", "a\xe5\xad", kOutputUtf8, 0, {{u'a', 1}, {0xFFFD, 2}, {0xFFFD, 3}}},
        ReaderCase{"Utf8Surrogate", "\xed\xa0\x80", kOutputUtf8, 0, {{0xFFFD, 1}, {0xFFFD, 2}, {0xFFFD, 3}}},
        // The same text in Shift-JIS: one character per double-byte pair.
        ReaderCase{"ShiftJis", "\x82\xb7[#1", kOutputAnsi, 0, {{u'す', 2}, {u'[', 3}, {u'#', 4}, {u'1', 5}}},
        // A UTF-8 paper read as Shift-JIS: the last byte of "す" takes the "[".
        ReaderCase{"Utf8ReadAsShiftJis", "\xe3\x81\x99[#", kOutputAnsi, 0,
                   {{DecodeAnsi("\xe3\x81")[0], 2}, {DecodeAnsi("\x99[")[0], 4}, {u'#', 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodingCase {
  const char* name;
  std::string paper;
  TextEncoding chosen;
  int kind;
  int encoding;
};

class PaperEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(PaperEncoding, FromThePaperAndTheChoice) {
  const EncodingCase& c = GetParam();
  EXPECT_EQ(PaperTextEncoding(c.paper, c.chosen, c.kind), c.encoding);
}

const std::string kUtf8Paper = "\xe7\xa0\x94\xe7\xa9\xb6 #1\r\n";     // 研究 #1
const std::string kShiftJisPaper = "\x8c\xa4\x8b\x86 #1\r\n";         // 研究 #1
const std::string kMarkedPaper = "\xef\xbb\xbfplain #1\r\n";
const std::string kUtf16Paper = std::string("\xff\xfe" "#\0" "1\0", 6);  // #1 in UTF-16 with its mark
const TextEncoding kShiftJis{kTextEncodingAnsi, false};
const TextEncoding kUtf16{kTextEncodingUtf16, false};
const TextEncoding kUtf8{kTextEncodingUtf8, false};
const TextEncoding kAscii{kTextEncodingAnsi, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, PaperEncoding,
    ::testing::Values(
        EncodingCase{"Utf8TextShiftJisChosen", kUtf8Paper, kShiftJis, kPaperText, kOutputUtf8},
        EncodingCase{"Utf8LatexShiftJisChosen", kUtf8Paper, kShiftJis, kPaperLatex, kOutputUtf8},
        EncodingCase{"Utf8LatexUtf16Chosen", kUtf8Paper, kUtf16, kPaperLatex, kOutputUtf8},
        EncodingCase{"MarkedAsciiShiftJisChosen", kMarkedPaper, kShiftJis, kPaperText, kOutputUtf8},
        EncodingCase{"ShiftJisText", kShiftJisPaper, kShiftJis, kPaperText, kOutputAnsi},
        EncodingCase{"ShiftJisLatex", kShiftJisPaper, kShiftJis, kPaperLatex, kOutputAnsi},
        EncodingCase{"AsciiText", "plain #1\r\n", kShiftJis, kPaperText, kOutputAnsi},
        EncodingCase{"Utf8Chosen", kShiftJisPaper, kUtf8, kPaperText, kOutputUtf8},
        EncodingCase{"Utf8ChosenLatex", "plain", kUtf8, kPaperLatex, kOutputUtf8},
        // UTF-16 chosen: only a plain-text paper with FF FE is UTF-16; any other
        // paper is read as under Shift-JIS, UTF-8 test included.
        EncodingCase{"Utf16ChosenTextWithUtf16Mark", kUtf16Paper, kUtf16, kPaperText, kOutputUtf16},
        EncodingCase{"Utf16ChosenUtf8Text", kUtf8Paper, kUtf16, kPaperText, kOutputUtf8},
        EncodingCase{"Utf16ChosenShiftJisText", kShiftJisPaper, kUtf16, kPaperText, kOutputAnsi},
        EncodingCase{"Utf16ChosenAsciiText", "plain #1\r\n", kUtf16, kPaperText, kOutputAnsi},
        EncodingCase{"AsciiChosen", kUtf8Paper, kAscii, kPaperText, kOutputAnsi},
        // The UTF-8 mark makes a text or LaTeX paper UTF-8 under every choice.
        EncodingCase{"MarkedUtf16Chosen", kMarkedPaper, kUtf16, kPaperText, kOutputUtf8},
        EncodingCase{"MarkedAsciiChosen", kMarkedPaper, kAscii, kPaperText, kOutputUtf8},
        EncodingCase{"MarkedLatexAsciiChosen", kMarkedPaper, kAscii, kPaperLatex, kOutputUtf8},
        EncodingCase{"MarkedLatexUtf16Chosen", kMarkedPaper, kUtf16, kPaperLatex, kOutputUtf8},
        EncodingCase{"RtfStaysAnsi", kUtf8Paper, kUtf8, kPaperRtf, kOutputAnsi},
        EncodingCase{"MarkedRtfStaysAnsi", kMarkedPaper, kAscii, kPaperRtf, kOutputAnsi}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qib
