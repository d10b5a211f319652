// Shared helpers of the import tests: a run over a text (the clipboard source),
// a database in a temporary folder with the import context around it, and the
// field texts of stored records.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "storage/fields.h"
#include "settings/folders.h"
#include "storage/recordbuffer.h"
#include "import/importengine.h"
#include "platform/codepage.h"
#include "platform/text.h"
#include "tests/storage/database_fixture.h"

namespace qib::testing {

// A run that reads `text` as a clipboard copy, with the default method (empty
// Qib.ini) and no database.
struct ReaderRun {
  RecordBuffer record;
  ImportOptions options;
  std::unique_ptr<ImportRun> run = std::make_unique<ImportRun>();

  explicit ReaderRun(std::u16string text) {
    ImportSettings settings;
    InitImportTagTable(run->tags);
    run->separators = DefaultSeparatorTexts();
    InitImportMethod(run->method, run->tags, u"", run->separators);
    settings.tags = DefaultImportTags();
    settings.authorToComma = settings.keywordToComma = u";";
    ApplyImportSettings(settings, run->method);
    run->positional = CopyMethodToTagTable(run->method, run->tags);
    run->record = &record;
    run->options = &options;
    run->source.kind = kSourceClipboard;
    run->source.clipboard = std::move(text);
    ClearRecordBuffer(record, 1);
  }
  // Re-reads the method's tags into the table after a test changed them.
  void Retag() { run->positional = CopyMethodToTagTable(run->method, run->tags); }
  std::u16string Field(int f) const { return std::u16string(GetFieldText(record, f)); }
};

inline std::u16string Lines(std::initializer_list<const char16_t*> lines) {
  std::u16string text;
  for (const char16_t* l : lines) {
    text += l;
    text += u"\n";
  }
  return text;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A UTF-16LE file's bytes: the byte-order mark, then the text.
inline std::string Utf16FileBytes(std::u16string_view text) {
  std::string out = "\xff\xfe";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// An import settings step that answers at once with the given target, mode and
// source, as the settings dialog would.
inline std::function<int(ImportContext&, ImportRun&)> SettledImport(int target, int mode, int source = kSourceFile) {
  return [target, mode, source](ImportContext& c, ImportRun& run) {
    run.target = target;
    run.mode = mode;
    c.options->sourceFlag = source;
    return 1;
  };
}

// A new database in a temporary folder with everything an import needs.
struct ImportFixture {
  TempDir dir;
  FixedToday today;
  DatabaseState db;
  FolderState folders;
  ImportOptions options;
  UntaggedLayout layout;
  ImportContext context;
  std::u16string dbPath;

  explicit ImportFixture(const CreateDatabaseOptions& create = Options()) {
    folders.settingsFolder = dir.u16();
    folders.settingsFile = dir.File("Qib.ini");
    folders.documentFolder = dir.u16();
    folders.dataFolder = dir.u16();
    dbPath = Create(db, dir, "Lib", create);
    context.db = &db;
    context.folders = &folders;
    context.options = &options;
    context.layout = &layout;
  }

  // Stored record n's field.
  std::u16string Field(int n, int f) {
    RecordBuffer buffer;
    EXPECT_EQ(ReadRecord(db, buffer, n), 0);
    return std::u16string(GetFieldText(buffer, f));
  }
  std::u16string Group(int n) {
    RecordBuffer buffer;
    EXPECT_EQ(ReadRecord(db, buffer, n), 0);
    std::u16string code;
    GetGroupCodeText(buffer, code);
    return code;
  }
  // The setImport hook that takes the given target, mode and source.
  void Settle(int target, int mode, int source = kSourceFile) { context.dialogs.setImport = SettledImport(target, mode, source); }
};

inline std::u16string RealData(const std::string& name) { return FromUtf8(std::string(QIB_REAL_DATA) + "/" + name); }

}  // namespace qib::testing
