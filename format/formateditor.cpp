// The citation format editor's rules, the list sheet's page rules and the
// exception slots.
#include "format/formateditor.h"

#include <algorithm>
#include <memory>

#include "core/messages.h"
#include "format/formatsettings.h"
#include "format/template.h"
#include "storage/fields.h"
#include "storage/recordbuffer.h"

namespace qib {

namespace {

// The pending template and the format object it was taken for.
struct PendingTemplate {
  const OutputFormat* format = nullptr;
  std::u16string text;
};
// The pending template lives in one function-local static, so there is a single pending template
// for the whole program, shared by every format object.
PendingTemplate& Pending() {
  static PendingTemplate pending;
  return pending;
}

constexpr int kLanguageBits = kFormatNotJapanese | kFormatJapaneseOnly;

}  // namespace

// A null format or an empty text clears both fields together, so PendingTemplateOf can never match
// a format that has an empty pending text.
void SetPendingTemplate(const OutputFormat* format, std::u16string_view text) {
  PendingTemplate& p = Pending();
  if (format == nullptr || text.empty()) {
    p.format = nullptr;
    p.text.clear();
    return;
  }
  p.format = format;
  // The text is cut to kPendingTemplateUnits - 1 units (511); anything longer is dropped without
  // notice.
  p.text.assign(text.substr(0, kPendingTemplateUnits - 1));
}

std::u16string_view PendingTemplateOf(const OutputFormat& format) {
  const PendingTemplate& p = Pending();
  // Matching is by address, so a copy of the format object sees no pending template, even when its
  // contents are equal.
  return p.format == &format ? std::u16string_view(p.text) : std::u16string_view();
}

bool CitationMethodAllowed(const CitationFormat& format) {
  // This is the exact negation of the condition in SettleCitationMethod, so a method allowed here
  // is never reset there.
  return format.SortRequired == 0 && format.List.Numbering != 0 && format.Text.Numbering != 0;
}

void ChooseCitationByNumber(CitationFormat& format) {
  format.Text.Numbering = 1;
  format.List.Numbering = 1;
  // A list number style already chosen is kept; only a style of 0 becomes 2.
  if (format.List.NumberType == 0) format.List.NumberType = 2;
}

void ApplyFormatFirstOk(CitationFormat& format) {
  if (format.Text.Numbering != 0) {
    if (format.Text.NumberType == 0) format.Text.NumberType = 8;
    if (format.List.Numbering == 0) {
      format.List.Numbering = 1;
      if (format.List.NumberType == 0) format.List.NumberType = 2;
    }
  }
  // This also covers a list that is numbered while in-text citations are not, which the block
  // above leaves untouched.
  if (format.List.Numbering != 0 && format.List.NumberType == 0) format.List.NumberType = 2;
}

void SettleCitationMethod(CitationFormat& format) {
  if (format.SortRequired != 0 || format.Text.Numbering == 0 || format.List.Numbering == 0)
    format.CitationMethod = kMethodNormal;
}

bool IsUndecidedFormatName(std::u16string_view name) {
  constexpr std::u16string_view undecided = u"＜未定＞";
  if (name.size() != undecided.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char16_t a = name[i], b = undecided[i];
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
    if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
    if (a != b) return false;
  }
  return true;
}

void TakeTextAuthorCounts(OutputFormat& part, int authorNumber, int leadingAuthor) {
  // LeadingAuthor is capped below by the AuthorNumber just taken: authorNumber 150 and
  // leadingAuthor 120 give 100 and 100.
  if (authorNumber > 0) part.AuthorNumber = static_cast<int16_t>(std::min(authorNumber, 100));
  if (leadingAuthor > 0) part.LeadingAuthor = static_cast<int16_t>(std::min<int>(leadingAuthor, part.AuthorNumber));
}

void TakeListAuthorCounts(OutputFormat& part, int authorNumber, int leadingAuthor) {
  if (authorNumber >= 0) part.AuthorNumber = static_cast<int16_t>(std::min(authorNumber, 100));
  if (leadingAuthor >= 0) part.LeadingAuthor = static_cast<int16_t>(std::min<int>(leadingAuthor, 100));
  // The clamp runs after both values are taken, so author 3 with leading 5 gives leading 3; 0 is
  // accepted for either count.
  if (part.LeadingAuthor > part.AuthorNumber) part.LeadingAuthor = part.AuthorNumber;
}

void TakeListFirstNumber(OutputFormat& part, int first, int recordCount) {
  if (first <= 0) return;
  // first 32000 with 800 records gives 32800, above 32766, so the start number becomes 1 rather
  // than the value being refused.
  part.StartNumber = static_cast<int16_t>(first + recordCount > kRecordNumberLimit ? 1 : first);
}

bool TakeTextFirstNumber(OutputFormat& part, int first, int recordCount) {
  // Unlike the list's first number, an overflow refuses the value: first 32000 with 767 records
  // reaches 32767 and StartNumber stays unchanged.
  if (first <= 0 || first + recordCount >= kNumberFirstLimit) return false;
  part.StartNumber = static_cast<int16_t>(first);
  return true;
}

void TakeWrapValues(OutputFormat& part, int width, int indent) {
  // Width and indent are checked separately; an out-of-range value keeps the part's current one
  // while the other may still be taken.
  if (width >= kWrapWidthMin && width <= kWrapWidthMax) part.CharPerLine = static_cast<int16_t>(width);
  if (indent >= 0 && indent <= kWrapIndentMax) part.HeadSpace = static_cast<int16_t>(indent);
}

int TakeListTemplate(WindowHandle owner, FormatState& state, OutputFormat& format, std::u16string_view text,
                     bool editForm) {
  // The 511-unit cut comes first, so the edit-form length check and compilation both see the cut
  // text.
  text = text.substr(0, kPendingTemplateUnits - 1);
  if (editForm && text.size() > static_cast<std::size_t>(kListTemplateMax)) {
    ShowMessage(owner, kMsgFormatTextTooLong, kMsgKindOk, 0);
    // The pending template is dropped only when it belongs to this format.
    if (PendingTemplateOf(format).size() > 0) SetPendingTemplate(nullptr, {});
    return kTemplateRefused;
  }
  auto templates = std::make_unique<CompiledTemplates>();
  const bool untagged = (format.OutputFlags & kOutputUntagged) != 0;
  // A compile failure returns before anything is written, so Command and any pending template stay
  // as they were.
  if (CompileTemplateChecked(owner, *templates, text, 0, 0, untagged) <= 0) return kTemplateRefused;
  if (text.size() <= static_cast<std::size_t>(kListTemplateMax)) {
    SetSlotText(format.Command, text);
    // Clearing the pending template keeps an older long template from serving this format after a
    // short one is stored.
    if (!PendingTemplateOf(format).empty()) SetPendingTemplate(nullptr, {});
    PushRecentFormat(state, text);
    return kTemplateStored;
  }
  // Only reached in the combo form, because the edit form refuses these lengths above.
  SetPendingTemplate(&format, text);
  return kTemplatePending;
}

int SaveExceptionSlot(WindowHandle owner, OutputFormat& format, int slot, std::u16string_view text, int condition) {
  // Slots are numbered from 1; an index outside 1..kExceptionCount is reported as cleared without
  // touching the format.
  if (slot < 1 || slot > kExceptionCount) return kSlotCleared;
  auto clear = [&] {
    format.ExceptionItem[slot] = 0;
    SetSlotText(format.ExceptionCommand[slot], u"");
  };
  if (text.empty()) {
    clear();
    return kSlotCleared;
  }
  // The group bits are checked before compiling, so a slot with no group gives only message 249
  // and no compile error.
  if ((condition & kGroupAllBits) == 0) {
    ShowMessage(owner, kMsgNoExceptionGroup, kMsgKindOk, 0);
    clear();
    return kSlotRefused;
  }
  auto templates = std::make_unique<CompiledTemplates>();
  const bool untagged = (format.OutputFlags & kOutputUntagged) != 0;
  // Compilation is passed the slot number and sees at most kCommandUnits - 1 units of the
  // template.
  if (CompileTemplateChecked(owner, *templates, text.substr(0, kCommandUnits - 1), 0, slot, untagged) <= 0) {
    clear();
    return kSlotRefused;
  }
  // Both language bits set means any language, so both are removed; the mask then keeps only
  // language and group bits.
  if ((condition & kLanguageBits) == kLanguageBits) condition &= ~kLanguageBits;
  format.ExceptionItem[slot] = static_cast<int16_t>(condition & (kLanguageBits | kGroupAllBits));
  SetSlotText(format.ExceptionCommand[slot], text);
  return kSlotStored;
}

void DeleteExceptionSlot(OutputFormat& format, int slot) {
  if (slot < 1 || slot > kExceptionCount) return;
  // Each later slot moves up by one; ExceptionItem and ExceptionCommand are indexed up to
  // kExceptionCount, so slot i + 1 is valid.
  for (int i = slot; i < kExceptionCount; ++i) {
    format.ExceptionItem[i] = format.ExceptionItem[i + 1];
    std::copy(std::begin(format.ExceptionCommand[i + 1]), std::end(format.ExceptionCommand[i + 1]),
              std::begin(format.ExceptionCommand[i]));
  }
  format.ExceptionItem[kExceptionCount] = 0;
  SetSlotText(format.ExceptionCommand[kExceptionCount], u"");
}

void ClearExceptionSlots(OutputFormat& format) {
  for (int i = 1; i <= kExceptionCount; ++i) {
    format.ExceptionItem[i] = 0;
    SetSlotText(format.ExceptionCommand[i], u"");
  }
}

int FindGroupException(const OutputFormat& format, int group, bool alphabetical) {
  if (group < 0 || group >= kGroupCount) return 0;
  // A non-alphabetical record also carries kRecordJapanese; group 2, for example, sets
  // kGroupJournal << 2.
  const int recordFlags = (alphabetical ? 0 : kRecordJapanese) | (kGroupJournal << group);
  for (int i = 1; i <= kExceptionCount; ++i) {
    // Slots with a zero condition or an empty template are skipped, so a half-cleared slot never
    // wins.
    if (format.ExceptionItem[i] == 0 || SlotText(format.ExceptionCommand[i]).empty()) continue;
    // The lowest matching slot wins; 0 means no slot applies and the main template is used.
    if (FormatAppliesToRecord(format.ExceptionItem[i], recordFlags)) return i;
  }
  return 0;
}

std::u16string ExceptionWordText(int condition) {
  const int language = condition & kLanguageBits;
  if (language == kFormatNotJapanese) return u"<A>";
  if (language == kFormatJapaneseOnly) return u"<N>";
  // Neither language bit, or both, gives no word.
  return {};
}

std::u16string ExceptionGroupText(int condition) {
  std::u16string text;
  for (int g = 0; g < kGroupCount; ++g) {
    // Letters are appended in group order, so the text never depends on the order the bits were
    // set.
    if (condition & (kGroupJournal << g)) text += kGroupLetters[g];
  }
  return text;
}

}  // namespace qib
