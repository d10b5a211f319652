// The untagged item table, the layout setting and the order-string check.
#include "export/untagged.h"

#include "storage/fields.h"
#include "core/messages.h"

namespace qib {

// The row order is the combo's order and the index into ValidateFieldOrder's present[]. Only
// Author(s), Title and Source are required.
const std::array<UntaggedItem, kUntaggedItemCount> UntaggedItemTable = {{
    {u"Date", u'D', false, kUntaggedItemField, kFieldDate},
    {u"Author(s)", u'A', true, kUntaggedItemField, kFieldAuthors},
    {u"Title", u'T', true, kUntaggedItemField, kFieldTitle},
    {u"Source", u'S', true, kUntaggedItemField, kFieldSource},
    {u"Year", u'Y', false, kUntaggedItemField, kFieldYear},
    {u"Journal", u'J', false, kUntaggedItemSourcePart, kFieldJournal},
    {u"Volume", u'V', false, kUntaggedItemSourcePart, kFieldVolume},
    {u"Issue", u'I', false, kUntaggedItemSourcePart, kFieldIssue},
    {u"Page", u'P', false, kUntaggedItemSourcePart, kFieldPages},
    {u"Keywords", u'K', false, kUntaggedItemField, kFieldKeywords},
    {u"Comment", u'C', false, kUntaggedItemField, kFieldComment},
    {u"List(Alphabet.)", u'L', false, kUntaggedItemField, kFieldList},
    {u"Group", u'G', false, kUntaggedItemField, kFieldGroup},
    {u"Remark", u'R', false, kUntaggedItemField, kFieldRemark},
    {u"Memo", u'M', false, kUntaggedItemField, kFieldMemo},
    {u"Note", u'N', false, kUntaggedItemField, kFieldNote},
    {u"UID", u'U', false, kUntaggedItemField, kFieldUid},
    {u"Empty Item", u'?', false, kUntaggedItemIgnored, -1},
}};

int FindUntaggedItem(char16_t letter) {
  // Only ASCII a..z are folded, so 'j' finds Journal. '?' matches the Empty Item row, and any
  // other character gives -1.
  if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - u'a' + u'A');
  for (int i = 0; i < kUntaggedItemCount; ++i) {
    if (UntaggedItemTable[i].letter == letter) return i;
  }
  return -1;
}

void SetUntaggedFormat(UntaggedLayout& layout, std::u16string_view order, int separator) {
  layout.order.assign(order.substr(0, kFieldOrderMaxLetters));
  // Any other kind, such as -1 or 7, falls back to newline.
  layout.separator = (separator < kUntaggedNewline || separator > kUntaggedCsv) ? kUntaggedNewline : separator;
}

int ValidateFieldOrder(WindowHandle owner, std::u16string_view order) {
  bool present[kUntaggedItemCount] = {};
  int count = 0;
  // Every letter counts, repeats included, so "DDDD…" with 19 letters is rejected even though it
  // names only one item.
  for (char16_t c : order) {
    int item = FindUntaggedItem(c);
    if (item < 0) {
      ShowMessage(owner, kMsgBadFieldDesignation, kMsgKindOk, 0);
      return -1;
    }
    // The 19th letter fails here; any bad letter met earlier is reported first.
    if (++count > kFieldOrderMaxItems) {
      ShowMessage(owner, kMsgTooManyFields, kMsgKindOk, 0);
      return -1;
    }
    present[item] = true;
  }
  bool sourceReported = false;
  for (int i = 0; i < kUntaggedItemCount; ++i) {
    const UntaggedItem& item = UntaggedItemTable[i];
    if (!item.required || present[i]) continue;
    if (item.field == kFieldSource) {
      bool allParts = present[FindUntaggedItem(u'J')] && present[FindUntaggedItem(u'V')] &&
                      present[FindUntaggedItem(u'I')] && present[FindUntaggedItem(u'P')];
      if (!allParts && !sourceReported) {
        ShowMessage(owner, kMsgNoSourceGiven, kMsgKindOk, 0);
        sourceReported = true;
      }
      continue;
    }
    // Each missing Author(s) or Title gets its own message, yet the function still returns 0.
    ShowFormattedMessage(owner, kMsgRequiredFieldMissing, item.name, -1, nullptr, kMsgKindOk);
  }
  return 0;
}

}  // namespace qib
