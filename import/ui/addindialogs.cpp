// QibSetListAddin and QibSetRecordAddin (see addindialogs.h).
#include "import/ui/addindialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/fileutil.h"
#include "core/messages.h"
#include "import/pluginconst.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "storage/blockfile.h"

namespace qib {
namespace {

// The box is parented to `parent`, so Qt deletes it with that widget; the control id lets the
// dialog's id-based code find it, and `checked` sets its starting state.
QCheckBox* MakeCheck(QWidget* parent, const char16_t* text, int id, bool checked) {
  auto* box = new QCheckBox(QString::fromUtf16(text), parent);
  SetControlId(box, id);
  box->setChecked(checked);
  return box;
}

// Converts a Qt string to the UTF-16 standard string the dialog values hold.
std::u16string FromQ(const QString& s) { return s.toStdU16String(); }

}  // namespace

// ---- QibSetListAddin ---------------------------------------------------------------------

QibSetListAddin::QibSetListAddin(QWidget* parent, const ListAddinDialogValues& values, FolderState* folders,
                                 std::function<void(int topic)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibSetListAddin"), QString::fromUtf16(kListAddinTitle), kHelpListAddin,
                    std::move(showHelp)),
      values_(values),
      folders_(folders) {
  // Builds the page top to bottom: the add-in's message, the file row with its browse button, the
  // four option boxes, then the OK/Cancel row.
  auto* layout = new QVBoxLayout(this);
  auto* message = new QLabel(ToQString(values.message), this);
  SetControlId(message, kCtlAddinMessage);
  message->setWordWrap(true);
  layout->addWidget(message);
  layout->addWidget(new QLabel(QStringLiteral("読み込むﾌｧｲﾙの名前"), this));
  auto* row = new QHBoxLayout;
  file_ = new QLineEdit(ToQString(values.importFile), this);
  SetControlId(file_, kCtlAddinImportFile);
  // The edit takes at most kAddinNameRoom - 1 characters.
  file_->setMaxLength(static_cast<int>(kAddinNameRoom - 1));
  row->addWidget(file_, 1);
  browse_ = MakeButton(QStringLiteral(">>ﾌｧｲﾙ参照(&F)"), kCtlAddinBrowse);
  browse_->setEnabled(folders_ != nullptr);
  row->addWidget(browse_);
  layout->addLayout(row);
  clipboard_ = MakeCheck(this, u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞ(&L)から読み込む", kCtlAddinClipboard, values.fromClipboard);
  exclude_ = MakeCheck(this, u"重複の検出されたﾚｺｰﾄﾞは自動的に排除する(&I)", kCtlAddinExclude, values.excludeDuplicates);
  setOptions_ = MakeCheck(this, kSetOptionsFirstText, kCtlAddinSetOptions, values.setOptionsFirst);
  deleteFile_ = MakeCheck(this, u"読み終わった読み込みﾌｧｲﾙを自動的に削除する(&D)", kCtlAddinDeleteFile, values.deleteFile);
  for (QCheckBox* box : {clipboard_, exclude_, setOptions_, deleteFile_}) layout->addWidget(box);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
  // Connected to `clicked` rather than `toggled`, so the setChecked(false) in ClipboardClicked
  // does not call it again.
  connect(clipboard_, &QCheckBox::clicked, this, [this](bool checked) { ClipboardClicked(checked); });
  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  // Run once after the boxes take their starting states, so a dialog opened with fromClipboard set
  // starts with the file controls disabled.
  UpdateEnabling();
  file_->setFocus();
}

// The file edit, browse button and delete-file box apply only when reading a file, so checking the
// clipboard disables all three. Browse also needs `folders_`: with the clipboard unchecked and no
// folders, the edit is enabled and the button is not.
void QibSetListAddin::UpdateEnabling() {
  const bool file = !clipboard_->isChecked();
  file_->setEnabled(file);
  browse_->setEnabled(file && folders_ != nullptr);
  deleteFile_->setEnabled(file);
}

// Any answer but Yes unchecks the box again; the enabling is then recomputed for whichever state
// the box ended in.
void QibSetListAddin::ClipboardClicked(bool checked) {
  // The clipboard may not hold what the add-in expects: asked before it is chosen.
  if (checked && ShowMessage(ToWindowHandle(this), kMsgSwitchToClipboard, kMsgKindYesNo, 0) != kIdYes)
    clipboard_->setChecked(false);
  UpdateEnabling();
}

// ChooseTextFile returning 1 means a file was chosen, and its path replaces the edit's text; on
// any other result the edit keeps its text. Focus returns to the edit either way.
void QibSetListAddin::Browse() {
  if (folders_ == nullptr) return;
  BlockFile chosen;
  // The file dialog's Help opens this dialog's topic (it has no topic of its own).
  folders_->helpContextId = helpTopic();
  if (ChooseTextFile(*folders_, ToWindowHandle(this), chosen, kAddinBrowseTitle, nullptr, 0, kTextFileTagged,
                     kEncodingBoxFour, 1) == 1)
    file_->setText(ToQString(chosen.path));
  file_->setFocus();
}

// A file name is checked only when reading a file. A nonzero message number is shown, the name is
// selected for retyping and the dialog stays open. With the clipboard checked,
// `values_.importFile` keeps the name the dialog was opened with.
void QibSetListAddin::accept() {
  if (!clipboard_->isChecked()) {
    const std::u16string name = FromQ(file_->text());
    const int message = CheckListAddinFile(name);
    if (message != 0) {
      ShowMessage(ToWindowHandle(this), message, kMsgKindOk, 0);
      file_->setFocus();
      file_->selectAll();
      return;
    }
    values_.importFile = name;
  }
  QibDialogBase::accept();
}

// After OK, `values_` already holds the checked name. Otherwise the edit's current text is taken.
// The four boxes are read as they stand in either case.
ListAddinDialogValues QibSetListAddin::Values() const {
  ListAddinDialogValues values = values_;
  if (result() != QDialog::Accepted) values.importFile = FromQ(file_->text());
  values.fromClipboard = clipboard_->isChecked();
  values.excludeDuplicates = exclude_->isChecked();
  values.setOptionsFirst = setOptions_->isChecked();
  values.deleteFile = deleteFile_->isChecked();
  return values;
}

// ---- QibSetRecordAddin -------------------------------------------------------------------

QibSetRecordAddin::QibSetRecordAddin(QWidget* parent, const RecordAddinDialogValues& values,
                                     std::function<void(int topic)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibSetRecordAddin"), QString::fromUtf16(kRecordAddinTitle),
                    kHelpRecordAddin, std::move(showHelp)) {
  // Only kAddinModeShow selects the Show radio; any other mode value opens with Read selected.
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("機能の選択"), this);
  auto* groupLayout = new QVBoxLayout(group);
  read_ = new QRadioButton(QStringLiteral("現在のﾚｺｰﾄﾞの詳細ﾃﾞｰﾀを読み込む(&R)"), group);
  SetControlId(read_, kCtlAddinModeRead);
  show_ = new QRadioButton(QStringLiteral("現在のﾚｺｰﾄﾞをWeb上に表示する(&S)"), group);
  SetControlId(show_, kCtlAddinModeShow);
  groupLayout->addWidget(read_);
  groupLayout->addWidget(show_);
  (values.mode == kAddinModeShow ? show_ : read_)->setChecked(true);
  layout->addWidget(group);
  setOptions_ = MakeCheck(this, kSetOptionsUtilityText, kCtlAddinSetOptions, values.setOptionsFirst);
  // Any nonzero helpFirst checks the box, and Values maps the box back to kAddinHelpFirst or 0.
  helpFirst_ = MakeCheck(this, kHelpFirstText, kCtlAddinHelpFirst, values.helpFirst != 0);
  layout->addWidget(setOptions_);
  layout->addWidget(helpFirst_);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
}

// Starts from a default-built value, so fields the dialog does not show take their defaults rather
// than the caller's values.
RecordAddinDialogValues QibSetRecordAddin::Values() const {
  RecordAddinDialogValues values;
  values.mode = show_->isChecked() ? kAddinModeShow : kAddinModeRead;
  values.setOptionsFirst = setOptions_->isChecked();
  values.helpFirst = helpFirst_->isChecked() ? kAddinHelpFirst : 0;
  return values;
}

// ---- hooks --------------------------------------------------------------------------------

void InstallAddinDialogs(AddinState& addin, FolderState* folders, std::function<void(int topic)> showHelp) {
  // Each hook runs its dialog modally. On cancel it returns false and leaves `values` as they
  // were; on OK it replaces them and returns true. `folders` is captured as a pointer, so it must
  // outlive the hook.
  addin.dialogs.setListAddin = [folders, showHelp](WindowHandle owner, ListAddinDialogValues& values) {
    QibSetListAddin dialog(ToQWidget(owner), values, folders, showHelp);
    if (dialog.exec() != QDialog::Accepted) return false;
    values = dialog.Values();
    return true;
  };
  addin.dialogs.setRecordAddin = [showHelp](WindowHandle owner, RecordAddinDialogValues& values) {
    QibSetRecordAddin dialog(ToQWidget(owner), values, showHelp);
    if (dialog.exec() != QDialog::Accepted) return false;
    values = dialog.Values();
    return true;
  };
}

}  // namespace qib
