// QibRecord, the record window: the editor of one record inside the record frame.
// It shows the edit buffer of the open database in painted panes, a state button,
// one control per field, the Group and Remark combos and six buttons; loads rows,
// saves through the record store with the confirmation modes, commits fields,
// runs the record commands and enables the record menu. What it needs from the
// shell (the list cursor, the status bar, the frame, the key map, beeps) comes in
// through RecordWindowHost.
#pragma once
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/recordbuffer.h"
#include "settings/settings.h"
#include "shell/fieldedit.h"
#include "shell/frame.h"
#include "shell/recordconst.h"

class QComboBox;
class QMenu;
class QPushButton;

namespace qib {

class QibListEdit;
class RecordKeyFilter;

// The record-display options (RecordDisplay) and which of Remark and UID was
// toggled last (kToggled*).
struct RecordDisplayOptions {
  int showRemark = 0;
  int showMemo = 0;  // 0, or 2..6 lines
  int showNote = 0;
  int showUid = 0;
  int lastToggled = kToggledNone;
};
// The group name of index 0..9 (empty above 9); withoutPrefix drops a user
// group's "n:" (the text after the first colon).
std::u16string GetGroupName(const GroupNameTable& groups, int index, bool withoutPrefix);

// What the record window asks of the shell around it. Empty members do nothing.
struct RecordWindowHost {
  std::function<void(int row, int mode)> setListRow;   // list cursor to `row` silently (mode 2: scrolled into view)
  std::function<void(int command)> moveListCursor;     // 150, 151: the list's own one-row move (else setListRow)
  std::function<void()> refreshStatusBar;
  std::function<void()> closeFrame;                    // command 52: close the record frame
  std::function<void(bool enable)> enableMainWindows;  // around saves and dialogs
  std::function<void(int command)> frameCommand;       // 126-128, 180-182: the frame's own commands
  std::function<int()> jumpDialog;                     // QibJump: the row chosen, 0 when none
  std::function<void(int record)> addJumpHistory;
  std::function<void(int showRemark, int showUid)> displayOptionsSettled;
  std::function<void(int topic)> showHelp;             // dialogs' Help button
  std::function<int()> editSplitMarkers;               // command 138: QibSetFieldSeparator, 1 after OK
  // Commands 173 and 174: SendCurrentRecord, the stored record of the current row
  // as "TransferFile" text to the clipboard. Characters written, 0 nothing, -1 failed.
  std::function<int()> sendCurrentRecord;
  // Command 175: PasteRecordFromClipboard, one record of the clipboard's text into
  // `target` (the scratch buffer), nothing stored. 1 when a record was read, else 0.
  std::function<int(RecordBuffer& target)> pasteRecordFromClipboard;
  // Runs a utility plug-in on the record being edited: its result, above 0 when
  // it changed fields.
  std::function<int(RecordBuffer& record)> runUtilityPlugin;
  // Commands 166-168: a record plug-in of the command's category on stored record
  // `record` (read into the edit buffer and its saved copy); the records changed.
  std::function<int(int command, int record)> runRecordPlugin;
  // Command 185, the add-in button: runs the record add-in on the record being
  // edited; its result, above 0 when the record is to be shown again.
  std::function<int(RecordBuffer& record)> runRecordAddin;
  // Command 169: reforms the Source of the record being edited (1 when it did;
  // the Source and Year are then changed in the buffer).
  std::function<int(RecordBuffer& record)> reformSource;
  // The duplicate check of one record (CheckRecordDuplicate): command 165 asks in
  // mode 0 (a record number: make it current), a new record is shown its similar
  // record in mode -1 before it is stored.
  std::function<int(const RecordBuffer& record, int position, int mode, int hideJump, int showStop)> checkDuplicate;
  // Command 139 changed the group names.
  std::function<void(const GroupNameTable& groups)> namesChanged;
  // Command 176: the citation mark of the record at `row` to the clipboard (and the
  // record selected when select-on-write is on); command 177: the mark form dialog.
  std::function<void(int row)> writeNumber;
  std::function<void()> numberFormat;
  // Command 158 and the automatic look-up: the journal-name dictionary's pick
  // dialog (PickFromDictionary) with a search key, placed at `placeAt` (screen
  // coordinates) when given. The chosen name, empty for none.
  std::function<std::u16string(QWidget* owner, std::u16string_view key, const QRect* placeAt)> pickFromDictionary;
  // Command 161 and Ctrl+T: the character table (ShowCharTable). The chosen
  // character, empty for none.
  std::function<std::u16string(QWidget* owner)> showCharTable;
  // Command 100 (and the state button): toggles the selection of the record at `row`.
  std::function<void(int row)> toggleSelection;
  // Command 179: the link dialog (or its short form) on the record; 1 when it
  // changed the Memo.
  std::function<int(RecordBuffer& record, bool shortForm)> showLinks;
  // A file dropped on a field: registered and put in the record's Memo; 1 when
  // the Memo changed.
  std::function<int(RecordBuffer& record, const std::u16string& path)> dropLinkFile;
  // A double-clicked Memo line: opened when it is a link line (1), 0 when it is none.
  std::function<int(const std::u16string& line)> openLinkLine;
  // Commands 88-93, 96, 153 and 154: the search tools with the current row; the
  // row to show afterwards, 0 for none.
  std::function<int(int command, int row)> searchCommand;
  // The record shown or a field changed: find in the screen starts afresh.
  std::function<void()> resetFindInScreen;
};

// Everything the layout places, in client coordinates.
struct RecordLayout {
  int lineHeight = 0;
  int labelColumn = 0;
  QRect stateButton, numberPane, idPane, datePane, groupCombo, remarkCombo, uidEdit;
  std::array<QRect, kFieldCount> fields{};  // 1..6, 10, 11 (6, 10 or 11 share the panel)
  QRect panel;                               // the shared panel
  std::array<QRect, kRecordButtonCount> buttons{};
  struct Label {
    QPoint at;
    QString text;
    int field = -1;  // -1 the top line, else the field the label belongs to
  };
  std::vector<Label> labels;
  int memoPlacement = kMemoHidden;
  int showRemark = 0;
  int showUid = 0;
  int requiredWidth = 0;  // the client width the top line and buttons need
};

class QibRecord : public RecordWindowBase {
  Q_OBJECT

 public:
  // WM_CREATE: `row` is the current row (ignored while newRecord is set).
  QibRecord(QWidget* parent, DatabaseState& db, std::u16string settingsFile, RecordWindowHost host,
            RecordDisplayOptions options, int row, bool newRecord = false);
  ~QibRecord() override;

  // ---- record display --------------------------------------------------------------
  // Shows row `row` (row count + 1: a new record). 0, or -1 (read failure,
  // messages 2 and 1 for a new record).
  int LoadRecordIntoView(int row, int readFlag, int setUpNew);
  // 1 saved, 0 cancelled or the write failed (edits kept), -1 not saved.
  int SaveEditedRecordIfModified(int mode);
  // 0 every control, else that field's control from the edit buffer.
  void ShowRecordFieldTexts(int field);
  void RepaintPanes();
  // Measures the layout for a client size (also done on every resize).
  RecordLayout MeasureRecordLayout(QSize client);

  // ---- commands -------------------------------------------------------------------------
  // WM_COMMAND: ids 1..12 are field notifications, every other id a command.
  // `argument` is the row of 85 and 86. Returns 0 (kCmdSaveBeforeLink: 1 to go
  // on, 0 when the save was cancelled).
  int RunCommand(int id, int argument = 0);
  // A file dropped on a field becomes a link in the Memo, shown at once.
  void LinkDroppedFile(const QString& path);
  // A double-click at a Memo line: true when the line was a link (and opened).
  bool OpenMemoLine(const QString& line);
  // Grays and checks the items (actions named "cmd_<id>") of a record menu.
  void EnableRecordMenuItems(QMenu* menu);
  // The record frame's seam: commands, the size the layout needs, menu enabling.
  int onCommand(int id, intptr_t arg) override { return RunCommand(id, static_cast<int>(arg)); }
  QSize measuredSize(const QSize& available) override;
  void initMenuPopup(QMenu* popup, int index) override { EnableRecordMenuItems(popup); }
  void commitFieldInHand() override { CommitFocusedField(); }
  // Whether a command would run now (availability, list, new record, selection).
  bool IsCommandEnabled(int id);
  // WM_CLOSE: commits, saves in mode 5 when modified, clears the mask. False when
  // the save failed, so the edits stay on screen and the close is refused.
  bool PrepareClose();

  // ---- fields ---------------------------------------------------------------------------
  // Commits a field control into the edit buffer. `fromControl`: the control lost
  // the focus itself (the List popup may open).
  int CommitRecordField(QWidget* control, bool fromControl);
  // Commits the focused field as if it lost the focus, without the List popup.
  void CommitFocusedField();
  QWidget* GetFieldEditWindow(int field) const;
  int FieldOfControl(const QWidget* control) const;
  void FocusRecordField(int field);
  void FocusRecordButton(int k);  // 0 New .. 4 Exit, 5 panel switch
  QWidget* Button(int command) const;
  void MoveFieldFocus(int field, bool backwards);
  void SetFocusedField(QWidget* control);
  int focusedField() const { return focusedField_; }
  QWidget* focusedControl() const { return focusedControl_; }
  void ShowListFieldEditor();
  // Closes the List popup, storing its text as the List field; with focusTitle the
  // Title takes the focus.
  void CloseListFieldEditor(bool focusTitle);
  QibListEdit* listEditor() const { return listEdit_; }
  void ShowFieldContextMenu(QWidget* control, QPoint globalPos);
  void FieldControlLimitReached();
  // A mapped key: the Exit button takes the focus (committing the field), then the command runs.
  void RunKeyCommand(int command);
  // Ctrl+T and command 161: a character of the character table at the control's caret.
  void InsertFromCharTable(QWidget* control);
  // A field control took the focus: the automatic dictionary look-up for the empty
  // Source of a new record (dictionary state 1 -> 2).
  void FieldFocused(QWidget* control);
  // True while a tool dialog of a field (the character table) is open: the List
  // popup stays open although its edit loses the focus to the dialog.
  bool RunningFieldTool() const { return fieldToolOpen_; }
  void Beep() const;

  // ---- state, for the frame and for tests ------------------------------------------------
  DatabaseState& database() { return db_; }
  RecordBuffer& editBuffer() { return db_.buffers->edit; }
  RecordBuffer& savedBuffer() { return db_.buffers->saved; }
  int currentRow() const { return currentRow_; }
  int newRecordPending() const { return newRecordPending_; }
  int panelState() const { return panelState_; }
  int memoPlacement() const { return layout_.memoPlacement; }
  int confirmState() const { return confirmState_; }
  int enterMode() const { return enterMode_; }
  int tabMode() const { return tabMode_; }
  int dictionaryState() const { return dictionaryState_; }
  // The check mark of menu item 159: the look-up state is 1 or 2.
  bool IsDictionaryAutoLookupOn() const { return dictionaryState_ != 0; }
  // x, y, width or height (which 0..3) of a field's place in the layout.
  int GetFieldLayoutValue(int field, int which) const;
  const RecordDisplayOptions& options() const { return options_; }
  const RecordLayout& layout() const { return layout_; }
  const GroupNameTable& groupNames() const { return groups_; }
  const RecordWindowHost& host() const { return host_; }
  const std::u16string& settingsFile() const { return settingsFile_; }
  FieldOrderState fieldOrderState() const;
  int RowCount() const { return db_.list.listLength; }
  // The record number of the current row, 0 for a new record.
  int CurrentRecordNumber() const;
  bool IsReadOnly() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;
  // The record frame's close: the field in hand is committed and the record saved
  // before the frame goes (Qt closes a window before its focus leaves the field).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class RecordKeyFilter;
  void ReadRecordSettings();
  void CreateRecordView();
  void ApplyLayout();
  void ShowPanel();
  void FillGroupCombo();
  void FillRemarkCombo();
  void ShowGroupOfRecord();
  void GroupChosen(int index);
  void StoreRemark();
  void ShowRow(int row, bool scroll);
  void MoveRow(int command);
  void SearchCommand(int command);
  void NewRecord();
  void Jump();
  void InsertSplitMarker(int command);
  void ListInput();
  void EditCommand(int command);
  void RecordIdToClipboard();
  void CopyRecord();
  void EraseRecord();
  void PasteRecord();
  void CheckDuplicate();
  void RunUtility();
  void RunRecordPluginCommand(int id);
  void LinksCommand();
  void RecordConfirmation();
  void TextTool(int command);
  void EditDate();
  void DictionaryCommand();
  void AutoDictionaryLookUp();
  void RemarkStringsDialog();
  void ExtraGroupsDialog();
  bool ShowCommandDialog(QDialog& dialog);

  DatabaseState& db_;
  std::u16string settingsFile_;
  RecordWindowHost host_;
  RecordDisplayOptions options_;
  RecordLayout layout_;
  bool measured_ = false;

  int currentRow_ = 0;
  int newRecordPending_ = 0;
  int panelState_ = kPanelComment;
  int dictionaryState_ = 0;
  int confirmState_ = kConfirmAsk;
  int enterMode_ = 1;
  int tabMode_ = 1;
  bool richEdit_ = false;
  RemarkStrings remarks_;
  GroupNameTable groups_;

  std::array<QWidget*, kFieldCount> fields_{};  // controls of fields 1..6, 10, 11, 12
  QComboBox* groupCombo_ = nullptr;
  QComboBox* remarkCombo_ = nullptr;
  std::array<QPushButton*, kRecordButtonCount> buttons_{};
  QWidget* numberPane_ = nullptr;
  QWidget* idPane_ = nullptr;
  QWidget* datePane_ = nullptr;
  QWidget* stateButton_ = nullptr;
  RecordKeyFilter* keyFilter_ = nullptr;
  QibListEdit* listEdit_ = nullptr;

  int focusedField_ = 0;
  QWidget* focusedControl_ = nullptr;
  bool committing_ = false;
  bool popupBlocked_ = false;  // focus moves of key commands and closing open no List popup
  bool filling_ = false;
  bool fieldToolOpen_ = false;
};

}  // namespace qib
