// The character table: the user's file Qib.tbl in the settings folder, read into
// pages of characters to insert. The file is UTF-16LE text after the byte-order
// mark FF FE; only the first 512 bytes after the mark are read. Each line is one
// page (CR LF, CR or LF ends a line and is never a choice), each character of a
// line one choice (a surrogate pair is one character; one cut by the 512-byte
// limit, or a lone surrogate, is dropped); empty lines are skipped; at most 6 pages.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qib {

constexpr int kCharTablePages = 6;       // pages taken at most
constexpr int kCharTableBytes = 512;     // bytes read after the byte-order mark
inline constexpr char16_t kCharTableFileName[] = u"Qib.tbl";

// Results of ReadCharTable.
constexpr int kCharTableMissing = -1;    // the file cannot be opened (message 194)
constexpr int kCharTableNotUnicode = -2; // no UTF-16 byte-order mark (message 193)

// The table as read, and what the dialog keeps for the run.
struct CharTable {
  std::vector<std::vector<std::u16string>> pages;  // each choice one unit or a pair
  int pageCount = -1;                                // negative until a read found pages
  int currentPage = 0;
  std::array<int, kCharTablePages> selected{};       // last selected index per page
};

// The table's path in a settings folder.
std::u16string CharTablePath(std::u16string_view settingsFolder);
// Splits the bytes after the byte-order mark (at most 512 are used; an odd last
// byte is ignored) into pages. Returns the page count.
int SplitCharTablePages(std::span<const uint8_t> bytes, std::vector<std::vector<std::u16string>>& pages);
// Reads the table file when it has not been read successfully yet: the page count
// (0 for a table without characters, which is read again next time),
// kCharTableMissing or kCharTableNotUnicode. A table already read is kept: its
// page count is returned without touching the file.
int ReadCharTable(std::u16string_view path, CharTable& table);

}  // namespace qib
