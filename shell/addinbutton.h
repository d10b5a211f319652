// The add-in button (command 185): one extra bitmap button at the end of the
// frame's toolbar while a file is open (the import add-in) and of the record
// frame's toolbar (the record add-ins), as Addin.ini configures it.
#pragma once
#include <functional>

#include "import/addins.h"

class QToolBar;
class QToolButton;

namespace qib {

// CreateAddinToolbarButton: when the add-in state offers the button for `kind`
// (kAddinFrameToolbar, kAddinRecordToolbar), adds it after the toolbar's last
// button, spaced by the width of the button before that: control id 185, width
// = bitmap width + 6, height = the buttons' + 1, its image the bitmap
// <program folder>/Addin/<BitmapName>.bmp scaled to bitmap width x 16 with the
// tip ToolTipText (no image and no tip when the bitmap does not load). Pressing
// it runs `run` with 185. Returns the button, or null when none is offered.
QToolButton* CreateAddinToolbarButton(QToolBar* toolbar, const AddinState& addin, int kind,
                                      const std::function<void(int)>& run);

}  // namespace qib
