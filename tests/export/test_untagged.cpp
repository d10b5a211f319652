// The untagged layout: the item table's letters, the setting's normalisation and
// the order-string check with the messages it shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/untagged.h"
#include "storage/fields.h"
#include "core/messages.h"
#include "platform/scripted_hooks.h"

using namespace qib;

namespace {

// Collects the text of every message box the scripted box recorded, in call order, so a case can
// compare the whole sequence of messages, not just their count.
std::vector<std::u16string> Texts(const ScriptedMessageBox& boxes) {
  std::vector<std::u16string> texts;
  for (const MessageBoxRequest& r : boxes.calls()) texts.push_back(r.text);
  return texts;
}

// Lookup ignores case, so 'a' and 'A' give the same row, while letters outside the table and
// control characters such as a tab give -1.
TEST(UntaggedItems, LettersMatchWithoutCaseAndNameTheirFields) {
  EXPECT_EQ(FindUntaggedItem(u'a'), FindUntaggedItem(u'A'));
  EXPECT_EQ(UntaggedItemTable[FindUntaggedItem(u'u')].field, kFieldUid);
  EXPECT_EQ(UntaggedItemTable[FindUntaggedItem(u'P')].kind, kUntaggedItemSourcePart);
  EXPECT_EQ(UntaggedItemTable[FindUntaggedItem(u'?')].kind, kUntaggedItemIgnored);
  EXPECT_EQ(FindUntaggedItem(u'Z'), -1);
  EXPECT_EQ(FindUntaggedItem(u'\t'), -1);
}

// Kinds 0 to 3 are kept as given; any other value, whether negative or too large, is read as the
// newline separator.
TEST(UntaggedLayoutSetting, SeparatorOutsideRangeReadsAsNewlineAndOrderIsCut) {
  UntaggedLayout layout;
  for (int kind : {0, 1, 2, 3}) {
    SetUntaggedFormat(layout, u"DAT", kind);
    EXPECT_EQ(layout.separator, kind);
  }
  for (int kind : {-1, 4, 99}) {
    SetUntaggedFormat(layout, u"DAT", kind);
    EXPECT_EQ(layout.separator, kUntaggedNewline) << kind;
  }
  // A 100-letter order is cut to its first 79 letters.
  SetUntaggedFormat(layout, std::u16string(100, u'D'), 1);
  EXPECT_EQ(layout.order.size(), 79u);
}

TEST(ValidateFieldOrder, TableOfOrders) {
  const std::u16string m30 = LoadMessageText(kMsgBadFieldDesignation);
  const std::u16string m31 = LoadMessageText(kMsgTooManyFields);
  const std::u16string m32 = LoadMessageText(kMsgNoSourceGiven);
  auto m33 = [](const char16_t* name) {
    return FormatMessageText(LoadMessageText(kMsgRequiredFieldMissing), {name});
  };
  struct Case {
    std::u16string order;
    int result;
    std::vector<std::u16string> messages;
  } cases[] = {
      {u"DATSYKCLGRMNU", 0, {}},
      {u"datsy", 0, {}},
      {u"ATZ", -1, {m30}},
      {u"AT\t", -1, {m30}},
      {std::u16string(19, u'D'), -1, {m31}},
      {std::u16string(18, u'D'), 0, {m33(u"Author(s)"), m33(u"Title"), m32}},
      {u"DAT", 0, {m32}},
      {u"DATJVIP", 0, {}},
      {u"DATJVP", 0, {m32}},
      {u"DSY", 0, {m33(u"Author(s)"), m33(u"Title")}},
      {u"", 0, {m33(u"Author(s)"), m33(u"Title"), m32}},
  };
  for (const Case& c : cases) {
    // A fresh scripted box for each case, so one case's messages never show up in the next.
    ScriptedMessageBox boxes;
    EXPECT_EQ(ValidateFieldOrder(nullptr, c.order), c.result);
    EXPECT_EQ(Texts(boxes), c.messages);
  }
}

}  // namespace
