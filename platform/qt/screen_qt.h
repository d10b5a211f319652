// The screen and key-modifier hooks over Qt: the primary screen's size and the
// keyboard modifiers held at this moment.
#pragma once

namespace qib {

// Installs both hooks (a QGuiApplication must exist while they are asked).
void InstallQtScreenHooks();

}  // namespace qib
