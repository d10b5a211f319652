// The untagged layout dialog (QibFormatTransfer), shared by the untagged import
// and the untagged export: the field-order string and the separator kind, which
// both uses share, and the first-record box, which sets the flag of the use the
// dialog runs for (import: ignore the first record; export: write item names),
// with the export's include-deleted flag. On OK a valid order becomes the setting, and
// [QibTransferFile] of Qib.ini is written with the setting in every case.
#pragma once
#include <functional>
#include <string>

#include "export/untagged.h"
#include "core/ui/dialogids.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace qib {

// ---- control ids and help topic -------------------------------------------------
constexpr int kIdTransferOrderEdit = 370;      // the field-order string (79 characters)
constexpr int kIdTransferItemCombo = 376;      // the 18 item names
constexpr int kIdTransferItemButton = 375;     // "項目(&I)": the item's letter into the edit
constexpr int kIdTransferDefaults = 185;       // "標準設定に戻す(&S)"
constexpr int kIdTransferNewline = 186;        // one field per line
constexpr int kIdTransferBar = 187;            // "|"
constexpr int kIdTransferTab = 188;            // tab
constexpr int kIdTransferCsv = 189;            // CSV
constexpr int kIdTransferFirstRecord = 271;    // ignore the first record / write item names
constexpr int kIdTransferIncludeDeleted = 198; // export: deleted records too
constexpr int kHelpFormatTransfer = 337;       // QibFormatTransfer

// Uses of the dialog.
constexpr int kTransferUseExport = 0;
constexpr int kTransferUseImport = 1;

inline constexpr char16_t kTransferIgnoreFirstText[] = u"先頭のﾚｺｰﾄﾞを無視して読み込む(&F)";
inline constexpr char16_t kTransferWriteNamesText[] = u"ﾌｧｲﾙの先頭に項目名を書き込む(&F)";
inline constexpr char16_t kTransferIncludeDeletedText[] = u"削除ﾚｺｰﾄﾞも含めて書き込む";

// What the dialog works with: the program's untagged layout, the settings file
// ([QibTransferFile] is written there), the shell's beep (BeepIfEnabled; empty is
// silent) and the help.
struct FormatTransferContext {
  UntaggedLayout* layout = nullptr;
  std::u16string settingsFile;
  std::function<void()> beep;
  std::function<void(int topic)> showHelp;
};

// QibFormatTransfer for `use` (kTransferUseImport or kTransferUseExport): 1 when
// confirmed with a valid order (the layout updated), else 0.
int ShowFormatTransferDialog(WindowHandle owner, FormatTransferContext& context, int use);

// The export's entry: an empty order setting is first replaced by the default;
// the dialog runs for export when exportFlag is nonzero, else for import. -1
// when not confirmed; else separator kind + 4 x include-deleted + 8 x
// write-item-names, with the order copied into `order` (at most 79 letters).
int EditUntaggedOutputFormat(WindowHandle owner, FormatTransferContext& context, std::u16string& order,
                             int exportFlag);

class QibFormatTransfer : public QibDialogBase {
  Q_OBJECT

 public:
  QibFormatTransfer(QWidget* parent, FormatTransferContext& context, int use);
  // OK: validates the order; a valid one becomes the setting (result 1); the
  // settings are written and the dialog closes in every case.
  void accept() override;
  int result_value() const { return result_; }

 private:
  void ChooseSeparator(int kind);
  void InsertItemLetter();
  void RestoreDefaults();

  FormatTransferContext& context_;
  int use_;
  int separator_;  // the radio chosen
  int result_ = 0;
  QLineEdit* order_ = nullptr;
  QComboBox* items_ = nullptr;
  QRadioButton* radios_[4] = {};
  QCheckBox* firstRecord_ = nullptr;
  QCheckBox* includeDeleted_ = nullptr;
};

}  // namespace qib
