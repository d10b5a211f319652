// The citation pass of plain-text and LaTeX papers: the paper is read into
// memory once and read three times — counting, collecting the citation marks,
// and writing the processed paper with every mark replaced by its generated
// text — and the reference list goes to the list marker, after the paper or
// into a separate list file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "citation/citationmarks.h"
#include "format/formatter.h"
#include "citation/latexconvert.h"
#include "format/outputhooks.h"
#include "citation/referencelist.h"

namespace qib {

struct DatabaseState;

// Paper kinds.
constexpr int kPaperText = 0;
constexpr int kPaperLatex = 1;
constexpr int kPaperRtf = 2;

constexpr int kCiteCommandLimit = 32;  // a CitationMarker this long gives "\cite{"

// Reading positions in a paper held in memory: bytes of an ANSI paper, UTF-16
// units of a UTF-16 paper (its byte-order mark is unit 0).
class PaperReader {
 public:
  PaperReader(std::string_view bytes, bool utf16);
  bool utf16() const { return utf16_; }
  int64_t size() const { return size_; }
  int64_t position() const { return position_; }
  // Back to the start (after the byte-order mark).
  void Reset();
  // The next character; 0, or -1 at the end. A lead byte without its trail byte
  // reads as U+30FB.
  int ReadPaperChar(char16_t& c);
  // The paper's bytes of the units [from, to).
  std::string_view Bytes(int64_t from, int64_t to) const;

 private:
  std::string_view bytes_;
  bool utf16_;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

// The LaTeX defaults of the text tags (slots the settings left empty; the
// thebibliography ones always). Clears ListMarkerErase when ListMarker was empty.
void FillLatexTagDefaults(TextTagTable& tags, bool thebibliography);
// The text tags as the settings give them.
void LoadTextTagSettings(std::u16string_view settingsFile, TextTagTable& tags);

// The next occurrence of the marker from the reader's position: the offset of
// its first unit (`end` receives the offset after its last), -1 when none.
int64_t FindListInsertionMarker(PaperReader& reader, std::u16string_view marker, int64_t& end);

// "[number out of range]", "[record n out of range]", "[record n deleted]" or
// nothing; returns the length.
int FormatCitationError(std::u16string& out, int flags, int number);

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
};

// The paper and the outputs of one pass.
struct TextPassFiles {
  std::u16string paperPath;
  std::string_view paper;               // the paper's bytes
  bool utf16 = false;                   // read as UTF-16 was chosen
  CitationOutputFile* processed = nullptr;
  CitationOutputFile* list = nullptr;   // the separate list file (separate only)
  bool separate = false;
  int kind = kPaperText;
  bool thebibliography = false;
};

// Runs the pass: the number of citation entries, or -1 (its message shown).
int RunPlainTextCitationPass(TextPassContext& context, TextPassFiles& files);

}  // namespace qib
