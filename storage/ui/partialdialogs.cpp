// The partial-file chooser (QibGetPartialFile / QibGetPartialFile2 and their
// PRTListUp list) and the dialogs of the partial-file save command.
#include "storage/ui/partialdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "settings/folders.h"
#include "core/messages.h"
#include "platform/filedialog.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {
namespace {


inline constexpr char16_t kChooserTitle[] = u"部分ﾌｧｲﾙを開く";
inline constexpr char16_t kSaveTitle[] = u"部分ﾌｧｲﾙとして保存";
inline constexpr char16_t kSelectCheckText[] = u"部分ﾌｧｲﾙを読み込んで選択する(&S)";
inline constexpr char16_t kSaveSelectionText[] = u"選択されたﾚｺｰﾄﾞを部分ﾌｧｲﾙとして保存する(&S)";
inline constexpr char16_t kSaveUpdateText[] = u"現在の部分ﾌｧｲﾙをﾘｽﾄの順に更新する(&U)";
inline constexpr char16_t kPutOverwriteText[] = u"新規に上書きする(&O)";
inline constexpr char16_t kPutAppendText[] = u"部分ﾌｧｲﾙの後に付け加える(ｱﾍﾟﾝﾄﾞ)(&A)";
inline constexpr char16_t kLetterLabel[] = u"選択ﾚｺｰﾄﾞ:";
inline constexpr char16_t kNameDialogTitle[] = u"部分ﾌｧｲﾙをｵｰﾌﾟﾝする";  // the save dialog for the name
inline constexpr char16_t kPartialDefaultExtension[] = u"prt";
// Used by PRTListUp to size its minimum height so this many lines fit.
constexpr int kChooserVisibleRows = 10;  // rows the chooser's list shows at once

// "選択ﾚｺｰﾄﾞ: A" with the letter in its own static.
void AddLetterRow(QWidget* dialog, QGridLayout* grid, int row, char16_t letter) {
  grid->addWidget(new QLabel(QString::fromUtf16(kLetterLabel), dialog), row, 0);
  // The letter gets its own label carrying kCtlPartialLetter, separate from the caption.
  auto* value = new QLabel(QString(QChar(letter)), dialog);
  SetControlId(value, kCtlPartialLetter);
  grid->addWidget(value, row, 1);
}

QRadioButton* Radio(QWidget* parent, const char16_t* text, int id) {
  auto* radio = new QRadioButton(QString::fromUtf16(text), parent);
  SetControlId(radio, id);
  return radio;
}

}  // namespace

std::u16string PartialFileRowText(const PartialFileEntry& row) {
  // For example, name "a.prt", count 12 and comment "x" give "a.prt (12: x)".
  return FormatMessageText(u"%s (%d: %s)", {row.name, row.count, row.comment});
}

// ---- PRTListUp ----

PRTListUp::PRTListUp(QWidget* parent) : QAbstractScrollArea(parent) {
  SetControlId(this, kCtlPartialList);
  setFocusPolicy(Qt::StrongFocus);
  // The vertical bar is always present, while the horizontal bar appears only when a row is wider
  // than the viewport.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The minimum height fits kChooserVisibleRows lines plus the frame at the top and the bottom.
  setMinimumHeight(LineHeight() * kChooserVisibleRows + 2 * frameWidth());
}

void PRTListUp::SetRows(const QStringList& rows) {
  // New rows put the cursor on the first row and clear the chosen row. The range is recomputed
  // before EnsureCursorVisible, because the scroll bar clamps any value to its range.
  rows_ = rows;
  cursor_ = 0;
  chosen_ = -1;
  UpdateScrollRange();
  EnsureCursorVisible();
  viewport()->update();
}

QString PRTListUp::DisplayedText(int row) const {
  // The cursor row is prefixed with ">" and other rows with a space; value() yields an empty
  // string for a row out of range.
  return (row == cursor_ ? QStringLiteral(">") : QStringLiteral(" ")) + rows_.value(row);
}

// Font height plus 2 pixels, never below 1, so the divisions by it in RowAt and PageRows are safe.
int PRTListUp::LineHeight() const { return std::max(1, fontMetrics().height() + 2); }

// At least 1, so paging always moves and the scroll range stays consistent on a tiny viewport.
int PRTListUp::PageRows() const { return std::max(1, viewport()->height() / LineHeight()); }

void PRTListUp::SetCursorRow(int row) {
  // An empty list has no valid cursor. Otherwise the row is clamped: with 5 rows, -1 becomes 0 and
  // 9 becomes 4.
  if (rows_.isEmpty()) return;
  cursor_ = std::clamp(row, 0, static_cast<int>(rows_.size()) - 1);
  EnsureCursorVisible();
  viewport()->update();
}

void PRTListUp::ToggleChosen(int row) {
  if (row < 0 || row >= rows_.size()) return;
  // Clicking the chosen row again clears it. Only one row is chosen at a time, and -1 means none.
  chosen_ = chosen_ == row ? -1 : row;
  viewport()->update();
}

int PRTListUp::RowAt(const QPoint& point) const {
  // The row is the first visible row plus y over the line height: with lines of 16 pixels and the
  // bar at 3, y 40 gives 3 + 2 = 5. Negative y, or a point below the last row, yields -1.
  int row = verticalScrollBar()->value() + point.y() / LineHeight();
  return point.y() >= 0 && row < rows_.size() ? row : -1;
}

void PRTListUp::UpdateScrollRange() {
  QScrollBar* v = verticalScrollBar();
  // Scrolling caused by code is masked here, so scrollContentsBy does not also move the cursor;
  // the flag is restored at the end.
  followScroll_ = false;
  // With 25 rows and 10 visible lines the range is 0..15; with fewer rows than a page it is 0..0.
  v->setRange(0, std::max(0, static_cast<int>(rows_.size()) - PageRows()));
  v->setPageStep(PageRows());
  v->setSingleStep(1);
  int widest = 0;
  // Widths are measured on the displayed text, marker prefix included.
  for (int i = 0; i < rows_.size(); ++i) widest = std::max(widest, fontMetrics().horizontalAdvance(DisplayedText(i)));
  QScrollBar* h = horizontalScrollBar();
  // The extra 8 pixels cover the 4-pixel left margin used in paintEvent, plus some room on the
  // right.
  h->setRange(0, std::max(0, widest + 8 - viewport()->width()));
  h->setPageStep(viewport()->width());
  h->setSingleStep(fontMetrics().averageCharWidth());
  followScroll_ = true;
}

void PRTListUp::EnsureCursorVisible() {
  QScrollBar* v = verticalScrollBar();
  followScroll_ = false;
  // Scrolls the least amount needed: with 10 visible lines, the bar at 0 and the cursor at 12, the
  // bar moves to 3, so rows 3..12 show.
  if (cursor_ < v->value()) v->setValue(cursor_);
  else if (cursor_ >= v->value() + PageRows()) v->setValue(cursor_ - PageRows() + 1);
  followScroll_ = true;
}

void PRTListUp::scrollContentsBy(int dx, int dy) {
  // dy is the old value minus the new one, so dragging the bar down by 2 gives dy = -2 and the
  // cursor moves 2 rows down, clamped to the list.
  if (followScroll_ && dy != 0 && !rows_.isEmpty()) {
    // A scroll by the user moves the cursor by as many lines.
    cursor_ = std::clamp(cursor_ - dy, 0, static_cast<int>(rows_.size()) - 1);
  }
  (void)dx;
  // Always repaints, because paintEvent reads both scroll bar values directly; dx needs no other
  // handling.
  viewport()->update();
}

void PRTListUp::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int lh = LineHeight();
  const int top = verticalScrollBar()->value();
  // Text shifts left by the horizontal scroll offset, behind a 4-pixel margin.
  const int left = -horizontalScrollBar()->value() + 4;
  const int ascent = fontMetrics().ascent() + 1;
  for (int row = top; row < rows_.size(); ++row) {
    int y = (row - top) * lh;
    // Stops once a row would start below the viewport; a last row that fits only in part is still
    // drawn.
    if (y > viewport()->height()) break;
    painter.drawText(left, y + ascent, DisplayedText(row));
    // The chosen row is framed with a rectangle, while the cursor is shown only by the ">" marker.
    if (row == chosen_) painter.drawRect(1, y, viewport()->width() - 3, lh - 1);
  }
}

void PRTListUp::mousePressEvent(QMouseEvent* event) {
  // A click on empty space is ignored. Otherwise the cursor moves to the clicked row, which is
  // visible already, and its chosen state toggles.
  int row = RowAt(event->position().toPoint());
  if (row < 0) return;
  cursor_ = row;
  ToggleChosen(row);
}

void PRTListUp::mouseDoubleClickEvent(QMouseEvent* event) {
  int row = RowAt(event->position().toPoint());
  if (row < 0) return;
  cursor_ = row;
  // chosen_ is set rather than toggled, so the clicked row ends up chosen whatever the preceding
  // press did; then confirmed closes the dialog as accepted.
  chosen_ = row;
  viewport()->update();
  emit confirmed();
}

void PRTListUp::keyPressEvent(QKeyEvent* event) {
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: emit confirmed(); break;
    case Qt::Key_Escape: emit cancelled(); break;
    case Qt::Key_Space: ToggleChosen(cursor_); break;
    case Qt::Key_Up:
      // With Shift held, the row being left toggles before the cursor moves, which lets the arrow
      // keys choose as they go.
      if (shift) ToggleChosen(cursor_);
      SetCursorRow(cursor_ - 1);
      break;
    case Qt::Key_Down:
      if (shift) ToggleChosen(cursor_);
      SetCursorRow(cursor_ + 1);
      break;
    // Page keys move by one visible page, and SetCursorRow clamps the result to the list.
    case Qt::Key_PageUp: SetCursorRow(cursor_ - PageRows()); break;
    case Qt::Key_PageDown: SetCursorRow(cursor_ + PageRows()); break;
    case Qt::Key_Left: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_W:
      if (event->modifiers() & Qt::ControlModifier) break;  // command 176: nothing to do here
      QAbstractScrollArea::keyPressEvent(event);
      return;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  // Only keys handled above are accepted; the others went to the base class and returned early.
  event->accept();
}

void PRTListUp::wheelEvent(QWheelEvent* event) {
  // One notch is 120 units, so a delta below that yields 0 and is ignored. Wheel up moves the
  // cursor up: one notch at 3 lines per notch gives cursor - 3. The event is always accepted.
  int notches = event->angleDelta().y() / 120;
  if (notches != 0) SetCursorRow(cursor_ - notches * QApplication::wheelScrollLines());
  event->accept();
}

void PRTListUp::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A resize changes the page size, so the range is recomputed and the cursor brought back into
  // view.
  UpdateScrollRange();
  EnsureCursorVisible();
}

// ---- QibGetPartialFile / QibGetPartialFile2 ----

QibGetPartialFileDialog::QibGetPartialFileDialog(QWidget* parent, const std::vector<PartialFileEntry>& rows,
                                                 bool withSelectOption)
    : QibDialogBase(parent, withSelectOption ? QStringLiteral("QibGetPartialFile2") : QStringLiteral("QibGetPartialFile"),
                    QString::fromUtf16(kChooserTitle)) {
  auto* layout = new QVBoxLayout(this);
  list_ = new PRTListUp(this);
  QStringList texts;
  // Each entry becomes one row in the same order, so the row index TakenRow returns is also the
  // index into rows.
  for (const PartialFileEntry& row : rows) texts << ToQString(PartialFileRowText(row));
  list_->SetRows(texts);
  // The list is wide enough for about 60 average characters.
  list_->setMinimumWidth(list_->fontMetrics().averageCharWidth() * 60);
  layout->addWidget(list_);
  // The select box exists only in the QibGetPartialFile2 variant; otherwise select_ stays null and
  // SelectChecked returns false.
  if (withSelectOption) {
    select_ = new QCheckBox(QString::fromUtf16(kSelectCheckText), this);
    SetControlId(select_, kCtlPartialSelect);
    layout->addWidget(select_);
  }
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), false);
  // The list handles Enter and Escape itself, so its signals are what close the dialog from the
  // keyboard.
  connect(list_, &PRTListUp::confirmed, this, &QDialog::accept);
  connect(list_, &PRTListUp::cancelled, this, &QDialog::reject);
  list_->setFocus();
}

int QibGetPartialFileDialog::TakenRow() const {
  // An empty list yields -1. Otherwise the chosen row wins, then the cursor: with the cursor on 4
  // and nothing chosen, the result is 4.
  if (list_->RowCount() == 0) return -1;
  return list_->ChosenRow() >= 0 ? list_->ChosenRow() : list_->CursorRow();
}

bool QibGetPartialFileDialog::SelectChecked() const { return select_ != nullptr && select_->isChecked(); }

// ---- QibSavePartial ----

QibSavePartialDialog::QibSavePartialDialog(QWidget* parent, bool presetUpdate)
    : QibDialogBase(parent, QStringLiteral("QibSavePartial"), QString::fromUtf16(kSaveTitle)) {
  auto* layout = new QVBoxLayout(this);
  QRadioButton* selection = Radio(this, kSaveSelectionText, kCtlSaveSelection);
  update_ = Radio(this, kSaveUpdateText, kCtlSaveUpdate);
  (presetUpdate ? update_ : selection)->setChecked(true);
  layout->addWidget(selection);
  layout->addWidget(update_);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), false);
}

// Returns 2 for updating the current partial file and 1 for saving the selection; the callback
// uses 0 for cancel.
int QibSavePartialDialog::Choice() const { return update_->isChecked() ? 2 : 1; }

// ---- QibPutPartial ----

QibPutPartialDialog::QibPutPartialDialog(QWidget* parent, char16_t selectionLetter)
    : QibDialogBase(parent, QStringLiteral("QibPutPartial"), QString::fromUtf16(kSaveTitle)) {
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  AddLetterRow(this, grid, 0, selectionLetter);
  layout->addLayout(grid);
  overwrite_ = Radio(this, kPutOverwriteText, kCtlPutOverwrite);
  QRadioButton* append = Radio(this, kPutAppendText, kCtlPutAppend);
  // Appending is the preset, so overwriting needs an explicit choice.
  append->setChecked(true);
  layout->addWidget(overwrite_);
  layout->addWidget(append);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), false);
}

// Returns 1 for overwrite and 2 for append, with 0 reserved for cancel by the callback.
int QibPutPartialDialog::Choice() const { return overwrite_->isChecked() ? 1 : 2; }

// ---- QibWritePartial ----

QibWritePartialDialog::QibWritePartialDialog(QWidget* parent, std::u16string_view folder, std::u16string_view name,
                                             char16_t selectionLetter)
    : QibDialogBase(parent, QStringLiteral("QibWritePartial"), QString::fromUtf16(kSaveTitle)) {
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* place = new QLabel(ToQString(folder), this);
  SetControlId(place, kCtlWriteFolder);
  auto* file = new QLabel(ToQString(name), this);
  SetControlId(file, kCtlWriteName);
  // The comment starts empty, and its length is limited like the one in the file information
  // dialog.
  comment_ = new QLineEdit(this);
  comment_->setMaxLength(kCommentMaxLength);
  SetControlId(comment_, kCtlWriteComment);
  grid->addWidget(new QLabel(QStringLiteral("場所:"), this), 0, 0);
  grid->addWidget(place, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("ﾌｧｲﾙ名:"), this), 1, 0);
  grid->addWidget(file, 1, 1);
  AddLetterRow(this, grid, 2, selectionLetter);
  auto* commentLabel = new QLabel(QStringLiteral("ｺﾒﾝﾄ(&C):"), this);
  commentLabel->setBuddy(comment_);
  grid->addWidget(commentLabel, 3, 0);
  grid->addWidget(comment_, 3, 1);
  layout->addLayout(grid);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), false);
  comment_->setFocus();
}

std::u16string QibWritePartialDialog::Comment() const {
  // The text is cut to kCommentMaxLength UTF-16 units; it is read only after the dialog is
  // accepted.
  return comment_->text().left(kCommentMaxLength).toStdU16String();
}

// ---- the engine's callbacks ----

PartialFileChooser MakePartialFileChooser(WindowHandle owner) {
  return [owner](const std::vector<PartialFileEntry>& rows, bool withSelectOption, bool& selectChecked) {
    QibGetPartialFileDialog dialog(ToQWidget(owner), rows, withSelectOption);
    // Cancel returns -1 and leaves selectChecked untouched. On accept TakenRow can still return -1
    // if the list is empty.
    if (dialog.exec() != QDialog::Accepted) return -1;
    selectChecked = dialog.SelectChecked();
    return dialog.TakenRow();
  };
}

PartialSaveDialogs MakePartialSaveDialogs(WindowHandle owner, std::function<void(int topic)> showHelp) {
  PartialSaveDialogs d;
  d.askSaveOrUpdate = [owner](bool presetUpdate) {
    QibSavePartialDialog dialog(ToQWidget(owner), presetUpdate);
    // Returns 0 on cancel, otherwise 1 or 2 from Choice().
    return dialog.exec() == QDialog::Accepted ? dialog.Choice() : 0;
  };
  d.askFileName = [owner, showHelp](std::u16string_view folder) {
    FileDialogRequest request;
    request.owner = owner;
    request.kind = FileDialogKind::kSave;
    request.title = kNameDialogTitle;
    // MakeDialogFilter works on a local copy of kPartialFilter, before it is split into entries.
    std::u16string filter = kPartialFilter;
    MakeDialogFilter(filter);
    request.filters = DialogFilterEntries(filter);
    request.initialFolder = std::u16string(folder);
    request.defaultExtension = kPartialDefaultExtension;
    request.helpContextId = kHelpSavePartial;
    request.onHelp = showHelp;
    FileDialogResult result;
    // Only a return of 1 yields the path; any other result gives an empty string, which tells the
    // caller no name was given.
    return ShowFileDialog(request, result) == 1 ? result.path : std::u16string();
  };
  d.askPutMode = [owner](char16_t letter) {
    QibPutPartialDialog dialog(ToQWidget(owner), letter);
    // Returns 0 on cancel, otherwise 1 for overwrite or 2 for append.
    return dialog.exec() == QDialog::Accepted ? dialog.Choice() : 0;
  };
  d.askComment = [owner](std::u16string_view folder, std::u16string_view name, char16_t letter,
                         std::u16string& comment) {
    QibWritePartialDialog dialog(ToQWidget(owner), folder, name, letter);
    // On cancel the callback returns false and comment keeps its previous value.
    if (dialog.exec() != QDialog::Accepted) return false;
    comment = dialog.Comment();
    return true;
  };
  return d;
}

}  // namespace qib
