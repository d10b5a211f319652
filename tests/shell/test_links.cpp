// Links from records: Memo link lines, registration under the link options, the
// search for moved files and what may be opened, on the "Test" database with
// scripted message boxes and launcher.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/messages.h"
#include "platform/file.h"
#include "platform/scripted_hooks.h"
#include "platform/spawn.h"
#include "platform/text.h"
#include "shell/links.h"
#include "storage/fields.h"
#include "storage/recordstore.h"
#include "tests/platform/fake_opener.h"
#include "tests/shell/record_fixture.h"

namespace qib::testing {
namespace {

namespace fs = std::filesystem;

// Creates any missing parent folders first, so fixtures can write straight into nested folders
// such as "in/" or "Test/".
void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}
// Returns the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Loads a message and fills in up to two arguments. Empty arguments count as absent: with `a`
// empty the unformatted text is returned even if `b` is set.
std::u16string Text(int message, std::u16string a = {}, std::u16string b = {}) {
  if (a.empty()) return LoadMessageText(message);
  if (b.empty()) return FormatMessageText(LoadMessageText(message), {a});
  return FormatMessageText(LoadMessageText(message), {a, b});
}
// The texts of every box shown so far, in the order they were shown, for comparing whole dialogue
// sequences at once.
std::vector<std::u16string> Texts(const ScriptedMessageBox& box) {
  std::vector<std::u16string> t;
  for (const auto& c : box.calls()) t.push_back(c.text);
  return t;
}

class LinkTest : public ::testing::Test {
 protected:
  // Record 7 is the one linked to, so its ID gives the "Test00007" names. The "Test" folder is the
  // database's attached folder, and the two "in/" PDFs are link sources outside it.
  void SetUp() override {
    ASSERT_TRUE(CreateRecordTestDatabase(db, dir));
    fs::create_directories(dir.Native("Test"));
    Write(dir.Native("in/paper.pdf"), "%PDF-1.4 paper");
    Write(dir.Native("in/other.pdf"), "%PDF-1.4 other");
    ASSERT_EQ(0, ReadRecord(db, record, 7));
    folders.linkFolderName = u"Link";
  }
  // Closes without questions so that a failed test cannot wait on a scripted box.
  void TearDown() override { CloseDatabase(nullptr, db, kCloseNoQuestions); }

  // The link goes into the Memo only when registration returns 1; results 0 and -1 leave the Memo
  // as it was.
  int Register(int options, const std::string& native, std::u16string& link) {
    int r = RegisterLinkedFile(nullptr, db.file, options, record, FromUtf8(native), link);
    if (r == 1) EXPECT_EQ(1, AddLinkToMemo(record, link));
    return r;
  }
  std::u16string Memo() const { return std::u16string(GetFieldText(record, kFieldMemo)); }

  RecordTempDir dir;
  DatabaseState db;
  RecordBuffer record;
  FolderState folders;
  ScriptedMessageBox box;
};

// With options 3, the file is copied into the attached folder under a name built from the record
// ID. The source stays, and the Memo gains a LINK line at its start.
TEST_F(LinkTest, UniqueNameInAttachedFolderThenNextName) {
  std::u16string link;
  ASSERT_EQ(1, Register(3, dir.Native("in/paper.pdf"), link));
  EXPECT_EQ(link, u"Test00007.pdf");
  EXPECT_EQ(Read(dir.Native("Test/Test00007.pdf")), "%PDF-1.4 paper");
  EXPECT_TRUE(fs::exists(dir.Native("in/paper.pdf")));
  EXPECT_EQ(Memo().rfind(u"LINK:Test00007.pdf\r\n", 0), 0u);
  EXPECT_TRUE(box.calls().empty());

  // The second file finds Test00007.pdf taken, so the user is asked about the next name,
  // Test00007-1.pdf. Memo links read newest first.
  box.Answer(kIdYes);
  ASSERT_EQ(1, Register(3, dir.Native("in/other.pdf"), link));
  EXPECT_EQ(link, u"Test00007-1.pdf");
  EXPECT_EQ(Texts(box), std::vector<std::u16string>{Text(kMsgSameLinkStored, u"Test00007-1.pdf")});
  EXPECT_EQ(Read(dir.Native("Test/Test00007-1.pdf")), "%PDF-1.4 other");
  EXPECT_EQ(ReadMemoLinks(Memo()), (std::vector<std::u16string>{u"Test00007-1.pdf", u"Test00007.pdf"}));

  // No declines: nothing more is copied.
  box.ClearCalls();
  // Answering No returns -1 and copies nothing, so no Test00007-2.pdf appears.
  box.Answer(kIdNo);
  EXPECT_EQ(-1, Register(3, dir.Native("in/other.pdf"), link));
  EXPECT_FALSE(fs::exists(dir.Native("Test/Test00007-2.pdf")));
}

// A file of that name that was never linked also moves the copy to the next name, with a different
// message. The existing file keeps its bytes.
TEST_F(LinkTest, AnExistingFileInTheAttachedFolderGetsTheNextName) {
  Write(dir.Native("Test/Test00007.pdf"), "someone else's");
  box.Answer(kIdYes);
  std::u16string link;
  ASSERT_EQ(1, Register(3, dir.Native("in/paper.pdf"), link));
  EXPECT_EQ(link, u"Test00007-1.pdf");
  EXPECT_EQ(Texts(box), std::vector<std::u16string>{Text(kMsgSameFileExists, u"Test00007-1.pdf")});
  EXPECT_EQ(Read(dir.Native("Test/Test00007.pdf")), "someone else's");
}

// Options 0 store the full source path as the link and copy nothing. A second registration of the
// same path is refused with kMsgSameLinkName.
TEST_F(LinkTest, PlainLinksRefuseTheSamePathTwice) {
  std::u16string link;
  ASSERT_EQ(1, Register(0, dir.Native("in/paper.pdf"), link));
  EXPECT_EQ(link, FromUtf8(dir.Native("in/paper.pdf")));
  EXPECT_EQ(-1, Register(0, dir.Native("in/paper.pdf"), link));
  EXPECT_EQ(Texts(box), std::vector<std::u16string>{Text(kMsgSameLinkName)});
  EXPECT_TRUE(fs::is_empty(dir.Native("Test")));
}

// Options 15 also ask whether to delete the source, and No keeps it. In the second call the first
// Yes answers the name question (shown[1]) and the second answers the delete question (shown[2]).
TEST_F(LinkTest, SourceDeletedOnlyWhenConfirmed) {
  std::u16string link;
  box.Answer(kIdNo);
  ASSERT_EQ(1, Register(15, dir.Native("in/other.pdf"), link));
  EXPECT_TRUE(fs::exists(dir.Native("in/other.pdf")));
  box.Answer(kIdYes);
  box.Answer(kIdYes);  // 304 for the second file's name
  ASSERT_EQ(1, Register(15, dir.Native("in/paper.pdf"), link));
  EXPECT_EQ(link, u"Test00007-1.pdf");
  EXPECT_FALSE(fs::exists(dir.Native("in/paper.pdf")));
  EXPECT_EQ(Read(dir.Native("Test/Test00007-1.pdf")), "%PDF-1.4 paper");
  const auto shown = Texts(box);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], Text(kMsgDeleteFile, FromUtf8(dir.Native("in/other.pdf"))));
  EXPECT_EQ(shown[2], Text(kMsgDeleteFile, FromUtf8(dir.Native("in/paper.pdf"))));
}

// A file that already lies in the attached folder is renamed in place rather than copied. No
// delete question comes, since there is no separate source.
TEST_F(LinkTest, FileInAttachedFolderRenamedInPlaceNeverDeleted) {
  Write(dir.Native("Test/scan.pdf"), "scan");
  std::u16string link;
  ASSERT_EQ(1, Register(15, dir.Native("Test/scan.pdf"), link));
  EXPECT_EQ(link, u"Test00007.pdf");
  EXPECT_EQ(Read(dir.Native("Test/Test00007.pdf")), "scan");
  EXPECT_FALSE(fs::exists(dir.Native("Test/scan.pdf")));
  EXPECT_TRUE(box.calls().empty());
  // Without a unique name it is linked where it lies.
  Write(dir.Native("Test/fig.png"), "fig");
  // Options 2 give no unique name, so the link is the bare file name and the file stays untouched.
  ASSERT_EQ(1, Register(2, dir.Native("Test/fig.png"), link));
  EXPECT_EQ(link, u"fig.png");
  EXPECT_EQ(Read(dir.Native("Test/fig.png")), "fig");
}

// Each refusal shows one message and leaves the attached folder empty and the source in place.
TEST_F(LinkTest, RefusalsTouchNoFile) {
  std::u16string link;
  // A new record has no ID.
  RecordBuffer fresh;
  ClearRecordBuffer(fresh, 1);
  EXPECT_EQ(0, RegisterLinkedFile(nullptr, db.file, 3, fresh, FromUtf8(dir.Native("in/paper.pdf")), link));
  EXPECT_EQ(Texts(box), std::vector<std::u16string>{Text(kMsgRecordIdNotYetFixed)});
  // A Memo that cannot take the link.
  box.ClearCalls();
  // A 995-character Memo cannot take the 20-character line "LINK:Test00007.pdf\r\n", so
  // registration fails with kMsgTextTooLong and the Memo keeps its length.
  SetRecordField(record, std::u16string(995, u'm'), kFieldMemo);
  EXPECT_EQ(-1, Register(15, dir.Native("in/paper.pdf"), link));
  EXPECT_EQ(Texts(box), std::vector<std::u16string>{Text(kMsgTextTooLong)});
  EXPECT_EQ(Memo().size(), 995u);
  // A database opened read-only.
  box.ClearCalls();
  // Re-reading record 7 drops the oversized Memo before the database is reopened read-only through
  // chosenPath.
  ASSERT_EQ(0, ReadRecord(db, record, 7));
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  db.file.chosenPath = dir.File("Test.qib");
  ASSERT_EQ(kOpenDatabase, OpenDatabase(nullptr, db, kBlockModeReadOnly));
  EXPECT_EQ(-1, Register(15, dir.Native("in/paper.pdf"), link));
  EXPECT_EQ(Texts(box), std::vector<std::u16string>{Text(kMsgReadOnlyFile, db.file.main.path)});
  EXPECT_TRUE(fs::is_empty(dir.Native("Test")));
  EXPECT_TRUE(fs::exists(dir.Native("in/paper.pdf")));
}

// The LINK: prefix matches in any case, and web addresses count without it. "note" and an empty
// "LINK:" are skipped, and the last line needs no CRLF.
TEST(LinkLines, ReadingTheMemo) {
  EXPECT_EQ(ReadMemoLinks(u"LINK:a.pdf\r\nlink:b.pdf\r\nnote\r\nhttp://x.org/p\r\nHTTP://y.org\r\nLINK:\r\nLiNk:c"),
            (std::vector<std::u16string>{u"a.pdf", u"b.pdf", u"http://x.org/p", u"c"}));
  std::u16string many;
  for (int i = 0; i < 100; ++i) many += u"LINK:f" + FromUtf8(std::to_string(i)) + u".pdf\r\n";
  // 100 link lines yield 99 links, so the reader stops short of the full count.
  EXPECT_EQ(ReadMemoLinks(many).size(), 99u);
  std::u16string link;
  // A link body of 259 characters is accepted and 260 refused.
  EXPECT_FALSE(ReadLinkLine(u"LINK:" + std::u16string(260, u'a'), link));
  EXPECT_TRUE(ReadLinkLine(u"LINK:" + std::u16string(259, u'a'), link));
  EXPECT_TRUE(IsWebLink(u"FTP://x") && IsWebLink(u"hTTps://x") && !IsWebLink(u"file:///x"));
  EXPECT_TRUE(IsSameLink(u"A.PDF", u"a.pdf"));
  EXPECT_EQ(NextUniqueName(u"Test00007"), u"Test00007-1");
  EXPECT_EQ(NextUniqueName(u"Test00007-9"), u"Test00007-10");
}

// Removing the last line keeps the CRLF before it, so "LINK:a.pdf\r\n" remains. A link not present
// returns 0.
TEST_F(LinkTest, RemovingALinkLine) {
  SetRecordField(record, u"LINK:a.pdf\r\nhttp://x.org\r\nLINK:b.pdf", kFieldMemo);
  EXPECT_EQ(1, RemoveLinkFromMemo(record, u"http://x.org"));
  EXPECT_EQ(Memo(), u"LINK:a.pdf\r\nLINK:b.pdf");
  EXPECT_EQ(1, RemoveLinkFromMemo(record, u"b.pdf"));
  EXPECT_EQ(Memo(), u"LINK:a.pdf\r\n");
  EXPECT_EQ(0, RemoveLinkFromMemo(record, u"c.pdf"));
}

// One row of OpeningLinks: a Memo line and what opening it must produce.
struct OpenCase {
  const char* line;
  int result;           // OpenLinkLine's
  const char* launched;  // the target the launcher got ("" none; "@x" the absolute path of x)
  int message;           // the message shown, -1 none
};

// The table covers several cases. A moved file is found in the attached folder by name,
// folders.linkFolderName and linkFolderPath add the "Link" and "ld" folders to the search, and a
// link without an extension finds paper.pdf. A Windows path resolves by its file name. Wildcards,
// scripts, .desktop files and folders are refused, while a leading dash still opens as a document.
TEST_F(LinkTest, OpeningLinks) {
  Write(dir.Native("Test/moved.pdf"), "m");
  Write(dir.Native("Link/inlink.pdf"), "l");
  Write(dir.Native("ld/indir.pdf"), "d");
  Write(dir.Native("Test/paper.pdf"), "p");
  Write(dir.Native("Test/-x.pdf"), "x");
  Write(dir.Native("Test/tool.sh"), "#!/bin/sh\n");
  ::chmod(dir.Native("Test/tool.sh").c_str(), 0755);
  Write(dir.Native("Test/app.desktop"), "[Desktop Entry]\n");
  fs::create_directories(dir.Native("Test/folder"));
  folders.linkFolderPath = dir.File("ld");
  const OpenCase cases[] = {
      {"LINK:/elsewhere/moved.pdf", 1, "@Test/moved.pdf", -1},
      {"LINK:inlink.pdf", 1, "@Link/inlink.pdf", -1},
      {"LINK:indir.pdf", 1, "@ld/indir.pdf", -1},
      {"LINK:paper", 1, "@Test/paper.pdf", -1},
      {"LINK:C:\\Docs\\paper.pdf", 1, "@Test/paper.pdf", -1},
      {"LINK:pa*", -1, "", kMsgFileNotFound},
      {"LINK:HTTP://example.org/x", 1, "HTTP://example.org/x", -1},
      {"LINK:https://example.org", 1, "https://example.org", -1},
      {"http://example.org/y", 1, "http://example.org/y", -1},
      {"HTTP://example.org", 0, "", -1},
      {"LINK:tool.sh", -1, "", kMsgCouldNotRun},
      {"LINK:app.desktop", -1, "", kMsgCouldNotRun},
      {"LINK:folder", -1, "", kMsgCouldNotRun},
      {"LINK:-x.pdf", 1, "@Test/-x.pdf", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptedMessageBox boxes;
    ScriptedLauncher launcher;
    EXPECT_EQ(c.result, OpenLinkLine(nullptr, db.file, folders, FromUtf8(c.line)));
    std::string launched = c.launched;
    if (launched.empty()) {
      EXPECT_TRUE(launcher.calls().empty());
    } else {
      ASSERT_EQ(launcher.calls().size(), 1u);
      // "@" marks a path relative to the test folder and means a document launch; anything else is
      // a URL launch.
      const bool file = launched[0] == '@';
      EXPECT_EQ(launcher.calls()[0].kind, file ? LaunchRequest::Kind::kDocument : LaunchRequest::Kind::kUrl);
      EXPECT_EQ(launcher.calls()[0].target, file ? FromUtf8(dir.Native(launched.substr(1))) : FromUtf8(launched));
      if (file) EXPECT_EQ(FileUrl(ToUtf8(launcher.calls()[0].target)).rfind("file:///", 0), 0u);
    }
    if (c.message < 0)
      EXPECT_TRUE(boxes.calls().empty());
    else
      EXPECT_EQ(Texts(boxes), std::vector<std::u16string>{LoadMessageText(c.message)});
  }
}

// With the desktop's opener failing (no handler: status 3) or missing, opening a
// web or file link says so with message 234 instead of passing for done: a
// missing opener at once, a failing one when it has ended and is reaped.
TEST_F(LinkTest, AFailedOpenerShowsMessage234) {
  // With a working opener, a failure only shows after the process ends. Opening first returns 1
  // without a box, and the message appears once reaping reports nothing left.
  Write(dir.Native("Test/paper.pdf"), "p");
  for (int status : {3, FakeOpener::kNoOpener}) {
    for (const char* line : {"LINK:paper.pdf", "http://example.org/y"}) {
      SCOPED_TRACE(std::string(line) + " " + std::to_string(status));
      ScriptedMessageBox boxes;
      FakeOpener opener(status);
      const bool started = status != FakeOpener::kNoOpener;
      // A missing opener fails at once: -1 and the message in the same call.
      EXPECT_EQ(started ? 1 : -1, OpenLinkLine(nullptr, db.file, folders, FromUtf8(line)));
      if (started) {
        EXPECT_TRUE(boxes.calls().empty());
        while (ReapEndedPrograms() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_EQ(Texts(boxes), std::vector<std::u16string>{LoadMessageText(kMsgCouldNotRun)});
    }
  }
  ScriptedMessageBox boxes;
  FakeOpener working(0);
  EXPECT_EQ(1, OpenLinkLine(nullptr, db.file, folders, u"LINK:paper.pdf"));
  while (ReapEndedPrograms() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The opener receives the file URL of the resolved document, not the Memo text.
  EXPECT_EQ(working.argument(), FileUrl(dir.Native("Test/paper.pdf")));
  EXPECT_TRUE(boxes.calls().empty());
}

// A script or a .desktop file linked into the attached folder arrives there as a
// plain document: the copy carries no execute bit, whatever the source had.
TEST_F(LinkTest, CopiesIntoTheAttachedFolderCarryNoExecuteBits) {
  // The modes cover group/other execute bits (0755, 0775), owner-only execute (0700) and no
  // execute at all (0644).
  const struct {
    const char* name;
    mode_t mode;
    const char* copy;
  } cases[] = {
      {"tool.sh", 0755, "Test/tool.sh"},
      {"app.desktop", 0775, "Test/app.desktop"},
      {"owner.sh", 0700, "Test/owner.sh"},
      {"plain.pdf", 0644, "Test/plain.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = dir.Native(std::string("in/") + c.name);
    Write(source, "#!/bin/sh\n");
    ASSERT_EQ(0, ::chmod(source.c_str(), c.mode));
    std::u16string link;
    ASSERT_EQ(1, Register(kLinkAttachedFolder, source, link));
    struct stat st{};
    ASSERT_EQ(0, ::stat(dir.Native(c.copy).c_str(), &st));
    // The copies have every execute bit cleared, yet keep owner read and write, so the database
    // can still replace or remove them.
    EXPECT_EQ(st.st_mode & 0111, 0u);
    EXPECT_EQ(st.st_mode & 0600, 0600u);
    EXPECT_EQ(Read(dir.Native(c.copy)), "#!/bin/sh\n");
    struct stat original{};
    ASSERT_EQ(0, ::stat(source.c_str(), &original));
    EXPECT_EQ(original.st_mode & 0777, c.mode);  // the source keeps its own bits
  }
  // The copied script is now a document the opener may show; a .desktop file is
  // still refused by its name.
  ScriptedLauncher launcher;
  ScriptedMessageBox boxes;
  // After the copy, app.desktop is still refused by its extension, while tool.sh, no longer
  // executable, opens as a document.
  EXPECT_EQ(-1, OpenLinkLine(nullptr, db.file, folders, u"LINK:app.desktop"));
  EXPECT_EQ(1, OpenLinkLine(nullptr, db.file, folders, u"LINK:tool.sh"));
}

}  // namespace
}  // namespace qib::testing
