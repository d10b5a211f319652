// The field-part cuts at a split marker, shared by the key upkeep, the duplicate-
// check key, the index rebuild and the formatter, so that all of them see the same
// first part of a field.
#include "core/splitmarkers.h"

#include <algorithm>

#include "core/textutil.h"

namespace qib {

namespace {

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

std::size_t SkipBlanks(std::u16string_view text, std::size_t k) {
  while (k < text.size() && text[k] == u' ') ++k;
  return k;
}

// The text after the first occurrence of the marker, blanks skipped; false when
// the marker does not occur.
bool TextAfterMarker(std::u16string_view text, std::u16string_view marker, std::u16string_view& rest) {
  MarkerHit hit = FindSplitMarker(text, marker);
  if (hit.start == std::u16string_view::npos) return false;
  rest = text.substr(SkipBlanks(text, hit.start + hit.length));
  return true;
}

}  // namespace

MarkerHit FindSplitMarker(std::u16string_view text, std::u16string_view marker) {
  MarkerHit hit;
  if (marker.empty() || marker[0] == 0) return hit;
  // A text without the marker's first character in either case (most field texts)
  // is answered by one scan.
  const char16_t lead = UpperAscii(marker[0]);
  const char16_t leadLower = (lead >= u'A' && lead <= u'Z') ? static_cast<char16_t>(lead + 32) : lead;
  if (FindEitherUnit(text.data(), text.size(), lead, leadLower) == text.size()) return hit;
  // The marker is compared upper-cased with its blank runs collapsed; a blank of
  // the marker that follows a matched character matches a whole run of blanks.
  std::u16string pattern;
  for (char16_t c : marker) {
    if (c == 0) break;
    if (c == u' ' && !pattern.empty() && pattern.back() == u' ') continue;
    pattern.push_back(UpperAscii(c));
  }
  // Only a unit whose upper case is the pattern's first (the lead) can start a match.
  for (std::size_t start = 0; start < text.size(); ++start) {
    start += FindEitherUnit(text.data() + start, text.size() - start, lead, leadLower);
    if (start >= text.size()) break;
    std::size_t t = start, p = 0;
    while (p < pattern.size() && t < text.size()) {
      char16_t tc = UpperAscii(text[t]);
      if (tc != pattern[p]) break;
      ++t;
      if (pattern[p] == u' ' && p > 0)
        while (t < text.size() && text[t] == u' ') ++t;
      ++p;
    }
    if (p == pattern.size()) {
      hit.start = start;
      hit.length = t - start;
      return hit;
    }
  }
  return hit;
}

std::size_t FieldPartEndBefore(std::u16string_view text, std::size_t from, std::size_t at) {
  at = std::min(at, text.size());
  std::size_t k = at;
  while (k > from && text[k - 1] == u' ') --k;
  if (k > from && text[k - 1] == u'\n') {
    --k;
    if (k > from && text[k - 1] == u'\r') --k;
    return k;
  }
  if (k > from && text[k - 1] == u'\r') return k - 1;
  if (at > from && text[at - 1] == u' ') return at - 1;
  return at;
}

std::u16string_view CutFirstFieldPart(std::u16string_view text, std::u16string_view marker) {
  MarkerHit hit = FindSplitMarker(text, marker);
  if (hit.start == std::u16string_view::npos) return text;
  return text.substr(0, FieldPartEndBefore(text, 0, hit.start));
}

std::u16string_view CutSecondFieldPart(std::u16string_view text, std::u16string_view marker) {
  std::u16string_view rest;
  if (!TextAfterMarker(text, marker, rest)) return {};
  return CutFirstFieldPart(rest, marker);
}

std::u16string_view FindThirdFieldPart(std::u16string_view text, std::u16string_view marker) {
  std::u16string_view second, third;
  if (!TextAfterMarker(text, marker, second) || !TextAfterMarker(second, marker, third)) return {};
  return third;
}

}  // namespace qib
