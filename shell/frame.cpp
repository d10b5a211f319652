// The frame window: layout, menus, caption, the frame's own commands, routing,
// the record frame, the modeless slot, help and the personal memo, drops, and the
// destruction steps that write the settings back.
#include "shell/frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "format/formatsettings.h"
#include "core/fileutil.h"
#include "core/messages.h"
#include "storage/partialfile.h"
#include "core/textutil.h"
#include "storage/ui/createdialog.h"
#include "platform/clipboard.h"
#include "platform/profilefolders.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spawn_qt.h"
#include "platform/screen.h"
#include "platform/spawn.h"
#include "platform/text.h"
#include "shell/availability.h"
#include "shell/backup.h"
#include "shell/backupdialog.h"
#include "shell/commandids.h"
#include "shell/filetreedialog.h"
#include "shell/fonts.h"
#include "shell/framebars.h"
#include "shell/instanceservice.h"
#include "shell/listwindow.h"
#include "shell/recentfiles.h"
#include "shell/smalldialogs.h"
#include "shell/startuplogic.h"
#include "shell/windowplacement.h"

namespace qib {
namespace {

// Put before the normalised partial-file path when the titleBar switch is on (see FrameCaption).
inline constexpr char16_t kPartialCaption[] = u"部分ﾌｧｲﾙ";
// Put before the chosen database path when the titleBar switch is on.
inline constexpr char16_t kDatabaseCaption[] = u"文献ﾌｧｲﾙ";
// Added to the caption of a database or a partial file whose main block is opened read-only.
inline constexpr char16_t kReadOnlySuffix[] = u" [読み取り専用]";

// Each topic number names a page "<number>.html" in the help folder, which ShowHelp builds and
// opens.
constexpr int kHelpTopicNoFile = 100;      // also the contents page
constexpr int kHelpTopicFileOpen = 101;
constexpr int kHelpTopicRecordFrame = 102;
constexpr int kHelpTopicInputFormat = 103;
constexpr int kHelpTopicInternet = 600;
// Help contexts go to the chooser or the create dialog along with the command's tree topic, so
// their help is the one for the command that opened them.
constexpr int kHelpContextOpen = 510;
constexpr int kHelpContextOpenNewWindow = 511;
constexpr int kHelpContextCreate = 503;
constexpr int kHelpContextDeleteDatabase = 504;
// The file tree's topics for the same three choices (open, new window, delete).
constexpr int kHelpTopicTreeOpen = 367;
constexpr int kHelpTopicTreeOpenNewWindow = 368;
constexpr int kHelpTopicTreeDeleteDatabase = 316;
// Indices of pop-ups in the frame's file-open menu bar, compared in QibFrame::InitPopup only while
// a file is open.
constexpr int kFramePopupSort = 5;    // QIBLIST's Sort pop-up
constexpr int kFramePopupRecord = 2;  // QIBLIST's Record pop-up
// Indices of pop-ups in the record frame's menu bar, compared in QibPopup::InitPopup.
constexpr int kRecordPopupRecord = 0;  // QIBRECORD's Record pop-up
constexpr int kRecordPopupEdit = 1;    // QIBRECORD's Edit pop-up
constexpr int kRecordPopupTools = 4;   // QIBRECORD's Tools pop-up

// The file title without folder and extension.
std::u16string BaseName(std::u16string_view path) {
  // Only '/' counts as a folder separator. For example "/a/b.c/d" gives "d" because the dot before
  // the last slash is ignored, and "/a/c.x.y" gives "c.x".
  size_t slash = path.rfind(u'/');
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(u'.');
  return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

// Upper-cased, runs of blanks collapsed.
std::u16string NormalisedPath(std::u16string_view path) {
  // NormalizeSearchText works in place on a zero-ended buffer, so a terminator is appended first
  // and the text is cut at the first zero afterwards. The result can be shorter than the input.
  std::u16string text(path);
  text.push_back(0);
  NormalizeSearchText(text.data());
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// showMemo counts from 1 upward, and the other switches count when nonzero. The checkable ids not
// listed here (kCmdSaveConfirmation and kCmdAutoDictionary) are given their marks in
// QibPopup::InitPopup.
bool IsChecked(const ShellState& s, int id) {
  switch (id) {
    case kCmdToolbar: return s.switches.toolBar != 0;
    case kCmdStatusBar: return s.switches.statusBar != 0;
    case kCmdHeader: return s.switches.header != 0;
    case kCmdSaveRecordScreen: return s.switches.saveRecordScreen != 0;
    case kCmdSetRecordBelow: return s.switches.setRecordBelow != 0;
    case kCmdShowNote: return s.switches.showNote != 0;
    case kCmdShowUid: return s.switches.showUid != 0;
    case kCmdShowRemark: return s.switches.showRemark != 0;
    case kCmdShowMemo: return s.switches.showMemo >= 1;
    default: return false;
  }
}

// MakeMenuAction uses this to make an action checkable, so every id that gets a check mark
// anywhere must be listed here.
bool IsCheckable(int id) {
  switch (id) {
    case kCmdToolbar: case kCmdStatusBar: case kCmdHeader: case kCmdSaveRecordScreen: case kCmdSetRecordBelow:
    case kCmdShowNote: case kCmdShowUid: case kCmdShowRemark: case kCmdShowMemo:
    case kCmdSaveConfirmation: case kCmdAutoDictionary:
      return true;
    default:
      return false;
  }
}

// Separators and pop-up titles carry no id and read as 0, which the enabling loops skip. A null
// action also gives 0.
int ActionId(const QAction* action) { return action ? action->data().toInt() : 0; }

// WindowRect's right and bottom are exclusive, while QRect's right() and bottom() are inclusive.
// QRect(10, 20, 100, 50) therefore becomes {10, 20, 110, 70}.
WindowRect RectOf(const QRect& r) { return WindowRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// Hands a document to the desktop's opener under the wait cursor. Only the start
// is waited for: how the opener ends reaches `onEnd` later, from the event loop.
int OpenDocumentWaiting(const std::u16string& path, ProgramEndHandler onEnd) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int result = OpenDocument(path, std::move(onEnd));
  QApplication::restoreOverrideCursor();
  return result;
}

}  // namespace

// ---- menus ----------------------------------------------------------------------

QAction* MakeMenuAction(QObject* parent, const MenuItemData& item, const std::function<void(int)>& run) {
  // The object name "cmd_<id>" is what action() looks up with findChild, and the data holds the id
  // read by ActionId. The id is captured by value, so the action runs its command without the
  // MenuItemData. The connection ends when the parent is destroyed.
  auto* action = new QAction(ToQString(item.text), parent);
  action->setObjectName(QStringLiteral("cmd_%1").arg(item.id));
  action->setData(item.id);
  action->setCheckable(IsCheckable(item.id));
  const int id = item.id;
  QObject::connect(action, &QAction::triggered, parent, [run, id] { run(id); });
  return action;
}

void BuildMenuBar(QMenuBar* bar, const MenuData& menu, const std::function<void(int)>& run) {
  // Clearing first makes a rebuild replace the old pop-ups rather than add to them. An item with
  // id 0 is a separator.
  bar->clear();
  for (const MenuPopupData& popup : menu.popups) {
    QMenu* m = bar->addMenu(ToQString(popup.title));
    for (const MenuItemData& item : popup.items) {
      if (item.id == 0) {
        m->addSeparator();
      } else {
        m->addAction(MakeMenuAction(m, item, run));
      }
    }
  }
}

// ---- the record frame ---------------------------------------------------------

QibPopup::QibPopup(QibFrame& frame, ShellState& state) : QMainWindow(&frame, Qt::Window), frame_(frame), state_(state) {
  setObjectName(QStringLiteral("QibPopup"));
  // The window is not deleted by Qt on close, because closeEvent hides it and calls deleteLater
  // itself after RecordFrameClosing has saved its state.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The record frame's menu commands go straight to the record window and are dropped while there
  // is none.
  BuildMenuBar(menuBar(), RecordFrameMenu(), [this](int id) {
    if (record_ != nullptr) record_->onCommand(id, 0);
  });
  const auto menus = menuBar()->actions();
  for (int i = 0; i < menus.size(); ++i) {
    QMenu* popup = menus[i]->menu();
    // Enabling is worked out each time a pop-up opens, with the index of its place on the bar.
    connect(popup, &QMenu::aboutToShow, this, [this, popup, i] { InitPopup(popup, i); });
  }
  // Without a factory, or when it returns null, the frame has no central widget and its commands
  // do nothing.
  if (state_.makeRecordWindow) {
    record_ = state_.makeRecordWindow(*this, state_, frame_);
    if (record_ != nullptr) {
      record_->setObjectName(QStringLiteral("QibRecord"));
      setCentralWidget(record_);
    }
  }
}

void QibPopup::InitPopup(int index) {
  const auto menus = menuBar()->actions();
  // Indices outside the menu bar are ignored.
  if (index >= 0 && index < menus.size()) InitPopup(menus[index]->menu(), index);
}

// findChild searches every descendant, including the menus, and returns the first action named for
// the id.
QAction* QibPopup::action(int id) const { return findChild<QAction*>(QStringLiteral("cmd_%1").arg(id)); }

namespace {

// What the focused field of the record window allows: undo, and a selection.
struct FieldEditState {
  bool canUndo = false;
  bool hasSelection = false;
};

// Only line edits, rich-text edits and plain-text edits are recognised. Any other focus widget, or
// none, reports neither undo nor a selection, which disables Undo, Cut, Copy and the tag items.
FieldEditState FocusedFieldState() {
  FieldEditState state;
  QWidget* focus = QApplication::focusWidget();
  if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    state.canUndo = line->isUndoAvailable();
    state.hasSelection = line->hasSelectedText();
  } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
    state.canUndo = text->document()->isUndoAvailable();
    state.hasSelection = text->textCursor().hasSelection();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
    state.canUndo = plain->document()->isUndoAvailable();
    state.hasSelection = plain->textCursor().hasSelection();
  }
  return state;
}

}  // namespace

void QibPopup::InitPopup(QMenu* menu, int index) {
  // The record window adjusts the pop-up first. The items handled below are set afterwards, so for
  // those ids the values set here are the ones that stay.
  if (record_ != nullptr) record_->initMenuPopup(menu, index);
  if (index == kRecordPopupEdit) {
    const FieldEditState field = FocusedFieldState();
    std::u16string text;
    // The clipboard is read each time the pop-up opens, so Paste follows what is on it now.
    const bool clipboardText = Clipboard().GetText(ToWindowHandle(this), text) == kClipboardHasData;
    for (QAction* a : menu->actions()) {
      switch (ActionId(a)) {
        case kCmdUndo: a->setEnabled(field.canUndo); break;
        case kCmdPaste: a->setEnabled(clipboardText); break;
        case kCmdCut: case kCmdCopy: case kCmdItalicTag: case kCmdBoldTag: case kCmdUnderlineTag:
          a->setEnabled(field.hasSelection);
          break;
        // The item is checked while QuietMessageFlag() returns 0.
        case kCmdSaveConfirmation: a->setChecked(QuietMessageFlag() == 0); break;
        default: break;
      }
    }
  }
  if (index == kRecordPopupRecord) {
    std::u16string text;
    const bool clipboardText = Clipboard().GetText(ToWindowHandle(this), text) == kClipboardHasData;
    for (QAction* a : menu->actions()) {
      if (ActionId(a) == kCmdPasteRecord)
        a->setEnabled(clipboardText && state_.db.file.main.mode != kBlockModeReadOnly);
    }
  }
  if (index == kRecordPopupTools) {
    for (QAction* a : menu->actions()) {
      // The item is checked only when GetDicService returns exactly 1.
      if (ActionId(a) == kCmdAutoDictionary) a->setChecked(GetDicService(state_.settingsFile()) == 1);
    }
  }
  if (index == kRecordPopupTools) {
    const auto actions = menu->actions();
    // The check on the second action stops repeated openings from inserting the character table
    // item again. With fewer than two actions the item is appended at the end.
    if (actions.size() < 2 || ActionId(actions[1]) != CharacterTableMenuItem().id) {
      QAction* table = MakeMenuAction(menu, CharacterTableMenuItem(), [this](int id) {
        if (record_ != nullptr) record_->onCommand(id, 0);
      });
      menu->insertAction(actions.size() > 1 ? actions[1] : nullptr, table);
    }
  }
}

void QibPopup::changeEvent(QEvent* event) {
  // While the record frame is active, routeCommand sends non-frame commands to the record window.
  // QibFrame::changeEvent clears the flag when the main window becomes active.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    frame_.SetRecordFrameActive(true);
    if (record_ != nullptr) record_->setFocus();
  }
  QMainWindow::changeEvent(event);
}

void QibPopup::closeEvent(QCloseEvent* event) {
  // RecordFrameClosing runs while the record window still exists, so it can commit and save the
  // field in hand. The widget is deleted later because the close may arrive from within its own
  // event handling.
  frame_.RecordFrameClosing(this);
  event->accept();
  hide();
  deleteLater();
}

// ---- the frame ------------------------------------------------------------------

QibFrame::QibFrame(ShellState& state) : state_(state) {
  setObjectName(QStringLiteral("Qib"));
  setWindowTitle(QStringLiteral("Qib"));
  setAcceptDrops(true);
  // The stack holds empty_ as the page shown while no file is open. CreateListWindows adds the
  // list page beside it.
  client_ = new QibClientArea(*this, state_);
  QStackedWidget* stack = client_->stack();
  empty_ = new QWidget(stack);
  empty_->setObjectName(QStringLiteral("QibEmpty"));
  empty_->setAutoFillBackground(true);
  empty_->setBackgroundRole(QPalette::Mid);
  stack->addWidget(empty_);
  setCentralWidget(client_);
  // Each window starts with the no-file menu and caption, and FileOpened later switches both.
  SetFrameMenu(FrameMenuNoFile());
  UpdateTitleBar();
}

// After closeEvent has already run ShutDown, the shutDown_ guard makes this call do nothing.
QibFrame::~QibFrame() { ShutDown(); }

WindowHandle QibFrame::handle() { return ToWindowHandle(this); }

// Every rebuild creates new menus, so the aboutToShow connections are made again. InitPopup also
// runs at once, so the items are enabled correctly even before a pop-up is first opened.
void QibFrame::SetFrameMenu(const MenuData& menu) {
  menuName_ = ToQString(menu.name);
  BuildMenuBar(menuBar(), menu, [this](int id) { routeCommand(id); });
  const auto menus = menuBar()->actions();
  for (int i = 0; i < menus.size(); ++i) {
    connect(menus[i]->menu(), &QMenu::aboutToShow, this, [this, i] { InitPopup(i); });
    InitPopup(i);
  }
}

QAction* QibFrame::action(int id) const {
  // Unlike QibPopup::action, this searches only under the menu bar.
  return menuBar()->findChild<QAction*>(QStringLiteral("cmd_%1").arg(id));
}

// The menu is adjusted each time it opens, with these steps: recent files, the stored-order item,
// the add-by-id item, then enabling and checking for every item with an id.
void QibFrame::InitPopup(int index) {
  const auto menus = menuBar()->actions();
  if (index < 0 || index >= menus.size()) return;
  QMenu* menu = menus[index]->menu();
  auto run = [this](int id) { routeCommand(id); };
  const bool open = state_.fileOpen();
  if (index == 0) {  // the File pop-up: the recent files before the exit item
    const auto actions = menu->actions();
    const int first = actions.isEmpty() ? 0 : ActionId(actions.first());
    // Both kinds of File pop-up start with an Open item. Any other pop-up at index 0 is left
    // alone.
    if (first == kCmdOpen || first == kCmdListOpen) BuildRecentFileMenu(menu, state_.recentFiles, open, run);
  }
  if (open && index == kFramePopupSort) {
    const auto actions = menu->actions();
    // The stored-order item goes third, once, and is checked by id so reopening the pop-up does
    // not add it again.
    if (actions.size() < 3 || ActionId(actions[2]) != StoredOrderMenuItem().id)
      menu->insertAction(actions.size() > 2 ? actions[2] : nullptr, MakeMenuAction(menu, StoredOrderMenuItem(), run));
  }
  if (open && index == kFramePopupRecord) {  // UpdateAddRecordMenuItem
    const auto actions = menu->actions();
    QAction* present = nullptr;
    for (QAction* a : actions) {
      if (ActionId(a) == AddByIdMenuItem().id) present = a;
    }
    // The add-by-id item exists only in partial mode. It is inserted before the fifth action, or
    // appended when there are four or fewer, and removed again outside partial mode.
    if (state_.partialMode() && present == nullptr) {
      menu->insertAction(actions.size() > 4 ? actions[4] : nullptr, MakeMenuAction(menu, AddByIdMenuItem(), run));
    } else if (!state_.partialMode() && present != nullptr) {
      menu->removeAction(present);
      // deleteLater is used because the removal happens while the menu holding the action is about
      // to show.
      present->deleteLater();
    }
  }
  // One snapshot of the state serves every item: whether a file is open, the row count, partial
  // mode, and whether a record window can be made.
  MenuEnableState enable{open, state_.rowCount(), state_.partialMode(), recordWindowAvailable()};
  for (QAction* a : menu->actions()) {
    const int id = ActionId(a);
    if (id == 0) continue;
    a->setEnabled(IsMenuItemEnabled(id, enable));
    if (a->isCheckable()) a->setChecked(IsChecked(state_, id));
  }
}

// Open states are ordered, so anything below kOpenDatabase gets the no-file caption. For example,
// a partial file "/x/My File.qpf" with the titleBar switch off shows "My File", and with
// "[read-only]" added when the main block is read-only.
std::u16string FrameCaption(const ShellState& s) {
  const DatabaseFile& db = s.db.file;
  std::u16string caption;
  if (s.db.openState < kOpenDatabase) return NoFileCaption(s.systemName);
  if (s.db.openState == kOpenPartial) {
    caption = s.switches.titleBar ? std::u16string(kPartialCaption) + u" - " + NormalisedPath(db.partial.path)
                                  : BaseName(db.partial.path);
  } else {
    caption = s.switches.titleBar ? std::u16string(kDatabaseCaption) + u" - " + db.chosenPath : db.title;
  }
  if (db.main.mode == kBlockModeReadOnly) caption += kReadOnlySuffix;
  return caption;
}

void QibFrame::UpdateTitleBar() {
  const QString caption = ToQString(FrameCaption(state_));
  setWindowTitle(caption);
  // The record frame always shows the same caption as the frame.
  if (popup_) popup_->setWindowTitle(caption);
}

// ---- routing --------------------------------------------------------------------

int QibFrame::routeCommand(int id, intptr_t arg) {
  // A frame command runs with the record frame's menu, contents and toolbars disabled, and the
  // frame's own menu left enabled. They are enabled again afterwards unless the command has shut
  // the program down.
  if (IsFrameCommand(id)) {
    // commandTrace is an optional hook that learns which target each command went to.
    if (commandTrace) commandTrace(Target::kFrame, id);
    EnableMainWindows(false, false);
    int result = onCommand(id, arg);
    if (!shutDown_) EnableMainWindows(true, false);
    return result;
  }
  // Other commands go to the record window while its frame is active, and to the list otherwise.
  // With no list they return 0.
  if (state_.recordFrameActive && recordWindow() != nullptr) {
    if (commandTrace) commandTrace(Target::kRecord, id);
    return recordWindow()->onCommand(id, arg);
  }
  if (commandTrace) commandTrace(Target::kList, id);
  if (list_ == nullptr) return 0;
  QPointer<QibList> list = list_;
  return list->onCommand(id, arg);
}

void QibFrame::EnableMainWindows(bool enable, bool alsoFrame) {
  if (alsoFrame) {
    // With alsoFrame, the frame's menu bar and client area are disabled, while the window itself
    // stays enabled.
    menuBar()->setEnabled(enable);
    centralWidget()->setEnabled(enable);
  }
  if (popup_) {
    // The record frame's contents, not the window: a disabled window would
    // disable the dialogs and messages it owns along with it.
    popup_->menuBar()->setEnabled(enable);
    if (QWidget* central = popup_->centralWidget()) central->setEnabled(enable);
    for (QToolBar* bar : popup_->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) bar->setEnabled(enable);
    // Enabling also brings the record frame, or else the list, to the front, and then refreshes
    // the toolbar buttons.
    if (enable) popup_->raise();
  } else if (list_ != nullptr && enable) {
    list_->raise();
  }
  if (enable && client_ != nullptr) client_->UpdateToolbarEnabling();
}

int QibFrame::RunCommandFor(QWidget* owner, int id) {
  // Dialogs opened by the command are owned by `owner`. The previous owner is restored afterwards,
  // so nested calls unwind correctly. The call goes to onCommand directly, without routeCommand's
  // disabling.
  QPointer<QWidget> previous = commandOwner_;
  commandOwner_ = owner;
  const int result = onCommand(id);
  commandOwner_ = previous;
  return result;
}

int QibFrame::onCommand(int id, intptr_t arg) {
  // Commands that are not wired return 0, as do unknown ones. A handled command returns 1.
  if (!IsCommandWired(id, recordWindowAvailable())) return 0;
  switch (id) {
    case kCmdCreate:
      return CommandCreate();
    case kCmdOpen:
      return CommandOpen();
    case kCmdOpenNewWindow:
      return CommandOpenNewWindow();
    case kCmdDeleteDatabase:
      return CommandDeleteDatabase();
    case kCmdBackup:
      RunBackup(this, state_, false);
      return 1;
    case kCmdExit:
      // The destruction steps run in closeEvent; the application ends with its
      // last window.
      close();
      return 1;
    case 35:
    case 36:
    case 37:
    case kCmdRecentLast:
      // GetRecentFile puts the entry's path into chosenPath, and a result below 1 means the entry
      // can't be used. PrepareStartupFile then marks the open as requested when the file is found,
      // so CommandOpen skips the chooser.
      if (GetRecentFile(state_.recentFiles, id, state_.db.file.chosenPath) < 1) return 0;
      PrepareStartupFile(state_);
      return CommandOpen();
    case kCmdClearRecent:
      // The list is written at once only when ClearRecentFiles reports a change and settings are
      // saved at exit.
      if (ClearRecentFiles(state_.recentFiles, state_.fileOpen()) && state_.saveSettingsAtExit)
        SaveRecentFiles(state_.settingsFile(), state_.recentFiles);
      return 1;
    case kCmdToolbar:
      client_->ToggleToolbar();
      return 1;
    case kCmdHeader:
      client_->ToggleHeader();
      return 1;
    case kCmdStatusBar:
      client_->ToggleStatusBar();
      return 1;
    case kCmdDisplayFont:
      if (ChooseDisplayFont(this, state_)) {
        // The list is measured again first. The record frame is then rebuilt, so its window is
        // laid out again with the new font.
        ApplyDisplayFont();
        RebuildRecordFrame();
        update();
      }
      return 1;
    case kCmdHelp:
      // The topic follows where the user is: the record frame when it is active and open,
      // otherwise whether a file is open.
      ShowHelp(state_.recordFrameActive && popup_ ? kHelpTopicRecordFrame
                                                  : (state_.fileOpen() ? kHelpTopicFileOpen : kHelpTopicNoFile));
      return 1;
    case kCmdInputHelp:
      ShowHelp(kHelpTopicInputFormat);
      return 1;
    case kCmdInternetHelp:
      ShowHelp(kHelpTopicInternet);
      return 1;
    case kCmdPersonalMemo:
      OpenPersonalMemo();
      return 1;
    case kCmdAbout:
      ShowAboutDialog(CommandOwner());
      update();
      return 1;
    default:
      return 0;
  }
}

// ---- frame commands ---------------------------------------------------------------

void PrepareStartupFile(ShellState& state) {
  // kDbPartialMode is always cleared first. kOpenRequested and the partial flag are set only when
  // the derived file is found: for kind 1 the partial file's database, for other kinds the main
  // file. When names can't be derived, or nothing is found, openState keeps its value.
  DatabaseFile& db = state.db.file;
  db.stateFlags &= ~kDbPartialMode;
  const int kind = DeriveDatabaseFileNames(db);
  if (kind < 0) return;
  if (kind == 1) {
    if (FindPartialFileDatabase(db) == 1) {
      state.db.openState = kOpenRequested;
      db.stateFlags |= kDbPartialMode;
    }
    return;
  }
  std::u16string main = db.main.path;
  int64_t size = 0;
  if (GetFileStatus(main, kFileStatusExact, size) == kFileStatusFile) state.db.openState = kOpenRequested;
}

int QibFrame::CommandCreate() {
  // The help context is set before the dialog runs, so its help matches the create command.
  state_.folders.helpContextId = kHelpContextCreate;
  // Closing the open file asks first, and a cancel there stops the create.
  if (state_.fileOpen() && !CloseFile(true)) return 0;
  if (CreateDatabaseInteractive(state_.folders, handle(), state_.db, state_.uidFirstChoice) != 1) return 0;
  state_.db.openState = kOpenDatabase;
  // A new database starts at row 0, while CommandOpen starts at row 1.
  state_.cursor.currentRow = 0;
  FileOpened();
  return 1;
}

int QibFrame::CommandOpen() {
  ShellState& s = state_;
  if (s.fileOpen() && !CloseFile(true)) return 0;
  DatabaseFile& db = s.db.file;
  int mode = 0;
  // A requested open (from a recent file, a drop or the start-up file) skips the chooser and opens
  // the names already derived, with mode 0.
  if ((s.db.openState & kOpenRequested) == 0) {
    db.stateFlags &= ~kDbPartialMode;
    if (ChooseDatabaseInShell(this, s, db, kHelpTopicTreeOpen, kHelpContextOpen) < 0) {
      ShowMessage(handle(), kMsgCannotOpenDatabase, kMsgKindOk, 0);
      s.db.openState = kOpenNothing;
      return 0;
    }
    // A read-only choice in the chooser is passed on as the open mode.
    mode = db.main.mode == kBlockModeReadOnly ? kBlockModeReadOnly : 0;
    const int kind = DeriveDatabaseFileNames(db);
    // The open is refused when names can't be derived, or when a partial file's database can't be
    // found.
    const bool refused = kind < 0 || (kind == 1 && FindPartialFileDatabase(db) != 1);
    if (refused) {
      ShowMessage(handle(), kMsgCannotOpenDatabase, kMsgKindOk, 0);
      s.db.openState = kOpenNothing;
      return 0;
    }
    if (kind == 1) db.stateFlags |= kDbPartialMode;
  }
  const int result = OpenDatabase(handle(), s.db, mode);
  // OpenDatabase returns the new open state, and any other value means the open failed.
  if (result != kOpenDatabase && result != kOpenPartial) {
    s.db.openState = kOpenNothing;  // the open has shown its own message
    return 0;
  }
  s.cursor.currentRow = 1;
  FileOpened();
  return 1;
}

void QibFrame::FileOpened() {
  ShellState& s = state_;
  // The order matters: the frame menu is replaced before the list is created, and the list must
  // exist before its row is set silently and its scroll range reset.
  s.cursor.topRow = 1;
  s.db.buffers->listRow.recordNumber = 0;
  ResetJumpHistory(s.jump);
  // The partial file's path is remembered in partial mode, and the main file's otherwise.
  PushRecentFile(s.recentFiles, s.partialMode() ? s.db.file.partial.path : s.db.file.main.path);
  SetFrameMenu(FrameMenuFileOpen());
  CreateListWindows();
  list_->SetCurrentRow(s.cursor.currentRow, kRowSilent);
  UpdateTitleBar();
  list_->ResetListScrollRange();
  InstanceServiceFileOpened(s);
}

int QibFrame::CommandOpenNewWindow() {
  // The placement is written before the chooser runs, so it is saved even when the user cancels.
  // Example: mainRect {100, 100, 900, 700} is saved as {120, 120, 920, 720}.
  ShellState& s = state_;
  // The new instance opens offset from this one.
  WindowPlacement placement;
  placement.maximized = isMaximized();
  placement.minimized = isMinimized();
  WindowRect shifted = s.mainRect;
  shifted.left += 20;
  shifted.right += 20;
  shifted.top += 20;
  shifted.bottom += 20;
  placement.rect = shifted;
  if (s.saveSettingsAtExit) SaveMainWindowPlacement(s.settingsFile(), &placement, &shifted);
  DatabaseFile chosen;  // the open database's own file stays as it is
  if (ChooseDatabaseInShell(this, s, chosen, kHelpTopicTreeOpenNewWindow, kHelpContextOpenNewWindow) < 0) return 0;
  // Only failing to start the new instance is reported here. A cancel in the chooser returns 0
  // silently.
  if (StartInstance(chosen.chosenPath) != kSpawnOk) {
    ShowMessage(handle(), kMsgCannotOpenDatabase, kMsgKindOk, 0);
    return 0;
  }
  return 1;
}

int QibFrame::CommandDeleteDatabase() {
  ShellState& s = state_;
  DatabaseFile chosen;  // the open database's own file stays as it is
  if (ChooseDatabaseInShell(this, s, chosen, kHelpTopicTreeDeleteDatabase, kHelpContextDeleteDatabase,
                            false) < 0) return 0;
  // Only a main database (kind 0) can be deleted here. A partial file or an underivable name gets
  // the cannot-open message.
  if (DeriveDatabaseFileNames(chosen) != 0) {
    ShowMessage(handle(), kMsgCannotOpenDatabase, kMsgKindOk, 0);
    return 0;
  }
  const std::u16string path = chosen.main.path;
  if (ShowFormattedMessage(handle(), kMsgMoveDatabaseToTrash, path.c_str(), -1, nullptr, kMsgKindYesNo) != kIdYes)
    return 0;
  // The second question decides whether the folder goes to the trash as well, and any answer other
  // than Yes leaves it.
  const int withFolder =
      ShowFormattedMessage(handle(), kMsgMoveFolderToTrash, path.c_str(), -1, nullptr, kMsgKindYesNo) == kIdYes;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int result = DeleteDatabaseFiles(handle(), chosen, withFolder);
  QApplication::restoreOverrideCursor();
  return result == 1 ? 1 : 0;
}

// ---- list windows -----------------------------------------------------------------

void QibFrame::CreateListWindows() {
  QStackedWidget* stack = client_->stack();
  // The list is created once and reused for later files. MeasureFont runs before the client area
  // is told about the open file.
  if (list_ == nullptr) {
    list_ = new QibList(*this, state_);
    stack->addWidget(list_);
  }
  stack->setCurrentWidget(list_);
  list_->show();
  list_->MeasureFont();
  client_->FileOpened();
  list_->setFocus();
}

void QibFrame::DestroyListWindows() {
  // The record frame is closed before the list goes.
  CloseRecordFrame();
  if (list_ != nullptr) {
    QStackedWidget* stack = client_->stack();
    QibList* list = list_;
    // list_ is cleared before deletion, so routeCommand and the other handlers already see no
    // list.
    list_ = nullptr;
    stack->removeWidget(list);
    list->hide();
    list->deleteLater();  // it may be running the command that closed it
    stack->setCurrentWidget(empty_);
  }
  client_->FileClosed();
}

bool QibFrame::CloseFile(bool asking) {
  ShellState& s = state_;
  if (s.fileOpen()) {
    RequestRecordSave();
    // CloseDatabase returning 1 asks for another round without questions. A negative result means
    // the close was cancelled, and the file stays open.
    int r = CloseDatabase(handle(), s.db, asking ? kCloseAskFirst : kCloseNoQuestions);
    while (r == 1) r = CloseDatabase(handle(), s.db, kCloseNoQuestions);
    if (r < 0) return false;
  }
  // The reset runs even when no file was open, so the frame always ends in the no-file menu and
  // caption.
  s.db.openState = kOpenNothing;
  s.dragArmed = -1;
  ResetJumpHistory(s.jump);
  DestroyListWindows();
  UpdateTitleBar();
  SetFrameMenu(FrameMenuNoFile());
  return true;
}

// ---- the record frame ----------------------------------------------------------------

bool QibFrame::OpenRecordFrame() {
  // Without a record-window factory nothing opens. An existing record frame is only shown and
  // activated.
  if (!state_.makeRecordWindow) return false;
  if (popup_) {
    popup_->show();
    popup_->activateWindow();
    return true;
  }
  ShellState& s = state_;
  WindowRect saved;
  int saveFlag = 0, belowFlag = 0;
  GetRecordWindowPlacement(s.settingsFile(), saved, saveFlag, belowFlag);
  const ScreenSize screen = GetScreenSize();
  // The rectangle comes from the saved placement, the saveRecordScreen and setRecordBelow
  // switches, the frame's outer rectangle, the screen size, the line height (at least 1) and the
  // record toolbar's height.
  WindowRect r = ComputeRecordFrameRect(saved, s.switches.saveRecordScreen != 0, s.switches.setRecordBelow != 0,
                                        RectOf(frameGeometry()), screen.width, screen.height,
                                        std::max<int>(1, s.cursor.lineHeight), client_->recordToolbarHeight());
  popup_ = new QibPopup(*this, s);
  if (s.switches.toolBar) client_->ShowRecordToolbar(popup_, true);
  // The rectangle is the record frame's outer one; until the window manager has
  // framed the new window its frame is taken to be as wide as the main window's.
  const QMargins margins = WindowFrameMargins(this);
  if (RecordWindowBase* record = popup_->recordWindow()) {
    const int clientWidth = r.right - r.left - margins.left() - margins.right();
    QSize needed = record->measuredSize(QSize(clientWidth, r.bottom - r.top - margins.top() - margins.bottom()));
    // The frame is widened when the record window needs more room. For example, a width of 600
    // with 5-pixel side margins leaves 590, and a needed width of 650 sets right to left + 660.
    if (needed.width() > clientWidth) r.right = r.left + needed.width() + margins.left() + margins.right();
  }
  PlaceWindow(popup_, r, margins);
  UpdateTitleBar();
  popup_->show();
  popup_->activateWindow();
  SetRecordFrameActive(true);
  return true;
}

void QibFrame::CloseRecordFrame() {
  // Closing leads to closeEvent and then RecordFrameClosing, which clears popup_.
  if (popup_) popup_->close();
}

void QibFrame::RebuildRecordFrame() {
  // Nothing is rebuilt unless a record frame with a record window is open. After reopening, the
  // record window is shown the current row.
  if (!popup_ || recordWindow() == nullptr) return;
  CloseRecordFrame();
  popup_ = nullptr;
  OpenRecordFrame();
  UpdateTitleBar();
  NotifyRecordWindowRow(state_.cursor.currentRow);
}

void QibFrame::RecordFrameClosing(QibPopup* popup) {
  ShellState& s = state_;
  RecordWindowBase* record = popup->recordWindow();
  // Text typed into the field in hand counts as an edit, though the field never
  // lost the focus.
  if (record != nullptr) record->commitFieldInHand();
  // A changed edit buffer is saved before the frame goes, and a pending modeless dialog gets OK.
  if (record != nullptr && s.db.buffers->edit.changed != 0) record->onCommand(kCmdSaveRecord, 0);
  SendModelessOk();
  s.db.buffers->edit.recordNumber = 0;
  // The placement is written only when settings are saved at exit.
  if (s.saveSettingsAtExit) {
    WindowPlacement placement;
    placement.maximized = popup->isMaximized();
    placement.minimized = popup->isMinimized();
    placement.rect = OuterWindowRect(popup);
    SaveRecordWindowPlacement(s.settingsFile(), &placement, s.switches.saveRecordScreen, s.switches.setRecordBelow);
  }
  // Commands go back to the list, which is enabled again, and the frame is raised.
  s.recordFrameActive = false;
  if (popup_ == popup) popup_ = nullptr;
  if (list_ != nullptr) {
    list_->ResetListScrollRange();
    list_->setEnabled(true);
  }
  setEnabled(true);
  raise();
}

// The frame can be marked active only while it exists.
void QibFrame::SetRecordFrameActive(bool active) { state_.recordFrameActive = active && popup_; }

void QibFrame::RequestRecordSave() {
  if (recordWindow() != nullptr) recordWindow()->onCommand(kCmdSaveIfModified, 0);
}

void QibFrame::NotifyRecordWindowRow(int row) {
  if (recordWindow() != nullptr) recordWindow()->onCommand(kCmdShowRow, row);
}

// ---- the modeless slot ------------------------------------------------------------------

void QibFrame::SetModeless(QWidget* window, int kind) {
  modeless_ = window;
  // Without a window the kind is 0.
  modelessKind_ = window ? kind : 0;
}

bool QibFrame::SendModelessOk() {
  // Only kinds below kModelessFindInScreen are answered. A dialog is accepted as if OK were
  // pressed, and any other window is closed. The result is false when nothing was sent.
  if (!modeless_ || modelessKind_ >= kModelessFindInScreen) return false;
  if (auto* dialog = qobject_cast<QDialog*>(modeless_.data())) {
    dialog->accept();
  } else {
    modeless_->close();
  }
  return true;
}

void QibFrame::CloseModeless() {
  if (modeless_) {
    QWidget* window = modeless_;
    // The slot is emptied before closing, so handlers that run during the close find it empty.
    modeless_ = nullptr;
    modelessKind_ = 0;
    window->close();
  }
}

// ---- help, memo, font ---------------------------------------------------------------------

// A topic without a page of its own opens the contents page, so a dialog added later
// without help still leads somewhere; with no pages at all the message says so.
void QibFrame::ShowHelp(int topic) {
  // The page is "<helpFolder>/<topic>.html". Example: kHelpTopicInputFormat gives "103.html"; when
  // that is absent and "100.html" exists, the contents page opens instead. When neither exists,
  // the topic's own page is tried, and a read-only file counts as existing.
  auto pageOf = [this](int t) { return JoinPath(state_.helpFolder, FromUtf8(std::to_string(t) + ".html")); };
  auto exists = [](const std::u16string& path) {
    std::u16string probe = path;
    int64_t size = 0;
    const int status = GetFileStatus(probe, kFileStatusExact, size);
    return status == kFileStatusFile || status == kFileStatusReadOnly;
  };
  std::u16string page = pageOf(topic);
  if (!exists(page) && exists(pageOf(kHelpTopicNoFile))) page = pageOf(kHelpTopicNoFile);
  // No opener took the page (none started, or it failed when it ended): the user
  // can still open it by hand.
  auto notOpened = [page](WindowHandle owner) {
    ShowFormattedMessage(owner, kMsgHelpPageNotOpened, page.c_str(), -1, nullptr, kMsgKindOk);
  };
  // A failure reported when the opener starts is shown at once. A failure reported when it ends
  // reaches notOpened later through ReportFailedEnd.
  const int result = OpenDocumentWaiting(page, ReportFailedEnd(ToWindowHandle(CommandOwner()), notOpened));
  if (result == kLaunchNotFound) {
    ShowMessage(ToWindowHandle(CommandOwner()), kMsgFileNotFound, kMsgKindOk, 0);
  } else if (result != kSpawnOk) {
    notOpened(ToWindowHandle(CommandOwner()));
  }
}

void QibFrame::OpenPersonalMemo() {
  const std::u16string& folder = state_.folders.settingsFolder;
  std::u16string memo;
  GetMemoFileName(state_.settingsFile(), memo);
  auto firstExisting = [](const std::u16string& base, std::initializer_list<std::u16string_view> extensions) {
    for (std::u16string_view ext : extensions) {
      std::u16string path = base + u"." + std::u16string(ext);
      int64_t size = 0;
      std::u16string probe = path;
      int status = GetFileStatus(probe, kFileStatusExact, size);
      if (status == kFileStatusFile || status == kFileStatusReadOnly) return path;
    }
    return base + u".txt";
  };
  std::u16string path;
  // A memo name starting with '/' is used as it is. Otherwise its base name is looked for in the
  // settings folder. Example: "notes/memo.txt" tries memo.html, then memo.doc, and falls back to
  // memo.txt. With no name, Qib.htm, .html and .doc are tried.
  if (!memo.empty() && memo.front() == u'/') {
    path = memo;
  } else if (!memo.empty()) {
    path = firstExisting(JoinPath(folder, BaseName(memo)), {u"html", u"doc"});
  } else {
    path = firstExisting(JoinPath(folder, u"Qib"), {u"htm", u"html", u"doc"});
  }
  auto couldNotRun = [](WindowHandle owner) { ShowMessage(owner, kMsgCouldNotRun, kMsgKindOk, 0); };
  const int result = OpenDocumentWaiting(path, ReportFailedEnd(ToWindowHandle(CommandOwner()), couldNotRun));
  if (result == kLaunchNotFound) {
    ShowMessage(ToWindowHandle(CommandOwner()), kMsgFileNotFound, kMsgKindOk, 0);
  } else if (result != kSpawnOk) {
    couldNotRun(ToWindowHandle(CommandOwner()));
  }
}

void QibFrame::ApplyDisplayFont() {
  // With a list, the list measures the font itself. Otherwise the metrics are computed here: for
  // example, height 16 with leading 2 gives a line height of 18. Line height and character width
  // are each at least 1.
  if (list_ != nullptr) {
    list_->MeasureFont();
    list_->RepaintList();
  } else {
    ListFontMetrics metrics = MeasureListFont(MakeDisplayFont(state_.displayFont), state_);
    state_.cursor.lineHeight = static_cast<int16_t>(std::max(1, metrics.height + metrics.externalLeading));
    state_.cursor.charWidth = static_cast<int16_t>(std::max(1, metrics.averageCharWidth));
  }
  // state_.lineHeight is the copy that ShutDown passes to SaveFontSettings.
  state_.lineHeight = state_.cursor.lineHeight;
  client_->DisplayFontChanged();
}

// ---- first paint, shut-down, events --------------------------------------------------------

void QibFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show schedules FirstPaint.
  if (!firstPaint_) return;
  firstPaint_ = false;
  // The first paint's work runs after the show, never inside a paint.
  QTimer::singleShot(0, this, [this] { FirstPaint(); });
}

void QibFrame::FirstPaint() {
  // textHeight comes from the frame's own font. The display font is applied next, because
  // FitListToWholeLines needs the line height.
  state_.cursor.textHeight = static_cast<int16_t>(fontMetrics().height());
  ApplyDisplayFont();
  FitListToWholeLines();
  // An open requested at start-up runs after the window has its final size.
  if (state_.db.openState == kOpenRequested) routeCommand(kCmdOpen);
  emit firstPaintDone();
}

void QibFrame::FitListToWholeLines() {
  // A window that was not saved zoomed is shortened so that the list area holds
  // whole lines. The list area is the one the list has while a file is open, with
  // the header and the status bar its switches ask for and the horizontal scroll
  // bar shown, whether a file is open yet or not: the same window height gives the
  // same area either way, so a height that already holds whole lines stays as it is.
  if (state_.zoomed || isMaximized() || isMinimized()) return;
  const int lh = std::max<int>(1, state_.cursor.lineHeight);
  const int header = state_.switches.header ? lh + 1 : 0;
  const int statusBar = state_.switches.statusBar ? QibStatBar::BarHeight(lh) : 0;
  const int area = client_->height() - client_->toolbarHeight() - header - statusBar -
                   style()->pixelMetric(QStyle::PM_ScrollBarExtent) -
                   2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  // Example: with a line height of 18 and a list area of 400, 400 % 18 = 4, so the window is made
  // 4 pixels shorter. An area no taller than one line is left as it is.
  const int excess = area > lh ? area % lh : 0;
  if (excess > 0) resize(width(), height() - excess);
}

void QibFrame::ShutDown() {
  // ShutDown runs once, whether it is reached from closeEvent or from the destructor.
  if (shutDown_) return;
  shutDown_ = true;
  ShellState& s = state_;
  if (popup_) {
    QibPopup* popup = popup_;
    RecordFrameClosing(popup);
    // The record frame goes through the same closing steps as a user close, and is then deleted at
    // once.
    delete popup;
  }
  if (s.fileOpen()) {
    // The database close may ask about a partial file, and is repeated without questions while
    // CloseDatabase returns 1.
    int r = CloseDatabase(handle(), s.db, kCloseAskPartial);
    while (r == 1) r = CloseDatabase(handle(), s.db, kCloseNoQuestions);
  }
  FreeWorkTextBuffer(s.work);
  StopInstanceService();
  if (s.saveSettingsAtExit != 1) return;  // a restored Qib.ini stays as restored
  const std::u16string& ini = s.settingsFile();
  SaveToolBarOption(ini, s.switches.toolBar);
  SaveHeaderOption(ini, s.switches.header);
  SaveStatusBarOption(ini, s.switches.statusBar);
  SaveRecordDisplayOptions(ini, s.switches.showRemark, s.switches.showMemo, s.switches.showNote, s.switches.showUid);
  // Qib.ini keeps the encoding, not the ASCII flag: an ASCII choice (code 0 with
  // the flag) is written as 0, so the next run starts from Shift-JIS, whose
  // reading also tests for UTF-8.
  SaveCharacterSetValue(ini, s.folders.textEncoding.code);
  // Search history is written only if it was read during this run.
  if (s.search.historiesRead) SaveSearchHistory(s.search.memory, ini);
  SaveDisplayColors(ini, s.colors, s.listPattern);
  WindowPlacement placement;
  // A hidden window takes its zoomed state and rectangle from the state instead of the window.
  placement.maximized = isMaximized() || (s.zoomed && !isVisible());
  placement.minimized = isMinimized();
  placement.rect = isVisible() ? OuterWindowRect(this) : s.mainRect;
  SaveMainWindowPlacement(ini, &placement, nullptr);
  SaveDisplayFileTree(ini, s.fileTree);
  SaveRecentFiles(ini, s.recentFiles);  // WriteRecentFiles
  SaveCitationFormatSettings(ini, s.format, s.format.CurrentFormat);
  SaveFontSettings(s, s.lineHeight);
}

void QibFrame::closeEvent(QCloseEvent* event) {
  // ShutDown runs before the close is accepted, so the settings are written while the windows
  // still exist.
  ShutDown();
  event->accept();
}

void QibFrame::changeEvent(QEvent* event) {
  // Activating the frame sends later commands to the list instead of the record window.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) state_.recordFrameActive = false;
  QMainWindow::changeEvent(event);
}

void QibFrame::keyPressEvent(QKeyEvent* event) {
  // F1 is the help command, whatever has the focus in the frame.
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    routeCommand(kCmdHelp);
    event->accept();
    return;
  }
  // Keys pressed in the frame go to the list; a key the list leaves comes back
  // here and ends.
  if (list_ != nullptr && !forwardingKey_) {
    forwardingKey_ = true;
    QCoreApplication::sendEvent(list_, event);
    forwardingKey_ = false;
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void QibFrame::wheelEvent(QWheelEvent* event) {
  // Wheel turns go to the list's viewport only while a file is open and the record frame is not
  // active.
  if (list_ != nullptr && state_.fileOpen() && !state_.recordFrameActive) {
    QCoreApplication::sendEvent(list_->viewport(), event);
    return;
  }
  QMainWindow::wheelEvent(event);
}

void QibFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Only a drag of exactly one local file is offered the drop.
  if (event->mimeData()->hasUrls() && event->mimeData()->urls().size() == 1 &&
      event->mimeData()->urls().first().isLocalFile())
    event->acceptProposedAction();
}

void QibFrame::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return;  // more than one file: ignored
  if (DropFile(urls.first().toLocalFile())) event->acceptProposedAction();
}

bool QibFrame::DropFile(const QString& path) {
  // Closing the open file may be cancelled, and then the drop is refused.
  if (state_.fileOpen() && !CloseFile(true)) return false;
  std::u16string chosen = path.toStdU16String();
  int64_t size = 0;
  // A path not found is cleared. Unless PrepareStartupFile still requests an open, CommandOpen
  // then falls back to the chooser.
  if (GetFileStatus(chosen, kFileStatusRealName, size) <= kFileStatusMissing) chosen.clear();
  state_.db.file.chosenPath = chosen;
  PrepareStartupFile(state_);
  // The open goes through routeCommand, so it runs with the main windows disabled like any frame
  // command. The drop counts as taken even if the open fails.
  routeCommand(kCmdOpen);
  update();
  return true;
}

}  // namespace qib
