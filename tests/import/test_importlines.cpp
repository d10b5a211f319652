// Import lines from both sources: every special character at every offset of a
// plain run (so that the word-at-a-time scan meets it in each lane and across
// the sixteen-byte steps), line ends CR LF, CR and LF, escapes, over-long lines
// cut at the line bound for bytes, UTF-16 and the clipboard, and the compiled
// tag table and name sets following a method changed between records.
#include <gtest/gtest.h>

#include "import/taggedreader.h"
#include "tests/import/import_test_util.h"

using namespace qib;
using namespace qib::testing;

namespace {

// Every line of a source until the end (or a bad control: "<bad>").
std::vector<std::u16string> AllLines(ImportSource& source, int escapeMode) {
  std::vector<std::u16string> lines;
  for (int i = 0; i < 100000; ++i) {
    std::u16string_view line;
    int n = ReadImportLine(source, line, escapeMode);
    if (n == kImportLineNotText) {
      lines.push_back(u"<bad>");
      break;
    }
    if (n < 0) break;
    EXPECT_EQ(static_cast<size_t>(n), line.size());
    lines.emplace_back(line);
  }
  return lines;
}

std::vector<std::u16string> FileLines(const TempDir& dir, const std::string& bytes, TextEncoding encoding,
                                      int escapeMode = kEscapesDecoded) {
  const std::string path = dir.Native("lines.txt");
  WriteFileBytes(path, bytes);
  ImportSource source;
  source.kind = kSourceFile;
  source.encoding = encoding;
  EXPECT_EQ(source.file.Open(FromUtf8(path), FileOpen::kRead), kFileOk);
  EXPECT_EQ(CheckTextFileEncoding(nullptr, source.file, false, source.encoding), kEncodingOk);
  return AllLines(source, escapeMode);
}

std::vector<std::u16string> ClipboardLines(std::u16string text, int escapeMode = kEscapesDecoded) {
  ImportSource source;
  source.kind = kSourceClipboard;
  source.clipboard = std::move(text);
  return AllLines(source, escapeMode);
}

using Lines16 = std::vector<std::u16string>;

const TextEncoding kSjis{kTextEncodingAnsi, false};
const TextEncoding kUtf8{kTextEncodingUtf8, false};
const TextEncoding kAscii{kTextEncodingAnsi, true};

// A special piece placed after k plain characters and before a plain tail, and
// the lines it gives (with the final empty line of a file).
struct Special {
  const char* name;
  std::string bytes;  // as written to a CP932 file
  Lines16 (*expected)(const std::u16string& head, const std::u16string& tail);
};

const Special kSpecials[] = {
    {"Lf", "\n",
     [](auto& h, auto& t) {
       return Lines16{h, t, u""};
     }},
    {"CrLf", "\r\n",
     [](auto& h, auto& t) {
       return Lines16{h, t, u""};
     }},
    {"Cr", "\r",
     [](auto& h, auto& t) {
       return Lines16{h, t, u""};
     }},
    {"CrCr", "\r\r",
     [](auto& h, auto& t) {
       return Lines16{h, u"", t, u""};
     }},
    {"Tab", "\t",
     [](auto& h, auto& t) {
       return Lines16{h + u"\t" + t, u""};
     }},
    {"TabEscape", "\\t",
     [](auto& h, auto& t) {
       return Lines16{h + u"\t" + t, u""};
     }},
    {"NewlineEscape", "\\n",
     [](auto& h, auto& t) {
       return Lines16{h + u"\r\n" + t, u""};
     }},
    {"BackslashEscape", "\\\\",
     [](auto& h, auto& t) {
       return Lines16{h + u"\\" + t, u""};
     }},
    {"OtherEscape", "\\q",
     [](auto& h, auto& t) {
       return Lines16{h + u"\\q" + t, u""};
     }},
    {"FormFeed", "\f",
     [](auto& h, auto& t) {
       return Lines16{h + t, u""};
     }},
    {"FileSeparator", "\x1c",
     [](auto& h, auto& t) {
       return Lines16{h + t, u""};
     }},
    {"Delete", "\x7f", [](auto& h, auto&) { return Lines16{u"<bad>"}; }},
    {"Bell", "\x07", [](auto& h, auto&) { return Lines16{u"<bad>"}; }},
    // 表 95 5C: its trail byte is no escape; ｱ B1 is a single byte.
    {"PairWithBackslashTrail", "\x95\x5c",
     [](auto& h, auto& t) {
       return Lines16{h + u"表" + t, u""};
     }},
    {"HalfWidthKana", "\xb1",
     [](auto& h, auto& t) {
       return Lines16{h + u"ｱ" + t, u""};
     }},
};

TEST(ImportLines, SpecialBytesAtEveryOffset) {
  TempDir dir;
  for (const Special& sp : kSpecials) {
    for (size_t k = 0; k < 40; ++k) {
      const std::u16string head(k, u'a'), tail = u"b" + std::u16string(k % 19, u'c');
      const std::string bytes = std::string(k, 'a') + sp.bytes + ToUtf8(tail);
      EXPECT_EQ(FileLines(dir, bytes, kSjis), sp.expected(head, tail)) << sp.name << " at " << k;
    }
  }
}

TEST(ImportLines, Utf8AndAsciiKeepHighBytesInRuns) {
  TempDir dir;
  for (size_t k = 0; k < 40; ++k) {
    const std::string head(k, 'a');
    // UTF-8 é and 学 inside a long run; read as UTF-8, as ASCII, and as CP932.
    // UTF-8 text reads as UTF-8 under the ASCII choice too; two stray bytes on a
    // line of their own keep it from being UTF-8 text, and ASCII widens it.
    const std::string bytes = head + "\xc3\xa9" + head + "\xe5\xad\xa6\\t" + head + "\n";
    const std::u16string h = FromUtf8(head);
    EXPECT_EQ(FileLines(dir, bytes, kUtf8), (Lines16{h + u"é" + h + u"学\\t" + h, u""})) << k;
    EXPECT_EQ(FileLines(dir, bytes, kAscii), (Lines16{h + u"é" + h + u"学\\t" + h, u""})) << k;
    EXPECT_EQ(FileLines(dir, bytes + "\xff\xfe\n", kAscii),
              (Lines16{h + u"\u00c3\u00a9" + h + u"\u00e5\u00ad\u00a6\t" + h, u"\u00ff\u00fe", u""}))
        << k;
    EXPECT_EQ(FileLines(dir, "\xef\xbb\xbf" + bytes, kSjis), (Lines16{h + u"é" + h + u"学\\t" + h, u""})) << k;
  }
}

TEST(ImportLines, Utf16SpecialsAtEveryOffset) {
  TempDir dir;
  for (size_t k = 1; k < 24; ++k) {  // from 1: an empty head would join CR and LF
    const std::u16string head(k, u'a');
    const std::u16string text = head + u"\\t表" + head + u"\r\n" + head + u"\U0001F600\\\\\r" + head + u"\n";
    EXPECT_EQ(FileLines(dir, Utf16FileBytes(text), kSjis),
              (Lines16{head + u"\t表" + head, head + u"\U0001F600\\", head, u""}))
        << k;
    EXPECT_EQ(FileLines(dir, Utf16FileBytes(head + u"\x85" + head), kSjis), (Lines16{u"<bad>"})) << k;
  }
}

TEST(ImportLines, KeepAllLeavesEveryEscape) {
  TempDir dir;
  EXPECT_EQ(FileLines(dir, "a\\tb\\nc\\\\d\n", kSjis, kEscapesKeepAll), (Lines16{u"a\\tb\\nc\\\\d", u""}));
  EXPECT_EQ(FileLines(dir, "a\\tb\\nc\n", kSjis, kEscapesKeepTab), (Lines16{u"a\\tb\r\nc", u""}));
  EXPECT_EQ(ClipboardLines(u"a\\tb\\nc\\\\d\n", kEscapesKeepAll), (Lines16{u"a\\tb\\nc\\\\d", u""}));
  EXPECT_EQ(ClipboardLines(u"a\\tb\\nc\\\\d\\q\\", kEscapesDecoded), (Lines16{u"a\tb\r\nc\\d\\q\\", u""}));
}

TEST(ImportLines, ClipboardLineEndsAndEscapesAtEveryOffset) {
  for (size_t k = 1; k < 24; ++k) {  // from 1: an empty head would join CR and LF
    const std::u16string h(k, u'x');
    EXPECT_EQ(ClipboardLines(h + u"\r\n" + h + u"\r" + h + u"\n" + h + u"\\t" + h),
              (Lines16{h, h, h, h + u"\t" + h, u""}))
        << k;
    EXPECT_EQ(ClipboardLines(h + u"\n"), (Lines16{h, u""})) << k;
  }
  EXPECT_EQ(ClipboardLines(u""), (Lines16{u""}));
}

TEST(ImportLines, OverLongLinesAreCutAtTheBound) {
  TempDir dir;
  const size_t bound = kImportLineBound - 1;  // characters a line keeps
  for (size_t length : {bound - 1, bound, bound + 1, bound + 17, 2 * bound, size_t{40000}}) {
    const std::u16string full(length, u'w');
    const std::u16string kept = full.substr(0, bound);
    // Bytes (the byte room is twice the bound), UTF-16 and the clipboard alike.
    EXPECT_EQ(FileLines(dir, ToUtf8(full) + "\nnext\n", kSjis), (Lines16{kept, u"next", u""})) << length;
    EXPECT_EQ(FileLines(dir, Utf16FileBytes(full + u"\r\nnext"), kSjis), (Lines16{kept, u"next", u""})) << length;
    EXPECT_EQ(ClipboardLines(full + u"\r\nnext"), (Lines16{kept, u"next", u""})) << length;
    // A non-ASCII line decoded first, then cut.
    const std::u16string wide(length, u'表');
    EXPECT_EQ(FileLines(dir, EncodeAnsi(wide) + "\nnext", kSjis).front(),
              wide.substr(0, std::min(bound, size_t{(kByteLineRoom - 1) / 2})))
        << length;
  }
  // An escape whose two characters do not both fit: the first alone goes in.
  EXPECT_EQ(ClipboardLines(std::u16string(bound - 1, u'a') + u"\\nZ").front(), std::u16string(bound - 1, u'a') + u"\r");
}

TEST(ImportLines, StringAndViewReadsAgree) {
  ImportSource a, b;
  a.kind = b.kind = kSourceClipboard;
  a.clipboard = b.clipboard = u"one\r\ntwo\\tx\nthree";
  std::u16string line;
  std::u16string_view view;
  for (;;) {
    int n = ReadImportLine(a, line, kEscapesDecoded);
    EXPECT_EQ(ReadImportLine(b, view, kEscapesDecoded), n);
    if (n < 0) break;
    EXPECT_EQ(line, view);
  }
}

// ---- the compiled tag table and name sets ------------------------------------------

TEST(TaggedReaderTables, LastMatchingEntryWinsWhateverTheFirstCharacter) {
  ReaderRun r(u"");
  const auto tag = [&](const char16_t* key) -> std::u16string& {
    return r.run->tags[FindTagEntry(r.run->tags, key)].tag;
  };
  tag(u"Authors") = u"A";
  tag(u"Note") = u"au";   // a later entry, matched ignoring case
  tag(u"Memo") = u"著";   // a tag beginning beyond ASCII
  tag(u"UID") = u"著者";  // the last entry
  struct Case {
    const char16_t* line;
    int stringent;
    int code;
    int matched;
  } cases[] = {
      {u"AU  - x", 1, kTagNote, 2},
      {u"A   - x", 1, kTagAuthors, 1},
      {u"Ax  - x", 1, 0, 0},
      {u"Ax  - x", 0, kTagAuthors, 1},
      {u"著者 x", 1, kTagUid, 2},
      {u"著 x", 1, kTagMemo, 1},
      {u"*aU x", 1, kTagNote, 2},
      {u"者", 1, 0, 0},
      {u"  著者", 1, kTagContinuation, 0},
  };
  for (const Case& c : cases) {
    r.run->method.tagStringent = static_cast<int16_t>(c.stringent);
    int matched = -1;
    EXPECT_EQ(MatchTagAtLine(r.run->method, r.run->tags, c.line, &matched), c.code) << ToUtf8(c.line);
    EXPECT_EQ(matched, c.matched) << ToUtf8(c.line);
  }
}

TEST(TaggedReaderTables, MethodChangedBetweenRecordsIsReadAsItStands) {
  ReaderRun r(Lines({u"TI  - One", u"AU  - Smith-Jones#A", u"", u"TI  - Two", u"AU  - Smith-Jones#A", u"",
                     u"XX  - Three", u"AU  - Doe#B"}));
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldAuthors), u"Smith Jones#A");
  r.run->method.authorToSpace = u"#";
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldTitle), u"Two");
  EXPECT_EQ(r.Field(kFieldAuthors), u"Smith Jones A");
  r.run->method.tags[1] = u"XX";  // Title
  r.Retag();
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldTitle), u"Three");
  EXPECT_EQ(r.Field(kFieldAuthors), u"Doe B");
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadEnd);
}

TEST(TaggedReaderTables, NameSetsBeforeTheHyphenAndBarRules) {
  struct Case {
    const char16_t* text;
    int kind;
    const char16_t *toSpace, *toComma, *toClear;
    const char16_t* out;
  } cases[] = {
      {u"-a-b X-Y 1-2", 1, u"", u"", u"", u"-a b X-Y 1-2"},
      {u"-a-b X-Y 1-2", 3, u"", u"", u"", u"-a b X Y 1-2"},
      {u"a-b|c", 1, u"", u"-", u"|", u"a,bc"},
      {u"é-è；ü", 1, u"；", u"è", u"é", u"-, ü"},
      {u"x\u00e9y", 3, u"\u00e9", u"\u00e9", u"", u"x y"},
      {u"", 1, u"#", u";", u".", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConvertNameCharacters(c.text, c.kind, c.toSpace, c.toComma, c.toClear), c.out) << ToUtf8(c.text);
}

}  // namespace
