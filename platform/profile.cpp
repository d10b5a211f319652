// The private-profile store: parsing of ini text in CP932 or UTF-16LE, its read
// rules, and line-preserving writes under a folder lock with an atomic
// replace. Lines are kept as their raw bytes so untouched ones survive exactly.
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <unicode/uchar.h>

#include <cerrno>

#include "platform/codepage.h"
#include "platform/file.h"

namespace qib {
namespace {

// kAnsi is CP932, converted through DecodeAnsi and EncodeAnsi.
enum class Encoding { kAnsi, kUtf16 };

// One line of the file: its bytes without the line end, and the line end itself
// ("" for a last line without one).
struct RawLine {
  std::string body;
  std::string eol;
};

// The kUtf16 default is what a new file gets; SplitFile sets the encoding of a file that was read.
struct IniFile {
  Encoding encoding = Encoding::kUtf16;
  std::string bom;  // FF FE for UTF-16LE, empty for CP932
  std::vector<RawLine> lines;
};

// What a line is, after decoding.
struct LineInfo {
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::u16string name;   // section or key name, trimmed
  std::u16string value;  // key value, trimmed and unquoted
};

// 0x1A is trimmed like the other blanks, from names and values alike.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x1A; }

std::u16string_view TrimLeft(std::u16string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return s.substr(b);
}

std::u16string_view TrimRight(std::u16string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return s.substr(0, e);
}

std::u16string_view Trim(std::u16string_view s) { return TrimRight(TrimLeft(s)); }

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

// One pair of the same quote around the whole value is removed on reading.
std::u16string_view Unquote(std::u16string_view v) {
  // Only when both ends hold the same quote: 'a' gives a, while "a' and a lone " stay as they are.
  if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

// ASCII is folded by hand; a surrogate half is returned unchanged because it cannot be folded
// alone, and a fold that leaves the 16-bit range keeps the original unit, so characters outside
// that range match only exactly.
char16_t FoldUnit(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
  return f <= 0xFFFF ? static_cast<char16_t>(f) : c;
}

// Names of different lengths never match, even when their folded forms would.
bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldUnit(a[i]) != FoldUnit(b[i])) return false;
  }
  return true;
}

// Code units are built low byte first; an odd trailing byte is ignored.
std::u16string DecodeLine(Encoding enc, const std::string& body) {
  if (enc == Encoding::kAnsi) return DecodeAnsi(body);
  std::u16string out;
  out.reserve(body.size() / 2);
  for (size_t i = 0; i + 1 < body.size(); i += 2) {
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(body[i]) |
                                        (static_cast<unsigned char>(body[i + 1]) << 8)));
  }
  return out;
}

std::string EncodeLine(Encoding enc, std::u16string_view text) {
  if (enc == Encoding::kAnsi) return EncodeAnsi(text);
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// An added line end is two bytes in CP932 and four in UTF-16LE.
std::string LineEnd(Encoding enc) { return EncodeLine(enc, u"\r\n"); }

// Splits the bytes into lines at LF, CR LF and a lone CR. In CP932 the bytes 0D
// and 0A never occur inside a character, so the split is safe on raw bytes.
IniFile SplitFile(const std::string& bytes) {
  IniFile file;
  size_t pos = 0;
  // unit is the size of a code unit in bytes: 1 for CP932 and 2 after the FF FE mark, which is
  // kept in bom so that JoinFile writes it back.
  size_t unit = 1;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    file.encoding = Encoding::kUtf16;
    file.bom = bytes.substr(0, 2);
    pos = 2;
    unit = 2;
  } else {
    file.encoding = Encoding::kAnsi;
  }
  size_t end = bytes.size();
  if (unit == 2 && (end - pos) % 2 != 0) --end;  // a dangling odd byte holds no text
  // In UTF-16 only a whole unit equal to CR or LF splits a line, so the bytes 0D and 0A inside
  // other characters do not.
  auto at = [&](size_t i) -> unsigned {
    if (unit == 1) return static_cast<unsigned char>(bytes[i]);
    return static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
  };
  size_t start = pos;
  while (pos < end) {
    unsigned c = at(pos);
    if (c == '\n' || c == '\r') {
      RawLine line;
      line.body = bytes.substr(start, pos - start);
      size_t eolEnd = pos + unit;
      // CR followed by LF is one line end; the raw end bytes are kept, so untouched lines keep
      // their own line end.
      if (c == '\r' && eolEnd < end && at(eolEnd) == '\n') eolEnd += unit;
      line.eol = bytes.substr(pos, eolEnd - pos);
      file.lines.push_back(std::move(line));
      pos = eolEnd;
      start = pos;
    } else {
      pos += unit;
    }
  }
  // Trailing text without a line end becomes a last line with an empty eol; an empty file gives no
  // lines.
  if (start < end) file.lines.push_back(RawLine{bytes.substr(start, end - start), std::string()});
  return file;
}

// A section name runs to the first ']' (or to the end of the line when there is none), and text
// after ']' is ignored. A key needs '=' and a non-empty name; the value is trimmed and then
// unquoted, so "  Size = '10 ' " gives Size and "10 " with its inner blank.
LineInfo ClassifyLine(std::u16string_view text) {
  LineInfo info;
  std::u16string_view t = TrimLeft(text);
  if (t.empty() || t[0] == u';') return info;
  if (t[0] == u'[') {
    size_t close = t.find(u']');
    std::u16string_view inner = close == std::u16string_view::npos ? t.substr(1) : t.substr(1, close - 1);
    info.kind = LineInfo::kSection;
    info.name = std::u16string(Trim(inner));
    return info;
  }
  size_t eq = t.find(u'=');
  if (eq == std::u16string_view::npos) return info;
  std::u16string_view name = TrimRight(t.substr(0, eq));
  if (name.empty()) return info;
  info.kind = LineInfo::kKey;
  info.name = std::u16string(name);
  info.value = std::u16string(Unquote(Trim(t.substr(eq + 1))));
  return info;
}

bool HasLineBreak(std::u16string_view s) {
  return s.find(u'\r') != std::u16string_view::npos || s.find(u'\n') != std::u16string_view::npos;
}

// The text stored for a value: quoted once more when reading would change it.
std::u16string StoredValue(std::u16string_view value) {
  // Quoting is needed when reading would trim an edge blank or strip a matching pair: ' a' is
  // stored as "\" a\"" and 'x' in quotes as "\"'x'\""; a lone quote is left bare, since Unquote
  // needs two units.
  bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                                  (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()));
  if (!quote) return std::u16string(value);
  std::u16string out;
  out.reserve(value.size() + 2);
  out.push_back(u'"');
  out.append(value);
  out.push_back(u'"');
  return out;
}

// Sets one key in the parsed file.
void ApplyChange(IniFile& file, std::u16string_view section, std::u16string_view key,
                 std::u16string_view value) {
  // The new line is key=value with no blanks around '=', encoded in the file's own encoding.
  std::u16string lineText(key);
  lineText.push_back(u'=');
  lineText += StoredValue(value);
  std::string newBody = EncodeLine(file.encoding, lineText);
  std::string crlf = LineEnd(file.encoding);

  size_t n = file.lines.size();
  // Only the first header matching without case is used; a key that exists only in a later
  // duplicate section is added to the first one, where the reader also finds it first.
  size_t sectionLine = n;
  for (size_t i = 0; i < n; ++i) {
    LineInfo info = ClassifyLine(DecodeLine(file.encoding, file.lines[i].body));
    if (info.kind == LineInfo::kSection && NamesEqual(info.name, section)) {
      sectionLine = i;
      break;
    }
  }
  if (sectionLine == n) {
    // A last line without a line end gets CR LF first, otherwise the new header would join it.
    if (n > 0 && file.lines.back().eol.empty()) file.lines.back().eol = crlf;
    std::u16string header = u"[";
    header += section;
    header += u"]";
    file.lines.push_back(RawLine{EncodeLine(file.encoding, header), crlf});
    file.lines.push_back(RawLine{std::move(newBody), crlf});
    return;
  }
  // lastFilled follows the last non-blank line of the section, comments included, so the new key
  // goes before the blank lines that separate it from the next section: with [A], x=1, a blank
  // line and [B], the key lands right after x=1.
  size_t lastFilled = sectionLine;
  for (size_t i = sectionLine + 1; i < n; ++i) {
    std::u16string text = DecodeLine(file.encoding, file.lines[i].body);
    LineInfo info = ClassifyLine(text);
    if (info.kind == LineInfo::kSection) break;
    // Only the first matching key is replaced; the line keeps its line end, and any later
    // duplicates stay.
    if (info.kind == LineInfo::kKey && NamesEqual(info.name, key)) {
      file.lines[i].body = std::move(newBody);
      return;
    }
    if (!Trim(text).empty()) lastFilled = i;
  }
  // When the section ends the file and its last filled line has no line end, it gets CR LF before
  // the insert.
  if (file.lines[lastFilled].eol.empty()) file.lines[lastFilled].eol = crlf;
  file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(lastFilled + 1),
                    RawLine{std::move(newBody), crlf});
}

// Untouched lines come back byte for byte, after the byte-order mark.
std::string JoinFile(const IniFile& file) {
  std::string out = file.bom;
  for (const auto& line : file.lines) {
    out += line.body;
    out += line.eol;
  }
  return out;
}

// An exclusive advisory lock on the folder that holds the file. The folder is
// locked rather than the file because every write replaces the file by rename:
// a lock on the old file would not stop a second writer that reads the new one.
class FolderLock {
 public:
  // The folder is everything before the last '/', "." for a bare name and "/" for a file at the
  // root. If the path cannot be converted, opened or locked, fd_ stays -1 and the write goes on
  // without a lock; flock is retried when interrupted by a signal.
  explicit FolderLock(std::u16string_view filePath) {
    size_t slash = filePath.find_last_of(u'/');
    std::u16string folder = slash == std::u16string_view::npos ? std::u16string(u".")
                            : slash == 0                        ? std::u16string(u"/")
                                                                : std::u16string(filePath.substr(0, slash));
    std::string native = NativePath(folder);
    if (native.empty()) return;
    fd_ = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

// Comparing the trimmed length rejects edge blanks; a ']' would end the header early.
bool IsValidProfileSection(std::u16string_view section) {
  return !section.empty() && !HasLineBreak(section) && Trim(section).size() == section.size() &&
         section.find(u']') == std::u16string_view::npos;
}

// An '=' would split the key, and a leading '[' or ';' would make the line read as a section or a
// comment.
bool IsValidProfileKey(std::u16string_view key) {
  return !key.empty() && !HasLineBreak(key) && Trim(key).size() == key.size() &&
         key.find(u'=') == std::u16string_view::npos && key[0] != u'[' && key[0] != u';';
}

// Unsigned arithmetic gives the 32-bit wrap: "4294967297" gives 1, "-5x" gives -5, and "abc" or a
// lone "+" gives 0.
int32_t ParseProfileInt(std::u16string_view text) {
  std::u16string_view t = TrimLeft(text);
  bool negative = false;
  size_t i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
    negative = t[i] == u'-';
    ++i;
  }
  uint32_t value = 0;
  for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) value = value * 10u + static_cast<uint32_t>(t[i] - u'0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

// to_string yields only ASCII, so widening each char is enough.
std::u16string ProfileIntText(int value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Keys before the first header are skipped. Duplicate sections and keys are all kept in file
// order, so Find returns the first; a missing file leaves no entries.
ProfileReader::ProfileReader(std::u16string_view path) {
  std::string bytes;
  if (ReadWholeFile(path, bytes) != kFileOk) return;
  IniFile file = SplitFile(bytes);
  std::u16string section;
  bool inSection = false;
  for (const auto& line : file.lines) {
    LineInfo info = ClassifyLine(DecodeLine(file.encoding, line.body));
    if (info.kind == LineInfo::kSection) {
      section = std::move(info.name);
      inSection = true;
    } else if (info.kind == LineInfo::kKey && inSection) {
      entries_.push_back(Entry{section, std::move(info.name), std::move(info.value)});
    }
  }
}

const ProfileReader::Entry* ProfileReader::Find(std::u16string_view section, std::u16string_view key) const {
  for (const auto& e : entries_) {
    if (NamesEqual(e.section, section) && NamesEqual(e.key, key)) return &e;
  }
  return nullptr;
}

// room counts a terminating unit, so at most room - 1 units are kept: room 4 with "abcdef" gives
// "abc" and returns 3. If the cut would fall right after a high surrogate, that unit goes too, so
// "ab" followed by a pair with room 4 gives "ab".
int ProfileReader::GetString(std::u16string_view section, std::u16string_view key, std::u16string_view def,
                             size_t room, std::u16string& out) const {
  out.clear();
  if (room == 0) return 0;
  const Entry* e = Find(section, key);
  std::u16string_view v = e ? std::u16string_view(e->value) : TrimRight(def);
  size_t n = v.size() < room - 1 ? v.size() : room - 1;
  // Never leave half of a surrogate pair at the cut.
  if (n > 0 && n < v.size() && v[n - 1] >= 0xD800 && v[n - 1] <= 0xDBFF) --n;
  out.assign(v.substr(0, n));
  return static_cast<int>(n);
}

std::u16string ProfileReader::GetString(std::u16string_view section, std::u16string_view key,
                                        std::u16string_view def, size_t room) const {
  std::u16string out;
  GetString(section, key, def, room, out);
  return out;
}

// An empty value also gives the default, while a present non-numeric one gives 0.
int ProfileReader::GetInt(std::u16string_view section, std::u16string_view key, int def) const {
  const Entry* e = Find(section, key);
  if (!e || e->value.empty()) return def;
  return ParseProfileInt(e->value);
}

bool ProfileReader::HasKey(std::u16string_view section, std::u16string_view key) const {
  return Find(section, key) != nullptr;
}

// Only queued; the file is untouched until Commit, where a later change to the same key wins
// because changes apply in order.
void ProfileWriter::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  changes_.push_back(Change{std::u16string(section), std::u16string(key), std::u16string(value)});
}

void ProfileWriter::SetInt(std::u16string_view section, std::u16string_view key, int value) {
  Set(section, key, ProfileIntText(value));
}

// changes_ is moved out first, so the writer is empty after Commit whatever the result. A bad name
// sets kProfileBadName even after a bad value, while a bad value only replaces kProfileOk, so the
// name error wins in either order.
int ProfileWriter::Commit() {
  int refused = kProfileOk;
  std::vector<Change> changes = std::move(changes_);
  changes_.clear();
  std::vector<const Change*> good;
  for (const auto& c : changes) {
    if (!IsValidProfileSection(c.section) || !IsValidProfileKey(c.key)) {
      refused = kProfileBadName;
    } else if (HasLineBreak(c.value)) {
      if (refused == kProfileOk) refused = kProfileBadValue;
    } else {
      good.push_back(&c);
    }
  }
  // With nothing valid, no lock is taken and the file is not touched.
  if (good.empty()) return refused;

  // The lock is taken before the read, so another writer that takes the same folder lock cannot
  // slip a change in between this read and the replace.
  FolderLock lock(path_);
  std::string before;
  int r = ReadWholeFile(path_, before);
  IniFile file;
  // The file is read again under the lock instead of reusing a reader's snapshot; a missing file
  // starts as UTF-16LE with a byte-order mark, and any other read error stops before anything is
  // written.
  if (r == kFileOk) {
    file = SplitFile(before);
  } else if (r == kFileNotFound) {
    file.encoding = Encoding::kUtf16;
    file.bom = std::string("\xFF\xFE", 2);
  } else {
    return kProfileWriteFailed;
  }
  for (const Change* c : good) ApplyChange(file, c->section, c->key, c->value);
  std::string after = JoinFile(file);
  // Identical bytes skip the rewrite, for example when a key is set to the text it already has.
  if (r == kFileOk && after == before) return refused;
  if (WriteFileAtomic(path_, after) != kFileOk) return kProfileWriteFailed;
  // A refused name or value is still reported after the valid changes were stored.
  return refused;
}

int GetProfileString(std::u16string_view section, std::u16string_view key, std::u16string_view def,
                     std::u16string& out, size_t room, std::u16string_view path) {
  // Each call parses the whole file again; a ProfileReader reads a group of keys from one parse.
  return ProfileReader(path).GetString(section, key, def, room, out);
}

int GetProfileInt(std::u16string_view section, std::u16string_view key, int def, std::u16string_view path) {
  return ProfileReader(path).GetInt(section, key, def);
}

int WriteProfileString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                       std::u16string_view path) {
  ProfileWriter w(path);
  w.Set(section, key, value);
  return w.Commit();
}

int WriteProfileInt(std::u16string_view section, std::u16string_view key, int value, std::u16string_view path) {
  return WriteProfileString(section, key, ProfileIntText(value), path);
}

}  // namespace qib
