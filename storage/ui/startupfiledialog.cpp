// The start-up file dialog: two radio buttons (218 set, 219 clear), OK, Cancel
// and Help, centred on the screen.
#include "storage/ui/startupfiledialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/qt/messagebox_qt.h"

namespace qib {

int ShowStartupFileDialog(WindowHandle owner, const DatabaseFile& db, const std::function<void(int topic)>& showHelp) {
  QDialog dlg(ToQWidget(owner));
  dlg.setObjectName(QStringLiteral("QibSetStartupFile"));
  dlg.setWindowTitle(QStringLiteral("ｽﾀｰﾄｱｯﾌﾟﾌｧｲﾙ"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* file = new QLabel(QString::fromStdU16String(db.chosenPath), &dlg);
  file->setObjectName(QStringLiteral("fileName"));
  layout->addWidget(file);
  auto* set = new QRadioButton(QStringLiteral("現在のﾌｧｲﾙをｽﾀｰﾄｱｯﾌﾟﾌｧｲﾙに設定する(&S)"), &dlg);
  set->setObjectName(QString::number(kStartupFileSetId));
  auto* clear = new QRadioButton(QStringLiteral("ｽﾀｰﾄｱｯﾌﾟﾌｧｲﾙの設定を解除する(&R)"), &dlg);
  clear->setObjectName(QString::number(kStartupFileClearId));
  set->setChecked(true);
  layout->addWidget(set);
  layout->addWidget(clear);
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, &dlg);
  buttons->setObjectName(QStringLiteral("buttonBox"));
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dlg, [&showHelp] {
    if (showHelp) showHelp(kStartupFileHelpTopic);
  });
  dlg.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->geometry();
    int x = ((area.width() - dlg.width()) / 2 + 4) / 8 * 8;
    dlg.move(x, (area.height() - dlg.height()) / 2);
  }
  if (dlg.exec() != QDialog::Accepted) return 0;
  return set->isChecked() ? 1 : -1;
}

}  // namespace qib
