// List layouts and column slots, the column texts of a record, and the edits of
// the layout dialog.
#include "shell/listlayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "storage/database.h"
#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "storage/recordstore.h"
#include "core/textutil.h"

namespace qib {
namespace {

// Each row gives a kind's title, code, the maximum text length including the terminator, the
// default pixel width, whether it is long text, and its sort key (-1 none). Row 0, "- (Nothing)",
// is where FindColumnKindIndex sends any unknown code, so an unknown stored code shows as an empty
// column.
constexpr std::array<ColumnKind, kColumnKindCount> kKinds = {{
    {u"- (Nothing)", 0, 10, 0, false, -1},
    {u"First Author", 101, 80, 175, false, 0},
    {u"Last Author", 1001, 80, 175, false, 2},
    {u"Author(s)", 1, 80, 350, true, 1},
    {u"Title", 2, 256, 400, true, 7},
    {u"Source", 3, 80, 350, true, 8},
    {u"Year", 4, 80, 60, false, 6},
    {u"Year(Full)", 1004, 80, 60, false, 6},
    {u"Keywords", 5, 80, 400, true, 9},
    {u"Comment", 6, 256, 400, true, 12},
    {u"List(Alphabet.)", 7, 80, 400, true, 1},
    {u"Group", 8, 80, 30, false, 13},
    {u"Remark", 9, 80, 100, false, 14},
    {u"Memo", 10, 256, 400, true, 15},
    {u"Note", 11, 256, 400, true, 20},
    {u"UID", 12, 256, 100, false, 21},
    {u"Journal", 13, 80, 300, true, 16},
    {u"Volume", 14, 80, 70, false, 18},
    {u"Issue", 15, 80, 50, false, 17},
    {u"Page", 16, 80, 100, false, 19},
    {u"Date", 100, 80, 100, false, 10},
}};

// At most maxLength - 1 characters, as every column text is copied.
std::u16string Bounded(std::u16string_view text, int maxLength) {
  // For example maxLength 80 keeps at most 79 characters; a maxLength of 1 or less keeps nothing.
  size_t room = maxLength > 1 ? static_cast<size_t>(maxLength - 1) : 0;
  return std::u16string(text.substr(0, std::min(text.size(), room)));
}

// The first 256 characters are scanned for the name separator, double quotes are removed, and the
// text is cut at the first separator, '(' or full-width comma. The cut never goes past 64
// characters, or 68 with a ';' separator, even when none of these appear. For example "Smith J;
// Doe A" gives "Smith J".
std::u16string FirstAuthor(std::u16string_view authors) {
  std::u16string text(authors.substr(0, std::min<size_t>(authors.size(), 256)));
  const char16_t separator = DetectNameSeparator(text.c_str(), 1);
  std::erase(text, u'"');
  const size_t limit = separator == u';' ? 68 : 64;
  size_t cut = std::min(text.size(), limit);
  for (size_t i = 0; i < cut; ++i) {
    if (text[i] == separator || text[i] == u'(' || text[i] == u'，') {
      cut = i;
      break;
    }
  }
  text.resize(cut);
  return text;
}

// Only the first 1000 characters are split, into at most 100 items, and the last item comes back
// with its spaces trimmed; an empty field or a split with no items gives empty text.
std::u16string LastAuthor(std::u16string_view authors) {
  std::u16string text(authors.substr(0, std::min<size_t>(authors.size(), 1000)));
  if (text.empty()) return {};
  const char16_t separator = DetectNameSeparator(text.c_str(), 1);
  std::vector<char16_t*> items(101, nullptr);
  int n = SplitList(text.data(), items.data(), 100, separator, 0);
  if (n <= 0 || items[n - 1] == nullptr) return {};
  return std::u16string(TrimSpaces(items[n - 1]));
}

}  // namespace

const std::array<ColumnKind, kColumnKindCount>& ListColumnKinds() { return kKinds; }

// A linear search; an unknown code gives row 0, the "Nothing" kind.
int FindColumnKindIndex(int code) {
  for (int i = 0; i < kColumnKindCount; ++i) {
    if (kKinds[i].code == code) return i;
  }
  return 0;
}

// Slot 0 keeps the layout's numbering mode in kindRow, not a row of the kind table.
void LoadListLayouts(ListView& view, std::u16string_view settingsFile, int resetFlag) {
  view.current = GetListDisplayFormats(settingsFile, view.layouts, resetFlag);
  view.previous = view.current;
  view.columns[0].kindRow = view.layouts[view.current].numbering;
}

int SaveListLayouts(const ListView& view, std::u16string_view settingsFile) {
  return SaveListDisplayFormats(settingsFile, view.current, view.layouts);
}

// Slot 1's x must already be set by the caller, since slot k's x is slot k-1's x plus layout width
// k-2. For example slot 1 at x 50 with widths 175 and 53 puts slot 2 at 225 and slot 3 at 278.
void ApplyListLayout(ListView& view, int n) {
  n = std::clamp(n, 0, kListLayoutCount - 1);
  ListLayout& layout = view.layouts[n];
  view.columns[0].kindRow = layout.numbering;
  for (int k = 1; k < kColumnSlotCount; ++k) view.columns[k].kindRow = FindColumnKindIndex(layout.kinds[k - 1]);
  // The minimum is written into the stored layout itself, so a later save carries the raised
  // widths.
  for (int c = 1; c < 5; ++c) layout.widths[c] = std::max(layout.widths[c], kMinColumnWidth);
  for (int k = 2; k < kColumnSlotCount; ++k)
    view.columns[k].x = view.columns[k - 1].x + layout.widths[k - 2];
}

// Widths of slots 1..4 come from the gaps between their x positions. The last non-empty column
// instead gets the narrow width when it is Year, UID, Volume or Issue, and the screen width
// otherwise, so it reaches the right edge. With kinds 101 4 2 0 0 the last is slot 3, Title, which
// gets the screen width.
void ComputeListColumnWidths(ListView& view) {
  auto& cols = view.columns;
  for (int k = 1; k < kColumnSlotCount; ++k) {
    cols[k].kindCode = kKinds[cols[k].kindRow].code;
    cols[k].maxLength = kKinds[cols[k].kindRow].maxLength;
  }
  for (int k = 1; k < kColumnSlotCount - 1; ++k) cols[k].width = cols[k + 1].x - cols[k].x;
  int last = 1;
  while (last + 1 < kColumnSlotCount && cols[last + 1].kindCode != 0 && cols[last].kindCode != 0) ++last;
  const int code = cols[last].kindCode;
  cols[last].width = (code == kColumnKindYear || code == kColumnKindUid || code == kColumnKindVolume ||
                      code == kColumnKindIssue)
                         ? view.narrowLastWidth
                         : view.screenWidth;
  // Each slot sorts by its own key, then the keys of the first two other slots among 1..3. If the
  // second key is -1, the third moves up. With kinds 101 4 2 the sort keys are {0,6,7} for slot 1,
  // {6,0,7} for slot 2 and {7,0,6} for slot 3. Slot 0 is never given keys here.
  for (int k = 1; k < kColumnSlotCount; ++k) {
    const int second = k == 1 ? 2 : 1;
    const int third = k <= 2 ? 3 : 2;
    std::array<int, 3> sort = {kKinds[cols[k].kindRow].sortKey, kKinds[cols[second].kindRow].sortKey,
                               kKinds[cols[third].kindRow].sortKey};
    if (sort[1] == -1) {
      sort[1] = sort[2];
      sort[2] = -1;
    }
    cols[k].sort = sort;
  }
}

// Once set by a list above 10000 records, fiveDigits is never cleared here. The virtual width is
// capped at 32767 to fit its 16-bit field; for example a 130-pixel character would give 33280.
void ComputeListLayout(ListView& view, ListCursor& cursor, const ListFontMetrics& m, int listCapacity) {
  if (listCapacity > kWideListCapacity) view.fiveDigits = true;
  const int cw = std::max(1, m.averageCharWidth);
  cursor.charWidth = static_cast<int16_t>(cw);
  cursor.lineHeight = static_cast<int16_t>(std::max(1, m.height + m.externalLeading));
  cursor.virtualWidth = static_cast<int16_t>(std::min(32767, 256 * cw));
  view.narrowLastWidth = m.narrowLastWidth;
  const int digits = view.fiveDigits ? m.digits5Width : m.digits4Width;
  view.columns[0].x = digits + 2;
  view.columns[1].x = cw + digits + 2;
  // Slots 0 and 1 get their x before the layout is applied, because ApplyListLayout chains every
  // later x from slot 1.
  ApplyListLayout(view, view.current);
  view.columns[0].kindCode = 0;
  view.columns[0].width = view.columns[1].x + cw / 2;
  ComputeListColumnWidths(view);
}

// After the clamp, the x positions of slots 2..5 are rebuilt from the slot widths, and the widths
// of slots 1..4 are written back into the current layout's first four widths.
void SetListColumnWidth(ListView& view, int slot, int width) {
  if (slot < 0 || slot >= kColumnSlotCount) return;
  width = std::clamp(width, 0, static_cast<int>(kListColumnWidthMax));
  view.columns[slot].width = width;
  for (int k = 2; k < kColumnSlotCount; ++k) view.columns[k].x = view.columns[k - 1].x + view.columns[k - 1].width;
  ListLayout& layout = view.layouts[view.current];
  for (int k = 1; k <= 4; ++k) layout.widths[k - 1] = view.columns[k].width;
}

void ScaleListLayoutWidths(ListView& view, double before, double after) {
  if (!(before > 0) || !(after > 0)) return;
  for (ListLayout& layout : view.layouts) {
    for (int32_t& width : layout.widths) {
      if (width <= 0) continue;
      // For example 175 pixels when the character grows from 8 to 10 pixels gives 218.75, rounded
      // to 219. Zero or negative widths are left as they are.
      const double scaled = std::round(width * after / before);
      width = static_cast<int32_t>(std::clamp(scaled, 1.0, static_cast<double>(kListColumnWidthMax)));
    }
  }
  ApplyListLayout(view, view.current);
  ComputeListColumnWidths(view);
}

int NarrowLastColumnWidth(double charWidth, double defaultCharWidth) {
  if (!(charWidth > 0) || !(defaultCharWidth > 0)) return kNarrowLastColumnWidth;
  // For example a 10-pixel character against a default of 8 gives 80 * 10 / 8 = 100.
  const double scaled = std::round(kNarrowLastColumnWidth * charWidth / defaultCharWidth);
  return static_cast<int>(std::clamp(scaled, 1.0, static_cast<double>(kListColumnWidthMax)));
}

void CycleListLayout(ListView& view, int direction) {
  view.previous = view.current;
  // Adding count - 1 steps back without going negative: from layout 0 a backward step reaches the
  // last layout.
  view.current = (view.current + (direction >= 0 ? 1 : kListLayoutCount - 1)) % kListLayoutCount;
  ApplyListLayout(view, view.current);
  ComputeListColumnWidths(view);
}

bool IsListNumberingById(const ListView& view) { return view.layouts[view.current].numbering == 1; }

std::u16string GetListColumnTitle(const ListView& view, int slot) {
  // Slot 0 is titled by the numbering mode; empty or out-of-range slots have no title.
  if (slot == 0) return IsListNumberingById(view) ? u"ID" : u"No";
  if (slot < 0 || slot >= kColumnSlotCount || view.columns[slot].kindCode == 0) return {};
  return std::u16string(kKinds[view.columns[slot].kindRow].title);
}

// Kind 0 and Date both show the first 8 characters of the date field. Year shows up to 4
// characters followed by ':'. Volume gets a ':' only when it has text. Any other code outside
// 1..kFieldCount-1 gives empty text. Every result is cut by Bounded.
std::u16string ColumnTextOfRecord(const DatabaseState& db, const RecordBuffer& record, int kind, int maxLength,
                                  const GroupNameTable* groups) {
  const FieldSplitMarkers& markers = db.markers;
  std::u16string text;
  switch (kind) {
    case 0:
    case kColumnKindDate:
      text = std::u16string(GetFieldText(record, kFieldDate).substr(0, 8));
      break;
    case kColumnKindYear: {
      std::u16string_view year = GetFieldText(record, kFieldYear);
      text = std::u16string(year.substr(0, std::min<size_t>(year.size(), 4))) + u":";
      break;
    }
    case kColumnKindYearFull:
      text = std::u16string(GetFieldText(record, kFieldYear).substr(0, 19));
      break;
    case kFieldList:
      // A Japanese record shows its list field; any other record shows its authors.
      text = std::u16string(GetFieldText(record, IsJapaneseRecord(record) ? kFieldList : kFieldAuthors));
      break;
    case kFieldGroup: {
      std::u16string code;
      GetGroupCodeText(record, code);
      GetGroupDisplayName(code, text, groups);
      break;
    }
    case kColumnKindVolume:
      text = GetRecordFieldText(record, kFieldVolume, markers);
      if (!text.empty()) text += u":";
      break;
    case kFieldJournal:
    case kFieldIssue:
    case kFieldPages:
      text = GetRecordFieldText(record, kind, markers);
      break;
    case kColumnKindFirstAuthor:
      text = FirstAuthor(GetFieldText(record, kFieldAuthors));
      break;
    case kColumnKindLastAuthor:
      text = LastAuthor(GetFieldText(record, kFieldAuthors));
      break;
    default:
      if (kind >= 1 && kind < kFieldCount) text = std::u16string(GetFieldText(record, kind));
      break;
  }
  return Bounded(text, maxLength);
}

bool GetListColumnText(DatabaseState& db, int row, int kindCode, int maxLength, const GroupNameTable* groups,
                       std::u16string& out) {
  // out is cleared first, so a failure leaves it empty.
  out.clear();
  if (row < 1 || row > db.list.listLength) return false;
  // order maps a display row to its record number.
  const int record = db.list.order[row];
  RecordBuffer& buffer = db.buffers->listRow;
  // The shared row buffer is read only when it holds another record. On a failed read its record
  // number is reset to 0, so the next call reads again.
  if (buffer.recordNumber != record && ReadRecord(db, buffer, record) < 0) {
    buffer.recordNumber = 0;
    return false;
  }
  out = ColumnTextOfRecord(db, buffer, kindCode, maxLength, groups);
  return true;
}

// Non-zero codes move to the front in their order, for example {101,0,4,0,2} becomes
// {101,4,2,0,0}. Positions whose code did not change keep their width. For example a Title changed
// in at a width of 500 keeps 500, but at 300 it takes its default of 400.
void ApplyChosenKinds(ListLayout& layout, const std::array<int, 5>& chosen) {
  std::array<int, 5> packed = {0, 0, 0, 0, 0};
  size_t used = 0;
  for (int code : chosen) {
    if (code != 0) packed[used++] = code;
  }
  for (size_t i = 0; i < packed.size(); ++i) {
    if (packed[i] == layout.kinds[i]) continue;
    const ColumnKind& kind = kKinds[FindColumnKindIndex(packed[i])];
    const bool keep = kind.longText && kind.defaultWidth < layout.widths[i];
    layout.kinds[i] = packed[i];
    if (!keep) layout.widths[i] = kind.defaultWidth;
  }
}

// Only the current layout is replaced; the slots are not recomputed here.
void ResetCurrentLayout(ListView& view) { ParseListDisplayFormat(kDefaultLayoutText, view.layouts[view.current]); }

}  // namespace qib
