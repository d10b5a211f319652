// The formatting steps of an export run: the export format compiled into its
// slots, one record as text or RTF, line wrapping, and the RTF preview.
#include "export/exportformat.h"

#include <memory>
#include <new>

#include "format/outputhooks.h"
#include "format/template.h"
#include "core/messages.h"

namespace qib {

// Clears all eleven counts first, so a slot that is skipped or fails to compile keeps 0, and
// EntryHead then falls back to slot 0. Only a failed main template aborts the run; a failed
// exception is switched off and the loop goes on.
int CompileExportFormats(WindowHandle owner, OutputFormat& format, OutputState& output, int (&counts)[11],
                         bool tabPrefix) {
  for (int& c : counts) c = 0;
  const bool untagged = (format.OutputFlags & kOutputUntagged) != 0;
  std::u16string main = GetStandardFormatString(format);
  // The tab goes in as the two-character template escape backslash-t, so it is compiled as an item
  // ahead of the main template.
  if (tabPrefix) main.insert(0, u"\\t");
  int n = CompileTemplateChecked(owner, output.Templates, main, 0, 0, untagged);
  // A main template that compiles to no items is treated as a failure too.
  if (n <= 0) return -1;
  counts[0] = n;
  for (int i = 1; i <= kExceptionCount; ++i) {
    // Resets the slot before any skip, so a skipped exception keeps no items from an earlier
    // compile into the same OutputState.
    output.Templates.list[static_cast<std::size_t>(i)].count = 0;
    std::u16string_view templ = SlotText(format.ExceptionCommand[i]);
    if (format.ExceptionItem[i] == 0 || templ.empty()) continue;
    int m = CompileTemplateChecked(owner, output.Templates, templ, 0, i, untagged);
    if (m <= 0) {
      // Clears the condition in the caller's format, so the format itself no longer asks for this
      // exception.
      format.ExceptionItem[i] = 0;
      output.Templates.list[static_cast<std::size_t>(i)].count = 0;
      continue;
    }
    counts[i] = m;
  }
  return 0;
}

namespace {

bool IsWrapPunctuation(char16_t c) {
  // In ASCII, every printable character except letters and digits counts as punctuation. Above
  // ASCII only six marks count: the ideographic comma and full stop, the full-width comma, full
  // stop and right parenthesis, and the right corner bracket.
  if (c < 0x80) return c != u' ' && c > u' ' && !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                                                   (c >= u'a' && c <= u'z'));
  return c == u'\u3001' || c == u'\u3002' || c == u'\uFF0C' || c == u'\uFF0E' || c == u'\u300D' ||
         c == u'\uFF09';
}

}  // namespace

int WrapExportText(std::u16string& text, int width, int indent) {
  if (width <= 0) return 0;
  if (indent < 0) indent = 0;
  // The source is copied because `text` is rebuilt from it piece by piece.
  const std::u16string source = text;
  text.clear();
  const std::size_t n = source.size();
  std::size_t i = 0;
  // A continuation line starts with its indent already counted, so it holds width minus indent
  // characters of text.
  int used = 0;  // characters already on the line (its indent)
  while (i < n) {
    std::size_t j = i;
    int column = used;
    bool ended = false;
    // At least one character a line, whatever the indent; CR and LF take no column.
    while (j < n) {
      char16_t c = source[j];
      // A CR is copied but takes no column; an LF ends the piece, and the next line starts at
      // column 0.
      if (c == u'\r' || c == u'\n') {
        ++j;
        if (c == u'\n') {
          ended = true;
          break;
        }
        continue;
      }
      // The `j > i` test takes at least one character even when the indent already fills the
      // width. With width 10 and indent 12, each continuation line still carries one character.
      if (column >= width && j > i) break;
      ++j;
      ++column;
    }
    // A piece ended by its own LF, or by the end of the text, is copied as it is, with no break
    // and no indent added.
    if (ended || j >= n) {
      text.append(source, i, j - i);
      i = j;
      used = 0;
      continue;
    }
    // A full line: break after the last blank or hyphen, else before the last
    // character that is no punctuation.
    std::size_t cut = i;
    // With width 10 and "abc defghijkl", the scan stops after "abc defghi". The blank is found, so
    // the line is "abc " and "defghijkl" continues after the indent.
    for (std::size_t k = j; k > i; --k) {
      if (source[k - 1] == u' ' || source[k - 1] == u'-') {
        cut = k;
        break;
      }
    }
    if (cut == i) {
      // Stopping at i + 1 keeps at least one character on the line. Cutting before the last
      // non-punctuation character carries trailing punctuation such as "。" to the next line with
      // the character before it, so no line starts with it.
      for (std::size_t k = j; k > i + 1; --k) {
        if (!IsWrapPunctuation(source[k - 1])) {
          cut = k - 1;
          break;
        }
      }
    }
    // A line made only of punctuation has no cut point, so it breaks hard at the width.
    if (cut <= i) cut = j;
    text.append(source, i, cut - i);
    i = cut;
    text += u"\r\n";
    text.append(static_cast<std::size_t>(indent), u' ');
    used = indent;
  }
  // The length counts the inserted CR LF pairs and indent blanks.
  return static_cast<int>(text.size());
}

namespace {

// The label, the record ID and the exception slot of one entry.
int EntryHead(const OutputState& output, const OutputFormat& format, const int (&counts)[11],
              const RecordBuffer& record, int sequence, int recordNumber, std::u16string& head) {
  head.clear();
  if (format.Numbering != 0) {
    FormatNumberLabel(output, format, head, sequence);
    head.push_back(u' ');
  }
  if (format.RecordId != 0) {
    // Built in bytes and widened one by one; the bytes are only brackets, "#", digits and a blank,
    // so each maps to the same UTF-16 unit.
    std::string id = "[#" + std::to_string(recordNumber) + "] ";
    head.append(id.begin(), id.end());
  }
  int slot = ChooseExceptionFormat(format, output.Templates, RecordFlags(record));
  // A slot out of range, or one whose compile gave no items, falls back to the main template in
  // slot 0.
  if (slot < 0 || slot > kExceptionCount || counts[slot] <= 0) slot = 0;
  return slot;
}

}  // namespace

int FormatExportRecord(const FormatterContext& context, const OutputState& output, const OutputFormat& format,
                       const int (&counts)[11], const RecordBuffer& record, int sequence, int recordNumber,
                       std::u16string& text) {
  // EntryHead clears `text` and writes the label and ID into it, so the record is formatted after
  // them.
  int slot = EntryHead(output, format, counts, record, sequence, recordNumber, text);
  const CompiledTemplate& t = output.Templates.list[static_cast<std::size_t>(slot)];
  FormatRecord(context, output, record, format, text, t.items.data(), counts[slot], sequence, sequence, false,
               false);
  // The whole entry is wrapped, label included; continuation lines are indented by HeadSpace.
  if (format.CharPerLine > 0) WrapExportText(text, format.CharPerLine, format.HeadSpace);
  return static_cast<int>(text.size());
}

int FormatExportRecordRtf(const FormatterContext& context, const OutputState& output, const OutputFormat& format,
                          const int (&counts)[11], const RecordBuffer& record, int sequence, int recordNumber,
                          RtfWriterState& rtf, File* file, int mode) {
  std::u16string head;
  int slot = EntryHead(output, format, counts, record, sequence, recordNumber, head);
  const CompiledTemplate& t = output.Templates.list[static_cast<std::size_t>(slot)];
  rtf.lastCitation = sequence;
  int total = 0;
  // An entry with no label and no record ID writes nothing before its segments.
  if (!head.empty()) {
    int n = WriteRtfStyledText(rtf, file, head, false, mode);
    if (n < 0) return -1;
    total += n;
  }
  std::vector<FormatSegment> segments;
  int n;
  if (BuildFormatSegments(context, record, format, segments, t.items.data(), counts[slot], sequence, sequence) <
      0) {
    // Too many pieces for the RTF walk: the entry goes out as plain formatted text.
    std::u16string text;
    FormatRecord(context, output, record, format, text, t.items.data(), counts[slot], sequence, sequence, false,
                 false);
    n = WriteRtfStyledText(rtf, file, text, false, mode);
  } else {
    n = WriteFormatSegments(rtf, file, segments, mode);
  }
  if (n < 0) return -1;
  total += n;
  if (WriteRtfLineBreak(rtf, file, mode) < 0) return -1;
  // The line break adds two bytes to the total.
  return total + 2;
}

int FormatRecordWithExportFormat(const FormatterContext& context, WindowHandle owner, const OutputFormat& format,
                                 const RecordBuffer& record, RtfWriterState& rtf, std::string& rtfOut,
                                 int sequence, int recordNumber) {
  // The writer's output target is saved here and restored before every return after
  // SetRtfOutputString, including the bad_alloc path, so the preview leaves the writer pointing
  // where it was.
  std::string* previous = rtf.outputString;
  rtfOut.clear();
  int result = -1;
  try {
    OutputFormat working = format;
    // Numbering is set to the digit count of the sequence number. For sequence 123 the loop runs
    // twice (123, then 12), giving 3.
    if (working.Numbering != 0) {
      int digits = 1;
      for (int v = sequence; v >= 10; v /= 10) ++digits;
      working.Numbering = static_cast<int16_t>(digits);
    }
    auto output = std::make_unique<OutputState>();
    int counts[11] = {};
    // A numbered entry gets the tab item before its main template. A compile failure returns
    // before the writer is redirected.
    if (CompileExportFormats(owner, working, *output, counts, working.Numbering != 0) < 0) return -1;
    PrepareNumberLabel(*output, working, working.Numbering, 1, 0, 0);
    SetRtfOutputString(rtf, &rtfOut);
    std::string header;
    WriteRtfHeader(rtf, header);
    // Each step runs only if the one before it succeeded; on any failure the result stays -1. The
    // steps write to the string only (null file, string mode), and closing two groups ends the
    // document.
    if (WriteRtfParagraphStart(rtf, nullptr, header, 0, working.Numbering, kRtfModeString) >= 0 &&
        FormatExportRecordRtf(context, *output, working, counts, record, sequence, recordNumber, rtf, nullptr,
                              kRtfModeString) >= 0 &&
        WriteRtfGroupClose(rtf, nullptr, 2, kRtfModeString) >= 0)
      result = static_cast<int>(rtfOut.size());
  } catch (const std::bad_alloc&) {
    ShowMessage(owner, kMsgOutOfMemory, kMsgKindOk, 0);
    result = -1;
  }
  rtf.outputString = previous;
  return result;
}

}  // namespace qib
