// The current citation format as Qib.ini keeps it: sections QibFormatSort,
// CitationMethod (GroupCitation, DuplicatedCitation), QibFormatText and
// QibFormatList, read into and written from a CitationFormat, with the four most
// recent list templates and the OutputDoubleByte option of the FormatState. The
// split markers and the other output keys are read by settings/settings.h.
#pragma once
#include <string>
#include <string_view>

#include "format/citationformat.h"

namespace qib {

constexpr size_t kRecentFormatRoom = 80;  // each recent template, terminator included

// Reads the sort keys (validated as the sort settings, 13 keys; invalid rows give
// 0, 6, 1), SortSwitch, the citation method, the [Text] keys and the [List] keys
// (all of QibFormatList but Format1..4, OutputDoubleByte and the split markers)
// into `format`. Integers keep their low 16 bits; [Text] StartNumber becomes 1.
int GetCitationFormatSettings(std::u16string_view settingsFile, CitationFormat& format);

// Reads Format1..Format4 into the state's recent list, copies Format1 into the
// format's [List] Command and hands OutputDoubleByte (default 1) to the state.
int GetRecentFormats(std::u16string_view settingsFile, FormatState& state, CitationFormat& format);

// Writes, in this order: Title; the sort keys and SortOption; SortSwitch;
// GroupCitation and DuplicatedCitation; the QibFormatText keys; Format1..4 from
// the state's recent list with the format's [List] Command pushed to the front
// (when not empty), so the list template in use is the one read back at start-up; OutputDoubleByte from the state; the [List] keys;
// ExceptionFormat k and ExceptionCommand k for k = 1..10; FilterDll; the four
// et-al and separator texts.
int SaveCitationFormatSettings(std::u16string_view settingsFile, const FormatState& state,
                               const CitationFormat& format);

// Entry n (0..3) of the recent list; empty outside.
std::u16string_view GetRecentFormat(const FormatState& state, int n);
// Moves the template to the front: an entry equal to it ignoring case moves up
// (the entries before it move down one); otherwise every entry moves down and
// the fourth is dropped. Each entry is kept with room 80.
void PushRecentFormat(FormatState& state, std::u16string_view tmpl);

// Points the state's settings hooks at a settings file: the recent list and the
// format keys, and the field split markers.
void UseFormatSettingsFile(FormatState& state, std::u16string_view settingsFile);

}  // namespace qib
