// The output steps later modules fill in: the before-a-list format editor, the
// standard list template and the output record plug-in (see outputhooks.h).
#include "format/outputhooks.h"

#include "format/formateditor.h"

namespace qib {

namespace {
constexpr int kAnswerUnits = 80;  // the plug-in's answer text
}

int EditCitationFormat(const OutputHooks& hooks, WindowHandle owner, DatabaseState* /*database*/,
                       RecordList* /*list*/, RecordBuffer* /*record*/, int mode, bool showStoreAsNew,
                       FormatState& state) {
  int result = kEditFormatCancelled;
  if (mode == kEditFormatBeforeList) {
    CitationFormat working = state.CurrentFormat;
    result = hooks.formatFirst ? hooks.formatFirst(owner, state, working, showStoreAsNew) : kEditFormatOk;
    if (result == kEditFormatOk || result == kEditFormatStoreNew) {
      // A method other than normal needs an unsorted, numbered list cited by number.
      SettleCitationMethod(working);
      state.EditedFormat = working;
      state.CurrentFormat = working;
    } else {
      result = kEditFormatCancelled;
    }
  } else if (mode == kEditFormatLibrary && hooks.libraryFirst) {
    CitationFormat working = state.EditedFormat;
    result = hooks.libraryFirst(owner, state, working, showStoreAsNew);
    if (result == kEditFormatOk || result == kEditFormatStoreNew) state.EditedFormat = working;
    else result = kEditFormatCancelled;
  }
  // Row 6 of the cite-type table always belongs to the format in use.
  RebuildCiteTypeTable(state, state.CurrentFormat);
  return result;
}

std::u16string GetStandardFormatString(const OutputFormat& format) {
  const std::u16string_view pending = PendingTemplateOf(format);
  if (!pending.empty()) return std::u16string(pending);
  return std::u16string(SlotText(format.Command));
}

int LoadOutputRecordPlugin(const OutputHooks& hooks, WindowHandle owner, const RecordBuffer& record,
                           const OutputFormat& format) {
  if (!hooks.recordPlugin.load) return 0;
  return hooks.recordPlugin.load(owner, record, format);
}

int CallOutputRecordPlugin(const OutputHooks& hooks, RecordBuffer& record, int position, int count,
                           std::u16string& answer) {
  answer.clear();
  if (!hooks.recordPlugin.call) return 0;
  int result = hooks.recordPlugin.call(record, position, count, answer);
  if (answer.size() > kAnswerUnits) answer.resize(kAnswerUnits);
  return result < 0 ? -1 : 0;
}

void UnloadOutputRecordPlugin(const OutputHooks& hooks) {
  if (hooks.recordPlugin.unload) hooks.recordPlugin.unload();
}

}  // namespace qib
