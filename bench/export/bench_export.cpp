// Export speed on a 30,000-record database: every record as formatted UTF-16
// text and as CSV into a file, and 1,000 selected records sent (measured and
// written) as the "TransferFile" text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_folder.h"
#include "format/citationformat.h"
#include "export/export.h"
#include "format/formatsettings.h"
#include "format/rtfwriter.h"
#include "storage/database.h"
#include "settings/folders.h"
#include "storage/recordstore.h"
#include "platform/clipboard.h"
#include "platform/text.h"

namespace {

using namespace qib;

// kRecords is how many records the shared database holds. kSent is how many of the last records
// form the selection that is sent.
constexpr int kRecords = 30000;
constexpr int kSent = 1000;

// Records where i % 3 == 0 get Japanese authors, title and source. The rest have a quoted word and
// a comma in the title. Every record has a tab in Keywords and a CR LF in Comment. The year is
// 1950 + i % 70, so record 75 gets 1955.
void FillRecord(RecordBuffer& b, int i) {
  ClearRecordBuffer(b, 1);
  std::u16string n = FromUtf8(std::to_string(i));
  if (i % 3 == 0) {
    SetRecordField(b, u"山田太郎" + n + u"、鈴木花子", kFieldAuthors);
    SetRecordField(b, u"日本語の題名 " + n, kFieldTitle);
    SetRecordField(b, u"医学雑誌 " + n + u"(2): 100-10", kFieldSource);
  } else {
    SetRecordField(b, u"Smith J" + n + u", Jones K, Lee " + n, kFieldAuthors);
    SetRecordField(b, u"A study of \"case\" " + n + u", with commas", kFieldTitle);
    SetRecordField(b, u"J Biol Chem " + n + u"(3): 45-67", kFieldSource);
  }
  SetRecordField(b, FromUtf8(std::to_string(1950 + i % 70)), kFieldYear);
  SetRecordField(b, u"kw" + n + u"\tcommon", kFieldKeywords);
  SetRecordField(b, u"A comment line\r\nand a second one for record " + n, kFieldComment);
}

// The prepared database, open for the whole run, and its folder.
struct Prepared {
  bench::BenchFolder folder;
  DatabaseState db;
  FolderState folders;
  FormatState formats;
  RtfWriterState rtf;

  // The records are written through a separate DatabaseState, which is closed before the file is
  // opened again into db through chosenPath. A failed create or write returns early and leaves db
  // unopened. The benchmarks only notice this afterwards, when nothing was written.
  Prepared() {
    std::u16string path = FromUtf8(folder.Native("Bench.qib"));
    {
      DatabaseState writer;
      CreateDatabaseOptions options;
      options.indexFlags = 0;
      if (CreateDatabase(nullptr, writer, path, options) != 1) return;
      RecordBuffer& b = writer.buffers->scratch;
      for (int i = 1; i <= kRecords; ++i) {
        FillRecord(b, i);
        if (WriteRecord(nullptr, writer, b, writer.list.recordTotal + 1, 0) <= 0) return;
      }
      CloseDatabase(nullptr, writer, kCloseNoQuestions);
    }
    db.file.chosenPath = path;
    OpenDatabase(nullptr, db, 0);
    // The settings folder and settings file both lie inside the bench folder, so they are removed
    // along with it.
    folders.settingsFolder = FromUtf8(folder.path());
    folders.settingsFile = FromUtf8(folder.Native("Qib.ini"));
    UseFormatSettingsFile(formats, folders.settingsFile);
    InitCitationFormat(formats, nullptr, 1);
  }
  // The database is closed in the destructor body. The members are destroyed after that, and
  // folder is declared first, so the folder is removed last.
  ~Prepared() {
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }

  // Each call returns a new context that points at the shared members, with the current position
  // set to 1.
  ExportContext Context() {
    ExportContext context;
    context.database = &db;
    context.formats = &formats;
    context.folders = &folders;
    context.rtf = &rtf;
    context.currentPosition = 1;
    return context;
  }
};

Prepared& Database() {
  static Prepared prepared;
  return prepared;
}

void BM_ExportFormattedUtf16_30000(benchmark::State& state) {
  Prepared& p = Database();
  ExportContext context = p.Context();
  ExportState export_;
  ExportSink sink;
  sink.path = FromUtf8(p.folder.Native("formatted.txt"));
  sink.encoding = kTextEncodingUtf16;
  int written = 0;
  for (auto _ : state) {
    // BeginExport is called on every iteration, and kind and target are set after it each time.
    BeginExport(export_, p.formats.CurrentFormat);
    export_.kind = kExportFormatted;
    export_.target = kTargetAll;
    written = WriteRecordsAsText(export_, context, sink, 1, 0, kExportOutputText);
  }
  // Only the count from the last iteration is checked and reported.
  if (written <= 0) state.SkipWithError("nothing written");
  state.counters["chars"] = written;
}
BENCHMARK(BM_ExportFormattedUtf16_30000)->Unit(benchmark::kMillisecond);

void BM_ExportCsv_30000(benchmark::State& state) {
  Prepared& p = Database();
  ExportContext context = p.Context();
  ExportState export_;
  // The layout and the field string, used as given, are set once before the loop and kept for
  // every iteration.
  SetExportLayout(export_, kLayoutCsv | kLayoutFieldNames, u"DATSYKCLGRMNU");
  ExportSink sink;
  sink.path = FromUtf8(p.folder.Native("records.csv"));
  sink.encoding = kTextEncodingAnsi;
  int written = 0;
  for (auto _ : state) {
    export_.kind = kExportUntagged;
    export_.target = kTargetAll;
    written = WriteRecordsAsText(export_, context, sink, 1, 0, kExportOutputCsv);
  }
  if (written <= 0) state.SkipWithError("nothing written");
  state.counters["bytes"] = written;
}
BENCHMARK(BM_ExportCsv_30000)->Unit(benchmark::kMillisecond);

void BM_Send1000Selected(benchmark::State& state) {
  Prepared& p = Database();
  RecordList& list = p.db.list;
  // The selection is built only while none exists, so later calls of this benchmark do not append
  // the same records again. The loop runs r from 30,000 down to 29,001, which is exactly 1,000
  // records. Each call's returned tail is passed to the next one, and both counts are set to
  // kSent.
  if (list.selectedCount == 0) {
    std::vector<int16_t>& chain = list.CurrentChain();
    int tail = 0;
    for (int r = kRecords; r > kRecords - kSent; --r) tail = AppendToChain(chain, tail, r);
    list.selectedCount = kSent;
    list.selections[list.currentSelection].count = kSent;
  }
  ExportContext context = p.Context();
  ExportState export_;
  // The scripted clipboard stays in scope for the whole loop, so every send goes to it.
  ScriptedClipboard clipboard;
  int written = 0;
  for (auto _ : state) written = SendRecords(context, export_, kTargetSelection);
  if (written <= 0) state.SkipWithError("nothing sent");
  state.counters["chars"] = written;
}
BENCHMARK(BM_Send1000Selected)->Unit(benchmark::kMillisecond);

}  // namespace
