// The Qt side of the file-dialog hook: a non-native QFileDialog (so the encoding
// box, the extra check box and the Help button can be added to it), with filter
// patterns matched ignoring case and "*.*" matching every name.
#pragma once
#include <QString>

#include "platform/filedialog.h"

namespace qib {

// Shows the dialog for a request; 1 chosen, 0 cancelled (result filled as the
// hook documents).
int ShowQtFileDialog(const FileDialogRequest& request, FileDialogResult& result);
// Makes ShowQtFileDialog the program's file-dialog hook.
void InstallQtFileDialogHook();

// The Qt name-filter pattern of a filter pattern: "*.*" becomes "*", letters
// match either case ("*.qib" -> "*.[qQ][iI][bB]"), ';' separators become blanks.
QString QtFilterPattern(const std::u16string& pattern);

}  // namespace qib
