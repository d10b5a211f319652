// The screen and key-modifier hooks over QGuiApplication.
#include "platform/qt/screen_qt.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/keymodifiers.h"
#include "platform/screen.h"

namespace qib {

void InstallQtScreenHooks() {
  SetScreenHook([] {
    ScreenSize size;
    // With no primary screen, the default 1024 x 768 is returned.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      size.width = screen->geometry().width();
      size.height = screen->geometry().height();
    }
    return size;
  });
  SetKeyModifierHook([] {
    // This asks for the keys held now rather than those of the last event; only Shift and Control
    // are passed on.
    Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    int bits = 0;
    if (held & Qt::ShiftModifier) bits |= kModifierShift;
    if (held & Qt::ControlModifier) bits |= kModifierControl;
    return bits;
  });
}

}  // namespace qib
