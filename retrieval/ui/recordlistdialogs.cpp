// QibListFound and QibListSelected: the records of one remembered search, or of
// the current selection record in the order of selection, in QibListUp.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/messageids.h"
#include "core/messages.h"
#include "core/ui/listboxkeys.h"
#include "platform/beep.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "retrieval/selection.h"
#include "retrieval/ui/linelist.h"
#include "retrieval/ui/searchdialogs.h"
#include "storage/database.h"

namespace qib {
namespace {

inline constexpr char16_t kListFoundTitle[] = u"検索で見つかったﾚｺｰﾄﾞを一覧表示します";
inline constexpr char16_t kListSelectedTitle[] = u"選択されたﾚｺｰﾄﾞを一覧表示します";
inline constexpr char16_t kLinkSwitchText[] = u"ﾘｽﾄ画面、ﾚｺｰﾄﾞ画面を連動して動かす";
constexpr int kHorizontalLimit = 80;  // characters the rows scroll sideways at most
constexpr int kListShownLines = 16;   // lines of QibListUp as laid out

class QibRecordListDialog;
// The one dialog on screen is held here. Because QPointer clears itself when the dialog is
// destroyed, ShowRecordListDialog and InvalidateRecordListDialog both see null once it has closed.
QPointer<QibRecordListDialog>& OpenRecordList() {
  static QPointer<QibRecordListDialog> open;
  return open;
}

// One class serves both commands. A positive search_ shows that remembered search's rows, and 0
// shows the current selection record. Rows are numbered from 1, and the top, current and last row
// live outside the dialog, in the search slot or the SelectionView, so they persist after it
// closes.
class QibRecordListDialog : public QibDialogBase {
 public:
  QibRecordListDialog(const SearchToolHost& host, DatabaseState& database, SearchMemory& memory,
                      RecordListsState& lists, SelectionView& selection, int search)
      : QibDialogBase(host.owner, search > 0 ? QStringLiteral("QibListFound") : QStringLiteral("QibListSelected"),
                      ToQString(search > 0 ? kListFoundTitle : kListSelectedTitle),
                      search > 0 ? kHelpListFound : kHelpListSelected, host.showHelp),
        host_(host),
        database_(database),
        memory_(memory),
        lists_(lists),
        selection_(selection),
        search_(search) {
    // The sort settings are copied here and written back by the destructor, so anything the sort
    // button changes in host_.sortState lasts only while the dialog is open.
    if (host_.sortState != nullptr) keptSort_ = *host_.sortState;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    count_ = new QLabel(this);
    SetControlId(count_, kCtlHitCount);
    if (search_ > 0) {
      numbers_ = new QComboBox(this);
      numbers_->setEditable(true);
      numbers_->setInsertPolicy(QComboBox::NoInsert);
      SetControlId(numbers_, kCtlSearchCount);
      // The combo holds one entry per remembered search, so index n-1 is search n. The index set
      // below assumes search_ lies in 1..request.count, which ShowRecordListDialog checks before
      // it constructs the dialog.
      for (int n = 1; n <= memory_.request.count; ++n) numbers_->addItem(QString::number(n));
      numbers_->setCurrentIndex(search_ - 1);
      description_ = new QLabel(this);
      SetControlId(description_, kCtlSearchText);
      top->addWidget(new QLabel(QStringLiteral("検索番号"), this), 0, 0);
      top->addWidget(numbers_, 0, 1);
      top->addWidget(new QLabel(QStringLiteral("件数"), this), 0, 2);
      top->addWidget(count_, 0, 3);
      top->addWidget(description_, 1, 0, 1, 4);
      QPushButton* all = MakeButton(QStringLiteral("全選択"), kCtlSelectAll);
      top->addWidget(all, 0, 4);
      connect(all, &QPushButton::clicked, this, [this] { SelectAll(); });
      connect(numbers_, &QComboBox::activated, this, [this](int index) { ChooseSearch(index + 1); });
      // A typed number is taken when the edit is left or Enter pressed in it.
      connect(numbers_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Text that is not a number leaves ok false. ChooseSearch(0) then fails its range check
        // and puts the combo back, while an unchanged number does nothing.
        bool ok = false;
        const int n = numbers_->currentText().trimmed().toInt(&ok);
        if (n != search_) ChooseSearch(ok ? n : 0);
      });
    } else {
      letter_ = new QLabel(this);
      SetControlId(letter_, kCtlSelectionLetter);
      top->addWidget(new QLabel(QStringLiteral("選択記録"), this), 0, 0);
      top->addWidget(letter_, 0, 1);
      top->addWidget(new QLabel(QStringLiteral("件数"), this), 0, 2);
      top->addWidget(count_, 0, 3);
      QPushButton* switchButton = MakeButton(QStringLiteral("選択記録切り替え"), kCtlSwitchSelection);
      QPushButton* sort = MakeButton(QStringLiteral("整列"), kCtlSortChain);
      // The switch and sort buttons are enabled only when the host supplies the matching callback,
      // and sorting also needs a sort state.
      switchButton->setEnabled(static_cast<bool>(host_.switchSelectionRecord));
      sort->setEnabled(static_cast<bool>(host_.editSortSettings) && host_.sortState != nullptr);
      top->addWidget(switchButton, 0, 4);
      top->addWidget(sort, 0, 5);
      connect(switchButton, &QPushButton::clicked, this, [this] { SwitchSelection(); });
      connect(sort, &QPushButton::clicked, this, [this] { SortChain(); });
    }
    layout->addLayout(top);
    link_ = new QCheckBox(ToQString(kLinkSwitchText), this);
    SetControlId(link_, kCtlLinkSwitch);
    // The link switch is stored in the shared lists_, so its setting outlives this dialog and is
    // seen by the next one.
    link_->setChecked(lists_.linked);
    connect(link_, &QCheckBox::toggled, this, [this](bool on) { lists_.linked = on; });
    layout->addWidget(link_);
    list_ = new LineList(this, kListShownLines);
    SetControlId(list_, kCtlRecordList);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setMinimumWidth(list_->fontMetrics().averageCharWidth() * 80);
    layout->addWidget(list_, 1);
    // Keys go to a hidden edit, and InstallListBoxKeys turns them into Command ids and ScrollCode
    // moves, so the list never needs focus itself.
    keys_ = AddHiddenKeyEdit(this, layout, kCtlHiddenKeys);
    AddOkCancelRow(layout, ToQString(kOkText), true);

    list_->paintLine = [this](QPainter& p, int line, const QRect& rect) { PaintLine(p, line, rect); };
    // A click on an empty line below the last row falls back to the top row. Ctrl+click also
    // toggles the row's selection, as the space key does.
    list_->clicked = [this](int line, Qt::KeyboardModifiers modifiers) {
      ViewRows v = View();
      const int row = v.topRow + line;
      SetCurrent(row >= 1 && row <= Count() ? row : v.topRow);
      if (modifiers & Qt::ControlModifier) Command(kCtlListSpace);
    };
    list_->doubleClicked = [this](int line, const QPoint& point) {
      const int row = View().topRow + line;
      if (row < 1 || row > Count()) {
        BeepIfEnabled();
        return;
      }
      SetCurrent(row);
      // A double click in the number column toggles the row's selection, and anywhere else it
      // accepts, handing back that row's record position.
      if (point.x() < NumberWidth()) Command(kCtlListSpace);
      else accept();
    };
    list_->rightClicked = [this](int line, const QPoint& global) {
      const int row = View().topRow + line;
      if (row >= 1 && row <= Count()) SetCurrent(row);
      QMenu menu(this);
      menu.setObjectName(QStringLiteral("RecordListPopup"));
      QAction* write = menu.addAction(QStringLiteral("番号書き込み(&W)\tCtrl+W"));
      write->setEnabled(false);
      // popupShown records that the menu was requested. A null global point skips running the menu
      // itself.
      popupShown = true;
      if (!global.isNull()) menu.exec(global);
    };
    // Line offsets are turned into list rows here, and DropRow ignores drags in search mode.
    list_->dragged = [this](int from, int to) { DropRow(View().topRow + from, View().topRow + to); };
    list_->draggedOut = [this](int line) {
      const int row = View().topRow + line;
      if (row < 1 || row > Count() || !host_.dragRecordOut) return;
      const int position = RecordListRowPosition(database_.list, search_, row);
      if (position > 0) host_.dragRecordOut(position);
    };
    // One notch moves the top by one row, and a positive notch scrolls toward row 1.
    list_->wheeled = [this](int notches) { ScrollTo(View().topRow - notches); };
    list_->resized = [this] { Refresh(); };
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
      // syncing_ is true while Refresh writes the bars, so those programmatic changes do not loop
      // back into ScrollTo or a repaint.
      if (!syncing_) ScrollTo(value);
    });
    connect(list_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
      if (syncing_) return;
      horizontal_ = std::clamp(value, 0, kHorizontalLimit);
      list_->Repaint();
    });
    InstallListBoxKeys(keys_, {[this](int command) { Command(command); },
                               [this](ScrollCode code, bool vertical) { Key(code, vertical); }});
    // The dialog is registered before its first Refresh, so any further request sees it as already
    // open.
    OpenRecordList() = this;
    Refresh();
    keys_->setFocus();
  }
  ~QibRecordListDialog() override {
    if (host_.sortState != nullptr) *host_.sortState = keptSort_;
  }

  int search() const { return search_; }
  LineList* list() const { return list_; }
  int horizontal() const { return horizontal_; }
  bool popupShown = false;

  // The list's refresh (301): the labels, the ranges from the view, sideways 0.
  void Refresh() {
    // For example, with 100 rows and 16 visible lines the top is clamped to 1..85 and the current
    // row to 1..100, and a top of 85 gives a last row of 100. With 10 rows the top range collapses
    // to 1 and the last row is 10.
    ViewRows v = View();
    const int count = Count();
    count_->setText(QString::asprintf("%5d", count));
    if (description_ != nullptr) {
      const SearchSlot* slot = GetSearchSlot(memory_, search_);
      description_->setText(slot ? ToQString(slot->description) : QString());
    }
    if (letter_ != nullptr) {
      const RecordList& list = database_.list;
      // This is the letter of the selection record now in use.
      letter_->setText(ToQString(list.selections[list.currentSelection].letter));
    }
    const int lines = list_->VisibleLines();
    // Assigning through v stores the clamped values back into the slot or the SelectionView.
    v.topRow = static_cast<int16_t>(std::clamp<int>(v.topRow, 1, std::max(1, count - lines + 1)));
    v.currentRow = static_cast<int16_t>(std::clamp<int>(v.currentRow, 1, std::max(1, count)));
    v.lastRow = static_cast<int16_t>(std::min(count, v.topRow + lines - 1));
    syncing_ = true;
    QScrollBar* bar = list_->verticalScrollBar();
    bar->setRange(1, std::max(1, count - lines + 1));
    bar->setPageStep(lines);
    // The vertical bar's value is the top row itself, so its range starts at 1.
    bar->setValue(v.topRow);
    QScrollBar* side = list_->horizontalScrollBar();
    side->setRange(0, kHorizontalLimit);
    side->setPageStep(4);
    side->setValue(horizontal_);
    syncing_ = false;
    list_->Repaint();
  }
  void ResetSideways() {
    horizontal_ = 0;
    Refresh();
  }

  void accept() override {
    // A row with no record position gives 0, the same result exec's caller gets on cancel.
    const int position = RecordListRowPosition(database_.list, search_, View().currentRow);
    chosen_ = position > 0 ? position : 0;
    QDialog::accept();
  }
  int chosen() const { return chosen_; }

 private:
  // The rows shown: a search's slot, or the selection engine's view.
  struct ViewRows {
    // The members are references, so assignments through a ViewRows change the stored view
    // directly rather than a snapshot.
    int16_t& topRow;
    int16_t& currentRow;
    int16_t& lastRow;
  };
  ViewRows View() {
    if (search_ > 0) {
      // When the slot for search_ is missing, this falls back to the selection view even in search
      // mode.
      if (SearchSlot* slot = GetSearchSlot(memory_, search_))
        return ViewRows{slot->topRow, slot->currentRow, slot->lastRow};
    }
    return ViewRows{selection_.top, selection_.current, selection_.last};
  }
  int Count() {
    if (search_ == 0) return database_.list.selectedCount;
    const SearchSlot* slot = GetSearchSlot(memory_, search_);
    return slot != nullptr ? slot->hits : 0;
  }
  // The row-number column is five digits plus 8 pixels wide. PaintLine draws numbers 4 pixels
  // short of it and starts the highlight and columns at its edge.
  int NumberWidth() const { return list_->fontMetrics().horizontalAdvance(QStringLiteral("88888")) + 8; }

  void SetCurrent(int row) {
    ViewRows v = View();
    const int count = Count();
    // With no rows there is nothing to make current, so no refresh happens.
    if (count < 1) return;
    row = std::clamp(row, 1, count);
    const bool changed = row != v.currentRow;
    v.currentRow = static_cast<int16_t>(row);
    const int lines = list_->VisibleLines();
    // This scrolls only as far as needed. With the top at 10 and 16 lines, row 30 moves the top to
    // 15.
    if (row < v.topRow) v.topRow = static_cast<int16_t>(row);
    if (row > v.topRow + lines - 1) v.topRow = static_cast<int16_t>(row - lines + 1);
    Refresh();
    // The link switch follows a change of the current row, not a repaint.
    if (changed && lists_.linked && host_.listCommand) {
      const int position = RecordListRowPosition(database_.list, search_, row);
      if (position > 0) host_.listCommand(kToolCmdGoToRow, position);
    }
  }

  void ScrollTo(int top) {
    ViewRows v = View();
    const int count = Count();
    const int lines = list_->VisibleLines();
    const int newTop = std::clamp(top, 1, std::max(1, count - lines + 1));
    // The top is stored before SetCurrent runs, so SetCurrent sees the new window. A current row
    // that would leave the window moves by the same shift, keeping its place on screen: top 1 to
    // 17 with current 5 makes current 21.
    const int shift = newTop - v.topRow;
    v.topRow = static_cast<int16_t>(newTop);
    if (v.currentRow < newTop || v.currentRow > newTop + lines - 1)
      SetCurrent(std::clamp(v.currentRow + shift, 1, std::max(1, count)));
    else
      Refresh();
  }

  void Key(ScrollCode code, bool vertical) {
    if (!vertical) {
      // Sideways keys move one character per line step and four per page, matching the horizontal
      // bar's page step.
      horizontal_ = std::clamp(horizontal_ + (code == ScrollCode::kLineDown ? 1 : code == ScrollCode::kLineUp ? -1
                                                 : code == ScrollCode::kPageDown ? 4 : -4),
                               0, kHorizontalLimit);
      Refresh();
      return;
    }
    ViewRows v = View();
    const int count = Count();
    const int lines = list_->VisibleLines();
    switch (code) {
      case ScrollCode::kLineUp:
        // At either end of the list, line and page keys beep instead of moving.
        if (v.currentRow <= 1) BeepIfEnabled();
        else SetCurrent(v.currentRow - 1);
        break;
      case ScrollCode::kLineDown:
        if (v.currentRow >= count) BeepIfEnabled();
        else SetCurrent(v.currentRow + 1);
        break;
      case ScrollCode::kPageUp:
        if (v.topRow <= 1) BeepIfEnabled();
        else ScrollTo(v.topRow - lines);
        break;
      case ScrollCode::kPageDown:
        if (v.topRow + lines - 1 >= count) BeepIfEnabled();
        else ScrollTo(v.topRow + lines);
        break;
      default: break;
    }
  }

  // Commands come from the hidden key edit, and the space command also comes from Ctrl+click and
  // double clicks.
  void Command(int command) {
    if (command == kCtlOk) {
      accept();
    } else if (command == kCtlCancel) {
      reject();
    } else if (command == kCtlListSpace) {
      ToggleCurrent();
    }
  }

  void ToggleCurrent() {
    ViewRows v = View();
    const int position = RecordListRowPosition(database_.list, search_, v.currentRow);
    if (position < 1) {
      BeepIfEnabled();
      return;
    }
    // In selection mode, toggling removes the record from the selection record after a
    // confirmation. The new count is pushed into the selection view, and removing the last record
    // closes the dialog.
    if (search_ == 0) {
      if (ShowMessage(ToWindowHandle(this), kMsgRemoveFromSelection, kMsgKindOkCancel, 0) != kIdOk) return;
      ToggleRecordSelection(database_.list, position);
      SetSelectedCount(database_.list, selection_, database_.list.selectedCount);
      if (host_.repaintList) host_.repaintList();
      if (database_.list.selectedCount == 0) {
        reject();
        return;
      }
      Refresh();
      return;
    }
    // In search mode the toggle needs no confirmation, and since the rows themselves do not change
    // only the painting is redone.
    ToggleRecordSelection(database_.list, position);
    if (host_.repaintList) host_.repaintList();
    list_->Repaint();
  }

  void SelectAll() {
    // Each press flips selectAll_ and applies it to every row of the search. ChooseSearch resets
    // it, so the first press after a change of search selects.
    selectAll_ = !selectAll_;
    SelectFromSearchResult(database_.list, search_, selectAll_);
    if (host_.repaintList) host_.repaintList();
    list_->Repaint();
  }

  void ChooseSearch(int n) {
    // Any result other than 1 counts as failure, and the combo is put back to the search still
    // shown.
    if (SetCurrentSearchNumber(memory_, n) != 1) {
      ShowMessage(ToWindowHandle(this), kMsgOutOfRange, kMsgKindOk, 0);
      numbers_->setCurrentIndex(search_ - 1);
      numbers_->setEditText(QString::number(search_));
      return;
    }
    search_ = n;
    selectAll_ = false;
    numbers_->setCurrentIndex(n - 1);
    ResetSideways();
  }

  void SwitchSelection() {
    if (!host_.switchSelectionRecord) return;
    host_.switchSelectionRecord();
    // The host swaps the selection record, so the count is read again. An empty record ends the
    // dialog with a message.
    SetSelectedCount(database_.list, selection_, database_.list.selectedCount);
    if (database_.list.selectedCount == 0) {
      ShowMessage(ToWindowHandle(this), kMsgNoSelectedRecords, kMsgKindOk, 0);
      reject();
      return;
    }
    ResetSideways();
  }

  void SortChain() {
    // Fewer than two selected records leave nothing to put in order.
    if (database_.list.selectedCount < 2) {
      ShowMessage(ToWindowHandle(this), kMsgNotSortable, kMsgKindOk, 0);
      return;
    }
    if (!host_.editSortSettings || host_.sortState == nullptr) return;
    if (!host_.editSortSettings(*host_.sortState)) return;
    SortKeyTable table;
    const SortOptions options = host_.sortOptions ? host_.sortOptions() : SortOptions{};
    // The database's scratch buffer serves as working space for the sort.
    SortSelectionChain(ToWindowHandle(this), database_, database_.buffers->scratch, *host_.sortState, table, options);
    if (host_.repaintList) host_.repaintList();
    Refresh();
  }

  void DropRow(int from, int target) {
    // Only the selection record has an order to change. The target may be count+1, which means
    // past the last row, and the moved record's new row becomes current.
    if (search_ != 0) return;
    const int count = Count();
    if (from < 1 || from > count) return;
    target = std::clamp(target, 1, count + 1);
    const int row = MoveSelectionRow(database_.list, from, target);
    if (row > 0) SetCurrent(row);
  }

  void PaintLine(QPainter& p, int line, const QRect& rect) {
    ViewRows v = View();
    const int row = v.topRow + line;
    if (row < 1 || row > Count()) return;
    if (paintedTop_ != v.topRow || line == 0) {
      rows_ = RecordListRowPositions(database_.list, search_, v.topRow, list_->VisibleLines() + 1);
      paintedTop_ = v.topRow;
    }
    // Lines beyond the fetched batch get -1 and draw only their number.
    const int position = line < static_cast<int>(rows_.size()) ? rows_[line] : -1;
    const int numberWidth = NumberWidth();
    // Selected records get a background to the right of the number column, in the host's brush or
    // the palette's midlight.
    if (position > 0 && IsRecordSelected(database_.list.CurrentChain(), database_.list.order[position]))
      p.fillRect(rect.adjusted(numberWidth, 0, 0, 0),
                 host_.selectionBrush ? host_.selectionBrush() : palette().midlight());
    const QRect numberRect(rect.left(), rect.top(), numberWidth - 4, rect.height());
    // The current row's number is drawn in inverted colours.
    if (row == v.currentRow) {
      p.fillRect(numberRect, palette().text());
      p.setPen(palette().base().color());
    } else {
      p.setPen(palette().text().color());
    }
    p.drawText(numberRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(row));
    p.setPen(palette().text().color());
    if (position < 1 || !host_.columns || !host_.columnText) return;
    // Sideways scrolling shifts every column left by horizontal_ average character widths. The
    // clip keeps shifted text out of the number column.
    const int shift = horizontal_ * p.fontMetrics().averageCharWidth();
    const std::vector<std::pair<int, int>> columns = host_.columns();
    p.save();
    p.setClipRect(rect.adjusted(numberWidth, 0, 0, 0));
    for (size_t slot = 0; slot < columns.size(); ++slot) {
      // Columns are (x, width) pairs measured from the number column's edge. Zero-width columns
      // are skipped, and columnText takes slot numbers starting from 1.
      const auto [x, width] = columns[slot];
      if (width <= 0) continue;
      const QString text = ToQString(host_.columnText(position, static_cast<int>(slot) + 1));
      const QRect cell(numberWidth + x - shift, rect.top(), width - 4, rect.height());
      p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs,
                 p.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
    }
    p.restore();
  }

  SearchToolHost host_;
  DatabaseState& database_;
  SearchMemory& memory_;
  RecordListsState& lists_;
  SelectionView& selection_;
  int search_;
  SortState keptSort_;
  QComboBox* numbers_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* letter_ = nullptr;
  QCheckBox* link_ = nullptr;
  LineList* list_ = nullptr;
  QLineEdit* keys_ = nullptr;
  bool selectAll_ = false;
  bool syncing_ = false;
  int horizontal_ = 0;
  int chosen_ = 0;
  // The cache holds record positions starting at row paintedTop_. Its initial -1 forces a fetch on
  // the first paint.
  std::vector<int> rows_;
  int paintedTop_ = -1;
};

}  // namespace

int ShowRecordListDialog(const SearchToolHost& host, DatabaseState& database, SearchMemory& memory,
                         RecordListsState& lists, SelectionView& selection, int search) {
  SearchNumbersHold hold;
  // A second request while a list is open refreshes it when it shows the same search and beeps
  // otherwise. Either way it returns 0 without opening another.
  if (QibRecordListDialog* open = OpenRecordList()) {
    if (open->search() == search) open->Refresh();
    else BeepIfEnabled();
    return 0;
  }
  // Only 0, meaning the selection record, or a remembered search in 1..request.count may open the
  // dialog.
  if (search != 0 && (search < 1 || search > memory.request.count)) {
    ShowMessage(ToWindowHandle(host.owner), kMsgNoSearchYet, kMsgKindOk, 0);
    return 0;
  }
  if (search == 0) {
    if (database.list.selectedCount <= 0) {
      ShowMessage(ToWindowHandle(host.owner), kMsgNoSelectedRecords, kMsgKindOk, 0);
      return 0;
    }
    // The selected count is pushed into the selection view before the dialog reads its rows from
    // it.
    SetSelectedCount(database.list, selection, database.list.selectedCount);
  }
  QibRecordListDialog dialog(host, database, memory, lists, selection, search);
  // The result is the current row's record position on OK, and 0 on cancel or when that row has
  // none.
  if (dialog.exec() != QDialog::Accepted) return 0;
  return dialog.chosen();
}

void InvalidateRecordListDialog() {
  // Other code calls this after records or selections change, and it does nothing when no list is
  // open.
  if (QibRecordListDialog* open = OpenRecordList()) open->list()->Repaint();
}

}  // namespace qib
