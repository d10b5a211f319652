// QibIndex, QibFind, QibSearchResult and the edit menu of the search text boxes.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/clipboardtext.h"
#include "core/messageids.h"
#include "core/messages.h"
#include "platform/clipboard.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "retrieval/ui/searchdialogs.h"

namespace qib {
namespace {

// Window titles passed to QibDialogBase by the three dialogs below.
inline constexpr char16_t kIndexFindTitle[] = u"ｲﾝﾃﾞｯｸｽ検索または全項目検索をおこないます";
inline constexpr char16_t kCompoundFindTitle[] = u"複合検索をします";
inline constexpr char16_t kSearchResultTitle[] = u"検索の結果を表示します";

// Pads to two columns: 5 becomes " 5", while 123 stays "123".
QString Number2(int n) { return QString::asprintf("%2d", n); }

// No bounds check: i must be below kCommandHistoryCount.
QString SearchText(const SearchHistory& history, int i) { return ToQString(history.texts[i]); }

// Fills a history combo: the non-empty entries, newest first, the first shown.
QComboBox* MakeHistoryCombo(QWidget* parent, const SearchHistory& history, const SearchToolHost& host) {
  auto* combo = new QComboBox(parent);
  if (host.displayFont) combo->setFont(*host.displayFont);
  combo->setEditable(true);
  // NoInsert keeps typed text out of the list, so the dialog never changes the history itself.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->lineEdit()->setMaxLength(kSearchDescriptionLength);
  combo->lineEdit()->setTextMargins(4, 0, 4, 0);
  // Empty history slots are skipped, so a combo index need not equal a history index.
  for (int i = 0; i < kCommandHistoryCount; ++i)
    if (!history.texts[i].empty()) combo->addItem(SearchText(history, i));
  // With no entries, index -1 and a cleared edit text leave the box empty instead of showing a
  // stale item.
  combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
  if (combo->count() == 0) combo->setEditText(QString());
  // Measured after setFont, so the width is forty average characters of the display font.
  combo->setMinimumWidth(combo->fontMetrics().averageCharWidth() * 40);
  SetControlId(combo, kCtlSearchText);
  return combo;
}

// The edit menu and Ctrl+T of a search text box.
class SearchBoxMenu : public QObject {
 public:
  // Parented to the edit, so the helper and its copy of the character-table callback are destroyed
  // with the box.
  SearchBoxMenu(QLineEdit* edit, const CharacterTableChoice& characterTable, bool withMenu)
      : QObject(edit), edit_(edit), characterTable_(characterTable) {
    if (withMenu) {
      // CustomContextMenu replaces Qt's built-in line-edit menu with the one from MakeMenu.
      edit->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(edit, &QWidget::customContextMenuRequested, this,
              [this](const QPoint& at) { ShowMenu(edit_->mapToGlobal(at)); });
    }
    // Installed whether or not the menu is, so Ctrl+T always works.
    edit->installEventFilter(this);
  }

  // Built afresh on each request, so undo, cut and copy are enabled from the current undo and
  // selection state.
  QMenu* MakeMenu() {
    auto* menu = new QMenu(edit_);
    menu->setObjectName(QStringLiteral("SearchBoxMenu"));
    QAction* undo = menu->addAction(QStringLiteral("元に戻す(&U)\tCtrl+Z"), edit_, &QLineEdit::undo);
    undo->setEnabled(edit_->isUndoAvailable());
    // Cut and copy go through Copy and PutClipboardText, not QLineEdit::cut or copy.
    QAction* cut = menu->addAction(QStringLiteral("切り取り(&H)\tCtrl+X"), [this] { Copy(true); });
    QAction* copy = menu->addAction(QStringLiteral("ｺﾋﾟｰ(&C)\tCtrl+C"), [this] { Copy(false); });
    cut->setEnabled(edit_->hasSelectedText());
    copy->setEnabled(edit_->hasSelectedText());
    menu->addAction(QStringLiteral("貼り付け(&P)\tCtrl+V"), [this] { Paste(); });
    menu->addSeparator();
    QAction* table = menu->addAction(QStringLiteral("文字ﾃｰﾌﾞﾙ(&T)\tCtrl+T"), [this] { CharacterTable(); });
    // Disabled when no character-table callback was given.
    table->setEnabled(static_cast<bool>(characterTable_));
    return menu;
  }

 protected:
  // Ctrl+T is consumed (true) whatever other modifiers are held and even with no callback, so the
  // line edit never sees it; every other event passes on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_T) {
        CharacterTable();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // exec blocks until the menu closes; deleteLater then frees it, since each request makes a new
  // child of the edit.
  void ShowMenu(const QPoint& global) {
    QMenu* menu = MakeMenu();
    menu->exec(global);
    menu->deleteLater();
  }
  // The length passed is in UTF-16 units; for a cut, del() removes the selection after the copy.
  void Copy(bool cut) {
    const std::u16string text = edit_->selectedText().toStdU16String();
    PutClipboardText(ToWindowHandle(edit_), text, static_cast<int>(text.size()));
    if (cut) edit_->del();
  }
  void Paste() {
    std::u16string text;
    // Inserts only when the clipboard reports data; QLineEdit::insert replaces any selection.
    if (Clipboard().GetText(ToWindowHandle(edit_), text) == kClipboardHasData) edit_->insert(ToQString(text));
  }
  // An empty result means nothing was chosen. Otherwise the text also goes to the clipboard before
  // it is inserted at the caret.
  void CharacterTable() {
    if (!characterTable_) return;
    const std::u16string text = characterTable_();
    if (text.empty()) return;
    PutClipboardText(ToWindowHandle(edit_), text, static_cast<int>(text.size()));
    edit_->insert(ToQString(text));
  }

  QLineEdit* edit_;
  CharacterTableChoice characterTable_;
};

// What a find dialog answers: its text (cut to a search description's length),
// the target and its three boxes.
FindDialogAnswer ReadFindAnswer(const QComboBox* text, int target, const QCheckBox* narrowing,
                                const QCheckBox* caseSensitive, const QCheckBox* wholeWord) {
  FindDialogAnswer answer;
  // Text longer than kSearchDescriptionLength is cut to it; check boxes become 1 or 0.
  answer.text = text->currentText().left(kSearchDescriptionLength).toStdU16String();
  answer.target = target;
  answer.narrowing = narrowing->isChecked() ? 1 : 0;
  answer.caseSensitive = caseSensitive->isChecked() ? 1 : 0;
  answer.wholeWord = wholeWord->isChecked() ? 1 : 0;
  return answer;
}

// ---- QibIndex -----------------------------------------------------------------------------

class QibIndexDialog : public QibDialogBase {
 public:
  // Keeps a reference to memory.request, so memory must outlive the dialog.
  QibIndexDialog(const SearchToolHost& host, const SearchMemory& memory)
      : QibDialogBase(host.owner, QStringLiteral("QibIndex"), ToQString(kIndexFindTitle), kHelpIndexFind,
                      host.showHelp),
        request_(memory.request) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("検索番号"), this));
    // Shows the next search number, e.g. count 3 shows " 4".
    auto* number = new QLabel(Number2(memory.request.count + 1), this);
    SetControlId(number, kCtlFindNumber);
    top->addWidget(number);
    top->addStretch();
    layout->addLayout(top);
    text_ = MakeHistoryCombo(this, memory.indexHistory, host);
    InstallSearchBoxMenu(text_->lineEdit(), host);
    layout->addWidget(text_);
    index_ = new QRadioButton(QStringLiteral("ｲﾝﾃﾞｯｸｽ検索(&I)"), this);
    all_ = new QRadioButton(QStringLiteral("全項目検索(&A)"), this);
    SetControlId(index_, kCtlTargetIndex);
    SetControlId(all_, kCtlTargetAll);
    narrowing_ = new QCheckBox(QStringLiteral("絞り込み(&N)"), this);
    case_ = new QCheckBox(QStringLiteral("大文字小文字を区別(&C)"), this);
    word_ = new QCheckBox(QStringLiteral("単語単位(&W)"), this);
    SetControlId(narrowing_, kCtlNarrowing);
    SetControlId(case_, kCtlCaseSensitive);
    SetControlId(word_, kCtlWholeWord);
    auto* grid = new QGridLayout;
    grid->addWidget(index_, 0, 0);
    grid->addWidget(all_, 1, 0);
    grid->addWidget(narrowing_, 0, 1);
    grid->addWidget(case_, 1, 1);
    grid->addWidget(word_, 2, 1);
    layout->addLayout(grid);
    AddOkCancelRow(layout, ToQString(kOkText), true);
    // A saved target of 0 or duplicates starts on index search. Any other non-index value checks
    // the all-fields radio, and target_ keeps that value until a radio is clicked.
    int target = memory.lastSavedTarget;
    if (target == 0 || target == kSearchTargetDuplicates) target = kSearchTargetIndex;
    (target == kSearchTargetIndex ? index_ : all_)->setChecked(true);
    SetTarget(target);
    // clicked, not toggled, so only user clicks call SetTarget, not the setChecked above.
    connect(index_, &QRadioButton::clicked, this, [this] { SetTarget(kSearchTargetIndex); });
    connect(all_, &QRadioButton::clicked, this, [this] { SetTarget(kSearchTargetAllFields); });
    text_->setFocus();
  }

  FindDialogAnswer Answer() const { return ReadFindAnswer(text_, target_, narrowing_, case_, word_); }

 private:
  // Each switch reloads case and word from the saved request, so a tick made under all-fields is
  // lost after switching to index and back.
  void SetTarget(int target) {
    target_ = target;
    const bool all = target == kSearchTargetAllFields;
    case_->setEnabled(all);
    word_->setEnabled(all);
    case_->setChecked(all && request_.caseSensitive == 1);
    word_->setChecked(all && request_.wholeWord == 1);
  }

  const SearchRequest& request_;
  QComboBox* text_ = nullptr;
  QRadioButton* index_ = nullptr;
  QRadioButton* all_ = nullptr;
  QCheckBox* narrowing_ = nullptr;
  QCheckBox* case_ = nullptr;
  QCheckBox* word_ = nullptr;
  int target_ = kSearchTargetIndex;
};

// ---- QibFind ------------------------------------------------------------------------------

class QibFindDialog : public QibDialogBase {
 public:
  // Holds memory non-const: the field and operator choices are written into memory_.choice as they
  // change, even if the dialog is cancelled.
  QibFindDialog(const SearchToolHost& host, SearchMemory& memory)
      : QibDialogBase(host.owner, QStringLiteral("QibFind"), ToQString(kCompoundFindTitle), kHelpCompoundFind,
                      host.showHelp),
        memory_(memory) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("検索番号"), this));
    auto* number = new QLabel(Number2(memory.request.count + 1), this);
    SetControlId(number, kCtlFindNumber);
    top->addWidget(number);
    top->addStretch();
    layout->addLayout(top);
    auto* lists = new QGridLayout;
    auto* fieldButton = MakeButton(QStringLiteral("項目"), kCtlFieldButton);
    fields_ = new QComboBox(this);
    SetControlId(fields_, kCtlFieldList);
    for (const SearchFieldName& f : kSearchFieldCodeTable) fields_->addItem(ToQString(f.name));
    // Clamped so a saved index outside the table still selects an entry.
    fields_->setCurrentIndex(std::clamp(memory.choice.field, 0, kSearchFieldCount - 1));
    auto* operatorButton = MakeButton(QStringLiteral("論理"), kCtlOperatorButton);
    operators_ = new QComboBox(this);
    SetControlId(operators_, kCtlOperatorList);
    for (const char16_t* label : kSearchOperatorLabels) operators_->addItem(ToQString(label));
    operators_->setCurrentIndex(std::clamp(memory.choice.operatorIndex, 0, kSearchOperatorCount - 1));
    lists->addWidget(fieldButton, 0, 0);
    lists->addWidget(fields_, 0, 1);
    lists->addWidget(operatorButton, 1, 0);
    lists->addWidget(operators_, 1, 1);
    layout->addLayout(lists);
    text_ = MakeHistoryCombo(this, memory.searchHistory, host);
    InstallSearchBoxMenu(text_->lineEdit(), host);
    layout->addWidget(text_);
    narrowing_ = new QCheckBox(QStringLiteral("絞り込み(&N)"), this);
    case_ = new QCheckBox(QStringLiteral("大文字小文字を区別(&C)"), this);
    word_ = new QCheckBox(QStringLiteral("単語単位(&W)"), this);
    SetControlId(narrowing_, kCtlNarrowing);
    SetControlId(case_, kCtlCaseSensitive);
    SetControlId(word_, kCtlWholeWord);
    // Case and word start from the saved request; narrowing always starts unchecked.
    case_->setChecked(memory.request.caseSensitive == 1);
    word_->setChecked(memory.request.wholeWord == 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(narrowing_);
    checks->addWidget(case_);
    checks->addWidget(word_);
    layout->addLayout(checks);
    AddOkCancelRow(layout, ToQString(kOkText), true);
    connect(fields_, &QComboBox::currentIndexChanged, this, [this](int i) { memory_.choice.field = i; });
    connect(operators_, &QComboBox::currentIndexChanged, this,
            [this](int i) { memory_.choice.operatorIndex = i; });
    // The field's letter is inserted at the caret, replacing any selected text.
    connect(fieldButton, &QPushButton::clicked, this, [this] {
      const int f = std::clamp(fields_->currentIndex(), 0, kSearchFieldCount - 1);
      PasteToken(std::u16string(1, kSearchFieldCodeTable[f].letter), false);
    });
    // The operator token goes after the selection, which leaves the selected text in place.
    connect(operatorButton, &QPushButton::clicked, this, [this] {
      const int o = std::clamp(operators_->currentIndex(), 0, kSearchOperatorCount - 1);
      PasteToken(kSearchOperatorTable[o].token, true);
    });
    text_->setFocus();
  }

  // The target is always the expression search, whatever was saved.
  FindDialogAnswer Answer() const {
    return ReadFindAnswer(text_, kSearchTargetExpression, narrowing_, case_, word_);
  }

 private:
  // Through the clipboard, as a paste: the token replaces the clipboard's content
  // and goes in at the caret (or at the end of the selection).
  void PasteToken(const std::u16string& token, bool atSelectionEnd) {
    // The token replaces the clipboard content before it is inserted.
    PutClipboardText(ToWindowHandle(this), token, static_cast<int>(token.size()));
    QLineEdit* edit = text_->lineEdit();
    // setCursorPosition clears the selection and moves the caret to its end; without it, insert
    // would overwrite the selection.
    if (atSelectionEnd && edit->hasSelectedText()) edit->setCursorPosition(edit->selectionEnd());
    edit->insert(ToQString(token));
    // The button click took focus, so it is returned to the text box.
    edit->setFocus();
  }

  SearchMemory& memory_;
  QComboBox* fields_ = nullptr;
  QComboBox* operators_ = nullptr;
  QComboBox* text_ = nullptr;
  QCheckBox* narrowing_ = nullptr;
  QCheckBox* case_ = nullptr;
  QCheckBox* word_ = nullptr;
};

// ---- QibSearchResult ---------------------------------------------------------------------

class QibSearchResultDialog : public QibDialogBase {
 public:
  QibSearchResultDialog(const SearchToolHost& host, const SearchMemory& memory, int number, bool guideAllowed)
      : QibDialogBase(host.owner, QStringLiteral("QibSearchResult"), ToQString(kSearchResultTitle),
                      kHelpSearchResult, host.showHelp) {
    // A missing slot shows zero hits and an empty description.
    const SearchSlot* slot = GetSearchSlot(memory, number);
    hits_ = slot != nullptr ? slot->hits : 0;
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* n = new QLabel(Number2(number), this);
    auto* description = new QLabel(slot != nullptr ? ToQString(slot->description) : QString(), this);
    auto* hits = new QLabel(QString::asprintf("%5d", hits_), this);
    SetControlId(n, kCtlResultNumber);
    SetControlId(description, kCtlResultDescription);
    SetControlId(hits, kCtlResultHits);
    grid->addWidget(new QLabel(QStringLiteral("検索番号"), this), 0, 0);
    grid->addWidget(n, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("検索式"), this), 1, 0);
    grid->addWidget(description, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("該当件数"), this), 2, 0);
    grid->addWidget(hits, 2, 1);
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // The list button uses the OK control id and is the default button.
    QPushButton* list = MakeButton(QStringLiteral("一覧表示"), kCtlOk);
    list->setDefault(true);
    QPushButton* guide = MakeButton(QStringLiteral("検索ﾚｺｰﾄﾞｶﾞｲﾄﾞ"), kCtlResultGuide);
    guide->setVisible(guideAllowed);
    QPushButton* close = MakeButton(ToQString(kCancelText), kCtlCancel);
    row->addWidget(list);
    row->addWidget(guide);
    row->addWidget(close);
    row->addWidget(HelpButton());
    layout->addLayout(row);
    // With zero hits a message is shown and the dialog ends as 0, as if closed; otherwise 1 means
    // list and 2 means guide.
    connect(list, &QPushButton::clicked, this, [this] {
      if (hits_ == 0) {
        ShowMessage(ToWindowHandle(this), kMsgNoMatchingRecord, kMsgKindOk, 0);
        done(0);
        return;
      }
      done(1);
    });
    connect(guide, &QPushButton::clicked, this, [this] { done(2); });
    connect(close, &QPushButton::clicked, this, [this] { done(0); });
  }

 private:
  int hits_ = 0;
};

}  // namespace

// Widgets that are not a QLineEdit are ignored; the helper is owned by the edit through its
// parent.
void InstallSearchBoxMenu(QWidget* edit, const CharacterTableChoice& characterTable, bool withMenu) {
  if (auto* line = qobject_cast<QLineEdit*>(edit)) new SearchBoxMenu(line, characterTable, withMenu);
}

// The host overload always installs the context menu.
void InstallSearchBoxMenu(QWidget* edit, const SearchToolHost& host) {
  InstallSearchBoxMenu(edit, host.characterTable, true);
}

// Any which other than kFindIndexDialog opens the compound find; answer is written only on
// acceptance.
bool ShowFindDialogWindow(const SearchToolHost& host, int which, SearchMemory& memory, FindDialogAnswer& answer) {
  if (which == kFindIndexDialog) {
    QibIndexDialog dialog(host, memory);
    if (dialog.exec() != QDialog::Accepted) return false;
    answer = dialog.Answer();
    return true;
  }
  QibFindDialog dialog(host, memory);
  if (dialog.exec() != QDialog::Accepted) return false;
  answer = dialog.Answer();
  return true;
}

// Any other exec result, such as a rejection, is reported as 0.
int ShowSearchResultDialog(const SearchToolHost& host, const SearchMemory& memory, int number, bool guideAllowed) {
  QibSearchResultDialog dialog(host, memory, number, guideAllowed);
  const int r = dialog.exec();
  return r == 1 || r == 2 ? r : 0;
}

}  // namespace qib
