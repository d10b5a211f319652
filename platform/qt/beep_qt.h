// The beep hook over QApplication::beep.
#pragma once

namespace qib {

// Makes the desktop's beep the installed beep hook (a QApplication must exist while
// it beeps). Calling it again changes nothing.
void InstallQtBeepHook();

}  // namespace qib
