// The database creation dialog QibCreate: place and name of the new database, its
// comment, the main block size, the key kinds and key length of the index, the
// date stamp on rewrite and the UID-first duplicate-check key. It feeds the
// engine's CreateDatabase (storage/database.h) through its dialog callback.
#pragma once
#include <QString>
#include <functional>

#include "storage/database.h"
#include "settings/folders.h"
#include "core/ui/dialogids.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace qib {

inline constexpr char16_t kCreateDialogTitle[] = u"文献ﾌｧｲﾙを新規に作成します";

class QibCreateDialog : public QibDialogBase {
  Q_OBJECT

 public:
  // Shows the place and name of `db` and presets the controls from `preset`
  // (block size, key kinds, key length, date stamp, UID first, comment).
  QibCreateDialog(QWidget* parent, const DatabaseFile& db, const CreateDatabaseOptions& preset,
                  std::function<void(int topic)> showHelp);
  // The choices as the controls stand.
  CreateDatabaseOptions Options() const;
  // OK: asks message 119 (OK/Cancel); the dialog ends only on OK.
  void accept() override;

 private:
  QLineEdit* comment_ = nullptr;
  QRadioButton* size2048_ = nullptr;
  QRadioButton* size4096_ = nullptr;
  QCheckBox* authors_ = nullptr;
  QCheckBox* keywords_ = nullptr;
  QCheckBox* verify_ = nullptr;
  QRadioButton* key20_ = nullptr;
  QRadioButton* key25_ = nullptr;
  QCheckBox* dateStamp_ = nullptr;
  QCheckBox* uidFirst_ = nullptr;
};

// The engine's creation-dialog callback over QibCreate. When the dialog is
// accepted the chosen options go back to the engine and, when `uidFirstChoice`
// is given, the UID-first box becomes the program-wide choice.
CreateDatabaseDialog MakeCreateDatabaseDialog(WindowHandle owner, bool* uidFirstChoice,
                                              std::function<void(int topic)> showHelp);

// The create command: the save dialog for new databases (help topic 503), then
// CreateDatabase with QibCreate preset from the program-wide UID-first choice.
// 1 created (the database is open in `state`), 0 not, -20 disk full.
int CreateDatabaseInteractive(FolderState& folders, WindowHandle owner, DatabaseState& state, bool& uidFirstChoice);

}  // namespace qib
