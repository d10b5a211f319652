// The file-dialog hook, its scripted stand-in for tests, and the wildcard
// matching of filter patterns (case ignored, "*.*" matching every name).
#include "platform/filedialog.h"

#include <utility>

#include "platform/file.h"

namespace qib {
namespace {

// A function-local static, so the hook exists before any other static uses it; it starts empty,
// which ShowFileDialog treats as cancelling every dialog.
FileDialogHook& Installed() {
  static FileDialogHook hook;
  return hook;
}

}  // namespace

// std::exchange hands back the replaced hook so the caller can reinstall it later, as
// ScriptedFileDialog's destructor does.
FileDialogHook SetFileDialogHook(FileDialogHook hook) { return std::exchange(Installed(), std::move(hook)); }

// The result is filled from the request first, so a hook that leaves a field alone returns the
// request's value, and without a hook the caller still gets those values with 0. Any hook return
// other than 1 counts as cancelled.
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

// The request is recorded before an answer is looked up, so calls() also lists dialogs cancelled
// for lack of answers; the path is set only when accepted is 1.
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

bool MatchFilePattern(std::u16string_view pattern, std::u16string_view name) { return MatchFileName(pattern, name); }

// Splits at each ';', trims spaces and skips empty pieces: "*.txt; *.log;" tries "*.txt" then
// "*.log". The <= bound lets the piece after the last ';' be tried too.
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
