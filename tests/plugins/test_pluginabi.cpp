// The plug-in contract: the record layout both sides compile, and the symbols the
// delivered plug-ins export (their entry points and nothing else).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>

#include "import/pluginrecord.h"
#include "plugins/common/qib_plugin.h"

namespace qib {
namespace {

// The numbers fit 13 four-byte capacities from offset 4 to 56, 13 four-byte lengths from 56 to
// 108, padding to 112, and 13 eight-byte text addresses to 216.
TEST(PluginAbi, RecordLayout) {
  EXPECT_EQ(sizeof(PluginRecord), 216u);
  EXPECT_EQ(offsetof(PluginRecord, count), 0u);
  EXPECT_EQ(offsetof(PluginRecord, capacity), 4u);
  EXPECT_EQ(offsetof(PluginRecord, length), 56u);
  EXPECT_EQ(offsetof(PluginRecord, text), 112u);
}

// The field slices lie back to back in two-byte units: slice k starts 2 × (sum of the earlier
// capacities) bytes after slice 0, and the 13 slices add up to 14161 units.
TEST(PluginAbi, SlicesFollowTheCapacities) {
  PluginRecordBlock block;
  const PluginRecord& r = block.record();
  const char* base = static_cast<const char*>(r.text[0]);
  int units = 0;
  for (int k = 0; k < QIB_PLUGIN_FIELD_COUNT; ++k) {
    EXPECT_EQ(static_cast<const char*>(r.text[k]) - base, 2 * units) << k;
    units += r.capacity[k];
  }
  EXPECT_EQ(units, 14161);
  EXPECT_EQ(r.capacity[6], 5000);
  EXPECT_EQ(r.capacity[8], 3);
}

// Runs nm on the library and keeps the last blank-separated word of each output line, which is the
// symbol name. When a line has no blank, rfind gives npos, space + 1 wraps to 0, and the whole
// line is kept. If popen fails, the result is an empty set.
std::set<std::string> DefinedSymbols(const std::string& library) {
  std::set<std::string> names;
  std::string command = "nm -D --defined-only '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[1024];
  while (fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t space = text.rfind(' ');
    names.insert(text.substr(space + 1));
  }
  pclose(pipe);
  return names;
}

TEST(PluginAbi, PluginsExportOnlyTheirEntryPoints) {
  // Exact set equality, so any extra exported symbol fails the test as surely as a missing one.
  EXPECT_EQ(DefinedSymbols(QIB_LITGRAB_SO),
            (std::set<std::string>{QIB_SYM_DOWNLOAD_INFORMATION, QIB_SYM_DOWNLOAD_OPTION, QIB_SYM_DOWNLOAD_FETCH}));
  EXPECT_EQ(DefinedSymbols(QIB_READLITGRAB_SO),
            (std::set<std::string>{QIB_SYM_UTILITY_INFORMATION, QIB_SYM_UTILITY_OPTION_12,
                                   QIB_SYM_UTILITY_SEND_SEPARATOR, QIB_SYM_UTILITY_FUNCTION}));
}

}  // namespace
}  // namespace qib
