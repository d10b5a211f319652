// Citation marks and their numbering: the plain-text, RTF-byte and LaTeX
// machines, registration in the cited-record table, the cited databases and the
// numbering, group sorting and ranges of the references.
#include "citation/citationmarks.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "storage/database.h"
#include "storage/dupkey.h"
#include "storage/keyindex.h"
#include "core/messages.h"
#include "storage/recordlist.h"
#include "platform/codepage.h"
#include "platform/collate.h"
#include "platform/file.h"
#include "platform/ipc.h"
#include "platform/spawn.h"

namespace qib {

// ---- cited databases --------------------------------------------------------

namespace {

// The table last passed to InitLinkedFileTable. Its destructor clears this pointer, so
// GetBoundLinkedFileTable returns null once that table is gone.
const LinkedFileTable* g_boundTable = nullptr;
// How long OpenLinkedFile waits for a started instance to answer. SetLinkedFileWaitMs changes it.
int g_linkedWaitMs = 1000;
constexpr int kLinkedTitleUnits = 255;   // a slot's title
constexpr int kOwnTitleUnits = 254;      // slot 0's title

// A title from a paper names a file only when it is a plain title: usable as a
// database title and free of wildcard characters.
bool IsPlainTitle(std::u16string_view title) {
  // Rejects titles that are empty, longer than 255 units, not usable as a title, or containing '*'
  // or '?'.
  return !title.empty() && title.size() <= kLinkedTitleUnits && IsUsableTitle(title) &&
         title.find_first_of(u"*?") == std::u16string_view::npos;
}

}  // namespace

LinkedFileTable::~LinkedFileTable() {
  if (g_boundTable == this) g_boundTable = nullptr;
}

// Empties every slot, then makes slot 0 this database. Its title is cut to 254 units, its count is
// its record total, and its folder is kept for StartInstanceForFile. The table is marked in use
// with one slot and bound globally, and the own record count is returned.
int InitLinkedFileTable(const DatabaseState& database, LinkedFileTable& table) {
  for (int slot = 0; slot < kLinkedFileSlots; ++slot) {
    table.titles[slot].clear();
    table.counts[slot] = 0;
    table.conversations[slot].reset();
  }
  table.titles[0] = database.file.title.substr(0, kOwnTitleUnits);
  table.counts[0] = database.list.recordTotal;
  table.folder = database.file.folder;
  table.used = 1;
  g_boundTable = &table;
  return table.counts[0];
}

const LinkedFileTable* GetBoundLinkedFileTable() { return g_boundTable; }

// Returns the old value, so a caller can restore it.
int SetLinkedFileWaitMs(int milliseconds) {
  const int previous = g_linkedWaitMs;
  g_linkedWaitMs = milliseconds;
  return previous;
}

// Only slots 1 to kLinkedFileSlots - 1 can be connected. The table is changed only after the
// connection and the size request both succeed, so a failure leaves the slot as it was. The caller
// raises used.
int ConnectLinkedFile(LinkedFileTable& table, int slot, std::u16string_view title) {
  if (slot < 1 || slot >= kLinkedFileSlots) return -1;
  std::unique_ptr<DdeConversation> conversation = ConnectDdeServer(title);
  if (!conversation) return -1;
  const int count = RequestDatabaseSize(*conversation);
  if (count < 0) return -1;
  table.conversations[slot] = std::move(conversation);
  table.titles[slot] = std::u16string(title.substr(0, kLinkedTitleUnits));
  table.counts[slot] = count;
  return 0;
}

// Builds folder/title.qib and requires a regular, non-empty file. It probes that file under its
// on-disk name and starts another instance on it. It returns the probe's blocksInUse, which
// OpenLinkedFile needs to be above 0, or -1 on any failure.
int StartInstanceForFile(const LinkedFileTable& table, std::u16string_view title) {
  if (!IsPlainTitle(title) || table.folder.empty()) return -1;
  std::u16string candidate = table.folder;
  candidate += u'/';
  candidate += title;
  candidate += u".qib";
  DirectoryEntry entry;
  if (LookupFile(candidate, entry) != kFileOk || !entry.info.is_regular || entry.info.size <= 0) return -1;
  // The name as the disk spells it, in the same folder.
  std::u16string found = table.folder + u"/" + entry.name;
  // The on-disk name without its last four units, for example "Cell.qib" becomes "Cell". A name of
  // four units or fewer gives an empty title, which IsPlainTitle rejects.
  std::u16string foundTitle = entry.name.size() > 4 ? entry.name.substr(0, entry.name.size() - 4) : std::u16string();
  BlockFile probe;
  if (!IsPlainTitle(foundTitle) || ProbeDatabaseFile(table.folder, foundTitle, probe) < 0) return -1;
  if (StartInstance(found) != kSpawnOk) return -1;
  return probe.header.blocksInUse;
}

void DisconnectLinkedFiles(LinkedFileTable& table) {
  // Slot 0 is this database and has no conversation; only connected slots below used are dropped.
  for (int slot = 1; slot < table.used && slot < kLinkedFileSlots; ++slot) table.conversations[slot].reset();
}

// Returns the slot of a title already in the table, compared without case, so this database's own
// title gives 0. It returns -2 when every slot is taken and -1 for a title that is not plain.
// Otherwise it connects to a running instance, or starts one and retries until the deadline.
int OpenLinkedFile(WindowHandle /*owner*/, LinkedFileTable& table, std::u16string_view title) {
  for (int slot = 0; slot < table.used; ++slot) {
    if (CompareTextNoCase(table.titles[slot], title) == 0) return slot;
  }
  if (table.used >= kLinkedFileSlots) return -2;
  if (!IsPlainTitle(title)) return -1;
  const int slot = table.used;
  if (ConnectLinkedFile(table, slot, title) == 0) {
    ++table.used;
    return slot;
  }
  if (StartInstanceForFile(table, title) <= 0) return -1;
  // The started instance needs a moment before it serves; this instance keeps
  // answering its own service meanwhile, so two instances never wait on each other.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_linkedWaitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ConnectLinkedFile(table, slot, title) == 0) {
      ++table.used;
      return slot;
    }
    ServeAllIpcServers();
    // Retries every 20 ms, so the default 1,000 ms allows about 50 attempts.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// n is 1-based: n = 1 gives slot 0's title. n = -1 asks for the number of slots in use instead.
int GetLinkedFileName(const LinkedFileTable& table, std::u16string& out, int n) {
  if (n == -1) return table.used;
  if (n < 1 || n > table.used) return -1;
  out = table.titles[n - 1].substr(0, kLinkedTitleUnits);
  return 0;
}

// Slot 0's count is read live from the list, not from the value stored when the table was
// initialised.
int GetLinkedFileRecordCount(const LinkedFileTable& table, const RecordList& list, int slot) {
  if (slot < 0 || slot >= table.used) return 0;
  if (slot == 0) return list.recordTotal;
  return table.counts[slot];
}

// For slot 0, n indexes the list's positions directly; 0 or an index past the end gives 0. For
// another slot, n must be within that file's count. The other instance is then asked for record n,
// and n is returned only when its link word is 0. A missing conversation or failed request gives
// -1.
int MapCitationNumber(const LinkedFileTable& table, const RecordList& list, int slot, int n) {
  if (slot == 0) {
    if (n <= 0 || static_cast<std::size_t>(n) >= list.positions.size()) return 0;
    return list.positions[static_cast<std::size_t>(n)];
  }
  if (n < 1 || n > GetLinkedFileRecordCount(table, list, slot)) return 0;
  DdeConversation* conversation = table.conversations[slot].get();
  if (conversation == nullptr) return -1;
  // A record the other instance holds deleted is not in its list.
  auto buffer = std::make_unique<RecordBuffer>();
  if (RequestRecordData(*buffer, *conversation, n) < 0) return -1;
  return ImageWord(*buffer, kWordLink) == 0 ? n : 0;
}

// Returns 0 for an empty key or no index, and -1 when neither the index nor the main header has
// the UID-first flag. Otherwise it looks up "!UID" plus the key, sanitised and cut to keyLength -
// 1 units (25 when keyLength is 1 or less). A record at or below 0 becomes 0.
int FindRecordByUid(DatabaseState& database, std::u16string_view key) {
  if (key.empty()) return 0;
  IndexFile* index = GetDatabaseIndex(database.file.index);
  if (index == nullptr) return 0;
  const int flags = index->indexFlags | database.file.main.header.indexFlags;
  if ((flags & kIndexUidFirst) == 0) return -1;
  std::u16string look = u"!UID";
  look += key;
  SanitizeVerifyKey(look);
  const std::size_t room = index->keyLength > 1 ? static_cast<std::size_t>(index->keyLength - 1) : 25;
  if (look.size() > room) look.resize(room);
  int record = FindIndexKey(*index, look);
  return record > 0 ? record : 0;
}

// ---- the table ----------------------------------------------------------------

void CitationTables::Clear() { *this = CitationTables{}; }

// Clear() would erase what the counting pass measured, so copiedUnits and limit are saved and put
// back. Pass 1 never adds more entries than limit (see RegisterCitation), so the reserved vectors
// also hold the index-0 placeholders and NumberCitations' terminator.
void CitationTables::BeginCollectingPass() {
  const int units = copiedUnits;
  const int counted = limit;
  Clear();
  copiedUnits = units;
  limit = counted;
  // Bounded by the counting pass.
  const std::size_t room = static_cast<std::size_t>(counted) + 2;
  entries.reserve(room);
  texts.reserve(room);
  ids.reserve(room);
}

// The copy holds ANSI bytes as low bytes, plus units that follow kRtfUnicodeTag. Byte runs are
// decoded together, and each tagged unit is taken as it is. A tag as the very last unit is treated
// as a byte.
std::u16string DecodeRtfCopy(std::u16string_view units) {
  std::u16string text;
  std::string bytes;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] == kRtfUnicodeTag && i + 1 < units.size()) {
      text += DecodeAnsi(bytes);
      bytes.clear();
      text.push_back(units[++i]);
    } else {
      bytes.push_back(static_cast<char>(units[i] & 0xFF));
    }
  }
  text += DecodeAnsi(bytes);
  return text;
}

// i is a 1-based cited-record index. firstText maps it to the text of the mark that first listed
// the record, and any index out of range gives an empty view.
std::u16string_view CitationTables::FirstCitationText(int i) const {
  if (i < 1 || static_cast<std::size_t>(i) >= firstText.size()) return {};
  int t = firstText[static_cast<std::size_t>(i)];
  if (t < 0 || static_cast<std::size_t>(t) >= texts.size()) return {};
  return texts[static_cast<std::size_t>(t)];
}

std::u16string_view CitationTables::EntryText(const CitationEntry& entry) const {
  if (entry.text < 0 || static_cast<std::size_t>(entry.text) >= texts.size()) return {};
  return texts[static_cast<std::size_t>(entry.text)];
}

// A given index above 0 is returned as it is. For record 0 (an unresolved "?"), it hands out the
// next id whose low 16 bits are 0, starting at the cursor, and marks it taken so each "?" gets its
// own. Other records are looked up by slot and record, giving 0 when the record is not listed.
int FindCitedRecordIndex(CitationTables& tables, int slot, int record, int given) {
  if (given > 0) return given;
  if (record == 0) {
    for (std::size_t i = tables.unresolvedCursor; i < tables.ids.size(); ++i) {
      if ((tables.ids[i] & 0xFFFF) == 0) {
        tables.ids[i] |= kUnresolvedTaken;
        tables.unresolvedCursor = i + 1;
        return static_cast<int>(i);
      }
    }
    tables.unresolvedCursor = tables.ids.size();
    return 0;
  }
  auto it = tables.firstPosition.find((slot << kCitedSlotShift) | (record & 0xFFFF));
  return it == tables.firstPosition.end() ? 0 : it->second;
}

// Characters that may stand between marks without ending their group.
bool IsCitationSeparator(char32_t c) {
  return c == u' ' || c == u',' || c == u';' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsRtfCitationSeparator(unsigned char c) { return IsCitationSeparator(c); }

// ---- the machines ------------------------------------------------------------------

namespace {
// Mark characters all lie below this bit, so a pair value with it set never matches '#', a bracket
// or a digit.
constexpr char32_t kPairBit = 0x10000;  // an RTF double-byte pair: never a mark character
bool IsDigit(char32_t c) { return c >= u'0' && c <= u'9'; }
bool IsTexBlank(char32_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
}  // namespace

// Index 0 of ids, firstText and groupStarts is a placeholder, so cited records count from 1. It is
// pushed only when the vectors are empty, so a parser built on filled tables adds no second one.
CitationParser::CitationParser(CitationParserContext& context, CitationTables& tables, int pass)
    : context_(context), tables_(tables), pass_(pass) {
  if (tables_.ids.empty()) tables_.ids.push_back(0);
  if (tables_.firstText.empty()) tables_.firstText.push_back(-1);
  if (tables_.groupStarts.empty()) tables_.groupStarts.push_back(0);
}

void CitationParser::Forget() {
  mode_ = Mode::kIdle;
  inBracket_ = false;
  noReference_ = false;
  haveEntry_ = false;
  digits_ = 0;
  value_ = 0;
  name_.clear();
  copy_.clear();
}

// Pass 0 only counts units, for BeginCollectingPass. Pass 1 keeps the mark's text.
void CitationParser::Append(std::u16string_view units) {
  if (pass_ == 0) {
    tables_.copiedUnits += static_cast<int>(units.size());
  } else {
    copy_ += units;
  }
}

// Resets the entry and the number being read. The mark's first units are the first text of its
// copy.
void CitationParser::StartEntry(int64_t start, std::u16string_view units, int slot) {
  entry_ = CitationEntry{};
  entry_.start = start;
  entry_.end = 0;
  entry_.slot = slot;
  copy_.clear();
  Append(units);
  digits_ = 0;
  value_ = 0;
}

// groupCounter_ is 0 after text that is not a separator, so the first mark after such text starts
// a group.
void CitationParser::AddFlagsForGroup(int& flags) {
  if (groupCounter_ == 0) flags |= kCiteFlagGroupFirst;
  ++groupCounter_;
}

// record keeps n only below kWrittenNumberLimit. n at or below 0, or above the slot's count, is
// out of range. Any nonzero result from MapCitationNumber counts as found; 0 means not in the
// list.
int CitationParser::ResolveNumber(int slot, int n, int& record) {
  const RecordList& list = context_.database->list;
  const int count = GetLinkedFileRecordCount(*context_.linked, list, slot);
  record = n < kWrittenNumberLimit ? n : 0;
  if (n <= 0 || n > count) return kCiteFlagOutOfRange;
  if (MapCitationNumber(*context_.linked, list, slot, n) != 0) return kCiteFlagFound;
  return kCiteFlagNotInList;
}

// bare means the mark is not in brackets. Under SortRequired, a bare unresolved mark makes no
// entry. Pass 0 only counts entries. Pass 1 records group starts, stores the mark's text and lists
// found records once per citation method. An unresolved mark is listed under its slot with record
// 0, and out-of-range or unlisted numbers add to errors.
void CitationParser::RegisterCitation(bool bare) {
  CitationEntry& e = entry_;
  const CitationFormat& format = *context_.format;
  const bool unresolved = (e.flags & kCiteFlagUnresolved) != 0;
  if (unresolved && format.SortRequired != 0) {
    if (pass_ == 1) ShowMessage(context_.owner, kMsgUnnumberedNotSorted, kMsgKindOk, 0);
    if (bare) {
      // No entry: the mark stays as written and does not start a group.
      if (e.flags & kCiteFlagGroupFirst) groupCounter_ = 0;
      copy_.clear();
      return;
    }
  }
  // The limit is the counting pass's result; a negative limit means no cap.
  if (pass_ == 1 && tables_.limit >= 0 && static_cast<int>(tables_.entries.size()) >= tables_.limit) {
    copy_.clear();  // never more entries than the counting pass found
    return;
  }
  ++entryCount_;
  if (pass_ == 0) {
    copy_.clear();
    return;
  }
  // "##" never starts a group.
  if ((e.flags & kCiteFlagGroupFirst) && !(e.flags & kCiteFlagEscape) && !tables_.entries.empty()) {
    // groupStarts records how many cited records came before this group.
    tables_.groupStarts.push_back(tables_.records);
    ++tables_.groups;
  }
  e.text = static_cast<int>(tables_.texts.size());
  tables_.texts.push_back(std::move(copy_));
  copy_.clear();
  const int entryIndex = e.text;
  auto append = [&](int32_t id) {
    tables_.ids.push_back(id);
    tables_.firstText.push_back(entryIndex);
    ++tables_.records;
    // emplace keeps an existing position. If record 5 is cited twice under the duplicated method,
    // records grows to 2, but firstPosition keeps 1.
    tables_.firstPosition.emplace(id, tables_.records);
  };
  // Records from one slot are told apart only by their low 16 bits.
  const int32_t id = (e.slot << kCitedSlotShift) | (e.record & 0xFFFF);
  if (e.flags & kCiteFlagFound) {
    if (format.CitationMethod == kMethodGroup) {
      append(id);
    } else if (tables_.firstPosition.count(id) != 0) {
      if (format.CitationMethod == kMethodDuplicated) {
        e.flags |= kCiteFlagListedAgain;
        append(id);
      } else {
        e.flags |= kCiteFlagRepeat;
      }
    } else {
      append(id);
    }
  } else if (unresolved) {
    // The id has record bits 0, which is what FindCitedRecordIndex later hands out to "?" marks.
    if (format.SortRequired == 0) append(e.slot << kCitedSlotShift);
  } else if (e.flags & (kCiteFlagOutOfRange | kCiteFlagNotInList)) {
    ++tables_.errors;
  }
  tables_.entries.push_back(e);
}

// Pass 0 opens nothing and uses slot 0. Pass 1 decodes an RTF name, then opens the database. -2
// (every slot in use) and other failures each show their message and return -1; the second also
// resets slot_ to 0.
int CitationParser::NameDone() {
  if (pass_ == 0) return 0;
  const std::u16string title = rtf_ ? DecodeRtfCopy(name_) : name_;
  int slot = OpenLinkedFile(context_.owner, *context_.linked, title);
  if (slot == -2) {
    ShowFormattedMessage(context_.owner, kMsgTooManyReadFiles, nullptr, kLinkedFileSlots, nullptr, kMsgKindOk);
    return -1;
  }
  if (slot < 0) {
    ShowFormattedMessage(context_.owner, kMsgCannotUseDatabase, title.c_str(), -1, nullptr, kMsgKindOk);
    slot_ = 0;
    return -1;
  }
  return slot;
}

// '#' starts a bare mark in slot_, which carries over from the last named bracket. The open
// character starts a bracketed mark, which begins in slot 0. With groupCheck set, other text that
// is not a separator ends the group.
int CitationParser::PlainIdle(char32_t c, std::u16string_view units, int64_t start, bool groupCheck) {
  if (c == u'#') {
    StartEntry(start, units, slot_);
    inBracket_ = false;
    mode_ = Mode::kNumber;
  } else if (c == context_.open) {
    StartEntry(start, units, 0);
    inBracket_ = true;
    mode_ = Mode::kBracketOpen;
  } else if (groupCheck && !IsCitationSeparator(c)) {
    groupCounter_ = 0;
  }
  return 0;
}

// Called on the first non-digit after '#'. With no digits, "#?" is unresolved, "##" is an escape,
// and anything else is re-read as ordinary text. With digits the number is resolved. A bare mark
// then registers, and a bracketed one registers at '#' or at the close character, or waits in
// kBracketRest.
int CitationParser::EndNumber(char32_t t, std::u16string_view units, int64_t start, int64_t end, int /*maxDigits*/) {
  if (digits_ == 0) {
    if (t == u'?') {
      entry_.end = end;
      Append(units);
      entry_.record = 0;
      entry_.flags = kCiteFlagUnresolved;
      AddFlagsForGroup(entry_.flags);
      if (inBracket_) {
        haveEntry_ = true;
        mode_ = Mode::kBracketRest;
        return 0;
      }
      RegisterCitation(true);
      Forget();
      return 0;
    }
    if (t == u'#') {
      entry_.end = end;
      Append(units);
      entry_.record = 0;
      entry_.flags = kCiteFlagEscapeEntry;
      RegisterCitation(!inBracket_);
      Forget();
      return 0;
    }
    const bool wasBracket = inBracket_;
    Forget();
    if (wasBracket) groupCounter_ = 0;
    // Re-reading the character lets it start a new mark, as the bracket in "#[#2]" does.
    return PlainIdle(t, units, start, true);
  }
  int record = 0;
  int flags = ResolveNumber(entry_.slot, value_, record);
  if (flags & kCiteFlagFound) AddFlagsForGroup(flags);
  entry_.flags = flags;
  entry_.record = record;
  if (!inBracket_) {
    RegisterCitation(true);
    const int slot = entry_.slot;
    Forget();
    // "#1#2" chains: the second '#' starts the next mark in the same slot.
    if (t == u'#') {
      StartEntry(start, units, slot);
      mode_ = Mode::kNumber;
      return 0;
    }
    // groupCheck is false, so the character that ends a bare number never resets the group.
    return PlainIdle(t, units, start, false);
  }
  if (t == u'#') {
    const int slot = entry_.slot;
    RegisterCitation(false);
    StartEntry(start, units, slot);
    mode_ = Mode::kNumber;
    return 0;
  }
  Append(units);
  if (t == context_.close) {
    entry_.end = end;
    RegisterCitation(false);
    Forget();
    return 0;
  }
  haveEntry_ = true;
  mode_ = Mode::kBracketRest;
  return 0;
}

// c may be a pair value with kPairBit set, while units is what goes into the copy. maxDigits is
// kTextMarkDigits for plain text and kRtfMarkDigits for RTF.
int CitationParser::Plain(char32_t c, std::u16string_view units, int64_t start, int64_t end, int maxDigits) {
  switch (mode_) {
    case Mode::kBracketOpen:
      if (c == u'#') {
        Append(units);
        slot_ = 0;
        entry_.slot = 0;
        digits_ = 0;
        value_ = 0;
        mode_ = Mode::kNumber;
        return 0;
      }
      if (c == u'<') {
        Append(units);
        name_.clear();
        mode_ = Mode::kName;
        return 0;
      }
      Forget();
      groupCounter_ = 0;  // the bracket was text
      return PlainIdle(c, units, start, true);
    case Mode::kName:
      if (c == u'>') {
        Append(units);
        int slot = NameDone();
        if (slot < 0) return -1;
        slot_ = slot;
        entry_.slot = slot;
        mode_ = Mode::kAfterName;
        return 0;
      }
      // The name overflows when it would pass kMaxMarkNameUnits, or when a double-byte pair
      // arrives with 256 or more units already held.
      if (name_.size() + units.size() > static_cast<std::size_t>(kMaxMarkNameUnits) ||
          ((c & kPairBit) && name_.size() >= 256)) {
        // The name overflows: the mark is no reference and ends at its bracket.
        slot_ = 0;
        noReference_ = true;
        mode_ = Mode::kBracketRest;
        Append(units);
        if (c == context_.close) Forget();
        return 0;
      }
      name_ += units;
      Append(units);
      return 0;
    case Mode::kAfterName:
      if (c == u'#') {
        Append(units);
        digits_ = 0;
        value_ = 0;
        mode_ = Mode::kNumber;
        return 0;
      }
      Forget();
      groupCounter_ = 0;
      return PlainIdle(c, units, start, true);
    case Mode::kNumber:
      if (IsDigit(c)) {
        // A digit beyond maxDigits makes the mark no reference, instead of letting the number
        // grow.
        if (digits_ < maxDigits) {
          ++digits_;
          value_ = value_ * 10 + static_cast<int>(c - u'0');
          entry_.end = end;
          Append(units);
          return 0;
        }
        // One digit too many: no reference.
        slot_ = 0;
        if (inBracket_) {
          noReference_ = true;
          mode_ = Mode::kBracketRest;
          Append(units);
          return 0;
        }
        Forget();
        return PlainIdle(c, units, start, true);
      }
      return EndNumber(c, units, start, end, maxDigits);
    // Swallows the rest of a bracket up to the close character. It registers only a completed
    // entry whose name and number did not overflow.
    case Mode::kBracketRest:
      Append(units);
      if (c == context_.close) {
        entry_.end = end;
        if (haveEntry_ && !noReference_) RegisterCitation(false);
        Forget();
      }
      return 0;
    default:
      return PlainIdle(c, units, start, true);
  }
}

// One plain-text unit is both the character and the copied text.
int CitationParser::ParsePlainTextCitationChar(char16_t c, int64_t start, int64_t end) {
  return Plain(c, std::u16string_view(&c, 1), start, end, kTextMarkDigits);
}

// An ANSI lead byte waits for its trail byte. The pair becomes kPairBit | lead << 8 | trail, both
// bytes go into the copy, and the pair starts where the lead did.
int CitationParser::ScanCitationChar(unsigned char byte, int64_t start, int64_t end) {
  rtf_ = true;
  if (leadByte_ != 0) {
    char16_t units[2] = {leadByte_, byte};
    char32_t c = kPairBit | (static_cast<char32_t>(leadByte_) << 8) | byte;
    leadByte_ = 0;
    return Plain(c, std::u16string_view(units, 2), leadStart_, end, kRtfMarkDigits);
  }
  if (IsAnsiLeadByte(byte)) {
    leadByte_ = byte;
    leadStart_ = start;
    return 0;
  }
  char16_t unit = byte;
  return Plain(byte, std::u16string_view(&unit, 1), start, end, kRtfMarkDigits);
}

int CitationParser::ScanCitationUnicode(char16_t unit, int64_t start, int64_t end) {
  rtf_ = true;
  if (leadByte_ != 0) {
    char16_t lead = leadByte_;
    // A lead byte still waiting when a Unicode unit arrives is read as a pair on its own, ending
    // at this unit's start.
    leadByte_ = 0;
    if (Plain(kPairBit | lead, std::u16string_view(&lead, 1), leadStart_, start, kRtfMarkDigits) < 0) return -1;
  }
  // Two units in the copy, as a double-byte pair takes: a database name holds
  // one only while fewer than 256 units are held. An ASCII character is itself
  // to the machine; any other never reads as part of the mark's grammar.
  const char16_t units[2] = {kRtfUnicodeTag, unit};
  return Plain(unit, std::u16string_view(units, 2), start, end, kRtfMarkDigits);
}

// A pending lead byte is flushed first. A bare number at the end of the text is then closed with
// no terminating character, so "see #12" still registers. Marks left open inside a bracket are
// dropped.
int CitationParser::Finish(int64_t end) {
  if (leadByte_ != 0) {
    char16_t unit = leadByte_;
    leadByte_ = 0;
    if (Plain(kPairBit | unit, std::u16string_view(&unit, 1), leadStart_, end, kRtfMarkDigits) < 0) return -1;
  }
  if (mode_ == Mode::kNumber && !inBracket_) {
    char16_t none = 0;
    EndNumber(0, std::u16string_view(&none, 0), end, end, kTextMarkDigits);
  }
  Forget();
  return 0;
}

// ---- LaTeX -------------------------------------------------------------------------

int CitationParser::TexKeyDone(int64_t end) {
  // The copy is the key in braces, which is why pass 0 adds 2. A key without a colon is a UID in
  // this database. A UID that is not indexed stops parsing with -1, and an unknown UID makes the
  // mark unresolved. After a colon come "?" or up to kTextMarkDigits digits; anything else makes
  // no reference.
  if (key_.empty()) return 0;  // nothing between the separators: no reference
  entry_ = CitationEntry{};
  entry_.start = keyStart_;
  entry_.end = end;
  copy_.clear();
  if (pass_ == 0) {
    tables_.copiedUnits += static_cast<int>(key_.size()) + 2;
  } else {
    copy_ = u"{" + key_ + u"}";
  }
  if (keyColonAt_ == std::u16string::npos) {
    int record = FindRecordByUid(*context_.database, key_);
    if (record < 0) {
      ShowMessage(context_.owner, kMsgUidNotIndexed, kMsgKindOk, 0);
      return -1;
    }
    entry_.slot = 0;
    if (record == 0) {
      entry_.flags = kCiteFlagUnresolved;
    } else {
      entry_.record = record;
      entry_.flags = MapCitationNumber(*context_.linked, context_.database->list, 0, record) != 0
                         ? kCiteFlagFound
                         : kCiteFlagNotInList;
    }
  } else {
    std::u16string_view number = std::u16string_view(key_).substr(keyColonAt_ + 1);
    entry_.slot = keySlot_;
    if (number == u"?") {
      entry_.flags = kCiteFlagUnresolved;
    } else {
      if (number.empty() || number.size() > kTextMarkDigits) return 0;
      int n = 0;
      for (char16_t c : number) {
        if (!IsDigit(c)) return 0;
        n = n * 10 + (c - u'0');
      }
      entry_.flags = ResolveNumber(keySlot_, n, entry_.record);
    }
  }
  // Only found and unresolved keys count toward the group.
  if (entry_.flags & (kCiteFlagFound | kCiteFlagUnresolved)) AddFlagsForGroup(entry_.flags);
  RegisterCitation(false);
  return 0;
}

// Skips the open character, an optional "<name>" and a run of "#n" or "#?" references. It reports
// whether what remains (without a final close) holds another open or a "#digit". "[#1 #2]" leaves
// " #2" and gives true, while "[#1#2]" leaves nothing and gives false.
bool BracketMarkIgnoresAMark(std::u16string_view mark, char16_t open, char16_t close) {
  if (mark.empty() || mark[0] != open) return false;
  std::size_t i = 1;
  if (i < mark.size() && mark[i] == u'<') {
    const std::size_t name = mark.find(u'>', i);
    if (name == std::u16string_view::npos) return false;
    i = name + 1;
  }
  // The references: "#n" or "#?" one after another.
  while (i + 1 < mark.size() && mark[i] == u'#' && (IsDigit(mark[i + 1]) || mark[i + 1] == u'?')) {
    ++i;
    while (i < mark.size() && IsDigit(mark[i])) ++i;
    if (i < mark.size() && mark[i] == u'?') ++i;
  }
  std::u16string_view ignored = mark.substr(i);
  if (!ignored.empty() && ignored.back() == close) ignored.remove_suffix(1);
  for (std::size_t k = 0; k < ignored.size(); ++k) {
    if (ignored[k] == open) return true;
    if (ignored[k] == u'#' && k + 1 < ignored.size() && IsDigit(ignored[k + 1])) return true;
  }
  return false;
}

// '~' or '\\' starts matching citeCommand. After a backslash, matching resumes at the command's
// second unit (match_ 1); after '~', it begins at its first.
int CitationParser::ParseLatexCitationChar(char16_t c, int64_t start, int64_t end) {
  const std::u16string& command = context_.citeCommand;
  auto idle = [&]() {
    if (c == u'~' || c == u'\\') {
      Forget();
      entry_ = CitationEntry{};
      entry_.start = start;
      match_ = c == u'~' ? 0 : 1;
      mode_ = Mode::kTexMatch;
      if (c == u'\\' && command.size() <= 1) mode_ = Mode::kIdle;
    } else if (!IsCitationSeparator(c)) {
      groupCounter_ = 0;
    }
    return 0;
  };
  // The first key's entry starts where the command started. Later keys start at the comma before
  // them (nextKey).
  auto beginKeys = [&]() {
    mode_ = Mode::kTexKeys;
    keyStart_ = entry_.start;
    key_.clear();
    keyColonAt_ = std::u16string::npos;
    keySlot_ = 0;
    keyUnits_ = 0;
  };
  auto nextKey = [&]() {
    mode_ = Mode::kTexKeys;
    keyStart_ = end;
    key_.clear();
    keyColonAt_ = std::u16string::npos;
    keySlot_ = 0;
    keyUnits_ = 0;
  };
  switch (mode_) {
    case Mode::kTexMatch:
      if (match_ < command.size() && c == command[match_]) {
        if (++match_ == command.size()) beginKeys();
        return 0;
      }
      // With '[' as the open character, a '[' that arrives when all but the command's last unit
      // have matched enters an option. The option runs to the next '{'.
      if (context_.open == u'[' && c == u'[' && match_ + 1 == command.size()) {
        mode_ = Mode::kTexOption;
        return 0;
      }
      Forget();
      if (c == u'\\' && match_ == 1 && command[0] == u'\\') {
        // "\\" is an escaped backslash (a LaTeX line break): the second one never
        // starts a command, so "\\cite{U1}" cites nothing.
        mode_ = Mode::kIdle;
        groupCounter_ = 0;
        return 0;
      }
      return idle();
    case Mode::kTexOption:
      if (c == u'{') beginKeys();
      return 0;
    case Mode::kTexSkipKey:
      if (c == u',') nextKey();
      else if (c == u'}') Forget();
      return 0;
    case Mode::kTexKeys: {
      if (c == u',' || c == u'}') {
        if (TexKeyDone(end) < 0) return -1;
        if (c == u'}') Forget();
        else nextKey();
        return 0;
      }
      // A key longer than kMaxTexKeyUnits units makes the parser report kParseNotText.
      if (++keyUnits_ > kMaxTexKeyUnits) return kParseNotText;
      if (IsTexBlank(c)) {
        // A blank right after the colon forgets the key; other blanks are dropped.
        if (keyColonAt_ != std::u16string::npos && keyColonAt_ + 1 == key_.size()) mode_ = Mode::kTexSkipKey;
        return 0;
      }
      // At the first colon, pass 1 opens the database named by the text before it and uses that
      // slot for the number. In pass 0 the slot stays 0.
      if (c == u':' && keyColonAt_ == std::u16string::npos) {
        if (pass_ == 1) {
          name_ = key_;
          int slot = NameDone();
          name_.clear();
          if (slot < 0) return -1;
          keySlot_ = slot;
        }
        keyColonAt_ = key_.size();
        key_.push_back(c);
        return 0;
      }
      // After the colon only digits and '?' may follow. Any other unit skips to the next ',' or
      // '}'.
      if (keyColonAt_ != std::u16string::npos && !IsDigit(c) && c != u'?') {
        mode_ = Mode::kTexSkipKey;
        return 0;
      }
      key_.push_back(c);
      return 0;
    }
    default:
      return idle();
  }
}

// ---- numbering ---------------------------------------------------------------------

SortState SortStateFromFormat(const CitationFormat& format) {
  // Reads each sort field from its named word in the format. SortStateToFormat writes them back in
  // the same places.
  SortState s;
  const int16_t* w = format.SortState;
  s.keyRows[0] = w[kSortWordTarget1];
  s.keyRows[1] = w[kSortWordTarget2];
  s.keyRows[2] = w[kSortWordTarget3];
  s.started = w[kSortWordStarted];
  s.dialogOk = w[kSortWordDialogOk];
  s.listSorted = w[kSortWordSorted];
  s.first = w[kSortWordFirst];
  s.last = w[kSortWordLast];
  s.caseSensitive = w[kSortWordCaseSensitive];
  s.reverseBits = w[kSortWordReverseBits];
  return s;
}

void SortStateToFormat(const SortState& s, CitationFormat& format) {
  int16_t* w = format.SortState;
  w[kSortWordTarget1] = s.keyRows[0];
  w[kSortWordTarget2] = s.keyRows[1];
  w[kSortWordTarget3] = s.keyRows[2];
  w[kSortWordStarted] = s.started;
  w[kSortWordDialogOk] = s.dialogOk;
  w[kSortWordSorted] = s.listSorted;
  w[kSortWordFirst] = s.first;
  w[kSortWordLast] = s.last;
  w[kSortWordCaseSensitive] = s.caseSensitive;
  w[kSortWordReverseBits] = s.reverseBits;
}

namespace {

// The number an entry of a sortable group shows: its position in the table, or
// under DuplicatedCitation its running count.
int EntryNumber(CitationTables& tables, const CitationEntry& e, int running, int method) {
  if (method == kMethodDuplicated) return running;
  return FindCitedRecordIndex(tables, e.slot, e.record, 0);
}

}  // namespace

// Groups with fewer than kMinGroupSort or more than kMaxGroupSort entries, or with an entry that
// is not a found record, are left as they are. Each entry's number is its cited position, or under
// the duplicated method its running count. The entries are ordered by number. With ranges on, runs
// of three or more consecutive numbers are flagged: 3,4,5,8 gives 3 first, 4 middle and 5 last,
// with 8 alone, while 3,4 stays two plain numbers.
int SortCitationGroupNumbers(CitationTables& tables, int first, int count, int citeOption, int method) {
  if (count < kMinGroupSort || count > kMaxGroupSort) return count;
  auto& entries = tables.entries;
  // The flags first: a group with an entry that is not a found record (or a
  // repeat of one) stays as it is, and no number is taken.
  for (int k = 0; k < count; ++k) {
    const int flags = entries[static_cast<std::size_t>(first + k)].flags;
    if ((flags & (kCiteFlagFound | kCiteFlagRepeat | kCiteFlagListedAgain)) == 0) return count;
  }
  int running = 0;
  // running counts the cited entries before the group, so the group's k-th entry is number running
  // + k + 1.
  for (int k = 0; k < first; ++k) {
    if (entries[static_cast<std::size_t>(k)].flags & kCiteFlagCited) ++running;
  }
  std::vector<int> numbers(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    numbers[static_cast<std::size_t>(k)] =
        EntryNumber(tables, entries[static_cast<std::size_t>(first + k)], running + k + 1, method);
  }
  // start and end are not swapped, so each mark's place in the text keeps its span but shows the
  // reference sorted into it.
  auto swapContents = [&](CitationEntry& a, CitationEntry& b) {
    std::swap(a.slot, b.slot);
    std::swap(a.record, b.record);
    std::swap(a.flags, b.flags);
    std::swap(a.text, b.text);
  };
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (numbers[static_cast<std::size_t>(j)] < numbers[static_cast<std::size_t>(i)]) {
        std::swap(numbers[static_cast<std::size_t>(i)], numbers[static_cast<std::size_t>(j)]);
        swapContents(entries[static_cast<std::size_t>(first + i)], entries[static_cast<std::size_t>(first + j)]);
      }
    }
  }
  for (int k = 0; k < count; ++k) {
    // The group flags are cleared here, and NumberCitations restores the group's first flag and
    // last flag afterwards.
    entries[static_cast<std::size_t>(first + k)].flags &= ~(kCiteFlagGroupFirst | kCiteFlagGroupLast);
  }
  if (citeOption & kCiteRanges) {
    int runStart = 0;
    for (int k = 1; k <= count; ++k) {
      const bool continues = k < count && numbers[static_cast<std::size_t>(k)] ==
                                              numbers[static_cast<std::size_t>(k - 1)] + 1;
      if (continues) continue;
      if (k - runStart >= 3) {
        entries[static_cast<std::size_t>(first + runStart)].flags |= kCiteFlagRangeFirst;
        for (int m = runStart + 1; m < k - 1; ++m) entries[static_cast<std::size_t>(first + m)].flags |= kCiteFlagRangeMiddle;
        entries[static_cast<std::size_t>(first + k - 1)].flags |= kCiteFlagRangeLast;
      }
      runStart = k;
    }
  }
  return count;
}

int NumberCitations(WindowHandle owner, CitationTables& tables, CitationFormat& format, SortState& sortState,
                    const CitedSortFunction& sort) {
  // The entry count is taken before the terminator is appended, so the group walk never reaches
  // it.
  const int entryCount = static_cast<int>(tables.entries.size());
  CitationEntry terminator;
  terminator.flags = kCiteFlagTerminator;
  tables.entries.push_back(terminator);

  if (format.SortRequired != 0 && tables.records > 1) {
    sortState.first = 1;
    // last is stored in an int16_t, so it is capped at 32767.
    sortState.last = static_cast<int16_t>(std::min(tables.records, 32767));
    SortStateToFormat(sortState, format);
    // Remembers each id's first text before the sort reorders ids. Duplicate ids keep the first
    // text, because emplace does not overwrite.
    std::unordered_map<int32_t, int> textOf;
    for (int i = 1; i <= tables.records; ++i) {
      textOf.emplace(tables.ids[static_cast<std::size_t>(i)], tables.firstText[static_cast<std::size_t>(i)]);
    }
    sortState.listSorted = 0;
    // The sort receives the whole ids array, placeholder at 0 included. A missing sort, a nonzero
    // result, or listSorted left at 0 shows a message and returns -1.
    int result = sort ? sort(std::span<int32_t>(tables.ids.data(), tables.ids.size()), sortState) : -1;
    if (result != 0 || sortState.listSorted == 0) {
      ShowMessage(owner, kMsgSortFailed, kMsgKindOk, 0);
      return -1;
    }
    SortStateToFormat(sortState, format);
    tables.firstPosition.clear();
    // After the sort, each position's text and each id's first position follow the new order.
    for (int i = 1; i <= tables.records; ++i) {
      const int32_t id = tables.ids[static_cast<std::size_t>(i)];
      tables.firstText[static_cast<std::size_t>(i)] = textOf[id];
      tables.firstPosition.emplace(id, i);
    }
  }

  // The group method numbers nothing more here.
  if (format.CitationMethod == kMethodGroup || entryCount == 0) return 0;
  const bool numbered = format.Text.Numbering > 0;
  auto& entries = tables.entries;
  int a = 0;
  while (a < entryCount) {
    int b = a + 1;
    // Escapes carry 0x80 too: they end the group before them but start none.
    while (b < entryCount && (entries[static_cast<std::size_t>(b)].flags & kCiteFlagGroupFirst) == 0) ++b;
    const bool startsGroup = (entries[static_cast<std::size_t>(a)].flags & kCiteFlagGroupFirst) != 0;
    if (numbered) {
      SortCitationGroupNumbers(tables, a, b - a, format.Text.CiteOption, format.CitationMethod);
      // SortCitationGroupNumbers clears the group's first flag, so it is put back on the entry
      // that started the group.
      if (startsGroup) entries[static_cast<std::size_t>(a)].flags |= kCiteFlagGroupFirst;
    }
    // The group ends at its last cited entry; errors and escapes never hold it open.
    for (int k = b - 1; k >= a; --k) {
      if (entries[static_cast<std::size_t>(k)].flags & kCiteFlagCited) {
        entries[static_cast<std::size_t>(k)].flags |= kCiteFlagGroupLast;
        break;
      }
    }
    a = b;
  }
  return 0;
}

}  // namespace qib
