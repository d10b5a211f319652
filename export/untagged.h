// The untagged layout shared by the untagged import and the untagged export: the
// item table that names the letters of a field-order string, the separator kinds,
// the program-wide layout setting and the check of an order string.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "platform/messagebox.h"  // WindowHandle

namespace qib {

// ---- separator kinds --------------------------------------------------------------
constexpr int kUntaggedNewline = 0;  // one field per line, records ended by an empty line
constexpr int kUntaggedTab = 1;      // one record per line, fields separated by a tab
constexpr int kUntaggedBar = 2;      // one record per line, fields separated by "|"
constexpr int kUntaggedCsv = 3;      // one record per line, comma-separated values

inline constexpr char16_t kDefaultFieldOrder[] = u"DATSYKCLGRMNU";  // the default order
constexpr int kFieldOrderMaxLetters = 79;  // letters an order string holds
constexpr int kFieldOrderRoom = 80;        // its buffer, terminator included
constexpr int kFieldOrderMaxItems = 18;    // letters ValidateFieldOrder accepts

// ---- the item table -----------------------------------------------------------------
// What an item of the order string stands for.
constexpr int kUntaggedItemField = 0;       // a record field (`field` holds its number)
constexpr int kUntaggedItemSourcePart = 1;  // a part of the Source (`field` holds 13..16)
constexpr int kUntaggedItemIgnored = 2;     // read and thrown away

struct UntaggedItem {
  const char16_t* name;  // the item name shown in the layout dialog
  char16_t letter;       // its letter in an order string (upper case)
  bool required;         // a missing required item is reported by ValidateFieldOrder
  int kind;              // kUntaggedItemField, kUntaggedItemSourcePart or kUntaggedItemIgnored
  int field;             // field number (storage/fields.h) for a field or a Source part
};

constexpr int kUntaggedItemCount = 18;
extern const std::array<UntaggedItem, kUntaggedItemCount> UntaggedItemTable;

// The table index of a letter (matched without regard to case), or -1.
int FindUntaggedItem(char16_t letter);

// ---- the layout setting ----------------------------------------------------------------
// The program-wide untagged layout: the setting ([QibTransferFile]), shared by
// the import and the export, and the flags of the layout dialog, which are not
// saved. The first-record box of the dialog is a choice of each use on its own:
// the import's dialog sets only ignoreFirstRecord, the export's only
// writeItemNames, so that ticking the export's box never drops a record of a
// later import.
struct UntaggedLayout {
  std::u16string order = kDefaultFieldOrder;  // at most 79 letters
  int separator = kUntaggedNewline;           // 0..3
  int ignoreFirstRecord = 0;  // import only: the first record of a run is dropped
  int writeItemNames = 0;     // export only: a line of item names first
  int includeDeleted = 0;     // export only: write deleted records too
};

// Takes an order string (cut at 79 letters) and a separator kind as the setting;
// a kind outside 0..3 reads as 0.
void SetUntaggedFormat(UntaggedLayout& layout, std::u16string_view order, int separator);

// Checks an order string: a letter outside the table gives message 30, a 19th
// letter message 31, each -1. Otherwise 0, after reporting missing required
// items: Author(s) or Title by message 33 with the item name, a missing Source
// whose parts J, V, I, P are not all present by message 32 (once).
int ValidateFieldOrder(WindowHandle owner, std::u16string_view order);

}  // namespace qib
