// The add-ins' dialogs: QibSetListAddin (the import add-in's source before its
// import run) and QibSetRecordAddin (read the current record's details or show it
// on the Web), and the hooks of the add-in state that run them.
#pragma once
#include <functional>

#include "core/ui/dialogids.h"
#include "import/addins.h"
#include "settings/folders.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qib {

// ---- control ids and help topics ------------------------------------------------------
constexpr int kCtlAddinBrowse = 102;          // ">>ﾌｧｲﾙ参照(&F)": the text-file open dialog into 103
constexpr int kCtlAddinImportFile = 103;      // edit: the file to read
constexpr int kCtlAddinMessage = 104;         // static: Addin.ini's Message
constexpr int kCtlAddinClipboard = 151;       // check: read from the clipboard (asks message 318 first)
constexpr int kCtlAddinExclude = 152;         // check: exclude duplicates automatically
constexpr int kCtlAddinSetOptions = 218;      // check: set options first
constexpr int kCtlAddinHelpFirst = 470;       // check: show the add-in's help first (value 2)
constexpr int kCtlAddinDeleteFile = 489;      // check: delete the file once it was read
constexpr int kCtlAddinModeRead = 496;        // radio: read the current record's details (mode 0)
constexpr int kCtlAddinModeShow = 497;        // radio: show the current record on the Web (mode 1)
constexpr int kHelpListAddin = 354;
constexpr int kHelpRecordAddin = 373;

inline constexpr char16_t kListAddinTitle[] = u"新規ﾚｺｰﾄﾞとして読み込みを行います";
inline constexpr char16_t kRecordAddinTitle[] = u"ﾚｺｰﾄﾞ画面からのｱﾄﾞｲﾝ機能";
inline constexpr char16_t kAddinBrowseTitle[] = u"ﾃｷｽﾄﾌｧｲﾙをｵｰﾌﾟﾝする";

// QibSetListAddin. Help opens topic 354 of the program's help (an add-in's own
// help file cannot be shown here).
class QibSetListAddin : public QibDialogBase {
 public:
  // `folders` serves the browse button's file dialog (null: 102 disabled).
  QibSetListAddin(QWidget* parent, const ListAddinDialogValues& values, FolderState* folders,
                  std::function<void(int topic)> showHelp = {});
  // The values as the dialog stands (after OK: the checked file name).
  ListAddinDialogValues Values() const;

 protected:
  void accept() override;

 private:
  void ClipboardClicked(bool checked);
  void Browse();
  void UpdateEnabling();

  ListAddinDialogValues values_;
  FolderState* folders_;
  QLineEdit* file_ = nullptr;
  QPushButton* browse_ = nullptr;
  QCheckBox* clipboard_ = nullptr;
  QCheckBox* exclude_ = nullptr;
  QCheckBox* setOptions_ = nullptr;
  QCheckBox* deleteFile_ = nullptr;
};

// QibSetRecordAddin. Help opens topic 373 of the program's help.
class QibSetRecordAddin : public QibDialogBase {
 public:
  QibSetRecordAddin(QWidget* parent, const RecordAddinDialogValues& values,
                    std::function<void(int topic)> showHelp = {});
  RecordAddinDialogValues Values() const;

 private:
  QRadioButton* read_ = nullptr;
  QRadioButton* show_ = nullptr;
  QCheckBox* setOptions_ = nullptr;
  QCheckBox* helpFirst_ = nullptr;
};

// Fills the add-in state's dialog hooks with the two dialogs.
void InstallAddinDialogs(AddinState& addin, FolderState* folders, std::function<void(int topic)> showHelp);

}  // namespace qib
