// The built-in list patterns: their ids by line height and their pixels.
#include "shell/listbackground.h"

#include <array>

namespace qib {
namespace {

// Index i of this table is the offset from both first bitmap ids: line height 18 is index 2, so
// grid id 109 and stripe id 105.
constexpr std::array<int, 4> kPatternLineHeights = {15, 16, 18, 20};
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kDotLight = 0xCCCCCC;   // (204, 204, 204)
constexpr uint32_t kDotDark = 0x666666;    // (102, 102, 102)
constexpr uint32_t kStripe = 0xD6D3CE;     // (214, 211, 206)

int LineHeightIndex(int lineHeight) {
  for (size_t i = 0; i < kPatternLineHeights.size(); ++i)
    if (kPatternLineHeights[i] == lineHeight) return static_cast<int>(i);
  return -1;
}

}  // namespace

int GetPatternBitmapId(int kind, int lineHeight) {
  if (kind <= 0) return 0;
  const int index = LineHeightIndex(lineHeight);
  if (index < 0) return 0;
  // Every kind above 0 other than grid, bitmap kind 3 included, takes the stripe base; kind 1 at
  // height 20 gives 107 + 3 = 110.
  return (kind == kPatternGrid ? kFirstGridBitmap : kFirstStripeBitmap) + index;
}

PatternPixels BuiltInPatternPixels(int id) {
  const bool grid = id >= kFirstGridBitmap && id < kFirstGridBitmap + 4;
  const bool stripes = id >= kFirstStripeBitmap && id < kFirstStripeBitmap + 4;
  if (!grid && !stripes) return PatternPixels{};
  // The id's offset picks the line height back: id 108 is grid offset 1, so height 16.
  const int lh = kPatternLineHeights[id - (grid ? kFirstGridBitmap : kFirstStripeBitmap)];
  return ListPatternPixels(grid ? kPatternGrid : kPatternStripes, lh);
}

PatternPixels ListPatternPixels(int kind, int lh) {
  PatternPixels p;
  const bool grid = kind == kPatternGrid;
  // The limit keeps the stripes' doubled height within kMaxUserBitmapHeight: at most 1024 lines
  // give 2048 rows.
  if ((!grid && kind != kPatternStripes) || lh < 1 || lh > kMaxUserBitmapHeight / 2) return p;
  p.height = grid ? lh : 2 * lh;
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, kWhite);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      uint32_t& pixel = p.pixels[static_cast<size_t>(y) * p.width + x];
      // Only the grid's last row changes: at line height 15 row 14 alternates light at even x and
      // dark at odd x.
      if (grid && y == lh - 1) pixel = x % 2 == 0 ? kDotLight : kDotDark;
      // Stripes fill rows 0..lh-1 and leave rows lh..2lh-1 white.
      if (!grid && y < lh) pixel = kStripe;
    }
  }
  return p;
}

bool IsUsableBitmapHeight(int height, int lineHeight) {
  return lineHeight > 0 && height > 0 && height <= kMaxUserBitmapHeight && height % lineHeight == 0;
}

}  // namespace qib
