// The keys the user types while resident: decoded to see the hot key, and
// otherwise handed on to the shell as the very bytes that came.
#pragma once
#include <cstdint>
#include <string>

#include "platform/keyboard.h"

namespace resident {

struct KeyRoute {
  platform::KeyDecoder decoder;
  std::string held; // typed after the hot key while its request waits
};

// The bytes from the terminal: returns what goes to the shell now. A lone
// ESC at the end of the bytes goes on at once (Alt with a key arrives in
// one piece), unless a request waits.
std::string RouteKeys(KeyRoute& r, const std::string& bytes, uint64_t nowMs);
// An unfinished sequence older than the decoder's delay: returns its bytes
// (or the Esc) for the shell, unless it was a hot key.
std::string RouteTimeout(KeyRoute& r, uint64_t nowMs);
// The kept keys: for the pop-up when it starts, for the shell when the
// request was dropped.
std::string TakeHeldKeys(KeyRoute& r);

} // namespace resident
