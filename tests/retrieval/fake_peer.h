// A scripted peer instance on a thread of its own: it listens in the service
// folder, accepts every connect, and answers each request with what its script
// says (nothing at all for std::nullopt, so the client waits). For partners that
// are slow, silent, or lie.
#pragma once
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc.h"

namespace qib::fixture {

// Only the peer's own thread touches fds_ and the per-connection input buffers while it runs; the
// destructor reads fds_ only after joining that thread.
class FakePeer {
 public:
  using Script = std::function<std::optional<std::vector<uint8_t>>(const std::u16string& item)>;

  FakePeer(const std::string& name, Script script) : script_(std::move(script)) {
    std::string folder;
    if (IpcServiceFolder(folder) < 0) return;
    path_ = folder + "/" + name;
    listen_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
    // If bind or listen fails no thread is started, so nothing is ever answered; the destructor
    // still closes the socket and unlinks the path.
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 8) != 0) return;
    thread_ = std::thread([this] { Run(); });
  }
  ~FakePeer() {
    // Run checks stop_ at least every 20 ms (its poll timeout), so the join returns promptly; the
    // connections are closed only after the join, so the thread never polls a closed descriptor.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : fds_) ::close(fd);
    if (listen_ >= 0) ::close(listen_);
    ::unlink(path_.c_str());
  }
  FakePeer(const FakePeer&) = delete;
  FakePeer& operator=(const FakePeer&) = delete;

  // Counts requests over all connections together; read from the test's thread while the peer's
  // thread updates it.
  int requests() const { return requests_; }
  // Close each connection after this many requests (-1: never).
  std::atomic<int> closeAfter{-1};

 private:
  void Run() {
    std::vector<std::vector<uint8_t>> inputs;
    while (!stop_) {
      // Slot 0 is the listening socket and slot i+1 is fds_[i]; inputs[i] buffers the bytes of
      // that same connection.
      std::vector<pollfd> p{{listen_, POLLIN, 0}};
      for (int fd : fds_) p.push_back({fd, POLLIN, 0});
      ::poll(p.data(), p.size(), 20);
      if (p[0].revents) {
        int fd = ::accept(listen_, nullptr, nullptr);
        if (fd >= 0) {
          fds_.push_back(fd);
          inputs.emplace_back();
        }
      }
      for (std::size_t i = 0; i < fds_.size(); ++i) {
        // A connection accepted in this round has no pollfd entry yet, hence the size check before
        // reading its revents.
        if (i + 1 >= p.size() || p[i + 1].revents == 0) continue;
        uint8_t b[4096];
        ssize_t n = ::recv(fds_[i], b, sizeof b, MSG_DONTWAIT);
        if (n <= 0) continue;
        inputs[i].insert(inputs[i].end(), b, b + n);
        Handle(i, inputs[i]);
      }
    }
  }
  // Little-endian; the top byte is widened first so shifting it by 24 cannot overflow int.
  static uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
  void Handle(std::size_t i, std::vector<uint8_t>& in) {
    // A frame is an 8-byte header (payload length, then kind) followed by that many bytes; the
    // loop handles every complete frame buffered and leaves a partial one for the next recv.
    // Comparing size minus 8 keeps a huge length from overflowing the sum.
    while (in.size() >= 8 && in.size() - 8 >= U32(in.data())) {
      const uint32_t length = U32(in.data());
      const uint32_t kind = U32(in.data() + 4);
      std::vector<uint8_t> out;
      // Connect is answered with an accept frame whose payload is 1 as four little-endian bytes;
      // frames of other kinds are consumed with no reply.
      if (kind == kIpcFrameConnect) {
        AppendIpcFrame(out, kIpcFrameAccept, {1, 0, 0, 0});
      } else if (kind == kIpcFrameRequest && length >= 4) {
        std::u16string item;
        // The item starts after a 4-byte field at the front of the payload: with length 10 it is
        // the 6 bytes at offset 12, three UTF-16 units.
        ReadUtf16Le(in.data() + 12, length - 4, item);
        ++requests_;
        auto reply = script_(item);
        if (reply) AppendIpcFrame(out, kIpcFrameData, *reply);
        // With closeAfter 2, the second request overall still gets its reply, then the connection
        // is shut down both ways; out is cleared so that reply is not sent a second time.
        if (closeAfter >= 0 && requests_ >= closeAfter) {
          if (!out.empty()) (void)!::send(fds_[i], out.data(), out.size(), MSG_NOSIGNAL);
          ::shutdown(fds_[i], SHUT_RDWR);
          out.clear();
        }
      }
      if (!out.empty()) (void)!::send(fds_[i], out.data(), out.size(), MSG_NOSIGNAL);
      in.erase(in.begin(), in.begin() + 8 + length);
    }
  }

  Script script_;
  std::string path_;
  int listen_ = -1;
  std::vector<int> fds_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
};

}  // namespace qib::fixture
