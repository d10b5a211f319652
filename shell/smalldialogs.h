// The small dialogs every part of the program uses: the jump dialog with its
// history, the progress window of long operations (the Qt form of the progress
// hook), the warning before a command rewrites many records, the record-number
// input, the about box, and the list layout dialog.
#pragma once
#include <QProgressBar>
#include <string>

#include "core/ui/dialogids.h"
#include "core/ui/listboxkeys.h"
#include "shell/listcursor.h"
#include "shell/shellstate.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace qib {

class QibFrame;

// ---- control ids and help topics ----
constexpr int kCtlJumpNumber = 241;       // QibJump: the number typed
constexpr int kCtlUseDisplayNumber = 242; // radio "表示番号(&Number)を使用"
constexpr int kCtlUseIdNumber = 243;      // radio "登録番号(&ID)を使用"
constexpr int kCtlJumpLast = 247;         // "最後へ(&L)"
constexpr int kCtlJumpForward = 248;      // "進む(&F)"
constexpr int kCtlJumpBack = 249;         // "戻る(&B)"
constexpr int kCtlProgressBar = 216;      // QibProgress: the bar
constexpr int kCtlProgressLabel = 217;    // the "%d%%" label
constexpr int kCtlPrintAbort = 3901;     // QibPrintProgress: "印刷中止(&A)"
constexpr int kCtlMessageText = 499;      // the message / label static
constexpr int kCtlNumSeriesEdit = 498;    // GetNumSeries: the numbers
constexpr int kCtlAboutName = 506;        // QibAbout: the program's name
constexpr int kCtlAboutVersion = 507;     // "3.82"
constexpr int kCtlAboutDate = 508;        // "2009/02/23"
constexpr int kCtlAboutContact1 = 700;    // the maker's contact lines
constexpr int kCtlAboutContact2 = 701;
constexpr int kCtlWarningText = 702;      // QibWarning: the warning text
constexpr int kCtlLayoutName = 307;       // QibSetListDisplay: the layouts (its edit renames)
constexpr int kCtlLayoutLineHeight = 220; // the line height
constexpr int kCtlLayoutColumn1 = 221;    // the first column's kind (rows 1..20)
constexpr int kCtlLayoutColumn2 = 222;    // columns 2..5 (rows 0..20)
constexpr int kCtlLayoutColumn3 = 244;
constexpr int kCtlLayoutColumn4 = 245;
constexpr int kCtlLayoutColumn5 = 246;
constexpr int kCtlLayoutById = 243;       // check: number by ID
constexpr int kCtlLayoutBack = 263;       // Back to the previous layout
constexpr int kCtlLayoutDefaults = 185;   // Defaults (with Shift: all five)
constexpr int kHelpJump = 352;
constexpr int kHelpListDisplay = 355;

inline constexpr char16_t kAboutVersion[] = u"3.82";
inline constexpr char16_t kAboutDate[] = u"2009/02/23";

// The jump dialog over `owner` (the frame when none): a row to go to, 0 for
// nothing, -1 for a bad number.
int ShowJumpDialog(QibFrame& frame, ShellState& state, int currentRow, QWidget* owner = nullptr);

class QibJumpDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibJumpDialog(QWidget* parent, ShellState& state, std::function<void(int)> help);
  int answer() const { return answer_; }
  // True when the answer came from the number typed (OK).
  bool typed() const { return typed_; }
  void accept() override;

 private:
  void Finish(int answer);
  void Step(int direction);

  ShellState& state_;
  QLineEdit* number_ = nullptr;
  QRadioButton* byId_ = nullptr;
  int answer_ = 0;
  bool typed_ = false;
};

// ShowMassChangeWarning: a beep, then QibWarning; 1 for "実行(&E)", else 0.
int ShowMassChangeWarning(QWidget* owner, int helpTopic, std::function<void(int)> help = {});
// ShowGetNumSeriesDialog: -1 cancelled, 1 record IDs chosen, 0 display numbers.
int ShowGetNumSeriesDialog(QWidget* owner, ShellState& state, const QString& caption, const QString& label,
                           std::u16string& text, int helpTopic, bool displayNumbersOnly);
// The about box QibAbout.
void ShowAboutDialog(QWidget* owner);

// The progress window QibProgress: the message, a bar 0..100 and its label.
class QibProgressDialog : public QibDialogBase {
  Q_OBJECT

 public:
  // With `cancellable` the print form QibPrintProgress: a button
  // "印刷中止(&A)" that cancels the job.
  QibProgressDialog(QWidget* parent, const QString& message, bool cancellable = false);
  void Step(int position, const QString& label);
  // The pending events are handled first, so that a click on the cancel button
  // is seen while the job runs.
  bool Cancelled();

 protected:
  void reject() override;  // Escape and the window's Close do nothing

 private:
  QProgressBar* bar_ = nullptr;
  QLabel* label_ = nullptr;
  bool cancelled_ = false;
};
// Makes QibProgress the progress hook; each window closes the frame's modeless
// window first and disables the frame's windows while it is open.
void InstallQtProgressHook(QibFrame* frame);

// EditListDisplay (command 65): the dialog QibSetListDisplay. 0 cancelled, 1 OK,
// 2 Back, 3 Defaults.
int EditListDisplay(QWidget* owner, ShellState& state);

class QibSetListDisplayDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibSetListDisplayDialog(QWidget* parent, ShellState& state);
  int result_code() const { return result_; }
  void accept() override;

 private:
  void Fill();
  void Rename();

  ShellState& state_;
  QComboBox* names_ = nullptr;
  std::array<QComboBox*, 5> kinds_{};
  QCheckBox* byId_ = nullptr;
  int result_ = 0;
};

}  // namespace qib
