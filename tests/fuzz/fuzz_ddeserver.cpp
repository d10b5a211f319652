// The service between instances fed frames from bytes: a small database served
// over a real socket in a private runtime folder; the input is written to one
// connection as it stands (frames, requests with any item, garbage), the server
// serves until the connection ends or goes quiet, and it must still answer a
// well-formed client afterwards.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "retrieval/ddeservice.h"
#include "storage/database.h"
#include "storage/recordstore.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {

struct Served {
  DatabaseState db;
  SearchRequest request, saved;
  SearchFieldChoice choice;
  DdeServer server;
  bool ok = false;

  Served() {
    fuzz::QuietMessageBoxes();
    fuzz::FixToday();
    const std::string runtime = fuzz::Scratch().Native("run");
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    CreateDatabaseOptions options;
    if (CreateDatabase(nullptr, db, fuzz::Scratch().File("A.qib"), options) != 1) return;
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"Smith J.", u"Gene regulation in yeast"}, {u"Doe K.", u"Cell cycle control"}, {u"", u"Notes"}};
    for (const auto& [authors, title] : rows) {
      auto record = fuzz::MakeRecord({{kFieldAuthors, authors}, {kFieldTitle, title},
                                      {kFieldSource, u"Nature 401: 123-5"}, {kFieldYear, u"1999"}});
      const int n = WriteRecord(nullptr, db, *record, db.list.recordTotal + 1, 0);
      if (n > 0) UpdateRecordIndexes(db, *record, nullptr, n, 0, true);
    }
    server.SetContext(&db);
    SearchMemoryAccess& m = server.searchMemory();
    m.request = &request;
    m.saved = &saved;
    m.choice = &choice;
    // Room as the search memory makes it: the oldest search goes when 16 are held.
    m.makeRoom = [this] {
      if (request.count >= 16) request.count = 15;
    };
    ok = server.Start() == 0;
  }
};

Served& State() {
  static Served* served = new Served;  // lives for the process
  return *served;
}

int RawConnect(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Served& s = State();
  if (!s.ok) return 0;
  int fd = RawConnect(s.server.ipc().socketPath());
  if (fd < 0) return 0;
  size_t sent = 0;
  int quiet = 0;  // rounds since everything was sent
  for (int round = 0; round < 256 && quiet < 4; ++round) {
    if (sent < size) {
      ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN) break;
    } else {
      ++quiet;
    }
    s.server.ipc().Serve();
    uint8_t sink[65536];
    if (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) == 0) break;  // the server ended it
  }
  ::close(fd);
  s.server.ipc().Serve();
  // Serving goes on for everyone else.
  auto c = IpcConversation::Connect(s.server.ipc().socketPath(), kDdeServiceName, kDdeTopicMultiFile, 1000);
  if (!c) abort();
  std::vector<uint8_t> reply;
  if (c->Request(kDdeFormatText, kDdeItemCheckFile, reply, 1000) != 1) abort();
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  auto frames = [](std::initializer_list<std::u16string_view> items) {
    std::vector<uint8_t> out;
    AppendIpcFrame(out, kIpcFrameConnect, MakeIpcConnectPayload(kDdeServiceName, kDdeTopicMultiFile));
    for (std::u16string_view item : items) AppendIpcFrame(out, kIpcFrameRequest, MakeIpcRequestPayload(1, item));
    return out;
  };
  fuzz::WriteSeed(folder, "counts", frames({u"MultiFileRecNumber", u"MultiFileCheckFile"}));
  fuzz::WriteSeed(folder, "records", frames({u"MultiFileRecData|1", u"MultiFileRecData|3", u"MultiFileRecData|9"}));
  fuzz::WriteSeed(folder, "difference",
                  frames({u"RecordDiff", u"!N99401_123-125|1999Smith J.Gene regulation in yeast", u"!x"}));
  fuzz::WriteSeed(folder, "search", frames({u"A0A000smith", u"T2I111(gene OR cell) AND \"x", u"A0I010T:\"x"}));
  std::vector<uint8_t> title;
  AppendIpcFrame(title, kIpcFrameConnect, MakeIpcConnectPayload(kDdeServiceName, u"a"));
  AppendIpcFrame(title, 7, {1, 2, 3});
  fuzz::WriteSeed(folder, "title-poke", title);
}
