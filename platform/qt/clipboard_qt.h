// The clipboard hook over QClipboard: Unicode text, and RTF as "text/rtf".
#pragma once

namespace qib {

// Makes the Qt clipboard the installed clipboard hook (a QGuiApplication must
// exist while it is used). Calling it again changes nothing.
void InstallQtClipboardHook();

}  // namespace qib
