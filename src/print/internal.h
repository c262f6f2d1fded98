// Shared inside the printer layer.
#pragma once
#include <cstdint>

namespace print {

// The bare form feed's question on the top row: bell, "[status] Printer is
// not available. Abort, Retry, or Ignore? ", one key; returns it upper-cased
// (0 for an extended key). The row and the cursor are put back.
uint8_t AskNotAvailable(uint8_t status);

// Forgets (does not free) the page image and its control strings: the
// heap they lived on was started afresh.
void ForgetPage();

} // namespace print
