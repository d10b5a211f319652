// The exception format views: by number (with delete and clear-all) and by
// record group (which slot writes each group).
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/messages.h"
#include "format/formateditor.h"
#include "format/ui/editorwidgets.h"
#include "format/ui/formateditor.h"
#include "resources/exceptionicons.h"
#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

namespace {

// Starts with extended selection, which the numbered view keeps so several rows can be selected at
// once; the grouped view narrows it to single selection right after calling this.
QTreeWidget* MakeView(QWidget* parent, const QStringList& headers) {
  auto* view = new QTreeWidget(parent);
  SetControlId(view, kIdViewList);
  view->setRootIsDecorated(false);
  view->setHeaderLabels(headers);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setMinimumWidth(520);
  return view;
}

// The numbered view: ten rows, the first selected.
int NumberedView(WindowHandle owner, FormatEditorContext& context, OutputFormat& format) {
  CheckedDialog dialog(ToQWidget(owner), QStringLiteral("QibViewNumberedException"),
                       ToQString(u"例外書式を番号順に一覧表示します"), kHelpNumberedView, context.Help());
  auto* layout = new QVBoxLayout(&dialog);
  QTreeWidget* view = MakeView(&dialog, {QStringLiteral("No."), QStringLiteral("Word"), QStringLiteral("Group"),
                                         QStringLiteral("Command")});
  view->setIconSize(QSize(16, 13));
  const QIcon defined{QPixmap(kZDefinedXpm)};
  const QIcon undefined{QPixmap(kZUndefinedXpm)};
  // Rebuilds all kExceptionCount rows from format, so it is run again after a delete to show each
  // slot's new state.
  auto fill = [&] {
    view->clear();
    for (int i = 1; i <= kExceptionCount; ++i) {
      auto* row = new QTreeWidgetItem(view);
      const std::u16string_view command = SlotText(format.ExceptionCommand[i]);
      // A slot whose command text is empty gets the undefined icon; any command text at all counts
      // as defined.
      row->setIcon(0, command.empty() ? undefined : defined);
      // Field width 2 right-aligns the number with a space, so slot 3 reads " 3:" and slot 10
      // reads "10:".
      row->setText(0, QStringLiteral("%1:").arg(i, 2));
      row->setText(1, ToQString(ExceptionWordText(format.ExceptionItem[i])));
      row->setText(2, ToQString(ExceptionGroupText(format.ExceptionItem[i])));
      row->setText(3, ToQString(command));
      row->setData(0, Qt::UserRole, i);
    }
    // Every rebuild makes the first row current and selected, so after a delete the selection goes
    // back to slot 1.
    view->setCurrentItem(view->topLevelItem(0));
    view->topLevelItem(0)->setSelected(true);
  };
  fill();
  layout->addWidget(view);
  int result = 0;
  auto* buttons = new QHBoxLayout;
  QPushButton* choose = dialog.MakeButton(ToQString(u"選択"), kCtlOk);
  QPushButton* remove = dialog.MakeButton(ToQString(u"削除"), kIdViewDelete);
  QPushButton* clear = dialog.MakeButton(ToQString(u"全てｸﾘｱ"), kIdViewClear);
  QPushButton* cancel = dialog.MakeButton(ToQString(kCancelText), kCtlCancel);
  buttons->addWidget(choose);
  buttons->addWidget(remove);
  buttons->addWidget(clear);
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(dialog.HelpButton());
  layout->addLayout(buttons);
  // Rows map to slots by position: row i holds slot i + 1 because fill adds them in order
  // 1..kExceptionCount. For example, selecting the second and fifth rows gives {2, 5}.
  auto selectedSlots = [&] {
    std::vector<int> chosen;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
      if (view->topLevelItem(i)->isSelected()) chosen.push_back(i + 1);
    }
    return chosen;
  };
  // With several rows selected, Choose returns the lowest slot. With none selected it still
  // accepts the dialog but returns 0.
  QObject::connect(choose, &QPushButton::clicked, &dialog, [&] {
    const std::vector<int> chosen = selectedSlots();
    result = chosen.empty() ? 0 : chosen.front();
    dialog.accept();
  });
  // A double-click goes through the Choose button, so it follows the same rules.
  QObject::connect(view, &QTreeWidget::itemDoubleClicked, &dialog, [&] { choose->click(); });
  QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
    const std::vector<int> chosen = selectedSlots();
    // Delete acts only on the highest selected slot, and falls back to the last slot,
    // kExceptionCount, when nothing is selected. The question comes before any change, so any
    // answer but yes leaves format untouched.
    const int slot = chosen.empty() ? kExceptionCount : chosen.back();
    if (ShowMessage(ToWindowHandle(&dialog), kMsgDeleteExceptionFormat, kMsgKindYesNo, 0) != kIdYes) return;
    DeleteExceptionSlot(format, slot);
    // The view stays open after a delete. result is reset so that a later Cancel still returns 0.
    result = 0;
    fill();
  });
  QObject::connect(clear, &QPushButton::clicked, &dialog, [&] {
    // Clearing every slot closes the view at once as a rejection, with result 0.
    if (ShowMessage(ToWindowHandle(&dialog), kMsgClearExceptionFormats, kMsgKindYesNo, 0) != kIdYes) return;
    ClearExceptionSlots(format);
    result = 0;
    dialog.reject();
  });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, [&] {
    result = 0;
    dialog.reject();
  });
  dialog.exec();
  return result;
}

// The grouped view: a row per named record group and the slot that writes it.
int GroupedView(WindowHandle owner, FormatEditorContext& context, OutputFormat& format) {
  // Being static, the alphabetical or non-alphabetical choice survives from one opening of the
  // view to the next, and the matching radio is checked when the view opens.
  static bool alphabetical = true;  // the language looked at, kept while the program runs
  CheckedDialog dialog(ToQWidget(owner), QStringLiteral("QibViewGroupedException"),
                       ToQString(u"グループ別に使われる書式を一覧表示します"), kHelpGroupedView, context.Help());
  auto* layout = new QVBoxLayout(&dialog);
  auto* radios = new QHBoxLayout;
  auto* alpha = new QRadioButton(QStringLiteral("Alphabetical"), &dialog);
  auto* nonAlpha = new QRadioButton(QStringLiteral("Non-alphabetical"), &dialog);
  SetControlId(alpha, kIdAlphabeticalOnly);
  SetControlId(nonAlpha, kIdNonAlphabeticalOnly);
  (alphabetical ? alpha : nonAlpha)->setChecked(true);
  radios->addWidget(alpha);
  radios->addWidget(nonAlpha);
  radios->addStretch();
  layout->addLayout(radios);
  QTreeWidget* view = MakeView(&dialog, {QStringLiteral("Group"), QStringLiteral("Format"), QStringLiteral("Command")});
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  // When the context has no group table, a default-constructed one is used. Groups whose name is
  // empty get no row.
  const GroupNameTable defaults;
  const GroupNameTable& groups = context.groups != nullptr ? *context.groups : defaults;
  auto fill = [&] {
    view->clear();
    for (int g = 0; g < kGroupCount; ++g) {
      const std::u16string& name = groups.names[static_cast<std::size_t>(g)];
      if (name.empty()) continue;
      // Slot 0 here means the standard format writes the group, so that row shows format.Command
      // instead of an exception command.
      const int slot = FindGroupException(format, g, alphabetical);
      auto* row = new QTreeWidgetItem(view);
      row->setText(0, ToQString(name));
      row->setText(1, slot == 0 ? ToQString(u"標準書式") : ToQString(u"例外書式") + QString::number(slot));
      row->setText(2, ToQString(slot == 0 ? SlotText(format.Command) : SlotText(format.ExceptionCommand[slot])));
      row->setData(0, Qt::UserRole, slot);
    }
    // A row becomes current only if at least one group has a name. With none, Choose finds no
    // current item and rejects.
    if (view->topLevelItemCount() > 0) view->setCurrentItem(view->topLevelItem(0));
  };
  fill();
  QObject::connect(alpha, &QRadioButton::clicked, &dialog, [&] {
    alphabetical = true;
    fill();
  });
  QObject::connect(nonAlpha, &QRadioButton::clicked, &dialog, [&] {
    alphabetical = false;
    fill();
  });
  layout->addWidget(view);
  int result = 0;
  auto* buttons = new QHBoxLayout;
  QPushButton* choose = dialog.MakeButton(ToQString(u"選択"), kCtlOk);
  QPushButton* cancel = dialog.MakeButton(ToQString(kCancelText), kCtlCancel);
  buttons->addWidget(choose);
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(dialog.HelpButton());
  layout->addLayout(buttons);
  QObject::connect(choose, &QPushButton::clicked, &dialog, [&] {
    QTreeWidgetItem* row = view->currentItem();
    if (row == nullptr) {
      dialog.reject();
      return;
    }
    const int slot = row->data(0, Qt::UserRole).toInt();
    // The standard format is not an exception slot that can be returned, so choosing its row only
    // shows a message and closes with 0.
    if (slot == 0) {
      ShowMessage(ToWindowHandle(&dialog), kMsgStandardFormatInUse, kMsgKindOk, 0);
      result = 0;
      dialog.reject();
      return;
    }
    result = slot;
    dialog.accept();
  });
  QObject::connect(view, &QTreeWidget::itemDoubleClicked, &dialog, [&] { choose->click(); });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, [&] { dialog.reject(); });
  dialog.exec();
  return result;
}

}  // namespace

// Any kind other than kGroupedView opens the numbered view. Both views return the chosen exception
// slot, or 0 when none was chosen.
int ShowExceptionFormatView(WindowHandle owner, FormatEditorContext& context, OutputFormat& format, int kind) {
  return kind == kGroupedView ? GroupedView(owner, context, format) : NumberedView(owner, context, format);
}

}  // namespace qib
