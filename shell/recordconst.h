// Command ids, control ids, dialog ids, help topics and texts of the record window,
// its field editing and its small dialogs: the one place where these numbers live.
#pragma once

namespace qib {

// ---- commands the record window receives ------------------------------------------
constexpr int kCmdRecordSaveRequest = 51;   // the list window asks to save if modified
constexpr int kCmdRecordExit = 52;          // close the record frame
constexpr int kCmdRecordSave = 73;          // Save
constexpr int kCmdOpenRecord = 83;          // list window: open the current record
constexpr int kCmdJump = 84;                // jump to a record ("#n" in the selection)
constexpr int kCmdShowRow = 85;             // show row n (internal)
constexpr int kCmdShowRowScrolled = 86;     // show row n and scroll the list to it (internal)
constexpr int kCmdNewRecord = 87;           // New record
constexpr int kCmdNextFound = 88;           // next record of the current search
constexpr int kCmdPreviousFound = 89;       // previous record of the current search
constexpr int kCmdFindInScreen = 90;        // find in the screen
constexpr int kCmdSearchResults = 91;       // remembered searches
constexpr int kCmdFind = 92;                // find
constexpr int kCmdCompoundFind = 93;        // compound find
constexpr int kCmdRecordDifference = 95;    // record difference
constexpr int kCmdNewSearchResult = 96;     // a new search result (internal)
constexpr int kCmdSelect = 100;             // toggle the record in the current selection
constexpr int kCmdHelp = 126;               // help
constexpr int kCmdInputFormatHelp = 127;    // input format help
constexpr int kCmdPersonalMemo = 128;       // personal memo
constexpr int kCmdUndo = 132;               // undo in the focused field
constexpr int kCmdCut = 133;                // cut
constexpr int kCmdCopy = 134;               // copy
constexpr int kCmdPaste = 135;              // paste
constexpr int kCmdChangeCase = 136;         // change case
constexpr int kCmdAlignText = 137;          // align text
constexpr int kCmdSplitMarkers = 138;       // field split markers dialog
constexpr int kCmdExtraGroups = 139;        // user groups dialog
constexpr int kCmdRemarkStrings = 140;      // remark strings dialog
constexpr int kCmdDateEditor = 141;         // date editor
constexpr int kCmdEditorInput = 142;        // authors split marker
constexpr int kCmdBookTitleInput = 143;     // title split marker
constexpr int kCmdSpecialPageInput = 144;   // source split marker
constexpr int kCmdListInput = 145;          // List input
constexpr int kCmdGeneralMarkerInput = 146; // general split marker
constexpr int kCmdSoftKeys = 147;           // Enter and Tab keys dialog
constexpr int kCmdRecordConfirm = 148;      // record-save confirmation dialog
constexpr int kCmdForward = 150;            // next row
constexpr int kCmdBackward = 151;           // previous row
constexpr int kCmdPanelSwitch = 152;        // shared panel: Comment, Memo, Note
constexpr int kCmdSearchGuide = 153;        // search guide
constexpr int kCmdSelectionGuide = 154;     // selection guide
constexpr int kCmdGroupChanged = 155;       // the Group combo's choice changed (its control id)
constexpr int kCmdRemarkLeft = 156;         // the Remark combo lost the focus (its control id)
constexpr int kCmdDictionary = 158;         // journal-name dictionary
constexpr int kCmdAutoDictionary = 159;     // automatic dictionary for new records
constexpr int kCmdUtilityPlugin = 160;      // utility plug-in
constexpr int kCmdCharacterTable = 161;     // character table
constexpr int kCmdTagItalic = 162;          // wrap the selection in <i> </i>
constexpr int kCmdTagBold = 163;            // wrap the selection in <b> </b>
constexpr int kCmdTagUnderline = 164;       // wrap the selection in <u> </u>
constexpr int kCmdDuplicateCheck = 165;     // one-record duplicate check
constexpr int kCmdPluginAuthors = 166;      // record plug-in: authors
constexpr int kCmdPluginSource = 167;       // record plug-in: source
constexpr int kCmdPluginOthers = 168;       // record plug-in: others
constexpr int kCmdSourceReform = 169;       // source reform
constexpr int kCmdRecordIdToClipboard = 172;// the record ID text to the clipboard
constexpr int kCmdCopyRecord = 173;         // the record as transfer text to the clipboard
constexpr int kCmdEraseRecord = 174;        // erase every field (copy first)
constexpr int kCmdPasteRecord = 175;        // paste a record from the clipboard
constexpr int kCmdWriteNumber = 176;        // write the citation number
constexpr int kCmdWriteNumberFormat = 177;  // write-number format
constexpr int kCmdLinks = 179;              // links of the record
constexpr int kCmdAbout = 180;              // about box
constexpr int kCmdInternetHelp = 181;       // internet connection help
constexpr int kCmdHomePage = 182;           // home page
constexpr int kCmdRecordAddin = 185;        // record add-in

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
