// The journal-name dictionary: open, search, entries, the journal look-up of the
// source reform and the writer. The layout of both files is in storage/dictionary.h.
#include "storage/dictionary.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/messageids.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "platform/collate.h"
#include "platform/file.h"
#include "platform/text.h"

namespace qib {
namespace {

// Only 'a'..'z' are raised, by subtracting 32; every other unit, full-width letters included,
// comes back unchanged.
char16_t UpperAsciiUnit(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// NormalizeSearchText over a string.
std::u16string Normalized(std::u16string_view text) {
  // NormalizeSearchText works in place on a terminated buffer, so a terminator is appended; the
  // resize then cuts at the first terminator, which drops the appended 0 and anything the
  // normalisation left after one.
  std::u16string s(text);
  s.push_back(0);
  NormalizeSearchText(s.data());
  s.resize(std::char_traits<char16_t>::length(s.c_str()));
  return s;
}

// Whether `text` begins with `prefix`, the two differing in letter case at most.
bool BeginsNoCase(std::u16string_view text, std::u16string_view prefix) {
  // A prefix longer than the text cannot match; otherwise only the text's first prefix.size()
  // units are compared, without case.
  if (prefix.size() > text.size()) return false;
  return EqualTextNoCase(text.substr(0, prefix.size()), prefix);
}

// A terminated name of at most `length` characters at a byte offset of a block.
std::u16string NameAt(const std::vector<uint8_t>& block, int offset, int length) {
  // Reads little-endian 16-bit units and stops at a 0 unit, at `length` characters, or where a
  // unit would run past the block. For example, offset 4 and length 149 read at most bytes 4..301.
  std::u16string name;
  for (int i = 0; i < length; ++i) {
    const size_t at = static_cast<size_t>(offset + 2 * i);
    if (at + 1 >= block.size()) break;
    char16_t c = static_cast<char16_t>(block[at] | (block[at + 1] << 8));
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

// Writes at most `length` characters, low byte first, and no terminator. The caller zeroes the
// block first, so with 149 characters at offset 4 the untouched bytes 302..303 end the name.
void PutName(std::vector<uint8_t>& block, int offset, std::u16string_view name, int length) {
  const size_t n = std::min(name.size(), static_cast<size_t>(length));
  for (size_t i = 0; i < n; ++i) {
    block[static_cast<size_t>(offset) + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
    block[static_cast<size_t>(offset) + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
}

// Copies at most 149 units and terminates them, so a 149-character full name just fits.
void StoreSlotText(DictionarySearch& state, int slot, std::u16string_view text) {
  auto& room = state.texts[static_cast<size_t>(slot)];
  const size_t n = std::min(text.size(), room.size() - 1);
  std::copy_n(text.begin(), n, room.begin());
  room[n] = 0;
}

// The key length - 1 of the open index (19 for the dictionaries this system writes).
size_t KeyRoom(const IndexFile& index) {
  // The result is kept within 1..19: a key length of 20 gives 19, and a key length of 0 or 1 still
  // gives 1.
  return static_cast<size_t>(std::clamp(index.keyLength - 1, 1, kDictionaryKeyMax));
}

}  // namespace

// A slot outside 0..199 gives an empty view; otherwise the view ends at the slot's terminator.
std::u16string_view DictionarySearch::Text(int slot) const {
  if (slot < 0 || slot >= kDictionarySlots) return {};
  const auto& room = texts[static_cast<size_t>(slot)];
  return std::u16string_view(room.data(), std::char_traits<char16_t>::length(room.data()));
}

// ---- opening ----

bool IsDictionaryOpen(DictionaryFiles& dictionary) {
  // All three must hold: the open flag, the index file and the data file.
  return dictionary.open != 0 && dictionary.index.file.IsOpen() && dictionary.data.IsOpen();
}

int OpenDictionaryFiles(DictionaryFiles& dictionary, NodeCache& cache, std::u16string_view programPath) {
  // An open dictionary is left as it is and counts as success.
  if (IsDictionaryOpen(dictionary)) return 0;
  if (BuildDictionaryFileNames(dictionary, programPath) < 0) return -1;
  // The dictionary comes with the program and is only read: a read-only open
  // works in a read-only installation too.
  dictionary.index.file.mode = kBlockModeReadOnly;
  dictionary.data.mode = kBlockModeReadOnly;
  PrepareDictionaryFiles(dictionary, cache, 0);
  bool ok = OpenIndexFile(dictionary.index) >= 0;
  if (ok) ok = OpenBlockFile(dictionary.data, kBlockModeReadOnly) >= 0;
  // A block of at least 764 bytes holds the abbreviation's last byte (761), so NameAt reads every
  // entry whole.
  if (ok) ok = dictionary.data.header.blockSize >= kDictEntryMinBytes;
  if (!ok) {
    CloseDictionaryFiles(dictionary);
    // Both files are closed before the dictionary is prepared with -1, so a failed open leaves
    // nothing half-open.
    PrepareDictionaryFiles(dictionary, cache, -1);
    return -1;
  }
  // The index keeps no block copies of a read-only file; its walk state starts empty.
  ResetIndexWalk(dictionary.index);
  return 0;
}

// ---- entries ----

int ReadDictionaryEntry(DictionaryFiles& dictionary, int entry, DictionaryEntry& out) {
  // Clearing first means every failure hands back empty names; CheckDictionaryReady relies on this
  // for entry 1.
  out = DictionaryEntry();
  BlockFile* data = GetDictionaryData(dictionary);
  if (data == nullptr || !data->IsOpen()) return kStorageFailed;
  const int size = data->header.blockSize;
  // Block 0 is the header, so entries run from 1 up to the blocks in use.
  if (entry < 1 || entry > data->header.blocksInUse || size < kDictEntryMinBytes) return kStorageFailed;
  std::vector<uint8_t> block(static_cast<size_t>(size));
  int r = ReadBlock(*data, entry, block);
  if (r < 0) return r;
  out.fullName = NameAt(block, kDictFullNameOffset, kDictFullNameLength);
  out.abbreviation = NameAt(block, kDictAbbreviationOffset, kDictAbbreviationLength);
  return 0;
}

int GetDictionaryEntryText(DictionaryFiles& dictionary, int entry, bool abbreviated, std::u16string& out,
                           size_t size) {
  out.clear();
  DictionaryEntry e;
  int r = ReadDictionaryEntry(dictionary, entry, e);
  if (r < 0) return r;
  out = abbreviated ? e.abbreviation : e.fullName;
  // `size` works like a terminated buffer: 10 keeps 9 characters, and 0 keeps everything.
  if (size > 0 && out.size() > size - 1) out.resize(size - 1);
  return 0;
}

// ---- the search ----

int SearchDictionary(WindowHandle owner, DictionaryFiles& dictionary, DictionarySearch& state,
                     std::u16string_view typed) {
  // The list is reset before any early return, so short input or a closed dictionary leaves zero
  // hits and no message.
  state.hits = 0;
  state.top = 0;
  state.selected = 0;
  state.pattern.clear();
  if (typed.size() > static_cast<size_t>(kDictionaryTypedMax)) typed = typed.substr(0, kDictionaryTypedMax);
  // Fewer than 2 characters returns 0 hits, counted after the cut to 49.
  if (typed.size() < 2) return 0;
  if (!IsDictionaryOpen(dictionary)) return 0;
  IndexFile& index = dictionary.index;
  state.pattern = Normalized(typed);
  const size_t room = KeyRoom(index);
  const std::u16string_view keyPattern =
      std::u16string_view(state.pattern).substr(0, std::min(room, state.pattern.size()));
  // The index compares only the pattern's first 19 characters. With a 25-character normalised
  // text, keys are matched on 19 characters and each entry is then checked against all 25.
  const bool longPattern = state.pattern.size() > keyPattern.size();
  // `key` seeds the walk and is passed by reference. The loop then reads it as the current key.
  std::u16string key = Normalized(typed.substr(0, std::min(typed.size(), static_cast<size_t>(kDictionaryKeyMax))));

  bool failed = false;
  int entry = FindIndexKeyAtOrAfter(index, key);
  // The walk stops at entry 0, which ends the keys, or at 200 hits; a negative entry is a read
  // failure.
  for (; entry != 0 && state.hits < kDictionarySlots; entry = NextIndexKey(index, key)) {
    if (entry < 0) {
      failed = true;
      break;
    }
    // The walk runs forward from the first key at or after the seed, so the first key that does
    // not begin with the pattern ends the walk.
    if (!BeginsNoCase(key, keyPattern)) break;
    bool seen = false;
    // Several keys can lead to one entry, such as both its full name and its abbreviation, so
    // repeats are passed over with a linear scan.
    for (int i = 0; i < state.hits && !seen; ++i) seen = state.entries[static_cast<size_t>(i)] == entry;
    if (seen) continue;
    DictionaryEntry e;
    if (ReadDictionaryEntry(dictionary, entry, e) < 0) {
      failed = true;
      break;
    }
    if (longPattern && !BeginsNoCase(Normalized(e.fullName), state.pattern) &&
        !BeginsNoCase(Normalized(e.abbreviation), state.pattern))
      continue;
    state.entries[static_cast<size_t>(state.hits)] = entry;
    // The slot keeps whichever name showAbbreviated chose at search time; changing the option
    // later needs a new search.
    StoreSlotText(state, state.hits, state.showAbbreviated ? e.abbreviation : e.fullName);
    ++state.hits;
  }
  // The walk state is reset whether the loop ended normally or broke off.
  ResetIndexWalk(index);

  if (state.hits > 1) {
    // Indices are sorted, not the slots. Entries and texts are then permuted together from copies,
    // and stable_sort keeps hits with equal texts in key order.
    std::vector<int> order(static_cast<size_t>(state.hits));
    for (int i = 0; i < state.hits; ++i) order[static_cast<size_t>(i)] = i;
    const bool reverse = state.reverse;
    std::stable_sort(order.begin(), order.end(), [&state, reverse](int a, int b) {
      int c = CompareTextNoCase(state.Text(a), state.Text(b));
      return reverse ? c > 0 : c < 0;
    });
    auto entries = state.entries;
    auto texts = state.texts;
    for (int i = 0; i < state.hits; ++i) {
      state.entries[static_cast<size_t>(i)] = entries[static_cast<size_t>(order[static_cast<size_t>(i)])];
      state.texts[static_cast<size_t>(i)] = texts[static_cast<size_t>(order[static_cast<size_t>(i)])];
    }
  }
  // The message comes after sorting, so the hits found before the failure stay usable in order.
  if (failed) {
    ShowMessage(owner, kMsgReadFailed, kMsgKindOk, 0);
    return -1;
  }
  return state.hits;
}

std::u16string DictionaryStatusText(int hits) {
  if (hits <= 0) return {};
  // The search stops filling at 200, so a full list shows the limit text rather than a count.
  if (hits >= kDictionarySlots)
    return FormatMessageText(u"表示最大数（%d 件）以上の登録があり全部は表示できません", {kDictionarySlots});
  return FormatMessageText(u"全部で %d 件の登録がみつかりました", {hits});
}

int FindDictionaryMatch(std::u16string_view text, std::u16string_view pattern) {
  if (pattern.empty() || pattern.size() > text.size()) return -1;
  // Plain scan from each start position; the first match wins, so "AB" in "xABAB" gives 1.
  for (size_t start = 0; start + pattern.size() <= text.size(); ++start) {
    size_t i = 0;
    while (i < pattern.size() && UpperAsciiUnit(text[start + i]) == UpperAsciiUnit(pattern[i])) ++i;
    if (i == pattern.size()) return static_cast<int>(start);
  }
  return -1;
}

// ---- Source reform's look-ups ----

void StripJournalPunctuation(std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u',' || c == u'.' || c == u':' || c == u';') continue;
    // Punctuation is dropped before the blank test, so "A , B" becomes "A B".
    if (c == u' ' && !out.empty() && out.back() == u' ') continue;
    out.push_back(c);
  }
  text = std::move(out);
}

int LookUpJournalName(DictionaryFiles& dictionary, std::u16string_view journal, std::u16string& out) {
  std::u16string name(journal);
  if (!name.empty() && name.back() == u'.') name.pop_back();
  // The search resumes 3 past the replacement so the inserted "and" is not rescanned: "R & D."
  // becomes "R and D".
  for (size_t at = name.find(u'&'); at != std::u16string::npos; at = name.find(u'&', at + 3))
    name.replace(at, 1, u"and");
  // `out` is set before the open check, so a closed dictionary still hands back the cleaned name,
  // with -1.
  out = name;
  if (!IsDictionaryOpen(dictionary)) return -1;
  if (name.empty()) return 0;
  IndexFile& index = dictionary.index;
  // The key seed is the cleaned name's first 19 characters, not normalised; BeginsNoCase against
  // the stored keys ignores case only.
  const std::u16string lookUp = name.substr(0, std::min(name.size(), KeyRoom(index)));
  const std::u16string collapsed = Normalized(name);
  std::u16string key = lookUp;
  int result = 0;
  int entry = FindIndexKeyAtOrAfter(index, key);
  for (; entry != 0; entry = NextIndexKey(index, key)) {
    if (entry < 0) {
      result = -1;
      break;
    }
    if (!BeginsNoCase(key, lookUp)) break;
    DictionaryEntry e;
    if (ReadDictionaryEntry(dictionary, entry, e) < 0) {
      result = -1;
      break;
    }
    std::u16string stripped = e.fullName;
    StripJournalPunctuation(stripped);
    // Exact match after stripping: "J Biol Chem." is cleaned to "J Biol Chem", which equals the
    // entry "J. Biol. Chem." once that is stripped.
    bool match = EqualTextNoCase(stripped, name);
    // Second rule: the name "Science" normalises to "SCIENCE", and the entry "Science (New York)"
    // begins with it and has "(" after the blank, so it matches.
    if (!match && BeginsNoCase(e.fullName, collapsed)) {
      size_t at = collapsed.size();
      while (at < e.fullName.size() && e.fullName[at] == u' ') ++at;
      match = at < e.fullName.size() && e.fullName[at] == u'(';
    }
    if (match) {
      // An entry without an abbreviation leaves the journal as it was written.
      if (!e.abbreviation.empty()) out = e.abbreviation;
      result = 1;
      break;
    }
  }
  ResetIndexWalk(index);
  return result;
}

int CheckDictionaryReady(WindowHandle owner, DictionaryFiles& dictionary) {
  if (!IsDictionaryOpen(dictionary)) {
    ShowMessage(owner, kMsgDictionaryUnavailable, kMsgKindOk, 0);
    return -1;
  }
  DictionaryEntry first;
  int r = ReadDictionaryEntry(dictionary, 1, first);
  // kStorageFailed, such as no entry 1 at all, is not reported as a read error. With `first`
  // cleared, it falls through to the full-name message.
  if (r < 0 && r != kStorageFailed) {
    ShowMessage(owner, kMsgReadFailed, kMsgKindOk, 0);
    return -1;
  }
  if (first.fullName.empty()) {
    ShowMessage(owner, kMsgDictionaryWithoutFullNames, kMsgKindOk, 0);
    return -1;
  }
  return 0;
}

// ---- writing ----

int ParseDictionarySource(std::string_view utf8, std::vector<DictionarySourceEntry>& entries, int* badLine) {
  // Line numbers count skipped lines too, so `badLine` is the line's place in the text.
  entries.clear();
  int lineNumber = 0;
  size_t start = 0;
  while (start < utf8.size()) {
    size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A UTF-8 byte-order mark is removed from the first line only.
    if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::u16string> parts;
    size_t from = 0;
    while (true) {
      size_t tab = line.find('\t', from);
      // `parts` always gets at least one element, even for a line without tabs, so parts[0] below
      // is valid.
      parts.push_back(FromUtf8(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from)));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    // A line that starts with a tab has no full name and stops the whole parse.
    if (parts[0].empty()) {
      if (badLine) *badLine = lineNumber;
      return -1;
    }
    DictionarySourceEntry e;
    e.fullName = parts[0];
    if (parts.size() > 1) e.abbreviation = parts[1];
    for (size_t i = 2; i < parts.size(); ++i)
      if (!parts[i].empty()) e.keys.push_back(parts[i]);
    entries.push_back(std::move(e));
  }
  return static_cast<int>(entries.size());
}

namespace {

int WriteDictionaryTo(std::u16string_view dataPath, std::u16string_view indexPath,
                      const std::vector<DictionarySourceEntry>& entries) {
  // Entry n is block n, so there can be no more entries than block numbers.
  if (entries.size() > static_cast<size_t>(kMaxBlockNumber)) return -1;
  BlockFile data;
  if (SetBlockFilePath(data, dataPath) < 0) return -1;
  data.header = NewBlockFileHeader(kDictWriterBlockSize, kMaxBlockNumber);
  if (CreateBlockFile(data, 1) != 0) return -1;
  NodeCache cache;
  IndexFile index;
  // The index uses this local cache, which stays valid until CloseIndexFile below.
  index.cache = &cache;
  PrepareIndexFile(index, cache);
  if (SetBlockFilePath(index.file, indexPath) < 0 || CreateIndexFile(index, kDictIndexFlags, kDictKeyLength, 1) != 0) {
    data.Close();
    return -1;
  }
  index.kind = kIndexKindDictionary;
  int result = 0;
  std::vector<uint8_t> block(kDictWriterBlockSize);
  for (const DictionarySourceEntry& e : entries) {
    // Zeroing each block makes the bytes that are not written, name terminators included, zero.
    std::fill(block.begin(), block.end(), 0);
    PutName(block, kDictFullNameOffset, e.fullName, kDictFullNameLength);
    PutName(block, kDictAbbreviationOffset, e.abbreviation, kDictAbbreviationLength);
    // The new block's number becomes the value of every key of this entry; a number below 1 is a
    // failure.
    const int n = WriteNewBlock(data, block, 0);
    if (n < 1) {
      result = -1;
      break;
    }
    std::vector<std::u16string> keys;
    keys.push_back(e.fullName);
    // An empty abbreviation is still listed here and is skipped once normalised.
    keys.push_back(e.abbreviation);
    keys.insert(keys.end(), e.keys.begin(), e.keys.end());
    BeginIndexUpkeep(index);
    for (const std::u16string& k : keys) {
      std::u16string key = Normalized(k);
      // Cutting to 19 happens after normalising, so the key matches what SearchDictionary seeds
      // with.
      if (key.size() > static_cast<size_t>(kDictKeyLength - 1)) key.resize(kDictKeyLength - 1);
      if (key.empty()) continue;
      const int r = InsertIndexKey(index, key, n);
      if (r < 0 && r != kStorageFailed) result = -1;  // -1: the entry has that key already
    }
    if (EndIndexUpkeep(index) < 0) result = -1;
    if (result < 0) break;
  }
  // Headers are written only after every entry succeeded; both files are closed either way.
  if (result == 0 && (WriteBlockFileHeader(data) < 0 || FlushBlockFile(data) < 0)) result = -1;
  if (result == 0 && (WriteIndexFileHeader(index, 1) < 0)) result = -1;
  CloseIndexFile(index);
  data.Close();
  return result;
}

}  // namespace

int WriteDictionaryFiles(std::u16string_view dataPath, std::u16string_view indexPath,
                         const std::vector<DictionarySourceEntry>& entries) {
  // Both files are first written to ".new" siblings of their targets.
  const std::u16string dataTemp = std::u16string(dataPath) + u".new";
  const std::u16string indexTemp = std::u16string(indexPath) + u".new";
  int r = WriteDictionaryTo(dataTemp, indexTemp, entries);
  const std::string dataNew = NativePath(dataTemp), indexNew = NativePath(indexTemp);
  const std::string dataFinal = NativePath(dataPath), indexFinal = NativePath(indexPath);
  // A path that cannot be made native counts as a failure before anything is renamed.
  if (r == 0 && (dataNew.empty() || indexNew.empty() || dataFinal.empty() || indexFinal.empty())) r = -1;
  // The index is renamed into place first, then the data file.
  if (r == 0 && std::rename(indexNew.c_str(), indexFinal.c_str()) != 0) r = -1;
  if (r == 0 && std::rename(dataNew.c_str(), dataFinal.c_str()) != 0) r = -1;
  if (r < 0) {
    // On failure, any ".new" file still present is removed.
    if (!dataNew.empty()) std::remove(dataNew.c_str());
    if (!indexNew.empty()) std::remove(indexNew.c_str());
  }
  return r;
}

}  // namespace qib
