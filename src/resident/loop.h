// The resident loop: the user's shell in a pseudo-terminal, passed through
// to the terminal, with the kernel deciding on every key and every tick.
#pragma once

namespace resident {

// Fills StayResident with the loop (start-up of the resident run).
void InitResidentLoop();

} // namespace resident
