// Starting programs without a shell, the file:// URL of a path, the launcher's
// refusals, the opener's exit status, and the scripted screen and key modifiers.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/keymodifiers.h"
#include "platform/screen.h"
#include "platform/spawn.h"
#include "tests/platform/fake_opener.h"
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

// The opener's exit status decides: one that fails, or none on PATH, is a failure
// to open; one still running at the bound has started the document.
TEST(Spawn, OpenersThatFailOrAreMissingReportFailure) {
  TempFolder dir;
  const std::u16string page = dir.Write("page 1.html", "<p>");
  const int previousWait = SetOpenerWaitMs(400);
  const struct {
    int status;
    int linger;
    int expected;
  } cases[] = {
      {0, 0, kSpawnOk},
      {3, 0, kSpawnFailed},
      {4, 0, kSpawnFailed},
      {testing::FakeOpener::kNoOpener, 0, kSpawnFailed},
      {3, 30, kSpawnOk},  // still running at the bound
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    testing::FakeOpener opener(c.status, c.linger);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenDocument(page), c.expected);
    EXPECT_EQ(OpenUrl(u"https://example.org/a?b"), c.expected);
    // The wait is bounded even when the opener lingers.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    if (c.status == 0) {
      EXPECT_EQ(opener.argument(), "https://example.org/a?b");
    }
  }
  {
    testing::FakeOpener opener(0);
    EXPECT_EQ(OpenDocument(page), kSpawnOk);
    EXPECT_EQ(opener.argument(), FileUrl(dir.native() + "/page 1.html"));
  }
  SetOpenerWaitMs(previousWait);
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
