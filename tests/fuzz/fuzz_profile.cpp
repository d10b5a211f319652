// Qib.ini taken from the input (UTF-16LE with its mark, or CP932): read through
// the settings reader, then rewritten key by key; what was written must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/profile.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string native = fuzz::Scratch().Native("Qib.ini");
  fuzz::WriteFile(native, data, size);
  std::u16string path = FromUtf8(native);
  {
    ProfileReader reader(path);
    std::u16string out;
    for (const char16_t* section : {u"QibFormatList", u"Qib", u"Folders"})
      for (const char16_t* key : {u"AuthorSeparator", u"FieldSeparator", u"Format1", u"Width", u""}) {
        reader.GetString(section, key, u"def", 256, out);
        (void)reader.GetInt(section, key, 7);
        (void)reader.HasKey(section, key);
      }
  }
  // Values the read rules keep as they are, and ones they would alter (edge
  // blanks, quotes at both ends), which the writer protects.
  ProfileWriter writer(path);
  writer.Set(u"QibFormatList", u"AuthorSeparator", u"(Ed)");
  writer.Set(u"QibFormatList", u"Format1", u"  \"A\",\"T\"  ");
  writer.Set(u"New Section", u"Key", u"\u5c71\u7530");
  writer.SetInt(u"Qib", u"Width", -42);
  if (writer.Commit() < 0) return 0;
  ProfileReader again(path);
  if (again.GetString(u"QibFormatList", u"AuthorSeparator", u"", 256) != u"(Ed)") std::abort();
  if (again.GetString(u"QibFormatList", u"Format1", u"", 256) != u"  \"A\",\"T\"  ") std::abort();
  if (again.GetString(u"New Section", u"Key", u"", 256) != u"\u5c71\u7530") std::abort();
  if (again.GetInt(u"Qib", u"Width", 0) != -42) std::abort();
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  std::u16string ini =
      u"[QibFormatList]\r\nAuthorSeparator=(Ed)\r\nFormat1=\"A: T. S,Y\\n\"\r\n[Folders]\r\n"
      u"Data=/home/\u5c71\u7530/QibData\r\n; comment\r\n[Qib]\r\nWidth = 640 \r\n";
  std::vector<uint8_t> utf16 = {0xFF, 0xFE};
  auto bytes = fuzz::Utf16Bytes(ini);
  utf16.insert(utf16.end(), bytes.begin(), bytes.end());
  fuzz::WriteSeed(folder, "utf16", utf16);
  fuzz::WriteSeed(folder, "cp932", EncodeAnsi(ini));
}
