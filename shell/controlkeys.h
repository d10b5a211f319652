// The Ctrl-letter map shared by the list and record windows: a control character
// (Ctrl+B is 0x02, ..., Ctrl+W is 0x17) or a letter pressed with Ctrl becomes the
// command the menus give it. No Qt here; the windows feed it the key they saw.
#pragma once

namespace qib {

// Turns a control character (1..26) into its command: 0 and `command` set when the
// character is mapped, -1 (command left alone) otherwise.
int MapControlKeyToCommand(char16_t character, int& command);
// The command of a letter pressed with Ctrl ('a'..'z' or 'A'..'Z'); 0 when the
// letter has none.
int ControlLetterCommand(char16_t letter);

}  // namespace qib
