// The untagged and CSV reader: records one field per line (ended by an empty
// line; the record-transfer text of other instances is of this form), or one
// record per line with the fields separated by a tab, "|" or as comma-separated
// values. The field order of the untagged layout (export/untagged.h) says
// which field each position holds.
#pragma once
#include <string>
#include <string_view>

namespace qib {

struct ImportRun;
struct RecordBuffer;

struct UntaggedReaderState {
  std::u16string journal, volume, issue, page;  // the Source parts of the record in hand
  bool partsGiven = false;
  size_t letter = 0;  // next letter of the order (newline layout)
};

// A CSV line as tab-separated text: quoted fields lose their quotes (a doubled
// quote inside is one quote), an empty field becomes one blank, a tab inside a
// field becomes the two characters "\t"; with literalBackslashes (a line whose
// backslashes are text, not escapes) a backslash becomes "\\", so that
// UnescapeFieldText on a piece gives back the field exactly. At most `room`
// characters are written. Returns the length.
int ConvertCsvLine(std::u16string_view line, std::u16string& out, size_t room, bool literalBackslashes = false);
// Decodes a piece split from a line read with every escape kept: "\t" -> tab,
// "\n" -> CR LF, "\\" -> "\", a backslash before any other character stays with
// it, a final lone backslash is dropped.
std::u16string UnescapeFieldText(std::u16string_view text);
// Stores the pieces of one line (kind 1 tab, 2 bar, 3 CSV already converted to
// tabs) into the record by the run's order; unescape decodes each piece first.
void ParseDelimitedRecord(ImportRun& run, std::u16string_view line, int kind, bool unescape);

// One record from the run's source: 1 record, 2 end, 3 both, -1 error.
int ParseUntaggedRecord(ImportRun& run);

}  // namespace qib
