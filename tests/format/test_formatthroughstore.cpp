// Formatting records read through the record store: a varied set (generated
// MEDLINE-like records, the real MEDLINE exports, Japanese records and hand-made
// records with split markers, quotes, brackets and overflow) under every built-in
// format and a table of option variants. Each record is formatted after a whole
// read and after a read of only the template's fields through a read-ahead scan;
// both must give the same text, and the texts must equal those recorded for this
// corpus (digests per format and source below).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "format/citationformat.h"
#include "format/formatter.h"
#include "format/template.h"
#include "storage/recordstore.h"
#include "platform/filedialog.h"
#include "tests/storage/generated_records.h"
#include "tests/import/import_test_util.h"

namespace qib {
namespace {

using testing::ImportFixture;
using testing::RealData;

// ---- the corpus ------------------------------------------------------------

struct Source {
  // Matched against Digest.source.
  std::string name;
  // The inclusive range of record numbers that the source added, set by Note.
  int first = 0, last = 0;  // record numbers
};

// Fills the database's scratch buffer and writes it as record recordTotal + 1; nonzero group bits
// are ORed into the flags word first, and group 0 leaves the flags as cleared. Returns what
// WriteRecord returns, which must be positive.
int WriteFields(DatabaseState& db, const std::vector<std::pair<int, std::u16string>>& fields, uint16_t group = 0) {
  RecordBuffer& b = db.buffers->scratch;
  ClearRecordBuffer(b, 1);
  for (const auto& [field, text] : fields) SetRecordField(b, text, field);
  if (group) SetImageWord(b, kWordFlags, static_cast<uint16_t>(RecordFlags(b) | group));
  int n = WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 0);
  EXPECT_GT(n, 0);
  return n;
}

std::string ReadText(const std::u16string& path) {
  // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
  std::ifstream in(ToUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits on LF and drops one CR before it; empty lines are kept, and text ending in LF gives a
// last empty line, so "a\r\nb\n" gives "a", "b", "".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return lines;
}

// EndNote records of Japanese papers (%A authors, %T title, %J journal, %V, %N,
// %P, %D); each is stored twice, with the names in kanji and in Latin letters.
void AddEndNoteRecords(DatabaseState& db, const std::string& file) {
  // The fields of one EndNote entry, gathered line by line until a line that is not a tag line.
  struct Entry {
    std::u16string kanji, latin, title, journal, volume, issue, pages, year;
  } e;
  // Writes the entry only if it has a title; the Source becomes "journal volume(issue): pages",
  // with the issue part left out when empty. The entry is then reset for the next one.
  auto flush = [&] {
    if (e.title.empty()) return;
    std::u16string source = e.journal + u" " + e.volume + (e.issue.empty() ? u"" : u"(" + e.issue + u")") + u": " +
                            e.pages;
    WriteFields(db, {{kFieldAuthors, e.kanji}, {kFieldTitle, e.title}, {kFieldSource, source},
                     {kFieldYear, e.year}});
    // The Latin-name copy gets kGroupReview, so its flags differ from those of the kanji copy.
    if (!e.latin.empty())
      WriteFields(db, {{kFieldAuthors, e.latin}, {kFieldTitle, e.title}, {kFieldSource, source}, {kFieldYear, e.year}},
                  kGroupReview);
    e = Entry{};
  };
  // Appends a name, adding the separator only between names.
  auto join = [](std::u16string& list, std::u16string name, std::u16string_view separator) {
    if (!list.empty()) list += separator;
    list += name;
  };
  for (const std::string& line : SplitLines(ReadText(RealData("japanese/" + file)))) {
    // A line shorter than three bytes or not starting with % ends the current entry, so blank
    // lines separate records.
    if (line.size() < 3 || line[0] != '%') {
      flush();
      continue;
    }
    // The value starts after the two-character tag and its blank.
    std::u16string value = FromUtf8(line.substr(3));
    switch (line[1]) {
      case 'A': {
        std::size_t comma = value.find(u", ");
        if (comma != std::u16string::npos) value.erase(comma, 2);  // 宮園, 誠二 -> 宮園誠二
        join(e.kanji, value, u"、");
        break;
      }
      // Latin names are joined with "; ", and kanji names with "、".
      case 'H': join(e.latin, value, u"; "); break;
      case 'T': e.title = value; break;
      case 'J': e.journal = value; break;
      case 'V': e.volume = value; break;
      case 'N': e.issue = value; break;
      case 'P': e.pages = value; break;
      case 'D': e.year = value; break;
      default: break;
    }
  }
  // Writes the last entry when the file does not end with a blank line.
  flush();
}

// The items of a CiNii Books search reply: title, creator, publisher and year.
void AddCiniiItems(DatabaseState& db, const std::string& file) {
  // Takes the text after `" : "`, drops a trailing comma and then a trailing quote, and keeps the
  // character after each backslash, so `"title" : "a \"b\"",` gives `a "b"`. A line without the
  // separator gives an empty string.
  auto value = [](const std::string& line) {
    std::size_t colon = line.find("\" : \"");
    if (colon == std::string::npos) return std::u16string();
    std::string v = line.substr(colon + 5);
    if (!v.empty() && v.back() == ',') v.pop_back();
    if (!v.empty() && v.back() == '"') v.pop_back();
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      out.push_back(v[i]);
    }
    return FromUtf8(out);
  };
  std::u16string title, creator, publisher, year;
  bool item = false, inPublisher = false;
  for (const std::string& line : SplitLines(ReadText(RealData("japanese/" + file)))) {
    // Inside the publisher array only the first quoted string is kept; a line holding "]" closes
    // the array.
    if (inPublisher) {
      std::size_t q = line.find('"');
      if (q != std::string::npos && publisher.empty()) publisher = FromUtf8(line.substr(q + 1, line.rfind('"') - q - 1));
      if (line.find(']') != std::string::npos) inPublisher = false;
      continue;
    }
    if (line.find("\"dc:publisher\" : [") != std::string::npos) inPublisher = true;
    else if (line.find("\"title\" :") != std::string::npos) title = value(line);
    else if (line.find("\"dc:creator\" :") != std::string::npos) creator = value(line);
    else if (line.find("\"@type\" : \"item\"") != std::string::npos) item = true;
    else if (line.find("\"dc:date\" :") != std::string::npos && item) {
      year = value(line);
      WriteFields(db, {{kFieldAuthors, creator}, {kFieldTitle, title}, {kFieldSource, publisher + u" (pp) 1-2"},
                       {kFieldYear, year}, {kFieldList, creator + u" (J)"}},
                  kGroupBook);
      title.clear(), creator.clear(), publisher.clear(), year.clear();
      item = false;
    }
  }
}

// Records made to meet every branch of the formatter and the partial read: split
// markers in every field, quoted and reversed names, brackets, Japanese names
// and separators, CR LF and tabs, and fields that start beyond the main block.
void AddHandMadeRecords(DatabaseState& db) {
  std::u16string longAuthors;
  // Each name is 12 units long, so the loop stops at 996, the first length of 990 or more.
  for (int i = 0; longAuthors.size() < 990; ++i) longAuthors += u"Author" + std::u16string(1, u'A' + i % 26) + u" QX, ";
  std::u16string longTitle(480, u'x');
  // Blanks every ninth unit, starting at 7, split the title into words of eight x's.
  for (std::size_t i = 7; i < longTitle.size(); i += 9) longTitle[i] = u' ';
  std::u16string longComment;
  while (longComment.size() < 4900) longComment += u"Background text of an abstract\r\nwith lines. ";
  const std::vector<std::vector<std::pair<int, std::u16string>>> records = {
      {{kFieldAuthors, u"Smith JD, Brown FHC (Ed) Green A, White B (Ed) Black C"},
       {kFieldTitle, u"Chapter title (In) Book title (In) Series"},
       {kFieldSource, u"Springer, Berlin (pp) 123-145 || Tokyo"},
       {kFieldYear, u"1999 || 2001"},
       {kFieldKeywords, u"alpha; beta || gamma"},
       {kFieldRemark, u"remark"},
       {kFieldUid, u"PMID12345"},
       {kFieldMemo, u"LINK:file.pdf\r\nhttp://example.org"},
       {kFieldNote, u"note || second"}},
      {{kFieldAuthors, u"\"World Health Organization\", van der Berg JD, O'Neil  P.J., Lee, K.-H."},
       {kFieldTitle, u"  Leading blanks and \"quotes\"\twith a tab"},
       {kFieldSource, u"J. Biol. Chem., 12 (Suppl 1):1234-1256 [Epub ahead of print] [Review]"},
       {kFieldYear, u"2003"}},
      {{kFieldAuthors, u"山田　太郎、鈴木花子、佐藤一郎、Tanaka H"},
       {kFieldTitle, u"細胞の成長\r\n(In) 本の題"},
       {kFieldSource, u"日本医事新報　12(3): 45-67"},
       {kFieldYear, u"２００１"},
       {kFieldList, u"山田太郎 (J)"}},
      {{kFieldAuthors, u"Garcia-Lopez M, Muller-Schmidt KL, de la Cruz R, Ng"},
       {kFieldTitle, u"Short."},
       {kFieldSource, u"Nature 400:1-1."},
       {kFieldYear, u"2010"},
       {kFieldComment, u"An abstract with \\ and \" and\r\nlines\tand tabs"}},
      {{kFieldAuthors, u"Li X"}, {kFieldSource, u"Cell"}, {kFieldYear, u""}},
      {{kFieldTitle, u"No authors at all"}, {kFieldSource, u"J Test 5: 10-9"}},
      {{kFieldAuthors, longAuthors},
       {kFieldTitle, longTitle},
       {kFieldSource, u"Beyond J 77(4): 1001-1099"},
       {kFieldYear, u"2020"},
       {kFieldKeywords, u"far; away"},
       {kFieldComment, longComment},
       {kFieldNote, u"the last note"}},
      {{kFieldAuthors, u"Short A"},
       {kFieldTitle, u"Long abstract, short head"},
       {kFieldSource, u"J Head 1: 2-3"},
       {kFieldYear, u"2021"},
       {kFieldComment, longComment},
       {kFieldMemo, u"memo after the abstract"},
       {kFieldNote, u"note after the abstract"}},
  };
  // One group per record, in order; the array's eight entries must cover records.size().
  const uint16_t groups[] = {kGroupChapter, 0, kRecordJapanese, kGroupLetter, kGroupBook, 0, kGroupUser1, 0};
  for (std::size_t i = 0; i < records.size(); ++i) WriteFields(db, records[i], groups[i]);
}

struct Corpus {
  ImportFixture f{testing::Options(2048)};
  std::vector<Source> sources;

  Corpus() {
    ScriptedMessageBox boxes;
    std::vector<std::string> medline;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QIB_REAL_DATA) + "/medline"))
      medline.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so sorting fixes the import order, and with it the
    // record numbers and the digests.
    std::sort(medline.begin(), medline.end());
    int before = f.db.list.recordTotal;
    for (const std::string& name : medline) {
      // One dialog per file, choosing that file for the import that follows.
      ScriptedFileDialog files;
      files.Choose(RealData("medline/" + name));
      f.Settle(kTargetTagged, kModeContinuous);
      // Each export must add records.
      EXPECT_GT(ImportRecords(f.context), 0) << name;
    }
    // Each step's before value is taken just before it, so Note records only what that step added.
    Note("medline", before);
    before = f.db.list.recordTotal;
    AddEndNoteRecords(f.db, "wini__cirnii_jpn_head.enw");
    AddEndNoteRecords(f.db, "wini__cirnii_jpn_original-a4cb29e.enw");
    AddCiniiItems(f.db, "ciniikit__books.json");
    AddCiniiItems(f.db, "ciniikit__dissertations.json");
    Note("japanese", before);
    before = f.db.list.recordTotal;
    AddHandMadeRecords(f.db);
    Note("hand-made", before);
    before = f.db.list.recordTotal;
    testing::RecordGenerator generator;
    // 600 generated records, each with six fields.
    for (int i = 0; i < 600; ++i) {
      testing::GeneratedRecord g = generator.Next();
      WriteFields(f.db, {{kFieldAuthors, g.authors}, {kFieldTitle, g.title}, {kFieldSource, g.source},
                         {kFieldYear, g.year}, {kFieldKeywords, g.keywords}, {kFieldComment, g.abstract}});
    }
    Note("generated", before);
  }
  // Expects the step to have added records and stores the range from before + 1 to the new total.
  void Note(const std::string& name, int before) {
    EXPECT_GT(f.db.list.recordTotal, before) << name;
    sources.push_back({name, before + 1, f.db.list.recordTotal});
  }
};

// ---- the formats -----------------------------------------------------------

struct FormatCase {
  std::string name;
  OutputFormat format;
  std::u16string templ;
  bool listMode = true, latexMode = false;
  bool tags = false;
};

std::vector<FormatCase> Formats() {
  FormatState state;
  CitationFormat base;
  InitCitationFormat(state, &base, 0);
  std::vector<FormatCase> cases;
  // Copies the part into a new case, lets change adjust it, then appends the case.
  auto add = [&](std::string name, const OutputFormat& part, std::u16string templ, bool listMode,
                 auto&& change) {
    FormatCase c{std::move(name), part, std::move(templ), listMode};
    change(c);
    cases.push_back(c);
  };
  auto none = [](FormatCase&) {};
  // The default list and in-text templates are the parts' own Command texts.
  add("default list", base.List, std::u16string(SlotText(base.List.Command)), true, none);
  add("default in-text", base.Text, std::u16string(SlotText(base.Text.Command)), false, none);
  for (int row = 0; row < kCiteTypeRows; ++row) {
    const CiteTypeRow& type = GetBuiltInCiteType(row);
    // Rows without a template are skipped; the others are wrapped in their Opening and Closing.
    if (type.Template.empty()) continue;
    add("cite type " + std::to_string(row), base.Text, type.Opening + type.Template + type.Closing, false, none);
  }
  // Every template letter in one template.
  add("every letter", base.List, u"D A T S Y K C L G R M N U J V I P O @ ? B E # %\\n", true, none);
  // Repeated letters take successive parts of a split field.
  add("parts", base.List, u"A|A|A T|B S|S|S Y|Y|Y K|K C|!C N|N|N E", true, none);
  add("comma form, and, et al", base.List, u"A. T. S, Y.\\n", true, [](FormatCase& c) {
    c.format.AuthorNumber = 3;
    c.format.LeadingAuthor = 1;
    c.format.AuthorFlags = kAuthorWithAnd | kAuthorCutWithComma;
    c.format.Punctuation = kPunctCommaPeriod | kPunctAddSourcePeriod;
    c.format.PageFlags = kReformPage;
  });
  add("period form, ampersand, LaTeX", base.List, u"A (Y) <I>T</I> <B>J</B> V(I):P\\n", true, [](FormatCase& c) {
    c.format.AuthorNumber = 6;
    c.format.LeadingAuthor = 3;
    c.format.AuthorFlags = kAuthorWithAmp | kAuthorReverse | kAuthorReverseFirst;
    c.format.Punctuation = kPunctPeriodOnly;
    c.format.PageFlags = kStartPageOnly;
    c.latexMode = true;
    c.tags = true;
  });
  add("reversed rest, initials, spaces", base.List, u"A; T$09S\\tY$N", true, [](FormatCase& c) {
    c.format.AuthorFlags = kAuthorReverse | kAuthorReverseRest | kAuthorNameInitial | kAuthorAddSpace;
    c.format.Punctuation = kPunctRemoveAuthor | kPunctRemoveSource;
    c.tags = true;
  });
  add("family names, no spaces, capitals", base.List, u"A: T. S. J. Y. @\\n", true, [](FormatCase& c) {
    c.format.AuthorNumber = 2;
    c.format.AuthorFlags = kAuthorFamilyOnly | kAuthorRemoveSpace | kAuthorWithAnd;
    // All bits are set, so every field prints in capitals.
    c.format.ToUpper = static_cast<int16_t>(0xFFFF);
    c.format.Punctuation = kPunctAddSourcePeriod | kPunctRemoveSource;
    SetSlotText(c.format.Etal, u", et al.");
    SetSlotText(c.format.JSeparator, u"");
    SetSlotText(c.format.Separator, u";");
  });
  add("whole fields", base.List, u"A|T|S|Y|L|G\\n", true, [](FormatCase& c) {
    c.format.OutputFlags = kOutputWholeFields;
    c.format.PageFlags = kReformPage;
  });
  // The untagged cases run out of list mode.
  add("untagged", base.List, u"D\\tA\\tT\\tS\\tY\\tK\\tC\\tL\\tG\\tR\\tM\\tN\\tU\\n", false, [](FormatCase& c) {
    c.format.OutputFlags = kOutputUntagged | kOutputWholeFields | kOutputCsvQuotes;
  });
  // Braced quotes print literally around the formatted authors and title.
  add("untagged, formatted authors", base.List, u"{\"}A{\"},{\"}T{\"},Y\\n", false, [](FormatCase& c) {
    c.format.OutputFlags = kOutputUntagged;
    c.format.AuthorNumber = 1;
  });
  return cases;
}

// ---- digests ---------------------------------------------------------------

uint64_t Fnv(uint64_t h, std::u16string_view text) {
  for (char16_t c : text) {
    h ^= static_cast<uint64_t>(c);
    h *= 1099511628211ULL;
  }
  h ^= 0xFFFFu;  // record separator
  return h * 1099511628211ULL;
}

// One recorded digest, keyed by format name and source name.
struct Digest {
  const char* format;
  const char* source;
  uint64_t value;
};

// The outputs of the corpus as the formatter wrote them when they were recorded.
// Print a new table with QIB_PRINT_FORMAT_DIGESTS=1 when the corpus itself changes.
// The real MEDLINE exports that are UTF-8 are imported as UTF-8 (the encoding box
// left at Shift-JIS), so their accented names are in the "medline" outputs.
const Digest kDigests[] = {
    {"default list", "medline", 0x04a710ca15831b89ULL},
    {"default list", "japanese", 0xa9c889abbfc14517ULL},
    {"default list", "hand-made", 0x5fbfa43d9c1cb11bULL},
    {"default list", "generated", 0x670d50a3d1ea7b0bULL},
    {"default in-text", "medline", 0xd32a2caae28d651bULL},
    {"default in-text", "japanese", 0x9f7ecd92807cdb58ULL},
    {"default in-text", "hand-made", 0xfe838fd7fd29dd0cULL},
    {"default in-text", "generated", 0x7cb8f5b8caef2722ULL},
    {"cite type 0", "medline", 0xd32a2caae28d651bULL},
    {"cite type 0", "japanese", 0x9f7ecd92807cdb58ULL},
    {"cite type 0", "hand-made", 0xfe838fd7fd29dd0cULL},
    {"cite type 0", "generated", 0x7cb8f5b8caef2722ULL},
    {"cite type 1", "medline", 0x63084dc17c48b057ULL},
    {"cite type 1", "japanese", 0x5bd7d05073d31a00ULL},
    {"cite type 1", "hand-made", 0x646ed14eb95a10eaULL},
    {"cite type 1", "generated", 0xf36617b76634c893ULL},
    {"cite type 2", "medline", 0xc5a45324f96ba379ULL},
    {"cite type 2", "japanese", 0xb67bb6aa8a7cd3b9ULL},
    {"cite type 2", "hand-made", 0xec690eacf6d34fe8ULL},
    {"cite type 2", "generated", 0xa1dba42f638fac53ULL},
    {"cite type 3", "medline", 0x86c2b33bf0931ae4ULL},
    {"cite type 3", "japanese", 0xe7911a6517185327ULL},
    {"cite type 3", "hand-made", 0x204dc9f972577d4aULL},
    {"cite type 3", "generated", 0x0489d9e94a08a3b4ULL},
    {"cite type 4", "medline", 0x04a0b2edf33dcb88ULL},
    {"cite type 4", "japanese", 0xd6f67d514afa34cfULL},
    {"cite type 4", "hand-made", 0x212d8c5dd61ba710ULL},
    {"cite type 4", "generated", 0xdf7b2bb0672ad20fULL},
    {"cite type 5", "medline", 0x37ecdbd9e342387aULL},
    {"cite type 5", "japanese", 0x3e60e88c1cf1d9ccULL},
    {"cite type 5", "hand-made", 0x86de4bb6681a9516ULL},
    {"cite type 5", "generated", 0x375770c4880964b9ULL},
    {"every letter", "medline", 0x18a5b540fb6e6421ULL},
    {"every letter", "japanese", 0x20bb78eac8a59d27ULL},
    {"every letter", "hand-made", 0xa7fe178d5b9ad53cULL},
    {"every letter", "generated", 0xfa8cb6a54c0c6af6ULL},
    {"parts", "medline", 0x9f480149855b1f49ULL},
    {"parts", "japanese", 0x897ae22654c9b548ULL},
    {"parts", "hand-made", 0x34e147bce3dc3dd9ULL},
    {"parts", "generated", 0x7121a6234f8ebec9ULL},
    {"comma form, and, et al", "medline", 0x8a4a84dd883b4a22ULL},
    {"comma form, and, et al", "japanese", 0x19162dcd89701d92ULL},
    {"comma form, and, et al", "hand-made", 0xf45e0ec8a86f75a5ULL},
    {"comma form, and, et al", "generated", 0x627b4dc0501b799eULL},
    {"period form, ampersand, LaTeX", "medline", 0xa9208546e6efe3b8ULL},
    {"period form, ampersand, LaTeX", "japanese", 0x9cd783071b95250fULL},
    {"period form, ampersand, LaTeX", "hand-made", 0x14dbb41dfacf754fULL},
    {"period form, ampersand, LaTeX", "generated", 0xd9fbbff43f686db9ULL},
    {"reversed rest, initials, spaces", "medline", 0xc91ef08ad7e9a8efULL},
    {"reversed rest, initials, spaces", "japanese", 0x78c20b6c10220030ULL},
    {"reversed rest, initials, spaces", "hand-made", 0x9773b6df415c14a9ULL},
    {"reversed rest, initials, spaces", "generated", 0xa3fe7f0b3cfeedc1ULL},
    {"family names, no spaces, capitals", "medline", 0xba08f98e79938224ULL},
    {"family names, no spaces, capitals", "japanese", 0x697b4e7f37dbd872ULL},
    {"family names, no spaces, capitals", "hand-made", 0xcbcd3b47a2adefa5ULL},
    {"family names, no spaces, capitals", "generated", 0x3eb7676db78308d1ULL},
    {"whole fields", "medline", 0x87fb74afb05a0815ULL},
    {"whole fields", "japanese", 0x5b65090899dbc71dULL},
    {"whole fields", "hand-made", 0xba2fd4ea4726b41eULL},
    {"whole fields", "generated", 0x020d889d8e421fd3ULL},
    {"untagged", "medline", 0x7d8cb6eeaf628b2fULL},
    {"untagged", "japanese", 0xecd122d52794671fULL},
    {"untagged", "hand-made", 0x9803db0fee547db5ULL},
    {"untagged", "generated", 0x62121489b9c093afULL},
    {"untagged, formatted authors", "medline", 0x8fd73ab98bae493eULL},
    {"untagged, formatted authors", "japanese", 0xc5da247e4d2f8948ULL},
    {"untagged, formatted authors", "hand-made", 0xa99a791ac588a2deULL},
    {"untagged, formatted authors", "generated", 0x9a35ab15e9834d33ULL},
};

// ---- the test --------------------------------------------------------------

TEST(FormatThroughStore, EveryFormatEqualsWholeReadAndRecordedOutput) {
  // The whole corpus is imported and written anew for this test.
  Corpus corpus;
  DatabaseState& db = corpus.f.db;
  // More than 800 records: the 600 generated plus the exports and the hand-made ones.
  ASSERT_GT(db.list.recordTotal, 800);
  // With the variable set, the digests are printed as table rows instead of being compared.
  const bool print = std::getenv("QIB_PRINT_FORMAT_DIGESTS") != nullptr;
  // These buffers are reused for every record and format.
  auto whole = std::make_unique<RecordBuffer>();
  auto part = std::make_unique<RecordBuffer>();
  auto output = std::make_unique<OutputState>();
  // Tags for the tagged cases; plain has none, so tag items print nothing there.
  output->Tags.Set(kTagNewline, u"\\par");
  output->Tags.Set(kTagTab, u"\\tab");
  output->Tags.Set(kTagItalicStart, u"{\\i ");
  output->Tags.Set(kTagItalicEnd, u"}");
  output->Tags.Set(kTagBoldStart, u"{\\b ");
  output->Tags.Set(kTagBoldEnd, u"}");
  auto plain = std::make_unique<OutputState>();
  FormatterContext context;
  std::size_t checked = 0;
  for (const FormatCase& c : Formats()) {
    OutputState& out = c.tags ? *output : *plain;
    const bool untagged = (c.format.OutputFlags & kOutputUntagged) != 0;
    // Each format compiles into slot 0 of its state, replacing the previous format's template.
    const int n = CompileTemplate(out.Templates, c.templ, 0, 0, untagged);
    ASSERT_GT(n, 0) << c.name;
    const TemplateItem* items = out.Templates.list[0].items.data();
    // The bits of the fields the template uses; the partial read loads only these fields.
    const uint32_t fields = TemplateFieldBits(items, n);
    // One read-ahead per format, used through all sources in rising record order.
    RecordReadAhead ahead;
    for (const Source& s : corpus.sources) {
      // Each format and source starts from the same seed.
      uint64_t digest = 14695981039346656037ULL;
      for (int r = s.first; r <= s.last; ++r) {
        ASSERT_EQ(ReadRecord(db, *whole, r), 0) << r;
        ASSERT_EQ(ReadRecordFields(db, *part, r, fields, ahead), 0) << r;
        // Both texts start with "label ", so the formatter appends to existing text, and the
        // returned length must count the prefix.
        std::u16string expected = u"label ", got = u"label ";
        // Both calls get the same arguments, so the two texts can differ only through the buffer
        // read.
        int length = FormatRecord(context, out, *whole, c.format, expected, items, n, r, r + 1, c.listMode, c.latexMode);
        EXPECT_EQ(length, static_cast<int>(expected.size()));
        FormatRecord(context, out, *part, c.format, got, items, n, r, r + 1, c.listMode, c.latexMode);
        // The partial read must give the same text as the whole read.
        EXPECT_EQ(got, expected) << c.name << ", record " << r << " (" << s.name << ")";
        // Only expected enters the digest, since got must equal it.
        digest = Fnv(digest, expected);
        ++checked;
      }
      if (print) {
        std::printf("    {\"%s\", \"%s\", 0x%016llxULL},\n", c.name.c_str(), s.name.c_str(),
                    static_cast<unsigned long long>(digest));
        // In print mode nothing is compared.
        continue;
      }
      bool found = false;
      // The row matching both names is compared; if no row matches, the check below fails.
      for (const Digest& d : kDigests) {
        if (c.name != d.format || s.name != d.source) continue;
        found = true;
        EXPECT_EQ(digest, d.value) << c.name << " on " << s.name << " differs from the recorded output";
      }
      EXPECT_TRUE(found) << "no recorded output for " << c.name << " on " << s.name;
    }
  }
  // Over 10000 records must have been formatted, across all formats and sources.
  EXPECT_GT(checked, 10000u);
}

}  // namespace
}  // namespace qib
