// Output settings kept outside the citation format record: paper kind, LaTeX
// bibliography choice, field split markers, output tags, RTF font table, printer
// set-up and output font, and the citation-mark options.
#include "settings/settings.h"
#include "settings/settingsnames.h"
#include "platform/codepage.h"
#include "platform/profile.h"

namespace qib {
namespace {

// Any nonzero stored value reads as 1, so a stored 5 or -1 both become 1 and only 0 stays 0.
int Flag(int v) { return v != 0 ? 1 : 0; }

// A marker shorter than two characters falls back to its default.
void ReadMarker(const ProfileReader& r, std::u16string_view key, std::u16string_view def, std::u16string& out) {
  std::u16string v = r.GetString(kSecQibFormatList, key, def, kMarkerRoom);
  // An empty or one-character stored value such as "|" is replaced by the default. The caller
  // therefore gets at least two characters, because every default passed in here has two or more.
  out = v.size() < 2 ? std::u16string(def) : std::move(v);
}

// A margin outside 0..100 falls back to 25. A stored 150 or -3 reads as 25, while 0 and 100 are
// kept.
int ClampMargin(int v) { return (v < 0 || v > 100) ? 25 : v; }

// These three RTF font-table entries are the defaults used when the matching RichTextFonts keys
// are missing. Each is one complete brace-enclosed entry, and GetRichTextFonts passes each through
// EncodeAnsiBounded before use.
constexpr std::u16string_view kDefaultRichTextCharacter = u"{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}";
constexpr std::u16string_view kDefaultRichTextGreek =
    u"{\\f73\\froman\\fcharset161\\fprq2 Times New Roman Greek;}";
constexpr std::u16string_view kDefaultRichTextMultibyte =
    u"{\\f23\\froman\\fcharset128\\fprq1 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}";

}  // namespace

int GetManuscriptType(std::u16string_view settingsFile) {
  // A missing key gives 2, and a stored 0 is also turned into 2, so this never returns 0.
  int v = ProfileReader(settingsFile).GetInt(kSecCitationMethod, kKeyManuscriptType, 2);
  return v == 0 ? 2 : v;
}

int SaveManuscriptType(std::u16string_view settingsFile, int type) {
  return WriteProfileInt(kSecCitationMethod, kKeyManuscriptType, type, settingsFile);
}

int GetTheBibliography(std::u16string_view settingsFile) {
  // The stored value is returned as it is. SaveTheBibliography only writes 0 or 1, but any other
  // integer in the file passes straight through.
  return ProfileReader(settingsFile).GetInt(kSecCitationMethod, kKeyTheBibliography, 0);
}

int SaveTheBibliography(std::u16string_view settingsFile, int value) {
  // Any positive value is stored as 1, and zero or negative values are stored as 0.
  return WriteProfileInt(kSecCitationMethod, kKeyTheBibliography, value > 0 ? 1 : 0, settingsFile);
}

int GetFormatSeparators(std::u16string_view settingsFile, FieldSplitMarkers& markers) {
  ProfileReader r(settingsFile);
  // Each of the four markers falls back to its own default on its own, and the function always
  // returns 0.
  ReadMarker(r, kKeyAuthorSeparator, u"(Ed)", markers.author);
  ReadMarker(r, kKeyTitleSeparator, u"(In)", markers.title);
  ReadMarker(r, kKeySourceSeparator, u"(pp)", markers.source);
  ReadMarker(r, kKeyFieldSeparator, u"||", markers.general);
  return 0;
}

int SaveFormatSeparators(std::u16string_view settingsFile, const FieldSplitMarkers& markers) {
  // All four keys are set on one writer, and the result of Commit is the return value.
  ProfileWriter w(settingsFile);
  w.Set(kSecQibFormatList, kKeyAuthorSeparator, markers.author);
  w.Set(kSecQibFormatList, kKeyTitleSeparator, markers.title);
  w.Set(kSecQibFormatList, kKeySourceSeparator, markers.source);
  w.Set(kSecQibFormatList, kKeyFieldSeparator, markers.general);
  return w.Commit();
}

int GetTextTagStrings(std::u16string_view settingsFile, TextTagStrings& table) {
  ProfileReader r(settingsFile);
  // Slots whose key is nullptr are skipped, so those entries of table.tags are left untouched.
  // Every other slot defaults to an empty string.
  for (int i = 0; i < kTextTagCount; ++i) {
    if (kTextTagKeys[i] != nullptr) r.GetString(kSecTextTagString, kTextTagKeys[i], u"", kTextTagRoom, table.tags[i]);
  }
  int erase = r.GetInt(kSecTextTagString, kKeyListMarkerErase, 0);
  // The table gets the flag as 0 or 1, but the raw stored value is returned. A stored 3 gives
  // listMarkerErase 1 and a return of 3.
  table.listMarkerErase = Flag(erase);
  return erase;
}

int GetCitationMarker(std::u16string_view settingsFile, std::u16string& marker) {
  // The marker text defaults to "cite". The value returned is whatever the out-parameter form of
  // GetString returns.
  return ProfileReader(settingsFile).GetString(kSecTextTagString, kKeyCitationMarker, u"cite", kTextTagRoom, marker);
}

int GetRichTextFonts(std::u16string_view settingsFile, RichTextFonts& fonts) {
  ProfileReader r(settingsFile);
  auto entry = [&](std::u16string_view key, std::u16string_view def) {
    // Each entry is read as UTF-16 and then encoded to ANSI within kRichTextFontBytes.
    // SaveRichTextFonts turns the entries back with DecodeAnsi before writing them.
    return EncodeAnsiBounded(r.GetString(kSecRichTextFonts, key, def, kRichTextFontRoom), kRichTextFontBytes);
  };
  fonts.character = entry(kKeyRichTextCharacter, kDefaultRichTextCharacter);
  fonts.greekCharacter = entry(kKeyRichTextGreekCharacter, kDefaultRichTextGreek);
  fonts.multibyteCharacter = entry(kKeyRichTextMultibyteCharacter, kDefaultRichTextMultibyte);
  int h = r.GetInt(kSecRichTextFonts, kKeyFontHeight, 12);
  // A height outside 9..16 falls back to 12. The height is returned, not stored in fonts, and
  // SaveRichTextFonts writes fontHeight without this check.
  return (h < 9 || h > 16) ? 12 : h;
}

int SaveRichTextFonts(std::u16string_view settingsFile, const RichTextFonts& fonts, int fontHeight) {
  ProfileWriter w(settingsFile);
  w.Set(kSecRichTextFonts, kKeyRichTextCharacter, DecodeAnsi(fonts.character));
  w.Set(kSecRichTextFonts, kKeyRichTextGreekCharacter, DecodeAnsi(fonts.greekCharacter));
  w.Set(kSecRichTextFonts, kKeyRichTextMultibyteCharacter, DecodeAnsi(fonts.multibyteCharacter));
  w.SetInt(kSecRichTextFonts, kKeyFontHeight, fontHeight);
  return w.Commit();
}

int GetPrinterFont(std::u16string_view settingsFile, FontDescription& font) {
  ProfileReader r(settingsFile);
  font.faceName = r.GetString(kSecPrinterSetup, kKeyFontFaceName, u"Lucida Sans Unicode", kFaceNameRoom);
  // The point size is returned as stored, with 12 when the key is missing and no range check.
  return r.GetInt(kSecPrinterSetup, kKeyFontPoint, 12);
}

int SavePrinterFont(std::u16string_view settingsFile, const FontDescription& font, int pointSize) {
  ProfileWriter w(settingsFile);
  w.Set(kSecPrinterSetup, kKeyFontFaceName, font.faceName);
  w.SetInt(kSecPrinterSetup, kKeyFontPoint, pointSize);
  return w.Commit();
}

int GetPrinterSetup(std::u16string_view settingsFile, PrinterSetup& setup) {
  ProfileReader r(settingsFile);
  // The caller's current setup.title is the default, so it must be set before the call for a
  // missing key to give a useful title.
  setup.title = r.GetString(kSecPrinterSetup, kKeyTitle, setup.title, kPrinterTitleRoom);
  setup.top = ClampMargin(r.GetInt(kSecPrinterSetup, kKeyMarginTop, 25));
  setup.bottom = ClampMargin(r.GetInt(kSecPrinterSetup, kKeyMarginBottom, 25));
  setup.right = ClampMargin(r.GetInt(kSecPrinterSetup, kKeyMarginRight, 25));
  setup.left = ClampMargin(r.GetInt(kSecPrinterSetup, kKeyMarginLeft, 25));
  setup.header = Flag(r.GetInt(kSecPrinterSetup, kKeyPrintHeader, 0));
  int lineHeight = r.GetInt(kSecPrinterSetup, kKeyPrintLineHeight, 1);
  // A line height outside 0..2 becomes 1, which is also its default.
  if (lineHeight < 0 || lineHeight > 2) lineHeight = 1;
  int pageIndex = r.GetInt(kSecPrinterSetup, kKeyPageIndex, 1);
  // An out-of-range page index becomes 0, not the key's default of 1.
  if (pageIndex < 0 || pageIndex > 7) pageIndex = 0;
  // Both values are packed into one int, with the page index from bit 16 up and the line height in
  // the low bits. For page index 3 and line height 2 the result is 0x30002, which is 196610; the
  // caller unpacks it with >> 16 and & 0xFFFF.
  return (pageIndex << 16) | lineHeight;
}

// Every value is written as given. Range checks happen only when GetPrinterSetup reads them back.
int SavePrinterSetup(std::u16string_view settingsFile, const PrinterSetup& setup, int lineHeight, int pageIndex) {
  ProfileWriter w(settingsFile);
  w.Set(kSecPrinterSetup, kKeyTitle, setup.title);
  w.SetInt(kSecPrinterSetup, kKeyMarginTop, setup.top);
  w.SetInt(kSecPrinterSetup, kKeyMarginBottom, setup.bottom);
  w.SetInt(kSecPrinterSetup, kKeyMarginRight, setup.right);
  w.SetInt(kSecPrinterSetup, kKeyMarginLeft, setup.left);
  w.SetInt(kSecPrinterSetup, kKeyPrintHeader, setup.header);
  w.SetInt(kSecPrinterSetup, kKeyPrintLineHeight, lineHeight);
  w.SetInt(kSecPrinterSetup, kKeyPageIndex, pageIndex);
  return w.Commit();
}

int GetClipboardOptions(std::u16string_view settingsFile, int& useParenthesis) {
  ProfileReader r(settingsFile);
  useParenthesis = Flag(r.GetInt(kSecClipboardOption, kKeyUseParenthesis, 0));
  int mode = r.GetInt(kSecClipboardOption, kKeyWriteNumberMode, 0);
  // The number mode is clamped to 0..4, so a stored -2 reads as 0 and a stored 9 reads as 4.
  if (mode < 0) return 0;
  return mode > 4 ? 4 : mode;
}

int SaveClipboardOptions(std::u16string_view settingsFile, int numberMode, int useParenthesis) {
  ProfileWriter w(settingsFile);
  // Both values are written unchecked. GetClipboardOptions clamps the mode and reduces the
  // parenthesis value to 0 or 1 on read.
  w.SetInt(kSecClipboardOption, kKeyWriteNumberMode, numberMode);
  w.SetInt(kSecClipboardOption, kKeyUseParenthesis, useParenthesis);
  return w.Commit();
}

}  // namespace qib
