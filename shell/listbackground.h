// The list background: which built-in pattern bitmap fits the line height, the
// pixels of those bitmaps, and when a user bitmap's height can be used. No Qt:
// the list window turns the pixels into a brush.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qib {

// Kinds of the list background (ListPattern).
constexpr int kPatternSolid = 0;    // the background colour
constexpr int kPatternGrid = 1;     // white, a dotted line under each row
constexpr int kPatternStripes = 2;  // every other row light gray
constexpr int kPatternBitmap = 3;   // the user's bitmap file

constexpr int kPatternWidth = 8;             // every pattern bitmap is 8 pixels wide
constexpr int kMaxUserBitmapHeight = 2048;   // a higher bitmap is not loaded
constexpr int kFirstStripeBitmap = 103;      // 103..106: kind 2 for line heights 15, 16, 18, 20
constexpr int kFirstGridBitmap = 107;        // 107..110: kind 1 for the same heights

// The id of the built-in bitmap for a pattern kind at a line height: 0 for a
// kind of 0 or below; for line heights 15, 16, 18 and 20, 107..110 for kind 1 and
// 103..106 for every other kind (for kind 3 the id only tells that the height
// allows a pattern); 0 for any other line height.
int GetPatternBitmapId(int kind, int lineHeight);

// A pattern bitmap: 8 pixels wide, rows from the top, pixels as 0xRRGGBB.
struct PatternPixels {
  int width = kPatternWidth;
  int height = 0;
  std::vector<uint32_t> pixels;  // width x height
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// The pixels of built-in bitmap 103..110; an empty bitmap for any other id.
// Kind 1 is one line high: white rows, the bottom row a dotted line of light
// gray (204, 204, 204) and dark gray (102, 102, 102), the lighter first. Kind 2
// is two lines high: a line of (214, 211, 206) above a white line.
PatternPixels BuiltInPatternPixels(int id);
// The pattern of kind 1 or 2 drawn for any line height, as the built-in bitmaps
// are for theirs, so that a font of any size keeps the list's lines; an empty
// bitmap for another kind or a line height outside 1..kMaxUserBitmapHeight / 2.
PatternPixels ListPatternPixels(int kind, int lineHeight);

// Whether a user bitmap `height` pixels high fits the line height: positive, at
// most kMaxUserBitmapHeight and a multiple of the line height.
bool IsUsableBitmapHeight(int height, int lineHeight);

}  // namespace qib
