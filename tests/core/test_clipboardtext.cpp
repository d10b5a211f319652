// Clipboard text through the scripted clipboard hook (round trips, LF-only text
// from other programs, RTF blocks, a clipboard that cannot be had), the text
// buffer set, and timer 1 through the scripted timer hook.
#include "core/clipboardtext.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/timer1.h"

namespace qib {
namespace {

// Builds a distinct non-null handle value for each n; the tests use these only as timer owners.
WindowHandle Window(int n) { return reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(0x1000 + n)); }

// out starts as "unset", so a read that leaves it untouched shows up as a mismatch.
std::u16string ReadBack(WindowHandle owner) {
  MemoryBlock block = GetClipboardTextHandle(owner);
  std::u16string out = u"unset";
  CopyClipboardText(owner, block, out);
  return out;
}

TEST(ClipboardText, RoundTrip) {
  ScriptedClipboard clipboard;
  // The count 5 covers 学, 会, CR, LF and x. The put returns 0 and sets the text with no RTF.
  EXPECT_EQ(PutClipboardText(nullptr, u"学会\r\nx", 5), 0);
  EXPECT_EQ(clipboard.set_calls, 1);
  EXPECT_EQ(clipboard.content.text, u"学会\r\nx");
  EXPECT_FALSE(clipboard.content.has_rtf);
  MemoryBlock block = GetClipboardTextHandle(nullptr);
  ASSERT_FALSE(block.IsNull());
  std::u16string out;
  // The copy returns the number of units copied, here 5.
  EXPECT_EQ(CopyClipboardText(nullptr, block, out), 5);
  EXPECT_EQ(out, u"学会\r\nx");
}

TEST(ClipboardText, CountAndTerminatorLimitTheText) {
  ScriptedClipboard clipboard;
  struct Case {
    std::u16string text;
    int n;
    std::u16string stored;
  };
  // n cuts the text, so "abcdef" with n 3 stores "abc". A larger n stops at the end, zero or a
  // negative n stores nothing, and an embedded NUL ends the text after two units even with n 5.
  const Case cases[] = {
      {u"abcdef", 3, u"abc"},
      {u"abc", 10, u"abc"},
      {u"abc", 0, u""},
      {u"abc", -2, u""},
      {std::u16string(u"ab\0cd", 5), 5, u"ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PutClipboardText(nullptr, c.text, c.n), 0);
    EXPECT_EQ(clipboard.content.text, c.stored);
    EXPECT_EQ(ReadBack(nullptr), c.stored);
  }
}

// Other programs end lines with LF alone; readers that end lines at CR need CR LF.
TEST(ClipboardText, LoneLineFeedsBecomeCrLf) {
  ScriptedClipboard clipboard;
  struct Case {
    std::u16string outside, read;
  };
  const Case cases[] = {
      {u"a\nb", u"a\r\nb"},
      {u"a\r\nb", u"a\r\nb"},
      {u"\n\n", u"\r\n\r\n"},
      {u"a\rb", u"a\rb"},
      {u"TransferFile 1 3 /home/u/x.qib\nDate\n", u"TransferFile 1 3 /home/u/x.qib\r\nDate\r\n"},
  };
  for (const auto& c : cases) {
    // Sets the clipboard content directly, as another program would, without going through
    // PutClipboardText.
    clipboard.content.has_text = true;
    clipboard.content.text = c.outside;
    EXPECT_EQ(ReadBack(nullptr), c.read);
  }
  // The converted transfer line is recognised; the bare word "Transfer" is not.
  EXPECT_TRUE(IsTransferFileText(cases[4].read));
  EXPECT_FALSE(IsTransferFileText(u"Transfer"));
}

TEST(ClipboardText, NothingThereOrUnavailable) {
  ScriptedClipboard clipboard;
  // An empty clipboard, RTF alone, and a failing clipboard all give a null handle, and the put
  // fails with -1.
  EXPECT_TRUE(GetClipboardTextHandle(nullptr).IsNull());
  clipboard.content.has_rtf = true;
  clipboard.content.rtf = "{\\rtf1 x}";
  EXPECT_TRUE(GetClipboardTextHandle(nullptr).IsNull());  // RTF alone is no text
  clipboard.fail = true;
  EXPECT_EQ(PutClipboardText(nullptr, u"x", 1), -1);
  EXPECT_TRUE(GetClipboardTextHandle(nullptr).IsNull());
  std::u16string out = u"old";
  // An empty block copies nothing, yet it still clears out and returns 0.
  EXPECT_EQ(CopyClipboardText(nullptr, MemoryBlock{}, out), 0);
  EXPECT_EQ(out, u"");
}

TEST(ClipboardText, CopyNeverPassesTheBlock) {
  MemoryBlock block = MemoryBlock::Allocate(6);  // three units, no room for a terminator
  ASSERT_FALSE(block.IsNull());
  block.units()[0] = u'x';
  block.units()[1] = u'y';
  block.units()[2] = u'z';
  std::u16string out;
  // The copy stops at the block's end instead of needing a terminator, giving 3 units.
  EXPECT_EQ(CopyClipboardText(nullptr, block, out), 3);
  EXPECT_EQ(out, u"xyz");
}

TEST(ClipboardText, PreparedBlocks) {
  ScriptedClipboard clipboard;
  TextBufferSet set;
  // Allocates two buffers. text[0] gets the quoted text, and blocks[1] gets the RTF bytes with
  // their terminating NUL, which sizeof counts.
  ASSERT_EQ(AllocateTextBuffers(set, 2), 0);
  std::u16string text = u"引用 [1]";
  text.copy(set.text[0], text.size());
  const char rtf[] = "{\\rtf1\\ansi x}";
  std::memcpy(set.blocks[1].bytes(), rtf, sizeof rtf);

  // Release hands the block out and clears text[0], so the set no longer points into it.
  MemoryBlock block = set.Release(0);
  EXPECT_EQ(set.text[0], nullptr);
  // The put takes the block, which is null afterwards.
  EXPECT_EQ(PutClipboardHandle(nullptr, std::move(block), ClipboardFormat::kUnicodeText), 0);
  EXPECT_TRUE(block.IsNull());
  EXPECT_EQ(ReadBack(nullptr), text);

  // Putting RTF empties the clipboard first, so the text put above is gone and GetRtf returns
  // exactly the RTF bytes.
  EXPECT_EQ(PutClipboardHandle(nullptr, set.Release(1), ClipboardFormat::kRichText), 0);
  std::string got;
  EXPECT_EQ(Clipboard().GetRtf(nullptr, got), kClipboardHasData);
  EXPECT_EQ(got, rtf);
  EXPECT_FALSE(clipboard.content.has_text);  // the clipboard was emptied first

  // A null block is refused with -1.
  EXPECT_EQ(PutClipboardHandle(nullptr, MemoryBlock{}, ClipboardFormat::kUnicodeText), -1);
}

TEST(ClipboardText, BuiltInClipboardWithoutHook) {
  // No hook installed: the in-memory clipboard still carries text between calls.
  EXPECT_EQ(PutClipboardText(nullptr, u"kept", 4), 0);
  EXPECT_EQ(ReadBack(nullptr), u"kept");
  {
    // While a scripted clipboard is installed it replaces the built-in one. The built-in clipboard
    // comes back with its text when scripted goes out of scope.
    ScriptedClipboard scripted;
    EXPECT_TRUE(GetClipboardTextHandle(nullptr).IsNull());
  }
  EXPECT_EQ(ReadBack(nullptr), u"kept");
}

TEST(TextBuffers, AllocateAndFree) {
  TextBufferSet set;
  // Counts of 0 and 4 are refused.
  EXPECT_EQ(AllocateTextBuffers(set, 0), -1);
  EXPECT_EQ(AllocateTextBuffers(set, 4), -1);
  for (int n = 1; n <= kTextBufferCount; ++n) {
    // Each call on the same set leaves exactly the first n buffers. Each buffer is zero at both
    // ends, even though the previous round wrote x into its last unit.
    ASSERT_EQ(AllocateTextBuffers(set, n), 0);
    for (int i = 0; i < kTextBufferCount; ++i) {
      if (i < n) {
        ASSERT_NE(set.text[i], nullptr);
        EXPECT_EQ(set.blocks[i].size(), static_cast<size_t>(kTextBufferBytes));
        EXPECT_EQ(set.text[i][0], 0);
        EXPECT_EQ(set.text[i][kTextBufferUnits - 1], 0);
        set.text[i][kTextBufferUnits - 1] = u'x';  // the whole block is usable
      } else {
        EXPECT_EQ(set.text[i], nullptr);
        EXPECT_TRUE(set.blocks[i].IsNull());
      }
    }
  }
  FreeTextBuffers(set);
  for (int i = 0; i < kTextBufferCount; ++i) {
    EXPECT_EQ(set.text[i], nullptr);
    EXPECT_TRUE(set.blocks[i].IsNull());
  }
  FreeTextBuffers(set);  // freeing twice is harmless
}

TEST(TimerOne, ToggleStopAndFlag) {
  ScriptedTimer timers;
  TimerFlag flag;
  int ticks = 0;
  EXPECT_FALSE(IsTimerRunning(flag));
  // The first toggle starts timer kTimerOneId on the window with a 200 ms interval and sets the
  // flag. Fire returns 1 while the timer is active and 0 once it is stopped.
  ToggleTimer(flag, Window(1), 200, [&] { ++ticks; });
  EXPECT_TRUE(IsTimerRunning(flag));
  EXPECT_TRUE(timers.IsActive(Window(1), kTimerOneId));
  EXPECT_EQ(timers.Interval(Window(1), kTimerOneId), 200);
  EXPECT_EQ(timers.Fire(Window(1), kTimerOneId), 1);
  EXPECT_EQ(ticks, 1);
  // The second toggle only clears the flag; the timer runs until it is stopped.
  ToggleTimer(flag, Window(1), 200, [&] { ticks += 100; });
  EXPECT_FALSE(IsTimerRunning(flag));
  EXPECT_EQ(timers.calls().size(), 1u);
  EXPECT_EQ(timers.Fire(Window(1), kTimerOneId), 1);
  // ticks is 2, not 101: the second toggle started nothing, and the first callback still runs.
  EXPECT_EQ(ticks, 2);
  StopTimer(flag, Window(1));
  EXPECT_FALSE(IsTimerRunning(flag));
  EXPECT_FALSE(timers.IsActive(Window(1), kTimerOneId));
  EXPECT_EQ(timers.Fire(Window(1), kTimerOneId), 0);
  // Stop adds one call with start false, for the same owner and id.
  ASSERT_EQ(timers.calls().size(), 2u);
  EXPECT_FALSE(timers.calls()[1].start);
  EXPECT_EQ(timers.calls()[1].owner, Window(1));
  EXPECT_EQ(timers.calls()[1].id, kTimerOneId);
}

TEST(TimerOne, TickMayStopItsOwnTimer) {
  ScriptedTimer timers;
  TimerFlag flag;
  int ticks = 0;
  // A callback may stop its own timer while Fire is running it.
  ToggleTimer(flag, Window(2), 1000, [&] {
    ++ticks;
    StopTimer(flag, Window(2));
  });
  EXPECT_EQ(timers.Fire(Window(2), kTimerOneId), 1);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(IsTimerRunning(flag));
  EXPECT_FALSE(timers.IsActive(Window(2), kTimerOneId));
}

TEST(TimerOne, FailedStartLeavesTheFlagClear) {
  ScriptedTimer timers;
  TimerFlag flag;
  // An interval of 0 makes the start fail, and the flag stays clear.
  ToggleTimer(flag, Window(3), 0, [] {});
  EXPECT_FALSE(IsTimerRunning(flag));
}

}  // namespace
}  // namespace qib
