// The untagged and CSV reader: the newline layout with its date rule and the
// record-transfer text, and the one-record-per-line layouts.
#include "import/untaggedreader.h"

#include "storage/dupkey.h"
#include "storage/fields.h"
#include "core/messages.h"
#include "storage/recordbuffer.h"
#include "import/importrun.h"
#include "import/sourcetext.h"
#include "platform/clipboard.h"

namespace qib {

namespace {

constexpr int kJournalRoom = 256, kPartRoom = 80, kGroupTextRoom = 80;
constexpr size_t kCsvRoom = 32767;  // characters of a converted CSV line

bool IsShortDate(std::u16string_view line) {
  if (line.size() != 8) return false;
  for (int i = 0; i < 8; ++i) {
    bool slash = (i == 2 || i == 5);
    if (slash ? line[i] != u'/' : (line[i] < u'0' || line[i] > u'9')) return false;
  }
  return true;
}

std::u16string_view WithoutLeadingBlanks(std::u16string_view text) {
  size_t b = 0;
  while (b < text.size() && text[b] == u' ') ++b;
  return text.substr(b);
}

void ResetParts(UntaggedReaderState& s) {
  s.journal.clear();
  s.volume.clear();
  s.issue.clear();
  s.page.clear();
  s.partsGiven = false;
  s.letter = 0;
}

// A Source part letter (J, V, I, P) into its buffer.
void StorePart(ImportRun& run, char16_t letter, std::u16string_view text) {
  UntaggedReaderState& s = run.untagged;
  const int option = run.method.sourceOption;
  switch (letter) {
    case u'J':
      s.journal.assign(text.substr(0, kJournalRoom - 1));
      s.partsGiven = true;
      break;
    case u'V':
      GetVolumeWithoutIssue(text, s.volume, option);
      s.partsGiven = true;
      break;
    case u'I': s.issue.assign(text.substr(0, kPartRoom - 1)); break;
    case u'P': {
      std::u16string in(text.substr(0, kPartRoom - 1));
      ExpandPageRange(in, s.page, 0, option);
      s.partsGiven = true;
      break;
    }
    default: break;
  }
}

void FinishSource(ImportRun& run) {
  UntaggedReaderState& s = run.untagged;
  if (!s.partsGiven) return;
  SetRecordField(*run.record, AssembleSourceText(s.journal, s.volume, s.issue, s.page), kFieldSource);
}

// One item of the order, its letter upper-cased; '\0' past the end.
char16_t OrderLetter(const ImportRun& run, size_t k) {
  if (k >= run.readerOrder.size()) return 0;
  char16_t c = run.readerOrder[k];
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

// Stores a whole-field piece (not D's form test, not G's).
void StoreField(ImportRun& run, char16_t letter, std::u16string_view text) {
  int item = FindUntaggedItem(letter);
  if (item < 0) return;
  const UntaggedItem& it = UntaggedItemTable[item];
  if (it.kind == kUntaggedItemSourcePart) StorePart(run, letter, text);
  else if (it.kind == kUntaggedItemField) SetRecordField(*run.record, text, it.field);
}

int RecordResult(const ImportRun& run) { return run.storing ? kReadRecord : kReadEnd; }

}  // namespace

int ConvertCsvLine(std::u16string_view line, std::u16string& out, size_t room, bool literalBackslashes) {
  out.clear();
  enum { kOutside, kUnquoted, kQuoted } state = kOutside;
  auto put = [&](std::u16string_view s) {
    if (out.size() + s.size() <= room) out += s;
  };
  // A character of a field: a tab as the escape "\t", and with literal
  // backslashes a backslash as "\\", so that unescaping the piece gives back
  // exactly what the line held.
  auto putFieldChar = [&](size_t i) {
    if (line[i] == u'\t') put(u"\\t");
    else if (literalBackslashes && line[i] == u'\\') put(u"\\\\");
    else put(std::u16string_view(&line[i], 1));
  };
  for (size_t i = 0; i < line.size(); ++i) {
    char16_t c = line[i];
    switch (state) {
      case kOutside:
        if (c == u'"') state = kQuoted;
        else if (c == u',') put(u" \t");
        else {
          state = kUnquoted;
          putFieldChar(i);
        }
        break;
      case kUnquoted:
        if (c == u',') {
          put(u"\t");
          state = kOutside;
        } else {
          putFieldChar(i);
        }
        break;
      case kQuoted:
        if (c == u'"') {
          if (i + 1 < line.size() && line[i + 1] == u'"') {
            put(u"\"");
            ++i;
          } else if (i + 1 < line.size()) {
            put(u"\t");
            ++i;  // the character after the closing quote, normally the comma
            state = kOutside;
          } else {
            state = kOutside;
          }
        } else {
          putFieldChar(i);
        }
        break;
    }
  }
  return static_cast<int>(out.size());
}

std::u16string UnescapeFieldText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c != u'\\') {
      out.push_back(c);
      continue;
    }
    if (i + 1 >= text.size()) break;  // a lone final backslash is dropped
    char16_t next = text[++i];
    if (next == u't') out.push_back(u'\t');
    else if (next == u'n') out += u"\r\n";
    else if (next == u'\\') out.push_back(u'\\');
    else {
      out.push_back(u'\\');
      out.push_back(next);
    }
  }
  return out;
}

void ParseDelimitedRecord(ImportRun& run, std::u16string_view line, int kind, bool unescape) {
  const char16_t separator = kind == kUntaggedBar ? u'|' : u'\t';
  size_t k = 0, start = 0;
  for (;;) {
    size_t end = line.find(separator, start);
    std::u16string_view piece = line.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos
                                                                                    : end - start);
    char16_t letter = OrderLetter(run, k++);
    if (letter == 0) break;
    std::u16string text = unescape ? UnescapeFieldText(piece) : std::u16string(piece);
    if (letter == u'G') {
      if (text.size() == 2 && (text[0] == u'E' || text[0] == u'K')) SetGroupFromCodeText(*run.record, text);
    } else if (letter != u'?') {
      StoreField(run, letter, text);
    }
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  FinishSource(run);
}

int ParseUntaggedRecord(ImportRun& run) {
  UntaggedReaderState& s = run.untagged;
  if (run.db) run.db->list.stampNewRecords = 0;
  ResetParts(s);
  BeginImportRecord(run);
  const int kind = run.readerSeparator;
  const int escapes = (kind == kUntaggedTab || kind == kUntaggedCsv) ? kEscapesKeepAll : kEscapesDecoded;
  // Escapes are this program's own, written only into ANSI and UTF-16 files and
  // transfer texts; a UTF-8 file's byte reader decodes none, and its fields keep
  // every backslash ("C:\new\data" stays one line).
  const bool decodeEscapes = !(run.source.kind == kSourceFile && run.source.encoding.code == kTextEncodingUtf8);
  bool nonDateSeen = false;  // a field other than the Date, or a Source part
  std::u16string line, converted;
  int n;
  while ((n = ReadImportLine(run.source, line, escapes)) >= 0) {
    const bool firstLine = run.lineCount == 0;
    ++run.lineCount;
    if (firstLine && line.starts_with(kTransferFileTag)) continue;
    if (kind == kUntaggedCsv || kind == kUntaggedTab || kind == kUntaggedBar) {
      if (line.empty()) continue;
      if (kind == kUntaggedCsv) {
        // The converter's own escapes are undone in every encoding; a UTF-8
        // file's backslashes go through it doubled and come back as they stand.
        ConvertCsvLine(line, converted, kCsvRoom, !decodeEscapes);
        ParseDelimitedRecord(run, converted, kUntaggedTab, true);
      } else {
        ParseDelimitedRecord(run, line, kind, kind == kUntaggedTab && decodeEscapes);
      }
      return RecordResult(run);
    }
    if (line.empty()) {
      if (!nonDateSeen) continue;
      // An empty line ends the record (also one of Source parts alone).
      FinishSource(run);
      return RecordResult(run);
    }
    char16_t letter = OrderLetter(run, s.letter++);
    if (letter == 0) {
      ShowMessage(run.owner, kMsgNotUntagged, kMsgKindOk, 0);
      return -1;
    }
    std::u16string_view text = line;
    if (letter == u'D') {
      if (IsShortDate(text)) {
        SetRecordField(*run.record, text, kFieldDate);
        continue;
      }
      // No date: the record gets today's date when stored, and the line is its Authors.
      if (run.db) run.db->list.stampNewRecords = 1;
      if (OrderLetter(run, s.letter) != u'A') {
        ShowMessage(run.owner, kMsgBadDateForm, kMsgKindOk, 0);
        return -1;
      }
      letter = OrderLetter(run, s.letter++);
    }
    nonDateSeen = true;
    if (letter == u'?') continue;
    text = WithoutLeadingBlanks(text);
    if (letter == u'G') {
      if (!text.empty() && (text[0] == u'E' || text[0] == u'K')) {
        SetGroupFromCodeText(*run.record, text.substr(0, kGroupTextRoom - 1));
        if (text.ends_with(kDeletedMark)) run.deleteMark = 1;
      }
      continue;
    }
    StoreField(run, letter, text);
  }
  if (n == kImportLineNotText) {
    ShowMessage(run.owner, kMsgNotTextFile, kMsgKindOk, 0);
    return -1;
  }
  if (kind == kUntaggedNewline && nonDateSeen && run.storing) {
    FinishSource(run);
    return kReadRecord | kReadEnd;
  }
  return kReadEnd;
}

}  // namespace qib
