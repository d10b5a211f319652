// The character table reader: pages from Qib.tbl (line ends, empty lines, six
// pages, the 512-byte limit, surrogate pairs), the missing and non-Unicode file,
// and reading again only after a failure.
#include "core/chartable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/platform/temp_folder.h"

namespace qib {
namespace {

// UTF-16LE bytes of a text, with the byte-order mark in front when asked.
std::string Utf16(const std::u16string& text, bool mark = true) {
  std::string bytes = mark ? std::string("\xFF\xFE", 2) : std::string();
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::vector<std::vector<std::u16string>> Pages(const std::u16string& text) {
  std::string bytes = Utf16(text, false);
  std::vector<std::vector<std::u16string>> pages;
  SplitCharTablePages(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), pages);
  return pages;
}

using P = std::vector<std::vector<std::u16string>>;

TEST(CharTable, LinesBecomePages) {
  struct Case {
    const char* what;
    std::u16string text;
    P pages;
  };
  const Case cases[] = {
      {"CR LF", u"ab\r\ncd\r\n", {{u"a", u"b"}, {u"c", u"d"}}},
      {"LF only", u"ab\ncd", {{u"a", u"b"}, {u"c", u"d"}}},
      {"CR only", u"ab\rcd", {{u"a", u"b"}, {u"c", u"d"}}},
      {"empty lines skipped", u"\r\n\r\nα\r\n\n\nβγ", {{u"α"}, {u"β", u"γ"}}},
      {"seven lines, six pages", u"1\n2\n3\n4\n5\n6\n7\n", {{u"1"}, {u"2"}, {u"3"}, {u"4"}, {u"5"}, {u"6"}}},
      {"a pair is one choice", u"a𠮷b", {{u"a", u"𠮷", u"b"}}},
      {"lone surrogates dropped", std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00), {{u"a", u"b"}}},
      {"nothing", u"\r\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Pages(c.text), c.pages) << c.what;
}

TEST(CharTable, OnlyTheFirst512BytesCount) {
  // 255 characters and then a pair: its high half is the 256th unit, cut by the limit.
  std::u16string text(255, u'x');
  text += u"𠮷z";
  P pages = Pages(text);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].size(), 255u);
  EXPECT_EQ(pages[0].back(), u"x");
  // An odd byte count leaves the last byte out.
  std::string bytes = Utf16(u"ab", false) + "c";
  std::vector<std::vector<std::u16string>> odd;
  SplitCharTablePages(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), odd);
  EXPECT_EQ(odd, (P{{u"a", u"b"}}));
}

TEST(CharTable, ReadsTheFileOnceItHasPages) {
  TempFolder dir;
  const std::u16string path = CharTablePath(dir.Path());
  EXPECT_EQ(path, dir.Path() + u"/Qib.tbl");
  CharTable table;
  EXPECT_EQ(ReadCharTable(path, table), kCharTableMissing);
  EXPECT_EQ(table.pageCount, -1);
  dir.Write("Qib.tbl", Utf16(u"ab\r\ncd", false));
  EXPECT_EQ(ReadCharTable(path, table), kCharTableNotUnicode);
  dir.Write("Qib.tbl", Utf16(u"\r\n"));
  EXPECT_EQ(ReadCharTable(path, table), 0);
  EXPECT_EQ(table.pageCount, -1);
  dir.Write("Qib.tbl", Utf16(u"1\n2\n3\n4\n5\n6\n7"));
  EXPECT_EQ(ReadCharTable(path, table), 6);
  EXPECT_EQ(table.pageCount, 6);
  // Read once: a changed or vanished file is not read again in this run.
  dir.Write("Qib.tbl", Utf16(u"z"));
  EXPECT_EQ(ReadCharTable(path, table), 6);
  EXPECT_EQ(table.pages[0], std::vector<std::u16string>{u"1"});
}

}  // namespace
}  // namespace qib
