// The Ctrl-letter map: B 143, D 158, E 142, F 92, G 84, L 100, N 88, P 89, Q 90,
// S 93, T 161, W 176.
#include "shell/controlkeys.h"

#include "shell/commandids.h"

namespace qib {
namespace {

struct ControlKey {
  char16_t letter;
  int command;
};

// Each letter appears once, so the first match in ControlLetterCommand is the only match, and a
// letter that is not listed falls through to 0.
constexpr ControlKey kControlKeys[] = {
    {u'B', kCmdBookTitleInput}, {u'D', kCmdDictionary},    {u'E', kCmdEditorInput},   {u'F', kCmdFind},
    {u'G', kCmdJump},           {u'L', kCmdSelect},        {u'N', kCmdNextFound},     {u'P', kCmdPreviousFound},
    {u'Q', kCmdFindInScreen},   {u'S', kCmdCompoundFind},  {u'T', kCmdCharacterTable}, {u'W', kCmdWriteNumber},
};

}  // namespace

int ControlLetterCommand(char16_t letter) {
  // Only ASCII lowercase is folded, so 'd' and 'D' both find kCmdDictionary; any other character
  // is compared as it stands.
  if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - u'a' + u'A');
  for (const ControlKey& key : kControlKeys) {
    if (key.letter == letter) return key.command;
  }
  return 0;
}

int MapControlKeyToCommand(char16_t character, int& command) {
  if (character < 1 || character > 26) return -1;
  // Control character n stands for the nth letter: 0x04 becomes u'A' + 4 - 1 = 'D', the same entry
  // Ctrl+D reaches through ControlLetterCommand.
  int mapped = ControlLetterCommand(static_cast<char16_t>(u'A' + character - 1));
  if (mapped == 0) return -1;
  command = mapped;
  return 0;
}

}  // namespace qib
