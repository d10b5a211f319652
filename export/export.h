// Export and send: the current record, the selected records or all records
// written to a text file or the clipboard as formatted text, untagged text
// (new line, tab, "|" or CSV), RTF or a write plug-in's special format; and the
// "TransferFile" text that carries records to another instance through the
// clipboard.
//
// The "TransferFile" text (UTF-16, lines ended by CR LF):
//   TransferFile <count> <first record number> <database path>[ <n>...]
//   then each record as 13 lines D A T S Y K C L G R M N U and an empty line.
// The numbers after the path are the current selection, in selection order,
// written only when records are sent (not by an untagged clipboard export).
//
// This header stays free of the template compiler's names; the formatting
// steps of a run are in export/exportformat.h.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "format/citationformat.h"
#include "format/outputhooks.h"
#include "core/linereader.h"
#include "storage/recordbuffer.h"
#include "platform/file.h"
#include "platform/messagebox.h"

namespace qib {

struct DatabaseState;
struct FolderState;
struct RtfWriterState;
struct StructuredRecord;

// Export kinds.
constexpr int kExportFormatted = 0;  // a citation format's list part
constexpr int kExportUntagged = 1;   // the untagged layout
constexpr int kExportSpecial = 2;    // a write plug-in

// Targets (shared by the send dialog).
constexpr int kTargetCurrent = 0;    // the current record
constexpr int kTargetSelection = 1;  // the records of the current selection record
constexpr int kTargetAll = 2;        // all records

// Output kinds of the text writer.
constexpr int kExportOutputText = 0;
constexpr int kExportOutputRtf = 2;
constexpr int kExportOutputCsv = 4;

// Separator kinds of the export layout (the same numbers as the layout dialog's).
constexpr int kLayoutNewline = 0;
constexpr int kLayoutTab = 1;
constexpr int kLayoutBar = 2;
constexpr int kLayoutCsv = 3;

// Option bits of SetExportLayout besides the separator kind.
constexpr int kLayoutIncludeDeleted = 4;
constexpr int kLayoutFieldNames = 8;

constexpr int kExportLayoutRoom = 79;    // characters of the layout text
constexpr int kExportLayoutBuilt = 75;   // most characters SetExportLayout builds
// The default layout: every field on its own line, an empty line after each record.
inline constexpr char16_t kDefaultExportLayout[] = u"D\\nA\\nT\\nS\\nY\\nK\\nC\\nL\\nG\\nR\\nM\\nN\\nU\\n\\n";

constexpr int kClipboardSlack = 256;     // units (bytes for RTF) allocated beyond the measured output
constexpr int kExportRecordId = 1;       // OutputFormat::RecordId: "[#n] " before each entry

// The export state, kept between exports while the program runs.
struct ExportState {
  int kind = kExportFormatted;
  int target = kTargetCurrent;
  bool toClipboard = false;
  bool alsoRtf = false;             // RTF beside the text on the clipboard (formatted text only)
  OutputFormat format;              // copy of the current format's list part, or the untagged reset
  std::u16string title;             // written above formatted text
  std::u16string layout = kDefaultExportLayout;  // the untagged layout template
  int separator = kLayoutNewline;
  bool includeDeleted = false;      // untagged only: every record number, deleted ones too
  bool fieldNames = false;          // untagged only: a line of field names first
  int outputKind = kExportOutputText;
  bool sendMode = false;            // the run writes a send header (selection numbers)
};

// A write plug-in (special format). Empty members: no plug-in is found.
struct WritePluginHooks {
  // Chooses and loads a write plug-in: 0 ready (defaultName may receive a file
  // name to offer), -1 none or refused.
  std::function<int(WindowHandle owner, const RecordBuffer& record, std::u16string& defaultName)> choose;
  // Writes one record through the plug-in into the file in the given encoding:
  // the plug-in's result, -1 when the file write failed.
  std::function<int(File& file, const RecordBuffer& record, int recordNumber, const StructuredRecord& structured,
                    std::u16string_view sourceText, int encoding)>
      writeRecord;
  std::function<void()> unload;
};

// Everything an export or send needs from the program.
struct ExportContext {
  WindowHandle owner = nullptr;
  DatabaseState* database = nullptr;
  FormatState* formats = nullptr;       // the current format, split markers, OutputDoubleByte
  FolderState* folders = nullptr;       // the text encoding and the file dialogs
  RtfWriterState* rtf = nullptr;        // the RTF fonts; null: the default fonts
  const OutputHooks* outputHooks = nullptr;       // the record plug-in
  const WritePluginHooks* writePlugins = nullptr; // the special format
  const GroupNameTable* groups = nullptr;
  int currentPosition = 0;              // list position of the current record
  // EnableMainWindows (main, record frame); empty: nothing.
  std::function<void(int main, int frame)> enableMainWindows;
  // The list-format sheet on the export format and title (true after OK);
  // empty: the dialog's "書式設定" is disabled.
  std::function<bool(WindowHandle owner, OutputFormat& format, std::u16string& title)> editListFormat;
};

// What QibExport chose.
struct ExportChoices {
  int kind = kExportFormatted;
  int target = kTargetCurrent;
  bool toClipboard = false;
  bool alsoRtf = false;
};

class ProgressWindow;

// Where one run writes: a file (created when writing starts, in the encoding
// given), or with no path the clipboard texts.
struct ExportSink {
  std::u16string path;
  int encoding = kTextEncodingAnsi;  // kTextEncodingAnsi or kTextEncodingUtf16
  std::u16string* text = nullptr;    // clipboard text
  std::string* rtf = nullptr;        // clipboard RTF
  ProgressWindow* progress = nullptr;  // the run's progress window, if any
};

// ---- layout ------------------------------------------------------------------------

// The default untagged layout (at start-up).
void InitExportLayout(ExportState& state);
// Resets the export format for untagged output and copies the layout into its
// Command; layout 1 first restores the default layout, separator 0 and clears
// both option flags.
void ResetExportLayout(ExportState& state, int layout);
// Builds the layout from field letters; options = separator kind +
// kLayoutIncludeDeleted + kLayoutFieldNames. Every record ends with "\n" ("\n\n"
// for the new-line kind).
void SetExportLayout(ExportState& state, int options, std::u16string_view letters);

// ---- the steps of an export -----------------------------------------------------------

// Step 1 of an export: the current format's list part and title into the state.
void BeginExport(ExportState& state, const CitationFormat& current);
// The dialog's rule for the target when it opens: the selection when records are
// selected, the current record instead of an empty selection.
int InitialExportTarget(int target, int selectedCount);
// The number of targets: 1, the selection count, the list length, or with
// include-deleted (untagged, all records) the database's record count.
int CountExportTargets(const ExportState& state, const DatabaseState& database);
// The next list position to write after `position` (0 asks for the first), or
// -1. With include-deleted and all records the positions are record numbers.
int NextExportTarget(const ExportState& state, const ExportContext& context, int position);
// The record number a target position stands for.
int ExportTargetRecord(const ExportState& state, const DatabaseState& database, int position);

// The header line of the "TransferFile" text, CR LF included.
std::u16string TransferFileHeader(const ExportState& state, const DatabaseState& database, int count,
                                  int firstRecord);

// Writes the targets (write 1) or only measures them (write 0). Returns the
// characters (bytes for RTF) written, or -1 when the run stopped on an error
// (its message shown).
int WriteRecordsAsText(ExportState& state, ExportContext& context, ExportSink& sink, int write, int progress,
                       int outputKind);
// The dry run: the size of the output of WriteRecordsAsText, or -1.
int SizeExportBuffer(ExportState& state, ExportContext& context, int outputKind);
// The special format: the targets through the write plug-in into the sink's
// file. Records written, or -1.
int WriteRecordsWithPlugin(ExportState& state, ExportContext& context, ExportSink& sink);

// Steps 3 to 7 of an export with the dialog's choices. For a file, the save
// dialog runs through ChooseTextFile. Returns the characters (bytes) written, 0
// when nothing was written (cancel, no target), -1 after an error.
int ExportRecords(ExportContext& context, ExportState& state, const ExportChoices& choices);

// Sends records: mode kTargetCurrent or kTargetSelection, as chosen in
// QibSendRecordMode. The "TransferFile" text goes to the clipboard. Characters
// written, or -1.
int SendRecords(ExportContext& context, ExportState& state, int mode);
// Sends the current record without a dialog (drag between list windows, the
// record window's copy).
int SendCurrentRecord(ExportContext& context, ExportState& state);
// The text SendCurrentRecord puts on the clipboard, into `text` only (a record
// dragged onto another instance's list travels in the drag). Characters written,
// 0 when there is nothing to send, or -1.
int MakeCurrentRecordTransferText(ExportContext& context, ExportState& state, std::u16string& text);

// True when the path's extension is "rtf" in any case.
bool IsRtfPath(std::u16string_view path);

}  // namespace qib
