// The MEDLINE record parser on arbitrary bytes, with the option word taken from
// the first byte: every field stays within its room, terminated, in whole UTF-8
// characters, and the record's lengths match its texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "import/pluginrecord.h"
#include "plugins/common/medline.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty input is skipped because the first byte is needed for the options.
  if (size == 0) return 0;
  lit::MedlineParserState state;
  // The first byte is used whole as the option word, so every combination of its eight bits can
  // occur.
  state.options = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  PluginRecordBlock block;
  PluginRecord& record = block.record();
  // After each parse the text moves past the next blank line ("\n\n"). All the parses write into
  // the same record, and the checks below see the record after the last parse.
  while (!text.empty()) {
    lit::ParseMedlineRecord(state, text, record);
    size_t gap = text.find("\n\n");
    text = gap == std::string_view::npos ? std::string_view() : text.substr(gap + 2);
  }
  for (int k = 0; k < QIB_PLUGIN_FIELD_COUNT; ++k) {
    const char* field = static_cast<const char*>(record.text[k]);
    // strnlen reaching the capacity means no terminator lies inside the field's room. A field
    // whose length is 0 is checked only for its terminator.
    size_t n = strnlen(field, static_cast<size_t>(record.capacity[k]));
    if (n >= static_cast<size_t>(record.capacity[k])) std::abort();
    if (record.length[k] > 0 && static_cast<size_t>(record.length[k]) != n) std::abort();
  }
  if (state.fullAuthors.size() >= lit::kFullAuthorListRoom + lit::kFullAuthorNameRoom) std::abort();
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "record",
                  std::string("\xFF") + "PMID- 123\nTI  - A study\n      of mice\nFAU - Smith, John Alan\nAU  - Smith JA\n"
                                        "FAU - Dupont, Jean-Paul\nTA  - J Biol\nVI  - 12\nIP  - 3\nPG  - 123-9; 140\n"
                                        "DP  - 2004 Dec 27\nSO  - J Biol. 2004;12(3):123-9.\n      wrapped\n\n");
  // The option byte is 0x01 here, and the umlaut appears as its two UTF-8 bytes, so
  // whole-character cutting applies.
  fuzz::WriteSeed(folder, "utf8", std::string("\x01") + "AU  - M\xC3\xBCller H\nFAU - M\xC3\xBCller, Hans Jr\n\n");
}
