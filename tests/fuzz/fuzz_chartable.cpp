// The character table from bytes: the input is written as Qib.tbl and read into pages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/chartable.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

// Each input overwrites Qib.tbl in the shared scratch folder, because ReadCharTable reads by path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::Scratch().Native("Qib.tbl");
  fuzz::WriteFile(path, data, size);
  CharTable table;
  int pages = ReadCharTable(FromUtf8(path), table);
  // Both the returned page count and the stored pages must stay within kCharTablePages.
  if (pages > kCharTablePages || static_cast<int>(table.pages.size()) > kCharTablePages) __builtin_trap();
  for (const auto& page : table.pages) {
    // Every page must hold at least one choice. A choice is one or two UTF-16 units, two for a
    // surrogate pair such as 𠮷 in the seed, and never starts with a line break.
    if (page.empty()) __builtin_trap();
    for (const std::u16string& choice : page)
      if (choice.empty() || choice.size() > 2 || choice[0] == u'\r' || choice[0] == u'\n') __builtin_trap();
  }
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  // The FF FE byte-order mark begins the UTF-16LE seed, whose lines end in \r\n, \n and \r\r\n.
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  std::vector<uint8_t> text = fuzz::Utf16Bytes(u"αβγ\r\n①②③\n𠮷𠮷\r\r\nABC\n1\n2\n3");
  bytes.insert(bytes.end(), text.begin(), text.end());
  fuzz::WriteSeed(folder, "table", bytes);
  fuzz::WriteSeed(folder, "no-mark", std::string_view("abc\r\n"));
}
