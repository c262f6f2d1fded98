// Waiting for a log that another Tavo has open for writing.
#pragma once
#include "platform/files.h"

namespace logbook {

extern const char* const
    kLogInUse; // "Log in use by another Tavo. Waiting... Press <Esc> to give up."

// Shows the line on the top row and tries the lock again every 100 ms until
// it is taken (true) or Esc is pressed (false); the row is put back.
bool WaitForLogLock(platform::File& f);

} // namespace logbook
