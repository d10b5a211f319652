// Citation formats from outside bytes: the first input byte picks the format
// definition text (read, written and read again), the 5,742-byte format image, or
// a whole format library file (opened, every format read, one stored back).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "format/citationformat.h"
#include "format/formatlibrary.h"
#include "platform/clock.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {

// Reading stops at this many formats even when OpenFormatFile reports a larger count.
constexpr int kFormatsRead = 200;  // formats read from one library

// Input text is allowed to fail, but text written from a format that parsed must parse again.
void Definition(std::string_view bytes) {
  auto state = std::make_unique<FormatState>();
  auto format = std::make_unique<CitationFormat>();
  InitCitationFormat(*state, format.get(), 0);
  if (ReadFormatDefinitionText(*state, bytes, *format) < 0) return;
  std::string written = WriteFormatDefinitionText(*format);
  auto again = std::make_unique<CitationFormat>();
  InitCitationFormat(*state, again.get(), 0);
  if (ReadFormatDefinitionText(*state, written, *again) < 0) std::abort();  // our own text always reads
}

// This is a decode, encode, decode, encode round trip, and the two encodings must match byte for
// byte, so one pass through the encoder reaches a stable image.
void Image(std::string_view bytes) {
  auto format = std::make_unique<CitationFormat>();
  if (DecodeCitationFormat(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), *format) < 0) return;
  std::string image = EncodeCitationFormat(*format);
  auto again = std::make_unique<CitationFormat>();
  if (DecodeCitationFormat(reinterpret_cast<const unsigned char*>(image.data()), image.size(), *again) < 0)
    std::abort();
  if (EncodeCitationFormat(*again) != image) std::abort();  // a decoded format encodes stably
}

void Library(std::string_view bytes) {
  std::string native = fuzz::Scratch().Native("Qib.fmt");
  fuzz::WriteFile(native, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  auto state = std::make_unique<FormatState>();
  FormatLibrary library;
  int count = OpenFormatFile(nullptr, *state, library, FromUtf8(native));
  if (count <= 0) return;
  auto format = std::make_unique<CitationFormat>();
  // Formats are numbered from 1, so a library that reports 350 formats has only formats 1 to 200
  // read.
  for (int i = 1; i <= std::min(count, kFormatsRead); ++i) {
    (void)FormatNameAt(library, i);
    ReadFormatRecord(nullptr, library, i, *format);
  }
  // Format 1 is read again and stored back to slot 1 only if that read returns 0, so writes into
  // the damaged file are exercised as well.
  if (ReadFormatRecord(nullptr, library, 1, *format) == 0) StoreFormatRecord(nullptr, library, *format, 1);
  library.file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FixToday();
  if (size < 1) return 0;
  // The first byte only selects the path. Its value mod 3 picks definition (0), image (1) or
  // library (2), so a first byte of 5 goes to the library path.
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: Definition(rest); break;
    case 1: Image(rest); break;
    default: Library(rest); break;
  }
  return 0;
}

// Each seed starts with its path's selector byte, 0, 1 or 2, followed by bytes that the engine
// wrote itself.
void QibFuzzSeeds(const std::string& folder) {
  fuzz::FixToday();
  auto state = std::make_unique<FormatState>();
  auto format = std::make_unique<CitationFormat>();
  InitCitationFormat(*state, format.get(), 0);
  // The name holds quote characters, so the definition seed carries quotes inside a quoted value.
  SetSlotText(format->FormatName, u"\"Q\" style \"R\"");
  SetSlotText(format->List.Command, u"\"A\",\"T\",\"Y\"");
  SetSlotText(format->List.Separator, u", ");
  fuzz::WriteSeed(folder, "definition", std::string(1, '\0') + WriteFormatDefinitionText(*format));
  fuzz::WriteSeed(folder, "image", std::string(1, '\1') + EncodeCitationFormat(*format));
  fuzz::ScratchDir dir;
  FormatLibrary library;
  if (OpenFormatFile(nullptr, *state, library, dir.File("Qib.fmt")) > 0) {
    // The format is stored at slot 2 of a new library file. The file is closed before its bytes
    // are read for the seed.
    StoreFormatRecord(nullptr, library, *format, 2);
    library.file.Close();
    std::vector<uint8_t> bytes = fuzz::ReadFile(dir.Native("Qib.fmt"));
    bytes.insert(bytes.begin(), 2);
    fuzz::WriteSeed(folder, "library", bytes);
  }
}
