// The direct-download target of the import engine (see plugindownloadtarget.h).
#include "import/plugindownloadtarget.h"

#include <memory>

namespace qib {

// memory is captured by reference, so it must outlive every reader this target installs.
std::function<int(ImportContext& context, ImportRun& run)> MakeDownloadTarget(std::u16string programFolder,
                                                                              DownloadHostMemory& memory) {
  return [programFolder, &memory](ImportContext& context, ImportRun& run) -> int {
    // Dropping the old reader releases its shared host before a new host is made.
    run.reader = nullptr;  // the previous pass's plug-in is unloaded first
    PluginEnvironment env{programFolder, context.folders ? context.folders->settingsFile : std::u16string()};
    auto host = std::make_shared<DownloadHost>(env, memory);
    std::u16string search = run.path;
    // A copy is passed, so run.path takes the plug-in's search text only on success. Both storing
    // modes count as storing.
    if (RunDownloadPlugin(*host, run.owner, search, run.mode != kModeTestRead) < 0) {
      UnloadDownloadPlugin(*host);
      return -1;
    }
    run.path = search;
    // The reader keeps the host alive through its shared pointer and clears stampNewRecords before
    // each fetch.
    run.reader = [host](ImportRun& r) {
      if (r.db) r.db->list.stampNewRecords = 0;
      return ReadRecordViaDownloadPlugin(*host, *r.record, r.storing != 0);
    };
    return 0;
  };
}

}  // namespace qib
