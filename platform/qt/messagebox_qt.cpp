// Message boxes over QMessageBox: title, buttons, icon, default button, a box
// brought to the front when asked, and a width that shows the whole title.
#include "platform/qt/messagebox_qt.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QString>
#include <algorithm>

#include "platform/qt/captionwidth.h"
#include "platform/qt/qtext.h"

namespace qib {
namespace {

// QMessageBox fixes its own size as it shows, and again whenever its layout asks
// (as it does once its text has been laid out at the width shown), leaving room
// for the title by a narrower measure than the program's. A widening applied
// from outside is therefore undone; instead the box's layout holds a row as wide
// as the caption rule gives the title, so that every size the box fixes for
// itself shows the whole title.
class QibMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::WindowTitleChange) ReserveCaptionWidth();
    return QMessageBox::event(event);
  }

  void showEvent(QShowEvent* event) override {
    ReserveCaptionWidth();
    QMessageBox::showEvent(event);
    FitWidthToCaption(this);
  }

 private:
  // Sets the width of the reserving row: the caption's width less the layout's
  // side margins.
  void ReserveCaptionWidth() {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (grid == nullptr) return;
    const QMargins margins = grid->contentsMargins();
    const int width = std::max(0, CaptionWidthToGive(this) - margins.left() - margins.right());
    if (grid != reservedIn_ || reserve_ == nullptr) {
      reserve_ = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
      grid->addItem(reserve_, grid->rowCount(), 0, 1, grid->columnCount());
      reservedIn_ = grid;
    } else if (reserve_->sizeHint().width() != width) {
      reserve_->changeSize(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
      grid->invalidate();
    }
  }

  QPointer<QGridLayout> reservedIn_;  // the layout that owns reserve_
  QSpacerItem* reserve_ = nullptr;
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
