// Control ids of the database maintenance dialogs: QibFileInfo, QibPRTInfo,
// QibCheckOverflow, QibMakeIndex and QibMakeIndexResult. Ids are unique within a
// dialog; the dialogs draw on one range.
#pragma once

namespace qib {

// ---- QibFileInfo and QibPRTInfo ------------------------------------------------------
constexpr int kCtlInfoReadOnly = 890;       // static: " [読み取り専用]" or empty
constexpr int kCtlInfoPlace = 891;          // static: the database's folder
constexpr int kCtlInfoName = 892;           // static: the database's name
constexpr int kCtlInfoCreated = 893;        // static: the creation date (QibFileInfo)
constexpr int kCtlInfoComment = 894;        // edit: the comment (35 characters)
constexpr int kCtlInfoBlockSize = 895;      // static: block size, "%5d"
constexpr int kCtlInfoRecordTotal = 896;    // static: records in the file, "%5d"
constexpr int kCtlInfoDeleted = 897;        // static: deleted records, "%5d" (QibFileInfo)
constexpr int kCtlInfoMaxRecords = 898;     // static: maximum records, "%5d"
constexpr int kCtlInfoIndexKinds = 899;     // static: the key kinds of the index
constexpr int kCtlInfoSortInfo = 900;       // static: the stored-order status (QibFileInfo)
constexpr int kCtlInfoDateStamp = 901;      // static: "on" or "off"
constexpr int kCtlInfoPartialPlace = 902;   // static: the partial file's folder (QibPRTInfo)
constexpr int kCtlInfoPartialName = 903;    // static: the partial file's name (QibPRTInfo)
constexpr int kCtlInfoPartialCount = 904;   // static: records in the list (QibPRTInfo)
constexpr int kCtlInfoPartialDate = 905;    // static: the partial file's last-write date (QibPRTInfo)

// ---- QibCheckOverflow: each figure "%d" ----------------------------------------------
constexpr int kCtlCheckRecordTotal = 890;   // records in the file
constexpr int kCtlCheckDeleted = 891;       // deleted records
constexpr int kCtlCheckWithOverflow = 892;  // records with overflow blocks
constexpr int kCtlCheckClaimed = 893;       // overflow blocks claimed by records
constexpr int kCtlCheckFree = 894;          // free overflow blocks
constexpr int kCtlCheckOrphans = 895;       // orphan blocks found
constexpr int kCtlCheckFreed = 896;         // orphan blocks freed

// ---- QibMakeIndex ---------------------------------------------------------------------
constexpr int kCtlMakeAuthors = 890;        // check "著者名(&A)": 0x02
constexpr int kCtlMakeKeywords = 891;       // check "ｷｲﾜｰﾄﾞ(&K)": 0x20
constexpr int kCtlMakeVerify = 892;         // check "二重登録ﾁｪｯｸ(&V)": 0x08
constexpr int kCtlMakeKey15 = 893;          // radio "15 文字(&1)", always disabled
constexpr int kCtlMakeKey20 = 894;          // radio "20 文字(&2)": key length 20, preset
constexpr int kCtlMakeKey25 = 895;          // radio "25 文字(&3)": key length 26
constexpr int kCtlMakeSameWarning = 896;    // check "同一のｷｲﾜｰﾄﾞ登録の警告(&W)"
constexpr int kCtlMakeTooManyWarning = 897; // check "ｷｲﾜｰﾄﾞが登録可能数以上の場合の警告(&N)"
constexpr int kCtlMakeUidFirst = 898;       // check "UID文字列を優先して二重登録ﾁｪｯｸに使用(&U)": 0x1000

// ---- QibMakeIndexResult ---------------------------------------------------------------
constexpr int kCtlResultRecords = 890;      // records read, "%d"
constexpr int kCtlResultKeys = 891;         // keys written, "%ld"

}  // namespace qib
