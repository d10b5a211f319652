// Messages through the scripted message-box hook: the six kinds, the quiet flag,
// the search-syntax errors, formatted messages, record IDs and short dates.
#include "core/messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/clock.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "resources/strings.h"

namespace qib {
namespace {

// Any non-null owner; the scripted hook never looks behind it.
WindowHandle SomeWindow() {
  // The static local gives one fixed address, so every call returns the same handle, which the
  // tests compare against the owner the hook recorded.
  static int anchor = 0;
  return reinterpret_cast<WindowHandle>(&anchor);
}

// The quiet flag keeps its value from one call to the next (see the minus-one test), so it is
// cleared before and after each test; otherwise a test that sets it would change what kinds 5 and
// 6 do in later tests.
class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetQuietMessageFlag(0); }
  void TearDown() override { SetQuietMessageFlag(0); }
  // The tests rely on this hook receiving every box that ShowMessage, ShowSearchSyntaxError,
  // ShowFormattedMessage and FormatRecordId show. It records each request in calls() and answers
  // with the value last given to Answer.
  ScriptedMessageBox boxes_;
};

// Kinds 5 and 6 show the same buttons as 3 and 4; they differ only in how the quiet flag treats
// them.
TEST_F(MessagesTest, KindsShowTheirButtonsAndIcons) {
  struct Case {
    int kind;
    MessageButtons buttons;
    MessageIcon icon;
  };
  const Case cases[] = {
      {1, MessageButtons::kOk, MessageIcon::kInformation},
      {2, MessageButtons::kOkCancel, MessageIcon::kQuestion},
      {3, MessageButtons::kYesNo, MessageIcon::kQuestion},
      {4, MessageButtons::kYesNoCancel, MessageIcon::kQuestion},
      {5, MessageButtons::kYesNo, MessageIcon::kQuestion},
      {6, MessageButtons::kYesNoCancel, MessageIcon::kQuestion},
  };
  for (const Case& c : cases) {
    // Clearing per case keeps calls()[0] this case's box, and answering No shows that ShowMessage
    // returns the hook's answer unchanged.
    boxes_.ClearCalls();
    boxes_.Answer(kIdNo);
    EXPECT_EQ(ShowMessage(SomeWindow(), kMsgSaveChangedRecord, c.kind, 0), kIdNo) << c.kind;
    ASSERT_EQ(boxes_.calls().size(), 1u);
    const MessageBoxRequest& box = boxes_.calls()[0];
    EXPECT_EQ(box.title, u"Qib");
    EXPECT_EQ(box.text, u"修正したレコードを記録しますか?");
    EXPECT_EQ(box.buttons, c.buttons);
    EXPECT_EQ(box.icon, c.icon);
    // A default flag of 0 leaves the first button as the default.
    EXPECT_EQ(box.defaultButton, 0);
    // ShowMessage asks for a foreground box; ShowFormattedMessage does not (checked further down).
    EXPECT_TRUE(box.foreground);
    EXPECT_EQ(box.owner, SomeWindow());
  }
}

// Kinds outside 1..6 return 0 and never reach the hook, including negative and large values.
TEST_F(MessagesTest, OtherKindsShowNothing) {
  for (int kind : {0, 7, -1, 100}) {
    EXPECT_EQ(ShowMessage(SomeWindow(), kMsgError, kind, 0), 0) << kind;
  }
  EXPECT_TRUE(boxes_.calls().empty());
}

// With the flag at 1, kinds 5 and 6 return kIdYes without showing anything. A null owner is
// accepted.
TEST_F(MessagesTest, QuietFlagAnswersYesForKinds5And6) {
  SetQuietMessageFlag(1);
  EXPECT_EQ(ShowMessage(nullptr, kMsgSaveNewRecord, 5, 0), kIdYes);
  EXPECT_EQ(ShowMessage(nullptr, kMsgSaveNewRecord, 6, 0), kIdYes);
  EXPECT_TRUE(boxes_.calls().empty());
  // Kinds 1 to 4 are shown whatever the flag.
  boxes_.Answer(kIdCancel);
  EXPECT_EQ(ShowMessage(nullptr, kMsgSaveNewRecord, 4, 0), kIdCancel);
  EXPECT_EQ(boxes_.calls().size(), 1u);

  // With the flag back at 0, kind 5 is an ordinary Yes/No box whose answer is passed through.
  SetQuietMessageFlag(0);
  boxes_.ClearCalls();
  boxes_.Answer(kIdNo);
  EXPECT_EQ(ShowMessage(nullptr, kMsgSaveNewRecord, 5, 0), kIdNo);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(boxes_.calls()[0].title, u"Qib");
}

// Message number -1 shows no box. Kind -1 reads the flag; any other kind sets it. Trace: the first
// read gives 0, kind 2 leaves the flag reading 1, the next read gives 1, kind 0 clears it, and the
// last read gives 0. Both setting calls return 0.
TEST_F(MessagesTest, NumberMinusOneReadsAndSetsTheFlag) {
  EXPECT_EQ(ShowMessage(nullptr, -1, -1, 0), 0);
  EXPECT_EQ(ShowMessage(nullptr, -1, 2, 0), 0);
  EXPECT_EQ(QuietMessageFlag(), 1);
  EXPECT_EQ(ShowMessage(nullptr, -1, -1, 0), 1);
  EXPECT_EQ(ShowMessage(nullptr, -1, 0, 0), 0);
  EXPECT_EQ(ShowMessage(nullptr, -1, -1, 0), 0);
  EXPECT_TRUE(boxes_.calls().empty());
}

// A default flag of 1 moves the default to the second button. With no Answer given, the scripted
// box answers the default, so OK/Cancel returns kIdCancel.
TEST_F(MessagesTest, DefaultFlagMakesTheSecondButtonDefault) {
  EXPECT_EQ(ShowMessage(nullptr, kMsgCloseDatabase, 2, 1), kIdCancel);  // the scripted box answers the default
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].defaultButton, 1);
  // There is no ClearCalls between the two calls, so this box is calls()[1].
  EXPECT_EQ(ShowMessage(nullptr, kMsgCloseDatabase, 1, 1), kIdOk);  // one button: it stays the default
  EXPECT_EQ(boxes_.calls()[1].defaultButton, 0);
}

// A number missing from the table still shows a box, with empty text, and kind 1 returns kIdOk.
TEST_F(MessagesTest, UnknownNumberShowsAnEmptyText) {
  EXPECT_EQ(ShowMessage(nullptr, 9999, 1, 0), kIdOk);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text, u"");
}

// Each listed code has its own text. Codes without one, such as -12, -24 and 0, fall back to the
// generic text.
TEST_F(MessagesTest, SearchSyntaxErrors) {
  struct Case {
    int code;
    std::u16string_view text;
  };
  const Case cases[] = {
      {-11, u"最大数を越えています"},
      {-13, u"適切な範囲を逸脱しています"},
      {-20, u"小括弧 [ ] が釣り合っていません"},
      {-21, u"引用記号が釣り合っていません"},
      {-22, u"括弧 ( ) が釣り合っていません"},
      {-25, u"ノードの数のオーバー・フロー"},
      {-26, u"リｰフの数のオーバー・フロー"},  // half-width ｰ kept
      {-27, u"項目名が不適切です"},
      {-28, u"論理表現が不適切です"},
      {-29, u"文字修飾のタグが適切でありません"},
      {-30, u"文字列指定のカッコが適切でありません"},
      {-31, u"文字修飾のタグが多すぎます"},
      {-32, u"項目名が三回以上指定されています"},
      {-33, u"文字修飾のタグが間違っています"},
      {-34, u"文字修飾のタグが重複して定義されています"},
      {-12, u"エラーです"},
      {-24, u"エラーです"},
      {0, u"エラーです"},
  };
  SetQuietMessageFlag(1);  // kind 1 is shown even in quiet mode
  for (const Case& c : cases) {
    boxes_.ClearCalls();
    EXPECT_EQ(ShowSearchSyntaxError(SomeWindow(), c.code), kIdOk);
    ASSERT_EQ(boxes_.calls().size(), 1u) << c.code;
    EXPECT_EQ(boxes_.calls()[0].text, c.text) << c.code;
    EXPECT_EQ(boxes_.calls()[0].buttons, MessageButtons::kOk);
    EXPECT_EQ(boxes_.calls()[0].icon, MessageIcon::kInformation);
  }
}

// The %s in the format is filled with the given text. Kind 1 gives a single OK button, and the box
// is not brought to the foreground.
TEST_F(MessagesTest, FormattedMessageFillsTheFormat) {
  ShowFormattedMessage(nullptr, kMsgNotInstalledForUser, u"alice", -1, nullptr, 1);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text,
            u"Qib for Windows は、ログオン名 alice ではインストールされていません。\n"
            u"インストールしてから使用してください。");
  EXPECT_FALSE(boxes_.calls()[0].foreground);
  EXPECT_EQ(boxes_.calls()[0].buttons, MessageButtons::kOk);

  // No text and -1: the format itself, placeholders included.
  ShowFormattedMessage(nullptr, kMsgNotInstalledForUser, nullptr, -1, nullptr, 1);
  EXPECT_EQ(boxes_.calls()[1].text, LoadStringText(kMsgNotInstalledForUser));
  EXPECT_NE(boxes_.calls()[1].text.find(u"%s"), std::u16string::npos);
}

// Arguments fill the placeholders in order: text, then number, then second. A number of -1 is not
// passed, so in the third row "x" takes the %d slot and the last %s gets nothing. A null second
// prints as empty. With a null text the number takes the first placeholder, and in the message 311
// row "ignored" does not appear in the result.
TEST_F(MessagesTest, FormattedMessageArgumentsByTable) {
  struct Case {
    int message;
    const char16_t* text;
    int number;
    const char16_t* second;
    std::u16string_view shown;
  };
  const Case cases[] = {
      // text and number: 128 "同一のキイワード (%s)\nレコード番号=%d: %s" gets text, number, second text
      {kMsgSameKeyword, u"癌", 12, u"Smith", u"同一のキイワード (癌)\nレコード番号=12: Smith"},
      {kMsgSameKeyword, u"癌", 12, nullptr, u"同一のキイワード (癌)\nレコード番号=12: "},
      {kMsgSameKeyword, u"癌", -1, u"x", u"同一のキイワード (癌)\nレコード番号=x: "},
      // a number alone given to %s prints its digits (message 311 with the line height)
      {kMsgHeightMultiple, nullptr, 18, u"ignored", u"高さは 18 の倍数でなければなりません"},
      {kMsgClipboardRecordsRead, nullptr, 25, nullptr, u"クリップボードより\n    25 件を読み込みました"},
  };
  for (const Case& c : cases) {
    boxes_.ClearCalls();
    ShowFormattedMessage(nullptr, c.message, c.text, c.number, c.second, 1);
    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_EQ(boxes_.calls()[0].text, c.shown);
  }
}

// Kinds 2 to 4 match ShowMessage, but kinds 5 and 0 give a plain OK box here instead of Yes/No or
// nothing. The hook's kIdYes comes back even from an OK box, and the default stays the first
// button.
TEST_F(MessagesTest, FormattedMessageKinds) {
  const std::pair<int, MessageButtons> kinds[] = {{2, MessageButtons::kOkCancel},
                                                  {3, MessageButtons::kYesNo},
                                                  {4, MessageButtons::kYesNoCancel},
                                                  {5, MessageButtons::kOk},
                                                  {0, MessageButtons::kOk}};
  SetQuietMessageFlag(1);  // no quiet mode here
  for (auto [kind, buttons] : kinds) {
    boxes_.ClearCalls();
    boxes_.Answer(kIdYes);
    EXPECT_EQ(ShowFormattedMessage(nullptr, kMsgDeleteBackupFile, u"a.id$", -1, nullptr, kind), kIdYes);
    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_EQ(boxes_.calls()[0].buttons, buttons) << kind;
    EXPECT_EQ(boxes_.calls()[0].defaultButton, 0);
  }
}

// A 400-unit name gives exactly 255 units, all of them 長, so the cut falls inside the substituted
// name.
TEST_F(MessagesTest, FormattedMessageIsCutAt255) {
  std::u16string longName(400, u'長');
  ShowFormattedMessage(nullptr, kMsgReadOnlyFile, longName.c_str(), -1, nullptr, 1);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text.size(), 255u);
  EXPECT_EQ(boxes_.calls()[0].text, std::u16string(255, u'長'));
}

// Each placeholder prints the next argument whatever its type. 18 through %s gives "18", and "abc"
// through %d gives "abc". -5 through %lu gives 4294967291, its 32-bit unsigned value. %c of "あい"
// gives its first unit. Missing arguments print empty and extras are ignored. Unknown %q drops the
// % and keeps q. A trailing lone % stays. I64, h and ll modifiers are accepted, and a null string
// prints empty.
TEST(FormatMessageText, PlaceholdersPrintAnyArgument) {
  struct Case {
    std::u16string_view format;
    std::u16string expected;
    std::u16string actual;
  };
  const Case cases[] = {
      {u"%s%05d", u"Test00007", FormatMessageText(u"%s%05d", {u"Test", 7})},
      {u"%s", u"18", FormatMessageText(u"%s", {18})},
      {u"%d", u"abc", FormatMessageText(u"%d", {u"abc"})},
      {u"%ld|%lu|%u", u"-5|4294967291|7", FormatMessageText(u"%ld|%lu|%u", {-5, -5, 7u})},
      {u"%c%c", u"Aあ", FormatMessageText(u"%c%c", {u'A', u"あい"})},
      {u"%x %X %#x %o", u"ff FF 0xff 17", FormatMessageText(u"%x %X %#x %o", {255, 255, 255, 15})},
      {u"[%5s][%-5s][%.2s]", u"[   ab][ab   ][ab]", FormatMessageText(u"[%5s][%-5s][%.2s]", {u"ab", u"ab", u"abc"})},
      {u"%2d|%02d|%+d|% d", u" 5|05|+5| 5", FormatMessageText(u"%2d|%02d|%+d|% d", {5, 5, 5, 5})},
      {u"%05d", u"-0042", FormatMessageText(u"%05d", {-42})},
      {u"100%%", u"100%", FormatMessageText(u"100%%", {})},
      {u"%s and %s", u"x and ", FormatMessageText(u"%s and %s", {u"x"})},  // missing argument
      {u"%s", u"x", FormatMessageText(u"%s", {u"x", 1, 2})},              // extra arguments
      {u"%q%s", u"qz", FormatMessageText(u"%q%s", {u"z"})},                // unknown conversion
      {u"50%", u"50%", FormatMessageText(u"50%", {1})},                   // unfinished placeholder
      {u"%I64d %hd %lld", u"1 2 3", FormatMessageText(u"%I64d %hd %lld", {1, 2, 3LL})},
      {u"%s", u"", FormatMessageText(u"%s", {static_cast<const char16_t*>(nullptr)})},
  };
  // The format is narrowed unit by unit for the failure message only.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << std::string(c.format.begin(), c.format.end());
}

// The id is the prefix followed by the number zero-padded to five digits, and the result is the id
// length plus one: "Test00007" has 9 units and returns 10, "文献123456" has 8 and returns 9. A null
// owner shows nothing.
TEST_F(MessagesTest, RecordId) {
  std::u16string id;
  EXPECT_EQ(FormatRecordId(nullptr, u"Test", 7, id), 10);
  EXPECT_EQ(id, u"Test00007");
  EXPECT_EQ(FormatRecordId(nullptr, u"文献", 123456, id), 9);
  EXPECT_EQ(id, u"文献123456");
  EXPECT_TRUE(boxes_.calls().empty());

  // Number 0 gives no id. It returns 0, empties a stale id, and with an owner shows a notice.
  id = u"stale";
  EXPECT_EQ(FormatRecordId(SomeWindow(), u"Test", 0, id), 0);
  EXPECT_EQ(id, u"");
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text, u"新規レコード入力中\nレコード番号(ID)はまだ確定していません");
  EXPECT_EQ(boxes_.calls()[0].buttons, MessageButtons::kOk);
}

// Only eight ASCII units in the form dd/dd/dd pass. No range check is made, so 99/99/99 and
// 00/00/00 pass, while trailing text, other separators, full-width digits and blanks give -1.
TEST(ShortDate, CheckShortDateText) {
  const std::pair<std::u16string_view, int> cases[] = {
      {u"24/05/01", 0},  {u"99/99/99", 0},  {u"00/00/00", 0},  {u"24/05/01x", -1}, {u"24-05-01", -1},
      {u"4/05/01", -1},  {u"", -1},         {u"２４/０５/０１", -1}, {u"24/05/0a", -1}, {u"24/05/ 1", -1},
      {u"245/05/1", -1},
  };
  for (auto [text, result] : cases) EXPECT_EQ(CheckShortDateText(text), result) << std::string(text.begin(), text.end());
}

// The year is reduced to two digits even when negative (2000 gives 00, -5 gives 95). The buffer
// form writes 8 units plus a terminator into 9 units and returns 8.
TEST(ShortDate, TodayFromTheClock) {
  SetClockHook([] { return LocalTime{2024, 5, 1, 9, 30, 0}; });
  EXPECT_EQ(GetTodayShortDate(), u"24/05/01");
  char16_t buffer[9];
  EXPECT_EQ(GetTodayShortDate(buffer), 8);
  EXPECT_EQ(std::u16string(buffer), u"24/05/01");
  SetClockHook([] { return LocalTime{2000, 12, 31, 0, 0, 0}; });
  EXPECT_EQ(GetTodayShortDate(), u"00/12/31");
  SetClockHook([] { return LocalTime{-5, 7, 4, 0, 0, 0}; });
  EXPECT_EQ(GetTodayShortDate(), u"95/07/04");
  // Parts beyond two digits are written as %02d writes them.
  SetClockHook([] { return LocalTime{2024, 123, -1, 0, 0, 0}; });
  EXPECT_EQ(GetTodayShortDate(), u"24/123/-1");
  // A null hook returns to the real clock, whose date must pass the checker.
  SetClockHook(nullptr);
  EXPECT_EQ(CheckShortDateText(GetTodayShortDate()), 0);
}

// Numbers missing from the table, negative ones included, load as empty texts.
TEST(StringTable, TextsAndUnknownNumbers) {
  EXPECT_EQ(LoadStringText(kMsgOutOfMemory), u"メモリーのセットアップができません");
  EXPECT_EQ(LoadStringText(kMsgTextTooLong), u"レコード内の文字列が長すぎます: ");  // trailing blank kept
  EXPECT_EQ(LoadStringText(kMsgOverwriteFile), u"ファイルが存在しています\n\t上書きしますか?");
  EXPECT_EQ(LoadStringText(kMsgUnbalancedBrackets), u"小括弧 [ ] が釣り合っていません");
  EXPECT_EQ(LoadStringText(kMsgClipboardRecordsTestRead), u"クリップボードより\n    %d 件のﾃｽﾄ読み込みをしました");
  EXPECT_TRUE(LoadStringText(9).empty());
  EXPECT_TRUE(LoadStringText(-1).empty());
  EXPECT_TRUE(LoadStringText(100000).empty());
}

// Every number 0..999 loads within 127 units, and LoadMessageText gives the same text.
TEST(StringTable, EveryTextFitsTheRoomOfALoadedMessage) {
  // Loaded texts are cut at 127 units; no entry of the table may lose its end.
  for (int number = 0; number < 1000; ++number) {
    EXPECT_LE(LoadStringText(number).size(), 127u) << number;
    EXPECT_EQ(LoadMessageText(number), LoadStringText(number)) << number;
  }
}

// The source of the string table, read independently of the generator: every
// entry must come out of LoadStringText exactly, escapes turned into their units.
std::map<int, std::u16string> ReadStringSource() {
  // Each entry line is "number<TAB>text", optionally followed by "<TAB>own", which is checked and
  // dropped. Blank lines and lines starting with # are skipped.
  std::map<int, std::u16string> table;
  std::ifstream in(QIB_SOURCE_DIR "/resources/strings.txt", std::ios::binary);
  EXPECT_TRUE(in.good()) << "resources/strings.txt not found";
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      ADD_FAILURE() << "no tab: " << line;
      continue;
    }
    int number = std::stoi(line.substr(0, tab));
    std::string text = line.substr(tab + 1);
    // Anything after a second tab other than "own" fails the check, but it is still cut off.
    if (size_t own = text.find('\t'); own != std::string::npos) {
      EXPECT_EQ(text.substr(own), "\town") << number;
      text.resize(own);
    }
    std::string unescaped;
    for (size_t i = 0; i < text.size(); ++i) {
      // A backslash followed by n or t becomes a newline or a tab, and any other escaped character
      // stands for itself, so "\\\\" gives one backslash. A backslash at the very end is kept as
      // it is.
      if (text[i] == '\\' && i + 1 < text.size()) {
        char e = text[++i];
        unescaped += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      } else {
        unescaped += text[i];
      }
    }
    // A repeated number fails the check and keeps its first text.
    EXPECT_TRUE(table.emplace(number, FromUtf8(unescaped)).second) << "repeated " << number;
  }
  return table;
}

// Each source entry must load exactly, and each number from -1 to 1999 not in the source must load
// empty. More than 250 entries are expected.
TEST(StringTable, GeneratedTableMatchesItsSource) {
  const std::map<int, std::u16string> source = ReadStringSource();
  EXPECT_GT(source.size(), 250u);
  for (const auto& [number, text] : source) EXPECT_EQ(LoadStringText(number), text) << number;
  for (int number = -1; number < 2000; ++number) {
    if (!source.count(number)) {
      EXPECT_TRUE(LoadStringText(number).empty()) << number;
    }
  }
  // Texts whose characters the generator has to shield from CMake and C++.
  EXPECT_EQ(source.at(kMsgUnbalancedBrackets), u"小括弧 [ ] が釣り合っていません");
  EXPECT_EQ(source.at(kMsgDeselectNumbersPrompt), u"選択を解除するレコードの番号");
}

}  // namespace
}  // namespace qib
