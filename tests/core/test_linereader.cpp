// The line readers and the byte-order-mark test on small files written to a
// temporary folder: every encoding, line ends CR LF, CR and LF, escapes, control
// characters, cut lines, double-byte pairs across chunk and read-block
// boundaries, and the empty lines at the end of a text.
#include "core/linereader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "tests/platform/temp_folder.h"

namespace qib {
namespace {

struct Line {
  int code;
  std::string text;  // bytes, or UTF-8 of the UTF-16 line
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
  os << "{" << l.code << ", \"";
  for (unsigned char c : l.text) {
    if (c >= 0x20 && c < 0x7F) {
      os << c;
    } else {
      static const char* hex = "0123456789ABCDEF";
      os << "\\x" << hex[c >> 4] << hex[c & 15];
    }
  }
  return os << "\"}";
}

constexpr int kMaxCalls = 200;

// Reads until the end of the text or a bad control character; `read` reads one
// line into a buffer of `room` units and `text` turns a line into bytes.
template <typename Unit, typename Read, typename Text>
std::vector<Line> ReadAll(int room, Read read, Text text) {
  std::vector<Line> lines;
  std::vector<Unit> buf(static_cast<size_t>(room) + 1, Unit('#'));
  for (int i = 0; i < kMaxCalls; ++i) {
    int r = read(buf.data());
    lines.push_back({r, r > 0 ? text(buf.data(), static_cast<size_t>(r)) : std::string()});
    if (r >= 0) {
      EXPECT_EQ(buf[static_cast<size_t>(r)], Unit(0)) << "line not terminated";
    }
    if (r < 0) break;
  }
  return lines;
}

std::vector<Line> ReadAnsi(File& file, LineReaderState& state, const TextEncoding& enc, bool keep_tab, int room) {
  return ReadAll<char>(
      room, [&](char* b) { return ReadTextLineAnsi(state, file, b, room, keep_tab, enc); },
      [](const char* b, size_t n) { return std::string(b, n); });
}

std::vector<Line> ReadUtf16(File& file, LineReaderState& state, bool keep_tab, int room) {
  return ReadAll<char16_t>(
      room, [&](char16_t* b) { return ReadTextLineUtf16(state, file, b, room, keep_tab); },
      [](const char16_t* b, size_t n) { return ToUtf8(std::u16string_view(b, n)); });
}

std::string Utf16Bytes(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

constexpr int kEnd = kLineEndOfText;
constexpr int kBad = kLineBadControl;
const TextEncoding kSjis{kTextEncodingAnsi, false};
const TextEncoding kAscii{kTextEncodingAnsi, true};
const TextEncoding kUtf8{kTextEncodingUtf8, false};

struct AnsiCase {
  const char* name;
  std::string bytes;
  TextEncoding encoding;
  bool keep_tab;
  int room;
  std::vector<Line> expected;
};

class ByteReader : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(ByteReader, ReadsLines) {
  const AnsiCase& c = GetParam();
  TempFolder dir;
  File file;
  ASSERT_EQ(file.Open(dir.Write("t.txt", c.bytes), FileOpen::kRead), kFileOk);
  LineReaderState state;
  ResetLineReader(state);
  EXPECT_EQ(ReadAnsi(file, state, c.encoding, c.keep_tab, c.room), c.expected);
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteReader,
    ::testing::Values(
        AnsiCase{"TabEscapeKept", "AB\\tC", kSjis, true, 64, {{5, "AB\\tC"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"TabEscapeTurned", "AB\\tC", kSjis, false, 64, {{4, "AB\tC"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"NewlineEscape", "x\\ny", kSjis, false, 64, {{4, "x\r\ny"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"CrLfNoFinalEnd", "a\r\nb", kSjis, false, 64, {{1, "a"}, {1, "b"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"CrLfFinalEnd", "a\r\nb\r\n", kSjis, false, 64, {{1, "a"}, {1, "b"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"LfOnly", "a\nb\n", kSjis, false, 64, {{1, "a"}, {1, "b"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"CrOnly", "a\rb\r", kSjis, false, 64, {{1, "a"}, {1, "b"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"CrCrLf", "\r\r\n", kSjis, false, 64, {{0, ""}, {0, ""}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"BellIsBad", "ok\na\x07z\n", kSjis, false, 64, {{2, "ok"}, {kBad, ""}}},
        AnsiCase{"FsGsFfDropped", "a\x1c" "b\x1d" "c\x0c" "d", kSjis, false, 64, {{4, "abcd"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"TabStored", "a\tb", kSjis, false, 64, {{3, "a\tb"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"LongLineCut", Repeat('x', 20) + "\nnext\n", kSjis, false, 10,
                 {{9, Repeat('x', 9)}, {4, "next"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"CtrlZEnds", "a\n\x1a" "after", kSjis, false, 64, {{1, "a"}, {kEnd, ""}}},
        AnsiCase{"CtrlZAfterText", "a\x1a", kSjis, false, 64, {{1, "a"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"EmptyFile", "", kSjis, false, 64, {{0, ""}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"BackslashBackslash", "a\\\\b", kSjis, false, 64, {{3, "a\\b"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"OtherEscapeKept", "\\q", kSjis, false, 64, {{2, "\\q"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"BackslashAtEnd", "a\\", kSjis, false, 64, {{2, "a\\"}, {0, ""}, {kEnd, ""}}},
        // A backslash never swallows the line end after it.
        AnsiCase{"BackslashBeforeLf", "a\\\nb", kSjis, false, 64, {{2, "a\\"}, {1, "b"}, {0, ""}, {kEnd, ""}}},
        // 表 is 95 5C: its trail byte is no escape.
        AnsiCase{"TrailBackslashKept", "\x95\x5cn", kSjis, false, 64, {{3, "\x95\x5cn"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"TrailBackslashLfOnly", "\x83\x5c\nnext\n", kSjis, false, 64,
                 {{2, "\x83\x5c"}, {4, "next"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"BackslashBeforePair", "\\\x95\x5c", kSjis, false, 64, {{3, "\\\x95\x5c"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"LeadBeforeLf", "a\x95\nb", kSjis, false, 64, {{1, "a"}, {1, "b"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"LeadAtEnd", "ab\x95", kSjis, false, 64, {{2, "ab"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"PairDoesNotFit", "a\x95\x5c" "b\nc", kSjis, false, 3, {{1, "a"}, {1, "c"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"EscapeDoesNotFit", "ab\\nc", kSjis, false, 4, {{2, "ab"}, {0, ""}, {kEnd, ""}}},
        // Latin-1 read as ASCII: é (E9) is no lead byte there.
        AnsiCase{"AsciiNoPairs", "caf\xe9\nx", kAscii, false, 64, {{4, "caf\xe9"}, {1, "x"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"AsciiEscapes", "a\\tb", kAscii, false, 64, {{3, "a\tb"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"Utf8Raw", "a\\tb\xe8\xa1\xa8\n", kUtf8, false, 64, {{7, "a\\tb\xe8\xa1\xa8"}, {0, ""}, {kEnd, ""}}},
        // A pair across the first 256-byte chunk arrives whole.
        AnsiCase{"PairAcrossChunk", Repeat('a', 255) + "\x95\x5c\n", kSjis, false, 512,
                 {{257, Repeat('a', 255) + "\x95\x5c"}, {0, ""}, {kEnd, ""}}},
        // One whole chunk ending in LF: its last read is empty, so two empty lines.
        AnsiCase{"WholeChunk", Repeat('b', 255) + "\n", kSjis, false, 512,
                 {{255, Repeat('b', 255)}, {0, ""}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"WholeChunkNoEnd", Repeat('b', 256), kSjis, false, 512,
                 {{256, Repeat('b', 256)}, {0, ""}, {0, ""}, {kEnd, ""}}},
        // Read blocks are 64 KB: a pair and an escape across that boundary.
        AnsiCase{"PairAcrossBlock", Repeat('c', 65535) + "\x83\x5c\n", kSjis, false, 70000,
                 {{65537, Repeat('c', 65535) + "\x83\x5c"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"EscapeAcrossBlock", Repeat('c', 65535) + "\\t\n", kSjis, false, 70000,
                 {{65536, Repeat('c', 65535) + "\t"}, {0, ""}, {kEnd, ""}}},
        AnsiCase{"CrAcrossBlock", Repeat('c', 65535) + "\r\nz", kSjis, false, 70000,
                 {{65535, Repeat('c', 65535)}, {1, "z"}, {0, ""}, {kEnd, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A UTF-8 file of exactly 512 bytes ending in LF: its lines as a Shift-JIS
// reading gives them, then two empty lines (the last read returns nothing).
TEST(ByteReader, Utf8FileOfTwoWholeChunks) {
  // 学会abc: read as CP932 its bytes pair up differently, but none is dropped.
  std::string line = "\xe5\xad\xa6\xe4\xbc\x9a" "abc";
  std::string bytes;
  std::vector<Line> expected;
  while (bytes.size() + line.size() + 1 <= 512 - 12) {
    bytes += line + "\n";
    expected.push_back({static_cast<int>(line.size()), line});
  }
  std::string last(512 - bytes.size() - 1, 'z');
  bytes += last + "\n";
  expected.push_back({static_cast<int>(last.size()), last});
  ASSERT_EQ(bytes.size(), 512u);
  TempFolder dir;
  std::u16string path = dir.Write("u8.txt", bytes);
  for (const TextEncoding& enc : {kUtf8, kSjis}) {
    File file;
    ASSERT_EQ(file.Open(path, FileOpen::kRead), kFileOk);
    LineReaderState state;
    std::vector<Line> want = expected;
    want.push_back({0, ""});
    want.push_back({0, ""});
    want.push_back({kEnd, ""});
    if (enc.code == kTextEncodingAnsi) {
      // The same bytes as CP932 pairs differ, but the line lengths agree.
      std::vector<Line> got = ReadAnsi(file, state, enc, false, 256);
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].code, want[i].code) << i;
    } else {
      EXPECT_EQ(ReadAnsi(file, state, enc, false, 256), want);
    }
  }
}

TEST(ByteReader, ResetStartsAFreshFile) {
  TempFolder dir;
  File a, b;
  ASSERT_EQ(a.Open(dir.Write("a.txt", "one\ntwo"), FileOpen::kRead), kFileOk);
  ASSERT_EQ(b.Open(dir.Write("b.txt", "three\n"), FileOpen::kRead), kFileOk);
  LineReaderState state;
  char buf[32];
  EXPECT_EQ(ReadTextLineAnsi(state, a, buf, 32, false, kSjis), 3);
  ResetLineReader(state);
  EXPECT_EQ(ReadTextLineAnsi(state, b, buf, 32, false, kSjis), 5);
  EXPECT_STREQ(buf, "three");
  EXPECT_EQ(ReadTextLineAnsi(state, b, buf, 32, false, kSjis), 0);
  EXPECT_EQ(ReadTextLineAnsi(state, b, buf, 32, false, kSjis), kEnd);
  EXPECT_EQ(ReadTextLineAnsi(state, b, nullptr, 32, false, kSjis), kEnd);
}

struct Utf16Case {
  const char* name;
  std::u16string text;  // after the byte-order mark
  std::string tail;     // raw bytes after the text
  bool keep_tab;
  int room;
  std::vector<Line> expected;
};

class Utf16Reader : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Reader, ReadsLines) {
  const Utf16Case& c = GetParam();
  TempFolder dir;
  File file;
  ASSERT_EQ(file.Open(dir.Write("w.txt", "\xff\xfe" + Utf16Bytes(c.text) + c.tail), FileOpen::kRead), kFileOk);
  LineReaderState state;
  TextEncoding enc;
  ASSERT_EQ(CheckTextFileEncoding(nullptr, file, false, enc), kEncodingOk);
  EXPECT_EQ(enc.code, kTextEncodingUtf16);
  EXPECT_EQ(ReadUtf16(file, state, c.keep_tab, c.room), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16Reader,
    ::testing::Values(
        Utf16Case{"MarkThenLine", u"A\r\n", "", false, 64, {{1, "A"}, {0, ""}, {kEnd, ""}}},
        Utf16Case{"Japanese", u"学会\r\nx", "", false, 64, {{2, "学会"}, {1, "x"}, {0, ""}, {kEnd, ""}}},
        Utf16Case{"LfAndCrOnly", u"a\nb\rc", "", false, 64, {{1, "a"}, {1, "b"}, {1, "c"}, {0, ""}, {kEnd, ""}}},
        Utf16Case{"FsIsBad", u"a\x1c" u"b", "", false, 64, {{kBad, ""}}},
        Utf16Case{"C1IsBad", u"a\u0085b", "", false, 64, {{kBad, ""}}},
        Utf16Case{"FfDropped", u"a\x0c" u"b", "", false, 64, {{2, "ab"}, {0, ""}, {kEnd, ""}}},
        Utf16Case{"TabEscapeKept", u"a\\tb", "", true, 64, {{4, "a\\tb"}, {0, ""}, {kEnd, ""}}},
        Utf16Case{"TabEscapeTurned", u"a\\tb\\n", "", false, 64, {{5, "a\tb\r\n"}, {0, ""}, {kEnd, ""}}},
        Utf16Case{"BackslashBeforeLf", u"表\\\nx", "", false, 64, {{2, "表\\"}, {1, "x"}, {0, ""}, {kEnd, ""}}},
        Utf16Case{"OddByteIgnored", u"ab", "z", false, 64, {{2, "ab"}, {0, ""}, {kEnd, ""}}},
        Utf16Case{"SurrogateNotSplit", u"a\U0001F600b", "", false, 3, {{1, "a"}, {0, ""}, {kEnd, ""}}},
        Utf16Case{"LongLineCut", u"abcdefghij\nk", "", false, 4, {{3, "abc"}, {1, "k"}, {0, ""}, {kEnd, ""}}},
        Utf16Case{"WholeChunk", std::u16string(255, u'w') + u"\n", "", false, 300,
                  {{255, std::string(255, 'w')}, {0, ""}, {0, ""}, {kEnd, ""}}},
        // 256 units and one stray byte: that last read of one byte is the end.
        Utf16Case{"WholeChunkAndOddByte", std::u16string(255, u'w') + u"\n", "q", false, 300,
                  {{255, std::string(255, 'w')}, {0, ""}, {0, ""}, {kEnd, ""}}},
        Utf16Case{"CtrlZ", u"\x1a", "", false, 64, {{kEnd, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MarkCase {
  const char* name;
  std::string bytes;
  TextEncoding before;
  bool unicode_required;
  int result;
  int code_after;
  int messages;       // boxes shown
  std::string first;  // first line read by the byte reader after the test (result 0, not UTF-16)
};

class ByteOrderMark : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ByteOrderMark, PicksTheReader) {
  const MarkCase& c = GetParam();
  ScriptedMessageBox boxes;
  TempFolder dir;
  File file;
  ASSERT_EQ(file.Open(dir.Write("m.txt", c.bytes), FileOpen::kRead), kFileOk);
  TextEncoding enc = c.before;
  EXPECT_EQ(CheckTextFileEncoding(nullptr, file, c.unicode_required, enc), c.result);
  EXPECT_EQ(enc.code, c.code_after);
  ASSERT_EQ(static_cast<int>(boxes.calls().size()), c.messages);
  if (c.messages) {
    EXPECT_EQ(boxes.calls()[0].text, LoadMessageText(kMsgNotUnicodeText));
    EXPECT_EQ(boxes.calls()[0].text, u"ユニコードテキストファイルではありません");
    EXPECT_EQ(boxes.calls()[0].buttons, MessageButtons::kOk);
  }
  if (c.result == kEncodingOk && enc.code != kTextEncodingUtf16) {
    LineReaderState state;
    char buf[64];
    int r = ReadTextLineAnsi(state, file, buf, 64, false, enc);
    EXPECT_EQ(std::string(buf, r > 0 ? static_cast<size_t>(r) : 0), c.first);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteOrderMark,
    ::testing::Values(
        MarkCase{"Utf16Mark", "\xff\xfe" "A\0", {kTextEncodingAnsi, true}, false, kEncodingOk, kTextEncodingUtf16, 0, ""},
        MarkCase{"Utf16MarkRequired", "\xff\xfe" "A\0", {}, true, kEncodingOk, kTextEncodingUtf16, 0, ""},
        MarkCase{"Utf8Mark", "\xef\xbb\xbfxy\n", {}, false, kEncodingOk, kTextEncodingUtf8, 0, "xy"},
        MarkCase{"BrokenUtf8Mark", std::string("\xef\xbb\x00z", 4), {}, false, kEncodingUnreadable, 0, 0, ""},
        MarkCase{"TwoByteUtf8Start", "\xef\xbb", {}, false, kEncodingUnreadable, 0, 0, ""},
        MarkCase{"OneByte", "a", {}, false, kEncodingUnreadable, 0, 0, ""},
        MarkCase{"NoMarkRequired", "plain\n", {}, true, kEncodingNotUnicode, 0, 1, ""},
        MarkCase{"Utf8MarkRequired", "\xef\xbb\xbfxy\n", {}, true, kEncodingNotUnicode, 0, 1, ""},
        MarkCase{"NoMarkUtf16Chosen", "plain\n", {kTextEncodingUtf16, false}, false, kEncodingOk, kTextEncodingAnsi, 0,
                 "plain"},
        MarkCase{"NoMarkUtf8Chosen", "plain\n", {kTextEncodingUtf8, false}, false, kEncodingOk, kTextEncodingUtf8, 0,
                 "plain"},
        // Shift-JIS chosen: a file that is UTF-8 text is read as UTF-8, any other
        // as Shift-JIS; ASCII and UTF-16 choices keep their meaning.
        MarkCase{"NoMarkUtf8TextShiftJisChosen", "W\xc3\xb6rmann B\n", {}, false, kEncodingOk, kTextEncodingUtf8, 0,
                 "W\xc3\xb6rmann B"},
        MarkCase{"NoMarkShiftJisText", "\x93\x63\x92\x86\n", {}, false, kEncodingOk, kTextEncodingAnsi, 0,
                 "\x93\x63\x92\x86"},
        MarkCase{"NoMarkAsciiText", "plain\n", {}, false, kEncodingOk, kTextEncodingAnsi, 0, "plain"},
        MarkCase{"NoMarkUtf8TextAsciiChosen", "W\xc3\xb6rmann\n", {kTextEncodingAnsi, true}, false, kEncodingOk,
                 kTextEncodingAnsi, 0, "W\xc3\xb6rmann"},
        MarkCase{"NoMarkUtf8TextUtf16Chosen", "W\xc3\xb6rmann\n", {kTextEncodingUtf16, false}, false, kEncodingOk,
                 kTextEncodingAnsi, 0, "W\xc3\xb6rmann"},
        // Read through in blocks: a multi-byte sequence far from the start counts,
        // and a bad byte far from the start keeps the file Shift-JIS.
        MarkCase{"Utf8AfterManyBlocks", "first\n" + std::string(200000, 'a') + "\xe7\x94\xb0\n", {}, false,
                 kEncodingOk, kTextEncodingUtf8, 0, "first"},
        MarkCase{"BadByteAfterManyBlocks", "first\xc3\xa9\n" + std::string(200000, 'a') + "\xff\n", {}, false,
                 kEncodingOk, kTextEncodingAnsi, 0, "first\xc3\xa9"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool utf8;
};

class Utf8Text : public ::testing::TestWithParam<Utf8Case> {};

// The answer is the same for the bytes in one piece and fed one byte at a time.
TEST_P(Utf8Text, TellsWellFormedMultiByteText) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(IsUtf8Text(c.bytes), c.utf8);
  Utf8TextScan scan;
  for (char b : c.bytes) {
    const unsigned char u = static_cast<unsigned char>(b);
    scan.Feed(&u, 1);
  }
  EXPECT_EQ(scan.IsUtf8Text() || HasUtf8ByteOrderMark(c.bytes), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Text,
    ::testing::Values(Utf8Case{"Empty", "", false}, Utf8Case{"AsciiOnly", "plain text\r\n", false},
                      Utf8Case{"MarkOnly", "\xef\xbb\xbf", true},
                      Utf8Case{"MarkThenAscii", "\xef\xbb\xbfplain", true},
                      Utf8Case{"MarkThenBadByte", "\xef\xbb\xbf\xff", true},
                      Utf8Case{"TwoByte", "W\xc3\xb6rmann", true},
                      Utf8Case{"Japanese", "\xe7\x94\xb0\xe4\xb8\xad\xe3\x80\x82", true},
                      Utf8Case{"BeyondBmp", "a\xf0\x9f\x98\x80", true},
                      Utf8Case{"ShiftJisKanji", "\x93\x63\x92\x86", false},
                      Utf8Case{"ShiftJisKana", "\x82\xa9\x82\xc8", false},
                      Utf8Case{"Latin1", "caf\xe9", false},
                      Utf8Case{"Utf8AndOneStrayByte", "\xe7\x94\xb0 caf\xe9", false},
                      Utf8Case{"CutAtTheEnd", "\xe7\x94", false},
                      Utf8Case{"StrayContinuation", "a\x80", false},
                      Utf8Case{"OverlongTwoByte", "\xc0\xaf", false},
                      Utf8Case{"OverlongThreeByte", "\xe0\x80\xaf", false},
                      Utf8Case{"OverlongFourByte", "\xf0\x80\x80\xaf", false},
                      Utf8Case{"Surrogate", "\xed\xa0\x80", false},
                      Utf8Case{"AboveUnicode", "\xf4\x90\x80\x80", false},
                      Utf8Case{"HighestCodePoint", "\xf4\x8f\xbf\xbf", true},
                      Utf8Case{"LongAsciiThenKanji", std::string(1000, 'a') + "\xe5\xad\x97", true},
                      Utf8Case{"LongAsciiThenBadByte", "\xe5\xad\x97" + std::string(1000, 'a') + "\xfe", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WidenAscii, EveryByteToTheSameCode) {
  std::u16string out;
  EXPECT_EQ(WidenAscii(std::string("a\xe9\xff", 3), out), 3);
  EXPECT_EQ(out, std::u16string(u"a\u00e9\u00ff"));
  EXPECT_EQ(WidenAscii("", out), 0);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace qib
