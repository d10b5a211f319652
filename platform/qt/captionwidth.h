// Captions shown whole. A window manager cuts a title that is wider than its
// window's caption, so every dialog the program opens is made at least as wide
// as its title needs: the dialogs on the dialog base fit themselves when shown,
// and one application-wide watcher fits every other dialog (file, colour and
// print dialogs, property sheets, message boxes) by the same rule.
#pragma once

class QWidget;

namespace qib {

// Room beside the caption text for the window icon and the caption buttons.
constexpr int kCaptionButtonsAllowance = 96;
// Window managers draw captions in a font of their own, bold and commonly larger
// than the text of the windows (an 11-point caption over 9-point text): the
// caption font is taken as the window's font in bold, a quarter larger.
constexpr double kCaptionFontScale = 1.25;

// The width a window needs so that its caption shows whole: the title in the
// caption font plus the room for the icon and buttons.
int CaptionWidthNeeded(const QWidget* window);

// The width a window is given for its caption: the width its caption needs, no
// wider than the screen.
int CaptionWidthToGive(const QWidget* window);

// Widens `window` to the width its caption is given (CaptionWidthToGive), up to its
// maximum width; a window that fixed its own width (a message box) gets the
// wider width fixed. Never narrows a window.
void FitWidthToCaption(QWidget* window);

// Installs, once, the watcher that fits every top-level dialog when it is shown
// and when its title changes while it shows. The main windows are left alone:
// they keep the rectangles the settings give them, and their titles carry file
// paths of any length.
void InstallCaptionWidthFit();

}  // namespace qib
