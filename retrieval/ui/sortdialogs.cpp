// QibSetSort, QibGetSortSample and CheckSortWarning.
#include "retrieval/ui/sortdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "storage/storageconst.h"

namespace qib {
namespace {

// kReverseBits gives the reverseBits flag for key slot k (0..2). Read ORs in the flag of each
// checked box and Show tests each flag, so any mix round-trips. For example, keys 1 and 3 reversed
// gives kSortReverseKey1 | kSortReverseKey3.
constexpr int kReverseBits[3] = {kSortReverseKey1, kSortReverseKey2, kSortReverseKey3};

// The box is created with `parent` as its Qt parent, so it is deleted with that widget. It is
// tagged with `id` so it can be found by control id.
QCheckBox* Check(QWidget* parent, const QString& text, int id) {
  auto* box = new QCheckBox(text, parent);
  SetControlId(box, id);
  return box;
}

// SetSortWindow builds three key columns, then the case, auto-save and range rows and the button
// row. RunSetSortDialog reads Read(), autoSave() and rangeChoice() only after exec returns.
class SetSortWindow : public QibDialogBase {
 public:
  SetSortWindow(QWidget* owner, const SortState& sort, bool headerMode, bool autoSave,
                const std::function<void(int)>& help)
      : QibDialogBase(owner, QStringLiteral("QibSetSort"), QStringLiteral("整列方法を設定します"), kHelpSetSort, help) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    static const QString kLabels[3] = {QStringLiteral("第一優先項目(&1)"), QStringLiteral("第二優先項目(&2)"),
                                       QStringLiteral("第三優先項目(&3)")};
    // Each combo lists the first kSortDialogKeyRows rows of the table in order, so a combo index
    // is the key row number stored in SortState::keyRows.
    const SortKeyTable table;
    for (int k = 0; k < 3; ++k) {
      keys_[k] = new QComboBox(this);
      SetControlId(keys_[k], kCtlSortKey1 + k);
      for (int row = 0; row < kSortDialogKeyRows; ++row) keys_[k]->addItem(QString::fromUtf16(table.rows[row].name));
      reverse_[k] = Check(this, QStringLiteral("逆順"), kCtlSortReverse1 + k);
      grid->addWidget(LabelFor(this, kLabels[k], keys_[k]), 0, k);
      grid->addWidget(keys_[k], 1, k);
      grid->addWidget(reverse_[k], 2, k);
    }
    layout->addLayout(grid);
    // Show needs keys_ and reverse_, which the loop above has just filled. The case box is created
    // below and is set on its own, not from `sort`.
    Show(sort);
    case_ = Check(this, QStringLiteral("大文字・小文字の区別(&U)"), kCtlSortCase);
    case_->setChecked(false);
    autoSave_ = Check(this, QStringLiteral("整列結果の自動保存(A)"), kCtlSortAutoSave);
    autoSave_->setChecked(autoSave);
    // In header mode the box is greyed, and RunSetSortDialog then leaves the caller's autoSave as
    // it was.
    autoSave_->setEnabled(!headerMode);
    layout->addWidget(case_);
    layout->addWidget(autoSave_);
    auto* rangeRow = new QHBoxLayout;
    range_ = new QComboBox(this);
    SetControlId(range_, kCtlSortRange);
    QLabel* rangeLabel = LabelFor(this, QStringLiteral("整列対象ﾚｺｰﾄﾞの範囲(&S)"), range_);
    rangeRow->addWidget(rangeLabel);
    // In header mode the range combo stays empty, which makes rangeChoice() return -1.
    if (!headerMode) {
      range_->addItems({QStringLiteral("全ﾚｺｰﾄﾞ"), QStringLiteral("先頭から現在のﾚｺｰﾄﾞまで"),
                        QStringLiteral("現在のﾚｺｰﾄﾞから最後まで"), QStringLiteral("整列範囲を入力")});
      range_->setCurrentIndex(0);
    }
    // In header-click mode the label goes grey with its box, and its letter
    // reaches only 実例から選択(&S).
    range_->setEnabled(!headerMode);
    rangeLabel->setEnabled(!headerMode);
    rangeRow->addWidget(range_, 1);
    layout->addLayout(rangeRow);
    QBoxLayout* buttons = AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
    QPushButton* sample = MakeButton(QStringLiteral("実例から選択(&S)"), kCtlSortSample);
    // Inserting at index 0 puts the example button before the OK/Cancel pair in the row.
    buttons->insertWidget(0, sample);
    // The current choices seed the example dialog. A result of 0 (cancelled) changes nothing.
    // Otherwise the example's keys and reverse flags are shown, case is cleared, and a filled
    // range combo goes back to its first entry.
    connect(sample, &QPushButton::clicked, this, [this] {
      SortState chosen = Read();
      if (RunSortSampleDialog(this, chosen) == 0) return;
      Show(chosen);
      case_->setChecked(false);
      if (range_->count() > 0) range_->setCurrentIndex(0);
    });
  }

  // keyRows come straight from the combo indexes, which Show's clamp keeps within
  // 0..kSortDialogKeyRows-1. reverseBits is rebuilt from zero each call.
  SortState Read() const {
    SortState sort;
    sort.reverseBits = 0;
    for (int k = 0; k < 3; ++k) {
      sort.keyRows[k] = static_cast<int16_t>(keys_[k]->currentIndex());
      if (reverse_[k]->isChecked()) sort.reverseBits = static_cast<int16_t>(sort.reverseBits | kReverseBits[k]);
    }
    sort.caseSensitive = case_->isChecked() ? 1 : 0;
    return sort;
  }
  bool autoSave() const { return autoSave_->isChecked(); }
  // Returns -1 when the combo was left empty (header mode); otherwise 0..3 in the order the
  // entries were added.
  int rangeChoice() const { return range_->count() > 0 ? range_->currentIndex() : -1; }

 private:
  void Show(const SortState& sort) {
    for (int k = 0; k < 3; ++k) {
      // The clamp keeps a stored row the list cannot show from reaching the combo. For example, -1
      // shows as entry 0, and a row past the end shows as the last entry.
      keys_[k]->setCurrentIndex(std::clamp<int>(sort.keyRows[k], 0, kSortDialogKeyRows - 1));
      reverse_[k]->setChecked((sort.reverseBits & kReverseBits[k]) != 0);
    }
  }

  QComboBox* keys_[3] = {};
  QCheckBox* reverse_[3] = {};
  QCheckBox* case_ = nullptr;
  QCheckBox* autoSave_ = nullptr;
  QComboBox* range_ = nullptr;
};

}  // namespace

bool RunSetSortDialog(QWidget* owner, SortState& sort, bool headerMode, bool& autoSave, int& rangeChoice,
                      const std::function<void(int)>& help) {
  // On cancel, sort, autoSave and rangeChoice are all left untouched. On OK only keyRows,
  // reverseBits and caseSensitive are copied, so other fields of `sort` keep their values.
  SetSortWindow dialog(owner, sort, headerMode, autoSave, help);
  if (dialog.exec() != QDialog::Accepted) return false;
  const SortState chosen = dialog.Read();
  for (int k = 0; k < 3; ++k) sort.keyRows[k] = chosen.keyRows[k];
  sort.reverseBits = chosen.reverseBits;
  sort.caseSensitive = chosen.caseSensitive;
  if (!headerMode) autoSave = dialog.autoSave();
  rangeChoice = dialog.rangeChoice();
  return true;
}

int RunSortSampleDialog(QWidget* owner, SortState& sort) {
  QibDialogBase dialog(owner, QStringLiteral("QibGetSortSample"), QStringLiteral("整列の方式を実例の中から選択します"));
  auto* layout = new QVBoxLayout(&dialog);
  const QString texts[3] = {
      QStringLiteral("筆頭著者（英文）- 年度（昇順）- 全著者（英文）（大文字・小文字の区別なし）(&1)"),
      QStringLiteral("年度（昇順）- 全著者（英文）（大文字・小文字の区別なし）(&2)"),
      QStringLiteral("年度（降順）- 全著者（英文）（大文字・小文字の区別なし）(&3)")};
  // The radios share one parent, so Qt makes them mutually exclusive. Since the first starts
  // checked, OK always yields 1..3.
  QRadioButton* radios[3];
  for (int i = 0; i < 3; ++i) {
    radios[i] = new QRadioButton(texts[i], &dialog);
    SetControlId(radios[i], kCtlSample1 + i);
    layout->addWidget(radios[i]);
  }
  radios[0]->setChecked(true);
  dialog.AddOkCancelRow(layout, QString::fromUtf16(kOkText), false);
  if (dialog.exec() != QDialog::Accepted) return 0;
  int choice = 1;
  for (int i = 0; i < 3; ++i)
    if (radios[i]->isChecked()) choice = i + 1;
  // GetSortSample writes the chosen example's settings into `sort`, which the caller then shows.
  GetSortSample(choice, sort);
  return choice;
}

int RunSortWarningDialog(QWidget* owner, bool& suppress) {
  QibDialogBase dialog(owner, QStringLiteral("CheckSortWarning"), QStringLiteral("警告"));
  auto* layout = new QVBoxLayout(&dialog);
  // The question and the note are joined by an ideographic space (U+3000) and word-wrapped as one
  // label.
  auto* text = new QLabel(QStringLiteral("整列をおこなうにはレコード数が多すぎて、多少時間がかかります。実行しますか?") +
                              QChar(0x3000) + QStringLiteral("（一回整列をおこなった後は要する時間は短くなります）"),
                          &dialog);
  text->setWordWrap(true);
  SetControlId(text, kCtlSortWarningText);
  layout->addWidget(text);
  QCheckBox* box = Check(&dialog, QStringLiteral("以後この警告を表示しない(&S)"), kCtlSortWarningSuppress);
  layout->addWidget(box);
  dialog.AddOkCancelRow(layout, QString::fromUtf16(kExecuteText), false);
  // Cancel or closing the window returns -1 and leaves `suppress` as it was.
  if (dialog.exec() != QDialog::Accepted) return -1;
  suppress = box->isChecked();
  return 1;
}

}  // namespace qib
