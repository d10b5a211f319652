// The import-method sheet and the tag file's dialogs.
#include "import/ui/methoddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/fileutil.h"
#include "core/messages.h"
#include "settings/settings.h"
#include "platform/collate.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

namespace {

// Character limits for the tag strings, delimiter and separator, the character sets, the method
// name, the comment and the source template. Each is used both as the edit's maximum length and as
// the cut made when the text is read back.
constexpr int kTagEditChars = 31, kSetChars = 7, kNameChars = 19, kCommentChars = 77, kTemplateChars = 49;

// Edit ids of the tags, in the record's tag order (kMethodTagKeys).
constexpr int kTagEditIds[kMethodTagCount] = {108, 153, 154, 155, 109, 104, 156, 157, 159, 161, 162, 163, 158, 160};

// Copies the QString's UTF-16 code units as they are into a std::u16string.
std::u16string FromQ(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}
// Trims the text first and cuts it afterwards, so leading spaces do not use up the limit.
std::u16string Trimmed(const QLineEdit* edit, int chars) { return FromQ(edit->text().trimmed().left(chars)); }

QLineEdit* MakeEdit(QWidget* parent, int id, int chars) {
  auto* edit = new QLineEdit(parent);
  edit->setMaxLength(chars);
  SetControlId(edit, id);
  return edit;
}

// Pads names to 20 columns so that the comments line up in the monospace list. Longer names are
// not cut.
QString Padded(std::u16string_view name) { return ToQString(name).leftJustified(20, QLatin1Char(' ')); }

// Only a plain or a read-only file counts as existing. The raw status is also returned, so callers
// can tell a folder or an unusable path from a missing file.
bool FileExists(const std::u16string& path, int* status = nullptr) {
  std::u16string p = path;
  int64_t size = 0;
  int s = GetFileStatus(p, kFileStatusExact, size);
  if (status) *status = s;
  return s == kFileStatusFile || s == kFileStatusReadOnly;
}

}  // namespace

// ---- TagListUp ------------------------------------------------------------------------

TagListUp::TagListUp(QWidget* parent, std::function<void()> beep) : QListWidget(parent), beep_(std::move(beep)) {
  setObjectName(QStringLiteral("TagListUp"));
  SetControlId(this, kIdTagListKeys);
  // A monospace font keeps the padded name column aligned.
  QFont mono = font();
  mono.setStyleHint(QFont::Monospace);
  mono.setFamily(QStringLiteral("monospace"));
  setFont(mono);
}

// The selection is clamped, so select 5 on three entries gives row 2. An empty list leaves no row
// selected.
void TagListUp::Fill(const std::vector<MethodListEntry>& list, int select) {
  clear();
  for (const MethodListEntry& e : list) addItem(Padded(e.name) + QStringLiteral("  ") + ToQString(e.comment));
  if (!list.empty()) setCurrentRow(std::clamp(select, 0, static_cast<int>(list.size()) - 1));
}

void TagListUp::keyPressEvent(QKeyEvent* event) {
  const int row = currentRow();
  // Up on the first row or Down on the last beeps and the key goes no further.
  if ((event->key() == Qt::Key_Up && row <= 0) || (event->key() == Qt::Key_Down && row >= count() - 1)) {
    if (beep_) beep_();
    return;
  }
  QListWidget::keyPressEvent(event);
}

// ---- QibGetTagFile -----------------------------------------------------------------------

QibGetTagFile::QibGetTagFile(QWidget* parent, MethodDialogContext& context, BlockFile& file,
                             std::vector<MethodListEntry>& list, int& loadedBlock)
    : QibDialogBase(parent, QStringLiteral("QibGetTagFile"), QStringLiteral("ﾀｸﾞﾌｧｲﾙから読み込み方式を選択します"),
                    kHelpGetTagFile, context.showHelp),
      context_(context),
      file_(file),
      entries_(list),
      loadedBlock_(loadedBlock) {
  auto* layout = new QVBoxLayout(this);
  // entries_ refers to the caller's vector, so deletions and swaps made in this dialog change the
  // caller's list too.
  list_ = new TagListUp(this, context.beep);
  list_->Fill(entries_, 0);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  layout->addWidget(list_);
  auto* row = new QHBoxLayout;
  QPushButton* read = MakeButton(QStringLiteral("読み込み(&R)"), kCtlOk);
  read->setDefault(true);
  QPushButton* del = MakeButton(QStringLiteral("削除(&D)"), kIdTagDelete);
  QPushButton* up = MakeButton(QStringLiteral("上(U)"), kIdTagUp);
  QPushButton* down = MakeButton(QStringLiteral("下(&D)"), kIdTagDown);
  QPushButton* cancel = MakeButton(QString::fromUtf16(kCancelText), kCtlCancel);
  connect(read, &QPushButton::clicked, this, &QibGetTagFile::accept);
  connect(del, &QPushButton::clicked, this, &QibGetTagFile::DeleteSelected);
  connect(up, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(down, &QPushButton::clicked, this, [this] { Move(1); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QPushButton* b : {read, del, up, down, cancel}) row->addWidget(b);
  row->addWidget(HelpButton());
  layout->addLayout(row);
}

void QibGetTagFile::accept() {
  int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  // Only a successful read records chosen_ and closes the dialog. On failure a message is shown
  // and the list stays open.
  if (ReadImportMethod(file_, entries_[row].block, method_) < 0) {
    ShowMessage(ToWindowHandle(this), kMsgTagFileReadFailed, kMsgKindOk, 0);
    return;
  }
  chosen_ = entries_[row].block;
  QDialog::accept();
}

void QibGetTagFile::DeleteSelected() {
  int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  // The last method cannot be deleted, so the tag file always keeps at least one.
  if (entries_.size() == 1) {
    ShowMessage(ToWindowHandle(this), kMsgCannotDeleteAllMethods, kMsgKindOk, 0);
    return;
  }
  if (ShowMessage(ToWindowHandle(this), kMsgDeleteMethod, kMsgKindOkCancel, 0) != kIdOk) return;
  const int block = entries_[row].block;
  if (DeleteImportMethod(file_, block) < 0) {
    ShowMessage(ToWindowHandle(this), kMsgTagFileWriteFailed, kMsgKindOk, 0);
    return;
  }
  // If the deleted block was the loaded one, loadedBlock_ drops to 0, so a later save asks for a
  // new block instead of updating the deleted one.
  if (loadedBlock_ == block) loadedBlock_ = 0;
  entries_.erase(entries_.begin() + row);
  // Refilling with the same row keeps the selection in place; deleting the last row selects the
  // new last row through the clamp in Fill.
  list_->Fill(entries_, row);
}

void QibGetTagFile::Move(int delta) {
  int row = list_->currentRow();
  int other = row + delta;
  // Moves one row up (-1) or down (+1). Moving past either end beeps.
  if (row < 0 || other < 0 || other >= static_cast<int>(entries_.size())) {
    if (context_.beep) context_.beep();
    return;
  }
  // SwapImportMethods reorders the file, entries_ and loadedBlock_. On failure the list is left as
  // it was; on success the selection follows the moved entry.
  if (SwapImportMethods(ToWindowHandle(this), file_, entries_, row, other, loadedBlock_) < 0) return;
  list_->Fill(entries_, other);
}

int ShowGetTagFileDialog(WindowHandle owner, MethodDialogContext& context, ImportMethod& out, int& loadedBlock) {
  const std::u16string path = TagFilePath(context.settingsFolder);
  // A missing tag file is created holding the standard method before the list is read.
  if (!FileExists(path)) {
    if (CreateImportMethodFile(owner, path, MakeStandardImportMethod()) < 0) return -1;
  }
  BlockFile file;
  if (OpenImportMethodFile(owner, path, file) < 0) return -1;
  std::vector<MethodListEntry> list;
  int count = ReadImportMethodList(file, list);
  if (count < 0) {
    ShowMessage(owner, kMsgTagFileReadFailed, kMsgKindOk, 0);
    return -1;
  }
  // An empty list returns -1 without a message. Every failure or cancel returns -1; a success
  // returns the chosen block number (above 0) with the method in out.
  if (count == 0) return -1;
  QibGetTagFile dialog(ToQWidget(owner), context, file, list, loadedBlock);
  if (dialog.exec() != QDialog::Accepted || dialog.ChosenBlock() <= 0) return -1;
  out = dialog.Chosen();
  return dialog.ChosenBlock();
}

// ---- saving -------------------------------------------------------------------------------

namespace {

// QibSaveTag: 1 new, 2 update, 0 cancelled.
int AskSaveKind(WindowHandle owner, const MethodDialogContext& context) {
  QibDialogBase dialog(ToQWidget(owner), QStringLiteral("QibSaveTag"), QStringLiteral("読み込み方式の保存"),
                       kHelpSaveTag, context.showHelp);
  auto* layout = new QVBoxLayout(&dialog);
  auto* asNew = new QRadioButton(QStringLiteral("新規の読み込み方式として保存する(&N)"), &dialog);
  SetControlId(asNew, kIdSaveAsNew);
  auto* update = new QRadioButton(QStringLiteral("元の読み込み方式をｱｯﾌﾟﾃﾞｰﾄする(&U)"), &dialog);
  SetControlId(update, kIdSaveUpdate);
  // Update is preselected. The dialog returns 1 for new, 2 for update and 0 when cancelled.
  update->setChecked(true);
  layout->addWidget(asNew);
  layout->addWidget(update);
  dialog.AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
  if (dialog.exec() != QDialog::Accepted) return 0;
  return asNew->isChecked() ? 1 : 2;
}

// Asks for the method's name and comment, then writes the method to the tag file. block_ 0 stores
// it in a new block; a block above 0 overwrites that block.
class QibWriteTagFile : public QibDialogBase {
 public:
  QibWriteTagFile(QWidget* parent, const MethodDialogContext& context, ImportMethod& method, BlockFile& file,
                  int block)
      : QibDialogBase(parent, QStringLiteral("QibWriteTagFile"), QStringLiteral("読み込み方式をﾀｸﾞﾌｧｲﾙに保存します"),
                      kHelpWriteTagFile, context.showHelp),
        method_(method),
        file_(file),
        block_(block) {
    auto* layout = new QFormLayout(this);
    name_ = MakeEdit(this, kIdMethodName, kNameChars);
    name_->setText(ToQString(method.tagName.empty() ? std::u16string(kUnnamedMethod) : method.tagName));
    comment_ = MakeEdit(this, kIdMethodComment, kCommentChars);
    comment_->setText(ToQString(method.tagComment));
    layout->addRow(QStringLiteral("名前"), name_);
    layout->addRow(QStringLiteral("コメント"), comment_);
    auto* buttons = new QVBoxLayout;
    AddOkCancelRow(buttons, QString::fromUtf16(kOkText), true);
    layout->addRow(buttons);
  }
  void accept() override {
    std::u16string name = FromQ(name_->text().left(kNameChars));
    // The placeholder name for unnamed methods is refused, in any letter case, and the dialog
    // stays open.
    if (CompareTextNoCase(name, kUnnamedMethod) == 0) {
      ShowMessage(ToWindowHandle(this), kMsgNameTheMethod, kMsgKindOk, 0);
      return;
    }
    // A new block needs a Yes; No keeps the dialog open so the name can be changed.
    if (block_ <= 0 && ShowMessage(ToWindowHandle(this), kMsgStoreNewMethod, kMsgKindYesNo, 0) != kIdYes) return;
    method_.tagName = name;
    method_.tagComment = FromQ(comment_->text().left(kCommentChars));
    // The dialog closes as accepted even when writing fails. written_ keeps WriteImportMethod's
    // result for the caller to check.
    written_ = WriteImportMethod(ToWindowHandle(this), file_, method_, block_);
    QDialog::accept();
  }
  int written() const { return written_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Enter and Esc typed in an edit only leave it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) &&
        (name_->hasFocus() || comment_->hasFocus())) {
      focusNextChild();
      return;
    }
    QibDialogBase::keyPressEvent(event);
  }

 private:
  ImportMethod& method_;
  BlockFile& file_;
  int block_;
  int written_ = 0;
  QLineEdit* name_ = nullptr;
  QLineEdit* comment_ = nullptr;
};

}  // namespace

// Returns 1 when saved, 0 when cancelled and -1 on failure.
int SaveImportMethod(WindowHandle owner, MethodDialogContext& context, ImportMethod& method, int& loadedBlock,
                     bool loadedFromFile) {
  const std::u16string path = TagFilePath(context.settingsFolder);
  int status = 0;
  // With no tag file, a folder or an unusable path fails. Otherwise a new file is created with
  // this method as its only block, loadedBlock becomes 1, and no name is asked for.
  if (!FileExists(path, &status)) {
    if (status == kFileStatusFolder || status == kFileStatusUnusable) return -1;
    if (CreateImportMethodFile(owner, path, method) < 0) return -1;
    loadedBlock = 1;
    return 1;
  }
  // A read-only tag file counts as existing but cannot be saved to.
  if (status != kFileStatusFile) return -1;
  BlockFile file;
  if (OpenImportMethodFile(owner, path, file) < 0) return -1;
  int block = 0;
  // A method not read from the tag file is saved only as a new block, after a Yes. One read from
  // it asks new or update. When its block was deleted (loadedBlock 0), it goes straight to a new
  // block.
  if (!loadedFromFile) {
    if (ShowMessage(owner, kMsgMethodChangedStoreNew, kMsgKindYesNo, 0) != kIdYes) return 0;
  } else if (loadedBlock > 0) {
    int kind = AskSaveKind(owner, context);
    if (kind == 0) return 0;
    if (kind == 2) block = loadedBlock;
  }
  QibWriteTagFile dialog(ToQWidget(owner), context, method, file, block);
  if (dialog.exec() != QDialog::Accepted) return 0;
  if (dialog.written() <= 0) return -1;
  // loadedBlock follows the block just written, so the next save can update it.
  loadedBlock = dialog.written();
  return 1;
}

// ---- the sheet -------------------------------------------------------------------------------

ImportMethodSheet::ImportMethodSheet(QWidget* parent, MethodDialogContext& context, MethodSheetState& state)
    : QDialog(parent), context_(context), state_(state) {
  setObjectName(QStringLiteral("ImportMethodSheet"));
  setWindowTitle(QStringLiteral("ﾀｸﾞ付きﾌｧｲﾙの読み込み方式を設定します"));
  // edited_ holds what the controls show; start_ is the baseline against which
  // CompareEditedImportMethod detects edits.
  edited_ = start_ = *state.current;
  separators_ = *state.separators;
  extraction_ = *state.extractionMode;
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  // All four tabs whole: the sheet is as wide as its tab strip, never scrolled.
  tabs_->setUsesScrollButtons(false);
  tabs_->setElideMode(Qt::ElideNone);
  // The page order here is also the order of the help topics chosen from the current tab.
  const char* names[4] = {"QibOnlineMain", "QibOnlineAuthor", "QibOnlineOthers", "QibOnlineOption"};
  const char16_t* titles[4] = {u"識別文字列", u"著者名の書式", u"その他の書式", u"ｵﾌﾟｼｮﾝ"};
  for (int i = 0; i < 4; ++i) {
    pages_[i] = new QWidget(tabs_);
    pages_[i]->setObjectName(QString::fromLatin1(names[i]));
    tabs_->addTab(pages_[i], ToQString(titles[i]));
  }
  // 識別文字列
  {
    auto* form = new QFormLayout(pages_[0]);
    name_ = MakeEdit(pages_[0], kIdMethodName, kNameChars);
    form->addRow(QStringLiteral("名前"), name_);
    // The edits follow kMethodTagKeys, the same order as the method's tags and kTagEditIds.
    for (int i = 0; i < kMethodTagCount; ++i) {
      tagEdits_[i] = MakeEdit(pages_[0], kTagEditIds[i], kTagEditChars);
      form->addRow(ToQString(kMethodTagKeys[i]), tagEdits_[i]);
    }
    delimiter_ = MakeEdit(pages_[0], kIdMethodDelimiter, kTagEditChars);
    form->addRow(QStringLiteral("区切り文字"), delimiter_);
    separator_ = new QComboBox(pages_[0]);
    separator_->setEditable(true);
    SetControlId(separator_, kIdMethodSeparator);
    form->addRow(QStringLiteral("文献の区切り"), separator_);
    spaces_ = new QSpinBox(pages_[0]);
    // 0..10 is the accepted range; Fill shows any stored value outside it as 0.
    spaces_->setRange(0, 10);
    SetControlId(spaces_, kIdMethodSpaces);
    form->addRow(QStringLiteral("無視する先頭の空白"), spaces_);
    auto* load = new QPushButton(QStringLiteral("ﾀｸﾞﾌｧｲﾙ(&F)>>"), pages_[0]);
    // autoDefault off keeps Enter from pressing this button instead of OK.
    load->setAutoDefault(false);
    SetControlId(load, kIdMethodTagFile);
    connect(load, &QPushButton::clicked, this, &ImportMethodSheet::LoadFromTagFile);
    form->addRow(load);
  }
  // 著者名の書式
  {
    auto* form = new QFormLayout(pages_[1]);
    makeAuthor_ = new QCheckBox(QStringLiteral("著者名の文字列から句読点を除去する(&P)"), pages_[1]);
    SetControlId(makeAuthor_, kIdMakeAuthor);
    authorInitial_ = new QCheckBox(QStringLiteral("名前をｲﾆｼｬﾙにする(&I)"), pages_[1]);
    SetControlId(authorInitial_, kIdAuthorInitial);
    form->addRow(makeAuthor_);
    form->addRow(authorInitial_);
    const int ids[3] = {kIdSetToSpace, kIdSetToComma, kIdSetToClear};
    const char16_t* labels[3] = {u"空白に変換", u"ｺﾝﾏに変換", u"削除"};
    for (int i = 0; i < 3; ++i) {
      authorSets_[i] = MakeEdit(pages_[1], ids[i], kSetChars);
      form->addRow(ToQString(labels[i]), authorSets_[i]);
    }
  }
  // その他の書式
  {
    auto* form = new QFormLayout(pages_[2]);
    const int ids[3] = {kIdMakeSourceCheck, kIdMakeSourceSilent, kIdMakeSourceOff};
    const char16_t* texts[3] = {u"ON-ﾁｪｯｸ付き(&C)", u"ON-ﾁｪｯｸなし(&W)", u"OFF(&O)"};
    for (int i = 0; i < 3; ++i) {
      makeSource_[i] = new QRadioButton(ToQString(texts[i]), pages_[2]);
      SetControlId(makeSource_[i], ids[i]);
      form->addRow(makeSource_[i]);
      // The template and the third source option are enabled only while make-source is not OFF.
      // Both toggles of a switch arrive, and the last one reads the final state.
      connect(makeSource_[i], &QRadioButton::toggled, this, [this] {
        bool on = !makeSource_[2]->isChecked();
        template_->setEnabled(on);
        sourceBits_[2]->setEnabled(on);
      });
    }
    template_ = MakeEdit(pages_[2], kIdSourceTemplate, kTemplateChars);
    form->addRow(QStringLiteral("出典のﾃﾝﾌﾟﾚｰﾄ"), template_);
    const int bitIds[3] = {kIdDropIssue, kIdExpandPages, kIdAbbreviation};
    const char16_t* bitTexts[3] = {u"号を削除する", u"ページを補完する", u"雑誌名を略名にする"};
    for (int i = 0; i < 3; ++i) {
      sourceBits_[i] = new QCheckBox(ToQString(bitTexts[i]), pages_[2]);
      SetControlId(sourceBits_[i], bitIds[i]);
      form->addRow(sourceBits_[i]);
    }
    const int setIds[3] = {kIdSetToSpace, kIdSetToComma, kIdSetToClear};
    const char16_t* labels[3] = {u"空白に変換", u"ｺﾝﾏに変換", u"削除"};
    for (int i = 0; i < 3; ++i) {
      keywordSets_[i] = MakeEdit(pages_[2], setIds[i], kSetChars);
      form->addRow(ToQString(labels[i]), keywordSets_[i]);
    }
    uidClear_ = MakeEdit(pages_[2], kIdUidClear, kSetChars);
    form->addRow(QStringLiteral("UID から削除"), uidClear_);
  }
  // ｵﾌﾟｼｮﾝ
  {
    auto* box = new QVBoxLayout(pages_[3]);
    extractionOn_ = new QRadioButton(QStringLiteral("抽出ﾓｰﾄﾞ ON"), pages_[3]);
    SetControlId(extractionOn_, kIdExtractionOn);
    extractionOff_ = new QRadioButton(QStringLiteral("抽出ﾓｰﾄﾞ OFF"), pages_[3]);
    SetControlId(extractionOff_, kIdExtractionOff);
    relax_ = new QCheckBox(QStringLiteral("ﾀｸﾞのﾁｪｯｸの条件を緩和する(&C)"), pages_[3]);
    SetControlId(relax_, kIdRelaxTags);
    box->addWidget(extractionOn_);
    box->addWidget(extractionOff_);
    box->addWidget(relax_);
    auto* group = new QGroupBox(pages_[3]);
    auto* groupBox = new QVBoxLayout(group);
    const int ids[3] = {kIdReadAllData0, kIdReadAllData1, kIdReadAllData2};
    const char16_t* texts[3] = {u"確認できたﾃﾞｰﾀのみ", u"区切り文字で判断", u"全てのﾃﾞｰﾀ"};
    for (int i = 0; i < 3; ++i) {
      readAll_[i] = new QRadioButton(ToQString(texts[i]), group);
      SetControlId(readAll_[i], ids[i]);
      groupBox->addWidget(readAll_[i]);
    }
    box->addWidget(group);
  }
  layout->addWidget(tabs_);
  // Leaving the first tab offers the relaxed tag check; shownPage_ records which tab was being
  // left.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int page) {
    if (shownPage_ == 0 && page != 0) OfferRelaxedTagCheck();
    shownPage_ = page;
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  SetControlId(buttons->button(QDialogButtonBox::Ok), kCtlOk);
  SetControlId(buttons->button(QDialogButtonBox::Cancel), kCtlCancel);
  SetControlId(buttons->button(QDialogButtonBox::Help), kCtlHelp);
  connect(buttons, &QDialogButtonBox::accepted, this, &ImportMethodSheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
    static constexpr int kTopics[4] = {kHelpOnlineMain, kHelpOnlineAuthor, kHelpOnlineOthers, kHelpOnlineOption};
    if (context_.showHelp) context_.showHelp(kTopics[tabs_->currentIndex()]);
  });
  layout->addWidget(buttons);
  // Fill runs last, once every control it writes exists.
  Fill();
}

QWidget* ImportMethodSheet::Page(int index) const { return pages_[std::clamp(index, 0, 3)]; }

void ImportMethodSheet::Fill() {
  const ImportMethod& m = edited_;
  name_->setText(ToQString(m.tagName));
  for (int i = 0; i < kMethodTagCount; ++i) tagEdits_[i]->setText(ToQString(m.tags[i]));
  delimiter_->setText(ToQString(m.delimiter));
  separator_->clear();
  for (const std::u16string& s : separators_) separator_->addItem(ToQString(s));
  separator_->setEditText(ToQString(m.limitation));
  spaces_->setValue((m.spaceNeglected < 0 || m.spaceNeglected > 10) ? 0 : m.spaceNeglected);
  makeAuthor_->setChecked(m.makeAuthor == 1);
  authorInitial_->setChecked(m.authorInitial == 1);
  const std::u16string* authorSets[3] = {&m.authorToSpace, &m.authorToComma, &m.authorToClear};
  const std::u16string* keywordSets[3] = {&m.keywordToSpace, &m.keywordToComma, &m.keywordToClear};
  for (int i = 0; i < 3; ++i) {
    authorSets_[i]->setText(ToQString(*authorSets[i]));
    keywordSets_[i]->setText(ToQString(*keywordSets[i]));
    // sourceOption bits 0 to 2 map to the three source checkboxes.
    sourceBits_[i]->setChecked((m.sourceOption >> i) & 1);
  }
  // makeSource 2 checks the first button, 1 the second, and any other value checks OFF.
  makeSource_[m.makeSource == 2 ? 0 : m.makeSource == 1 ? 1 : 2]->setChecked(true);
  template_->setText(ToQString(m.sourceTemplate));
  template_->setEnabled(m.makeSource != 0);
  sourceBits_[2]->setEnabled(m.makeSource != 0);
  uidClear_->setText(ToQString(m.uidClear));
  (extraction_ ? extractionOn_ : extractionOff_)->setChecked(true);
  // The relax box is the inverse of tagStringent: ticked when tagStringent is 0.
  relax_->setChecked(m.tagStringent == 0);
  readAll_[std::clamp<int>(m.readAllData, 0, 2)]->setChecked(true);
}

void ImportMethodSheet::ReadAll() {
  ImportMethod& m = edited_;
  m.tagName = Trimmed(name_, kNameChars);
  for (int i = 0; i < kMethodTagCount; ++i) m.tags[i] = Trimmed(tagEdits_[i], kTagEditChars);
  m.delimiter = Trimmed(delimiter_, kTagEditChars);
  // Only the first six code units of the typed text are compared with the four presets. The first
  // match gives index 0 to 3, and the preset's full text becomes limitation. No match gives index
  // 4, with the typed text kept in separators_[4]. Empty text takes preset 0. separators_ needs at
  // least five entries.
  std::u16string separator = FromQ(separator_->currentText().trimmed().left(kTagEditChars));
  int number = 4;
  if (separator.empty()) number = 0;
  for (int i = 0; i < 4 && number == 4; ++i) {
    if (!separator.empty() && separator.substr(0, 6) == std::u16string_view(separators_[i]).substr(0, 6)) number = i;
  }
  if (number == 4) separators_[4] = separator;
  m.limitNumber = static_cast<int16_t>(number);
  m.limitation = separators_[number];
  m.spaceNeglected = static_cast<int16_t>(spaces_->value());
  m.makeAuthor = makeAuthor_->isChecked() ? 1 : 0;
  m.authorInitial = authorInitial_->isChecked() ? 1 : 0;
  std::u16string* authorSets[3] = {&m.authorToSpace, &m.authorToComma, &m.authorToClear};
  std::u16string* keywordSets[3] = {&m.keywordToSpace, &m.keywordToComma, &m.keywordToClear};
  int bits = 0;
  for (int i = 0; i < 3; ++i) {
    *authorSets[i] = Trimmed(authorSets_[i], kSetChars);
    *keywordSets[i] = Trimmed(keywordSets_[i], kSetChars);
    // For example, the first and third boxes ticked give 1 | 4 = 5.
    if (sourceBits_[i]->isChecked()) bits |= 1 << i;
  }
  m.sourceOption = static_cast<int16_t>(bits);
  // This is the reverse of the mapping in Fill: first button gives 2, second gives 1, and OFF
  // gives 0.
  m.makeSource = makeSource_[0]->isChecked() ? 2 : makeSource_[1]->isChecked() ? 1 : 0;
  m.sourceTemplate = Trimmed(template_, kTemplateChars);
  m.uidClear = Trimmed(uidClear_, kSetChars);
  extraction_ = extractionOn_->isChecked() ? 1 : 0;
  m.tagStringent = relax_->isChecked() ? 0 : 1;
  for (int i = 0; i < 3; ++i)
    if (readAll_[i]->isChecked()) m.readAllData = static_cast<int16_t>(i);
}

void ImportMethodSheet::OfferRelaxedTagCheck() {
  if (relax_->isChecked()) return;  // the check is relaxed already
  bool full = false;
  // An offer is made only when some trimmed tag text fills all kTagEditChars (31) characters.
  for (const QLineEdit* edit : tagEdits_) full = full || edit->text().trimmed().size() >= kTagEditChars;
  if (full && ShowMessage(ToWindowHandle(this), kMsgRelaxTagCheck, kMsgKindYesNo, 0) == kIdYes)
    relax_->setChecked(true);
}

void ImportMethodSheet::LoadFromTagFile() {
  // The sheet's edits are read in before the tag file is opened. A compare result of 2 stops with
  // a message. A result of 1 saves first, and the baseline is reset whatever the save returned.
  OfferRelaxedTagCheck();
  ReadAll();
  int compare = CompareEditedImportMethod(edited_, start_);
  if (compare == 2) {
    ShowMessage(ToWindowHandle(this), kMsgMethodNameUnchanged, kMsgKindOk, 0);
    return;
  }
  if (compare == 1) {
    SaveImportMethod(ToWindowHandle(this), context_, edited_, loadedBlock_, loadedFromFile_);
    start_ = edited_;
  }
  ImportMethod loaded;
  int block = ShowGetTagFileDialog(ToWindowHandle(this), context_, loaded, loadedBlock_);
  // A cancelled choice keeps the current edits.
  if (block <= 0) return;
  // A preset separator index takes the sheet's preset text; index 4 brings the method's own text
  // into the custom slot.
  if (loaded.limitNumber >= 0 && loaded.limitNumber < 4) loaded.limitation = separators_[loaded.limitNumber];
  else if (loaded.limitNumber == 4) separators_[4] = loaded.limitation;
  // edited_ and start_ are both set to the loaded method, so it compares as unchanged until
  // edited.
  edited_ = start_ = loaded;
  loadedBlock_ = block;
  loadedFromFile_ = true;
  Fill();
}

void ImportMethodSheet::accept() {
  if (tabs_->currentIndex() == 0) OfferRelaxedTagCheck();
  ReadAll();
  int compare = CompareEditedImportMethod(edited_, start_);
  // The import settings file is written only when the save returned 1. A compare result of 2 shows
  // a message, but the sheet still closes and the edits still apply.
  if (compare == 1) {
    if (SaveImportMethod(ToWindowHandle(this), context_, edited_, loadedBlock_, loadedFromFile_) == 1)
      SaveImportSettings(context_.settingsFile, ImportSettingsOf(edited_), state_.target, state_.mode);
  } else if (compare == 2) {
    ShowMessage(ToWindowHandle(this), kMsgMethodNameUnchanged, kMsgKindOk, 0);
  }
  *state_.current = edited_;
  *state_.separators = separators_;
  *state_.extractionMode = extraction_;
  // A freshly initialised table receives the copy, so no tags from an earlier method carry over.
  ImportTagTable table;
  InitImportTagTable(table);
  *state_.positional = CopyMethodToTagTable(edited_, table);
  QDialog::accept();
}

// Returns 0 on OK and -1 otherwise, as the editMethod hook of the import dialogs expects.
int EditImportMethod(WindowHandle owner, MethodDialogContext& context, MethodSheetState& state) {
  ImportMethodSheet sheet(ToQWidget(owner), context, state);
  return sheet.exec() == QDialog::Accepted ? 0 : -1;
}

}  // namespace qib
