// The rules of field editing that need no window: the field order of the focus
// moves, the Alt map of the record window, the panel switch, the commit rules
// (trimming, reading limits, the UID-in-use test) and the text form the edit
// controls show (record texts keep CR LF; controls hold LF).
#pragma once
#include <string>
#include <string_view>

#include "storage/database.h"

namespace qib {

// What the field order depends on.
struct FieldOrderState {
  int memoPlacement = 0;  // kMemoHidden, kMemoInPanel, kMemoOwnRow
  int panelState = 0;     // kPanelComment, kPanelMemo, kPanelNote
  bool uidShown = false;  // the UID edit exists
};

// The field the shared panel shows for a panel state (6, 10 or 11).
int PanelField(int panelState);
// Whether field n has a control that is on screen.
bool IsFieldOnScreen(const FieldOrderState& state, int field);
// The next field after `field` (backwards: the previous one), by the field order.
// The List field (7) has no successor: -1.
int GetNextFieldIndex(const FieldOrderState& state, int field, bool backwards);

// The Alt map: 0 with `command` set for a command letter (B 151, F 150, V 73,
// W 87, X 52, D 141), a field number for a field letter, -1 for none (L, R and
// letters no label starts with). The letter may be in either case.
int MapFieldMnemonic(char16_t letter, int& command);

// The next panel state after `panelState` for command 152.
int NextPanelState(int panelState, int memoPlacement, bool showNote);

// The text a field control shows for a record text (CR LF and lone CR become LF),
// and back (every LF becomes CR LF).
std::u16string ToControlText(std::u16string_view recordText);
std::u16string FromControlText(std::u16string_view controlText);
// The length a control's text has in record units (a line break counts two).
int RecordTextLength(std::u16string_view controlText);

// Removes trailing blanks, tabs and CR LF pairs (Author(s) and Title commits).
void TrimFieldTail(std::u16string& text);
// The control limit of a field (its capacity; 15 for UID), and the units a commit
// reads from the control (the same, so a full field keeps its last character;
// 31 for UID, which the slot then cuts).
int FieldControlLimit(int field);
int FieldCommitReadLength(int field);

// True when the database index holds UID keys and `uid` is the UID of a record
// other than `recordNumber` (ignoring case). An empty UID is never in use.
bool IsUidInUse(DatabaseState& state, std::u16string_view uid, int recordNumber);

// The "#n" jump text of command 84: blanks, an optional "[", "#", then digits.
// The number, or 0 when the text is not of that shape.
int ParseJumpSelection(std::u16string_view text);

// The tagged form of a selection for commands 162..164 (<i>, <b>, <u>); empty for
// any other command.
std::u16string TagSelection(int command, std::u16string_view text);

}  // namespace qib
