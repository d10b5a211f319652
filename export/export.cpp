// Export and send: the export state and its layouts, the walk over the targets,
// the text writer with its dry run, RTF output, the write plug-in run, and the
// "TransferFile" text (laid out in export/export.h).
#include "export/export.h"

#include <algorithm>
#include <memory>
#include <new>

#include "export/exportformat.h"
#include "format/rtfwriter.h"
#include "storage/database.h"
#include "core/fileutil.h"
#include "settings/folders.h"
#include "core/messages.h"
#include "storage/partialfile.h"
#include "storage/recordstore.h"
#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/progress.h"

namespace qib {

// ---- layout ------------------------------------------------------------------------

void InitExportLayout(ExportState& state) {
  // The defaults that ResetExportLayout(state, 1) restores before copying the layout into the
  // format's command.
  state.layout = kDefaultExportLayout;
  state.separator = kLayoutNewline;
  state.includeDeleted = false;
  state.fieldNames = false;
}

void ResetExportLayout(ExportState& state, int layout) {
  // Only layout 1 brings back the default layout; Run passes 0, which keeps the layout from
  // SetExportLayout and only resets the format around it.
  if (layout == 1) InitExportLayout(state);
  OutputFormat& f = state.format;
  f.Numbering = 0;
  f.StartNumber = 1;
  f.RecordId = 0;
  f.CharPerLine = 0;
  f.HeadSpace = 0;
  f.CiteType = 0;
  f.CiteOption = 0;
  f.AuthorNumber = 0;
  f.LeadingAuthor = 0;
  f.Punctuation = 0;
  f.PageFlags = 0;
  f.OutputFlags = kOutputUntagged | kOutputWholeFields;
  f.ToUpper = 0;
  // The bound is inclusive, so kExceptionCount + 1 item and command pairs are cleared.
  for (int i = 0; i <= kExceptionCount; ++i) {
    f.ExceptionItem[i] = 0;
    SetSlotText(f.ExceptionCommand[i], u"");
  }
  SetSlotText(f.FilterDll, u"");
  // Clearing the title here means a run that resets the layout writes no title line.
  state.title.clear();
  // The compiled format follows this command text, so the layout string drives untagged and
  // special output.
  SetSlotText(f.Command, state.layout);
}

void SetExportLayout(ExportState& state, int options, std::u16string_view letters) {
  state.includeDeleted = (options & kLayoutIncludeDeleted) != 0;
  state.fieldNames = (options & kLayoutFieldNames) != 0;
  // The low two bits pick the separator kind; it is stored for Run (CSV quotes) and ExportRecords
  // (CSV output and file kind).
  int kind = options & 3;
  state.separator = kind;
  // Separators and endings use the escape notation of the format command: "\\t" is a backslash and
  // a t, two characters, not a tab.
  std::u16string_view separator = kind == kLayoutTab   ? u"\\t"
                                  : kind == kLayoutBar ? u"|"
                                  : kind == kLayoutCsv ? u"\",\""
                                                       : u"\\n";
  // Every record ends with a line end; the new-line kind adds the empty line
  // that separates its records.
  std::u16string_view ending = kind == kLayoutCsv       ? u"\"\\n"
                               : kind == kLayoutNewline ? u"\\n\\n"
                                                        : u"\\n";
  std::u16string layout;
  if (kind == kLayoutCsv) layout.push_back(u'"');
  std::size_t count = 0;
  // Example, CSV with letters "AB": the layout starts as one quote, then gets A, the
  // three-character separator, B and the three-character ending, nine characters in all.
  for (char16_t letter : letters) {
    // A letter is taken only while the layout with its ending stays within room.
    std::size_t need = layout.size() + (count > 0 ? separator.size() : 0) + 1 + ending.size();
    // The room check already counts the ending, so the final layout never exceeds
    // kExportLayoutBuilt; letters that do not fit are dropped and the ending is still added.
    if (need > static_cast<std::size_t>(kExportLayoutBuilt)) break;
    if (count > 0) layout += separator;
    layout.push_back(letter);
    ++count;
  }
  layout += ending;
  state.layout = layout;
  SetSlotText(state.format.Command, layout);
}

// ---- targets ----------------------------------------------------------------------------

void BeginExport(ExportState& state, const CitationFormat& current) {
  // The export starts from the list format and list title of the current citation format.
  state.format = current.List;
  state.title = std::u16string(SlotText(current.TitleOfList));
}

int InitialExportTarget(int target, int selectedCount) {
  // A selection always wins. Without one, a remembered selection target becomes the current
  // record: target all with 0 selected stays all.
  if (selectedCount > 0) return kTargetSelection;
  return target == kTargetSelection ? kTargetCurrent : target;
}

namespace {

bool AllWithDeleted(const ExportState& state) {
  // Only an untagged export of all records that includes deleted ones walks raw record numbers
  // 1..recordTotal instead of the list.
  return state.target == kTargetAll && state.includeDeleted && state.kind == kExportUntagged;
}

int DigitCount(int n) {
  // 0 and negative numbers count as one digit; 250 gives 3.
  int digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

std::u16string Decimal(int n) {
  // The ASCII digits are widened one by one into UTF-16.
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

std::u16string DatabasePath(const DatabaseState& database) {
  // The open main file's path is used when there is one, otherwise the chosen path.
  return database.file.main.path.empty() ? database.file.chosenPath : database.file.main.path;
}

}  // namespace

int CountExportTargets(const ExportState& state, const DatabaseState& database) {
  switch (state.target) {
    case kTargetCurrent: return 1;
    case kTargetSelection: return database.list.selectedCount;
    // The "all" case counts what NextExportTarget walks: recordTotal with deleted records,
    // otherwise listLength.
    default: return AllWithDeleted(state) ? database.list.recordTotal : database.list.listLength;
  }
}

int NextExportTarget(const ExportState& state, const ExportContext& context, int position) {
  const RecordList& list = context.database->list;
  switch (state.target) {
    case kTargetCurrent:
      // The current record is a single target: only the start position 0 yields it, and only when
      // it lies in 1..listLength.
      if (position != 0) return -1;
      return context.currentPosition >= 1 && context.currentPosition <= list.listLength ? context.currentPosition
                                                                                        : -1;
    case kTargetSelection:
      return NextSelectedPosition(list, position);
    default: {
      int last = AllWithDeleted(state) ? list.recordTotal : list.listLength;
      // Positions 0 and below both start at 1; with last = 3 the walk gives 1, 2, 3, then -1.
      int next = position < 0 ? 1 : position + 1;
      return next <= last ? next : -1;
    }
  }
}

int ExportTargetRecord(const ExportState& state, const DatabaseState& database, int position) {
  // When deleted records are included, a position already is a record number.
  if (AllWithDeleted(state)) return position;
  // list.order is indexed from position 1; any position outside it gives record 0.
  if (position < 1 || static_cast<std::size_t>(position) >= database.list.order.size()) return 0;
  return database.list.order[static_cast<std::size_t>(position)];
}

std::u16string TransferFileHeader(const ExportState& state, const DatabaseState& database, int count,
                                  int firstRecord) {
  // Each piece is appended after its blank: no temporary string is built per piece.
  std::u16string line = kTransferFileTag;
  // Example: count 2, first record 17 and path P give the tag, " 2 17 P" and the line end.
  for (const std::u16string& piece : {Decimal(count), Decimal(firstRecord), DatabasePath(database)}) {
    line += u' ';
    line += piece;
  }
  if (state.sendMode) {
    // The send list comes from the list's selection in order, whatever the target.
    for (int record : SelectionInOrder(database.list)) {
      line += u' ';
      line += Decimal(record);
    }
  }
  line += u"\r\n";
  return line;
}

bool IsRtfPath(std::u16string_view path) {
  // Only '/' separates folders, so a dot in a folder name never counts.
  std::size_t slash = path.find_last_of(u'/');
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of(u'.');
  if (dot == std::u16string_view::npos) return false;
  std::u16string_view ext = name.substr(dot + 1);
  // The extension must be exactly three letters, compared as ASCII without case: "b.RTF" matches,
  // "b.rtf2" and "rtf" do not.
  if (ext.size() != 3) return false;
  auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
  return lower(ext[0]) == u'r' && lower(ext[1]) == u't' && lower(ext[2]) == u'f';
}

// ---- the text writer --------------------------------------------------------------------

namespace {

// One run of WriteRecordsAsText.
class ExportRun {
 public:
  // With write false the run is a dry run: nothing leaves it and total_ only counts what would be
  // written.
  ExportRun(ExportState& state, ExportContext& context, ExportSink& sink, bool write, int outputKind)
      : state_(state), context_(context), sink_(sink), write_(write), outputKind_(outputKind) {}

  int Run(bool progress);

 private:
  bool Rtf() const { return outputKind_ == kExportOutputRtf; }
  bool ToFile() const { return !sink_.path.empty(); }
  int WriteFailed();
  int WriteText(std::u16string_view text);
  int WriteRtfText(std::u16string_view text);
  // File mode is used only when really writing to a file; dry runs and clipboard runs go through
  // the string mode into rtfScratch_.
  int RtfMode() const { return ToFile() && write_ ? kRtfModeFile : kRtfModeString; }
  File* RtfFile() { return ToFile() && write_ ? &file_ : nullptr; }
  // Counts or hands on what the RTF writer appended to the scratch string.
  void TakeRtfScratch();

  ExportState& state_;
  ExportContext& context_;
  ExportSink& sink_;
  bool write_;
  int outputKind_;
  File file_;
  // Characters or bytes produced so far: UTF-16 units for clipboard, dry runs and UTF-16 files,
  // bytes for ANSI files and RTF.
  int64_t total_ = 0;
  std::string rtfScratch_;
  RtfWriterState defaultRtf_;
};

int ExportRun::WriteFailed() {
  // The message depends on the kind; the result is always -1, so callers can return it directly.
  bool untagged = state_.kind == kExportUntagged && !Rtf();
  ShowMessage(context_.owner, untagged ? kMsgUntaggedWriteFailed : kMsgTextWriteFailed, kMsgKindOk, 0);
  return -1;
}

int ExportRun::WriteText(std::u16string_view text) {
  // A dry run counts UTF-16 units, so sizes for reserving strings come out in characters.
  if (!write_) {
    total_ += static_cast<int64_t>(text.size());
    return 0;
  }
  if (!ToFile()) {
    sink_.text->append(text);
    total_ += static_cast<int64_t>(text.size());
    return 0;
  }
  std::string bytes;
  if (sink_.encoding == kTextEncodingUtf16) {
    bytes.resize(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Low byte first, the order matching the FF FE mark that Run writes at the start of the
      // file.
      bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
  } else {
    // Up to two bytes a character: no record is cut.
    bytes = EncodeAnsi(text);
  }
  // A short write counts as a failure; empty text writes nothing.
  if (!bytes.empty() && file_.Write(bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size()))
    return WriteFailed();
  // For ANSI files the count is in bytes, otherwise in characters: "ab" in a UTF-16 file writes 4
  // bytes and adds 2.
  total_ += static_cast<int64_t>(ToFile() && sink_.encoding != kTextEncodingUtf16 ? bytes.size() : text.size());
  return 0;
}

void ExportRun::TakeRtfScratch() {
  // Clearing after counting makes each appended piece count once; only a writing clipboard run
  // hands it on to the sink.
  total_ += static_cast<int64_t>(rtfScratch_.size());
  if (write_ && !ToFile() && sink_.rtf != nullptr) sink_.rtf->append(rtfScratch_);
  rtfScratch_.clear();
}

int ExportRun::WriteRtfText(std::u16string_view text) {
  RtfWriterState& rtf = context_.rtf != nullptr ? *context_.rtf : defaultRtf_;
  int n = WriteRtfStyledText(rtf, RtfFile(), text, false, RtfMode());
  if (n < 0) return WriteFailed();
  // In string mode the text lands in rtfScratch_ and is counted later by TakeRtfScratch, so only
  // file mode counts n here.
  if (RtfMode() == kRtfModeFile) total_ += n;
  return 0;
}

int ExportRun::Run(bool progress) {
  const DatabaseState& database = *context_.database;
  OutputFormat& format = state_.format;
  const bool untagged = state_.kind == kExportUntagged;

  // 1. Targets, and the label width of a numbered format.
  const int count = CountExportTargets(state_, database);
  // A nonzero Numbering becomes the label width: 250 targets give 3 digits, and no target gives 1.
  if (format.Numbering != 0) format.Numbering = static_cast<int16_t>(DigitCount(std::max(count, 1)));

  // 2. The export format.
  if (state_.kind != kExportFormatted) {
    // Untagged and special output rebuild the format from the stored layout, which also clears the
    // title, so only formatted text writes one.
    ResetExportLayout(state_, 0);
    if (state_.separator == kLayoutCsv) format.OutputFlags |= kOutputCsvQuotes;
  }
  OutputState output;
  // Formatted text writes the decoration tags of the settings, loaded afresh
  // for each run as the reference lists load them.
  if (state_.kind == kExportFormatted && context_.folders != nullptr)
    LoadTextTagTable(context_.folders->settingsFile, output.Tags);
  // CompileExportFormats fills these counts; counts[0] goes to the field-name header and the whole
  // array to each record's formatting.
  int counts[11] = {};
  if (CompileExportFormats(context_.owner, format, output, counts, format.Numbering != 0 && Rtf()) < 0) return -1;
  PrepareNumberLabel(output, format, format.Numbering, 1, 0, 0);

  // 3. The first target.
  int position = NextExportTarget(state_, context_, 0);
  // Without a target the run returns 0 before opening a file or writing anything, so an empty
  // export creates no file.
  if (position < 0) return 0;

  // Without the program's writer the default fonts serve.
  RtfWriterState* rtf = context_.rtf != nullptr ? context_.rtf : &defaultRtf_;
  std::string* previousRtfString = rtf != nullptr ? rtf->outputString : nullptr;
  // The shared writer's output string points at this run's scratch, which dies with the run; the
  // guard puts the previous string back on every return.
  struct RestoreRtfString {
    RtfWriterState* rtf;
    std::string* previous;
    ~RestoreRtfString() {
      if (rtf != nullptr) rtf->outputString = previous;
    }
  } restoreRtf{rtf, previousRtfString};
  if (Rtf()) {
    SetRtfOutputString(*rtf, &rtfScratch_);
    // The Greek declaration is reset for each run, because every run writes its own RTF document.
    rtf->greekDeclared = false;
    if (context_.formats != nullptr) rtf->outputDoubleByte = GetOutputDoubleByte(*context_.formats);
  }

  // 4. The header line of the clipboard, or the file.
  if (!ToFile()) {
    // Only untagged newline-layout text for the clipboard starts with the TransferFile line; dry
    // runs write it too, so it is part of the measured size.
    if (untagged && state_.separator == kLayoutNewline && !Rtf()) {
      int first = ExportTargetRecord(state_, database, position);
      if (WriteText(TransferFileHeader(state_, database, count, first)) < 0) return -1;
    }
  } else if (write_) {
    // The file is created or truncated only here, after every question has been answered.
    if (file_.Open(sink_.path, FileOpen::kCreateAlways) != kFileOk) {
      ShowMessage(context_.owner, kMsgCannotOpenFile, kMsgKindOk, 0);
      return -1;
    }
    if (sink_.encoding == kTextEncodingUtf16 && !Rtf()) {
      static constexpr char kBom[] = {'\xFF', '\xFE'};
      // The byte-order mark is not added to total_.
      if (file_.Write(kBom, 2) != 2) return WriteFailed();
    }
  }

  // 5. Field names (untagged only); the RTF header and paragraph start.
  if (untagged && state_.fieldNames) {
    std::u16string names;
    FormatFieldNameHeader(output, names, counts[0]);
    if (Rtf()) {
      if (WriteRtfText(names) < 0) return -1;
    } else if (WriteText(names) < 0) {
      return -1;
    }
  }
  if (Rtf()) {
    std::string header;
    WriteRtfHeader(*rtf, header);
    // Numbered RTF passes the label width to the paragraph start.
    int written = WriteRtfParagraphStart(*rtf, RtfFile(), header, 0, format.Numbering, RtfMode());
    if (written < 0) return WriteFailed();
    if (RtfMode() == kRtfModeFile) total_ += written;
    TakeRtfScratch();
  }

  // 6. The title.
  if (!state_.title.empty() && outputKind_ != kExportOutputCsv) {
    std::u16string title = state_.title + u"\r\n\r\n";
    if (Rtf()) {
      if (WriteRtfText(title) < 0 || WriteRtfLineBreak(*rtf, RtfFile(), RtfMode()) < 0) return WriteFailed();
      if (RtfMode() == kRtfModeFile) total_ += 2;
      TakeRtfScratch();
    } else if (WriteText(title) < 0) {
      return -1;
    }
  }

  // 7. The record plug-in.
  RecordBuffer& record = context_.database->buffers->scratch;
  static const OutputHooks kNoHooks;
  // With no hooks in the context, an empty static set is passed, and the loader decides with it.
  const OutputHooks& hooks = context_.outputHooks != nullptr ? *context_.outputHooks : kNoHooks;
  // Dry runs never load the plug-in.
  const bool pluginLoaded = write_ && LoadOutputRecordPlugin(hooks, context_.owner, record, format) == 1;
  bool plugin = pluginLoaded;  // until its first failure

  FormatterContext formatter;
  formatter.owner = context_.owner;
  formatter.groups = context_.groups;
  if (context_.formats != nullptr) formatter.markers = &context_.formats->SplitMarkers;

  // 8. The records.
  const int step = count < 10 ? 1 : count / 10;
  int result = 0;
  std::u16string text;
  for (int n = 1; position >= 0; ++n) {
    int recordNumber = ExportTargetRecord(state_, database, position);
    // A failed read stops the loop with -1, but the closing steps below still close the file and
    // unload the plug-in.
    if (ReadRecord(*context_.database, record, recordNumber) < 0) {
      ShowMessage(context_.owner, kMsgReadFailed, kMsgKindOk, 0);
      result = -1;
      break;
    }
    if (plugin) {
      std::u16string answer;
      if (CallOutputRecordPlugin(hooks, record, n, count, answer) < 0) {
        ShowMessage(context_.owner, kMsgUnsuitablePlugin, kMsgKindOk, 0);
        // The first plug-in failure is reported once; the remaining records are exported without
        // the plug-in.
        plugin = false;
      }
    }
    if (Rtf()) {
      int written = FormatExportRecordRtf(formatter, output, format, counts, record, n, recordNumber, *rtf,
                                          RtfFile(), RtfMode());
      if (written < 0) {
        result = WriteFailed();
        break;
      }
      if (RtfMode() == kRtfModeFile) total_ += written;
      TakeRtfScratch();
    } else {
      FormatExportRecord(formatter, output, format, counts, record, n, recordNumber, text);
      if (WriteText(text) < 0) {
        result = -1;
        break;
      }
    }
    if (progress && sink_.progress != nullptr && count > 0 && n % step == 0)
      SetProgressPercent(sink_.progress, static_cast<int>(static_cast<int64_t>(n) * 100 / count));
    position = NextExportTarget(state_, context_, position);
  }

  // 9. Closing.
  if (pluginLoaded) UnloadOutputRecordPlugin(hooks);  // also after a failure stopped its calls
  // The RTF group is closed only after a run without errors.
  if (Rtf() && result == 0) {
    if (WriteRtfGroupClose(*rtf, RtfFile(), 2, RtfMode()) < 0) result = WriteFailed();
    if (RtfMode() == kRtfModeFile) total_ += 2;
    TakeRtfScratch();
  }
  if (file_.IsOpen()) file_.Close();
  if (progress && sink_.progress != nullptr) SetProgressPercent(sink_.progress, 100);
  if (result < 0) return -1;
  // The total is capped at INT32_MAX so that it fits the int result.
  return static_cast<int>(std::min<int64_t>(total_, INT32_MAX));
}

}  // namespace

int WriteRecordsAsText(ExportState& state, ExportContext& context, ExportSink& sink, int write, int progress,
                       int outputKind) {
  if (context.database == nullptr) return -1;
  // A dry run swaps in an empty sink, so the caller's file, strings and progress window are left
  // untouched.
  ExportSink measure;
  ExportSink& target = write != 0 ? sink : measure;
  if (write == 0) measure.encoding = sink.encoding;
  ExportRun run(state, context, target, write != 0, outputKind);
  return run.Run(progress != 0);
}

int SizeExportBuffer(ExportState& state, ExportContext& context, int outputKind) {
  ExportSink sink;
  // Sizing always counts as for UTF-16 text, the form the clipboard strings take.
  sink.encoding = kTextEncodingUtf16;
  return WriteRecordsAsText(state, context, sink, 0, 0, outputKind);
}

int WriteRecordsWithPlugin(ExportState& state, ExportContext& context, ExportSink& sink) {
  if (context.writePlugins == nullptr || !context.writePlugins->writeRecord) return -1;
  File file;
  if (file.Open(sink.path, FileOpen::kCreateAlways) != kFileOk) {
    ShowMessage(context.owner, kMsgCannotOpenFile, kMsgKindOk, 0);
    return -1;
  }
  // The UTF-16 mark goes first, as in the text writer.
  if (sink.encoding == kTextEncodingUtf16 && file.Write("\xFF\xFE", 2) != 2) {
    ShowMessage(context.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  const DatabaseState& database = *context.database;
  const int count = CountExportTargets(state, database);
  const int step = count < 10 ? 1 : count / 10;
  // One structured record is allocated once and reused for every record.
  auto structured = std::make_unique<StructuredRecord>();
  FormatterContext formatter;
  formatter.owner = context.owner;
  formatter.groups = context.groups;
  if (context.formats != nullptr) formatter.markers = &context.formats->SplitMarkers;
  RecordBuffer& record = context.database->buffers->scratch;
  int written = 0;
  int n = 0;
  for (int position = NextExportTarget(state, context, 0); position >= 0;
       position = NextExportTarget(state, context, position)) {
    ++n;
    int recordNumber = ExportTargetRecord(state, database, position);
    if (ReadRecord(*context.database, record, recordNumber) < 0) {
      ShowMessage(context.owner, kMsgReadFailed, kMsgKindOk, 0);
      return -1;
    }
    std::u16string source;
    BuildStructuredRecord(formatter, database.file.title, record, recordNumber, *structured, source);
    int result = context.writePlugins->writeRecord(file, record, recordNumber, *structured, source, sink.encoding);
    // -1 stops the export; other negative results skip the record without a message, and the
    // result counts written records, not characters.
    if (result == -1) {
      ShowMessage(context.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
      return -1;
    }
    if (result >= 0) ++written;
    if (sink.progress != nullptr && n % step == 0)
      SetProgressPercent(sink.progress, static_cast<int>(static_cast<int64_t>(n) * 100 / std::max(count, 1)));
  }
  if (sink.progress != nullptr) SetProgressPercent(sink.progress, 100);
  return written;
}

// ---- export and send ----------------------------------------------------------------------

namespace {

// Restores the text encoding when the clipboard run is over.
struct EncodingRestore {
  FolderState* folders;
  TextEncoding saved;
  ~EncodingRestore() {
    // Leaving folders null leaves the encoding as it is.
    if (folders != nullptr) folders->textEncoding = saved;
  }
};

// Reserves the clipboard text (and RTF) after the dry run: false after message 0.
bool ReserveClipboard(ExportContext& context, ExportState& state, std::u16string& text, std::string* rtf,
                      int outputKind, bool& failed) {
  failed = false;
  // A negative size means the dry run has already failed; no further message is shown here.
  int size = SizeExportBuffer(state, context, outputKind);
  if (size < 0) {
    failed = true;
    return false;
  }
  try {
    text.reserve(static_cast<std::size_t>(size) + kClipboardSlack);
    if (rtf != nullptr) {
      // A second dry run, in RTF, sizes the RTF string separately.
      int bytes = SizeExportBuffer(state, context, kExportOutputRtf);
      if (bytes < 0) {
        failed = true;
        return false;
      }
      rtf->reserve(static_cast<std::size_t>(bytes) + kClipboardSlack);
    }
  } catch (const std::bad_alloc&) {
    ShowMessage(context.owner, kMsgOutOfMemory, kMsgKindOk, 0);
    failed = true;
    return false;
  }
  return true;
}

}  // namespace

int ExportRecords(ExportContext& context, ExportState& state, const ExportChoices& choices) {
  if (context.database == nullptr || context.folders == nullptr) return -1;
  DatabaseState& database = *context.database;
  state.kind = choices.kind;
  state.target = choices.target;
  // Same fallback as InitialExportTarget when no record is selected.
  if (state.target == kTargetSelection && database.list.selectedCount <= 0) state.target = kTargetCurrent;
  state.toClipboard = choices.toClipboard;
  // RTF goes beside the text only for formatted text on the clipboard.
  state.alsoRtf = choices.alsoRtf && choices.toClipboard && choices.kind == kExportFormatted;
  state.sendMode = false;
  // Only formatted text keeps the list title.
  if (state.kind != kExportFormatted) state.title.clear();
  int outputKind = state.kind == kExportUntagged && state.separator == kLayoutCsv ? kExportOutputCsv
                                                                                   : kExportOutputText;

  // The guard starts inactive; only the clipboard branch activates it.
  EncodingRestore restore{nullptr, context.folders->textEncoding};
  ExportSink sink;
  std::u16string clipText;
  std::string clipRtf;

  // 3. The output name.
  if (state.toClipboard) {
    // The clipboard takes UTF-16; the encoding chosen for files comes back afterwards.
    restore.folders = context.folders;
    context.folders->textEncoding = TextEncoding{kTextEncodingUtf16, false};
    sink.encoding = kTextEncodingUtf16;
    sink.text = &clipText;
    sink.rtf = &clipRtf;
  } else {
    std::u16string defaultName;
    if (state.kind == kExportSpecial) {
      const WritePluginHooks* plugins = context.writePlugins;
      // For special formats the plug-in proposes the default name; a refusal there unloads it and
      // counts as a cancel (0).
      if (plugins == nullptr || !plugins->choose ||
          plugins->choose(context.owner, database.buffers->scratch, defaultName) < 0) {
        if (plugins != nullptr && plugins->unload) plugins->unload();
        return 0;
      }
    }
    BlockFile chosen;
    int kind = state.kind == kExportUntagged && state.separator == kLayoutCsv ? kTextFileCsv : 0;
    // Any result other than 1 is a cancel, returning 0 after the plug-in is unloaded.
    if (ChooseTextFile(*context.folders, context.owner, chosen, u"", nullptr, 1, kind, 1, 1, defaultName) != 1) {
      if (state.kind == kExportSpecial && context.writePlugins->unload) context.writePlugins->unload();
      return 0;
    }
    sink.path = chosen.path;
    sink.encoding = context.folders->textEncoding.code == kTextEncodingUtf16 ? kTextEncodingUtf16
                                                                             : kTextEncodingAnsi;
    std::u16string path = sink.path;
    int64_t size = 0;
    int status = GetFileStatus(path, kFileStatusExact, size);
    int refused = 0;
    // An existing file needs a yes; a read-only or unreadable status ends the export with -1,
    // while a no ends it with 0.
    if (status == kFileStatusFile) {
      // The old file stays until writing starts.
      if (ShowMessage(context.owner, kMsgOverwriteFile, kMsgKindYesNo, 0) != kIdYes) refused = 1;
    } else if (status == kFileStatusReadOnly) {
      ShowFormattedMessage(context.owner, kMsgReadOnlyFile, sink.path.c_str(), -1, nullptr, kMsgKindOk);
      refused = -1;
    } else if (status != kFileStatusMissing) {
      ShowMessage(context.owner, kMsgDamagedFile, kMsgKindOk, 0);
      refused = -1;
    }
    if (refused != 0) {
      if (state.kind == kExportSpecial && context.writePlugins->unload) context.writePlugins->unload();
      return refused > 0 ? 0 : -1;
    }
    // A ".rtf" name switches text exports to RTF, written in ANSI, and puts the folder encoding
    // back to its default.
    if (state.kind != kExportSpecial && IsRtfPath(sink.path)) {
      outputKind = kExportOutputRtf;
      sink.encoding = kTextEncodingAnsi;
      context.folders->textEncoding = TextEncoding{};
    }
  }

  // 4. Memory, and the question before an untagged file loses characters.
  if (state.toClipboard) {
    bool failed = false;
    if (!ReserveClipboard(context, state, clipText, state.alsoRtf ? &clipRtf : nullptr, outputKind, failed))
      return -1;
  } else if (state.kind == kExportUntagged && sink.encoding == kTextEncodingAnsi) {
    // Untagged text in ANSI can lose characters, so the user is asked first; a no returns 0.
    if (ShowMessage(context.owner, kMsgNotUnicodeContinue, kMsgKindYesNo, 0) != kIdYes) return 0;
  }

  // 5. The progress window.
  int message = state.toClipboard                  ? kMsgWritingClipboard
                : state.kind == kExportFormatted   ? kMsgWritingTextFile
                : state.kind == kExportUntagged    ? kMsgWritingUntagged
                                                   : kMsgWritingSpecialFormat;
  // Main windows get 0 before writing and 1 after the progress window has closed at the end of the
  // block.
  if (context.enableMainWindows) context.enableMainWindows(0, 1);
  int result;
  {
    std::unique_ptr<ProgressWindow> progress = OpenProgressWindow(context.owner, LoadMessageText(message));
    sink.progress = progress.get();

    // 6. Writing.
    if (state.kind == kExportSpecial) {
      result = WriteRecordsWithPlugin(state, context, sink);
      // The plug-in is unloaded right after its run, whatever the result.
      if (context.writePlugins->unload) context.writePlugins->unload();
    } else {
      result = WriteRecordsAsText(state, context, sink, 1, 1, outputKind);
      if (result >= 0 && state.toClipboard && state.alsoRtf) {
        // The RTF copy is a second full run into the RTF string, without progress updates.
        int rtfResult = WriteRecordsAsText(state, context, sink, 1, 0, kExportOutputRtf);
        if (rtfResult < 0) result = -1;
      }
    }
  }
  if (context.enableMainWindows) context.enableMainWindows(1, 1);

  // 7. The clipboard receives everything at once, and only after a whole run
  // that wrote something.
  if (state.toClipboard && result > 0) {
    ClipboardContent content;
    content.has_text = true;
    content.text = std::move(clipText);
    if (state.alsoRtf) {
      content.has_rtf = true;
      content.rtf = std::move(clipRtf);
    }
    if (Clipboard().SetContent(context.owner, content) != kClipboardOk) {
      ShowMessage(context.owner, kMsgOutOfMemory, kMsgKindOk, 0);
      // The strings were moved into content, so a failed hand-over loses this run's text.
      return -1;
    }
  }
  return result;
}

namespace {

// The "TransferFile" text of the send targets into `text`: characters written,
// 0 when there is nothing to send, or -1.
int MakeTransferText(ExportContext& context, ExportState& state, int target, std::u16string& text) {
  if (context.database == nullptr || context.folders == nullptr) return -1;
  // A send is always untagged text, in UTF-16, headed for the clipboard.
  state.kind = kExportUntagged;
  state.target = target;
  if (state.target == kTargetSelection && context.database->list.selectedCount <= 0) state.target = kTargetCurrent;
  state.toClipboard = true;
  state.alsoRtf = false;
  EncodingRestore restore{context.folders, context.folders->textEncoding};
  context.folders->textEncoding = TextEncoding{kTextEncodingUtf16, false};
  // The default layout is the new-line kind, so Run writes the TransferFile line; the state keeps
  // this default layout after the send.
  ResetExportLayout(state, 1);
  state.sendMode = true;
  struct SendModeOff {
    ExportState& state;
    // Send mode is switched off on every return, so later exports write no selection list.
    ~SendModeOff() { state.sendMode = false; }
  } off{state};

  text.clear();
  bool failed = false;
  if (!ReserveClipboard(context, state, text, nullptr, kExportOutputText, failed)) return -1;
  ExportSink sink;
  sink.encoding = kTextEncodingUtf16;
  sink.text = &text;
  // No progress window: the send runs without one.
  int result = WriteRecordsAsText(state, context, sink, 1, 0, kExportOutputText);
  return result < 0 ? -1 : result;
}

int SendToClipboard(ExportContext& context, ExportState& state, int target) {
  std::u16string text;
  int result = MakeTransferText(context, state, target, text);
  // A failed run returns -1 without touching the clipboard either.
  if (result <= 0) return result;  // nothing to send: the clipboard keeps what it has
  ClipboardContent content;
  content.has_text = true;
  content.text = std::move(text);
  if (Clipboard().SetContent(context.owner, content) != kClipboardOk) {
    ShowMessage(context.owner, kMsgOutOfMemory, kMsgKindOk, 0);
    return -1;
  }
  return result;
}

}  // namespace

int SendRecords(ExportContext& context, ExportState& state, int mode) {
  // Any mode other than selection sends just the current record.
  return SendToClipboard(context, state, mode == kTargetSelection ? kTargetSelection : kTargetCurrent);
}

int SendCurrentRecord(ExportContext& context, ExportState& state) {
  return SendToClipboard(context, state, kTargetCurrent);
}

int MakeCurrentRecordTransferText(ExportContext& context, ExportState& state, std::u16string& text) {
  // The same text as SendCurrentRecord, returned to the caller instead of being put on the
  // clipboard.
  return MakeTransferText(context, state, kTargetCurrent, text);
}

}  // namespace qib
