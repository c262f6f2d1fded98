/*
 * Checks the headless clock, where date, time, tick count and millisecond counter move together
 * when a test advances the clock or calls Delay, so exact values can be expected.
 */
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/clock.h"

using namespace platform;

TEST(Clock, TestClockGivesDateTimeAndTicks) {
  StartHeadless(); // 2026-12-20 12:00:00
  DosDate d = GetDate();
  EXPECT_EQ(d.year, 2026);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 20);
  EXPECT_EQ(d.weekday, 0); // a Sunday
  DosTime t = GetTime();
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 0);
  // 12 hours at 18.2065 ticks a second
  EXPECT_EQ(BiosTicks(), 786520u);
  uint64_t m0 = MonotonicMs();
  AdvanceClockMs(1000);
  EXPECT_EQ(BiosTicks(), 786520u + 18);
  Delay(550);
  EXPECT_EQ(MonotonicMs() - m0, 1550u);
  t = GetTime();
  EXPECT_EQ(t.second, 1);
  // 1000 + 550 ms after noon is 12:00:01.55.
  EXPECT_EQ(t.hundredths, 55);
  SetBiosTicks(100);
  AdvanceClockMs(10000);
  // Ticks go on from the value set: 10 s give 182 whole ticks.
  EXPECT_EQ(BiosTicks(), 100u + 182);
}

TEST(Clock, MidnightRollsDateAndTicks) {
  HeadlessOptions o;
  o.year = 2024;
  o.month = 2;
  o.day = 28;
  o.hour = 23;
  o.minute = 59;
  o.second = 59;
  StartHeadless(o);
  EXPECT_GT(BiosTicks(), 1573000u);
  AdvanceClockMs(2000);
  DosDate d = GetDate();
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29); // leap year
  // One second past midnight is about 18 ticks, as the count restarts each day.
  EXPECT_LT(BiosTicks(), 40u);
  AdvanceClockMs(86400 * 1000);
  EXPECT_EQ(GetDate().month, 3);
  EXPECT_EQ(GetDate().day, 1);
}
