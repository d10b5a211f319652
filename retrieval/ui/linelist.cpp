// The owner-drawn line list of the search tools.
#include "retrieval/ui/linelist.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "core/ui/dialogids.h"

namespace qib {

QLineEdit* AddHiddenKeyEdit(QWidget* parent, QBoxLayout* layout, int id) {
  // Zero size and no frame keep the edit invisible. Being in the layout, it can still hold focus
  // and take the list's keys.
  auto* keys = new QLineEdit(parent);
  SetControlId(keys, id);
  keys->setFixedSize(0, 0);
  keys->setFrame(false);
  layout->addWidget(keys);
  return keys;
}

LineList::LineList(QWidget* parent, int visibleLines) : QAbstractScrollArea(parent) {
  // The list never takes focus, and its owner routes keys through a hidden edit. The minimum
  // height fits visibleLines lines plus the frame at top and bottom.
  setFocusPolicy(Qt::NoFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(true);
  setMinimumHeight(LineHeight() * visibleLines + 2 * frameWidth());
}

// Stops a pending click timer, keyed on the viewport, before the list goes away, so the timer's
// callback cannot run on a destroyed list.
LineList::~LineList() { StopTimer(clickTimer_, reinterpret_cast<WindowHandle>(viewport())); }

// The line height is the font height plus 2 pixels, and never below 1, so the divisions in
// VisibleLines and LineAt cannot divide by zero.
int LineList::LineHeight() const { return std::max(1, fontMetrics().height() + 2); }

int LineList::VisibleLines() const { return std::max(1, viewport()->height() / LineHeight()); }

int LineList::LineAt(const QPoint& point) const { return point.y() < 0 ? -1 : point.y() / LineHeight(); }

void LineList::ClickLine(int line, bool control) {
  if (clicked) clicked(line, control ? Qt::ControlModifier : Qt::NoModifier);
  viewport()->update();
}

void LineList::DoubleClickLine(int line, const QPoint& offset) {
  if (doubleClicked) doubleClicked(line, offset);
}

void LineList::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int lh = LineHeight();
  // One extra line is painted so a partly visible last line is drawn. The paintLine callback must
  // ignore lines it has no data for.
  const int lines = viewport()->height() / lh + 1;
  for (int line = 0; line < lines; ++line) {
    const QRect rect(0, line * lh, viewport()->width(), lh);
    if (paintLine) paintLine(painter, line, rect);
  }
}

void LineList::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int line = LineAt(at);
  if (event->button() == Qt::RightButton) {
    if (rightClicked) rightClicked(line, event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // A left press records the line and point for drag detection and restarts the click timer.
  // clicked fires on every press, whether or not a drag follows.
  pressLine_ = line;
  pressPoint_ = at;
  dragging_ = false;
  const WindowHandle owner = reinterpret_cast<WindowHandle>(viewport());
  StopTimer(clickTimer_, owner);
  ToggleTimer(clickTimer_, owner, kClickTimerMs, [this, owner] { StopTimer(clickTimer_, owner); });
  if (clicked) clicked(line, event->modifiers());
  viewport()->update();
}

void LineList::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || pressLine_ < 0) return;
  const QPoint point = event->position().toPoint();
  // Until the click timer runs out, moves are ignored, so a quick click cannot start a drag.
  if (!dragging_ && IsTimerRunning(clickTimer_)) return;
  if ((point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) dragging_ = true;
  // A sideways drag out of the list ends the drag at once and clears pressLine_, so the release
  // that follows does not also report dragged.
  if (dragging_ && draggedOut && (point.x() < 0 || point.x() >= viewport()->width())) {
    // Out of the list: the row leaves as a drag of its own.
    const int line = pressLine_;
    dragging_ = false;
    pressLine_ = -1;
    draggedOut(line);
  }
}

void LineList::mouseReleaseEvent(QMouseEvent* event) {
  if (dragging_ && dragged) {
    const int target = LineAt(event->position().toPoint());
    // Dropping on the line the drag started from reports nothing.
    if (target != pressLine_) dragged(pressLine_, target);
  }
  dragging_ = false;
  pressLine_ = -1;
}

void LineList::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  if (doubleClicked) doubleClicked(LineAt(at), at);
}

void LineList::wheelEvent(QWheelEvent* event) {
  // Counted in whole notches of 120 units. Smaller deltas round to 0 and are dropped, but the
  // event is still accepted so it does not scroll a parent.
  const int notches = event->angleDelta().y() / 120;
  if (notches != 0 && wheeled) wheeled(notches);
  event->accept();
}

void LineList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (resized) resized();
}

}  // namespace qib
