// A private runtime folder for the tests of the service between instances:
// XDG_RUNTIME_DIR points at a 0700 folder of the test's own while it lives.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "platform/ipc.h"
#include "tests/platform/temp_folder.h"

namespace qib {

class IpcTestRuntime {
 public:
  IpcTestRuntime() {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) previous_ = old, hadPrevious_ = true;
    ::chmod(folder_.native().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", folder_.native().c_str(), 1);
  }
  ~IpcTestRuntime() {
    if (hadPrevious_) ::setenv("XDG_RUNTIME_DIR", previous_.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }
  IpcTestRuntime(const IpcTestRuntime&) = delete;
  IpcTestRuntime& operator=(const IpcTestRuntime&) = delete;
  const std::string& runtime() const { return folder_.native(); }
  std::string serviceFolder() const { return folder_.native() + "/qib"; }

 private:
  TempFolder folder_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace qib
