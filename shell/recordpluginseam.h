// Record plug-ins in the shell: the output host installed once behind the output
// hooks that export, the reference list, printing and the format pages' previews
// share; commands 166-168 from the list window and the record window; and the
// format page's plug-in button.
#pragma once
#include <string>

#include "format/citationformat.h"
#include "import/recordplugins.h"
#include "platform/messagebox.h"

class QWidget;

namespace qib {

class QibFrame;
struct ShellState;

// Where the record and utility plug-ins are looked for: the family folders of
// s.pluginProgramFolder (the program's own folder when empty), and Qib.ini.
PluginEnvironment ShellPluginEnvironment(const ShellState& s);

// Makes the output host (once) over the plug-in folders of `programFolder` and
// puts it behind s.outputHooks.recordPlugin.
void InstallRecordPlugins(ShellState& s, std::u16string_view programFolder);

// The category of command 166, 167 or 168 (1, 3, 0).
int RecordPluginCategory(int command);

// What a command reaches the user through: the mass-change warning (help topic
// 305) over `owner` and the frame's EnableMainWindows.
RecordPluginContext MakeRecordPluginContext(ShellState& s, QibFrame& frame, QWidget* owner);

// List commands 166-168 over the selected records (the scratch buffer and a
// saved copy of their own). The records changed, 0 or -1.
int ListRecordPluginCommand(ShellState& s, QibFrame& frame, QWidget* owner, int command);

// Record-window commands 166-168 on stored record `record` through the edit
// buffer and its saved copy. The records changed, 0 or -1.
int RecordWindowPluginCommand(ShellState& s, QibFrame& frame, QWidget* owner, int command, int record);

// Button 412 of the list-format sheet: the chooser with every plug-in, its base
// name into FilterDll, and the output plug-in loaded afresh. False when choosing
// or loading failed (the sheet then empties the name).
bool ChooseFormatRecordPlugin(ShellState& s, WindowHandle owner, OutputFormat& format);

}  // namespace qib
