// Number writing on a database "Papers" of 130 records (record n's UID "UIDn";
// record 123 "Smith JA, Brown K", 1999a; record 7 "\"World Health
// Organization\""): the marks of every mode, the joined marks of a selection in
// selection order, the length limit, UIDs that would read as other keys, and
// the round trip of every mark through the mark parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "citation/citationmarks.h"
#include "citation/numberwriting.h"
#include "platform/clipboard.h"
#include "platform/profile.h"
#include "tests/storage/database_fixture.h"

namespace qib {
namespace {

using testing::TempDir;

// Fixture whose constructor builds the "Papers" database and 130 records and sets the settings
// file path; each test then picks a mode and a selection before writing. The scripted clipboard
// and message box take the writes, so the tests read the text from clipboard.content and count
// set_calls and box calls.
class NumberWriting : public ::testing::Test {
 protected:
  NumberWriting() {
    CreateDatabaseOptions options = testing::Options();
    options.uidFirst = true;
    testing::Create(db, dir, "Papers", options);
    // Records are added in order, so record n stands at list number n. The author "Authorn X,
    // Other Y" shows up in a mode-1 mark as "Authorn X"; records 123 and 7 are the cases the mark
    // tests check.
    for (int n = 1; n <= 130; ++n) {
      std::u16string authors = u"Author" + FromUtf8(std::to_string(n)) + u" X, Other Y";
      std::u16string year = u"2000";
      if (n == 123) {
        authors = u"Smith JA, Brown K";
        year = u"1999a";
      } else if (n == 7) {
        authors = u"\"World Health Organization\"";
      }
      testing::Add(db, {{kFieldAuthors, authors}, {kFieldTitle, u"T"}, {kFieldYear, year},
                        {kFieldUid, u"UID" + FromUtf8(std::to_string(n))}});
    }
    // Every Mode and marker setting is written into this file before a call, so each case reads
    // fresh settings.
    settings = dir.File("Qib.ini");
  }
  // braces 0 gives the square-bracket marks and 1 the curly ones, as the mode-1 and mode-2 cases
  // show.
  void Mode(int mode, int braces = 0) {
    WriteProfileString(u"ClipboardOption", u"WriteNumberMode", FromUtf8(std::to_string(mode)), settings);
    WriteProfileString(u"ClipboardOption", u"UseParenthesis", FromUtf8(std::to_string(braces)), settings);
  }
  // The current selection chain holds these records, in this order.
  void Select(std::vector<int> records) {
    // Builds the chain as linked indices: chain[0] is the head, chain[r] holds the next record and
    // kChainEnd ends it. For {12, 5, 9} this gives chain[0]=12, chain[12]=5, chain[5]=9 and
    // chain[9]=kChainEnd. An empty list leaves only chain[0]=kChainEnd. The zero fill drops the
    // links of an earlier selection.
    std::vector<int16_t>& chain = db.list.CurrentChain();
    std::fill(chain.begin(), chain.end(), 0);
    chain[0] = kChainEnd;
    int previous = 0;
    for (int r : records) {
      chain[static_cast<std::size_t>(previous)] = static_cast<int16_t>(r);
      chain[static_cast<std::size_t>(r)] = kChainEnd;
      previous = r;
    }
    // Kept equal to the length of the chain; the empty selection relies on it being 0.
    db.list.selectedCount = static_cast<int>(records.size());
  }
  std::u16string One(int record) {
    std::u16string out;
    // The record is given by its list position, not by its record number.
    WriteRecordNumber(nullptr, settings, db, db.buffers->scratch, &out, db.list.positions[record], state);
    return out;
  }
  std::u16string Selected(int* result = nullptr) {
    // Cleared first, so the text returned is only what this call wrote; an empty string means
    // nothing was written.
    clipboard.content = ClipboardContent{};
    const int r = WriteSelectedRecordNumbers(nullptr, settings, db, db.buffers->scratch);
    if (result != nullptr) *result = r;
    return clipboard.content.text;
  }

  TempDir dir;
  DatabaseState db;
  std::u16string settings;
  NumberWritingState state;
  ScriptedClipboard clipboard;
  ScriptedMessageBox boxes;
};

TEST_F(NumberWriting, MarksOfEveryMode) {
  struct Case {
    int mode;
    int braces;
    int record;
    std::u16string mark;
  } cases[] = {
      {0, 0, 123, u"#123"},
      {1, 0, 123, u"[#123 Smith JA, 1999]"},
      {1, 1, 123, u"{#123 Smith JA, 1999}"},
      {2, 0, 123, u"[<Papers>#123 Smith JA, 1999]"},
      {2, 1, 123, u"{<Papers>#123 Smith JA, 1999}"},
      {3, 1, 123, u"~\\cite{Papers:123}"},  // braces count in modes 0-2 only
      {4, 0, 123, u"~\\cite{UID123}"},
      {1, 0, 7, u"[#7 World Health Organization, 2000]"},
  };
  for (const Case& c : cases) {
    Mode(c.mode, c.braces);
    EXPECT_EQ(ToUtf8(One(c.record)), ToUtf8(c.mark)) << c.mode << " " << c.braces;
  }
  // The select-on-write flag asks the caller to select.
  state.selectOnWrite = true;
  std::u16string out;
  EXPECT_EQ(WriteRecordNumber(nullptr, settings, db, db.buffers->scratch, &out, db.list.positions[5], state), 1);
}

TEST_F(NumberWriting, SelectedRecordsInSelectionOrder) {
  struct Case {
    int mode;
    std::vector<int> records;
    std::u16string text;
  } cases[] = {
      {0, {12, 5, 9}, u"#12, #5, #9"},
      {3, {5, 9}, u"~\\cite{Papers:5, Papers:9}"},
      {4, {1, 2}, u"~\\cite{UID1, UID2}"},
      {1, {123, 7}, u"[#123 Smith JA, 1999], [#7 World Health Organization, 2000]"},
  };
  for (const Case& c : cases) {
    Mode(c.mode);
    Select(c.records);
    EXPECT_EQ(ToUtf8(Selected()), ToUtf8(c.text)) << c.mode;
  }
  // A marker with a blank at its end loses it in mode 3.
  WriteProfileString(u"TextTagString", u"CitationMarker", u"cite ", settings);
  Mode(3);
  Select({5, 9});
  EXPECT_EQ(ToUtf8(Selected()), "~\\cite{Papers:5, Papers:9}");
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(NumberWriting, NothingSelectedOrTooLongLeavesTheClipboardAlone) {
  Mode(0);
  Select({});
  int result = 0;
  clipboard.content.text = u"old";
  EXPECT_EQ(WriteSelectedRecordNumbers(nullptr, settings, db, db.buffers->scratch), -1);
  EXPECT_EQ(clipboard.content.text, u"old");
  std::vector<int> all;
  for (int n = 1; n <= 130; ++n) all.push_back(n);
  Mode(2);
  // Mode 2 marks run to 30 characters and more, so the joined text of all 130 goes past the length
  // limit; the clipboard keeps "old" and is never set.
  Select(all);  // 130 marks of 30 characters and more
  clipboard.content.text = u"old";
  EXPECT_EQ(WriteSelectedRecordNumbers(nullptr, settings, db, db.buffers->scratch), -1);
  EXPECT_EQ(clipboard.content.text, u"old");
  EXPECT_EQ(clipboard.set_calls, 0);
  testing::ExpectMessages(boxes, {kMsgNoSelectedRecords, kMsgTextTooLong});
  (void)result;
}

TEST_F(NumberWriting, UidsThatWouldReadAsOtherKeysGiveNoMark) {
  // Each of these UIDs would split or misread as a \cite key; the empty one has no key at all.
  // Record 3 then gives no mark alone, and in a joined selection it is left out, so {3, 4} yields
  // only UID4.
  for (const char16_t* uid : {u"A:1", u"A B", u"A,B", u"{A}", u""}) {
    testing::Edit(db, 3, {{kFieldUid, uid}});
    Mode(4);
    EXPECT_EQ(One(3), u"") << ToUtf8(uid);
    Select({3});
    EXPECT_EQ(Selected(), u"");
    Select({3, 4});
    EXPECT_EQ(ToUtf8(Selected()), "~\\cite{UID4}");
  }
}

// Marks written by the commands, pasted into a paper, read back by the mark
// parser: the same records in the same order.
std::vector<int> ReadBack(DatabaseState& db, std::u16string_view text, bool latex, bool braces) {
  LinkedFileTable linked;
  InitLinkedFileTable(db, linked);
  CitationFormat format;
  CitationParserContext pc;
  pc.database = &db;
  pc.linked = &linked;
  pc.format = &format;
  // Curly-brace marks are read only when the parser is told that these are its open and close
  // characters.
  if (braces) {
    pc.open = u'{';
    pc.close = u'}';
  }
  CitationTables tables;
  // The parser runs over the text twice. The tables are cleared before the second pass, so the
  // entries come from that pass alone.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) tables.Clear();
    CitationParser parser(pc, tables, pass);
    // Each character is fed with its own offset range [i, i+1); a non-zero return from any
    // character fails the test.
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int64_t at = static_cast<int64_t>(i);
      const int r = latex ? parser.ParseLatexCitationChar(text[i], at, at + 1)
                          : parser.ParsePlainTextCitationChar(text[i], at, at + 1);
      EXPECT_EQ(r, 0);
    }
    parser.Finish(static_cast<int64_t>(text.size()));
  }
  std::vector<int> records;
  // Entries come out in table order, which must match the order of the marks in the text.
  for (const CitationEntry& e : tables.entries) records.push_back(e.record);
  return records;
}

TEST_F(NumberWriting, EveryMarkReadsBackAsItsRecords) {
  const std::vector<int> chosen = {123, 7, 45};
  for (int mode = 0; mode <= 4; ++mode) {
    // Modes 3 and 4 run only once, with braces 0.
    for (int braces = 0; braces <= (mode <= 2 ? 1 : 0); ++braces) {
      Mode(mode, braces);
      // Modes 3 and 4 write \cite forms, so their marks go through the LaTeX parser.
      const bool latex = mode >= 3;
      std::u16string single = u"See " + One(45) + u" here.\r\n";
      EXPECT_EQ(ReadBack(db, single, latex, braces), std::vector<int>{45}) << mode << braces;
      Select(chosen);
      std::u16string joined = u"See " + Selected() + u" here.\r\n";
      EXPECT_EQ(ReadBack(db, joined, latex, braces), chosen) << mode << braces << " " << ToUtf8(joined);
    }
  }
}

}  // namespace
}  // namespace qib
