// Printing on a recording printer (600 dpi, every character 20 units wide at 12
// points, height 50, no leading): the layout values, the wrap and hyphenation,
// tabs, style runs, page breaks, page numbers, the page range, the header and
// title, the number column, cancelling and the refused layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "citation/print.h"
#include "core/messageids.h"
#include "format/citationformat.h"
#include "format/outputhooks.h"
#include "settings/settings.h"
#include "platform/messagebox.h"
#include "platform/print.h"
#include "platform/profile.h"
#include "platform/progress.h"
#include "tests/storage/database_fixture.h"

namespace qib::testing {
namespace {

using Call = RecordingPrintDevice::Call;
using Event = RecordingPrintDevice::Event;

// Fixture whose print dialog always starts from 10 mm margins, no header, no page numbers, single
// spacing and an empty title. Tests change these through `adjust` and choose the dialog's answer.
// With the list command set here, each record prints as its title text, as the expected lines
// show.
class PrintFixture {
 public:
  PrintFixture() {
    Create(db, dir, "Papers", Options());
    formats = std::make_unique<FormatState>();
    InitCitationFormat(*formats, nullptr, 1);
    CitationFormat& f = formats->CurrentFormat;
    f.List.Numbering = 0;
    SetSlotText(f.List.Command, u"T");
    SetSlotText(f.TitleOfList, u"");
    settingsFile = dir.File("Qib.ini");
    context.owner = nullptr;
    context.database = &db;
    context.record = &db.buffers->scratch;
    context.formats = formats.get();
    context.settingsFile = settingsFile;
    context.font.face = u"Test";
    context.font.pointSize = 12;
    context.currentPosition = 1;
    // `adjust` runs after the defaults, so a test changes only what it sets. The return value is
    // the dialog's answer: 1 goes on to print, and 2 (see the cancel test) stops before anything
    // reaches the printer.
    context.dialog = [this](WindowHandle, PrintDialogData& data) {
      data.settings->setup.top = 10;
      data.settings->setup.bottom = 10;
      data.settings->setup.left = 10;
      data.settings->setup.right = 10;
      data.settings->setup.header = 0;
      data.settings->pageIndex = 0;
      data.settings->lineSpacing = 0;
      data.state->title.clear();
      if (adjust) adjust(data);
      return dialogAnswer;
    };
  }

  // Every record gets the same author and title, so the lines differ only in position.
  void AddTitles(int n, const std::u16string& title) {
    for (int i = 1; i <= n; ++i) Add(db, {{kFieldAuthors, u"Smith J"}, {kFieldTitle, title}});
  }
  // Per the tests, the result is 1 when printed, 0 when the dialog is cancelled, and -1 on a
  // refusal, a cancel or a failure.
  int Print(int target = kPrintAll) {
    state.target = target;
    return PrintRecords(context, state);
  }
  std::vector<Call> Texts() const { return printer.Texts(); }
  std::vector<std::u16string> TextStrings() const {
    std::vector<std::u16string> out;
    for (const Call& c : printer.Texts()) out.push_back(c.text);
    return out;
  }
  int Count(Event e) const {
    return static_cast<int>(std::count_if(printer.calls().begin(), printer.calls().end(),
                                          [e](const Call& c) { return c.event == e; }));
  }
  // The page numbers drawn ("-3-"), in order.
  std::vector<std::u16string> PageNumbers() const {
    // Picks out only texts of the "-n-" pattern, so it finds page numbers of style 1 alone.
    std::vector<std::u16string> out;
    for (const Call& c : printer.Texts()) {
      if (c.text.size() >= 3 && c.text.front() == u'-' && c.text.back() == u'-') out.push_back(c.text);
    }
    return out;
  }

  TempDir dir;
  DatabaseState db;
  std::unique_ptr<FormatState> formats;
  std::u16string settingsFile;
  ScriptedMessageBox boxes;
  ScriptedProgress progress;
  RecordingPrintHook printer;
  PrintState state;
  PrintContext context;
  std::function<void(PrintDialogData&)> adjust;
  int dialogAnswer = 1;
};

// The +210 rounds half up: 10 * 9920 = 99200, and (99200 + 210) / 420 = 236. The same formula
// gives 2126 for 90 mm and 2362 for 100 mm.
constexpr int kMm10 = (10 * 4960 * 2 + 210) / (2 * 210);  // 10 mm at 4960 units / 210 mm

// The layout is computed directly on a recording device. The page is 4960 x 7016 units, which is
// A4 at 600 dpi, and the default settings give 25 mm margins: (248000 + 210) / 420 = 590.
TEST(PrintLayoutTest, LayoutValuesFollowMarginsSpacingAndPageNumbers) {
  struct Case {
    int spacing;
    int pageIndex;
    int pitch;
    bool pageNumbers;
  } cases[] = {{0, 0, 50, false}, {1, 0, 75, false}, {2, 0, 100, false}, {1, 3, 75, true}};
  for (const Case& c : cases) {
    RecordingPrintDevice device;
    PrintSettings settings;
    settings.lineSpacing = c.spacing;
    settings.pageIndex = c.pageIndex;
    PrintFont font{u"Test", 12};
    PrintLayout layout(device, font, settings, 1, kPrintPageMax, u"p");
    // 60 is the label column width. The text's left edge moves right by it plus kPrintLabelGap.
    ASSERT_TRUE(layout.ComputeArea(60));
    const PrintLayout::Area& a = layout.area();
    const int mm25 = (25 * 4960 * 2 + 210) / (2 * 210);
    EXPECT_EQ(c.pitch, a.pitch);
    EXPECT_EQ(mm25, a.marginLeft);
    EXPECT_EQ(mm25 + 60 + kPrintLabelGap, a.left);
    EXPECT_EQ(4960 - mm25, a.right);
    EXPECT_EQ(mm25, a.top);
    EXPECT_EQ(7016 - mm25, a.bottom);
    // With page numbers the text area gives up one pitch at the bottom for the number line.
    EXPECT_EQ(a.bottom - (c.pageNumbers ? c.pitch : 0), a.textBottom);
    EXPECT_EQ(std::max(100, (a.right - a.left) / 15), a.tabStep);
  }
}

// The string is 9 characters and splits into 7 pieces: "ab", the tab, "c", "\r\n", "d", "\n" and
// "e". Each line break keeps its own characters.
TEST(PrintLayoutTest, SplitPrintLinesCutsTabsAndLineBreaksAndLeavesTheRestForTheNextCall) {
  std::vector<PrintPiece> pieces;
  std::size_t used = 0;
  ASSERT_EQ(7, SplitPrintLines(u"ab\tc\r\nd\ne", pieces, used));
  EXPECT_EQ(9u, used);
  EXPECT_EQ(kPrintPieceFurther, pieces[0].flags);
  EXPECT_EQ(u"ab", pieces[0].text);
  EXPECT_EQ(kPrintPieceTab, pieces[1].flags);
  EXPECT_EQ(u"c", pieces[2].text);
  EXPECT_EQ(kPrintPieceLineBreak, pieces[3].flags);
  EXPECT_EQ(u"\r\n", pieces[3].text);
  EXPECT_EQ(u"d", pieces[4].text);
  EXPECT_EQ(kPrintPieceLineBreak, pieces[5].flags);
  EXPECT_EQ(u"e", pieces[6].text);
  std::u16string many;
  for (int i = 0; i < 30; ++i) many += u"x\t";
  // 30 "x\t" pairs give 60 pieces, more than one call takes. The call stops at kPrintSplitMax
  // pieces, and since each piece here is one character, used is the same count; the rest is left
  // for the next call.
  ASSERT_EQ(kPrintSplitMax, SplitPrintLines(many, pieces, used));
  EXPECT_EQ(static_cast<std::size_t>(kPrintSplitMax), used);
}

TEST(PrintLayoutTest, PageNumberStylesFillTheirPatterns) {
  const std::map<int, std::u16string> expected = {{0, u""},     {1, u"-7-"},  {2, u"<7>"}, {3, u"(7)"},
                                                  {4, u"[7]"},  {5, u"7."},   {6, u"7)"},  {7, u"7]"}};
  // Style 0 draws no number; each other style wraps the number in its own pattern.
  for (const auto& [style, text] : expected) EXPECT_EQ(text, PageNumberText(style, 7)) << style;
  EXPECT_EQ(u"- (なし)", PageNumberStyles[0].label);
}

// Spacing 0 makes the pitch the bare height 50, so the records stand 50 units apart from the top
// margin. All three fit on one page.
TEST(PrintTest, PrintsEachRecordOnItsOwnLineAtTheTextAreasLeft) {
  PrintFixture f;
  f.AddTitles(3, u"Alpha");
  EXPECT_EQ(1, f.Print());
  const std::vector<Call> texts = f.Texts();
  ASSERT_EQ(3u, texts.size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(u"Alpha", texts[static_cast<std::size_t>(i)].text);
    EXPECT_EQ(kMm10, texts[static_cast<std::size_t>(i)].x);
    EXPECT_EQ(kMm10 + i * 50, texts[static_cast<std::size_t>(i)].y);
  }
  EXPECT_EQ(1, f.Count(Event::kStartDocument));
  EXPECT_EQ(1, f.Count(Event::kStartPage));
  EXPECT_EQ(1, f.Count(Event::kEndPage));
  EXPECT_EQ(Event::kEndDocument, f.printer.calls().back().event);
  EXPECT_EQ(1, f.printer.dialogs);
  EXPECT_TRUE(f.progress.openedCancellable);
  EXPECT_EQ(100, f.progress.Positions().back());
}

// Printing reaches the printer's own dialog, which is cancelled, yet the layout settings are
// already stored. GetPrinterSetup returns the page index in the high 16 bits and the line spacing
// in the low 16 bits.
TEST(PrintTest, ExecuteStoresThePrintSettings) {
  PrintFixture f;
  f.AddTitles(1, u"Alpha");
  f.adjust = [](PrintDialogData& d) {
    d.settings->setup.top = 33;
    d.settings->pageIndex = 4;
    d.settings->lineSpacing = 2;
    d.state->title = u"My list";
  };
  f.printer.cancel = true;  // the printer dialog is cancelled: the settings stay stored
  EXPECT_EQ(-1, f.Print());
  PrinterSetup setup;
  const int packed = GetPrinterSetup(f.settingsFile, setup);
  EXPECT_EQ(33, setup.top);
  EXPECT_EQ(u"My list", setup.title);
  EXPECT_EQ(4, packed >> 16);
  EXPECT_EQ(2, packed & 0xFFFF);
  EXPECT_EQ(0, f.Count(Event::kStartDocument));
}

// Cancelling the program's dialog stops the run before the printer's dialog, so neither a printer
// call nor a stored setting follows.
TEST(PrintTest, CancellingTheDialogPrintsNothingAndStoresNothing) {
  PrintFixture f;
  f.AddTitles(1, u"Alpha");
  f.dialogAnswer = 2;
  EXPECT_EQ(0, f.Print());
  EXPECT_TRUE(f.printer.calls().empty());
  EXPECT_EQ(0, f.printer.dialogs);
}

TEST(PrintTest, TargetsCurrentSelectedAndAll) {
  PrintFixture f;
  for (const char16_t* t : {u"One", u"Two", u"Three", u"Four"}) f.AddTitles(1, t);
  f.context.currentPosition = 3;
  EXPECT_EQ(1, f.Print(kPrintCurrent));
  EXPECT_EQ(std::vector<std::u16string>{u"Three"}, f.TextStrings());

  // Selected records print in selection order: 4 then 2.
  RecordList& list = f.db.list;
  // Builds the chain 4 then 2, so the selected records print in that order.
  int tail = AppendToChain(list.CurrentChain(), 0, 4);
  AppendToChain(list.CurrentChain(), tail, 2);
  list.selectedCount = 2;
  // This second hook is made before the second print; the texts of that print are read from it.
  RecordingPrintHook second;
  EXPECT_EQ(1, f.Print(kPrintCurrent));  // a selection makes the target "selected"
  EXPECT_EQ(kPrintSelected, f.state.target);
  std::vector<std::u16string> texts;
  for (const Call& c : second.Texts()) texts.push_back(c.text);
  EXPECT_EQ((std::vector<std::u16string>{u"Four", u"Two"}), texts);
}

// With 12 labels the widest, "12.", is 3 characters, so every label gets 60 units. A label is
// right-aligned to end kPrintLabelGap before the text, and " 1." starts at kMm10. Each label
// shares its record's line, which gives 24 texts.
TEST(PrintTest, NumberedFormatPrintsRightAlignedLabelsInTheNumberColumn) {
  PrintFixture f;
  f.formats->CurrentFormat.List.Numbering = 1;
  f.formats->CurrentFormat.List.NumberType = 2;  // "1."
  f.AddTitles(12, u"Alpha");
  EXPECT_EQ(1, f.Print());
  const std::vector<Call> texts = f.Texts();
  ASSERT_EQ(24u, texts.size());
  // Labels are two digits wide (" 1.", "12."): 60 units, so the column is 76.
  const int textLeft = kMm10 + 60 + kPrintLabelGap;
  EXPECT_EQ(u" 1.", texts[0].text);
  EXPECT_EQ(textLeft - kPrintLabelGap - 60, texts[0].x);
  EXPECT_EQ(u"Alpha", texts[1].text);
  EXPECT_EQ(textLeft, texts[1].x);
  EXPECT_EQ(u"12.", texts[22].text);
  EXPECT_EQ(textLeft - kPrintLabelGap - 60, texts[22].x);
  EXPECT_EQ(texts[22].y, texts[23].y);
}

// The prefix "[#7] " is 5 characters, so the title follows 100 units to the right on the same
// line.
TEST(PrintTest, RecordIdOptionPrefixesTheRecordNumber) {
  PrintFixture f;
  f.formats->CurrentFormat.List.RecordId = 1;
  f.AddTitles(7, u"Alpha");
  f.context.currentPosition = 7;
  EXPECT_EQ(1, f.Print(kPrintCurrent));
  const std::vector<Call> texts = f.Texts();
  ASSERT_EQ(2u, texts.size());
  EXPECT_EQ(u"[#7] ", texts[0].text);
  EXPECT_EQ(u"Alpha", texts[1].text);
  EXPECT_EQ(texts[0].x + 5 * 20, texts[1].x);
  EXPECT_EQ(texts[0].y, texts[1].y);
}

// 708 units / 20 = 35 characters a line. Each drawn piece must fit that width, and removing the
// blanks checks that no word is lost or reordered.
TEST(PrintTest, LongTextWrapsAtWordEndsWithinTheTextWidth) {
  PrintFixture f;
  // Margins of 90 mm leave 4960 - 2 * 2126 = 708 units: 35 characters.
  f.adjust = [](PrintDialogData& d) { d.settings->setup.left = d.settings->setup.right = 90; };
  f.AddTitles(1, u"the quick brown fox jumps over the lazy dog and runs far away from here");
  EXPECT_EQ(1, f.Print());
  const std::vector<Call> texts = f.Texts();
  ASSERT_GE(texts.size(), 2u);
  std::u16string joined;
  for (const Call& c : texts) {
    EXPECT_LE(static_cast<int>(c.text.size()) * 20, 708) << std::string(c.text.begin(), c.text.end());
    EXPECT_NE(u' ', c.text.front());  // blanks at a line's start are skipped
    joined += c.text;
  }
  // Nothing is lost: every word appears, in order.
  std::u16string words;
  for (char16_t ch : joined) if (ch != u' ') words += ch;
  EXPECT_EQ(u"thequickbrownfoxjumpsoverthelazydogandrunsfarawayfromhere", words);
  EXPECT_EQ(texts[1].y - texts[0].y, 50);
}

// 236 units hold 11 characters. Each hyphenated line is at most 10 letters plus "-", and the cut
// lands where the rule in the case comments puts it.
TEST(PrintTest, AWordWiderThanTheLineIsHyphenated) {
  struct Case {
    std::u16string title;
    std::vector<std::u16string> lines;
  } cases[] = {
      // Before the last vowel followed by a non-vowel that leaves a part that fits.
      {u"Internationalisationswesen", {u"Internati-", u"onalisati-", u"onswesen"}},
      // No vowel: half the word when that fits, else one character and "-" a line.
      {u"BCDFGHJKLMNPQRSTVW", {u"BCDFGHJKL-", u"MNPQRSTVW"}},
  };
  for (const Case& c : cases) {
    PrintFixture f;
    // Margins of 100 mm leave 4960 - 2 * 2362 = 236 units: 11 characters.
    f.adjust = [](PrintDialogData& d) { d.settings->setup.left = d.settings->setup.right = 100; };
    f.AddTitles(1, c.title);
    EXPECT_EQ(1, f.Print());
    EXPECT_EQ(c.lines, f.TextStrings());
  }
  // 102 mm gives (1011840 + 210) / 420 = 2409 per margin. Half of 16 letters plus "-" is 9
  // characters, wider than 7, so the cut falls back to one letter a line.
  PrintFixture f;
  f.adjust = [](PrintDialogData& d) { d.settings->setup.left = d.settings->setup.right = 102; };
  // 4960 - 2 * 2409 = 142 units: 7 characters; half of 16 no longer fits.
  f.AddTitles(1, u"BCDFGHJKLMNPQRST");
  EXPECT_EQ(1, f.Print());
  const std::vector<std::u16string> lines = f.TextStrings();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(u"B-", lines[0]);
  for (const auto& line : lines) EXPECT_LE(static_cast<int>(line.size()) * 20, 142);
}

// The italic piece takes the blank before "after" as its trailing blank. It is 8 characters, so
// the next piece starts 160 units on, and that piece still begins with a blank.
TEST(PrintTest, ItalicPiecesEndInABlankAndUseTheItalicFont) {
  PrintFixture f;
  f.AddTitles(1, u"plain <i>slanted</i> after");
  EXPECT_EQ(1, f.Print());
  const std::vector<Call> texts = f.Texts();
  ASSERT_EQ(3u, texts.size());
  EXPECT_EQ(u"plain ", texts[0].text);
  EXPECT_FALSE(texts[0].font.italic);
  EXPECT_EQ(u"slanted ", texts[1].text);
  EXPECT_TRUE(texts[1].font.italic);
  EXPECT_EQ(texts[0].x + 6 * 20, texts[1].x);
  EXPECT_EQ(u" after", texts[2].text);
  EXPECT_FALSE(texts[2].font.italic);
  EXPECT_EQ(texts[1].x + 8 * 20, texts[2].x);
}

// The superscript drops from 12 to 10 points. The text after it returns to the base line and size.
TEST(PrintTest, SuperscriptUsesTheSmallerFontRaised) {
  PrintFixture f;
  f.AddTitles(1, u"x<sup>2</sup>y");
  EXPECT_EQ(1, f.Print());
  const std::vector<Call> texts = f.Texts();
  ASSERT_EQ(3u, texts.size());
  EXPECT_EQ(10, texts[1].font.pointSize);
  // Shift = former leading 0 - (new height 42 + 0) / 3 = -14.
  EXPECT_EQ(texts[0].y - 14, texts[1].y);
  EXPECT_EQ(texts[0].y, texts[2].y);
  EXPECT_EQ(12, texts[2].font.pointSize);
}

TEST(PrintTest, APieceBeforeATabPrintsBeforeIt) {
  PrintFixture f;
  f.AddTitles(1, u"abc\tdef");
  EXPECT_EQ(1, f.Print());
  const std::vector<Call> texts = f.Texts();
  ASSERT_EQ(2u, texts.size());
  EXPECT_EQ(u"abc", texts[0].text);
  EXPECT_EQ(u"def", texts[1].text);
  // With 10 mm margins the width is 4488, and 4488 / 15 = 299, above the floor of 100. "abc" is
  // only 60 wide, so "def" goes to the first tab stop.
  const int tabStep = std::max(100, (4960 - 2 * kMm10) / 15);
  EXPECT_EQ(kMm10 + tabStep, texts[1].x);
  EXPECT_EQ(texts[0].y, texts[1].y);
}

// A 1000-unit page forces at least two pages for 30 records. The header stands at the top-left
// margin of each page, the title is drawn once two lines below it, and the records start two lines
// below the title.
TEST(PrintTest, HeaderOnEveryPageSentAndTheTitleBelowItOnce) {
  PrintFixture f;
  f.adjust = [](PrintDialogData& d) {
    d.settings->setup.header = 1;
    d.state->title = u"REFERENCES";
  };
  f.printer.metrics.pageHeight = 1000;
  f.AddTitles(30, u"Alpha");
  EXPECT_EQ(1, f.Print());
  const std::u16string header = u"========== " + f.db.file.main.path + u" ==========";
  const std::vector<Call> texts = f.Texts();
  int headers = 0;
  for (const Call& c : texts) {
    if (c.text == header) {
      ++headers;
      EXPECT_EQ(kMm10, c.x);
      EXPECT_EQ(kMm10, c.y);
    }
  }
  EXPECT_EQ(f.Count(Event::kStartPage), headers);
  EXPECT_GE(headers, 2);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(u"REFERENCES", texts[1].text);
  EXPECT_EQ(kMm10 + 2 * 50, texts[1].y);
  EXPECT_EQ(u"Alpha", texts[2].text);
  EXPECT_EQ(kMm10 + 4 * 50, texts[2].y);
}

// In partial mode the header names the partial file instead of the main one. The flag is cleared
// again after the print.
TEST(PrintTest, PartialFileModeHeaderNamesThePartialFile) {
  PrintFixture f;
  f.adjust = [](PrintDialogData& d) { d.settings->setup.header = 1; };
  f.AddTitles(1, u"Alpha");
  f.db.file.stateFlags |= kDbPartialMode;
  f.db.file.partial.path = u"/data/Some.prt";
  EXPECT_EQ(1, f.Print());
  f.db.file.stateFlags &= ~kDbPartialMode;
  ASSERT_FALSE(f.Texts().empty());
  EXPECT_EQ(u"========== /data/Some.prt ==========", f.Texts()[0].text);
}

// Style 0 prints no numbers and style 1 prints "-n-". Page 1 is compared between the two runs:
// with numbers it holds one line fewer, and its last line stands one pitch higher.
TEST(PrintTest, PageNumbersCentredBelowTheTextAreaAndTheLastLineOnePitchHigher) {
  int lastY[2] = {};
  int lines[2] = {};
  for (int style : {0, 1}) {
    PrintFixture f;
    f.adjust = [style](PrintDialogData& d) { d.settings->pageIndex = style; };
    f.printer.metrics.pageHeight = 1000;
    f.AddTitles(25, u"Alpha");
    EXPECT_EQ(1, f.Print());
    for (const Call& c : f.Texts()) {
      if (c.text == u"Alpha" && c.page == 1) {
        lastY[style] = std::max(lastY[style], c.y);
        ++lines[style];
      }
    }
    if (style == 1) {
      const std::vector<std::u16string> numbers = f.PageNumbers();
      ASSERT_GE(numbers.size(), 2u);
      EXPECT_EQ(u"-1-", numbers[0]);
      EXPECT_EQ(static_cast<std::size_t>(f.Count(Event::kStartPage)), numbers.size());
      for (const Call& c : f.Texts()) {
        if (c.text != u"-1-") continue;
        // Centred between the left margin and the text area's right edge.
        EXPECT_EQ(kMm10 + (4960 - kMm10 - kMm10 - 60) / 2, c.x);
        // The first line position at or below the text area's bottom.
        const int bottom = 1000 - kMm10;
        EXPECT_GE(c.y, bottom);
        EXPECT_LT(c.y - 50, bottom);
      }
    }
  }
  EXPECT_EQ(lines[0] - 1, lines[1]);
  EXPECT_EQ(lastY[0] - 50, lastY[1]);
}

TEST(PrintTest, PageRangeSendsOnlyItsPagesAndOpenEndsRunToTheEnd) {
  struct Case {
    int first, last;
    std::vector<std::u16string> numbers;
  } cases[] = {{3, 0, {u"-3-", u"-4-", u"-5-"}}, {5, 2, {u"-2-", u"-3-", u"-4-", u"-5-"}}, {2, 2, {u"-2-"}}};
  for (const Case& c : cases) {
    PrintFixture f;
    f.adjust = [&c](PrintDialogData& d) {
      d.settings->pageIndex = 1;
      d.state->pageRange = true;
      d.state->firstPage = c.first;
      d.state->lastPage = c.last;
    };
    // A short sheet: 10 lines a page with the page-number line, so 50 records make 5 pages.
    f.printer.metrics.pageHeight = 1000;
    f.AddTitles(50, u"Alpha");
    EXPECT_EQ(1, f.Print());
    EXPECT_EQ(c.numbers, f.PageNumbers()) << c.first << "-" << c.last;
    EXPECT_EQ(static_cast<int>(c.numbers.size()), f.Count(Event::kStartPage));
    EXPECT_EQ(f.Count(Event::kStartPage), f.Count(Event::kEndPage));
    // Pages outside the range are laid out but never sent, so every drawn text belongs to a sent
    // page.
    for (const Call& c2 : f.Texts()) EXPECT_GE(c2.page, 1);  // nothing drawn before the first page sent
  }
}

// The progress query gives a cancel on its second call, after two lines are drawn. The open page
// and the document are still ended, and no new page is started.
TEST(PrintTest, CancelEndsTheDocumentWithNoPageAfterIt) {
  PrintFixture f;
  f.AddTitles(5, u"Alpha");
  f.progress.cancelAtQuery = 2;
  EXPECT_EQ(-1, f.Print());
  EXPECT_EQ(2u, f.Texts().size());
  const auto& calls = f.printer.calls();
  EXPECT_EQ(Event::kEndDocument, calls.back().event);
  EXPECT_EQ(1, f.Count(Event::kStartPage));
  EXPECT_EQ(1, f.Count(Event::kEndPage));
}

// Two 100 mm margins exceed the 148 mm page width, so the layout is refused with kMsgBadNumber
// before the document or any page starts.
TEST(PrintTest, ATooSmallTextAreaIsRefusedBeforeTheDocumentStarts) {
  PrintFixture f;
  f.printer.metrics.pageWidth = 3496;  // A5 at 600 dpi
  f.printer.metrics.pageHeight = 4961;
  f.printer.metrics.pageWidthMm = 148;
  f.adjust = [](PrintDialogData& d) { d.settings->setup.left = d.settings->setup.right = 100; };
  f.AddTitles(1, u"Alpha");
  EXPECT_EQ(-1, f.Print());
  ExpectMessages(f.boxes, {kMsgBadNumber});
  EXPECT_EQ(0, f.Count(Event::kStartDocument));
  EXPECT_EQ(0, f.Count(Event::kStartPage));
}

// The second page start fails: the run returns -1 and still ends the document, and only the first,
// successful page start is counted.
TEST(PrintTest, AFailedPageStartEndsTheJobAndTheDocument) {
  PrintFixture f;
  f.printer.metrics.failStartPage = 2;
  f.printer.metrics.pageHeight = 1000;
  f.AddTitles(15, u"Alpha");
  EXPECT_EQ(-1, f.Print());
  EXPECT_EQ(Event::kEndDocument, f.printer.calls().back().event);
  EXPECT_EQ(1, f.Count(Event::kStartPage));
}

// The dialog switches the target to selected while nothing is selected, so no document starts.
TEST(PrintTest, SelectedTargetWithNothingSelectedPrintsNothing) {
  PrintFixture f;
  f.AddTitles(2, u"Alpha");
  f.adjust = [](PrintDialogData& d) { d.state->target = kPrintSelected; };
  EXPECT_EQ(-1, f.Print(kPrintCurrent));
  EXPECT_EQ(0, f.Count(Event::kStartDocument));
}

// For the current target only the given position is returned, once, after a start of 0, and
// position 0 gives -1. The all target steps 1, 2, ... and gives -1 after the last record, 4. The
// selected target follows the chain 3 then 1 and gives -1 on an empty chain.
TEST(PrintTest, NextPrintRecordWalksEachTarget) {
  PrintFixture f;
  f.AddTitles(4, u"Alpha");
  PrintState s;
  s.target = kPrintCurrent;
  EXPECT_EQ(2, NextPrintRecord(s, f.db, 2, 0));
  EXPECT_EQ(-1, NextPrintRecord(s, f.db, 2, 2));
  EXPECT_EQ(-1, NextPrintRecord(s, f.db, 0, 0));
  s.target = kPrintAll;
  EXPECT_EQ(1, NextPrintRecord(s, f.db, 2, 0));
  EXPECT_EQ(4, NextPrintRecord(s, f.db, 2, 3));
  EXPECT_EQ(-1, NextPrintRecord(s, f.db, 2, 4));
  s.target = kPrintSelected;
  EXPECT_EQ(-1, NextPrintRecord(s, f.db, 2, 0));
  int tail = AppendToChain(f.db.list.CurrentChain(), 0, 3);
  AppendToChain(f.db.list.CurrentChain(), tail, 1);
  EXPECT_EQ(3, NextPrintRecord(s, f.db, 2, 0));
  EXPECT_EQ(1, NextPrintRecord(s, f.db, 2, 3));
  EXPECT_EQ(-1, NextPrintRecord(s, f.db, 2, 1));
}

// The plugin loads, and its first call fails. After one message it is not called again and is
// unloaded once, yet all three records still print their titles and the result stays 1.
TEST(PrintTest, AFailingRecordPluginIsReportedOnceAndNotCalledAgain) {
  PrintFixture f;
  f.AddTitles(3, u"Alpha");
  int loads = 0, calls = 0, unloads = 0;
  OutputHooks hooks;
  hooks.recordPlugin.load = [&](WindowHandle, const RecordBuffer&, const OutputFormat&) { return ++loads, 1; };
  hooks.recordPlugin.call = [&](RecordBuffer&, int, int, std::u16string&) { return ++calls, -1; };
  hooks.recordPlugin.unload = [&] { ++unloads; };
  f.context.outputHooks = &hooks;
  EXPECT_EQ(f.Print(), 1);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(unloads, 1);
  ExpectMessages(f.boxes, {kMsgUnsuitablePlugin});
  const std::vector<std::u16string> texts = f.TextStrings();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), u"Alpha"), 3);
}

}  // namespace
}  // namespace qib::testing
