// Real running instances of the program talking to this test process: two Qib
// processes started on databases imported from MEDLINE exports answer a
// multi-file search and record requests of a third instance (this process, with
// a database served in process), go away by signal, and leave stale sockets the
// next client removes; a paper citing a database nobody serves starts the
// program on it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <filesystem>
#include <thread>

#include "import/importengine.h"
#include "platform/filedialog.h"
#include "platform/spawn.h"
#include "retrieval/ddeservice.h"
#include "retrieval/multifile.h"
#include "platform/profile.h"
#include "storage/writenote.h"
#include "tests/citation/citation_fixture.h"
#include "tests/retrieval/dde_fixture.h"
#include "tests/import/import_test_util.h"

extern char** environ;

namespace qib {
namespace {

namespace fs = std::filesystem;

constexpr auto kStartBound = std::chrono::seconds(60);

// The program under test beside the databases, so that its settings and data
// folder are the test's: a hard link, else a copy.
std::string PlaceProgram(const std::string& folder) {
  const std::string target = folder + "/Qib";
  std::error_code ec;
  fs::create_hard_link(QIB_PROGRAM, target, ec);
  if (ec) fs::copy_file(QIB_PROGRAM, target, fs::copy_options::overwrite_existing, ec);
  return ec ? std::string() : target;
}

// Starts the program on `argument`; the signals in `ignored` it starts with
// ignored, as nohup or a start in the background leaves them (an ignored signal
// stays ignored across exec).
pid_t Spawn(const std::string& program, const std::string& argument, std::initializer_list<int> ignored = {}) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);  // the programs run without a display
  pid_t pid = -1;
  std::vector<std::string> args = {program, argument};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::pair<int, struct sigaction>> kept;
  for (int signal : ignored) {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before{};
    if (::sigaction(signal, &ignore, &before) == 0) kept.emplace_back(signal, before);
  }
  const int spawned = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  for (const auto& [signal, before] : kept) ::sigaction(signal, &before, nullptr);
  return spawned == 0 ? pid : -1;
}

// True while the program runs (it has not ended).
bool Running(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Sends the signal and waits for the program to end (killing it when it lingers);
// its exit status, or -1 when it had to be killed.
int Stop(pid_t pid, int signal = SIGTERM) {
  if (pid <= 0) return -1;
  ::kill(pid, signal);
  int status = 0;
  for (int i = 0; i < 1500; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

// Imports MEDLINE exports into a new database folder/<name>.qib and closes it.
int ImportInto(const testing::TempDir& dir, const std::string& name, const std::vector<std::string>& files) {
  DatabaseState db;
  testing::Create(db, dir, name, testing::Options());
  FolderState folders;
  folders.settingsFolder = dir.u16();
  folders.settingsFile = dir.File("import.ini");
  folders.documentFolder = dir.u16();
  folders.dataFolder = dir.u16();
  ImportOptions options;
  UntaggedLayout layout;
  ImportContext context;
  context.db = &db;
  context.folders = &folders;
  context.options = &options;
  context.layout = &layout;
  context.dialogs.setImport = testing::SettledImport(kTargetTagged, kModeContinuous);
  for (const std::string& file : files) {
    ScriptedFileDialog chooser;
    chooser.Choose(FromUtf8(std::string(QIB_REAL_DATA) + "/medline/" + file));
    if (ImportRecords(context) <= 0) return -1;
  }
  const int total = db.list.recordTotal;
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  return total;
}

// Makes the header of folder/<name>.qib count one deleted record more than its
// chain holds: the next open for writing mends the header, a write to the
// database before anything else happens.
bool MiscountDeletedRecords(const testing::TempDir& dir, const std::string& name) {
  std::FILE* file = std::fopen(dir.Native(name + ".qib").c_str(), "r+b");
  if (file == nullptr) return false;
  unsigned char count[2] = {0, 0};  // the free count, a 16-bit word at offset 6
  bool done = std::fseek(file, 6, SEEK_SET) == 0 && std::fread(count, 1, 2, file) == 2;
  const int value = (count[0] | count[1] << 8) + 1;
  count[0] = static_cast<unsigned char>(value & 0xFF);
  count[1] = static_cast<unsigned char>(value >> 8);
  done = done && std::fseek(file, 6, SEEK_SET) == 0 && std::fwrite(count, 1, 2, file) == 2;
  return std::fclose(file) == 0 && done;
}

// Waits until an instance serves `title`.
bool WaitServed(std::u16string_view title) {
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ConnectDdeServer(title)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST(Instances, TwoProgramsAnswerAThirdInstance) {
  IpcTestRuntime runtime;
  ScriptedMessageBox boxes;
  testing::TempDir dir;
  const std::string program = PlaceProgram(dir.path());
  ASSERT_FALSE(program.empty());
  ASSERT_EQ(ImportInto(dir, "Lib2", {"pubmed_result2.txt"}), 4);
  ASSERT_EQ(ImportInto(dir, "Lib13", {"pubmed_result1.txt", "pubmed_result3.txt"}), 2);
  const pid_t lib2 = Spawn(program, dir.Native("Lib2.qib"));
  const pid_t lib13 = Spawn(program, dir.Native("Lib13.qib"));
  ASSERT_GT(lib2, 0);
  ASSERT_GT(lib13, 0);
  const bool served = WaitServed(u"Lib2") && WaitServed(u"lib13");
  if (!served) {
    Stop(lib2);
    Stop(lib13);
    FAIL() << "the programs never served their databases";
  }

  // This process is the third instance, with a database of its own.
  fixture::Served own(fixture::RecordsA(), "Own");
  ASSERT_TRUE(own.started);
  MultiFileFindDialogs dialogs;
  dialogs.ask = [](WindowHandle, MultiFileFindQuery& query) {
    query.text = u"T:python";
    query.allFields = false;
    return true;
  };
  MultiFileEnvironment environment;
  std::vector<MultiFindResultEntry> rows;
  EXPECT_EQ(RunMultiFileFind(nullptr, own.memory.access, dialogs, environment, &rows), 3);
  std::map<std::u16string, int> hits;
  for (const MultiFindResultEntry& row : rows) hits[row.path] = row.hits;
  EXPECT_EQ(hits[dir.File("Lib2.qib")], 3);
  EXPECT_EQ(hits[dir.File("Lib13.qib")], 0);
  EXPECT_EQ(hits[own.db.state().file.main.path], 0);

  auto conversation = ConnectDdeServer(u"Lib2");
  ASSERT_TRUE(conversation);
  auto buffer = std::make_unique<RecordBuffer>();
  ASSERT_EQ(RequestRecordData(*buffer, *conversation, 4), 0);
  EXPECT_EQ(GetFieldText(*buffer, kFieldTitle), u"PDB file parser and structure class implemented in Python.");
  conversation.reset();

  // Killed, the programs leave their sockets; the next client removes them.
  Stop(lib2, SIGKILL);
  Stop(lib13, SIGKILL);
  EXPECT_EQ(ListIpcServices().size(), 3u);
  DdeConversationList list;
  ASSERT_EQ(ConnectAllDdeServers(list), 0);
  EXPECT_EQ(list.size(), 1);
  EXPECT_EQ(ListIpcServices(), std::vector<std::string>{own.server.ipc().socketPath()});
}

// Sent SIGTERM (as at logout or shutdown), SIGHUP or SIGINT, a running program
// ends as its Exit command ends it: the recent files and the window placement it
// changed since it started are in Qib.ini, the database it has written to is
// closed cleanly (its write note, on disk before the signal, gone), and its
// service is gone.
TEST(Instances, ATerminatedProgramWritesItsSettings) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    IpcTestRuntime runtime;
    testing::TempDir dir;
    const std::string program = PlaceProgram(dir.path());
    ASSERT_FALSE(program.empty());
    ASSERT_EQ(ImportInto(dir, "Lib2", {"pubmed_result2.txt"}), 4);
    ASSERT_TRUE(MiscountDeletedRecords(dir, "Lib2"));
    const pid_t pid = Spawn(program, dir.Native("Lib2.qib"));
    ASSERT_GT(pid, 0);
    if (!WaitServed(u"Lib2")) {
      Stop(pid, SIGKILL);
      FAIL() << "the program never served its database";
    }
    const std::string note = ToUtf8(WriteNotePath(dir.u16(), dir.File("Lib2.qib")));
    if (!fs::exists(note)) {
      Stop(pid, SIGKILL);
      FAIL() << "the program has not written to its database";
    }
    EXPECT_EQ(Stop(pid, signal), 0);
    const std::u16string ini = dir.File("Qib.ini");
    std::u16string recent, left;
    GetProfileString(u"QibMRUFiles", u"File1", u"", recent, 300, ini);
    GetProfileString(u"ScreenSize", u"ScreenLeft", u"", left, 30, ini);
    EXPECT_EQ(recent, dir.File("Lib2.qib"));
    EXPECT_FALSE(left.empty());
    EXPECT_FALSE(fs::exists(note));
    EXPECT_TRUE(ListIpcServices().empty());
  }
}

// A program started with SIGHUP and SIGINT ignored (nohup, a start in the
// background) keeps running when they come, still answering requests; SIGTERM
// then ends it as Exit does.
TEST(Instances, SignalsIgnoredAtStartStayIgnored) {
  IpcTestRuntime runtime;
  testing::TempDir dir;
  const std::string program = PlaceProgram(dir.path());
  ASSERT_FALSE(program.empty());
  ASSERT_EQ(ImportInto(dir, "Lib2", {"pubmed_result2.txt"}), 4);
  const pid_t pid = Spawn(program, dir.Native("Lib2.qib"), {SIGHUP, SIGINT});
  ASSERT_GT(pid, 0);
  if (!WaitServed(u"Lib2")) {
    Stop(pid, SIGKILL);
    FAIL() << "the program never served its database";
  }
  for (int signal : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    ::kill(pid, signal);
    // A request answered after the signal, and a while for a shut-down to show.
    auto before = ConnectDdeServer(u"Lib2");
    auto buffer = std::make_unique<RecordBuffer>();
    EXPECT_TRUE(before && RequestRecordData(*buffer, *before, 1) == 0);
    before.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(Running(pid));
    auto after = ConnectDdeServer(u"Lib2");
    EXPECT_TRUE(after && RequestRecordData(*buffer, *after, 4) == 0);
    EXPECT_EQ(GetFieldText(*buffer, kFieldTitle), u"PDB file parser and structure class implemented in Python.");
  }
  EXPECT_EQ(Stop(pid, SIGTERM), 0);
  std::u16string recent;
  GetProfileString(u"QibMRUFiles", u"File1", u"", recent, 300, dir.File("Qib.ini"));
  EXPECT_EQ(recent, dir.File("Lib2.qib"));
}

TEST(Instances, PaperCitingAnUnservedDatabaseStartsTheProgram) {
  IpcTestRuntime runtime;
  testing::CitationFixture f;
  const std::string program = PlaceProgram(f.dir.path());
  ASSERT_FALSE(program.empty());
  ASSERT_EQ(ImportInto(f.dir, "Lib2", {"pubmed_result2.txt"}), 4);
  std::vector<pid_t> started;
  SetLauncherHook([&](const LaunchRequest& request) {
    EXPECT_EQ(request.kind, LaunchRequest::Kind::kInstance);
    const pid_t pid = Spawn(program, ToUtf8(request.target));
    if (pid > 0) started.push_back(pid);
    return pid > 0 ? kSpawnOk : kSpawnFailed;
  });
  const int previous = SetLinkedFileWaitMs(60000);
  testing::UseFnum(f.Format());
  f.boxes.ClearCalls();
  f.Run("paper.txt", "See [<Lib2>#2].\r\n");
  ASSERT_EQ(started.size(), 1u);
  for (const std::u16string& message : f.Messages()) std::cerr << "message: " << ToUtf8(message) << "\n";
  const std::string processed = f.Read("paper2.txt");
  EXPECT_TRUE(processed.starts_with("See [1].\r\n")) << processed;
  EXPECT_NE(processed.find("1. "), std::string::npos) << processed;
  const std::string log = f.Read("paper2.log");
  EXPECT_NE(log.find("[data files]\r\nQdb\r\nLib2\r\n"), std::string::npos) << log;
  // The instance is there now: a second run starts nothing.
  f.Run("again.txt", "See [<Lib2>#2].\r\n");
  EXPECT_EQ(started.size(), 1u);
  EXPECT_TRUE(f.Read("again2.txt").starts_with("See [1].\r\n"));
  SetLinkedFileWaitMs(previous);
  SetLauncherHook({});
  for (pid_t pid : started) Stop(pid);
}

}  // namespace
}  // namespace qib
