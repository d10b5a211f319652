// The backup dialog QibBackup and RunBackup (commands 31 and 32): back up the
// open database or the settings files, or restore the settings files, in a
// folder chosen here; the work is shell/backup.h's.
#pragma once
#include <string>

#include "core/ui/dialogids.h"
#include "shell/backup.h"
#include "shell/shellstate.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace qib {

constexpr int kCtlBackupDatabase = 513;  // radio: the database and its files (mode 0)
constexpr int kCtlBackupSettings = 514;  // radio: the settings files (mode 1)
constexpr int kCtlRestoreSettings = 515;  // radio: restore the settings files (mode 2)
constexpr int kCtlBackupLabel = 516;     // label of the folder edit, by mode
constexpr int kCtlBackupFolder = 102;    // edit: the folder
constexpr int kCtlBackupChoose = 307;    // "ﾌｫﾙﾀﾞ選択(&F)": the folder tree
constexpr int kHelpBackup = 308;

class QibBackup : public QibDialogBase {
 public:
  QibBackup(QWidget* parent, ShellState& state, bool databaseOpen);
  int mode() const { return mode_; }
  std::u16string folder() const;

 private:
  void SetMode(int mode);
  void ChooseFolder();
  ShellState& state_;
  int mode_ = kBackupDatabase;
  QLabel* label_ = nullptr;
  QLineEdit* edit_ = nullptr;
};

// RunBackup: the dialog, then the chosen mode on the folder (shell/backup.h's
// RunBackupMode), and the message for the result. A restore freezes Qib.ini for
// the rest of the run. 1 backup made, 2 settings restored, 0 nothing, -1 failed.
int RunBackup(QWidget* owner, ShellState& state, bool databaseOpen);

}  // namespace qib
