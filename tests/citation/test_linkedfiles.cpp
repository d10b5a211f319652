// Papers that cite records of other databases: the table of cited databases
// reaches them through instances serving them (here: services of this process
// over real sockets), starts an instance for a database nobody serves, and
// refuses titles that are not plain file titles.
#include <gtest/gtest.h>

#include <fstream>

#include "citation/citationmarks.h"
#include "platform/spawn.h"
#include "retrieval/ddeservice.h"
#include "tests/citation/citation_fixture.h"
#include "tests/platform/ipc_test_env.h"

namespace qib {
namespace {

using testing::CitationFixture;
using testing::LogHeader;
using testing::MessageText;

// Another database in the paper's folder with a service of its own.
struct OtherDatabase {
  // Records are added in the order given, so the first is cited as #1 and the second as #2, as the
  // expected lists below show.
  OtherDatabase(const testing::TempDir& dir, const std::string& name, std::initializer_list<testing::Fields> records = {}) {
    testing::Create(db, dir, name, testing::Options());
    for (const testing::Fields& r : records) testing::Add(db, r);
  }
  // The server gets the database as its context before it starts. A failed Start ends the calling
  // test through the ASSERT.
  void Serve() {
    server.SetContext(&db);
    ASSERT_EQ(server.Start(), 0);
  }
  // db is declared before server, so server is destroyed first and never outlives the database it
  // serves.
  DatabaseState db;
  DdeServer server;
};

const testing::Fields kOtherRecord1 = {{kFieldAuthors, u"Other A"}, {kFieldTitle, u"Zeta"},
                                       {kFieldSource, u"J X 1:1-2"}, {kFieldYear, u"2010"}};
const testing::Fields kOtherRecord2 = {{kFieldAuthors, u"Other B"}, {kFieldTitle, u"Eta"},
                                       {kFieldSource, u"J Y 2:3-4"}, {kFieldYear, u"2011"}};

// The members are built in declaration order and torn down in reverse, so runtime_ exists before
// f_ and launcher_ and outlives both. launcher_ records every launch request, which is why the
// tests can check that nothing was started.
class LinkedFiles : public ::testing::Test {
 protected:
  IpcTestRuntime runtime_;
  CitationFixture f_;
  ScriptedLauncher launcher_;
};

// The own title matches the open database in any letter case. It needs no launch and no service.
TEST_F(LinkedFiles, OwnTitleIsSlotZeroWithoutAConnection) {
  testing::UseFnum(f_.Format());
  f_.Run("paper.txt", "See [<qdb>#1].\r\n");
  EXPECT_TRUE(f_.Read("paper2.txt").starts_with("See [1].\r\n")) << f_.Read("paper2.txt");
  EXPECT_TRUE(launcher_.calls().empty());
  EXPECT_TRUE(ListIpcServices().empty());
}

TEST_F(LinkedFiles, RecordOfAServedDatabaseIsListed) {
  OtherDatabase other(f_.dir, "Other", {kOtherRecord1, kOtherRecord2});
  other.Serve();
  testing::UseFnum(f_.Format());
  f_.Run("paper.txt", "See #1 and [<Other>#2].\r\n");
  EXPECT_EQ(f_.Read("paper2.txt"),
            "See [1] and [2].\r\n\r\n\r\n\r\nREFERENCES\r\n1. Smith J: Alpha. J Biol 12:1-5,1990\r\n"
            "2. Other B: Eta. J Y 2:3-4,2011\r\n")
      << f_.Read("paper2.txt");
  const std::string log = f_.Read("paper2.log");
  // The log lists the own database first, then the other one, in the order of their slots.
  EXPECT_NE(log.find("[data files]\r\nQdb\r\nOther\r\n"), std::string::npos) << log;
  EXPECT_TRUE(launcher_.calls().empty());
  EXPECT_EQ(f_.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}));
}

TEST_F(LinkedFiles, RecordDeletedInTheOtherDatabaseIsNotInTheList) {
  OtherDatabase other(f_.dir, "Other", {kOtherRecord1, kOtherRecord2});
  // positions[2] is the record cited as #2 below, as "[record 2 deleted]" shows. It is deleted
  // before Serve, so the served database already lacks it.
  ASSERT_EQ(DeleteRecord(nullptr, other.db, other.db.list.positions[2]), 0);
  other.Serve();
  testing::UseFnum(f_.Format());
  f_.Run("paper.txt", "See [<Other>#2] and [<Other>#1].\r\n");
  EXPECT_TRUE(f_.Read("paper2.txt").starts_with("See [record 2 deleted] and [1].\r\n")) << f_.Read("paper2.txt");
}

TEST_F(LinkedFiles, SixteenthDatabaseIsRefused) {
  std::vector<std::unique_ptr<OtherDatabase>> others;
  std::string paper = "A";
  // Sixteen other titles plus the paper's own database make seventeen, one more than the limit the
  // message names.
  for (int i = 1; i <= 16; ++i) {
    const std::string name = "O" + std::to_string(i);
    others.push_back(std::make_unique<OtherDatabase>(f_.dir, name, std::initializer_list<testing::Fields>{kOtherRecord1}));
    others.back()->Serve();
    paper += " [<" + name + ">#1]";
  }
  testing::UseFnum(f_.Format());
  f_.Run("paper.txt", paper + "\r\n");
  // The pass stops there, with that message alone.
  ASSERT_EQ(f_.Messages().size(), 1u);
  EXPECT_EQ(f_.Messages()[0], u"読み込みファイル数が上限の 16個を越えました");
}

TEST_F(LinkedFiles, UnreachableTitlesStartNothing) {
  // Other.qib: missing, empty, or not a database; and titles that are no plain title.
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string mark;
  };
  // The first three cases leave Other.qib unusable. The last four are titles with a parent folder,
  // a wildcard, a question mark or a folder part. Each case expects exactly one message and no
  // launch.
  const Case cases[] = {
      {"missing", [] {}, "<Other>"},
      {"empty", [&] { testing::WriteBytes(f_.dir.Native("Other.qib"), ""); }, "<Other>"},
      {"no database", [&] { testing::WriteBytes(f_.dir.Native("Other.qib"), std::string(4096, 'x')); }, "<Other>"},
      {"a parent folder", [] {}, "<../Other>"},
      {"a wildcard", [] {}, "<*>"},
      {"a question mark", [] {}, "<Qd?>"},
      {"a folder", [] {}, "<a/b>"},
  };
  // k gives each run its own paper name, paper1.txt to paper7.txt.
  int k = 0;
  for (const Case& c : cases) {
    c.make();
    // Clearing the boxes leaves Messages() with this run's messages only.
    f_.boxes.ClearCalls();
    testing::UseFnum(f_.Format());
    f_.Run("paper" + std::to_string(++k) + ".txt", "See [" + c.mark + "#1].\r\n");
    ASSERT_EQ(f_.Messages().size(), 1u) << c.what;
    // The substring drops the angle brackets, so "<../Other>" is named as "../Other".
    EXPECT_EQ(f_.Messages()[0], testing::Formatted(kMsgCannotUseDatabase, FromUtf8(c.mark.substr(1, c.mark.size() - 2))))
        << c.what;
    EXPECT_TRUE(launcher_.calls().empty()) << c.what;
    // The error_code form keeps the cases with no Other.qib from throwing, and each case starts
    // without the file.
    std::error_code ec;
    std::filesystem::remove(f_.dir.Native("Other.qib"), ec);
  }
}

// The mark writes "other" in lower case, but the launch request must name the file Other.qib.
TEST_F(LinkedFiles, InstanceIsStartedForADatabaseNobodyServes) {
  OtherDatabase other(f_.dir, "Other", {kOtherRecord1, kOtherRecord2});
  // The launcher "starts" the instance: the database begins to be served.
  SetLauncherHook([&](const LaunchRequest& request) {
    EXPECT_EQ(request.kind, LaunchRequest::Kind::kInstance);
    EXPECT_EQ(request.target, f_.dir.File("Other.qib"));
    other.Serve();
    return kSpawnOk;
  });
  testing::UseFnum(f_.Format());
  f_.Run("paper.txt", "See [<other>#1].\r\n");
  EXPECT_TRUE(f_.Read("paper2.txt").starts_with("See [1].\r\n\r\n\r\n\r\nREFERENCES\r\n1. Other A: Zeta."))
      << f_.Read("paper2.txt");
  // A second run finds it served: nothing is started.
  int starts = 0;
  // This hook only counts calls, so any launch on the second run shows up in starts.
  SetLauncherHook([&](const LaunchRequest&) {
    ++starts;
    return kSpawnOk;
  });
  f_.Run("paper.txt", "See [<other>#1].\r\n");
  EXPECT_EQ(starts, 0);
}

TEST_F(LinkedFiles, StartedInstanceThatNeverServesIsUnreachable) {
  OtherDatabase other(f_.dir, "Other", {kOtherRecord1});
  // A 200 ms wait keeps the test short. The old value is restored before the ASSERTs, so a failed
  // check cannot leave the short wait in force.
  const int previous = SetLinkedFileWaitMs(200);
  testing::UseFnum(f_.Format());
  f_.Run("paper.txt", "See [<Other>#1].\r\n");
  SetLinkedFileWaitMs(previous);
  ASSERT_EQ(launcher_.calls().size(), 1u);
  EXPECT_EQ(launcher_.calls()[0].target, f_.dir.File("Other.qib"));
  ASSERT_EQ(f_.Messages().size(), 1u);
  EXPECT_EQ(f_.Messages()[0], testing::Formatted(kMsgCannotUseDatabase, u"Other"));
}

TEST_F(LinkedFiles, TableSlots) {
  LinkedFileTable table;
  // The call returns the open database's record total and binds this table as the current one.
  EXPECT_EQ(InitLinkedFileTable(f_.db, table), f_.db.list.recordTotal);
  EXPECT_EQ(GetBoundLinkedFileTable(), &table);
  OtherDatabase other(f_.dir, "Other", {kOtherRecord1, kOtherRecord2});
  other.Serve();
  // The own title is slot 0 in any case. "other" and "OTHER" share slot 1, so no third slot is
  // made.
  EXPECT_EQ(OpenLinkedFile(nullptr, table, u"QDB"), 0);
  EXPECT_EQ(OpenLinkedFile(nullptr, table, u"other"), 1);
  EXPECT_EQ(OpenLinkedFile(nullptr, table, u"OTHER"), 1);
  // Index -1 returns the number of slots, 2 here. The name it writes goes into a throwaway string.
  EXPECT_EQ(GetLinkedFileName(table, *std::make_unique<std::u16string>(), -1), 2);
  std::u16string name;
  // The stored title keeps the spelling from the first open, "other", not the later "OTHER".
  EXPECT_EQ(GetLinkedFileName(table, name, 2), 0);
  EXPECT_EQ(name, u"other");
  EXPECT_EQ(GetLinkedFileRecordCount(table, f_.db.list, 1), 2);
  // Slot 1 holds two records, so number 2 maps to 2 and number 3 maps to 0.
  EXPECT_EQ(MapCitationNumber(table, f_.db.list, 1, 2), 2);
  EXPECT_EQ(MapCitationNumber(table, f_.db.list, 1, 3), 0);
  auto buffer = std::make_unique<RecordBuffer>();
  // The slot sits in the high bits and the record in the low 16 bits: (1 << 16) | 2 = 65538 is
  // record 2 of slot 1, which is "Eta".
  EXPECT_EQ(ReadCitedRecord(nullptr, f_.db, &table, *buffer, (1 << 16) | 2), 0);
  EXPECT_EQ(GetFieldText(*buffer, kFieldTitle), u"Eta");
  // The other instance goes away: reading fails with message 279, as does the
  // check of a number.
  other.server.Stop();
  // With the server stopped, the number check gives -1, unlike the 0 returned for a number out of
  // range.
  EXPECT_EQ(MapCitationNumber(table, f_.db.list, 1, 1), -1);
  f_.boxes.ClearCalls();
  EXPECT_EQ(ReadCitedRecord(nullptr, f_.db, &table, *buffer, (1 << 16) | 1), -1);
  EXPECT_EQ(f_.Messages(), (std::vector<std::u16string>{MessageText(kMsgCannotForceRead)}));
  // Disconnecting clears the conversation kept for slot 1.
  DisconnectLinkedFiles(table);
  EXPECT_FALSE(table.conversations[1]);
}

}  // namespace
}  // namespace qib
