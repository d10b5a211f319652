// The byte and UTF-16 line readers and the byte-order-mark test. Both readers
// run one loop over "units" (a byte, or a UTF-16LE pair of bytes) held in a large
// buffer; the chunked reading of the file is kept only in what it shows: the end
// of the file is seen where a chunk of kLineChunkUnits would have come up short.
#include "core/linereader.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/messages.h"
#include "platform/codepage.h"

namespace qib {

namespace {

constexpr size_t kReadBlockBytes = 64 * 1024;  // bytes taken from the file at a time

constexpr unsigned kLf = 0x0A;
constexpr unsigned kCr = 0x0D;
constexpr unsigned kTab = 0x09;
constexpr unsigned kFormFeed = 0x0C;
constexpr unsigned kFileSeparator = 0x1C;
constexpr unsigned kGroupSeparator = 0x1D;
constexpr unsigned kCtrlZ = 0x1A;
constexpr unsigned kBackslash = 0x5C;

}  // namespace

// The readers' view of the state; kept out of the public header. UnitBytes is 1
// for the byte reader and 2 for the UTF-16 reader.
template <int UnitBytes>
struct LineReaderAccess {
  LineReaderState& s;
  File& file;

  size_t HeldUnits() const { return s.Held(UnitBytes); }
  const uint8_t* At() const { return s.buffer_.data() + s.pos_; }
  unsigned Unit(size_t i) const {  // the i-th held unit from the first
    const uint8_t* p = At() + i * UnitBytes;
    if constexpr (UnitBytes == 1) {
      return p[0];
    } else {
      return static_cast<unsigned>(p[0] | (p[1] << 8));
    }
  }
  void Consume(size_t units) { s.pos_ += units * UnitBytes; }
  bool ShortRead() const { return s.ShortRead(UnitBytes); }
  void SetShortRead() { s.short_flag_ = true; }
  // True the first time the final empty line is due, false afterwards.
  bool TakeFinalEmptyLine() {
    if (s.end_returned_) return false;
    s.end_returned_ = true;
    return true;
  }

  // Moves what is held to the front and reads more of the file behind it.
  // Returns false when nothing more came (end of file or a failed read).
  bool Refill() {
    if (s.eof_) return false;
    size_t held = s.end_ - s.pos_;
    if (s.pos_ > 0) {
      std::memmove(s.buffer_.data(), s.buffer_.data() + s.pos_, held);
      s.pos_ = 0;
      s.end_ = held;
    }
    size_t want = s.buffer_.size() - s.end_;
    int64_t n = file.Read(s.buffer_.data() + s.end_, want);
    if (n <= 0) {
      s.eof_ = true;
      return false;
    }
    if (static_cast<size_t>(n) < want) s.eof_ = true;
    s.end_ += static_cast<size_t>(n);
    s.total_ += static_cast<uint64_t>(n);
    return HeldUnits() > 0 || Refill();
  }
  // Makes at least `units` units available when the file still has them.
  bool Ensure(size_t units) {
    while (HeldUnits() < units) {
      if (!Refill()) return false;
    }
    return true;
  }
};

LineReaderState::LineReaderState() : buffer_(kReadBlockBytes) {}

void LineReaderState::Reset() {
  pos_ = end_ = 0;
  total_ = 0;
  eof_ = short_flag_ = end_returned_ = false;
}

bool LineReaderState::ShortRead(int unit_bytes) const {
  if (short_flag_) return true;
  // The last chunk held at least one unit but not a whole chunk.
  uint64_t chunk = static_cast<uint64_t>(kLineChunkUnits) * static_cast<uint64_t>(unit_bytes);
  return eof_ && total_ % chunk >= static_cast<uint64_t>(unit_bytes);
}

void ResetLineReader(LineReaderState& state) { state.Reset(); }

namespace {

// Stores units into the caller's buffer while the line and its terminator fit;
// once something does not fit, the rest of the line is dropped.
template <typename Out>
struct LineSink {
  Out* out;
  int room;
  int length = 0;
  bool cut = false;

  void Put(unsigned a) {
    if (!cut && length + 1 <= room - 1) {
      out[length++] = static_cast<Out>(a);
    } else {
      cut = true;
    }
  }
  void Put(unsigned a, unsigned b) {
    if (!cut && length + 2 <= room - 1) {
      out[length++] = static_cast<Out>(a);
      out[length++] = static_cast<Out>(b);
    } else {
      cut = true;
    }
  }
  // Copies a run of n plain units starting at `from`; what does not fit cuts the line.
  template <int UnitBytes>
  void PutRun(const uint8_t* from, size_t n) {
    if (cut) return;
    size_t fit = static_cast<size_t>(room - 1 - length);
    if (n > fit) {
      n = fit;
      cut = true;
    }
    Out* to = out + length;
    if constexpr (UnitBytes == 1 && sizeof(Out) == 1) {
      std::memcpy(to, from, n);
    } else if constexpr (UnitBytes == 1) {
      for (size_t i = 0; i < n; ++i) to[i] = static_cast<Out>(from[i]);
    } else {
      for (size_t i = 0; i < n; ++i) to[i] = static_cast<Out>(from[2 * i] | (from[2 * i + 1] << 8));
    }
    length += static_cast<int>(n);
  }
  int Finish(int result) {
    out[length] = 0;
    return result;
  }
};

struct ReaderRules {
  bool escapes;    // backslash escapes apply
  bool pairing;    // CP932 double-byte pairs stay whole
  bool keep_tab;   // "\t" stays as its two characters
};

bool IsHighSurrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Byte classes for the fast path of the byte reader.
constexpr uint8_t kClassControl = 1;
constexpr uint8_t kClassBackslash = 2;
constexpr uint8_t kClassLead = 4;

struct ByteClasses {
  uint8_t of[256];
  ByteClasses() {
    for (unsigned b = 0; b < 256; ++b) {
      uint8_t c = 0;
      if (b < 0x20 || b == 0x7F) c |= kClassControl;
      if (b == kBackslash) c |= kClassBackslash;
      if (IsAnsiLeadByte(static_cast<unsigned char>(b))) c |= kClassLead;
      of[b] = c;
    }
  }
};

const ByteClasses& Classes() {
  static const ByteClasses classes;
  return classes;
}

template <int UnitBytes>
bool IsControl(unsigned u) {
  return u < 0x20 || u == 0x7F || (UnitBytes == 2 && u >= 0x80 && u <= 0x9F);
}

// True for a unit that an escape never takes: it is read on its own after the backslash.
template <int UnitBytes>
bool EndsEscape(unsigned u, const ReaderRules& r) {
  return IsControl<UnitBytes>(u) || (r.pairing && IsAnsiLeadByte(static_cast<unsigned char>(u)));
}

// The count of leading bytes of p[0..n) that need no attention: no control
// byte, no backslash when escapes apply, no lead byte when pairs are kept.
// Sixteen bytes (eight without SSE2) are tested at a time for a byte that might
// be special; the byte table then decides from the first such byte on.
size_t PlainByteRun(const uint8_t* p, size_t n, const ReaderRules& rules) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i controls = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i backslash = _mm_set1_epi8(static_cast<char>(kBackslash));
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, controls), x), _mm_cmpeq_epi8(x, del));
    if (rules.escapes) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, backslash));
    const unsigned exact = static_cast<unsigned>(_mm_movemask_epi8(hit));
    // Lead bytes are among the high ones, which the table sorts out.
    const unsigned high = rules.pairing ? static_cast<unsigned>(_mm_movemask_epi8(x)) : 0;
    if ((exact | high) != 0) {
      const unsigned first = static_cast<unsigned>(__builtin_ctz(exact | high));
      i += first;
      if (exact & (1u << first)) return i;
      break;
    }
  }
#else
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    uint64_t hit = (x - kOnes * 0x20) & ~x & kHigh;  // a byte below 0x20
    const uint64_t del = x ^ (kOnes * 0x7F);
    hit |= (del - kOnes) & ~del & kHigh;  // 0x7F
    if (rules.escapes) {
      const uint64_t bs = x ^ (kOnes * kBackslash);
      hit |= (bs - kOnes) & ~bs & kHigh;
    }
    if (rules.pairing) hit |= x & kHigh;  // lead bytes are among the high ones
    if (hit) break;
  }
#endif
  const uint8_t* classes = Classes().of;
  const uint8_t special = static_cast<uint8_t>(kClassControl | (rules.escapes ? kClassBackslash : 0) |
                                               (rules.pairing ? kClassLead : 0));
  while (i < n && (classes[p[i]] & special) == 0) ++i;
  return i;
}

// The same over UTF-16LE units: no control, no backslash when escapes apply,
// no high surrogate (a pair is never split at the cut).
size_t PlainWideRun(const uint8_t* p, size_t n, const ReaderRules& rules) {
  size_t i = 0;
  for (; i < n; ++i) {
    const unsigned u = static_cast<unsigned>(p[2 * i] | (p[2 * i + 1] << 8));
    if (u < 0x80) {
      if (u < 0x20 || u == 0x7F || (rules.escapes && u == kBackslash)) break;
    } else if (u < 0xA0 || IsHighSurrogate(u)) {
      break;
    }
  }
  return i;
}

template <int UnitBytes, typename Out>
int ReadLine(LineReaderAccess<UnitBytes> in, Out* buffer, int room, const ReaderRules& rules) {
  if (!buffer || room < 1) return kLineEndOfText;
  LineSink<Out> line{buffer, room};
  if (in.HeldUnits() == 0) {
    if (in.ShortRead()) return line.Finish(in.TakeFinalEmptyLine() ? 0 : kLineEndOfText);
    if (!in.Refill()) {
      in.SetShortRead();
      return line.Finish(0);
    }
  }
  bool cr_seen = false;
  for (;;) {
    if (in.HeldUnits() == 0) {
      // The held units ran out before the line ended.
      if (in.ShortRead()) return line.Finish(line.length);
      if (!in.Refill()) {
        if (line.length == 0) in.SetShortRead();
        return line.Finish(line.length);
      }
    }
    if (!cr_seen) {
      // Units that need no attention are stored as they come.
      const size_t held = in.HeldUnits();
      const size_t n =
          UnitBytes == 1 ? PlainByteRun(in.At(), held, rules) : PlainWideRun(in.At(), held, rules);
      if (n > 0) {
        line.template PutRun<UnitBytes>(in.At(), n);
        in.Consume(n);
        continue;
      }
    }
    unsigned u = in.Unit(0);
    if (cr_seen) {
      // CR alone ends the line, and what follows it starts the next one.
      if (u == kLf) in.Consume(1);
      return line.Finish(line.length);
    }
    if (IsControl<UnitBytes>(u)) {
      switch (u) {
        case kLf:
          in.Consume(1);
          return line.Finish(line.length);
        case kCtrlZ:
          in.Consume(1);
          return line.Finish(line.length == 0 ? kLineEndOfText : line.length);
        case kCr:
          in.Consume(1);
          cr_seen = true;
          continue;
        case kTab:
          line.Put(u);
          in.Consume(1);
          continue;
        case kFormFeed:
          in.Consume(1);
          continue;
        case kFileSeparator:
        case kGroupSeparator:
          if (UnitBytes == 1) {
            in.Consume(1);
            continue;
          }
          [[fallthrough]];
        default:
          // Left held: the caller stops reading this file.
          return line.Finish(kLineBadControl);
      }
    }
    if (rules.pairing && IsAnsiLeadByte(static_cast<unsigned char>(u))) {
      // A trail byte is never read on its own, also across a block boundary.
      if (!in.Ensure(2)) {
        in.Consume(1);  // a lead byte at the end of the file
        continue;
      }
      unsigned trail = in.Unit(1);
      if (trail < 0x40) {
        in.Consume(1);  // malformed: the lead byte goes, the next byte is read as itself
        continue;
      }
      line.Put(u, trail);
      in.Consume(2);
      continue;
    }
    if (UnitBytes == 2 && IsHighSurrogate(u) && in.Ensure(2) && IsLowSurrogate(in.Unit(1))) {
      line.Put(u, in.Unit(1));
      in.Consume(2);
      continue;
    }
    if (rules.escapes && u == kBackslash) {
      if (!in.Ensure(2)) {
        line.Put(u);  // a backslash at the very end stays
        in.Consume(1);
        continue;
      }
      unsigned next = in.Unit(1);
      if (next == u'n') {
        line.Put(kCr, kLf);
      } else if (next == u't') {
        if (rules.keep_tab) {
          line.Put(kBackslash, next);
        } else {
          line.Put(kTab);
        }
      } else if (next == kBackslash) {
        line.Put(kBackslash);
      } else if (EndsEscape<UnitBytes>(next, rules)) {
        // A line end or a double-byte character after a backslash is not
        // swallowed by it: the backslash stands alone.
        line.Put(kBackslash);
        in.Consume(1);
        continue;
      } else {
        line.Put(kBackslash, next);
      }
      in.Consume(2);
      continue;
    }
    line.Put(u);
    in.Consume(1);
  }
}

}  // namespace

void Utf8TextScan::Feed(const unsigned char* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    if (due_ == 0) {
      // Runs of ASCII are skipped eight bytes at a time.
      while (i + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL) break;
        i += 8;
      }
      if (i >= n) break;
      const unsigned char b = p[i++];
      if (b < 0x80) continue;
      low_ = 0x80;
      high_ = 0xBF;
      if (b >= 0xC2 && b <= 0xDF) {
        due_ = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        due_ = 2;
        if (b == 0xE0) low_ = 0xA0;   // no overlong form
        if (b == 0xED) high_ = 0x9F;  // no surrogate
      } else if (b >= 0xF0 && b <= 0xF4) {
        due_ = 3;
        if (b == 0xF0) low_ = 0x90;   // no overlong form
        if (b == 0xF4) high_ = 0x8F;  // nothing above U+10FFFF
      } else {
        ++stray_;  // a continuation byte on its own, C0, C1 or F5-FF
        continue;
      }
      taken_ = 1;
      continue;
    }
    const unsigned char b = p[i];
    if (b < low_ || b > high_) {
      // The sequence is broken off: its bytes so far are stray, and this byte
      // is looked at again as the start of what follows.
      stray_ += static_cast<uint64_t>(taken_);
      due_ = 0;
      taken_ = 0;
      continue;
    }
    ++i;
    low_ = 0x80;
    high_ = 0xBF;
    ++taken_;
    if (--due_ == 0) {
      ++sequences_;
      taken_ = 0;
    }
  }
}

bool Utf8TextScan::IsUtf8Text() const {
  return sequences_ > 0 && sequences_ >= kUtf8SequencesPerStrayByte * StrayBytes();
}

bool HasUtf8ByteOrderMark(std::string_view bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
         static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF;
}

bool HasUtf16ByteOrderMark(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xFE;
}

bool IsUtf8Text(std::string_view bytes) {
  if (HasUtf8ByteOrderMark(bytes)) return true;
  Utf8TextScan scan;
  scan.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return scan.IsUtf8Text();
}

namespace {

// Reads the whole file from its start through Utf8TextScan; false when a read fails.
bool FileIsUtf8Text(File& file, const uint8_t* head, size_t headBytes) {
  Utf8TextScan scan;
  scan.Feed(head, headBytes);
  std::vector<uint8_t> block(kReadBlockBytes);
  for (;;) {
    const int64_t n = file.Read(block.data(), block.size());
    if (n < 0) return false;
    if (n == 0) break;
    scan.Feed(block.data(), static_cast<size_t>(n));
  }
  return scan.IsUtf8Text();
}

}  // namespace

int CheckTextFileEncoding(WindowHandle owner, File& file, bool unicode_required, TextEncoding& encoding) {
  uint8_t mark[3] = {0, 0, 0};
  if (file.Read(mark, 2) != 2) return kEncodingUnreadable;
  if (mark[0] == 0xFF && mark[1] == 0xFE) {
    encoding.code = kTextEncodingUtf16;
    encoding.ascii = false;
    return kEncodingOk;
  }
  if (unicode_required) {
    ShowMessage(owner, kMsgNotUnicodeText, kMsgKindOk, 0);
    return kEncodingNotUnicode;
  }
  if (mark[0] == 0xEF && mark[1] == 0xBB) {
    if (file.Read(mark + 2, 1) != 1 || mark[2] != 0xBF) return kEncodingUnreadable;
    encoding.code = kTextEncodingUtf8;
    encoding.ascii = false;
    return kEncodingOk;
  }
  // UTF-16 chosen for a file without its mark: the Shift-JIS reading.
  if (encoding.code == kTextEncodingUtf16) encoding = TextEncoding{};
  // Shift-JIS or ASCII chosen for a file that is UTF-8 text: read as UTF-8.
  if (encoding.code == kTextEncodingAnsi && FileIsUtf8Text(file, mark, 2)) {
    encoding = TextEncoding{kTextEncodingUtf8, false};
  }
  if (file.Seek(0, SEEK_SET) != 0) return kEncodingRewindFailed;
  return kEncodingOk;
}

int ReadTextLineAnsi(LineReaderState& state, File& file, char* buffer, int room, int escape_mode,
                     const TextEncoding& encoding) {
  bool utf8 = encoding.code == kTextEncodingUtf8;
  ReaderRules rules{!utf8 && escape_mode != kEscapesKeepAll, !utf8 && !encoding.ascii, escape_mode == kEscapesKeepTab};
  return ReadLine(LineReaderAccess<1>{state, file}, buffer, room, rules);
}

int ReadTextLineUtf16(LineReaderState& state, File& file, char16_t* buffer, int room, int escape_mode) {
  ReaderRules rules{escape_mode != kEscapesKeepAll, false, escape_mode == kEscapesKeepTab};
  return ReadLine(LineReaderAccess<2>{state, file}, buffer, room, rules);
}

int WidenAscii(std::string_view bytes, std::u16string& output) {
  output.resize(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) output[i] = static_cast<unsigned char>(bytes[i]);
  return static_cast<int>(output.size());
}

}  // namespace qib
