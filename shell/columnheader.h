// The column header between the toolbar and the list: the titles of the current
// list layout's columns (the number column first, which keeps its width), widths
// dragged with the left button (a band over the list shows the new edge until the
// button is released, then SetListColumnWidth takes the width), title clicks and
// the sideways scroll that follows the list.
#pragma once
#include <QHeaderView>
#include <QPointer>
#include <array>
#include <functional>
#include <vector>

#include "shell/shellstate.h"

class QStandardItemModel;

namespace qib {

class QibList;

class QibListHeader : public QHeaderView {
  Q_OBJECT

 public:
  // `list` gives the list window (for the band and the repaint); it may be null.
  QibListHeader(QWidget* parent, ShellState& state, std::function<QibList*()> list);

  // FillListHeader: the titles and widths of the current layout's slots that have
  // a title; unless forced only when not filled yet.
  void FillListHeader(bool force);
  bool filled() const { return filled_; }
  // ScrollListHeader: the header moves with the list's horizontal position.
  void ScrollListHeader();
  // The slot a section shows.
  int slotOfSection(int section) const;

  // The last title click: HandleListHeaderNotify's answer (1 a column title, 2 the
  // number column) and, for a column title, its sort request.
  int lastClickAnswer() const { return lastClickAnswer_; }
  std::array<int, 3> lastClickSort() const { return lastClickSort_; }
  // The band's x in the list while a divider is dragged, -1 when none.
  int bandX() const { return bandX_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SectionResized(int section, int oldSize, int newSize);
  void SectionClicked(int section);
  void ShowBand(int x);
  void ApplyPending();

  ShellState& state_;
  std::function<QibList*()> list_;
  QStandardItemModel* model_ = nullptr;
  std::vector<int> slots_;
  bool filled_ = false;
  bool filling_ = false;
  bool dragging_ = false;
  std::vector<std::pair<int, int>> pending_;  // section, width: applied on release
  int lastClickAnswer_ = 0;
  std::array<int, 3> lastClickSort_ = {-1, -1, -1};
  int bandX_ = -1;
  QPointer<QWidget> band_;
};

}  // namespace qib
