// The duplicate check of one record through the key index.
#include "retrieval/duplicatecheck.h"

#include <memory>

#include "storage/fields.h"
#include "storage/keyindex.h"
#include "core/messages.h"
#include "storage/recordstore.h"
#include "platform/collate.h"

namespace qib {

std::u16string MakeRecordMatchText(const RecordBuffer& buffer) {
  std::u16string out;
  std::u16string_view year = GetFieldText(buffer, kFieldYear);
  out.assign(year.substr(0, 4));
  std::u16string_view authors = GetFieldText(buffer, kFieldAuthors);
  const bool hasSemicolon = authors.find(u';') != std::u16string_view::npos;
  for (char16_t c : authors) {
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
                          std::u16string_view text) {
  if (key.empty()) return 0;
  std::u16string found(key);
  int record = FindIndexKey(index, found);
  while (record > 0) {
    if (CompareRecordMatchText(db, work, text, record) > 0) return 1;
    record = NextIndexKey(index, found);
    if (record <= 0 || CompareTextNoCase(found, key) != 0) break;
  }
  return 0;
}

int MakeRecordMatchKey(const DatabaseState& db, const RecordBuffer& buffer, std::u16string& out) {
  out = MakeRecordVerifyKey(db, GetFieldText(buffer, kFieldAuthors), GetFieldText(buffer, kFieldSource),
                            GetFieldText(buffer, kFieldYear), GetFieldText(buffer, kFieldUid));
  if (out.empty()) return 0;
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
  if (index == nullptr || (index->indexFlags & kIndexVerify) == 0) {
    ShowMessage(owner, kMsgDuplicateCheckUnavailable, kMsgKindOk, 0);
    return kDuplicateStop;
  }
  std::optional<std::u16string> made;
  std::optional<std::u16string>& kept = verifyKey ? *verifyKey : made;
  if (!kept)
    kept = MakeRecordVerifyKey(db, GetFieldText(buffer, kFieldAuthors), GetFieldText(buffer, kFieldSource),
                               GetFieldText(buffer, kFieldYear), GetFieldText(buffer, kFieldUid));
  const std::u16string& key = *kept;
  if (key.empty()) return kDuplicateNone;
  const int self = (position > 0 && position <= list.listLength) ? list.order[position] : 0;
  // The buffer candidates are read into and the comparison text, made only once
  // a candidate comes.
  std::unique_ptr<RecordBuffer> work;
  std::u16string text;
  std::u16string found = key;
  int record = FindIndexKey(*index, found);
  int match = 0;
  while (record > 0) {
    if (record != self) {
      if (!work) {
        work = std::make_unique<RecordBuffer>();
        text = MakeRecordMatchText(buffer);
      }
      int c = CompareRecordMatchText(db, *work, text, record);
      if (c != 0) {
        match = c > 0 ? c : 0;
        break;
      }
    }
    record = NextIndexKey(*index, found);
    if (record <= 0 || CompareTextNoCase(found, key) != 0) break;
  }
  if (match == 0) {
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
    case kVerifyReplace:
      if (mode != kCheckBeforeStore) return kDuplicateReject;
      if (out != nullptr && ReadRecord(db, *out, match) < 0) return kDuplicateStop;
      return match;
    case kVerifyStop: return kDuplicateStop;
    default: return kDuplicateReject;
  }
}

}  // namespace qib
