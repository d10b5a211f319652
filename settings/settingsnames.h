// Section and key names of Qib.ini, spelled exactly as the file has always had
// them (the misspellings "DiplayOption", "NumberingOpton", "Puctuation" and
// "KeywordToComm." included), and the default texts that go with them.
#pragma once

namespace qib {

// ---- file --------------------------------------------------------------------
inline constexpr char16_t kSettingsFileName[] = u"Qib.ini";  // the settings file in the settings folder

// ---- sections ----------------------------------------------------------------
inline constexpr char16_t kSecSelectOption[] = u"SelectOption";              // number of selection records
inline constexpr char16_t kSecCharacterSet[] = u"CharacterSet";              // text encoding, TeX characters
inline constexpr char16_t kSecSoftKeyDefinition[] = u"SoftKeyDefinition";    // Enter and Tab modes
inline constexpr char16_t kSecDiplayOption[] = u"DiplayOption";              // bars, colours, display font
inline constexpr char16_t kSecRecordDisplay[] = u"RecordDisplay";            // list layouts, record window
inline constexpr char16_t kSecRemarkString[] = u"RemarkString";              // the eight remark texts
inline constexpr char16_t kSecExtraGroup[] = u"ExtraGroup";                  // user group names
inline constexpr char16_t kSecQibFormatSort[] = u"QibFormatSort";            // sort keys of the current format
inline constexpr char16_t kSecCitationMethod[] = u"CitationMethod";          // citation method, paper kind
inline constexpr char16_t kSecQibFormatText[] = u"QibFormatText";            // [Text] part of the format
inline constexpr char16_t kSecQibFormatList[] = u"QibFormatList";            // [List] part, recent templates
inline constexpr char16_t kSecTextTagString[] = u"TextTagString";            // output tags
inline constexpr char16_t kSecRichTextFonts[] = u"RichTextFonts";            // RTF font table
inline constexpr char16_t kSecPrinterSetup[] = u"PrinterSetup";              // printing and output font
inline constexpr char16_t kSecClipboardOption[] = u"ClipboardOption";        // citation-mark options
inline constexpr char16_t kSecQibImportFile[] = u"QibImportFile";            // current import method
inline constexpr char16_t kSecQibTransferFile[] = u"QibTransferFile";        // untagged layout
inline constexpr char16_t kSecQibSourceOption[] = u"QibSourceOption";        // source-template tool
inline constexpr char16_t kSecSearchOption[] = u"SearchOption";              // find dialogs
inline constexpr char16_t kSecSortMethod[] = u"SortMethod";                  // sort dialog
inline constexpr char16_t kSecNumberingOpton[] = u"NumberingOpton";          // typed record numbers
inline constexpr char16_t kSecDictionary[] = u"Dictionary";                  // journal-name dictionary
inline constexpr char16_t kSecScreenSize[] = u"ScreenSize";                  // main window placement
inline constexpr char16_t kSecRecordSize[] = u"RecordSize";                  // record frame placement
inline constexpr char16_t kSecQibDataFile[] = u"QibDataFile";                // folders and file choices
inline constexpr char16_t kSecQibMRUFiles[] = u"QibMRUFiles";                // recent files, start-up file
inline constexpr char16_t kSecImportDllOption[] = u"ImportDllOption";        // read plug-in options
inline constexpr char16_t kSecDownloadDllOption[] = u"DownloadDllOption";    // download plug-in options
inline constexpr char16_t kSecExportDllOption[] = u"ExportDllOption";        // write plug-in options
inline constexpr char16_t kSecPluginDllOption[] = u"PluginDllOption";        // record plug-in options
inline constexpr char16_t kSecPluginUtilityOption[] = u"PluginUtilityOption";  // utility plug-in options

// ---- SelectOption, CharacterSet, SoftKeyDefinition ------------------------------
inline constexpr char16_t kKeySelectBufferNumber[] = u"SelectBufferNumber";  // 1..4 selection records
inline constexpr char16_t kKeyCharacterSetValue[] = u"CharacterSetValue";    // 0, 2 or 4
inline constexpr char16_t kKeyTeXSystemCharacter[] = u"TeXSystemCharacter";  // LaTeX reserved-character choice
inline constexpr char16_t kKeyReturnKey[] = u"ReturnKey";                    // Enter mode
inline constexpr char16_t kKeyTabKey[] = u"TabKey";                          // Tab mode

// ---- DiplayOption -------------------------------------------------------------
inline constexpr char16_t kKeyToolBar[] = u"ToolBar";                  // toolbar shown
inline constexpr char16_t kKeyHeader[] = u"Header";                    // column header shown
inline constexpr char16_t kKeyStatusBar[] = u"StatusBar";              // status bar shown
inline constexpr char16_t kKeyTitleBar[] = u"TitleBar";                // caption style
inline constexpr char16_t kKeyFigureColor[] = u"FigureColor";          // colour of numbers
inline constexpr char16_t kKeyIDColor[] = u"IDColor";                  // colour of record IDs
inline constexpr char16_t kKeyTextColor[] = u"TextColor";              // text colour
inline constexpr char16_t kKeyBackgroundColor[] = u"BackgroundColor";  // list background colour
inline constexpr char16_t kKeyListPattern[] = u"ListPattern";          // list background pattern kind
inline constexpr char16_t kKeySelectColorA[] = u"SelectColorA";        // selection colours A..D follow
inline constexpr char16_t kKeySelectColorB[] = u"SelectColorB";        // selection record B colour
inline constexpr char16_t kKeySelectColorC[] = u"SelectColorC";        // selection record C colour
inline constexpr char16_t kKeySelectColorD[] = u"SelectColorD";        // selection record D colour
inline constexpr char16_t kKeyFontFaceName[] = u"FontFaceName";        // font face (also PrinterSetup)
inline constexpr char16_t kKeyFontHeight[] = u"FontHeight";            // font height (also RichTextFonts)
inline constexpr char16_t kKeyLineHeight[] = u"LineHeight";            // list line height
inline constexpr char16_t kKeyBitmapFile[] = u"BitmapFile";            // user background bitmap
inline constexpr char16_t kKeyBitmapHeight[] = u"BitmapHeight";        // line height of the bitmap
inline constexpr char16_t kKeyDoubleByteFont[] = u"DoubleByteFont";    // extra RTF font name

// ---- RecordDisplay, RemarkString, ExtraGroup ------------------------------------
inline constexpr char16_t kKeyCurrentList[] = u"CurrentList";          // current list layout 0..4
inline constexpr char16_t kKeyListItemPrefix[] = u"ListItem";          // ListItem1..ListItem5
inline constexpr char16_t kKeyShowRemark[] = u"ShowRemark";            // Remark field shown
inline constexpr char16_t kKeyShowMemo[] = u"ShowMemo";                // Memo lines, 0 or 2..6
inline constexpr char16_t kKeyShowNote[] = u"ShowNote";                // Note field shown
inline constexpr char16_t kKeyShowUID[] = u"ShowUID";                  // UID field shown
inline constexpr char16_t kKeyRecordConfirm[] = u"RecordConfirm";      // record-save confirmation state
inline constexpr char16_t kKeyRichEditControl[] = u"RichEditControl";  // rich edit fields (2 = on)
inline constexpr char16_t kKeyRemarkPrefix[] = u"Remark";              // Remark1..Remark8
inline constexpr char16_t kKeyExtraGroupPrefix[] = u"ExtraGroup";      // ExtraGroup1..ExtraGroup3

// ---- QibFormatSort, SortMethod ----------------------------------------------------
inline constexpr char16_t kKeySortTargetPrefix[] = u"SortTarget";  // SortTarget1..SortTarget3
inline constexpr char16_t kKeySortOption[] = u"SortOption";        // reverse bits + 8 x case flag
inline constexpr char16_t kKeySortSwitch[] = u"SortSwitch";        // SortRequired of the format

// ---- CitationMethod -------------------------------------------------------------
inline constexpr char16_t kKeyGroupCitation[] = u"GroupCitation";            // method 1
inline constexpr char16_t kKeyDuplicatedCitation[] = u"DuplicatedCitation";  // method 2
inline constexpr char16_t kKeyTheBibliography[] = u"TheBibliography";        // LaTeX thebibliography
inline constexpr char16_t kKeyManuscriptType[] = u"ManuscriptType";          // 2 RTF, 16 LaTeX, 0 other

// ---- QibFormatText, QibFormatList ------------------------------------------------
inline constexpr char16_t kKeyNumber[] = u"Number";                        // Numbering
inline constexpr char16_t kKeyNumberType[] = u"NumberType";                // number style
inline constexpr char16_t kKeyCiteType[] = u"CiteType";                    // in-text cite type
inline constexpr char16_t kKeyCiteOption[] = u"CiteOption";                // in-text options
inline constexpr char16_t kKeyAuthorNumber[] = u"AuthorNumber";            // most authors written
inline constexpr char16_t kKeyLeadingAuthor[] = u"LeadingAuthor";          // authors before et al
inline constexpr char16_t kKeyAuthorOption[] = u"AuthorOption";            // author flags
inline constexpr char16_t kKeyPuctuation[] = u"Puctuation";                // Punctuation (spelled so)
inline constexpr char16_t kKeyCiteCommand[] = u"CiteCommand";              // in-text template
inline constexpr char16_t kKeyDuplicatedRecord[] = u"DuplicatedRecord";    // DupRecordTemplate
inline constexpr char16_t kKeyEtal[] = u"Etal";                            // et-al after Western names
inline constexpr char16_t kKeyJEtal[] = u"JEtal";                          // et-al after Japanese names
inline constexpr char16_t kKeySeparator[] = u"Separator";                  // between Western names
inline constexpr char16_t kKeyJSeparator[] = u"JSeparator";                // between Japanese names
inline constexpr char16_t kKeyTitle[] = u"Title";                          // list title; page title; title tag
inline constexpr char16_t kKeyFormatPrefix[] = u"Format";                  // Format1..Format4
inline constexpr char16_t kKeyOutputDoubleByte[] = u"OutputDoubleByte";    // Japanese text in RTF papers
inline constexpr char16_t kKeyToUpper[] = u"ToUpper";                      // fields in capitals
inline constexpr char16_t kKeyExceptionFormatPrefix[] = u"ExceptionFormat";    // ExceptionFormat1..10
inline constexpr char16_t kKeyExceptionCommandPrefix[] = u"ExceptionCommand";  // ExceptionCommand1..10
inline constexpr char16_t kKeyFilterDll[] = u"FilterDll";                  // record plug-in of the format
inline constexpr char16_t kKeyAuthorSeparator[] = u"AuthorSeparator";      // split marker kind 1
inline constexpr char16_t kKeyTitleSeparator[] = u"TitleSeparator";        // split marker kind 2
inline constexpr char16_t kKeySourceSeparator[] = u"SourceSeparator";      // split marker kind 3
inline constexpr char16_t kKeyFieldSeparator[] = u"FieldSeparator";        // split marker kind 0

// ---- TextTagString ----------------------------------------------------------------
inline constexpr char16_t kKeyListMarkerErase[] = u"ListMarkerErase";  // erase list markers flag
inline constexpr char16_t kKeyCitationMarker[] = u"CitationMarker";    // slot 20
// The keys of the 22 tag slots; slots 10 and 11 have none (nullptr).
inline constexpr const char16_t* kTextTagKeys[22] = {
    u"Newline",        u"Tab",          u"ItalicStart",     u"BoldStart",       u"UdlineStart",
    u"ItalicEnd",      u"BoldEnd",      u"UdlineEnd",       u"SuperScriptStart", u"SuperScriptEnd",
    nullptr,           nullptr,         u"TitleHeader",     u"TitleFooter",     u"ListHeader",
    u"ListFooter",     u"NumberHeader", u"NumberFooter",    u"ReferenceHeader", u"ReferenceFooter",
    u"CitationMarker", u"ListMarker"};

// ---- RichTextFonts -------------------------------------------------------------
inline constexpr char16_t kKeyRichTextCharacter[] = u"RichTextCharacter";                    // Western font entry
inline constexpr char16_t kKeyRichTextGreekCharacter[] = u"RichTextGreekCharacter";          // Greek font entry
inline constexpr char16_t kKeyRichTextMultibyteCharacter[] = u"RichTextMultibyteCharacter";  // Japanese font entry

// ---- PrinterSetup -----------------------------------------------------------------
inline constexpr char16_t kKeyFontPoint[] = u"FontPoint";              // output point size
inline constexpr char16_t kKeyMarginTop[] = u"MarginTop";              // margins in millimetres
inline constexpr char16_t kKeyMarginBottom[] = u"MarginBottom";        // bottom margin
inline constexpr char16_t kKeyMarginRight[] = u"MarginRight";          // right margin
inline constexpr char16_t kKeyMarginLeft[] = u"MarginLeft";            // left margin
inline constexpr char16_t kKeyPrintHeader[] = u"PrintHeader";          // page header flag
inline constexpr char16_t kKeyPrintLineHeight[] = u"PrintLineHeight";  // 0..2
inline constexpr char16_t kKeyPageIndex[] = u"PageIndex";              // 0..7

// ---- ClipboardOption ---------------------------------------------------------------
inline constexpr char16_t kKeyWriteNumberMode[] = u"WriteNumberMode";  // 0..4
inline constexpr char16_t kKeyUseParenthesis[] = u"UseParenthesis";    // flag

// ---- QibImportFile, QibTransferFile, QibSourceOption -------------------------------
// The 14 tag keys, in the order of the import tag table entries 1..14.
inline constexpr const char16_t* kImportTagKeys[14] = {
    u"Authors", u"Title",  u"Source", u"Year", u"Keywords", u"Comment", u"Journal",
    u"Volume",  u"Issue",  u"Page",   u"EndPage", u"Memo",  u"Note",    u"UID"};
inline constexpr char16_t kKeyTagName[] = u"TagName";                // method name
inline constexpr char16_t kKeyTagComment[] = u"TagComment";          // method comment
inline constexpr char16_t kKeySourceTemplate[] = u"SourceTemplate";  // source template
inline constexpr char16_t kKeyMakeAuthor[] = u"MakeAuthor";          // strip author punctuation
inline constexpr char16_t kKeyMakeSource[] = u"MakeSource";          // rebuild the Source
inline constexpr char16_t kKeyTagStringent[] = u"TagStringent";      // strict tag test
inline constexpr char16_t kKeyReadAllData[] = u"ReadAllData";        // data under a tag
inline constexpr char16_t kKeyLimitNumber[] = u"LimitNumber";        // record separator kind
inline constexpr char16_t kKeySpaceNeglected[] = u"SpaceNeglected";  // leading blanks passed over
inline constexpr char16_t kKeySourceOption[] = u"SourceOption";      // source option bits
inline constexpr char16_t kKeyAuthorInitial[] = u"AuthorInitial";    // initials only
inline constexpr char16_t kKeyDelimiter[] = u"Delimiter";            // between tag and data
inline constexpr char16_t kKeyLimitation[] = u"Limitation";          // record separator text
inline constexpr char16_t kKeyAuthorToSpace[] = u"AuthorToSpace";    // author characters to blanks
inline constexpr char16_t kKeyKeywordToSpace[] = u"KeywordToSpace";  // keyword characters to blanks
inline constexpr char16_t kKeyAuthorToComma[] = u"AuthorToComma";    // author characters to separators
inline constexpr char16_t kKeyKeywordToComma[] = u"KeywordToComm.";  // keyword characters to separators (spelled so)
inline constexpr char16_t kKeyAuthorToClear[] = u"AuthorToClear";    // author characters removed
inline constexpr char16_t kKeyKeywordToClear[] = u"KeywordToClear";  // keyword characters removed
inline constexpr char16_t kKeyImportTarget[] = u"ImportTarget";      // import target 0..3
inline constexpr char16_t kKeyImportMode[] = u"ImportMode";          // import mode (1 counts)
inline constexpr char16_t kKeyQibTransferFormat[] = u"QibTransferFormat";        // untagged field order
inline constexpr char16_t kKeyQibTransferSeparator[] = u"QibTransferSeparator";  // untagged separator kind

// ---- SearchOption, NumberingOpton, Dictionary ---------------------------------------
inline constexpr char16_t kKeySearchTarget[] = u"SearchTarget";              // 0x4000 or 8191
inline constexpr char16_t kKeyIndexCommandPrefix[] = u"IndexCommand";        // IndexCommand1..4
inline constexpr char16_t kKeySearchCommandPrefix[] = u"SearchCommand";      // SearchCommand1..4
inline constexpr char16_t kKeyUseIDNumber[] = u"UseIDNumber";                // typed numbers are IDs
inline constexpr char16_t kKeyUseAbbreviation[] = u"UseAbbreviation";        // bit 1 of the options
inline constexpr char16_t kKeyOutAbbreviation[] = u"OutAbbreviation";        // bit 0 when exactly 1
inline constexpr char16_t kKeyDicService[] = u"DicService";                  // dictionary service on

// ---- ScreenSize, RecordSize ---------------------------------------------------------
inline constexpr char16_t kKeyScreenLeft[] = u"ScreenLeft";          // rectangle left
inline constexpr char16_t kKeyScreenRight[] = u"ScreenRight";        // rectangle right
inline constexpr char16_t kKeyScreenTop[] = u"ScreenTop";            // rectangle top
inline constexpr char16_t kKeyScreenBottom[] = u"ScreenBottom";      // rectangle bottom
inline constexpr char16_t kKeyScreenZoomed[] = u"ScreenZoomed";      // "1" maximised
inline constexpr char16_t kKeyCharTableLeft[] = u"CharTableLeft";    // character table x
inline constexpr char16_t kKeyCharTableTop[] = u"CharTableTop";      // character table y
inline constexpr char16_t kKeySaveRecordScreen[] = u"SaveRecordScreen";  // keep the record frame placement
inline constexpr char16_t kKeySetRecordBelow[] = u"SetRecordBelow";      // record frame below the list

// ---- QibDataFile ---------------------------------------------------------------------
inline constexpr char16_t kKeyInitialDir[] = u"InitialDir";            // folder of the database dialogs
inline constexpr char16_t kKeyBackupDir[] = u"BackupDir";              // backup folder
inline constexpr char16_t kKeyDocumentDir[] = u"DocumentDir";          // folder of the text file dialogs
inline constexpr char16_t kKeyLinkDrive[] = u"LinkDrive";              // drive of linked files (empty here)
inline constexpr char16_t kKeyLinkDir[] = u"LinkDir";                  // folder of files to link
inline constexpr char16_t kKeyLinkFolder[] = u"LinkFolder";            // name of the link sub-folder
inline constexpr char16_t kKeyDownloadFile[] = u"DownloadFile";        // tagged-text filter list
inline constexpr char16_t kKeyLinkOption[] = u"LinkOption";            // link options
inline constexpr char16_t kKeyDisplayFileTree[] = u"DisplayFileTree";  // open through the file tree
inline constexpr char16_t kKeyDisplayAllFile[] = u"DisplayAllFile";    // file tree shows all files
inline constexpr char16_t kKeyMemoFile[] = u"MemoFile";                // personal memo file
inline constexpr char16_t kKeyDDETimeOut[] = u"DDETimeOut";            // DDE client time-out, seconds

// ---- QibMRUFiles -----------------------------------------------------------------------
inline constexpr char16_t kKeyFilePrefix[] = u"File";                // File1..File4
inline constexpr char16_t kKeyStartupFile[] = u"StartupFile";        // file opened at start

// ---- plug-in sections --------------------------------------------------------------------
inline constexpr char16_t kKeyImportFunction[] = u"ImportFunction";      // read plug-in used last
inline constexpr char16_t kKeyDownloadFunction[] = u"DownloadFunction";  // download plug-in used last
inline constexpr char16_t kKeyExportFunction[] = u"ExportFunction";      // write plug-in used last
inline constexpr char16_t kKeyWebSearchCommandPrefix[] = u"WebSearchCommand";  // download plug-in history 1..4
// The base URL (scheme included) of the E-utilities service the download and
// look-up plug-ins talk to; the public service when missing.
inline constexpr char16_t kKeyEUtilitiesBaseUrl[] = u"EUtilitiesBaseUrl";
inline constexpr char16_t kDefaultEUtilitiesBaseUrl[] = u"https://eutils.ncbi.nlm.nih.gov/entrez/eutils/";

}  // namespace qib
