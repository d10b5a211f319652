// The index keyword picker QibIndexList over QibIndexListUp, and the list-up
// dialogs QibIdxList and QibIdxListupResult.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/ui/listboxkeys.h"
#include "platform/beep.h"
#include "platform/qt/qtext.h"
#include "retrieval/ui/linelist.h"
#include "retrieval/ui/searchdialogs.h"

namespace qib {
namespace {

inline constexpr char16_t kPickerTitle[] = u"ｲﾝﾃﾞｯｸｽのｷｲﾜｰﾄﾞを表示します";
inline constexpr char16_t kIdxListTitle[] = u"ｲﾝﾃﾞｯｸｽのﾘｽﾄｱｯﾌﾟをおこないます";
inline constexpr char16_t kIdxResultTitle[] = u"ｲﾝﾃﾞｯｸｽのﾘｽﾄｱｯﾌﾟの結果を表示します";
constexpr int kPickerShownLines = 10;  // lines of QibIndexListUp as laid out

// A modal keyword picker over an IndexKeywordPicker. The picker holds the lines, cursor, chosen
// set and scroll position. This dialog paints lines, forwards mouse, wheel and key input to the
// picker, and beeps or closes according to the results it returns.
class QibIndexListDialog : public QibDialogBase {
 public:
  QibIndexListDialog(const SearchToolHost& host, const SearchMemory& memory, IndexKeywordPicker& picker)
      : QibDialogBase(host.owner, QStringLiteral("QibIndexList"), ToQString(kPickerTitle), kHelpIndexPicker,
                      host.showHelp),
        picker_(picker) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    // Shows the number the new search will get, one past the current count, in two places: a count
    // of 4 shows " 5".
    auto* number = new QLabel(QString::asprintf("%2d", memory.request.count + 1), this);
    SetControlId(number, kCtlPickerNumber);
    auto* text = new QLabel(ToQString(memory.request.display), this);
    SetControlId(text, kCtlSearchText);
    top->addWidget(new QLabel(QStringLiteral("検索番号"), this), 0, 0);
    top->addWidget(number, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("検索文字"), this), 1, 0);
    top->addWidget(text, 1, 1);
    layout->addLayout(top);
    // The list is as tall as the picker's visibleLines, but never more than kPickerShownLines
    // lines.
    list_ = new LineList(this, std::min(picker.visibleLines(), kPickerShownLines));
    SetControlId(list_, kCtlPickerList);
    list_->setMinimumWidth(list_->fontMetrics().averageCharWidth() * 40);
    // The scroll bar only reflects picker.ScrollPosition() within a fixed 1..100 range. Moving it
    // scrolls nothing, because scrollContentsBy is empty.
    list_->verticalScrollBar()->setRange(1, 100);
    layout->addWidget(list_);
    // Keys go to a hidden zero-size edit that holds focus, because the LineList itself takes no
    // focus.
    keys_ = AddHiddenKeyEdit(this, layout, kCtlHiddenKeys);
    AddOkCancelRow(layout, ToQString(kOkText), true);
    list_->paintLine = [this](QPainter& p, int line, const QRect& rect) { PaintLine(p, line, rect); };
    // A click first moves the picker cursor. If SetCursor refuses the line, nothing is toggled.
    list_->clicked = [this](int line, Qt::KeyboardModifiers) {
      if (!picker_.SetCursor(line)) return;
      Toggle(line);
    };
    // A double click on a line the cursor can take accepts the dialog with the current choices.
    list_->doubleClicked = [this](int line, const QPoint&) {
      if (picker_.SetCursor(line)) accept();
    };
    // Positive notches mean the wheel turned away from the user, which moves up one line. The
    // picker moves one line per event whatever the notch count.
    list_->wheeled = [this](int notches) {
      Outcome(notches > 0 ? picker_.LineUp() : picker_.LineDown());
    };
    // OK and Cancel close the dialog, and the list space command toggles the cursor line.
    // Horizontal scroll codes, and vertical codes other than line or page moves, are ignored.
    InstallListBoxKeys(keys_, {[this](int command) {
                                 if (command == kCtlOk) accept();
                                 else if (command == kCtlCancel) reject();
                                 else if (command == kCtlListSpace) Toggle(picker_.cursor());
                               },
                               [this](ScrollCode code, bool vertical) {
                                 if (!vertical) return;
                                 switch (code) {
                                   case ScrollCode::kLineUp: Outcome(picker_.LineUp()); break;
                                   case ScrollCode::kLineDown: Outcome(picker_.LineDown()); break;
                                   case ScrollCode::kPageUp: Outcome(picker_.PageUp()); break;
                                   case ScrollCode::kPageDown: Outcome(picker_.PageDown()); break;
                                   default: break;
                                 }
                               }});
    // The scroll bar is placed at the picker's position before the first show, and focus starts on
    // the hidden key edit.
    SyncScrollBar();
    keys_->setFocus();
  }

  LineList* list() const { return list_; }

 private:
  // A negative result from the picker means the line could not be toggled, which beeps. The list
  // is repainted either way.
  void Toggle(int line) {
    if (picker_.Toggle(line) < 0) BeepIfEnabled();
    list_->Repaint();
  }
  // Handles the result of a picker move. 0 beeps. If the picker reports failure the dialog closes
  // as cancelled; otherwise the scroll bar and the lines are brought up to date.
  void Outcome(int result) {
    if (result == 0) BeepIfEnabled();
    if (picker_.failed()) {
      reject();
      return;
    }
    SyncScrollBar();
    list_->Repaint();
  }
  void SyncScrollBar() { list_->verticalScrollBar()->setValue(picker_.ScrollPosition()); }
  // Lines past the picker's count stay blank, which matters because paintEvent asks for one line
  // more than fits. Example: the cursor on key ABC with 12 entries paints ">ABC (12)". A chosen
  // line also gets a box just inside its rectangle.
  void PaintLine(QPainter& p, int line, const QRect& rect) {
    if (line >= picker_.lineCount()) return;
    const IndexKeywordLine& entry = picker_.lines()[line];
    p.setPen(palette().text().color());
    const QString text = QStringLiteral("%1%2 (%3)")
                             .arg(line == picker_.cursor() ? QStringLiteral(">") : QStringLiteral(" "))
                             .arg(ToQString(entry.key))
                             .arg(entry.count);
    p.drawText(rect.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    if (picker_.IsChosen(line)) p.drawRect(rect.adjusted(1, 0, -2, -1));
  }

  IndexKeywordPicker& picker_;
  LineList* list_ = nullptr;
  QLineEdit* keys_ = nullptr;
};

// Collects the options for an index list-up: numbering kind, one of three layouts, and clipboard
// output. The constructor shows the given options, and Take writes them back; the caller calls
// Take only after acceptance.
class QibIdxListDialog : public QibDialogBase {
 public:
  QibIdxListDialog(const SearchToolHost& host, const IndexListingOptions& options)
      : QibDialogBase(host.owner, QStringLiteral("QibIdxList"), ToQString(kIdxListTitle), kHelpIndexListUp,
                      host.showHelp) {
    auto* layout = new QVBoxLayout(this);
    auto* numbering = new QGroupBox(QStringLiteral("番号"), this);
    auto* nl = new QVBoxLayout(numbering);
    display_ = new QRadioButton(QStringLiteral("表示番号(&D)"), numbering);
    ids_ = new QRadioButton(QStringLiteral("ID番号(&I)"), numbering);
    SetControlId(display_, kCtlListDisplayNumbers);
    SetControlId(ids_, kCtlListRecordIds);
    nl->addWidget(display_);
    nl->addWidget(ids_);
    (options.recordIds ? ids_ : display_)->setChecked(true);
    auto* layouts = new QGroupBox(QStringLiteral("形式"), this);
    auto* ll = new QVBoxLayout(layouts);
    const std::pair<int, const char16_t*> texts[] = {{kCtlListLayout0, u"ｷｲﾜｰﾄﾞとﾚｺｰﾄﾞ番号(&0)"},
                                                     {kCtlListLayout1, u"ｷｲﾜｰﾄﾞとﾚｺｰﾄﾞ数(&1)"},
                                                     {kCtlListLayout2, u"ﾚｺｰﾄﾞ数とｷｲﾜｰﾄﾞ(&2)"}};
    for (int i = 0; i < 3; ++i) {
      layout_[i] = new QRadioButton(ToQString(texts[i].second), layouts);
      SetControlId(layout_[i], texts[i].first);
      ll->addWidget(layout_[i]);
    }
    // An out-of-range saved layout is clamped: -1 checks layout 0 and 5 checks layout 2.
    layout_[std::clamp(options.layout, 0, 2)]->setChecked(true);
    clipboard_ = new QCheckBox(QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞへ出力(&C)"), this);
    SetControlId(clipboard_, kCtlListClipboard);
    clipboard_->setChecked(options.clipboard);
    auto* row = new QHBoxLayout;
    row->addWidget(numbering);
    row->addWidget(layouts);
    layout->addLayout(row);
    layout->addWidget(clipboard_);
    AddOkCancelRow(layout, ToQString(kOkText), true);
  }
  void Take(IndexListingOptions& options) const {
    options.recordIds = ids_->isChecked();
    // Layout 0 is the result whenever neither 1 nor 2 is checked.
    options.layout = layout_[1]->isChecked() ? 1 : layout_[2]->isChecked() ? 2 : 0;
    options.clipboard = clipboard_->isChecked();
  }

 private:
  QRadioButton* display_ = nullptr;
  QRadioButton* ids_ = nullptr;
  QRadioButton* layout_[3] = {};
  QCheckBox* clipboard_ = nullptr;
};

// Reports where the listing went and how many keys and entries it holds. It passes help id 0 with
// an empty help callback, and it has only an OK button.
class QibIdxListupResultDialog : public QibDialogBase {
 public:
  QibIdxListupResultDialog(const SearchToolHost& host, const std::u16string& target, const IndexListingCounts& counts)
      : QibDialogBase(host.owner, QStringLiteral("QibIdxListupResult"), ToQString(kIdxResultTitle), 0, {}) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* where = new QLabel(ToQString(target), this);
    // The "%ld" format requires counts.keys and counts.entries to be long.
    auto* keys = new QLabel(QString::asprintf("%ld", counts.keys), this);
    auto* entries = new QLabel(QString::asprintf("%ld", counts.entries), this);
    SetControlId(where, kCtlListupTarget);
    SetControlId(keys, kCtlListupKeys);
    SetControlId(entries, kCtlListupEntries);
    grid->addWidget(new QLabel(QStringLiteral("出力先"), this), 0, 0);
    grid->addWidget(where, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ｷｲﾜｰﾄﾞ数"), this), 1, 0);
    grid->addWidget(keys, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("項目数"), this), 2, 0);
    grid->addWidget(entries, 2, 1);
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = MakeButton(ToQString(kOkText), kCtlOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok);
    layout->addLayout(row);
  }
};

}  // namespace

IndexPickerDialog MakeIndexPickerDialog(const SearchToolHost& host, const SearchMemory& memory) {
  // The callback builds and runs a new modal picker on each call and returns true only on
  // acceptance. host is copied into it, but memory is captured by reference and must outlive the
  // callback.
  return [host, &memory](IndexKeywordPicker& picker) {
    QibIndexListDialog dialog(host, memory, picker);
    return dialog.exec() == QDialog::Accepted;
  };
}

IndexListUpDialogs MakeIndexListUpDialogs(const SearchToolHost& host) {
  IndexListUpDialogs dialogs;
  // options is edited only when the dialog is accepted; after a cancel it is left as it was.
  dialogs.options = [host](IndexListingOptions& options) {
    QibIdxListDialog dialog(host, options);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.Take(options);
    return true;
  };
  dialogs.result = [host](const std::u16string& target, const IndexListingCounts& counts) {
    QibIdxListupResultDialog dialog(host, target, counts);
    dialog.exec();
  };
  // Each true call pushes an override cursor and each false call pops one, so calls must come in
  // pairs.
  dialogs.waitCursor = [](bool on) {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  };
  return dialogs;
}

}  // namespace qib
