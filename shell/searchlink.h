// The search memory as the selection, duplicate-check and replace commands reach
// it: making room for one more remembered search, committing a result as the
// next one, choosing a remembered search as a source of selection, and showing
// a committed search. Kept in one place so that the find dialogs' memory can
// take these calls over whole.
#pragma once
#include "retrieval/bulkedit.h"
#include "shell/shellstate.h"

namespace qib {

// makeRoom drops search 1 when 16 are remembered (its marks shift down);
// commit counts the request's result as search count + 1 and makes it current.
SearchMemoryLink MakeSearchMemoryLink(ShellState& s);
// Forgets every remembered search (a database opened, the list rebuilt).
void ResetSearchMemory(ShellState& s);
// The remembered search QibSelect's search source takes: message 97 (0) when
// none is remembered, else the current one.
int ChooseRememberedSearch(ShellState& s, WindowHandle owner);
// After a committed search the user asked to see: the row of its first hit, or
// 0 when it has none in the list.
int FirstRowOfSearch(const ShellState& s, int searchNumber);

}  // namespace qib
