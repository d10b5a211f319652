// Citation marks in a paper and their numbering: the character machines that
// recognise marks in plain text ("#12", "[#12 Smith, 1990]", "[<Title>#12 ...]"),
// in the ANSI bytes of an RTF paper, and in LaTeX ("\cite{Title:12, UID}"); the
// CitationEntry each reference becomes; the cited-record table with its group
// starts; and the numbering, group sorting and ranges of the references.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/citationformat.h"
#include "storage/sortstate.h"
#include "platform/messagebox.h"
#include "retrieval/ddeservice.h"

namespace qib {

struct DatabaseState;
struct RecordList;

// ---- entry flags ----------------------------------------------------------
constexpr int kCiteFlagFound = 0x0001;       // found in its database
constexpr int kCiteFlagRepeat = 0x0002;      // cited before, not listed again
constexpr int kCiteFlagListedAgain = 0x0004; // cited before and listed again (DuplicatedCitation)
constexpr int kCiteFlagUnresolved = 0x0008;  // "?"
constexpr int kCiteFlagEscape = 0x0010;      // the mark "##"
constexpr int kCiteFlagOutOfRange = 0x0020;  // number out of range
constexpr int kCiteFlagNotInList = 0x0040;   // record not in the current list
constexpr int kCiteFlagGroupFirst = 0x0080;  // first reference of a group
constexpr int kCiteFlagGroupLast = 0x0100;   // last reference of a group
constexpr int kCiteFlagRangeFirst = 0x0200;  // first number of a range
constexpr int kCiteFlagRangeMiddle = 0x0400; // inner number of a range
constexpr int kCiteFlagRangeLast = 0x0800;   // last number of a range
constexpr int kCiteFlagTerminator = 0x1000;  // the entry after the last one
constexpr int kCiteFlagCited = 0x000F;       // any of found, repeat, listed again, unresolved
constexpr int kCiteFlagEscapeEntry = kCiteFlagEscape | kCiteFlagGroupFirst;

constexpr int kCitedSlotShift = 16;          // id = slot << 16 | record
constexpr int kUnresolvedTaken = 0xFFFF;     // record part of a "?" id once numbered
constexpr int kLinkedFileSlots = 16;         // databases one run may cite
constexpr int kMaxMarkNameUnits = 257;       // a database name in a mark
constexpr int kMaxTexKeyUnits = 255;         // a LaTeX key, blanks before it included
constexpr int kParseNotText = -2;            // a parser's stop that no message told: the paper is no text
constexpr int kMaxTexCommandUnits = 31;      // the cite command's marker
constexpr int kTextMarkDigits = 6;           // digits of a plain-text or LaTeX number
constexpr int kRtfMarkDigits = 5;            // digits of an RTF number
constexpr int kWrittenNumberLimit = 32767;   // written numbers at or above it are kept as 0
constexpr int kMinGroupSort = 2;             // groups SortCitationGroupNumbers orders:
constexpr int kMaxGroupSort = 99;            //   2 to 99 entries

// One recognised reference. Positions are offsets in the paper's reading units
// (bytes of an ANSI paper, UTF-16 units of a UTF-16 paper, counting its
// byte-order mark): `start` is the offset of the mark's first unit, `end` the
// offset just past its last unit.
struct CitationEntry {
  int64_t start = 0;
  int64_t end = 0;
  int slot = 0;
  int record = 0;
  int flags = 0;
  int text = -1;  // index of the mark's copy in CitationTables::texts (-1: none)
};

// ---- cited databases ------------------------------------------------------

// The databases cited by one run: slot 0 is the open database; slots 1..15 are
// databases other running instances hold open, each reached through its own
// conversation with that instance (retrieval/ddeservice.h). Ids of the
// cited-record table carry the slot in their high 16 bits.
struct LinkedFileTable {
  LinkedFileTable() = default;
  ~LinkedFileTable();
  LinkedFileTable(const LinkedFileTable&) = delete;
  LinkedFileTable& operator=(const LinkedFileTable&) = delete;

  std::u16string titles[kLinkedFileSlots];
  int counts[kLinkedFileSlots] = {};
  std::unique_ptr<DdeConversation> conversations[kLinkedFileSlots];  // slot 0: none
  int used = 0;
  std::u16string folder;  // the open database's folder, where started databases are found
};

// Binds the table (GetBoundLinkedFileTable), clears every slot and fills slot 0
// from the open database; returns its record count.
int InitLinkedFileTable(const DatabaseState& database, LinkedFileTable& table);
// The table of the run in progress, or null.
const LinkedFileTable* GetBoundLinkedFileTable();
// The slot of a database title (ignoring case); a title met for the first time
// is reached through the instance that has it open, else an instance is started
// on folder/Title.qib and waited for. -1 when it cannot be reached (also for a
// title that is not a plain file title), -2 when every slot is in use.
int OpenLinkedFile(WindowHandle owner, LinkedFileTable& table, std::u16string_view title);
// Connects slot `slot` to the instance whose open file has that title and takes
// the record count it reports. 0 or -1.
int ConnectLinkedFile(LinkedFileTable& table, int slot, std::u16string_view title);
// Starts an instance on folder/Title.qib (exact name or the unique case-
// insensitive match; it must be a non-empty database). The started database's
// blocks in use, or -1 when nothing was started.
int StartInstanceForFile(const LinkedFileTable& table, std::u16string_view title);
// Ends the conversations of slots 1 .. used - 1; the titles stay.
void DisconnectLinkedFiles(LinkedFileTable& table);
// How long OpenLinkedFile waits for a started instance, in milliseconds (about
// one second; tests may lengthen it). Returns the previous value.
int SetLinkedFileWaitMs(int milliseconds);
// n = -1: slots in use; 1 <= n <= used: the title of slot n - 1 into `out`, 0;
// else -1.
int GetLinkedFileName(const LinkedFileTable& table, std::u16string& out, int n);
// The record count of a slot (0 outside the slots in use).
int GetLinkedFileRecordCount(const LinkedFileTable& table, const RecordList& list, int slot);
// Slot 0: the list position of record n (0 when not listed). Other slots: n when
// 1 <= n <= their count and the other instance holds record n live, 0 when it is
// out of range or deleted there, -1 when the other instance does not deliver it.
int MapCitationNumber(const LinkedFileTable& table, const RecordList& list, int slot, int n);

// The record whose UID is `key` ("!UID" + key, sanitised and cut as the index
// keeps it); 0 for an empty key, no index or no such key; -1 when the index
// holds no UID keys.
int FindRecordByUid(DatabaseState& database, std::u16string_view key);

// ---- the cited-record table -------------------------------------------------

// In the copy of an RTF mark every unit is an ANSI byte, except that a character
// the paper wrote as a Unicode word is this tag followed by its UTF-16 unit.
constexpr char16_t kRtfUnicodeTag = 0xFFFF;
// The text of an RTF mark's copy: its ANSI bytes decoded, its Unicode
// characters as themselves.
std::u16string DecodeRtfCopy(std::u16string_view units);

struct CitationTables {
  std::vector<CitationEntry> entries;      // paper order, then the terminator
  std::vector<std::u16string> texts;       // the marks as written (RTF: see kRtfUnicodeTag)
  std::vector<int32_t> ids;                // 1-based: slot << 16 | record
  std::vector<int> firstText;              // 1-based: entry whose text first cited ids[i]
  std::vector<int> groupStarts;            // 1-based: table size when group g + 1 began
  int records = 0;                         // ids in the table
  int groups = 0;                          // groups counted from the second one
  int errors = 0;                          // out-of-range and not-in-list references
  int copiedUnits = 0;                     // units of every text copy (counting pass)
  int limit = -1;                          // entries the collecting pass may register (-1: any)
  std::unordered_map<int32_t, int> firstPosition;  // id -> first position in ids
  std::size_t unresolvedCursor = 1;        // ids before it hold no unnumbered "?"

  void Clear();
  // Empties the tables for the collecting pass, keeping what the counting pass
  // measured (copiedUnits and limit) and reserving room for that many entries.
  void BeginCollectingPass();
  std::u16string_view FirstCitationText(int i) const;  // the mark that first cited ids[i]
  std::u16string_view EntryText(const CitationEntry& entry) const;
};

// 1-based position of the id (slot, record) in the table, or `given` when above
// 0; 0 when absent. Record 0 takes the first "?" id still unnumbered and marks
// it, so successive "?" references get successive numbers.
int FindCitedRecordIndex(CitationTables& tables, int slot, int record, int given);

// ---- the character machines -------------------------------------------------

// What the machines ask of their run.
struct CitationParserContext {
  WindowHandle owner = nullptr;
  DatabaseState* database = nullptr;
  LinkedFileTable* linked = nullptr;
  const CitationFormat* format = nullptr;
  char16_t open = u'[';               // citation brackets
  char16_t close = u']';
  std::u16string citeCommand = u"\\cite{";  // LaTeX: "\" + marker + "{"
};

// The parser of one pass over a paper. Pass 0 counts, pass 1 collects (opens
// cited databases, registers references in the cited-record table, shows the
// unresolved-sort message).
// Whether a bracket mark (its text from the opening bracket) lets through, in
// the text its bracket ignores after its references, something that reads as
// another mark: an opening bracket, or "#" followed by a digit ("[#1 never
// closed. [#2]" or "[#4, #5]"). Such text is still ignored, as the grammar says.
bool BracketMarkIgnoresAMark(std::u16string_view mark, char16_t open, char16_t close);

class CitationParser {
 public:
  CitationParser(CitationParserContext& context, CitationTables& tables, int pass);

  // The plain-text machine: one UTF-16 character read from [start, end).
  // 0, or -1 to stop the pass (its message already shown).
  int ParsePlainTextCitationChar(char16_t c, int64_t start, int64_t end);
  // The LaTeX machine; kParseNotText for a key too long to be one.
  int ParseLatexCitationChar(char16_t c, int64_t start, int64_t end);
  // The RTF machine over ANSI bytes: a lead byte is held and the pair handled
  // as one ordinary character.
  int ScanCitationChar(unsigned char byte, int64_t start, int64_t end);
  // The RTF machine fed a character the paper writes as a Unicode word: one
  // character of the mark's text (a held lead byte is taken alone first); its
  // copy holds it as kRtfUnicodeTag followed by the unit.
  int ScanCitationUnicode(char16_t unit, int64_t start, int64_t end);

  // Ends the paper: a bare mark whose number reaches the end is registered, a
  // held lead byte is taken alone. 0 or -1.
  int Finish(int64_t end);

  int entryCount() const { return entryCount_; }

 private:
  enum class Mode { kIdle, kBracketOpen, kName, kAfterName, kNumber, kBracketRest,
                    kTexMatch, kTexOption, kTexKeys, kTexSkipKey };

  int Plain(char32_t c, std::u16string_view units, int64_t start, int64_t end, int maxDigits);
  int PlainIdle(char32_t c, std::u16string_view units, int64_t start, bool groupCheck);
  int EndNumber(char32_t c, std::u16string_view units, int64_t start, int64_t end, int maxDigits);
  int ResolveNumber(int slot, int n, int& record);
  int NameDone();
  void AddFlagsForGroup(int& flags);
  void RegisterCitation(bool bare);
  void Append(std::u16string_view units);
  void StartEntry(int64_t start, std::u16string_view units, int slot);
  int TexKeyDone(int64_t end);
  void Forget();

  CitationParserContext& context_;
  CitationTables& tables_;
  int pass_;
  Mode mode_ = Mode::kIdle;
  bool inBracket_ = false;
  bool noReference_ = false;  // an overflowing bracket mark: copied unchanged
  bool haveEntry_ = false;    // a reference waits for the bracket's end
  int digits_ = 0;
  int value_ = 0;
  int slot_ = 0;              // sticky slot of bare marks
  int groupCounter_ = 0;
  int entryCount_ = 0;
  bool rtf_ = false;            // fed ANSI bytes (copies and names hold bytes)
  unsigned char leadByte_ = 0;  // RTF: a held lead byte
  int64_t leadStart_ = 0;
  std::u16string name_;
  CitationEntry entry_;
  std::u16string copy_;       // the mark's copy being read
  // LaTeX
  std::size_t match_ = 0;
  std::u16string key_;
  std::size_t keyColonAt_ = std::u16string::npos;
  int keySlot_ = 0;
  int keyUnits_ = 0;          // units of the key with the blanks before it
  int64_t keyStart_ = 0;
  bool firstKey_ = true;
};

// ---- numbering ----------------------------------------------------------------

// Sorts ids[1..n] of the cited-record table with the sort state's keys; 0 with
// the state's list-sorted word set on success.
using CitedSortFunction = std::function<int(std::span<int32_t> ids, SortState& sort)>;

// The numbering after the collecting pass: the terminator, the optional sort
// (message 78 on failure, -1), the group marks and ranges. `sort` sorts ids[1..n]
// with the format's keys and returns 0 with sort.listSorted set on success.
int NumberCitations(WindowHandle owner, CitationTables& tables, CitationFormat& format, SortState& sortState,
                    const CitedSortFunction& sort);
// Orders one group (entries [first, first + count)) by number and marks ranges
// when CiteOption has bit 2; groups outside 2-99 entries and groups holding an
// entry that is neither found nor a repeat are left as they are. Returns count.
int SortCitationGroupNumbers(CitationTables& tables, int first, int count, int citeOption, int method);

// Separators between the marks of one group.
bool IsCitationSeparator(char32_t c);
bool IsRtfCitationSeparator(unsigned char c);

// The format's embedded sort words and the SortState the sort takes.
SortState SortStateFromFormat(const CitationFormat& format);
void SortStateToFormat(const SortState& state, CitationFormat& format);

}  // namespace qib
