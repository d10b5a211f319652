// The duplicate-check key (VerifyKey): a short text beginning with "!" made from
// a record's Source, Year, Authors or UID, stored in the key index so that records
// describing the same publication are found by look-up. Also the page-range
// completion ("123-5" -> "123-125") that the importers share.
#pragma once
#include <string>
#include <string_view>

#include "storage/recordbuffer.h"
#include "core/splitmarkers.h"

namespace qib {

// Results of MakeVerifyKey.
constexpr int kVerifyKeyNone = 0;    // 4 characters or fewer: not a key, not stored
constexpr int kVerifyKeyMade = 1;    // a key from Source, Year and Authors
constexpr int kVerifyKeyUid = 2;     // a key from the UID ("!UID" + UID)
constexpr int kVerifyKeyMinLength = 5;  // shortest text that counts as a key
// Bit of the SourceOption setting that asks for page ranges to be completed.
constexpr int kSourceOptionExpandPages = 0x02;

// Makes the key of a record into `out` (at most keyLength - 1 characters). With
// uidOption nonzero (main-file index flag 0x1000) and a UID of 1..15 characters,
// the key is "!UID" + UID. Returns kVerifyKeyNone, kVerifyKeyMade or kVerifyKeyUid.
int MakeVerifyKey(std::u16string_view authors, std::u16string_view source, std::u16string_view year,
                  std::u16string_view uid, std::u16string& out, int keyLength, int uidOption,
                  const FieldSplitMarkers& markers);
// The work texts of MakeVerifyKey. A caller that makes many keys keeps one and
// passes it to the overload below, so their room lasts from one key to the next.
// `out` never holds one of the input texts.
struct VerifyKeyWork {
  SourceParse source;
  std::u16string volume, pages, expanded;
};
int MakeVerifyKey(std::u16string_view authors, std::u16string_view source, std::u16string_view year,
                  std::u16string_view uid, std::u16string& out, int keyLength, int uidOption,
                  const FieldSplitMarkers& markers, VerifyKeyWork& work);
// After one leading "!", turns every ASCII punctuation character except ( ) - @ _
// into "_", in place.
void SanitizeVerifyKey(std::u16string& key);
// Completes an abbreviated page range. A final "." is removed from `text` itself.
// With force 1, or the expand bit in sourceOption, a text with "-" whose second
// part has digits gets the leading digits it lacks from the first part
// ("123-5" -> "123-125", "S123-S5" -> "S123-S125"); any other text is copied. At
// most 79 characters. Returns the length of `out`.
int ExpandPageRange(std::u16string& text, std::u16string& out, int force, int sourceOption = 0);

}  // namespace qib
