// Printing: the job (settings, templates, records) and the page layout with its
// word wrap, hyphenation, page breaks, page numbers and page range.
#include "citation/print.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/messages.h"
#include "core/textutil.h"
#include "format/rtfwriter.h"
#include "format/template.h"
#include "storage/database.h"
#include "storage/recordlist.h"
#include "storage/recordstore.h"

namespace qib {

// Index 0 is the setting with no page number: PageNumberText returns an empty text for it, and
// ComputeArea then leaves the pattern empty, so PrintPageNumber draws nothing. Every other entry
// gives the label, then the text before the number and the text after it.
const std::array<PageNumberStyle, 8> PageNumberStyles = {{
    {u"- (なし)", u"", u""},
    {u"-123-", u"-", u"-"},
    {u"<123>", u"<", u">"},
    {u"(123)", u"(", u")"},
    {u"[123]", u"[", u"]"},
    {u"123.", u"", u"."},
    {u"123)", u"", u")"},
    {u"123]", u"", u"]"},
}};

// The index is the lineSpacing value, clamped to 0-2 in LoadPrintSettings. ComputeArea turns it
// into a pitch of (index + 2) / 2 line heights: 1, 1.5 or 2.
const std::array<std::u16string_view, 3> PrintLineSpacings = {u"1行", u"1.5行", u"2行"};

namespace {

// std::to_string gives only ASCII digits and a minus sign, so widening each char to char16_t gives
// the same text.
std::u16string Decimal(int n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// Both the ASCII space and the ideographic space U+3000 are dropped at the start of a printed
// line.
bool IsLineStartBlank(char16_t c) { return c == u' ' || c == u'\u3000'; }

// The end of the word that starts at `start`: after a blank or a hyphen, or after
// a Japanese character after which a line may break; the end of the text ends
// the last word.
std::size_t WordEnd(std::u16string_view text, std::size_t start) {
  // The character that ends a word stays in that word, so "ab cd" from 0 gives 3 and the blank is
  // printed at the end of the first word.
  const std::size_t n = text.size();
  for (std::size_t i = start; i < n; ++i) {
    const char16_t c = text[i];
    if (c == u' ' || c == u'-') return i + 1;
    // A character from U+3000 up is tested together with its next character; the last character of
    // the text has no pair and falls through to the end of the text.
    if (c >= 0x3000 && i + 1 < n) {
      const char16_t pair[3] = {c, text[i + 1], 0};
      if (CanBreakLineBetween(pair) != 0) return i + 1;
    }
  }
  return n;
}

// The trimmed template with a new line at its end unless it ends in "\n" or "\N".
std::u16string PrintTemplate(std::u16string_view command) {
  std::size_t from = 0, to = command.size();
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000'; };
  while (from < to && blank(command[from])) ++from;
  while (to > from && blank(command[to - 1])) --to;
  std::u16string text(command.substr(from, to - from));
  const std::size_t n = text.size();
  // The test is for the two-character escape backslash plus n or N, not for a newline character. A
  // template "A B" becomes "A B\n" as an escape, so each record ends with a line break; a text
  // shorter than two characters always gets one.
  if (n < 2 || text[n - 2] != u'\\' || (text[n - 1] != u'n' && text[n - 1] != u'N')) text += u"\\n";
  return text;
}

}  // namespace

PrintSettings LoadPrintSettings(std::u16string_view settingsFile, std::u16string_view title) {
  PrintSettings settings;
  settings.setup.title = std::u16string(title);
  // GetPrinterSetup fills the setup and returns a packed value: line spacing in the low 16 bits
  // and the page number style in the high 16 bits.
  const int packed = GetPrinterSetup(settingsFile, settings.setup);
  // Clamping maps stored values out of range to the nearest valid setting, including a negative
  // packed value that shifts to a negative style.
  settings.lineSpacing = std::clamp(packed & 0xFFFF, 0, 2);
  settings.pageIndex = std::clamp(packed >> 16, 0, 7);
  return settings;
}

void InitPageSetup(PrintState& state) { state.pageSetupDone = true; }

// Positions are 1-based, and 0 asks for the first one. For all records, 0 gives 1, 2, …,
// listLength and then -1. For the current record there is one answer only, and it is -1 when
// currentPosition is outside the list.
int NextPrintRecord(const PrintState& state, const DatabaseState& database, int currentPosition, int previous) {
  const RecordList& list = database.list;
  switch (state.target) {
    case kPrintCurrent:
      if (previous != 0) return -1;
      return currentPosition >= 1 && currentPosition <= list.listLength ? currentPosition : -1;
    case kPrintSelected:
      return NextSelectedPosition(list, previous);
    default:
      return previous >= 0 && previous < list.listLength ? previous + 1 : -1;
  }
}

// Each piece is a view into `text`, so `text` must outlive `pieces`. At most kPrintSplitMax pieces
// are made per call, and `used` tells the caller where to resume; PrintTextSegment loops on it
// until the run is used up.
int SplitPrintLines(std::u16string_view text, std::vector<PrintPiece>& pieces, std::size_t& used) {
  pieces.clear();
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && static_cast<int>(pieces.size()) < kPrintSplitMax) {
    const char16_t c = text[i];
    if (c == u'\t') {
      pieces.push_back({kPrintPieceTab, text.substr(i, 1)});
      ++i;
    } else if (c == u'\r') {
      const std::size_t length = i + 1 < n ? 2 : 1;
      pieces.push_back({kPrintPieceLineBreak, text.substr(i, length)});
      i += length;
    } else if (c == u'\n') {
      pieces.push_back({kPrintPieceLineBreak, text.substr(i, 1)});
      ++i;
    } else {
      std::size_t j = i;
      while (j < n && text[j] != u'\t' && text[j] != u'\r' && text[j] != u'\n') ++j;
      pieces.push_back({kPrintPieceFurther, text.substr(i, j - i)});
      i = j;
    }
  }
  used = i;
  return static_cast<int>(pieces.size());
}

// Style 2 with page 5 gives "<5>"; a style outside 1-7 gives an empty text.
std::u16string PageNumberText(int style, int page) {
  if (style <= 0 || style >= static_cast<int>(PageNumberStyles.size())) return {};
  const PageNumberStyle& s = PageNumberStyles[static_cast<std::size_t>(style)];
  return std::u16string(s.before) + Decimal(page) + std::u16string(s.after);
}

// ---- the layout ----------------------------------------------------------------

PrintLayout::PrintLayout(PrintDevice& device, const PrintFont& font, const PrintSettings& settings,
                         int firstPage, int lastPage, std::u16string_view headerPath)
    : device_(device), base_(font), font_(font), settings_(settings), first_(firstPage), last_(lastPage),
      headerPath_(headerPath) {
  // The base font is selected at once so that widths measured before any style change use its
  // metrics.
  metrics_ = device_.SelectFont(base_);
}

bool PrintLayout::ComputeArea(int labelWidth) {
  const int hres = device_.PageWidth();
  const int hsize = std::max(1, device_.PageWidthMm());
  // This turns millimetres into device units, rounded to the nearest unit: with hres 4800 and
  // hsize 200 mm, a 25 mm margin gives (240000 + 200) / 400 = 600. The max(1, …) keeps a zero page
  // width from dividing by zero.
  auto units = [&](int mm) { return static_cast<int>((static_cast<long long>(mm) * hres * 2 + hsize) / (2 * hsize)); };
  const PrinterSetup& setup = settings_.setup;
  area_.marginLeft = units(setup.left);
  // With numbering, the text column moves right by the widest label plus a gap, and
  // PrintNumberLabel right-aligns each label in that column.
  area_.numberColumn = labelWidth > 0 ? labelWidth + kPrintLabelGap : 0;
  area_.left = area_.marginLeft + area_.numberColumn;
  area_.right = hres - units(setup.right);
  area_.top = units(setup.top);
  area_.bottom = device_.PageHeight() - units(setup.bottom);
  area_.lineHeight = metrics_.height + metrics_.externalLeading;
  area_.pitch = (std::clamp(settings_.lineSpacing, 0, 2) + 2) * area_.lineHeight / 2;
  // When page numbers are on, one pitch above the bottom margin is kept free of text.
  area_.textBottom = area_.bottom - (settings_.pageIndex > 0 ? area_.pitch : 0);
  // Tab stops are a fifteenth of the text width, but never closer than kPrintMinTabStep.
  area_.tabStep = std::max(kPrintMinTabStep, (area_.right - area_.left) / 15);
  const int style = settings_.pageIndex;
  if (style > 0 && style < static_cast<int>(PageNumberStyles.size())) {
    const PageNumberStyle& s = PageNumberStyles[static_cast<std::size_t>(style)];
    pattern_ = std::u16string(s.before) + u"%d" + std::u16string(s.after);
  }
  // False when the text column is narrower than kPrintMinTextWidth, the pitch is zero, or not even
  // one line fits between the top and textBottom. PrintRecordPages then shows a message and prints
  // nothing.
  return area_.right - area_.left >= kPrintMinTextWidth && area_.pitch > 0 &&
         area_.textBottom >= area_.top + area_.pitch;
}

bool PrintLayout::StartDocument(std::u16string_view title) {
  // A failed start sets both flags, so every later layout call returns false at once.
  if (!device_.StartDocument(title)) {
    failed_ = stopped_ = true;
    return false;
  }
  documentStarted_ = true;
  return true;
}

void PrintLayout::Finish() {
  if (!documentStarted_) return;
  // The last page is closed only if it was counted, started and in range and not already closed by
  // a page break. Its number is drawn before EndPage, as at every page break.
  if (pageCount_ > pagesFinished_ && pageStarted_ && InRange(pageCount_)) {
    PrintPageNumber();
    if (!device_.EndPage()) failed_ = true;
  }
  pagesFinished_ = pageCount_;
  pageStarted_ = false;
  if (!device_.EndDocument()) failed_ = true;
  documentStarted_ = false;
}

bool PrintLayout::CheckCancel() {
  // The callback is polled only until the layout stops. cancelled_flag_ marks a stop by the user,
  // apart from a stop by the page range or the device.
  if (!stopped_ && cancelled_ && cancelled_()) stopped_ = cancelled_flag_ = true;
  return stopped_;
}

bool PrintLayout::StartPrintPage() {
  if (!device_.StartPage()) {
    failed_ = stopped_ = true;
    return false;
  }
  pageStarted_ = true;
  return true;
}

bool PrintLayout::EnsurePage(int x) {
  // A page is counted lazily, on the first output at the top-left of an empty page. A page before
  // the range is counted but never started, so the layout runs on through it without drawing;
  // pageCounted_ keeps the same page from being counted twice.
  if (line_ == 0 && x == 0 && !pageCounted_) {
    ++pageCount_;
    pageCounted_ = true;
    if (InRange(pageCount_) && !StartPrintPage()) return false;
  }
  return !stopped_;
}

void PrintLayout::PrintPageNumber() {
  if (pattern_.empty()) return;
  const std::u16string text = PageNumberText(settings_.pageIndex, pageCount_);
  const PlainFontScope plain(*this);
  int line = 0;
  while (area_.top + line * area_.pitch < area_.bottom) ++line;
  const int width = Width(text);
  // The number is centred between the left margin and the right edge of the text, ignoring the
  // number column.
  const int x = area_.marginLeft + (area_.right - area_.marginLeft - width) / 2;
  device_.DrawText(x, area_.top + line * area_.pitch, text);
}

bool PrintLayout::PageBreakIfNeeded() {
  // Because shift_ is subtracted, a line raised or lowered by SwitchPrintFont is judged by its
  // unshifted position.
  if (LineY() - shift_ < area_.textBottom) return !stopped_;
  line_ = 0;
  x_ = 0;
  if (pageStarted_ && InRange(pageCount_)) {
    PrintPageNumber();
    if (!device_.EndPage()) failed_ = stopped_ = true;
  }
  pageStarted_ = false;
  pageCounted_ = false;
  pagesFinished_ = pageCount_;
  if (CheckCancel()) return false;
  // When the range ends at page 3, the break after page 3 stops the layout, and the caller's loop
  // then ends with a normal result.
  if (pageCount_ >= last_) {
    // Every page of the range is printed: the rest is laid out for nothing.
    stopped_ = true;
    return false;
  }
  // The header counts and starts the next page at once, which is why pageCounted_ was cleared just
  // above.
  if (settings_.setup.header != 0) return PrintPageHeader(area_.marginLeft);
  return true;
}

bool PrintLayout::NewLine() {
  ++line_;
  x_ = 0;
  return PageBreakIfNeeded();
}

void PrintLayout::Draw(int x, std::u16string_view text) {
  // x is relative to area_.left, after the number column. Text on a page outside the range moves
  // x_ and line_ without being drawn.
  if (pageStarted_ && InRange(pageCount_)) device_.DrawText(area_.left + x, LineY(), text);
}

bool PrintLayout::PrintPageHeader(int x) {
  // A header is drawn only at the top of a page. It counts the page itself, so a later EnsurePage
  // does not count it again.
  if (line_ != 0) return !stopped_;
  ++pageCount_;
  pageCounted_ = true;
  if (InRange(pageCount_) && !StartPrintPage()) return false;
  {
    const PlainFontScope plain(*this);
    const std::u16string text = u"========== " + headerPath_ + u" ==========";
    if (pageStarted_ && InRange(pageCount_)) device_.DrawText(x, LineY() - shift_, text);
  }
  line_ = 2;
  return !stopped_;
}

bool PrintLayout::PrintTitle(std::u16string_view title) {
  if (title.empty()) return !stopped_;
  if (!EnsurePage(0)) return false;
  {
    const PlainFontScope plain(*this);
    // A title wider than the whole line, measured from the left margin, is neither drawn nor given
    // any lines.
    if (Width(title) > area_.right - area_.marginLeft) return !stopped_;
    if (pageStarted_ && InRange(pageCount_)) device_.DrawText(area_.marginLeft, LineY(), title);
  }
  line_ += 2;
  x_ = 0;
  return PageBreakIfNeeded();
}

bool PrintLayout::PrintNumberLabel(std::u16string_view label) {
  if (line_ == 0 && !EnsurePage(0)) return false;
  const PlainFontScope plain(*this);
  const int width = Width(label);
  // The label ends kPrintLabelGap before the text column, so labels of different widths line up on
  // their right edge.
  if (pageStarted_ && InRange(pageCount_)) device_.DrawText(area_.left - kPrintLabelGap - width, LineY(), label);
  return !stopped_;
}

void PrintLayout::PlainFont() {
  font_ = base_;
  metrics_ = device_.SelectFont(font_);
}

// The current font is saved and restored along with its metrics, so measuring or drawing in the
// plain font leaves the styled text's widths unchanged.
PrintLayout::PlainFontScope::PlainFontScope(PrintLayout& layout) : layout_(layout), saved_(layout.font_) {
  layout_.PlainFont();
}

PrintLayout::PlainFontScope::~PlainFontScope() {
  layout_.font_ = saved_;
  layout_.metrics_ = layout_.device_.SelectFont(saved_);
}

int PrintLayout::PlainWidth(std::u16string_view text) {
  const PlainFontScope plain(*this);
  return Width(text);
}

// Codes 2/130, 4/132 and 8/136 switch italic, bold and underline on and back to the base. Codes 16
// and 32 select a font two points smaller than the base and set shift_, and 144/160 return to the
// base size with no shift. Any other code changes nothing.
void PrintLayout::SwitchPrintFont(int code) {
  const PrintFontMetrics former = metrics_;
  auto smaller = [&] {
    font_.pointSize = std::max(1, base_.pointSize - 2);
    metrics_ = device_.SelectFont(font_);
    return metrics_.height + metrics_.externalLeading;
  };
  switch (code) {
    case 2: font_.italic = italic_ = true; break;
    case 130: font_.italic = italic_ = false; break;
    case 4: font_.weight = 700; break;
    case 132: font_.weight = base_.weight; break;
    case 8: font_.underline = true; break;
    case 136: font_.underline = base_.underline; break;
    case 16: {
      const int height = smaller();
      // With a former external leading of 2 and a new line height of 30, the shift is 2 - 10 = -8.
      shift_ = former.externalLeading - height / 3;
      // smaller() has already selected the font, so the common SelectFont below is skipped.
      return;
    }
    case 32: {
      const int height = smaller();
      // With a former external leading of 2, an ascent of 40 and a new line height of 30, the
      // shift is 2 + 40 - 15 = 27.
      shift_ = former.externalLeading + former.ascent - height / 2;
      return;
    }
    case 144:
    case 160:
      font_.pointSize = base_.pointSize;
      shift_ = 0;
      break;
    default: return;
  }
  metrics_ = device_.SelectFont(font_);
}

// Where a word that fits no line is cut: before the last vowel followed by a
// non-vowel such that the part before it (and the hyphen) fits; else after half
// its characters when that fits; else after one character.
std::size_t PrintLayout::Hyphenate(std::u16string_view word, int x, int w) {
  const int hyphen = Width(u"-");
  // The search stops at k = 1, so at least one character always stays before the hyphen.
  for (std::size_t k = word.size(); k-- > 1;) {
    if (IsVowel(word[k]) && k + 1 < word.size() && !IsVowel(word[k + 1]) &&
        x + Width(word.substr(0, k)) + hyphen <= w)
      return k;
  }
  const std::size_t half = word.size() / 2;
  // A 9-character word is tried at half = 4. The final fallback of 1 keeps the wrap moving even
  // when nothing fits.
  if (half >= 1 && x + Width(word.substr(0, half)) + hyphen <= w) return half;
  return 1;
}

bool PrintLayout::PrintWrappedText(std::u16string_view text, int flags) {
  if (stopped_) return false;
  const int w = area_.right - area_.left;
  if (flags & kPrintPieceTab) {
    if (!EnsurePage(x_)) return false;
    // This moves to the next multiple of tabStep: with a step of 300, x 450 goes to 600 and x 600
    // goes to 900.
    x_ = (x_ / area_.tabStep + 1) * area_.tabStep;
    if (x_ > w) {
      if (!NewLine()) return false;
      x_ = area_.tabStep;
    }
    return true;
  }
  if (flags & kPrintPieceLineBreak) {
    // EnsurePage comes first so that an empty line at the top of a page still counts and starts
    // that page.
    if (!EnsurePage(x_)) return false;
    return NewLine();
  }
  // The first text piece of a record starts at the left edge, whatever the last record left in x_.
  if (flags & kPrintPieceFirst) x_ = 0;
  const std::u16string blank = italic_ ? u" " : u"";
  std::size_t pos = 0;
  const std::size_t n = text.size();
  while (pos < n) {
    if (x_ == 0) {
      while (pos < n && IsLineStartBlank(text[pos])) ++pos;
      if (pos >= n) break;
    }
    if (!EnsurePage(x_)) return false;
    // Past 95% of the width, no word is tried on this line.
    if (static_cast<long long>(x_) * 20 > static_cast<long long>(w) * 19) {
      if (!NewLine()) return false;
      continue;
    }
    const std::u16string_view rest = text.substr(pos);
    std::size_t good = 0, plain = 0, end = 0, wordStart = 0;
    std::size_t take = 0;  // characters printed on this line; 0 when nothing fits
    bool endLine = false;
    bool fits = true;
    // Words are added while they fit. The whole rest is taken if it fits. Past 90% the line ends
    // after this word; a word ending between 70% and 90% is kept as a good break; an earlier one
    // only marks where the overflowing word starts.
    for (std::size_t from = 0; from < rest.size();) {
      end = WordEnd(rest, from);
      const int e = x_ + Width(rest.substr(0, end));
      if (e > w) {
        fits = false;
        wordStart = from;
        break;
      }
      if (end == rest.size()) {
        take = end;
        break;
      }
      if (static_cast<long long>(e) * 10 > static_cast<long long>(w) * 9) {
        take = end;
        endLine = true;
        break;
      }
      if (static_cast<long long>(e) * 10 > static_cast<long long>(w) * 7) good = end;
      else plain = end;
      from = end;
    }
    std::u16string piece;
    if (fits) {
      piece.assign(rest.substr(0, take));
    } else if (good > 0) {
      piece.assign(rest.substr(0, good));
      take = good;
      endLine = true;
    } else if (static_cast<long long>(x_) * 10 > static_cast<long long>(w) * 7) {
      if (!NewLine()) return false;
      continue;
    } else {
      // No good break exists here, so plain equals wordStart and the cut is measured after the
      // words that fit. After a NewLine, x_ is 0, so this branch is reached and at least one
      // character is always taken.
      const int before = x_ + Width(rest.substr(0, plain));
      const std::u16string_view word = rest.substr(wordStart, end - wordStart);
      const std::size_t cut = Hyphenate(word, before, w);
      take = wordStart + cut;
      piece.assign(rest.substr(0, take));
      piece += u'-';
      endLine = true;
    }
    // In italic a blank follows every piece, and that blank also counts in the x_ advance below.
    piece += blank;
    Draw(x_, piece);
    x_ += Width(piece);
    pos += take;
    if (endLine && !NewLine()) return false;
  }
  return !stopped_;
}

// ---- the job ----------------------------------------------------------------------

namespace {

// The print templates compiled into their slots: the main one (a failure stops
// the job), and each exception with a condition (an empty or failing one loses
// its condition).
bool CompilePrintTemplates(WindowHandle owner, std::u16string_view main, OutputFormat& format,
                           OutputState& output, int (&counts)[11]) {
  // Slots not filled below keep a count of 0, which PrintRecordPages reads as "use the main
  // template".
  for (int& c : counts) c = 0;
  const bool untagged = (format.OutputFlags & kOutputUntagged) != 0;
  // Slot 0 is the main template; if it fails to compile, nothing is printed.
  const int n = CompileTemplateChecked(owner, output.Templates, PrintTemplate(main), 0, 0, untagged);
  if (n <= 0) return false;
  counts[0] = n;
  for (int i = 1; i <= kExceptionCount; ++i) {
    output.Templates.list[static_cast<std::size_t>(i)].count = 0;
    if (format.ExceptionItem[i] == 0) continue;
    const std::u16string_view command = SlotText(format.ExceptionCommand[i]);
    const int m = command.empty() ? 0
                                  : CompileTemplateChecked(owner, output.Templates, PrintTemplate(command), 0, i,
                                                           untagged);
    if (m <= 0) {
      // This clears only the caller's copy of the format, so the stored format keeps the
      // exception.
      format.ExceptionItem[i] = 0;
      output.Templates.list[static_cast<std::size_t>(i)].count = 0;
      continue;
    }
    counts[i] = m;
  }
  return true;
}

int CountPrintRecords(const PrintState& state, const DatabaseState& database) {
  switch (state.target) {
    case kPrintCurrent: return 1;
    // The count sets the numbering width and the progress percentage.
    case kPrintSelected: return database.list.selectedCount;
    default: return database.list.listLength;
  }
}

// Prints one text segment: style tags switch the font, the text runs go piece by
// piece to the wrap.
bool PrintTextSegment(PrintLayout& layout, std::u16string_view text, bool& first) {
  std::vector<StyleRun> runs;
  ParseStyleTags(text, runs);
  std::vector<PrintPiece> pieces;
  for (const StyleRun& run : runs) {
    if (run.type != kStylePlain) {
      layout.SwitchPrintFont(run.type);
      continue;
    }
    std::u16string_view rest = text.substr(run.start, run.length);
    while (!rest.empty()) {
      std::size_t used = 0;
      SplitPrintLines(rest, pieces, used);
      for (const PrintPiece& piece : pieces) {
        int flags = piece.flags;
        // `first` is shared by all segments of a record, so only the record's first text piece is
        // marked to start at the left edge.
        if (flags == kPrintPieceFurther && first) flags = kPrintPieceFirst;
        if (flags == kPrintPieceFurther || flags == kPrintPieceFirst) first = false;
        if (!layout.PrintWrappedText(piece.text, flags)) return false;
      }
      // When SplitPrintLines stopped at its piece limit, the loop goes on from where it stopped.
      rest.remove_prefix(used);
    }
  }
  return true;
}

}  // namespace

int PrintRecordPages(PrintContext& context, PrintState& state, const PrintSettings& settings, PrintDevice& device) {
  DatabaseState& database = *context.database;
  RecordBuffer& record = *context.record;
  const int total = CountPrintRecords(state, database);
  // With no record to print, no dialog follows and no document is started.
  if (total <= 0) return -1;

  auto output = std::make_unique<OutputState>();
  OutputFormat format = state.format;
  int counts[11] = {};
  // The print format's own standard template (a long one the list sheet took for it).
  if (!CompilePrintTemplates(context.owner, GetStandardFormatString(state.format), format, *output, counts)) return -1;
  // With StartNumber 1 and 250 records, the last number is 250, so labels get 3 digits. Numbering
  // is rewritten from a flag to that digit count.
  const int lastNumber = format.StartNumber + total - 1;
  if (format.Numbering != 0) {
    format.Numbering = static_cast<int16_t>(std::max(1, CountDigits(lastNumber)));
    PrepareNumberLabel(*output, format, format.Numbering, 1, 0, 0);
  }

  // Page range.
  int first = 1, last = kPrintPageMax;
  if (state.pageRange) {
    // A zero or negative bound means the range is open on that side, and reversed bounds are
    // swapped: 5 to 2 prints pages 2-5.
    first = state.firstPage <= 0 ? 1 : state.firstPage;
    last = state.lastPage <= 0 ? kPrintPageMax : state.lastPage;
    if (last < first) std::swap(first, last);
  }

  const bool partial = (database.file.stateFlags & kDbPartialMode) != 0;
  PrintLayout layout(device, context.font, settings, first, last,
                     partial ? database.file.partial.path : database.file.main.path);
  int labelWidth = 0;
  if (format.Numbering != 0) {
    std::u16string widest;
    // The column width comes from the label for `total` and is measured in the plain font.
    FormatNumberLabel(*output, format, widest, total);
    labelWidth = layout.PlainWidth(widest);
  }
  if (!layout.ComputeArea(labelWidth)) {
    ShowMessage(context.owner, kMsgBadNumber, kMsgKindOk, 0);
    return -1;
  }

  std::unique_ptr<ProgressWindow> progress = OpenPrintProgressWindow(context.owner, u"印刷中");
  // The cancel check reads the progress window, which lives until this function returns.
  layout.SetCancelCheck([&progress] { return progress != nullptr && progress->Cancelled(); });
  // When no hooks are given, a static empty set stands in, so the plugin calls need no null
  // checks.
  static const OutputHooks kNoHooks;
  const OutputHooks& hooks = context.outputHooks != nullptr ? *context.outputHooks : kNoHooks;
  RecordPluginScope pluginScope(hooks);
  bool plugin = LoadOutputRecordPlugin(hooks, context.owner, record, format) == 1;
  SetProgressPercent(progress.get(), 0);

  if (!layout.StartDocument(state.title)) return -1;
  int result = 1;
  if (settings.setup.header != 0) layout.PrintPageHeader(layout.area().marginLeft);
  if (!layout.stopped()) layout.PrintTitle(state.title);

  FormatterContext formatter;
  formatter.owner = context.owner;
  formatter.groups = context.groups;
  if (context.formats != nullptr) formatter.markers = &context.formats->SplitMarkers;
  std::vector<FormatSegment> segments;
  int count = 0;
  for (int position = NextPrintRecord(state, database, context.currentPosition, 0);
       position >= 0 && !layout.stopped() && layout.pageCount() <= last;
       position = NextPrintRecord(state, database, context.currentPosition, position)) {
    ++count;
    const int recordNumber = database.list.order[static_cast<std::size_t>(position)];
    // A record that cannot be read ends the job with -1, but pages already laid out are still
    // finished below.
    if (ReadRecord(database, record, recordNumber) < 0) {
      ShowMessage(context.owner, kMsgReadFailed, kMsgKindOk, 0);
      result = -1;
      break;
    }
    if (plugin) {
      std::u16string answer;
      // A failing plugin is only switched off for the rest of the job; the records still print.
      if (CallOutputRecordPlugin(hooks, record, count, total, answer) < 0) {
        ShowMessage(context.owner, kMsgUnsuitablePlugin, kMsgKindOk, 0);
        plugin = false;
      }
    }
    // Each record starts in the plain font, so a style left open by the previous record does not
    // carry over.
    layout.PlainFont();
    if (format.Numbering != 0) {
      std::u16string label;
      FormatNumberLabel(*output, format, label, count);
      if (!layout.PrintNumberLabel(label)) break;
    }
    int slot = ChooseExceptionFormat(format, output->Templates, RecordFlags(record));
    // An out-of-range slot, or one whose template did not compile, falls back to the main
    // template.
    if (slot < 0 || slot > kExceptionCount || counts[slot] <= 0) slot = 0;
    const CompiledTemplate& t = output->Templates.list[static_cast<std::size_t>(slot)];
    if (BuildFormatSegments(formatter, record, format, segments, t.items.data(), counts[slot], count,
                            recordNumber) < 0) {
      // More pieces than a record is cut into: the record prints as its plain
      // formatted text.
      segments.clear();
      FormatSegment whole;
      FormatRecord(formatter, *output, record, format, whole.text, t.items.data(), counts[slot], count,
                   recordNumber, false, false);
      segments.push_back(std::move(whole));
    }
    if (format.RecordId != 0) {
      FormatSegment id;
      id.text = u"[#" + Decimal(recordNumber) + u"] ";
      // The record number goes before all segments, so it takes the left-edge start of the record.
      segments.insert(segments.begin(), std::move(id));
    }
    bool first = true;
    bool ok = true;
    for (const FormatSegment& segment : segments) {
      if (segment.type == kSegmentText) {
        ok = PrintTextSegment(layout, segment.text, first);
      } else if (segment.type == kSegmentTab) {
        ok = layout.PrintWrappedText({}, kPrintPieceTab);
      } else {
        layout.SwitchPrintFont(segment.type);
      }
      if (!ok) break;
    }
    if (layout.CheckCancel() || layout.failed()) break;
    // With 3 of 8 records done, the progress shows 3 * 100 / 8 = 37.
    SetProgressPercent(progress.get(), static_cast<int>(static_cast<long long>(count) * 100 / total));
  }
  // A stop because the page range is printed is neither failure nor cancel, so the result stays 1.
  if (layout.failed() || layout.cancelled()) result = -1;
  SetProgressPercent(progress.get(), 100);
  // Finish runs after every started document, also after a failure or cancel, so the last page and
  // the document are closed.
  layout.Finish();
  if (layout.failed()) result = -1;
  return result;
}

int PrintRecords(PrintContext& context, PrintState& state) {
  // Without a database, a record buffer and the formats, nothing is shown and -1 is returned.
  if (context.database == nullptr || context.record == nullptr || context.formats == nullptr) return -1;
  if (!state.pageSetupDone) InitPageSetup(state);
  const CitationFormat& current = context.formats->CurrentFormat;
  state.format = current.List;
  state.title = std::u16string(SlotText(current.TitleOfList));
  // The list title is only a starting value: a title in the saved printer setup replaces it.
  PrintSettings settings = LoadPrintSettings(context.settingsFile, state.title);
  state.title = settings.setup.title;
  // Any selection makes the selected records the target; with no selection, a stale "selected"
  // target falls back to the current record.
  if (context.database->list.selectedCount > 0) state.target = kPrintSelected;
  else if (state.target == kPrintSelected) state.target = kPrintCurrent;

  PrintDialogData data;
  data.state = &state;
  data.settings = &settings;
  data.selectedCount = context.database->list.selectedCount;
  const RecordList& list = context.database->list;
  data.selectionLetter = list.selections[static_cast<std::size_t>(list.currentSelection)].letter[0];
  if (context.enableMainWindows) context.enableMainWindows(false);
  // Without a dialog, the job prints at once as if OK had been chosen.
  const int choice = context.dialog ? context.dialog(context.owner, data) : 1;
  int result = 0;
  if (choice == 1) {
    settings.setup.title = state.title;
    // The settings are saved before printing, so they are kept even when the printer fails to
    // open.
    SavePrinterSetup(context.settingsFile, settings.setup, settings.lineSpacing, settings.pageIndex);
    try {
      std::unique_ptr<PrintDevice> device = OpenPrinter(context.owner, true);
      if (device == nullptr) {
        // A printer that does not open gives -1 with no message of its own.
        result = -1;
      } else {
        if (context.waitCursor) context.waitCursor(true);
        result = PrintRecordPages(context, state, settings, *device);
        if (context.waitCursor) context.waitCursor(false);
      }
    } catch (const std::bad_alloc&) {
      if (context.waitCursor) context.waitCursor(false);
      ShowMessage(context.owner, kMsgOutOfMemory, kMsgKindOk, 0);
      result = -1;
    }
  }
  // The main windows are enabled again on every path that returns from here, whether the dialog
  // was cancelled or the job failed.
  if (context.enableMainWindows) context.enableMainWindows(true);
  return result;
}

}  // namespace qib
