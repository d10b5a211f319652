// The list window (QibList): one row per record of the open database or partial
// file in display order, a number column and the columns of the current layout;
// the current row, scrolling, keys, clicks, the 200 ms drag guard and the drag of a
// row to a new place or onto another running Qib's list, the receipt of a record
// dropped from one, and the dispatch of the list commands.
#pragma once
#include <QAbstractScrollArea>
#include <cstdint>
#include <string>

#include "core/timer1.h"
#include "format/ui/formateditor.h"
#include "retrieval/duplicatecheck.h"
#include "shell/listcursor.h"
#include "shell/shellstate.h"

class QMenu;

namespace qib {

class QibFrame;
struct ImportCommandContext;

// Modes of SetCurrentRow.
constexpr int kRowSilent = 0;  // made current only
constexpr int kRowNotify = 1;  // the record window saves first and is told the row
constexpr int kRowScroll = 2;  // made current and scrolled to

class QibList : public QAbstractScrollArea {
  Q_OBJECT

 public:
  QibList(QibFrame& frame, ShellState& state);
  ~QibList() override;

  // The list window's command dispatch (ids 21..185).
  int onCommand(int id, intptr_t arg = 0);
  // Commands 176-178: the mark of the record at `row` (176), the mark form (177),
  // the marks of the selection (178); their dialogs and messages over `owner`
  // (the list window when none).
  void NumberWritingCommand(int id, int row, WindowHandle owner = nullptr);
  // Toggles the selection of the record at `row` (Space, Ctrl-click, command
  // 100, the record window's Select): its row repainted, the record window told.
  void ToggleSelectionAt(int row, bool notify = true);
  // The Shift-click: from the nearest selected row above `row` (row 1 when none)
  // every row not yet selected down to `row` is appended; a beep when `row` is
  // selected already.
  void ExtendSelectionTo(int row);
  // The modeless move tool (kind 8), when open, takes the current row as its target.
  void NotifyMoveTarget(int row);

  void SetCurrentRow(int row, int mode);
  // The go-to-row scroll: the row takes the old current row's place on the screen.
  void GoToRow(int row);
  // A vertical scroll by code; the line codes of the keys also move the current
  // row (Shift extension when `shiftExtension`).
  void VerticalScroll(ScrollCode code, int value = 0);
  void HorizontalScroll(ScrollCode code, int value = 0);
  // Key Down (+1) or Up (-1): `fromKeyboard` saves and notifies.
  void LineMove(int direction, bool fromKeyboard, bool shiftExtension);
  // The record window's Forward (150) and Backward (151).
  void MoveListCursor(int command);
  // Scrolls the view by whole lines (positive: down), clamped.
  void ScrollLines(int amount);
  // RepaintList: repaints and recomputes the scroll ranges.
  void RepaintList();
  void ResetListScrollRange();
  // The row buffer forgets its record (the next paint reads again).
  void ForgetRowBuffer();

  // Measures the display font into the cursor and the layout.
  void MeasureFont();
  int rowCount() const;
  const ListCursor& cursor() const;

  // A record dropped from another running Qib: its "TransferFile" text is taken
  // at row `row` (1 .. row count + 1). Text from another database is stored as a
  // new record placed at that row, or over the record the duplicate check names;
  // in partial-file mode text from the open database lists its record there and
  // rewrites the partial file. 1 when something was stored or listed, else 0
  // (the reason shown).
  int InsertReceivedRecord(int row, const std::u16string& text);

  // The hit logic for a click at a point: the row made current, or -1.
  int HitRow(const QPoint& point);
  // Shows the context menu at a point (tests take it back).
  QMenu* contextMenuAt(const QPoint& globalPoint, bool exec);
  // RefreshStatusBar: the status bar's panes show the list's state again, and
  // the open guide is sent the current row.
  void RefreshStatusBar();
  // Commands 59, 64 and 69-72 (shell/displaycommands.cpp).
  void DisplaySettingsCommand(int id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  WindowHandle handle();
  void SyncScrollBars();
  void InvalidateRow(int row, bool wholeWidth);
  // The drag of the current row to row `target` (row count + 1: the end).
  void MoveRowTo(int target);
  void DeleteRecordCommand();
  void DeleteSelectedCommand();
  void RestoreCommand(int id);
  void CloseCommand();
  void OpenPartialCommand();
  void JumpCommand();
  void SelectionToOrderCommand();
  void EditLayoutsCommand();
  void DisplayFontCommand();
  // After records were written into the list: ranges, row buffer and repaint.
  void AfterRecordsAdded();
  ImportCommandContext MakeImportContext();
  void ImportCommand(int id);
  // The current row dragged out of the list as its transfer text.
  void StartRecordTransfer();
  // Whether a drag carries a record of another running Qib this list can take.
  bool TakesRecordTransfer(const QDropEvent& event) const;
  // The receipt of a dropped record, run once the drop itself has been answered.
  void ReceiveDroppedRecord(int row, const std::u16string& text);
  // A single local file dragged over a row: its path, else empty.
  QString DraggedLinkFile(const QDropEvent& event) const;
  // A file dropped on a row becomes a link of that row's record: the record
  // window saves first (Cancel ends it) and rereads the record afterwards.
  void LinkDroppedFile(int row, const std::u16string& path);
  // InsertReceivedRecord's two cases.
  int StoreReceivedRecord(int row);
  int ListReceivedRecord(int row, int recordNumber);
  // Rewrites the partial file in list order; its changed flag stays set (and
  // message 4 is shown) when that fails.
  void RewritePartialFile();
  void ExportCommand(int id);
  void ReferenceListCommand();
  void OutputFontsCommand();
  void PrintCommand();

 public:
  // A click on a column title: the list sorted by the column's keys, the other
  // way at the next click; a click on the number column: record-number order
  // switched between ascending and descending.
  void SortByColumn(int slot, const std::array<int, 3>& keys);
  void ToggleNumberOrder();

 private:
  void MaintenanceCommand(int id);
  // The commands of the selection records (100, 102-105, 109-112), the bulk
  // edits and replace (80, 81, 97), the moves (114, 116), sorting (113, 119) and
  // the duplicate check (122); shell/listselection.cpp.
  void SelectionCommand(int id);
  void BulkEditCommand(int id);
  void MoveCommand(int id);
  void SortCommand(int id);
  void DuplicateCheckCommand();
  // A command changed the list order or records: the row buffer forgets, the
  // current record's row is gone to (or `row`), the list repainted.
  void AfterListChanged(int row);
  void SwitchRecordOption(int id);
  // The rows after a rebuild of the list: the current row, ranges, repaint.
  void ListRebuilt(int currentRow);
  QColor NumberColor() const;

  QibFrame& frame_;
  ShellState& state_;
  std::array<SortState, kColumnSlotCount> headerSorts_{};  // each column's sort, its direction kept
  FormatDialogContext formatDialogs_;  // the format library's dialogs, with the format editor
  FormatEditorContext MakeFormatEditorContext();
  bool syncing_ = false;  // scroll bars being set from the cursor
  TimerFlag dragTimer_;    // timer 1: set for 200 ms after a press
  bool dragging_ = false;
  QPoint pressPoint_;
};

// The MIME type of a record dragged from a list window: its "TransferFile" text.
inline constexpr char kRecordTransferMime[] = "application/x-qib-transferfile";

// The export context of the list's record commands.
ExportContext MakeListExportContext(ShellState& state, WindowHandle owner);
// The duplicate-check dialog (QibVerifyOne / QibVerifyOneX) as the shell shows it.
DuplicateDialog MakeShellDuplicateDialog(ShellState& state);
// Sets the hooks of records dragged between running instances (those already
// set are kept): the current record's transfer text, and its receipt by the
// frame's list window.
void InstallRecordTransfer(ShellState& state, QibFrame& frame);

// The colour of a stored 0x00BBGGRR value.
QColor ColorFromRgbValue(int32_t value);

}  // namespace qib
