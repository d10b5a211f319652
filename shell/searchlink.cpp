// The search memory's counters in the search request, and the marks they name.
#include "shell/searchlink.h"

#include "core/messages.h"

namespace qib {

SearchMemoryLink MakeSearchMemoryLink(ShellState& s) {
  SearchMemoryLink link;
  link.makeRoom = [&s] {
    SearchRequest& request = s.searchRequest;
    if (request.count + 1 <= kSearchMarkSlots) return;
    // Search 1 leaves: bit 0 goes, the higher bits move down by one.
    for (uint16_t& marks : s.db.list.marks) marks = static_cast<uint16_t>(marks >> 1);
    request.count -= 1;
    if (request.current > request.count) request.current = request.count;
  };
  link.commit = [&s](int hits) {
    SearchRequest& request = s.searchRequest;
    request.hits = hits;
    request.count += 1;
    request.current = request.count;
  };
  return link;
}

void ResetSearchMemory(ShellState& s) {
  s.searchRequest.count = 0;
  s.searchRequest.current = 0;
  s.searchRequest.text[0] = 0;
}

int ChooseRememberedSearch(ShellState& s, WindowHandle owner) {
  const SearchRequest& request = s.searchRequest;
  if (request.count <= 0) {
    ShowMessage(owner, kMsgNoSearchYet, kMsgKindOk, 0);
    return 0;
  }
  return request.current > 0 ? request.current : request.count;
}

int FirstRowOfSearch(const ShellState& s, int searchNumber) {
  const int row = FindNthMarkedPosition(s.db.list, 1, searchNumber);
  return row > 0 ? row : 0;
}

}  // namespace qib
