// The status bar and its panes.
#include "shell/statusbar.h"

#include <QPainter>

#include "platform/qt/qtext.h"
#include "shell/fonts.h"
#include "shell/listbrushes.h"
#include "shell/listwindow.h"

namespace qib {
namespace {

constexpr int kBorder = 1;            // SM_CYBORDER
constexpr int kFirstLabelX = 6;
constexpr int kLabelGap = 6;          // after a label
// The pane width is the width of "888888" in the display font plus this, measured again on each
// layout.
constexpr int kPaneExtra = 6;         // a pane is "888888" wide plus this
constexpr int kPaneGap = 18;          // after a pane

// Selection record n is named by the n-th letter from A.
char16_t SelectionLetter(const ShellState& s) {
  // The index is clamped to 0..kMaxSelectionRecords-1, so an out-of-range currentSelection shows
  // 'A' or the last letter instead of an unrelated character.
  return static_cast<char16_t>(u'A' + std::clamp<int>(s.db.list.currentSelection, 0, kMaxSelectionRecords - 1));
}

}  // namespace

// The index chooses the text colour in paintEvent: pane 0 uses the figure colour, pane 1 the id
// colour, and the rest the plain text colour.
QibStatData::QibStatData(QWidget* parent, ShellState& state, int index)
    : QFrame(parent), state_(state), index_(index) {
  setObjectName(QStringLiteral("QibStatData%1").arg(index));
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);  // the client edge
  setLineWidth(1);
}

// Unchanged text skips update(), so Refresh can set all four panes every time and only changed
// panes repaint.
void QibStatData::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

// The background is filled before the frame is drawn so the sunken edge stays visible. The text is
// right-aligned and inset by 1 px.
void QibStatData::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const ListBrushes& brushes = EnsureListBrushes(state_);
  p.fillRect(contentsRect(), brushes.solidBackground);
  drawFrame(&p);
  p.setFont(MakeDisplayFont(state_.displayFont));
  int32_t colour = state_.colors.text;
  if (index_ == 0) colour = state_.colors.figure;
  if (index_ == 1) colour = state_.colors.id;
  p.setPen(ColorFromRgbValue(colour));
  const QRect r = contentsRect();
  p.drawText(QRect(r.left(), r.top() + 1, r.width() - 1, r.height() - 1), Qt::AlignRight | Qt::AlignTop, text_);
}

QibStatBar::QibStatBar(QWidget* parent, ShellState& state, std::function<bool()> newRecordPending)
    : QWidget(parent), state_(state), newRecordPending_(std::move(newRecordPending)) {
  setObjectName(QStringLiteral("QibStatBar"));
  // The panes must exist before Refresh, because Refresh writes into them and places them.
  for (int i = 0; i < 4; ++i) panes_[static_cast<size_t>(i)] = new QibStatData(this, state_, i);
  Refresh();
}

// Example: line height 16 gives a pane height of 19 and a bar height of 26.
int QibStatBar::PaneHeight(int lineHeight) { return lineHeight + 3 * kBorder; }
int QibStatBar::BarHeight(int lineHeight) { return PaneHeight(lineHeight) + 7 * kBorder; }

QString QibStatBar::label(int i) const {
  return ToQString(StatusBarLabels(SelectionLetter(state_))[static_cast<size_t>(i)]);
}

void QibStatBar::Refresh() {
  const ShellState& s = state_;
  StatusPaneState pane;
  pane.rowCount = s.rowCount();
  pane.currentRow = s.cursor.currentRow;
  // A record number is looked up only for rows 1..rowCount, because order is indexed by row and
  // row 0 means no current row.
  if (pane.currentRow >= 1 && pane.currentRow <= pane.rowCount)
    pane.recordNumber = s.db.list.order[static_cast<size_t>(pane.currentRow)];
  pane.recordTotal = s.db.list.recordTotal;
  pane.selectedCount = s.db.list.selectedCount;
  // With no callback supplied, newRecordPending stays false.
  pane.newRecordPending = newRecordPending_ && newRecordPending_();
  const auto texts = StatusPaneTexts(pane);
  for (int i = 0; i < 4; ++i) panes_[static_cast<size_t>(i)]->SetText(ToQString(texts[static_cast<size_t>(i)]));
  PlacePanes();
  update();
}

void QibStatBar::PlacePanes() {
  const QFontMetrics fm(MakeDisplayFont(state_.displayFont));
  const int lh = std::max<int>(1, state_.cursor.lineHeight);
  const int w = fm.horizontalAdvance(QStringLiteral("888888"));
  const auto labels = StatusBarLabels(SelectionLetter(state_));
  int x = kFirstLabelX;
  for (int i = 0; i < 4; ++i) {
    x += fm.horizontalAdvance(ToQString(labels[static_cast<size_t>(i)])) + kLabelGap;
    // Each pane starts after its label's width plus kLabelGap, and the next label starts kPaneGap
    // after the pane's nominal width w. Example: with w 40, the first pane is 46 px wide, and the
    // second label starts 58 px after the first pane's left edge.
    panes_[static_cast<size_t>(i)]->setGeometry(x, 3 * kBorder, w + kPaneExtra, PaneHeight(lh));
    x += w + kPaneGap;
  }
}

void QibStatBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlacePanes();
}

void QibStatBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  p.setPen(palette().color(QPalette::Mid));
  // A line in the Mid palette colour at y 1 separates the bar from the window above it.
  p.drawLine(0, 1, width(), 1);
  const QFont font = MakeDisplayFont(state_.displayFont);
  p.setFont(font);
  p.setPen(palette().color(QPalette::WindowText));
  const QFontMetrics fm(font);
  const auto labels = StatusBarLabels(SelectionLetter(state_));
  const int paneHeight = PaneHeight(std::max<int>(1, state_.cursor.lineHeight));
  int x = kFirstLabelX;
  for (int i = 0; i < 4; ++i) {
    const QString text = ToQString(labels[static_cast<size_t>(i)]);
    p.drawText(QRect(x, 3 * kBorder, fm.horizontalAdvance(text) + 1, paneHeight), Qt::AlignLeft | Qt::AlignVCenter,
               text);
    // geometry().right() is left + width - 1, so this equals the pane's left + w + kPaneGap. That
    // is the same x that PlacePanes reached before adding the next label's width, which keeps
    // labels and panes aligned.
    x = panes_[static_cast<size_t>(i)]->geometry().right() + 1 + kPaneGap - kPaneExtra;
  }
}

}  // namespace qib
