// The Qt dialogs of the reference-list run.
#include "citation/ui/makelistdialogs.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "citation/referencelist.h"
#include "citation/ui/outputfontdialog.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

namespace {

// Builds a read-only line edit that shows `text` and carries the control id; the three path and
// name rows of QibMakeList and the file-name row of QibSetListFile use it.
QLineEdit* ReadOnlyEdit(QWidget* parent, int id, std::u16string_view text) {
  auto* edit = new QLineEdit(ToQString(text), parent);
  edit->setReadOnly(true);
  SetControlId(edit, id);
  return edit;
}

// Creates a check box with its checked and enabled states already set, so each caller gives both
// in one call; a disabled box still reports its checked state to accept().
QCheckBox* CheckBox(QWidget* parent, int id, const char16_t* text, bool checked, bool enabled) {
  auto* box = new QCheckBox(ToQString(text), parent);
  box->setChecked(checked);
  box->setEnabled(enabled);
  SetControlId(box, id);
  return box;
}

}  // namespace

// ---- QibMakeList ------------------------------------------------------------------

MakeListDialog::MakeListDialog(QWidget* parent, MakeListDialogData& data, std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibMakeList"), ToQString(kMakeListTitle), kHelpMakeList, showHelp),
      data_(data),
      showHelp_(std::move(showHelp)) {
  auto* grid = new QGridLayout;
  // Labels and edits are paired by index: row i gets labels[i] in column 0 and edits[i] in column
  // 1, for rows 0 to 2.
  const char16_t* labels[] = {u"論文:", u"出力:", u"書式:"};
  QWidget* edits[] = {ReadOnlyEdit(this, kIdMakeListPaper, data.paperPath),
                      ReadOnlyEdit(this, kIdMakeListProcessed, data.processedPath),
                      ReadOnlyEdit(this, kIdMakeListFormatName, data.formatName)};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(ToQString(labels[i]), this), i, 0);
    grid->addWidget(edits[i], i, 1);
  }
  auto* comment = new QPlainTextEdit(ToQString(data.formatComment), this);
  comment->setReadOnly(true);
  comment->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  SetControlId(comment, kIdMakeListComment);
  // The format comment takes row 3 and spans both columns below the three rows.
  grid->addWidget(comment, 3, 0, 1, 2);
  // The log box is off and disabled where no log can be written (GroupCitation).
  separate_ = CheckBox(this, kIdMakeListSeparate, u"文献ﾘｽﾄを別ﾌｧｲﾙに出力(&S)", data.separateList, true);
  // Starts checked only when logging is both possible and wanted, so the disabled box is always
  // unchecked; with logEnabled false and writeLog true it shows unchecked, and OK then stores
  // writeLog as false.
  log_ = CheckBox(this, kIdMakeListLog, u"作業の記録をﾛｸﾞﾌｧｲﾙに出力(&L)", data.logEnabled && data.writeLog,
                  data.logEnabled);
  // Follows the same rule as the log box, gated by thebibliographyEnabled, so thebibliography also
  // ends false after OK whenever the environment is unavailable.
  bibliography_ = CheckBox(this, kIdMakeListBibliography, u"&thebibliography環境を使用する",
                           data.thebibliographyEnabled && data.thebibliography, data.thebibliographyEnabled);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(separate_);
  layout->addWidget(log_);
  layout->addWidget(bibliography_);
  QBoxLayout* row = AddOkCancelRow(layout, ToQString(kExecuteText), true);
  QPushButton* common = MakeButton(ToQString(u"共通の情報(&C)"), kIdMakeListCommonInfo);
  // The common-info button is inserted at index 0, ahead of the buttons that AddOkCancelRow has
  // already placed in the row.
  row->insertWidget(0, common);
  // The topic is copied when the dialog is built, so a later change to data.commonHelpTopic does
  // not change what the button opens; the handler calls showHelp_ only when one was given.
  const int topic = data.commonHelpTopic;
  connect(common, &QPushButton::clicked, this, [this, topic] {
    if (showHelp_) showHelp_(topic);
  });
}

void MakeListDialog::accept() {
  // The three boxes are read back only on OK; Cancel leaves data untouched.
  data_.separateList = separate_->isChecked();
  data_.writeLog = log_->isChecked();
  data_.thebibliography = bibliography_->isChecked();
  QDialog::accept();
}

// ---- QibSetListFile ---------------------------------------------------------------

SetListFileDialog::SetListFileDialog(QWidget* parent, std::u16string_view name, int& encoding,
                                     std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibSetListFile"), ToQString(kSetListFileTitle), kHelpSetListFile,
                    std::move(showHelp)),
      encoding_(encoding) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ReadOnlyEdit(this, kIdListFileName, name));
  // Both radio buttons are children of the dialog, so Qt's auto-exclusivity lets only one stay
  // checked; any encoding other than kOutputUtf16 starts with the shift-JIS button checked.
  auto* ansi = new QRadioButton(ToQString(u"shift-JIS ﾃｷｽﾄﾌｧｲﾙ(&T)"), this);
  SetControlId(ansi, kIdListFileAnsi);
  unicode_ = new QRadioButton(ToQString(u"Unicode ﾃｷｽﾄﾌｧｲﾙ(&U)"), this);
  SetControlId(unicode_, kIdListFileUnicode);
  (encoding == kOutputUtf16 ? unicode_ : ansi)->setChecked(true);
  layout->addWidget(ansi);
  layout->addWidget(unicode_);
  AddOkCancelRow(layout, ToQString(kExecuteText), true);
}

void SetListFileDialog::accept() {
  // Only these two values are written back, so an incoming encoding that is neither kOutputUtf16
  // nor kOutputAnsi becomes kOutputAnsi after OK.
  encoding_ = unicode_->isChecked() ? kOutputUtf16 : kOutputAnsi;
  QDialog::accept();
}

// ---- QibSetLaTeXOption ------------------------------------------------------------

SetLatexOptionDialog::SetLatexOptionDialog(QWidget* parent, std::u16string& reserved,
                                           std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibSetLaTeXOption"), ToQString(kSetLatexOptionTitle),
                    kHelpSetLatexOption, std::move(showHelp)),
      reserved_(reserved) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ToQString(u"{ } $ & # ^ _ ~ %"), this));
  edit_ = new QLineEdit(ToQString(reserved), this);
  // setMaxLength also shortens text that is already present, so a stored string longer than
  // kTexReservedChars is cut when it is shown.
  edit_->setMaxLength(kTexReservedChars);
  SetControlId(edit_, kIdLatexReserved);
  layout->addWidget(edit_);
  AddOkCancelRow(layout, QStringLiteral("OK"), true);
}

void SetLatexOptionDialog::accept() {
  // Cuts again, so the stored string never exceeds kTexReservedChars UTF-16 units, whatever the
  // edit holds.
  reserved_ = edit_->text().left(kTexReservedChars).toStdU16String();
  QDialog::accept();
}

// ---- entry points -------------------------------------------------------------------

int RunMakeListDialog(WindowHandle owner, MakeListDialogData& data, std::function<void(int)> showHelp) {
  MakeListDialog dialog(ToQWidget(owner), data, std::move(showHelp));
  // Returns 1 when the dialog was accepted and 0 after Cancel or close; data has been updated only
  // when the result is 1.
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int RunSetListFileDialog(WindowHandle owner, std::u16string_view name, int& encoding,
                         std::function<void(int)> showHelp) {
  SetListFileDialog dialog(ToQWidget(owner), name, encoding, std::move(showHelp));
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int RunSetLatexOptionDialog(WindowHandle owner, std::u16string& reserved, std::function<void(int)> showHelp) {
  SetLatexOptionDialog dialog(ToQWidget(owner), reserved, std::move(showHelp));
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

void InstallMakeListDialogs(MakeListHooks& hooks, std::function<void(int)> showHelp) {
  // Each hook captures its own copy of showHelp, so the hooks stay usable after the caller's
  // function object is gone; each one returns the 1 or 0 of its Run function.
  hooks.makeList = [showHelp](WindowHandle owner, MakeListDialogData& data) {
    return RunMakeListDialog(owner, data, showHelp);
  };
  hooks.setListFile = [showHelp](WindowHandle owner, std::u16string_view name, int& encoding) {
    return RunSetListFileDialog(owner, name, encoding, showHelp);
  };
  hooks.latexOption = [showHelp](WindowHandle owner, std::u16string& reserved) {
    return RunSetLatexOptionDialog(owner, reserved, showHelp);
  };
  // The output-font dialog is declared in outputfontdialog.h, but it is installed here alongside
  // the run's other dialogs.
  hooks.outputFonts = [showHelp](WindowHandle owner, OutputFontDialogData& data) {
    return RunSetOutputFontDialog(owner, data, showHelp);
  };
}

}  // namespace qib
