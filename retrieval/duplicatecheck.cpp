// The duplicate check of one record through the key index.
#include "retrieval/duplicatecheck.h"

#include <memory>

#include "storage/fields.h"
#include "storage/keyindex.h"
#include "storage/dupkey.h"
#include "storage/deleterestore.h"
#include "storage/blockfile.h"
#include <unordered_set>
#include "core/messages.h"
#include "storage/recordstore.h"
#include "platform/collate.h"

namespace qib {

// Example: Year "2001", Authors "Smith, J.; Lee, K." and Title "Cells" give "2001Smith J.Cells".
// The authors hold a ";", so the comma is skipped and the ";" ends the first author.
std::u16string MakeRecordMatchText(const RecordBuffer& buffer) {
  std::u16string out;
  std::u16string_view year = GetFieldText(buffer, kFieldYear);
  out.assign(year.substr(0, 4));
  std::u16string_view authors = GetFieldText(buffer, kFieldAuthors);
  const bool hasSemicolon = authors.find(u';') != std::u16string_view::npos;
  for (char16_t c : authors) {
    // The 20 counts the year's characters too, so after a four-character year at most 16 author
    // characters are taken.
    if (out.size() >= 20) break;
    if (c == u';') break;
    if (c == u',') {
      if (!hasSemicolon) break;
      continue;
    }
    out.push_back(c);
  }
  for (char16_t c : GetFieldText(buffer, kFieldTitle)) {
    if (out.size() >= kMatchTextLength) break;
    out.push_back(c);
  }
  return out;
}

int CompareRecordMatchText(DatabaseState& db, RecordBuffer& work, std::u16string_view text, int recordNumber) {
  if (ReadRecord(db, work, recordNumber) < 0) return -1;
  return CompareTextNoCase(MakeRecordMatchText(work), text) == 0 ? recordNumber : 0;
}

int FindRecordByVerifyKey(DatabaseState& db, RecordBuffer& work, IndexFile& index, std::u16string_view key,
                          std::u16string_view text, int skip, int* record) {
  *record = 0;
  if (key.empty()) return 0;  // an empty key (a peer's "!|text") matches nothing
  // The index calls write the key of the entry they land on into `found`, so each next entry's key
  // can be compared with `key` to stay inside the run of equal keys.
  std::u16string found(key);
  for (int candidate = FindIndexKey(index, found); candidate > 0;) {
    if (candidate != skip) {
      const int c = CompareRecordMatchText(db, work, text, candidate);
      // A candidate that cannot be read ends the search as no match rather than moving on to the
      // next entry.
      if (c < 0) return 0;
      if (c > 0) {
        *record = c;
        return 1;
      }
    }
    candidate = NextIndexKey(index, found);
    if (candidate <= 0 || CompareTextNoCase(found, key) != 0) break;
  }
  return 0;
}

// A keyLength of 0 or less uses the database's own duplicate-check key. A positive length builds a
// key of that length, with the uid first when the index flags carry kIndexUidFirst.
int MakeRecordMatchKey(const DatabaseState& db, const RecordBuffer& buffer, std::u16string& out, int keyLength) {
  out.clear();
  std::u16string key;
  const std::u16string_view authors = GetFieldText(buffer, kFieldAuthors);
  const std::u16string_view source = GetFieldText(buffer, kFieldSource);
  const std::u16string_view year = GetFieldText(buffer, kFieldYear);
  const std::u16string_view uid = GetFieldText(buffer, kFieldUid);
  if (keyLength <= 0) {
    key = MakeRecordVerifyKey(db, authors, source, year, uid);
  } else {
    const int uidOption = (db.file.index.indexFlags & kIndexUidFirst) != 0 ? 1 : 0;
    MakeVerifyKey(AuthorsFirstPart(authors, db.markers), source, year, uid, key, keyLength, uidOption, db.markers);
  }
  // A key shorter than kVerifyKeyMinLength leaves `out` empty (it was cleared above) and reports
  // no key.
  if (key.size() < static_cast<size_t>(kVerifyKeyMinLength)) return 0;
  out = key;
  // A peer takes everything after the first bar as the comparison text, so a bar inside the text
  // stays part of it.
  out += u'|';
  out += MakeRecordMatchText(buffer);
  return 1;
}

int CheckRecordDuplicate(WindowHandle owner, DatabaseState& db, const RecordBuffer& buffer, RecordBuffer* out,
                         int position, int mode, int hideJump, int showStop, const DuplicateDialog& dialog,
                         std::optional<std::u16string>* verifyKey) {
  RecordList& list = db.list;
  if (list.recordTotal <= 0) return kDuplicateNone;
  IndexFile* index = GetDatabaseIndex(db.file.index);
  // Without an index holding duplicate-check keys no check can be made: the user is told and the
  // caller is asked to stop.
  if (index == nullptr || (index->indexFlags & kIndexVerify) == 0) {
    ShowMessage(owner, kMsgDuplicateCheckUnavailable, kMsgKindOk, 0);
    return kDuplicateStop;
  }
  std::optional<std::u16string> made;
  // `kept` refers to the caller's optional when one is passed, so a key made here stays with the
  // caller; otherwise it is the local `made`.
  std::optional<std::u16string>& kept = verifyKey ? *verifyKey : made;
  if (!kept)
    kept = MakeRecordVerifyKey(db, GetFieldText(buffer, kFieldAuthors), GetFieldText(buffer, kFieldSource),
                               GetFieldText(buffer, kFieldYear), GetFieldText(buffer, kFieldUid));
  const std::u16string& key = *kept;
  if (key.empty()) return kDuplicateNone;
  // The list position is turned into its record number so that the record under examination is
  // passed over. A position outside 1..listLength skips nothing.
  const int self = (position > 0 && position <= list.listLength) ? list.order[position] : 0;
  // The buffer candidates are read into, made only when the key is there.
  std::unique_ptr<RecordBuffer> work = std::make_unique<RecordBuffer>();
  int match = 0;
  FindRecordByVerifyKey(db, *work, *index, key, MakeRecordMatchText(buffer), self, &match);
  if (match == 0) {
    // Only a check on request for a listed record tells the user nothing was found; the other
    // modes stay silent.
    if (mode == kCheckOnRequest && position > 0) ShowMessage(owner, kMsgNoIdenticalRecord, kMsgKindOk, 0);
    return kDuplicateNone;
  }
  if (mode == kCheckNoDialog) return match;
  if (!dialog) return kDuplicateReject;
  DuplicateDialogRequest request;
  request.recordNumber = match;
  request.listPosition = match <= list.capacity ? list.positions[match] : 0;
  request.mode = mode;
  request.hideJump = hideJump != 0;
  request.showStop = showStop != 0;
  switch (dialog(owner, db, request)) {
    case kVerifyAccept: return kDuplicateNone;
    case kVerifyJump: return match;
    // Replacing counts only before an imported record is stored; elsewhere it rejects. A failed
    // read into `out` stops.
    case kVerifyReplace:
      if (mode != kCheckBeforeStore) return kDuplicateReject;
      if (out != nullptr && ReadRecord(db, *out, match) < 0) return kDuplicateStop;
      return match;
    case kVerifyStop: return kDuplicateStop;
    default: return kDuplicateReject;
  }
}

namespace {

bool IsVerifyKey(std::u16string_view key) { return !key.empty() && key[0] == u'!'; }

// One walk of CheckAllDuplicates: the index, the run in hand and the records of
// the run already shown, so that a walk placed again after a deletion passes
// over them.
struct DuplicateWalk {
  DatabaseState& db;
  IndexFile& index;
  std::u16string key;         // the key of the entry in hand
  std::u16string runKey;      // the key of the run
  int runFirst = 0;           // the run's first record
  std::u16string runText;     // its comparison text (read once per first record)
  int runTextOf = 0;          // the record runText belongs to
  std::unordered_set<int> seen;  // records of the run already walked over
};

}  // namespace

// Walks the runs of equal duplicate-check keys in the index and pairs each record whose comparison
// text equals the run's first record's. The dialog marks the pair, deletes one side or stops the
// walk. Returns the records deleted, or -1.
int CheckAllDuplicates(WindowHandle owner, DatabaseState& db, uint16_t markBit, const VerifyAllDialog& dialog,
                       int& pairs, int& marked) {
  pairs = 0;
  marked = 0;
  RecordList& list = db.list;
  if (list.listLength < 2) return -1;
  IndexFile* index = GetDatabaseIndex(db.file.index);
  if (index == nullptr || (index->indexFlags & kIndexVerify) == 0) {
    ShowMessage(owner, kMsgDuplicateCheckUnavailable, kMsgKindOk, 0);
    return -1;
  }
  const auto clearBit = [&list, markBit] {
    for (uint16_t& m : list.marks) m = static_cast<uint16_t>(m & ~markBit);
  };
  clearBit();
  // Every failure clears the bit again and zeroes `pairs`, so a broken walk leaves no marks;
  // `marked` is still 0 because it is only counted at the end.
  const auto fail = [&](int message) {
    clearBit();
    pairs = 0;
    ShowMessage(owner, message, kMsgKindOk, 0);
    return -1;
  };

  DuplicateWalk walk{db, *index, {}, {}, 0, {}, 0, {}};
  walk.key = u"!";
  int entry = FindIndexKeyAtOrAfter(*index, walk.key);
  if (entry <= 0) return fail(kMsgIndexDamaged);
  auto work = std::make_unique<RecordBuffer>();
  int deleted = 0;
  bool stop = false;
  // The index call has put the found entry's key into walk.key. When that key does not start with
  // "!", the index holds no duplicate-check keys and the loop is skipped.
  if (IsVerifyKey(walk.key)) {
    walk.runKey = walk.key;
    walk.runFirst = entry;
    walk.seen.insert(entry);
    entry = NextIndexKey(*index, walk.key);
  } else {
    entry = 0;  // no duplicate-check key at all
  }
  while (entry > 0 && !stop) {
    if (CompareTextNoCase(walk.key, walk.runKey) != 0) {
      // The first key without "!" ends the walk. A new "!" key starts a run with this entry as its
      // first record and a fresh seen set.
      if (!IsVerifyKey(walk.key)) break;
      walk.runKey = walk.key;
      walk.runFirst = entry;
      walk.seen.clear();
      walk.seen.insert(entry);
      entry = NextIndexKey(*index, walk.key);
      continue;
    }
    const int candidate = entry;
    if (walk.seen.count(candidate) != 0) {
      entry = NextIndexKey(*index, walk.key);
      continue;
    }
    walk.seen.insert(candidate);
    if (walk.runTextOf != walk.runFirst) {
      if (ReadRecord(db, *work, walk.runFirst) < 0) return fail(kMsgReadFailed);
      walk.runText = MakeRecordMatchText(*work);
      walk.runTextOf = walk.runFirst;
    }
    if (ReadRecord(db, *work, candidate) < 0) return fail(kMsgReadFailed);
    // Each candidate is compared only with the run's first record, not with the other records of
    // the run.
    if (CompareTextNoCase(MakeRecordMatchText(*work), walk.runText) != 0) {
      entry = NextIndexKey(*index, walk.key);
      continue;
    }
    const int left = walk.runFirst;
    const int answer = dialog ? dialog(owner, db, left, candidate) : kVerifyAllOk;
    if (answer == kVerifyAllDeleteLeft || answer == kVerifyAllDeleteRight) {
      const int gone = answer == kVerifyAllDeleteLeft ? left : candidate;
      // A record that is not listed has position 0 and is not deleted. The walk still restarts,
      // and the candidate, already seen, is passed over.
      const int position = gone < static_cast<int>(list.positions.size()) ? list.positions[gone] : 0;
      if (position > 0 && DeleteRecord(owner, db, position) == 0) {
        FlushBlockFile(db.file.main);
        ++deleted;
        // The candidate becomes the run's first, and its text is read again. Example: a run of 5,
        // 9 and 12 where 9 matches 5 and 5 is deleted: the restart passes over 9 and compares 12
        // with 9.
        if (gone == left) {
          walk.runFirst = candidate;
        }
        walk.seen.erase(gone);
      }
      // The delete took keys out of the index: the walk starts again at the run's
      // key and passes over the records of the run it has shown.
      walk.key = walk.runKey;
      // Restarting at the run key itself keeps the loop out of the new-run branch, so runFirst and
      // seen survive the restart.
      entry = FindIndexKeyAtOrAfter(*index, walk.key);
      continue;
    }
    for (int record : {left, candidate}) {
      if (record < static_cast<int>(list.marks.size())) list.marks[record] |= markBit;
    }
    ++pairs;
    // Any answer other than OK still marks this pair, then ends the walk.
    if (answer != kVerifyAllOk) stop = true;
    entry = NextIndexKey(*index, walk.key);
  }
  if (entry < 0) return fail(kMsgIndexDamaged);
  if (pairs == 0) {
    ShowMessage(owner, kMsgNoDuplicates, kMsgKindOk, 0);
    return deleted;
  }
  for (int position = 1; position <= list.listLength; ++position) {
    const int record = list.order[position];
    if (record < static_cast<int>(list.marks.size()) && (list.marks[record] & markBit)) ++marked;
  }
  return deleted;
}

}  // namespace qib
