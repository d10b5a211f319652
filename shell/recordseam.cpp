// Makes QibRecord inside the record frame and fills its host from the shell.
#include "shell/recordseam.h"

#include "export/export.h"
#include "format/ui/formatdialogs.h"
#include "core/messages.h"
#include "core/ui/chartabledialog.h"
#include "import/importengine.h"
#include "import/addins.h"
#include "import/pluginhosts.h"
#include "platform/file.h"
#include "retrieval/duplicatecheck.h"
#include "platform/beep.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/jumphistory.h"
#include "shell/listbrushes.h"
#include "shell/linkdialogs.h"
#include "shell/listwindow.h"
#include "shell/record.h"
#include "shell/searchcommands.h"
#include "shell/smalldialogs.h"
#include "shell/sourcereformseam.h"
#include "shell/recordpluginseam.h"
#include "platform/qt/messagebox_qt.h"
#include "storage/ui/dictionarydialog.h"

namespace qib {

namespace {

// What the record window's commands open their dialogs and messages over: the
// record frame (the frame before it exists), so that they, and the window after
// them, stay in front of the list window. The record frame itself, not the
// record window inside it: while a command runs the frame's windows are
// disabled down to the record frame's contents, and a dialog over a disabled
// parent would take no input.
QWidget* RecordWindowOwner(QibFrame& frame) {
  return frame.recordWindow() != nullptr ? frame.recordWindow()->window() : static_cast<QWidget*>(&frame);
}
WindowHandle RecordOwnerHandle(QibFrame& frame) { return ToWindowHandle(RecordWindowOwner(frame)); }

}  // namespace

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
    host.refreshStatusBar = [&frame] {
      if (QibList* list = frame.list()) list->RefreshStatusBar();
    };
    host.frameCommand = [&frame](int id) { frame.RunCommandFor(RecordWindowOwner(frame), id); };
    host.jumpDialog = [&frame, &s] {
      int row = ShowJumpDialog(frame, s, s.cursor.currentRow, RecordWindowOwner(frame));
      if (row < 0) {
        ShowMessage(RecordOwnerHandle(frame), kMsgBadNumber, kMsgKindOk, 0);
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
    host.namesChanged = [&s](const GroupNameTable& groups) { s.groups = groups; };
    host.editSplitMarkers = [&frame, &s] {
      FormatDialogContext context;
      context.state = &s.format;
      context.folders = &s.folders;
      context.beep = [] { BeepIfEnabled(); };
      return EditFieldSplitMarkers(RecordOwnerHandle(frame), context);
    };
    host.sendCurrentRecord = [&frame, &s] {
      ExportContext context = MakeListExportContext(s, RecordOwnerHandle(frame));
      ExportState state;
      return SendCurrentRecord(context, state);
    };
    host.checkDuplicate = [&frame](const RecordBuffer& record, int position, int mode, int hideJump,
                                   int showStop) {
      ShellState& state = frame.state();
      return CheckRecordDuplicate(RecordOwnerHandle(frame), state.db, record, nullptr, position, mode, hideJump, showStop,
                                  MakeShellDuplicateDialog(state));
    };
    host.pasteRecordFromClipboard = [&frame, &s](RecordBuffer& target) {
      ImportOptions options;
      UntaggedLayout layout;
      ImportContext context;
      context.owner = RecordOwnerHandle(frame);
      context.db = &s.db;
      context.folders = &s.folders;
      context.options = &options;
      context.layout = &layout;
      return PasteRecordFromClipboard(context, target, nullptr, nullptr);
    };
    host.writeNumber = [&frame](int row) {
      if (QibList* list = frame.list()) list->NumberWritingCommand(kCmdWriteNumber, row, RecordOwnerHandle(frame));
    };
    host.toggleSelection = [&frame](int row) {
      if (QibList* list = frame.list()) list->ToggleSelectionAt(row, false);
    };
    host.numberFormat = [&frame] {
      if (QibList* list = frame.list()) list->NumberWritingCommand(kCmdNumberFormat, 0, RecordOwnerHandle(frame));
    };
    host.searchCommand = [&frame, &s](int command, int row) {
      return RecordSearchCommand(s, frame, RecordWindowOwner(frame), command, row);
    };
    host.resetFindInScreen = [&s] { ResetFindInScreen(s.search.findInScreen); };
    host.refreshStatusBar = [&frame] {
      if (QibList* list = frame.list()) list->RefreshStatusBar();
    };
    host.runUtilityPlugin = [&frame, &s](RecordBuffer& record) {
      const PluginEnvironment env = ShellPluginEnvironment(s);
      // While the plug-in works: the main windows disabled and the wait cursor.
      auto busy = [&frame, &s](bool on) {
        frame.EnableMainWindows(!on, true);
        if (s.db.hooks.waitCursor) s.db.hooks.waitCursor(on);
      };
      // The chooser and the plug-in's own dialogs belong to the record window.
      return RunUtilityPlugin(env, ToWindowHandle(RecordWindowOwner(frame)), record, s.format.SplitMarkers, busy);
    };
    host.runRecordPlugin = [&frame, &s](int command, int record) {
      QWidget* owner = RecordWindowOwner(frame);
      const int changed = RecordWindowPluginCommand(s, frame, owner, command, record);
      if (changed > 0) {
        if (QibList* list = frame.list()) {
          list->ForgetRowBuffer();
          list->RepaintList();
        }
      }
      return changed;
    };
    host.runRecordAddin = [&frame, &s](RecordBuffer& record) {
      // The frame stays disabled while the add-in runs; the wait cursor while its
      // function works.
      auto busy = [&s](bool on) {
        if (s.db.hooks.waitCursor) s.db.hooks.waitCursor(on);
      };
      frame.EnableMainWindows(false, true);
      const int r = RunRecordAddin(s.addins, RecordOwnerHandle(frame), record, s.format.SplitMarkers, busy);
      frame.EnableMainWindows(true, true);
      // Details read into the record leave every field to be saved; a record
      // shown on the Web stays as it was.
      if (r > 0 && s.addins.recordMode == kAddinModeRead) record.changed = kAllFieldsChanged;
      return r;
    };
    host.reformSource = [&frame, &s](RecordBuffer& record) {
      return RecordSourceReformCommand(s, RecordWindowOwner(frame), record);
    };
    host.pickFromDictionary = [&s](QWidget* owner, std::u16string_view key, const QRect* placeAt) {
      return PickFromDictionary(owner, MakeDictionaryPickContext(s), key, placeAt);
    };
    host.showCharTable = [&frame, &s](QWidget* owner) { return MakeCharacterTableChoice(s, frame, owner)(); };
    host.showLinks = [&frame, &s](RecordBuffer& record, bool shortForm) {
      QWidget* owner = RecordWindowOwner(frame);
      return ShowRecordLinks(owner, s, record, shortForm);
    };
    host.dropLinkFile = [&frame, &s](RecordBuffer& record, const std::u16string& path) {
      QWidget* owner = RecordWindowOwner(frame);
      return DropLinkFile(owner, s, record, path);
    };
    host.openLinkLine = [&frame, &s](const std::u16string& line) {
      QWidget* owner = RecordWindowOwner(frame);
      return OpenLinkLine(ToWindowHandle(owner), s.db.file, s.folders, line, LinkOpenerEnd(owner));
    };
    RecordDisplayOptions options;
    options.showRemark = s.switches.showRemark;
    options.showMemo = s.switches.showMemo;
    options.showNote = s.switches.showNote;
    options.showUid = s.switches.showUid;
    auto* record = new QibRecord(&popup, s.db, s.settingsFile(), std::move(host), options, s.cursor.currentRow);
    record->setFont(MakeDisplayFont(s.displayFont));
    ApplyRecordPaneColors(record, s);
    popup.installEventFilter(record);
    return record;
  };
}

}  // namespace qib
