// The write note of a database open for writing (see storage/writenote.h): its
// name, writing it before the first write it covers, finding and removing it.
#include "storage/writenote.h"

#include <cstdio>

#include "platform/file.h"

namespace qib {

namespace {

constexpr char16_t kNotePrefix[] = u"QibWrite-";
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

}  // namespace

std::u16string WriteNotePath(std::u16string_view folder, std::u16string_view mainPath) {
  if (folder.empty() || mainPath.empty()) return std::u16string();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(HashPath(mainPath)));
  std::u16string path(folder);
  if (path.back() != u'/') path.push_back(u'/');
  path += kNotePrefix;
  for (const char* p = hex; *p; ++p) path.push_back(static_cast<char16_t>(*p));
  path += kNoteExtension;
  return path.size() > kMaxPathUnits ? std::u16string() : path;
}

void BeginWriteNote(WriteNote& note, std::u16string_view mainPath) {
  note.database.assign(mainPath);
  note.path = WriteNotePath(note.folder, mainPath);
  note.written = false;
  note.holdWrites = false;
  note.indexOutOfStep = false;
}

bool WriteNoteFound(const WriteNote& note) {
  if (note.path.empty()) return false;
  FileInfo info;
  return GetFileInfo(note.path, info) == kFileOk && info.is_regular;
}

int BeforeDatabaseWrite(WriteNote& note) {
  if (note.holdWrites) return -1;
  if (note.written || note.path.empty()) return 0;
  std::string bytes = "\xFF\xFE";
  for (char16_t c : note.database + u"\r\n") {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  // Tried once per open: a note that cannot be written (a settings folder that
  // refuses it) leaves the writes as they would be without notes.
  note.written = true;
  File file;
  if (file.Open(note.path, FileOpen::kCreateAlways) == kFileOk &&
      file.WriteAt(0, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size()) && file.Flush() == kFileOk) {
    file.Close();
    SyncFolder(note.folder);
  }
  return 0;
}

int RemoveWriteNote(WriteNote& note) {
  note.written = false;
  if (note.path.empty()) return 0;
  int r = RemoveFile(note.path);
  if (r != kFileOk && r != kFileNotFound) return -1;
  return SyncFolder(note.folder) == kFileOk ? 0 : -1;
}

}  // namespace qib
