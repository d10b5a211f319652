// The Qt side of the colour-dialog hook: a QColorDialog (object name
// "QibChooseColor") whose F1 opens the request's help topic.
#pragma once
#include "platform/colordialog.h"

namespace qib {

int ShowQtColorDialog(const ColorDialogRequest& request, int32_t& chosen);
// Makes ShowQtColorDialog the program's colour-dialog hook.
void InstallQtColorDialogHook();

}  // namespace qib
