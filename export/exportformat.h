// The formatting steps of an export run: compiling the export format, one
// record as text or RTF, line wrapping, and the RTF preview of one record under
// a list format.
#pragma once
#include <string>

#include "format/citationformat.h"
#include "format/formatter.h"
#include "format/rtfwriter.h"
#include "storage/recordbuffer.h"

namespace qib {

// Compiles the main template (GetStandardFormatString, prefixed by a tab item
// when tabPrefix is set) into list slot 0, in untagged mode when the format asks
// for it, and each exception whose condition is set and whose template is not
// empty into its slot; an exception that does not compile gets condition 0.
// counts[i] receives the item count of slot i. 0, or -1 when the main template
// does not compile (its message shown).
int CompileExportFormats(WindowHandle owner, OutputFormat& format, OutputState& output, int (&counts)[11],
                         bool tabPrefix);

// Wraps `text` in place at `width` characters a line, continuation lines
// indented by `indent` blanks. Returns the wrapped length, 0 when the width is 0
// (the text is then left alone). A full line breaks after its last blank or
// hyphen, else before its last character that is no punctuation; a line feed
// ends a line without a break. Every line takes at least one character after
// its indent, so the wrap always ends.
int WrapExportText(std::u16string& text, int width, int indent);

// One record as export text into `text` (replaced): the number label and a blank
// when numbered, "[#n] " with record IDs, the record under its template (the
// exception chosen), wrapped when the format says so. Returns its length.
int FormatExportRecord(const FormatterContext& context, const OutputState& output, const OutputFormat& format,
                       const int (&counts)[11], const RecordBuffer& record, int sequence, int recordNumber,
                       std::u16string& text);
// The same as RTF appended to the writer's output (file or string): label and
// record ID as styled text, then the record's segments (a record with too many
// segments is written as plain formatted text instead), then a line break of the
// RTF file. Bytes written, or -1 when a write failed.
int FormatExportRecordRtf(const FormatterContext& context, const OutputState& output, const OutputFormat& format,
                          const int (&counts)[11], const RecordBuffer& record, int sequence, int recordNumber,
                          RtfWriterState& rtf, File* file, int mode);

// The RTF of one record under a list format, for previews: header, paragraph
// start, the record and the closing groups into `rtfOut` (replaced). Returns its
// length, or -1 (message 0 when memory fails, or the template's message).
int FormatRecordWithExportFormat(const FormatterContext& context, WindowHandle owner, const OutputFormat& format,
                                 const RecordBuffer& record, RtfWriterState& rtf, std::string& rtfOut,
                                 int sequence, int recordNumber);

}  // namespace qib
