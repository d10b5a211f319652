// The ini store: its read rules, integer parsing, byte-exact writes in
// UTF-16LE and CP932 files, quoting of values the read rules would change, and
// two processes writing one file at once.
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"
#include "platform/text.h"
#include "tests/settings/settings_test_util.h"

namespace qib {
namespace {

// The settings-file fixture, with the file under the name these tests use.
class ProfileTest : public testing::SettingsFileTest {
 protected:
  // The base SetUp runs first so that ini_ is set before it is copied; every profile call in these
  // tests takes path_.
  void SetUp() override {
    testing::SettingsFileTest::SetUp();
    path_ = ini_;
  }
  // Writes the bytes to the file exactly as given, with no encoding or byte order mark added, so
  // each test controls the file's encoding.
  void Put(const std::string& bytes) const { PutBytes(bytes); }

  std::u16string path_;
};

TEST_F(ProfileTest, MissingAndEmptyFilesGiveDefaultsAndAreNotCreated) {
  std::u16string out;
  // The default "dflt  " loses its two trailing blanks, so 4 characters are returned, well under
  // the buffer size of 20.
  EXPECT_EQ(GetProfileString(u"S", u"K", u"dflt  ", out, 20, path_), 4);
  EXPECT_EQ(out, u"dflt");  // trailing blanks of the default dropped
  EXPECT_EQ(GetProfileInt(u"S", u"K", -15, path_), -15);
  // Reading with defaults must not create the file.
  EXPECT_FALSE(Exists());
  Put("");
  EXPECT_EQ(GetProfileInt(u"S", u"K", 7, path_), 7);
  // Reading an empty file leaves it empty.
  EXPECT_EQ(Bytes(), "");
}

TEST_F(ProfileTest, ReadRules) {
  // An ANSI (CP932) file with CRLF line ends, except the last line, which ends with LF only.
  Put(EncodeAnsi(
      u"top=before any section\r\n"
      u";comment=no\r\n"
      u"[Sec]\r\n"
      u"  Name  =  value with blanks  \r\n"
      u"name=second, not used\r\n"
      u"quoted=\"  kept  \"\r\n"
      u"single='x'\r\n"
      u"mixed=\"x'\r\n"
      u"empty=\r\n"
      u"long=abcdefghij\r\n"
      u"[sec]\r\n"
      u"other=from the second Sec\r\n"
      u"[日本]\r\n"
      u"鍵=値\n"));
  ProfileReader r(path_);
  // Section and key names match without case, blanks around the key and value are trimmed, and the
  // first "name" wins over the later duplicate.
  EXPECT_EQ(r.GetString(u"SEC", u"NAME", u"d", 100), u"value with blanks");
  // A matching pair of double quotes is stripped and the blanks inside it are kept.
  EXPECT_EQ(r.GetString(u"Sec", u"quoted", u"d", 100), u"  kept  ");
  EXPECT_EQ(r.GetString(u"Sec", u"single", u"d", 100), u"x");
  // Quotes that do not pair up are kept as part of the value.
  EXPECT_EQ(r.GetString(u"Sec", u"mixed", u"d", 100), u"\"x'");
  EXPECT_EQ(r.GetString(u"Sec", u"empty", u"d", 100), u"");
  // A size of 5 yields 4 characters: one slot is kept back, as for a terminator, so a size of 0
  // yields nothing.
  EXPECT_EQ(r.GetString(u"Sec", u"long", u"d", 5), u"abcd");
  EXPECT_EQ(r.GetString(u"Sec", u"long", u"d", 0), u"");
  // A line starting with ';' is a comment, so its key is never found.
  EXPECT_EQ(r.GetString(u"Sec", u";comment", u"d", 100), u"d");
  // Keys above the first section header cannot be reached, even with an empty section name.
  EXPECT_EQ(r.GetString(u"", u"top", u"d", 100), u"d");
  // A second header for the same section, in other case, continues it.
  EXPECT_EQ(r.GetString(u"Sec", u"other", u"d", 100), u"from the second Sec");
  EXPECT_EQ(r.GetString(u"日本", u"鍵", u"d", 100), u"値");
  EXPECT_TRUE(r.HasKey(u"sec", u"empty"));
  EXPECT_FALSE(r.HasKey(u"sec", u"nothing"));
}

TEST_F(ProfileTest, IntegerRules) {
  struct Case {
    std::u16string value;
    int expected;
  };
  // "4294967297" is 2^32 + 1 and wraps to 1; "0x10" stops at the 'x' and gives 0; "- 3" gives 0
  // because the sign must touch the digits; an empty value gives the default, 99.
  const Case cases[] = {{u"  -15", -15}, {u"+7", 7},           {u"12abc", 12},       {u"abc", 0},
                        {u"\"5\"", 5},   {u"- 3", 0},          {u"4294967297", 1},   {u"-2147483648", INT32_MIN},
                        {u"0x10", 0},    {u"", 99}};
  std::u16string text = u"[S]\r\n";
  // Builds keys k0, k1 and so on, one per case, in a UTF-16 file.
  for (size_t i = 0; i < std::size(cases); ++i) text += u"k" + FromUtf8(std::to_string(i)) + u"=" + cases[i].value + u"\r\n";
  Put(Utf16(text));
  ProfileReader r(path_);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(r.GetInt(u"S", u"k" + FromUtf8(std::to_string(i)), 99), cases[i].expected) << i;
  }
  EXPECT_EQ(r.GetInt(u"S", u"missing", 99), 99);
}

TEST_F(ProfileTest, NewFileIsUtf16WithByteOrderMark) {
  ASSERT_EQ(WriteProfileString(u"Sec", u"Key", u"値", path_), kProfileOk);
  // A file that does not exist yet is written as UTF-16 with CRLF line ends.
  EXPECT_EQ(Bytes(), Utf16(u"[Sec]\r\nKey=値\r\n"));
}

TEST_F(ProfileTest, EmptyFileStaysAnsi) {
  Put("");
  ProfileWriter w(path_);
  w.SetInt(u"DiplayOption", u"FontHeight", -12);
  w.Set(u"DiplayOption", u"FontFaceName", u"ＭＳ ゴシック");
  ASSERT_EQ(w.Commit(), kProfileOk);
  // An existing empty file has no byte order mark, so it is written in ANSI.
  EXPECT_EQ(Bytes(), "[DiplayOption]\r\nFontHeight=-12\r\nFontFaceName=" + EncodeAnsi(u"ＭＳ ゴシック") + "\r\n");
}

TEST_F(ProfileTest, Utf16WritesKeepEveryOtherLine) {
  const std::u16string before =
      u";comment line\r\n"
      u"[diplayoption]\n"
      u"toolbar=0\r\n"
      u"  keep = this   \r\n"
      u"\r\n"
      u"[ExtraGroup]\r\n"
      u"ExtraGroup1=学会\r\n"
      u"\r\n"
      u"[Last]\r\n"
      u"x=1";  // no line end at the end of the file
  Put(Utf16(before));
  ProfileWriter w(path_);
  w.SetInt(u"DiplayOption", u"ToolBar", 1);          // replaced in place
  w.Set(u"DiplayOption", u"Header", u"1");           // appended after the last filled line of its section
  w.Set(u"Last", u"y", u"2");                        // appended after a line without a line end
  w.Set(u"New", u"z", u"3");                         // new section at the end
  ASSERT_EQ(w.Commit(), kProfileOk);
  // The header keeps its LF-only line end, the replaced key takes the writer's case, and "Header"
  // goes before the blank line that ends its section.
  EXPECT_EQ(Bytes(), Utf16(u";comment line\r\n"
                           u"[diplayoption]\n"
                           u"ToolBar=1\r\n"
                           u"  keep = this   \r\n"
                           u"Header=1\r\n"
                           u"\r\n"
                           u"[ExtraGroup]\r\n"
                           u"ExtraGroup1=学会\r\n"
                           u"\r\n"
                           u"[Last]\r\n"
                           u"x=1\r\n"
                           u"y=2\r\n"
                           u"[New]\r\n"
                           u"z=3\r\n"));
}

TEST_F(ProfileTest, AnsiWritesKeepUndecodableBytes) {
  // 0x85 0x40 is an undefined CP932 pair: it decodes to U+30FB, so a decode and
  // re-encode would change it. Untouched lines must keep their bytes.
  std::string odd = "note=\x85\x40 raw\r\n";
  // The comment line holds raw CP932 bytes that must come through unchanged.
  std::string before = ";\x93\xfa\x96\x7b comment\r\n[S]\r\n" + odd + "k=old\r\n";
  Put(before);
  // "s" matches the "[S]" header without case, and the replaced line takes the key's new case "K".
  ASSERT_EQ(WriteProfileString(u"s", u"K", u"新", path_), kProfileOk);
  EXPECT_EQ(Bytes(), ";\x93\xfa\x96\x7b comment\r\n[S]\r\n" + odd + "K=" + EncodeAnsi(u"新") + "\r\n");
}

TEST_F(ProfileTest, ValuesTheReadRulesWouldChangeRoundTrip) {
  // Each value has leading or trailing blanks, paired quotes or a lone quote, which reading would
  // trim or strip unless the writer quotes it.
  const std::u16string values[] = {u" and ", u", ", u"\"a\" * \"b\"", u"'x'", u"   ", u"\"", u"a\"b", u"\"new york\"",
                                   u"\ttab"};
  for (const auto& v : values) {
    ASSERT_EQ(WriteProfileString(u"S", u"K", v, path_), kProfileOk);
    std::u16string out;
    GetProfileString(u"S", u"K", u"d", out, 100, path_);
    EXPECT_EQ(out, v);
  }
  ASSERT_EQ(WriteProfileString(u"S", u"K", u" and ", path_), kProfileOk);
  // The blanks would be trimmed on reading, so the value is written inside quotes, which reading
  // strips again.
  EXPECT_EQ(Bytes(), Utf16(u"[S]\r\nK=\" and \"\r\n"));
  // A plain value is written as it is.
  ASSERT_EQ(WriteProfileString(u"S", u"K", u"a \"b\" c", path_), kProfileOk);
  EXPECT_EQ(Bytes(), Utf16(u"[S]\r\nK=a \"b\" c\r\n"));
}

TEST_F(ProfileTest, LineBreaksAndBadNamesAreRefused) {
  Put("[S]\r\nK=1\r\n");
  // Values that hold a line break would split into more than one line, so they are refused.
  EXPECT_EQ(WriteProfileString(u"S", u"K", u"a\r\nb=2", path_), kProfileBadValue);
  EXPECT_EQ(WriteProfileString(u"S", u"K", u"a\nb", path_), kProfileBadValue);
  // Refused names: a key with '=', a key starting with '[', a key with a leading blank, a section
  // with ']', and an empty section.
  EXPECT_EQ(WriteProfileString(u"S", u"a=b", u"1", path_), kProfileBadName);
  EXPECT_EQ(WriteProfileString(u"S", u"[x", u"1", path_), kProfileBadName);
  EXPECT_EQ(WriteProfileString(u"S", u" K", u"1", path_), kProfileBadName);
  EXPECT_EQ(WriteProfileString(u"S]", u"K", u"1", path_), kProfileBadName);
  EXPECT_EQ(WriteProfileString(u"", u"K", u"1", path_), kProfileBadName);
  // No refused write touched the file.
  EXPECT_EQ(Bytes(), "[S]\r\nK=1\r\n");
  // The good changes of a group are written, the bad one reported.
  ProfileWriter w(path_);
  w.Set(u"S", u"K", u"2");
  w.Set(u"S", u"L", u"x\ry");
  // Commit writes K=2, skips the bad L, and returns the bad-value code.
  EXPECT_EQ(w.Commit(), kProfileBadValue);
  EXPECT_EQ(Bytes(), "[S]\r\nK=2\r\n");
}

TEST_F(ProfileTest, UnchangedFileIsNotRewritten) {
  Put("[S]\r\nK=1\r\n");
  struct stat before{};
  ASSERT_EQ(::stat(Native().c_str(), &before), 0);
  ASSERT_EQ(WriteProfileString(u"S", u"K", u"1", path_), kProfileOk);
  struct stat after{};
  ASSERT_EQ(::stat(Native().c_str(), &after), 0);
  // An unchanged inode shows that no new file replaced the old one when the value was already
  // stored.
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(ProfileTest, FailedWriteLeavesNoFile) {
  std::u16string missingFolder = FromUtf8(dir_ + "/no/such/Qib.ini");
  EXPECT_EQ(WriteProfileString(u"S", u"K", u"1", missingFolder), kProfileWriteFailed);
}

TEST_F(ProfileTest, TwoProcessesWritingDifferentKeysKeepBoth) {
  Put(Utf16(u"[S]\r\n"));
  constexpr int kKeys = 40;
  // Both processes run the same loop with different key prefixes, so their writes to the one file
  // interleave.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  const char* who = child == 0 ? "child" : "parent";
  int failures = 0;
  for (int i = 0; i < kKeys; ++i) {
    std::u16string key = FromUtf8(std::string(who) + std::to_string(i));
    if (WriteProfileInt(u"S", key, i, path_) != kProfileOk) ++failures;
  }
  // The child leaves through _exit, which skips exit handlers and stdio flushing in the forked
  // copy of the test process.
  if (child == 0) ::_exit(failures == 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(failures, 0);
  // After both have finished, every key of both processes must be present, so neither write may
  // have lost the other's key.
  ProfileReader r(path_);
  for (int i = 0; i < kKeys; ++i) {
    EXPECT_EQ(r.GetInt(u"S", FromUtf8("child" + std::to_string(i)), -1), i);
    EXPECT_EQ(r.GetInt(u"S", FromUtf8("parent" + std::to_string(i)), -1), i);
  }
}

}  // namespace
}  // namespace qib
