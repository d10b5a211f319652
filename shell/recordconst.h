// Control ids, dialog ids, help topics and texts of the record window, its field
// editing and its small dialogs; command ids are in shell/commandids.h.
#pragma once
#include "shell/commandids.h"

namespace qib {

// ---- commands of the record window's own controls (the others: shell/commandids.h) ----
constexpr int kCmdGroupChanged = 155;       // the Group combo's choice changed (its control id)
constexpr int kCmdRemarkLeft = 156;         // the Remark combo lost the focus (its control id)

// ---- controls of the record window (the id is the objectName) ----------------------
constexpr int kCtlStateButton = 100;        // owner-drawn selection state button
constexpr int kCtlGroupCombo = kCmdGroupChanged;  // Group combo box
constexpr int kCtlRemarkCombo = kCmdRemarkLeft;   // Remark combo box (editable)
constexpr int kCtlListEdit = 7;             // the List popup's edit
constexpr int kRecordButtonCount = 6;       // New, Backward, Forward, Save, Exit, panel switch
inline constexpr char kNumberPaneName[] = "numberPane";
inline constexpr char kIdPaneName[] = "idPane";
inline constexpr char kDatePaneName[] = "datePane";
inline constexpr char kListEditName[] = "QibListEdit";

// ---- dialogs --------------------------------------------------------------------------
constexpr int kCtlConfirmAlways = 480;      // QibRecordConfirmation: always ask (state 0)
constexpr int kCtlConfirmThisRun = 481;     // save without asking while the frame is open (state 2)
constexpr int kCtlConfirmNever = 482;       // always save without asking (state 1)
constexpr int kHelpRecordConfirm = 372;
constexpr int kCtlRemarkFirst = 517;        // QibSetRemarkString: edits 517..524
constexpr int kHelpRemarkStrings = 400;
constexpr int kCtlExtraGroupFirst = 385;    // QibSetExtraGroup: edits 385..387
constexpr int kHelpExtraGroups = 391;
constexpr int kCtlEnterMoves = 509;         // QibSetSoftKeys: Enter moves the focus
constexpr int kCtlEnterBreaks = 510;        // Enter breaks the line
constexpr int kCtlTabMoves = 511;           // Tab moves the focus
constexpr int kCtlTabInserts = 512;         // Tab inserts a tab
constexpr int kHelpSoftKeys = 404;

// ---- record-save confirmation states (RecordConfirm) -------------------------------
constexpr int kConfirmAsk = 0;              // always ask
constexpr int kConfirmAlwaysSave = 1;       // always save without asking
constexpr int kConfirmThisFrame = 2;        // save without asking while this frame is open

// ---- save modes of SaveEditedRecordIfModified (message kinds) ----------------------
constexpr int kSaveAskYesNo = 5;
constexpr int kSaveAskYesNoCancel = 6;

// ---- panel states and Memo placement ------------------------------------------------
constexpr int kPanelComment = 0;
constexpr int kPanelMemo = 1;
constexpr int kPanelNote = 2;
constexpr int kMemoHidden = 0;
constexpr int kMemoInPanel = 1;
constexpr int kMemoOwnRow = 2;
// The last-toggled indicator of the Remark and UID options.
constexpr int kToggledNone = 0;
constexpr int kToggledRemark = 9;
constexpr int kToggledUid = 12;

// ---- texts -------------------------------------------------------------------------------
inline constexpr char16_t kNewRecordPaneText[] = u"新規 ";
inline constexpr char16_t kListEditPrompt[] = u"著者名を英文表記(ｱﾙﾌｧﾍﾞｯﾄ)で入力して下さい";
constexpr int kUserGroupLength = 13;         // characters of a user group name
constexpr int kUserGroupRoom = 14;           // its room with the terminator
constexpr int kUidReadLength = 31;          // units a UID commit reads before the slot cuts it
constexpr int kDiskSpaceMinimumKb = 4;      // a new record needs this much free space
constexpr int kMemoLinkLineMax = 260;       // characters of a Memo line opened as a link

}  // namespace qib
