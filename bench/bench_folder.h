// A benchmark's own folder under the temporary directory, removed with everything
// in it when the folder object goes.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>

namespace qib::bench {

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qibbenchXXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  BenchFolder(BenchFolder&& other) noexcept : path_(std::exchange(other.path_, std::string())) {}
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  BenchFolder& operator=(BenchFolder&&) = delete;
  ~BenchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }

  // Empty when no folder could be made.
  const std::string& path() const { return path_; }
  bool ok() const { return !path_.empty(); }
  // The native path of `name` inside the folder.
  std::string Native(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace qib::bench
