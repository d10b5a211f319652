// The record splitter over an arbitrary batch reply: every record handed out lies
// within the reply, is at most the record limit, the count of records handed out
// matches the batch, and the walk always ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugins/common/eutils.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  lit::DownloadState state;
  state.hits = 1 + data[0];
  state.batchSize = static_cast<int>(state.hits);
  state.left = state.batchSize;
  state.batch.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  while (state.position < state.batch.size() && (state.batch[state.position] == '\n' || state.batch[state.position] == '\r'))
    ++state.position;
  const std::string reply = state.batch;
  long handed = 0;
  for (;;) {
    std::string record;
    int r = lit::TakeBatchRecord(state, record);
    ++handed;
    if (record.size() > lit::kRecordTextLimit) std::abort();
    if (!record.empty() && reply.find(record) == std::string::npos) std::abort();
    if (r == lit::kRecordLast || r == lit::kRecordsDone) break;
    if (handed > state.hits) std::abort();
  }
  if (handed != state.hits) std::abort();
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "three", std::string("\x03") + "\nPMID- 1\nTI  - a\n\nPMID- 2\n\r\n\r\nPMID- 3\nTI  - c");
  fuzz::WriteSeed(folder, "empty", std::string("\x02") + "\n\n\n");
}
