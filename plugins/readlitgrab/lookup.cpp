// The look-up queries, Source parts and field merge described in lookup.h.
#include "plugins/readlitgrab/lookup.h"

#include "core/textutil.h"
#include "plugins/common/pluginside.h"

namespace qib::lit {
namespace {

// Field indices of PluginRecord, in the order the contract fixes.
constexpr int kDate = 0, kAuthors = 1, kTitle = 2, kSource = 3, kYear = 4, kKeywords = 5, kComment = 6,
              kList = 7, kGroup = 8, kRemark = 9, kMemo = 10, kNote = 11, kUid = 12;
constexpr char16_t kWideSpace = u'\u3000';

// The 0-based position of a marker in the text (blank rule), npos when absent.
size_t FindMarker(std::u16string_view text, std::u16string_view marker) {
  // An empty marker is never found, so missing markers leave the text whole.
  if (marker.empty()) return std::u16string_view::npos;
  std::u16string t(text), m(marker);
  int at = FindTextExact(m.c_str(), t.c_str());
  // A positive answer of FindTextExact is taken as a 1-based position; any other answer means
  // absent.
  return at > 0 ? static_cast<size_t>(at - 1) : std::u16string_view::npos;
}

// Only ASCII spaces are skipped, not the wide space.
std::u16string_view SkipLeadingBlanks(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  return text.substr(i);
}

// Keeps at most room - 1 units, leaving space for a terminator.
std::u16string Room(std::u16string_view text, size_t room) { return std::u16string(text.substr(0, room - 1)); }

}  // namespace

// Example: "J Biol Chem [Internet]" loses its last bracket group and the trailing blank, leaving
// "J Biol Chem".
std::u16string StripLastBracketGroup(std::u16string_view text) {
  std::u16string out(text);
  size_t open = out.rfind(u'[');
  if (open != std::u16string::npos) {
    int depth = 0;
    size_t close = std::u16string::npos;
    // Depth counting lets nested brackets stay inside the group, as in "[a [b] c]".
    for (size_t i = open; i < out.size(); ++i) {
      if (out[i] == u'[') ++depth;
      else if (out[i] == u']' && --depth == 0) {
        close = i;
        break;
      }
    }
    // An unclosed group is erased to the end of the text.
    out.erase(open, close == std::u16string::npos ? std::u16string::npos : close - open + 1);
  }
  size_t start = 0;
  while (start < out.size() && out[start] == u' ') ++start;
  out.erase(0, start);
  // Only one trailing space is removed, so a blank left both before and after the erased group
  // remains once.
  if (!out.empty() && out.back() == u' ') out.pop_back();
  if (out.size() > kJournalRoom) out.resize(kJournalRoom);
  return out;
}

SourceParts ExtractLookupSourceParts(std::u16string_view source, std::u16string_view sourceMarker,
                                     std::u16string_view fieldMarker) {
  SourceParts parts;
  std::u16string work(source);
  // Parts 13, 14 and 16 are the journal, the volume and the page. work keeps the previous part's
  // cut and stripped text, so each later part strips one more bracket group.
  for (int part : {13, 14, 16}) {
    size_t s = FindMarker(work, sourceMarker);
    size_t f = FindMarker(work, fieldMarker);
    // With a source marker, the page is the text after the marker up to the next field marker, in
    // the larger kAuthorYearRoom.
    if (part == 16 && s != std::u16string::npos) {
      std::u16string_view after = SkipLeadingBlanks(std::u16string_view(work).substr(s + sourceMarker.size()));
      size_t fAfter = FindMarker(after, fieldMarker);
      if (fAfter != std::u16string::npos) after = after.substr(0, fAfter);
      parts.page = Room(after, kAuthorYearRoom);
      parts.hasPage = !parts.page.empty();
      continue;
    }
    // Everything from the field marker on is dropped before the parts are searched.
    if (f != std::u16string::npos) work.resize(f);
    work = StripLastBracketGroup(work);
    // The has flag stays false, which BuildLookupQueries reports as a missing part.
    if (work.empty()) continue;  // the part is missing
    std::u16string text = work;
    while (!text.empty() && (text.back() == u' ' || text.back() == u'.')) text.pop_back();
    size_t lastColon = text.rfind(u':');
    // Scan up to the first colon outside parentheses for the journal's end.
    size_t journalBlank = std::u16string::npos;
    size_t i = 0;
    for (; i < text.size(); ++i) {
      char16_t c = text[i];
      if (c == u'(') {
        // A parenthesised run is skipped whole, so a colon or blank inside it neither ends the
        // journal nor marks a blank; an unclosed parenthesis stops the scan.
        size_t close = text.find(u')', i + 1);
        if (close == std::u16string::npos) break;
        i = close;
        continue;
      }
      if (c == u':') break;
      if (c == kWideSpace) text[i] = c = u' ';
      // A blank just before a colon is ignored, so "Nature 12 : 34" still ends the journal before
      // "12".
      if (c == u' ' && !(i + 1 < text.size() && text[i + 1] == u':')) journalBlank = i;
    }
    const size_t scanEnd = i;
    if (part == 13) {
      std::u16string_view journal = std::u16string_view(text).substr(0, scanEnd);
      if (journalBlank != std::u16string::npos) {
        // In the example the last blank is the one before 270, giving "J Biol Chem".
        size_t end = journalBlank;
        while (end > 0 && text[end - 1] == u' ') --end;
        journal = std::u16string_view(text).substr(0, end);
      }
      parts.journal = Room(journal, kJournalRoom);
      parts.hasJournal = !parts.journal.empty();
    } else if (part == 16) {
      if (lastColon != std::u16string::npos) {
        parts.page = Room(SkipLeadingBlanks(std::u16string_view(text).substr(lastColon + 1)), kPartRoom);
        parts.hasPage = !parts.page.empty();
      } else {
        // Without a colon the page is what follows the journal's last blank, and it counts as
        // present even if empty.
        if (journalBlank != std::u16string::npos)
          parts.page = Room(SkipLeadingBlanks(std::u16string_view(text).substr(journalBlank + 1)), kPartRoom);
        parts.hasPage = true;
      }
    } else {  // volume
      if (lastColon != std::u16string::npos) {
        // The volume runs from after the journal's blank to the colon: "270(5)" becomes "270" once
        // the issue in parentheses is cut.
        size_t from = journalBlank == std::u16string::npos ? 0 : journalBlank + 1;
        if (from > lastColon) from = lastColon;
        std::u16string_view range = SkipLeadingBlanks(std::u16string_view(text).substr(from, lastColon - from));
        size_t paren = range.rfind(u'(');
        if (paren != std::u16string_view::npos) range = range.substr(0, paren);
        if (!range.empty() && range.back() == u' ') range.remove_suffix(1);
        parts.volume = Room(range, kPartRoom);
        parts.hasVolume = !parts.volume.empty();
      } else {
        // Without a colon the volume counts as present but stays empty.
        parts.hasVolume = true;
      }
    }
  }
  return parts;
}

LookupQueries BuildLookupQueries(const PluginRecord& wide, uint32_t options, std::u16string_view sourceMarker,
                                 std::u16string_view fieldMarker) {
  LookupQueries q;
  std::u16string uid = WideFieldText(wide, kUid);
  // The PMID term needs both a UID and the kSearchByPmid bit.
  if (!uid.empty() && (options & kSearchByPmid)) q.pmidTerm = uid + u"[pmid]";
  std::u16string authors = Room(WideFieldText(wide, kAuthors), kAuthorYearRoom);
  // The surname is the author text up to the first blank, comma or semicolon: "Smith J, Lee K"
  // gives "Smith".
  std::u16string surname = authors.substr(0, authors.find_first_of(u" ,;"));
  std::u16string year = Room(WideFieldText(wide, kYear), kAuthorYearRoom);
  std::u16string source = WideFieldText(wide, kSource);
  bool partsPresent = false;
  if (!source.empty()) {
    SourceParts parts = ExtractLookupSourceParts(source, sourceMarker, fieldMarker);
    if (!parts.hasJournal || !parts.hasVolume || !parts.hasPage) {
      // A missing part ends the look-up with its message only when no PMID term can stand in;
      // otherwise the PMID term is used alone.
      if (q.pmidTerm.empty()) {
        q.message = !parts.hasJournal  ? u"元のレコードに誌名(Journal name)が入力されていません"
                    : !parts.hasVolume ? u"元のレコードに巻(Volume)が入力されていません"
                                       : u"元のレコードに開始ページ(Starting page)が入力されていません";
        return q;
      }
    } else {
      // Only the starting page is searched: "123-130" gives "123".
      std::u16string page = parts.page.substr(0, parts.page.find_first_of(u"- "));
      // An empty volume (a Source without a colon) adds no volume term.
      q.journalTerm = u"\"" + parts.journal + u"\"[ta]";
      if (!parts.volume.empty()) q.journalTerm += u" AND " + parts.volume + u"[vi]";
      // For the example with year 1995 and author Smith: "J Biol Chem"[ta] AND 270[vi] AND 123[pg]
      // AND 1995[dp], then AND Smith[au] for the author term.
      q.journalTerm += u" AND " + page + u"[pg]";
      if (!year.empty()) q.journalTerm += u" AND " + year + u"[dp]";
      if (!surname.empty()) q.authorTerm = q.journalTerm + u" AND " + surname + u"[au]";
      partsPresent = true;
    }
  } else if (q.pmidTerm.empty()) {
    q.message =
        u"データを確定できる情報が何も入力されていません。\n誌名・巻・開始ページ、またはPMID(UID)を入力してください。";
    return q;
  }
  // 1 means a single query (PMID, or journal without a surname); 2 means the author term and the
  // journal term are both available.
  if (!q.pmidTerm.empty()) q.result = 1;
  else if (partsPresent) q.result = q.authorTerm.empty() ? 1 : 2;
  return q;
}

// Empty fetched text never changes a field. Author, title, source, year and UID are always
// replaced; the four text fields may be appended to; the rest never change.
void MergeLookupField(PluginRecord& wide, int field, std::u16string_view fetched, uint32_t options) {
  if (fetched.empty()) return;
  switch (field) {
    case kAuthors:
    case kTitle:
    case kSource:
    case kYear:
    case kUid:
      SetWideField(wide, field, fetched);
      return;
    case kKeywords:
    case kComment:
    case kMemo:
    case kNote: {
      uint32_t bit = field == kKeywords ? kAppendKeywords
                     : field == kComment ? kAppendComment
                     : field == kMemo    ? kAppendMemo
                                         : kAppendNote;
      std::u16string existing = WideFieldText(wide, field);
      std::u16string tail = u"\r\n" + std::u16string(fetched);
      // Text counts as already there when it equals the field or is its last line after a CR LF.
      bool alreadyThere = existing == fetched ||
                          (existing.size() >= tail.size() && existing.compare(existing.size() - tail.size(), tail.size(), tail) == 0);
      // With appending on, a repeat is skipped so a second look-up does not add the same line
      // twice.
      if ((options & bit) && !existing.empty() && alreadyThere) return;
      // Appending needs the existing text, CR LF, the fetched text and a terminator to fit within
      // the field's capacity.
      if ((options & bit) && !existing.empty() &&
          existing.size() + fetched.size() < static_cast<size_t>(wide.capacity[field]) - 3) {
        SetWideField(wide, field, existing + tail);
      } else {
        // When appending is off, the field is empty, or the joined text would not fit, the fetched
        // text replaces the field.
        SetWideField(wide, field, fetched);
      }
      return;
    }
    case kDate:
    case kList:
    case kGroup:
    case kRemark:
    default:
      return;  // text stays as it was
  }
}

}  // namespace qib::lit
