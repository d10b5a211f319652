// The citation pass of plain-text and LaTeX papers: the paper is read into
// memory once and read three times — counting, collecting the citation marks,
// and writing the processed paper with every mark replaced by its generated
// text — and the reference list goes to the list marker, after the paper or
// into a separate list file.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "citation/citationmarks.h"
#include "citation/rtffonts.h"
#include "format/formatter.h"
#include "citation/latexconvert.h"
#include "format/outputhooks.h"
#include "format/rtfwriter.h"
#include "citation/referencelist.h"
#include "core/linereader.h"  // TextEncoding

namespace qib {

struct DatabaseState;

// Paper kinds.
constexpr int kPaperText = 0;
constexpr int kPaperLatex = 1;
constexpr int kPaperRtf = 2;

constexpr int kCiteCommandLimit = 32;  // a CitationMarker this long gives "\cite{"

// Reading positions in a paper held in memory: bytes of an ANSI or UTF-8 paper,
// UTF-16 units of a UTF-16 paper (its byte-order mark is unit 0; the UTF-8 mark
// is bytes 0-2). `encoding` is kOutputAnsi, kOutputUtf16 or kOutputUtf8.
class PaperReader {
 public:
  PaperReader(std::string_view bytes, int encoding);
  bool utf16() const { return encoding_ == kOutputUtf16; }
  int encoding() const { return encoding_; }
  int64_t size() const { return size_; }
  int64_t position() const { return position_; }
  // Back to the start (after the byte-order mark).
  void Reset();
  // The next character; 0, or -1 at the end. ANSI: a lead byte without its trail
  // byte reads as U+30FB. UTF-8: a multi-byte sequence is one character; a byte
  // that starts no well-formed sequence reads as U+FFFD alone, and a character
  // beyond the BMP reads as one U+FFFD (its four bytes consumed).
  int ReadPaperChar(char16_t& c);
  // The paper's bytes of the units [from, to).
  std::string_view Bytes(int64_t from, int64_t to) const;

 private:
  int ReadUtf8Char(char16_t& c);

  std::string_view bytes_;
  int encoding_;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

// The LaTeX defaults of the text tags (slots the settings left empty; the
// thebibliography ones always). Clears ListMarkerErase when ListMarker was empty.
void FillLatexTagDefaults(TextTagTable& tags, bool thebibliography);

// The next occurrence of the marker from the reader's position: the offset of
// its first unit (`end` receives the offset after its last), -1 when none.
int64_t FindListInsertionMarker(PaperReader& reader, std::u16string_view marker, int64_t& end);

// "[number out of range]", "[record n out of range]", "[record n deleted]" or
// nothing; returns the length.
int FormatCitationError(std::u16string& out, int flags, int number);

// The in-text texts of a run's citations, shared by the plain-text, LaTeX and
// RTF passes: the [Text] part's label pattern or its compiled in-text templates
// (single, and with arranged citations first, middle and last).
class InTextCitations {
 public:
  // Compiles the templates (a numbered [Text] part gets Numbering 1 and its label
  // pattern). 0, or -1 when a template does not compile (its message shown).
  int Prepare(WindowHandle owner, FormatState& formats, CitationFormat& format);
  // The generated text of a cited entry (at most kGeneratedTextMax characters):
  // its length, 0 for nothing (a range's inner number), -1 when a numbered
  // reference is not in the table, -5 when its record cannot be read (the
  // caller tells). A numbered text is set as superscript by `superscriptTags` when
  // CiteOption asks for it and tags are given; `latex` formats records for LaTeX.
  int Format(WindowHandle owner, DatabaseState& database, RecordBuffer& record, FormatState& formats,
             const CitationFormat& format, CitationTables& tables, const CitationEntry& e, int given,
             std::u16string& generated, const LatexConversion* latex, const TextTagTable* superscriptTags);
  // An unresolved mark ("[unsolved]", no number) inside an arranged, numbered
  // group of several marks still opens or closes the group: its text takes the
  // place of the number in the group's label ("[unsolved]]" for the last mark).
  // Any other text is left as it is.
  void KeepGroupBrackets(const OutputFormat& text, int flags, std::u16string& generated);
  OutputState& output() { return *output_; }
  // The run's cited databases, from which records of other slots are read.
  void SetLinkedFiles(const LinkedFileTable* linked) { linked_ = linked; }

 private:
  const LinkedFileTable* linked_ = nullptr;
  std::unique_ptr<OutputState> output_ = std::make_unique<OutputState>();
  int singleItems_ = 0, firstItems_ = 0, middleItems_ = 0, lastItems_ = 0;
};

// The encoding a plain-text or LaTeX paper is read in and its outputs are
// written in (kOutputAnsi, kOutputUtf16 or kOutputUtf8), from the paper's bytes
// and the encoding chosen for it: an RTF paper gives ANSI; a paper that starts
// with the UTF-8 mark gives UTF-8 under every choice; UTF-16 chosen gives UTF-16
// for a plain-text paper that starts with FF FE, and otherwise falls back to the
// Shift-JIS rule below; UTF-8 chosen gives UTF-8; ASCII chosen gives ANSI;
// Shift-JIS chosen gives UTF-8 for a paper that is UTF-8 text (IsUtf8Text), and
// ANSI for any other.
int PaperTextEncoding(std::string_view paper, const TextEncoding& chosen, int kind);

// Everything one pass uses.
struct TextPassContext {
  WindowHandle owner = nullptr;
  DatabaseState* database = nullptr;
  RecordBuffer* record = nullptr;
  FormatState* formats = nullptr;     // the run's copy
  CitationFormat* format = nullptr;   // the run's copy
  SortState* sortState = nullptr;     // the sort state in use
  const OutputHooks* hooks = nullptr;
  std::u16string settingsFile;
  std::u16string settingsFolder;
  LatexOptionDialog latexDialog;
  CitationLog* log = nullptr;
  std::function<void(bool on)> waitCursor;
  // RTF papers: the output-font dialog, the choices it remembers between runs,
  // and the program's output fonts (updated when new ones are chosen; null: the
  // settings' fonts are read for the run).
  OutputFontDialogHook outputFonts;
  RtfFontChoices* fontChoices = nullptr;
  RtfWriterState* rtfFonts = nullptr;
};

// The paper and the outputs of one pass.
struct TextPassFiles {
  std::u16string paperPath;
  std::string_view paper;               // the paper's bytes
  int encoding = kOutputAnsi;           // PaperTextEncoding; UTF-16 is read so only with its mark
  CitationOutputFile* processed = nullptr;
  CitationOutputFile* list = nullptr;   // the separate list file (separate only)
  bool separate = false;
  int kind = kPaperText;
  bool thebibliography = false;
  bool begun = false;                   // RTF: an output byte was written before the pass ended
  // The end messages a pass that succeeded leaves to the run, which shows them
  // once its outputs stand under their own names: 167 when references were out
  // of range or not in the list, then 166 when the list is complete.
  bool badCitations = false;
  bool listDone = false;
};

// Runs the pass: the number of citation entries, or -1 (its message shown). The
// end messages are left in `files`.
int RunPlainTextCitationPass(TextPassContext& context, TextPassFiles& files);

}  // namespace qib
