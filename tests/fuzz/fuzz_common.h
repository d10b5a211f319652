// Helpers shared by the fuzz targets: a private scratch folder for the life of
// the process, whole-file writes, and the seed hook each target may define.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/recordbuffer.h"
#include "platform/clock.h"
#include "platform/messagebox.h"
#include "platform/text.h"

// Writes the target's seed files into `folder` (defined by a target that has seeds).
void QibFuzzSeeds(const std::string& folder);

namespace qib::fuzz {

namespace fs = std::filesystem;

// Message boxes answer with their default button and print nothing, so that the
// fuzzers run quietly and fast.
inline const bool kQuietMessages = [] {
  SetMessageBoxHook([](const MessageBoxRequest& request) {
    int count = MessageButtonCount(request.buttons);
    int index = request.defaultButton >= 0 && request.defaultButton < count ? request.defaultButton : 0;
    return MessageButtonId(request.buttons, index);
  });
  return true;
}();

// A folder of this process, removed at exit. In memory (/dev/shm) where there is
// one, since the engines flush what they write and a disk flush per input would
// slow the fuzzers down a hundredfold.
class ScratchDir {
 public:
  ScratchDir() {
    std::error_code ec;
    fs::path base = access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path(ec);
    std::string pattern = (base / "qibfuzzXXXXXX").string();
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Native(const std::string& name) const { return path_ + "/" + name; }
  std::u16string File(const std::string& name) const { return FromUtf8(Native(name)); }

 private:
  std::string path_;
};

// The scratch folder every input of this process uses.
inline ScratchDir& Scratch() {
  static ScratchDir dir;
  return dir;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (size > 0) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, bytes.data(), bytes.size());
}
inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Answers every message box with OK rather than its default button (installed
// once, at the first call).
inline void QuietMessageBoxes() {
  static const bool installed = [] {
    SetMessageBoxHook([](const MessageBoxRequest&) { return kIdOk; });
    return true;
  }();
  (void)installed;
}

// Fixes "today" for the whole process (files written carry today's date).
inline void FixToday() {
  static const bool fixed = [] {
    SetClockHook([] { return LocalTime{2024, 5, 1}; });
    return true;
  }();
  (void)fixed;
}

// A record with the given (field, text) pairs, the rest empty.
inline std::unique_ptr<RecordBuffer> MakeRecord(std::initializer_list<std::pair<int, const char16_t*>> fields) {
  auto b = std::make_unique<RecordBuffer>();
  ClearRecordBuffer(*b, 1);
  for (const auto& [field, text] : fields) SetRecordField(*b, text, field);
  return b;
}

// Writes one seed file into a seed folder.
inline void WriteSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  WriteFile(folder + "/" + name, bytes);
}
inline void WriteSeed(const std::string& folder, const std::string& name, std::string_view text) {
  WriteFile(folder + "/" + name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Reads input bytes as UTF-16LE units (an odd last byte is dropped).
inline std::u16string Utf16(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return text;
}
inline std::vector<uint8_t> Utf16Bytes(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

// Splits an input at the first occurrence of `separator` into its pieces (at most `count`).
inline std::vector<std::string_view> SplitInput(const uint8_t* data, size_t size, std::string_view separator,
                                                size_t count) {
  std::vector<std::string_view> parts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (parts.size() + 1 < count) {
    size_t at = rest.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + separator.size());
  }
  parts.push_back(rest);
  return parts;
}

}  // namespace qib::fuzz
