// Work buffers of the index upkeep of one record (storage/recordstore.h). The
// database keeps them, so their room lasts from one record to the next: an import
// of many records splits its list fields into keys and makes its duplicate-check
// keys without allocating for every record.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "storage/dupkey.h"

namespace qib {

struct IndexKeyWork {
  // A list field's new and old text, copied so that the split can cut them up,
  // and their keys as views into those copies.
  std::u16string newList, oldList;
  std::vector<std::u16string_view> newKeys, oldKeys;
  // The same for the second list field of a record (the keywords beside the
  // authors), so that a record's keys of every kind can be held at once.
  std::u16string newList2, oldList2;
  std::vector<std::u16string_view> newKeys2, oldKeys2;
  // Keys inserted and deleted in the upkeep of one record.
  std::vector<std::u16string_view> done;
  std::vector<char16_t*> items;  // where the split's items start
  // The record's new and old duplicate-check keys and the texts that make them.
  std::u16string newVerify, oldVerify;
  VerifyKeyWork verify;
};

}  // namespace qib
