// The folder state of the program, the file-type filters (with the list of
// recently imported tagged-text extensions) and the common file dialogs, which
// reach the user through the file-dialog hook.
#include "settings/folders.h"

#include <algorithm>

#include "core/fileutil.h"
#include "core/messageids.h"
#include "core/messages.h"
#include "settings/settings.h"
#include "settings/settingsnames.h"
#include "platform/collate.h"
#include "platform/file.h"

namespace qib {
namespace {

// Length limit of the built tagged filter: the room less its terminator.
constexpr size_t kFilterTextLimit = kFilterListRoom - 1;

// Removes every trailing slash but keeps a lone "/". For example, "/data//" becomes "/data" and
// "/" stays "/".
std::u16string StripFinalSlash(std::u16string path) {
  while (path.size() > 1 && path.back() == u'/') path.pop_back();
  return path;
}

// Returns the part after the first bar of a "name|pattern" pair, or an empty view when there is no
// bar. For example, "Name|*.x" gives "*.x".
std::u16string_view PairPattern(std::u16string_view pair) {
  size_t bar = pair.find(u'|');
  return bar == std::u16string_view::npos ? std::u16string_view() : pair.substr(bar + 1);
}

// Only A-Z are lowered (+32). Every other code unit, including full-width letters, is kept as is.
std::u16string LowerAscii(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

// The extension of a path's name without its period ("" when none).
std::u16string ExtensionOf(std::u16string_view path) {
  size_t slash = path.find_last_of(u'/');
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of(u'.');
  // A dot at position 0 means a name like ".cfg" counts as having no extension. Only the last dot
  // counts, so "a.tar.gz" gives "gz".
  if (dot == std::u16string_view::npos || dot == 0) return {};
  return std::u16string(name.substr(dot + 1));
}

std::u16string_view NameOf(std::u16string_view path) {
  size_t slash = path.find_last_of(u'/');
  // The name is the part after the last slash, or the whole path when there is none.
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::vector<FileDialogFilter> FilterEntries(std::u16string_view barForm) {
  // The filter is converted from its bar-separated form to the NUL-separated form, then parsed
  // into name/pattern entries.
  std::u16string dialogForm(barForm);
  MakeDialogFilter(dialogForm);
  return DialogFilterEntries(dialogForm);
}

void FillHelp(const FolderState& state, FileDialogRequest& request) {
  // Every dialog that calls this shares one help context and callback from the folder state.
  request.helpContextId = state.helpContextId;
  request.onHelp = state.showHelp;
}

}  // namespace

// ---- folders ---------------------------------------------------------------------------

int ResolveDataFolders(FolderState& state, const FolderEnvironment& env) {
  ProgramFolders folders;
  // On failure the message names the user, -1 is returned and `state` is left unchanged.
  // settingsFile is set only on success, and the loaders below read it.
  if (ResolveProgramFolders(env, folders) != kFoldersOk) {
    ShowFormattedMessage(nullptr, kMsgNotInstalledForUser, env.userName.c_str(), -1, nullptr, kMsgKindOk);
    return -1;
  }
  state.settingsFolder = folders.settingsFolder;
  state.dataFolder = folders.dataFolder;
  state.settingsFile = JoinPath(state.settingsFolder, kSettingsFileName);
  return 0;
}

int CreateDataFolder(const FolderState& state) {
  // Returns kFileNotFound when no data folder is known; otherwise it returns MakeDirectory's
  // status.
  if (state.dataFolder.empty()) return kFileNotFound;
  return MakeDirectory(state.dataFolder);
}

void LoadFolderSettings(FolderState& state) {
  FolderSettings f;
  // This reads state.settingsFile, so ResolveDataFolders must have run first. The current
  // dataFolder is passed in before it is replaced by the stored initial folder.
  GetFolderSettings(state.settingsFile, state.dataFolder, f);
  state.dataFolder = StripFinalSlash(f.initialDir);
  // Unlike the other folders, the backup folder keeps any trailing slash.
  state.backupFolder = f.backupDir;
  state.documentFolder = StripFinalSlash(f.documentDir);
  state.linkDrive = StripFinalSlash(f.linkDrive);
  state.linkFolderPath = StripFinalSlash(f.linkDir);
  state.linkFolderName = StripFinalSlash(f.linkFolder);
  state.taggedFilterList = BuildTaggedFileFilter(f.downloadFile);
  // The text filter offers the text pair and the all-files pair. The closing "||" is what ends the
  // list for SplitFilterPairs.
  state.textFilter = std::u16string(kTextPair) + u"|" + kAllFilesPair + u"||";
}

void RebuildTaggedFileFilter(FolderState& state) {
  std::u16string stored;
  GetDownloadFileFilter(state.settingsFile, stored);
  state.taggedFilterList = BuildTaggedFileFilter(stored);
  // After a rebuild the text filter holds only the text pair, without the all-files pair that
  // LoadFolderSettings adds.
  state.textFilter = std::u16string(kTextPair) + u"||";
}

std::u16string BuildTaggedFileFilter(std::u16string_view stored) {
  std::vector<std::u16string_view> pairs;
  int count = SplitFilterPairs(stored, pairs);
  // The tail is always appended, so the result always ends with the all-files pair and "||", even
  // when no stored pair fits.
  const std::u16string tail = std::u16string(kAllFilesPair) + u"||";
  auto fits = [&](const std::u16string& text, std::u16string_view pair) {
    // A pair fits only if, with its bar and the tail, the text stays within kFilterTextLimit. The
    // first pair that fails ends the copy, so every later pair is dropped as well.
    return text.size() + pair.size() + 1 + tail.size() <= kFilterTextLimit;
  };
  std::u16string out;
  bool hasTextPair = false;
  // The last counted piece is not copied. For example, "A|*.a|B|*.b||" counts 2, so only "A|*.a"
  // is copied and the tail supplies the closing all-files pair.
  int take = std::min<int>(count - 1, static_cast<int>(pairs.size()));
  for (int i = 0; i < take; ++i) {
    if (!fits(out, pairs[i])) break;
    out += pairs[i];
    out += u'|';
    if (CompareTextNoCase(pairs[i], kTextPair) == 0) hasTextPair = true;
  }
  // The text pair is added only when fewer than 4 pieces were counted, no copied pair equals it
  // case-insensitively, and it still fits.
  if (count < 4 && !hasTextPair && fits(out, kTextPair)) {
    out += kTextPair;
    out += u'|';
  }
  out += tail;
  return out;
}

int AddTaggedFileFilter(FolderState& state, std::u16string_view extension) {
  // An empty extension, one longer than kMaxTaggedExtension, or one containing a bar is refused
  // with -1, and nothing is changed or saved.
  if (extension.empty() || extension.size() > kMaxTaggedExtension || extension.find(u'|') != std::u16string_view::npos)
    return -1;
  std::vector<std::u16string_view> pairs;
  int count = SplitFilterPairs(state.taggedFilterList, pairs);
  // As in BuildTaggedFileFilter, the last counted piece is left out of the candidates.
  int candidates = std::min<int>(count - 1, static_cast<int>(pairs.size()));
  std::u16string pattern = u"*";
  pattern += extension;
  int found = -1;
  for (int i = 0; i < candidates && found < 0; ++i) {
    // The match on pattern is case-insensitive, so an existing pair whose pattern differs only by
    // case is moved to the front rather than added twice.
    if (CompareTextNoCase(PairPattern(pairs[i]), pattern) == 0) found = i;
  }
  std::u16string list;
  // The matched pair, or a newly built one, goes first, and the other candidates follow in their
  // old order.
  if (found >= 0) {
    list += pairs[found];
    list += u'|';
  } else {
    list += kTaggedPairName;
    list += extension;
    list += u")|";
    list += pattern;
    list += u'|';
  }
  for (int i = 0; i < candidates; ++i) {
    if (i == found) continue;
    list += pairs[i];
    list += u'|';
  }
  list += u'|';
  // The new list goes through BuildTaggedFileFilter for the length limit and the tail, and is
  // saved to the settings file at once.
  state.taggedFilterList = BuildTaggedFileFilter(list);
  SaveDownloadFileFilter(state.settingsFile, state.taggedFilterList);
  return 0;
}

// These accessors return references into `state`, valid only while it lives and the field is not
// reassigned.
const std::u16string& GetSettingsFolder(const FolderState& s) { return s.settingsFolder; }
const std::u16string& GetDataFolder(const FolderState& s) { return s.dataFolder; }
const std::u16string& GetBackupFolder(const FolderState& s) { return s.backupFolder; }
const std::u16string& GetLinkDrive(const FolderState& s) { return s.linkDrive; }
const std::u16string& GetLinkFolderPath(const FolderState& s) { return s.linkFolderPath; }
const std::u16string& GetLinkFolderName(const FolderState& s) { return s.linkFolderName; }

// ---- filters -----------------------------------------------------------------------------

int SplitFilterPairs(std::u16string_view text, std::vector<std::u16string_view>& pairs) {
  // Each piece is a view into `text`, so `text` must outlive `pairs`. Empty text returns 0 with no
  // pieces.
  pairs.clear();
  if (text.empty()) return 0;
  size_t pos = 0;
  int count = 0;
  while (true) {
    // The count rises before each piece is looked for. Past kMaxFilterPointers it returns that
    // limit plus 1, having pushed kMaxFilterPointers pieces.
    if (++count > kMaxFilterPointers) return count;
    size_t nameEnd = text.find(u'|', pos);
    size_t pairEnd = nameEnd == std::u16string_view::npos ? std::u16string_view::npos : text.find(u'|', nameEnd + 1);
    // A final piece without a closing bar, such as "Name|*.x" or just "Name", is kept as is and
    // ends the scan.
    if (pairEnd == std::u16string_view::npos) {
      pairs.push_back(text.substr(pos));
      return count;
    }
    pairs.push_back(text.substr(pos, pairEnd - pos));
    // A bar right after a pair's closing bar, as in "...|*.x||", marks the end of the list.
    if (pairEnd + 1 < text.size() && text[pairEnd + 1] == u'|') return count;
    pos = pairEnd + 1;
  }
}

// Each bar becomes a NUL in place, so the length is unchanged. The "||" terminator becomes two
// NULs.
void MakeDialogFilter(std::u16string& text) { std::replace(text.begin(), text.end(), u'|', u'\0'); }

std::vector<FileDialogFilter> DialogFilterEntries(std::u16string_view dialogForm) {
  std::vector<FileDialogFilter> out;
  size_t pos = 0;
  while (pos < dialogForm.size()) {
    size_t nameEnd = dialogForm.find(u'\0', pos);
    // Parsing stops at an empty name (the double NUL) or at a name with no NUL after it. A pattern
    // runs to the next NUL or to the end.
    if (nameEnd == std::u16string_view::npos || nameEnd == pos) break;
    size_t patternEnd = dialogForm.find(u'\0', nameEnd + 1);
    if (patternEnd == std::u16string_view::npos) patternEnd = dialogForm.size();
    out.push_back(FileDialogFilter{std::u16string(dialogForm.substr(pos, nameEnd - pos)),
                                   std::u16string(dialogForm.substr(nameEnd + 1, patternEnd - nameEnd - 1))});
    pos = patternEnd + 1;
  }
  return out;
}

// ---- encoding box ------------------------------------------------------------------------

std::vector<std::u16string> EncodingBoxEntries(int encodingMode) {
  // The order of the entries is the index scheme used by EncodingBoxIndex and EncodingOfBoxEntry:
  // 0 Shift-JIS, 1 UTF-16, 2 ASCII, 3 UTF-8.
  if (encodingMode == kEncodingBoxFour) return {u"Shift-JIS", u"Unicode(UTF-16)", u"ASCII", u"Unicode(UTF-8)"};
  return {u"Shift-JIS", u"Unicode(UTF-16)"};
}

// In the two-entry box, UTF-8 and ASCII have no entry and both map to 0 (Shift-JIS).
int EncodingBoxIndex(const TextEncoding& encoding, int encodingMode) {
  bool four = encodingMode == kEncodingBoxFour;
  if (encoding.code == kTextEncodingUtf16) return 1;
  if (four && encoding.code == kTextEncodingUtf8) return 3;
  if (four && encoding.code == kTextEncodingAnsi && encoding.ascii) return 2;
  return 0;
}

TextEncoding EncodingOfBoxEntry(int index) {
  TextEncoding e;
  switch (index) {
    case 1: e.code = kTextEncodingUtf16; break;
    // Entry 2 sets only the ascii flag and keeps the default code. Index 0 and any unknown index
    // give a default TextEncoding.
    case 2: e.ascii = true; break;
    case 3: e.code = kTextEncodingUtf8; break;
    default: break;
  }
  return e;
}

// ---- dialogs -------------------------------------------------------------------------------

int ChooseDatabaseFile(FolderState& state, WindowHandle owner, DatabaseFile& db, int mode) {
  // Both paths are cleared first, so a cancelled dialog leaves them empty.
  db.chosenPath.clear();
  db.main.path.clear();
  FileDialogRequest req;
  req.owner = owner;
  req.kind = FileDialogKind::kOpen;
  req.templateName = kTemplateGetMainFileName;
  req.title = kOpenDatabaseTitle;
  // Mode 1 offers the partial-database filter instead of the full one.
  req.filters = FilterEntries(mode == 1 ? kDatabasePartialFilter : kDatabaseFilter);
  req.initialFolder = state.dataFolder;
  req.defaultExtension = u"qib";
  req.fileMustExist = true;
  FillHelp(state, req);
  bool tree = GetDisplayFileTree(state.settingsFile) != 0;
  req.checkBoxId = kFileTreeCheckId;
  req.checkBoxText = kFileTreeCheckText;
  req.checkBoxChecked = tree;
  FileDialogResult result;
  int chosen = ShowFileDialog(req, result);
  // A changed file-tree check box is saved even when the dialog is cancelled, unless settings are
  // frozen.
  if (result.checkBoxChecked != tree && !state.settingsFrozen) SaveDisplayFileTree(state.settingsFile, result.checkBoxChecked ? 1 : 0);
  // A cancel, an empty path or a path longer than kMaxPathUnits all give kDialogCancelled, leaving
  // the cleared paths empty.
  if (chosen != 1 || result.path.empty() || result.path.size() > kMaxPathUnits) return kDialogCancelled;
  db.chosenPath = result.path;
  // main.path receives only the file-name part of the chosen path.
  db.main.path = std::u16string(NameOf(result.path));
  return kDatabaseChosen;
}

int ChooseNewDatabaseFile(FolderState& state, WindowHandle owner, DatabaseFile& db) {
  FileDialogRequest req;
  req.owner = owner;
  req.kind = FileDialogKind::kSave;
  req.title = kNewDatabaseTitle;
  // The database filter loses its last code unit and is followed by the all-files filter.
  req.filters = FilterEntries(std::u16string(kDatabaseFilter).substr(0, std::u16string_view(kDatabaseFilter).size() - 1) +
                              kAllFilesFilter);
  req.initialFolder = state.dataFolder;
  req.defaultExtension = u"qib";
  req.promptCreate = true;
  req.promptOverwrite = true;
  // The title's first letter is upper-cased: the dialog's questions are about
  // the main file the name makes, never the name as typed.
  req.checkedPath = [](std::u16string_view chosen) {
    DatabaseFile derived;
    derived.chosenPath = std::u16string(chosen);
    // When derivation fails, the name as typed is checked instead.
    return DeriveDatabaseFileNames(derived) < 0 ? std::u16string(chosen) : derived.main.path;
  };
  FillHelp(state, req);
  FileDialogResult result;
  if (ShowFileDialog(req, result) != 1 || result.path.empty() || result.path.size() > kMaxPathUnits)
    return kDialogCancelled;
  db.chosenPath = result.path;
  // The names are derived again into `db` itself, and a failure here also cancels.
  if (DeriveDatabaseFileNames(db) < 0) return kDialogCancelled;
  std::u16string mainPath = db.main.path;
  int64_t size = 0;
  int status = GetFileStatus(mainPath, kFileStatusExact, size);
  // An existing main file, even a read-only one, refuses the name. The message shows only the file
  // name, and any other status lets the choice through.
  if (status == kFileStatusFile || status == kFileStatusReadOnly) {
    const size_t slash = db.main.path.rfind(u'/');
    ShowMessageAboutFile(owner, slash == std::u16string::npos ? db.main.path : db.main.path.substr(slash + 1),
                         kMsgSameNameDatabase, kMsgKindOk);
    return kDialogCancelled;
  }
  // The data folder moves to the new database's folder only on success.
  state.dataFolder = FolderOfPath(db.main.path);
  return kDatabaseChosen;
}

int ChooseTextFile(FolderState& state, WindowHandle owner, BlockFile& file, std::u16string_view title,
                   const char16_t* customFilter, int saveFlag, int kind, int encodingMode, int filterIndex,
                   std::u16string_view initialName) {
  file.path.clear();
  const int manuscript = GetManuscriptType(state.settingsFile);
  // A generic paper request becomes LaTeX or plain paper according to the saved manuscript type.
  if (kind == kTextFileAnyPaper) kind = manuscript == kManuscriptLatex ? kTextFileLatex : kTextFilePaper;

  std::u16string_view filter = state.textFilter;
  std::u16string_view extension = u"txt";
  std::u16string_view folder = state.documentFolder;
  // Each kind picks its filter, default extension and start folder. For example, paper with an RTF
  // manuscript uses "rtf" and filter 2; otherwise it uses "txt" and filter 1.
  switch (kind) {
    case kTextFileCsv: filter = kCsvFilter; extension = u"csv"; break;
    case kTextFilePaper:
      filter = kPaperFilter;
      if (manuscript == kManuscriptRtf) {
        extension = u"rtf";
        filterIndex = 2;
      } else {
        filterIndex = 1;
      }
      break;
    case kTextFileDefinition: filter = kFormatDefinitionFilter; extension = u"def"; break;
    // Tagged files use the recent-extension list but keep "txt" as the default extension.
    case kTextFileTagged: filter = state.taggedFilterList; break;
    case kTextFileLatex:
      filter = kPaperFilter;
      extension = u"tex";
      filterIndex = 3;
      break;
    case kTextFileBitmap:
      filter = kBitmapFilter;
      extension = u"bmp";
      folder = state.settingsFolder;
      break;
    default: break;
  }
  // A custom filter replaces the filter of any kind. The extension, filter index and folder chosen
  // above stay.
  if (customFilter != nullptr) filter = customFilter;

  FileDialogRequest req;
  req.owner = owner;
  req.kind = saveFlag == 1 ? FileDialogKind::kSave : FileDialogKind::kOpen;
  req.templateName = kTemplateOpenFileName;
  req.title = std::u16string(title);
  req.filters = FilterEntries(filter);
  req.filterIndex = filterIndex;
  req.initialFolder = std::u16string(folder);
  req.initialName = std::u16string(initialName);
  req.defaultExtension = std::u16string(extension);
  // Opening requires an existing file; saving prompts before creating or overwriting.
  req.fileMustExist = saveFlag != 1;
  req.promptCreate = saveFlag == 1;
  req.promptOverwrite = saveFlag == 1;
  FillHelp(state, req);
  req.encodingLabel = kEncodingBoxLabel;
  req.encodingChoices = EncodingBoxEntries(encodingMode);
  req.encodingIndex = EncodingBoxIndex(state.textEncoding, encodingMode);
  req.encodingEnabled = encodingMode != kEncodingBoxDisabled;

  FileDialogResult result;
  // On a cancel or a refused path, 0 is returned and the encoding, folder and manuscript type are
  // left as they were.
  if (ShowFileDialog(req, result) != 1 || result.path.empty()) return 0;
  if (SetBlockFilePath(file, result.path) < 0) return 0;
  // What the box shows is what is used: confirming an enabled box puts the entry
  // it shows in force, touched or not. A choice the box cannot show (UTF-8 or
  // ASCII in the two-entry box, which then starts at Shift-JIS) is not kept
  // behind it. A disabled box changes nothing: its callers read no text in the
  // encoding in force (format definitions, bitmaps, RTF font files).
  if (req.encodingEnabled && result.encodingIndex >= 0)
    state.textEncoding = EncodingOfBoxEntry(result.encodingIndex);
  // The document folder follows every chosen file, including bitmaps, whose dialog started in the
  // settings folder.
  state.documentFolder = FolderOfPath(result.path);
  std::u16string ext = LowerAscii(ExtensionOf(result.path));
  int type = kManuscriptOther;
  if (ext == u"rtf") {
    type = kManuscriptRtf;
    // An .rtf file resets the encoding to the default, overriding any box choice made above.
    state.textEncoding = TextEncoding{};
  } else if (ext == u"tex") {
    type = kManuscriptLatex;
  }
  // The type is saved on every success, Other for anything but rtf or tex. This decides what the
  // next kTextFileAnyPaper request becomes.
  SaveManuscriptType(state.settingsFile, type);
  return 1;
}

int ChooseLinkFile(FolderState& state, WindowHandle owner, std::u16string_view folder, const char16_t* name,
                   std::u16string& output) {
  output.clear();
  // With a name given, no dialog is shown. A name containing a slash is refused, and a name
  // without a dot matches any extension.
  if (name != nullptr && name[0] != 0) {
    std::u16string pattern(name);
    if (pattern.find(u'/') != std::u16string::npos) return 0;
    if (pattern.find(u'.') == std::u16string::npos) pattern += u".*";
    std::vector<DirectoryEntry> entries;
    if (ListDirectory(folder, entries) != kFileOk) return 0;
    const DirectoryEntry* best = nullptr;
    for (const auto& e : entries) {
      if (!e.info.is_regular || !MatchFilePattern(pattern, e.name)) continue;
      // The case-insensitively first match wins. For example, of "b.pdf" and "A.txt", "A.txt" is
      // chosen.
      if (best == nullptr || CompareTextNoCase(e.name, best->name) < 0) best = &e;
    }
    if (best == nullptr) return 0;
    // This branch returns the bare file name, while the dialog branch below returns the full path.
    output = best->name;
    return 1;
  }
  FileDialogRequest req;
  req.owner = owner;
  req.kind = FileDialogKind::kOpen;
  req.title = kLinkFileTitle;
  req.filters = FilterEntries(kAllFilesFilter);
  req.initialFolder = state.linkFolderPath;
  req.fileMustExist = true;
  FileDialogResult result;
  if (ShowFileDialog(req, result) != 1 || result.path.empty()) return 0;
  output = result.path;
  // The link folder moves only when the dialog picks a file; the name-search branch leaves it as
  // it was.
  state.linkFolderPath = FolderOfPath(result.path);
  return 1;
}

}  // namespace qib
