// Backup and file-tree speed: backing up a 30,000-record database with its index,
// a partial file and an attached folder, beside a plain copy of the same files
// (goal: within twice the plain copy); and scanning a folder of 500 databases and
// 500 partial files for the file tree (goal: under 0.1 s).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_folder.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "shell/backup.h"
#include "shell/filetree.h"
#include "storage/partialfile.h"
#include "storage/recordstore.h"

namespace {

using namespace qib;
namespace fs = std::filesystem;

// Record count for the database that is backed up and copied.
constexpr int kRecords = 30000;

// Fills record i like the record-window benchmark does, except that every tenth record's Comment
// is 2,500 copies of 'c'.
void FillRecord(RecordBuffer& b, int i) {
  ClearRecordBuffer(b, 1);
  std::u16string n = FromUtf8(std::to_string(i));
  SetRecordField(b, u"Smith J" + n + u", Jones K, Lee " + n, kFieldAuthors);
  SetRecordField(b, u"A study of case " + n, kFieldTitle);
  SetRecordField(b, u"J Biol Chem " + n + u"(3): 45-67.", kFieldSource);
  SetRecordField(b, FromUtf8(std::to_string(1950 + i % 70)), kFieldYear);
  SetRecordField(b, u"kw" + n + u"; common", kFieldKeywords);
  if (i % 10 == 0) SetRecordField(b, std::u16string(2500, u'c'), kFieldComment);
}

// Writes a partial file: a packed header of kPartialHeaderBytes, then each number from 1 to
// records as two bytes, low byte first. For example, 300 becomes 0x2C then 0x01. With 5,000
// records, 10,000 bytes follow the header.
void WritePartial(const std::string& path, const std::u16string& title, int records) {
  std::string bytes(kPartialHeaderBytes, '\0');
  PackPartialFileHeader(MakePartialFileHeader(title, u"bench"), reinterpret_cast<uint8_t*>(bytes.data()));
  for (int i = 1; i <= records; ++i) {
    bytes += static_cast<char>(i & 0xFF);
    bytes += static_cast<char>(i >> 8);
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

// The database to back up: Bench.qib with its files, open in `state`.
struct Prepared {
  // Builds db/Bench.qib with kRecords records, the partial file Sel.prt and the attached folder
  // Bench/figures. If the database cannot be created or any write fails, the constructor returns
  // early. ok then stays false, and both backup benchmarks skip.
  Prepared() {
    const std::string db = folder.path() + "/db";
    fs::create_directories(db + "/Bench/figures");
    CreateDatabaseOptions options;
    if (CreateDatabase(nullptr, state, FromUtf8(db + "/Bench.qib"), options) != 1) return;
    RecordBuffer& b = state.buffers->scratch;
    for (int i = 1; i <= kRecords; ++i) {
      FillRecord(b, i);
      const int n = WriteRecord(nullptr, state, b, state.list.recordTotal + 1, 0);
      if (n <= 0) return;
      UpdateRecordIndexes(state, b, nullptr, n, 0, true);
    }
    WritePartial(db + "/Sel.prt", u"Bench", 5000);
    // Twenty figure files of 200,000 bytes each, so the attached folder adds 4,000,000 bytes to
    // every backup and copy.
    for (int i = 0; i < 20; ++i)
      std::ofstream(db + "/Bench/figures/f" + std::to_string(i) + ".pdf", std::ios::binary) << std::string(200000, 'p');
    ok = true;
  }
  // The database is closed in the destructor body, before the members, folder among them, are
  // destroyed.
  ~Prepared() { CloseDatabase(nullptr, state, kCloseNoQuestions); }
  bench::BenchFolder folder;
  DatabaseState state;
  bool ok = false;
};

// Built once and shared, so the backup and the plain copy read exactly the same files.
Prepared& Database() {
  static Prepared prepared;
  return prepared;
}

void BM_BackupDatabase(benchmark::State& st) {
  Prepared& p = Database();
  if (!p.ok) {
    st.SkipWithError("no database");
    return;
  }
  FolderState folders;
  int round = 0;
  for (auto _ : st) {
    st.PauseTiming();
    // Each round uses a new target folder. It is made before the clock resumes and removed after
    // it stops, so only BackupDatabase itself is timed.
    const std::string target = p.folder.path() + "/backup" + std::to_string(round++);
    fs::create_directories(target);
    st.ResumeTiming();
    // BackupDatabase must return 1.
    if (BackupDatabase(nullptr, p.state, folders, FromUtf8(target)) != 1) st.SkipWithError("backup failed");
    st.PauseTiming();
    fs::remove_all(target);
    st.ResumeTiming();
  }
}
BENCHMARK(BM_BackupDatabase)->Unit(benchmark::kMillisecond);

// The same files copied as they are, flushed as the backup flushes them.
void BM_PlainCopyOfTheSameFiles(benchmark::State& st) {
  Prepared& p = Database();
  if (!p.ok) {
    st.SkipWithError("no database");
    return;
  }
  const std::string db = p.folder.path() + "/db";
  int round = 0;
  for (auto _ : st) {
    st.PauseTiming();
    const std::string target = p.folder.path() + "/plain" + std::to_string(round++);
    fs::create_directories(target);
    st.ResumeTiming();
    // Copies the three database files and the partial file in turn, then the twenty figure files.
    // This mirrors what the backup writes, so the two times can be compared directly.
    for (const char* name : {"Bench.qib", "Bench.ovf", "Bench.idx", "Sel.prt"})
      CopyFileStreamed(FromUtf8(db + "/" + name), FromUtf8(target + "/" + name), false);
    fs::create_directories(target + "/Bench/figures");
    for (int i = 0; i < 20; ++i) {
      const std::string name = "/Bench/figures/f" + std::to_string(i) + ".pdf";
      CopyFileStreamed(FromUtf8(db + name), FromUtf8(target + name), false);
    }
    st.PauseTiming();
    fs::remove_all(target);
    st.ResumeTiming();
  }
}
BENCHMARK(BM_PlainCopyOfTheSameFiles)->Unit(benchmark::kMillisecond);

// A folder of 500 databases (each with ovf and idx) and 500 partial files.
void BM_ScanFolderOf500Databases(benchmark::State& st) {
  // The folder is made once per run. One empty database is created and closed, then copied 499
  // times with its ovf and idx files, and 500 partial files of three numbers each are added. That
  // gives 2,000 files.
  static bench::BenchFolder folder;
  static bool made = [] {
    DatabaseState state;
    const std::string first = folder.path() + "/D0.qib";
    if (CreateDatabase(nullptr, state, FromUtf8(first), CreateDatabaseOptions()) != 1) return false;
    CloseDatabase(nullptr, state, kCloseNoQuestions);
    for (int i = 0; i < 500; ++i) {
      const std::string n = std::to_string(i);
      if (i > 0) {
        fs::copy_file(first, folder.path() + "/D" + n + ".qib");
        fs::copy_file(folder.path() + "/D0.ovf", folder.path() + "/D" + n + ".ovf");
        fs::copy_file(folder.path() + "/D0.idx", folder.path() + "/D" + n + ".idx");
      }
      WritePartial(folder.path() + "/P" + n + ".prt", u"D" + FromUtf8(n), 3);
    }
    return true;
  }();
  if (!made) {
    st.SkipWithError("no folder");
    return;
  }
  // More entries than the table's 513: message 189 each time, answered here.
  ScriptedMessageBox box;
  for (auto _ : st) {
    // A new table each iteration, so every scan starts empty and does the whole fill.
    FileTreeTable table;
    table.mode = kTreeModePartials;
    table.showAllFiles = false;
    // A result below 500 is taken as a failed scan.
    if (ScanDatabaseFolder(nullptr, table, FromUtf8(folder.path())) < 500) st.SkipWithError("scan failed");
  }
}
BENCHMARK(BM_ScanFolderOf500Databases)->Unit(benchmark::kMillisecond);

}  // namespace
