// QibMultiFileFind, QibMultiFindResult and QibRecordDiff.
#include "retrieval/ui/multifiledialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/clipboardtext.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "retrieval/searchmemory.h"
#include "storage/fields.h"
#include "storage/recordbuffer.h"

namespace qib {

// The hit count is right-aligned in 7 columns and followed by two spaces, so 42 gives "     42  ".
// The failure marker shows the word Error instead.
QString MultiFindHitsText(int hits) {
  if (hits == kRemoteSearchFailed) return QStringLiteral("Error  ");
  return QStringLiteral("%1  ").arg(hits, 7);
}

namespace {

// A modal query dialog: text with history, an all-fields switch that disables the field and
// operator pickers, and three flags. Combo changes write query.choice at once; the text and flags
// go back into query only in accept.
class MultiFileFindDialog : public QibDialogBase {
 public:
  MultiFileFindDialog(QWidget* parent, MultiFileFindQuery& query, const MultiFindLook& look,
                      std::function<void(int)> showHelp)
      : QibDialogBase(parent, QStringLiteral("QibMultiFileFind"),
                      QStringLiteral("同時にオープンされているファイルの検索をします"), kHelpMultiFileFind,
                      std::move(showHelp)),
        query_(query) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // query.saved and query.choice must be non-null; ShowMultiFileFindDialog checks both before
    // building the dialog.
    auto* number = new QLabel(QString::number(query.saved->count + 1), this);
    SetControlId(number, kIdMultiFindNumber);
    top->addWidget(number);
    text_ = new QComboBox(this);
    text_->setEditable(true);
    text_->setInsertPolicy(QComboBox::NoInsert);
    SetControlId(text_, kIdMultiFindText);
    for (const std::u16string& h : query.history) text_->addItem(ToQString(h));
    // No history entry is preselected, so the text box opens empty.
    text_->setCurrentIndex(-1);
    text_->lineEdit()->setMaxLength(kRemoteSearchTextMax);
    // Only when the line height is 25 or less is the display font applied, with the box sized to
    // the line height plus 4.
    if (look.lineHeight <= 25) {
      text_->setFont(look.displayFont);
      text_->lineEdit()->setTextMargins(4, 0, 4, 0);
      text_->setFixedHeight(look.lineHeight + 4);
    }
    InstallSearchBoxMenu(text_->lineEdit(), look.characterTable);
    top->addWidget(text_, 1);
    layout->addLayout(top);

    allFields_ = new QCheckBox(QStringLiteral("全項目にわたる検索をおこなう"), this);
    SetControlId(allFields_, kIdMultiFindAllFields);
    layout->addWidget(allFields_);

    auto* grid = new QGridLayout;
    fieldPaste_ = MakeButton(QStringLiteral("項目"), kIdMultiFindFieldPaste);
    fields_ = new QComboBox(this);
    SetControlId(fields_, kIdMultiFindFields);
    for (const SearchFieldName& field : kSearchFieldCodeTable) fields_->addItem(ToQString(field.name));
    // A stored field index out of range is clamped into the table, so the combo always shows a
    // valid entry.
    fields_->setCurrentIndex(std::clamp(query.choice->field, 0, kFieldCount - 1));
    operatorPaste_ = MakeButton(QStringLiteral("論理"), kIdMultiFindOperatorPaste);
    operators_ = new QComboBox(this);
    SetControlId(operators_, kIdMultiFindOperators);
    for (const char16_t* label : kSearchOperatorLabels) operators_->addItem(ToQString(label));
    operators_->setCurrentIndex(std::clamp(query.choice->operatorIndex, 0, kSearchOperatorCount - 1));
    grid->addWidget(fieldPaste_, 0, 0);
    grid->addWidget(fields_, 0, 1);
    grid->addWidget(operatorPaste_, 1, 0);
    grid->addWidget(operators_, 1, 1);
    layout->addLayout(grid);

    narrowing_ = new QCheckBox(QStringLiteral("絞り込み検索"), this);
    SetControlId(narrowing_, kIdMultiFindNarrowing);
    caseSensitive_ = new QCheckBox(QStringLiteral("大文字と小文字を区別する"), this);
    SetControlId(caseSensitive_, kIdMultiFindCase);
    caseSensitive_->setChecked(query.saved->caseSensitive != 0);
    wholeWord_ = new QCheckBox(QStringLiteral("単語単位で検索する"), this);
    SetControlId(wholeWord_, kIdMultiFindWholeWord);
    wholeWord_->setChecked(query.saved->wholeWord != 0);
    layout->addWidget(narrowing_);
    layout->addWidget(caseSensitive_);
    layout->addWidget(wholeWord_);
    AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);

    connect(allFields_, &QCheckBox::toggled, this, [this](bool on) { SwitchTarget(on); });
    // The box is checked after the connect, and SwitchTarget is also called directly. The dialog
    // therefore always starts in all-fields mode with the pickers disabled, whatever
    // query.allFields held.
    allFields_->setChecked(true);
    SwitchTarget(true);
    connect(fields_, &QComboBox::currentIndexChanged, this, [this](int i) {
      // Index -1, from a cleared combo, is ignored, so choice keeps its last valid value.
      if (i >= 0) query_.choice->field = i;
    });
    connect(operators_, &QComboBox::currentIndexChanged, this, [this](int i) {
      if (i >= 0) query_.choice->operatorIndex = i;
    });
    connect(fieldPaste_, &QPushButton::clicked, this, [this] {
      // A one-character, null-terminated buffer. The letter is put on the clipboard and also
      // inserted at the cursor.
      const char16_t letter[] = {GetFieldLetter(query_.choice->field), 0};
      PutClipboardText(ToWindowHandle(this), letter, 1);
      text_->lineEdit()->insert(ToQString(letter));
    });
    connect(operatorPaste_, &QPushButton::clicked, this, [this] {
      // The operator index is clamped here as well, so an out-of-range stored value still names a
      // table entry.
      const std::u16string_view token = kSearchOperatorTable[static_cast<std::size_t>(
          std::clamp(query_.choice->operatorIndex, 0, kSearchOperatorCount - 1))].token;
      PutClipboardText(ToWindowHandle(this), token, static_cast<int>(token.size()));
      QLineEdit* edit = text_->lineEdit();
      // The token goes after any selection rather than replacing it: the cursor moves to the
      // selection's end and the selection is dropped before inserting.
      const int end = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();
      edit->deselect();
      edit->setCursorPosition(end);
      edit->insert(ToQString(token));
    });
  }

 protected:
  void accept() override {
    // The text is cut to kRemoteSearchTextMax characters before it is stored.
    query_.text = text_->currentText().left(kRemoteSearchTextMax).toStdU16String();
    query_.allFields = allFields_->isChecked();
    // narrowing is written back here but never read when the dialog opens, so its box always
    // starts unchecked.
    query_.saved->narrowing = narrowing_->isChecked() ? 1 : 0;
    query_.saved->caseSensitive = caseSensitive_->isChecked() ? 1 : 0;
    query_.saved->wholeWord = wholeWord_->isChecked() ? 1 : 0;
    QibDialogBase::accept();
  }

 private:
  void SwitchTarget(bool allFields) {
    for (QWidget* w : {static_cast<QWidget*>(fieldPaste_), static_cast<QWidget*>(fields_),
                       static_cast<QWidget*>(operatorPaste_), static_cast<QWidget*>(operators_)})
      w->setEnabled(!allFields);
  }

  MultiFileFindQuery& query_;
  QComboBox* text_ = nullptr;
  QCheckBox* allFields_ = nullptr;
  QPushButton* fieldPaste_ = nullptr;
  QComboBox* fields_ = nullptr;
  QPushButton* operatorPaste_ = nullptr;
  QComboBox* operators_ = nullptr;
  QCheckBox* narrowing_ = nullptr;
  QCheckBox* caseSensitive_ = nullptr;
  QCheckBox* wholeWord_ = nullptr;
};

}  // namespace

// Returns false without showing anything when saved or choice is missing; otherwise returns true
// only on OK.
bool ShowMultiFileFindDialog(WindowHandle owner, MultiFileFindQuery& query, const MultiFindLook& look,
                             const std::function<void(int)>& showHelp) {
  if (query.saved == nullptr || query.choice == nullptr) return false;
  MultiFileFindDialog dialog(ToQWidget(owner), query, look, showHelp);
  return dialog.exec() == QDialog::Accepted;
}

void ShowMultiFindResultDialog(WindowHandle owner, const std::vector<MultiFindResultEntry>& rows,
                               std::u16string_view description, const std::function<void(int)>& showHelp) {
  // A one-shot result list with one row per file and its hit count. Partial entries get a file
  // icon and the others a drive icon.
  QibDialogBase dialog(ToQWidget(owner), QStringLiteral("QibMultiFindResult"),
                       QStringLiteral("ﾏﾙﾁﾌｨｱﾙ検索の結果を表示します"), kHelpMultiFindResult, showHelp);
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(ToQString(description), &dialog);
  SetControlId(label, kIdMultiResultDescription);
  layout->addWidget(label);
  auto* list = new QTreeWidget(&dialog);
  SetControlId(list, kIdMultiResultList);
  list->setRootIsDecorated(false);
  list->setColumnCount(2);
  list->setHeaderLabels({QStringLiteral("ﾌｧｲﾙの名前"), QStringLiteral("該当ﾚｺｰﾄﾞ数")});
  list->setMinimumWidth(480);
  // The first column takes two thirds of the 480-pixel minimum width, which is 320 pixels.
  list->setColumnWidth(0, list->minimumWidth() * 2 / 3);
  const QIcon database = dialog.style()->standardIcon(QStyle::SP_DriveHDIcon);
  const QIcon partial = dialog.style()->standardIcon(QStyle::SP_FileIcon);
  for (const MultiFindResultEntry& row : rows) {
    auto* item = new QTreeWidgetItem(list, {ToQString(row.path), MultiFindHitsText(row.hits)});
    item->setIcon(0, row.partial ? partial : database);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  }
  layout->addWidget(list, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* close = dialog.MakeButton(QStringLiteral("閉じる"), kCtlOk);
  close->setDefault(true);
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  buttons->addWidget(close);
  buttons->addWidget(dialog.HelpButton());
  layout->addLayout(buttons);
  dialog.exec();
}

// mode is read to preselect a button and written only on OK. Any value other than kDiffPresent
// preselects the absent search.
bool ShowRecordDiffDialog(WindowHandle owner, int& mode, const std::function<void(int)>& showHelp) {
  QibDialogBase dialog(ToQWidget(owner), QStringLiteral("QibRecordDiff"), QStringLiteral("ﾌｧｲﾙの間の差分を調べます"),
                       kHelpRecordDiff, showHelp);
  auto* layout = new QVBoxLayout(&dialog);
  auto* absent = new QRadioButton(QStringLiteral("相手方のﾌｧｲﾙに存在しないﾚｺｰﾄﾞを検索(&N)"), &dialog);
  SetControlId(absent, kIdRecordDiffAbsent);
  auto* present = new QRadioButton(QStringLiteral("相手方のﾌｧｲﾙと重複しているﾚｺｰﾄﾞを検索(&D)"), &dialog);
  SetControlId(present, kIdRecordDiffPresent);
  (mode == kDiffPresent ? present : absent)->setChecked(true);
  layout->addWidget(absent);
  layout->addWidget(present);
  dialog.AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Only two results can come back, kDiffPresent or kDiffAbsent, even if mode came in as some
  // other value.
  mode = present->isChecked() ? kDiffPresent : kDiffAbsent;
  return true;
}

}  // namespace qib
