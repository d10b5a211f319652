// The list's brushes: the background brush (a built-in pattern, the user's bitmap
// or the background colour), the solid background brush and the selection brush.
// They are built once the display font is measured and again whenever the line
// height, the pattern kind or a colour changes; a pattern is painted from the
// list's top edge, so its rows follow the list's rows.
#pragma once
#include <QBrush>
#include <QImage>
#include <QWidget>
#include <string>

#include "shell/shellstate.h"

namespace qib {

struct ListBrushes {
  QBrush listBackground;   // ListBackgroundBrush
  QBrush solidBackground;  // the background colour
  QBrush selection;        // the current selection colour
  int lineHeight = 0;      // the line height they were built for
  int kind = 0;            // the pattern kind they were built for
  int32_t background = 0;  // the colours they were built with
  int32_t selectionColor = 0;
  bool pattern = false;    // listBackground is a pattern
};

// The image of pattern kind 1 or 2 at a line height (8 pixels wide), or a null image.
QImage ListPatternImage(int kind, int lineHeight);
// The user's bitmap loaded 8 pixels wide and `height` high. A height that does not
// fit the line height (IsUsableBitmapHeight), a file that cannot be read or one
// that would need more than a few megabytes gives a null image.
QImage LoadUserBitmap(const std::u16string& path, int height, int lineHeight);

// The list brushes for the state: the pattern kind's brush at the current line
// height (the solid background when the user's bitmap does not fit the height or
// does not load), the solid and the selection brushes.
void BuildListBrushes(ShellState& state);
// The brushes, built first when missing or made for another line height; the
// solid and selection brushes follow the colours held.
const ListBrushes& EnsureListBrushes(ShellState& state);
// The solid and selection brushes again after a colour changed; the background
// brush too while it is solid.
void RebuildColorBrushes(ShellState& state);

// The record window's number, ID and date panes in the display colours: the
// background colour behind the figure, ID and text colours.
void ApplyRecordPaneColors(QWidget* recordWindow, const ShellState& state);

// Command 71 with the kind the pattern dialog answered (-1: cancelled). Kind 0
// asks the colour dialog for the background colour (a cancel keeps it); kinds 1
// and 2 take their pattern at the line height; kind 3
// loads the user's bitmap (BitmapFile, BitmapHeight). The chosen kind is always
// held; when its bitmap does not load, the old brush stays. True when the brush
// was made again.
bool ApplyListPattern(ShellState& state, WindowHandle owner, int kind);

}  // namespace qib
