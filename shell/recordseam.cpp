// Makes QibRecord inside the record frame and fills its host from the shell.
#include "shell/recordseam.h"

#include "export/export.h"
#include "format/ui/formatdialogs.h"
#include "core/messages.h"
#include "import/importengine.h"
#include "import/pluginhosts.h"
#include "platform/file.h"
#include "retrieval/duplicatecheck.h"
#include "platform/beep.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/jumphistory.h"
#include "shell/listwindow.h"
#include "shell/record.h"
#include "shell/smalldialogs.h"

namespace qib {

RecordWindowFactory MakeRecordWindowFactory() {
  return [](QibPopup& popup, ShellState& s, QibFrame& frame) -> RecordWindowBase* {
    RecordWindowHost host;
    host.setListRow = [&frame](int row, int mode) {
      if (QibList* list = frame.list()) list->SetCurrentRow(row, mode == kRowScroll ? kRowScroll : kRowSilent);
    };
    host.moveListCursor = [&frame](int command) {
      if (QibList* list = frame.list()) list->MoveListCursor(command);
    };
    host.closeFrame = [&frame] { frame.CloseRecordFrame(); };
    host.frameCommand = [&frame](int id) { frame.onCommand(id); };
    host.jumpDialog = [&frame, &s] {
      int row = ShowJumpDialog(frame, s, s.cursor.currentRow);
      if (row < 0) {
        ShowMessage(frame.handle(), kMsgBadNumber, kMsgKindOk, 0);
        return 0;
      }
      return row;
    };
    host.addJumpHistory = [&s](int record) {
      const int row = s.cursor.currentRow;
      const int from = row >= 1 && row <= s.rowCount() ? s.db.list.order[row] : 0;
      RecordJump(s.jump, from, record);
    };
    host.displayOptionsSettled = [&s](int showRemark, int showUid) {
      s.switches.showRemark = showRemark;
      s.switches.showUid = showUid;
    };
    host.showHelp = [&frame](int topic) { frame.ShowHelp(topic); };
    // The list's group column and the record window share the names.
    host.namesChanged = [&s](const GroupNameTable& groups, const RemarkStrings& remarks) {
      s.groups = groups;
      s.remarks = remarks;
    };
    host.editSplitMarkers = [&frame, &s] {
      FormatDialogContext context;
      context.state = &s.format;
      context.folders = &s.folders;
      context.beep = [] { BeepIfEnabled(); };
      return EditFieldSplitMarkers(frame.handle(), context);
    };
    host.sendCurrentRecord = [&frame, &s] {
      ExportContext context = MakeListExportContext(s, frame.handle());
      ExportState state;
      return SendCurrentRecord(context, state);
    };
    host.checkDuplicate = [&frame](const RecordBuffer& record, int position, int mode, int hideJump,
                                   int showStop) {
      ShellState& state = frame.state();
      return CheckRecordDuplicate(frame.handle(), state.db, record, nullptr, position, mode, hideJump, showStop,
                                  MakeShellDuplicateDialog(state));
    };
    host.pasteRecordFromClipboard = [&frame, &s](RecordBuffer& target) {
      ImportOptions options;
      UntaggedLayout layout;
      ImportContext context;
      context.owner = frame.handle();
      context.db = &s.db;
      context.folders = &s.folders;
      context.options = &options;
      context.layout = &layout;
      return PasteRecordFromClipboard(context, target, nullptr, nullptr);
    };
    host.writeNumber = [&frame](int row) {
      if (QibList* list = frame.list()) list->NumberWritingCommand(kCmdWriteNumber, row);
    };
    host.numberFormat = [&frame] {
      if (QibList* list = frame.list()) list->NumberWritingCommand(kCmdNumberFormat, 0);
    };
    host.runUtilityPlugin = [&frame, &s](RecordBuffer& record) {
      PluginEnvironment env;
      env.programFolder = ProgramFolder();
      env.settingsFile = s.settingsFile();
      // While the plug-in works: the main windows disabled and the wait cursor.
      auto busy = [&frame, &s](bool on) {
        frame.EnableMainWindows(!on, true);
        if (s.db.hooks.waitCursor) s.db.hooks.waitCursor(on);
      };
      return RunUtilityPlugin(env, frame.handle(), record, s.format.SplitMarkers, busy);
    };
    RecordDisplayOptions options;
    options.showRemark = s.switches.showRemark;
    options.showMemo = s.switches.showMemo;
    options.showNote = s.switches.showNote;
    options.showUid = s.switches.showUid;
    auto* record = new QibRecord(&popup, s.db, s.settingsFile(), std::move(host), options, s.cursor.currentRow);
    record->setFont(MakeDisplayFont(s.displayFont));
    popup.installEventFilter(record);
    return record;
  };
}

}  // namespace qib
