// The text-line readers: the byte reader for Shift-JIS (the ANSI code page),
// ASCII and UTF-8 files, the UTF-16 reader, the byte-order-mark test that picks
// between them, and TextEncoding, the encoding of the text file in hand.
//
// A reader works on one open file at a time through a LineReaderState, reset
// before each file. Lines end at CR LF, CR alone or LF alone (and at Ctrl-Z); a
// backslash escape turns "\n" into CR LF, "\t" into a tab (or leaves the two
// characters with the keep-tab mode) and "\\" into one backslash; the keep-all mode
// leaves every escape as it stands, for readers that split a line first and decode
// its pieces after. A line longer than the room is cut there and its rest skipped.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/messagebox.h"  // WindowHandle

namespace qib {

// ---- TextEncoding ----
constexpr int kTextEncodingAnsi = 0;   // the ANSI code page (CP932, "Shift-JIS")
constexpr int kTextEncodingUtf16 = 2;  // UTF-16LE; the UTF-16 reader
constexpr int kTextEncodingUtf8 = 4;   // UTF-8 bytes; the byte reader stores every byte as it is

// The encoding of the text file in hand, set by the text file dialogs and by
// CheckTextFileEncoding. The ASCII flag (with code 0) means bytes are widened one
// to one (WidenAscii) and never paired as double-byte characters.
struct TextEncoding {
  int code = kTextEncodingAnsi;  // kTextEncodingAnsi, kTextEncodingUtf16 or kTextEncodingUtf8
  bool ascii = false;            // ASCII chosen (code 0)
};

// ---- Results ----
constexpr int kLineEndOfText = -1;   // no more lines (after the final empty line, or at Ctrl-Z)
constexpr int kLineBadControl = -2;  // a control character that a text file does not hold

constexpr int kEncodingOk = 0;            // mark handled (or none); read on
constexpr int kEncodingUnreadable = -1;   // fewer than 2 bytes, or a broken UTF-8 mark
constexpr int kEncodingNotUnicode = -3;   // Unicode was required and the file has no FF FE mark
constexpr int kEncodingRewindFailed = -4; // no mark, and the file could not be rewound

// Escape modes of the line readers (a bool true is the keep-tab mode).
constexpr int kEscapesDecoded = 0;  // "\n", "\t" and "\\" decoded
constexpr int kEscapesKeepTab = 1;  // as 0, but "\t" stays as its two characters
constexpr int kEscapesKeepAll = 2;  // every backslash stays as it is

// Bytes (byte reader) or UTF-16 units (UTF-16 reader) in one chunk of the file.
constexpr int kLineChunkUnits = 256;

// The state of the line reader on one file. Reading goes as if the file came in
// chunks of kLineChunkUnits (a chunk shorter than that marks the end of the
// file, so a file whose length is a whole number of chunks gives one more empty
// line before the end), but the file itself is read in large blocks.
class LineReaderState {
 public:
  LineReaderState();
  // Forgets everything held; call before reading a new file.
  void Reset();

  // Units (bytes for the byte reader) held and not yet consumed.
  size_t Held(int unit_bytes) const { return (end_ - pos_) / static_cast<size_t>(unit_bytes); }
  // True once the last chunk of the file has been read.
  bool ShortRead(int unit_bytes) const;
  // True once the final empty line was given (later calls give kLineEndOfText).
  bool EndReturned() const { return end_returned_; }

 private:
  template <int UnitBytes>
  friend struct LineReaderAccess;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;       // first held byte
  size_t end_ = 0;       // one past the last held byte
  uint64_t total_ = 0;   // bytes the reader took from the file
  bool eof_ = false;     // the file gave less than asked: nothing more to read
  bool short_flag_ = false;
  bool end_returned_ = false;
};

// Clears what the reader holds and both flags.
void ResetLineReader(LineReaderState& state);

// Well-formed multi-byte sequences a text needs per stray byte to read as UTF-8.
constexpr uint64_t kUtf8SequencesPerStrayByte = 8;

// Tells whether bytes read as UTF-8 text, in one linear pass without allocation
// over bytes given in one or more pieces. It counts the well-formed multi-byte
// sequences and the stray bytes: every byte that is in no well-formed sequence
// (a continuation byte on its own; C0, C1, F5-FF; the bytes of a sequence that
// a byte not fitting it breaks off, or that the end cuts off; so overlong forms,
// surrogates and code points above U+10FFFF too). ASCII counts as neither.
//
// The rule: the bytes are UTF-8 text when they hold at least one well-formed
// multi-byte sequence and at least kUtf8SequencesPerStrayByte of them for each
// stray byte. Without stray bytes one sequence is enough; a UTF-8 file into
// which a byte of another encoding was pasted still reads as UTF-8 when its
// multi-byte characters far outnumber such bytes (a reader then shows each stray
// byte as U+FFFD, or copies it through). Shift-JIS text stays far below the
// ratio: its lead bytes 81-9F are UTF-8 continuation bytes, so nearly every
// double-byte character leaves stray bytes, and the half-width katakana (A1-DF)
// and level-2 kanji (lead E0-EA) that happen to form sequences come with stray
// bytes around them. Windows-1251 and Latin-1 letters mostly stand alone, each
// a stray byte.
class Utf8TextScan {
 public:
  void Feed(const unsigned char* bytes, size_t n);
  // After the last piece: the rule above (a sequence cut off by the end is stray).
  bool IsUtf8Text() const;
  uint64_t Sequences() const { return sequences_; }
  uint64_t StrayBytes() const { return stray_ + static_cast<uint64_t>(taken_); }

 private:
  int due_ = 0;                 // continuation bytes still due
  int taken_ = 0;               // bytes of the sequence in hand so far
  unsigned char low_ = 0x80;    // bounds of the next continuation byte
  unsigned char high_ = 0xBF;
  uint64_t sequences_ = 0;
  uint64_t stray_ = 0;
};

// True when bytes start with the UTF-8 byte-order mark EF BB BF.
bool HasUtf8ByteOrderMark(std::string_view bytes);
// True when bytes start with the UTF-16 (little-endian) byte-order mark FF FE.
bool HasUtf16ByteOrderMark(std::string_view bytes);
// A text in hand is UTF-8 when it starts with the UTF-8 byte-order mark, or when
// Utf8TextScan finds it UTF-8 text.
bool IsUtf8Text(std::string_view bytes);

// Tests the byte-order mark at the start of an open file:
// FF FE -> encoding UTF-16, reading goes on after the mark;
// no FF FE while Unicode is required -> message 193 (kMsgNotUnicodeText of core/messageids.h) and kEncodingNotUnicode;
// EF BB BF -> encoding UTF-8, reading goes on after the mark; EF BB and anything
// else -> kEncodingUnreadable; no mark -> a UTF-16 choice falls back to ANSI, the
// file is rewound (kEncodingRewindFailed when that fails). Fewer than 2 bytes ->
// kEncodingUnreadable. Without a mark, a file whose bytes are UTF-8 text
// (Utf8TextScan) is read as UTF-8 under the Shift-JIS, ASCII and UTF-16 choices
// alike; any other file keeps the Shift-JIS or ASCII reading. `encoding` is the
// file's own, so callers give a copy of the user's choice.
int CheckTextFileEncoding(WindowHandle owner, File& file, bool unicode_required, TextEncoding& encoding);

// Reads the next line of bytes into buffer (room bytes with the terminator; at
// most room - 1 stored). Returns the length stored, 0 for an empty line (also the
// one empty line at the end of the text), kLineEndOfText, or kLineBadControl for
// a control character other than TAB, LF, CR, FF, FS, GS and Ctrl-Z (FF, FS and
// GS are dropped). With encoding code 0 and no ASCII flag, double-byte characters
// stay whole (a pair that does not fit is dropped with the rest of the line, a
// lead byte before a byte below 0x40 or at the end of the file is dropped); with
// UTF-8 every byte is stored as it is and there are no escapes. A null buffer or
// room below 1 gives kLineEndOfText.
int ReadTextLineAnsi(LineReaderState& state, File& file, char* buffer, int room, int escape_mode,
                     const TextEncoding& encoding);
// The same over UTF-16LE units (room in units). Controls are U+0000-U+001F and
// U+007F-U+009F; only FF is dropped, so FS and GS give kLineBadControl; escapes
// always apply; a surrogate pair is never split at the cut. An odd last byte of
// the file is ignored.
int ReadTextLineUtf16(LineReaderState& state, File& file, char16_t* buffer, int room, int escape_mode);

// Every byte becomes the character with the same code. Returns the length.
int WidenAscii(std::string_view bytes, std::u16string& output);

}  // namespace qib
