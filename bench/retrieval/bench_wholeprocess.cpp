// The three-key sort and the three-term search of 30,000 records as whole
// processes (exec to exit of driver_sortsearch), beside sort(1) on the same three
// keys as text and grep -c over the same main file: each iteration starts the
// program and waits for it to end, so the time holds loading, the collation
// table, opening, reading and closing as well as the work itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/bench_folder.h"

extern char** environ;

namespace {

constexpr const char* kRecords = "30000";
constexpr const char* kSeed = "11";
constexpr const char* kExpression = "A:kamo * Y>=1990 + T:'sune'";

// Runs argv[0] (a path, or a name looked up on PATH) with its output to
// /dev/null and waits for it; true when it exited with status `expected`.
bool Run(const std::vector<std::string>& args, int expected = 0) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == expected;
}

// The database and its key text, made once per program run by the driver itself.
const qib::bench::BenchFolder* Data() {
  static qib::bench::BenchFolder folder;
  static const bool made = folder.ok() && Run({QIB_BENCH_DRIVER, "make", folder.path(), kRecords, kSeed});
  return made ? &folder : nullptr;
}

void RunEach(benchmark::State& state, const std::vector<std::string>& args, int expected = 0) {
  if (Data() == nullptr) {
    state.SkipWithError("fixture database not made");
    return;
  }
  for (auto _ : state) {
    if (!Run(args, expected)) {
      state.SkipWithError((args[0] + " failed").c_str());
      break;
    }
  }
}

void BM_SortProcess(benchmark::State& state) {
  RunEach(state, {QIB_BENCH_DRIVER, "sort", Data() ? Data()->Native("Fix.qib") : ""});
}

// sort(1) on the same three keys, one record a line, in the environment's locale.
void BM_SortCommand(benchmark::State& state) {
  RunEach(state, {"sort", "-t", "\t", "-k1,1", "-k2,2", "-k3,3", "-o", "/dev/null",
                  Data() ? Data()->Native("keys.txt") : ""});
}

void BM_SearchProcess(benchmark::State& state) {
  RunEach(state, {QIB_BENCH_DRIVER, "search", Data() ? Data()->Native("Fix.qib") : "", kExpression});
}

// grep -c over the main file the search reads: the cost of reading it once. Its
// texts are UTF-16, so the pattern is never met (exit status 1).
void BM_GrepCountCommand(benchmark::State& state) {
  RunEach(state, {"grep", "-c", "kamo", Data() ? Data()->Native("Fix.qib") : ""}, 1);
}

BENCHMARK(BM_SortProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9);
BENCHMARK(BM_SortCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9);
BENCHMARK(BM_SearchProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9);
BENCHMARK(BM_GrepCountCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9);

}  // namespace
