// The frame's client area: the toolbar at the top, the column header at its foot,
// the list (or the empty page) below, the status bar at the bottom, laid out as
// the frame's size changes; switching each bar on and off (commands 54-56); the
// record frame's toolbar; and the recent files of the File menu.
#pragma once
#include <QPointer>
#include <QToolBar>
#include <QWidget>
#include <functional>

#include "shell/columnheader.h"
#include "shell/shellstate.h"
#include "shell/statusbar.h"

class QMenu;
class QStackedWidget;

namespace qib {

class QibFrame;
class QibPopup;

class QibClientArea : public QWidget {
  Q_OBJECT

 public:
  QibClientArea(QibFrame& frame, ShellState& state);

  QStackedWidget* stack() const { return stack_; }
  QToolBar* toolbar() const { return toolbar_; }
  QibListHeader* header() const { return header_; }
  QibStatBar* statusBar() const { return statusBar_; }

  // The heights the layout gives each bar (0 while it is off).
  int toolbarHeight() const;
  int headerHeight() const;
  int statusBarHeight() const;
  // The frame layout: toolbar, header, list and status bar.
  void Relayout();

  // The toolbar of the current state (no file, or a file open), when it is on.
  void RecreateMainToolbar();
  // A file was opened (CreateListWindows) or closed: the bars of that state.
  void FileOpened();
  void FileClosed();
  // Commands 54, 55 and 56.
  void ToggleToolbar();
  void ToggleHeader();
  void ToggleStatusBar();
  // CreateHeadingBar: the header when it is on, a file is open and it is missing.
  void CreateHeadingBar();
  // RebuildHeadingBar: after a layout change the header is made again, and
  // switched on.
  void RebuildHeadingBar();
  // After a change of the display font: the header (when on) and the status bar
  // take the new font and line height.
  void DisplayFontChanged();
  // RefreshStatusBar: the panes repainted; a modeless window is told the row.
  void RefreshStatusBar();
  // Enables the toolbar buttons like their menu items.
  void UpdateToolbarEnabling();
  // The height the record frame's toolbar takes while the toolbar is on, else 0.
  int recordToolbarHeight() const;
  // ShowRecordToolbar: the record frame's toolbar shown (made when missing) or removed.
  void ShowRecordToolbar(QibPopup* popup, bool show);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DestroyHeader();
  void CreateStatusBar();
  void DestroyStatusBar();
  void DestroyToolbar();
  bool NewRecordPending() const;
  void WatchList();

  QibFrame& frame_;
  ShellState& state_;
  QStackedWidget* stack_ = nullptr;
  QPointer<QToolBar> toolbar_;
  QPointer<QibListHeader> header_;
  QPointer<QibStatBar> statusBar_;
  QPointer<QWidget> watchedViewport_;
};

// The record frame's toolbar, or null.
QToolBar* RecordToolbarOf(QibPopup* popup);

// BuildRecentFileMenu: the recent-file items (35..38 without a file, 39..42 with
// one), the clear item 186 and the separator 33 rebuilt before the exit item of
// the File pop-up; each item runs `run` with its id.
void BuildRecentFileMenu(QMenu* menu, const RecentFiles& files, bool fileOpen, const std::function<void(int)>& run);

}  // namespace qib
