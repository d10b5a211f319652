// The output fonts of RTF chosen from a document's font table: the table walk,
// the entry classes and names, and command 68.
#include "citation/rtffonts.h"

#include <algorithm>
#include <set>

#include "core/fileutil.h"
#include "core/messages.h"
#include "format/rtfwriter.h"
#include "settings/folders.h"
#include "settings/settings.h"
#include "storage/blockfile.h"
#include "platform/codepage.h"
#include "platform/collate.h"
#include "platform/file.h"

namespace qib {

namespace {

constexpr std::string_view kFontTableTag = "{\\fonttbl";

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The table index of a class (Latin 0, multibyte 1, Greek 2), -1 for none.
int TableOf(int cls) {
  switch (cls) {
    case kRtfFontLatin: return 0;
    case kRtfFontMultibyte: return 1;
    case kRtfFontGreek: return 2;
    default: return -1;
  }
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The offset after the group opening at `at` (its closing brace included), or
// the text's end when it is not closed.
std::size_t SkipRtfGroup(std::string_view text, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// A control word at `at` ("\" and letters): its letters and its parameter (-1
// for none); returns the offset after it and its delimiting blank.
std::size_t ReadRtfControlWord(std::string_view text, std::size_t at, std::string_view& letters, long& parameter) {
  std::size_t i = at + 1;
  while (i < text.size() && IsAsciiLetter(text[i])) ++i;
  letters = text.substr(at + 1, i - at - 1);
  parameter = -1;
  const bool negative = i < text.size() && text[i] == '-';
  std::size_t digits = negative ? i + 1 : i;
  if (digits < text.size() && IsAsciiDigit(text[digits])) {
    parameter = 0;
    for (i = digits; i < text.size() && IsAsciiDigit(text[i]); ++i) {
      if (parameter < 100000000) parameter = parameter * 10 + (text[i] - '0');
    }
    if (negative) parameter = -1;  // no font number or charset is negative
  }
  if (i < text.size() && text[i] == ' ') ++i;
  return i;
}

std::size_t SkipRtfControlWord(std::string_view text, std::size_t at) {
  std::string_view letters;
  long parameter = 0;
  return ReadRtfControlWord(text, at, letters, parameter);
}

// The parameter of the first control word `word` at the entry's own level
// (outside its nested groups), -1 when it has none.
long EntryParameter(std::string_view entry, std::string_view word) {
  std::size_t i = !entry.empty() && entry[0] == '{' ? 1 : 0;
  while (i < entry.size() && entry[i] != '}') {
    if (entry[i] == '{') {
      i = SkipRtfGroup(entry, i);
    } else if (entry[i] == '\\' && i + 1 < entry.size() && IsAsciiLetter(entry[i + 1])) {
      std::string_view letters;
      long parameter = 0;
      i = ReadRtfControlWord(entry, i, letters, parameter);
      if (letters == word && parameter >= 0) return parameter;
    } else {
      i += entry[i] == '\\' ? 2 : 1;
    }
  }
  return -1;
}

// The entry under the font number `number`: "{\f" and the number at its head,
// its own first number word dropped. Empty for a text that is no group.
std::string RenumberedEntry(std::string_view entry, long number) {
  if (entry.empty() || entry[0] != '{') return {};
  std::string rest;
  bool dropped = false;
  std::size_t i = 1;
  while (i < entry.size()) {
    if (entry[i] == '{') {
      const std::size_t after = SkipRtfGroup(entry, i);
      rest.append(entry.substr(i, after - i));
      i = after;
    } else if (!dropped && entry[i] == '\\' && i + 1 < entry.size() && IsAsciiLetter(entry[i + 1])) {
      std::string_view letters;
      long parameter = 0;
      const std::size_t after = ReadRtfControlWord(entry, i, letters, parameter);
      if (letters == "f" && parameter >= 0) dropped = true;
      else rest.append(entry.substr(i, after - i));
      i = after;
    } else {
      const std::size_t length = entry[i] == '\\' && i + 1 < entry.size() ? 2 : 1;
      rest.append(entry.substr(i, length));
      i += length;
    }
  }
  std::string out = "{\\f" + std::to_string(number);
  // The number word needs its delimiter when text follows it.
  if (!rest.empty() && rest[0] != '\\' && rest[0] != '{' && rest[0] != ';' && rest[0] != '}') out.push_back(' ');
  return out + rest;
}

void TrimBlanks(std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}

}  // namespace

std::size_t FindRtfFontTable(std::string_view bytes) {
  const std::size_t at = bytes.find(kFontTableTag);
  return at == std::string_view::npos ? std::string_view::npos : at + kFontTableTag.size();
}

void DecodeRtfFontName(std::string& name, std::size_t room) {
  std::string out;
  for (std::size_t i = 0; i < name.size() && out.size() + 1 < room; ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == '\'' &&
        HexDigit(static_cast<unsigned char>(name[i + 2])) >= 0 &&
        HexDigit(static_cast<unsigned char>(name[i + 3])) >= 0) {
      out.push_back(static_cast<char>(HexDigit(static_cast<unsigned char>(name[i + 2])) * 16 +
                                      HexDigit(static_cast<unsigned char>(name[i + 3]))));
      i += 3;
      continue;
    }
    out.push_back(name[i]);
  }
  name = std::move(out);
}

int ClassifyRtfFontEntry(std::string_view entry, std::string_view japaneseCharset, std::string& name) {
  name.clear();
  int cls = kRtfFontNone;
  if (entry.find("\\fcharset0") != std::string_view::npos) cls = kRtfFontLatin;
  else if (!japaneseCharset.empty() && entry.find(japaneseCharset) != std::string_view::npos) cls = kRtfFontMultibyte;
  else if (entry.find("\\fcharset161") != std::string_view::npos) cls = kRtfFontGreek;
  // The name is the entry's own text: its control words (with their parameters
  // and delimiting blanks) and its nested groups are left out wherever they
  // stand, so "\fbidi \froman\fprq1{\*\panose ...}" before a name adds nothing.
  std::size_t i = !entry.empty() && entry[0] == '{' ? 1 : 0;
  while (i < entry.size() && entry[i] != ';' && entry[i] != '}') {
    const char c = entry[i];
    if (c == '{') {
      i = SkipRtfGroup(entry, i);
      continue;
    }
    if (c == '\\' && i + 1 < entry.size()) {
      const char next = entry[i + 1];
      if (IsAsciiLetter(next)) {
        i = SkipRtfControlWord(entry, i);
      } else if (next == '\'') {
        name.append(entry.substr(i, 4));  // "\'hh": name bytes, decoded below
        i += 4;
      } else {
        if (next == '\\' || next == '{' || next == '}') name.push_back(next);
        i += 2;
      }
      continue;
    }
    name.push_back(c);
    ++i;
  }
  DecodeRtfFontName(name, kRtfFontNameRoom);
  TrimBlanks(name);
  return name.empty() ? kRtfFontNone : cls;
}

int RtfFontTableCursor::NextRtfFontEntry(std::string& name, std::string& entry) {
  name.clear();
  entry.clear();
  // The next group at the table's top level.
  for (;;) {
    if (position_ >= bytes_.size() || bytes_[position_] == '\0') return kRtfFontEnd;
    const char c = bytes_[position_];
    if (c == '}') return kRtfFontEnd;  // the table's own end: nothing open
    if (c == '{') break;
    if (c == '\\' && position_ + 1 < bytes_.size()) ++position_;  // an escaped brace is no group
    ++position_;
  }
  // The whole group, without CR and LF.
  std::string text;
  int depth = 0;
  bool tooLong = false;
  for (; position_ < bytes_.size(); ++position_) {
    const char c = bytes_[position_];
    if (c == '\0') return kRtfFontEnd;
    if (c == '\r' || c == '\n') continue;
    if (c == '\\' && position_ + 1 < bytes_.size() &&
        (bytes_[position_ + 1] == '{' || bytes_[position_ + 1] == '}' || bytes_[position_ + 1] == '\\')) {
      if (text.size() + 2 <= kRtfFontEntryMax) text.append(bytes_.substr(position_, 2));
      else tooLong = true;
      ++position_;
      continue;
    }
    if (text.size() < kRtfFontEntryMax) text.push_back(c);
    else tooLong = true;
    if (c == '{') ++depth;
    else if (c == '}' && --depth == 0) {
      ++position_;
      break;
    }
  }
  if (depth != 0) return kRtfFontEnd;
  if (tooLong) return kRtfFontNone;  // passed over; the table reads on
  // The entry kept for output: depth 1 only, a blank after a nested group's end
  // unless ";" follows.
  depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '{' || text[i + 1] == '}' || text[i + 1] == '\\')) {
      if (depth == 1) entry.append(text, i, 2);
      ++i;
      continue;
    }
    if (c == '{') {
      if (++depth == 1) entry.push_back(c);
      continue;
    }
    if (c == '}') {
      if (depth-- == 1) {
        entry.push_back(c);
      } else if (depth == 1 && i + 1 < text.size() && text[i + 1] != ';' && !entry.empty() && entry.back() != ' ') {
        entry.push_back(' ');
      }
      continue;
    }
    if (depth == 1) entry.push_back(c);
  }
  const int cls = ClassifyRtfFontEntry(entry, japanese_, name);
  if (!name.empty() && name[0] == '@') return kRtfFontNone;
  return cls;
}

std::size_t RtfFontTableCursor::TableEnd() const {
  return position_ < bytes_.size() && bytes_[position_] == '}' ? position_ : std::string_view::npos;
}

std::size_t DefineOutputFonts(std::string_view document, RtfWriterState& fonts, std::string& added) {
  added.clear();
  const std::size_t start = FindRtfFontTable(document);
  if (start == std::string_view::npos) return std::string_view::npos;
  struct TableFont {
    long number;
    long charset;
    std::u16string name;
  };
  std::vector<TableFont> table;
  RtfFontTableCursor cursor(document, start, {});
  std::string name, entry;
  while (cursor.NextRtfFontEntry(name, entry) != kRtfFontEnd) {
    const long number = RtfEntryFontNumber(entry);
    if (number >= 0 && !name.empty()) table.push_back({number, EntryParameter(entry, "fcharset"), DecodeAnsi(name)});
  }
  const std::size_t end = cursor.TableEnd();
  if (end == std::string_view::npos) return end;
  // Every number the table gives, in groups or not.
  std::set<long> used;
  for (std::size_t i = start; i < end; ++i) {
    if (document[i] != '\\' || i + 1 >= end) continue;
    if (!IsAsciiLetter(document[i + 1])) {
      ++i;
      continue;
    }
    std::string_view letters;
    long parameter = 0;
    const std::size_t after = ReadRtfControlWord(document.substr(0, end), i, letters, parameter);
    if (letters == "f" && parameter >= 0) used.insert(parameter);
    i = after - 1;
  }
  auto define = [&](std::string& own) {
    const long number = RtfEntryFontNumber(own);
    const long charset = EntryParameter(own, "fcharset");
    std::string ownName;
    ClassifyRtfFontEntry(own, {}, ownName);
    const std::u16string wanted = DecodeAnsi(ownName);
    const TableFont* found = nullptr;
    for (const TableFont& f : table) {
      if (charset < 0 || f.charset != charset || wanted.empty() || !EqualTextNoCase(f.name, wanted)) continue;
      if (found == nullptr || f.number == number) found = &f;
    }
    long chosen = 0;
    if (found != nullptr) {
      chosen = found->number;
    } else {
      while (used.count(chosen) != 0) ++chosen;
      const std::string defined = RenumberedEntry(own, chosen);
      if (defined.empty()) return;  // no group: nothing to define it by
      used.insert(chosen);
      added += defined;
    }
    own = RenumberedEntry(own, chosen);
  };
  define(fonts.latinEntry);
  define(fonts.multibyteEntry);
  if (fonts.greekDeclared) define(fonts.greekEntry);
  BuildRtfFontPrefixes(fonts, 1, {});
  return end;
}

std::string JapaneseCharsetText(std::u16string_view settingsFile) {
  std::string text = "\\";
  if (settingsFile.empty() || GetDoubleByteFont(settingsFile, text, kDoubleByteFontRoom) == 0) {
    return kJapaneseCharsetDefault;
  }
  return text;
}

int ReadRtfFontTables(WindowHandle owner, std::string_view document, const RtfWriterState& fonts,
                      std::u16string_view settingsFile, RtfFontTables& tables, RtfFontChoices& choices) {
  for (auto& t : tables.tables) t.clear();
  const std::string japanese = JapaneseCharsetText(settingsFile);
  const std::size_t start = FindRtfFontTable(document);
  if (start == std::string_view::npos) {
    ShowMessage(owner, kMsgNotRichText, kMsgKindOk, 0);
    return -1;
  }
  RtfFontTableCursor cursor(document, start, japanese);
  std::string name, entry;
  for (int cls; (cls = cursor.NextRtfFontEntry(name, entry)) != kRtfFontEnd;) {
    const int t = TableOf(cls);
    // An entry without its own font number could not be switched to.
    if (t < 0 || RtfEntryFontNumber(entry) < 0) continue;
    auto& table = tables.tables[static_cast<std::size_t>(t)];
    if (static_cast<int>(table.size()) < kRtfFontsFromDocument) table.push_back({name, entry});
  }
  // A class the document lacks offers the font set now.
  const std::string* current[3] = {&fonts.latinEntry, &fonts.multibyteEntry, &fonts.greekEntry};
  for (std::size_t t = 0; t < 3; ++t) {
    auto& table = tables.tables[t];
    if (table.empty()) {
      RtfFontEntry own;
      own.entry = *current[t];
      ClassifyRtfFontEntry(own.entry, japanese, own.name);
      table.push_back(std::move(own));
    }
    int& chosen = choices.chosen[t];
    if (chosen < 0 || chosen >= static_cast<int>(table.size())) chosen = 0;
  }
  return 0;
}

int ChooseOutputFonts(WindowHandle owner, const OutputFontDialogHook& dialog, const RtfFontTables& tables,
                      RtfFontChoices& choices, RtfWriterState& fonts) {
  OutputFontDialogData data;
  for (std::size_t t = 0; t < 3; ++t) {
    for (const RtfFontEntry& e : tables.tables[t]) data.names[t].push_back(DecodeAnsi(e.name));
    data.chosen[t] = choices.chosen[t];
  }
  data.size = fonts.fontHeight;
  if (!dialog || dialog(owner, data) != 1) return 0;
  std::string* targets[3] = {&fonts.latinEntry, &fonts.multibyteEntry, &fonts.greekEntry};
  const std::size_t limits[3] = {kRtfLatinEntryMax, kRtfMultibyteEntryMax, kRtfGreekEntryMax};
  for (std::size_t t = 0; t < 3; ++t) {
    const auto& table = tables.tables[t];
    int chosen = data.chosen[t];
    if (chosen < 0 || chosen >= static_cast<int>(table.size())) chosen = 0;
    choices.chosen[t] = chosen;
    *targets[t] = table[static_cast<std::size_t>(chosen)].entry.substr(0, limits[t]);
  }
  if (data.size >= kRtfFontSizeMin && data.size <= kRtfFontSizeMax) fonts.fontHeight = data.size;
  return 1;
}

int SaveOutputFonts(std::u16string_view settingsFile, RtfWriterState& fonts) {
  BuildRtfFontPrefixes(fonts, 1, settingsFile);
  RichTextFonts saved;
  saved.character = fonts.latinEntry;
  saved.multibyteCharacter = fonts.multibyteEntry;
  saved.greekCharacter = fonts.greekEntry;
  return SaveRichTextFonts(settingsFile, saved, fonts.fontHeight);
}

int SetOutputFontFromRtf(WindowHandle owner, FolderState& folders, const OutputFontDialogHook& dialog,
                         RtfFontChoices& choices, RtfWriterState& fonts) {
  BlockFile chosen;
  if (ChooseTextFile(folders, owner, chosen, kChooseRtfFontFileTitle, nullptr, 0, kTextFilePaper,
                     kEncodingBoxDisabled, 2) != 1) {
    return -1;
  }
  std::u16string extension;
  SplitPath(chosen.path, nullptr, nullptr, nullptr, &extension);
  if (!EqualTextNoCase(extension, u".rtf")) {
    ShowMessage(owner, kMsgNotRichText, kMsgKindOk, 0);
    return -1;
  }
  std::string document;
  if (ReadWholeFile(chosen.path, document) != kFileOk || document.empty()) {
    ShowMessage(owner, kMsgCannotOpenFile, kMsgKindOk, 0);
    return -1;
  }
  // The fonts as stored now are what a class the document lacks offers.
  BuildRtfFontPrefixes(fonts, 0, folders.settingsFile);
  RtfFontTables tables;
  if (ReadRtfFontTables(owner, document, fonts, folders.settingsFile, tables, choices) < 0) return -1;
  RtfWriterState picked = fonts;
  if (ChooseOutputFonts(owner, dialog, tables, choices, picked) != 1) return -1;
  if (SaveOutputFonts(folders.settingsFile, picked) < 0) {
    ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  fonts = picked;
  return 0;
}

}  // namespace qib
