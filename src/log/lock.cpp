/*
 * Holds the operator at a message until a file lock is gained or given up, then restores the
 * screen cells it covered.
 */
#include "log/lock.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"

namespace logbook {

const char* const kLogInUse = "Log in use by another Tavo. Waiting... Press <Esc> to give up.";

bool WaitForLogLock(platform::File& f) {
  constexpr uint8_t kAttr = 0x70;
  uint8_t* row = platform::VideoMemory();
  const size_t cols = size_t(platform::VideoColumns());
  uint8_t saved[platform::kMaxColumns * 2];
  std::memcpy(saved, row, cols * 2);
  const size_t n = std::strlen(kLogInUse);
  // Each cell is a character byte and an attribute byte; columns past the text get blanks, so
  // nothing old shows through.
  for (size_t c = 0; c < cols; ++c) {
    row[c * 2] = uint8_t(c < n ? kLogInUse[c] : ' ');
    row[c * 2 + 1] = kAttr;
  }
  bool taken = false;
  for (;;) {
    if (platform::FileLock(f, true) == 0) {
      taken = true;
      break;
    }
    if (platform::KeyPressed()) {
      const platform::KeyEvent ev = platform::ReadKeyEvent();
      if (ev.ch == 27) break;
      // Any other key is swallowed and the lock retried at once, without the pause.
      continue;
    }
    platform::Delay(100);
  }
  std::memcpy(row, saved, cols * 2);
  platform::FlushScreen();
  return taken;
}

} // namespace logbook
