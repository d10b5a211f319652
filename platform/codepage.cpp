// The ANSI code page (Microsoft CP932) to and from UTF-16. glibc's iconv "CP932"
// (Microsoft's table: 0x5C is the backslash, 8160 is U+FF5E) is asked once for every
// byte pair and every BMP character; conversions then run on the two tables built here.
#include "platform/codepage.h"

#include <iconv.h>
#include <unicode/unorm2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>

#include "platform/text.h"

namespace qib {
namespace {

constexpr uint16_t kNoCode = 0xFFFF;  // encode table: the character has no CP932 form
constexpr char kDefaultChar = '?';    // written for a character with no CP932 form
constexpr int kLeadSlots = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);

int LeadSlot(unsigned char lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1); }
bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Best-fit substitutes of the ANSI code page for characters glibc's CP932 lacks: accented Latin
// letters lose their accent, and a few signs take their nearest CP932 look-alike.
// Latin-1 letters U+00C0..U+00FF and Latin Extended-A U+0100..U+017F, in order;
// '\0' means no best fit (the character becomes "?").
constexpr char16_t kLatinFit[] =
    u"AAAAAAACEEEEIIII"   // C0-CF
    u"DNOOOOO\0OUUUUY\0s"  // D0-DF (D7 × is in CP932)
    u"aaaaaaaceeeeiiii"   // E0-EF
    u"dnooooo\0ouuuuy\0y"  // F0-FF (F7 ÷ is in CP932)
    u"AaAaAaCcCcCcCcDd"   // 0100
    u"DdEeEeEeEeEeGgGg"   // 0110
    u"GgGgHhHhIiIiIiIi"   // 0120
    u"Ii\0\0JjKkkLlLlLlL"   // 0130
    u"lLlNnNnNnnNnOoOo"   // 0140
    u"OoOoRrRrRrSsSsSs"   // 0150
    u"SsTtTtTtUuUuUuUu"   // 0160
    u"UuUuWwYyYZzZzZzs";  // 0170
static_assert(sizeof(kLatinFit) / sizeof(char16_t) == 0x180 - 0xC0 + 1);

struct BestFit {
  char16_t from;
  uint16_t to;  // one byte, or lead << 8 | trail
};
constexpr BestFit kSignFit[] = {
    {0x00A0, 0x20},   {0x00A1, '!'},    {0x00A6, '|'},    {0x00A9, 'c'},    {0x00AA, 'a'},
    {0x00AB, 0x81E1}, {0x00AD, '-'},    {0x00AE, 'R'},    {0x00AF, 0x8150}, {0x00B2, '2'},
    {0x00B3, '3'},    {0x00B5, 0x83CA}, {0x00B7, 0x8145}, {0x00B8, ','},    {0x00B9, '1'},
    {0x00BA, 'o'},    {0x00BB, 0x81E2}, {0x00BF, '?'},    {0x0192, 'f'},    {0x02C6, '^'},
    {0x02DC, '~'},    {0x2002, 0x20},   {0x2003, 0x20},   {0x2009, 0x20},   {0x2011, '-'},
    {0x2012, '-'},    {0x2013, '-'},    {0x201A, ','},    {0x201E, '"'},    {0x2022, 0x8145},
    {0x2039, '<'},    {0x203A, '>'},
};

// Both directions of the code page, filled once from iconv.
struct Cp932Tables {
  std::array<char16_t, 256> single{};                         // byte → character (lead bytes unused)
  std::array<std::array<char16_t, 256>, kLeadSlots> pair{};  // [lead slot][trail] → character
  std::array<uint16_t, 0x10000> encode{};                    // character → code, kNoCode if none
};

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts the whole input; returns the output length, or -1 when iconv refuses it.
  int Convert(const char* in, size_t in_len, char* out, size_t out_room) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t left = in_len, room = out_room;
    if (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0) return -1;
    return static_cast<int>(out_room - room);
  }
  // Converts as Convert does, then empties the converter of a character it held back for a
  // following byte to join (the Hebrew and Vietnamese code pages hold back a letter
  // that a combining mark may follow). `held`, when given, receives the output
  // length that was held back. Returns the whole output length, or -1.
  int ConvertFlushed(const char* in, size_t in_len, char* out, size_t out_room, int* held = nullptr) {
    const int converted = Convert(in, in_len, out, out_room);
    if (held != nullptr) *held = 0;
    if (converted < 0) return -1;
    char* dst = out + converted;
    size_t room = out_room - static_cast<size_t>(converted);
    if (iconv(cd_, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) return -1;
    const int flushed = static_cast<int>(out_room - room) - converted;
    if (held != nullptr) *held = flushed;
    return converted + flushed;
  }

 private:
  iconv_t cd_;
};

// One UTF-16LE unit from iconv output, or 0 when the output is not exactly one unit.
char16_t SingleUnit(const char* out, int len) {
  if (len != 2) return 0;
  return static_cast<char16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
}

// Whether iconv's UTF-16LE output is exactly one character: one unit, or a
// surrogate pair.
bool IsOneCharacter(const char* out, int len) {
  if (len == 2) return true;
  if (len != 4) return false;
  const auto unit = [out](int at) {
    return static_cast<char16_t>(static_cast<unsigned char>(out[at]) | static_cast<unsigned char>(out[at + 1]) << 8);
  };
  return unit(0) >= 0xD800 && unit(0) <= 0xDBFF && unit(2) >= 0xDC00 && unit(2) <= 0xDFFF;
}

std::unique_ptr<Cp932Tables> BuildTables() {
  auto t = std::make_unique<Cp932Tables>();
  t->single.fill(kUndefinedByteChar);
  for (auto& row : t->pair) row.fill(kUndefinedByteChar);
  t->encode.fill(kNoCode);
  Iconv dec("UTF-16LE", "CP932");
  Iconv enc("CP932", "UTF-16LE");
  char out[8];
  if (!dec.ok() || !enc.ok()) {
    // Without the converter only ASCII survives; everything else is substituted.
    for (int b = 0; b < 0x80; ++b) {
      t->single[b] = static_cast<char16_t>(b);
      t->encode[b] = static_cast<uint16_t>(b);
    }
    return t;
  }
  for (int b = 0; b < 256; ++b) {
    if (IsAnsiLeadByte(static_cast<unsigned char>(b))) continue;
    const char in = static_cast<char>(b);
    if (char16_t c = SingleUnit(out, dec.Convert(&in, 1, out, sizeof out)); c != 0 || b == 0) t->single[b] = c;
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsAnsiLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
      const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      if (char16_t c = SingleUnit(out, dec.Convert(in, 2, out, sizeof out)); c != 0) t->pair[LeadSlot(lead)][trail] = c;
    }
  }
  for (uint32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    const int len = enc.Convert(in, 2, out, sizeof out);
    if (len == 1) {
      t->encode[c] = static_cast<unsigned char>(out[0]);
    } else if (len == 2) {
      t->encode[c] = static_cast<uint16_t>(static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]));
    }
  }
  for (char16_t c = 0xC0; c <= 0x17F; ++c) {
    const char16_t fit = kLatinFit[c - 0xC0];
    if (t->encode[c] == kNoCode && fit != 0) t->encode[c] = fit;
  }
  for (const BestFit& f : kSignFit) {
    if (t->encode[f.from] == kNoCode) t->encode[f.from] = f.to;
  }
  return t;
}

const Cp932Tables& Tables() {
  static const std::unique_ptr<Cp932Tables> tables = BuildTables();
  return *tables;
}

// With composite checking, a base character followed by combining marks is first
// composed (e + U+0301 → é, か + U+3099 → が) so that the composed form is mapped.
const UNormalizer2* Composer() {
  static const UNormalizer2* nfc = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* n = unorm2_getNFCInstance(&status);
    return U_SUCCESS(status) ? n : nullptr;
  }();
  return nfc;
}

// Walks the text and hands each output code (one byte, or lead << 8 | trail) to emit,
// which returns false to stop.
template <typename Emit>
void EncodeCodes(std::u16string_view text, Emit&& emit) {
  const Cp932Tables& t = Tables();
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    if (c < 0x80 && (i + 1 == n || text[i + 1] < 0x300)) {
      if (!emit(t.encode[c])) return;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      // Nothing beyond the BMP is in CP932: a pair, or a lone half, is one default char.
      if (c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
      if (!emit(static_cast<uint16_t>(kDefaultChar))) return;
      continue;
    }
    while (i + 1 < n && text[i + 1] >= 0x300 && t.encode[text[i + 1]] == kNoCode &&
           u_getCombiningClass(text[i + 1]) != 0) {
      const UNormalizer2* nfc = Composer();
      const UChar32 composed = nfc != nullptr ? unorm2_composePair(nfc, c, text[i + 1]) : -1;
      if (composed < 0 || composed > 0xFFFF) break;
      c = static_cast<char16_t>(composed);
      ++i;
    }
    const uint16_t code = t.encode[c];
    if (!emit(code == kNoCode ? static_cast<uint16_t>(kDefaultChar) : code)) return;
  }
}

}  // namespace

bool IsAnsiLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

std::u16string DecodeAnsi(std::string_view bytes) {
  const Cp932Tables& t = Tables();
  std::u16string out(bytes.size(), u'\0');
  char16_t* dst = out.data();
  const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = src[i];
    if (!IsAnsiLeadByte(b)) {
      *dst++ = t.single[b];
      ++i;
    } else if (i + 1 < n && IsTrailByte(src[i + 1])) {
      *dst++ = t.pair[LeadSlot(b)][src[i + 1]];
      i += 2;
    } else {
      // A lead byte without a trail byte (at the end, or before a control or ASCII
      // punctuation byte) is undefined alone; the next byte is read on its own.
      *dst++ = kUndefinedByteChar;
      ++i;
    }
  }
  out.resize(static_cast<size_t>(dst - out.data()));
  return out;
}

std::string EncodeAnsi(std::u16string_view text) { return EncodeAnsiBounded(text, std::string::npos); }

std::string EncodeAnsiBounded(std::u16string_view text, size_t max_bytes) {
  std::string out;
  out.reserve(std::min(text.size() * 2, max_bytes));
  EncodeCodes(text, [&out, max_bytes](uint16_t code) {
    const size_t len = code > 0xFF ? 2 : 1;
    if (max_bytes - out.size() < len) return false;
    if (len == 2) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
    return true;
  });
  return out;
}

size_t AnsiLength(std::u16string_view text) {
  size_t len = 0;
  EncodeCodes(text, [&len](uint16_t code) {
    len += code > 0xFF ? 2 : 1;
    return true;
  });
  return len;
}

bool HasAnsiForm(char16_t c) {
  const Cp932Tables& t = Tables();
  const uint16_t code = t.encode[c];
  if (code == kNoCode) return false;
  if (code <= 0xFF) return t.single[code] == c;
  const auto lead = static_cast<unsigned char>(code >> 8);
  return IsAnsiLeadByte(lead) && t.pair[LeadSlot(lead)][code & 0xFF] == c;
}

namespace {

// The iconv name of a Windows code page.
std::string IconvName(int codePage) {
  switch (codePage) {
    case 65001: return "UTF-8";
    case 10000: return "MACINTOSH";
    case 1361: return "JOHAB";
    default: return "CP" + std::to_string(codePage);
  }
}

}  // namespace

bool IsCodePageSupported(int codePage) {
  if (codePage == 932) return true;
  if (codePage <= 0) return false;
  Iconv dec("UTF-16LE", IconvName(codePage).c_str());
  return dec.ok();
}

std::u16string DecodeCodePage(std::string_view bytes, int codePage, std::vector<std::size_t>* lengths) {
  if (lengths != nullptr) lengths->clear();
  std::u16string out;
  std::optional<Iconv> converter;
  if (codePage != 932 && codePage > 0) converter.emplace("UTF-16LE", IconvName(codePage).c_str());
  const bool ansi = !converter || !converter->ok();
  const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  char buffer[8];
  for (std::size_t i = 0; i < n;) {
    if (ansi) {
      // One character as DecodeAnsi reads it: a lead byte with its trail byte, or one byte.
      const std::size_t length =
          IsAnsiLeadByte(src[i]) && i + 1 < n && IsTrailByte(src[i + 1]) ? 2 : 1;
      out += DecodeAnsi(bytes.substr(i, length));
      if (lengths != nullptr) lengths->push_back(length);
      i += length;
      continue;
    }
    // The shortest run of bytes (at most four) the code page reads as one character.
    std::size_t length = 0;
    int produced = -1;
    int held = 0;
    for (std::size_t k = 1; k <= 4 && i + k <= n && produced < 0; ++k) {
      produced = converter->ConvertFlushed(bytes.data() + i, k, buffer, sizeof buffer, &held);
      if (produced == 2 || produced == 4) length = k;
      else produced = -1;
    }
    // A character the converter held back: the bytes after it join it as long as
    // the converter reads them all as one character (a letter and its combining
    // marks composed); the first byte that does not join starts the next character.
    while (produced > 0 && held > 0 && i + length < n) {
      char joined[sizeof buffer];
      int joinedHeld = 0;
      const int joinedLength =
          converter->ConvertFlushed(bytes.data() + i, length + 1, joined, sizeof joined, &joinedHeld);
      if (!IsOneCharacter(joined, joinedLength)) break;
      std::copy_n(joined, joinedLength, buffer);
      produced = joinedLength;
      held = joinedHeld;
      ++length;
    }
    if (produced < 0) {
      out.push_back(u'\uFFFD');
      if (lengths != nullptr) lengths->push_back(1);
      ++i;
      continue;
    }
    for (int u = 0; u < produced; u += 2) {
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[u]) |
                                          static_cast<unsigned char>(buffer[u + 1]) << 8));
      if (lengths != nullptr) lengths->push_back(u == 0 ? length : 0);
    }
    i += length;
  }
  return out;
}

std::u16string DecodeUtf8(std::string_view bytes) { return FromUtf8(bytes); }

std::string EncodeUtf8(std::u16string_view text) { return ToUtf8(text); }

}  // namespace qib
