// The write note of a database open for writing (see storage/writenote.h): its
// name, writing it before the first write it covers, finding and removing it.
#include "storage/writenote.h"

#include <cstdio>

#include "platform/file.h"

namespace qib {

namespace {

constexpr char16_t kNotePrefix[] = u"QibWrite-";
constexpr char16_t kMarkPrefix[] = u"QibIndex-";
constexpr char16_t kNoteExtension[] = u".tmp";

// FNV-1a over the path's UTF-16 units: one name per database, whatever its length.
uint64_t HashPath(std::u16string_view path) {
  uint64_t h = 1469598103934665603ULL;
  for (char16_t c : path) {
    h ^= static_cast<uint64_t>(c & 0xFF);
    h *= 1099511628211ULL;
    h ^= static_cast<uint64_t>(c >> 8);
    h *= 1099511628211ULL;
  }
  return h;
}

// `prefix`, the hash of the main file's path in hexadecimal and ".tmp", in `folder`.
std::u16string NoteFilePath(std::u16string_view folder, std::u16string_view mainPath, const char16_t* prefix) {
  if (folder.empty() || mainPath.empty()) return std::u16string();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(HashPath(mainPath)));
  std::u16string path(folder);
  if (path.back() != u'/') path.push_back(u'/');
  path += prefix;
  for (const char* p = hex; *p; ++p) path.push_back(static_cast<char16_t>(*p));
  path += kNoteExtension;
  return path.size() > kMaxPathUnits ? std::u16string() : path;
}

// Writes the main file's path (UTF-16LE after a byte-order mark, ended by CR LF)
// to `path` and syncs the file and its folder: true when all of it reached the disk.
bool WriteNoteFile(const std::u16string& path, const WriteNote& note) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : note.database + u"\r\n") {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  File file;
  if (file.Open(path, FileOpen::kCreateAlways) != kFileOk) return false;
  const bool written =
      file.WriteAt(0, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size()) && file.Flush() == kFileOk;
  file.Close();
  return written && SyncFolder(note.folder) == kFileOk;
}

bool FileOnDisk(const std::u16string& path) {
  if (path.empty()) return false;
  FileInfo info;
  return GetFileInfo(path, info) == kFileOk && info.is_regular;
}

// Removes the note or mark at `path`. Only a regular file is one: anything else
// at its name (a folder, say) is neither, is left alone and is not in the way.
// 0 when no note or mark stays there, -1 when one could not be removed.
int RemoveNoteFile(const std::u16string& path) {
  FileInfo info;
  const int found = GetFileInfo(path, info);
  if (found == kFileNotFound) return 0;
  if (found != kFileOk) return -1;
  if (!info.is_regular) return 0;
  const int r = RemoveFile(path);
  return r == kFileOk || r == kFileNotFound ? 0 : -1;
}

}  // namespace

std::u16string WriteNotePath(std::u16string_view folder, std::u16string_view mainPath) {
  return NoteFilePath(folder, mainPath, kNotePrefix);
}

std::u16string OutOfStepMarkPath(std::u16string_view folder, std::u16string_view mainPath) {
  return NoteFilePath(folder, mainPath, kMarkPrefix);
}

void BeginWriteNote(WriteNote& note, std::u16string_view mainPath) {
  note.database.assign(mainPath);
  note.path = WriteNotePath(note.folder, mainPath);
  note.markPath = note.path.empty() ? std::u16string() : OutOfStepMarkPath(note.folder, mainPath);
  note.written = false;
  note.holdWrites = false;
  note.indexOutOfStep = false;
  note.markWritten = false;
  note.markTried = false;
}

bool WriteNoteFound(const WriteNote& note) { return FileOnDisk(note.path); }

bool TakeOutOfStepMark(WriteNote& note) {
  if (!FileOnDisk(note.markPath)) return false;
  note.indexOutOfStep = true;
  note.markWritten = true;
  return true;
}

void MarkIndexOutOfStep(WriteNote& note) {
  note.indexOutOfStep = true;
  // Tried once here: a failing index write on a full disk is seen many times.
  if (note.markTried) return;
  note.markTried = true;
  KeepOutOfStepMark(note);
}

int KeepOutOfStepMark(WriteNote& note) {
  if (!note.indexOutOfStep || note.markWritten || note.markPath.empty()) return 0;
  if (!WriteNoteFile(note.markPath, note)) return -1;
  note.markWritten = true;
  return 0;
}

int BeforeDatabaseWrite(WriteNote& note) {
  if (note.holdWrites) return -1;
  if (note.written || note.path.empty()) return 0;
  // Tried once per open: a note that cannot be written (a settings folder that
  // refuses it) leaves the writes as they would be without notes.
  note.written = true;
  WriteNoteFile(note.path, note);
  return 0;
}

int RemoveWriteNote(WriteNote& note) {
  note.written = false;
  if (note.path.empty()) return 0;
  // The mark first: a note without its mark only asks once more, while a mark
  // left alone still asks until a rebuild.
  if (!note.markPath.empty()) {
    if (RemoveNoteFile(note.markPath) < 0) return -1;
    note.markWritten = false;
  }
  if (RemoveNoteFile(note.path) < 0) return -1;
  return SyncFolder(note.folder) == kFileOk ? 0 : -1;
}

}  // namespace qib
