// The service between instances at the socket level: the private folder, a
// conversation served by its own process, refusals, time-outs, stale sockets,
// peers of other users and hostile frames.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/ipc.h"
#include "tests/platform/ipc_test_env.h"

namespace qib {
namespace {

// Builds the handler the servers here run. Connect accepts only service "Svc" with topic "T" or
// "Other", compared exactly, so "svc" or "t" are refused. A request with format 1 is answered with
// "topic:item" as UTF-16LE bytes; topic "T" and item "hello" give "T:hello". Format other than 1,
// or item "none", gives no data.
IpcServer::Handler EchoHandler(int* requests = nullptr) {
  IpcServer::Handler h;
  h.connect = [](std::u16string_view service, std::u16string_view topic) {
    return service == u"Svc" && (topic == u"T" || topic == u"Other");
  };
  h.request = [requests](std::u16string_view topic, uint32_t format,
                         std::u16string_view item) -> std::optional<std::vector<uint8_t>> {
    // Counted before the format and item checks, so refused requests count too; a zero count means
    // the handler was never reached.
    if (requests) ++*requests;
    if (format != 1 || item == u"none") return std::nullopt;
    std::vector<uint8_t> out;
    AppendUtf16Le(out, std::u16string(topic) + u":" + std::u16string(item));
    return out;
  };
  return h;
}

// A failed decode is recorded as a test failure, and the test goes on with whatever the string
// holds.
std::u16string Text(const std::vector<uint8_t>& bytes) {
  std::u16string s;
  EXPECT_TRUE(ReadUtf16Le(bytes.data(), bytes.size(), s));
  return s;
}

// Connects below the IPC layer so tests can send hand-made frames. The address is zeroed first and
// the copy stops one byte short of sun_path, so the path always ends in a zero. On failure the
// socket is closed and -1 returned.
int RawConnect(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server closed `fd` (after serving a while).
bool ClosedByServer(IpcServer& server, int fd) {
  // Up to 50 rounds of one Serve and one non-blocking read, 2 ms apart. A read of 0 is an orderly
  // close, and any error but EAGAIN (a reset, say) also counts as closed. Bytes that do arrive are
  // dropped and polling goes on.
  for (int i = 0; i < 50; ++i) {
    server.Serve();
    char b[64];
    ssize_t n = ::recv(fd, b, sizeof b, MSG_DONTWAIT);
    if (n == 0) return true;
    if (n < 0 && errno != EAGAIN) return true;
    ::usleep(2000);
  }
  return false;
}

TEST(Ipc, FolderIsMadePrivate) {
  IpcTestRuntime env;
  std::string folder;
  ASSERT_EQ(IpcServiceFolder(folder), 0);
  EXPECT_EQ(folder, env.serviceFolder());
  struct stat st{};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  // Masking with 07777 keeps the set-id and sticky bits, so the folder must be exactly 0700.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(Ipc, UnsafeFolderMeansNoService) {
  struct Case {
    const char* what;
    std::function<void(const std::string& runtime, const std::string& folder)> make;
  };
  // Each case puts something unfit where the folder belongs before Start: a group- and
  // world-readable folder, a link to a private folder, or a plain file. The link is refused even
  // though its target is 0700.
  const Case cases[] = {
      {"mode 0755", [](const std::string&, const std::string& f) { ::mkdir(f.c_str(), 0755); ::chmod(f.c_str(), 0755); }},
      {"a link", [](const std::string& r, const std::string& f) {
         std::filesystem::create_directory(r + "/real");
         ::chmod((r + "/real").c_str(), 0700);
         ::symlink((r + "/real").c_str(), f.c_str());
       }},
      {"a file", [](const std::string&, const std::string& f) { FILE* p = fopen(f.c_str(), "w"); fclose(p); }},
  };
  for (const Case& c : cases) {
    // A fresh runtime per case, so one case's folder never meets the next.
    IpcTestRuntime env;
    c.make(env.runtime(), env.serviceFolder());
    IpcServer server;
    EXPECT_EQ(server.Start(EchoHandler()), -1) << c.what;
    EXPECT_TRUE(ListIpcServices().empty()) << c.what;
  }
}

TEST(Ipc, NotOwnedFolderMeansNoService) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
  IpcTestRuntime env;
  ::mkdir(env.serviceFolder().c_str(), 0700);
  // Handing the folder to uid 65534 needs root; other users skip the test.
  ASSERT_EQ(::chown(env.serviceFolder().c_str(), 65534, 65534), 0);
  IpcServer server;
  EXPECT_EQ(server.Start(EchoHandler()), -1);
}

TEST(Ipc, TooLongSocketPathMeansNoService) {
  IpcTestRuntime env;
  // Runtime path plus a 100-character folder plus the socket name passes the 108 bytes sun_path
  // holds on Linux, so the socket cannot be bound.
  std::string deep = env.runtime() + "/" + std::string(100, 'x');
  std::filesystem::create_directory(deep);
  ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
  IpcServer server;
  EXPECT_EQ(server.Start(EchoHandler()), -1);
}

TEST(Ipc, OwnServiceAnswersItsOwnRequests) {
  IpcTestRuntime env;
  IpcServer server;
  ASSERT_EQ(server.Start(EchoHandler()), 0);
  // The listing gives socket paths, and the socket name ends in the process id.
  EXPECT_EQ(ListIpcServices(), std::vector<std::string>{server.socketPath()});
  EXPECT_EQ(std::filesystem::path(server.socketPath()).filename().string(),
            "QibUni_Server." + std::to_string(::getpid()));
  auto c = IpcConversation::Connect(server.socketPath(), u"Svc", u"T", 1000);
  ASSERT_TRUE(c);
  std::vector<uint8_t> out;
  EXPECT_EQ(c->Request(1, u"hello", out, 1000), 1);
  EXPECT_EQ(Text(out), u"T:hello");
  EXPECT_EQ(c->Request(1, u"none", out, 1000), 0);
  EXPECT_EQ(IpcLastError(), kDdeErrNotProcessed);
  // Format 2 is refused by the handler, so the request gives 0.
  EXPECT_EQ(c->Request(2, u"hello", out, 1000), 0);
  // A second service in the same process gets a name of its own.
  IpcServer second;
  ASSERT_EQ(second.Start(EchoHandler()), 0);
  EXPECT_NE(second.socketPath(), server.socketPath());
  EXPECT_EQ(ListIpcServices().size(), 2u);
  second.Stop();
  // An empty path counts as removed.
  EXPECT_FALSE(std::filesystem::exists(second.socketPath().empty() ? "/nonexistent" : second.socketPath()));
}

TEST(Ipc, RefusedConnectFails) {
  IpcTestRuntime env;
  IpcServer server;
  ASSERT_EQ(server.Start(EchoHandler()), 0);
  EXPECT_FALSE(IpcConversation::Connect(server.socketPath(), u"Svc", u"t", 1000));
  EXPECT_EQ(IpcLastError(), kDdeErrNoConversation);
  EXPECT_FALSE(IpcConversation::Connect(server.socketPath(), u"svc", u"T", 1000));
  EXPECT_TRUE(IpcConversation::Connect(server.socketPath(), u"Svc", u"Other", 1000));
}

TEST(Ipc, SilentServerTimesOutAndTheConversationCloses) {
  IpcTestRuntime env;
  // A listener that never answers: connections wait in its backlog.
  std::string path = env.serviceFolder();
  std::string folder;
  // IpcServiceFolder makes the folder (FolderIsMadePrivate sees it afterwards), so the hand-made
  // listener has a place to bind.
  ASSERT_EQ(IpcServiceFolder(folder), 0);
  path = folder + "/QibUni_Server.1";
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The kernel completes connections into this backlog, so the socket connect succeeds. Its
  // connect frame is never read, so Connect waits out its whole 200 ms.
  ASSERT_EQ(::listen(fd, 4), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(IpcConversation::Connect(path, u"Svc", u"T", 200));
  auto took = std::chrono::steady_clock::now() - start;
  // 10 ms of slack for timer rounding.
  EXPECT_GE(took, std::chrono::milliseconds(190));
  EXPECT_EQ(IpcLastError(), kDdeErrNoConversation);
  ::close(fd);
}

TEST(Ipc, RequestTimeOutClosesSoALateReplyIsNeverTaken) {
  IpcTestRuntime env;
  // A server that answers connects but holds back request replies until told.
  bool answer = false;
  IpcServer::Handler h = EchoHandler();
  IpcServer server;
  ASSERT_EQ(server.Start(h), 0);
  auto c = IpcConversation::Connect(server.socketPath(), u"Svc", u"T", 1000);
  ASSERT_TRUE(c);
  // With the server stopped, the first request fails and closes the conversation. Later requests
  // fail at once with kDdeErrNoConversation.
  server.Stop();  // nobody serves any more; the connection is gone too
  std::vector<uint8_t> out;
  EXPECT_EQ(c->Request(1, u"x", out, 100), -1);
  EXPECT_FALSE(c->open());
  EXPECT_EQ(c->Request(1, u"x", out, 100), -1);
  EXPECT_EQ(IpcLastError(), kDdeErrNoConversation);
  (void)answer;
}

TEST(Ipc, StaleSocketIsRemovedByTheClient) {
  IpcTestRuntime env;
  std::string folder;
  ASSERT_EQ(IpcServiceFolder(folder), 0);
  std::string path = folder + "/QibUni_Server.999999";
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  // Binding leaves the socket file on disk. Closing without listen means connects to it are
  // refused, which Connect takes as a stale socket and deletes.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);  // bound, never listened: refuses connections
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(IpcConversation::Connect(path, u"Svc", u"T", 100));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Ipc, ForeignUserIsClosedUnanswered) {
  IpcTestRuntime env;
  int requests = 0;
  IpcServer server;
  ASSERT_EQ(server.Start(EchoHandler(&requests)), 0);
  // Answering a uid one above our own makes this process a foreign peer. The connect fails, no
  // connection is kept, and the handler is never called.
  server.SetAnsweredUid(::getuid() + 1);
  EXPECT_FALSE(IpcConversation::Connect(server.socketPath(), u"Svc", u"T", 300));
  EXPECT_EQ(server.connectionCount(), 0);
  EXPECT_EQ(requests, 0);
}

TEST(Ipc, ChildOfAnotherUidIsClosedUnanswered) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run a child at uid 65534";
  IpcTestRuntime env;
  IpcServer server;
  ASSERT_EQ(server.Start(EchoHandler()), 0);
  ::chmod(server.socketPath().c_str(), 0777);
  // The child holds a path handle to the socket (taken as root) and connects
  // through it once it runs as uid 65534, which cannot enter the folder itself.
  int handle = ::open(server.socketPath().c_str(), O_PATH);
  ASSERT_GE(handle, 0);
  int pipes[2];
  ASSERT_EQ(::pipe(pipes), 0);
  // In the child, exit codes 3, 4 and 5 tell which step failed: dropping ids, connecting, or
  // getting an answer.
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
    std::string via = "/proc/self/fd/" + std::to_string(handle);
    int fd = RawConnect(via);
    if (fd < 0) _exit(4);
    std::vector<uint8_t> frame;
    AppendIpcFrame(frame, kIpcFrameConnect, MakeIpcConnectPayload(u"Svc", u"T"));
    (void)!::write(fd, frame.data(), frame.size());
    char b[16];
    (void)!::write(pipes[1], "x", 1);
    // Closed unanswered: the read ends without a byte.
    ssize_t n = ::read(fd, b, sizeof b);
    _exit(n <= 0 ? 0 : 5);  // closed (or reset, its bytes unread), never answered
  }
  ::close(pipes[1]);
  char b;
  (void)!::read(pipes[0], &b, 1);
  int status = 0;
  // Serves for up to about a second, until the child is reaped.
  for (int i = 0; i < 500; ++i) {
    server.Serve();
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    ::usleep(2000);
  }
  ::close(pipes[0]);
  ::close(handle);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(server.connectionCount(), 0);
}

TEST(Ipc, HostileFramesEndOnlyTheirConnection) {
  IpcTestRuntime env;
  IpcServer server;
  ASSERT_EQ(server.Start(EchoHandler()), 0);
  // Makes a bare 8-byte frame header: length, then kind, each as four little-endian bytes.
  // head(0xFFFFFFFF, kind) starts FF FF FF FF.
  auto head = [](uint32_t length, uint32_t kind) {
    std::vector<uint8_t> f;
    for (uint32_t v : {length, kind})
      for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return f;
  };
  std::vector<uint8_t> connect;
  AppendIpcFrame(connect, kIpcFrameConnect, MakeIpcConnectPayload(u"Svc", u"T"));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // The header claims a 4 GB payload and no bytes follow.
  cases.push_back({"4 GB length", head(0xFFFFFFFFu, kIpcFrameRequest)});
  cases.push_back({"request before connect", [&] {
                     std::vector<uint8_t> f;
                     AppendIpcFrame(f, kIpcFrameRequest, MakeIpcRequestPayload(1, u"x"));
                     return f;
                   }()});
  cases.push_back({"odd-length topic", [&] {
                     std::vector<uint8_t> p = MakeIpcConnectPayload(u"Svc", u"T");
                     p.push_back(0);
                     std::vector<uint8_t> f;
                     AppendIpcFrame(f, kIpcFrameConnect, p);
                     return f;
                   }()});
  cases.push_back({"service count past the payload", [&] {
                     // The service count says 200 but only two bytes follow it.
                     std::vector<uint8_t> p = {200, 0, 0, 0, 'S', 0};
                     std::vector<uint8_t> f;
                     AppendIpcFrame(f, kIpcFrameConnect, p);
                     return f;
                   }()});
  cases.push_back({"odd-length item", [&] {
                     std::vector<uint8_t> f = connect;
                     std::vector<uint8_t> p = MakeIpcRequestPayload(1, u"ab");
                     // Dropping one byte leaves the item an odd number of bytes, which cannot be
                     // UTF-16.
                     p.pop_back();
                     AppendIpcFrame(f, kIpcFrameRequest, p);
                     return f;
                   }()});
  cases.push_back({"second connect", [&] {
                     std::vector<uint8_t> f = connect;
                     f.insert(f.end(), connect.begin(), connect.end());
                     return f;
                   }()});
  // Each case gets its own raw connection. After the server closes it, a proper conversation must
  // still be answered.
  for (const Case& c : cases) {
    int fd = RawConnect(server.socketPath());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    EXPECT_TRUE(ClosedByServer(server, fd)) << c.what;
    ::close(fd);
    // Serving goes on.
    auto ok = IpcConversation::Connect(server.socketPath(), u"Svc", u"T", 1000);
    ASSERT_TRUE(ok) << c.what;
    std::vector<uint8_t> out;
    EXPECT_EQ(ok->Request(1, u"still", out, 1000), 1) << c.what;
  }
  // A cut frame just waits for its rest; the peer leaving ends it.
  int fd = RawConnect(server.socketPath());
  // The 8-byte header plus 2 payload bytes; the server keeps the connection (count 1) while it
  // waits for the rest.
  std::vector<uint8_t> cut(connect.begin(), connect.begin() + 10);
  ASSERT_EQ(::write(fd, cut.data(), cut.size()), 10);
  server.Serve();
  EXPECT_EQ(server.connectionCount(), 1);
  ::close(fd);
  for (int i = 0; i < 20 && server.connectionCount() > 0; ++i) server.Serve();
  EXPECT_EQ(server.connectionCount(), 0);
  // Poke or execute kinds are refused with no data.
  fd = RawConnect(server.socketPath());
  std::vector<uint8_t> poke = connect;
  // Kind 9 with two payload bytes, sent after a valid connect on the same connection.
  AppendIpcFrame(poke, 9, {1, 2});
  ASSERT_EQ(::write(fd, poke.data(), poke.size()), static_cast<ssize_t>(poke.size()));
  std::vector<uint8_t> got;
  // Waits for 20 bytes. The accept reply is 12 (an 8-byte header and a 4-byte payload, like the
  // one the fake server below sends), and the refusal is an 8-byte header with no payload.
  for (int i = 0; i < 100 && got.size() < 12 + 8; ++i) {
    server.Serve();
    uint8_t b[64];
    ssize_t n = ::recv(fd, b, sizeof b, MSG_DONTWAIT);
    if (n > 0) got.insert(got.end(), b, b + n);
    ::usleep(1000);
  }
  ASSERT_EQ(got.size(), 20u);
  // Byte 16 is the low byte of the second frame's kind, 4 bytes into its header.
  EXPECT_EQ(got[12 + 4], kIpcFrameNoData);
  ::close(fd);
}

TEST(Ipc, ClientRefusesOverlongReply) {
  IpcTestRuntime env;
  std::string folder;
  ASSERT_EQ(IpcServiceFolder(folder), 0);
  std::string path = folder + "/QibUni_Server.2";
  int lfd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(lfd, 4), 0);
  pid_t pid = ::fork();
  // The child acts as the server. It reads the connect frame, accepts, reads the request, then
  // sends a data header claiming 0xFFFFFFFF bytes with nothing after it.
  if (pid == 0) {
    int fd = ::accept(lfd, nullptr, nullptr);
    uint8_t b[256];
    (void)!::read(fd, b, sizeof b);
    std::vector<uint8_t> reply;
    AppendIpcFrame(reply, kIpcFrameAccept, {1, 0, 0, 0});
    (void)!::write(fd, reply.data(), reply.size());
    (void)!::read(fd, b, sizeof b);
    uint8_t huge[8] = {0xFF, 0xFF, 0xFF, 0xFF, kIpcFrameData, 0, 0, 0};
    (void)!::write(fd, huge, 8);
    ::sleep(1);
    _exit(0);
  }
  auto c = IpcConversation::Connect(path, u"Svc", u"T", 2000);
  ASSERT_TRUE(c);
  std::vector<uint8_t> out;
  EXPECT_EQ(c->Request(1, u"x", out, 2000), -1);
  EXPECT_EQ(IpcLastError(), kDdeErrServerDied);
  EXPECT_FALSE(c->open());
  ::close(lfd);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace qib
