// QibExport and QibSendRecordMode, and the export and send commands around them.
#include "export/ui/exportdialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "storage/database.h"
#include "settings/folders.h"
#include "core/messages.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

namespace {

std::function<void(int)> HelpOf(const ExportContext& context) {
  // With no folder state, the dialog gets an empty help callback.
  return context.folders != nullptr ? context.folders->showHelp : std::function<void(int)>{};
}

int SelectedCount(const ExportContext& context) {
  // With no database the count is 0, so the selection target is refused in accept().
  return context.database != nullptr ? context.database->list.selectedCount : 0;
}

}  // namespace

// ---- QibExport -----------------------------------------------------------------------

QibExport::QibExport(QWidget* parent, ExportState& state, const ExportContext& context,
                     FormatTransferContext& layout)
    : QibDialogBase(parent, QStringLiteral("QibExport"), QStringLiteral("ﾚｺｰﾄﾞの書き出し"), kHelpExport,
                    HelpOf(context)),
      state_(state),
      context_(context),
      layout_(layout),
      selectedCount_(SelectedCount(context)) {
  auto* layoutBox = new QVBoxLayout(this);

  auto* kindGroup = new QGroupBox(QStringLiteral("形式"), this);
  auto* kindGrid = new QVBoxLayout(kindGroup);
  // The index k equals kExportFormatted, kExportUntagged and kExportSpecial, so kinds_ is indexed
  // by kind and accept() stores k directly as the kind.
  const char16_t* kindTexts[3] = {u"ﾃｷｽﾄﾌｧｲﾙ", u"ﾀｸﾞ無しﾃｷｽﾄﾌｧｲﾙ", u"特定形式ﾌｧｲﾙ"};
  const int kindIds[3] = {kIdExportFormatted, kIdExportUntagged, kIdExportSpecial};
  for (int k = 0; k < 3; ++k) {
    auto* row = new QHBoxLayout;
    kinds_[k] = new QRadioButton(ToQString(kindTexts[k]), kindGroup);
    SetControlId(kinds_[k], kindIds[k]);
    row->addWidget(kinds_[k], 1);
    if (k == kExportFormatted) {
      formatSheet_ = MakeButton(QStringLiteral("書式設定"), kIdExportFormatSheet);
      row->addWidget(formatSheet_);
    } else if (k == kExportUntagged) {
      untaggedLayout_ = MakeButton(QStringLiteral("書式設定"), kIdExportUntaggedLayout);
      connect(untaggedLayout_, &QPushButton::clicked, this, &QibExport::EditUntaggedLayout);
      row->addWidget(untaggedLayout_);
    }
    kindGrid->addLayout(row);
    // toggled fires for the button losing its check as well as the one gaining it, so
    // UpdateEnabled runs on each kind change.
    connect(kinds_[k], &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
  }
  // The list-format sheet edits the export's copy of the list format.
  formatSheet_->setEnabled(static_cast<bool>(context.editListFormat));
  // Edits state_ directly, so changes to the format and title persist even if the export dialog is
  // then cancelled.
  connect(formatSheet_, &QPushButton::clicked, this, [this] {
    if (context_.editListFormat) context_.editListFormat(ToWindowHandle(this), state_.format, state_.title);
  });
  // The special format needs a write plug-in host.
  bool plugins = context.writePlugins != nullptr && context.writePlugins->choose;
  kinds_[kExportSpecial]->setEnabled(plugins);
  int kind = state.kind;
  // An out-of-range kind, or the special kind with no plug-in host, falls back to formatted, so
  // the checked button is always enabled.
  if (kind < 0 || kind > 2 || (kind == kExportSpecial && !plugins)) kind = kExportFormatted;
  kinds_[kind]->setChecked(true);
  layoutBox->addWidget(kindGroup);

  auto* targetGroup = new QGroupBox(QStringLiteral("対象"), this);
  auto* targetBox = new QVBoxLayout(targetGroup);
  const char16_t* targetTexts[3] = {u"現在のﾚｺｰﾄﾞ", u"選択されたﾚｺｰﾄﾞ", u"全てのﾚｺｰﾄﾞ"};
  const int targetIds[3] = {kIdExportCurrent, kIdExportSelected, kIdExportAll};
  for (int t = 0; t < 3; ++t) {
    auto* row = new QHBoxLayout;
    targets_[t] = new QRadioButton(ToQString(targetTexts[t]), targetGroup);
    SetControlId(targets_[t], targetIds[t]);
    row->addWidget(targets_[t], 1);
    if (t == kTargetSelection) {
      letter_ = new QLineEdit(targetGroup);
      letter_->setReadOnly(true);
      letter_->setMaximumWidth(40);
      SetControlId(letter_, kIdExportSelectionLetter);
      if (context.database != nullptr) {
        const RecordList& list = context.database->list;
        // Shows the one-character letter of the current selection record; it is read-only and only
        // informs.
        letter_->setText(ToQString(std::u16string_view(list.selections[list.currentSelection].letter, 1)));
      }
      row->addWidget(letter_);
    }
    targetBox->addLayout(row);
  }
  int target = InitialExportTarget(state.target, selectedCount_);
  // Guards the radio array index against a target value outside 0 to 2.
  if (target < 0 || target > 2) target = kTargetCurrent;
  targets_[target]->setChecked(true);
  layoutBox->addWidget(targetGroup);

  clipboard_ = new QCheckBox(QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞへ"), this);
  SetControlId(clipboard_, kIdExportClipboard);
  clipboard_->setChecked(state.toClipboard);
  connect(clipboard_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  layoutBox->addWidget(clipboard_);
  alsoRtf_ = new QCheckBox(QStringLiteral("RTF形式も書き込む"), this);
  SetControlId(alsoRtf_, kIdExportAlsoRtf);
  alsoRtf_->setChecked(state.alsoRtf);
  layoutBox->addWidget(alsoRtf_);

  AddOkCancelRow(layoutBox, QString::fromUtf16(kOkText), true);
  // Runs once all controls exist, so the initial enabled states match the restored choices.
  UpdateEnabled();
}

void QibExport::UpdateEnabled() {
  // The kind's setChecked in the constructor fires toggled before the check boxes are created.
  if (clipboard_ == nullptr || alsoRtf_ == nullptr) return;  // still being built
  bool formatted = kinds_[kExportFormatted]->isChecked();
  untaggedLayout_->setEnabled(kinds_[kExportUntagged]->isChecked());
  // The special format writes to a file only.
  if (kinds_[kExportSpecial]->isChecked()) clipboard_->setChecked(false);
  clipboard_->setEnabled(!kinds_[kExportSpecial]->isChecked());
  alsoRtf_->setEnabled(formatted && clipboard_->isChecked());
}

void QibExport::EditUntaggedLayout() {
  std::u16string order;
  // A negative result means the layout dialog was cancelled; only a confirmed layout is rebuilt,
  // from the returned field letters.
  int options = EditUntaggedOutputFormat(ToWindowHandle(this), layout_, order, 1);
  if (options >= 0) SetExportLayout(state_, options, order);
}

void QibExport::accept() {
  ExportChoices c;
  for (int k = 0; k < 3; ++k)
    if (kinds_[k]->isChecked()) c.kind = k;
  for (int t = 0; t < 3; ++t)
    if (targets_[t]->isChecked()) c.target = t;
  // The dialog stays open so another target can be picked.
  if (c.target == kTargetSelection && selectedCount_ <= 0) {
    ShowMessage(ToWindowHandle(this), kMsgNoSelectedRecords, kMsgKindOk, 0);
    return;
  }
  // Both flags are recomputed from the kind rather than trusted from the check boxes.
  c.toClipboard = clipboard_->isChecked() && c.kind != kExportSpecial;
  c.alsoRtf = c.toClipboard && c.kind == kExportFormatted && alsoRtf_->isChecked();
  choices_ = c;
  // The state is updated only on OK; Cancel keeps the previous choices for the next export.
  state_.kind = c.kind;
  state_.target = c.target;
  state_.toClipboard = c.toClipboard;
  state_.alsoRtf = c.alsoRtf;
  QDialog::accept();
}

// ---- QibSendRecordMode -----------------------------------------------------------------

QibSendRecordMode::QibSendRecordMode(QWidget* parent, int selectedCount, std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibSendRecordMode"), QStringLiteral("ﾚｺｰﾄﾞを送る"),
                    kHelpSendRecordMode, std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);
  current_ = new QRadioButton(QStringLiteral("現在のﾚｺｰﾄﾞのみを送る"), this);
  SetControlId(current_, kIdSendCurrent);
  selected_ = new QRadioButton(QStringLiteral("選択されたﾚｺｰﾄﾞを送る"), this);
  SetControlId(selected_, kIdSendSelected);
  layout->addWidget(current_);
  layout->addWidget(selected_);
  current_->setChecked(true);
  // Sending the selection is offered only when records are selected.
  selected_->setEnabled(selectedCount > 0);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
}

int QibSendRecordMode::mode() const {
  // Checking isEnabled as well makes a disabled selection button always yield the current record.
  return selected_->isEnabled() && selected_->isChecked() ? kTargetSelection : kTargetCurrent;
}

// ---- the commands ------------------------------------------------------------------------

int RunExportCommand(ExportContext& context, ExportState& state, FormatTransferContext& layout) {
  // The current format is copied into the state before the dialog, so the format sheet edits start
  // from it.
  if (context.formats != nullptr) BeginExport(state, context.formats->CurrentFormat);
  // The main windows are disabled for the dialog and the export, and re-enabled afterward whatever
  // the result.
  if (context.enableMainWindows) context.enableMainWindows(0, 0);
  ExportChoices choices;
  bool accepted;
  {
    // The dialog is scoped so it is destroyed before the export runs; its choices are read first.
    QibExport dialog(ToQWidget(context.owner), state, context, layout);
    accepted = dialog.exec() == QDialog::Accepted;
    choices = dialog.choices();
  }
  // Cancel returns 0, the same value as an export that wrote nothing.
  int result = accepted ? ExportRecords(context, state, choices) : 0;
  if (context.enableMainWindows) context.enableMainWindows(1, 0);
  return result;
}

int RunSendRecordsCommand(ExportContext& context, ExportState& state) {
  int mode;
  {
    QibSendRecordMode dialog(ToQWidget(context.owner), SelectedCount(context), HelpOf(context));
    // Cancel returns 0 without sending anything.
    if (dialog.exec() != QDialog::Accepted) return 0;
    mode = dialog.mode();
  }
  return SendRecords(context, state, mode);
}

}  // namespace qib
