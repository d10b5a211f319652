// Shared fixtures of the storage tests: a temporary folder per test, whole-file
// reads and byte patches of the files the tests make, and a fixed "today".
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"

namespace qib::testing {

// Gives each test a fresh folder and a fixed local time, and TearDown removes both, so no test
// sees another's files or the real clock.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qib_storage_XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place, so tmpl then names the created folder; a null
    // return fails the test before dir_ is set.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    SetClockHook([] { return LocalTime{2024, 5, 1, 10, 0, 0}; });
  }
  void TearDown() override {
    SetClockHook({});
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(dir_, ec);
  }
  // Both give the same file in the test folder: UTF-16 for the storage calls, a narrow string for
  // the byte helpers.
  std::u16string Path(const char* name) const { return FromUtf8((dir_ / name).string()); }
  std::string Native(const char* name) const { return (dir_ / name).string(); }

  static std::vector<uint8_t> ReadBytes(const std::string& native) {
    std::ifstream in(native, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteBytes(const std::string& native, const std::vector<uint8_t>& bytes) {
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Overwrites a little-endian 16-bit value at a byte offset of a file.
  static void Patch16(const std::string& native, size_t offset, int value) {
    std::vector<uint8_t> bytes = ReadBytes(native);
    // A failed assert returns before the write; value 0x1234 at offset 6 stores 0x34, then 0x12.
    ASSERT_GE(bytes.size(), offset + 2);
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    WriteBytes(native, bytes);
  }
  static int Word(const std::vector<uint8_t>& bytes, size_t offset) {
    // The int16_t cast sign-extends, so bytes FF FF read as -1.
    return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  }
  static std::u16string TextAt(const std::vector<uint8_t>& bytes, size_t offset, size_t units) {
    std::u16string out;
    // The bytes must reach every unit read before a zero, since no bound is checked here.
    for (size_t i = 0; i < units; ++i) {
      char16_t c = static_cast<char16_t>(bytes[offset + 2 * i] | (bytes[offset + 2 * i + 1] << 8));
      if (c == 0) break;
      out.push_back(c);
    }
    return out;
  }

  std::filesystem::path dir_;
};

}  // namespace qib::testing
