// Message boxes over QMessageBox: title, buttons, icon, default button, a box
// brought to the front when asked, and a width that shows the whole title.
#include "platform/qt/messagebox_qt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "platform/qt/captionwidth.h"
#include "platform/qt/qtext.h"

namespace qib {
namespace {

// QMessageBox fixes its own size as it shows, leaving room for the title by a
// narrower measure than the program's; the caption rule widens it after that.
class QibMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    FitWidthToCaption(this);
  }
};

QMessageBox::StandardButton StandardButtonOf(int id) {
  switch (id) {
    case kIdOk: return QMessageBox::Ok;
    case kIdCancel: return QMessageBox::Cancel;
    case kIdYes: return QMessageBox::Yes;
    case kIdNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}

int IdOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok: return kIdOk;
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    default: return kIdCancel;
  }
}

QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation: return QMessageBox::Information;
    case MessageIcon::kQuestion: return QMessageBox::Question;
    case MessageIcon::kWarning: return QMessageBox::Warning;
    case MessageIcon::kError: return QMessageBox::Critical;
    case MessageIcon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

int ShowQtMessageBox(const MessageBoxRequest& request) {
  QWidget* owner = ToQWidget(request.owner);
  QibMessageBox box(IconOf(request.icon), ToQString(request.title), ToQString(request.text), QMessageBox::NoButton,
                    owner);
  box.setObjectName(QStringLiteral("QibMessageBox"));
  int count = MessageButtonCount(request.buttons);
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  for (int i = 0; i < count; ++i) {
    QMessageBox::StandardButton button = StandardButtonOf(MessageButtonId(request.buttons, i));
    box.addButton(button);
    if (i == request.defaultButton || defaultButton == QMessageBox::NoButton) defaultButton = button;
  }
  box.setDefaultButton(defaultButton);
  // Escape answers Cancel where there is one, OK in an OK box, and No in a
  // Yes/No box, so every box can be closed from the keyboard.
  if (request.buttons == MessageButtons::kOk) box.setEscapeButton(QMessageBox::Ok);
  else if (request.buttons == MessageButtons::kYesNo) box.setEscapeButton(QMessageBox::No);
  else box.setEscapeButton(QMessageBox::Cancel);
  if (request.foreground) {
    box.show();
    box.raise();
    box.activateWindow();
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  // Escape and the close button press the escape button; a box ends with no
  // button pressed only when its loop was told to end as the program ends, and
  // then answers as the program answers the boxes it no longer shows.
  if (clicked == nullptr) return UnansweredBoxAnswer(request);
  return IdOf(box.standardButton(clicked));
}

void InstallQtMessageBoxHook() { SetMessageBoxHook(&ShowQtMessageBox); }

}  // namespace qib
