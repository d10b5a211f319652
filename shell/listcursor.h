// The list view state (ListCursor) and the arithmetic of the list window: scroll
// ranges, the row visibility test of the line moves, the scroll amounts of every
// scroll code, and the row under a point. No Qt: the list window feeds it sizes
// and applies the answers.
#pragma once
#include <cstdint>
#include "core/ui/listboxkeys.h"  // ScrollCode

namespace qib {

// Eleven 16-bit values, in this order, shared by the list, record, sort and search code.
struct ListCursor {
  int16_t currentRow = 0;    // 1-based display position; 0 when none
  int16_t charWidth = 8;     // average character width of the display font
  int16_t lineHeight = 20;   // font height + external leading
  int16_t textHeight = 20;   // text height of the frame's default font
  int16_t clientWidth = 0;
  int16_t clientHeight = 0;
  int16_t virtualWidth = 0;  // 256 * charWidth
  int16_t topRow = 1;        // the row shown at the top
  int16_t verticalMax = 1;
  int16_t horizontalPos = 0; // in characters
  int16_t horizontalMax = 0;
};

// Whole lines in the client area.
int VisibleLines(const ListCursor& cursor);
// row count - whole lines + 2, or 1 when that difference is below -1.
int ComputeVerticalMax(const ListCursor& cursor, int rowCount);
// (virtual width - client width) / char width + 2 (rounded down), or 0 when the
// quotient is below -2.
int ComputeHorizontalMax(const ListCursor& cursor);
// Recomputes both maxima and clamps the positions (the size handler, WM_USER+2).
void UpdateScrollRanges(ListCursor& cursor, int rowCount);

// Bits of the visibility test.
constexpr int kRowNeighbourVisible = 1;
constexpr int kRowVisible = 2;
constexpr int kRowMustScroll = 4;
// The row visibility test of the line moves: direction -1 up, 0 none, +1 down.
int TestRowVisibility(const ListCursor& cursor, int row, int direction);

// The amount a vertical scroll moves the top row by, before the final clamp; for
// kThumb `value` is the thumb position, for kGoToRow the target row.
int VerticalScrollAmount(const ListCursor& cursor, ScrollCode code, int value);
// Clamps an amount so that the top row stays within 1..vertical maximum.
int ClampVerticalAmount(const ListCursor& cursor, int amount);
// Horizontal: line 1, page 8 characters, thumb to a position; clamped to 0..max.
int HorizontalScrollAmount(const ListCursor& cursor, ScrollCode code, int value);

// The row at client y, or -1 below the last row.
int RowAtY(const ListCursor& cursor, int y, int rowCount);

}  // namespace qib
