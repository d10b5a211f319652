// The menu tables carry the program's standard texts wherever a command has one:
// the plug-in tools, number writing and the record frame's edit items, in every
// menu that holds them, none of them marked as a text of our own.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/text.h"
#include "resources/menus.h"

namespace qib {
namespace {

struct Expected {
  int id;
  std::u16string_view text;
  int inList;    // items of QIBLIST with this id
  int inRecord;  // items of QIBRECORD with this id
};

// Counts the items of `menu` with `id`; every one must carry `text` as a standard text.
int CountItems(const MenuData& menu, const Expected& e) {
  int found = 0;
  for (const MenuPopupData& popup : menu.popups) {
    for (const MenuItemData& item : popup.items) {
      if (item.id != e.id) continue;
      ++found;
      EXPECT_EQ(ToUtf8(item.text), ToUtf8(e.text)) << " id " << e.id;
      EXPECT_TRUE(item.standard) << "id " << e.id << " is marked as a text of our own";
    }
  }
  return found;
}

TEST(MenuTexts, PluginNumberAndEditItemsCarryTheirStandardTexts) {
  const Expected table[] = {
      {160, u"ﾌﾟﾗｸﾞｲﾝﾕｰﾃｨﾘﾃｨｰ(&U)...", 0, 1},
      {166, u"ﾌﾟﾗｸﾞｲﾝによる著者名の修正(&A)", 1, 1},
      {167, u"ﾌﾟﾗｸﾞｲﾝによる出典の修正(&P)", 1, 1},
      {168, u"ﾌﾟﾗｸﾞｲﾝによるその他の修正(&O)", 1, 1},
      {177, u"番号書き込みの書式(&F)", 1, 1},
      {178, u"選択ﾚｺｰﾄﾞ番号書き込み(&E)", 1, 0},
      {132, u"元に戻す(&U)\tCtrl+Z", 0, 1},
      {133, u"切り取り(&H)\tCtrl+X", 0, 1},
      {134, u"ｺﾋﾟｰ(&C)\tCtrl+C", 0, 1},
      {135, u"貼り付け(&P)\tCtrl+V", 0, 1},
      {162, u"文字修飾ﾀｸﾞ ｲﾀﾘｯｸ(&I)", 0, 1},
      {163, u"\u3000\u3000〃\u3000\u3000\u3000太字(&B)", 0, 1},
      {164, u"\u3000\u3000〃\u3000\u3000\u3000下線(&U)", 0, 1},
      {142, u"編者入力\tCtrl+E", 0, 1},
      {143, u"書名入力\tCtrl+B", 0, 1},
      {144, u"特殊ﾍﾟｰｼﾞ入力", 0, 1},
      {158, u"辞書(&D)\tCtrl+D", 0, 1},
  };
  for (const Expected& e : table) {
    EXPECT_EQ(CountItems(FrameMenuFileOpen(), e), e.inList) << "QIBLIST id " << e.id;
    EXPECT_EQ(CountItems(RecordFrameMenu(), e), e.inRecord) << "QIBRECORD id " << e.id;
    EXPECT_EQ(ToUtf8(MenuTextOf(e.id)), ToUtf8(e.text)) << "id " << e.id;
  }
}

}  // namespace
}  // namespace qib
