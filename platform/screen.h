// The screen hook: the size of the screen windows are placed on. The shell
// installs the Qt screen (platform/qt/screen_qt.h); tests install a ScriptedScreen
// with the size they need; with neither, the screen is 1024 x 768.
#pragma once
#include <functional>

namespace qib {

struct ScreenSize {
  int width = 1024;
  int height = 768;
};

using ScreenHook = std::function<ScreenSize()>;
// Installs a hook and returns the one replaced; an empty hook restores the built-in one.
ScreenHook SetScreenHook(ScreenHook hook);
// The size of the screen, through the installed hook.
ScreenSize GetScreenSize();

// A fixed screen for tests, installed for its lifetime.
class ScriptedScreen {
 public:
  ScriptedScreen(int width, int height);
  ~ScriptedScreen();
  ScriptedScreen(const ScriptedScreen&) = delete;
  ScriptedScreen& operator=(const ScriptedScreen&) = delete;
  void Set(int width, int height) { size_ = ScreenSize{width, height}; }

 private:
  ScreenSize size_;
  ScreenHook previous_;
};

}  // namespace qib
