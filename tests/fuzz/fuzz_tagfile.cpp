// The tag file opened from bytes: header check, the method list, every live
// method read, two methods swapped and a new one written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "import/importmethod.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

// The input becomes Qib.tag in the scratch folder. An open that rejects the header ends the run
// quietly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessageBoxes();
  const std::string native = fuzz::Scratch().Native("Qib.tag");
  fuzz::WriteFile(native, data, size);
  BlockFile file;
  if (OpenImportMethodFile(nullptr, FromUtf8(native), file) < 0) return 0;
  std::vector<MethodListEntry> list;
  int count = ReadImportMethodList(file, list);
  if (count > kTagFileMaxBlocks) std::abort();
  for (const MethodListEntry& e : list) {
    ImportMethod m;
    // A method that fails to read is skipped. Every one that reads must keep its tag name within
    // 19 units and its limitation within 31.
    if (ReadImportMethod(file, e.block, m) < 0) continue;
    if (m.tagName.size() > 19 || m.limitation.size() > 31) std::abort();
  }
  int loaded = list.empty() ? 0 : list[0].block;
  // Swapping and writing a fresh method run against whatever blocks the input left, with the first
  // listed block as the loaded one.
  if (list.size() >= 2) SwapImportMethods(nullptr, file, list, 0, 1, loaded);
  ImportMethod fresh;
  WriteImportMethod(nullptr, file, fresh, 0);
  return 0;
}

// The seed comes from the file creator itself: the standard method plus a second named "Second".
// The file is closed before its bytes are read, and the temporary file is removed afterwards.
void QibFuzzSeeds(const std::string& folder) {
  const std::string path = folder + "/.made.tag";
  ImportMethod m = MakeStandardImportMethod();
  if (CreateImportMethodFile(nullptr, FromUtf8(path), m) == 0) {
    BlockFile file;
    if (OpenImportMethodFile(nullptr, FromUtf8(path), file) == 0) {
      m.tagName = u"Second";
      WriteImportMethod(nullptr, file, m, 0);
    }
    file.Close();
    fuzz::WriteSeed(folder, "tagfile", fuzz::ReadFile(path));
  }
  std::remove(path.c_str());
}
