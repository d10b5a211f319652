// The reference-list writer and the citation log of the citation passes (the
// log's lines are laid out in referencelist.h).
#include "citation/referencelist.h"

#include <algorithm>
#include <new>

#include "format/rtfwriter.h"
#include "format/template.h"
#include "storage/database.h"
#include "core/messages.h"
#include "storage/recordstore.h"
#include "core/textutil.h"
#include "core/linereader.h"
#include "platform/codepage.h"
#include "platform/collate.h"

namespace qib {

namespace {

// Pending bytes are held in memory and written out in one call once they reach this size (the
// check is >=), so small writes do not each reach the file.
constexpr std::size_t kFlushBytes = 32768;  // pending bytes written at once
constexpr char16_t kTagSentinel = 0xFDD0;   // noncharacters stand for inserted tags while converting

// The failed flag is sticky: once a write comes up short, this and every caller return -1 without
// touching the file again. On failure the pending bytes are kept. They are cleared only after a
// complete write.
int WriteNow(CitationOutputFile& file) {
  if (file.failed) return -1;
  if (file.pending.empty()) return 0;
  const std::string& bytes = file.pending;
  if (!file.file.IsOpen() || file.file.Write(bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) {
    file.failed = true;
    return -1;
  }
  file.pending.clear();
  return 0;
}

}  // namespace

// Appends text to the pending buffer in the file's encoding and flushes at kFlushBytes. It returns
// 0 when nothing was written yet, -1 once the file has failed.
int WriteEncodedText(CitationOutputFile& file, std::u16string_view text) {
  if (file.failed) return -1;
  if (file.encoding == kOutputUtf16) {
    for (char16_t c : text) {
      // UTF-16 goes low byte first. For example, 0x3042 becomes the bytes 0x42, 0x30, which is the
      // order ReadLogLines decodes.
      file.pending.push_back(static_cast<char>(c & 0xFF));
      file.pending.push_back(static_cast<char>(c >> 8));
    }
  } else if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
    for (char16_t c : text) file.pending.push_back(static_cast<char>(c));
  } else if (file.encoding == kOutputUtf8) {
    file.pending += EncodeUtf8(text);
  } else {
    file.pending += EncodeAnsi(text);
  }
  if (file.pending.size() >= kFlushBytes) return WriteNow(file);
  return 0;
}

// The bytes go out as given, with no encoding, under the same failure and flush rules as
// WriteEncodedText.
int WriteRawBytes(CitationOutputFile& file, std::string_view bytes) {
  if (file.failed) return -1;
  file.pending += bytes;
  if (file.pending.size() >= kFlushBytes) return WriteNow(file);
  return 0;
}

int FlushEncodedText(CitationOutputFile& file) { return WriteNow(file); }

// Writes the mark for UTF-16 always, and for UTF-8 only when utf8Mark is set; otherwise it writes
// nothing and returns 0. The mark bypasses the pending buffer, so it must come before any text for
// it to open the file.
int WriteByteOrderMark(CitationOutputFile& file) {
  static constexpr unsigned char kUtf16Mark[2] = {0xFF, 0xFE};
  static constexpr unsigned char kUtf8Mark[3] = {0xEF, 0xBB, 0xBF};
  const unsigned char* mark = nullptr;
  int64_t size = 0;
  if (file.encoding == kOutputUtf16) {
    mark = kUtf16Mark;
    size = 2;
  } else if (file.encoding == kOutputUtf8 && file.utf8Mark) {
    mark = kUtf8Mark;
    size = 3;
  } else {
    return 0;
  }
  // Flushing first keeps the bytes in call order, because the mark is written straight to the
  // file.
  if (WriteNow(file) < 0) return -1;
  if (!file.file.IsOpen() || file.file.Write(mark, static_cast<size_t>(size)) != size) {
    file.failed = true;
    return -1;
  }
  return 0;
}

// A non-negative mode saves the current one and switches; a negative mode restores the saved one.
// Only one level is kept, so two switches in a row lose the first saved mode.
void SetListOutputMode(ListOutputMode& state, int mode) {
  if (mode >= 0) {
    state.saved = state.mode;
    state.mode = mode;
  } else {
    state.mode = state.saved;
  }
}

// ---- the citation log ---------------------------------------------------------------

int ReadCitationLogLine(std::u16string_view text, std::size_t& position, std::u16string& line, int room,
                        int wantLength) {
  // Returns -1 at the end of the text. Only CR LF ends a line; a lone LF stays in the line. The
  // line is cut to `room` characters, but position still skips the whole line. Example: "ab\r\ncd"
  // gives "ab" with position 4, then "cd" with position clamped to 6, then -1.
  if (position >= text.size()) return -1;
  std::size_t end = text.find(u"\r\n", position);
  if (end == std::u16string_view::npos) end = text.size();
  line.assign(text.substr(position, std::min<std::size_t>(end - position, static_cast<std::size_t>(room))));
  position = std::min(end + 2, text.size());
  if (wantLength == 1) return static_cast<int>(line.size());
  return line == u"[citations]" ? 1 : 0;
}

// Writes nothing and returns 0 when the log is off or has no file. The header ends with
// "[citations]", the line CheckCitationLogWarnings searches for before reading citation lines.
int WriteCitationLogHeader(CitationLog& log, std::u16string_view paperPath, std::u16string_view targetPath,
                           const LinkedFileTable& linked) {
  if (!log.on || log.file == nullptr) return 0;
  if (WriteByteOrderMark(*log.file) < 0) return -1;
  std::u16string text = u"=====CITATION LOG=====\r\n[date]\r\n";
  text += GetTodayShortDate();
  text += u"\r\n[original]\r\n";
  text += paperPath;
  text += u"\r\n[target]\r\n";
  text += targetPath;
  text += u"\r\n[data files]\r\n";
  std::u16string title;
  // Linked file names are numbered from 1; the list ends at the first number GetLinkedFileName
  // does not answer with 0.
  for (int n = 1; GetLinkedFileName(linked, title, n) == 0; ++n) {
    text += title;
    text += u"\r\n";
  }
  text += u"[citations]\r\n";
  return WriteEncodedText(*log.file, text);
}

// Writes one "mark => generated" line. `running` counts its characters without the CR LF.
// lineRecords gets exactly one entry per line, in write order; CheckCitationLogWarnings pairs the
// entries with citation lines by that index.
int WriteCitationLogLine(CitationLog& log, std::u16string_view mark, std::u16string_view generated,
                         int32_t record) {
  if (!log.on || log.file == nullptr) return 0;
  std::u16string line(mark);
  line += u" => ";
  line += generated;
  log.running += static_cast<int64_t>(line.size());
  line += u"\r\n";
  log.lineRecords.push_back(record);
  return WriteEncodedText(*log.file, line);
}

// Returns the characters logged since the last call and resets the count. Zero tells
// CheckCitationLogWarnings that nothing was logged since then.
int64_t TakeCitationLogCount(CitationLog& log) {
  int64_t n = log.running;
  log.running = 0;
  return n;
}

// Reorders indices[first..last] so that the texts they point to ascend by CompareText; the texts
// themselves are not moved.
void SortStringIndices(const std::vector<std::u16string>& texts, std::vector<int>& indices, int first, int last) {
  QuickSortIndices(
      indices.data(), first, last,
      [&texts](int k) -> const std::u16string& { return texts[static_cast<std::size_t>(k)]; },
      [](std::u16string_view a, std::u16string_view b) { return CompareText(a, b); });
}

namespace {

// The lines of the log file read back, decoded by its encoding.
int ReadLogLines(CitationOutputFile& file, std::vector<std::u16string>& lines) {
  // Flushing first makes the file hold everything written so far. The whole file is then read from
  // offset 0. A failure of the flush, the size or the read returns -4.
  if (FlushEncodedText(file) < 0) return -4;
  const int64_t size = file.file.Size();
  if (size < 0) return -4;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0 && file.file.ReadAt(0, bytes.data(), bytes.size()) != size) return -4;
  std::u16string text;
  if (file.encoding == kOutputUtf16) {
    std::size_t i = HasUtf16ByteOrderMark(bytes) ? 2 : 0;
    text.reserve(bytes.size() / 2);
    // Bytes are paired low then high, matching WriteEncodedText; an odd trailing byte is dropped.
    for (; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
  } else if (file.encoding == kOutputUtf8) {
    const std::size_t skip = HasUtf8ByteOrderMark(bytes) ? 3 : 0;
    text = DecodeUtf8(std::string_view(bytes).substr(skip));
  } else {
    text = DecodeAnsi(bytes);
  }
  std::size_t position = 0;
  std::u16string line;
  while (ReadCitationLogLine(text, position, line, kLogLineMax, 1) >= 0) lines.push_back(line);
  return 0;
}

}  // namespace

// Returns the number of "Same citation" warnings appended to the log, or a negative error: -4 for
// file trouble, -1 for memory. It returns 0 at once when the log is off or nothing was logged
// since the last check.
int CheckCitationLogWarnings(CitationLog& log, int citations) {
  if (log.file == nullptr || !log.on) return 0;
  const int64_t count = TakeCitationLogCount(log);
  if (count == 0) return 0;
  std::vector<std::u16string> lines;
  std::vector<std::u16string> generated;
  std::vector<std::u16string> keys;
  std::vector<int32_t> records;
  std::vector<int> order;
  try {
    int r = ReadLogLines(*log.file, lines);
    if (r < 0) return r;
    generated.reserve(static_cast<std::size_t>(citations) + 10);
    std::size_t k = 0;
    // Skips to the "[citations]" line. Without one, k ends at lines.size(), the loop below starts
    // past the end, and no line is read.
    for (; k < lines.size() && lines[k] != u"[citations]"; ++k) {
    }
    std::size_t citationLine = 0;
    for (++k; k < lines.size(); ++k) {
      const std::u16string& line = lines[k];
      const std::size_t arrow = line.find(u"=>");
      if (arrow == std::u16string::npos) continue;
      // Every line with an arrow is counted, even one skipped below for empty text, so the count
      // stays aligned with lineRecords.
      const std::size_t lineNumber = citationLine++;
      // The generated text starts three past "=>", after the "=> " WriteCitationLogLine writes.
      // Example: "[#1 x] => (Smith, 2000)" has the arrow at 7, so the text is "(Smith, 2000)",
      // which then loses its parentheses.
      std::u16string text = line.substr(std::min(arrow + 3, line.size()));
      if (!text.empty() && text[0] == u'(') text.erase(0, 1);
      if (text.ends_with(u"; ")) text.resize(text.size() - 2);
      else if (!text.empty() && (text.back() == u')' || text.back() == u';')) text.pop_back();
      const std::size_t markEnd = arrow >= 1 ? arrow - 1 : 0;
      std::size_t keyEnd = line.find(u' ', 1);
      if (keyEnd == std::u16string::npos || keyEnd > markEnd) keyEnd = markEnd;
      // The key runs from the second character to the first space or to the end of the mark. In
      // the example, keyEnd is 3, so the key is "#1".
      std::u16string key = line.size() > 1 && keyEnd > 1 ? line.substr(1, keyEnd - 1) : std::u16string();
      if (text.empty()) continue;  // nothing generated (the middle of a range)
      generated.push_back(std::move(text));
      keys.push_back(std::move(key));
      // -1 marks a line with no known record; such entries are compared by key below.
      records.push_back(lineNumber < log.lineRecords.size() ? log.lineRecords[lineNumber] : -1);
    }
    order.resize(generated.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (generated.size() >= 2) SortStringIndices(generated, order, 0, static_cast<int>(order.size()) - 1);
  int warnings = 0;
  std::u16string out;
  // Each run of equal generated texts warns once for each further record it
  // stands for (records, not mark texts, decide: "[#1 x]" and "#1" are one).
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i + 1;
    while (j < order.size() && generated[static_cast<std::size_t>(order[j])] == generated[static_cast<std::size_t>(order[i])]) ++j;
    std::vector<std::size_t> members;
    for (std::size_t k = i; k < j; ++k) members.push_back(static_cast<std::size_t>(order[k]));
    // Sorting the positions puts the run back in log order, so the earlier citation is named
    // first.
    std::sort(members.begin(), members.end());  // paper order
    std::vector<std::size_t> distinct;
    for (std::size_t a : members) {
      bool seen = false;
      for (std::size_t d : distinct) {
        // Two entries are the same when both records are known and equal; if either record is -1,
        // their keys are compared instead.
        const bool same = records[a] >= 0 && records[d] >= 0 ? records[a] == records[d] : keys[a] == keys[d];
        if (same) seen = true;
      }
      if (!seen) distinct.push_back(a);
    }
    // A run with n distinct entries gives n-1 warnings, each naming a neighbouring pair. Three
    // distinct records with the same text give two warnings. The "[warnings]" heading comes once,
    // before the first warning.
    for (std::size_t k = 0; k + 1 < distinct.size(); ++k) {
      if (warnings == 0) out += u"\r\n[warnings]\r\n";
      out += u"Same citation = " + generated[distinct[k]] + u"\r\n\t" + keys[distinct[k]] + u", " +
             keys[distinct[k + 1]] + u"\r\n";
      ++warnings;
    }
    i = j;
  }
  if (warnings > 0) {
    if (WriteEncodedText(*log.file, out) < 0 || FlushEncodedText(*log.file) < 0) return -4;
  }
  return warnings;
}

// Appends one line per ignored mark and returns their count, or -4 when writing fails. The heading
// is added only when warningsWritten shows no earlier warnings section.
int WriteIgnoredMarkWarnings(CitationLog& log, int warningsWritten) {
  if (log.file == nullptr || !log.on || log.ignoringMarks.empty()) return 0;
  std::u16string out;
  if (warningsWritten <= 0) out += u"\r\n[warnings]\r\n";
  for (const std::u16string& mark : log.ignoringMarks) {
    std::u16string line = mark;
    // CR and LF become spaces so that each mark stays on one log line.
    for (char16_t& c : line)
      if (c == u'\r' || c == u'\n') c = u' ';
    out += u"Ignored in mark = " + line + u"\r\n";
  }
  if (WriteEncodedText(*log.file, out) < 0 || FlushEncodedText(*log.file) < 0) return -4;
  return static_cast<int>(log.ignoringMarks.size());
}

// ---- the list writer -------------------------------------------------------------------

int ReadCitedRecord(WindowHandle owner, DatabaseState& database, const LinkedFileTable* linked,
                    RecordBuffer& buffer, int32_t id) {
  // Ids below 1 << kCitedSlotShift are read from the open database. Larger ids carry a linked-file
  // slot in the high bits and a record number in the low 16 bits. Those are requested over that
  // slot's conversation, which must exist within used and kLinkedFileSlots.
  if (id <= 0) return -1;
  if (id < (1 << kCitedSlotShift)) return ReadRecord(database, buffer, id);
  const int slot = id >> kCitedSlotShift;
  const int number = id & 0xFFFF;
  DdeConversation* conversation =
      (linked != nullptr && slot < linked->used && slot < kLinkedFileSlots) ? linked->conversations[slot].get() : nullptr;
  if (conversation == nullptr || RequestRecordData(buffer, *conversation, number) < 0) {
    ShowMessage(owner, kMsgCannotForceRead, kMsgKindOk, 0);
    return -1;
  }
  return 0;
}

namespace {

// The LaTeX tag of a style run of a record text.
std::u16string_view StyleRunTag(const TextTagTable& tags, int type) {
  // A closing run's type is the opening type plus kStyleClosing; any other type yields an empty
  // tag.
  switch (type) {
    case kStyleItalic: return tags.Get(kTagItalicStart);
    case kStyleBold: return tags.Get(kTagBoldStart);
    case kStyleUnderline: return tags.Get(kTagUdlineStart);
    case kStyleSuper: return tags.Get(kTagSuperScriptStart);
    case kStyleSub: return tags.Get(kTagSubScriptStart);
    case kStyleItalic + kStyleClosing: return tags.Get(kTagItalicEnd);
    case kStyleBold + kStyleClosing: return tags.Get(kTagBoldEnd);
    case kStyleUnderline + kStyleClosing: return tags.Get(kTagUdlineEnd);
    case kStyleSuper + kStyleClosing: return tags.Get(kTagSuperScriptEnd);
    case kStyleSub + kStyleClosing: return tags.Get(kTagSubScriptEnd);
    default: return {};
  }
}

// The tags the formatter inserts itself: tab, new line and the decorations.
constexpr int kInsertedTags[] = {kTagNewline, kTagTab, kTagItalicStart, kTagBoldStart, kTagUdlineStart,
                                 kTagItalicEnd, kTagBoldEnd, kTagUdlineEnd};

// The author joiner the formatter writes in LaTeX mode; it is already LaTeX.
constexpr std::u16string_view kLatexAuthorJoiner = u" \\& ";

// The author joiner is already LaTeX, so it is copied unchanged and only the text around it is
// converted. Example: "A \\& B" gives convert("A"), then " \\& ", then convert("B").
void ConvertPlain(std::u16string_view piece, const LatexConversion& conversion, bool thebibliography,
                  std::u16string& out) {
  for (std::size_t at; (at = piece.find(kLatexAuthorJoiner)) != std::u16string_view::npos;) {
    ConvertTextForLatex(conversion, piece.substr(0, at), out, thebibliography);
    out += kLatexAuthorJoiner;
    piece.remove_prefix(at + kLatexAuthorJoiner.size());
  }
  ConvertTextForLatex(conversion, piece, out, thebibliography);
}

void ConvertSegment(std::u16string_view segment, const TextTagTable& tags, const LatexConversion& conversion,
                    bool thebibliography, std::vector<StyleRun>& runs, std::u16string& out) {
  // Plain runs are converted for LaTeX; every other run is replaced by its tag from the table.
  ParseStyleTags(segment, runs);
  for (const StyleRun& run : runs) {
    std::u16string_view piece = segment.substr(run.start, run.length);
    if (run.type == kStylePlain) ConvertPlain(piece, conversion, thebibliography, out);
    else out += StyleRunTag(tags, run.type);
  }
}

}  // namespace

// Appends the record's LaTeX text to out. Converting before the real tags are inserted keeps their
// backslashes and braces from being escaped.
void FormatLatexRecord(const FormatterContext& formatter, const OutputState& output, const RecordBuffer& record,
                       const OutputFormat& format, const TemplateItem* items, int itemCount, int sequence,
                       int citation, bool listMode, const LatexConversion& conversion, bool thebibliography,
                       std::u16string& out) {
  // Format with a stand-in for each inserted tag, so that only record text and
  // template literals are converted.
  auto marked = std::make_unique<OutputState>();
  marked->NumberLabelPattern = output.NumberLabelPattern;
  for (int slot : kInsertedTags) {
    if (!output.Tags.Get(slot).empty()) {
      const char16_t sentinel = static_cast<char16_t>(kTagSentinel + slot);
      marked->Tags.Set(slot, std::u16string_view(&sentinel, 1));
    }
  }
  std::u16string text;
  FormatRecord(formatter, *marked, record, format, text, items, itemCount, sequence, citation, listMode, true);
  std::vector<StyleRun> runs;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool sentinel = i < text.size() && text[i] >= kTagSentinel && text[i] < kTagSentinel + kTextTagSlots;
    if (i < text.size() && !sentinel) continue;
    if (i > start) ConvertSegment(std::u16string_view(text).substr(start, i - start), output.Tags, conversion,
                                  thebibliography, runs, out);
    // The real tag is appended without conversion.
    if (sentinel) out += output.Tags.Get(text[i] - kTagSentinel);
    start = i + 1;
  }
}

namespace {

// The thebibliography label template of author-year citations: the single in-text
// template in square brackets without its parentheses.
std::u16string BibliographyLabelTemplate(FormatState& formats, const CitationFormat& format) {
  std::u16string single;
  // The copy takes the write, so the caller's formats are left unchanged.
  FormatState scratch = formats;  // GetCiteTypeTemplate writes the edited format
  GetCiteTypeTemplate(scratch, 0, format.Text.CiteType, single);
  // The template is cut to kLabelTemplateMax before brackets are added. Every parenthesis is then
  // dropped, not only the outer ones. Example: "(X, Y)" becomes "[X, Y]".
  if (single.size() > kLabelTemplateMax) single.resize(kLabelTemplateMax);
  std::u16string label;
  if (!single.starts_with(u'[')) label.push_back(u'[');
  for (char16_t c : single) {
    if (c != u'(' && c != u')') label.push_back(c);
  }
  if (!label.ends_with(u']')) label.push_back(u']');
  return label;
}

}  // namespace

// Writes the list head, one entry per cited record, then the list end. It returns 0, or
// kListBadTemplate, kListReadFailed or kListWriteFailed after showing a message. It also changes
// *ctx.format: the numbering width and any exception templates that fail to compile.
int WriteReferenceList(ReferenceListContext& ctx, CitationOutputFile& file) {
  CitationFormat& format = *ctx.format;
  OutputState& output = *ctx.output;
  CitationTables& tables = *ctx.tables;
  static const OutputHooks kNoHooks;
  // Without hooks, a default-constructed OutputHooks stands in, so the plug-in calls below need no
  // null checks.
  const OutputHooks& hooks = ctx.hooks != nullptr ? *ctx.hooks : kNoHooks;
  const bool latex = ctx.listMode == kListModeLatex;
  const bool tagMode = ctx.listMode == kListModeLatex || ctx.listMode == kListModeRtf;
  const bool textNumbered = format.Text.Numbering > 0;
  const bool untagged = (format.List.OutputFlags & kOutputUntagged) != 0;
  const bool insidePaper = !ctx.separateFile;
  const int headFlag = tagMode ? 1 : 0;
  FormatterContext formatter;
  formatter.markers = ctx.formats != nullptr ? &ctx.formats->SplitMarkers : nullptr;
  formatter.owner = ctx.owner;

  // 1. The thebibliography label of author-year citations.
  int labelItems = 0;
  if (ctx.thebibliography && !textNumbered && ctx.formats != nullptr) {
    // The label template goes into template slot 11. labelItems stays 0 unless thebibliography is
    // on with author-year text citations, and then no author-year label is formatted.
    labelItems = CompileTemplate(output.Templates, BibliographyLabelTemplate(*ctx.formats, format), 0, 11, false);
  }
  // 2. The main template.
  std::u16string main = GetStandardFormatString(format.List);
  // The main template is cut to kCommandUnits - 1 units before compiling.
  if (main.size() > kCommandUnits - 1) main.resize(kCommandUnits - 1);
  const int mainItems = CompileTemplate(output.Templates, main, 0, 0, untagged);
  // Nothing has been written yet, so this return leaves the file untouched.
  if (mainItems <= 0) {
    ShowMessage(ctx.owner, kMsgNoFormatText, kMsgKindOk, 0);
    return kListBadTemplate;
  }
  // 3. Exception templates; one that does not compile is switched off for this run.
  for (int i = 1; i <= kExceptionCount; ++i) {
    if (format.List.ExceptionItem[i] == 0) continue;
    std::u16string_view command = SlotText(format.List.ExceptionCommand[i]);
    // Clearing ExceptionItem and the compiled count leaves that slot empty for the rest of this
    // run.
    if (command.empty() || CompileTemplate(output.Templates, command, 0, i, untagged) <= 0) {
      format.List.ExceptionItem[i] = 0;
      output.Templates.list[static_cast<std::size_t>(i)].count = 0;
    }
  }
  // 4. The duplicate-record pattern.
  std::u16string duplicatePattern;
  ExpandNumberMark(SlotText(format.DupRecordTemplate), duplicatePattern);
  // 5. Labels of a numbered list.
  const bool listNumbered = format.List.Numbering > 0;
  if (listNumbered) {
    // The label width becomes the digit count of tables.records, kept within 1..5. This overwrites
    // the caller's List numbering value.
    format.List.Numbering = static_cast<int16_t>(std::clamp(CountDigits(tables.records), 1, 5));
    PrepareNumberLabel(output, format.List, format.List.Numbering, 1, 0, 0);
  }
  std::u16string text;
  // 6. The byte-order mark of a separate list; line heads inside the paper.
  if (ctx.separateFile && WriteByteOrderMark(file) < 0) {
    ShowMessage(ctx.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return kListWriteFailed;
  }
  if (insidePaper && !ctx.thebibliography) {
    // Inside the paper, two line heads come before the list; a third follows the LaTeX options.
    FormatLineHead(output.Tags, text, headFlag);
    FormatLineHead(output.Tags, text, headFlag);
  }
  // 7. The record plug-in.
  LoadOutputRecordPlugin(hooks, ctx.owner, *ctx.record, format.List);
  // The scope lives until the function returns, so every return below still passes through its
  // destructor.
  RecordPluginScope plugin(hooks);
  // 8. The LaTeX options and the TeX character table.
  LatexConversion conversion;
  // When the LaTeX options cannot be loaded, nothing has been written to the file yet.
  if (latex && LoadLatexOptions(ctx.owner, ctx.settingsFile, ctx.settingsFolder, ctx.latexDialog, conversion) < 0) {
    return kListBadTemplate;
  }
  // 9, 10. One more line head; the widest label or the title.
  if (insidePaper && !ctx.thebibliography) FormatLineHead(output.Tags, text, headFlag);
  std::u16string widest;
  if (ctx.thebibliography) {
    // The widest label sizes the thebibliography environment: "{99999}" for author-year, otherwise
    // one 9 per digit of the record count.
    widest = u"{";
    if (!textNumbered) widest += u"99999";
    else widest.append(static_cast<std::size_t>(CountDigits(tables.records)), u'9');
    widest += u"}";
  } else if (std::u16string_view title = SlotText(format.TitleOfList); !title.empty()) {
    FormatListTitle(output.Tags, title, text, tagMode);
    FormatLineHead(output.Tags, text, headFlag);
  }
  // 11. The list begins.
  FormatListBegin(output.Tags, text, tagMode, widest);
  if (WriteEncodedText(file, text) < 0) {
    ShowMessage(ctx.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return kListWriteFailed;
  }

  // 12. The entries.
  std::size_t nextGroup = 1;  // next element of the group-start table
  std::u16string answer;
  bool pluginUsable = true;  // until the record plug-in's first failure (message 273, once)
  // Entries are numbered from 1, and so is ids; element 0 is not used.
  for (int i = 1; i <= tables.records; ++i) {
    text.clear();
    const int32_t id = tables.ids[static_cast<std::size_t>(i)];
    const int number = id & 0xFFFF;
    // A record number of 0 or kUnresolvedTaken marks an unresolved citation, which becomes a "?"
    // entry.
    const bool found = number != 0 && number != kUnresolvedTaken;
    if (found && ReadCitedRecord(ctx.owner, *ctx.database, ctx.linked, *ctx.record, id) < 0) {
      ShowMessage(ctx.owner, kMsgReadFailed, kMsgKindOk, 0);
      return kListReadFailed;
    }
    // b. The label.
    if (format.CitationMethod == kMethodGroup) {
      // g. A group begins at the first record and after each group start; its
      // number counts every group start, as the numbers in the text do.
      bool begins = i == 1;
      // Example: with groupStarts {_, 2, 5}, entry 1 opens group 1, entry 3 opens group 2 and
      // entry 6 opens group 3. If several starts are passed at once, one label carries the last
      // number.
      while (nextGroup < tables.groupStarts.size() && tables.groupStarts[nextGroup] <= i - 1) {
        ++nextGroup;
        begins = true;
      }
      if (begins) {
        text += u"[Group ";
        FormatNumberLabel(output, format.List, text, static_cast<int>(nextGroup));
        text += u"]";
        FormatLineHead(output.Tags, text, headFlag);
      }
    } else if (ctx.thebibliography) {
      std::u16string authorYear;
      if (!textNumbered && found && labelItems > 0) {
        // The author-year label is formatted from the text format (format.Text) with template 11,
        // not from the list format.
        FormatLatexRecord(formatter, output, *ctx.record, format.Text,
                          output.Templates.list[11].items.data(), labelItems, i, i, false, conversion, true,
                          authorYear);
      }
      FormatEntryLabel(output.Tags, tables.FirstCitationText(i), text, authorYear, tagMode, 0);
    } else {
      std::u16string label;
      FormatNumberLabel(output, format.List, label, i);
      FormatEntryLabel(output.Tags, label, text, {}, tagMode, 1);
    }
    if (found) {
      // c. A record listed again under DuplicatedCitation.
      bool done = false;
      // When the same slot and record appear at an earlier index, this entry is a repeat under
      // DuplicatedCitation.
      const int first = FindCitedRecordIndex(tables, id >> kCitedSlotShift, number, 0);
      std::u16string_view pattern = duplicatePattern;
      const bool again = format.CitationMethod == kMethodDuplicated && first > 0 && first < i;
      answer.clear();
      // A repeat passes (first, i) to the plug-in; other entries pass (i, record count). After the
      // first failure the message is shown once and the plug-in is skipped for the remaining
      // entries.
      if (pluginUsable &&
          CallOutputRecordPlugin(hooks, *ctx.record, again ? first : i, again ? i : tables.records, answer) < 0) {
        ShowMessage(ctx.owner, kMsgUnsuitablePlugin, kMsgKindOk, 0);
        pluginUsable = false;
        answer.clear();
      }
      if (again) {
        // An empty duplicate pattern falls back to the plug-in's answer. If
        // FormatDuplicateRecordLine does not return 0, the full record is formatted instead.
        if (pattern.empty()) pattern = answer;
        done = FormatDuplicateRecordLine(pattern, text, first) == 0;
      }
      // d, e. The record under the first exception template that applies, or the main one.
      if (!done) {
        const int slot = ChooseExceptionFormat(format.List, output.Templates, RecordFlags(*ctx.record));
        const CompiledTemplate& compiled = output.Templates.list[static_cast<std::size_t>(slot)];
        // Slot 0 is the main template, whose item count was kept in mainItems.
        const int items = slot == 0 ? mainItems : compiled.count;
        if (latex) {
          FormatLatexRecord(formatter, output, *ctx.record, format.List, compiled.items.data(), items, i, i, true,
                            conversion, ctx.thebibliography, text);
          // Only the LaTeX path adds CR LF here.
          text += u"\r\n";
        } else {
          FormatRecord(formatter, output, *ctx.record, format.List, text, compiled.items.data(), items, i, i,
                       true, false);
        }
      }
    } else {
      // f. A "?" reference.
      text += kUnsolvedText;
      FormatLineHead(output.Tags, text, headFlag);
    }
    // h.
    if (WriteEncodedText(file, text) < 0) {
      ShowMessage(ctx.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
      return kListWriteFailed;
    }
  }
  // 13. The list ends.
  text.clear();
  FormatListEnd(output.Tags, text, tagMode);
  // The final flush is what puts the list's last bytes in the file; a flush failure counts as a
  // write failure.
  if (WriteEncodedText(file, text) < 0 || FlushEncodedText(file) < 0) {
    ShowMessage(ctx.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return kListWriteFailed;
  }
  return 0;
}

}  // namespace qib
