// The list window: painting, scrolling, keys, mouse, the row drag and the list
// commands.
#include "shell/listwindow.h"
#include "shell/sourcereformseam.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "export/ui/exportdialogs.h"
#include "citation/citationmarks.h"
#include "citation/rtffonts.h"
#include "format/ui/formatdialogs.h"
#include "retrieval/sortcommands.h"
#include "retrieval/ui/sortdialogs.h"
#include "citation/ui/makelistdialogs.h"
#include "citation/ui/numberwritingdialog.h"
#include "citation/ui/printdialogs.h"
#include "storage/ui/maintenancedialogs.h"
#include "import/plugindownloadtarget.h"
#include "import/ui/importcommands.h"
#include "platform/file.h"
#include "storage/deleterestore.h"
#include "core/messages.h"
#include "shell/instanceservice.h"
#include "storage/keyindex.h"
#include "storage/partialfile.h"
#include "storage/recordstore.h"
#include "storage/storedorder.h"
#include "core/timer1.h"
#include "storage/ui/partialdialogs.h"
#include "storage/ui/restoredialogs.h"
#include "storage/ui/sortlinkdialog.h"
#include "storage/ui/startupfiledialog.h"
#include "platform/beep.h"
#include "platform/clipboard.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "platform/screen.h"
#include "resources/menus.h"
#include "retrieval/ui/verifydialogs.h"
#include "shell/availability.h"
#include "shell/commandids.h"
#include "shell/controlkeys.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/framebars.h"
#include "shell/listbrushes.h"
#include "shell/toolbars.h"
#include "shell/linkdialogs.h"
#include "shell/backupdialog.h"
#include "shell/smalldialogs.h"
#include "shell/recordpluginseam.h"

namespace qib {
namespace {

// Help topics of the list commands that set them before their dialogs.
constexpr int kHelpExportCommand = 505;
// Help topic set for both the plain import and the add-in import; the receive command sets
// kHelpReceiveCommand instead.
constexpr int kHelpImportCommand = 506;
constexpr int kHelpReferenceListCommand = 508;
constexpr int kHelpReceiveCommand = 512;

// The press starts a timer of this length that stops itself; mouseMoveEvent starts no drag while
// it still runs, so a click whose pointer jitters a little never moves a row.
constexpr int kDragGuardMs = 200;      // a press must be this old before a move drags
// Each wheel event scrolls this many lines whatever the size of its delta; only the sign of the
// delta picks the direction.
constexpr int kWheelLines = 2;         // lines one wheel notch scrolls
// Used as the page step of the horizontal scroll bar in SyncScrollBars.
constexpr int kHorizontalPage = 8;     // characters of a sideways page
// Set as the help topic just before SaveAsPartialFile opens its dialogs.
constexpr int kHelpSavePartialFile = 516;

}  // namespace

// The value holds red in its low byte, green in the next and blue in the third; the top byte is
// ignored. For example 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor ColorFromRgbValue(int32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

// The context holds pointers into s, so s must outlive it. The RTF font prefixes are rebuilt on
// each call. The write-plug-in hooks are made only while s.writePlugins has no choose function, so
// later calls reuse the hooks kept in s. currentPosition is the raw current row and may be 0 on an
// empty list; ExportCommand raises it to at least 1.
ExportContext MakeListExportContext(ShellState& s, WindowHandle owner) {
  ExportContext context;
  context.owner = owner;
  context.database = &s.db;
  context.formats = &s.format;
  context.folders = &s.folders;
  context.groups = &s.groups;
  context.currentPosition = s.cursor.currentRow;
  BuildRtfFontPrefixes(s.rtfFonts, 0, s.settingsFile());
  context.rtf = &s.rtfFonts;
  context.outputHooks = &s.outputHooks;
  if (!s.writePlugins.choose)
    s.writePlugins = MakeWritePluginHooks(std::make_shared<WritePluginHost>(
        PluginEnvironment{ProgramFolder(), s.settingsFile()}, s.writePluginMemory));
  context.writePlugins = &s.writePlugins;
  return context;
}

// The returned callable holds s by reference, so s must outlive it. s.folders.showHelp is read
// each time the dialog runs, not when the callable is made.
DuplicateDialog MakeShellDuplicateDialog(ShellState& s) {
  return [&s](WindowHandle owner, DatabaseState& db, const DuplicateDialogRequest& request) {
    return ShowDuplicateDialog(owner, db, request, [] { BeepIfEnabled(); }, s.folders.showHelp);
  };
}

// Each callback is installed only while its slot is empty, so a second call keeps the first pair.
// Both capture s and frame by reference and run later, during a drag or a drop.
void InstallRecordTransfer(ShellState& s, QibFrame& frame) {
  if (!s.transferCurrentRecord) {
    s.transferCurrentRecord = [&s, &frame] {
      ExportContext context = MakeListExportContext(s, frame.handle());
      ExportState state;  // the export command's choices stay as they are
      std::u16string text;
      // A result of zero or less means no usable text. The partial text is then dropped, so the
      // caller gets an empty string and StartRecordTransfer drags nothing.
      if (MakeCurrentRecordTransferText(context, state, text) <= 0) text.clear();
      return text;
    };
  }
  if (!s.receiveRecord) {
    // The list is looked up on every call. When the frame has none, 0 is returned, meaning nothing
    // was received.
    s.receiveRecord = [&frame](int row, const std::u16string& text) {
      QibList* list = frame.list();
      return list != nullptr ? list->InsertReceivedRecord(row, text) : 0;
    };
  }
}

// Each call builds a fresh context. Its callbacks capture this, so the context must not outlive
// the list.
FormatEditorContext QibList::MakeFormatEditorContext() {
  FormatEditorContext context;
  context.dialogs = &formatDialogs_;
  context.database = &state_.db;
  // The position is at least 1 even when the list is empty or has no current row.
  context.currentPosition = std::max<int>(1, state_.cursor.currentRow);
  context.outputHooks = &state_.outputHooks;
  context.groups = &state_.groups;
  // 337: the sort keys a format carries, in the sort dialog's header-click form.
  context.editSortKeys = [this](WindowHandle owner, CitationFormat& format) {
    // The help callback is copied out of state_, so the dialog callable carries owner and help by
    // value and not this.
    const auto help = state_.folders.showHelp;
    const SetSortDialog dialog = [owner, help](SortState& sort, bool headerMode, bool& autoSave, int& rangeChoice) {
      return RunSetSortDialog(ToQWidget(owner), sort, headerMode, autoSave, rangeChoice, help);
    };
    // The sort settings are edited on a copy. The format changes only when EditSortSettings
    // returns 1; any other answer leaves it as it was and returns false.
    SortState keys = SortStateFromFormat(format);
    if (EditSortSettings(owner, state_.db, state_.sortCommands, keys, dialog) != 1) return false;
    SortStateToFormat(keys, format);
    return true;
  };
  // 412: a record plug-in into the format's FilterDll, loaded afresh for the preview.
  context.chooseRecordPlugin = [this](WindowHandle owner, OutputFormat& format) {
    return ChooseFormatRecordPlugin(state_, owner, format);
  };
  return context;
}

// formatDialogs_ is filled before InstallFormatEditor receives a factory that builds a new
// MakeFormatEditorContext on each use. MeasureFont comes last: it needs the viewport and the
// cursor's starting top row, and it sets the scroll ranges.
QibList::QibList(QibFrame& frame, ShellState& state) : frame_(frame), state_(state) {
  formatDialogs_.state = &state_.format;
  formatDialogs_.folders = &state_.folders;
  formatDialogs_.beep = [] { BeepIfEnabled(); };
  InstallFormatEditor(state_.outputHooks, formatDialogs_, [this] { return MakeFormatEditorContext(); });
  setObjectName(QStringLiteral("QibList"));
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent fills the whole update rectangle with the background first, so Qt need not clear
  // the viewport before each paint.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::StyledPanel);
  // Drops on this list arrive as events on the viewport, which is why drops are accepted there.
  viewport()->setAcceptDrops(true);  // drops reach a scroll area through its viewport
  // Rows are numbered from 1, so the first visible row starts at 1.
  state_.cursor.topRow = 1;
  state_.cursor.horizontalPos = 0;
  MeasureFont();
}

// The drag guard timer is stopped with the same viewport handle it was started on, so its callback
// cannot fire after the list is gone.
QibList::~QibList() { StopTimer(dragTimer_, ToWindowHandle(viewport())); }

// The handle is the frame's, not the list's, so messages and dialogs opened with handle() belong
// to the frame window.
WindowHandle QibList::handle() { return ToWindowHandle(&frame_); }

int QibList::rowCount() const { return state_.rowCount(); }
const ListCursor& QibList::cursor() const { return state_.cursor; }

// The font is set on the viewport because paintEvent takes its font from there. The layout is
// computed from that font's measures and the list capacity, the line height is copied to the shell
// state, and the scroll ranges are reset for the new line height.
void QibList::MeasureFont() {
  const QFont font = MakeDisplayFont(state_.displayFont);
  viewport()->setFont(font);
  state_.view.screenWidth = GetScreenSize().width;
  ComputeListLayout(state_.view, state_.cursor, MeasureListFont(font, state_), state_.db.list.capacity);
  state_.lineHeight = state_.cursor.lineHeight;
  ResetListScrollRange();
}

// ---- ranges and scrolling ------------------------------------------------------------

void QibList::ResetListScrollRange() {
  // The cursor keeps 16-bit sizes, so a larger viewport is recorded as 32767; a width of 40000
  // pixels is stored as 32767.
  ListCursor& c = state_.cursor;
  c.clientWidth = static_cast<int16_t>(std::min(32767, viewport()->width()));
  c.clientHeight = static_cast<int16_t>(std::min(32767, viewport()->height()));
  UpdateScrollRanges(c, rowCount());
  SyncScrollBars();
  viewport()->update();
}

// The setValue calls make Qt call scrollContentsBy. syncing_ makes that call return at once, so
// cursor values pushed into the bars are not read back as a user scroll. The vertical range starts
// at 1 because topRow does; with verticalMax 0 it is 1 to 1.
void QibList::SyncScrollBars() {
  const ListCursor& c = state_.cursor;
  syncing_ = true;
  verticalScrollBar()->setRange(1, std::max<int>(1, c.verticalMax));
  verticalScrollBar()->setPageStep(std::max(1, VisibleLines(c)));
  verticalScrollBar()->setValue(c.topRow);
  horizontalScrollBar()->setRange(0, c.horizontalMax);
  horizontalScrollBar()->setPageStep(kHorizontalPage);
  horizontalScrollBar()->setValue(c.horizontalPos);
  syncing_ = false;
}

// Qt calls this when a scroll bar value changes. The pixel deltas are ignored, and the bar values
// are turned into line and character moves. For example, with topRow 7 and the bar at 10,
// ScrollLines(3) runs.
void QibList::scrollContentsBy(int, int) {
  if (syncing_) return;
  ListCursor& c = state_.cursor;
  const int top = verticalScrollBar()->value();
  if (top != c.topRow) ScrollLines(top - c.topRow);
  const int h = horizontalScrollBar()->value();
  if (h != c.horizontalPos) HorizontalScroll(ScrollCode::kThumb, h);
}

// The amount is clamped against the cursor's range. The bars are synced even when nothing moves,
// so a bar dragged past the range snaps back to topRow.
void QibList::ScrollLines(int amount) {
  ListCursor& c = state_.cursor;
  amount = ClampVerticalAmount(c, amount);
  if (amount != 0) c.topRow = static_cast<int16_t>(c.topRow + amount);
  SyncScrollBars();
  viewport()->update();
}

void QibList::VerticalScroll(ScrollCode code, int value) {
  ScrollLines(VerticalScrollAmount(state_.cursor, code, value));
}

// The amount comes from HorizontalScrollAmount for the given code and value and is added to
// horizontalPos; the bars and the viewport follow.
void QibList::HorizontalScroll(ScrollCode code, int value) {
  ListCursor& c = state_.cursor;
  int amount = HorizontalScrollAmount(c, code, value);
  c.horizontalPos = static_cast<int16_t>(c.horizontalPos + amount);
  SyncScrollBars();
  viewport()->update();
}

// Called after the row count or order changes, so the scroll range matches the new count before
// the list is painted.
void QibList::RepaintList() {
  ResetListScrollRange();
  viewport()->update();
}

// Record number 0 in the cached list-row buffer marks it stale. Code that compares that buffer's
// number with a real record number, as StoreReceivedRecord does, then reads the record afresh. It
// is called after every change to records or to the order.
void QibList::ForgetRowBuffer() { state_.db.buffers->listRow.recordNumber = 0; }

void QibList::InvalidateRow(int row, bool) {
  const ListCursor& c = state_.cursor;
  // For example, with topRow 5, row 8 and a line height of 16, the strip starts at y 48. Rows
  // above the top give a negative y, and the update region is clipped to the viewport.
  const int y = (row - c.topRow) * c.lineHeight;
  viewport()->update(QRect(0, y, viewport()->width(), c.lineHeight));
}

// ---- the current row ----------------------------------------------------------------------

void QibList::SetCurrentRow(int row, int mode) {
  // On an empty list the row becomes 0; otherwise it is kept within 1 to rowCount().
  row = std::clamp(row, rowCount() > 0 ? 1 : 0, rowCount());
  ListCursor& c = state_.cursor;
  // With kRowNotify the frame is asked to save the record window's edits before the row changes,
  // and the record window is told the new row afterwards. kRowSilent does neither.
  if (mode == kRowNotify) frame_.RequestRecordSave();
  if (mode == kRowScroll) {
    // The scroll amount is computed while the cursor still has its old current row, and only then
    // is the row changed and the list scrolled.
    const int amount = VerticalScrollAmount(c, ScrollCode::kGoToRow, row);
    c.currentRow = static_cast<int16_t>(row);
    ScrollLines(amount);
  } else {
    c.currentRow = static_cast<int16_t>(row);
  }
  // A new current row makes the cached row record stale.
  ForgetRowBuffer();
  if (mode == kRowNotify) frame_.NotifyRecordWindowRow(row);
  NotifyMoveTarget(row);
  viewport()->update();
  RefreshStatusBar();
}


void QibList::GoToRow(int row) {
  row = std::clamp(row, rowCount() > 0 ? 1 : 0, rowCount());
  // The amount is taken before SetCurrentRow, which in kRowNotify mode changes the row but does
  // not scroll. The scroll is applied afterwards, so the record window is notified first and the
  // list then brings the row into view.
  const int amount = VerticalScrollAmount(state_.cursor, ScrollCode::kGoToRow, row);
  SetCurrentRow(row, kRowNotify);
  ScrollLines(amount);
}

// When the current row is visible, it steps one row and scrolls only if TestRowVisibility asks for
// it. When it is out of view, the cursor jumps into view instead of stepping: to the last visible
// row going down, or to the top row going up. For example, with topRow 20, ten visible lines and
// current row 3, Down makes row 29 current (or the last row if fewer).
void QibList::LineMove(int direction, bool fromKeyboard, bool shiftExtension) {
  ListCursor& c = state_.cursor;
  const int rows = rowCount();
  if (rows == 0) return;
  const int test = TestRowVisibility(c, c.currentRow, direction);
  // Keyboard moves save and notify the record window. MoveListCursor moves silently.
  const int mode = fromKeyboard ? kRowNotify : kRowSilent;
  if (test & kRowVisible) {
    // Shift with the arrow keys selects (or deselects) the row it leaves.
    if (shiftExtension && c.currentRow >= 1 && c.currentRow <= rows) {
      ToggleRecordSelection(state_.db.list, c.currentRow);
      SetSelectedCount(state_.db.list, state_.selection.view, state_.db.list.selectedCount);
      InvalidateRow(c.currentRow, true);
    }
    // At the ends the row stays put: Down on the last row and Up on row 1 set the same row again.
    const int next = direction > 0 ? std::min(c.currentRow + 1, rows) : std::max(c.currentRow - 1, 1);
    SetCurrentRow(next, mode);
    if (test & kRowMustScroll) ScrollLines(direction);
  } else if (direction > 0) {
    SetCurrentRow(std::min(c.topRow + VisibleLines(c) - 1, rows), mode);
  } else {
    SetCurrentRow(c.topRow, mode);
  }
}

// Both commands move silently through LineMove while the current row is visible. When it is out of
// view, they step exactly one row with kRowScroll, which scrolls to it, unlike LineMove, which
// jumps into view. Forward does nothing on the last row, and backward nothing on row 1.
void QibList::MoveListCursor(int command) {
  ListCursor& c = state_.cursor;
  const bool visible = (TestRowVisibility(c, c.currentRow, 0) & kRowVisible) != 0;
  if (command == kCmdBackward) {
    if (visible) {
      LineMove(-1, false, false);
    } else if (c.currentRow > 1) {
      SetCurrentRow(c.currentRow - 1, kRowScroll);
    }
  } else if (command == kCmdForward) {
    if (c.currentRow >= rowCount()) return;
    if (visible) {
      LineMove(+1, false, false);
    } else {
      SetCurrentRow(c.currentRow + 1, kRowScroll);
    }
  }
}

// A point below the last row gives no row: -1 is returned and the current row stays. Otherwise the
// row becomes current with notification, and repaint draws it at once rather than queueing the
// paint, so it shows before the menu or drag that follows.
int QibList::HitRow(const QPoint& point) {
  const int row = RowAtY(state_.cursor, point.y(), rowCount());
  if (row < 1) return -1;
  SetCurrentRow(row, kRowNotify);
  viewport()->repaint();
  return row;
}

// ---- painting ------------------------------------------------------------------------------

QColor QibList::NumberColor() const {
  // The numbers are drawn in the id colour when rows are numbered by record id, and in the figure
  // colour when they are numbered by position.
  return ColorFromRgbValue(IsListNumberingById(state_.view) ? state_.colors.id : state_.colors.figure);
}

void QibList::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  ShellState& s = state_;
  ListCursor& c = s.cursor;
  const QFont font = viewport()->font();
  // The layout is recomputed on every paint from the viewport's font, so column positions and the
  // line height always match what is drawn.
  ComputeListLayout(s.view, c, MeasureListFont(font, s), s.db.list.capacity);
  const QColor background = ColorFromRgbValue(s.colors.background);
  const QColor text = ColorFromRgbValue(s.colors.text);
  // The background (a pattern from the list's top edge, so its rows follow the rows).
  const ListBrushes& brushes = EnsureListBrushes(s);
  // A brush origin of 0,0 anchors a patterned background at the viewport's top, so its pattern
  // repeats in step with the rows.
  p.setBrushOrigin(0, 0);
  p.fillRect(event->rect(), brushes.listBackground);
  // At least 1, so the divisions below never divide by zero.
  const int lh = std::max<int>(1, c.lineHeight);
  // horizontalPos counts characters, and position 1 means no sideways scroll. At 1, x0 is 0; at 3,
  // x0 is minus two character widths.
  const int x0 = (1 - c.horizontalPos) * c.charWidth;
  const QRect update = event->rect();
  // Only rows touching the update rectangle are drawn. For example, with topRow 10, a line height
  // of 16 and an update from y 32 to 79, first is 12 and end is min(15, rowCount()+1), so rows 12
  // to 14 are drawn.
  const int first = std::max(1, c.topRow + update.top() / lh);
  const int end = std::min(c.topRow + update.bottom() / lh + 1, rowCount() + 1);
  const auto& cols = s.view.columns;
  const bool byId = IsListNumberingById(s.view);
  const std::vector<int16_t>& chain = s.db.list.CurrentChain();
  const QFontMetrics fm(font);
  for (int j = first; j < end; ++j) {
    const int y = (j - c.topRow) * lh;
    const int record = s.db.list.order[j];
    // The selection band is drawn only when something is selected and the row's record is in the
    // current selection's chain. It runs from column 1 to the right edge, and its height of lh-1
    // leaves a one-pixel gap between highlighted rows.
    if (s.db.list.selectedCount > 0 && IsInChain(chain, record))
      p.fillRect(QRect(x0 + cols[1].x, y, viewport()->width() + 1 - (x0 + cols[1].x), lh - 1), brushes.selection);
    // The number shown is the record number when numbering by id, otherwise the row position.
    const QString number = QString::number(byId ? record : j);
    const int numberWidth = fm.horizontalAdvance(number);
    // The number is right-aligned so that it ends at column 0's x position.
    const QRect numberRect(x0 + cols[0].x - numberWidth, y, numberWidth, lh);
    // The current row shows its number inverted: the number's box is filled with the number colour
    // and the text is drawn in the background colour.
    if (j == c.currentRow) {
      p.fillRect(numberRect, NumberColor());
      p.setPen(background);
    } else {
      p.setPen(NumberColor());
    }
    p.drawText(numberRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, number);
    p.setPen(text);
    // Slot 0 is the number column drawn above; slots whose kind code is 0 are empty and skipped.
    for (int k = 1; k < kColumnSlotCount; ++k) {
      if (cols[k].kindCode == 0) continue;
      std::u16string cell;
      // When a cell's text cannot be had, the rest of this row's cells are skipped; later rows are
      // still drawn.
      if (!GetListColumnText(s.db, j, cols[k].kindCode, cols[k].maxLength, &s.groups, cell)) break;
      QString shown = ToQString(cell);
      shown.replace(QLatin1Char('\t'), QStringLiteral("    "));
      // Cells stop one character short of their column's width. The UID column loses a further
      // half character and, like year, volume and issue, is right-aligned.
      int right = x0 + cols[k].x + cols[k].width - c.charWidth;
      const int kind = cols[k].kindCode;
      int align = Qt::AlignLeft;
      if (kind == kColumnKindYear || kind == kColumnKindVolume || kind == kColumnKindIssue) align = Qt::AlignRight;
      if (kind == kColumnKindUid) {
        align = Qt::AlignRight;
        right -= c.charWidth / 2;
      }
      const QRect cellRect(x0 + cols[k].x, y, std::max(0, right - (x0 + cols[k].x)), lh);
      // Text too long for the cell is cut at the right with an ellipsis, so it never spills into
      // the next column.
      p.drawText(cellRect, align | Qt::AlignVCenter | Qt::TextSingleLine,
                 fm.elidedText(shown, Qt::ElideRight, cellRect.width()));
    }
  }
}

// The base handler runs first, so the viewport has its new size when the cursor's client size and
// the ranges are recomputed.
void QibList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  ResetListScrollRange();
}

// ---- keys and mouse --------------------------------------------------------------------------

void QibList::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // With Control held, the key's text is mapped first; MapControlKeyToCommand returns 0 when it
  // found a command. When the text yields none, the key code A to Z is tried.
  if (event->modifiers() & Qt::ControlModifier) {
    const QString text = event->text();
    int command = 0;
    if (!text.isEmpty() && MapControlKeyToCommand(text.at(0).unicode(), command) == 0) {
      onCommand(command);
      return;
    }
    if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
      // For example, Control+F passes u'F' to ControlLetterCommand, and a result of 0 means no
      // command, so the key falls through to the switch.
      command = ControlLetterCommand(static_cast<char16_t>(u'A' + event->key() - Qt::Key_A));
      if (command != 0) {
        onCommand(command);
        return;
      }
    }
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter and Space are offered to an open modeless window first; when it takes them, the list
      // does nothing more.
      if (frame_.SendModelessOk()) return;
      onCommand(kCmdCurrentRecord);
      return;
    case Qt::Key_Space:
      if (frame_.SendModelessOk()) return;
      if (rowCount() > 0) ToggleSelectionAt(state_.cursor.currentRow);
      return;
    case Qt::Key_Down:
      LineMove(+1, true, shift);
      return;
    case Qt::Key_Up:
      LineMove(-1, true, shift);
      return;
    case Qt::Key_Insert:
      // Insert adds a record by number, which this list allows only in partial mode; otherwise it
      // beeps.
      if (state_.partialMode()) {
        onCommand(kCmdAddById);
      } else {
        BeepIfEnabled();
      }
      return;
    case Qt::Key_Delete:
      onCommand(kCmdDeleteRecord);
      return;
    case Qt::Key_PageUp:
      VerticalScroll(ScrollCode::kPageUp);
      return;
    case Qt::Key_PageDown:
      VerticalScroll(ScrollCode::kPageDown);
      return;
    case Qt::Key_End:
      VerticalScroll(ScrollCode::kBottom);
      return;
    case Qt::Key_Home:
      VerticalScroll(ScrollCode::kTop);
      return;
    case Qt::Key_Left:
      // Left and Right move a whole sideways page, not one character.
      HorizontalScroll(ScrollCode::kPageUp);
      return;
    case Qt::Key_Right:
      HorizontalScroll(ScrollCode::kPageDown);
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void QibList::mousePressEvent(QMouseEvent* event) {
  setFocus();
  // A right click first makes the clicked row current, then opens the context menu there; the menu
  // is built and popped up on each click.
  if (event->button() == Qt::RightButton) {
    HitRow(event->position().toPoint());
    contextMenuAt(event->globalPosition().toPoint(), true);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  pressPoint_ = event->position().toPoint();
  const int row = HitRow(pressPoint_);
  // dragArmed is 1 only when the press hit a row; mouseMoveEvent checks it before starting a row
  // drag.
  state_.dragArmed = row > 0 ? 1 : -1;
  WindowHandle owner = ToWindowHandle(viewport());
  // The timer's callback stops the timer, so it runs once for kDragGuardMs; while it runs, moves
  // do not drag.
  ToggleTimer(dragTimer_, owner, kDragGuardMs, [this, owner] { StopTimer(dragTimer_, owner); });
  if (row <= 0) return;
  // A plain click only sets the current row; Control toggles the row's selection and Shift extends
  // the selection to it.
  if (event->modifiers() & Qt::ControlModifier) {
    ToggleSelectionAt(row);
  } else if (event->modifiers() & Qt::ShiftModifier) {
    ExtendSelectionTo(row);
  }
}

void QibList::mouseMoveEvent(QMouseEvent* event) {
  // Only moves with the left button held can drag or auto-scroll.
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint point = event->position().toPoint();
  if (!dragging_) {
    // A drag starts once per press: the arming is cleared at once, so a modeless window that
    // blocks this start also blocks later moves of the same press.
    if (IsTimerRunning(dragTimer_) || state_.dragArmed != 1) return;
    state_.dragArmed = -1;
    if (frame_.modeless() != nullptr) return;  // no drag while a modeless window is open
    dragging_ = true;
    viewport()->setCursor(Qt::DragMoveCursor);
  }
  // Only leaving sideways hands the record to another program. Leaving above or below scrolls one
  // line per move event, so the list stops scrolling while the pointer rests.
  const bool outside = point.x() < 0 || point.x() >= viewport()->width();
  // Both transfer callbacks must be installed; without them the pointer can leave sideways and the
  // drag stays a row move.
  if (outside && state_.transferCurrentRecord && state_.receiveRecord) {
    // Out of the list: the record travels to another running Qib.
    dragging_ = false;
    viewport()->unsetCursor();
    StartRecordTransfer();
    return;
  }
  if (point.y() < 0) ScrollLines(-1);
  if (point.y() >= viewport()->height()) ScrollLines(+1);
}

void QibList::StartRecordTransfer() {
  // The drag carries the record's "TransferFile" text, as private data (which
  // only another Qib's list takes) and as plain text. The clipboard is left
  // alone here: the list that takes the drop puts the text there, so a drag
  // released anywhere else changes nothing.
  const std::u16string text = state_.transferCurrentRecord();
  // An empty text means the record could not be turned into transfer text, and nothing is dragged.
  if (text.empty()) return;
  const QString qtext = ToQString(text);
  auto* data = new QMimeData;
  data->setData(kRecordTransferMime, qtext.toUtf8());
  data->setText(qtext);
  // The drag takes ownership of the mime data, and exec runs its own event loop until the drop or
  // cancel, offering copy only.
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction);
}

// Qt sets a drop's source only for drags started in this same application, so a null source means
// the drag comes from another program.
bool QibList::TakesRecordTransfer(const QDropEvent& event) const {
  // A drag of this program's own list is a move of rows, never a transfer.
  return state_.receiveRecord && state_.fileOpen() && event.source() == nullptr &&
         event.mimeData() != nullptr && event.mimeData()->hasFormat(kRecordTransferMime);
}

// A single local file dropped on an existing row while a file is open is a link to add; anything
// else gives an empty string. The row is y divided by the line height plus topRow, so y 40 with a
// line height of 16 and topRow 5 gives row 7.
QString QibList::DraggedLinkFile(const QDropEvent& event) const {
  const QMimeData* data = event.mimeData();
  if (!state_.fileOpen() || data == nullptr || data->hasFormat(kRecordTransferMime) || !data->hasUrls() ||
      data->urls().size() != 1 || !data->urls().first().isLocalFile())
    return {};
  const int lh = std::max<int>(1, state_.cursor.lineHeight);
  const int row = static_cast<int>(event.position().y()) / lh + state_.cursor.topRow;
  if (row < 1 || row > rowCount()) return {};
  return data->urls().first().toLocalFile();
}

void QibList::dragEnterEvent(QDragEnterEvent* event) {
  // The enter event is accepted for either kind of drop this list takes, and ignored otherwise.
  if (TakesRecordTransfer(*event) || !DraggedLinkFile(*event).isEmpty()) event->acceptProposedAction();
}

void QibList::dragMoveEvent(QDragMoveEvent* event) {
  // The test runs on every move because a file is accepted only over an existing row; moving below
  // the last row makes the list refuse it.
  if (TakesRecordTransfer(*event) || !DraggedLinkFile(*event).isEmpty()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void QibList::dropEvent(QDropEvent* event) {
  // The row is fixed at drop time and carried into the queued call, so the link goes to the row
  // under the pointer even if the list scrolls before it runs.
  if (const QString file = DraggedLinkFile(*event); !file.isEmpty()) {
    const int lh = std::max<int>(1, state_.cursor.lineHeight);
    const int row = static_cast<int>(event->position().y()) / lh + state_.cursor.topRow;
    event->acceptProposedAction();
    const std::u16string path = file.toStdU16String();
    QTimer::singleShot(0, this, [this, row, path] { LinkDroppedFile(row, path); });
    return;
  }
  if (!TakesRecordTransfer(*event)) return;
  // The text is decoded from UTF-8, the encoding StartRecordTransfer used for the private format.
  const std::u16string text = QString::fromUtf8(event->mimeData()->data(kRecordTransferMime)).toStdU16String();
  const int lh = std::max<int>(1, state_.cursor.lineHeight);
  // A drop below the last row gives rowCount()+1, meaning after the last row.
  const int row = std::min(static_cast<int>(event->position().y()) / lh + state_.cursor.topRow, rowCount() + 1);
  event->acceptProposedAction();
  // The receipt may ask (the duplicate check) and tell (messages): it runs once
  // the drop has been answered, so the sending program is not held in its drag.
  QTimer::singleShot(0, this, [this, row, text] { ReceiveDroppedRecord(row, text); });
}

void QibList::ReceiveDroppedRecord(int row, const std::u16string& text) {
  // The window is brought forward because the receipt may show dialogs or messages.
  frame_.raise();
  frame_.activateWindow();
  if (!state_.receiveRecord || state_.receiveRecord(row, text) <= 0) return;
  // After a receipt the order is flagged the same way MoveRowTo flags a row moved by hand.
  state_.db.order.sort.listSorted = 1;
  RepaintList();
}

// The file, the row and the record window are checked again here, since they may have changed
// between the drop and this queued call.
void QibList::LinkDroppedFile(int row, const std::u16string& path) {
  ShellState& s = state_;
  frame_.raise();
  frame_.activateWindow();
  if (!s.fileOpen() || row < 1 || row > rowCount()) return;
  // The record window's copy is saved first, so that it never overwrites the link.
  if (RecordWindowBase* record = frame_.recordWindow(); record != nullptr && record->onCommand(kCmdSaveBeforeLink, 0) == 0)
    return;
  // The record is read into a fresh buffer, and a copy is kept as the old text, so
  // SaveRecordIfChanged compares the linked record with what was stored.
  const int number = s.db.list.order[row];
  auto buffer = std::make_unique<RecordBuffer>();
  if (ReadRecord(s.db, *buffer, number) < 0) {
    ShowMessage(handle(), kMsgReadFailed, kMsgKindOk, 0);
    return;
  }
  auto old = std::make_unique<RecordBuffer>(*buffer);
  // The change mark is cleared so that only the changes DropLinkFile makes count as changes.
  buffer->changed = 0;
  if (DropLinkFile(this, s, *buffer, path) != 1) return;
  if (SaveRecordIfChanged(handle(), s.db, *buffer, *old, number, false, 0) != 1) return;
  // After a save the record window reloads the record by number, and the cached list row is
  // forgotten so the list redraws the new text.
  if (RecordWindowBase* record = frame_.recordWindow(); record != nullptr) record->onCommand(kCmdReloadRecord, number);
  ForgetRowBuffer();
  RepaintList();
}

// The import code reads the record from the clipboard, so the text is put there first; a failed
// clipboard write ends the receipt with 0. The row is clamped to 1 through rowCount()+1, the last
// meaning an append. RunRecordDrop reads the text into the scratch buffer and may change
// otherDatabase and set firstNumber.
int QibList::InsertReceivedRecord(int row, const std::u16string& text) {
  ShellState& s = state_;
  if (!s.fileOpen()) return 0;
  frame_.RequestRecordSave();
  row = std::clamp(row, 1, rowCount() + 1);
  // The text is read from the clipboard, where the sending program puts it: the
  // drop brought it along, so it is put there here and is not asked of the other
  // program while the drop is under way.
  ClipboardContent content;
  content.has_text = true;
  content.text = text;
  if (Clipboard().SetContent(handle(), content) != kClipboardOk) {
    ShowMessage(handle(), kMsgClipboardEmpty, kMsgKindOk, 0);
    return 0;
  }
  RecordBuffer& record = s.db.buffers->scratch;
  ClearRecordBuffer(record, 1);
  ImportCommandContext context = MakeImportContext();
  const bool partial = s.partialMode();
  int otherDatabase = partial ? 0 : 1;  // in: the text may come from the open database
  int firstNumber = 0;
  if (RunRecordDrop(context, record, otherDatabase, firstNumber) != 1) return 0;
  // Only in partial mode, when RunRecordDrop leaves otherDatabase at 0, is the record added to the
  // partial list by its number firstNumber. In every other case the scratch record is written as a
  // stored record.
  const int result = partial && otherDatabase == 0 ? ListReceivedRecord(row, firstNumber) : StoreReceivedRecord(row);
  RepaintList();
  return result;
}

// Writes the scratch record as a new record, or over a stored one the duplicate check names. It
// returns 1 on success and 0 when the file is read-only, the check is cancelled, or a read or
// write fails.
int QibList::StoreReceivedRecord(int row) {
  DatabaseState& db = state_.db;
  RecordList& list = db.list;
  RecordBuffer& record = db.buffers->scratch;
  if (db.file.main.mode == kBlockModeReadOnly) {
    ShowFormattedMessage(handle(), kMsgReadOnlyFile, db.file.main.path.c_str(), -1, nullptr, kMsgKindOk);
    return 0;
  }
  // The duplicate check may name a stored record to write over; its old text
  // (in the row buffer) takes its keys out of the index.
  RecordBuffer& old = db.buffers->listRow;
  int over = 0;
  const IndexFile* index = GetDatabaseIndex(db.file.index);
  // The duplicate check runs only when the index carries the verify flag. Its answer is below 0 to
  // cancel, 0 to store as new, or a record number up to recordTotal to write over; anything out of
  // that range stops the receipt.
  if (index != nullptr && (index->indexFlags & kIndexVerify) != 0) {
    const int answer = CheckRecordDuplicate(handle(), db, record, &old, 0, kCheckBeforeStore, 1, 0,
                                            MakeShellDuplicateDialog(state_));
    // The check may have used the list-row buffer as old, so it is marked stale before being
    // reused.
    ForgetRowBuffer();
    if (answer < 0 || answer > list.recordTotal) return 0;
    over = answer;
    // The record written over is read into old only when old does not already hold it, so that
    // old's keys are taken out of the index by UpdateRecordIndexes.
    if (over > 0 && old.recordNumber != over && ReadRecord(db, old, over) < 0) {
      ShowMessage(handle(), kMsgReadFailed, kMsgKindOk, 0);
      return 0;
    }
  }
  const bool isNew = over == 0;
  // Marking every field changed makes the write and the index upkeep treat the whole record as new
  // text.
  record.changed = kAllFieldsChanged;
  BeginIndexUpkeepRun(db);
  // A new record is written as number recordTotal+1; WriteRecord returns the number it used, which
  // becomes the stored number.
  const int written = WriteRecord(handle(), db, record, isNew ? list.recordTotal + 1 : over, 1);
  if (written < 0) {
    ForgetRowBuffer();
    return 0;  // WriteRecord told the user
  }
  const int stored = isNew ? written : over;
  ReportIndexUpkeepFailure(handle(), db, UpdateRecordIndexes(db, record, isNew ? nullptr : &old, stored, 1, isNew));
  record.changed = 0;
  ForgetRowBuffer();
  if (!isNew) {
    // The display order stays; a record window showing that record shows it anew.
    const int current = state_.cursor.currentRow;
    if (current >= 1 && current <= rowCount() && list.order[current] == stored) SetCurrentRow(current, kRowNotify);
    return 1;
  }
  // The new record was listed last; it moves to the drop row.
  const int last = rowCount();
  // The new record is expected last in the list order. For example, dropped on row 3 of 10, it is
  // row 11 here; it becomes current silently and MoveRowTo(3) shifts rows 3 to 10 down one.
  if (last >= 1 && list.order[last] == stored) {
    SetCurrentRow(last, kRowSilent);
    MoveRowTo(row);
  }
  // In partial mode the changed list is written back to the partial file at once.
  if (state_.partialMode()) RewritePartialFile();
  return 1;
}

int QibList::ListReceivedRecord(int row, int recordNumber) {
  DatabaseState& db = state_.db;
  const RecordList& list = db.list;
  // A record already listed has a nonzero position, so it is refused instead of being listed
  // twice.
  if (recordNumber >= 1 && recordNumber < static_cast<int>(list.positions.size()) && list.positions[recordNumber] != 0) {
    ShowMessage(handle(), kMsgRecordAlreadyStored, kMsgKindOk, 0);
    return 0;
  }
  // The last argument is 1 when row names an existing row and 0 when it is one past the end.
  if (InsertRecordIntoList(handle(), db, row, recordNumber, row <= rowCount() ? 1 : 0) < 0) return 0;
  ResetListScrollRange();
  ForgetRowBuffer();
  RewritePartialFile();
  return 1;
}

void QibList::RewritePartialFile() {
  DatabaseState& db = state_.db;
  // The change flag is set before the write and cleared only when WritePartialFile returns 0, so
  // after a failed write the partial file still counts as changed.
  db.file.changeFlags |= kDbPartialChanged;
  if (WritePartialFile(handle(), db, db.file.partial, 1, false) == 0) {
    db.file.changeFlags &= ~kDbPartialChanged;
  } else {
    ShowMessage(handle(), kMsgWriteFailed, kMsgKindOk, 0);
  }
}

void QibList::mouseReleaseEvent(QMouseEvent* event) {
  // Every release disarms the drag; only a drag that actually started goes on to move a row.
  state_.dragArmed = -1;
  if (!dragging_) return;
  dragging_ = false;
  viewport()->unsetCursor();
  const QPoint point = event->position().toPoint();
  // A release outside the viewport moves nothing.
  if (!viewport()->rect().contains(point)) return;  // drops on other windows come with record transfer
  // For example, y 70 with a line height of 16 and topRow 4 gives target 8. A target past the end
  // is held to rowCount()+1, which MoveRowTo treats as the last row.
  const int target = point.y() / std::max<int>(1, state_.cursor.lineHeight) + state_.cursor.topRow;
  if (target > 0 && target != state_.cursor.currentRow) MoveRowTo(std::min(target, rowCount() + 1));
}

void QibList::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  // The clicked row becomes current before the modeless window gets its chance to handle the
  // double click.
  if (HitRow(point) < 0) return;
  if (frame_.SendModelessOk()) return;
  // The number column's right edge, shifted by the sideways scroll in the same way as x0 in
  // paintEvent.
  const int numberEdge = state_.view.columns[0].width + (1 - state_.cursor.horizontalPos) * state_.cursor.charWidth;
  if (point.x() >= numberEdge) {
    onCommand(kCmdCurrentRecord);
  } else {
    ToggleSelectionAt(state_.cursor.currentRow);  // a double-click on the number selects
  }
}

void QibList::wheelEvent(QWheelEvent* event) {
  // Any downward wheel turn, with a negative y delta, scrolls down two lines; any other turn
  // scrolls up two.
  ScrollLines(event->angleDelta().y() < 0 ? kWheelLines : -kWheelLines);
  event->accept();
}

// A new menu is built on each call, and enabling is decided once, from the state at build time.
// When exec is true, the menu pops up without blocking and deletes itself on close. When it is
// false, it is only returned, and the caller must show and free it.
QMenu* QibList::contextMenuAt(const QPoint& globalPoint, bool exec) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("QibListContext"));
  menu->setAttribute(Qt::WA_DeleteOnClose, exec);
  MenuEnableState enable{true, rowCount(), state_.partialMode(), frame_.recordWindowAvailable()};
  for (const MenuItemData& item : ListContextMenu()) {
    if (item.id == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* action = MakeMenuAction(menu, item, [this](int id) { onCommand(id); });
    action->setEnabled(IsMenuItemEnabled(item.id, enable));
    menu->addAction(action);
  }
  if (exec) menu->popup(globalPoint);
  return menu;
}

void QibList::closeEvent(QCloseEvent* event) {
  // Whether the window closes is left to CloseFile; when it refuses, the window stays open.
  if (frame_.CloseFile(true)) {
    event->accept();
  } else {
    event->ignore();
  }
}

// Takes the current row out of the order and puts it back at target, held to the last row. For
// example, moving b from row 2 to row 5 in a,b,c,d,e,f shifts c, d and e up one and gives
// a,c,d,e,b,f. Moving upward shifts the rows in between down instead. Positions are rebuilt, and
// in partial mode the partial file is only flagged as changed, not written.
void QibList::MoveRowTo(int target) {
  RecordList& list = state_.db.list;
  const int rows = rowCount();
  const int from = state_.cursor.currentRow;
  if (from < 1 || from > rows) return;
  const int to = std::min(target, rows);
  const uint16_t record = list.order[from];
  if (to > from) {
    std::move(list.order.begin() + from + 1, list.order.begin() + to + 1, list.order.begin() + from);
  } else {
    std::move_backward(list.order.begin() + to, list.order.begin() + from, list.order.begin() + from + 1);
  }
  list.order[to] = record;
  RebuildListPositions(list);
  state_.db.order.sort.listSorted = 1;
  if (state_.partialMode()) state_.db.file.changeFlags |= kDbPartialChanged;
  SetCurrentRow(to, kRowNotify);
  RepaintList();
}

// ---- commands ---------------------------------------------------------------------------------

int QibList::onCommand(int id, intptr_t arg) {
  // Some commands can close or destroy the list; the guarded pointer lets later steps check that
  // the list still exists before using it.
  QPointer<QibList> self(this);
  QibFrame& frame = frame_;
  int result = 0;
  // Only commands IsCommandWired accepts run, and each of those returns 1, even one that falls to
  // the default branch; any other command returns 0.
  if (IsCommandWired(id, frame.recordWindowAvailable())) {
    switch (id) {
      case kCmdListOpen:
        if (frame.CloseFile(true)) frame.routeCommand(kCmdOpen);
        break;
      case kCmdListRecentFirst:
      case kCmdListRecentFirst + 1:
      case kCmdListRecentFirst + 2:
      case kCmdListRecentLast:
        // A list recent-file entry maps to the entry at the same offset in the frame's range:
        // kCmdListRecentFirst+2 becomes kCmdRecentFirst+2. The open file is closed first, and
        // nothing happens if the close is refused.
        if (frame.CloseFile(true)) frame.routeCommand(id - (kCmdListRecentFirst - kCmdRecentFirst));
        break;
      case kCmdShowMemo:
      case kCmdTitleBar:
      case kCmdFigureColor:
      case kCmdIdColor:
      case kCmdBackground:
      case kCmdSelectColors:
        DisplaySettingsCommand(id);
        break;
      case kCmdListExit:
        frame.RequestRecordSave();
        if (frame.CloseFile(true)) frame.routeCommand(kCmdExit);
        break;
      case kCmdClose:
        CloseCommand();
        break;
      case kCmdOpenPartial:
        OpenPartialCommand();
        break;
      case kCmdSavePartial:
        frame.RequestRecordSave();
        state_.folders.helpContextId = kHelpSavePartialFile;
        SaveAsPartialFile(handle(), state_.db, MakePartialSaveDialogs(handle(), state_.folders.showHelp));
        break;
      case kCmdStartupFile: {
        const int choice = ShowStartupFileDialog(handle(), state_.db.file, state_.folders.showHelp);
        // The startup file is saved only when the dialog made a choice and settings are saved at
        // exit; choice 1 passes 1, and any other choice passes 0.
        if (choice != 0 && state_.saveSettingsAtExit)
          SaveStartupFile(state_.settingsFile(), choice == 1 ? 1 : 0, state_.db.file.main.path,
                          state_.db.file.partial.path, state_.partialMode());
        break;
      }
      case kCmdShowRemark:
      case kCmdShowNote:
      case kCmdShowUid:
      case kCmdSaveRecordScreen:
      case kCmdSetRecordBelow:
        SwitchRecordOption(id);
        break;
      case kCmdListLayouts:
        EditLayoutsCommand();
        break;
      case kCmdListDisplayFont:
        DisplayFontCommand();
        break;
      case kCmdDeleteRecord:
        DeleteRecordCommand();
        break;
      case kCmdDeleteSelected:
        DeleteSelectedCommand();
        break;
      case kCmdRestoreSerial:
      case kCmdRestoreRecord:
        RestoreCommand(id);
        break;
      case kCmdCurrentRecord:
        // An open record window is focused; otherwise one is opened for the current row, but only
        // when the list has rows.
        if (frame.recordWindow() != nullptr) {
          frame.recordWindow()->setFocus();
          frame.recordFrame()->activateWindow();
        } else if (rowCount() >= 1 && frame.OpenRecordFrame()) {
          frame.NotifyRecordWindowRow(state_.cursor.currentRow);
        }
        break;
      case kCmdNewRecord: {
        DatabaseFile& db = state_.db.file;
        if (!state_.fileOpen()) break;
        if (db.main.mode == kBlockModeReadOnly) {
          // The read-only message names the partial file in partial mode, otherwise the main file.
          const std::u16string& path = state_.partialMode() ? db.partial.path : db.main.path;
          ShowFormattedMessage(handle(), kMsgReadOnlyFile, path.c_str(), -1, nullptr, kMsgKindOk);
          break;
        }
        RecordList& list = state_.db.list;
        // When the list is full it is grown up to the file's block limit; if that fails, no record
        // is added.
        if (list.recordTotal >= list.capacity && GrowRecordList(list, db.main.header.maxBlocks) < 0) {
          ShowMessage(handle(), kMsgNoNewRecords, kMsgKindOk, 0);
          break;
        }
        if (frame.recordWindow() == nullptr) {
          // A newly opened record window starts from a cleared edit buffer, and the saved copy
          // matches it, so the window holds no unsaved change.
          ClearRecordBuffer(state_.db.buffers->edit, 1);
          state_.db.buffers->saved = state_.db.buffers->edit;
          frame.OpenRecordFrame();
        }
        if (frame.recordWindow() != nullptr) frame.recordWindow()->onCommand(kCmdNewRecord, 0);
        break;
      }
      case kCmdJump:
        JumpCommand();
        break;
      case kCmdGoToRow:
        GoToRow(static_cast<int>(arg));
        break;
      case kCmdNextLayout:
      case kCmdPreviousLayout:
        CycleListLayout(state_.view, id == kCmdNextLayout ? +1 : -1);
        if (QibClientArea* client = frame.clientArea()) client->RebuildHeadingBar();
        viewport()->update();
        break;
      case kCmdStoredOrder:
        frame.RequestRecordSave();
        if (state_.partialMode()) {
          ShowMessage(handle(), kMsgNotInPartialMode, kMsgKindOk, 0);
        } else if (rowCount() > 1) {
          // The record at the current row, taken as row 1 when there is none, is remembered so the
          // list can return to it by its position after the sort-link dialog reorders the list.
          const int record = state_.db.list.order[std::max<int>(1, state_.cursor.currentRow)];
          ShowSortLinkDialog(handle(), state_.db, MakeSortLinkDialog(handle()));
          ForgetRowBuffer();
          GoToRow(std::max<int>(1, state_.db.list.positions[record]));
        } else {
          BeepIfEnabled();
        }
        break;
      case kCmdSelectionToOrder:
        SelectionToOrderCommand();
        break;
      case kCmdSelect:
      case kCmdCompoundSelect:
      case kCmdRestoreSelection:
      case kCmdInvertSelection:
      case kCmdSelectAll:
      case kCmdCombineSelections:
      case kCmdSelectionDialog:
      case kCmdNextSelection:
      case kCmdClearSelection:
        SelectionCommand(id);
        break;
      case kCmdFieldMove:
      case kCmdBulkWrite:
      case kCmdReplace:
        BulkEditCommand(id);
        break;
      case kCmdMoveRecords:
      case kCmdSelectedToTop:
        MoveCommand(id);
        break;
      case kCmdSort:
      case kCmdClearSort:
        SortCommand(id);
        break;
      case kCmdDuplicateCheck:
        DuplicateCheckCommand();
        break;
      case kCmdSourceReform:
        frame_.RequestRecordSave();
        // The main windows stay disabled while the source reform runs and are enabled again after
        // it.
        frame_.EnableMainWindows(false, true);
        ListSourceReformCommand(state_, this);
        frame_.EnableMainWindows(true, true);
        ForgetRowBuffer();
        RepaintList();
        frame_.NotifyRecordWindowRow(state_.cursor.currentRow);
        break;
      case kCmdPluginAuthors:
      case kCmdPluginSource:
      case kCmdPluginOther:
        frame_.RequestRecordSave();
        if (ListRecordPluginCommand(state_, frame_, this, id) > 0) {
          ForgetRowBuffer();
          RepaintList();
          frame_.NotifyRecordWindowRow(state_.cursor.currentRow);
        }
        break;
      case kCmdImport:
      case kCmdReceiveRecords:
      case kCmdAddById:
        ImportCommand(id);
        break;
      case kCmdAddinImport:
        // The add-in button: an import through the import add-in, when it loads.
        if (LoadListAddin(state_.addins, handle()) == 0) {
          ImportCommand(id);
          if (self) setFocus();
        }
        break;
      case kCmdExport:
      case kCmdSendRecords:
        ExportCommand(id);
        break;
      case kCmdReferenceList:
        ReferenceListCommand();
        break;
      case kCmdMultiFileSearch:
      case kCmdRecordDifference:
        RunInstanceCommand(id, state_, frame_, handle());
        // The instance commands may destroy this list, so it repaints only while it still exists.
        if (self) RepaintList();
        break;
      case kCmdOutputFonts:
        OutputFontsCommand();
        break;
      case kCmdWriteNumber:
      case kCmdNumberFormat:
      case kCmdSelectedNumbers:
        NumberWritingCommand(id, state_.cursor.currentRow);
        break;
      case kCmdPrint:
        PrintCommand();
        break;
      case kCmdInformation:
      case kCmdDatabaseCheck:
      case kCmdIndexRebuild:
        MaintenanceCommand(id);
        break;
      case kCmdListBackup:
        frame.RequestRecordSave();
        RunBackup(this, state_, true);
        break;
      case kCmdLinkOptions:
        EditLinkOptions(this, state_);
        break;
      case kCmdNextFound:
      case kCmdPreviousFound:
      case kCmdSearchResults:
      case kCmdFind:
      case kCmdCompoundFind:
      case kCmdCommitSearch:
      case kCmdCombineSearches:
      case kCmdClearSearches:
      case kCmdSelectedList:
      case kCmdIndexListUp:
        ListSearchCommand(*this, state_, frame, id);
        break;
      case kCmdFormatEditor:
        EditFormatFile(handle(), formatDialogs_);
        break;
      default:
        break;
    }
    result = 1;
  }
  // The main windows are enabled again after every call, whether the command ran or not.
  frame.EnableMainWindows(true, false);
  return result;
}

// After records are added the current row is held in range, with the record window saved and
// notified.
void QibList::AfterRecordsAdded() {
  ResetListScrollRange();
  ForgetRowBuffer();
  SetCurrentRow(std::clamp<int>(state_.cursor.currentRow, rowCount() > 0 ? 1 : 0, rowCount()), kRowNotify);
  RepaintList();
}

ImportCommandContext QibList::MakeImportContext() {
  ShellState& s = state_;
  ImportCommandContext context;
  context.owner = handle();
  context.db = &s.db;
  context.folders = &s.folders;
  context.options = &s.importOptions;
  context.layout = &s.untaggedLayout;
  context.sourceReform = &s.sourceReform;
  context.addin = &s.addins;
  // The context's callbacks capture this, so the context must not outlive the list.
  context.repaintList = [this] { RepaintList(); };
  context.openDownload = MakeDownloadTarget(ProgramFolder(), s.downloadMemory);
  context.openSpecial = MakeReadPluginTarget(ProgramFolder(), s.readPluginMemory, s.format.SplitMarkers);
  return context;
}

void QibList::ImportCommand(int id) {
  ShellState& s = state_;
  frame_.RequestRecordSave();
  ImportCommandContext context = MakeImportContext();
  if (id == kCmdImport || id == kCmdReceiveRecords || id == kCmdAddinImport) {
    // The receive command has its own help topic; the plain and add-in imports share the import
    // topic.
    s.folders.helpContextId = id == kCmdReceiveRecords ? kHelpReceiveCommand : kHelpImportCommand;
    const int written = id == kCmdReceiveRecords ? RunReceiveRecordsCommand(context) : RunImportCommand(context);
    // The main file is flushed only when records were written, but the list is refreshed and its
    // current row held in range in every case.
    if (written > 0) FlushBlockFile(s.db.file.main);
    AfterRecordsAdded();
    return;
  }
  // Insert a record by its number into the partial list.
  if (!s.partialMode()) return;
  int recordNumber = 0;
  // A negative answer cancels. An answer of 1 inserts at the current row (row 1 if there is none),
  // and any other answer appends after the last row.
  const int where = RunInsertRecordByIdCommand(context, recordNumber);
  if (where < 0) return;
  const int row = where == 1 ? std::max<int>(1, s.cursor.currentRow) : rowCount() + 1;
  if (InsertRecordIntoList(handle(), s.db, row, recordNumber, where == 1 ? 1 : 0) < 0) return;
  ResetListScrollRange();
  ForgetRowBuffer();
  RepaintList();
  RewritePartialFile();
}

void QibList::ExportCommand(int id) {
  ShellState& s = state_;
  // Only the full export saves the record window and sets its help topic; sending records does
  // neither.
  if (id == kCmdExport) {
    frame_.RequestRecordSave();
    s.folders.helpContextId = kHelpExportCommand;
  }
  ExportContext context = MakeListExportContext(s, handle());
  context.currentPosition = std::max<int>(1, s.cursor.currentRow);
  // The export code passes the two flags as ints, and any nonzero value counts as true.
  context.enableMainWindows = [this](int main, int frame) { frame_.EnableMainWindows(main != 0, frame != 0); };
  context.editListFormat = [this](WindowHandle owner, OutputFormat& format, std::u16string& title) {
    FormatEditorContext editor = MakeFormatEditorContext();
    return EditListFormat(owner, editor, format, title, false, kListSheetExport) == 1;
  };
  if (id == kCmdExport) {
    FormatTransferContext layout;
    layout.layout = &s.untaggedLayout;
    layout.settingsFile = s.settingsFile();
    layout.beep = [] { BeepIfEnabled(); };
    layout.showHelp = s.folders.showHelp;
    RunExportCommand(context, s.exportState, layout);
  } else {
    RunSendRecordsCommand(context, s.exportState);
  }
}

void QibList::ReferenceListCommand() {
  ShellState& s = state_;
  frame_.RequestRecordSave();
  // The reference list refuses partial mode before setting its help topic.
  if (s.partialMode()) {
    ShowMessage(handle(), kMsgNotInPartialMode, kMsgKindOk, 0);
    return;
  }
  s.folders.helpContextId = kHelpReferenceListCommand;
  MakeListHooks hooks;
  InstallMakeListDialogs(hooks, s.folders.showHelp);
  hooks.repaintList = [this] { RepaintList(); };
  // The current row is remembered and returned to afterwards, provided the list still has that
  // row.
  const int current = s.cursor.currentRow;
  // The RTF font prefixes are rebuilt before the session is pointed at them, so the list uses the
  // current font settings.
  BuildRtfFontPrefixes(s.rtfFonts, 0, s.settingsFile());
  s.makeListSession.rtfFonts = &s.rtfFonts;
  MakeCitationList(handle(), s.db, s.format, s.folders, s.outputHooks, hooks, s.makeListSession);
  ForgetRowBuffer();
  if (current >= 1 && current <= rowCount()) GoToRow(current);
  RepaintList();
}

void QibList::OutputFontsCommand() {
  ShellState& s = state_;
  frame_.RequestRecordSave();
  MakeListHooks hooks;
  InstallMakeListDialogs(hooks, s.folders.showHelp);
  // The file dialog that starts the command opens the page of the output-font
  // choice, the command's own.
  s.folders.helpContextId = kHelpSetOutputFont;
  SetOutputFontFromRtf(handle(), s.folders, hooks.outputFonts, s.makeListSession.fontChoices, s.rtfFonts);
}

void QibList::NumberWritingCommand(int id, int row, WindowHandle owner) {
  ShellState& s = state_;
  // With no owner given, the list's own handle owns the dialogs.
  if (owner == nullptr) owner = handle();
  if (id == kCmdNumberFormat) {
    const WriteNumberModeDialog dialog = [&s](WindowHandle over, WriteNumberModeData& data) {
      return RunSetWriteNumberModeDialog(over, data, [] { BeepIfEnabled(); }, s.folders.showHelp);
    };
    ChooseWriteNumberMode(owner, s.settingsFile(), s.numberWriting, dialog, true);
    // The select-on-write flag changes at once, also when the dialog is cancelled.
    QibClientArea* client = frame_.clientArea();
    SetWriteNumberButtonImage(s.numberWriting.selectOnWrite ? 1 : 0, client ? client->toolbar() : nullptr,
                              RecordToolbarOf(frame_.recordFrame()));
    return;
  }
  frame_.RequestRecordSave();
  if (id == kCmdSelectedNumbers) {
    WriteSelectedRecordNumbers(owner, s.settingsFile(), s.db, s.db.buffers->scratch);
    return;
  }
  // The number is written only for a row in range. The row is then selected, and when
  // SelectRecordAtPosition returns 1 the selected count, the row and the record window are
  // updated.
  if (row >= 1 && row <= rowCount() &&
      WriteRecordNumber(owner, s.settingsFile(), s.db, s.db.buffers->scratch, nullptr, row, s.numberWriting) == 1 &&
      SelectRecordAtPosition(s.db.list, row) == 1) {
    // With select-on-write the record written is selected; one selected already stays so.
    SetSelectedCount(s.db.list, s.selection.view, s.db.list.selectedCount);
    InvalidateRow(row, true);
    frame_.NotifyRecordWindowRow(s.cursor.currentRow);
  }
}

void QibList::PrintCommand() {
  ShellState& s = state_;
  frame_.RequestRecordSave();
  s.folders.helpContextId = kHelpPrint;
  // printFont reads the output font settings when it is called, so a font chosen in the dialog is
  // picked up by calling it again.
  auto printFont = [&s] {
    PrintFont font;
    font.face = s.outputFont.faceName;
    font.pointSize = s.outputPoint;
    font.weight = s.outputFont.weight;
    font.italic = s.outputFont.italic;
    font.underline = s.outputFont.underline;
    return font;
  };
  PrintContext context;
  context.owner = handle();
  context.database = &s.db;
  context.record = &s.db.buffers->scratch;
  context.formats = &s.format;
  context.groups = &s.groups;
  context.outputHooks = &s.outputHooks;
  context.settingsFile = s.settingsFile();
  context.currentPosition = s.cursor.currentRow;
  context.font = printFont();
  context.enableMainWindows = [this](bool enable) { frame_.EnableMainWindows(enable, false); };
  context.waitCursor = [](bool busy) {
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  };
  // The dialog captures context by reference; PrintRecords runs it while context is still alive in
  // this method.
  context.dialog = [this, &s, &context, printFont](WindowHandle owner, PrintDialogData& data) {
    data.editFormat = [this](WindowHandle o, OutputFormat& format, std::u16string& title) {
      FormatEditorContext editor = MakeFormatEditorContext();
      return EditListFormat(o, editor, format, title, false, kListSheetPrint) == 1;
    };
    // The font button measures for the default printer.
    data.chooseFont = [&s, &context, printFont](WindowHandle o) {
      // The font button measures for the default printer; when none opens, it beeps and keeps the
      // font. A chosen font replaces context.font.
      std::unique_ptr<PrintDevice> printer = OpenPrinter(o, false);
      if (printer == nullptr) {
        BeepIfEnabled();
        return;
      }
      if (ChooseOutputFont(ToQWidget(o), s, printer->DotsPerInchY()) > 0) context.font = printFont();
    };
    return RunPrintDialog(owner, data, s.folders.showHelp);
  };
  PrintRecords(context, s.print);
}

void QibList::MaintenanceCommand(int id) {
  ShellState& s = state_;
  // File information only reads, so it neither saves the record window nor refreshes the list.
  if (id == kCmdInformation) {
    FileInformationCommand(handle(), s.db, s.folders.showHelp);
    return;
  }
  frame_.RequestRecordSave();
  if (id == kCmdDatabaseCheck) {
    // Message 199 covers the remembered searches too: one whose hits have left
    // the list still counts, and OK forgets them as opening a partial file does,
    // so that no search outlives its marks.
    DatabaseCheckHooks hooks;
    hooks.searchesExist = [&s] { return GetSearchCount(s.search.memory) > 0; };
    hooks.clearSearches = [&s] { ResetSearchTools(s, s.db.fileGeneration); };
    DatabaseCheckCommand(handle(), s.db, std::move(hooks));
    RefreshStatusBar();  // the selected count and the open guide follow
  } else {
    ReorganizeIndexCommand(handle(), s.db, s.maintenance);
  }
  ForgetRowBuffer();
  ResetListScrollRange();
  // The current row is held within the new row count after the maintenance run. For example, row
  // 50 in a list now 40 rows long becomes row 40, and an empty list gives 0.
  GoToRow(std::max<int>(std::min<int>(s.cursor.currentRow, rowCount()), rowCount() > 0 ? 1 : 0));
  RepaintList();
}

void QibList::CloseCommand() {
  ShellState& s = state_;
  RecordList& list = s.db.list;
  const int current = s.cursor.currentRow;
  // The current record's number is noted before the close, so it can be found again in the rebuilt
  // list.
  const int record = current >= 1 && current <= rowCount() ? list.order[current] : 0;
  const int result = CloseDatabase(handle(), s.db, kCloseAskFirst);
  // A negative result cancels. A result of 0 means the database closed, and the frame then closes
  // its file without asking again.
  if (result < 0) return;
  if (result == 0) {
    frame_.CloseFile(false);
    return;
  }
  // A partial file was left: the list shows the whole database again and the
  // record that was current stays current, at its place in the rebuilt list.
  s.db.openState = kOpenDatabase;
  // Leaving the partial file clears the selection, the marks and the searches, since they
  // described the partial list.
  list.selectedCount = 0;
  std::fill(list.marks.begin(), list.marks.end(), uint16_t{0});
  ClearSelectionRecords(list);
  ResetSearchTools(s, s.db.fileGeneration);
  RebuildListPositions(list);
  // When the record is not in the rebuilt list, row 1 becomes current.
  const int row = record > 0 && record < static_cast<int>(list.positions.size()) ? list.positions[record] : 0;
  frame_.UpdateTitleBar();
  ListRebuilt(row > 0 ? row : 1);
}

// The cached row is forgotten and the ranges reset before GoToRow, so the row is checked against
// the new row count.
void QibList::ListRebuilt(int currentRow) {
  ForgetRowBuffer();
  ResetListScrollRange();
  GoToRow(currentRow);
  RepaintList();
}

void QibList::OpenPartialCommand() {
  ShellState& s = state_;
  DatabaseFile& db = s.db.file;
  const std::u16string previous = db.partial.path;
  // ChoosePartialFile leaves the chosen path in db.partial.path. The previous path is put back at
  // once, and the chosen one is used only once a file is actually opened.
  const int choice = ChoosePartialFile(handle(), s.db, true, MakePartialFileChooser(handle()));
  const std::u16string chosen = db.partial.path;
  SetBlockFilePath(db.partial, previous);  // the chosen file counts only once it is opened
  // The select choice loads the file's records as a selection into the current list without
  // changing the mode.
  if (choice == kPartialChooseSelect) {
    BlockFile file;
    SetBlockFilePath(file, chosen);
    LoadPartialRecords(handle(), s.db, file, kPartialLoadSelect);
    RepaintList();
    return;
  }
  if (choice != kPartialChooseOpen) return;
  if (ShowFormattedMessage(handle(), kMsgOpenPartialFile, chosen.c_str(), -1, nullptr, kMsgKindOkCancel) != kIdOk)
    return;
  // When a partial file is already open it is closed first, and the open stops unless
  // CloseDatabase returns 1.
  if (s.partialMode()) {
    frame_.RequestRecordSave();
    int left = CloseDatabase(handle(), s.db, kCloseAskPartial);
    if (left != 1) return;
  }
  SetBlockFilePath(db.partial, chosen);
  const int count = LoadPartialRecords(handle(), s.db, db.partial, kPartialLoadList);
  // A partial file that loads no records leaves partial mode and lists the whole database instead.
  if (count > 0) {
    s.db.openState = kOpenPartial;
    db.stateFlags |= kDbPartialMode;
  } else {
    s.db.openState = kOpenDatabase;
    db.stateFlags &= ~kDbPartialMode;
    ListWholeDatabase(handle(), s.db);
  }
  RecordList& list = s.db.list;
  list.selectedCount = 0;
  std::fill(list.marks.begin(), list.marks.end(), uint16_t{0});
  ClearSelectionRecords(list);
  ResetSearchTools(s, s.db.fileGeneration);
  s.cursor.topRow = 1;
  frame_.UpdateTitleBar();
  ListRebuilt(1);
}

void QibList::DeleteRecordCommand() {
  ShellState& s = state_;
  // At least one record must remain, so a list with fewer than two rows refuses the delete.
  if (rowCount() < 2) {
    ShowMessage(handle(), kMsgCannotDeleteAll, kMsgKindOk, 0);
    return;
  }
  if (ShowMessage(handle(), kMsgDeleteCurrentRecord, kMsgKindOkCancel, 0) != kIdOk) return;
  s.db.buffers->scratch = s.db.buffers->edit;
  const int current = s.cursor.currentRow;
  // A nonzero result from DeleteRecord means nothing was deleted, and the list is left as it was.
  if (DeleteRecord(handle(), s.db, current) != 0) return;
  FlushBlockFile(s.db.file.main);
  ResetListScrollRange();
  ForgetRowBuffer();
  // The current row is held within the shorter list: deleting row 10 of 10 makes row 9 current.
  SetCurrentRow(std::min(current, rowCount()), kRowNotify);
  // The edit buffer no longer counts as changed after the delete.
  s.db.buffers->edit.changed = 0;
  RepaintList();
}

void QibList::DeleteSelectedCommand() {
  ShellState& s = state_;
  const int selected = s.db.list.selectedCount;
  if (selected == 0) {
    ShowMessage(handle(), kMsgNoSelectedRecords, kMsgKindOk, 0);
    return;
  }
  // Deleting every listed record is refused, as is deleting from a list of fewer than two rows.
  if (selected >= rowCount() || rowCount() < 2) {
    ShowMessage(handle(), kMsgCannotDeleteAll, kMsgKindOk, 0);
    return;
  }
  frame_.RequestRecordSave();
  if (ShowMessage(handle(), kMsgDeleteSelectedRecords, kMsgKindOkCancel, 0) != kIdOk) return;
  s.db.buffers->scratch = s.db.buffers->edit;
  DeleteSelectedRecords(handle(), s.db);
  FlushBlockFile(s.db.file.main);
  ResetListScrollRange();
  ForgetRowBuffer();
  SetCurrentRow(std::min<int>(s.cursor.currentRow, rowCount()), kRowNotify);
  s.db.buffers->edit.changed = 0;
  RepaintList();
}

void QibList::RestoreCommand(int id) {
  ShellState& s = state_;
  // In partial mode a restore needs removed entries in the list; otherwise it needs free records
  // in the main file's header.
  const bool nothing = s.partialMode() ? s.db.list.removedDepth == 0 : s.db.file.main.header.freeCount == 0;
  if (nothing) {
    ShowMessage(handle(), kMsgNoDeletedRecords, kMsgKindOk, 0);
    return;
  }
  if (id == kCmdRestoreRecord) frame_.RequestRecordSave();
  s.db.buffers->scratch = s.db.buffers->edit;
  const int result = id == kCmdRestoreRecord
                         ? RestoreDeletedRecord(handle(), s.db, std::max<int>(1, s.cursor.currentRow),
                                                MakeRestoreRecordDialog(handle()))
                         : RestoreRecentRecords(handle(), s.db, MakeRestoreSerialDialog(handle()));
  // A nonzero result means nothing was restored, and the list is left untouched.
  if (result != 0) return;
  ResetListScrollRange();
  s.db.buffers->edit.changed = 0;
  SetCurrentRow(s.cursor.currentRow, kRowNotify);
  ForgetRowBuffer();
  FlushBlockFile(s.db.file.main);
  s.db.order.sort.listSorted = 1;
  GoToRow(s.cursor.currentRow);
  RepaintList();
}

void QibList::JumpCommand() {
  const int answer = ShowJumpDialog(frame_, state_, state_.cursor.currentRow);
  // A negative answer is a bad number, 0 a cancelled dialog, and any positive answer a row to go
  // to.
  if (answer < 0) {
    ShowMessage(handle(), kMsgBadNumber, kMsgKindOk, 0);
  } else if (answer > 0) {
    GoToRow(answer);
  }
}

// Rebuilds the current selection's chain in the order the records are listed. For example, if
// record 3 is at row 2 and record 7 at row 5, the chain becomes 3 then 7.
void QibList::SelectionToOrderCommand() {
  ShellState& s = state_;
  RecordList& list = s.db.list;
  if (list.selectedCount == 0) {
    BeepIfEnabled();
    return;
  }
  frame_.RequestRecordSave();
  std::vector<int16_t>& chain = list.CurrentChain();
  // Entry r of a chain is 0 exactly when record r is not selected.
  std::vector<bool> selected(chain.size(), false);
  for (size_t r = 1; r < chain.size(); ++r) selected[r] = chain[r] != 0;
  // The chain is emptied and restarted from the end marker; AppendToChain returns the new tail for
  // the next append.
  std::fill(chain.begin(), chain.end(), int16_t{0});
  chain[0] = kChainEnd;
  int tail = 0;
  int count = 0;
  for (int row = 1; row <= rowCount(); ++row) {
    const int record = list.order[row];
    // Selected records that are not in the list are dropped, and the counts below are taken from
    // what was chained.
    if (record >= static_cast<int>(selected.size()) || !selected[record]) continue;
    tail = AppendToChain(chain, tail, record);
    ++count;
  }
  list.selectedCount = count;
  list.selections[list.currentSelection].count = count;
  // In partial mode the new order only flags the partial file as changed; it is not written here.
  if (s.partialMode()) s.db.file.changeFlags |= kDbPartialChanged;
  RepaintList();
}

void QibList::EditLayoutsCommand() {
  const int result = EditListDisplay(&frame_, state_);
  // The heading bar is rebuilt only when the layout editor reports a change, but layouts are saved
  // whenever settings are saved at exit.
  if (result != 0 && frame_.clientArea() != nullptr) frame_.clientArea()->RebuildHeadingBar();
  if (state_.saveSettingsAtExit) SaveListLayouts(state_.view, state_.settingsFile());
  viewport()->update();
  frame_.update();
}

void QibList::DisplayFontCommand() {
  ShellState& s = state_;
  frame_.RequestRecordSave();
  s.folders.helpContextId = kHelpDisplayFont;
  if (!ChooseDisplayFont(&frame_, s)) return;
  MeasureFont();
  // The brushes follow the new line height at the next paint (a user bitmap
  // whose height does not fit it paints the background colour).
  if (frame_.clientArea() != nullptr) frame_.clientArea()->DisplayFontChanged();
  // The saved record-window screen is dropped, since it was sized for the old font, and the record
  // frame is rebuilt for the new one.
  s.switches.saveRecordScreen = 0;
  if (s.saveSettingsAtExit) SaveRecordWindowOptions(s.settingsFile(), 0, s.switches.setRecordBelow);
  frame_.RebuildRecordFrame();
  RepaintList();
}

void QibList::SwitchRecordOption(int id) {
  ShellState& s = state_;
  DisplaySwitches& sw = s.switches;
  // These two switches only toggle and are saved. The other switches need the record window's
  // edits saved and its frame rebuilt.
  if (id == kCmdSaveRecordScreen || id == kCmdSetRecordBelow) {
    int& value = id == kCmdSaveRecordScreen ? sw.saveRecordScreen : sw.setRecordBelow;
    value = value ? 0 : 1;
    if (s.saveSettingsAtExit) SaveRecordWindowOptions(s.settingsFile(), sw.saveRecordScreen, sw.setRecordBelow);
    return;
  }
  frame_.RequestRecordSave();
  // Any id other than remark or note toggles the UID switch.
  int& value = id == kCmdShowRemark ? sw.showRemark : (id == kCmdShowNote ? sw.showNote : sw.showUid);
  value = value ? 0 : 1;
  frame_.RebuildRecordFrame();
}

}  // namespace qib
