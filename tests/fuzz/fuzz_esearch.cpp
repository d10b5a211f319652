// The esearch reply reader on arbitrary bytes: ExtractBetween never reads outside
// the reply or returns more than its room, and the hit count is never negative.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugins/common/eutils.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  lit::DownloadState state;
  long hits = lit::ReadEsearchReply(reply, state);
  if (hits < 0) std::abort();
  if (state.queryKey.size() >= lit::kQueryKeyRoom || state.webEnv.size() >= lit::kWebEnvRoom) std::abort();
  // Tags taken from the reply itself: the first two bytes' values pick them.
  if (size >= 4) {
    size_t a = data[0] % size, b = data[1] % size;
    std::string_view open = reply.substr(a, 1 + data[2] % 4), close = reply.substr(b, 1 + data[3] % 4);
    std::string out;
    int n = lit::ExtractBetween(out, reply, open, close, 1 + data[2] % 64);
    if (n < -1 || (n >= 0 && static_cast<size_t>(n) != out.size()) || out.size() > 64) std::abort();
    if (n >= 0 && reply.find(out) == std::string_view::npos) std::abort();
  }
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "reply",
                  "<eSearchResult><Count>12345</Count><RetMax>1</RetMax><QueryKey>1</QueryKey>"
                  "<WebEnv>MCID_T</WebEnv></eSearchResult>");
  fuzz::WriteSeed(folder, "reversed", "</Count>7<Count></QueryKey><QueryKey>");
}
