// The record plug-in host with the fake record plug-in: the category each command
// lists, a list run over selected records (progress, the count message, a stop, a
// run that stores nothing), hostile lengths and texts, the record-window mode, the
// output side (the answer text, the option number shared with the commands, the
// names FilterDll may hold) and an export and a reference list through a plug-in
// that upper-cases the Title.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/messages.h"
#include "export/export.h"
#include "import/recordplugins.h"
#include "platform/clipboard.h"
#include "platform/file.h"
#include "platform/progress.h"
#include "platform/scripted_hooks.h"
#include "settings/settings.h"
#include "storage/fields.h"
#include "storage/recordstore.h"
#include "tests/citation/citation_fixture.h"
#include "tests/plugins/plugin_test_util.h"
#include "tests/storage/database_fixture.h"

namespace qib {
namespace {

using test::PluginFolder;
using test::ScriptedChooser;

// Any non-null handle will do. The fake plug-in logs an owner as "owner" and a null one as "null",
// and the option test uses that difference to see which calls got a window.
const WindowHandle kOwner = reinterpret_cast<WindowHandle>(0x5151);

// Returns whatever ReadWholeFile left in the string, so two snapshots of the same file can be
// compared as plain byte strings.
std::string Bytes(const std::u16string& path) {
  std::string bytes;
  ReadWholeFile(path, bytes);
  return bytes;
}

// The database's three files, byte for byte.
std::vector<std::string> DatabaseBytes(const std::u16string& qib) {
  // Drops the last three characters, so the path must end in a three-letter extension. For
  // example, ".../Papers.qib" becomes ".../Papers.", and the three suffixes are then appended to
  // it.
  const std::u16string stem = qib.substr(0, qib.size() - 3);
  // The three snapshots come back in a fixed order, so comparing two vectors fails on a change in
  // any one of the files.
  return {Bytes(stem + u"qib"), Bytes(stem + u"ovf"), Bytes(stem + u"idx")};
}

// Each test gets a fresh database named Papers, a plug-in folder and a context whose callbacks
// only count and record, so a test can check when the warning was asked and how the main windows
// were switched.
class RecordHostTest : public ::testing::Test {
 protected:
  // The members are constructed in declaration order, so folder_, dir_ and db_ already exist here.
  // Each test then installs its own libraries into folder_.
  void SetUp() override {
    path_ = testing::Create(db_, dir_, "Papers");
    context_.env = folder_.env();
    context_.memory = &memory_;
    // Counts each time the mass-change warning is asked and answers with warningAnswer_. A test
    // sets that to false to decline a list run.
    context_.massChangeWarning = [this] {
      ++warnings_;
      return warningAnswer_;
    };
    // Keeps every on/off call in order, so a list run can be checked to disable the main windows
    // and then enable them again (false, true).
    context_.enableMainWindows = [this](bool on) { enables_.push_back(on); };
  }
  // Record i gets the Title "title i". Later checks read list.order[row] and expect "title row",
  // so they rely on the list order following the order in which records were added.
  void AddRecords(int count) {
    for (int i = 1; i <= count; ++i) {
      const std::u16string n = FromUtf8(std::to_string(i));
      testing::Add(db_, {{kFieldAuthors, u"Author" + n + u" A"}, {kFieldTitle, u"title " + n},
                         {kFieldSource, u"J Test " + n + u":1-2"}, {kFieldYear, u"2000"}});
    }
  }
  // Selects the records at every `step`th row, `count` of them.
  void SelectEvery(int step, int count) {
    // Appends the records at rows step, 2·step, …, count·step to the current selection chain. tail
    // carries the last link so each append goes at the end. For example, SelectEvery(4, 25) picks
    // rows 4 to 100, so at least 100 records must exist.
    RecordList& list = db_.list;
    int tail = 0;
    for (int i = 1; i <= count; ++i)
      tail = AppendToChain(list.CurrentChain(), tail, list.order[static_cast<size_t>(i * step)]);
    // Sets both counts to the same value so the list and its current selection agree about how
    // many records are selected.
    list.selectedCount = list.selections[static_cast<size_t>(list.currentSelection)].count = count;
  }
  // Reads from the database rather than from a buffer, so it shows what was really written. An
  // unreadable record yields a marker string, which makes any comparison fail visibly.
  std::u16string Stored(int record, int field) {
    RecordBuffer b;
    if (ReadRecord(db_, b, record) != 0) return u"<unreadable>";
    return std::u16string(GetFieldText(b, field));
  }
  // Record number 0 with the scratch buffer starts a run over the selected records. The saved
  // buffer here is a throwaway. The one-record runs at 392 and 404 pass a real record number
  // instead.
  int RunList(int category) {
    RecordBuffer saved;
    return RunRecordPlugin(context_, db_, db_.buffers->scratch, saved, 0, category);
  }
  std::vector<std::u16string> Shown() const { return testing::Shown(boxes_); }

  PluginFolder folder_;
  testing::TempDir dir_;
  DatabaseState db_;
  std::u16string path_;
  ScriptedMessageBox boxes_;
  ScriptedChooser chooser_;
  RecordPluginMemory memory_;
  RecordPluginContext context_;
  int warnings_ = 0;
  // Defaults to true, so the warning is accepted unless a test says otherwise.
  bool warningAnswer_ = true;
  std::vector<bool> enables_;
};

// Five libraries are installed; "Plain" comes from the variant without a category.
TEST_F(RecordHostTest, EachCommandListsItsCategoryAndTheFormatPageListsAll) {
  folder_.Install("fake_recordplugin", "Plugin", "Authors");
  folder_.Install("fake_recordplugin", "Plugin", "Source");
  folder_.Install("fake_recordplugin", "Plugin", "Two");
  folder_.Install("fake_recordplugin", "Plugin", "Zero");
  folder_.Install("fake_recordplugin_nocat", "Plugin", "Plain");
  folder_.Script("Authors.category=1");
  folder_.Script("Source.category=3");
  folder_.Script("Two.category=2");
  folder_.Script("Zero.category=0");
  AddRecords(3);
  SelectEvery(1, 3);
  // Each command lists only the libraries of its own category, and the Other command lists both
  // category 2 and category 0. No chooser answer is queued, so each chooser cancels.
  const struct {
    int category;
    std::vector<std::u16string> listed;
  } cases[] = {
      {kRecordPluginAuthors, {u"Authors"}},
      {kRecordPluginSource, {u"Source"}},
      {kRecordPluginOther, {u"Two", u"Zero"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunList(c.category), 0) << c.category;  // the chooser is cancelled: nothing ran
    ASSERT_FALSE(chooser_.listed.empty());
    EXPECT_EQ(chooser_.listed.back(), c.listed) << c.category;
    EXPECT_EQ(chooser_.requests.back().family, PluginFamily::kRecord);
    EXPECT_FALSE(chooser_.requests.back().selectLabel);
  }
  // The category is asked with the owner and 1.
  EXPECT_FALSE(folder_.LogOf("Authors Category null 1").empty());

  // The format page chooser lists every library, including the one without a category, in name
  // order, and asks with a select label.
  OutputRecordPluginHost host;
  host.env = folder_.env();
  OutputFormat format;
  // A cancelled choice returns -1 and leaves FilterDll empty.
  EXPECT_EQ(ChooseOutputRecordPlugin(host, nullptr, format), -1);
  EXPECT_EQ(chooser_.listed.back(), (std::vector<std::u16string>{u"Authors", u"Plain", u"Source", u"Two", u"Zero"}));
  EXPECT_TRUE(chooser_.requests.back().selectLabel);
  EXPECT_TRUE(SlotText(format.FilterDll).empty());
  // The answer index counts from zero, so index 1 picks "Plain", the second listed name, and
  // writes it to FilterDll.
  chooser_.answers.push_back({1, false, false});
  EXPECT_EQ(ChooseOutputRecordPlugin(host, nullptr, format), 1);
  EXPECT_EQ(SlotText(format.FilterDll), u"Plain");
  EXPECT_TRUE(Shown().empty());
}

// Message 271 covers two cases: a missing folder and a folder with nothing of the asked category.
TEST_F(RecordHostTest, NothingToListShowsMessage271) {
  AddRecords(2);
  SelectEvery(1, 2);
  // No Plugin folder: 271 and -1, before any warning.
  EXPECT_EQ(RunList(kRecordPluginAuthors), -1);
  EXPECT_EQ(warnings_, 0);
  // A folder with a plug-in of another category: the warning, then 271 and 0.
  folder_.Install("fake_recordplugin", "Plugin", "Zero");
  // Here the warning comes first, then the message. Shown holds two copies of the text: one from
  // the earlier run and one from this run. The chooser is never opened.
  EXPECT_EQ(RunList(kRecordPluginAuthors), 0);
  EXPECT_EQ(warnings_, 1);
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{testing::MessageText(kMsgPluginMissing),
                                                  testing::MessageText(kMsgPluginMissing)}));
  EXPECT_TRUE(chooser_.requests.empty());
  // The format page's chooser stays silent when no library answers.
  boxes_.ClearCalls();
  // The scripted information answer makes the library give no usable reply, so the format page
  // chooser returns -1 without any box.
  folder_.Script("Zero.information=2");
  OutputRecordPluginHost host;
  host.env = folder_.env();
  OutputFormat format;
  EXPECT_EQ(ChooseOutputRecordPlugin(host, nullptr, format), -1);
  EXPECT_TRUE(Shown().empty());
  // A list run without a selection: 85 first.
  db_.list.selectedCount = 0;
  EXPECT_EQ(RunList(kRecordPluginOther), -1);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{testing::MessageText(kMsgNoSelectedRecords)});
}

// 25 rows are selected (4, 8, …, 100). Rows 8 and 12 already hold upper-case Titles, so 23 records
// change, and the message reports 23 rather than 25.
TEST_F(RecordHostTest, ListRunCorrectsTheSelectedRecordsWithProgressAndTheTrueCount) {
  folder_.Install("fake_recordplugin", "Plugin", "Upper");
  folder_.Script("Upper.upper2=1");
  AddRecords(100);
  // Two of the selected records already have an upper-case Title: they change nothing.
  testing::Edit(db_, db_.list.order[8], {{kFieldTitle, u"TITLE 8"}});
  testing::Edit(db_, db_.list.order[12], {{kFieldTitle, u"TITLE 12"}});
  SelectEvery(4, 25);
  ScriptedProgress progress;
  chooser_.answers.push_back({0, false, false});
  // The plug-in is still called for all 25 records; the count includes only the records whose text
  // changed.
  EXPECT_EQ(RunList(kRecordPluginOther), 23);
  EXPECT_EQ(warnings_, 1);
  EXPECT_EQ(progress.calls().front().text, LoadMessageText(kMsgPluginCorrecting));
  // The progress positions end with a repeated 100: the last step reaches 100, and the run's close
  // sets 100 once more.
  EXPECT_EQ(progress.Positions(), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100}));
  EXPECT_EQ(Shown(), std::vector<std::u16string>{FormatMessageText(LoadMessageText(kMsgPluginCorrected), {23})});
  EXPECT_EQ(enables_, (std::vector<bool>{false, true}));
  EXPECT_EQ(folder_.LogOf("Upper Function").size(), 25u);
  // Rows that are multiples of 4 were selected and end up upper-case. Every other row keeps its
  // lower-case Title.
  for (int row = 1; row <= 100; ++row) {
    const int record = db_.list.order[static_cast<size_t>(row)];
    const std::u16string n = FromUtf8(std::to_string(row));
    EXPECT_EQ(Stored(record, kFieldTitle), (row % 4 == 0 ? u"TITLE " : u"title ") + n) << row;
  }
  // The plug-in saw every length -1 and the group as its code.
  const std::string first = folder_.LogOf("Upper Function 0")[0];
  EXPECT_NE(first.find("count=0 lengths=-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,"), std::string::npos) << first;
  EXPECT_NE(first.find("group=EJ"), std::string::npos) << first;
  // The index follows the new Titles' records (author keys stay).
  EXPECT_EQ(db_.buffers->scratch.recordNumber, 0);
}

// The scripted results 1, 1, -1 cover three calls. The third call's -1 stops the run, so only rows
// 2 and 4 keep their change, rows 8 and 10 are never called, and the message reports 2.
TEST_F(RecordHostTest, ANegativeResultStopsTheRunAfterTheRecordsBefore) {
  folder_.Install("fake_recordplugin", "Plugin", "Upper");
  folder_.Script("Upper.upper2=1");
  folder_.Script("Upper.function=1,1,-1");
  AddRecords(10);
  SelectEvery(2, 5);
  chooser_.answers.push_back({0, false, false});
  EXPECT_EQ(RunList(kRecordPluginOther), 2);
  EXPECT_EQ(Stored(db_.list.order[2], kFieldTitle), u"TITLE 2");
  EXPECT_EQ(Stored(db_.list.order[4], kFieldTitle), u"TITLE 4");
  EXPECT_EQ(Stored(db_.list.order[6], kFieldTitle), u"title 6");
  EXPECT_EQ(Stored(db_.list.order[8], kFieldTitle), u"title 8");
  EXPECT_EQ(folder_.LogOf("Upper Function").size(), 3u);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{FormatMessageText(LoadMessageText(kMsgPluginCorrected), {2})});
}

// A plug-in that returns no lengths changes nothing. The three files stay byte-identical, yet the
// count message is still shown, with 0.
TEST_F(RecordHostTest, AnAnswerWithoutLengthsLeavesTheFilesByteIdentical) {
  folder_.Install("fake_recordplugin", "Plugin", "Quiet");
  AddRecords(20);
  SelectEvery(1, 20);
  const std::vector<std::string> before = DatabaseBytes(path_);
  chooser_.answers.push_back({0, false, false});
  EXPECT_EQ(RunList(kRecordPluginOther), 0);
  EXPECT_EQ(folder_.LogOf("Quiet Function").size(), 20u);
  EXPECT_EQ(DatabaseBytes(path_), before);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{FormatMessageText(LoadMessageText(kMsgPluginCorrected), {0})});
}

// Each case runs one record through the edit buffer with scripted length and text keys for the
// Title. Only the stored Title afterwards is checked.
TEST_F(RecordHostTest, ReturnedLengthsAreCheckedAndTextsReadToTheirTerminator) {
  folder_.Install("fake_recordplugin", "Plugin", "Hostile");
  AddRecords(1);
  const int record = db_.list.order[1];
  const struct {
    const char* script;            // the plug-in's keys for field 2 (Title)
    std::u16string title;          // the stored Title afterwards
  } cases[] = {
      {"length2=500", u"title 1"},            // the capacity itself: refused
      {"length2=100000", u"title 1"},         // far beyond the slice
      {"length2=-7", u"title 1"},             // below -1: not marked
      {"set2=ABCDEF\nHostile.length2=3", u"ABC"},   // the length cuts
      {"set2=XY\nHostile.length2=400", u"XY"},      // the text ends at its terminator
      {"set2=New\nHostile.length2=0", u""},         // 0: the field is cleared
  };
  for (const auto& c : cases) {
    // The Title is restored and the script is cleared before each case, so keys from an earlier
    // case can't carry over.
    testing::Edit(db_, record, {{kFieldTitle, u"title 1"}});
    folder_.ClearScript();
    folder_.Script(std::string("Hostile.") + c.script);
    RecordBuffer saved;
    chooser_.answers.push_back({0, false, false});
    RunRecordPlugin(context_, db_, db_.buffers->edit, saved, record, kRecordPluginOther);
    EXPECT_EQ(Stored(record, kFieldTitle), c.title) << c.script;
  }
}

// A one-record run asks no warning, shows no progress and no message, and returns 1 for the
// changed record.
TEST_F(RecordHostTest, RecordWindowModeReadsTheRecordIntoTheEditBufferWithoutAWarning) {
  folder_.Install("fake_recordplugin", "Plugin", "Upper");
  folder_.Script("Upper.upper2=1");
  AddRecords(3);
  const int record = db_.list.order[2];
  ScriptedProgress progress;
  chooser_.answers.push_back({0, false, false});
  EXPECT_EQ(RunRecordPlugin(context_, db_, db_.buffers->edit, db_.buffers->saved, record, kRecordPluginOther), 1);
  EXPECT_EQ(warnings_, 0);
  EXPECT_TRUE(progress.calls().empty());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Stored(record, kFieldTitle), u"TITLE 2");
  // After the run, the edit buffer holds the new text and the saved buffer holds the old text. Its
  // record number is reset to 0.
  EXPECT_EQ(db_.buffers->edit.recordNumber, 0);  // the caller reads it again
  EXPECT_EQ(GetFieldText(db_.buffers->edit, kFieldTitle), u"TITLE 2");
  EXPECT_EQ(GetFieldText(db_.buffers->saved, kFieldTitle), u"title 2");
  // The option step without the box: a null owner and the stored number.
  EXPECT_EQ(folder_.LogOf("Upper Option").size(), 1u);
  // With no owner set, the option step gets a null owner, and nothing has been stored yet for this
  // name.
  EXPECT_EQ(folder_.LogOf("Upper Option")[0], "Upper Option null stored=0");
  EXPECT_EQ(folder_.LogOf("Upper SendSeparator")[0], "Upper SendSeparator null (Ed) (pp) ||");
}

// A declined warning stops the run with -1 and shows no box. A read-only main file also stops it
// with -1, and the message names the database path.
TEST_F(RecordHostTest, TheWarningAndAReadOnlyDatabaseStopAListRunBeforeAnyPlugIn) {
  folder_.Install("fake_recordplugin", "Plugin", "Upper");
  AddRecords(3);
  SelectEvery(1, 3);
  warningAnswer_ = false;
  EXPECT_EQ(RunList(kRecordPluginOther), -1);
  EXPECT_TRUE(chooser_.requests.empty());
  db_.file.main.mode = kBlockModeReadOnly;
  warningAnswer_ = true;
  EXPECT_EQ(RunList(kRecordPluginOther), -1);
  EXPECT_TRUE(chooser_.requests.empty());
  // Only one box appears in total, because the warning is a callback and not a message box.
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], FormatMessageText(LoadMessageText(kMsgReadOnlyFile), {path_}));
  // Puts the write mode back before the fixture is torn down.
  db_.file.main.mode = kBlockModeReadWrite;
}

// As the cases show, an answer counts only if it starts with the exact, case-sensitive marker
// followed by '|'-separated parts. With count 4, positions 1 and 2 give the first part and
// position 3 gives the second. Position 0, a wrong marker or fewer than two '|' return 0 and leave
// the output untouched.
TEST(RecordPluginAnswer, PartsByPosition) {
  const std::u16string answer = u"=*=Qib=*=|, |and |";
  const struct {
    std::u16string_view answer;
    int position;
    int count;
    int result;
    std::u16string output;
  } cases[] = {
      {answer, 1, 4, 1, u", "},
      {answer, 2, 4, 1, u", "},
      {answer, 3, 4, 1, u"and "},
      {answer, 0, 4, 0, u"kept"},
      {u"=*=QIB=*=|, |and |", 1, 4, 0, u"kept"},
      {u"|, |and |", 1, 4, 0, u"kept"},
      {u", |and |", 1, 4, 0, u"kept"},
      {u"=*=Qib=*=|, ", 1, 4, 0, u"kept"},       // fewer than two '|'
      {u"=*=Qib=*=|A|B", 1, 2, 1, u"B"},          // part B runs to the end
      {u"=*=Qib=*=|A||", 1, 2, 1, u""},
  };
  for (const auto& c : cases) {
    std::u16string output = u"kept";
    EXPECT_EQ(ReadRecordPluginAnswer(c.answer, c.position, c.count, output), c.result) << ToUtf8(c.answer);
    EXPECT_EQ(output, c.output) << ToUtf8(c.answer) << " " << c.position;
  }
  // A 100-character part is cut to 79 characters.
  std::u16string longAnswer = u"=*=Qib=*=|" + std::u16string(100, u'x') + u"|y";
  std::u16string output;
  EXPECT_EQ(ReadRecordPluginAnswer(longAnswer, 1, 5, output), 1);
  EXPECT_EQ(output.size(), 79u);
}

// An argument of -1 restarts the walk and answers 0. An argument of 0 steps through
// order[1..listLength]; order[4] lies beyond listLength and is never visited. Once the walk has
// ended, every call answers -1 until a restart. A positive argument right after a restart answers
// that record number once.
TEST(RecordListWalkTest, ListOrderOrOneRecord) {
  RecordList list;
  list.order = {0, 7, 3, 9, 0};
  list.listLength = 3;
  RecordListWalk walk;
  const struct {
    int argument;
    int answer;
  } steps[] = {{-1, 0}, {0, 7}, {0, 3}, {0, 9}, {0, -1}, {0, -1}, {5, -1},  // ended: -1 whatever comes
               {-1, 0}, {0, 7}, {-1, 0}, {5, 5}, {0, -1}, {5, -1}};
  for (const auto& step : steps) EXPECT_EQ(NextRecordInListOrder(list, walk, step.argument), step.answer);
}

// Rejects empty names, either slash, a leading dot and any "..". A dot inside a name and non-ASCII
// names are accepted.
TEST(RecordPluginName, OnlyBareBaseNames) {
  for (std::u16string_view bad : {u"", u"../x", u"a/b", u"a\\b", u".x", u"..", u"x..y", u"/abs"})
    EXPECT_FALSE(IsRecordPluginBaseName(bad)) << ToUtf8(bad);
  for (std::u16string_view good : {u"Upper", u"x", u"Upper.v2", u"日本"})
    EXPECT_TRUE(IsRecordPluginBaseName(good)) << ToUtf8(good);
}

// The test keeps its own pointer to the host, so it can check loaded and library after the hooks
// have run.
class OutputPluginTest : public RecordHostTest {
 protected:
  void SetUp() override {
    RecordHostTest::SetUp();
    host_ = std::make_shared<OutputRecordPluginHost>();
    host_->env = folder_.env();
    host_->memory = &memory_;
    hooks_.recordPlugin = MakeOutputRecordPluginHooks(host_);
  }
  // Builds a format whose only set slot is FilterDll.
  OutputFormat Named(std::u16string_view name) {
    OutputFormat f;
    SetSlotText(f.FilterDll, name);
    return f;
  }
  std::shared_ptr<OutputRecordPluginHost> host_;
  OutputHooks hooks_;
};

// With count 4, positions 1 to 3 get the parts as in ReadRecordPluginAnswer. Position 0 gets an
// empty answer because each answer starts empty.
TEST_F(OutputPluginTest, TheAnswerReachesTheWriterByPosition) {
  folder_.Install("fake_recordplugin", "Plugin", "Joiner");
  folder_.Script("Joiner.answer==*=Qib=*=|, |and |");
  AddRecords(1);
  RecordBuffer& r = db_.buffers->scratch;
  ASSERT_EQ(ReadRecord(db_, r, 1), 0);
  ASSERT_EQ(LoadOutputRecordPlugin(hooks_, nullptr, r, Named(u"Joiner")), 1);
  std::vector<std::u16string> answers;
  for (int position = 0; position <= 3; ++position) {
    std::u16string answer;
    EXPECT_EQ(CallOutputRecordPlugin(hooks_, r, position, 4, answer), 0);
    answers.push_back(answer);
  }
  EXPECT_EQ(answers, (std::vector<std::u16string>{u"", u", ", u", ", u"and "}));
  // The answer block is empty on entry to every call.
  EXPECT_EQ(folder_.LogOf("Joiner Function 1")[0].substr(folder_.LogOf("Joiner Function 1")[0].size() - 8), " answer=");
  // Unloading clears both the flag and the library handle.
  UnloadOutputRecordPlugin(hooks_);
  EXPECT_FALSE(host_->loaded);
  EXPECT_FALSE(host_->library.IsLoaded());
}

// The scripted results are 1, 0, -1. A change goes into the buffer only: r.changed stays 0 and the
// database keeps the old Title. A result of 0 leaves a freshly read buffer as it is, and -1 is
// passed back to the caller.
TEST_F(OutputPluginTest, ChangesGoIntoTheBufferAndAFailureIsReported) {
  folder_.Install("fake_recordplugin", "Plugin", "Upper");
  folder_.Script("Upper.upper2=1");
  folder_.Script("Upper.function=1,0,-1");
  AddRecords(1);
  RecordBuffer& r = db_.buffers->scratch;
  ASSERT_EQ(ReadRecord(db_, r, 1), 0);
  ASSERT_EQ(LoadOutputRecordPlugin(hooks_, nullptr, r, Named(u"Upper")), 1);
  std::u16string answer;
  EXPECT_EQ(CallOutputRecordPlugin(hooks_, r, 1, 1, answer), 0);
  EXPECT_EQ(GetFieldText(r, kFieldTitle), u"TITLE 1");
  EXPECT_EQ(r.changed, 0);  // nothing is to be saved
  EXPECT_EQ(Stored(1, kFieldTitle), u"title 1");
  ASSERT_EQ(ReadRecord(db_, r, 1), 0);
  EXPECT_EQ(CallOutputRecordPlugin(hooks_, r, 1, 1, answer), 0);  // 0: nothing changes
  EXPECT_EQ(GetFieldText(r, kFieldTitle), u"title 1");
  EXPECT_EQ(CallOutputRecordPlugin(hooks_, r, 1, 1, answer), -1);
}

// Climbing, hidden, missing and empty names return 0 before any library is touched, so the log
// stays empty. The lower-case name still loads Upper.
TEST_F(OutputPluginTest, FilterDllNamesOnlyALibraryOfTheFolder) {
  folder_.Install("fake_recordplugin", "Plugin", "Upper");
  // A library beside the folder that a climbing name would reach.
  folder_.Install("fake_recordplugin", ".", "x");
  folder_.Install("fake_recordplugin", "Plugin", ".hidden");
  AddRecords(1);
  const RecordBuffer& r = db_.buffers->scratch;
  const struct {
    std::u16string_view name;
    int result;
  } cases[] = {{u"../x", 0}, {u"Plugin/../../x", 0}, {u".hidden", 0}, {u"Missing", 0}, {u"", 0},
               {u"Upper", 1}, {u"upper", 1}};
  for (const auto& c : cases) {
    folder_.ClearLog();
    EXPECT_EQ(LoadOutputRecordPlugin(hooks_, nullptr, r, Named(c.name)), c.result) << ToUtf8(c.name);
    if (c.result == 0) {
      EXPECT_TRUE(folder_.Log().empty()) << ToUtf8(c.name);
    }
    UnloadOutputRecordPlugin(hooks_);
  }
  // Without QibDll_Function_8 nothing is loaded either: a library of another family.
  folder_.Install("fake_utility", "Plugin", "Other");
  EXPECT_EQ(LoadOutputRecordPlugin(hooks_, nullptr, r, Named(u"Other")), 0);
  EXPECT_FALSE(host_->library.IsLoaded());
}

// The command and the output load read and write the same stored option number under the library's
// name in the settings file.
TEST_F(OutputPluginTest, TheOptionNumberIsSharedBetweenCommandAndOutput) {
  folder_.Install("fake_recordplugin", "Plugin", "Upper");
  AddRecords(1);
  // The command with the box ticked stores 2 (answer 5) ...
  folder_.Script("Upper.option=5");
  context_.owner = kOwner;
  chooser_.answers.push_back({0, true, false});
  RecordBuffer saved;
  RunRecordPlugin(context_, db_, db_.buffers->edit, saved, 1, kRecordPluginOther);
  EXPECT_EQ(GetPluginDllOption(folder_.env().settingsFile, u"Upper"), 2);
  EXPECT_EQ(folder_.LogOf("Upper Option").back(), "Upper Option owner stored=0");
  // ... which the output load finds; the box of that last choice asks once.
  folder_.ClearScript();
  folder_.Script("Upper.option=7");
  const RecordBuffer& r = db_.buffers->scratch;
  // The first load passes the owner and the stored 2. The second load passes a null owner with the
  // number the first load stored, so the box is asked only once.
  ASSERT_EQ(LoadOutputRecordPlugin(hooks_, kOwner, r, Named(u"Upper")), 1);
  UnloadOutputRecordPlugin(hooks_);
  ASSERT_EQ(LoadOutputRecordPlugin(hooks_, kOwner, r, Named(u"Upper")), 1);
  UnloadOutputRecordPlugin(hooks_);
  const std::vector<std::string> options = folder_.LogOf("Upper Option");
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[1], "Upper Option owner stored=2");
  EXPECT_EQ(options[2], "Upper Option null stored=3");
  EXPECT_FALSE(memory_.setOptionsFirst);
  // And the reverse: what the output stored, the command finds.
  folder_.ClearScript();
  // The command run with an unticked box finds the 3 that the output stored.
  chooser_.answers.push_back({0, false, false});
  RunRecordPlugin(context_, db_, db_.buffers->edit, saved, 1, kRecordPluginOther);
  EXPECT_EQ(folder_.LogOf("Upper Option").back(), "Upper Option null stored=3");
}

// The tag text written to the settings file reaches the plug-in's SetTag when the library loads.
TEST_F(OutputPluginTest, PrepareHandsTheMarkersAndTheTagTable) {
  folder_.Install("fake_recordplugin", "Plugin", "Upper");
  WriteProfileString(u"TextTagString", u"Newline", u"<br>", folder_.env().settingsFile);
  AddRecords(1);
  ASSERT_EQ(LoadOutputRecordPlugin(hooks_, nullptr, db_.buffers->scratch, Named(u"Upper")), 1);
  EXPECT_EQ(folder_.LogOf("Upper SetTag"), std::vector<std::string>{"Upper SetTag 2820 <br>"});
  EXPECT_EQ(folder_.LogOf("Upper SendSeparator").size(), 1u);
  EXPECT_EQ(folder_.LogOf("Upper Category").size(), 1u);
  // Reload: the same name keeps it, another name or none unloads.
  EXPECT_EQ(ReloadOutputRecordPlugin(*host_, nullptr, db_.buffers->scratch, Named(u"Upper"), u"Upper"), 1);
  EXPECT_EQ(folder_.LogOf("Upper Category").size(), 1u);
  EXPECT_EQ(ReloadOutputRecordPlugin(*host_, nullptr, db_.buffers->scratch, Named(u""), u"Upper"), 0);
  EXPECT_FALSE(host_->loaded);
  EXPECT_EQ(ReloadOutputRecordPlugin(*host_, nullptr, db_.buffers->scratch, Named(u"Upper"), u""), 1);
}

// An export and a reference list whose format names the upper-casing plug-in.
TEST(RecordPluginOutput, ExportAndReferenceListPrintTheCorrectedTitleAndLeaveTheDatabase) {
  PluginFolder folder;
  folder.Install("fake_recordplugin", "Plugin", "Upper");
  folder.Script("Upper.upper2=1");
  auto host = std::make_shared<OutputRecordPluginHost>();
  host->env = folder.env();

  testing::CitationFixture f;
  f.outputHooks.recordPlugin = MakeOutputRecordPluginHooks(host);
  testing::UseFnum(f.Format());
  SetSlotText(f.Format().List.FilterDll, u"Upper");
  const std::vector<std::string> before = DatabaseBytes(f.db.file.main.path);
  f.Run("paper.txt", "A #3 and #1.\r\n");
  const std::string list = f.Read("paper2.txt");
  EXPECT_NE(list.find("Lee S: GAMMA."), std::string::npos) << list;
  EXPECT_NE(list.find("Smith J: ALPHA."), std::string::npos) << list;
  // After the run, the plug-in is unloaded and the three database files are unchanged: corrections
  // reach only the printed text.
  EXPECT_FALSE(host->loaded);
  EXPECT_EQ(DatabaseBytes(f.db.file.main.path), before);

  // The export of the same database to the clipboard.
  ScriptedClipboard clipboard;
  ExportState state;
  InitExportLayout(state);
  BeginExport(state, f.Format());
  ExportContext context;
  context.database = &f.db;
  context.formats = f.formats.get();
  context.folders = &f.folders;
  context.outputHooks = &f.outputHooks;
  EXPECT_GT(ExportRecords(context, state, ExportChoices{kExportFormatted, kTargetAll, true, false}), 0);
  EXPECT_NE(clipboard.content.text.find(u"ALPHA"), std::u16string::npos) << ToUtf8(clipboard.content.text);
  EXPECT_NE(clipboard.content.text.find(u"GAMMA"), std::u16string::npos);
  // The original mixed-case Title must be absent, which shows that every copy was corrected.
  EXPECT_EQ(clipboard.content.text.find(u"Alpha"), std::u16string::npos);
  EXPECT_FALSE(host->loaded);
  EXPECT_EQ(DatabaseBytes(f.db.file.main.path), before);
}

// A plug-in that fails: every writer of a reference list shows message 273 once
// and calls it no more in that run.
TEST(RecordPluginOutput, AFailingPluginIsReportedOnceAndNotCalledAgain) {
  // The same failing plug-in is run once for a plain-text paper and once for an RTF paper.
  const std::string head =
      "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\froman\\fcharset0 Times;}}\\pard\\plain ";
  const struct {
    const char* paper;
    std::string text;
  } cases[] = {{"paper.txt", "A #3 and #1, #2.\r\n"}, {"paper.rtf", head + "See [#3], [#1], [#2]\\par}"}};
  for (const auto& c : cases) {
    testing::CitationFixture f;
    testing::UseFnum(f.Format());
    // The font dialog hook returns 1 without showing anything, so the RTF run can continue.
    f.hooks.outputFonts = [](WindowHandle, OutputFontDialogData&) { return 1; };
    int calls = 0, unloads = 0;
    // These fake hooks load successfully, fail on every call and count the calls and the unloads.
    f.outputHooks.recordPlugin.load = [](WindowHandle, const RecordBuffer&, const OutputFormat&) { return 1; };
    f.outputHooks.recordPlugin.call = [&calls](RecordBuffer&, int, int, std::u16string&) { return ++calls, -1; };
    f.outputHooks.recordPlugin.unload = [&unloads] { ++unloads; };
    f.Run(c.paper, c.text);
    // The first failure shows message 273 and stops further calls, so there is exactly one call
    // and one message. The plug-in is unloaded at least once.
    EXPECT_EQ(calls, 1) << c.paper;
    EXPECT_GE(unloads, 1) << c.paper;
    const std::vector<std::u16string> shown = f.Messages();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), testing::MessageText(kMsgUnsuitablePlugin)), 1) << c.paper;
  }
}

}  // namespace
}  // namespace qib
