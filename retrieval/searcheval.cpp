// Evaluation of a parsed search expression over the records of an open database:
// the field text of each term, the comparison by match kind, the walk over the
// record numbers with its progress, and the whole search run from request to hits.
#include <algorithm>
#include <string>

#include "storage/database.h"
#include "core/messages.h"
#include "storage/recordbuffer.h"
#include "storage/recordlist.h"
#include "storage/recordstore.h"
#include "platform/collate.h"
#include "platform/progress.h"
#include "retrieval/search.h"

namespace qib {

namespace {

// The NUL-terminated text a term compares with. Views into the image are used in
// place when a terminator follows them inside the image; anything else (a slot
// filled to its end, a damaged record, the group code) is copied into `scratch`.
const char16_t* TermFieldText(const RecordBuffer& buffer, int field, std::u16string& scratch) {
  if (field == kFieldGroup) {
    GetGroupCodeText(buffer, scratch);
    return scratch.c_str();
  }
  // L is the List of a Japanese record; any other record's List is its Authors.
  if (field == kFieldList && !IsJapaneseRecord(buffer)) field = kFieldAuthors;
  const std::u16string_view text = GetFieldText(buffer, field);
  const char16_t* begin = buffer.image.data();
  const char16_t* end = begin + buffer.image.size();
  const char16_t* stop = text.data() + text.size();
  if (text.data() != nullptr && text.data() >= begin && stop < end && *stop == 0) return text.data();
  scratch.assign(text);
  return scratch.c_str();
}

bool EvaluateNode(const SearchRun& run, int node, const RecordBuffer& buffer, MatchFunction match,
                  std::u16string& scratch) {
  if (node < 0 || node >= run.nodeCount) return false;
  const SearchNode& entry = run.nodes[node];
  switch (entry.kind) {
    case kSearchNodeAnd:
      return EvaluateNode(run, entry.left, buffer, match, scratch) &&
             EvaluateNode(run, entry.right, buffer, match, scratch);
    case kSearchNodeOr:
      // Right first, then left; the result is the same whichever decides.
      return EvaluateNode(run, entry.right, buffer, match, scratch) ||
             EvaluateNode(run, entry.left, buffer, match, scratch);
    default: {
      if (entry.term < 0 || entry.term >= run.termCount) return false;
      const SearchTerm& term = run.terms[entry.term];
      if (term.value == nullptr) return false;
      const char16_t* field = TermFieldText(buffer, term.field, scratch);
      return CompareSearchTerm(term, field, match, run.caseSensitive);
    }
  }
}

// MulDiv(100, n, total): the percentage of n, rounded to the nearest.
int PercentOf(int n, int total) {
  if (total <= 0) return kProgressMax;
  return static_cast<int>((100LL * n + total / 2) / total);
}

}  // namespace

bool CompareSearchTerm(const SearchTerm& term, const char16_t* fieldText, MatchFunction match,
                       int caseSensitive) {
  const char16_t* value = term.value != nullptr ? term.value : u"";
  const auto compare = [&]() {
    return caseSensitive == 1 ? CompareText(value, fieldText) : CompareTextNoCase(value, fieldText);
  };
  switch (term.kind) {
    case kMatchContains:
      return match(value, fieldText) != 0;
    case kMatchWordStart:
    case kMatchWordEnd:
    case kMatchWholeWord:
      return FindWholeWord(value, fieldText, term.kind, match) != 0;
    case kMatchBegins:
      return match(value, fieldText) == 1;
    case kMatchEqual:
      return compare() == 0;
    case kMatchNotEqual:
      return compare() != 0;
    case kMatchNotContains:
      return match(value, fieldText) == 0;
    case kMatchLess:
      return compare() > 0;
    case kMatchLessEqual:
      return compare() >= 0;
    case kMatchGreater:
      return compare() < 0;
    case kMatchGreaterEqual:
      return compare() <= 0;
    default:
      return false;
  }
}

bool EvaluateSearchNode(const SearchRun& run, int node, const RecordBuffer& buffer, MatchFunction match) {
  std::u16string scratch;
  return EvaluateNode(run, node, buffer, match, scratch);
}

void ClearSearchBit(RecordList& list, uint16_t bit) {
  const uint16_t keep = static_cast<uint16_t>(~bit);
  for (uint16_t& marks : list.marks) marks &= keep;
}

int EvaluateSearch(DatabaseState& database, RecordBuffer& buffer, int root, const SearchRun& run,
                   uint16_t newBit, uint16_t narrowMask, ProgressWindow* progress) {
  RecordList& list = database.list;
  // A search owns its bit from the start: hits of an earlier failed run never survive.
  ClearSearchBit(list, newBit);
  const MatchFunction match = run.caseSensitive == 1 ? FindTextExact : FindTextNoCase;
  const int total = list.recordTotal;
  const int step = std::max(1, total / 100);
  const int walkable = static_cast<int>(std::min(list.positions.size(), list.marks.size())) - 1;
  std::u16string scratch;
  // Only the fields the terms look at are read.
  uint32_t fields = 0;
  for (int t = 0; t < run.termCount; ++t) fields |= FieldBit(run.terms[t].field);
  // Nothing writes the database during the walk, and it goes up the record
  // numbers: the main file is read a window of consecutive blocks at a time.
  RecordReadAhead ahead;
  int hits = 0;
  for (int n = 1; n <= total; ++n) {
    if (n > walkable) break;  // the arrays end before the total: nothing listed beyond
    if (IsListEntryMarked(list, list.positions[n], narrowMask)) {
      if (ReadRecordFields(database, buffer, n, fields, ahead) < 0) {
        ClearSearchBit(list, newBit);
        return kSearchErrRead;
      }
      if (EvaluateNode(run, root, buffer, match, scratch)) {
        list.marks[n] |= newBit;
        ++hits;
      }
    }
    if (progress != nullptr && n % step == 0) SetProgressPercent(progress, PercentOf(n, total));
  }
  SetProgressPercent(progress, kProgressMax);
  return hits;
}

int RunExpressionSearch(WindowHandle owner, DatabaseState& database, RecordBuffer& buffer,
                        SearchRequest& request, const SearchFieldChoice& choice, ProgressWindow* progress) {
  // The memory makes room before every search, so count is at most 15; any other
  // count leaves no bit to write.
  if (request.count < 0 || request.count >= kSearchMarkSlots) return kSearchErrRead;
  const uint16_t newBit = static_cast<uint16_t>(1u << request.count);
  const uint16_t narrowMask =
      request.narrowing == 1 && request.count > 0 ? static_cast<uint16_t>(1u << (request.count - 1)) : 0;

  SearchRun run;
  const int root = ParseSearchRequest(run, request, choice);
  if (root < 0) {
    ShowSearchSyntaxError(owner, root);
    return root;
  }
  return EvaluateSearch(database, buffer, root, run, newBit, narrowMask, progress);
}

}  // namespace qib
