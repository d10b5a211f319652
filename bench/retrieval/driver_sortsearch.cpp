// The small program that bench_wholeprocess starts for each measured run: a sort
// or a search of a database as one whole process (exec to exit), and the making
// of that database with the same data as text files for sort(1) and grep.
//   driver_sortsearch make <folder> <records> <seed>
//       <folder>/Fix.qib (and its overflow and index files) with generated records,
//       and <folder>/keys.txt: Year, Author(s) and Author(s) of each record, one
//       record a line, tab-separated, in UTF-8
//   driver_sortsearch sort <main file>
//       opens it read-only, sorts the list by Year, All Authors(Alphabet.), Author(s)
//   driver_sortsearch search <main file> <expression>
//       opens it read-only and runs the expression search; prints the hits
// Exit status 0 on success.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "retrieval/search.h"
#include "retrieval/sort.h"
#include "storage/recordstore.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

int Make(const std::string& folder, int records, unsigned seed) {
  ScriptedMessageBox boxes;
  const std::vector<fixture::Record> generated = fixture::GenerateRecords(records, seed);
  fixture::Database db(generated);
  if (!db.ok()) return 2;
  CloseDatabase(nullptr, db.state(), kCloseNoQuestions);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const auto& entry : std::filesystem::directory_iterator(db.folder(), ec)) {
    std::filesystem::copy_file(entry.path(), std::filesystem::path(folder) / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return 3;
  }
  std::ofstream keys(std::filesystem::path(folder) / "keys.txt", std::ios::binary);
  for (const fixture::Record& record : generated) {
    keys << ToUtf8(record.year) << '\t' << ToUtf8(record.authors) << '\t' << ToUtf8(record.authors) << '\n';
  }
  return keys.good() ? 0 : 4;
}

int Open(const char* path, DatabaseState& state) {
  state.file.chosenPath = FromUtf8(path);
  return OpenDatabase(nullptr, state, kBlockModeReadOnly) == kOpenDatabase ? 0 : 5;
}

int Sort(const char* path) {
  auto state = std::make_unique<DatabaseState>();
  if (Open(path, *state) != 0) return 5;
  const int length = state->list.listLength;
  std::vector<int32_t> ids(static_cast<size_t>(length) + 1, 0);
  for (int i = 1; i <= length; ++i) ids[i] = state->list.order[i];
  SortKeyTable table;
  SortState sort;
  sort.keyRows[0] = 6;
  sort.keyRows[1] = 1;
  sort.keyRows[2] = 4;
  auto scratch = std::make_unique<RecordBuffer>();
  const int result = SortRecordList(nullptr, *state, *scratch, ids, SortRange(1, length), sort, table, {});
  CloseDatabase(nullptr, *state, kCloseNoQuestions);
  return result == 0 ? 0 : 6;
}

int Search(const char* path, const char* expression) {
  auto state = std::make_unique<DatabaseState>();
  if (Open(path, *state) != 0) return 5;
  SearchRequest request;
  const std::u16string text = FromUtf8(expression);
  text.copy(request.text, std::min<size_t>(text.size(), kSearchTextCapacity - 1));
  auto buffer = std::make_unique<RecordBuffer>();
  const int hits = RunExpressionSearch(nullptr, *state, *buffer, request, SearchFieldChoice{}, nullptr);
  CloseDatabase(nullptr, *state, kCloseNoQuestions);
  if (hits < 0) return 6;
  std::printf("%d\n", hits);
  return 0;
}

}  // namespace
}  // namespace qib

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 5) return qib::Make(argv[2], std::atoi(argv[3]), std::strtoul(argv[4], nullptr, 10));
  if (mode == "sort" && argc == 3) return qib::Sort(argv[2]);
  if (mode == "search" && argc == 4) return qib::Search(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s make <folder> <records> <seed> | sort <file> | search <file> <expression>\n",
               argv[0]);
  return 1;
}
