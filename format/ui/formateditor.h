// The citation format editor and its dialogs: the main editor in its two forms
// (QibFormatFirst before a reference list, QibEditFormatFirst for a library
// format), the in-text sheet (QibTextMain, QibTextOption), the number form
// (QibFormatNumber), the citation method (QibCitationMethod), the punctuation
// and author options (QibSetPunctOption, QibSetAuthorOption), the list-format
// sheet with its five pages and live preview, the sample chooser
// (QibGetTextSample), the capitals dialog (SetToUpper) and the two exception
// views. A sheet is a dialog with a tab per page; each page's objectName is its
// template name, and pages reuse control ids, so tests find a control within
// its page.
#pragma once
#include <QDialog>
#include <functional>
#include <string>

#include "format/citationformat.h"
#include "format/outputhooks.h"
#include "format/ui/formatdialogs.h"

class QTextEdit;
class QLabel;

namespace qib {

struct DatabaseState;
struct GroupNameTable;

// ---- help topics ------------------------------------------------------------
constexpr int kHelpFormatFirst = 328;
constexpr int kHelpCitationMethod = 312;
constexpr int kHelpTextMain = 410;
constexpr int kHelpTextOption = 411;
constexpr int kHelpPunctOption = 399;
constexpr int kHelpAuthorOption = 390;
constexpr int kHelpFormatNumber = 333;
constexpr int kHelpListMain = 332;
constexpr int kHelpListException = 331;
constexpr int kHelpListAuthor = 330;
constexpr int kHelpListSource = 336;
constexpr int kHelpListOption = 334;
constexpr int kHelpTextSample = 344;
constexpr int kHelpToUpper = 418;
constexpr int kHelpNumberedView = 414;
constexpr int kHelpGroupedView = 413;
constexpr int kHelpCommonInformation = 420;  // 420-423 by the sort and in-text choices

// ---- control ids ------------------------------------------------------------
// QibFormatFirst / QibEditFormatFirst
constexpr int kIdFirstName = 291;
constexpr int kIdFirstComment = 292;
constexpr int kIdFirstLibrary = 334;      // "書式ﾌｧｲﾙ"
constexpr int kIdFirstStoreNew = 429;     // "新規保存"
constexpr int kIdFirstSorted = 335;
constexpr int kIdFirstUnsorted = 336;
constexpr int kIdFirstSortKeys = 337;
constexpr int kIdFirstByNumber = 338;
constexpr int kIdFirstByAuthor = 339;
constexpr int kIdFirstTextDetail = 340;
constexpr int kIdFirstNumbered = 341;
constexpr int kIdFirstUnnumbered = 342;
constexpr int kIdFirstListDetail = 343;
constexpr int kIdFirstMethod = 344;
constexpr int kIdFirstDefinition = 193;   // "書式定義ﾌｧｲﾙ"
constexpr int kIdFirstCommon = 299;       // "共通の情報"
// QibTextMain / QibTextOption / QibFormatAuthor
constexpr int kIdCiteTypes = 356;
constexpr int kIdOwnTemplate = 297;
constexpr int kIdAuthorNumber = 392;
constexpr int kIdLeadingAuthor = 393;
constexpr int kIdEtal = 362;
constexpr int kIdJetal = 363;
constexpr int kIdSeparator = 364;
constexpr int kIdJSeparator = 365;
constexpr int kIdSameSeparator = 367;
constexpr int kIdWithAnd = 368;
constexpr int kIdWithAmp = 369;
constexpr int kIdCommaBefore = 227;
constexpr int kIdArranged = 351;
constexpr int kIdPunctInsert = 358;
constexpr int kIdPunctOption = 399;
constexpr int kIdPunctRemove = 359;
constexpr int kIdCapitals = 360;
constexpr int kIdInitials = 397;
constexpr int kIdAddSpace = 395;
constexpr int kIdRemoveSpace = 396;
constexpr int kIdReverse = 398;
constexpr int kIdAuthorOption = 400;
constexpr int kIdFamilyOnly = 402;
constexpr int kIdIgnoreJapanese = 366;
// QibSetPunctOption / QibSetAuthorOption
constexpr int kIdPunctComma = 404;
constexpr int kIdPunctNoComma = 405;
constexpr int kIdReverseAll = 406;
constexpr int kIdReverseFirst = 261;
constexpr int kIdReverseRest = 407;
// QibFormatNumber
constexpr int kIdNumberStyle = 348;
constexpr int kIdFirstNumber = 349;
constexpr int kIdNumberArranged = 351;
constexpr int kIdNumberRanges = 352;
constexpr int kIdNumberSuperscript = 353;
// QibCitationMethod
constexpr int kIdMethodNormal = 345;
constexpr int kIdMethodGroup = 346;
constexpr int kIdMethodDuplicated = 347;
constexpr int kIdTemplate = 370;          // also the list pages' template
// the list sheet
constexpr int kIdListTitle = 153;
constexpr int kIdSample = 425;
constexpr int kIdInsertField = 375;
constexpr int kIdFieldItems = 376;
constexpr int kIdInsertSymbol = 377;
constexpr int kIdSymbols = 378;
constexpr int kIdListLibrary = 334;
constexpr int kIdNextRecord = 262;        // "該当ﾚｺｰﾄﾞ"
constexpr int kIdPreview = 371;
constexpr int kIdPreviewCaption = 202;
constexpr int kIdTakeTemplate = 3701;     // "更新"
constexpr int kIdExceptionSlot = 348;
constexpr int kIdAlphabeticalOnly = 257;
constexpr int kIdNonAlphabeticalOnly = 258;
constexpr int kIdGroupJournal = 156;      // then 379-387 Review .. "3:"
constexpr int kIdNumberedView = 388;
constexpr int kIdGroupedView = 389;
constexpr int kIdSourcePunctInsert = 358;
constexpr int kIdSourcePunctRemove = 359;
constexpr int kIdReformPage = 415;
constexpr int kIdStartPageOnly = 414;
constexpr int kIdRecordPlugin = 412;
constexpr int kIdRecordPluginName = 413;
constexpr int kIdToUpperButton = 361;
constexpr int kIdNoWrap = 422;
constexpr int kIdWrap = 421;
constexpr int kIdWrapWidth = 423;
constexpr int kIdWrapIndent = 424;
constexpr int kIdRecordIdOption = 243;
constexpr int kIdUntaggedOption = 416;
constexpr int kIdMarkerAuthors = 417;     // 417-420 the four field split markers
// QibGetTextSample
constexpr int kIdSample1 = 425;
constexpr int kIdSample2 = 426;
constexpr int kIdSample3 = 427;
// SetToUpper
constexpr int kIdUpperAuthors = 108;
constexpr int kIdUpperTitle = 153;
constexpr int kIdUpperSource = 154;
constexpr int kIdUpperKeywords = 109;
constexpr int kIdUpperWestern = 110;
// the exception views
constexpr int kIdViewList = 3702;
constexpr int kIdViewDelete = 390;
constexpr int kIdViewClear = 391;

// Modes of EditListFormat.
constexpr int kListSheetEditor = 0;  // QibFormatMain2: template in an edit
constexpr int kListSheetExport = 1;  // QibFormatMain: the recent templates in a combo, the library button
constexpr int kListSheetPrint = 2;   // as export, without line wrapping

// What the editor's dialogs work with besides the formats.
struct FormatEditorContext {
  FormatDialogContext* dialogs = nullptr;  // the format state, folders, help and beep
  DatabaseState* database = nullptr;       // the preview's records and the record count (may be null)
  int currentPosition = 1;                 // the list position the preview starts at
  const OutputHooks* outputHooks = nullptr;  // the record plug-in of the preview
  const GroupNameTable* groups = nullptr;    // the names of the grouped view (null: the built-in ones)
  // 337: the sort keys embedded in a format; empty disables the button.
  std::function<bool(WindowHandle owner, CitationFormat& format)> editSortKeys;
  // 412: chooses a record plug-in into the format's FilterDll; false when
  // choosing failed. Empty disables the button.
  std::function<bool(WindowHandle owner, OutputFormat& format)> chooseRecordPlugin;

  FormatState& state() const { return *dialogs->state; }
  int RecordCount() const;
  void Beep() const { dialogs->Beep(); }
  std::function<void(int)> Help() const { return dialogs->Help(); }
};

// The main editor on `working`: libraryForm chooses QibEditFormatFirst. 1 OK, 2
// "新規保存", 0 cancelled.
int RunFormatFirstDialog(WindowHandle owner, FormatEditorContext& context, CitationFormat& working,
                         bool libraryForm, bool showStoreAsNew);
// Fills the output hooks' formatFirst and libraryFirst and the dialog
// context's editFormat with the main editor.
void InstallFormatEditor(OutputHooks& hooks, FormatDialogContext& dialogs, std::function<FormatEditorContext()> make);

// The in-text sheet on `working`'s [Text] part: 0 after OK, -1 otherwise.
int EditTextCitationFormat(WindowHandle owner, FormatEditorContext& context, CitationFormat& working);
// QibFormatNumber on a copy of `part`: 1 after OK (the part replaced), else 0.
int EditNumberFormat(WindowHandle owner, FormatEditorContext& context, OutputFormat& part, bool inText);
// QibCitationMethod: 1 after OK (method and template stored), 0 otherwise or
// while the list is sorted.
int ChooseCitationMethod(WindowHandle owner, FormatEditorContext& context, CitationFormat& working);
// QibSetPunctOption: the new Punctuation, or 0 when cancelled or not offered.
int ChoosePunctOption(WindowHandle owner, FormatEditorContext& context, int punctuation);
// QibSetAuthorOption: the new author flags, or 0 when cancelled.
int ChooseAuthorOption(WindowHandle owner, FormatEditorContext& context, int authorFlags);
// QibGetTextSample: the sample's template into `text` and its index 0-2, or -1.
int ChooseFormatBySample(WindowHandle owner, FormatEditorContext& context, std::u16string& text);
// SetToUpper on a copy: 1 after OK (ToUpper stored), else 0.
int EditUppercaseFields(WindowHandle owner, FormatEditorContext& context, OutputFormat& format);

// The list-format sheet on a copy of `format` and `title`: 1 after OK (both
// replaced, and for export and printing CurrentFormat's list part too), else 0
// with both untouched.
int EditListFormat(WindowHandle owner, FormatEditorContext& context, OutputFormat& format, std::u16string& title,
                   bool numberingRequired, int mode);

// Kinds of ShowExceptionFormatView.
constexpr int kNumberedView = 0;
constexpr int kGroupedView = 1;
// The numbered or grouped view of `format`'s exception slots: the slot chosen
// (1-10), or 0.
int ShowExceptionFormatView(WindowHandle owner, FormatEditorContext& context, OutputFormat& format, int kind);

// The preview: the record at `position` under `format` (its first applying
// exception slot or the main template) into `view`, its caption into `caption`.
// The slot used (0 main, 1-10), or -1 ("表示不能").
int PreviewCitation(FormatEditorContext& context, const OutputFormat& format, int position, QTextEdit* view,
                    QLabel* caption);

}  // namespace qib
