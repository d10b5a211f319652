// The whole-list author keys (All Authors, Author(s)) as BuildSortKeys writes
// them, against the texts the field layer gives: the List read with its bound
// (through the ANSI code page for a record that is not Japanese, a leading quoted
// name unquoted) and the Authors cut to their bound, each without punctuation and
// cut to the key's working length. A table of author lists (plain, empty, quoted,
// accented, outside the code page, Japanese with a List of its own, at and past
// the List's bound, punctuation only) against key choices that put the two rows
// side by side, twice, in either order, and with other rows; each key's length
// and primary collation key must match its text too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "storage/recordstore.h"
#include "core/textutil.h"
#include "platform/collate.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "retrieval/sort.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

std::vector<fixture::Record> AuthorRecords() {
  std::vector<fixture::Record> records;
  const auto add = [&](std::u16string authors, std::u16string list = {}, std::u16string group = {}) {
    fixture::Record record;
    record.authors = std::move(authors);
    record.list = std::move(list);
    record.group = std::move(group);
    record.year = u"2001";
    records.push_back(record);
  };
  add(u"Smith AB, Jones C, Lee D");
  add(u"");
  add(u"\"Smith, A\", Jones C");
  add(u"\"Unclosed, quote B");
  add(u"M\u00FCller K, \u00D6lz B");          // in the ANSI code page
  add(u"\u0141ukasz P, Dvo\u0159\u00E1k A");  // outside it
  add(u"., ;,. A.B.; C,D ..");
  add(u"Lee A" + std::u16string(195, u'x'));  // 200 units: the List's bound
  add(u"Lee A" + std::u16string(196, u'x'));  // 201 units: one past it
  add(u"Kim B, " + std::u16string(300, u'y') + u", Park C");
  add(std::u16string(198, u'.') + u"Lee A, Kim B");  // the List's bound cuts the key
  add(u"\u00E9" + std::u16string(250, u'z'));  // past the bound, not ASCII
  add(u"\u7530\u4E2D \u592A\u90CE, \u9234\u6728 \u82B1\u5B50", u"Tanaka T, Suzuki H");  // Japanese
  add(u"\u7530\u4E2D, Smith A", u"\"Tanaka, T\" (J)");
  add(u"Tanaka T, Suzuki H", u"Other B, Name C", u"KJ");  // Japanese by its group: its own List
  add(u"Smith A;Jones B", u"");
  add(u"   Smith  A  ,  Jones   B  ");
  return records;
}

// The whole List's key, from the List as the field layer gives it.
std::u16string ExpectedListKey(const RecordBuffer& buffer, const FieldSplitMarkers& markers, int working) {
  std::u16string list = GetRecordFieldText(buffer, kFieldList, markers, 1);
  char16_t* item = list.data();
  if (*item == u'"') item = RemoveDoubleQuotes(item);
  std::u16string key(static_cast<size_t>(working) + 1, u'\0');
  key.resize(static_cast<size_t>(CopyWithoutPunctuation(key.data(), item, working)));
  return key;
}

// The whole Authors' key, from the Authors cut to their bound.
std::u16string ExpectedAuthorsKey(const RecordBuffer& buffer, int working) {
  std::u16string authors(GetFieldText(buffer, kFieldAuthors).substr(0, kFieldCapacity[kFieldAuthors] + 1));
  std::u16string key(static_cast<size_t>(working) + 1, u'\0');
  key.resize(static_cast<size_t>(CopyWithoutPunctuation(key.data(), authors.c_str(), working)));
  return key;
}

TEST(SortKeys, WholeAuthorListsMatchTheFieldTexts) {
  ScriptedMessageBox boxes;
  const std::vector<fixture::Record> records = AuthorRecords();
  fixture::Database db(records);
  ASSERT_TRUE(db.ok());
  constexpr int N = kSortKeyNothing;
  const int choices[][3] = {{1, 4, 6}, {4, 1, 6}, {6, 1, 4}, {1, 1, 4}, {4, 4, 1}, {1, 4, 15},
                            {0, 1, 4}, {2, 4, 1}, {3, 4, 5}, {1, N, 4}, {4, 12, 1}, {15, 1, 1}};
  for (const auto& choice : choices) {
    SortState state;
    for (int k = 0; k < 3; ++k) state.keyRows[k] = static_cast<int16_t>(choice[k]);
    SortKeyTable table;
    SortKeyLayout layout;
    ASSERT_GT(PrepareSortKeys(state, table, layout), 0);
    for (int id = 1; id <= static_cast<int>(records.size()); ++id) {
      SCOPED_TRACE("keys " + std::to_string(choice[0]) + "," + std::to_string(choice[1]) + "," +
                   std::to_string(choice[2]) + " record " + std::to_string(id));
      for (const bool whole : {true, false}) {
        // Read for the key fields only, and whole.
        const uint32_t fields = FieldBit(kFieldAuthors) | FieldBit(kFieldList) | FieldBit(kFieldYear) |
                                FieldBit(kFieldComment) | FieldBit(kFieldMemo);
        ASSERT_EQ(whole ? ReadRecord(db.state(), db.buffer(), id)
                        : ReadRecordFields(db.state(), db.buffer(), id, fields),
                  0);
        std::vector<char16_t> key(static_cast<size_t>(layout.stride), u'\xAAAA');
        const int took = BuildSortKeys(key.data(), id, db.buffer(), layout, table, db.state().markers);
        ASSERT_LE(took, layout.stride);
        const char16_t* header = key.data() + kSortKeyHeaderStart;
        const char16_t* primary = key.data() + kSortKeyPrimaryStart;
        int at = 0;
        for (int k = 0; k < 3; ++k) {
          const std::u16string text(SortKeyText(key.data(), k));
          const int row = layout.rows[k];
          if (k < layout.keyCount && row == 1) {
            EXPECT_EQ(ToUtf8(text), ToUtf8(ExpectedListKey(db.buffer(), db.state().markers, layout.working[k])));
          } else if (k < layout.keyCount && row == 4) {
            EXPECT_EQ(ToUtf8(text), ToUtf8(ExpectedAuthorsKey(db.buffer(), layout.working[k])));
          } else if (k >= layout.keyCount) {
            EXPECT_TRUE(text.empty());
          }
          EXPECT_EQ(header[k], text.size());
          if (k > 0) {
            EXPECT_EQ(header[k == 1 ? 4 : 5], at);  // where keys 2 and 3 start among the primary keys
          }
          std::u16string expectedPrimary(text.size() + 1, u'\0');
          expectedPrimary.resize(static_cast<size_t>(CollationPrimaryKey(text, expectedPrimary.data())));
          EXPECT_EQ(std::u16string(primary + at), expectedPrimary);
          at += static_cast<int>(expectedPrimary.size()) + 1;
        }
        ASSERT_EQ(header[6] % 4, 0);
        ASSERT_LE(header[6], layout.primaryUnits);
        for (int u = at; u < header[6]; ++u) ASSERT_EQ(primary[u], 0) << u;
        // The texts follow the primary area, each terminated, inside what the record took.
        const char16_t* lastText = SortKeyText(key.data(), 2).data();
        EXPECT_EQ(primary + header[6] + header[0] + header[1] + 2, lastText);
        EXPECT_LE(lastText + header[2] + 1, key.data() + took);
        // Keys of one text settle their comparisons alike (flags kKeyPlain and kKeyWord, 0x1 and 0x10, per key).
        for (int j = 0; j < 3; ++j) {
          for (int k = j + 1; k < 3; ++k) {
            if (SortKeyText(key.data(), j) != SortKeyText(key.data(), k)) continue;
            EXPECT_EQ((header[3] >> j) & 0x11, (header[3] >> k) & 0x11) << "keys " << j << " and " << k;
          }
        }
      }
    }
  }
  EXPECT_TRUE(boxes.calls().empty());
}

}  // namespace
}  // namespace qib
