// The source an import reads from: a text file (read by the line readers in its
// encoding) or a copy of the clipboard's text (read by the clipboard line reader).
// Both give whole lines of UTF-16 text to the readers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/linereader.h"
#include "platform/file.h"

namespace qib {

constexpr int kSourceFile = 1;       // a text file
constexpr int kSourceClipboard = 2;  // the clipboard copy
constexpr int kImportLineBound = 16384;  // characters of one line, terminator included
constexpr int kByteLineRoom = 32768;     // bytes of an undecoded line

// Results of ReadImportLine besides a length.
constexpr int kImportLineEnd = -1;      // no more lines
constexpr int kImportLineNotText = -2;  // a control character a text file does not hold

struct ImportSource {
  int kind = kSourceFile;
  // File source.
  File file;
  LineReaderState reader;
  TextEncoding encoding;
  std::vector<char> bytes = std::vector<char>(kByteLineRoom);
  std::vector<char16_t> wide = std::vector<char16_t>(kImportLineBound);
  // Clipboard source: the text, the read position, the state of the end.
  std::u16string clipboard;
  std::u16string clipboardLine;  // the clipboard line in hand
  size_t position = 0;
  bool endLineGiven = false;

  // Back to the start of the text (the file is rewound only by reopening it).
  void RestartClipboard() {
    position = 0;
    endLineGiven = false;
  }
};

// The clipboard line reader over source.clipboard: a line ends at CR LF, CR or LF;
// "\n" gives CR LF, "\t" a tab and "\\" one backslash, a backslash before any
// other character stays with it; with keepEscapes every escape stays as it
// stands. A line longer than bound - 1 is cut there and its rest skipped. After
// the last line one empty line is given once, then -1.
int ReadEscapedLine(ImportSource& source, std::u16string& line, int bound, bool keepEscapes);

// One line of either source, at most kImportLineBound - 1 characters: the length,
// kImportLineEnd or kImportLineNotText. escapeMode is a line-reader mode
// (kEscapesDecoded, kEscapesKeepTab, kEscapesKeepAll); the clipboard keeps every
// escape for kEscapesKeepAll and kEscapesKeepTab alike. Byte lines are decoded
// as the encoding says: ASCII widened, UTF-8, else the ANSI code page.
int ReadImportLine(ImportSource& source, std::u16string& line, int escapeMode);
// The same as a view into the source's own line buffer, valid until the next read.
int ReadImportLine(ImportSource& source, std::u16string_view& line, int escapeMode);

}  // namespace qib
