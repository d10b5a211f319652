// The run command's build: everything the program loads at run time is built with
// it, so the plug-ins stand in their family folders beside the program, where the
// hosts find and list them.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "import/pluginconst.h"
#include "import/plugininterface.h"
#include "platform/text.h"
#include "tests/platform/temp_folder.h"

namespace qib {
namespace {

// The targets that scripts/run builds: the words of its run_targets=( ... ) line.
std::vector<std::string> RunTargets() {
  // Opened from the source folder; when scripts/run is missing, getline fails at once and the
  // empty list makes the test's assertion fail.
  std::ifstream in(std::string(QIB_SOURCE_DIR) + "/scripts/run");
  std::vector<std::string> targets;
  bool used = false;
  for (std::string line; std::getline(in, line);) {
    // rfind at position 0 only matches when the line starts with "run_targets=(".
    if (line.rfind("run_targets=(", 0) == 0) {
      // 13 is the length of "run_targets=(", so the words are taken up to the first ')', e.g.
      // "run_targets=(qib plugins)" gives qib and plugins; with no ')' the rest of the line is
      // read.
      std::istringstream words(line.substr(13, line.find(')') - 13));
      for (std::string w; words >> w;) targets.push_back(w);
    }
    if (line.find("--target \"${run_targets[@]}\"") != std::string::npos) used = true;
  }
  // Named targets count only when the script also passes them to --target, so a list that is never
  // built comes back empty.
  if (!used) targets.clear();
  return targets;
}

// The files a target builds, relative to the build folder, as ninja knows them.
std::set<std::string> TargetFiles(const std::string& target) {
  // Asks ninja's query tool about the target in the build folder; it lists the target's inputs
  // under an "input:" line and its dependents under "outputs:".
  std::string command = std::string("\"") + QIB_MAKE_PROGRAM + "\" -C \"" + QIB_BINARY_DIR + "\" -t query " + target;
  std::set<std::string> files;
  FILE* pipe = ::popen(command.c_str(), "r");
  // A command that cannot start yields no files, which fails the caller's checks rather than
  // crashing.
  if (pipe == nullptr) return files;
  char buffer[4096];
  bool inputs = false;
  while (::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Only the indented lines between "input:" and "outputs:" are collected, since these are the
    // files the target needs built.
    if (line.find("input:") != std::string::npos) { inputs = true; continue; }
    if (line.find("outputs:") != std::string::npos) { inputs = false; continue; }
    if (inputs) {
      // Leading spaces are stripped so the names match ninja's build-folder-relative paths; blank
      // lines are skipped.
      size_t start = line.find_first_not_of(' ');
      if (start != std::string::npos) files.insert(line.substr(start));
    }
  }
  ::pclose(pipe);
  return files;
}

std::string Relative(const std::string& path) {
  // Forward slashes and a build-folder base make these paths comparable with the names ninja
  // prints.
  return std::filesystem::relative(path, QIB_BINARY_DIR).generic_string();
}

TEST(RunBuild, RunBuildLeavesBothPluginsWhereTheHostLooks) {
  if (!std::filesystem::exists(std::string(QIB_BINARY_DIR) + "/build.ninja"))
    GTEST_SKIP() << "the build folder was not made by ninja";
  const std::vector<std::string> targets = RunTargets();
  ASSERT_FALSE(targets.empty()) << "scripts/run names no run_targets or does not build them";
  std::set<std::string> built;
  // The union over all run targets is what one run of the script builds.
  for (const auto& t : targets) {
    std::set<std::string> files = TargetFiles(t);
    built.insert(files.begin(), files.end());
  }
  const std::string program = Relative(QIB_PROGRAM);
  ASSERT_TRUE(built.count(program)) << program;
  const std::string folder = std::filesystem::path(program).parent_path().generic_string();
  // The plug-in is expected in its family's folder beside the program, e.g. folder "bin" gives
  // "bin/<family folder>/Litgrab" plus the plug-in extension.
  const std::string download = folder + "/" + ToUtf8(FamilyInfo(PluginFamily::kDownload).folder) + "/Litgrab" +
                               ToUtf8(kPluginExtension);
  const std::string utility = folder + "/" + ToUtf8(FamilyInfo(PluginFamily::kUtility).folder) + "/ReadLitgrab" +
                              ToUtf8(kPluginExtension);
  EXPECT_TRUE(built.count(download)) << download;
  EXPECT_TRUE(built.count(utility)) << utility;
  // The library paths the tests were given must be the same files the run build produces.
  EXPECT_EQ(Relative(QIB_LITGRAB_SO), download);
  EXPECT_EQ(Relative(QIB_READLITGRAB_SO), utility);
}

TEST(RunBuild, HostsListTheBuiltPluginsBesideTheProgram) {
  TempFolder temp;
  PluginEnvironment env;
  // Pointing the program folder at the built program makes the hosts search the real build layout.
  env.programFolder = FromUtf8(std::filesystem::path(QIB_PROGRAM).parent_path().string());
  // A settings file in a fresh temporary folder keeps each run independent.
  env.settingsFile = temp.Path("Qib.ini");
  for (auto [family, name] : {std::pair{PluginFamily::kDownload, u"Litgrab"}, {PluginFamily::kUtility, u"ReadLitgrab"}}) {
    std::vector<PluginListEntry> entries;
    EnumeratePlugins(env, family, nullptr, entries, false);
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const PluginListEntry& e) { return e.baseName == name; }))
        << ToUtf8(name);
  }
}

}  // namespace
}  // namespace qib
