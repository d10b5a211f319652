// The record window's commands: the table of save modes and availability, the
// preamble and dispatch (QibRecord::RunCommand), menu enabling, and the small
// dialogs of commands 139, 140 and 148.
#include "shell/recordcommands.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/messages.h"
#include "storage/dictionary.h"
#include "storage/recordstore.h"
#include "platform/clipboard.h"
#include "platform/keymodifiers.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "shell/availability.h"
#include "shell/fieldeditui.h"
#include "shell/record.h"
#include "shell/recordconst.h"
#include "shell/texttoolsui.h"

namespace qib {
namespace {

// Short names for the two save modes in the table: kAsk5 asks Yes/No and kAsk6 asks Yes/No/Cancel.
// RunCommand stops a command only when a kAsk6 save returns 0, so a kAsk5 command goes on even
// after a cancelled or failed save.
constexpr int kAsk5 = kSaveAskYesNo;
constexpr int kAsk6 = kSaveAskYesNoCancel;

// Every command the record window takes. A command whose work lies outside this
// build names it and stays disabled; enabling it is a matter of wiring that work
// into RunCommand and setting its flag here.
constexpr RecordCommand kCommands[] = {
    {kCmdSaveIfModified, 0, false, true, "record window"},
    {kCmdExit, kAsk6, false, true, "record frame: close"},
    {kCmdSaveRecord, 0, false, true, "record window"},
    {kCmdJump, kAsk6, false, true, "record window; the jump dialog QibJump through the shell"},
    {kCmdShowRow, kAsk6, false, true, "record window"},
    {kCmdGoToRow, kAsk5, false, true, "record window"},
    {kCmdNewRecord, kAsk6, false, true, "record window"},
    {kCmdNextFound, kAsk6, false, true, "search memory: next record of the current search"},
    {kCmdPreviousFound, kAsk6, false, true, "search memory: previous record of the current search"},
    {kCmdFindInScreen, kAsk6, false, true, "find in the screen"},
    {kCmdSearchResults, kAsk6, false, true, "remembered searches and the found-records list"},
    {kCmdFind, kAsk6, false, true, "find dialog"},
    {kCmdCompoundFind, kAsk6, false, true, "compound find dialog"},
    {kCmdCommitSearch, 0, false, true, "search result dialog"},
    {kCmdSelect, 0, false, true, "selection records: ToggleRecordSelection"},
    {kCmdHelp, 0, false, true, "frame: help"},
    {kCmdInputHelp, 0, false, true, "frame: help"},
    {kCmdPersonalMemo, 0, false, true, "frame: OpenPersonalMemo"},
    {kCmdUndo, 0, false, true, "record window"},
    {kCmdCut, 0, false, true, "record window"},
    {kCmdCopy, 0, false, true, "record window"},
    {kCmdPaste, 0, false, true, "record window"},
    {kCmdChangeCase, 0, false, true, "ChangeSelectedTextCase"},
    {kCmdAlignText, 0, false, true, "AlignSelectedText"},
    {kCmdSplitMarkers, 0, false, true, "EditFieldSplitMarkers through the shell"},
    {kCmdUserGroups, 0, false, true, "QibSetExtraGroup"},
    {kCmdRemarkStrings, 0, false, true, "QibSetRemarkString"},
    {kCmdDateEditor, 0, false, true, "EditDateField"},
    {kCmdEditorInput, 0, false, true, "record window"},
    {kCmdBookTitleInput, 0, false, true, "record window"},
    {kCmdSpecialPageInput, 0, false, true, "record window"},
    {kCmdListInput, 0, false, true, "record window"},
    {kCmdGeneralMarkerInput, 0, false, true, "record window"},
    {kCmdEnterTabKeys, 0, false, true, "QibSetSoftKeys"},
    {kCmdSaveConfirmation, 0, false, true, "QibRecordConfirmation"},
    {kCmdForward, kAsk6, true, true, "record window and the list cursor"},
    {kCmdBackward, kAsk6, true, true, "record window and the list cursor"},
    {kCmdPanelSwitch, 0, false, true, "record window"},
    {kCmdSearchGuide, kAsk6, false, true, "search guide"},
    {kCmdSelectionGuide, kAsk6, false, true, "selection guide"},
    {kCmdGroupChanged, 0, false, true, "record window"},
    {kCmdRemarkLeft, 0, false, true, "record window"},
    {kCmdDictionary, 0, false, true, "PickFromDictionary through the shell"},
    {kCmdAutoDictionary, 0, false, true, "record window (DicService)"},
    {kCmdUtilityPlugin, kAsk5, false, true, "RunUtilityPlugin through the shell"},
    {kCmdCharacterTable, 0, false, true, "ShowCharTable through the shell"},
    {kCmdItalicTag, 0, false, true, "WrapSelectionInTag"},
    {kCmdBoldTag, 0, false, true, "WrapSelectionInTag"},
    {kCmdUnderlineTag, 0, false, true, "WrapSelectionInTag"},
    {kCmdRecordDuplicateCheck, kAsk5, false, true, "CheckRecordDuplicate through the shell"},
    {kCmdPluginAuthors, kAsk5, false, true, "RunRecordPlugin through the shell"},
    {kCmdPluginSource, kAsk5, false, true, "RunRecordPlugin through the shell"},
    {kCmdPluginOther, kAsk5, false, true, "RunRecordPlugin through the shell"},
    {kCmdSourceReform, kAsk5, false, true, "RecordSourceReformCommand through the shell"},
    {kCmdRecordIdToClipboard, 0, false, true, "FormatRecordId"},
    {kCmdCopyRecord, kAsk6, false, true, "SendCurrentRecord through the shell"},
    {kCmdEraseRecord, kAsk6, false, true, "SendCurrentRecord through the shell copies the record first"},
    {kCmdPasteRecord, 0, false, true, "PasteRecordFromClipboard through the shell"},
    {kCmdWriteNumber, 0, false, true, "number writing"},
    {kCmdNumberFormat, 0, false, true, "number writing format"},
    {kCmdLinks, kAsk5, false, true, "ShowRecordLinks through the shell"},
    {kCmdAbout, 0, false, true, "frame: about box"},
    {kCmdInternetHelp, 0, false, true, "frame: help"},
    {kCmdHomePage, 0, false, true, "frame: home page"},
    {kCmdAddinImport, kAsk5, false, true, "RunRecordAddin through the shell"},
};

// The six commands the record frame carries out itself. RunCommand hands them to
// host_.frameCommand before its preamble, so no field is committed and no record is saved for
// them.
bool GoesToFrame(int id) {
  return id == kCmdHelp || id == kCmdInputHelp || id == kCmdPersonalMemo || id == kCmdAbout ||
         id == kCmdInternetHelp || id == kCmdHomePage;
}

// True only when the clipboard reports text data. The text read here is thrown away; the check
// only enables Paste and Paste record.
bool ClipboardHasText(QWidget* owner) {
  std::u16string text;
  return Clipboard().GetText(ToWindowHandle(owner), text) == kClipboardHasData;
}

// The UTF-16 std string of a QString, the form the host callbacks and storage calls take.
std::u16string U16(const QString& text) { return text.toStdU16String(); }

// A command started in the record frame leaves it in front: when what the
// command opened handed the activation to the main window, or to no window at
// all, the record frame is raised and activated again. A window the command
// left open on purpose (a guide, find in the screen) keeps the activation, and
// a record frame the command closed is left alone.
class KeepRecordFrameInFront {
 public:
  // Remembers the top-level window of the record window and whether it was active when the command
  // began. Only a frame that was in front at the start is brought back.
  explicit KeepRecordFrameInFront(QWidget* record)
      : frame_(record->window()), wasInFront_(record->window()->isActiveWindow()) {}
  // Does nothing when the frame was not in front at the start, has been deleted (the QPointer
  // reads null), is hidden, or is still active.
  ~KeepRecordFrameInFront() {
    if (!wasInFront_ || frame_ == nullptr || !frame_->isVisible() || frame_->isActiveWindow()) return;
    // A front window other than the frame's parent is one the command opened and meant to keep (a
    // guide, find in the screen), so it keeps the activation.
    QWidget* front = QApplication::activeWindow();
    if (front != nullptr && front != frame_->parentWidget()) return;
    frame_->raise();
    frame_->activateWindow();
  }
  // One guard per command; copying would raise the frame twice.
  KeepRecordFrameInFront(const KeepRecordFrameInFront&) = delete;
  KeepRecordFrameInFront& operator=(const KeepRecordFrameInFront&) = delete;

 private:
  // A QPointer, so a frame that the command deleted (Exit) reads null in the destructor instead of
  // dangling.
  QPointer<QWidget> frame_;
  bool wasInFront_;
};

}  // namespace

// Linear search of kCommands. An id missing from the table gives nullptr, which
// IsRecordCommandAvailable treats as unavailable.
const RecordCommand* FindRecordCommand(int id) {
  for (const RecordCommand& c : kCommands)
    if (c.id == id) return &c;
  return nullptr;
}

// Returns the static table and puts its entry count in `count`.
const RecordCommand* RecordCommandTable(int& count) {
  count = static_cast<int>(std::size(kCommands));
  return kCommands;
}

// A command is available only when the table lists it with its available flag set. Frame commands
// must also be wired in the frame.
bool IsRecordCommandAvailable(int id) {
  const RecordCommand* c = FindRecordCommand(id);
  if (!c || !c->available) return false;
  // A command the frame carries out is available here only when the frame has
  // its work, so that both windows' menus agree.
  return !GoesToFrame(id) || IsCommandWired(id, true);
}

// ---- dispatch ----------------------------------------------------------------------------

int QibRecord::RunCommand(int id, int argument) {
  // Ids 1 to kFieldUid are field notifications. That field's control is committed as if it lost
  // the focus itself, so the List popup may open. No command runs for these ids.
  if (id >= 1 && id <= kFieldUid) {
    if (QWidget* control = GetFieldEditWindow(id)) CommitRecordField(control, true);
    return 0;
  }
  // Returns 1 to let the caller go on and 0 when the user cancelled the save. An unchanged buffer
  // returns 1 at once. On No (-1) the edits are dropped by reloading: a blank new record at
  // RowCount()+1 (readFlag 0, setUpNew 1), or else the stored record of the current row.
  if (id == kCmdSaveBeforeLink) {
    CommitFocusedField();
    if (editBuffer().changed == 0) return 1;
    const int saved = SaveEditedRecordIfModified(kSaveAskYesNoCancel);
    if (saved == 0) return 0;
    if (saved == -1) LoadRecordIntoView(newRecordPending_ ? RowCount() + 1 : currentRow_, newRecordPending_ ? 0 : 1, 1);
    return 1;
  }
  // `argument` is a record number. The view is reloaded only when the edit buffer shows that
  // stored record and it is not a new one, so edits to any other record are left alone. The result
  // is 1 in every case.
  if (id == kCmdReloadRecord) {
    if (!newRecordPending_ && argument > 0 && editBuffer().recordNumber == argument && currentRow_ <= RowCount())
      LoadRecordIntoView(currentRow_, 1, 0);
    return 1;
  }
  // An unavailable command returns before any commit, save or focus change.
  if (!IsRecordCommandAvailable(id)) return 0;
  const RecordCommand* entry = FindRecordCommand(id);
  // The guard lives to the end of RunCommand, so its check runs after the command and the focus
  // restore.
  const KeepRecordFrameInFront keepInFront(this);
  // A host without a callback refuses these commands here, before the preamble. The handlers below
  // can then call host_.runRecordAddin, reformSource and runRecordPlugin without testing them
  // again.
  if (id == kCmdUtilityPlugin && !host_.runUtilityPlugin) return 0;  // a host without plug-ins
  if (id == kCmdLinks && !host_.showLinks) return 0;
  if (id == kCmdAddinImport && !host_.runRecordAddin) return 0;
  if (id == kCmdSourceReform && !host_.reformSource) return 0;
  if ((id == kCmdPluginAuthors || id == kCmdPluginSource || id == kCmdPluginOther) && !host_.runRecordPlugin) return 0;
  // Frame commands leave the record, its focus and the List popup as they are.
  if (GoesToFrame(id)) {
    if (host_.frameCommand) host_.frameCommand(id);
    return 0;
  }
  // The preamble: the field in hand is committed, the List popup closed, and the
  // record saved first when the command leaves it.
  CommitFocusedField();
  // Undo, Cut, Copy and Paste (every id from kCmdUndo to kCmdPaste) leave the List popup open. Any
  // other command closes it without moving the focus to Title.
  if (listEdit_ && (id < kCmdUndo || id > kCmdPaste)) CloseListFieldEditor(false);
  // A save mode in the table saves a modified record first. Only Yes/No/Cancel with the result 0
  // (cancelled, or the write failed) stops the command, and the edits stay on screen.
  if (entry->saveMode != 0) {
    int saved = SaveEditedRecordIfModified(entry->saveMode);
    if (entry->saveMode == kSaveAskYesNoCancel && saved == 0) return 0;
  }
  // Forward and Backward forget the focused field. The focus restore at the end then has no
  // control and skips, because the record shown afterwards is another one.
  if (entry->forgetFocus) {
    focusedField_ = 0;
    focusedControl_ = nullptr;
  }
  switch (id) {
    // The user is asked Yes/No. On No (-1) the edits are dropped by reloading the view: a blank
    // new record when one is pending, else the stored record of the current row.
    case kCmdSaveIfModified:
      if (editBuffer().changed != 0 && SaveEditedRecordIfModified(kSaveAskYesNo) == -1) {
        if (newRecordPending_) {
          LoadRecordIntoView(RowCount() + 1, 0, 1);
        } else {
          LoadRecordIntoView(currentRow_, 1, 0);
        }
      }
      break;
    // Returns before the focus restore. After closeFrame only the guard's destructor runs, and it
    // reaches the frame through its QPointer.
    case kCmdExit:
      // The frame may delete this window: nothing after this touches it.
      if (host_.closeFrame) host_.closeFrame();
      return 0;
    // No (-1) reloads the stored record only for a writable file and a stored record. A new record
    // or a read-only file keeps the edits on screen.
    case kCmdSaveRecord:
      if (editBuffer().changed != 0 && SaveEditedRecordIfModified(kSaveAskYesNo) == -1 && !IsReadOnly() &&
          !newRecordPending_)
        LoadRecordIntoView(currentRow_, 1, 0);  // No: the stored record again
      break;
    case kCmdJump: Jump(); break;
    case kCmdShowRow:
    // Both show `argument` as the current row. Go-to-row also scrolls the list to it (mode 2), and
    // its save asks only Yes/No.
    case kCmdGoToRow: ShowRow(argument, id == kCmdGoToRow); break;
    case kCmdNewRecord: NewRecord(); break;
    case kCmdUndo:
    case kCmdCut:
    case kCmdCopy:
    case kCmdPaste: EditCommand(id); break;
    case kCmdSplitMarkers:
      if (host_.editSplitMarkers) host_.editSplitMarkers();
      break;
    case kCmdUserGroups: ExtraGroupsDialog(); break;
    case kCmdRemarkStrings: RemarkStringsDialog(); break;
    case kCmdEditorInput:
    case kCmdBookTitleInput:
    case kCmdSpecialPageInput:
    case kCmdGeneralMarkerInput: InsertSplitMarker(id); break;
    case kCmdListInput: ListInput(); break;
    // The main windows are disabled while the Enter/Tab key dialog is open, as around the other
    // dialogs here.
    case kCmdEnterTabKeys: {
      if (host_.enableMainWindows) host_.enableMainWindows(false);
      SetSoftKeys(this, settingsFile_, enterMode_, tabMode_, host_.showHelp);
      if (host_.enableMainWindows) host_.enableMainWindows(true);
      break;
    }
    case kCmdSaveConfirmation: RecordConfirmation(); break;
    case kCmdForward:
    case kCmdBackward: MoveRow(id); break;
    // The next panel state follows from the current one, the Memo placement and whether the Note
    // is shown. The focus restore below skips this command.
    case kCmdPanelSwitch:
      panelState_ = NextPanelState(panelState_, layout_.memoPlacement, options_.showNote != 0);
      ShowPanel();
      break;
    case kCmdGroupChanged: GroupChosen(groupCombo_->currentIndex()); break;
    case kCmdRemarkLeft: StoreRemark(); break;
    // Any nonzero look-up state (1 waiting or 2 used) turns it off, and off turns it on at 1. The
    // state is written to the settings file at once.
    case kCmdAutoDictionary:
      dictionaryState_ = dictionaryState_ != 0 ? 0 : 1;
      SaveDicService(settingsFile_, dictionaryState_);
      break;
    case kCmdChangeCase:
    case kCmdAlignText: TextTool(id); break;
    case kCmdDateEditor: EditDate(); break;
    case kCmdDictionary: DictionaryCommand(); break;
    case kCmdCharacterTable: InsertFromCharTable(focusedControl_); break;
    case kCmdItalicTag:
    case kCmdBoldTag:
    case kCmdUnderlineTag:
      // The focused field's control limit goes with the tag, so that wrapping the selection keeps
      // to the field's length.
      if (focusedControl_) WrapSelectionInTag(this, focusedControl_, id, FieldControlLimit(focusedField_));
      break;
    case kCmdRecordIdToClipboard: RecordIdToClipboard(); break;
    case kCmdCopyRecord: CopyRecord(); break;
    case kCmdEraseRecord: EraseRecord(); break;
    case kCmdPasteRecord: PasteRecord(); break;
    case kCmdRecordDuplicateCheck: CheckDuplicate(); break;
    case kCmdUtilityPlugin: RunUtility(); break;
    case kCmdPluginAuthors:
    case kCmdPluginSource:
    case kCmdPluginOther: RunRecordPluginCommand(id); break;
    case kCmdAddinImport:
      // The record add-in: a positive result shows the edit buffer again.
      if (host_.runRecordAddin(editBuffer()) > 0) {
        ShowRecordFieldTexts(0);
        RepaintPanes();
      }
      break;
    case kCmdSourceReform:
      // Only a result of exactly 1 counts. The changed Source and Year are shown and then saved in
      // mode 0, the mode LinksCommand uses to store without asking.
      if (host_.reformSource(editBuffer()) == 1) {
        ShowRecordFieldTexts(0);
        RepaintPanes();
        SaveEditedRecordIfModified(0);
      }
      break;
    case kCmdLinks: LinksCommand(); break;
    case kCmdWriteNumber:
      // A new record has no number yet.
      if (newRecordPending_ || currentRow_ < 1 || currentRow_ > RowCount()) {
        ShowMessage(ToWindowHandle(this), kMsgRecordIdNotYetFixed, kMsgKindOk, 0);
      } else if (host_.writeNumber) {
        host_.writeNumber(currentRow_);
      }
      break;
    case kCmdNumberFormat:
      if (host_.numberFormat) host_.numberFormat();
      break;
    case kCmdSelect:
      // Acts only on a stored row. The panes are repainted after the toggle.
      if (!newRecordPending_ && currentRow_ >= 1 && currentRow_ <= RowCount() && host_.toggleSelection) {
        host_.toggleSelection(currentRow_);
        RepaintPanes();
      }
      break;
    case kCmdNextFound:
    case kCmdPreviousFound:
    case kCmdFindInScreen:
    case kCmdSearchResults:
    case kCmdFind:
    case kCmdCompoundFind:
    case kCmdCommitSearch:
    case kCmdSearchGuide:
    case kCmdSelectionGuide:
      SearchCommand(id);
      break;
    default: break;
  }
  // After the command, the remembered control takes the focus back when it is still visible. This
  // is skipped for the panel switch and after forgetFocus cleared it.
  if (focusedControl_ && focusedControl_->isVisible() && id != kCmdPanelSwitch)
    focusedControl_->setFocus(Qt::OtherFocusReason);
  return 0;
}

// Availability comes first. Then callbacks the host may lack, then whether the list is empty or a
// new record is shown, and last the state of the focused control and the clipboard.
bool QibRecord::IsCommandEnabled(int id) {
  if (!IsRecordCommandAvailable(id)) return false;
  // Frame commands and the commands below that go through one host callback are enabled just when
  // that callback is set.
  if (GoesToFrame(id)) return static_cast<bool>(host_.frameCommand);
  if (id == kCmdSplitMarkers) return static_cast<bool>(host_.editSplitMarkers);
  if (id == kCmdDictionary) return static_cast<bool>(host_.pickFromDictionary);
  if (id == kCmdCharacterTable) return static_cast<bool>(host_.showCharTable);
  // The search commands all go through host_.searchCommand, so without it they are disabled
  // together.
  if (!host_.searchCommand && (id == kCmdNextFound || id == kCmdPreviousFound || id == kCmdFindInScreen ||
                               id == kCmdSearchResults || id == kCmdFind || id == kCmdCompoundFind ||
                               id == kCmdCommitSearch || id == kCmdSearchGuide || id == kCmdSelectionGuide))
    return false;
  // Copy and Erase need the host's record sender. Erase also needs a stored record, because a new
  // record has nothing on disk to copy.
  if (id == kCmdCopyRecord || id == kCmdEraseRecord) {
    if (!host_.sendCurrentRecord) return false;
    if (id == kCmdEraseRecord && (newRecordPending_ != 0 || currentRow_ > RowCount())) return false;
  }
  // isNew holds for a pending new record and for a current row past the last one (the new-record
  // row RowCount()+1).
  const bool empty = RowCount() == 0;
  const bool isNew = newRecordPending_ != 0 || currentRow_ > RowCount();
  switch (id) {
    case kCmdJump:
    case kCmdNextFound:
    case kCmdPreviousFound:
    case kCmdFindInScreen:
    case kCmdSearchResults:
    case kCmdFind:
    case kCmdCompoundFind:
    case kCmdRecordDifference:
    case kCmdSearchGuide:
    case kCmdSelectionGuide:
    // These need at least one row in the list.
    case kCmdSourceReform: return !empty;
    case kCmdUtilityPlugin: return static_cast<bool>(host_.runUtilityPlugin) && !IsReadOnly();
    case kCmdPluginAuthors:
    case kCmdPluginSource:
    // Record plug-ins need a host callback, a row and a writable file.
    case kCmdPluginOther: return static_cast<bool>(host_.runRecordPlugin) && !empty && !IsReadOnly();
    case kCmdAddinImport: return static_cast<bool>(host_.runRecordAddin);
    case kCmdLinks: return static_cast<bool>(host_.showLinks);
    case kCmdRecordDuplicateCheck:
      if (!host_.checkDuplicate) return false;
      // With a duplicate checker present, the check follows the rule below: the list has rows and
      // a stored record is shown. The same rule keeps New disabled while a new record is already
      // showing.
      [[fallthrough]];
    case kCmdNewRecord:
    case kCmdSelect:
    case kCmdWriteNumber: return !empty && !isNew;
    // Enabled only when the focused control has something to undo.
    case kCmdUndo: return focusedControl_ && ControlCanUndo(focusedControl_);
    case kCmdCut:
    case kCmdCopy:
    case kCmdItalicTag:
    case kCmdBoldTag:
    // Cut, Copy and the three tags need a non-empty selection in the focused control.
    case kCmdUnderlineTag: return focusedControl_ && !SelectedControlText(focusedControl_).isEmpty();
    case kCmdPaste: return ClipboardHasText(this);
    case kCmdPasteRecord:
      // Paste record also needs the host's reader and a writable file, since it replaces the edit
      // buffer.
      return host_.pasteRecordFromClipboard && ClipboardHasText(this) && !IsReadOnly();
    // Any other available command is enabled.
    default: return true;
  }
}

// Walks the menu and its submenus recursively. Only actions named "cmd_<id>" are touched: for
// "cmd_52", mid(4) gives "52" and the action is enabled by IsCommandEnabled(52).
void QibRecord::EnableRecordMenuItems(QMenu* menu) {
  if (!menu) return;
  for (QAction* action : menu->actions()) {
    if (QMenu* sub = action->menu()) {
      EnableRecordMenuItems(sub);
      continue;
    }
    const QString name = action->objectName();
    if (!name.startsWith(QLatin1String("cmd_"))) continue;
    const int id = name.mid(4).toInt();
    action->setEnabled(IsCommandEnabled(id));
    if (id == kCmdAutoDictionary) {
      action->setCheckable(true);
      action->setChecked(dictionaryState_ != 0);
    } else if (id == kCmdSaveConfirmation) {
      action->setCheckable(true);
      // Checked while QuietMessageFlag is 0. RecordConfirmation sets that flag to 1 for any choice
      // other than kConfirmAsk.
      action->setChecked(QuietMessageFlag() == 0);
    }
  }
}

// ---- command handlers ----------------------------------------------------------------------

void QibRecord::ShowRow(int row, bool scroll) {
  // Rows outside 1..RowCount() are ignored. Find in the screen is reset and the list cursor moved
  // (mode 2 scrolls it into view) before the record loads. The pending-new mark is cleared only
  // when the load succeeds, and the status bar is refreshed either way.
  if (row < 1 || row > RowCount()) return;
  if (host_.resetFindInScreen) host_.resetFindInScreen();
  if (host_.setListRow) host_.setListRow(row, scroll ? 2 : 0);
  if (LoadRecordIntoView(row, 1, 0) == 0) newRecordPending_ = 0;
  if (host_.refreshStatusBar) host_.refreshStatusBar();
}

// On a new record, the result list, Find, compound Find and the search guide only beep. The other
// search commands run with currentRow_ as it is. A returned row is shown and scrolled to only when
// it lies in 1..RowCount(); 0 means none.
void QibRecord::SearchCommand(int command) {
  if (!host_.searchCommand) return;
  const bool isNew = newRecordPending_ != 0 || currentRow_ > RowCount();
  if (isNew && (command == kCmdSearchResults || command == kCmdFind || command == kCmdCompoundFind ||
                command == kCmdSearchGuide)) {
    Beep();
    return;
  }
  const int row = host_.searchCommand(command, currentRow_);
  if (row >= 1 && row <= RowCount()) ShowRow(row, true);
}

// Example: current row 5 of 5, Forward gives 6, which is past the last row, so it beeps. When
// currentRow_ is past the last row (RowCount()+1), Backward gives RowCount(). The list's own
// one-row move is skipped then, and setListRow(target, 2) places the cursor instead.
void QibRecord::MoveRow(int command) {
  int target = currentRow_ + (command == kCmdForward ? 1 : -1);
  if (target < 1 || target > RowCount()) {
    Beep();
    return;
  }
  if (host_.moveListCursor && currentRow_ <= RowCount()) {
    host_.moveListCursor(command);
  } else if (host_.setListRow) {
    host_.setListRow(target, 2);
  }
  if (LoadRecordIntoView(target, 1, 0) == 0) newRecordPending_ = 0;
  if (host_.refreshStatusBar) host_.refreshStatusBar();
}

// A read-only file names in its message the partial file when partial mode is set, else the main
// file.
void QibRecord::NewRecord() {
  if (IsReadOnly()) {
    const std::u16string& path =
        (db_.file.stateFlags & kDbPartialMode) ? db_.file.partial.path : db_.file.main.path;
    ShowFormattedMessage(ToWindowHandle(this), kMsgReadOnlyFile, path.c_str(), -1, nullptr, kMsgKindOk);
    return;
  }
  // A failed load (below 0) leaves the pending mark and the look-up state as they were.
  if (LoadRecordIntoView(RowCount() + 1, 0, 1) < 0) return;
  newRecordPending_ = 1;
  // State 2 means the automatic look-up was used. Setting it back to 1 lets FieldFocused offer it
  // again for this new record.
  if (dictionaryState_ == 2) dictionaryState_ = 1;  // the look-up serves this new record again
  RepaintPanes();
  FocusRecordField(kFieldAuthors);
}

void QibRecord::Jump() {
  int number = focusedControl_ ? ParseJumpSelection(U16(SelectedControlText(focusedControl_))) : 0;
  int row = 0;
  if (number >= 1 && number <= db_.list.recordTotal) {
    // A number beyond the positions table leaves row 0, which the check below reports as a bad
    // number.
    if (number < static_cast<int>(db_.list.positions.size())) row = db_.list.positions[number];
    if (row < 1 || row > RowCount()) {
      ShowMessage(ToWindowHandle(this), kMsgBadNumber, kMsgKindOk, 0);
      return;
    }
    if (host_.addJumpHistory) host_.addJumpHistory(number);
  } else {
    if (!host_.jumpDialog) return;
    if (host_.enableMainWindows) host_.enableMainWindows(false);
    row = host_.jumpDialog();
    if (host_.enableMainWindows) host_.enableMainWindows(true);
    if (row < 1) return;
  }
  ShowRow(row, true);
}

// Works on the focused control and beeps when there is none, when Undo has nothing to undo, or
// when Cut and Copy have no selection.
void QibRecord::EditCommand(int command) {
  QWidget* control = focusedControl_;
  if (!control) {
    Beep();
    return;
  }
  switch (command) {
    case kCmdUndo:
      if (ControlCanUndo(control)) {
        UndoControl(control);
      } else {
        Beep();
      }
      break;
    case kCmdCut:
    case kCmdCopy: {
      QString selection = SelectedControlText(control);
      if (selection.isEmpty()) {
        Beep();
        break;
      }
      ClipboardContent content;
      content.has_text = true;
      // The selection is converted from the control's text form before it goes to the clipboard.
      // Paste does the reverse, after normalising the clipboard's line ends.
      content.text = FromControlText(U16(selection));
      Clipboard().SetContent(ToWindowHandle(this), content);
      // Cut replaces the selection with empty text after the copy.
      if (command == kCmdCut) InsertControlText(control, QString());
      break;
    }
    case kCmdPaste: {
      std::u16string text;
      if (Clipboard().GetText(ToWindowHandle(this), text) == kClipboardHasData)
        InsertControlText(control, ToQString(ToControlText(NormalizeClipboardLineEnds(text))));
      break;
    }
    default: break;
  }
}

// The markers are read from the settings file on every call. The editor marker goes on a new line
// in Authors and the book-title marker on a new line in Title. The special-page marker goes into
// Source after a blank, unless it starts with one. The general marker goes at the caret of the
// focused field.
void QibRecord::InsertSplitMarker(int command) {
  FieldSplitMarkers markers;
  GetFormatSeparators(settingsFile_, markers);
  QString marker;
  int field = focusedField_;
  QString prefix;
  switch (command) {
    case kCmdEditorInput:
      field = kFieldAuthors;
      marker = ToQString(markers.author);
      prefix = QStringLiteral("\n");
      break;
    case kCmdBookTitleInput:
      field = kFieldTitle;
      marker = ToQString(markers.title);
      prefix = QStringLiteral("\n");
      break;
    case kCmdSpecialPageInput:
      field = kFieldSource;
      marker = ToQString(markers.source);
      if (!marker.startsWith(QLatin1Char(' '))) prefix = QStringLiteral(" ");
      break;
    default: marker = ToQString(markers.general); break;
  }
  QWidget* control = GetFieldEditWindow(field);
  // No control, the Group or Remark field, or no focused field (0, possible only for the general
  // marker) gives a beep.
  if (!control || field == kFieldGroup || field == kFieldRemark || field == 0) {
    Beep();
    return;
  }
  // The three fixed markers first focus their field and put the caret at the end of its text. The
  // marker inserted is then selected.
  if (command != kCmdGeneralMarkerInput) {
    FocusRecordField(field);
    SelectControlRange(control, static_cast<int>(ControlText(control).size()), 0);
  }
  InsertControlText(control, prefix + marker);
  SelectTextInField(control, marker);
}

void QibRecord::ListInput() {
  // When Authors has the focus, this command only moves the focus to Title.
  if (focusedField_ == kFieldAuthors && focusedControl_ && focusedControl_->hasFocus()) {
    FocusRecordField(kFieldTitle);
    return;
  }
  const RecordBuffer& edit = editBuffer();
  // The List popup opens only for a Japanese record whose Authors is not empty. Any other record
  // gets a message.
  if (IsJapaneseRecord(edit) && !GetFieldText(edit, kFieldAuthors).empty()) {
    ShowListFieldEditor();
  } else {
    ShowMessage(ToWindowHandle(this), kMsgNotJapaneseRecord, kMsgKindOk, 0);
  }
}

// The count that the host returns is not used here.
void QibRecord::CopyRecord() {
  if (host_.sendCurrentRecord) host_.sendCurrentRecord();
}

void QibRecord::EraseRecord() {
  if (newRecordPending_ != 0 || currentRow_ > RowCount() || !host_.sendCurrentRecord) {
    Beep();
    return;
  }
  // After the OK, the record is copied to the clipboard; a failed or empty copy (0 or less) stops
  // the erase.
  if (ShowMessage(ToWindowHandle(this), kMsgEraseAllData, kMsgKindOkCancel, 0) != kIdOk) return;
  // The record goes to the clipboard first, so command 175 can bring it back; a
  // copy that failed erases nothing.
  if (host_.sendCurrentRecord() <= 0) return;
  RecordBuffer& edit = editBuffer();
  // Every field but Group is emptied and the flags word cleared. All fields are marked changed,
  // and nothing is stored until the next save.
  for (int field = 0; field < kFieldCount; ++field) {
    if (field == kFieldGroup) continue;
    SetRecordField(edit, std::u16string_view(), field);
  }
  SetImageWord(edit, kWordFlags, 0);
  edit.changed = kAllFieldsChanged;
  ShowRecordFieldTexts(0);
  RepaintPanes();
}

void QibRecord::PasteRecord() {
  if (!host_.pasteRecordFromClipboard) return;
  if (ShowMessage(ToWindowHandle(this), kMsgCopyFromClipboard, kMsgKindOkCancel, 0) != kIdOk) return;
  RecordBuffers& b = *db_.buffers;
  // The pasted record is read into the cleared scratch buffer, carrying the saved copy's record
  // number.
  ClearRecordBuffer(b.scratch, 1);
  b.scratch.recordNumber = b.saved.recordNumber;
  if (host_.pasteRecordFromClipboard(b.scratch) != 1) {
    // A failed paste reloads the stored record of the current row, when there is one.
    if (!newRecordPending_ && currentRow_ <= RowCount()) LoadRecordIntoView(currentRow_, 1, 0);
    return;
  }
  // The saved copy stays the stored record, so the index upkeep of the next save
  // compares the pasted record with what is on disk. The edit buffer keeps the
  // stored record's number and overflow chain, and takes the pasted texts.
  RecordBuffer& edit = b.edit;
  // The number and the overflow chain are taken before the copy, because assigning the scratch
  // buffer overwrites them.
  const int32_t number = edit.recordNumber;
  const int32_t overflowCount = edit.overflowCount;
  const auto overflowBlocks = edit.overflowBlocks;
  edit = b.scratch;
  edit.recordNumber = number;
  edit.overflowCount = overflowCount;
  edit.overflowBlocks = overflowBlocks;
  edit.changed = kAllFieldsChanged;
  ShowRecordFieldTexts(0);
  RepaintPanes();
}

void QibRecord::RunUtility() {
  if (!host_.runUtilityPlugin) return;
  // A result of 0 or less means the plug-in changed nothing. Above 0, every field is marked
  // changed and shown again.
  if (host_.runUtilityPlugin(editBuffer()) <= 0) return;
  editBuffer().changed = kAllFieldsChanged;
  ShowRecordFieldTexts(0);
  RepaintPanes();
}

void QibRecord::RunRecordPluginCommand(int id) {
  // A new record has no number yet: nothing runs.
  if (newRecordPending_ || currentRow_ < 1 || currentRow_ > RowCount()) {
    ShowMessage(ToWindowHandle(this), kMsgRecordIdNotYetFixed, kMsgKindOk, 0);
    return;
  }
  // The list's order maps the current row to its stored record number.
  host_.runRecordPlugin(id, db_.list.order[static_cast<size_t>(currentRow_)]);
  // A run reads the stored record into the edit buffer and leaves it without its
  // number: the record is shown again, buffer and saved copy with their number.
  if (editBuffer().recordNumber == 0) LoadRecordIntoView(currentRow_, 1, 0);
}

void QibRecord::LinksCommand() {
  RecordBuffer& edit = editBuffer();
  // The unique file name needs the record's ID.
  if (!newRecordPending_ && currentRow_ >= 1 && currentRow_ <= RowCount()) savedBuffer().recordNumber = CurrentRecordNumber();
  // Shift or Ctrl held when the command runs chooses the short form of the dialog.
  const bool shortForm = IsShiftHeld() || IsControlHeld();
  // The changes other than the Memo are taken before the dialog. Example: with only the Memo bit
  // set, otherChanges is 0 and a changed Memo is saved at once (mode 0). With Title also changed
  // nothing is saved, and the edits stay on screen.
  const int otherChanges = edit.changed & ~(1 << kFieldMemo);
  if (host_.enableMainWindows) host_.enableMainWindows(false);
  const int changed = host_.showLinks(edit, shortForm);
  if (host_.enableMainWindows) host_.enableMainWindows(true);
  if (changed != 1) return;
  ShowRecordFieldTexts(kFieldMemo);
  // The Memo alone changed: stored at once without asking.
  if (otherChanges == 0) SaveEditedRecordIfModified(0);
}

void QibRecord::LinkDroppedFile(const QString& path) {
  // An empty path or a host without the callback does nothing. Only a result of 1 shows the Memo
  // again.
  if (!host_.dropLinkFile || path.isEmpty()) return;
  if (host_.dropLinkFile(editBuffer(), path.toStdU16String()) == 1) ShowRecordFieldTexts(kFieldMemo);
}

bool QibRecord::OpenMemoLine(const QString& line) {
  if (!host_.openLinkLine) return false;
  // At most the first 260 characters go to the host, with one trailing blank removed. A missing
  // callback or a 0 result means the line was no link.
  QString text = line.left(260);
  if (text.endsWith(QLatin1Char(' '))) text.chop(1);
  return host_.openLinkLine(text.toStdU16String()) != 0;
}

void QibRecord::CheckDuplicate() {
  if (!host_.checkDuplicate) return;
  if (newRecordPending_ != 0 || currentRow_ > RowCount()) {
    Beep();
    return;
  }
  // Mode 0, no jump hidden, Stop shown. The result is a record number, mapped through positions to
  // a row. Results of 0 or less, or past the table, show nothing.
  int found = host_.checkDuplicate(editBuffer(), currentRow_, 0, 0, 1);
  if (found <= 0 || found >= static_cast<int>(db_.list.positions.size())) return;
  const int row = db_.list.positions[found];
  if (row >= 1 && row <= RowCount()) ShowRow(row, true);
}

void QibRecord::RecordIdToClipboard() {
  // A new record passes 0. A result of 0 or less from FormatRecordId leaves the clipboard as it
  // was.
  int number = newRecordPending_ ? 0 : CurrentRecordNumber();
  std::u16string id;
  if (FormatRecordId(ToWindowHandle(this), db_.file.title, number, id) <= 0) return;
  ClipboardContent content;
  content.has_text = true;
  content.text = id;
  Clipboard().SetContent(ToWindowHandle(this), content);
}

// Runs a dialog modally with the main windows disabled around it. True only when it was accepted.
bool QibRecord::ShowCommandDialog(QDialog& dialog) {
  if (host_.enableMainWindows) host_.enableMainWindows(false);
  bool ok = dialog.exec() == QDialog::Accepted;
  if (host_.enableMainWindows) host_.enableMainWindows(true);
  return ok;
}

void QibRecord::RecordConfirmation() {
  QibRecordConfirmation dialog(this, confirmState_, host_.showHelp);
  if (!ShowCommandDialog(dialog)) return;
  // The choice is kept, written to the settings file and turned into the quiet flag: 1 for either
  // automatic-save choice, 0 for asking.
  confirmState_ = dialog.State();
  SaveRecordConfirm(settingsFile_, confirmState_);
  SetQuietMessageFlag(confirmState_ != kConfirmAsk ? 1 : 0);
}

void QibRecord::RemarkStringsDialog() {
  QibSetRemarkString dialog(this, remarks_, host_.showHelp);
  if (!ShowCommandDialog(dialog)) return;
  // The packed strings replace the remarks, are written to the settings file and refill the Remark
  // combo.
  remarks_ = dialog.Packed();
  SaveRemarkStrings(settingsFile_, remarks_);
  FillRemarkCombo();
}

void QibRecord::ExtraGroupsDialog() {
  ExtraGroups current;
  GetExtraGroups(settingsFile_, current, kUserGroupRoom);
  QibSetExtraGroup dialog(this, current, host_.showHelp);
  if (!ShowCommandDialog(dialog)) return;
  ExtraGroups entries = dialog.Entries();
  // Entry i becomes group name 7+i, prefixed with its digit and a colon. Example: entry 0 "Review"
  // gives names[7] = "1:Review".
  for (int i = 0; i < kExtraGroupCount; ++i) {
    // An emptied entry leaves its group name shown until the next start.
    if (!entries[i].empty())
      groups_.names[7 + i] = std::u16string(1, static_cast<char16_t>(u'1' + i)) + u":" + entries[i];
  }
  // The entries are saved as typed, empty ones included. The combo is refilled and the record's
  // group shown again before the host hears of the new names.
  SaveExtraGroups(settingsFile_, entries);
  FillGroupCombo();
  ShowGroupOfRecord();
  if (host_.namesChanged) host_.namesChanged(groups_);
}

// ---- text tools, date, dictionary, character table -------------------------------------------------

void QibRecord::TextTool(int command) {
  // The focused control may be null and is passed on as it is. Only a positive result with a
  // control commits that field, without the List popup.
  QWidget* control = focusedControl_;
  if (host_.enableMainWindows) host_.enableMainWindows(false);
  const int changed = command == kCmdChangeCase ? ChangeSelectedTextCase(this, control, host_.showHelp)
                                                : AlignSelectedText(this, control, host_.showHelp);
  if (host_.enableMainWindows) host_.enableMainWindows(true);
  if (changed > 0 && control) CommitRecordField(control, false);
}

void QibRecord::EditDate() {
  RecordBuffer& edit = editBuffer();
  BlockFile& main = db_.file.main;
  // The stamp option is a flag in the main file's header. The editor reports it as r == 2 and
  // cancels with a negative result.
  const bool stamp = (main.header.flags & kMainFlagStampDate) != 0;
  const bool readOnly = IsReadOnly();
  // Directly below the date pane: its left edge, 2 pixels below it.
  const QPoint at = datePane_->mapToGlobal(QPoint(0, datePane_->height() + 2));
  std::u16string date;
  if (host_.enableMainWindows) host_.enableMainWindows(false);
  const int r = EditDateField(this, at, stamp, readOnly, GetFieldText(edit, kFieldDate), date, host_.showHelp);
  if (host_.enableMainWindows) host_.enableMainWindows(true);
  if (r < 0) return;
  // Only a change of the option on a writable file touches the header. Example: stamp off and r ==
  // 2 sets the flag, and the header is written and flushed.
  if ((r == 2) != stamp && !readOnly) {
    // The update option lives in the main file's header: rewritten and flushed at
    // once; a failed write puts the flag back.
    const uint8_t old = main.header.flags;
    main.header.flags = static_cast<uint8_t>(r == 2 ? old | kMainFlagStampDate : old & ~kMainFlagStampDate);
    if (WriteBlockFileHeader(main) < 0 || FlushBlockFile(main) < 0) {
      main.header.flags = old;
      ShowMessage(ToWindowHandle(this), kMsgWriteFailed, kMsgKindOk, 0);
    }
  }
  // The date from the editor goes into the edit buffer whether or not the header write succeeded.
  SetRecordField(edit, date, kFieldDate);
  RepaintPanes();
}

namespace {
// The journal part of a Source text: the text before its first blank that is
// followed by a digit (the volume), or the whole text.
size_t JournalPartLength(std::u16string_view source) {
  // Example: for "J Chem 12", i = 1 is a blank before 'C', and i = 6 is a blank before '1', so the
  // result is 6 ("J Chem"). A text with no blank followed by a digit gives its whole length.
  for (size_t i = 0; i + 1 < source.size(); ++i)
    if (source[i] == u' ' && source[i + 1] >= u'0' && source[i + 1] <= u'9') return i;
  return source.size();
}
// The rectangle just below a control, in screen coordinates.
QRect BelowControl(const QWidget* control) {
  // The rectangle has the control's size, with its top-left corner at the control's bottom-left
  // corner on screen.
  return QRect(control->mapToGlobal(QPoint(0, control->height())), control->size());
}
}  // namespace

// Without a dictionary callback or a focused control it beeps before the main windows are
// disabled. Both other paths enable them again at the end.
void QibRecord::DictionaryCommand() {
  QWidget* control = focusedControl_;
  if (!host_.pickFromDictionary || !control) {
    Beep();
    return;
  }
  if (host_.enableMainWindows) host_.enableMainWindows(false);
  if (focusedField_ == kFieldSource) {
    // The Source's journal part is the key, and the chosen name takes its place,
    // keeping the volume and pages after it.
    const std::u16string source = FromControlText(U16(ControlText(control)));
    const size_t journal = JournalPartLength(source);
    // The key is the journal part cut to kDictionaryKeyMax. The text from the journal end on is
    // kept: "J Chem 12" with the choice "Journal of Chemistry" becomes "Journal of Chemistry 12".
    const std::u16string_view key = std::u16string_view(source).substr(0, std::min<size_t>(journal, kDictionaryKeyMax));
    const QRect below = BelowControl(control);
    const std::u16string chosen = host_.pickFromDictionary(this, key, &below);
    if (!chosen.empty()) {
      SetControlText(control, ToQString(ToControlText(chosen + source.substr(journal))));
      CommitRecordField(control, false);
    }
  } else {
    // Other fields search without a key or a placement, and the choice is inserted at the caret.
    const std::u16string chosen = host_.pickFromDictionary(this, {}, nullptr);
    if (!chosen.empty()) {
      InsertControlText(control, ToQString(ToControlText(chosen)));
      CommitRecordField(control, false);
    }
  }
  if (host_.enableMainWindows) host_.enableMainWindows(true);
}

void QibRecord::InsertFromCharTable(QWidget* control) {
  if (!host_.showCharTable || !control) {
    Beep();
    return;
  }
  // While the table is open, RunningFieldTool reports true, so the List popup stays open although
  // its edit loses the focus.
  fieldToolOpen_ = true;
  const std::u16string chosen = host_.showCharTable(this);
  fieldToolOpen_ = false;
  if (chosen.empty()) {
    if (control->isVisible()) control->setFocus(Qt::OtherFocusReason);
    return;
  }
  InsertControlText(control, ToQString(chosen));
  if (control->isVisible()) control->setFocus(Qt::OtherFocusReason);
  // A List field is not committed here, because the List popup stores its text when it closes.
  if (FieldOfControl(control) != kFieldList) CommitRecordField(control, false);
}

void QibRecord::FieldFocused(QWidget* control) {
  // Acts only for an empty Source of a pending new record, with the look-up waiting (state 1) and
  // a dictionary callback present.
  if (FieldOfControl(control) != kFieldSource || dictionaryState_ != 1 || !newRecordPending_ ||
      !host_.pickFromDictionary || !ControlText(control).isEmpty())
    return;
  // Once for this new record: the look-up opens after the focus has settled.
  dictionaryState_ = 0;
  QPointer<QibRecord> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->AutoDictionaryLookUp();
  });
}

void QibRecord::AutoDictionaryLookUp() {
  QWidget* source = GetFieldEditWindow(kFieldSource);
  // The conditions are checked again because the Source or the new record may have changed before
  // the posted call ran. A choice is inserted with a blank after it.
  if (source && ControlText(source).isEmpty() && newRecordPending_) {
    const QRect below = BelowControl(source);
    const std::u16string chosen = host_.pickFromDictionary(this, {}, &below);
    if (!chosen.empty()) {
      InsertControlText(source, ToQString(ToControlText(chosen + u" ")));
      CommitRecordField(source, false);
      source->setFocus(Qt::OtherFocusReason);
    }
  }
  // State 2 is set even when nothing was chosen: the look-up counts as used until NewRecord sets
  // it back to 1.
  dictionaryState_ = 2;
}

// ---- dialogs --------------------------------------------------------------------------------------

QibRecordConfirmation::QibRecordConfirmation(QWidget* parent, int state, std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibRecordConfirmation"), QStringLiteral("ﾚｺｰﾄﾞ保存の確認"),
                    kHelpRecordConfirm, std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);
  struct Radio {
    int id;
    const char16_t* text;
  };
  static constexpr Radio kRadios[3] = {{kCtlConfirmAlways, u"ﾚｺｰﾄﾞが変更されれば、常に問い合わせる"},
                                       {kCtlConfirmThisRun, u"この起動の間は、自動的にｾｰﾌﾞする"},
                                       {kCtlConfirmNever, u"常時自動的にｾｰﾌﾞし、問い合わせをしない"}};
  for (int i = 0; i < 3; ++i) {
    radios_[i] = new QRadioButton(ToQString(kRadios[i].text), this);
    SetControlId(radios_[i], kRadios[i].id);
    layout->addWidget(radios_[i]);
  }
  // Maps the state to a radio: kConfirmThisFrame to the second, kConfirmAlwaysSave to the third,
  // and any other state to the first.
  int checked = state == kConfirmThisFrame ? 1 : state == kConfirmAlwaysSave ? 2 : 0;
  radios_[checked]->setChecked(true);
  AddOkCancelRow(layout, ToQString(kOkText), true);
}

// The inverse of the mapping in the constructor. The first radio, or no checked radio, gives
// kConfirmAsk.
int QibRecordConfirmation::State() const {
  if (radios_[1]->isChecked()) return kConfirmThisFrame;
  if (radios_[2]->isChecked()) return kConfirmAlwaysSave;
  return kConfirmAsk;
}

QibSetRemarkString::QibSetRemarkString(QWidget* parent, const RemarkStrings& remarks,
                                       std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibSetRemarkString"), QStringLiteral("Remark"), kHelpRemarkStrings,
                    std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // One line edit per remark, limited to kRemarkLength characters and labelled from 1.
  for (int i = 0; i < kRemarkCount; ++i) {
    edits_[i] = new QLineEdit(ToQString(remarks[i]), this);
    edits_[i]->setMaxLength(kRemarkLength);
    SetControlId(edits_[i], kCtlRemarkFirst + i);
    grid->addWidget(new QLabel(QString::number(i + 1), this), i, 0);
    grid->addWidget(edits_[i], i, 1);
  }
  layout->addLayout(grid);
  AddOkCancelRow(layout, ToQString(kOkText), true);
}

// Empty edits are dropped and the others moved up in order. Example: "a", "", "b" give packed[0] =
// "a" and packed[1] = "b". Each text is also cut to kRemarkLength.
RemarkStrings QibSetRemarkString::Packed() const {
  RemarkStrings packed;
  int n = 0;
  for (QLineEdit* edit : edits_) {
    std::u16string text = edit->text().left(kRemarkLength).toStdU16String();
    if (!text.empty()) packed[static_cast<size_t>(n++)] = text;
  }
  return packed;
}

QibSetExtraGroup::QibSetExtraGroup(QWidget* parent, const ExtraGroups& groups, std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibSetExtraGroup"), QStringLiteral("Group"), kHelpExtraGroups,
                    std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // One edit per extra group, labelled "1:", "2:" and so on, the prefix that ExtraGroupsDialog
  // puts before each name.
  for (int i = 0; i < kExtraGroupCount; ++i) {
    edits_[i] = new QLineEdit(ToQString(groups[i]), this);
    SetControlId(edits_[i], kCtlExtraGroupFirst + i);
    grid->addWidget(new QLabel(QStringLiteral("%1:").arg(i + 1), this), i, 0);
    grid->addWidget(edits_[i], i, 1);
  }
  layout->addLayout(grid);
  AddOkCancelRow(layout, ToQString(kOkText), true);
}

ExtraGroups QibSetExtraGroup::Entries() const {
  ExtraGroups entries;
  // Each entry is cut to kUserGroupLength. Empty entries keep their place, so entry i stays group
  // i+1.
  for (int i = 0; i < kExtraGroupCount; ++i)
    entries[i] = edits_[i]->text().left(kUserGroupLength).toStdU16String();
  return entries;
}

}  // namespace qib
