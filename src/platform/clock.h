// Date, time and the BIOS tick counter (18.2065 ticks a second).
#pragma once
#include <cstdint>

namespace platform {

struct DosDate {
  uint16_t year;
  uint8_t month, day, weekday; // weekday 0 = Sunday
};
struct DosTime {
  uint8_t hour, minute, second, hundredths;
};

DosDate GetDate();
DosTime GetTime();

// The tick counter of the BIOS data area (offset 0x6C): ticks since midnight.
uint32_t BiosTicks();
void SetBiosTicks(uint32_t ticks);

// Milliseconds of a monotonic clock (test clock when headless).
uint64_t MonotonicMs();

// Waits ms milliseconds; the screen is flushed first. Headless: advances the
// test clock.
void Delay(unsigned ms);

} // namespace platform
