// Runs a real word processor in tests: LibreOffice, headless with its own
// profile in the test's folder, turns a document into UTF-8 text.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace qib::testing {

// The path of a program found on PATH, or empty.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string candidate = dir + "/" + name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

// Runs a program with its arguments (no shell); its exit status, or -1.
inline int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Converts `document` (a native path) into UTF-8 text in `outFolder` with the
// profile `profileFolder`; the text without a byte-order mark, or `ok` false.
inline std::string ConvertWithOffice(const std::string& soffice, const std::string& document,
                                     const std::string& outFolder, const std::string& profileFolder, bool& ok) {
  ok = RunProgram({soffice, "-env:UserInstallation=file://" + profileFolder, "--headless", "--convert-to",
                   "txt:Text (encoded):UTF8", "--outdir", outFolder, document}) == 0;
  if (!ok) return {};
  std::string base = document.substr(document.find_last_of('/') + 1);
  base = base.substr(0, base.find_last_of('.'));
  std::ifstream in(outFolder + "/" + base + ".txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string converted = text.str();
  if (converted.rfind("\xEF\xBB\xBF", 0) == 0) converted.erase(0, 3);
  ok = static_cast<bool>(in) || !converted.empty();
  return converted;
}

}  // namespace qib::testing
