// The database maintenance dialogs and the three list commands they serve:
// QibFileInfo and QibPRTInfo (what is known about the open database or partial
// file, and its comment), QibCheckOverflow (the result of the database check),
// QibMakeIndex and QibMakeIndexResult (the index reorganisation). The engines are
// storage/fileinfo.h, storage/overflowcheck.h and storage/indexrebuild.h.
#pragma once
#include <QString>
#include <functional>

#include "storage/fileinfo.h"
#include "storage/indexrebuild.h"
#include "storage/overflowcheck.h"
#include "core/ui/dialogids.h"
#include "storage/ui/maintenanceids.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace qib {

inline constexpr char16_t kFileInfoTitle[] = u"現在の文献ﾌｧｲﾙ情報を表示します";
inline constexpr char16_t kPartialInfoTitle[] = u"現在の部分ﾌｧｲﾙ情報を表示します";
inline constexpr char16_t kCheckResultTitle[] = u"文献ﾌｧｲﾙ, ｵｰﾊﾞｰﾌﾛｰﾌｧｲﾙの検査結果";
inline constexpr char16_t kMakeIndexTitle[] = u"ｲﾝﾃﾞｯｸｽを新たに再編成します";
inline constexpr char16_t kMakeIndexResultTitle[] = u"ｲﾝﾃﾞｯｸｽﾌｧｲﾙを再編成しました";
inline constexpr char16_t kMakeIndexRunText[] = u"実行(&G)";

// QibFileInfo, or QibPRTInfo with partialMode: the information as texts and the
// comment in an edit.
class QibFileInfoDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibFileInfoDialog(QWidget* parent, const FileInformation& info, bool partialMode,
                    std::function<void(int topic)> showHelp = {});
  // The comment as edited.
  std::u16string Comment() const;

 private:
  QLineEdit* comment_ = nullptr;
};

// QibCheckOverflow: the seven figures of the check.
class QibCheckOverflowDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibCheckOverflowDialog(QWidget* parent, const OverflowCheckReport& report);
};

// QibMakeIndex: the key kinds, the key length, the two warning switches and the
// UID-first choice; "実行(&G)" accepts.
class QibMakeIndexDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibMakeIndexDialog(QWidget* parent, const IndexRebuildChoice& preset, const MaintenanceState& warnings);
  IndexRebuildChoice Choice() const;
  // Puts the two warning boxes into the switches.
  void StoreWarnings(MaintenanceState& warnings) const;

 private:
  QCheckBox* authors_ = nullptr;
  QCheckBox* keywords_ = nullptr;
  QCheckBox* verify_ = nullptr;
  QRadioButton* key20_ = nullptr;
  QRadioButton* key25_ = nullptr;
  QCheckBox* sameWarning_ = nullptr;
  QCheckBox* tooManyWarning_ = nullptr;
  QCheckBox* uidFirst_ = nullptr;
};

// QibMakeIndexResult: records read and keys written.
class QibMakeIndexResultDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibMakeIndexResultDialog(QWidget* parent, int recordsRead, long keysWritten);
};

// Shows QibCheckOverflow with the figures of a check.
void ShowOverflowCheckResult(WindowHandle owner, const OverflowCheckReport& report);

// The engines' dialog callbacks over these dialogs.
FileInformationDialog MakeFileInformationDialog(WindowHandle owner, std::function<void(int topic)> showHelp = {});
std::function<void(const OverflowCheckReport&)> MakeOverflowCheckResultDialog(WindowHandle owner);
MakeIndexDialog MakeMakeIndexDialog(WindowHandle owner);
MakeIndexResultDialog MakeMakeIndexResultDialog(WindowHandle owner);

// ---- the list commands, for the list window to call ----

// "文献ﾌｧｲﾙ情報(&D)...": QibFileInfo, or QibPRTInfo in partial-file mode.
int FileInformationCommand(WindowHandle owner, DatabaseState& state, std::function<void(int topic)> showHelp = {});
// "文献ﾌｧｲﾙの検査(&C)...": the database check; `hooks` tell of the remembered
// searches (the result dialog is filled in here when the hooks leave it empty).
int DatabaseCheckCommand(WindowHandle owner, DatabaseState& state, DatabaseCheckHooks hooks = {});
// "ｲﾝﾃﾞｯｸｽの再編成(&I)...": the index reorganisation and its result.
int ReorganizeIndexCommand(WindowHandle owner, DatabaseState& state, MaintenanceState& maintenance);

}  // namespace qib
