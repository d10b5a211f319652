// The reference-list writer of the citation passes and the citation log.
//
// The list goes into the processed paper (at its list marker or after it) or into
// a separate list file: a title, the list begin and end tags, and per cited
// record its label and its entry under the list template (or the first
// exception template that applies), "[unsolved]" for a "?" reference, a
// "[Group n]" head under GroupCitation and the duplicate-record line under
// DuplicatedCitation. In a LaTeX paper the entries are converted for LaTeX.
//
// The citation log (base name + "2.log", the run's encoding; every line ends in
// CR LF):
//   =====CITATION LOG=====
//   [date]          then YY/MM/DD
//   [original]      then the paper's path
//   [target]        then the processed paper's path
//   [data files]    then one title per cited database, slot 0 first
//   [citations]     then "<mark as written> => <generated text>" per citation
// and, when author-year texts stand for different records, an empty line,
// "[warnings]" and per warning "Same citation = <text>" and a TAB line with the
// two mark keys joined by ", ".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/citationformat.h"
#include "citation/citationmarks.h"
#include "format/formatter.h"
#include "citation/latexconvert.h"
#include "format/outputhooks.h"
#include "storage/recordbuffer.h"
#include "platform/file.h"

namespace qib {

struct DatabaseState;

// Encodings of the outputs.
constexpr int kOutputAnsi = 0;      // the ANSI code page
constexpr int kOutputUtf16 = 2;     // UTF-16LE with byte-order mark
constexpr int kOutputUtf8 = 4;      // UTF-8, with the byte-order mark when `utf8Mark` is set

// List modes.
constexpr int kListModeText = 0;
constexpr int kListModeLatex = 1;
constexpr int kListModeRtf = 2;

// The list mode of a run: the paper's kind, switched to plain text while a
// plain-text paper's list is written.
struct ListOutputMode {
  int mode = kListModeText;
  int saved = kListModeText;
};
// A mode >= 0 saves the current one and sets it; -1 restores the saved one.
void SetListOutputMode(ListOutputMode& state, int mode);

constexpr int kTextBufferUnits = 16384;   // the run's text work buffer
constexpr int kGeneratedTextMax = 79;     // an in-text text or a log's generated text
constexpr int kLabelTemplateMax = 59;     // thebibliography label and in-text templates
constexpr int kLogLineMax = 256;          // characters of a log line read back

// Writer results.
constexpr int kListBadTemplate = -1;      // empty or wrong main template, or LaTeX options cancelled
constexpr int kListReadFailed = -5;       // a cited record could not be read (message 3)
constexpr int kListWriteFailed = -6;      // a write failed (message 51)

inline constexpr char16_t kUnsolvedText[] = u"[unsolved]";

// An output text file of the run, written through a buffer.
struct CitationOutputFile {
  File file;
  std::u16string path;
  std::u16string staging;  // the file written, beside `path`; it replaces `path` only when the run succeeds
  int encoding = kOutputAnsi;
  bool utf8Mark = false;   // UTF-8: the file starts with EF BB BF
  std::string pending;  // encoded bytes not yet written
  bool failed = false;
};

// Writes text in the file's encoding (UTF-16: the units; UTF-8 and ANSI:
// converted). 0, or -1 when a write fails (then and for every later call).
int WriteEncodedText(CitationOutputFile& file, std::u16string_view text);
int FlushEncodedText(CitationOutputFile& file);
// Bytes already in the file's encoding (a paper's own text copied through).
int WriteRawBytes(CitationOutputFile& file, std::string_view bytes);
// The byte-order mark of a UTF-16 file, and of a UTF-8 file with `utf8Mark`
// (nothing for ANSI).
int WriteByteOrderMark(CitationOutputFile& file);

// ---- the citation log --------------------------------------------------------

struct CitationLog {
  CitationOutputFile* file = nullptr;  // nullptr or `on` false: no log
  bool on = false;
  int64_t running = 0;                 // characters of citation lines since the last take
  std::vector<int32_t> lineRecords;    // the cited record of each citation line
  std::vector<std::u16string> ignoringMarks;  // bracket marks whose ignored text reads as a mark
};

// Items 1-6 of the log, up to "[citations]". 0, or -1 when a write fails.
int WriteCitationLogHeader(CitationLog& log, std::u16string_view paperPath, std::u16string_view targetPath,
                           const LinkedFileTable& linked);
// "<mark> => <generated>" and CR LF; `record` is the cited record (slot << 16 |
// number) that the warnings compare. 0, or -1 when a write fails.
int WriteCitationLogLine(CitationLog& log, std::u16string_view mark, std::u16string_view generated,
                         int32_t record);
// After the author-year warnings (`warningsWritten` of them): a line
// "Ignored in mark = <mark>" under "[warnings]" for each mark of ignoringMarks
// (line breaks of a mark written as blanks). The number of lines, or -4 when a
// write fails.
int WriteIgnoredMarkWarnings(CitationLog& log, int warningsWritten);
// Takes and clears the running count.
int64_t TakeCitationLogCount(CitationLog& log);
// One line of a log read back from `position` (which it advances): at most
// `room` characters into `line`. With wantLength 1 the line's length, else 1 for
// the line "[citations]" and 0 for any other; -1 past the end.
int ReadCitationLogLine(std::u16string_view text, std::size_t& position, std::u16string& line, int room,
                        int wantLength);
// Reads the log back and appends a warning for each two citation lines whose
// generated texts are equal while their records differ. The number written; 0
// when there is no citation line; -1 no memory; -4 the log cannot be read back.
int CheckCitationLogWarnings(CitationLog& log, int citations);
// Orders indices[first..last] by the texts they name (case-sensitive order).
void SortStringIndices(const std::vector<std::u16string>& texts, std::vector<int>& indices, int first, int last);

// ---- the list writer -----------------------------------------------------------

struct ReferenceListContext {
  WindowHandle owner = nullptr;
  DatabaseState* database = nullptr;
  RecordBuffer* record = nullptr;
  FormatState* formats = nullptr;       // the run's copy: cite types and split markers
  CitationFormat* format = nullptr;     // the run's copy of the format
  OutputState* output = nullptr;        // the list's tags and templates
  CitationTables* tables = nullptr;
  const LinkedFileTable* linked = nullptr;  // the run's cited databases
  const OutputHooks* hooks = nullptr;
  int listMode = kListModeText;
  bool thebibliography = false;
  bool separateFile = false;            // the list goes to a file of its own
  // LaTeX: the reserved-character dialog and where its settings live.
  LatexOptionDialog latexDialog;
  std::u16string settingsFile;
  std::u16string settingsFolder;
};

// Writes the reference list of the cited-record table into `file`. 0; -1
// (message 250, or the LaTeX options cancelled), -5 (message 3), -6 (message 51).
int WriteReferenceList(ReferenceListContext& context, CitationOutputFile& file);

// Reads cited record `id`: below 65536 a record of the open database; any other
// id asks the instance of slot id / 65536 in `linked` for record id % 65536. A
// record that instance cannot deliver shows message 279 and gives -1. 0 or negative.
int ReadCitedRecord(WindowHandle owner, DatabaseState& database, const LinkedFileTable* linked,
                    RecordBuffer& buffer, int32_t id);

// Formats a record for a LaTeX paper: formatted with `items` (tags in place),
// record text and template literals converted (ConvertTextForLatex), the style
// tags of the record text turned into the LaTeX tags, the inserted tags kept as
// they are. Appends to `out`.
void FormatLatexRecord(const FormatterContext& formatter, const OutputState& output, const RecordBuffer& record,
                       const OutputFormat& format, const TemplateItem* items, int itemCount, int sequence,
                       int citation, bool listMode, const LatexConversion& conversion, bool thebibliography,
                       std::u16string& out);

}  // namespace qib
