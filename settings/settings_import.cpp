// Import, search, sort, numbering and dictionary settings: the current import
// method and untagged layout, the source-template tool, the find dialogs' target
// and histories, the sort keys, the typed-number mode and the dictionary options.
#include <algorithm>

#include "settings/settings.h"
#include "settings/settingsnames.h"
#include "platform/profile.h"

namespace qib {
namespace {

// The low 16 bits of a stored integer, as the method's 16-bit fields keep it.
int16_t Low16(int v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu)); }

// Drops only leading U+0020 characters; trailing blanks stay. SaveImportSettings applies it to
// each tag before storing it.
std::u16string_view SkipLeadingBlanks(std::u16string_view s) {
  size_t b = 0;
  while (b < s.size() && s[b] == u' ') ++b;
  return s.substr(b);
}

// Both keys are read from the import-file section with the same default and room.
void ReadPair(const ProfileReader& r, std::u16string_view authorKey, std::u16string_view keywordKey,
              std::u16string& author, std::u16string& keyword, std::u16string_view def) {
  r.GetString(kSecQibImportFile, authorKey, def, kConversionRoom, author);
  r.GetString(kSecQibImportFile, keywordKey, def, kConversionRoom, keyword);
}

// Returns how many history entries GetNumberedTexts counted as filled.
int ReadHistory(std::u16string_view settingsFile, std::u16string_view prefix, CommandHistory& history) {
  return GetNumberedTexts(settingsFile, kSecSearchOption, prefix, kCommandHistoryRoom, history.data(),
                          kCommandHistoryCount);
}

// Writes the non-empty texts from key 1 on, then empties the keys after the last
// one written so that a removed entry does not come back.
int WriteHistory(std::u16string_view settingsFile, std::u16string_view prefix, int count,
                 const std::u16string* texts) {
  // A count above kCommandHistoryCount is cut down to it, yet all kCommandHistoryCount keys are
  // still written. For example, count 3 with texts {"a", "", "c"} stores key1 "a", key2 "c", and
  // empties the rest.
  return SaveCompactedTexts(settingsFile, kSecSearchOption, prefix, texts, std::min(count, kCommandHistoryCount),
                            kCommandHistoryCount);
}

// formatFlag 1 selects the format-sort section and any other value the plain sort-method section,
// so the two sort settings are kept apart.
std::u16string_view SortSection(int formatFlag) { return formatFlag == 1 ? kSecQibFormatSort : kSecSortMethod; }

}  // namespace

// ---- QibImportFile, QibTransferFile -------------------------------------------------

int GetImportSettings(std::u16string_view settingsFile, const ImportDefaults& defaults, ImportSettings& s) {
  ProfileReader r(settingsFile);
  const std::u16string_view sec = kSecQibImportFile;
  // Each tag's default comes from the caller's ImportDefaults, indexed the same way as
  // kImportTagKeys.
  for (int i = 0; i < kImportTagCount; ++i) r.GetString(sec, kImportTagKeys[i], defaults.tags[i], kImportTagRoom, s.tags[i]);
  r.GetString(sec, kKeyTagName, u"既定値", kTagNameRoom, s.tagName);
  r.GetString(sec, kKeyTagComment, u"", kTagCommentRoom, s.tagComment);
  r.GetString(sec, kKeySourceTemplate, u"J V{:}P", kMethodTemplateRoom, s.sourceTemplate);
  // These flag fields keep only the low 16 bits of whatever is stored and have no range check.
  s.makeAuthor = Low16(r.GetInt(sec, kKeyMakeAuthor, 0));
  s.makeSource = Low16(r.GetInt(sec, kKeyMakeSource, 0));
  s.tagStringent = Low16(r.GetInt(sec, kKeyTagStringent, 1));
  s.readAllData = Low16(r.GetInt(sec, kKeyReadAllData, 0));
  int limit = r.GetInt(sec, kKeyLimitNumber, 0);
  // limitNumber must be 0..4 and spaceNeglected 0..10; anything outside reads as 0.
  s.limitNumber = Low16((limit < 0 || limit > 4) ? 0 : limit);
  int spaces = r.GetInt(sec, kKeySpaceNeglected, 0);
  s.spaceNeglected = Low16((spaces < 0 || spaces > 10) ? 0 : spaces);
  // Masked to the low three bits. A missing key gives -1 & 7 = 7, all three bits set.
  s.sourceOption = Low16(r.GetInt(sec, kKeySourceOption, -1) & 7);
  s.authorInitial = Low16(r.GetInt(sec, kKeyAuthorInitial, 0));
  r.GetString(sec, kKeyDelimiter, u"", kImportTagRoom, s.delimiter);
  r.GetString(sec, kKeyLimitation, u"空行", kLimitationRoom, s.limitation);
  ReadPair(r, kKeyAuthorToSpace, kKeyKeywordToSpace, s.authorToSpace, s.keywordToSpace, defaults.toSpace);
  ReadPair(r, kKeyAuthorToComma, kKeyKeywordToComma, s.authorToComma, s.keywordToComma, defaults.toComma);
  ReadPair(r, kKeyAuthorToClear, kKeyKeywordToClear, s.authorToClear, s.keywordToClear, defaults.toClear);
  int target = r.GetInt(sec, kKeyImportTarget, 0);
  // The target must be 0..3, and the mode counts only when it is exactly 1; everything else reads
  // as 0.
  s.importTarget = (target < 0 || target > 3) ? 0 : target;
  s.importMode = r.GetInt(sec, kKeyImportMode, 0) == 1 ? 1 : 0;
  r.GetString(kSecQibTransferFile, kKeyQibTransferFormat, defaults.transferFormat, kTransferFormatRoom,
              s.transferFormat);
  int separator = r.GetInt(kSecQibTransferFile, kKeyQibTransferSeparator, 0);
  s.transferSeparator = (separator < 0 || separator > 3) ? 0 : separator;
  // Returns target and mode packed together: the target plus 4 when the mode is 1. For example,
  // target 2 with mode 1 returns 6; the result always lies in 0..7.
  return s.importTarget + (s.importMode == 1 ? 4 : 0);
}

// The target and mode are stored from the parameters, not from s.importTarget and s.importMode.
// The transfer format and separator are not written here; SaveTransferFileSettings handles them.
int SaveImportSettings(std::u16string_view settingsFile, const ImportSettings& s, int target, int mode) {
  ProfileWriter w(settingsFile);
  const std::u16string_view sec = kSecQibImportFile;
  w.Set(sec, kKeyTagName, s.tagName);
  w.Set(sec, kKeyTagComment, s.tagComment);
  w.Set(sec, kKeySourceTemplate, s.sourceTemplate);
  for (int i = 0; i < kImportTagCount; ++i) w.Set(sec, kImportTagKeys[i], SkipLeadingBlanks(s.tags[i]));
  w.Set(sec, kKeyAuthorToSpace, s.authorToSpace);
  w.Set(sec, kKeyKeywordToSpace, s.keywordToSpace);
  w.Set(sec, kKeyAuthorToComma, s.authorToComma);
  w.Set(sec, kKeyKeywordToComma, s.keywordToComma);
  w.Set(sec, kKeyAuthorToClear, s.authorToClear);
  w.Set(sec, kKeyKeywordToClear, s.keywordToClear);
  w.SetInt(sec, kKeyMakeAuthor, s.makeAuthor);
  w.SetInt(sec, kKeyMakeSource, s.makeSource);
  w.SetInt(sec, kKeyTagStringent, s.tagStringent);
  w.SetInt(sec, kKeyReadAllData, s.readAllData);
  w.SetInt(sec, kKeyLimitNumber, s.limitNumber);
  w.SetInt(sec, kKeySpaceNeglected, s.spaceNeglected);
  w.SetInt(sec, kKeySourceOption, s.sourceOption);
  w.SetInt(sec, kKeyAuthorInitial, s.authorInitial);
  w.Set(sec, kKeyDelimiter, s.delimiter);
  w.Set(sec, kKeyLimitation, s.limitation);
  w.SetInt(sec, kKeyImportTarget, target);
  w.SetInt(sec, kKeyImportMode, mode);
  return w.Commit();
}

// Writes only these two keys and leaves the rest of the import settings as they are.
int SaveImportTarget(std::u16string_view settingsFile, int target, int mode) {
  ProfileWriter w(settingsFile);
  w.SetInt(kSecQibImportFile, kKeyImportTarget, target);
  w.SetInt(kSecQibImportFile, kKeyImportMode, mode);
  return w.Commit();
}

int SaveTransferFileSettings(std::u16string_view settingsFile, std::u16string_view format, int separator) {
  ProfileWriter w(settingsFile);
  w.Set(kSecQibTransferFile, kKeyQibTransferFormat, format);
  w.SetInt(kSecQibTransferFile, kKeyQibTransferSeparator, separator);
  return w.Commit();
}

int GetSpaceConversion(std::u16string_view settingsFile, std::u16string& author, std::u16string& keyword,
                       std::u16string_view def) {
  // Reads the same two keys GetImportSettings reads for this pair, with the caller's default, and
  // always returns 0.
  ReadPair(ProfileReader(settingsFile), kKeyAuthorToSpace, kKeyKeywordToSpace, author, keyword, def);
  return 0;
}

int GetCommaConversion(std::u16string_view settingsFile, std::u16string& author, std::u16string& keyword,
                       std::u16string_view def) {
  ReadPair(ProfileReader(settingsFile), kKeyAuthorToComma, kKeyKeywordToComma, author, keyword, def);
  return 0;
}

int GetClearConversion(std::u16string_view settingsFile, std::u16string& author, std::u16string& keyword,
                       std::u16string_view def) {
  ReadPair(ProfileReader(settingsFile), kKeyAuthorToClear, kKeyKeywordToClear, author, keyword, def);
  return 0;
}

// ---- QibSourceOption ---------------------------------------------------------------------

int GetSourceOption(std::u16string_view settingsFile, std::u16string& sourceTemplate) {
  ProfileReader r(settingsFile);
  // This is a separate section from the import's source template, with its own room.
  r.GetString(kSecQibSourceOption, kKeySourceTemplate, u"J V{:}P", kToolTemplateRoom, sourceTemplate);
  // The options are returned as stored, not masked to three bits the way GetImportSettings masks
  // its copy.
  return r.GetInt(kSecQibSourceOption, kKeySourceOption, 0);
}

int SaveSourceOption(std::u16string_view settingsFile, std::u16string_view sourceTemplate, int options) {
  ProfileWriter w(settingsFile);
  w.Set(kSecQibSourceOption, kKeySourceTemplate, sourceTemplate);
  w.SetInt(kSecQibSourceOption, kKeySourceOption, options);
  return w.Commit();
}

// ---- SearchOption ----------------------------------------------------------------------------

int GetSearchTarget(std::u16string_view settingsFile) {
  // A missing key reads as the all-fields target.
  int v = ProfileReader(settingsFile).GetInt(kSecSearchOption, kKeySearchTarget, kSearchTargetAllFields);
  if (v == kSearchTargetIndex || v == kSearchTargetAllFields) return v;
  // An unknown target is repaired in the file as well, so every reader agrees.
  WriteProfileInt(kSecSearchOption, kKeySearchTarget, kSearchTargetAllFields, settingsFile);
  return kSearchTargetAllFields;
}

int SaveSearchTarget(std::u16string_view settingsFile, int target) {
  return WriteProfileInt(kSecSearchOption, kKeySearchTarget, target, settingsFile);
}

int GetIndexCommandHistory(std::u16string_view settingsFile, CommandHistory& history) {
  return ReadHistory(settingsFile, kKeyIndexCommandPrefix, history);
}

int GetSearchCommandHistory(std::u16string_view settingsFile, CommandHistory& history) {
  return ReadHistory(settingsFile, kKeySearchCommandPrefix, history);
}

int SaveIndexCommandHistory(std::u16string_view settingsFile, int count, const std::u16string* texts) {
  return WriteHistory(settingsFile, kKeyIndexCommandPrefix, count, texts);
}

int SaveSearchCommandHistory(std::u16string_view settingsFile, int count, const std::u16string* texts) {
  return WriteHistory(settingsFile, kKeySearchCommandPrefix, count, texts);
}

// ---- SortMethod / QibFormatSort ----------------------------------------------------------------

int GetSortMethod(std::u16string_view settingsFile, SortState& sort, int keyCount, int formatFlag) {
  ProfileReader r(settingsFile);
  std::u16string_view sec = SortSection(formatFlag);
  // The default row for each of the three sort keys.
  static constexpr int kDefaults[3] = {0, 6, 1};
  int rows[3];
  bool valid = true;
  for (int i = 0; i < 3; ++i) {
    rows[i] = r.GetInt(sec, NumberedKey(kKeySortTargetPrefix, i + 1), kDefaults[i]);
    // Any row outside 0..keyCount-1 marks the whole set invalid.
    if (rows[i] < 0 || rows[i] >= keyCount) valid = false;
  }
  // Keys 2 and 3 may both be row 11, "- (Nothing)": one key and nothing after it.
  constexpr int kNothingRow = 11;
  const bool bothNothing = rows[1] == kNothingRow && rows[2] == kNothingRow;
  // Duplicate rows also invalidate the set, except keys 2 and 3 both being row 11. For example,
  // {2, 11, 11} is kept, while {2, 5, 5} and {6, 6, 1} fall back.
  if (rows[0] == rows[1] || rows[0] == rows[2] || (rows[1] == rows[2] && !bothNothing)) valid = false;
  // All three rows are replaced by the defaults together, so a bad set never mixes stored and
  // default rows.
  for (int i = 0; i < 3; ++i) sort.keyRows[i] = static_cast<int16_t>(valid ? rows[i] : kDefaults[i]);
  int option = r.GetInt(sec, kKeySortOption, 0);
  // Bits 0 to 2 hold the reverse flags and bit 3 holds case sensitivity. A stored 13 gives
  // reverseBits 5 and caseSensitive 1.
  sort.reverseBits = static_cast<int16_t>(option & 7);
  sort.caseSensitive = (option & 8) ? 1 : 0;
  return 0;
}

int SaveSortMethod(std::u16string_view settingsFile, const SortState& sort, int formatFlag) {
  ProfileWriter w(settingsFile);
  std::u16string_view sec = SortSection(formatFlag);
  for (int i = 0; i < 3; ++i) w.SetInt(sec, NumberedKey(kKeySortTargetPrefix, i + 1), sort.keyRows[i]);
  // The inverse of the read: reverseBits 5 with case sensitivity on stores 13.
  w.SetInt(sec, kKeySortOption, (sort.reverseBits & 7) + 8 * (sort.caseSensitive != 0 ? 1 : 0));
  return w.Commit();
}

// ---- NumberingOpton, Dictionary -----------------------------------------------------------------

int GetUseIdNumber(std::u16string_view settingsFile) {
  // Returned as stored, without normalising.
  return ProfileReader(settingsFile).GetInt(kSecNumberingOpton, kKeyUseIDNumber, 0);
}

int SaveUseIdNumber(std::u16string_view settingsFile, int value) {
  return WriteProfileInt(kSecNumberingOpton, kKeyUseIDNumber, value, settingsFile);
}

int GetAbbreviationOptions(std::u16string_view settingsFile) {
  ProfileReader r(settingsFile);
  int bits = 0;
  // A nonzero use setting sets bit value 2. The out setting sets bit value 1 only when it is
  // exactly 1, and it defaults to 1. Both on gives 3; a file with neither key gives 1.
  if (r.GetInt(kSecDictionary, kKeyUseAbbreviation, 0) != 0) bits |= 2;
  if (r.GetInt(kSecDictionary, kKeyOutAbbreviation, 1) == 1) bits |= 1;
  return bits;
}

int SaveAbbreviationOptions(std::u16string_view settingsFile, int useAbbreviation, int outAbbreviation) {
  ProfileWriter w(settingsFile);
  w.SetInt(kSecDictionary, kKeyUseAbbreviation, useAbbreviation);
  w.SetInt(kSecDictionary, kKeyOutAbbreviation, outAbbreviation);
  return w.Commit();
}

int GetDicService(std::u16string_view settingsFile) {
  // Positive reads as 1 and anything else as 0. SaveDicService normalises the same way, so the
  // stored value stays 0 or 1.
  return ProfileReader(settingsFile).GetInt(kSecDictionary, kKeyDicService, 0) > 0 ? 1 : 0;
}

int SaveDicService(std::u16string_view settingsFile, int value) {
  return WriteProfileInt(kSecDictionary, kKeyDicService, value > 0 ? 1 : 0, settingsFile);
}

}  // namespace qib
