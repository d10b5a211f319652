// The frame window (Qib), the record frame (QibPopup) and the command routing
// between them and the list window: the frame runs the commands that make sense
// with or without an open file; every other command goes to the record window
// while the record frame is active, else to the list window. The frame also owns
// the menus, the caption, the modeless-window slot and EnableMainWindows.
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "resources/menus.h"
#include "shell/shellstate.h"

class QMenu;

namespace qib {

class QibClientArea;
class QibFrame;
class QibList;
class QibPopup;

// The record window as the frame and the list window see it. The record-window
// code derives its window from this class and hands it out through
// ShellState::makeRecordWindow; it fills the record frame's client area.
class RecordWindowBase : public QWidget {
  Q_OBJECT

 public:
  explicit RecordWindowBase(QWidget* parent) : QWidget(parent) {}
  // The record window's command dispatch.
  virtual int onCommand(int id, intptr_t arg) = 0;
  // The client size its layout needs within `available` (an empty size: any).
  virtual QSize measuredSize(const QSize& available) { return {}; }
  // The record window's enabling of a pop-up of QIBRECORD, run before the frame's.
  virtual void initMenuPopup(QMenu* popup, int index) {}
  // Takes the text of the field in hand into the edit buffer, as losing the focus
  // would (before the record frame closes, which moves no focus first).
  virtual void commitFieldInHand() {}
};

// Kinds of the modeless-window slot.
constexpr int kModelessProgress = 1;
constexpr int kModelessSearchGuide = 2;
constexpr int kModelessSelectGuide = 4;
constexpr int kModelessMove = 8;
constexpr int kModelessFindInScreen = 16;
constexpr int kModelessPrintProgress = 32;

// The record frame: caption, system menu and the QIBRECORD menu, hosting the
// record window. Its menu's commands go straight to the record window.
class QibPopup : public QMainWindow {
  Q_OBJECT

 public:
  QibPopup(QibFrame& frame, ShellState& state);
  RecordWindowBase* recordWindow() const { return record_; }
  QAction* action(int id) const;
  // Runs the enabling of pop-up `index` of QIBRECORD as opening it would.
  void InitPopup(int index);

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void InitPopup(QMenu* menu, int index);

  QibFrame& frame_;
  ShellState& state_;
  RecordWindowBase* record_ = nullptr;
};

class QibFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit QibFrame(ShellState& state);
  ~QibFrame() override;

  ShellState& state() { return state_; }
  WindowHandle handle();

  // The one entry of every command: frame ids to onCommand, the others to the
  // record window while the record frame is active, else to the list window.
  int routeCommand(int id, intptr_t arg = 0);
  // The frame's own commands.
  int onCommand(int id, intptr_t arg = 0);
  // A frame command started from another window (the record window's help,
  // memo and about items): its dialogs and messages are owned by `owner`.
  int RunCommandFor(QWidget* owner, int id);

  enum class Target { kFrame, kList, kRecord };
  // Called with every routed command and where it went (tests watch it).
  std::function<void(Target target, int id)> commandTrace;

  // Enables or disables the frame's menu bar and central widget (also-frame), and
  // the record frame's menu bar, toolbars and record window (the record frame
  // itself stays enabled, so the dialogs it owns take input); brings the record
  // frame, else the list, to the top.
  void EnableMainWindows(bool enable, bool alsoFrame);
  void UpdateTitleBar();
  void SetFrameMenu(const MenuData& menu);
  QString menuName() const { return menuName_; }
  QAction* action(int id) const;
  // Runs the enabling of a pop-up of the current menu as opening it would.
  void InitPopup(int index);

  QibList* list() const { return list_; }
  // The client area: toolbar, column header, list and status bar (shell/framebars.h).
  QibClientArea* clientArea() const { return client_; }
  QibPopup* recordFrame() const { return popup_; }
  RecordWindowBase* recordWindow() const { return popup_ ? popup_->recordWindow() : nullptr; }
  bool recordWindowAvailable() const { return static_cast<bool>(state_.makeRecordWindow); }

  // The record frame: open (commands 83 and 87), close, rebuild.
  bool OpenRecordFrame();
  void CloseRecordFrame();
  void RebuildRecordFrame();
  // Called by the record frame while it closes (its destruction steps).
  void RecordFrameClosing(QibPopup* popup);
  void SetRecordFrameActive(bool active);
  // Command 51 and 85 to the record window when it exists.
  void RequestRecordSave();
  void NotifyRecordWindowRow(int row);

  // The list windows of an open file, and their removal when it closes.
  void CreateListWindows();
  void DestroyListWindows();
  // The list window's close: CloseDatabase asking (or not), then the windows go.
  // True when nothing is open any more.
  bool CloseFile(bool asking);

  // The modeless-window slot.
  void SetModeless(QWidget* window, int kind);
  QWidget* modeless() const { return modeless_; }
  int modelessKind() const { return modeless_ ? modelessKind_ : 0; }
  // OK to a modeless window of kind below 16: true when one was open.
  bool SendModelessOk();
  void CloseModeless();

  // Help topics, the personal memo and the display font.
  void ShowHelp(int topic);
  void OpenPersonalMemo();
  // Re-measures the display font and lays the list out again.
  void ApplyDisplayFont();
  // Shortens a window that is not zoomed so that the list area holds whole lines
  // (at the first paint, and again once the window manager has framed the window).
  void FitListToWholeLines();
  // The frame destruction steps (settings written, the file closed); runs once.
  void ShutDown();
  bool shutDown() const { return shutDown_; }

  // A file dropped on the frame: closes the open file first (Cancel ignores the
  // drop), then opens the dropped one. True when it was taken.
  bool DropFile(const QString& path);

 signals:
  void firstPaintDone();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FirstPaint();
  int CommandCreate();
  int CommandOpen();
  int CommandOpenNewWindow();
  int CommandDeleteDatabase();
  void FileOpened();
  void BuildMenu(QMenuBar* bar, const MenuData& menu, bool forRecordFrame);
  // The owner of the dialogs and messages of the frame command in hand.
  QWidget* CommandOwner() { return commandOwner_ != nullptr ? commandOwner_.data() : this; }

  ShellState& state_;
  QibList* list_ = nullptr;
  QibClientArea* client_ = nullptr;
  QPointer<QibPopup> popup_;
  QWidget* empty_ = nullptr;  // the central widget while nothing is open
  QString menuName_;
  QPointer<QWidget> modeless_;
  QPointer<QWidget> commandOwner_;  // set by RunCommandFor while its command runs
  int modelessKind_ = 0;
  bool firstPaint_ = true;
  bool shutDown_ = false;
  bool forwardingKey_ = false;
};

// PrepareStartupFile: classifies the chosen path; an existing, writable main file
// (or a partial file whose database was found) marks the file for opening.
void PrepareStartupFile(ShellState& state);

// The frame's caption for the state.
std::u16string FrameCaption(const ShellState& state);

// Builds the actions of a menu table into a menu bar: object name "cmd_<id>", the
// id as data; every action calls `run` with its id.
void BuildMenuBar(QMenuBar* bar, const MenuData& menu, const std::function<void(int)>& run);
QAction* MakeMenuAction(QObject* parent, const MenuItemData& item, const std::function<void(int)>& run);

}  // namespace qib
