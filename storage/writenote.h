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
//
// Beside it, a database whose index a failed write or sync has left short of keys
// has an out-of-step mark: a file of the same form named "QibIndex-" and the same
// digits, with the extension "tmp". It is written and synced when the failure is
// seen and outlives the run, so that every later open for writing knows the
// index is short (and asks again) until a rebuild has put it back in step; only
// then does it go, before the note. Only a regular file at either name counts:
// anything else there (a folder, say) is neither a note nor a mark, and is left
// alone.
#pragma once
#include <string>
#include <string_view>

namespace qib {

struct WriteNote {
  std::u16string folder;    // where notes are kept (the settings folder); empty: no notes
  std::u16string path;      // this database's note; empty while no database is open
  std::u16string markPath;  // this database's out-of-step mark; empty with `path`
  std::u16string database;  // the main file's path, written into the note
  bool written = false;     // the note is on disk
  // Damage found at open: every write to the database is refused until the
  // database check runs (which clears it).
  bool holdWrites = false;
  // A write or sync of the index failed, in this open or (the mark found at open)
  // in an earlier one: the index may lack keys its records call for. The note and
  // the mark then stay at close, so that the next open for writing offers the
  // check and the rebuild; a rebuild that succeeds clears it.
  bool indexOutOfStep = false;
  bool markWritten = false;  // the out-of-step mark is on disk (written now or found at open)
  bool markTried = false;    // this open has tried to write the mark
};

// The note of the database whose main file is `mainPath`, in `folder`.
std::u16string WriteNotePath(std::u16string_view folder, std::u16string_view mainPath);
// The out-of-step mark of that database, in `folder`.
std::u16string OutOfStepMarkPath(std::u16string_view folder, std::u16string_view mainPath);
// Points the note at the database whose main file is `mainPath` (not yet written).
void BeginWriteNote(WriteNote& note, std::u16string_view mainPath);
// True when the note of `note.path` is on disk (left by an earlier run).
bool WriteNoteFound(const WriteNote& note);
// True when the out-of-step mark of `note.markPath` is on disk (left by an
// earlier run); it then sets indexOutOfStep and markWritten, as the run that
// wrote it had them.
bool TakeOutOfStepMark(WriteNote& note);
// A write or sync of the index failed: sets indexOutOfStep and, when the mark is
// not on disk yet, writes and syncs it (once per open here; a close tries again).
void MarkIndexOutOfStep(WriteNote& note);
// Writes the out-of-step mark when indexOutOfStep is set and the mark is not on
// disk. 0, or -1 when it could not be written.
int KeepOutOfStepMark(WriteNote& note);
// Before a write to the database: 0 to go on (the note was written and synced
// now or before, or notes are not kept), -1 while writes are held. A note that
// cannot be written does not stop the write: it only warns of a later interruption.
int BeforeDatabaseWrite(WriteNote& note);
// Removes the out-of-step mark (when there is one) and then the note, and syncs
// their folder (also while indexOutOfStep is set: the caller decides). Only a
// regular file at either name is a mark or a note; anything else there is left
// alone. 0, or -1 when either could not be removed.
int RemoveWriteNote(WriteNote& note);

}  // namespace qib
