// The record window's command table: for each command id the save that runs
// before it, whether it forgets the focused field, and whether its work is in
// this build (commands whose work lies elsewhere are wired here by name and stay
// disabled until it arrives). Also the three small dialogs of the record
// commands: QibRecordConfirmation, QibSetRemarkString and QibSetExtraGroup.
#pragma once
#include <QString>
#include <array>
#include <functional>
#include <string>

#include "settings/settings.h"
#include "core/ui/dialogids.h"

class QLineEdit;
class QRadioButton;

namespace qib {

struct RecordCommand {
  int id;
  int saveMode;       // 0 none, 5 Yes/No, 6 Yes/No/Cancel (stops on Cancel)
  bool forgetFocus;   // 150, 151: the focused field is forgotten
  bool available;     // false: its work is not in this build; the command is disabled
  const char* work;   // who does the work (for a disabled command, what it waits for)
};

// The entry of a command id, or null for an id the record window does not know.
const RecordCommand* FindRecordCommand(int id);
// Every entry, in id order.
const RecordCommand* RecordCommandTable(int& count);
// True when the command's work is in this build.
bool IsRecordCommandAvailable(int id);

// ---- QibRecordConfirmation (command 148) ----------------------------------------------
class QibRecordConfirmation : public QibDialogBase {
 public:
  QibRecordConfirmation(QWidget* parent, int state, std::function<void(int)> showHelp = {});
  int State() const;

 private:
  std::array<QRadioButton*, 3> radios_{};  // states 0, 2, 1 in the order shown
};

// ---- QibSetRemarkString (command 140) ----------------------------------------------------
class QibSetRemarkString : public QibDialogBase {
 public:
  QibSetRemarkString(QWidget* parent, const RemarkStrings& remarks, std::function<void(int)> showHelp = {});
  // The entries, non-empty ones packed to the front, each cut to 12 characters.
  RemarkStrings Packed() const;

 private:
  std::array<QLineEdit*, kRemarkCount> edits_{};
};

// ---- QibSetExtraGroup (command 139) ----------------------------------------------------------
class QibSetExtraGroup : public QibDialogBase {
 public:
  QibSetExtraGroup(QWidget* parent, const ExtraGroups& groups, std::function<void(int)> showHelp = {});
  // The entries, each cut to 13 characters.
  ExtraGroups Entries() const;

 private:
  std::array<QLineEdit*, kExtraGroupCount> edits_{};
};

}  // namespace qib
