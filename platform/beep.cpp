// The beep hook's registry, the beep option, the built-in silent beep and the
// counting beep of the tests.
#include "platform/beep.h"

namespace qib {
namespace {

class SilentBeep : public BeepHook {
 public:
  void Beep() override {}
};

SilentBeep& BuiltIn() {
  static SilentBeep beep;
  return beep;
}

BeepHook* installed = nullptr;
bool beepEnabled = true;

}  // namespace

BeepHook& Beeper() { return installed != nullptr ? *installed : BuiltIn(); }

BeepHook* SetBeepHook(BeepHook* hook) {
  BeepHook* previous = installed;
  installed = hook;
  return previous;
}

bool IsBeepEnabled() { return beepEnabled; }

void SetBeepEnabled(bool enabled) { beepEnabled = enabled; }

void BeepIfEnabled() {
  if (beepEnabled) Beeper().Beep();
}

ScriptedBeep::ScriptedBeep() : previous_(SetBeepHook(this)) {}

ScriptedBeep::~ScriptedBeep() { SetBeepHook(previous_); }

}  // namespace qib
