// The control ids and help topics of the selection, duplicate, replace, bulk-edit,
// move and sort dialogs, and the ids the search dialogs share with them (each id
// defined once). Ids the dialogs document are kept; the others are taken from
// 3201-3249.
#pragma once

namespace qib {

// ---- QibSelect, QibSetSelectBuffer, QibCombineSelect, QibSelRestore ----
constexpr int kCtlSelectFromSearch = 304;   // radio: from a search result
constexpr int kCtlSelectFromPartial = 305;  // radio: from a partial file
constexpr int kCtlSelectFromNumbers = 306;  // radio: direct input
constexpr int kCtlSelectOperation = 307;    // radio: select
constexpr int kCtlDeselectOperation = 308;  // radio: deselect
constexpr int kCtlCurrentSelectionLabel = 314;  // QibSetSelectBuffer, QibCombineSelect: label of the current letter
// The current selection record's letter: QibSelect's edit, QibListSelected, the
// select guide, QibTransferRecord and QibModifyRecord.
constexpr int kCtlSelectionLetter = 315;
constexpr int kCtlSelectionEdit = 315;      // QibSetSelectBuffer: the number; QibCombineSelect: the result list
constexpr int kCtlSelectionList = 316;      // list of the letters
constexpr int kCtlCombineSources = 317;     // list of the sources, in the order added
constexpr int kCtlCombineAdd = 318;         // "追加(&I)->"
constexpr int kCtlCombineRemove = 319;      // "<-削除(&D)"
constexpr int kCtlCombineNot = 283;         // QibCombine radio NOT
constexpr int kCtlCombineOr = 284;          // QibCombine, QibCombineSelect radio OR
constexpr int kCtlCombineAnd = 285;         // QibCombine, QibCombineSelect radio AND
constexpr int kCtlRestoreLoadNow = 311;     // check: load the saved selection now
constexpr int kCtlRestoreOn = 312;          // radio ON
constexpr int kCtlRestoreOff = 313;         // radio OFF
constexpr int kHelpSelect = 384;
constexpr int kHelpSelectCommand = 514;
constexpr int kHelpSetSelectBuffer = 401;
constexpr int kHelpCombineSelect = 314;
constexpr int kHelpSelRestore = 389;
constexpr int kHelpSelectNumbers = 303;

// ---- QibVerifyAll ----
constexpr int kCtlVerifyLeftPosition = 453;   // the left record's list position
constexpr int kCtlVerifyRightPosition = 454;  // the right record's list position
constexpr int kCtlVerifyDeleteLeft = 456;     // 削除(&L)
constexpr int kCtlVerifyDeleteRight = 457;    // 削除(&R)
constexpr int kCtlVerifyAllStop = 3;          // 中止
constexpr int kHelpVerifyAll = 302;

// ---- QibReplace, QibReplaceCheck ----
constexpr int kCtlReplaceField = 272;     // the field list
constexpr int kCtlReplaceSearch = 277;    // the search text
constexpr int kCtlReplaceWith = 278;      // the replacement
constexpr int kCtlReplaceAll = 280;       // check: replace every occurrence
constexpr int kCtlReplaceNarrow = 268;    // check: narrowing
constexpr int kCtlReplaceCase = 269;      // check: case-sensitive
constexpr int kCtlCheckField = 3201;      // QibReplaceCheck: the field name
constexpr int kCtlCheckSearch = 3202;     // the search text
constexpr int kCtlCheckWith = 3203;       // the replacement
constexpr int kCtlCheckFound = 3204;      // the number found ("%5d")
constexpr int kHelpReplace = 378;
constexpr int kHelpReplaceCheck = 379;

// ---- QibTransferRecord, QibModifyRecord ----
constexpr int kCtlBulkCount = 300;      // the selected count ("%5d")
constexpr int kCtlTransferA = 221;      // field A
constexpr int kCtlTransferB = 222;      // field B (with "Trash Box")
constexpr int kCtlBulkHead = 223;       // radio: to the head
constexpr int kCtlBulkTail = 224;       // radio: to the tail
constexpr int kCtlTransferExchange = 225;  // radio: exchange A and B
constexpr int kCtlTransferErase = 226;  // check: erase A afterwards
constexpr int kCtlBulkJoin = 227;       // check: join with a comma
constexpr int kCtlModifyField = 272;    // QibModifyRecord: the field list
constexpr int kCtlModifyText = 109;     // the string to write
constexpr int kHelpTransfer = 412;
constexpr int kHelpModify = 359;

// ---- QibMove ----
constexpr int kCtlMoveRecord = 440;     // the row of the record to move
constexpr int kCtlMoveTarget = 241;     // the target row ("未定" until chosen)
constexpr int kCtlMoveBelow = 252;      // check "現在位置の下方に移動する(&U)"
constexpr int kHelpMove = 360;

// ---- QibSetSort, QibGetSortSample, CheckSortWarning ----
constexpr int kCtlSortKey1 = 3210;      // combo "第一優先項目(&1)"
constexpr int kCtlSortKey2 = 3211;
constexpr int kCtlSortKey3 = 3212;
constexpr int kCtlSortReverse1 = 3213;  // check "逆順" under each key
constexpr int kCtlSortReverse2 = 3214;
constexpr int kCtlSortReverse3 = 3215;
constexpr int kCtlSortCase = 3216;      // check "大文字・小文字の区別(&U)"
constexpr int kCtlSortAutoSave = 3217;  // check "整列結果の自動保存(A)"
constexpr int kCtlSortRange = 3218;     // combo "整列対象ﾚｺｰﾄﾞの範囲(&S)"
constexpr int kCtlSortSample = 3219;    // button "実例から選択(&S)"
constexpr int kCtlSample1 = 3220;       // QibGetSortSample radios
constexpr int kCtlSample2 = 3221;
constexpr int kCtlSample3 = 3222;
constexpr int kCtlSortWarningSuppress = 3223;  // CheckSortWarning check box
constexpr int kCtlSortWarningText = 3224;      // its text
constexpr int kHelpSetSort = 311;              // QibSetSort's own page

}  // namespace qib
