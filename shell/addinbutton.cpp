// The add-in button on the toolbars (see addinbutton.h).
#include "shell/addinbutton.h"

#include <QAction>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include "core/ui/dialogids.h"
#include "platform/qt/qtext.h"
#include "shell/commandids.h"

namespace qib {

QToolButton* CreateAddinToolbarButton(QToolBar* toolbar, const AddinState& addin, int kind,
                                      const std::function<void(int)>& run) {
  if (toolbar == nullptr || !IsAddinButtonOffered(addin, kind)) return nullptr;
  // The last two buttons: the add-in button stands after the last, as far from
  // it as the one before it is wide.
  QWidget* last = nullptr;
  QWidget* beforeLast = nullptr;
  // The loop skips separators and actions that have no widget. Afterwards last is the final widget
  // and beforeLast the one before it. With only one widget, beforeLast stays null.
  for (QAction* action : toolbar->actions()) {
    if (action->isSeparator()) continue;
    if (QWidget* widget = toolbar->widgetForAction(action)) {
      beforeLast = last;
      last = widget;
    }
  }
  // With no widget the height falls back to the icon height plus 6, then plus 1. A 16-pixel icon
  // gives 16 + 6 + 1 = 23.
  const int height = (last != nullptr ? last->sizeHint().height() : toolbar->iconSize().height() + 6) + 1;
  const int gap = beforeLast != nullptr ? beforeLast->sizeHint().width() : 0;
  // The gap is a 1-pixel-high spacer as wide as the button before last. With fewer than two
  // widgets no spacer is added.
  if (gap > 0) {
    auto* spacer = new QWidget(toolbar);
    spacer->setObjectName(QStringLiteral("AddinSpacer"));
    spacer->setFixedSize(gap, 1);
    toolbar->addWidget(spacer);
  }
  auto* button = new QToolButton(toolbar);
  SetControlId(button, kCmdAddinImport);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setAutoRaise(true);
  button->setFixedSize(AddinButtonWidth(addin), height);
  QPixmap bitmap;
  // If the bitmap fails to load, the button is still added and still runs the command, only
  // without an icon or tip.
  if (bitmap.load(ToQString(AddinBitmapPath(addin)))) {
    const QSize size(addin.bitmapWidth, kAddinBitmapHeight);
    button->setIconSize(size);
    button->setIcon(QIcon(bitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    button->setToolTip(ToQString(addin.toolTip));
  }
  QAction* action = toolbar->addWidget(button);
  // The action carries the command id as data, so the button can be found among the toolbar's
  // actions by id.
  action->setData(kCmdAddinImport);
  // run is captured by copy, so the caller's function need not outlive this call. An empty
  // function makes a click do nothing.
  QObject::connect(button, &QToolButton::clicked, toolbar, [run] {
    if (run) run(kCmdAddinImport);
  });
  return button;
}

}  // namespace qib
