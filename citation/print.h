// Printing: the current record, the selected records or every listed record,
// formatted by a copy of the current format's [List] part and laid out by this
// module on the pages of a PrintDevice: margins in millimetres, a file-name
// header, the list title, a right-aligned number column, word wrap with its own
// break and hyphenation rules, tabs, style runs, line spacing, page numbers in
// eight styles and a printed page range. The job can be cancelled from its
// progress window.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "format/citationformat.h"
#include "format/formatter.h"
#include "format/outputhooks.h"
#include "settings/settings.h"
#include "platform/messagebox.h"
#include "platform/print.h"
#include "platform/progress.h"

namespace qib {

struct DatabaseState;
struct RecordBuffer;
struct GroupNameTable;

// What is printed.
constexpr int kPrintCurrent = 0;
constexpr int kPrintSelected = 1;
constexpr int kPrintAll = 2;

constexpr int kPrintPageMax = 9999;      // an open-ended last page
constexpr int kPrintSplitMax = 19;       // pieces SplitPrintLines yields at once
constexpr int kPrintLabelGap = 16;       // device units between the number column and the text
constexpr int kPrintMinTabStep = 100;    // device units
constexpr int kPrintMinTextWidth = 100;  // a narrower text area is refused
constexpr int kHelpPrint = 369;
constexpr int kHelpFormatPage = 335;

// PrintWrappedText flags.
constexpr int kPrintPieceFurther = 0;
constexpr int kPrintPieceLineBreak = 1;
constexpr int kPrintPieceFirst = 2;
constexpr int kPrintPieceTab = 4;

// One page-number style: its label in the dialog and the texts around the number.
struct PageNumberStyle {
  std::u16string_view label;
  std::u16string_view before;
  std::u16string_view after;
};
extern const std::array<PageNumberStyle, 8> PageNumberStyles;

// Line spacings of PrintLineHeight: "1行", "1.5行", "2行".
extern const std::array<std::u16string_view, 3> PrintLineSpacings;

// What printing keeps while the program runs.
struct PrintState {
  OutputFormat format;  // the print format: a copy of the current [List] part
  std::u16string title;  // the print title (at most 80 characters)
  int target = kPrintCurrent;
  bool pageRange = false;
  int firstPage = 1;
  int lastPage = kPrintPageMax;
  bool pageSetupDone = false;
};

// The print settings of section PrinterSetup.
struct PrintSettings {
  PrinterSetup setup;
  int lineSpacing = 1;  // 0, 1, 2
  int pageIndex = 1;    // page-number style 0..7
};
PrintSettings LoadPrintSettings(std::u16string_view settingsFile, std::u16string_view title);

// What the print dialog QibPrint shows and changes.
struct PrintDialogData {
  PrintState* state = nullptr;
  PrintSettings* settings = nullptr;
  int selectedCount = 0;
  char16_t selectionLetter = u'A';
  // 202: the list-format sheet on the print format and title (true when kept).
  std::function<bool(WindowHandle owner, OutputFormat& format, std::u16string& title)> editFormat;
  // 298: the output-font dialog for the default printer.
  std::function<void(WindowHandle owner)> chooseFont;
};
// 1 Execute, anything else a cancel.
using PrintDialog = std::function<int(WindowHandle owner, PrintDialogData& data)>;

// What a print job uses.
struct PrintContext {
  WindowHandle owner = nullptr;
  DatabaseState* database = nullptr;
  RecordBuffer* record = nullptr;  // the scratch buffer
  FormatState* formats = nullptr;  // the current format and the split markers
  const GroupNameTable* groups = nullptr;
  const OutputHooks* outputHooks = nullptr;  // null: no record plug-in
  std::u16string settingsFile;
  int currentPosition = 0;  // the list window's current row
  PrintFont font;           // the output font at its point size
  std::function<void(bool enable)> enableMainWindows;
  PrintDialog dialog;
  std::function<void(bool busy)> waitCursor;
};

// Command 30. 1 when a job ended normally, 0 when the dialog was cancelled, -1
// when the job failed or was cancelled.
int PrintRecords(PrintContext& context, PrintState& state);

// The default printer's page set-up, once per run of the program: the Qt printer
// keeps its own, so this only notes that it is done.
void InitPageSetup(PrintState& state);

// The next list position to print after `previous` (0 at first), -1 at the end.
int NextPrintRecord(const PrintState& state, const DatabaseState& database, int currentPosition, int previous);

// One piece of a record's text.
struct PrintPiece {
  int flags = kPrintPieceFurther;  // kPrintPieceFurther (text), kPrintPieceTab, kPrintPieceLineBreak
  std::u16string_view text;
};
// Cuts text into text pieces, tab pieces and line-break pieces (a CR and the
// character after it make one line break). At most kPrintSplitMax pieces;
// `used` receives the characters they cover, so that a caller takes the rest
// in a further call. Returns the piece count.
int SplitPrintLines(std::u16string_view text, std::vector<PrintPiece>& pieces, std::size_t& used);

// Fills the page-number pattern of a style with a number ("-3-"); empty for
// style 0 or one out of range.
std::u16string PageNumberText(int style, int page);

// The page layout and the drawing of one job on one device.
class PrintLayout {
 public:
  struct Area {
    int left = 0, right = 0, top = 0, bottom = 0;  // the text area
    int marginLeft = 0;                            // left of the number column
    int textBottom = 0;
    int numberColumn = 0;
    int lineHeight = 0;
    int pitch = 0;
    int tabStep = kPrintMinTabStep;
  };

  // `numberWidth` is the width of the widest label (0: not numbered).
  PrintLayout(PrintDevice& device, const PrintFont& font, const PrintSettings& settings, int firstPage,
              int lastPage, std::u16string_view headerPath);

  // Computes the layout values for a number column of `labelWidth` (0 when not
  // numbered). False when the text area is too small to print in.
  bool ComputeArea(int labelWidth);
  const Area& area() const { return area_; }

  // The document; false when the printer refuses.
  bool StartDocument(std::u16string_view title);
  // Ends the last page when it was counted and lies in the range (with its page
  // number), then the document.
  void Finish();

  // The texts of a job. Each returns false once the job must stop (a failed page
  // or a cancel).
  bool PrintPageHeader(int x);
  bool PrintTitle(std::u16string_view title);
  bool PrintNumberLabel(std::u16string_view label);
  bool PrintWrappedText(std::u16string_view text, int flags);
  void SwitchPrintFont(int code);
  // Resets the font to the plain print font.
  void PlainFont();
  // Measures a text in the plain print font.
  int PlainWidth(std::u16string_view text);

  // The cancel check of the job: read after each record and at every page break.
  void SetCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
  bool stopped() const { return stopped_; }
  bool failed() const { return failed_; }
  bool cancelled() const { return cancelled_flag_; }
  int pageCount() const { return pageCount_; }
  int line() const { return line_; }
  bool CheckCancel();

 private:
  // The plain print font for the texts of a page (header, title, labels, page
  // numbers); the font in use before comes back when the scope ends.
  class PlainFontScope {
   public:
    explicit PlainFontScope(PrintLayout& layout);
    ~PlainFontScope();
    PlainFontScope(const PlainFontScope&) = delete;
    PlainFontScope& operator=(const PlainFontScope&) = delete;

   private:
    PrintLayout& layout_;
    PrintFont saved_;
  };

  bool InRange(int page) const { return page >= first_ && page <= last_; }
  int LineY() const { return area_.top + line_ * area_.pitch + shift_; }
  bool EnsurePage(int x);
  bool StartPrintPage();
  bool PageBreakIfNeeded();
  bool NewLine();
  void PrintPageNumber();
  void Draw(int x, std::u16string_view text);
  int Width(std::u16string_view text) { return device_.TextWidth(text); }
  bool Fits(std::u16string_view text, int x, int w) { return x + Width(text) <= w; }
  std::size_t Hyphenate(std::u16string_view word, int x, int w);

  PrintDevice& device_;
  PrintFont base_;
  PrintFont font_;
  PrintFontMetrics metrics_;
  PrintSettings settings_;
  int first_;
  int last_;
  std::u16string headerPath_;
  std::u16string pattern_;
  Area area_;
  int pageCount_ = 0;
  int pagesFinished_ = 0;
  bool pageStarted_ = false;
  bool pageCounted_ = false;
  bool documentStarted_ = false;
  int line_ = 0;
  int x_ = 0;
  int shift_ = 0;
  bool italic_ = false;
  bool stopped_ = false;  // no more records: failed, cancelled or past the last page
  bool failed_ = false;
  bool cancelled_flag_ = false;
  std::function<bool()> cancelled_;
};

// Lays out and prints the records of the job on `device` (after the print
// dialog): 1 when the job ended normally, 0 or -1 otherwise.
int PrintRecordPages(PrintContext& context, PrintState& state, const PrintSettings& settings, PrintDevice& device);

}  // namespace qib
