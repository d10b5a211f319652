// The line readers and the byte-order-mark test on small files written to a
// temporary folder: every encoding, line ends CR LF, CR and LF, escapes, control
// characters, cut lines, double-byte pairs across chunk and read-block
// boundaries, and the empty lines at the end of a text.
#include "core/linereader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/messages.h"
#include "platform/codepage.h"
#include "resources/menus.h"
#include "resources/strings.h"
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
        // as Shift-JIS. The ASCII and UTF-16 choices read UTF-8 text as UTF-8 too.
        MarkCase{"NoMarkUtf8TextShiftJisChosen", "W\xc3\xb6rmann B\n", {}, false, kEncodingOk, kTextEncodingUtf8, 0,
                 "W\xc3\xb6rmann B"},
        MarkCase{"NoMarkShiftJisText", "\x93\x63\x92\x86\n", {}, false, kEncodingOk, kTextEncodingAnsi, 0,
                 "\x93\x63\x92\x86"},
        MarkCase{"NoMarkAsciiText", "plain\n", {}, false, kEncodingOk, kTextEncodingAnsi, 0, "plain"},
        MarkCase{"NoMarkUtf8TextAsciiChosen", "W\xc3\xb6rmann\n", {kTextEncodingAnsi, true}, false, kEncodingOk,
                 kTextEncodingUtf8, 0, "W\xc3\xb6rmann"},
        MarkCase{"NoMarkUtf8TextUtf16Chosen", "W\xc3\xb6rmann\n", {kTextEncodingUtf16, false}, false, kEncodingOk,
                 kTextEncodingUtf8, 0, "W\xc3\xb6rmann"},
        // Read through in blocks: a multi-byte sequence far from the start counts,
        // and a bad byte far from the start keeps the file Shift-JIS.
        MarkCase{"Utf8AfterManyBlocks", "first\n" + std::string(200000, 'a') + "\xe7\x94\xb0\n", {}, false,
                 kEncodingOk, kTextEncodingUtf8, 0, "first"},
        MarkCase{"BadByteAfterManyBlocks", "first\xc3\xa9\n" + std::string(200000, 'a') + "\xff\n", {}, false,
                 kEncodingOk, kTextEncodingAnsi, 0, "first\xc3\xa9"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every choice the encoding box can leave behind reads a file of UTF-8 text as
// UTF-8: without the mark, with it, and with one stray byte among many
// sequences. A Shift-JIS file keeps the choice (UTF-16 without its mark falls
// back to Shift-JIS).
TEST(ByteOrderMark, EveryChoiceReadsUtf8Text) {
  const TextEncoding kUtf16{kTextEncodingUtf16, false};
  const std::string utf8 = "AU  - W\xc3\xb6rmann B\nAU  - Kami\xc5\x84ska M\nTI  - \xe5\xad\xa6\xe4\xbc\x9a "
                           "\xe7\xa0\x94\xe7\xa9\xb6 \xc3\xa9t\xc3\xa9\n";
  const std::string sjis = EncodeAnsi(u"AU  - 山田太郎\nTI  - ﾃｽﾄｱの結果 燿\n");
  struct Case {
    const char* name;
    std::string bytes;
    std::string first;  // the first line read after the test
  };
  const Case files[] = {
      {"utf8", utf8, "AU  - W\xc3\xb6rmann B"},
      {"utf8 with mark", "\xef\xbb\xbf" + utf8, "AU  - W\xc3\xb6rmann B"},
      {"utf8 with a stray byte", "AU  - W\xf6rmann B\n" + utf8, "AU  - W\xf6rmann B"},
  };
  TempFolder dir;
  for (const TextEncoding& choice : {kSjis, kUtf16, kAscii, kUtf8}) {
    const std::string trace = "choice " + std::to_string(choice.code) + (choice.ascii ? " ascii" : "");
    for (const Case& f : files) {
      File file;
      ASSERT_EQ(file.Open(dir.Write("u.txt", f.bytes), FileOpen::kRead), kFileOk);
      TextEncoding enc = choice;
      ASSERT_EQ(CheckTextFileEncoding(nullptr, file, false, enc), kEncodingOk) << trace << ", " << f.name;
      EXPECT_EQ(enc.code, kTextEncodingUtf8) << trace << ", " << f.name;
      EXPECT_FALSE(enc.ascii) << trace << ", " << f.name;
      LineReaderState state;
      char buf[64];
      const int r = ReadTextLineAnsi(state, file, buf, 64, false, enc);
      EXPECT_EQ(std::string(buf, r > 0 ? static_cast<size_t>(r) : 0), f.first) << trace << ", " << f.name;
    }
    File file;
    ASSERT_EQ(file.Open(dir.Write("s.txt", sjis), FileOpen::kRead), kFileOk);
    TextEncoding enc = choice;
    ASSERT_EQ(CheckTextFileEncoding(nullptr, file, false, enc), kEncodingOk) << trace;
    const TextEncoding kept = choice.code == kTextEncodingUtf16 ? kSjis : choice;
    EXPECT_EQ(enc.code, kept.code) << trace;
    EXPECT_EQ(enc.ascii, kept.ascii) << trace;
  }
}

// n well-formed sequences of two, three and four bytes in turn, with ASCII between.
std::string Sequences(int n) {
  static const char* const kForms[] = {"\xc3\xb6", "\xe5\xad\xa6", "\xf0\x9f\x98\x80"};
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += kForms[i % 3];
    out += 'a';
  }
  return out;
}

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
                      Utf8Case{"LongAsciiThenBadByte", "\xe5\xad\x97" + std::string(1000, 'a') + "\xfe", false},
                      // Stray bytes among many well-formed sequences: eight for each stray byte.
                      Utf8Case{"EightSequencesAndOneStrayByte", Sequences(8) + " caf\xe9 x", true},
                      Utf8Case{"SevenSequencesAndOneStrayByte", Sequences(7) + " caf\xe9 x", false},
                      Utf8Case{"StrayByteFirst", "\xe9" + Sequences(8), true},
                      Utf8Case{"SixteenSequencesAndTwoStrayBytes", "\xff" + Sequences(16) + "\x80", true},
                      Utf8Case{"FifteenSequencesAndTwoStrayBytes", "\xff" + Sequences(15) + "\x80", false},
                      // Each byte of a broken sequence is stray; the byte that broke it
                      // starts the next one.
                      Utf8Case{"BrokenSequenceCountsItsBytes", Sequences(15) + "\xe5\xad" "x", false},
                      Utf8Case{"BrokenSequenceThenSequence", Sequences(15) + "\xe5\xad\xc3\xb6", true},
                      Utf8Case{"OverlongCountsEveryByte", Sequences(23) + "\xe0\x80\xaf", false},
                      Utf8Case{"OverlongAmongMany", Sequences(24) + "\xe0\x80\xaf", true},
                      // A sequence cut off by the end: its bytes are stray.
                      Utf8Case{"CutTailAmongFifteen", Sequences(15) + "\xe5\xad", false},
                      Utf8Case{"CutTailAmongSixteen", Sequences(16) + "\xe5\xad", true},
                      Utf8Case{"StrayBytesOnly", "\xe9\xff\x80", false},
                      // Shift-JIS: half-width ﾃｽﾄｱ (C3 BD C4 B1) is well-formed UTF-8,
                      // but not with the hiragana and kanji around it.
                      Utf8Case{"ShiftJisHalfWidthKanaThenKanji", "\xc3\xbd\xc4\xb1\x82\xcc\x8c\x8b\x89\xca", false},
                      Utf8Case{"ShiftJisHalfWidthKanaRun", "\xbb\xdd\xcc\xdf\xd9\xc3\xbd\xc4\xb1\xdd\xb9\xb0\xc4", false},
                      // A level-2 kanji (E0 A0) and a hiragana lead byte (82) form a
                      // three-byte sequence.
                      Utf8Case{"ShiftJisLevel2Kanji", "\xe0\xa0\x82\xcc\x8c\xa4\x8b\x86", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The scan's answer on bytes fed in pieces of `piece` bytes.
bool FedInPieces(std::string_view bytes, size_t piece) {
  Utf8TextScan scan;
  for (size_t i = 0; i < bytes.size(); i += piece) {
    const size_t n = std::min(piece, bytes.size() - i);
    scan.Feed(reinterpret_cast<const unsigned char*>(bytes.data() + i), n);
  }
  return scan.IsUtf8Text();
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string RealFile(const std::string& name) { return FileBytes(std::string(QIB_REAL_DATA) + "/" + name); }

// Tells, for one text, that it is not UTF-8 text, whole and fed a byte at a time.
void ExpectNotUtf8Text(const std::string& bytes, const std::string& what) {
  EXPECT_FALSE(IsUtf8Text(bytes)) << what;
  EXPECT_FALSE(FedInPieces(bytes, 1)) << what;
}

// The titles of a CiNii JSON reply.
std::vector<std::u16string> CiniiTitles(const std::string& name) {
  const std::string json = RealFile("japanese/" + name);
  std::vector<std::u16string> titles;
  const std::string key = "\"title\" : \"";
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
    at += key.size();
    const size_t end = json.find('"', at);
    titles.push_back(FromUtf8(json.substr(at, end - at)));
  }
  return titles;
}

// Real Shift-JIS texts, full of half-width katakana and with level-2 kanji,
// never read as UTF-8: each text alone and all of a kind together.
TEST(Utf8Text, RealShiftJisTextsNeverPass) {
  const std::string cinii = RealFile("japanese/wini__cirnii_jpn_original-a4cb29e.enw");
  ASSERT_FALSE(cinii.empty());
  ExpectNotUtf8Text(cinii, "CiNii export");
  ExpectNotUtf8Text(cinii + EncodeAnsi(u"%K ﾃｽﾄｱ\r\n%K ﾃｽﾄｱ ｱﾝｹｰﾄ\r\n"), "CiNii export with ﾃｽﾄｱ");

  std::vector<std::pair<std::string, std::vector<std::u16string>>> kinds;
  std::vector<std::u16string> strings;
  for (int n = 0; n < 1000; ++n)
    if (!LoadStringText(n).empty()) strings.emplace_back(LoadStringText(n));
  ASSERT_GT(strings.size(), 200u);
  kinds.emplace_back("string table", strings);
  std::vector<std::u16string> menus;
  for (const MenuData* menu : {&FrameMenuNoFile(), &FrameMenuFileOpen(), &RecordFrameMenu()}) {
    for (const MenuPopupData& popup : menu->popups) {
      menus.emplace_back(popup.title);
      for (const MenuItemData& item : popup.items)
        if (!item.text.empty()) menus.emplace_back(item.text);
    }
  }
  for (const MenuItemData& item : ListContextMenu())
    if (!item.text.empty()) menus.emplace_back(item.text);
  kinds.emplace_back("menus", menus);
  std::vector<std::u16string> titles = CiniiTitles("ciniikit__books.json");
  for (const std::u16string& t : CiniiTitles("ciniikit__dissertations.json")) titles.push_back(t);
  ASSERT_GT(titles.size(), 30u);
  kinds.emplace_back("CiNii titles", titles);
  // Every level-2 kanji (leads E0-EA) before a hiragana and a level-1 kanji.
  std::vector<std::u16string> level2;
  for (unsigned lead = 0xE0; lead <= 0xEA; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string kanji = DecodeAnsi(pair);
      if (kanji.size() == 1 && kanji[0] != kUndefinedByteChar) level2.push_back(kanji + u"の研究");
    }
  }
  ASSERT_GT(level2.size(), 1900u);
  kinds.emplace_back("level-2 kanji", level2);

  for (const auto& [kind, texts] : kinds) {
    std::string all;
    for (const std::u16string& text : texts) {
      const std::string bytes = EncodeAnsi(text);
      ExpectNotUtf8Text(bytes, kind + ": " + ToUtf8(text));
      all += bytes + "\r\n";
    }
    ExpectNotUtf8Text(all, kind + ", all together");
  }
}

TEST(Utf8Text, Windows1251PaperIsNotUtf8Text) {
  const std::string paper = RealFile("papers/texlive-publishers-doc__cmpj_template.tex");
  ASSERT_FALSE(paper.empty());
  ExpectNotUtf8Text(paper, "Windows-1251 paper");
}

// Real UTF-8 exports with one stray byte pasted into their middle still read as
// UTF-8, whole and in pieces of any size.
TEST(Utf8Text, RealUtf8FilesWithOneStrayByteStillPass) {
  for (const char* name : {"medline/rayyan-formats-plugins__example1.nbib", "medline/rbibutils__pubmed-balloongui-set.nbib",
                           "medline/synthesisr__PubMed_example.txt", "csv/asreview-cff___baseline.csv",
                           "csv/asreview-cff___baseline_cinahl.csv", "csv/asreview-cff___baseline_openalex.csv"}) {
    std::string bytes = RealFile(name);
    ASSERT_TRUE(IsUtf8Text(bytes)) << name;
    const size_t line = bytes.find('\n', bytes.size() / 2);
    ASSERT_NE(line, std::string::npos) << name;
    bytes.insert(line, "caf\xe9");
    EXPECT_TRUE(IsUtf8Text(bytes)) << name;
    for (size_t piece : {1u, 3u, 4096u}) EXPECT_TRUE(FedInPieces(bytes, piece)) << name << " in pieces of " << piece;
  }
}

TEST(WidenAscii, EveryByteToTheSameCode) {
  std::u16string out;
  EXPECT_EQ(WidenAscii(std::string("a\xe9\xff", 3), out), 3);
  EXPECT_EQ(out, std::u16string(u"a\u00e9\u00ff"));
  EXPECT_EQ(WidenAscii("", out), 0);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace qib
