// The list window's arithmetic and the list layouts without a window: scroll
// ranges, the visibility test, scroll amounts, column slots and widths, the
// column texts of a record, the layout dialog's edits, the jump history, the
// command line, the window rectangles and the Ctrl key map.
#include <gtest/gtest.h>

#include "storage/recordbuffer.h"
#include "shell/availability.h"
#include "shell/commandids.h"
#include "shell/controlkeys.h"
#include "shell/jumphistory.h"
#include "shell/listcursor.h"
#include "shell/listlayout.h"
#include "shell/startuplogic.h"
#include "tests/storage/database_fixture.h"

namespace qib {
namespace {

// 50 rows, 10 visible lines of 16 pixels.
ListCursor TenLines(int top = 1, int current = 1) {
  // The fields are set before UpdateScrollRanges because it derives the ranges from them: 160 / 16
  // gives ten visible lines, and the virtual width is 256 characters of 8 pixels, 2048 pixels.
  ListCursor c;
  c.lineHeight = 16;
  c.charWidth = 8;
  c.clientHeight = 160;
  c.clientWidth = 800;
  c.virtualWidth = 256 * 8;
  c.topRow = static_cast<int16_t>(top);
  c.currentRow = static_cast<int16_t>(current);
  // With 50 rows this sets verticalMax to 42, and it also pulls a top row past that maximum back
  // to it, as the 60 to 42 case below shows.
  UpdateScrollRanges(c, 50);
  return c;
}

// Key Down as the list window runs it: move, and scroll one line on bit 4.
void KeyDown(ListCursor& c, int rows) {
  // In the visibility table 3 means the next row is shown, 6 that it is shown but the move must
  // scroll one line, and 4 that the current row is off screen, which takes the else branch.
  int test = TestRowVisibility(c, c.currentRow, 1);
  if (test & kRowVisible) {
    // The move never passes the last row, so Down on the last row leaves it current.
    c.currentRow = static_cast<int16_t>(std::min(c.currentRow + 1, rows));
    // The one-line scroll goes through ClampVerticalAmount so the top row is held within its
    // scroll range, as the -10 to -4 clamp below shows.
    if (test & kRowMustScroll) c.topRow = static_cast<int16_t>(c.topRow + ClampVerticalAmount(c, 1));
  } else {
    // Off screen the current row jumps to the last fully shown line: top 20 with ten lines gives
    // 20 + 10 - 1 = 29, and the top row is left as it is.
    c.currentRow = static_cast<int16_t>(std::min(c.topRow + VisibleLines(c) - 1, rows));
  }
}

TEST(ListCursorTest, RangesFollowRowsAndSize) {
  ListCursor c = TenLines();
  EXPECT_EQ(c.verticalMax, 42);  // 50 - 10 + 2
  // (2048 - 800) / 8 = 156 characters beyond the window, plus 2, gives 158; the cases below show
  // the result never goes under 0.
  EXPECT_EQ(ComputeHorizontalMax(c), (2048 - 800) / 8 + 2);
  EXPECT_EQ(ComputeVerticalMax(c, 9), 1);   // 9 - 10 = -1: not below -1
  EXPECT_EQ(ComputeVerticalMax(c, 5), 1);   // below -1
  EXPECT_EQ(ComputeVerticalMax(c, 10), 2);
  c.clientWidth = 4000;                      // quotient below -2
  EXPECT_EQ(ComputeHorizontalMax(c), 0);
  c.clientWidth = 2048 + 20;                 // -20 / 8 rounds down to -3
  EXPECT_EQ(ComputeHorizontalMax(c), 0);
  c.clientWidth = 2048 + 9;                  // -9 / 8 rounds down to -2
  EXPECT_EQ(ComputeHorizontalMax(c), 0);
  // A top row past the maximum is pulled back to 42 when the ranges are recomputed.
  c.topRow = 60;
  UpdateScrollRanges(c, 50);
  EXPECT_EQ(c.topRow, 42);
}

TEST(ListCursorTest, VisibilityTable) {
  struct Case {
    int top, clientHeight, row, direction, expected;
  };
  // At top 1 and 160 pixels rows 1 to 10 are fully shown: Down from row 10 or Up from the top row
  // needs a scroll (6), rows above the top or well below answer 4, and 8 more pixels make row 11
  // partly shown so Down from it scrolls.
  const Case cases[] = {
      {1, 160, 1, 1, 3},  {1, 160, 9, 1, 3},   {1, 160, 10, 1, 6}, {1, 160, 11, 1, 4},
      {1, 160, 1, -1, 6}, {5, 160, 5, -1, 6},  {5, 160, 6, -1, 3}, {5, 160, 4, -1, 4},
      {1, 160, 11, 0, 3}, {1, 168, 11, 1, 6},  {1, 160, 12, 1, 4}, {1, 160, 0, 0, 4},
  };
  for (const Case& k : cases) {
    ListCursor c = TenLines(k.top);
    c.clientHeight = static_cast<int16_t>(k.clientHeight);
    EXPECT_EQ(TestRowVisibility(c, k.row, k.direction), k.expected)
        << "top " << k.top << " row " << k.row << " dir " << k.direction;
  }
}

TEST(ListCursorTest, TenDownsScrollOnce) {
  ListCursor c = TenLines();
  // Nine moves stay on screen; the tenth, from row 10, is answered 6 and scrolls one line, leaving
  // row 11 current and row 2 on top.
  for (int i = 0; i < 10; ++i) KeyDown(c, 50);
  EXPECT_EQ(c.currentRow, 11);
  EXPECT_EQ(c.topRow, 2);
  // Off screen, Down makes the last fully visible row current without scrolling.
  ListCursor far = TenLines(20, 5);
  KeyDown(far, 50);
  EXPECT_EQ(far.currentRow, 29);
  EXPECT_EQ(far.topRow, 20);
}

TEST(ListCursorTest, ScrollAmounts) {
  ListCursor c = TenLines(5, 7);
  // Page Down asks for a full screen of ten lines; Page Up asks for -10, which ClampVerticalAmount
  // cuts to -4 so the top row stops at 1.
  EXPECT_EQ(VerticalScrollAmount(c, ScrollCode::kPageDown, 0), 10);
  EXPECT_EQ(VerticalScrollAmount(c, ScrollCode::kPageUp, 0), -10);
  EXPECT_EQ(ClampVerticalAmount(c, -10), -4);
  EXPECT_EQ(VerticalScrollAmount(c, ScrollCode::kBottom, 0), 37);  // End: top row 42
  EXPECT_EQ(VerticalScrollAmount(c, ScrollCode::kTop, 0), -4);
  // The thumb position is a target top row: 30 - 5 = 25.
  EXPECT_EQ(VerticalScrollAmount(c, ScrollCode::kThumb, 30), 25);
  // Go to row: the target takes the current row's place, or the top's when the
  // current row is off screen.
  EXPECT_EQ(VerticalScrollAmount(c, ScrollCode::kGoToRow, 30), 23);
  ListCursor off = TenLines(5, 40);
  // With row 40 current but off screen the target takes the top row's place, 30 - 5 = 25, while
  // the on-screen case keeps row 7's offset, 30 - 7 = 23.
  EXPECT_EQ(VerticalScrollAmount(off, ScrollCode::kGoToRow, 30), 25);
  ListCursor top = TenLines(1, 1);
  // Line Up with row 1 already on top gives 0.
  EXPECT_EQ(VerticalScrollAmount(top, ScrollCode::kLineUp, 0), 0);
  EXPECT_EQ(ClampVerticalAmount(top, 2), 2);  // a wheel notch
  EXPECT_EQ(HorizontalScrollAmount(top, ScrollCode::kPageDown, 0), 8);
  // Page Up across from this start gives 0.
  EXPECT_EQ(HorizontalScrollAmount(top, ScrollCode::kPageUp, 0), 0);
}

TEST(ListCursorTest, RowAtPoint) {
  ListCursor c = TenLines();
  // y 49 lies in the fourth 16-pixel line: 49 / 16 = 3, plus top row 1, gives row 4.
  EXPECT_EQ(RowAtY(c, 3 * 16 + 1, 50), 4);
  EXPECT_EQ(RowAtY(c, 0, 50), 1);
  // y 80 would be row 6, past the three rows, so the answer is -1.
  EXPECT_EQ(RowAtY(c, 5 * 16, 3), -1);  // below the last row
}

// ---- layouts -------------------------------------------------------------------------

ListView DefaultView(int current = 0) {
  ListView view;
  // Each layout starts from its own default display format text; screenWidth is the width the last
  // used column is given.
  for (int i = 0; i < kListLayoutCount; ++i) ParseListDisplayFormat(DefaultListDisplayFormat(i), view.layouts[i]);
  view.current = current;
  view.screenWidth = 1280;
  return view;
}

ListFontMetrics Metrics() {
  ListFontMetrics m;
  // Line height comes out as height plus external leading, 15 + 1 = 16, and the number column
  // follows the digit widths: four digits of 32 pixels put slot 0 at 34, five of 40 at 42.
  m.averageCharWidth = 8;
  m.height = 15;
  m.externalLeading = 1;
  m.digits4Width = 32;
  m.digits5Width = 40;
  return m;
}

TEST(ListLayoutTest, SlotsOfTheFirstDefault) {
  ListView view = DefaultView();
  ListCursor cursor;
  // The last argument sizes the number column; 500 keeps four digits, so slot 0 sits at 34 and
  // slot 1 at 42.
  ComputeListLayout(view, cursor, Metrics(), 500);
  EXPECT_EQ(cursor.lineHeight, 16);
  EXPECT_EQ(view.columns[0].x, 34);
  EXPECT_EQ(view.columns[1].x, 42);
  EXPECT_EQ(view.columns[0].width, 46);
  EXPECT_EQ(view.columns[1].kindCode, 101);
  EXPECT_EQ(view.columns[1].width, 175);
  EXPECT_EQ(view.columns[2].kindCode, 4);
  // Slots sit side by side: slot 2 starts where slot 1's 175 pixels end.
  EXPECT_EQ(view.columns[2].x, 42 + 175);
  EXPECT_EQ(view.columns[3].kindCode, 2);
  EXPECT_EQ(view.columns[3].width, 1280);  // the last used column spans the screen
  // Kind 0 marks an unused slot, whose title is empty.
  EXPECT_EQ(view.columns[4].kindCode, 0);
  // Sort requests: own key, then the first other column's, then the next's.
  EXPECT_EQ(view.columns[1].sort, (std::array<int, 3>{0, 6, 7}));
  EXPECT_EQ(view.columns[2].sort, (std::array<int, 3>{6, 0, 7}));
  EXPECT_EQ(view.columns[3].sort, (std::array<int, 3>{7, 0, 6}));
  EXPECT_EQ(GetListColumnTitle(view, 0), u"No");
  EXPECT_EQ(GetListColumnTitle(view, 1), u"First Author");
  EXPECT_EQ(GetListColumnTitle(view, 4), u"");
}

TEST(ListLayoutTest, WidthsAndLastColumn) {
  struct Case {
    std::u16string_view text;
    std::array<int, 3> widths;  // slots 1..3
  };
  // Format text is a leading 0, five kind codes, five widths, then a name. Here a width of 5 in
  // slot 1 stays, a middle one is raised to 20, the last used column spans the 1280-pixel screen
  // unless it is a year (kind 4), which gets 80, and unused slots show 20.
  const Case cases[] = {
      {u"0, 2 4 5 0 0, 5 5 5 0 0, narrow", {5, 20, 1280}},
      {u"0, 2 4 0 0 0, 5 5 5 0 0, year last", {5, 80, 0}},
      {u"0, 4 0 0 0 0, 60 0 0 0 0, year only", {80, 20, 20}},
      {u"0, 101 2 0 0 0, 175 53 0 0 0, title last", {175, 1280, 20}},
  };
  for (const Case& k : cases) {
    ListView view = DefaultView();
    ASSERT_EQ(ParseListDisplayFormat(k.text, view.layouts[0]), 0);
    ListCursor cursor;
    ComputeListLayout(view, cursor, Metrics(), 10);
    for (int s = 0; s < 3; ++s) {
      // An unused slot with no expected width is not checked.
      if (view.columns[s + 1].kindCode == 0 && k.widths[s] == 0) continue;
      EXPECT_EQ(view.columns[s + 1].width, k.widths[s]) << ToUtf8(k.text) << " slot " << s + 1;
    }
    if (k.text.find(u"narrow") != std::u16string_view::npos) {
      // The raised widths are written back to the layout, but the screen-wide width of the last
      // slot is not: it is stored as 20.
      EXPECT_EQ(view.layouts[0].widths[0], 5);
      EXPECT_EQ(view.layouts[0].widths[1], 20);
      EXPECT_EQ(view.layouts[0].widths[2], 20);
    }
  }
}

TEST(ListLayoutTest, FiveDigitsStayForTheRun) {
  ListView view = DefaultView();
  ListCursor cursor;
  // 9601 + 400 calls for five digits, moving slot 0 to 42.
  ComputeListLayout(view, cursor, Metrics(), 9601 + 400);
  EXPECT_TRUE(view.fiveDigits);
  EXPECT_EQ(view.columns[0].x, 42);
  ComputeListLayout(view, cursor, Metrics(), 8 + 400);  // a small database opened later
  EXPECT_TRUE(view.fiveDigits);
  EXPECT_EQ(view.columns[0].x, 42);
}

TEST(ListLayoutTest, CycleWrapsAndRemembersPrevious) {
  ListView view = DefaultView(4);
  // Stepping past the last layout wraps to 0 and previous records the layout left; stepping back
  // wraps the other way.
  CycleListLayout(view, +1);
  EXPECT_EQ(view.current, 0);
  EXPECT_EQ(view.previous, 4);
  CycleListLayout(view, -1);
  EXPECT_EQ(view.current, 4);
  EXPECT_EQ(view.previous, 0);
}

TEST(ListLayoutTest, ColumnWidthDragMovesLaterColumns) {
  ListView view = DefaultView(2);
  ListCursor cursor;
  ComputeListLayout(view, cursor, Metrics(), 10);
  const int x3 = view.columns[3].x;
  // Only slot 1's width changes and later slots shift by the difference, so slot 3 moving by 64
  // means slot 1 was 136 wide before.
  SetListColumnWidth(view, 1, 200);
  EXPECT_EQ(view.columns[2].x, view.columns[1].x + 200);
  EXPECT_EQ(view.columns[3].x, x3 + 64);
  // The new width is also stored in the current layout, layout 2.
  EXPECT_EQ(view.layouts[2].widths[0], 200);
  EXPECT_EQ(view.layouts[2].widths[4], 20);  // column 5's stored width is kept
}

// A font whose average character is 10 pixels instead of 7 widens every stored
// width of every layout by 10/7 (rounded), leaves empty ones empty, keeps within
// the widest width and never ends at zero; a bad measure changes nothing.
TEST(ListLayoutTest, FontChangeScalesEveryLayoutsWidths) {
  ListView view = DefaultView();
  ASSERT_EQ(ParseListDisplayFormat(u"0, 101 4 2 0 0, 175 53 1280 0 0, one", view.layouts[0]), 0);
  ASSERT_EQ(ParseListDisplayFormat(u"0, 1 4 2 0 0, 16000 1 20 0 0, two", view.layouts[1]), 0);
  // Scaling by 10/7 with rounding: 175 to 250, 53 to 75.7 to 76, 1280 to 1828.6 to 1829; 16000 is
  // capped at kListColumnWidthMax and 1 gives 1.4, so 1.
  ScaleListLayoutWidths(view, 7.0, 10.0);
  // The current layout's empty columns 2..5 are raised to 20 as at every layout.
  EXPECT_EQ(view.layouts[0].widths, (std::array<int32_t, 5>{250, 76, 1829, 20, 20}));
  EXPECT_EQ(view.layouts[1].widths, (std::array<int32_t, 5>{kListColumnWidthMax, 1, 29, 0, 0}));
  EXPECT_EQ(view.columns[2].x - view.columns[1].x, 250);  // the slots follow at once
  // Scaling back by 7/10 returns 250, 76 and 1829 to 175, 53 and 1280; the 20s come back as 20
  // rather than 14.
  ScaleListLayoutWidths(view, 10.0, 7.0);
  EXPECT_EQ(view.layouts[0].widths, (std::array<int32_t, 5>{175, 53, 1280, 20, 20}));
  ASSERT_EQ(ParseListDisplayFormat(u"0, 1 4 2 0 0, 1 1 20 0 0, two", view.layouts[1]), 0);
  // 1 times 4/10 is 0.4, which would round to 0; the result is held at 1.
  ScaleListLayoutWidths(view, 10.0, 4.0);
  EXPECT_EQ(view.layouts[1].widths[0], 1);
  const ListLayouts kept = view.layouts;
  // A zero old measure and a negative new one are both refused, so every layout keeps its widths.
  ScaleListLayoutWidths(view, 0.0, 10.0);
  ScaleListLayoutWidths(view, 7.0, -1.0);
  for (int n = 0; n < kListLayoutCount; ++n) EXPECT_EQ(view.layouts[n].widths, kept[n].widths);
}

TEST(ListLayoutTest, ChosenKindsCloseUpAndTakeWidths) {
  ListLayout layout;
  ParseListDisplayFormat(DefaultListDisplayFormat(0), layout);
  ApplyChosenKinds(layout, {101, 0, 0, 2, 4});
  // Zeros in the chosen list drop out and the later kinds close up; Title and Year take 400 and 60
  // here.
  EXPECT_EQ(FormatListDisplayFormat(layout).substr(0, 36), u"0, 101 2 4 0 0, 175 400 60 0 0, 1: F");

  ListLayout year;
  ParseListDisplayFormat(u"0, 101 4 0 0 0, 175 53 0 0 0, y", year);
  ApplyChosenKinds(year, {101, 2, 0, 0, 0});
  EXPECT_EQ(year.widths[1], 400);  // Year to Title: Title's default
  ListLayout memo;
  ParseListDisplayFormat(u"0, 101 10 0 0 0, 175 600 0 0 0, m", memo);
  ApplyChosenKinds(memo, {101, 6, 0, 0, 0});
  EXPECT_EQ(memo.widths[1], 600);  // Memo to Comment: a long text keeps its wider width

  ListView view = DefaultView(3);
  // Resetting rewrites the current layout, here layout 3, to kDefaultLayoutText.
  ResetCurrentLayout(view);
  EXPECT_EQ(FormatListDisplayFormat(view.layouts[3]), kDefaultLayoutText);
}

// ---- column texts ---------------------------------------------------------------------

TEST(ColumnTextTest, KindsOfOneRecord) {
  DatabaseState db;
  RecordBuffer record;
  // The source J Biol Chem 278:1234 is split by the kinds below into the journal name, the part
  // ending in the colon and the part after it.
  testing::Fill(record, {{kFieldAuthors, u"Smith JA, Brown K"},
                         {kFieldYear, u"1999a"},
                         {kFieldSource, u"J Biol Chem 278:1234"},
                         {kFieldTitle, u"A title"},
                         {kFieldUid, u"12345"}});
  struct Case {
    int kind;
    std::u16string_view text;
  };
  const Case cases[] = {
      {101, u"Smith JA"}, {1001, u"Brown K"}, {4, u"1999:"}, {1004, u"1999a"}, {14, u"278:"},
      {13, u"J Biol Chem"}, {16, u"1234"}, {2, u"A title"}, {7, u"Smith JA, Brown K"}, {12, u"12345"},
  };
  for (const Case& k : cases) {
    // The maximum length comes from the kind's row in ListColumnKinds(), found by its code.
    const int row = FindColumnKindIndex(k.kind);
    EXPECT_EQ(ColumnTextOfRecord(db, record, k.kind, ListColumnKinds()[row].maxLength, nullptr), k.text)
        << "kind " << k.kind;
  }
  RecordBuffer empty;
  testing::Fill(empty, {{kFieldAuthors, u"Solo A"}});
  // With no source or year, kind 14 is empty while kind 4 still gives its colon, and kind 1001
  // with one author gives that author.
  EXPECT_EQ(ColumnTextOfRecord(db, empty, 14, 80, nullptr), u"");
  EXPECT_EQ(ColumnTextOfRecord(db, empty, 1001, 80, nullptr), u"Solo A");
  EXPECT_EQ(ColumnTextOfRecord(db, empty, 4, 80, nullptr), u":");
  EXPECT_EQ(ColumnTextOfRecord(db, record, 2, 4, nullptr), u"A t");  // maximum length less one
}

TEST(ColumnTextTest, FirstAuthorCutsAndJapaneseList) {
  DatabaseState db;
  RecordBuffer semi;
  testing::Fill(semi, {{kFieldAuthors, u"\"van Dyke\" R (ed); Lee K"}});
  // The quotes are dropped and the name is cut at the bracket, keeping the space before it; the
  // semicolon ends the first author.
  EXPECT_EQ(ColumnTextOfRecord(db, semi, 101, 80, nullptr), u"van Dyke R ");
  RecordBuffer japanese;
  testing::Fill(japanese, {{kFieldAuthors, u"山田太郎，佐藤花子"}, {kFieldList, u"Yamada T"}});
  ASSERT_TRUE(IsJapaneseRecord(japanese));
  // For a record taken as Japanese, kind 7 shows the list field rather than the authors, and kind
  // 101 cuts at the full-width comma.
  EXPECT_EQ(ColumnTextOfRecord(db, japanese, 7, 80, nullptr), GetFieldText(japanese, kFieldList));
  EXPECT_EQ(GetFieldText(japanese, kFieldList).substr(0, 8), u"Yamada T");
  EXPECT_EQ(ColumnTextOfRecord(db, japanese, 101, 80, nullptr), u"山田太郎");
}

// ---- jump history ------------------------------------------------------------------------

TEST(JumpHistoryTest, BackAndForward) {
  JumpHistory h;
  // The first jump stores both its from and its to record, so two jumps give three entries.
  RecordJump(h, 10, 50);
  RecordJump(h, 50, 80);
  EXPECT_EQ(h.count, 3);
  EXPECT_EQ(StepJumpHistory(h, -1), 50);
  EXPECT_EQ(StepJumpHistory(h, -1), 10);
  EXPECT_FALSE(CanJumpBack(h));
  // At the oldest entry a step back answers 0.
  EXPECT_EQ(StepJumpHistory(h, -1), 0);
  RecordJump(h, 10, 30);  // drops the forward entries
  EXPECT_EQ(h.count, 2);
  EXPECT_EQ(h.records[1], 30);
  EXPECT_FALSE(CanJumpForward(h));
}

TEST(JumpHistoryTest, ElevenJumpsKeepTen) {
  JumpHistory h;
  // The first jump stores 100 and 1 and each later one adds one record, twelve in all; only the
  // last ten, 2 to 11, are kept, with the index on the newest.
  for (int i = 1; i <= 11; ++i) RecordJump(h, i == 1 ? 100 : i - 1, i);
  EXPECT_EQ(h.count, 10);
  EXPECT_EQ(h.index, 9);
  EXPECT_EQ(h.records[9], 11);
  EXPECT_EQ(h.records[0], 2);
  ResetJumpHistory(h);
  // Reset leaves no current entry.
  EXPECT_EQ(h.index, -1);
}

// ---- start-up -------------------------------------------------------------------------------

TEST(StartupLogicTest, CommandLineTable) {
  struct Case {
    std::vector<std::u16string> args;
    std::u16string path;
    bool minimised, named;
  };
  const Case cases[] = {
      {{u"/d/Lib.qib", u"-S"}, u"/d/Lib.qib", true, true},
      {{u"/a b/Lib.qib"}, u"/a b/Lib.qib", false, true},
      {{u"/a/Lib.qib", u"/x"}, u"/a/Lib.qib", false, true},
      {{u"/a/Lib.qib", u"/s"}, u"/a/Lib.qib", true, true},
      {{u"rel/Lib.qib", u"-s"}, u"/work/rel/Lib.qib", true, true},
      {{}, u"", false, false},
  };
  for (const Case& k : cases) {
    // -S, /s and -s in either case set minimised, an unknown switch such as /x is ignored, a path
    // with a space stays whole, a relative path is joined to the given folder /work, and no
    // arguments leave no path.
    CommandLine line = ParseCommandLine(k.args, u"/work");
    EXPECT_EQ(line.path, k.path);
    EXPECT_EQ(line.minimised, k.minimised) << ToUtf8(k.path);
    EXPECT_EQ(line.named, k.named);
  }
}

TEST(StartupLogicTest, MainWindowRectangle) {
  WindowRect narrow{100, 50, 180, 700};
  bool zoomed = false;
  // An 80-pixel-wide window on an 800-pixel screen is widened to span it, left 0 to right 800; its
  // bottom of 700 is left even past the 600-pixel height.
  AdjustMainWindowRect(narrow, zoomed, false, 800, 600);
  EXPECT_EQ(narrow.left, 0);
  EXPECT_EQ(narrow.right, 800);
  EXPECT_EQ(narrow.bottom, 700);
  WindowRect kept{100, 50, 180, 120};
  zoomed = true;
  AdjustMainWindowRect(kept, zoomed, false, 800, 600);
  EXPECT_EQ(kept.right, 180);  // a zoomed window keeps its saved rectangle
  EXPECT_TRUE(zoomed);
  WindowRect shifted{300, 200, 900, 700};
  // With the third argument true the zoom is cleared and the rectangle moved to 20, 20, keeping
  // its 600 by 500 size.
  AdjustMainWindowRect(shifted, zoomed, true, 1920, 1080);
  EXPECT_FALSE(zoomed);
  EXPECT_EQ(shifted.left, 20);
  EXPECT_EQ(shifted.top, 20);
  EXPECT_EQ(shifted.right, 620);
  EXPECT_EQ(shifted.bottom, 520);
}

TEST(StartupLogicTest, RecordFrameRectangle) {
  const WindowRect frame{0, 0, 1000, 700};
  // Saved 1200 high: clamped to 900. Saved 100 high: too small, the frame's.
  WindowRect tall = ComputeRecordFrameRect({10, 10, 810, 1210}, true, false, frame, 1920, 1080, 16, 0);
  EXPECT_EQ(tall.bottom - tall.top, 900);
  EXPECT_EQ(tall.left, 10);
  WindowRect flat = ComputeRecordFrameRect({10, 10, 810, 110}, true, false, frame, 1920, 1080, 16, 0);
  EXPECT_EQ(flat.left, 0);
  EXPECT_EQ(flat.bottom - flat.top, 700);
  // Without a saved rectangle and with the next flag set, the record frame starts at the main
  // frame's bottom, 700.
  WindowRect below = ComputeRecordFrameRect({}, false, true, frame, 1920, 1080, 16, 0);
  EXPECT_EQ(below.top, 700);
  WindowRect nearBottom = ComputeRecordFrameRect({}, false, true, {0, 0, 1000, 1000}, 1920, 1080, 16, 0);
  EXPECT_EQ(nearBottom.top, 0);  // within 100 pixels of the screen's bottom
  EXPECT_EQ(NoFileCaption(u"Linux"), u"Qib : Linux");
}

// ---- keys and availability ------------------------------------------------------------------

TEST(ControlKeysTest, MapTable) {
  const std::pair<char16_t, int> mapped[] = {{u'B', 143}, {u'D', 158}, {u'E', 142}, {u'F', 92},
                                             {u'G', 84},  {u'L', 100}, {u'N', 88},  {u'P', 89},
                                             {u'Q', 90},  {u'S', 93},  {u'T', 161}, {u'W', 176}};
  for (auto [letter, id] : mapped) {
    int command = 0;
    // A Ctrl letter arrives as its control code, letter - 'A' + 1, so Ctrl+B is 2;
    // ControlLetterCommand takes the lower-case letter instead.
    EXPECT_EQ(MapControlKeyToCommand(static_cast<char16_t>(letter - u'A' + 1), command), 0);
    EXPECT_EQ(command, id);
    EXPECT_EQ(ControlLetterCommand(static_cast<char16_t>(letter + 32)), id);
  }
  int command = 7;
  // Ctrl+A and a plain letter are unmapped: both answer -1 and command keeps its old value 7.
  EXPECT_EQ(MapControlKeyToCommand(u'A' - u'A' + 1, command), -1);
  EXPECT_EQ(MapControlKeyToCommand(u'a', command), -1);
  EXPECT_EQ(command, 7);
}

TEST(AvailabilityTest, EnablingFollowsRowsAndRecordWindow) {
  MenuEnableState empty{true, 0, false, true};
  // With no rows these commands are off whatever the other fields hold.
  for (int id : {74, 77, 83, 84}) EXPECT_FALSE(IsMenuItemEnabled(id, empty)) << id;
  MenuEnableState rows{true, 5, false, false};
  EXPECT_TRUE(IsMenuItemEnabled(74, rows));
  EXPECT_FALSE(IsMenuItemEnabled(83, rows));  // no record window yet
  EXPECT_TRUE(IsMenuItemEnabled(kCmdImport, rows));
  EXPECT_TRUE(IsMenuItemEnabled(30, rows));    // printing
  EXPECT_TRUE(IsMenuItemEnabled(kCmdAddinImport, rows));  // the add-in button's import
  rows.recordWindow = true;
  EXPECT_TRUE(IsMenuItemEnabled(83, rows));
  // IsFrameCommand is true for 20 and false for 92, the Ctrl+F command.
  EXPECT_TRUE(IsFrameCommand(20));
  EXPECT_FALSE(IsFrameCommand(92));
}

}  // namespace
}  // namespace qib
