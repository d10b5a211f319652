// A desktop opener of the test's own on PATH, in place of xdg-open: a script in a
// folder of its own that notes its argument and ends with a chosen status, or no
// opener at all. PATH is the opener's folder alone while it lives, and is put
// back afterwards. Whatever the opener started and still runs when it goes is
// ended, so no test leaves a process behind.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/spawn.h"
#include "tests/platform/processes.h"
#include "tests/platform/scoped_env.h"

namespace qib::testing {

class FakeOpener {
 public:
  static constexpr int kNoOpener = -1;  // the status that puts no opener on PATH

  // `status` the opener's exit status (kNoOpener: none on PATH); `linger` seconds
  // it sleeps before ending.
  explicit FakeOpener(int status, int linger = 0) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qib_opener_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    if (status != kNoOpener && !folder_.empty()) {
      const std::string script = folder_ + "/xdg-open";
      std::ofstream(script) << "#!/bin/sh\nexec >/dev/null 2>&1\nprintf '%s\\n' \"$1\" >> '" << folder_ << "/arguments'\n"
                            << (linger > 0 ? "/bin/sleep " + std::to_string(linger) + "\n" : std::string())
                            << "exit " << status << "\n";
      ::chmod(script.c_str(), 0755);
    }
    path_ = std::make_unique<ScopedEnv>("PATH", folder_);
  }
  ~FakeOpener() {
    EndWhatItStarted();
    path_.reset();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  // The argument the opener was given last ("" when it never ran).
  std::string argument() const {
    const std::vector<std::string> all = arguments();
    return all.empty() ? std::string() : all.back();
  }
  // The arguments of every run of the opener, in the order the runs wrote them.
  std::vector<std::string> arguments() const {
    std::vector<std::string> all;
    std::ifstream in(folder_ + "/arguments", std::ios::binary);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  }

  // The environment entry every process started under this opener carries.
  std::string environmentEntry() const { return "PATH=" + folder_; }

 private:
  // Ends a lingering sleep: the opener script then ends with its own status, and
  // it is reaped here, so its end is reported inside the test that started it and
  // never in a later one. A script that does not end within a few seconds is
  // killed as well.
  void EndWhatItStarted() {
    if (folder_.empty()) return;
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      const std::vector<ProcessEntry> live = ProcessesWithEnvironment(environmentEntry());
      if (live.empty()) break;
      const bool late = std::chrono::steady_clock::now() >= patience;
      for (const ProcessEntry& p : live) {
        if (late || p.parent != ::getpid()) ::kill(p.pid, SIGKILL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ReapEndedPrograms();
  }

  std::string folder_;
  std::unique_ptr<ScopedEnv> path_;
};

}  // namespace qib::testing
