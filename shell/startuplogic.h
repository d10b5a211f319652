// The start-up decisions that need no window: the command line (path and the
// minimise switch), the main window rectangle from the settings, the screen and
// the Shift key, the caption, and the record frame's rectangle.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace qib {

struct CommandLine {
  std::u16string path;    // the database or partial file named, made absolute; empty: none
  bool minimised = false; // "-s" or "/s" in either case
  bool named = false;     // a file was named (the start-up file is then not used)
};

// The arguments after the program's name: the first is the path, whole; a second
// "-s" or "/s" (either case) asks for a minimised start. A relative path is made
// absolute against `workingFolder`.
CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments, std::u16string_view workingFolder);

// The main window rectangle: held Shift clears the zoomed flag and moves the
// rectangle to 20, 20; unless zoomed, a rectangle 100 pixels wide or less spans
// the screen's width, and 100 high or less the screen's height.
void AdjustMainWindowRect(WindowRect& rect, bool& zoomed, bool shiftHeld, int screenWidth, int screenHeight);

// The caption with nothing open: "Qib : " and the running system's name.
std::u16string NoFileCaption(std::u16string_view systemName);
// The system's name (uname), "Linux" when it cannot be had.
std::u16string RunningSystemName();

// IsRectTooSmall: left or top negative, or width or height below the minimum.
bool IsRectTooSmall(const WindowRect& rect, int minWidth, int minHeight);
// OpenRecordFrame's rectangle from the saved one (when the position is kept), the
// frame's, the screen and the line and toolbar heights.
WindowRect ComputeRecordFrameRect(const WindowRect& saved, bool useSaved, bool placeBelow, const WindowRect& frame,
                                  int screenWidth, int screenHeight, int lineHeight, int toolbarHeight);
// A window's outer rectangle moved, its size kept, so that its top-left lies in
// `area` (the caption is never off the screen) and, where it fits, the whole of it.
WindowRect KeepCaptionOnScreen(const WindowRect& rect, const WindowRect& area);
constexpr int kRecordFrameMinHeight = 405;
constexpr int kRecordFrameMaxHeight = 900;

}  // namespace qib
