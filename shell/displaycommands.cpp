// The list window's display-settings commands: Memo lines (59), caption style
// (64), number and ID colours (69, 70), background (71) and selection colours
// (72); and its RefreshStatusBar.
#include <QPointer>

#include "platform/qt/messagebox_qt.h"
#include "shell/accessors.h"
#include "shell/commandids.h"
#include "shell/displaydialogs.h"
#include "shell/framebars.h"
#include "shell/frame.h"
#include "shell/listbrushes.h"
#include "shell/listwindow.h"
#include "shell/searchcommands.h"

namespace qib {

void QibList::RefreshStatusBar() {
  if (QibClientArea* client = frame_.clientArea()) client->RefreshStatusBar();
  RefreshSearchTools(frame_);  // the open guide follows the row
}

void QibList::DisplaySettingsCommand(int id) {
  ShellState& s = state_;
  QibFrame& frame = frame_;
  // The lambda repaints the list, the status bar and the client area. When a record window is
  // open, it also applies the pane colours from state_ again before updating it, so a colour
  // change reaches both windows.
  auto repaintAll = [this, &frame] {
    RepaintList();
    RefreshStatusBar();
    if (QibClientArea* client = frame.clientArea()) client->update();
    if (frame.recordWindow() != nullptr) {
      ApplyRecordPaneColors(frame.recordWindow(), state_);
      frame.recordWindow()->update();
    }
  };
  switch (id) {
    case kCmdShowMemo:
      // The record is asked to save before the Memo setting changes, because RebuildRecordFrame
      // rebuilds the record frame right afterwards.
      frame.RequestRecordSave();
      SetMemoDisplayMode(s, EditMemoDisplay(&frame, s.switches.showMemo, s.folders.showHelp));
      frame.RebuildRecordFrame();
      break;
    case kCmdTitleBar:
      s.switches.titleBar = EditTitleBarStyle(&frame, s.settingsFile(), s.switches.titleBar, s.folders.showHelp);
      frame.UpdateTitleBar();
      break;
    case kCmdFigureColor:
    case kCmdIdColor:
      // ChooseNumberColor writes the chosen colour straight into s.colors and returns false on
      // cancel, so nothing is repainted then.
      if (ChooseNumberColor(&frame, s, id == kCmdIdColor)) repaintAll();
      break;
    case kCmdBackground: {
      const int kind = ChooseListPattern(&frame, s, s.listPattern);
      // A cancelled dialog passes -1 as the kind; the repaint runs only when ApplyListPattern
      // returns true.
      if (ApplyListPattern(s, ToWindowHandle(&frame), kind)) repaintAll();
      break;
    }
    case kCmdSelectColors:
      // The brushes are rebuilt only when ChooseSelectColors reports that the current selection
      // colour changed (1), but the repaint runs in every case, including cancel.
      if (ChooseSelectColors(&frame, s) == 1) RebuildColorBrushes(s);
      repaintAll();
      break;
    default:
      break;
  }
}

}  // namespace qib
