// SetWriteNumberMode.
#include "citation/ui/numberwritingdialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

SetWriteNumberModeDialog::SetWriteNumberModeDialog(QWidget* parent, WriteNumberModeData& data,
                                                   std::function<void()> beep, std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("SetWriteNumberMode"), ToQString(kSetWriteNumberModeTitle),
                    kHelpSetWriteNumberMode, std::move(showHelp)),
      data_(data),
      beep_(std::move(beep)) {
  auto* group = new QGroupBox(ToQString(u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞに書き込む書式を設定します"), this);
  auto* groupLayout = new QVBoxLayout(group);
  // ids, texts and modes_ are parallel: index m of each array is mode m, the value stored in
  // data.mode.
  const int ids[5] = {kIdMarkNumber, kIdMarkAuthorYear, kIdMarkTitled, kIdMarkLatexNumber, kIdMarkLatexUid};
  const char16_t* texts[5] = {u"&IDのみ ==> #123", u"#番号 筆頭著者名+年号付き ==> [#123 &Author, 1999]",
                              u"<ﾌｧｲﾙ名.>#番号 筆頭著者名+年号 ==> [<&Bunken>#123 Author, 1999]",
                              u"BibTeX 形式 &1 ==> ~\\cite{Bunken:123}", u"BibTeX 形式 &2 ==> ~\\cite{UID}"};
  for (int m = 0; m < 5; ++m) {
    modes_[m] = new QRadioButton(ToQString(texts[m]), group);
    SetControlId(modes_[m], ids[m]);
    groupLayout->addWidget(modes_[m]);
  }
  // An out-of-range mode is clamped for display, so 7 checks the last button and -1 the first;
  // accept() then stores that clamped index.
  modes_[std::clamp(data.mode, 0, 4)]->setChecked(true);
  auto* select = new QCheckBox(ToQString(u"番号書き込みと同時に、そのﾚｺｰﾄﾞを選択する(&S)"), this);
  SetControlId(select, kIdMarkSelectOnWrite);
  select->setChecked(data.selectOnWrite);
  select->setEnabled(data.selectOnWriteAvailable);
  // The flag changes at once: a Cancel afterwards keeps it.
  connect(select, &QCheckBox::toggled, this, [this](bool on) {
    // Also calls the setSelectOnWrite hook when one is set, so the owner sees the change while the
    // dialog is still open.
    data_.selectOnWrite = on;
    if (data_.setSelectOnWrite) data_.setSelectOnWrite(on);
  });
  braces_ = new QCheckBox(
      ToQString(u"[#123..]や[<Bunken>#123...]において、 [ ..... ] に代わり { ..... } を用いる(&P)"), this);
  SetControlId(braces_, kIdMarkBraces);
  // Braces start checked only for the forms up to kMarkTitled; with a LaTeX form stored, a true
  // braces flag shows as unchecked.
  braces_->setChecked(data.braces && data.mode <= kMarkTitled);
  // Braces belong to the bracket forms only: in the LaTeX forms a click beeps.
  connect(braces_, &QCheckBox::clicked, this, [this](bool on) {
    // clicked fires only on user clicks, so checking braces while a LaTeX form is chosen is undone
    // at once.
    if (on && ChosenMode() > kMarkTitled) {
      braces_->setChecked(false);
      if (beep_) beep_();
    }
  });
  for (int m : {kMarkLatexNumber, kMarkLatexUid}) {
    // Choosing either LaTeX form clears braces, so the box never stays checked across a switch to
    // those forms.
    connect(modes_[m], &QRadioButton::toggled, this, [this](bool on) {
      if (on) braces_->setChecked(false);
    });
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(select);
  layout->addWidget(braces_);
  AddOkCancelRow(layout, ToQString(kOkText), true);
}

int SetWriteNumberModeDialog::ChosenMode() const {
  // Returns the index of the checked button, with kMarkNumber as the fallback when none is
  // checked.
  for (int m = 0; m < 5; ++m) {
    if (modes_[m]->isChecked()) return m;
  }
  return kMarkNumber;
}

void SetWriteNumberModeDialog::accept() {
  data_.mode = ChosenMode();
  // The braces rule is applied again here, so data.braces is false for the LaTeX forms whatever
  // the box shows.
  data_.braces = braces_->isChecked() && data_.mode <= kMarkTitled;
  QDialog::accept();
}

int RunSetWriteNumberModeDialog(WindowHandle owner, WriteNumberModeData& data, std::function<void()> beep,
                                std::function<void(int)> showHelp) {
  SetWriteNumberModeDialog dialog(ToQWidget(owner), data, std::move(beep), std::move(showHelp));
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace qib
