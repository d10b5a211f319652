// The colour-dialog hook's registry, the built-in (cancelling) dialog and the
// scripted one.
#include "platform/colordialog.h"

#include <utility>

namespace qib {
namespace {

// A function-local static, so the hook exists from first use; while it is empty, ChooseColor
// cancels.
ColorDialogHook& Installed() {
  static ColorDialogHook hook;
  return hook;
}

}  // namespace

ColorDialogHook SetColorDialogHook(ColorDialogHook hook) {
  // The replaced hook is moved out before assignment so the caller can reinstate it later.
  ColorDialogHook previous = std::move(Installed());
  Installed() = std::move(hook);
  return previous;
}

int ChooseColor(const ColorDialogRequest& request, int32_t& chosen) {
  return Installed() ? Installed()(request, chosen) : 0;
}

ScriptedColorDialog::ScriptedColorDialog() {
  // Each request is recorded before answering; an empty queue or a queued Cancel returns 0 and
  // leaves chosen untouched.
  previous_ = SetColorDialogHook([this](const ColorDialogRequest& request, int32_t& chosen) {
    calls_.push_back(request);
    if (answers_.empty()) return 0;
    const Answer answer = answers_.front();
    answers_.pop_front();
    if (!answer.chosen) return 0;
    chosen = answer.color;
    return 1;
  });
}

// Reinstates the hook this one replaced, so nested scripted dialogs must end in reverse order of
// creation.
ScriptedColorDialog::~ScriptedColorDialog() { SetColorDialogHook(std::move(previous_)); }

}  // namespace qib
