// The record-transfer text received from the clipboard: its header line (count,
// first number, sending path, numbers) and the first record, as a record dropped
// on the list reads them, against a database of this process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "storage/database.h"
#include "storage/fields.h"
#include "settings/folders.h"
#include "import/importengine.h"
#include "platform/clipboard.h"
#include "platform/messagebox.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {

struct Setup {
  DatabaseState db;
  FolderState folders;
  ImportOptions options;
  UntaggedLayout layout;
  ImportContext context;
  ScriptedClipboard clipboard;
  Setup() {
    SetMessageBoxHook([](const MessageBoxRequest&) { return kIdOk; });
    CreateDatabase(nullptr, db, fuzz::Scratch().File("Fuzz.qib"), CreateDatabaseOptions());
    folders.settingsFile = fuzz::Scratch().File("Qib.ini");
    context.db = &db;
    context.folders = &folders;
    context.options = &options;
    context.layout = &layout;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup* setup = new Setup;  // lives for the whole process
  setup->clipboard.content.has_text = true;
  setup->clipboard.content.text = fuzz::Utf16(data, size);
  auto target = std::make_unique<RecordBuffer>();
  int same = 0, first = 0;
  if (PasteRecordFromClipboard(setup->context, *target, &same, &first) == 1) {
    for (int f = 0; f < kFieldCount; ++f)
      if (GetFieldText(*target, f).size() > static_cast<size_t>(kFieldCapacity[f])) std::abort();
  }
  (void)PasteRecordFromClipboard(setup->context, *target, nullptr, nullptr);
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  std::u16string text = u"TransferFile 2 7 /data/Other.qib 7 9\r\n05/01/23\r\nSmith J\r\nA title\\tx\r\n"
                        u"J Biol 1:1-5\r\n2001\r\n \r\n \r\n \r\nEJ[deleted]\r\n \r\n \r\n \r\n \r\n\r\n";
  fuzz::WriteSeed(folder, "transfer", fuzz::Utf16Bytes(text));
}
