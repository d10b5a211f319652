// The citation format record: the codec of its 5,742-byte stored image, the
// range checks applied to every loaded format, and the built-in cite-type and
// number-style tables. The byte layout is laid out in citationformat.h.
#include "format/citationformat.h"

#include <algorithm>

#include "format/citationconst.h"

namespace qib {

namespace {

// Byte offsets within an OutputFormat part.
constexpr std::size_t kOfNumbering = 0;
// Every numeric field is a 2-byte word. Text slots hold 2-byte units, and a slot's byte length is
// twice its unit count.
constexpr std::size_t kOfNumberOrigin = 2;
constexpr std::size_t kOfNumberType = 4;
constexpr std::size_t kOfStartNumber = 6;
constexpr std::size_t kOfRecordId = 8;
constexpr std::size_t kOfCharPerLine = 10;
constexpr std::size_t kOfHeadSpace = 12;
constexpr std::size_t kOfCiteType = 14;
constexpr std::size_t kOfCiteOption = 16;
constexpr std::size_t kOfAuthorNumber = 18;
constexpr std::size_t kOfLeadingAuthor = 20;
constexpr std::size_t kOfAuthorFlags = 22;
constexpr std::size_t kOfPunctuation = 24;
constexpr std::size_t kOfPageFlags = 26;
constexpr std::size_t kOfOutputFlags = 28;
constexpr std::size_t kOfReserved15 = 30;
constexpr std::size_t kOfToUpper = 34;
// kExceptionCount + 1 words from byte 36; slot 0 is stored too.
constexpr std::size_t kOfExceptionItem0 = 36;   // slot 0 (reserved), 1..10 follow
constexpr std::size_t kOfReserved29 = 58;
constexpr std::size_t kOfCommand = 68;
constexpr std::size_t kOfExceptionCommand1 = 228;
// Shares byte 228 with the exception templates: the Text part stores its comment there, and the
// List part stores its exception templates. DupRecordTemplate and FilterDll share byte 2468 in the
// same way.
constexpr std::size_t kOfFormatComment = 228;   // [Text] only
constexpr std::size_t kOfFilterDll = 2468;
constexpr std::size_t kOfDupRecordTemplate = 2468;  // [Text] only
constexpr std::size_t kOfEtal = 2628;
constexpr std::size_t kOfJetal = 2648;
constexpr std::size_t kOfSeparator = 2668;
constexpr std::size_t kOfJSeparator = 2688;

// Byte offsets of the header.
constexpr std::size_t kHdLinkWord = 0;
constexpr std::size_t kHdFormatName = 2;
constexpr std::size_t kHdTitleOfList = 102;
constexpr std::size_t kHdSortRequired = 262;
constexpr std::size_t kHdSortState = 264;
constexpr std::size_t kHdCitationMethod = 284;

// Writes the low byte first. Negative values keep their two's-complement bits, so -1 becomes 0xFF
// 0xFF.
void Put16(unsigned char* out, std::size_t offset, int16_t value) {
  auto v = static_cast<uint16_t>(value);
  out[offset] = static_cast<unsigned char>(v & 0xFF);
  out[offset + 1] = static_cast<unsigned char>(v >> 8);
}

int16_t Get16(const unsigned char* in, std::size_t offset) {
  // Reassembles the low-first bytes and reinterprets them as signed, so 0xFF 0xFF reads back as
  // -1.
  return static_cast<int16_t>(static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8)));
}

// Writes a slot of `units` units; the last unit is always a terminator.
void PutText(unsigned char* out, std::size_t offset, const char16_t* slot, std::size_t units) {
  bool ended = false;
  for (std::size_t i = 0; i < units; ++i) {
    // After the first NUL every unit is written as 0, and the last unit is always 0. With 4 units,
    // "abcdef" is stored as a, b, c, 0, and slot is never read past its first NUL.
    char16_t c = ended || i + 1 == units ? 0 : slot[i];
    if (c == 0) ended = true;
    Put16(out, offset + 2 * i, static_cast<int16_t>(c));
  }
}

// Reads a slot; the text stops at its first NUL and the slot is always terminated.
void GetText(const unsigned char* in, std::size_t offset, char16_t* slot, std::size_t units) {
  bool ended = false;
  for (std::size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(static_cast<uint16_t>(Get16(in, offset + 2 * i)));
    // The same rule on reading: stored units after a NUL are dropped, so the slot holds no
    // leftovers past its terminator.
    if (ended || i + 1 == units) c = 0;
    if (c == 0) ended = true;
    slot[i] = c;
  }
}

// textOwner is non-null only for the Text part. It selects which of the two overlapping areas is
// written: comment and duplicate template, or exception templates and filter DLL.
void EncodePart(const OutputFormat& f, unsigned char* p, const CitationFormat* textOwner) {
  Put16(p, kOfNumbering, f.Numbering);
  Put16(p, kOfNumberOrigin, f.NumberOrigin);
  Put16(p, kOfNumberType, f.NumberType);
  Put16(p, kOfStartNumber, f.StartNumber);
  Put16(p, kOfRecordId, f.RecordId);
  Put16(p, kOfCharPerLine, f.CharPerLine);
  Put16(p, kOfHeadSpace, f.HeadSpace);
  Put16(p, kOfCiteType, f.CiteType);
  Put16(p, kOfCiteOption, f.CiteOption);
  Put16(p, kOfAuthorNumber, f.AuthorNumber);
  Put16(p, kOfLeadingAuthor, f.LeadingAuthor);
  Put16(p, kOfAuthorFlags, f.AuthorFlags);
  Put16(p, kOfPunctuation, f.Punctuation);
  Put16(p, kOfPageFlags, f.PageFlags);
  Put16(p, kOfOutputFlags, f.OutputFlags);
  for (int i = 0; i < 2; ++i) Put16(p, kOfReserved15 + 2 * i, f.Reserved15[i]);
  Put16(p, kOfToUpper, f.ToUpper);
  for (int i = 0; i <= kExceptionCount; ++i) Put16(p, kOfExceptionItem0 + 2 * i, f.ExceptionItem[i]);
  for (int i = 0; i < 5; ++i) Put16(p, kOfReserved29 + 2 * i, f.Reserved29[i]);
  PutText(p, kOfCommand, f.Command, kCommandUnits);
  if (textOwner) {
    PutText(p, kOfFormatComment, textOwner->FormatComment, kFormatCommentUnits);
    PutText(p, kOfDupRecordTemplate, textOwner->DupRecordTemplate, kCommandUnits);
  } else {
    for (int i = 1; i <= kExceptionCount; ++i)
      PutText(p, kOfExceptionCommand1 + 2 * kCommandUnits * (i - 1), f.ExceptionCommand[i], kCommandUnits);
    // The 320 reserved units after the exception templates stay zero.
    PutText(p, kOfFilterDll, f.FilterDll, kCommandUnits);
  }
  PutText(p, kOfEtal, f.Etal, kEtalUnits);
  PutText(p, kOfJetal, f.Jetal, kEtalUnits);
  PutText(p, kOfSeparator, f.Separator, kEtalUnits);
  PutText(p, kOfJSeparator, f.JSeparator, kEtalUnits);
}

void DecodePart(const unsigned char* p, OutputFormat& f, CitationFormat* textOwner) {
  f.Numbering = Get16(p, kOfNumbering);
  f.NumberOrigin = Get16(p, kOfNumberOrigin);
  f.NumberType = Get16(p, kOfNumberType);
  f.StartNumber = Get16(p, kOfStartNumber);
  f.RecordId = Get16(p, kOfRecordId);
  f.CharPerLine = Get16(p, kOfCharPerLine);
  f.HeadSpace = Get16(p, kOfHeadSpace);
  f.CiteType = Get16(p, kOfCiteType);
  f.CiteOption = Get16(p, kOfCiteOption);
  f.AuthorNumber = Get16(p, kOfAuthorNumber);
  f.LeadingAuthor = Get16(p, kOfLeadingAuthor);
  f.AuthorFlags = Get16(p, kOfAuthorFlags);
  f.Punctuation = Get16(p, kOfPunctuation);
  f.PageFlags = Get16(p, kOfPageFlags);
  f.OutputFlags = Get16(p, kOfOutputFlags);
  for (int i = 0; i < 2; ++i) f.Reserved15[i] = Get16(p, kOfReserved15 + 2 * i);
  f.ToUpper = Get16(p, kOfToUpper);
  for (int i = 0; i <= kExceptionCount; ++i) f.ExceptionItem[i] = Get16(p, kOfExceptionItem0 + 2 * i);
  for (int i = 0; i < 5; ++i) f.Reserved29[i] = Get16(p, kOfReserved29 + 2 * i);
  GetText(p, kOfCommand, f.Command, kCommandUnits);
  // Cleared first because the Text part never loads these slots, so a decoded Text part always has
  // them empty rather than keeping earlier contents.
  for (auto& slot : f.ExceptionCommand) std::fill(std::begin(slot), std::end(slot), u'\0');
  std::fill(std::begin(f.FilterDll), std::end(f.FilterDll), u'\0');
  if (textOwner) {
    GetText(p, kOfFormatComment, textOwner->FormatComment, kFormatCommentUnits);
    GetText(p, kOfDupRecordTemplate, textOwner->DupRecordTemplate, kCommandUnits);
  } else {
    for (int i = 1; i <= kExceptionCount; ++i)
      GetText(p, kOfExceptionCommand1 + 2 * kCommandUnits * (i - 1), f.ExceptionCommand[i], kCommandUnits);
    GetText(p, kOfFilterDll, f.FilterDll, kCommandUnits);
  }
  GetText(p, kOfEtal, f.Etal, kEtalUnits);
  GetText(p, kOfJetal, f.Jetal, kEtalUnits);
  GetText(p, kOfSeparator, f.Separator, kEtalUnits);
  GetText(p, kOfJSeparator, f.JSeparator, kEtalUnits);
}

template <std::size_t N>
int TerminateSlot(char16_t (&slot)[N]) {
  // Forces the last unit to NUL and returns 1 only if it had to change it, so callers can count
  // repairs.
  if (slot[N - 1] == 0) return 0;
  slot[N - 1] = 0;
  return 1;
}

int Clamp(int16_t& value, int low, int high) {
  // Returns 1 when the value moved. For example, HeadSpace 12 becomes 8.
  int16_t v = static_cast<int16_t>(std::clamp<int>(value, low, high));
  if (v == value) return 0;
  value = v;
  return 1;
}

// Returns how many fields were repaired; 0 means the part was already in range.
int ValidatePart(OutputFormat& f) {
  int changed = 0;
  changed += Clamp(f.NumberType, 0, kNumberStyleRows - 1);
  changed += Clamp(f.CiteType, 0, kCiteTypeRows - 1);
  changed += Clamp(f.HeadSpace, 0, 8);
  if (f.StartNumber < 1) { f.StartNumber = 1; ++changed; }
  if (f.CharPerLine < 0) { f.CharPerLine = 0; ++changed; }
  // CharPerLine 0 is left as is, and any other value is forced into 20..120. Because the negative
  // check runs first, -3 becomes 0 rather than 20, and 150 becomes 120.
  if (f.CharPerLine != 0) changed += Clamp(f.CharPerLine, 20, 120);
  changed += TerminateSlot(f.Command);
  for (auto& slot : f.ExceptionCommand) changed += TerminateSlot(slot);
  changed += TerminateSlot(f.FilterDll);
  changed += TerminateSlot(f.Etal);
  changed += TerminateSlot(f.Jetal);
  changed += TerminateSlot(f.Separator);
  changed += TerminateSlot(f.JSeparator);
  return changed;
}

// The row index is a NumberType. GetNumberStyle falls back to row 0 for any index outside the
// table.
const NumberStyleRow kNumberStyles[kNumberStyleRows] = {
    {u"- (なし)", u"", u"", u"", u""},
    {u"123", u"", u"", u"", u""},
    {u"123.(period)", u"", u".", u".", u""},
    {u"123,(comma)", u"", u",", u",", u""},
    {u"123:(colon)", u"", u";", u":", u""},
    {u"123;(semicolon)", u"", u";", u";", u""},
    {u"123)", u"", u",", u")", u")"},
    {u"123]", u"", u",", u"]", u"]"},
    {u"(123)", u"(", u",", u")", u")"},
    {u"[123]", u"[", u",", u"]", u"]"},
};

// Built-in cite types indexed by CiteType. FormatState copies these rows, and SplitOwnCiteString
// may overwrite the own row in that copy.
const CiteTypeRow kCiteTypes[kCiteTypeRows] = {
    {u"(著者名, 年度)", u"(", u"A, Y", u"; ", u")"},
    {u"(著者名)", u"(", u"A", u"; ", u")"},
    {u"(著者名: 出典,年度)", u"(", u"A: S,Y", u"; ", u")"},
    {u"著者名, 年度", u"", u"A, Y", u"; ", u""},
    {u"著者名", u"", u"A", u"; ", u""},
    {u"著者名: 出典,年度", u"", u"A: S,Y", u"; ", u""},
    {u"---自分で入力---", u"", u"", u"; ", u""},
};

}  // namespace

void EncodeCitationFormat(const CitationFormat& format, unsigned char* out) {
  // The whole image is zeroed first, so reserved words and the unused overlapping areas are stored
  // as zero.
  std::fill(out, out + kCitationFormatBytes, static_cast<unsigned char>(0));
  Put16(out, kHdLinkWord, format.LinkWord);
  PutText(out, kHdFormatName, format.FormatName, kFormatNameUnits);
  PutText(out, kHdTitleOfList, format.TitleOfList, kTitleOfListUnits);
  Put16(out, kHdSortRequired, format.SortRequired);
  for (std::size_t i = 0; i < kSortStateWords; ++i) Put16(out, kHdSortState + 2 * i, format.SortState[i]);
  Put16(out, kHdCitationMethod, format.CitationMethod);
  EncodePart(format.Text, out + kTextPartOffset, &format);
  EncodePart(format.List, out + kListPartOffset, nullptr);
}

std::string EncodeCitationFormat(const CitationFormat& format) {
  std::string image(kCitationFormatBytes, '\0');
  EncodeCitationFormat(format, reinterpret_cast<unsigned char*>(image.data()));
  return image;
}

int DecodeCitationFormat(const unsigned char* image, std::size_t size, CitationFormat& format) {
  // A null or short image returns kFormatCodecShort and leaves format untouched.
  if (image == nullptr || size < kCitationFormatBytes) return kFormatCodecShort;
  format.LinkWord = Get16(image, kHdLinkWord);
  GetText(image, kHdFormatName, format.FormatName, kFormatNameUnits);
  GetText(image, kHdTitleOfList, format.TitleOfList, kTitleOfListUnits);
  format.SortRequired = Get16(image, kHdSortRequired);
  for (std::size_t i = 0; i < kSortStateWords; ++i) format.SortState[i] = Get16(image, kHdSortState + 2 * i);
  format.CitationMethod = Get16(image, kHdCitationMethod);
  DecodePart(image + kTextPartOffset, format.Text, &format);
  DecodePart(image + kListPartOffset, format.List, nullptr);
  // Every decoded format is repaired in place. The repair count is discarded, so out-of-range
  // values are fixed silently and decoding still returns 0.
  ValidateCitationFormat(format);
  return 0;
}

int ValidateCitationFormat(CitationFormat& format) {
  int changed = 0;
  // Only the three sort-target words are range-checked; each invalid one is reset to 0.
  for (int i = kSortWordTarget1; i <= kSortWordTarget3; ++i) {
    if (format.SortState[i] < 0 || format.SortState[i] >= kFormatSortKeyRows) {
      format.SortState[i] = 0;
      ++changed;
    }
  }
  if (format.CitationMethod < kMethodNormal || format.CitationMethod > kMethodDuplicated) {
    format.CitationMethod = kMethodNormal;
    ++changed;
  }
  changed += TerminateSlot(format.FormatName);
  changed += TerminateSlot(format.TitleOfList);
  changed += TerminateSlot(format.FormatComment);
  changed += TerminateSlot(format.DupRecordTemplate);
  changed += ValidatePart(format.Text);
  changed += ValidatePart(format.List);
  return changed;
}

const NumberStyleRow& GetNumberStyle(int style) {
  // Any out-of-range style reads as row 0.
  if (style < 0 || style >= kNumberStyleRows) return kNumberStyles[0];
  return kNumberStyles[style];
}

const CiteTypeRow& GetBuiltInCiteType(int row) {
  if (row < 0 || row >= kCiteTypeRows) return kCiteTypes[0];
  return kCiteTypes[row];
}

FormatState::FormatState() {
  // Starts from the built-in rows so lookups work before InitCitationFormat runs.
  for (int row = 0; row < kCiteTypeRows; ++row) CiteTypeTable[row] = GetBuiltInCiteType(row);
}

namespace {

void SetPartTexts(OutputFormat& part) {
  SetSlotText(part.Etal, kDefaultEtal);
  SetSlotText(part.Jetal, kDefaultJetal);
  SetSlotText(part.Separator, kDefaultSeparator);
  SetSlotText(part.JSeparator, kDefaultJSeparator);
}

// The defaults before any settings; `current` when CurrentFormat is filled.
void FillDefaults(const FormatState& state, CitationFormat& f, bool current, bool buffer) {
  // Resets every field to its value-initialised state before the defaults are set, so nothing from
  // the previous format survives.
  f = CitationFormat{};
  SetSlotText(f.FormatName, current ? kCurrentFormatName : kUndecidedFormatName);
  SetSlotText(f.TitleOfList, kDefaultTitleOfList);
  f.SortState[kSortWordTarget1] = 0;
  f.SortState[kSortWordTarget2] = 4;
  f.SortState[kSortWordTarget3] = 1;
  f.SortState[kSortWordFirst] = 1;

  OutputFormat& t = f.Text;
  // A separate buffer starts with Numbering 0; the library's own formats start with 1.
  t.Numbering = buffer ? 0 : 1;
  t.NumberType = 1;
  t.StartNumber = 1;
  t.CiteType = 0;
  t.CiteOption = 2;
  t.AuthorNumber = 2;
  t.LeadingAuthor = 1;
  SetSlotText(t.Command, kDefaultTextTemplate);
  SetPartTexts(t);

  OutputFormat& l = f.List;
  l.StartNumber = 1;
  // The list template is taken from the first entry of RecentFormatList.
  SetSlotText(l.Command, state.RecentFormatList[0]);
  // For the current format, the list part keeps its zeroed numbering and empty Etal/separator
  // texts unless applyFormatSettings fills them.
  if (!current) {
    l.Numbering = 1;
    l.NumberType = 2;
    SetPartTexts(l);
  }
}

}  // namespace

// Exactly one format is filled. A given buffer leaves CurrentFormat and EditedFormat alone.
// settingsFlag builds CurrentFormat from the defaults plus the settings callback, validates it,
// and copies it into EditedFormat. Otherwise only EditedFormat is reset. The cite-type table is
// then rebuilt from whichever format was filled.
void InitCitationFormat(FormatState& state, CitationFormat* buffer, int settingsFlag) {
  CitationFormat* filled = nullptr;
  if (buffer != nullptr) {
    FillDefaults(state, *buffer, false, true);
    filled = buffer;
  } else if (settingsFlag) {
    FillDefaults(state, state.CurrentFormat, true, false);
    if (state.settings.applyFormatSettings) state.settings.applyFormatSettings(state, state.CurrentFormat);
    ValidateCitationFormat(state.CurrentFormat);
    // Forced after validation, so a start number from the settings never reaches the current
    // format's Text part.
    state.CurrentFormat.Text.StartNumber = 1;
    state.EditedFormat = state.CurrentFormat;
    filled = &state.CurrentFormat;
  } else {
    FillDefaults(state, state.EditedFormat, false, false);
    filled = &state.EditedFormat;
  }
  if (state.settings.loadSplitMarkers) state.settings.loadSplitMarkers(state.SplitMarkers);
  RebuildCiteTypeTable(state, *filled);
}

void RebuildCiteTypeTable(FormatState& state, const CitationFormat& format) {
  // The built-in rows are restored first, so a previous own split does not outlive a format
  // change.
  for (int row = 0; row < kCiteTypeRows; ++row) state.CiteTypeTable[row] = GetBuiltInCiteType(row);
  if (format.Text.CiteType == kOwnCiteType) SplitOwnCiteString(state, kOwnCiteType, SlotText(format.Text.Command));
}

void SplitOwnCiteString(FormatState& state, int row, std::u16string_view text) {
  if (row < 0 || row >= kCiteTypeRows) return;
  CiteTypeRow& r = state.CiteTypeTable[row];
  r.Opening.clear();
  r.Closing.clear();
  // At most one bracket is taken from each end. "(A, Y)" gives "(", "A, Y" and ")"; "(A]" gives
  // "(" and "]"; "A" gives no brackets. The row's separator stays the built-in one.
  if (!text.empty() && (text.front() == u'(' || text.front() == u'[')) {
    r.Opening.assign(1, text.front());
    text.remove_prefix(1);
  }
  if (!text.empty() && (text.back() == u')' || text.back() == u']')) {
    r.Closing.assign(1, text.back());
    text.remove_suffix(1);
  }
  r.Template.assign(text.substr(0, kCommandUnits - 1));
}

// Returns -1 for a bad row. Otherwise it returns the text's length and also stores the text as
// EditedFormat's in-text template. Kind 1 joins opening, template and separator; kind 2 joins
// template and separator; kind 4 joins template and closing; any other kind joins opening,
// template and closing.
int GetCiteTypeTemplate(FormatState& state, int kind, int row, std::u16string& text) {
  if (row < 0 || row >= kCiteTypeRows) return -1;
  const CiteTypeRow& r = state.CiteTypeTable[row];
  switch (kind) {
    case 1: text = r.Opening + r.Template + r.Separator; break;
    case 2: text = r.Template + r.Separator; break;
    case 4: text = r.Template + r.Closing; break;
    default: text = r.Opening + r.Template + r.Closing; break;
  }
  SetSlotText(state.EditedFormat.Text.Command, text);
  return static_cast<int>(text.size());
}

std::u16string_view GetNumberStyleOpening(int style, int inText, int forced) {
  const NumberStyleRow& row = GetNumberStyle(style);
  // In-text numbering has no opening unless forced.
  if (inText && !forced) return {};
  return row.Opening;
}

std::u16string_view GetNumberStyleClosing(int style, int inText, int forced) {
  const NumberStyleRow& row = GetNumberStyle(style);
  // Forced gives TextClosing. Otherwise in-text gives the style's separator and the list gives
  // ListSuffix.
  if (forced) return row.TextClosing;
  return inText ? row.Separator : row.ListSuffix;
}

}  // namespace qib
