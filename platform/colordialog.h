// The colour-dialog hook: every colour the user picks (list colours, selection
// colours, the text colour of the display font) goes through ChooseColor, which
// the shell fills with a Qt colour dialog (platform/qt/colordialog_qt.h) and
// tests fill with scripted answers (ScriptedColorDialog below). Colours cross as
// stored colour values, 0x00BBGGRR.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/messagebox.h"  // WindowHandle

namespace qib {

struct ColorDialogRequest {
  WindowHandle owner = nullptr;
  int32_t initial = 0;                     // 0x00BBGGRR shown at start
  int helpTopic = 0;                       // F1 opens this topic (0: no help)
  std::function<void(int topic)> onHelp;   // opens the help at a topic
};

// A hook shows the dialog and returns 1 with `chosen` set, or 0 when cancelled
// (`chosen` untouched).
using ColorDialogHook = std::function<int(const ColorDialogRequest&, int32_t& chosen)>;

// Installs a hook and returns the one it replaces; an empty hook restores the
// built-in one, which cancels every dialog.
ColorDialogHook SetColorDialogHook(ColorDialogHook hook);
int ChooseColor(const ColorDialogRequest& request, int32_t& chosen);

// Scripted answers for tests: installs itself for its lifetime, answers from a
// queue and records every request. With the queue empty every dialog is cancelled.
class ScriptedColorDialog {
 public:
  ScriptedColorDialog();
  ~ScriptedColorDialog();
  ScriptedColorDialog(const ScriptedColorDialog&) = delete;
  ScriptedColorDialog& operator=(const ScriptedColorDialog&) = delete;

  void Choose(int32_t color) { answers_.push_back({true, color}); }
  void Cancel() { answers_.push_back({false, 0}); }
  const std::vector<ColorDialogRequest>& calls() const { return calls_; }

 private:
  struct Answer {
    bool chosen;
    int32_t color;
  };
  std::deque<Answer> answers_;
  std::vector<ColorDialogRequest> calls_;
  ColorDialogHook previous_;
};

}  // namespace qib
