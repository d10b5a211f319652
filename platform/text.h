// Conversions between the UTF-16 text held in memory and the UTF-8 that the
// operating system takes for paths and program arguments, and the percent form of
// a path that URLs and trash records carry.
#pragma once
#include <string>
#include <string_view>

namespace qib {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string FromUtf8(std::string_view text);
// The bytes of a path with every byte outside the unreserved set and '/'
// percent-encoded (upper-case hex digits).
std::string PercentEncodePath(std::string_view path);

}  // namespace qib
