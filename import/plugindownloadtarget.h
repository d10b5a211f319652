// The import engine's direct-download target: the `openDownload` function of the
// import dialogs, which runs the download host for a pass and installs its fetch
// reader. The host (and with it the plug-in) lives as long as the reader: until
// the next pass installs its own or the run ends.
#pragma once
#include <functional>

#include "import/importengine.h"
#include "import/pluginhosts.h"

namespace qib {

// `programFolder` is where the plug-in folders lie; the settings file is the
// context's. `memory` must outlive every run (the shell keeps it for the program).
std::function<int(ImportContext& context, ImportRun& run)> MakeDownloadTarget(std::u16string programFolder,
                                                                              DownloadHostMemory& memory);

}  // namespace qib
