// The duplicate-check key: key texts for sources, authors and UIDs, the
// sanitizer, and page-range completion.
#include "storage/dupkey.h"

#include <gtest/gtest.h>

namespace qib {
namespace {

// Each row gives the authors, source, year, UID and UID option, the size n, the expected key and
// the result. With a source the key is "!", the source's first letter, the last two year digits
// (xx unless four digits are given), the volume, "_" and the pages, so "J Biol Chem 12(3): 45-67."
// with 1998 gives "!J9812_45-67".
TEST(VerifyKey, TableOfCases) {
  // Default split markers, shared by every case.
  FieldSplitMarkers m;
  struct Case {
    const char16_t* authors;
    const char16_t* source;
    const char16_t* year;
    const char16_t* uid;
    int uidOption;
    int n;
    const char16_t* key;
    int result;
  } cases[] = {
      {u"", u"J Biol Chem 12(3): 45-67.", u"1998", u"", 0, 20, u"!J9812_45-67", 1},
      {u"Smith J", u"", u"1998", u"", 0, 20, u"!_98Smith J", 1},
      {u"", u"J Biol Chem 12(3): 45-67.", u"98", u"", 0, 20, u"!Jxx12_45-67", 1},
      {u"", u"J Biol Chem 12(3): 45-67.", u"1998", u"ABC123", 1, 20, u"!UIDABC123", 2},
      {u"", u"J Biol Chem 12(3): 45-67.", u"1998", u"ABC123", 0, 20, u"!J9812_45-67", 1},
      {u"", u"", u"", u"", 0, 20, u"!_xx", 0},
      {u"", u"", u"", u"", 1, 20, u"!_xx", 0},
      {u"", u"J Biol Chem 12(3): 123-5", u"2001", u"", 0, 20, u"!J0112_123-125", 1},
      {u"Smith J", u"Nature", u"2001", u"", 0, 20, u"!01NatureSmith J", 1},
      {u"Smith J, Jones K, Brown", u"   ", u"2001", u"", 0, 20, u"!_01Smith J_ Jones ", 1},
      {u"", u"Proc Natl Acad Sci U S A 95(23): 13579-13584", u"1998", u"", 0, 20, u"!P9895_13579-13584", 1},
      {u"", u"Proc Natl Acad Sci U S A 95(23): 13579-13584", u"1998", u"", 0, 26, u"!P9895_13579-13584", 1},
      {u"", u"日本内科学会雑誌 85(2): 123-30", u"1996", u"", 0, 20, u"!日9685_123-130", 1},
      {u"", u"J 1234567890: 1234567890-9", u"1998", u"", 0, 20, u"!J981234567890-1234", 1},
      {u"", u"", u"1998", u"10.1/x.y", 1, 20, u"!UID10_1_x_y", 2},
  };
  VerifyKeyWork work;  // one set of work texts, kept from key to key
  // Starts with unrelated text, so the check at 366 shows the overload replaces it fully.
  std::u16string held = u"left from before";
  for (const Case& c : cases) {
    std::u16string key;
    // Result 2 marks a UID key ("!UID" plus the UID), made only when uidOption is 1 and a UID
    // exists; 1 marks a key from the other fields; 0 marks a key with nothing in it ("!_xx").
    int r = MakeVerifyKey(c.authors, c.source, c.year, c.uid, key, c.n, c.uidOption, m);
    EXPECT_EQ(key, c.key) << "source of " << std::char_traits<char16_t>::length(c.source) << " units";
    EXPECT_EQ(r, c.result);
    // n counts a terminator: n = 20 allows at most 19 units, so "Smith J, Jones K, Brown" is cut
    // to "!_01Smith J_ Jones ".
    EXPECT_LE(key.size(), static_cast<size_t>(c.n - 1));
    // The work-text overload must give the same result and key for every case, even though its
    // work texts are reused.
    EXPECT_EQ(MakeVerifyKey(c.authors, c.source, c.year, c.uid, held, c.n, c.uidOption, m, work), c.result);
    EXPECT_EQ(held, c.key);
  }
}

TEST(VerifyKey, Sanitizer) {
  std::u16string key = u"!a:b,c.d(e)-f@g_h";
  SanitizeVerifyKey(key);
  // Colon, comma and period become "_"; the leading "!", parentheses, hyphen, "@" and "_" stay.
  EXPECT_EQ(key, u"!a_b_c_d(e)-f@g_h");
  key = u"!!\"#$%&'*+,./:;<=>?[\\]^`{|}~ ok日本";
  SanitizeVerifyKey(key);
  // Only the first "!" survives; blanks, letters and Japanese text are left as they are.
  EXPECT_EQ(key, u"!___________________________ ok日本");  // 27 characters changed
}

// Rows give the text, the force flag, the source option and the expected output.
TEST(VerifyKey, ExpandPageRange) {
  struct Case {
    const char16_t* text;
    int force;
    int option;
    const char16_t* out;
  } cases[] = {
      {u"123-5", 1, 0, u"123-125"},
      {u"S123-S5", 1, 0, u"S123-S125"},
      {u"45-67.", 1, 0, u"45-67"},
      {u"123-125", 1, 0, u"123-125"},
      {u"123", 1, 0, u"123"},
      {u"123-end", 1, 0, u"123-end"},
      {u"123-5", 0, 0, u"123-5"},
      {u"123-5", 0, kSourceOptionExpandPages, u"123-125"},
      {u"e1234-8", 1, 0, u"e1234-1238"},
      {u"1234-8-9", 1, 0, u"1234-1238-9"},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text, out;
    // A short end page is completed from the start page (123-5 gives 123-125) only when force is 1
    // or the option asks for it. A non-numeric end such as "end" stays, and only the first range
    // in "1234-8-9" is completed. The returned length equals the output's size.
    int length = ExpandPageRange(text, out, c.force, c.option);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(length, static_cast<int>(out.size()));
  }
  std::u16string text = u"45-67.", out;
  ExpandPageRange(text, out, 0);
  EXPECT_EQ(text, u"45-67");  // the final period goes from the text itself
  // A 100-digit start page cannot fit: the output stops at 79 units.
  text = std::u16string(100, u'1') + u"-2";
  ExpandPageRange(text, out, 1);
  EXPECT_EQ(out.size(), 79u);
}

}  // namespace
}  // namespace qib
