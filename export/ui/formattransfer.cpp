// QibFormatTransfer: the untagged layout dialog of the import and the export.
#include "export/ui/formattransfer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "settings/settings.h"
#include "platform/clipboard.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

namespace {

// Each array is indexed by separator kind (newline 0, tab 1, bar 2, CSV 3), so radios_[kind]
// always matches kUntaggedNewline..kUntaggedCsv even though the control ids are not in ascending
// order.
constexpr int kSeparatorIds[4] = {kIdTransferNewline, kIdTransferTab, kIdTransferBar, kIdTransferCsv};
constexpr const char16_t* kSeparatorTexts[4] = {u"改行(&N)", u"ﾀﾌﾞ(&T)", u"|(&B)", u"CSV(&C)"};

// Copies the UTF-16 code units as they are; size() counts code units, so surrogate pairs stay two
// units, just as the order edit counts them.
std::u16string ToU16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// The first-record flag of a use: the import's and the export's are apart.
int& FirstRecordFlagOf(UntaggedLayout& layout, int use) {
  // Returns a reference so the constructor can read it and accept() can write it. A dialog run for
  // import never touches writeItemNames, and one run for export never touches ignoreFirstRecord.
  return use == kTransferUseImport ? layout.ignoreFirstRecord : layout.writeItemNames;
}

}  // namespace

QibFormatTransfer::QibFormatTransfer(QWidget* parent, FormatTransferContext& context, int use)
    : QibDialogBase(parent, QStringLiteral("QibFormatTransfer"), QStringLiteral("ﾀｸﾞ無しﾌｧｲﾙの書式"),
                    kHelpFormatTransfer, context.showHelp),
      context_(context),
      use_(use),
      separator_(context.layout->separator) {
  auto* layout = new QVBoxLayout(this);

  auto* orderRow = new QHBoxLayout;
  orderRow->addWidget(new QLabel(QStringLiteral("項目の順序"), this));
  order_ = new QLineEdit(this);
  // Capped at kFieldOrderMaxLetters, so the edit never holds more than SetUntaggedFormat keeps.
  order_->setMaxLength(kFieldOrderMaxLetters);
  order_->setText(ToQString(context.layout->order));
  SetControlId(order_, kIdTransferOrderEdit);
  orderRow->addWidget(order_, 1);
  layout->addLayout(orderRow);

  auto* itemRow = new QHBoxLayout;
  items_ = new QComboBox(this);
  SetControlId(items_, kIdTransferItemCombo);
  for (const UntaggedItem& item : UntaggedItemTable) items_->addItem(ToQString(item.name));
  // Starts on the Author(s) row: FindUntaggedItem(u'A') is index 1 in the item table.
  items_->setCurrentIndex(FindUntaggedItem(u'A'));
  itemRow->addWidget(items_, 1);
  QPushButton* itemButton = MakeButton(QStringLiteral("項目(&I)"), kIdTransferItemButton);
  connect(itemButton, &QPushButton::clicked, this, &QibFormatTransfer::InsertItemLetter);
  itemRow->addWidget(itemButton);
  QPushButton* defaults = MakeButton(QStringLiteral("標準設定に戻す(&S)"), kIdTransferDefaults);
  connect(defaults, &QPushButton::clicked, this, &QibFormatTransfer::RestoreDefaults);
  itemRow->addWidget(defaults);
  layout->addLayout(itemRow);

  auto* group = new QGroupBox(QStringLiteral("区切り"), this);
  auto* groupLayout = new QHBoxLayout(group);
  for (int kind = 0; kind < 4; ++kind) {
    radios_[kind] = new QRadioButton(ToQString(kSeparatorTexts[kind]), group);
    SetControlId(radios_[kind], kSeparatorIds[kind]);
    groupLayout->addWidget(radios_[kind]);
    // A click on the radio already chosen only beeps; another one changes the kind.
    connect(radios_[kind], &QRadioButton::clicked, this, [this, kind] { ChooseSeparator(kind); });
  }
  // Indexes by the layout's separator, so that value must lie in 0..3, the range SetUntaggedFormat
  // keeps.
  radios_[separator_]->setChecked(true);
  layout->addWidget(group);

  firstRecord_ = new QCheckBox(ToQString(use == kTransferUseImport ? kTransferIgnoreFirstText : kTransferWriteNamesText),
                               this);
  SetControlId(firstRecord_, kIdTransferFirstRecord);
  firstRecord_->setChecked(FirstRecordFlagOf(*context.layout, use) != 0);
  layout->addWidget(firstRecord_);
  includeDeleted_ = new QCheckBox(ToQString(kTransferIncludeDeletedText), this);
  SetControlId(includeDeleted_, kIdTransferIncludeDeleted);
  includeDeleted_->setChecked(context.layout->includeDeleted != 0);
  includeDeleted_->setVisible(use == kTransferUseExport);
  layout->addWidget(includeDeleted_);
  // The first-record box is offered only for tab and CSV. Its checked state is still loaded, and
  // accept() ignores it while it is hidden.
  firstRecord_->setVisible(separator_ == kUntaggedTab || separator_ == kUntaggedCsv);

  AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
}

void QibFormatTransfer::ChooseSeparator(int kind) {
  if (kind == separator_) {
    if (context_.beep) context_.beep();
    return;
  }
  separator_ = kind;
  bool flagShown = kind == kUntaggedTab || kind == kUntaggedCsv;
  // Leaving tab or CSV unchecks the box, so switching back later starts unticked.
  if (!flagShown) firstRecord_->setChecked(false);
  firstRecord_->setVisible(flagShown);
}

// The chosen item's letter goes both to the clipboard and into the order edit at the cursor. The
// index guard also covers an empty combo, which reports -1.
void QibFormatTransfer::InsertItemLetter() {
  int index = items_->currentIndex();
  if (index < 0 || index >= kUntaggedItemCount) return;
  std::u16string letter(1, UntaggedItemTable[index].letter);
  ClipboardContent content;
  content.has_text = true;
  content.text = letter;
  Clipboard().SetContent(ToWindowHandle(this), content);
  order_->insert(ToQString(letter));
  order_->setFocus();
}

void QibFormatTransfer::RestoreDefaults() {
  order_->setText(ToQString(kDefaultFieldOrder));
  radios_[kUntaggedNewline]->setChecked(true);
  // setChecked does not emit clicked, so ChooseSeparator is called by hand to update separator_
  // and the flag box. The guard skips it when newline is already chosen, which would otherwise
  // beep.
  if (separator_ != kUntaggedNewline) ChooseSeparator(kUntaggedNewline);
}

void QibFormatTransfer::accept() {
  std::u16string order = ToU16(order_->text());
  UntaggedLayout& layout = *context_.layout;
  // An invalid order leaves the layout untouched and result_ at 0. Missing required items only
  // produce warnings and still count as valid.
  if (ValidateFieldOrder(ToWindowHandle(this), order) == 0) {
    SetUntaggedFormat(layout, order, separator_);
    bool flagOffered = separator_ == kUntaggedTab || separator_ == kUntaggedCsv;
    FirstRecordFlagOf(layout, use_) = flagOffered && firstRecord_->isChecked() ? 1 : 0;
    // A dialog run for import always clears includeDeleted.
    layout.includeDeleted = use_ == kTransferUseExport && includeDeleted_->isChecked() ? 1 : 0;
    result_ = 1;
  }
  // Runs even after a rejected order, in which case it saves the unchanged previous setting.
  SaveTransferFileSettings(context_.settingsFile, layout.order, layout.separator);
  // The dialog is Accepted in both cases, so callers must check result_value() rather than exec().
  QDialog::accept();
}

int ShowFormatTransferDialog(WindowHandle owner, FormatTransferContext& context, int use) {
  QibFormatTransfer dialog(ToQWidget(owner), context, use);
  // Cancel or close returns 0 without touching the layout.
  if (dialog.exec() != QDialog::Accepted) return 0;
  return dialog.result_value();
}

int EditUntaggedOutputFormat(WindowHandle owner, FormatTransferContext& context, std::u16string& order,
                             int exportFlag) {
  UntaggedLayout& layout = *context.layout;
  // An empty setting is replaced before the dialog shows it, so the edit opens with the default
  // order.
  if (layout.order.empty()) layout.order = kDefaultFieldOrder;
  if (ShowFormatTransferDialog(owner, context, exportFlag != 0 ? kTransferUseExport : kTransferUseImport) != 1) {
    return -1;
  }
  order = layout.order.substr(0, kFieldOrderMaxLetters);
  const int names = exportFlag != 0 ? layout.writeItemNames : layout.ignoreFirstRecord;
  // Packs the choices into separate bits, because the separator is at most 3. For example, tab (1)
  // with include-deleted and item names gives 1 + 4 + 8 = 13. An import run always yields 0 for
  // include-deleted, since accept() cleared it.
  return layout.separator + 4 * layout.includeDeleted + 8 * names;
}

}  // namespace qib
