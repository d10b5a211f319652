// Shared helpers of the database tests: a temporary folder, a fixed clock, byte
// access to files, record construction, index dumps and message checks.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "storage/database.h"
#include "tests/storage/storage_bytes.h"
#include "storage/keyindex.h"
#include "core/messages.h"
#include "storage/recordlist.h"
#include "storage/recordstore.h"
#include "platform/clock.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"

namespace qib::testing {

namespace fs = std::filesystem;

// A temporary folder removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qibdbXXXXXX").string();
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::u16string u16() const { return FromUtf8(path_); }
  std::u16string File(const std::string& name) const { return FromUtf8(path_ + "/" + name); }
  std::string Native(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Fixes "today" at 2024-05-01 for the life of the object.
class FixedToday {
 public:
  FixedToday() {
    SetClockHook([] { return LocalTime{2024, 5, 1}; });
  }
  ~FixedToday() { SetClockHook({}); }
};


// The default creation options with a block size and key length.
inline CreateDatabaseOptions Options(int blockSize = 4096, int keyLength = 20,
                                     uint16_t flags = kIndexAuthors | kIndexKeywords | kIndexVerify) {
  CreateDatabaseOptions o;
  o.blockSize = blockSize;
  o.keyLength = keyLength;
  o.indexFlags = flags;
  return o;
}

// Creates folder/<name>.qib and leaves it open in `state`; returns its path.
inline std::u16string Create(DatabaseState& state, const TempDir& dir, const std::string& name,
                             const CreateDatabaseOptions& options = Options()) {
  std::u16string path = dir.File(name + ".qib");
  EXPECT_EQ(1, CreateDatabase(nullptr, state, path, options));
  return path;
}

// Opens a database at a path in `state`.
inline int Open(DatabaseState& state, const std::u16string& path, int mode = 0) {
  state.file.chosenPath = path;
  return OpenDatabase(nullptr, state, mode);
}

using Fields = std::vector<std::pair<int, std::u16string>>;

// Fills a cleared buffer with fields.
inline void Fill(RecordBuffer& buffer, const Fields& fields) {
  ClearRecordBuffer(buffer, 1);
  for (const auto& [field, text] : fields) SetRecordField(buffer, text, field);
}

// Adds a new record as the record window does; returns its number.
inline int Add(DatabaseState& state, const Fields& fields) {
  RecordBuffer& b = state.buffers->edit;
  RecordBuffer empty;
  ClearRecordBuffer(empty, 1);
  Fill(b, fields);
  int r = SaveRecordIfChanged(nullptr, state, b, empty, 0, true, 0);
  EXPECT_EQ(1, r);
  return b.recordNumber;
}

// Rewrites record n with changed fields, as the record window does.
inline int Edit(DatabaseState& state, int n, const Fields& fields) {
  RecordBuffer& b = state.buffers->edit;
  EXPECT_EQ(0, ReadRecord(state, b, n));
  RecordBuffer old = b;
  b.changed = 0;
  for (const auto& [field, text] : fields) SetRecordField(b, text, field);
  return SaveRecordIfChanged(nullptr, state, b, old, n, false, 0);
}

// Every (key, record) of the open index, in tree order.
inline std::vector<std::pair<std::u16string, int>> IndexKeys(DatabaseState& state) {
  std::vector<std::pair<std::u16string, int>> keys;
  IndexFile* index = GetDatabaseIndex(state.file.index);
  if (!index) return keys;
  ResetIndexWalk(*index);
  std::u16string key;
  for (int r; (r = NextIndexKey(*index, key)) > 0;) keys.emplace_back(key, r);
  ResetIndexWalk(*index);
  return keys;
}

// The string-table text of a message, which must exist.
inline std::u16string MessageText(int number) {
  std::u16string text = LoadMessageText(number);
  EXPECT_FALSE(text.empty()) << "message " << number << " has no text";
  return text;
}
// The texts of every box shown, oldest first.
inline std::vector<std::u16string> Shown(const ScriptedMessageBox& box) {
  std::vector<std::u16string> texts;
  for (const auto& call : box.calls()) texts.push_back(call.text);
  return texts;
}
// Checks that the boxes shown were exactly these messages (unformatted).
inline void ExpectMessages(const ScriptedMessageBox& box, std::initializer_list<int> numbers) {
  std::vector<std::u16string> expected;
  for (int n : numbers) expected.push_back(MessageText(n));
  EXPECT_EQ(expected, Shown(box));
}
// A formatted message with one text.
inline std::u16string Formatted(int number, const std::u16string& text) {
  return FormatMessageText(MessageText(number), {text});
}


}  // namespace qib::testing
