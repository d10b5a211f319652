// The restore dialogs: QibRestoreRecord (one deleted record at a time, with a
// preview and "次の削除ﾚｺｰﾄﾞ(&N)" to step through the candidates) and
// QibRestoreSerial (the most recent records in bulk, a number with an up-down
// control). They feed the engine's RestoreDeletedRecord and RestoreRecentRecords
// (storage/deleterestore.h) through their callbacks.
#pragma once
#include <QWidget>
#include <functional>

#include "storage/deleterestore.h"
#include "core/ui/dialogids.h"

class QEventLoop;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qib {

// An up-down control (two arrow buttons) beside an edit: it sets the edit's
// integer text within lower..upper, as the program's up-down controls do.
class UpDownControl : public QWidget {
  Q_OBJECT

 public:
  UpDownControl(QWidget* parent, QLineEdit* buddy, int lower, int upper, int start);
  int Lower() const { return lower_; }
  int Upper() const { return upper_; }
  // One step up (+1) or down (-1) from the edit's number, kept in the range.
  void Step(int delta);

 private:
  QLineEdit* buddy_;
  int lower_;
  int upper_;
};

// QibRestoreRecord: the number the record will have (復活後の ID), the preview,
// and the buttons "実行(&E)", "次の削除ﾚｺｰﾄﾞ(&N)" and Cancel. The dialog stays on
// the screen while the user steps through the candidates.
class QibRestoreRecordDialog : public QibDialogBase {
  Q_OBJECT

 public:
  explicit QibRestoreRecordDialog(QWidget* parent);
  ~QibRestoreRecordDialog() override;
  void SetPreview(const RestorePreview& preview);
  // Shows the dialog (modal) if it is not shown and waits for a button:
  // kRestoreExecute, kRestoreNext (the dialog stays shown) or 0 for Cancel.
  int Ask();
  void done(int result) override;

 private:
  void Answer(int answer);

  QLabel* number_ = nullptr;
  QPlainTextEdit* preview_ = nullptr;
  QPushButton* next_ = nullptr;
  QEventLoop* loop_ = nullptr;
};

// QibRestoreSerial: the deleted count, the recently-deleted count, and how many
// records to restore (an edit with an up-down control from 0 to the deleted
// count, preset to the recently-deleted count).
class QibRestoreSerialDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibRestoreSerialDialog(QWidget* parent, int deletedCount, int recentlyDeleted);
  // The number typed (a text that is no number gives 0; the engine treats a
  // negative number or one above the deleted count as 0).
  int Number() const;

 private:
  QLineEdit* count_ = nullptr;
};

// The engine's callbacks over the two dialogs.
RestoreRecordDialog MakeRestoreRecordDialog(WindowHandle owner);
RestoreSerialDialog MakeRestoreSerialDialog(WindowHandle owner);

}  // namespace qib
