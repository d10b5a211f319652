// QibSortLink: the status of the stored order and the four choices on it.
#include "storage/ui/sortlinkdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/messagebox_qt.h"

namespace qib {
namespace {

// The choice value indexes radios_, so Choice can return a checked radio's slot as the choice.
struct SortLinkRadio {
  int choice;
  int id;
  const char16_t* text;
};
constexpr SortLinkRadio kSortLinkRadios[] = {
    {kSortLinkLoad, kCtlSortLinkLoad, u"整列情報を読み込む(&R)"},
    {kSortLinkSave, kCtlSortLinkSave, u"整列結果を保存する(&W)"},
    {kSortLinkSaveAuto, kCtlSortLinkSaveAuto, u"整列結果を保存し自動読み込みを設定する(&A)"},
    {kSortLinkClear, kCtlSortLinkClear, u"整列情報の保存をｸﾘｱする(&C)"},
};

}  // namespace

QibSortLinkDialog::QibSortLinkDialog(QWidget* parent, std::u16string_view status, int preset,
                                     bool loadAndClearEnabled)
    : QibDialogBase(parent, QStringLiteral("QibSortLink"), QString::fromUtf16(kSortLinkTitle)) {
  auto* layout = new QVBoxLayout(this);
  auto* statusLabel = new QLabel(QString::fromUtf16(status.data(), static_cast<qsizetype>(status.size())), this);
  SetControlId(statusLabel, kCtlSortLinkStatus);
  layout->addWidget(statusLabel);
  for (const SortLinkRadio& r : kSortLinkRadios) {
    auto* radio = new QRadioButton(QString::fromUtf16(r.text), this);
    SetControlId(radio, r.id);
    // Load and clear are disabled when no order is stored, as the flag tells.
    if (r.choice == kSortLinkLoad || r.choice == kSortLinkClear) radio->setEnabled(loadAndClearEnabled);
    radios_[static_cast<size_t>(r.choice)] = radio;
    layout->addWidget(radio);
  }
  // A preset on a disabled radio, or one outside load..clear, falls back to save. A load preset
  // with nothing stored, or a preset of 7, both start on save.
  if (!loadAndClearEnabled && (preset == kSortLinkLoad || preset == kSortLinkClear)) preset = kSortLinkSave;
  if (preset < kSortLinkLoad || preset > kSortLinkClear) preset = kSortLinkSave;
  radios_[static_cast<size_t>(preset)]->setChecked(true);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), false);
}

int QibSortLinkDialog::Choice() const {
  for (size_t i = 0; i < radios_.size(); ++i) {
    if (radios_[i]->isChecked()) return static_cast<int>(i);
  }
  // Save is the answer when no radio is checked, which the preset above rules out while the radios
  // stay exclusive.
  return kSortLinkSave;
}

SortLinkDialog MakeSortLinkDialog(WindowHandle owner) {
  return [owner](std::u16string_view status, int preset, bool loadAndClearEnabled) {
    QibSortLinkDialog dialog(ToQWidget(owner), status, preset, loadAndClearEnabled);
    // The choice on OK, or -1 for Cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.Choice() : -1;
  };
}

}  // namespace qib
