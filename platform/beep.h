// The beep hook: the short default beep that tells the user a key or command had
// nothing to do (an end of a list reached, a command without a target). The shell
// installs the Qt beep (platform/qt/beep_qt.h); tests install a ScriptedBeep that
// counts; with neither, beeping is silent.
#pragma once

namespace qib {

class BeepHook {
 public:
  virtual ~BeepHook() = default;
  // Sounds the default beep once.
  virtual void Beep() = 0;
};

// The installed hook (a silent one when none is installed).
BeepHook& Beeper();
// Installs a hook and returns the one replaced (null for the built-in silent
// one); null restores the built-in one. The caller keeps ownership.
BeepHook* SetBeepHook(BeepHook* hook);

// The beep option: on unless switched off; the shell switches it.
bool IsBeepEnabled();
void SetBeepEnabled(bool enabled);

// A default beep through the installed hook when the beep option is on.
void BeepIfEnabled();

// A beep for tests: installs itself for its lifetime and counts the beeps.
class ScriptedBeep : public BeepHook {
 public:
  ScriptedBeep();
  ~ScriptedBeep() override;
  ScriptedBeep(const ScriptedBeep&) = delete;
  ScriptedBeep& operator=(const ScriptedBeep&) = delete;

  void Beep() override { ++count_; }
  int count() const { return count_; }
  void Reset() { count_ = 0; }

 private:
  int count_ = 0;
  BeepHook* previous_ = nullptr;
};

}  // namespace qib
