// Reading and writing the current citation format's keys of Qib.ini, the recent
// list templates, and the hooks that let InitCitationFormat apply them.
#include "format/formatsettings.h"

#include <algorithm>

#include "settings/settings.h"
#include "settings/settingsnames.h"
#include "platform/collate.h"
#include "platform/profile.h"

namespace qib {
namespace {

// Only the low 16 bits of a stored integer reach a format field.
int16_t Low16(int v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu)); }

// One integer key of a format section: its profile name, the int16_t field of OutputFormat it
// fills, and the value used when the key is absent. ReadInts and WriteInts walk the same table, so
// a field is read from and written back to the same key, in file order.
struct IntKey {
  const char16_t* key;
  int16_t OutputFormat::*field;
  int def;
};

// QibFormatText integers, in their order in the file.
constexpr IntKey kTextInts[] = {
    {kKeyNumber, &OutputFormat::Numbering, 1},         {kKeyNumberType, &OutputFormat::NumberType, 2},
    {kKeyCiteType, &OutputFormat::CiteType, 0},        {kKeyCiteOption, &OutputFormat::CiteOption, 2},
    {kKeyAuthorNumber, &OutputFormat::AuthorNumber, 2}, {kKeyLeadingAuthor, &OutputFormat::LeadingAuthor, 1},
    {kKeyAuthorOption, &OutputFormat::AuthorFlags, 0}, {kKeyPuctuation, &OutputFormat::Punctuation, 0}};

// QibFormatList integers of the [List] part, in their order in the file.
constexpr IntKey kListInts[] = {
    {kKeyNumber, &OutputFormat::Numbering, 1},          {kKeyNumberType, &OutputFormat::NumberType, 2},
    {kKeyAuthorNumber, &OutputFormat::AuthorNumber, 0}, {kKeyLeadingAuthor, &OutputFormat::LeadingAuthor, 0},
    {kKeyAuthorOption, &OutputFormat::AuthorFlags, 0},  {kKeyPuctuation, &OutputFormat::Punctuation, 0},
    {kKeyToUpper, &OutputFormat::ToUpper, 0}};

// Each value passes through Low16 before it reaches a field, so a stored 65537 becomes 1 and 65535
// becomes -1.
void ReadInts(const ProfileReader& r, std::u16string_view sec, const IntKey* keys, size_t n, OutputFormat& part) {
  for (size_t i = 0; i < n; ++i) part.*(keys[i].field) = Low16(r.GetInt(sec, keys[i].key, keys[i].def));
}

void WriteInts(ProfileWriter& w, std::u16string_view sec, const IntKey* keys, size_t n, const OutputFormat& part) {
  for (size_t i = 0; i < n; ++i) w.SetInt(sec, keys[i].key, part.*(keys[i].field));
}

// N is the size of the fixed slot. `room` is passed only to GetString, and SetSlotText puts the
// result into the slot.
template <size_t N>
void ReadSlot(const ProfileReader& r, std::u16string_view sec, std::u16string_view key, std::u16string_view def,
              size_t room, char16_t (&slot)[N]) {
  SetSlotText(slot, r.GetString(sec, key, def, room));
}

// The et-al and separator texts of a part (room 10 each).
void ReadNameTexts(const ProfileReader& r, std::u16string_view sec, OutputFormat& part) {
  ReadSlot(r, sec, kKeyEtal, u"et al", kEtalUnits, part.Etal);
  ReadSlot(r, sec, kKeyJEtal, u"その他", kEtalUnits, part.Jetal);
  ReadSlot(r, sec, kKeySeparator, u",", kEtalUnits, part.Separator);
  ReadSlot(r, sec, kKeyJSeparator, u"、", kEtalUnits, part.JSeparator);
}

void WriteNameTexts(ProfileWriter& w, std::u16string_view sec, const OutputFormat& part) {
  w.Set(sec, kKeyEtal, SlotText(part.Etal));
  w.Set(sec, kKeyJEtal, SlotText(part.Jetal));
  w.Set(sec, kKeySeparator, SlotText(part.Separator));
  w.Set(sec, kKeyJSeparator, SlotText(part.JSeparator));
}

// Moves a template to the front of a recent list (see PushRecentFormat).
void PushRecentTemplate(std::u16string (&list)[kRecentFormats], std::u16string_view tmpl) {
  // The kept entry is at most kRecentFormatRoom - 1 = 79 units, so with a terminator it fits the
  // room of 80 each entry has.
  std::u16string entry(tmpl.substr(0, std::min(tmpl.size(), kRecentFormatRoom - 1)));
  int found = kRecentFormats - 1;  // with no equal entry the last one is dropped
  for (int i = 0; i < kRecentFormats; ++i) {
    // The match ignores case, and the new spelling replaces the old one. With {a, b, c, d},
    // pushing "C" finds index 2 and gives {C, a, b, d}; pushing "e" finds nothing, keeps found at
    // 3 and gives {e, a, b, c}.
    if (CompareTextNoCase(list[i], entry) == 0) {
      found = i;
      break;
    }
  }
  // Shifting down from `found` overwrites the matched or last entry, so the template never appears
  // twice.
  for (int i = found; i > 0; --i) list[i] = std::move(list[i - 1]);
  list[0] = std::move(entry);
}

}  // namespace

int GetCitationFormatSettings(std::u16string_view settingsFile, CitationFormat& format) {
  SortState sort;
  // GetSortMethod validates the sort keys. Its three key rows, case flag and reverse bits are then
  // copied into fixed words of SortState.
  GetSortMethod(settingsFile, sort, kSortKeyCount, 1);
  format.SortState[kSortWordTarget1] = sort.keyRows[0];
  format.SortState[kSortWordTarget2] = sort.keyRows[1];
  format.SortState[kSortWordTarget3] = sort.keyRows[2];
  format.SortState[kSortWordCaseSensitive] = sort.caseSensitive;
  format.SortState[kSortWordReverseBits] = sort.reverseBits;

  ProfileReader r(settingsFile);
  format.SortRequired = Low16(r.GetInt(kSecQibFormatSort, kKeySortSwitch, 0));
  format.CitationMethod = kMethodNormal;
  // The method starts as normal, and DuplicatedCitation is tested after GroupCitation, so when
  // both are set the result is kMethodDuplicated. GroupCitation is tested on its low 16 bits,
  // DuplicatedCitation on its whole value.
  if (Low16(r.GetInt(kSecCitationMethod, kKeyGroupCitation, 0)) != 0) format.CitationMethod = kMethodGroup;
  if (r.GetInt(kSecCitationMethod, kKeyDuplicatedCitation, 0) != 0) format.CitationMethod = kMethodDuplicated;

  OutputFormat& text = format.Text;
  ReadInts(r, kSecQibFormatText, kTextInts, std::size(kTextInts), text);
  ReadSlot(r, kSecQibFormatText, kKeyCiteCommand, u"", kCommandUnits, text.Command);
  ReadSlot(r, kSecQibFormatText, kKeyDuplicatedRecord, u"", kCommandUnits, format.DupRecordTemplate);
  ReadNameTexts(r, kSecQibFormatText, text);
  // StartNumber has no key in the file, so every read resets it to 1.
  text.StartNumber = 1;

  OutputFormat& list = format.List;
  ReadSlot(r, kSecQibFormatList, kKeyTitle, u"REFERENCES", kTitleOfListUnits, format.TitleOfList);
  ReadInts(r, kSecQibFormatList, kListInts, std::size(kListInts), list);
  // Exceptions are numbered from 1, so element 0 of ExceptionItem and ExceptionCommand is not
  // touched here.
  for (int k = 1; k <= kExceptionCount; ++k) {
    list.ExceptionItem[k] = Low16(r.GetInt(kSecQibFormatList, NumberedKey(kKeyExceptionFormatPrefix, k), 0));
    ReadSlot(r, kSecQibFormatList, NumberedKey(kKeyExceptionCommandPrefix, k), u"", kCommandUnits,
             list.ExceptionCommand[k]);
  }
  ReadSlot(r, kSecQibFormatList, kKeyFilterDll, u"", kCommandUnits, list.FilterDll);
  ReadNameTexts(r, kSecQibFormatList, list);
  return 0;
}

int GetRecentFormats(std::u16string_view settingsFile, FormatState& state, CitationFormat& format) {
  ProfileReader r(settingsFile);
  for (int i = 0; i < kRecentFormats; ++i) {
    // Only Format1 has a default template; Format2 to Format4 default to empty. Each entry is read
    // with the room of 80.
    state.RecentFormatList[i] = r.GetString(kSecQibFormatList, NumberedKey(kKeyFormatPrefix, i + 1),
                                            i == 0 ? u"A: T. S,Y\\n" : u"", kRecentFormatRoom);
  }
  // Format1 doubles as the [List] Command. SaveCitationFormatSettings pushes that Command to the
  // front of the recent list, so the pair comes back the same at the next read.
  SetSlotText(format.List.Command, state.RecentFormatList[0]);
  // OutputDoubleByte defaults to 1 and is kept in the state, not in the format.
  SetOutputDoubleByte(state, r.GetInt(kSecQibFormatList, kKeyOutputDoubleByte, 1));
  return 0;
}

int SaveCitationFormatSettings(std::u16string_view settingsFile, const FormatState& state,
                               const CitationFormat& format) {
  ProfileWriter w(settingsFile);
  w.Set(kSecQibFormatList, kKeyTitle, SlotText(format.TitleOfList));

  w.SetInt(kSecQibFormatSort, NumberedKey(kKeySortTargetPrefix, 1), format.SortState[kSortWordTarget1]);
  w.SetInt(kSecQibFormatSort, NumberedKey(kKeySortTargetPrefix, 2), format.SortState[kSortWordTarget2]);
  w.SetInt(kSecQibFormatSort, NumberedKey(kKeySortTargetPrefix, 3), format.SortState[kSortWordTarget3]);
  // SortOption packs the low three reverse bits with 8 for case sensitivity. Reverse bits 5 with
  // case on give 5 + 8 = 13; reverse bits 9 keep only 1.
  w.SetInt(kSecQibFormatSort, kKeySortOption,
           (format.SortState[kSortWordReverseBits] & 7) + 8 * (format.SortState[kSortWordCaseSensitive] != 0 ? 1 : 0));
  w.SetInt(kSecQibFormatSort, kKeySortSwitch, format.SortRequired);

  // At most one of the two flags is written as 1, which matches the order of the tests on reading,
  // so a Group or Duplicated method reads back as itself.
  w.SetInt(kSecCitationMethod, kKeyGroupCitation, format.CitationMethod == kMethodGroup ? 1 : 0);
  w.SetInt(kSecCitationMethod, kKeyDuplicatedCitation, format.CitationMethod == kMethodDuplicated ? 1 : 0);

  const OutputFormat& text = format.Text;
  WriteInts(w, kSecQibFormatText, kTextInts, std::size(kTextInts), text);
  w.Set(kSecQibFormatText, kKeyCiteCommand, SlotText(text.Command));
  w.Set(kSecQibFormatText, kKeyDuplicatedRecord, SlotText(format.DupRecordTemplate));
  WriteNameTexts(w, kSecQibFormatText, text);

  // The [List] Command has no key of its own: it comes back at start-up as
  // Format1, so it goes to the front of the recent list before that is written.
  std::u16string recent[kRecentFormats];
  // The recent list is copied because the state is const here. The push changes only what is
  // written, not the state's own list.
  std::copy(std::begin(state.RecentFormatList), std::end(state.RecentFormatList), std::begin(recent));
  // An empty Command leaves the recent list as it stands.
  if (!SlotText(format.List.Command).empty()) PushRecentTemplate(recent, SlotText(format.List.Command));
  for (int i = 0; i < kRecentFormats; ++i) w.Set(kSecQibFormatList, NumberedKey(kKeyFormatPrefix, i + 1), recent[i]);
  w.SetInt(kSecQibFormatList, kKeyOutputDoubleByte, GetOutputDoubleByte(state));

  const OutputFormat& list = format.List;
  WriteInts(w, kSecQibFormatList, kListInts, std::size(kListInts), list);
  for (int k = 1; k <= kExceptionCount; ++k) {
    w.SetInt(kSecQibFormatList, NumberedKey(kKeyExceptionFormatPrefix, k), list.ExceptionItem[k]);
    w.Set(kSecQibFormatList, NumberedKey(kKeyExceptionCommandPrefix, k), SlotText(list.ExceptionCommand[k]));
  }
  w.Set(kSecQibFormatList, kKeyFilterDll, SlotText(list.FilterDll));
  WriteNameTexts(w, kSecQibFormatList, list);
  return w.Commit();
}

std::u16string_view GetRecentFormat(const FormatState& state, int n) {
  // Indices outside 0 to kRecentFormats-1 give an empty view instead of reading past the array.
  if (n < 0 || n >= kRecentFormats) return {};
  return state.RecentFormatList[n];
}

void PushRecentFormat(FormatState& state, std::u16string_view tmpl) { PushRecentTemplate(state.RecentFormatList, tmpl); }

void UseFormatSettingsFile(FormatState& state, std::u16string_view settingsFile) {
  // The path is copied into an owned string so the hooks stay valid after the caller's view goes
  // away. Each lambda captures its own copy.
  std::u16string file(settingsFile);
  // The hook first reads the recent list, which sets the [List] Command from Format1, and then the
  // format keys, which never write that Command.
  state.settings.applyFormatSettings = [file](FormatState& s, CitationFormat& format) {
    GetRecentFormats(file, s, format);
    GetCitationFormatSettings(file, format);
  };
  state.settings.loadSplitMarkers = [file](FieldSplitMarkers& markers) { GetFormatSeparators(file, markers); };
}

}  // namespace qib
