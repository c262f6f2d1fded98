// Date, time and the BIOS tick counter. Headless runs use the test clock:
// a millisecond count that only tests, pauses and key waits move on.
#include "platform/clock.h"

#include <ctime>

#include "platform/display.h"
#include "platform/internal.h"

namespace platform {

namespace detail {
uint64_t testClockMs = 0;
int64_t testEpochLocal = 0;
} // namespace detail

namespace {

constexpr uint32_t kTicksPerDay = 1573040; // 0x1800B0, as the BIOS counts

// Milliseconds to ticks at 18.2065 a second.
uint64_t TicksFromMs(uint64_t ms) { return ms * 182065 / 10000000; }

bool ticksSet = false;
uint32_t tickBase = 0;
uint64_t tickBaseMs = 0;

struct LocalNow {
  struct tm tm;
  unsigned ms;
};

LocalNow Now() {
  LocalNow n{};
  if (detail::backend == detail::Backend::Headless) {
    int64_t secs = detail::testEpochLocal + int64_t(detail::testClockMs / 1000);
    time_t t = time_t(secs);
    gmtime_r(&t, &n.tm); // the epoch already holds local time
    n.ms = unsigned(detail::testClockMs % 1000);
  } else {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    localtime_r(&ts.tv_sec, &n.tm);
    n.ms = unsigned(ts.tv_nsec / 1000000);
  }
  return n;
}

uint32_t TicksOfTimeOfDay() {
  LocalNow n = Now();
  uint64_t ms = (uint64_t(n.tm.tm_hour) * 3600 + n.tm.tm_min * 60 + n.tm.tm_sec) * 1000 + n.ms;
  return uint32_t(TicksFromMs(ms) % kTicksPerDay);
}

} // namespace

void detail::ResetClockState() { ticksSet = false; }

namespace {

// The real clock's date, worked out again only when the clock leaves the
// local day it was taken in (a table rewrites its header date at every
// append).
struct DayCache {
  time_t from = 0, to = 0; // [from, to): the local day of `date`
  DosDate date{};
} day;

bool CachedDate(DosDate& out) {
  if (detail::backend == detail::Backend::Headless) return false;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec >= day.from && ts.tv_sec < day.to) {
    out = day.date;
    return true;
  }
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  out = DosDate{uint16_t(tm.tm_year + 1900), uint8_t(tm.tm_mon + 1), uint8_t(tm.tm_mday),
                uint8_t(tm.tm_wday)};
  struct tm start = tm, next = tm;
  start.tm_hour = start.tm_min = start.tm_sec = 0;
  start.tm_isdst = -1;
  next.tm_hour = next.tm_min = next.tm_sec = 0;
  next.tm_mday += 1;
  next.tm_isdst = -1;
  day.from = mktime(&start);
  day.to = mktime(&next);
  if (day.from == time_t(-1) || day.to == time_t(-1) || ts.tv_sec < day.from || ts.tv_sec >= day.to)
    day.from = day.to = 0; // no day to keep: work it out every time
  day.date = out;
  return true;
}

} // namespace

DosDate GetDate() {
  if (DosDate d; CachedDate(d)) return d;
  LocalNow n = Now();
  return DosDate{uint16_t(n.tm.tm_year + 1900), uint8_t(n.tm.tm_mon + 1), uint8_t(n.tm.tm_mday),
                 uint8_t(n.tm.tm_wday)};
}

DosTime GetTime() {
  LocalNow n = Now();
  return DosTime{uint8_t(n.tm.tm_hour), uint8_t(n.tm.tm_min), uint8_t(n.tm.tm_sec),
                 uint8_t(n.ms / 10)};
}

uint64_t MonotonicMs() {
  if (detail::backend == detail::Backend::Headless) return detail::testClockMs;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

uint32_t BiosTicks() {
  if (!ticksSet) {
    // Until start-up sets it, the counter follows the time of day, as after
    // the BIOS read the real-time clock.
    tickBase = TicksOfTimeOfDay();
    tickBaseMs = MonotonicMs();
    ticksSet = true;
  }
  uint64_t elapsed = MonotonicMs() - tickBaseMs;
  return uint32_t((tickBase + TicksFromMs(elapsed)) % kTicksPerDay);
}

void SetBiosTicks(uint32_t ticks) {
  tickBase = ticks % kTicksPerDay;
  tickBaseMs = MonotonicMs();
  ticksSet = true;
}

void Delay(unsigned ms) {
  FlushScreen();
  if (detail::backend == detail::Backend::Headless) {
    detail::testClockMs += ms;
    return;
  }
  uint64_t until = MonotonicMs() + ms;
  for (;;) {
    detail::CheckTerminationSignal();
    uint64_t now = MonotonicMs();
    if (now >= until) break;
    struct timespec ts {
      time_t((until - now) / 1000), long((until - now) % 1000) * 1000000
    };
    nanosleep(&ts, nullptr);
  }
}

} // namespace platform
