// The file layer on real files: the sharing modes, the case-insensitive
// fallback (ambiguous names included), the 259-unit path limit, FIFOs and
// folders refused, atomic writes that keep the old file on failure, and the
// name matcher of directory searches.
#include "platform/file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/temp_folder.h"

namespace qib {
namespace {

TEST(FileSharing, ShareReadTurnsOtherWritersAway) {
  TempFolder dir;
  std::u16string path = dir.Write("db.qib", "header");
  File first;
  ASSERT_EQ(first.Open(path, FileOpen::kReadWrite, FileShare::kRead), kFileOk);
  File second;
  EXPECT_EQ(second.Open(path, FileOpen::kReadWrite, FileShare::kRead), kFileShareViolation);
  EXPECT_EQ(second.Open(path, FileOpen::kReadWrite, FileShare::kReadWrite), kFileShareViolation);
  EXPECT_EQ(second.Open(path, FileOpen::kCreateAlways, FileShare::kReadWrite), kFileShareViolation);
  // The file was not truncated by the refused open.
  EXPECT_EQ(first.Size(), 6);
  // Readers still get in, as the read-only fallback needs.
  ASSERT_EQ(second.Open(path, FileOpen::kRead), kFileOk);
  EXPECT_FALSE(second.Writable());
  char buf[6];
  EXPECT_EQ(second.ReadAt(0, buf, 6), 6);
  first.Close();
  // Once the first lets go, a writer gets in.
  EXPECT_EQ(second.Open(path, FileOpen::kReadWrite, FileShare::kRead), kFileOk);
  EXPECT_TRUE(second.Writable());
}

TEST(FileSharing, MovedFileKeepsItsLock) {
  TempFolder dir;
  std::u16string path = dir.Write("db.qib", "x");
  File first;
  ASSERT_EQ(first.Open(path, FileOpen::kReadWrite, FileShare::kRead), kFileOk);
  File moved = std::move(first);
  EXPECT_FALSE(first.IsOpen());
  File other;
  EXPECT_EQ(other.Open(path, FileOpen::kReadWrite, FileShare::kRead), kFileShareViolation);
  moved.Close();
  EXPECT_EQ(other.Open(path, FileOpen::kReadWrite, FileShare::kRead), kFileOk);
}

TEST(ResolvePath, CaseInsensitiveFallback) {
  TempFolder dir;
  dir.Write("Data.txt", "d");
  dir.Write("x.txt", "lower");
  // Written through the file layer, "X.txt" would land on "x.txt", its unique case-insensitive match.
  ASSERT_TRUE(std::ofstream(dir.native() + "/X.txt") << "upper");
  dir.Write("\xc3\x89t\xc3\xa9.txt", "accent");  // Été.txt
  struct Case {
    std::string asked;
    std::string resolved;  // the name the disk has ("" when none is used)
  };
  const Case cases[] = {
      {"Data.txt", "Data.txt"},
      {"DATA.TXT", "Data.txt"},
      {"data.txt", "Data.txt"},
      {"x.txt", "x.txt"},      // exact wins over the other spelling
      {"X.txt", "X.txt"},
      {"x.TXT", ""},           // two candidates: none is guessed
      {"\xc3\xa9t\xc3\xa9.TXT", "\xc3\x89t\xc3\xa9.txt"},
      {"missing.txt", ""},
  };
  for (const auto& c : cases) {
    std::string native;
    ASSERT_EQ(ResolvePath(dir.Path(c.asked), native), kFileOk) << c.asked;
    if (c.resolved.empty()) {
      EXPECT_EQ(native, dir.native() + "/" + c.asked);
      File f;
      EXPECT_EQ(f.Open(dir.Path(c.asked), FileOpen::kRead), kFileNotFound) << c.asked;
    } else {
      EXPECT_EQ(native, dir.native() + "/" + c.resolved) << c.asked;
    }
  }
  std::string bytes;
  ASSERT_EQ(WriteFileAtomic(dir.Path("DATA.txt"), "D"), kFileOk);  // lands on Data.txt
  ASSERT_EQ(ReadWholeFile(dir.Path("Data.txt"), bytes), kFileOk);
  EXPECT_EQ(bytes, "D");
  DirectoryEntry entry;
  ASSERT_EQ(LookupFile(dir.Path("DATA.TXT"), entry), kFileOk);
  EXPECT_EQ(entry.name, u"Data.txt");
  EXPECT_EQ(entry.info.size, 1);
  EXPECT_EQ(LookupFile(dir.Path("x.TXT"), entry), kFileNotFound);
}

TEST(ResolvePath, LongPathsRefused) {
  TempFolder dir;
  std::u16string base = dir.Path() + u"/";
  std::u16string at_limit = base + std::u16string(kMaxPathUnits - base.size(), u'a');
  std::u16string over = at_limit + u"b";
  ASSERT_EQ(at_limit.size(), kMaxPathUnits);
  std::string native;
  EXPECT_EQ(ResolvePath(at_limit, native), kFileOk);
  EXPECT_EQ(ResolvePath(over, native), kFilePathTooLong);
  EXPECT_TRUE(native.empty());
  File f;
  EXPECT_EQ(f.Open(over, FileOpen::kCreateAlways), kFilePathTooLong);
  FileInfo info;
  EXPECT_EQ(GetFileInfo(over, info), kFilePathTooLong);
  EXPECT_EQ(WriteFileAtomic(over, "x"), kFilePathTooLong);
  EXPECT_EQ(MakeDirectory(over), kFilePathTooLong);
  EXPECT_EQ(NativePath(over), "");
}

TEST(FileOpen, OnlyRegularFiles) {
  TempFolder dir;
  std::string fifo = dir.native() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  File f;
  // Neither blocks waiting for a writer nor opens.
  EXPECT_EQ(f.Open(dir.Path("pipe"), FileOpen::kRead), kFileNotFound);
  EXPECT_EQ(f.Open(dir.Path("pipe"), FileOpen::kReadWrite), kFileNotFound);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Open(dir.Path(), FileOpen::kRead), kFileError);
  EXPECT_EQ(f.Open(dir.Path("none"), FileOpen::kRead), kFileNotFound);
  EXPECT_EQ(f.Open(dir.Path("new"), FileOpen::kCreateNew), kFileOk);
  f.Close();
  EXPECT_EQ(f.Open(dir.Path("new"), FileOpen::kCreateNew), kFileExists);
}

TEST(FileInfo, ReadOnlyAndHidden) {
  TempFolder dir;
  dir.Write("ro.txt", "r");
  dir.Write(".hid", "h");
  chmod((dir.native() + "/ro.txt").c_str(), 0444);
  FileInfo info;
  ASSERT_EQ(GetFileInfo(dir.Path("ro.txt"), info), kFileOk);
  EXPECT_TRUE(info.read_only);  // also for root, who could write it
  EXPECT_TRUE(info.is_regular);
  EXPECT_FALSE(info.hidden);
  ASSERT_EQ(GetFileInfo(dir.Path(".hid"), info), kFileOk);
  EXPECT_FALSE(info.read_only);
  EXPECT_TRUE(info.hidden);
  ASSERT_EQ(GetFileInfo(dir.Path(), info), kFileOk);
  EXPECT_TRUE(info.is_directory);
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ListDirectory(dir.Path(), entries), kFileOk);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, u".hid");
  EXPECT_TRUE(entries[0].info.hidden);
  EXPECT_TRUE(entries[1].info.read_only);
}

// Lowers the largest file this process may write, so that writes fail part way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lower = old_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

TEST(WriteFileAtomic, FailedWriteKeepsTheOldFile) {
  TempFolder dir;
  std::u16string path = dir.Write("Qib.ini", "old contents");
  chmod((dir.native() + "/Qib.ini").c_str(), 0600);
  {
    FileSizeLimit limit(64);
    EXPECT_EQ(WriteFileAtomic(path, std::string(4096, 'n')), kFileError);
  }
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(path, bytes), kFileOk);
  EXPECT_EQ(bytes, "old contents");
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ListDirectory(dir.Path(), entries), kFileOk);
  ASSERT_EQ(entries.size(), 1u) << "temporary file left behind";
  // A write that succeeds replaces the contents and keeps the permissions.
  EXPECT_EQ(WriteFileAtomic(path, "new"), kFileOk);
  ASSERT_EQ(ReadWholeFile(path, bytes), kFileOk);
  EXPECT_EQ(bytes, "new");
  FileInfo info;
  ASSERT_EQ(GetFileInfo(path, info), kFileOk);
  EXPECT_EQ(info.mode, 0600u);
}

TEST(RenameNoReplace, ExistingTargetRefused) {
  TempFolder dir;
  std::u16string a = dir.Write("a", "A"), b = dir.Write("b", "B");
  EXPECT_EQ(RenameNoReplace(a, b), kFileExists);
  EXPECT_TRUE(PathExists(a));
  EXPECT_EQ(RenameNoReplace(a, dir.Path("c")), kFileOk);
  EXPECT_EQ(RenameNoReplace(dir.Path("zz"), dir.Path("d")), kFileNotFound);
}

TEST(FileTransfers, PositionedAndSequential) {
  TempFolder dir;
  File f;
  ASSERT_EQ(f.Open(dir.Path("t.bin"), FileOpen::kCreateAlways), kFileOk);
  EXPECT_EQ(f.Write("abcdef", 6), 6);
  EXPECT_EQ(f.WriteAt(10, "z", 1), 1);
  EXPECT_EQ(f.Size(), 11);
  EXPECT_EQ(f.Seek(2, SEEK_SET), 2);
  char buf[4] = {};
  EXPECT_EQ(f.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "cde");
  EXPECT_EQ(f.Tell(), 5);
  EXPECT_EQ(f.Seek(-1, SEEK_END), 10);
  EXPECT_EQ(f.Seek(-20, SEEK_CUR), -1);
  EXPECT_EQ(f.ReadAt(20, buf, 4), 0);
  EXPECT_EQ(f.Truncate(3), kFileOk);
  EXPECT_EQ(f.Size(), 3);
  EXPECT_EQ(f.Flush(), kFileOk);
  File r;
  ASSERT_EQ(r.Open(dir.Path("t.bin"), FileOpen::kRead), kFileOk);
  EXPECT_EQ(r.WriteAt(0, "x", 1), -1);
}

TEST(MatchFileName, WildCards) {
  struct Case {
    std::u16string pattern, name;
    bool match;
  };
  const Case cases[] = {
      {u"*.so", u"Litgrab.so", true},  {u"*.so", u"LITGRAB.SO", true}, {u"*.so", u"a.so.1", false},
      {u"*", u"anything", true},       {u"*.*", u"noext", true},        {u"?.txt", u"a.txt", true},
      {u"?.txt", u"ab.txt", false},    {u"a*b*c", u"aXbYc", true},      {u"a*b*c", u"aXbY", false},
      {u"*.qib", u"文献.QIB", true},   {u"ÉTÉ*", u"été.txt", true},     {u"", u"", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchFileName(c.pattern, c.name), c.match) << ToUtf8(c.pattern) << " ~ " << ToUtf8(c.name);
  }
}

TEST(FreeDiskSpaceBytes, SystemAndScripted) {
  TempFolder dir;
  EXPECT_GT(FreeDiskSpaceBytes(dir.Path("not/yet/there")), 0);
  SetDiskSpaceHook([](const std::string&, uint64_t& units, uint64_t& bytes) {
    units = 3;
    bytes = 4096;
    return kFileOk;
  });
  EXPECT_EQ(FreeDiskSpaceBytes(dir.Path()), 12288);
  SetDiskSpaceHook(nullptr);
}


// Scattered writes: whatever path the file layer takes (one mapped copy for a
// locked writer, separate writes otherwise), the file ends up with the bytes and
// the size a run of WriteAt calls gives, and a failure names the first piece that
// did not reach the file.
struct PieceCase {
  const char* name;
  FileShare share;
};
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

class WritePiecesTest : public ::testing::TestWithParam<PieceCase> {};

// The pieces point into `texts`, which must outlive them.
std::vector<WritePiece> ScatteredPieces(const std::vector<std::string>& texts, const std::vector<int64_t>& offsets) {
  std::vector<WritePiece> pieces;
  for (size_t i = 0; i < texts.size(); ++i) pieces.push_back(WritePiece{offsets[i], texts[i].data(), texts[i].size()});
  return pieces;
}

TEST_P(WritePiecesTest, SameBytesAsSeparateWrites) {
  TempFolder dir;
  const std::string start(5000, 'a');
  std::u16string mine = dir.Write("mine.bin", start);
  std::u16string theirs = dir.Write("theirs.bin", start);
  // In place, overlapping (the later one wins), far past the end (a hole of zeros
  // before it), and one crossing a page boundary.
  const std::vector<std::string> texts = {"header", std::string(710, 'x'), "yy", std::string(300, 'z'),
                                          std::string(9000, 'p')};
  const std::vector<int64_t> offsets = {0, 700, 705, 200000, 4000};
  const std::vector<WritePiece> pieces = ScatteredPieces(texts, offsets);
  File file;
  ASSERT_EQ(file.Open(mine, FileOpen::kReadWrite, GetParam().share), kFileOk);
  EXPECT_EQ(file.WritePieces(pieces.data(), pieces.size()), pieces.size());
  // The file's size follows at once, and a second run over the grown file too.
  EXPECT_EQ(file.Size(), 200300);
  const std::vector<std::string> againTexts = {"second", "tail"};
  const std::vector<WritePiece> again = ScatteredPieces(againTexts, {100, 200300});
  EXPECT_EQ(file.WritePieces(again.data(), again.size()), again.size());
  file.Close();

  File plain;
  ASSERT_EQ(plain.Open(theirs, FileOpen::kReadWrite), kFileOk);
  for (const auto* run : {&pieces, &again})
    for (const WritePiece& p : *run) ASSERT_EQ(plain.WriteAt(p.offset, p.data, p.size), static_cast<int64_t>(p.size));
  plain.Close();
  std::string a, b;
  ASSERT_EQ(ReadWholeFile(mine, a), kFileOk);
  ASSERT_EQ(ReadWholeFile(theirs, b), kFileOk);
  EXPECT_EQ(a.size(), 200304u);
  EXPECT_TRUE(a == b);
}

TEST_P(WritePiecesTest, StopsAtTheFirstPieceThatCannotBeWritten) {
  TempFolder dir;
  std::u16string path = dir.Write("db.bin", std::string(4096, 'a'));
  File file;
  ASSERT_EQ(file.Open(path, FileOpen::kReadWrite, GetParam().share), kFileOk);
  const std::vector<std::string> texts = {"one", "two", "three", "four"};
  const std::vector<WritePiece> pieces = ScatteredPieces(texts, {10, 20, 100000, 30});
  {
    FileSizeLimit limit(8192);
    EXPECT_EQ(file.WritePieces(pieces.data(), pieces.size()), 2u);
  }
  file.Close();
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(path, bytes), kFileOk);
  EXPECT_EQ(bytes.size(), 4096u);
  EXPECT_EQ(bytes.substr(10, 3), "one");
  EXPECT_EQ(bytes.substr(20, 3), "two");
  EXPECT_EQ(bytes.substr(30, 4), "aaaa") << "a piece after the failed one was written";
}

// New blocks laid end to end past the end of the file, between pieces inside it:
// the bytes of separate writes, and a limit met inside the third block leaves the
// first two whole, the third cut where the limit falls, and nothing after it.
TEST_P(WritePiecesTest, PiecesEndToEndPastTheEnd) {
  TempFolder dir;
  std::u16string path = dir.Write("db.bin", std::string(4000, 'a'));
  File file;
  ASSERT_EQ(file.Open(path, FileOpen::kReadWrite, GetParam().share), kFileOk);
  const std::vector<std::string> texts = {"in", std::string(710, 'b'), std::string(710, 'c'), std::string(710, 'd'),
                                          "head", std::string(710, 'e')};
  const std::vector<WritePiece> pieces = ScatteredPieces(texts, {7, 4000, 4710, 5420, 0, 6130});
  {
    FileSizeLimit limit(5000);
    EXPECT_EQ(file.WritePieces(pieces.data(), pieces.size()), 2u);
  }
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(path, bytes), kFileOk);
  EXPECT_EQ(bytes, "aaaaaaaina" + std::string(4000 - 10, 'a') + std::string(710, 'b') + std::string(290, 'c'));

  // Written again without the limit: the bytes and size of one WriteAt per piece.
  EXPECT_EQ(file.WritePieces(pieces.data(), pieces.size()), pieces.size());
  EXPECT_EQ(file.Size(), 6840);
  file.Close();
  ASSERT_EQ(ReadWholeFile(path, bytes), kFileOk);
  EXPECT_EQ(bytes, "headaaaina" + std::string(4000 - 10, 'a') + std::string(710, 'b') + std::string(710, 'c') +
                       std::string(710, 'd') + std::string(710, 'e'));
}

// A long run inside the file: more bytes than one system call takes through the
// mapping, pieces inside one page and across page ends, in no order of offset,
// one over another; the bytes of one WriteAt per piece.
TEST_P(WritePiecesTest, LongRunInsideTheFile) {
  TempFolder dir;
  const std::string start(1 << 20, 'a');
  std::u16string mine = dir.Write("mine.bin", start);
  std::u16string theirs = dir.Write("theirs.bin", start);
  std::vector<std::string> texts;
  std::vector<int64_t> offsets;
  for (int i = 0; i < 500; ++i) {
    const size_t size = i % 7 == 0 ? 3000 : 710;
    texts.push_back(std::string(size, static_cast<char>('A' + i % 26)));
    offsets.push_back(static_cast<int64_t>((i * 7919) % 1400) * 710 + (i % 5 == 0 ? 3800 : 6));
  }
  const std::vector<WritePiece> pieces = ScatteredPieces(texts, offsets);
  File file;
  ASSERT_EQ(file.Open(mine, FileOpen::kReadWrite, GetParam().share), kFileOk);
  EXPECT_EQ(file.WritePieces(pieces.data(), pieces.size()), pieces.size());
  file.Close();
  File plain;
  ASSERT_EQ(plain.Open(theirs, FileOpen::kReadWrite), kFileOk);
  for (const WritePiece& p : pieces) ASSERT_EQ(plain.WriteAt(p.offset, p.data, p.size), static_cast<int64_t>(p.size));
  plain.Close();
  std::string a, b;
  ASSERT_EQ(ReadWholeFile(mine, a), kFileOk);
  ASSERT_EQ(ReadWholeFile(theirs, b), kFileOk);
  EXPECT_EQ(a.size(), start.size());
  EXPECT_TRUE(a == b);
}

INSTANTIATE_TEST_SUITE_P(Sharing, WritePiecesTest,
                         ::testing::Values(PieceCase{"LockedWriter", FileShare::kRead},
                                           PieceCase{"SharedWriter", FileShare::kReadWrite}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WritePieces, RefusedWithoutWriteAccess) {
  TempFolder dir;
  std::u16string path = dir.Write("db.bin", "abcdef");
  File file;
  ASSERT_EQ(file.Open(path, FileOpen::kRead), kFileOk);
  const std::vector<std::string> texts = {"x", "y"};
  const std::vector<WritePiece> pieces = ScatteredPieces(texts, {0, 1});
  EXPECT_EQ(file.WritePieces(pieces.data(), pieces.size()), 0u);
  const std::vector<WritePiece> negative = ScatteredPieces(texts, {0, -1});
  File writer;
  file.Close();
  ASSERT_EQ(writer.Open(path, FileOpen::kReadWrite, FileShare::kRead), kFileOk);
  // The piece before a bad position is written; the bad one is refused.
  EXPECT_EQ(writer.WritePieces(negative.data(), negative.size()), 1u);
}

// A child forked while the file is open and already written through its mapping
// writes into the same file, not into the parent.
TEST(WritePieces, ForkedChildWritesTheFile) {
  TempFolder dir;
  std::u16string path = dir.Write("db.bin", std::string(8192, 'a'));
  File file;
  ASSERT_EQ(file.Open(path, FileOpen::kReadWrite, FileShare::kRead), kFileOk);
  const std::vector<std::string> parentTexts = {"parent", "again"};
  const std::vector<WritePiece> first = ScatteredPieces(parentTexts, {0, 5000});
  ASSERT_EQ(file.WritePieces(first.data(), first.size()), 2u);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::vector<std::string> childTexts = {"child", "kid"};
    const std::vector<WritePiece> mine = ScatteredPieces(childTexts, {100, 6000});
    _exit(file.WritePieces(mine.data(), mine.size()) == 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  char buf[5] = {};
  ASSERT_EQ(file.ReadAt(100, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "child");
  ASSERT_EQ(file.ReadAt(6000, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "kid");
  // The parent's own mapped writes go on after the child is gone.
  const std::vector<std::string> laterTexts = {"later", "last"};
  const std::vector<WritePiece> later = ScatteredPieces(laterTexts, {200, 7000});
  ASSERT_EQ(file.WritePieces(later.data(), later.size()), 2u);
  ASSERT_EQ(file.ReadAt(200, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "later");
  ASSERT_EQ(file.ReadAt(7000, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "last");
}

}  // namespace
}  // namespace qib
