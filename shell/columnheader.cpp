// The column header over the list.
#include "shell/columnheader.h"

#include <QMouseEvent>
#include <QStandardItemModel>

#include "platform/qt/qtext.h"
#include "shell/barlogic.h"
#include "shell/fonts.h"
#include "shell/listlayout.h"
#include "shell/listwindow.h"

namespace qib {

// The model holds no rows and exists only for its header labels; list_ is called each time the
// list is needed, so a list made later is still found.
QibListHeader::QibListHeader(QWidget* parent, ShellState& state, std::function<QibList*()> list)
    : QHeaderView(Qt::Horizontal, parent), state_(state), list_(std::move(list)) {
  setObjectName(QStringLiteral("ListHeader"));
  model_ = new QStandardItemModel(0, 0, this);
  setModel(model_);
  setSectionsClickable(true);  // button-style items
  setSectionsMovable(false);
  setHighlightSections(false);
  setStretchLastSection(false);
  setMinimumSectionSize(0);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setFont(MakeDisplayFont(state_.displayFont));
  connect(this, &QHeaderView::sectionResized, this, &QibListHeader::SectionResized);
  connect(this, &QHeaderView::sectionClicked, this, &QibListHeader::SectionClicked);
}

// Sections are only the slots with a title, so a section's number and its slot differ; a section
// past slots_ gives -1.
int QibListHeader::slotOfSection(int section) const {
  return section >= 0 && section < static_cast<int>(slots_.size()) ? slots_[static_cast<size_t>(section)] : -1;
}

// filling_ keeps the resizeSection calls below from reaching SectionResized as user drags. Slots
// with titles 0, 2 and 5 give sections 0, 1, 2 and slots_ {0, 2, 5}.
void QibListHeader::FillListHeader(bool force) {
  if (filled_ && !force) return;
  filling_ = true;
  slots_.clear();
  QStringList titles;
  std::vector<int> widths;
  for (int slot = 0; slot < kColumnSlotCount; ++slot) {
    const std::u16string title = GetListColumnTitle(state_.view, slot);
    if (title.empty()) continue;
    slots_.push_back(slot);
    titles << ToQString(title);
    widths.push_back(state_.view.columns[static_cast<size_t>(slot)].width);
  }
  model_->clear();
  model_->setColumnCount(static_cast<int>(titles.size()));
  model_->setHorizontalHeaderLabels(titles);
  for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
    // Only slot 0, the number column, is fixed; the others can be dragged.
    setSectionResizeMode(i, slots_[static_cast<size_t>(i)] == 0 ? QHeaderView::Fixed : QHeaderView::Interactive);
    resizeSection(i, widths[static_cast<size_t>(i)]);
  }
  filling_ = false;
  filled_ = true;
  ScrollListHeader();
}

void QibListHeader::ScrollListHeader() {
  // The same pixel shift that GetListHeaderColumnX subtracts, so the band and the titles line up.
  setOffset(state_.cursor.horizontalPos * state_.cursor.charWidth);
}

void QibListHeader::mousePressEvent(QMouseEvent* event) {
  // Other buttons never reach QHeaderView, so they neither resize nor click a section.
  dragging_ = event->button() == Qt::LeftButton;
  if (event->button() != Qt::LeftButton) return;  // a drag starts with the left button only
  QHeaderView::mousePressEvent(event);
}

void QibListHeader::mouseReleaseEvent(QMouseEvent* event) {
  // The base class runs first so that any last resize still arrives while dragging_ is true and is
  // queued; only then is the band hidden and the widths applied.
  QHeaderView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  dragging_ = false;
  ShowBand(-1);
  ApplyPending();
}

void QibListHeader::SectionResized(int section, int oldSize, int newSize) {
  if (filling_) return;
  const int slot = slotOfSection(section);
  // Only slot 0 is refused here; its width is put back under filling_ so that the resize this
  // triggers returns at once.
  if (HeaderNotifyAnswer(HeaderNotify::kItemChanging, slot, true) == kHeaderRefuse) {
    // The number column keeps its width.
    filling_ = true;
    resizeSection(section, oldSize);
    filling_ = false;
    return;
  }
  if (dragging_) {
    std::vector<int> widths;
    for (int i = 0; i < count(); ++i) widths.push_back(sectionSize(i));
    // The band sits on the dragged section's new right edge: with position 0 and section 1 after a
    // 40-wide section, width 100 puts it at 40 + 100 - 1 = 139.
    ShowBand(GetListHeaderColumnX(widths, section, state_.cursor.horizontalPos, state_.cursor.charWidth) + newSize -
             1);
    // Each step of a drag is queued; ApplyPending applies them in order, so the last width wins.
    pending_.emplace_back(section, newSize);
    return;
  }
  // A resize outside a left-button drag takes effect at once.
  pending_.emplace_back(section, newSize);
  ApplyPending();
}

void QibListHeader::ApplyPending() {
  if (pending_.empty()) return;
  for (const auto& [section, width] : pending_) SetListColumnWidth(state_.view, slotOfSection(section), width);
  pending_.clear();
  if (QibList* list = list_ ? list_() : nullptr) list->RepaintList();
}

void QibListHeader::SectionClicked(int section) {
  const int slot = slotOfSection(section);
  lastClickAnswer_ = HeaderNotifyAnswer(HeaderNotify::kItemClicked, slot, true);
  lastClickSort_ = {-1, -1, -1};
  // A column title's stored sort request goes to SortByColumn; for any other answer lastClickSort_
  // stays -1, -1, -1.
  if (lastClickAnswer_ == kHeaderRefuse) lastClickSort_ = state_.view.columns[static_cast<size_t>(slot)].sort;
  QibList* list = list_ ? list_() : nullptr;
  if (list == nullptr) return;
  if (lastClickAnswer_ == kHeaderRefuse) list->SortByColumn(slot, lastClickSort_);
  else if (lastClickAnswer_ == kHeaderNumberClick) list->ToggleNumberOrder();
}

void QibListHeader::ShowBand(int x) {
  bandX_ = x;
  QibList* list = list_ ? list_() : nullptr;
  if (x < 0 || list == nullptr) {
    if (band_) band_->hide();
    return;
  }
  // The band is a child of the list's viewport. It is made again when QPointer finds it destroyed
  // or the viewport has changed, and it lets mouse events through to the list.
  if (!band_ || band_->parent() != list->viewport()) {
    delete band_.data();
    band_ = new QWidget(list->viewport());
    band_->setObjectName(QStringLiteral("DividerBand"));
    band_->setAttribute(Qt::WA_TransparentForMouseEvents);
    band_->setAutoFillBackground(true);
    QPalette p = band_->palette();
    p.setColor(QPalette::Window, Qt::black);
    band_->setPalette(p);
  }
  // One pixel wide and as tall as the viewport, raised above the viewport's other children.
  band_->setGeometry(x, 0, 1, list->viewport()->height());
  band_->show();
  band_->raise();
}

}  // namespace qib
