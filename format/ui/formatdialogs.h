// The dialogs of the citation format engine: the field split markers
// (QibSetFieldSeparator), the format library's chooser and editor
// (QibGetFormatFile / QibEditFormat with the FmtListUp list), the name of a new
// library format (QibGetFormatName1 / QibGetFormatName2) and the definition-file
// dialog (QibFormatDefFile). Each dialog's objectName is its template name and
// each control carries its fixed id (core/ui/dialogids.h); the work
// itself is done by the engine (format/formatlibrary.h, format/template.h).
#pragma once
#include <QListWidget>
#include <functional>
#include <string>

#include "format/citationformat.h"
#include "format/formatlibrary.h"
#include "settings/folders.h"
#include "core/ui/dialogids.h"

class QLineEdit;
class QRadioButton;

namespace qib {

// ---- control ids ----------------------------------------------------------
// OK ("読み込み", "実行") is kCtlOk, Cancel ("終了") kCtlCancel and Help kCtlHelp
// (core/ui/dialogids.h).
constexpr int kIdAuthorMarkerEdit = 417;       // QibSetFieldSeparator: authors marker
constexpr int kIdTitleMarkerEdit = 418;        // QibSetFieldSeparator: titles marker
constexpr int kIdSourceMarkerEdit = 419;       // QibSetFieldSeparator: sources marker
constexpr int kIdGeneralMarkerEdit = 420;      // QibSetFieldSeparator: general marker
constexpr int kIdFormatListKeys = 288;         // FmtListUp, the control that takes the keys
constexpr int kIdFormatEdit = 428;             // "編集"
constexpr int kIdFormatNew = 429;              // "新規保存" / "新規作成"
constexpr int kIdFormatDelete = 430;           // "削除"
constexpr int kIdFormatUp = 360;               // "上へ"
constexpr int kIdFormatDown = 471;             // "下へ"
constexpr int kIdFormatNameEdit = 498;         // QibGetFormatName1/2: the name
constexpr int kIdFormatNameText = 499;         // QibGetFormatName1/2: the explanatory text
constexpr int kIdDefinitionRead = 431;         // QibFormatDefFile: read from a definition file
constexpr int kIdDefinitionWrite = 432;        // QibFormatDefFile: write to a definition file

// ---- help topics ----------------------------------------------------------
constexpr int kHelpSetFieldSeparator = 392;    // QibSetFieldSeparator
constexpr int kHelpGetFormatFile = 320;        // QibGetFormatFile
constexpr int kHelpEditFormat = 339;           // QibEditFormat
constexpr int kHelpFormatName = 340;           // QibGetFormatName1/2
constexpr int kHelpFormatDefFile = 327;        // QibFormatDefFile

// ---- limits and texts -----------------------------------------------------
constexpr int kMarkerEditChars = 35;           // characters read from a marker edit
constexpr int kFormatNameChars = 49;           // characters of a format name
constexpr int kFormatListLines = 12;           // lines FmtListUp shows
inline constexpr char16_t kDefinitionFileTitle[] = u"書式定義ﾃｷｽﾄﾌｧｲﾙをｵｰﾌﾟﾝする";  // its file dialogs
inline constexpr char16_t kEmptyFormatName[] = u"?";  // the name given for an empty name edit

// Modes of ChooseFormatFromFile and AskFormatName.
constexpr int kFormatFromEditor = 0;           // the citation format editor (QibGetFormatName2)
constexpr int kFormatFromListPage = 2;         // the list-format page (QibGetFormatName1)

// Results of the citation format editor.
constexpr int kEditorOk = 1;                   // OK
constexpr int kEditorStoreAsNew = 2;           // OK with "新規保存"

// The citation format editor (QibEditFormatFirst) on state.EditedFormat as the
// caller prepared it; showStoreAsNew offers its "新規保存" button. Returns
// kEditorOk, kEditorStoreAsNew, or anything else when cancelled.
using FormatEditorHook = std::function<int(WindowHandle owner, FormatState& state, bool showStoreAsNew)>;

// What the dialogs work with: the format state, the folders (the library and
// Qib.ini in the settings folder, the definition files' folder, the help), the
// shell's beep (BeepIfEnabled; empty is silent) and the format editor (empty:
// the library editor cannot make or edit formats and disables those buttons).
struct FormatDialogContext {
  FormatState* state = nullptr;
  FolderState* folders = nullptr;
  std::function<void()> beep;
  FormatEditorHook editFormat;

  void Beep() const {
    if (beep) beep();
  }
  std::function<void(int)> Help() const { return folders != nullptr ? folders->showHelp : nullptr; }
};

// The library file: Qib.fmt in the settings folder.
std::u16string FormatLibraryPath(const FolderState& folders);

// ---- entry points ---------------------------------------------------------

// QibSetFieldSeparator: edits the four field split markers; on OK writes them to
// the state and to Qib.ini. 1 after OK, 0 cancelled.
int EditFieldSplitMarkers(WindowHandle owner, FormatDialogContext& context);
// QibGetFormatName1 (mode 2) or QibGetFormatName2 (any other mode): 1 with the
// name (an empty edit gives "?"), 0 when cancelled (name left empty).
int AskFormatName(WindowHandle owner, const FormatDialogContext& context, int mode, std::u16string& name);
// QibGetFormatFile: loads a library format into `format`, or stores `format`
// as a new library format under a name asked first (which `format` then
// carries). 1 when a format was loaded or stored, else 0 (also when the library
// cannot be opened).
int ChooseFormatFromFile(WindowHandle owner, FormatDialogContext& context, CitationFormat& format, int mode);
// QibEditFormat (list-window command 121): edit, make, delete and order the
// library's formats. 0 when closed, -1 when the library cannot be opened.
int EditFormatFile(WindowHandle owner, FormatDialogContext& context);
// QibFormatDefFile: reads `format` from a definition file (1) or writes it to one
// (0); 0 also when cancelled or refused.
int ReadOrWriteFormatDefinition(WindowHandle owner, FormatDialogContext& context, CitationFormat& format);

// ---- the dialogs (shown modally by the entry points; tests drive them) -----

class SetFieldSeparatorDialog : public QibDialogBase {
  Q_OBJECT

 public:
  SetFieldSeparatorDialog(QWidget* parent, FormatDialogContext& context);
  // Reads the four edits into the markers, writes them and closes.
  void accept() override;

 private:
  FormatDialogContext& context_;
  QLineEdit* edits_[4] = {};
};

class FormatNameDialog : public QibDialogBase {
  Q_OBJECT

 public:
  FormatNameDialog(QWidget* parent, const FormatDialogContext& context, int mode);
  // The name entered ("?" for an empty edit).
  std::u16string Name() const;

 private:
  QLineEdit* edit_ = nullptr;
};

// The list of a library's formats: one line per format name, the keys mapped as
// the list boxes of the program's dialogs map them (Enter OK, Esc Cancel, Up and
// Down, Page Up and Page Down move the selection, Left and Right scroll); moving
// past either end beeps; a double-click is OK.
class FmtListUp : public QListWidget {
  Q_OBJECT

 public:
  FmtListUp(QWidget* parent, std::function<void()> beep);
  // Moves the selection by `delta` lines; beeps when it is already at that end.
  void MoveSelection(int delta);

 signals:
  void command(int id);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int PageLines() const;
  std::function<void()> beep_;
};

// QibGetFormatFile (chooser; `format` is the caller's buffer) or QibEditFormat
// (editor; no buffer). The library must be open.
class FormatFileDialog : public QibDialogBase {
  Q_OBJECT

 public:
  FormatFileDialog(QWidget* parent, FormatDialogContext& context, FormatLibrary& library, CitationFormat* format,
                   int mode);
  FmtListUp* List() const { return list_; }
  // Runs a command of the dialog: its buttons' ids, and OK/Cancel from the list.
  void Command(int id);

 private:
  void Fill(int select);
  int Selected() const;
  void Load();
  void StoreAsNew();
  void NewFormat();
  void EditSelected();
  void DeleteSelected();
  void MoveSelected(int delta);
  WindowHandle Owner();

  FormatDialogContext& context_;
  FormatLibrary& library_;
  CitationFormat* format_;  // the chooser's buffer; null in the editor
  int mode_;
  FmtListUp* list_ = nullptr;
};

class FormatDefFileDialog : public QibDialogBase {
  Q_OBJECT

 public:
  FormatDefFileDialog(QWidget* parent, FormatDialogContext& context, CitationFormat& format);
  // "実行": reads or writes as the radios say; ends with 1 after a read, 0 after
  // a write or a refusal; stays open when the file dialog is cancelled.
  void accept() override;

 private:
  FormatDialogContext& context_;
  CitationFormat& format_;
  QRadioButton* read_ = nullptr;
};

}  // namespace qib
