// A private directory for the files of one run (the swap files).
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Creates a directory of mode 0700 with a fresh name under $XDG_RUNTIME_DIR,
// else $TMPDIR, else /tmp; `dir` gets its path. DOS result code.
uint16_t MakePrivateDir(std::string& dir);
uint16_t RemoveDir(const std::string& dir); // must be empty

} // namespace platform
