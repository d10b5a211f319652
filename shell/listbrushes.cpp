// The list brushes: built-in patterns as textures, the user's bitmap, the solid
// and selection brushes, and command 71's change of the background.
#include "shell/listbrushes.h"

#include <QFile>
#include <QImageReader>
#include <cstdlib>

#include "platform/colordialog.h"
#include "platform/qt/qtext.h"
#include "shell/listbackground.h"
#include "shell/listwindow.h"
#include "shell/recordconst.h"

namespace qib {
namespace {

constexpr int kHelpBackgroundColor = 501;  // the colour dialog of kind 0
// The largest bitmap file read for a background (pixels, about 64 MB decoded):
// the brush itself is only 8 x 2048 pixels at most.
constexpr qint64 kMaxBitmapPixels = 16LL * 1024 * 1024;

uint32_t Le32At(const QByteArray& b, int at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// Whether an uncompressed BMP holds all the pixel rows its header declares: the
// image reader fills a cut-off file with whatever it finds, which would paint
// rubbish. Other formats and compressed bitmaps are left to the reader.
bool BmpPixelsPresent(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(54);
  if (head.size() < 2 || head[0] != 'B' || head[1] != 'M') return true;  // not a BMP
  if (head.size() < 54) return false;
  const uint32_t offset = Le32At(head, 10);
  const int64_t width = static_cast<int32_t>(Le32At(head, 18));
  const int64_t height = static_cast<int32_t>(Le32At(head, 22));
  const int bits = static_cast<uint8_t>(head[28]) | (static_cast<uint8_t>(head[29]) << 8);
  const uint32_t compression = Le32At(head, 30);
  if (compression != 0 && compression != 3) return true;  // run-length coded: the reader checks
  const int64_t rowBytes = (std::abs(width) * bits + 31) / 32 * 4;
  return file.size() >= static_cast<int64_t>(offset) + rowBytes * std::abs(height);
}

QBrush SolidBrush(const ShellState& s) { return QBrush(ColorFromRgbValue(s.colors.background)); }

// The background brush of a kind at a line height; null when it is solid. The
// line patterns are drawn for any line height (the built-in bitmaps exist for
// four), so a larger font keeps them.
QBrush PatternBrush(const ShellState& s, int kind, int lineHeight) {
  if (kind <= kPatternSolid) return QBrush();
  QImage image;
  if (kind == kPatternBitmap) {
    std::u16string path;
    const int height = GetBackgroundBitmap(s.settingsFile(), path);
    if (!path.empty()) image = LoadUserBitmap(path, height, lineHeight);
  } else {
    image = ListPatternImage(kind, lineHeight);
  }
  if (image.isNull()) return QBrush();
  return QBrush(image);
}

}  // namespace

QImage ListPatternImage(int kind, int lineHeight) {
  const PatternPixels p = ListPatternPixels(kind, lineHeight);
  if (p.height == 0) return QImage();
  QImage image(p.width, p.height, QImage::Format_RGB32);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) image.setPixel(x, y, 0xFF000000u | p.At(x, y));
  return image;
}

QImage LoadUserBitmap(const std::u16string& path, int height, int lineHeight) {
  if (!IsUsableBitmapHeight(height, lineHeight)) return QImage();
  if (!BmpPixelsPresent(ToQString(path))) return QImage();
  QImageReader reader(ToQString(path));
  reader.setAllocationLimit(static_cast<int>(kMaxBitmapPixels * 4 / (1024 * 1024)));
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || static_cast<qint64>(size.width()) * size.height() > kMaxBitmapPixels)
    return QImage();
  reader.setScaledSize(QSize(kPatternWidth, height));
  QImage image = reader.read();
  if (image.isNull()) return QImage();
  if (image.size() != QSize(kPatternWidth, height))
    image = image.scaled(kPatternWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_RGB32);
}

void BuildListBrushes(ShellState& s) {
  auto brushes = std::make_shared<ListBrushes>();
  const int lh = s.cursor.lineHeight > 0 ? s.cursor.lineHeight : s.lineHeight;
  brushes->lineHeight = lh;
  brushes->kind = s.listPattern;
  brushes->background = s.colors.background;
  brushes->selectionColor = s.selectColors.current;
  brushes->solidBackground = SolidBrush(s);
  brushes->selection = QBrush(ColorFromRgbValue(s.selectColors.current));
  QBrush pattern = PatternBrush(s, s.listPattern, lh);
  brushes->pattern = pattern.style() == Qt::TexturePattern;
  brushes->listBackground = brushes->pattern ? pattern : brushes->solidBackground;
  s.brushes = std::move(brushes);
}

const ListBrushes& EnsureListBrushes(ShellState& s) {
  const int lh = s.cursor.lineHeight > 0 ? s.cursor.lineHeight : s.lineHeight;
  if (!s.brushes || s.brushes->lineHeight != lh) BuildListBrushes(s);
  if (s.brushes->background != s.colors.background || s.brushes->selectionColor != s.selectColors.current)
    RebuildColorBrushes(s);
  return *s.brushes;
}

void RebuildColorBrushes(ShellState& s) {
  if (!s.brushes) BuildListBrushes(s);
  ListBrushes& b = *s.brushes;
  b.background = s.colors.background;
  b.selectionColor = s.selectColors.current;
  b.solidBackground = SolidBrush(s);
  b.selection = QBrush(ColorFromRgbValue(s.selectColors.current));
  if (!b.pattern) b.listBackground = b.solidBackground;
}

void ApplyRecordPaneColors(QWidget* recordWindow, const ShellState& s) {
  if (recordWindow == nullptr) return;
  const std::pair<const char*, int32_t> panes[] = {
      {kNumberPaneName, s.colors.figure}, {kIdPaneName, s.colors.id}, {kDatePaneName, s.colors.text}};
  for (const auto& [name, colour] : panes) {
    QWidget* pane = recordWindow->findChild<QWidget*>(QString::fromLatin1(name));
    if (pane == nullptr) continue;
    QPalette p = pane->palette();
    p.setColor(QPalette::Window, ColorFromRgbValue(s.colors.background));
    p.setColor(QPalette::WindowText, ColorFromRgbValue(colour));
    pane->setPalette(p);
    pane->update();
  }
}

bool ApplyListPattern(ShellState& s, WindowHandle owner, int kind) {
  if (kind < kPatternSolid || kind > kPatternBitmap) return false;  // cancelled
  EnsureListBrushes(s);
  ListBrushes& b = *s.brushes;
  const int lh = b.lineHeight;
  if (kind == kPatternSolid) {
    ColorDialogRequest request;
    request.owner = owner;
    request.initial = s.colors.background;
    request.helpTopic = kHelpBackgroundColor;
    request.onHelp = s.folders.showHelp;
    int32_t chosen = 0;
    if (ChooseColor(request, chosen) == 1) s.colors.background = chosen;
    s.listPattern = kPatternSolid;
    b.kind = kPatternSolid;
    b.pattern = false;
    RebuildColorBrushes(s);
    return true;
  }
  // The chosen kind is the one held (and written at exit) even when its bitmap
  // does not load; the brush, and the kind it was built for, then stay as they
  // were until the brushes are built again.
  s.listPattern = kind;
  QBrush pattern = PatternBrush(s, kind, lh);
  if (pattern.style() != Qt::TexturePattern) return false;
  b.kind = kind;
  b.pattern = true;
  b.listBackground = pattern;
  return true;
}

}  // namespace qib
