// A temporary folder for tests that need real files; removed with everything in
// it when the test ends.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/file.h"
#include "platform/text.h"

namespace qib {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qib_test_XXXXXX").string();
    if (mkdtemp(pattern.data())) native_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (native_.empty()) return;
    // Read-only folders made by a test must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(native_, ec)) {
      if (e.is_directory(ec)) std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                                           std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(native_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& native() const { return native_; }
  // The UTF-16 path of a name inside the folder ("" for the folder itself).
  std::u16string Path(const std::string& name = "") const {
    return FromUtf8(name.empty() ? native_ : native_ + "/" + name);
  }
  // Writes a file inside the folder and returns its path.
  std::u16string Write(const std::string& name, const std::string& bytes) const {
    std::u16string path = Path(name);
    EXPECT_EQ(WriteFileAtomic(path, bytes), kFileOk) << name;
    return path;
  }

 private:
  std::string native_;
};

}  // namespace qib
