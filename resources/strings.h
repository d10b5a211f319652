// The string table: the program's message texts and labels by number, generated
// at build time from resources/strings.txt.
#pragma once
#include <string_view>

namespace qib {

// The text of string-table entry `number`; an empty view for an unknown number.
// The view points at static storage and stays valid for the whole run.
std::u16string_view LoadStringText(int number);

}  // namespace qib
