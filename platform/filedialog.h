// The file-dialog hook: every open and save dialog the engines show goes through
// ShowFileDialog, which the shell fills with a Qt dialog (platform/qt/filedialog_qt.h)
// and tests fill with scripted answers (ScriptedFileDialog below).
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/messagebox.h"  // WindowHandle

namespace qib {

enum class FileDialogKind { kOpen, kSave };

// One entry of the type list: the name shown and its patterns, separated by ';'
// ("*.txt", "*.*" for every file, "*" for every name).
struct FileDialogFilter {
  std::u16string name;
  std::u16string pattern;
};

struct FileDialogRequest {
  WindowHandle owner = nullptr;
  FileDialogKind kind = FileDialogKind::kOpen;
  std::u16string templateName;  // the dialog's object name (QibOpenFileName, ...)
  std::u16string title;
  std::vector<FileDialogFilter> filters;
  int filterIndex = 1;             // 1-based entry chosen at start
  std::u16string initialFolder;
  std::u16string initialName;
  std::u16string defaultExtension; // added to a typed name without one (no period)
  bool fileMustExist = false;      // open: the chosen file must exist
  bool promptCreate = false;       // ask before a file that does not exist is created
  bool promptOverwrite = false;    // ask before an existing file is replaced
  // The path the program makes of a chosen one (a database's title gets its
  // first letter upper-cased); the create and overwrite prompts check and name
  // that path. Empty: the chosen path itself.
  std::function<std::u16string(std::u16string_view chosen)> checkedPath;
  int helpContextId = 0;           // the help topic of the Help button (0: no button)
  std::function<void(int topic)> onHelp;  // opens the help at a topic

  // The encoding box (combo box 252) with its label; empty choices: no box.
  std::u16string encodingLabel;
  std::vector<std::u16string> encodingChoices;
  int encodingIndex = 0;           // entry shown at start
  bool encodingEnabled = true;

  // A check box under the file list (check box 119 of the open dialog).
  int checkBoxId = 0;              // 0: no check box
  std::u16string checkBoxText;
  bool checkBoxChecked = false;
};

struct FileDialogResult {
  std::u16string path;       // full path chosen
  int filterIndex = 0;       // 1-based entry in force when accepted
  int encodingIndex = -1;    // entry of the encoding box when accepted (-1 without a box)
  bool checkBoxChecked = false;  // state of the check box when the dialog closed
};

// A hook shows the dialog and returns 1 when a file was chosen, 0 when cancelled.
// The result is filled in both cases (the check box state counts after Cancel too).
using FileDialogHook = std::function<int(const FileDialogRequest&, FileDialogResult&)>;

// Installs a hook and returns the one it replaces; an empty hook restores the
// built-in one, which cancels every dialog.
FileDialogHook SetFileDialogHook(FileDialogHook hook);
int ShowFileDialog(const FileDialogRequest& request, FileDialogResult& result);

// Scripted answers for tests: installs itself for its lifetime, answers from a
// queue and records every request. With the queue empty every dialog is cancelled.
class ScriptedFileDialog {
 public:
  struct Answer {
    int accepted = 1;              // 1 chosen, 0 cancelled
    std::u16string path;           // full path chosen
    int filterIndex = -1;          // -1: the request's own
    int encodingIndex = -1;        // -1: the request's own
    int checkBoxChecked = -1;      // -1: the request's own, else 0 or 1
  };

  ScriptedFileDialog();
  ~ScriptedFileDialog();
  ScriptedFileDialog(const ScriptedFileDialog&) = delete;
  ScriptedFileDialog& operator=(const ScriptedFileDialog&) = delete;

  void Push(Answer answer) { answers_.push_back(std::move(answer)); }
  void Choose(std::u16string path) { Push(Answer{1, std::move(path)}); }
  void Cancel() { Push(Answer{0, {}}); }
  const std::vector<FileDialogRequest>& calls() const { return calls_; }

 private:
  int Show(const FileDialogRequest& request, FileDialogResult& result);

  std::deque<Answer> answers_;
  std::vector<FileDialogRequest> calls_;
  FileDialogHook previous_;
};

// Whether a file name matches one pattern of a filter, ignoring case: '*' any
// run, '?' any one unit; "*.*" and "*" match every name.
bool MatchFilePattern(std::u16string_view pattern, std::u16string_view name);
// Whether a name matches any of the ';'-separated patterns.
bool MatchFileFilter(std::u16string_view patterns, std::u16string_view name);

}  // namespace qib
