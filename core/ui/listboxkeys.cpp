/*
 * Turns key presses on a dialog's list into the dialog's command ids and scroll codes through an
 * event filter, which swallows every key it maps even when the matching callback is unset.
 */
#include "core/ui/listboxkeys.h"
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include "core/ui/dialogids.h"

namespace qib {

namespace {

class ListBoxKeyFilter : public QObject {
 public:
  ListBoxKeyFilter(QObject* parent, ListBoxKeyActions actions) : QObject(parent), actions_(std::move(actions)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    auto command = [this](int id) {
      if (actions_.command) actions_.command(id);
      return true;
    };
    auto scroll = [this](ScrollCode code, bool vertical) {
      if (actions_.scroll) actions_.scroll(code, vertical);
      return true;
    };
    // Ctrl+W is tested before the switch; the other keys ignore modifiers, so Ctrl+Enter still
    // gives OK.
    if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_W) return command(kCtlListCtrlW);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: return command(kCtlOk);
      case Qt::Key_Escape: return command(kCtlCancel);
      case Qt::Key_Space: return command(kCtlListSpace);
      case Qt::Key_PageUp: return scroll(ScrollCode::kPageUp, true);
      case Qt::Key_PageDown: return scroll(ScrollCode::kPageDown, true);
      case Qt::Key_Left: return scroll(ScrollCode::kLineUp, false);
      case Qt::Key_Right: return scroll(ScrollCode::kLineDown, false);
      case Qt::Key_Up:
        // With Shift, command 307 goes out before the scroll, so the cursor row is chosen before
        // the cursor moves.
        if (shift) command(kCtlListSpace);
        return scroll(ScrollCode::kLineUp, true);
      case Qt::Key_Down:
        if (shift) command(kCtlListSpace);
        return scroll(ScrollCode::kLineDown, true);
      // Unmapped keys and all non-key events go to the base filter, which lets the list handle
      // them.
      default: return QObject::eventFilter(watched, event);
    }
  }

 private:
  ListBoxKeyActions actions_;
};

}  // namespace

void InstallListBoxKeys(QWidget* list, ListBoxKeyActions actions) {
  // The filter is parented to the list and is deleted with it; a second call adds a second filter,
  // which Qt runs first.
  list->installEventFilter(new ListBoxKeyFilter(list, std::move(actions)));
}

}  // namespace qib
