// The RTF citation pass: fonts from the paper, counting and collecting the marks,
// numbering, the processed paper with the marks replaced and the list inserted,
// and the separate list of the run.
#include "citation/rtfpass.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <span>

#include "core/messages.h"
#include "core/textutil.h"
#include "citation/rtfreader.h"
#include "format/template.h"
#include "settings/settings.h"
#include "storage/database.h"
#include "platform/codepage.h"
#include "retrieval/sort.h"

namespace qib {

namespace {

// Opens a superscript group; every user appends the closing "}" after the number it wraps.
constexpr std::string_view kSuperOpen = "{\\super ";

// An RTF mark's copy as the log writes it: its bytes decoded, its Unicode
// characters as themselves.
std::u16string MarkText(std::u16string_view units) {
  std::u16string text = DecodeRtfCopy(units);
  // The decoded mark is cut to kGeneratedTextMax UTF-16 units, so a long mark cannot give the log
  // an unbounded line.
  if (text.size() > kGeneratedTextMax) text.resize(kGeneratedTextMax);
  return text;
}

}  // namespace

RtfCitationPass::RtfCitationPass(TextPassContext& context, TextPassFiles& files)
    : ctx_(context), files_(files), format_(*context.format), paper_(files.paper) {
  // With no settings file the clipboard options are not read: numberMode stays 0 and
  // useParenthesis stays 0, so the default delimiters stand.
  int useParenthesis = 0;
  const int numberMode = ctx_.settingsFile.empty() ? 0 : GetClipboardOptions(ctx_.settingsFile, useParenthesis);
  // Braces become the mark delimiters only when the number mode is 2 or less and the parenthesis
  // option is on; otherwise open_ and close_ keep their initial values.
  if (numberMode <= 2 && useParenthesis) {
    open_ = u'{';
    close_ = u'}';
  }
}

// Empty input writes nothing and leaves begun_ unchanged. begun_ is set before the write, so a
// write that fails still counts as output having begun.
int RtfCitationPass::Emit(std::string_view bytes) {
  if (bytes.empty()) return 0;
  begun_ = true;
  return WriteRawBytes(*files_.processed, bytes);
}

// Pass 0 counts the marks and pass 1 collects them; only pass 1 resets the tables for collecting.
// Returns the parser's entry count, or a negative value from the reader or from Finish.
int RtfCitationPass::ParsePaper(int pass) {
  CitationParserContext pc;
  pc.owner = ctx_.owner;
  pc.database = ctx_.database;
  pc.linked = &linked_;
  pc.format = &format_;
  pc.open = open_;
  pc.close = close_;
  if (pass == 1) tables_.BeginCollectingPass();
  CitationParser parser(pc, tables_, pass);
  // Cleared on each pass. The caller reads this flag to tell a scanner stop, which it does not
  // report again, from a failed RTF parse, which it reports as "not rich text".
  scannerStopped_ = false;
  // Any nonzero scanner result stops the reader, and the flag records that the scanner made the
  // stop.
  auto stopped = [this](int r) {
    if (r != 0) scannerStopped_ = true;
    return r;
  };
  RtfReader reader(
      paper_,
      [&](unsigned char byte, int64_t start, int64_t end) { return stopped(parser.ScanCitationChar(byte, start, end)); },
      [&](char16_t unit, int64_t start, int64_t end) { return stopped(parser.ScanCitationUnicode(unit, start, end)); });
  const int parsed = reader.ParseRtf();
  if (parsed < 0) return parsed;
  // Finish gets the paper's length as the end offset. Its failure is treated as a scanner stop, so
  // the caller shows no second message.
  if (parser.Finish(static_cast<int64_t>(paper_.size())) < 0) {
    scannerStopped_ = true;
    return -1;
  }
  return parser.entryCount();
}

// The flags are checked in a fixed order: unresolved, then out of range, then not in list. For
// example, out of range with number 0 gives "[number out of range]", and with number 7 gives
// "[record out of range]#7". No matching flag leaves the text empty and returns 0.
int RtfCitationPass::FormatCitationProblem(std::u16string& generated, int number, int flags) {
  generated.clear();
  if (flags & kCiteFlagUnresolved) generated = kUnsolvedText;
  else if ((flags & kCiteFlagOutOfRange) && number <= 0) generated = u"[number out of range]";
  else if (flags & kCiteFlagOutOfRange) generated = FormatMessageText(u"[record out of range]#%d", {number});
  else if (flags & kCiteFlagNotInList) generated = FormatMessageText(u"[record deleted] #%d", {number});
  return static_cast<int>(generated.size());
}

// Returns the length of `rtf`, or the formatter's result unchanged when that is 0 or negative. In
// that case `rtf` stays empty. A result of -5 also shows the read-failure message.
int RtfCitationPass::FormatCitationNumber(const CitationEntry& e, int given, std::u16string& generated,
                                          std::string& rtf) {
  rtf.clear();
  const int n = inText_.Format(ctx_.owner, *ctx_.database, *ctx_.record, *ctx_.formats, format_, tables_, e, given,
                               generated, nullptr, nullptr);
  if (n == -5) {
    ShowMessage(ctx_.owner, kMsgTextReadFailed, kMsgKindOk, 0);
    return -5;
  }
  if (n <= 0) return n;
  // Superscript applies only to numbered in-text citations that have the superscript option.
  const bool super = format_.Text.Numbering > 0 && (format_.Text.CiteOption & kCiteSuperscript);
  if (super) rtf += kSuperOpen;
  AppendRtfTextGroup(fonts_, generated, rtf);
  if (super) rtf.push_back('}');
  return static_cast<int>(rtf.size());
}

// Without a log nothing is written and 0 is returned.
int RtfCitationPass::SkipRtfCitationAndLog(const CitationEntry& e, std::u16string_view generated) {
  if (ctx_.log == nullptr) return 0;
  // The log's record id packs the slot above kCitedSlotShift and the low 16 bits of the record
  // number, the same layout the list loop unpacks from tables_.ids.
  const int32_t record = (e.slot << kCitedSlotShift) | (e.record & 0xFFFF);
  const std::u16string mark = MarkText(tables_.EntryText(e));
  // A mark for which BracketMarkIgnoresAMark holds is also kept in the log's ignoringMarks list.
  if (BracketMarkIgnoresAMark(mark, open_, close_)) ctx_.log->ignoringMarks.push_back(mark);
  return WriteCitationLogLine(*ctx_.log, mark, generated, record);
}

int RtfCitationPass::WriteLabeledLine(std::string& out, std::u16string_view label, std::u16string_view line) {
  // Redirects the writer into `out`, so the caller must flush `out` through Emit. A non-empty
  // label is followed by "\tab " before the line.
  SetRtfOutputString(fonts_, &out);
  if (!label.empty()) {
    if (WriteRtfStyledText(fonts_, nullptr, label, false, kRtfModeString) < 0) return -1;
    if (WriteRtfOutput(fonts_, nullptr, "\\tab ", kRtfModeString) < 0) return -1;
  }
  return WriteRtfStyledText(fonts_, nullptr, line, false, kRtfModeString);
}

int RtfCitationPass::WriteRtfReferenceList(bool& opened) {
  // `opened` reports whether the paragraph group was started, so the caller knows whether to write
  // its closing "}" even when this returns an error.
  opened = false;
  CitationFormat& format = format_;
  auto output = std::make_unique<OutputState>();
  const bool untagged = (format.List.OutputFlags & kOutputUntagged) != 0;
  const bool listNumbered = format.List.Numbering > 0;
  // Numbered lists start each template with a tab, which separates the number label from the
  // record text.
  const std::u16string tab = listNumbered ? u"\\t" : u"";
  // 1. The templates, the duplicate-record pattern and the labels.
  std::u16string main = tab + GetStandardFormatString(format.List);
  if (main.size() > kCommandUnits - 1) main.resize(kCommandUnits - 1);
  // The main template goes into slot 0. When it compiles to no items, no list can be written, so
  // the pass shows a message and fails with -1.
  const int mainItems = CompileTemplate(output->Templates, main, 0, 0, untagged);
  if (mainItems <= 0) {
    ShowMessage(ctx_.owner, kMsgNoFormatText, kMsgKindOk, 0);
    return -1;
  }
  for (int i = 1; i <= kExceptionCount; ++i) {
    if (format.List.ExceptionItem[i] == 0) continue;
    std::u16string_view command = SlotText(format.List.ExceptionCommand[i]);
    // An exception with an empty command or a template that does not compile is switched off. Its
    // item flag and compiled count are cleared so that ChooseExceptionFormat cannot pick it.
    if (command.empty() || CompileTemplate(output->Templates, tab + std::u16string(command), 0, i, untagged) <= 0) {
      format.List.ExceptionItem[i] = 0;
      output->Templates.list[static_cast<std::size_t>(i)].count = 0;
    }
  }
  std::u16string duplicatePattern;
  ExpandNumberMark(SlotText(format.DupRecordTemplate), duplicatePattern);
  if (listNumbered) {
    // The label width is the digit count of the record total, held between 1 and 5. For example,
    // 123 records give labels three digits wide.
    format.List.Numbering = static_cast<int16_t>(std::clamp(CountDigits(tables_.records), 1, 5));
    PrepareNumberLabel(*output, format.List, format.List.Numbering, 1, 0, 0);
  }
  std::string out;
  SetRtfOutputString(fonts_, &out);
  // `flush` moves whatever the RTF writer has put in `out` to the processed file and empties `out`
  // for the next piece.
  auto flush = [&]() {
    const int r = Emit(out);
    out.clear();
    return r;
  };
  auto failWrite = [&]() {
    ShowMessage(ctx_.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return -2;
  };
  // 2. Two empty paragraphs.
  if (WriteRtfStyledText(fonts_, nullptr, u"\r\n\r\n", false, kRtfModeString) < 0) return failWrite();
  // 3. The record plug-in.
  static const OutputHooks kNoHooks;
  // With no hooks supplied, an empty static set is used, so the plug-in calls below need no null
  // checks.
  const OutputHooks& hooks = ctx_.hooks != nullptr ? *ctx_.hooks : kNoHooks;
  LoadOutputRecordPlugin(hooks, ctx_.owner, *ctx_.record, format.List);
  RecordPluginScope plugin(hooks);
  // 4. The paragraph group (open until the paper's last brace) and the title.
  if (WriteRtfParagraphStart(fonts_, nullptr, "", 0, format.List.Numbering, kRtfModeString) < 0) return failWrite();
  opened = true;
  std::u16string title(SlotText(format.TitleOfList));
  title += u"\r\n";
  if (WriteRtfStyledText(fonts_, nullptr, title, false, kRtfModeString) < 0 || flush() < 0) return failWrite();

  // 5. The entries.
  FormatterContext formatter;
  formatter.markers = &ctx_.formats->SplitMarkers;
  formatter.owner = ctx_.owner;
  std::size_t nextGroup = 1;
  std::u16string label, line, answer;
  std::vector<FormatSegment> segments;
  // The first failing plug-in call shows message 273 once, and its answer is discarded for that
  // record and for all later ones.
  bool pluginUsable = true;  // until the record plug-in's first failure (message 273, once)
  // Record positions in tables_.ids start at 1.
  for (int k = 1; k <= tables_.records; ++k) {
    const int32_t id = tables_.ids[static_cast<std::size_t>(k)];
    const int slot = id >> kCitedSlotShift;
    const int number = id & 0xFFFF;
    // Number 0 or kUnresolvedTaken marks a citation with no record, and it is written as the
    // unsolved text under its label.
    const bool found = number != 0 && number != kUnresolvedTaken;
    label.clear();
    if (format.CitationMethod == kMethodGroup) {
      bool begins = k == 1;
      // groupStarts holds 0-based record positions, compared with k - 1. For example, with
      // groupStarts[1] = 2, record k = 1 opens "[Group 1]" and record k = 3 moves nextGroup to 2
      // and opens "[Group 2]". Records in between get no label.
      while (nextGroup < tables_.groupStarts.size() && tables_.groupStarts[nextGroup] <= k - 1) {
        ++nextGroup;
        begins = true;
      }
      if (begins) {
        label = u"[Group ";
        FormatNumberLabel(*output, format.List, label, static_cast<int>(nextGroup));
        label += u"]\r\n";
      }
    } else {
      FormatNumberLabel(*output, format.List, label, k);
      // With the RecordId option, the number label is followed by "[#n] " for slot 0, or
      // "[File=s:#n] " for a linked file.
      if (format.List.RecordId) {
        label += slot == 0 ? FormatMessageText(u"[#%d] ", {number})
                           : FormatMessageText(u"[File=%d:#%d] ", {slot, number});
      }
    }
    if (!found) {
      if (WriteLabeledLine(out, label, std::u16string(kUnsolvedText) + u"\r\n") < 0 || flush() < 0) return failWrite();
      continue;
    }
    // A read failure stops the list with -2 after its own message, so failWrite's message is not
    // shown as well.
    if (ReadCitedRecord(ctx_.owner, *ctx_.database, &linked_, *ctx_.record, id) < 0) {
      ShowMessage(ctx_.owner, kMsgTextReadFailed, kMsgKindOk, 0);
      return -2;
    }
    answer.clear();
    if (pluginUsable && CallOutputRecordPlugin(hooks, *ctx_.record, k, tables_.records, answer) < 0) {
      ShowMessage(ctx_.owner, kMsgUnsuitablePlugin, kMsgKindOk, 0);
      pluginUsable = false;
      answer.clear();
    }
    const int first = FindCitedRecordIndex(tables_, slot, number, 0);
    // Under the duplicated method, a record cited earlier in the list is written as a
    // back-reference to its first position. The duplicate pattern is used, or the plug-in's answer
    // when the pattern is empty. A nonzero result from FormatDuplicateRecordLine falls through to
    // full formatting.
    if (format.CitationMethod == kMethodDuplicated && first > 0 && first < k) {
      std::u16string_view pattern = duplicatePattern.empty() ? std::u16string_view(answer) : duplicatePattern;
      line.clear();
      if (FormatDuplicateRecordLine(pattern, line, first) == 0) {
        line += u"\r\n";
        if (WriteLabeledLine(out, label, line) < 0 || flush() < 0) return failWrite();
        continue;
      }
    }
    // The record under the first exception format that applies, else the main one;
    // its label goes first. A record of too many pieces goes out as one styled text.
    int slotIndex = ChooseExceptionFormat(format.List, output->Templates, RecordFlags(*ctx_.record));
    const CompiledTemplate* compiled = &output->Templates.list[static_cast<std::size_t>(slotIndex)];
    int items = slotIndex == 0 ? mainItems : compiled->count;
    fonts_.lastCitation = k;
    int built = BuildFormatSegments(formatter, *ctx_.record, format.List, segments, compiled->items.data(), items, k, k);
    // When an exception template cannot build segments, the main template is tried once before
    // falling back to plain formatting.
    if (built < 0 && slotIndex != 0) {
      compiled = &output->Templates.list[0];
      items = mainItems;
      built = BuildFormatSegments(formatter, *ctx_.record, format.List, segments, compiled->items.data(), items, k, k);
    }
    if (built >= 0) {
      // The label goes in as a leading text segment, so it is written in the same styled run as
      // the record.
      if (!label.empty()) segments.insert(segments.begin(), FormatSegment{kSegmentText, label});
      if (WriteFormatSegments(fonts_, nullptr, segments, kRtfModeString) < 0) return failWrite();
    } else {
      // Fallback: the whole record is formatted as one string that starts with the label.
      line = label;
      FormatRecord(formatter, *output, *ctx_.record, format.List, line, compiled->items.data(), items, k, k, true,
                   false);
      if (WriteRtfStyledText(fonts_, nullptr, line, false, kRtfModeString) < 0) return failWrite();
    }
    // Each record ends with a line break and is flushed, so `out` never holds more than one
    // record.
    if (WriteRtfLineBreak(fonts_, nullptr, kRtfModeString) < 0 || flush() < 0) return failWrite();
  }
  return 0;
}

int RtfCitationPass::WriteRtfWithCitations() {
  // Sets up the in-text formatter before any byte is copied; when this fails, nothing is written.
  if (inText_.Prepare(ctx_.owner, *ctx_.formats, format_) < 0) return -1;
  const bool arranged = (format_.Text.CiteOption & kCiteArranged) != 0;
  const bool numbered = format_.Text.Numbering > 0;
  const bool super = numbered && (format_.Text.CiteOption & kCiteSuperscript);
  const int method = format_.CitationMethod;
  const std::vector<CitationEntry>& entries = tables_.entries;
  // tables_.entries ends with a terminator placed at the list offset, which the sink never
  // matches.
  const std::size_t entryCount = entries.size() - 1;  // the terminator last
  std::size_t next = 0;
  int64_t copied = 0;     // bytes of the paper written (or dropped) so far
  int64_t markEnd = -1;   // end of the mark being replaced
  bool inGroup = false;
  int group = 0, running = 0;
  bool writeFailed = false;
  std::u16string generated, groupLabel;
  std::string rtf;
  auto fail = [&]() {
    writeFailed = true;
    return 1;
  };

  // Copies paper bytes from `copied` up to `to`. Each queued font entry is written where its
  // table's closing brace lies. Entries already passed are discarded, and entries at or beyond
  // `to` wait for a later call. For example, with an entry at 500, copying to 800 writes bytes 0
  // to 500, then the entries, then bytes 500 to 800. `copied` advances even on failure, and
  // writeFailed records the failure.
  auto copyTo = [&](int64_t to) {
    if (to <= copied) return 0;
    int r = 0;
    // The fonts the inserted text needs join the paper's font tables at their ends.
    while (r >= 0 && !addedFonts_.empty()) {
      const auto tableEnd = static_cast<int64_t>(addedFonts_.front().first);
      if (tableEnd < copied) {
        addedFonts_.erase(addedFonts_.begin());
        continue;
      }
      if (tableEnd >= to) break;
      r = Emit(paper_.substr(static_cast<std::size_t>(copied), static_cast<std::size_t>(tableEnd - copied)));
      if (r >= 0) r = Emit(addedFonts_.front().second);
      copied = tableEnd;
      addedFonts_.erase(addedFonts_.begin());
    }
    if (r >= 0) r = Emit(paper_.substr(static_cast<std::size_t>(copied), static_cast<std::size_t>(to - copied)));
    copied = to;
    if (r < 0) writeFailed = true;
    return r;
  };
  // Drops the visible construct [start, end): what stands before it is written first.
  auto drop = [&](int64_t start, int64_t end) {
    if (copyTo(start) < 0) return -1;
    copied = end;
    return 0;
  };
  auto beginMark = [&](const CitationEntry& e, int64_t start, int64_t end) {
    if (drop(start, end) < 0) return -1;
    // A mark that reaches beyond this construct sets markEnd, so the sink drops every later
    // construct that starts before that end.
    markEnd = e.end > end ? e.end : -1;
    return 0;
  };

  // Called for every visible construct; a nonzero return stops the reader. A construct dropped
  // because it lies inside a mark has nothing of its own written.
  auto sink = [&](unsigned char, int64_t start, int64_t end) -> int {
    if (markEnd >= 0) {
      if (start < markEnd) return drop(start, end) < 0 ? 1 : 0;
      markEnd = -1;
    }
    while (next < entryCount && entries[next].start < start) ++next;  // never left behind
    if (next < entryCount && entries[next].start == start) {
      const CitationEntry& e = entries[next++];
      if (copyTo(start) < 0) return 1;
      if (e.flags & kCiteFlagEscape) {
        // "##" prints one "#": the first is dropped.
        inGroup = false;
        return drop(start, end) < 0 ? 1 : 0;
      }
      // Under the group method, only a group's first entry writes its label, as ANSI bytes and in
      // superscript when set. Every entry of the group is logged with that label and its mark is
      // dropped.
      if (method == kMethodGroup) {
        if (e.flags & kCiteFlagGroupFirst) {
          groupLabel.clear();
          FormatNumberLabel(inText_.output(), format_.Text, groupLabel, ++group);
          std::string bytes = EncodeAnsi(groupLabel);
          if (super) bytes = std::string(kSuperOpen) + bytes + "}";
          if (Emit(bytes) < 0) return fail();
        }
        if (SkipRtfCitationAndLog(e, groupLabel) < 0) return fail();
        return beginMark(e, start, end) < 0 ? 1 : 0;
      }
      if (e.flags & kCiteFlagCited) {
        if (e.flags & kCiteFlagGroupLast) inGroup = false;
        else if (e.flags & kCiteFlagGroupFirst) inGroup = true;
        // `running` counts the cited marks in paper order. It is passed as the given number only
        // under the duplicated method; other methods pass 0.
        ++running;
        const int n = FormatCitationNumber(e, method == kMethodDuplicated ? running : 0, generated, rtf);
        if (n < 0) return 1;
        if (n > 0 && Emit(rtf) < 0) return fail();
      } else {
        // Marks that were not cited are replaced by their problem text, encoded as ANSI and
        // written without the font group.
        FormatCitationProblem(generated, e.record, e.flags);
        if (Emit(EncodeAnsi(generated)) < 0) return fail();
      }
      if (SkipRtfCitationAndLog(e, generated) < 0) return fail();
      return beginMark(e, start, end) < 0 ? 1 : 0;
    }
    // Separators inside an arranged group are the templates' business.
    if (inGroup && arranged) return drop(start, end) < 0 ? 1 : 0;
    return 0;
  };

  // A Unicode word with its fallback is one visible construct like any other:
  // inside a mark it goes with the mark.
  RtfReader reader(paper_, sink, [&](char16_t, int64_t start, int64_t end) { return sink(0, start, end); });
  if (reader.ParseRtf() < 0) {
    // Only a write failure is reported here; a stop from a failed citation number has already
    // shown its own message.
    if (writeFailed) ShowMessage(ctx_.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  // The terminator: the list, then the paper's last brace and what follows it.
  int listResult = 0;
  // Copying stops at listOffset_, so the byte there and everything after it follow the list.
  if (copyTo(listOffset_) < 0) {
    ShowMessage(ctx_.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  if (!files_.separate && tables_.records > 0) {
    bool opened = false;
    listResult = WriteRtfReferenceList(opened);
    // The paragraph group opened by the list is closed even when the list failed part way. A
    // failure to close it counts as a list failure.
    if (opened && Emit("}") < 0) listResult = -2;
  }
  // The rest of the paper is written whatever the list's result, and the pass then returns -1 when
  // the list failed.
  if (copyTo(static_cast<int64_t>(paper_.size())) < 0 || FlushEncodedText(*files_.processed) < 0) {
    ShowMessage(ctx_.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  return listResult < 0 ? -1 : 0;
}

int RtfCitationPass::ChooseFonts() {
  // Shared fonts are copied in when supplied; otherwise the prefixes are built from the settings
  // in mode 0.
  if (ctx_.rtfFonts != nullptr) fonts_ = *ctx_.rtfFonts;
  else BuildRtfFontPrefixes(fonts_, 0, ctx_.settingsFile);
  fonts_.greekDeclared = false;
  fonts_.outputDoubleByte = ctx_.formats->OutputDoubleByte;
  RtfFontTables fontTables;
  RtfFontChoices ownChoices;
  RtfFontChoices& choices = ctx_.fontChoices != nullptr ? *ctx_.fontChoices : ownChoices;
  if (ReadRtfFontTables(ctx_.owner, paper_, fonts_, ctx_.settingsFile, fontTables, choices) < 0) return -1;
  const bool textNumbered = format_.Text.Numbering > 0;
  // The font dialog is shown only for double-byte output, and only when the in-text citations are
  // unnumbered or the list goes into the paper. Cancelling it ends the whole pass.
  if (ctx_.formats->OutputDoubleByte && (!textNumbered || !files_.separate)) {
    RtfWriterState picked = fonts_;
    if (ChooseOutputFonts(ctx_.owner, ctx_.outputFonts, fontTables, choices, picked) != 1) return -1;
    // The new fonts serve this run whether or not the settings take them.
    if (!ctx_.settingsFile.empty() && SaveOutputFonts(ctx_.settingsFile, picked) < 0) {
      ShowMessage(ctx_.owner, kMsgWriteFailed, kMsgKindOk, 0);
    }
    BuildRtfFontPrefixes(picked, 1, ctx_.settingsFile);
    fonts_ = picked;
    // Only the chosen entries and size are copied back to the shared fonts, and their prefixes are
    // rebuilt in mode 1 like the pass's own.
    if (ctx_.rtfFonts != nullptr) {
      ctx_.rtfFonts->latinEntry = picked.latinEntry;
      ctx_.rtfFonts->multibyteEntry = picked.multibyteEntry;
      ctx_.rtfFonts->greekEntry = picked.greekEntry;
      ctx_.rtfFonts->fontHeight = picked.fontHeight;
      BuildRtfFontPrefixes(*ctx_.rtfFonts, 1, ctx_.settingsFile);
    }
  }
  // Every font the inserted text names is one of the processed paper's own.
  addedFonts_.clear();
  std::string added;
  UnicodeFontTableEntries unicode;
  const std::size_t tableEnd = DefineOutputFonts(paper_, fonts_, added, &unicode);
  if (tableEnd != std::string_view::npos && !added.empty()) addedFonts_.emplace_back(tableEnd, std::move(added));
  if (unicode.tableEnd != std::string_view::npos && !unicode.added.empty()) {
    addedFonts_.emplace_back(unicode.tableEnd, std::move(unicode.added));
  }
  return 0;
}

int RtfCitationPass::MakeRtfCitationList() {
  // 1-3. The paper, the cited databases and the list point.
  if (paper_.empty()) {
    ShowMessage(ctx_.owner, kMsgCannotOpenFile, kMsgKindOk, 0);
    return -1;
  }
  InitLinkedFileTable(*ctx_.database, linked_);
  inText_.SetLinkedFiles(&linked_);
  const int64_t point = FindRtfListPoint(paper_);
  // FindRtfListPoint returns 0 when the paper has no closing brace, so there is no place for the
  // list; the pass fails before any message or output.
  if (point == 0) return -1;  // no closing brace: no place for the list, no output
  listOffset_ = point - 1;
  // 4. The output fonts.
  if (ChooseFonts() < 0) return -1;
  // 5-7. Counting, then collecting.
  const int counted = ParsePaper(0);
  // The counting pass must succeed and find at least one mark. The message for a failure is left
  // out when the scanner itself stopped.
  if (counted < 0) {
    if (!scannerStopped_) ShowMessage(ctx_.owner, kMsgNotRichText, kMsgKindOk, 0);
    return -1;
  }
  if (counted == 0) {
    ShowMessage(ctx_.owner, kMsgNoCitationNumbers, kMsgKindOk, 0);
    return -1;
  }
  // The count from pass 0 becomes the limit for the collecting pass.
  tables_.limit = counted;
  if (ctx_.waitCursor) ctx_.waitCursor(true);
  int collected = 0;
  try {
    // Only the collecting pass is guarded against running out of memory; the wait cursor is
    // restored before the message.
    collected = ParsePaper(1);
  } catch (const std::bad_alloc&) {
    if (ctx_.waitCursor) ctx_.waitCursor(false);
    ShowMessage(ctx_.owner, kMsgOutOfMemory, kMsgKindOk, 0);
    return -1;
  }
  if (ctx_.waitCursor) ctx_.waitCursor(false);
  if (collected < 0) {
    if (!scannerStopped_) ShowMessage(ctx_.owner, kMsgNotRichText, kMsgKindOk, 0);
    return -1;
  }
  // 8. The terminator at the list point, the numbering.
  SortState& sort = *ctx_.sortState;
  // Sorts the record ids in positions 1 to the record total. Records of linked files are read
  // through the linked-file table.
  auto sortIds = [&](std::span<int32_t> ids, SortState& state) {
    SortKeyTable table;
    SortOptions options;
    options.readForeign = [this](int32_t id, RecordBuffer& buffer) {
      return ReadCitedRecord(ctx_.owner, *ctx_.database, &linked_, buffer, id);
    };
    return SortRecordList(ctx_.owner, *ctx_.database, *ctx_.record, ids, SortRange(1, tables_.records), state,
                          table, options);
  };
  if (NumberCitations(ctx_.owner, tables_, format_, sort, sortIds) < 0) return -1;
  // The terminator gets the list offset only after numbering, so that the list is written there.
  tables_.entries.back().start = listOffset_;
  tables_.entries.back().end = listOffset_;
  // 9. The log's head and the processed paper.
  if (ctx_.log != nullptr && WriteCitationLogHeader(*ctx_.log, files_.paperPath, files_.processed->path, linked_) < 0) {
    ShowMessage(ctx_.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  if (ctx_.waitCursor) ctx_.waitCursor(true);
  const int written = WriteRtfWithCitations();
  if (ctx_.waitCursor) ctx_.waitCursor(false);
  if (written < 0) return -1;
  // Returns the number of entries, terminator excluded.
  return static_cast<int>(tables_.entries.size()) - 1;
}

int RunRichTextCitationPass(TextPassContext& context, TextPassFiles& files) {
  // The end flags are cleared first, so a failed run reports neither outcome.
  files.badCitations = files.listDone = false;
  RtfCitationPass pass(context, files);
  const int result = pass.MakeRtfCitationList();
  // `begun` is copied before the result is checked, so the caller knows whether the processed file
  // received bytes even when the pass failed.
  files.begun = pass.begun();
  if (result < 0) return -1;
  // A separate list is written only when records were cited. It uses RTF list mode with the
  // settings' text tags, and shares the pass's tables and linked files.
  if (files.separate && pass.tables().records > 0) {
    // The separate list: RTF list mode under the text tags of the settings.
    auto output = std::make_unique<OutputState>();
    LoadTextTagTable(context.settingsFile, output->Tags);
    ReferenceListContext list;
    list.owner = context.owner;
    list.database = context.database;
    list.record = context.record;
    list.formats = context.formats;
    list.format = context.format;
    list.output = output.get();
    list.tables = &pass.tables();
    list.linked = &pass.linked();
    list.hooks = context.hooks;
    list.listMode = kListModeRtf;
    list.separateFile = true;
    list.settingsFile = context.settingsFile;
    list.settingsFolder = context.settingsFolder;
    if (WriteReferenceList(list, *files.list) < 0) return -1;
  }
  if (context.log != nullptr && context.log->file != nullptr && FlushEncodedText(*context.log->file) < 0) {
    ShowMessage(context.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  // One end message, 167 or 166, shown by the run once the outputs stand.
  files.badCitations = pass.hadProblems();
  files.listDone = !pass.hadProblems();
  return result;
}

}  // namespace qib
