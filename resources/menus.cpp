// The menu tables QIB, QIBLIST and QIBRECORD, the items the shell inserts, and the
// list window's context menu.
#include "resources/menus.h"

#include <array>

namespace qib {
namespace {

// Id 0 and empty text, the separator form the header describes; MenuTextOf skips id 0 so
// separators never match.
constexpr MenuItemData Sep{0, u"", true};
// A text of our own, for a command that has no standard menu text.
constexpr MenuItemData Own(int id, std::u16string_view text) { return MenuItemData{id, text, false}; }

// ---- shared pop-ups ----
constexpr MenuItemData kHelpItems[] = {
    {126, u"ﾍﾙﾌﾟ(&H)"}, Own(127, u"入力形式のﾍﾙﾌﾟ(&I)"), {128, u"個人用ﾒﾓ(&M)"}, Sep,
    {181, u"ｲﾝﾀｰﾈｯﾄ接続(&W)"}, {182, u"ﾎｰﾑﾍﾟｰｼﾞ(&P)"}, {180, u"ﾊﾞｰｼﾞｮﾝ情報(&V)"}};

// ---- QIB ----
constexpr MenuItemData kQibFile[] = {{20, u"開く(&O)..."}, Sep, {18, u"文献ﾌｧｲﾙ作成(&N)..."},
                                     {22, u"文献ﾌｧｲﾙ削除(&D)..."}, Sep, {31, u"ﾊﾞｯｸｱｯﾌﾟ(&B)..."}, Sep,
                                     {52, u"終了(&X)"}};
constexpr MenuItemData kQibDisplay[] = {{54, u"ﾂｰﾙﾊﾞｰ(&T)"}, Sep, {66, u"表示ﾌｫﾝﾄ設定(&F)..."}};
// Like kHelpItems but without item 127, so the QIB menu (no file open) has no input-format help.
constexpr MenuItemData kQibHelp[] = {{126, u"ﾍﾙﾌﾟ(&H)"}, {128, u"個人用ﾒﾓ(&M)"}, Sep,
                                     {181, u"ｲﾝﾀｰﾈｯﾄ接続(&W)"}, {182, u"ﾎｰﾑﾍﾟｰｼﾞ(&P)"},
                                     {180, u"ﾊﾞｰｼﾞｮﾝ情報(&V)"}};
// Pop-ups in menu-bar order; each span refers to a static array, so the tables stay valid for the
// whole run.
constexpr MenuPopupData kQibPopups[] = {
    {u"ﾌｧｲﾙ(&F)", kQibFile}, {u"表示(&D)", kQibDisplay}, {u"ﾍﾙﾌﾟ(&H)", kQibHelp}};

// ---- QIBLIST ----
constexpr MenuItemData kListFile[] = {
    {21, u"開く(&O)..."}, Own(19, u"新しいｳｨﾝﾄﾞｳで開く(&W)..."), {24, u"閉じる(&C)..."}, Sep,
    {25, u"部分ﾌｧｲﾙを開く(&P)..."}, {26, u"部分ﾌｧｲﾙとして保存(&A)..."}, Sep,
    {27, u"文献ﾌｧｲﾙ情報(&D)..."}, Sep, {28, u"ｲﾝﾎﾟｰﾄ(&I)..."}, {29, u"ｴｸｽﾎﾟｰﾄ(&E)..."},
    {30, u"印刷(&P)..."}, Sep, {32, u"ﾊﾞｯｸｱｯﾌﾟ(&B)..."}, Sep, {34, u"ｽﾀｰﾄｱｯﾌﾟﾌｧｲﾙの設定(&S)..."},
    {53, u"終了(&X)"}};
constexpr MenuItemData kListDisplay[] = {
    {54, u"ﾂｰﾙﾊﾞｰ(&T)"}, Own(55, u"ｶﾗﾑﾍｯﾀﾞｰ(&H)"), Own(56, u"ｽﾃｰﾀｽﾊﾞｰ(&S)"), Sep,
    Own(60, u"ﾚｺｰﾄﾞ画面の位置を保存(&P)"), Own(61, u"ﾚｺｰﾄﾞ画面をﾘｽﾄの下に表示(&B)"), Sep,
    Own(57, u"Remark 表示(&R)"), Own(59, u"Memo 表示(&M)..."), Own(62, u"Note 表示(&N)"),
    Own(63, u"UID 表示(&U)"), Sep, Own(64, u"ﾀｲﾄﾙﾊﾞｰ表示(&I)..."), Own(65, u"ﾘｽﾄ表示方式(&L)..."), Sep,
    {67, u"表示ﾌｫﾝﾄ設定(&F)..."}, {68, u"出力ﾌｫﾝﾄ設定(&O)..."}, Own(69, u"番号の色(&1)..."),
    Own(70, u"IDの色(&2)..."), Own(71, u"背景(&G)..."), Own(72, u"選択色(&C)...")};
// Item 82 is not in this table; AddByIdMenuItem supplies it for insertion at position 4 in
// partial-file mode.
constexpr MenuItemData kListRecord[] = {
    {87, u"新規登録(&N)"}, Sep, {74, u"ﾚｺｰﾄﾞ削除(&D)"}, {77, u"ﾚｺｰﾄﾞ復活(&U)"}, Sep,
    {75, u"ﾚｺｰﾄﾞ一括削除(&S)"}, {76, u"ﾚｺｰﾄﾞ一括復活(&W)..."}, Sep, {78, u"ﾚｺｰﾄﾞを送る(&T)..."},
    {79, u"ﾚｺｰﾄﾞを受ける(&R)..."}, Sep, Own(80, u"ﾌｨｰﾙﾄﾞの移動と交換(&M)..."),
    Own(81, u"ﾌｨｰﾙﾄﾞへの一括書き込み(&B)..."), Sep, {83, u"現在のﾚｺｰﾄﾞ(&C)"},
    {84, u"ｼﾞｬﾝﾌﾟ(&G)...\tCtrl+G"}};
constexpr MenuItemData kListSearch[] = {
    {88, u"次ﾚｺｰﾄﾞ(&N)\tCtrl+N"}, {89, u"前ﾚｺｰﾄﾞ(&P)\tCtrl+P"}, Sep, {92, u"検索(&F)..."},
    {93, u"複合検索(&S)..."}, Sep, {94, u"ﾏﾙﾁﾌｧｲﾙ検索(&M)..."}, {95, u"ﾚｺｰﾄﾞの差分検出(&D)..."}, Sep,
    {97, u"置換(&R)..."}, {98, u"検索の結合(&C)..."}, Sep, {91, u"検索結果(&V)..."},
    {99, u"検索記録をｸﾘｱする(&I)..."}};
constexpr MenuItemData kListSelect[] = {
    {100, u"選択(&L)\tCtrl+L"}, Own(102, u"複合選択(&X)..."), Own(103, u"選択の復元(&R)..."), Sep,
    {176, u"番号書き込み(&W)\tCtrl+W"}, {177, u"番号書き込みの書式(&F)"}, {178, u"選択ﾚｺｰﾄﾞ番号書き込み(&E)"},
    Sep, Own(104, u"選択の反転(&I)"), Own(105, u"全て選択(&A)"), Sep, {111, u"次の選択記録に切り替え(&G)"},
    Own(110, u"選択記録の設定(&S)..."), Own(109, u"選択記録の結合(&C)..."), Sep,
    {106, u"選択ﾚｺｰﾄﾞ表示(&D)..."}, Own(112, u"選択をｸﾘｱする(&N)")};
// Item 115 is inserted here at position 2 from StoredOrderMenuItem while a file is open.
constexpr MenuItemData kListSort[] = {{113, u"整列(&S)..."}, {114, u"移動(&M)..."}, Sep,
                                      {116, u"選択ﾚｺｰﾄﾞを先頭へ(&T)"}, {117, u"選択ﾚｺｰﾄﾞを表示順に(&D)"}, Sep,
                                      {119, u"整列をｸﾘｱする(&I)..."}};
constexpr MenuItemData kListTools[] = {
    {120, u"引用文献ﾘｽﾄ作成(&L)..."}, {121, u"書式ﾌｧｲﾙの編集(&F)..."}, Sep,
    {166, u"ﾌﾟﾗｸﾞｲﾝによる著者名の修正(&A)"}, {167, u"ﾌﾟﾗｸﾞｲﾝによる出典の修正(&P)"}, {168, u"ﾌﾟﾗｸﾞｲﾝによるその他の修正(&O)"},
    {169, u"出典の整形(&S)..."}, Sep, {122, u"二重登録のﾁｪｯｸ(&V)..."}, {123, u"ｲﾝﾃﾞｯｸｽの再編成(&I)..."},
    {124, u"ｲﾝﾃﾞｯｸｽのﾘｽﾄｱｯﾌﾟ(&X)..."}, {125, u"文献ﾌｧｲﾙの検査(&C)..."}, Sep,
    {171, u"ﾘﾝｸのｵﾌﾟｼｮﾝ設定(&K)..."}};
// The Help pop-up is the shared kHelpItems, so QIBLIST and QIBRECORD show the same help items.
constexpr MenuPopupData kListPopups[] = {
    {u"ﾌｧｲﾙ(&F)", kListFile},  {u"表示(&D)", kListDisplay}, {u"ﾚｺｰﾄﾞ(&R)", kListRecord},
    {u"検索(&S)", kListSearch}, {u"選択(&L)", kListSelect},  {u"整列(&O)", kListSort},
    {u"ﾂｰﾙ(&T)", kListTools},  {u"ﾍﾙﾌﾟ(&H)", kHelpItems}};

// ---- QIBRECORD ----
constexpr MenuItemData kRecordRecord[] = {
    {87, u"新規登録(&N)"}, Sep, Own(174, u"ﾚｺｰﾄﾞの消去(&E)"), Own(173, u"ﾚｺｰﾄﾞのｺﾋﾟｰ(&C)"),
    Own(175, u"ﾚｺｰﾄﾞの貼り付け(&P)"), Sep, {84, u"ｼﾞｬﾝﾌﾟ(&G)...\tCtrl+G"}, Sep, Own(52, u"閉じる(&X)")};
// Items 163 and 164 begin with ideographic spaces and a ditto mark so that their labels line up
// under item 162.
constexpr MenuItemData kRecordEdit[] = {
    {132, u"元に戻す(&U)\tCtrl+Z"}, {133, u"切り取り(&H)\tCtrl+X"}, {134, u"ｺﾋﾟｰ(&C)\tCtrl+C"},
    {135, u"貼り付け(&P)\tCtrl+V"}, Sep, {162, u"文字修飾ﾀｸﾞ ｲﾀﾘｯｸ(&I)"}, {163, u"\u3000\u3000〃\u3000\u3000\u3000太字(&B)"},
    {164, u"\u3000\u3000〃\u3000\u3000\u3000下線(&U)"}, Own(136, u"大文字/小文字(&A)..."), Own(137, u"文字の整形(&G)..."), Sep,
    Own(138, u"ﾌｨｰﾙﾄﾞ区切り記号(&M)..."), Own(139, u"ﾕｰｻﾞｰｸﾞﾙｰﾌﾟ(&N)..."), Own(140, u"Remark 文字列(&R)..."),
    Sep, Own(141, u"日付(&D)..."), {142, u"編者入力\tCtrl+E"}, {143, u"書名入力\tCtrl+B"},
    {144, u"特殊ﾍﾟｰｼﾞ入力"}, Own(145, u"ﾘｽﾄ入力(&O)"), Sep, Own(147, u"Enter/Tab ｷｰ(&Y)..."),
    Own(148, u"保存の確認(&Q)...")};
constexpr MenuItemData kRecordSearch[] = {
    {88, u"次ﾚｺｰﾄﾞ(&N)\tCtrl+N"}, {89, u"前ﾚｺｰﾄﾞ(&P)\tCtrl+P"}, Sep, {92, u"検索(&F)..."},
    {93, u"複合検索(&S)..."}, Sep, Own(90, u"画面内検索(&Q)\tCtrl+Q"), Sep, {91, u"検索結果(&V)..."},
    Own(153, u"検索ｶﾞｲﾄﾞ(&G)")};
constexpr MenuItemData kRecordSelect[] = {{100, u"選択(&L)\tCtrl+L"}, Own(154, u"選択ｶﾞｲﾄﾞ(&G)"), Sep,
                                          {176, u"番号書き込み(&W)\tCtrl+W"}, {177, u"番号書き込みの書式(&F)"}};
// Item 161, the character table, is inserted here at position 1 from CharacterTableMenuItem.
constexpr MenuItemData kRecordTools[] = {
    Own(179, u"ﾘﾝｸ(&K)..."), {158, u"辞書(&D)\tCtrl+D"}, Own(159, u"辞書の自動参照(&L)"), Sep,
    {160, u"ﾌﾟﾗｸﾞｲﾝﾕｰﾃｨﾘﾃｨｰ(&U)..."}, Sep, {166, u"ﾌﾟﾗｸﾞｲﾝによる著者名の修正(&A)"}, {167, u"ﾌﾟﾗｸﾞｲﾝによる出典の修正(&P)"},
    {168, u"ﾌﾟﾗｸﾞｲﾝによるその他の修正(&O)"}, {169, u"出典の整形(&S)..."}, Sep,
    Own(165, u"二重登録のﾁｪｯｸ(&V)..."), Own(172, u"ﾕﾆｰｸﾌｧｲﾙ名(&F)")};
constexpr MenuPopupData kRecordPopups[] = {
    {u"ﾚｺｰﾄﾞ(&R)", kRecordRecord}, {u"編集(&E)", kRecordEdit}, {u"検索(&Q)", kRecordSearch},
    {u"選択(&L)", kRecordSelect},   {u"ﾂｰﾙ(&O)", kRecordTools},  {u"ﾍﾙﾌﾟ(&H)", kHelpItems}};

// The names FindMenuData compares against, exactly and case-sensitively.
constexpr MenuData kQib{u"QIB", kQibPopups};
constexpr MenuData kQibList{u"QIBLIST", kListPopups};
constexpr MenuData kQibRecord{u"QIBRECORD", kRecordPopups};

// Items kept outside every table because the shell inserts them; MenuTextOf searches them after
// the three menus.
constexpr MenuItemData kStoredOrder{115, u"整列情報(&F)..."};
constexpr MenuItemData kAddById{82, u"ﾚｺｰﾄﾞ追加(&I)"};
constexpr MenuItemData kCharacterTable{161, u"文字ﾃｰﾌﾞﾙ(&T)\tCtrl+T"};

// The context menu reuses table ids but not always their texts (92 and 93 carry different
// accelerators here). MenuTextOf does not read this list, so it returns the table texts for those
// ids and empty text for 107 and 108, which appear only here.
constexpr MenuItemData kContext[] = {
    {176, u"番号書き込み(&W)\tCtrl+W"}, Sep, {88, u"次ﾚｺｰﾄﾞ(&N)\tCtrl+N"}, {89, u"前ﾚｺｰﾄﾞ(&P)\tCtrl+P"}, Sep,
    {92, u"検索(&F)\tCtrl+F"}, {93, u"複合検索(&S)\tCtrl+S"}, Sep, {107, u"ﾘｽﾄ表示方式　次(&X)"},
    {108, u"　　〃　　　　前(&V)"}, Sep, {106, u"選択ﾚｺｰﾄﾞ表示(&D)"}, {111, u"次の選択記録に切り替え(&G)"}};

}  // namespace

const MenuData& FrameMenuNoFile() { return kQib; }
const MenuData& FrameMenuFileOpen() { return kQibList; }
const MenuData& RecordFrameMenu() { return kQibRecord; }

// A linear search over the three menus; an unknown name gives null.
const MenuData* FindMenuData(std::u16string_view name) {
  for (const MenuData* menu : {&kQib, &kQibList, &kQibRecord}) {
    if (menu->name == name) return menu;
  }
  return nullptr;
}

const MenuItemData& StoredOrderMenuItem() { return kStoredOrder; }
const MenuItemData& AddByIdMenuItem() { return kAddById; }
const MenuItemData& CharacterTableMenuItem() { return kCharacterTable; }
std::span<const MenuItemData> ListContextMenu() { return kContext; }

// Id 0 returns empty at once, since it would otherwise match the first separator. Menus are
// searched QIB, QIBLIST, QIBRECORD, then the inserted items, and the first match wins. For
// example, 52 gives QIB's text, not QIBRECORD's own text for the same id.
std::u16string_view MenuTextOf(int id) {
  if (id == 0) return {};
  for (const MenuData* menu : {&kQib, &kQibList, &kQibRecord}) {
    for (const MenuPopupData& popup : menu->popups) {
      for (const MenuItemData& item : popup.items) {
        if (item.id == id) return item.text;
      }
    }
  }
  for (const MenuItemData* item : {&kStoredOrder, &kAddById, &kCharacterTable}) {
    if (item->id == id) return item->text;
  }
  return {};
}

}  // namespace qib
