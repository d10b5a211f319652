// The beep hook: silent without a hook, counted by the scripted one, quiet while
// the beep option is off, and the previous hook back when a scripted one ends.
#include <gtest/gtest.h>

#include "platform/beep.h"

namespace qib {
namespace {

TEST(Beep, CountsOnlyWhileTheOptionIsOn) {
  ScriptedBeep beep;
  BeepIfEnabled();
  BeepIfEnabled();
  EXPECT_EQ(beep.count(), 2);
  SetBeepEnabled(false);
  BeepIfEnabled();
  SetBeepEnabled(true);
  EXPECT_EQ(beep.count(), 2);
  BeepIfEnabled();
  EXPECT_EQ(beep.count(), 3);
}

TEST(Beep, NestedHooksRestoreTheOuterOne) {
  ScriptedBeep outer;
  {
    ScriptedBeep inner;
    BeepIfEnabled();
    EXPECT_EQ(inner.count(), 1);
    EXPECT_EQ(&Beeper(), &inner);
  }
  EXPECT_EQ(&Beeper(), &outer);
  BeepIfEnabled();
  EXPECT_EQ(outer.count(), 1);
}

TEST(Beep, SilentWithoutAHook) {
  ASSERT_EQ(SetBeepHook(nullptr), nullptr);
  BeepIfEnabled();  // the built-in beep makes no sound and must not fail
  ScriptedBeep beep;
  EXPECT_EQ(beep.count(), 0);
}

}  // namespace
}  // namespace qib
