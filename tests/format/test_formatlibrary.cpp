// The format library file (creation bytes, damaged files, store/delete/swap with
// freed-block reuse) and the format definition text (reader cases, round trip,
// damaged input).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "format/citationconst.h"
#include "format/citationformat.h"
#include "format/formatlibrary.h"
#include "core/messages.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"

namespace qib {
namespace {

// Each test gets its own empty temporary folder named from the process id and the test name, so
// library and definition files from one test or one parallel run never meet another's.
class FormatLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qib_fmtlib_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first clears anything left by an earlier run that stopped before TearDown.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Paths go to the library functions as UTF-16, the form OpenFormatFile and the definition
  // readers take.
  std::u16string Path(const char* name) const { return FromUtf8((dir_ / name).string()); }
  // Reads the whole file as raw bytes in binary mode, so offsets in the tests are file offsets
  // with no newline translation.
  std::string Bytes(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const char* name, const std::string& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << bytes;
  }
  std::filesystem::path dir_;
  // One FormatState is shared by every call in a test; the definition readers and
  // RebuildCiteTypeTable write the cite type table into it.
  FormatState state_;
};

// True when any recorded message box call showed the text of the given message number; it does not
// check how many calls there were or in what order.
bool ShowedMessage(const ScriptedMessageBox& box, int number) {
  for (const auto& call : box.calls())
    if (call.text == LoadMessageText(number)) return true;
  return false;
}

TEST_F(FormatLibraryTest, CreatesLibraryWithOneFormat) {
  ScriptedMessageBox box;
  FormatLibrary lib;
  // On a path with no file, OpenFormatFile creates the library and returns 1, the number of
  // formats it then holds; nullptr is passed as the owner window.
  ASSERT_EQ(OpenFormatFile(nullptr, state_, lib, Path("Qib.fmt")), 1);
  // Closing flushes the file before its bytes are read back.
  lib.file.Close();
  std::string b = Bytes("Qib.fmt");
  // 11484 is two blocks of 5742 bytes: the header block and the block holding the first format.
  ASSERT_EQ(b.size(), 11484u);
  EXPECT_EQ(b.substr(0, 2), std::string("\xFF\xFF", 2));
  EXPECT_EQ(b.substr(8, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(b.substr(10, 2), std::string("\x30\x75", 2));
  // Bytes 12 and 13 hold the block size little-endian: 0x166E is 5742, the offset used below for
  // the first format.
  EXPECT_EQ(b.substr(12, 2), std::string("\x6E\x16", 2));
  EXPECT_EQ(b.substr(14, 2), std::string("\x9C\x00", 2));
  EXPECT_EQ(b.substr(122, 8), std::string("3\0.\0" "8\0" "2\0", 8));
  // The signature text is stored as UTF-16LE from offset 132.
  EXPECT_EQ(b.substr(132, 22), std::string("Q\0i\0b\0D\0a\0t\0a\0F\0i\0l\0e\0", 22));
  EXPECT_EQ(b.substr(5742, 2), std::string("\0\0", 2));
  CitationFormat first;
  // Block 1 starts at 5742, one block size past the header, and is decoded with that length to
  // check the default format's name.
  DecodeCitationFormat(reinterpret_cast<const unsigned char*>(b.data() + 5742), 5742, first);
  EXPECT_EQ(SlotText(first.FormatName), u"標準的な書式");
  // Creating the library must neither ask nor warn.
  EXPECT_TRUE(box.calls().empty());
}

TEST_F(FormatLibraryTest, DamagedLibrariesGiveMessages) {
  FormatLibrary lib;
  ASSERT_EQ(OpenFormatFile(nullptr, state_, lib, Path("Qib.fmt")), 1);
  lib.file.Close();
  // The freshly created library is the base that each damaged copy below changes in one place.
  std::string good = Bytes("Qib.fmt");

  std::string badSig = good;
  // Offset 152 is the UTF-16 low byte of the last letter of the signature that starts at 132.
  badSig[132 + 20] = 'E';  // "QibDataFilE"
  Write("bad-sig.fmt", badSig);
  std::string badSize = good;
  badSize[12] = 0x00;
  badSize[13] = 0x08;  // block size 2048
  Write("bad-size.fmt", badSize);
  std::string badCount = good;
  badCount[8] = 0x10;  // 16 blocks in use, only one there
  Write("bad-count.fmt", badCount);
  // 40 bytes is short of the header fields checked above, so the open fails before reaching them.
  Write("short.fmt", good.substr(0, 40));
  // A folder with a library's name cannot be opened as a file.
  std::filesystem::create_directories(dir_ / "folder.fmt");

  struct Case {
    const char* name;
    int message;
  };
  // Each kind of damage gives its own message: signature, block size, block count, and a path that
  // cannot be opened.
  for (const Case& c : {Case{"bad-sig.fmt", kMsgFormatFileMismatch}, Case{"bad-size.fmt", kMsgFormatFileTooOld},
                        Case{"bad-count.fmt", kMsgFormatFileReadFailed}, Case{"folder.fmt", kMsgCannotOpenFormatFile},
                        Case{"short.fmt", kMsgCannotOpenFormatFile}}) {
    // A fresh box per case, so the call count and the message check belong to that file alone.
    ScriptedMessageBox box;
    FormatLibrary damaged;
    // Every damaged file is refused with -1 and exactly one message.
    EXPECT_EQ(OpenFormatFile(nullptr, state_, damaged, Path(c.name)), -1) << c.name;
    EXPECT_EQ(box.calls().size(), 1u) << c.name;
    EXPECT_TRUE(ShowedMessage(box, c.message)) << c.name;
  }
}

TEST_F(FormatLibraryTest, StoreDeleteReuseAndSwap) {
  ScriptedMessageBox box;
  FormatLibrary lib;
  ASSERT_EQ(OpenFormatFile(nullptr, state_, lib, Path("Qib.fmt")), 1);
  CitationFormat f;
  InitCitationFormat(state_, &f, 0);
  for (const char16_t* name : {u"second", u"third"}) {
    SetSlotText(f.FormatName, name);
    // Storing at the end asks for confirmation; the queued OK lets it go ahead.
    box.Answer(kIdOk);
    // An index equal to the current count appends: the library goes from 1 to 2 and then to 3
    // formats.
    ASSERT_EQ(StoreFormatRecord(nullptr, lib, f, static_cast<int>(lib.blocks.size())), 0);
  }
  ASSERT_EQ(lib.blocks.size(), 3u);
  // Cancelling the same prompt stores nothing and reports kFormatStoreCancelled, with the count
  // still 3.
  box.Answer(kIdCancel);
  EXPECT_EQ(StoreFormatRecord(nullptr, lib, f, 3), kFormatStoreCancelled);
  EXPECT_EQ(lib.blocks.size(), 3u);
  lib.file.Close();
  // The file size with three formats, three blocks after the header, is the yardstick for block
  // reuse below.
  std::size_t size = Bytes("Qib.fmt").size();
  // Reopening returns the number of formats found, here 3.
  ASSERT_EQ(OpenFormatFile(nullptr, state_, lib, Path("Qib.fmt")), 3);

  box.Answer(kIdCancel);
  // Deleting also asks first; cancel leaves the format in place.
  EXPECT_EQ(DeleteFormatRecord(nullptr, lib, 1), kFormatStoreCancelled);
  box.Answer(kIdOk);
  EXPECT_EQ(DeleteFormatRecord(nullptr, lib, 1), 0);
  // Once "second" at index 1 is deleted, the later format moves down to index 1.
  EXPECT_EQ(FormatNameAt(lib, 1), u"third");
  SetSlotText(f.FormatName, u"fourth");
  box.Answer(kIdOk);
  // Index 2 is now the end of a list of two, so this append takes the block freed by the delete.
  ASSERT_EQ(StoreFormatRecord(nullptr, lib, f, 2), 0);
  EXPECT_EQ(FormatNameAt(lib, 2), u"fourth");
  lib.file.Close();
  EXPECT_EQ(Bytes("Qib.fmt").size(), size);  // the freed block was reused
  // After reopening, formats come in the order of their blocks, not of their storing: the default,
  // then "fourth" in the reused block 2, then "third" in block 3.
  ASSERT_EQ(OpenFormatFile(nullptr, state_, lib, Path("Qib.fmt")), 3);

  // Swapping 0 and 2 of [default, fourth, third] gives [third, fourth, default].
  EXPECT_EQ(SwapFormatRecords(nullptr, lib, 0, 2), 0);
  CitationFormat read;
  ASSERT_EQ(ReadFormatRecord(nullptr, lib, 0, read), 0);
  EXPECT_EQ(SlotText(read.FormatName), u"third");  // file order: 標準的な書式, fourth (block 2), third
  EXPECT_EQ(FormatNameAt(lib, 2), u"標準的な書式");

  SetSlotText(read.FormatName, u"changed");
  // Storing at an existing index replaces that format; no answer is queued here and it still
  // returns 0.
  EXPECT_EQ(StoreFormatRecord(nullptr, lib, read, 0), 0);
  EXPECT_EQ(FormatNameAt(lib, 0), u"changed");

  // Earlier calls are cleared so the message check below sees only these deletes.
  box.ClearCalls();
  box.Answer(kIdOk);
  box.Answer(kIdOk);
  EXPECT_EQ(DeleteFormatRecord(nullptr, lib, 0), 0);
  EXPECT_EQ(DeleteFormatRecord(nullptr, lib, 0), 0);
  // Deleting the last remaining format is refused with -1 and a message, so the library never
  // becomes empty.
  EXPECT_EQ(DeleteFormatRecord(nullptr, lib, 0), -1);
  EXPECT_TRUE(ShowedMessage(box, kMsgCannotDeleteAllFormats));
  // Index 5 is past the end, so the read fails with -1.
  EXPECT_EQ(ReadFormatRecord(nullptr, lib, 5, read), -1);
}

// A format with every exchanged field away from its default.
CitationFormat FullFormat(FormatState& state) {
  CitationFormat f;
  InitCitationFormat(state, &f, 0);
  SetSlotText(f.FormatName, u"Full 書式");
  // The comment mixes CR LF, a tab and a literal backslash-n to exercise the writer's escapes.
  SetSlotText(f.FormatComment, u"line one\r\n\tline two \\n end");
  SetSlotText(f.TitleOfList, u"文献");
  f.CitationMethod = kMethodGroup;
  f.SortRequired = 1;
  f.SortState[kSortWordTarget1] = 3;
  f.SortState[kSortWordTarget2] = 21;
  f.SortState[kSortWordTarget3] = 2;
  // Reverse bits 5 set the bits for targets 1 and 3; bit value 2 is target 2, as
  // DefinitionWriterExactText shows.
  f.SortState[kSortWordReverseBits] = 5;
  f.SortState[kSortWordCaseSensitive] = 1;
  OutputFormat& t = f.Text;
  t.Numbering = 1;
  t.NumberType = 9;
  t.StartNumber = 3;
  t.CiteType = 6;
  t.CiteOption = 5;
  t.AuthorNumber = 4;
  t.LeadingAuthor = 3;
  // Reverse with ReverseFirst is written as AuthorReverse=2; Reverse with ReverseRest is written
  // as 3.
  t.AuthorFlags = kAuthorReverse | kAuthorReverseFirst | kAuthorWithAnd | kAuthorCutWithComma | kAuthorNameInitial |
                  kAuthorAddSpace | kAuthorRemoveSpace;
  t.Punctuation = 2;
  SetSlotText(t.Command, u"[A Y]");
  SetSlotText(f.DupRecordTemplate, u"see #");
  SetSlotText(t.Etal, u", et al.");
  SetSlotText(t.Jetal, u"ら");
  // A leading blank makes the writer quote this value.
  SetSlotText(t.Separator, u" ;");
  SetSlotText(t.JSeparator, u"・");
  OutputFormat& l = f.List;
  l.Numbering = 1;
  l.NumberType = 8;
  l.StartNumber = 5;
  l.CharPerLine = 72;
  l.HeadSpace = 4;
  l.AuthorNumber = 6;
  l.LeadingAuthor = 1;
  l.AuthorFlags = kAuthorReverse | kAuthorReverseRest | kAuthorWithAmp | kAuthorFamilyOnly;
  l.PageFlags = kReformPage;
  l.Punctuation = 12;
  l.ToUpper = 0x0A;
  SetSlotText(l.Command, u"A (Y) T. S\\t{\"x\"}");
  // Written in decimal as ExceptionItem3=8200; items left at zero are not written at all.
  l.ExceptionItem[3] = 0x2008;
  SetSlotText(l.ExceptionCommand[3], u"A: B. E, S");
  l.ExceptionItem[10] = 0x10;
  SetSlotText(l.ExceptionCommand[10], u"\"Q\"");
  SetSlotText(l.Etal, u"他");
  SetSlotText(l.Jetal, u"ほか");
  SetSlotText(l.Separator, u";");
  SetSlotText(l.JSeparator, u"，");
  return f;
}

TEST_F(FormatLibraryTest, DefinitionRoundTrip) {
  CitationFormat f = FullFormat(state_);
  // The text uses CR LF line ends and INI-style sections, beginning with [General].
  std::string text = WriteFormatDefinitionText(f);
  EXPECT_NE(text.find("[General]\r\nFormatName=Full "), std::string::npos);
  // CR LF in a value becomes \n, a tab becomes \t, and a literal backslash is doubled, so the
  // value stays on one line and reads back exactly.
  EXPECT_NE(text.find("FormatComment=line one\\n\\tline two \\\\n end\r\n"), std::string::npos);
  EXPECT_NE(text.find("AuthorReverse=2\r\n"), std::string::npos);
  EXPECT_NE(text.find("Separator=\" ;\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("ExceptionItem3=8200\r\nExceptionCommand3=A: B. E, S\r\n"), std::string::npos);
  EXPECT_EQ(text.find("ExceptionItem1="), std::string::npos);
  // NumberOrigin is not written.
  EXPECT_EQ(text.find("NumberOrigin"), std::string::npos);

  CitationFormat read;
  InitCitationFormat(state_, &read, 0);
  // Reading starts from a freshly initialised format; a positive result means keys were applied,
  // and the whole format must then equal f.
  EXPECT_GT(ReadFormatDefinitionText(state_, text, read), 0);
  EXPECT_EQ(read, f);
  // Row 6 of the cite types follows the format read.
  ASSERT_EQ(WriteFormatDefinitionFile(nullptr, Path("full.def"), f), 0);
  CitationFormat fromFile;
  EXPECT_GT(ReadFormatDefinitionFile(nullptr, state_, Path("full.def"), fromFile), 0);
  EXPECT_EQ(fromFile, f);
  std::u16string own;
  GetCiteTypeTemplate(state_, 0, 6, own);
  EXPECT_EQ(own, u"[A Y]");

  // DuplicatedCitation=off no longer wipes GroupCitation, and the other way round.
  f.CitationMethod = kMethodDuplicated;
  // Only one of the two methods survives a write and read, and setting one does not clear the
  // other; read is reused here without reinitialising.
  ReadFormatDefinitionText(state_, WriteFormatDefinitionText(f), read);
  EXPECT_EQ(read.CitationMethod, kMethodDuplicated);

  // Bit sets written unsigned come back whole, bit 15 included.
  f.List.ToUpper = static_cast<int16_t>(0x8006);
  f.List.ExceptionItem[10] = static_cast<int16_t>(0x9002);
  SetSlotText(f.List.ExceptionCommand[10], u"T");
  text = WriteFormatDefinitionText(f);
  // 0x8006 is 32774 when taken unsigned.
  EXPECT_NE(text.find("ToUpper=32774\r\n"), std::string::npos);
  // 0x9002 is 36866 when taken unsigned.
  EXPECT_NE(text.find("ExceptionItem10=36866\r\nExceptionCommand10=T\r\n"), std::string::npos);
  ReadFormatDefinitionText(state_, text, read);
  EXPECT_EQ(read, f);
}

TEST_F(FormatLibraryTest, DefinitionTextKeepsQuotesAsWritten) {
  CitationFormat f;
  InitCitationFormat(state_, &f, 0);
  // Inner quotes stay as they are; quotes are added only for edge blanks.
  SetSlotText(f.FormatName, u"\"Q\" style \"R\"");
  SetSlotText(f.List.Command, u"\"A\",\"T\",\"Y\"");
  SetSlotText(f.List.Separator, u", ");
  SetSlotText(f.List.Etal, u" et al");
  std::string text = WriteFormatDefinitionText(f);
  // Values are written as they stand; only edge blanks are protected by quotes.
  EXPECT_NE(text.find("FormatName=\"Q\" style \"R\"\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Command=\"A\",\"T\",\"Y\"\r\n"), std::string::npos) << text;
  // ", " ends in a blank, so it is quoted.
  EXPECT_NE(text.find("Separator=\", \"\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Etal=\" et al\"\r\n"), std::string::npos) << text;
  CitationFormat read;
  InitCitationFormat(state_, &read, 0);
  EXPECT_GT(ReadFormatDefinitionText(state_, text, read), 0);
  EXPECT_EQ(read, f);

  // A file written by hand reads the same way.
  CitationFormat hand;
  InitCitationFormat(state_, &hand, 0);
  // Hand-written text needs no [Text] or [Sort] section; missing keys leave the format's values.
  ReadFormatDefinitionText(state_,
                           "[General]\r\nFormatName=\"Q\" style \"R\"\r\n[List]\r\nCommand=\"A\",\"T\",\"Y\"\r\n"
                           "Separator=\", \"\r\nJSeparator=\"x\"\r\n",
                           hand);
  EXPECT_EQ(SlotText(hand.FormatName), u"\"Q\" style \"R\"");
  EXPECT_EQ(SlotText(hand.List.Command), u"\"A\",\"T\",\"Y\"");
  EXPECT_EQ(SlotText(hand.List.Separator), u", ");
  EXPECT_EQ(SlotText(hand.List.JSeparator), u"\"x\"");  // no edge blank inside: kept whole
}

TEST_F(FormatLibraryTest, DefinitionReaderCases) {
  CitationFormat f;
  InitCitationFormat(state_, &f, 0);
  f.List.AuthorFlags = kAuthorReverse | kAuthorReverseRest;  // stale reversing is not kept
  f.List.OutputFlags = kOutputUntagged;                     // not exchanged: kept
  // One line per reader rule: comment lines, section headers with stray blanks, keys with blanks
  // around the equals sign, unknown keys, on/off values, out-of-range numbers and indexes, and
  // tabs in commands.
  std::string text =
      "; comment line\r\n"
      "// another\r\n"
      "[text] \r\n"
      "NumberType=7\r\n"
      "  [text]\r\n"
      "NumberTypeX=3\r\n"
      " Numbering=0\r\n"
      "CiteType = 3\r\n"
      "AuthorReverse=2\r\n"
      "Punctuation=on\r\n"
      "Etal =   et al.   \r\n"
      "[List]\r\n"
      "StartPageOnly=on\r\n"
      "ReformPage=on\r\n"
      "AuthorReverse=0\r\n"
      "ExceptionItem11=4\r\n"
      "ExceptionItem3=4\r\n"
      "ExceptionCommand3=A\tT\r\n"
      "ExceptionCommand0=X\r\n"
      "Command=A\tY\r\n"
      "NumberType=off\r\n"
      "CharPerLine=300\r\n"
      "[Sort]\r\n"
      "Target1=99\r\n"
      "Reversed2=on\r\n";
  // 14 is the count the reader reports for the keys it took from this text.
  EXPECT_EQ(ReadFormatDefinitionText(state_, text, f), 14);
  EXPECT_EQ(f.Text.NumberType, 1);  // the line before any section, and NumberTypeX, are ignored
  EXPECT_EQ(f.Text.Numbering, 0);
  // "CiteType = 3" shows that blanks around the equals sign are dropped, and that the lowercase
  // header "  [text]" with leading blanks opened the section.
  EXPECT_EQ(f.Text.CiteType, 3);
  EXPECT_EQ(f.Text.AuthorFlags, kAuthorReverse | kAuthorReverseFirst);
  // on reads as 1 for a numeric key such as Punctuation.
  EXPECT_EQ(f.Text.Punctuation, 1);
  // Unquoted blanks at both edges of a value are trimmed.
  EXPECT_EQ(SlotText(f.Text.Etal), u"et al.");
  // With StartPageOnly and ReformPage both on, only kStartPageOnly is kept.
  EXPECT_EQ(f.List.PageFlags, kStartPageOnly);
  EXPECT_EQ(f.List.AuthorFlags, 0);
  EXPECT_EQ(f.List.ExceptionItem[3], 4);
  // A tab inside a value is stored as the two-character escape backslash-t.
  EXPECT_EQ(SlotText(f.List.ExceptionCommand[3]), u"A\\tT");
  EXPECT_EQ(SlotText(f.List.Command), u"A\\tY");
  // off reads as 0 for a numeric key.
  EXPECT_EQ(f.List.NumberType, 0);
  // 300 is out of range and reads as 120.
  EXPECT_EQ(f.List.CharPerLine, 120);
  EXPECT_EQ(f.List.OutputFlags, kOutputUntagged);
  // Target1=99 is out of range and reads as 0.
  EXPECT_EQ(f.SortState[kSortWordTarget1], 0);
  // Reversed2=on sets only bit value 2, the bit for the second target.
  EXPECT_EQ(f.SortState[kSortWordReverseBits], 2);
  // ExceptionItem11 and ExceptionCommand0 lie outside 1..10 and change nothing.
  for (int i : {1, 2, 4, 5, 6, 7, 8, 9, 10}) EXPECT_EQ(f.List.ExceptionItem[i], 0);

  // Nothing recognised: the format stays as it was.
  CitationFormat before = f;
  // With no known section, and so no key inside one, the reader returns 0 and f still equals its
  // copy.
  EXPECT_EQ(ReadFormatDefinitionText(state_, "garbage\r\n[Nope]\r\nX=1", f), 0);
  EXPECT_EQ(f, before);
}

TEST_F(FormatLibraryTest, DamagedDefinitionFiles) {
  ScriptedMessageBox box;
  CitationFormat f;
  InitCitationFormat(state_, &f, 0);
  // A long comment line (Japanese, over 2,000 bytes) is read whole, and [List] after it.
  std::u16string comment(1100, u'字');
  // EncodeAnsi gives two bytes per kanji here, so the value runs to 2,200 bytes.
  std::string text = "[General]\r\nFormatComment=" + EncodeAnsi(comment) + "\r\n[List]\r\nNumberType=9\r\n";
  EXPECT_EQ(ReadFormatDefinitionText(state_, text, f), 2);
  EXPECT_EQ(SlotText(f.FormatComment), comment);
  EXPECT_EQ(f.List.NumberType, 9);

  // A line past the limit stops the read with the keys before it applied.
  std::string tooLong = "[List]\r\nNumberType=7\r\nCommand=" + std::string(9000, 'A') + "\r\nHeadSpace=3\r\n";
  // The 9000-byte line makes the reader return kDefinitionBadLine: NumberType=7 before it is
  // applied, HeadSpace=3 after it is not.
  EXPECT_EQ(ReadFormatDefinitionText(state_, tooLong, f), kDefinitionBadLine);
  EXPECT_EQ(f.List.NumberType, 7);
  EXPECT_EQ(f.List.HeadSpace, 0);

  // Binary junk, lone CRs, NULs: no crash, values range-checked.
  std::string junk;
  // Multiplying by 7919 spreads i over every byte value, giving NULs, lone CRs and other control
  // bytes ahead of the LF-only lines.
  for (int i = 0; i < 5000; ++i) junk.push_back(static_cast<char>((i * 7919) % 256));
  junk += "\n[List]\nHeadSpace=65000\nStartNumber=0\n";
  ReadFormatDefinitionText(state_, junk, f);
  // 65000 is clamped to 8.
  EXPECT_EQ(f.List.HeadSpace, 8);
  // StartNumber 0 reads as 1.
  EXPECT_EQ(f.List.StartNumber, 1);

  // A missing file gives kDefinitionCannotOpen and one message box.
  EXPECT_EQ(ReadFormatDefinitionFile(nullptr, state_, Path("missing.def"), f), kDefinitionCannotOpen);
  EXPECT_TRUE(ShowedMessage(box, kMsgCannotOpenFile));
}

TEST_F(FormatLibraryTest, DefinitionDialogEngine) {
  ScriptedMessageBox box;
  CitationFormat f;
  InitCitationFormat(state_, &f, 0);
  // The third argument 1 writes f to the file; an unnamed format is refused with a message and no
  // file is made.
  EXPECT_EQ(RunFormatDefinition(nullptr, state_, 1, Path("a.def"), f), -1);  // still "＜未定＞"
  EXPECT_TRUE(ShowedMessage(box, kMsgNameTheFormat));
  EXPECT_FALSE(PathExists(Path("a.def")));
  SetSlotText(f.FormatName, u"Mine");
  EXPECT_EQ(RunFormatDefinition(nullptr, state_, 1, Path("a.def"), f), 0);
  EXPECT_TRUE(ShowedMessage(box, kMsgFormatWrittenToText));
  // Answering No to the overwrite prompt leaves a.def as it was and returns -1.
  box.Answer(kIdNo);
  SetSlotText(f.FormatName, u"Other");
  EXPECT_EQ(RunFormatDefinition(nullptr, state_, 1, Path("a.def"), f), -1);  // not overwritten
  CitationFormat read;
  InitCitationFormat(state_, &read, 0);
  // With 0 the engine reads the file into read and returns 1.
  EXPECT_EQ(RunFormatDefinition(nullptr, state_, 0, Path("a.def"), read), 1);
  EXPECT_TRUE(ShowedMessage(box, kMsgFormatReadFromText));
  EXPECT_EQ(SlotText(read.FormatName), u"Mine");
}

// A definition file from which no format is read (empty, other text, headers
// alone, an overlong first line) is reported with message 146, never as read,
// and leaves the format and the cite types as they were.
TEST_F(FormatLibraryTest, DefinitionFileWithoutAFormatIsReportedAndChangesNothing) {
  // QIB_REAL_DATA names the test data folder; a paper's plain text gives real text that is not a
  // definition.
  std::ifstream paper(std::string(QIB_REAL_DATA) + "/papers/parscit__sample1.txt", std::ios::binary);
  const std::string unrelated(std::istreambuf_iterator<char>(paper), {});
  ASSERT_FALSE(unrelated.empty());
  const std::pair<const char*, std::string> files[] = {
      {"empty.def", ""},
      {"paper.txt", unrelated},
      {"headers.def", "[General]\r\n[Sort]\r\n[Text]\r\n[List]\r\n"},
      {"long.def", "[List]\r\nCommand=" + std::string(9000, 'A') + "\r\nHeadSpace=3\r\n"},
  };
  for (const auto& [name, bytes] : files) {
    ScriptedMessageBox box;
    Write(name, bytes);
    CitationFormat f;
    InitCitationFormat(state_, &f, 0);
    SetSlotText(f.FormatName, u"Mine");
    f.Text.CiteType = kOwnCiteType;
    SetSlotText(f.Text.Command, u"(A Y)");
    // Rebuilding the table from the format fills the own cite type row, so its opening can be
    // compared after the failed read.
    RebuildCiteTypeTable(state_, f);
    const CitationFormat before = f;
    const std::u16string opening = state_.CiteTypeTable[kOwnCiteType].Opening;
    // Each file ends in -1, one mismatch message and no read message.
    EXPECT_EQ(RunFormatDefinition(nullptr, state_, 0, Path(name), f), -1) << name;
    EXPECT_EQ(box.calls().size(), 1u) << name;
    EXPECT_TRUE(ShowedMessage(box, kMsgFormatFileMismatch)) << name;
    EXPECT_FALSE(ShowedMessage(box, kMsgFormatReadFromText)) << name;
    // Neither the format nor the table entry may change, even in part.
    EXPECT_EQ(f, before) << name;
    EXPECT_EQ(state_.CiteTypeTable[kOwnCiteType].Opening, opening) << name;
  }
}

// The header words the creation writes besides those checked above: free count
// 0, blocks-in-use 1 after the first format, and today's date at byte 32.
TEST_F(FormatLibraryTest, CreationHeaderDateAndCounts) {
  // A fixed clock makes the date bytes in the header known.
  SetClockHook([] { return LocalTime{2024, 5, 6, 12, 0, 0}; });
  FormatLibrary lib;
  ASSERT_EQ(OpenFormatFile(nullptr, state_, lib, Path("Qib.fmt")), 1);
  lib.file.Close();
  // Clearing the hook sends later calls back to the real clock.
  SetClockHook({});
  std::string b = Bytes("Qib.fmt");
  ASSERT_EQ(b.size(), 2u * 5742u);
  EXPECT_EQ(b.substr(6, 2), std::string("\0\0", 2));  // free count
  // The date is written as UTF-16LE text, two digits per field separated by slashes, and ends with
  // a NUL character.
  EXPECT_EQ(b.substr(32, 18), std::string("2\0" "4\0/\0" "0\0" "5\0/\0" "0\0" "6\0\0\0", 18));
  CitationFormat first;
  DecodeCitationFormat(reinterpret_cast<const unsigned char*>(b.data() + 5742), 5742, first);
  EXPECT_EQ(SlotText(first.FormatComment), u"");
  // The new library's first format carries the default list command also seen in the settings
  // defaults, and an empty comment.
  EXPECT_EQ(SlotText(first.List.Command), u"A: T. S,Y\\n");
}

// The writer's exact text: section and key names, their order, on/off, the keys
// written only on conditions, and CR LF lines.
TEST_F(FormatLibraryTest, DefinitionWriterExactText) {
  CitationFormat f;
  InitCitationFormat(state_, &f, 0);
  SetSlotText(f.FormatName, u"Mine");
  f.SortRequired = 1;
  f.SortState[kSortWordReverseBits] = 2;
  f.List.AuthorFlags = kAuthorReverse | kAuthorReverseRest | kAuthorCutWithComma;  // comma without and/&
  f.List.ExceptionItem[2] = 0x10;
  SetSlotText(f.List.ExceptionCommand[2], u"T");
  // Set only to show that NumberOrigin stays out of the text.
  f.Text.NumberOrigin = 4;
  // [Text] with no reversing writes no AuthorReverse key and has no page or ToUpper keys; [List]
  // writes AuthorReverse=3 for Reverse with ReverseRest, AuthorCutWithComma=off because neither
  // and nor & is set, and only its nonzero exception item.
  const std::u16string expected =
      u"[General]\r\nFormatName=Mine\r\nFormatComment=\r\nTitleOfList=REFERENCES\r\nGroupCitation=off\r\n"
      u"DuplicatedCitation=off\r\n"
      u"[Sort]\r\nSortRequired=on\r\nTarget1=0\r\nTarget2=4\r\nTarget3=1\r\nReversed1=off\r\nReversed2=on\r\n"
      u"Reversed3=off\r\nCaseSensitive=off\r\n"
      u"[Text]\r\nNumbering=0\r\nNumberType=1\r\nStartNumber=1\r\nCiteType=0\r\nCiteOption=2\r\nAuthorNumber=2\r\n"
      u"LeadingAuthor=1\r\nAuthorAddSpace=off\r\nAuthorRemoveSpace=off\r\nAuthorFamilyOnly=off\r\n"
      u"AuthorWithAnd=off\r\nAuthorWith&=off\r\nAuthorCutWithComma=off\r\nAuthorNameInitial=off\r\n"
      u"Punctuation=0\r\nCommand=(A, Y)\r\nDupRecordTemplate=\r\nEtal=et al\r\nJetal=その他\r\nSeparator=,\r\n"
      u"JSeparator=、\r\n"
      u"[List]\r\nNumbering=1\r\nNumberType=2\r\nStartNumber=1\r\nCharPerLine=0\r\nHeadSpace=0\r\nAuthorNumber=0\r\n"
      u"LeadingAuthor=0\r\nAuthorAddSpace=off\r\nAuthorRemoveSpace=off\r\nAuthorReverse=3\r\n"
      u"AuthorFamilyOnly=off\r\nAuthorWithAnd=off\r\nAuthorWith&=off\r\nAuthorCutWithComma=off\r\n"
      u"AuthorNameInitial=off\r\nStartPageOnly=off\r\nReformPage=off\r\nPunctuation=0\r\nToUpper=0\r\n"
      u"Command=A: T. S,Y\\n\r\nExceptionItem2=16\r\nExceptionCommand2=T\r\nEtal=et al\r\nJetal=その他\r\n"
      u"Separator=,\r\nJSeparator=、\r\n";
  // The writer's text is in the ANSI code page, so the expected UTF-16 is encoded the same way
  // before comparing.
  EXPECT_EQ(WriteFormatDefinitionText(f), EncodeAnsi(expected));

  // Without SortRequired the sort keys are not written.
  f.SortRequired = 0;
  std::string text = WriteFormatDefinitionText(f);
  // The [Sort] section then holds SortRequired alone, and [Text] follows at once.
  EXPECT_NE(text.find("[Sort]\r\nSortRequired=off\r\n[Text]\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qib
