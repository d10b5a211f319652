// The four field split markers: texts that divide one field into up to three
// parts (authors and editors, title and book title, citation and pages). The
// settings store fills them from Qib.ini; the field layer and the formatter read them.
#pragma once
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

}  // namespace qib
