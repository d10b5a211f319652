// The settings store: one reader and one writer per key group of Qib.ini, each
// with its default and its normalisation (clamp or mapping). Nothing is cached:
// every reader reads the file, every writer changes only its keys, in the order
// listed, and the change is on disk when the writer returns. Each accessor takes
// the full path of the settings file, so two files can be used side by side.
// Section and key names are in settings/settingsnames.h. The settings of the current
// citation format live in format/formatsettings.h.
//
// Writers return 0, or a negative code of platform/profile.h when a key could not
// be written; the program goes on with the values it holds.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/sortstate.h"
#include "core/splitmarkers.h"

namespace qib {

// ---- rooms (UTF-16 units including the terminator) -----------------------------
constexpr size_t kFaceNameRoom = 32;        // FontFaceName
constexpr size_t kSettingsPathRoom = 260;           // BitmapFile, File1..4, StartupFile
constexpr size_t kFolderRoom = 259;         // the folder values of QibDataFile
constexpr size_t kDoubleByteFontRoom = 80;  // DoubleByteFont
constexpr size_t kListItemRoom = 256;       // ListItem1..5
constexpr size_t kListLayoutNameRoom = 40;  // a list layout's name (39 characters)
constexpr size_t kRemarkRoom = 13;          // Remark1..8
// The four split markers as read: room 16, so a marker of the full 15 characters
// that the marker dialog stores survives a restart.
constexpr size_t kMarkerRoom = 16;
constexpr size_t kTextTagRoom = 64;         // TextTagString texts
constexpr size_t kRichTextFontRoom = 256;   // RichTextFonts entries (units read; bytes handed over)
constexpr size_t kPrinterTitleRoom = 80;    // PrinterSetup/Title
constexpr size_t kImportTagRoom = 32;       // the 14 tag keys, Delimiter
constexpr size_t kTagNameRoom = 20;         // TagName
constexpr size_t kTagCommentRoom = 78;      // TagComment
constexpr size_t kMethodTemplateRoom = 50;  // QibImportFile/SourceTemplate
constexpr size_t kLimitationRoom = 32;      // Limitation (the method's field width)
constexpr size_t kConversionRoom = 8;       // AuthorToSpace and the other conversion sets
constexpr size_t kTransferFormatRoom = 80;  // QibTransferFormat
constexpr size_t kToolTemplateRoom = 80;    // QibSourceOption/SourceTemplate
constexpr size_t kCommandHistoryRoom = 60;  // IndexCommand1..4, SearchCommand1..4
constexpr size_t kLinkDriveRoom = 3;        // LinkDrive
constexpr size_t kDownloadFileRoom = 256;   // DownloadFile
constexpr size_t kMemoFileRoom = 80;        // MemoFile
constexpr size_t kPluginValueRoom = 263;    // a number-and-text plug-in option as read
constexpr size_t kPluginTextRoom = 260;     // its text part
constexpr size_t kFunctionNameRoom = 80;    // ImportFunction, DownloadFunction, ExportFunction
constexpr size_t kBaseUrlRoom = 260;        // EUtilitiesBaseUrl

constexpr int kListLayoutCount = 5;     // ListItem1..5
constexpr int32_t kListColumnWidthMax = 16384;  // widest list column a layout keeps
constexpr int kRemarkCount = 8;         // Remark1..8
constexpr int kExtraGroupCount = 3;     // ExtraGroup1..3
constexpr int kTextTagCount = 22;       // TextTagString slots
constexpr int kImportTagCount = 14;     // the tag keys of QibImportFile
constexpr int kCommandHistoryCount = 4; // entries of a search history
constexpr int kRecentFileCount = 4;     // File1..4
constexpr int kSortKeyCount = 13;       // sort targets every caller offers

// Key codes of IsSoftKeyEnabled.
constexpr int kKeyCodeReturn = 13;  // Enter
constexpr int kKeyCodeTab = 9;      // Tab

// "Name" followed by the decimal number n ("Remark" 3 -> "Remark3").
std::u16string NumberedKey(std::u16string_view prefix, int n);
// The texts of the keys prefix1..prefix<count> of a section (room each, default
// empty). Returns how many are non-empty.
int GetNumberedTexts(std::u16string_view settingsFile, std::u16string_view section, std::u16string_view prefix,
                     size_t room, std::u16string* texts, int count);
// Writes texts[i] to prefix<i+1>, for i < count.
int SaveNumberedTexts(std::u16string_view settingsFile, std::u16string_view section, std::u16string_view prefix,
                      const std::u16string* texts, int count);
// Writes the non-empty texts among the first `count` in order from prefix1 on,
// then empties the keys after the last one written up to prefix<keyCount>, so a
// removed entry does not come back.
int SaveCompactedTexts(std::u16string_view settingsFile, std::u16string_view section, std::u16string_view prefix,
                       const std::u16string* texts, int count, int keyCount);

// ==== display and record-window settings ========================================

int GetSelectBufferNumber(std::u16string_view settingsFile);  // 1..4 (below 1 gives 2)
int SaveSelectBufferNumber(std::u16string_view settingsFile, int number);

// 0 ANSI, 2 UTF-16 or 4 UTF-8; any other stored value reads as 0.
int GetCharacterSetValue(std::u16string_view settingsFile);
int SaveCharacterSetValue(std::u16string_view settingsFile, int value);

int GetTeXSystemCharacter(std::u16string_view settingsFile, std::u16string& out, size_t room);
int SaveTeXSystemCharacter(std::u16string_view settingsFile, std::u16string_view text);

// 13 reads ReturnKey, 9 TabKey (on when above 0); any other code answers 1.
int IsSoftKeyEnabled(std::u16string_view settingsFile, int keyCode);
int SaveSoftKeyDefinition(std::u16string_view settingsFile, int enterMode, int tabMode);

int GetToolBarOption(std::u16string_view settingsFile);    // flag, default 1
int GetHeaderOption(std::u16string_view settingsFile);     // flag, default 1
int GetStatusBarOption(std::u16string_view settingsFile);  // flag, default 1
int GetTitleBarOption(std::u16string_view settingsFile);   // flag, default 1
int SaveToolBarOption(std::u16string_view settingsFile, int value);
int SaveHeaderOption(std::u16string_view settingsFile, int value);
int SaveStatusBarOption(std::u16string_view settingsFile, int value);
int SaveTitleBarOption(std::u16string_view settingsFile, int value);

// List colours (stored RGB values 0x00BBGGRR). A negative stored value leaves
// the colour the program holds.
struct DisplayColors {
  int32_t figure = 0x008000;      // numbers in the list
  int32_t id = 0xA00000;          // record IDs
  int32_t text = 0;               // text
  int32_t background = 0xFFFFFF;  // list background
};
// Fills the colours and returns ListPattern (as stored).
int GetDisplayColors(std::u16string_view settingsFile, DisplayColors& colors);
int SaveDisplayColors(std::u16string_view settingsFile, const DisplayColors& colors, int listPattern);

struct SelectColors {
  std::array<int32_t, 4> colors = {0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0};  // A..D
  int32_t current = 0xC0C0C0;  // colour of the list's current selection record
};
// Fills A..D (negative values leave the held colour) and makes the colour of
// selection record `currentSelection` (0..3) the current one.
int GetSelectColors(std::u16string_view settingsFile, int currentSelection, SelectColors& colors);
int SaveSelectColors(std::u16string_view settingsFile, const SelectColors& colors);

// A logical font description, as the display and output fonts keep it.
struct FontDescription {
  std::u16string faceName = u"Lucida Sans Unicode";  // at most 31 characters
  int32_t height = -15;  // negative: character height in pixels
  int32_t width = 0;
  int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};
// Face and height from the settings (a height of 0 or beyond +-100 reads as -15);
// the width is set to 0.
int GetDisplayFont(std::u16string_view settingsFile, FontDescription& font);
// Writes FontHeight, FontFaceName and LineHeight, in that order.
int SaveDisplayFont(std::u16string_view settingsFile, const FontDescription& font, int lineHeight);
// LineHeight; a value below 1 reads as 20 (the list divides by it).
int GetLineHeight(std::u16string_view settingsFile);

// BitmapFile into `path`; returns BitmapHeight (below 15 gives 15).
int GetBackgroundBitmap(std::u16string_view settingsFile, std::u16string& path);
int SaveBackgroundBitmap(std::u16string_view settingsFile, std::u16string_view path, int height);

// DoubleByteFont: when set and shorter than `room` characters, its ANSI bytes are
// appended to `bytes` (the text already in a buffer of `room` bytes, terminator
// included) if they fit in the bytes left; returns its length in characters, or
// 0 with `bytes` unchanged.
int GetDoubleByteFont(std::u16string_view settingsFile, std::string& bytes, size_t room);

// One named list layout, in the text form "%d, %d %d %d %d %d, %d %d %d %d %d, %s".
struct ListLayout {
  int32_t numbering = 0;               // 1: the number column shows record IDs
  std::array<int32_t, 5> kinds = {};   // column kind codes (0 = empty)
  std::array<int32_t, 5> widths = {};  // column widths in pixels
  std::u16string name;                 // at most 39 characters
};
using ListLayouts = std::array<ListLayout, kListLayoutCount>;
// 0, or -1 for a text of any other shape (layout untouched). Widths are clamped to
// 0..kListColumnWidthMax and used columns after an empty one move up over it.
int ParseListDisplayFormat(std::u16string_view text, ListLayout& layout);
std::u16string FormatListDisplayFormat(const ListLayout& layout);
// The built-in layout n (0..4) as text.
std::u16string_view DefaultListDisplayFormat(int n);
// Reads the five layouts (a text that does not parse gives the built-in one) and
// returns CurrentList (outside 0..4 gives 0). With resetFlag 1 the built-in
// layouts are taken without reading the file and 0 is returned.
int GetListDisplayFormats(std::u16string_view settingsFile, ListLayouts& layouts, int resetFlag);
int SaveListDisplayFormats(std::u16string_view settingsFile, int currentList, const ListLayouts& layouts);

using RemarkStrings = std::array<std::u16string, kRemarkCount>;
// Remark1..8 (room 13) with the caller's defaults; returns ShowRemark (flag).
int GetRemarkStrings(std::u16string_view settingsFile, RemarkStrings& remarks, const RemarkStrings& defaults);
// Writes the non-empty texts in order as Remark1, Remark2, ..., then empties the
// remaining keys up to Remark8.
int SaveRemarkStrings(std::u16string_view settingsFile, const RemarkStrings& texts);

int GetShowMemo(std::u16string_view settingsFile);  // 0 off, else 2..6
int GetShowNote(std::u16string_view settingsFile);  // flag
int GetShowUID(std::u16string_view settingsFile);   // flag
int SaveRecordDisplayOptions(std::u16string_view settingsFile, int remark, int memo, int note, int uid);
int GetRecordConfirm(std::u16string_view settingsFile);  // 1 or 2, anything else 0
int SaveRecordConfirm(std::u16string_view settingsFile, int value);
int IsRichEditControlEnabled(std::u16string_view settingsFile);  // 1 only for a stored 2

using ExtraGroups = std::array<std::u16string, kExtraGroupCount>;
int GetExtraGroups(std::u16string_view settingsFile, ExtraGroups& groups, size_t room);
int SaveExtraGroups(std::u16string_view settingsFile, const ExtraGroups& groups);

// ==== output settings outside the format record ===================================

int GetManuscriptType(std::u16string_view settingsFile);  // 2 RTF, 16 LaTeX, 0 other; a stored 0 gives 2
int SaveManuscriptType(std::u16string_view settingsFile, int type);
int GetTheBibliography(std::u16string_view settingsFile);  // as stored
int SaveTheBibliography(std::u16string_view settingsFile, int value);  // 1 when above 0, else 0

// The four field split markers; a value shorter than 2 characters gives the default.
int GetFormatSeparators(std::u16string_view settingsFile, FieldSplitMarkers& markers);
int SaveFormatSeparators(std::u16string_view settingsFile, const FieldSplitMarkers& markers);

// The output tags of the formatter: slots 0..21 (10 and 11 are not read and keep
// what the table holds) and the list-marker erase flag.
struct TextTagStrings {
  std::array<std::u16string, kTextTagCount> tags;
  int32_t listMarkerErase = 0;  // 1 when ListMarkerErase is nonzero
};
// Returns ListMarkerErase as stored.
int GetTextTagStrings(std::u16string_view settingsFile, TextTagStrings& table);
// CitationMarker alone, default "cite" (room 64); returns its length.
int GetCitationMarker(std::u16string_view settingsFile, std::u16string& marker);

// The RTF font table entries, in the ANSI code page, each at most 256 bytes (cut
// at a whole character).
struct RichTextFonts {
  std::string character;           // RichTextCharacter
  std::string greekCharacter;      // RichTextGreekCharacter
  std::string multibyteCharacter;  // RichTextMultibyteCharacter
};
constexpr size_t kRichTextFontBytes = 256;  // most bytes handed over per entry
// Returns FontHeight (outside 9..16 gives 12).
int GetRichTextFonts(std::u16string_view settingsFile, RichTextFonts& fonts);
int SaveRichTextFonts(std::u16string_view settingsFile, const RichTextFonts& fonts, int fontHeight);

// PrinterSetup/FontFaceName into the description; returns FontPoint (as stored).
int GetPrinterFont(std::u16string_view settingsFile, FontDescription& font);
int SavePrinterFont(std::u16string_view settingsFile, const FontDescription& font, int pointSize);

struct PrinterSetup {
  std::u16string title;  // default: the title held when reading
  int32_t left = 25, top = 25, right = 25, bottom = 25;  // margins, 0..100
  int32_t header = 0;    // flag
};
// Fills the title, margins and header flag; returns PageIndex << 16 | PrintLineHeight.
int GetPrinterSetup(std::u16string_view settingsFile, PrinterSetup& setup);
// Writes Title, MarginTop, MarginBottom, MarginRight, MarginLeft, PrintHeader,
// PrintLineHeight and PageIndex, in that order.
int SavePrinterSetup(std::u16string_view settingsFile, const PrinterSetup& setup, int lineHeight, int pageIndex);

// Returns WriteNumberMode (0..4) and sets the parenthesis flag.
int GetClipboardOptions(std::u16string_view settingsFile, int& useParenthesis);
int SaveClipboardOptions(std::u16string_view settingsFile, int numberMode, int useParenthesis);

// ==== import, search, sort, numbering and dictionary ================================

// The current import method as the settings keep it. The integer options are the
// method's 16-bit fields: only the low 16 bits of a stored value reach them.
struct ImportSettings {
  std::array<std::u16string, kImportTagCount> tags;  // Authors .. UID
  std::u16string tagName = u"既定値";
  std::u16string tagComment;
  std::u16string sourceTemplate = u"J V{:}P";
  int16_t makeAuthor = 0;
  int16_t makeSource = 0;
  int16_t tagStringent = 1;
  int16_t readAllData = 0;
  int16_t limitNumber = 0;    // 0..4
  int16_t spaceNeglected = 0;  // 0..10
  int16_t sourceOption = 7;    // 3 bits
  int16_t authorInitial = 0;
  std::u16string delimiter;
  std::u16string limitation = u"空行";
  std::u16string authorToSpace, keywordToSpace;
  std::u16string authorToComma, keywordToComma;
  std::u16string authorToClear, keywordToClear;
  int32_t importTarget = 0;  // 0..3
  int32_t importMode = 0;    // 1 counts, anything else is 0
  std::u16string transferFormat;  // untagged field order
  int32_t transferSeparator = 0;  // untagged separator kind 0..3
};
// The caller's defaults for the keys whose default is not fixed.
struct ImportDefaults {
  std::array<std::u16string, kImportTagCount> tags;  // the tag table's default tags
  std::u16string toSpace, toComma, toClear;           // conversion sets
  std::u16string transferFormat;                      // untagged field order
};
// Reads QibImportFile and QibTransferFile; returns the import target, plus 4
// when ImportMode is 1.
int GetImportSettings(std::u16string_view settingsFile, const ImportDefaults& defaults, ImportSettings& settings);
// Writes QibImportFile in its fixed key order (tags without leading blanks).
int SaveImportSettings(std::u16string_view settingsFile, const ImportSettings& settings, int target, int mode);
int SaveImportTarget(std::u16string_view settingsFile, int target, int mode);
int SaveTransferFileSettings(std::u16string_view settingsFile, std::u16string_view format, int separator);
// The conversion pairs (author set, keyword set), each with the same default.
int GetSpaceConversion(std::u16string_view settingsFile, std::u16string& author, std::u16string& keyword,
                       std::u16string_view def);
int GetCommaConversion(std::u16string_view settingsFile, std::u16string& author, std::u16string& keyword,
                       std::u16string_view def);
int GetClearConversion(std::u16string_view settingsFile, std::u16string& author, std::u16string& keyword,
                       std::u16string_view def);

// The source-template tool: template into `sourceTemplate`, returns the options.
int GetSourceOption(std::u16string_view settingsFile, std::u16string& sourceTemplate);
int SaveSourceOption(std::u16string_view settingsFile, std::u16string_view sourceTemplate, int options);

constexpr int kSearchTargetIndex = 0x4000;  // the find dialog searches the index
constexpr int kSearchTargetAllFields = 8191;  // all 13 fields
// 0x4000 or 8191; any other stored value is written back as 8191.
int GetSearchTarget(std::u16string_view settingsFile);
int SaveSearchTarget(std::u16string_view settingsFile, int target);

using CommandHistory = std::array<std::u16string, kCommandHistoryCount>;
// Reads the four keys by number; returns how many are non-empty.
int GetIndexCommandHistory(std::u16string_view settingsFile, CommandHistory& history);
int GetSearchCommandHistory(std::u16string_view settingsFile, CommandHistory& history);
// Takes the first min(count, 4) texts, writes the non-empty ones in order from
// key 1 and empties the keys after the last one written.
int SaveIndexCommandHistory(std::u16string_view settingsFile, int count, const std::u16string* texts);
int SaveSearchCommandHistory(std::u16string_view settingsFile, int count, const std::u16string* texts);

// Fills the three key rows, reverse bits and case flag of `sort` from SortMethod
// (formatFlag 0) or QibFormatSort (1). Rows must lie in 0..keyCount-1 and differ,
// else they become 0, 6, 1. Returns 0.
int GetSortMethod(std::u16string_view settingsFile, SortState& sort, int keyCount, int formatFlag);
// Writes the three rows and SortOption = reverse bits + 8 x case flag.
int SaveSortMethod(std::u16string_view settingsFile, const SortState& sort, int formatFlag);

int GetUseIdNumber(std::u16string_view settingsFile);  // as stored
int SaveUseIdNumber(std::u16string_view settingsFile, int value);

// Bit 1: UseAbbreviation nonzero; bit 0: OutAbbreviation exactly 1.
int GetAbbreviationOptions(std::u16string_view settingsFile);
int SaveAbbreviationOptions(std::u16string_view settingsFile, int useAbbreviation, int outAbbreviation);
int GetDicService(std::u16string_view settingsFile);  // 1 when above 0
int SaveDicService(std::u16string_view settingsFile, int value);  // written as 1 or 0

// ==== window placement, folders, recent files, plug-ins ================================

struct WindowRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// A window as the placement writers see it.
struct WindowPlacement {
  bool maximized = false;
  bool minimized = false;
  WindowRect rect;  // the window's own (restored) rectangle
};

// The main window rectangle (defaults from the screen size, divisions truncating);
// returns ScreenZoomed.
int GetMainWindowPlacement(std::u16string_view settingsFile, int screenWidth, int screenHeight, WindowRect& rect);
// With a window: ScreenZoomed "1" when maximised and not minimised, else "0"; the
// rectangle (the one given, else the window's) only when neither maximised nor
// minimised. Without a window but with a rectangle: "0" and the rectangle. With
// neither: nothing.
int SaveMainWindowPlacement(std::u16string_view settingsFile, const WindowPlacement* window, const WindowRect* rect);
int GetCharTablePosition(std::u16string_view settingsFile, int& left, int& top);
int SaveCharTablePosition(std::u16string_view settingsFile, int left, int top);
// RecordSize: the rectangle as stored and both options (1 only for a stored 1).
int GetRecordWindowPlacement(std::u16string_view settingsFile, WindowRect& rect, int& saveFlag, int& belowFlag);
int SaveRecordWindowPlacement(std::u16string_view settingsFile, const WindowPlacement* window, int saveFlag,
                              int belowFlag);
int GetRecordWindowOptions(std::u16string_view settingsFile, int& saveFlag, int& belowFlag);
int SaveRecordWindowOptions(std::u16string_view settingsFile, int saveFlag, int belowFlag);

// The folder values of QibDataFile, as read.
struct FolderSettings {
  std::u16string initialDir;   // default: the data folder
  std::u16string backupDir;    // default: "Backup" beside the data folder
  std::u16string documentDir;  // default: "My Document" beside the data folder
  std::u16string linkDrive;    // always empty on this system unless stored
  std::u16string linkDir;      // default: "Link" beside the data folder
  std::u16string linkFolder;   // default: "Link"
  std::u16string downloadFile; // the tagged-text filter list
};
// `dataFolder` is the data folder of the folder rule; a default "beside" it is its
// parent folder joined to the given name.
int GetFolderSettings(std::u16string_view settingsFile, std::u16string_view dataFolder, FolderSettings& folders);
// On closing a database: InitialDir = the folder of its main file with a final
// '/', then BackupDir, DocumentDir and LinkDir as given. An empty main path
// leaves InitialDir alone.
int SaveFolderSettings(std::u16string_view settingsFile, std::u16string_view mainFilePath,
                       std::u16string_view backupDir, std::u16string_view documentDir, std::u16string_view linkDir);
int GetDownloadFileFilter(std::u16string_view settingsFile, std::u16string& filter);
int SaveDownloadFileFilter(std::u16string_view settingsFile, std::u16string_view filter);
int GetLinkOption(std::u16string_view settingsFile);  // default 3
int SaveLinkOption(std::u16string_view settingsFile, int value);
int GetDisplayFileTree(std::u16string_view settingsFile);  // flag, default 1
int GetDisplayAllFile(std::u16string_view settingsFile);   // flag, default 1
int SaveDisplayFileTree(std::u16string_view settingsFile, int value);
int SaveDisplayAllFile(std::u16string_view settingsFile, int value);
int GetMemoFileName(std::u16string_view settingsFile, std::u16string& name);  // returns its length
int GetDdeTimeOut(std::u16string_view settingsFile);  // seconds: 5 or less gives 6, above 48 gives 48

using RecentFiles = std::array<std::u16string, kRecentFileCount>;
int GetRecentFiles(std::u16string_view settingsFile, RecentFiles& files);
int SaveRecentFiles(std::u16string_view settingsFile, const RecentFiles& files);
int GetStartupFile(std::u16string_view settingsFile, std::u16string& path);  // returns its length
// Flag 1 stores the open database's path (the partial file's in partial-file
// mode); any other flag an empty text.
int SaveStartupFile(std::u16string_view settingsFile, int setFlag, std::u16string_view mainFilePath,
                    std::u16string_view partialFilePath, bool partialMode);

// Plug-in options, keyed by the plug-in's base name. A name holding "=", "[" or
// "]" (or one the file cannot hold) has no stored options: readers give 0 and an
// empty text, writers return kProfileBadName and write nothing.
int GetImportDllOption(std::u16string_view settingsFile, std::u16string_view name, std::u16string& text);
int SaveImportDllOption(std::u16string_view settingsFile, std::u16string_view name, int number,
                        const std::u16string* text);
int GetPluginUtilityOption(std::u16string_view settingsFile, std::u16string_view name, std::u16string& text);
int SavePluginUtilityOption(std::u16string_view settingsFile, std::u16string_view name, int number,
                            const std::u16string* text);
int GetDownloadDllOption(std::u16string_view settingsFile, std::u16string_view name);
int GetExportDllOption(std::u16string_view settingsFile, std::u16string_view name);
int GetPluginDllOption(std::u16string_view settingsFile, std::u16string_view name);
int SaveDownloadDllOption(std::u16string_view settingsFile, std::u16string_view name, int number);
int SaveExportDllOption(std::u16string_view settingsFile, std::u16string_view name, int number);
int SavePluginDllOption(std::u16string_view settingsFile, std::u16string_view name, int number);
int GetImportFunction(std::u16string_view settingsFile, std::u16string& name);
int GetDownloadFunction(std::u16string_view settingsFile, std::u16string& name);
int GetExportFunction(std::u16string_view settingsFile, std::u16string& name);
int SaveImportFunction(std::u16string_view settingsFile, std::u16string_view name);
int SaveDownloadFunction(std::u16string_view settingsFile, std::u16string_view name);
int SaveExportFunction(std::u16string_view settingsFile, std::u16string_view name);
// Splits a number-and-text value: the number before the first "|" (blanks and a
// sign allowed, no digits give 0) and the text after it (empty without a bar).
int SplitPluginOptionValue(std::u16string_view value, std::u16string& text);
// Whether a plug-in name can key an option.
bool IsStorablePluginName(std::u16string_view name);

// The E-utilities base URL of the literature-service plug-ins (section
// DownloadDllOption); the public service when missing.
int GetEUtilitiesBaseUrl(std::u16string_view settingsFile, std::u16string& url);

}  // namespace qib
