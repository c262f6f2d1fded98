// Shared inside the screen module: cell access and key waiting.
#pragma once
#include <cstdint>

namespace screen::detail {

// Address of the cell at 1-based (col, row), or nullptr outside display memory.
uint8_t* Cell(int col, int row);

// BIOS ticks elapsed since Start, counted on across midnight.
struct TickWatch {
  uint32_t last = 0;
  uint64_t elapsed = 0;
};
TickWatch StartWatch();
uint64_t Elapsed(TickWatch& w);

// Waits for a key. With a watch, gives up (false) once `limitTicks` ticks
// have elapsed on it; without one, waits for ever. `idle` runs before each
// wait step (may be empty).
bool WaitForKey(TickWatch* watch, uint64_t limitTicks, void (*idle)());

// Reads one whole key: an ordinary key is its character with `extended`
// false; an extended key gives its scan code with `extended` true.
uint8_t ReadWholeKey(bool& extended);

// Start-up: empty window stack; cursor shapes by display type.
void ResetWindowStack();
void ResetCursorShapes();

} // namespace screen::detail
