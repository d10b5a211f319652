// The duplicate-check dialogs of one record: QibVerifyOne (accept, replace,
// reject, stop) and QibVerifyOneX (OK, jump, stop), each showing the similar
// record in a QibVerifyListUp view. ShowDuplicateDialog fills the DuplicateDialog
// hook of retrieval/duplicatecheck.h.
#pragma once
#include <QWidget>
#include <functional>

#include "core/ui/dialogids.h"
#include "retrieval/duplicatecheck.h"

namespace qib {

constexpr int kIdVerifyReplace = 455;   // 新しいﾃﾞｰﾀで置換
constexpr int kIdVerifyStop = 3;        // 中止
constexpr int kIdVerifyJump = 241;      // ｼﾞｬﾝﾌﾟ
constexpr int kIdVerifyPosition = 300;  // the found record's list position ("外部" when not listed)
constexpr int kIdVerifyNumber = 243;    // its record number
constexpr int kHelpVerifyOne = 301;

// The record view: "%s: %s %s,%s" (Author(s), Title, Source, Year), a grey rule,
// "[Keywords] %s\n[Comment] %s" of the record it shows, read on every paint.
class QibVerifyListUp : public QWidget {
  Q_OBJECT

 public:
  QibVerifyListUp(QWidget* parent, DatabaseState& db, int recordNumber);
  // The two texts of the record as last read (empty after a failed read).
  QString headText() const;
  QString bodyText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool Read(QString& head, QString& body) const;
  DatabaseState& db_;
  int recordNumber_;
};

// Paints a record preview: the head text word-wrapped with tab stops of 4, a
// grey (128, 128, 128) rule under it, the body text below.
void PaintRecordPreview(QWidget* widget, const QString& head, const QString& body);

// Shows QibVerifyOne (mode 1) or QibVerifyOneX (other modes) and returns a
// kVerify* answer. `beep` sounds when a jump is refused (the record not listed).
int ShowDuplicateDialog(WindowHandle owner, DatabaseState& db, const DuplicateDialogRequest& request,
                        const std::function<void()>& beep, const std::function<void(int)>& showHelp);

// QibVerifyAll: the run's first record (left) and the candidate (right) side by
// side with their list positions; OK (1), 中止 (3) and Cancel (2) answer at once,
// 削除(&L) (456) and 削除(&R) (457) only after message 264 (Yes/No/Cancel) with
// the record's list position was answered Yes. A kVerifyAll* answer.
int ShowVerifyAllDialog(WindowHandle owner, DatabaseState& db, int leftRecord, int rightRecord,
                        const std::function<void(int)>& showHelp);

}  // namespace qib
