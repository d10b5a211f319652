// File functions on real files in a temporary folder: path split and make, file
// status (read-only, folder, missing, wild card, hidden, FIFO), directory
// searches in sorted order, file dates in local time, free space without wrap,
// the plug-in count and renames that never replace.
#include "core/fileutil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "storage/blockfile.h"
#include "platform/text.h"
#include "tests/platform/temp_folder.h"

namespace qib {
namespace {

// Holds one SplitPath case: the input path, the expected result and the three expected outputs.
struct SplitCase {
  std::u16string path;
  int result;
  std::u16string folder, name, extension;
};

TEST(SplitPath, Parts) {
  // The extension starts at the last period of the name only. A leading period stays in the name
  // (".profile"), a period in a folder does not count ("/a.b/c"), and a trailing period gives ".".
  // An over-long folder or name gives -1 with every output empty.
  const SplitCase cases[] = {
      {u"/a/b/name.ext", 0, u"/a/b/", u"name", u".ext"},
      {u"name", 0, u"", u"name", u""},
      {u"/a/b/", 0, u"/a/b/", u"", u""},
      {u"/a/.profile", 0, u"/a/", u".profile", u""},
      {u"/a/.profile.bak", 0, u"/a/", u".profile", u".bak"},
      {u"/a/x.tar.gz", 0, u"/a/", u"x.tar", u".gz"},
      {u"/a.b/c", 0, u"/a.b/", u"c", u""},
      {u"rel/x.", 0, u"rel/", u"x", u"."},
      {u"/文献/資料.qib", 0, u"/文献/", u"資料", u".qib"},
      {u"/" + std::u16string(255, u'f') + u"/x", -1, u"", u"", u""},
      {u"/d/" + std::u16string(256, u'n'), -1, u"", u"", u""},
  };
  for (const auto& c : cases) {
    // Outputs start as "?" so each case proves that all four are written, even on -1. The drive is
    // always empty.
    std::u16string drive = u"?", folder = u"?", name = u"?", ext = u"?";
    EXPECT_EQ(SplitPath(c.path, &drive, &folder, &name, &ext), c.result) << ToUtf8(c.path);
    EXPECT_EQ(drive, u"");
    EXPECT_EQ(folder, c.folder) << ToUtf8(c.path);
    EXPECT_EQ(name, c.name) << ToUtf8(c.path);
    EXPECT_EQ(ext, c.extension) << ToUtf8(c.path);
  }
  // Null output pointers are allowed.
  EXPECT_EQ(SplitPath(u"/a/b.c", nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(MakePath, AddsSeparatorAndPeriod) {
  struct Case {
    std::u16string drive, folder, name, ext, out;
    int result;
  };
  // The result is the length of the path made, so "/a/b/name.ext" gives 13. A missing separator
  // and period are added and the drive is left out. A path that is too long gives -1 and empties
  // out.
  const Case cases[] = {
      {u"", u"/a/b", u"name", u"ext", u"/a/b/name.ext", 13},
      {u"", u"/a/b/", u"name", u".ext", u"/a/b/name.ext", 13},
      {u"", u"", u"name", u"", u"name", 4},
      {u"C:", u"/x", u"n", u"q", u"/x/n.q", 6},
      {u"", u"/", u"Qib", u"ini", u"/Qib.ini", 8},
      {u"", u"/" + std::u16string(250, u'f'), u"name", u"ext", u"", -1},
  };
  for (const auto& c : cases) {
    std::u16string out = u"old";
    EXPECT_EQ(MakePath(out, c.drive, c.folder, c.name, c.ext), c.result);
    EXPECT_EQ(out, c.out);
  }
  // Split and make give the path back.
  std::u16string folder, name, ext, out;
  ASSERT_EQ(SplitPath(u"/home/u/QibData/Mylib.qib", nullptr, &folder, &name, &ext), 0);
  MakePath(out, u"", folder, name, ext);
  EXPECT_EQ(out, u"/home/u/QibData/Mylib.qib");
}

class FileStatusTest : public ::testing::Test {
 protected:
  // Builds one entry of each kind: a file, a read-only file, a folder, a read-only folder, a
  // hidden file, a FIFO and a link to nothing.
  void SetUp() override {
    dir.Write("data.txt", "12345");
    dir.Write("ro.qib", "abc");
    chmod(dir.native().c_str(), 0755);
    chmod((dir.native() + "/ro.qib").c_str(), 0444);
    mkdir((dir.native() + "/folder").c_str(), 0755);
    mkdir((dir.native() + "/rofolder").c_str(), 0555);
    dir.Write(".hidden", "h");
    mkfifo((dir.native() + "/pipe").c_str(), 0644);
    symlink((dir.native() + "/nowhere").c_str(), (dir.native() + "/dangling").c_str());
  }
  TempFolder dir;
};

TEST_F(FileStatusTest, Table) {
  struct Case {
    std::string name;
    int mode;
    int status;
    int64_t size;
  };
  // Names match ignoring case. Wild cards are refused in mode 0 and stand for the first match in
  // mode 1. Hidden files, the FIFO and a 260-character name are unusable; a dangling link and a
  // trailing slash count as missing.
  const Case cases[] = {
      {"data.txt", 0, kFileStatusFile, 5},
      {"DATA.TXT", 0, kFileStatusFile, 5},  // found ignoring case
      {"ro.qib", 0, kFileStatusReadOnly, 3},
      {"folder", 0, kFileStatusFolder, 0},
      {"rofolder", 0, kFileStatusFolder, 0},
      {"missing.txt", 0, kFileStatusMissing, 0},
      {"*.txt", 0, kFileStatusUnusable, 0},
      {"data.t?t", 0, kFileStatusUnusable, 0},
      {"*.txt", 1, kFileStatusFile, 5},
      {"*.zzz", 1, kFileStatusMissing, 0},
      {".hidden", 0, kFileStatusUnusable, 0},
      {"pipe", 0, kFileStatusUnusable, 0},
      {"dangling", 0, kFileStatusMissing, 0},
      {"folder/", 0, kFileStatusMissing, 0},
      {std::string(260, 'L'), 0, kFileStatusUnusable, 0},
  };
  for (const auto& c : cases) {
    std::u16string path = dir.Path(c.name);
    // size starts at -7 so each case proves it is written: the file length for files, and 0 for
    // everything else.
    int64_t size = -7;
    EXPECT_EQ(GetFileStatus(path, c.mode, size), c.status) << c.name;
    EXPECT_EQ(size, c.size) << c.name;
  }
  std::u16string empty;
  int64_t size = -7;
  // An empty path is unusable and still sets size to 0.
  EXPECT_EQ(GetFileStatus(empty, 0, size), kFileStatusUnusable);
  EXPECT_EQ(size, 0);
}

TEST_F(FileStatusTest, RealNameModeReplacesOnlyTheName) {
  std::u16string path = dir.Path("DATA.TXT");
  int64_t size = 0;
  // kFileStatusRealName rewrites only the last part of the path with the name found on disk, so
  // DATA.TXT becomes data.txt and *.QIB becomes ro.qib.
  EXPECT_EQ(GetFileStatus(path, kFileStatusRealName, size), kFileStatusFile);
  EXPECT_EQ(path, dir.Path("data.txt"));
  path = dir.Path("*.QIB");
  EXPECT_EQ(GetFileStatus(path, kFileStatusRealName, size), kFileStatusReadOnly);
  EXPECT_EQ(path, dir.Path("ro.qib"));
  // Mode 0 leaves the path as given.
  path = dir.Path("DATA.TXT");
  EXPECT_EQ(GetFileStatus(path, kFileStatusExact, size), kFileStatusFile);
  EXPECT_EQ(path, dir.Path("DATA.TXT"));
}

TEST_F(FileStatusTest, BlockFileSizeField) {
  BlockFile file;
  file.path = dir.Path("data.txt");
  file.fileSize = 99;
  // The BlockFile form writes the length into fileSize, replacing 99 with 5, and writes 0 when the
  // file is missing.
  EXPECT_EQ(GetFileStatus(file, 0), kFileStatusFile);
  EXPECT_EQ(file.fileSize, 5);
  file.path = dir.Path("missing");
  EXPECT_EQ(GetFileStatus(file, 0), kFileStatusMissing);
  EXPECT_EQ(file.fileSize, 0);
}

TEST_F(FileStatusTest, RealFileName) {
  std::u16string out = u"old";
  // Returns the length of the resolved path. When nothing matches, it returns 0 and empties out.
  EXPECT_EQ(GetRealFileName(dir.Path("Data.Txt"), out), static_cast<int>(dir.Path("data.txt").size()));
  EXPECT_EQ(out, dir.Path("data.txt"));
  GetRealFileName(dir.Path("*.qib"), out);
  EXPECT_EQ(out, dir.Path("ro.qib"));
  EXPECT_EQ(GetRealFileName(dir.Path("none.*"), out), 0);
  EXPECT_EQ(out, u"");
}

// Runs a test body with the local time zone fixed to Japan (UTC+9, no DST).
class JapanTime {
 public:
  // Keeps whether TZ was set, and its value, so the destructor can restore it; tzset makes the C
  // time functions use the new zone.
  JapanTime() {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    if (had_) old_ = tz;
    setenv("TZ", "JST-9", 1);
    tzset();
  }
  // Restores or removes TZ, then calls tzset again so later tests see the old zone.
  ~JapanTime() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(FileDate, LocalTime) {
  JapanTime jst;
  // 2024-04-30 23:30 UTC is 2024-05-01 08:30 in Japan.
  const int64_t t = 1714519800;
  std::u16string out = u"x:";
  // FormatFileDate appends to out and returns the new length: "x:" plus "24/05/01" is 10.
  EXPECT_EQ(FormatFileDate(t, out), 10);
  EXPECT_EQ(out, u"x:24/05/01");
  TempFolder dir;
  std::u16string path = dir.Write("dated.txt", "d");
  // Sets both the access time and the modification time to t.
  struct timeval times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimes((dir.native() + "/dated.txt").c_str(), times), 0);
  // GetFileDateText replaces out instead of appending and returns 8. A wild-card name finds the
  // file ignoring case, and a missing file gives 0 and an empty out.
  EXPECT_EQ(GetFileDateText(path, out), 8);
  EXPECT_EQ(out, u"24/05/01");
  EXPECT_EQ(GetFileDateText(dir.Path("DATED.*"), out), 8);
  EXPECT_EQ(out, u"24/05/01");
  EXPECT_EQ(GetFileDateText(dir.Path("nothing"), out), 0);
  EXPECT_EQ(out, u"");
}

TEST(AppendTwoDigitField, Table) {
  struct Case {
    int number;
    char16_t separator;
    std::u16string out;
  };
  // Only the last two digits are kept, zero-padded, so 2024 gives 24, 123 gives 23 and 5 gives 05.
  // A 0 separator adds nothing. The result is the length of out.
  const Case cases[] = {{2024, u'/', u"24/"}, {5, u':', u"05:"}, {7, u'-', u"07"}, {123, 0, u"23"}, {0, u'/', u"00/"}};
  for (const auto& c : cases) {
    std::u16string out = u"[";
    EXPECT_EQ(AppendTwoDigitField(out, c.number, c.separator), static_cast<int>(c.out.size() + 1));
    EXPECT_EQ(out, u"[" + c.out);
  }
}

class DirectorySearchTest : public ::testing::Test {
 protected:
  // Mixed-case files and folders, a dot file and a read-only file, used for the sort-order and
  // attribute checks.
  void SetUp() override {
    dir.Write("b.txt", "bb");
    dir.Write("A.txt", "a");
    dir.Write("c.dat", "ccc");
    dir.Write(".dot", "");
    mkdir((dir.native() + "/sub").c_str(), 0755);
    mkdir((dir.native() + "/Zed").c_str(), 0755);
    mkdir((dir.native() + "/empty").c_str(), 0755);
    chmod((dir.native() + "/c.dat").c_str(), 0444);
  }
  struct Seen {
    std::u16string name;
    uint32_t attributes;
    int size;
    bool operator==(const Seen&) const = default;
  };
  // Runs one whole search. The first call gives the pattern and later calls pass an empty pattern
  // to continue. Each result is the entry's size, a negative result ends the loop, and the search
  // must be closed afterwards.
  std::vector<Seen> All(const std::string& pattern) {
    std::vector<Seen> seen;
    DirectorySearch search;
    std::u16string name;
    uint32_t attributes = 0;
    for (int r = FindNextFileEntry(search, dir.Path(pattern), &name, &attributes); r >= 0;
         r = FindNextFileEntry(search, u"", &name, &attributes)) {
      seen.push_back({name, attributes, r});
    }
    EXPECT_FALSE(search.IsOpen());
    return seen;
  }
  TempFolder dir;
};

TEST_F(DirectorySearchTest, SortedEntriesWithAttributes) {
  const uint32_t dirA = kFileAttributeDirectory, normal = kFileAttributeNormal;
  // "." and ".." come first, then the names sorted ignoring case (A, b, c, empty, sub, Zed).
  // Folders report size 0, the dot file is hidden and c.dat is read-only.
  std::vector<Seen> want = {
      {u".", dirA, 0},        {u"..", dirA, 0},   {u".dot", kFileAttributeHidden, 0},
      {u"A.txt", normal, 1},  {u"b.txt", normal, 2},
      {u"c.dat", kFileAttributeReadOnly, 3},       {u"empty", dirA, 0},
      {u"sub", dirA, 0},      {u"Zed", dirA, 0},
  };
  EXPECT_EQ(All("*"), want);
  std::vector<Seen> txt = {{u"A.txt", normal, 1}, {u"b.txt", normal, 2}};
  // Patterns also match ignoring case, and ? stands for one character.
  EXPECT_EQ(All("*.TXT"), txt);
  EXPECT_EQ(All("?.txt"), txt);
  EXPECT_TRUE(All("*.none").empty());
  // A missing folder yields no entries.
  EXPECT_TRUE(All("nofolder/*").empty());
  std::vector<Seen> one = {{u"b.txt", normal, 2}};
  EXPECT_EQ(All("B.TXT"), one);
}

TEST_F(DirectorySearchTest, CloseAndEnd) {
  DirectorySearch search;
  std::u16string name;
  uint32_t attributes = 0;
  EXPECT_EQ(FindNextFileEntry(search, dir.Path("*.txt"), &name, &attributes), 1);
  EXPECT_EQ(name, u"A.txt");
  EXPECT_TRUE(search.IsOpen());
  EXPECT_EQ(FindNextFileEntry(search, u"", nullptr, nullptr), 0);  // closes
  EXPECT_FALSE(search.IsOpen());
  // Once the search is closed, continuing it gives -1.
  EXPECT_EQ(FindNextFileEntry(search, u"", &name, &attributes), -1);
  // The size alone: the first entry's size, then the search is closed.
  EXPECT_EQ(FindNextFileEntry(search, dir.Path("c.dat"), nullptr, nullptr), 3);
  EXPECT_EQ(FindNextFileEntry(search, u"", nullptr, nullptr), 0);
}

TEST_F(DirectorySearchTest, Subfolders) {
  DirectorySearch search;
  std::u16string name;
  std::vector<std::u16string> seen;
  // Only subfolders come back, one per call with result 1, in the same case-ignoring order.
  for (int r = FindNextSubfolder(search, dir.Path("*"), &name); r == 1; r = FindNextSubfolder(search, u"", &name)) {
    seen.push_back(name);
  }
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"empty", u"sub", u"Zed"}));
  EXPECT_EQ(FindNextSubfolder(search, u"", &name), 0);
  // The result is 0 when the pattern matches only dot entries or files, and -1 when it matches
  // nothing or the folder is missing.
  EXPECT_EQ(FindNextSubfolder(search, dir.Path("empty/*"), &name), 0);  // only "." and ".."
  EXPECT_EQ(FindNextSubfolder(search, dir.Path("*.txt"), &name), 0);
  EXPECT_EQ(FindNextSubfolder(search, dir.Path("zz*"), &name), -1);
  EXPECT_EQ(FindNextSubfolder(search, dir.Path("nofolder/*"), &name), -1);
  // Only exactly "." and ".." count as dot folder entries.
  EXPECT_TRUE(IsDotFolderEntry(u"."));
  EXPECT_TRUE(IsDotFolderEntry(u".."));
  EXPECT_FALSE(IsDotFolderEntry(u"..."));
  EXPECT_FALSE(IsDotFolderEntry(u".dot"));
}

TEST(GetFolderOfPath, Table) {
  struct Case {
    std::u16string path;
    int result;
    std::u16string path_after, output;
  };
  // A trailing slash is removed from path in place. out gets the parent: "/" for a top-level entry
  // and "" for a bare name. "/" and "" give -1 and empty both path and out.
  const Case cases[] = {
      {u"/a/b/c", 1, u"/a/b/c", u"/a/b"},
      {u"/a/b/c/", 1, u"/a/b/c", u"/a/b"},
      {u"/a", 1, u"/a", u"/"},
      {u"a", 1, u"a", u""},
      {u"/", -1, u"", u""},
      {u"", -1, u"", u""},
  };
  for (const auto& c : cases) {
    std::u16string path = c.path, out = u"old";
    EXPECT_EQ(GetFolderOfPath(path, out), c.result) << ToUtf8(c.path);
    EXPECT_EQ(path, c.path_after) << ToUtf8(c.path);
    EXPECT_EQ(out, c.output) << ToUtf8(c.path);
  }
}

// Installs a disk-space hook that reports units and unit_bytes and records the folder asked about;
// the destructor removes the hook.
class DiskSpaceScript {
 public:
  DiskSpaceScript(uint64_t units, uint64_t unit_bytes, bool fail = false) {
    SetDiskSpaceHook([=, this](const std::string& folder, uint64_t& u, uint64_t& b) {
      asked = folder;
      u = units;
      b = unit_bytes;
      return fail ? kFileError : kFileOk;
    });
  }
  ~DiskSpaceScript() { SetDiskSpaceHook(nullptr); }
  std::string asked;
};

TEST(FreeDiskSpace, KilobytesWithoutWrap) {
  TempFolder dir;
  std::u16string target = dir.Path("new/deeper/file.qib");  // not there yet: its nearest folder counts
  {
    DiskSpaceScript script(1000000, 4096);
    // 1,000,000 units of 4096 bytes are 4,096,000,000 bytes, which is 4,000,000 KB. CheckDiskSpace
    // passes for needs up to that amount and fails for one more.
    EXPECT_EQ(GetFreeDiskSpaceKb(target), 4000000);
    // The target does not exist yet, so the query goes to its nearest existing folder, dir itself.
    EXPECT_EQ(script.asked, dir.native());
    EXPECT_EQ(CheckDiskSpace(target, 4000000), 0);
    EXPECT_EQ(CheckDiskSpace(target, 4000001), -1);
  }
  {
    DiskSpaceScript script(1000000000, 4096);  // about 3.7 TiB
    // 4,000,000,000 KB is beyond the range of a signed 32-bit int, yet it must come back whole.
    EXPECT_EQ(GetFreeDiskSpaceKb(target), 4000000000LL);
    EXPECT_EQ(CheckDiskSpace(target, 3000000000LL), 0);
  }
  {
    DiskSpaceScript script(UINT64_MAX, 1ULL << 40);
    // The product of these values overflows 64 bits, and the result is clamped to INT64_MAX.
    EXPECT_EQ(GetFreeDiskSpaceKb(target), INT64_MAX);
  }
  {
    DiskSpaceScript script(0, 0, true);
    // A failing hook gives -1, and CheckDiskSpace then fails even for 0 KB.
    EXPECT_EQ(GetFreeDiskSpaceKb(target), -1);
    EXPECT_EQ(CheckDiskSpace(target, 0), -1);
  }
  // With no hook left, the real free space is read, both for the folder and for an empty path.
  EXPECT_GT(GetFreeDiskSpaceKb(dir.Path()), 0);
  EXPECT_GT(GetFreeDiskSpaceKb(u""), 0);
}

TEST(CountPluginDlls, LibrariesInTheSubfolder) {
  TempFolder dir;
  mkdir((dir.native() + "/Import").c_str(), 0755);
  dir.Write("Import/a.so", "");
  dir.Write("Import/B.SO", "");
  dir.Write("Import/c.txt", "");
  dir.Write("Import/d.so.1", "");
  // Only files ending in .so, ignoring case, are counted: a.so and B.SO, not c.txt or d.so.1. A
  // missing subfolder counts 0.
  EXPECT_EQ(CountPluginDllsIn(dir.Path(), u"Import"), 2);
  EXPECT_EQ(CountPluginDllsIn(dir.Path(), u"Export"), 0);
  EXPECT_EQ(CountPluginDlls(u"NoSuchFamilyFolder"), 0);
}

TEST(RenameFile, NeverReplaces) {
  TempFolder dir;
  std::u16string a = dir.Write("a.txt", "A"), b = dir.Write("b.txt", "B");
  // Renaming onto an existing file fails and leaves b's content as it was. Renaming to a new name
  // moves the file, and a missing source fails.
  EXPECT_EQ(RenameFile(a, b), -1);
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(b, bytes), kFileOk);
  EXPECT_EQ(bytes, "B");
  EXPECT_EQ(RenameFile(a, dir.Path("c.txt")), 0);
  EXPECT_FALSE(PathExists(a));
  EXPECT_EQ(RenameFile(dir.Path("missing"), dir.Path("d.txt")), -1);
}

}  // namespace
}  // namespace qib
