// The citation pass on a paper from the input: the plain-text and LaTeX passes
// run against a small database (records 1-4 with UIDs, record 5 deleted) under a
// numbered or an author-year format, writing the processed paper, a list and a
// log; the RTF pass when the choice asks for it; and the RTF mark machine fed
// the input's bytes.
// Input: one choice byte (bit 0 LaTeX, bit 1 author-year, bit 2 separate list,
// bit 3 thebibliography, bit 4 UTF-16 chosen, bit 5 sorted, bits 6-7 citation
// method; bits 0 and 4 together: an RTF paper), then the paper's bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "format/citationformat.h"
#include "citation/citationmarks.h"
#include "citation/referencelist.h"
#include "citation/rtfpass.h"
#include "citation/textpass.h"
#include "storage/database.h"
#include "storage/recordstore.h"
#include "platform/scripted_hooks.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {

// Holds the shared database with five saved records, and the format state that every input copies.
struct Fixture {
  DatabaseState db;
  std::unique_ptr<FormatState> formats = std::make_unique<FormatState>();

  Fixture() {
    ScriptedMessageBox quiet;
    CreateDatabaseOptions options;
    options.uidFirst = true;
    // uidFirst is set on the options before creating the database.
    CreateDatabase(nullptr, db, fuzz::Scratch().File("Qdb.qib"), options);
    const char16_t* records[][5] = {
        {u"Smith J", u"Alpha <i>x</i>", u"J Biol 12:1-5", u"1990", u"U1"},
        {u"Brown K, Müller H", u"Beta & a_b", u"J Chem 3:10-20", u"1995", u"U2"},
        {u"Lee S", u"Gamma", u"Cell 7:100-110", u"2001", u"U3"},
        {u"山田太郎", u"細胞", u"医学 1:1-2", u"2003", u""},
        {u"Gone G", u"Old", u"X 1:1", u"1980", u""},
    };
    for (const auto& r : records) {
      // Both buffers are cleared, so the filled edit buffer differs from the empty one in every
      // set field and SaveRecordIfChanged stores it.
      RecordBuffer& b = db.buffers->edit;
      RecordBuffer empty;
      ClearRecordBuffer(empty, 1);
      ClearRecordBuffer(b, 1);
      const int fields[] = {kFieldAuthors, kFieldTitle, kFieldSource, kFieldYear, kFieldUid};
      for (int i = 0; i < 5; ++i) SetRecordField(b, r[i], fields[i]);
      SaveRecordIfChanged(nullptr, db, b, empty, 0, true, 0);
    }
    // Record 5 leaves the list as a deleted record does.
    if (db.list.positions.size() > 5) db.list.positions[5] = 0;
    InitCitationFormat(*formats, nullptr, 1);
  }
};

Fixture& Shared() {
  // A function-local static builds the database once per process, and every input reuses it.
  static Fixture fixture;
  return fixture;
}

void RunPass(uint8_t choice, std::string_view paper) {
  Fixture& fx = Shared();
  ScriptedMessageBox quiet;
  // Copies of the format state and current format keep each input's edits from reaching the
  // fixture.
  auto formats = std::make_unique<FormatState>(*fx.formats);
  auto format = std::make_unique<CitationFormat>(formats->CurrentFormat);
  // Bits 0 and 4 together (0x11) choose RTF, and LaTeX needs bit 0 without that pair. So 0x11
  // gives RTF, 0x01 gives LaTeX, and 0x10 gives plain text with UTF-16 chosen.
  const bool rtf = (choice & 0x11) == 0x11;
  const bool latex = (choice & 1) && !rtf;
  if (choice & 2) {
    format->Text.Numbering = 0;
    format->Text.CiteOption = 2;
    format->List.Numbering = 0;
  } else {
    format->Text.Numbering = 1;
    format->Text.NumberType = 9;
    format->Text.CiteOption = 6;
    format->List.Numbering = 1;
    format->List.NumberType = 2;
  }
  format->SortRequired = (choice & 32) ? 1 : 0;
  format->SortState[kSortWordTarget1] = 3;
  // Bits 6-7 take values 0 to 3, and % 3 maps them to methods 0, 1, 2 and 0, so value 3 wraps to
  // 0.
  format->CitationMethod = static_cast<int16_t>((choice >> 6) % 3);
  SetSlotText(format->DupRecordTemplate, u"see #");
  // The sort state is copied so the pass cannot change the fixture's order.
  SortState sort = fx.db.order.sort;
  CitationOutputFile processed, list, logFile;
  processed.path = fuzz::Scratch().File("p2.txt");
  list.path = fuzz::Scratch().File("p3.txt");
  logFile.path = fuzz::Scratch().File("p2.log");
  const int kind = rtf ? kPaperRtf : latex ? kPaperLatex : kPaperText;
  // PaperTextEncoding chooses the encoding from the paper bytes, the chosen encoding and the paper
  // kind, and all three output files share it.
  const int encoding =
      PaperTextEncoding(paper, TextEncoding{(choice & 16) ? kTextEncodingUtf16 : kTextEncodingAnsi, false}, kind);
  for (CitationOutputFile* f : {&processed, &list, &logFile}) {
    f->file.Open(f->path, FileOpen::kCreateAlways);
    f->encoding = encoding;
    // The UTF-8 mark is written only when the output is UTF-8 and the paper itself starts with
    // one.
    f->utf8Mark = encoding == kOutputUtf8 && HasUtf8ByteOrderMark(paper);
  }
  CitationLog log;
  log.file = &logFile;
  log.on = true;
  TextPassContext context;
  context.database = &fx.db;
  context.record = &fx.db.buffers->scratch;
  context.formats = formats.get();
  context.format = format.get();
  context.sortState = &sort;
  context.log = &log;
  context.outputFonts = [](WindowHandle, OutputFontDialogData&) { return 1; };
  TextPassFiles files;
  files.paperPath = u"/p.txt";
  files.paper = paper;
  files.encoding = encoding;
  files.processed = &processed;
  files.separate = choice & 4;
  // Without bit 2, the list is written into the processed file.
  files.list = files.separate ? &list : &processed;
  files.kind = kind;
  files.thebibliography = latex && (choice & 8);
  int result = rtf ? RunRichTextCitationPass(context, files) : RunPlainTextCitationPass(context, files);
  // Log warnings are checked only after a positive result under the author-year settings, where
  // text numbering is 0.
  if (result > 0 && format->Text.Numbering == 0) CheckCitationLogWarnings(log, result);
}

// Runs two scans over the same bytes into shared tables, clearing them before the second, then
// numbers the citations. A negative scan result abandons the run before Finish.
void RunRtfMachine(std::string_view bytes) {
  Fixture& fx = Shared();
  ScriptedMessageBox quiet;
  LinkedFileTable linked;
  InitLinkedFileTable(fx.db, linked);
  CitationParserContext pc;
  pc.database = &fx.db;
  pc.linked = &linked;
  pc.format = &fx.formats->CurrentFormat;
  CitationTables tables;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) tables.Clear();
    CitationParser parser(pc, tables, pass);
    int r = 0;
    // The scan stops at the first nonzero result, and each byte is passed with its start offset i
    // and end offset i + 1.
    for (std::size_t i = 0; i < bytes.size() && r == 0; ++i) {
      r = parser.ScanCitationChar(static_cast<unsigned char>(bytes[i]), static_cast<int64_t>(i),
                                  static_cast<int64_t>(i) + 1);
    }
    if (r < 0) return;
    parser.Finish(static_cast<int64_t>(bytes.size()));
  }
  SortState sort;
  NumberCitations(nullptr, tables, fx.formats->CurrentFormat, sort, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without the choice byte there is nothing to run; the remaining bytes are the paper for both
  // the pass and the RTF machine.
  if (size == 0) return 0;
  std::string_view paper(reinterpret_cast<const char*>(data) + 1, size - 1);
  RunPass(data[0], paper);
  RunRtfMachine(paper);
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  // The first byte of each seed is the choice byte. std::string("\x00", 1) is used because a plain
  // literal would end at the NUL.
  fuzz::WriteSeed(folder, "numbered", std::string("\x00", 1) + "A #3 and [#1 Smith, 1990], #2#4. B ##5 C #3.\r\n");
  fuzz::WriteSeed(folder, "errors", std::string("\x00", 1) + "X #99 and #5 and #0 and #? and [<Other>#2].\r\n");
  fuzz::WriteSeed(folder, "latex",
                  "\x03\\documentclass{article}\r\n\\begin{document}\r\nText~\\cite{Qdb:1, Qdb:3} and "
                  "\\cite[p.~5]{U2, x}.\r\n\\end{document}\r\n");
  fuzz::WriteSeed(folder, "bibliography", "\x09See~\\cite{U1, U3}.\r\n\\end{document}\r\n");
  fuzz::WriteSeed(folder, "group", "\x44#1, #2 and #1. [#3#4 x] #2\r\n");
  // The literal is split after "\x84" so the hex escape cannot swallow the following "A". The
  // value 0x84 sets bit 2 plus method 2.
  fuzz::WriteSeed(folder, "duplicated", "\x84" "A #2. B #1. C #2.\r\n");
  fuzz::WriteSeed(folder, "sorted", "\x22[#3 Lee] and #1, #2.\r\n");
  std::vector<uint8_t> utf16 = fuzz::Utf16Bytes(u"\uFEFFA #1 and #2, #3.\r\n");
  // Choice byte 0x10 (UTF-16 chosen) is placed before the UTF-16 paper.
  utf16.insert(utf16.begin(), 0x10);
  fuzz::WriteSeed(folder, "utf16", utf16);
  // Choice byte 0x17 sets bits 0, 1, 2 and 4, giving an RTF paper with author-year settings and a
  // separate list.
  fuzz::WriteSeed(folder, "rtf", std::string("\x00", 1) + "{\\rtf1 [#1 \x83\x7D] #12345 #123456 [<\x93\xfa>#2]}");
  fuzz::WriteSeed(folder, "rtfpass",
                  "\x11{\\rtf1\\ansi{\\fonttbl{\\f0\\froman\\fcharset0 Times;}}{\\info{\\title #2}}\\pard See [#3], "
                  "[#1] {\\b [#2]} \\{#4\\} \\'82\\'a0#1#99\\par}");
  fuzz::WriteSeed(folder, "rtfauthoryear",
                  "\x17{\\rtf1{\\fonttbl{\\f1\\fnil\\fcharset128 \\'82\\'6c;}}[#1], [#2][#3]\\par #?\\bin2 }}}");
}
