// The screen hook's registry, the built-in 1024 x 768 screen and the scripted one.
#include "platform/screen.h"

#include <utility>

namespace qib {
namespace {

ScreenHook& Installed() {
  static ScreenHook hook;
  return hook;
}

}  // namespace

ScreenHook SetScreenHook(ScreenHook hook) {
  ScreenHook previous = std::move(Installed());
  Installed() = std::move(hook);
  return previous;
}

ScreenSize GetScreenSize() { return Installed() ? Installed()() : ScreenSize{}; }

ScriptedScreen::ScriptedScreen(int width, int height) : size_{width, height} {
  previous_ = SetScreenHook([this] { return size_; });
}

ScriptedScreen::~ScriptedScreen() { SetScreenHook(std::move(previous_)); }

}  // namespace qib
