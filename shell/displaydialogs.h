// The display-settings dialogs of the list window's Display menu:
// QibSetListPattern (the list background, command 71), QibSetSelectColor (the
// four selection colours, 72), QibSetMemoDisplay (the record window's Memo lines,
// 59) and QibSetTitleBar (the caption style, 64), with the number and ID colour
// choice of commands 69 and 70.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/ui/dialogids.h"
#include "shell/shellstate.h"

class QWidget;

namespace qib {

// ---- QibSetListPattern -----------------------------------------------------------
constexpr int kCtlPatternLineHeight = 220;  // static: the line height
constexpr int kCtlPatternSolid = 228;       // radio: the background colour (kind 0)
constexpr int kCtlPatternGrid = 229;        // radio: ruled lines (kind 1)
constexpr int kCtlPatternStripes = 230;     // radio: every other row gray (kind 2)
constexpr int kCtlPatternBitmap = 231;      // radio: a bitmap file (kind 3)
constexpr int kCtlPatternHeight = 232;      // edit: the bitmap's height
constexpr int kCtlPatternFile = 103;        // edit: the bitmap file
constexpr int kCtlPatternBrowse = 102;      // button: choose the bitmap file
constexpr int kHelpListPattern = 397;
inline constexpr char16_t kBitmapDialogTitle[] = u"ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙの入力";

// ---- QibSetSelectColor -------------------------------------------------------------
constexpr int kCtlSwatchFirst = 233;        // swatches 233..236: selection records A..D
constexpr int kCtlSwatchLabelFirst = 237;   // their labels 237..240 (accelerators)
constexpr int kHelpSelectColors = 402;
constexpr int kHelpSelectColor = 513;       // the colour dialog of a swatch

// ---- QibSetMemoDisplay ---------------------------------------------------------------
constexpr int kCtlMemoShow = 253;           // radio: show the Memo field
constexpr int kCtlMemoHide = 254;           // radio: hide it
constexpr int kCtlMemoLines = 255;          // edit: minimum lines 2..6 (up-down 256)
constexpr int kHelpMemoDisplay = 398;
constexpr int kMemoLinesMin = 2;
constexpr int kMemoLinesMax = 6;
constexpr int kMemoLinesWhenHidden = 3;     // the up-down's start while hidden

// ---- QibSetTitleBar ------------------------------------------------------------------
constexpr int kCtlTitleNameOnly = 103;      // radio: the file name only (0)
constexpr int kCtlTitleFull = 267;          // radio: kind of file, folder and name (1)
constexpr int kHelpTitleBar = 406;

constexpr int kHelpNumberColors = 509;      // the colour dialog of commands 69 and 70

// GetSelectColor: the colour of selection record A..D (index 0..3; 0 outside).
int32_t GetSelectColor(const ShellState& state, int index);

// ChooseListPattern: the dialog on the current kind; the new kind, or -1 when
// cancelled. On OK, BitmapFile and BitmapHeight are written.
int ChooseListPattern(QWidget* owner, ShellState& state, int currentKind);
// ChooseSelectColors: the four colours, written on OK; 1 when the current
// selection colour changed, else 0.
int ChooseSelectColors(QWidget* owner, ShellState& state);
// EditMemoDisplay: 0 (hidden) or 2..6, the old value when cancelled.
int EditMemoDisplay(QWidget* owner, int current, const std::function<void(int)>& showHelp);
// EditTitleBarStyle: 0 or 1, written as TitleBar on OK; the old value when cancelled.
int EditTitleBarStyle(QWidget* owner, std::u16string_view settingsFile, int current,
                      const std::function<void(int)>& showHelp);
// Commands 69 and 70: the figure or ID colour from the colour dialog. True when
// a colour was chosen.
bool ChooseNumberColor(QWidget* owner, ShellState& state, bool idColor);

}  // namespace qib
