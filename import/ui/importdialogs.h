// The import dialogs: the settings dialog (QibSetImport), the progress and
// check dialog of a file, clipboard or download import (QibGetImport) and of
// received records (QibReceiveRecord) with its record preview (QibImportListUp),
// and the record-number dialog of partial files (QibInsRecord). The engine
// (import/importengine.h) reaches them through ImportDialogs, which
// MakeImportDialogs fills. Qt modality stands for disabling the main windows.
#pragma once
#include <QWidget>
#include <functional>

#include "export/ui/formattransfer.h"
#include "core/ui/dialogids.h"
#include "import/importengine.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace qib {

// ---- control ids and help topics ---------------------------------------------------
constexpr int kIdTargetUntagged = 138;    // QibSetImport: untagged text (CSV included)
constexpr int kIdTargetTagged = 139;      // tagged text
constexpr int kIdTaggedDetails = 140;     // the import-method sheet
constexpr int kIdUntaggedDetails = 141;   // the untagged layout dialog
constexpr int kIdTargetSpecial = 142;     // special format (read plug-in)
constexpr int kIdTargetDownload = 143;    // direct download
constexpr int kIdModeTest = 144;          // テスト読み込み
constexpr int kIdModeCheck = 145;         // 一件ごとチェック
constexpr int kIdModeContinuous = 146;    // 連続表示 (QibReceiveRecord: the continuous check box)
constexpr int kIdDisplayTime = 147;       // the display-time scroll bar
constexpr int kIdHeading = 148;           // QibGetImport: the heading
constexpr int kIdWrittenCount = 149;      // records written
constexpr int kIdModeName = 150;          // the mode's name
constexpr int kIdFromClipboard = 151;     // QibSetImport: read from the clipboard
constexpr int kIdExcludeDuplicates = 152; // exclude duplicates
constexpr int kIdSourceName = 103;        // QibGetImport: the path, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ" or the search text
constexpr int kIdSourceLabel = 333;       // "読み込むﾌｧｲﾙの名前" / "Web 検索の文字列"
constexpr int kIdReadCount = 300;         // records read
constexpr int kIdRejectButton = 2;        // 不採用(&N)
constexpr int kIdAbortButton = 3;         // 中止(&A)
constexpr int kIdInsertNumber = 243;      // QibInsRecord: the record number
constexpr int kIdInsertAtCurrent = 250;   // at the current record position
constexpr int kIdInsertAtEnd = 251;       // at the end
constexpr int kHelpSetImport = 393;
constexpr int kHelpGetImport = 341;
constexpr int kHelpInsRecord = 351;
constexpr int kImportTimerId = 1;         // the progress dialog's timer

inline constexpr char16_t kModeNames[3][16] = {u"テスト読み込み", u"一件ごとチェック", u"連続表示"};

// What the import dialogs work with besides the engine's context.
struct ImportDialogEnvironment {
  FormatTransferContext* transfer = nullptr;  // the untagged layout dialog's context
  std::function<void()> beep;                 // BeepIfEnabled; empty is silent
  std::function<void(int topic)> showHelp;
  // The import-method sheet (button 140): 0 when applied, -1 otherwise.
  std::function<int(WindowHandle owner, ImportRun& run)> editMethod;
};

// Fills the engine's dialog hooks with the Qt dialogs (setImport, progress,
// insertRecord); the duplicate dialog and the download host are the caller's.
void MakeImportDialogs(ImportDialogs& dialogs, ImportDialogEnvironment environment);

// Rounds the display time as OK of QibSetImport does: below 100 -> 10, below
// 700 -> 500, below 1500 -> 1000, else 2000.
int RoundDisplayTime(int ms);

// The preview of the record in hand: "%s: %s %s,%s" (Authors, Title, Source,
// Year), a grey rule, "[Keywords] %s\n[Comment] %s".
class QibImportListUp : public QWidget {
  Q_OBJECT

 public:
  explicit QibImportListUp(QWidget* parent);
  void ShowRecord(const RecordBuffer& record);
  const QString& headText() const { return head_; }
  const QString& bodyText() const { return body_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString head_, body_;
};

class QibSetImport : public QibDialogBase {
  Q_OBJECT

 public:
  QibSetImport(QWidget* parent, ImportContext& context, ImportRun& run, const ImportDialogEnvironment& environment);
  void accept() override;

 private:
  void SyncEnabled();
  void ShowTaggedDetails();
  void ShowUntaggedDetails();
  int ChosenTarget() const;
  void StepTime(int delta);

  ImportContext& context_;
  ImportRun& run_;
  const ImportDialogEnvironment& environment_;
  QRadioButton* targets_[4] = {};
  QRadioButton* modes_[3] = {};
  QPushButton* taggedDetails_ = nullptr;
  QPushButton* untaggedDetails_ = nullptr;
  QScrollBar* time_ = nullptr;
  QCheckBox* clipboard_ = nullptr;
  QCheckBox* exclude_ = nullptr;
};

class QibGetImport : public QibDialogBase {
  Q_OBJECT

 public:
  QibGetImport(QWidget* parent, ImportContext& context, ImportRun& run, bool receive,
               const ImportDialogEnvironment& environment);
  ~QibGetImport() override;
  // Button 1: store the record in check-each mode, else start or go on.
  void Press();
  // Button 2: drop the record.
  void Reject();
  // Button 3: stop, after the question.
  void Abort();
  // One timer tick.
  void Tick();
  QibImportListUp* Preview() const { return preview_; }
  // Shows the counts, the record in hand and "終了" once the end was seen.
  void Refresh();

 protected:
  void reject() override;

 private:
  void Finish();
  // One step of the timed modes, then the timer armed again: false once closed.
  bool StepOnce();
  void Arm();
  void StopTimer();
  void SetModeTexts();

  ImportContext& context_;
  ImportRun& run_;
  bool receive_;
  const ImportDialogEnvironment& environment_;
  bool started_ = false;
  bool timerRunning_ = false;
  bool finished_ = false;
  QPushButton* button1_ = nullptr;
  QPushButton* button2_ = nullptr;
  QLabel* readCount_ = nullptr;
  QLabel* writtenCount_ = nullptr;
  QLabel* modeName_ = nullptr;
  QibImportListUp* preview_ = nullptr;
};

class QibInsRecord : public QibDialogBase {
  Q_OBJECT

 public:
  QibInsRecord(QWidget* parent, int proposal, int atCurrent, std::function<void(int)> showHelp);
  int Number() const;
  int AtCurrent() const;

 private:
  QLineEdit* number_ = nullptr;
  QRadioButton* atCurrent_ = nullptr;
};

}  // namespace qib
