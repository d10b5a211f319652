// A private runtime folder for the tests of the service between instances:
// XDG_RUNTIME_DIR points at a 0700 folder of the test's own while it lives (and
// everything in it is removed afterwards). Free of any test framework, so Qt
// Tests use it too.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/ipc.h"

namespace qib {

class IpcTestRuntime {
 public:
  IpcTestRuntime() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qib_ipc_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    ::chmod(folder_.c_str(), 0700);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) previous_ = old, hadPrevious_ = true;
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  ~IpcTestRuntime() {
    if (hadPrevious_) ::setenv("XDG_RUNTIME_DIR", previous_.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(folder_, ec)) {
      if (e.is_directory(ec)) std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                                           std::filesystem::perm_options::add, ec);
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  IpcTestRuntime(const IpcTestRuntime&) = delete;
  IpcTestRuntime& operator=(const IpcTestRuntime&) = delete;
  const std::string& runtime() const { return folder_; }
  std::string serviceFolder() const { return folder_ + "/qib"; }

 private:
  std::string folder_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace qib
