// The print hook, the built-in hook without a printer, and the recording printer
// of the tests.
#include "platform/print.h"

namespace qib {

namespace {

// The built-in hook, used while nothing is installed: every Open answers null, so callers see no
// printer available.
class NoPrinterHook : public PrintHook {
 public:
  std::unique_ptr<PrintDevice> Open(WindowHandle, bool) override { return nullptr; }
};

// Not owned here; whoever installs a hook keeps it alive until it puts the previous one back.
PrintHook* installedPrinters = nullptr;

}  // namespace

// Falls back to a function-local static, so the built-in hook exists without ever being installed.
PrintHook& Printers() {
  static NoPrinterHook none;
  return installedPrinters != nullptr ? *installedPrinters : none;
}

PrintHook* SetPrintHook(PrintHook* hook) {
  PrintHook* previous = installedPrinters;
  installedPrinters = hook;
  return previous;
}

std::unique_ptr<PrintDevice> OpenPrinter(WindowHandle owner, bool dialog) { return Printers().Open(owner, dialog); }

// Rescales a metric given at basePoint to the selected font's size, rounding to nearest; a
// basePoint or point size of zero or less falls back to 12 or to the base. Example: charWidth 20
// at base 12 with a 10-point font gives (200 + 6) / 12 = 17.
int RecordingPrintDevice::Scaled(int value) const {
  const int base = metrics_.basePoint > 0 ? metrics_.basePoint : 12;
  const int points = font_.pointSize > 0 ? font_.pointSize : base;
  return (value * points + base / 2) / base;
}

PrintFontMetrics RecordingPrintDevice::SelectFont(const PrintFont& font) {
  font_ = font;
  PrintFontMetrics m;
  m.height = Scaled(metrics_.height);
  m.ascent = Scaled(metrics_.ascent);
  m.externalLeading = Scaled(metrics_.leading);
  return m;
}

int RecordingPrintDevice::TextWidth(std::u16string_view text) {
  return static_cast<int>(text.size()) * Scaled(metrics_.charWidth);
}

// Each record carries the current font and the count of pages started, so a test can tell which
// page a text landed on.
void RecordingPrintDevice::Record(Event event, std::u16string_view text, int x, int y) {
  Call call;
  call.event = event;
  call.x = x;
  call.y = y;
  call.text = std::u16string(text);
  call.font = font_;
  call.page = pages_;
  calls_->push_back(std::move(call));
}

void RecordingPrintDevice::DrawText(int x, int y, std::u16string_view text) { Record(Event::kText, text, x, y); }

bool RecordingPrintDevice::StartDocument(std::u16string_view title) {
  Record(Event::kStartDocument, title);
  return true;
}

bool RecordingPrintDevice::EndDocument() {
  Record(Event::kEndDocument);
  return true;
}

// The counter rises before the failure check, so a refused StartPage still counts but records
// nothing: with failStartPage 2 the second call returns false and logs no kStartPage.
bool RecordingPrintDevice::StartPage() {
  ++pages_;
  if (metrics_.failStartPage == pages_) return false;
  Record(Event::kStartPage);
  return true;
}

bool RecordingPrintDevice::EndPage() {
  Record(Event::kEndPage);
  return true;
}

// previous_ holds the hook that was installed before, and the destructor restores it; nested hooks
// come back correctly when destroyed in reverse order of creation.
RecordingPrintHook::RecordingPrintHook()
    : calls_(std::make_shared<std::vector<RecordingPrintDevice::Call>>()), previous_(SetPrintHook(this)) {}

RecordingPrintHook::~RecordingPrintHook() { SetPrintHook(previous_); }

// The open is counted before cancel is checked, so a cancelled dialog still shows in dialogs;
// every device shares calls_, so the record spans all opens.
std::unique_ptr<PrintDevice> RecordingPrintHook::Open(WindowHandle, bool dialog) {
  ++(dialog ? dialogs : defaults);
  if (cancel) return nullptr;
  return std::make_unique<RecordingPrintDevice>(metrics, calls_);
}

std::vector<RecordingPrintDevice::Call> RecordingPrintHook::Texts() const {
  std::vector<RecordingPrintDevice::Call> texts;
  for (const auto& call : *calls_) {
    if (call.event == RecordingPrintDevice::Event::kText) texts.push_back(call);
  }
  return texts;
}

}  // namespace qib
