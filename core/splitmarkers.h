// The four field split markers: texts that divide one field into up to three
// parts (authors and editors, title and book title, citation and pages), and the
// one rule that cuts a field into those parts. The settings store fills the
// markers from Qib.ini; the key index upkeep, the index rebuild, the field layer
// and the formatter all cut with the functions below.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qib {

constexpr int kSplitMarkerMaxLength = 15;  // characters of a marker (16 units with the terminator)

// Marker kinds, as the templates address them.
constexpr int kSplitMarkerGeneral = 0;  // every field without a marker of its own
constexpr int kSplitMarkerAuthor = 1;   // Author(s): authors, then editors
constexpr int kSplitMarkerTitle = 2;    // Title: title, then book title
constexpr int kSplitMarkerSource = 3;   // Source: citation, then pages text

struct FieldSplitMarkers {
  std::u16string author = u"(Ed)";   // kind 1, setting AuthorSeparator
  std::u16string title = u"(In)";    // kind 2, setting TitleSeparator
  std::u16string source = u"(pp)";   // kind 3, setting SourceSeparator
  std::u16string general = u"||";    // kind 0, setting FieldSeparator

  // Marker of a kind: 1, 2, 3 their own, any other kind the general marker.
  std::u16string_view Get(int kind) const {
    switch (kind) {
      case kSplitMarkerAuthor: return author;
      case kSplitMarkerTitle: return title;
      case kSplitMarkerSource: return source;
      default: return general;
    }
  }
};

// Where a marker occurs: found case-folding (ASCII letters) and blank-tolerant (a
// blank of the marker after its first character matches a run of blanks). Start
// index and length in the text, or npos.
struct MarkerHit {
  std::size_t start = std::u16string_view::npos;
  std::size_t length = 0;
};
MarkerHit FindSplitMarker(std::u16string_view text, std::u16string_view marker);

// The end of a part that stands before a marker found at `at` (the part starting
// at `from`): when a line break followed only by blanks stands right before the
// marker the part ends at the line break, otherwise one blank right before the
// marker is dropped.
std::size_t FieldPartEndBefore(std::u16string_view text, std::size_t from, std::size_t at);

// The first part: the text before the first marker, cut as FieldPartEndBefore says;
// the whole text when the marker does not occur (or is empty).
std::u16string_view CutFirstFieldPart(std::u16string_view text, std::u16string_view marker);
// The second part: after the first marker, blanks skipped, cut in the same way
// before the second marker; empty when the marker does not occur.
std::u16string_view CutSecondFieldPart(std::u16string_view text, std::u16string_view marker);
// The third part: after the second marker, blanks skipped; empty when absent.
std::u16string_view FindThirdFieldPart(std::u16string_view text, std::u16string_view marker);

}  // namespace qib
