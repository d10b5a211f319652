// The link dialogs of a record and the entry points of commands 171 and 179 and
// of dropped files; the links themselves are shell/links.h's.
#include "shell/linkdialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/messages.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spawn_qt.h"
#include "settings/settings.h"

namespace qib {
namespace {

// Text is a local shorthand for ToQString, used by every label and message in this file.
QString Text(std::u16string_view text) { return ToQString(text); }

// The option is read from the settings file on every call. So after EditLinkOptions saves a value,
// RefreshOptionTexts shows it at once.
int LinkOptionOf(const ShellState& state) { return GetLinkOption(state.settingsFile()); }

// A single local file of a drag, or an empty text.
QString DraggedFile(const QMimeData* data) {
  // Only a drag of exactly one URL that is a local file counts. Several files, remote URLs or
  // non-URL data give an empty text, which the edit's handlers pass on to QLineEdit.
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
    return {};
  return data->urls().first().toLocalFile();
}

// A record without a number yet (0 or below) gets an empty name. An empty name disables the
// search-by-unique-name check box.
std::u16string UniqueNameOf(const ShellState& state, const RecordBuffer& record) {
  std::u16string id;
  if (record.recordNumber > 0) FormatRecordId(nullptr, state.db.file.title, record.recordNumber, id);
  return id;
}

}  // namespace

QString LinkNameOptionText(int options) {
  return Text((options & kLinkUniqueName) ? u"固有ﾌｧｲﾙ名に変更" : u"元のﾌｧｲﾙの名前のまま");
}
QString LinkFolderOptionText(int options) {
  return Text((options & kLinkAttachedFolder) ? u"文献ﾌｧｲﾙに付属するﾌｫﾙﾀﾞに保存" : u"元のﾌｫﾙﾀﾞのまま保存する");
}
QString LinkSourceOptionText(int options) {
  // The source choice applies only when the file moves. With neither unique name nor attached
  // folder, or with the delete bit clear, the keep text is shown. For example, attached plus
  // delete gives the delete text, and adding the ask bit gives the ask text.
  if ((options & (kLinkUniqueName | kLinkAttachedFolder)) == 0 || (options & kLinkDeleteSource) == 0)
    return Text(u"そのまま保存する");
  return Text((options & kLinkAskDelete) ? u"その都度確認する" : u"削除する");
}

// ---- LinkPathEdit ---------------------------------------------------------------------------

LinkPathEdit::LinkPathEdit(QWidget* parent) : QLineEdit(parent) { setAcceptDrops(true); }

// Accepting on enter alone is not enough in Qt; dragMoveEvent must accept too, or the drop is
// refused.
void LinkPathEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFile(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
    return;
  }
  QLineEdit::dragEnterEvent(event);
}

void LinkPathEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (!DraggedFile(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
    return;
  }
  QLineEdit::dragMoveEvent(event);
}

// A dropped file replaces the whole text, where QLineEdit would insert the dropped data at the
// cursor.
void LinkPathEdit::dropEvent(QDropEvent* event) {
  const QString file = DraggedFile(event->mimeData());
  if (file.isEmpty()) {
    QLineEdit::dropEvent(event);
    return;
  }
  setText(file);
  event->acceptProposedAction();
}

// ---- QibLink --------------------------------------------------------------------------------

QibLink::QibLink(QWidget* parent, ShellState& state, RecordBuffer& record)
    : QibDialogBase(parent, QStringLiteral("QibLink"), Text(u"ﾘﾝｸ"), kHelpLink, state.folders.showHelp),
      state_(state),
      record_(record),
      links_(ReadMemoLinks(GetFieldText(record, kFieldMemo))) {
  // The unique name is computed before any control is built, because its label and the check box's
  // enabled state depend on it. links_ was read from the Memo once; afterwards Register and
  // DeleteLink keep links_ and the record's Memo in step.
  uniqueName_ = UniqueNameOf(state, record);
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  SetControlId(list_, kCtlLinkList);
  layout->addWidget(list_);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Text(u"ﾌｫﾙﾀﾞ:"), this), 0, 0);
  auto* folder = new QLabel(Text(AttachedFolderOf(state.db.file)), this);
  SetControlId(folder, kCtlLinkFolder);
  grid->addWidget(folder, 0, 1);
  grid->addWidget(new QLabel(Text(u"固有ﾌｧｲﾙ名:"), this), 1, 0);
  auto* unique = new QLabel(Text(uniqueName_), this);
  SetControlId(unique, kCtlLinkUniqueName);
  grid->addWidget(unique, 1, 1);
  nameText_ = new QLabel(this);
  SetControlId(nameText_, kCtlLinkNameText);
  folderText_ = new QLabel(this);
  SetControlId(folderText_, kCtlLinkFolderText);
  sourceText_ = new QLabel(this);
  SetControlId(sourceText_, kCtlLinkSourceText);
  grid->addWidget(nameText_, 2, 0, 1, 2);
  grid->addWidget(folderText_, 3, 0, 1, 2);
  grid->addWidget(sourceText_, 4, 0, 1, 2);
  layout->addLayout(grid);

  auto* editRow = new QHBoxLayout;
  edit_ = new LinkPathEdit(this);
  SetControlId(edit_, kCtlLinkEdit);
  editRow->addWidget(edit_, 1);
  QPushButton* browse = MakeButton(Text(u">>ﾌｧｲﾙ参照(&F)"), kCtlLinkBrowse);
  editRow->addWidget(browse);
  layout->addLayout(editRow);
  searchUnique_ = new QCheckBox(Text(u"固有ﾌｧｲﾙ名のﾌｧｲﾙを付属ﾌｫﾙﾀﾞで探す"), this);
  SetControlId(searchUnique_, kCtlLinkSearchUnique);
  searchUnique_->setEnabled(!uniqueName_.empty());
  layout->addWidget(searchUnique_);

  auto* buttons = new QHBoxLayout;
  QPushButton* registerButton = MakeButton(Text(u"登録(&R)"), kCtlLinkRegister);
  QPushButton* deleteButton = MakeButton(Text(u"削除(&D)"), kCtlLinkDelete);
  QPushButton* options = MakeButton(Text(u"ｵﾌﾟｼｮﾝ変更(&O)"), kCtlLinkOptions);
  buttons->addWidget(registerButton);
  buttons->addWidget(deleteButton);
  buttons->addWidget(options);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // The returned row layout is not needed; the cancel button is found by id below.
  QBoxLayout* row = AddOkCancelRow(layout, Text(u"実行(&G)"), true);
  (void)row;
  // Cancel is relabelled as a close button because registering and deleting change the record's
  // Memo at once, not on OK.
  if (auto* cancel = FindControl<QPushButton>(this, kCtlCancel)) cancel->setText(Text(u"終了(&Q)"));

  connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
  connect(registerButton, &QPushButton::clicked, this, [this] { Register(); });
  connect(deleteButton, &QPushButton::clicked, this, [this] { DeleteLink(); });
  connect(options, &QPushButton::clicked, this, [this] { ChangeOptions(); });
  // A double click runs accept, which opens the selected link and closes the dialog.
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  // FillList(0) selects the first link and sets the buttons; RefreshOptionTexts then fills the
  // three option labels.
  FillList(0);
  RefreshOptionTexts();
}

void QibLink::FillList(int select) {
  list_->clear();
  for (const auto& link : links_) list_->addItem(Text(link));
  // The requested row is clamped into range. For example, with 3 links select 5 gives row 2. With
  // no links nothing is selected and UpdateButtons disables OK and delete.
  if (!links_.empty()) list_->setCurrentRow(std::clamp(select, 0, static_cast<int>(links_.size()) - 1));
  UpdateButtons();
}

void QibLink::UpdateButtons() {
  // OK and delete both need a selected link.
  const bool any = !links_.empty() && list_->currentRow() >= 0;
  if (auto* ok = FindControl<QPushButton>(this, kCtlOk)) ok->setEnabled(any);
  if (auto* del = FindControl<QPushButton>(this, kCtlLinkDelete)) del->setEnabled(any);
}

void QibLink::RefreshOptionTexts() {
  const int options = LinkOptionOf(state_);
  nameText_->setText(LinkNameOptionText(options));
  folderText_->setText(LinkFolderOptionText(options));
  sourceText_->setText(LinkSourceOptionText(options));
}

void QibLink::Browse() {
  const std::u16string attached = AttachedFolderOf(state_.db.file);
  std::u16string found;
  // With the check box on, the chooser looks for the unique name in the attached folder, and a
  // found name is joined onto that folder. Any result other than 1 shows file-not-found.
  if (searchUnique_->isChecked() && !uniqueName_.empty()) {
    if (ChooseLinkFile(state_.folders, ToWindowHandle(this), attached, uniqueName_.c_str(), found) == 1) {
      edit_->setText(Text(JoinPath(attached, found)));
    } else {
      ShowMessage(ToWindowHandle(this), kMsgFileNotFound, kMsgKindOk, 0);
    }
    return;
  }
  // Without the check box, the chosen file goes into the edit unchanged, and a cancelled or failed
  // choice leaves the edit as it was.
  if (ChooseLinkFile(state_.folders, ToWindowHandle(this), attached, nullptr, found) == 1) edit_->setText(Text(found));
}

void QibLink::Register() {
  // Surrounding spaces are dropped, and an empty edit registers nothing.
  const std::u16string text = edit_->text().trimmed().toStdU16String();
  if (text.empty()) return;
  std::u16string finalLink;
  // links_ is passed so duplicates are checked against this dialog's list instead of a fresh read
  // of the Memo.
  if (RegisterLinkedFile(ToWindowHandle(this), state_.db.file, LinkOptionOf(state_), record_, text, finalLink,
                         &links_) != 1)
    return;
  // The Memo counts as changed only when the add returns 1.
  if (AddLinkToMemo(record_, finalLink) == 1) memoChanged_ = true;
  // The new link goes to the front, where AddLinkToMemo puts its line, so the list keeps the
  // Memo's order. It is skipped when already listed by exact text or when the list holds
  // kMaxMemoLinks, the cap ReadMemoLinks uses.
  const bool listed = std::find(links_.begin(), links_.end(), finalLink) != links_.end();
  if (!listed && !finalLink.empty() && links_.size() < static_cast<size_t>(kMaxMemoLinks))
    links_.insert(links_.begin(), finalLink);
  edit_->clear();
  FillList(0);
}

void QibLink::DeleteLink() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(links_.size())) return;
  if (ShowMessage(ToWindowHandle(this), kMsgDeleteLink, kMsgKindYesNo, 0) != kIdYes) return;
  if (RemoveLinkFromMemo(record_, links_[static_cast<size_t>(row)]) == 1) memoChanged_ = true;
  links_.erase(links_.begin() + row);
  // The same row, which now holds the next link, stays selected, or the row before when the last
  // was removed. For example, deleting row 2 of 3 selects row 1.
  FillList(row < static_cast<int>(links_.size()) ? row : row - 1);
}

void QibLink::ChangeOptions() {
  // The labels are re-read whether or not a new value was stored.
  EditLinkOptions(this, state_);
  RefreshOptionTexts();
}

void QibLink::accept() {
  const int row = list_->currentRow();
  // With no link selected, OK leaves the dialog open.
  if (row < 0 || row >= static_cast<int>(links_.size())) return;
  // The dialog closes after this call even when OpenLink fails and shows a message.
  OpenLink(ToWindowHandle(this), state_.db.file, state_.folders, links_[static_cast<size_t>(row)],
           LinkOpenerEnd(this));
  QDialog::accept();
}

// ---- QibLinkMini ------------------------------------------------------------------------------

QibLinkMini::QibLinkMini(QWidget* parent, const std::vector<std::u16string>& links,
                         std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibLinkMini"), Text(u"ﾘﾝｸ"), kHelpLink, std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  SetControlId(list_, kCtlLinkMiniList);
  for (const auto& link : links) list_->addItem(Text(link));
  // The first row starts selected, so OK with no change opens the first link.
  if (!links.empty()) list_->setCurrentRow(0);
  layout->addWidget(list_);
  AddOkCancelRow(layout, Text(u"実行(&G)"), false);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

int QibLinkMini::chosen() const { return list_->currentRow(); }

// ---- QibSetLinkOption -----------------------------------------------------------------------

QibSetLinkOption::QibSetLinkOption(QWidget* parent, const DatabaseFile& db, int options,
                                   std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibSetLinkOption"), Text(u"ﾘﾝｸのｵﾌﾟｼｮﾝ設定"), kHelpLinkOption,
                    std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);
  // The chosen path is shown when set, otherwise the main file's path.
  auto* path = new QLabel(Text(db.chosenPath.empty() ? db.main.path : db.chosenPath), this);
  SetControlId(path, kCtlLinkOptionPath);
  auto* folder = new QLabel(Text(AttachedFolderOf(db)), this);
  SetControlId(folder, kCtlLinkFolder);
  layout->addWidget(path);
  layout->addWidget(folder);
  // Each radio is written through its member pointer so the constructor and Value can reach it
  // later. The QButtonGroup makes the radios of one box exclusive.
  auto group = [this, layout](const char16_t* title, std::initializer_list<std::pair<QRadioButton**, std::pair<int, const char16_t*>>> radios) {
    auto* box = new QGroupBox(Text(title), this);
    auto* boxLayout = new QVBoxLayout(box);
    auto* buttons = new QButtonGroup(box);
    for (const auto& [slot, spec] : radios) {
      auto* radio = new QRadioButton(Text(spec.second), box);
      SetControlId(radio, spec.first);
      buttons->addButton(radio);
      boxLayout->addWidget(radio);
      *slot = radio;
    }
    layout->addWidget(box);
  };
  group(u"ﾌｧｲﾙ名", {{&keepName_, {kCtlLinkKeepName, u"元のﾌｧｲﾙの名前のまま(&O)"}},
                   {&unique_, {kCtlLinkUnique, u"固有ﾌｧｲﾙ名(&U)"}}});
  group(u"保存場所", {{&keepPlace_, {kCtlLinkKeepPlace, u"元の場所のまま(&L)"}},
                     {&attached_, {kCtlLinkAttached, u"文献ﾌｧｲﾙに付属する規定ﾌｫﾙﾀﾞ(&F)"}}});
  group(u"元のﾌｧｲﾙ", {{&keepSource_, {kCtlLinkKeepSource, u"そのまま保存(&N)"}},
                      {&deleteSource_, {kCtlLinkDeleteSource, u"削除(&D)"}},
                      {&askSource_, {kCtlLinkAskSource, u"その都度確認(&C)"}}});
  (options & kLinkUniqueName ? unique_ : keepName_)->setChecked(true);
  (options & kLinkAttachedFolder ? attached_ : keepPlace_)->setChecked(true);
  // With the delete bit clear the source is kept. Otherwise the ask bit picks ask over delete; for
  // example, attached plus delete plus ask checks the ask radio.
  if ((options & kLinkDeleteSource) == 0)
    keepSource_->setChecked(true);
  else
    (options & kLinkAskDelete ? askSource_ : deleteSource_)->setChecked(true);
  AddOkCancelRow(layout, Text(kOkText), true);
  // Only the name and place radios decide whether the source choices apply, so only they trigger
  // UpdateEnabled.
  for (QRadioButton* r : {keepName_, unique_, keepPlace_, attached_})
    connect(r, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
  UpdateEnabled();
}

void QibSetLinkOption::UpdateEnabled() {
  // The source choices apply only when the file is renamed or moved. Otherwise they are disabled
  // and forced to keep, the same rule LinkSourceOptionText follows.
  const bool moves = unique_->isChecked() || attached_->isChecked();
  for (QRadioButton* r : {keepSource_, deleteSource_, askSource_}) r->setEnabled(moves);
  if (!moves) keepSource_->setChecked(true);
}

// The delete and ask bits are set only when a move bit is set. For example, unique name plus ask
// gives kLinkUniqueName, kLinkDeleteSource and kLinkAskDelete together.
int QibSetLinkOption::Value() const {
  int value = 0;
  if (unique_->isChecked()) value |= kLinkUniqueName;
  if (attached_->isChecked()) value |= kLinkAttachedFolder;
  if (value != 0) {
    if (deleteSource_->isChecked()) value |= kLinkDeleteSource;
    if (askSource_->isChecked()) value |= kLinkDeleteSource | kLinkAskDelete;
  }
  return value;
}

// ---- entry points ------------------------------------------------------------------------------

ProgramEndHandler LinkOpenerEnd(QWidget* owner) {
  // The owner's handle is taken now and passed to ReportFailedEnd with the message callback.
  return ReportFailedEnd(ToWindowHandle(owner),
                         [](WindowHandle window) { ShowMessage(window, kMsgCouldNotRun, kMsgKindOk, 0); });
}

int ShowRecordLinks(QWidget* owner, ShellState& state, RecordBuffer& record, bool shortForm) {
  // The short form reads the Memo fresh and never changes it, so each of its paths returns 0.
  if (shortForm) {
    const std::vector<std::u16string> links = ReadMemoLinks(GetFieldText(record, kFieldMemo));
    if (links.empty()) {
      ShowMessage(ToWindowHandle(owner), kMsgNoLinks, kMsgKindOk, 0);
      return 0;
    }
    // A single link opens with no dialog shown.
    if (links.size() == 1) {
      OpenLink(ToWindowHandle(owner), state.db.file, state.folders, links.front(), LinkOpenerEnd(owner));
      return 0;
    }
    QibLinkMini dialog(owner, links, state.folders.showHelp);
    if (dialog.exec() != QDialog::Accepted) return 0;
    const int row = dialog.chosen();
    // A cancelled or empty choice (-1) opens nothing.
    if (row >= 0 && row < static_cast<int>(links.size()))
      OpenLink(ToWindowHandle(owner), state.db.file, state.folders, links[static_cast<size_t>(row)],
               LinkOpenerEnd(owner));
    return 0;
  }
  QibLink dialog(owner, state, record);
  dialog.exec();
  // The result reflects Register and DeleteLink edits, not how the dialog was closed.
  return dialog.memoChanged() ? 1 : 0;
}

int EditLinkOptions(QWidget* owner, ShellState& state) {
  const int stored = GetLinkOption(state.settingsFile());
  QibSetLinkOption dialog(owner, state.db.file, stored, state.folders.showHelp);
  if (dialog.exec() != QDialog::Accepted) return 0;
  const int value = dialog.Value();
  // An unchanged value writes nothing.
  if (value == stored) return 0;
  // After a settings restore Qib.ini stays as restored for the rest of the run.
  if (state.saveSettingsAtExit != 1) return 0;
  // 1 only when the save reports success (0 or above).
  return SaveLinkOption(state.settingsFile(), value) >= 0 ? 1 : 0;
}

int DropLinkFile(QWidget* owner, ShellState& state, RecordBuffer& record, const std::u16string& path) {
  std::u16string finalLink;
  // No links list is passed, so RegisterLinkedFile reads the record's Memo itself for duplicates.
  if (RegisterLinkedFile(ToWindowHandle(owner), state.db.file, GetLinkOption(state.settingsFile()), record, path,
                         finalLink) != 1)
    return 0;
  // A failed add (-1) is reported to the caller as 0, the same as no change.
  return AddLinkToMemo(record, finalLink) == 1 ? 1 : 0;
}

}  // namespace qib
