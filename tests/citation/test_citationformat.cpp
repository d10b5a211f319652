// The citation format record: the stored image at its byte offsets, the
// defaults, the range checks of a loaded image, and the cite-type and
// number-style tables.
#include <gtest/gtest.h>

#include <string>

#include "citation/citationformat.h"

namespace qib {
namespace {

// Builds one 16-bit unit from two bytes, low byte first, for example 0x41,0x00 gives 0x0041. Each
// byte is cast to unsigned char before shifting so bytes of 0x80 and above do not sign-extend.
uint16_t Word(const std::string& image, std::size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(image[offset]) |
                               (static_cast<unsigned char>(image[offset + 1]) << 8));
}

std::u16string TextAt(const std::string& image, std::size_t offset) {
  std::u16string text;
  // Reads units from offset until a zero word, with no bound on the image size, so the slot read
  // must hold a terminator inside the image.
  for (std::size_t k = offset; Word(image, k) != 0; k += 2) text.push_back(static_cast<char16_t>(Word(image, k)));
  return text;
}

TEST(CitationFormatCodec, FieldsAtTheirOffsets) {
  FormatState state;
  CitationFormat f;
  // Mode 0 with a buffer fills f with defaults. The slots this test does not set keep them, which
  // is why "et al", "その他" and "、" appear in the image below.
  InitCitationFormat(state, &f, 0);
  SetSlotText(f.FormatName, u"ABC");
  SetSlotText(f.TitleOfList, u"Literature");
  SetSlotText(f.FormatComment, u"note");
  SetSlotText(f.DupRecordTemplate, u"see #");
  SetSlotText(f.Text.Command, u"[A Y]");
  SetSlotText(f.List.Command, u"A T");
  SetSlotText(f.List.Etal, u"ほか");
  SetSlotText(f.List.FilterDll, u"Fix");
  SetSlotText(f.List.ExceptionCommand[1], u"B");
  SetSlotText(f.List.ExceptionCommand[10], u"E");
  f.List.ExceptionItem[1] = 8;
  f.CitationMethod = kMethodDuplicated;
  f.SortState[kSortWordTarget2] = 7;
  f.List.ToUpper = 0x0006;
  std::string image = EncodeCitationFormat(f);
  ASSERT_EQ(image.size(), kCitationFormatBytes);
  // FormatName starts at byte 2, so "ABC" is three little-endian units there, while the word at
  // byte 0 stays zero.
  EXPECT_EQ(image.substr(2, 6), std::string("\x41\x00\x42\x00\x43\x00", 6));
  EXPECT_EQ(Word(image, 0), 0);
  EXPECT_EQ(TextAt(image, 102), u"Literature");
  EXPECT_EQ(Word(image, 266), 7);
  // The words at 276 and 284 are not set in this test, so their values come from
  // InitCitationFormat.
  EXPECT_EQ(Word(image, 276), 1);
  EXPECT_EQ(Word(image, 284), 2);
  EXPECT_EQ(Word(image, 286), 0);  // [Text] Numbering of a buffer
  EXPECT_EQ(Word(image, 286 + 16), 2);  // [Text] CiteOption
  EXPECT_EQ(TextAt(image, 354), u"[A Y]");
  EXPECT_EQ(TextAt(image, 514), u"note");
  EXPECT_EQ(TextAt(image, 2754), u"see #");
  // 286+2628 is byte 2914, before the List block at 3014. This "et al" is a default and is
  // separate from List.Etal.
  EXPECT_EQ(TextAt(image, 286 + 2628), u"et al");
  // The List block starts at 3014. Its fields sit at fixed offsets from it: NumberType at +4,
  // ToUpper at +34 and ExceptionItem[1] at +38, which is byte 3052.
  EXPECT_EQ(Word(image, 3014), 1);       // [List] Numbering
  EXPECT_EQ(Word(image, 3014 + 4), 2);   // [List] NumberType
  EXPECT_EQ(Word(image, 3014 + 34), 6);  // ToUpper
  EXPECT_EQ(Word(image, 3052), 8);       // ExceptionItem1
  EXPECT_EQ(TextAt(image, 3082), u"A T");
  EXPECT_EQ(TextAt(image, 3242), u"B");
  // The ExceptionCommand slots are 160 bytes apart, so [10] is nine slots after [1]: 3242+1440 =
  // 4682.
  EXPECT_EQ(TextAt(image, 3242 + 160 * 9), u"E");
  EXPECT_EQ(TextAt(image, 5482), u"Fix");
  EXPECT_EQ(TextAt(image, 5642), u"ほか");
  EXPECT_EQ(TextAt(image, 5642 + 20), u"その他");
  EXPECT_EQ(TextAt(image, 5642 + 60), u"、");

  CitationFormat back;
  // The decoder takes raw unsigned bytes and returns 0 on success. The decoded record must equal
  // the encoded one field for field.
  ASSERT_EQ(DecodeCitationFormat(reinterpret_cast<const unsigned char*>(image.data()), image.size(), back), 0);
  EXPECT_EQ(back, f);
}

TEST(CitationFormatCodec, DamagedImageIsClampedAndTerminated) {
  // Without a terminator, the decoder must cut each text slot to its capacity minus one unit. Each
  // 0x7F7F number must come back reset to 0 or to a field-specific bound, for example CharPerLine
  // 120 or List.NumberType 9.
  std::string image(kCitationFormatBytes, '\x7F');  // every word 0x7F7F, no terminator anywhere
  CitationFormat f;
  ASSERT_EQ(DecodeCitationFormat(reinterpret_cast<const unsigned char*>(image.data()), image.size(), f), 0);
  EXPECT_EQ(SlotText(f.FormatName).size(), kFormatNameUnits - 1);
  EXPECT_EQ(SlotText(f.FormatComment).size(), kFormatCommentUnits - 1);
  EXPECT_EQ(SlotText(f.List.JSeparator).size(), kEtalUnits - 1);
  EXPECT_EQ(f.SortState[kSortWordTarget1], 0);
  EXPECT_EQ(f.CitationMethod, 0);
  EXPECT_EQ(f.List.NumberType, 9);
  EXPECT_EQ(f.Text.CiteType, 6);
  EXPECT_EQ(f.List.HeadSpace, 8);
  EXPECT_EQ(f.List.CharPerLine, 120);
  // An image shorter than kCitationFormatBytes is refused with kFormatCodecShort rather than being
  // partly decoded.
  EXPECT_EQ(DecodeCitationFormat(reinterpret_cast<const unsigned char*>(image.data()), 100, f), kFormatCodecShort);

  CitationFormat g;
  g.List.StartNumber = -3;
  g.List.CharPerLine = 5;
  g.Text.NumberType = -1;
  // The return value counts the corrected fields, three here: StartNumber -3 becomes 1,
  // CharPerLine 5 becomes 20 and Text.NumberType -1 becomes 0.
  EXPECT_EQ(ValidateCitationFormat(g), 3);
  EXPECT_EQ(g.List.StartNumber, 1);
  EXPECT_EQ(g.List.CharPerLine, 20);
  EXPECT_EQ(g.Text.NumberType, 0);
}

TEST(CitationFormatDefaults, InitVariants) {
  FormatState state;
  CitationFormat buffer;
  InitCitationFormat(state, &buffer, 0);
  EXPECT_EQ(SlotText(buffer.FormatName), u"＜未定＞");
  EXPECT_EQ(buffer.Text.Numbering, 0);
  EXPECT_EQ(SlotText(buffer.Text.Command), u"(A, Y)");
  EXPECT_EQ(buffer.SortState[kSortWordTarget1], 0);
  EXPECT_EQ(buffer.SortState[kSortWordTarget2], 4);
  EXPECT_EQ(buffer.SortState[kSortWordTarget3], 1);
  EXPECT_EQ(SlotText(buffer.TitleOfList), u"REFERENCES");
  EXPECT_EQ(SlotText(buffer.List.Command), u"A: T. S,Y\\n");
  EXPECT_EQ(buffer.List.NumberType, 2);
  EXPECT_EQ(SlotText(buffer.List.Jetal), u"その他");

  // The settings step: the hook stands in for the settings file.
  int markersLoaded = 0;
  // The checks after the call expect Text.StartNumber 1 in spite of the hook's 9. So
  // InitCitationFormat sets that field again after the hook, while CitationMethod and List.Command
  // keep the hook's values.
  state.settings.applyFormatSettings = [](FormatState& s, CitationFormat& f) {
    s.RecentFormatList[0] = u"A T";
    SetSlotText(f.List.Command, s.RecentFormatList[0]);
    f.Text.StartNumber = 9;
    f.Text.NumberType = 2;
    f.CitationMethod = kMethodDuplicated;
    SetSlotText(f.Text.Command, u"");
  };
  state.settings.loadSplitMarkers = [&markersLoaded](FieldSplitMarkers& m) {
    ++markersLoaded;
    m.general = u"##";
  };
  // A null buffer with mode 1 fills state.CurrentFormat, named "標準", runs both hooks, and copies
  // the result into EditedFormat.
  InitCitationFormat(state, nullptr, 1);
  EXPECT_EQ(SlotText(state.CurrentFormat.FormatName), u"標準");
  EXPECT_EQ(state.CurrentFormat.Text.Numbering, 1);
  EXPECT_EQ(state.CurrentFormat.Text.StartNumber, 1);
  EXPECT_EQ(state.CurrentFormat.CitationMethod, kMethodDuplicated);
  EXPECT_EQ(SlotText(state.CurrentFormat.List.Command), u"A T");
  EXPECT_EQ(state.EditedFormat, state.CurrentFormat);
  EXPECT_EQ(markersLoaded, 1);
  EXPECT_EQ(state.SplitMarkers.general, u"##");

  // A null buffer with mode 0 resets EditedFormat to the unnamed default, but with Text.Numbering
  // 1 unlike the buffer variant. The marker hook runs again.
  InitCitationFormat(state, nullptr, 0);
  EXPECT_EQ(SlotText(state.EditedFormat.FormatName), u"＜未定＞");
  EXPECT_EQ(state.EditedFormat.Text.Numbering, 1);
  EXPECT_EQ(markersLoaded, 2);

  SetSlotText(buffer.FormatName, std::u16string(60, u'x'));
  // SetSlotText truncates to capacity minus one: 60 units become 49. Together with the
  // kFormatNameUnits - 1 check, this means FormatName holds 50 units.
  EXPECT_EQ(SlotText(buffer.FormatName).size(), 49u);
}

TEST(CiteTypes, TemplatesAndOwnRow) {
  FormatState state;
  std::u16string text;
  // The arguments are a piece selector and a table row. For row 0 the return is the template
  // length, 6 for "(A, Y)". Pieces 1, 2 and 4 give the opening, middle and closing parts of a
  // multi-citation.
  EXPECT_EQ(GetCiteTypeTemplate(state, 0, 0, text), 6);
  EXPECT_EQ(text, u"(A, Y)");
  GetCiteTypeTemplate(state, 1, 0, text);
  EXPECT_EQ(text, u"(A, Y; ");
  GetCiteTypeTemplate(state, 2, 0, text);
  EXPECT_EQ(text, u"A, Y; ");
  GetCiteTypeTemplate(state, 4, 0, text);
  EXPECT_EQ(text, u"A, Y)");
  // Asking for the closing piece also writes it into EditedFormat.Text.Command.
  EXPECT_EQ(SlotText(state.EditedFormat.Text.Command), u"A, Y)");
  GetCiteTypeTemplate(state, 1, 5, text);
  EXPECT_EQ(text, u"A: S,Y; ");
  // Row 7 lies outside the table and returns -1.
  EXPECT_EQ(GetCiteTypeTemplate(state, 0, 7, text), -1);
  // SplitOwnCiteString derives the pieces of row 6 from one user string, for example "[A Y]" gives
  // the opening "[A Y; ".
  SplitOwnCiteString(state, 6, u"[A Y]");
  GetCiteTypeTemplate(state, 0, 6, text);
  EXPECT_EQ(text, u"[A Y]");
  GetCiteTypeTemplate(state, 1, 6, text);
  EXPECT_EQ(text, u"[A Y; ");

  // Row 6 always follows the format put into use.
  CitationFormat f;
  InitCitationFormat(state, &f, 0);
  f.Text.CiteType = 6;
  SetSlotText(f.Text.Command, u"(A)");
  // With CiteType 6, RebuildCiteTypeTable refills row 6 from f.Text.Command, so "(A)" gives the
  // closing piece "A)".
  RebuildCiteTypeTable(state, f);
  GetCiteTypeTemplate(state, 4, 6, text);
  EXPECT_EQ(text, u"A)");
}

TEST(NumberStyles, Pieces) {
  EXPECT_EQ(GetNumberStyle(8).Label, u"(123)");
  // The two trailing arguments decide whether style 9's opening bracket is emitted. Only the (1,0)
  // combination drops it.
  EXPECT_EQ(GetNumberStyleOpening(9, 0, 0), u"[");
  EXPECT_EQ(GetNumberStyleOpening(9, 1, 0), u"");
  EXPECT_EQ(GetNumberStyleOpening(9, 1, 1), u"[");
  EXPECT_EQ(GetNumberStyleClosing(4, 0, 0), u":");
  EXPECT_EQ(GetNumberStyleClosing(4, 1, 0), u";");
  EXPECT_EQ(GetNumberStyleClosing(8, 1, 1), u")");
  EXPECT_EQ(GetNumberStyleClosing(12, 0, 0), u"");
  // An index outside the style table, such as -1 or 12, yields an empty piece instead of failing.
  EXPECT_EQ(GetNumberStyleOpening(-1, 0, 1), u"");
}

}  // namespace
}  // namespace qib
