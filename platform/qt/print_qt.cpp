// The Qt printers: QPrinter set to full page so that its page is the whole sheet,
// a QPainter opened at the start of the document (which also starts the first
// page), and font metrics measured on the printer itself.
#include "platform/qt/print_qt.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

namespace {

// The painter is opened by StartDocument and closed by EndDocument or the destructor; all sizes
// and positions are in the printer's device pixels.
class QtPrintDevice : public PrintDevice {
 public:
  explicit QtPrintDevice(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
    // Full page makes width and height cover the whole sheet, with the origin at its corner rather
    // than at the printable area.
    printer_->setFullPage(true);
    printer_->setCopyCount(1);
  }
  ~QtPrintDevice() override {
    // Ends a document that the caller never ended, so the output is still finished.
    if (painter_.isActive()) painter_.end();
  }

  // At 600 dpi an A4 sheet (210 mm) is 210 / 25.4 * 600, about 4960 pixels wide.
  int PageWidth() const override { return printer_->width(); }
  int PageHeight() const override { return printer_->height(); }
  int PageWidthMm() const override { return printer_->widthMM(); }
  int DotsPerInchY() const override { return printer_->logicalDpiY(); }

  PrintFontMetrics SelectFont(const PrintFont& font) override {
    font_ = QFont(ToQString(font.face));
    // A point size of zero or less falls back to 10; weights of 600 and above print bold, and
    // anything lighter prints normal.
    font_.setPointSize(font.pointSize > 0 ? font.pointSize : 10);
    font_.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    font_.setItalic(font.italic);
    font_.setUnderline(font.underline);
    // Before StartDocument there is no active painter; StartDocument applies font_ itself.
    if (painter_.isActive()) painter_.setFont(font_);
    // Measured on the printer, so the metrics are in its pixels; the ascent is kept for DrawText.
    QFontMetrics metrics(font_, printer_.get());
    ascent_ = metrics.ascent();
    PrintFontMetrics m;
    m.height = metrics.height();
    m.ascent = metrics.ascent();
    m.externalLeading = metrics.leading();
    return m;
  }

  int TextWidth(std::u16string_view text) override {
    return QFontMetrics(font_, printer_.get()).horizontalAdvance(ToQString(text));
  }

  void DrawText(int x, int y, std::u16string_view text) override {
    if (!painter_.isActive()) return;
    // y is the top of the line, while Qt draws at the baseline: with y 100 and ascent 80, the text
    // sits on 180.
    painter_.drawText(x, y + ascent_, ToQString(text));
  }

  bool StartDocument(std::u16string_view title) override {
    printer_->setDocName(ToQString(title));
    // Beginning the painter on a QPrinter also starts the first page, hence firstPage_.
    if (!painter_.begin(printer_.get())) return false;
    painter_.setFont(font_);
    firstPage_ = true;
    return true;
  }
  // A document that was never opened ends successfully.
  bool EndDocument() override { return !painter_.isActive() || painter_.end(); }
  bool StartPage() override {
    if (!painter_.isActive()) return false;
    if (firstPage_) {
      firstPage_ = false;  // the painter's begin started it
      return true;
    }
    return printer_->newPage();
  }
  // Nothing is flushed here; the next page is begun by StartPage through newPage.
  bool EndPage() override { return painter_.isActive(); }

 private:
  std::unique_ptr<QPrinter> printer_;
  QPainter painter_;
  QFont font_;
  int ascent_ = 0;
  bool firstPage_ = true;
};

class QtPrintHook : public PrintHook {
 public:
  std::unique_ptr<PrintDevice> Open(WindowHandle owner, bool dialog) override {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setCopyCount(1);
    if (dialog) {
      QPrintDialog box(printer.get(), ToQWidget(owner));
      box.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
      // A cancelled dialog yields no device, so nothing is printed.
      if (box.exec() != QDialog::Accepted) return nullptr;
      // Whatever copy count the dialog set is put back to one.
      printer->setCopyCount(1);
    }
    return std::make_unique<QtPrintDevice>(std::move(printer));
  }
};

}  // namespace

void InstallQtPrintHook() {
  static QtPrintHook hook;
  SetPrintHook(&hook);
}

std::unique_ptr<PrintDevice> MakePdfPrintDevice(const QString& path, int pageSizeId) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  printer->setResolution(600);
  // A negative id means A4; any other value is cast to a page size unchecked.
  printer->setPageSize(QPageSize(pageSizeId >= 0 ? static_cast<QPageSize::PageSizeId>(pageSizeId) : QPageSize::A4));
  return std::make_unique<QtPrintDevice>(std::move(printer));
}

}  // namespace qib
