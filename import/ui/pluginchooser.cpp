// The plug-in choosers (see pluginchooser.h).
#include "import/ui/pluginchooser.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "import/pluginconst.h"
#include "platform/qt/messagebox_qt.h"

namespace qib {
namespace {

// A dialog's two texts: the title passed to the base dialog and the label shown above the list,
// where an empty label means no label widget is created.
struct ChooserTexts {
  const char16_t* title;
  const char16_t* label;
};

// Read and write share one pair of texts. Utility and record get an empty label, so their choosers
// show no label. The final return covers a value outside the listed enumerators.
ChooserTexts TextsOf(PluginFamily family) {
  switch (family) {
    case PluginFamily::kRead:
    case PluginFamily::kWrite:
      return {u"使用可能な特定形式ﾃｷｽﾄﾌｧｲﾙ用の DLL を一覧表示します", u"特定形式ﾃｷｽﾄﾌｧｲﾙ用の DLL の機能の説明"};
    case PluginFamily::kDownload:
      return {kDownloadChooserTitle, kDownloadChooserLabel};
    case PluginFamily::kUtility:
    case PluginFamily::kRecord:
      return {kUtilityChooserTitle, u""};
  }
  return {u"", u""};
}

}  // namespace

// The dialog template name and help topic come from FamilyInfo, and the title comes from TextsOf.
// All three are keyed by the same family, so they stay consistent.
QibPluginChooser::QibPluginChooser(QWidget* parent, const PluginChooserRequest& request,
                                   std::function<void(int topic)> showHelp)
    : QibDialogBase(parent, QString::fromUtf16(FamilyInfo(request.family).chooserTemplate),
                    QString::fromUtf16(TextsOf(request.family).title), FamilyInfo(request.family).helpTopic,
                    std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);
  ChooserTexts texts = TextsOf(request.family);
  // Only the first character is tested, so any empty label string skips the QLabel entirely.
  if (*texts.label) {
    auto* label = new QLabel(QString::fromUtf16(texts.label), this);
    SetControlId(label, kCtlPluginLabel);
    layout->addWidget(label);
  }
  list_ = new QListWidget(this);
  SetControlId(list_, kCtlPluginList);
  // A null entry list leaves the list empty. Otherwise rows follow the entries' order, so the row
  // index returned by answer() maps straight back to an entry.
  if (request.entries) {
    for (const PluginListEntry& e : *request.entries) list_->addItem(QString::fromStdU16String(e.description));
  }
  list_->setCurrentRow(request.initialSelection);
  // A double-click accepts the dialog just as the OK button does, with the clicked row already
  // current.
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(list_);
  // Utility and record share the utility wording on the options box, and every other family gets
  // the first text.
  const bool utilityText = request.family == PluginFamily::kUtility || request.family == PluginFamily::kRecord;
  options_ = new QCheckBox(QString::fromUtf16(utilityText ? kSetOptionsUtilityText : kSetOptionsFirstText), this);
  SetControlId(options_, kCtlSetOptionsFirst);
  layout->addWidget(options_);
  // Only the utility family gets the help-first box, so help_ stays null for record and all other
  // families.
  if (request.family == PluginFamily::kUtility) {
    help_ = new QCheckBox(QString::fromUtf16(kHelpFirstText), this);
    SetControlId(help_, kCtlHelpFirst);
    layout->addWidget(help_);
  }
  AddOkCancelRow(layout, QString::fromUtf16(request.selectLabel ? kSelectButtonText : kRunButtonText), true);
}

PluginChooserAnswer QibPluginChooser::answer() const {
  PluginChooserAnswer a;
  // Qt reports -1 here when no row is current, for example with an empty list.
  a.index = list_->currentRow();
  a.setOptionsFirst = options_->isChecked();
  // help_ exists only for the utility family, so other families always answer false.
  a.helpFirst = help_ != nullptr && help_->isChecked();
  return a;
}

PluginChooserAnswer RunQtPluginChooser(QWidget* parent, const PluginChooserRequest& request,
                                       std::function<void(int topic)> showHelp) {
  QibPluginChooser chooser(parent, request, std::move(showHelp));
  // On cancel a default-constructed answer is returned, whatever the user had selected.
  if (chooser.exec() != QDialog::Accepted) return {};
  return chooser.answer();
}

void InstallPluginChooser(std::function<void(int topic)> showHelp) {
  // showHelp is captured by copy, so the hook keeps working after this call returns. The owner
  // handle is turned back into a QWidget for the dialog's parent.
  SetPluginChooserHook([showHelp](WindowHandle owner, const PluginChooserRequest& request) {
    return RunQtPluginChooser(ToQWidget(owner), request, showHelp);
  });
}

}  // namespace qib
