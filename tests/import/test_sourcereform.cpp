// Source templates and the reform of Sources: the compiler, the rewrite, the
// record reform with its confirmation and dictionary, and the run over a list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messageids.h"
#include "core/messages.h"
#include "import/sourcereform.h"
#include "platform/progress.h"
#include "platform/scripted_hooks.h"
#include "storage/fields.h"
#include "storage/recordlist.h"
#include "storage/recordstore.h"
#include "tests/storage/database_fixture.h"
#include "tests/storage/dictionary_fixture.h"
#include "tests/import/import_test_util.h"

namespace qib {
namespace {

using testing::Add;
using testing::Create;
using testing::Fields;
using testing::Fill;
using testing::MessageText;
using testing::Options;
using testing::Shown;
using testing::TempDir;

// Compiles a template in mode 0 and hands back the compiled result, with the item count from
// ParseSourceTemplate stored in *count when a pointer is given. The refused cases expect that
// count to be -1.
CompiledSourceTemplate Compile(std::u16string_view text, int option, int* count = nullptr) {
  CompiledSourceTemplate c;
  const int n = ParseSourceTemplate(c, &text, option, 0);
  if (count != nullptr) *count = n;
  return c;
}

TEST(SourceTemplate, CompilesItemsPairsSeparatorsAndOptionals) {
  int n = 0;
  // "J Y" compiles to the single journal+year item, and each brace group becomes the separator of
  // the item before it. The "|" after P leaves P and the E after it not required, so a Source may
  // stop before the pages. Four items in all.
  CompiledSourceTemplate c = Compile(u"J Y{;}V{:}P|{;}E", 3, &n);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(c.items[0].code, kSourceItemJournalYear);
  EXPECT_EQ(c.items[0].separator, u";");
  EXPECT_EQ(c.items[0].required, 1);
  EXPECT_EQ(c.items[1].code, kSourceItemVolume);
  EXPECT_EQ(c.items[1].separator, u":");
  EXPECT_EQ(c.items[2].code, kSourceItemPages);
  EXPECT_EQ(c.items[2].required, 0);
  EXPECT_EQ(c.items[2].separator, u";");
  EXPECT_EQ(c.items[3].code, kSourceItemDiscard);
  EXPECT_EQ(c.items[3].required, 0);
  EXPECT_EQ(c.option, 3);

  // Lower-case letters compile the same way, and "j v" is the journal+volume pair. With no braces
  // on "j v", the pair has no separator of its own.
  c = Compile(u"j v{:}p", 0, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(c.items[0].code, kSourceItemJournalVolume);
  EXPECT_EQ(c.items[1].code, kSourceItemPages);
  // A separator of more than one character, here ". ", is kept whole. The adjacent "VY" compiles
  // to the volume+year item.
  c = Compile(u"J{. }VY", 0, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(c.items[0].separator, u". ");
  EXPECT_EQ(c.items[1].code, kSourceItemVolumeYear);
}

TEST(SourceTemplate, RefusesBadTemplates) {
  // Each entry must fail with -1 and leave the compiled count at zero. The last two go past the
  // limit shown by the accepted ten-item template below.
  const char16_t* bad[] = {
      u"JX",           u"JI",   u"JYV",  u"{;}J", u"J{;",   u"JE",  u"J?", u"VJ",
      u"J{1}V{2}I{3}P{4}Y{5}E{6}E{7}E{8}E{9}E{0}E",  // ten separators
      u"J{1}V{2}I{3}P{4}Y{5}E{6}E{7}E{8}E{9}EE",      // eleven items
  };
  for (const char16_t* t : bad) {
    SCOPED_TRACE(std::string(t, t + std::char_traits<char16_t>::length(t)));
    int n = 0;
    CompiledSourceTemplate c = Compile(t, 0, &n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(c.count, 0);
  }
  int n = 0;
  // Ten items with nine separators is the largest template accepted here.
  Compile(u"J{1}V{2}I{3}P{4}Y{5}E{6}E{7}E{8}E{9}E", 0, &n);
  EXPECT_EQ(n, 10);
}

TEST(SourceTemplate, ModesTakeTheMethodOrTheStoredTemplate) {
  CompiledSourceTemplate c;
  // Mode 1 with no text takes the template and option passed after it, here option 3.
  EXPECT_EQ(ParseSourceTemplate(c, nullptr, -1, 1, u"J Y{;}V{:}P|{;}E", 3), 4);
  EXPECT_EQ(c.option, 3);
  std::u16string_view t = u"J V{:}P";
  // When text is given, it replaces the passed template. The passed -1 option leaves option 0.
  EXPECT_EQ(ParseSourceTemplate(c, &t, -1, 1, u"J Y{;}V{:}P|{;}E", 3), 2);
  EXPECT_EQ(c.option, 0);
  // Mode 0 with no text recompiles the text kept in c from the previous call, changing only the
  // option.
  EXPECT_EQ(ParseSourceTemplate(c, nullptr, 6, 0), 2);  // stored text, new option
  EXPECT_EQ(c.text, u"J V{:}P");
  EXPECT_EQ(c.option, 6);
}

TEST(SourceTemplate, SplitsTrailingYearsAndVolumes) {
  struct Case {
    const char16_t* text;
    int result;
    const char16_t* rest;
    const char16_t* part;
  };
  // A year is four digits after other text. Anything after it is dropped from the rest, so "J Biol
  // 1998 x" leaves "J Biol". A lone year or a two-digit year is not split.
  const Case years[] = {
      {u"J Biol 1998", 1, u"J Biol", u"1998"},
      {u"J Biol 1998 x", 1, u"J Biol", u"1998"},
      {u"1998", 0, u"1998", u""},
      {u"J 98", 0, u"J 98", u""},
      {u"12 2001", 1, u"12", u"2001"},
  };
  for (const Case& c : years) {
    std::u16string text = c.text, year;
    EXPECT_EQ(SplitTrailingYear(text, &year), c.result);
    EXPECT_EQ(text, c.rest);
    EXPECT_EQ(year, c.part);
  }
  // A volume is a trailing number with an optional "(issue)". A bare "(3)" or a number with
  // letters attached is left in place.
  const Case volumes[] = {
      {u"J Biol 12(3)", 1, u"J Biol", u"12(3)"},
      {u"J Biol 12", 1, u"J Biol", u"12"},
      {u"J Biol", 0, u"J Biol", u""},
      {u"J Biol (3)", 0, u"J Biol (3)", u""},
      {u"J Biol 12a", 0, u"J Biol 12a", u""},
  };
  for (const Case& c : volumes) {
    std::u16string text = c.text, volume;
    EXPECT_EQ(SplitTrailingVolume(text, volume), c.result);
    EXPECT_EQ(text, c.rest);
    EXPECT_EQ(volume, c.part);
  }
  // Only the first ampersand is replaced.
  std::u16string amp = u"J & Biol & X";
  ReplaceAmpersandWithAnd(amp);
  EXPECT_EQ(amp, u"J and Biol & X");
}

TEST(SourceTemplate, ReformatsSourcesByTemplate) {
  struct Case {
    const char16_t* templ;
    int option;
    const char16_t* source;
    int flags;
    const char16_t* out;
    const char16_t* year;
  };
  const int jy = kSourceFoundJournal | kSourceFoundYear;
  const int jv = kSourceFoundJournal | kSourceFoundVolume;
  // Output is rebuilt in one form: journal, blank, volume, ":" and pages, with the year returned
  // apart. Option 3 drops the issue and expands "123-5" to "123-125", and option 0 keeps both. The
  // "; discussion 126" tail falls into the E item. The "J{,}V{(}I{)}P" case shows that template
  // separators only guide the split and do not reach the output.
  const Case cases[] = {
      {u"J Y{;}V{:}P|{;}E", 3, u"J Biol 1998;12(3):123-5", jy | kSourceFoundVolume, u"J Biol 12:123-125", u"1998"},
      {u"J Y{;}V{:}P|{;}E", 0, u"J Biol 1998;12(3):123-5", jy | kSourceFoundVolume, u"J Biol 12(3):123-5", u"1998"},
      {u"J Y{;}V{:}P|{;}E", 3, u"J Biol 1998;12(3):123-5; discussion 126", jy | kSourceFoundVolume,
       u"J Biol 12:123-125", u"1998"},
      {u"J V{:}P", 0, u"J Biol 12(3):123-5", jv, u"J Biol 12(3):123-5", u""},
      {u"J V{:}P", 2, u"J Biol 12(3):123-5", jv, u"J Biol 12(3):123-125", u""},
      {u"J V{:}P", 1, u"J Biol 12(3):123-5", jv, u"J Biol 12(3):123-5", u""},  // the pair keeps the issue
      {u"J{,}V{(}I{)}P", 0, u"J Biol, 12(3) 45-7", jv, u"J Biol 12(3):45-7", u""},
      {u"J{.}VY", 0, u"J Biol. 12 1998", jy | kSourceFoundVolume, u"J Biol 12:", u"1998"},
      {u"J{ ;}V", 0, u"J Biol   ;4", jv, u"J Biol 4:", u""},  // a blank of the separator matches a run
      {u"J{;}V{:}P", 0, u"J Biol 12:123", 0, u"", u""},           // the first separator missing
      {u"J{;}Y", 0, u"J Biol;1998a", jy, u"J Biol ", u"1998"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source, c.source + std::char_traits<char16_t>::length(c.source)));
    int n = 0;
    CompiledSourceTemplate t = Compile(c.templ, c.option, &n);
    ASSERT_GT(n, 0);
    std::u16string out, year;
    EXPECT_EQ(ReformatSourceString(t, c.source, out, &year, nullptr), c.flags);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(year, c.year);
  }
}

TEST(SourceTemplate, LongJournalsFitTheResultRoom) {
  CompiledSourceTemplate t = Compile(u"J{;}V{(}I{)}P", 0);
  // A 399-character journal plus three 100-digit parts is far longer than the room for a result.
  // The output must still come back shorter than kSourceResultRoom.
  std::u16string source = std::u16string(399, u'x') + u";" + std::u16string(100, u'1') + u"(" +
                          std::u16string(100, u'2') + u")" + std::u16string(100, u'3');
  std::u16string out;
  ASSERT_NE(ReformatSourceString(t, source, out, nullptr, nullptr), 0);
  EXPECT_LT(out.size(), static_cast<size_t>(kSourceResultRoom));
}

class SourceReformTest : public ::testing::Test {
 protected:
  // Each test starts with a new database and the option-3 template compiled into state_.compiled.
  void SetUp() override {
    path_ = Create(db_, dir_, "Lib", Options());
    std::u16string_view t = u"J Y{;}V{:}P|{;}E";
    ASSERT_EQ(ParseSourceTemplate(state_.compiled, &t, 3, 0), 4);
    // The hook records every question and pops the next scripted answer. It answers OK when the
    // script is empty. Answer 2 clears confirmSwitch, so later records in the same run are not
    // asked about.
    state_.confirmHook = [this](WindowHandle, std::u16string_view old, std::u16string& result, bool allowStop,
                                bool& confirmSwitch) {
      asked_.push_back({std::u16string(old), result, allowStop});
      if (answers_.empty()) return 1;
      const int a = answers_.front();
      answers_.erase(answers_.begin());
      if (a == 2) {
        confirmSwitch = false;
        return 1;
      }
      return a;
    };
  }
  struct Asked {
    std::u16string old, result;
    bool allowStop;
  };
  TempDir dir_;
  testing::FixedToday today_;
  DatabaseState db_;
  std::u16string path_;
  SourceReformState state_;
  std::vector<Asked> asked_;
  std::vector<int> answers_;  // 1 OK, -1 cancel, -2 stop, 2 OK and no more questions
  ScriptedMessageBox box_;
};

TEST_F(SourceReformTest, ReformsAJournalRecordAndLeavesABookAlone) {
  RecordBuffer b;
  Fill(b, {{kFieldSource, u"J Biol 1998;12(3):123-5"}});
  // One question is asked, and allowStop follows the fifth argument, false here. On OK the year
  // goes to the Year field and the rewritten Source is stored.
  ASSERT_EQ(ReformSourceString(nullptr, state_, b, true, false), 1);
  EXPECT_EQ(GetFieldText(b, kFieldSource), u"J Biol 12:123-125");
  EXPECT_EQ(GetFieldText(b, kFieldYear), u"1998");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].old, u"J Biol 1998;12(3):123-5");
  EXPECT_EQ(asked_[0].result, u"J Biol 12:123-125");
  EXPECT_FALSE(asked_[0].allowStop);

  // The user's edit of the result is stored; cancel stores nothing.
  Fill(b, {{kFieldSource, u"J Biol 1998;12(3):123-5"}});
  // Whatever the hook leaves in the result string is what gets stored.
  state_.confirmHook = [](WindowHandle, std::u16string_view, std::u16string& r, bool, bool&) {
    r = u"Edited 1:2";
    return 1;
  };
  ASSERT_EQ(ReformSourceString(nullptr, state_, b, true, false), 1);
  EXPECT_EQ(GetFieldText(b, kFieldSource), u"Edited 1:2");
  Fill(b, {{kFieldSource, u"J Biol 1998;12(3):123-5"}});
  // A cancel (-1) is passed back as the return value, and the Source stays as it was.
  state_.confirmHook = [](WindowHandle, std::u16string_view, std::u16string&, bool, bool&) { return -1; };
  EXPECT_EQ(ReformSourceString(nullptr, state_, b, true, false), -1);
  EXPECT_EQ(GetFieldText(b, kFieldSource), u"J Biol 1998;12(3):123-5");

  Fill(b, {{kFieldSource, u"J Biol 1998;12(3):123-5"}});
  // With the record's group set from "EB", the reform returns 0 and touches nothing.
  ASSERT_EQ(SetGroupFromCodeText(b, u"EB"), 0);
  EXPECT_EQ(ReformSourceString(nullptr, state_, b, false, false), 0);
  EXPECT_EQ(GetFieldText(b, kFieldSource), u"J Biol 1998;12(3):123-5");

  Fill(b, {{kFieldSource, u"J Biol 12:123"}});  // no ";" for the journal+year item
  EXPECT_EQ(ReformSourceString(nullptr, state_, b, false, false), 0);
}

TEST_F(SourceReformTest, LongResultsAreCutAtABlankOrComma) {
  std::u16string_view t = u"J{;}V{:}P";
  ASSERT_GT(ParseSourceTemplate(state_.compiled, &t, 2, 0), 0);
  // "Abcdefg, " is nine characters, so 387 is exactly 43 copies, ending in a blank. Appending
  // ";1:12345-7" gives 397 characters. Option 2 expands the pages to 12345-12347, so the full
  // result " 1:12345-12347" after the journal needs 401.
  std::u16string journal;
  while (journal.size() < 390) journal += u"Abcdefg, ";
  journal.resize(387);
  RecordBuffer b;
  const std::u16string source = journal + u";1:12345-7";  // 397 characters, the result 401
  Fill(b, {{kFieldSource, source}});
  ASSERT_EQ(GetFieldText(b, kFieldSource), source);
  ASSERT_EQ(ReformSourceString(nullptr, state_, b, false, false), 1);
  const std::u16string_view stored = GetFieldText(b, kFieldSource);
  // The stored text must be a prefix of the full result, between 371 and 399 characters long. The
  // character just past the cut must be a blank or a comma.
  EXPECT_LT(stored.size(), 400u);
  EXPECT_GT(stored.size(), 370u);
  const std::u16string full = journal + u" 1:12345-12347";
  EXPECT_EQ(stored, std::u16string_view(full).substr(0, stored.size()));
  EXPECT_TRUE(full[stored.size()] == u' ' || full[stored.size()] == u',');
}

TEST_F(SourceReformTest, AbbreviatesThroughTheDictionary) {
  std::u16string_view t = u"J V{:}P";
  // Option 6 asks for dictionary abbreviation and also expands pages, as "1234-40" becoming
  // "1234-1240" shows.
  ASSERT_EQ(ParseSourceTemplate(state_.compiled, &t, 6, 0), 2);
  RecordBuffer b;
  Fill(b, {{kFieldSource, u"Journal of Biological Chemistry 278:1234-40"}});
  // No dictionary: message 56, the Source untouched.
  EXPECT_EQ(ReformSourceString(nullptr, state_, b, false, false), -1);
  EXPECT_EQ(Shown(box_), std::vector<std::u16string>{MessageText(kMsgDictionaryUnavailable)});
  EXPECT_EQ(GetFieldText(b, kFieldSource), u"Journal of Biological Chemistry 278:1234-40");
  DictionaryFiles closed;
  state_.dictionary = &closed;
  // A DictionaryFiles that was never opened fails the same way as no dictionary at all.
  EXPECT_EQ(ReformSourceString(nullptr, state_, b, false, false), -1);

  const std::u16string base = dir_.File("Qib");
  std::vector<DictionarySourceEntry> entries = testing::FixtureDictionaryEntries();
  // The added entry only matches once "&" has become "and". That is how "J & Biol" below turns
  // into "J Biol".
  entries.push_back({u"J and Biol", u"J Biol", {}});
  ASSERT_TRUE(testing::WriteFixtureDictionary(base, entries));
  DictionaryFiles dictionary;
  NodeCache cache;
  ASSERT_EQ(OpenDictionaryFiles(dictionary, cache, base), 0);
  state_.dictionary = &dictionary;
  ASSERT_EQ(ReformSourceString(nullptr, state_, b, false, false), 1);
  EXPECT_EQ(GetFieldText(b, kFieldSource), u"J Biol Chem 278:1234-1240");
  Fill(b, {{kFieldSource, u"J & Biol 4:1-9"}});
  ASSERT_EQ(ReformSourceString(nullptr, state_, b, false, false), 1);
  EXPECT_EQ(GetFieldText(b, kFieldSource), u"J Biol 4:1-9");
  CloseDictionaryFiles(dictionary);
}

TEST_F(SourceReformTest, ReformsTheSelectedRecordsOfAList) {
  for (int i = 1; i <= 100; ++i) Add(db_, {{kFieldTitle, u"T"}, {kFieldSource, u"J Biol 1998;12(3):123-5"}});
  RecordList& list = db_.list;
  ASSERT_EQ(list.listLength, 100);
  int tail = 0;
  // Chains every fourth record (4, 8, … 100) into the current selection. Its count is then set to
  // match, 25.
  for (int i = 4; i <= 100; i += 4) tail = AppendToChain(list.CurrentChain(), tail, i);
  list.selectedCount = list.selections[static_cast<size_t>(list.currentSelection)].count = 25;
  const std::vector<uint8_t> unselected = {};
  auto scratch = std::make_unique<RecordBuffer>();
  auto row = std::make_unique<RecordBuffer>();
  ScriptedProgress progress;
  // After the OK from answer 2, the remaining 23 rewrites run without questions.
  answers_ = {1, 2};  // the second answer ends the questions
  EXPECT_EQ(ReformSourcesOfSelection(nullptr, state_, db_, list, *scratch, *row, false), 25);
  EXPECT_EQ(asked_.size(), 2u);
  std::vector<int> expected;
  // With 100 records in the list, progress is reported at every tenth, then 100 once more at the
  // end.
  for (int p = 10; p <= 100; p += 10) expected.push_back(p);
  expected.push_back(100);
  EXPECT_EQ(progress.Positions(), expected);
  ASSERT_EQ(box_.calls().size(), 1u);
  EXPECT_EQ(box_.calls()[0].text, FormatMessageText(MessageText(kMsgSourcesRewritten), {25}));
  RecordBuffer b;
  for (int i = 1; i <= 100; ++i) {
    ASSERT_EQ(ReadRecord(db_, b, i), 0);
    EXPECT_EQ(GetFieldText(b, kFieldSource), i % 4 == 0 ? u"J Biol 12:123-125" : u"J Biol 1998;12(3):123-5");
  }

  // Again: nothing to rewrite; then a stop at the third keeps the first two.
  box_.ClearCalls();
  // Every selected Source is already in the new form, so nothing is rewritten. The "unchanged"
  // message is shown instead of a count.
  EXPECT_EQ(ReformSourcesOfSelection(nullptr, state_, db_, list, *scratch, *row, false), 0);
  EXPECT_EQ(Shown(box_), std::vector<std::u16string>{MessageText(kMsgSourcesUnchanged)});
  box_.ClearCalls();
  asked_.clear();
  // The -2 on the third question stops the run. The two rewrites already made stay, and the return
  // is 2. The last argument, true here, reaches the hook as allowStop.
  answers_ = {1, 1, -2};
  EXPECT_EQ(ReformSourcesOfSelection(nullptr, state_, db_, list, *scratch, *row, true), 2);
  EXPECT_TRUE(asked_[0].allowStop);
  ASSERT_EQ(ReadRecord(db_, b, 2), 0);
  EXPECT_EQ(GetFieldText(b, kFieldSource), u"J Biol 12:123-125");
  ASSERT_EQ(ReadRecord(db_, b, 3), 0);
  EXPECT_EQ(GetFieldText(b, kFieldSource), u"J Biol 1998;12(3):123-5");

  // Nothing selected.
  box_.ClearCalls();
  ClearSelectionRecords(list);
  list.selectedCount = 0;
  // An empty selection returns -1 and shows a message before any record is read.
  EXPECT_EQ(ReformSourcesOfSelection(nullptr, state_, db_, list, *scratch, *row, false), -1);
  EXPECT_EQ(Shown(box_), std::vector<std::u16string>{MessageText(kMsgNoSelectedRecords)});
}

// A tagged import whose method rebuilds the Source: MakeSource 1 without a
// question, 2 with the confirmation, and a template that does not compile off.
TEST(SourceReformImport, TaggedRecordsGetTheirSourceRebuilt) {
  testing::ImportFixture f;
  SourceReformState reform;
  std::vector<std::u16string> asked;
  reform.confirmHook = [&asked](WindowHandle, std::u16string_view old, std::u16string& result, bool, bool&) {
    asked.push_back(std::u16string(old) + u" -> " + result);
    return 1;
  };
  f.context.sourceReform = &reform;
  // Writes a method with the given MakeSource value and template into the settings file.
  // LoadImportMethod then reads it back for each case.
  auto methodWith = [&f](int makeSource, const char16_t* templ) {
    ImportMethod method;
    ImportTagTable tags;
    RecordSeparatorTexts separators = DefaultSeparatorTexts();
    InitImportTagTable(tags);
    InitImportMethod(method, tags, u"", separators);
    ImportSettings settings;
    ASSERT_GE(GetImportSettings(f.folders.settingsFile, MakeImportDefaults(), settings), 0);
    ApplyImportSettings(settings, method);
    method.makeSource = static_cast<int16_t>(makeSource);
    method.sourceTemplate = templ;
    method.sourceOption = 3;
    ASSERT_GE(SaveImportSettings(f.folders.settingsFile, ImportSettingsOf(method), 0, 0), 0);
  };
  const std::u16string text = testing::Lines({u"TI  - T", u"SO  - J Biol 1998;12(3):123-5"});
  struct Case {
    int makeSource;
    const char16_t* templ;
    const char16_t* source;
    const char16_t* year;
    size_t asked;
  };
  const Case cases[] = {
      {1, u"J Y{;}V{:}P|{;}E", u"J Biol 12:123-125", u"1998", 0},
      {2, u"J Y{;}V{:}P|{;}E", u"J Biol 12:123-125", u"1998", 1},
      {0, u"J Y{;}V{:}P|{;}E", u"J Biol 1998;12(3):123-5", u"", 0},
      {1, u"JX", u"J Biol 1998;12(3):123-5", u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.makeSource);
    asked.clear();
    methodWith(c.makeSource, c.templ);
    auto run = std::make_unique<ImportRun>();
    LoadImportMethod(f.context, *run);
    // The "JX" template fails to compile, so loading turns MakeSource off even though 1 was asked
    // for.
    EXPECT_EQ(run->makeSource, c.templ[1] == u'X' ? 0 : c.makeSource);
    RecordBuffer record;
    ImportOptions options;
    run->record = &record;
    run->options = &options;
    run->source.kind = kSourceClipboard;
    run->source.clipboard = text;
    // The record is read from clipboard text through the reader installed for the loaded method.
    ClearRecordBuffer(record, 1);
    ASSERT_EQ(InstallImportReader(f.context, *run), 0);
    EXPECT_EQ(ParseTaggedRecord(*run), kReadRecord);
    EXPECT_EQ(GetFieldText(record, kFieldSource), c.source);
    EXPECT_EQ(GetFieldText(record, kFieldYear), c.year);
    ASSERT_EQ(asked.size(), c.asked);
    if (c.asked) EXPECT_EQ(asked[0], u"J Biol 1998;12(3):123-5 -> J Biol 12:123-125");
  }
}

}  // namespace
}  // namespace qib
