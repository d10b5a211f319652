// Databases served in process for the tests of the service between instances:
// a fixture database, its own DdeServer and a small search memory standing in
// for the find dialogs' one.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "retrieval/ddeservice.h"
#include "retrieval/search.h"
#include "storage/recordstore.h"
#include "tests/platform/ipc_test_env.h"
#include "tests/retrieval/fixture_db.h"

namespace qib::fixture {

// The search memory of one served database: slots hold the committed descriptions.
struct SearchMemory {
  SearchRequest request;
  SearchRequest saved;
  SearchFieldChoice choice;
  std::vector<std::u16string> descriptions = std::vector<std::u16string>(17);
  SearchMemoryAccess access;

  SearchMemory() {
    access.request = &request;
    access.saved = &saved;
    access.choice = &choice;
    access.makeRoom = [] {};
    access.recordResult = [this](int n, int) {
      std::u16string d;
      if (request.narrowing) d = u"* ";
      if (request.target == kSearchTargetAllFields) d += u"All:" + std::u16string(request.display);
      else d += request.text;
      descriptions[static_cast<std::size_t>(n)] = d.substr(0, 59);
    };
    access.newestDescription = [this] { return descriptions[static_cast<std::size_t>(request.count)]; };
  }
  SearchMemory(const SearchMemory&) = delete;
};

// Puts every record's keys into the index (the fixture writes records only).
inline void IndexAll(Database& db) {
  DatabaseState& state = db.state();
  for (int n = 1; n <= state.list.recordTotal; ++n) {
    if (ReadRecord(state, db.buffer(), n) != 0) continue;
    db.buffer().changed = (1 << kFieldCount) - 1;  // every field counts as new
    UpdateRecordIndexes(state, db.buffer(), nullptr, n, 0, true);
  }
}

// A database with a service of its own.
class Served {
 public:
  Served(const std::vector<Record>& records, const std::string& name) : db(records, name) {
    IndexAll(db);
    server.SetContext(&db.state());
    server.searchMemory() = memory.access;
    started = server.Start() == 0;
  }
  Database db;
  SearchMemory memory;
  DdeServer server;
  bool started = false;
};

// The records of A.qib: two that another database holds too, one of its own, and
// one without Source and Authors (no duplicate-check key).
inline std::vector<Record> RecordsA() {
  return {
      {.authors = u"Smith J.", .title = u"Gene regulation in yeast", .source = u"Nature 401: 123-5", .year = u"1999"},
      {.authors = u"Doe K.", .title = u"Cell cycle control", .source = u"Cell 12: 45-50", .year = u"2001"},
      {.authors = u"Brown A.", .title = u"A unique record", .source = u"Science 300: 1-9", .year = u"2003"},
      {.title = u"Notes without a source", .year = u"2004"},
  };
}

// The records of B.qib: the two shared with A, and one more.
inline std::vector<Record> RecordsB() {
  return {
      {.authors = u"Smith J.", .title = u"Gene regulation in yeast", .source = u"Nature 401: 123-125", .year = u"1999"},
      {.authors = u"Doe K.", .title = u"Cell cycle control", .source = u"Cell 12: 45-50", .year = u"2001"},
      {.authors = u"Green P.", .title = u"Only in B", .source = u"Lancet 5: 6-7", .year = u"2010"},
  };
}

}  // namespace qib::fixture
