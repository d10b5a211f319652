// The file tree dialogs: QibFileTree chooses a database or a partial file in a
// tree of one folder (the open and delete commands while DisplayFileTree is 1),
// QibDirectoryTree chooses a folder (the backup dialog's folder button). Both
// scan through shell/filetree.h.
#pragma once
#include <QIcon>
#include <string>

#include "core/ui/dialogids.h"
#include "shell/filetree.h"
#include "shell/shellstate.h"

class QCheckBox;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace qib {

// ---- control ids and help topics ----
constexpr int kCtlTreeDrive = 102;      // combo: "/" and the home folder
constexpr int kCtlTreeUp = 117;         // "上のﾌｫﾙﾀﾞ(&U)"
constexpr int kCtlTreeDown = 118;       // "下のﾌｫﾙﾀﾞ(&L)" (folder form)
constexpr int kCtlTreeReadOnly = 122;   // "読みとり専用ﾌｧｲﾙとして開く(&R)"
constexpr int kCtlTreeShowAll = 121;    // "既にｵｰﾌﾟﾝされているﾌｧｲﾙも示す(&O)"
constexpr int kCtlTreeExplorer = 120;   // "次回からｴｸｽﾌﾟﾛｰﾗ形式表示を使用する"
constexpr int kCtlTreeView = 3602;      // the tree
constexpr int kHelpDirectoryTree = 308;

// Item images, 16 x 13.
enum class TreeImage { kRoot, kFolder, kDatabase, kDatabaseSelected, kPartial, kPartialSelected };
QIcon FileTreeIcon(TreeImage image);

// Item data: the entry index, or this for the root.
constexpr int kTreeRootItem = -2;

class QibFileTreeBase : public QibDialogBase {
 public:
  // The item of an entry index (kTreeRootItem: the root), or null.
  QTreeWidgetItem* ItemOfEntry(int entry) const;
  const FileTreeTable& table() const { return table_; }
  QTreeWidget* tree() const { return tree_; }
  // Scans `folder` and fills the tree; false (the dialog closes) when the scan fails.
  bool ShowFolder(const std::u16string& folder);

 protected:
  QibFileTreeBase(QWidget* parent, const QString& name, const QString& title, int helpTopic, ShellState& state,
                  int mode);
  void BuildTop(class QBoxLayout* layout);
  void FillFileTree();
  void ShowDriveOfFolder();  // the drive box follows the folder listed
  int SelectedEntry() const;  // entry index, kTreeRootItem, or -1 none
  void GoUp();
  bool eventFilter(QObject* watched, QEvent* event) override;

  ShellState& state_;
  FileTreeTable table_;
  QTreeWidget* tree_ = nullptr;
  QComboBox* drives_ = nullptr;
};

class QibFileTree : public QibFileTreeBase {
 public:
  QibFileTree(QWidget* parent, ShellState& state, int helpTopic, bool withPartials);
  void accept() override;
  // After OK: the chosen path and whether it opens read-only.
  const std::u16string& chosenPath() const { return chosenPath_; }
  int result() const { return result_; }

 private:
  bool startShowAll_ = true;
  std::u16string chosenPath_;
  int result_ = 0;
  QCheckBox* readOnly_ = nullptr;
  QCheckBox* showAll_ = nullptr;
  QCheckBox* explorer_ = nullptr;
};

class QibDirectoryTree : public QibFileTreeBase {
 public:
  QibDirectoryTree(QWidget* parent, ShellState& state);
  void accept() override;
  const std::u16string& chosenFolder() const { return chosen_; }

 private:
  void GoDown();
  std::u16string chosen_;
};

// ShowFileTree: starts in the data folder; -1 when the first scan fails (no
// dialog), 0 nothing chosen, else 1 (read-only: the file is not writable or 122
// was ticked) or 128. The chosen path goes to db.chosenPath (db.main.path its
// name, db.main.mode the result) and the data folder becomes the tree's folder.
int ShowFileTree(QWidget* owner, ShellState& state, DatabaseFile& db, int helpTopic, bool withPartials);
// ShowDirectoryTree: starts in the parent of the backup folder; 1 when a folder
// was chosen (the backup folder becomes it), 0 when not, -1 when the scan fails.
int ShowDirectoryTree(QWidget* owner, ShellState& state);

// The database chooser of commands 19, 20 and 22: the file tree with help topic
// `treeTopic` while DisplayFileTree is 1, else the open dialog with `dialogTopic`;
// partial files are offered with `withPartials`. 128 or 1 chosen, -1 not.
int ChooseDatabaseInShell(QWidget* owner, ShellState& state, DatabaseFile& db, int treeTopic, int dialogTopic,
                          bool withPartials = true);

}  // namespace qib
