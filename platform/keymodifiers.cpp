// The key-modifier hook's registry, the built-in "nothing held" and the scripted one.
#include "platform/keymodifiers.h"

#include <utility>

namespace qib {
namespace {

// A function-local static, so the registry exists on first use; it stays empty until a hook is
// installed, and then HeldKeyModifiers answers 0.
KeyModifierHook& Installed() {
  static KeyModifierHook hook;
  return hook;
}

}  // namespace

KeyModifierHook SetKeyModifierHook(KeyModifierHook hook) {
  // The replaced hook is moved out before the new one is stored, so the caller gets it back intact
  // to reinstall later.
  KeyModifierHook previous = std::move(Installed());
  Installed() = std::move(hook);
  return previous;
}

int HeldKeyModifiers() { return Installed() ? Installed()() : 0; }
bool IsShiftHeld() { return (HeldKeyModifiers() & kModifierShift) != 0; }
bool IsControlHeld() { return (HeldKeyModifiers() & kModifierControl) != 0; }

ScriptedKeyModifiers::ScriptedKeyModifiers(int held) : held_(held) {
  // The lambda captures this, and the destructor puts back the hook it replaced, so nested
  // instances must end in reverse order of creation.
  previous_ = SetKeyModifierHook([this] { return held_; });
}

ScriptedKeyModifiers::~ScriptedKeyModifiers() { SetKeyModifierHook(std::move(previous_)); }

}  // namespace qib
