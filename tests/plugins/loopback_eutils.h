// A loopback E-utilities server for the plug-in tests: listens on 127.0.0.1 at a
// port the system picks, logs every request with its decoded `term`, and answers
// through a handler the test sets (status, body, a stall, a slow send).
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qib::test {

struct EutilsRequest {
  std::string path;                          // "/esearch.fcgi"
  std::string query;                         // raw query text
  std::map<std::string, std::string> params; // decoded
  // Absent names and empty values both give "", and a name repeated in the query keeps its last
  // value.
  std::string Param(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
  }
};

struct EutilsResponse {
  int status = 200;
  std::string body;
  // A non-negative stallAfterBytes also drops the Content-Length header, so the client cannot tell
  // the body is incomplete.
  int stallAfterBytes = -1;  // send this many bytes, then nothing until the client leaves
  int chunkBytes = 0;        // with chunkDelayMs: send in pieces of this size
  int chunkDelayMs = 0;
};

// "+" becomes a space and %XX a byte: "a%2Bb+c" gives "a+b c", while a malformed "%G1" is kept as
// "%G1" because only the '%' is copied and the loop goes on with 'G'.
inline std::string DecodeQueryValue(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      auto hex = [](char h) -> int {
        if (h >= '0' && h <= '9') return h - '0';
        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
        return -1;
      };
      int hi = i + 1 < text.size() ? hex(text[i + 1]) : -1;
      int lo = i + 2 < text.size() ? hex(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        out += c;
      } else {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
      }
    } else {
      out += c;
    }
  }
  return out;
}

class LoopbackEutils {
 public:
  using Handler = std::function<EutilsResponse(const EutilsRequest&)>;

  explicit LoopbackEutils(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname then reads back the chosen port, and the thread
    // starts last so Serve sees the bound listener and port_.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackEutils() {
    // Serve sees stop_ within one 50 ms poll, and Handle checks it while reading, stalling or
    // sending chunks, so join does not wait on a client that stays open.
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  LoopbackEutils(const LoopbackEutils&) = delete;
  LoopbackEutils& operator=(const LoopbackEutils&) = delete;

  int port() const { return port_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::vector<EutilsRequest> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy under the lock, because the server thread appends to requests_ at the same
    // time.
    return requests_;
  }
  // Decoded terms of the esearch requests, in order.
  std::vector<std::string> Terms() const {
    std::vector<std::string> terms;
    for (const auto& r : Requests())
      if (r.path.find("esearch") != std::string::npos) terms.push_back(r.Param("term"));
    return terms;
  }
  void SetHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes effect from the next request, since Handle copies the handler under the same lock.
    handler_ = std::move(handler);
  }

 private:
  void Serve() {
    // Connections are served one at a time; others wait in the listen backlog of 16.
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      Handle(client);
      ::close(client);
    }
  }

  bool WaitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }

  void Handle(int client) {
    std::string head;
    char buffer[4096];
    auto started = std::chrono::steady_clock::now();
    while (head.find("\r\n\r\n") == std::string::npos) {
      // Only the head up to the blank line is read, and no body is read; a client that sends none
      // within 5 s, or closes first, is dropped without a reply.
      if (stop_ || std::chrono::steady_clock::now() - started > std::chrono::seconds(5)) return;
      if (!WaitReadable(client, 50)) continue;
      ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      head.append(buffer, static_cast<size_t>(n));
    }
    EutilsRequest request;
    size_t sp1 = head.find(' ');
    size_t sp2 = head.find(' ', sp1 + 1);
    // For "GET /esearch.fcgi?db=pubmed&term=a HTTP/1.1" the target is
    // "/esearch.fcgi?db=pubmed&term=a", giving path "/esearch.fcgi".
    std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t q = target.find('?');
    request.path = target.substr(0, q);
    if (q != std::string::npos) {
      request.query = target.substr(q + 1);
      size_t pos = 0;
      // Splits on '&': "a=1&b" gives a = "1" and b = "", and a trailing '&' stores an empty name.
      while (pos <= request.query.size()) {
        size_t amp = request.query.find('&', pos);
        std::string pair = request.query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        size_t eq = pair.find('=');
        request.params[DecodeQueryValue(pair.substr(0, eq))] =
            eq == std::string::npos ? std::string() : DecodeQueryValue(pair.substr(eq + 1));
        if (amp == std::string::npos) break;
        pos = amp + 1;
      }
    }
    Handler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The request is recorded before the handler runs, and the handler is called outside the
      // lock, so it may call Requests or SetHandler.
      requests_.push_back(request);
      handler = handler_;
    }
    // Without a handler the reply is 404 with an empty body.
    EutilsResponse response = handler ? handler(request) : EutilsResponse{404, ""};
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + (response.status < 400 ? " OK" : " Error") +
                      "\r\nContent-Type: text/plain; charset=UTF-8\r\nConnection: close\r\n";
    if (response.stallAfterBytes < 0) out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += "\r\n";
    Send(client, out);
    if (response.stallAfterBytes >= 0) {
      Send(client, response.body.substr(0, static_cast<size_t>(response.stallAfterBytes)));
      // Hold the connection, sending nothing, until the client gives up.
      while (!stop_) {
        // Data the client sends is read and dropped; only a close, an error or stop_ ends the
        // stall.
        if (WaitReadable(client, 50) && ::recv(client, buffer, sizeof buffer, 0) <= 0) break;
      }
      return;
    }
    if (response.chunkDelayMs > 0 && response.chunkBytes > 0) {
      // The server sleeps after every piece, the last one included, and stops early once a send
      // fails.
      for (size_t at = 0; at < response.body.size() && !stop_; at += static_cast<size_t>(response.chunkBytes)) {
        if (!Send(client, response.body.substr(at, static_cast<size_t>(response.chunkBytes)))) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(response.chunkDelayMs));
      }
      return;
    }
    Send(client, response.body);
  }

  bool Send(int client, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      // MSG_NOSIGNAL makes a closed client show up as a failed send instead of raising SIGPIPE.
      ssize_t n = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<EutilsRequest> requests_;
  std::thread thread_;
};

// An esearch reply with a count, query key and history key.
inline std::string EsearchReply(long count, const std::string& queryKey = "1", const std::string& webEnv = "MCID_T") {
  // RetMax, RetStart and the single Id 1 are fixed; only the count and the two keys vary.
  return "<?xml version=\"1.0\" ?>\n<eSearchResult><Count>" + std::to_string(count) +
         "</Count><RetMax>1</RetMax><RetStart>0</RetStart><QueryKey>" + queryKey + "</QueryKey><WebEnv>" + webEnv +
         "</WebEnv><IdList><Id>1</Id></IdList></eSearchResult>\n";
}

// `count` small MEDLINE records numbered from `first`, as efetch writes them
// (each preceded by an empty line).
inline std::string SyntheticMedline(long first, long count) {
  std::string out;
  for (long i = 0; i < count; ++i) {
    // With first 5 and count 2 the text is "\nPMID- 5\nTI  - Record 5\nAU  - Author 5\n" followed
    // by the same lines for 6.
    std::string n = std::to_string(first + i);
    out += "\nPMID- " + n + "\nTI  - Record " + n + "\nAU  - Author " + n + "\n";
  }
  return out;
}

}  // namespace qib::test
