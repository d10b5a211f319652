// Source reform in the shell: the program's reform state set up at start-up,
// and command 169 from the record window and from the list window.
#pragma once
#include "storage/recordbuffer.h"
#include "storage/ui/dictionarydialog.h"

class QWidget;

namespace qib {

struct ShellState;

// The dictionary's pick dialog over the program's dictionary, in the list's font
// and colours.
DictionaryPickContext MakeDictionaryPickContext(ShellState& s);

// Points the reform at the program's dictionary and installs QibReformString,
// whose dictionary button picks through the dictionary's pick dialog.
void InstallSourceReform(ShellState& s);

// Record-window command 169 on the edit buffer: the [QibSourceOption] template
// and option, QibMakeSourceWarning without the all-records choice, the compile
// (message 261), ReformSourceString with confirmation and without stop. 1 when the
// Source was reformed into `edit` (the template and option then saved), 0 when
// nothing was to do (message 163), -1 cancelled or failed.
int RecordSourceReformCommand(ShellState& s, QWidget* owner, RecordBuffer& edit);

// List-window command 169: the same dialog with the all-records choice, then
// ReformSourcesOfSelection over all or the selected records; the template and
// option saved afterwards. The count reformed, or -1.
int ListSourceReformCommand(ShellState& s, QWidget* owner);

}  // namespace qib
