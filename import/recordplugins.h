// The record plug-in host. Record plug-ins correct fields of stored records in
// two ways: as commands (the list window hands every selected record to one, the
// record window its current record; each command offers the plug-ins of one
// category), and during output, where the plug-in a format names in FilterDll
// sees every record before it is formatted and may hand a short text back to the
// writer. Discovery, choosing, options and the record layout are the plug-in
// interface's (folder "Plugin", Information answer 1).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/splitmarkers.h"
#include "format/citationformat.h"
#include "format/formatter.h"
#include "format/outputhooks.h"
#include "import/plugininterface.h"
#include "import/pluginrecord.h"
#include "storage/database.h"
#include "storage/recordbuffer.h"

namespace qib {

// Categories: what a plug-in's QibDll_Option_8 answers when asked with 1, and
// the wanted category of a listing.
constexpr int kRecordPluginAuthors = 1;  // command 166
constexpr int kRecordPluginSource = 3;   // command 167
constexpr int kRecordPluginOther = 0;    // command 168: any answer but 1 and 3
constexpr int kRecordPluginAll = -1;     // the format page: every plug-in, with or without a category

// The marker that opens an output answer, and the room of the answer handed out.
inline constexpr char16_t kRecordPluginAnswerMarker[] = u"=*=Qib=*=";
constexpr int kRecordPluginAnswerRoom = 80;  // 79 characters and a terminator
constexpr int kRecordPluginProgressStep = 10;  // list runs: progress after every 10th row visited
constexpr int kTextTagTableBytes = 2820;       // the tag table as SetTag receives it

// What the record plug-ins keep for the run of the program: the chooser's
// set-options-first box at its last choice, until an output load uses it.
struct RecordPluginMemory {
  bool setOptionsFirst = false;
};

// What a command reaches the user and the program through.
struct RecordPluginContext {
  WindowHandle owner = nullptr;
  PluginEnvironment env;
  const FieldSplitMarkers* markers = nullptr;  // handed to SendSeparator (defaults when null)
  RecordPluginMemory* memory = nullptr;        // the chooser's box (a command's own when null)
  // ShowMassChangeWarning with help topic 305: true to go on. Empty: go on.
  std::function<bool()> massChangeWarning;
  // EnableMainWindows(enable, 1) around the run. Empty: nothing.
  std::function<void(bool enable)> enableMainWindows;
};

// The command host of one command: the chosen library, its function, the record
// handed to it and the 32 KB work block.
struct RecordPluginCommandHost {
  PluginLibrary library;
  QibRecordFunctionFn function = nullptr;
  std::unique_ptr<PluginRecordBlock> record;
  std::unique_ptr<char16_t[]> work;
};

// Commands 166, 167, 168 (categories 1, 3, 0). `currentRecord` 0 runs over the
// selected records in list order (list mode: the mass-change warning first, a
// read-only database refused with message 5); a record number runs over that
// record alone (the record window passes its edit buffer and saved copy). Counts
// the Plugin folder (message 271, -1), lists the category (message 271, 0), runs
// the chooser, loads the choice, its option step and SendSeparator, and applies
// it. The records changed; 0 when nothing ran; -1 on failure or cancel. Message 85
// and -1 in list mode without a selected record; message 0 and -1 when memory is
// short.
int RunRecordPlugin(RecordPluginContext& context, DatabaseState& db, RecordBuffer& record, RecordBuffer& saved,
                    int currentRecord, int category);

// Lists the Plugin folder: a library answering Information with 1 is asked its
// category (QibDll_Option_8 with the owner and 1) and kept for a wanted category
// above 0 when the answer equals it, for 0 when the answer is neither 1 nor 3,
// and always for a negative one; a library without QibDll_Option_8 only for a
// negative one. `report`: message 267 for a wrong Information answer and 271 when
// nothing is listed. The number of entries.
int EnumerateRecordPlugins(const PluginEnvironment& env, WindowHandle owner, std::vector<PluginListEntry>& entries,
                           bool report, int wantedCategory);

// The chooser QibGetDllFunction on the first entry, its set-options-first box
// unticked; `selectLabel` relabels button 1 "選択(&S)". The box's state goes to
// memory. The chosen index, -1 on cancel.
int ChooseRecordPlugin(WindowHandle owner, const std::vector<PluginListEntry>& entries, bool selectLabel,
                       RecordPluginMemory& memory);

// A walk over the list order, kept between calls.
struct RecordListWalk {
  int position = 0;
  bool ended = false;
};
// argument < 0: resets the walk (answer 0); once ended: -1; argument > 0: that
// record number, once, and the walk ends; argument 0: the record of the next row
// in list order, or -1 (the walk ends) past the last row.
int NextRecordInListOrder(const RecordList& list, RecordListWalk& walk, int argument);

// Hands each record to the function: the current record (record-window mode) or
// the selected records in list order (list mode, `currentRecord` 0, behind a
// progress window showing text 269, its bar after every 10th row visited). Every
// length is -1 on entry; a result above 0 stores each field whose length the
// plug-in set to 0 or more (and below its capacity) and saves the record when it
// changed; a negative result stops. A failed read (message 3) or write stops too.
// List mode ends with message 270 and the count. The record buffer ends with
// record number 0. The records changed.
int ApplyRecordPluginToRecords(RecordPluginContext& context, QibRecordFunctionFn function, void* work,
                               DatabaseState& db, RecordBuffer& record, RecordBuffer& saved, PluginRecordBlock& block,
                               int currentRecord);

// Frees the command host's library and blocks.
void UnloadRecordPlugin(RecordPluginCommandHost& host);

// ---- the output side -----------------------------------------------------------------

// The output host: one plug-in at a time, between its load and unload.
struct OutputRecordPluginHost {
  PluginEnvironment env;
  RecordPluginMemory* memory = nullptr;        // shared with the commands (the host's own when null)
  const FieldSplitMarkers* markers = nullptr;  // handed to SendSeparator (defaults when null)
  PluginLibrary library;
  QibRecordFunctionFn function = nullptr;
  bool loaded = false;
  std::unique_ptr<PluginRecordBlock> record;
  std::unique_ptr<char16_t[]> answer;  // 32 KB, the plug-in's answer text
  TextTagTable tags;                   // handed to SetTag: the output tags of the settings
  RecordPluginMemory ownMemory;
};

// The format page's button: unloads the output plug-in, lists every plug-in (no
// reports; message 271 only when the folder holds no library) and runs the
// chooser with "選択(&S)"; OK writes the entry's base name into the format's
// FilterDll. The chosen index, -1 when nothing was chosen.
int ChooseOutputRecordPlugin(OutputRecordPluginHost& host, WindowHandle owner, OutputFormat& format);
// Loads the plug-in the format's FilterDll names from the listed folder: 1 loaded
// (or one already loaded), 0 none (an empty or unusable name, a missing file, a
// failed load, no QibDll_Function_8), -1 when memory is short (message 0). A name
// that is not a bare base name (a '/', a '\', "..", a leading '.') is never loaded.
int LoadOutputRecordPlugin(OutputRecordPluginHost& host, WindowHandle owner, const RecordBuffer& record,
                           const OutputFormat& format);
// The steps on a freshly loaded output plug-in: its category asked (unused), the
// option step (with the owner when the last chooser's box was ticked, which then
// clears it), SendSeparator and SetTag. Its QibDll_Function_8, or null.
QibRecordFunctionFn PrepareRecordPlugin(OutputRecordPluginHost& host, WindowHandle owner,
                                        const PluginLibrary& library, std::u16string_view baseName);
// Hands one record to the loaded plug-in; its changes go into the buffer (nothing
// is saved). With a result above 0 and a position other than 0 the answer text is
// read (ReadRecordPluginAnswer) into `answer`. 0, or -1 when the plug-in failed.
int CallOutputRecordPlugin(OutputRecordPluginHost& host, RecordBuffer& record, int position, int count,
                           std::u16string& answer);
// Frees both blocks and the library; the loaded flag goes down.
void UnloadOutputRecordPlugin(OutputRecordPluginHost& host);
// Loaded: an empty FilterDll unloads (0), the previous name (case-sensitive)
// keeps it (1), another name loads that one. Not loaded: as LoadOutputRecordPlugin.
int ReloadOutputRecordPlugin(OutputRecordPluginHost& host, WindowHandle owner, const RecordBuffer& record,
                             const OutputFormat& format, std::u16string_view previousName);

// An answer "=*=Qib=*=|A|B[|...]": part A for every position but the caller's
// last (position + 1 == count), part B for that one, at most 79 characters. 1
// when `output` was set; 0 (output untouched) for position 0, no marker, or fewer
// than two '|'.
int ReadRecordPluginAnswer(std::u16string_view answer, int position, int count, std::u16string& output);
// True for a name that may name a library in the listed folder: not empty, no
// '/' or '\', no "..", no leading '.'.
bool IsRecordPluginBaseName(std::u16string_view name);

// The output hooks over one host the caller keeps.
OutputRecordPluginHooks MakeOutputRecordPluginHooks(std::shared_ptr<OutputRecordPluginHost> host);

}  // namespace qib
