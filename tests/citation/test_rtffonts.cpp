// Output fonts taken from an RTF document's font table: the entries offered per
// class, names and kept entries, the remembered choices and size, and command 68
// writing RichTextFonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "citation/rtffonts.h"
#include "export/export.h"
#include "format/rtfwriter.h"
#include "platform/codepage.h"
#include "tests/citation/citation_fixture.h"
#include "tests/storage/storage_bytes.h"

namespace qib {
namespace {

using testing::CitationFixture;

// "ＭＳ 明朝" in the ANSI code page, as RTF escapes.
constexpr char kMinchoLower[] = "\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9";
constexpr char kMinchoUpper[] = "\\'82\\'6C\\'82\\'72 \\'96\\'BE\\'92\\'A9";

std::string Document(const std::string& fonts) { return "{\\rtf1\\ansi{\\fonttbl" + fonts + "}\\pard x\\par}"; }

RtfFontTables Read(const std::string& document, RtfFontChoices& choices, ScriptedMessageBox* boxes = nullptr,
                   int* result = nullptr) {
  RtfWriterState fonts;
  RtfFontTables tables;
  const int r = ReadRtfFontTables(nullptr, document, fonts, u"", tables, choices);
  if (result != nullptr) *result = r;
  return tables;
}

std::vector<std::u16string> Names(const RtfFontTables& tables, int t) {
  std::vector<std::u16string> names;
  for (const RtfFontEntry& e : tables.tables[static_cast<std::size_t>(t)]) names.push_back(DecodeAnsi(e.name));
  return names;
}

TEST(RtfFonts, LatinOnlyDocumentOffersTheCurrentFontsForTheOtherClasses) {
  RtfFontChoices choices;
  RtfFontTables t = Read(Document("{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fcharset0 Arial;}"),
                         choices);
  EXPECT_EQ(Names(t, 0), (std::vector<std::u16string>{u"Times New Roman", u"Arial"}));
  ASSERT_EQ(t.tables[1].size(), 1u);
  EXPECT_EQ(t.tables[1][0].entry, RtfWriterState{}.multibyteEntry);
  EXPECT_EQ(Names(t, 1), (std::vector<std::u16string>{u"ＭＳ 明朝"}));
  ASSERT_EQ(t.tables[2].size(), 1u);
  EXPECT_EQ(t.tables[2][0].entry, RtfWriterState{}.greekEntry);
}

TEST(RtfFonts, VerticalFontsAreHiddenAndHexEscapesOfEitherCaseNameTheSameFont) {
  RtfFontChoices choices;
  const std::string fonts = std::string("{\\f1\\fnil\\fcharset128 @") + kMinchoLower + ";}" +
                            "{\\f2\\fnil\\fcharset128 " + kMinchoLower + ";}" + "{\\f3\\fnil\\fcharset128 " +
                            kMinchoUpper + ";}" + "{\\f4\\froman\\fcharset161 Times Greek;}";
  RtfFontTables t = Read(Document(fonts), choices);
  EXPECT_EQ(Names(t, 1), (std::vector<std::u16string>{u"ＭＳ 明朝", u"ＭＳ 明朝"}));
  EXPECT_EQ(t.tables[1][0].entry, std::string("{\\f2\\fnil\\fcharset128 ") + kMinchoLower + ";}");
  EXPECT_EQ(Names(t, 2), (std::vector<std::u16string>{u"Times Greek"}));
}

TEST(RtfFonts, NestedGroupsAreLeftOutOfTheKeptEntry) {
  struct Case {
    std::string group;
    std::string entry;
    std::u16string name;
  } cases[] = {
      {"{\\f1\\froman\\fcharset0\\fprq2{\\*\\panose 0202}Times;}", "{\\f1\\froman\\fcharset0\\fprq2 Times;}", u"Times"},
      {"{\\f2\\fswiss\\fcharset0 Arial{\\*\\falt Helvetica};}", "{\\f2\\fswiss\\fcharset0 Arial;}", u"Arial"},
      {"{\\f3\\fmodern\\fcharset0\r\n Courier;}", "{\\f3\\fmodern\\fcharset0 Courier;}", u"Courier"},
  };
  for (const Case& c : cases) {
    RtfFontChoices choices;
    RtfFontTables t = Read(Document(c.group), choices);
    ASSERT_EQ(t.tables[0].size(), 1u) << c.group;
    EXPECT_EQ(t.tables[0][0].entry, c.entry);
    EXPECT_EQ(DecodeAnsi(t.tables[0][0].name), c.name);
  }
}

// A name is the entry's text without its control words and groups, wherever
// they stand, as Word writes them ("\fbidi ", "\fprq", "\panose" groups).
TEST(RtfFonts, ANameIsTheEntrysTextWithoutItsControlWordsAndGroups) {
  struct Case {
    std::string entry;
    int cls;
    std::u16string name;
  } cases[] = {
      {"{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}", kRtfFontLatin,
       u"Times New Roman"},
      {std::string("{\\f11\\fbidi \\froman\\fcharset128\\fprq1{\\*\\panose 02020609040205080304}") + kMinchoLower +
           "{\\*\\falt MS Mincho};}",
       kRtfFontMultibyte, u"ＭＳ 明朝"},
      {"{\\flomajor\\f31500\\fbidi \\fnil\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Arial;}", kRtfFontLatin,
       u"Arial"},
      {"{\\f3\\froman\\fprq2\\fcharset0 Liberation Serif{\\*\\falt Times New Roman};}", kRtfFontLatin,
       u"Liberation Serif"},
      {"{\\f5\\fswiss\\fcharset0 Arial \\fprq2 Narrow;}", kRtfFontLatin, u"Arial Narrow"},
      {"{\\f6\\froman\\fcharset161\\fprq2 Times New Roman Greek;}", kRtfFontGreek, u"Times New Roman Greek"},
      {"{\\f7\\froman\\fcharset0\\fprq2;}", kRtfFontNone, u""},  // no name at all
  };
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(ClassifyRtfFontEntry(c.entry, kJapaneseCharsetDefault, name), c.cls) << c.entry;
    EXPECT_EQ(DecodeAnsi(name), c.name) << c.entry;
  }
}

// The documents Word wrote (Japanese Word, Word for Mac): every name offered is a
// plain name, and the vertical "@" fonts are not among them.
TEST(RtfFonts, WordDocumentsOfferPlainNamesWithoutVerticalFonts) {
  struct Case {
    const char* file;
    std::vector<std::u16string> latinFirst;
    std::vector<std::u16string> multibyte;
  } cases[] = {
      {"rtfpipe__RtfParserTest_7.rtf", {u"Times New Roman", u"Century", u"Times New Roman", u"Arial"},
       {u"ＭＳ 明朝", u"ＭＳ ゴシック", u"ＭＳ 明朝"}},
      {"rtfparserkit__testUpr.rtf", {u"Times New Roman", u"Times", u"Cambria", u"Optima", u"Lucida Grande", u"Arial"},
       {u"ＭＳ 明朝"}},  // no Japanese font: the one set now
      {"rtfpipe__rtf2xml_japanese.rtf", {u"Times New Roman"}, {u"ＭＳ 明朝"}},
  };
  for (const Case& c : cases) {
    const std::string document = testing::ReadBytes(std::string(QIB_REAL_DATA) + "/rtf/" + c.file);
    ASSERT_FALSE(document.empty()) << c.file;
    RtfFontChoices choices;
    const RtfFontTables t = Read(document, choices);
    for (int k = 0; k < 3; ++k) {
      for (const std::u16string& name : Names(t, k)) {
        EXPECT_EQ(name.find(u'\\'), std::u16string::npos) << c.file << " " << ToUtf8(name);
        EXPECT_FALSE(name.empty() || name[0] == u'@') << c.file << " " << ToUtf8(name);
      }
    }
    const std::vector<std::u16string> latin = Names(t, 0);
    ASSERT_GE(latin.size(), c.latinFirst.size()) << c.file;
    EXPECT_EQ(std::vector<std::u16string>(latin.begin(), latin.begin() + c.latinFirst.size()), c.latinFirst) << c.file;
    EXPECT_EQ(Names(t, 1), c.multibyte) << c.file;
  }
}

// The fonts text inserted into a paper uses become fonts of the paper's own
// table: found there by name and charset under the paper's number, else added
// under the lowest number the table leaves free; the paper's entries stay.
TEST(RtfFonts, OutputFontsBecomeFontsOfThePapersTable) {
  const std::string mincho = std::string("\\fbidi \\froman\\fcharset128\\fprq1 ") + kMinchoLower + ";}";
  const std::string times = "\\froman\\fcharset0\\fprq2 Times New Roman;}";
  struct Case {
    const char* what;
    std::string document;
    bool greek;
    std::string added;
    std::string latinPrefix;
    std::string multibytePrefix;
  } cases[] = {
      {"LibreOffice, fonts f0-f7", testing::ReadBytes(std::string(QIB_REAL_DATA) + "/rtf/jabref__RtfImporterTest1.rtf"),
       false, "{\\f8" + mincho, "{\\loch\\f0 ", "{\\loch\\af\\hich\\af\\dbch\\f8 "},
      {"both held, Mincho under another number",
       Document(std::string("{\\f0\\froman\\fcharset0 Times New Roman;}{\\f4\\fnil\\fcharset128 ") + kMinchoUpper + ";}"),
       false, "", "{\\loch\\f0 ", "{\\loch\\af\\hich\\af\\dbch\\f4 "},
      {"other fonts, Mincho under another charset",
       Document(std::string("{\\f0\\fswiss\\fcharset0 Arial;}{\\f2\\fnil\\fcharset0 ") + kMinchoLower + ";}"), false,
       "{\\f1" + times + "{\\f3" + mincho, "{\\loch\\f1 ", "{\\loch\\af\\hich\\af\\dbch\\f3 "},
      {"a table without groups", Document("\\f0\\fswiss\\fcharset77 Helvetica;\\f1\\fnil\\fcharset77 Geneva;"), false,
       "{\\f2" + times + "{\\f3" + mincho, "{\\loch\\f2 ", "{\\loch\\af\\hich\\af\\dbch\\f3 "},
      {"the Greek font declared", Document("{\\f0\\froman\\fcharset0 Times New Roman;}"), true,
       "{\\f1" + mincho + "{\\f2\\froman\\fcharset161\\fprq2 Times New Roman Greek;}", "{\\loch\\f0 ",
       "{\\loch\\af\\hich\\af\\dbch\\f1 "},
  };
  for (const Case& c : cases) {
    RtfWriterState fonts;
    fonts.multibyteEntry = "{\\f11" + mincho;  // remembered from a Word paper
    fonts.greekDeclared = c.greek;
    BuildRtfFontPrefixes(fonts, 1, u"");
    std::string added = "stale";
    const std::size_t end = DefineOutputFonts(c.document, fonts, added);
    ASSERT_NE(end, std::string::npos) << c.what;
    EXPECT_EQ(c.document[end], '}') << c.what;
    EXPECT_EQ(c.document.rfind("{\\fonttbl", end), FindRtfFontTable(c.document) - 9) << c.what;
    EXPECT_EQ(added, c.added) << c.what;
    EXPECT_EQ(fonts.latinPrefix, c.latinPrefix) << c.what;
    EXPECT_EQ(fonts.multibytePrefix, c.multibytePrefix) << c.what;
    if (c.greek) EXPECT_EQ(fonts.greekPrefix, "{\\loch\\af\\dbch\\af\\hich\\f2 ") << c.what;
    // The table with the added entries reads as a table of every font named.
    std::string joined = c.document;
    joined.insert(end, added);
    RtfWriterState again = fonts;
    std::string none;
    EXPECT_EQ(DefineOutputFonts(joined, again, none), end + added.size()) << c.what;
    EXPECT_EQ(none, "") << c.what;
    EXPECT_EQ(again.latinPrefix, fonts.latinPrefix) << c.what;
    EXPECT_EQ(again.multibytePrefix, fonts.multibytePrefix) << c.what;
  }
  // A table cut off gains nothing, and the fonts stay as they were.
  RtfWriterState fonts;
  std::string added;
  EXPECT_EQ(DefineOutputFonts("{\\rtf1{\\fonttbl{\\f5\\fcharset0 Cut", fonts, added), std::string::npos);
  EXPECT_EQ(added, "");
  EXPECT_EQ(fonts.multibytePrefix, RtfWriterState{}.multibytePrefix);
}

// Only an entry with its own "\f<digits>" word is offered, wherever the word
// stands (after Word's theme-font words, or last); a "\f" inside a nested group
// is not the entry's. A theme font chosen from a Word paper is then the paper's
// own font under its number, and nothing is added to the paper's table.
TEST(RtfFonts, OnlyEntriesWithTheirOwnFontNumberAreOffered) {
  const std::string themeMincho =
      std::string("{\\fdbmajor\\f31501\\fbidi \\froman\\fcharset128\\fprq1{\\*\\panose 02020609040205080304}") +
      kMinchoLower + ";}";
  const std::string paper = Document(
      "{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
      "{\\flomajor\\f31500\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Arial;}"
      "{\\fnil\\fcharset0 Numberless;}"
      "{\\fcharset0\\f3 Liberation Serif;}"
      "{\\froman{\\*\\falt \\f9 Other}\\fcharset0 Falt Only;}" +
      themeMincho + "{\\fdbminor\\fbidi \\froman\\fcharset128 Gothic Without Number;}" +
      "{\\fhimajor\\f31502\\fbidi \\froman\\fcharset161\\fprq2 Greek Theme;}");
  RtfFontChoices choices;
  const RtfFontTables t = Read(paper, choices);
  EXPECT_EQ(Names(t, 0), (std::vector<std::u16string>{u"Times New Roman", u"Arial", u"Liberation Serif"}));
  EXPECT_EQ(Names(t, 1), (std::vector<std::u16string>{u"ＭＳ 明朝"}));
  EXPECT_EQ(Names(t, 2), (std::vector<std::u16string>{u"Greek Theme"}));
  std::vector<std::string> numbers;
  for (const auto& table : t.tables)
    for (const RtfFontEntry& e : table) numbers.push_back(RtfFontNumber(e.entry, ""));
  EXPECT_EQ(numbers, (std::vector<std::string>{"f0", "f31500", "f3", "f31501", "f31502"}));

  RtfWriterState fonts;
  OutputFontDialogHook theme = [](WindowHandle, OutputFontDialogData& data) {
    data.chosen = {1, 0, 0};
    return 1;
  };
  ASSERT_EQ(ChooseOutputFonts(nullptr, theme, t, choices, fonts), 1);
  EXPECT_EQ(fonts.multibyteEntry, std::string("{\\fdbmajor\\f31501\\fbidi \\froman\\fcharset128\\fprq1 ") +
                                      kMinchoLower + ";}");
  std::string added = "stale";
  ASSERT_NE(DefineOutputFonts(paper, fonts, added), std::string::npos);
  EXPECT_EQ(added, "");
  EXPECT_EQ(fonts.latinPrefix, "{\\loch\\f31500 ");
  EXPECT_EQ(fonts.multibytePrefix, "{\\loch\\af\\hich\\af\\dbch\\f31501 ");
}

// An entry given a new number loses its own "\f<digits>" word; the word before
// it keeps its delimiter from the name after it.
TEST(RtfFonts, ARenumberedEntryKeepsItsWordsApartFromItsName) {
  struct Case {
    std::string own;
    std::string defined;
  } cases[] = {
      {"{\\flomajor\\f31500 Arial;}", "{\\f1\\flomajor Arial;}"},
      {"{\\fswiss\\f7\\fcharset0 Helvetica;}", "{\\f1\\fswiss\\fcharset0 Helvetica;}"},
      {"{\\fswiss\\f7 \\fcharset0 Helvetica;}", "{\\f1\\fswiss\\fcharset0 Helvetica;}"},
      {"{\\f7\\fcharset0 Geneva;}", "{\\f1\\fcharset0 Geneva;}"},
      {"{\\f7 Geneva;}", "{\\f1 Geneva;}"},
  };
  for (const Case& c : cases) {
    RtfWriterState fonts;
    fonts.latinEntry = c.own;
    std::string added;
    ASSERT_NE(DefineOutputFonts(Document("{\\f0\\froman\\fcharset0 Times;}"), fonts, added), std::string::npos);
    EXPECT_EQ(added.substr(0, c.defined.size()), c.defined) << c.own;
    EXPECT_EQ(fonts.latinEntry, c.defined) << c.own;
    std::string ownName, name;
    ClassifyRtfFontEntry(c.own, kJapaneseCharsetDefault, ownName);
    ClassifyRtfFontEntry(fonts.latinEntry, kJapaneseCharsetDefault, name);
    EXPECT_EQ(name, ownName) << c.own;
  }
}

// A chosen entry is stored within its room (Latin and Greek 127 bytes,
// multibyte 255) and never cut: its PANOSE and alternative-name groups go first,
// and an entry that still does not fit is not offered.
TEST(RtfFonts, AnEntryLongerThanItsRoomIsNeverCut) {
  const std::string longName(120, 'L');
  const std::string current = "{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}" + longName +
                              "{\\*\\falt Times};}";  // 203 bytes, 157 without its groups
  const std::string shorter(70, 'S');
  const std::string currentFits = "{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}" +
                                  shorter + "{\\*\\falt Times};}";
  struct Case {
    const char* what;
    std::string document;
    std::string current;
    std::vector<std::u16string> latin;
    std::string chosen;  // the Latin entry stored after choosing the first
  } cases[] = {
      {"a document's Latin entry of 150 bytes",
       Document("{\\f1\\froman\\fcharset0 " + std::string(125, 'L') + ";}{\\f2\\froman\\fcharset0 Short;}"),
       RtfWriterState{}.latinEntry, {u"Short"}, "{\\f2\\froman\\fcharset0 Short;}"},
      {"the current font fits without its groups", Document("{\\f1\\froman\\fcharset161 Greek;}"), currentFits,
       {DecodeAnsi(shorter)}, "{\\f0\\fbidi \\froman\\fcharset0\\fprq2 " + shorter + ";}"},
      {"the current font does not fit even so", Document("{\\f1\\froman\\fcharset161 Greek;}"), current,
       {u"Times New Roman"}, RtfWriterState{}.latinEntry},
  };
  for (const Case& c : cases) {
    RtfWriterState fonts;
    fonts.latinEntry = c.current;
    RtfFontTables tables;
    RtfFontChoices choices;
    ASSERT_EQ(ReadRtfFontTables(nullptr, c.document, fonts, u"", tables, choices), 0) << c.what;
    EXPECT_EQ(Names(tables, 0), c.latin) << c.what;
    OutputFontDialogHook first = [](WindowHandle, OutputFontDialogData& data) {
      data.chosen = {0, 0, 0};
      return 1;
    };
    RtfWriterState picked;
    ASSERT_EQ(ChooseOutputFonts(nullptr, first, tables, choices, picked), 1) << c.what;
    EXPECT_EQ(picked.latinEntry, c.chosen) << c.what;
    EXPECT_LE(picked.latinEntry.size(), static_cast<std::size_t>(kRtfLatinEntryMax)) << c.what;
  }
  // A multibyte entry of 200 bytes has room.
  const std::string wide = "{\\f3\\fnil\\fcharset128 " + std::string(175, 'W') + ";}";
  RtfFontChoices choices;
  RtfFontTables t = Read(Document(wide), choices);
  ASSERT_EQ(t.tables[1].size(), 1u);
  EXPECT_EQ(t.tables[1][0].entry, wide);
}

// The font set now is offered for a class the document lacks only when it is a
// whole entry; one left unclosed (as a cut entry is) gives way to the
// program's own font of its class.
TEST(RtfFonts, AnEntryWhoseGroupIsNotClosedIsNotOffered) {
  struct Case {
    std::string current;
    std::string offered;
  } cases[] = {
      {"{\\f0\\froman\\fcharset0 Times New", RtfWriterState{}.latinEntry},
      {"{\\f0\\froman\\fcharset0 Times{\\*\\falt Tms;}", RtfWriterState{}.latinEntry},
      {"{\\f5\\froman\\fcharset0 Book;} trailing", RtfWriterState{}.latinEntry},
      {"{\\f5\\froman\\fcharset0 Book;}", "{\\f5\\froman\\fcharset0 Book;}"},
  };
  for (const Case& c : cases) {
    RtfWriterState fonts;
    fonts.latinEntry = c.current;
    RtfFontTables tables;
    RtfFontChoices choices;
    ASSERT_EQ(ReadRtfFontTables(nullptr, Document("{\\f1\\froman\\fcharset161 Greek;}"), fonts, u"", tables, choices),
              0);
    ASSERT_EQ(tables.tables[0].size(), 1u) << c.current;
    EXPECT_EQ(tables.tables[0][0].entry, c.offered) << c.current;
  }
}

// The charset words of an entry are its control words; an escaped backslash
// before "fcharset" is part of the name.
TEST(RtfFonts, AnEscapedBackslashIsTextNotACharsetWord) {
  struct Case {
    std::string entry;
    int cls;
    std::u16string name;
  } cases[] = {
      {"{\\f1\\fcharset128 Foo\\\\fcharset0;}", kRtfFontMultibyte, u"Foo\\fcharset0"},
      {"{\\f2\\fnil Bar\\\\fcharset161;}", kRtfFontNone, u"Bar\\fcharset161"},
      {"{\\f3\\fnil Baz\\\\fcharset128;}", kRtfFontNone, u"Baz\\fcharset128"},
      {"{\\f4\\fnil\\\\\\fcharset0 Qux;}", kRtfFontLatin, u"\\Qux"},
      {"{\\f5\\fcharset0 Plain;}", kRtfFontLatin, u"Plain"},
  };
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(ClassifyRtfFontEntry(c.entry, kJapaneseCharsetDefault, name), c.cls) << c.entry;
    EXPECT_EQ(DecodeAnsi(name), c.name) << c.entry;
  }
}

// Word's "\ud" tables write the characters of a name beyond ASCII as "\uN"
// words, each followed by its ANSI bytes as the fallback that "\ucK" counts.
TEST(RtfFonts, TheUnicodeTableFormWritesNamesAsUnicodeWords) {
  struct Case {
    std::string entry;
    std::string unicode;
  } cases[] = {
      {std::string("{\\f1\\fcharset128 ") + kMinchoLower + ";}",
       "{\\f1\\fcharset128 \\uc2\\u-211 \\'82\\'6c\\u-205 \\'82\\'72 \\u26126 \\'96\\'be\\u26397 \\'92\\'a9;}"},
      {"{\\f2\\fcharset128 \\'82l\\'82r;}", "{\\f2\\fcharset128 \\uc2\\u-211 \\'82\\'6c\\u-205 \\'82\\'72;}"},
      {"{\\f3\\fcharset128 \\'b1\\'82\\'a0{\\*\\falt \\'b1};}",
       "{\\f3\\fcharset128 \\uc1\\u-143 \\'b1\\uc2\\u12354 \\'82\\'a0{\\*\\falt \\uc1\\u-143 \\'b1};}"},
      {"{\\f4\\froman\\fcharset0\\fprq2{\\*\\panose 0202}Times New Roman;}",
       "{\\f4\\froman\\fcharset0\\fprq2{\\*\\panose 0202}Times New Roman;}"},
      {"{\\f5\\fnil A\\\\B\\{C\\};}", "{\\f5\\fnil A\\\\B\\{C\\};}"},
  };
  for (const Case& c : cases) EXPECT_EQ(RtfUnicodeFontEntry(c.entry), c.unicode) << c.entry;
}

// The "\ud" form reads a name's bytes in the code page of the entry's charset:
// 0 Windows-1252, 128 Shift-JIS, 161 Greek, 204 Cyrillic, 238 Central European;
// 1 (the default) and none mean the document's ANSI code page, as does a
// charset that names no code page; "\cpg" names the code page itself.
TEST(RtfFonts, AUnicodeEntryReadsItsNameInTheCodePageOfItsCharset) {
  struct Case {
    std::string entry;
    int documentCodePage;
    std::string unicode;
  } cases[] = {
      {"{\\f1\\fcharset0 \\'dcber Sans;}", 932, "{\\f1\\fcharset0 \\uc1\\u220 \\'dcber Sans;}"},
      {"{\\f2\\fcharset204 \\'c0\\'e1;}", 932, "{\\f2\\fcharset204 \\uc1\\u1040 \\'c0\\u1073 \\'e1;}"},
      {"{\\f3\\fcharset161 \\'e1;}", 932, "{\\f3\\fcharset161 \\uc1\\u945 \\'e1;}"},
      {"{\\f4\\fcharset238 \\'b9;}", 932, "{\\f4\\fcharset238 \\uc1\\u261 \\'b9;}"},
      {"{\\f5\\fcharset1 \\'e9;}", 1252, "{\\f5\\fcharset1 \\uc1\\u233 \\'e9;}"},
      {"{\\f6\\fnil \\'e9;}", 1252, "{\\f6\\fnil \\uc1\\u233 \\'e9;}"},
      {"{\\f7\\fcharset2 \\'e9;}", 1252, "{\\f7\\fcharset2 \\uc1\\u233 \\'e9;}"},
      {"{\\f8\\fcharset0\\cpg1251 \\'c0;}", 932, "{\\f8\\fcharset0\\cpg1251 \\uc1\\u1040 \\'c0;}"},
      {std::string("{\\f9\\fcharset128 ") + kMinchoLower + ";}", 1252,
       "{\\f9\\fcharset128 \\uc2\\u-211 \\'82\\'6c\\u-205 \\'82\\'72 \\u26126 \\'96\\'be\\u26397 \\'92\\'a9;}"},
      {"{\\f10\\fcharset163 Times New Roman;}", 932, "{\\f10\\fcharset163 Times New Roman;}"},
      {"{\\f11\\fcharset163 a\\'ec;}", 932, "{\\f11\\fcharset163 \\uc2\\u225 \\'61\\'ec;}"},
      {"{\\f12\\fcharset177 \\'e0\\'e1;}", 932, "{\\f12\\fcharset177 \\uc1\\u1488 \\'e0\\u1489 \\'e1;}"},
  };
  for (const Case& c : cases) EXPECT_EQ(RtfUnicodeFontEntry(c.entry, c.documentCodePage), c.unicode) << c.entry;
}

// An ASCII character written as a hex escape stays one, so it neither joins the
// control word before it nor, as ";", ends the name.
TEST(RtfFonts, AnEscapedAsciiCharacterStaysApartFromTheWordBeforeIt) {
  struct Case {
    std::string entry;
    std::string unicode;
  } cases[] = {
      {"{\\f0\\fnil\\'41rial;}", "{\\f0\\fnil\\'41rial;}"},
      {"{\\f1\\fnil A\\'3bB;}", "{\\f1\\fnil A\\'3bB;}"},
      {"{\\f2\\fcharset0\\'dc\\'41;}", "{\\f2\\fcharset0\\uc1\\u220 \\'dc\\'41;}"},
  };
  for (const Case& c : cases) {
    const std::string unicode = RtfUnicodeFontEntry(c.entry);
    EXPECT_EQ(unicode, c.unicode) << c.entry;
    std::string name, unicodeName;
    ClassifyRtfFontEntry(c.entry, kJapaneseCharsetDefault, name);
    ClassifyRtfFontEntry(unicode, kJapaneseCharsetDefault, unicodeName);
    if (c.entry.find("\\'dc") == std::string::npos) EXPECT_EQ(unicodeName, name) << c.entry;
  }
}

// "\uN" words already in an entry are read as their characters and the
// fallback "\ucN" counts is skipped, so no character is repeated or lost.
TEST(RtfFonts, UnicodeWordsAlreadyInAnEntryReadAsTheirCharacters) {
  struct Case {
    std::string entry;
    std::string unicode;
  } cases[] = {
      {"{\\f1\\fcharset128 \\uc2\\u-211 \\'82\\'6c\\u-205 \\'82\\'72;}",
       "{\\f1\\fcharset128 \\uc2\\u-211 \\'82\\'6c\\u-205 \\'82\\'72;}"},
      {"{\\f2\\fcharset128 \\u26085 ?X;}", "{\\f2\\fcharset128 \\uc1\\u26085 \\'3fX;}"},
      {"{\\f3\\fcharset128 \\uc0\\u26085 \\'93\\'fa;}",
       "{\\f3\\fcharset128 \\uc0\\u26085 \\uc2\\u26085 \\'93\\'fa;}"},
      {"{\\f4\\fcharset0 \\uc1\\u220 \\'dcber;}", "{\\f4\\fcharset0 \\uc1\\u220 \\'dcber;}"},
  };
  for (const Case& c : cases) EXPECT_EQ(RtfUnicodeFontEntry(c.entry), c.unicode) << c.entry;
}

// RTF ignores line breaks: one between the two bytes of a Japanese character
// splits nothing, and one after a control word still ends the word.
TEST(RtfFonts, ALineBreakSplitsNoCharacterOfAnEntry) {
  struct Case {
    std::string entry;
    std::string unicode;
  } cases[] = {
      {"{\\f1\\fcharset128 \\'93\r\n\\'fa;}", "{\\f1\\fcharset128 \\uc2\\u26085 \\'93\\'fa;}"},
      {"{\\f2\\fcharset128 \\'93\n\\'fa\\'96\r\\'7b;}",
       "{\\f2\\fcharset128 \\uc2\\u26085 \\'93\\'fa\\u26412 \\'96\\'7b;}"},
      {"{\\f3\\fnil\r\nArial;}", "{\\f3\\fnil Arial;}"},
  };
  for (const Case& c : cases) EXPECT_EQ(RtfUnicodeFontEntry(c.entry), c.unicode) << c.entry;
}

// The blank after a control word is its delimiter: an entry renumbered or
// fitted into its room never gains a blank inside its name.
TEST(RtfFonts, RenumberedAndFittedEntriesPutNoBlankIntoAName) {
  RtfWriterState fonts;
  fonts.latinEntry = "{\\fprq2x\\f1 y;}";
  std::string added;
  ASSERT_NE(DefineOutputFonts(Document("{\\f0\\froman\\fcharset0 Times;}"), fonts, added), std::string::npos);
  EXPECT_EQ(fonts.latinEntry, "{\\f1\\fprq2xy;}");
  const std::string fitted = FitRtfFontEntry("{\\f1\\fprq2x{\\*\\falt Other Name}y;}", 20);
  EXPECT_EQ(fitted, "{\\f1\\fprq2xy;}");
  for (const std::string& entry : {fonts.latinEntry, fitted}) {
    std::string name;
    ClassifyRtfFontEntry(entry, kJapaneseCharsetDefault, name);
    EXPECT_EQ(name, "xy") << entry;
  }
}

// An entry over the longest read only because of its alternative name is
// offered once that group is left out.
TEST(RtfFonts, AnEntryThatFitsWithoutItsAlternativeNameIsOffered) {
  std::string hiragino;  // "ヒラギノ角ゴシック Pro W3" as hex escapes
  for (char b : EncodeAnsi(u"ヒラギノ角ゴシック")) {
    constexpr char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(b);
    hiragino += std::string("\\'") + kHex[byte >> 4] + kHex[byte & 0xF];
  }
  hiragino += " Pro W3";
  const std::string kept = "{\\f5\\fbidi \\fswiss\\fcharset128\\fprq2" + hiragino + ";}";
  const std::string entry = "{\\f5\\fbidi \\fswiss\\fcharset128\\fprq2{\\*\\panose 020b0300000000000000}" + hiragino +
                            "{\\*\\falt " + hiragino + " " + hiragino + "};}";
  ASSERT_GT(entry.size(), static_cast<std::size_t>(kRtfFontEntryMax));
  ASSERT_LT(FitRtfFontEntry(entry, kRtfFontEntryMax).size(), static_cast<std::size_t>(kRtfFontEntryMax));
  RtfFontChoices choices;
  const RtfFontTables t = Read(Document("{\\f0\\froman\\fcharset0 Times;}" + entry), choices);
  EXPECT_EQ(Names(t, 1), (std::vector<std::u16string>{u"ヒラギノ角ゴシック Pro W3"}));
  ASSERT_EQ(t.tables[1].size(), 1u);
  EXPECT_EQ(t.tables[1][0].entry, kept);
  RtfWriterState picked;
  ASSERT_EQ(ChooseOutputFonts(nullptr, [](WindowHandle, OutputFontDialogData&) { return 1; }, t, choices, picked), 1);
  EXPECT_EQ(picked.multibyteEntry, kept);
}

// In a Word paper with a "\upr" pair of font tables a font joins both under the
// same number, free in either table; a paper with one table gains nothing more.
TEST(RtfFonts, AFontJoinsBothTablesOfAWordPair) {
  const std::string mincho = std::string("\\froman\\fcharset128\\fprq1 ") + kMinchoLower + ";}";
  const std::string minchoUnicode =
      "\\froman\\fcharset128\\fprq1 \\uc2\\u-211 \\'82\\'6c\\u-205 \\'82\\'72 \\u26126 \\'96\\'be\\u26397 \\'92\\'a9;}";
  const std::string upr = testing::ReadBytes(std::string(QIB_REAL_DATA) + "/rtf/rtfparserkit__testUpr.rtf");
  struct Case {
    const char* what;
    std::string document;
    std::string added;
    std::string unicodeAdded;  // empty: no second table
    std::string afterSecond;   // what follows the second table's closing brace
  } cases[] = {
      {"Word for Mac", upr, "{\\f1" + mincho, "{\\f1" + minchoUnicode, "}}}{\\colortbl"},
      {"a number only the second table gives",
       "{\\rtf1{\\upr{\\fonttbl{\\f0\\fcharset0 Times New Roman;}}\r\n{\\*\\ud\\uc0 {\\fonttbl{\\f0\\fcharset0 Times New "
       "Roman;}{\\f1\\fcharset0 Other;}}}}x}",
       "{\\f2" + mincho, "{\\f2" + minchoUnicode, "}}}x}"},
      {"one table", Document("{\\f0\\fcharset0 Times New Roman;}"), "{\\f1" + mincho, "", ""},
      {"a \"\\ud\" group that is no pair",
       "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Times New Roman;}}{\\*\\ud{\\fonttbl{\\f0\\fcharset0 Times New Roman;}}}x}",
       "{\\f1" + mincho, "", ""},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.document.empty()) << c.what;
    RtfWriterState fonts;
    fonts.latinEntry = "{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}";
    fonts.multibyteEntry = "{\\f23" + mincho;
    BuildRtfFontPrefixes(fonts, 1, u"");
    std::string added;
    UnicodeFontTableEntries unicode;
    unicode.added = "stale";
    const std::size_t end = DefineOutputFonts(c.document, fonts, added, &unicode);
    ASSERT_NE(end, std::string::npos) << c.what;
    EXPECT_EQ(added, c.added) << c.what;
    EXPECT_EQ(unicode.added, c.unicodeAdded) << c.what;
    EXPECT_EQ(fonts.multibyteEntry, c.added) << c.what;
    if (c.unicodeAdded.empty()) {
      EXPECT_EQ(unicode.tableEnd, std::string::npos) << c.what;
      continue;
    }
    ASSERT_NE(unicode.tableEnd, std::string::npos) << c.what;
    EXPECT_GT(unicode.tableEnd, end) << c.what;
    EXPECT_EQ(c.document.substr(unicode.tableEnd, c.afterSecond.size()), c.afterSecond) << c.what;
    // With the entries in place both tables hold the font: nothing more to add.
    std::string joined = c.document;
    joined.insert(unicode.tableEnd, unicode.added);
    joined.insert(end, added);
    RtfWriterState again = fonts;
    std::string none;
    UnicodeFontTableEntries noneUnicode;
    EXPECT_EQ(DefineOutputFonts(joined, again, none, &noneUnicode), end + added.size()) << c.what;
    EXPECT_EQ(none, "") << c.what;
    EXPECT_EQ(noneUnicode.added, "") << c.what;
    EXPECT_EQ(noneUnicode.tableEnd, unicode.tableEnd + added.size() + unicode.added.size()) << c.what;
  }
}

TEST(RtfFonts, AnOverlongEntryIsPassedOverAndTheTableReadsOn) {
  RtfFontChoices choices;
  const std::string longEntry = "{\\f1\\froman\\fcharset0 " + std::string(300, 'L') + ";}";
  RtfFontTables t = Read(Document(longEntry + "{\\f2\\froman\\fcharset0 After;}"), choices);
  EXPECT_EQ(Names(t, 0), (std::vector<std::u16string>{u"After"}));
}

TEST(RtfFonts, AtMostNineFontsOfAClassAreTaken) {
  std::string fonts;
  for (int i = 0; i < 12; ++i) fonts += "{\\f" + std::to_string(i) + "\\froman\\fcharset0 F" + std::to_string(i) + ";}";
  RtfFontChoices choices;
  EXPECT_EQ(Read(Document(fonts), choices).tables[0].size(), 9u);
}

TEST(RtfFonts, MalformedTablesEndTheWalkWithoutReadingPastTheText) {
  for (const char* document : {"{\\rtf1{\\fonttbl{\\f0\\fcharset0 Cut", "{\\rtf1{\\fonttbl", "{\\fonttbl}}"}) {
    RtfFontChoices choices;
    int result = 1;
    RtfFontTables t = Read(document, choices, nullptr, &result);
    EXPECT_EQ(result, 0) << document;
    EXPECT_EQ(t.tables[0].size(), 1u) << document;  // the current Latin font only
  }
}

TEST(RtfFonts, ARememberedChoiceBeyondTheTableFallsBackToTheFirst) {
  RtfFontChoices choices;
  choices.chosen = {1, 5, 0};
  Read(Document(std::string("{\\f1\\fnil\\fcharset128 ") + kMinchoLower + ";}{\\f2\\fnil\\fcharset128 Gothic;}" +
                "{\\f3\\froman\\fcharset0 A;}{\\f4\\froman\\fcharset0 B;}"),
       choices);
  EXPECT_EQ(choices.chosen, (std::array<int, 3>{1, 0, 0}));
}

TEST(RtfFonts, NoFontTableIsNotRichText) {
  ScriptedMessageBox boxes;
  RtfFontChoices choices;
  int result = 0;
  Read("{\\rtf1 plain}", choices, &boxes, &result);
  EXPECT_EQ(result, -1);
  testing::ExpectMessages(boxes, {kMsgNotRichText});
}

TEST(RtfFonts, TheDialogsSizeIsTakenOnlyFromNineToSixteen) {
  RtfFontChoices choices;
  RtfFontTables tables = Read(Document("{\\f0\\froman\\fcharset0 A;}{\\f1\\froman\\fcharset0 B;}"), choices);
  for (auto [typed, expected] : {std::pair{17, 12}, std::pair{9, 9}, std::pair{16, 16}, std::pair{8, 12}}) {
    RtfWriterState fonts;
    OutputFontDialogHook dialog = [typed = typed](WindowHandle, OutputFontDialogData& data) {
      data.size = typed;
      data.chosen[0] = 1;
      return 1;
    };
    EXPECT_EQ(ChooseOutputFonts(nullptr, dialog, tables, choices, fonts), 1);
    EXPECT_EQ(fonts.fontHeight, expected) << typed;
    EXPECT_EQ(fonts.latinEntry, "{\\f1\\froman\\fcharset0 B;}");
  }
  EXPECT_EQ(choices.chosen[0], 1);
  RtfWriterState untouched;
  EXPECT_EQ(ChooseOutputFonts(nullptr, [](WindowHandle, OutputFontDialogData&) { return 0; }, tables, choices,
                              untouched),
            0);
  EXPECT_EQ(untouched.latinEntry, RtfWriterState{}.latinEntry);
}

// A font joins the table under a number the paper names nowhere: LibreOffice
// names fonts past its table's end in its stylesheet and text ("\dbch\af10"
// with the table ending at "\f9"), and the default, stylesheet and paragraph
// numbering words name fonts too. Numbers that stand only in "\bin" data, after
// an escaped backslash or as text are free.
TEST(RtfFonts, AnAddedFontTakesANumberThePaperNamesNowhere) {
  std::string table = "{\\f0\\froman\\fcharset0 Times New Roman;}";
  for (int n = 1; n <= 9; ++n) {
    table += "{\\f" + std::to_string(n) + "\\fswiss\\fcharset0 Font" + std::to_string(n) + ";}";
  }
  struct Case {
    const char* what;
    std::string named;  // what the paper holds besides its table
    std::string multibyte;  // the numbers the multibyte and Greek fonts take
    std::string greek;
  } cases[] = {
      {"LibreOffice: past the table in the stylesheet and the text",
       "{\\stylesheet{\\s0\\rtlch\\af9 \\ltrch\\hich\\af3\\loch\\f3\\dbch\\af10 Normal;}}"
       "\\pard\\plain\\s0\\dbch\\af11 x\\par",
       "12", "13"},
      {"the default and stylesheet font words",
       "{\\stylesheet{\\s0 Normal;}}\\deff10\\adeff11\\stshfdbch12\\stshfloch13\\stshfhich14\\stshfbi15 x",
       "16", "17"},
      {"paragraph numbering and equations",
       "{\\*\\pnseclvl1\\pnf10\\pnstart1 }{\\*\\mmathPr\\mmathFont11}\\loch\\f12\\hich\\af13 x", "14", "15"},
      {"not words: binary data, an escaped backslash, text, other words",
       "{\\*\\blip\\bin5 \\f10 }\\\\f11 f12 af13 \\fs14\\afs15\\fprq16\\'5cf17\\f-18 x", "10", "11"},
  };
  for (const Case& c : cases) {
    const std::string paper = "{\\rtf1\\ansi{\\fonttbl" + table + "}" + c.named + "}";
    RtfWriterState fonts;
    fonts.greekDeclared = true;
    std::string added;
    ASSERT_NE(DefineOutputFonts(paper, fonts, added), std::string::npos) << c.what;
    const std::string& multibyte = c.multibyte;
    const std::string& greek = c.greek;
    EXPECT_EQ(added.substr(0, 3 + multibyte.size()), "{\\f" + multibyte) << c.what;
    EXPECT_NE(added.find("}{\\f" + greek + "\\"), std::string::npos) << c.what << ": " << added;
    EXPECT_EQ(fonts.latinPrefix, "{\\loch\\f0 ") << c.what;  // the paper's own Times New Roman
    EXPECT_EQ(fonts.multibytePrefix, "{\\loch\\af\\hich\\af\\dbch\\f" + multibyte + " ") << c.what;
    EXPECT_EQ(fonts.greekPrefix, "{\\loch\\af\\dbch\\af\\hich\\f" + greek + " ") << c.what;
  }
}

// The pass over a paper that names fonts past its table's end: the fonts it
// adds take other numbers, and the paper's own words stay as they were.
TEST(RtfFonts, ThePassLeavesTheFontsAPaperNamesPastItsTableAlone) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.hooks.outputFonts = [](WindowHandle, OutputFontDialogData&) { return 1; };
  const std::string table = "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fcharset0 Arial;}}";
  const std::string style = "{\\stylesheet{\\s0\\loch\\f0\\dbch\\af2 Normal;}}";
  const std::string body = "\\pard\\plain\\s0\\dbch\\af3 \\'93\\'fa\\'96\\'7b [#3].\\par";
  f.Run("p.rtf", "{\\rtf1\\ansi\\ansicpg932" + table + style + body + "}");
  ASSERT_TRUE(f.Exists("p2.rtf"));
  const std::string out = f.Read("p2.rtf");
  const std::size_t tableEnd = out.find("}}{\\stylesheet");
  ASSERT_NE(tableEnd, std::string::npos) << out;
  const std::string outTable = out.substr(0, tableEnd + 2);
  EXPECT_NE(outTable.find("{\\f4\\froman\\fcharset128"), std::string::npos) << outTable;
  EXPECT_EQ(outTable.find("{\\f2"), std::string::npos) << outTable;
  EXPECT_EQ(outTable.find("{\\f3"), std::string::npos) << outTable;
  EXPECT_NE(out.find(style + "\\pard\\plain\\s0\\dbch\\af3 \\'93\\'fa\\'96\\'7b "), std::string::npos) << out;
}

// Command 68 through the file dialog and the settings.
class OutputFontCommand : public ::testing::Test {
 protected:
  int Run(const std::string& name, const std::string& bytes, int answer) {
    if (!bytes.empty()) testing::WriteBytes(f.dir.Native(name), bytes);
    f.fileDialog.Choose(f.dir.File(name));
    OutputFontDialogHook dialog = [answer](WindowHandle, OutputFontDialogData& data) {
      data.chosen = {1, 0, 0};
      data.size = 10;
      return answer;
    };
    return SetOutputFontFromRtf(nullptr, f.folders, dialog, choices, fonts);
  }
  CitationFixture f;
  RtfFontChoices choices;
  RtfWriterState fonts;
};

TEST_F(OutputFontCommand, OkWritesTheSettingsAndTheNextRtfExportUsesThem) {
  const std::string document = Document("{\\f0\\froman\\fcharset0 Times;}{\\f5\\fswiss\\fcharset0 Arial;}");
  ASSERT_EQ(Run("ref.rtf", document, 1), 0);
  RichTextFonts stored;
  EXPECT_EQ(GetRichTextFonts(f.folders.settingsFile, stored), 10);
  EXPECT_EQ(stored.character, "{\\f5\\fswiss\\fcharset0 Arial;}");
  EXPECT_EQ(fonts.latinPrefix, "{\\loch\\f5 ");
  // An RTF export built from the settings declares the chosen entry.
  RtfWriterState next;
  BuildRtfFontPrefixes(next, 0, f.folders.settingsFile);
  std::string header;
  WriteRtfHeader(next, header);
  EXPECT_NE(header.find("{\\f5\\fswiss\\fcharset0 Arial;}"), std::string::npos);
}

TEST_F(OutputFontCommand, CancelOrAWrongFileLeavesTheSettingsAsTheyWere) {
  const std::string document = Document("{\\f5\\fswiss\\fcharset0 Arial;}");
  // The file dialog keeps the kind of paper chosen; after that, Cancel changes nothing.
  EXPECT_EQ(Run("ref.rtf", document, 0), -1);
  const std::string before = f.Read("Qib.ini");
  EXPECT_EQ(Run("ref.rtf", document, 0), -1);
  EXPECT_EQ(f.Read("Qib.ini"), before);
  auto storedFonts = [&] {
    RichTextFonts stored;
    const int height = GetRichTextFonts(f.folders.settingsFile, stored);
    return std::to_string(height) + stored.character + stored.multibyteCharacter + stored.greekCharacter;
  };
  const std::string fontsBefore = storedFonts();
  EXPECT_EQ(Run("ref.txt", document, 1), -1);
  EXPECT_EQ(Run("empty.rtf", "", 1), -1);  // no such file
  EXPECT_EQ(Run("plain.rtf", "{\\rtf1 x}", 1), -1);
  EXPECT_EQ(storedFonts(), fontsBefore);
  testing::ExpectMessages(f.boxes, {kMsgNotRichText, kMsgCannotOpenFile, kMsgNotRichText});
}

}  // namespace
}  // namespace qib
