// Constants of the citation format engine: template error codes, library limits,
// default names and texts, and formatter limits (messages are in core/messageids.h).
#pragma once

namespace qib {

// Template compiler error codes.
constexpr int kTplUnclosedBrace = -21;     // "{" without its "}"
constexpr int kTplBadTagNesting = -29;     // wrong close, tag left open, stray ">", tag at item 300
constexpr int kTplStrayBrace = -30;        // "}" outside a literal run
constexpr int kTplTooManyTags = -31;       // more than 9 tags
constexpr int kTplFieldFourTimes = -32;    // a field code used a fourth time
constexpr int kTplBadTag = -33;            // tag letter other than B, I, U, or missing ">"
constexpr int kTplRepeatedTag = -34;       // a decoration started again while open

// The format library.
constexpr char16_t kFormatFileName[] = u"Qib.fmt";           // library in the settings folder
constexpr int kFormatFileMaxBlocks = 30000;                  // library maximum
constexpr int kFormatListReserve = 100;                      // room for new formats in the list
constexpr char16_t kStandardLibraryFormatName[] = u"標準的な書式";  // the library's first format
constexpr char16_t kUndecidedFormatName[] = u"＜未定＞";       // name of a format not yet named
constexpr char16_t kCurrentFormatName[] = u"標準";             // name of the start-up format
constexpr char16_t kDefaultTitleOfList[] = u"REFERENCES";      // default TitleOfList
constexpr char16_t kDefaultListTemplate[] = u"A: T. S,Y\\n";   // default list template
constexpr char16_t kDefaultTextTemplate[] = u"(A, Y)";         // default in-text template
constexpr char16_t kDefaultEtal[] = u"et al";                  // default Etal
constexpr char16_t kDefaultJetal[] = u"その他";                 // default Jetal
constexpr char16_t kDefaultSeparator[] = u",";                 // default Separator
constexpr char16_t kDefaultJSeparator[] = u"、";               // default JSeparator

// Limits of the formatter.
constexpr int kFormattedRecordMax = 14336;   // a formatted record is cut here
constexpr int kMaxAuthorNames = 100;         // names split from an author list

}  // namespace qib
