// The format library (Qib.fmt): a block file whose blocks are one stored
// CitationFormat each (5,742 bytes, see format/citationformat.h), link word 0
// for a live format and the free-list link for a deleted one. Block 0 is the
// common 156-byte block-file header (storage/blockfile.h) with block size 5742 and
// maximum 30000. Also the format definition text (.def): a CP932 text form of one
// format in the sections [General], [Sort], [Text] and [List].
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "format/citationformat.h"
#include "storage/blockfile.h"
#include "platform/messagebox.h"

namespace qib {

// An open library and its list of live formats (block numbers in file order).
struct FormatLibrary {
  BlockFile file;
  std::vector<int> blocks;  // live formats, one per list line
  int capacity = 0;         // list room: live count + 100, at most 30000
};

// Opens (creating when absent, with one format named "標準的な書式") the library
// at `path` and lists its live formats. Returns the count, or -1 after message 7
// (creation failed), 147 (cannot open), 146 (not a format library), 172 (old
// version or block size other than 5742) or 148 (read error).
int OpenFormatFile(WindowHandle owner, FormatState& state, FormatLibrary& library, std::u16string_view path);
// Reads the format at a list position. 0, or -1 after message 148.
int ReadFormatRecord(WindowHandle owner, FormatLibrary& library, int position, CitationFormat& format);
// Stores a format at a list position. A position one past the end stores a new
// format after message 150 is answered OK (a freed block reused first) and lists
// it at the end; message 151 when the list is full. Returns 0 when stored,
// kFormatStoreCancelled when the user declined, -1 after message 149 (or 151).
int StoreFormatRecord(WindowHandle owner, FormatLibrary& library, const CitationFormat& format, int position);
constexpr int kFormatStoreCancelled = 1;  // StoreFormatRecord / DeleteFormatRecord: the user said no
// Exchanges the formats at two list positions in the file. 0, or -1 after
// message 148 (read) or 149 (write).
int SwapFormatRecords(WindowHandle owner, FormatLibrary& library, int a, int b);
// Deletes the format at a list position after message 153: refused with message
// 152 when it is the only one. 0 deleted, kFormatStoreCancelled, or -1.
int DeleteFormatRecord(WindowHandle owner, FormatLibrary& library, int position);
// The FormatName of the format at a list position (empty on a read error).
std::u16string FormatNameAt(FormatLibrary& library, int position);

// ---- definition text ------------------------------------------------------

constexpr int kDefinitionLineMax = 8192;        // bytes of one definition line
constexpr int kDefinitionBadLine = -2;          // a line longer than kDefinitionLineMax
constexpr int kDefinitionCannotOpen = -1;       // the file cannot be read
constexpr int kDefinitionWriteFailed = -3;      // the file cannot be written
constexpr int kDefinitionNothingRead = -4;      // no key line of the file was recognised

// Applies a definition text (CP932 bytes, CR LF or LF lines) to `format`. The
// exchanged fields start from the defaults of InitCitationFormat (a buffer), the
// fields a definition does not carry are kept from `format`. When no key line is
// recognised the format is left as it was and 0 returned. Reading stops at a line
// longer than kDefinitionLineMax (kDefinitionBadLine, the keys before it applied).
// Returns the number of key lines applied, or kDefinitionBadLine.
int ReadFormatDefinitionText(FormatState& state, std::string_view bytes, CitationFormat& format);
// The definition text of a format (CP932, CR LF lines).
std::string WriteFormatDefinitionText(const CitationFormat& format);

// Reads a definition file into `format`: message 120 when it cannot be opened
// (kDefinitionCannotOpen), message 146 when no format can be read from it, that
// is no key line of it is recognised (an empty file, other text, headers alone,
// a first line too long to read: kDefinitionNothingRead, the format unchanged).
// Otherwise returns the ReadFormatDefinitionText result.
int ReadFormatDefinitionFile(WindowHandle owner, FormatState& state, std::u16string_view path,
                             CitationFormat& format);
// Writes a definition file. An existing file is replaced only after message 69
// is answered Yes (kFormatStoreCancelled otherwise); a read-only file gives
// message 5, a folder message 125, a failed write message 120 and
// kDefinitionWriteFailed; the old file stays whole on failure. 0 when written.
int WriteFormatDefinitionFile(WindowHandle owner, std::u16string_view path, const CitationFormat& format);
// The engine of the definition dialog: mode 0 reads `path` into `format`
// (message 246, returns 1; -1 after message 120 when the file cannot be opened,
// or after message 146 when no format is read from it), mode 1 writes `format`
// to `path` (refused with message 154 while it is named "＜未定＞"; message 247
// after the write; returns 0). Returns -1 on failure.
int RunFormatDefinition(WindowHandle owner, FormatState& state, int mode, std::u16string_view path,
                        CitationFormat& format);

}  // namespace qib
