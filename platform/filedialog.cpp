// The file-dialog hook, its scripted stand-in for tests, and the wildcard
// matching of filter patterns (case ignored, "*.*" matching every name).
#include "platform/filedialog.h"

#include <utility>

namespace qib {
namespace {

FileDialogHook& Installed() {
  static FileDialogHook hook;
  return hook;
}

char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Iterative wildcard match with one back-tracking point per '*'.
bool Wildcard(std::u16string_view p, std::u16string_view s) {
  size_t pi = 0, si = 0, star = std::u16string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == u'?' || (p[pi] != u'*' && Fold(p[pi]) == Fold(s[si])))) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == u'*') {
      star = pi++;
      mark = si;
    } else if (star != std::u16string_view::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

}  // namespace

FileDialogHook SetFileDialogHook(FileDialogHook hook) { return std::exchange(Installed(), std::move(hook)); }

int ShowFileDialog(const FileDialogRequest& request, FileDialogResult& result) {
  result = FileDialogResult{};
  result.filterIndex = request.filterIndex;
  result.encodingIndex = request.encodingChoices.empty() ? -1 : request.encodingIndex;
  result.checkBoxChecked = request.checkBoxChecked;
  if (!Installed()) return 0;
  return Installed()(request, result) == 1 ? 1 : 0;
}

ScriptedFileDialog::ScriptedFileDialog() {
  previous_ = SetFileDialogHook([this](const FileDialogRequest& r, FileDialogResult& out) { return Show(r, out); });
}

ScriptedFileDialog::~ScriptedFileDialog() { SetFileDialogHook(std::move(previous_)); }

int ScriptedFileDialog::Show(const FileDialogRequest& request, FileDialogResult& result) {
  calls_.push_back(request);
  if (answers_.empty()) return 0;
  Answer a = std::move(answers_.front());
  answers_.pop_front();
  if (a.filterIndex >= 0) result.filterIndex = a.filterIndex;
  if (a.encodingIndex >= 0 && !request.encodingChoices.empty()) result.encodingIndex = a.encodingIndex;
  if (a.checkBoxChecked >= 0) result.checkBoxChecked = a.checkBoxChecked != 0;
  if (a.accepted != 1) return 0;
  result.path = std::move(a.path);
  return 1;
}

bool MatchFilePattern(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*" || pattern == u"*") return true;
  return Wildcard(pattern, name);
}

bool MatchFileFilter(std::u16string_view patterns, std::u16string_view name) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(u';', start);
    if (end == std::u16string_view::npos) end = patterns.size();
    std::u16string_view one = patterns.substr(start, end - start);
    while (!one.empty() && one.front() == u' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == u' ') one.remove_suffix(1);
    if (!one.empty() && MatchFilePattern(one, name)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace qib
