// Import methods, the import tag table and the tag file. The ImportMethod layout
// is laid out field by field in import/importmethod.h.
#include "import/importmethod.h"

#include <algorithm>

#include "core/messages.h"
#include "settings/settingsnames.h"
#include "platform/collate.h"
#include "core/fileutil.h"

namespace qib {

namespace {

// Tag-table entries 1..14: key, code.
struct TagDef {
  // Settings key name; the table keeps this pointer itself, which works because every entry here
  // is a string literal.
  const char16_t* key;
  int code;
  // The tag that DefaultImportTags hands out for this key; Issue, EndPage, Memo, Note and UID have
  // an empty one.
  const char16_t* defaultTag;
};
// Entry i of this array fills table entry i + 1, so the table runs Authors at 1 through UID at 14,
// an order that differs from kMethodTagKeys, where Page comes before Issue.
constexpr TagDef kTagDefs[14] = {
    {u"Authors", kTagAuthors, u"AU"}, {u"Title", kTagTitle, u"TI"},   {u"Source", kTagSource, u"SO"},
    {u"Year", kTagYear, u"DP"},       {u"Keywords", kTagKeywords, u"MH"}, {u"Comment", kTagComment, u"AB"},
    {u"Journal", kTagJournal, u"TA"}, {u"Volume", kTagVolume, u"VI"}, {u"Issue", kTagIssue, u""},
    {u"Page", kTagPage, u"PG"},       {u"EndPage", kTagEndPage, u""}, {u"Memo", kTagMemo, u""},
    {u"Note", kTagNote, u""},         {u"UID", kTagUid, u""},
};

// Unit offsets of the record.
constexpr int kOffName = 1, kOffComment = 21, kOffTemplate = 99, kOffTags = 149, kOffInts = 597,
              kOffAuthorSets = 606, kOffKeywordSets = 630, kOffDelimiter = 654, kOffLimitation = 686,
              kOffUidClear = 718, kOffReservedTail = 726;
// Widths in units count the terminating NUL, so a name keeps 19 characters, a comment 77, a
// template 49 and each character set 7.
constexpr int kNameUnits = 20, kCommentUnits = 78, kTemplateUnits = 50, kSetUnits = 8;

// Writes at most width - 1 units and relies on the caller's zero fill for the terminator; a
// 25-character name at width 20 keeps its first 19.
void PutText(uint8_t* bytes, int unit, int width, std::u16string_view text) {
  size_t n = std::min(text.size(), static_cast<size_t>(width - 1));
  for (size_t i = 0; i < n; ++i) StoreInt16(bytes + 2 * (unit + i), static_cast<int16_t>(text[i]));
}

// Stops at the first NUL or after width - 1 units, whichever comes first, so a full field without
// a NUL still reads back no longer than PutText wrote it.
std::u16string GetText(const uint8_t* bytes, int unit, int width) {
  std::u16string out;
  for (int i = 0; i < width - 1; ++i) {
    char16_t c = static_cast<char16_t>(LoadUint16(bytes + 2 * (unit + i)));
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

// Cuts to room - 1 characters, the same limit PutText keeps, so a bounded text survives a pack and
// unpack unchanged; with room 32 a tag keeps 31.
std::u16string Bounded(std::u16string_view text, size_t room) { return std::u16string(text.substr(0, room - 1)); }

}  // namespace

// The record's tag order; index i of ImportMethod::tags pairs with a table entry only through the
// key name, so Page is tags[8] but table entry 10.
const std::array<const char16_t*, kMethodTagCount> kMethodTagKeys = {
    u"Authors", u"Title", u"Source", u"Year", u"Keywords", u"Comment", u"Journal",
    u"Volume",  u"Page",  u"Memo",   u"Note", u"UID",      u"Issue",   u"EndPage"};

// Entries 0, 15 and 16 keep an empty key name and code 0, so they are never matched by
// FindTagEntry.
void InitImportTagTable(ImportTagTable& table) {
  for (ImportTagEntry& e : table) e = ImportTagEntry();
  for (int i = 0; i < 14; ++i) {
    table[i + 1].keyName = kTagDefs[i].key;
    table[i + 1].code = kTagDefs[i].code;
  }
}

// Compares against entries 1..14 only; an unknown or empty key gives -1, which the copy functions
// treat as no tag.
int FindTagEntry(const ImportTagTable& table, std::u16string_view keyName) {
  for (int i = 1; i <= 14; ++i) {
    if (keyName == table[i].keyName) return i;
  }
  return -1;
}

// Built once on the first call and shared afterwards; the order is that of kTagDefs, not
// kMethodTagKeys.
const std::array<std::u16string, 14>& DefaultImportTags() {
  static const std::array<std::u16string, 14> tags = [] {
    std::array<std::u16string, 14> t;
    for (int i = 0; i < 14; ++i) t[i] = kTagDefs[i].defaultTag;
    return t;
  }();
  return tags;
}

ImportDefaults MakeImportDefaults() {
  ImportDefaults d;
  d.tags = DefaultImportTags();
  d.toComma = std::u16string(u";");  // a one-character literal assigned in place trips a false -Wrestrict
  d.transferFormat = u"DATSYKCLGRMNU";
  return d;
}

RecordSeparatorTexts DefaultSeparatorTexts() { return {u"空行", u"------", u"======", u"++++++", u""}; }

void PackImportMethod(const ImportMethod& m, std::span<uint8_t, kImportMethodBytes> out) {
  // The zero fill supplies the NUL after each shorter text and zeroes every unit that no field
  // writes.
  std::fill(out.begin(), out.end(), uint8_t{0});
  uint8_t* b = out.data();
  StoreInt16(b, m.blockWord);
  PutText(b, kOffName, kNameUnits, m.tagName);
  PutText(b, kOffComment, kCommentUnits, m.tagComment);
  PutText(b, kOffTemplate, kTemplateUnits, m.sourceTemplate);
  // Tag i starts at unit 149 + 32 * i, so the UID tag (i = 11) lands at 501 and EndPage (i = 13)
  // at 565.
  for (int i = 0; i < kMethodTagCount; ++i) PutText(b, kOffTags + 32 * i, kTagRoom, m.tags[i]);
  // The nine integers sit in consecutive units 597..605 in this order, which is the file layout;
  // reordering this list changes the format.
  const int16_t ints[9] = {m.makeAuthor,  m.makeSource,     m.tagStringent, m.readAllData,  m.limitNumber,
                           m.spaceNeglected, m.sourceOption, m.authorInitial, m.reserved};
  for (int i = 0; i < 9; ++i) StoreInt16(b + 2 * (kOffInts + i), ints[i]);
  PutText(b, kOffAuthorSets, kSetUnits, m.authorToSpace);
  PutText(b, kOffAuthorSets + 8, kSetUnits, m.authorToComma);
  PutText(b, kOffAuthorSets + 16, kSetUnits, m.authorToClear);
  PutText(b, kOffKeywordSets, kSetUnits, m.keywordToSpace);
  PutText(b, kOffKeywordSets + 8, kSetUnits, m.keywordToComma);
  PutText(b, kOffKeywordSets + 16, kSetUnits, m.keywordToClear);
  PutText(b, kOffDelimiter, kTagRoom, m.delimiter);
  PutText(b, kOffLimitation, kTagRoom, m.limitation);
  PutText(b, kOffUidClear, kSetUnits, m.uidClear);
  // The 240 bytes of units 726..845 are written back as they were read, so a method rewritten by
  // this code keeps whatever that area held.
  std::copy(m.reservedTail.begin(), m.reservedTail.end(), b + 2 * kOffReservedTail);
}

void UnpackImportMethod(std::span<const uint8_t, kImportMethodBytes> in, ImportMethod& m) {
  const uint8_t* b = in.data();
  m.blockWord = LoadInt16(b);
  m.tagName = GetText(b, kOffName, kNameUnits);
  m.tagComment = GetText(b, kOffComment, kCommentUnits);
  m.sourceTemplate = GetText(b, kOffTemplate, kTemplateUnits);
  for (int i = 0; i < kMethodTagCount; ++i) m.tags[i] = GetText(b, kOffTags + 32 * i, kTagRoom);
  int16_t* ints[9] = {&m.makeAuthor,     &m.makeSource,   &m.tagStringent,  &m.readAllData, &m.limitNumber,
                      &m.spaceNeglected, &m.sourceOption, &m.authorInitial, &m.reserved};
  // Mirrors the packing order exactly; the two lists must change together.
  for (int i = 0; i < 9; ++i) *ints[i] = LoadInt16(b + 2 * (kOffInts + i));
  m.authorToSpace = GetText(b, kOffAuthorSets, kSetUnits);
  m.authorToComma = GetText(b, kOffAuthorSets + 8, kSetUnits);
  m.authorToClear = GetText(b, kOffAuthorSets + 16, kSetUnits);
  m.keywordToSpace = GetText(b, kOffKeywordSets, kSetUnits);
  m.keywordToComma = GetText(b, kOffKeywordSets + 8, kSetUnits);
  m.keywordToClear = GetText(b, kOffKeywordSets + 16, kSetUnits);
  m.delimiter = GetText(b, kOffDelimiter, kTagRoom);
  m.limitation = GetText(b, kOffLimitation, kTagRoom);
  m.uidClear = GetText(b, kOffUidClear, kSetUnits);
  std::copy(b + 2 * kOffReservedTail, b + kImportMethodBytes, m.reservedTail.begin());
}

// Every field is reset first, so nothing of the previous method survives apart from what the
// arguments give.
void InitImportMethod(ImportMethod& m, const ImportTagTable& table, std::u16string_view delimiter,
                      const RecordSeparatorTexts& separators) {
  m = ImportMethod();
  m.sourceTemplate = kMethodDefaultTemplate;
  CopyTagTableToMethod(m, table);
  m.tagStringent = 1;
  m.sourceOption = 3;
  m.authorToComma = std::u16string(u";");
  m.keywordToComma = std::u16string(u";");
  m.delimiter = Bounded(delimiter, kTagRoom);
  // The first separator text is the one that LimitNumber 0, the value left after the reset,
  // selects.
  m.limitation = Bounded(separators[0], kTagRoom);
}

ImportMethod MakeStandardImportMethod() {
  ImportTagTable table;
  InitImportTagTable(table);
  // The table is filled with the default tags so that InitImportMethod picks them up by key name
  // through CopyTagTableToMethod.
  for (int i = 0; i < 14; ++i) table[i + 1].tag = DefaultImportTags()[i];
  ImportMethod m;
  InitImportMethod(m, table, u"", DefaultSeparatorTexts());
  m.tagName = kStandardMethodName;
  m.tagComment = kStandardMethodComment;
  return m;
}

ImportMethod MakeDefaultImportMethod() {
  const ImportDefaults defaults = MakeImportDefaults();
  // A default-constructed ImportSettings holds what absent keys read as; only the fields with
  // their own defaults are set from MakeImportDefaults.
  ImportSettings settings;  // the values of keys that are not there
  settings.tags = defaults.tags;
  settings.authorToSpace = settings.keywordToSpace = defaults.toSpace;
  settings.authorToComma = settings.keywordToComma = defaults.toComma;
  settings.authorToClear = settings.keywordToClear = defaults.toClear;
  settings.transferFormat = defaults.transferFormat;
  ImportTagTable table;
  InitImportTagTable(table);
  ImportMethod m;
  InitImportMethod(m, table, u"", DefaultSeparatorTexts());
  // Overwrites the fields that InitImportMethod set from the settings values, leaving the UID
  // clear set and the block word as InitImportMethod left them.
  ApplyImportSettings(settings, m);
  return m;
}

void CopyTagTableToMethod(ImportMethod& m, const ImportTagTable& table) {
  for (int i = 0; i < kMethodTagCount; ++i) {
    int entry = FindTagEntry(table, kMethodTagKeys[i]);
    // A key missing from the table clears the method's tag instead of keeping the old one.
    m.tags[i] = entry > 0 ? Bounded(table[entry].tag, kTagRoom) : std::u16string();
  }
}

int CopyMethodToTagTable(const ImportMethod& m, ImportTagTable& table) {
  int positional = 0;
  for (int i = 0; i < kMethodTagCount; ++i) {
    int entry = FindTagEntry(table, kMethodTagKeys[i]);
    if (entry <= 0) continue;
    ImportTagEntry& e = table[entry];
    e.tag = m.tags[i];
    e.line = 0;
    if (e.tag.size() > 1 && e.tag[0] == u'#') {
      int n = 0;
      size_t k = 1;
      while (k < e.tag.size() && e.tag[k] >= u'0' && e.tag[k] <= u'9' && n < 100000) n = n * 10 + (e.tag[k++] - u'0');
      if (k > 1 && n > 0) {
        e.line = n;
        positional = 1;
      }
    }
  }
  return positional;
}

// Pairs each settings tag with the method's tag by key name, so the two arrays may order their
// keys differently.
void ApplyImportSettings(const ImportSettings& s, ImportMethod& m) {
  for (int i = 0; i < kMethodTagCount; ++i) {
    for (int k = 0; k < kImportTagCount; ++k) {
      if (std::u16string_view(kImportTagKeys[k]) == kMethodTagKeys[i]) m.tags[i] = Bounded(s.tags[k], kTagRoom);
    }
  }
  m.tagName = Bounded(s.tagName, kNameUnits);
  m.tagComment = Bounded(s.tagComment, kCommentUnits);
  m.sourceTemplate = Bounded(s.sourceTemplate, kTemplateUnits);
  m.makeAuthor = s.makeAuthor;
  m.makeSource = s.makeSource;
  m.tagStringent = s.tagStringent;
  m.readAllData = s.readAllData;
  // A LimitNumber outside 0..4 is read as 0; for example 7 becomes 0.
  m.limitNumber = (s.limitNumber < 0 || s.limitNumber > 4) ? 0 : s.limitNumber;
  m.spaceNeglected = s.spaceNeglected;
  // Keeps the low three bits only; a stored 11 becomes 3.
  m.sourceOption = static_cast<int16_t>(s.sourceOption & 7);
  m.authorInitial = s.authorInitial;
  m.delimiter = Bounded(s.delimiter, kTagRoom);
  m.limitation = Bounded(s.limitation, kTagRoom);
  m.authorToSpace = Bounded(s.authorToSpace, kSetUnits);
  m.authorToComma = Bounded(s.authorToComma, kSetUnits);
  m.authorToClear = Bounded(s.authorToClear, kSetUnits);
  m.keywordToSpace = Bounded(s.keywordToSpace, kSetUnits);
  m.keywordToComma = Bounded(s.keywordToComma, kSetUnits);
  m.keywordToClear = Bounded(s.keywordToClear, kSetUnits);
}

// The reverse of ApplyImportSettings; texts are copied unbounded, and the UID clear set has no
// settings counterpart.
ImportSettings ImportSettingsOf(const ImportMethod& m) {
  ImportSettings s;
  for (int k = 0; k < kImportTagCount; ++k) {
    for (int i = 0; i < kMethodTagCount; ++i) {
      if (std::u16string_view(kImportTagKeys[k]) == kMethodTagKeys[i]) s.tags[k] = m.tags[i];
    }
  }
  s.tagName = m.tagName;
  s.tagComment = m.tagComment;
  s.sourceTemplate = m.sourceTemplate;
  s.makeAuthor = m.makeAuthor;
  s.makeSource = m.makeSource;
  s.tagStringent = m.tagStringent;
  s.readAllData = m.readAllData;
  s.limitNumber = m.limitNumber;
  s.spaceNeglected = m.spaceNeglected;
  s.sourceOption = m.sourceOption;
  s.authorInitial = m.authorInitial;
  s.delimiter = m.delimiter;
  s.limitation = m.limitation;
  s.authorToSpace = m.authorToSpace;
  s.authorToComma = m.authorToComma;
  s.authorToClear = m.authorToClear;
  s.keywordToSpace = m.keywordToSpace;
  s.keywordToComma = m.keywordToComma;
  s.keywordToClear = m.keywordToClear;
  return s;
}

// Compares the packed images, so texts beyond their widths, the block word and the reserved tail
// all take part, and two methods differing only past a width compare equal.
int CompareImportMethods(const ImportMethod& edited, const ImportMethod& start) {
  std::array<uint8_t, kImportMethodBytes> a{}, b{};
  PackImportMethod(edited, a);
  PackImportMethod(start, b);
  if (a == b) return 0;
  // The name test ignores case.
  if (CompareTextNoCase(edited.tagName, kDefaultMethodName) == 0 &&
      CompareTextNoCase(start.tagName, kDefaultMethodName) == 0)
    return 2;
  return 1;
}

int CompareEditedImportMethod(const ImportMethod& edited, const ImportMethod& start) {
  const int compare = CompareImportMethods(edited, start);
  // A fresh default method is built here, so an edit that returns "既定値" to those exact values
  // counts as no change even when the starting copy held other values.
  if (compare == 2 && CompareImportMethods(edited, MakeDefaultImportMethod()) == 0) return 0;
  return compare;
}

// ---- the tag file ----------------------------------------------------------------------

std::u16string TagFilePath(std::u16string_view settingsFolder) {
  std::u16string path(settingsFolder);
  // A separator is added only when one is missing, and an empty folder gives the bare file name.
  if (!path.empty() && path.back() != u'/') path.push_back(u'/');
  return path + kTagFileName;
}

int CreateImportMethodFile(WindowHandle owner, std::u16string_view path, const ImportMethod& method) {
  BlockFile file;
  auto fail = [&] {
    ShowMessage(owner, kMsgCreateFailed, kMsgKindOk, 0);
    return -1;
  };
  if (SetBlockFilePath(file, path) < 0) return fail();
  file.header = NewBlockFileHeader(kImportMethodBytes, kTagFileMaxBlocks);
  if (CreateBlockFile(file, 0) < 0) return fail();
  std::array<uint8_t, kImportMethodBytes> bytes{};
  ImportMethod live = method;
  // A zero block word marks the block live, which ReadImportMethodList requires before it lists
  // the method.
  live.blockWord = 0;
  PackImportMethod(live, bytes);
  // In a newly created file the first allocation is expected to be block 1; any other result makes
  // the call return -1.
  int block = WriteNewBlock(file, bytes, 0);
  int flushed = FlushBlockFile(file);
  file.Close();
  // The file is closed in every case once it was created, and the result depends on both the write
  // and the flush.
  return (block == 1 && flushed == 0) ? 0 : -1;
}

int OpenImportMethodFile(WindowHandle owner, std::u16string_view path, BlockFile& file) {
  if (SetBlockFilePath(file, path) < 0) {
    ShowMessage(owner, kMsgCannotOpenTagFile, kMsgKindOk, 0);
    return -1;
  }
  int status = GetFileStatus(file, kFileStatusExact);
  // The status check accepts a plain file or a read-only one before the read-write open is tried.
  if ((status != kFileStatusFile && status != kFileStatusReadOnly) || OpenBlockFile(file, kBlockModeReadWrite) < 0) {
    ShowMessage(owner, kMsgCannotOpenTagFile, kMsgKindOk, 0);
    return -1;
  }
  // A block size other than one method's, or room for more than 100 blocks, closes the file before
  // message 176.
  if (CheckBlockFileHeader(file, 0, kImportMethodBytes) < 0 || file.header.maxBlocks > kTagFileMaxBlocks) {
    file.Close();
    ShowMessage(owner, kMsgTagFileMismatch, kMsgKindOk, 0);
    return -1;
  }
  return 0;
}

// Blocks are numbered from 1 to blocksInUse; anything outside gives -1 without reading.
int ReadImportMethod(BlockFile& file, int block, ImportMethod& method) {
  if (block < 1 || block > file.header.blocksInUse) return -1;
  std::array<uint8_t, kImportMethodBytes> bytes{};
  if (ReadBlock(file, block, bytes) < 0) return -1;
  UnpackImportMethod(bytes, method);
  return 0;
}

// The list is cleared first; a read error returns -1 with the entries gathered so far still in it.
int ReadImportMethodList(BlockFile& file, std::vector<MethodListEntry>& list) {
  list.clear();
  const int used = std::min<int>(file.header.blocksInUse, kTagFileMaxBlocks);
  for (int n = 1; n <= used; ++n) {
    ImportMethod m;
    if (ReadImportMethod(file, n, m) < 0) return -1;
    // A non-zero block word marks a freed block, so with blocks 1..3 and block 2 freed the list
    // holds blocks 1 and 3 and the count is 2.
    if (m.blockWord != 0) continue;
    list.push_back({static_cast<int16_t>(n), m.tagName, m.tagComment});
  }
  return static_cast<int>(list.size());
}

// The method is packed with its block word cleared, so the written block reads back as live.
int WriteImportMethod(WindowHandle owner, BlockFile& file, const ImportMethod& method, int block) {
  std::array<uint8_t, kImportMethodBytes> bytes{};
  ImportMethod live = method;
  live.blockWord = 0;
  PackImportMethod(live, bytes);
  int result;
  if (block <= 0) {
    result = WriteNewBlock(file, bytes, 1);
  } else {
    // Rewriting past blocksInUse is refused; block 5 in a file using 4 gives -1, and a successful
    // rewrite reports the block number.
    result = (block > file.header.blocksInUse) ? -1 : WriteBlock(file, block, bytes);
    if (result == 0) result = block;
  }
  if (result <= 0 || FlushBlockFile(file) < 0) {
    ShowMessage(owner, kMsgTagFileWriteFailed, kMsgKindOk, 0);
    // A zero result becomes -1 and a negative one is passed on; a write that succeeded but failed
    // to flush also gives -1.
    return result <= 0 ? (result == 0 ? -1 : result) : -1;
  }
  return result;
}

// The block range check matches ReadImportMethod; the freed block is flushed to disk before 0 is
// returned.
int DeleteImportMethod(BlockFile& file, int block) {
  if (block < 1 || block > file.header.blocksInUse) return -1;
  if (FreeBlock(file, block) < 0 || FlushBlockFile(file) < 0) return -1;
  return 0;
}

// Indices are list positions, not block numbers; either one out of range gives -1 before anything
// is read.
int SwapImportMethods(WindowHandle owner, BlockFile& file, std::vector<MethodListEntry>& list, int i, int j,
                      int& loadedBlock) {
  if (i < 0 || j < 0 || i >= static_cast<int>(list.size()) || j >= static_cast<int>(list.size())) return -1;
  const int bi = list[i].block, bj = list[j].block;
  ImportMethod a, b;
  if (ReadImportMethod(file, bi, a) < 0 || ReadImportMethod(file, bj, b) < 0) {
    ShowMessage(owner, kMsgTagFileReadFailed, kMsgKindOk, 0);
    return -1;
  }
  if (WriteImportMethod(owner, file, a, bj) < 0 || WriteImportMethod(owner, file, b, bi) < 0) return -1;
  // Each name stays with the block that now holds its method.
  std::swap(list[i], list[j]);
  // Example: entries {block 1, "A"} and {block 3, "B"} become {block 1, "B"} and {block 3, "A"},
  // so the list keeps block order.
  list[i].block = static_cast<int16_t>(bi);
  list[j].block = static_cast<int16_t>(bj);
  // The loaded method moved with the swap: if block 1 was loaded, that method now sits in block 3.
  if (loadedBlock == bi) loadedBlock = bj;
  else if (loadedBlock == bj) loadedBlock = bi;
  return 0;
}

}  // namespace qib
