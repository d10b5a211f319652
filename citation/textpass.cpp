// The plain-text and LaTeX citation pass: reading the paper, the counting and
// collecting passes, numbering, the processed paper and the reference list.
#include "citation/textpass.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>

#include "format/template.h"
#include "storage/database.h"
#include "core/messages.h"
#include "settings/settings.h"
#include "core/linereader.h"
#include "platform/codepage.h"
#include "retrieval/sort.h"

namespace qib {

// ---- reading the paper -------------------------------------------------------------

namespace {

constexpr char16_t kUndefinedChar = 0x30FB;  // a byte that decodes to nothing
constexpr char16_t kReplacementChar = 0xFFFD;  // UTF-8 that is not read as one BMP character

// Single bytes 0x80-0xFF of the ANSI code page, decoded once.
const std::array<char16_t, 128>& HighByteTable() {
  // The table is built once, on the first call. Entry b-0x80 holds the decoding of byte b, so byte
  // 0xA1 lands at index 0x21. A byte whose decoding is not exactly one UTF-16 unit maps to
  // kUndefinedChar.
  static const std::array<char16_t, 128> table = [] {
    std::array<char16_t, 128> t{};
    for (int b = 0x80; b <= 0xFF; ++b) {
      std::string one(1, static_cast<char>(b));
      std::u16string d = DecodeAnsi(one);
      t[static_cast<std::size_t>(b - 0x80)] = d.size() == 1 ? d[0] : kUndefinedChar;
    }
    return t;
  }();
  return table;
}

// Decodes a two-byte ANSI character and caches the result per thread under the key lead<<8|trail,
// so lead 0x82 with trail 0xA0 gives key 0x82A0. The cache gains one entry for each distinct pair
// and is never emptied.
char16_t DecodePair(unsigned char lead, unsigned char trail) {
  thread_local std::unordered_map<uint16_t, char16_t> cache;
  const uint16_t key = static_cast<uint16_t>((lead << 8) | trail);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  std::u16string d = DecodeAnsi(std::string_view(pair, 2));
  const char16_t c = d.size() == 1 ? d[0] : kUndefinedChar;
  cache.emplace(key, c);
  return c;
}

}  // namespace

// size_ counts units: bytes for ANSI and UTF-8, and half the byte count for UTF-16, so an odd
// trailing byte of a UTF-16 paper is never read. Reset then moves the position past any byte-order
// mark.
PaperReader::PaperReader(std::string_view bytes, int encoding) : bytes_(bytes), encoding_(encoding) {
  size_ = utf16() ? static_cast<int64_t>(bytes_.size() / 2) : static_cast<int64_t>(bytes_.size());
  Reset();
}

// For UTF-16, unit 0 is skipped without being checked; Run builds a UTF-16 reader only when the
// paper starts with FF FE. The UTF-8 mark is skipped only by a UTF-8 reader whose bytes begin with
// it.
void PaperReader::Reset() {
  if (utf16()) position_ = 1;
  else if (encoding_ == kOutputUtf8 && HasUtf8ByteOrderMark(bytes_)) position_ = 3;
  else position_ = 0;
}

// Called only for a byte of 0x80 or more. A read past size_ yields 0, which fails every trail-byte
// range, so a sequence cut off at the end gives U+FFFD and advances one byte.
int PaperReader::ReadUtf8Char(char16_t& c) {
  const auto byte = [this](int64_t at) {
    return at < size_ ? static_cast<unsigned char>(bytes_[static_cast<std::size_t>(at)]) : 0u;
  };
  const unsigned b = byte(position_);
  int due = 0;
  // low and high bound the next trail byte. The first trail byte gets narrower bounds after E0,
  // ED, F0 and F4, which rejects overlong forms, surrogates and values above U+10FFFF; later trail
  // bytes go back to 80-BF.
  unsigned low = 0x80, high = 0xBF;
  char32_t code = 0;
  // Lead bytes C0, C1 and F5-FF, and stray continuation bytes 80-BF, all fall to the else branch.
  if (b >= 0xC2 && b <= 0xDF) {
    due = 1;
    code = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    due = 2;
    code = b & 0x0F;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    due = 3;
    code = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    c = kReplacementChar;  // no sequence starts here
    ++position_;
    return 0;
  }
  for (int k = 1; k <= due; ++k) {
    const unsigned t = byte(position_ + k);
    if (t < low || t > high) {
      c = kReplacementChar;  // a broken sequence: its first byte alone
      ++position_;
      return 0;
    }
    low = 0x80;
    high = 0xBF;
    // Each trail byte adds six bits. For E3 81 82: code starts at 3, becomes (3<<6)|1 = 0xC1, then
    // (0xC1<<6)|2 = 0x3042, and the position advances by 3.
    code = (code << 6) | (t & 0x3F);
  }
  // The whole sequence is consumed even when its value lies beyond the BMP, so a four-byte
  // character becomes one U+FFFD over four bytes.
  position_ += due + 1;
  c = code > 0xFFFF ? kReplacementChar : static_cast<char16_t>(code);
  return 0;
}

// Returns -1 only at the end; every other unit yields a character and returns 0. The positions
// before and after a call bracket that character's units, which Bytes and the citation parser
// depend on.
int PaperReader::ReadPaperChar(char16_t& c) {
  if (position_ >= size_) return -1;
  if (encoding_ == kOutputUtf8) {
    const unsigned char b = static_cast<unsigned char>(bytes_[static_cast<std::size_t>(position_)]);
    if (b < 0x80) {
      c = b;
      ++position_;
      return 0;
    }
    return ReadUtf8Char(c);
  }
  if (utf16()) {
    // position_ counts units, so the byte offset is doubled. Units are read low byte first, which
    // matches the FF FE mark.
    const std::size_t i = static_cast<std::size_t>(position_) * 2;
    c = static_cast<char16_t>(static_cast<unsigned char>(bytes_[i]) |
                              (static_cast<unsigned char>(bytes_[i + 1]) << 8));
    ++position_;
    return 0;
  }
  const unsigned char b = static_cast<unsigned char>(bytes_[static_cast<std::size_t>(position_)]);
  if (b < 0x80) {
    c = b;
    ++position_;
    return 0;
  }
  // IsAnsiLeadByte chooses pair decoding. The following byte is then taken as the trail byte even
  // when it is below 0x80.
  if (IsAnsiLeadByte(b)) {
    if (position_ + 1 >= size_) {
      c = kUndefinedChar;  // a lead byte at the end stands alone
      ++position_;
      return 0;
    }
    c = DecodePair(b, static_cast<unsigned char>(bytes_[static_cast<std::size_t>(position_) + 1]));
    position_ += 2;
    return 0;
  }
  // High bytes that are not lead bytes use the prebuilt table; b-0x80 is within 0..127 because b
  // is at least 0x80 here.
  c = HighByteTable()[b - 0x80];
  ++position_;
  return 0;
}

// Converts unit offsets to byte offsets, doubling both for UTF-16, so Bytes(1, 3) covers bytes 2
// to 5. from must not exceed to, and substr throws std::out_of_range when from is past the end.
std::string_view PaperReader::Bytes(int64_t from, int64_t to) const {
  const int64_t unit = utf16() ? 2 : 1;
  return bytes_.substr(static_cast<std::size_t>(from * unit), static_cast<std::size_t>((to - from) * unit));
}

int PaperTextEncoding(std::string_view paper, const TextEncoding& chosen, int kind) {
  // The RTF test comes first, so an RTF paper is ANSI even when it starts with a UTF-8 mark.
  if (kind == kPaperRtf) return kOutputAnsi;
  // The paper's own UTF-8 mark outweighs any choice.
  if (HasUtf8ByteOrderMark(paper)) return kOutputUtf8;
  if (chosen.code == kTextEncodingUtf16) {
    // Only a plain-text paper that starts with FF FE is UTF-16; any other paper
    // is read as under the Shift-JIS choice, the UTF-8 test included.
    if (kind == kPaperText && HasUtf16ByteOrderMark(paper)) return kOutputUtf16;
  } else if (chosen.code == kTextEncodingUtf8) {
    return kOutputUtf8;
  } else if (chosen.ascii) {
    return kOutputAnsi;
  }
  return IsUtf8Text(paper) ? kOutputUtf8 : kOutputAnsi;
}

// ---- tags ---------------------------------------------------------------------------

void FillLatexTagDefaults(TextTagTable& tags, bool thebibliography) {
  // fill sets a slot only when the settings left it empty, so the user's tags take precedence. The
  // thebibliography slots use Set and are overwritten.
  auto fill = [&](int slot, std::u16string_view text) {
    if (tags.Get(slot).empty()) tags.Set(slot, text);
  };
  // With thebibliography the newline tag is forced empty whatever the settings hold.
  if (thebibliography) tags.Set(kTagNewline, u"");
  else fill(kTagNewline, u"\\par ");
  fill(kTagTab, u"\\hspace{4em}");
  fill(kTagItalicStart, u"\\textit{");
  fill(kTagBoldStart, u"\\textbf{");
  fill(kTagUdlineStart, u"\\underline{");
  fill(kTagItalicEnd, u"}");
  fill(kTagBoldEnd, u"}");
  fill(kTagUdlineEnd, u"}");
  fill(kTagSuperScriptStart, u"$^{");
  fill(kTagSuperScriptEnd, u"}$");
  fill(kTagSubScriptStart, u"$_{");
  fill(kTagSubScriptEnd, u"}$");
  fill(kTagTitleHeader, u"\\noindent ");
  if (thebibliography) {
    tags.Set(kTagListHeader, u"\\begin{thebibliography}");
    tags.Set(kTagListFooter, u"\\end{thebibliography}\r\n");
    tags.Set(kTagNumberHeader, u"\\bibitem");
  } else {
    fill(kTagListHeader, u"\\begin{list}{}{}");
    fill(kTagListFooter, u"\\end{list}\r\n");
    fill(kTagNumberHeader, u"\\item");
  }
  fill(kTagCitationMarker, u"cite");
  // The default marker places the list before \end{document}. Clearing ListMarkerErase keeps that
  // command in the processed paper instead of skipping it.
  if (tags.Get(kTagListMarker).empty()) {
    tags.Set(kTagListMarker, u"\\end{document}");
    tags.ListMarkerErase = 0;
  }
}

// Scans forward from the reader's current position, so repeated calls find successive occurrences.
// On no match it returns -1 and leaves the reader at the end; callers must Reset before reading
// again.
int64_t FindListInsertionMarker(PaperReader& reader, std::u16string_view marker, int64_t& end) {
  if (marker.empty()) return -1;
  std::size_t matched = 0;
  int64_t candidate = -1;
  char16_t remembered = 0;
  char16_t c = 0;
  for (;;) {
    const int64_t start = reader.position();
    if (reader.ReadPaperChar(c) < 0) return -1;
    if (matched > 0) {
      if (c == marker[matched]) {
        if (++matched == marker.size()) {
          // end is the position after the marker's last unit. WriteCitedPaper skips up to it when
          // ListMarkerErase is set.
          end = reader.position();
          return candidate;
        }
      } else {
        matched = 0;  // the mismatching character does not start a new candidate
      }
      remembered = c;
      continue;
    }
    // A first character is refused when it is a backslash right after another backslash. The
    // marker "\end{document}" therefore does not match inside "\\end{document}", where the doubled
    // backslash is a LaTeX line break followed by the plain word "end".
    if (c == marker[0] && !(c == u'\\' && remembered == u'\\')) {
      candidate = start;
      matched = 1;
      if (marker.size() == 1) {
        end = reader.position();
        return candidate;
      }
    }
    remembered = c;
  }
}

// Out-of-range takes precedence when both flags are set, and a number of 0 or less gives the text
// without a number. Any other flags leave out empty and return 0.
int FormatCitationError(std::u16string& out, int flags, int number) {
  out.clear();
  if (flags & kCiteFlagOutOfRange) {
    out = number <= 0 ? u"[number out of range]"
                      : FormatMessageText(u"[record %d out of range]", {number});
  } else if (flags & kCiteFlagNotInList) {
    out = FormatMessageText(u"[record %d deleted]", {number});
  }
  return static_cast<int>(out.size());
}

// ---- in-text texts -------------------------------------------------------------------

int InTextCitations::Prepare(WindowHandle owner, FormatState& formats, CitationFormat& format) {
  OutputFormat& text = format.Text;
  OutputState& out = *output_;
  const bool untagged = (text.OutputFlags & kOutputUntagged) != 0;
  // A numbered [Text] part is set to Numbering 1 and its label pattern is prepared. Under the
  // group method it is prepared as both first and last of a group.
  if (text.Numbering > 0) {
    text.Numbering = 1;
    if (format.CitationMethod == kMethodGroup) PrepareNumberLabel(out, text, 1, 1, 1, 0);
    else PrepareNumberLabel(out, text, 1, 0, 0, 0);
  }
  RebuildCiteTypeTable(formats, format);
  // compile loads the CiteType template for a kind, cuts it to kLabelTemplateMax and stores the
  // compiled item count. It fails only when a non-empty template compiles to no items; an empty
  // template succeeds with 0 items.
  auto compile = [&](int kind, int& items) {
    std::u16string templ;
    GetCiteTypeTemplate(formats, kind, text.CiteType, templ);
    if (templ.size() > kLabelTemplateMax) templ.resize(kLabelTemplateMax);
    items = CompileTemplateChecked(owner, out.Templates, templ, kind, 0, untagged);
    return templ.empty() || items > 0;
  };
  // The first, middle and last templates (kinds 1, 2 and 4) are needed only for arranged,
  // unnumbered citations. The single template (kind 0) is compiled in every case.
  if (text.Numbering == 0 && (text.CiteOption & kCiteArranged)) {
    if (!compile(1, firstItems_) || !compile(2, middleItems_) || !compile(4, lastItems_)) return -1;
  }
  if (!compile(0, singleItems_)) return -1;
  return 0;
}

int InTextCitations::Format(WindowHandle owner, DatabaseState& database, RecordBuffer& record,
                            FormatState& formats, const CitationFormat& format, CitationTables& tables,
                            const CitationEntry& e, int given, std::u16string& generated,
                            const LatexConversion* latex, const TextTagTable* superscriptTags) {
  generated.clear();
  // number is the entry's place in the numbered tables, and 0 means it was not found. A missing
  // entry that has a record is an error (-1); one without a record becomes the unsolved text.
  const int number = FindCitedRecordIndex(tables, e.slot, e.record, given);
  if (number == 0) {
    if (e.record != 0) return -1;
    generated = kUnsolvedText;
    KeepGroupBrackets(format.Text, e.flags, generated);  // unnumbered, yet in its group
    return static_cast<int>(generated.size());
  }
  const bool hasRecord = e.record != 0;
  // The record id packs the slot above kCitedSlotShift. Every entry that has a record is read
  // here, whether numbered or not.
  if (hasRecord && ReadCitedRecord(owner, database, linked_, record, (e.slot << kCitedSlotShift) | e.record) < 0)
    return -5;
  OutputState& out = *output_;
  const OutputFormat& text = format.Text;
  if (text.Numbering > 0) {
    // A range's middle entry returns 0; the caller writes nothing for it but still skips its mark.
    if (e.flags & kCiteFlagRangeMiddle) return 0;
    // The label pattern is rebuilt for each entry from its group-first, group-last and range-first
    // flags, so a number's brackets depend on its place in the group.
    PrepareNumberLabel(out, text, 1, e.flags & kCiteFlagGroupFirst, e.flags & kCiteFlagGroupLast,
                       e.flags & kCiteFlagRangeFirst);
    std::u16string label;
    FormatNumberLabel(out, text, label, number);
    if ((text.CiteOption & kCiteSuperscript) && superscriptTags != nullptr) {
      FormatSuperscriptNumber(*superscriptTags, label, generated);
    } else {
      generated = label;
    }
  } else if (hasRecord) {
    // list[0] is the single template. An arranged mark that is both first and last, i.e. a lone
    // mark, keeps it.
    const CompiledTemplate* slot = &out.Templates.list[0];
    int items = singleItems_;
    if (text.CiteOption & kCiteArranged) {
      const bool first = e.flags & kCiteFlagGroupFirst, last = e.flags & kCiteFlagGroupLast;
      if (first && !last) { slot = &out.Templates.first; items = firstItems_; }
      else if (last && !first) { slot = &out.Templates.last; items = lastItems_; }
      else if (!first && !last) { slot = &out.Templates.middle; items = middleItems_; }
    }
    FormatterContext formatter;
    formatter.markers = &formats.SplitMarkers;
    formatter.owner = owner;
    if (latex != nullptr) {
      FormatLatexRecord(formatter, out, record, text, slot->items.data(), items, number, number, false, *latex,
                        false, generated);
    } else {
      FormatRecord(formatter, out, record, text, generated, slot->items.data(), items, number, number, false,
                   false);
    }
  } else {
    generated = kUnsolvedText;
  }
  // Caps every branch below the early unsolved return, which is not capped.
  if (generated.size() > kGeneratedTextMax) generated.resize(kGeneratedTextMax);
  return static_cast<int>(generated.size());
}

void InTextCitations::KeepGroupBrackets(const OutputFormat& text, int flags, std::u16string& generated) {
  const bool first = (flags & kCiteFlagGroupFirst) != 0, last = (flags & kCiteFlagGroupLast) != 0;
  // Only numbered, arranged groups of several marks need the group's brackets; a lone mark or
  // unnumbered output keeps its text.
  if (text.Numbering <= 0 || !(text.CiteOption & kCiteArranged) || (first && last)) return;
  // The text before '%' and the text after the first 'd' following it surround generated. A
  // last-mark pattern "%d]" gives generated followed by "]". Anything between '%' and 'd', such as
  // a width, is dropped. Without '%' or such a 'd', the text is left as it is.
  const std::u16string pattern(PrepareNumberLabel(*output_, text, 1, first, last, 0));
  const size_t at = pattern.find(u'%');
  const size_t d = at == std::u16string::npos ? at : pattern.find(u'd', at);
  if (d == std::u16string::npos) return;
  generated = pattern.substr(0, at) + generated + pattern.substr(d + 1);
}

// ---- the pass ------------------------------------------------------------------------

namespace {

// Holds one run's state: the reader over the paper, the tables the parser fills, the tags and the
// list output. Run drives the passes in order, and WriteCitedPaper relies on the tables and marker
// positions set before it.
class Pass {
 public:
  Pass(TextPassContext& context, TextPassFiles& files)
      : ctx_(context), files_(files), format_(*context.format), reader_(files.paper, kOutputAnsi) {}

  int Run();

 private:
  int ParsePaper(int pass);
  int WriteCitedPaper();
  int WriteList(CitationOutputFile& file);
  int SkipCitationAndLog(const CitationEntry& e, std::u16string_view generated);
  int WriteText(std::u16string_view text) { return WriteEncodedText(*files_.processed, text); }
  int CopyUnits(int64_t from, int64_t to);

  TextPassContext& ctx_;
  TextPassFiles& files_;
  CitationFormat& format_;
  PaperReader reader_;
  LinkedFileTable linked_;
  CitationTables tables_;
  TextTagTable tags_;
  std::u16string citeCommand_;
  // Marks use square brackets unless Run switches to braces from the clipboard options.
  char16_t open_ = u'[', close_ = u']';
  // First and past-last units of the list marker, -1 when none was found.
  int64_t markerPos_ = -1, markerEnd_ = -1;
  InTextCitations inText_;
  std::unique_ptr<OutputState> listOutput_ = std::make_unique<OutputState>();
  LatexConversion inTextLatex_;
  bool listWritten_ = false;
  // True between the first and last marks of a group. While it is set with arranged citations,
  // WriteCitedPaper drops the paper's text between the marks.
  bool inGroup_ = false;
  ListOutputMode listMode_;
};

// from and to are reader positions in units; the bytes are copied without re-encoding.
int Pass::CopyUnits(int64_t from, int64_t to) {
  // The processed paper is written in the encoding the paper is read in: its
  // own bytes go through unchanged.
  return WriteRawBytes(*files_.processed, reader_.Bytes(from, to));
}

// Pass 0 counts marks and pass 1 collects them into tables_ after BeginCollectingPass. Both start
// from Reset and return the entry count or a negative code.
int Pass::ParsePaper(int pass) {
  reader_.Reset();
  CitationParserContext pc;
  pc.owner = ctx_.owner;
  pc.database = ctx_.database;
  pc.linked = &linked_;
  pc.format = &format_;
  pc.open = open_;
  pc.close = close_;
  pc.citeCommand = citeCommand_;
  if (pass == 1) tables_.BeginCollectingPass();
  CitationParser parser(pc, tables_, pass);
  const bool latex = files_.kind == kPaperLatex;
  char16_t c = 0;
  for (;;) {
    const int64_t start = reader_.position();
    if (reader_.ReadPaperChar(c) < 0) break;
    // A form feed is a page break that word processors and PDF text extraction
    // write: text, copied to the processed paper as it is.
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f' && c != 26) || (c >= 0x7F && c <= 0x9F)) {
      if (latex && c == 27) continue;
      return kParseNotText;
    }
    // start and the position after the read bracket the character's units, which the parser
    // records as the entry offsets that WriteCitedPaper uses.
    const int r = latex ? parser.ParseLatexCitationChar(c, start, reader_.position())
                        : parser.ParsePlainTextCitationChar(c, start, reader_.position());
    if (r < 0) return r == kParseNotText ? kParseNotText : -1;  // -1: the parser told why
  }
  // Finish receives the paper size so it can close a mark still open at the end.
  if (parser.Finish(reader_.size()) < 0) return -1;
  return parser.entryCount();
}

int Pass::SkipCitationAndLog(const CitationEntry& e, std::u16string_view generated) {
  char16_t c = 0;
  // Reads up to the entry's end without copying, so the mark's own text is dropped from the
  // processed paper.
  while (reader_.position() < e.end && reader_.ReadPaperChar(c) == 0) {
  }
  // Only the low 16 bits of the record go into the logged id.
  const int32_t record = (e.slot << kCitedSlotShift) | (e.record & 0xFFFF);
  if (ctx_.log != nullptr && files_.kind != kPaperLatex &&
      BracketMarkIgnoresAMark(tables_.EntryText(e), open_, close_))
    ctx_.log->ignoringMarks.emplace_back(tables_.EntryText(e));
  return ctx_.log != nullptr ? WriteCitationLogLine(*ctx_.log, tables_.EntryText(e), generated, record) : 0;
}

int Pass::WriteList(CitationOutputFile& file) {
  ReferenceListContext list;
  list.owner = ctx_.owner;
  list.database = ctx_.database;
  list.record = ctx_.record;
  list.formats = ctx_.formats;
  list.format = &format_;
  list.output = listOutput_.get();
  list.tables = &tables_;
  list.linked = &linked_;
  list.hooks = ctx_.hooks;
  list.thebibliography = files_.thebibliography;
  // True when the list goes to a file other than the processed paper.
  list.separateFile = &file != files_.processed;
  list.latexDialog = ctx_.latexDialog;
  list.settingsFile = ctx_.settingsFile;
  list.settingsFolder = ctx_.settingsFolder;
  // A plain-text paper's list is plain text under a cleared tag table.
  const bool latex = files_.kind == kPaperLatex;
  // The text mode applies only to this write. Afterwards SetListOutputMode is called with -1,
  // whatever the write returned.
  if (!latex) SetListOutputMode(listMode_, kListModeText);
  list.listMode = listMode_.mode;
  listOutput_->Tags = latex ? tags_ : TextTagTable{};
  // Buffered paper text is flushed first so it reaches the file before the list. A failed flush
  // returns kListWriteFailed without writing the list.
  int result = FlushEncodedText(*files_.processed) < 0 ? kListWriteFailed : WriteReferenceList(list, file);
  if (!latex) SetListOutputMode(listMode_, -1);
  return result;
}

// Third pass: copies the paper unit by unit, replaces each entry at its start offset with
// generated text, and puts the list, or an \input of the list file, at the marker. Entries must be
// ordered by start, because next only moves forward.
int Pass::WriteCitedPaper() {
  if (inText_.Prepare(ctx_.owner, *ctx_.formats, format_) < 0) return -1;
  if (WriteByteOrderMark(*files_.processed) < 0) return -1;
  reader_.Reset();
  const bool arranged = (format_.Text.CiteOption & kCiteArranged) != 0;
  const bool thebib = files_.thebibliography;
  const int method = format_.CitationMethod;
  std::size_t next = 0;
  // entries ends with a terminator, so the real count is one less.
  const std::size_t entryCount = tables_.entries.size() - 1;  // the terminator last
  int group = 0, running = 0;
  // When no marker was found, markerDone starts true and Run writes the list after this pass.
  bool markerDone = markerPos_ < 0;
  std::u16string generated;
  std::u16string groupLabel;
  char16_t c = 0;
  for (;;) {
    int64_t at = reader_.position();
    // The list goes in at the first position at or past the marker, ahead of the marker text. With
    // ListMarkerErase set, the reader then skips to markerEnd_, dropping the marker.
    if (!markerDone && at >= markerPos_) {
      markerDone = true;
      if (files_.separate) {
        // Takes the part of the path after the last '/', or the whole path when there is none,
        // since npos+1 wraps to 0.
        std::u16string name = files_.list->path.substr(files_.list->path.find_last_of(u'/') + 1);
        if (WriteText(u"\\input{" + name + u"} \\par\r\n") < 0) return -1;
      } else {
        if (WriteList(*files_.processed) < 0) return -1;
        listWritten_ = true;
      }
      if (tags_.ListMarkerErase) {
        while (reader_.position() < markerEnd_ && reader_.ReadPaperChar(c) == 0) {
        }
        at = reader_.position();
      }
    }
    while (next < entryCount && tables_.entries[next].start < at) ++next;  // never left behind
    if (next < entryCount && tables_.entries[next].start == at) {
      const CitationEntry e = tables_.entries[next++];
      if (e.flags & kCiteFlagEscape) {
        // Only the first character is consumed; the loop copies the next one as ordinary text.
        // inGroup_ is cleared as well.
        reader_.ReadPaperChar(c);  // "##" prints one "#"
        inGroup_ = false;
        continue;
      }
      // Under the group method, a group's first mark writes one label with the next group number.
      // Every mark of the group is then skipped and logged with that same label.
      if (method == kMethodGroup) {
        if (e.flags & kCiteFlagGroupFirst) {
          groupLabel.clear();
          FormatNumberLabel(inText_.output(), format_.Text, groupLabel, ++group);
          if (WriteText(groupLabel) < 0) return -1;
        }
        if (SkipCitationAndLog(e, groupLabel) < 0) return -1;
        continue;
      }
      if (e.flags & kCiteFlagCited) {
        if (!thebib) {
          if (e.flags & kCiteFlagGroupLast) inGroup_ = false;
          else if (e.flags & kCiteFlagGroupFirst) inGroup_ = true;
        }
        ++running;
        // given is the running count of cited entries only under the duplicated method. The LaTeX
        // conversion is passed only for LaTeX papers.
        const int n = inText_.Format(ctx_.owner, *ctx_.database, *ctx_.record, *ctx_.formats, format_, tables_, e,
                                     method == kMethodDuplicated ? running : 0, generated,
                                     files_.kind == kPaperLatex ? &inTextLatex_ : nullptr, &tags_);
        // -5 shows the read-failure message; any negative value ends the pass.
        if (n == -5) ShowMessage(ctx_.owner, kMsgReadFailed, kMsgKindOk, 0);
        if (n < 0) return -1;
        if (thebib) {
          // The mark stays as written for LaTeX to number.
          const int64_t from = reader_.position();
          // Only the first character is copied here. The loop copies the rest of the mark as
          // ordinary text, so the whole command stays in the paper.
          if (reader_.ReadPaperChar(c) == 0 && CopyUnits(from, reader_.position()) < 0) return -1;
          const int32_t record = (e.slot << kCitedSlotShift) | (e.record & 0xFFFF);
          if (ctx_.log != nullptr && WriteCitationLogLine(*ctx_.log, tables_.EntryText(e), generated, record) < 0) {
            return -1;
          }
          continue;
        }
        // An empty result (n == 0) writes nothing but still skips the mark.
        if (n > 0 && WriteText(generated) < 0) return -1;
        if (SkipCitationAndLog(e, generated) < 0) return -1;
        continue;
      }
      // Entries not flagged as cited are replaced by their error text, or by nothing, with
      // e.record shown as the number.
      FormatCitationError(generated, e.flags, e.record);
      if (generated.size() > kGeneratedTextMax) generated.resize(kGeneratedTextMax);

      if (WriteText(generated) < 0 || SkipCitationAndLog(e, generated) < 0) return -1;
      continue;
    }
    if (reader_.ReadPaperChar(c) < 0) break;
    // Inside an arranged group, the characters between marks are read and dropped.
    if (inGroup_ && arranged) continue;  // separators inside a group are the templates' business
    if (CopyUnits(at, reader_.position()) < 0) return -1;
  }
  return FlushEncodedText(*files_.processed);
}

// Checks the paper, settles the encoding, loads tags, finds the marker, counts then collects,
// numbers, writes the paper, writes any list not yet written and flushes the log. Returns the
// entry count or -1.
int Pass::Run() {
  listWritten_ = false;
  files_.badCitations = files_.listDone = false;
  if (files_.paper.empty()) {
    ShowMessage(ctx_.owner, kMsgCannotOpenFile, kMsgKindOk, 0);
    return -1;
  }
  InitLinkedFileTable(*ctx_.database, linked_);
  inText_.SetLinkedFiles(&linked_);
  // A paper chosen as UTF-16 is read so only when it starts with the mark.
  int encoding = files_.encoding;
  // A UTF-16 choice without FF FE switches the reader, the processed file and the log to ANSI, so
  // all three share one encoding.
  if (encoding == kOutputUtf16) {
    if (!HasUtf16ByteOrderMark(files_.paper)) {
      encoding = kOutputAnsi;
      files_.processed->encoding = kOutputAnsi;
      if (ctx_.log != nullptr && ctx_.log->file != nullptr) ctx_.log->file->encoding = kOutputAnsi;
    }
  }
  reader_ = PaperReader(files_.paper, encoding);
  const bool latex = files_.kind == kPaperLatex;
  listMode_.mode = latex ? kListModeLatex : kListModeText;
  LoadTextTagTable(ctx_.settingsFile, tags_);
  if (latex) {
    FillLatexTagDefaults(tags_, files_.thebibliography);
    std::u16string_view marker = tags_.Get(kTagCitationMarker);
    // A marker shorter than kCiteCommandLimit forms the command, e.g. "citep" gives "\citep{". A
    // longer marker gives "\cite{".
    citeCommand_ = marker.size() < kCiteCommandLimit ? u"\\" + std::u16string(marker) + u"{" : u"\\cite{";
    std::u16string reserved;
    // Requests kTexReservedChars+1 characters and keeps only the first kTexReservedChars.
    GetTeXSystemCharacter(ctx_.settingsFile, reserved, kTexReservedChars + 1);
    inTextLatex_.reserved = reserved.substr(0, kTexReservedChars);
  }
  int useParenthesis = 0;
  // Without a settings file, numberMode and useParenthesis stay 0 and brackets remain.
  const int numberMode = ctx_.settingsFile.empty() ? 0 : GetClipboardOptions(ctx_.settingsFile, useParenthesis);
  if (numberMode <= 2 && useParenthesis) {
    open_ = u'{';
    close_ = u'}';
  }
  // The list marker: the first occurrence, in LaTeX the last.
  std::u16string_view marker = tags_.Get(kTagListMarker);
  reader_.Reset();
  int64_t end = 0;
  markerPos_ = FindListInsertionMarker(reader_, marker, end);
  markerEnd_ = end;
  if (latex) {
    // Each search continues after the previous match, so the last occurrence wins. A missing
    // marker only shows a message, and the list then goes after the paper.
    for (int64_t more; markerPos_ >= 0 && (more = FindListInsertionMarker(reader_, marker, end)) >= 0;) {
      markerPos_ = more;
      markerEnd_ = end;
    }
    if (markerPos_ < 0) ShowMessage(ctx_.owner, kMsgLatexListPlaceUnknown, kMsgKindOk, 0);
  }

  // Counting, then collecting.
  int counted = ParsePaper(0);
  if (counted < 0) {
    if (counted == kParseNotText) ShowMessage(ctx_.owner, kMsgNotTextFile, kMsgKindOk, 0);
    return -1;
  }
  if (counted == 0) {
    ShowMessage(ctx_.owner, kMsgNoCitationNumbers, kMsgKindOk, 0);
    return -1;
  }
  // The count from pass 0 bounds the collecting pass.
  tables_.limit = counted;
  if (ctx_.waitCursor) ctx_.waitCursor(true);
  int collected = 0;
  // Only the collecting pass is guarded against allocation failure; that path also turns the wait
  // cursor off.
  try {
    collected = ParsePaper(1);
  } catch (const std::bad_alloc&) {
    if (ctx_.waitCursor) ctx_.waitCursor(false);
    ShowMessage(ctx_.owner, kMsgOutOfMemory, kMsgKindOk, 0);
    return -1;
  }
  if (ctx_.waitCursor) ctx_.waitCursor(false);
  if (collected < 0) {
    if (collected == kParseNotText) ShowMessage(ctx_.owner, kMsgNotTextFile, kMsgKindOk, 0);
    return -1;
  }

  // Numbering.
  SortState& sort = *ctx_.sortState;
  // Sorts record ids over the range 1..tables_.records, reading records of other slots through
  // linked_.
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
  // Excludes the terminator entry.
  const int entries = static_cast<int>(tables_.entries.size()) - 1;

  if (ctx_.log != nullptr && WriteCitationLogHeader(*ctx_.log, files_.paperPath, files_.processed->path, linked_) < 0) {
    ShowMessage(ctx_.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  if (ctx_.waitCursor) ctx_.waitCursor(true);
  const int written = WriteCitedPaper();
  if (ctx_.waitCursor) ctx_.waitCursor(false);
  if (written < 0) {
    // The write-failed message is shown only when the processed file reports a failure; other
    // failures have already shown their own message or none.
    if (files_.processed->failed) ShowMessage(ctx_.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  // Set only after the paper was written; the run reports it later.
  files_.badCitations = tables_.errors > 0;

  // When the marker was absent or never reached and records exist, the list goes to the list file
  // or to the end of the processed paper.
  if (tables_.records > 0 && !listWritten_) {
    CitationOutputFile& target = files_.separate ? *files_.list : *files_.processed;
    if (WriteList(target) < 0) return -1;
    listWritten_ = true;
  }
  files_.listDone = listWritten_;
  if (ctx_.log != nullptr && ctx_.log->file != nullptr && FlushEncodedText(*ctx_.log->file) < 0) {
    ShowMessage(ctx_.owner, kMsgTextWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  return entries;
}

}  // namespace

int RunPlainTextCitationPass(TextPassContext& context, TextPassFiles& files) {
  Pass pass(context, files);
  return pass.Run();
}

}  // namespace qib
