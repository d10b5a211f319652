// FindEitherUnit, the four-units-at-a-time search: every length, every match
// position and the unit values whose borrows could mislead a lane test.
#include <gtest/gtest.h>

#include <string>

#include "core/textutil.h"

namespace qib {
namespace {

std::size_t Plain(const std::u16string& text, char16_t a, char16_t b) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == a || text[i] == b) return i;
  return text.size();
}

TEST(FindEitherUnit, AgreesWithAPlainScan) {
  // Fillers around the targets: the units just above and below them, zero, and the
  // top-bit values that borrow into the next lane.
  const char16_t targets[][2] = {{0, 0}, {u'(', u'('}, {u'E', u'e'}, {0x8000, 0x7FFF}, {0xFFFF, 1}};
  for (const auto& t : targets) {
    const char16_t fillers[] = {static_cast<char16_t>(t[0] + 1), static_cast<char16_t>(t[0] - 1),
                                static_cast<char16_t>(t[1] + 1), 0x8000, 0xFFFF, 0x0001, 0x0100, u'x'};
    for (char16_t filler : fillers) {
      if (filler == t[0] || filler == t[1]) continue;
      for (std::size_t length = 0; length <= 13; ++length) {
        std::u16string text(length, filler);
        EXPECT_EQ(FindEitherUnit(text.data(), length, t[0], t[1]), length);
        for (std::size_t at = 0; at < length; ++at) {
          for (int which = 0; which < 2; ++which) {
            std::u16string hit = text;
            hit[at] = t[which];
            // A second match later never hides the first.
            if (at + 2 < length) hit[at + 2] = t[1 - which];
            EXPECT_EQ(FindEitherUnit(hit.data(), length, t[0], t[1]), Plain(hit, t[0], t[1]))
                << "length " << length << " at " << at << " filler " << int(filler) << " target " << int(t[which]);
          }
        }
      }
    }
  }
}

TEST(FindEitherUnit, StopsAtTheGivenLength) {
  const std::u16string text = u"abcdefgh;";
  EXPECT_EQ(FindEitherUnit(text.data(), 8, u';', u';'), 8u);
  EXPECT_EQ(FindEitherUnit(text.data(), 9, u';', u';'), 8u);
  EXPECT_EQ(FindEitherUnit(text.data(), 0, u'a', u'a'), 0u);
}

}  // namespace
}  // namespace qib
