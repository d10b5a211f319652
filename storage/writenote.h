// The write note of a database: while a database is open for writing, a small file
// in the settings folder names it. It is written and synced (with its folder)
// before the first write it covers, and removed at a clean close once the
// database's files are synced, unless a write or sync of the index failed on the
// way (the index then lacks keys). Finding it when the database is opened for
// writing means the last run ended with writes that may not all have reached the
// files: a record may lack its keys, a chain may be cut. The database files
// themselves have no room for such a mark.
//
// A note is one file per database, "QibWrite-" and 16 hexadecimal digits of a
// hash of the main file's path, with the extension "tmp"; it holds that path as
// UTF-16LE text after a byte-order mark, ended by CR LF.
#pragma once
#include <string>
#include <string_view>

namespace qib {

struct WriteNote {
  std::u16string folder;    // where notes are kept (the settings folder); empty: no notes
  std::u16string path;      // this database's note; empty while no database is open
  std::u16string database;  // the main file's path, written into the note
  bool written = false;     // the note is on disk
  // Damage found at open: every write to the database is refused until the
  // database check runs (which clears it).
  bool holdWrites = false;
  // A write or sync of the index failed in this open: the index may lack keys
  // its records call for. The note then stays at close, so that the next open
  // for writing offers the check and the rebuild; a rebuild that succeeds clears it.
  bool indexOutOfStep = false;
};

// The note of the database whose main file is `mainPath`, in `folder`.
std::u16string WriteNotePath(std::u16string_view folder, std::u16string_view mainPath);
// Points the note at the database whose main file is `mainPath` (not yet written).
void BeginWriteNote(WriteNote& note, std::u16string_view mainPath);
// True when the note of `note.path` is on disk (left by an earlier run).
bool WriteNoteFound(const WriteNote& note);
// Before a write to the database: 0 to go on (the note was written and synced
// now or before, or notes are not kept), -1 while writes are held. A note that
// cannot be written does not stop the write: it only warns of a later interruption.
int BeforeDatabaseWrite(WriteNote& note);
// Removes the note and syncs its folder (also while indexOutOfStep is set: the
// caller decides). 0, or -1 when it could not be removed.
int RemoveWriteNote(WriteNote& note);

}  // namespace qib
