// The MEDLINE record parser: turns the text of one record of the literature
// service's tagged format (a four-character tag padded with blanks and a hyphen in
// columns 1 to 5, continuation lines indented by blanks, records separated by an
// empty line) into the fields of a byte PluginRecord, by the user's options.
// Replies are UTF-8; every cut keeps whole UTF-8 sequences.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/common/qib_plugin.h"

namespace qib::lit {

// Option bits shared by both plug-ins (the look-up plug-in adds bits 8 to 12).
constexpr uint32_t kUseFullAuthor = 1u << 0;       // FAU names in place of AU
constexpr uint32_t kIssueInParenthesis = 1u << 1;  // "(issue)" in the Source
constexpr uint32_t kAffiliationToMemo = 1u << 2;   // AD to Memo
constexpr uint32_t kPmidToUid = 1u << 3;           // PMID to UID
constexpr uint32_t kMeshToKeywords = 1u << 4;      // MH to Keywords
constexpr uint32_t kRemoveInitialSpace = 1u << 5;  // "J A" -> "JA"
constexpr uint32_t kAddInitialPeriod = 1u << 6;    // "J A" -> "J. A."
constexpr uint32_t kFullNameToInitial = 1u << 7;   // "John" -> "J"
constexpr uint32_t kNameOptionBits = kRemoveInitialSpace | kAddInitialPeriod | kFullNameToInitial;

// Tag slots of the line-prefix table (0 none, 18 a continuation line).
constexpr int kSlotAuthor = 1;        // "AU  -"
constexpr int kSlotTitle = 2;         // "TI  -"
constexpr int kSlotSource = 3;        // "SO  -"
constexpr int kSlotDate = 4;          // "DP  -"
constexpr int kSlotMesh = 5;          // "MH  -"
constexpr int kSlotAbstract = 6;      // "AB  -"
constexpr int kSlotAffiliation = 10;  // "AD  -"
constexpr int kSlotPmid = 12;         // "PMID-"
constexpr int kSlotJournal = 13;      // "TA  -"
constexpr int kSlotVolume = 14;       // "VI  -"
constexpr int kSlotIssue = 15;        // "IP  -"
constexpr int kSlotPages = 16;        // "PG  -"
constexpr int kSlotFullAuthor = 17;   // "FAU -"
constexpr int kSlotContinuation = 18;
constexpr int kMedlineSlotCount = 17;

constexpr size_t kSourcePartRoom = 256;    // journal, volume, issue and pages buffers
constexpr size_t kFullAuthorListRoom = 1000;
constexpr size_t kFullAuthorNameRoom = 336;
constexpr size_t kLongNameBytes = 256;     // names this long are taken as they are

// The parser's option word from the option boxes: the three name options count
// only with the full-author option.
struct ParserOptionBoxes {
  bool fullAuthor, removeSpace, addPeriod, toInitial, issue, mesh, affiliation, pmid;
};
uint32_t ComposeParserOptions(const ParserOptionBoxes& boxes);

// One parser per plug-in, alive while a record is read.
struct MedlineParserState {
  uint32_t options = 0;
  bool inRecord = false;
  int slot = 0;
  std::string fullAuthors;
  int nameCount = 0;
  std::string journal, volume, issue, pages;
};

// The largest length <= maxBytes (and <= text.size()) that ends on a UTF-8
// character boundary.
size_t Utf8CutLength(std::string_view text, size_t maxBytes);

// Byte record helpers: the field's text as a view (up to its length, or its
// terminator when the length is not positive), and a bounded store.
std::string_view NarrowFieldText(const PluginRecord& record, int field);
// Copies text into the field (room = capacity, terminator included, whole UTF-8
// sequences) and sets the length; returns the bytes stored.
int SetNarrowField(PluginRecord& record, int field, std::string_view text);

// Appends the separator and as much of the value as the field has room for
// (nothing when the separator does not fit); returns the value's bytes taken.
int AppendNarrowField(PluginRecord& record, int field, std::string_view separator, std::string_view value);

// Runs the record's lines through ParseMedlineLine until one completes a record
// (1), then an empty line closes an open one. Text after the last line feed is read.
int ParseMedlineRecord(MedlineParserState& state, std::string_view text, PluginRecord& record);
// One line without its line feed (a carriage return ends it). 1 when it closed a
// record with at least one stored field, else 0.
int ParseMedlineLine(MedlineParserState& state, std::string_view line, PluginRecord& record);
// The slot 1..17 of a tag line, 18 for a continuation of the current tag, 0 otherwise.
int ClassifyMedlineLine(std::string_view line, int currentSlot);
void StoreMedlineField(MedlineParserState& state, PluginRecord& record, std::string_view value, int slot,
                       bool continuation);
// The name reformatted by the name options (cut at 335 bytes).
std::string FormatFullAuthor(uint32_t options, std::string_view name);
// Adds a formatted full name to the state's list.
void AddFullAuthor(MedlineParserState& state, std::string_view name);
void ComposeMedlineSource(MedlineParserState& state, PluginRecord& record);
// "123-9; 140" -> "123-129"; "S12-S15" stays.
std::string ExpandMedlinePageRange(std::string_view pages);

}  // namespace qib::lit
