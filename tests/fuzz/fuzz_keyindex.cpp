// The key index alone: an index file taken from the input is opened, walked both
// ways, searched, and changed by a script of inserts and deletes; then walked again.
// Input: the index file's bytes, "#OPS#", then 3-byte steps (kind, record, key seed).
#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/keyindex.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {

constexpr std::string_view kOpsMark = "#OPS#";
constexpr int kWalkLimit = 32766 * 16 + 16;  // entries a whole index file can hold

std::u16string KeyFrom(uint8_t seed) {
  static const char16_t* kWords[] = {u"Smith J", u"smith j", u"Brown A", u"!J9812_45-67", u"Humans",
                                     u"\u5c71\u7530", u"Lee K", u"co-op", u"coop", u"A"};
  std::u16string key = kWords[seed % 10];
  for (int i = 0; i < seed / 10 % 4; ++i) key += static_cast<char16_t>(u'a' + seed % 26);
  return key;
}

void Walk(IndexFile& index) {
  std::u16string key;
  ResetIndexWalk(index);
  for (int n = 0; n < kWalkLimit && NextIndexKey(index, key) > 0; ++n) {}
  ResetIndexWalk(index);
  for (int n = 0; n < kWalkLimit && PreviousIndexKey(index, key) > 0; ++n) {}
  ResetIndexWalk(index);
}

void RunOps(IndexFile& index, std::string_view ops) {
  for (size_t i = 0; i + 3 <= ops.size(); i += 3) {
    uint8_t kind = static_cast<uint8_t>(ops[i]);
    int record = static_cast<uint8_t>(ops[i + 1]) + 1;
    std::u16string key = KeyFrom(static_cast<uint8_t>(ops[i + 2]));
    switch (kind % 5) {
      case 0:
      case 1: InsertIndexKey(index, key, record); break;
      case 2: DeleteIndexKey(index, key, record); break;
      case 3: FindIndexKey(index, key); break;
      default: {
        FindIndexKeyAtOrAfter(index, key);
        std::u16string next;
        NextIndexKey(index, next);
        PreviousIndexKey(index, next);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parts = fuzz::SplitInput(data, size, kOpsMark, 2);
  std::string_view fileBytes = parts[0];
  std::string_view ops = parts.size() > 1 ? parts[1] : std::string_view();
  std::string native = fuzz::Scratch().Native("k.idx");
  fuzz::WriteFile(native, reinterpret_cast<const uint8_t*>(fileBytes.data()), fileBytes.size());
  NodeCache cache;
  IndexFile index;
  if (SetBlockFilePath(index.file, FromUtf8(native)) < 0) return 0;
  PrepareIndexFile(index, cache);
  if (OpenIndexFile(index) < 0) {
    // Not an index: run the steps on a new one instead.
    if (CreateIndexFile(index, kIndexAuthors, fileBytes.size() % 2 ? kKeyLengthLong : kKeyLengthShort,
                        fileBytes.size() % 3 ? 1 : 0) < 0)
      return 0;
  }
  Walk(index);
  RunOps(index, ops);
  Walk(index);
  CloseIndexFile(index);
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  // An index of a few hundred keys written by the engine, in both key lengths,
  // each followed by a short script.
  for (int keyLength : {kKeyLengthShort, kKeyLengthLong}) {
    std::string native = fuzz::Scratch().Native("seed.idx");
    NodeCache cache;
    IndexFile index;
    SetBlockFilePath(index.file, FromUtf8(native));
    PrepareIndexFile(index, cache);
    if (CreateIndexFile(index, kIndexAuthors | kIndexKeywords, keyLength, 1) < 0) return;
    for (int r = 1; r <= 300; ++r) InsertIndexKey(index, KeyFrom(static_cast<uint8_t>(r * 7)), r);
    for (int r = 1; r <= 300; r += 3) DeleteIndexKey(index, KeyFrom(static_cast<uint8_t>(r * 7)), r);
    WriteIndexFileHeader(index, 1);
    CloseIndexFile(index);
    std::vector<uint8_t> bytes = fuzz::ReadFile(native);
    std::string ops = "#OPS#";
    for (int i = 0; i < 60; ++i) {
      ops.push_back(static_cast<char>(i % 5));
      ops.push_back(static_cast<char>(i * 13));
      ops.push_back(static_cast<char>(i * 7));
    }
    bytes.insert(bytes.end(), ops.begin(), ops.end());
    fuzz::WriteSeed(folder, "index" + std::to_string(keyLength), bytes);
  }
  fuzz::WriteSeed(folder, "ops-only", std::string_view("#OPS#\x00\x01\x02\x01\x05\x03\x02\x01\x02", 14));
}
