// QibBackup and RunBackup; the copies themselves are shell/backup.h's.
#include "shell/backupdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "shell/filetreedialog.h"

namespace qib {
namespace {

QString Text(std::u16string_view text) { return ToQString(text); }

// Indexed by mode in SetMode, so the order must stay that of kBackupDatabase, kBackupSettings and
// kRestoreSettings (0, 1, 2).
constexpr const char16_t* kFolderLabels[] = {
    u"ﾊﾞｯｸｱｯﾌﾟする先のﾃﾞｨﾚｸﾄﾘ(&D)",
    u"ｾｯﾃｨﾝｸをﾊﾞｯｸｱｯﾌﾟする先のﾃﾞｨﾚｸﾄﾘ(&D)",
    u"ｾｯﾃｨﾝｸﾞの保存されているﾃﾞｨﾚｸﾄﾘ(&D)",
};

}  // namespace

QibBackup::QibBackup(QWidget* parent, ShellState& state, bool databaseOpen)
    : QibDialogBase(parent, QStringLiteral("QibBackup"), Text(u"ﾊﾞｯｸｱｯﾌﾟ"), kHelpBackup, state.folders.showHelp),
      state_(state) {
  auto* layout = new QVBoxLayout(this);
  auto* group = new QButtonGroup(this);
  const std::pair<int, const char16_t*> radios[] = {
      {kCtlBackupDatabase, u"文献ﾌｧｲﾙと関係するﾌｧｲﾙ全てをﾊﾞｯｸｱｯﾌﾟ(&B)"},
      {kCtlBackupSettings, u"ﾌﾟﾛｸﾞﾗﾑのｾｯﾃｨﾝｸﾞに関係するﾌｧｲﾙをﾊﾞｯｸｱｯﾌﾟ(&S)"},
      {kCtlRestoreSettings, u"ﾌﾟﾛｸﾞﾗﾑのｾｯﾃｨﾝｸﾞを元に復旧する(&R)"},
  };
  // Each radio joins the group with id i, its position in radios, so idClicked hands SetMode the
  // mode number directly; the radios array must therefore stay in mode order.
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(Text(radios[i].second), this);
    SetControlId(radio, radios[i].first);
    group->addButton(radio, i);
    layout->addWidget(radio);
  }
  connect(group, &QButtonGroup::idClicked, this, [this](int mode) { SetMode(mode); });
  label_ = new QLabel(this);
  SetControlId(label_, kCtlBackupLabel);
  layout->addWidget(label_);
  auto* row = new QHBoxLayout;
  edit_ = new QLineEdit(Text(state.folders.backupFolder), this);
  SetControlId(edit_, kCtlBackupFolder);
  edit_->setMaxLength(static_cast<int>(kMaxPathUnits));
  label_->setBuddy(edit_);
  row->addWidget(edit_, 1);
  QPushButton* choose = MakeButton(Text(u"ﾌｫﾙﾀﾞ選択(&F)"), kCtlBackupChoose);
  row->addWidget(choose);
  layout->addLayout(row);
  connect(choose, &QPushButton::clicked, this, [this] { ChooseFolder(); });
  AddOkCancelRow(layout, Text(u"実行"), true);
  // With no database open, mode 0 cannot be picked and the dialog starts on mode 1.
  if (!databaseOpen) group->button(0)->setEnabled(false);
  const int start = databaseOpen ? kBackupDatabase : kBackupSettings;
  group->button(start)->setChecked(true);
  // SetMode is called directly because setChecked does not emit idClicked, which fires only on a
  // click; without this call the label would stay empty.
  SetMode(start);
}

void QibBackup::SetMode(int mode) {
  mode_ = mode;
  label_->setText(Text(kFolderLabels[mode]));
}

void QibBackup::ChooseFolder() {
  // The tree starts beside the folder typed; cancelling it cancels the dialog.
  const std::u16string typed = folder();
  // An empty edit leaves the stored backup folder as the tree's start.
  if (!typed.empty()) state_.folders.backupFolder = typed;
  if (ShowDirectoryTree(this, state_) != 1) {
    reject();
    return;
  }
  // After the tree returns 1, its choice is read back from state_.folders.backupFolder, the same
  // field its start was put in.
  edit_->setText(Text(state_.folders.backupFolder));
}

std::u16string QibBackup::folder() const { return edit_->text().trimmed().toStdU16String(); }

int RunBackup(QWidget* owner, ShellState& state, bool databaseOpen) {
  QibBackup dialog(owner, state, databaseOpen);
  // Cancel returns 0 before any work is done and without a message.
  if (dialog.exec() != QDialog::Accepted) return 0;
  const int mode = dialog.mode();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // With no database open the state pointer is null, which RunBackupMode treats as not open and
  // turns mode 0 into 1.
  const int result = RunBackupMode(ToWindowHandle(owner), databaseOpen ? &state.db : nullptr, state.folders, mode,
                                   dialog.folder());
  QApplication::restoreOverrideCursor();
  // Whatever a restore copied must not be overwritten by this run's own writes.
  if (mode == kRestoreSettings && result != kBackupNothing) {
    // Both 2 and -1 count here, so a failed restore also stops this run from saving its settings
    // at exit.
    state.saveSettingsAtExit = 0;
    state.folders.settingsFrozen = true;
  }
  // Shown after the cursor is restored; per shell/backup.h only 1, 2 and negative results carry a
  // message.
  ShowBackupResult(ToWindowHandle(owner), result);
  return result;
}

}  // namespace qib
