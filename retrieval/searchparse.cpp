// Parsing of search expressions into the node and term tables of one run, and the
// rewriting of a plain text into an all-fields expression. Everything works in
// place on the run's work copy; nothing is allocated while parsing.
#include <unicode/uchar.h>

#include <string>

#include "storage/recordbuffer.h"
#include "core/textutil.h"
#include "retrieval/search.h"

namespace qib {

namespace {

int TextLength(const char16_t* text) {
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The letter test of the value rules (IsCharAlphaW).
bool IsLetter(char16_t unit) { return unit != 0 && u_isalpha(unit); }

// The six characters that can start an operator token; the first one found before any quotation
// mark ends the field part of a term.
bool IsOperatorChar(char16_t unit) {
  return unit == u'!' || unit == u'<' || unit == u'>' || unit == u':' || unit == u'^' || unit == u'=';
}

// Reads the operator token at `op`: its match kind and its length, or -28 for "!"
// followed by anything but "=" or ":".
int ReadOperatorToken(const char16_t* op, int* tokenLength) {
  *tokenLength = 1;
  // op[0] is never NUL here, so reading op[1] stays within the text, at worst on the terminator.
  const char16_t next = op[1];
  switch (op[0]) {
    case u':':
    case u'^':
      return kMatchContains;
    case u'=':
      if (next == u'=') {
        *tokenLength = 2;
        return kMatchEqual;
      }
      return kMatchBegins;
    case u'!':
      *tokenLength = 2;
      if (next == u'=') return kMatchNotEqual;
      if (next == u':') return kMatchNotContains;
      return kSearchErrOperator;
    case u'<':
      if (next == u'=') {
        *tokenLength = 2;
        return kMatchLessEqual;
      }
      return kMatchLess;
    // Only '>' reaches here, because the sole caller passes a character IsOperatorChar accepted.
    default:  // '>'
      if (next == u'=') {
        *tokenLength = 2;
        return kMatchGreaterEqual;
      }
      return kMatchGreater;
  }
}

}  // namespace

// Operator index to token and match kind. The blank of "< " is harmless when a prefix is parsed
// back: "<" reads as less with length 1, and the blank is trimmed from the value.
const std::array<SearchOperatorEntry, kSearchOperatorCount> kSearchOperatorTable = {{
    {u":", kMatchContains},
    {u"=", kMatchBegins},
    {u"==", kMatchEqual},
    {u"!:", kMatchNotContains},
    {u"!=", kMatchNotEqual},
    {u"< ", kMatchLess},
    {u"<=", kMatchLessEqual},
    {u">", kMatchGreater},
    {u">=", kMatchGreaterEqual},
}};

int SearchOperatorKind(int operatorIndex) {
  if (operatorIndex < 0 || operatorIndex >= kSearchOperatorCount) return kMatchContains;
  return kSearchOperatorTable[operatorIndex].kind;
}

// Appends a node and returns its index, or the overflow error once kSearchMaxNodes are used; a
// term node gets its term index filled in afterwards.
int AddSearchNode(SearchRun& run, int16_t kind, int left, int right) {
  if (run.nodeCount >= kSearchMaxNodes) return kSearchErrNodeOverflow;
  const int index = run.nodeCount++;
  SearchNode& node = run.nodes[index];
  node.kind = kind;
  node.term = 0;
  node.left = left;
  node.right = right;
  return index;
}

// Trims the text, then finds the last OR and the last AND outside parentheses and quotes; OR is
// split first, so AND binds tighter. Example: "A:x + T:y * K:z" splits at '+' into "A:x" and "T:y
// * K:z", the right part splitting again at '*', giving Or(A, And(T, K)). Children are added
// before their parent, so the returned root is the last node made.
int ParseSearchExpression(char16_t* text, SearchRun& run) {
  while (*text == u' ') ++text;
  int length = TextLength(text);
  while (length > 0 && text[length - 1] == u' ') text[--length] = 0;

  for (;;) {
    int depth = 0;
    int lastOr = -1;
    int lastAnd = -1;
    bool sawOpen = false;
    for (int i = 0; text[i] != 0; ++i) {
      const char16_t unit = text[i];
      if (unit == u'"') {
        int j = i + 1;
        while (text[j] != 0 && text[j] != u'"') ++j;
        if (text[j] == 0) return kSearchErrQuotes;
        i = j;
        continue;
      }
      if (unit == u'(') {
        sawOpen = true;
        ++depth;
        continue;
      }
      if (unit == u')') {
        --depth;
        continue;
      }
      if (depth != 0) continue;
      if (unit == u'+' || unit == u'|') {
        // In "||" the first bar becomes a blank and the second is the operator.
        if (unit == u'|' && text[i + 1] == u'|') {
          text[i] = u' ';
          continue;
        }
        lastOr = i;
      } else if (unit == u'*' || unit == u'&') {
        if (unit == u'&' && text[i + 1] == u'&') {
          text[i] = u' ';
          continue;
        }
        lastAnd = i;
      }
    }

    if (lastOr >= 0 || lastAnd >= 0) {
      // Splitting at the last operator makes both operators associate to the left.
      const int at = lastOr >= 0 ? lastOr : lastAnd;
      const int16_t kind = lastOr >= 0 ? kSearchNodeOr : kSearchNodeAnd;
      // The operator becomes the left part's terminator; the right part starts just after it in
      // the same buffer.
      text[at] = 0;
      const int left = ParseSearchExpression(text, run);
      if (left < 0) return left;
      const int right = ParseSearchExpression(text + at + 1, run);
      if (right < 0) return right;
      return AddSearchNode(run, kind, left, right);
    }
    if (depth != 0) return kSearchErrParentheses;
    length = TextLength(text);
    // Reached only when no operator lies at depth 0, so "(A:x)" loses its outer pair and is
    // scanned again as "A:x".
    if (sawOpen && length >= 2 && text[0] == u'(' && text[length - 1] == u')') {
      text[length - 1] = 0;
      ++text;
      continue;  // the inner text, without trimming
    }
    const int node = AddSearchNode(run, kSearchNodeTerm, 0, 0);
    if (node < 0) return node;
    const int term = ParseSearchTerm(text, run);
    if (term < 0) return term;
    run.nodes[node].term = term;
    return node;
  }
}

// Strips one pair of outer parentheses, then finds the first operator character before any
// quotation mark. Only text[0] names the field, so "T:x" and "Title:x" both use 'T'. Without an
// operator the dialog's field and operator apply, an invalid field falling back to
// kDefaultSearchField.
int ParseSearchTerm(char16_t* termText, SearchRun& run) {
  if (run.termCount >= kSearchMaxTerms) return kSearchErrTermOverflow;
  char16_t* text = termText;
  while (*text == u' ') ++text;
  if (*text == u'(') {
    int last = TextLength(text) - 1;
    while (last > 0 && text[last] == u' ') --last;
    if (last > 0 && text[last] == u')') {
      text[last] = 0;
      ++text;
    }
  }

  // The operator is looked for only up to the first quotation mark, so a quoted
  // value may hold operator characters.
  int opAt = -1;
  for (int i = 0; text[i] != 0 && text[i] != u'"'; ++i) {
    if (IsOperatorChar(text[i])) {
      opAt = i;
      break;
    }
  }

  SearchTerm term;
  char16_t* value = text;
  if (opAt >= 0) {
    int tokenLength = 1;
    const int kind = ReadOperatorToken(text + opAt, &tokenLength);
    if (kind < 0) return kind;
    const int field = GetFieldCode(text[0]);
    if (field < 0) return kSearchErrFieldName;
    term.field = static_cast<int16_t>(field);
    term.kind = static_cast<int16_t>(kind);
    value = text + opAt + tokenLength;
  } else {
    const int field = run.choice.field;
    term.field = static_cast<int16_t>(field >= 0 && field < kFieldCount ? field : kDefaultSearchField);
    term.kind = static_cast<int16_t>(SearchOperatorKind(run.choice.operatorIndex));
  }

  // termCount grows only after the value parsed, so a failing term leaves no entry behind.
  const int result = ParseSearchValue(value, term, run);
  if (result < 0) return result;
  const int index = run.termCount++;
  run.terms[index] = term;
  return index;
}

// Strips one leading quotation mark or parenthesis and apostrophes marking a word start or end. A
// contains term becomes whole-word when the run asks for it, else takes the apostrophe marks as
// its kind: "'cat" becomes word-start, "'cat'" both marks. Other operators lose the apostrophes
// but keep their kind.
int ParseSearchValue(char16_t* valueText, SearchTerm& term, const SearchRun& run) {
  char16_t* value = valueText;
  while (*value == u' ') ++value;
  if (*value == u'"' || *value == u'(') ++value;
  int wordMarks = 0;
  if (*value == u'\'') {
    ++value;
    wordMarks |= kMatchWordStart;
  }
  int length = TextLength(value);
  if (length > 0 && value[length - 1] == u'\'') {
    value[--length] = 0;
    wordMarks |= kMatchWordEnd;
  }
  if (term.kind == kMatchContains) {
    if (run.wholeWord == 1) {
      term.kind = kMatchWholeWord;
    } else if (wordMarks != 0) {
      term.kind = static_cast<int16_t>(wordMarks);
    }
  }
  while (length > 0 && value[length - 1] == u' ') value[--length] = 0;
  // After trailing blanks, one closing quotation mark or parenthesis is removed; a value left
  // empty is an error.
  if (length > 0 && (value[length - 1] == u'"' || value[length - 1] == u')')) value[--length] = 0;
  if (length == 0) return kSearchErrEmptyValue;

  // A group value is cut at the first unit that is not a letter or 1, 2 or 3: "AB2 x" keeps "AB2".
  if (term.field == kFieldGroup) {
    while (*value == u' ') ++value;
    int i = 0;
    while (value[i] != 0 && (IsLetter(value[i]) || value[i] == u'1' || value[i] == u'2' || value[i] == u'3')) ++i;
    value[i] = 0;
  }

  while (*value == u' ') ++value;
  if (*value == u'"') {
    ++value;
    int i = 0;
    while (value[i] != 0 && value[i] != u'"') ++i;
    value[i] = 0;
  }

  if (run.caseSensitive != 1) NormalizeSearchText(value);

  // For kinds with the word-start bit, a boundary bit is dropped at an end that is not a letter;
  // when none of the whole-word bits remain the term falls back to contains.
  if ((term.kind & kMatchWordStart) != 0) {
    int kind = term.kind;
    if (!IsLetter(value[0])) kind &= ~kMatchWordStart;
    length = TextLength(value);
    if (length == 0 || !IsLetter(value[length - 1])) kind &= ~kMatchWordEnd;
    if ((kind & kMatchWholeWord) == 0) kind = kMatchContains;
    term.kind = static_cast<int16_t>(kind);
  }
  // The value points into the run's work text, so that text must stay in place and unchanged while
  // the term is evaluated.
  term.value = value;
  return 0;
}

// The request text is copied into the run's work buffer, which the parse then cuts up in place;
// the counts start at 0 so each request builds its own tables. Returns the root node or a negative
// error.
int ParseSearchRequest(SearchRun& run, const SearchRequest& request, const SearchFieldChoice& choice) {
  CopyText(run.text, request.text, kSearchTextCapacity);
  NormalizeLogicalWords(run.text);
  run.nodeCount = 0;
  run.termCount = 0;
  run.caseSensitive = request.caseSensitive;
  run.wholeWord = request.wholeWord;
  run.choice = choice;
  return ParseSearchExpression(run.text, run);
}

// Repeats the text, at most kAllFieldsTextLength units, as a term for each field letter joined by
// '+': "cat" gives "A:cat+T:cat+...+L:cat+" (42 units). The R, M, N and U pieces follow while the
// length so far is within kAllFieldsRoomBase less the text's length; the check comes before each
// piece, so the last one added may pass that room. The result is cut to kSearchTextCapacity.
void ExpandAllFieldsQuery(char16_t* text) {
  char16_t part[kAllFieldsTextLength + 1];
  CopyText(part, text, kAllFieldsTextLength + 1);
  const std::u16string t(part);
  const size_t room = static_cast<size_t>(kAllFieldsRoomBase) - t.size();

  std::u16string out;
  for (char16_t letter : std::u16string_view(u"ATSYKCL")) {
    out += letter;
    out += u':';
    out += t;
    out += u'+';
  }
  // The last four pieces go in only while the expression stays within its room.
  const std::u16string pieces[] = {u"R:" + t + u"+", u"M:" + t, u"+N:" + t, u"+U:" + t};
  for (const std::u16string& piece : pieces) {
    if (out.size() > room) break;
    out += piece;
  }
  CopyText(text, out.c_str(), kSearchTextCapacity);
}

}  // namespace qib
