// DOS-style file services over POSIX. Every call returns a DOS result code
// (0 = success, 2 = file not found, 5 = access denied, 100 = short read,
// 101 = write failure, ...); no errno ever leaves this layer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct File {
  int fd = -1;
  std::string path; // the resolved path that was opened
};

// A seam for tests of failures and power cuts: when set, each read, write,
// truncation, sync, rename, creation and deletion of these services is told
// to it before it is done (for a creation: after the file was opened). A
// nonzero errno returned fails the call with that error, nothing done.
enum class FileEvent { Read, Write, Truncate, Sync, DirSync, Rename, Create, Delete };
struct FileEventInfo {
  FileEvent kind;
  int fd = -1;      // the open file, for file events
  std::string path; // the file's path (the source of a rename)
  std::string to;   // the target of a rename
  uint64_t pos = 0; // offset of a read or write; the new size of a truncation
  const void* data = nullptr;
  size_t n = 0;
};
using FileSeamFn = int (*)(const FileEventInfo&);
extern FileSeamFn FileSeam;

// True when the last read of these services on this thread failed with an
// I/O error of the system (its code 100 then means the disk, not an end of
// file reached).
bool LastReadFailed();

// Maps an errno to the DOS result code of the error table.
uint16_t DosCodeFromErrno(int err, bool writing = false);

// Resolves each component of a path against what exists: an exact match
// first; only without one, the one entry equal ignoring ASCII case. When two
// or more entries are equal ignoring case, none is taken and `ambiguous` is
// set: the file services then answer 2 ("File not found") rather than pick
// one. Missing components keep the case they were given (a created file
// takes that case).
std::string ResolvePath(const std::string& path, bool* ambiguous = nullptr);

uint16_t FileOpen(const std::string& path, File& f, bool readOnly = false);
// The same for the files of a log: anything but a regular file (a FIFO, a
// device, a socket) is refused with 5 at once, never read or waited on.
uint16_t FileOpenRegular(const std::string& path, File& f, bool readOnly = false);
uint16_t FileCreate(const std::string& path, File& f); // create or truncate
// For the system's own work files: no symlink followed, mode 0600.
uint16_t FileCreatePrivate(const std::string& path, File& f);
// A file that must not exist yet (O_EXCL, no symlink followed), mode 0600:
// for work files that are renamed into place once complete. A stale file of
// that name from an earlier run is to be deleted first by the caller.
uint16_t FileCreateNew(const std::string& path, File& f);
// Permission bits (07777) of an existing file; the mode a created file gets
// by default (0666 less the umask); setting the bits of an open file.
uint16_t FileGetMode(const std::string& path, uint32_t& mode);
uint32_t DefaultFileMode();
uint16_t FileSetMode(File& f, uint32_t mode);
uint16_t FileClose(File& f);
// An advisory lock on the whole file, held until it is closed: exclusive
// for a writer, shared for readers. Without waiting: 5 while another open
// of the file holds a lock that conflicts.
uint16_t FileLock(File& f, bool exclusive);
bool FileIsOpen(const File& f);
// True while f.path still names the open file (the same device and inode);
// false once another file was renamed over it or it was deleted.
bool FileStillNamed(const File& f);

// Sequential I/O at the current position. `moved` gets the count actually
// moved; a short read returns 100, a short write 101.
uint16_t FileRead(File& f, void* buf, size_t n, size_t* moved = nullptr);
uint16_t FileWrite(File& f, const void* buf, size_t n, size_t* moved = nullptr);
// Positioned I/O (one system call each); same result rules.
uint16_t FileReadAt(File& f, uint64_t pos, void* buf, size_t n, size_t* moved = nullptr);
uint16_t FileWriteAt(File& f, uint64_t pos, const void* buf, size_t n, size_t* moved = nullptr);
uint16_t FileSeek(File& f, uint64_t pos);
uint16_t FileTell(File& f, uint64_t& pos);
uint16_t FileSize(File& f, uint64_t& size);
uint16_t FileTruncate(File& f); // cut at the current position
uint16_t FileSync(File& f);
// The file's data (and the size that reaches it) on the disk: fdatasync.
uint16_t FileSyncData(File& f);
// Starts writing the file's changed data to the disk without waiting: a
// later FileSyncData then waits for less. A hint; nothing is reported.
void FileStartWriteback(File& f);
// The directory holding `path` on the disk, so that a file created or
// renamed into it survives a power cut.
uint16_t DirSync(const std::string& path);

uint16_t FileDelete(const std::string& path);
uint16_t FileRename(const std::string& from, const std::string& to);
// Puts `from` in the place of `to` in one step, replacing it when it exists
// (a reader sees the old file or the new one, never none).
uint16_t FileReplace(const std::string& from, const std::string& to);

// DOS attribute bits.
constexpr uint8_t faReadOnly = 0x01;
constexpr uint8_t faHidden = 0x02;
constexpr uint8_t faSysFile = 0x04;
constexpr uint8_t faVolumeID = 0x08;
constexpr uint8_t faDirectory = 0x10;
constexpr uint8_t faArchive = 0x20;
constexpr uint8_t faAnyFile = 0x3F;

// directory = a directory; hidden = name starts with "."; read-only = no
// write permission for the user; system never; archive = a regular file.
uint16_t GetFileAttr(const std::string& path, uint8_t& attr);
uint16_t SetFileAttr(const std::string& path, uint8_t attr); // read-only bit only

// Free bytes of the file system that holds `path` (a file or a directory;
// for a file that does not exist yet, its directory).
uint16_t FreeSpace(const std::string& path, uint64_t& bytes);
// The same for the file system of an open file (no path lookup).
uint16_t FreeSpaceOf(const File& f, uint64_t& bytes);

// Full path from the current directory; "." and ".." folded, "~" expanded.
std::string ExpandPath(const std::string& name);
std::string CurrentDir();

// Directory search with DOS wildcards ("*", "?", case ignored) and attribute
// rules: entries with hidden or directory attributes are found only when the
// mask asks for them; ordinary files always.
struct SearchRec {
  std::string name;
  uint8_t attr = 0;
  uint64_t size = 0;
  uint16_t date = 0; // DOS packed date
  uint16_t time = 0; // DOS packed time
  // search state
  std::string dir;
  std::string pattern;
  uint8_t wanted = 0;
  size_t next = 0;
  std::string entries; // NUL-separated names still to visit
};
// Returns 0, or 18 ("no more files") / 2 / 3 when nothing matches.
uint16_t FindFirst(const std::string& mask, uint8_t attr, SearchRec& sr);
uint16_t FindNext(SearchRec& sr);
bool WildcardMatch(const std::string& pattern, const std::string& name);

} // namespace platform
