// The seed writer of a fuzz target: `fuzz_<name>_seeds <folder>` writes the
// target's seeds into the folder and runs every file there through the target
// once, so a seed that breaks the target fails here, before any fuzzing.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A target without seeds of its own starts from the committed seeds, if any.
__attribute__((weak)) void QibFuzzSeeds(const std::string&) {}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  std::string folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  QibFuzzSeeds(folder);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::vector<uint8_t> bytes = qib::fuzz::ReadFile(entry.path().string());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++files;
  }
  std::printf("%s: %d seeds\n", folder.c_str(), files);
  return 0;
}
