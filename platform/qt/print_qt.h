// The print hook over Qt: QPrintDialog (one copy) or the default printer, and
// printers that write a PDF file; each a PrintDevice over QPrinter (full page)
// and QPainter.
#pragma once
#include <QString>
#include <memory>

#include "platform/print.h"

namespace qib {

// Installs the Qt printers as the print hook.
void InstallQtPrintHook();
// A printer writing a PDF file at `path` (600 dpi, A4 unless `pageSizeId` names
// another QPageSize::PageSizeId).
std::unique_ptr<PrintDevice> MakePdfPrintDevice(const QString& path, int pageSizeId = -1);

}  // namespace qib
