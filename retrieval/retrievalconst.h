// Constants of the search and sort engines: parser codes, match kinds, table sizes
// and the message numbers these engines show.
#pragma once
#include <cstdint>

#include "storage/databaseconst.h"  // kSortKeyRows
#include "settings/settings.h"       // kSearchTargetIndex, kSearchTargetAllFields
#include "storage/storageconst.h"   // kSortReverseKey1..3

namespace qib {

// ---- Search expressions ----
constexpr int kSearchTextCapacity = 256;      // units of a request text, terminator included
constexpr int kSearchDisplayCapacity = 60;    // units of a request's display text
constexpr int kSearchTableSize = 24;          // entries of the node and of the term table
constexpr int kSearchMaxNodes = 23;           // nodes a run may use (the 24th overflows)
constexpr int kSearchMaxTerms = 23;           // terms a run may use (the 24th overflows)
constexpr int kAllFieldsTextLength = 25;      // characters of an all-fields text that are searched
constexpr int kAllFieldsRoomBase = 253;       // room of the all-fields expansion, less the text length

// Search targets of a request; the index (0x4000) and all-fields (8191) targets are
// kSearchTargetIndex and kSearchTargetAllFields of settings/settings.h.
constexpr int32_t kSearchTargetExpression = 0;         // search expression
constexpr int32_t kSearchTargetDuplicates = 0x8000;    // duplicate check
constexpr int32_t kSearchTargetDifference = 0x10000;   // record difference

// Node kinds.
constexpr int16_t kSearchNodeTerm = 0;  // a term
constexpr int16_t kSearchNodeAnd = 1;   // left AND right
constexpr int16_t kSearchNodeOr = 2;    // left OR right

// SearchMatchKind: how a term compares its field with its value.
constexpr int kMatchContains = 1;        // the value occurs in the field
constexpr int kMatchWordStart = 2;       // occurs at a word start
constexpr int kMatchWordEnd = 4;         // occurs at a word end
constexpr int kMatchWholeWord = 6;       // occurs as a whole word
constexpr int kMatchBegins = 8;          // the field begins with the value
constexpr int kMatchEqual = 16;          // equal
constexpr int kMatchNotEqual = 32;       // not equal
constexpr int kMatchNotContains = 64;    // the value does not occur
constexpr int kMatchLess = 128;          // the field sorts before the value
constexpr int kMatchLessEqual = 256;     // before or equal
constexpr int kMatchGreater = 512;       // the field sorts after the value
constexpr int kMatchGreaterEqual = 1024; // after or equal

// Parser codes (ShowSearchSyntaxError turns them into messages).
constexpr int kSearchErrQuotes = -21;        // a double quotation mark without its partner
constexpr int kSearchErrParentheses = -22;   // parentheses not balanced
constexpr int kSearchErrEmptyValue = -24;    // a term with an empty value, or an empty expression
constexpr int kSearchErrNodeOverflow = -25;  // a 24th node
constexpr int kSearchErrTermOverflow = -26;  // a 24th term
constexpr int kSearchErrFieldName = -27;     // the term's first character is no field letter
constexpr int kSearchErrOperator = -28;      // "!" not followed by "=" or ":"
// Result of a search whose record read failed (or that had no free search bit).
constexpr int kSearchErrRead = -1;

// Entries of the operator list of the compound-search dialog; the index is also
// what a remote search carries as its operator digit.
constexpr int kSearchOperatorCount = 9;
// Field chosen for terms without an operator until the dialog says otherwise (A).
constexpr int kDefaultSearchField = 1;
// Operator chosen for terms without an operator until the dialog says otherwise (":").
constexpr int kDefaultSearchOperator = 0;

// ---- Sorting ----
constexpr int kSortDialogKeyRows = 13;    // rows 0..12 offered in the sort dialogs
constexpr int kSortKeyNothing = 11;       // row "- (Nothing)": no further key
constexpr int kSortKeyUid = 21;           // row "UID"
constexpr int kSortMaxKeyRecordUnits = 138;  // longest key record after shortening
constexpr int kSortKeyFixedUnits = 6;     // id (2), three terminators, one spare unit
constexpr int kSortChunkUnits = 16384;    // units of one chunk block (32 KB)
constexpr int kSortMaxChunkRecords = 999; // records per chunk at most
constexpr int kSortMaxChunks = 256;       // chunks of one sort at most
constexpr int kSortMaxAuthorItems = 100;  // author items split for rows 3..5
constexpr int kSortLongestKey = 60;       // longest working length, where shortening starts

// Key modes of the sort key table.
constexpr int16_t kSortModeFirst = 1;   // first item of the field
constexpr int16_t kSortModeWhole = 2;   // whole field
constexpr int16_t kSortModeNumber = 4;  // right-aligned, compared as a number
constexpr int16_t kSortModeLast = 8;    // last item

// The reverse bits of a SortState are kSortReverseKey1..3 of storage/storageconst.h,
// the same bits the main header keeps for a stored order.

// SortRecordList results.
constexpr int kSortErrRefused = -1;  // refused, or memory short
constexpr int kSortErrRead = -2;     // a record read failed
constexpr int kSortErrMerge = -3;    // the merge failed

// Ids of records of other open databases: slot x 65536 + record number.
constexpr int32_t kForeignRecordIdBase = 65536;

}  // namespace qib
