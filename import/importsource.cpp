// Line reading for the import: the clipboard line reader and the file readers.
#include "import/importsource.h"

#include <algorithm>

#include "platform/codepage.h"

namespace qib {

// Runs of ordinary characters are appended in bulk and only CR, LF and backslashes are handled one
// at a time. For example, with keepEscapes false the text a\tb CR LF c gives "a", tab, "b" (3),
// then "c" (1), then one empty line (0), then kImportLineEnd.
int ReadEscapedLine(ImportSource& source, std::u16string& line, int bound, bool keepEscapes) {
  line.clear();
  const std::u16string& text = source.clipboard;
  size_t& pos = source.position;
  if (pos >= text.size()) {
    if (source.endLineGiven) return kImportLineEnd;
    source.endLineGiven = true;
    return 0;
  }
  // A bound of 1 or less leaves no room. put then drops every character, but pos still advances,
  // so the rest of an overlong line is consumed up to its terminator.
  const size_t room = bound > 1 ? static_cast<size_t>(bound - 1) : 0;
  auto put = [&](char16_t c) {
    if (line.size() < room) line.push_back(c);
  };
  const char16_t* p = text.data();
  const size_t size = text.size();
  while (pos < size) {
    // A run that needs no attention goes in at once, as far as it fits.
    size_t run = pos;
    while (run < size && p[run] != u'\r' && p[run] != u'\n' && (keepEscapes || p[run] != u'\\')) ++run;
    if (run > pos) {
      // The inner min keeps the subtraction from wrapping when the line is already full, so the
      // run is cut to the room left but pos still moves past all of it.
      line.append(p + pos, std::min(run - pos, room - std::min(room, line.size())));
      pos = run;
      continue;
    }
    char16_t c = p[pos];
    // CR LF counts as one terminator, and a lone CR also ends the line.
    if (c == u'\r') {
      ++pos;
      if (pos < size && p[pos] == u'\n') ++pos;
      return static_cast<int>(line.size());
    }
    if (c == u'\n') {
      ++pos;
      return static_cast<int>(line.size());
    }
    // A backslash at the very end, or one before another letter, falls through to put and stays.
    // With "\n", the CR may fit while the LF is dropped when only one place is left.
    if (c == u'\\' && !keepEscapes && pos + 1 < size) {
      char16_t next = p[pos + 1];
      if (next == u'n') {
        put(u'\r');
        put(u'\n');
        pos += 2;
        continue;
      }
      if (next == u't') {
        put(u'\t');
        pos += 2;
        continue;
      }
      if (next == u'\\') {
        put(u'\\');
        pos += 2;
        continue;
      }
    }
    put(c);
    ++pos;
  }
  return static_cast<int>(line.size());
}

namespace {

// A byte line as UTF-16 into the source's wide buffer, cut to the line bound.
// Plain ASCII reads the same in every encoding: widened at once.
size_t DecodeByteLine(ImportSource& source, size_t n) {
  // Every byte of the line, including those past the cut, is ORed into high. A non-ASCII byte
  // beyond the bound still sends the whole line through the decoder instead of leaving a
  // half-widened result.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(source.bytes.data());
  const size_t length = std::min(n, static_cast<size_t>(kImportLineBound - 1));
  char16_t* wide = source.wide.data();
  unsigned char high = 0;
  for (size_t i = 0; i < length; ++i) {
    wide[i] = bytes[i];
    high |= bytes[i];
  }
  for (size_t i = length; i < n; ++i) high |= bytes[i];
  // The widened copy stands only for pure ASCII or an encoding marked ascii. For example, 20000
  // ASCII bytes give 16383 characters.
  if (high < 0x80 || source.encoding.ascii) return length;
  std::string_view text(source.bytes.data(), n);
  const std::u16string decoded = source.encoding.code == kTextEncodingUtf8 ? DecodeUtf8(text) : DecodeAnsi(text);
  const size_t cut = std::min(decoded.size(), static_cast<size_t>(kImportLineBound - 1));
  std::copy_n(decoded.data(), cut, wide);
  return cut;
}

}  // namespace

// The returned length is that of the decoded text, not of the bytes read. For example, six UTF-8
// bytes holding two three-byte characters give n 6 but a result of 2.
int ReadImportLine(ImportSource& source, std::u16string_view& line, int escapeMode) {
  line = {};
  if (source.kind == kSourceClipboard) {
    int n = ReadEscapedLine(source, source.clipboardLine, kImportLineBound, escapeMode != kEscapesDecoded);
    line = source.clipboardLine;
    return n;
  }
  // A file source that is not open reads as having no more lines.
  if (!source.file.IsOpen()) return kImportLineEnd;
  int n;
  if (source.encoding.code == kTextEncodingUtf16) {
    n = ReadTextLineUtf16(source.reader, source.file, source.wide.data(), kImportLineBound, escapeMode);
    if (n > 0) line = std::u16string_view(source.wide.data(), static_cast<size_t>(n));
  } else {
    n = ReadTextLineAnsi(source.reader, source.file, source.bytes.data(), kByteLineRoom, escapeMode,
                         source.encoding);
    if (n > 0) line = std::u16string_view(source.wide.data(), DecodeByteLine(source, static_cast<size_t>(n)));
  }
  // Only kLineBadControl is told apart. Every other negative reader result is reported as the end.
  if (n == kLineBadControl) return kImportLineNotText;
  if (n < 0) return kImportLineEnd;
  return static_cast<int>(line.size());
}

// The view is copied out, so this line stays valid after the next read, unlike the view overload.
int ReadImportLine(ImportSource& source, std::u16string& line, int escapeMode) {
  std::u16string_view view;
  int n = ReadImportLine(source, view, escapeMode);
  line.assign(view);
  return n;
}

}  // namespace qib
