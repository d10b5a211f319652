// Window rectangles as the settings keep them: the outer rectangle of a
// top-level window, its caption and borders included, both when it is read from
// the window and when the window is placed at it.
#pragma once
#include <QMargins>
#include <functional>

#include "settings/settings.h"

class QWidget;

namespace qib {

// The outer rectangle of a top-level window (what the window manager's frame covers).
WindowRect OuterWindowRect(const QWidget* window);

// The margins of the frame the window manager draws around `window`: zero while it
// has not framed the window yet, and on a platform that draws no frames.
QMargins WindowFrameMargins(const QWidget* window);

// The available area (less panels and docks) of the screen that `rect` lands on:
// the screen under its centre, else under its top-left, else the primary screen.
WindowRect AvailableAreaFor(const WindowRect& rect);

// Places a top-level window so that its outer rectangle is `rect`, first moved
// onto the available area of the screen it lands on so that its caption is never
// off the screen; answers the rectangle used. The frame's top-left goes to the
// rectangle's top-left and the client size is the outer size less the frame's
// margins. Before the window manager has framed a new window its margins are not
// known: `assumed` stands for them (the margins of a framed window of the
// program), and once the window is framed the client size is made again from the
// real ones and `settled` runs (not while the window is maximised or minimised: its
// normal size is corrected when it comes back, with the margins of the normal
// frame, not those of the maximised one it had first).
WindowRect PlaceWindow(QWidget* window, const WindowRect& rect, const QMargins& assumed,
                       std::function<void()> settled = {});

}  // namespace qib
