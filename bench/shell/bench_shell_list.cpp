// The program's list window over a 30,000-record database: from the start-up
// with the database named to the first painted list, and one page painted after
// End. Qt runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "storage/database.h"
#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "storage/recordstore.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "shell/frame.h"
#include "shell/listwindow.h"
#include "shell/startup.h"

namespace qib {
namespace {

// Record count of Big.qib, the database the list window shows.
constexpr int kRecords = 30000;

// qputenv runs on every call, but only the first call constructs the static QApplication, so the
// offscreen setting takes effect before that construction.
QApplication& App() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// One folder with the database, made once for the run.
const QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  // Big.qib is created once. Each record is saved through SaveRecordIfChanged against an all-empty
  // buffer, which makes it a new record. Every record has the year 2001 and numbered author, title
  // and source.
  static bool made = [] {
    DatabaseState db;
    CreateDatabaseOptions options;
    const std::u16string path = dir.path().toStdU16String() + u"/Big.qib";
    if (CreateDatabase(nullptr, db, path, options) != 1) return false;
    RecordBuffer empty;
    ClearRecordBuffer(empty, 1);
    for (int i = 1; i <= kRecords; ++i) {
      RecordBuffer& b = db.buffers->edit;
      ClearRecordBuffer(b, 1);
      const std::u16string n = FromUtf8(std::to_string(i));
      SetRecordField(b, u"Author" + n + u" A, Second B", kFieldAuthors);
      SetRecordField(b, u"A title of record " + n, kFieldTitle);
      SetRecordField(b, u"2001", kFieldYear);
      SetRecordField(b, u"J Test 12:" + n, kFieldSource);
      SaveRecordIfChanged(nullptr, db, b, empty, 0, true, 0);
    }
    CloseDatabase(nullptr, db, kCloseNoQuestions);
    return true;
  }();
  (void)made;
  return dir;
}

// Names Big.qib as the only start-up argument. isFolder answers true for every path, so any folder
// check in start-up passes.
StartupOptions Options() {
  StartupOptions options;
  const std::u16string folder = Folder().path().toStdU16String();
  options.arguments = {folder + u"/Big.qib"};
  options.workingFolder = folder;
  options.environment.programPath = folder + u"/Qib";
  options.environment.isFolder = [](std::u16string_view) { return true; };
  return options;
}

// Start-up to the first painted list.
void BM_OpenToFirstPaint(benchmark::State& st) {
  App();
  const StartupOptions options = Options();
  ScriptedMessageBox box;
  for (auto _ : st) {
    ShellState state;
    std::unique_ptr<QibFrame> frame;
    // Every iteration runs the whole start-up, then processes events until the list window exists.
    // It forces a synchronous repaint so the first paint falls inside the timing, and it tears the
    // frame down with the clock paused.
    if (StartQib(state, options, frame) != 0) {
      st.SkipWithError("start-up failed");
      break;
    }
    while (frame->list() == nullptr) QCoreApplication::processEvents();
    frame->list()->viewport()->repaint();
    benchmark::DoNotOptimize(state.db.list.listLength);
    st.PauseTiming();
    frame.reset();
    st.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond);

// End, then one page painted.
void BM_PageAfterEnd(benchmark::State& st) {
  App();
  ScriptedMessageBox box;
  ShellState state;
  std::unique_ptr<QibFrame> frame;
  // The shell is started once. Only the scrolling and painting are timed.
  StartQib(state, Options(), frame);
  while (frame->list() == nullptr) QCoreApplication::processEvents();
  QibList* list = frame->list();
  for (auto _ : st) {
    // Scrolling to the top first makes every iteration travel from the start to the end, instead
    // of scrolling from the end to itself after the first round.
    list->VerticalScroll(ScrollCode::kTop);
    list->VerticalScroll(ScrollCode::kBottom);
    list->viewport()->repaint();
  }
  st.counters["rows"] = state.db.list.listLength;
}
BENCHMARK(BM_PageAfterEnd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qib
