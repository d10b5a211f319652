// Stored bytes of a database, checked against layouts built here from the file
// format alone: the whole header block of every file a creation writes, a record's
// main block word by word, the overflow flags and chains of long records, and an
// index node with 26-unit keys.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "database_fixture.h"

namespace qib {
namespace {

using namespace qib::testing;

class StorageLayoutTest : public ::testing::Test {
 protected:
  TempDir dir;
  FixedToday today;
  DatabaseState db;
};

void PutText(std::string& bytes, size_t offset, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) PutWord(bytes, offset + 2 * i, text[i]);
}

// The 156-byte header of a new file, written field by field from the table of
// header offsets; every field not named is 0.
std::string NewHeader(int blockSize, int maxBlocks, int flags, int indexFlags, int duplicates, int keyLength,
                      std::u16string_view comment) {
  std::string h(156, '\0');
  PutWord(h, 0, -1);  // empty free list
  h[2] = static_cast<char>(flags);
  PutWord(h, 10, maxBlocks);
  PutWord(h, 12, blockSize);
  PutWord(h, 14, 156);
  PutWord(h, 24, indexFlags);
  PutWord(h, 26, duplicates);
  PutWord(h, 28, keyLength);
  PutText(h, 32, u"24/05/01");
  PutText(h, 50, comment);
  PutText(h, 122, u"3.82");
  PutText(h, 132, u"QibDataFile");
  return h;
}

// A new file is exactly one block: the header, then zeros.
void ExpectHeaderOnlyFile(const std::string& path, const std::string& header, size_t blockSize) {
  std::string bytes = ReadBytes(path);
  ASSERT_EQ(blockSize, bytes.size()) << path;
  EXPECT_EQ(header, bytes.substr(0, 156)) << path;
  for (size_t i = 156; i < bytes.size(); ++i) ASSERT_EQ(0, bytes[i]) << path << " byte " << i;
}

TEST_F(StorageLayoutTest, NewDatabaseHeadersByteForByte) {
  const std::u16string longComment = u"0123456789abcdefghijklmnopqrstuvwxyzABCD";  // 40: 35 are kept
  struct Case {
    const char* name;
    int blockSize;
    int keyLength;
    uint16_t kinds;
    bool dateOnRewrite;
    bool uidFirst;
    std::u16string comment;
    int mainFlags;
    int indexFlags;  // in the main header, and in the index when one is made
    std::u16string storedComment;
  } cases[] = {
      {"Big", 4096, 20, 0x2A, false, false, u"abc", 0x00, 0x002A, u"abc"},
      {"Small", 2048, 26, 0x2A, true, true, longComment, 0x02, 0x102A, longComment.substr(0, 35)},
      {"Authors", 4096, 26, 0x02, false, false, u"", 0x00, 0x0002, u""},
      {"Plain", 2048, 20, 0x00, true, false, u"x", 0x02, 0x0000, u"x"},
      // The UID-first choice alone is a non-zero index flags word: an index is made.
      {"UidOnly", 4096, 20, 0x00, false, true, u"", 0x00, 0x1000, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateDatabaseOptions o = Options(c.blockSize, c.keyLength, c.kinds);
    o.dateOnRewrite = c.dateOnRewrite;
    o.uidFirst = c.uidFirst;
    o.comment = c.comment;
    DatabaseState state;
    Create(state, dir, c.name, o);
    const std::string base = dir.Native(c.name);
    ExpectHeaderOnlyFile(base + ".qib",
                         NewHeader(c.blockSize, 30000, c.mainFlags, c.indexFlags, 0, c.keyLength, c.storedComment),
                         c.blockSize);
    ExpectHeaderOnlyFile(base + ".ovf", NewHeader(c.blockSize / 2, 32766, 0, 0, 0, 0, u""), c.blockSize / 2);
    if (c.indexFlags == 0) {
      EXPECT_FALSE(fs::exists(base + ".idx"));
    } else {
      const int nodeSize = c.keyLength * 32 + 70;
      ExpectHeaderOnlyFile(base + ".idx", NewHeader(nodeSize, 32766, 0, c.indexFlags, 1, c.keyLength, u""),
                           nodeSize);
    }
    CloseDatabase(nullptr, state, 0);
  }
}

// A record image built from the word table: fixed slots, then the nine packed
// fields without gaps. `packed` holds Authors .. Note in storage order.
struct ExpectedImage {
  std::vector<uint16_t> words = std::vector<uint16_t>(16384, 0);
  std::array<int, 9> starts{};
  int end = 0;
};

ExpectedImage BuildImage(uint16_t flags, std::u16string_view date, std::u16string_view remark,
                         std::u16string_view uid, const std::array<std::u16string, 9>& packed) {
  ExpectedImage e;
  e.words[4] = flags;
  for (size_t i = 0; i < date.size(); ++i) e.words[15 + i] = date[i];
  for (size_t i = 0; i < remark.size(); ++i) e.words[27 + i] = remark[i];
  for (size_t i = 0; i < uid.size(); ++i) e.words[40 + i] = uid[i];
  int w = 56;
  for (int f = 0; f < 9; ++f) {
    e.starts[f] = w;
    for (char16_t ch : packed[f]) e.words[w++] = ch;
    e.words[w++] = 0;
  }
  e.end = w;
  for (int k = 0; k < 8; ++k) e.words[7 + k] = static_cast<uint16_t>(e.starts[k + 1]);  // Title .. Note
  return e;
}

std::string WordsToBytes(const std::vector<uint16_t>& words, size_t first, size_t count) {
  std::string bytes(2 * count, '\0');
  for (size_t i = 0; i < count && first + i < words.size(); ++i) PutWord(bytes, 2 * i, words[first + i]);
  return bytes;
}

TEST_F(StorageLayoutTest, RecordMainBlockWordByWord) {
  Create(db, dir, "Test");
  RecordBuffer& b = db.buffers->edit;
  RecordBuffer empty;
  ClearRecordBuffer(empty, 1);
  Fill(b, {{kFieldAuthors, u"山田太郎"}, {kFieldTitle, u"T"}, {kFieldSource, u"S"}, {kFieldYear, u"2001"},
           {kFieldKeywords, u"k"}, {kFieldComment, u"c"}, {kFieldList, u"山田"}, {kFieldRemark, u"REMARK123456"},
           {kFieldMemo, u"m"}, {kFieldNote, u"n"}, {kFieldUid, u"UID0123456789AB"}});
  SetGroupFromCodeText(b, u"KR");
  ASSERT_EQ(1, SaveRecordIfChanged(nullptr, db, b, empty, 0, true, 0));
  ASSERT_EQ(1, b.recordNumber);

  // Japanese (0x0001) review (0x0004); the List of a Japanese record gets " (J)";
  // a new record's Date is today's.
  ExpectedImage e = BuildImage(0x0005, u"24/05/01", u"REMARK123456", u"UID0123456789AB",
                               {u"山田太郎", u"T", u"S", u"2001", u"k", u"c", u"山田 (J)", u"m", u"n"});
  const std::array<int, 8> titleToNote = {61, 63, 65, 70, 72, 74, 81, 83};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(titleToNote[k], e.words[7 + k]) << k;  // the table itself
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  ASSERT_EQ(8192u, qib.size());
  EXPECT_EQ(WordsToBytes(e.words, 0, 2048), qib.substr(4096, 4096));
  std::u16string code;
  GetGroupCodeText(b, code);
  EXPECT_EQ(u"KR", code);

  RecordBuffer back;
  ASSERT_EQ(0, ReadRecord(db, back, 1));
  EXPECT_EQ(e.end, back.end);
  EXPECT_EQ(u"REMARK123456", GetFieldText(back, kFieldRemark));
  EXPECT_EQ(u"UID0123456789AB", GetFieldText(back, kFieldUid));
  EXPECT_EQ(u"山田 (J)", GetFieldText(back, kFieldList));
}

// Long records: word 5 carries 1 << (k + 1) for each of Title .. Note (k = 0 .. 7)
// that starts beyond the main block, 0x0080 for List and for text ending beyond it;
// the chain takes floor(R / P) + 1 blocks of an empty overflow file, allocated from
// the last block of the chain to the first, each holding the next stretch of image.
TEST_F(StorageLayoutTest, OverflowFlagsAndChainsByteForByte) {
  auto text = [](size_t n, char16_t first) {
    std::u16string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(first + i % 26));
    return s;
  };
  struct Case {
    const char* name;
    int blockSize;
    std::array<std::u16string, 9> packed;  // Authors .. Note
    uint16_t word5;
  } cases[] = {
      // Comment ends past the block: List, Memo and Note start beyond it.
      {"Long4096", 4096, {u"A", u"", u"", u"", u"", text(5000, u'a'), u"", u"", u""}, 0x01C0},
      {"Long2048", 2048, {u"A", u"", u"", u"", u"", text(5000, u'a'), u"", u"", u""}, 0x01C0},
      // Keywords push the Comment beyond a 2048-byte block as well.
      {"Keys2048", 2048, {u"A", u"", u"", u"", text(1000, u'A'), text(3000, u'a'), u"", u"", u""}, 0x01E0},
      // Only the Note's text runs past the block: no start bit, just 0x0080.
      {"Note4096", 4096, {u"A", u"", u"", u"", u"", u"", u"", u"", text(2100, u'a')}, 0x0080},
      // Everything but the Authors starts beyond the block.
      {"Authors2048", 2048, {text(1000, u'a'), u"t", u"s", u"y", u"k", u"c", u"", u"m", u"n"}, 0x01FE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatabaseState state;
    Create(state, dir, c.name, Options(c.blockSize));
    Fields fields;
    const int packedFields[9] = {kFieldAuthors, kFieldTitle, kFieldSource, kFieldYear, kFieldKeywords,
                                 kFieldComment, kFieldList, kFieldMemo, kFieldNote};
    for (int f = 0; f < 9; ++f)
      if (!c.packed[f].empty()) fields.emplace_back(packedFields[f], c.packed[f]);
    ASSERT_EQ(1, Add(state, fields));
    CloseDatabase(nullptr, state, 0);

    ExpectedImage e = BuildImage(0, u"24/05/01", u"", u"", c.packed);
    const int mainWords = c.blockSize / 2;
    const int ovfSize = c.blockSize / 2;
    const int payload = (ovfSize - 4) / 2;
    uint16_t word5 = 0;
    for (int k = 0; k < 8; ++k)
      if (e.starts[k + 1] > mainWords) word5 |= static_cast<uint16_t>((1 << (k + 1)) | (k == 5 ? 0x80 : 0));
    if (e.end > mainWords) word5 |= 0x80;
    EXPECT_EQ(c.word5, word5);  // the case table agrees with the rule
    const int count = (e.end - mainWords) / payload + 1;
    e.words[5] = word5;
    e.words[6] = static_cast<uint16_t>(count);

    const std::string base = dir.Native(c.name);
    std::string qib = ReadBytes(base + ".qib");
    ASSERT_EQ(2u * c.blockSize, qib.size());
    EXPECT_EQ(WordsToBytes(e.words, 0, mainWords), qib.substr(c.blockSize));
    std::string ovf = ReadBytes(base + ".ovf");
    ASSERT_EQ(static_cast<size_t>(count + 1) * ovfSize, ovf.size());
    EXPECT_EQ(count, Word(ovf, 8));  // blocks in use
    EXPECT_EQ(-1, Word(ovf, 0));     // nothing freed
    for (int i = 0; i < count; ++i) {
      const int block = count - i;
      std::string expected(4, '\0');
      PutWord(expected, 2, i + 1 < count ? block - 1 : -1);
      expected += WordsToBytes(e.words, mainWords + static_cast<size_t>(i) * payload, payload);
      EXPECT_EQ(expected, ovf.substr(static_cast<size_t>(block) * ovfSize, ovfSize)) << "chain block " << i;
    }

    DatabaseState again;
    ASSERT_EQ(kOpenDatabase, Open(again, dir.File(std::string(c.name) + ".qib")));
    RecordBuffer back;
    ASSERT_EQ(0, ReadRecord(again, back, 1));
    for (int f = 0; f < 9; ++f) EXPECT_EQ(c.packed[f], GetFieldText(back, packedFields[f])) << f;
    EXPECT_EQ(count, back.overflowCount);
    CloseDatabase(nullptr, again, 0);
  }
}

// Key length 26: nodes of 26 x 32 + 70 = 902 bytes, entries of 4 + 52 = 56 bytes
// with keys of at most 25 characters, zero-filled, and zeros after the last entry.
TEST_F(StorageLayoutTest, IndexNodeWithLongKeys) {
  Create(db, dir, "Test", Options(4096, 26));
  ASSERT_EQ(1, Add(db, {{kFieldAuthors, u"Abcdefghijklmnopqrstuvwxyz0123"}}));
  std::string expected(902, '\0');
  PutWord(expected, 2, 2);  // two entries, a leaf
  // The duplicate-check key of a record without Source: "!", "!" sanitized to "_",
  // "xx" for the missing year, then the Authors up to 25 characters.
  const std::u16string keys[2] = {u"!_xxAbcdefghijklmnopqrstu", u"Abcdefghijklmnopqrstuvwxy"};
  for (int i = 0; i < 2; ++i) {
    PutWord(expected, 6 + 56 * i, 1);  // record 1, right child 0
    PutText(expected, 6 + 56 * i + 4, keys[i]);
  }
  std::string idx = ReadBytes(dir.Native("Test.idx"));
  ASSERT_EQ(2u * 902, idx.size());
  EXPECT_EQ(1, Word(idx, 30));  // root
  EXPECT_EQ(1, Word(idx, 8));   // blocks in use
  EXPECT_EQ(expected, idx.substr(902));
}

}  // namespace
}  // namespace qib
