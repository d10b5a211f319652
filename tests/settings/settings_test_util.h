// A temporary settings folder for the settings tests: a Qib.ini path in a fresh
// folder, and helpers to put and read the file's bytes.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/codepage.h"
#include "platform/text.h"

namespace qib::testing {

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "qib_settings_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ini_ = FromUtf8(dir_ + "/Qib.ini");
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Native() const { return ToUtf8(ini_); }
  // Writes the file: UTF-16LE with a byte-order mark, or CP932.
  void PutUtf16(std::u16string_view text) const { PutBytes(Utf16(text)); }
  void PutAnsi(std::u16string_view text) const { PutBytes(EncodeAnsi(text)); }
  void PutBytes(const std::string& bytes) const { std::ofstream(Native(), std::ios::binary) << bytes; }
  std::string Bytes() const {
    std::ifstream in(Native(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool Exists() const {
    struct stat st{};
    return ::stat(Native().c_str(), &st) == 0;
  }
  static std::string Utf16(std::u16string_view text) {
    std::string out("\xFF\xFE", 2);
    for (char16_t c : text) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
    return out;
  }

  std::string dir_;
  std::u16string ini_;
};

}  // namespace qib::testing
