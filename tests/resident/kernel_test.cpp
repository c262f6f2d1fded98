// The kernel's decisions: the hot-key table, the exact shift mask, the
// pending request with its time-out, and the keys routed to the shell.
#include <gtest/gtest.h>
#include <string>

#include "platform/keyboard.h"
#include "resident/kernel.h"
#include "resident/route.h"

using namespace resident;

namespace {
void Proc() {}
constexpr uint16_t kAltTab = 0x080F;

struct KernelTest : ::testing::Test {
  void SetUp() override { KernelReset(); }
};
} // namespace

TEST_F(KernelTest, HotKeyTableRefusals) {
  EXPECT_FALSE(DefineHotKey(0x0800, Proc, nullptr)); // scan code 0
  EXPECT_FALSE(DefineHotKey(0x0859, Proc, nullptr)); // 89
  EXPECT_TRUE(DefineHotKey(0x0858, Proc, nullptr));  // 88 is the last one
  EXPECT_FALSE(DefineHotKey(0x0458, Proc, nullptr)); // 88 is taken, whatever the mask
  for (uint8_t scan = 1; scan <= 7; ++scan) EXPECT_TRUE(DefineHotKey(0x0800 | scan, Proc, nullptr));
  EXPECT_FALSE(DefineHotKey(0x0810, Proc, nullptr)); // the ninth
  EXPECT_EQ(Kernel.slotOfScan[88], 1);
  EXPECT_EQ(Kernel.slotOfScan[7], 8);
}

TEST_F(KernelTest, OnlyTheExactMaskIsTheHotKey) {
  ASSERT_TRUE(DefineHotKey(kAltTab, Proc, nullptr));
  EnablePopups();
  struct {
    uint8_t scan, shift;
    bool hot;
  } cases[] = {
      {15, 0x08, true},  {15, 0x08 | platform::kNumLock, true}, // only the low four bits count
      {15, 0x0A, false},                                        // Alt+Shift
      {15, 0x09, false},                                        // Alt+right Shift
      {15, 0x0C, false},                                        // Ctrl+Alt
      {15, 0x00, false}, {16, 0x08, false},                     // Alt+Q
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KernelKey(c.scan, c.shift), c.hot) << int(c.scan) << "/" << int(c.shift);
    EXPECT_EQ(Kernel.pending != 0, c.hot);
    Kernel.pending = 0;
    Kernel.slots[0].active = false;
  }
}

TEST_F(KernelTest, RequestWaitsWhileBusyAndIsDroppedAfterTheTimeOut) {
  ASSERT_TRUE(DefineHotKey(kAltTab, Proc, nullptr));
  EXPECT_TRUE(KernelKey(15, 0x08)); // not enabled yet: consumed, no request
  EXPECT_EQ(Kernel.pending, 0);
  EnablePopups();
  Kernel.busy = kBusyVideo;
  ASSERT_TRUE(KernelKey(15, 0x08));
  EXPECT_EQ(Kernel.pending, kPendingTimeout);
  EXPECT_TRUE(Kernel.slots[0].active);
  EXPECT_EQ(KernelPopupDue(), 0);
  for (int t = 1; t < kPendingTimeout; ++t) ASSERT_EQ(KernelTick(), 0);
  EXPECT_EQ(Kernel.pending, 1);
  EXPECT_TRUE(KernelKey(15, 0x08)); // a second press while pending: consumed, no new request
  EXPECT_EQ(Kernel.pending, 1);
  EXPECT_EQ(KernelTick(), 0); // the 36th tick drops it
  EXPECT_EQ(Kernel.pending, 0);
  EXPECT_FALSE(Kernel.slots[0].active);

  // a new press, and the busy time ends before the time-out
  ASSERT_TRUE(KernelKey(15, 0x08));
  EXPECT_EQ(KernelTick(), 0);
  Kernel.busy = 0;
  EXPECT_EQ(KernelTick(), 1);
  EXPECT_EQ(KernelPopupDue(), 1);
}

TEST_F(KernelTest, HotKeyDuringAPopupIsConsumed) {
  ASSERT_TRUE(DefineHotKey(kAltTab, Proc, nullptr));
  EnablePopups();
  ASSERT_TRUE(KernelKey(15, 0x08));
  ASSERT_EQ(KernelPopupDue(), 1);
  KernelPopupBegin(1);
  EXPECT_EQ(Kernel.busy & kBusyPoppedUp, kBusyPoppedUp) << "the kernel is busy while popped up";
  EXPECT_TRUE(KernelKey(15, 0x08));
  EXPECT_EQ(Kernel.pending, 0);
  EXPECT_EQ(KernelTick(), 0);
  KernelPopupEnd(1);
  EXPECT_TRUE(Kernel.ready);
  EXPECT_FALSE(Kernel.slots[0].active);
  EXPECT_EQ(Kernel.busy, 0);
  ASSERT_TRUE(KernelKey(15, 0x08)); // the next press starts the next pop-up
  EXPECT_EQ(KernelPopupDue(), 1);
}

// The scripted key stream through the router, as the loop runs it.
TEST_F(KernelTest, KeysReachTheShellByteForByte) {
  ASSERT_TRUE(DefineHotKey(kAltTab, Proc, nullptr));
  EnablePopups();
  const std::string passed[] = {
      "ls -l\r",
      "\x1b\x1b[Z",           // Alt+Shift+Tab
      "\x1b[27;7;9~",         // Ctrl+Alt+Tab (modifyOtherKeys)
      "\x1b[9;7u",            // Ctrl+Alt+Tab (CSI u)
      "\x1b[1;5A\x1bOP",      // Ctrl+Up, F1
      "\xe2\x82\xac\xc3\xa9", // a character CP437 lacks, one it has
      "\x1b[200~paste\x1b[201~",
      "\x1b[200~a\r\nb\nc\td\x1b[201~", // line ends and a tab inside a paste
      "\x1b[<0;12;5M",                  // a mouse report
      "\x1b",                           // Esc goes on at once
  };
  for (const std::string& b : passed) {
    KeyRoute r;
    std::string out = RouteKeys(r, b, 1000);
    out += RouteTimeout(r, 2000);
    EXPECT_EQ(out, b);
    EXPECT_EQ(Kernel.pending, 0);
  }
}

TEST_F(KernelTest, KeysAfterTheHotKeyWaitWithTheRequest) {
  ASSERT_TRUE(DefineHotKey(kAltTab, Proc, nullptr));
  EnablePopups();
  Kernel.busy = kBusyVideo;
  KeyRoute r;
  EXPECT_EQ(RouteKeys(r, "ab\x1b\tcd", 0), "ab");
  EXPECT_EQ(Kernel.pending, kPendingTimeout);
  EXPECT_EQ(RouteKeys(r, "\x1b\tx", 10), ""); // the hot key again is consumed
  EXPECT_EQ(r.held, "cdx");
  for (int t = 0; t < kPendingTimeout; ++t) KernelTick();
  EXPECT_EQ(Kernel.pending, 0);
  EXPECT_EQ(TakeHeldKeys(r), "cdx"); // dropped: they go to the shell after all
  EXPECT_EQ(RouteKeys(r, "y", 20), "y");
}

// The loop's clock: keys, hot keys among them, arriving faster than the
// tick neither hold the countdown back nor restart it; a request recorded
// after a pop-up gets a clock of its own.
TEST_F(KernelTest, KeysComingFasterThanTheTickDoNotRestartTheCountdown) {
  ASSERT_TRUE(DefineHotKey(kAltTab, Proc, nullptr));
  EnablePopups();
  Kernel.busy = kBusyVideo;
  KeyRoute r;
  const uint64_t start = 100000;
  EXPECT_EQ(KernelWaitMs(start), -1);
  ASSERT_EQ(RouteKeys(r, "\x1b\t", start), "");
  ASSERT_EQ(KernelAdvance(start), 0);
  EXPECT_EQ(KernelWaitMs(start), int(kTickMs));
  const uint64_t dropAt = start + uint64_t(kPendingTimeout) * kTickMs;
  uint64_t t = start;
  for (; t < dropAt + 5 * kTickMs && Kernel.pending != 0; t += 20) {
    RouteKeys(r, (t / 20) % 2 ? "\x1b\t" : "x", t);
    EXPECT_EQ(KernelAdvance(t), 0);
    if (Kernel.pending != 0) {
      EXPECT_LE(KernelWaitMs(t), int(kTickMs));
    }
  }
  EXPECT_EQ(Kernel.pending, 0) << "still pending at " << (t - start) << " ms";
  EXPECT_GE(t, dropAt);
  EXPECT_LT(t, dropAt + kTickMs);
  EXPECT_FALSE(Kernel.slots[0].active);
  EXPECT_EQ(KernelWaitMs(t), -1);

  // a pop-up, then a new request long after: it starts its own clock
  Kernel.busy = 0;
  ASSERT_TRUE(KernelKey(15, 0x08));
  ASSERT_EQ(KernelAdvance(t), 1);
  KernelPopupBegin(1);
  KernelPopupEnd(1);
  Kernel.busy = kBusyVideo;
  const uint64_t later = t + 60000;
  ASSERT_TRUE(KernelKey(15, 0x08));
  EXPECT_EQ(KernelAdvance(later), 0);
  EXPECT_EQ(Kernel.pending, kPendingTimeout) << "the stale clock ran the new request down";
  EXPECT_EQ(KernelAdvance(later + kTickMs), 0);
  EXPECT_EQ(Kernel.pending, kPendingTimeout - 1);
}

TEST_F(KernelTest, AfterUnloadTheHotKeyIsAnOrdinaryKey) {
  ASSERT_TRUE(DefineHotKey(kAltTab, Proc, nullptr));
  EnablePopups();
  Kernel.popupsOff = true;
  KeyRoute r;
  EXPECT_EQ(RouteKeys(r, "\x1b\t", 0), "\x1b\t");
  EXPECT_EQ(Kernel.pending, 0);
}
