// The service between instances over Unix-domain sockets: the private folder,
// the server with its connections, and the client conversation with its wait.
// The frame layout is laid out in platform/ipc.h.
#include "platform/ipc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qib {
namespace {

// The error of the last client call in this process, as IpcLastError reports it; Connect and
// Request reset it to kDdeErrNone first.
int g_lastError = kDdeErrNone;

// The running servers of this process. Never destroyed: a server that is a
// static object itself may stop after the other statics have gone.
std::vector<IpcServer*>& Servers() {
  static auto* servers = new std::vector<IpcServer*>;
  return *servers;
}

IpcWaitHook& WaitHook() {
  static IpcWaitHook hook;
  return hook;
}

// Little-endian: bytes 01 00 00 00 read as 1, the same order AppendU32 writes.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // Refuses an empty path and one that leaves no room for the terminating zero in sun_path; the
  // memset supplies that zero.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// Accepts the prefix, one to ten digits, then optionally a '.' and one to ten more, the shape of
// the names Start makes: prefix+"4242" and prefix+"4242.3" pass, prefix+"4242." and prefix+"x" do
// not.
bool IsServiceName(const std::string& name) {
  const std::string prefix = kIpcSocketPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  std::size_t i = prefix.size();
  auto digits = [&] {
    std::size_t start = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    return i > start && i - start <= 10;
  };
  if (!digits()) return false;
  if (i == name.size()) return true;
  if (name[i] != '.') return false;
  ++i;
  return digits() && i == name.size();
}

// Removes a socket file that refuses connections, after making sure it is one
// of ours: a socket named as a service, inside the service folder.
void RemoveStaleSocket(const std::string& path) {
  std::string folder;
  if (IpcServiceFolder(folder) < 0) return;
  std::filesystem::path p(path);
  // Comparing the parent folder as a string and using lstat keeps this from unlinking anything
  // outside the service folder or anything that is not itself a socket.
  if (p.parent_path().string() != folder || !IsServiceName(p.filename().string())) return;
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
}

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Never negative, so 0 means the deadline has passed, and capped at 2^30 so the count fits an
  // int.
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// One round of a client's wait: polls `fd` (for input) together with every own
// server, serves them, and calls the wait hook now and then. True when `fd` is
// readable.
bool WaitRound(int fd, int timeoutMs, Clock::time_point& nextHook) {
  // The client descriptor always sits at index 0; each server's descriptors follow in one run,
  // whose start is kept in spans.
  std::vector<pollfd> fds;
  fds.push_back({fd, POLLIN, 0});
  std::vector<std::pair<IpcServer*, std::size_t>> spans;  // each server's first descriptor
  for (IpcServer* server : Servers()) {
    spans.emplace_back(server, fds.size());
    for (const IpcServer::Watch& w : server->Watched()) {
      fds.push_back({w.fd, static_cast<short>(POLLIN | (w.wantsWrite ? POLLOUT : 0)), 0});
    }
  }
  // The poll lasts at most 50 ms so that the wait hook and the caller's deadline are checked
  // regularly even when nothing arrives.
  const int slice = std::min(timeoutMs, 50);
  int n = ::poll(fds.data(), fds.size(), slice);
  // Each server gets only its own slice of the poll results, and only when something in that slice
  // is ready.
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const std::size_t from = spans[k].second;
    const std::size_t to = k + 1 < spans.size() ? spans[k + 1].second : fds.size();
    bool ready = false;
    for (std::size_t i = from; i < to; ++i) ready = ready || fds[i].revents != 0;
    // Serving may stop a server; only the ones still running are served.
    if (ready && std::find(Servers().begin(), Servers().end(), spans[k].first) != Servers().end())
      spans[k].first->ServeReady(std::span<const pollfd>(fds.data() + from, to - from));
  }
  // The wait hook runs at most once per 100 ms, however many rounds pass.
  if (Clock::now() >= nextHook) {
    if (WaitHook()) WaitHook()();
    nextHook = Clock::now() + std::chrono::milliseconds(100);
  }
  // A failed or timed-out poll gives false, and the caller tries again until its deadline.
  return n > 0 && fds[0].revents != 0;
}

}  // namespace

int IpcLastError() { return g_lastError; }
void SetIpcLastError(int error) { g_lastError = error; }

// ---- Frames ----

void AppendIpcFrame(std::vector<uint8_t>& out, uint32_t kind, const std::vector<uint8_t>& payload) {
  // A frame is its payload length and its kind, four little-endian bytes each, followed by the
  // payload.
  AppendU32(out, static_cast<uint32_t>(payload.size()));
  AppendU32(out, kind);
  out.insert(out.end(), payload.begin(), payload.end());
}

// Each unit becomes two bytes, low byte first; no terminator and no length are written.
void AppendUtf16Le(std::vector<uint8_t>& out, std::u16string_view text) {
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
}

bool ReadUtf16Le(const uint8_t* bytes, std::size_t count, std::u16string& out) {
  out.clear();
  if (count % 2 != 0) return false;
  out.reserve(count / 2);
  for (std::size_t i = 0; i < count; i += 2) {
    out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return true;
}

// The service's unit count comes first so the reader can split service from topic; the topic takes
// all remaining bytes. Service "ab", topic "c": 4 bytes of count, 4 bytes, 2 bytes, 10 in all.
std::vector<uint8_t> MakeIpcConnectPayload(std::u16string_view service, std::u16string_view topic) {
  std::vector<uint8_t> payload;
  AppendU32(payload, static_cast<uint32_t>(service.size()));
  AppendUtf16Le(payload, service);
  AppendUtf16Le(payload, topic);
  return payload;
}

// The format code, then the item in UTF-16LE filling the rest of the payload.
std::vector<uint8_t> MakeIpcRequestPayload(uint32_t format, std::u16string_view item) {
  std::vector<uint8_t> payload;
  AppendU32(payload, format);
  AppendUtf16Le(payload, item);
  return payload;
}

// ---- The folder ----

int IpcServiceFolder(std::string& folder) {
  const uid_t uid = ::getuid();
  // XDG_RUNTIME_DIR is used only when it is an absolute path; otherwise the folder goes under
  // TMPDIR (trailing slashes trimmed) or /tmp, with the user id in its name.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    folder = std::string(runtime) + "/qib";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    folder = base + "/qib-" + std::to_string(uid);
  }
  // An existing folder is accepted here and then checked: lstat makes a symbolic link fail the
  // directory test, and the folder must belong to this user with mode exactly 0700, or nothing is
  // served or listed.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  struct stat st{};
  if (::lstat(folder.c_str(), &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 07777) != 0700) return -1;
  return 0;
}

std::vector<std::string> ListIpcServices() {
  std::vector<std::string> paths;
  std::string folder;
  if (IpcServiceFolder(folder) < 0) return paths;
  std::error_code ec;
  // Errors end the listing quietly through ec; only names that pass IsServiceName are kept, sorted
  // so the order is stable.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (IsServiceName(name)) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// ---- Server ----

struct IpcServer::Connection {
  // Owned: closed by the destructor when the connection is dropped from connections_.
  int fd = -1;
  // Set once a connect frame was accepted; any other frame before that drops the connection.
  bool accepted = false;
  std::u16string topic;
  // Bytes received but not yet a whole frame; output holds replies not yet sent.
  std::vector<uint8_t> input;
  std::vector<uint8_t> output;
  ~Connection() {
    if (fd >= 0) ::close(fd);
  }
};

// Only peers running as this same user are answered, as Accept checks.
IpcServer::IpcServer() : answeredUid_(::getuid()) {}

IpcServer::~IpcServer() { Stop(); }

int IpcServer::Start(Handler handler) {
  Stop();
  std::string folder;
  if (IpcServiceFolder(folder) < 0) return -1;
  const std::string base = folder + "/" + kIpcSocketPrefix + std::to_string(::getpid());
  for (int k = 0; k < 100; ++k) {
    std::string path = k == 0 ? base : base + "." + std::to_string(k);
    sockaddr_un address;
    if (!FillAddress(path, address)) return -1;
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) {
      // A name left by an earlier process of this number is removed when nobody
      // listens on it; one in use (another service of this process) is skipped.
      if (!S_ISSOCK(st.st_mode)) continue;
      // A non-blocking connect that succeeds, or fails with EAGAIN because the listener's queue is
      // full, shows a live listener; any other result means the socket file is left over.
      int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (probe < 0) return -1;
      const bool live = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
                        errno == EAGAIN;
      ::close(probe);
      if (live) continue;
      ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // EADDRINUSE means another socket took the name since the check, so the next name is tried.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EADDRINUSE) continue;
      return -1;
    }
    // The socket file exists once bind succeeds, so it is removed when listen fails.
    if (::listen(fd, 16) != 0) {
      ::close(fd);
      ::unlink(path.c_str());
      return -1;
    }
    listenFd_ = fd;
    path_ = path;
    handler_ = std::move(handler);
    // Registering last means a server is only served once it can accept.
    Servers().push_back(this);
    return 0;
  }
  return -1;
}

// Leaving the list first keeps WaitRound from serving this server while it comes apart; clearing
// connections_ closes each peer's descriptor.
void IpcServer::Stop() {
  std::erase(Servers(), this);
  connections_.clear();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(path_.c_str());
  }
  path_.clear();
}

// The listening socket comes first; a connection asks for write readiness only while it has output
// waiting.
std::vector<IpcServer::Watch> IpcServer::Watched() const {
  std::vector<Watch> watched;
  if (listenFd_ < 0) return watched;
  watched.push_back({listenFd_, false});
  for (const auto& c : connections_) watched.push_back({c->fd, !c->output.empty()});
  return watched;
}

void IpcServer::Accept() {
  // Accepts until the non-blocking listener has no pending connection left.
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred cred{};
    socklen_t size = sizeof cred;
    // SO_PEERCRED gives the uid of the connecting process; a failed query or a different uid
    // closes the descriptor.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred ||
        cred.uid != answeredUid_) {
      ::close(fd);  // another user's process: closed unread
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    connections_.push_back(std::move(c));
  }
}

// Returns false to drop the connection: the peer closed, a read error, or HandleFrames refused the
// input. Reading continues while full chunks arrive, handling frames after each.
bool IpcServer::ReadFrom(Connection& c) {
  uint8_t chunk[16384];
  for (;;) {
    ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      c.input.insert(c.input.end(), chunk, chunk + n);
      if (!HandleFrames(c)) return false;
      // A short read took everything there was; the next readiness brings more.
      if (static_cast<std::size_t>(n) < sizeof chunk) return true;
      continue;
    }
    if (n == 0) return false;  // the peer closed
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
}

// Handles every complete frame in input, then erases the consumed bytes once, leaving a partial
// frame for the next read.
bool IpcServer::HandleFrames(Connection& c) {
  std::size_t at = 0;
  bool ok = true;
  while (ok && c.input.size() - at >= kIpcHeadBytes) {
    const uint32_t length = ReadU32(c.input.data() + at);
    const uint32_t kind = ReadU32(c.input.data() + at + 4);
    // An oversized declared length drops the connection before its payload is waited for.
    if (length > kIpcMaxRequestPayload) return false;
    if (c.input.size() - at - kIpcHeadBytes < length) break;
    ok = HandleFrame(c, kind, c.input.data() + at + kIpcHeadBytes, length);
    at += kIpcHeadBytes + length;
  }
  c.input.erase(c.input.begin(), c.input.begin() + static_cast<std::ptrdiff_t>(at));
  // A connection whose unsent replies exceed kIpcMaxPendingOutput is dropped, so a peer that never
  // reads cannot grow output without bound.
  return ok && c.output.size() <= kIpcMaxPendingOutput;
}

// Returns false to drop the connection. The first frame must be a connect; a second connect, or
// any other frame before it, is refused that way.
bool IpcServer::HandleFrame(Connection& c, uint32_t kind, const uint8_t* payload, uint32_t length) {
  std::vector<uint8_t> reply;
  if (kind == kIpcFrameConnect) {
    if (c.accepted || length < 4) return false;
    const uint32_t units = ReadU32(payload);
    // 2ull keeps 4 + 2*units from wrapping in 32 bits. A 10-byte payload with units 2: service
    // takes bytes 4..7, rest is 2, a one-unit topic.
    if (units > kIpcMaxNameUnits || 4 + 2ull * units > length) return false;
    std::u16string service, topic;
    if (!ReadUtf16Le(payload + 4, 2 * units, service)) return false;
    const std::size_t rest = length - 4 - 2 * units;
    if (rest > 2 * kIpcMaxNameUnits || !ReadUtf16Le(payload + 4 + 2 * units, rest, topic)) return false;
    // A missing connect handler counts as a refusal; the answer payload is 1 or 0.
    const bool yes = handler_.connect && handler_.connect(service, topic);
    std::vector<uint8_t> answer;
    AppendU32(answer, yes ? 1 : 0);
    AppendIpcFrame(c.output, kIpcFrameAccept, answer);
    if (!yes) {
      // The refusal is pushed out before false closes the connection, so the client can read the
      // 0.
      Flush(c);
      return false;
    }
    c.accepted = true;
    c.topic = std::move(topic);
    return true;
  }
  if (!c.accepted) return false;
  if (kind == kIpcFrameRequest) {
    if (length < 4) return false;
    const uint32_t format = ReadU32(payload);
    std::u16string item;
    // The item takes every byte after the format code; an odd count or one over kIpcMaxItemUnits
    // drops the connection.
    if (length - 4 > 2 * kIpcMaxItemUnits || !ReadUtf16Le(payload + 4, length - 4, item)) return false;
    std::optional<std::vector<uint8_t>> data;
    if (handler_.request) data = handler_.request(c.topic, format, item);
    // A reply over kIpcMaxReplyBytes is sent as no data, the same as a handler with no answer.
    if (data && data->size() > kIpcMaxReplyBytes) data.reset();
    AppendIpcFrame(c.output, data ? kIpcFrameData : kIpcFrameNoData, data ? *data : std::vector<uint8_t>{});
    return true;
  }
  // Poke, execute and anything else: refused.
  AppendIpcFrame(c.output, kIpcFrameNoData, {});
  return true;
}

// Sends what the socket takes now and keeps the rest in output for a later POLLOUT; false only on
// a real send error, which drops the connection.
bool IpcServer::Flush(Connection& c) {
  std::size_t sent = 0;
  while (sent < c.output.size()) {
    ssize_t n = ::send(c.fd, c.output.data() + sent, c.output.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    return false;
  }
  c.output.erase(c.output.begin(), c.output.begin() + static_cast<std::ptrdiff_t>(sent));
  return true;
}

// serving_ blocks re-entry: a handler that makes a client call waits in WaitRound, which would
// otherwise serve this server again in the middle.
void IpcServer::Serve() {
  if (serving_ || listenFd_ < 0) return;
  // Only the descriptors that are ready: one poll costs less than trying each.
  std::vector<pollfd> fds;
  for (const Watch& w : Watched()) fds.push_back({w.fd, static_cast<short>(POLLIN | (w.wantsWrite ? POLLOUT : 0)), 0});
  // Zero timeout: a poll that finds nothing, or fails, returns without serving.
  if (::poll(fds.data(), fds.size(), 0) <= 0) return;
  ServeReady(fds);
}

// Connections that are not ready stay untouched; a ready one is read and its replies flushed, and
// it is erased when either step fails, without advancing the index.
void IpcServer::ServeReady(std::span<const pollfd> polled) {
  if (serving_ || listenFd_ < 0) return;
  serving_ = true;
  auto ready = [&](int fd) {
    for (const pollfd& p : polled) {
      if (p.fd == fd) return p.revents != 0;
    }
    return false;
  };
  const bool accept = ready(listenFd_);
  for (std::size_t i = 0; i < connections_.size();) {
    Connection& c = *connections_[i];
    const bool keep = !ready(c.fd) || (ReadFrom(c) && Flush(c));
    if (!keep) {
      connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  // New connections are accepted after the loop, so they are first served in a later round.
  if (accept) Accept();
  serving_ = false;
  // watchChanged_ is told after every serve, since the descriptors and their write interest may
  // have changed.
  if (watchChanged_) watchChanged_();
}

void ServeAllIpcServers() {
  // A copy: serving may stop a server (never in practice, but cheap to allow).
  std::vector<IpcServer*> servers = Servers();
  for (IpcServer* server : servers) {
    if (std::find(Servers().begin(), Servers().end(), server) != Servers().end()) server->Serve();
  }
}

// ---- Client ----

IpcWaitHook SetIpcWaitHook(IpcWaitHook hook) {
  IpcWaitHook previous = std::move(WaitHook());
  WaitHook() = std::move(hook);
  return previous;
}

IpcConversation::~IpcConversation() { Close(); }

// Clearing buffered input with the descriptor means nothing read earlier is returned after the
// end; Request then fails with kDdeErrNoConversation.
void IpcConversation::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  input_.clear();
}

// Connects, sends the connect frame and waits up to timeoutMs for an accept frame whose payload is
// 1; any failure returns null with IpcLastError set.
std::unique_ptr<IpcConversation> IpcConversation::Connect(const std::string& socketPath,
                                                          std::u16string_view service, std::u16string_view topic,
                                                          int timeoutMs) {
  SetIpcLastError(kDdeErrNone);
  if (service.size() > kIpcMaxNameUnits || topic.size() > kIpcMaxNameUnits) {
    SetIpcLastError(kDdeErrInvalidParameter);
    return nullptr;
  }
  sockaddr_un address;
  if (!FillAddress(socketPath, address)) {
    SetIpcLastError(kDdeErrInvalidParameter);
    return nullptr;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetIpcLastError(kDdeErrSystem);
    return nullptr;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    // ECONNREFUSED means no one listens on the file, so it is removed when it is one of ours.
    if (error == ECONNREFUSED) RemoveStaleSocket(socketPath);
    // EAGAIN on a non-blocking Unix connect means the listener's queue is full: reported as busy
    // rather than absent.
    SetIpcLastError(error == EAGAIN ? kDdeErrBusy : kDdeErrNoConversation);
    return nullptr;
  }
  std::unique_ptr<IpcConversation> conversation(new IpcConversation(fd, socketPath));
  std::vector<uint8_t> frame;
  AppendIpcFrame(frame, kIpcFrameConnect, MakeIpcConnectPayload(service, topic));
  // The frame must go out in one send; a short send counts as no conversation.
  if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) {
    SetIpcLastError(kDdeErrNoConversation);
    return nullptr;
  }
  uint32_t kind = 0;
  std::vector<uint8_t> payload;
  if (conversation->ReadFrame(kind, payload, timeoutMs) < 0) {
    SetIpcLastError(kDdeErrNoConversation);
    return nullptr;
  }
  if (kind != kIpcFrameAccept || payload.size() != 4 || ReadU32(payload.data()) != 1) {
    SetIpcLastError(kDdeErrNoConversation);
    return nullptr;
  }
  return conversation;
}

// Returns 1 with the first whole frame, taken from input_ before any waiting, so a buffered frame
// comes back even with a zero timeout; -1 after Close on timeout, a too-long length, end of stream
// or a read error.
int IpcConversation::ReadFrame(uint32_t& kind, std::vector<uint8_t>& payload, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  Clock::time_point nextHook = Clock::now() + std::chrono::milliseconds(100);
  for (;;) {
    if (input_.size() >= kIpcHeadBytes) {
      const uint32_t length = ReadU32(input_.data());
      if (length > kIpcMaxReplyBytes) {
        Close();
        SetIpcLastError(kDdeErrServerDied);
        return -1;
      }
      if (input_.size() - kIpcHeadBytes >= length) {
        kind = ReadU32(input_.data() + 4);
        payload.assign(input_.begin() + kIpcHeadBytes, input_.begin() + kIpcHeadBytes + length);
        input_.erase(input_.begin(), input_.begin() + kIpcHeadBytes + length);
        return 1;
      }
    }
    const int left = RemainingMs(deadline);
    if (left == 0) {
      Close();  // a late reply must never answer the next request
      SetIpcLastError(kDdeErrDataAckTimeout);
      return -1;
    }
    // WaitRound serves this process's own servers meanwhile, so a service in the same process can
    // still answer.
    if (!WaitRound(fd_, left, nextHook)) continue;
    uint8_t chunk[16384];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      input_.insert(input_.end(), chunk, chunk + n);
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      Close();
      SetIpcLastError(kDdeErrServerDied);
      return -1;
    }
  }
}

int IpcConversation::Request(uint32_t format, std::u16string_view item, std::vector<uint8_t>& out, int timeoutMs) {
  out.clear();
  SetIpcLastError(kDdeErrNone);
  if (fd_ < 0) {
    SetIpcLastError(kDdeErrNoConversation);
    return -1;
  }
  if (item.size() > kIpcMaxItemUnits) {
    SetIpcLastError(kDdeErrInvalidParameter);
    return -1;
  }
  std::vector<uint8_t> frame;
  AppendIpcFrame(frame, kIpcFrameRequest, MakeIpcRequestPayload(format, item));
  // This deadline bounds only the send; ReadFrame starts its own from timeoutMs, so the whole
  // request can take up to twice that.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  std::size_t sent = 0;
  while (sent < frame.size()) {
    ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && RemainingMs(deadline) > 0) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 10);
    } else {
      Close();
      SetIpcLastError(kDdeErrServerDied);
      return -1;
    }
  }
  uint32_t kind = 0;
  if (ReadFrame(kind, out, timeoutMs) < 0) return -1;
  // A data frame gives 1, an empty no-data frame 0 with kDdeErrNotProcessed; any other frame ends
  // the conversation.
  if (kind == kIpcFrameData) return 1;
  if (kind == kIpcFrameNoData && out.empty()) {
    SetIpcLastError(kDdeErrNotProcessed);
    return 0;
  }
  Close();
  out.clear();
  SetIpcLastError(kDdeErrServerDied);
  return -1;
}

}  // namespace qib
