// Places top-level windows at outer rectangles and reads them back, keeping the
// caption on the screen.
#include "shell/windowplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "shell/startuplogic.h"

namespace qib {
namespace {

WindowRect RectOfQRect(const QRect& r) { return WindowRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

QSize ClientSizeFor(const WindowRect& outer, const QMargins& m) {
  return QSize(std::max(1, outer.right - outer.left - m.left() - m.right()),
               std::max(1, outer.bottom - outer.top - m.top() - m.bottom()));
}

bool InNormalState(const QWidget* w) {
  return (w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) == 0;
}

// Watches a newly placed window until the window manager has framed it, then
// makes its client size again from the real frame margins. A window manager that
// keeps the client where it was sends no event when it adds its frame, so the
// margins are also looked at on a short timer for a while after the window shows.
// A window shown maximised first is framed as a maximised one (a maximised frame
// commonly has no borders): its margins are not those of the normal frame that
// the rectangle counts, and when the window comes back to its normal state they
// still stand for a moment. The correction then waits until the margins differ
// from the maximised frame's, or, should both frames be alike, for a short while.
class PendingPlacement : public QObject {
 public:
  PendingPlacement(QWidget* window, const WindowRect& rect, std::function<void()> settled)
      : QObject(window), window_(window), rect_(rect), settled_(std::move(settled)) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] {
      if (++polls_ >= kPollLimit) poll_.stop();  // no frame came: events still count
      Check();
    });
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && !done_) {
      switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowStateChange:
          Check();
          if (!done_ && Shown() && !poll_.isActive() && polls_ < kPollLimit) poll_.start();
          break;
        default:
          break;
      }
    }
    return false;
  }

 private:
  static constexpr int kPollMs = 50;
  static constexpr int kPollLimit = 100;  // five seconds of a shown window
  static constexpr int kNormalFrameWaitMs = 500;

  bool Shown() const { return window_->isVisible() && InNormalState(window_); }
  bool ShownMaximised() const {
    return window_->isVisible() && (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0 &&
           (window_->windowState() & Qt::WindowMinimized) == 0;
  }

  void Check() {
    if (done_) return;
    const QMargins m = WindowFrameMargins(window_);
    if (!Shown()) {
      if (ShownMaximised() && !m.isNull()) {
        maximisedFrame_ = m;
        sawMaximisedFrame_ = true;
        normalFrameWait_ = false;
      }
      poll_.stop();
      return;
    }
    if (m.isNull()) return;  // not framed yet (or never: then nothing is to be corrected)
    if (sawMaximisedFrame_ && m == maximisedFrame_ && !normalFrameWaited_) {
      // Back from maximised, the normal frame's margins are not in yet.
      if (!normalFrameWait_) {
        normalFrameWait_ = true;
        QTimer::singleShot(kNormalFrameWaitMs, this, [this] {
          if (!normalFrameWait_) return;
          normalFrameWaited_ = true;
          Check();
        });
      }
      if (!poll_.isActive()) poll_.start();
      return;
    }
    done_ = true;
    poll_.stop();
    window_->removeEventFilter(this);
    // Out of the event being delivered: the correction sends events of its own.
    QTimer::singleShot(0, window_, [window = window_, rect = rect_, settled = std::move(settled_), self = this] {
      const QMargins margins = WindowFrameMargins(window);
      const QSize client = ClientSizeFor(rect, margins);
      if (window->size() != client) window->resize(client);
      if (window->pos() != QPoint(rect.left, rect.top)) window->move(rect.left, rect.top);
      if (settled) settled();
      self->deleteLater();
    });
  }

  QWidget* window_;
  WindowRect rect_;
  std::function<void()> settled_;
  QTimer poll_;
  int polls_ = 0;
  bool done_ = false;
  QMargins maximisedFrame_;         // the margins of the frame while maximised
  bool sawMaximisedFrame_ = false;  // the window was framed maximised before
  bool normalFrameWait_ = false;    // waiting for the normal frame's margins
  bool normalFrameWaited_ = false;  // waited long enough: the frames are alike
};

}  // namespace

WindowRect OuterWindowRect(const QWidget* window) { return RectOfQRect(window->frameGeometry()); }

QMargins WindowFrameMargins(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  return handle != nullptr ? handle->frameMargins() : QMargins();
}

WindowRect AvailableAreaFor(const WindowRect& rect) {
  const QPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  QScreen* screen = QGuiApplication::screenAt(centre);
  if (screen == nullptr) screen = QGuiApplication::screenAt(QPoint(rect.left, rect.top));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return rect;
  return RectOfQRect(screen->availableGeometry());
}

WindowRect PlaceWindow(QWidget* window, const WindowRect& rect, const QMargins& assumed,
                       std::function<void()> settled) {
  const WindowRect placed = KeepCaptionOnScreen(rect, AvailableAreaFor(rect));
  const QMargins known = WindowFrameMargins(window);
  window->resize(ClientSizeFor(placed, known.isNull() ? assumed : known));
  // For a top-level window move() places the frame's top-left (the client's
  // position while there is no frame).
  window->move(placed.left, placed.top);
  if (known.isNull()) new PendingPlacement(window, placed, std::move(settled));
  return placed;
}

}  // namespace qib
