// Line reading for the import: the clipboard line reader and the file readers.
#include "import/importsource.h"

#include "platform/codepage.h"

namespace qib {

int ReadEscapedLine(ImportSource& source, std::u16string& line, int bound, bool keepEscapes) {
  line.clear();
  const std::u16string& text = source.clipboard;
  size_t& pos = source.position;
  if (pos >= text.size()) {
    if (source.endLineGiven) return kImportLineEnd;
    source.endLineGiven = true;
    return 0;
  }
  const size_t room = bound > 1 ? static_cast<size_t>(bound - 1) : 0;
  auto put = [&](char16_t c) {
    if (line.size() < room) line.push_back(c);
  };
  while (pos < text.size()) {
    char16_t c = text[pos];
    if (c == u'\r') {
      ++pos;
      if (pos < text.size() && text[pos] == u'\n') ++pos;
      return static_cast<int>(line.size());
    }
    if (c == u'\n') {
      ++pos;
      return static_cast<int>(line.size());
    }
    if (c == u'\\' && !keepEscapes && pos + 1 < text.size()) {
      char16_t next = text[pos + 1];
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

int ReadImportLine(ImportSource& source, std::u16string& line, int escapeMode) {
  if (source.kind == kSourceClipboard) {
    return ReadEscapedLine(source, line, kImportLineBound, escapeMode != kEscapesDecoded);
  }
  line.clear();
  if (!source.file.IsOpen()) return kImportLineEnd;
  int n;
  if (source.encoding.code == kTextEncodingUtf16) {
    n = ReadTextLineUtf16(source.reader, source.file, source.wide.data(), kImportLineBound, escapeMode);
    if (n > 0) line.assign(source.wide.data(), static_cast<size_t>(n));
  } else {
    n = ReadTextLineAnsi(source.reader, source.file, source.bytes.data(), kByteLineRoom, escapeMode,
                         source.encoding);
    if (n > 0) {
      std::string_view bytes(source.bytes.data(), static_cast<size_t>(n));
      bool ascii = true;
      for (char b : bytes) ascii = ascii && static_cast<unsigned char>(b) < 0x80;
      // Plain ASCII reads the same in every encoding: widened at once.
      if (ascii || source.encoding.ascii) WidenAscii(bytes, line);
      else if (source.encoding.code == kTextEncodingUtf8) line = DecodeUtf8(bytes);
      else line = DecodeAnsi(bytes);
      if (line.size() > kImportLineBound - 1) line.resize(kImportLineBound - 1);
    }
  }
  if (n == kLineBadControl) return kImportLineNotText;
  if (n < 0) return kImportLineEnd;
  return static_cast<int>(line.size());
}

}  // namespace qib
