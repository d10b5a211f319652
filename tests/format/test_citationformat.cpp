// The citation format record: the stored image at its byte offsets, the
// defaults, the range checks of a loaded image, and the cite-type and
// number-style tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "format/citationformat.h"

namespace qib {
namespace {

// Reads the 16-bit little-endian word at offset, low byte first: bytes 0x41 0x00 give 0x0041. Each
// byte goes through unsigned char so a byte of 0x80 or more is not sign-extended before the shift.
// The offset and the byte after it must lie inside the image.
uint16_t Word(const std::string& image, std::size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(image[offset]) |
                               (static_cast<unsigned char>(image[offset + 1]) << 8));
}

// Collects words from offset up to the first zero word, so the slot read must hold its terminator
// inside the image.
std::u16string TextAt(const std::string& image, std::size_t offset) {
  std::u16string text;
  for (std::size_t k = offset; Word(image, k) != 0; k += 2) text.push_back(static_cast<char16_t>(Word(image, k)));
  return text;
}

// Sets a mix of text and number fields on top of the defaults, encodes, checks chosen words at
// their byte offsets, then decodes and expects the same record back.
TEST(CitationFormatCodec, FieldsAtTheirOffsets) {
  FormatState state;
  CitationFormat f;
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
  // FormatName starts at byte 2 as UTF-16LE, so each ASCII letter is its code followed by a zero
  // byte.
  EXPECT_EQ(image.substr(2, 6), std::string("\x41\x00\x42\x00\x43\x00", 6));
  // Byte 0 holds the link word, which the defaults leave at zero.
  EXPECT_EQ(Word(image, 0), 0);
  EXPECT_EQ(TextAt(image, 102), u"Literature");
  // Offset 266 is 264 + 2·1, the second sort-state word, which is where kSortWordTarget2 lands.
  EXPECT_EQ(Word(image, 266), 7);
  // Offset 276 is 264 + 2·6, a sort-state word that the defaults set to 1.
  EXPECT_EQ(Word(image, 276), 1);
  // The citation method word at 284 shows kMethodDuplicated stored as 2.
  EXPECT_EQ(Word(image, 284), 2);
  EXPECT_EQ(Word(image, 286), 0);  // [Text] Numbering of a buffer
  EXPECT_EQ(Word(image, 286 + 16), 2);  // [Text] CiteOption
  // The in-text part starts at 286 and its command sits 68 bytes in, at 354.
  EXPECT_EQ(TextAt(image, 354), u"[A Y]");
  // The comment is stored at 286 + 228, where a list part keeps its exception templates.
  EXPECT_EQ(TextAt(image, 514), u"note");
  // The duplicate-record template sits at 286 + 2468, where the list part keeps its plug-in name.
  EXPECT_EQ(TextAt(image, 2754), u"see #");
  // Nobody set the in-text et-al text, so this is its default.
  EXPECT_EQ(TextAt(image, 286 + 2628), u"et al");
  EXPECT_EQ(Word(image, 3014), 1);       // [List] Numbering
  EXPECT_EQ(Word(image, 3014 + 4), 2);   // [List] NumberType
  EXPECT_EQ(Word(image, 3014 + 34), 6);  // ToUpper
  // ExceptionItem starts at base + 36, so item 1 is at 3014 + 38 = 3052.
  EXPECT_EQ(Word(image, 3052), 8);       // ExceptionItem1
  EXPECT_EQ(TextAt(image, 3082), u"A T");
  // Exception templates start at 3014 + 228 and are 160 bytes (80 units) apart, so template 10 is
  // nine steps on.
  EXPECT_EQ(TextAt(image, 3242), u"B");
  EXPECT_EQ(TextAt(image, 3242 + 160 * 9), u"E");
  EXPECT_EQ(TextAt(image, 5482), u"Fix");
  // The four short texts of the list part follow one another in 20-byte slots: et al, its Japanese
  // form at +20, the separator at +40 and its Japanese form at +60, the last two checked here with
  // their default values.
  EXPECT_EQ(TextAt(image, 5642), u"ほか");
  EXPECT_EQ(TextAt(image, 5642 + 20), u"その他");
  EXPECT_EQ(TextAt(image, 5642 + 60), u"、");

  CitationFormat back;
  ASSERT_EQ(DecodeCitationFormat(reinterpret_cast<const unsigned char*>(image.data()), image.size(), back), 0);
  EXPECT_EQ(back, f);
}

// An image of all 0x7F bytes has no zero word anywhere and every number far out of range, yet
// decoding still succeeds and repairs the record.
TEST(CitationFormatCodec, DamagedImageIsClampedAndTerminated) {
  std::string image(kCitationFormatBytes, '\x7F');  // every word 0x7F7F, no terminator anywhere
  CitationFormat f;
  ASSERT_EQ(DecodeCitationFormat(reinterpret_cast<const unsigned char*>(image.data()), image.size(), f), 0);
  // Each text slot is cut one unit short of its size, so the last unit becomes the terminator.
  EXPECT_EQ(SlotText(f.FormatName).size(), kFormatNameUnits - 1);
  EXPECT_EQ(SlotText(f.FormatComment).size(), kFormatCommentUnits - 1);
  EXPECT_EQ(SlotText(f.List.JSeparator).size(), kEtalUnits - 1);
  // The value 0x7F7F (32639) is above every range: some fields drop to 0, others are held at their
  // top value, such as 9 for the number type, 6 for the cite type and 120 for characters per line.
  EXPECT_EQ(f.SortState[kSortWordTarget1], 0);
  EXPECT_EQ(f.CitationMethod, 0);
  EXPECT_EQ(f.List.NumberType, 9);
  EXPECT_EQ(f.Text.CiteType, 6);
  EXPECT_EQ(f.List.HeadSpace, 8);
  EXPECT_EQ(f.List.CharPerLine, 120);
  // Any length below kCitationFormatBytes is refused with kFormatCodecShort.
  EXPECT_EQ(DecodeCitationFormat(reinterpret_cast<const unsigned char*>(image.data()), 100, f), kFormatCodecShort);

  // Values below their range are raised: a start number of -3 becomes 1, a line width of 5 becomes
  // 20 and a number type of -1 becomes 0. The return of 3 counts the three fields changed.
  CitationFormat g;
  g.List.StartNumber = -3;
  g.List.CharPerLine = 5;
  g.Text.NumberType = -1;
  EXPECT_EQ(ValidateCitationFormat(g), 3);
  EXPECT_EQ(g.List.StartNumber, 1);
  EXPECT_EQ(g.List.CharPerLine, 20);
  EXPECT_EQ(g.Text.NumberType, 0);
}

// With a buffer and mode 0 the defaults are written into that buffer.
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
  // The source text holds a backslash followed by n, two units, not a line break.
  EXPECT_EQ(SlotText(buffer.List.Command), u"A: T. S,Y\\n");
  EXPECT_EQ(buffer.List.NumberType, 2);
  EXPECT_EQ(SlotText(buffer.List.Jetal), u"その他");

  // The settings step: the hook stands in for the settings file.
  int markersLoaded = 0;
  // Mode 1 runs this settings hook on the record being set up, after the defaults are in place.
  state.settings.applyFormatSettings = [](FormatState& s, CitationFormat& f) {
    s.RecentFormatList[0] = u"A T";
    SetSlotText(f.List.Command, s.RecentFormatList[0]);
    f.Text.StartNumber = 9;
    f.Text.NumberType = 2;
    f.CitationMethod = kMethodDuplicated;
    SetSlotText(f.Text.Command, u"");
  };
  // The marker hook counts its calls, so the test can see each initialisation without a buffer
  // load the split markers once.
  state.settings.loadSplitMarkers = [&markersLoaded](FieldSplitMarkers& m) {
    ++markersLoaded;
    m.general = u"##";
  };
  // With no buffer the record set up is state.CurrentFormat.
  InitCitationFormat(state, nullptr, 1);
  EXPECT_EQ(SlotText(state.CurrentFormat.FormatName), u"標準");
  EXPECT_EQ(state.CurrentFormat.Text.Numbering, 1);
  // The 9 the hook wrote does not survive: the in-text start number is 1 after the settings step.
  EXPECT_EQ(state.CurrentFormat.Text.StartNumber, 1);
  EXPECT_EQ(state.CurrentFormat.CitationMethod, kMethodDuplicated);
  EXPECT_EQ(SlotText(state.CurrentFormat.List.Command), u"A T");
  // Mode 1 also leaves the edited record equal to the current one.
  EXPECT_EQ(state.EditedFormat, state.CurrentFormat);
  EXPECT_EQ(markersLoaded, 1);
  EXPECT_EQ(state.SplitMarkers.general, u"##");

  // Mode 0 without a buffer resets the edited record to the defaults, except that in-text
  // numbering is then 1, unlike the 0 seen in a plain buffer.
  InitCitationFormat(state, nullptr, 0);
  EXPECT_EQ(SlotText(state.EditedFormat.FormatName), u"＜未定＞");
  EXPECT_EQ(state.EditedFormat.Text.Numbering, 1);
  EXPECT_EQ(markersLoaded, 2);

  // The name slot is 50 units with its terminator, so 60 units are stored as 49.
  SetSlotText(buffer.FormatName, std::u16string(60, u'x'));
  EXPECT_EQ(SlotText(buffer.FormatName).size(), 49u);
}

TEST(CiteTypes, TemplatesAndOwnRow) {
  FormatState state;
  std::u16string text;
  // Position 0 gives the whole citation, opening, template and closing; the return of 6 equals the
  // length of (A, Y).
  EXPECT_EQ(GetCiteTypeTemplate(state, 0, 0, text), 6);
  EXPECT_EQ(text, u"(A, Y)");
  // Position 1 gives the opening, template and separator, position 2 the template and separator,
  // position 4 the template and closing.
  GetCiteTypeTemplate(state, 1, 0, text);
  EXPECT_EQ(text, u"(A, Y; ");
  GetCiteTypeTemplate(state, 2, 0, text);
  EXPECT_EQ(text, u"A, Y; ");
  GetCiteTypeTemplate(state, 4, 0, text);
  EXPECT_EQ(text, u"A, Y)");
  // Asking for position 4 also leaves that text in the edited record's in-text command.
  EXPECT_EQ(SlotText(state.EditedFormat.Text.Command), u"A, Y)");
  GetCiteTypeTemplate(state, 1, 5, text);
  EXPECT_EQ(text, u"A: S,Y; ");
  // Row 7 is past the table of rows 0 to 6, so -1 comes back.
  EXPECT_EQ(GetCiteTypeTemplate(state, 0, 7, text), -1);
  // Row 6 is the user's own row and holds whatever text was last split into it.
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
  // With CiteType 6, rebuilding re-splits the format's command (A) into row 6: opening (, template
  // A, closing ).
  RebuildCiteTypeTable(state, f);
  GetCiteTypeTemplate(state, 4, 6, text);
  EXPECT_EQ(text, u"A)");
}

TEST(NumberStyles, Pieces) {
  // With a second argument of 0 the list pieces are given; with 1, the opening appears only when
  // the third argument is 1, and the closing is the row's separator for 0 and its text closing for
  // 1.
  EXPECT_EQ(GetNumberStyle(8).Label, u"(123)");
  EXPECT_EQ(GetNumberStyleOpening(9, 0, 0), u"[");
  EXPECT_EQ(GetNumberStyleOpening(9, 1, 0), u"");
  EXPECT_EQ(GetNumberStyleOpening(9, 1, 1), u"[");
  EXPECT_EQ(GetNumberStyleClosing(4, 0, 0), u":");
  EXPECT_EQ(GetNumberStyleClosing(4, 1, 0), u";");
  EXPECT_EQ(GetNumberStyleClosing(8, 1, 1), u")");
  // Style 12 and style -1 lie outside the table and give empty text.
  EXPECT_EQ(GetNumberStyleClosing(12, 0, 0), u"");
  EXPECT_EQ(GetNumberStyleOpening(-1, 0, 1), u"");
}

// Every field of the image, set to a value of its own, lands at its offset with
// its width; every byte no field covers stays zero.
TEST(CitationFormatCodec, EveryFieldAtItsOffset) {
  // One 16-bit field: its byte offset and an accessor that returns a reference, so the test can
  // both set it and find it again.
  struct NumberField {
    const char* name;
    std::size_t offset;  // bytes from the start of the record
    std::function<int16_t&(CitationFormat&)> at;
  };
  struct TextField {
    const char* name;
    std::size_t offset;
    std::size_t units;  // slot size, terminator included
    std::function<char16_t*(CitationFormat&)> at;
  };
  std::vector<NumberField> numbers = {
      {"link word", 0, [](CitationFormat& f) -> int16_t& { return f.LinkWord; }},
      {"SortRequired", 262, [](CitationFormat& f) -> int16_t& { return f.SortRequired; }},
      {"citation method", 284, [](CitationFormat& f) -> int16_t& { return f.CitationMethod; }},
  };
  // Ten sort-state words fill bytes 264 to 283.
  for (int i = 0; i < 10; ++i)
    numbers.push_back({"sort state", 264 + 2 * static_cast<std::size_t>(i),
                       [i](CitationFormat& f) -> int16_t& { return f.SortState[i]; }});
  // The comment and the duplicate-record template have offsets inside the in-text part, at 286 +
  // 228 and 286 + 2468.
  std::vector<TextField> texts = {
      {"FormatName", 2, 50, [](CitationFormat& f) { return f.FormatName; }},
      {"TitleOfList", 102, 80, [](CitationFormat& f) { return f.TitleOfList; }},
      {"FormatComment", 286 + 228, 1120, [](CitationFormat& f) { return f.FormatComment; }},
      {"DupRecordTemplate", 286 + 2468, 80, [](CitationFormat& f) { return f.DupRecordTemplate; }},
  };
  // Both parts share one layout, in-text at 286 and list at 3014, 2728 bytes apart.
  for (int partIndex = 0; partIndex < 2; ++partIndex) {
    const bool list = partIndex == 1;
    const std::size_t base = list ? 3014 : 286;
    // Every accessor built below captures this lambda by value, so it keeps pointing at its own
    // part after the loop moves on.
    auto part = [list](CitationFormat& f) -> OutputFormat& { return list ? f.List : f.Text; };
    // Offsets 30 and 32 are left to Reserved15, so ToUpper sits at 34.
    const std::vector<std::pair<std::size_t, int16_t OutputFormat::*>> words = {
        {0, &OutputFormat::Numbering},     {2, &OutputFormat::NumberOrigin}, {4, &OutputFormat::NumberType},
        {6, &OutputFormat::StartNumber},   {8, &OutputFormat::RecordId},     {10, &OutputFormat::CharPerLine},
        {12, &OutputFormat::HeadSpace},    {14, &OutputFormat::CiteType},    {16, &OutputFormat::CiteOption},
        {18, &OutputFormat::AuthorNumber}, {20, &OutputFormat::LeadingAuthor}, {22, &OutputFormat::AuthorFlags},
        {24, &OutputFormat::Punctuation},  {26, &OutputFormat::PageFlags},   {28, &OutputFormat::OutputFlags},
        {34, &OutputFormat::ToUpper}};
    for (const auto& [offset, member] : words)
      numbers.push_back({"part word", base + offset,
                         [part, member](CitationFormat& f) -> int16_t& { return part(f).*member; }});
    for (int i = 0; i < 2; ++i)
      numbers.push_back({"reserved 15", base + 30 + 2 * static_cast<std::size_t>(i),
                         [part, i](CitationFormat& f) -> int16_t& { return part(f).Reserved15[i]; }});
    // Eleven ExceptionItem words, indexes 0 to 10, fill base + 36 to base + 57.
    for (int i = 0; i <= 10; ++i)
      numbers.push_back({"ExceptionItem", base + 36 + 2 * static_cast<std::size_t>(i),
                         [part, i](CitationFormat& f) -> int16_t& { return part(f).ExceptionItem[i]; }});
    for (int i = 0; i < 5; ++i)
      numbers.push_back({"reserved 29", base + 58 + 2 * static_cast<std::size_t>(i),
                         [part, i](CitationFormat& f) -> int16_t& { return part(f).Reserved29[i]; }});
    // The command slot of 80 units takes 160 bytes, ending at base + 228, where the exception
    // templates begin.
    texts.push_back({"Command", base + 68, 80, [part](CitationFormat& f) { return part(f).Command; }});
    texts.push_back({"Etal", base + 2628, 10, [part](CitationFormat& f) { return part(f).Etal; }});
    texts.push_back({"Jetal", base + 2648, 10, [part](CitationFormat& f) { return part(f).Jetal; }});
    texts.push_back({"Separator", base + 2668, 10, [part](CitationFormat& f) { return part(f).Separator; }});
    texts.push_back({"JSeparator", base + 2688, 10, [part](CitationFormat& f) { return part(f).JSeparator; }});
  }
  // Only the list part stores templates 1 to 10, from 3242 to 4841.
  for (int i = 1; i <= 10; ++i)
    texts.push_back({"ExceptionCommand", 3014 + 228 + 160 * static_cast<std::size_t>(i - 1), 80,
                     [i](CitationFormat& f) { return f.List.ExceptionCommand[i]; }});
  // The plug-in name slot runs from 5482 to 5641, just before the list part's et-al text.
  texts.push_back({"FilterDll", 3014 + 2468, 80, [](CitationFormat& f) { return f.List.FilterDll; }});

  CitationFormat f;
  // Counts how many fields claim each byte, for the overlap check and the check that unclaimed
  // bytes are zero.
  std::vector<int> covered(kCitationFormatBytes, 0);
  // The low byte runs 1, 3, 5 … and the high byte 1, 2, 3 … across the 81 number fields, so no
  // value is zero and none repeats.
  int16_t value = 0x0101;
  std::vector<int16_t> values;
  for (const NumberField& n : numbers) {
    n.at(f) = value;
    values.push_back(value);
    value = static_cast<int16_t>(value + 0x0102);
    for (std::size_t b = n.offset; b < n.offset + 2; ++b) ++covered[b];
  }
  // Each slot is filled with a seven-unit pattern starting 8 above the previous slot's start, so
  // no two slots begin with the same unit.
  char16_t letter = 0x3041;
  std::vector<char16_t> firsts;
  for (const TextField& t : texts) {
    char16_t* slot = t.at(f);
    firsts.push_back(letter);
    for (std::size_t u = 0; u + 1 < t.units; ++u) slot[u] = static_cast<char16_t>(letter + u % 7);
    slot[t.units - 1] = 0;
    letter = static_cast<char16_t>(letter + 8);
    for (std::size_t b = t.offset; b < t.offset + 2 * t.units; ++b) ++covered[b];
  }
  // The in-text part stores no exception templates and no plug-in name: the
  // comment and the duplicate-record template take their places.
  SetSlotText(f.Text.ExceptionCommand[1], u"not stored");
  SetSlotText(f.Text.FilterDll, u"not stored");

  std::string image = EncodeCitationFormat(f);
  // The image is kCitationFormatBytes long, 5742 bytes.
  ASSERT_EQ(image.size(), 5742u);
  for (std::size_t b = 0; b < kCitationFormatBytes; ++b) ASSERT_LE(covered[b], 1) << "fields overlap at byte " << b;
  for (std::size_t k = 0; k < numbers.size(); ++k)
    EXPECT_EQ(Word(image, numbers[k].offset), static_cast<uint16_t>(values[k]))
        << numbers[k].name << " at " << numbers[k].offset;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const TextField& t = texts[k];
    for (std::size_t u = 0; u + 1 < t.units; ++u)
      ASSERT_EQ(Word(image, t.offset + 2 * u), static_cast<char16_t>(firsts[k] + u % 7)) << t.name << " unit " << u;
    EXPECT_EQ(Word(image, t.offset + 2 * (t.units - 1)), 0) << t.name << " terminator";
  }
  for (std::size_t b = 0; b < kCitationFormatBytes; ++b) {
    if (covered[b] == 0) {
      // Bytes no field claims, such as the 20 after the list part's last slot, must be written as
      // zero.
      ASSERT_EQ(image[b], '\0') << "reserved byte " << b;
    }
  }

  // Decoding gives the same record, after the range checks of a loaded format.
  CitationFormat expected = f;
  // The two in-text slots that are not stored come back empty after decoding.
  std::fill(std::begin(expected.Text.ExceptionCommand[1]), std::end(expected.Text.ExceptionCommand[1]), u'\0');
  std::fill(std::begin(expected.Text.FilterDll), std::end(expected.Text.FilterDll), u'\0');
  // The filler values may be out of range, so the expected record goes through the same range
  // checks that decoding applies.
  ValidateCitationFormat(expected);
  CitationFormat back;
  ASSERT_EQ(DecodeCitationFormat(reinterpret_cast<const unsigned char*>(image.data()), image.size(), back), 0);
  EXPECT_EQ(back, expected);
}

TEST(CiteTypes, BuiltInTableTexts) {
  struct Row {
    std::u16string label, opening, templ, separator, closing;
  };
  const Row rows[] = {
      {u"(著者名, 年度)", u"(", u"A, Y", u"; ", u")"},
      {u"(著者名)", u"(", u"A", u"; ", u")"},
      {u"(著者名: 出典,年度)", u"(", u"A: S,Y", u"; ", u")"},
      {u"著者名, 年度", u"", u"A, Y", u"; ", u""},
      {u"著者名", u"", u"A", u"; ", u""},
      {u"著者名: 出典,年度", u"", u"A: S,Y", u"; ", u""},
      {u"---自分で入力---", u"", u"", u"; ", u""},
  };
  FormatState state;
  for (int r = 0; r < kCiteTypeRows; ++r) {
    const CiteTypeRow& row = GetBuiltInCiteType(r);
    EXPECT_EQ(row.Label, rows[r].label) << r;
    EXPECT_EQ(row.Opening, rows[r].opening) << r;
    EXPECT_EQ(row.Template, rows[r].templ) << r;
    EXPECT_EQ(row.Separator, rows[r].separator) << r;
    EXPECT_EQ(row.Closing, rows[r].closing) << r;
    // A new FormatState starts with the built-in templates in its cite-type table.
    EXPECT_EQ(state.CiteTypeTable[r].Template, rows[r].templ) << r;
  }
  // Own template: brackets become the opening and closing, the rest (at most 79
  // characters) the template; an unbracketed text is all template.
  SplitOwnCiteString(state, 6, u"[A Y]");
  EXPECT_EQ(state.CiteTypeTable[6].Opening, u"[");
  EXPECT_EQ(state.CiteTypeTable[6].Closing, u"]");
  EXPECT_EQ(state.CiteTypeTable[6].Template, u"A Y");
  SplitOwnCiteString(state, 6, u"A Y");
  EXPECT_EQ(state.CiteTypeTable[6].Opening, u"");
  EXPECT_EQ(state.CiteTypeTable[6].Closing, u"");
  EXPECT_EQ(state.CiteTypeTable[6].Template, u"A Y");
  // One hundred characters between brackets keep only 79 as the template.
  SplitOwnCiteString(state, 6, u"(" + std::u16string(100, u'x') + u")");
  EXPECT_EQ(state.CiteTypeTable[6].Template.size(), 79u);
}

TEST(NumberStyles, BuiltInTableTexts) {
  struct Row {
    std::u16string label, opening, separator, suffix, closing;
  };
  const Row rows[] = {
      {u"- (なし)", u"", u"", u"", u""},          {u"123", u"", u"", u"", u""},
      {u"123.(period)", u"", u".", u".", u""},     {u"123,(comma)", u"", u",", u",", u""},
      {u"123:(colon)", u"", u";", u":", u""},      {u"123;(semicolon)", u"", u";", u";", u""},
      {u"123)", u"", u",", u")", u")"},            {u"123]", u"", u",", u"]", u"]"},
      {u"(123)", u"(", u",", u")", u")"},          {u"[123]", u"[", u",", u"]", u"]"},
  };
  for (int r = 0; r < kNumberStyleRows; ++r) {
    const NumberStyleRow& row = GetNumberStyle(r);
    EXPECT_EQ(row.Label, rows[r].label) << r;
    EXPECT_EQ(row.Opening, rows[r].opening) << r;
    EXPECT_EQ(row.Separator, rows[r].separator) << r;
    EXPECT_EQ(row.ListSuffix, rows[r].suffix) << r;
    EXPECT_EQ(row.TextClosing, rows[r].closing) << r;
  }
  // Index 10 gives row 0's label, and index -1 gives an empty suffix.
  EXPECT_EQ(GetNumberStyle(10).Label, u"- (なし)");
  EXPECT_EQ(GetNumberStyle(-1).ListSuffix, u"");
}

}  // namespace
}  // namespace qib

namespace qib {
namespace {

// A text cut to a slot never ends in a lead surrogate; a text that fits is copied
// whole, whatever its last unit; the rest of the slot is cleared.
TEST(SlotText, CutNeverSplitsASurrogatePair) {
  struct Case {
    std::u16string text;
    std::u16string stored;
  };
  const Case cases[] = {
      {u"abc", u"abc"},
      {u"abcd", u"abc"},
      {u"ab\U0001F600", u"ab"},          // the pair would be cut after its lead
      {u"a\U0001F600", u"a\U0001F600"},  // fits exactly
      {u"ab\xD83D", u"ab\xD83D"},          // a lone lead that fits stays
      {u"", u""},
  };
  for (const Case& c : cases) {
    // Four units hold at most three characters plus the terminator.
    char16_t slot[4];
    // The slot is filled with x first so that any tail SetSlotText leaves uncleared is caught
    // below.
    std::fill(std::begin(slot), std::end(slot), u'x');
    SetSlotText(slot, c.text);
    EXPECT_EQ(SlotText(slot), c.stored);
    // Every unit from the end of the stored text to the end of the slot, the terminator included,
    // must be zero.
    for (std::size_t i = c.stored.size(); i < 4; ++i) EXPECT_EQ(slot[i], 0) << i;
  }
}

}  // namespace
}  // namespace qib
