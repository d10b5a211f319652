// The stored record order: saving the list order into the records' links, loading
// it back, clearing it, unlinking a record before a delete, and the QibSortLink
// command. The on-disk fields are listed in storage/storedorder.h.
#include "storage/storedorder.h"

#include <vector>

#include "core/messageids.h"
#include "core/messages.h"

namespace qib {

namespace {

// Keeps the list's order on disk as a doubly linked chain through the records' main blocks, with
// the header's orderHead naming the first record and the header's sort keys and options holding
// the sort descriptor. Saving writes every listed record's previous and next links, then the
// header. Loading walks the chain from orderHead, checks it against the current list and clears
// the stored order when the chain is broken. RelinkStoredSortOrder takes one record out of the
// chain before a delete. The QibSortLink dialog offers a preset choice, and RunSortLinkChoice
// carries it out, sharing state.order's inEffect, autoSave and lastChoice with the header's load
// flag.
constexpr char16_t kStatusNone[] = u"整列情報は記録されていません";
constexpr char16_t kStatusLoaded[] = u"整列情報は読み込まれています";
constexpr char16_t kStatusNotLoaded[] = u"整列情報は読み込まれていません";

// Order commands need a database not in partial mode and at least two listed records.
bool OrderAllowed(const DatabaseState& state) {
  return !(state.file.stateFlags & kDbPartialMode) && state.list.listLength >= 2;
}

void Wait(DatabaseState& state, bool on) {
  if (state.hooks.waitCursor) state.hooks.waitCursor(on);
}

bool InRecordRange(const DatabaseState& state, int r) { return r >= 1 && r <= state.list.recordTotal; }

}  // namespace

// The reverse bits take the low three bits and the case flag takes 0x08: reverseBits 5 with
// caseSensitive 1 gives sortOptions 0x0D.
void SaveSortStateToHeader(DatabaseState& state) {
  BlockFileHeader& header = state.file.main.header;
  const SortState& sort = state.order.sort;
  for (int i = 0; i < 3; ++i) header.sortKeys[i] = sort.keyRows[i];
  header.sortOptions = static_cast<int16_t>((sort.reverseBits & 7) | (sort.caseSensitive ? kSortCaseSensitive : 0));
}

// If any of the three rows lies outside 0..kSortKeyRows-1, all three take kDefaultSortKeys, so
// stored and default rows are never mixed.
void LoadSortStateFromHeader(DatabaseState& state) {
  const BlockFileHeader& header = state.file.main.header;
  SortState& sort = state.order.sort;
  bool usable = true;
  for (int i = 0; i < 3; ++i)
    if (header.sortKeys[i] < 0 || header.sortKeys[i] >= kSortKeyRows) usable = false;
  for (int i = 0; i < 3; ++i)
    sort.keyRows[i] = static_cast<int16_t>(usable ? header.sortKeys[i] : kDefaultSortKeys[i]);
  sort.caseSensitive = (header.sortOptions & kSortCaseSensitive) ? 1 : 0;
  sort.reverseBits = static_cast<int16_t>(header.sortOptions & 7);
}

bool IsStoredSortOrderLoaded(const DatabaseState& state) { return state.order.inEffect; }

// Each list position p links record order[p] to order[p-1] and order[p+1], with 0 at the ends: the
// list 7,3,9 writes 7:(0,3), 3:(7,9) and 9:(3,0). The header is written and flushed only when
// every link write succeeded.
int SaveStoredSortOrder(DatabaseState& state, bool autoLoad) {
  if (!OrderAllowed(state)) return -1;
  Wait(state, true);
  BlockFile& main = state.file.main;
  const RecordList& list = state.list;
  const int length = list.listLength;
  int result = 0;
  for (int p = 1; p <= length; ++p) {
    int previous = p > 1 ? list.order[p - 1] : 0;
    int next = p < length ? list.order[p + 1] : 0;
    if (WriteOrderLinks(main, list.order[p], static_cast<int16_t>(previous), static_cast<int16_t>(next)) < 0) {
      result = -1;
      break;
    }
  }
  if (result == 0) {
    main.header.orderHead = static_cast<int16_t>(list.order[1]);
    if (autoLoad) main.header.flags |= kMainFlagLoadOrder;
    else main.header.flags &= static_cast<uint8_t>(~kMainFlagLoadOrder);
    SaveSortStateToHeader(state);
    if (WriteBlockFileHeader(main) < 0 || FlushBlockFile(main) < 0) result = -1;
  }
  if (result == 0) {
    state.order.autoSave = (main.header.flags & kMainFlagLoadOrder) != 0;
    state.order.inEffect = true;
  }
  Wait(state, false);
  return result;
}

// The load-on-open flag stays as the header already has it.
int SaveStoredSortOrderIfAuto(DatabaseState& state) {
  if (!OrderAllowed(state)) return -1;
  return SaveStoredSortOrder(state, (state.file.main.header.flags & kMainFlagLoadOrder) != 0);
}

// Only the header changes; links left in the record blocks are never followed once orderHead is 0.
// The in-memory flags are cleared even when the header write fails.
int ClearStoredSortOrder(DatabaseState& state) {
  BlockFile& main = state.file.main;
  main.header.flags &= static_cast<uint8_t>(~kMainFlagLoadOrder);
  main.header.orderHead = 0;
  state.order.inEffect = false;
  state.order.autoSave = false;
  return WriteBlockFileHeader(main) < 0 ? -1 : 0;
}

// 0 when there is nothing to load (or onlyIfAutoLoad is set and the header does not ask for it), 1
// when loaded, -1 when the chain is broken and has been cleared.
int LoadStoredSortOrder(DatabaseState& state, int onlyIfAutoLoad) {
  BlockFile& main = state.file.main;
  RecordList& list = state.list;
  if (!OrderAllowed(state) || main.header.orderHead == 0) return 0;
  if (onlyIfAutoLoad && !(main.header.flags & kMainFlagLoadOrder)) return 0;
  Wait(state, true);
  const int total = list.recordTotal;
  const int length = list.listLength;
  std::vector<int16_t> nextOf(static_cast<size_t>(total) + 1, 0);
  std::vector<uint8_t> listed(static_cast<size_t>(total) + 1, 0);
  std::vector<uint8_t> placed(static_cast<size_t>(total) + 1, 0);
  bool broken = false;
  // A listed record outside 1..recordTotal, an unreadable block head or a nonzero link marks the
  // chain broken; otherwise its next link is kept per record.
  for (int p = 1; p <= length && !broken; ++p) {
    int r = list.order[p];
    BlockHead head;
    if (!InRecordRange(state, r) || ReadBlockHead(main, r, head) < 0 || head.link != 0) {
      broken = true;
      break;
    }
    nextOf[r] = head.next;
    listed[r] = 1;
  }
  std::vector<uint16_t> order;
  order.reserve(length);
  int r = main.header.orderHead;
  // Each step must land on a listed record not yet placed, and the walk may never exceed the list
  // length, so a cycle or a stray link ends as broken instead of looping.
  while (!broken && r != 0) {
    if (!InRecordRange(state, r) || !listed[r] || placed[r] || static_cast<int>(order.size()) >= length) {
      broken = true;
      break;
    }
    order.push_back(static_cast<uint16_t>(r));
    placed[r] = 1;
    r = nextOf[r];
  }
  if (broken) {
    Wait(state, false);
    ClearStoredSortOrder(state);
    return -1;
  }
  // Records added, restored or cut off after the order was stored follow it.
  for (int n = 1; n <= total; ++n)
    if (listed[n] && !placed[n]) order.push_back(static_cast<uint16_t>(n));
  // List positions start at 1, so the new order is copied from index 1 on, and the position lookup
  // is rebuilt from it.
  std::copy(order.begin(), order.end(), list.order.begin() + 1);
  RebuildListPositions(list);
  LoadSortStateFromHeader(state);
  state.order.sort.listSorted = 1;
  state.order.inEffect = true;
  Wait(state, false);
  return 1;
}

// 0 when there is no stored order or the record is not on the chain (both links 0 and not the
// head); -1 on a read or write failure or a bad position.
int RelinkStoredSortOrder(DatabaseState& state, int position, int overSelection) {
  BlockFile& main = state.file.main;
  if (main.header.orderHead == 0) return 0;
  if (state.file.stateFlags & kDbPartialMode) return -1;
  const RecordList& list = state.list;
  if (position < 1 || position > list.listLength) return -1;
  const int record = list.order[position];
  BlockHead head;
  if (ReadBlockHead(main, record, head) < 0 || head.link != 0) return -1;
  const bool isHead = main.header.orderHead == record;
  if (head.previous == 0 && head.next == 0 && !isHead) return 0;
  if (WriteOrderLinks(main, record, 0, 0) < 0) return -1;
  // A neighbour outside the record range counts as a chain end, so nothing is written to a block
  // that is not a record.
  int previous = InRecordRange(state, head.previous) ? head.previous : 0;
  int next = InRecordRange(state, head.next) ? head.next : 0;
  if (previous != 0) {
    BlockHead p;
    if (ReadBlockHead(main, previous, p) < 0 || WriteOrderLinks(main, previous, p.previous, static_cast<int16_t>(next)) < 0)
      return -1;
  } else if (isHead) {
    main.header.orderHead = static_cast<int16_t>(next);
    if (WriteBlockFileHeader(main) < 0) return -1;
  }
  if (next != 0) {
    BlockHead n;
    if (ReadBlockHead(main, next, n) < 0 || WriteOrderLinks(main, next, static_cast<int16_t>(previous), n.next) < 0)
      return -1;
  }
  return 0;
}

// ---- QibSortLink ----

std::u16string SortLinkStatusText(const DatabaseState& state) {
  if (state.file.main.header.orderHead == 0) return kStatusNone;
  return state.order.inEffect ? kStatusLoaded : kStatusNotLoaded;
}

// A lastChoice of -1 presets Load; with no stored order, Load and Clear become Save.
int SortLinkPresetChoice(const DatabaseState& state) {
  int choice = state.order.lastChoice < 0 ? kSortLinkLoad : state.order.lastChoice;
  if (state.file.main.header.orderHead == 0 && (choice == kSortLinkLoad || choice == kSortLinkClear))
    choice = kSortLinkSave;
  return choice;
}

int RunSortLinkChoice(WindowHandle owner, DatabaseState& state, int choice) {
  switch (choice) {
    // After a failed load the deleted chain is checked and repaired if needed, and the list is
    // repainted. The result is 1 whenever the list was repainted, 0 otherwise.
    case kSortLinkLoad: {
      int r = LoadStoredSortOrder(state, 0);
      if (r < 0) {
        ShowMessage(owner, kMsgSortInformationDamaged, kMsgKindOk, 0);
        if (CheckDeletedChain(owner, state) < 0) RepairDeletedChain(owner, state);
        RebuildListPositions(state.list);
        if (state.hooks.repaintList) state.hooks.repaintList();
        return 1;
      }
      if (r == 0) {
        ShowMessage(owner, kMsgNoSortInformation, kMsgKindOk, 0);
        return 0;
      }
      if (state.hooks.repaintList) state.hooks.repaintList();
      return 1;
    }
    case kSortLinkSave:
    case kSortLinkSaveAuto:
      SaveStoredSortOrder(state, choice == kSortLinkSaveAuto);
      return 0;
    case kSortLinkClear:
      ClearStoredSortOrder(state);
      return 0;
    default:
      return 0;
  }
}

// A result outside Load..Clear counts as Cancel and forgets lastChoice. Load or Clear with no
// stored order does nothing and is not remembered.
int ShowSortLinkDialog(WindowHandle owner, DatabaseState& state, const SortLinkDialog& dialog) {
  if (!OrderAllowed(state) || !dialog) return 0;
  bool stored = state.file.main.header.orderHead != 0;
  int choice = dialog(SortLinkStatusText(state), SortLinkPresetChoice(state), stored);
  if (choice < kSortLinkLoad || choice > kSortLinkClear) {
    state.order.lastChoice = -1;
    return 0;
  }
  if (!stored && (choice == kSortLinkLoad || choice == kSortLinkClear)) return 0;
  state.order.lastChoice = choice;
  return RunSortLinkChoice(owner, state, choice);
}

}  // namespace qib
