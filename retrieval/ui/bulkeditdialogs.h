// The dialogs of replace, the bulk field edits and the record move: QibReplace,
// QibReplaceCheck, QibTransferRecord, QibModifyRecord and the modeless QibMove.
#pragma once
#include <QWidget>
#include <functional>

#include "core/ui/dialogids.h"
#include "retrieval/bulkedit.h"
#include "retrieval/ui/retrievaldialogids.h"
#include "retrieval/ui/searchboxmenu.h"

class QLabel;
class QCheckBox;

namespace qib {

// QibReplace: the field, texts and switches into `state`; OK runs
// CheckReplaceRequest (a refusal keeps the dialog open, a Cancel at message 108
// or 104 closes it). Both texts have the search boxes' menu and Ctrl+T. True when
// the replace is to run.
bool RunReplaceDialog(QWidget* owner, ReplaceState& state, const QFont& displayFont,
                      const std::function<void(int)>& help, const CharacterTableChoice& characterTable = {});
// QibReplaceCheck: 置換実行 true, Cancel false.
bool RunReplaceCheckDialog(QWidget* owner, const ReplaceState& state, int found, const std::function<void(int)>& help);
// QibTransferRecord: false when cancelled. Messages 219 and 220 keep it open.
bool RunTransferDialog(QWidget* owner, const RecordList& list, BulkEditState& state,
                       const std::function<void(int)>& help);
// QibModifyRecord: false when cancelled. Ctrl+T in the string puts a character
// of the character table there.
bool RunModifyDialog(QWidget* owner, const RecordList& list, BulkEditState& state, const QFont& displayFont,
                     const std::function<void(int)>& help, const CharacterTableChoice& characterTable = {});

// QibMove: a modeless tool. The row of the record to move is fixed when it opens;
// the target follows the list's current row (SetTarget). OK calls `move` with the
// record's row and the target (plus 1 with "below") and closes.
class QibMoveDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibMoveDialog(QWidget* owner, int fromRow, std::function<void(int from, int to)> move,
                std::function<void(int)> help);
  // The list's current row became `row` (sent with every status refresh).
  void SetTarget(int row);
  int fromRow() const { return from_; }
  int target() const { return target_; }

 protected:
  void accept() override;

 private:
  int from_;
  int target_ = 0;
  std::function<void(int, int)> move_;
  QLabel* targetLabel_ = nullptr;
  QCheckBox* below_ = nullptr;
};

}  // namespace qib
