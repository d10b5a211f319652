// Replace, bulk field edits and record moves over the record store.
#include "retrieval/bulkedit.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/textutil.h"
#include "platform/progress.h"
#include "retrieval/searchmemory.h"
#include "storage/blockfile.h"
#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "storage/recordstore.h"

namespace qib {

// The index is the dialog's choice. fieldA and the write field are limited to indexes below
// kBulkFieldCount, so only fieldB can reach the last entry, whose field is -1 and is handled
// before any field is read.
const std::array<BulkFieldEntry, kBulkFieldCount + 1> kBulkFields = {{
    {u"Author(s)", kFieldAuthors},
    {u"Title", kFieldTitle},
    {u"Source", kFieldSource},
    {u"Year", kFieldYear},
    {u"Keywords", kFieldKeywords},
    {u"Comment", kFieldComment},
    {u"Group", kFieldGroup},
    {u"List(Alphabet.)", kFieldList},
    {u"Remark", kFieldRemark},
    {u"Memo", kFieldMemo},
    {u"Note", kFieldNote},
    {u"UID", kFieldUid},
    {u"Trash Box", -1},
}};

namespace {

// Progress is updated on every tenth list position or record number.
constexpr int kProgressStep = 10;  // positions or record numbers between progress steps
constexpr int kWideProgressRecords = 1000;  // listed records above which the finding search shows progress

bool IsReadOnly(const DatabaseState& db) { return db.file.main.mode == kBlockModeReadOnly; }

// Shows the read-only message with the main file's path and gives -1 for the caller to return.
int RefuseReadOnly(WindowHandle owner, const DatabaseState& db) {
  ShowFormattedMessage(owner, kMsgReadOnlyFile, db.file.main.path.c_str(), -1, nullptr, kMsgKindOk);
  return -1;
}

// The product is taken in 64 bits so large counts cannot overflow; 25 of 200 gives 12, and a whole
// of 0 gives 100.
int Percent(int part, int whole) { return whole > 0 ? static_cast<int>(100LL * part / whole) : 100; }

// Writes a changed record and keeps its keys in step with the saved copy. 0, or
// -1 after the failure was shown.
int WriteChangedRecord(WindowHandle owner, DatabaseState& db, RecordBuffer& buffer, const RecordBuffer& saved,
                       int record) {
  // The change mask is captured before the write and put back after it, so UpdateRecordIndexes
  // gets the fields changed against saved. It is then cleared. An index failure is reported and
  // gives -1 even though the record was written.
  const uint16_t mask = buffer.changed;
  if (WriteRecord(owner, db, buffer, record, 0) < 0) return -1;
  buffer.changed = mask;
  const int upkeep = UpdateRecordIndexes(db, buffer, &saved, record, 0, false);
  buffer.changed = 0;
  ReportIndexUpkeepFailure(owner, db, upkeep);
  return upkeep < 0 ? -1 : 0;
}

// Both block files are flushed at the end of every run, including the failing paths that reach it.
void FlushDatabase(DatabaseState& db) {
  FlushBlockFile(db.file.main);
  FlushBlockFile(db.file.overflow);
}

bool IsGroupLetter(char16_t c) { return std::u16string_view(u"JRCBAPL123").find(c) != std::u16string_view::npos; }

// The text a bulk edit reads from a field: the group code for Group.
std::u16string BulkFieldText(const RecordBuffer& buffer, int field) {
  // Group is read as its code text, cut to two characters, so FitsField and the edits compare
  // codes, not stored group bits.
  if (field == kFieldGroup) {
    std::u16string code;
    GetGroupCodeText(buffer, code);
    return code.substr(0, 2);
  }
  return std::u16string(GetFieldText(buffer, field));
}

// Whether a text fits the field whole: a packed field holds its capacity in
// characters, a fixed slot one less (its terminator), Group only a group code.
bool FitsField(int field, std::u16string_view text) {
  // Group takes only a two-character code: E or K, then a letter from IsGroupLetter's set. "EJ"
  // fits; "EX" and "E" do not.
  if (field == kFieldGroup)
    return text.size() == 2 && (text[0] == u'E' || text[0] == u'K') && IsGroupLetter(text[1]);
  if (field < 0 || field >= kFieldCount) return false;
  // A fixed-slot field of capacity N takes N-1 characters; a packed field takes all N.
  // Out-of-range field numbers never fit.
  const bool fixedSlot = field == kFieldDate || field == kFieldRemark || field == kFieldUid;
  const size_t room = static_cast<size_t>(kFieldCapacity[field] - (fixedSlot ? 1 : 0));
  return text.size() <= room;
}

// Group is set from its code, and its change bit is set here by hand. Every other field goes
// through SetRecordField.
void StoreBulkField(RecordBuffer& buffer, int field, const std::u16string& text) {
  if (field == kFieldGroup) {
    SetGroupFromCodeText(buffer, text);
    buffer.changed = static_cast<uint16_t>(buffer.changed | (1u << kFieldGroup));
    return;
  }
  SetRecordField(buffer, text, field);
}

// The ", " goes in only when join is set and both sides are non-empty: ("a","b") gives "a, b";
// ("","b") gives "b".
std::u16string Joined(const std::u16string& first, const std::u16string& second, bool join) {
  std::u16string out = first;
  if (join && !first.empty() && !second.empty()) out += u", ";
  out += second;
  return out;
}

}  // namespace

// ---- replace ----

std::u16string StripEnclosingQuotes(std::u16string_view text) {
  // Skips leading spaces, then at most one double quote and then at most one single quote, and
  // drops one trailing quote of either kind. The quotes need not match: `  "abc'` gives abc.
  size_t start = 0;
  while (start < text.size() && text[start] == u' ') ++start;
  if (start < text.size() && text[start] == u'"') ++start;
  if (start < text.size() && text[start] == u'\'') ++start;
  std::u16string out(text.substr(start));
  if (!out.empty() && (out.back() == u'\'' || out.back() == u'"')) out.pop_back();
  return out;
}

// Returns 0 after a message when the request is invalid, -1 when the user declines a confirmation,
// 1 to go ahead. Date, any field before it, Group and UID cannot be replaced in. An empty
// replacement asks for a separate confirmation of removal first.
int CheckReplaceRequest(WindowHandle owner, const ReplaceState& state) {
  if (state.field <= kFieldDate || state.field >= kFieldCount || state.field == kFieldGroup ||
      state.field == kFieldUid) {
    ShowMessage(owner, kMsgBadFieldName, kMsgKindOk, 0);
    return 0;
  }
  if (state.search.empty()) {
    ShowMessage(owner, kMsgEmptySearchTarget, kMsgKindOk, 0);
    return 0;
  }
  if (state.replacement == state.search) {
    ShowMessage(owner, kMsgReplacementUnchanged, kMsgKindOk, 0);
    return 0;
  }
  if (state.replacement.empty() && ShowMessage(owner, kMsgRemoveText, kMsgKindOkCancel, 0) != kIdOk) return -1;
  if (ShowMessage(owner, kMsgRunReplace, kMsgKindOkCancel, 0) != kIdOk) return -1;
  return 1;
}

int RunReplace(WindowHandle owner, DatabaseState& db, const ReplaceState& state, uint16_t markBit,
               ProgressWindow* progress) {
  const int field = state.field;
  if (field < 0 || field >= kFieldCount || field == kFieldGroup) return -1;
  const std::u16string replacement = StripEnclosingQuotes(state.replacement);
  std::u16string pattern = StripEnclosingQuotes(state.search);
  const bool fold = !state.caseSensitive;
  // The pattern is null-terminated for NormalizeSearchText and FindTextExtent. A search text of
  // only quotes and spaces becomes empty and replaces nothing.
  pattern.push_back(0);
  if (fold) NormalizeSearchText(pattern.data());
  if (pattern[0] == 0) return 0;
  const int capacity = kFieldCapacity[field];
  // The field's text with room for a change that still fits.
  std::vector<char16_t> work(static_cast<size_t>(capacity) + 2, 0);
  auto buffer = std::make_unique<RecordBuffer>();
  auto saved = std::make_unique<RecordBuffer>();
  RecordList& list = db.list;
  BeginIndexUpkeepRun(db);
  int written = 0;
  const int length = list.listLength;
  // Walks the list in display order and touches only records whose mark holds markBit, the bit of
  // the finding search. A read failure ends the whole run at once with -1.
  for (int position = 1; position <= length; ++position) {
    if (position % kProgressStep == 0) SetProgressPercent(progress, Percent(position, length));
    const int record = list.order[position];
    if (record >= static_cast<int>(list.marks.size()) || (list.marks[record] & markBit) == 0) continue;
    if (ReadRecord(db, *buffer, record) < 0) {
      ShowMessage(owner, kMsgReadFailed, kMsgKindOk, 0);
      return -1;
    }
    *saved = *buffer;
    const std::u16string_view text = GetFieldText(*buffer, field);
    const size_t kept = std::min(text.size(), static_cast<size_t>(capacity));
    std::fill(work.begin(), work.end(), char16_t{0});
    std::copy_n(text.begin(), kept, work.begin());
    bool changed = false;
    int offset = 0;
    while (true) {
      int extent = 0;
      // found is the 1-based start of the match within work from offset, or 0 for none, and extent
      // is the matched length. For offset 0 and found 3, at is 2. The search resumes after the
      // inserted text, so a replacement that contains the pattern is not matched again.
      const int found = FindTextExtent(pattern.data(), work.data() + offset, fold, &extent);
      if (found == 0) break;
      const int at = offset + found - 1;
      const int delta = static_cast<int>(replacement.size()) - extent;
      std::u16string inserted = replacement;
      inserted.push_back(0);
      // A change that would pass capacity stops this record's replacing. Changes already made to
      // it are still written.
      if (ReplaceTextInPlace(work.data(), inserted.data(), at, delta, capacity) < 0) {
        ShowMessage(owner, kMsgTextTooLong, kMsgKindOk, 0);
        break;
      }
      changed = true;
      offset = at + static_cast<int>(replacement.size());
      if (!state.replaceAll) break;
    }
    if (!changed) continue;
    SetRecordField(*buffer, std::u16string_view(work.data()), field);
    // Nothing is written when setting the field recorded no change.
    if (buffer->changed == 0) continue;
    if (WriteChangedRecord(owner, db, *buffer, *saved, record) < 0) {
      FlushDatabase(db);
      return -1;
    }
    ++written;
  }
  SetProgressPercent(progress, 100);
  FlushDatabase(db);
  return written;
}

int ReplaceInRecords(WindowHandle owner, DatabaseState& db, ReplaceState& state, SearchRequest& request,
                     const SearchMemoryLink& memory, const ReplaceDialogs& dialogs) {
  SearchNumbersHold hold;  // the finding search's bit is the replace's until it ends
  if (IsReadOnly(db)) return RefuseReadOnly(owner, db);
  if (dialogs.massChangeWarning && !dialogs.massChangeWarning()) return 0;
  if (!dialogs.replace || !dialogs.replace(state)) return 0;
  if (memory.makeRoom) memory.makeRoom();
  // The finding search is "<field letter>:<search text>", cut to the request's text and display
  // capacities less the terminator.
  std::u16string text(1, GetFieldLetter(state.field));
  text += u':';
  text += state.search;
  const size_t units = std::min(text.size(), static_cast<size_t>(kSearchTextCapacity - 1));
  std::fill(std::begin(request.text), std::end(request.text), char16_t{0});
  std::copy_n(text.begin(), units, request.text);
  std::fill(std::begin(request.display), std::end(request.display), char16_t{0});
  std::copy_n(text.begin(), std::min(text.size(), static_cast<size_t>(kSearchDisplayCapacity - 1)), request.display);
  request.target = kSearchTargetExpression;
  request.narrowing = state.narrowing ? 1 : 0;
  request.caseSensitive = state.caseSensitive ? 1 : 0;
  request.wholeWord = 0;
  std::unique_ptr<ProgressWindow> searching;
  // The finding search shows progress only for lists over 1000 records.
  if (db.list.listLength > kWideProgressRecords) searching = OpenProgressWindow(owner, LoadMessageText(kMsgSearching));
  auto buffer = std::make_unique<RecordBuffer>();
  const int hits = RunExpressionSearch(owner, db, *buffer, request, SearchFieldChoice{}, searching.get());
  searching.reset();
  request.hits = hits;
  if (hits < 0) return -1;
  if (hits == 0) {
    ShowMessage(owner, kMsgNoMatchingRecord, kMsgKindOk, 0);
    return 0;
  }
  // The mark bit RunReplace filters on is the bit of this search's slot; for count 3 it is 0x0008.
  const uint16_t bit = static_cast<uint16_t>(1u << request.count);
  if (memory.commit) memory.commit(hits);
  if (dialogs.confirm && !dialogs.confirm(state, hits)) return 0;
  if (dialogs.enableMainWindows) dialogs.enableMainWindows(false);
  std::unique_ptr<ProgressWindow> progress = OpenProgressWindow(owner, LoadMessageText(kMsgReplacing));
  int result = 0;
  // If the progress window cannot open, nothing is replaced and 0 is returned after the windows
  // are re-enabled.
  if (progress != nullptr) result = RunReplace(owner, db, state, bit, progress.get());
  progress.reset();
  if (dialogs.enableMainWindows) dialogs.enableMainWindows(true);
  return result;
}

// ---- bulk field edits ----

int TransferRecordFields(RecordBuffer& buffer, const BulkEditState& state) {
  // Out-of-range choices give -1 without touching the record.
  if (state.fieldA < 0 || state.fieldA >= kBulkFieldCount || state.fieldB < 0 || state.fieldB > kBulkTrashBox)
    return -1;
  const int fieldA = kBulkFields[state.fieldA].field;
  const std::u16string a = BulkFieldText(buffer, fieldA);
  if (state.fieldB == kBulkTrashBox) {
    // A discard whatever the radios and boxes show: A is emptied, nothing else.
    if (a.empty()) return 0;
    // Emptying only fails for Group, whose code must have two characters, so sending Group to the
    // trash box gives -1.
    if (!FitsField(fieldA, u"")) return -1;
    StoreBulkField(buffer, fieldA, u"");
    return 1;
  }
  const int fieldB = kBulkFields[state.fieldB].field;
  // The same field on both sides gives -1.
  if (fieldA == fieldB) return -1;
  const std::u16string b = BulkFieldText(buffer, fieldB);
  std::u16string newA = a;
  std::u16string newB = b;
  if (state.operation == kTransferExchange) {
    newA = b;
    newB = a;
  } else {
    // ToTail appends A after B; otherwise A goes before B. With A "x", B "y", join and ToTail, B
    // becomes "y, x", and A is cleared only when eraseA is set.
    newB = state.operation == kTransferToTail ? Joined(b, a, state.join) : Joined(a, b, state.join);
    if (state.eraseA) newA.clear();
  }
  if (newA == a && newB == b) return 0;
  // Both new values are checked before either is stored, so a value that does not fit leaves the
  // record untouched and gives -1.
  if ((newA != a && !FitsField(fieldA, newA)) || (newB != b && !FitsField(fieldB, newB))) return -1;
  if (newB != b) StoreBulkField(buffer, fieldB, newB);
  if (newA != a) StoreBulkField(buffer, fieldA, newA);
  return 1;
}

int WriteStringToRecord(RecordBuffer& buffer, const BulkEditState& state) {
  if (state.writeField < 0 || state.writeField >= kBulkFieldCount) return -1;
  const int field = kBulkFields[state.writeField].field;
  const std::u16string& s = state.text;
  // An empty text changes nothing and gives 0.
  if (s.empty()) return 0;
  const std::u16string old = BulkFieldText(buffer, field);
  std::u16string now;
  if (field == kFieldGroup) {
    // Two characters beginning with a capital E or K are a whole code; any other
    // text keeps the record's first letter and gives its first character as the
    // group letter.
    if (s.size() == 2 && (s[0] == u'E' || s[0] == u'K')) {
      now = s;
    } else {
      // With code "EJ" and text "R" the result is "ER". A record with no code gives one character,
      // which FitsField rejects. A text like "Kx" is taken whole and rejected, since x is not a
      // group letter.
      now = old.substr(0, 1);
      now.push_back(s[0]);
    }
  } else {
    now = state.operation == kTransferToTail ? Joined(old, s, state.join) : Joined(s, old, state.join);
  }
  if (now == old) return 0;
  if (!FitsField(field, now)) return -1;
  StoreBulkField(buffer, field, now);
  return 1;
}

namespace {

// Shared by both bulk edits: write selects WriteStringToRecord, otherwise TransferRecordFields.
// The help id given to the warning differs between the two.
int RunSelectionEdit(WindowHandle owner, DatabaseState& db, BulkEditState& state, const BulkEditDialogs& dialogs,
                     bool write) {
  RecordList& list = db.list;
  if (list.selectedCount <= 0) {
    ShowMessage(owner, kMsgNoSelectedRecords, kMsgKindOk, 0);
    return 0;
  }
  if (IsReadOnly(db)) return RefuseReadOnly(owner, db);
  constexpr int kHelpTransfer = 412;
  constexpr int kHelpWrite = 359;
  if (dialogs.massChangeWarning && !dialogs.massChangeWarning(write ? kHelpWrite : kHelpTransfer)) return 0;
  if (!dialogs.edit || !dialogs.edit(state)) return 0;
  if (write && state.text.empty()) {
    ShowMessage(owner, kMsgNoBulkText, kMsgKindOk, 0);
    return 0;
  }
  if (dialogs.enableMainWindows) dialogs.enableMainWindows(false);
  std::unique_ptr<ProgressWindow> progress = OpenProgressWindow(owner, LoadMessageText(kMsgReplacing));
  // Without a progress window the edit does not run; the windows are re-enabled and 0 returned.
  if (progress == nullptr) {
    if (dialogs.enableMainWindows) dialogs.enableMainWindows(true);
    return 0;
  }
  auto buffer = std::make_unique<RecordBuffer>();
  auto saved = std::make_unique<RecordBuffer>();
  const std::vector<int16_t>& chain = list.CurrentChain();
  // Records are visited by number, not list order, up to both recordTotal and the chain's last
  // index. A zero chain entry marks an unselected record.
  const int total = std::min<int>(list.recordTotal, static_cast<int>(chain.size()) - 1);
  BeginIndexUpkeepRun(db);
  int changed = 0;
  bool failed = false;
  for (int record = 1; record <= total; ++record) {
    if (record % kProgressStep == 0) SetProgressPercent(progress.get(), Percent(record, total));
    if (chain[record] == 0) continue;
    if (ReadRecord(db, *buffer, record) < 0) {
      ShowMessage(owner, kMsgReadFailed, kMsgKindOk, 0);
      failed = true;
      break;
    }
    *saved = *buffer;
    // changed is cleared so only this edit's changes count. A result of 0 or -1 (nothing to
    // change, or a value that does not fit) skips the record silently and leaves it uncounted.
    buffer->changed = 0;
    const int result = write ? WriteStringToRecord(*buffer, state) : TransferRecordFields(*buffer, state);
    if (result <= 0 || buffer->changed == 0) continue;
    if (WriteChangedRecord(owner, db, *buffer, *saved, record) < 0) {
      failed = true;
      break;
    }
    ++changed;
  }
  SetProgressPercent(progress.get(), 100);
  FlushDatabase(db);
  progress.reset();
  if (dialogs.enableMainWindows) dialogs.enableMainWindows(true);
  // The records' change flags are cleared; an unsaved partial-file order is not
  // a record change and stays marked.
  db.file.changeFlags &= kDbPartialChanged;
  // The failure message is shown only after the flush and the re-enabling.
  if (failed) {
    ShowMessage(owner, write ? kMsgBulkWriteFailed : kMsgFieldTransferFailed, kMsgKindOk, 0);
    return -1;
  }
  std::u16string selected;
  // The selected count is turned into UTF-16 digit by digit for the message, along with the number
  // changed and either the written text or field A's name.
  for (const char c : std::to_string(list.selectedCount)) selected.push_back(static_cast<char16_t>(c));
  const std::u16string what = write ? state.text : std::u16string(kBulkFields[state.fieldA].name);
  ShowFormattedMessage(owner, kMsgBulkWriteDone, selected.c_str(), changed, what.c_str(), kMsgKindOk);
  return changed;
}

}  // namespace

int TransferFieldsOfSelection(WindowHandle owner, DatabaseState& db, BulkEditState& state,
                              const BulkEditDialogs& dialogs) {
  return RunSelectionEdit(owner, db, state, dialogs, false);
}

int WriteStringToSelection(WindowHandle owner, DatabaseState& db, BulkEditState& state,
                           const BulkEditDialogs& dialogs) {
  return RunSelectionEdit(owner, db, state, dialogs, true);
}

// ---- record move ----

int MoveRecordInListOrder(RecordList& list, int from, int to) {
  // Positions are 1-based, and to may be length+1, meaning the end. With length 5, from 2 and to
  // 4, positions 3..4 shift to 2..3 and the record lands at 4. The function returns 1 when
  // something moved, 0 otherwise, and rebuilds the position map.
  const int length = list.listLength;
  if (from < 1 || from > length || to < 1 || to > length + 1 || from == to) return 0;
  if (to == length + 1) to = length;
  if (from == to) return 0;
  const uint16_t record = list.order[from];
  if (from < to) {
    std::move(list.order.begin() + from + 1, list.order.begin() + to + 1, list.order.begin() + from);
  } else {
    std::move_backward(list.order.begin() + to, list.order.begin() + from, list.order.begin() + from + 1);
  }
  list.order[to] = record;
  RebuildListPositions(list);
  return 1;
}

// With nothing selected, a message is shown and -1 returned.
int MoveSelectedRecordsToTop(WindowHandle owner, DatabaseState& db) {
  RecordList& list = db.list;
  if (list.selectedCount <= 0) {
    ShowMessage(owner, kMsgNoSelectedRecords, kMsgKindOk, 0);
    return -1;
  }
  const std::vector<int16_t>& chain = list.CurrentChain();
  std::vector<uint16_t> order;
  order.reserve(static_cast<size_t>(list.listLength));
  std::vector<bool> placed(chain.size(), false);
  int steps = 0;
  // Follows the selection chain from chain[0], taking in chain order each record that is in the
  // list and not yet placed. The step count stops a chain that loops back on itself.
  for (int r = chain.empty() ? -1 : chain[0]; r > 0 && r < static_cast<int>(chain.size()); r = chain[r]) {
    if (++steps > static_cast<int>(chain.size())) break;
    if (r < static_cast<int>(list.positions.size()) && list.positions[r] != 0 && !placed[r]) {
      order.push_back(static_cast<uint16_t>(r));
      placed[r] = true;
    }
  }
  // The remaining records follow in their present list order.
  for (int position = 1; position <= list.listLength; ++position) {
    const int r = list.order[position];
    if (r < static_cast<int>(placed.size()) && placed[r]) continue;
    order.push_back(static_cast<uint16_t>(r));
  }
  std::copy(order.begin(), order.end(), list.order.begin() + 1);
  RebuildListPositions(list);
  // The new order is marked as a sorted list order.
  db.order.sort.listSorted = 1;
  return 0;
}

}  // namespace qib
