// The export and send dialogs (QibExport, QibSendRecordMode) and the plain entry
// functions the list window and the record window call: export (command 29),
// send (command 78); the drag between list windows and the record window's copy
// call SendCurrentRecord (export/export.h) directly. The dialogs only choose;
// the engine (export/export.h) writes.
#pragma once
#include <QDialog>

#include "export/export.h"
#include "export/ui/formattransfer.h"
#include "core/ui/dialogids.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qib {

// ---- control ids and help topics ------------------------------------------------
constexpr int kIdExportFormatted = 193;      // radio "ﾃｷｽﾄﾌｧｲﾙ"
constexpr int kIdExportFormatSheet = 343;    // "書式設定": the list-format sheet
constexpr int kIdExportUntagged = 138;       // radio "ﾀｸﾞ無しﾃｷｽﾄﾌｧｲﾙ"
constexpr int kIdExportUntaggedLayout = 141; // "書式設定": the untagged layout dialog
constexpr int kIdExportSpecial = 142;        // radio "特定形式ﾌｧｲﾙ" (enabled when write plug-ins exist)
constexpr int kIdExportCurrent = 194;        // target: the current record
constexpr int kIdExportSelected = 196;       // target: the selected records
constexpr int kIdExportAll = 197;            // target: all records
constexpr int kIdExportSelectionLetter = 315;  // edit: the letter of the current selection record
constexpr int kIdExportClipboard = 199;      // check: to the clipboard
constexpr int kIdExportAlsoRtf = 200;        // check: RTF as well (formatted text to the clipboard)
constexpr int kHelpExport = 321;             // QibExport

constexpr int kIdSendCurrent = 250;          // radio "現在のﾚｺｰﾄﾞのみを送る"
constexpr int kIdSendSelected = 196;         // radio "選択されたﾚｺｰﾄﾞを送る"
constexpr int kHelpSendRecordMode = 403;     // QibSendRecordMode

// QibExport: the kind, the target and the clipboard choices of an export.
class QibExport : public QibDialogBase {
  Q_OBJECT

 public:
  // `layout` is the untagged layout dialog's context (button 141).
  QibExport(QWidget* parent, ExportState& state, const ExportContext& context, FormatTransferContext& layout);
  void accept() override;
  ExportChoices choices() const { return choices_; }

 private:
  void UpdateEnabled();
  void EditUntaggedLayout();

  ExportState& state_;
  const ExportContext& context_;
  FormatTransferContext& layout_;
  int selectedCount_ = 0;
  ExportChoices choices_;
  QRadioButton* kinds_[3] = {};
  QRadioButton* targets_[3] = {};
  QPushButton* formatSheet_ = nullptr;
  QPushButton* untaggedLayout_ = nullptr;
  QLineEdit* letter_ = nullptr;
  QCheckBox* clipboard_ = nullptr;
  QCheckBox* alsoRtf_ = nullptr;
};

// QibSendRecordMode: the current record or the selected records.
class QibSendRecordMode : public QibDialogBase {
  Q_OBJECT

 public:
  QibSendRecordMode(QWidget* parent, int selectedCount, std::function<void(int)> showHelp);
  // kTargetCurrent or kTargetSelection.
  int mode() const;

 private:
  QRadioButton* current_ = nullptr;
  QRadioButton* selected_ = nullptr;
};

// List command 29: the current format's list part is taken, QibExport chooses and
// the engine writes. 0 when cancelled or nothing was written, else the engine's
// result.
int RunExportCommand(ExportContext& context, ExportState& state, FormatTransferContext& layout);
// List command 78: QibSendRecordMode, then the "TransferFile" text to the clipboard.
int RunSendRecordsCommand(ExportContext& context, ExportState& state);

}  // namespace qib
