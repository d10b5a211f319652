// The tagged-text reader with a tag table: the first bytes choose the method's
// options and tags (strict or relaxed, data rule, separator, blanks passed over,
// positional tags), the rest is CP932 text read record by record to its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "import/importrun.h"
#include "platform/codepage.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessageBoxes();
  if (size < 3) return 0;
  auto run = std::make_unique<ImportRun>();
  auto record = std::make_unique<RecordBuffer>();
  ImportOptions options;
  InitImportTagTable(run->tags);
  run->separators = DefaultSeparatorTexts();
  run->separators[4] = u"*****";
  InitImportMethod(run->method, run->tags, u"", run->separators);
  // Slots 9 and 10 have no tag, so those fields can only be reached through positional reading.
  run->method.tags = {u"AU", u"TI", u"SO", u"DP", u"MH", u"AB", u"TA", u"VI", u"PG", u"", u"", u"UI", u"IP", u"EP"};
  // In byte 0, bit 0 sets strict tags, (byte >> 1) % 3 the data rule and (byte >> 3) % 5 the
  // limit. Byte 1 gives blanks passed over (modulo 11) and its top three bits the source option.
  // Byte 2 bits 0 to 4 set author making, initials, tag "#2", delimiter "-" and extraction mode.
  // For example, the medline seed 01 40 00 gives strict tags, 9 blanks and source option 2.
  run->method.tagStringent = data[0] & 1;
  run->method.readAllData = (data[0] >> 1) % 3;
  run->method.limitNumber = (data[0] >> 3) % 5;
  run->method.spaceNeglected = data[1] % 11;
  run->method.sourceOption = data[1] >> 5;
  run->method.makeAuthor = data[2] & 1;
  run->method.authorInitial = (data[2] >> 1) & 1;
  if (data[2] & 4) run->method.tags[1] = u"#2";
  if (data[2] & 8) run->method.delimiter = u"-";
  options.extractionMode = (data[2] >> 4) & 1;
  // This runs after every change to the method, so the tag table and the positional result reflect
  // the options chosen above.
  run->positional = CopyMethodToTagTable(run->method, run->tags);
  run->record = record.get();
  run->options = &options;
  run->source.kind = kSourceClipboard;
  // From byte 3 on, the input is decoded as ANSI text and read as if pasted from the clipboard.
  run->source.clipboard = DecodeAnsi(std::string_view(reinterpret_cast<const char*>(data + 3), size - 3));
  // The cap of 100000 calls makes input that keeps yielding records without ever reporting the end
  // still finish.
  for (int i = 0; i < 100000; ++i) {
    int flags = ParseTaggedRecord(*run);
    if (flags < 0 || (flags & kReadEnd)) break;
    // Each call must report an error, the end, or a record. After every record, each field must
    // stay within its capacity.
    if (!(flags & kReadRecord)) std::abort();  // neither a record nor the end
    for (int f = 0; f < kFieldCount; ++f)
      if (GetFieldText(*record, f).size() > static_cast<size_t>(kFieldCapacity[f])) std::abort();
  }
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "medline", std::string("\x01\x40\x00", 3) +
                                         "PMID- 1\nTI  - A study\n      of mice.\nAU  - Smith J\nAU  - Doe A\n"
                                         "TA  - J Biol\nVI  - 12(3)\nPG  - 123-5\nDP  - 2004 Jan 15\nMH  - Mice\n"
                                         "AB  - Text.\n\nTI  - Second\nFAU - Doe, Jane\n");
  // Bytes 11 00 05 give strict tags, data rule 2, limit 2, author making, and "#2" as the second
  // tag.
  fuzz::WriteSeed(folder, "positional", std::string("\x11\x00\x05", 3) + "Smith\nTitle\n-------\nDoe\nOther\n");
}
