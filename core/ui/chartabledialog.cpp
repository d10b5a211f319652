// QibCharTable: pages of the character table, a choice taken by OK or a double-click.
#include "core/ui/chartabledialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/messageids.h"
#include "core/messages.h"
#include "core/ui/dialogids.h"
#include "platform/keymodifiers.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "settings/settings.h"

namespace qib {
namespace {

// Shows one page of run_.table at a time; the current page, each page's selection and the
// rectangle live in the CharTableRun, not in the dialog, so they are still there the next time the
// table opens.
class QibCharTable : public QibDialogBase {
 public:
  QibCharTable(QWidget* parent, CharTableRun& run, const CharTableRequest& request, int storedLeft, int storedTop)
      : QibDialogBase(parent, QStringLiteral("QibCharTable"), ToQString(u"文字ﾃｰﾌﾞﾙ"), kHelpCharTable,
                      request.showHelp),
        run_(run),
        storedLeft_(storedLeft),
        storedTop_(storedTop) {
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    list_ = new QListWidget(this);
    SetControlId(list_, kCtlCharTableList);
    list_->setFont(request.font);
    row->addWidget(list_, 1);
    page_ = MakeButton(QString(), kCtlCharTablePage);
    page_->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    // With a single page the button stays disabled, and TurnPage also returns early for fewer than
    // two pages.
    page_->setEnabled(run_.table.pages.size() > 1);
    row->addWidget(page_, 0, Qt::AlignTop);
    layout->addLayout(row, 1);
    // The row wires OK to accept and Cancel to reject, and adds Help only when showHelp is
    // non-empty.
    QBoxLayout* buttons = AddOkCancelRow(layout, ToQString(u"選択"), static_cast<bool>(request.showHelp));
    (void)buttons;
    connect(page_, &QPushButton::clicked, this, [this] {
      // Shift counts when either Qt's modifier state or IsShiftHeld reports it.
      const bool back = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) || IsShiftHeld();
      TurnPage(back ? -1 : 1);
    });
    // A double-click on a character takes it (watched on the viewport, so that
    // it does not depend on the view's own press tracking).
    list_->viewport()->installEventFilter(this);
    ShowPage();
    // Default size of 16 average characters plus 80 pixels by 14 lines; with a width of 8 and a
    // spacing of 20 that is 208 by 280. A rectangle remembered earlier then replaces it.
    resize(QFontMetrics(request.font).averageCharWidth() * 16 + 80, QFontMetrics(request.font).lineSpacing() * 14);
    if (run_.rect.isValid()) resize(run_.rect.size());
  }

  int CurrentRow() const { return list_->currentRow(); }
  // Remembers the page's selection and the rectangle (OK and Cancel alike).
  void Remember() {
    const int page = run_.table.currentPage;
    // A row is stored only for a page inside 0..kCharTablePages-1 and only when a row is current.
    if (page >= 0 && page < kCharTablePages && list_->currentRow() >= 0) run_.table.selected[page] = list_->currentRow();
    run_.rect = geometry();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
      // A double-click on empty space finds no item and falls through to the base filter.
      if (QListWidgetItem* item = list_->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        list_->setCurrentItem(item);
        accept();
        return true;
      }
    }
    return QibDialogBase::eventFilter(watched, event);
  }
  // The base class centres first. A remembered rectangle then wins, otherwise the stored position
  // is used. A stored left of 0 means centred whatever the top is.
  void showEvent(QShowEvent* event) override {
    QibDialogBase::showEvent(event);  // centres the dialog
    if (run_.rect.isValid()) {
      setGeometry(run_.rect);
    } else if (storedLeft_ != 0) {
      move(storedLeft_, storedTop_);
    }
  }

 private:
  void ShowPage() {
    const auto& pages = run_.table.pages;
    int& page = run_.table.currentPage;
    // A current page outside the pages read, for example after a shorter table was read, falls
    // back to page 0.
    if (page < 0 || page >= static_cast<int>(pages.size())) page = 0;
    list_->clear();
    if (pages.empty()) return;
    for (const std::u16string& choice : pages[static_cast<size_t>(page)]) list_->addItem(ToQString(choice));
    int selected = run_.table.selected[static_cast<size_t>(page)];
    // A stored row beyond this page's items resets to the first one; row 30 on a page of 20
    // becomes 0.
    if (selected < 0 || selected >= list_->count()) selected = 0;
    list_->setCurrentRow(selected);
  }
  void TurnPage(int direction) {
    const int count = static_cast<int>(run_.table.pages.size());
    if (count < 2) return;
    const int page = run_.table.currentPage;
    // The row of the page being left is saved first, so turning back restores it.
    if (list_->currentRow() >= 0) run_.table.selected[static_cast<size_t>(page)] = list_->currentRow();
    // Adding count keeps the sum non-negative: with 5 pages, page 0 and direction -1 give (0 - 1 +
    // 5) % 5 = 4, and page 4 with +1 gives 0.
    run_.table.currentPage = (page + direction + count) % count;
    ShowPage();
  }

  CharTableRun& run_;
  int storedLeft_;
  int storedTop_;
  QListWidget* list_ = nullptr;
  QPushButton* page_ = nullptr;
};

}  // namespace

// Built on the first call and kept until the program ends, so the two-argument ShowCharTable
// always shares this one run.
CharTableRun& ProgramCharTable() {
  static CharTableRun run;
  return run;
}

std::u16string ShowCharTable(QWidget* parent, const CharTableRequest& request) {
  return ShowCharTable(parent, request, ProgramCharTable());
}

std::u16string ShowCharTable(QWidget* parent, const CharTableRequest& request, CharTableRun& run) {
  WindowHandle owner = ToWindowHandle(parent);
  const int pages = ReadCharTable(request.tablePath, run.table);
  if (pages == kCharTableMissing) {
    ShowMessage(owner, kMsgNoCharacterTable, kMsgKindOk, 0);
    return {};
  }
  if (pages == kCharTableNotUnicode) {
    ShowMessage(owner, kMsgNotUnicodeText, kMsgKindOk, 0);
    return {};
  }
  // Any other non-positive result returns empty without a message.
  if (pages <= 0) return {};
  int left = 0, top = 0;
  GetCharTablePosition(request.settingsFile, left, top);
  std::u16string choice;
  QPoint at;
  {
    // The dialog is destroyed at the end of this block, before the position is written.
    QibCharTable dialog(parent, run, request, left, top);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Called after Cancel too, and the position below is saved either way.
    dialog.Remember();
    at = dialog.pos();
    const int page = run.table.currentPage;
    const int row = dialog.CurrentRow();
    // Page and row are checked against the pages read before indexing; after Cancel the choice
    // stays empty.
    if (ok && page >= 0 && page < static_cast<int>(run.table.pages.size()) && row >= 0 &&
        row < static_cast<int>(run.table.pages[static_cast<size_t>(page)].size()))
      choice = run.table.pages[static_cast<size_t>(page)][static_cast<size_t>(row)];
  }
  SaveCharTablePosition(request.settingsFile, at.x(), at.y());
  return choice;
}

}  // namespace qib
