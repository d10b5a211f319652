// The import engine end to end on a real database in a temporary folder: the
// MEDLINE exports, test read then store, check-each, CSV in two encodings,
// clipboard imports, received transfer texts, duplicates and damaged input.
#include <gtest/gtest.h>

#include "storage/blockfile.h"
#include "core/messages.h"
#include "storage/partialfile.h"
#include "settings/settingsnames.h"
#include "platform/clipboard.h"
#include "platform/filedialog.h"
#include "platform/profile.h"
#include "tests/import/import_test_util.h"

using namespace qib;
using namespace qib::testing;

namespace {

// Builds the text a message box is expected to show by loading the numbered message template and
// filling it with the arguments, so expectations go through the same formatting as the engine's
// own messages.
std::u16string Msg(int number, std::initializer_list<FormatArg> args) {
  return FormatMessageText(LoadMessageText(number), args);
}

// Reads the file's raw bytes and decodes them as UTF-8, whatever encoding choice the fixture
// holds.
std::u16string FileText(const std::u16string& path) {
  std::string bytes = ReadFileBytes(ToUtf8(path));
  return DecodeUtf8(bytes);
}

// Drops every carriage return, so CR LF line ends become bare LF; the clipboard test uses this to
// feed text with LF line ends only.
std::u16string WithoutCr(std::u16string text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u'\r') out.push_back(c);
  return out;
}

// Imports one file in continuous mode; returns the count written.
int ImportFile(ImportFixture& f, const std::u16string& path, int target = kTargetTagged) {
  // The scripted dialog answers the engine's file prompt with this path; it is local, so it covers
  // only this one ImportRecords call.
  ScriptedFileDialog files;
  files.Choose(path);
  // Fixing the target and continuous mode beforehand lets the run store records in one pass
  // instead of starting with the test-read pass.
  f.Settle(target, kModeContinuous);
  return ImportRecords(f.context);
}

// The three exports go into one fresh database in order, so record numbers run 1 for the first
// file, 2 to 5 for the second and 6 for the third (1 + 4 + 1 = 6).
TEST(ImportEngine, MedlineExportsIntoNewDatabase) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  const std::u16string p1 = RealData("medline/pubmed_result1.txt");
  const std::u16string p2 = RealData("medline/pubmed_result2.txt");
  const std::u16string p3 = RealData("medline/pubmed_result3.txt");
  EXPECT_EQ(ImportFile(f, p1), 1);
  EXPECT_EQ(ImportFile(f, p2), 4);
  EXPECT_EQ(ImportFile(f, p3), 1);
  // Each import shows exactly one message naming its file and its count, and the three appear in
  // import order.
  EXPECT_EQ(Shown(boxes), (std::vector<std::u16string>{Msg(kMsgFileRecordsRead, {p1, 1}),
                                                       Msg(kMsgFileRecordsRead, {p2, 4}),
                                                       Msg(kMsgFileRecordsRead, {p3, 1})}));

  EXPECT_EQ(f.Field(1, kFieldDate), u"24/05/01");
  EXPECT_EQ(f.Field(1, kFieldAuthors), u"Mangalam H");
  EXPECT_EQ(f.Field(1, kFieldTitle), u"The Bio* toolkits--a brief overview.");
  EXPECT_EQ(f.Field(1, kFieldSource), u"Brief Bioinform 3:296-302");
  EXPECT_EQ(f.Field(1, kFieldYear), u"2002");
  EXPECT_EQ(f.Field(1, kFieldKeywords),
            u"*Computational Biology, Computer Systems, Humans, Internet, *Programming Languages, *Software, "
            u"User Computer Interface");
  // The abstract lands in the Comment field; no double space anywhere means its wrapped
  // continuation lines were joined without their leading indentation.
  std::u16string comment = f.Field(1, kFieldComment);
  EXPECT_EQ(comment.size(), 477u);
  EXPECT_TRUE(comment.starts_with(u"Bioinformatics research is often "));
  EXPECT_TRUE(comment.ends_with(u" beginning biologist programmer."));
  EXPECT_EQ(comment.find(u"  "), std::u16string::npos);
  EXPECT_EQ(f.Group(1), u"EJ");
  // Fields the export has no tag for stay empty rather than picking up text from neighbouring
  // lines.
  for (int field : {kFieldList, kFieldRemark, kFieldMemo, kFieldNote, kFieldUid}) EXPECT_EQ(f.Field(1, field), u"");

  EXPECT_EQ(f.Field(6, kFieldAuthors), u"Qiao S, Shen G, Bai J, Chen Y");
  EXPECT_EQ(f.Field(6, kFieldSource), u"Med Phys 39:5795-5813");
  EXPECT_EQ(f.Field(6, kFieldYear), u"2012");
  EXPECT_NE(f.Field(6, kFieldKeywords).find(u"High Intensity Focused Ultrasound Ablation/adverse "
                                            u"effects/instrumentation/*methods"),
            std::u16string::npos);

  // Closing and reopening from disk checks that the counts and index were written out, not just
  // held in memory.
  CloseDatabaseFiles(f.db);
  DatabaseState again;
  ASSERT_GE(Open(again, f.dbPath), 0);
  EXPECT_EQ(again.list.recordTotal, 6);
  // Six records take six blocks in use here.
  EXPECT_EQ(again.file.main.header.blocksInUse, 6);
  // The duplicate-check keys went into the index with the records.
  int verifyKeys = 0;
  // Keys beginning with "!" are counted as the duplicate-check keys; there is one per imported
  // record, six in all.
  for (const auto& [key, record] : IndexKeys(again))
    if (key.starts_with(u"!")) ++verifyKeys;
  EXPECT_EQ(verifyKeys, 6);
}

// Without a preset mode the engine offers test read first and then, on the same file, the storing
// pass.
TEST(ImportEngine, TestReadThenStoreOnTheRepeatPass) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  ScriptedFileDialog files;
  const std::u16string p2 = RealData("medline/pubmed_result2.txt");
  files.Choose(p2);
  std::vector<int> modesOffered;
  // The hook stands in for the import dialog: it notes the mode each pass offers and returns 1 to
  // go ahead with the run as offered.
  f.context.dialogs.setImport = [&](ImportContext&, ImportRun& run) {
    modesOffered.push_back(run.mode);
    return 1;
  };
  EXPECT_EQ(ImportRecords(f.context), 4);
  EXPECT_EQ(modesOffered, (std::vector<int>{kModeTestRead, kModeContinuous}));
  // Only one file prompt for both passes, so the second pass reuses the path chosen for the first.
  EXPECT_EQ(files.calls().size(), 1u);  // the same file is read again
  EXPECT_EQ(Shown(boxes), (std::vector<std::u16string>{Msg(kMsgFileRecordsTestRead, {p2, 4}),
                                                       Msg(kMsgFileRecordsRead, {p2, 4})}));
  // The default of -1 makes a missing key fail the check; target and mode are both written to the
  // settings file after the run.
  EXPECT_EQ(GetProfileInt(kSecQibImportFile, kKeyImportTarget, -1, f.folders.settingsFile), 0);
  EXPECT_EQ(GetProfileInt(kSecQibImportFile, kKeyImportMode, -1, f.folders.settingsFile), 2);
  EXPECT_EQ(f.db.list.recordTotal, 4);
}

// Check-each mode hands control to the progress hook, which steps through the records by hand.
TEST(ImportEngine, CheckEachAcceptRejectAcceptThenStop) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  ScriptedFileDialog files;
  files.Choose(RealData("medline/pubmed_result2.txt"));
  f.Settle(kTargetTagged, kModeCheckEach);
  std::vector<std::u16string> titles;
  // Each step records the title of the record about to be decided: titles[0] is accepted,
  // titles[1] rejected and titles[2] accepted, so those two become records 1 and 2.
  f.context.dialogs.progress = [&](ImportContext&, ImportRun& run, bool) {
    // BeginImportProgress loads the first record; every step must return kProgressStay while
    // records remain.
    ASSERT_EQ(BeginImportProgress(run), kProgressStay);
    titles.emplace_back(GetFieldText(*run.record, kFieldTitle));
    ASSERT_EQ(AcceptImportRecord(run), kProgressStay);
    titles.emplace_back(GetFieldText(*run.record, kFieldTitle));
    ASSERT_EQ(RejectImportRecord(run), kProgressStay);
    titles.emplace_back(GetFieldText(*run.record, kFieldTitle));
    ASSERT_EQ(AcceptImportRecord(run), kProgressStay);
    // 中止 answered OK: the dialog closes with the fourth record pending.
  };
  // Two accepted records give a count of 2 even though four were read.
  EXPECT_EQ(ImportRecords(f.context), 2);
  EXPECT_EQ(f.db.list.recordTotal, 2);
  EXPECT_EQ(f.Field(1, kFieldTitle), titles[0]);
  EXPECT_EQ(f.Field(2, kFieldTitle), titles[2]);
  EXPECT_NE(titles[1], titles[2]);
}

// When every record is rejected the run ends with nothing written and, unlike the other imports,
// no count message at all.
TEST(ImportEngine, RejectingEveryRecordWritesNothingAndSaysNothing) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  ScriptedFileDialog files;
  files.Choose(RealData("medline/pubmed_result2.txt"));
  f.Settle(kTargetTagged, kModeCheckEach);
  f.context.dialogs.progress = [&](ImportContext&, ImportRun& run, bool) {
    ASSERT_EQ(BeginImportProgress(run), kProgressStay);
    // Each reject drops the current record and moves on; the loop stops on the first result other
    // than kProgressStay, which ends the run.
    while (RejectImportRecord(run) == kProgressStay) {
    }
  };
  EXPECT_EQ(ImportRecords(f.context), 0);
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(f.db.list.recordTotal, 0);
}

// A header row and two data rows: quoted fields hold commas and doubled quotes, the first row has
// an empty Source and the second an empty trailing Keywords column.
constexpr char16_t kCsvText[] =
    u"Date,Authors,Title,Source,Year,Keywords\r\n"
    u"05/01/23,\"山田太郎, 鈴木花子\",\"表計算ソフトの\"\"能力\"\"評価\",,1999,\"肝臓, 免疫\"\r\n"
    u"05/02/01,Smith J,\"Liver, kidney and \"\"gut\"\"\",J Biol 12:1-5,2001,\r\n";

// Four ways of storing the same CSV must import identically: CP932 under the ANSI choice, UTF-8
// under the UTF-8 choice, and UTF-8 with and without the mark under the ANSI choice, so detected
// UTF-8 wins over the choice.
TEST(ImportEngine, CsvInCp932AndUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
  } cases[] = {
      {"cp932.csv", EncodeAnsi(kCsvText), TextEncoding{kTextEncodingAnsi, false}},
      {"utf8.csv", EncodeUtf8(kCsvText), TextEncoding{kTextEncodingUtf8, false}},
      {"bom.csv", "\xEF\xBB\xBF" + EncodeUtf8(kCsvText), TextEncoding{kTextEncodingAnsi, false}},
      // UTF-8 without the mark, the box left at its first entry (Shift-JIS).
      {"utf8-first-entry.csv", EncodeUtf8(kCsvText), TextEncoding{kTextEncodingAnsi, false}},
  };
  // 表, ソ and 能 end in byte 0x5C in the ANSI code page.
  ASSERT_NE(cases[0].bytes.find("\x95\x5C"), std::string::npos);
  // Each case gets its own fixture and so a fresh database, which keeps record numbers starting at
  // 1.
  for (Case& c : cases) {
    ImportFixture f;
    ScriptedMessageBox boxes;
    // One letter per column, in the header's column order, picks the field each column goes to:
    // Date, Authors, Title, Source, Year, Keywords.
    f.layout.order = u"DATSYK";
    f.layout.separator = kUntaggedCsv;
    // Dropping the first line skips the header row, which is why three lines give two records.
    f.layout.ignoreFirstRecord = 1;
    f.folders.textEncoding = c.encoding;
    const std::u16string path = f.dir.File(c.name);
    WriteFileBytes(ToUtf8(path), c.bytes);
    ASSERT_EQ(ImportFile(f, path, kTargetUntagged), 2) << c.name;
    EXPECT_EQ(f.Field(1, kFieldDate), u"05/01/23");
    EXPECT_EQ(f.Field(1, kFieldAuthors), u"山田太郎, 鈴木花子");
    EXPECT_EQ(f.Group(1), u"KJ");
    // Each doubled quote inside a quoted field comes back as one quote, and the enclosing quotes
    // are removed.
    EXPECT_EQ(f.Field(1, kFieldTitle), u"表計算ソフトの\"能力\"評価");
    // An empty column stores an empty field rather than shifting the later columns left.
    EXPECT_EQ(f.Field(1, kFieldSource), u"");
    EXPECT_EQ(f.Field(1, kFieldYear), u"1999");
    EXPECT_EQ(f.Field(1, kFieldKeywords), u"肝臓, 免疫");
    EXPECT_EQ(f.Field(2, kFieldAuthors), u"Smith J");
    EXPECT_EQ(f.Field(2, kFieldTitle), u"Liver, kidney and \"gut\"");
    EXPECT_EQ(f.Field(2, kFieldSource), u"J Biol 12:1-5");
    EXPECT_EQ(f.Field(2, kFieldYear), u"2001");
    EXPECT_EQ(Shown(boxes), (std::vector<std::u16string>{Msg(kMsgFileRecordsRead, {path, 2})}));
  }
}

// A PubMed export is UTF-8 without the mark: imported with the encoding box left
// at its first entry (Shift-JIS) it is read as UTF-8, so accented names keep their
// accents, also those that Shift-JIS has no form for. The choice itself stays
// Shift-JIS: a Shift-JIS file imported next is read as Shift-JIS.
TEST(ImportEngine, Utf8MedlineWithTheFirstEntryKeepsItsAccents) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  // The fixture starts at the first entry of the encoding box.
  ASSERT_EQ(f.folders.textEncoding.code, kTextEncodingAnsi);
  const std::u16string nbib = RealData("medline/rayyan-formats-plugins__example1.nbib");
  // The nbib file holds ten records, so the Shift-JIS record imported later becomes record 11.
  EXPECT_EQ(ImportFile(f, nbib), 10);
  EXPECT_NE(f.Field(1, kFieldAuthors).find(u"Wörmann B"), std::u16string::npos) << ToUtf8(f.Field(1, kFieldAuthors));
  const std::u16string polish = f.Field(5, kFieldAuthors);
  EXPECT_NE(polish.find(u"Kamińska M"), std::u16string::npos) << ToUtf8(polish);
  EXPECT_NE(polish.find(u"Kukiełka"), std::u16string::npos) << ToUtf8(polish);
  // Reading the file as UTF-8 must not switch the stored choice or its ASCII flag.
  EXPECT_EQ(f.folders.textEncoding.code, kTextEncodingAnsi);
  EXPECT_FALSE(f.folders.textEncoding.ascii);

  const std::u16string sjis = f.dir.File("sjis.txt");
  // A small tagged record in Shift-JIS, written with the same choice still in place, must be read
  // as Shift-JIS.
  WriteFileBytes(ToUtf8(sjis), EncodeAnsi(u"PMID- 1\r\nTI  - 表計算ソフトの能力\r\nAU  - 山田太郎\r\n\r\n"));
  EXPECT_EQ(ImportFile(f, sjis), 1);
  EXPECT_EQ(f.Field(11, kFieldAuthors), u"山田太郎");
  EXPECT_EQ(f.Field(11, kFieldTitle), u"表計算ソフトの能力");
}

// The choices the encoding box can be left at: Shift-JIS, UTF-16 (a CSV exported
// as UTF-16 leaves it there), ASCII and UTF-8.
struct Choice {
  const char* name;
  TextEncoding encoding;
};
// ASCII is the ANSI code with the ascii flag set, so code and flag together make up each choice.
const Choice kChoices[] = {{"shift-jis", TextEncoding{kTextEncodingAnsi, false}},
                           {"utf-16", TextEncoding{kTextEncodingUtf16, false}},
                           {"ascii", TextEncoding{kTextEncodingAnsi, true}},
                           {"utf-8", TextEncoding{kTextEncodingUtf8, false}}};

// Inserts a stray Latin-1 byte "é" after the first occurrence of `after`.
std::string WithStrayByte(std::string bytes, const std::string& after) {
  // The test is flagged if the anchor is missing; otherwise the byte goes directly after the
  // anchor's last character.
  const size_t at = bytes.find(after);
  EXPECT_NE(at, std::string::npos) << after;
  // A lone 0xE9 followed by plain text is not a complete UTF-8 sequence, so a UTF-8 reading turns
  // it into exactly one U+FFFD.
  return bytes.insert(at + after.size(), "\xE9");
}

// A UTF-8 PubMed export and a UTF-8 CSV, imported under every encoding choice,
// without and with the UTF-8 mark, and with one stray byte pasted in: the names
// keep their accents, the stray byte becomes one U+FFFD, and the choice itself
// stays as the user left it for the next file.
TEST(ImportEngine, Utf8ImportsKeepTheirAccentsUnderEveryEncodingChoice) {
  // The real export supplies ten records; the two built inputs below hold the same accented names
  // in one tagged record and one CSV line.
  const std::string nbib = ReadFileBytes(ToUtf8(RealData("medline/rayyan-formats-plugins__example1.nbib")));
  ASSERT_FALSE(nbib.empty());
  const std::string medline = EncodeUtf8(
      u"PMID- 1\r\nTI  - Études sur la société: naïve café crème\r\nAU  - Wörmann B\r\nAU  - Kamińska M\r\n"
      u"DP  - 2020\r\nTA  - Zeitschrift für Ärzte\r\nVI  - 1\r\nPG  - 1-2\r\n\r\n");
  const std::string csv = EncodeUtf8(
      u"Date,Authors,Title,Source,Year,Keywords\r\n"
      u"05/01/23,\"Wörmann B, Kamińska M\",\"Études sur la société: naïve café crème\",Zeitschrift für Ärzte 1:1-2,"
      u"2020,\r\n");
  struct Input {
    const char* name;
    std::string bytes;
    int target;
    int records;
    int polishRecord;  // the record with Kamińska M
    std::u16string title;         // record 1's title
    std::u16string strayTitle;    // record 1's title with the stray byte
    std::string strayAfter;       // where the stray byte goes
  };
  // For the real export the stray byte goes straight after the title tag, so its title starts with
  // U+FFFD; for the other two it follows "naïve", whose anchor is given as UTF-8 bytes because it
  // is searched in the encoded text.
  const Input inputs[] = {
      {"real nbib", nbib, kTargetTagged, 10, 5, u"Breast cancer: basics, screening, diagnostics and treatment.",
       u"\uFFFDBreast cancer: basics, screening, diagnostics and treatment.", "TI  - "},
      {"medline", medline, kTargetTagged, 1, 1, u"Études sur la société: naïve café crème",
       u"Études sur la société: naïve\uFFFD café crème", "na\xC3\xAFve"},
      {"csv", csv, kTargetUntagged, 1, 1, u"Études sur la société: naïve café crème",
       u"Études sur la société: naïve\uFFFD café crème", "na\xC3\xAFve"},
  };
  for (const Input& in : inputs) {
    // The form's title is a reference into the input, which outlives each pass of the inner loops.
    struct Form {
      const char* name;
      std::string bytes;
      const std::u16string& title;
    } forms[] = {
        {"no mark", in.bytes, in.title},
        {"mark", "\xEF\xBB\xBF" + in.bytes, in.title},
        {"stray byte", WithStrayByte(in.bytes, in.strayAfter), in.strayTitle},
    };
    // Three inputs, three forms and four choices make 36 imports, each into its own fresh fixture.
    for (const Form& form : forms) {
      for (const Choice& choice : kChoices) {
        SCOPED_TRACE(std::string(in.name) + ", " + form.name + ", " + choice.name);
        ImportFixture f;
        ScriptedMessageBox boxes;
        // The CSV layout is set for every input; the CSV needs it to map its columns and skip its
        // header.
        f.layout.order = u"DATSYK";
        f.layout.separator = kUntaggedCsv;
        f.layout.ignoreFirstRecord = 1;
        f.folders.textEncoding = choice.encoding;
        // The file name's extension follows the target, CSV for untagged and nbib for tagged.
        const std::u16string path = f.dir.File(in.target == kTargetUntagged ? "in.csv" : "in.nbib");
        WriteFileBytes(ToUtf8(path), form.bytes);
        ASSERT_EQ(ImportFile(f, path, in.target), in.records);
        const std::u16string first = f.Field(1, kFieldAuthors);
        EXPECT_NE(first.find(u"Wörmann B"), std::u16string::npos) << ToUtf8(first);
        const std::u16string polish = f.Field(in.polishRecord, kFieldAuthors);
        EXPECT_NE(polish.find(u"Kamińska M"), std::u16string::npos) << ToUtf8(polish);
        EXPECT_EQ(f.Field(1, kFieldTitle), form.title);
        // Whatever the file was read as, the choice stays exactly as the user left it.
        EXPECT_EQ(f.folders.textEncoding.code, choice.encoding.code);
        EXPECT_EQ(f.folders.textEncoding.ascii, choice.encoding.ascii);
      }
    }
  }
}

// A Shift-JIS file with half-width katakana and a level-2 kanji reads as it
// did under every choice: Shift-JIS for the Shift-JIS and UTF-16 choices, one
// byte a character for ASCII, and UTF-8 (U+FFFD for each stray byte) for UTF-8.
TEST(ImportEngine, ShiftJisImportReadsAsBeforeUnderEveryEncodingChoice) {
  // The title mixes full-width text, half-width katakana and a level-2 kanji, each taking a
  // different byte form in Shift-JIS.
  const std::u16string title = u"環境DNA分析によるｱﾕ生息場の評価 ﾃｽﾄｱ 燿の研究";
  const std::u16string authors = u"宮園誠二, 児玉貴央";
  const std::string titleBytes = EncodeAnsi(title);
  // No backslash byte may appear in the encoded title, so escape decoding cannot alter it and any
  // difference comes from the encoding alone.
  ASSERT_EQ(titleBytes.find('\\'), std::string::npos);
  const std::string bytes =
      "PMID- 1\r\nTI  - " + titleBytes + "\r\nAU  - " + EncodeAnsi(authors) + "\r\nDP  - 2021\r\n\r\n";
  for (const Choice& choice : kChoices) {
    SCOPED_TRACE(choice.name);
    ImportFixture f;
    ScriptedMessageBox boxes;
    f.folders.textEncoding = choice.encoding;
    const std::u16string path = f.dir.File("sjis.txt");
    WriteFileBytes(ToUtf8(path), bytes);
    ASSERT_EQ(ImportFile(f, path), 1);
    // The expected title depends on the choice: ASCII widens each byte to one character, UTF-8
    // decodes the bytes with U+FFFD for invalid ones, and the Shift-JIS and UTF-16 choices keep
    // the original text.
    std::u16string expected = title;
    if (choice.encoding.ascii) {
      WidenAscii(titleBytes, expected);
    } else if (choice.encoding.code == kTextEncodingUtf8) {
      expected = DecodeUtf8(titleBytes);
    }
    EXPECT_EQ(f.Field(1, kFieldTitle), expected);
    EXPECT_EQ(f.folders.textEncoding.code, choice.encoding.code);
  }
}

// A real CiNii export in Shift-JIS ("%T" title lines and the like), imported
// with a method of its tags, reads as it did under every choice.
TEST(ImportEngine, RealShiftJisExportReadsAsBeforeUnderEveryEncodingChoice) {
  // A real export whose titles follow "%T " tags; their raw bytes are collected first so the
  // expectation can be built for each choice.
  const std::u16string path = RealData("japanese/wini__cirnii_jpn_original-a4cb29e.enw");
  const std::string bytes = ReadFileBytes(ToUtf8(path));
  std::vector<std::string> titles;
  // Each match moves past the three-character tag, takes the bytes up to the next carriage return,
  // and the next search starts from there.
  for (size_t at = bytes.find("%T "); at != std::string::npos; at = bytes.find("%T ", at)) {
    at += 3;
    titles.push_back(bytes.substr(at, bytes.find('\r', at) - at));
  }
  ASSERT_EQ(titles.size(), 2u);
  for (const Choice& choice : kChoices) {
    SCOPED_TRACE(choice.name);
    ImportFixture f;
    ScriptedMessageBox boxes;
    ScriptedFileDialog files;
    files.Choose(path);
    f.folders.textEncoding = choice.encoding;
    // The hook sets up a tag method instead of the stored one: only Authors, Title and Journal get
    // tags, every other key is cleared along with the delimiter, and continuous mode means a
    // single storing pass.
    f.context.dialogs.setImport = [](ImportContext& c, ImportRun& run) {
      run.target = kTargetTagged;
      run.mode = kModeContinuous;
      c.options->sourceFlag = kSourceFile;
      for (int i = 0; i < kMethodTagCount; ++i) {
        const std::u16string_view key = kMethodTagKeys[static_cast<size_t>(i)];
        std::u16string& tag = run.method.tags[static_cast<size_t>(i)];
        if (key == u"Authors") tag = u"%A";
        else if (key == u"Title") tag = u"%T";
        else if (key == u"Journal") tag = u"%J";
        else tag.clear();
      }
      run.method.delimiter.clear();
      return 1;
    };
    ASSERT_EQ(ImportRecords(f.context), 2);
    // ASCII widens bytes, UTF-8 decodes them as UTF-8, and both other choices decode them as
    // Shift-JIS through the ANSI code page.
    for (size_t n = 0; n < titles.size(); ++n) {
      std::u16string expected;
      if (choice.encoding.ascii) {
        WidenAscii(titles[n], expected);
      } else if (choice.encoding.code == kTextEncodingUtf8) {
        expected = DecodeUtf8(titles[n]);
      } else {
        expected = DecodeAnsi(titles[n]);
      }
      EXPECT_EQ(f.Field(static_cast<int>(n) + 1, kFieldTitle), expected) << n;
    }
    // The author check applies only where the file is decoded as Shift-JIS; the other choices give
    // bytes or U+FFFD, not kanji.
    if (!choice.encoding.ascii && choice.encoding.code != kTextEncodingUtf8) {
      EXPECT_NE(f.Field(2, kFieldAuthors).find(u"宮園"), std::u16string::npos) << ToUtf8(f.Field(2, kFieldAuthors));
    }
  }
}

// Escapes are decoded only where this program writes them: ANSI and UTF-16 files.
// A UTF-8 file's fields keep every backslash, in the tab, bar and CSV layouts.
TEST(ImportEngine, UntaggedEscapesAreDecodedOutsideUtf8Only) {
  // As a worked example, each backslash-n in the title becomes CR LF while backslash-d is kept
  // with its backslash, giving the decoded form on the next line.
  const std::u16string title = u"C:\\new\\data \\nu";
  const std::u16string decoded = u"C:\r\new\\data \r\nu";
  // The same line is tried with tab, bar and comma separators.
  struct Layout {
    int kind;
    const char16_t* separator;
  } layouts[] = {{kUntaggedTab, u"\t"}, {kUntaggedBar, u"|"}, {kUntaggedCsv, u","}};
  for (const Layout& l : layouts) {
    // The order "AT" sends column one to Authors and column two to Title.
    const std::u16string line = u"Smith J" + std::u16string(l.separator) + title + u"\r\n";
    struct Case {
      const char* name;
      std::string bytes;
      TextEncoding encoding;
      std::u16string expected;
    } cases[] = {
        {"ansi.txt", EncodeAnsi(line), TextEncoding{kTextEncodingAnsi, false}, decoded},
        {"utf16.txt", Utf16FileBytes(line), TextEncoding{kTextEncodingUtf16, false}, decoded},
        {"utf8.txt", EncodeUtf8(line), TextEncoding{kTextEncodingUtf8, false}, title},
        {"utf8bom.txt", "\xEF\xBB\xBF" + EncodeUtf8(line), TextEncoding{kTextEncodingAnsi, false}, title},
    };
    // ANSI and UTF-16 files decode their escapes; UTF-8 files keep the title as written, including
    // one with the mark read under the ANSI choice, so the detected encoding decides.
    for (Case& c : cases) {
      ImportFixture f;
      ScriptedMessageBox boxes;
      f.layout.order = u"AT";
      f.layout.separator = l.kind;
      f.folders.textEncoding = c.encoding;
      const std::u16string path = f.dir.File(c.name);
      WriteFileBytes(ToUtf8(path), c.bytes);
      ASSERT_EQ(ImportFile(f, path, kTargetUntagged), 1) << c.name << " layout " << l.kind;
      EXPECT_EQ(f.Field(1, kFieldAuthors), u"Smith J") << c.name << " layout " << l.kind;
      EXPECT_EQ(f.Field(1, kFieldTitle), c.expected) << c.name << " layout " << l.kind;
    }
  }
}

// The CSV converter's own "\t" for a tab inside a field is undone in every
// encoding; a UTF-8 file's backslashes stay as written, ANSI and UTF-16 files
// decode their escapes as the other layouts do.
TEST(ImportEngine, CsvTabsInsideFieldsComeBackAsTabsInEveryEncoding) {
  // Each field is checked as written in the file, as read from ANSI or UTF-16, and as read from
  // UTF-8.
  struct Field {
    const char16_t* what;
    std::u16string csv;      // the field as the file holds it
    std::u16string escaped;  // its Title from an ANSI or UTF-16 file
    std::u16string literal;  // its Title from a UTF-8 file
  } fields[] = {
      {u"quoted tab", u"\"a\tb\"", u"a\tb", u"a\tb"},
      {u"unquoted tab", u"a\tb", u"a\tb", u"a\tb"},
      {u"quoted tab and comma", u"\"x, y\tz\"", u"x, y\tz", u"x, y\tz"},
      {u"backslash sequence", u"\"x\\ty \\\\\"", u"x\ty \\", u"x\\ty \\\\"},
      {u"path", u"C:\\new\\data", u"C:\r\new\\data", u"C:\\new\\data"},
  };
  for (const Field& field : fields) {
    // The date comes first and "c" last, so a correct Source shows that the tested field neither
    // split at its tab nor swallowed the next column.
    const std::u16string line = u"05/01/23," + field.csv + u",c\r\n";
    struct Case {
      const char* name;
      std::string bytes;
      TextEncoding encoding;
      const std::u16string& expected;
    } cases[] = {
        {"ansi.csv", EncodeAnsi(line), TextEncoding{kTextEncodingAnsi, false}, field.escaped},
        {"utf16.csv", Utf16FileBytes(line), TextEncoding{kTextEncodingUtf16, false}, field.escaped},
        {"utf8.csv", EncodeUtf8(line), TextEncoding{kTextEncodingUtf8, false}, field.literal},
    };
    for (Case& c : cases) {
      ImportFixture f;
      ScriptedMessageBox boxes;
      // The order "DTS" sends the columns to Date, Title and Source.
      f.layout.order = u"DTS";
      f.layout.separator = kUntaggedCsv;
      f.folders.textEncoding = c.encoding;
      const std::u16string path = f.dir.File(c.name);
      WriteFileBytes(ToUtf8(path), c.bytes);
      ASSERT_EQ(ImportFile(f, path, kTargetUntagged), 1) << c.name << ", " << ToUtf8(field.what);
      EXPECT_EQ(f.Field(1, kFieldTitle), c.expected) << c.name << ", " << ToUtf8(field.what);
      EXPECT_EQ(f.Field(1, kFieldSource), u"c") << c.name << ", " << ToUtf8(field.what);
    }
  }
}

// The export is put on the clipboard as UTF-8 text with LF line ends, and the record must parse
// exactly as it does from the CRLF file.
TEST(ImportEngine, ClipboardMedlineWithLfLineEnds) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  ScriptedClipboard clipboard;
  clipboard.content.has_text = true;
  clipboard.content.text = WithoutCr(FileText(RealData("medline/pubmed_result3.txt")));
  f.Settle(kTargetTagged, kModeContinuous, kSourceClipboard);
  EXPECT_EQ(ImportRecords(f.context), 1);
  EXPECT_EQ(f.Field(1, kFieldAuthors), u"Qiao S, Shen G, Bai J, Chen Y");
  EXPECT_EQ(f.Field(1, kFieldSource), u"Med Phys 39:5795-5813");
  // A clipboard import shows its own message, which carries the count but no path.
  EXPECT_EQ(Shown(boxes), (std::vector<std::u16string>{Msg(kMsgClipboardRecordsRead, {1})}));
}

// Three records as another instance sends them, the second deleted there.
std::u16string TransferText(const std::u16string& fromPath, const char16_t* eol) {
  // The header names the sending database's path, which the engine compares against the open
  // database.
  std::u16string t = u"TransferFile 3 4 " + fromPath + u" 4 5 6" + eol;
  const char16_t* titles[3] = {u"First title", u"Deleted title", u"Third title"};
  const char16_t* groups[3] = {u"EJ", u"EJ[deleted]", u"EB"};
  for (int i = 0; i < 3; ++i) {
    // Thirteen lines per record; the seventh holds backslash escapes and is read into the Comment
    // field, and the ninth holds the group, where "[deleted]" marks record 2.
    const std::u16string fields[13] = {u"05/01/23", u"Author " + std::u16string(1, u'A' + i), titles[i],
                                       u"J Biol 1:1-5",   u"2001", u"Key", u"Line\\none\\ttab", u" ",
                                       groups[i],         u" ",   u" ",  u" ", u" "};
    for (const auto& field : fields) t += field + eol;
    if (i < 2) t += eol;  // the last record has no empty line after it
  }
  return t;
}

// The same transfer is received with LF and with CR LF line ends.
TEST(ImportEngine, ReceiveThreeRecordsOneDeleted) {
  for (const char16_t* eol : {u"\n", u"\r\n"}) {
    ImportFixture f;
    ScriptedMessageBox boxes;
    ScriptedClipboard clipboard;
    clipboard.content.has_text = true;
    clipboard.content.text = TransferText(f.dir.File("Other.qib"), eol);
    // The count and the message include the deleted record, three in all.
    EXPECT_EQ(ReceiveRecords(f.context), 3);
    EXPECT_EQ(Shown(boxes), (std::vector<std::u16string>{Msg(kMsgClipboardRecordsRead, {3})}));
    // Only records 1 and 3 are listed; the deleted record's block is counted as free.
    EXPECT_EQ(f.db.list.listLength, 2);
    EXPECT_EQ(f.db.file.main.header.freeCount, 1);
    EXPECT_EQ(f.db.list.order[1], 1);
    EXPECT_EQ(f.db.list.order[2], 3);
    EXPECT_EQ(f.Field(3, kFieldTitle), u"Third title");
    EXPECT_EQ(f.Group(3), u"EB");
    // On receipt, backslash-n in the transfer becomes CR LF and backslash-t a tab.
    EXPECT_EQ(f.Field(1, kFieldComment), u"Line\r\none\ttab");
    // No index key may point at the deleted record 2.
    for (const auto& [key, record] : IndexKeys(f.db)) EXPECT_NE(record, 2) << ToUtf8(key);
  }
}

// A "[deleted]" record written over record n deletes n itself: its block freed,
// its old keys gone, its own list entry removed, the other entries kept.
TEST(ImportEngine, DeletedRecordOverAStoredOneDeletesThatRecord) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  ScriptedClipboard clipboard;
  clipboard.content.has_text = true;
  clipboard.content.text = TransferText(f.dir.File("Other.qib"), u"\r\n");
  ASSERT_EQ(ReceiveRecords(f.context), 3);  // records 1 and 3 listed, 2 deleted
  // Adding a fourth record makes the list hold records 1, 3 and 4.
  Add(f.db, {{kFieldTitle, u"Fourth"}, {kFieldAuthors, u"Someone"}});
  ASSERT_EQ(f.db.list.listLength, 3);
  // Record 1 comes back marked deleted; the duplicate dialog says replace.
  std::u16string text = TransferText(f.dir.File("Other.qib"), u"\r\n");
  // The first "\r\nEJ\r\n" is record 1's group, since record 2's group reads "EJ[deleted]"; the
  // six characters are replaced with the marked group.
  size_t group = text.find(u"\r\nEJ\r\n");
  ASSERT_NE(group, std::u16string::npos);
  text.replace(group, 6, u"\r\nEJ[deleted]\r\n");
  // Keeping up to the first blank line plus its four characters leaves the header and record 1
  // only.
  clipboard.content.text = text.substr(0, text.find(u"\r\n\r\n") + 4);
  // Record 1 counts as a duplicate of itself, and the hook answers replace so the deleted record
  // is written over it.
  f.context.dialogs.duplicate = [](WindowHandle, DatabaseState&, const DuplicateDialogRequest&) {
    return kVerifyReplace;
  };
  EXPECT_EQ(ReceiveRecords(f.context), 1);
  ASSERT_EQ(f.db.list.listLength, 2);
  // Records 3 and 4 keep their order; record 1's entry is gone from the list while the record
  // total stays at four.
  EXPECT_EQ(f.db.list.order[1], 3);
  EXPECT_EQ(f.db.list.order[2], 4);
  EXPECT_EQ(f.db.list.positions[1], 0);
  EXPECT_EQ(f.db.list.recordTotal, 4);
  // Every key of record 1 is removed along with it.
  for (const auto& [key, record] : IndexKeys(f.db)) EXPECT_NE(record, 1) << ToUtf8(key);
}

// A transfer naming the open database as its sender stores nothing and shows only the same-origin
// message.
TEST(ImportEngine, ReceiveFromTheOpenDatabase) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  ScriptedClipboard clipboard;
  clipboard.content.has_text = true;
  clipboard.content.text = TransferText(f.dbPath, u"\r\n");
  EXPECT_EQ(ReceiveRecords(f.context), 0);
  ExpectMessages(boxes, {kMsgSameDatabaseOrigin});
  EXPECT_EQ(f.db.list.recordTotal, 0);
}

TEST(ImportEngine, ReceiveInPartialModeListsTheNumbers) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  // Seven records are added so the numbers in the transfer header all exist.
  for (int i = 0; i < 7; ++i) Add(f.db, {{kFieldTitle, u"Title " + std::u16string(1, u'a' + i)}, {kFieldAuthors, u"A"}});
  // A partial file listing record 1 only.
  SelectionRecord& sel = f.db.list.selections[f.db.list.currentSelection];
  // The chain is sized one past the list capacity, starts at record 1 and ends after it, so the
  // selection holds record 1 alone.
  sel.chain.assign(f.db.list.capacity + 1, 0);
  sel.chain[0] = 1;
  sel.chain[1] = kChainEnd;
  sel.count = 1;
  f.db.list.selectedCount = 1;
  BlockFile partial;
  SetBlockFilePath(partial, f.dir.File("Part.prt"));
  ASSERT_EQ(WritePartialFile(nullptr, f.db, partial, 0, false), 0);
  // The database is reopened in partial mode on the file just written, which must list only record
  // 1.
  CloseDatabaseFiles(f.db);
  f.db.file.chosenPath = f.dbPath;
  f.db.file.stateFlags = kDbPartialMode;
  SetBlockFilePath(f.db.file.partial, f.dir.File("Part.prt"));
  ASSERT_EQ(OpenDatabase(nullptr, f.db), kOpenPartial);
  ASSERT_EQ(f.db.list.listLength, 1);
  ScriptedClipboard clipboard;
  clipboard.content.has_text = true;
  clipboard.content.text = TransferText(f.dbPath, u"\r\n");
  // In partial mode a transfer from this same database stores nothing and shows nothing; instead
  // the numbers 4, 5 and 6 from its header are added to the list after record 1, and the total
  // stays seven.
  EXPECT_EQ(ReceiveRecords(f.context), 0);
  EXPECT_TRUE(boxes.calls().empty());
  ASSERT_EQ(f.db.list.listLength, 4);
  EXPECT_EQ(f.db.list.order[2], 4);
  EXPECT_EQ(f.db.list.order[3], 5);
  EXPECT_EQ(f.db.list.order[4], 6);
  EXPECT_EQ(f.db.list.recordTotal, 7);
}

// The database already holds the first export's record; the combined file repeats it and then adds
// the third export's record.
TEST(ImportEngine, ExcludeDuplicatesSkipsWithoutDialog) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  ImportFile(f, RealData("medline/pubmed_result1.txt"));
  f.options.excludeDuplicates = 1;
  int dialogs = 0;
  f.context.dialogs.duplicate = [&](WindowHandle, DatabaseState&, const DuplicateDialogRequest&) {
    ++dialogs;
    return kVerifyAccept;
  };
  const std::u16string both = f.dir.File("both.txt");
  WriteFileBytes(ToUtf8(both), ReadFileBytes(ToUtf8(RealData("medline/pubmed_result1.txt"))) + "\n" +
                                   ReadFileBytes(ToUtf8(RealData("medline/pubmed_result3.txt"))));
  // With duplicates excluded the repeated record is skipped without asking, so one record is
  // written and it becomes record 2.
  EXPECT_EQ(ImportFile(f, both), 1);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(f.db.list.recordTotal, 2);
  EXPECT_EQ(f.Field(2, kFieldAuthors), u"Qiao S, Shen G, Bai J, Chen Y");
}

// Record 1's comment is edited so that a replace can be told apart from a skip.
TEST(ImportEngine, DuplicateReplacedOverTheStoredRecord) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  ImportFile(f, RealData("medline/pubmed_result1.txt"));
  Edit(f.db, 1, {{kFieldComment, u"edited"}});
  std::vector<int> asked;
  f.context.dialogs.duplicate = [&](WindowHandle, DatabaseState&, const DuplicateDialogRequest& r) {
    asked.push_back(r.recordNumber);
    return kVerifyReplace;
  };
  EXPECT_EQ(ImportFile(f, RealData("medline/pubmed_result1.txt")), 1);
  // The dialog is asked once and names stored record 1 as the match.
  EXPECT_EQ(asked, (std::vector<int>{1}));
  EXPECT_EQ(f.db.list.recordTotal, 1);
  // The total stays one and the comment is the 477-character abstract again, so the imported
  // record was written over the edited one.
  EXPECT_EQ(f.Field(1, kFieldComment).size(), 477u);
}

// Every field, the group code and the flags word of one record.
std::vector<std::u16string> RecordFields(const RecordBuffer& b) {
  // Lists every field, then the group code, then the flags word packed into one character, so two
  // records compare equal only if all three agree.
  std::vector<std::u16string> out;
  for (int field = 0; field < kFieldCount; ++field) out.emplace_back(GetFieldText(b, field));
  std::u16string group;
  GetGroupCodeText(b, group);
  out.push_back(group);
  out.push_back(std::u16string(1, static_cast<char16_t>(RecordFlags(b))));
  return out;
}

std::vector<std::u16string> StoredFields(DatabaseState& db, int n) {
  RecordBuffer b;
  // A failed read flags the test, and the buffer's fields are returned anyway.
  EXPECT_EQ(ReadRecord(db, b, n), 0);
  return RecordFields(b);
}

bool SameBuffer(const RecordBuffer& a, const RecordBuffer& b) {
  // Compares the raw record image and every bookkeeping member, so a stale record number or change
  // mask counts as a difference.
  return a.image == b.image && a.start == b.start && a.capacity == b.capacity && a.end == b.end &&
         a.limit == b.limit && a.overflowCount == b.overflowCount && a.overflowBlocks == b.overflowBlocks &&
         a.recordNumber == b.recordNumber && a.changed == b.changed;
}

// A reader's start on the import record leaves it exactly as ClearRecordBuffer
// does, whether the record was noted empty (then only its start words, limits
// and date are set), noted for another buffer, or written since.
TEST(ImportEngine, ReaderStartLeavesTheRecordAsAClearDoes) {
  struct Case {
    const char* name;
    bool noted;         // ClearImportRecord ran on the run's record
    bool otherBuffer;   // the run's record changed after that
    bool written;       // a field was written after that (the note taken back)
    bool dayChanged;    // the day turned between the clear and the start
  } cases[] = {{"noted empty", true, false, false, false},
               {"noted empty, the day turned since", true, false, false, true},
               {"noted for another buffer", true, true, false, false},
               {"written since its clear", true, false, true, false},
               {"never noted", false, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pins the clock to day d of a fixed month, so the day the record is stamped with can be
    // turned between the clear and the start.
    auto day = [](int d) { SetClockHook([d] { return LocalTime{2024, 5, d}; }); };
    auto owned = std::make_unique<ImportRun>();
    ImportRun& run = *owned;
    auto first = std::make_unique<RecordBuffer>();
    auto second = std::make_unique<RecordBuffer>();
    // Both buffers get an old title, record number 7 and a nonzero change mask, so anything the
    // start fails to reset shows in the comparison.
    for (RecordBuffer* b : {first.get(), second.get()}) {
      ClearRecordBuffer(*b, 1);
      SetRecordField(*b, u"Old title", kFieldTitle);
      b->recordNumber = 7;
      b->changed = 3;
    }
    run.record = first.get();
    day(1);
    // ClearImportRecord clears the record and notes it as already cleared.
    if (c.noted) ClearImportRecord(run);
    if (c.written) {
      // Writing a field after a start takes the note back, so the later start must clear the
      // record again.
      BeginImportRecord(run);
      SetRecordField(*run.record, u"Written", kFieldComment);
    }
    // Switching buffers leaves the note pointing at the other one, so it must not be trusted for
    // this record.
    if (c.otherBuffer) run.record = second.get();
    day(c.dayChanged ? 2 : 1);
    BeginImportRecord(run);
    auto expected = std::make_unique<RecordBuffer>();
    // The expected buffer is cleared after the clock is set, so in the day-turned case it carries
    // the new day, and a start that trusted the earlier clear would fail.
    ClearRecordBuffer(*expected, 1);
    EXPECT_TRUE(SameBuffer(*run.record, *expected));
    // Each start consumes the note, leaving no cleared record behind.
    EXPECT_EQ(run.clearedRecord, nullptr);
    // Removing the hook hands the real clock back to later tests.
    SetClockHook({});
  }
}

// A record with every field the reader fills, then one with only a title and an
// author: none of the first record's text may stay in the second, whichever way
// the first left the import record.
constexpr char kFullRecord[] =
    "TI  - Everything in one record\nAU  - Long A\nAU  - Other B\nTA  - J Long\nVI  - 12\nIP  - 3\n"
    "PG  - 100-10\nDP  - 1999 Jan\nMH  - Alpha\nMH  - Beta\nAB  - A long abstract\n      over two lines.\n"
    "AID - x [doi]\n\n";
// The short record fills only the title and author, so any other field it shows must have come
// from the record before it.
constexpr char kShortRecord[] = "TI  - Short title\nAU  - Short S\n\n";
constexpr char kFullCsv[] = "05/01/23,Long A,Everything,J Long 12:100-110,1999,Alpha\r\n";
constexpr char kShortCsv[] = ",Short S,Short title,,,\r\n";

TEST(ImportEngine, RecordAfterADroppedOrStoredOneHoldsNothingOfIt) {
  enum How { kStored, kTestReadFirst, kRejected, kDuplicate, kIgnoredFirst };
  struct Case {
    const char* name;
    How how;
    bool isCsv;
  } cases[] = {{"stored", kStored, false},
               {"test read, then stored", kTestReadFirst, false},
               {"rejected", kRejected, false},
               {"skipped as a duplicate", kDuplicate, false},
               {"stored CSV line", kStored, true},
               {"ignored first CSV line", kIgnoredFirst, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool isCsv = c.isCsv;
    // Only the CSV cases change the layout; the ignored-first case drops the full line as if it
    // were a header.
    auto prepare = [&](ImportFixture& f) {
      if (!isCsv) return;
      f.layout.order = u"DATSYK";
      f.layout.separator = kUntaggedCsv;
      f.layout.ignoreFirstRecord = c.how == kIgnoredFirst ? 1 : 0;
    };
    const int target = isCsv ? kTargetUntagged : kTargetTagged;
    // What the short record gives when it is imported alone.
    std::vector<std::u16string> alone;
    {
      ImportFixture f;
      ScriptedMessageBox boxes;
      prepare(f);
      f.layout.ignoreFirstRecord = 0;
      const std::u16string path = f.dir.File("short.txt");
      WriteFileBytes(ToUtf8(path), isCsv ? kShortCsv : kShortRecord);
      ASSERT_EQ(ImportFile(f, path, target), 1);
      alone = StoredFields(f.db, 1);
    }
    ImportFixture f;
    ScriptedMessageBox boxes;
    prepare(f);
    const std::u16string path = f.dir.File("both.txt");
    WriteFileBytes(ToUtf8(path), isCsv ? std::string(kFullCsv) + kShortCsv : std::string(kFullRecord) + kShortRecord);
    int expectedTotal = 2;
    int shortNumber = 2;
    // The full record is stored first, so with duplicates excluded the file's copy is skipped; the
    // total is still two and the short record is record 2.
    if (c.how == kDuplicate) {
      const std::u16string first = f.dir.File("full.txt");
      WriteFileBytes(ToUtf8(first), kFullRecord);
      ASSERT_EQ(ImportFile(f, first), 1);
      f.options.excludeDuplicates = 1;
    }
    ScriptedFileDialog files;
    files.Choose(path);
    if (c.how == kTestReadFirst) {
      // Only the target is set, so the engine runs its test-read pass before storing, as it does
      // without a preset mode.
      f.context.dialogs.setImport = [](ImportContext&, ImportRun& run) {
        run.target = kTargetTagged;
        return 1;
      };
    } else {
      f.Settle(target, c.how == kRejected ? kModeCheckEach : kModeContinuous);
    }
    if (c.how == kRejected) {
      // The full record is rejected and the short one accepted; the accept's result is left
      // unchecked because it ends the run.
      f.context.dialogs.progress = [&](ImportContext&, ImportRun& run, bool) {
        ASSERT_EQ(BeginImportProgress(run), kProgressStay);
        ASSERT_EQ(RejectImportRecord(run), kProgressStay);
        AcceptImportRecord(run);
      };
      expectedTotal = shortNumber = 1;
    }
    // Dropping the full line leaves the short one as record 1 of one.
    if (c.how == kIgnoredFirst) expectedTotal = shortNumber = 1;
    ImportRecords(f.context);
    ASSERT_EQ(f.db.list.recordTotal, expectedTotal);
    // The short record must match its baseline in every field, its group code and its flags.
    EXPECT_EQ(StoredFields(f.db, shortNumber), alone);
  }
}

// The duplicate-check key the check makes serves the index upkeep after the
// write: the index must hold what storing the same records afresh puts there,
// whether the check made the key (a database holding records) or not (the first
// record), and when a duplicate was stored as new or written over the old one.
TEST(ImportEngine, IndexKeysAsIfEachRecordWereStoredAfresh) {
  struct Case {
    // An answer of 0 stands for excluding duplicates, which the case loop turns into the option.
    const char* name;
    int answer;            // the duplicate dialog's answer; 0 for exclude-duplicates
    int expectedTotal;
  } cases[] = {{"into a new database", kVerifyAccept, 4},
               {"duplicates excluded", 0, 6},
               {"duplicate stored as new", kVerifyAccept, 7},
               {"duplicate written over the old record", kVerifyReplace, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportFixture f;
    ScriptedMessageBox boxes;
    // Only the first case starts from an empty database and imports the four-record export alone.
    const bool fresh = &c == &cases[0];
    if (!fresh) {
      ASSERT_EQ(ImportFile(f, RealData("medline/pubmed_result1.txt")), 1);
      ASSERT_EQ(ImportFile(f, RealData("medline/pubmed_result3.txt")), 1);
      // The edit gives record 1 a comment that differs from the file's, so the duplicate check has
      // a stored record to compare against.
      Edit(f.db, 1, {{kFieldComment, u"edited"}});
    }
    f.options.excludeDuplicates = c.answer == 0 ? 1 : 0;
    f.context.dialogs.duplicate = [&](WindowHandle, DatabaseState&, const DuplicateDialogRequest&) {
      return c.answer;
    };
    const std::u16string all = f.dir.File("all.txt");
    WriteFileBytes(ToUtf8(all), ReadFileBytes(ToUtf8(RealData("medline/pubmed_result2.txt"))) + "\n" +
                                    ReadFileBytes(ToUtf8(RealData("medline/pubmed_result1.txt"))));
    ImportFile(f, fresh ? RealData("medline/pubmed_result2.txt") : all);
    ASSERT_EQ(f.db.list.recordTotal, c.expectedTotal);
    // The same records stored one by one into a second database.
    DatabaseState afresh;
    // Each record is copied into a second database with record number 0 and every field marked
    // changed, saved against an empty buffer, so all its index keys are made from scratch.
    Create(afresh, f.dir, "Afresh");
    for (int n = 1; n <= f.db.list.recordTotal; ++n) {
      RecordBuffer& b = afresh.buffers->edit;
      ASSERT_EQ(ReadRecord(f.db, b, n), 0);
      b.recordNumber = 0;
      b.changed = kAllFieldsChanged;
      RecordBuffer empty;
      ClearRecordBuffer(empty, 1);
      ASSERT_EQ(SaveRecordIfChanged(nullptr, afresh, b, empty, 0, true, 0), 1);
    }
    // The import's index must match the rebuilt one key for key and record for record.
    EXPECT_EQ(IndexKeys(f.db), IndexKeys(afresh));
    CloseDatabaseFiles(afresh);
  }
}

TEST(ImportEngine, ReadOnlyDatabaseGivesMessage5AndNoDialog) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  CloseDatabaseFiles(f.db);
  // The database is reopened with the extra argument set to 1, giving the read-only case.
  ASSERT_GE(Open(f.db, f.dbPath, 1), 0);
  bool asked = false;
  f.context.dialogs.setImport = [&](ImportContext&, ImportRun&) {
    asked = true;
    return 1;
  };
  // The import stops before its dialog, writes nothing and shows the read-only message naming the
  // database file.
  EXPECT_EQ(ImportRecords(f.context), 0);
  EXPECT_FALSE(asked);
  EXPECT_EQ(Shown(boxes), (std::vector<std::u16string>{Formatted(kMsgReadOnlyFile, u"Lib.qib")}));
}

// Damaged input: each file gives its messages, keeps what came before it and
// never runs past a buffer.
TEST(ImportEngine, DamagedInputTable) {
  std::string rec = "TI  - Title N\nAU  - Author\nPG  - 1-5\n\n";
  // Builds one complete record whose title and author carry the given letter.
  auto numbered = [](char n) {
    return std::string("TI  - Title ") + n + "\nAU  - Author " + n + "\nDP  - 2001\n\n";
  };
  struct Case {
    const char* name;
    std::string bytes;
    int target;
    int written;
    std::vector<int> messages;
  } cases[] = {
      {"bell", numbered('a') + numbered('b') + "TI  - Bad \x07 title\n", kTargetTagged, 2,
       {kMsgNotTextFile, kMsgTextReadFailed}},
      {"repeat", "TI  - One\nAB  - Text\nTI  - Two\n", kTargetTagged, 0, {kMsgBadRecordSeparator, kMsgTextReadFailed}},
      {"pipe", numbered('a') + "TI  - |\n\n" + numbered('c'), kTargetTagged, 2, {}},
      {"cut pair", numbered('a') + "TI  - \x95", kTargetTagged, 1, {}},
      {"commas", std::string(16000, ',') + "\n", kTargetUntagged, 1, {}},
  };
  for (Case& c : cases) {
    ImportFixture f;
    ScriptedMessageBox boxes;
    // Untagged cases use the CSV layout; tagged ones get the newline separator.
    f.layout.separator = c.target == kTargetUntagged ? kUntaggedCsv : kUntaggedNewline;
    const std::u16string path = f.dir.File(std::string(c.name) + ".txt");
    WriteFileBytes(ToUtf8(path), c.bytes);
    EXPECT_EQ(ImportFile(f, path, c.target), c.written) << c.name;
    std::vector<std::u16string> expected;
    for (int m : c.messages) expected.push_back(LoadMessageText(m));
    // The count message comes last and only when at least one record was written.
    if (c.written > 0) expected.push_back(Msg(kMsgFileRecordsRead, {path, c.written}));
    EXPECT_EQ(Shown(boxes), expected) << c.name;
    // Reopening from disk confirms that only the records written before the damage were stored.
    CloseDatabaseFiles(f.db);
    DatabaseState again;
    ASSERT_GE(Open(again, f.dbPath), 0);
    EXPECT_EQ(again.list.recordTotal, c.written) << c.name;
  }
}

TEST(ImportEngine, LongClipboardLineIsCutNotTheEnd) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  ScriptedClipboard clipboard;
  clipboard.content.has_text = true;
  // A 20,000-character title line is followed by an author, a blank line and a second record.
  clipboard.content.text = u"TI  - " + std::u16string(20000, u'x') + u"\nAU  - A\n\nTI  - Second\n";
  f.Settle(kTargetTagged, kModeContinuous, kSourceClipboard);
  EXPECT_EQ(ImportRecords(f.context), 2);
  // The long title is cut to 500 characters, and the rest of that line is dropped without eating
  // the next record.
  EXPECT_EQ(f.Field(1, kFieldTitle).size(), 500u);
  EXPECT_EQ(f.Field(2, kFieldTitle), u"Second");
}

TEST(ImportEngine, PasteParsesOneRecordWithoutStoring) {
  ImportFixture f;
  ScriptedMessageBox boxes;
  ScriptedClipboard clipboard;
  clipboard.content.has_text = true;
  clipboard.content.text = TransferText(f.dir.File("Other.qib"), u"\n");
  RecordBuffer target;
  // Pasting fills the buffer with the first record of the transfer and stores nothing in the
  // database.
  EXPECT_EQ(PasteRecordFromClipboard(f.context, target, nullptr, nullptr), 1);
  EXPECT_EQ(GetFieldText(target, kFieldTitle), u"First title");
  EXPECT_EQ(f.db.list.recordTotal, 0);
  int same = 0, first = 0;
  // Given pointers, the call also fills both out-values from the transfer.
  EXPECT_EQ(PasteRecordFromClipboard(f.context, target, &same, &first), 1);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(same, 1);
  clipboard.content.text = u"short\nlines\n";
  // Text without the transfer layout gives 0 and ends with the not-standard message.
  EXPECT_EQ(PasteRecordFromClipboard(f.context, target, nullptr, nullptr), 0);
  EXPECT_EQ(Shown(boxes).back(), LoadMessageText(kMsgNotStandardUntagged));
}

TEST(ImportEngine, AskRecordIdProposesTheClipboardNumber) {
  ImportFixture f;
  // Three stored records mean only numbers 1 to 3 can be proposed.
  for (int i = 0; i < 3; ++i) Add(f.db, {{kFieldTitle, u"T"}, {kFieldAuthors, u"A"}});
  ScriptedClipboard clipboard;
  clipboard.content.has_text = true;
  int proposed = -1;
  // The hook notes the number it was offered and accepts it unchanged.
  f.context.dialogs.insertRecord = [&](WindowHandle, int proposal, int& number, int& atCurrent) {
    proposed = proposal;
    number = proposal;
    atCurrent = 0;
    return true;
  };
  struct Case {
    const char16_t* text;
    int proposal;
  } cases[] = {{u"[#2] Smith\r\n", 2}, {u"#3", 3}, {u"#9", 0}, {u"2", 0}};
  for (const Case& c : cases) {
    clipboard.content.text = c.text;
    int number = 0;
    int r = AskRecordIdToInsert(f.context, number);
    EXPECT_EQ(proposed, c.proposal) << ToUtf8(c.text);
    // The call returns 0 when a number was proposed and accepted, and -1 when no number was found.
    EXPECT_EQ(r, c.proposal > 0 ? 0 : -1);
  }
}

}  // namespace
