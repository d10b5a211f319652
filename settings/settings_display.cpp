// Display and record-window settings: selection records, character set, soft
// keys, bars, colours, display font, background bitmap, list layouts, remark
// strings, record-window options and user group names.
#include <algorithm>
#include <cstdio>

#include "settings/settings.h"
#include "settings/settingsnames.h"
#include "platform/codepage.h"
#include "platform/profile.h"

namespace qib {
namespace {

// Collapses any stored integer to 0 or 1, so a hand-edited value such as 5 or -1 reads as on.
int Flag(int v) { return v != 0 ? 1 : 0; }

// A colour as read: a negative value leaves the one held.
void ReadColor(const ProfileReader& r, std::u16string_view key, int32_t def, int32_t& color) {
  // def is the value GetInt is given as its fallback. Only a result of zero or more is written
  // into color, so a stored negative keeps whatever colour the caller already held.
  int v = r.GetInt(kSecDiplayOption, key, def);
  if (v >= 0) color = v;
}

// Built-in list layouts, in the text form ParseListDisplayFormat reads: a numbering flag, a comma,
// five column kinds, a comma, five widths, a comma, then the name. The first entry parses to
// numbering 0, kinds 101 4 2 0 0, widths 175 53 1280 0 0 and the name "1: First
// Author-Year-Title". Each entry is also the fallback for its own slot when a stored layout fails
// to parse.
constexpr std::u16string_view kDefaultListItems[kListLayoutCount] = {
    u"0, 101 4 2 0 0, 175 53 1280 0 0, 1: First Author-Year-Title",
    u"0, 1001 4 2 0 0, 175 53 1280 0 0, 2: Last Author-Year-Title",
    u"0, 101 4 13 2 0, 136 53 200 1280 0, 3: First Author-Year-Journal-Title",
    u"0, 101 4 10 0 0, 136 53 280 0 0, 4: First Author-Year- Memo",
    u"0, 1 4 2 0 0, 400 53 1280 0 0, 5: Author-Year-Title"};

// Key names for the four selection colours, indexed by selection number 0 to 3 in both
// GetSelectColors and SaveSelectColors.
constexpr const char16_t* kSelectColorKeys[4] = {kKeySelectColorA, kKeySelectColorB, kKeySelectColorC,
                                                 kKeySelectColorD};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads an unsigned decimal number at `pos`; false when there is none or it
// does not fit in 32 bits.
bool ReadNumber(std::u16string_view t, size_t& pos, int32_t& value) {
  // With no digit at pos it returns false and leaves pos where it was, so a sign or a blank in
  // front of the number is rejected.
  if (pos >= t.size() || !IsDigit(t[pos])) return false;
  // Accumulates in 64 bits so that the INT32_MAX check runs before the value could wrap. For
  // example, "2147483648" fails on its last digit. On failure pos is left partway through the
  // number.
  int64_t v = 0;
  while (pos < t.size() && IsDigit(t[pos])) {
    v = v * 10 + (t[pos] - u'0');
    if (v > INT32_MAX) return false;
    ++pos;
  }
  value = static_cast<int32_t>(v);
  return true;
}

// Only U+0020 counts as a blank; tabs stop the skip.
void SkipBlanks(std::u16string_view t, size_t& pos) {
  while (pos < t.size() && t[pos] == u' ') ++pos;
}

// Five numbers separated by blanks, the last one followed at once by a comma.
bool ReadFive(std::u16string_view t, size_t& pos, std::array<int32_t, 5>& out) {
  // Runs of blanks are allowed before each number, but after numbers one to four a blank must
  // follow at once. "175 53 1280 0 0," passes and leaves pos just past the comma. "175 53 1280 0 0
  // ," fails, because a blank sits before the comma.
  for (int i = 0; i < 5; ++i) {
    SkipBlanks(t, pos);
    if (!ReadNumber(t, pos, out[i])) return false;
    if (i < 4 && (pos >= t.size() || t[pos] != u' ')) return false;
  }
  if (pos >= t.size() || t[pos] != u',') return false;
  ++pos;
  return true;
}

}  // namespace

// Builds the key as the prefix followed by the decimal n. Every caller in these files passes
// 1-based n.
std::u16string NumberedKey(std::u16string_view prefix, int n) {
  std::u16string key(prefix);
  key += ProfileIntText(n);
  return key;
}

// Reads the keys prefix1 to prefix<count> into texts[0] to texts[count-1], so texts must hold
// count strings. It returns how many reads GetString reported as positive.
int GetNumberedTexts(std::u16string_view settingsFile, std::u16string_view section, std::u16string_view prefix,
                     size_t room, std::u16string* texts, int count) {
  ProfileReader r(settingsFile);
  int filled = 0;
  for (int i = 0; i < count; ++i) {
    if (r.GetString(section, NumberedKey(prefix, i + 1), u"", room, texts[i]) > 0) ++filled;
  }
  return filled;
}

int SaveNumberedTexts(std::u16string_view settingsFile, std::u16string_view section, std::u16string_view prefix,
                      const std::u16string* texts, int count) {
  // All keys are staged in one writer and stored by a single Commit, whose result is returned.
  ProfileWriter w(settingsFile);
  for (int i = 0; i < count; ++i) w.Set(section, NumberedKey(prefix, i + 1), texts[i]);
  return w.Commit();
}

// Stores the non-empty texts under consecutive keys from 1, skipping the empties, then blanks
// every remaining key up to keyCount. For example, texts {"a", "", "b"} with keyCount 3 gives key1
// "a", key2 "b" and key3 "". A null texts writes keyCount empty keys.
int SaveCompactedTexts(std::u16string_view settingsFile, std::u16string_view section, std::u16string_view prefix,
                       const std::u16string* texts, int count, int keyCount) {
  ProfileWriter w(settingsFile);
  int n = 0;
  for (int i = 0; i < count && texts != nullptr && n < keyCount; ++i) {
    if (!texts[i].empty()) w.Set(section, NumberedKey(prefix, ++n), texts[i]);
  }
  while (n < keyCount) w.Set(section, NumberedKey(prefix, ++n), u"");
  return w.Commit();
}

// ---- SelectOption, CharacterSet, SoftKeyDefinition ----------------------------------

int GetSelectBufferNumber(std::u16string_view settingsFile) {
  // Clamped to 1..4, but anything below 1 becomes the default 2 rather than 1: a stored 0 reads 2
  // and a stored 7 reads 4.
  int v = ProfileReader(settingsFile).GetInt(kSecSelectOption, kKeySelectBufferNumber, 2);
  if (v < 1) return 2;
  return v > 4 ? 4 : v;
}

int SaveSelectBufferNumber(std::u16string_view settingsFile, int number) {
  return WriteProfileInt(kSecSelectOption, kKeySelectBufferNumber, number, settingsFile);
}

int GetCharacterSetValue(std::u16string_view settingsFile) {
  int v = ProfileReader(settingsFile).GetInt(kSecCharacterSet, kKeyCharacterSetValue, 0);
  // Only 2 and 4 are kept. Anything else, including 1 or 3, reads as 0.
  return (v == 2 || v == 4) ? v : 0;
}

int SaveCharacterSetValue(std::u16string_view settingsFile, int value) {
  return WriteProfileInt(kSecCharacterSet, kKeyCharacterSetValue, value, settingsFile);
}

int GetTeXSystemCharacter(std::u16string_view settingsFile, std::u16string& out, size_t room) {
  return ProfileReader(settingsFile).GetString(kSecCharacterSet, kKeyTeXSystemCharacter, u"", room, out);
}

int SaveTeXSystemCharacter(std::u16string_view settingsFile, std::u16string_view text) {
  return WriteProfileString(kSecCharacterSet, kKeyTeXSystemCharacter, text, settingsFile);
}

int IsSoftKeyEnabled(std::u16string_view settingsFile, int keyCode) {
  // Only Return and Tab are configurable. Every other key code reports enabled without opening the
  // file.
  if (keyCode != kKeyCodeReturn && keyCode != kKeyCodeTab) return 1;
  std::u16string_view key = keyCode == kKeyCodeReturn ? kKeyReturnKey : kKeyTabKey;
  // A missing key defaults to enabled. A stored 0 or negative value disables the key.
  return ProfileReader(settingsFile).GetInt(kSecSoftKeyDefinition, key, 1) > 0 ? 1 : 0;
}

int SaveSoftKeyDefinition(std::u16string_view settingsFile, int enterMode, int tabMode) {
  ProfileWriter w(settingsFile);
  w.SetInt(kSecSoftKeyDefinition, kKeyReturnKey, enterMode);
  w.SetInt(kSecSoftKeyDefinition, kKeyTabKey, tabMode);
  return w.Commit();
}

// ---- DiplayOption -------------------------------------------------------------------

int GetToolBarOption(std::u16string_view f) { return Flag(ProfileReader(f).GetInt(kSecDiplayOption, kKeyToolBar, 1)); }
// Each bar option defaults to shown (1) and is normalised by Flag on reading. The Save functions
// below store the caller's value as given.
int GetHeaderOption(std::u16string_view f) { return Flag(ProfileReader(f).GetInt(kSecDiplayOption, kKeyHeader, 1)); }
int GetStatusBarOption(std::u16string_view f) {
  return Flag(ProfileReader(f).GetInt(kSecDiplayOption, kKeyStatusBar, 1));
}
int GetTitleBarOption(std::u16string_view f) {
  return Flag(ProfileReader(f).GetInt(kSecDiplayOption, kKeyTitleBar, 1));
}
int SaveToolBarOption(std::u16string_view f, int v) { return WriteProfileInt(kSecDiplayOption, kKeyToolBar, v, f); }
int SaveHeaderOption(std::u16string_view f, int v) { return WriteProfileInt(kSecDiplayOption, kKeyHeader, v, f); }
int SaveStatusBarOption(std::u16string_view f, int v) { return WriteProfileInt(kSecDiplayOption, kKeyStatusBar, v, f); }
int SaveTitleBarOption(std::u16string_view f, int v) { return WriteProfileInt(kSecDiplayOption, kKeyTitleBar, v, f); }

int GetDisplayColors(std::u16string_view settingsFile, DisplayColors& colors) {
  ProfileReader r(settingsFile);
  // Each colour has its own default for a missing key.
  ReadColor(r, kKeyFigureColor, 0x008000, colors.figure);
  ReadColor(r, kKeyIDColor, 0xA00000, colors.id);
  ReadColor(r, kKeyTextColor, 0, colors.text);
  ReadColor(r, kKeyBackgroundColor, 0xFFFFFF, colors.background);
  // The list pattern is returned as stored, without a range check.
  return r.GetInt(kSecDiplayOption, kKeyListPattern, 0);
}

int SaveDisplayColors(std::u16string_view settingsFile, const DisplayColors& colors, int listPattern) {
  ProfileWriter w(settingsFile);
  w.SetInt(kSecDiplayOption, kKeyFigureColor, colors.figure);
  w.SetInt(kSecDiplayOption, kKeyIDColor, colors.id);
  w.SetInt(kSecDiplayOption, kKeyTextColor, colors.text);
  w.SetInt(kSecDiplayOption, kKeyBackgroundColor, colors.background);
  w.SetInt(kSecDiplayOption, kKeyListPattern, listPattern);
  return w.Commit();
}

int GetSelectColors(std::u16string_view settingsFile, int currentSelection, SelectColors& colors) {
  ProfileReader r(settingsFile);
  // All four selection colours share one default.
  for (int i = 0; i < 4; ++i) ReadColor(r, kSelectColorKeys[i], 0xC0C0C0, colors.colors[i]);
  // A selection outside 0..3 leaves colors.current as the caller had it.
  if (currentSelection >= 0 && currentSelection < 4) colors.current = colors.colors[currentSelection];
  return 0;
}

int SaveSelectColors(std::u16string_view settingsFile, const SelectColors& colors) {
  ProfileWriter w(settingsFile);
  for (int i = 0; i < 4; ++i) w.SetInt(kSecDiplayOption, kSelectColorKeys[i], colors.colors[i]);
  return w.Commit();
}

int GetDisplayFont(std::u16string_view settingsFile, FontDescription& font) {
  ProfileReader r(settingsFile);
  font.faceName = r.GetString(kSecDiplayOption, kKeyFontFaceName, u"Lucida Sans Unicode", kFaceNameRoom);
  // Heights within ±100 other than 0 are kept with their sign, so -15 and 15 both pass. Only 0 or
  // anything beyond ±100 falls back.
  font.height = r.GetInt(kSecDiplayOption, kKeyFontHeight, -15);
  // 0 has no size and a height beyond 100 pixels would make the line height
  // overflow the list's 16-bit metrics: both read as the default.
  if (font.height == 0 || font.height > 100 || font.height < -100) font.height = -15;
  // Width is always reset to 0; SaveDisplayFont stores no width.
  font.width = 0;
  return 0;
}

int SaveDisplayFont(std::u16string_view settingsFile, const FontDescription& font, int lineHeight) {
  ProfileWriter w(settingsFile);
  w.SetInt(kSecDiplayOption, kKeyFontHeight, font.height);
  w.Set(kSecDiplayOption, kKeyFontFaceName, font.faceName);
  // The line height is stored in the same section as the font, where GetLineHeight reads it back.
  w.SetInt(kSecDiplayOption, kKeyLineHeight, lineHeight);
  return w.Commit();
}

int GetLineHeight(std::u16string_view settingsFile) {
  int v = ProfileReader(settingsFile).GetInt(kSecDiplayOption, kKeyLineHeight, 20);
  // Anything below 1, including a stored 0, reads as the default 20.
  return v < 1 ? 20 : v;
}

int GetBackgroundBitmap(std::u16string_view settingsFile, std::u16string& path) {
  ProfileReader r(settingsFile);
  // The read result for the path is not checked. The function's return value is the bitmap height,
  // raised to at least 15: a stored 10 reads 15, and a missing key reads 18.
  r.GetString(kSecDiplayOption, kKeyBitmapFile, u"", kSettingsPathRoom, path);
  int h = r.GetInt(kSecDiplayOption, kKeyBitmapHeight, 18);
  return h < 15 ? 15 : h;
}

int SaveBackgroundBitmap(std::u16string_view settingsFile, std::u16string_view path, int height) {
  ProfileWriter w(settingsFile);
  w.Set(kSecDiplayOption, kKeyBitmapFile, path);
  w.SetInt(kSecDiplayOption, kKeyBitmapHeight, height);
  return w.Commit();
}

// Appends the face name, as converted by EncodeAnsi, to bytes, with room taken as the whole
// capacity of bytes including a terminator. It returns the name's length in UTF-16 units. It
// returns 0, with bytes unchanged, when the name is empty, too long or would not fit.
int GetDoubleByteFont(std::u16string_view settingsFile, std::string& bytes, size_t room) {
  std::u16string name =
      ProfileReader(settingsFile).GetString(kSecDiplayOption, kKeyDoubleByteFont, u"", kDoubleByteFontRoom);
  if (name.empty() || name.size() >= room) return 0;
  std::string ansi = EncodeAnsi(name);
  // The appended bytes and the terminator must fit in what the buffer has left.
  if (bytes.size() + ansi.size() + 1 > room) return 0;
  bytes += ansi;
  return static_cast<int>(name.size());
}

// ---- RecordDisplay ---------------------------------------------------------------------

std::u16string_view DefaultListDisplayFormat(int n) {
  // Any n outside 0..kListLayoutCount-1 gives an empty view.
  return (n >= 0 && n < kListLayoutCount) ? kDefaultListItems[n] : std::u16string_view();
}

int ParseListDisplayFormat(std::u16string_view t, ListLayout& layout) {
  // Parsing works on a local copy, so a failed parse returns -1 and leaves the caller's layout
  // untouched.
  ListLayout out;
  size_t pos = 0;
  SkipBlanks(t, pos);
  // The numbering flag must be 0 or 1; ReadNumber already rules out negatives.
  if (!ReadNumber(t, pos, out.numbering) || out.numbering > 1) return -1;
  if (pos >= t.size() || t[pos] != u',') return -1;
  ++pos;
  if (!ReadFive(t, pos, out.kinds) || !ReadFive(t, pos, out.widths)) return -1;
  // Every reader gets a layout it can lay out: widths within 0..16384 (x sums
  // cannot overflow) and the used columns closed up in order, empties last.
  ListLayout packed = out;
  size_t next = 0;
  // Example: kinds 101 0 2 0 0 with widths 175 60 1280 0 0 become kinds 101 2 0 0 0 and widths 175
  // 1280 60 0 0. Each width moves with its kind, and the original order is kept within each pass.
  for (int pass = 0; pass < 2; ++pass) {  // the used columns, then the empty ones
    for (size_t i = 0; i < out.kinds.size(); ++i) {
      if ((out.kinds[i] != 0) != (pass == 0)) continue;
      packed.kinds[next] = out.kinds[i];
      packed.widths[next] = out.widths[i];
      ++next;
    }
  }
  for (int32_t& w : packed.widths) w = std::clamp<int32_t>(w, 0, kListColumnWidthMax);
  out.kinds = packed.kinds;
  out.widths = packed.widths;
  SkipBlanks(t, pos);
  // Everything after the blanks that follow the third comma is the name, commas included. An empty
  // name rejects the whole text.
  std::u16string_view name = t.substr(pos);
  if (name.empty()) return -1;
  // The name is cut to kListLayoutNameRoom - 1 UTF-16 units.
  out.name = std::u16string(name.substr(0, kListLayoutNameRoom - 1));
  layout = std::move(out);
  return 0;
}

// Writes the same form ParseListDisplayFormat reads, so a parsed layout survives a save and
// reload. The printf output is all ASCII, so widening each byte to char16_t is exact.
std::u16string FormatListDisplayFormat(const ListLayout& l) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%d, %d %d %d %d %d, %d %d %d %d %d, ", l.numbering, l.kinds[0], l.kinds[1],
                l.kinds[2], l.kinds[3], l.kinds[4], l.widths[0], l.widths[1], l.widths[2], l.widths[3],
                l.widths[4]);
  std::u16string text;
  for (const char* p = buf; *p; ++p) text.push_back(static_cast<char16_t>(*p));
  text += l.name;
  return text;
}

int GetListDisplayFormats(std::u16string_view settingsFile, ListLayouts& layouts, int resetFlag) {
  // resetFlag 1 replaces all layouts with the built-ins and returns 0 without opening the file, so
  // the saved current list is not read.
  if (resetFlag == 1) {
    for (int i = 0; i < kListLayoutCount; ++i) ParseListDisplayFormat(kDefaultListItems[i], layouts[i]);
    return 0;
  }
  ProfileReader r(settingsFile);
  for (int i = 0; i < kListLayoutCount; ++i) {
    std::u16string text =
        r.GetString(kSecRecordDisplay, NumberedKey(kKeyListItemPrefix, i + 1), kDefaultListItems[i], kListItemRoom);
    // A stored text that fails to parse falls back to the built-in layout for that slot only.
    if (ParseListDisplayFormat(text, layouts[i]) != 0) ParseListDisplayFormat(kDefaultListItems[i], layouts[i]);
  }
  int current = r.GetInt(kSecRecordDisplay, kKeyCurrentList, 0);
  // A current list outside 0..4 reads as 0.
  return (current < 0 || current > 4) ? 0 : current;
}

int SaveListDisplayFormats(std::u16string_view settingsFile, int currentList, const ListLayouts& layouts) {
  ProfileWriter w(settingsFile);
  w.SetInt(kSecRecordDisplay, kKeyCurrentList, currentList);
  for (int i = 0; i < kListLayoutCount; ++i)
    w.Set(kSecRecordDisplay, NumberedKey(kKeyListItemPrefix, i + 1), FormatListDisplayFormat(layouts[i]));
  return w.Commit();
}

// The strings come from the remark section, but the returned flag is the show-remark option from
// the record-display section. defaults must hold kRemarkCount entries.
int GetRemarkStrings(std::u16string_view settingsFile, RemarkStrings& remarks, const RemarkStrings& defaults) {
  ProfileReader r(settingsFile);
  for (int i = 0; i < kRemarkCount; ++i)
    r.GetString(kSecRemarkString, NumberedKey(kKeyRemarkPrefix, i + 1), defaults[i], kRemarkRoom, remarks[i]);
  return Flag(r.GetInt(kSecRecordDisplay, kKeyShowRemark, 0));
}

int SaveRemarkStrings(std::u16string_view settingsFile, const RemarkStrings& texts) {
  // Compacted, so a cleared remark closes its gap and later remarks move up one number on the next
  // read.
  return SaveCompactedTexts(settingsFile, kSecRemarkString, kKeyRemarkPrefix, texts.data(), kRemarkCount,
                            kRemarkCount);
}

int GetShowMemo(std::u16string_view settingsFile) {
  // 0 is off. 1 or any negative value reads 2, values 2..6 are kept, and anything above 6 reads 6:
  // a stored 9 reads 6.
  int v = ProfileReader(settingsFile).GetInt(kSecRecordDisplay, kKeyShowMemo, 0);
  if (v == 0) return 0;
  if (v == 1 || v < 0) return 2;
  return v > 6 ? 6 : v;
}

int GetShowNote(std::u16string_view f) { return Flag(ProfileReader(f).GetInt(kSecRecordDisplay, kKeyShowNote, 0)); }
int GetShowUID(std::u16string_view f) { return Flag(ProfileReader(f).GetInt(kSecRecordDisplay, kKeyShowUID, 0)); }

int SaveRecordDisplayOptions(std::u16string_view settingsFile, int remark, int memo, int note, int uid) {
  ProfileWriter w(settingsFile);
  w.SetInt(kSecRecordDisplay, kKeyShowRemark, remark);
  w.SetInt(kSecRecordDisplay, kKeyShowMemo, memo);
  w.SetInt(kSecRecordDisplay, kKeyShowNote, note);
  w.SetInt(kSecRecordDisplay, kKeyShowUID, uid);
  return w.Commit();
}

int GetRecordConfirm(std::u16string_view settingsFile) {
  int v = ProfileReader(settingsFile).GetInt(kSecRecordDisplay, kKeyRecordConfirm, 0);
  // Only 1 and 2 are kept; any other value reads as 0.
  return (v == 1 || v == 2) ? v : 0;
}

int SaveRecordConfirm(std::u16string_view settingsFile, int value) {
  return WriteProfileInt(kSecRecordDisplay, kKeyRecordConfirm, value, settingsFile);
}

int IsRichEditControlEnabled(std::u16string_view settingsFile) {
  // Only a stored value of exactly 2 enables the control; a stored 1 reads as 0.
  return ProfileReader(settingsFile).GetInt(kSecRecordDisplay, kKeyRichEditControl, 0) == 2 ? 1 : 0;
}

// ---- ExtraGroup ----------------------------------------------------------------------------

int GetExtraGroups(std::u16string_view settingsFile, ExtraGroups& groups, size_t room) {
  // The filled count from GetNumberedTexts is discarded, so this always returns 0.
  GetNumberedTexts(settingsFile, kSecExtraGroup, kKeyExtraGroupPrefix, room, groups.data(), kExtraGroupCount);
  return 0;
}

int SaveExtraGroups(std::u16string_view settingsFile, const ExtraGroups& groups) {
  // Unlike remarks, groups are saved in place, so an empty group keeps its number.
  return SaveNumberedTexts(settingsFile, kSecExtraGroup, kKeyExtraGroupPrefix, groups.data(), kExtraGroupCount);
}

}  // namespace qib
