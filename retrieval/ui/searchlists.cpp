// QibFindResult, QibSelectResult and QibCombine: one dialog over the remembered
// searches, listed in FindResultListUp.
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/messageids.h"
#include "core/messages.h"
#include "core/ui/listboxkeys.h"
#include "platform/beep.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "retrieval/ui/linelist.h"
#include "retrieval/ui/searchdialogs.h"

namespace qib {
namespace {

// The three window titles; the constructor picks one with the same form test it uses for the class
// name and the help topic.
inline constexpr char16_t kFindResultTitle[] = u"検索の結果を一覧表示します";
inline constexpr char16_t kSelectResultTitle[] = u"検索の結果見つかったﾚｺｰﾄﾞを選択します";
inline constexpr char16_t kCombineTitle[] = u"検索結果を結合します";

// One dialog serves three forms chosen by `form`: the combine form adds the NOT/OR/AND radios and
// reports `kind`, the other two only the chosen searches. Rows run 1..rows_. top_ is the row on
// the first visible line and cursor_ the focused row; both are 1-based.
class QibSearchListDialog : public QibDialogBase {
 public:
  QibSearchListDialog(const SearchToolHost& host, const SearchMemory& memory, int form, int kind)
      : QibDialogBase(host.owner,
                      form == kSearchListCombine ? QStringLiteral("QibCombine")
                      : form == kSearchListSelect ? QStringLiteral("QibSelectResult")
                                                  : QStringLiteral("QibFindResult"),
                      ToQString(form == kSearchListCombine ? kCombineTitle
                                : form == kSearchListSelect ? kSelectResultTitle
                                                            : kFindResultTitle),
                      form == kSearchListCombine ? kHelpCombine
                      : form == kSearchListSelect ? kHelpSelectResult
                                                  : kHelpFindResult,
                      host.showHelp),
        memory_(memory),
        rows_(memory.request.count),
        kind_(kind) {
    // The choice carries the form it was made in, next to the chosen rows.
    choice_.form = form;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("検索記録数"), this));
    // The count is padded to two places, so 5 searches show as " 5".
    auto* count = new QLabel(QString::asprintf("%2d", rows_), this);
    SetControlId(count, kCtlSearchCount);
    top->addWidget(count);
    top->addStretch();
    layout->addLayout(top);
    list_ = new LineList(this, 6);
    SetControlId(list_, kCtlFindResultList);
    list_->setMinimumWidth(list_->fontMetrics().averageCharWidth() * 50);
    layout->addWidget(list_);
    // Keys go to a hidden edit rather than to the list. InstallListBoxKeys below turns them into
    // commands and scroll codes, which is why the focus is given to keys_ at the end.
    keys_ = AddHiddenKeyEdit(this, layout, kCtlHiddenKeys);
    if (form == kSearchListCombine) {
      auto* radios = new QHBoxLayout;
      // ChooseKind takes the loop index k as the kind and treats radios_[kCombineNot] as the NOT
      // radio, so this order must agree with the kind constants.
      const std::pair<int, const char16_t*> texts[] = {
          {kCtlCombineNot, u"&NOT（反転）"}, {kCtlCombineOr, u"&OR（論理和）"}, {kCtlCombineAnd, u"&AND（論理積）"}};
      for (int k = 0; k < 3; ++k) {
        radios_[k] = new QRadioButton(ToQString(texts[k].second), this);
        SetControlId(radios_[k], texts[k].first);
        radios->addWidget(radios_[k]);
        connect(radios_[k], &QRadioButton::clicked, this, [this, k] { ChooseKind(k); });
      }
      // The kind is clamped so that an out-of-range value still checks a radio; kind 5 checks
      // radios_[2].
      radios_[std::clamp(kind_, 0, 2)]->setChecked(true);
      layout->addLayout(radios);
    }
    AddOkCancelRow(layout, ToQString(kOkText), true);

    list_->paintLine = [this](QPainter& p, int line, const QRect& rect) { PaintLine(p, line, rect); };
    list_->clicked = [this](int line, Qt::KeyboardModifiers) {
      const int row = top_ + line;
      if (row < 1 || row > rows_) return;
      cursor_ = row;
      choice_.Toggle(row);
    };
    // A double-click moves the cursor first, so Ok takes the clicked row.
    list_->doubleClicked = [this](int line, const QPoint&) {
      const int row = top_ + line;
      if (row >= 1 && row <= rows_) {
        cursor_ = row;
        Ok();
      }
    };
    // The wheel scrolls against its notch count: two notches up (positive) move top_ back by two
    // rows.
    list_->wheeled = [this](int notches) { Scroll(-notches); };
    // A resize changes VisibleLines, so the bar's range and page step are set again.
    list_->resized = [this] { SyncScrollBar(); };
    // syncing_ ignores the bar's own changes made by SyncScrollBar. A user drag sets top_ and
    // pulls the cursor into the visible lines.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
      if (syncing_) return;
      top_ = value;
      cursor_ = std::clamp(cursor_, top_, top_ + list_->VisibleLines() - 1);
      list_->Repaint();
    });
    // Only vertical scroll codes reach Key; horizontal ones are dropped.
    InstallListBoxKeys(keys_, {[this](int command) { Command(command); },
                               [this](ScrollCode code, bool vertical) {
                                 if (vertical) Key(code);
                               }});
    SyncScrollBar();
    keys_->setFocus();
  }

  SearchListChoice choice() const { return choice_; }
  int kind() const { return kind_; }
  int cursor() const { return cursor_; }
  LineList* list() const { return list_; }

  // Every accept, including the default button's, goes through Ok, so the cursor row is taken
  // before the dialog closes.
  void accept() override { Ok(); }

 private:
  // With no rows nothing is taken. QDialog::accept is called directly here because this class's
  // accept would call Ok again.
  void Ok() {
    if (rows_ > 0) choice_.TakeCursor(cursor_);
    QDialog::accept();
  }
  // Space toggles the cursor row as a click does.
  void Command(int command) {
    if (command == kCtlOk) Ok();
    else if (command == kCtlCancel) reject();
    else if (command == kCtlListSpace && cursor_ >= 1) {
      choice_.Toggle(cursor_);
      list_->Repaint();
    }
  }
  // With a single remembered search only NOT can apply. Another kind shows kMsgOnlyOneSearch, and
  // the NOT radio is checked again.
  void ChooseKind(int k) {
    if (rows_ == 1 && k != kCombineNot) {
      ShowMessage(ToWindowHandle(this), kMsgOnlyOneSearch, kMsgKindOk, 0);
      k = kCombineNot;
      radios_[kCombineNot]->setChecked(true);
    }
    kind_ = k;
  }
  // Moves the cursor by a line or a page, then scrolls so that it stays visible. With 10 rows, 6
  // visible lines and the cursor on 9, PageDown aims at 15 and is clamped to 10. top_ then becomes
  // 10 - 6 + 1 = 5. Another PageDown from 10 only beeps.
  void Key(ScrollCode code) {
    const int lines = list_->VisibleLines();
    int target = cursor_;
    switch (code) {
      case ScrollCode::kLineUp: target = cursor_ - 1; break;
      case ScrollCode::kLineDown: target = cursor_ + 1; break;
      case ScrollCode::kPageUp: target = cursor_ - lines; break;
      case ScrollCode::kPageDown: target = cursor_ + lines; break;
      default: return;
    }
    // Past either end, the cursor is clamped to it. If the cursor is already on that end, there is
    // a beep and nothing moves.
    if (target < 1 || target > rows_) {
      if (cursor_ == (target < 1 ? 1 : rows_)) {
        BeepIfEnabled();
        return;
      }
      target = std::clamp(target, 1, std::max(rows_, 1));
    }
    cursor_ = target;
    if (cursor_ < top_) top_ = cursor_;
    if (cursor_ >= top_ + lines) top_ = cursor_ - lines + 1;
    SyncScrollBar();
    list_->Repaint();
  }
  // top_ stays within 1..rows_ - VisibleLines + 1, so the last page stays full. With 10 rows and 6
  // lines, top_ is at most 5. The cursor is pulled along to stay visible.
  void Scroll(int lines) {
    top_ = std::clamp(top_ + lines, 1, std::max(1, rows_ - list_->VisibleLines() + 1));
    cursor_ = std::clamp(cursor_, top_, top_ + list_->VisibleLines() - 1);
    SyncScrollBar();
    list_->Repaint();
  }
  // The range matches the limit in Scroll. setRange and setValue can emit valueChanged, which
  // syncing_ keeps from being applied back.
  void SyncScrollBar() {
    syncing_ = true;
    QScrollBar* bar = list_->verticalScrollBar();
    bar->setRange(1, std::max(1, rows_ - list_->VisibleLines() + 1));
    bar->setPageStep(list_->VisibleLines());
    bar->setValue(top_);
    syncing_ = false;
  }
  // Draws row number `row` right-aligned in a column as wide as "88" plus 4 pixels, then
  // "description (hits)". Lines past the searches, or without a slot, stay blank.
  void PaintLine(QPainter& p, int line, const QRect& rect) {
    const int row = top_ + line;
    if (row < 1 || row > rows_) return;
    const SearchSlot* slot = GetSearchSlot(memory_, row);
    if (slot == nullptr) return;
    const QFontMetrics metrics = p.fontMetrics();
    const int numberWidth = metrics.horizontalAdvance(QStringLiteral("88")) + 4;
    // A row is chosen when it is either of the choice's two searches.
    const bool chosen = row == choice_.first || row == choice_.second;
    const QColor highlight = palette().highlight().color();
    if (row == cursor_) {
      p.fillRect(rect, highlight);
      p.setPen(palette().highlightedText().color());
    } else {
      // A chosen row away from the cursor is tinted as well as framed, so that the
      // first of two chosen searches shows as plainly as the one just clicked.
      if (chosen) p.fillRect(rect, QColor(highlight.red(), highlight.green(), highlight.blue(), kChosenTint));
      p.setPen(palette().text().color());
    }
    p.drawText(QRect(rect.left(), rect.top(), numberWidth, rect.height()), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(row));
    p.drawText(rect.adjusted(numberWidth + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1 (%2)").arg(ToQString(slot->description)).arg(slot->hits));
    if (chosen) {
      // The frame of a chosen row, two pixels wide in the colour that stands out
      // on it: the highlight colour, or the inverted text colour on the cursor row.
      QPen frame(row == cursor_ ? palette().highlightedText().color() : highlight, 2);
      frame.setJoinStyle(Qt::MiterJoin);
      p.setPen(frame);
      p.setBrush(Qt::NoBrush);
      // The rectangle is inset so that the two-pixel pen stays inside the line.
      p.drawRect(rect.adjusted(2, 2, -3, -2));
    }
  }
  static constexpr int kChosenTint = 70;  // alpha of the highlight over a chosen row

  // A reference: the SearchMemory passed in must outlive the dialog. rows_ is fixed at
  // construction.
  const SearchMemory& memory_;
  int rows_;
  int kind_;
  SearchListChoice choice_;
  int top_ = 1;
  int cursor_ = 1;
  bool syncing_ = false;
  LineList* list_ = nullptr;
  QLineEdit* keys_ = nullptr;
  QRadioButton* radios_[3] = {};
};

}  // namespace

int ShowSearchResults(const SearchToolHost& host, const SearchMemory& memory, int form) {
  SearchNumbersHold hold;
  if (form != kSearchListSelect && form != kSearchListView) return 0;
  if (memory.request.count <= 0) {
    ShowMessage(ToWindowHandle(host.owner), kMsgNoSearchYet, kMsgKindOk, 0);
    return 0;
  }
  QibSearchListDialog dialog(host, memory, form, kCombineAnd);
  if (dialog.exec() != QDialog::Accepted) return 0;
  // The first chosen search. A negative value is returned as 0, the same as none.
  return std::max(dialog.choice().first, 0);
}

// Captures the host by value and the memory by reference, so the memory must outlive the returned
// function. On cancel, `kind` and `choice` are left as they were.
CombineDialog MakeCombineDialog(const SearchToolHost& host, const SearchMemory& memory) {
  return [host, &memory](int& kind, SearchListChoice& choice) {
    QibSearchListDialog dialog(host, memory, kSearchListCombine, kind);
    if (dialog.exec() != QDialog::Accepted) return false;
    kind = dialog.kind();
    choice = dialog.choice();
    return true;
  };
}

}  // namespace qib
