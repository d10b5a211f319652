// The RTF output writer shared by RTF export, the RTF put on the clipboard, the
// reference list inserted into RTF papers and the previews: output fonts and their
// switch prefixes, the header and paragraph start, UTF-16 text turned into RTF
// bytes (escapes, character-class font groups, super- and subscript digits,
// Greek), the inline style tags of record texts and the typed segments a
// formatted record is cut into for RTF and printing.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "format/citationformat.h"
#include "format/formatter.h"
#include "format/template.h"
#include "storage/recordbuffer.h"
#include "platform/file.h"

namespace qib {

// Output modes of the writing functions.
constexpr int kRtfModeFile = 0;    // write to the file given
constexpr int kRtfModeString = 1;  // no file: append to the output string

// Character classes of ANSI bytes.
constexpr int kRtfClassLatin = 1;       // ASCII, and single bytes above 0x7F that are no letters
constexpr int kRtfClassDoubleByte = 4;  // a lead byte and its trail byte
constexpr int kRtfClassLetter = 8;      // a single byte above 0x7F that is a letter (half-width kana)

// Limits.
constexpr int kRtfConvertMax = 16382;  // longest text ConvertToRtfBytes converts
constexpr int kRtfSplitMax = 16383;    // a fixed split buffer's room; SplitRunsByCharClass takes any length
constexpr int kStyleRunMax = 50;       // runs ParseStyleTags yields
constexpr int kStyleTagsOpenMax = 4;   // style tags open at once
constexpr int kFormatSegmentMax = 48;  // segments of one record (a final text piece besides)

// StyleRun types.
constexpr int kStylePlain = 0;
constexpr int kStyleItalic = 2;
constexpr int kStyleBold = 4;
constexpr int kStyleUnderline = 8;
constexpr int kStyleSuper = 16;
constexpr int kStyleSub = 32;
constexpr int kStyleClosing = 128;  // added to an opening for its closing

// FormatSegment types besides the decoration codes 2, 4, 8, 130, 132, 136.
constexpr int kSegmentText = 0;
constexpr int kSegmentTab = 9;

// Default font numbers of the three classes.
inline constexpr char kRtfDefaultLatinNumber[] = "f0";
inline constexpr char kRtfDefaultMultibyteNumber[] = "f23";
inline constexpr char kRtfDefaultGreekNumber[] = "f73";
constexpr std::size_t kRtfFontNumberDigitsMax = 9;  // longer parameters are no font number

// The fonts and the output of one RTF writer. The font entries are RTF
// font-table entries as ANSI bytes (settings section RichTextFonts).
struct RtfWriterState {
  std::string latinEntry = "{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}";
  std::string greekEntry = "{\\f73\\froman\\fcharset161\\fprq2 Times New Roman Greek;}";
  std::string multibyteEntry = "{\\f23\\froman\\fcharset128\\fprq1 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}";
  int fontHeight = 12;  // points, 9..16

  // Font switch prefixes, rebuilt by BuildRtfFontPrefixes.
  std::string latinPrefix = "{\\loch\\f0 ";
  std::string multibytePrefix = "{\\loch\\af\\hich\\af\\dbch\\f23 ";
  std::string greekPrefix = "{\\loch\\af\\dbch\\af\\hich\\f73 ";

  bool greekDeclared = false;         // this output's header declared the Greek font
  std::string* outputString = nullptr;  // where mode-1 output without a file goes
  int outputDoubleByte = 1;           // the format's OutputDoubleByte option
  int lastCitation = 0;               // number of the citation last formatted ("[invalid %d]")
};

// keep 0 first re-reads the fonts and size from the settings file; then rebuilds
// the three prefixes.
void BuildRtfFontPrefixes(RtfWriterState& state, int keep, std::u16string_view settingsFile);
// The font number of a font-table entry: the parameter of the entry's own
// "\f<digits>" control word, wherever it stands among its control words (Word
// writes its theme fonts as "{\flomajor\f31500 ...", "{\fdbmajor\f31501 ...").
// Words inside the entry's nested groups are not its own. -1 when the text (after
// leading blanks) is no group or the group has no such word.
long RtfEntryFontNumber(std::string_view entry);
// The same number as RTF text ("f" + digits), or `fallback` for an entry without one.
std::string RtfFontNumber(std::string_view entry, std::string_view fallback);

// The string mode-1 output without a file is appended to (null: none).
void SetRtfOutputString(RtfWriterState& state, std::string* text);

// Writes bytes to the file, or with no file and mode 1 appends them to the output
// string. Returns the count, -1 when the file write fails.
int WriteRtfOutput(RtfWriterState& state, File* file, std::string_view bytes, int mode);
// Appends "{\rtf1\ansi {\fonttbl " + the three entries + "}" and returns the
// length appended; sets the Greek-declared flag.
int WriteRtfHeader(RtfWriterState& state, std::string& out);
// Writes `text` and then the paragraph start with the hanging and left indents
// labelWidth * 120 + 320 twips; the group is left open. count + bytes written, or -1.
int WriteRtfParagraphStart(RtfWriterState& state, File* file, std::string_view text, int count,
                           int labelWidth, int mode);
// n closing braces: n, or -1.
int WriteRtfGroupClose(RtfWriterState& state, File* file, int n, int mode);
// CR LF in the RTF file (not a break of the document): 2, or -1.
int WriteRtfLineBreak(RtfWriterState& state, File* file, int mode);

// Escapes text for RTF into `out` (replaced) and returns its length: TAB a blank,
// CR "\par " in paragraph mode else a blank (its LF skipped), braces escaped, a
// backslash doubled (before an apostrophe a blank instead), a final backslash
// dropped.
int EscapeRtfText(std::u16string_view text, std::u16string& out, bool paragraphMode);
// Converts text into RTF bytes in `out` (replaced): with convert 1 super- and
// subscript digits, Latin-1 codes and (when declared) Greek letters become RTF
// escapes first; then the text is put in the ANSI code page. Returns the byte
// count, 0 for a text longer than kRtfConvertMax.
int ConvertToRtfBytes(const RtfWriterState& state, std::u16string_view text, std::string& out, int convert);
// The class of the byte at `i` and the length of its character.
int RtfByteClass(std::string_view bytes, std::size_t i, std::size_t& length);
// Splits ANSI bytes into class runs and appends them to `out`: runs of the outer
// class (the first byte's, 8 counting as 4) unwrapped, the others as font groups.
// Returns the outer class. When the text holds a double-byte or letter run and
// OutputDoubleByte is off, "[invalid n]" is written instead and 1 returned.
int SplitRunsByCharClass(const RtfWriterState& state, std::string_view bytes, std::string& out);
// A short text (a citation's generated text) as one font group: escaped without
// paragraph mode, converted, split by character class inside the group of its
// first class. Appends to `out`; returns the bytes appended.
int AppendRtfTextGroup(const RtfWriterState& state, std::u16string_view text, std::string& out);
// Appends one run as a font group of its class; returns the bytes appended.
int WriteRtfRun(const RtfWriterState& state, std::string_view bytes, std::string& out, int cls);

// One run of a text split at style tags.
struct StyleRun {
  int type = kStylePlain;   // kStyle*; closings add kStyleClosing
  std::size_t start = 0;    // offset into the text (the tag itself for tag runs)
  std::size_t length = 0;
};
// Splits at <i> <b> <u> <sup> <sub> and their closings (any case). Returns the run
// count (at most kStyleRunMax).
int ParseStyleTags(std::u16string_view text, std::vector<StyleRun>& runs);
// Appends the RTF of a style tag type ("{\i " ... "{\sub ", "}" for a closing).
void AppendRtfStyleTag(std::string& out, int type);

// Writes text as RTF: escaped unless raw, split at style tags, each plain run as a
// font group of its first class with the other classes inside. Returns the bytes
// written, or -1 when a write fails.
int WriteRtfStyledText(RtfWriterState& state, File* file, std::u16string_view text, bool raw, int mode);

// One piece of a formatted record.
struct FormatSegment {
  int type = kSegmentText;  // kSegmentText, kSegmentTab or a decoration code
  std::u16string text;      // text, "\tab " or the decoration's RTF
};
// Cuts a record written by `items` into segments (replacing `segments`). A
// template "." after text ending in "." is dropped, as FormatRecord does. Returns
// the segment count, -1 beyond kFormatSegmentMax.
int BuildFormatSegments(const FormatterContext& context, const RecordBuffer& record, const OutputFormat& format,
                        std::vector<FormatSegment>& segments, const TemplateItem* items, int itemCount,
                        int sequence, int citation);
// Writes segments: text pieces as styled text, tabs and decorations raw. Bytes
// written, or -1.
int WriteFormatSegments(RtfWriterState& state, File* file, const std::vector<FormatSegment>& segments, int mode);

}  // namespace qib
