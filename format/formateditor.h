// The rules of the citation format editor, the list-format sheet and the
// exception views, as functions that work on formats without a window: the
// by-number interlocks of the main editor, what each page takes when it is
// left, the pending list template, saving, deleting and clearing exception
// slots, the slot a record group is written by, and the texts the views show.
#pragma once
#include <string>
#include <string_view>

#include "format/citationformat.h"
#include "platform/messagebox.h"

namespace qib {

constexpr int kPendingTemplateUnits = 512;  // the pending list template (511 characters)
constexpr int kListTemplateMax = 79;        // a template stored as Command
constexpr int kRecordNumberLimit = 32766;   // first number + records stays at or below this
constexpr int kNumberFirstLimit = 32767;    // the in-text first number + records stays below this
constexpr int kWrapWidthMin = 20;
constexpr int kWrapWidthMax = 120;
constexpr int kWrapIndentMax = 8;
constexpr int kWrapWidthProposed = 70;
constexpr int kWrapIndentProposed = 4;

// ---- the pending list template ------------------------------------------------

// The template taken on the list sheet that is too long for Command: it serves
// only the format object it was taken for (GetStandardFormatString,
// format/outputhooks.h). An empty text or a null format clears it.
void SetPendingTemplate(const OutputFormat* format, std::u16string_view text);
// The pending template of `format`, empty when it has none.
std::u16string_view PendingTemplateOf(const OutputFormat& format);

// ---- the main editor ------------------------------------------------------------

// True when a citation method other than normal can be chosen: the list is not
// sorted, it is numbered and in-text citations are by number.
bool CitationMethodAllowed(const CitationFormat& format);
// Citing by number (338): the list becomes numbered, in style 2 when it has none.
void ChooseCitationByNumber(CitationFormat& format);
// The rules of OK: when citing by number an in-text style 0 becomes 8 and an
// unnumbered list becomes numbered; a numbered list without a style gets style 2.
void ApplyFormatFirstOk(CitationFormat& format);
// After the form used before a list: the method becomes normal when the list is
// sorted, cited by author or unnumbered.
void SettleCitationMethod(CitationFormat& format);
// The name a library format may not keep: "＜未定＞" in any case.
bool IsUndecidedFormatName(std::u16string_view name);

// ---- values taken when a page is left -----------------------------------------

// The in-text author counts: AuthorNumber when above 0, LeadingAuthor when above
// 0 but never more than AuthorNumber.
void TakeTextAuthorCounts(OutputFormat& part, int authorNumber, int leadingAuthor);
// The list author counts: AuthorNumber any value of 0 or more, LeadingAuthor
// likewise but AuthorNumber when larger.
void TakeListAuthorCounts(OutputFormat& part, int authorNumber, int leadingAuthor);
// The list's first number: taken when above 0; 1 when it and the records would
// pass 32766.
void TakeListFirstNumber(OutputFormat& part, int first, int recordCount);
// The in-text number dialog's first number: taken when above 0 and, with the
// records, below 32767. True when taken.
bool TakeTextFirstNumber(OutputFormat& part, int first, int recordCount);
// The wrap values of the option page: taken when in range.
void TakeWrapValues(OutputFormat& part, int width, int indent);

// Results of TakeListTemplate.
constexpr int kTemplateStored = 1;    // stored as Command
constexpr int kTemplatePending = 2;   // kept pending (too long for Command)
constexpr int kTemplateRefused = -1;  // its message shown; the previous template stays

// The main page's template when its control loses the focus: in the edit form
// more than 79 characters give message 251 (and no pending template); otherwise
// it is compiled (its error shown); a good one of at most 79 characters becomes
// Command and the first recent template, a longer one (combo form) the pending
// template of `format`.
int TakeListTemplate(WindowHandle owner, FormatState& state, OutputFormat& format, std::u16string_view text,
                     bool editForm);

// ---- exception slots ------------------------------------------------------------

// Results of SaveExceptionSlot.
constexpr int kSlotStored = 1;
constexpr int kSlotCleared = 0;   // an empty template
constexpr int kSlotRefused = -1;  // message 249 or the compile error shown; the slot cleared

// Saves slot 1-10: an empty template clears it; a template with no group bit
// gives message 249 and clears it; one that does not compile shows its error and
// clears it; otherwise condition and template are stored. Both language bits
// together count as neither.
int SaveExceptionSlot(WindowHandle owner, OutputFormat& format, int slot, std::u16string_view text, int condition);
// Deletes slot 1-10: every later slot moves up, slot 10 becomes empty.
void DeleteExceptionSlot(OutputFormat& format, int slot);
// Empties every slot.
void ClearExceptionSlots(OutputFormat& format);
// The first slot with a template whose condition applies to a record of group
// 0-9 and of the language chosen (alphabetical or not); 0 for the main template.
int FindGroupException(const OutputFormat& format, int group, bool alphabetical);

// The numbered view's texts of a condition: "<A>", "<N>" or empty, and the group
// letters (J R C B A P L 1 2 3, in that order).
std::u16string ExceptionWordText(int condition);
std::u16string ExceptionGroupText(int condition);

}  // namespace qib
