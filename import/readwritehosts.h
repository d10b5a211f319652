// The read plug-in host (the special-format target of the import) and the write
// plug-in host (the special format of the export). A host lives for one run: it
// holds the loaded library, its bound entry and its plug-in record; what it keeps
// for the run of the program (chooser position, the name used last) lives in a
// memory the caller owns.
#pragma once
#include <memory>
#include <string>

#include "core/splitmarkers.h"
#include "export/export.h"
#include "import/importengine.h"
#include "import/importrun.h"
#include "import/plugininterface.h"
#include "import/pluginrecord.h"
#include "storage/recordbuffer.h"

namespace qib {

struct AddinState;

struct SpecialHostMemory {
  PluginChooserMemory chooser;
  bool lastUsedRead = false;  // ImportFunction / ExportFunction read for the preselection
  std::u16string lastUsed;
};

struct ReadPluginHost {
  ReadPluginHost(PluginEnvironment env, SpecialHostMemory& memory) : env(std::move(env)), memory(memory) {}
  PluginEnvironment env;
  SpecialHostMemory& memory;
  PluginLibrary library;
  QibReadTextFn readText = nullptr;
  std::unique_ptr<PluginRecordBlock> record;
};

// Lists the Import folder, runs the chooser (QibReadSpecialFormat), loads the
// choice, runs its option step, hands it the split markers, asks its Setup for a
// default input file name (into `defaultName`) and binds its ReadText entry,
// saving its base name as ImportFunction. 0 ready, -1 otherwise (message 274
// for an empty folder; the host is then unloaded).
int SelectReadPlugin(ReadPluginHost& host, WindowHandle owner, const FieldSplitMarkers& markers,
                     std::u16string& defaultName);
// The plug-in's ReadText on one line (at most kImportLineBound - 1 characters).
int CallReadPluginReadText(ReadPluginHost& host, std::u16string_view line);
// The line reader of the special-format target: reader flags (kReadRecord,
// kReadEnd), or -1 for a file that is not text (message 106).
int ReadRecordViaReadPlugin(ReadPluginHost& host, ImportRun& run);
// The same reader while the import add-in is loaded: the lines go to
// CallListAddinReadText and the records come from the add-in's record.
int ReadRecordViaReadPlugin(AddinState& addin, ImportRun& run);
void UnloadReadPlugin(ReadPluginHost& host);

struct WritePluginHost {
  WritePluginHost(PluginEnvironment env, SpecialHostMemory& memory) : env(std::move(env)), memory(memory) {}
  PluginEnvironment env;
  SpecialHostMemory& memory;
  PluginLibrary library;
  QibWriteTextFn writeText = nullptr;
  std::unique_ptr<PluginRecordBlock> record;
  // The output, source, third and work texts of WriteText, 32 KB each.
  std::unique_ptr<char16_t[]> output, source, third, work;
};

// Lists the Export folder (each description preset to "Export"), runs the
// chooser, loads the choice, runs its option step, asks its Setup for a default
// output file name and binds WriteText, saving its base name as ExportFunction.
// 0 ready, -1 otherwise (the host is then unloaded).
int ChooseWritePlugin(WritePluginHost& host, WindowHandle owner, std::u16string& defaultName);
// The plug-in record of a record: each field but Group bounded by its capacity,
// Group the two-letter group code (never a deleted mark), the Source replaced by
// the format's source text when there is one (399 characters).
void FillWritePluginRecord(WritePluginHost& host, const RecordBuffer& record, std::u16string_view sourceText);
// Fills the record, calls WriteText and writes its output text to the file:
// UTF-16 without terminator for kTextEncodingUtf16, else the ANSI code page (no
// record is cut). The plug-in's result, or -1 when the file write failed.
int WriteRecordWithPlugin(WritePluginHost& host, File& file, const RecordBuffer& record, void* structuredRecord,
                          std::u16string_view sourceText, int encoding);
void UnloadWritePlugin(WritePluginHost& host);

// The export's write-plug-in hooks over one host kept by the caller.
WritePluginHooks MakeWritePluginHooks(std::shared_ptr<WritePluginHost> host);

// The import engine's special-format target (ImportDialogs::openSpecial): a read
// host for the run, chosen and loaded, its reader installed and its proposed
// file name in run.specialName. The host lives as long as the reader. `markers`
// must outlive the runs (the program's split markers).
std::function<int(ImportContext& context, ImportRun& run)> MakeReadPluginTarget(std::u16string programFolder,
                                                                                SpecialHostMemory& memory,
                                                                                const FieldSplitMarkers& markers);

}  // namespace qib
