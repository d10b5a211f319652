// The file tree dialogs over the folder scan of shell/filetree.h.
#include "shell/filetreedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/messages.h"
#include "platform/profilefolders.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "settings/settings.h"
#include "shell/accessors.h"

namespace qib {
namespace {

QString Text(std::u16string_view text) { return ToQString(text); }

// Drops trailing slashes, then cuts at the last '/'. "/a/b/" gives "/a" and "/a" gives "/". "/"
// gives "/" again, which GoUp takes as having no parent, and text without any '/' gives an empty
// result.
std::u16string ParentFolder(std::u16string_view folder) {
  std::u16string f(folder);
  while (f.size() > 1 && f.back() == u'/') f.pop_back();
  size_t slash = f.find_last_of(u'/');
  if (slash == std::u16string::npos) return {};
  return slash == 0 ? std::u16string(u"/") : f.substr(0, slash);
}

// The name after the last '/', with trailing slashes ignored: "/a/b/" gives "b", while "/" gives
// an empty name.
std::u16string LastPart(std::u16string_view folder) {
  std::u16string f(folder);
  while (f.size() > 1 && f.back() == u'/') f.pop_back();
  size_t slash = f.find_last_of(u'/');
  return slash == std::u16string::npos ? f : f.substr(slash + 1);
}

}  // namespace

// Each image is drawn on a transparent 16 x 13 pixmap, matching the icon size BuildTop gives the
// tree.
QIcon FileTreeIcon(TreeImage image) {
  QPixmap pixmap(16, 13);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QColor(60, 60, 60));
  switch (image) {
    case TreeImage::kRoot:
      p.setBrush(QColor(120, 160, 220));
      p.drawRect(1, 2, 13, 9);
      p.drawLine(4, 12, 11, 12);
      break;
    case TreeImage::kFolder:
      p.setBrush(QColor(240, 200, 90));
      p.drawRect(1, 3, 13, 8);
      p.drawRect(1, 1, 5, 2);
      break;
    case TreeImage::kDatabase:
    case TreeImage::kDatabaseSelected:
      p.setBrush(image == TreeImage::kDatabase ? QColor(230, 230, 240) : QColor(90, 120, 220));
      p.drawRect(3, 0, 10, 12);
      p.drawLine(5, 3, 11, 3);
      p.drawLine(5, 6, 11, 6);
      p.drawLine(5, 9, 11, 9);
      break;
    case TreeImage::kPartial:
    case TreeImage::kPartialSelected:
      p.setBrush(image == TreeImage::kPartial ? QColor(230, 240, 230) : QColor(80, 170, 100));
      p.drawRect(4, 2, 9, 10);
      p.drawLine(6, 5, 11, 5);
      p.drawLine(6, 8, 9, 8);
      break;
  }
  p.end();
  return QIcon(pixmap);
}

// ---- the shared part -------------------------------------------------------------------------

QibFileTreeBase::QibFileTreeBase(QWidget* parent, const QString& name, const QString& title, int helpTopic,
                                 ShellState& state, int mode)
    : QibDialogBase(parent, name, title, helpTopic, state.folders.showHelp), state_(state) {
  // Only the mode is set here. The table stays empty until ShowFolder runs a first scan, and
  // showAllFiles keeps its default unless a subclass sets it before then.
  table_.mode = mode;
}

void QibFileTreeBase::BuildTop(QBoxLayout* layout) {
  auto* top = new QHBoxLayout;
  drives_ = new QComboBox(this);
  SetControlId(drives_, kCtlTreeDrive);
  // The combo offers "/" and the home folder, the latter only when it differs from "/".
  drives_->addItem(QStringLiteral("/"));
  const QString home = QDir::homePath();
  if (!home.isEmpty() && home != QStringLiteral("/")) drives_->addItem(home);
  top->addWidget(drives_, 1);
  QPushButton* up = MakeButton(Text(u"上のﾌｫﾙﾀﾞ(&U)"), kCtlTreeUp);
  top->addWidget(up);
  layout->addLayout(top);
  tree_ = new QTreeWidget(this);
  SetControlId(tree_, kCtlTreeView);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setIconSize(QSize(16, 13));
  // The filter lets eventFilter catch the Delete key on the tree.
  tree_->installEventFilter(this);
  layout->addWidget(tree_, 1);
  connect(up, &QPushButton::clicked, this, [this] { GoUp(); });
  connect(drives_, &QComboBox::activated, this, [this](int index) {
    // A failed scan of the chosen drive closes the dialog as cancelled.
    if (!ShowFolder(drives_->itemText(index).toStdU16String())) reject();
  });
  // A double click goes through accept, so each subclass decides whether it enters a folder or
  // ends the dialog.
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem* now, QTreeWidgetItem* before) {
    // The selected item shows its "selected" image.
    auto swap = [](QTreeWidgetItem* item, bool selected) {
      if (item == nullptr) return;
      // The kind sits under UserRole + 1. The root has none, reads as 0 and keeps its icon, while
      // a selected folder shows the root image.
      const int kind = item->data(0, Qt::UserRole + 1).toInt();
      if (kind == kTreeDatabase) item->setIcon(0, FileTreeIcon(selected ? TreeImage::kDatabaseSelected : TreeImage::kDatabase));
      if (kind == kTreePartial) item->setIcon(0, FileTreeIcon(selected ? TreeImage::kPartialSelected : TreeImage::kPartial));
      if (kind == kTreeFolder) item->setIcon(0, FileTreeIcon(selected ? TreeImage::kRoot : TreeImage::kFolder));
    };
    swap(before, false);
    swap(now, true);
  });
}

bool QibFileTreeBase::ShowFolder(const std::u16string& folder) {
  // The scan runs on a copy that keeps mode and showAllFiles, so a failure leaves the table and
  // the tree as they were.
  FileTreeTable next = table_;
  if (ScanDatabaseFolder(ToWindowHandle(this), next, folder) < 0) return false;
  table_ = std::move(next);
  FillFileTree();
  ShowDriveOfFolder();
  return true;
}

void QibFileTreeBase::ShowDriveOfFolder() {
  // The box shows the drive that holds the folder listed: the longest of its
  // entries that the folder lies in (the home folder inside it, "/" elsewhere).
  const QString folder = Text(table_.folder);
  int best = -1;
  for (int i = 0; i < drives_->count(); ++i) {
    const QString drive = drives_->itemText(i);
    // The '/' added to the prefix keeps "/home/u" from holding "/home/uv". With "/" and "/home/u"
    // listed, "/home/u/docs" matches both and the longer entry wins.
    const bool holds = folder == drive || folder.startsWith(drive.endsWith(u'/') ? drive : drive + u'/');
    if (holds && (best < 0 || drive.size() > drives_->itemText(best).size())) best = i;
  }
  if (best >= 0) drives_->setCurrentIndex(best);
}

// Rebuilds the tree from the table: folders first, then each database with its partial files
// expanded under it, then the top-level partial files. A partial file whose parent is -1 gets no
// item.
void QibFileTreeBase::FillFileTree() {
  tree_->clear();
  auto* root = new QTreeWidgetItem(tree_, QStringList(Text(table_.folder)));
  root->setIcon(0, FileTreeIcon(TreeImage::kRoot));
  // UserRole holds the entry index, or kTreeRootItem (-2) for the root, which SelectedEntry and
  // ItemOfEntry read back.
  root->setData(0, Qt::UserRole, kTreeRootItem);
  std::vector<QTreeWidgetItem*> items(table_.entries.size(), nullptr);
  auto add = [&](QTreeWidgetItem* parent, size_t i, TreeImage image) {
    auto* item = new QTreeWidgetItem(parent, QStringList(Text(FileTreeItemText(table_.entries[i]))));
    item->setIcon(0, FileTreeIcon(image));
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    item->setData(0, Qt::UserRole + 1, table_.entries[i].kind);
    items[i] = item;
    return item;
  };
  for (size_t i = 0; i < table_.entries.size(); ++i)
    if (table_.entries[i].kind == kTreeFolder) add(root, i, TreeImage::kFolder);
  for (size_t i = 0; i < table_.entries.size(); ++i) {
    if (table_.entries[i].kind != kTreeDatabase) continue;
    QTreeWidgetItem* db = add(root, i, TreeImage::kDatabase);
    for (size_t j = 0; j < table_.entries.size(); ++j)
      if (table_.entries[j].kind == kTreePartial && table_.entries[j].parent == static_cast<int>(i))
        add(db, j, TreeImage::kPartial);
    db->setExpanded(true);
  }
  for (size_t i = 0; i < table_.entries.size(); ++i)
    if (table_.entries[i].kind == kTreePartial && table_.entries[i].parent == kFileTreeTopLevel)
      add(root, i, TreeImage::kPartial);
  root->setExpanded(true);
  QTreeWidgetItem* first = nullptr;
  // The first database is selected, else the first folder, else the root.
  for (size_t i = 0; i < table_.entries.size() && first == nullptr; ++i)
    if (table_.entries[i].kind == kTreeDatabase) first = items[i];
  for (size_t i = 0; i < table_.entries.size() && first == nullptr; ++i)
    if (table_.entries[i].kind == kTreeFolder) first = items[i];
  tree_->setCurrentItem(first != nullptr ? first : root);
}

// A linear walk over every item; a partial file left out of the tree gives null.
QTreeWidgetItem* QibFileTreeBase::ItemOfEntry(int entry) const {
  QTreeWidgetItemIterator it(tree_);
  for (; *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == entry) return *it;
  return nullptr;
}

int QibFileTreeBase::SelectedEntry() const {
  QTreeWidgetItem* item = tree_->currentItem();
  return item == nullptr ? -1 : item->data(0, Qt::UserRole).toInt();
}

void QibFileTreeBase::GoUp() {
  const std::u16string parent = ParentFolder(table_.folder);
  // At the root ParentFolder returns "/" itself, so nothing happens.
  if (parent.empty() || parent == table_.folder) return;
  const std::u16string from = LastPart(table_.folder);
  if (!ShowFolder(parent)) {
    reject();
    return;
  }
  // After moving up, the folder just left is selected: from "/data/lit" the tree shows "/data"
  // with "lit" current.
  for (size_t i = 0; i < table_.entries.size(); ++i)
    if (table_.entries[i].kind == kTreeFolder && table_.entries[i].name == from)
      tree_->setCurrentItem(ItemOfEntry(static_cast<int>(i)));
}

bool QibFileTreeBase::eventFilter(QObject* watched, QEvent* event) {
  // Delete on the tree is consumed and only answered with a message; nothing is removed.
  if (watched == tree_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    ShowMessage(ToWindowHandle(this), kMsgNoFileDeletion, kMsgKindOk, 0);
    return true;
  }
  return QibDialogBase::eventFilter(watched, event);
}

// ---- QibFileTree -------------------------------------------------------------------------------

QibFileTree::QibFileTree(QWidget* parent, ShellState& state, int helpTopic, bool withPartials)
    : QibFileTreeBase(parent, QStringLiteral("QibFileTree"), Text(u"文献ﾌｧｲﾙの選択"), helpTopic, state,
                      withPartials ? kTreeModePartials : kTreeModeDatabases) {
  // The stored show-all choice goes into the table before any scan, since ShowFileTree scans only
  // after construction.
  startShowAll_ = GetDisplayAllFile(state.settingsFile()) != 0;
  table_.showAllFiles = startShowAll_;
  auto* layout = new QVBoxLayout(this);
  BuildTop(layout);
  readOnly_ = new QCheckBox(Text(u"読みとり専用ﾌｧｲﾙとして開く(&R)"), this);
  SetControlId(readOnly_, kCtlTreeReadOnly);
  showAll_ = new QCheckBox(Text(u"既にｵｰﾌﾟﾝされているﾌｧｲﾙも示す(&O)"), this);
  SetControlId(showAll_, kCtlTreeShowAll);
  showAll_->setChecked(startShowAll_);
  // The two boxes are shown only when partial files are offered.
  readOnly_->setVisible(withPartials);
  showAll_->setVisible(withPartials);
  explorer_ = new QCheckBox(Text(u"次回からｴｸｽﾌﾟﾛｰﾗ形式表示を使用する"), this);
  SetControlId(explorer_, kCtlTreeExplorer);
  // Checked stands for UseFileTree 0, the explorer form, and each toggle stores the opposite value
  // at once.
  explorer_->setChecked(GetUseFileTree(state) == 0);
  layout->addWidget(readOnly_);
  layout->addWidget(showAll_);
  layout->addWidget(explorer_);
  AddOkCancelRow(layout, Text(u"選択(&S)"), true);
  connect(showAll_, &QCheckBox::toggled, this, [this](bool on) {
    // Stored at once; the list shown now stays as it is.
    if (state_.saveSettingsAtExit == 1) SaveDisplayAllFile(state_.settingsFile(), on ? 1 : 0);
    // table_.showAllFiles is not touched, so folders opened later in this dialog are also scanned
    // with the starting choice. The message comes only when the box differs from that start.
    if (on != startShowAll_) ShowMessage(ToWindowHandle(this), on ? kMsgShowOpenFiles : kMsgHideOpenFiles, kMsgKindOk, 0);
  });
  connect(explorer_, &QCheckBox::toggled, this, [this](bool on) { SetUseFileTree(state_, on ? 0 : 1); });
}

void QibFileTree::accept() {
  const int entry = SelectedEntry();
  // The root, no selection or an index past the table leaves the dialog open.
  if (entry == kTreeRootItem || entry < 0 || entry >= static_cast<int>(table_.entries.size())) return;
  const FileTreeEntry& e = table_.entries[static_cast<size_t>(entry)];
  if (e.kind == kTreeFolder) {
    // A folder is entered rather than chosen, so Enter and double clicks walk down the tree.
    if (!ShowFolder(JoinPath(table_.folder, e.name))) reject();
    return;
  }
  chosenPath_ = FileTreeEntryPath(table_, e);
  // The result is 1 when the box is ticked or the file is read-only, else 128, the
  // kTreeAttributeNormal value.
  result_ = readOnly_->isChecked() || (e.attributes & kTreeAttributeReadOnly) != 0 ? kTreeAttributeReadOnly : 128;
  QDialog::accept();
}

// ---- QibDirectoryTree ----------------------------------------------------------------------------

QibDirectoryTree::QibDirectoryTree(QWidget* parent, ShellState& state)
    : QibFileTreeBase(parent, QStringLiteral("QibDirectoryTree"), Text(u"ﾌｫﾙﾀﾞの選択"), kHelpDirectoryTree, state,
                      kTreeModeFolders) {
  auto* layout = new QVBoxLayout(this);
  BuildTop(layout);
  QBoxLayout* row = AddOkCancelRow(layout, Text(u"選択(&S)"), true);
  QPushButton* down = MakeButton(Text(u"下のﾌｫﾙﾀﾞ(&L)"), kCtlTreeDown);
  row->insertWidget(0, down);
  connect(down, &QPushButton::clicked, this, [this] { GoDown(); });
}

void QibDirectoryTree::GoDown() {
  const int entry = SelectedEntry();
  // Only folders are scanned in this form, so any entry index names a folder; the root (-2) is
  // ignored.
  if (entry < 0 || entry >= static_cast<int>(table_.entries.size())) return;
  if (!ShowFolder(JoinPath(table_.folder, table_.entries[static_cast<size_t>(entry)].name))) reject();
}

void QibDirectoryTree::accept() {
  const int entry = SelectedEntry();
  // Choosing the root takes the listed folder itself. Unlike QibFileTree, a double click on a
  // folder chooses it instead of entering it.
  if (entry == kTreeRootItem) {
    chosen_ = table_.folder;
  } else if (entry >= 0 && entry < static_cast<int>(table_.entries.size())) {
    chosen_ = JoinPath(table_.folder, table_.entries[static_cast<size_t>(entry)].name);
  } else {
    return;
  }
  QDialog::accept();
}

// ---- entry points -------------------------------------------------------------------------------

int ShowFileTree(QWidget* owner, ShellState& state, DatabaseFile& db, int helpTopic, bool withPartials) {
  QibFileTree dialog(owner, state, helpTopic, withPartials);
  std::u16string start = state.folders.dataFolder;
  // An empty data folder starts at the root, and a failed first scan returns -1 without showing
  // the dialog.
  if (start.empty()) start = u"/";
  if (!dialog.ShowFolder(start)) return -1;
  if (dialog.exec() != QDialog::Accepted) return 0;
  db.chosenPath = dialog.chosenPath();
  db.main.path = LastPart(dialog.chosenPath());
  db.main.mode = dialog.result();
  // The data folder becomes the last folder shown, which can differ from the starting one after
  // moving around.
  state.folders.dataFolder = dialog.table().folder;
  return dialog.result();
}

int ShowDirectoryTree(QWidget* owner, ShellState& state) {
  QibDirectoryTree dialog(owner, state);
  std::u16string backup = state.folders.backupFolder;
  while (backup.size() > 1 && backup.back() == u'/') backup.pop_back();
  // Starts one level above the backup folder so that the backup folder can be shown selected:
  // "/data/bak/" starts at "/data" with "bak" current. An empty backup folder falls back to the
  // data folder or "/".
  std::u16string start = ParentFolder(backup);
  if (start.empty()) start = state.folders.dataFolder.empty() ? std::u16string(u"/") : state.folders.dataFolder;
  if (!dialog.ShowFolder(start)) return -1;
  const std::u16string current = LastPart(backup);
  // Every entry named like the backup folder is made current; in folder mode all entries are
  // folders.
  for (size_t i = 0; i < dialog.table().entries.size(); ++i)
    if (dialog.table().entries[i].name == current) dialog.tree()->setCurrentItem(dialog.ItemOfEntry(static_cast<int>(i)));
  if (dialog.exec() != QDialog::Accepted) return 0;
  state.folders.backupFolder = dialog.chosenFolder();
  return 1;
}

int ChooseDatabaseInShell(QWidget* owner, ShellState& state, DatabaseFile& db, int treeTopic, int dialogTopic,
                          bool withPartials) {
  if (GetUseFileTree(state) != 0) {
    const int r = ShowFileTree(owner, state, db, treeTopic, withPartials);
    // Both 0 (cancelled) and -1 (failed scan) become kDialogCancelled.
    return r > 0 ? r : kDialogCancelled;
  }
  // The open dialog receives state.folders, which carries this help topic.
  state.folders.helpContextId = dialogTopic;
  const int r = ChooseDatabaseFile(state.folders, ToWindowHandle(owner), db, withPartials ? 1 : 0);
  // The dialog's tree box may have stored a new DisplayFileTree.
  if (!state.folders.settingsFrozen) state.fileTree = GetDisplayFileTree(state.settingsFile()) != 0 ? 1 : 0;
  return r;
}

}  // namespace qib
