// Command line, window rectangles and the no-file caption.
#include "shell/startuplogic.h"

#include <sys/utsname.h>

#include <algorithm>

#include "platform/text.h"

namespace qib {
namespace {

// The argument must be exactly two characters, so "-s", "/S" and "-S" match, while "-sx" or a bare
// "s" do not.
bool IsMinimiseSwitch(std::u16string_view arg) {
  return arg.size() == 2 && (arg[0] == u'-' || arg[0] == u'/') && (arg[1] == u's' || arg[1] == u'S');
}

}  // namespace

// An empty first argument means no file is named, even if a switch follows it. A first argument
// that does not start with '/' is joined to the working folder, adding a separator when one is
// missing: "/home/u" and "db.qib" give "/home/u/db.qib". The minimise switch counts only as the
// second argument.
CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments, std::u16string_view workingFolder) {
  CommandLine line;
  if (arguments.empty() || arguments[0].empty()) return line;
  line.named = true;
  line.path = arguments[0];
  if (line.path.front() != u'/') {
    std::u16string folder(workingFolder);
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    line.path = folder + line.path;
  }
  line.minimised = arguments.size() > 1 && IsMinimiseSwitch(arguments[1]);
  return line;
}

// Shift keeps the size but clears zoomed, so the size checks below still run on the moved
// rectangle. Example: left 0 and right 80 fail 0+100 < 80, so the width becomes 0..screenWidth.
void AdjustMainWindowRect(WindowRect& rect, bool& zoomed, bool shiftHeld, int screenWidth, int screenHeight) {
  if (shiftHeld) {
    zoomed = false;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    rect.left = 20;
    rect.top = 20;
    rect.right = 20 + width;
    rect.bottom = 20 + height;
  }
  if (zoomed) return;
  if (rect.left + 100 >= rect.right) {
    rect.left = 0;
    rect.right = screenWidth;
  }
  if (rect.top + 100 >= rect.bottom) {
    rect.top = 0;
    rect.bottom = screenHeight;
  }
}

std::u16string NoFileCaption(std::u16string_view systemName) { return u"Qib : " + std::u16string(systemName); }

// When uname fails or gives an empty sysname, the name falls back to "Linux".
std::u16string RunningSystemName() {
  struct utsname name{};
  if (::uname(&name) != 0 || name.sysname[0] == 0) return u"Linux";
  return FromUtf8(name.sysname);
}

bool IsRectTooSmall(const WindowRect& r, int minWidth, int minHeight) {
  return r.left < 0 || r.top < 0 || r.right - r.left < minWidth || r.bottom - r.top < minHeight;
}

// Example with lh 16 and toolbar 30: minWidth is 512 and minHeight is 30+192+64+46 = 332. The
// height is then clamped to 405..900, so it becomes 405. A width under the minimum is raised to
// it, and a wider one is capped at the screen width. Placing the window below the frame needs more
// than 100 px left under the frame.
WindowRect ComputeRecordFrameRect(const WindowRect& saved, bool useSaved, bool placeBelow, const WindowRect& frame,
                                  int screenWidth, int screenHeight, int lh, int toolbarHeight) {
  const int minWidth = 32 * lh;
  const int minHeight = toolbarHeight + 12 * lh + 8 * (lh / 2) + 46;
  WindowRect r = useSaved ? saved : WindowRect{};
  if (IsRectTooSmall(r, minWidth, minHeight)) r = frame;
  int width = r.right - r.left;
  width = width >= minWidth ? std::min(width, screenWidth) : minWidth;
  int height = std::max(r.bottom - r.top, minHeight);
  height = std::clamp(height, kRecordFrameMinHeight, kRecordFrameMaxHeight);
  WindowRect out;
  if (placeBelow && frame.bottom + 100 < screenHeight) {
    out.left = frame.left;
    out.top = frame.bottom;
  } else {
    out.left = r.left;
    out.top = r.top;
  }
  out.right = out.left + width;
  out.bottom = out.top + height;
  return out;
}

// An empty or inverted area returns rect unchanged. Because min is applied before max, a window
// larger than the area aligns its left and top to the area. Example: area 0..1000 with left 950
// and width 200 gives min(950, 800) = 800.
WindowRect KeepCaptionOnScreen(const WindowRect& rect, const WindowRect& area) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (area.right <= area.left || area.bottom <= area.top) return rect;
  WindowRect out;
  out.left = std::max(std::min(rect.left, area.right - width), area.left);
  out.top = std::max(std::min(rect.top, area.bottom - height), area.top);
  out.right = out.left + width;
  out.bottom = out.top + height;
  return out;
}

}  // namespace qib
