// The toolbar tables and tips, the status-bar texts and the column header's
// answers.
#include "shell/barlogic.h"

#include "core/messages.h"

namespace qib {
namespace {

// Command 0 is what marks a separator; it has no tip and no index entry.
constexpr ToolbarButton Sep{0, 0};

// Four entries but three tips: separators take no tip, so the tips and the index table follow the
// non-separator buttons in order.
constexpr ToolbarButton kNoFileButtons[] = {{0, 20}, {1, 18}, Sep, {22, 126}};
constexpr std::u16string_view kNoFileTips[] = {u"ﾌｧｲﾙを開く", u"文献ﾌｧｲﾙ作成", u"ﾍﾙﾌﾟ"};
// Command ids in tip order, ended by -1 for GetToolbarTipText's scan.
constexpr int kNoFileIndex[] = {20, 18, 126, -1};

// The image of 176 changes with the select-on-write state: these tables are the
// program's one copy.
ToolbarButton gMainButtons[] = {{0, 19},  {2, 28},  {3, 29},   {4, 30},   Sep,       {5, 87},   Sep,
                                {6, 88},  {7, 89},  {8, 92},   {9, 93},   Sep,       {10, 100}, {11, 106},
                                {12, 176}, {13, 113}, Sep,     {14, 120}, Sep,       {22, 126}};
// Fifteen tips for the fifteen buttons of gMainButtons that are not separators.
constexpr std::u16string_view kMainTips[] = {
    u"ﾌｧｲﾙを開く",  u"ｲﾝﾎﾟｰﾄ",  u"ｴｸｽﾎﾟｰﾄ", u"印刷",        u"新規ﾚｺｰﾄﾞ登録", u"(検索)次ﾚｺｰﾄﾞ",
    u"(検索)前ﾚｺｰﾄﾞ", u"検索",   u"複合検索", u"選択",        u"選択ﾚｺｰﾄﾞ表示", u"番号書き込み",
    u"整列",        u"引用文献ﾘｽﾄ作成", u"ﾍﾙﾌﾟ"};
constexpr int kMainIndex[] = {19, 28, 29, 30, 87, 88, 89, 92, 93, 100, 106, 176, 113, 120, 126, -1};

// Twenty-two entries, six of them separators, for the sixteen tips and index entries below; 176
// starts with image 12 as in the main table.
ToolbarButton gRecordButtons[] = {{23, 52}, Sep,       {5, 87},   Sep,       {15, 132}, {17, 133},
                                  {16, 134}, {18, 135}, Sep,      {6, 88},   {7, 89},   {8, 92},
                                  {9, 93},   Sep,       {10, 100}, {12, 176}, Sep,      {21, 179},
                                  {19, 158}, {20, 161}, Sep,      {22, 126}};
constexpr std::u16string_view kRecordTips[] = {
    u"編集終了", u"新規ﾚｺｰﾄﾞ",     u"元に戻す",      u"切り取り", u"ｺﾋﾟｰ",     u"貼り付け",
    u"(検索)次ﾚｺｰﾄﾞ", u"(検索)前ﾚｺｰﾄﾞ", u"検索", u"複合検索", u"選択",     u"番号書き込み",
    u"ﾘﾝｸ",      u"辞書",          u"文字ﾃｰﾌﾞﾙ",     u"ﾍﾙﾌﾟ"};
constexpr int kRecordIndex[] = {52, 87, 132, 133, 134, 135, 88, 89, 92, 93, 100, 176, 179, 158, 161, 126, -1};

// These check only counts, that each index table has one entry per tip plus the -1; the order of
// the index against the buttons is kept by hand.
static_assert(std::size(kNoFileTips) + 1 == std::size(kNoFileIndex));
static_assert(std::size(kMainTips) + 1 == std::size(kMainIndex));
static_assert(std::size(kRecordTips) + 1 == std::size(kRecordIndex));
static_assert(std::size(gMainButtons) == 20 && std::size(gRecordButtons) == 22);

// Right-aligns the value in five places as %5d does, e.g. 42 gives three spaces then 42.
std::u16string Number5(int value) { return FormatMessageText(u"%5d", {value}); }

}  // namespace

std::span<const ToolbarButton> ToolbarButtons(ToolbarKind kind) {
  switch (kind) {
    case ToolbarKind::kNoFile: return kNoFileButtons;
    case ToolbarKind::kMain: return gMainButtons;
    case ToolbarKind::kRecord: return gRecordButtons;
  }
  // Reached only for a value outside the three kinds, and gives an empty span.
  return {};
}

std::span<const std::u16string_view> ToolbarTips(ToolbarKind kind) {
  switch (kind) {
    case ToolbarKind::kNoFile: return kNoFileTips;
    case ToolbarKind::kMain: return kMainTips;
    case ToolbarKind::kRecord: return kRecordTips;
  }
  return {};
}

std::span<const int> ToolbarTipIndex(ToolbarKind kind) {
  switch (kind) {
    case ToolbarKind::kNoFile: return kNoFileIndex;
    case ToolbarKind::kMain: return kMainIndex;
    case ToolbarKind::kRecord: return kRecordIndex;
  }
  return {};
}

// The scan stops at the first -1. For kMain, command 92 sits at position 7, so kMainTips[7] is
// returned; command 5 is not in the table and is used as tip number 5 itself; command 500 or any
// negative number falls outside the tips and gives kInvalidButtonTip.
std::u16string_view GetToolbarTipText(ToolbarKind kind, int command) {
  const std::span<const int> index = ToolbarTipIndex(kind);
  const std::span<const std::u16string_view> tips = ToolbarTips(kind);
  int tip = command;
  for (size_t i = 0; i < index.size() && index[i] != -1; ++i) {
    if (index[i] == command) {
      tip = static_cast<int>(i);
      break;
    }
  }
  if (tip < 0 || tip >= static_cast<int>(tips.size())) return kInvalidButtonTip;
  return tips[static_cast<size_t>(tip)];
}

// Writes the image into both mutable tables in place, so spans from ToolbarButtons see it; the
// no-file table has no 176. Mode 1 gives 24, any other mode 12.
int SetWriteNumberButtonTableImage(int mode) {
  const int image = mode == 1 ? kWriteNumberSelectImage : kWriteNumberImage;
  for (ToolbarButton& b : gMainButtons)
    if (b.command == 176) b.image = image;
  for (ToolbarButton& b : gRecordButtons)
    if (b.command == 176) b.image = image;
  return image;
}

std::array<std::u16string, 4> StatusBarLabels(char16_t letter) {
  // A two-unit buffer ending in 0, so %s takes the one letter; letter A gives "Selected Records
  // (A)".
  const char16_t text[2] = {letter, 0};
  return {u"Number", u"ID", u"Total Records", FormatMessageText(u"Selected Records (%s)", {text})};
}

std::array<std::u16string, 4> StatusPaneTexts(const StatusPaneState& s) {
  std::array<std::u16string, 4> panes;
  // A new record gets the next number the main file hands out, whatever rows
  // were deleted or left out of a partial list.
  panes[0] = s.newRecordPending ? std::u16string(kNewRecordPane) : Number5(s.currentRow);
  // With a record pending and recordTotal 120, this pane shows "  121" while pane 0 shows the
  // new-record text.
  panes[1] = Number5(s.newRecordPending ? s.recordTotal + 1 : s.recordNumber);
  panes[2] = Number5(s.rowCount);
  panes[3] = Number5(s.selectedCount);
  return panes;
}

// item is a slot, or -1 for a section with no slot. For a click, slot 0 gives 2, a slot above 0
// gives 1 and -1 gives 0, so nothing follows.
int HeaderNotifyAnswer(HeaderNotify kind, int item, bool leftButton) {
  switch (kind) {
    case HeaderNotify::kBeginDrag:
      // A drag started with another button is refused even on a column that may be resized.
      return !leftButton || item == 0 ? kHeaderRefuse : kHeaderAllow;
    case HeaderNotify::kDrag:
    case HeaderNotify::kEndDrag:
    case HeaderNotify::kItemChanging:
      return item == 0 ? kHeaderRefuse : kHeaderAllow;
    case HeaderNotify::kItemClicked:
      if (item == 0) return kHeaderNumberClick;
      return item > 0 ? kHeaderRefuse : kHeaderAllow;
    case HeaderNotify::kItemChanged:
    case HeaderNotify::kOther:
      return kHeaderAllow;
  }
  return kHeaderAllow;
}

// Only the widths before `item` are added, capped at the table size. With widths 40, 100, 80, item
// 2, position 3 and character width 8: -24 + 140 = 116.
int GetListHeaderColumnX(std::span<const int> widths, int item, int horizontalPos, int charWidth) {
  int x = -(horizontalPos * charWidth);
  for (int i = 0; i < item && i < static_cast<int>(widths.size()); ++i) x += widths[static_cast<size_t>(i)];
  return x;
}

}  // namespace qib
