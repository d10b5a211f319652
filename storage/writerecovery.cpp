// The answer to a write note left by an earlier run: the database check and the
// index rebuild, offered in one question (see storage/writerecovery.h).
#include "storage/writerecovery.h"

#include <memory>

#include "core/messageids.h"
#include "core/messages.h"
#include "storage/indexrebuild.h"
#include "storage/overflowcheck.h"

namespace qib {

void RecoverInterruptedWrite(WindowHandle owner, DatabaseState& state) {
  DatabaseFile& db = state.file;
  if (ShowMessage(owner, kMsgInterruptedWrite, kMsgKindYesNo, 0) == kIdYes) {
    state.writeNote->holdWrites = false;
    // A repair whose writes failed has told so (message 4); the check and the
    // rebuild, which rely on it, are not run.
    if (RepairDeletedChain(owner, state) < 0) {
      state.writeNoteFoundAtOpen = false;
      return;
    }
    auto copy = std::make_unique<RecordBuffer>();
    OverflowCheckCounters counters;
    const int status = CheckOverflowFile(owner, state, state.buffers->scratch, *copy, counters);
    if (status <= 0) ShowMessage(owner, kMsgFatalDatabaseError, kMsgKindOk, 0);
    // The index anew, with the key kinds and key length the database has.
    const uint16_t flags = db.main.header.indexFlags;
    const bool hasIndex = GetDatabaseIndex(db.index) != nullptr || state.indexDamagedAtOpen ||
                          (flags & (kIndexAuthors | kIndexKeywords | kIndexVerify)) != 0;
    if (hasIndex) {
      MaintenanceState maintenance;
      const int keyLength = db.main.header.keyLength == kKeyLengthLong ? kKeyLengthLong : kKeyLengthShort;
      auto asBefore = [&](IndexRebuildChoice& choice, MaintenanceState&) {
        choice.keyKinds = static_cast<uint16_t>(flags & (kIndexAuthors | kIndexKeywords | kIndexVerify));
        choice.keyLength = keyLength;
        choice.uidFirst = (flags & kIndexUidFirst) != 0;
        return true;
      };
      ReorganizeIndex(owner, state, maintenance, state.buffers->scratch, asBefore, false);
    } else {
      // No index at all: none can lack keys.
      state.writeNote->indexOutOfStep = false;
    }
  }
  SettleWriteNote(state);
  state.writeNoteFoundAtOpen = false;
}

}  // namespace qib
