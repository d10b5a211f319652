// List window arithmetic: ranges, the visibility test and the scroll amounts.
#include "shell/listcursor.h"

#include <algorithm>

namespace qib {
namespace {

// Division rounding towards minus infinity, as the ranges are defined.
int FloorDiv(int a, int b) {
  int q = a / b;
  // Integer division truncates towards zero, so a negative quotient is lowered by one:
  // FloorDiv(-7, 8) gives -1, not 0.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

int VisibleLines(const ListCursor& c) { return c.lineHeight > 0 ? c.clientHeight / c.lineHeight : 0; }

int ComputeVerticalMax(const ListCursor& c, int rowCount) {
  int difference = rowCount - VisibleLines(c);
  // Row count minus visible lines plus 2, and 1 when that difference is below -1; e.g. 30 rows
  // with 10 visible give 22.
  return difference < -1 ? 1 : difference + 2;
}

int ComputeHorizontalMax(const ListCursor& c) {
  if (c.charWidth <= 0) return 0;
  int quotient = FloorDiv(c.virtualWidth - c.clientWidth, c.charWidth);
  // Whole hidden characters plus 2, or 0 when the list is two or more characters narrower; e.g.
  // 800 wide, 600 shown, 8 per character give 25 + 2 = 27.
  return quotient < -2 ? 0 : quotient + 2;
}

void UpdateScrollRanges(ListCursor& c, int rowCount) {
  c.verticalMax = static_cast<int16_t>(std::max(1, ComputeVerticalMax(c, rowCount)));
  // The maxima are set before the positions so each position is clamped into its new range.
  c.topRow = static_cast<int16_t>(std::clamp<int>(c.topRow, 1, c.verticalMax));
  c.horizontalMax = static_cast<int16_t>(ComputeHorizontalMax(c));
  c.horizontalPos = static_cast<int16_t>(std::clamp<int>(c.horizontalPos, 0, c.horizontalMax));
}

int TestRowVisibility(const ListCursor& c, int row, int direction) {
  const int lh = c.lineHeight > 0 ? c.lineHeight : 1;
  const int top = c.topRow;
  // With topRow 5, clientHeight 100 and line height 20, end is 10. Direction 0 counts rows 5..10
  // as visible, direction 1 only rows 5..8 with row 9 visible but needing a scroll, and direction
  // -1 rows 6..9 with row 5 the same.
  const int end = top + c.clientHeight / lh;
  const bool partial = c.clientHeight % lh != 0;
  int lower, upper;
  if (direction >= 0) {
    lower = top - 1;
    upper = direction == 1 ? end - 1 : end + 1;
  } else {
    lower = top;
    upper = end;
  }
  if (lower < row && row < upper) return kRowVisible | kRowNeighbourVisible;
  // A clientHeight that is not a multiple of the line height makes row upper + 1 visible but still
  // needing a scroll.
  if ((row == upper && direction == 1) || (row == upper + 1 && partial) || (row == lower && direction == -1))
    return kRowVisible | kRowMustScroll;
  return kRowMustScroll;
}

int VerticalScrollAmount(const ListCursor& c, ScrollCode code, int value) {
  const int page = std::max(1, VisibleLines(c));
  switch (code) {
    case ScrollCode::kLineUp:
      // At topRow 1 this gives 0, so a line up never goes above row 1.
      return std::max(-1, 1 - c.topRow);
    case ScrollCode::kLineDown:
      return 1;
    case ScrollCode::kPageUp:
      return -page;
    case ScrollCode::kPageDown:
      return page;
    case ScrollCode::kThumb:
      return value - c.topRow;
    case ScrollCode::kTop:
      return 1 - c.topRow;
    case ScrollCode::kBottom:
      return c.verticalMax - c.topRow;
    case ScrollCode::kGoToRow: {
      // A visible current row moves by the same amount as the target, keeping its place on screen;
      // otherwise row `value` becomes the top.
      bool visible = (TestRowVisibility(c, c.currentRow, 0) & kRowVisible) != 0 && c.currentRow >= 1;
      return visible ? value - c.currentRow : value - c.topRow;
    }
  }
  return 0;
}

int ClampVerticalAmount(const ListCursor& c, int amount) {
  // Amounts above can run past the range; e.g. topRow 20, verticalMax 22 and amount 10 give 2.
  int target = std::clamp<int>(c.topRow + amount, 1, std::max<int>(1, c.verticalMax));
  return target - c.topRow;
}

int HorizontalScrollAmount(const ListCursor& c, ScrollCode code, int value) {
  int amount = 0;
  switch (code) {
    case ScrollCode::kLineUp: amount = -1; break;
    case ScrollCode::kLineDown: amount = 1; break;
    case ScrollCode::kPageUp: amount = -8; break;
    case ScrollCode::kPageDown: amount = 8; break;
    case ScrollCode::kThumb: amount = value - c.horizontalPos; break;
    case ScrollCode::kTop: amount = -c.horizontalPos; break;
    case ScrollCode::kBottom: amount = c.horizontalMax - c.horizontalPos; break;
    case ScrollCode::kGoToRow: break;
  }
  int target = std::clamp<int>(c.horizontalPos + amount, 0, std::max<int>(0, c.horizontalMax));
  return target - c.horizontalPos;
}

int RowAtY(const ListCursor& c, int y, int rowCount) {
  if (c.lineHeight <= 0 || y < 0) return -1;
  // E.g. topRow 5, line height 20 and y 45 give row 7; a row past rowCount gives -1.
  int row = c.topRow + y / c.lineHeight;
  return row > rowCount ? -1 : row;
}

}  // namespace qib
