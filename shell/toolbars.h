// The toolbars: the strip of 25 16 x 16 images, the frame's toolbar (without a
// file, or with one) and the record frame's, made of actions that carry the
// menus' command ids (objectName "cmd_<id>"), their tips, their enabling, and the
// image of the number-writing button.
#pragma once
#include <QPixmap>
#include <QToolBar>
#include <functional>

#include "shell/barlogic.h"

namespace qib {

// Image `index` (0..24) of the toolbar strip; a null pixmap outside it.
QPixmap ToolbarImage(int index);

// A non-movable toolbar of `kind` (object name "MainToolbar", or "RecordToolbar"
// for the record frame); each button's action runs `run` with its command id and
// keeps its image index in the property "toolbarImage".
QToolBar* CreateToolbar(QWidget* parent, ToolbarKind kind, const std::function<void(int)>& run);
// Which toolbar a toolbar is (the property "toolbarKind").
ToolbarKind ToolbarKindOf(const QToolBar* toolbar);
// Enables each button whose command `enabled` allows.
void UpdateToolbarEnabling(QToolBar* toolbar, const std::function<bool(int id)>& enabled);
// The command ids of a toolbar in order, 0 for a separator.
std::vector<int> ToolbarCommandIds(const QToolBar* toolbar);

// SetWriteNumberButtonImage: button 176 takes image 24 for mode 1, else 12, in the
// tables and in the live toolbars given (either may be null).
void SetWriteNumberButtonImage(int mode, QToolBar* mainToolbar, QToolBar* recordToolbar);

}  // namespace qib
