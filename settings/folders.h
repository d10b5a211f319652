// The program's folders and its common file dialogs: where the settings files
// and the databases live (the folder rule of platform/profilefolders.h), the
// last-used folders of the dialogs, the file-type filters with the list of
// recently imported tagged-text extensions, the text encoding chosen in the text
// file dialog, and the database, text and link file dialogs themselves. The
// dialogs go through the file-dialog hook of platform/filedialog.h.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database.h"
#include "core/linereader.h"  // TextEncoding
#include "core/messageids.h"
#include "platform/filedialog.h"
#include "platform/profilefolders.h"

namespace qib {

// ---- filter texts: name|pattern pairs, ended by two bars ----------------------------------
inline constexpr char16_t kDatabaseFilter[] = u"文献ﾌｧｲﾙ (*.qib)|*.qib||";
inline constexpr char16_t kDatabasePartialFilter[] = u"文献ﾌｧｲﾙ (*.qib)|*.qib|部分ﾌｧｲﾙ (*.prt)|*.prt||";
inline constexpr char16_t kPartialFilter[] = u"部分ﾌｧｲﾙ (*.prt)|*.prt||";
inline constexpr char16_t kFormatDefinitionFilter[] =
    u"書式定義ﾌｧｲﾙ(*.def)|*.def|ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt|全ﾌｧｲﾙ (*.*)|*.*||";
inline constexpr char16_t kCsvFilter[] = u"CSVﾌｧｲﾙ (*.csv)|*.csv|ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt|全ﾌｧｲﾙ (*.*)|*.*||";
inline constexpr char16_t kPaperFilter[] =
    u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt|ﾘｯﾁﾃｷｽﾄﾌｧｲﾙ (*.rtf)|*.rtf|LaTeXﾌｧｲﾙ(*.tex)|*.tex|全ﾌｧｲﾙ (*.*)|*.*||";
inline constexpr char16_t kBitmapFilter[] = u"ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ (*.bmp)|*.bmp||";
inline constexpr char16_t kFolderFilter[] = u"ﾌｫﾙﾀﾞ|*||";
inline constexpr char16_t kAllFilesFilter[] = u"全ﾌｧｲﾙ (*.*)|*.*||";
inline constexpr char16_t kTextPair[] = u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt";  // the text pair
inline constexpr char16_t kAllFilesPair[] = u"全ﾌｧｲﾙ (*.*)|*.*";     // the all-files pair
inline constexpr char16_t kTaggedPairName[] = u"ﾀｸﾞ付きﾃｷｽﾄﾌｧｲﾙ(*";  // a tagged pair: name prefix + ext + ")"

constexpr size_t kFilterListRoom = 256;     // TaggedFilterList and DownloadFile
constexpr size_t kMaxTaggedExtension = 16;  // longest extension (with its period) remembered
constexpr int kMaxFilterPointers = 4;       // pairs SplitFilterPairs hands out

// ---- dialog titles and texts ------------------------------------------------------------
inline constexpr char16_t kOpenDatabaseTitle[] = u"文献ﾌｧｲﾙをｵｰﾌﾟﾝする";
inline constexpr char16_t kNewDatabaseTitle[] = u"文献ﾌｧｲﾙの新規作成";
inline constexpr char16_t kLinkFileTitle[] = u"ﾘﾝｸするﾌｧｲﾙをｵｰﾌﾟﾝする";
inline constexpr char16_t kEncodingBoxLabel[] = u"文字ｺｰﾄﾞ(&C)";
inline constexpr char16_t kFileTreeCheckText[] = u"次回からﾂﾘｰ表示を使用する(&T)";
inline constexpr char16_t kTemplateGetMainFileName[] = u"QibGetMainFileName";  // database open dialog
inline constexpr char16_t kTemplateOpenFileName[] = u"QibOpenFileName";        // text file dialog
constexpr int kEncodingBoxId = 252;    // combo box of the text file dialog
constexpr int kFileTreeCheckId = 119;  // check box of the database open dialog

// Results of the dialogs.
constexpr int kDatabaseChosen = 128;  // ChooseDatabaseFile / ChooseNewDatabaseFile: read-write access
constexpr int kDialogCancelled = -1;  // database dialogs: cancelled or refused

// Kinds of ChooseTextFile.
constexpr int kTextFileCsv = 1;         // CSV, "csv"
constexpr int kTextFilePaper = 2;       // paper, "rtf" (index 2) or "txt" (index 1) by ManuscriptType
constexpr int kTextFileDefinition = 4;  // format definition, "def"
constexpr int kTextFileTagged = 8;      // tagged text, "txt"
constexpr int kTextFileLatex = 16;      // paper, "tex", index 3
constexpr int kTextFileBitmap = 32;     // bitmap, "bmp", starts in the settings folder
constexpr int kTextFileAnyPaper = 64;   // paper: as kind 16 after LaTeX, else as kind 2

// Encoding modes of ChooseTextFile.
constexpr int kEncodingBoxDisabled = 0;  // box shown but disabled
constexpr int kEncodingBoxFour = 2;      // Shift-JIS, UTF-16, ASCII, UTF-8; any other mode: the first two

// ManuscriptType values.
constexpr int kManuscriptOther = 0;
constexpr int kManuscriptRtf = 2;
constexpr int kManuscriptLatex = 16;


// The program-wide folder state and what the file dialogs remember.
struct FolderState {
  std::u16string settingsFolder;  // Qib.ini and the other settings files; fixed at start
  std::u16string settingsFile;    // settingsFolder/Qib.ini
  std::u16string dataFolder;      // folder of the database dialogs
  std::u16string documentFolder;  // folder of the text file dialog
  std::u16string backupFolder;    // BackupDir as read (may end in '/')
  std::u16string linkDrive;       // LinkDrive (empty on this system)
  std::u16string linkFolderPath;  // LinkDir: where files to link are chosen
  std::u16string linkFolderName;  // LinkFolder: the link sub-folder's name
  TextEncoding textEncoding;      // encoding of the text file in hand
  std::u16string taggedFilterList = u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt|全ﾌｧｲﾙ (*.*)|*.*||";  // bar form
  std::u16string textFilter = u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt|全ﾌｧｲﾙ (*.*)|*.*||";        // bar form
  int helpContextId = 0;                  // help topic of the next common dialog
  std::function<void(int topic)> showHelp;  // opens the help file at a topic (the shell's)
  bool settingsFrozen = false;  // a settings restore ran: Qib.ini is not written again this run
};

// Applies the folder rule: settings and data folders, and settingsFile. An
// installed program whose settings folder is missing (or that finds no home
// folder) shows message 321 with the logon name and gives -1; start-up stops.
int ResolveDataFolders(FolderState& state, const FolderEnvironment& env);
// Creates the data folder of the folder rule when it is missing, as an installer
// would: that one folder only (never a parent), so a first run's database
// dialogs open in it. kFileOk when it exists afterwards, else the file layer's
// error (the dialogs then open in its nearest existing parent).
int CreateDataFolder(const FolderState& state);
// Reads the folder keys (the data folder as the default base, so InitialDir
// replaces it) and DownloadFile, builds the filters and removes final '/'s.
void LoadFolderSettings(FolderState& state);
// Before an import's file dialog: rereads DownloadFile, rebuilds the tagged
// filter and resets the text filter to the text pair alone.
void RebuildTaggedFileFilter(FolderState& state);
// After an import from a tagged file: puts the extension's pair (extension with
// its period) first in the tagged list and saves it as DownloadFile. An empty
// extension, one longer than 16 units or one holding '|' is not remembered (-1).
int AddTaggedFileFilter(FolderState& state, std::u16string_view extension);
// The tagged filter built from a stored list (bar form, room 256).
std::u16string BuildTaggedFileFilter(std::u16string_view stored);

const std::u16string& GetSettingsFolder(const FolderState& state);
const std::u16string& GetDataFolder(const FolderState& state);
const std::u16string& GetBackupFolder(const FolderState& state);
const std::u16string& GetLinkDrive(const FolderState& state);
const std::u16string& GetLinkFolderPath(const FolderState& state);
const std::u16string& GetLinkFolderName(const FolderState& state);

// Cuts a bar-form filter into pairs ("name|pattern"): at most four are handed
// out; the count of pairs is returned, counting an empty pair after a final
// single bar, and 5 as soon as a fifth pair starts. An empty text gives 0.
int SplitFilterPairs(std::u16string_view text, std::vector<std::u16string_view>& pairs);
// Turns a bar-form filter into the dialog form: every bar becomes a NUL.
void MakeDialogFilter(std::u16string& text);
// The entries of a dialog-form filter, for the file-dialog hook.
std::vector<FileDialogFilter> DialogFilterEntries(std::u16string_view dialogForm);

// The database open dialog. Mode 1 offers database and partial files, any other
// mode database files only. Fills db.chosenPath and db.main.path (the file's
// name; replaced when the path is classified). 128, or -1 when cancelled. The
// file-tree check box saves DisplayFileTree when its state changes (unless the
// settings are frozen after a restore).
int ChooseDatabaseFile(FolderState& state, WindowHandle owner, DatabaseFile& db, int mode);
// The database create dialog: classifies the chosen path (a refused name gives
// -1 without a message); an existing file gives message 16 naming the main file
// as derived ("s.qib" is "S.qib") and -1, with db.main.path set; otherwise
// DataFolder becomes its folder and the result is 128. The dialog's create and
// overwrite questions are asked about the derived name too.
int ChooseNewDatabaseFile(FolderState& state, WindowHandle owner, DatabaseFile& db);
// The text file dialog: kind chooses filter and default extension (kTextFile*),
// customFilter (bar form, or null) replaces the filter, saveFlag 1 a save
// dialog. The path goes to `file`. 1 chosen, 0 cancelled. DocumentFolder follows
// the file; its extension decides ManuscriptType ("rtf" 2 and Shift-JIS, "tex" 16,
// else 0), which is stored. Confirming a dialog whose encoding box is enabled
// puts in force the entry the box shows, touched or not (the box starts at the
// encoding in force when it can show it, else at Shift-JIS); a disabled box
// leaves TextEncoding as it was.
// `initialName`, when given, is the file name the dialog proposes.
int ChooseTextFile(FolderState& state, WindowHandle owner, BlockFile& file, std::u16string_view title,
                   const char16_t* customFilter, int saveFlag, int kind, int encodingMode, int filterIndex,
                   std::u16string_view initialName = {});
// The link file choice. With a name (no extension: ".*" is added), the first
// file of the folder matching it (case ignored) gives its name in `output` and 1,
// none gives 0. Without a name, an open dialog in the link folder: 1 and the
// chosen path (the link folder follows it), or 0.
int ChooseLinkFile(FolderState& state, WindowHandle owner, std::u16string_view folder, const char16_t* name,
                   std::u16string& output);

// The encoding box: the entries offered for an encoding mode, the entry that
// shows an encoding, and the encoding an entry sets.
std::vector<std::u16string> EncodingBoxEntries(int encodingMode);
int EncodingBoxIndex(const TextEncoding& encoding, int encodingMode);
TextEncoding EncodingOfBoxEntry(int index);

}  // namespace qib
