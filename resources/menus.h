// The menus of the program as data: QIB (nothing open), QIBLIST (a file open) and
// QIBRECORD (the record frame). Each pop-up is a list of items; an item carries its
// command id (0 for a separator) and its text, "\t" before an accelerator's name.
// A command without a standard text of its own carries a text of ours, marked so.
#pragma once
#include <span>
#include <string_view>

namespace qib {

struct MenuItemData {
  int id = 0;                   // command id; 0 a separator
  std::u16string_view text;     // empty for a separator
  bool standard = true;         // false: a text of our own
};

struct MenuPopupData {
  std::u16string_view title;
  std::span<const MenuItemData> items;
};

struct MenuData {
  std::u16string_view name;  // QIB, QIBLIST, QIBRECORD
  std::span<const MenuPopupData> popups;
};

const MenuData& FrameMenuNoFile();    // QIB
const MenuData& FrameMenuFileOpen();  // QIBLIST
const MenuData& RecordFrameMenu();    // QIBRECORD
// The menu of a name, or null.
const MenuData* FindMenuData(std::u16string_view name);

// The item inserted into the Sort pop-up at position 2 while a file is open.
const MenuItemData& StoredOrderMenuItem();      // 115 "整列情報(&F)..."
// The item inserted into the Record pop-up at position 4 in partial-file mode.
const MenuItemData& AddByIdMenuItem();          // 82 "ﾚｺｰﾄﾞ追加(&I)"
// The item inserted into the record frame's Tools pop-up at position 1.
const MenuItemData& CharacterTableMenuItem();   // 161 "文字ﾃｰﾌﾞﾙ(&T)\tCtrl+T"
// The list window's context menu.
std::span<const MenuItemData> ListContextMenu();
// The text of a command in any of the tables (the first found), empty if none.
std::u16string_view MenuTextOf(int id);

}  // namespace qib
