// Source reform: the source template compiler, the rewrite of one Source into
// Journal Volume(Issue):Pages, the reform of a record's Source and of the Sources
// of a list's records, and the small text tools the reform splits parts with.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/messagebox.h"
#include "storage/dictionary.h"
#include "storage/recordbuffer.h"

namespace qib {

struct DatabaseState;
struct RecordList;

// Item codes of a compiled template.
constexpr int16_t kSourceItemYear = 4;            // Y
constexpr int16_t kSourceItemJournal = 13;        // J
constexpr int16_t kSourceItemVolume = 14;         // V
constexpr int16_t kSourceItemIssue = 15;          // I
constexpr int16_t kSourceItemPages = 16;          // P
constexpr int16_t kSourceItemDiscard = 21;        // E or ?: read and thrown away
constexpr int16_t kSourceItemJournalYear = 22;    // J Y: journal with a trailing year
constexpr int16_t kSourceItemJournalVolume = 23;  // J V: journal with a trailing volume
constexpr int16_t kSourceItemVolumeYear = 24;     // V Y: volume with a trailing year

constexpr int kSourceTemplateMaxItems = 10;    // items of a template
constexpr int kSourceTemplateMaxText = 49;     // characters of a template text
constexpr int kSourcePartRoom = 80;            // volume, issue and page buffers (79 used)
constexpr int kSourceJournalMax = 399;         // characters of the journal copied to the result
constexpr int kSourceResultRoom = 399 + 3 * 80 + 4;  // the longest result before the cut
constexpr int kSourceCapacity = 400;           // the Source field's capacity

// ReformatSourceString's flags.
constexpr int kSourceFoundJournal = 0x08;
constexpr int kSourceFoundYear = 0x10;
constexpr int kSourceFoundVolume = 0x2000;

struct SourceTemplateItem {
  int16_t required = 1;  // 1 required, 0 optional
  int16_t code = 0;
  std::u16string separator;  // empty: the item takes the rest
};

// The compiled template in force (one at a time for the program).
struct CompiledSourceTemplate {
  std::u16string text = u"J V{:}P";
  int option = 0;  // SourceOption bits in force
  int count = 0;   // items compiled; 0 until a template compiled
  std::array<SourceTemplateItem, kSourceTemplateMaxItems> items{};
};

// Compiles a template into `compiled`: the item count, or -1 on an error (the
// compiled template is then left empty). Mode 1: without a template the
// fallback template and option (the current import method's) are taken; with a
// template the option starts at 0; then an option >= 0 replaces it. Other modes:
// an option >= 0 replaces the stored one and a given template replaces the stored
// text; with neither the stored template is recompiled.
int ParseSourceTemplate(CompiledSourceTemplate& compiled, const std::u16string_view* sourceTemplate, int option,
                        int mode, std::u16string_view fallbackTemplate = u"", int fallbackOption = 0);

// Walking back from the last character to the second, digits are counted and any
// other character resets the count; at four, those four are the year (to `year`
// when given) and the text ends before the character preceding them: 1. No such
// group: 0, the text unchanged.
int SplitTrailingYear(std::u16string& text, std::u16string* year);
// Walking back from the last character to the second: a ")" passes back to the
// next "(", digits are counted, a blank ends the walk, anything else fails (0).
// With a digit counted the text ends at that blank and `volume` gets what follows
// it (79 characters): 1.
int SplitTrailingVolume(std::u16string& text, std::u16string& volume);
// The first "&" becomes "and".
void ReplaceAmpersandWithAnd(std::u16string& text);

// Rewrites a Source by the compiled template: the flags (0 when no journal part
// was recognised, then `out` is empty), or -1 when the journal-name look-up
// failed to read the dictionary. The year found goes to `year` when given. `out`
// may be up to kSourceResultRoom - 1 characters long. `dictionary` is consulted
// only with the abbreviation bit and may then not be null.
int ReformatSourceString(const CompiledSourceTemplate& compiled, std::u16string_view source, std::u16string& out,
                         std::u16string* year, DictionaryFiles* dictionary);

// The confirmation of one reformed Source (QibReformString): `result` may be
// edited. 1 OK, -1 cancel, -2 stop. `confirmSwitch` may be turned off by it.
using ReformConfirmHook = std::function<int(WindowHandle owner, std::u16string_view oldSource,
                                            std::u16string& result, bool allowStop, bool& confirmSwitch)>;

// Program-wide reform state: the compiled template, the confirmation switch,
// the dictionary the shell opened with the database, and the dialog.
struct SourceReformState {
  CompiledSourceTemplate compiled;
  bool confirm = true;  // the confirmation switch
  DictionaryFiles* dictionary = nullptr;
  ReformConfirmHook confirmHook;
};

// Turns the confirmation switch on (at the start of every import).
void EnableReformConfirmation(SourceReformState& state);

// Reforms the Source of the record in `buffer`: 1 reformed and stored (with the
// Year when one was found), 0 nothing to do (not a Journal record, no journal
// recognised), -1 cancelled or the dictionary unusable or unreadable, -2 stop.
int ReformSourceString(WindowHandle owner, SourceReformState& state, RecordBuffer& buffer, bool confirm,
                       bool allowStop);

// ShowMakeSourceDialog's answers.
constexpr int kMakeSourceCancel = 0;
constexpr int kMakeSourceGo = 1;
constexpr int kMakeSourceGoAll = 2;

// Reforms the Sources of the list's records (every one with `all`, else those
// selected) in list order, saving each changed record: the progress window shows
// the share done every 10th record, and message 157 or 158 ends the run. The
// count reformed, or -1 when the run could not start or stopped on a failure.
int ReformSourcesOfSelection(WindowHandle owner, SourceReformState& state, DatabaseState& db, RecordList& list,
                             RecordBuffer& scratch, RecordBuffer& rowCopy, bool all);

}  // namespace qib
