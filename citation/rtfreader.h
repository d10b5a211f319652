// The RTF reader of the citation pass: a small RTF parser over the bytes of a
// paper held in memory, with a stack of saved reader states per group, control
// words looked up in a keyword table, skipped destinations (font table,
// information block, pictures, "\*" destinations), raw byte runs ("\bin") and
// hexadecimal byte escapes ("\'hh"). Every byte of visible text goes to a sink,
// with the span of the RTF construct that produced it: the byte itself, or the
// whole escape ("\{", "\'7b", "\par ") from its backslash on, so that a caller
// replacing a citation mark never leaves half an escape behind.
//
// A Unicode character ("\uN", N below 0 standing for N + 65536) goes to a second
// sink when the caller gives one, as one UTF-16 unit whose span runs from its
// backslash over the fallback that follows it (the "\ucN" count of bytes, 1
// unless a "\uc" of the group or an enclosing one says otherwise; a "\'hh"
// escape is one byte); the fallback itself then reaches no sink. Without that
// sink "\uN" is passed over like any property word and the fallback is read as
// text.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace qib {

// ParseRtf results.
constexpr int kRtfParseOk = 0;
constexpr int kRtfParseBad = -1;        // unbalanced groups, a bad hex digit, or the sink stopped
constexpr int kRtfParseNoMemory = -2;   // a saved state could not be had
constexpr int kRtfParseBadTable = -5;   // an inconsistent keyword-table entry
constexpr int kRtfParseEndInWord = -7;  // the paper ends inside a control word

constexpr int kRtfKeywordLetters = 31;  // letters of a control word kept (more are read and dropped)
constexpr int kRtfParameterDigits = 19; // digits of a parameter kept (more are read and dropped)
constexpr int kRtfSymbolCount = 77;     // entries of RtfSymbolTable

// Keyword kinds of the table.
enum class RtfKind { kCharacter, kDestination, kProperty, kSpecial };

// The properties the property keywords fill; nothing outside the reader uses them.
enum RtfProperty : int {
  kRtfPropBold, kRtfPropUnderline, kRtfPropItalic,                       // character
  kRtfPropLeftIndent, kRtfPropRightIndent, kRtfPropFirstIndent,          // paragraph
  kRtfPropJustification,
  kRtfPropColumns, kRtfPropSectionBreak, kRtfPropPageNumberX,            // section
  kRtfPropPageNumberY, kRtfPropPageNumberFormat,
  kRtfPropPaperWidth, kRtfPropPaperHeight, kRtfPropMarginLeft,           // document
  kRtfPropMarginRight, kRtfPropMarginTop, kRtfPropMarginBottom, kRtfPropPageNumberStart,
  kRtfPropFacingPages, kRtfPropLandscape,
  kRtfPropCount
};

// Special keywords.
constexpr int kRtfSpecialBin = 0;
constexpr int kRtfSpecialSkipDestination = 1;  // "\*"
constexpr int kRtfSpecialHex = 2;              // "\'"

struct RtfSymbol {
  const char* keyword;
  int defaultValue;
  bool useDefault;  // the table value even when the word has a parameter
  RtfKind kind;
  int index;        // character, property or special
};
extern const std::array<RtfSymbol, kRtfSymbolCount> RtfSymbolTable;

// Receives one visible byte and the span [start, end) of the construct that
// produced it; a non-zero answer stops the parse.
using RtfCharSink = std::function<int(unsigned char byte, int64_t start, int64_t end)>;
// Receives one "\uN" character as a UTF-16 unit and the span [start, end) of
// the word with its fallback; a non-zero answer stops the parse.
using RtfUnicodeSink = std::function<int(char16_t unit, int64_t start, int64_t end)>;

constexpr int kRtfUnicodeFallbackBytes = 1;  // "\uc" in force before any is read

class RtfReader {
 public:
  RtfReader() = default;
  RtfReader(std::string_view paper, RtfCharSink sink, RtfUnicodeSink unicode = {}) {
    ResetRtfReader(paper, std::move(sink), std::move(unicode));
  }

  // The reader at the start of `paper`, every state cleared.
  void ResetRtfReader(std::string_view paper, RtfCharSink sink, RtfUnicodeSink unicode = {});
  // step 1: the next byte (-1 at the end); step <= 0: steps back one byte and
  // returns it (-1 before the start). 0 or -1.
  int ReadRtfByte(unsigned char& out, int step);
  // Reads the paper to its end; the results above.
  int ParseRtf();

  int PushRtfState();
  int PopRtfState();
  int ParseRtfKeyword();
  int TranslateRtfKeyword(std::string_view keyword, int parameter, bool hasParameter);
  // One byte for the sink, with its construct's span. 0, or -1 when the sink stopped.
  int ParseRtfChar(unsigned char byte, int64_t start, int64_t end);
  // A "\uN" word just read: its fallback is passed over and the unit goes to the
  // Unicode sink with the span of both. 0, or -1 when the sink stopped.
  int ParseRtfUnicode(char16_t unit);

  // Bytes consumed so far.
  int64_t position() const { return position_; }
  int depth() const { return depth_; }

 private:
  struct Properties {
    std::array<int, kRtfPropCount> values{};
  };
  struct SavedState {
    Properties properties;
    int destination = 0;
    int internal = 0;
    int fallbackBytes = kRtfUnicodeFallbackBytes;
  };
  enum Internal { kNormal = 0, kRawBytes = 1, kHex = 2 };

  std::string_view paper_;
  RtfCharSink sink_;
  RtfUnicodeSink unicode_;
  int64_t position_ = 0;
  int internal_ = kNormal;
  int64_t rawCount_ = 0;
  int hexValue_ = 0;
  int hexDigits_ = 2;
  int64_t hexStart_ = 0;      // the backslash of the "\'" being read
  int64_t keywordStart_ = 0;  // the backslash of the control word being read
  int depth_ = 0;
  int destination_ = 0;       // 0 normal, 1 skip
  bool skipUnknown_ = false;  // "\*" seen: an unknown destination is skipped
  int fallbackBytes_ = kRtfUnicodeFallbackBytes;  // "\ucN": fallback bytes after "\uN"
  Properties properties_;
  std::vector<SavedState> stack_;
};

// The position of the paper's last closing brace (its offset + 1), 0 when there
// is none. The reference list goes in front of it.
int64_t FindRtfListPoint(std::string_view paper);

}  // namespace qib
