// Constants of the database layer above the block files: result codes of the
// record store, open states, file extensions and partial-file layout sizes. The
// messages this layer shows are numbered in core/messageids.h.
#pragma once
#include <cstdint>

namespace qib {

// ---- Open state of the program (the frame keeps it) ----
constexpr int kOpenNothing = 0;        // nothing open
constexpr int kOpenRequested = 1;      // an open is requested (command line, drop, start-up file)
constexpr int kOpenDatabase = 3;       // a database is open
constexpr int kOpenPartial = 7;        // a partial file is open (bit 0x04)

// ---- DatabaseFile flags ----
constexpr uint32_t kDbFilesOpen = 0x01;      // state: main, overflow (and index) open
constexpr uint32_t kDbPartialMode = 0x02;    // state: a partial file's records make up the list
constexpr uint32_t kDbPartialChanged = 0x02; // change: partial list changed and not yet written

// ---- CloseDatabase "how" ----
constexpr int kCloseNoQuestions = 0;   // no questions
constexpr int kCloseAskPartial = 1;    // ask about a changed partial file
constexpr int kCloseAskFirst = 4;      // ask first, and about a changed partial file

// ---- Record store results ----
constexpr int kWriteBadLength = -101;        // text ends outside the image
constexpr int kWriteUnused = -102;           // (not produced)
constexpr int kWriteFreeFailed = -103;       // freeing leftover overflow blocks failed
constexpr int kWriteOverflowFlush = -104;    // flushing the overflow file failed
constexpr int kWriteMainFailed = -105;       // writing an existing record's main block failed
constexpr int kWriteListFull = -106;         // the list cannot take a new record
constexpr int kWriteAppendFailed = -107;     // appending a new main block failed
constexpr int kWriteMainFlush = -108;        // flushing the main file failed
constexpr int kIndexAuthorFailed = -109;     // author keys not kept
constexpr int kIndexKeywordFailed = -110;    // keyword keys not kept
constexpr int kIndexVerifyInsert = -111;     // duplicate-check key of a new record not inserted
constexpr int kIndexVerifyUpdate = -112;     // duplicate-check key of an existing record not updated
constexpr int kListKeyInsert = -113;         // a list key could not be inserted
constexpr int kListKeyDelete = -114;         // a list key could not be deleted
constexpr int kIndexUpkeepFull = -115;       // a key could not be inserted: the index file is full
constexpr int kChainRewriteFailed = -116;    // an old overflow block could not be rewritten
constexpr int kChainAllocateFailed = -117;   // a new overflow block could not be had
constexpr int kChainScratchOverflow = -118;  // the chain does not fit the 32 KB scratch
constexpr int kIndexUpkeepAbsent = -119;     // a key to delete was not in the index (and no known reason for it)
constexpr int kIndexUpkeepSync = -120;       // the index file could not be synced after the upkeep

// ---- Database open results ----
constexpr int kOpenMainFailed = -1;    // main file cannot be opened
constexpr int kOpenBadHeader = -2;     // not a database of this program, or too old
constexpr int kOpenOverflowFailed = -3;  // overflow file cannot be opened

// ---- Creation ----
constexpr int kCreateDiskFull = -20;           // less than 50 KB free
constexpr int kCreateIndexFailed = -21;        // the index file could not be made
constexpr int kCreateMinFreeKb = 50;           // free space a creation needs
constexpr int kCommentMaxLength = 35;          // characters of a database or partial-file comment
constexpr int kStartupProbeBytes = 819200;     // memory probe when the work buffer is made
constexpr int kWorkTextUnits = 16384;          // units of the work text buffer (32 KB)
constexpr int kChainScratchBytes = 32768;      // room in which an overflow chain is laid out

// ---- Extensions and names ----
inline constexpr char16_t kExtMain[] = u"qib";        // main file
inline constexpr char16_t kExtOverflow[] = u"ovf";    // overflow file
inline constexpr char16_t kExtIndex[] = u"idx";       // key index
inline constexpr char16_t kExtPartial[] = u"prt";     // partial file
inline constexpr char16_t kExtOldMain[] = u"dat";     // old main-file extension kept by Derive
inline constexpr char16_t kExtBackup[] = u"bak";      // backup of an overwritten partial file
inline constexpr char16_t kCloseSelectionComment[] = u"Selected records in last session";

// ---- Partial files ----
constexpr int kPartialHeaderBytes = 608;     // header before the record numbers
constexpr int kPartialTitleOffset = 24;      // title, 512 bytes
constexpr int kPartialTitleUnits = 256;      // room of the title
constexpr int kPartialCommentOffset = 536;   // comment, 72 bytes
constexpr int kPartialCommentUnits = 36;     // room of the comment
constexpr int kPartialSignatureUnits = 12;   // "QibDataFile" and its terminator
constexpr int kPartialChooserRows = 100;     // rows the chooser keeps
constexpr int kPartialSubfolderScanLimit = 99;  // the sub-folder is scanned below this count

// LoadPartialRecords modes.
constexpr int kPartialLoadList = 0;      // the records become the list
constexpr int kPartialLoadSelect = 1;    // the records are selected
constexpr int kPartialLoadDeselect = 2;  // the records are deselected

// ChoosePartialFile results.
constexpr int kPartialChooseNone = 0;    // nothing chosen
constexpr int kPartialChooseOpen = 1;    // open the chosen file
constexpr int kPartialChooseSelect = 2;  // select the chosen file's records

// ---- Stored sort order ----
constexpr int kSortKeyRows = 22;         // rows of the sort-key table
constexpr int kDefaultSortKeys[3] = {0, 6, 1};  // rows used when the stored ones are unusable
constexpr int kSortLinkLoad = 0;         // QibSortLink: load the stored order
constexpr int kSortLinkSave = 1;         // save the list order
constexpr int kSortLinkSaveAuto = 2;     // save and set auto-load
constexpr int kSortLinkClear = 3;        // clear the stored order

}  // namespace qib
