// Settings that remember where things are: window placement, the folders and
// file choices of QibDataFile, recent files and the start-up file, and the
// option values the plug-in hosts keep per plug-in.
#include <algorithm>

#include "settings/settings.h"
#include "settings/settingsnames.h"
#include "platform/profile.h"

namespace qib {
namespace {

void ReadRect(const ProfileReader& r, std::u16string_view sec, const WindowRect& def, WindowRect& rect) {
  // Each coordinate falls back to the matching field of def on its own. A file that holds only
  // ScreenLeft keeps the default right, top and bottom.
  rect.left = r.GetInt(sec, kKeyScreenLeft, def.left);
  rect.right = r.GetInt(sec, kKeyScreenRight, def.right);
  rect.top = r.GetInt(sec, kKeyScreenTop, def.top);
  rect.bottom = r.GetInt(sec, kKeyScreenBottom, def.bottom);
}

void WriteRect(ProfileWriter& w, std::u16string_view sec, const WindowRect& rect) {
  w.SetInt(sec, kKeyScreenLeft, rect.left);
  w.SetInt(sec, kKeyScreenRight, rect.right);
  w.SetInt(sec, kKeyScreenTop, rect.top);
  w.SetInt(sec, kKeyScreenBottom, rect.bottom);
}

// Only an exact 1 counts as set, so 2 or -1 read as 0. Flag in settings_output.cpp behaves
// differently and treats any nonzero value as set.
int OnlyOne(int v) { return v == 1 ? 1 : 0; }

// RecordSize/SaveRecordScreen and SetRecordBelow: 1 only when stored as 1.
void ReadRecordOptions(const ProfileReader& r, int& saveFlag, int& belowFlag) {
  saveFlag = OnlyOne(r.GetInt(kSecRecordSize, kKeySaveRecordScreen, 0));
  belowFlag = OnlyOne(r.GetInt(kSecRecordSize, kKeySetRecordBelow, 0));
}

void WriteRecordOptions(ProfileWriter& w, int saveFlag, int belowFlag) {
  w.SetInt(kSecRecordSize, kKeySaveRecordScreen, saveFlag);
  w.SetInt(kSecRecordSize, kKeySetRecordBelow, belowFlag);
}

// The folder that holds `path` (no final '/', but a lone "/" stays).
std::u16string_view ParentFolder(std::u16string_view path) {
  // Only '/' is treated as a separator. For example "/a/b" gives "/a", "/a" gives "/", and "abc"
  // gives an empty view.
  size_t slash = path.find_last_of(u'/');
  if (slash == std::u16string_view::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

// `name` in the folder that holds the data folder.
std::u16string BesideDataFolder(std::u16string_view dataFolder, std::u16string_view name) {
  // A data folder without '/' has an empty parent, so the result is just name. For example
  // "/home/u/Data" with "Backup" gives "/home/u/Backup", while "Data" gives "Backup".
  std::u16string out(ParentFolder(dataFolder));
  if (!out.empty() && out.back() != u'/') out.push_back(u'/');
  out += name;
  return out;
}

// Number-and-text options: read with room 263, the text part with room 260.
int ReadNumberAndText(std::u16string_view settingsFile, std::u16string_view section, std::u16string_view name,
                      std::u16string& text) {
  // text is cleared first, so a rejected name returns 0 with empty text.
  text.clear();
  if (!IsStorablePluginName(name)) return 0;
  std::u16string value = ProfileReader(settingsFile).GetString(section, name, u"", kPluginValueRoom);
  // The stored value is split at its first '|' into a number and a text part.
  return SplitPluginOptionValue(value, text);
}

int WriteNumberAndText(std::u16string_view settingsFile, std::u16string_view section, std::u16string_view name,
                       int number, const std::u16string* text) {
  // A rejected name returns kProfileBadName and the file is not written.
  if (!IsStorablePluginName(name)) return kProfileBadName;
  // The value is stored as the number alone, or as number|text when text is given. For example 7
  // with "abc" is stored as "7|abc", and a null text stores "7", which reads back with empty text.
  std::u16string value = ProfileIntText(number);
  if (text != nullptr) {
    value.push_back(u'|');
    value += *text;
  }
  return WriteProfileString(section, name, value, settingsFile);
}

int ReadNumber(std::u16string_view settingsFile, std::u16string_view section, std::u16string_view name) {
  // A rejected name reads as 0, the same result as a missing key.
  if (!IsStorablePluginName(name)) return 0;
  return ProfileReader(settingsFile).GetInt(section, name, 0);
}

int WriteNumber(std::u16string_view settingsFile, std::u16string_view section, std::u16string_view name,
                int number) {
  if (!IsStorablePluginName(name)) return kProfileBadName;
  return WriteProfileInt(section, name, number, settingsFile);
}

int ReadFunction(std::u16string_view settingsFile, std::u16string_view section, std::u16string_view key,
                 std::u16string& name) {
  // Each plug-in kind has one fixed key, read with an empty default.
  return ProfileReader(settingsFile).GetString(section, key, u"", kFunctionNameRoom, name);
}

}  // namespace

// ---- ScreenSize, RecordSize ---------------------------------------------------------------

int GetMainWindowPlacement(std::u16string_view settingsFile, int screenWidth, int screenHeight, WindowRect& rect) {
  ProfileReader r(settingsFile);
  WindowRect def;
  // By default the window covers the middle 80% of the screen, using integer division. A 1920x1080
  // screen gives left 192, right 1728, top 108 and bottom 972.
  def.left = screenWidth / 10;
  def.right = screenWidth * 9 / 10;
  def.top = screenHeight / 10;
  def.bottom = screenHeight * 9 / 10;
  ReadRect(r, kSecScreenSize, def, rect);
  // The return value is the zoomed state, and only a stored 1 counts as zoomed.
  return OnlyOne(r.GetInt(kSecScreenSize, kKeyScreenZoomed, 0));
}

int SaveMainWindowPlacement(std::u16string_view settingsFile, const WindowPlacement* window, const WindowRect* rect) {
  // With neither argument, nothing is written and 0 is returned.
  if (window == nullptr && rect == nullptr) return 0;
  ProfileWriter w(settingsFile);
  if (window != nullptr) {
    // The window counts as zoomed only when it is maximised and not minimised.
    bool zoomed = window->maximized && !window->minimized;
    w.Set(kSecScreenSize, kKeyScreenZoomed, zoomed ? u"1" : u"0");
    // The rectangle is written only for a window that is neither maximised nor minimised. The last
    // normal rectangle therefore survives in the file while the window is zoomed or iconic, and an
    // explicit rect takes priority over window->rect.
    if (!window->maximized && !window->minimized) WriteRect(w, kSecScreenSize, rect ? *rect : window->rect);
  } else {
    // With no window, rect is non-null because of the first check. It is saved as a normal,
    // unzoomed placement.
    w.Set(kSecScreenSize, kKeyScreenZoomed, u"0");
    WriteRect(w, kSecScreenSize, *rect);
  }
  return w.Commit();
}

int GetCharTablePosition(std::u16string_view settingsFile, int& left, int& top) {
  ProfileReader r(settingsFile);
  left = r.GetInt(kSecScreenSize, kKeyCharTableLeft, 0);
  top = r.GetInt(kSecScreenSize, kKeyCharTableTop, 0);
  return 0;
}

int SaveCharTablePosition(std::u16string_view settingsFile, int left, int top) {
  ProfileWriter w(settingsFile);
  w.SetInt(kSecScreenSize, kKeyCharTableLeft, left);
  w.SetInt(kSecScreenSize, kKeyCharTableTop, top);
  return w.Commit();
}

int GetRecordWindowPlacement(std::u16string_view settingsFile, WindowRect& rect, int& saveFlag, int& belowFlag) {
  ProfileReader r(settingsFile);
  // Missing record-frame coordinates fall back to the fields of a value-initialised WindowRect.
  ReadRect(r, kSecRecordSize, WindowRect{}, rect);
  ReadRecordOptions(r, saveFlag, belowFlag);
  return 0;
}

int SaveRecordWindowPlacement(std::u16string_view settingsFile, const WindowPlacement* window, int saveFlag,
                              int belowFlag) {
  // A null window writes nothing, so the two flags are not saved either.
  if (window == nullptr) return 0;
  ProfileWriter w(settingsFile);
  WriteRect(w, kSecRecordSize, window->rect);
  WriteRecordOptions(w, saveFlag, belowFlag);
  return w.Commit();
}

int GetRecordWindowOptions(std::u16string_view settingsFile, int& saveFlag, int& belowFlag) {
  ReadRecordOptions(ProfileReader(settingsFile), saveFlag, belowFlag);
  return 0;
}

int SaveRecordWindowOptions(std::u16string_view settingsFile, int saveFlag, int belowFlag) {
  ProfileWriter w(settingsFile);
  WriteRecordOptions(w, saveFlag, belowFlag);
  return w.Commit();
}

// ---- QibDataFile -----------------------------------------------------------------------------

int GetFolderSettings(std::u16string_view settingsFile, std::u16string_view dataFolder, FolderSettings& f) {
  ProfileReader r(settingsFile);
  const std::u16string_view sec = kSecQibDataFile;
  // The defaults come from dataFolder. The initial folder is the data folder itself, and the
  // backup, document and link folders sit beside it. The results of GetString are ignored and 0 is
  // always returned.
  r.GetString(sec, kKeyInitialDir, dataFolder, kFolderRoom, f.initialDir);
  r.GetString(sec, kKeyBackupDir, BesideDataFolder(dataFolder, u"Backup"), kFolderRoom, f.backupDir);
  r.GetString(sec, kKeyDocumentDir, BesideDataFolder(dataFolder, u"My Document"), kFolderRoom, f.documentDir);
  r.GetString(sec, kKeyLinkDrive, u"", kLinkDriveRoom, f.linkDrive);
  r.GetString(sec, kKeyLinkDir, BesideDataFolder(dataFolder, u"Link"), kFolderRoom, f.linkDir);
  // The link folder default is only a folder name, "Link", not a path.
  r.GetString(sec, kKeyLinkFolder, u"Link", kFolderRoom, f.linkFolder);
  r.GetString(sec, kKeyDownloadFile, u"", kDownloadFileRoom, f.downloadFile);
  return 0;
}

int SaveFolderSettings(std::u16string_view settingsFile, std::u16string_view mainFilePath,
                       std::u16string_view backupDir, std::u16string_view documentDir, std::u16string_view linkDir) {
  ProfileWriter w(settingsFile);
  // An empty main path leaves InitialDir unchanged. Otherwise the parent folder is stored with a
  // final '/', so "/d/refs.qib" gives "/d/", and "refs.qib", which has no parent, gives "/".
  if (!mainFilePath.empty()) {
    std::u16string folder(ParentFolder(mainFilePath));
    if (folder.empty() || folder.back() != u'/') folder.push_back(u'/');
    w.Set(kSecQibDataFile, kKeyInitialDir, folder);
  }
  // These three folders are written even when they are empty.
  w.Set(kSecQibDataFile, kKeyBackupDir, backupDir);
  w.Set(kSecQibDataFile, kKeyDocumentDir, documentDir);
  w.Set(kSecQibDataFile, kKeyLinkDir, linkDir);
  return w.Commit();
}

int GetDownloadFileFilter(std::u16string_view settingsFile, std::u16string& filter) {
  return ProfileReader(settingsFile).GetString(kSecQibDataFile, kKeyDownloadFile, u"", kDownloadFileRoom, filter);
}

int SaveDownloadFileFilter(std::u16string_view settingsFile, std::u16string_view filter) {
  return WriteProfileString(kSecQibDataFile, kKeyDownloadFile, filter, settingsFile);
}

int GetLinkOption(std::u16string_view settingsFile) {
  return ProfileReader(settingsFile).GetInt(kSecQibDataFile, kKeyLinkOption, 3);
}

int SaveLinkOption(std::u16string_view settingsFile, int value) {
  return WriteProfileInt(kSecQibDataFile, kKeyLinkOption, value, settingsFile);
}

int GetDisplayFileTree(std::u16string_view settingsFile) {
  // A missing key reads as 1, and any nonzero value reads as 1.
  return ProfileReader(settingsFile).GetInt(kSecQibDataFile, kKeyDisplayFileTree, 1) != 0 ? 1 : 0;
}

int GetDisplayAllFile(std::u16string_view settingsFile) {
  return ProfileReader(settingsFile).GetInt(kSecQibDataFile, kKeyDisplayAllFile, 1) != 0 ? 1 : 0;
}

int SaveDisplayFileTree(std::u16string_view settingsFile, int value) {
  return WriteProfileInt(kSecQibDataFile, kKeyDisplayFileTree, value, settingsFile);
}

int SaveDisplayAllFile(std::u16string_view settingsFile, int value) {
  return WriteProfileInt(kSecQibDataFile, kKeyDisplayAllFile, value, settingsFile);
}

int GetMemoFileName(std::u16string_view settingsFile, std::u16string& name) {
  return ProfileReader(settingsFile).GetString(kSecQibDataFile, kKeyMemoFile, u"", kMemoFileRoom, name);
}

int GetDdeTimeOut(std::u16string_view settingsFile) {
  int v = ProfileReader(settingsFile).GetInt(kSecQibDataFile, kKeyDDETimeOut, 12);
  // The time-out is clamped to 6..48. A stored 5 or less reads as 6, a stored 100 reads as 48, and
  // a missing key gives 12.
  if (v <= 5) return 6;
  return v > 48 ? 48 : v;
}

// ---- QibMRUFiles ---------------------------------------------------------------------------------

int GetRecentFiles(std::u16string_view settingsFile, RecentFiles& files) {
  // kRecentFileCount texts are read under numbered keys built from the File prefix. The result of
  // GetNumberedTexts is ignored.
  GetNumberedTexts(settingsFile, kSecQibMRUFiles, kKeyFilePrefix, kSettingsPathRoom, files.data(), kRecentFileCount);
  return 0;
}

int SaveRecentFiles(std::u16string_view settingsFile, const RecentFiles& files) {
  return SaveNumberedTexts(settingsFile, kSecQibMRUFiles, kKeyFilePrefix, files.data(), kRecentFileCount);
}

int GetStartupFile(std::u16string_view settingsFile, std::u16string& path) {
  return ProfileReader(settingsFile).GetString(kSecQibMRUFiles, kKeyStartupFile, u"", kSettingsPathRoom, path);
}

int SaveStartupFile(std::u16string_view settingsFile, int setFlag, std::u16string_view mainFilePath,
                    std::u16string_view partialFilePath, bool partialMode) {
  std::u16string_view value;
  // Only a setFlag of exactly 1 stores a path, and partialMode picks the partial file over the
  // main file. Any other flag writes an empty value and clears the start-up file.
  if (setFlag == 1) value = partialMode ? partialFilePath : mainFilePath;
  return WriteProfileString(kSecQibMRUFiles, kKeyStartupFile, value, settingsFile);
}

// ---- plug-in options --------------------------------------------------------------------------------

bool IsStorablePluginName(std::u16string_view name) {
  // A name must be a valid profile key and must not contain '=', '[' or ']'. These characters have
  // meaning in the file's key=value and [section] syntax.
  return IsValidProfileKey(name) && name.find_first_of(u"=[]") == std::u16string_view::npos;
}

int SplitPluginOptionValue(std::u16string_view value, std::u16string& text) {
  // The split is at the first '|', so the text part may itself contain '|'. For example "7|a|b"
  // gives 7 and "a|b".
  size_t bar = value.find(u'|');
  if (bar == std::u16string_view::npos) {
    text.clear();
    // With no '|', the whole value is parsed as the number and the text is empty.
    return ParseProfileInt(value);
  }
  std::u16string_view rest = value.substr(bar + 1);
  // The text part is cut to at most kPluginTextRoom - 1 characters.
  text.assign(rest.substr(0, std::min(rest.size(), kPluginTextRoom - 1)));
  return ParseProfileInt(value.substr(0, bar));
}

// Import and utility plug-ins store a number with an optional text. Download, export and record
// plug-ins store a number only.
int GetImportDllOption(std::u16string_view f, std::u16string_view name, std::u16string& text) {
  return ReadNumberAndText(f, kSecImportDllOption, name, text);
}
int SaveImportDllOption(std::u16string_view f, std::u16string_view name, int number, const std::u16string* text) {
  return WriteNumberAndText(f, kSecImportDllOption, name, number, text);
}
int GetPluginUtilityOption(std::u16string_view f, std::u16string_view name, std::u16string& text) {
  return ReadNumberAndText(f, kSecPluginUtilityOption, name, text);
}
int SavePluginUtilityOption(std::u16string_view f, std::u16string_view name, int number,
                            const std::u16string* text) {
  return WriteNumberAndText(f, kSecPluginUtilityOption, name, number, text);
}
int GetDownloadDllOption(std::u16string_view f, std::u16string_view name) {
  return ReadNumber(f, kSecDownloadDllOption, name);
}
int GetExportDllOption(std::u16string_view f, std::u16string_view name) {
  return ReadNumber(f, kSecExportDllOption, name);
}
int GetPluginDllOption(std::u16string_view f, std::u16string_view name) {
  return ReadNumber(f, kSecPluginDllOption, name);
}
int SaveDownloadDllOption(std::u16string_view f, std::u16string_view name, int number) {
  return WriteNumber(f, kSecDownloadDllOption, name, number);
}
int SaveExportDllOption(std::u16string_view f, std::u16string_view name, int number) {
  return WriteNumber(f, kSecExportDllOption, name, number);
}
int SavePluginDllOption(std::u16string_view f, std::u16string_view name, int number) {
  return WriteNumber(f, kSecPluginDllOption, name, number);
}
int GetImportFunction(std::u16string_view f, std::u16string& name) {
  return ReadFunction(f, kSecImportDllOption, kKeyImportFunction, name);
}
int GetDownloadFunction(std::u16string_view f, std::u16string& name) {
  return ReadFunction(f, kSecDownloadDllOption, kKeyDownloadFunction, name);
}
int GetExportFunction(std::u16string_view f, std::u16string& name) {
  return ReadFunction(f, kSecExportDllOption, kKeyExportFunction, name);
}
// The function name is the value, not the key, so IsStorablePluginName is not applied here.
int SaveImportFunction(std::u16string_view f, std::u16string_view name) {
  return WriteProfileString(kSecImportDllOption, kKeyImportFunction, name, f);
}
int SaveDownloadFunction(std::u16string_view f, std::u16string_view name) {
  return WriteProfileString(kSecDownloadDllOption, kKeyDownloadFunction, name, f);
}
int SaveExportFunction(std::u16string_view f, std::u16string_view name) {
  return WriteProfileString(kSecExportDllOption, kKeyExportFunction, name, f);
}

int GetEUtilitiesBaseUrl(std::u16string_view settingsFile, std::u16string& url) {
  // When the key is missing, kDefaultEUtilitiesBaseUrl is used.
  return ProfileReader(settingsFile)
      .GetString(kSecDownloadDllOption, kKeyEUtilitiesBaseUrl, kDefaultEUtilitiesBaseUrl, kBaseUrlRoom, url);
}

}  // namespace qib
