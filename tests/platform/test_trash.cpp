// The user's trash: made where the data folder says when it is missing (never
// under the current folder), the info record beside each entry, unique names, the
// refusal when no trash can be used, a failed rename or info write that leaves
// the entry where it was, and writers killed at random instants.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <optional>
#include <random>

#include "platform/clock.h"
#include "platform/filefaults.h"
#include "platform/trash.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/temp_folder.h"

namespace qib {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes a file below the folder, making its folders first.
void Put(const TempFolder& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(fs::path(dir.native() + "/" + name).parent_path());
  dir.Write(name, bytes);
}

using testing::ScopedCurrentFolder;
using testing::ScopedEnv;

class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClockHook([] { return LocalTime{2024, 5, 1, 9, 8, 7}; });
  }
  void TearDown() override { SetClockHook({}); }
  mode_t Mode(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  TempFolder dir;
};

// With no data folder at all, the home trash is made there (mode 0700, with its
// files/ and info/), from $XDG_DATA_HOME or else from ~/.local/share, and the
// current folder gets nothing.
TEST_F(TrashTest, AMissingDataFolderGetsTheHomeTrash) {
  const struct {
    bool useXdg;
    const char* trash;  // below the test folder
  } cases[] = {{true, "xdg/data/Trash"}, {false, "home/.local/share/Trash"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trash);
    fs::remove_all(dir.native() + "/xdg");
    fs::remove_all(dir.native() + "/home");
    fs::create_directories(dir.native() + "/home");
    ScopedEnv xdg("XDG_DATA_HOME", c.useXdg ? std::optional<std::string>(dir.native() + "/xdg/data") : std::nullopt);
    ScopedEnv home("HOME", dir.native() + "/home");
    ScopedCurrentFolder here(dir.native() + "/cwd");
    Put(dir, "db/My Lib.qib", "main");
    ASSERT_EQ(kTrashOk, MoveToTrash(dir.Path("db/My Lib.qib")));
    const std::string trash = dir.native() + "/" + c.trash;
    EXPECT_FALSE(fs::exists(dir.native() + "/db/My Lib.qib"));
    EXPECT_EQ(Read(trash + "/files/My Lib.qib"), "main");
    EXPECT_EQ(Read(trash + "/info/My Lib.qib.trashinfo"),
              "[Trash Info]\nPath=" + dir.native() + "/db/My%20Lib.qib\nDeletionDate=2024-05-01T09:08:07\n");
    EXPECT_EQ(Mode(trash), 0700u);
    EXPECT_EQ(Mode(trash + "/files"), 0700u);
    EXPECT_EQ(Mode(trash + "/info"), 0700u);
    EXPECT_TRUE(Names(dir.native() + "/cwd").empty());
  }
}

// A second entry of the same name gets the next free name in files/ and info/;
// folders go whole.
TEST_F(TrashTest, NamesAreMadeUniqueAndFoldersMoveWhole) {
  ScopedEnv xdg("XDG_DATA_HOME", dir.native() + "/data");
  const std::string trash = dir.native() + "/data/Trash";
  Put(dir, "a/Lib.qib", "first");
  ASSERT_EQ(kTrashOk, MoveToTrash(dir.Path("a/Lib.qib")));
  Put(dir, "b/Lib.qib", "second");
  ASSERT_EQ(kTrashOk, MoveToTrash(dir.Path("b/Lib.qib")));
  // A leftover info record without its entry still holds its name.
  std::ofstream(trash + "/info/Lib.3.qib.trashinfo") << "[Trash Info]\n";
  Put(dir, "c/Lib.qib", "third");
  ASSERT_EQ(kTrashOk, MoveToTrash(dir.Path("c/Lib.qib")));
  Put(dir, "d/Lib/x.pdf", "attached");
  ASSERT_EQ(kTrashOk, MoveToTrash(dir.Path("d/Lib/")));
  EXPECT_EQ(Names(trash + "/files"), (std::vector<std::string>{"Lib", "Lib.2.qib", "Lib.4.qib", "Lib.qib"}));
  EXPECT_EQ(Read(trash + "/files/Lib.2.qib"), "second");
  EXPECT_EQ(Read(trash + "/files/Lib.4.qib"), "third");
  EXPECT_EQ(Read(trash + "/files/Lib/x.pdf"), "attached");
  EXPECT_NE(Read(trash + "/info/Lib.4.qib.trashinfo").find("Path=" + dir.native() + "/c/Lib.qib\n"),
            std::string::npos);
  EXPECT_NE(Read(trash + "/info/Lib.trashinfo").find("Path=" + dir.native() + "/d/Lib\n"), std::string::npos);
  EXPECT_EQ(kTrashFailed, MoveToTrash(dir.Path("a/Lib.qib")));  // gone already
}

// When no trash can be made, nothing moves and the caller hears of it.
TEST_F(TrashTest, NoUsableTrashMovesNothing) {
  Put(dir, "blocker", "a file where the data folder would be");
  ScopedEnv xdg("XDG_DATA_HOME", dir.native() + "/blocker/data");
  Put(dir, "db/Lib.qib", "main");
  std::string trash;
  EXPECT_EQ(kTrashUnavailable, FindTrashFor(dir.Path("db/Lib.qib"), trash));
  EXPECT_EQ(kTrashUnavailable, MoveToTrash(dir.Path("db/Lib.qib")));
  EXPECT_EQ(Read(dir.native() + "/db/Lib.qib"), "main");
}

// A rename that fails (here the name in files/ would be too long a path) and an
// info record that cannot be written leave the entry in place and no record.
TEST_F(TrashTest, FailuresLeaveTheEntryAndNoRecord) {
  const std::string data = dir.native() + "/" + std::string(200, 'd');
  {
    ScopedEnv xdg("XDG_DATA_HOME", data);
    Put(dir, "db/" + std::string(40, 'n') + ".qib", "main");
    EXPECT_EQ(kTrashFailed, MoveToTrash(dir.Path("db/" + std::string(40, 'n') + ".qib")));
    EXPECT_EQ(Read(dir.native() + "/db/" + std::string(40, 'n') + ".qib"), "main");
    EXPECT_TRUE(Names(data + "/Trash/info").empty());
    EXPECT_TRUE(Names(data + "/Trash/files").empty());
  }
  ScopedEnv xdg("XDG_DATA_HOME", dir.native() + "/data");
  Put(dir, "db/Lib.qib", "main");
  FileFaults faults;
  faults.beforeWrite = [](const std::string& path, int64_t, size_t) { return path.find(".trashinfo") == std::string::npos; };
  SetFileFaults(faults);
  EXPECT_EQ(kTrashFailed, MoveToTrash(dir.Path("db/Lib.qib")));
  SetFileFaults({});
  EXPECT_EQ(Read(dir.native() + "/db/Lib.qib"), "main");
  EXPECT_TRUE(Names(dir.native() + "/data/Trash/info").empty());
  EXPECT_TRUE(Names(dir.native() + "/data/Trash/files").empty());
  FileFaults syncs;
  syncs.beforeSync = [](const std::string& path) { return path.find(".trashinfo") == std::string::npos; };
  SetFileFaults(syncs);
  EXPECT_EQ(kTrashFailed, MoveToTrash(dir.Path("db/Lib.qib")));
  SetFileFaults({});
  EXPECT_EQ(Read(dir.native() + "/db/Lib.qib"), "main");
  EXPECT_TRUE(Names(dir.native() + "/data/Trash/info").empty());
}

// Whichever step after the info record is made fails (its write, its sync, the
// sync of info/ that must precede the move, the rename), the entry stays where
// it was, no record is left in info/, and info/ is synced once the record is
// gone, so that a power loss cannot bring it back.
TEST_F(TrashTest, AFailedStepRemovesTheInfoRecordForGood) {
  const struct {
    const char* step;
    bool failWrite, failRecordSync, failFolderSync;
    bool renameFails;  // the name in files/ would be too long a path
  } cases[] = {
      {"record write", true, false, false, false},
      {"record sync", false, true, false, false},
      {"info folder sync", false, false, true, false},
      {"rename", false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    fs::remove_all(dir.native() + "/db");
    const std::string data = dir.native() + "/" + (c.renameFails ? std::string(200, 'd') : std::string("data"));
    fs::remove_all(data);
    ScopedEnv xdg("XDG_DATA_HOME", data);
    const std::string info = data + "/Trash/info";
    const std::string name = std::string(c.renameFails ? 40 : 3, 'n') + ".qib";
    Put(dir, "db/" + name, "main");
    int folderSyncs = 0;
    bool lastFolderSyncSawNoRecord = false;
    FileFaults faults;
    faults.beforeWrite = [&](const std::string& path, int64_t, size_t) {
      return !(c.failWrite && path.find(".trashinfo") != std::string::npos);
    };
    faults.beforeSync = [&](const std::string& path) {
      if (path.size() >= 11 && path.compare(path.size() - 11, 11, "/Trash/info") == 0) {
        lastFolderSyncSawNoRecord = Names(info).empty();
        return !(c.failFolderSync && ++folderSyncs == 1);
      }
      return !(c.failRecordSync && path.find(".trashinfo") != std::string::npos);
    };
    SetFileFaults(faults);
    const int moved = MoveToTrash(dir.Path("db/" + name));
    SetFileFaults({});
    EXPECT_EQ(kTrashFailed, moved);
    EXPECT_EQ(Read(dir.native() + "/db/" + name), "main");
    EXPECT_TRUE(Names(info).empty());
    EXPECT_TRUE(Names(data + "/Trash/files").empty());
    EXPECT_TRUE(lastFolderSyncSawNoRecord) << "the removal of the record was not synced";
  }
}

// A writer killed at any instant leaves each file either where it was or in
// files/ with its info record; never lost, never in files/ without its record.
TEST_F(TrashTest, KilledWritersLoseNothing) {
  ScopedEnv xdg("XDG_DATA_HOME", dir.native() + "/data");
  const std::string trash = dir.native() + "/data/Trash";
  std::mt19937 random(41);
  constexpr int kFiles = 40;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(dir.native() + "/src");
    fs::remove_all(dir.native() + "/data");
    for (int i = 0; i < kFiles; ++i) Put(dir, "src/f" + std::to_string(i) + ".qib", "file " + std::to_string(i));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kFiles; ++i) MoveToTrash(dir.Path("src/f" + std::to_string(i) + ".qib"));
      ::_exit(0);
    }
    ::usleep(std::uniform_int_distribution<int>(0, 6000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "f" + std::to_string(i) + ".qib";
      const bool inPlace = fs::exists(dir.native() + "/src/" + name);
      const bool trashed = fs::exists(trash + "/files/" + name);
      EXPECT_NE(inPlace, trashed) << name;
      if (trashed) {
        EXPECT_EQ(Read(trash + "/files/" + name), "file " + std::to_string(i));
        EXPECT_EQ(Read(trash + "/info/" + name + ".trashinfo"),
                  "[Trash Info]\nPath=" + dir.native() + "/src/" + name + "\nDeletionDate=2024-05-01T09:08:07\n");
      }
    }
  }
}

}  // namespace
}  // namespace qib
