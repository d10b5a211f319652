// The edit menu and Ctrl+T of the search text boxes (QibIndex, QibFind, the
// multi-file search and QibReplace): undo, cut, copy, paste and the character
// table, whose choice is put on the clipboard and pasted at the caret. The
// bulk-write string takes Ctrl+T alone.
#pragma once
#include <functional>
#include <string>

class QWidget;

namespace qib {

// The character table's choice (one character, possibly a surrogate pair), empty
// when none was chosen; while the function is empty the item is disabled.
using CharacterTableChoice = std::function<std::u16string()>;

// Installs the menu and Ctrl+T on a line edit (other widgets are left alone);
// without `withMenu` only Ctrl+T.
void InstallSearchBoxMenu(QWidget* edit, const CharacterTableChoice& characterTable, bool withMenu = true);

}  // namespace qib
