// The multi-file search and the record difference between databases served in
// this process, and against scripted peers that are slow, silent or large.
#include <gtest/gtest.h>

#include <fstream>

#include "core/messageids.h"
#include "core/messages.h"
#include "platform/progress.h"
#include "platform/scripted_hooks.h"
#include "retrieval/multifile.h"
#include "storage/keyindex.h"
#include "tests/retrieval/dde_fixture.h"
#include "tests/retrieval/fake_peer.h"

namespace qib {
namespace {

using fixture::Served;

// Record numbers from 1 to recordTotal whose mark word has the bit set.
std::vector<int> Marked(DatabaseState& db, uint16_t bit) {
  std::vector<int> records;
  for (int n = 1; n <= db.list.recordTotal; ++n) {
    if (db.list.marks[static_cast<std::size_t>(n)] & bit) records.push_back(n);
  }
  return records;
}

// A difference dialog that sets the mode and confirms. It counts how often it is shown when a
// counter is passed.
RecordDiffDialog Choose(int mode, int* shown = nullptr) {
  return [mode, shown](WindowHandle, int& m) {
    if (shown) ++*shown;
    m = mode;
    return true;
  };
}

// Two databases, A and B, served in this process. Compare runs from A with a new buffer each call,
// so no record read by an earlier call is left in it.
class Difference : public ::testing::Test {
 protected:
  int Compare(int mode) {
    buffer_ = std::make_unique<RecordBuffer>();
    return CompareWithOtherDatabase(nullptr, a_.db.state(), *buffer_, a_.memory.access, state_, Choose(mode), env_,
                                    &a_.server);
  }
  // Declared before a_ and b_, so it is built before them and destroyed after them.
  IpcTestRuntime runtime_;
  Served a_{fixture::RecordsA(), "A"};
  Served b_{fixture::RecordsB(), "B"};
  RecordDiffState state_;
  MultiFileEnvironment env_;
  std::unique_ptr<RecordBuffer> buffer_;
  ScriptedMessageBox boxes_;
  ScriptedProgress progress_;
};

TEST_F(Difference, AbsentMarksTheRecordsOnlyHere) {
  ASSERT_TRUE(a_.started && b_.started);
  EXPECT_EQ(Compare(kDiffAbsent), 1);
  // Absent mode marks, with bit 1, only record 3, the one A has and B lacks. The request is then
  // recorded as a difference search with one hit.
  EXPECT_EQ(Marked(a_.db.state(), 1), std::vector<int>{3});
  EXPECT_EQ(a_.memory.request.target, kSearchTargetDifference);
  EXPECT_EQ(a_.memory.request.hits, 1);
  EXPECT_EQ(std::u16string(a_.memory.request.text), u"B に存在しないレコード");
  EXPECT_TRUE(boxes_.calls().empty());
  ASSERT_FALSE(progress_.calls().empty());
  EXPECT_EQ(progress_.calls()[0].text, LoadMessageText(kMsgCheckingDifference));
  // The last progress call is the window's close. The one before it is the final percentage.
  EXPECT_EQ(progress_.calls()[progress_.calls().size() - 2].text, u"100%");
}

// Present mode returns the count of shared records, 2. state_ keeps the chosen mode.
TEST_F(Difference, PresentMarksTheSharedRecords) {
  EXPECT_EQ(Compare(kDiffPresent), 2);
  EXPECT_EQ(Marked(a_.db.state(), 1), (std::vector<int>{1, 2}));
  EXPECT_EQ(std::u16string(a_.memory.request.text), u"B と重複するレコード");
  EXPECT_EQ(state_.mode, kDiffPresent);
}

TEST_F(Difference, NothingFoundTellsWhy) {
  // B against A: present mode finds A's two; absent mode finds B's third only.
  auto buffer = std::make_unique<RecordBuffer>();
  // B is compared with no server argument passed.
  fixture::SearchMemory m;
  RecordDiffState st;
  DatabaseState& db = b_.db.state();
  // Remove B's own record from the list so everything left is in A.
  db.list.order[3] = 0;
  db.list.listLength = 2;
  EXPECT_EQ(CompareWithOtherDatabase(nullptr, db, *buffer, m.access, st, Choose(kDiffAbsent), env_), 0);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text, u"A のレコード全て現在のファイルにあります");
}

// Each case changes one thing about B that makes the comparison stop with -1, one message box and
// no marks. The loop puts B back after each case.
TEST_F(Difference, PartnerStatesThatStopIt) {
  struct Case {
    const char* what;
    std::function<void()> change;
    int message;
  };
  const Case cases[] = {
      {"partial file", [&] { b_.db.state().file.stateFlags |= kDbPartialMode; }, kMsgDifferenceNotPartial},
      {"key length 26", [&] { GetDatabaseIndex(b_.db.state().file.index)->keyLength = 26; }, kMsgIndexStatesDiffer},
      {"no UID keys here", [&] { GetDatabaseIndex(b_.db.state().file.index)->indexFlags |= kIndexUidFirst; },
       kMsgIndexStatesDiffer},
  };
  for (const Case& c : cases) {
    IndexFile* index = GetDatabaseIndex(b_.db.state().file.index);
    // Saved before the change so the loop can restore them whatever the case changed.
    const int flags = index->indexFlags, keyLength = index->keyLength;
    c.change();
    boxes_.ClearCalls();
    EXPECT_EQ(Compare(kDiffAbsent), -1) << c.what;
    ASSERT_EQ(boxes_.calls().size(), 1u) << c.what;
    EXPECT_EQ(boxes_.calls()[0].text, LoadMessageText(c.message)) << c.what;
    EXPECT_TRUE(Marked(a_.db.state(), 1).empty());
    // All three are reset every time, so the next case starts from B's original state.
    b_.db.state().file.stateFlags &= ~kDbPartialMode;
    index->indexFlags = flags;
    index->keyLength = keyLength;
  }
}

// A cancelled mode dialog returns -1 before any progress window or message appears. The dialog is
// shown once.
TEST_F(Difference, CancelOpensNoProgressWindow) {
  auto buffer = std::make_unique<RecordBuffer>();
  int shown = 0;
  auto cancel = [&](WindowHandle, int&) {
    ++shown;
    return false;
  };
  EXPECT_EQ(CompareWithOtherDatabase(nullptr, a_.db.state(), *buffer, a_.memory.access, state_, cancel, env_), -1);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(progress_.calls().empty());
  EXPECT_TRUE(boxes_.calls().empty());
}

// With a third database C served, the comparison is refused. Once C is gone and B is stopped, it
// is refused again for lack of a partner. The comparison runs only with exactly one other
// database.
TEST_F(Difference, NumberOfPartners) {
  {
    Served c{fixture::RecordsB(), "C"};
    EXPECT_EQ(Compare(kDiffAbsent), -1);
    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_EQ(boxes_.calls()[0].text, LoadMessageText(kMsgTooManyDatabasesOpen));
  }
  b_.server.Stop();
  boxes_.ClearCalls();
  EXPECT_EQ(Compare(kDiffAbsent), -1);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text, LoadMessageText(kMsgNoDifferencePartner));
}

TEST_F(Difference, SameTitleAsOnlyPartnerIsSkippedSilently) {
  b_.server.Stop();
  // The only other database carries the title "A", the same as the current one. The comparison
  // returns -1 without a message.
  Served other{fixture::RecordsB(), "A"};
  EXPECT_EQ(Compare(kDiffAbsent), -1);
  EXPECT_TRUE(boxes_.calls().empty());
}

// The index check is made on the current database A, before any partner is asked.
TEST_F(Difference, IndexWithoutDuplicateKeysIsRefused) {
  GetDatabaseIndex(a_.db.state().file.index)->indexFlags &= ~kIndexVerify;
  EXPECT_EQ(Compare(kDiffAbsent), -1);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text, LoadMessageText(kMsgDifferenceNeedsIndex));
}

// A peer that replies only to the RecordDiff item and stays silent on every later request.
TEST_F(Difference, SilentPartnerEndsItWithoutAVerdict) {
  b_.server.Stop();
  fixture::FakePeer silent("QibUni_Server.1", [](const std::u16string& item) -> std::optional<std::vector<uint8_t>> {
    if (item == u"RecordDiff") return DdeTextReply(u"RAKSNMB");
    return std::nullopt;
  });
  EXPECT_EQ(Compare(kDiffAbsent), -1);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text, LoadMessageText(kMsgCannotForceRead));
  EXPECT_TRUE(Marked(a_.db.state(), 1).empty());
  // No search is recorded when the peer goes silent.
  EXPECT_EQ(a_.memory.request.count, 0);
}

TEST_F(Difference, PartnerGoneAfterOneReplyEndsIt) {
  b_.server.Stop();
  fixture::FakePeer gone("QibUni_Server.1", [](const std::u16string& item) -> std::optional<std::vector<uint8_t>> {
    return DdeTextReply(item == u"RecordDiff" ? u"RAKSNMB" : u"X");
  });
  // The peer answers twice and then closes, so the walk loses its partner midway. It still ends
  // with -1, the same message and no marks.
  gone.closeAfter = 2;  // the RecordDiff of the list walk and one "!" answer
  EXPECT_EQ(Compare(kDiffAbsent), -1);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text, LoadMessageText(kMsgCannotForceRead));
  EXPECT_TRUE(Marked(a_.db.state(), 1).empty());
}

// ---- Multi-file search ----

class MultiFile : public ::testing::Test {
 protected:
  // Writes a settings file that holds only the DDE time-out, with CRLF line ends, and points env_
  // to it. The ofstream is a temporary, so the file is flushed and closed before the next
  // statement.
  void SetTimeOut(int seconds) {
    settings_ = runtime_.runtime() + "/Qib.ini";
    std::ofstream(settings_) << "[QibDataFile]\r\nDDETimeOut=" << seconds << "\r\n";
    env_.settingsFile = FromUtf8(settings_);
  }
  // ask fills in the query and confirms. showResult copies the rows and the description into the
  // fixture. text is captured by value because the dialogs outlive this call.
  MultiFileFindDialogs Dialogs(std::u16string text, bool allFields = true) {
    MultiFileFindDialogs d;
    d.ask = [=](WindowHandle, MultiFileFindQuery& q) {
      q.text = text;
      q.allFields = allFields;
      return true;
    };
    d.showResult = [this](WindowHandle, const std::vector<MultiFindResultEntry>& rows, std::u16string_view desc) {
      shownRows_ = rows;
      description_ = desc;
    };
    return d;
  }
  IpcTestRuntime runtime_;
  std::string settings_;
  MultiFileEnvironment env_;
  std::vector<int> timeOuts_;
  std::vector<MultiFindResultEntry> shownRows_;
  std::u16string description_;
  ScriptedMessageBox boxes_;
};

TEST_F(MultiFile, EveryInstanceSearchesItsOwnRecords) {
  Served a{fixture::RecordsA(), "A"};
  Served b{fixture::RecordsB(), "B"};
  SetTimeOut(12);
  std::vector<bool> enabled;
  // The callback records each call: false once before the run and true once after it.
  env_.enableMainWindows = [&](bool on) { enabled.push_back(on); };
  EXPECT_EQ(RunMultiFileFind(nullptr, a.memory.access, Dialogs(u"gene"), env_), 2);
  // Both databases are searched, each over its own records, with one hit each. The rows come in
  // the order A, then B.
  EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
  ASSERT_EQ(shownRows_.size(), 2u);
  EXPECT_EQ(shownRows_[0].path, a.db.state().file.main.path);
  EXPECT_EQ(shownRows_[0].hits, 1);
  EXPECT_EQ(shownRows_[1].path, b.db.state().file.main.path);
  EXPECT_EQ(shownRows_[1].hits, 1);
  EXPECT_EQ(shownRows_[1].partial, 0);
  // Each instance remembers the search as its own.
  EXPECT_EQ(a.memory.request.count, 1);
  EXPECT_EQ(b.memory.request.count, 1);
  EXPECT_EQ(description_, u"All:gene");
  // An expression search with the chosen field, and a failing one.
  EXPECT_EQ(RunMultiFileFind(nullptr, a.memory.access, Dialogs(u"T:\"x", false), env_), 2);
  EXPECT_EQ(shownRows_[0].hits, kRemoteSearchFailed);
  EXPECT_EQ(a.memory.request.count, 1);
}

// While the ask or result dialog is open, a direct request to A's own server gets the reply the
// test expects, "R32767". The run's own search is still answered with one hit.
TEST_F(MultiFile, RemoteSearchesWaitWhileItsDialogsAreUp) {
  Served a{fixture::RecordsA(), "A"};
  Served b{fixture::RecordsB(), "B"};
  MultiFileFindDialogs d = Dialogs(u"gene");
  std::u16string duringAsk, duringResult;
  auto ask = d.ask;
  d.ask = [&](WindowHandle o, MultiFileFindQuery& q) {
    duringAsk = DdeReplyText(*a.server.Answer(kDdeTopicMultiFile, kDdeFormatText, u"A0A000gene")).substr(0, 6);
    return ask(o, q);
  };
  d.showResult = [&](WindowHandle, const std::vector<MultiFindResultEntry>& rows, std::u16string_view) {
    shownRows_ = rows;
    duringResult = DdeReplyText(*a.server.Answer(kDdeTopicMultiFile, kDdeFormatText, u"A0A000gene")).substr(0, 6);
  };
  EXPECT_EQ(RunMultiFileFind(nullptr, a.memory.access, d, env_), 2);
  EXPECT_EQ(duringAsk, u"R32767");
  EXPECT_EQ(duringResult, u"R32767");
  EXPECT_EQ(shownRows_[0].hits, 1);  // its own search was answered
  EXPECT_EQ(a.memory.request.count, 1);
}

// With no other database, the run shows kMsgNoOtherDatabases. With B present but empty text, the
// run returns -1 and B records no search.
TEST_F(MultiFile, AloneOrCancelledSendsNothing) {
  Served a{fixture::RecordsA(), "A"};
  EXPECT_EQ(RunMultiFileFind(nullptr, a.memory.access, Dialogs(u"gene"), env_), -1);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text, LoadMessageText(kMsgNoOtherDatabases));
  Served b{fixture::RecordsB(), "B"};
  EXPECT_EQ(RunMultiFileFind(nullptr, a.memory.access, Dialogs(u""), env_), -1);
  EXPECT_EQ(b.memory.request.count, 0);
}

// With choice {2, 7}, case-sensitive set and allFields false, "x" becomes "T7I010x". With
// allFields true and a 70-unit text, the command keeps only 59 of the 'a's after "T7A010".
TEST_F(MultiFile, CommandText) {
  SearchRequest saved;
  SearchFieldChoice choice{2, 7};
  saved.caseSensitive = 1;
  MultiFileFindQuery q{&saved, &choice, false, u"x"};
  EXPECT_EQ(MakeMultiFileFindCommand(q), u"T7I010x");
  q.allFields = true;
  q.text = std::u16string(70, u'a');
  EXPECT_EQ(MakeMultiFileFindCommand(q), u"T7A010" + std::u16string(59, u'a'));
  // 25000 records give an estimate of 31 seconds. An empty database still gives 1.
  EXPECT_EQ(EstimateMultiFileSeconds(25000), 31);
  EXPECT_EQ(EstimateMultiFileSeconds(0), 1);
}

// The peer reports its record count but never answers the search. Its row is shown with the path
// "Time out" and 0 hits.
TEST_F(MultiFile, SilentPeerGivesTheTimeOutRow) {
  Served a{fixture::RecordsA(), "A"};
  SetTimeOut(6);
  fixture::FakePeer silent("QibUni_Server.1", [](const std::u16string& item) -> std::optional<std::vector<uint8_t>> {
    if (item == u"MultiFileRecNumber") return DdeTextReply(u"   10/x/Silent.qib");
    return std::nullopt;
  });
  EXPECT_EQ(RunMultiFileFind(nullptr, a.memory.access, Dialogs(u"gene"), env_), 2);
  ASSERT_EQ(shownRows_.size(), 2u);
  // The row order is not fixed, so the time-out row is found by its path.
  const MultiFindResultEntry& row = shownRows_[0].path == u"Time out" ? shownRows_[0] : shownRows_[1];
  EXPECT_EQ(row.path, u"Time out");
  EXPECT_EQ(row.hits, 0);
}

// The peer reports 25000 records against a 12-second setting. This brings one kMsgExtendTimeOut
// question, and the Yes answer raises both time-outs to 48.
TEST_F(MultiFile, LargeDatabaseAsksToWaitLonger) {
  Served a{fixture::RecordsA(), "A"};
  SetTimeOut(12);
  // Collects the time-out used for each peer.
  env_.timeOuts = &timeOuts_;
  fixture::FakePeer large("QibUni_Server.1", [](const std::u16string& item) -> std::optional<std::vector<uint8_t>> {
    if (item == u"MultiFileRecNumber") return DdeTextReply(u"25000/x/Large.qib");
    return DdeTextReply(u"R    7/x/Large.qib");
  });
  // The answer is queued before the run that asks the question.
  boxes_.Answer(kIdYes);
  EXPECT_EQ(RunMultiFileFind(nullptr, a.memory.access, Dialogs(u"gene"), env_), 2);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text, LoadMessageText(kMsgExtendTimeOut));
  // The large one is asked first (its name sorts first); Yes holds for the rest.
  EXPECT_EQ(timeOuts_, (std::vector<int>{48, 48}));
  EXPECT_EQ(shownRows_[0].hits, 7);
  // The path comes from the peer's reply after the hit count.
  EXPECT_EQ(shownRows_[0].path, u"/x/Large.qib");
  // No keeps the setting.
  timeOuts_.clear();
  boxes_.Answer(kIdNo);
  RunMultiFileFind(nullptr, a.memory.access, Dialogs(u"gene"), env_);
  // With No, both peers keep the 12 seconds from the settings file.
  EXPECT_EQ(timeOuts_, (std::vector<int>{12, 12}));
}

}  // namespace
}  // namespace qib
