// Command ids of the menus, toolbars, keys and internal messages of the frame, the
// list window and the record window, each named once; which window handles an id
// is decided by IsFrameCommand and the routing of shell/frame.h.
#pragma once

namespace qib {

// ---- frame (handled with or without an open file) ----
constexpr int kCmdCreate = 18;           // 文献ﾌｧｲﾙ作成
constexpr int kCmdOpenNewWindow = 19;    // open in another instance
constexpr int kCmdOpen = 20;             // 開く (nothing open)
constexpr int kCmdDeleteDatabase = 22;   // 文献ﾌｧｲﾙ削除
constexpr int kCmdBackup = 31;           // ﾊﾞｯｸｱｯﾌﾟ (nothing open)
constexpr int kCmdRecentFirst = 35;      // recent files 35..38
constexpr int kCmdRecentLast = 38;
constexpr int kCmdExit = 52;             // 終了 (nothing open); record frame: close it
constexpr int kCmdToolbar = 54;          // ﾂｰﾙﾊﾞｰ
constexpr int kCmdHeader = 55;           // column header
constexpr int kCmdStatusBar = 56;        // status bar
constexpr int kCmdDisplayFont = 66;      // 表示ﾌｫﾝﾄ設定 (frame)
constexpr int kCmdHelp = 126;            // ﾍﾙﾌﾟ
constexpr int kCmdInputHelp = 127;       // input-format help
constexpr int kCmdPersonalMemo = 128;    // 個人用ﾒﾓ
constexpr int kCmdAbout = 180;           // ﾊﾞｰｼﾞｮﾝ情報
constexpr int kCmdInternetHelp = 181;    // ｲﾝﾀｰﾈｯﾄ接続
constexpr int kCmdHomePage = 182;        // ﾎｰﾑﾍﾟｰｼﾞ
constexpr int kCmdClearRecent = 186;     // clear the recent files

// ---- list window: files ----
constexpr int kCmdListOpen = 21;         // close, then frame 20
constexpr int kCmdClose = 24;            // 閉じる
constexpr int kCmdOpenPartial = 25;      // 部分ﾌｧｲﾙを開く
constexpr int kCmdSavePartial = 26;      // 部分ﾌｧｲﾙとして保存
constexpr int kCmdInformation = 27;      // 文献ﾌｧｲﾙ情報
constexpr int kCmdImport = 28;           // ｲﾝﾎﾟｰﾄ
constexpr int kCmdExport = 29;           // ｴｸｽﾎﾟｰﾄ
constexpr int kCmdPrint = 30;            // 印刷
constexpr int kCmdListBackup = 32;       // ﾊﾞｯｸｱｯﾌﾟ (file open)
constexpr int kCmdStartupFile = 34;      // ｽﾀｰﾄｱｯﾌﾟﾌｧｲﾙの設定
constexpr int kCmdListRecentFirst = 39;  // recent files 39..42: close, then id - 4
constexpr int kCmdListRecentLast = 42;
constexpr int kCmdListExit = 53;         // close, then frame 52

// ---- list window: display ----
constexpr int kCmdShowRemark = 57;
constexpr int kCmdShowMemo = 59;
constexpr int kCmdSaveRecordScreen = 60;
constexpr int kCmdSetRecordBelow = 61;
constexpr int kCmdShowNote = 62;
constexpr int kCmdShowUid = 63;
constexpr int kCmdTitleBar = 64;
constexpr int kCmdListLayouts = 65;
constexpr int kCmdListDisplayFont = 67;
constexpr int kCmdOutputFonts = 68;
constexpr int kCmdFigureColor = 69;
constexpr int kCmdIdColor = 70;
constexpr int kCmdBackground = 71;
constexpr int kCmdSelectColors = 72;

// ---- list window: records ----
constexpr int kCmdDeleteRecord = 74;
constexpr int kCmdDeleteSelected = 75;
constexpr int kCmdRestoreSerial = 76;
constexpr int kCmdRestoreRecord = 77;
constexpr int kCmdSendRecords = 78;
constexpr int kCmdReceiveRecords = 79;
constexpr int kCmdFieldMove = 80;
constexpr int kCmdBulkWrite = 81;
constexpr int kCmdAddById = 82;
constexpr int kCmdCurrentRecord = 83;
constexpr int kCmdJump = 84;
constexpr int kCmdShowRow = 85;          // internal: show a row in the record window
constexpr int kCmdGoToRow = 86;          // internal: go to a row
constexpr int kCmdNewRecord = 87;

// ---- search ----
constexpr int kCmdNextFound = 88;
constexpr int kCmdPreviousFound = 89;
constexpr int kCmdFindInScreen = 90;
constexpr int kCmdSearchResults = 91;
constexpr int kCmdFind = 92;
constexpr int kCmdCompoundFind = 93;
constexpr int kCmdMultiFileSearch = 94;
constexpr int kCmdRecordDifference = 95;
constexpr int kCmdCommitSearch = 96;     // internal
constexpr int kCmdReplace = 97;
constexpr int kCmdCombineSearches = 98;
constexpr int kCmdClearSearches = 99;

// ---- selection ----
constexpr int kCmdSelect = 100;
constexpr int kCmdCompoundSelect = 102;
constexpr int kCmdRestoreSelection = 103;
constexpr int kCmdInvertSelection = 104;
constexpr int kCmdSelectAll = 105;
constexpr int kCmdSelectedList = 106;
constexpr int kCmdNextLayout = 107;
constexpr int kCmdPreviousLayout = 108;
constexpr int kCmdCombineSelections = 109;
constexpr int kCmdSelectionDialog = 110;
constexpr int kCmdNextSelection = 111;
constexpr int kCmdClearSelection = 112;

// ---- sort ----
constexpr int kCmdSort = 113;
constexpr int kCmdMoveRecords = 114;
constexpr int kCmdStoredOrder = 115;
constexpr int kCmdSelectedToTop = 116;
constexpr int kCmdSelectionToOrder = 117;
constexpr int kCmdClearSort = 119;

// ---- tools ----
constexpr int kCmdReferenceList = 120;
constexpr int kCmdFormatEditor = 121;
constexpr int kCmdDuplicateCheck = 122;
constexpr int kCmdIndexRebuild = 123;
constexpr int kCmdIndexListUp = 124;
constexpr int kCmdDatabaseCheck = 125;
constexpr int kCmdPluginAuthors = 166;
constexpr int kCmdPluginSource = 167;
constexpr int kCmdPluginOther = 168;
constexpr int kCmdSourceReform = 169;
constexpr int kCmdLinkOptions = 171;
constexpr int kCmdWriteNumber = 176;
constexpr int kCmdNumberFormat = 177;
constexpr int kCmdSelectedNumbers = 178;
constexpr int kCmdAddinImport = 185;

// ---- record window only ----
constexpr int kCmdSaveIfModified = 51;   // internal
constexpr int kCmdSaveRecord = 73;
constexpr int kCmdUndo = 132;
constexpr int kCmdCut = 133;
constexpr int kCmdCopy = 134;
constexpr int kCmdPaste = 135;
constexpr int kCmdChangeCase = 136;
constexpr int kCmdAlignText = 137;
constexpr int kCmdSplitMarkers = 138;
constexpr int kCmdUserGroups = 139;
constexpr int kCmdRemarkStrings = 140;
constexpr int kCmdDateEditor = 141;
constexpr int kCmdEditorInput = 142;
constexpr int kCmdBookTitleInput = 143;
constexpr int kCmdSpecialPageInput = 144;
constexpr int kCmdListInput = 145;
constexpr int kCmdGeneralMarkerInput = 146;
constexpr int kCmdEnterTabKeys = 147;
constexpr int kCmdSaveConfirmation = 148;
constexpr int kCmdForward = 150;
constexpr int kCmdBackward = 151;
constexpr int kCmdPanelSwitch = 152;
constexpr int kCmdSearchGuide = 153;
constexpr int kCmdSelectionGuide = 154;
constexpr int kCmdDictionary = 158;
constexpr int kCmdAutoDictionary = 159;
constexpr int kCmdUtilityPlugin = 160;
constexpr int kCmdCharacterTable = 161;
constexpr int kCmdItalicTag = 162;
constexpr int kCmdBoldTag = 163;
constexpr int kCmdUnderlineTag = 164;
constexpr int kCmdRecordDuplicateCheck = 165;
constexpr int kCmdRecordIdToClipboard = 172;
constexpr int kCmdCopyRecord = 173;
constexpr int kCmdEraseRecord = 174;
constexpr int kCmdPasteRecord = 175;
constexpr int kCmdLinks = 179;
// Requests of the list window to the record window that no menu carries.
constexpr int kCmdSaveBeforeLink = 3603;  // save first in mode 6: 1 go on, 0 cancelled
constexpr int kCmdReloadRecord = 3604;    // reread record `arg` when it is the one shown

// The range of ids the list window's dispatch takes.
constexpr int kListCommandFirst = 21;
constexpr int kListCommandLast = 185;

// True for the ids the frame handles itself: 18, 19, 20, 22, 31, 35-38, 52,
// 54-56, 66, 126-128, 180-182, 186.
constexpr bool IsFrameCommand(int id) {
  switch (id) {
    case kCmdCreate: case kCmdOpenNewWindow: case kCmdOpen: case kCmdDeleteDatabase: case kCmdBackup:
    case 35: case 36: case 37: case 38: case kCmdExit: case kCmdToolbar: case kCmdHeader:
    case kCmdStatusBar: case kCmdDisplayFont: case kCmdHelp: case kCmdInputHelp: case kCmdPersonalMemo:
    case kCmdAbout: case kCmdInternetHelp: case kCmdHomePage: case kCmdClearRecent:
      return true;
    default:
      return false;
  }
}

}  // namespace qib
