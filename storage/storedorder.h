// The stored record order: a sorted list kept in the database so that it need not
// be sorted again. Every record block carries its neighbours in the order; the
// main header carries the first record, the sort keys and options, and the flag
// that makes an open load the order.
//
// On disk (see storage/blockfile.h and storage/recordbuffer.h):
//   record image words 1 and 2   previous and next record of the order (0 none)
//   main header byte 2, 0x01     load the stored order when the database opens
//   main header bytes 4-5        first record of the order (0: none stored)
//   main header bytes 16-21      the three sort-key rows (0..21)
//   main header bytes 22-23      options: 0x01/0x02/0x04 reverse key 1/2/3, 0x08 case-sensitive
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "storage/database.h"

namespace qib {

// Writes the list order into the records' links and the header (refused, -1, in
// partial-file mode or with fewer than 2 listed records). autoLoad sets or clears
// header flag 0x01. 0 or -1.
int SaveStoredSortOrder(DatabaseState& state, bool autoLoad);
// -1 in partial-file mode or with fewer than 2 listed records, else
// SaveStoredSortOrder with the header's auto-load bit.
int SaveStoredSortOrderIfAuto(DatabaseState& state);
// Puts the stored order into the list: 1 loaded, 0 nothing to load (partial-file
// mode, fewer than 2 listed, no head, or onlyIfAutoLoad and flag 0x01 clear), -1
// broken (the order is then cleared; the caller shows message 239 and relists).
// Listed records the chain does not reach follow it in number order.
int LoadStoredSortOrder(DatabaseState& state, int onlyIfAutoLoad);
// Clears flag 0x01 and the head (other flags kept); auto-save off. 0 or -1.
int ClearStoredSortOrder(DatabaseState& state);
// Unlinks the record at a list position from the stored order before it is
// deleted, joining its own previous and next records (overSelection is accepted
// for callers that delete the selection; the record's own links decide either
// way). 0, or -1 in partial-file mode or when the record cannot be read.
int RelinkStoredSortOrder(DatabaseState& state, int position, int overSelection);
// Header keys and options into the sort descriptor (key rows outside the table
// give the default rows 0, 6, 1).
void LoadSortStateFromHeader(DatabaseState& state);
// The sort descriptor's keys and options into the header copy.
void SaveSortStateToHeader(DatabaseState& state);
bool IsStoredSortOrderLoaded(const DatabaseState& state);

// ---- QibSortLink ----

// The dialog's status line for the database as it stands.
std::u16string SortLinkStatusText(const DatabaseState& state);
// The radio to preselect (kSortLinkLoad .. kSortLinkClear): the last choice of the
// run, load the first time; without a stored head, load and clear become save.
int SortLinkPresetChoice(const DatabaseState& state);
// Carries out a choice. Returns 1 when the list changed.
int RunSortLinkChoice(WindowHandle owner, DatabaseState& state, int choice);
// The dialog: status text, preselected radio, whether load and clear are enabled;
// returns the choice, or -1 for Cancel.
using SortLinkDialog = std::function<int(std::u16string_view status, int preset, bool loadAndClearEnabled)>;
// The list command: not offered (0) in partial-file mode or with fewer than 2
// listed records. Returns 1 when the list changed.
int ShowSortLinkDialog(WindowHandle owner, DatabaseState& state, const SortLinkDialog& dialog);

}  // namespace qib
