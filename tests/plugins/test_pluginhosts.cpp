// The plug-in interface and the download and utility hosts, driven with fake
// plug-ins whose answers come from a script and whose calls are logged.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "settings/settings.h"
#include "import/pluginhosts.h"
#include "platform/clock.h"
#include "platform/scripted_hooks.h"
#include "tests/plugins/plugin_test_util.h"

namespace qib {
namespace {

using test::PluginFolder;
using test::ScriptedChooser;

// An arbitrary non-null handle; the fake plug-ins log "owner" or "null" depending on whether they
// received one.
const WindowHandle kOwner = reinterpret_cast<WindowHandle>(0x10);

// The base names of the listed plug-ins, in list order.
std::vector<std::u16string> Names(const std::vector<PluginListEntry>& entries) {
  std::vector<std::u16string> names;
  for (const auto& e : entries) names.push_back(e.baseName);
  return names;
}

// The message boxes record every text they show, and the chooser answers from a queue that each
// test fills.
class PluginHostTest : public ::testing::Test {
 protected:
  PluginFolder folder_;
  ScriptedMessageBox boxes_;
  ScriptedChooser chooser_;
};

TEST_F(PluginHostTest, DebugFolderReplacesTheFamilyFolderAndIsCounted) {
  folder_.Install("fake_read", "Import", "ImportA");
  folder_.Install("fake_read", "Import", "ImportB");
  std::vector<PluginListEntry> entries;
  // With no Debug folder the Import folder is listed, and the count is 2.
  EXPECT_EQ(EnumeratePlugins(folder_.env(), PluginFamily::kRead, nullptr, entries), 2);
  EXPECT_EQ(Names(entries), (std::vector<std::u16string>{u"ImportA", u"ImportB"}));

  folder_.Install("fake_read", "Debug", "DebugOne");
  // Once a Debug folder exists it is listed instead of Import, so only DebugOne appears.
  EXPECT_EQ(EnumeratePlugins(folder_.env(), PluginFamily::kRead, nullptr, entries), 1);
  EXPECT_EQ(Names(entries), (std::vector<std::u16string>{u"DebugOne"}));

  // The count is that of the listed folder: Import 2, Debug 3 lists all three.
  folder_.Install("fake_read", "Debug", "DebugTwo");
  folder_.Install("fake_read", "Debug", "DebugThree");
  EXPECT_EQ(EnumeratePlugins(folder_.env(), PluginFamily::kRead, nullptr, entries), 3);
  EXPECT_TRUE(boxes_.calls().empty());
}

// The family's message names the plug-in file as the program looks for it: a
// ".so" file, as the message of a plug-in that does not fit names it.
TEST_F(PluginHostTest, NoLibraryShowsTheFamilyMessageNamingTheSoFile) {
  // For each family, an empty folder lists nothing and shows exactly one message: the family's
  // own, with the utility and record families sharing message 271.
  struct Case {
    PluginFamily family;
    int message;
    std::u16string_view text;
  } cases[] = {{PluginFamily::kRead, 274, u"特定形式ファイル読み込みの.soファイルが存在しません"},
               {PluginFamily::kWrite, 275, u"特定形式ファイル書き込みの.soファイルが存在しません"},
               {PluginFamily::kDownload, 276, u"直接ダウンロードの.soファイルが存在しません"},
               {PluginFamily::kUtility, 271, u"プラグイン機能に必要な.soファイルが存在しません"},
               {PluginFamily::kRecord, 271, u"プラグイン機能に必要な.soファイルが存在しません"}};
  for (const Case& c : cases) {
    boxes_.ClearCalls();
    std::vector<PluginListEntry> entries;
    EXPECT_EQ(EnumeratePlugins(folder_.env(), c.family, nullptr, entries), 0);
    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_EQ(boxes_.calls()[0].text, LoadMessageText(c.message));
    EXPECT_EQ(boxes_.calls()[0].text, c.text);
  }
}

TEST_F(PluginHostTest, UntrustedFoldersAndFilesListNothing) {
  // A group-writable Download folder (0775) lists nothing, shows message 276 and loads no library.
  // Setting the folder back to 0755 with a file of mode 0777 still lists nothing.
  folder_.Install("fake_download", "Download", "Litgrab");
  ::chmod(folder_.ProgramPath("Download").c_str(), 0775);
  std::vector<PluginListEntry> entries;
  EXPECT_EQ(EnumeratePlugins(folder_.env(), PluginFamily::kDownload, nullptr, entries), 0);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text, LoadMessageText(276));
  EXPECT_TRUE(folder_.Log().empty());  // never loaded

  ::chmod(folder_.ProgramPath("Download").c_str(), 0755);
  ::chmod(folder_.ProgramPath("Download/Litgrab.so").c_str(), 0777);
  EXPECT_EQ(EnumeratePlugins(folder_.env(), PluginFamily::kDownload, nullptr, entries), 0);
  EXPECT_TRUE(folder_.Log().empty());
}

TEST_F(PluginHostTest, WrongAnswersAndLongUtilityNamesAreNotListed) {
  // "Wrong" gives an unexpected information answer, so it is loaded once, freed and reported by
  // name in one message. The 80-character name is skipped without being loaded, while the
  // 79-character one is listed.
  folder_.Install("fake_utility", "Utility", "Good");
  folder_.Install("fake_utility", "Utility", "Wrong");
  folder_.Install("fake_utility", "Utility", std::string(80, 'L'));
  folder_.Install("fake_utility", "Utility", std::string(79, 'S'));
  folder_.Script("Wrong.information=2");
  std::vector<PluginListEntry> entries;
  EXPECT_EQ(EnumeratePlugins(folder_.env(), PluginFamily::kUtility, nullptr, entries), 2);
  EXPECT_EQ(Names(entries), (std::vector<std::u16string>{u"Good", std::u16string(79, u'S')}));
  EXPECT_EQ(entries[0].description, u"Fake Good");
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text, u"Wrong.so の仕様が一致しないため使用できません");
  EXPECT_EQ(folder_.LogOf(std::string(80, 'L')).size(), 0u);
  EXPECT_EQ(folder_.LogOf("Wrong").size(), 1u);  // probed once, then freed
}

TEST_F(PluginHostTest, OptionResultsStoreHalfTheNumber) {
  // The cases show the stored number is (result - 1) / 2 rounded down: 1 stores 0, 4 stores 1 and
  // 5 stores 2. A result of 0 stores nothing, and the step itself returns the result unchanged.
  folder_.Install("fake_utility", "Utility", "Numbers");
  struct Case {
    int result;
    const char* stored;  // nullptr: nothing stored
  } cases[] = {{1, "Numbers=0"}, {4, "Numbers=1"}, {5, "Numbers=2"}, {0, nullptr}};
  for (const Case& c : cases) {
    folder_.ClearScript();
    folder_.Script("Numbers.option=" + std::to_string(c.result));
    // Removing the settings file each time keeps a value stored by an earlier case from passing
    // this one's check.
    std::filesystem::remove(folder_.ProgramPath("Qib.ini"));
    PluginLibrary library;
    ASSERT_TRUE(library.Load(folder_.env().programFolder + u"/Utility/Numbers.so"));
    EXPECT_EQ(RunPluginOptionStep(folder_.env(), PluginFamily::kUtility, library, u"Numbers", kOwner, true, 1),
              c.result);
    if (c.stored) {
      EXPECT_NE(folder_.Settings().find(c.stored), std::string::npos) << c.result;
    } else {
      EXPECT_EQ(folder_.Settings(), "") << c.result;
    }
  }
}

// The plug-in receives the stored number 7 and its text "old". Its result of 5 is stored as 2
// together with the new text "abc", as "Texty=2|abc".
TEST_F(PluginHostTest, TextOptionIsStoredWithItsText) {
  folder_.Install("fake_utilitytext", "Utility", "Texty");
  SavePluginUtilityOption(folder_.env().settingsFile, u"Texty", 7, nullptr);
  std::u16string old = u"old";
  SavePluginUtilityOption(folder_.env().settingsFile, u"Texty", 7, &old);
  folder_.Script("Texty.option=5");
  folder_.Script("Texty.option_text=abc");
  PluginLibrary library;
  ASSERT_TRUE(library.Load(folder_.env().programFolder + u"/Utility/Texty.so"));
  EXPECT_EQ(RunPluginOptionStep(folder_.env(), PluginFamily::kUtility, library, u"Texty", nullptr, false, 2), 5);
  EXPECT_EQ(folder_.LogOf("Texty Option16"), (std::vector<std::string>{"Texty Option16 null mode=2 stored=7 text=old"}));
  std::u16string text;
  EXPECT_EQ(GetPluginUtilityOption(folder_.env().settingsFile, u"Texty", text), 2);
  EXPECT_EQ(text, u"abc");
  EXPECT_NE(folder_.Settings().find("Texty=2|abc"), std::string::npos);
}

// Names match regardless of case, as "beta" finds Beta, and no match gives 0. A position
// remembered for the run takes precedence over the name, but a position past the end of the list
// falls back to 0.
TEST_F(PluginHostTest, PreselectionKeepsTheRunsChoice) {
  std::vector<PluginListEntry> entries(3);
  entries[0].baseName = u"Alpha";
  entries[1].baseName = u"Beta";
  entries[2].baseName = u"Gamma";
  PluginChooserMemory memory;
  EXPECT_EQ(PreselectPlugin(memory, u"beta", entries), 1);
  EXPECT_EQ(PreselectPlugin(memory, u"Nothing", entries), 0);
  memory.position = 2;
  EXPECT_EQ(PreselectPlugin(memory, u"Beta", entries), 2);
  entries.pop_back();
  EXPECT_EQ(PreselectPlugin(memory, u"Beta", entries), 0);
}

// ---- download host ----

class DownloadHostTest : public PluginHostTest {
 protected:
  void SetUp() override {
    // The date the host writes into a record comes from this fixed clock, so the expected date
    // text below stays the same on every run.
    SetClockHook([] { return LocalTime{2026, 12, 16, 10, 0, 0}; });
    ClearRecordBuffer(record_, 1);
  }
  // Restores the real clock for the tests that follow.
  void TearDown() override { SetClockHook(nullptr); }
  DownloadHostMemory memory_;
  RecordBuffer record_;
};

// The first run preselects the saved Beta (1), and the user picks Alpha, which is then saved. The
// second run preselects Alpha (0) even though Beta was saved again, because memory_ is shared by
// both hosts and keeps the run's choice.
TEST_F(DownloadHostTest, PreselectsTheLastUsedThenTheRunsChoice) {
  folder_.Install("fake_download", "Download", "Alpha");
  folder_.Install("fake_download", "Download", "Beta");
  SaveDownloadFunction(folder_.env().settingsFile, u"Beta");
  chooser_.answers.push_back({0, false, false});
  chooser_.answers.push_back({1, false, false});
  {
    DownloadHost host(folder_.env(), memory_);
    std::u16string search;
    EXPECT_EQ(RunDownloadPlugin(host, kOwner, search, true), 0);
  }
  std::u16string last;
  GetDownloadFunction(folder_.env().settingsFile, last);
  EXPECT_EQ(last, u"Alpha");
  SaveDownloadFunction(folder_.env().settingsFile, u"Beta");
  {
    DownloadHost host(folder_.env(), memory_);
    std::u16string search;
    EXPECT_EQ(RunDownloadPlugin(host, kOwner, search, true), 0);
  }
  EXPECT_EQ(chooser_.initialSelections, (std::vector<int>{1, 0}));
}

TEST_F(DownloadHostTest, StartCallRecordCallsAndRepeatPass) {
  folder_.Install("fake_download", "Download", "Fake");
  folder_.Script("Fake.search=mice");
  folder_.Script("Fake.option=9");
  // The host keeps calling the fetch while it returns 0; only the sixth record call returns 1, and
  // the next value, 3, ends the second read.
  folder_.Script("Fake.fetch=0,0,0,0,0,1,3");
  folder_.Script("Fake.field2=A title");
  folder_.Script("Fake.field1=Smith J");
  chooser_.answers.push_back({0, true, false});
  // Declared outside the blocks so that the repeat pass receives the search text the first pass
  // returned.
  std::u16string search;
  {
    DownloadHost host(folder_.env(), memory_);
    ASSERT_EQ(RunDownloadPlugin(host, kOwner, search, false), 0);
    EXPECT_EQ(search, u"mice");
    EXPECT_EQ(ReadRecordViaDownloadPlugin(host, record_, true), 1);
    EXPECT_EQ(folder_.LogOf("Fake Fetch").size(), 7u);  // the start call and six record calls
    EXPECT_EQ(GetFieldText(record_, kFieldTitle), u"A title");
    EXPECT_EQ(GetFieldText(record_, kFieldAuthors), u"Smith J");
    EXPECT_EQ(GetFieldText(record_, kFieldDate), u"26/12/16");
    std::u16string group;
    GetGroupCodeText(record_, group);
    EXPECT_EQ(group, u"EJ");
    EXPECT_EQ(ReadRecordViaDownloadPlugin(host, record_, true), 3);
    UnloadDownloadPlugin(host);
  }
  // The option result 9 is stored as 4, by the same (result - 1) / 2 rule.
  EXPECT_EQ(GetDownloadDllOption(folder_.env().settingsFile, u"Fake"), 4);
  auto options = folder_.LogOf("Fake Option");
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0], "Fake Option owner stored=0 search=");
  EXPECT_EQ(folder_.LogOf("Fake Fetch start"), (std::vector<std::string>{"Fake Fetch start 0"}));

  // The repeat pass: the same library, no chooser, the same search text, storing.
  folder_.ClearLog();
  {
    DownloadHost host(folder_.env(), memory_);
    ASSERT_EQ(RunDownloadPlugin(host, kOwner, search, true), 0);
  }
  // The repeat pass opens no chooser. The plug-in is given the stored option 4 and the search
  // "mice", and its start call is flagged 1 instead of 0.
  EXPECT_EQ(chooser_.requests.size(), 1u);
  EXPECT_EQ(folder_.LogOf("Fake Option"), (std::vector<std::string>{"Fake Option owner stored=4 search=mice"}));
  EXPECT_EQ(folder_.LogOf("Fake Fetch start"), (std::vector<std::string>{"Fake Fetch start 1"}));
}

// A fetch result of -1 after one record is returned by the read as -1.
TEST_F(DownloadHostTest, FailedDownloadIsAReadError) {
  folder_.Install("fake_download", "Download", "Fake");
  folder_.Script("Fake.fetch=1,-1");
  folder_.Script("Fake.field2=First");
  chooser_.answers.push_back({0, false, false});
  DownloadHost host(folder_.env(), memory_);
  std::u16string search;
  ASSERT_EQ(RunDownloadPlugin(host, nullptr, search, true), 0);
  EXPECT_EQ(ReadRecordViaDownloadPlugin(host, record_, true), 1);
  EXPECT_EQ(ReadRecordViaDownloadPlugin(host, record_, true), -1);
}

TEST_F(DownloadHostTest, CancelledOptionStepAndMissingFetchFail) {
  folder_.Install("fake_download", "Download", "Fake");
  folder_.Script("Fake.option=-1");
  chooser_.answers.push_back({0, false, false});
  DownloadHost host(folder_.env(), memory_);
  std::u16string search;
  // An option result of -1 ends the run with -1 before any fetch.
  EXPECT_EQ(RunDownloadPlugin(host, nullptr, search, true), -1);
  UnloadDownloadPlugin(host);
  DownloadHost none(folder_.env(), memory_);
  EXPECT_EQ(RunDownloadPlugin(none, nullptr, search, true), -1);  // nothing chosen this time
}

TEST_F(DownloadHostTest, StoredFieldsFollowTheStoringRules) {
  folder_.Install("fake_download", "Download", "Fake");
  folder_.Script("Fake.fetch=1");
  folder_.Script("Fake.field1=\xE5\xB1\xB1\xE7\x94\xB0");  // not ASCII: the fake writes '?'
  folder_.Script("Fake.field9=Remark");
  // The value that fills the year to its full capacity, which the host refuses, as checked below.
  folder_.Script("Fake.field4=<full>");
  folder_.Script("Fake.field12=12345678");
  folder_.Script("Fake.field8=JR");
  chooser_.answers.push_back({0, false, false});
  DownloadHost host(folder_.env(), memory_);
  std::u16string search;
  ASSERT_EQ(RunDownloadPlugin(host, nullptr, search, true), 0);
  EXPECT_EQ(ReadRecordViaDownloadPlugin(host, record_, true), 1);
  EXPECT_EQ(GetFieldText(record_, kFieldRemark), u"");      // never taken
  EXPECT_EQ(GetFieldText(record_, kFieldYear), u"");        // length = capacity: not taken
  EXPECT_EQ(GetFieldText(record_, kFieldUid), u"12345678");
  std::u16string group;
  GetGroupCodeText(record_, group);
  EXPECT_EQ(group, u"ER");
  // Both records are cleared after the store.
  EXPECT_EQ(host.text->WideText(kFieldUid), u"");
  // Both the text and the length of the UID slice are back to empty in the host's record.
  EXPECT_EQ(host.text->record().length[kFieldUid], 0);
}

// ---- utility host ----

class UtilityHostTest : public PluginHostTest {
 protected:
  // The comment holds 5000 units, one more than its room. changed is reset to 0 so that only
  // changes made by the run itself show up.
  void SetUp() override {
    ClearRecordBuffer(record_, 1);
    SetRecordField(record_, u"Smith J, Jones K", kFieldAuthors);
    SetRecordField(record_, u"J Biol Chem 278(11):1234-40", kFieldSource);
    SetRecordField(record_, std::u16string(5000, u'c'), kFieldComment);
    SetGroupFromCodeText(record_, u"ER");
    record_.changed = 0;
    folder_.Install("fake_utility", "Utility", "Util");
  }
  RecordBuffer record_;
  FieldSplitMarkers markers_;
};

// The mode is 1 for the options box plus 2 for the help box, and the owner handle reaches the
// plug-in only when the options box is checked. Each run sends the four split markers, in this
// order, before the option step.
TEST_F(UtilityHostTest, ModesAndOwnerFollowTheChooserBoxes) {
  struct Case {
    bool options, help;
    const char* logged;
  } cases[] = {{false, true, "Util Option null mode=2 stored=0"},
               {true, true, "Util Option owner mode=3 stored=0"},
               {false, false, "Util Option null mode=0 stored=0"}};
  for (const Case& c : cases) {
    folder_.ClearLog();
    chooser_.answers.push_back({0, c.options, c.help});
    EXPECT_EQ(RunUtilityPlugin(folder_.env(), kOwner, record_, markers_), 1);
    EXPECT_EQ(folder_.LogOf("Util Option"), (std::vector<std::string>{c.logged}));
    EXPECT_EQ(folder_.LogOf("Util SendSeparator"), (std::vector<std::string>{"Util SendSeparator (Ed) (In) (pp) ||"}));
  }
}

// A result of 1 with no field set leaves the record's image and its changed mask exactly as they
// were.
TEST_F(UtilityHostTest, UnchangedResultLeavesTheRecordAsItWas) {
  RecordBuffer before = record_;
  chooser_.answers.push_back({0, false, false});
  EXPECT_EQ(RunUtilityPlugin(folder_.env(), nullptr, record_, markers_), 1);
  EXPECT_EQ(record_.image, before.image);
  EXPECT_EQ(record_.changed, 0);
  EXPECT_EQ(GetFieldText(record_, kFieldComment).size(), 5000u);
  auto calls = folder_.LogOf("Util Function");
  ASSERT_EQ(calls.size(), 1u);
  // The full Comment (5,000 > 4,999 units of room) goes with length -1; B is all -1.
  EXPECT_EQ(calls[0], "Util Function A=8,16,0,27,0,0,-1,0,2,0,0,0,0, B=-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1, group=ER");
}

// Only the fields the plug-in set are stored, and changed receives exactly their bits.
TEST_F(UtilityHostTest, ChangedFieldsAreStored) {
  folder_.Script("Util.set2=Fetched title");
  folder_.Script("Util.set8=EB");
  chooser_.answers.push_back({0, false, false});
  EXPECT_EQ(RunUtilityPlugin(folder_.env(), nullptr, record_, markers_), 1);
  EXPECT_EQ(GetFieldText(record_, kFieldTitle), u"Fetched title");
  std::u16string group;
  GetGroupCodeText(record_, group);
  EXPECT_EQ(group, u"EB");
  EXPECT_EQ(record_.changed, (1 << kFieldTitle) | (1 << kFieldGroup));
}

TEST_F(UtilityHostTest, CancelAndFailureLeaveTheRecord) {
  RecordBuffer before = record_;
  // With no chooser answer queued the chooser is cancelled, and the run returns 0.
  EXPECT_EQ(RunUtilityPlugin(folder_.env(), nullptr, record_, markers_), 0);  // chooser cancelled
  // An option result of -1 makes the run return -1 without the function ever being called, even
  // though a title is scripted.
  folder_.Script("Util.option=-1");
  folder_.Script("Util.set2=Never");
  chooser_.answers.push_back({0, true, false});
  EXPECT_EQ(RunUtilityPlugin(folder_.env(), kOwner, record_, markers_), -1);
  EXPECT_TRUE(folder_.LogOf("Util Function").empty());
  folder_.ClearScript();
  // A function result of 0 stores nothing, even though the plug-in filled the title.
  folder_.Script("Util.function=0");
  folder_.Script("Util.set2=Never");
  chooser_.answers.push_back({0, false, false});
  EXPECT_EQ(RunUtilityPlugin(folder_.env(), kOwner, record_, markers_), 0);
  EXPECT_EQ(record_.image, before.image);
}

// While the plug-in works the host is busy (main windows off, wait cursor):
// exactly around the function, and not at all when nothing runs.
std::vector<std::u16string> Shown(const ScriptedMessageBox& boxes) {
  // The texts of the shown message boxes, in the order they were shown.
  std::vector<std::u16string> texts;
  for (const auto& call : boxes.calls()) texts.push_back(call.text);
  return texts;
}

// The busy callback is called once on and once off, around the function. When the chooser is
// cancelled, it is never called.
TEST_F(UtilityHostTest, BusyAroundTheFunctionOnly) {
  std::vector<std::string> seen;
  auto busy = [&](bool on) { seen.push_back(on ? "busy" : "idle"); };
  folder_.Script("Util.set2=Fetched title");
  chooser_.answers.push_back({0, false, false});
  EXPECT_EQ(RunUtilityPlugin(folder_.env(), nullptr, record_, markers_, busy), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"busy", "idle"}));
  seen.clear();
  EXPECT_EQ(RunUtilityPlugin(folder_.env(), nullptr, record_, markers_, busy), 0);  // chooser cancelled
  EXPECT_TRUE(seen.empty());
}

// Memory short for any block of the hosts: message 0 and -1, the plug-in never
// called and the record as it was.
TEST_F(UtilityHostTest, MemoryShortGivesMessageZero) {
  // The probe fails exactly on the failing-th allocation it is asked about, so each of the three
  // blocks is made to fail in turn. The message is then the out-of-memory text, the function is
  // never called and the image is unchanged.
  for (int failing = 1; failing <= 3; ++failing) {
    RecordBuffer before = record_;
    int asked = 0;
    SetPluginHostMemoryProbe([&] { return ++asked != failing; });
    folder_.ClearLog();
    folder_.Script("Util.set2=Never");
    chooser_.answers.push_back({0, false, false});
    boxes_.ClearCalls();
    EXPECT_EQ(RunUtilityPlugin(folder_.env(), nullptr, record_, markers_), -1) << failing;
    // The probe is cleared before the checks so that it cannot affect later code.
    SetPluginHostMemoryProbe({});
    EXPECT_EQ(Shown(boxes_), std::vector<std::u16string>{LoadMessageText(kMsgOutOfMemory)}) << failing;
    EXPECT_TRUE(folder_.LogOf("Util Function").empty());
    EXPECT_EQ(record_.image, before.image);
    folder_.ClearScript();
    // Leftover answers are dropped because the chooser was never asked.
    chooser_.answers.clear();
  }
}

TEST_F(DownloadHostTest, MemoryShortGivesMessageZero) {
  folder_.Install("fake_download", "Download", "Fake");
  // For the download host, failing either of its two blocks leaves host.text and host.bytes unset,
  // and no chooser is requested.
  for (int failing = 1; failing <= 2; ++failing) {
    int asked = 0;
    SetPluginHostMemoryProbe([&] { return ++asked != failing; });
    boxes_.ClearCalls();
    DownloadHost host(folder_.env(), memory_);
    std::u16string search;
    EXPECT_EQ(RunDownloadPlugin(host, kOwner, search, true), -1);
    SetPluginHostMemoryProbe({});
    EXPECT_EQ(Shown(boxes_), std::vector<std::u16string>{LoadMessageText(kMsgOutOfMemory)});
    EXPECT_FALSE(host.text);
    EXPECT_FALSE(host.bytes);
    EXPECT_TRUE(chooser_.requests.empty());
  }
}

// A plug-in that writes over its record's capacity words and text addresses, and
// leaves a text running to the end of its slice: the hosts read their own slices.
int32_t ScribblingFunction(PluginRecord* a, PluginRecord*, void*) {
  // The title slice has room for 500 units, so this fills all of it, leaving no terminator.
  auto* title = static_cast<char16_t*>(a->text[2]);
  for (int i = 0; i < 500; ++i) title[i] = u'x';  // the whole Title slice, no terminator
  a->length[2] = 500;
  a->capacity[2] = 1 << 30;
  static char16_t elsewhere[2] = {u'?', 0};
  a->text[3] = elsewhere;  // Source: the address moved, the text left as it was
  a->capacity[12] = -5;
  return 1;
}

// The Title is read as 500 units from the host's own slice, which is bounded by its capacity of
// 500 rather than the written 1 << 30. Source and UID keep their values despite the moved address
// and the negative capacity. Afterwards, record a has its own capacities and slice addresses
// again.
TEST(PluginRecordTest, HostsReadTheirOwnSlicesWhateverThePluginWrote) {
  RecordBuffer record;
  ClearRecordBuffer(record, 1);
  SetRecordField(record, u"J Biol 12:1-5", kFieldSource);
  SetRecordField(record, u"UID1", kFieldUid);
  PluginRecordBlock a, b;
  // A scratch buffer of QIB_PLUGIN_BLOCK_BYTES bytes, counted in two-byte units.
  std::vector<char16_t> work(QIB_PLUGIN_BLOCK_BYTES / 2);
  EXPECT_EQ(ApplyUtilityPlugin(nullptr, ScribblingFunction, record, a, b, work.data()), 1);
  EXPECT_EQ(GetFieldText(record, kFieldTitle), std::u16string(500, u'x'));
  EXPECT_EQ(GetFieldText(record, kFieldSource), u"J Biol 12:1-5");
  EXPECT_EQ(GetFieldText(record, kFieldUid), u"UID1");
  EXPECT_EQ(a.record().capacity[2], 500);
  EXPECT_EQ(a.record().text[3], static_cast<void*>(a.Slice(3)));

  // The read host's store: a length at the capacity is refused, the text is read
  // from the field's own slice up to its terminator.
  PluginRecordBlock read;
  read.SetWideText(kFieldAuthors, u"Smith J");
  read.SetWideText(kFieldTitle, u"Kept");
  read.SetWideText(kFieldYear, u"1998");
  static char16_t stray[] = u"Stray";
  read.record().text[kFieldTitle] = stray;
  read.record().capacity[kFieldTitle] = 10;
  read.record().length[kFieldYear] = kFieldCapacity[kFieldYear];
  read.record().capacity[kFieldYear] = 1 << 20;
  RecordBuffer imported;
  ClearRecordBuffer(imported, 1);
  // Two fields are stored, the authors and the title. The title is "Kept", read from its own slice
  // rather than the Stray address, and the year, whose length equals its capacity, is refused.
  EXPECT_EQ(StoreReadPluginFields(imported, read), 2);
  EXPECT_EQ(GetFieldText(imported, kFieldTitle), u"Kept");
  EXPECT_EQ(GetFieldText(imported, kFieldYear), u"");
}

}  // namespace
}  // namespace qib
