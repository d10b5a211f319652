// The citation format record: the fixed 5,742-byte CitationFormat (a header and
// the [Text] and [List] OutputFormat parts), its defaults, the cite-type and
// number-style tables, and the codec that reads and writes the stored image.
// The byte layout is laid out here, field by field, in one place (see below).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/splitmarkers.h"

namespace qib {

// ---------------------------------------------------------------------------
// Stored image (little-endian int16 words, UTF-16LE text slots, NUL-terminated).
// Offsets are in bytes from the start of the record.
//
//   0     link word (0 = live; the library's free-list link while deleted)
//   2     FormatName            50 units
//   102   TitleOfList           80 units
//   262   SortRequired
//   264   SortState             10 words: 264/266/268 the key rows (Target1..3),
//                               270 started, 272 dialog OK, 274 sorted,
//                               276 first list position (1), 278 last,
//                               280 CaseSensitive, 282 reverse bits 1/2/4
//   284   citation method       0 normal, 1 GroupCitation, 2 DuplicatedCitation
//   286   [Text] OutputFormat   1364 units
//   3014  [List] OutputFormat   1364 units (ends at byte 5741)
//
// OutputFormat, byte offsets within the part:
//   0 Numbering  2 NumberOrigin  4 NumberType  6 StartNumber  8 record-ID flag
//   10 CharPerLine  12 HeadSpace  14 CiteType  16 CiteOption  18 AuthorNumber
//   20 LeadingAuthor  22 author flags  24 Punctuation  26 page flags
//   28 output flags  30-33 reserved  34 ToUpper  36 reserved (condition slot 0)
//   38-57 ExceptionItem 1..10  58-67 reserved  68 Command (80 units)
//   228 + 160(i-1) ExceptionCommand i (80 units)  1828 reserved (320 units)
//   2468 FilterDll (80 units)  2628 Etal  2648 Jetal  2668 Separator
//   2688 JSeparator (10 units each)  2708-2727 reserved
// In the [Text] part, bytes 228-2467 hold FormatComment (1120 units) and byte
// 2468 holds DupRecordTemplate (80 units).
// ---------------------------------------------------------------------------

constexpr std::size_t kCitationFormatBytes = 5742;   // one stored CitationFormat
constexpr std::size_t kOutputFormatBytes = 2728;     // one stored OutputFormat part
constexpr std::size_t kTextPartOffset = 286;         // byte offset of [Text]
constexpr std::size_t kListPartOffset = 3014;        // byte offset of [List]

constexpr std::size_t kFormatNameUnits = 50;         // FormatName slot (49 chars + NUL)
constexpr std::size_t kTitleOfListUnits = 80;        // TitleOfList slot
constexpr std::size_t kCommandUnits = 80;            // Command / ExceptionCommand / FilterDll slots
constexpr std::size_t kFormatCommentUnits = 1120;    // FormatComment slot (1119 chars + NUL)
constexpr std::size_t kEtalUnits = 10;               // Etal, Jetal, Separator, JSeparator slots
constexpr int kExceptionCount = 10;                  // exception formats 1..10
constexpr std::size_t kSortStateWords = 10;          // embedded SortState words

// Indices into CitationFormat::SortState (the embedded sort-state words).
constexpr int kSortWordTarget1 = 0;        // key row of sort key 1
constexpr int kSortWordTarget2 = 1;        // key row of sort key 2
constexpr int kSortWordTarget3 = 2;        // key row of sort key 3
constexpr int kSortWordStarted = 3;        // sort started flag
constexpr int kSortWordDialogOk = 4;       // sort dialog ended with OK
constexpr int kSortWordSorted = 5;         // sorted flag
constexpr int kSortWordFirst = 6;          // first list position of the range
constexpr int kSortWordLast = 7;           // last list position of the range
constexpr int kSortWordCaseSensitive = 8;  // CaseSensitive
constexpr int kSortWordReverseBits = 9;    // bit 0 Reversed1, bit 1 Reversed2, bit 2 Reversed3

// Citation method (CitationFormat::CitationMethod).
constexpr int kMethodNormal = 0;       // every citation on its own
constexpr int kMethodGroup = 1;        // GroupCitation
constexpr int kMethodDuplicated = 2;   // DuplicatedCitation

// Author flags (OutputFormat::AuthorFlags).
constexpr int kAuthorReverse = 0x001;       // AuthorReverse: given names first
constexpr int kAuthorWithAnd = 0x002;       // AuthorWithAnd: " and " before the last name
constexpr int kAuthorWithAmp = 0x004;       // AuthorWith&: " & " before the last name
constexpr int kAuthorFamilyOnly = 0x008;    // AuthorFamilyOnly
constexpr int kAuthorRemoveSpace = 0x010;   // AuthorRemoveSpace
constexpr int kAuthorNameInitial = 0x020;   // AuthorNameInitial: given names as initials
constexpr int kAuthorReverseFirst = 0x040;  // reverse the first author only
constexpr int kAuthorReverseRest = 0x080;   // reverse every author but the first
constexpr int kAuthorCutWithComma = 0x100;  // AuthorCutWithComma: comma before and/&
constexpr int kAuthorAddSpace = 0x200;      // AuthorAddSpace: blank between initials

// Punctuation bits (OutputFormat::Punctuation).
constexpr int kPunctRemoveAuthor = 0x01;    // remove punctuation from author names
constexpr int kPunctCommaPeriod = 0x02;     // "Family, I.N." form
constexpr int kPunctRemoveSource = 0x04;    // remove periods and commas from the source
constexpr int kPunctAddSourcePeriod = 0x08; // add periods after abbreviations and at the end
constexpr int kPunctPeriodOnly = 0x10;      // "Family I.N." form

// Page flags (OutputFormat::PageFlags).
constexpr int kStartPageOnly = 0x1;   // StartPageOnly (wins over ReformPage)
constexpr int kReformPage = 0x2;      // ReformPage

// Output flags (OutputFormat::OutputFlags).
constexpr int kOutputUntagged = 0x1;     // untagged text form (escapes, whole fields)
constexpr int kOutputWholeFields = 0x2;  // fields written whole, no author formatting
constexpr int kOutputCsvQuotes = 0x4;    // double quotes inside fields doubled

// CiteOption bits ([Text] part).
constexpr int kCiteSuperscript = 0x1;  // superscript numbers
constexpr int kCiteArranged = 0x2;     // program arranges first/middle/last
constexpr int kCiteRanges = 0x4;       // three or more consecutive numbers as a range

// ExceptionItem conditions besides the record group bits.
constexpr int kExceptionAlphabetical = 0x1000;  // alphabetical (non-Japanese) records only
constexpr int kExceptionJapanese = 0x2000;      // Japanese records only

// One output part: [Text] or [List] (and the export and print formats).
struct OutputFormat {
  int16_t Numbering = 0;       // 1 numbered / by number; digit width 1-5 while writing
  int16_t NumberOrigin = 0;    // read from definition files and kept
  int16_t NumberType = 0;      // row 0-9 of NumberStyleTable
  int16_t StartNumber = 1;     // first number, at least 1
  int16_t RecordId = 0;        // 1 = entries begin with "[#n] "
  int16_t CharPerLine = 0;     // wrap width 20-120; 0 = no wrapping
  int16_t HeadSpace = 0;       // indent of continuation lines, 0-8
  int16_t CiteType = 0;        // [Text]: row 0-6 of CiteTypeTable
  int16_t CiteOption = 0;      // [Text]: kCite* bits
  int16_t AuthorNumber = 0;    // most authors written; 0 = all
  int16_t LeadingAuthor = 0;   // authors before et al; 0 = AuthorNumber
  int16_t AuthorFlags = 0;     // kAuthor* bits
  int16_t Punctuation = 0;     // kPunct* bits
  int16_t PageFlags = 0;       // kStartPageOnly / kReformPage
  int16_t OutputFlags = 0;     // kOutput* bits
  int16_t Reserved15[2] = {};  // reserved words 15-16
  int16_t ToUpper = 0;         // bit n = field code n in capitals
  int16_t ExceptionItem[kExceptionCount + 1] = {};  // [0] reserved; 1..10 conditions
  int16_t Reserved29[5] = {};  // reserved words 29-33
  char16_t Command[kCommandUnits] = {};                                 // main template
  char16_t ExceptionCommand[kExceptionCount + 1][kCommandUnits] = {};   // [0] unused; 1..10
  char16_t FilterDll[kCommandUnits] = {};   // record plug-in name ([List] and export)
  char16_t Etal[kEtalUnits] = {};           // et-al text after Western names
  char16_t Jetal[kEtalUnits] = {};          // et-al text after Japanese names
  char16_t Separator[kEtalUnits] = {};      // between two Western names
  char16_t JSeparator[kEtalUnits] = {};     // between two Japanese names

  bool operator==(const OutputFormat&) const = default;
};

// The whole format. In the stored [Text] part the exception-template area holds
// FormatComment and the FilterDll slot holds DupRecordTemplate, so those two
// live here; Text.ExceptionCommand and Text.FilterDll are not stored.
struct CitationFormat {
  int16_t LinkWord = 0;                              // 0 = live record
  char16_t FormatName[kFormatNameUnits] = {};        // at most 49 characters
  char16_t TitleOfList[kTitleOfListUnits] = {};      // heading above the list
  int16_t SortRequired = 0;                          // 1 = list sorted by SortState keys
  int16_t SortState[kSortStateWords] = {};           // raw sort-state words (kSort* indices)
  int16_t CitationMethod = 0;                        // kMethod*
  OutputFormat Text;                                 // [Text] in-text part
  OutputFormat List;                                 // [List] list part
  char16_t FormatComment[kFormatCommentUnits] = {};  // free comment of the format
  char16_t DupRecordTemplate[kCommandUnits] = {};    // line for a record cited again

  bool operator==(const CitationFormat&) const = default;
};

// ---- slot helpers ---------------------------------------------------------

// The text of a NUL-terminated slot (never reads past the slot).
template <std::size_t N>
std::u16string_view SlotText(const char16_t (&slot)[N]) {
  std::size_t n = 0;
  while (n < N && slot[n] != 0) ++n;
  return std::u16string_view(slot, n);
}

// Bounded copy into a slot: at most N-1 units, the rest cleared.
template <std::size_t N>
void SetSlotText(char16_t (&slot)[N], std::u16string_view text) {
  std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  for (std::size_t i = 0; i < n; ++i) slot[i] = text[i];
  // A cut text never ends in half a surrogate pair: a lead surrogate copied last
  // goes too (tested in the slot, whose bounds hold n).
  if (n > 0 && n < text.size() && slot[n - 1] >= 0xD800 && slot[n - 1] <= 0xDBFF) --n;
  for (std::size_t i = n; i < N; ++i) slot[i] = 0;
}

// ---- codec ----------------------------------------------------------------

constexpr int kFormatCodecShort = -1;  // image shorter than kCitationFormatBytes

// Writes the 5,742-byte image of `format` into `out` (field by field).
void EncodeCitationFormat(const CitationFormat& format, unsigned char* out);
std::string EncodeCitationFormat(const CitationFormat& format);
// Reads an image; every text slot is NUL-terminated and every number range-checked
// (ValidateCitationFormat). Returns 0, or kFormatCodecShort.
int DecodeCitationFormat(const unsigned char* image, std::size_t size, CitationFormat& format);
// Clamps a loaded format to its tables: sort rows 0-21, NumberType 0-9, CiteType
// 0-6, CharPerLine 0 or 20-120, HeadSpace 0-8, StartNumber >= 1, citation method
// 0-2; every slot NUL-terminated. Returns the number of values changed.
int ValidateCitationFormat(CitationFormat& format);

// ---- tables ---------------------------------------------------------------

constexpr int kCiteTypeRows = 7;       // CiteTypeTable rows 0-6 (6 = own template)
constexpr int kOwnCiteType = 6;        // the row filled from the own in-text template
constexpr int kNumberStyleRows = 10;   // NumberStyleTable rows 0-9
constexpr int kFormatSortKeyRows = 22;       // rows of the sort-key table (valid Target values 0-21)

struct CiteTypeRow {
  std::u16string Label;
  std::u16string Opening;
  std::u16string Template;
  std::u16string Separator;
  std::u16string Closing;
};

struct NumberStyleRow {
  std::u16string_view Label;
  std::u16string_view Opening;
  std::u16string_view Separator;    // between in-text numbers
  std::u16string_view ListSuffix;   // after the number in the list
  std::u16string_view TextClosing;  // closing in the text
};

// The built-in NumberStyleTable row (row 0's empty strings outside 0-9).
const NumberStyleRow& GetNumberStyle(int style);
// The built-in CiteTypeTable (row 6 holds empty opening/template/closing).
const CiteTypeRow& GetBuiltInCiteType(int row);

// ---- format state ---------------------------------------------------------

struct FormatState;

constexpr int kRecentFormats = 4;  // recent list templates (settings Format1..Format4)

// The settings steps of InitCitationFormat, filled by the caller that owns the
// settings file (tests fill them with fixed values). Empty hooks leave the
// defaults in place.
struct FormatSettingsHooks {
  // Applies the recent list templates and every format key of the settings to
  // `format` (the first recent template becomes its [List] Command).
  std::function<void(FormatState& state, CitationFormat& format)> applyFormatSettings;
  // Reloads the four field split markers.
  std::function<void(FieldSplitMarkers& markers)> loadSplitMarkers;
};

// The format-wide state of a run: the current and edited formats, the working
// cite-type table, the field split markers, the recent list templates and the
// OutputDoubleByte option.
struct FormatState {
  CitationFormat CurrentFormat;
  CitationFormat EditedFormat;
  CiteTypeRow CiteTypeTable[kCiteTypeRows];
  FieldSplitMarkers SplitMarkers;
  std::u16string RecentFormatList[kRecentFormats] = {u"A: T. S,Y\\n", u"", u"", u""};
  int OutputDoubleByte = 1;  // 1 = Japanese text handled in RTF papers
  FormatSettingsHooks settings;

  FormatState();
};

// Fills a format with defaults. With a buffer: that buffer, [Text] Numbering 0,
// named "＜未定＞". Without a buffer and with settingsFlag: CurrentFormat, named
// "標準", then the settings hooks, then copied whole into EditedFormat. Without
// either: EditedFormat. Every case reloads the split markers and rebuilds the
// cite-type table (row 6 from the filled format's in-text template when its
// CiteType is 6).
void InitCitationFormat(FormatState& state, CitationFormat* buffer, int settingsFlag);
inline CitationFormat& GetCurrentFormat(FormatState& state) { return state.CurrentFormat; }
inline CitationFormat& GetEditedFormat(FormatState& state) { return state.EditedFormat; }

// The in-text template of a cite type for a kind (1 first of a group: opening +
// template + separator; 2 middle: template + separator; 4 last: template +
// closing; other: opening + template + closing), also written into
// EditedFormat's [Text] Command. Returns its length, or -1 (nothing written) for
// a row outside 0-6.
int GetCiteTypeTemplate(FormatState& state, int kind, int row, std::u16string& text);
// Splits an own in-text template into a row: a leading "(" or "[" becomes the
// opening, a trailing ")" or "]" the closing, the rest (at most 79 characters)
// the template.
void SplitOwnCiteString(FormatState& state, int row, std::u16string_view text);
// Rebuilds the working cite-type table from the built-in one and, when the
// format's CiteType is 6, splits its in-text template into row 6. Called whenever
// a format is put into use, so row 6 always belongs to the format in use.
void RebuildCiteTypeTable(FormatState& state, const CitationFormat& format);

// Number-style pieces: the opening (empty for in-text numbers unless forced), and
// the closing: the list suffix for the list, the in-text separator for the text,
// or the in-text closing when forced. A style outside 0-9 gives empty texts.
std::u16string_view GetNumberStyleOpening(int style, int inText, int forced);
std::u16string_view GetNumberStyleClosing(int style, int inText, int forced);

inline int GetOutputDoubleByte(const FormatState& state) { return state.OutputDoubleByte; }
inline void SetOutputDoubleByte(FormatState& state, int value) { state.OutputDoubleByte = value; }

}  // namespace qib
