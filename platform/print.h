// The print hook: a printer chosen in the system's print dialog (or the default
// printer) as a PrintDevice that measures and draws text on whole-sheet pages in
// device units. The shell installs the Qt printers; tests install a
// RecordingPrintHook whose devices have fixed metrics and record every call; with
// neither, no printer is available.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messagebox.h"  // WindowHandle

namespace qib {

// A print font: face, size in points and style.
struct PrintFont {
  std::u16string face;
  int pointSize = 10;
  int weight = 400;  // 700 bold
  bool italic = false;
  bool underline = false;
};

// The metrics of the selected font, in device units.
struct PrintFontMetrics {
  int height = 0;            // character height (ascent + descent)
  int ascent = 0;
  int externalLeading = 0;
};

// One printer. The page is the whole sheet: (0, 0) is its top-left corner and
// the caller's margins are the only margins.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  virtual int PageWidth() const = 0;    // sheet width in device units
  virtual int PageHeight() const = 0;   // sheet height in device units
  virtual int PageWidthMm() const = 0;  // sheet width in millimetres
  virtual int DotsPerInchY() const = 0;
  // Selects a font for the measures and the drawing that follow; its metrics.
  virtual PrintFontMetrics SelectFont(const PrintFont& font) = 0;
  // The width of `text` in the selected font.
  virtual int TextWidth(std::u16string_view text) = 0;
  // Draws `text` with the top of its character cell at (x, y).
  virtual void DrawText(int x, int y, std::u16string_view text) = 0;
  // The document and its pages; false when the printer refuses.
  virtual bool StartDocument(std::u16string_view title) = 0;
  virtual bool EndDocument() = 0;
  virtual bool StartPage() = 0;
  virtual bool EndPage() = 0;
};

class PrintHook {
 public:
  virtual ~PrintHook() = default;
  // With `dialog` the print dialog (one copy), else the default printer without
  // a dialog; null when cancelled or when there is no printer.
  virtual std::unique_ptr<PrintDevice> Open(WindowHandle owner, bool dialog) = 0;
};

// The installed hook (the built-in one answers no printer).
PrintHook& Printers();
// Installs a hook and returns the one replaced (null for the built-in one); null
// restores the built-in one. The caller keeps ownership.
PrintHook* SetPrintHook(PrintHook* hook);
// Opens a printer through the installed hook.
std::unique_ptr<PrintDevice> OpenPrinter(WindowHandle owner, bool dialog);

// A printer for tests: a sheet of fixed size and fonts whose characters all have
// the same width; every call is recorded, in order.
class RecordingPrintDevice : public PrintDevice {
 public:
  enum class Event { kStartDocument, kEndDocument, kStartPage, kEndPage, kText };
  struct Call {
    Event event = Event::kText;
    int x = 0, y = 0;
    std::u16string text;  // drawn text, or the document title
    PrintFont font;       // the font a text was drawn in
    int page = 0;         // pages started so far when the call was made
  };
  struct Metrics {
    int pageWidth = 4960;   // A4 at 600 dpi
    int pageHeight = 7016;
    int pageWidthMm = 210;
    int dpi = 600;
    int basePoint = 12;     // the size the widths below are given for
    int charWidth = 20;     // every character, at basePoint
    int height = 50;        // at basePoint
    int ascent = 40;
    int leading = 0;
    int failStartPage = 0;  // the nth StartPage fails (0: none)
  };

  RecordingPrintDevice() = default;
  explicit RecordingPrintDevice(const Metrics& metrics) : metrics_(metrics) {}
  // Shares the record with its hook so that calls outlive the device.
  RecordingPrintDevice(const Metrics& metrics, std::shared_ptr<std::vector<Call>> calls)
      : metrics_(metrics), calls_(std::move(calls)) {}

  int PageWidth() const override { return metrics_.pageWidth; }
  int PageHeight() const override { return metrics_.pageHeight; }
  int PageWidthMm() const override { return metrics_.pageWidthMm; }
  int DotsPerInchY() const override { return metrics_.dpi; }
  PrintFontMetrics SelectFont(const PrintFont& font) override;
  int TextWidth(std::u16string_view text) override;
  void DrawText(int x, int y, std::u16string_view text) override;
  bool StartDocument(std::u16string_view title) override;
  bool EndDocument() override;
  bool StartPage() override;
  bool EndPage() override;

  const std::vector<Call>& calls() const { return *calls_; }

 private:
  int Scaled(int value) const;
  void Record(Event event, std::u16string_view text = {}, int x = 0, int y = 0);

  Metrics metrics_;
  std::shared_ptr<std::vector<Call>> calls_ = std::make_shared<std::vector<Call>>();
  PrintFont font_;
  int pages_ = 0;
};

// Installs itself for its lifetime; each Open answers a RecordingPrintDevice
// with `metrics` (none when `cancel` is set) and counts the dialogs asked for.
class RecordingPrintHook : public PrintHook {
 public:
  RecordingPrintHook();
  ~RecordingPrintHook() override;
  RecordingPrintHook(const RecordingPrintHook&) = delete;
  RecordingPrintHook& operator=(const RecordingPrintHook&) = delete;

  std::unique_ptr<PrintDevice> Open(WindowHandle owner, bool dialog) override;

  RecordingPrintDevice::Metrics metrics;
  bool cancel = false;
  int dialogs = 0;   // opens with the dialog
  int defaults = 0;  // opens of the default printer
  const std::vector<RecordingPrintDevice::Call>& calls() const { return *calls_; }
  // The texts drawn, in order, with the page they were drawn on.
  std::vector<RecordingPrintDevice::Call> Texts() const;

 private:
  std::shared_ptr<std::vector<RecordingPrintDevice::Call>> calls_;
  PrintHook* previous_ = nullptr;
};

}  // namespace qib
