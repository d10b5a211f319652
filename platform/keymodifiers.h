// The key-modifier hook: whether Shift or Ctrl is held down at this moment (the
// asynchronous key state, not the state of a key event). The shell installs the Qt
// query (platform/qt/keymodifiers_qt.h); tests install ScriptedKeyModifiers; with
// neither, no key is held.
#pragma once
#include <functional>

namespace qib {

constexpr int kModifierShift = 0x01;
constexpr int kModifierControl = 0x02;

using KeyModifierHook = std::function<int()>;  // kModifier* bits held
// Installs a hook and returns the one replaced; an empty hook restores the built-in one.
KeyModifierHook SetKeyModifierHook(KeyModifierHook hook);
int HeldKeyModifiers();
bool IsShiftHeld();
bool IsControlHeld();

// Modifiers for tests, installed for their lifetime.
class ScriptedKeyModifiers {
 public:
  explicit ScriptedKeyModifiers(int held = 0);
  ~ScriptedKeyModifiers();
  ScriptedKeyModifiers(const ScriptedKeyModifiers&) = delete;
  ScriptedKeyModifiers& operator=(const ScriptedKeyModifiers&) = delete;
  void Set(int held) { held_ = held; }

 private:
  int held_;
  KeyModifierHook previous_;
};

}  // namespace qib
