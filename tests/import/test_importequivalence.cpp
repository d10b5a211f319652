// What an import stores, pinned: every real MEDLINE export and CSV file, and
// generated tagged texts (MEDLINE-like records with repeats, and a mix of every
// line kind the reader knows in every encoding and line end), imported through
// ImportRecords under a table of import methods into new databases. For each
// case the records are read back field by field, with their group, flags and
// list order, the index keys and the messages shown, and compared with
// tests/data/import_equivalence.txt, recorded from the reader before it was made
// fast. A difference names the case and shows its first records as stored now.
//
// QIB_EQUIVALENCE_PRINT=1 prints the fixture's lines instead of comparing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "storage/fields.h"
#include "platform/clipboard.h"
#include "platform/filedialog.h"
#include "tests/import/import_test_util.h"
#include "tests/xorshift.h"

using namespace qib;
using namespace qib::testing;

namespace {

namespace fs = std::filesystem;

// ---- digests ----------------------------------------------------------------------------

uint64_t Fnv(std::string_view bytes, uint64_t h = 1469598103934665603ULL) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

std::string Hex(uint64_t v) {
  static const char* digits = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 15];
  return s;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
    text.replace(p, from.size(), to);
  return text;
}

// One record as text: every field, the group code, the flags word.
std::string RecordDump(DatabaseState& db, int n) {
  RecordBuffer buffer;
  std::ostringstream out;
  int r = ReadRecord(db, buffer, n);
  out << "#" << n << " read " << r << " flags " << RecordFlags(buffer) << "\n";
  if (r < 0) return out.str();
  std::u16string group;
  GetGroupCodeText(buffer, group);
  out << " G " << ToUtf8(group) << "\n";
  for (int f = 0; f < kFieldCount; ++f) {
    if (f == kFieldGroup) continue;
    out << " " << static_cast<char>(GetFieldLetter(f)) << " " << ToUtf8(GetFieldText(buffer, f)) << "\n";
  }
  return out.str();
}

// ---- the case table --------------------------------------------------------------------

// An import method variant: applied in the settings hook over the method read
// from an empty Qib.ini, as the method sheet would leave it.
struct Method {
  const char* name;
  std::function<void(ImportRun&, ImportOptions&)> apply;
};

void SetTag(ImportRun& run, std::u16string_view key, std::u16string tag) {
  for (int i = 0; i < kMethodTagCount; ++i)
    if (key == kMethodTagKeys[static_cast<size_t>(i)]) run.method.tags[static_cast<size_t>(i)] = std::move(tag);
}

const std::vector<Method>& Methods() {
  static const std::vector<Method> methods = {
      {"default", [](ImportRun&, ImportOptions&) {}},
      {"relaxed",
       [](ImportRun& r, ImportOptions&) {
         r.method.tagStringent = 0;
         r.method.readAllData = 1;
         r.method.delimiter = u"-";
       }},
      {"alldata",
       [](ImportRun& r, ImportOptions&) {
         r.method.readAllData = 2;
         r.method.delimiter = u":";
         r.method.spaceNeglected = 2;
       }},
      {"dashes", [](ImportRun& r, ImportOptions&) { r.method.limitNumber = 1; }},
      {"ownseparator",
       [](ImportRun& r, ImportOptions&) {
         r.method.limitNumber = 4;
         r.method.limitation = u"======";
         r.separators[4] = r.method.limitation;
       }},
      {"names",
       [](ImportRun& r, ImportOptions&) {
         r.method.makeAuthor = 1;
         r.method.authorInitial = 1;
         r.method.authorToSpace = u"#.";
         r.method.authorToComma = u";";
         r.method.authorToClear = u"'";
         r.method.keywordToSpace = u"/";
         r.method.keywordToComma = u";&";
         r.method.keywordToClear = u"*";
         r.method.uidClear = u"-";
         SetTag(r, u"UID", u"PMID");
         SetTag(r, u"Memo", u"AD");
         SetTag(r, u"Note", u"LA");
         SetTag(r, u"Issue", u"IP");
         SetTag(r, u"EndPage", u"EP");
       }},
      {"fullnames",
       [](ImportRun& r, ImportOptions&) {
         SetTag(r, u"Authors", u"FAU");
         r.method.makeAuthor = 1;
         r.method.sourceOption = 0;
         SetTag(r, u"Issue", u"IP");
       }},
      {"positional",
       [](ImportRun& r, ImportOptions& o) {
         SetTag(r, u"Title", u"#3");
         SetTag(r, u"Memo", u"#2");
         o.extractionMode = 1;
       }},
      {"japanese",
       [](ImportRun& r, ImportOptions&) {
         SetTag(r, u"Authors", u"著者");
         SetTag(r, u"Title", u"表題");
         SetTag(r, u"Keywords", u"ｷｰﾜｰﾄﾞ");
         SetTag(r, u"Source", u"SO");
         SetTag(r, u"Journal", u"");
         r.method.tagStringent = 0;
       }},
      {"keepissue",
       [](ImportRun& r, ImportOptions&) {
         r.method.sourceOption = 0;
         r.method.makeAuthor = 1;
         SetTag(r, u"Issue", u"IP");
         SetTag(r, u"Note", u"TIME");
       }},
  };
  return methods;
}

struct Outcome {
  std::string line;                  // the fixture line
  std::vector<std::string> records;  // each record's dump, for the report
};

// Imports one file (or the clipboard text) into a new database and describes the result.
Outcome RunCase(const std::string& inputs, const std::string& name, const std::u16string& path,
                const std::u16string* clipboardText, const Method& method, int encodingIndex, int target, int mode,
                int excludeDuplicates, int untaggedSeparator = kUntaggedNewline) {
  ImportFixture f(Options(4096, 20, kIndexAuthors | kIndexKeywords | kIndexVerify));
  ScriptedMessageBox boxes;
  ScriptedFileDialog files;
  ScriptedClipboard clipboard;
  ScriptedFileDialog::Answer answer{1, path};
  answer.encodingIndex = encodingIndex;
  files.Push(answer);
  if (clipboardText) {
    clipboard.content.has_text = true;
    clipboard.content.text = *clipboardText;
  }
  f.options.excludeDuplicates = excludeDuplicates;
  f.layout.separator = untaggedSeparator;
  int passes = 0;
  f.context.dialogs.setImport = [&](ImportContext& c, ImportRun& run) {
    if (++passes > 1) return 0;  // a test read is not repeated
    run.target = target;
    run.mode = mode;
    c.options->sourceFlag = clipboardText ? kSourceClipboard : kSourceFile;
    method.apply(run, *c.options);
    return 1;
  };
  const int written = ImportRecords(f.context);

  const std::string real = std::string(QIB_REAL_DATA);
  std::string messages;
  for (const std::u16string& text : Shown(boxes))
    messages +=
        Replace(Replace(Replace(ToUtf8(text), f.dir.path(), "<dir>"), inputs, "<inputs>"), real, "<real>") + "\n";
  Outcome out;
  uint64_t records = Fnv("");
  std::ostringstream order;
  for (int p = 1; p <= f.db.list.listLength; ++p) order << f.db.list.order[static_cast<size_t>(p)] << ",";
  records = Fnv(order.str(), records);
  for (int n = 1; n <= f.db.list.recordTotal; ++n) {
    out.records.push_back(RecordDump(f.db, n));
    records = Fnv(out.records.back(), records);
  }
  uint64_t keys = Fnv("");
  for (const auto& [key, record] : IndexKeys(f.db))
    keys = Fnv(ToUtf8(key) + "\t" + std::to_string(record) + "\n", keys);
  std::ostringstream line;
  line << name << " written=" << written << " total=" << f.db.list.recordTotal << " listed=" << f.db.list.listLength
       << " messages=" << Hex(Fnv(messages)) << " records=" << Hex(records) << " keys=" << Hex(keys);
  out.line = line.str();
  return out;
}

// ---- generated inputs ----------------------------------------------------------------------

std::u16string U16(int n) { return FromUtf8(std::to_string(n)); }

using Random = XorShift;

const char16_t* const kWords[] = {
    u"cell",   u"protein",    u"analysis", u"patients", u"clinical",   u"gene",    u"mouse", u"binding", u"Liver",
    u"kidney", u"café",       u"Müller",   u"学会",     u"表計算",     u"ｿﾌﾄ",     u"A.B.",  u"x-ray",   u"3-D",
    u"a|b",    u"semi;colon", u"hash#tag", u"O'Brien",  u"\"quoted\"", u"(paren)", u"\\n",   u"\\t",     u"\\\\",
    u"\\q",    u"tab\there",  u"*star",    u"1998",     u"0123",       u"ÿ",       u"〜",    u"−",       u"ABC DEF"};

std::u16string Words(Random& r, int n) {
  std::u16string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += u' ';
    s += r.Pick(kWords);
  }
  return s;
}

// Text of lines (no line ends): records of every kind of line the tagged reader
// meets, each field group once per record (a tag repeated after another is a
// read error that ends the import), in random order, with continuation lines,
// stray lines, over-long lines and every kind of separator.
std::vector<std::u16string> MixedLines(uint64_t seed, int records) {
  Random r(seed);
  static const std::vector<std::vector<const char16_t*>> kGroups = {
      {u"AU  - ", u"FAU - ", u"AUTHORS: ", u"*AU  - ", u"著者 - ", u"AU:", u"au  - "},
      {u"TI  - ", u"*TI  - ", u"ti  - ", u"TI-", u"TI  = ", u"表題: ", u"TIME - ", u"TI  -"},
      {u"AB  - "},
      {u"MH  - ", u"MHDA- ", u"ｷｰﾜｰﾄﾞ - ", u"mh  - "},
      {u"DP  - "},
      {u"TA  - ", u"TA  -   "},
      {u"VI  - "},
      {u"IP  - "},
      {u"PG  - "},
      {u"EP  - "},
      {u"SO  - "},
      {u"PMID- "},
      {u"AD  - "},
      {u"LA  - "},
      {u"XX  - ", u"OWN - ", u"AU", u"*", u" "},
  };
  static const char16_t* const kSeparators[] = {u"",        u"",       u"",       u"   ",   u"------",
                                                u"-------", u"======", u"++++++", u"=====", u"------x",
                                                u" ------", u"\t",     u"\f"};
  std::vector<std::u16string> lines;
  for (int rec = 0; rec < records; ++rec) {
    std::vector<size_t> order(kGroups.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (size_t i = order.size(); i > 1; --i)
      std::swap(order[i - 1], order[static_cast<size_t>(r.Below(static_cast<int>(i)))]);
    const size_t used = 3 + static_cast<size_t>(r.Below(static_cast<int>(order.size()) - 2));
    for (size_t g = 0; g < used; ++g) {
      const std::vector<const char16_t*>& group = kGroups[order[g]];
      const std::u16string tag = group[static_cast<size_t>(r.Below(static_cast<int>(group.size())))];
      const int repeats = (order[g] == 0 || order[g] == 3) ? 1 + r.Below(4) : 1;
      for (int k = 0; k < repeats; ++k) {
        std::u16string line = tag;
        int kind = r.Below(100);
        if (kind < 3) {
          // An over-long line: past the wide bound, sometimes past the byte room.
          line += std::u16string(static_cast<size_t>(16000 + r.Below(3) * 9000), u'w');
          if (r.Below(2)) line += u"表";
        } else if (kind < 15) {
          line += Words(r, 1) + u", " + Words(r, 1);  // a single comma
        } else if (kind < 30) {
          line += U16(r.Below(3000)) + u"-" + U16(r.Below(300)) + u" " + Words(r, 1);  // years, pages
        } else if (kind < 34) {
          line += U16(r.Below(90)) + u"(" + U16(r.Below(12)) + u")";  // a volume and issue
        } else {
          line += Words(r, r.Below(7));
        }
        lines.push_back(std::move(line));
        for (int c = r.Below(4) == 0 ? 1 + r.Below(3) : 0; c > 0; --c) {
          static const char16_t* const kIndents[] = {u"      ", u"  ", u" ", u"\t", u"        "};
          lines.push_back(std::u16string(r.Pick(kIndents)) + Words(r, 1 + r.Below(5)));
        }
      }
    }
    // A line that separates under some methods only is followed by an empty
    // line, which separates under all: records never merge.
    const std::u16string separator = r.Pick(kSeparators);
    lines.push_back(separator);
    if (!separator.empty()) lines.push_back(u"");
  }
  return lines;
}

// MEDLINE-like records, some repeating an earlier record's head (duplicates).
std::vector<std::u16string> MedlineLines(uint64_t seed, int records) {
  Random r(seed);
  struct Head {
    std::vector<std::u16string> lines;
  };
  std::vector<Head> heads;
  std::vector<std::u16string> lines;
  for (int i = 0; i < records; ++i) {
    Head h;
    if (i % 50 == 25 && i > 2) {
      h = heads[static_cast<size_t>(r.Below(i - 1))];
    } else {
      int authors = 1 + r.Below(6);
      for (int a = 0; a < authors; ++a)
        h.lines.push_back(u"AU  - Author" + U16(i) + u"x" + U16(a) + u" " + static_cast<char16_t>(u'A' + r.Below(26)));
      h.lines.push_back(u"TI  - " + Words(r, 6 + r.Below(8)) + u" " + U16(i) + u".");
      h.lines.push_back(u"TA  - J " + Words(r, 1) + u" Res");
      h.lines.push_back(u"VI  - " + U16(1 + r.Below(90)) + u"(" + U16(r.Below(9)) + u")");
      int first = 1 + r.Below(900);
      h.lines.push_back(u"PG  - " + U16(first) + u"-" + U16((first + 5 + r.Below(20)) % 100));
      h.lines.push_back(u"DP  - " + U16(1980 + r.Below(44)) + u" Jan");
    }
    heads.push_back(h);
    lines.push_back(u"PMID- " + U16(10000000 + i));
    lines.push_back(u"OWN - NLM");
    for (const std::u16string& l : h.lines) lines.push_back(l);
    std::u16string abstract = Words(r, 40 + r.Below(40));
    for (size_t k = 0; k < abstract.size(); k += 70)
      lines.push_back((k ? u"      " : u"AB  - ") + abstract.substr(k, 70));
    int mesh = 2 + r.Below(8);
    for (int m = 0; m < mesh; ++m) lines.push_back(u"MH  - " + Words(r, 1 + r.Below(2)) + u"/" + Words(r, 1));
    lines.push_back(u"SO  - J. 2002;3(3):296-302.");
    lines.push_back(u"");
  }
  return lines;
}

std::u16string Joined(const std::vector<std::u16string>& lines, Random& r, int ends) {
  static const char16_t* const kEnds[] = {u"\n", u"\r\n", u"\r"};
  std::u16string text;
  for (const std::u16string& l : lines) {
    text += l;
    text += ends < 3 ? kEnds[ends] : kEnds[r.Below(3)];
  }
  return text;
}

// ---- the run over every case ------------------------------------------------------------------

// The cases of one part: "real", "csv", "medline", or "mixed-<line end>".
std::vector<Outcome> RunCases(const std::string& part, const std::string& folder) {
  std::vector<Outcome> outcomes;
  auto add = [&](Outcome o) { outcomes.push_back(std::move(o)); };
  const std::vector<Method>& methods = Methods();

  // The real MEDLINE exports: every method as Shift-JIS (the default), the
  // default method also as UTF-8 and as ASCII.
  if (part == "real") {
    std::vector<std::string> medline;
    for (const auto& e : fs::directory_iterator(std::string(QIB_REAL_DATA) + "/medline"))
      medline.push_back(e.path().filename().string());
    std::sort(medline.begin(), medline.end());
    for (const std::string& file : medline) {
      const std::u16string path = RealData("medline/" + file);
      for (const Method& m : methods)
        add(RunCase(folder, "real/" + file + "/" + m.name, path, nullptr, m, 0, kTargetTagged, kModeContinuous, 1));
      add(RunCase(folder, "real/" + file + "/utf8", path, nullptr, methods[0], 3, kTargetTagged, kModeContinuous, 1));
      add(RunCase(folder, "real/" + file + "/ascii", path, nullptr, methods[0], 2, kTargetTagged, kModeContinuous, 1));
    }
  }
  // The real CSV and TSV files read as untagged text.
  if (part == "csv") {
    std::vector<std::string> csv;
    for (const auto& e : fs::directory_iterator(std::string(QIB_REAL_DATA) + "/csv"))
      csv.push_back(e.path().filename().string());
    std::sort(csv.begin(), csv.end());
    for (const std::string& file : csv) {
      const std::u16string path = RealData("csv/" + file);
      const int kind = file.ends_with(".tsv") ? kUntaggedTab : kUntaggedCsv;
      add(RunCase(folder, "csv/" + file + "/ansi", path, nullptr, methods[0], 0, kTargetUntagged, kModeContinuous, 1,
                  kind));
      add(RunCase(folder, "csv/" + file + "/utf8", path, nullptr, methods[0], 3, kTargetUntagged, kModeContinuous, 1,
                  kind));
    }
  }
  // MEDLINE-like records with repeats: exclude-duplicates on and off, and a test read.
  if (part == "medline") {
    Random r(7);
    const std::u16string text = Joined(MedlineLines(11, 400), r, 0);
    const std::u16string path = FromUtf8(folder + "/medline.txt");
    WriteFileBytes(folder + "/medline.txt", ToUtf8(text));
    add(RunCase(folder, "gen/medline/exclude", path, nullptr, methods[0], 0, kTargetTagged, kModeContinuous, 1));
    add(RunCase(folder, "gen/medline/reject", path, nullptr, methods[0], 0, kTargetTagged, kModeContinuous, 0));
    add(RunCase(folder, "gen/medline/testread", path, nullptr, methods[0], 0, kTargetTagged, kModeTestRead, 1));
    add(RunCase(folder, "gen/medline/names", path, nullptr, methods[5], 0, kTargetTagged, kModeContinuous, 1));
    add(RunCase(folder, "gen/medline/clipboard", path, &text, methods[0], 0, kTargetTagged, kModeContinuous, 1));
  }

  // The mixed text in every byte form and line end, under every method.
  static const char* const kEndNames[] = {"lf", "crlf", "cr", "mixed"};
  for (int ends = 0; ends < 4; ++ends) {
    if (part != std::string("mixed-") + kEndNames[ends]) continue;
    Random r(100 + static_cast<uint64_t>(ends));
    const std::u16string text = Joined(MixedLines(1000 + static_cast<uint64_t>(ends), 250), r, ends);
    struct Form {
      const char* name;
      std::string bytes;
      int encodingIndex;
    };
    const Form forms[] = {
        {"sjis", EncodeAnsi(text), 0}, {"utf8-as-sjis", ToUtf8(text), 0},
        {"utf8", ToUtf8(text), 3},     {"utf8-bom", "\xef\xbb\xbf" + ToUtf8(text), 0},
        {"ascii", ToUtf8(text), 2},    {"utf16", Utf16FileBytes(text), 0},
    };
    for (const Form& form : forms) {
      const std::string file = folder + "/mixed-" + kEndNames[ends] + "-" + form.name + ".txt";
      WriteFileBytes(file, form.bytes);
      for (const Method& m : methods) {
        add(RunCase(folder, std::string("gen/mixed/") + kEndNames[ends] + "/" + form.name + "/" + m.name,
                    FromUtf8(file), nullptr, m, form.encodingIndex, kTargetTagged, kModeContinuous, 1));
      }
    }
    for (const Method& m : methods) {
      add(RunCase(folder, std::string("gen/mixed/") + kEndNames[ends] + "/clipboard/" + m.name, u"", &text, m, 0,
                  kTargetTagged, kModeContinuous, 1));
    }
  }
  return outcomes;
}

std::map<std::string, std::string> ReadFixture(const std::string& path) {
  std::map<std::string, std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    lines[line.substr(0, line.find(' '))] = line;
  }
  return lines;
}

// Runs one part and compares it with the fixture's lines of that part.
void ExpectRecordedResults(const std::string& part) {
  TempDir dir;
  const std::vector<Outcome> outcomes = RunCases(part, dir.path());
  ASSERT_FALSE(outcomes.empty());
  if (const char* print = std::getenv("QIB_EQUIVALENCE_PRINT"); print && *print == '1') {
    for (const Outcome& o : outcomes) std::cout << o.line << "\n";
    GTEST_SKIP() << "fixture printed";
  }
  const auto expected = ReadFixture(std::string(QIB_TEST_DATA) + "/import_equivalence.txt");
  ASSERT_FALSE(expected.empty());
  int shownDumps = 0;
  for (const Outcome& o : outcomes) {
    const std::string name = o.line.substr(0, o.line.find(' '));
    auto it = expected.find(name);
    if (it == expected.end()) {
      ADD_FAILURE() << "no recorded result for " << name;
      continue;
    }
    EXPECT_EQ(it->second, o.line);
    if (it->second != o.line && shownDumps++ < 3) {
      std::string dump;
      for (size_t i = 0; i < o.records.size() && i < 3; ++i) dump += o.records[i];
      ADD_FAILURE() << name << ": first records now\n" << dump;
    }
  }
}

TEST(ImportEquivalence, RealMedlineExports) { ExpectRecordedResults("real"); }
TEST(ImportEquivalence, RealCsvFiles) { ExpectRecordedResults("csv"); }
TEST(ImportEquivalence, GeneratedMedlineWithRepeats) { ExpectRecordedResults("medline"); }
TEST(ImportEquivalence, MixedLinesLf) { ExpectRecordedResults("mixed-lf"); }
TEST(ImportEquivalence, MixedLinesCrLf) { ExpectRecordedResults("mixed-crlf"); }
TEST(ImportEquivalence, MixedLinesCr) { ExpectRecordedResults("mixed-cr"); }
TEST(ImportEquivalence, MixedLinesMixed) { ExpectRecordedResults("mixed-mixed"); }

}  // namespace
