// The owner-drawn line lists of the search tools (FindResultListUp,
// QibIndexListUp, QibListUp): a scroll area whose owner paints each visible line
// and answers clicks, double clicks, right clicks, row drags and the wheel; the
// owner also keeps the scroll bars.
#pragma once
#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <functional>

#include "core/timer1.h"

namespace qib {

class LineList : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit LineList(QWidget* parent, int visibleLines = 10);
  ~LineList() override;
  // The click timer (timer 1, 200 ms from a press): a row drag starts only
  // once it has run out, so a quick click never moves a row.
  static constexpr int kClickTimerMs = 200;
  bool clickTimerRunning() const { return IsTimerRunning(clickTimer_); }

  int LineHeight() const;
  // Whole lines that fit in the viewport.
  int VisibleLines() const;
  // The line (from 0) under a viewport point, -1 above the first.
  int LineAt(const QPoint& point) const;
  // Clicks a line as the mouse would (tests): Ctrl with `control`.
  void ClickLine(int line, bool control = false);
  void DoubleClickLine(int line, const QPoint& offset = {});
  void Repaint() { viewport()->update(); }

  std::function<void(QPainter& painter, int line, const QRect& rect)> paintLine;
  std::function<void(int line, Qt::KeyboardModifiers modifiers)> clicked;
  std::function<void(int line, const QPoint& point)> doubleClicked;
  std::function<void(int line, const QPoint& global)> rightClicked;
  std::function<void(int fromLine, int toLine)> dragged;  // a row dragged and dropped
  std::function<void(int line)> draggedOut;               // a row dragged out of the list sideways
  std::function<void(int notches)> wheeled;
  std::function<void()> resized;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override {}

 private:
  TimerFlag clickTimer_;
  int pressLine_ = -1;
  QPoint pressPoint_;
  bool dragging_ = false;
};

// The hidden edit beside a line list that takes the list's keys: no size, no
// frame, control `id`, added to `layout`.
QLineEdit* AddHiddenKeyEdit(QWidget* parent, QBoxLayout* layout, int id);

}  // namespace qib
