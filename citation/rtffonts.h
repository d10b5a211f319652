// The output fonts of RTF taken from an RTF document: its font table read into
// three tables (Latin, multibyte, Greek), the choice offered in QibSetOutputFont,
// and the chosen font-table entries and size stored in settings section
// RichTextFonts. List command 68 reads a reference document; the RTF citation
// pass reads the paper it processes.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messagebox.h"

namespace qib {

struct FolderState;
struct RtfWriterState;

// Font classes of a font-table entry.
constexpr int kRtfFontNone = 0;       // none of the three, or a vertical ("@") font
constexpr int kRtfFontLatin = 1;      // "\fcharset0"
constexpr int kRtfFontMultibyte = 2;  // the Japanese charset text
constexpr int kRtfFontGreek = 4;      // "\fcharset161"
constexpr int kRtfFontEnd = -1;       // the end of the table, or a malformed entry

constexpr int kRtfFontNameRoom = 80;        // a font name with its terminator (ANSI bytes)
constexpr int kRtfFontEntryRoom = 256;      // a font-table entry with its terminator
constexpr int kRtfFontEntryMax = 254;       // longest entry text read (fitted); longer ones are skipped
constexpr int kRtfFontTableRoom = 10;       // entries of each table
constexpr int kRtfFontsFromDocument = 9;    // entries a document may fill
constexpr int kRtfLatinEntryMax = 127;      // bytes stored of the chosen Latin entry
constexpr int kRtfMultibyteEntryMax = 255;  // of the multibyte entry
constexpr int kRtfGreekEntryMax = 127;      // of the Greek entry
constexpr int kRtfFontSizeMin = 9;          // points
constexpr int kRtfFontSizeMax = 16;
constexpr int kHelpSetOutputFont = 387;     // QibSetOutputFont
constexpr int kCommandOutputFonts = 68;     // list-window command "出力ﾌｫﾝﾄ設定(&O)..."
inline constexpr char16_t kChooseRtfFontFileTitle[] = u"参照するﾘｯﾁﾃｷｽﾄﾌｧｲﾙをｵｰﾌﾟﾝする";
inline constexpr char kJapaneseCharsetDefault[] = "\\fcharset128";

struct RtfFontEntry {
  std::string name;   // ANSI bytes, at most kRtfFontNameRoom - 1
  std::string entry;  // ANSI bytes, at most kRtfFontEntryRoom - 1
};

// The three tables of one reading, and the choices remembered between readings.
struct RtfFontTables {
  std::array<std::vector<RtfFontEntry>, 3> tables;  // Latin, multibyte, Greek
};
struct RtfFontChoices {
  std::array<int, 3> chosen = {0, 0, 0};  // the index chosen in each table
};

// The position just after "{\fonttbl", or npos.
std::size_t FindRtfFontTable(std::string_view bytes);

// Walks the entries of a font table.
class RtfFontTableCursor {
 public:
  RtfFontTableCursor(std::string_view bytes, std::size_t start, std::string_view japaneseCharset)
      : bytes_(bytes), position_(start), japanese_(japaneseCharset) {}
  // The next entry's class (kRtfFont*), its name and the entry kept for output
  // (nested groups left out); kRtfFontEnd at the end of the table or on a
  // malformed one. An entry longer than kRtfFontEntryMax even without its
  // "{\*\panose ...}" and "{\*\falt ...}" groups (FitRtfFontEntry) is passed
  // over as class 0.
  int NextRtfFontEntry(std::string& name, std::string& entry);
  // The offset of the table's closing brace once the walk has ended there;
  // npos while it has not, or when the table is cut off.
  std::size_t TableEnd() const;

 private:
  std::string_view bytes_;
  std::size_t position_;
  std::string_view japanese_;
};

// The class of an entry and its name: the entry's text up to ";" with its
// control words (parameters and delimiting blanks included) and nested groups
// left out wherever they stand, decoded, edge blanks trimmed. An entry without a
// name gives kRtfFontNone. The charset words are control words of the entry: an
// escaped backslash ("\\fcharset0") is text.
int ClassifyRtfFontEntry(std::string_view entry, std::string_view japaneseCharset, std::string& name);
// Each "\'hh" of the name becomes the byte it stands for (hex digits in either
// case); at most room - 1 bytes are kept.
void DecodeRtfFontName(std::string& name, std::size_t room);
// "\" + DoubleByteFont, or "\fcharset128" when that setting is empty.
std::string JapaneseCharsetText(std::u16string_view settingsFile);

// The entry within `room` bytes: as it is when it fits, else without its
// "{\*\panose ...}" and "{\*\falt ...}" groups; empty when it still does not fit
// or is no whole group (an entry is never cut).
std::string FitRtfFontEntry(std::string_view entry, std::size_t room);
// The room of a chosen entry of a table (Latin 0, multibyte 1, Greek 2).
std::size_t RtfFontEntryRoom(std::size_t table);

// An entry as the "\ud" table of a Word "\upr" pair writes it: the entry read
// as an RTF reader reads it (its bytes in the code page of its "\cpg" or
// "\fcharset", charset 1 or none meaning the document's ANSI code page
// `documentCodePage`; line breaks ignored; "\uN" words already there read as
// their characters, the fallback that "\ucN" counts skipped), then each
// character beyond ASCII written as a "\uN" word (N the UTF-16 code as a signed
// 16-bit number) followed by the character's bytes as its fallback, "\ucK"
// giving their count. ASCII written as a hex escape stays one; control words and
// groups stay as they stand, each word kept apart from the text after it.
std::string RtfUnicodeFontEntry(std::string_view entry, int documentCodePage = 932);

// Reads a document's font table into the tables, each entry of the three classes
// that has its own font number (RtfEntryFontNumber) and fits its class's room
// (FitRtfFontEntry); a table left empty receives the settings' font of its class
// (from `fonts`), or the program's own font of the class when that entry is no
// whole group or does not fit, and a remembered choice not below its table's size
// becomes 0. 0, or -1 after message 263 (no font table).
int ReadRtfFontTables(WindowHandle owner, std::string_view document, const RtfWriterState& fonts,
                      std::u16string_view settingsFile, RtfFontTables& tables, RtfFontChoices& choices);

// Makes the fonts that text inserted into a document refers to (Latin and
// multibyte, and Greek when the output declared it) fonts of the document's own
// table. A font the table holds (the same name and charset) takes the table's
// number; any other takes the lowest number the document names nowhere (no
// font-number word in its tables, its stylesheet or its text), and its entry
// under that number is appended to `added`, for the output's copy of the table
// (the document's own entries stay as they are). The entries and prefixes of
// `fonts` follow the numbers. Returns the offset of the table's closing brace,
// or npos when the document has no whole font table (nothing changed then).
//
// Word writes a pair of tables when a font name needs it,
// "{\upr{\fonttbl ...}{\*\ud{\fonttbl ...}}}": readers that know "\ud" read the
// second, others the first. A font that joins the first table then joins the
// second under the same number, in the second's form (RtfUnicodeFontEntry);
// `unicode` receives the offset of the second table's closing brace and those
// entries (npos and nothing for a document without such a pair).
struct UnicodeFontTableEntries {
  std::size_t tableEnd = std::string_view::npos;
  std::string added;
};
std::size_t DefineOutputFonts(std::string_view document, RtfWriterState& fonts, std::string& added,
                              UnicodeFontTableEntries* unicode = nullptr);

// What QibSetOutputFont shows and returns.
struct OutputFontDialogData {
  std::array<std::vector<std::u16string>, 3> names;  // Latin, multibyte, Greek
  std::array<int, 3> chosen = {0, 0, 0};
  int size = 12;  // points; the dialog stores a typed size only when 9 to 16
};
// 1 when OK was pressed (the choices filled in), else 0.
using OutputFontDialogHook = std::function<int(WindowHandle owner, OutputFontDialogData& data)>;

// ChooseOutputFonts: the dialog over the tables; on OK the choices are
// remembered and the chosen entries and size go into `fonts` (not yet saved).
// 1 on OK, else 0.
int ChooseOutputFonts(WindowHandle owner, const OutputFontDialogHook& dialog, const RtfFontTables& tables,
                      RtfFontChoices& choices, RtfWriterState& fonts);
// The fonts in `fonts` into the settings (RichTextFonts) and their prefixes rebuilt.
int SaveOutputFonts(std::u16string_view settingsFile, RtfWriterState& fonts);

// List command 68: a reference RTF file chosen, its font table offered, the
// choice saved. 0 when new fonts were chosen, -1 otherwise (settings unchanged).
int SetOutputFontFromRtf(WindowHandle owner, FolderState& folders, const OutputFontDialogHook& dialog,
                         RtfFontChoices& choices, RtfWriterState& fonts);

}  // namespace qib
