// QibPrint and QibFormatPage.
#include "citation/ui/printdialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/messages.h"
#include "core/ui/stepspinbox.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

namespace {

// The number typed in an edit, or -1 when it holds none.
int TypedNumber(const QLineEdit* edit) {
  // For example, " 12 " gives 12, while "" or "a" gives -1; zero and negative numbers come back as
  // typed, so callers check the range.
  bool ok = false;
  const int n = edit->text().trimmed().toInt(&ok);
  return ok ? n : -1;
}

}  // namespace

QibFormatPageDialog::QibFormatPageDialog(QWidget* parent, FormatPageData& data, std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibFormatPage"), ToQString(kFormatPageTitle), kHelpFormatPage,
                    std::move(showHelp)),
      data_(data) {
  // The dialog reads and writes only through data.settings and data.state, so both must point to
  // live objects.
  const PrinterSetup& setup = data.settings->setup;
  auto* layout = new QVBoxLayout(this);
  auto* marginBox = new QGroupBox(ToQString(u"余白 (mm)"), this);
  auto* grid = new QGridLayout(marginBox);
  const char16_t* labels[4] = {u"上(&T)", u"下(&B)", u"左(&L)", u"右(&R)"};
  const int ids[4] = {kIdPageTop, kIdPageBottom, kIdPageLeft, kIdPageRight};
  const int values[4] = {setup.top, setup.bottom, setup.left, setup.right};
  for (int i = 0; i < 4; ++i) {
    // A margin box: its arrows step within 10..100 mm, while any number can be
    // typed (OK takes 0..100 and ignores the rest).
    margins_[i] = new StepRangeSpinBox(marginBox, 0, 999, 10, 100);
    SetControlId(margins_[i], ids[i]);
    margins_[i]->setValue(values[i]);
    auto* label = new QLabel(ToQString(labels[i]), marginBox);
    label->setBuddy(margins_[i]);
    // Two margins share each row: i=0 (top) sits at row 0, columns 0-1; i=1 (bottom) at row 0,
    // columns 2-3; i=2 (left) at row 1, columns 0-1; i=3 (right) at row 1, columns 2-3.
    grid->addWidget(label, i / 2, (i % 2) * 2);
    grid->addWidget(margins_[i], i / 2, (i % 2) * 2 + 1);
  }
  layout->addWidget(marginBox);

  auto* headerBox = new QGroupBox(ToQString(u"ﾌｧｲﾙ名のﾍｯﾀﾞｰ"), this);
  auto* headerRow = new QHBoxLayout(headerBox);
  auto* noHeader = new QRadioButton(ToQString(u"なし(&N)"), headerBox);
  header_ = new QRadioButton(ToQString(u"あり(&H)"), headerBox);
  SetControlId(noHeader, kIdPageNoHeader);
  SetControlId(header_, kIdPageHeader);
  (setup.header != 0 ? header_ : noHeader)->setChecked(true);
  headerRow->addWidget(noHeader);
  headerRow->addWidget(header_);
  layout->addWidget(headerBox);

  auto* form = new QGridLayout;
  numbers_ = new QComboBox(this);
  SetControlId(numbers_, kIdPageNumbers);
  for (const PageNumberStyle& style : PageNumberStyles) numbers_->addItem(ToQString(style.label));
  // Combo indices follow the order of PageNumberStyles; the stored pageIndex is clamped to 0..7
  // for display, and accept() writes back the index that is shown.
  numbers_->setCurrentIndex(std::clamp(data.settings->pageIndex, 0, 7));
  spacing_ = new QComboBox(this);
  SetControlId(spacing_, kIdPageSpacing);
  for (std::u16string_view s : PrintLineSpacings) spacing_->addItem(ToQString(s));
  // The line spacing is clamped the same way, to 0..2, following the order of PrintLineSpacings.
  spacing_->setCurrentIndex(std::clamp(data.settings->lineSpacing, 0, 2));
  form->addWidget(new QLabel(ToQString(u"ﾍﾟｰｼﾞ番号"), this), 0, 0);
  form->addWidget(numbers_, 0, 1);
  form->addWidget(new QLabel(ToQString(u"行間"), this), 1, 0);
  form->addWidget(spacing_, 1, 1);
  layout->addLayout(form);

  auto* rangeBox = new QGroupBox(ToQString(u"印刷するﾍﾟｰｼﾞ"), this);
  auto* rangeGrid = new QGridLayout(rangeBox);
  auto* every = new QRadioButton(ToQString(u"全てのﾍﾟｰｼﾞ(&A)"), rangeBox);
  range_ = new QRadioButton(ToQString(u"ﾍﾟｰｼﾞを指定(&S)"), rangeBox);
  SetControlId(every, kIdPageEvery);
  SetControlId(range_, kIdPageRange);
  first_ = new QLineEdit(QString::number(data.state->firstPage), rangeBox);
  // A last page at or above kPrintPageMax means printing to the end and is shown as 0, the form
  // that the hint label below describes.
  last_ = new QLineEdit(QString::number(data.state->lastPage >= kPrintPageMax ? 0 : data.state->lastPage), rangeBox);
  SetControlId(first_, kIdPageFirst);
  SetControlId(last_, kIdPageLast);
  rangeGrid->addWidget(every, 0, 0, 1, 4);
  rangeGrid->addWidget(range_, 1, 0);
  rangeGrid->addWidget(first_, 1, 1);
  rangeGrid->addWidget(new QLabel(ToQString(u"～"), rangeBox), 1, 2);
  rangeGrid->addWidget(last_, 1, 3);
  rangeGrid->addWidget(new QLabel(ToQString(u"（最後のﾍﾟｰｼﾞ= 0）"), rangeBox), 2, 1, 1, 3);
  (data.state->pageRange ? range_ : every)->setChecked(true);
  // The page edits are enabled only while the range choice is selected; the toggled connection
  // below keeps them in step.
  first_->setEnabled(data.state->pageRange);
  last_->setEnabled(data.state->pageRange);
  connect(range_, &QRadioButton::toggled, this, [this](bool on) {
    first_->setEnabled(on);
    last_->setEnabled(on);
  });
  layout->addWidget(rangeBox);
  AddOkCancelRow(layout, ToQString(kOkText), true);
}

void QibFormatPageDialog::accept() {
  PrinterSetup& setup = data_.settings->setup;
  // The targets array is parallel to margins_ and values: top, bottom, left, right.
  int32_t* targets[4] = {&setup.top, &setup.bottom, &setup.left, &setup.right};
  for (int i = 0; i < 4; ++i) {
    const int v = margins_[i]->value();
    // A value outside 0..100 leaves only that margin unchanged; the other margins are still
    // stored.
    if (v >= 0 && v <= 100) *targets[i] = v;
  }
  setup.header = header_->isChecked() ? 1 : 0;
  data_.settings->pageIndex = numbers_->currentIndex();
  data_.settings->lineSpacing = spacing_->currentIndex();
  PrintState& state = *data_.state;
  // The typed page numbers below are stored even when all pages is chosen.
  state.pageRange = range_->isChecked();
  const int first = TypedNumber(first_);
  // A first page that is not a number, or lies outside 1..kPrintPageMax, keeps the previous
  // firstPage.
  if (first >= 1 && first <= kPrintPageMax) state.firstPage = first;
  int last = TypedNumber(last_);
  // Zero means printing to the end and is stored as kPrintPageMax, the reverse of the display
  // mapping in the constructor.
  if (last == 0) last = kPrintPageMax;
  if (last >= 1 && last <= kPrintPageMax) state.lastPage = last;
  // Keeps first no greater than last: typing 9 and 3 stores firstPage 3 and lastPage 9.
  if (state.lastPage < state.firstPage) std::swap(state.firstPage, state.lastPage);
  QDialog::accept();
}

int RunFormatPageDialog(WindowHandle owner, FormatPageData& data, std::function<void(int)> showHelp) {
  QibFormatPageDialog dialog(ToQWidget(owner), data, std::move(showHelp));
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

QibPrintDialog::QibPrintDialog(QWidget* parent, PrintDialogData& data, std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibPrint"), ToQString(kPrintTitle), kHelpPrint, showHelp),
      data_(data),
      showHelp_(std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);
  auto* targetBox = new QGroupBox(ToQString(u"印刷するﾃﾞｰﾀ"), this);
  auto* targetLayout = new QVBoxLayout(targetBox);
  const char16_t* texts[3] = {u"現在のﾚｺｰﾄﾞ(&C)", u"選択されたﾚｺｰﾄﾞ(&S)", u"全てのﾚｺｰﾄﾞ(&L)"};
  const int ids[3] = {kIdPrintCurrent, kIdPrintSelected, kIdPrintAll};
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    targets_[i] = new QRadioButton(ToQString(texts[i]), targetBox);
    SetControlId(targets_[i], ids[i]);
    group->addButton(targets_[i], i);
    targetLayout->addWidget(targets_[i]);
  }
  // An out-of-range stored target is clamped to the three buttons for display.
  targets_[std::clamp(data.state->target, 0, 2)]->setChecked(true);
  // Shows selectionLetter as a single character.
  auto* letter = new QLabel(QString(QChar(data.selectionLetter)), targetBox);
  SetControlId(letter, kIdPrintLetter);
  targetLayout->addWidget(letter);
  // No selected records: the choice goes back, with a message.
  connect(targets_[kPrintSelected], &QRadioButton::clicked, this, [this] {
    // The handler acts only when there are no selected records.
    if (data_.selectedCount > 0) return;
    ShowMessage(ToWindowHandle(this), kMsgNoSelectedRecords, kMsgKindOk, 0);
    // state->target changes only in accept(), so it still holds the value from when the dialog
    // opened: if that was All, the check returns to All even if the user had moved to Current, and
    // if it was Selected, the check falls back to Current.
    targets_[data_.state->target == kPrintSelected ? kPrintCurrent : data_.state->target]->setChecked(true);
  });
  layout->addWidget(targetBox);

  auto* buttons = new QHBoxLayout;
  QPushButton* format = MakeButton(ToQString(u"印刷ﾃﾞｰﾀの書式設定(&D)"), kIdPrintFormat);
  QPushButton* page = MakeButton(ToQString(u"印刷ﾍﾟｰｼﾞ設定(&P)"), kIdPrintPage);
  QPushButton* font = MakeButton(ToQString(u"ﾌｫﾝﾄ設定(&F)"), kIdPrintFont);
  // The format and font buttons stay disabled when their hooks are empty, so the handlers below
  // never call an empty function.
  format->setEnabled(static_cast<bool>(data.editFormat));
  font->setEnabled(static_cast<bool>(data.chooseFont));
  // The sheet works on a copy and replaces format and title only after OK.
  connect(format, &QPushButton::clicked, this, [this] {
    // When editFormat returns true, the new title is cut to at most kPrinterTitleRoom - 1 UTF-16
    // units.
    if (data_.editFormat(ToWindowHandle(this), data_.state->format, data_.state->title))
      data_.state->title = data_.state->title.substr(0, kPrinterTitleRoom - 1);
  });
  connect(page, &QPushButton::clicked, this, [this] {
    // The page dialog writes straight into data_.settings and data_.state, so its changes remain
    // even if this dialog is then cancelled; its return value is not used.
    FormatPageData pageData{data_.settings, data_.state};
    RunFormatPageDialog(ToWindowHandle(this), pageData, showHelp_);
  });
  connect(font, &QPushButton::clicked, this, [this] { data_.chooseFont(ToWindowHandle(this)); });
  buttons->addWidget(format);
  buttons->addWidget(page);
  buttons->addWidget(font);
  layout->addLayout(buttons);
  AddOkCancelRow(layout, ToQString(kExecuteText), true);
}

void QibPrintDialog::accept() {
  // The QButtonGroup is exclusive by default, so at most one button matches; if none is checked,
  // the target stays as it was.
  for (int i = 0; i < 3; ++i) {
    if (targets_[i]->isChecked()) data_.state->target = i;
  }
  QDialog::accept();
}

int RunPrintDialog(WindowHandle owner, PrintDialogData& data, std::function<void(int)> showHelp) {
  QibPrintDialog dialog(ToQWidget(owner), data, std::move(showHelp));
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace qib
