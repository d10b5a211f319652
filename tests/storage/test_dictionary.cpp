// The journal-name dictionary: the files the writer makes, opening (read-only,
// refused when unusable), the search with its hit rules and status lines, entry
// reading, damaged files, and the source reform's look-ups.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/messageids.h"
#include "core/messages.h"
#include "platform/scripted_hooks.h"
#include "storage/dictionary.h"
#include "tests/storage/dictionary_fixture.h"
#include "tests/storage/storage_test_util.h"

using namespace qib;
using namespace qib::testing;

namespace {

// Fixture for the dictionary tests: each test gets a fresh scripted message box, and the
// dictionary files under the base name "Qib" are closed again before the base fixture tears down.
class DictionaryTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    // A new box per test means Shown() starts empty, so a test sees only the messages its own
    // calls produced.
    box_ = std::make_unique<ScriptedMessageBox>();
  }
  void TearDown() override {
    // The dictionary is closed before the box is dropped and before StorageTest::TearDown runs,
    // reversing the order SetUp built things in.
    CloseDictionaryFiles(dictionary_);
    box_.reset();
    StorageTest::TearDown();
  }
  // Writes both dictionary files from the given entries under the base name "Qib"; the tests then
  // read Qib.dic and Qib.dix, so both names come from that one base. It returns whether the write
  // worked.
  bool Make(const std::vector<DictionarySourceEntry>& entries = FixtureDictionaryEntries()) {
    return WriteFixtureDictionary(Path("Qib"), entries);
  }
  // Returns 0 on success and -1 when the files cannot be used (see the damage and missing-index
  // cases). A call while the files are already open also returns 0 and changes nothing.
  int Open() { return OpenDictionaryFiles(dictionary_, cache_, Path("Qib")); }
  // Collects the texts of the first s.hits rows in display order; with showAbbreviated set, s.Text
  // gives the abbreviation instead of the full name.
  std::vector<std::u16string> Rows(const DictionarySearch& s) const {
    std::vector<std::u16string> rows;
    for (int i = 0; i < s.hits; ++i) rows.emplace_back(s.Text(i));
    return rows;
  }
  // Texts of every message the scripted box received since it was made or last cleared, in the
  // order shown.
  std::vector<std::u16string> Shown() const {
    std::vector<std::u16string> texts;
    for (const auto& call : box_->calls()) texts.push_back(call.text);
    return texts;
  }
  // Expected text of a message number, for comparing with Shown().
  std::u16string Msg(int number) const { return LoadMessageText(number); }

  NodeCache cache_;
  DictionaryFiles dictionary_;
  std::unique_ptr<ScriptedMessageBox> box_;
};

TEST_F(DictionaryTest, WriterLaysOutEntriesAndIndexByteForByte) {
  ASSERT_TRUE(Make());
  const std::vector<uint8_t> dic = ReadBytes(Native("Qib.dic"));
  // Offset 768 below is the block of entry 1, just past the header block; each entry block has a
  // leading word, the full name from byte 4 and the abbreviation from byte 604.
  ASSERT_EQ(dic.size(), 4u * kDictWriterBlockSize);  // header block and three entries
  EXPECT_EQ(Word(dic, kHdrBlockSize), kDictWriterBlockSize);
  EXPECT_EQ(Word(dic, kHdrBlocksInUse), 3);
  EXPECT_EQ(TextAt(dic, kHdrSignature, 12), u"QibDataFile");
  EXPECT_EQ(TextAt(dic, 768 + 4, 150), u"Journal of Biological Chemistry");
  EXPECT_EQ(TextAt(dic, 768 + 604, 80), u"J Biol Chem");
  // The leading word of an entry block is 0 while the block is in use.
  EXPECT_EQ(Word(dic, 768), 0);  // a block in use
  // Entry 2 (Journal of Immunology) has no abbreviation, so its field reads empty.
  EXPECT_EQ(TextAt(dic, 2 * 768 + 604, 80), u"");
  const std::vector<uint8_t> dix = ReadBytes(Native("Qib.dix"));
  EXPECT_EQ(Word(dix, kHdrKeyLength), kDictKeyLength);
  // The index header allows duplicate keys (1), since several keys can lead to the same entry
  // number.
  EXPECT_EQ(Word(dix, kHdrDuplicates), 1);
  EXPECT_EQ(Word(dix, kHdrBlockSize), IndexBlockSize(kDictKeyLength));
  // A successful write leaves no temporary .new file behind.
  EXPECT_FALSE(std::filesystem::exists(Native("Qib.dic.new")));

  // Every key, normalised and cut to 19 characters, leads to its entry.
  ASSERT_EQ(Open(), 0);
  std::vector<std::pair<std::u16string, int>> keys;
  // The walk must be reset so NextIndexKey starts from the lowest key.
  ResetIndexWalk(dictionary_.index);
  std::u16string key;
  // NextIndexKey fills key and returns its entry number; a result of 0 or less ends the walk.
  for (int r; (r = NextIndexKey(dictionary_.index, key)) > 0;) keys.emplace_back(key, r);
  // Keys come upper-cased and sorted by code unit, so "J BIOL CHEM" (a blank) sorts before "JBC".
  // Entry 1 owns four keys. "JOURNAL OF BIOLOGIC" is "JOURNAL OF BIOLOGICAL CHEMISTRY" cut after
  // 19 units.
  const std::vector<std::pair<std::u16string, int>> expected = {
      {u"J BIOL CHEM", 1},         {u"J ORTHOP RES", 3},        {u"JBC", 1},
      {u"JOURNAL OF BIOL CHE", 1}, {u"JOURNAL OF BIOLOGIC", 1}, {u"JOURNAL OF IMMUNOLO", 2},
      {u"JOURNAL OF ORTHOPAE", 3}};
  EXPECT_EQ(keys, expected);
}

TEST_F(DictionaryTest, OpensReadOnlyAndRefusesUnusableFiles) {
  ASSERT_TRUE(Make());
  // Only owner-read permission is left, so the files cannot be opened for writing, yet opening
  // still succeeds.
  std::filesystem::permissions(Native("Qib.dic"), std::filesystem::perms::owner_read);
  std::filesystem::permissions(Native("Qib.dix"), std::filesystem::perms::owner_read);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(dictionary_.data.mode, kBlockModeReadOnly);
  EXPECT_EQ(dictionary_.index.file.mode, kBlockModeReadOnly);
  EXPECT_TRUE(IsDictionaryOpen(dictionary_));
  EXPECT_EQ(Open(), 0);  // already open: nothing happens
  CloseDictionaryFiles(dictionary_);
  EXPECT_FALSE(IsDictionaryOpen(dictionary_));

  // Without the index file the whole open fails, and the data file is not left open on its own
  // either.
  std::filesystem::remove(Native("Qib.dix"));
  EXPECT_EQ(Open(), -1);
  EXPECT_FALSE(IsDictionaryOpen(dictionary_));
  EXPECT_EQ(GetDictionaryData(dictionary_), nullptr);
}

TEST_F(DictionaryTest, SearchFindsKeysBeginningWithTheTypedText) {
  ASSERT_TRUE(Make());
  ASSERT_EQ(Open(), 0);
  DictionarySearch s;
  // A one-character pattern gives 0 hits even though every key begins with J, and the status line
  // for 0 hits is empty.
  EXPECT_EQ(SearchDictionary(nullptr, dictionary_, s, u"j"), 0);
  EXPECT_EQ(DictionaryStatusText(s.hits), u"");
  // Four keys begin with "JO"; two of them lead to entry 1, which shows once.
  EXPECT_EQ(SearchDictionary(nullptr, dictionary_, s, u"jo"), 3);
  EXPECT_EQ(Rows(s), (std::vector<std::u16string>{u"Journal of Biological Chemistry", u"Journal of Immunology",
                                                  u"Journal of Orthopaedic Research"}));
  // entries[i] holds the entry number behind row i, and the first row starts out selected.
  EXPECT_EQ(s.entries[0], 1);
  EXPECT_EQ(s.selected, 0);
  // The stored pattern is the typed text upper-cased.
  EXPECT_EQ(s.pattern, u"JO");
  EXPECT_EQ(DictionaryStatusText(s.hits), u"全部で 3 件の登録がみつかりました");
  // reverse turns the row order around for the same hits.
  s.reverse = true;
  SearchDictionary(nullptr, dictionary_, s, u"jo");
  EXPECT_EQ(Rows(s), (std::vector<std::u16string>{u"Journal of Orthopaedic Research", u"Journal of Immunology",
                                                  u"Journal of Biological Chemistry"}));
  s.reverse = false;
  // With showAbbreviated the rows show abbreviations and sort by them, so entry 2's empty
  // abbreviation comes first.
  s.showAbbreviated = true;
  SearchDictionary(nullptr, dictionary_, s, u"jo");
  EXPECT_EQ(Rows(s), (std::vector<std::u16string>{u"", u"J Biol Chem", u"J Orthop Res"}));
  EXPECT_EQ(s.entries[0], 2);  // the entry without an abbreviation sorts first
  // A search that succeeds shows no message box.
  EXPECT_TRUE(Shown().empty());
}

TEST_F(DictionaryTest, PatternsBeyondTheKeyLengthFilterByName) {
  ASSERT_TRUE(Make());
  ASSERT_EQ(Open(), 0);
  DictionarySearch s;
  struct Case {
    const char16_t* typed;
    int hits;
  };
  // Keys are at most 19 units long. Any pattern part beyond that must match the start of the
  // entry's full name, after blank runs collapse and case is ignored. So "journal of biol chem"
  // fails although its first 19 units equal a key.
  const Case cases[] = {
      {u"journal of biological chem", 1},  // 26 characters: compared with the name beyond the key
      {u"JOURNAL   OF BIOLOGICAL", 1},      // blank runs collapse
      {u"journal of biological zzz", 0},
      {u"journal of biol chem", 0},         // the further key is 19 long; the names do not begin so
      {u"journal of biol ch", 1},           // within the key length the further key hits
      {u"jbc", 1},
      {u"J Biol", 1},
  };
  for (const Case& c : cases) {
    // The UTF-8 form of the typed text labels a failing case.
    EXPECT_EQ(SearchDictionary(nullptr, dictionary_, s, c.typed), c.hits) << ToUtf8(c.typed);
  }
}

TEST_F(DictionaryTest, TwoHundredHitsFillTheSlots) {
  ASSERT_TRUE(Make(FixtureWithZz(200)));
  ASSERT_EQ(Open(), 0);
  DictionarySearch s;
  // Exactly 200 entries match "ZZ", and the status line already reports more than can be shown,
  // because 200 hits fill every slot.
  EXPECT_EQ(SearchDictionary(nullptr, dictionary_, s, u"zz"), 200);
  EXPECT_EQ(DictionaryStatusText(s.hits), u"表示最大数（200 件）以上の登録があり全部は表示できません");
  EXPECT_EQ(s.Text(0), u"ZZ0001 Journal");
  EXPECT_EQ(s.Text(199), u"ZZ0200 Journal");
  // The files are rewritten with 250 matches and reopened; the search still stops at 200.
  ASSERT_TRUE(Make(FixtureWithZz(250)));
  CloseDictionaryFiles(dictionary_);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(SearchDictionary(nullptr, dictionary_, s, u"zz"), 200);
}

TEST_F(DictionaryTest, EntryTextsAndMatchPosition) {
  ASSERT_TRUE(Make());
  ASSERT_EQ(Open(), 0);
  std::u16string text;
  EXPECT_EQ(GetDictionaryEntryText(dictionary_, 3, true, text, 255), 0);
  EXPECT_EQ(text, u"J Orthop Res");
  // A limit of 8 yields the 7 units "Journal", one unit fewer than the limit.
  EXPECT_EQ(GetDictionaryEntryText(dictionary_, 3, false, text, 8), 0);
  EXPECT_EQ(text, u"Journal");
  EXPECT_EQ(GetDictionaryEntryText(dictionary_, 2, true, text, 255), 0);
  EXPECT_EQ(text, u"");
  // Entry numbers run from 1 to the three entries written; 0 and 4 both fail with kStorageFailed.
  EXPECT_EQ(GetDictionaryEntryText(dictionary_, 4, false, text, 255), kStorageFailed);
  EXPECT_EQ(GetDictionaryEntryText(dictionary_, 0, false, text, 255), kStorageFailed);
  // The match ignores case and returns the offset in the text: in "Journal of Biological", "of"
  // starts at index 8. An absent pattern gives -1.
  EXPECT_EQ(FindDictionaryMatch(u"Journal of Biological", u"OF BIO"), 8);
  EXPECT_EQ(FindDictionaryMatch(u"J Biol", u"JBC"), -1);
}

// A damaged dictionary gives message 56 (unusable at open) or 3 (a read that
// fails), never a crash.
TEST_F(DictionaryTest, DamagedFilesGiveMessages) {
  // One way to damage freshly written files. opens says whether Open still succeeds; message is
  // what the "jo" search then shows.
  struct Damage {
    const char* what;
    std::function<void()> apply;
    bool opens;
    int message;  // at the "jo" search (when it opens)
  };
  // Byte offset of entry 2's block; the cut case keeps only its first 100 bytes.
  const size_t entry2 = 2 * kDictWriterBlockSize;
  const Damage damages[] = {
      {"root beyond the file", [this] { Patch16(Native("Qib.dix"), kHdrRoot, 400); }, false, 0},
      {"156-byte data blocks", [this] { Patch16(Native("Qib.dic"), kHdrBlockSize, 156); }, false, 0},
      {"entry 30000 in the index",
       [this] {
         // The value of "JOURNAL OF BIOL CHE", the fourth entry of the root leaf
         // (the tree of seven keys is one leaf).
         const int block = Word(ReadBytes(Native("Qib.dix")), kHdrRoot);
         // Skips the block's leading 6 bytes and three earlier entries of 4 + 2*kDictKeyLength
         // bytes each, landing on the fourth entry's entry number.
         Patch16(Native("Qib.dix"),
                 static_cast<size_t>(block) * IndexBlockSize(kDictKeyLength) + 6 + 3 * (4 + 2 * kDictKeyLength),
                 30000);
       },
       true, kMsgReadFailed},
      {"file cut inside an entry",
       [this, entry2] { std::filesystem::resize_file(Native("Qib.dic"), entry2 + 100); }, true,
       kMsgReadFailed},
  };
  // Every case closes the dictionary and rewrites both files first, so no case sees an earlier
  // case's damage.
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    CloseDictionaryFiles(dictionary_);
    ASSERT_TRUE(Make());
    d.apply();
    // Clearing here lets Shown() hold only what Open, the check and the search produce; Open
    // itself shows nothing.
    box_->ClearCalls();
    ASSERT_EQ(Open(), d.opens ? 0 : -1);
    if (!d.opens) {
      // A dictionary that failed to open is reported once, by the readiness check.
      EXPECT_EQ(CheckDictionaryReady(nullptr, dictionary_), -1);
      EXPECT_EQ(Shown(), std::vector<std::u16string>{Msg(kMsgDictionaryUnavailable)});
      continue;
    }
    DictionarySearch s;
    // The search fails with -1 instead of returning rows, and the read failure gives exactly one
    // message.
    EXPECT_EQ(SearchDictionary(nullptr, dictionary_, s, u"jo"), -1);
    EXPECT_EQ(Shown(), std::vector<std::u16string>{Msg(d.message)});
  }
}

TEST_F(DictionaryTest, NamesWithoutTerminatorsAreCut) {
  ASSERT_TRUE(Make());
  std::vector<uint8_t> dic = ReadBytes(Native("Qib.dic"));
  // Fills entry 1's whole name field with little-endian UTF-16 'A' units and no terminator; the
  // next line does the same with 'B' up to the block end.
  for (size_t i = 4; i < 604; i += 2) dic[kDictWriterBlockSize + i] = 'A', dic[kDictWriterBlockSize + i + 1] = 0;
  for (size_t i = 604; i < 768; i += 2) dic[kDictWriterBlockSize + i] = 'B', dic[kDictWriterBlockSize + i + 1] = 0;
  WriteBytes(Native("Qib.dic"), dic);
  ASSERT_EQ(Open(), 0);
  DictionaryEntry e;
  ASSERT_EQ(ReadDictionaryEntry(dictionary_, 1, e), 0);
  // Reading keeps 149 of the 300 units written to the name field and 79 of the abbreviation's 82.
  EXPECT_EQ(e.fullName, std::u16string(149, u'A'));
  EXPECT_EQ(e.abbreviation, std::u16string(79, u'B'));
  DictionarySearch s;
  // The index still leads "jbc" to entry 1, and the row shows the cut name.
  EXPECT_EQ(SearchDictionary(nullptr, dictionary_, s, u"jbc"), 1);
  EXPECT_EQ(s.Text(0), std::u16string(149, u'A'));
}

TEST_F(DictionaryTest, LookUpJournalNameFindsTheAbbreviation) {
  std::vector<DictionarySourceEntry> entries = FixtureDictionaryEntries();
  entries.push_back({u"Journal of X (London)", u"J X (Lond)", {}});
  entries.push_back({u"J and Biol", u"J Biol", {}});
  ASSERT_TRUE(Make(entries));
  std::u16string out;
  // A closed dictionary gives -1 without touching out.
  EXPECT_EQ(LookUpJournalName(dictionary_, u"Journal of Biological Chemistry", out), -1);  // closed
  ASSERT_EQ(Open(), 0);
  struct Case {
    const char16_t* journal;
    int result;
    const char16_t* out;
  };
  // The look-up drops a final period, ignores case and reads "&" as "and". It returns 1 when an
  // entry is found and 0 otherwise. Out gets the abbreviation, the name when the entry has none,
  // or the normalised text when nothing matches.
  const Case cases[] = {
      {u"Journal of Biological Chemistry.", 1, u"J Biol Chem"},
      {u"journal of biological chemistry", 1, u"J Biol Chem"},
      {u"J & Biol", 1, u"J Biol"},
      {u"Journal of X", 1, u"J X (Lond)"},
      {u"Journal of Immunology", 1, u"Journal of Immunology"},  // no abbreviation: the name stays
      {u"Journal of Nothing", 0, u"Journal of Nothing"},
      {u"A & B & C.", 0, u"A and B and C"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookUpJournalName(dictionary_, c.journal, out), c.result) << ToUtf8(c.journal);
    EXPECT_EQ(out, c.out) << ToUtf8(c.journal);
  }
  // Periods, commas, colons and semicolons go, and runs of blanks become one blank.
  std::u16string t = u"J.  Biol,:;  Chem";
  StripJournalPunctuation(t);
  EXPECT_EQ(t, u"J Biol Chem");
}

TEST_F(DictionaryTest, CheckDictionaryReadyNeedsFullNames) {
  // With nothing open the check fails and names the dictionary as unavailable.
  EXPECT_EQ(CheckDictionaryReady(nullptr, dictionary_), -1);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{Msg(kMsgDictionaryUnavailable)});
  ASSERT_TRUE(Make());
  ASSERT_EQ(Open(), 0);
  box_->ClearCalls();
  EXPECT_EQ(CheckDictionaryReady(nullptr, dictionary_), 0);
  EXPECT_TRUE(Shown().empty());
  CloseDictionaryFiles(dictionary_);
  // Entry 1 without a full name (the source text of the tool cannot make one).
  std::vector<uint8_t> dic = ReadBytes(Native("Qib.dic"));
  // Zeroing bytes 4 to 603 of entry 1 empties its full name, so the reopened dictionary is refused
  // with the full-names message.
  for (size_t i = 4; i < 604; ++i) dic[kDictWriterBlockSize + i] = 0;
  WriteBytes(Native("Qib.dic"), dic);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(CheckDictionaryReady(nullptr, dictionary_), -1);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{Msg(kMsgDictionaryWithoutFullNames)});
}

TEST_F(DictionaryTest, ParsesTheToolsSourceText) {
  std::vector<DictionarySourceEntry> entries;
  // The input has a byte-order mark, a "#" comment, CRLF and LF endings, and a blank line. Fields
  // are tab-separated: full name, abbreviation, then keys. Empty fields give an empty
  // abbreviation, and the empty key before "C KEY" is not kept. The result counts the three
  // entries.
  EXPECT_EQ(ParseDictionarySource("\xEF\xBB\xBF# comment\r\nJournal of A\tJ A\tJA\tJOURNAL A\r\n\r\nB Journal\n"
                                  "C Journal\t\t\tC KEY\n",
                                  entries),
            3);
  EXPECT_EQ(entries[0].fullName, u"Journal of A");
  EXPECT_EQ(entries[0].abbreviation, u"J A");
  EXPECT_EQ(entries[0].keys, (std::vector<std::u16string>{u"JA", u"JOURNAL A"}));
  EXPECT_EQ(entries[1].abbreviation, u"");
  EXPECT_EQ(entries[2].keys, std::vector<std::u16string>{u"C KEY"});
  int bad = 0;
  // A line starting with a tab has no full name: the parse fails and bad gets that line's number,
  // 2.
  EXPECT_EQ(ParseDictionarySource("A\n\tJ B\n", entries, &bad), -1);
  EXPECT_EQ(bad, 2);
}

TEST_F(DictionaryTest, AFailedWriteReplacesNothing) {
  ASSERT_TRUE(Make());
  const std::vector<uint8_t> before = ReadBytes(Native("Qib.dic"));
  // A folder where the index should go: the data file stays as it was.
  std::filesystem::create_directory(Native("Other.dix"));
  // A directory in place of the index file makes the write fail.
  EXPECT_EQ(WriteDictionaryFiles(Path("Qib.dic"), Path("Other.dix"), FixtureWithZz(3)), -1);
  // The existing data file keeps every byte, and no .new file is left.
  EXPECT_EQ(ReadBytes(Native("Qib.dic")), before);
  EXPECT_FALSE(std::filesystem::exists(Native("Qib.dic.new")));
}

}  // namespace
