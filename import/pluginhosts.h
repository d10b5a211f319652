// The download host (behind the import engine's direct-download target) and the
// utility host (behind the record window's plug-in utility command). The download
// host's state lives in a DownloadHost for one pass of an import run; what it
// keeps for the run of the program (chooser position, the library chosen last,
// the set-options-first flag) lives in a DownloadHostMemory the caller owns.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "storage/recordbuffer.h"
#include "core/splitmarkers.h"
#include "import/plugininterface.h"
#include "import/pluginrecord.h"

namespace qib {

struct DownloadHostMemory {
  PluginChooserMemory chooser;
  bool lastUsedRead = false;        // DownloadFunction read for the preselection
  std::u16string lastUsed;          // its value
  std::u16string keptPath;          // the library chosen last (used again on a repeat pass)
  bool setOptionsFirst = false;
};

// One pass of a download: the loaded library, its fetch entry, the text and byte
// records and the line buffer handed to every fetch call.
struct DownloadHost {
  DownloadHost(PluginEnvironment env, DownloadHostMemory& memory) : env(std::move(env)), memory(memory) {}
  PluginEnvironment env;
  DownloadHostMemory& memory;
  PluginLibrary library;
  QibDownloadFetchFn fetch = nullptr;
  std::unique_ptr<PluginRecordBlock> text;   // UTF-16 texts
  std::unique_ptr<PluginRecordBlock> bytes;  // byte texts, same slices
  std::u16string line = std::u16string(QIB_PLUGIN_LINE_CHARS, u'\0');
};

// Chooses (or, with a non-empty search text, reuses) a download plug-in, runs its
// option step with the search text (which it may fill) and its start call ("1"
// in the storing modes, "0" in a test read). 0 when the plug-in is ready, -1
// otherwise (UnloadDownloadPlugin then frees everything).
int RunDownloadPlugin(DownloadHost& host, WindowHandle owner, std::u16string& searchText, bool storingMode);
// Calls the record call while it returns 0; the first other result.
int FetchNextDownloadedRecord(DownloadHost& host);
// The reader of the direct-download target: the plug-in's result r when it
// delivered a record with a field and `storing` is set; r itself when negative
// (a failed or cancelled download); else 2 (the end).
int ReadRecordViaDownloadPlugin(DownloadHost& host, RecordBuffer& importRecord, bool storing);
// Moves the text record into the import record (Date today, Group from the
// record's code or "EJ", Remark never) and clears both records. Returns the
// fields taken.
int StoreDownloadedRecord(DownloadHost& host, RecordBuffer& importRecord);
void ClearDownloadRecords(DownloadHost& host);
// The store step every reading host shares: the plug-in record's fields into the
// import record (Date today, Authors and the fields 2-7, 10-12 when 0 < length <
// capacity, counted; Group from the record's code, its first letter K for a
// Japanese record, or "EJ"; Remark never), then the record cleared. The
// capacities are the host's own, whatever the plug-in left in the record, and a
// text is read only up to its first terminator. Returns the fields taken.
int StoreReadPluginFields(RecordBuffer& importRecord, PluginRecordBlock& block);
void UnloadDownloadPlugin(DownloadHost& host);

// The record window's plug-in utility command on the record being edited: lists
// the Utility folder, runs the chooser, the option step (mode 1 set options
// first + 2 help first), the separators and the function. The plug-in's result,
// 0 when nothing ran, -1 on failure or cancel. Nothing is saved. `busy` (true
// before the function, false after it) disables the main windows and shows the
// wait cursor while the plug-in works. Memory short for the host's blocks or the
// list: message 0 and -1, everything freed.
int RunUtilityPlugin(const PluginEnvironment& env, WindowHandle owner, RecordBuffer& record,
                     const FieldSplitMarkers& markers, const std::function<void(bool busy)>& busy = {});
// Record A := the record's fields (Group as its two-letter code; a field longer
// than its room goes with length -1), record B lengths -1; calls the function
// between busy(true) and busy(false); on a result above 0 stores every field of A
// whose length is 0 or more.
int ApplyUtilityPlugin(WindowHandle owner, QibUtilityFunctionFn function, RecordBuffer& record,
                       PluginRecordBlock& recordA, PluginRecordBlock& recordB, void* work,
                       const std::function<void(bool busy)>& busy = {});

// The text of a plug-in record's field as the plug-in handed it back: `length`
// units bounded by the field's capacity, cut at the first terminator inside
// them.
std::u16string PluginFieldText(const PluginRecord& record, int field);
// The group of a Japanese record, set by every host that stores plug-in fields:
// the Group text gets K as its first letter, J as its second when it has none,
// and length 2.
void MarkJapaneseGroup(PluginRecord& record);

// Tests: a probe asked before each block a host allocates; false makes that
// allocation fail as if memory were short. An empty probe restores the default.
void SetPluginHostMemoryProbe(std::function<bool()> probe);
// Asked before a host of this room allocates one of its blocks: throws
// std::bad_alloc when the probe above says memory is short.
void CheckPluginHostMemory();

}  // namespace qib
