// QibFileInfo, QibPRTInfo, QibCheckOverflow, QibMakeIndex and QibMakeIndexResult,
// and the list commands that hand them to the maintenance engines.
#include "storage/ui/maintenancedialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "storage/databaseconst.h"
#include "core/messages.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {
namespace {

// One row of a form: a caption and a static text carrying a control id.
QLabel* AddRow(QWidget* parent, QGridLayout* grid, const QString& caption, const std::u16string& text, int id) {
  const int row = grid->rowCount();
  grid->addWidget(new QLabel(caption, parent), row, 0);
  auto* value = new QLabel(ToQString(text), parent);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The value label carries the control id, not the caption, so a lookup by id reaches the
  // displayed text; the value can be selected with the mouse but not edited.
  SetControlId(value, id);
  grid->addWidget(value, row, 1);
  return value;
}

// A row with the OK button alone, at the bottom right.
void AddOkRow(QibDialogBase* dialog, QBoxLayout* layout) {
  auto* row = new QHBoxLayout;
  // OK is the default button, so Enter accepts; these result dialogs offer no other button, and
  // their callers ignore what exec returns.
  QPushButton* ok = dialog->MakeButton(QString::fromUtf16(kOkText), kCtlOk);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  // The stretch comes before the button, which pushes OK to the right edge of the row.
  row->addStretch();
  row->addWidget(ok);
  layout->addLayout(row);
}

// Builds any widget whose constructor takes (QString, parent), here QCheckBox and QRadioButton,
// and tags it with its id in one step.
template <class T>
T* Control(QWidget* parent, const char16_t* text, int id) {
  auto* control = new T(QString::fromUtf16(text), parent);
  SetControlId(control, id);
  return control;
}

}  // namespace

// ---- QibFileInfo and QibPRTInfo ----

QibFileInfoDialog::QibFileInfoDialog(QWidget* parent, const FileInformation& info, bool partialMode,
                                     std::function<void(int topic)> showHelp)
    : QibDialogBase(parent, partialMode ? QStringLiteral("QibPRTInfo") : QStringLiteral("QibFileInfo"),
                    QString::fromUtf16(partialMode ? kPartialInfoTitle : kFileInfoTitle), 0, std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);
  auto* readOnly = new QLabel(ToQString(info.readOnlyMark), this);
  SetControlId(readOnly, kCtlInfoReadOnly);
  layout->addWidget(readOnly);

  // One edit serves both modes: in partial mode it starts from the partial file's comment,
  // otherwise from the database comment, and Comment() reads back whichever was shown.
  comment_ = new QLineEdit(ToQString(partialMode ? info.partialComment : info.comment), this);
  comment_->setMaxLength(kCommentMaxLength);
  SetControlId(comment_, kCtlInfoComment);
  // Places the single comment edit in the grid that fits the mode: the partial-file group in
  // partial mode, the database group otherwise. The edit therefore appears exactly once.
  auto addComment = [this](QGridLayout* grid) {
    const int row = grid->rowCount();
    auto* caption = new QLabel(QStringLiteral("ｺﾒﾝﾄ(&C):"), this);
    caption->setBuddy(comment_);
    grid->addWidget(caption, row, 0);
    grid->addWidget(comment_, row, 1);
  };

  // In partial mode the partial-file group sits above the database group, and its comment row
  // falls between the record count and the date.
  if (partialMode) {
    auto* partial = new QGroupBox(QStringLiteral("部分ﾌｧｲﾙ"), this);
    auto* grid = new QGridLayout(partial);
    AddRow(partial, grid, QStringLiteral("場所:"), info.partialPlace, kCtlInfoPartialPlace);
    AddRow(partial, grid, QStringLiteral("ﾌｧｲﾙ名:"), info.partialName, kCtlInfoPartialName);
    AddRow(partial, grid, QStringLiteral("ﾚｺｰﾄﾞ数:"), info.partialCount, kCtlInfoPartialCount);
    addComment(grid);
    AddRow(partial, grid, QStringLiteral("更新日:"), info.partialDate, kCtlInfoPartialDate);
    layout->addWidget(partial);
  }
  auto* database = new QGroupBox(QStringLiteral("文献ﾌｧｲﾙ"), this);
  auto* grid = new QGridLayout(database);
  AddRow(database, grid, QStringLiteral("場所:"), info.place, kCtlInfoPlace);
  AddRow(database, grid, QStringLiteral("ﾌｧｲﾙ名:"), info.name, kCtlInfoName);
  // The creation date and the comment appear only in full mode; in partial mode the comment
  // already sits in the partial-file group.
  if (!partialMode) {
    AddRow(database, grid, QStringLiteral("作成日:"), info.created, kCtlInfoCreated);
    addComment(grid);
  }
  AddRow(database, grid, QStringLiteral("ﾌﾞﾛｯｸｻｲｽﾞ:"), info.blockSize, kCtlInfoBlockSize);
  AddRow(database, grid, QStringLiteral("ﾚｺｰﾄﾞ総数:"), info.recordTotal, kCtlInfoRecordTotal);
  // The deleted count and the sort information (below) appear only in full mode.
  if (!partialMode) AddRow(database, grid, QStringLiteral("削除ﾚｺｰﾄﾞ数:"), info.deleted, kCtlInfoDeleted);
  AddRow(database, grid, QStringLiteral("最大ﾚｺｰﾄﾞ数:"), info.maxRecords, kCtlInfoMaxRecords);
  AddRow(database, grid, QStringLiteral("ｲﾝﾃﾞｯｸｽ:"), info.indexKinds, kCtlInfoIndexKinds);
  if (!partialMode) AddRow(database, grid, QStringLiteral("整列情報:"), info.sortInfo, kCtlInfoSortInfo);
  AddRow(database, grid, QStringLiteral("日付自動更新:"), info.dateStamp, kCtlInfoDateStamp);
  layout->addWidget(database);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
  // Focus starts in the comment edit, so the user can type at once.
  comment_->setFocus();
}

std::u16string QibFileInfoDialog::Comment() const {
  // left() keeps the result within kCommentMaxLength UTF-16 units whatever the edit holds; callers
  // read this only after exec returned Accepted.
  return comment_->text().left(kCommentMaxLength).toStdU16String();
}

// ---- QibCheckOverflow ----

QibCheckOverflowDialog::QibCheckOverflowDialog(QWidget* parent, const OverflowCheckReport& report)
    : QibDialogBase(parent, QStringLiteral("QibCheckOverflow"), QString::fromUtf16(kCheckResultTitle)) {
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // Each Figure pairs a caption, a value and a control id, and the loop adds rows in table order.
  // Captions are UTF-8 char literals, hence fromUtf8 below.
  struct Figure {
    const char* caption;
    int value;
    int id;
  };
  const Figure figures[] = {
      {"文献ﾌｧｲﾙのﾚｺｰﾄﾞ総数:", report.recordTotal, kCtlCheckRecordTotal},
      {"削除ﾚｺｰﾄﾞ数:", report.deletedRecords, kCtlCheckDeleted},
      {"ｵｰﾊﾞｰﾌﾛｰのあるﾚｺｰﾄﾞ数:", report.recordsWithOverflow, kCtlCheckWithOverflow},
      {"使用中のｵｰﾊﾞｰﾌﾛｰﾌﾞﾛｯｸ数:", report.claimedBlocks, kCtlCheckClaimed},
      {"空きｵｰﾊﾞｰﾌﾛｰﾌﾞﾛｯｸ数:", report.freeBlocks, kCtlCheckFree},
      {"未使用ﾌﾞﾛｯｸ数:", report.orphansFound, kCtlCheckOrphans},
      {"回収したﾌﾞﾛｯｸ数:", report.orphansFreed, kCtlCheckFreed},
  };
  // Each figure is formatted as a plain integer through FormatMessageText, one row per table
  // entry.
  for (const Figure& f : figures)
    AddRow(this, grid, QString::fromUtf8(f.caption), FormatMessageText(u"%d", {f.value}), f.id);
  layout->addLayout(grid);
  AddOkRow(this, layout);
}

// ---- QibMakeIndex ----

QibMakeIndexDialog::QibMakeIndexDialog(QWidget* parent, const IndexRebuildChoice& preset,
                                       const MaintenanceState& warnings)
    : QibDialogBase(parent, QStringLiteral("QibMakeIndex"), QString::fromUtf16(kMakeIndexTitle)) {
  auto* layout = new QVBoxLayout(this);
  auto* choices = new QHBoxLayout;
  auto* kinds = new QGroupBox(QStringLiteral("ｲﾝﾃﾞｯｸｽ"), this);
  auto* kindsLayout = new QVBoxLayout(kinds);
  authors_ = Control<QCheckBox>(kinds, u"著者名(&A)", kCtlMakeAuthors);
  keywords_ = Control<QCheckBox>(kinds, u"ｷｲﾜｰﾄﾞ(&K)", kCtlMakeKeywords);
  verify_ = Control<QCheckBox>(kinds, u"二重登録ﾁｪｯｸ(&V)", kCtlMakeVerify);
  // Each box takes its state from one bit of keyKinds; the nonzero int result of & converts to
  // true.
  authors_->setChecked(preset.keyKinds & kIndexAuthors);
  keywords_->setChecked(preset.keyKinds & kIndexKeywords);
  verify_->setChecked(preset.keyKinds & kIndexVerify);
  for (QCheckBox* box : {authors_, keywords_, verify_}) kindsLayout->addWidget(box);
  choices->addWidget(kinds);

  auto* lengths = new QGroupBox(QStringLiteral("ｷｲの長さ"), this);
  auto* lengthsLayout = new QVBoxLayout(lengths);
  // The 15-character option is shown but disabled, so it can never be checked, and Choice() only
  // distinguishes 20 from 25.
  auto* key15 = Control<QRadioButton>(lengths, u"15 文字(&1)", kCtlMakeKey15);
  key15->setEnabled(false);
  key20_ = Control<QRadioButton>(lengths, u"20 文字(&2)", kCtlMakeKey20);
  key25_ = Control<QRadioButton>(lengths, u"25 文字(&3)", kCtlMakeKey25);
  (preset.keyLength == kKeyLengthLong ? key25_ : key20_)->setChecked(true);
  for (QRadioButton* radio : {key15, key20_, key25_}) lengthsLayout->addWidget(radio);
  choices->addWidget(lengths);
  layout->addLayout(choices);

  // The two warning switches come from MaintenanceState, not from the preset, and StoreWarnings
  // writes them back there.
  sameWarning_ = Control<QCheckBox>(this, u"同一のｷｲﾜｰﾄﾞ登録の警告(&W)", kCtlMakeSameWarning);
  sameWarning_->setChecked(warnings.sameKeywordWarning);
  tooManyWarning_ = Control<QCheckBox>(this, u"ｷｲﾜｰﾄﾞが登録可能数以上の場合の警告(&N)", kCtlMakeTooManyWarning);
  tooManyWarning_->setChecked(warnings.tooManyKeywordsWarning);
  uidFirst_ = Control<QCheckBox>(this, u"UID文字列を優先して二重登録ﾁｪｯｸに使用(&U)", kCtlMakeUidFirst);
  uidFirst_->setChecked(preset.uidFirst);
  for (QCheckBox* box : {sameWarning_, tooManyWarning_, uidFirst_}) layout->addWidget(box);
  AddOkCancelRow(layout, QString::fromUtf16(kMakeIndexRunText), false);
}

IndexRebuildChoice QibMakeIndexDialog::Choice() const {
  IndexRebuildChoice choice;
  // The mask is rebuilt from the three boxes alone; for example, authors and verify checked gives
  // kIndexAuthors | kIndexVerify. Other bits of the preset's keyKinds are not carried over.
  choice.keyKinds = static_cast<uint16_t>((authors_->isChecked() ? kIndexAuthors : 0) |
                                          (keywords_->isChecked() ? kIndexKeywords : 0) |
                                          (verify_->isChecked() ? kIndexVerify : 0));
  // If 25 is checked the result is long; anything else is short, which matches the disabled 15
  // button.
  choice.keyLength = key25_->isChecked() ? kKeyLengthLong : kKeyLengthShort;
  choice.uidFirst = uidFirst_->isChecked();
  return choice;
}

void QibMakeIndexDialog::StoreWarnings(MaintenanceState& warnings) const {
  // Only the two warning flags are written; the other members of warnings keep their values.
  warnings.sameKeywordWarning = sameWarning_->isChecked();
  warnings.tooManyKeywordsWarning = tooManyWarning_->isChecked();
}

// ---- QibMakeIndexResult ----

QibMakeIndexResultDialog::QibMakeIndexResultDialog(QWidget* parent, int recordsRead, long keysWritten)
    : QibDialogBase(parent, QStringLiteral("QibMakeIndexResult"), QString::fromUtf16(kMakeIndexResultTitle)) {
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // The record count is an int formatted with %d, and the key count below is a long formatted with
  // %ld to match its type.
  AddRow(this, grid, QStringLiteral("読み込んだﾚｺｰﾄﾞ数:"), FormatMessageText(u"%d", {recordsRead}), kCtlResultRecords);
  AddRow(this, grid, QStringLiteral("登録したｷｲ数:"), FormatMessageText(u"%ld", {keysWritten}), kCtlResultKeys);
  layout->addLayout(grid);
  AddOkRow(this, layout);
}

// ---- the engines' callbacks ----

FileInformationDialog MakeFileInformationDialog(WindowHandle owner, std::function<void(int topic)> showHelp) {
  // The lambda captures owner and showHelp by value, so the callback outlives this call. Each
  // invocation builds a fresh modal dialog on the stack.
  return [owner, showHelp](const FileInformation& info, bool partialMode, std::u16string& comment) {
    QibFileInfoDialog dialog(ToQWidget(owner), info, partialMode, showHelp);
    // On cancel the callback returns false and leaves comment as it was.
    if (dialog.exec() != QDialog::Accepted) return false;
    comment = dialog.Comment();
    return true;
  };
}

void ShowOverflowCheckResult(WindowHandle owner, const OverflowCheckReport& report) {
  QibCheckOverflowDialog dialog(ToQWidget(owner), report);
  // Shown modally; the result of exec is not needed, since OK is the only way out offered.
  dialog.exec();
}

std::function<void(const OverflowCheckReport&)> MakeOverflowCheckResultDialog(WindowHandle owner) {
  return [owner](const OverflowCheckReport& report) { ShowOverflowCheckResult(owner, report); };
}

MakeIndexDialog MakeMakeIndexDialog(WindowHandle owner) {
  // choice serves as both preset and output. On accept it and warnings are overwritten; on cancel
  // both are left untouched.
  return [owner](IndexRebuildChoice& choice, MaintenanceState& warnings) {
    QibMakeIndexDialog dialog(ToQWidget(owner), choice, warnings);
    if (dialog.exec() != QDialog::Accepted) return false;
    choice = dialog.Choice();
    // Warnings are stored only after the choice, and only on accept.
    dialog.StoreWarnings(warnings);
    return true;
  };
}

MakeIndexResultDialog MakeMakeIndexResultDialog(WindowHandle owner) {
  return [owner](int recordsRead, long keysWritten) {
    QibMakeIndexResultDialog dialog(ToQWidget(owner), recordsRead, keysWritten);
    // The result dialog only reports figures, so nothing is returned.
    dialog.exec();
  };
}

// ---- the list commands ----

int FileInformationCommand(WindowHandle owner, DatabaseState& state, std::function<void(int topic)> showHelp) {
  // The help callback is moved into the factory, which copies it into the returned lambda.
  return ShowFileInformation(owner, state, MakeFileInformationDialog(owner, std::move(showHelp)));
}

int DatabaseCheckCommand(WindowHandle owner, DatabaseState& state, DatabaseCheckHooks hooks) {
  // hooks arrives by value, so filling in the default result dialog changes only this copy. A
  // showResult supplied by the caller is kept.
  if (!hooks.showResult) hooks.showResult = MakeOverflowCheckResultDialog(owner);
  return RunDatabaseCheck(owner, state, hooks);
}

int ReorganizeIndexCommand(WindowHandle owner, DatabaseState& state, MaintenanceState& maintenance) {
  // Returns whatever the reorganisation engine returns, with both dialogs built for the same
  // owner.
  return RunIndexReorganisation(owner, state, maintenance, MakeMakeIndexDialog(owner),
                                MakeMakeIndexResultDialog(owner));
}

}  // namespace qib
