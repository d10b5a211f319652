// Fonts: descriptions, Qt fonts and metrics, device heights, the font dialogs.
#include "shell/fonts.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>

#include "core/ui/dialogids.h"
#include "platform/colordialog.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "shell/listwindow.h"

namespace qib {
namespace {

// Pixels of a point size on the screen (96 pixels per inch, as the list measures).
int PointsToPixels(int points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }
// Both conversions assume 96 pixels per inch. Heights are stored negative, hence the abs: -16
// pixels gives 12 points, and 12 points gives 16 pixels.
int PixelsToPoints(int pixels) { return static_cast<int>(std::lround(std::abs(pixels) * 72.0 / 96.0)); }

}  // namespace

// The display font always starts upright, unstyled and at normal weight, whatever was stored. The
// output font copies it, then goes to GetPrinterFont, whose return becomes the output point size.
void InitFonts(ShellState& s) {
  GetDisplayFont(s.settingsFile(), s.displayFont);
  s.displayFont.width = 0;
  s.displayFont.weight = 400;
  s.displayFont.italic = s.displayFont.underline = s.displayFont.strikeOut = false;
  s.outputFont = s.displayFont;
  s.outputPoint = GetPrinterFont(s.settingsFile(), s.outputFont);
}

QFont MakeDisplayFont(const FontDescription& d) {
  QFont font(ToQString(d.faceName));
  // Weights of 700 and above draw bold; all others draw normal.
  font.setWeight(d.weight >= 700 ? QFont::Bold : QFont::Normal);
  font.setItalic(d.italic);
  font.setUnderline(d.underline);
  font.setStrikeOut(d.strikeOut);
  // A negative height is an exact pixel size. A positive one is a cell height the font must fit:
  // for 20 the pixel size drops from 20 until the metrics height is at most 20, never below 1.
  // Zero keeps Qt's default size.
  if (d.height < 0) {
    font.setPixelSize(-d.height);
  } else if (d.height > 0) {
    int pixels = d.height;
    font.setPixelSize(pixels);
    while (pixels > 1 && QFontMetrics(font).height() > d.height) font.setPixelSize(--pixels);
  }
  return font;
}

ListFontMetrics MeasureListFont(const QFont& font) {
  QFontMetrics fm(font);
  ListFontMetrics m;
  // The average width is kept at least 1 and the leading at least 0; the digit columns are
  // measured on "8888" and "88888".
  m.averageCharWidth = std::max(1, fm.averageCharWidth());
  m.height = fm.height();
  m.externalLeading = std::max(0, fm.leading());
  m.digits4Width = fm.horizontalAdvance(QStringLiteral("8888"));
  m.digits5Width = fm.horizontalAdvance(QStringLiteral("88888"));
  // The stored widths scale with the average character from the default font
  // on (ScaleListLayoutWidths); the narrow last column follows the same measure.
  static const double defaultCharWidth = QFontMetricsF(MakeDisplayFont(FontDescription{})).averageCharWidth();
  // The default font's width is measured once, on the first call, and reused for the life of the
  // process.
  m.narrowLastWidth = NarrowLastColumnWidth(QFontMetricsF(font).averageCharWidth(), defaultCharWidth);
  return m;
}

ListFontMetrics MeasureListFont(const QFont& font, const ShellState& s) {
  ListFontMetrics m = MeasureListFont(font);
  // A line height override replaces the measured height and drops the leading, so the override
  // alone sets the height.
  if (s.lineHeightOverride > 0) {
    m.height = s.lineHeightOverride;
    m.externalLeading = 0;
  }
  return m;
}

int TenPointHeight(int dpi) { return OutputFontHeight(10, dpi); }

int OutputFontHeight(int points, int dpi) {
  // The result is negative so that MakeDisplayFont takes it as an exact pixel size: 10 points at
  // 600 dpi gives -83, and at 96 dpi gives -13.
  return -static_cast<int>(std::lround(static_cast<double>(points) * dpi / 72.0));
}

QFont UnderlinedDisplayFont(const ShellState& s) {
  FontDescription d = s.displayFont;
  d.underline = true;
  return MakeDisplayFont(d);
}

// The output font's face and styles at 10 points for the given device.
QFont TenPointFont(const ShellState& s, int dpi) {
  FontDescription d = s.outputFont;
  d.height = TenPointHeight(dpi);
  return MakeDisplayFont(d);
}

void SetControlFont(QWidget* control, const ShellState& s, int kind) {
  if (control == nullptr) return;
  // Kind 1 is the display font, 2 the ten-point output font at the control's own vertical dpi, and
  // anything else Qt's default font.
  switch (kind) {
    case 1: control->setFont(MakeDisplayFont(s.displayFont)); break;
    case 2: control->setFont(TenPointFont(s, control->logicalDpiY())); break;
    default: control->setFont(QFont()); break;
  }
}

QFont SelectOutputFont(ShellState& s, int dpi) {
  // Stores the device height in the description, so the Current and Plain variants called
  // afterwards draw at this size; call this first for each device.
  s.outputFont.height = OutputFontHeight(s.outputPoint, dpi);
  return MakeDisplayFont(s.outputFont);
}

QFont SelectOutputFontCurrent(const ShellState& s) { return MakeDisplayFont(s.outputFont); }

QFont SelectOutputFontPlain(const ShellState& s) {
  FontDescription d = s.outputFont;
  d.weight = 400;
  d.italic = d.underline = d.strikeOut = false;
  return MakeDisplayFont(d);
}

QFont SelectOutputFontSmaller(const ShellState& s, int dpi) {
  FontDescription d = s.outputFont;
  // Two points less, never under 1: 10 gives 8, and 2 gives 1.
  d.height = OutputFontHeight(std::max(1, s.outputPoint - 2), dpi);
  return MakeDisplayFont(d);
}

void SetOutputItalic(ShellState& s, bool on) { s.outputFont.italic = on; }
// 700 and 400 sit on either side of MakeDisplayFont's bold threshold.
void SetOutputBold(ShellState& s, bool on) { s.outputFont.weight = on ? 700 : 400; }
void SetOutputUnderline(ShellState& s, bool on) { s.outputFont.underline = on; }

int SaveFontSettings(const ShellState& s, int lineHeight) {
  int result = SaveDisplayFont(s.settingsFile(), s.displayFont, lineHeight);
  int printer = SavePrinterFont(s.settingsFile(), s.outputFont, s.outputPoint);
  // Both are saved even when the first fails. A display failure is returned first, else the
  // printer result.
  return result < 0 ? result : printer;
}

namespace {

// The font dialog of the program: a face, a size within 8..16 points, optionally
// a colour.
class QibFontDialog : public QibDialogBase {
 public:
  QibFontDialog(QWidget* parent, const FontDescription& font, int points, bool withColor, QColor color,
                std::function<void(int)> help)
      : QibDialogBase(parent, QStringLiteral("QibDisplayFont"), QStringLiteral("ﾌｫﾝﾄ"), kHelpDisplayFont,
                      help),
        color_(color),
        help_(help) {
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    face_ = new QFontComboBox(this);
    face_->setCurrentFont(QFont(ToQString(font.faceName)));
    SetControlId(face_, kCtlFontFace);
    points_ = new QSpinBox(this);
    points_->setRange(kFontPointMin, kFontPointMax);
    // A stored size outside the range is clamped rather than refused.
    points_->setValue(std::clamp(points, kFontPointMin, kFontPointMax));
    SetControlId(points_, kCtlFontPoints);
    row->addWidget(face_, 1);
    row->addWidget(points_);
    layout->addLayout(row);
    if (withColor) {
      auto* colorButton = MakeButton(QStringLiteral("色(&C)..."), kCtlFontColor);
      connect(colorButton, &QPushButton::clicked, this, [this] {
        ColorDialogRequest request;
        request.owner = ToWindowHandle(this);
        // The colour is packed with red in the low byte, then green, then blue, as RgbValue does.
        request.initial = color_.red() | (color_.green() << 8) | (color_.blue() << 16);
        request.helpTopic = kHelpDisplayFont;
        request.onHelp = help_;
        int32_t chosen = 0;
        // Only a result of 1 replaces the colour; the sample is refreshed either way.
        if (ChooseColor(request, chosen) == 1) color_ = ColorFromRgbValue(chosen);
        UpdateSample();
      });
      layout->addWidget(colorButton);
    }
    sample_ = new QLabel(QStringLiteral("AaBbYyZz 文献ﾌｧｲﾙ"), this);
    SetControlId(sample_, kCtlFontSample);
    sample_->setMinimumHeight(48);
    layout->addWidget(sample_);
    AddOkCancelRow(layout, ToQString(kOkText), true);
    connect(face_, &QFontComboBox::currentFontChanged, this, [this] { UpdateSample(); });
    connect(points_, &QSpinBox::valueChanged, this, [this] { UpdateSample(); });
    UpdateSample();
  }
  QString face() const { return face_->currentFont().family(); }
  int points() const { return points_->value(); }
  QColor color() const { return color_; }

 private:
  void UpdateSample() {
    QFont f = face_->currentFont();
    // The sample converts points at 96 dpi, the screen measure of PointsToPixels.
    f.setPixelSize(PointsToPixels(points_->value()));
    sample_->setFont(f);
    QPalette p = sample_->palette();
    p.setColor(QPalette::WindowText, color_);
    sample_->setPalette(p);
  }

  QFontComboBox* face_ = nullptr;
  QSpinBox* points_ = nullptr;
  QLabel* sample_ = nullptr;
  QColor color_;
  std::function<void(int)> help_;
};

int32_t RgbValue(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

}  // namespace

bool ChooseDisplayFont(QWidget* owner, ShellState& s) {
  s.folders.helpContextId = kHelpDisplayFont;
  // The dialog opens at the point size of the stored pixel height and with the current text
  // colour.
  QibFontDialog dialog(owner, s.displayFont, PixelsToPoints(s.displayFont.height), true,
                       ColorFromRgbValue(s.colors.text), s.folders.showHelp);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The character width is measured before the description changes, so the layouts can be scaled
  // from the old font to the new.
  const double before = QFontMetricsF(MakeDisplayFont(s.displayFont)).averageCharWidth();
  s.displayFont.faceName = dialog.face().left(static_cast<int>(kFaceNameRoom) - 1).toStdU16String();
  // The height is stored as negative pixels, an exact size: 12 points becomes -16.
  s.displayFont.height = -PointsToPixels(dialog.points());
  s.colors.text = RgbValue(dialog.color());
  // The stored column widths are pixels for the old font: they follow its
  // character width, and are stored so that the next start shows them alike.
  ScaleListLayoutWidths(s.view, before, QFontMetricsF(MakeDisplayFont(s.displayFont)).averageCharWidth());
  // Layouts are written only when settings are saved at exit; otherwise the scaled widths stay in
  // memory only.
  if (s.saveSettingsAtExit == 1) SaveListLayouts(s.view, s.settingsFile());
  return true;
}

int ChooseOutputFont(QWidget* owner, ShellState& s, int printerDpi) {
  FontDescription copy = s.outputFont;  // a cancel leaves the description as it was
  copy.height = -16;
  QibFontDialog dialog(owner, copy, s.outputPoint, false, QColor(), s.folders.showHelp);
  if (dialog.exec() != QDialog::Accepted) return 0;
  copy.faceName = dialog.face().left(static_cast<int>(kFaceNameRoom) - 1).toStdU16String();
  s.outputPoint = dialog.points();
  // After OK the height is recomputed from the chosen points for the printer's dpi. A cancel
  // returns 0 with nothing changed.
  copy.height = OutputFontHeight(s.outputPoint, printerDpi);
  s.outputFont = copy;
  return s.outputPoint;
}

}  // namespace qib
