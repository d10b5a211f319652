// Import methods: the 1,692-byte ImportMethod record (the block image of the tag
// file, so its layout below is a file format), the import tag table that the
// tagged reader matches lines against, the record-separator texts, the current
// method as the settings keep it, and the tag file Qib.tag (a block file of
// 1,692-byte blocks, at most 100, one method per block, freed blocks reused).
//
// ImportMethod layout, offsets in UTF-16 units (texts NUL-terminated within their
// widths, integers little-endian 16-bit):
//     0   1  block word (0 while live; the free-list link after deletion)
//     1  20  TagName           21  78  TagComment        99  50  SourceTemplate
//   149  32  Authors tag      181  32  Title tag        213  32  Source tag
//   245  32  Year tag         277  32  Keywords tag     309  32  Comment tag
//   341  32  Journal tag      373  32  Volume tag       405  32  Page tag
//   437  32  Memo tag         469  32  Note tag         501  32  UID tag
//   533  32  Issue tag        565  32  EndPage tag
//   597 MakeAuthor  598 MakeSource  599 TagStringent  600 ReadAllData
//   601 LimitNumber 602 SpaceNeglected 603 SourceOption 604 AuthorInitial 605 reserved
//   606 8 AuthorToSpace  614 8 AuthorToComma  622 8 AuthorToClear
//   630 8 KeywordToSpace 638 8 KeywordToComma 646 8 KeywordToClear
//   654 32 Delimiter  686 32 Limitation  718 8 UID clear set  726 120 reserved
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/blockfile.h"
#include "settings/settings.h"
#include "platform/messagebox.h"

namespace qib {

constexpr int kImportMethodBytes = 1692;   // one method, one tag-file block
constexpr int kImportMethodUnits = 846;
constexpr int kTagFileMaxBlocks = 100;     // methods the tag file holds
constexpr int kTagFileHeaderSize = 156;    // the tag file's header size field
inline constexpr char16_t kTagFileName[] = u"Qib.tag";
inline constexpr char16_t kDefaultMethodName[] = u"既定値";            // the settings' unnamed method
inline constexpr char16_t kStandardMethodName[] = u"標準的な読み込み方式";  // the first method of a new tag file
inline constexpr char16_t kStandardMethodComment[] = u"標準的な方式(PubMed準拠)";
inline constexpr char16_t kMethodDefaultTemplate[] = u"J Y{;}V{:}P|{;}E";  // InitImportMethod's template

// ---- the import tag table ---------------------------------------------------------
constexpr int kTagTableEntries = 17;  // entry 0 and 15..16 carry no tag
constexpr int kTagRoom = 32;          // a tag text holds 31 characters
// Tag codes.
constexpr int kTagAuthors = 10, kTagTitle = 20, kTagSource = 30, kTagYear = 40, kTagKeywords = 50,
              kTagComment = 60, kTagJournal = 31, kTagVolume = 32, kTagIssue = 33, kTagPage = 34,
              kTagEndPage = 35, kTagMemo = 100, kTagNote = 110, kTagUid = 120;
constexpr int kTagContinuation = 1000;  // a line that continues the previous field
constexpr int kTagTime = -1;            // a Title tag that is the word "TIME"

struct ImportTagEntry {
  const char16_t* keyName = u"";  // settings key ("Authors" ...)
  std::u16string tag;             // at most 31 characters
  int code = 0;                   // tag code, 0 for no tag
  int line = 0;                   // line number of a positional tag ("#n"), 0 none
};
using ImportTagTable = std::array<ImportTagEntry, kTagTableEntries>;

// Key names, codes, empty tags, line numbers 0.
void InitImportTagTable(ImportTagTable& table);
// The tag-table entry (1..14) of a settings key name, or -1.
int FindTagEntry(const ImportTagTable& table, std::u16string_view keyName);
// The default tags of entries 1..14, in settings-key order ("AU", "TI", ...).
const std::array<std::u16string, 14>& DefaultImportTags();
// The defaults the settings reader needs for the import keys.
ImportDefaults MakeImportDefaults();

// ---- the record-separator texts ----------------------------------------------------
constexpr int kSeparatorTextCount = 5;
using RecordSeparatorTexts = std::array<std::u16string, kSeparatorTextCount>;
// "空行", "------", "======", "++++++" and an empty fifth text.
RecordSeparatorTexts DefaultSeparatorTexts();

// ---- ImportMethod ------------------------------------------------------------------
// Tag-text order of the record (not the table's): Authors, Title, Source, Year,
// Keywords, Comment, Journal, Volume, Page, Memo, Note, UID, Issue, EndPage.
constexpr int kMethodTagCount = 14;
extern const std::array<const char16_t*, kMethodTagCount> kMethodTagKeys;

struct ImportMethod {
  int16_t blockWord = 0;
  std::u16string tagName, tagComment, sourceTemplate;
  std::array<std::u16string, kMethodTagCount> tags;  // in kMethodTagKeys order
  int16_t makeAuthor = 0, makeSource = 0, tagStringent = 0, readAllData = 0, limitNumber = 0,
          spaceNeglected = 0, sourceOption = 0, authorInitial = 0, reserved = 0;
  std::u16string authorToSpace, authorToComma, authorToClear;
  std::u16string keywordToSpace, keywordToComma, keywordToClear;
  std::u16string delimiter, limitation, uidClear;
  std::array<uint8_t, 240> reservedTail{};  // units 726..845 as read
};

void PackImportMethod(const ImportMethod& method, std::span<uint8_t, kImportMethodBytes> out);
void UnpackImportMethod(std::span<const uint8_t, kImportMethodBytes> in, ImportMethod& method);

// Defaults: every field 0 or empty, SourceTemplate "J Y{;}V{:}P|{;}E", the tags
// from the table, TagStringent 1, SourceOption 3, ";" to-comma sets, Delimiter
// the current one, Limitation the separator text of LimitNumber (0).
void InitImportMethod(ImportMethod& method, const ImportTagTable& table, std::u16string_view delimiter,
                      const RecordSeparatorTexts& separators);
// The first method of a new tag file: the defaults with the MEDLINE tags, named
// "標準的な読み込み方式" with the comment "標準的な方式(PubMed準拠)".
ImportMethod MakeStandardImportMethod();
// The method "既定値" itself: what an empty [QibImportFile] reads as (the MEDLINE
// tags, the settings' default template and options), as an import loads it.
ImportMethod MakeDefaultImportMethod();
// Tags pass by key name between the method and the table.
void CopyTagTableToMethod(ImportMethod& method, const ImportTagTable& table);
// Also works out the positional tags: "#n" with n > 0 gives the entry line n and
// sets the positional flag (returned, 0 or 1).
int CopyMethodToTagTable(const ImportMethod& method, ImportTagTable& table);
// Takes what the settings hold over the method (all but the UID clear set).
void ApplyImportSettings(const ImportSettings& settings, ImportMethod& method);
// The settings view of a method, for SaveImportSettings.
ImportSettings ImportSettingsOf(const ImportMethod& method);
// Byte comparison: 0 equal, 1 different, 2 different while both names are "既定値".
int CompareImportMethods(const ImportMethod& edited, const ImportMethod& start);
// The comparison the method sheet acts on: as CompareImportMethods, except that
// a method named "既定値" whose values are those of the default method again is
// no change to save (0), whatever the starting copy held.
int CompareEditedImportMethod(const ImportMethod& edited, const ImportMethod& start);

// ---- the tag file --------------------------------------------------------------------
struct MethodListEntry {
  int16_t block = 0;
  std::u16string name;     // 19 characters
  std::u16string comment;  // 77 characters
};

// The tag file's path in a settings folder.
std::u16string TagFilePath(std::u16string_view settingsFolder);
// Creates the tag file (it must not exist) holding `method` in block 1, allocated
// through the block layer. 0, or -1 after message 7.
int CreateImportMethodFile(WindowHandle owner, std::u16string_view path, const ImportMethod& method);
// Opens the tag file read-write and checks it: message 177 when it cannot be
// opened, 176 for a wrong signature or block size. 0 or -1.
int OpenImportMethodFile(WindowHandle owner, std::u16string_view path, BlockFile& file);
// The live methods in block order (at most 100). Their count, or -1 on a read error.
int ReadImportMethodList(BlockFile& file, std::vector<MethodListEntry>& list);
// Reads block n. 0 or -1.
int ReadImportMethod(BlockFile& file, int block, ImportMethod& method);
// n <= 0: a new block (a freed one first); else block n rewritten. The block
// number, or negative (a full file included) after message 179.
int WriteImportMethod(WindowHandle owner, BlockFile& file, const ImportMethod& method, int block);
// Frees block n. 0 or -1.
int DeleteImportMethod(BlockFile& file, int block);
// Exchanges the methods of list entries i and j (blocks swapped on disk, names
// follow). `loadedBlock` follows the method it named. 0, or -1 after 178 / 179.
int SwapImportMethods(WindowHandle owner, BlockFile& file, std::vector<MethodListEntry>& list, int i, int j,
                      int& loadedBlock);

}  // namespace qib
