// QibSelect, QibSetSelectBuffer, QibCombineSelect and QibSelRestore.
#include "retrieval/ui/selectiondialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qib {
namespace {

// The letter of selection record `index`. The index is not checked, so callers pass
// 0..selectionCount-1.
QString Letter(const RecordList& list, int index) { return QString::fromUtf16(list.selections[index].letter); }

// A radio button that carries a control id; those with the same parent are exclusive with one
// another.
QRadioButton* Radio(QWidget* parent, const QString& text, int id) {
  auto* radio = new QRadioButton(text, parent);
  SetControlId(radio, id);
  return radio;
}

// One item per selection record in index order, so a row number is a selection index. The height
// is capped at 96 pixels.
QListWidget* LetterList(QWidget* parent, const RecordList& list, int id) {
  auto* letters = new QListWidget(parent);
  SetControlId(letters, id);
  for (int i = 0; i < list.selectionCount; ++i) letters->addItem(Letter(list, i));
  letters->setMaximumHeight(96);
  return letters;
}

}  // namespace

// session.source (0..2) picks the source radio and session.deselect picks the operation. Both are
// written back only on OK. The current selection's letter is shown read-only.
bool RunSelectDialog(QWidget* owner, const RecordList& list, SelectionSession& session, const HelpFunction& help) {
  QibDialogBase dialog(owner, QStringLiteral("QibSelect"), QStringLiteral("複合選択の対象と操作を選択します"),
                       kHelpSelect, help);
  auto* layout = new QVBoxLayout(&dialog);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("選択記録"), &dialog));
  auto* letter = new QLineEdit(Letter(list, list.currentSelection), &dialog);
  letter->setReadOnly(true);
  letter->setMaximumWidth(40);
  SetControlId(letter, kCtlSelectionLetter);
  top->addWidget(letter);
  top->addStretch();
  layout->addLayout(top);
  auto* sourceBox = new QGroupBox(QStringLiteral("対象"), &dialog);
  auto* sourceLayout = new QVBoxLayout(sourceBox);
  QRadioButton* sources[3] = {Radio(sourceBox, QStringLiteral("検索結果から(&R)"), kCtlSelectFromSearch),
                              Radio(sourceBox, QStringLiteral("部分ﾌｧｲﾙから(&P)"), kCtlSelectFromPartial),
                              Radio(sourceBox, QStringLiteral("直接入力(&D)"), kCtlSelectFromNumbers)};
  for (QRadioButton* r : sources) sourceLayout->addWidget(r);
  // The clamp keeps an out-of-range source from leaving every radio unchecked; source 3 checks the
  // last radio.
  sources[std::clamp(session.source, 0, 2)]->setChecked(true);
  auto* operationBox = new QGroupBox(QStringLiteral("操作"), &dialog);
  auto* operationLayout = new QVBoxLayout(operationBox);
  QRadioButton* select = Radio(operationBox, QStringLiteral("選択(&S)"), kCtlSelectOperation);
  QRadioButton* deselect = Radio(operationBox, QStringLiteral("選択解除(&U)"), kCtlDeselectOperation);
  operationLayout->addWidget(select);
  operationLayout->addWidget(deselect);
  (session.deselect ? deselect : select)->setChecked(true);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(sourceBox);
  boxes->addWidget(operationBox);
  layout->addLayout(boxes);
  dialog.AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The sources share one group box, so a single radio is checked, and its index becomes the
  // source.
  for (int i = 0; i < 3; ++i)
    if (sources[i]->isChecked()) session.source = i;
  session.deselect = deselect->isChecked();
  return true;
}

// The list preselects choice.index, clamped to the records there are; index 7 with 3 records
// selects row 2. The number field shows choice.number after two spaces.
bool RunSetSelectBufferDialog(QWidget* owner, const RecordList& list, SelectBufferChoice& choice,
                              const HelpFunction& help) {
  QibDialogBase dialog(owner, QStringLiteral("QibSetSelectBuffer"), QStringLiteral("選択記録を切り替えます"),
                       kHelpSetSelectBuffer, help);
  auto* layout = new QVBoxLayout(&dialog);
  auto* current = new QLabel(Letter(list, list.currentSelection), &dialog);
  SetControlId(current, kCtlCurrentSelectionLabel);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("現在の選択記録:"), &dialog));
  row->addWidget(current);
  row->addStretch();
  layout->addLayout(row);
  QListWidget* letters = LetterList(&dialog, list, kCtlSelectionList);
  letters->setCurrentRow(std::clamp(choice.index, 0, std::max(0, list.selectionCount - 1)));
  layout->addWidget(letters);
  auto* numberRow = new QHBoxLayout;
  auto* number = new QLineEdit(QStringLiteral("  %1").arg(choice.number), &dialog);
  SetControlId(number, kCtlSelectionEdit);
  numberRow->addWidget(LabelFor(&dialog, QStringLiteral("選択記録の数(&N)"), number));
  number->setMaximumWidth(60);
  numberRow->addWidget(number);
  numberRow->addStretch();
  layout->addLayout(numberRow);
  dialog.AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
  QObject::connect(letters, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  if (dialog.exec() != QDialog::Accepted) return false;
  // currentRow is -1 with no current row; that is stored as index 0.
  choice.index = std::max(0, letters->currentRow());
  bool ok = false;
  // trimmed drops the padding. Text that is empty or not a number keeps the previous
  // choice.number.
  const int typed = number->text().trimmed().toInt(&ok);
  choice.number = ok ? typed : choice.number;
  return true;
}

namespace {

// Letters are moved from letters_, the selection records not yet used, into sources_, the operands
// in the order added. The combo picks the record that receives the result, and the radios pick OR
// or AND.
class CombineDialog : public QibDialogBase {
 public:
  CombineDialog(QWidget* owner, const RecordList& list, const CombineChoice& choice, const HelpFunction& help)
      : QibDialogBase(owner, QStringLiteral("QibCombineSelect"), QStringLiteral("選択記録同士の論理演算をします"),
                      kHelpCombineSelect, help),
        list_(list) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("現在の選択記録:"), this));
    auto* current = new QLabel(Letter(list, list.currentSelection), this);
    SetControlId(current, kCtlCurrentSelectionLabel);
    top->addWidget(current);
    top->addStretch();
    layout->addLayout(top);
    auto* lists = new QHBoxLayout;
    letters_ = LetterList(this, list, kCtlSelectionList);
    // The current selection record starts as the current letter, ready to be added.
    letters_->setCurrentRow(list.currentSelection);
    sources_ = new QListWidget(this);
    SetControlId(sources_, kCtlCombineSources);
    sources_->setMaximumHeight(96);
    auto* buttons = new QVBoxLayout;
    QPushButton* add = MakeButton(QStringLiteral("追加(&I)->"), kCtlCombineAdd);
    QPushButton* remove = MakeButton(QStringLiteral("<-削除(&D)"), kCtlCombineRemove);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    lists->addWidget(letters_);
    lists->addLayout(buttons);
    lists->addWidget(sources_);
    layout->addLayout(lists);
    auto* resultRow = new QHBoxLayout;
    result_ = new QComboBox(this);
    SetControlId(result_, kCtlSelectionEdit);
    resultRow->addWidget(LabelFor(this, QStringLiteral("結果を書き込む選択記録(&W)"), result_));
    // The combo is filled in index order, so its current index is a selection index.
    for (int i = 0; i < list.selectionCount; ++i) result_->addItem(Letter(list, i));
    result_->setCurrentIndex(std::clamp(choice.result, 0, list.selectionCount - 1));
    resultRow->addWidget(result_);
    or_ = new QRadioButton(QStringLiteral("OR"), this);
    SetControlId(or_, kCtlCombineOr);
    and_ = new QRadioButton(QStringLiteral("AND"), this);
    SetControlId(and_, kCtlCombineAnd);
    (choice.andOperation ? and_ : or_)->setChecked(true);
    resultRow->addWidget(or_);
    resultRow->addWidget(and_);
    resultRow->addStretch();
    layout->addLayout(resultRow);
    AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
    connect(add, &QPushButton::clicked, this, [this] { Move(letters_, sources_); });
    connect(remove, &QPushButton::clicked, this, [this] { Move(sources_, letters_); });
  }

  // Each source letter becomes an index by its distance from 'A', so "C" gives 2; this relies on
  // the letters running A, B, C in index order.
  void Fill(CombineChoice& choice) const {
    choice.sources.clear();
    for (int i = 0; i < sources_->count(); ++i)
      choice.sources.push_back(sources_->item(i)->text().at(0).unicode() - u'A');
    choice.result = result_->currentIndex();
    choice.andOperation = and_->isChecked();
  }

 private:
  // Moves the chosen letter from one list to the other; the letters' list keeps
  // alphabetical order, the sources' list the order added.
  void Move(QListWidget* from, QListWidget* to) {
    QListWidgetItem* item = from->currentItem();
    if (item == nullptr) return;
    const QString letter = item->text();
    // takeItem only unlinks the item, so it is deleted here.
    delete from->takeItem(from->row(item));
    if (to == letters_) {
      int at = 0;
      while (at < to->count() && to->item(at)->text() < letter) ++at;
      to->insertItem(at, letter);
    } else {
      to->addItem(letter);
    }
    // The destination's last row becomes current. In sources_ that is the moved letter; in
    // letters_ it is the letter that sorts last. The source list falls back to its first row.
    to->setCurrentRow(to->count() - 1);
    if (from->count() > 0) from->setCurrentRow(0);
  }

  const RecordList& list_;
  QListWidget* letters_ = nullptr;
  QListWidget* sources_ = nullptr;
  QComboBox* result_ = nullptr;
  QRadioButton* or_ = nullptr;
  QRadioButton* and_ = nullptr;
};

}  // namespace

// The choice is filled only on OK.
bool RunCombineSelectDialog(QWidget* owner, const RecordList& list, CombineChoice& choice, const HelpFunction& help) {
  CombineDialog dialog(owner, list, choice, help);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.Fill(choice);
  return true;
}

// `on` picks the ON or OFF radio. The check box always starts cleared, whatever `loadNow` holds.
// Both are overwritten only on OK.
bool RunSelRestoreDialog(QWidget* owner, bool& on, bool& loadNow, const HelpFunction& help) {
  QibDialogBase dialog(owner, QStringLiteral("QibSelRestore"),
                       QStringLiteral("選択情報の読み込み、復元に関する設定をおこないます"), kHelpSelRestore, help);
  auto* layout = new QVBoxLayout(&dialog);
  auto* box = new QGroupBox(QStringLiteral("文献ﾌｧｲﾙを開く時に前回の選択情報を復元する"), &dialog);
  auto* boxLayout = new QHBoxLayout(box);
  QRadioButton* onRadio = Radio(box, QStringLiteral("ON"), kCtlRestoreOn);
  QRadioButton* offRadio = Radio(box, QStringLiteral("OFF"), kCtlRestoreOff);
  boxLayout->addWidget(onRadio);
  boxLayout->addWidget(offRadio);
  (on ? onRadio : offRadio)->setChecked(true);
  layout->addWidget(box);
  auto* now = new QCheckBox(QStringLiteral("前回の選択情報を今読み込む(&L)"), &dialog);
  SetControlId(now, kCtlRestoreLoadNow);
  layout->addWidget(now);
  dialog.AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
  if (dialog.exec() != QDialog::Accepted) return false;
  on = onRadio->isChecked();
  loadNow = now->isChecked();
  return true;
}

}  // namespace qib
