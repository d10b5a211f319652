// The ANSI code page (Microsoft CP932) and UTF-8, to and from UTF-16, with the
// substitutes Windows uses: an undefined byte decodes to U+30FB, and a character
// with no CP932 form goes through a best-fit table (é→e, ¥→0x5C) before "?".
#pragma once
#include <string>
#include <string_view>

namespace qib {

constexpr char16_t kUndefinedByteChar = u'\u30FB';  // what an undefined CP932 byte decodes to

std::u16string DecodeAnsi(std::string_view bytes);    // CP932 → UTF-16
std::string EncodeAnsi(std::u16string_view text);     // UTF-16 → CP932
std::u16string DecodeUtf8(std::string_view bytes);    // UTF-8 → UTF-16, U+FFFD for bad bytes
std::string EncodeUtf8(std::u16string_view text);     // UTF-16 → UTF-8
bool IsAnsiLeadByte(unsigned char byte);              // CP932 lead bytes 0x81–0x9F, 0xE0–0xFC

}  // namespace qib
