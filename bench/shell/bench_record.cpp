// Record window speed: Forward through a 30,000-record database with the record
// window open (each step reads the next record and fills every control), and
// saving a record whose every field is full, index upkeep included.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "storage/database.h"
#include "core/messages.h"
#include "storage/recordstore.h"
#include "platform/text.h"
#include "shell/record.h"

namespace {

using namespace qib;
namespace fs = std::filesystem;

// Each database these benchmarks build holds this many records, and the Forward wrap-around and
// the rows counter depend on it.
constexpr int kRecords = 30000;

// Builds the one QApplication on the first call. The offscreen platform is set inside the lambda
// before construction, so no display is needed. argc and argv are static because QApplication
// keeps references to them for as long as it lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_record";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}

// Appends unit until the string is at least length long, then cuts it to exactly length. For
// example, "ab" with length 5 gives "ababa", and length 0 gives an empty string.
std::u16string Repeat(const std::u16string& unit, size_t length) {
  std::u16string s;
  while (s.size() < length) s += unit;
  s.resize(length);
  return s;
}

// Record i gets numbered authors, title and source. Its year cycles through 1950 to 2019 (i = 75
// gives 1955) and its keyword topic cycles through 0 to 49. Every tenth record also gets a Comment
// of 3,000 units.
void FillRecord(RecordBuffer& b, int i) {
  ClearRecordBuffer(b, 1);
  std::u16string n = FromUtf8(std::to_string(i));
  SetRecordField(b, u"Smith J" + n + u", Jones K, Lee " + n, kFieldAuthors);
  SetRecordField(b, u"A study of case " + n, kFieldTitle);
  SetRecordField(b, u"J Biol Chem " + n + u"(3): 45-67.", kFieldSource);
  SetRecordField(b, FromUtf8(std::to_string(1950 + i % 70)), kFieldYear);
  SetRecordField(b, u"kw" + n + u"; common; topic " + FromUtf8(std::to_string(i % 50)), kFieldKeywords);
  if (i % 10 == 0) SetRecordField(b, Repeat(u"comment " + n + u" ", 3000), kFieldComment);
}

// Creates Bench.qib in a new temporary folder and appends kRecords records. Each record is written
// as number recordTotal + 1 and then indexed under the number WriteRecord returns. The loop stops
// at the first write that returns zero or less. The destructor closes the database and removes the
// whole folder.
struct BenchDatabase {
  std::string folder;
  DatabaseState state;
  std::u16string ini;
  BenchDatabase() {
    std::string pattern = (fs::temp_directory_path() / "qibrecbenchXXXXXX").string();
    char* made = mkdtemp(pattern.data());
    folder = made ? made : "";
    ini = FromUtf8(folder + "/Qib.ini");
    CreateDatabaseOptions options;
    CreateDatabase(nullptr, state, FromUtf8(folder + "/Bench.qib"), options);
    RecordBuffer& b = state.buffers->scratch;
    for (int i = 1; i <= kRecords; ++i) {
      FillRecord(b, i);
      int n = WriteRecord(nullptr, state, b, state.list.recordTotal + 1, 0);
      if (n <= 0) break;
      UpdateRecordIndexes(state, b, nullptr, n, 0, true);
    }
    ResetRecordBuffers(state);
  }
  ~BenchDatabase() {
    CloseDatabase(nullptr, state, kCloseNoQuestions);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

// A function-local static, so the database is built once by whichever benchmark asks first. Both
// benchmarks then share it, and BM_SaveFullRecord's saves change record 2 of the same database
// that Forward walks through.
BenchDatabase& Database() {
  static BenchDatabase db;
  return db;
}

void BM_ForwardThroughRecords(benchmark::State& st) {
  App();
  BenchDatabase& db = Database();
  QWidget host;
  host.resize(900, 640);
  // The record window is a child of host, so Qt deletes it with host when the function returns.
  auto* record = new QibRecord(&host, db.state, db.ini, {}, {}, 1);
  record->resize(900, 640);
  record->LoadRecordIntoView(1, 1, 0);
  for (auto _ : st) {
    // When the current row reaches the last row, the view goes back to record 1 with the clock
    // paused. Each timed iteration is then a single Forward step, and the wrap is never counted.
    if (record->currentRow() >= db.state.list.listLength) {
      st.PauseTiming();
      record->LoadRecordIntoView(1, 1, 0);
      st.ResumeTiming();
    }
    record->RunCommand(kCmdForward);
  }
  st.counters["rows"] = db.state.list.listLength;
}
BENCHMARK(BM_ForwardThroughRecords)->Unit(benchmark::kMicrosecond);

// Every field filled to its capacity; each save changes every field, so the
// author, keyword and duplicate-check keys are all replaced.
void BM_SaveFullRecord(benchmark::State& st) {
  App();
  BenchDatabase& db = Database();
  QWidget host;
  auto* record = new QibRecord(&host, db.state, db.ini, {}, {}, 2);
  SetQuietMessageFlag(1);  // saves answer Yes without a box
  record->resize(900, 640);
  record->LoadRecordIntoView(2, 1, 0);
  // The tag alternates between "0" and "1". Each save therefore finds every field different from
  // the previous save, so SaveEditedRecordIfModified always has a modification to write.
  int round = 0;
  for (auto _ : st) {
    // Filling the edit buffer is paused, so only the save and its index upkeep are timed.
    st.PauseTiming();
    RecordBuffer& edit = record->editBuffer();
    const std::u16string tag = FromUtf8(std::to_string(round++ % 2));
    for (int f : {kFieldAuthors, kFieldTitle, kFieldSource, kFieldYear, kFieldKeywords, kFieldComment,
                  kFieldList, kFieldMemo, kFieldNote}) {
      // Authors and Keywords get separator-bearing units, so they split into many author and
      // keyword keys. Every other field gets plain filler, and every field is filled to
      // kFieldCapacity.
      std::u16string unit = f == kFieldAuthors ? u"Author" + tag + u" A, " : f == kFieldKeywords ? u"key" + tag + u"; " : tag + u"x";
      SetRecordField(edit, Repeat(unit, static_cast<size_t>(kFieldCapacity[f])), f);
    }
    SetRecordField(edit, Repeat(u"r" + tag, kRemarkLength), kFieldRemark);
    SetRecordField(edit, Repeat(u"u" + tag, kUidLength), kFieldUid);
    st.ResumeTiming();
    // Any return other than 1 counts as a failed save.
    if (record->SaveEditedRecordIfModified(5) != 1) st.SkipWithError("save failed");
  }
  // Turns quiet answering off again so later code in the same process sees message boxes as usual.
  SetQuietMessageFlag(0);
}
BENCHMARK(BM_SaveFullRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
