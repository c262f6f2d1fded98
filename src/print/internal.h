// Shared inside the printer layer.
#pragma once
#include <cstddef>
#include <cstdint>

namespace print {

// The bare form feed's question on the top row: bell, "[status] Printer is
// not available. Abort, Retry, or Ignore? ", one key; returns it upper-cased
// (0 for an extended key). The row and the cursor are put back.
uint8_t AskNotAvailable(uint8_t status);

// Forgets (does not free) the page image and its control strings: the
// heap they lived on was started afresh.
void ForgetPage();

// The bytes the channel could not send yet. While WaitForPrinter waits on
// a port that reported a write error, it retries writing them and leaves in
// `taken` how many the port took.
struct Unsent {
  const char* bytes = nullptr;
  size_t count = 0;
  size_t taken = 0;
};
extern Unsent Waiting;

// Called once for every line feed the port has taken.
extern void (*LineTaken)();

} // namespace print
