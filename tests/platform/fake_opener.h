// A desktop opener of the test's own on PATH, in place of xdg-open: a script in a
// folder of its own that notes its argument and ends with a chosen status, or no
// opener at all. PATH is the opener's folder alone while it lives, and is put
// back afterwards.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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
      std::ofstream(script) << "#!/bin/sh\nexec >/dev/null 2>&1\nprintf '%s' \"$1\" > '" << folder_ << "/argument'\n"
                            << (linger > 0 ? "/bin/sleep " + std::to_string(linger) + "\n" : std::string())
                            << "exit " << status << "\n";
      ::chmod(script.c_str(), 0755);
    }
    path_ = std::make_unique<ScopedEnv>("PATH", folder_);
  }
  ~FakeOpener() {
    path_.reset();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  // The argument the opener was given ("" when it never ran).
  std::string argument() const {
    std::ifstream in(folder_ + "/argument", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string folder_;
  std::unique_ptr<ScopedEnv> path_;
};

}  // namespace qib::testing
