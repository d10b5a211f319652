// The search expression engine: a search expression is parsed into a small tree
// of at most 23 nodes over at most 12 terms, and the tree is evaluated on every
// listed record; a record that matches gets the search's bit in its search marks.
//
// Grammar (OR binds loosest, then AND, parentheses group, both associate left):
//   expr  := and {OR and}        OR  := "+" | "|" | "||" | " OR " (word form outside quotes)
//   and   := group {AND group}   AND := "*" | "&" | "&&" | " AND "
//   group := "(" expr ")" | term
//   term  := FIELD {any} op value | value   (no operator: the chosen field and operator)
//   op    := ":" "^" contains, "=" begins, "==", "!=", "!:", "<", "<=", ">", ">="
// A double-quoted stretch hides operators; an apostrophe at the start or end of a
// contains value asks for a word start or end. Values are upper-cased with blank
// runs collapsed unless the search is case-sensitive.
#pragma once
#include <array>
#include <cstdint>

#include "core/textutil.h"
#include "platform/messagebox.h"
#include "retrieval/retrievalconst.h"

namespace qib {

struct DatabaseState;
struct RecordBuffer;
struct RecordList;
class ProgressWindow;

// The search request of the program (one instance, plus saved copies of the same
// layout kept by the search memory and the service between instances).
struct SearchRequest {
  int32_t hits = -1;         // hits of the search just run; -1 before any result
  int32_t count = 0;         // remembered searches, 0..16
  int32_t current = 0;       // current remembered search, 0 when none
  int32_t target = kSearchTargetExpression;  // kSearchTarget*
  int32_t narrowing = 0;     // 1: search only among the hits of remembered search `count`
  int32_t caseSensitive = 0; // 1: case-sensitive comparison
  int32_t wholeWord = 0;     // 1: every contains-term matches whole words only
  char16_t text[kSearchTextCapacity] = {};        // the expression
  char16_t display[kSearchDisplayCapacity] = {};  // the text as typed, for descriptions
};

// One node of a parsed expression.
struct SearchNode {
  int16_t kind = kSearchNodeTerm;  // kSearchNodeTerm, kSearchNodeAnd, kSearchNodeOr
  int32_t term = 0;                // term index (term nodes)
  int32_t left = 0;                // left operand node (AND, OR)
  int32_t right = 0;               // right operand node (AND, OR)
};

// One parsed term; its value points into the run's work copy of the expression.
struct SearchTerm {
  int16_t field = 0;               // field code 0..12
  int16_t kind = kMatchContains;   // SearchMatchKind (kMatch*)
  const char16_t* value = nullptr;
};

// The field and operator used by terms without an operator: the choice of the
// compound-search dialog (initially A and ":"), passed in by the caller.
struct SearchFieldChoice {
  int field = kDefaultSearchField;             // field code 0..12
  int operatorIndex = kDefaultSearchOperator;  // index into the operator list, 0..8
};

// The operator list of the compound-search dialog, in order: its tokens and the
// match kind each stands for.
struct SearchOperatorEntry {
  const char16_t* token;
  int kind;
};
extern const std::array<SearchOperatorEntry, kSearchOperatorCount> kSearchOperatorTable;
// The match kind of an operator-list index (contains for an index out of range).
int SearchOperatorKind(int operatorIndex);

// One parse and evaluation: the work copy of the expression (the term values point
// into it), the node and term tables with their counters, and the options the
// parser reads. Not copyable, since the terms point into its own text.
struct SearchRun {
  char16_t text[kSearchTextCapacity] = {};
  std::array<SearchNode, kSearchTableSize> nodes{};
  std::array<SearchTerm, kSearchTableSize> terms{};
  int nodeCount = 0;
  int termCount = 0;
  int caseSensitive = 0;
  int wholeWord = 0;
  SearchFieldChoice choice;

  SearchRun() = default;
  SearchRun(const SearchRun&) = delete;
  SearchRun& operator=(const SearchRun&) = delete;
};

// Copies the request's text (at most 255 units) into the run's work copy, turns
// the words AND and OR into operators, takes the case and whole-word flags and the
// choice, resets the counters and parses. Returns the root node, or a parser code.
int ParseSearchRequest(SearchRun& run, const SearchRequest& request, const SearchFieldChoice& choice);

// Parses the (sub)expression `text`, which is changed in place (terminators and
// blanks written into it). Returns the root node index >= 0 or a parser code.
int ParseSearchExpression(char16_t* text, SearchRun& run);
// Parses one term into the term table; returns its index or a parser code.
int ParseSearchTerm(char16_t* termText, SearchRun& run);
// Cleans the value of a term (quotes, parentheses, apostrophes, blanks, group
// letters, case) and fills in the term's value and its final kind. 0 or -24.
int ParseSearchValue(char16_t* valueText, SearchTerm& term, const SearchRun& run);
// Adds a node; returns its index, or -25 when the table is full.
int AddSearchNode(SearchRun& run, int16_t kind, int left, int right);

// Whether the term matches a field text, with match function `match` (the case-
// sensitive or case-folding matcher) and the case flag choosing the comparison.
bool CompareSearchTerm(const SearchTerm& term, const char16_t* fieldText, MatchFunction match,
                       int caseSensitive);
// Whether the record in the buffer matches the subtree at `node`.
bool EvaluateSearchNode(const SearchRun& run, int node, const RecordBuffer& buffer, MatchFunction match);

// Clears a search bit in the marks of every record, so a search never inherits
// the stale hits of an earlier failed one.
void ClearSearchBit(RecordList& list, uint16_t bit);

// Walks records 1..total in number order, skipping those not listed or (with a
// narrowing mask) not carrying the mask, reads each into the buffer and ORs
// `newBit` into the marks of every match. The new bit is cleared in every mark
// first, and again when a read fails. Reports progress every 1 % of the record
// numbers when a window is given. Returns the hits, or -1 when a read failed.
int EvaluateSearch(DatabaseState& database, RecordBuffer& buffer, int root,
                   const SearchRun& run, uint16_t newBit, uint16_t narrowMask, ProgressWindow* progress);

// Runs the request's expression as search number count + 1 (bit 1 << count),
// narrowed to the hits of search `count` when asked. Terms without an operator use
// `choice`. A parser code is shown (ShowSearchSyntaxError, owned by `owner`) and
// returned with every mark untouched. Returns the hits, -1 when a record read
// failed (or no search bit is free), or a parser code.
int RunExpressionSearch(WindowHandle owner, DatabaseState& database, RecordBuffer& buffer,
                        SearchRequest& request, const SearchFieldChoice& choice, ProgressWindow* progress);

// Rewrites a plain text (the first 25 units are used) into an all-fields
// expression in place: contains-terms on A T S Y K C L, then R, M, N and U while
// they fit. The text is inserted unchanged. `text` holds kSearchTextCapacity units.
void ExpandAllFieldsQuery(char16_t* text);

}  // namespace qib
