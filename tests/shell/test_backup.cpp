// Backup, restore and deletion of the "Test" database and of the settings files,
// with scripted message boxes and a scripted trash that moves what it is given
// into a folder of its own and records the order.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/messages.h"
#include "platform/file.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "shell/backup.h"
#include "storage/partialfile.h"
#include "tests/platform/scoped_env.h"
#include "tests/shell/record_fixture.h"

namespace qib::testing {
namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}
// Reads the whole file as raw bytes. A missing file gives an empty string, because the failed
// stream yields an empty iterator range.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Keeps only the text of each message box call, in the order shown, so that tests compare the
// sequence of messages and nothing else.
std::vector<std::u16string> Texts(const ScriptedMessageBox& box) {
  std::vector<std::u16string> t;
  for (const auto& c : box.calls()) t.push_back(c.text);
  return t;
}
// Builds an expected message the way the code under test shows it: the loaded text alone, or that
// text formatted with the single argument. An empty argument counts as no argument.
std::u16string Text(int message, const std::u16string& a = {}) {
  return a.empty() ? LoadMessageText(message) : FormatMessageText(LoadMessageText(message), {a});
}
// A partial file of database `title` holding the numbers.
void WritePartial(const std::string& path, const std::u16string& title, const std::u16string& comment,
                  std::vector<int16_t> numbers) {
  // The packed header fills the first kPartialHeaderBytes, zero-filled before packing. Each number
  // follows as two little-endian bytes: {1, 2} appends 01 00 02 00, and -1 appends FF FF, since
  // both masks keep the low eight bits.
  std::string bytes(kPartialHeaderBytes, '\0');
  PackPartialFileHeader(MakePartialFileHeader(title, comment), reinterpret_cast<uint8_t*>(bytes.data()));
  for (int16_t n : numbers) {
    bytes += static_cast<char>(n & 0xFF);
    bytes += static_cast<char>((n >> 8) & 0xFF);
  }
  Write(path, bytes);
}
// Every file below a folder, relative, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
  // A missing root gives an empty map. Folders and symlinks are recorded as "<dir>" instead of
  // bytes. The iterator does not descend through a folder link, so a link to outside contributes
  // only its own entry.
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = e.path().lexically_relative(root).string();
    files[rel] = e.is_regular_file() && !e.is_symlink() ? Read(e.path().string()) : "<dir>";
  }
  return files;
}

// The trash: moves each path into trash/<n> and records it.
class ScriptedTrash {
 public:
  // The hook records each path before asking refuse, so refused paths also appear in calls. Each
  // accepted path is renamed to folder_/n, where n is the count of calls so far (1, 2, …), which
  // keeps every moved name distinct. A failed rename or a refusal returns -1. The hook captures
  // this, and the destructor puts the previous hook back.
  explicit ScriptedTrash(std::string folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    previous_ = SetRecycleBinHook([this](std::u16string_view path) {
      calls.emplace_back(path);
      if (refuse && refuse(path)) return -1;
      std::error_code ec;
      fs::rename(ToUtf8(path), folder_ + "/" + std::to_string(calls.size()), ec);
      return ec ? -1 : 0;
    });
  }
  ~ScriptedTrash() { SetRecycleBinHook(std::move(previous_)); }
  // Every path handed to the hook, in the order received, including refused ones.
  std::vector<std::u16string> calls;
  // When set and returning true for a path, the hook returns -1 without moving that path. It is
  // empty by default, so every path is moved.
  std::function<bool(std::u16string_view)> refuse;

 private:
  std::string folder_;
  RecycleBinHook previous_;
};

class BackupTest : public ::testing::Test {
 protected:
  // Builds Test.qib with its attached folder (one file at top level, one in sub), its own partial
  // file, and Other.prt, which is titled for another database. It also makes an empty T for backup
  // targets and outside/keep.txt, which later tests point symlinks at and check stays untouched.
  void SetUp() override {
    fs::create_directories(dir.Native("db"));
    ASSERT_TRUE(CreateRecordTestDatabase(db, dir.File("db/Test.qib")));
    Write(dir.Native("db/Test/a.pdf"), "attached a");
    Write(dir.Native("db/Test/sub/b.txt"), "attached b");
    WritePartial(dir.Native("db/Test.prt"), u"Test", u"mine", {1, 2});
    WritePartial(dir.Native("db/Other.prt"), u"Other", u"theirs", {1});
    fs::create_directories(dir.Native("T"));
    fs::create_directories(dir.Native("outside"));
    Write(dir.Native("outside/keep.txt"), "keep");
  }
  // Runs after every test, including those that already closed db themselves, as DeleteTest does
  // in its SetUp.
  void TearDown() override { CloseDatabase(nullptr, db, kCloseNoQuestions); }
  // The expected backup of a block file is only its leading blocksInUse + 1 blocks. For example, 3
  // blocks in use at 512 bytes each give the first 4 × 512 = 2048 bytes of the source.
  std::string Prefix(const std::string& file, const BlockFile& block) {
    return Read(dir.Native(file)).substr(0, (block.header.blocksInUse + 1) * block.header.blockSize);
  }

  RecordTempDir dir;
  DatabaseState db;
  FolderState folders;
  ScriptedMessageBox box;
};

// Neither T/a nor T/a/b exists. Two Yes answers are queued, one for each folder question, and the
// parent is asked about first. The outlink symlink inside the attached folder must not be copied.
TEST_F(BackupTest, DatabaseIntoNewFoldersTwoLevelsDown) {
  fs::create_symlink(dir.Native("outside"), dir.Native("db/Test/outlink"));
  box.Answer(kIdYes);
  box.Answer(kIdYes);
  const std::u16string target = dir.File("T/a/b");
  const int r = RunBackupMode(nullptr, &db, folders, kBackupDatabase, target);
  ShowBackupResult(nullptr, r);
  EXPECT_EQ(r, kBackupMade);
  EXPECT_EQ(Texts(box), (std::vector<std::u16string>{Text(kMsgCreateFolder, dir.File("T/a")),
                                                      Text(kMsgCreateFolder, target), Text(kMsgBackupDone)}));
  // The main and overflow files are compared with their in-use prefixes. The index and the partial
  // file are compared whole.
  EXPECT_EQ(Read(dir.Native("T/a/b/Test.qib")), Prefix("db/Test.qib", db.file.main));
  EXPECT_EQ(Read(dir.Native("T/a/b/Test.ovf")), Prefix("db/Test.ovf", db.file.overflow));
  EXPECT_EQ(Read(dir.Native("T/a/b/Test.idx")), Read(dir.Native("db/Test.idx")));
  EXPECT_EQ(Read(dir.Native("T/a/b/Test.prt")), Read(dir.Native("db/Test.prt")));
  // Other.prt belongs to another database and is not part of this backup.
  EXPECT_FALSE(fs::exists(dir.Native("T/a/b/Other.prt")));
  auto copied = Tree(dir.Native("T/a/b/Test"));
  auto source = Tree(dir.Native("db/Test"));
  source.erase("outlink");
  EXPECT_EQ(copied, source);
  // A successful backup remembers its target as the backup folder.
  EXPECT_EQ(folders.backupFolder, target);
  // A second backup replaces the files whole.
  box.ClearCalls();
  // The folders now exist, so the second run asks nothing and shows nothing.
  EXPECT_EQ(kBackupMade, RunBackupMode(nullptr, &db, folders, kBackupDatabase, target));
  EXPECT_TRUE(box.calls().empty());
  // Only keep.txt remains under outside, so the copy did not write through the link.
  EXPECT_EQ(Tree(dir.Native("outside")).size(), 1u);
}

// With the index, partial file and attached folder all removed, the backup still makes an empty
// Test folder in the target, writes no index, and shows only the done message.
TEST_F(BackupTest, DatabaseWithoutCompanions) {
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  fs::remove(dir.Native("db/Test.idx"));
  fs::remove(dir.Native("db/Test.prt"));
  fs::remove_all(dir.Native("db/Test"));
  // OpenDatabase opens the path stored in chosenPath, so it must be set before the call.
  db.file.chosenPath = dir.File("db/Test.qib");
  ASSERT_EQ(kOpenDatabase, OpenDatabase(nullptr, db, 0));
  const int r = RunBackupMode(nullptr, &db, folders, kBackupDatabase, dir.File("T"));
  ShowBackupResult(nullptr, r);
  EXPECT_EQ(Texts(box), std::vector<std::u16string>{Text(kMsgBackupDone)});
  EXPECT_TRUE(fs::is_directory(dir.Native("T/Test")));
  EXPECT_TRUE(fs::is_empty(dir.Native("T/Test")));
  EXPECT_FALSE(fs::exists(dir.Native("T/Test.idx")));
}

// Each target is the database folder or a place inside its attached folder, reached directly, with
// a trailing slash, through a symlink or via "..". Every one fails with one message, the database
// bytes stay the same, nothing is created under the attached folder, and backupFolder stays empty.
TEST_F(BackupTest, TargetsThatWouldReplaceTheDatabaseAreRefused) {
  const std::string before = Read(dir.Native("db/Test.qib"));
  fs::create_symlink(dir.Native("db"), dir.Native("T/alias"));
  for (const char* target : {"db", "db/", "T/alias", "db/Test/sub", "db/Test/new", "T/../db"}) {
    SCOPED_TRACE(target);
    box.ClearCalls();
    const int r = RunBackupMode(nullptr, &db, folders, kBackupDatabase, dir.File(target));
    ShowBackupResult(nullptr, r);
    EXPECT_EQ(r, kBackupError);
    EXPECT_EQ(Texts(box), std::vector<std::u16string>{Text(kMsgBackupFailed)});
  }
  EXPECT_EQ(Read(dir.Native("db/Test.qib")), before);
  EXPECT_FALSE(fs::exists(dir.Native("db/Test/new")));
  EXPECT_TRUE(folders.backupFolder.empty());
}

// Answering No to the folder question returns kBackupNothing. A second message follows the
// question, shown by the code itself without ShowBackupResult.
TEST_F(BackupTest, RefusedFolderCreationEndsQuietly) {
  box.Answer(kIdNo);
  const int r = RunBackupMode(nullptr, &db, folders, kBackupDatabase, dir.File("T/new"));
  EXPECT_EQ(r, kBackupNothing);
  EXPECT_EQ(Texts(box), (std::vector<std::u16string>{Text(kMsgCreateFolder, dir.File("T/new")),
                                                      Text(kMsgCannotCreateFolder)}));
  // A parent that is a file is no folder.
  Write(dir.Native("T/file"), "x");
  // EnsureDirectory returns -1 when a component of the path is a regular file.
  EXPECT_EQ(-1, EnsureDirectory(nullptr, dir.File("T/file/sub"), 0));
}

class SettingsTest : public ::testing::Test {
 protected:
  // Six settings files, each holding "settings <name>", plus an Addin subfolder. The settings
  // folder points at S.
  void SetUp() override {
    for (const char* name : {"Qib.ini", "Qib.fmt", "Qib.tag", "Qib.tbl", "Qib.txt", "TeXChar.set"})
      Write(dir.Native(std::string("S/") + name), std::string("settings ") + name);
    Write(dir.Native("S/Addin/Addin.ini"), "addins");
    folders.settingsFolder = dir.File("S");
  }
  RecordTempDir dir;
  FolderState folders;
  ScriptedMessageBox box;
};

TEST_F(SettingsTest, BackupRestoreAndRefusals) {
  fs::create_directories(dir.Native("B"));
  // With no database passed, even kBackupDatabase copies the settings, and B ends up equal to S,
  // Addin included, with no messages.
  EXPECT_EQ(kBackupMade, RunBackupMode(nullptr, nullptr, folders, kBackupDatabase, dir.File("B")));
  EXPECT_EQ(Tree(dir.Native("B")), Tree(dir.Native("S")));
  EXPECT_TRUE(box.calls().empty());

  // A folder where a file must go fails the backup after the rest is copied.
  fs::create_directories(dir.Native("C/Qib.tbl"));
  // The folder C/Qib.tbl blocks that one file and the result is an error. Later files and the
  // Addin folder are still copied, so one failure does not stop the rest.
  EXPECT_EQ(kBackupError, RunBackupMode(nullptr, nullptr, folders, kBackupSettings, dir.File("C")));
  EXPECT_EQ(Read(dir.Native("C/Qib.txt")), "settings Qib.txt");
  EXPECT_EQ(Read(dir.Native("C/Addin/Addin.ini")), "addins");

  // Restore.
  Write(dir.Native("B/Qib.ini"), "restored ini");
  // Qib.ini in B was changed beforehand, so the new text in S shows that the restore overwrote it.
  EXPECT_EQ(kSettingsRestoredResult, RunBackupMode(nullptr, nullptr, folders, kRestoreSettings, dir.File("B")));
  EXPECT_EQ(Read(dir.Native("S/Qib.ini")), "restored ini");
  // An empty folder restores nothing and says nothing.
  fs::create_directories(dir.Native("E"));
  // Restoring from an empty folder gives kBackupNothing, and ShowBackupResult shows nothing for
  // that result.
  const int r = RunBackupMode(nullptr, nullptr, folders, kRestoreSettings, dir.File("E"));
  ShowBackupResult(nullptr, r);
  EXPECT_EQ(r, kBackupNothing);
  EXPECT_TRUE(box.calls().empty());
  // The settings folder itself.
  EXPECT_EQ(kBackupError, RunBackupMode(nullptr, nullptr, folders, kBackupSettings, dir.File("S")));
  EXPECT_EQ(kBackupError, RunBackupMode(nullptr, nullptr, folders, kRestoreSettings, dir.File("S/")));
}

class DeleteTest : public BackupTest {
 protected:
  // The database is closed so its files can be moved. A symlink to outside is added in the
  // attached folder, and chosen names Test.qib.
  void SetUp() override {
    BackupTest::SetUp();
    CloseDatabase(nullptr, db, kCloseNoQuestions);
    fs::create_symlink(dir.Native("outside"), dir.Native("db/Test/outlink"));
    chosen.chosenPath = dir.File("db/Test.qib");
  }
  DatabaseFile chosen;
};

TEST_F(DeleteTest, EverythingOfTheDatabaseInOrder) {
  ScriptedTrash trash(dir.Native("trash"));
  // With 1, the attached folder is emptied first, file by file and deepest folder before its
  // parent, before the .prt, .qib, .ovf and .idx files. The outlink is never passed on its own,
  // and keep.txt stays intact.
  EXPECT_EQ(1, DeleteDatabaseFiles(nullptr, chosen, 1));
  EXPECT_EQ(trash.calls, (std::vector<std::u16string>{dir.File("db/Test/a.pdf"), dir.File("db/Test/sub/b.txt"),
                                                       dir.File("db/Test/sub"), dir.File("db/Test"),
                                                       dir.File("db/Test.prt"), dir.File("db/Test.qib"),
                                                       dir.File("db/Test.ovf"), dir.File("db/Test.idx")}));
  EXPECT_TRUE(fs::exists(dir.Native("db/Other.prt")));
  EXPECT_EQ(Read(dir.Native("outside/keep.txt")), "keep");
  EXPECT_TRUE(box.calls().empty());
}

TEST_F(DeleteTest, WithoutTheFolder) {
  ScriptedTrash trash(dir.Native("trash"));
  // With 0, the attached folder stays, and only the four database files reach the trash.
  EXPECT_EQ(1, DeleteDatabaseFiles(nullptr, chosen, 0));
  EXPECT_TRUE(fs::exists(dir.Native("db/Test/a.pdf")));
  EXPECT_EQ(trash.calls.size(), 4u);
}

TEST_F(DeleteTest, HeldByAnotherOpen) {
  ScriptedTrash trash(dir.Native("trash"));
  File holder;
  // Another open holds Test.qib read-write and shares it for reading only. The deletion fails with
  // one message before anything reaches the trash.
  ASSERT_EQ(kFileOk, holder.Open(dir.File("db/Test.qib"), FileOpen::kReadWrite, FileShare::kRead));
  EXPECT_EQ(-1, DeleteDatabaseFiles(nullptr, chosen, 1));
  EXPECT_EQ(Texts(box), std::vector<std::u16string>{Text(kMsgCouldNotRun)});
  EXPECT_TRUE(trash.calls.empty());
}

TEST_F(DeleteTest, ARefusedFileEndsTheDeletion) {
  ScriptedTrash trash(dir.Native("trash"));
  // The .prt is moved first, and then the .qib is refused. The deletion stops there with one
  // message naming the .qib, so the .ovf and .idx remain.
  trash.refuse = [](std::u16string_view p) { return p.ends_with(u".qib"); };
  EXPECT_EQ(-1, DeleteDatabaseFiles(nullptr, chosen, 0));
  EXPECT_EQ(Texts(box), std::vector<std::u16string>{Text(kMsgCannotDeleteFile, dir.File("db/Test.qib"))});
  EXPECT_TRUE(fs::exists(dir.Native("db/Test.ovf")));
  EXPECT_TRUE(fs::exists(dir.Native("db/Test.idx")));
}

// Without a scripted trash the files go to the user's trash, made where the data
// folder should be when it is missing; the current folder gets nothing.
TEST_F(DeleteTest, TheUsersTrashWithAMissingDataFolder) {
  // XDG_DATA_HOME names a folder that does not exist yet. The trash is made below it in the
  // freedesktop layout: each item goes under files/ with a matching info/<name>.trashinfo.
  ScopedEnv data("XDG_DATA_HOME", dir.Native("nodata/share"));
  ScopedCurrentFolder here(dir.Native("cwd"));
  EXPECT_EQ(1, DeleteDatabaseFiles(nullptr, chosen, 1));
  EXPECT_TRUE(box.calls().empty());
  const std::string trash = dir.Native("nodata/share/Trash");
  // Attached files are trashed one by one before their folder, so a.pdf, b.txt and sub each get
  // their own top-level name under files/.
  for (const char* name : {"Test.qib", "Test.ovf", "Test.idx", "Test.prt", "Test", "a.pdf", "b.txt", "sub"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::exists(trash + "/files/" + name));
    const std::string info = Read(trash + "/info/" + name + ".trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=/", 0), 0u) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
  }
  // The Path line holds the item's absolute original path, checked here for Test.qib.
  EXPECT_NE(Read(trash + "/info/Test.qib.trashinfo").find("Path=" + dir.Native("db/Test.qib") + "\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir.Native("db/Test.qib")));
  EXPECT_TRUE(fs::exists(dir.Native("db/Other.prt")));
  EXPECT_EQ(Read(dir.Native("outside/keep.txt")), "keep");
  EXPECT_TRUE(fs::is_empty(dir.Native("cwd")));
}

// With no trash to be had, the user is told once and nothing moves.
TEST_F(DeleteTest, NoTrashToBeHadMovesNothing) {
  // The blocker is a regular file, so XDG_DATA_HOME's folder cannot be made. One message naming
  // Test.qib appears and the db tree is unchanged.
  Write(dir.Native("blocker"), "a file where the data folder would be");
  ScopedEnv data("XDG_DATA_HOME", dir.Native("blocker/share"));
  const auto before = Tree(dir.Native("db"));
  EXPECT_EQ(-1, DeleteDatabaseFiles(nullptr, chosen, 1));
  EXPECT_EQ(Texts(box), std::vector<std::u16string>{Text(kMsgNoTrash, dir.File("db/Test.qib"))});
  EXPECT_EQ(Tree(dir.Native("db")), before);
}

// A copy that replaces a file, killed at any instant, leaves the old file or the
// new one, never a mix.
TEST(StreamedCopy, KilledCopiesLeaveOldOrNew) {
  RecordTempDir dir;
  // 6 << 20 is 6,291,456 bytes. The fixed seed 7 makes the 0–30 ms kill delays repeat from run to
  // run.
  const std::string big(6 << 20, 'n');
  Write(dir.Native("new"), big);
  Write(dir.Native("target"), "old bytes");
  std::mt19937 random(7);
  for (int round = 0; round < 12; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child copies forever and leaves only when it is killed.
      for (;;) CopyFileStreamed(dir.File("new"), dir.File("target"), true);
    }
    usleep(std::uniform_int_distribution<int>(0, 30000)(random));
    kill(child, SIGKILL);
    // Reaping the child before reading ensures its writes have stopped.
    waitpid(child, nullptr, 0);
    const std::string now = Read(dir.Native("target"));
    EXPECT_TRUE(now == "old bytes" || now == big) << "round " << round << " size " << now.size();
  }
  // Without replace an existing name is never touched, a link included.
  fs::create_symlink(dir.Native("elsewhere"), dir.Native("link"));
  // With replace false, an existing symlink counts as taken: the result is kFileExists and the
  // link's target is not created.
  EXPECT_EQ(kFileExists, CopyFileStreamed(dir.File("new"), dir.File("link"), false));
  EXPECT_FALSE(fs::exists(dir.Native("elsewhere")));
  // The small target file, copied with 1 << 30 as the fourth argument, fails with kFileReadFailed
  // and leaves no partial "short" file behind.
  EXPECT_EQ(kFileReadFailed, CopyFileStreamed(dir.File("target"), dir.File("short"), true, int64_t{1} << 30));
  EXPECT_FALSE(fs::exists(dir.Native("short")));
}

}  // namespace
}  // namespace qib::testing
