// The colour dialog over QColorDialog, with F1 as its help key.
#include "platform/qt/colordialog_qt.h"

#include <QColorDialog>
#include <QKeyEvent>

#include "platform/qt/messagebox_qt.h"

namespace qib {
namespace {

class QibColorDialog : public QColorDialog {
 public:
  QibColorDialog(const QColor& initial, QWidget* parent, int topic, std::function<void(int)> help)
      : QColorDialog(initial, parent), topic_(topic), help_(std::move(help)) {
    setObjectName(QStringLiteral("QibChooseColor"));
    setOption(QColorDialog::DontUseNativeDialog);  // F1 must reach this dialog
  }

 protected:
  // F1 opens help only with a positive topic and a set callback; otherwise the key goes to
  // QColorDialog as usual.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_F1 && topic_ > 0 && help_) {
      help_(topic_);
      return;
    }
    QColorDialog::keyPressEvent(event);
  }

 private:
  int topic_;
  std::function<void(int)> help_;
};

}  // namespace

// Colours travel with red in the low byte, green next and blue above: 0x0000FF80 opens as red
// 0x80, green 0xFF, blue 0. Cancelling returns 0 and leaves chosen untouched.
int ShowQtColorDialog(const ColorDialogRequest& request, int32_t& chosen) {
  const int32_t v = request.initial;
  QibColorDialog dialog(QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF), ToQWidget(request.owner),
                        request.helpTopic, request.onHelp);
  if (dialog.exec() != QDialog::Accepted) return 0;
  const QColor c = dialog.currentColor();
  // Alpha is dropped, so the top byte of chosen is always 0.
  chosen = c.red() | (c.green() << 8) | (c.blue() << 16);
  return 1;
}

void InstallQtColorDialogHook() { SetColorDialogHook(ShowQtColorDialog); }

}  // namespace qib
