#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

using namespace platform;

TEST(KeyBuffer, ScriptedKeysArriveInOrderWithScanCodes) {
  StartHeadless();
  ScriptKeys("aB\r");
  ScriptExtended(72);
  EXPECT_EQ(ScriptedKeysLeft(), 4u);
  ASSERT_TRUE(KeyPressed());
  KeyEvent ev;
  ASSERT_TRUE(PeekKeyEvent(ev));
  EXPECT_EQ(ev.Pair(), 0x1E61);
  EXPECT_EQ(BiosReadKey(), 0x1E61);
  EXPECT_EQ(ReadKey(), 'B');
  EXPECT_EQ(ShiftFlags() & 0x0F, kShift);
  EXPECT_EQ(BiosReadKey(), 0x1C0D);
  EXPECT_EQ(ShiftFlags() & 0x0F, 0);
  // an extended key comes as 0, then its scan code
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 72);
  EXPECT_EQ(ScriptedKeysLeft(), 0u);
}

TEST(KeyBuffer, PausesAndTimeOutsRunOnTheTestClock) {
  StartHeadless();
  ScriptPause(1000);
  ScriptKeys("x");
  // a time-out loop of 10 ticks sees no key: the pause has not run out
  uint32_t start = BiosTicks();
  int polls = 0;
  while (!KeyPressed() && BiosTicks() - start < 10) ++polls;
  EXPECT_GE(polls, 9);
  EXPECT_EQ(ScriptedKeysLeft(), 1u);
  // a blocking read waits out the pause
  uint64_t t0 = MonotonicMs();
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_GE(MonotonicMs(), 1000u);
  EXPECT_LT(MonotonicMs() - t0, 1000u);
}

TEST(KeyBuffer, EmptyScriptEndsABlockingRead) {
  StartHeadless();
  SetIdleLimitMs(5000);
  EXPECT_THROW(ReadKeyEvent(), ScriptExhausted);
  EXPECT_GE(MonotonicMs(), 5000u);
  EXPECT_LT(MonotonicMs(), 5200u);
  SetIdleLimitMs(10 * 60 * 1000);
}

TEST(KeyBuffer, F12TogglesScrollLockAndShiftFlagsFollowEvents) {
  StartHeadless();
  EXPECT_EQ(ShiftFlags() & kScrollLock, 0);
  EXPECT_EQ(ShiftFlags() & kNumLock, kNumLock);
  ScriptExtended(134); // F12
  ScriptExtended(116, kCtrl);
  EXPECT_EQ(BiosReadKey(), 0x7400); // F12 itself is not in the buffer
  EXPECT_EQ(ShiftFlags() & kScrollLock, kScrollLock);
  EXPECT_EQ(ShiftFlags() & 0x0F, kCtrl);
  ScriptExtended(134);
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(ShiftFlags() & kScrollLock, 0);
  SetShiftFlags(kAlt | kScrollLock);
  EXPECT_EQ(ShiftFlags(), kAlt | kScrollLock);
}

TEST(KeyBuffer, PutAndClear) {
  StartHeadless();
  PutKeyEvent(KeyEvent{0, 59, 0, 59});
  PutKeyEvent(KeyEvent{'q', 16, 0, 16});
  EXPECT_EQ(ReadKey(), 0);
  ClearKeyBuffer();
  EXPECT_FALSE(KeyPressed()); // the pending scan code went too
}

TEST(KeyBuffer, PausesCountFromTheKeyBefore) {
  StartHeadless();
  ScriptKeys("a");
  ScriptPause(1000);
  ScriptPause(500);
  ScriptKeys("b");
  EXPECT_EQ(ReadKey(), 'a');
  uint64_t t0 = MonotonicMs();
  Delay(1200); // the program is busy; the typist is not waiting for it
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_GE(MonotonicMs() - t0, 1500u);
  EXPECT_LT(MonotonicMs() - t0, 1600u);
}

TEST(KeyBuffer, PollingRunsLongWithoutThrowing) {
  StartHeadless();
  SetIdleLimitMs(1000);
  // a long poll loop (a pack that checks for Esc on each record) goes on
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(KeyPressed());
  // but one that never ends fails
  EXPECT_THROW(for (;;) KeyPressed(), ScriptExhausted);
  SetIdleLimitMs(10 * 60 * 1000);
}
