// Field numbers, letters, capacities and record group bits: the one place where
// the 13 stored fields of a record and the derived parts of its Source are named.
#pragma once
#include <cstdint>

namespace qib {

// ---- Stored fields, in field-code order ("DATSYKCLGRMNU") ----
constexpr int kFieldDate = 0;      // D, fixed slot, 8 characters
constexpr int kFieldAuthors = 1;   // A, packed, always first
constexpr int kFieldTitle = 2;     // T, packed
constexpr int kFieldSource = 3;    // S, packed
constexpr int kFieldYear = 4;      // Y, packed
constexpr int kFieldKeywords = 5;  // K, packed
constexpr int kFieldComment = 6;   // C, packed
constexpr int kFieldList = 7;      // L, packed; derived from Authors for non-Japanese records
constexpr int kFieldGroup = 8;     // G, held in the record flags word
constexpr int kFieldRemark = 9;    // R, fixed slot, 12 characters
constexpr int kFieldMemo = 10;     // M, packed
constexpr int kFieldNote = 11;     // N, packed, always last
constexpr int kFieldUid = 12;      // U, fixed slot, 15 characters
constexpr int kFieldCount = 13;    // number of stored fields

// ---- Derived fields, parsed out of the Source on every read ----
constexpr int kFieldJournal = 13;   // J
constexpr int kFieldVolume = 14;    // V
constexpr int kFieldIssue = 15;     // I
constexpr int kFieldPages = 16;     // P
constexpr int kFieldLocation = 19;  // text after the general field marker
constexpr int kFieldBracket = 20;   // text inside the last [...] of the Source

// Field letters in code order.
inline constexpr char16_t kFieldLetters[] = u"DATSYKCLGRMNU";
// Letters of the derived fields 13..16 in code order.
inline constexpr char16_t kSourcePartLetters[] = u"JVIP";

// Capacities in UTF-16 units including the terminator, in code order.
inline constexpr int kFieldCapacity[kFieldCount] = {9, 1000, 500, 400, 20, 1000, 5000,
                                                    200, 3, 13, 1000, 5000, 16};
constexpr int kDateLength = 8;     // characters of the Date slot (YY/MM/DD)
constexpr int kRemarkLength = 12;  // characters of the Remark slot
constexpr int kUidLength = 15;     // characters of the UID slot

// Changed-fields mask with every stored field set.
constexpr int32_t kAllFieldsChanged = 8191;

// ---- Record flags word (image word 4) ----
constexpr uint16_t kRecordJapanese = 0x0001;      // Japanese record
constexpr uint16_t kGroupJournal = 0x0002;        // J journal article
constexpr uint16_t kGroupReview = 0x0004;         // R review
constexpr uint16_t kGroupChapter = 0x0008;        // C chapter
constexpr uint16_t kGroupBook = 0x0010;           // B book
constexpr uint16_t kGroupAbstract = 0x0020;       // A abstract
constexpr uint16_t kGroupPresentation = 0x0040;   // P presentation
constexpr uint16_t kGroupLetter = 0x0080;         // L letter
constexpr uint16_t kGroupUser1 = 0x0100;          // 1 user group 1
constexpr uint16_t kGroupUser2 = 0x0200;          // 2 user group 2
constexpr uint16_t kGroupUser3 = 0x0400;          // 3 user group 3
constexpr uint16_t kGroupAllBits = 0x07FE;        // every group bit, J included
constexpr uint16_t kGroupNonJournalBits = 0x07FC; // a record with none of these counts as J
// Groups whose Source carries no page part unless the source marker says so.
constexpr uint16_t kGroupNoPagesBits = kGroupChapter | kGroupBook | kGroupPresentation | kGroupLetter;

// Second letters of the group code, by group index 0..9 (bit 0x0002 << index).
inline constexpr char16_t kGroupLetters[] = u"JRCBAPL123";
constexpr int kGroupCount = 10;  // groups J, R, C, B, A, P, L, 1, 2, 3
// Appended to the group code of a deleted record.
inline constexpr char16_t kDeletedMark[] = u"[deleted]";

// Flags of a citation format that limit it by language (FormatAppliesToRecord).
constexpr int kFormatNotJapanese = 0x1000;   // never for Japanese records
constexpr int kFormatJapaneseOnly = 0x2000;  // Japanese records only

}  // namespace qib
