// The Qt side of the message-box hook: a QMessageBox titled "Qib", and the casts
// between the engines' opaque WindowHandle and QWidget*.
#pragma once
#include "platform/messagebox.h"

class QWidget;

namespace qib {

inline QWidget* ToQWidget(WindowHandle window) { return reinterpret_cast<QWidget*>(window); }
inline WindowHandle ToWindowHandle(QWidget* widget) { return reinterpret_cast<WindowHandle>(widget); }

// Shows one box with QMessageBox and returns the program's id of the button pressed.
int ShowQtMessageBox(const MessageBoxRequest& request);
// Makes ShowQtMessageBox the program's message-box hook.
void InstallQtMessageBoxHook();

}  // namespace qib
