// The ANSI code page (Microsoft CP932) and UTF-8, to and from UTF-16, with the
// code page's substitutes: an undefined byte decodes to U+30FB, and a character
// with no CP932 form goes through a best-fit table (é→e, ¥→0x5C) before "?".
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qib {

constexpr char16_t kUndefinedByteChar = u'\u30FB';  // what an undefined CP932 byte decodes to

// CP932 → UTF-16. A lead byte followed by a byte that cannot be a trail byte (below
// 0x40, 0x7F, above 0xFC, or the end) decodes to U+30FB and the next byte is read alone.
std::u16string DecodeAnsi(std::string_view bytes);
// UTF-16 → CP932. A base character followed by combining marks is composed first
// (composite check); a character beyond the BMP, or an unpaired surrogate, is one "?".
std::string EncodeAnsi(std::u16string_view text);
// EncodeAnsi cut at a whole character to at most max_bytes bytes: a character whose
// code does not fit ends the text (no lead byte is left without its trail).
std::string EncodeAnsiBounded(std::u16string_view text, size_t max_bytes);
// The byte length EncodeAnsi(text) would have, without building it.
size_t AnsiLength(std::u16string_view text);
std::u16string DecodeUtf8(std::string_view bytes);    // UTF-8 → UTF-16, U+FFFD for bad bytes
std::string EncodeUtf8(std::u16string_view text);     // UTF-16 → UTF-8
bool IsAnsiLeadByte(unsigned char byte);              // CP932 lead bytes 0x81–0x9F, 0xE0–0xFC
// Whether a character has a CP932 form of its own: one that decodes back to it
// (a best-fit substitute or "?" does not count).
bool HasAnsiForm(char16_t c);

// Whether the platform converts the Windows code page `codePage` (932, 1250-1258,
// 936, 949, 950, 874, 437, 850, 10000, 65001 and the others glibc's iconv knows
// as "CP<n>").
bool IsCodePageSupported(int codePage);
// Bytes of the Windows code page `codePage` → UTF-16. `lengths`, when given,
// receives the byte count of each UTF-16 unit (the second unit of a surrogate
// pair counts 0); the counts add up to the input's length. A letter that the
// code page composes with the combining marks after it (1255, 1258) is one
// character counting all their bytes. 932 reads as DecodeAnsi does; a
// code page the platform does not convert reads as 932; a byte sequence the code
// page does not define is one U+FFFD per byte.
std::u16string DecodeCodePage(std::string_view bytes, int codePage, std::vector<std::size_t>* lengths = nullptr);

}  // namespace qib
