// The display logic without a window: the pattern bitmaps by line height and
// their pixels, the user bitmap's height rule, the toolbar tables and tips, the
// status-bar texts, the column header's answers, and the recent-file list.
#include <gtest/gtest.h>

#include "shell/barlogic.h"
#include "shell/listbackground.h"
#include "shell/recentfiles.h"

namespace qib {
namespace {

// Kinds -1 and 0 always give 0. Kind 1 uses 107–110 and kinds 2 and 3 share 103–106, each at line
// heights 15, 16, 18 and 20. Height 17, and 14 and 21 outside that range, give 0.
TEST(PatternBitmap, IdsByKindAndLineHeight) {
  struct Case {
    int kind;
    int lineHeight;
    int id;
  };
  const Case cases[] = {
      {-1, 16, 0},  {0, 15, 0},   {0, 20, 0},   {1, 15, 107}, {1, 16, 108}, {1, 17, 0},   {1, 18, 109},
      {1, 20, 110}, {2, 15, 103}, {2, 16, 104}, {2, 17, 0},   {2, 18, 105}, {2, 20, 106}, {3, 15, 103},
      {3, 16, 104}, {3, 17, 0},   {3, 18, 105}, {3, 20, 106}, {1, 14, 0},   {2, 21, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetPatternBitmapId(c.kind, c.lineHeight), c.id) << "kind " << c.kind << " lh " << c.lineHeight;
  }
}

TEST(PatternBitmap, GridAtSixteenIsFifteenWhiteRowsAndADottedLine) {
  // The kind 1 bitmap at height 16 is 8 × 16. Rows 0–14 are white, and the last row alternates
  // 0xCCCCCC at even x with 0x666666 at odd x.
  const PatternPixels p = BuiltInPatternPixels(GetPatternBitmapId(1, 16));
  ASSERT_EQ(p.width, 8);
  ASSERT_EQ(p.height, 16);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(p.At(x, y), 0xFFFFFFu) << x << "," << y;
  for (int x = 0; x < 8; ++x) EXPECT_EQ(p.At(x, 15), x % 2 == 0 ? 0xCCCCCCu : 0x666666u) << x;
}

TEST(PatternBitmap, StripesAtSixteenAreAGrayLineAboveAWhiteLine) {
  // The stripe bitmap is twice the line height: 16 gives 32 rows (16 gray, then 16 white) and 20
  // gives 40. Kind 1 at 15 stays 15 high. Ids 102 and 111, just outside 103–110, give height 0.
  const PatternPixels p = BuiltInPatternPixels(GetPatternBitmapId(2, 16));
  ASSERT_EQ(p.height, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(p.At(x, y), y < 16 ? 0xD6D3CEu : 0xFFFFFFu) << x << "," << y;
  EXPECT_EQ(BuiltInPatternPixels(GetPatternBitmapId(2, 20)).height, 40);
  EXPECT_EQ(BuiltInPatternPixels(GetPatternBitmapId(1, 15)).height, 15);
  EXPECT_EQ(BuiltInPatternPixels(102).height, 0);
  EXPECT_EQ(BuiltInPatternPixels(111).height, 0);
}

TEST(PatternBitmap, UserBitmapHeightMustBeAPositiveMultipleUpTo2048) {
  // The height must be positive, a multiple of the line height and at most 2048. 2064 is 129 × 16
  // but too tall, 45 is not a multiple of 18, a zero line height is rejected, and 2147483646 is an
  // even multiple of 2 yet over the limit.
  EXPECT_TRUE(IsUsableBitmapHeight(36, 18));
  EXPECT_TRUE(IsUsableBitmapHeight(18, 18));
  EXPECT_TRUE(IsUsableBitmapHeight(2048, 16));
  EXPECT_FALSE(IsUsableBitmapHeight(45, 18));
  EXPECT_FALSE(IsUsableBitmapHeight(0, 18));
  EXPECT_FALSE(IsUsableBitmapHeight(-36, 18));
  EXPECT_FALSE(IsUsableBitmapHeight(2064, 16));
  EXPECT_FALSE(IsUsableBitmapHeight(2147483646, 2));
  EXPECT_FALSE(IsUsableBitmapHeight(36, 0));
}

std::vector<int> Commands(ToolbarKind kind) {
  // The command of each button in table order; 0 entries appear among them.
  std::vector<int> ids;
  for (const ToolbarButton& b : ToolbarButtons(kind)) ids.push_back(b.command);
  return ids;
}

TEST(Toolbars, ButtonTablesInOrder) {
  EXPECT_EQ(Commands(ToolbarKind::kNoFile), (std::vector<int>{20, 18, 0, 126}));
  EXPECT_EQ(Commands(ToolbarKind::kMain), (std::vector<int>{19, 28, 29, 30, 0, 87, 0, 88, 89, 92, 93, 0, 100, 106,
                                                             176, 113, 0, 120, 0, 126}));
  EXPECT_EQ(Commands(ToolbarKind::kRecord),
            (std::vector<int>{52, 0, 87, 0, 132, 133, 134, 135, 0, 88, 89, 92, 93, 0, 100, 176, 0, 179, 158, 161, 0,
                              126}));
  // Every image index, in every table, must lie below kToolbarImageCount.
  for (ToolbarKind kind : {ToolbarKind::kNoFile, ToolbarKind::kMain, ToolbarKind::kRecord})
    for (const ToolbarButton& b : ToolbarButtons(kind)) EXPECT_LT(b.image, kToolbarImageCount);
}

TEST(Toolbars, TipOfEveryButtonAndTheInvalidOnes) {
  struct Case {
    ToolbarKind kind;
    int command;
    std::u16string_view tip;
  };
  const Case cases[] = {
      {ToolbarKind::kNoFile, 20, u"ﾌｧｲﾙを開く"},     {ToolbarKind::kNoFile, 18, u"文献ﾌｧｲﾙ作成"},
      {ToolbarKind::kNoFile, 126, u"ﾍﾙﾌﾟ"},          {ToolbarKind::kMain, 19, u"ﾌｧｲﾙを開く"},
      {ToolbarKind::kMain, 87, u"新規ﾚｺｰﾄﾞ登録"},     {ToolbarKind::kMain, 176, u"番号書き込み"},
      {ToolbarKind::kMain, 120, u"引用文献ﾘｽﾄ作成"}, {ToolbarKind::kMain, 126, u"ﾍﾙﾌﾟ"},
      {ToolbarKind::kRecord, 52, u"編集終了"},        {ToolbarKind::kRecord, 87, u"新規ﾚｺｰﾄﾞ"},
      {ToolbarKind::kRecord, 161, u"文字ﾃｰﾌﾞﾙ"},      {ToolbarKind::kRecord, 158, u"辞書"},
      {ToolbarKind::kRecord, 126, u"ﾍﾙﾌﾟ"},
      // An unknown id is its own tip number: within the count it reads that tip,
      // at the count or beyond it is invalid.
      {ToolbarKind::kNoFile, 2, u"ﾍﾙﾌﾟ"},            {ToolbarKind::kNoFile, 3, kInvalidButtonTip},
      {ToolbarKind::kMain, 15, kInvalidButtonTip},   {ToolbarKind::kMain, 14, u"ﾍﾙﾌﾟ"},
      {ToolbarKind::kRecord, 16, kInvalidButtonTip}, {ToolbarKind::kRecord, 999, kInvalidButtonTip},
      {ToolbarKind::kMain, -5, kInvalidButtonTip},
  };
  // The unknown-id cases fix the tip counts: kNoFile reads id 2 but not 3, so it has 3 tips, and
  // kMain reads 14 but not 15, so it has 15.
  for (const Case& c : cases) EXPECT_TRUE(GetToolbarTipText(c.kind, c.command) == c.tip) << c.command;
  for (ToolbarKind kind : {ToolbarKind::kNoFile, ToolbarKind::kMain, ToolbarKind::kRecord}) {
    const auto tips = ToolbarTips(kind);
    const auto index = ToolbarTipIndex(kind);
    // In every kind the tip index is one longer than the tips and ends with -1.
    ASSERT_EQ(index.size(), tips.size() + 1);
    EXPECT_EQ(index.back(), -1);
  }
}

TEST(Toolbars, WriteNumberImageFollowsTheMode) {
  auto imageOf176 = [](ToolbarKind kind) {
    for (const ToolbarButton& b : ToolbarButtons(kind))
      if (b.command == 176) return b.image;
    return -1;
  };
  // The call sets the image of command 176 in both the main and record tables and returns it: mode
  // 1 gives 24 and mode 0 gives 12.
  EXPECT_EQ(SetWriteNumberButtonTableImage(1), 24);
  EXPECT_EQ(imageOf176(ToolbarKind::kMain), 24);
  EXPECT_EQ(imageOf176(ToolbarKind::kRecord), 24);
  EXPECT_EQ(SetWriteNumberButtonTableImage(0), 12);
  EXPECT_EQ(imageOf176(ToolbarKind::kMain), 12);
  EXPECT_EQ(imageOf176(ToolbarKind::kRecord), 12);
}

TEST(StatusBar, PaneTextsAndLabels) {
  StatusPaneState s;
  s.currentRow = 5;
  s.recordNumber = 6;
  s.rowCount = 9;
  s.selectedCount = 2;
  s.recordTotal = 10;
  // Each pane is right-aligned to five characters, and 123456 shows whole when it is wider. A
  // pending new record shows 新規 in the first pane and recordTotal + 1 (10 → 11) as the record
  // number.
  EXPECT_EQ(StatusPaneTexts(s), (std::array<std::u16string, 4>{u"    5", u"    6", u"    9", u"    2"}));
  s.newRecordPending = true;
  EXPECT_EQ(StatusPaneTexts(s), (std::array<std::u16string, 4>{u"新規 ", u"   11", u"    9", u"    2"}));
  s = StatusPaneState{};
  s.currentRow = 123456;
  EXPECT_EQ(StatusPaneTexts(s)[0], u"123456");
  // Only the last label changes, carrying the passed letter in parentheses.
  EXPECT_EQ(StatusBarLabels(u'A'), (std::array<std::u16string, 4>{u"Number", u"ID", u"Total Records",
                                                                     u"Selected Records (A)"}));
  EXPECT_EQ(StatusBarLabels(u'B')[3], u"Selected Records (B)");
}

TEST(ColumnHeader, AnswersToNotifications) {
  struct Case {
    HeaderNotify kind;
    int item;
    bool left;
    int answer;
  };
  // Item 0 refuses drags and width changes. A begin-drag with left false is refused even for item
  // 2. A click on item 0 gives kHeaderNumberClick, a click on another item is refused, item -1 is
  // allowed, and other notices are allowed.
  const Case cases[] = {
      {HeaderNotify::kBeginDrag, 0, true, kHeaderRefuse},     {HeaderNotify::kBeginDrag, 2, false, kHeaderRefuse},
      {HeaderNotify::kBeginDrag, 2, true, kHeaderAllow},      {HeaderNotify::kDrag, 0, true, kHeaderRefuse},
      {HeaderNotify::kDrag, 3, true, kHeaderAllow},           {HeaderNotify::kEndDrag, 0, true, kHeaderRefuse},
      {HeaderNotify::kEndDrag, 1, true, kHeaderAllow},        {HeaderNotify::kItemChanging, 0, true, kHeaderRefuse},
      {HeaderNotify::kItemChanging, 4, true, kHeaderAllow},   {HeaderNotify::kItemChanged, 2, true, kHeaderAllow},
      {HeaderNotify::kItemClicked, 0, true, kHeaderNumberClick}, {HeaderNotify::kItemClicked, 3, true, kHeaderRefuse},
      {HeaderNotify::kItemClicked, -1, true, kHeaderAllow},   {HeaderNotify::kOther, 0, true, kHeaderAllow},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HeaderNotifyAnswer(c.kind, c.item, c.left), c.answer) << static_cast<int>(c.kind) << " " << c.item;
}

TEST(ColumnHeader, ColumnXScrollsWithTheList) {
  const int widths[] = {40, 175, 53, 1280};
  // The x of a column is the sum of the widths before it, minus the first number after it times
  // the second: 40 + 175 + 53 = 268, minus 3 × 8 = 24, gives 244. Index 9 is past the four widths
  // and sums all of them: 1548.
  EXPECT_EQ(GetListHeaderColumnX(widths, 0, 0, 8), 0);
  EXPECT_EQ(GetListHeaderColumnX(widths, 2, 0, 8), 215);
  EXPECT_EQ(GetListHeaderColumnX(widths, 3, 3, 8), 268 - 24);
  EXPECT_EQ(GetListHeaderColumnX(widths, 9, 0, 8), 1548);
}

RecentFiles Pushed(std::initializer_list<std::u16string_view> paths) {
  // Pushes in order, so the last path ends up first.
  RecentFiles files;
  for (std::u16string_view p : paths) PushRecentFile(files, p);
  return files;
}

TEST(RecentFiles, MostRecentFirstWithoutRepeats) {
  // The list holds four entries, so pushing E drops A. Pushing C again moves it to the front
  // without a copy, and a second push changes nothing. "b" matches B apart from case and replaces
  // it, spelled as given. Two pushes leave two empty slots, and RecentFileCount counts only the
  // filled ones.
  RecentFiles files = Pushed({u"/d/A.qib", u"/d/B.qib", u"/d/C.qib", u"/d/D.qib", u"/d/E.qib"});
  EXPECT_EQ(files, (RecentFiles{u"/d/E.qib", u"/d/D.qib", u"/d/C.qib", u"/d/B.qib"}));
  PushRecentFile(files, u"/d/C.qib");
  EXPECT_EQ(files, (RecentFiles{u"/d/C.qib", u"/d/E.qib", u"/d/D.qib", u"/d/B.qib"}));
  PushRecentFile(files, u"/d/C.qib");
  EXPECT_EQ(files, (RecentFiles{u"/d/C.qib", u"/d/E.qib", u"/d/D.qib", u"/d/B.qib"}));
  // Letter case aside the same file: moved first, spelled as opened.
  PushRecentFile(files, u"/d/b.qib");
  EXPECT_EQ(files, (RecentFiles{u"/d/b.qib", u"/d/C.qib", u"/d/E.qib", u"/d/D.qib"}));
  RecentFiles two = Pushed({u"/x/One.qib", u"/x/Two.qib"});
  EXPECT_EQ(two, (RecentFiles{u"/x/Two.qib", u"/x/One.qib", u"", u""}));
  EXPECT_EQ(RecentFileCount(two), 2);
}

std::vector<int> Ids(const std::vector<RecentMenuItem>& items) {
  std::vector<int> ids;
  for (const auto& item : items) ids.push_back(item.id);
  return ids;
}

TEST(RecentFiles, MenuItems) {
  // An empty list gives no items. Without a file the ids start at 35, and with one at 39. Item 186
  // is the clear entry and a 0 ends the list. With a file open and one entry there is no clear
  // item.
  EXPECT_TRUE(RecentFileMenuItems(RecentFiles{}, false).empty());
  EXPECT_TRUE(RecentFileMenuItems(RecentFiles{}, true).empty());
  const RecentFiles two{u"/d/Lib.qib", u"/e/Other.prt", u"", u""};
  const auto noFile = RecentFileMenuItems(two, false);
  EXPECT_EQ(Ids(noFile), (std::vector<int>{35, 36, 186, 0}));
  EXPECT_EQ(noFile[0].text, u"&1 Lib");
  EXPECT_EQ(noFile[1].text, u"&2 Other");
  EXPECT_EQ(noFile[2].text, kClearRecentText);
  EXPECT_EQ(Ids(RecentFileMenuItems(two, true)), (std::vector<int>{39, 40, 186, 0}));
  const RecentFiles one{u"/d/Lib.qib", u"", u"", u""};
  EXPECT_EQ(Ids(RecentFileMenuItems(one, true)), (std::vector<int>{39, 0}));
  EXPECT_EQ(Ids(RecentFileMenuItems(one, false)), (std::vector<int>{35, 186, 0}));
  // The text is "&n " plus the file name without its folder and last extension, with & doubled. A
  // dot in the folder name is ignored when the name has none.
  EXPECT_EQ(RecentFileMenuText(1, u"/d/R&D.qib"), u"&1 R&&D");
  EXPECT_EQ(RecentFileMenuText(4, u"/d.x/NoExt"), u"&4 NoExt");
  EXPECT_EQ(RecentFileMenuText(2, u"/d/a.b.qib"), u"&2 a.b");
}

TEST(RecentFiles, ClearAndGet) {
  RecentFiles files{u"/d/A.qib", u"/d/B.qib", u"/d/C.qib", u""};
  RecentFiles kept = files;
  // With true, only the first entry is kept. With false, all entries are cleared, and a call with
  // nothing to clear returns false.
  EXPECT_TRUE(ClearRecentFiles(kept, true));
  EXPECT_EQ(kept, (RecentFiles{u"/d/A.qib", u"", u"", u""}));
  EXPECT_TRUE(ClearRecentFiles(files, false));
  EXPECT_EQ(files, RecentFiles{});
  EXPECT_FALSE(ClearRecentFiles(files, false));
  std::u16string chosen;
  const RecentFiles list{u"/d/A.qib", u"/d/B.qib", u"", u""};
  // Id 36 picks the second entry and returns 7. Id 37 points at an empty slot and gives -1 with
  // chosen emptied. Ids 39 and 34 also give -1.
  EXPECT_EQ(GetRecentFile(list, 36, chosen), 7);
  EXPECT_EQ(chosen, u"/d/B.qib");
  EXPECT_EQ(GetRecentFile(list, 37, chosen), -1);
  EXPECT_EQ(chosen, u"");
  EXPECT_EQ(GetRecentFile(list, 39, chosen), -1);
  EXPECT_EQ(GetRecentFile(list, 34, chosen), -1);
}

}  // namespace
}  // namespace qib
