// The start-up file dialog: two radio buttons (218 set, 219 clear), OK, Cancel
// and Help, centred on the screen.
#include "storage/ui/startupfiledialog.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/ui/dialogids.h"
#include "platform/qt/messagebox_qt.h"

namespace qib {

int ShowStartupFileDialog(WindowHandle owner, const DatabaseFile& db, const std::function<void(int topic)>& showHelp) {
  // The dialog lives on the stack for this one call; its widgets are its children and go with it
  // on return.
  QibDialogBase dlg(ToQWidget(owner), QStringLiteral("QibSetStartupFile"), QStringLiteral("ｽﾀｰﾄｱｯﾌﾟﾌｧｲﾙ"),
                    kStartupFileHelpTopic, showHelp);
  auto* layout = new QVBoxLayout(&dlg);
  auto* file = new QLabel(QString::fromStdU16String(db.chosenPath), &dlg);
  file->setObjectName(QStringLiteral("fileName"));
  layout->addWidget(file);
  auto* set = new QRadioButton(QStringLiteral("現在のﾌｧｲﾙをｽﾀｰﾄｱｯﾌﾟﾌｧｲﾙに設定する(&S)"), &dlg);
  SetControlId(set, kStartupFileSetId);
  auto* clear = new QRadioButton(QStringLiteral("ｽﾀｰﾄｱｯﾌﾟﾌｧｲﾙの設定を解除する(&R)"), &dlg);
  SetControlId(clear, kStartupFileClearId);
  // Set is preset, so OK without a change makes the current file the start-up file.
  set->setChecked(true);
  layout->addWidget(set);
  layout->addWidget(clear);
  dlg.AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
  // Cancel, Escape or closing returns 0 before the radios are read.
  if (dlg.exec() != QDialog::Accepted) return 0;
  return set->isChecked() ? 1 : -1;
}

}  // namespace qib
