// The record output formatter: one record written as text under an OutputFormat
// and a compiled template — field parts, author lists and name forms, Source
// punctuation and page numbers, capitals, decoration tags, untagged escaping —
// plus the text-tag table, the list pieces (labels, title, line heads, duplicate
// lines, field-name header), the structured record of write plug-ins and the
// choice of exception format.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "format/citationformat.h"
#include "format/template.h"
#include "storage/recordbuffer.h"
#include "core/splitmarkers.h"

namespace qib {

// ---- text tags ------------------------------------------------------------

constexpr int kTextTagSlots = 22;   // slots of the TextTagTable
constexpr int kTextTagUnits = 64;   // units per slot (63 characters + NUL)

// TextTagTable slots (settings keys of section TextTagString).
constexpr int kTagNewline = 0;          // Newline: before a line break of a list entry
constexpr int kTagTab = 1;              // Tab: in place of a tab item in list mode
constexpr int kTagItalicStart = 2;      // ItalicStart
constexpr int kTagBoldStart = 3;        // BoldStart
constexpr int kTagUdlineStart = 4;      // UdlineStart
constexpr int kTagItalicEnd = 5;        // ItalicEnd
constexpr int kTagBoldEnd = 6;          // BoldEnd
constexpr int kTagUdlineEnd = 7;        // UdlineEnd
constexpr int kTagSuperScriptStart = 8; // SuperScriptStart
constexpr int kTagSuperScriptEnd = 9;   // SuperScriptEnd
constexpr int kTagSubScriptStart = 10;  // subscript start (LaTeX defaults only)
constexpr int kTagSubScriptEnd = 11;    // subscript end (LaTeX defaults only)
constexpr int kTagTitleHeader = 12;     // TitleHeader
constexpr int kTagTitleFooter = 13;     // TitleFooter
constexpr int kTagListHeader = 14;      // ListHeader
constexpr int kTagListFooter = 15;      // ListFooter
constexpr int kTagNumberHeader = 16;    // NumberHeader
constexpr int kTagNumberFooter = 17;    // NumberFooter
constexpr int kTagReferenceHeader = 18; // ReferenceHeader
constexpr int kTagReferenceFooter = 19; // ReferenceFooter
constexpr int kTagCitationMarker = 20;  // CitationMarker
constexpr int kTagListMarker = 21;      // ListMarker

// The output tags of one output run; an empty slot writes no tag.
struct TextTagTable {
  char16_t Tags[kTextTagSlots][kTextTagUnits] = {};
  int32_t ListMarkerErase = 0;  // 1 = the list marker is removed from the paper

  std::u16string_view Get(int slot) const;
  void Set(int slot, std::u16string_view text);
};

// One entry of an author plan.
struct AuthorPlanEntry {
  enum Kind : uint8_t { kName, kJoiner, kEtal } kind = kName;
  bool japanese = false;
  int name = 0;  // index into the names for kName
};

// The formatter's work texts (the two 32 KB work texts of a record's output):
// what they hold means nothing between records, only the room they have grown
// is kept, so that formatting a run of records allocates nothing per record.
struct FormatterWork {
  std::u16string field;      // the written form of one field
  std::u16string source;     // the Source on its way to its written form
  std::u16string names;      // the authors, split into names in place
  std::u16string name;       // one name on its way to its written form
  std::vector<std::u16string_view> nameList;  // the names, into `names`
  std::vector<uint8_t> nameJapanese;          // 1 for a name holding a Japanese character
  bool plainNames = false;                    // the names hold no quotation mark
  std::vector<AuthorPlanEntry> plan;
};

// The state of one output (a reference list, an export, a preview): its own tag
// table, its compiled templates, the number-label pattern and the formatter's
// work texts.
struct OutputState {
  TextTagTable Tags;
  CompiledTemplates Templates;
  std::u16string NumberLabelPattern;  // opening + "%d" or "%Nd" + closing
  mutable FormatterWork Work;         // reused by every FormatRecord of this output
};

// The text tags as the settings file's section TextTagString gives them (the
// subscript slots, which have no key, empty); no settings file leaves every slot
// empty. Every output that writes formatted text loads it before its run.
void LoadTextTagTable(std::u16string_view settingsFile, TextTagTable& tags);
inline const TextTagTable& GetTextTagTable(const OutputState& output) { return output.Tags; }

// ---- the formatter --------------------------------------------------------

// What the formatter needs besides the format: the split markers, the group
// names for the Group field and the owner of its messages.
struct FormatterContext {
  const FieldSplitMarkers* markers = nullptr;  // nullptr: the default markers
  const GroupNameTable* groups = nullptr;      // nullptr: the built-in names
  WindowHandle owner = nullptr;
};

// Appends the record written by the items to `output` (which may already hold a
// label) and returns the output's length, cut at 14,336 characters. List mode
// makes tab and new-line items use the tags; LaTeX mode only changes the "&"
// joiner of author lists.
int FormatRecord(const FormatterContext& context, const OutputState& output, const RecordBuffer& record,
                 const OutputFormat& format, std::u16string& text, const TemplateItem* items, int itemCount,
                 int sequence, int citation, bool listMode, bool latexMode);

// One field as the format writes it, into `work`; returns its length. Part 0 or
// 1024 the whole field, 2/4/8 the first/second/third part.
int GetFieldOutputText(const FormatterContext& context, const RecordBuffer& record,
                       const OutputFormat& format, std::u16string& work, int part, int field, bool latexMode);

// The exception slot (1-10) for a record: the first whose condition applies to the
// record's flags and whose template compiled to at least one item; 0 (the main
// template) when none.
int ChooseExceptionFormat(const OutputFormat& format, const CompiledTemplates& templates, int recordFlags);

// ---- author lists and name forms -------------------------------------------

// Splits the authors (first part at the authors' marker) into at most 100 names
// and plans what is written. Returns the plan length.
int PlanAuthorList(std::u16string_view authors, std::u16string_view authorMarker,
                   std::vector<std::u16string>& names, std::vector<AuthorPlanEntry>& plan, int authorNumber,
                   int leadingAuthor);
// Appends the author list of `authors` as the format writes it.
void WriteAuthorList(std::u16string_view authors, std::u16string_view authorMarker, const OutputFormat& format,
                     bool latexMode, std::u16string& out);

void NormalizeAuthorSpacing(std::u16string& name, bool initials, bool addSpace);
// 1 for a name in double quotes (left alone), else 0.
int ApplyAuthorNameForm(std::u16string& name, int punctuation);
void ReverseAuthorName(std::u16string& name, int index, int authorFlags);
void KeepFamilyName(std::u16string& name);
// Appends the name; wide spaces become blanks and a blank after a Japanese
// character or a blank of the output is dropped.
void RemoveAuthorSpaces(std::u16string_view name, std::u16string& out);

// ---- Source forms ---------------------------------------------------------

void ApplySourcePunctuation(std::u16string& text, int punctuation);
void CutToStartPage(std::u16string& text, bool sourceMode);
void CompressPageRange(std::u16string& text, bool sourceMode);

// Upper-cases the text and collapses runs of blanks into one.
void UpperCaseCollapsed(std::u16string& text);

// ---- list pieces ----------------------------------------------------------

// Builds the number-label pattern into output.NumberLabelPattern and returns it:
// opening + "%d" (or "%1d".."%5d" for a width of 1-5) + closing.
std::u16string_view PrepareNumberLabel(OutputState& output, const OutputFormat& format, int width,
                                       int openingFlag, int closingFlag, int rangeStartFlag);
// Fills a label pattern with a number ("%d" and "%Nd" only; nothing else is read).
std::u16string FillNumberPattern(std::u16string_view pattern, int number);
// Appends the label of number StartNumber + n - 1 when the format is numbered.
void FormatNumberLabel(const OutputState& output, const OutputFormat& format, std::u16string& out, int n);
void FormatSuperscriptNumber(const TextTagTable& tags, std::u16string_view number, std::u16string& out);
void FormatListTitle(const TextTagTable& tags, std::u16string_view title, std::u16string& out, bool tagMode);
// authorYear may be empty (none).
void FormatEntryLabel(const TextTagTable& tags, std::u16string_view number, std::u16string& out,
                      std::u16string_view authorYear, bool tagMode, int bracketFlag);
void FormatListBegin(const TextTagTable& tags, std::u16string& out, bool tagMode, std::u16string_view widestLabel);
void FormatListEnd(const TextTagTable& tags, std::u16string& out, bool tagMode);
void FormatLineHead(const TextTagTable& tags, std::u16string& out, int flag);
// Appends the tag text of decoration code 2, 4, 8, 130, 132 or 136.
void AppendDecorationTag(const TextTagTable& tags, std::u16string& out, int code);
// The template with its first "#" replaced by "%d".
void ExpandNumberMark(std::u16string_view templ, std::u16string& out);
// Appends the duplicate-record line: the template with its first "#" (or, for an
// expanded template, its first "%d") replaced by the number, then CR LF. The
// template is never used as a format. -1 for an empty template, else 0.
int FormatDuplicateRecordLine(std::u16string_view templ, std::u16string& out, int number);
// Appends the field-name header of the main list slot's first itemCount items;
// returns the length written.
int FormatFieldNameHeader(const OutputState& output, std::u16string& out, int itemCount);

// ---- structured record ----------------------------------------------------

// The parsed form of one record handed to write plug-ins (8,188 bytes; the
// offsets are fixed, see the static_asserts in formatter.cpp).
struct StructuredRecord {
  int32_t AuthorCount;          // 0: names in the first part of Author(s)
  char16_t RecordId[80];        // 4: "title:number"
  char16_t Authors[1000];       // 164
  char16_t Editors[256];        // 2164
  char16_t ListNames[200];      // 2676
  char16_t Title[500];          // 3076
  char16_t BookTitle[256];      // 4076
  char16_t Journal[400];        // 4588
  char16_t Volume[80];          // 5388
  char16_t Issue[80];           // 5548
  char16_t Pages[80];           // 5708
  char16_t Location[80];        // 5868
  char16_t Bracket[80];         // 6028
  char16_t Links[1000];         // 6188
};
constexpr std::size_t kStructuredRecordBytes = 8188;

// Fills `record` (zeroed first) from a record; `sourceText` receives the first
// part of the Source. Returns 1 when the Source has a second part, else 0.
int BuildStructuredRecord(const FormatterContext& context, std::u16string_view databaseTitle,
                          const RecordBuffer& buffer, int recordNumber, StructuredRecord& record,
                          std::u16string& sourceText);

}  // namespace qib
