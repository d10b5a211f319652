// The output steps that later parts of the program fill in, each defined once:
// the citation format editor in its before-a-list form (mode 1), the standard
// list template of a format, and the record plug-in of an output format. Until
// their own modules exist these are the plain forms: the editor confirms the
// current format without a dialog (callers may install a dialog through
// OutputHooks), the standard template is the format's Command and no record
// plug-in is ever loaded.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "format/citationformat.h"
#include "storage/recordbuffer.h"
#include "storage/recordlist.h"
#include "platform/messagebox.h"

namespace qib {

struct DatabaseState;

// Modes of EditCitationFormat.
constexpr int kEditFormatLibrary = 0;   // QibEditFormatFirst on EditedFormat (the landed FormatEditorHook)
constexpr int kEditFormatBeforeList = 1;  // QibFormatFirst on a copy of CurrentFormat

// Results of EditCitationFormat.
constexpr int kEditFormatCancelled = 0;   // cancelled: a reference-list run ends
constexpr int kEditFormatOk = 1;          // OK
constexpr int kEditFormatStoreNew = 2;    // OK and store as a new library format

// The dialog step of EditCitationFormat mode 1: shown on `working` (a copy of
// CurrentFormat); returns 1, 2 or anything else for a cancel. Empty: no dialog,
// the copy is confirmed as it is (1).
using FormatFirstDialog = std::function<int(WindowHandle owner, FormatState& state, CitationFormat& working,
                                            bool showStoreAsNew)>;

// The record plug-in of an output format. Empty members mean no plug-in: load
// answers 0 (none), call 0, unload nothing.
struct OutputRecordPluginHooks {
  std::function<int(WindowHandle owner, const RecordBuffer& record, const OutputFormat& format)> load;
  std::function<int(RecordBuffer& record, int position, int count, std::u16string& answer)> call;
  std::function<void()> unload;
};

// What the output steps use; one object per shell (or per test).
struct OutputHooks {
  FormatFirstDialog formatFirst;   // QibFormatFirst: mode 1, on a copy of CurrentFormat
  FormatFirstDialog libraryFirst;  // QibEditFormatFirst: mode 0, on a copy of EditedFormat
  OutputRecordPluginHooks recordPlugin;
};

// The citation format editor. Mode 1 (kEditFormatBeforeList) shows the
// before-a-list dialog (through hooks.formatFirst) on a copy of CurrentFormat;
// after OK the citation method becomes 0 when the list is sorted, citations are
// by author or the list is not numbered, and the copy replaces CurrentFormat and
// EditedFormat. Mode 0 (kEditFormatLibrary) shows the library form (through
// hooks.libraryFirst) on a copy of EditedFormat, which OK puts back into
// EditedFormat; CurrentFormat is never touched. Without its hook a mode
// confirms (mode 1) or cancels (mode 0). Returns 1, 2, or 0 when cancelled.
// Whatever the end, the cite-type table is rebuilt for CurrentFormat.
int EditCitationFormat(const OutputHooks& hooks, WindowHandle owner, DatabaseState* database, RecordList* list,
                       RecordBuffer* record, int mode, bool showStoreAsNew, FormatState& state);

// The standard template of a list format: the pending template the list sheet
// took for this very format object when there is one, else its Command.
std::u16string GetStandardFormatString(const OutputFormat& format);

// The record plug-in named by an output format's FilterDll: 1 loaded (or already
// loaded), 0 none, -1 failure.
int LoadOutputRecordPlugin(const OutputHooks& hooks, WindowHandle owner, const RecordBuffer& record,
                           const OutputFormat& format);
// Hands one record to the loaded plug-in; `answer` receives its short answer text
// (at most 80 characters, empty when none). 0, or -1 when the plug-in failed.
int CallOutputRecordPlugin(const OutputHooks& hooks, RecordBuffer& record, int position, int count,
                           std::u16string& answer);
void UnloadOutputRecordPlugin(const OutputHooks& hooks);

// Unloads the record plug-in when a list writer leaves, by whatever path.
class RecordPluginScope {
 public:
  explicit RecordPluginScope(const OutputHooks& hooks) : hooks_(hooks) {}
  ~RecordPluginScope() { UnloadOutputRecordPlugin(hooks_); }
  RecordPluginScope(const RecordPluginScope&) = delete;
  RecordPluginScope& operator=(const RecordPluginScope&) = delete;

 private:
  const OutputHooks& hooks_;
};

}  // namespace qib
