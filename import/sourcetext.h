// The Source texts the importers build from their parts: the volume without its
// issue, and Journal Volume(Issue):Page.
#pragma once
#include <string>
#include <string_view>

namespace qib {

constexpr int kSourceOptionDropIssue = 0x01;     // the issue is left out of sources
constexpr int kSourceOptionExpandPage = 0x02;    // page ranges are completed
constexpr int kSourceOptionAbbreviation = 0x04;  // journal names to abbreviations

// With the drop-issue bit the text before the first "(" (empty when "(" comes
// first), else the text; at most 79 characters. 1, or 0 for an empty text.
int GetVolumeWithoutIssue(std::u16string_view text, std::u16string& out, int sourceOption);

// Journal, a blank, Volume, "(" Issue ")" when there is an issue, ":" and Page.
std::u16string AssembleSourceText(std::u16string_view journal, std::u16string_view volume,
                                  std::u16string_view issue, std::u16string_view page);

}  // namespace qib
