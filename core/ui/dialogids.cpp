// The control-id convention, centring and the Help button shared by the storage
// dialogs (see core/ui/dialogids.h).
#include "core/ui/dialogids.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVariant>

namespace qib {

// Stores the id both as a property and as the object name, so a lookup by name and FindControl by
// property both find it.
void SetControlId(QWidget* control, int id) {
  control->setProperty(kDialogControlIdProperty, id);
  control->setObjectName(QString::number(id));
}

// -1 for any widget that was never given an id.
int ControlIdOf(const QWidget* control) {
  QVariant v = control->property(kDialogControlIdProperty);
  return v.isValid() ? v.toInt() : -1;
}

// findChildren searches all descendants, and when ids repeat the first widget in its order is
// returned.
QWidget* FindControl(const QWidget* dialog, int id) {
  const auto children = dialog->findChildren<QWidget*>();
  for (QWidget* w : children) {
    if (ControlIdOf(w) == id) return w;
  }
  return nullptr;
}

// For 1920 wide and a 500 wide dialog, x = 1420 / 2 + 4 = 714, rounded to 712. For a 2000 wide
// dialog, -40 + 4 = -36 becomes -40. y is not rounded.
QPoint CentredDialogPoint(const QRect& screenArea, const QSize& size) {
  int x = (screenArea.width() - size.width()) / 2 + 4;
  x = x >= 0 ? x / 8 * 8 : -((-x + 7) / 8 * 8);  // rounded down, also when wider than the screen
  int y = (screenArea.height() - size.height()) / 2;
  return {screenArea.x() + x, screenArea.y() + y};
}

QLabel* LabelFor(QWidget* parent, const QString& text, QWidget* control) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(control);
  return label;
}

QKeySequence AccessKeyOf(const QWidget* control) {
  // Only buttons, labels with a buddy and group boxes carry an access key; any other widget gives
  // an empty sequence.
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return QKeySequence::mnemonic(button->text());
  if (auto* label = qobject_cast<const QLabel*>(control); label != nullptr && label->buddy() != nullptr)
    return QKeySequence::mnemonic(label->text());
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return QKeySequence::mnemonic(group->title());
  return {};
}

bool TakesAccessKeyOf(const QWidget* window, const QWidget* control) {
  const QKeySequence key = AccessKeyOf(control);
  if (key.isEmpty()) return false;
  const auto children = window->findChildren<QWidget*>();
  for (const QWidget* other : children) {
    // Hidden widgets are ignored, so only a clash with a visible control counts.
    if (other != control && other->isVisibleTo(window) && AccessKeyOf(other) == key) return true;
  }
  return false;
}

QibDialogBase::QibDialogBase(QWidget* parent, const QString& templateName, const QString& title, int helpTopic,
                             std::function<void(int topic)> showHelp)
    : QDialog(parent), helpTopic_(helpTopic), showHelp_(std::move(showHelp)) {
  setObjectName(templateName);
  setWindowTitle(title);
}

QPushButton* QibDialogBase::MakeButton(const QString& text, int id) {
  auto* button = new QPushButton(text, this);
  // With autoDefault off, Enter presses only the button made default, here OK.
  button->setAutoDefault(false);
  SetControlId(button, id);
  return button;
}

QBoxLayout* QibDialogBase::AddOkCancelRow(QBoxLayout* layout, const QString& okText, bool withHelp) {
  auto* row = new QHBoxLayout;
  QPushButton* ok = MakeButton(okText, kCtlOk);
  ok->setDefault(true);
  QPushButton* cancel = MakeButton(QString::fromUtf16(kCancelText), kCtlCancel);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  if (withHelp) row->addWidget(HelpButton());
  layout->addLayout(row);
  return row;
}

QPushButton* QibDialogBase::HelpButton() {
  // Created once, so every later call returns the same button with its one connection.
  if (help_ == nullptr) {
    help_ = MakeButton(QString::fromUtf16(kHelpText), kCtlHelp);
    connect(help_, &QPushButton::clicked, this, &QibDialogBase::ShowHelp);
  }
  return help_;
}

void QibDialogBase::ShowHelp() {
  // Does nothing without a callback or with topic 0.
  if (showHelp_ && helpTopic_ != 0) showHelp_(helpTopic_);
}

void QibDialogBase::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // A title set while the dialog shows widens it too.
  if (event->type() == QEvent::WindowTitleChange && isVisible()) FitWidthToCaption(this);
}

void QibDialogBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FitWidthToCaption(this);
  // The Help button's access key is this program's own: where a control of the
  // dialog has the same letter (a standard text), the Help button gives it up
  // and F1 alone presses it, so each access key reaches one control.
  if (help_ != nullptr && TakesAccessKeyOf(this, help_)) help_->setText(QString::fromUtf16(kHelpTextNoKey));
  QScreen* screen = this->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // frameGeometry includes the window frame, so the whole window is centred on the dialog's
  // screen, or on the primary screen when it has none.
  if (screen != nullptr) move(CentredDialogPoint(screen->geometry(), frameGeometry().size()));
}

void QibDialogBase::keyPressEvent(QKeyEvent* event) {
  // F1 without modifiers clicks the Help button, or calls ShowHelp directly when no button was
  // made, so it works in dialogs without one.
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    if (help_ != nullptr) help_->click();
    else ShowHelp();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace qib
