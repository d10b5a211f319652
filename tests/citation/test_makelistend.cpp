// The end of the reference-list run: its outputs stand under their own names,
// whole and on the disk, before any end message tells the user the run is done;
// a failure to put them there is told instead of "done".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "platform/filefaults.h"
#include "tests/citation/citation_fixture.h"

namespace qib {
namespace {

using testing::CitationFixture;
using testing::MessageText;

// name -> bytes of the files of the fixture's folder whose names start with `stem`.
using Files = std::map<std::string, std::string>;
Files FilesOf(const CitationFixture& f, const std::string& stem) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(f.dir.Native(""))) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(stem)) files[name] = f.Read(name);
  }
  return files;
}

// The files of a paper's run as each box saw them, taken before the box answers.
class FilesAtEachBox {
 public:
  FilesAtEachBox(const CitationFixture& f, std::string stem) : f_(f), stem_(std::move(stem)) {
    previous_ = SetMessageBoxHook([this](const MessageBoxRequest& request) {
      seen.emplace_back(request.text, FilesOf(f_, stem_));
      return previous_(request);
    });
  }
  ~FilesAtEachBox() { SetMessageBoxHook(std::move(previous_)); }
  FilesAtEachBox(const FilesAtEachBox&) = delete;
  FilesAtEachBox& operator=(const FilesAtEachBox&) = delete;

  std::vector<std::pair<std::u16string, Files>> seen;

 private:
  const CitationFixture& f_;
  std::string stem_;
  MessageBoxHook previous_;
};

// Switches the file faults off again at the end of a test.
struct FaultsOff {
  ~FaultsOff() { SetFileFaults({}); }
};

const std::string kTextPaper = "A #3 and [#1 Smith, 1990], #2#4. B ##5 C #3.\r\n";
const std::string kLatexPaper =
    "\\documentclass{article}\r\n\\begin{document}\r\nText~\\cite{Qdb:1, Qdb:3} and \\cite{Qdb:2}.\r\n"
    "\\end{document}\r\n";
const std::string kRtfHead =
    "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\\pard\\plain ";
const std::string kRtfPaper = kRtfHead + "See [#3], [#1]\\par}";

struct EndCase {
  const char* paper;
  std::string bytes;
  bool authorYear;
  bool separate;
  std::vector<std::string> outputs;  // besides the paper
  std::vector<int> messages;         // the end messages, in order
};

TEST(MakeCitationListEnd, OutputsStandWholeUnderTheirNamesWhenTheEndMessagesShow) {
  const EndCase cases[] = {
      {"paper.txt", kTextPaper, false, false, {"paper2.txt", "paper2.log"}, {kMsgReferenceListDone}},
      {"paper.txt", kTextPaper, false, true, {"paper2.txt", "paper3.txt", "paper2.log"}, {kMsgReferenceListDone}},
      {"paper.txt", "See #1, #99 here. Then #2.", false, false, {"paper2.txt", "paper2.log"},
       {kMsgBadCitations, kMsgReferenceListDone}},
      {"paper.txt", "See #1, #99 here. Then #2.", false, true, {"paper2.txt", "paper3.txt", "paper2.log"},
       {kMsgBadCitations, kMsgReferenceListDone}},
      {"paper.txt", "A [#1 never closes.\r\nNext [#2]. B [#4, #3].\r\n", false, false, {"paper2.txt", "paper2.log"},
       {kMsgReferenceListDone, kMsgIgnoredMarkText}},
      {"paper.tex", kLatexPaper, true, false, {"paper2.tex", "paper2.log"}, {kMsgReferenceListDone}},
      {"paper.tex", kLatexPaper, true, true, {"paper2.tex", "paper2.txt", "paper2.log"}, {kMsgReferenceListDone}},
      {"p.rtf", kRtfPaper, false, false, {"p2.rtf", "p2.log"}, {kMsgReferenceListDone}},
      {"p.rtf", kRtfPaper, false, true, {"p2.rtf", "p2.txt", "p2.log"}, {kMsgReferenceListDone}},
      {"p.rtf", kRtfHead + "See [#99] and [#1].\\par}", false, true, {"p2.rtf", "p2.txt", "p2.log"},
       {kMsgBadCitations}},
  };
  for (const EndCase& c : cases) {
    const std::string name = std::string(c.paper) + (c.separate ? " separate " : " ") + c.bytes;
    CitationFixture f;
    if (c.authorYear) testing::UseFay(f.Format());
    else testing::UseFnum(f.Format());
    f.choose = [&c](MakeListDialogData& d) { d.separateList = c.separate; };
    f.hooks.outputFonts = [](WindowHandle, OutputFontDialogData&) { return 1; };
    const std::string paper = c.paper;
    const std::string stem = paper.substr(0, paper.find('.'));
    FilesAtEachBox boxes(f, stem);
    f.Run(paper, c.bytes);

    const Files after = FilesOf(f, stem);
    Files expected{{paper, c.bytes}};
    for (const std::string& out : c.outputs) {
      ASSERT_TRUE(after.count(out)) << name << ": " << out;
      EXPECT_FALSE(after.at(out).empty()) << name << ": " << out;
      expected[out] = after.at(out);
    }
    EXPECT_EQ(after, expected) << name;  // nothing else, no temporary file left
    std::vector<std::u16string> texts;
    for (int m : c.messages) texts.push_back(MessageText(m));
    EXPECT_EQ(f.Messages(), texts) << name;
    // Every end message shows the outputs as they finally are.
    ASSERT_EQ(boxes.seen.size(), texts.size()) << name;
    for (const auto& [text, files] : boxes.seen) EXPECT_EQ(files, after) << name << ": " << ToUtf8(text);
  }
}

// The write, sync or rename that would put the outputs in place fails: the
// write-failed message instead of any end message, and (short of the folder's
// own sync, which comes after the renames) the outputs of an earlier run as
// they were and no new file.
TEST(MakeCitationListEnd, FailedFinalWriteOrSyncIsToldInsteadOfDone) {
  struct FailCase {
    const char* what;
    std::function<bool(const std::string&)> sync;                   // false: the sync fails
    std::function<bool(const std::string&, int64_t, size_t)> write;  // false: the write fails
    bool renamed;  // the outputs are in place all the same
  };
  const FailCase cases[] = {
      {"processed paper sync", [](const std::string& p) { return !p.ends_with("/paper2.txt.tmp"); }, nullptr, false},
      {"list sync", [](const std::string& p) { return !p.ends_with("/paper3.txt.tmp"); }, nullptr, false},
      {"log sync", [](const std::string& p) { return !p.ends_with("/paper2.log.tmp"); }, nullptr, false},
      // The log's warnings, written after the pass.
      {"log warnings write", nullptr,
       [](const std::string& p, int64_t offset, size_t) { return !(p.ends_with("/paper2.log.tmp") && offset > 0); },
       false},
      {"folder sync", [](const std::string& p) { return p.ends_with(".tmp"); }, nullptr, true},
  };
  for (const FailCase& c : cases) {
    CitationFixture f;
    FaultsOff faultsOff;
    testing::UseFnum(f.Format());
    f.choose = [](MakeListDialogData& d) { d.separateList = true; };
    testing::WriteBytes(f.dir.Native("paper3.txt"), "older list");
    testing::WriteBytes(f.dir.Native("paper2.log"), "older log");
    FileFaults faults;
    faults.beforeSync = c.sync;
    faults.beforeWrite = c.write;
    SetFileFaults(std::move(faults));
    f.Run("paper.txt", "A [#1 never closes.\r\nNext [#2]. B [#4, #3].\r\n");
    SetFileFaults({});
    EXPECT_EQ(f.Messages(), std::vector<std::u16string>{MessageText(kMsgWriteFailed)}) << c.what;
    if (c.renamed) continue;
    EXPECT_FALSE(f.Exists("paper2.txt")) << c.what;
    EXPECT_EQ(f.Read("paper3.txt"), "older list") << c.what;
    EXPECT_EQ(f.Read("paper2.log"), "older log") << c.what;
    for (const auto& [name, bytes] : FilesOf(f, "paper")) {
      EXPECT_FALSE(name.ends_with(".tmp")) << c.what << ": " << name;
    }
  }
}

// A power loss right after the run drops nothing of its outputs: they were on
// the disk before the run ended.
TEST(MakeCitationListEnd, PowerLossAfterTheRunKeepsTheOutputsWhole) {
  for (const char* paper : {"paper.txt", "p.rtf"}) {
    CitationFixture f;
    FaultsOff faultsOff;
    testing::UseFnum(f.Format());
    f.choose = [](MakeListDialogData& d) { d.separateList = true; };
    FileFaults faults;
    faults.keepUnsynced = true;
    SetFileFaults(std::move(faults));
    const std::string name = paper;
    const std::string stem = name.substr(0, name.find('.'));
    f.Run(name, name.ends_with(".rtf") ? kRtfPaper : kTextPaper);
    const Files written = FilesOf(f, stem);
    ASSERT_EQ(written.size(), 4u) << paper;  // the paper, the processed paper, the list and the log
    DropUnsyncedWrites([] { return true; });
    SetFileFaults({});
    EXPECT_EQ(FilesOf(f, stem), written) << paper;
    EXPECT_EQ(f.Messages(), std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}) << paper;
  }
}

}  // namespace
}  // namespace qib
