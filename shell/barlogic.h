// The logic of the three bars around the list, without Qt: the toolbar button
// tables with their tips and index tables, the tip lookup, the image of the
// number-writing button; the texts of the status bar's panes; the column header's
// answers to its notifications and the x of a header item.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace qib {

// ---- toolbars ---------------------------------------------------------------------

// One button: its image in the toolbar strip and its command; command 0 is a separator.
struct ToolbarButton {
  int image = 0;
  int command = 0;
};

enum class ToolbarKind { kNoFile, kMain, kRecord };

constexpr int kToolbarImageCount = 25;  // images 0..24 of the strip
constexpr int kWriteNumberImage = 12;   // button 176 without select-on-write
constexpr int kWriteNumberSelectImage = 24;  // button 176 with select-on-write

// The buttons of a toolbar, separators included, with the current image of 176.
std::span<const ToolbarButton> ToolbarButtons(ToolbarKind kind);
// The tips of a toolbar, one per button, in button order.
std::span<const std::u16string_view> ToolbarTips(ToolbarKind kind);
// The index table: command ids in tip order, ended by -1.
std::span<const int> ToolbarTipIndex(ToolbarKind kind);

inline constexpr char16_t kInvalidButtonTip[] = u"Invalid Button Index";
// GetToolbarTipText: the command's position in the index table is its tip number,
// a command not in it is its own tip number; a tip number at or past the count
// of tips gives "Invalid Button Index".
std::u16string_view GetToolbarTipText(ToolbarKind kind, int command);

// SetWriteNumberButtonImage's table part: button 176 takes image 24 for mode 1,
// else 12, in the main and record tables. Returns the image.
int SetWriteNumberButtonTableImage(int mode);

// ---- status bar -------------------------------------------------------------------

inline constexpr char16_t kNewRecordPane[] = u"新規 ";
// The labels before the panes; the fourth takes the current selection letter.
std::array<std::u16string, 4> StatusBarLabels(char16_t selectionLetter);

// What the panes show.
struct StatusPaneState {
  int currentRow = 0;
  int rowCount = 0;
  int recordNumber = 0;    // of the current row
  int recordTotal = 0;     // numbers handed out in the main file
  int selectedCount = 0;
  bool newRecordPending = false;
};
// Pane 0 the current row, 1 its record number, 2 the row count, 3 the selected
// count, each "%5d"; a pending new record shows "新規 " and record total + 1.
std::array<std::u16string, 4> StatusPaneTexts(const StatusPaneState& state);

// ---- column header ----------------------------------------------------------------

enum class HeaderNotify { kBeginDrag, kDrag, kEndDrag, kItemChanging, kItemChanged, kItemClicked, kOther };
constexpr int kHeaderAllow = 0;        // go on (or: nothing to do)
constexpr int kHeaderRefuse = 1;       // refused; for a click: a column title was clicked
constexpr int kHeaderNumberClick = 2;  // the number column's title was clicked
// HandleListHeaderNotify's answer: a drag starts only with the left button and
// never on item 0 (the number column), whose width never changes; a click on
// item 0 answers 2, on a column title 1, elsewhere 0.
int HeaderNotifyAnswer(HeaderNotify kind, int item, bool leftButton);

// GetListHeaderColumnX: -(horizontal position x character width) + the widths of
// the items before `item`.
int GetListHeaderColumnX(std::span<const int> itemWidths, int item, int horizontalPos, int charWidth);

}  // namespace qib
