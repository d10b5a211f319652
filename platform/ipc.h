// The service between running instances of one user: each service is a
// Unix-domain socket "QibUni_Server.<pid>" in a private folder of the user
// ($XDG_RUNTIME_DIR/qib, else qib-<uid> in the temporary folder, mode 0700), and
// each conversation one connection to it. Only processes of the same user are
// answered (SO_PEERCRED); every length and number read from a peer is bounded.
//
// Frames, little-endian, both directions:
//   0  uint32  payload length (bytes after this 8-byte head)
//   4  uint32  kind (kIpcFrame*)
//   8  payload
// Connect:  uint32 service units, the service (UTF-16LE), the topic (UTF-16LE,
//           the rest of the payload)                      -> Accept: uint32 1 or 0
// Request:  uint32 data format, the item (UTF-16LE, the rest of the payload)
//                                                         -> Data (the reply bytes) or NoData
// Any other frame kind on an accepted conversation is refused with NoData; a
// frame that breaks these rules (too long, odd text, a request before the
// connect, a second connect) ends its connection.
#pragma once
#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qib {

// ---- Frames ----
constexpr uint32_t kIpcFrameConnect = 1;
constexpr uint32_t kIpcFrameAccept = 2;
constexpr uint32_t kIpcFrameRequest = 3;
constexpr uint32_t kIpcFrameData = 4;
constexpr uint32_t kIpcFrameNoData = 5;
constexpr int kIpcHeadBytes = 8;              // length and kind
constexpr int kIpcMaxNameUnits = 255;         // service and topic names
constexpr int kIpcMaxItemUnits = 512;         // a request's item
constexpr uint32_t kIpcMaxReplyBytes = 37112; // the largest reply: a record buffer
// The largest payload a server accepts from a client.
constexpr uint32_t kIpcMaxRequestPayload = 4 + 2 * (kIpcMaxNameUnits * 2 + kIpcMaxItemUnits);
constexpr std::size_t kIpcMaxPendingOutput = 512 * 1024;  // a peer that reads nothing is dropped

constexpr char kIpcSocketPrefix[] = "QibUni_Server.";

// ---- Last error, in the DDE management library's numbers ----
constexpr int kDdeErrNone = 0;
constexpr int kDdeErrAdvAckTimeout = 0x4000;
constexpr int kDdeErrBusy = 0x4001;
constexpr int kDdeErrDataAckTimeout = 0x4002;  // a request got no reply in time
constexpr int kDdeErrNotInitialized = 0x4003;
constexpr int kDdeErrUsage = 0x4004;
constexpr int kDdeErrExecAckTimeout = 0x4005;
constexpr int kDdeErrInvalidParameter = 0x4006;
constexpr int kDdeErrLowMemory = 0x4007;
constexpr int kDdeErrMemory = 0x4008;
constexpr int kDdeErrNotProcessed = 0x4009;    // the server had no data for the item
constexpr int kDdeErrNoConversation = 0x400A;  // no conversation (refused, closed, timed out)
constexpr int kDdeErrPokeAckTimeout = 0x400B;
constexpr int kDdeErrPostMessage = 0x400C;
constexpr int kDdeErrReentrancy = 0x400D;
constexpr int kDdeErrServerDied = 0x400E;      // the connection ended during a request
constexpr int kDdeErrSystem = 0x400F;
constexpr int kDdeErrUnadvAckTimeout = 0x4010;

int IpcLastError();
void SetIpcLastError(int error);

// ---- The folder ----

// The service folder: made when missing; usable only when it is a real folder
// (not a link), owned by this user, mode 0700. 0 with its path, or -1.
int IpcServiceFolder(std::string& folder);
// The socket paths of the services in the folder (names "QibUni_Server.<digits>"
// with an optional ".<digits>"), in name order. Empty when the folder is unusable.
std::vector<std::string> ListIpcServices();

// ---- Server ----

class IpcServer {
 public:
  struct Handler {
    // Whether a conversation on (service, topic) is accepted.
    std::function<bool(std::u16string_view service, std::u16string_view topic)> connect;
    // The reply to a request on an accepted topic; none: NoData.
    std::function<std::optional<std::vector<uint8_t>>(std::u16string_view topic, uint32_t format,
                                                      std::u16string_view item)>
        request;
  };

  IpcServer();
  ~IpcServer();  // stops
  IpcServer(const IpcServer&) = delete;
  IpcServer& operator=(const IpcServer&) = delete;

  // Makes and listens on the socket. 0, or -1 (no usable folder, a socket path too
  // long, or the socket cannot be made).
  int Start(Handler handler);
  // Closes every connection and removes the socket.
  void Stop();
  bool running() const { return listenFd_ >= 0; }
  const std::string& socketPath() const { return path_; }

  // Answers everything pending without blocking: new connections, complete
  // frames, and replies still to be written. Does nothing while already serving.
  void Serve();
  // The same for descriptors already polled (their revents say which are ready).
  void ServeReady(std::span<const pollfd> polled);
  // The descriptors to watch: the listening one and each connection, with
  // whether it has output waiting.
  struct Watch {
    int fd;
    bool wantsWrite;
  };
  std::vector<Watch> Watched() const;
  // Called after Serve whenever the watched descriptors may have changed.
  void SetWatchChanged(std::function<void()> changed) { watchChanged_ = std::move(changed); }
  int connectionCount() const { return static_cast<int>(connections_.size()); }

  // The user whose connections are answered (this process's by default); tests
  // set another to see a peer of a foreign user refused.
  void SetAnsweredUid(uid_t uid) { answeredUid_ = uid; }

 private:
  struct Connection;
  void Accept();
  bool ReadFrom(Connection& c);
  bool HandleFrames(Connection& c);
  bool HandleFrame(Connection& c, uint32_t kind, const uint8_t* payload, uint32_t length);
  bool Flush(Connection& c);

  Handler handler_;
  std::string path_;
  int listenFd_ = -1;
  uid_t answeredUid_;
  bool serving_ = false;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::function<void()> watchChanged_;
};

// Serves every running server of this process once (a client's wait does it, so
// an instance answers its own requests).
void ServeAllIpcServers();
// ServeIpc: the name the event-loop drivers call.
inline void ServeIpc(IpcServer& server) { server.Serve(); }

// ---- Client ----

// What a waiting client does now and then besides serving: repaint without user
// input (the shell installs it; none by default). Returns the previous one.
using IpcWaitHook = std::function<void()>;
IpcWaitHook SetIpcWaitHook(IpcWaitHook hook);

class IpcConversation {
 public:
  ~IpcConversation();
  IpcConversation(const IpcConversation&) = delete;
  IpcConversation& operator=(const IpcConversation&) = delete;

  // Connects to the service at `socketPath` on (service, topic), waiting at most
  // timeoutMs for the answer. A socket that refuses connections is stale and is
  // removed. Null when refused or failed (last error set).
  static std::unique_ptr<IpcConversation> Connect(const std::string& socketPath, std::u16string_view service,
                                                  std::u16string_view topic, int timeoutMs);
  // Sends a request and waits at most timeoutMs for its reply: 1 with the reply
  // in `out`, 0 when the server had none, -1 on failure (last error set; a
  // conversation that timed out or broke is closed for good).
  int Request(uint32_t format, std::u16string_view item, std::vector<uint8_t>& out, int timeoutMs);
  bool open() const { return fd_ >= 0; }
  void Close();
  const std::string& socketPath() const { return path_; }

 private:
  IpcConversation(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // Waits for one frame: 1 with its kind and payload, -1 timed out (error set) or broken.
  int ReadFrame(uint32_t& kind, std::vector<uint8_t>& payload, int timeoutMs);
  int fd_ = -1;
  std::string path_;
  std::vector<uint8_t> input_;
};

// ---- Helpers shared with the tests and fuzz targets ----

// Appends a frame head and payload.
void AppendIpcFrame(std::vector<uint8_t>& out, uint32_t kind, const std::vector<uint8_t>& payload);
// UTF-16LE bytes of a text, and back (false for an odd byte count).
void AppendUtf16Le(std::vector<uint8_t>& out, std::u16string_view text);
bool ReadUtf16Le(const uint8_t* bytes, std::size_t count, std::u16string& out);
// The payload of a connect frame.
std::vector<uint8_t> MakeIpcConnectPayload(std::u16string_view service, std::u16string_view topic);
// The payload of a request frame.
std::vector<uint8_t> MakeIpcRequestPayload(uint32_t format, std::u16string_view item);

}  // namespace qib
