// Partial files: saved lists of record numbers of one database, opened in place of
// the whole database (partial-file mode), used to select or deselect records, and
// written from the list, the selection, or at close (Title.prt).
//
// File layout (little-endian, texts UTF-16LE), byte offsets:
//     0  24 bytes   signature "QibDataFile" and its terminator
//    24  512 bytes  the database's title (no folder, no extension), zero-filled
//   536  72 bytes   comment, at most 35 characters, zero-filled
//   608  2 bytes each  record numbers (uint16) to the end of the file
// The record count is (file size - 608) / 2. The database is found by its title
// in the partial file's folder or a parent folder.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database.h"

namespace qib {

struct PartialFileHeader {
  char16_t signature[kPartialSignatureUnits] = {};
  char16_t title[kPartialTitleUnits] = {};
  char16_t comment[kPartialCommentUnits] = {};
};
// Writes the 608 header bytes. Texts are zero-filled after their terminator.
void PackPartialFileHeader(const PartialFileHeader& header, uint8_t* out);
// Reads the 608 header bytes; every text gets a terminator inside its room.
void UnpackPartialFileHeader(const uint8_t* in, PartialFileHeader& header);
// A header for the open database's title and a comment.
PartialFileHeader MakePartialFileHeader(std::u16string_view title, std::u16string_view comment);

// One row of the chooser.
struct PartialFileEntry {
  int32_t count = 0;        // records in the file
  int32_t inSubfolder = 0;  // 1: in the sub-folder named after the title
  std::u16string name;      // file name without extension
  std::u16string comment;
};

// Opens the partial file named by file.path and reads its header: the record count,
// or -1 after message 59 (missing or unreadable), 75 (short or not a partial file)
// or 71 (more numbers than the database has records). The comment goes into
// file.header.comment; on success the file stays open.
int OpenPartialFile(WindowHandle owner, DatabaseState& state, BlockFile& file, PartialFileHeader& header);
// Reads the numbers of the partial file named by file.path: mode 0 makes them the
// list, 1 selects them, 2 deselects them (current selection record). The count
// taken; 0 after message 71 when numbers were unusable; -1 when the file could not
// be read. Numbers listed or selected already are skipped.
int LoadPartialRecords(WindowHandle owner, DatabaseState& state, BlockFile& file, int mode);
// -1 outside 1..total; outside partial-file mode the record's list position (0 when
// not listed); in partial-file mode 0 for a deleted record, else the number.
int IsUsablePartialRecord(DatabaseState& state, int number);
// Reads the header of folder/fileName: the record count ((size - 608) / 2) or -1.
// With mustBelong the title must be the open database's (ignoring case); otherwise
// the title is returned in `name`. The comment is returned.
int ReadPartialFileHeader(const DatabaseFile& db, std::u16string_view folder, std::u16string_view fileName,
                          int64_t fileSize, std::u16string* name, std::u16string* comment, int mustBelong);
// For a partial file chosen by the user (db.chosenPath): reads its title (kept only
// when it is a usable title) and looks for folder/Title.qib in the file's folder
// and each parent. 1 found (the chosen path becomes that main file, the partial
// path the partial file), 0 not found or not a plain file, -1 short header.
int FindPartialFileDatabase(DatabaseFile& db);

// Writes the partial file named by file.path with the comment in file.header.comment:
// listOrder 1 the list in list order (new file); otherwise the current selection,
// new or (append) at the end of an existing file of this database. Append skips
// numbers the file holds already. 0; -3 the file could not be opened or belongs to
// another database (message 63); -6 a write failed.
int WritePartialFile(WindowHandle owner, DatabaseState& state, BlockFile& file, int listOrder, bool append);
// Writes folder/Title.prt anew with the current selection (header only when
// nothing is selected) and the comment "Selected records in last session".
int SaveSelectionOnClose(WindowHandle owner, DatabaseState& state);

// The dialogs of the save command, filled by the list window (tests script them).
struct PartialSaveDialogs {
  // QibSavePartial (partial-file mode): 0 cancel, 1 save the selection, 2 update
  // the open partial file in list order. presetUpdate when nothing is selected.
  std::function<int(bool presetUpdate)> askSaveOrUpdate;
  // The save dialog (filter "部分ﾌｧｲﾙ (*.prt)|*.prt||", starting in `folder`): a
  // path, or empty when cancelled.
  std::function<std::u16string(std::u16string_view folder)> askFileName;
  // QibPutPartial for an existing file: 0 cancel, 1 overwrite, 2 append (preset).
  std::function<int(char16_t selectionLetter)> askPutMode;
  // QibWritePartial: the comment (at most 35 characters); false when cancelled.
  std::function<bool(std::u16string_view folder, std::u16string_view name, char16_t selectionLetter,
                     std::u16string& comment)>
      askComment;
};
// The list command that saves a partial file. 0 written, -1 nothing written.
int SaveAsPartialFile(WindowHandle owner, DatabaseState& state, const PartialSaveDialogs& dialogs);

// Fills the chooser's rows: the database folder's *.prt, then (below 99 rows) those
// of the sub-folder named after the title; only files of this database holding at
// least one record, at most 100, ordered by name ignoring case when more than two.
int CollectPartialFiles(const DatabaseState& state, std::vector<PartialFileEntry>& rows);
// Adds the partial files of one folder to the rows. Returns the rows now held.
int ScanPartialFiles(const DatabaseState& state, std::u16string_view folder, int inSubfolder,
                     std::vector<PartialFileEntry>& rows);
// The chooser (PRTListUp in QibGetPartialFile / QibGetPartialFile2): the chosen
// row, or -1 when cancelled; `selectChecked` gives the check box of the second form.
using PartialFileChooser =
    std::function<int(const std::vector<PartialFileEntry>& rows, bool withSelectOption, bool& selectChecked)>;
// 0 nothing chosen (message 75 when there is nothing to offer), 1 open the file, 2
// select its records; the chosen path becomes the partial path.
int ChoosePartialFile(WindowHandle owner, DatabaseState& state, bool withSelectOption,
                      const PartialFileChooser& chooser);

// The records of the current selection, in the order of selecting.
std::vector<int> SelectionInOrder(const RecordList& list);

}  // namespace qib
