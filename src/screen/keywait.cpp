/*
 * Waits for a key by polling, counting BIOS ticks on a watch so that a limit can end the wait, and
 * leaves the key itself for ReadWholeKey to fetch.
 */
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "screen/internal.h"

namespace screen::detail {

namespace {

constexpr uint32_t kTicksPerDay = 0x1800B0; // the BIOS counter wraps at midnight
constexpr unsigned kPollMs = 10;

} // namespace

TickWatch StartWatch() { return TickWatch{platform::BiosTicks(), 0}; }

uint64_t Elapsed(TickWatch& w) {
  uint32_t now = platform::BiosTicks();
  // After a wrap at midnight a day's ticks are added: from 0x1800A0 to 5 counts 21.
  w.elapsed += now >= w.last ? now - w.last : now + kTicksPerDay - w.last;
  w.last = now;
  return w.elapsed;
}

bool WaitForKey(TickWatch* watch, uint64_t limitTicks, void (*idle)()) {
  if (!watch) {
    // No limit: the caller's blocking read does the waiting.
    if (idle) idle();
    return true;
  }
  for (;;) {
    if (idle) idle();
    // Tested before the limit, so a waiting key wins.
    if (platform::KeyPressed()) return true;
    if (watch && Elapsed(*watch) >= limitTicks) return false;
    platform::Delay(kPollMs);
  }
}

uint8_t ReadWholeKey(bool& extended) {
  uint8_t c = platform::ReadKey();
  extended = c == 0;
  return extended ? platform::ReadKey() : c;
}

} // namespace screen::detail
