// The output steps later modules fill in: the before-a-list editor's confirmation
// of the current format, the standard template and the empty record plug-in.
#include <gtest/gtest.h>

#include "format/citationformat.h"
#include "format/outputhooks.h"

namespace qib {
namespace {

struct MethodCase {
  int sort, textNumbering, listNumbering, method, expected;
};

// With the dialog flag false and default hooks, the before-a-list edit returns kEditFormatOk
// without asking. Group and duplicated methods survive only with sorting off and both numberings
// on (0,1,1); a sort of 1 or either numbering of 0 turns them back to normal.
TEST(OutputHooks, BeforeListEditorResetsMethodWhereItCannotApply) {
  const MethodCase cases[] = {
      {0, 1, 1, kMethodGroup, kMethodGroup},     {0, 1, 1, kMethodDuplicated, kMethodDuplicated},
      {1, 1, 1, kMethodGroup, kMethodNormal},    {0, 0, 1, kMethodGroup, kMethodNormal},
      {0, 1, 0, kMethodDuplicated, kMethodNormal},
  };
  for (const auto& c : cases) {
    FormatState state;
    state.CurrentFormat.SortRequired = static_cast<int16_t>(c.sort);
    state.CurrentFormat.Text.Numbering = static_cast<int16_t>(c.textNumbering);
    state.CurrentFormat.List.Numbering = static_cast<int16_t>(c.listNumbering);
    state.CurrentFormat.CitationMethod = static_cast<int16_t>(c.method);
    OutputHooks hooks;
    EXPECT_EQ(EditCitationFormat(hooks, nullptr, nullptr, nullptr, nullptr, kEditFormatBeforeList, false, state),
              kEditFormatOk);
    // On failure the message shows the sort flag and the two numberings.
    EXPECT_EQ(state.CurrentFormat.CitationMethod, c.expected) << c.sort << c.textNumbering << c.listNumbering;
    // After the call the edited copy matches the current format it checked.
    EXPECT_EQ(state.EditedFormat, state.CurrentFormat);
  }
}

// With the dialog flag true, the formatFirst hook edits a working copy. Answers 1 and 2 are
// returned and the copy replaces the list command, so "A." becomes "T.". Answers -1, 0 and 3 give
// kEditFormatCancelled and leave "A." in place.
TEST(OutputHooks, DialogResultDecidesWhetherTheFormatChanges) {
  for (int answer : {-1, 0, 1, 2, 3}) {
    FormatState state;
    SetSlotText(state.CurrentFormat.List.Command, u"A.");
    OutputHooks hooks;
    hooks.formatFirst = [&](WindowHandle, FormatState&, CitationFormat& working, bool) {
      SetSlotText(working.List.Command, u"T.");
      return answer;
    };
    int result = EditCitationFormat(hooks, nullptr, nullptr, nullptr, nullptr, kEditFormatBeforeList, true, state);
    bool ok = answer == 1 || answer == 2;
    EXPECT_EQ(result, ok ? answer : kEditFormatCancelled);
    EXPECT_EQ(SlotText(state.CurrentFormat.List.Command), ok ? u"T." : u"A.") << answer;
  }
  // A library edit with default hooks and no dialog is cancelled.
  FormatState state;
  OutputHooks hooks;
  EXPECT_EQ(EditCitationFormat(hooks, nullptr, nullptr, nullptr, nullptr, kEditFormatLibrary, false, state),
            kEditFormatCancelled);
}

TEST(OutputHooks, StandardTemplateAndEmptyPlugin) {
  OutputFormat f;
  SetSlotText(f.Command, u"A: T. S,Y\\n");
  // The standard format string is the command text as stored, escapes included.
  EXPECT_EQ(GetStandardFormatString(f), u"A: T. S,Y\\n");
  OutputHooks hooks;
  RecordBuffer r;
  // With default hooks the plug-in loads with 0. A call returns 0 and empties the answer, even one
  // that held "old".
  EXPECT_EQ(LoadOutputRecordPlugin(hooks, nullptr, r, f), 0);
  std::u16string answer = u"old";
  EXPECT_EQ(CallOutputRecordPlugin(hooks, r, 1, 1, answer), 0);
  EXPECT_TRUE(answer.empty());
  UnloadOutputRecordPlugin(hooks);
  // A call hook that returns -5 and writes 100 characters comes back as -1, with the answer cut to
  // 80 characters.
  hooks.recordPlugin.call = [](RecordBuffer&, int, int, std::u16string& a) {
    a.assign(100, u'x');
    return -5;
  };
  EXPECT_EQ(CallOutputRecordPlugin(hooks, r, 1, 1, answer), -1);
  EXPECT_EQ(answer.size(), 80u);
}

}  // namespace
}  // namespace qib
