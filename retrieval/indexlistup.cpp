// The index keyword picker, the marking of an index search, its description, and
// the index list-up; the listing's layout is described in retrieval/indexlistup.h.
#include "retrieval/indexlistup.h"

#include <algorithm>
#include <new>

#include "core/clipboardtext.h"
#include "core/fileutil.h"
#include "core/messageids.h"
#include "core/messages.h"
#include "platform/codepage.h"
#include "platform/collate.h"
#include "platform/file.h"
#include "settings/folders.h"
#include "storage/database.h"
#include "storage/recordlist.h"

namespace qib {
namespace {

constexpr char16_t kFirstShownKey[] = u"@";  // an empty text starts here: "!" keys come before it
// Keys starting with this mark are skipped by the listing.
constexpr char16_t kDuplicateKeyMark = u'!';
constexpr char16_t kLineEnd[] = u"\r\n";
constexpr char16_t kClipboardTarget[] = u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞ";
constexpr char16_t kIndexListUpTitle[] = u"ｲﾝﾃﾞｯｸｽのﾘｽﾄｱｯﾌﾟ用ﾌｧｲﾙをｵｰﾌﾟﾝする";
constexpr int kHelpIndexListFile = 507;
constexpr int kMinNumberWidth = 2;

// A record counts as listed only when it indexes into positions and its list position lies in
// 1..listLength. Record 0 and records outside the current list never count.
bool Listed(const RecordList& list, int record) {
  return record >= 1 && record < static_cast<int>(list.positions.size()) && list.positions[record] > 0 &&
         list.positions[record] <= list.listLength;
}

// Keys that differ only in case count as the same key. This is what makes a group in the picker,
// the marking and the listing.
bool SameKey(std::u16string_view a, std::u16string_view b) { return CompareTextNoCase(a, b) == 0; }

std::u16string_view LineKey(const IndexKeywordLine& line) {
  // The key array is zero-terminated, so the view ends at the first zero.
  return {line.key, std::char_traits<char16_t>::length(line.key)};
}

void AppendNumber(std::u16string& text, int number, int width) {
  char16_t digits[8] = {};
  // The width grows to fit all the digits and is then held to 1..5. For example, 123 with width 2
  // is written in 3 characters, right-aligned.
  width = std::clamp(std::max(width, CountDigits(number)), 1, 5);
  FormatNumberRight(digits, number, width);
  text.append(digits, static_cast<size_t>(width));
}

}  // namespace

// ---- the picker ------------------------------------------------------------------

IndexKeywordPicker::IndexKeywordPicker(IndexFile& index, const RecordList& list, int visibleLines)
    : index_(index), list_(list), visible_(std::clamp(visibleLines, 1, kIndexPickerMaxLines)) {}

int IndexKeywordPicker::ReadGroup(std::u16string key, IndexKeywordLine& line, std::u16string& next) {
  next.clear();
  // FindIndexKey also places the index walk on the key, so the NextIndexKey calls below continue
  // from it. A negative result is an index error and is passed on unchanged.
  int record = FindIndexKey(index_, key);
  if (record < 0) return record;
  if (record == 0) return -1;  // a key the walk just gave is gone: damage
  line = IndexKeywordLine{};
  // The stored key keeps room for its terminator, so it holds at most kKeyLengthMax - 1 units.
  const size_t n = std::min<size_t>(key.size(), kKeyLengthMax - 1);
  std::copy_n(key.data(), n, line.key);
  int count = Listed(list_, record) ? 1 : 0;
  std::u16string entry;
  // The walk continues while the entries equal the key ignoring case. The first key that differs
  // becomes next; next stays empty when the walk ends with 0.
  while ((record = NextIndexKey(index_, entry)) > 0) {
    if (!SameKey(entry, key)) {
      next = entry;
      break;
    }
    if (Listed(list_, record)) ++count;
  }
  if (record < 0) return record;
  // The count is capped at 32767 to fit the line's int16_t field.
  line.count = static_cast<int16_t>(std::min(count, 32767));
  return 1;
}

void IndexKeywordPicker::SetLine(int i, const IndexKeywordLine& line) { lines_[i] = line; }

int IndexKeywordPicker::Fill(std::u16string_view text, const IndexPickerMemory& memory) {
  // Each fill starts from empty lines with the cursor on the first line. The chosen keys are kept.
  lines_ = {};
  lineCount_ = 0;
  cursor_ = 0;
  std::u16string key;
  int found = 0;
  if (!text.empty()) {
    key = std::u16string(text);
    found = FindIndexKeyAtOrAfter(index_, key);
  } else if (memory.identity == index_.identity && index_.identity != 0 && !memory.firstKey.empty()) {
    key = memory.firstKey;
    found = FindIndexKey(index_, key);
  } else {
    key = kFirstShownKey;
    found = FindIndexKeyAtOrAfter(index_, key);
  }
  // A result of 0 (no key) or a negative one (index error) is returned before any line is filled.
  if (found <= 0) return found;
  // Groups are read one after another until the visible lines are full or the index ends.
  while (lineCount_ < visible_ && !key.empty()) {
    std::u16string next;
    IndexKeywordLine line;
    const int r = ReadGroup(key, line, next);
    if (r < 0) return r;
    SetLine(lineCount_++, line);
    key = next;
  }
  return lineCount_;
}

int IndexKeywordPicker::ScrollDownOne() {
  const int r = ScrollDown();
  if (r < 0) failed_ = true;
  return r;
}

int IndexKeywordPicker::ScrollUpOne() {
  const int r = ScrollUp();
  if (r < 0) failed_ = true;
  return r;
}

int IndexKeywordPicker::ScrollDown() {
  // Scrolling down needs full lines; fewer lines mean the index already ended inside them.
  if (lineCount_ < visible_ || lineCount_ == 0) return 0;  // the index ends inside the lines
  IndexKeywordLine last;
  std::u16string next;
  // The last line's group is read again because the index walk may have moved since the lines were
  // filled. Reading it places the walk there and yields the key after it.
  int r = ReadGroup(std::u16string(LineKey(lines_[lineCount_ - 1])), last, next);
  if (r < 0) return r;
  if (next.empty()) return 0;
  IndexKeywordLine line;
  std::u16string after;
  r = ReadGroup(next, line, after);
  if (r < 0) return r;
  // The lines shift up by one, dropping the first line; the new group fills the last line.
  std::move(lines_.begin() + 1, lines_.begin() + lineCount_, lines_.begin());
  lines_[lineCount_ - 1] = line;
  return 1;
}

int IndexKeywordPicker::ScrollUp() {
  if (lineCount_ == 0) return 0;
  std::u16string key(LineKey(lines_[0]));
  // The first line's key is looked up to place the walk, so that PreviousIndexKey gives the entry
  // before it. Not finding a key that is being shown counts as damage (-1).
  int r = FindIndexKey(index_, key);
  if (r < 0) return r;
  if (r == 0) return -1;
  std::u16string previous;
  r = PreviousIndexKey(index_, previous);
  if (r <= 0) return r;
  IndexKeywordLine line;
  std::u16string next;
  r = ReadGroup(previous, line, next);
  if (r < 0) return r;
  const int kept = std::min(lineCount_, visible_ - 1);
  std::move_backward(lines_.begin(), lines_.begin() + kept, lines_.begin() + kept + 1);
  lines_[0] = line;
  lineCount_ = kept + 1;
  lines_[lineCount_] = IndexKeywordLine{};
  return 1;
}

int IndexKeywordPicker::LineDown() {
  // The cursor moves inside the lines first. Only on the last line does the view scroll, with the
  // cursor staying on the last line.
  if (cursor_ + 1 < lineCount_) {
    ++cursor_;
    return 1;
  }
  return ScrollDownOne();
}

int IndexKeywordPicker::LineUp() {
  if (cursor_ > 0) {
    --cursor_;
    return 1;
  }
  return ScrollUpOne();
}

int IndexKeywordPicker::PageDown() {
  int moved = 0;
  // A page is up to visible_ single scrolls. It stops early at the index end, and an error is
  // returned at once, with failed_ already set by ScrollDownOne.
  for (int i = 0; i < visible_; ++i) {
    const int r = ScrollDownOne();
    if (r < 0) return r;
    if (r == 0) break;
    ++moved;
  }
  return moved > 0 ? 1 : 0;
}

int IndexKeywordPicker::PageUp() {
  int moved = 0;
  for (int i = 0; i < visible_; ++i) {
    const int r = ScrollUpOne();
    if (r < 0) return r;
    if (r == 0) break;
    ++moved;
  }
  return moved > 0 ? 1 : 0;
}

bool IndexKeywordPicker::SetCursor(int line) {
  if (line < 0 || line >= lineCount_) return false;
  cursor_ = line;
  return true;
}

bool IndexKeywordPicker::IsChosen(int line) const {
  if (line < 0 || line >= lineCount_) return false;
  const std::u16string_view key = LineKey(lines_[line]);
  // The chosen list is searched for the exact text, not ignoring case.
  return std::find(chosen_.begin(), chosen_.end(), key) != chosen_.end();
}

int IndexKeywordPicker::Toggle(int line) {
  if (line < 0 || line >= lineCount_) return 0;
  const std::u16string key(LineKey(lines_[line]));
  auto it = std::find(chosen_.begin(), chosen_.end(), key);
  if (it != chosen_.end()) {
    chosen_.erase(it);
    return 0;
  }
  // At kMaxChosenIndexKeys chosen keys a new key is refused with -1, and nothing is added.
  if (static_cast<int>(chosen_.size()) >= kMaxChosenIndexKeys) return -1;
  chosen_.push_back(key);
  return 1;
}

void IndexKeywordPicker::TakeCursorKey() {
  // Only adds. At the limit, Toggle's -1 is dropped here, so OK then proceeds without the cursor
  // key.
  if (!IsChosen(cursor_)) Toggle(cursor_);
}

void IndexKeywordPicker::Remember(IndexPickerMemory& memory) const {
  // With no lines the earlier memory is left unchanged.
  if (lineCount_ == 0) return;
  memory.identity = index_.identity;
  memory.firstKey = std::u16string(LineKey(lines_[0]));
}

int IndexKeywordPicker::ScrollPosition() const {
  // The first character of the first visible key is mapped to a position and held to 1..100. With
  // no lines the position is 1.
  return lineCount_ > 0 ? std::clamp(GetLetterPosition(lines_[0].key[0]), 1, 100) : 1;
}

// ---- the index search ------------------------------------------------------------

int MarkIndexKeywordRecords(IndexFile& index, RecordList& list, std::u16string_view key, uint16_t newBit,
                            uint16_t narrowMask) {
  std::u16string stored(key);
  // This places the walk on the first entry of the key, so the do-while marks that entry before
  // stepping on through the entries equal to it ignoring case.
  int record = FindIndexKey(index, stored);
  if (record <= 0) return record;
  int marked = 0;
  std::u16string entry;
  do {
    if (Listed(list, record) && record < static_cast<int>(list.marks.size())) {
      uint16_t& marks = list.marks[record];
      // A non-zero narrowMask limits marking to records carrying that bit. A record that already
      // has newBit, for example from another chosen key, is not counted again, so the sum counts
      // each record once.
      if ((narrowMask == 0 || (marks & narrowMask) != 0) && (marks & newBit) == 0) {
        marks |= newBit;
        ++marked;
      }
    }
    record = NextIndexKey(index, entry);
  } while (record > 0 && SameKey(entry, key));
  // The walk ending with 0 is normal and returns the count; a negative step is an error.
  return record < 0 ? record : marked;
}

std::u16string DescribeIndexSearch(const std::vector<std::u16string>& keys, int width) {
  std::u16string text = u"Idx:";
  // For example, width 20 gives a budget of 13. "alpha" passes (13 - 5 - 3 = 5) and leaves 8.
  // "beta" passes (8 - 4 - 3 = 1) and leaves 2 after the separator. "gamma" fails (2 - 5 - 3 < 0).
  // The result is "Idx:alpha, beta...", with no separator before "...".
  int budget = width - 7;
  for (size_t i = 0; i < keys.size(); ++i) {
    const int length = static_cast<int>(keys[i].size());
    if (budget - length - 3 < 0) {
      text += u"...";
      break;
    }
    if (i > 0) {
      text += u", ";
      budget -= 2;
    }
    text += keys[i];
    budget -= length;
  }
  return text;
}

int PickIndexKeywords(WindowHandle owner, DatabaseState& database, SearchMemory& memory,
                      IndexPickerMemory& pickerMemory, const IndexPickerDialog& dialog) {
  SearchNumbersHold hold;
  IndexFile* index = GetDatabaseIndex(database.file.index);
  if (index == nullptr) {
    ShowMessage(owner, kMsgIndexUnavailable, kMsgKindOk, 0);
    return -1;
  }
  RecordList& list = database.list;
  IndexKeywordPicker picker(*index, list, kIndexPickerMaxLines);
  const SearchRequest& request = memory.request;
  // The display text's length is bounded by its capacity - 1, in case it has no terminator within
  // the buffer.
  const std::u16string_view text(request.display,
                                 std::char_traits<char16_t>::length(request.display) < kSearchDisplayCapacity
                                     ? std::char_traits<char16_t>::length(request.display)
                                     : kSearchDisplayCapacity - 1);
  const int filled = picker.Fill(text, pickerMemory);
  if (filled < 0) {
    ShowMessage(owner, kMsgIndexDamaged, kMsgKindOk, 0);
    return -1;
  }
  if (filled == 0) {
    // With no key found the memory is cleared, so the next empty-text run does not try to start at
    // a key that is gone.
    pickerMemory = {};
    ShowMessage(owner, kMsgNoIndexKeyword, kMsgKindOk, 0);
    return -1;
  }
  // Without a dialog the run proceeds as if OK were pressed.
  const bool ok = dialog ? dialog(picker) : true;
  // A failed scroll is checked before anything is remembered or marked.
  if (picker.failed()) {
    pickerMemory = {};
    ShowMessage(owner, kMsgIndexDamaged, kMsgKindOk, 0);
    return -1;
  }
  // The first visible key is remembered on Cancel too.
  picker.Remember(pickerMemory);
  if (!ok) return -1;
  picker.TakeCursorKey();

  // Room first, then the bit.
  MakeSearchRoom(memory, list);
  const int count = memory.request.count;
  // For example, count 3 gives the new bit 8. With narrowing 1 the mask is the previous search's
  // bit 4; with count 0 there is no previous search, so nothing narrows.
  const uint16_t newBit = static_cast<uint16_t>(1u << count);
  const uint16_t narrowMask =
      memory.request.narrowing == 1 && count > 0 ? static_cast<uint16_t>(1u << (count - 1)) : uint16_t{0};
  // The bit is cleared before marking, so stale marks from an earlier use of this bit are neither
  // counted nor kept.
  ClearSearchBit(list, newBit);
  int sum = 0;
  for (const std::u16string& key : picker.chosen()) {
    const int marked = MarkIndexKeywordRecords(*index, list, key, newBit, narrowMask);
    if (marked < 0) {
      // On an index error the bit is cleared again, so no partial marking remains.
      ClearSearchBit(list, newBit);
      ShowMessage(owner, kMsgIndexDamaged, kMsgKindOk, 0);
      return -1;
    }
    sum += marked;
  }
  if (sum > 0) memory.indexDescription = DescribeIndexSearch(picker.chosen(), kIndexDescriptionWidth);
  return sum;
}

// ---- the list-up -------------------------------------------------------------------

int BuildIndexListing(WindowHandle owner, DatabaseState& database, const IndexListingOptions& options,
                      std::u16string& text, IndexListingCounts& counts) {
  // Counts and text are reset first, so a failed run never adds to what a caller passed in.
  counts = {};
  text.clear();
  IndexFile* index = GetDatabaseIndex(database.file.index);
  if (index == nullptr) {
    ShowMessage(owner, kMsgIndexUnavailable, kMsgKindOk, 0);
    return -1;
  }
  const RecordList& list = database.list;
  const bool partial = (database.file.stateFlags & kDbPartialMode) != 0;
  // The chosen path is shown when set, else the main file's path.
  const std::u16string& path = database.file.chosenPath.empty() ? database.file.main.path : database.file.chosenPath;
  text += partial ? u"部分ファイル" : u"文献ファイル";
  text += u": ";
  text += path;
  text += kLineEnd;
  text += u"  インデックス =";
  const int flags = database.file.main.header.indexFlags;
  if ((flags & kIndexAuthors) != 0) text += u" 著者名";
  if ((flags & kIndexKeywords) != 0) text += u" キイワード";
  text += kLineEnd;

  // Numbers are as wide as the largest that can be written, never cut.
  const int largest = options.recordIds ? list.recordTotal : list.listLength;
  // For example, a largest number of 12345 gives width 5, and 7 gives the minimum of 2.
  const int width = std::max(kMinNumberWidth, CountDigits(largest));
  const int keyLength = index->keyLength;

  std::u16string groupKey;
  std::vector<int> records;
  bool anyKey = false;
  const auto flush = [&] {
    // flush writes the pending group and is a no-op before the first group.
    if (groupKey.empty()) return;
    if (options.layout == 2) {
      AppendNumber(text, static_cast<int>(records.size()), width);
      text += u": ";
      text += groupKey;
      text += kLineEnd;
      counts.keys += 1;
      counts.entries += 1;
      return;
    }
    text += kLineEnd;
    text += groupKey;
    text += u' ';
    // For example, key length 10 and a 4-character key give filler 9: four " ." pairs and one ".".
    // Keys as long as keyLength + 3 or longer get no filler.
    const int filler = keyLength - static_cast<int>(groupKey.size()) + 3;
    for (int i = 0; i + 1 < filler; i += 2) text += u" .";
    if (filler > 0 && filler % 2 == 1) text += u'.';
    text += u' ';
    counts.keys += 1;
    if (options.layout == 1) {
      // Layouts 1 and 2 use records.size(), which counts every entry of the key, listed or not.
      // Layout 0 writes only the listed records.
      AppendNumber(text, static_cast<int>(records.size()), width);
      counts.entries += 1;
      return;
    }
    for (int record : records) {
      if (!Listed(list, record)) continue;
      AppendNumber(text, options.recordIds ? record : list.positions[record], width);
      text += u", ";
      counts.entries += 1;
    }
  };

  // The walk starts from the first key of the index.
  ResetIndexWalk(*index);
  std::u16string key;
  int record = 0;
  while ((record = NextIndexKey(*index, key)) > 0) {
    anyKey = true;
    // anyKey is set before the skip, so an index holding only "!" keys is not reported as damaged.
    if (!key.empty() && key[0] == kDuplicateKeyMark) continue;
    // A new group starts at the first key that differs ignoring case; the previous group is
    // written first.
    if (groupKey.empty() || !SameKey(key, groupKey)) {
      flush();
      groupKey = key;
      records.clear();
    }
    records.push_back(record);
  }
  // The last group is written only after a walk that ended cleanly with at least one key.
  if (record < 0 || !anyKey) {
    ShowMessage(owner, kMsgIndexDamaged, kMsgKindOk, 0);
    return -1;
  }
  flush();
  return 0;
}

int WriteIndexListing(WindowHandle owner, DatabaseState& database, const IndexListingOptions& options,
                      std::u16string_view path, const TextEncoding& encoding, std::u16string* clipboardText,
                      IndexListingCounts& counts) {
  std::u16string text;
  // A failed allocation while building is reported, and nothing has been written at that point.
  try {
    if (BuildIndexListing(owner, database, options, text, counts) < 0) return -1;
  } catch (const std::bad_alloc&) {
    // The listing is built whole before anything is written: no room, nothing written.
    ShowMessage(owner, kMsgOutOfMemory, kMsgKindOk, 0);
    return -1;
  }
  if (clipboardText != nullptr) {
    *clipboardText = std::move(text);
    // For the clipboard the text is moved out and the result is the character count + 1, as for a
    // file.
    return static_cast<int>(clipboardText->size()) + 1;
  }
  File file;
  // The file must be new; ListUpIndex removes an existing one beforehand once the user agrees.
  if (file.Open(path, FileOpen::kCreateNew, FileShare::kRead) != kFileOk) {
    ShowMessage(owner, kMsgCannotOpenFile, kMsgKindOk, 0);
    return -1;
  }
  std::string bytes;
  if (encoding.code == kTextEncodingUtf16) {
    bytes.reserve(text.size() * 2 + 2);
    // The UTF-16 file starts with FF FE, and each unit is then written low byte first.
    bytes.push_back(static_cast<char>(0xFF));
    bytes.push_back(static_cast<char>(0xFE));
    for (char16_t unit : text) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
  } else {
    bytes = EncodeAnsi(text);
  }
  // A short write counts as a failure.
  if (file.Write(bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) {
    ShowMessage(owner, kMsgWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  // The result counts characters, not bytes written.
  return static_cast<int>(text.size()) + 1;
}

int ListUpIndex(WindowHandle owner, DatabaseState& database, FolderState& folders, IndexListingOptions& options,
                const IndexListUpDialogs& dialogs) {
  if (GetDatabaseIndex(database.file.index) == nullptr) {
    ShowMessage(owner, kMsgIndexUnavailable, kMsgKindOk, 0);
    return 0;
  }
  if ((database.file.main.header.indexFlags & (kIndexAuthors | kIndexKeywords)) == 0) {
    ShowMessage(owner, kMsgNoAuthorKeywordIndex, kMsgKindOk, 0);
    return 0;
  }
  // A missing options dialog runs with the given options.
  if (dialogs.options && !dialogs.options(options)) return 0;
  std::u16string target;
  if (!options.clipboard) {
    BlockFile chosen;
    // The help context is set before the file chooser opens.
    folders.helpContextId = kHelpIndexListFile;
    if (ChooseTextFile(folders, owner, chosen, kIndexListUpTitle, nullptr, 1, 0, 1, 1) != 1) return 0;
    target = chosen.path;
    int64_t size = 0;
    // A missing target is fine. An existing file is overwritten only after Yes and a successful
    // removal. A read-only file and any other status end the run.
    switch (GetFileStatus(target, kFileStatusExact, size)) {
      case kFileStatusMissing: break;
      case kFileStatusFile:
        if (ShowFormattedMessage(owner, kMsgOverwriteFile, target.c_str(), -1, nullptr, kMsgKindYesNoCancel) !=
            kIdYes)
          return 0;
        if (RemoveFile(target) != kFileOk) {
          ShowMessage(owner, kMsgCannotOpenFile, kMsgKindOk, 0);
          return 0;
        }
        break;
      case kFileStatusReadOnly:
        ShowFormattedMessage(owner, kMsgReadOnlyFile, target.c_str(), -1, nullptr, kMsgKindOk);
        return 0;
      default: ShowMessage(owner, kMsgDamagedFile, kMsgKindOk, 0); return 0;
    }
  }
  // The wait cursor covers only the build and the write, and is turned off whether or not they
  // succeed.
  if (dialogs.waitCursor) dialogs.waitCursor(true);
  IndexListingCounts counts;
  std::u16string clipboardText;
  const int written = WriteIndexListing(owner, database, options, target, folders.textEncoding,
                                        options.clipboard ? &clipboardText : nullptr, counts);
  if (dialogs.waitCursor) dialogs.waitCursor(false);
  if (written < 0) return 0;
  if (options.clipboard) {
    // Only a complete listing reaches the clipboard.
    if (PutClipboardText(owner, clipboardText, static_cast<int>(clipboardText.size())) < 0) return 0;
    // For the clipboard, the result dialog gets this label instead of a file name.
    target = kClipboardTarget;
  }
  if (dialogs.result) dialogs.result(target, counts);
  return 1;
}

}  // namespace qib
