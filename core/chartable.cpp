// The character table's reader: Qib.tbl into pages (the layout is in core/chartable.h).
#include "core/chartable.h"

#include <algorithm>

#include "platform/file.h"

namespace qib {
namespace {
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

// For example, "cfg" gives "cfg/" plus the file name, "cfg/" is left as it is, and an empty folder
// gives the file name alone.
std::u16string CharTablePath(std::u16string_view settingsFolder) {
  std::u16string path(settingsFolder);
  if (!path.empty() && path.back() != u'/') path.push_back(u'/');
  return path + kCharTableFileName;
}

int SplitCharTablePages(std::span<const uint8_t> bytes, std::vector<std::vector<std::u16string>>& pages) {
  pages.clear();
  // Only the first kCharTableBytes bytes are used, halved to UTF-16 code units; an odd trailing
  // byte is dropped.
  const size_t units = std::min(bytes.size(), static_cast<size_t>(kCharTableBytes)) / 2;
  std::vector<std::u16string> page;
  auto endLine = [&pages, &page] {
    // Empty pages, from blank lines or from the second half of a CR LF pair, are discarded, and no
    // page is added once kCharTablePages pages exist.
    if (!page.empty() && pages.size() < static_cast<size_t>(kCharTablePages)) pages.push_back(std::move(page));
    page.clear();
  };
  for (size_t i = 0; i < units && pages.size() < static_cast<size_t>(kCharTablePages); ++i) {
    // Each pair of bytes is read as a little-endian code unit.
    const char16_t c = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // Each line becomes one page and each character one entry, so "AB", CR LF, "C" gives the pages
    // {"A","B"} and {"C"}.
    if (c == u'\r' || c == u'\n') {
      endLine();
      continue;
    }
    if (IsHighSurrogate(c)) {
      // The check i + 1 < units keeps bytes[2*i+3] inside the span.
      if (i + 1 < units) {
        const char16_t low = static_cast<char16_t>(bytes[2 * i + 2] | (bytes[2 * i + 3] << 8));
        if (IsLowSurrogate(low)) {
          page.push_back(std::u16string{c, low});
          ++i;
        }
      }
      continue;  // a pair cut by the limit, or a lone high surrogate
    }
    // A low surrogate without a preceding high surrogate is dropped.
    if (IsLowSurrogate(c)) continue;
    page.push_back(std::u16string(1, c));
  }
  endLine();
  return static_cast<int>(pages.size());
}

int ReadCharTable(std::u16string_view path, CharTable& table) {
  // A table that already has pages is returned without touching the file; a pageCount of -1, left
  // by a read that found no pages, does not prevent rereading.
  if (table.pageCount > 0) return table.pageCount;
  File file;
  if (file.Open(path, FileOpen::kRead) != kFileOk) return kCharTableMissing;
  // The buffer has room for the 2-byte mark plus kCharTableBytes; reading stops when it is full,
  // at end of file, or when ReadAt returns zero or less.
  uint8_t bytes[2 + kCharTableBytes];
  int64_t got = 0;
  while (got < static_cast<int64_t>(sizeof bytes)) {
    int64_t n = file.ReadAt(got, bytes + got, sizeof bytes - static_cast<size_t>(got));
    if (n <= 0) break;
    got += n;
  }
  // The data must start with the bytes FF FE, the UTF-16 little-endian byte order mark, which is
  // skipped before the split.
  if (got < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return kCharTableNotUnicode;
  std::vector<std::vector<std::u16string>> pages;
  int count = SplitCharTablePages(std::span<const uint8_t>(bytes + 2, static_cast<size_t>(got - 2)), pages);
  table.pages = std::move(pages);
  table.currentPage = 0;
  // A fresh load resets the current page and clears the selection.
  table.selected.fill(0);
  // Zero pages are stored as -1, while the function itself returns 0.
  table.pageCount = count > 0 ? count : -1;
  return count;
}

}  // namespace qib
