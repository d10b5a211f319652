// The private-profile (ini) store behind Qib.ini, Addin.ini and the plug-ins'
// settings: sections and keys of "Key=Value" lines, read and written by the rules
// below, kept in the file's own encoding.
//
// Reading: section and key names match ignoring case and the first match wins;
// blanks around names and values are trimmed and one pair of matching quotes ("
// or ') around a value is stripped; a value is cut to room - 1 units; anything
// missing gives the default (without its trailing blanks). A file that starts
// with FF FE is UTF-16LE, any other file is the ANSI code page (CP932). A reader
// never creates or changes a file.
//
// Writing: under an advisory lock on the file's folder the file is read again,
// only the named keys change (an existing line is replaced in place, a new key
// goes after the last line of its section, a new section at the end of the file)
// and the file is replaced atomically. Every other line, comment and the
// byte-order mark stay byte for byte. A new file is UTF-16LE with a byte-order
// mark; an existing file keeps its encoding. A value that the read rules would
// change (edge blanks, the same quote at both ends) is written inside one more
// pair of double quotes, so it reads back exactly. CR and LF are refused.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qib {

// Results of the writers; 0 is success.
constexpr int kProfileOk = 0;
constexpr int kProfileBadValue = -1;     // a value holding CR or LF
constexpr int kProfileBadName = -2;      // a section or key name that cannot be stored
constexpr int kProfileWriteFailed = -3;  // the file could not be read back or replaced

// Whether a section name / key name can be written and found again (not empty,
// no CR or LF, no edge blanks; a key has no '=' and does not start with '[' or
// ';'; a section has no ']').
bool IsValidProfileSection(std::u16string_view section);
bool IsValidProfileKey(std::u16string_view key);

// One parsed snapshot of a settings file, read once for a group of keys.
class ProfileReader {
 public:
  // Reads the file; a missing or unreadable file reads as empty (defaults).
  explicit ProfileReader(std::u16string_view path);

  // The value (trimmed, unquoted, cut to room - 1 units) or the default without
  // its trailing blanks; room 0 gives an empty text. Returns the length.
  int GetString(std::u16string_view section, std::u16string_view key, std::u16string_view def,
                size_t room, std::u16string& out) const;
  std::u16string GetString(std::u16string_view section, std::u16string_view key,
                           std::u16string_view def, size_t room) const;
  // Integer as GetPrivateProfileInt: a missing or empty value gives the default;
  // otherwise leading blanks and a sign are taken, digits are read up to the
  // first other character with 32-bit wrap-around, and no digits give 0.
  int GetInt(std::u16string_view section, std::u16string_view key, int def) const;
  // Whether the key is present in the section.
  bool HasKey(std::u16string_view section, std::u16string_view key) const;

 private:
  struct Entry {
    std::u16string section;  // as written in the file, trimmed
    std::u16string key;      // trimmed
    std::u16string value;    // trimmed and unquoted
  };
  const Entry* Find(std::u16string_view section, std::u16string_view key) const;
  std::vector<Entry> entries_;
};

// A group of key changes applied to one file under one lock, in order.
class ProfileWriter {
 public:
  explicit ProfileWriter(std::u16string_view path) : path_(path) {}

  void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void SetInt(std::u16string_view section, std::u16string_view key, int value);  // "%d"
  // Applies the changes. A change with a bad name or value is skipped and its
  // error returned (after the others are written); kProfileWriteFailed leaves
  // the file as it was.
  int Commit();

 private:
  struct Change {
    std::u16string section, key, value;
  };
  std::u16string path_;
  std::vector<Change> changes_;
};

// Single-key forms: one key read, or one key written as by a ProfileWriter of one change.
int GetProfileString(std::u16string_view section, std::u16string_view key, std::u16string_view def,
                     std::u16string& out, size_t room, std::u16string_view path);
int GetProfileInt(std::u16string_view section, std::u16string_view key, int def,
                  std::u16string_view path);
int WriteProfileString(std::u16string_view section, std::u16string_view key,
                       std::u16string_view value, std::u16string_view path);
int WriteProfileInt(std::u16string_view section, std::u16string_view key, int value,
                    std::u16string_view path);  // "%d"

// The integer reading rule alone (leading blanks, sign, digits, 32-bit wrap).
int32_t ParseProfileInt(std::u16string_view text);
// The decimal text of an integer ("%d").
std::u16string ProfileIntText(int value);

}  // namespace qib
