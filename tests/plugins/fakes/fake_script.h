// What the fake plug-ins share: their answers come from the file that
// QIB_FAKE_SCRIPT names ("<base>.<key>=<value>" lines, <base> the library's file
// name without extension) and every call is appended to the file that
// QIB_FAKE_LOG names. Each fake library includes this once; the functions live
// in its own anonymous namespace.
#pragma once
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/common/qib_plugin.h"

namespace {

inline std::string BaseName() {
  Dl_info info{};
  dladdr(reinterpret_cast<const void*>(&BaseName), &info);
  std::string path = info.dli_fname ? info.dli_fname : "";
  size_t slash = path.rfind('/');
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  return name.substr(0, name.rfind('.'));
}

inline std::string Script(const std::string& key, const std::string& fallback = "") {
  const char* file = std::getenv("QIB_FAKE_SCRIPT");
  if (file == nullptr) return fallback;
  std::ifstream in(file);
  std::string line, prefix = BaseName() + "." + key + "=";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return fallback;
}

inline int ScriptInt(const std::string& key, int fallback) {
  std::string v = Script(key);
  return v.empty() ? fallback : std::atoi(v.c_str());
}

// The n-th value of a comma-separated list (the last one once it runs out).
inline int Sequence(const std::string& key, int n, int fallback) {
  std::string v = Script(key);
  if (v.empty()) return fallback;
  std::vector<int> values;
  std::stringstream s(v);
  std::string item;
  while (std::getline(s, item, ',')) values.push_back(std::atoi(item.c_str()));
  return values[static_cast<size_t>(n) < values.size() ? static_cast<size_t>(n) : values.size() - 1];
}

inline void Log(const std::string& text) {
  const char* file = std::getenv("QIB_FAKE_LOG");
  if (file == nullptr) return;
  std::ofstream out(file, std::ios::app);
  out << BaseName() << " " << text << "\n";
}

inline std::string Narrow(const QibPluginChar* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
  return out;
}

inline void Widen(QibPluginChar* out, const std::string& text, size_t room) {
  size_t n = 0;
  for (; n + 1 < room && n < text.size(); ++n) out[n] = static_cast<unsigned char>(text[n]);
  out[n] = 0;
}

inline int OptionResult(const std::string& what) {
  Log(what);
  return ScriptInt("option", 0);
}

inline std::string Owner(void* owner) { return owner ? "owner" : "null"; }

// Information: logs the call, writes the scripted description and answers.
inline int32_t Information(QibPluginChar* description, int32_t size, int answer) {
  Log("Information " + std::to_string(size));
  Widen(description, Script("description", "Fake " + BaseName()), QIB_PLUGIN_DESCRIPTION_CHARS);
  return ScriptInt("information", answer);
}

}  // namespace
