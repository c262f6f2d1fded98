// A private directory for the files of one run (the swap files).
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Creates a directory of mode 0700 named "tavo-PID-XXXXXX" under the first
// of $XDG_RUNTIME_DIR, $TMPDIR and /tmp that takes it; `dir` gets its path.
// Directories of the user's earlier runs whose process is gone are removed
// first. DOS result code; on failure PrivateDirFailure says, per directory
// tried, the path and the system's reason.
uint16_t MakePrivateDir(std::string& dir);
extern std::string PrivateDirFailure;
uint16_t RemoveDir(const std::string& dir); // must be empty

} // namespace platform
