// The format editor's rules without windows: the by-number interlocks, the
// values pages take when left, the pending list template, the exception slots
// and the texts of the exception views, and the editor's two modes.
#include <gtest/gtest.h>

#include <string>

#include "core/messageids.h"
#include "format/citationformat.h"
#include "format/formateditor.h"
#include "format/outputhooks.h"
#include "platform/scripted_hooks.h"
#include "storage/fields.h"
#include "tests/storage/database_fixture.h"

namespace qib::testing {
namespace {

// Checks the format editor's rules as plain functions on CitationFormat, OutputFormat and
// FormatState values, with no windows. Most tests build a fresh format, call one rule and compare
// the fields it leaves, often through a table of cases. Calls that may show a message run under a
// ScriptedMessageBox, so ExpectMessages can check which message ids came up. The last test drives
// EditCitationFormat through an OutputHooks callback in place of the library dialog and checks the
// state left behind for each answer.
TEST(FormatEditorRules, CitingByNumberNumbersTheListAndGivesStylesOnOk) {
  struct Case {
    int textNumbering, textType, listNumbering, listType;
    int wantTextType, wantListNumbering, wantListType;
  } cases[] = {
      {1, 0, 0, 0, 8, 1, 2},  // by number, no styles: "(123)" and "123."
      {1, 3, 0, 5, 3, 1, 5},  // styles kept
      {0, 0, 1, 0, 0, 1, 2},  // a numbered list without a style
      {0, 0, 0, 0, 0, 0, 0},  // by author, unnumbered: nothing changes
  };
  // Each case sets only the four numbering fields and applies the first OK; in the first case text
  // by number with type 0 ends with type 8, and the unnumbered list becomes numbered with type 2.
  for (const Case& c : cases) {
    CitationFormat f;
    f.Text.Numbering = static_cast<int16_t>(c.textNumbering);
    f.Text.NumberType = static_cast<int16_t>(c.textType);
    f.List.Numbering = static_cast<int16_t>(c.listNumbering);
    f.List.NumberType = static_cast<int16_t>(c.listType);
    ApplyFormatFirstOk(f);
    EXPECT_EQ(c.wantTextType, f.Text.NumberType);
    EXPECT_EQ(c.wantListNumbering, f.List.Numbering);
    EXPECT_EQ(c.wantListType, f.List.NumberType);
  }
  // Choosing by number numbers both forms and gives the list type 2; once SortRequired is set the
  // method is no longer allowed, and a group method settles back to normal.
  CitationFormat f;
  ChooseCitationByNumber(f);
  EXPECT_EQ(1, f.Text.Numbering);
  EXPECT_EQ(1, f.List.Numbering);
  EXPECT_EQ(2, f.List.NumberType);
  EXPECT_TRUE(CitationMethodAllowed(f));
  f.SortRequired = 1;
  EXPECT_FALSE(CitationMethodAllowed(f));
  f.CitationMethod = kMethodGroup;
  SettleCitationMethod(f);
  EXPECT_EQ(kMethodNormal, f.CitationMethod);
}

TEST(FormatEditorRules, UndecidedNameInAnyCase) {
  EXPECT_TRUE(IsUndecidedFormatName(u"＜未定＞"));
  EXPECT_FALSE(IsUndecidedFormatName(u"Vancouver"));
  // The trailing space is not trimmed, so the name no longer matches.
  EXPECT_FALSE(IsUndecidedFormatName(u"＜未定＞ "));
}

TEST(FormatEditorRules, AuthorCountsAndFirstNumbers) {
  OutputFormat text;
  text.AuthorNumber = 6;
  TakeTextAuthorCounts(text, 3, 5);
  EXPECT_EQ(3, text.AuthorNumber);
  EXPECT_EQ(3, text.LeadingAuthor);
  TakeTextAuthorCounts(text, 0, 0);  // 0 is not taken in the in-text form
  EXPECT_EQ(3, text.AuthorNumber);
  // The list form keeps a zero count, and a leading count above the count is lowered to it: 2 and
  // 5 give 2 and 2, while 7 and 4 stay as given.
  struct ListCase {
    int number, leading, wantNumber, wantLeading;
  } cases[] = {{0, 3, 0, 0}, {2, 5, 2, 2}, {7, 4, 7, 4}};
  for (const ListCase& c : cases) {
    OutputFormat list;
    TakeListAuthorCounts(list, c.number, c.leading);
    EXPECT_EQ(c.wantNumber, list.AuthorNumber);
    EXPECT_EQ(c.wantLeading, list.LeadingAuthor);
  }
  // 32000 is over the limit of 1000, so the list starts at 1; 0 afterwards is not taken and leaves
  // the 50 in place.
  OutputFormat list;
  TakeListFirstNumber(list, 32000, 1000);
  EXPECT_EQ(1, list.StartNumber);
  TakeListFirstNumber(list, 50, 1000);
  EXPECT_EQ(50, list.StartNumber);
  TakeListFirstNumber(list, 0, 1000);
  EXPECT_EQ(50, list.StartNumber);
  OutputFormat number;
  // The in-text form reports the refused value by returning false, and its start number is still
  // 1.
  EXPECT_FALSE(TakeTextFirstNumber(number, 32000, 1000));
  EXPECT_EQ(1, number.StartNumber);
  EXPECT_TRUE(TakeTextFirstNumber(number, 12, 1000));
  EXPECT_EQ(12, number.StartNumber);
  OutputFormat wrap;
  // A line length of 150 is not taken and leaves 0; 90 with a head space of 2 are both stored.
  TakeWrapValues(wrap, 150, 9);
  EXPECT_EQ(0, wrap.CharPerLine);
  TakeWrapValues(wrap, 90, 2);
  EXPECT_EQ(90, wrap.CharPerLine);
  EXPECT_EQ(2, wrap.HeadSpace);
}

TEST(FormatEditorRules, ListTemplateIsStoredPendingOrRefused) {
  ScriptedMessageBox boxes;
  FormatState state;
  OutputFormat f;
  SetSlotText(f.Command, u"A. T.");
  EXPECT_EQ(kTemplateStored, TakeListTemplate(nullptr, state, f, u"A: T. S,Y\\n", true));
  EXPECT_EQ(u"A: T. S,Y\\n", SlotText(f.Command));
  EXPECT_EQ(u"A: T. S,Y\\n", state.RecentFormatList[0]);

  // 85 characters: refused in the edit form, pending in the combo form.
  std::u16string longTemplate = u"A: T. S,Y {available from the library of the department};";
  while (longTemplate.size() < 85) longTemplate += u'.';
  // In the edit form the 85-unit template is refused with a message, and the Command from the
  // earlier call stays.
  EXPECT_EQ(kTemplateRefused, TakeListTemplate(nullptr, state, f, longTemplate, true));
  ExpectMessages(boxes, {kMsgFormatTextTooLong});
  EXPECT_EQ(u"A: T. S,Y\\n", SlotText(f.Command));
  // In the combo form the same text is held as pending: f reports it, while a copy with the same
  // Command still reports the stored template.
  EXPECT_EQ(kTemplatePending, TakeListTemplate(nullptr, state, f, longTemplate, false));
  EXPECT_EQ(longTemplate, GetStandardFormatString(f));
  OutputFormat other = f;  // another format object with the same Command
  EXPECT_EQ(u"A: T. S,Y\\n", GetStandardFormatString(other));
  // A shorter template taken again ends the pending one.
  EXPECT_EQ(kTemplateStored, TakeListTemplate(nullptr, state, f, u"T.", false));
  EXPECT_EQ(u"T.", GetStandardFormatString(f));
  // The pending template is set apart from f, so the test clears it here.
  SetPendingTemplate(nullptr, {});
}

TEST(FormatEditorRules, ExceptionSlotsSaveDeleteAndClear) {
  ScriptedMessageBox boxes;
  OutputFormat f;
  // With no group bits the slot is refused, and slot 4 keeps no item and no text.
  EXPECT_EQ(kSlotRefused, SaveExceptionSlot(nullptr, f, 4, u"A T", 0));
  ExpectMessages(boxes, {kMsgNoExceptionGroup});
  EXPECT_EQ(0, f.ExceptionItem[4]);
  EXPECT_EQ(u"", SlotText(f.ExceptionCommand[4]));
  EXPECT_EQ(kSlotStored, SaveExceptionSlot(nullptr, f, 4, u"A T", kGroupJournal | kFormatNotJapanese));
  EXPECT_EQ(0x1002, f.ExceptionItem[4]);
  EXPECT_EQ(u"A T", SlotText(f.ExceptionCommand[4]));
  // Both language bits count as neither.
  EXPECT_EQ(kSlotStored, SaveExceptionSlot(nullptr, f, 5, u"T", kGroupBook | kFormatNotJapanese | kFormatJapaneseOnly));
  EXPECT_EQ(kGroupBook, f.ExceptionItem[5]);
  // An empty template clears the slot and zeroes its item.
  EXPECT_EQ(kSlotCleared, SaveExceptionSlot(nullptr, f, 5, u"", kGroupBook));
  EXPECT_EQ(0, f.ExceptionItem[5]);

  OutputFormat ten;
  // Each slot gets its own template, "T" followed by as many dots as its number, and a group bit
  // that moves with i, so any shift shows.
  for (int i = 1; i <= kExceptionCount; ++i) {
    ten.ExceptionItem[i] = static_cast<int16_t>(kGroupJournal << (i % kGroupCount));
    SetSlotText(ten.ExceptionCommand[i], u"T" + std::u16string(static_cast<std::size_t>(i), u'.'));
  }
  const OutputFormat before = ten;
  // Deleting slot 3 moves slots 4 to 10 down by one and leaves slot 10 empty.
  DeleteExceptionSlot(ten, 3);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(SlotText(before.ExceptionCommand[i]), SlotText(ten.ExceptionCommand[i]));
  for (int i = 3; i <= 9; ++i) {
    EXPECT_EQ(SlotText(before.ExceptionCommand[i + 1]), SlotText(ten.ExceptionCommand[i]));
    EXPECT_EQ(before.ExceptionItem[i + 1], ten.ExceptionItem[i]);
  }
  EXPECT_EQ(u"", SlotText(ten.ExceptionCommand[10]));
  EXPECT_EQ(0, ten.ExceptionItem[10]);
  ClearExceptionSlots(ten);
  for (int i = 1; i <= kExceptionCount; ++i) {
    EXPECT_EQ(0, ten.ExceptionItem[i]);
    EXPECT_EQ(u"", SlotText(ten.ExceptionCommand[i]));
  }
}

TEST(FormatEditorRules, GroupExceptionIsTheFirstApplyingSlotWithATemplate) {
  OutputFormat f;
  f.ExceptionItem[1] = kGroupReview;  // no template: passed over
  f.ExceptionItem[2] = kGroupReview | kGroupBook;
  SetSlotText(f.ExceptionCommand[2], u"T");
  f.ExceptionItem[5] = kGroupReview;
  SetSlotText(f.ExceptionCommand[5], u"A");
  f.ExceptionItem[6] = kGroupLetter | kFormatJapaneseOnly;
  SetSlotText(f.ExceptionCommand[6], u"A T");
  // Slot 1 has a review bit but no text, so slot 2 is the first that applies; group 0 matches no
  // slot and falls back to the main template.
  EXPECT_EQ(2, FindGroupException(f, 1, true));  // Review
  EXPECT_EQ(0, FindGroupException(f, 0, true));  // Journal: the main template
  EXPECT_EQ(0, FindGroupException(f, 6, true));  // Letter, alphabetical
  // Slot 6 is Japanese only: with the third argument true it is passed over, with false it is
  // found.
  EXPECT_EQ(6, FindGroupException(f, 6, false));
}

TEST(FormatEditorRules, NumberedViewTexts) {
  const int condition = kFormatNotJapanese | kGroupJournal | kGroupBook;
  // The not-Japanese bit reads as "<A>", the Japanese-only bit as "<N>", and both bits together
  // give no text; journal and book read "JB".
  EXPECT_EQ(u"<A>", ExceptionWordText(condition));
  EXPECT_EQ(u"JB", ExceptionGroupText(condition));
  EXPECT_EQ(u"<N>", ExceptionWordText(kFormatJapaneseOnly));
  EXPECT_EQ(u"", ExceptionWordText(kFormatJapaneseOnly | kFormatNotJapanese));
  EXPECT_EQ(u"JRCBAPL123", ExceptionGroupText(kGroupAllBits));
}

TEST(FormatEditorModes, LibraryModeEditsOnlyTheEditedFormatAndEveryExitRebuildsTheTable) {
  // Each of the three answers the library dialog can give is tried on a fresh state.
  for (int answer : {0, 1, 2}) {
    FormatState state;
    SetSlotText(state.CurrentFormat.Text.Command, u"(A Y)");
    state.CurrentFormat.Text.CiteType = kOwnCiteType;
    SetSlotText(state.EditedFormat.FormatName, u"Lib");
    // CurrentFormat is encoded before the edit, so any change to it shows when the two encodings
    // are compared.
    const std::string current = EncodeCitationFormat(state.CurrentFormat);
    OutputHooks hooks;
    // The hook renames the working copy and writes "[N]" into the own row; after answer 0
    // EditedFormat keeps "Lib", after the others it has "Vancouver".
    hooks.libraryFirst = [&](WindowHandle, FormatState& s, CitationFormat& working, bool) {
      SetSlotText(working.FormatName, u"Vancouver");
      // A library format's own in-text template lands in row 6 while it is edited.
      SplitOwnCiteString(s, kOwnCiteType, u"[N]");
      return answer;
    };
    EXPECT_EQ(answer, EditCitationFormat(hooks, nullptr, nullptr, nullptr, nullptr, kEditFormatLibrary, true, state));
    EXPECT_EQ(current, EncodeCitationFormat(state.CurrentFormat));
    EXPECT_EQ(answer == 0 ? u"Lib" : u"Vancouver", SlotText(state.EditedFormat.FormatName));
    // Row 6 belongs to the format in use again.
    EXPECT_EQ(u"(", state.CiteTypeTable[kOwnCiteType].Opening);
    EXPECT_EQ(u"A Y", state.CiteTypeTable[kOwnCiteType].Template);
  }
}

}  // namespace
}  // namespace qib::testing
