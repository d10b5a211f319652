// Starting programs without a shell, the file:// URL of a path, the launcher's
// refusals, the opener's exit status, and the scripted screen and key modifiers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/keymodifiers.h"
#include "platform/screen.h"
#include "platform/spawn.h"
#include "tests/platform/fake_opener.h"
#include "tests/platform/processes.h"
#include "tests/platform/temp_folder.h"

namespace qib {
namespace {

TEST(Spawn, ProgramsStartWithoutAShell) {
  EXPECT_EQ(SpawnProgram("/bin/true", {}), kSpawnOk);
  EXPECT_EQ(SpawnProgram("true", {"; rm -rf /nonexistent"}), kSpawnOk);  // one argument, never parsed
  EXPECT_EQ(SpawnProgram("/nonexistent/program", {}), kSpawnFailed);
  EXPECT_FALSE(RunningProgramPath().empty());
}

TEST(Spawn, FileUrlEncodesEveryOtherByte) {
  EXPECT_EQ(FileUrl("/home/u/Qib.html"), "file:///home/u/Qib.html");
  EXPECT_EQ(FileUrl("/a b/#x?.txt"), "file:///a%20b/%23x%3F.txt");
  EXPECT_EQ(FileUrl("/\xE6\x97\xA5.html"), "file:///%E6%97%A5.html");
}

TEST(Spawn, LauncherRefusesWhatItCannotOpen) {
  EXPECT_EQ(OpenDocument(u"relative/Qib.html"), kLaunchNotFound);
  EXPECT_EQ(OpenDocument(u"/nonexistent/Qib.html"), kLaunchNotFound);
  EXPECT_EQ(OpenUrl(u"ftp://example.org/"), kSpawnFailed);
  EXPECT_EQ(OpenUrl(u"javascript:alert(1)"), kSpawnFailed);
  ScriptedLauncher launcher;
  EXPECT_EQ(StartInstance(u"/d/Lib.qib"), kSpawnOk);
  EXPECT_EQ(OpenUrl(u"https://example.org/"), kSpawnOk);
  ASSERT_EQ(launcher.calls().size(), 2u);
  EXPECT_EQ(launcher.calls()[0].kind, LaunchRequest::Kind::kInstance);
  EXPECT_EQ(launcher.calls()[1].target, u"https://example.org/");
}

// Reaps started programs until none runs (a few seconds at most); false when some
// still run then.
bool AwaitProgramEnds() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReapEndedPrograms() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The opener is never waited for: a missing one fails at the start, and the exit
// status of a started one reaches its end handler when it has ended, also when it
// outlives the call by a second.
TEST(Spawn, OpenersThatFailOrAreMissingReportFailure) {
  TempFolder dir;
  const std::u16string page = dir.Write("page 1.html", "<p>");
  enum Report { kNone, kSucceeded, kFailed };
  const struct {
    int status;
    int linger;
    int started;
    Report report;
  } cases[] = {
      {0, 0, kSpawnOk, kSucceeded},
      {3, 0, kSpawnOk, kFailed},
      {4, 0, kSpawnOk, kFailed},
      {testing::FakeOpener::kNoOpener, 0, kSpawnFailed, kNone},
      {3, 1, kSpawnOk, kFailed},  // still running when the call returns
      {0, 1, kSpawnOk, kSucceeded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.status << " after " << c.linger << " s");
    testing::FakeOpener opener(c.status, c.linger);
    std::vector<Report> reports;
    auto note = [&reports](bool succeeded) { reports.push_back(succeeded ? kSucceeded : kFailed); };
    EXPECT_EQ(OpenDocument(page, note), c.started);
    EXPECT_EQ(OpenUrl(u"https://example.org/a?b", note), c.started);
    if (c.linger > 0) {
      // The calls came back while both openers still run, and nothing is reported yet.
      EXPECT_EQ(ReapEndedPrograms(), 2);
      EXPECT_TRUE(reports.empty());
    }
    ASSERT_TRUE(AwaitProgramEnds());
    const std::vector<Report> expected =
        c.report == kNone ? std::vector<Report>{} : std::vector<Report>{c.report, c.report};
    EXPECT_EQ(reports, expected);
    if (c.started == kSpawnOk) {
      std::vector<std::string> arguments = opener.arguments();
      std::sort(arguments.begin(), arguments.end());
      EXPECT_EQ(arguments, (std::vector<std::string>{FileUrl(dir.native() + "/page 1.html"), "https://example.org/a?b"}));
    }
  }
}

// A program that ends is reaped at the latest by the next start, and one whose
// end nobody asks about ends without a report: no zombie stays.
TEST(Spawn, EndedProgramsAreReapedWithTheirStatus) {
  std::vector<bool> ends;
  auto note = [&ends](bool succeeded) { ends.push_back(succeeded); };
  ASSERT_EQ(SpawnProgram("/bin/sh", {"-c", "exit 0"}, note), kSpawnOk);
  ASSERT_EQ(SpawnProgram("/bin/sh", {"-c", "exit 7"}, note), kSpawnOk);
  ASSERT_EQ(SpawnProgram("/bin/sh", {"-c", "kill -KILL $$"}, note), kSpawnOk);
  ASSERT_EQ(SpawnProgram("/bin/true", {}), kSpawnOk);
  ASSERT_TRUE(AwaitProgramEnds());
  std::sort(ends.begin(), ends.end());
  EXPECT_EQ(ends, (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(testing::ChildProcesses().empty());
  EXPECT_EQ(ReapProgram(::getpid()), -1);  // never started here
}

// An opener test leaves nothing behind: the opener's lingering sleep is ended
// with the fake opener, and the opener itself is reaped.
TEST(Spawn, AnOpenerLeavesNothingRunningWhenItGoes) {
  std::string entry;
  {
    testing::FakeOpener opener(0, 30);
    entry = opener.environmentEntry();
    ASSERT_EQ(OpenUrl(u"https://example.org/"), kSpawnOk);
    // The opener and its sleep both run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (testing::ProcessesWithEnvironment(entry).size() < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(testing::ProcessesWithEnvironment(entry).size(), 2u);
  }
  EXPECT_TRUE(testing::ProcessesWithEnvironment(entry).empty());
  EXPECT_TRUE(testing::ChildProcesses().empty());
}

TEST(ScriptedHooks, ScreenAndModifiers) {
  EXPECT_EQ(GetScreenSize().width, 1024);
  EXPECT_FALSE(IsShiftHeld());
  {
    ScriptedScreen screen(800, 600);
    ScriptedKeyModifiers held(kModifierShift | kModifierControl);
    EXPECT_EQ(GetScreenSize().height, 600);
    EXPECT_TRUE(IsShiftHeld());
    EXPECT_TRUE(IsControlHeld());
  }
  EXPECT_EQ(GetScreenSize().height, 768);
  EXPECT_FALSE(IsControlHeld());
}

}  // namespace
}  // namespace qib
