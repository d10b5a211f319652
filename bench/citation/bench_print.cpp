// Laying out 1,000 records with 2,000-character Comments (template
// "A: T. S,Y\nC\n") on the recording printer: the work of a print job without a
// real printer's drawing.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_folder.h"
#include "citation/print.h"
#include "format/citationformat.h"
#include "storage/database.h"
#include "storage/recordstore.h"
#include "platform/print.h"
#include "platform/progress.h"
#include "platform/text.h"

namespace qib::bench {
namespace {

// This many records are written once per benchmark call and laid out in full on every iteration.
constexpr int kPrintRecords = 1000;

struct PrintDatabase {
  BenchFolder folder;
  DatabaseState db;
  FormatState formats;

  // The record buffer is cleared before each record and reused. Each record is written at
  // recordTotal + 1, which puts it after the last record written.
  PrintDatabase() {
    CreateDatabaseOptions options;
    options.indexFlags = 0;
    CreateDatabase(nullptr, db, FromUtf8(folder.Native("Print.qib")), options);
    std::u16string comment;
    while (comment.size() < 2000) comment += u"The measured values agree with the model within their errors. ";
    // The loop stops at the first length of 2,000 or more, and the resize cuts off the tail of the
    // last sentence. This gives every record a Comment of exactly 2,000 characters.
    comment.resize(2000);
    RecordBuffer& b = db.buffers->scratch;
    for (int i = 1; i <= kPrintRecords; ++i) {
      const std::u16string n = FromUtf8(std::to_string(i));
      ClearRecordBuffer(b, 1);
      SetRecordField(b, u"Smith J" + n + u", Jones K, Lee S", kFieldAuthors);
      SetRecordField(b, u"A study of case " + n, kFieldTitle);
      SetRecordField(b, u"J Biol Chem " + n + u"(3): 45-67.", kFieldSource);
      SetRecordField(b, u"1999", kFieldYear);
      SetRecordField(b, comment, kFieldComment);
      WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 0);
    }
    InitCitationFormat(formats, nullptr, 1);
    formats.CurrentFormat.List.Numbering = 1;
    // In the C++ source, "\\n" is a backslash followed by n, so the slot text holds those two
    // characters and not a newline.
    SetSlotText(formats.CurrentFormat.List.Command, u"A: T. S,Y\\nC\\n");
  }
};

void BM_PrintLayout(benchmark::State& st) {
  // The database is built inside the benchmark function but outside the timed loop, so its setup
  // is repeated on each call the library makes and is never measured.
  PrintDatabase data;
  ScriptedProgress progress;
  RecordingPrintHook printer;
  PrintContext context;
  context.database = &data.db;
  context.record = &data.db.buffers->scratch;
  context.formats = &data.formats;
  context.settingsFile = FromUtf8(data.folder.Native("Qib.ini"));
  context.font.face = u"Bench";
  context.font.pointSize = 12;
  // The dialog hook returns 1 at once and opens no window.
  context.dialog = [](WindowHandle, PrintDialogData&) { return 1; };
  PrintState state;
  for (auto _ : st) {
    // The target is set again before each PrintRecords call, so every iteration starts from the
    // same request.
    state.target = kPrintAll;
    benchmark::DoNotOptimize(PrintRecords(context, state));
    // Clearing the recorded progress calls happens with timing paused, so it is not counted in the
    // layout time.
    st.PauseTiming();
    progress.ClearCalls();
    st.ResumeTiming();
  }
  st.counters["records"] = kPrintRecords;
}
BENCHMARK(BM_PrintLayout)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qib::bench
