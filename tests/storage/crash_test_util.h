// Helpers of the crash tests: a child process that works on a database and is
// stopped at a chosen write (as a kill at that instant would stop it), the keys
// the stored records call for, and a full walk of the key index.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/collate.h"
#include "platform/filefaults.h"
#include "storage/recordstore.h"
#include "tests/storage/database_fixture.h"

namespace qib::testing {

constexpr int kChildStopped = 77;   // the child ended at the chosen write
constexpr int kChildFinished = 0;   // the child's work ran to its end
constexpr int kChildFailed = 3;     // the child could not do its work

// The native path's last part.
inline std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs `work` in a child process whose file layer calls `stopBefore` before
// every write: when it answers true the child ends at once, that write not made,
// as a process killed at that instant would. Returns the child's exit code
// (kChildStopped, kChildFinished, kChildFailed), -1 when it died otherwise.
inline int RunStoppedChild(const std::function<bool()>& work,
                           const std::function<bool(const std::string& name, int64_t offset, size_t size)>& stopBefore) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    FileFaults faults;
    faults.beforeWrite = [&](const std::string& path, int64_t offset, size_t size) {
      if (stopBefore(BaseName(path), offset, size)) _exit(kChildStopped);
      return true;
    };
    SetFileFaults(faults);
    _exit(work() ? kChildFinished : kChildFailed);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using KeyEntries = std::vector<std::pair<std::u16string, int>>;

// Every (key, record) the records 1..total of an open database call for, sorted.
inline KeyEntries CalledForKeys(DatabaseState& db) {
  KeyEntries keys;
  IndexFile& index = db.file.index;
  if (GetDatabaseIndex(index) == nullptr) return keys;
  const int maxKeys = GetMaxKeysPerRecord(index);
  const uint16_t flags = static_cast<uint16_t>(index.indexFlags);
  RecordBuffer b;
  std::vector<uint8_t> deleted(static_cast<size_t>(db.list.recordTotal) + 1, 1);
  for (int p = 1; p <= db.list.listLength; ++p) deleted[db.list.order[p]] = 0;
  for (int r = 1; r <= db.list.recordTotal; ++r) {
    if (deleted[r] || ReadRecord(db, b, r) < 0) continue;
    KeyEntries mine;
    std::u16string_view authors = GetFieldText(b, kFieldAuthors);
    if (flags & kIndexAuthors)
      for (auto& k : SplitIndexKeys(AuthorsFirstPart(authors, db.markers), kFieldAuthors, maxKeys, index.keyLength))
        mine.emplace_back(k, r);
    if (flags & kIndexKeywords)
      for (auto& k : SplitIndexKeys(GetFieldText(b, kFieldKeywords), kFieldKeywords, maxKeys, index.keyLength))
        mine.emplace_back(k, r);
    if (flags & kIndexVerify) {
      std::u16string v = MakeRecordVerifyKey(db, authors, GetFieldText(b, kFieldSource), GetFieldText(b, kFieldYear),
                                             GetFieldText(b, kFieldUid));
      if (!v.empty()) mine.emplace_back(v, r);
    }
    // One entry per key and record, keys compared as the index compares them.
    for (auto& e : mine) {
      bool repeat = std::any_of(keys.begin(), keys.end(), [&](const auto& k) {
        return k.second == r && CompareTextNoCase(k.first, e.first) == 0;
      });
      if (!repeat) keys.push_back(e);
    }
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The whole index in tree order; `result` gets 0 when the walk ran to its end,
// else the negative code that stopped it (a free block met, an unreadable node).
inline KeyEntries WalkIndex(DatabaseState& db, int& result) {
  KeyEntries keys;
  result = 0;
  IndexFile* index = GetDatabaseIndex(db.file.index);
  if (!index) return keys;
  ResetIndexWalk(*index);
  std::u16string key;
  int r;
  while ((r = NextIndexKey(*index, key)) > 0) keys.emplace_back(key, r);
  result = r;
  ResetIndexWalk(*index);
  return keys;
}

inline KeyEntries Sorted(KeyEntries keys) {
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace qib::testing
