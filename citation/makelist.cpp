// The reference-list run of command 120.
#include "citation/makelist.h"

#include <sys/stat.h>

#include <memory>

#include "citation/citationmarks.h"
#include "citation/referencelist.h"
#include "citation/rtfpass.h"
#include "citation/textpass.h"
#include "storage/database.h"
#include "core/fileutil.h"
#include "settings/folders.h"
#include "core/messages.h"
#include "settings/settings.h"
#include "platform/collate.h"
#include "platform/file.h"
#include "platform/text.h"

namespace qib {

namespace {

std::u16string LowerAscii(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

// Two paths that name the same file: equal ignoring case, or one file on disk.
bool SameFile(std::u16string_view a, std::u16string_view b) {
  if (CompareTextNoCase(a, b) == 0) return true;
  std::string na = NativePath(a), nb = NativePath(b);
  struct stat sa {}, sb {};
  if (na.empty() || nb.empty() || stat(na.c_str(), &sa) != 0 || stat(nb.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Restores the database's sort state at every end of the run.
class SortStateGuard {
 public:
  explicit SortStateGuard(SortState& state) : state_(state), saved_(state) {}
  ~SortStateGuard() { state_ = saved_; }
  SortStateGuard(const SortStateGuard&) = delete;
  SortStateGuard& operator=(const SortStateGuard&) = delete;

 private:
  SortState& state_;
  SortState saved_;
};

// The outputs of one run, each written under a temporary name beside its
// target: a run that succeeds puts them in place, any other end leaves every
// existing file as it was and no new file behind.
struct RunOutputs {
  CitationOutputFile processed;
  CitationOutputFile list;
  CitationOutputFile log;
  bool separate = false;
  bool logOn = false;

  RunOutputs() = default;
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;
  ~RunOutputs() { Finish(false); }

  // Puts the outputs of a run that succeeded in place before anything tells the
  // user so: every output's pending bytes written and the file synced, all of
  // them before any is renamed (a failure there leaves every existing file as it
  // was); then each replaces its target in turn (Finish), and the folder is
  // synced so that the new names survive a power loss. false on any failure.
  bool Commit() {
    for (CitationOutputFile* out : {&processed, &list, &log}) {
      if (out->staging.empty()) continue;
      if (FlushEncodedText(*out) < 0 || out->file.Flush() != kFileOk) {
        Finish(false);
        return false;
      }
    }
    std::u16string folder;
    SplitPath(processed.path, nullptr, &folder, nullptr, nullptr);
    if (!Finish(true)) return false;
    return SyncFolder(folder) == kFileOk;
  }

  // Closes the outputs. keep: each replaces its target (false when one cannot,
  // and the rest are dropped); otherwise every temporary file is removed.
  bool Finish(bool keep) {
    bool ok = true;
    for (CitationOutputFile* out : {&processed, &list, &log}) {
      out->file.Close();
      if (out->staging.empty()) continue;
      if (keep && ok && RenameReplace(out->staging, out->path) == kFileOk) {
        out->staging.clear();
        continue;
      }
      if (keep) ok = false;
      RemoveFile(out->staging);
      out->staging.clear();
    }
    return ok;
  }
};

// Tests an output name: 0 usable (missing, or a plain file the run will
// replace), else the run ends (message 5 for a read-only file, 125 for anything
// else when `reportOther`).
int ClearOutputName(WindowHandle owner, const std::u16string& path, bool reportOther) {
  std::u16string probe = path;
  int64_t size = 0;
  const int status = GetFileStatus(probe, kFileStatusExact, size);
  if (status == kFileStatusMissing || status == kFileStatusFile) return 0;
  if (status == kFileStatusReadOnly) {
    ShowFormattedMessage(owner, kMsgReadOnlyFile, path.c_str(), -1, nullptr, kMsgKindOk);
    return -1;
  }
  if (reportOther) ShowMessage(owner, kMsgDamagedFile, kMsgKindOk, 0);
  return -1;
}

// Creates an output's temporary file beside its target: the target's name and
// ".tmp" (a number after it while that name is taken), never through an
// existing name or link.
int CreateOutput(CitationOutputFile& out) {
  for (int n = 0; n < 100; ++n) {
    std::u16string name = out.path + u".tmp";
    if (n > 0) name += FromUtf8(std::to_string(n));
    if (name.size() > kMaxPathUnits) return -1;
    const int r = out.file.Open(name, FileOpen::kCreateNew);
    if (r == kFileOk) {
      out.staging = std::move(name);
      return 0;
    }
    if (r != kFileExists) return -1;
  }
  return -1;
}

}  // namespace

void ResetSortRange(SortState& state) {
  state.listSorted = 0;
  state.first = 1;
  state.last = 0;
}

int MakeCitationOutputNames(std::u16string_view paperPath, CitationOutputNames& names) {
  std::u16string folder, name, extension;
  if (SplitPath(paperPath, nullptr, &folder, &name, &extension) < 0) return -1;
  if (name.size() > kMaxPaperBaseName) name.resize(kMaxPaperBaseName);
  const std::u16string lower = LowerAscii(extension);
  const std::u16string base = folder + name;
  names.processed = base + u"2" + extension;
  names.log = base + u"2.log";
  names.list = (lower == u".tex" || lower == u".rtf") ? base + u"2.txt" : base + u"3" + extension;
  for (const std::u16string* p : {&names.processed, &names.log, &names.list}) {
    if (p->size() > kMaxPathUnits) return -1;
  }
  return 0;
}

void MakeCitationList(WindowHandle owner, DatabaseState& database, FormatState& formats, FolderState& folders,
                      const OutputHooks& outputHooks, const MakeListHooks& hooks, MakeListSession& session) {
  // 1, 2. The format confirmed; the sort state of the database kept for the end.
  SortStateGuard sortGuard(database.order.sort);
  if (EditCitationFormat(outputHooks, owner, &database, &database.list, &database.buffers->scratch,
                         kEditFormatBeforeList, false, formats) == kEditFormatCancelled) {
    return;
  }
  // The run works on copies: nothing it changes in the format outlives it.
  auto runFormats = std::make_unique<FormatState>(formats);
  auto format = std::make_unique<CitationFormat>(formats.CurrentFormat);
  database.order.sort = SortStateFromFormat(*format);
  // 3.
  if (SlotText(format->List.Command).empty()) ShowMessage(owner, kMsgNoFormatText, kMsgKindOk, 0);
  bool writeLog = format->CitationMethod != kMethodGroup;

  // 4, 5. The paper and its kind.
  BlockFile paperFile;
  if (ChooseTextFile(folders, owner, paperFile, kChoosePaperTitle, nullptr, 0, kTextFileAnyPaper, 1, 1) != 1) return;
  const std::u16string paperPath = paperFile.path;
  std::u16string extension;
  SplitPath(paperPath, nullptr, nullptr, nullptr, &extension);
  const std::u16string lowerExtension = LowerAscii(extension);
  const int kind = lowerExtension == u".tex" ? kPaperLatex : lowerExtension == u".rtf" ? kPaperRtf : kPaperText;

  // 6. Names, tested against each other and the paper before anything is touched.
  CitationOutputNames names;
  if (MakeCitationOutputNames(paperPath, names) < 0 || SameFile(names.processed, paperPath) ||
      SameFile(names.log, paperPath) || SameFile(names.list, paperPath) || SameFile(names.processed, names.log) ||
      SameFile(names.list, names.processed) || SameFile(names.list, names.log)) {
    ShowMessage(owner, kMsgDamagedFile, kMsgKindOk, 0);
    return;
  }
  {
    std::u16string probe = names.processed;
    int64_t size = 0;
    const int status = GetFileStatus(probe, kFileStatusExact, size);
    if (status == kFileStatusFile) {
      // Replaced only when the run succeeds.
      if (ShowFormattedMessage(owner, kMsgDeleteBackupFile, names.processed.c_str(), -1, nullptr,
                               kMsgKindYesNoCancel) != kIdYes) {
        return;
      }
    } else if (status == kFileStatusReadOnly) {
      ShowFormattedMessage(owner, kMsgReadOnlyFile, names.processed.c_str(), -1, nullptr, kMsgKindOk);
      return;
    } else if (status != kFileStatusMissing) {
      ShowMessage(owner, kMsgDamagedFile, kMsgKindOk, 0);
      return;
    }
  }

  // 7. The run dialog.
  MakeListDialogData data;
  data.paperPath = paperPath;
  data.processedPath = names.processed;
  data.formatName = std::u16string(SlotText(format->FormatName));
  data.formatComment = std::u16string(SlotText(format->FormatComment));
  data.writeLog = writeLog;
  data.logEnabled = format->CitationMethod != kMethodGroup;
  data.thebibliographyEnabled = kind == kPaperLatex;
  data.thebibliography = kind == kPaperLatex && GetTheBibliography(folders.settingsFile) > 0;
  data.commonHelpTopic = kHelpCommonInfoBase + 2 * (format->SortRequired != 0) + (format->Text.Numbering == 0);
  if (!hooks.makeList || hooks.makeList(owner, data) != 1) return;
  const bool separate = data.separateList;
  writeLog = data.logEnabled && data.writeLog;
  bool thebibliography = false;
  if (kind == kPaperLatex) {
    thebibliography = data.thebibliography;
    SaveTheBibliography(folders.settingsFile, thebibliography ? 1 : 0);
    if (thebibliography && session.thebibliographyRuns++ == 0) {
      ShowMessage(owner, format->Text.Numbering == 0 ? kMsgBibliographyCitationForm : kMsgBibliographyNumbering,
                  kMsgKindOk, 0);
    }
  }

  // 8, 9. An existing list file or log is replaced without a question (when the run succeeds).
  if (separate && ClearOutputName(owner, names.list, true) < 0) return;
  if (writeLog && ClearOutputName(owner, names.log, false) < 0) return;

  // 10. The paper read once; the outputs created.
  RunOutputs outputs;
  outputs.separate = separate;
  outputs.logOn = writeLog;
  std::string paper;
  {
    File in;
    if (in.Open(paperPath, FileOpen::kRead) != kFileOk) {
      ShowMessage(owner, kMsgCannotOpenFile, kMsgKindOk, 0);
      return;
    }
    const int64_t size = in.Size();
    if (size < 0) {
      ShowMessage(owner, kMsgCannotOpenFile, kMsgKindOk, 0);
      return;
    }
    paper.resize(static_cast<std::size_t>(size));
    if (size > 0 && in.ReadAt(0, paper.data(), paper.size()) != size) {
      ShowMessage(owner, kMsgCannotOpenFile, kMsgKindOk, 0);
      return;
    }
  }
  // The paper is read in its own encoding, and the outputs are written in it; the
  // user's choice itself stays as it was for the next file.
  const int encoding = PaperTextEncoding(paper, folders.textEncoding, kind);
  const bool utf8Mark = encoding == kOutputUtf8 && HasUtf8ByteOrderMark(paper);
  outputs.processed.path = names.processed;
  outputs.processed.encoding = encoding;
  outputs.processed.utf8Mark = utf8Mark;
  if (CreateOutput(outputs.processed) < 0) {
    ShowMessage(owner, kMsgCannotOpenFile, kMsgKindOk, 0);
    return;
  }
  if (separate) {
    outputs.list.path = names.list;
    outputs.list.encoding = encoding;
    outputs.list.utf8Mark = utf8Mark;
    if (CreateOutput(outputs.list) < 0) {
      outputs.Finish(false);
      ShowMessage(owner, kMsgCannotOpenFile, kMsgKindOk, 0);
      return;
    }
    std::u16string listName = names.list.substr(names.list.find_last_of(u'/') + 1);
    int listEncoding = encoding;
    if (!hooks.setListFile || hooks.setListFile(owner, listName, listEncoding) != 1) {
      outputs.Finish(false);
      return;
    }
    // The dialog's text-file entry is the paper's own byte encoding (ANSI or UTF-8).
    outputs.list.encoding =
        listEncoding == kOutputUtf16 ? kOutputUtf16 : encoding == kOutputUtf8 ? kOutputUtf8 : kOutputAnsi;
  }
  if (writeLog) {
    outputs.log.path = names.log;
    outputs.log.encoding = encoding;
    outputs.log.utf8Mark = utf8Mark;
    if (CreateOutput(outputs.log) < 0) {
      outputs.Finish(false);
      ShowMessage(owner, kMsgCannotOpenFile, kMsgKindOk, 0);
      return;
    }
  }

  // 12. The pass.
  if (hooks.repaintList) hooks.repaintList();
  CitationLog log;
  log.file = writeLog ? &outputs.log : nullptr;
  log.on = writeLog;
  TextPassContext context;
  context.owner = owner;
  context.database = &database;
  context.record = &database.buffers->scratch;
  context.formats = runFormats.get();
  context.format = format.get();
  context.sortState = &database.order.sort;
  context.hooks = &outputHooks;
  context.settingsFile = folders.settingsFile;
  context.settingsFolder = folders.settingsFolder;
  context.latexDialog = hooks.latexOption;
  context.log = &log;
  context.waitCursor = hooks.waitCursor;
  context.outputFonts = hooks.outputFonts;
  context.fontChoices = &session.fontChoices;
  context.rtfFonts = session.rtfFonts;
  TextPassFiles files;
  files.paperPath = paperPath;
  files.paper = paper;
  files.encoding = encoding;
  files.processed = &outputs.processed;
  files.list = separate ? &outputs.list : &outputs.processed;
  files.separate = separate;
  files.kind = kind;
  files.thebibliography = thebibliography;
  const int result =
      kind == kPaperRtf ? RunRichTextCitationPass(context, files) : RunPlainTextCitationPass(context, files);
  ResetSortRange(database.order.sort);
  if (result < 0) {
    // A failed or cancelled run: every existing file as it was, nothing new.
    outputs.Finish(false);
    return;
  }

  // 13, 14. Author-year texts standing for different records.
  int warnings = 0;
  if (writeLog && result >= 1 && format->Text.Numbering == 0) warnings = CheckCitationLogWarnings(log, result);
  // Bracket marks whose ignored text reads as another mark: the text stays
  // ignored, and the log names each mark.
  const int ignoring = writeLog ? WriteIgnoredMarkWarnings(log, std::max(warnings, 0)) : 0;
  // The outputs stand under their own names before any end message.
  if (!outputs.Commit()) {
    ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
    return;
  }
  if (files.badCitations) ShowMessage(owner, kMsgBadCitations, kMsgKindOk, 0);
  if (files.listDone) ShowMessage(owner, kMsgReferenceListDone, kMsgKindOk, 0);
  if (warnings >= 1) ShowMessage(owner, kMsgSameAuthorText, kMsgKindOk, 0);
  if (ignoring >= 1) ShowMessage(owner, kMsgIgnoredMarkText, kMsgKindOk, 0);
}

}  // namespace qib
