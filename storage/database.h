// An open database: the DatabaseFile (path parts, main, overflow, index and
// partial files, flags), the record list, the four record buffers, the open state
// and the stored-order flags, held together in one DatabaseState so that two
// databases can be open side by side. Also naming, opening and closing, the
// deleted-chain check and repair, creation of a new database, and the work text.
//
// The database is a set of files beside each other: folder/Title.qib (records),
// Title.ovf (overflow chains), Title.idx (key index, optional) and Title.prt (the
// selection saved at the last close); their layouts are described in
// storage/blockfile.h, storage/recordbuffer.h, storage/keyindex.h and storage/partialfile.h.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/blockfile.h"
#include "storage/databaseconst.h"
#include "storage/indexkeywork.h"
#include "storage/keyindex.h"
#include "storage/recordbuffer.h"
#include "storage/recordlist.h"
#include "storage/sortstate.h"
#include "core/splitmarkers.h"
#include "platform/messagebox.h"

namespace qib {

struct DatabaseFile {
  uint32_t stateFlags = 0;   // kDbFilesOpen, kDbPartialMode
  uint32_t changeFlags = 0;  // kDbPartialChanged
  std::u16string chosenPath;  // the file the user opened: a main file or a partial file
  std::u16string drive;       // always empty here (no drives)
  std::u16string folder;      // without final '/'
  std::u16string title;       // first letter upper-cased
  std::u16string extension;   // with its period
  BlockFile main;             // folder/Title.qib
  BlockFile overflow;         // folder/Title.ovf
  IndexFile index;            // folder/Title.idx, kind 16
  BlockFile partial;          // the open partial file, or folder/Title.prt; header.comment its comment
};

// The four record buffers of an open database.
struct RecordBuffers {
  RecordBuffer listRow;  // the list's row buffer
  RecordBuffer edit;     // the record window's edit buffer
  RecordBuffer saved;    // the saved copy of the edit buffer
  RecordBuffer scratch;  // commands: import, export, delete, restore, ...
};

// The stored record order's program-wide flags and the sort descriptor it fills.
struct StoredOrderState {
  bool inEffect = false;   // the list shows the stored order
  bool autoSave = false;   // store the order after every list sort
  int lastChoice = -1;     // QibSortLink's last choice this run; -1: none yet
  SortState sort;          // the list's sort descriptor
};

// What the layers above the storage engine do at the points where opening,
// closing, deleting and editing touch them. Every hook may be left empty.
struct StorageHooks {
  std::function<void(int slot)> searchHitRemoved;          // a record left remembered search `slot` (0..15)
  std::function<void(int generation)> databaseOpened;      // reset searches and jump history, load sort settings
  std::function<void()> beforeClose;                       // write folder settings, save list layouts
  std::function<void()> viewReset;                         // the frame resets its view after a close
  std::function<void()> repaintList;                       // the list shows changed records
  std::function<void()> openDictionary;                    // open the journal-name dictionary if closed
  std::function<void()> closeDictionary;                   // close the journal-name dictionary
  std::function<void(bool on)> waitCursor;                 // show or hide the wait cursor
  std::function<int64_t(std::u16string_view folder)> freeDiskSpaceKb;  // free KB of a folder; the file system's when unset
};

// Everything one open database needs.
struct DatabaseState {
  DatabaseFile file;
  RecordList list;
  std::unique_ptr<RecordBuffers> buffers = std::make_unique<RecordBuffers>();
  std::unique_ptr<NodeCache> nodeCache = std::make_unique<NodeCache>();  // nodes of this index
  int openState = kOpenNothing;        // kOpen*
  int fileGeneration = -1;             // goes up by one at every open and create
  int recentlyDeleted = 0;             // records deleted by the last delete command
  bool created = false;                // the last creation wrote its files
  int selectionRecordsSetting = kDefaultSelectionRecords;  // SelectBufferNumber (1..4)
  FieldSplitMarkers markers;           // authors split marker for the key upkeep
  StoredOrderState order;
  StorageHooks hooks;
  IndexKeyWork keyWork;                // work buffers of the record key upkeep
  // The note kept in the settings folder while the database is written
  // (storage/writenote.h); its folder is set by the program, none in tests that
  // do not set it. The main, overflow and index files point at it while open.
  std::unique_ptr<WriteNote> writeNote = std::make_unique<WriteNote>();
  bool writeNoteFoundAtOpen = false;   // the last open found a note left by an earlier run
  bool mainFileShort = false;          // the file holds fewer blocks than its header counts
  // The record whose block, cut short by the main file's end, the last deleted-
  // chain repair completed with zeros; the database check rebuilds it. 0: none.
  int completedRecord = 0;
  bool indexDamagedAtOpen = false;     // the last open found an index file it could not use
};

// ---- Naming ----

// Splits the chosen path into folder, title and extension; refuses (-1) a title
// with a blank, comma or full stop, or an empty one; upper-cases the title's first
// letter; rebuilds the chosen path; sets the main path to folder/Title.dat for a
// ".dat" file, else folder/Title.qib, and the partial path to folder/Title.prt.
// Returns 1 when the chosen file is a ".prt" (either case), else 0.
int DeriveDatabaseFileNames(DatabaseFile& db);
// The same split, then the main path folder/Title.qib and the overflow path
// folder/Title.ovf. 0 or -1.
int MakeDatabaseFileNames(DatabaseFile& db);
// True when a partial-file title read from disk is usable as a database title:
// no path separator, no "..", none of the characters a title may not hold.
bool IsUsableTitle(std::u16string_view title);

// ---- Opening and closing ----

// Opens main, overflow and index. mode 1 asks for read-only. 0; -1 main not opened
// (message 23); -2 not a database (message 143) or too old (message 173); -3
// overflow not opened (message 23). A missing index leaves the database without one.
int OpenDatabaseFiles(WindowHandle owner, DatabaseState& state, int mode);
// Opens the database named by state.file.chosenPath (partial-file mode when
// state.file.stateFlags has kDbPartialMode and the partial path is set). 3 database
// open, 7 partial file open, -1 failed. mode 1 asks for read-only.
int OpenDatabase(WindowHandle owner, DatabaseState& state, int mode = 0);
// Closes; how 0, 1 or 4 (kClose*). 0 closed, 1 partial-file mode left (the list
// then shows the whole database), -1 not closed.
int CloseDatabase(WindowHandle owner, DatabaseState& state, int how);
// Closes main, overflow and index files and the dictionary. When the write note
// was written, the files are synced first and the note removed (it stays when a
// sync fails, so that the next open tells).
void CloseDatabaseFiles(DatabaseState& state);
// Syncs the main, overflow and index files and, when all of them reached the
// disk, removes the write note. 0, or -1 when a sync failed (the note stays).
// While the index is out of step (WriteNote::indexOutOfStep: a failed index write
// of this open, or the mark an earlier one left) the note and the mark stay too,
// so that the next open offers the check and the rebuild; the mark is written
// when it is not on disk yet, also after a failed sync (-1 when it cannot be).
int SettleWriteNote(DatabaseState& state);
// Refills the list with the whole database: the deleted-chain check (and repair),
// positions, and the stored order when the header asks for it (message 239 when it
// is broken). Used after opening and when partial-file mode is left.
void ListWholeDatabase(WindowHandle owner, DatabaseState& state);
// Counts at open and create: stamp flag, block size, totals; the generation goes
// up by one and is returned.
int InitRecordListCounts(DatabaseState& state);
// The maximum overflow blocks per record: min(30, (16440 - main/2) /
// ((overflow - 4) / 2) + 1): 30 for 2048-byte, 15 for 4096-byte databases.
int SetMaxOverflowBlocks(DatabaseState& state);

// ---- Deleted chain ----

// Walks the main file's free list and reports whether it is sound (0) or broken
// (-1), touching nothing.
int WalkDeletedChain(DatabaseState& state);
// Walks the main file's free list: -1 when a link leaves 1..total (other than the
// final -1), a block is met twice or links to itself, or the count differs from
// the free count. When good, the list becomes every live record in number order.
int CheckDeletedChain(WindowHandle owner, DatabaseState& state);
// Recounts blocks in use from the file size, finds every deleted block, keeps a
// consistent chain or rebuilds it in ascending order, writes the header when
// anything changed, and lists the live records (marks and selections cleared).
// A header that counts more records than the file holds: the record whose block
// the file's end cuts short is kept when its first 30 bytes (the words that
// locate its text and its chain) are there: its block is completed with zeros and
// noted in completedRecord for the check to rebuild (message 342); the counted
// records of which nothing is left are dropped from the count (message 341).
// Only a writer whose writes are not held writes; otherwise the list alone is
// repaired and the header copy keeps its count. The writes run block, chain links,
// header, and stop at the first that fails: message 4 and -1, the header copy as
// block 0 may still hold it and writes held while the file is still short.
// 0 otherwise.
int RepairDeletedChain(WindowHandle owner, DatabaseState& state);

// ---- Creation ----

// The choices of the creation dialog.
struct CreateDatabaseOptions {
  int blockSize = kMainBlockSizeLarge;  // 2048 or 4096
  uint16_t indexFlags = kIndexAuthors | kIndexKeywords | kIndexVerify;  // key kinds (0x2A)
  int keyLength = kKeyLengthShort;      // 20 or 26
  bool dateOnRewrite = false;           // header flag 0x02
  bool uidFirst = false;                // index flag 0x1000
  std::u16string comment;               // at most 35 characters
};
// Asks the creation dialog for its choices (nullptr: no dialog; the options given
// to CreateDatabase are used). Returns false when the dialog was cancelled.
using CreateDatabaseDialog = std::function<bool(const DatabaseFile& db, CreateDatabaseOptions& options)>;

// Creates a database at `path` (the name the save dialog gave; empty: message 118
// and 0). Less than 50 KB free: message 1 and -20. The dialog (when given) may
// change the options or cancel (the DatabaseFile is then cleared, 0). 1 when the
// files were written and the database is open, else 0 (or -20).
int CreateDatabase(WindowHandle owner, DatabaseState& state, std::u16string_view path,
                   const CreateDatabaseOptions& options, const CreateDatabaseDialog& dialog = {});
// Writes the new main, overflow and index files and sets up the list and buffers.
// 0; -1 no memory (message 0); -2 main or overflow not created (message 7); -21
// index not created (message 55). A failure removes the files it made.
int WriteNewDatabaseFiles(WindowHandle owner, DatabaseState& state, const CreateDatabaseOptions& options);

// ---- Work text ----

// The 32 KB text work area of the program.
struct WorkTextBuffer {
  std::vector<char16_t> text;  // kWorkTextUnits units, zero-filled while allocated
};
// Allocates it (-1 when that fails), then probes for 800 KB: 0 when the probe
// fails, 1 otherwise.
int AllocateWorkTextBuffer(WorkTextBuffer& buffer);
void FreeWorkTextBuffer(WorkTextBuffer& buffer);

// ---- Other helpers ----

// For the file tree: opens folder/Title.qib read-only, reads its header into the
// block file's copy and closes it; 0 when the signature is "QibDataFile" (ignoring
// case), else -1.
int ProbeDatabaseFile(std::u16string_view folder, std::u16string_view title, BlockFile& file);
// Removes the last folder of a folder path (a trailing '/' first); returns the
// number of separators left (0: nothing removed).
int StripLastFolder(std::u16string& path);
void StripTrailingBackslash(std::u16string& path);
// Moves a file or folder to the user's trash (platform/trash.h), silently, or
// through the installed hook when tests installed one. 0, -1 when it failed, or
// kRecycleBinUnavailable when no trash can take it (nothing was moved).
constexpr int kRecycleBinUnavailable = -2;
using RecycleBinHook = std::function<int(std::u16string_view path)>;
RecycleBinHook SetRecycleBinHook(RecycleBinHook hook);
int MoveToRecycleBin(WindowHandle owner, std::u16string_view path);
// 0 when a trash can take `path` (always with a hook installed), else
// kRecycleBinUnavailable; the home trash is made when it is missing.
int RecycleBinAvailable(std::u16string_view path);

// Clears the edit buffer to an empty record with today's date and copies it into
// the other three buffers.
void ResetRecordBuffers(DatabaseState& state);

}  // namespace qib
