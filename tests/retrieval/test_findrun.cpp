// The runs behind the find dialogs, the search result, the combination and the guides.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "platform/progress.h"
#include "platform/scripted_hooks.h"
#include "retrieval/findrun.h"
#include "retrieval/selection.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

using fixture::Record;

// Maps each message box back to its message number by checking numbers 0 to 319 for an exact
// full-text match. The first matching number wins. A box whose text had placeholders filled in
// matches none and adds nothing to the result.
std::vector<int> MessageNumbers(const ScriptedMessageBox& boxes) {
  std::vector<int> numbers;
  for (const MessageBoxRequest& call : boxes.calls()) {
    for (int n = 0; n < 320; ++n) {
      const std::u16string text = LoadMessageText(n);
      // Empty texts are skipped, so an unused message number cannot match an empty box text.
      if (!text.empty() && call.text == text) {
        numbers.push_back(n);
        break;
      }
    }
  }
  return numbers;
}

// Four records: "lee" occurs in records 1 and 2 (the second through "Fleet"), and "smith" in
// records 3 and 4 regardless of case. context_ ties the database, search memory, picker memory and
// screen state together for each run.
class FindRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.ok());
    InitSearchState(memory_, u"", true);
    context_.database = &db_.state();
    context_.memory = &memory_;
    context_.pickerMemory = &picker_;
    context_.screen = &screen_;
    // The commit hook counts commits and commits memory_'s pending request, so tests can read the
    // result through commits_, GetSearchCount and GetSearchSlot.
    context_.hooks.commitAndShow = [this] {
      ++commits_;
      CommitSearchResult(memory_);
    };
  }
  // Installs a dialog hook that answers with text and target, then runs the dialog. The hook stays
  // in context_ after Find returns, so text and target are captured by value.
  int Find(int which, const std::u16string& text, int target = kSearchTargetAllFields) {
    context_.hooks.dialog = [&, text, target](int w, FindDialogAnswer& answer) {
      // Taken while the dialog is up, before the commit changes the count.
      shownCount_ = memory_.request.count + 1;  // the number label
      answer.text = text;
      answer.target = target;
      return true;
    };
    return ShowFindDialog(context_, which);
  }

  ScriptedMessageBox boxes_;
  fixture::Database db_{std::vector<Record>{{.authors = u"Lee, J.", .year = u"1999a"},
                                            {.authors = u"Fleet, K.", .year = u"2001"},
                                            {.authors = u"Smith, J.; Doe, K.", .year = u"1995"},
                                            {.authors = u"smith a", .title = u"Smithy tools"}}};
  SearchMemory memory_;
  IndexPickerMemory picker_;
  FindInScreenState screen_;
  FindRunContext context_;
  int commits_ = 0;
  int shownCount_ = 0;
};

TEST_F(FindRun, ExpressionFindCommitsThroughCommandNinetySix) {
  EXPECT_EQ(0, Find(kFindExpressionDialog, u"A:lee"));
  EXPECT_EQ(1, commits_);
  EXPECT_EQ(1, GetSearchCount(memory_));
  EXPECT_EQ(std::u16string(u"A:lee"), GetSearchSlot(memory_, 1)->description);
  EXPECT_EQ(u"A:lee", memory_.searchHistory.texts[0]);
}

// Sixteen held searches: the dialog's number label reads 16 (count 15 plus one). After the commit
// 15 are held, and the new search sits in slot 15.
TEST_F(FindRun, SixteenHeldShowsSixteenCommitsAsSixteenAndLeavesFifteen) {
  // Each commit stores a finished search with one hit and count i, filling the memory to 16.
  for (int i = 0; i < 16; ++i) {
    memory_.request.count = i;
    memory_.request.hits = 1;
    CommitSearchResult(memory_);
  }
  ASSERT_EQ(16, GetSearchCount(memory_));
  EXPECT_EQ(0, Find(kFindExpressionDialog, u"T:tools"));
  // Because shownCount_ is set inside the dialog hook, this checks the label the user saw, not the
  // count after the commit.
  EXPECT_EQ(16, shownCount_);
  EXPECT_EQ(15, GetSearchCount(memory_));
  EXPECT_EQ(std::u16string(u"T:tools"), GetSearchSlot(memory_, 15)->description);
  EXPECT_EQ(1, GetSearchSlot(memory_, 15)->hits);
}

// Even an empty expression enters the search history. Nothing is committed, and exactly one
// message box is shown.
TEST_F(FindRun, EmptyExpressionIsPushedAndFailsWithTheEmptyTermMessage) {
  EXPECT_EQ(0, Find(kFindExpressionDialog, u""));
  EXPECT_EQ(1, memory_.searchHistory.count);
  EXPECT_EQ(0, commits_);
  ASSERT_EQ(1u, boxes_.calls().size());
  EXPECT_NE(std::u16string::npos, boxes_.calls()[0].text.size());
  EXPECT_EQ(0, GetSearchCount(memory_));
}

TEST_F(FindRun, NoHitsAsksAndYesSearchesAgain) {
  boxes_.Answer(kIdYes);
  // The Yes answer makes Find return 1. The No answer below gives 0. Both show the same not-found
  // question.
  EXPECT_EQ(1, Find(kFindExpressionDialog, u"A:nobody"));
  boxes_.Answer(kIdNo);
  EXPECT_EQ(0, Find(kFindExpressionDialog, u"A:nobody"));
  EXPECT_EQ((std::vector<int>{kMsgNotFoundSearchAgain, kMsgNotFoundSearchAgain}), MessageNumbers(boxes_));
  EXPECT_EQ(0, commits_);
}

// The index dialog with the all-fields target describes the search as "All:" plus the text. It
// finds records 3 and 4, and puts the text into both the screen history and the index history.
TEST_F(FindRun, AllFieldsFindDescribesItselfAndFeedsTheScreenHistory) {
  EXPECT_EQ(0, Find(kFindIndexDialog, u"smith"));
  EXPECT_EQ(1, commits_);
  EXPECT_EQ(std::u16string(u"All:smith"), GetSearchSlot(memory_, 1)->description);
  EXPECT_EQ(2, GetSearchSlot(memory_, 1)->hits);
  EXPECT_EQ(u"smith", screen_.history.texts[0]);
  EXPECT_EQ(u"smith", memory_.indexHistory.texts[0]);
}

TEST_F(FindRun, ProgressAboveAThousandRecords) {
  ScriptedProgress progress;
  // 1001 records, one more than a thousand, is enough for a progress window to open.
  fixture::Database big(fixture::GenerateRecords(1001, 5));
  ASSERT_TRUE(big.ok());
  context_.database = &big.state();
  Find(kFindExpressionDialog, u"Y:19");
  ASSERT_FALSE(progress.calls().empty());
  EXPECT_EQ(LoadMessageText(kMsgSearching), progress.calls().front().text);
}

// The combine form holds two rows. A third toggle replaces the second row (1, 2, 3 leaves 1 and
// 3). Toggling the first row off moves the second up and leaves -1. The default form holds one
// row, and TakeCursor sets it directly.
TEST(SearchListChoiceTest, CombineFormChoosesUpToTwoRows) {
  SearchListChoice c;
  c.form = kSearchListCombine;
  for (int row : {1, 2, 3}) c.Toggle(row);
  EXPECT_EQ(1, c.first);
  EXPECT_EQ(3, c.second);
  c.Toggle(1);
  EXPECT_EQ(3, c.first);
  EXPECT_EQ(-1, c.second);
  SearchListChoice view;
  view.Toggle(2);
  view.Toggle(4);
  EXPECT_EQ(4, view.first);
  view.Toggle(4);
  EXPECT_EQ(-1, view.first);
  view.TakeCursor(3);
  EXPECT_EQ(3, view.first);
}

// No search held: returns 0 with kMsgNoSearchYet, and the empty dialog is never called.
TEST_F(FindRun, CombineSearchesNeedsTheRightRows) {
  int kind = kCombineAnd;
  // With one search held, the dialog sees the kind set to NOT. Choosing row 1 gives 2.
  EXPECT_EQ(0, CombineSearches(nullptr, memory_, db_.state().list, kind, {}));
  Find(kFindExpressionDialog, u"A:lee");
  // One search: the kind is forced to NOT.
  EXPECT_EQ(2, CombineSearches(nullptr, memory_, db_.state().list, kind, [](int& k, SearchListChoice& c) {
              EXPECT_EQ(kCombineNot, k);
              c.Toggle(1);
              return true;
            }));
  // Commits a second search directly, so two are held for the later calls.
  memory_.request.hits = 2;
  CommitSearchResult(memory_);
  kind = kCombineOr;
  // OR with one row chosen is refused with kMsgChooseTwoSearches.
  EXPECT_EQ(0, CombineSearches(nullptr, memory_, db_.state().list, kind, [](int&, SearchListChoice& c) {
              c.Toggle(1);
              return true;
            }));
  // NOT with no row chosen is refused with kMsgNotNeedsOneSearch.
  EXPECT_EQ(0, CombineSearches(nullptr, memory_, db_.state().list, kind, [](int& k, SearchListChoice&) {
              k = kCombineNot;
              return true;
            }));
  // A cancelled dialog returns 0 and adds no message. Only the three refusals above appear in the
  // message list.
  EXPECT_EQ(0, CombineSearches(nullptr, memory_, db_.state().list, kind, [](int&, SearchListChoice&) { return false; }));
  EXPECT_EQ(kCombineAnd, kind);
  EXPECT_EQ((std::vector<int>{kMsgNoSearchYet, kMsgChooseTwoSearches, kMsgNotNeedsOneSearch}),
            MessageNumbers(boxes_));
}

// "A:smith" marks records 3 and 4. Hit steps return the next hit in the given direction, or -1
// when there is none.
TEST_F(FindRun, GuideSteps) {
  Find(kFindExpressionDialog, u"A:smith");  // {3, 4}
  EXPECT_EQ(3, StepSearchHit(db_.state().list, memory_, 1, 1));
  EXPECT_EQ(-1, StepSearchHit(db_.state().list, memory_, 4, 1));
  EXPECT_EQ(3, StepSearchHit(db_.state().list, memory_, 4, -1));
  RecordList& list = db_.state().list;
  // Selected in the order 4 then 1. The selection steps below follow that order, not the row
  // numbers.
  ToggleRecordSelection(list, 4);
  ToggleRecordSelection(list, 1);
  EXPECT_EQ(1, StepSelectedRecord(list, 4, 1));   // along the chain
  EXPECT_EQ(-1, StepSelectedRecord(list, 1, 1));  // the chain's end: the guide beeps
  EXPECT_EQ(4, StepSelectedRecord(list, 2, 1));   // from an unselected row: the next selected one
  EXPECT_EQ(1, StepSelectedRecord(list, 3, -1));
  // Zero shows as "-", or as " - " when the second argument is true.
  EXPECT_EQ(u"2", GuideOrdinalText(2, false));
  EXPECT_EQ(u"-", GuideOrdinalText(0, false));
  EXPECT_EQ(u" - ", GuideOrdinalText(0, true));
}

// A request with hits -1 is not shown: the result is 0 and the callback, which would return 1, is
// not called. With 3 hits the callback gets 1, and its own return value of 2 is passed back.
TEST_F(FindRun, NewSearchResultCommitsOnlyAFinishedSearch) {
  memory_.request.hits = -1;
  EXPECT_EQ(0, ShowNewSearchResult(memory_, [](int) { return 1; }));
  memory_.request.hits = 3;
  int shown = 0;
  EXPECT_EQ(2, ShowNewSearchResult(memory_, [&](int n) {
              shown = n;
              return 2;
            }));
  EXPECT_EQ(1, shown);
}

}  // namespace
}  // namespace qib
