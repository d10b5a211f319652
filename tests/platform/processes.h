// What the test process has started, read from /proc: its children (running or
// ended and not reaped), and every process started with a given environment entry,
// so a test can show it leaves nothing behind.
#pragma once
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace qib::testing {

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = '?';  // 'Z' for one that has ended and was not reaped
};

// Every process on the system as /proc shows it now (those that vanish while read are skipped).
inline std::vector<ProcessEntry> AllProcesses() {
  std::vector<ProcessEntry> all;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return all;
  while (const dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 > stat.size()) continue;
    ProcessEntry entry;
    entry.pid = static_cast<pid_t>(pid);
    entry.state = stat[close + 2];
    entry.parent = static_cast<pid_t>(std::strtol(stat.c_str() + close + 4, nullptr, 10));
    all.push_back(entry);
  }
  ::closedir(proc);
  return all;
}

// The children of this process, zombies included.
inline std::vector<ProcessEntry> ChildProcesses() {
  std::vector<ProcessEntry> children;
  for (const ProcessEntry& p : AllProcesses())
    if (p.parent == ::getpid()) children.push_back(p);
  return children;
}

// The children of this process that have ended and were not reaped.
inline std::vector<pid_t> ZombieChildren() {
  std::vector<pid_t> zombies;
  for (const ProcessEntry& p : ChildProcesses())
    if (p.state == 'Z') zombies.push_back(p.pid);
  return zombies;
}

// Live processes other than this one whose environment holds `entry` ("NAME=value")
// exactly; a zombie has no environment left and is not listed.
inline std::vector<ProcessEntry> ProcessesWithEnvironment(const std::string& entry) {
  std::vector<ProcessEntry> found;
  for (const ProcessEntry& p : AllProcesses()) {
    if (p.pid == ::getpid()) continue;
    std::ifstream in("/proc/" + std::to_string(p.pid) + "/environ", std::ios::binary);
    for (std::string item; std::getline(in, item, '\0');) {
      if (item == entry) {
        found.push_back(p);
        break;
      }
    }
  }
  return found;
}

}  // namespace qib::testing
