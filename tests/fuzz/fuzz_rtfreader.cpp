// The RTF reader on bytes: the whole parse with the citation scanner behind it,
// every span it reports (Unicode words too) checked against the input, and the
// font-table reader with its entries' classes, names and "\ud" forms, and the
// output fonts joined to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "citation/rtffonts.h"
#include "citation/rtfreader.h"
#include "format/rtfwriter.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessageBoxes();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  int64_t last = -1;
  // Spans lie inside the input, in order, never empty; Unicode characters too.
  auto check = [&](int64_t start, int64_t end) {
    if (start < 0 || end > static_cast<int64_t>(size) || start >= end || start < last) std::abort();
    last = start;
    return 0;
  };
  RtfReader reader(
      bytes, [&](unsigned char, int64_t start, int64_t end) { return check(start, end); },
      [&](char16_t, int64_t start, int64_t end) { return check(start, end); });
  reader.ParseRtf();
  FindRtfListPoint(bytes);

  RtfWriterState fonts;
  RtfFontTables tables;
  RtfFontChoices choices;
  choices.chosen = {static_cast<int>(size % 12), 3, -1};
  if (ReadRtfFontTables(nullptr, bytes, fonts, u"", tables, choices) == 0) {
    for (std::size_t t = 0; t < 3; ++t) {
      if (tables.tables[t].empty() || tables.tables[t].size() > kRtfFontsFromDocument) std::abort();
      if (choices.chosen[t] < 0 || choices.chosen[t] >= static_cast<int>(tables.tables[t].size())) std::abort();
      for (const RtfFontEntry& e : tables.tables[t]) {
        if (e.name.size() >= kRtfFontNameRoom || e.entry.size() >= kRtfFontEntryRoom) std::abort();
        // Its "\ud" form, read in its charset's code page or the document's.
        RtfUnicodeFontEntry(e.entry, size % 3 == 0 ? 1252 : size % 3 == 1 ? 932 : 65001);
      }
    }
  }
  // The output fonts made fonts of the document's table: the table end is its
  // closing brace, and with the added entries in place every font is found there.
  RtfWriterState own;
  own.greekDeclared = size % 2 == 1;
  std::string added;
  const std::size_t end = DefineOutputFonts(bytes, own, added);
  if (end != std::string_view::npos) {
    if (end >= size || bytes[end] != '}') std::abort();
    std::string joined(bytes);
    joined.insert(end, added);
    RtfWriterState again = own;
    std::string more;
    if (DefineOutputFonts(joined, again, more) != end + added.size() || !more.empty() ||
        again.latinPrefix != own.latinPrefix || again.multibytePrefix != own.multibytePrefix) {
      std::abort();
    }
  }
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "paper",
                  "{\\rtf1{\\fonttbl{\\f0 #1;}}{\\*\\zz #2}{\\pict #3}{\\info{\\title #9}}\\'23\\'34 \\{#5\\}\\par #6}");
  fuzz::WriteSeed(folder, "bin", "{\\rtf1 \\bin5 #1#2xy \\bin-5 \\fs99999999999999999999999 z}");
  fuzz::WriteSeed(folder, "fonts",
                  "{\\rtf1{\\fonttbl{\\f0\\froman\\fcharset0 Times;}{\\f1\\fnil\\fcharset128 @\\'82\\'6c;}"
                  "{\\f2\\fnil\\fcharset128 \\'82\\'6C\\'82\\'72;}{\\f3\\froman\\fcharset161{\\*\\panose 02}Greek;}}x}");
}
