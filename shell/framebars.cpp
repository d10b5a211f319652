// The frame's client area and its bars, the record toolbar, and the File menu's
// recent files.
#include "shell/framebars.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>

#include "platform/qt/qtext.h"
#include "resources/menus.h"
#include "shell/addinbutton.h"
#include "shell/availability.h"
#include "shell/columnheader.h"
#include "shell/commandids.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/listwindow.h"
#include "shell/record.h"
#include "shell/recentfiles.h"
#include "shell/recordcommands.h"
#include "shell/statusbar.h"
#include "shell/toolbars.h"

namespace qib {
namespace {

// The cursor's line height when it is positive, else the state's, and never below 1: a cursor
// height of 0 with a state height of 14 gives 14, and both at 0 give 1.
int LineHeightOf(const ShellState& s) { return std::max<int>(1, s.cursor.lineHeight > 0 ? s.cursor.lineHeight : s.lineHeight); }

}  // namespace

QibClientArea::QibClientArea(QibFrame& frame, ShellState& state) : QWidget(&frame), frame_(frame), state_(state) {
  setObjectName(QStringLiteral("QibClient"));
  // The stack must exist before RecreateMainToolbar, whose Relayout sets the stack's geometry.
  stack_ = new QStackedWidget(this);
  RecreateMainToolbar();
}

int QibClientArea::toolbarHeight() const { return toolbar_ ? toolbar_->sizeHint().height() : 0; }
// One pixel more than a line, for the header's border.
int QibClientArea::headerHeight() const { return header_ ? LineHeightOf(state_) + 1 : 0; }
int QibClientArea::statusBarHeight() const { return statusBar_ ? QibStatBar::BarHeight(LineHeightOf(state_)) : 0; }

// Stacks the bars from the top down; a bar that is off takes height 0, so the list grows into its
// place.
void QibClientArea::Relayout() {
  const int w = width();
  const int h = height();
  const int tb = toolbarHeight();
  const int hh = headerHeight();
  const int sb = statusBarHeight();
  if (toolbar_) toolbar_->setGeometry(0, 0, w, tb);
  // The header is one pixel taller than its slot, so it covers the list's top row of pixels.
  if (header_) header_->setGeometry(0, tb, w, hh + 1);
  // The list takes what is left: with h=400, tb=28, hh=17 and sb=20, it starts at y=45 and is 335
  // high; a frame too small for the bars gives it 0.
  stack_->setGeometry(0, tb + hh, w, std::max(0, h - hh - sb - tb));
  if (statusBar_) statusBar_->setGeometry(0, h - sb, w, sb);
  if (header_) header_->raise();  // over the list's top pixel
}

void QibClientArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

// ---- toolbar ----------------------------------------------------------------------

void QibClientArea::DestroyToolbar() {
  if (toolbar_) {
    QToolBar* old = toolbar_;
    // Cleared before the delete, so the heights and the layout already see no toolbar.
    toolbar_ = nullptr;
    old->hide();
    old->deleteLater();  // one of its buttons may be running this
  }
}

void QibClientArea::RecreateMainToolbar() {
  DestroyToolbar();
  // With the switch off, toolbar_ stays null and Relayout gives the toolbar no height.
  if (state_.switches.toolBar) {
    toolbar_ = CreateToolbar(this, state_.fileOpen() ? ToolbarKind::kMain : ToolbarKind::kNoFile,
                             [this](int id) { frame_.routeCommand(id); });
    // The add-in button goes only on the toolbar of an open file.
    if (state_.fileOpen())
      CreateAddinToolbarButton(toolbar_, state_.addins, kAddinFrameToolbar, [this](int id) { frame_.routeCommand(id); });
    toolbar_->show();
    UpdateToolbarEnabling();
  }
  Relayout();
}

void QibClientArea::UpdateToolbarEnabling() {
  // The toolbar buttons follow the same test as their menu items, from whether a file is open, the
  // row count, partial mode and whether a record window can be made.
  MenuEnableState enable{state_.fileOpen(), state_.rowCount(), state_.partialMode(), frame_.recordWindowAvailable()};
  qib::UpdateToolbarEnabling(toolbar_, [&enable](int id) { return IsMenuItemEnabled(id, enable); });
  // The record frame's toolbar, when there is one, is enabled by the record commands' own test.
  if (QToolBar* record = RecordToolbarOf(frame_.recordFrame()))
    qib::UpdateToolbarEnabling(record, [](int id) { return IsRecordCommandAvailable(id); });
}

void QibClientArea::ToggleToolbar() {
  state_.switches.toolBar = state_.switches.toolBar ? 0 : 1;
  RecreateMainToolbar();
  // The record frame's toolbar follows the same switch as the main one.
  if (frame_.recordFrame() != nullptr) ShowRecordToolbar(frame_.recordFrame(), state_.switches.toolBar != 0);
}

QToolBar* RecordToolbarOf(QibPopup* popup) {
  return popup != nullptr ? popup->findChild<QToolBar*>(QStringLiteral("RecordToolbar")) : nullptr;
}

int QibClientArea::recordToolbarHeight() const {
  if (!state_.switches.toolBar) return 0;
  // Measures a throwaway toolbar holding one 16x16 icon, so the height is known before any record
  // frame or record toolbar exists.
  QToolBar probe;
  probe.setIconSize(QSize(16, 16));
  probe.addAction(QIcon(ToolbarImage(0)), QString());
  return probe.sizeHint().height();
}

void QibClientArea::ShowRecordToolbar(QibPopup* popup, bool show) {
  if (popup == nullptr) return;
  QToolBar* existing = RecordToolbarOf(popup);
  if (!show) {
    if (existing != nullptr) {
      popup->removeToolBar(existing);
      existing->deleteLater();
      // RecordToolbarOf finds the toolbar by this name, and the deletion is deferred; clearing the
      // name keeps a show that comes at once from finding the dying toolbar.
      existing->setObjectName(QString());  // gone at once for the next lookup
    }
    return;
  }
  if (existing != nullptr) {
    existing->show();
    return;
  }
  // The buttons may fire after the record frame is gone; the guard then makes them do nothing.
  QPointer<QibPopup> guarded(popup);
  QToolBar* toolbar = CreateToolbar(popup, ToolbarKind::kRecord, [guarded](int id) {
    if (guarded && guarded->recordWindow() != nullptr) guarded->recordWindow()->onCommand(id, 0);
  });
  CreateAddinToolbarButton(toolbar, state_.addins, kAddinRecordToolbar, [guarded](int id) {
    if (guarded && guarded->recordWindow() != nullptr) guarded->recordWindow()->onCommand(id, 0);
  });
  popup->addToolBar(Qt::TopToolBarArea, toolbar);
  qib::UpdateToolbarEnabling(toolbar, [](int id) { return IsRecordCommandAvailable(id); });
  toolbar->show();
}

// ---- header -----------------------------------------------------------------------

void QibClientArea::CreateHeadingBar() {
  // Does nothing when the header switch is off, a header already exists, or no file is open.
  if (!state_.switches.header || header_ || !state_.fileOpen()) return;
  auto* header = new QibListHeader(this, state_, [this] { return frame_.list(); });
  header_ = header;
  // The list's font is measured before the header is filled.
  if (frame_.list() != nullptr) frame_.list()->MeasureFont();
  header->FillListHeader(true);
  header->show();
  Relayout();
}

void QibClientArea::DestroyHeader() {
  if (header_) {
    QibListHeader* old = header_;
    header_ = nullptr;
    old->hide();
    old->deleteLater();
  }
}

void QibClientArea::ToggleHeader() {
  if (state_.switches.header) {
    state_.switches.header = 0;
    DestroyHeader();
  } else {
    state_.switches.header = 1;
    CreateHeadingBar();
  }
  Relayout();
}

void QibClientArea::RebuildHeadingBar() {
  DestroyHeader();
  state_.switches.header = 1;
  CreateHeadingBar();
  Relayout();
}

// ---- status bar -------------------------------------------------------------------

bool QibClientArea::NewRecordPending() const {
  const auto* record = qobject_cast<const QibRecord*>(frame_.recordWindow());
  // A row past the last saved one means a new record is being entered: with 10 rows, a current row
  // of 11 gives true.
  return record != nullptr && record->currentRow() > state_.rowCount();
}

void QibClientArea::CreateStatusBar() {
  if (!state_.switches.statusBar || statusBar_ || !state_.fileOpen()) return;
  // The status bar asks this area on each use whether a new record is pending.
  statusBar_ = new QibStatBar(this, state_, [this] { return NewRecordPending(); });
  statusBar_->show();
  Relayout();
}

void QibClientArea::DestroyStatusBar() {
  if (statusBar_) {
    QibStatBar* old = statusBar_;
    statusBar_ = nullptr;
    old->hide();
    old->deleteLater();
  }
}

void QibClientArea::ToggleStatusBar() {
  if (state_.switches.statusBar) {
    state_.switches.statusBar = 0;
    DestroyStatusBar();
  } else {
    state_.switches.statusBar = 1;
    CreateStatusBar();
  }
  Relayout();
}

void QibClientArea::RefreshStatusBar() {
  if (statusBar_) statusBar_->Refresh();
  if (QWidget* modeless = frame_.modeless()) {
    // Sent at once, not posted, so the modeless window sees the current row before this returns.
    CurrentRowEvent event(state_.cursor.currentRow);
    QCoreApplication::sendEvent(modeless, &event);
  }
}

// ---- file opened and closed ---------------------------------------------------------

void QibClientArea::WatchList() {
  QibList* list = frame_.list();
  QWidget* viewport = list != nullptr ? list->viewport() : nullptr;
  // Only a change of viewport moves the filter. After a file closes the list may be gone, and then
  // the old viewport is simply let go.
  if (viewport == watchedViewport_) return;
  if (watchedViewport_) watchedViewport_->removeEventFilter(this);
  watchedViewport_ = viewport;
  if (viewport != nullptr) viewport->installEventFilter(this);
}

bool QibClientArea::eventFilter(QObject* watched, QEvent* event) {
  // Whatever repaints the list (a new current row, a scroll, a changed count)
  // is shown in the status bar, and the header follows the sideways scroll.
  if (watched == watchedViewport_ && event->type() == QEvent::Paint) {
    if (statusBar_) statusBar_->Refresh();
    if (header_) header_->ScrollListHeader();
  }
  // The paint is only watched; it still goes on to the viewport.
  return QWidget::eventFilter(watched, event);
}

void QibClientArea::FileOpened() {
  // The toolbar is made again as the open-file kind; the status bar and header that follow need a
  // file open.
  RecreateMainToolbar();
  CreateStatusBar();
  CreateHeadingBar();
  WatchList();
  Relayout();
  RefreshStatusBar();
}

void QibClientArea::FileClosed() {
  DestroyHeader();
  DestroyStatusBar();
  // With the list gone, this drops the filter on its viewport.
  WatchList();
  // The toolbar is rebuilt as the no-file kind.
  RecreateMainToolbar();
  Relayout();
}

void QibClientArea::DisplayFontChanged() {
  // Only a header that exists is rebuilt; a header that is off stays off.
  if (header_) RebuildHeadingBar();
  if (statusBar_) statusBar_->Refresh();
  Relayout();
}

// ---- recent files -------------------------------------------------------------------

void BuildRecentFileMenu(QMenu* menu, const RecentFiles& files, bool fileOpen, const std::function<void(int)>& run) {
  const int exitId = fileOpen ? kCmdListExit : kCmdExit;
  // actions() returns a copy of the list, so removing actions inside the loop is allowed.
  for (QAction* action : menu->actions()) {
    const int id = action->data().toInt();
    const bool recent = (id >= kRecentNoFileBase && id < kRecentFileOpenBase + kRecentFileCount) || id == kClearRecentId;
    // The separator carries no id as its data, so the old one is found by its object name.
    if (recent || action->objectName() == QStringLiteral("cmd_33")) {
      // Rebuilt as the menu opens, never while one of its items runs: gone at once.
      menu->removeAction(action);
      delete action;
    }
  }
  QAction* exit = nullptr;
  // The last action with the exit id is the insertion point; when none is found, exit stays null
  // and the items go at the end.
  for (QAction* action : menu->actions())
    if (action->data().toInt() == exitId) exit = action;
  for (const RecentMenuItem& item : RecentFileMenuItems(files, fileOpen)) {
    QAction* action = nullptr;
    // An item with id 0 is a separator.
    if (item.id == 0) {
      action = new QAction(menu);
      action->setSeparator(true);
      action->setObjectName(QStringLiteral("cmd_%1").arg(kRecentSeparatorId));
    } else {
      action = MakeMenuAction(menu, MenuItemData{item.id, item.text, true}, run);
    }
    menu->insertAction(exit, action);
  }
}

}  // namespace qib
