// Source reform: compiles source templates and rewrites Sources by them, one
// record at a time or over a list's records.
#include "import/sourcereform.h"

#include <algorithm>
#include <vector>

#include "core/messageids.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "platform/progress.h"
#include "storage/blockfile.h"
#include "storage/database.h"
#include "storage/dupkey.h"
#include "storage/fields.h"
#include "storage/recordlist.h"
#include "storage/recordstore.h"
#include "import/sourcetext.h"

namespace qib {

namespace {

// Progress is set only at positions that are multiples of this step. In a 25-record run the bar
// moves at 10 and at 20, and then to 100 once the loop ends without a failure.
constexpr int kReformProgressStep = 10;  // records between two progress steps

// Only a to z are folded, so template letters may be written in either case and every other
// character passes unchanged.
char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// A letter that maps to none of these returns 0, which CompileTemplate treats as an error; E and ?
// both give the item whose part is read and dropped.
int16_t SingleItemCode(char16_t letter) {
  switch (UpperAscii(letter)) {
    case u'J': return kSourceItemJournal;
    case u'V': return kSourceItemVolume;
    case u'I': return kSourceItemIssue;
    case u'P': return kSourceItemPages;
    case u'Y': return kSourceItemYear;
    case u'E':
    case u'?': return kSourceItemDiscard;
    default: return 0;
  }
}

// The combined item of an open item followed by a letter, or 0.
int16_t CombinedItemCode(int16_t open, int16_t next) {
  // Only these three ordered pairs exist: "Y J" or "V J" gives 0 and the whole template is
  // rejected.
  if (open == kSourceItemJournal && next == kSourceItemYear) return kSourceItemJournalYear;
  if (open == kSourceItemJournal && next == kSourceItemVolume) return kSourceItemJournalVolume;
  if (open == kSourceItemVolume && next == kSourceItemYear) return kSourceItemVolumeYear;
  return 0;
}

// Compiles `text` into `out`: the item count or -1.
int CompileTemplate(std::u16string_view text, CompiledSourceTemplate& out) {
  // The result is reset before compiling so items of an earlier template cannot survive. On an
  // early -1 the items written so far stay, and ParseSourceTemplate wipes them.
  out.count = 0;
  for (SourceTemplateItem& item : out.items) item = SourceTemplateItem();
  int count = 0;
  bool open = false;      // an item is written and its separator not yet
  bool combined = false;  // the open item already is a pair
  bool optional = false;  // "|" seen
  // Each "{...}" closes one item, so at most kSourceTemplateMaxItems - 1 separators are allowed
  // and the last item is left to take the rest.
  int separators = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    // Blanks are skipped anywhere, which is what lets "J V" reach the pairing branch below as two
    // letters with the first still open.
    if (c == u' ') {
      ++i;
      continue;
    }
    // The flag never resets, so "|" makes the still-open item and every later item optional. In
    // "J{ }|V{:}P" J stays required while V and P become optional.
    if (c == u'|') {
      optional = true;
      if (open) out.items[static_cast<size_t>(count - 1)].required = 0;
      ++i;
      continue;
    }
    // The text up to the next "}" becomes the open item's separator and closes it. A "{" with no
    // open item, a missing "}", or one separator too many returns -1.
    if (c == u'{') {
      if (!open) return -1;
      const size_t close = text.find(u'}', i + 1);
      if (close == std::u16string_view::npos) return -1;
      if (++separators > kSourceTemplateMaxItems - 1) return -1;
      out.items[static_cast<size_t>(count - 1)].separator.assign(text.substr(i + 1, close - i - 1));
      open = false;
      combined = false;
      i = close + 1;
      continue;
    }
    const int16_t code = SingleItemCode(c);
    if (code == 0) return -1;
    // A second letter joins the open item; in "J V{:}P" the J item becomes the journal-volume
    // pair. A third letter, as in "J V Y", fails because `combined` is set.
    if (open) {
      // Two letters with nothing but blanks between them make one item.
      SourceTemplateItem& item = out.items[static_cast<size_t>(count - 1)];
      const int16_t pair = combined ? 0 : CombinedItemCode(item.code, code);
      if (pair == 0) return -1;
      item.code = pair;
      combined = true;
      ++i;
      continue;
    }
    // An eleventh item is an error rather than being dropped.
    if (count == kSourceTemplateMaxItems) return -1;
    SourceTemplateItem& item = out.items[static_cast<size_t>(count)];
    item.code = code;
    item.required = optional ? 0 : 1;
    item.separator.clear();
    ++count;
    // The discard item is left open so it can take a separator, and `combined` makes any letter
    // directly after it an error.
    open = code != kSourceItemDiscard;
    combined = false;
    if (!open) {
      // A thrown-away part takes its separator like any other item.
      open = true;
      combined = true;  // but pairs with nothing
    }
    ++i;
  }
  // Example: the default "J V{:}P" compiles to two items, a journal-volume pair with separator ":"
  // and P with no separator, so the count is 2.
  out.count = count;
  return count;
}

// Finds `separator` in `text` from `from` on, a blank of the separator matching a
// run of blanks in the text. The start, with the end of the match in `end`; npos.
size_t FindSeparator(std::u16string_view text, std::u16string_view separator, size_t& end) {
  // Each start position is tried in turn. A blank in the separator needs at least one blank in the
  // text and swallows the whole run. Example: ", " in "Nature,  12" matches at 6 with `end` 9.
  for (size_t start = 0; start < text.size(); ++start) {
    size_t k = start;
    size_t j = 0;
    for (; j < separator.size(); ++j) {
      // Running out of text before the separator is used up fails this start, so the separator
      // never matches past the end.
      if (k >= text.size()) break;
      if (separator[j] == u' ') {
        if (text[k] != u' ') break;
        while (k < text.size() && text[k] == u' ') ++k;
      } else {
        if (text[k] != separator[j]) break;
        ++k;
      }
    }
    if (j == separator.size()) {
      end = k;
      return start;
    }
  }
  return std::u16string_view::npos;
}

// Only the blank character is skipped; tabs and other spaces stay.
std::u16string_view SkipLeadingBlanks(std::u16string_view text) {
  size_t p = 0;
  while (p < text.size() && text[p] == u' ') ++p;
  return text.substr(p);
}

// The input view is narrowed, not copied, so the result points into the caller's text.
std::u16string_view TrimBlanks(std::u16string_view text) {
  text = SkipLeadingBlanks(text);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

}  // namespace

int ParseSourceTemplate(CompiledSourceTemplate& compiled, const std::u16string_view* sourceTemplate, int option,
                        int mode, std::u16string_view fallbackTemplate, int fallbackOption) {
  // In mode 1 the stored option is always overwritten. In other modes the stored text and option
  // stay unless replaced.
  if (mode == 1) {
    if (sourceTemplate == nullptr) {
      compiled.text.assign(fallbackTemplate);
      compiled.option = fallbackOption;
    } else {
      compiled.text.assign(*sourceTemplate);
      compiled.option = 0;
    }
    if (option >= 0) compiled.option = option;
  } else {
    if (option >= 0) compiled.option = option;
    if (sourceTemplate != nullptr) compiled.text.assign(*sourceTemplate);
  }
  // A template longer than kSourceTemplateMaxText is stored cut and compiled from its first 49
  // characters.
  if (compiled.text.size() > static_cast<size_t>(kSourceTemplateMaxText))
    compiled.text.resize(static_cast<size_t>(kSourceTemplateMaxText));
  // The text is compiled into the same object; CompileTemplate resets only the count and items,
  // not the text or option just set.
  const int count = CompileTemplate(compiled.text, compiled);
  // On failure the rejected text and option stay stored. Only the items and count are emptied, so
  // a later reform finds no items.
  if (count < 0) {
    compiled.count = 0;
    for (SourceTemplateItem& item : compiled.items) item = SourceTemplateItem();
    return -1;
  }
  return count;
}

// The walk never looks at index 0. Example: "Nature 1999" gives year "1999" from index 7, and the
// text is cut to "Nature", dropping the blank at 6. In "Nature 12345" the last four digits "2345"
// are taken and "Nature 1" would not be left: the result is "Nature ".
int SplitTrailingYear(std::u16string& text, std::u16string* year) {
  int digits = 0;
  for (size_t i = text.size(); i-- > 1;) {
    if (text[i] >= u'0' && text[i] <= u'9') {
      if (++digits == 4) {
        if (year != nullptr) year->assign(text, i, 4);
        text.resize(i - 1);
        return 1;
      }
    } else {
      digits = 0;
    }
  }
  return 0;
}

int SplitTrailingVolume(std::u16string& text, std::u16string& volume) {
  int digits = 0;
  // Example: "J Chem 12(3)" steps from ")" back to "(". It counts "2" and "1", stops at the blank
  // at 6, and gives volume "12(3)" and text "J Chem". The issue stays inside the volume.
  for (size_t i = text.size(); i-- > 1;) {
    const char16_t c = text[i];
    if (c == u')') {
      while (i > 1 && text[i] != u'(') --i;
      // A ")" with no "(" before it, down to index 1, fails the split.
      if (text[i] != u'(') return 0;
      continue;
    }
    if (c >= u'0' && c <= u'9') {
      ++digits;
      continue;
    }
    if (c == u' ') {
      // A blank with no digit after it, as in "Nature x", leaves the text whole.
      if (digits == 0) return 0;
      volume.assign(text, i + 1, static_cast<size_t>(kSourcePartRoom - 1));
      text.resize(i);
      return 1;
    }
    return 0;
  }
  return 0;
}

// Only the first "&" is replaced: "A & B & C" becomes "A and B & C".
void ReplaceAmpersandWithAnd(std::u16string& text) {
  const size_t p = text.find(u'&');
  if (p != std::u16string::npos) text.replace(p, 1, u"and");
}

int ReformatSourceString(const CompiledSourceTemplate& compiled, std::u16string_view source, std::u16string& out,
                         std::u16string* year, DictionaryFiles* dictionary) {
  out.clear();
  if (year != nullptr) year->clear();
  std::u16string foundYear, volume, issue, pages;
  int flags = 0;
  // Step 2: each item's part, and whether it is used.
  struct Part {
    int16_t code = 0;
    std::u16string text;
  };
  std::array<Part, kSourceTemplateMaxItems> parts{};
  int used = 0;
  std::u16string_view rest = source;
  // Each item cuts its part off the front of `rest` in template order, so a later item sees only
  // what earlier items left.
  for (int n = 0; n < compiled.count; ++n) {
    const SourceTemplateItem& item = compiled.items[static_cast<size_t>(n)];
    std::u16string_view part;
    // An item without a separator takes everything left, and any items after it get empty parts.
    if (item.separator.empty()) {
      part = rest;
      rest = {};
    } else {
      size_t start = std::u16string_view::npos, end = 0;
      // A "(" separator splits at the last "(" of the rest, not the first. In "Ann (Paris) 4(2)"
      // the part is "Ann (Paris) 4".
      if (item.separator == u"(") {
        start = rest.rfind(u'(');
        end = start + 1;
      } else {
        start = FindSeparator(rest, item.separator, end);
      }
      // A missing separator ends the walk for a required item; the parts taken so far still count.
      // An optional item takes the rest without consuming it, so the next item sees the same text.
      if (start == std::u16string_view::npos) {
        if (item.required) break;
        part = rest;  // an optional item takes the rest and leaves it for the next
      } else {
        part = rest.substr(0, start);
        rest = rest.substr(end);
      }
    }
    Part& p = parts[static_cast<size_t>(used++)];
    p.code = item.code;
    p.text.assign(SkipLeadingBlanks(part));
    // Pair items split their trailing data here and set the found flags, so that a plain Y or V
    // part in step 4 does not overwrite what the pair found.
    switch (item.code) {
      case kSourceItemJournal: flags |= kSourceFoundJournal; break;
      case kSourceItemJournalYear:
        flags |= kSourceFoundJournal;
        if (SplitTrailingYear(p.text, &foundYear)) flags |= kSourceFoundYear;
        break;
      case kSourceItemJournalVolume:
        flags |= kSourceFoundJournal;
        if (SplitTrailingVolume(p.text, volume)) flags |= kSourceFoundVolume;
        break;
      case kSourceItemVolumeYear: {
        // The trailing four digits are the year; the rest, trimmed, the volume.
        if (SplitTrailingYear(p.text, &foundYear)) flags |= kSourceFoundYear;
        const std::u16string_view v = TrimBlanks(p.text);
        if (!v.empty()) {
          GetVolumeWithoutIssue(v, volume, compiled.option);
          flags |= kSourceFoundVolume;
        }
        break;
      }
      default: break;
    }
  }
  // Step 3.
  if (!(flags & kSourceFoundJournal)) return 0;
  // Step 4.
  for (int n = 0; n < used; ++n) {
    Part& p = parts[static_cast<size_t>(n)];
    switch (p.code) {
      case kSourceItemYear:
        if (!(flags & kSourceFoundYear)) {
          // A plain Y part supplies its first four characters only when no pair item found a year.
          foundYear.assign(p.text, 0, 4);
          if (!foundYear.empty()) flags |= kSourceFoundYear;
        }
        break;
      case kSourceItemJournal:
      case kSourceItemJournalYear:
      case kSourceItemJournalVolume:
        // With the abbreviation bit the journal name is replaced by the dictionary's entry. A null
        // dictionary or a failed look-up aborts the rewrite with -1.
        if (compiled.option & kSourceOptionAbbreviation) {
          if (dictionary == nullptr) return -1;
          std::u16string name;
          if (LookUpJournalName(*dictionary, p.text, name) < 0) return -1;
          out.assign(name, 0, static_cast<size_t>(kSourceJournalMax));
        } else {
          out.assign(p.text, 0, static_cast<size_t>(kSourceJournalMax));
        }
        break;
      case kSourceItemVolume:
        if (!(flags & kSourceFoundVolume)) {
          GetVolumeWithoutIssue(p.text, volume, compiled.option);
          flags |= kSourceFoundVolume;
        }
        break;
      case kSourceItemIssue:
        // The issue, at most 79 characters, is kept unless the drop-issue bit is set.
        if (!(compiled.option & kSourceOptionDropIssue)) issue.assign(p.text, 0, kSourcePartRoom - 1);
        break;
      case kSourceItemPages:
        ExpandPageRange(p.text, pages, 0, compiled.option);
        break;
      default: break;
    }
  }
  // Step 5.
  out += u' ';
  if (!volume.empty()) out += volume;
  if (!issue.empty()) {
    out += u'(';
    out += issue;
    out += u')';
  }
  // The colon appears only after a volume, so a source with no volume gives the journal, a blank
  // and then the pages.
  if (!volume.empty()) out += u':';
  out += pages;
  if (year != nullptr) year->assign(foundYear);
  // The flags always include kSourceFoundJournal here, so any successful rewrite returns at least
  // 8.
  return flags;
}

void EnableReformConfirmation(SourceReformState& state) { state.confirm = true; }

int ReformSourceString(WindowHandle owner, SourceReformState& state, RecordBuffer& buffer, bool confirm,
                       bool allowStop) {
  const bool abbreviate = (state.compiled.option & kSourceOptionAbbreviation) != 0;
  // The dictionary is checked before the record is looked at, so an unusable dictionary is
  // reported even for records that would be skipped.
  if (abbreviate) {
    if (state.dictionary == nullptr) {
      ShowMessage(owner, kMsgDictionaryUnavailable, kMsgKindOk, 0);
      return -1;
    }
    if (CheckDictionaryReady(owner, *state.dictionary) < 0) return -1;
  }
  // A record carrying any non-journal group bit is left unchanged with 0.
  if (RecordFlags(buffer) & kGroupNonJournalBits) return 0;
  // The Source is cut to 399 characters before the ampersand replacement and the rewrite.
  std::u16string source(GetFieldText(buffer, kFieldSource).substr(0, kSourceCapacity - 1));
  ReplaceAmpersandWithAnd(source);
  std::u16string result, year;
  const int flags = ReformatSourceString(state.compiled, source, result, &year, state.dictionary);
  // A negative result comes only from the journal-name look-up, which is reported as a read
  // failure.
  if (flags < 0) {
    ShowMessage(owner, kMsgReadFailed, kMsgKindOk, 0);
    return -1;
  }
  if (!(flags & kSourceFoundJournal)) return 0;
  if (result.size() >= static_cast<size_t>(kSourceCapacity)) {
    // Cut back to the last blank or comma before the capacity.
    std::vector<char16_t> work(result.begin(), result.end());
    work.push_back(0);
    const int kept = TruncateText(work.data(), kSourceCapacity - 1, 1, 1);
    result.assign(work.data(), static_cast<size_t>(std::max(kept, 0)));
    if (result.size() >= static_cast<size_t>(kSourceCapacity)) result.resize(kSourceCapacity - 1);
  }
  // The hook may edit `result` and clear `state.confirm` through its last argument. Once cleared,
  // later records are stored without asking until EnableReformConfirmation or a new selection run
  // turns it back on.
  if (confirm && state.confirm && state.confirmHook) {
    const int answer = state.confirmHook(owner, GetFieldText(buffer, kFieldSource), result, allowStop, state.confirm);
    if (answer == -1) return -1;
    // A stop asked where stopping is not allowed is treated as a cancel.
    if (answer == -2) return allowStop ? -2 : -1;
    // The result is cut again because the hook may have lengthened it.
    if (result.size() >= static_cast<size_t>(kSourceCapacity)) result.resize(kSourceCapacity - 1);
  }
  SetRecordField(buffer, std::u16string_view(result), kFieldSource);
  // The Year field is written only when a year was actually found, so an existing Year is never
  // cleared.
  if (flags & kSourceFoundYear) SetRecordField(buffer, std::u16string_view(year), kFieldYear);
  return 1;
}

int ReformSourcesOfSelection(WindowHandle owner, SourceReformState& state, DatabaseState& db, RecordList& list,
                             RecordBuffer& scratch, RecordBuffer& rowCopy, bool all) {
  // Confirmation is switched back on at every run, so a "stop asking" from an earlier run does not
  // carry over.
  state.confirm = true;
  if (state.compiled.option & kSourceOptionAbbreviation) {
    if (state.dictionary == nullptr) {
      ShowMessage(owner, kMsgDictionaryUnavailable, kMsgKindOk, 0);
      return -1;
    }
    if (CheckDictionaryReady(owner, *state.dictionary) < 0) return -1;
  }
  if (!all && list.selectedCount <= 0) {
    ShowMessage(owner, kMsgNoSelectedRecords, kMsgKindOk, 0);
    return -1;
  }
  std::unique_ptr<ProgressWindow> progress = OpenProgressWindow(owner, LoadMessageText(kMsgReformingSources));
  // The stored template text and option are recompiled (mode 0, no new text, option -1) before any
  // record is read. On an error the progress window is closed first, then the message shown.
  if (ParseSourceTemplate(state.compiled, nullptr, -1, 0) < 0) {
    progress.reset();
    ShowMessage(owner, kMsgSourceTemplateError, kMsgKindOk, 0);
    return -1;
  }
  const IndexUpkeepRun upkeepRun(db);
  int count = 0;
  int failed = 0;
  const int length = list.listLength;
  const std::vector<int16_t>& chain = list.CurrentChain();
  // List positions run from 1 to `listLength`, and `order` is read at those positions. Without
  // `all`, records outside the current chain are skipped.
  for (int position = 1; position <= length; ++position) {
    // Example: at position 10 of 25 the bar shows 10 * 100 / 25 = 40 percent.
    if (position % kReformProgressStep == 0 && length > 0) SetProgressPercent(progress.get(), position * 100 / length);
    const int record = list.order[static_cast<size_t>(position)];
    if (!all && !IsInChain(chain, record)) continue;
    if (ReadRecord(db, scratch, record) < 0) {
      ShowMessage(owner, kMsgReadFailed, kMsgKindOk, 0);
      failed = 1;
      break;
    }
    // The unreformed record is copied first so SaveRecordIfChanged can compare it with the
    // reformed one.
    rowCopy = scratch;
    const int answer = ReformSourceString(owner, state, scratch, true, true);
    // A stop ends the run and keeps the count so far. A cancel (-1) or a record needing nothing
    // (0) only skips that record.
    if (answer == -2) break;
    if (answer != 1) continue;
    const int saved = SaveRecordIfChanged(owner, db, scratch, rowCopy, record, false, 0);
    // Only a write failure ends the run with -1; saves that found nothing changed are not counted.
    if (saved == kSaveWriteFailed) {
      failed = 1;
      break;
    }
    if (saved == 1) ++count;
  }
  if (!failed) SetProgressPercent(progress.get(), 100);
  // Both block files are flushed whether or not the run failed, so records saved before the
  // failure reach the files.
  FlushBlockFile(db.file.main);
  FlushBlockFile(db.file.overflow);
  progress.reset();
  if (count == 0) ShowMessage(owner, kMsgSourcesUnchanged, kMsgKindOk, 0);
  else ShowFormattedMessage(owner, kMsgSourcesRewritten, nullptr, count, nullptr, kMsgKindOk);
  return failed ? -1 : count;
}

}  // namespace qib
