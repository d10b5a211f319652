// The record output formatter: whole entries under several formats, author forms,
// Source punctuation and pages, untagged escaping, tags, list pieces and the
// structured record.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "format/citationformat.h"
#include "format/formatter.h"
#include "format/template.h"
#include "storage/recordbuffer.h"
#include "platform/clock.h"

namespace qib {
namespace {

using Fields = std::vector<std::pair<int, std::u16string>>;

// Clears a buffer and sets each given field in order, so a record holds only the fields a case
// names; the rest stay as the cleared buffer leaves them.
RecordBuffer MakeRecord(const Fields& fields) {
  RecordBuffer r;
  ClearRecordBuffer(r, 1);
  for (const auto& [field, text] : fields) SetRecordField(r, text, field);
  return r;
}

// The doubled blank in "J Biol  Chem" stays in the stored text; each expected Source shows it
// collapsed to one blank, as "J Biol Chem 12(3): 45-67".
const Fields kR1 = {{kFieldAuthors, u"Smith JD, Brown FHC"}, {kFieldTitle, u"Cell growth."},
                    {kFieldSource, u"J Biol  Chem 12(3): 45-67"}, {kFieldYear, u"1999"}, {kFieldDate, u"24/05/01"}};
// kR2 differs from kR1 only by a third author, which puts it over the two-author limit that the et
// al cases set.
const Fields kR2 = {{kFieldAuthors, u"Smith JD, Brown FHC, Lee K"}, {kFieldTitle, u"Cell growth."},
                    {kFieldSource, u"J Biol  Chem 12(3): 45-67"}, {kFieldYear, u"1999"}};
// The names are joined by "、" with no blank; the formatter splits them there, as "山田太郎その他" under
// et al shows.
const Fields kR3 = {{kFieldAuthors, u"山田太郎、鈴木花子、佐藤一郎"}, {kFieldYear, u"2001"}};

// A list part as a fresh format has it.
OutputFormat ListPart() {
  // A fresh FormatState and CitationFormat give the defaults, and only the List part is returned,
  // by value, so each caller may change its copy freely.
  FormatState state;
  CitationFormat f;
  InitCitationFormat(state, &f, 0);
  return f.List;
}

// Compiles templ into slot 0 of a fresh OutputState and formats one record with it; the untagged
// flag goes to the compiler as well as the format, since UntaggedEscaping shows that untagged
// templates compile to whole-field items.
std::u16string Format(const Fields& fields, const OutputFormat& format, std::u16string_view templ,
                      bool listMode = true, const TextTagTable* tags = nullptr) {
  OutputState out;
  // Tags are copied in only when given; with the default empty table, tag items such as <I> print
  // nothing, as TagsDecorationAndPeriods shows.
  if (tags) out.Tags = *tags;
  bool untagged = (format.OutputFlags & kOutputUntagged) != 0;
  int n = CompileTemplate(out.Templates, templ, 0, 0, untagged);
  // A count of zero or less means the template did not compile; the message shows the template.
  EXPECT_GT(n, 0) << std::string(templ.begin(), templ.end());
  RecordBuffer r = MakeRecord(fields);
  std::u16string text;
  FormatterContext context;
  // Items come from slot 0, the slot CompileTemplate filled, and n bounds them; the last argument
  // turns LaTeX mode off.
  FormatRecord(context, out, r, format, text, out.Templates.list[0].items.data(), n, 1, 1, listMode, false);
  return text;
}

// The template is "A" alone and list mode is off, so only the author list comes out, with no line
// end.
std::u16string Authors(const Fields& fields, const OutputFormat& f) { return Format(fields, f, u"A", false); }

// The template's "\\n" ends the entry with CR LF, and the Source's stored double blank comes out
// as one.
TEST(Formatter, DefaultListEntry) {
  EXPECT_EQ(Format(kR1, ListPart(), u"A: T. S,Y\\n"),
            u"Smith JD, Brown FHC: Cell growth. J Biol Chem 12(3): 45-67,1999\r\n");
}

// Whole entries: English and Japanese records under several formats, each with
// its exact text.
TEST(Formatter, WholeEntries) {
  // r6 writes its pages with no blank after the colon, the form that kReformPage shortens (compare
  // r6b in SourcePagesAndPunctuation).
  const Fields r6 = {{kFieldAuthors, u"Smith JD, Brown FHC, Lee K"}, {kFieldTitle, u"Cell growth"},
                     {kFieldSource, u"J Biol Chem 12:1234-1256"}, {kFieldYear, u"1999"}};
  // rj's Comment holds a CR LF, which the untagged Japanese case writes as a backslash followed by
  // n.
  const Fields rj = {{kFieldAuthors, u"山田太郎、鈴木花子、佐藤一郎"}, {kFieldTitle, u"細胞の成長"},
                     {kFieldSource, u"日本医事新報 12(3): 45-67"}, {kFieldYear, u"2001"},
                     {kFieldComment, u"行1\r\n行2"}};
  TextTagTable italic;
  italic.Set(kTagItalicStart, u"<i>");
  italic.Set(kTagItalicEnd, u"</i>");
  // Each int is cast to the int16_t field of OutputFormat that it names; the flag values are ORed
  // constants.
  struct Case {
    const char* name;
    Fields record;
    int number, leading, authorFlags, punctuation, pageFlags, toUpper, outputFlags;
    std::u16string templ;
    bool listMode;
    const TextTagTable* tags;
    std::u16string expected;
  };
  // Trace of the third case: r6 has three authors, over AuthorNumber 2, so LeadingAuthor 1 keeps
  // only Smith and adds " et al"; the comma form turns "Smith JD" into "Smith, J.D.";
  // kPunctAddSourcePeriod gives "J. Biol. Chem." and a final period; and kReformPage turns
  // 1234-1256 into 1234-56.
  const std::vector<Case> cases = {
      {"default list, English", kR1, 0, 0, 0, 0, 0, 0, 0, u"A: T. S,Y\\n", true, nullptr,
       u"Smith JD, Brown FHC: Cell growth. J Biol Chem 12(3): 45-67,1999\r\n"},
      {"default list, Japanese", rj, 0, 0, 0, 0, 0, 0, 0, u"A: T. S,Y\\n", true, nullptr,
       u"山田太郎、鈴木花子、佐藤一郎: 細胞の成長. 日本医事新報 12(3): 45-67,2001\r\n"},
      {"et al, comma form, source periods, reformed pages", r6, 2, 1, 0, kPunctCommaPeriod | kPunctAddSourcePeriod,
       kReformPage, 0, 0, u"A. T. Y; S\\n", true, nullptr,
       u"Smith, J.D. et al. Cell growth. 1999; J. Biol. Chem. 12:1234-56.\r\n"},
      {"reversed, ampersand, start page, title in capitals", kR1, 0, 0, kAuthorReverse | kAuthorWithAmp, 0,
       kStartPageOnly, 1 << kFieldTitle, 0, u"A (Y) T S\\n", true, nullptr,
       u"JD Smith & FHC Brown (1999) CELL GROWTH. J Biol Chem 12(3): 45\r\n"},
      {"family names only with and", r6, 0, 0, kAuthorFamilyOnly | kAuthorWithAnd, 0, 0, 0, 0, u"A, Y. T\\n", true,
       nullptr, u"Smith, Brown and Lee, 1999. Cell growth\r\n"},
      {"Japanese et al in italics", rj, 2, 1, 0, 0, 0, 0, 0, u"A: <I>T</I>. S,Y\\n", true, &italic,
       u"山田太郎その他: <i>細胞の成長</i>. 日本医事新報 12(3): 45-67,2001\r\n"},
      // Whole fields: the authors as stored, while the Source still has its blanks
      // collapsed and its page flags applied.
      {"untagged, English", kR1, 2, 1, kAuthorReverse, kPunctCommaPeriod, kStartPageOnly, 0,
       kOutputUntagged | kOutputWholeFields, u"A\\tS\\tY\\n", false, nullptr,
       u"Smith JD, Brown FHC\tJ Biol Chem 12(3): 45\t1999\r\n"},
      {"untagged, Japanese comment", rj, 0, 0, 0, 0, 0, 0, kOutputUntagged | kOutputWholeFields, u"A\\tC\\n", false,
       nullptr, u"山田太郎、鈴木花子、佐藤一郎\t行1\\n行2\r\n"},
  };
  // Each case starts from a fresh list part, so options set for one case never reach the next.
  for (const Case& c : cases) {
    OutputFormat f = ListPart();
    f.AuthorNumber = static_cast<int16_t>(c.number);
    f.LeadingAuthor = static_cast<int16_t>(c.leading);
    f.AuthorFlags = static_cast<int16_t>(c.authorFlags);
    f.Punctuation = static_cast<int16_t>(c.punctuation);
    f.PageFlags = static_cast<int16_t>(c.pageFlags);
    f.ToUpper = static_cast<int16_t>(c.toUpper);
    f.OutputFlags = static_cast<int16_t>(c.outputFlags);
    EXPECT_EQ(Format(c.record, f, c.templ, c.listMode, c.tags), c.expected) << c.name;
  }
}

// One author-list case: the four ints go to AuthorNumber, LeadingAuthor, AuthorFlags and
// Punctuation; etal, when not empty, replaces the et al text.
struct AuthorCase {
  const char* name;
  Fields record;
  int number, leading, flags, punctuation;
  std::u16string etal;
  std::u16string expected;
};

TEST(Formatter, AuthorTable) {
  const Fields r4 = {{kFieldAuthors, u"\"World Health Organization\""}};
  const Fields vdb = {{kFieldAuthors, u"van der Berg JD"}};
  const Fields jp2 = {{kFieldAuthors, u"山田太郎、鈴木花子"}};
  // "two leading" keeps two names before "et al" because kR2's three authors are over the limit of
  // two; "initials, given after last blank" shows that without a comma only the word after the
  // last blank is shortened, so "Smith John David" becomes "Smith John D".
  const std::vector<AuthorCase> cases = {
      {"and, plain", kR1, 2, 0, kAuthorWithAnd, 0, u"", u"Smith JD and Brown FHC"},
      {"and, comma form", kR1, 2, 0, kAuthorWithAnd, kPunctCommaPeriod, u"", u"Smith, J.D. and Brown, F.H.C."},
      {"and, period form", kR1, 2, 0, kAuthorWithAnd, kPunctPeriodOnly, u"", u"Smith J.D. and Brown F.H.C."},
      {"et al", kR2, 2, 1, 0, 0, u"", u"Smith JD et al"},
      {"comma et al", kR2, 2, 1, 0, 0, u", et al", u"Smith JD, et al"},
      {"all, and with comma", kR2, 0, 0, kAuthorWithAnd | kAuthorCutWithComma, 0, u"",
       u"Smith JD, Brown FHC, and Lee K"},
      {"ampersand", kR2, 0, 0, kAuthorWithAmp, 0, u"", u"Smith JD, Brown FHC & Lee K"},
      {"two leading", kR2, 2, 2, kAuthorWithAnd, 0, u"", u"Smith JD and Brown FHC et al"},
      {"japanese all", kR3, 0, 0, kAuthorWithAnd, 0, u"", u"山田太郎、鈴木花子、佐藤一郎"},
      {"japanese et al", kR3, 2, 1, 0, 0, u"", u"山田太郎その他"},
      {"japanese pair", jp2, 0, 0, kAuthorWithAnd, 0, u"", u"山田太郎、鈴木花子"},
      {"quoted name untouched", r4, 0, 0, kAuthorReverse, kPunctCommaPeriod, u"", u"World Health Organization"},
      {"reversed particle", vdb, 0, 0, kAuthorReverse, 0, u"", u"JD van der Berg"},
      {"reversed comma form", kR1, 0, 0, kAuthorReverse, kPunctCommaPeriod, u"", u"J.D. Smith, F.H.C. Brown"},
      {"reverse first only", kR1, 0, 0, kAuthorReverse | kAuthorReverseFirst, 0, u"", u"JD Smith, Brown FHC"},
      {"reverse all but first", kR1, 0, 0, kAuthorReverse | kAuthorReverseRest, 0, u"", u"Smith JD, FHC Brown"},
      {"family only", kR1, 0, 0, kAuthorFamilyOnly, 0, u"", u"Smith, Brown"},
      {"add space", kR1, 0, 0, kAuthorAddSpace, 0, u"", u"Smith J D, Brown F H C"},
      {"remove punctuation", {{kFieldAuthors, u"Smith J.D., Brown F.H.C."}}, 0, 0, 0, kPunctRemoveAuthor, u"",
       u"Smith JD, Brown FHC"},
      {"initials", {{kFieldAuthors, u"Smith, John David"}}, 0, 0, kAuthorNameInitial, 0, u"", u"Smith, J D"},
      {"initials, given after last blank", {{kFieldAuthors, u"Smith John David"}}, 0, 0, kAuthorNameInitial, 0, u"",
       u"Smith John D"},
  };
  for (const AuthorCase& c : cases) {
    OutputFormat f = ListPart();
    f.AuthorNumber = static_cast<int16_t>(c.number);
    f.LeadingAuthor = static_cast<int16_t>(c.leading);
    f.AuthorFlags = static_cast<int16_t>(c.flags);
    f.Punctuation = static_cast<int16_t>(c.punctuation);
    // An empty etal keeps the default, which the "et al" case shows as " et al" after the last
    // kept name.
    if (!c.etal.empty()) SetSlotText(f.Etal, c.etal);
    EXPECT_EQ(Authors(c.record, f), c.expected) << c.name;
  }
}

TEST(Formatter, InTextAuthorYear) {
  FormatState state;
  CitationFormat f;
  InitCitationFormat(state, &f, 0);  // [Text]: AuthorNumber 2, LeadingAuthor 1, Numbering 0
  // kR1's two authors are within the [Text] limit of two, so both print; kR2's three give the
  // first name and et al.
  EXPECT_EQ(Format(kR1, f.Text, u"(A, Y)", false), u"(Smith JD, Brown FHC, 1999)");
  EXPECT_EQ(Format(kR2, f.Text, u"(A, Y)", false), u"(Smith JD et al, 1999)");
  EXPECT_EQ(Format(kR3, f.Text, u"(A, Y)", false), u"(山田太郎その他, 2001)");
  // Family names only drops the initials but keeps the et al cut, giving "Smith et al".
  f.Text.AuthorFlags = kAuthorFamilyOnly;
  EXPECT_EQ(Format(kR2, f.Text, u"(A, Y)", false), u"(Smith et al, 1999)");
}

TEST(Formatter, SourcePagesAndPunctuation) {
  const Fields r6 = {{kFieldSource, u"J Biol Chem 12:1234-1256"}};
  // r6b has a blank after the colon; the cases below show that kReformPage leaves such pages whole
  // while kStartPageOnly still cuts them.
  const Fields r6b = {{kFieldSource, u"J Biol Chem 12: 1234-1256"}};
  // An end page equal to the start shrinks to its last digit, so 1234-1234 becomes 1234-4.
  const Fields same = {{kFieldSource, u"J Biol Chem 12:1234-1234"}};
  struct Case {
    Fields record;
    int pageFlags, punctuation;
    std::u16string templ, expected;
  };
  const std::vector<Case> cases = {
      {r6, kReformPage, 0, u"S", u"J Biol Chem 12:1234-56"},
      {r6, kStartPageOnly, 0, u"S", u"J Biol Chem 12:1234"},
      {r6, kStartPageOnly | kReformPage, 0, u"S", u"J Biol Chem 12:1234"},
      {r6b, kReformPage, 0, u"S", u"J Biol Chem 12: 1234-1256"},
      {r6b, kStartPageOnly, 0, u"S", u"J Biol Chem 12: 1234"},
      {same, kReformPage, 0, u"S", u"J Biol Chem 12:1234-4"},
      {r6, kReformPage, kPunctAddSourcePeriod, u"S", u"J. Biol. Chem. 12:1234-56."},
      {kR1, 0, kPunctAddSourcePeriod, u"S", u"J. Biol. Chem. 12(3): 45-67."},
      {kR1, 0, kPunctRemoveSource, u"S", u"J Biol Chem 12(3): 45-67"},
      {{{kFieldSource, u"J. Biol. Chem., 12:1-2"}}, 0, kPunctRemoveSource, u"S", u"J Biol Chem 12:1-2"},
      {{{kFieldSource, u"J Biol Chem 12:1-2 [Epub]"}}, 0, 0, u"S", u"J Biol Chem 12:1-2"},
      {kR1, 0, 0, u"J|V|I|P", u"J Biol Chem|12|3|45-67"},
      {kR1, 0, kPunctAddSourcePeriod, u"J", u"J. Biol. Chem."},
      {r6, kReformPage, 0, u"P", u"1234-56"},
      {r6, kStartPageOnly, 0, u"P", u"1234"},
  };
  for (const Case& c : cases) {
    OutputFormat f = ListPart();
    f.PageFlags = static_cast<int16_t>(c.pageFlags);
    f.Punctuation = static_cast<int16_t>(c.punctuation);
    // The failure message names the case by its template, converted to a narrow string.
    EXPECT_EQ(Format(c.record, f, c.templ, false), c.expected) << std::string(c.templ.begin(), c.templ.end());
  }
  std::u16string pages = u"123-129";
  // Drops the end page's leading digits that match the start, so 123-129 keeps only the 9.
  CompressPageRange(pages, false);
  EXPECT_EQ(pages, u"123-9");
  pages = u"99-100";
  // When the end has more digits than the start, as in 99-100, the range is left as it is.
  CompressPageRange(pages, false);
  EXPECT_EQ(pages, u"99-100");
}

TEST(Formatter, CapitalsAndParts) {
  OutputFormat f = ListPart();
  // ToUpper is a bit mask indexed by field number; J also comes out in capitals, with only the
  // Source bit set to cover it.
  f.ToUpper = static_cast<int16_t>((1 << kFieldAuthors) | (1 << kFieldTitle) | (1 << kFieldSource));
  EXPECT_EQ(Format(kR1, f, u"A|T|S|J", false),
            u"SMITH JD, BROWN FHC|CELL GROWTH.|J BIOL CHEM 12(3): 45-67|J BIOL CHEM");
  // Split markers divide fields into parts: "(Ed)" begins the editors, "(In)" the book title and
  // "(pp)" the pages.
  const Fields r5 = {{kFieldAuthors, u"Smith JD, Lee K (Ed) Brown A"},
                     {kFieldTitle, u"Chapter one (In) The big book"},
                     {kFieldSource, u"Tokyo, Springer (pp) 10-20"}};
  // Braced text prints literally; E and B print the parts after "(Ed)" and "(In)", and the second
  // S prints the Source's part after "(pp)", so the output reads "Tokyo, Springer, pp 10-20."
  EXPECT_EQ(Format(r5, ListPart(), u"A. T. {In:} E, {ed.} B. S, {pp} S.", false),
            u"Smith JD, Lee K. Chapter one. In: Brown A, ed. The big book. Tokyo, Springer, pp 10-20.");
}

TEST(Formatter, UntaggedEscaping) {
  // The clock is hooked to a fixed time so that an empty Date prints a known value; the hook is
  // cleared below so that later tests see the real clock.
  SetClockHook([] { return LocalTime{2024, 5, 6, 12, 0, 0}; });
  const Fields r7 = {{kFieldTitle, u""}, {kFieldComment, u"x\r\ny\tz\\w"}};
  RecordBuffer r = MakeRecord(r7);
  std::u16string empty;
  // Empties the Date field; the expected text shows it then printed from the hooked clock as
  // 24/05/06.
  SetRecordField(r, empty, GetFieldText(r, kFieldDate), kFieldDate);
  OutputFormat f = ListPart();
  f.OutputFlags = kOutputUntagged | kOutputWholeFields;
  OutputState out;
  int n = CompileTemplate(out.Templates, u"D\\nT\\nC\\n", 0, 0, true);
  // Six items: three letters, each followed by a newline.
  ASSERT_EQ(n, 6);
  // With the untagged flag, the compiler makes the first letter a whole-field item.
  EXPECT_EQ(out.Templates.list[0].items[0].kind, kItemWholeField);
  std::u16string text;
  FormatRecord(FormatterContext{}, out, r, f, text, out.Templates.list[0].items.data(), n, 1, 1, true, false);
  // The empty Title prints as one blank between the line breaks, and the Comment's CR LF, tab and
  // backslash become "\\n", "\\t" and a doubled backslash.
  EXPECT_EQ(text, u"24/05/06\r\n \r\nx\\ny\\tz\\\\w\r\n");
  SetClockHook({});

  // A lone LF or CR is a line break too, and CSV doubles quotes.
  f.OutputFlags = kOutputUntagged | kOutputWholeFields | kOutputCsvQuotes;
  EXPECT_EQ(Format({{kFieldComment, u"a\nb\rc \"q\""}}, f, u"C"), u"a\\nb\\nc \"\"q\"\"");
  // A stored Date prints as it is stored, and no quotes are added around it under
  // kOutputCsvQuotes.
  EXPECT_EQ(Format({{kFieldDate, u"24/05/01"}}, f, u"D"), u"24/05/01");
}

TEST(Formatter, TagsDecorationAndPeriods) {
  TextTagTable tags;
  tags.Set(kTagItalicStart, u"<i>");
  tags.Set(kTagItalicEnd, u"</i>");
  tags.Set(kTagBoldStart, u"<b>");
  tags.Set(kTagBoldEnd, u"</b>");
  EXPECT_EQ(Format(kR1, ListPart(), u"<I>T</I>", true, &tags), u"<i>Cell growth.</i>");
  // Tag pairs nest in the order the template writes them.
  EXPECT_EQ(Format(kR1, ListPart(), u"<B><I>T</I></B>", true, &tags), u"<b><i>Cell growth.</i></b>");
  // Without a tag table the tag items vanish and only the Title remains.
  EXPECT_EQ(Format(kR1, ListPart(), u"<B><I>T</I></B>"), u"Cell growth.");
  // Only the outer braces delimit literal text; the inner braces print.
  EXPECT_EQ(Format(kR1, ListPart(), u"{a{b}c}"), u"a{b}c");
  // The Title already ends with a period, so the two periods after T merge into it, while the
  // period before T prints.
  EXPECT_EQ(Format(kR1, ListPart(), u".T.."), u".Cell growth.");
  // A $ followed by two hex digits yields one character, as the expected "1999.A" shows for this
  // template.
  EXPECT_EQ(Format(kR1, ListPart(), u"Y$2E$41"), u"1999.A");
  // With Format passing 1 and 1 to FormatRecord, the three marks before Y print "11 ".
  EXPECT_EQ(Format(kR1, ListPart(), u"#%?Y"), u"11 1999");

  tags.Set(kTagNewline, u"\\par");
  tags.Set(kTagTab, u"\\tab");
  // In list mode with tags, the tab and newline tags each print followed by a blank, and the
  // newline still ends in CR LF.
  EXPECT_EQ(Format(kR1, ListPart(), u"Y\\tD\\n", true, &tags), u"1999\\tab 24/05/01\\par \r\n");
  // Out of list mode the tags are ignored, and a real tab and CR LF print.
  EXPECT_EQ(Format(kR1, ListPart(), u"Y\\tD\\n", false, &tags), u"1999\t24/05/01\r\n");
  // In list mode with no tab tag, "\\t" prints nothing.
  EXPECT_EQ(Format(kR1, ListPart(), u"Y\\tD"), u"199924/05/01");
}

TEST(Formatter, CutAt14336) {
  OutputState out;
  int n = CompileTemplate(out.Templates, u"T", 0, 0, false);
  RecordBuffer r = MakeRecord(kR1);
  // The buffer starts at 14330 units, six short of 14336, so only "Cell g" of the title fits.
  std::u16string text(14330, u'x');
  int length = FormatRecord(FormatterContext{}, out, r, ListPart(), text, out.Templates.list[0].items.data(), n, 1,
                            1, true, false);
  // The return is the length of the whole text, prefix included, not the count of units appended.
  EXPECT_EQ(length, 14336);
  EXPECT_EQ(text.size(), 14336u);
  EXPECT_EQ(text.substr(14330), u"Cell g");
}

TEST(Formatter, ExceptionChoice) {
  OutputState out;
  OutputFormat f = ListPart();
  // ExceptionItem slot i pairs with template slot i compiled below; a result of 0 means no
  // exception slot fits.
  f.ExceptionItem[1] = kGroupBook;
  f.ExceptionItem[2] = kGroupChapter;  // its template does not compile
  f.ExceptionItem[3] = kGroupChapter;
  f.ExceptionItem[4] = kGroupJournal | kExceptionJapanese;
  CompileTemplate(out.Templates, u"A", 0, 1, false);
  // A negative return leaves slot 2 without a template, so chapters pass over it and get slot 3.
  EXPECT_LT(CompileTemplate(out.Templates, u"<X>", 0, 2, false), 0);
  CompileTemplate(out.Templates, u"T", 0, 3, false);
  CompileTemplate(out.Templates, u"Y", 0, 4, false);
  EXPECT_EQ(ChooseExceptionFormat(f, out.Templates, kGroupBook), 1);
  EXPECT_EQ(ChooseExceptionFormat(f, out.Templates, kGroupChapter), 3);
  // Slot 4 also needs the Japanese flag, so a plain journal gets 0.
  EXPECT_EQ(ChooseExceptionFormat(f, out.Templates, kGroupJournal), 0);
  EXPECT_EQ(ChooseExceptionFormat(f, out.Templates, kGroupJournal | kRecordJapanese), 4);
  EXPECT_EQ(ChooseExceptionFormat(f, out.Templates, kRecordJapanese), 4);  // no group counts as J
}

TEST(Formatter, ListPieces) {
  TextTagTable tags;
  std::u16string out;
  // The # mark becomes the number, CR LF is appended, and 0 is returned.
  EXPECT_EQ(FormatDuplicateRecordLine(u"see #", out, 2), 0);
  EXPECT_EQ(out, u"see 2\r\n");
  out.clear();
  EXPECT_EQ(FormatDuplicateRecordLine(u"see %s # %n", out, 7), 0);  // never used as a format
  // %s and %n stay literal; only # is replaced.
  EXPECT_EQ(out, u"see %s 7 %n\r\n");
  // An empty pattern returns -1.
  EXPECT_EQ(FormatDuplicateRecordLine(u"", out, 2), -1);
  // Replaces out's contents with the pattern after turning its first # into %d; the second #
  // stays.
  ExpandNumberMark(u"see # and #", out);
  EXPECT_EQ(out, u"see %d and #");
  out.clear();
  // A pattern that already holds %d is filled with the number the same way as #.
  FormatDuplicateRecordLine(u"see %d", out, 3);
  EXPECT_EQ(out, u"see 3\r\n");

  OutputState state;
  OutputFormat f = ListPart();  // numbered in style 2 "123.(period)"
  // StartNumber 5 shifts the labels, so index 1 prints 5 and index 2 prints 6.
  f.StartNumber = 5;
  EXPECT_EQ(PrepareNumberLabel(state, f, 0, 0, 0, 0), u"%d.");
  out.clear();
  FormatNumberLabel(state, f, out, 1);
  EXPECT_EQ(out, u"5.");
  EXPECT_EQ(PrepareNumberLabel(state, f, 3, 0, 0, 0), u"%3d.");
  out.clear();
  // The width 3 given to PrepareNumberLabel is kept in state, so the next label pads 6 to "  6.".
  FormatNumberLabel(state, f, out, 2);
  EXPECT_EQ(out, u"  6.");
  // NumberType 9 with kCiteArranged gives bracketed, comma or open-bracket forms according to the
  // last three arguments, as the three expectations show.
  f.NumberType = 9;
  f.CiteOption = kCiteArranged;
  EXPECT_EQ(PrepareNumberLabel(state, f, 0, 1, 1, 0), u"[%d]");
  EXPECT_EQ(PrepareNumberLabel(state, f, 0, 0, 0, 0), u"%d,");
  EXPECT_EQ(PrepareNumberLabel(state, f, 0, 1, 0, 1), u"[%d-");
  // With Numbering 0 no label prints.
  f.Numbering = 0;
  out.clear();
  FormatNumberLabel(state, f, out, 1);
  EXPECT_EQ(out, u"");

  out.clear();
  // With no superscript tags the number prints bare.
  FormatSuperscriptNumber(tags, u"12", out);
  EXPECT_EQ(out, u"12");
  tags.Set(kTagSuperScriptStart, u"<sup>");
  tags.Set(kTagSuperScriptEnd, u"</sup>");
  out.clear();
  FormatSuperscriptNumber(tags, u"12", out);
  EXPECT_EQ(out, u"<sup>12</sup>");

  out.clear();
  // With no header or footer tags, the title prints alone.
  FormatListTitle(tags, u"REFERENCES", out, true);
  EXPECT_EQ(out, u"REFERENCES");
  tags.Set(kTagTitleHeader, u"<h1>");
  tags.Set(kTagTitleFooter, u"</h1>");
  out.clear();
  // With tags set, the output is the header, a blank, the title, the footer and a blank.
  FormatListTitle(tags, u"REFERENCES", out, true);
  EXPECT_EQ(out, u"<h1> REFERENCES</h1> ");
  out.clear();
  // With the last argument false the tags are not used.
  FormatListTitle(tags, u"REFERENCES", out, false);
  EXPECT_EQ(out, u"REFERENCES");

  tags.Set(kTagNumberHeader, u"\\bibitem");
  out.clear();
  // The number header tag, then the key, then the number in brackets and a blank; with false and
  // no key only the number prints.
  FormatEntryLabel(tags, u"3", out, u"{Smith}", true, 1);
  EXPECT_EQ(out, u"\\bibitem{Smith}[3] ");
  out.clear();
  FormatEntryLabel(tags, u"3", out, u"", false, 1);
  EXPECT_EQ(out, u"3");

  out.clear();
  // An empty list header writes nothing, not even CR LF.
  FormatListBegin(tags, out, true, u"");
  EXPECT_EQ(out, u"");
  tags.Set(kTagListHeader, u"\\begin{thebibliography}");
  // out is not cleared here, but it is still empty.
  FormatListBegin(tags, out, true, u"{99}");
  EXPECT_EQ(out, u"\\begin{thebibliography}{99}\r\n");
  out.clear();
  tags.Set(kTagListFooter, u"\\end{thebibliography}");
  // The footer is written with no CR LF after it.
  FormatListEnd(tags, out, true);
  EXPECT_EQ(out, u"\\end{thebibliography}");

  out.clear();
  // With no newline tag the line head is CR LF alone; with one it is the tag, a blank and CR LF.
  FormatLineHead(tags, out, 1);
  EXPECT_EQ(out, u"\r\n");
  tags.Set(kTagNewline, u"\\\\");
  out.clear();
  FormatLineHead(tags, out, 1);
  EXPECT_EQ(out, u"\\\\ \r\n");

  OutputState header;
  // In this header, field letters print their field names, and "O?" gives "LocationDummy".
  int n = CompileTemplate(header.Templates, u"D,A\\tO?\\n", 0, 0, true);
  out.clear();
  // 28 is the header's length: 5 for "Date,", 7 for "Authors", 1 tab, 13 for "LocationDummy" and 2
  // for CR LF.
  EXPECT_EQ(FormatFieldNameHeader(header, out, n), 28);
  EXPECT_EQ(out, u"Date,Authors\tLocationDummy\r\n");
}

TEST(Formatter, StructuredRecord) {
  const Fields r5 = {{kFieldAuthors, u"Smith JD, Lee K (Ed) Brown A"},
                     {kFieldTitle, u"Chapter one (In) The big book"},
                     {kFieldSource, u"Tokyo, Springer (pp) 10-20"},
                     {kFieldMemo, u"LINK:/tmp/a.pdf\r\nnote\r\nhttp://x.org/b"}};
  RecordBuffer r = MakeRecord(r5);
  StructuredRecord s;
  std::u16string source;
  // r5 with its split markers returns 1 and kR1 returns 0 below; the author part before "(Ed)"
  // fills Authors and the part after fills Editors, each written as "Family, I.I." and joined by
  // "; ".
  EXPECT_EQ(BuildStructuredRecord(FormatterContext{}, u"Mylib", r, 12, s, source), 1);
  EXPECT_EQ(s.AuthorCount, 2);
  EXPECT_EQ(SlotText(s.RecordId), u"Mylib:12");
  EXPECT_EQ(SlotText(s.Authors), u"Smith, J.D.; Lee, K.");
  EXPECT_EQ(SlotText(s.Editors), u"Brown, A.");
  EXPECT_EQ(SlotText(s.Title), u"Chapter one");
  EXPECT_EQ(SlotText(s.BookTitle), u"The big book");
  EXPECT_EQ(SlotText(s.Pages), u"10-20");
  EXPECT_EQ(SlotText(s.Links), u"LINK:/tmp/a.pdf; http://x.org/b");
  // source receives the Source part before "(pp)".
  EXPECT_EQ(source, u"Tokyo, Springer");

  RecordBuffer r1 = MakeRecord(kR1);
  EXPECT_EQ(BuildStructuredRecord(FormatterContext{}, u"Mylib", r1, 1, s, source), 0);
  // The journal gets a period after each word.
  EXPECT_EQ(SlotText(s.Journal), u"J. Biol. Chem.");
  EXPECT_EQ(SlotText(s.Volume), u"12");
  EXPECT_EQ(SlotText(s.Issue), u"3");
  EXPECT_EQ(SlotText(s.Pages), u"45-67");

  // Slots are filled by bounded copies, whatever the lengths.
  std::u16string many;
  // 90 names of 14 units each make 1260 units, more than the 999 that Authors keeps.
  for (int i = 0; i < 90; ++i) many += u"Abcdefghij K, ";
  std::u16string longTitle(499, u't');
  RecordBuffer big = MakeRecord({{kFieldAuthors, many}, {kFieldTitle, longTitle}});
  // An id of 200 units plus ":99999" is cut to 79 units in RecordId.
  std::u16string id(200, u'd');
  BuildStructuredRecord(FormatterContext{}, id, big, 99999, s, source);
  EXPECT_EQ(SlotText(s.Authors).size(), 999u);
  EXPECT_EQ(SlotText(s.RecordId).size(), 79u);
  // A 499-unit Title fits its slot whole.
  EXPECT_EQ(SlotText(s.Title).size(), 499u);
}

// Japanese names: the joiner is JSeparator, or "、" when it is empty, whatever the
// Western joiner options; the separator between names is JSeparator as it is.
TEST(Formatter, JapaneseJoinerAndSeparator) {
  const Fields jp2 = {{kFieldAuthors, u"山田太郎、鈴木花子"}};
  struct Case {
    Fields record;
    int flags;
    std::u16string jseparator, expected;
  };
  // Last case traced: kR3 with flags 0 and an empty JSeparator prints the first two names with
  // nothing between them and "、" before the last.
  const std::vector<Case> cases = {
      {jp2, kAuthorWithAnd | kAuthorCutWithComma, u"・", u"山田太郎・鈴木花子"},
      {jp2, kAuthorWithAmp, u"", u"山田太郎、鈴木花子"},
      {kR3, kAuthorWithAnd, u"・", u"山田太郎・鈴木花子・佐藤一郎"},
      {kR3, 0, u"", u"山田太郎鈴木花子、佐藤一郎"},
  };
  for (const Case& c : cases) {
    OutputFormat f = ListPart();
    f.AuthorFlags = static_cast<int16_t>(c.flags);
    // Each case sets JSeparator, even when empty, so no value from the default format remains.
    SetSlotText(f.JSeparator, c.jseparator);
    EXPECT_EQ(Authors(c.record, f), c.expected);
  }
}

TEST(Formatter, NumberLabelOfUnknownStyleKeepsWidth) {
  OutputState state;
  OutputFormat f = ListPart();
  // NumberType 12 matches none of the styles above, so the label is the bare %d form, with the
  // width and the dash form kept.
  f.NumberType = 12;
  EXPECT_EQ(PrepareNumberLabel(state, f, 3, 1, 1, 0), u"%3d");
  EXPECT_EQ(PrepareNumberLabel(state, f, 0, 1, 0, 1), u"%d-");
  std::u16string out;
  // A fresh list part starts numbering so that index 4 prints as 4, and the width 0 from the last
  // call means no padding.
  FormatNumberLabel(state, f, out, 4);
  EXPECT_EQ(out, u"4-");
}

TEST(Formatter, StructuredRecordLinkLines) {
  // "LINK:" is recognised in any case; the web scheme only in lower case.
  RecordBuffer r = MakeRecord({{kFieldMemo, u"link:/a.pdf\r\nHTTP://x.org\r\nLiNk:/b\r\nhttp://y.org\r\nLINK"}});
  StructuredRecord s;
  std::u16string source;
  BuildStructuredRecord(FormatterContext{}, u"db", r, 1, s, source);
  EXPECT_EQ(SlotText(s.Links), u"link:/a.pdf; LiNk:/b; http://y.org");
}

}  // namespace
}  // namespace qib
