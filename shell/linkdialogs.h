// The link dialogs of a record: QibLink (the links of the record being edited,
// registering, deleting and opening them), its short form QibLinkMini (one link
// of several to open), and QibSetLinkOption (the link options). Also the entry
// points of command 179, command 171 and of files dropped on a record.
#pragma once
#include <QLineEdit>
#include <string>
#include <vector>

#include "core/ui/dialogids.h"
#include "shell/links.h"
#include "shell/shellstate.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QRadioButton;

namespace qib {

// ---- control ids and help topics ----
constexpr int kCtlLinkList = 483;          // QibLink: the links
constexpr int kCtlLinkFolder = 102;        // static: the attached folder (also QibSetLinkOption)
constexpr int kCtlLinkUniqueName = 103;    // QibLink static: the unique file name
constexpr int kCtlLinkNameText = 484;      // QibLink static: the name option
constexpr int kCtlLinkFolderText = 485;    // QibLink static: the folder option
constexpr int kCtlLinkSourceText = 486;    // QibLink static: the source option
constexpr int kCtlLinkEdit = 490;          // QibLink edit: a new link (takes a dropped file)
constexpr int kCtlLinkSearchUnique = 460;  // QibLink check: look for the unique name in the attached folder
constexpr int kCtlLinkBrowse = 100;        // ">>ﾌｧｲﾙ参照(&F)"
constexpr int kCtlLinkRegister = 488;      // "登録(&R)"
constexpr int kCtlLinkDelete = 489;        // "削除(&D)"
constexpr int kCtlLinkOptions = 401;       // "ｵﾌﾟｼｮﾝ変更(&O)"
constexpr int kCtlLinkMiniList = 3601;     // QibLinkMini: the links
constexpr int kCtlLinkOptionPath = 103;    // QibSetLinkOption static: the database path
constexpr int kCtlLinkKeepName = 458;      // radio "元のﾌｧｲﾙの名前のまま(&O)"
constexpr int kCtlLinkUnique = 463;        // radio "固有ﾌｧｲﾙ名(&U)" (bit 0)
constexpr int kCtlLinkKeepPlace = 464;     // radio "元の場所のまま(&L)"
constexpr int kCtlLinkAttached = 465;      // radio "文献ﾌｧｲﾙに付属する規定ﾌｫﾙﾀﾞ(&F)" (bit 1)
constexpr int kCtlLinkKeepSource = 461;    // radio "そのまま保存(&N)" (bits 2 and 3 clear)
constexpr int kCtlLinkDeleteSource = 489;  // radio "削除(&D)" (bit 2)
constexpr int kCtlLinkAskSource = 462;     // radio "その都度確認(&C)" (bits 2 and 3)
constexpr int kHelpLink = 353;
constexpr int kHelpLinkOption = 395;

// The three option texts of QibLink for a LinkOption value.
QString LinkNameOptionText(int options);
QString LinkFolderOptionText(int options);
QString LinkSourceOptionText(int options);

// The edit of a new link: a dropped local file puts its path in.
class LinkPathEdit : public QLineEdit {
 public:
  explicit LinkPathEdit(QWidget* parent);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

class QibLink : public QibDialogBase {
 public:
  QibLink(QWidget* parent, ShellState& state, RecordBuffer& record);
  bool memoChanged() const { return memoChanged_; }
  const std::vector<std::u16string>& links() const { return links_; }
  void accept() override;

 private:
  void FillList(int select);
  void RefreshOptionTexts();
  void Browse();
  void Register();
  void DeleteLink();
  void ChangeOptions();
  void UpdateButtons();

  ShellState& state_;
  RecordBuffer& record_;
  std::vector<std::u16string> links_;
  std::u16string uniqueName_;
  bool memoChanged_ = false;
  QListWidget* list_ = nullptr;
  QLabel* nameText_ = nullptr;
  QLabel* folderText_ = nullptr;
  QLabel* sourceText_ = nullptr;
  LinkPathEdit* edit_ = nullptr;
  QCheckBox* searchUnique_ = nullptr;
};

class QibLinkMini : public QibDialogBase {
 public:
  QibLinkMini(QWidget* parent, const std::vector<std::u16string>& links, std::function<void(int)> showHelp);
  int chosen() const;  // the row chosen, -1 none

 private:
  QListWidget* list_ = nullptr;
};

class QibSetLinkOption : public QibDialogBase {
 public:
  QibSetLinkOption(QWidget* parent, const DatabaseFile& db, int options, std::function<void(int)> showHelp);
  int Value() const;

 private:
  void UpdateEnabled();
  QRadioButton* keepName_ = nullptr;
  QRadioButton* unique_ = nullptr;
  QRadioButton* keepPlace_ = nullptr;
  QRadioButton* attached_ = nullptr;
  QRadioButton* keepSource_ = nullptr;
  QRadioButton* deleteSource_ = nullptr;
  QRadioButton* askSource_ = nullptr;
};

// The end handler of a link's opener started for `owner`: a failing end shows
// message 234, owned by `owner` while that window lasts (the link dialogs close as
// the link opens), else by no window.
ProgramEndHandler LinkOpenerEnd(QWidget* owner);

// Command 179 (ShowRecordLinks): the short form opens the single link at once (no
// link: message 303) or lets one of several be chosen; the full form shows
// QibLink. 1 when the Memo of `record` was changed.
int ShowRecordLinks(QWidget* owner, ShellState& state, RecordBuffer& record, bool shortForm);
// Command 171 and button 401 (EditLinkOptions): 1 when a new value was stored.
int EditLinkOptions(QWidget* owner, ShellState& state);
// A file dropped on a record field or a list row: registers it under the link
// options and adds the link to the Memo of `record`. 1 when the Memo changed.
int DropLinkFile(QWidget* owner, ShellState& state, RecordBuffer& record, const std::u16string& path);

}  // namespace qib
