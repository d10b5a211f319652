// The list view's columns: the table of column kinds, the five named list layouts
// with the current and previous index, the six column slots computed from the
// current layout and the font, the text of a column for a record, and the edits of
// the layout dialog. No Qt: the list window hands in the font's metrics.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "shell/listcursor.h"

namespace qib {

struct DatabaseState;
struct GroupNameTable;

struct ColumnKind {
  std::u16string_view title;
  int code;          // kind code: 1..12 fields, 13..16 source parts, 100 Date, 101/1001/1004
  int maxLength;     // characters including the terminator
  int defaultWidth;  // pixels
  bool longText;
  int sortKey;       // sort key of a title click, -1 none
};
constexpr int kColumnKindCount = 21;
const std::array<ColumnKind, kColumnKindCount>& ListColumnKinds();
// The row of a kind code, 0 when the code is not in the table.
int FindColumnKindIndex(int code);

constexpr int kColumnKindYear = 4;
constexpr int kColumnKindUid = 12;
constexpr int kColumnKindVolume = 14;
constexpr int kColumnKindIssue = 15;
constexpr int kColumnKindDate = 100;
constexpr int kColumnKindFirstAuthor = 101;
constexpr int kColumnKindLastAuthor = 1001;
constexpr int kColumnKindYearFull = 1004;
constexpr int kColumnSlotCount = 6;       // slot 0 the number column, 1..5 the layout's
constexpr int kWideListCapacity = 10000;  // a bigger list gets a five-digit number column
constexpr int kMinColumnWidth = 20;       // columns 2..5 are at least this wide
constexpr int kNarrowLastColumnWidth = 80;

struct ListColumn {
  int kindRow = 0;  // slot 0: the numbering mode
  int kindCode = 0;
  int maxLength = 0;
  int x = 0;
  int width = 0;
  std::array<int, 3> sort = {-1, -1, -1};
};

// The font facts the layout needs, measured by the caller.
struct ListFontMetrics {
  int averageCharWidth = 8;
  int height = 16;
  int externalLeading = 0;
  int digits4Width = 32;  // width of "8888"
  int digits5Width = 40;  // width of "88888"
  // A last Year, UID, Volume or Issue column: 80 pixels at the default display
  // font, scaled by this font's average character as the stored widths are.
  int narrowLastWidth = kNarrowLastColumnWidth;
};

struct ListView {
  ListLayouts layouts;
  int current = 0;
  int previous = 0;
  std::array<ListColumn, kColumnSlotCount> columns;
  bool fiveDigits = false;  // once set, for the rest of the run
  int screenWidth = 1024;
  int narrowLastWidth = kNarrowLastColumnWidth;  // from the font at the last layout
};

// LoadListLayouts: the five layouts and CurrentList; previous = current.
void LoadListLayouts(ListView& view, std::u16string_view settingsFile, int resetFlag = 0);
int SaveListLayouts(const ListView& view, std::u16string_view settingsFile);
// Applies layout n to the slots (widths of columns 2..5 below 20 raised in the layout).
void ApplyListLayout(ListView& view, int n);
void ComputeListColumnWidths(ListView& view);
// At every paint: cursor metrics from the font, the number column, apply and widths.
void ComputeListLayout(ListView& view, ListCursor& cursor, const ListFontMetrics& metrics, int listCapacity);
void SetListColumnWidth(ListView& view, int slot, int width);
// After a change of the display font: every width of the five layouts scaled by
// the change of the font's average character width (from `before` to `after`
// pixels), so that each column keeps room for as many characters as it had.
void ScaleListLayoutWidths(ListView& view, double before, double after);
// The narrow last column for a font whose average character is `charWidth`
// pixels, where the default display font's is `defaultCharWidth`: 80 scaled
// alike (80 when either measure is not positive).
int NarrowLastColumnWidth(double charWidth, double defaultCharWidth);
// 107 (+1) and 108 (-1).
void CycleListLayout(ListView& view, int direction);
bool IsListNumberingById(const ListView& view);
std::u16string GetListColumnTitle(const ListView& view, int slot);

// The text of a column kind for the record in the list row buffer (read first
// when it holds another record). False when the record cannot be read.
bool GetListColumnText(DatabaseState& db, int row, int kindCode, int maxLength, const GroupNameTable* groups,
                       std::u16string& out);
// The text a kind shows for a record's fields (the part after the read).
std::u16string ColumnTextOfRecord(const DatabaseState& db, const struct RecordBuffer& record, int kindCode,
                                  int maxLength, const GroupNameTable* groups);

// The dialog's OK: the five chosen kind codes close up (empties last); a changed
// kind takes its default width unless it is a long-text kind narrower by default
// than the width it has.
void ApplyChosenKinds(ListLayout& layout, const std::array<int, 5>& chosenCodes);
// Defaults: without Shift the current layout becomes the default one.
void ResetCurrentLayout(ListView& view);
inline constexpr char16_t kDefaultLayoutText[] = u"0, 101 4 2 0 0, 175 53 1280 0 0, Default: First Author-Year-Title";

}  // namespace qib
