// Saving a user's text file as a careful editor does: links followed, mode,
// owner, group and hard links kept, the backup a copy. Results are DOS codes.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// The file a write to `path` lands in: symbolic links followed (a dangling
// link gives the path of its missing target); case resolved as ResolvePath.
std::string LinkTarget(const std::string& path);

// True when both names reach the same existing file (links, case, hard links).
bool SameFile(const std::string& a, const std::string& b);

// Puts `data` into the file at `path` (its link target). An existing file
// keeps its mode, owner, group and links: a private copy is written beside
// it and renamed over it when that keeps everything, otherwise the file is
// rewritten in place after its space was reserved. A new file is created
// with 0666 less the umask. A read-only file or directory gives 5.
uint16_t FileSaveText(const std::string& path, const std::string& data);

// Copies `from` (links followed) to `to` with the source's permission bits;
// an old `to` is removed first (never written through a link).
uint16_t FileCopy(const std::string& from, const std::string& to);

} // namespace platform
