// The status bar at the foot of the frame (QibStatBar) with its four panes
// (QibStatData): the current row, its record number, the row count and the
// selected count, each after its label, in the display font on the background
// colour.
#pragma once
#include <QEvent>
#include <QFrame>
#include <QWidget>
#include <array>
#include <functional>

#include "shell/barlogic.h"
#include "shell/shellstate.h"

namespace qib {

// The event a modeless window is sent when the status bar is refreshed (the
// current row in its `row`), as the program's tool windows follow the list.
class CurrentRowEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 3);
  explicit CurrentRowEvent(int row) : QEvent(kType), row_(row) {}
  int row() const { return row_; }

 private:
  int row_;
};

class QibStatData : public QFrame {
  Q_OBJECT

 public:
  QibStatData(QWidget* parent, ShellState& state, int index);
  void SetText(const QString& text);
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ShellState& state_;
  int index_;
  QString text_;
};

class QibStatBar : public QWidget {
  Q_OBJECT

 public:
  // `newRecordPending` tells whether the record window is entering a new record.
  QibStatBar(QWidget* parent, ShellState& state, std::function<bool()> newRecordPending);
  // The bar's height for a line height: pane height (line height + 3 borders) + 7 borders.
  static int BarHeight(int lineHeight);
  static int PaneHeight(int lineHeight);
  // Recomputes the pane texts from the state and repaints.
  void Refresh();
  QibStatData* pane(int i) const { return panes_[static_cast<size_t>(i)]; }
  QString label(int i) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlacePanes();

  ShellState& state_;
  std::function<bool()> newRecordPending_;
  std::array<QibStatData*, 4> panes_{};
};

}  // namespace qib
