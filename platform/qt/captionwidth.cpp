// The caption-width rule and the watcher that applies it to every dialog (see
// platform/qt/captionwidth.h).
#include "platform/qt/captionwidth.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace qib {
namespace {

class CaptionWidthWatcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Sees events for every object of the application; returning false lets each event continue to
  // its target, so the watcher only observes.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::WindowTitleChange) && watched->isWidgetType()) {
      auto* window = static_cast<QWidget*>(watched);
      // A title set before the dialog shows is measured when it shows.
      if (window->isWindow() && qobject_cast<QDialog*>(window) != nullptr &&
          (type == QEvent::Show || window->isVisible()))
        FitWidthToCaption(window);
    }
    return false;
  }
};

}  // namespace

// Example: a 9-point font becomes 11.25-point bold. A font sized in pixels (pointSizeF not
// positive) scales its pixel size and rounds, so 12 px becomes 15 px.
int CaptionWidthNeeded(const QWidget* window) {
  QFont caption = window->font();
  caption.setBold(true);
  if (caption.pointSizeF() > 0) caption.setPointSizeF(caption.pointSizeF() * kCaptionFontScale);
  else caption.setPixelSize(static_cast<int>(caption.pixelSize() * kCaptionFontScale + 0.5));
  return QFontMetrics(caption).horizontalAdvance(window->windowTitle()) + kCaptionButtonsAllowance;
}

int CaptionWidthToGive(const QWidget* window) {
  int need = CaptionWidthNeeded(window);
  // A window not yet placed on a screen is measured against the primary screen; with no screen at
  // all, the need is left uncapped.
  const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) need = std::min(need, screen->availableGeometry().width());
  return need;
}

void FitWidthToCaption(QWidget* window) {
  int need = CaptionWidthToGive(window);
  if (window->width() >= need) return;
  // Equal minimum and maximum mean a fixed width that resize cannot change, so setFixedWidth
  // raises both bounds together.
  if (window->minimumWidth() == window->maximumWidth()) {
    window->setFixedWidth(need);
    return;
  }
  need = std::min(need, window->maximumWidth());
  if (window->width() < need) window->resize(need, window->height());
}

void InstallCaptionWidthFit() {
  // QPointer turns null when the application deletes its child watcher, so a later call under a
  // new application installs a fresh one; with no qApp, nothing is installed yet.
  static QPointer<CaptionWidthWatcher> watcher;
  if (!watcher.isNull() || qApp == nullptr) return;
  watcher = new CaptionWidthWatcher(qApp);  // owned by the application
  qApp->installEventFilter(watcher);
}

}  // namespace qib
