// QibSetOutputFont.
#include "citation/ui/outputfontdialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "storage/ui/restoredialogs.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

SetOutputFontDialog::SetOutputFontDialog(QWidget* parent, OutputFontDialogData& data,
                                         std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibSetOutputFont"), ToQString(kSetOutputFontTitle), kHelpSetOutputFont,
                    std::move(showHelp)),
      data_(data) {
  auto* grid = new QGridLayout;
  const char16_t* labels[3] = {u"ｱﾙﾌｧﾍﾞｯﾄ(&A)用ﾌｫﾝﾄ", u"非ｱﾙﾌｧﾍﾞｯﾄ(&N)用ﾌｫﾝﾄ", u"ｷﾞﾘｼｱ(&G)文字用ﾌｫﾝﾄ"};
  const int ids[3] = {kIdOutputFontLatin, kIdOutputFontMultibyte, kIdOutputFontGreek};
  for (int t = 0; t < 3; ++t) {
    auto* combo = new QComboBox(this);
    // Each combo lists data.names[t] in order, so a combo index is an index into that list and
    // chosen[t] selects the item shown.
    for (const std::u16string& name : data.names[static_cast<std::size_t>(t)]) combo->addItem(ToQString(name));
    combo->setCurrentIndex(data.chosen[static_cast<std::size_t>(t)]);
    SetControlId(combo, ids[t]);
    auto* label = new QLabel(ToQString(labels[t]), this);
    label->setBuddy(combo);
    grid->addWidget(label, t, 0);
    grid->addWidget(combo, t, 1);
    combos_[t] = combo;
  }
  size_ = new QLineEdit(this);
  // The size edit holds at most two characters; the up-down control receives the size bounds and
  // data.size as its starting value.
  size_->setMaxLength(2);
  SetControlId(size_, kIdOutputFontSize);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(size_);
  sizeRow->addWidget(new UpDownControl(this, size_, kRtfFontSizeMin, kRtfFontSizeMax, data.size));
  sizeRow->addWidget(new QLabel(QStringLiteral("pt"), this));
  sizeRow->addStretch();
  grid->addWidget(new QLabel(ToQString(u"ｻｲｽﾞ"), this), 3, 0);
  grid->addLayout(sizeRow, 3, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  AddOkCancelRow(layout, ToQString(kOkText), true);
}

void SetOutputFontDialog::accept() {
  // A combo with no current item, as with an empty name list, reports -1, which is stored as 0.
  for (int t = 0; t < 3; ++t) data_.chosen[static_cast<std::size_t>(t)] = std::max(0, combos_[t]->currentIndex());
  bool ok = false;
  // The size is parsed after trimming spaces; text that is not a number, or a number outside
  // kRtfFontSizeMin..kRtfFontSizeMax, leaves data.size unchanged while the font choices are still
  // stored.
  const int size = size_->text().trimmed().toInt(&ok);
  if (ok && size >= kRtfFontSizeMin && size <= kRtfFontSizeMax) data_.size = size;
  QDialog::accept();
}

int RunSetOutputFontDialog(WindowHandle owner, OutputFontDialogData& data, std::function<void(int)> showHelp) {
  SetOutputFontDialog dialog(ToQWidget(owner), data, std::move(showHelp));
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace qib
