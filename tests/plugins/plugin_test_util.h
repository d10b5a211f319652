// Helpers of the plug-in host tests: a program folder with family folders, fake
// plug-ins copied into them, their script and call log, and a scripted chooser.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "import/plugininterface.h"
#include "platform/text.h"
#include "tests/platform/temp_folder.h"

namespace qib::test {

class PluginFolder {
 public:
  PluginFolder() {
    script_ = folder_.native() + "/script.txt";
    log_ = folder_.native() + "/calls.log";
    // Truncates any script left from an earlier folder; the variables are process-wide and are
    // overwritten, so the fakes read this folder's files.
    std::ofstream(script_).close();
    ::setenv("QIB_FAKE_SCRIPT", script_.c_str(), 1);
    ::setenv("QIB_FAKE_LOG", log_.c_str(), 1);
    env_.programFolder = folder_.Path("program");
    env_.settingsFile = folder_.Path("program/Qib.ini");
    std::filesystem::create_directories(folder_.native() + "/program");
  }
  // The variables are unset rather than restored, so any value they had before the folder is gone.
  ~PluginFolder() {
    ::unsetenv("QIB_FAKE_SCRIPT");
    ::unsetenv("QIB_FAKE_LOG");
  }

  const PluginEnvironment& env() const { return env_; }
  std::string ProgramPath(const std::string& name = "") const {
    return folder_.native() + "/program" + (name.empty() ? "" : "/" + name);
  }
  // Copies a built library (a fake's name, or a full path) as <folder>/<name>.so.
  std::string Install(const std::string& library, const std::string& folder, const std::string& name) {
    // A plain name is read as a fake built in QIB_FAKE_DIR. Since the fakes take their script
    // prefix from the loaded file's name, Install("fake_read", "Read", "Alpha") gives
    // program/Read/Alpha.so, read by lines "Alpha.<key>=...".
    std::string from = library.find('/') == std::string::npos ? std::string(QIB_FAKE_DIR) + "/" + library + ".so" : library;
    std::filesystem::create_directories(ProgramPath(folder));
    std::string to = ProgramPath(folder + "/" + name + ".so");
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    ::chmod(to.c_str(), 0755);
    return to;
  }
  // Appends one line; the fakes take the first line whose prefix matches, so a value is changed by
  // calling ClearScript and writing the script again.
  void Script(const std::string& line) { std::ofstream(script_, std::ios::app) << line << "\n"; }
  void ClearScript() { std::ofstream(script_).close(); }
  std::vector<std::string> Log() const {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Log lines that start with the prefix.
  std::vector<std::string> LogOf(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& line : Log())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  void ClearLog() { std::ofstream(log_).close(); }
  std::string Settings() const {
    std::ifstream in(folder_.native() + "/program/Qib.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    // A leading 0xFF byte is taken as the mark of little-endian UTF-16: the two mark bytes are
    // skipped, each pair is joined low byte first, and an odd last byte is dropped.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF) {
      std::u16string text;
      for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
      return ToUtf8(text);
    }
    return bytes;
  }

 private:
  TempFolder folder_;
  std::string script_, log_;
  PluginEnvironment env_;
};

// Answers the chooser from a queue (nothing chosen once it is empty) and keeps
// every request.
class ScriptedChooser {
 public:
  ScriptedChooser() {
    // Each request is recorded with its initial selection and its entries' base names before the
    // next queued answer is taken; an empty queue gives a default answer.
    previous_ = SetPluginChooserHook([this](WindowHandle owner, const PluginChooserRequest& request) {
      requests.push_back(request);
      initialSelections.push_back(request.initialSelection);
      std::vector<std::u16string> names;
      for (const auto& e : *request.entries) names.push_back(e.baseName);
      listed.push_back(names);
      if (answers.empty()) return PluginChooserAnswer{};
      PluginChooserAnswer a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  // Puts back the hook that was in place before, so choosers can be nested in a test.
  ~ScriptedChooser() { SetPluginChooserHook(previous_); }
  std::deque<PluginChooserAnswer> answers;
  std::vector<PluginChooserRequest> requests;
  std::vector<int> initialSelections;
  std::vector<std::vector<std::u16string>> listed;

 private:
  PluginChooserHook previous_;
};

}  // namespace qib::test
