// QibReplace, QibReplaceCheck, QibTransferRecord, QibModifyRecord and QibMove.
#include "retrieval/ui/bulkeditdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/messages.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "storage/fields.h"

namespace qib {
namespace {

// The fields QibReplace offers (Group is not), in their order.
struct FieldName {
  // Field code that goes into each combo item's data and is matched against ReplaceState::field,
  // so a combo index is never taken as a field code.
  int field;
  const char16_t* name;
};
// The table order is the combo order in ReplaceDialog, so index 1 is Author(s), the entry the
// dialog falls back to when the saved field is not listed.
constexpr FieldName kReplaceFields[] = {
    {kFieldDate, u"Date"},         {kFieldAuthors, u"Author(s)"}, {kFieldTitle, u"Title"},
    {kFieldSource, u"Source"},     {kFieldYear, u"Year"},         {kFieldKeywords, u"Keywords"},
    {kFieldComment, u"Comment"},   {kFieldList, u"List(Alphabet.)"}, {kFieldRemark, u"Remark"},
    {kFieldMemo, u"Memo"},         {kFieldNote, u"Note"},
};

// Linear search of kReplaceFields; a field not in the table (Group, for example) gives an empty
// QString, so the check dialog then shows a blank field name.
QString ReplaceFieldName(int field) {
  for (const FieldName& f : kReplaceFields)
    if (f.field == field) return QString::fromUtf16(f.name);
  return QString();
}

// Builds a line edit carrying a control id; QLineEdit::setMaxLength truncates an initial text
// longer than maxLength, so a long saved string is cut here.
QLineEdit* TextBox(QWidget* parent, const QString& text, int id, int maxLength, const QFont& font) {
  auto* edit = new QLineEdit(text, parent);
  SetControlId(edit, id);
  edit->setMaxLength(maxLength);
  edit->setFont(font);
  // Four pixels of inner margin left and right only.
  edit->setTextMargins(4, 0, 4, 0);
  return edit;
}

QCheckBox* Check(QWidget* parent, const QString& text, int id, bool on) {
  auto* box = new QCheckBox(text, parent);
  SetControlId(box, id);
  box->setChecked(on);
  return box;
}

// No button group is made: radios created with the same parent are auto-exclusive in Qt, which is
// what keeps one operation radio checked in each dialog.
QRadioButton* Radio(QWidget* parent, const QString& text, int id) {
  auto* radio = new QRadioButton(text, parent);
  SetControlId(radio, id);
  return radio;
}

// The selected count ("%5d") and the current selection record's letter.
void AddCountRow(QibDialogBase* dialog, QVBoxLayout* layout, const RecordList& list) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("選択されたﾚｺｰﾄﾞ数:"), dialog));
  auto* count = new QLabel(QString::asprintf("%5d", list.selectedCount), dialog);
  SetControlId(count, kCtlBulkCount);
  row->addWidget(count);
  row->addWidget(new QLabel(QStringLiteral("選択記録:"), dialog));
  // Indexes selections without a bounds check, so list.currentSelection must be a valid index into
  // list.selections.
  auto* letter = new QLabel(QString::fromUtf16(list.selections[list.currentSelection].letter), dialog);
  SetControlId(letter, kCtlSelectionLetter);
  row->addWidget(letter);
  row->addStretch();
  layout->addLayout(row);
}

// Lists the first kBulkFieldCount entries of kBulkFields, plus the entry after them when withTrash
// is set, so both lists share the same leading indexes and can be compared by index.
QComboBox* BulkFieldList(QWidget* parent, int id, bool withTrash, int current) {
  auto* list = new QComboBox(parent);
  SetControlId(list, id);
  for (int i = 0; i < kBulkFieldCount + (withTrash ? 1 : 0); ++i) list->addItem(QString::fromUtf16(kBulkFields[i].name));
  // The saved index is clamped into the list, e.g. 99 with 10 items shows item 9 and -1 shows item
  // 0.
  list->setCurrentIndex(std::clamp(current, 0, list->count() - 1));
  return list;
}

// Edits go into a copy that reaches the caller's ReplaceState only after CheckReplaceRequest lets
// them through.
class ReplaceDialog : public QibDialogBase {
 public:
  ReplaceDialog(QWidget* owner, ReplaceState& state, const QFont& font, const std::function<void(int)>& help,
                const CharacterTableChoice& characterTable)
      : QibDialogBase(owner, QStringLiteral("QibReplace"), QStringLiteral("ﾚｺｰﾄﾞ中の文字列を置換します"),
                      kHelpReplace, help),
        state_(state) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    field_ = new QComboBox(this);
    SetControlId(field_, kCtlReplaceField);
    for (const FieldName& f : kReplaceFields) field_->addItem(QString::fromUtf16(f.name), f.field);
    const int at = field_->findData(state.field);
    // When the saved field is not in the table (findData gives -1), index 1 is selected instead.
    field_->setCurrentIndex(at >= 0 ? at : 1);
    search_ = TextBox(this, ToQString(state.search), kCtlReplaceSearch, kReplaceTextLength, font);
    with_ = TextBox(this, ToQString(state.replacement), kCtlReplaceWith, kReplaceTextLength, font);
    InstallSearchBoxMenu(search_, characterTable);
    InstallSearchBoxMenu(with_, characterTable);
    grid->addWidget(LabelFor(this, QStringLiteral("項目(&F)"), field_), 0, 0);
    grid->addWidget(field_, 0, 1);
    grid->addWidget(LabelFor(this, QStringLiteral("検索する文字列(&S)"), search_), 1, 0);
    grid->addWidget(search_, 1, 1);
    grid->addWidget(LabelFor(this, QStringLiteral("置換する文字列(&R)"), with_), 2, 0);
    grid->addWidget(with_, 2, 1);
    layout->addLayout(grid);
    all_ = Check(this, QStringLiteral("全て置換する(&A)"), kCtlReplaceAll, state.replaceAll);
    // Narrowing is never preloaded from state and always opens unchecked, though accept stores it.
    narrow_ = Check(this, QStringLiteral("絞り込み検索(&N)"), kCtlReplaceNarrow, false);
    case_ = Check(this, QStringLiteral("大文字・小文字の区別(&U)"), kCtlReplaceCase, state.caseSensitive);
    layout->addWidget(all_);
    layout->addWidget(narrow_);
    layout->addWidget(case_);
    AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
    setMinimumWidth(420);
  }

 protected:
  // Starting from a copy of state_ keeps the ReplaceState members this dialog does not show.
  // CheckReplaceRequest returns 0 to keep the dialog open with state_ untouched. A negative value
  // stores the typed values but rejects, so RunReplaceDialog returns false. A positive value
  // stores them and accepts.
  void accept() override {
    ReplaceState typed = state_;
    typed.field = field_->currentData().toInt();
    typed.search = search_->text().toStdU16String();
    typed.replacement = with_->text().toStdU16String();
    typed.replaceAll = all_->isChecked();
    typed.narrowing = narrow_->isChecked();
    typed.caseSensitive = case_->isChecked();
    const int check = CheckReplaceRequest(ToWindowHandle(this), typed);
    // Refused: nothing saved, and the dialog stays open for correction.
    if (check == 0) return;
    state_ = typed;
    // Saved before rejecting, so a cancelled request still leaves its texts for the next opening.
    if (check < 0) {
      reject();
      return;
    }
    QDialog::accept();
  }

 private:
  // Reference to the caller's state, valid because each Run function keeps the dialog on its own
  // stack.
  ReplaceState& state_;
  QComboBox* field_;
  QLineEdit* search_;
  QLineEdit* with_;
  QCheckBox* all_;
  QCheckBox* narrow_;
  QCheckBox* case_;
};

class TransferDialog : public QibDialogBase {
 public:
  TransferDialog(QWidget* owner, const RecordList& list, BulkEditState& state, const std::function<void(int)>& help)
      : QibDialogBase(owner, QStringLiteral("QibTransferRecord"),
                      QStringLiteral("選択されたﾚｺｰﾄﾞの項目の移動と交換をおこないます"), kHelpTransfer, help),
        state_(state) {
    auto* layout = new QVBoxLayout(this);
    AddCountRow(this, layout, list);
    auto* fields = new QGridLayout;
    // Only list B gets the extra trash entry, so A can never be the trash box.
    a_ = BulkFieldList(this, kCtlTransferA, false, state.fieldA);
    b_ = BulkFieldList(this, kCtlTransferB, true, state.fieldB);
    fields->addWidget(LabelFor(this, QStringLiteral("項目A(&A)"), a_), 0, 0);
    fields->addWidget(a_, 0, 1);
    fields->addWidget(LabelFor(this, QStringLiteral("項目B(&B)"), b_), 1, 0);
    fields->addWidget(b_, 1, 1);
    layout->addLayout(fields);
    head_ = Radio(this, QStringLiteral("項目Aを項目Bの先頭に移動(&H)"), kCtlBulkHead);
    tail_ = Radio(this, QStringLiteral("項目Aを項目Bの末尾に移動(&T)"), kCtlBulkTail);
    exchange_ = Radio(this, QStringLiteral("項目Aと項目Bを交換する(&X)"), kCtlTransferExchange);
    erase_ = Check(this, QStringLiteral("この処理の後消去(&E)"), kCtlTransferErase, state.eraseA);
    join_ = Check(this, QStringLiteral("移動先とｺﾝﾏで結合(&C)"), kCtlBulkJoin, state.join);
    for (QWidget* w : std::initializer_list<QWidget*>{head_, tail_, exchange_, erase_, join_}) layout->addWidget(w);
    (state.operation == kTransferExchange ? exchange_ : state.operation == kTransferToTail ? tail_ : head_)
        ->setChecked(true);
    AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
    // toggled fires on both check and uncheck, so moving the choice to or away from exchange
    // updates the check boxes.
    connect(exchange_, &QRadioButton::toggled, this, [this] { Follow(); });
    // Checking head_ here unchecks exchange_ and, through its toggled handler, re-enables erase
    // and join before they are set.
    connect(b_, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (index != kBulkTrashBox) return;
      // Trash Box: A to the head, no joining, A erased.
      head_->setChecked(true);
      join_->setChecked(false);
      erase_->setChecked(true);
    });
    // Run once after the saved radio has been checked, so the enabled states match the loaded
    // operation.
    Follow();
  }

 protected:
  void accept() override {
    // Indexes line up because both lists start with the same kBulkFields entries; choosing the
    // same field shows a message and keeps the dialog open.
    if (a_->currentIndex() == b_->currentIndex()) {
      ShowMessage(ToWindowHandle(this), kMsgSameFieldTransfer, kMsgKindOk, 0);
      return;
    }
    // The trash box check runs only after the same-field check; answering anything but Yes keeps
    // the dialog open.
    if (b_->currentIndex() == kBulkTrashBox &&
        ShowMessage(ToWindowHandle(this), kMsgTrashBoxDiscards, kMsgKindYesNo, 0) != kIdYes) {
      b_->setCurrentIndex(5);  // back to Comment
      return;
    }
    // State is written only once both checks pass; erase and join are stored even when exchange
    // has disabled them.
    state_.fieldA = a_->currentIndex();
    state_.fieldB = b_->currentIndex();
    state_.operation = exchange_->isChecked() ? kTransferExchange : tail_->isChecked() ? kTransferToTail
                                                                                       : kTransferToHead;
    state_.eraseA = erase_->isChecked();
    state_.join = join_->isChecked();
    QDialog::accept();
  }

 private:
  // Exchanging neither erases nor joins.
  void Follow() {
    // Disabled boxes keep their checked state, so switching back from exchange restores them.
    erase_->setEnabled(!exchange_->isChecked());
    join_->setEnabled(!exchange_->isChecked());
  }

  BulkEditState& state_;
  QComboBox* a_;
  QComboBox* b_;
  QRadioButton* head_;
  QRadioButton* tail_;
  QRadioButton* exchange_;
  QCheckBox* erase_;
  QCheckBox* join_;
};

class ModifyDialog : public QibDialogBase {
 public:
  ModifyDialog(QWidget* owner, const RecordList& list, BulkEditState& state, const QFont& font,
               const std::function<void(int)>& help, const CharacterTableChoice& characterTable)
      : QibDialogBase(owner, QStringLiteral("QibModifyRecord"),
                      QStringLiteral("選択されたﾚｺｰﾄﾞの指定された項目に書き込みをします"), kHelpModify, help),
        state_(state) {
    auto* layout = new QVBoxLayout(this);
    AddCountRow(this, layout, list);
    // No trash entry: writing targets only real fields.
    field_ = BulkFieldList(this, kCtlModifyField, false, state.writeField);
    auto* row = new QHBoxLayout;
    row->addWidget(LabelFor(this, QStringLiteral("項目(&F)"), field_));
    row->addWidget(field_);
    layout->addLayout(row);
    text_ = TextBox(this, ToQString(state.text), kCtlModifyText, kBulkWriteTextLength, font);
    // false skips the custom context menu, but the Ctrl+T event filter is still installed.
    InstallSearchBoxMenu(text_, characterTable, false);
    layout->addWidget(text_);
    head_ = Radio(this, QStringLiteral("先頭に書き込む(&H)"), kCtlBulkHead);
    tail_ = Radio(this, QStringLiteral("末尾に書き込む(&T)"), kCtlBulkTail);
    join_ = Check(this, QStringLiteral("書き込む項目とｺﾝﾏで結合する(&C)"), kCtlBulkJoin, state.join);
    layout->addWidget(head_);
    layout->addWidget(tail_);
    layout->addWidget(join_);
    (state.operation == kTransferToTail ? tail_ : head_)->setChecked(true);
    AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
    // Each field change re-evaluates whether the place and comma options apply.
    connect(field_, &QComboBox::currentIndexChanged, this, [this] { Follow(); });
    Follow();
    setMinimumWidth(420);
  }

 protected:
  // No validation: an empty text or a group field is accepted as typed, and the disabled radios'
  // states are stored as they stand.
  void accept() override {
    state_.writeField = field_->currentIndex();
    state_.text = text_->text().toStdU16String();
    state_.operation = tail_->isChecked() ? kTransferToTail : kTransferToHead;
    state_.join = join_->isChecked();
    QDialog::accept();
  }

 private:
  // A group is written whole: neither place nor comma applies.
  void Follow() {
    // The combo holds kBulkFields in table order without the extra entry, so the combo index is
    // the table index.
    const bool group = kBulkFields[field_->currentIndex()].field == kFieldGroup;
    head_->setEnabled(!group);
    tail_->setEnabled(!group);
    join_->setEnabled(!group);
  }

  BulkEditState& state_;
  QComboBox* field_;
  QLineEdit* text_;
  QRadioButton* head_;
  QRadioButton* tail_;
  QCheckBox* join_;
};

}  // namespace

// True only on acceptance; the dialog has already written state when CheckReplaceRequest allowed
// it.
bool RunReplaceDialog(QWidget* owner, ReplaceState& state, const QFont& displayFont,
                      const std::function<void(int)>& help, const CharacterTableChoice& characterTable) {
  ReplaceDialog dialog(owner, state, displayFont, help, characterTable);
  return dialog.exec() == QDialog::Accepted;
}

// A read-only summary; state is only displayed, never changed.
bool RunReplaceCheckDialog(QWidget* owner, const ReplaceState& state, int found,
                           const std::function<void(int)>& help) {
  QibDialogBase dialog(owner, QStringLiteral("QibReplaceCheck"), QStringLiteral("文字列の置換について確認します"),
                       kHelpReplaceCheck, help);
  auto* layout = new QVBoxLayout(&dialog);
  auto* grid = new QGridLayout;
  // The count is padded to five columns, e.g. 42 becomes three spaces and "42".
  const QString values[4] = {ReplaceFieldName(state.field), ToQString(state.search), ToQString(state.replacement),
                             QString::asprintf("%5d", found)};
  const QString labels[4] = {QStringLiteral("項目:"), QStringLiteral("検索する文字列:"),
                             QStringLiteral("置換する文字列:"), QStringLiteral("該当ﾚｺｰﾄﾞ数:")};
  const int ids[4] = {kCtlCheckField, kCtlCheckSearch, kCtlCheckWith, kCtlCheckFound};
  // labels, values and ids are parallel arrays, row i taking one entry of each.
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(labels[i], &dialog), i, 0);
    auto* value = new QLabel(values[i], &dialog);
    SetControlId(value, ids[i]);
    grid->addWidget(value, i, 1);
  }
  layout->addLayout(grid);
  // The OK button carries the execute-replace caption instead of kOkText.
  dialog.AddOkCancelRow(layout, QStringLiteral("置換実行"), true);
  return dialog.exec() == QDialog::Accepted;
}

bool RunTransferDialog(QWidget* owner, const RecordList& list, BulkEditState& state,
                       const std::function<void(int)>& help) {
  TransferDialog dialog(owner, list, state, help);
  return dialog.exec() == QDialog::Accepted;
}

bool RunModifyDialog(QWidget* owner, const RecordList& list, BulkEditState& state, const QFont& displayFont,
                     const std::function<void(int)>& help, const CharacterTableChoice& characterTable) {
  ModifyDialog dialog(owner, list, state, displayFont, help, characterTable);
  return dialog.exec() == QDialog::Accepted;
}

// fromRow is fixed for the dialog's life; only the target changes afterwards, through SetTarget.
QibMoveDialog::QibMoveDialog(QWidget* owner, int fromRow, std::function<void(int, int)> move,
                             std::function<void(int)> help)
    : QibDialogBase(owner, QStringLiteral("QibMove"), QStringLiteral("ﾚｺｰﾄﾞ位置を移動します"), kHelpMove,
                    std::move(help)),
      from_(fromRow),
      move_(std::move(move)) {
  // The dialog deletes itself when closed, so whoever holds its pointer must stop using it after
  // close.
  setAttribute(Qt::WA_DeleteOnClose);
  // Modeless and shown without activation, so the list keeps focus while the user moves its
  // current row.
  setModal(false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("移動するﾚｺｰﾄﾞ:"), this), 0, 0);
  auto* record = new QLabel(QString::number(fromRow), this);
  SetControlId(record, kCtlMoveRecord);
  grid->addWidget(record, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("移動先:"), this), 1, 0);
  // Shows the undecided text until the first SetTarget; target_ stays 0 until then.
  targetLabel_ = new QLabel(QStringLiteral("未定"), this);
  SetControlId(targetLabel_, kCtlMoveTarget);
  grid->addWidget(targetLabel_, 1, 1);
  layout->addLayout(grid);
  below_ = Check(this, QStringLiteral("現在位置の下方に移動する(&U)"), kCtlMoveBelow, false);
  layout->addWidget(below_);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
}

// Updates both the stored row and its label.
void QibMoveDialog::SetTarget(int row) {
  target_ = row;
  targetLabel_->setText(QString::number(row));
}

// The move runs only with a positive target and a set callback; otherwise OK just closes. Example:
// from 3, target 7 with below checked calls move_(3, 8).
void QibMoveDialog::accept() {
  if (target_ > 0 && move_) move_(from_, target_ + (below_->isChecked() ? 1 : 0));
  QDialog::accept();
}

}  // namespace qib
