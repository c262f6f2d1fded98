// Saving a user's text file as a careful editor does: links followed, mode,
// owner, group, ACLs, extended attributes and hard links kept, the backup a
// complete copy before the old one goes. Results are DOS codes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Names are taken exactly as given: a user's file named in another letter
// case is another file.

// The file a write to `path` lands in: symbolic links followed (a dangling
// link gives the path of its missing target).
std::string LinkTarget(const std::string& path);

// True when both names reach the same existing file (links, hard links).
bool SameFile(const std::string& a, const std::string& b);

// What is at `path` (links followed): 0 nothing, 1 a file, 2 a directory.
int PathKind(const std::string& path);
// 0 when a file of that name can be made (made anew and removed at once;
// an existing file is never touched), else a DOS code.
uint16_t CreateProbe(const std::string& path);

// What tells that another program wrote a file: device, inode, size and
// modification time to the nanosecond.
struct FileStamp {
  bool known = false;
  uint64_t dev = 0, ino = 0, size = 0;
  int64_t mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path); // links followed; unknown when absent

// Reads up to `limit` bytes of the file into `data`; `size` is the whole
// size and `stamp` the identity of the file that was read.
uint16_t ReadTextFile(const std::string& path, uint64_t limit, std::string& data, uint64_t& size,
                      FileStamp& stamp);

// True when this process may write the existing file or directory (its
// effective ids, root included, ACLs included).
bool MayWriteFile(const std::string& path);

// Puts `data` into the file at `path` (its link target). An existing file
// keeps its mode, owner, group, ACL, extended attributes and links: a
// private copy is written beside it and renamed over it when that keeps
// everything, otherwise the file is rewritten in place after its space was
// reserved. A new file is created with 0666 less the umask. A file or
// directory this process may not write gives 5.
uint16_t FileSaveText(const std::string& path, const std::string& data);

// Copies `from` (links followed) to `to` with the source's permission bits,
// group and ACL: written to a private file and renamed over `to`, so an old
// `to` stays until the copy is complete (never written through a link).
uint16_t FileCopy(const std::string& from, const std::string& to);

// Work files of saves that were cut off beside `path` (".NAME.PID-N" and
// ".NAME.BAK.PID-N" whose process is gone, owned by us): removed; returns
// their names.
std::vector<std::string> RemoveStaleWorkFiles(const std::string& path);

// Unsaved work of a run that was ended: a new file "NAME.save" (then
// "NAME.save.1" ...) of mode 0600 beside `path`, or in $XDG_STATE_HOME/tavo
// (~/.local/state/tavo) when that directory cannot be written. Returns the
// file written, "" when none could be.
std::string WriteRecoveryFile(const std::string& path, const std::string& data);
// The recovery files that exist for `path`, in both places.
std::vector<std::string> RecoveryFilesFor(const std::string& path);

// Tests: the next read or write of a text file fails with this errno (0: none).
extern int FailNextTextRead, FailNextTextWrite;

} // namespace platform
