// The display and output fonts: their descriptions from the settings, the Qt font
// of a description, the metrics the list lays out with, the ten-point and output
// heights for a device, the two font dialogs and the save at exit.
#pragma once
#include <QFont>

#include "settings/settings.h"
#include "shell/listlayout.h"
#include "shell/shellstate.h"

class QWidget;

namespace qib {

// InitFonts: the display description from the settings (width 0, weight 400,
// plain), copied to the output description with the printer face and point size.
void InitFonts(ShellState& state);
// The Qt font of a description: a negative height is a pixel size, a positive
// one the cell height (the largest pixel size whose line fits it).
QFont MakeDisplayFont(const FontDescription& font);
// The list's metrics of a font: average width, height, leading, pitch, "8888".
ListFontMetrics MeasureListFont(const QFont& font);
// The same for the list of a state: a set lineHeightOverride stands for the
// font's line height (tests fix it; the program leaves it 0).
ListFontMetrics MeasureListFont(const QFont& font, const ShellState& state);
// The ten-point height for a device: -(10 x dpi / 72), rounded to nearest.
int TenPointHeight(int dpi);
// The height of an output font of `points` on a device: -(points x dpi / 72), rounded.
int OutputFontHeight(int points, int dpi);
// SelectScreenFont: the underlined display font (record window labels).
QFont UnderlinedDisplayFont(const ShellState& state);
// CreateTenPointFont: the output face at ten points for a device of `dpi`.
QFont TenPointFont(const ShellState& state, int dpi);
// SetControlFont: kind 0 the system font, 1 the display font, 2 the ten-point
// font for the screen.
void SetControlFont(QWidget* control, const ShellState& state, int kind);

// The output font variants of printing and previews. Each gives the font for a
// device of `dpi`; the setters change the stored description.
QFont SelectOutputFont(ShellState& state, int dpi);      // height for the point size, stored
QFont SelectOutputFontCurrent(const ShellState& state);  // the description as stored
QFont SelectOutputFontPlain(const ShellState& state);    // no bold, italic, underline, strike-out
QFont SelectOutputFontSmaller(const ShellState& state, int dpi);  // two points smaller
void SetOutputItalic(ShellState& state, bool on);
void SetOutputBold(ShellState& state, bool on);
void SetOutputUnderline(ShellState& state, bool on);

// SaveFontSettings: FontHeight, FontFaceName, LineHeight, then PrinterSetup
// FontPoint and FontFaceName.
int SaveFontSettings(const ShellState& state, int lineHeight);

// The display-font dialog (QibDisplayFont): a face, 8..16 points and the text
// colour. True when confirmed (the description and the text colour changed, and
// the list layouts' widths scaled to the new font and stored).
bool ChooseDisplayFont(QWidget* owner, ShellState& state);
// The output-font dialog on a copy of the output description: the chosen point
// size (its height stored for the device), or 0 when cancelled (nothing changed).
int ChooseOutputFont(QWidget* owner, ShellState& state, int printerDpi);

constexpr int kFontPointMin = 8;
constexpr int kFontPointMax = 16;
constexpr int kCtlFontFace = 710;    // QibDisplayFont: the face
constexpr int kCtlFontPoints = 711;  // the size in points
constexpr int kCtlFontColor = 712;   // the colour button
constexpr int kCtlFontSample = 713;  // the sample line
constexpr int kHelpDisplayFont = 502;

}  // namespace qib
