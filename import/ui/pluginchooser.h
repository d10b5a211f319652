// The plug-in choosers (QibDownloadDll, QibGetDllFunction2 and the other families'
// templates): the list of descriptions, the set-options-first box and, for the
// utility family, the help-first box. InstallPluginChooser puts them behind the
// engine's chooser hook.
#pragma once
#include <functional>

#include "core/ui/dialogids.h"
#include "import/plugininterface.h"

class QCheckBox;
class QListWidget;

namespace qib {

class QibPluginChooser : public QibDialogBase {
  Q_OBJECT
 public:
  QibPluginChooser(QWidget* parent, const PluginChooserRequest& request,
                   std::function<void(int topic)> showHelp = {});
  PluginChooserAnswer answer() const;

 private:
  QListWidget* list_ = nullptr;
  QCheckBox* options_ = nullptr;
  QCheckBox* help_ = nullptr;
};

// Shows the chooser modally and returns the choice.
PluginChooserAnswer RunQtPluginChooser(QWidget* parent, const PluginChooserRequest& request,
                                       std::function<void(int topic)> showHelp = {});
// Installs the Qt chooser as the engine's chooser hook (owner windows are QWidget*).
void InstallPluginChooser(std::function<void(int topic)> showHelp = {});

}  // namespace qib
