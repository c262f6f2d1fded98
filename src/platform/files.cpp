// File services: POSIX calls with their failures turned into DOS result codes.
#include "platform/files.h"

#include "platform/internal.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

// `writing` matters only for EIO and for errors not listed: a failed read gives 100 and a failed
// write 101. The listed ones keep one code either way, so ENOSPC is 101 even when `writing` is
// left false.
uint16_t DosCodeFromErrno(int err, bool writing) {
  switch (err) {
  case 0:
    return 0;
  case ENOENT:
    return 2;
  case ENOTDIR:
  case ENAMETOOLONG:
    return 3;
  case EMFILE:
  case ENFILE:
    return 4;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
  case EEXIST:
  case ENOTEMPTY:
  case ETXTBSY:
  case ELOOP:
    return 5;
  case EBADF:
    return 6;
  case ENOMEM:
    return 8;
  case EINVAL:
    return 12;
  case EXDEV:
    return 17;
  case ENXIO:
  case ENODEV:
    return 21;
  case ESPIPE:
    return 25;
  case EBUSY:
    return 32;
  case EAGAIN:
  case ENOLCK:
    return 33;
  case ENOSPC:
  case EFBIG:
  case EDQUOT:
  case EPIPE:
    return 101;
  case EIO:
    return writing ? 101 : 100;
  default:
    return writing ? 101 : 100;
  }
}

bool FileIsOpen(const File& f) { return f.fd >= 0; }

// While this is null, Ask lets everything through. A hook set here is asked before the system call
// it stands for, except for Create, which is asked once the file is open.
FileSeamFn FileSeam = nullptr;
// Per thread: the import reads its ADIF file on a thread of its own while
// the log is read on the first.
static thread_local bool readFailed = false;
// Tells an error from the end of the file, as a short read returns 100 in both cases. It is true
// only when the read itself failed or the seam refused it; the next FileRead or FileReadAt on this
// thread clears it.
bool LastReadFailed() { return readFailed; }

// The seam's verdict on one event: 0 to go on, else the errno to fail with.
static int Ask(FileEvent kind, const File* f, const std::string& path, uint64_t pos = 0,
               const void* data = nullptr, size_t n = 0, const std::string& to = std::string()) {
  if (!FileSeam) return 0;
  FileEventInfo e;
  e.kind = kind;
  e.fd = f ? f->fd : -1;
  // An open file brings its own path, so callers that pass `f` leave `path` empty.
  e.path = f ? f->path : path;
  e.to = to;
  e.pos = pos;
  e.data = data;
  e.n = n;
  return FileSeam(e);
}

// ENOENT is "file not found" when the directory exists, else "path not found".
static uint16_t CodeFor(int err, const std::string& resolved, bool writing = false) {
  if (err != ENOENT) return DosCodeFromErrno(err, writing);
  // Trailing slashes are skipped before the last part is cut off: "/a/b/" is judged by "/a",
  // giving 3 if that is missing and 2 if it is there. A name with no slash before it gives 2.
  size_t e = resolved.find_last_not_of('/');
  size_t s = e == std::string::npos ? std::string::npos : resolved.find_last_of('/', e);
  if (s == std::string::npos) return 2;
  std::string dir = s == 0 ? "/" : resolved.substr(0, s);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
  return 2;
}

static bool UserMayWrite(const struct stat& st);

// `st` gets the open file's stat.
static uint16_t OpenWith(const std::string& path, File& f, int flags, mode_t mode,
                         struct stat& st) {
  // Every open and create comes through here. `f` must not hold an open descriptor on entry, since
  // it is overwritten without being closed; it is not touched until the open has passed its
  // checks.
  if (path.empty()) return 2;
  bool ambiguous = false;
  std::string resolved = ResolvePath(path, &ambiguous);
  if (ambiguous) return 2;
  // The read-only attribute holds for every user (root included), as on
  // DOS; checked before O_TRUNC could cut the file or O_CREAT make one, and
  // for an open of what is there, on the file opened.
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  const bool before = writing && (flags & (O_TRUNC | O_CREAT));
  if (before) {
    struct stat pre;
    // Only regular files are held to the attribute; a device node is left to the kernel's own
    // permission check.
    if (::stat(resolved.c_str(), &pre) == 0 && S_ISREG(pre.st_mode) && !UserMayWrite(pre)) return 5;
  }
  int fd;
  // A signal can interrupt a slow open, which is then simply tried again. O_CLOEXEC keeps the
  // descriptor from programs started later.
  do fd = ::open(resolved.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return CodeFor(errno, resolved, writing);
  // open() accepts a directory when it is asked for reading only, so the stat is what refuses it.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      (writing && !before && S_ISREG(st.st_mode) && !UserMayWrite(st))) {
    ::close(fd);
    return 5; // a directory is not a file; a read-only one is not written
  }
  f.fd = fd;
  f.path = resolved;
  if (flags & O_CREAT) {
    // Asked after the open so that the hook gets a live descriptor and the resolved path. A
    // refusal closes the file again but does not undo the creation or the truncation.
    if (int e = Ask(FileEvent::Create, &f, resolved)) {
      ::close(fd);
      f.fd = -1;
      return DosCodeFromErrno(e, true);
    }
  }
  return 0;
}

uint16_t FileOpen(const std::string& path, File& f, bool readOnly) {
  struct stat st;
  // Without `readOnly` the file is opened for both reading and writing, so one the user may not
  // write fails with 5 instead of falling back to reading.
  return OpenWith(path, f, readOnly ? O_RDONLY : O_RDWR, 0, st);
}

uint16_t FileOpenRegular(const std::string& path, File& f, bool readOnly) {
  // O_NONBLOCK: the open of a FIFO or a device returns at once (instead of
  // waiting for a writer), so that it can be refused unread.
  struct stat st;
  uint16_t rc = OpenWith(path, f, (readOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK, 0, st);
  if (rc != 0) return rc;
  // The stat was taken from the descriptor, so it describes the file really opened even if the
  // name has since moved to another.
  if (!S_ISREG(st.st_mode)) {
    FileClose(f);
    return 5;
  }
  // the status flags it was opened with, O_NONBLOCK off
  if (::fcntl(f.fd, F_SETFL, 0) != 0) {
    // Saved first, because the close may overwrite errno.
    int e = errno;
    FileClose(f);
    return DosCodeFromErrno(e);
  }
  return 0;
}

uint16_t FileCreate(const std::string& path, File& f) {
  struct stat st;
  // A new file gets 0666 less the umask; an existing one is cut to nothing and keeps its mode.
  return OpenWith(path, f, O_RDWR | O_CREAT | O_TRUNC, 0666, st);
}

uint16_t FileCreatePrivate(const std::string& path, File& f) {
  struct stat st;
  // O_NOFOLLOW makes the open fail with ELOOP, hence 5, when the last part of the resolved path is
  // a symbolic link, so the link's target is neither cut nor has its mode changed.
  uint16_t rc = OpenWith(path, f, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600, st);
  if (rc != 0) return rc;
  // An existing file keeps its mode through O_TRUNC; work files are private.
  if ((st.st_mode & 07777) != 0600 && fchmod(f.fd, 0600) != 0) {
    int e = errno;
    FileClose(f);
    return DosCodeFromErrno(e, true);
  }
  return 0;
}

uint16_t FileCreateNew(const std::string& path, File& f) {
  struct stat st;
  // O_EXCL makes the check and the creation one step: if anything has the name already, even a
  // dangling link, the result is 5 and nothing is changed.
  uint16_t rc = OpenWith(path, f, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, st);
  if (rc != 0) return rc;
  // With a umask of 0277, for example, the file would start as 0400; fchmod is not subject to the
  // umask and brings it back to 0600.
  if ((st.st_mode & 07777) != 0600 && fchmod(f.fd, 0600) != 0) { // the umask may take more
    int e = errno;
    FileClose(f);
    return DosCodeFromErrno(e, true);
  }
  return 0;
}

uint16_t FileGetMode(const std::string& path, uint32_t& mode) {
  std::string resolved = ResolvePath(path);
  struct stat st;
  if (::stat(resolved.c_str(), &st) != 0) return CodeFor(errno, resolved);
  // Keeps the permission, set-id and sticky bits and drops the file type, the same range
  // FileSetMode accepts.
  mode = uint32_t(st.st_mode & 07777);
  return 0;
}

uint32_t DefaultFileMode() {
  // The umask can be read only by setting another, so 022 stands in for a moment and the old one
  // is put back. A umask of 022 yields 0644, one of 077 yields 0600.
  mode_t mask = ::umask(022);
  ::umask(mask);
  return uint32_t(0666 & ~mask);
}

uint16_t FileSetMode(File& f, uint32_t mode) {
  if (f.fd < 0) return 6;
  // Sets the bits exactly as given, whatever the umask, and on the open file, so a rename in
  // between makes no difference.
  if (fchmod(f.fd, mode_t(mode & 07777)) != 0) return DosCodeFromErrno(errno, true);
  return 0;
}

uint16_t FileLock(File& f, bool exclusive) {
  if (f.fd < 0) return 6;
  int rc;
  // LOCK_NB returns at once instead of waiting for the holder. The lock belongs to this opening of
  // the file: a second open conflicts with it even inside the same program, and closing the last
  // descriptor of this opening releases it.
  do rc = ::flock(f.fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return 0;
  // A lock held elsewhere is reported as 5 here; DosCodeFromErrno would turn the same errno into
  // 33.
  return errno == EWOULDBLOCK ? 5 : DosCodeFromErrno(errno, true);
}

// Compares device and inode, so it turns false once the name is deleted or another file has been
// renamed over it, although the descriptor still works. A failed stat counts as false too.
bool FileStillNamed(const File& f) {
  struct stat open, named;
  if (f.fd < 0 || ::fstat(f.fd, &open) != 0 || ::stat(f.path.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

uint16_t FileClose(File& f) {
  if (f.fd < 0) return 6;
  int rc = ::close(f.fd);
  // Cleared before the result is looked at: Linux frees the number even when close fails, and
  // closing it again could hit a file opened since. `path` stays, and a second FileClose returns
  // 6.
  f.fd = -1;
  // close() may report a deferred write error; the descriptor is gone anyway.
  if (rc != 0 && errno != EINTR) return DosCodeFromErrno(errno, true);
  return 0;
}

// Repeats `op` until n bytes have moved, passing the count so far so that each call resumes where
// the last stopped. Asked for 512 bytes with 200 left in the file, it gets 200, then 0, and
// returns 100 with `moved` at 200. With n of 0 it succeeds without calling `op`.
template <class Op>
static uint16_t Transfer(File& f, size_t n, size_t* moved, bool writing, Op op) {
  if (moved) *moved = 0;
  if (f.fd < 0) return 6;
  size_t done = 0;
  while (done < n) {
    ssize_t r = op(done);
    if (r < 0) {
      // Nothing was moved by an interrupted call, so the same piece is asked for again.
      if (errno == EINTR) continue;
      if (!writing) readFailed = true;
      if (moved) *moved = done;
      return DosCodeFromErrno(errno, writing);
    }
    // Zero means the end of the file on a read; going on would loop for ever.
    if (r == 0) break;
    done += size_t(r);
  }
  if (moved) *moved = done;
  if (done < n) return writing ? 101 : 100;
  return 0;
}

// A failure the seam asks for, as the transfer would report it.
static uint16_t Refused(int e, size_t* moved, bool writing) {
  if (moved) *moved = 0;
  if (!writing) readFailed = true;
  return DosCodeFromErrno(e, writing);
}

// Transfers ask the seam before Transfer checks the descriptor, so a closed file needs a position
// too: it gets 0, and the hook sees an fd of -1.
static off_t Here(const File& f) { return f.fd < 0 ? 0 : ::lseek(f.fd, 0, SEEK_CUR); }

uint16_t FileRead(File& f, void* buf, size_t n, size_t* moved) {
  readFailed = false;
  if (int e = Ask(FileEvent::Read, &f, "", uint64_t(Here(f)), nullptr, n))
    return Refused(e, moved, false);
  // Uses and advances the file's own position, unlike FileReadAt.
  return Transfer(f, n, moved, false, [&](size_t done) {
    return ::read(f.fd, static_cast<char*>(buf) + done, n - done);
  });
}

uint16_t FileWrite(File& f, const void* buf, size_t n, size_t* moved) {
  if (int e = Ask(FileEvent::Write, &f, "", uint64_t(Here(f)), buf, n))
    return Refused(e, moved, true);
  return Transfer(f, n, moved, true, [&](size_t done) {
    return ::write(f.fd, static_cast<const char*>(buf) + done, n - done);
  });
}

uint16_t FileReadAt(File& f, uint64_t pos, void* buf, size_t n, size_t* moved) {
  readFailed = false;
  // off_t is signed, so a larger position would turn negative. 25 is also what ESPIPE maps to.
  if (pos > uint64_t(INT64_MAX)) return 25;
  if (int e = Ask(FileEvent::Read, &f, "", pos, nullptr, n)) return Refused(e, moved, false);
  // pread takes its own offset and leaves the file position alone, so this can be mixed with
  // FileRead and FileSeek without saving and restoring it.
  return Transfer(f, n, moved, false, [&](size_t done) {
    return ::pread(f.fd, static_cast<char*>(buf) + done, n - done, off_t(pos + done));
  });
}

uint16_t FileWriteAt(File& f, uint64_t pos, const void* buf, size_t n, size_t* moved) {
  if (pos > uint64_t(INT64_MAX)) return 25;
  if (int e = Ask(FileEvent::Write, &f, "", pos, buf, n)) return Refused(e, moved, true);
  // As with pread, the position FileWrite and FileTruncate work from does not move.
  return Transfer(f, n, moved, true, [&](size_t done) {
    return ::pwrite(f.fd, static_cast<const char*>(buf) + done, n - done, off_t(pos + done));
  });
}

uint16_t FileSeek(File& f, uint64_t pos) {
  if (f.fd < 0) return 6;
  if (pos > uint64_t(INT64_MAX)) return 25;
  // A position past the end is accepted; the file grows only when something is written there.
  if (::lseek(f.fd, off_t(pos), SEEK_SET) < 0) return DosCodeFromErrno(errno);
  return 0;
}

uint16_t FileTell(File& f, uint64_t& pos) {
  if (f.fd < 0) return 6;
  off_t p = ::lseek(f.fd, 0, SEEK_CUR);
  if (p < 0) return DosCodeFromErrno(errno);
  pos = uint64_t(p);
  return 0;
}

uint16_t FileSize(File& f, uint64_t& size) {
  if (f.fd < 0) return 6;
  struct stat st;
  if (fstat(f.fd, &st) != 0) return DosCodeFromErrno(errno);
  size = uint64_t(st.st_size);
  return 0;
}

uint16_t FileTruncate(File& f) {
  if (f.fd < 0) return 6;
  // The current position becomes the file's length, so callers seek first. With the position at
  // 100, a file of 300 bytes keeps its first 100, and one of 50 is extended with zeros.
  off_t p = ::lseek(f.fd, 0, SEEK_CUR);
  if (p < 0) return DosCodeFromErrno(errno);
  if (int e = Ask(FileEvent::Truncate, &f, "", uint64_t(p))) return DosCodeFromErrno(e, true);
  if (::ftruncate(f.fd, p) != 0) return DosCodeFromErrno(errno, true);
  return 0;
}

uint16_t FileSync(File& f) {
  if (f.fd < 0) return 6;
  if (int e = Ask(FileEvent::Sync, &f, "")) return DosCodeFromErrno(e, true);
  // EINVAL and EROFS mean the file is of a kind that cannot be synced, such as a pipe, so there is
  // nothing to wait for and they count as success.
  if (::fsync(f.fd) != 0 && errno != EINVAL && errno != EROFS) return DosCodeFromErrno(errno, true);
  return 0;
}

uint16_t FileSyncData(File& f) {
  if (f.fd < 0) return 6;
  if (int e = Ask(FileEvent::Sync, &f, "")) return DosCodeFromErrno(e, true);
  int rc;
  // fdatasync may leave out metadata such as the times, but still writes what is needed to read
  // the data back, a changed size included.
  do rc = ::fdatasync(f.fd);
  while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno != EINVAL && errno != EROFS) return DosCodeFromErrno(errno, true);
  return 0;
}

void FileStartWriteback(File& f) {
  // A length of 0 means up to the end of the file. This only starts the writing and ignores the
  // outcome, so it promises nothing about what is on disk; FileSync or FileSyncData is still
  // needed for that.
  if (f.fd >= 0) ::sync_file_range(f.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// Takes the path of an entry and syncs the directory holding it: "/a/b" syncs "/a". Syncing a file
// does not by itself secure its name, so this belongs after a create, rename or delete that must
// last.
uint16_t DirSync(const std::string& path) {
  std::string resolved = ResolvePath(path);
  size_t s = resolved.find_last_of('/');
  std::string dir = s == std::string::npos ? "." : (s == 0 ? "/" : resolved.substr(0, s));
  if (int e = Ask(FileEvent::DirSync, nullptr, dir)) return DosCodeFromErrno(e, true);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return CodeFor(errno, dir);
  int rc;
  do rc = ::fsync(fd);
  while (rc != 0 && errno == EINTR);
  // Kept before the close can change it; it means something only when rc is not 0.
  int e = errno;
  ::close(fd);
  if (rc != 0 && e != EINVAL && e != EROFS) return DosCodeFromErrno(e, true);
  return 0;
}

uint16_t FileDelete(const std::string& path) {
  if (path.empty()) return 2;
  bool ambiguous = false;
  std::string resolved = ResolvePath(path, &ambiguous);
  if (ambiguous) return 2;
  struct stat st;
  // lstat looks at the entry itself, so a symbolic link to a directory can be deleted as a link,
  // while a real directory is refused.
  if (::lstat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 5;
  if (int e = Ask(FileEvent::Delete, nullptr, resolved)) return DosCodeFromErrno(e, true);
  if (::unlink(resolved.c_str()) != 0) return CodeFor(errno, resolved, true);
  return 0;
}

uint16_t FileRename(const std::string& from, const std::string& to) {
  if (from.empty()) return 2;
  if (to.empty()) return 3;
  bool srcAmbiguous = false, dstAmbiguous = false;
  std::string src = ResolvePath(from, &srcAmbiguous);
  std::string dst = ResolvePath(to, &dstAmbiguous);
  if (srcAmbiguous) return 2;
  if (dstAmbiguous) return 5; // entries of that name exist: not replaced
  struct stat st;
  if (::lstat(src.c_str(), &st) != 0) return CodeFor(errno, src);
  if (int e = Ask(FileEvent::Rename, nullptr, src, 0, nullptr, 0, dst))
    return DosCodeFromErrno(e, true);
  // As on DOS, an existing target is not replaced. The same entry under
  // another letter case is a change of case, not a collision.
  if (src != dst) {
    // The kernel checks for the target and renames in one step, so a file that appears meanwhile
    // is not overwritten; an existing target gives EEXIST, hence 5.
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL or ENOSYS says that the file system or kernel lacks the flag, and only then do the
    // separate check and plain rename below take over.
    if (errno != EINVAL && errno != ENOSYS) return CodeFor(errno, dst, true);
    if (::lstat(dst.c_str(), &st) == 0) return 5;
  } else {
    // Both names resolved to one entry, and renaming it to its resolved name would change nothing.
    dst = to; // the case that was asked for
  }
  if (::rename(src.c_str(), dst.c_str()) != 0) return DosCodeFromErrno(errno, true);
  return 0;
}

uint16_t FileReplace(const std::string& from, const std::string& to) {
  if (from.empty()) return 2;
  if (to.empty()) return 3;
  std::string src = ResolvePath(from);
  std::string dst = ResolvePath(to);
  if (int e = Ask(FileEvent::Rename, nullptr, src, 0, nullptr, 0, dst))
    return DosCodeFromErrno(e, true);
  // Unlike FileRename this takes the place of an existing target, in one step: whoever opens the
  // name finds either the old file or the new one. Across file systems it fails with 17, as
  // nothing is copied.
  if (::rename(src.c_str(), dst.c_str()) != 0) return CodeFor(errno, dst, true);
  return 0;
}

static bool UserMayWrite(const struct stat& st) {
  // The first class that fits decides alone: an owner with mode 0464 may not write, though the
  // group may. The mode bits are read instead of asking access(), which would let root write
  // nearly everything.
  if (st.st_uid == geteuid()) return st.st_mode & S_IWUSR;
  if (st.st_gid == getegid()) return st.st_mode & S_IWGRP;
  return st.st_mode & S_IWOTH;
}

static std::string BaseName(const std::string& p) {
  // "/a/b/" gives "b": e stops at the b, s at the slash before it. A path of nothing but slashes
  // gives "/".
  size_t e = p.find_last_not_of('/');
  if (e == std::string::npos) return "/";
  size_t s = p.find_last_of('/', e);
  return p.substr(s == std::string::npos ? 0 : s + 1, e - (s == std::string::npos ? 0 : s + 1) + 1);
}

// Shared by GetFileAttr and FindNext, so both report alike. `name` serves only for the leading dot
// that marks hidden entries; devices, pipes and sockets get neither the directory nor the archive
// bit.
uint8_t detail::AttrFromStat(const std::string& name, const struct stat& st) {
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode))
    a |= faDirectory;
  else if (S_ISREG(st.st_mode))
    a |= faArchive;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= faHidden;
  if (!UserMayWrite(st)) a |= faReadOnly;
  return a;
}

uint16_t GetFileAttr(const std::string& path, uint8_t& attr) {
  if (path.empty()) return 2;
  bool ambiguous = false;
  std::string resolved = ResolvePath(path, &ambiguous);
  if (ambiguous) return 2;
  struct stat st;
  if (::stat(resolved.c_str(), &st) != 0) return CodeFor(errno, resolved);
  // stat follows links, so the type and read-only bits are the target's, while the hidden bit
  // comes from the name in the path.
  attr = detail::AttrFromStat(BaseName(resolved), st);
  return 0;
}

uint16_t SetFileAttr(const std::string& path, uint8_t attr) {
  if (path.empty()) return 2;
  bool ambiguous = false;
  std::string resolved = ResolvePath(path, &ambiguous);
  if (ambiguous) return 2;
  struct stat st;
  if (::stat(resolved.c_str(), &st) != 0) return DosCodeFromErrno(errno);
  mode_t m = st.st_mode & 07777;
  // Only the read-only bit has an effect. Setting it takes write permission from everyone,
  // clearing it gives it back to the owner alone: 0664 becomes 0444, then 0644.
  if (attr & faReadOnly)
    m &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    m |= S_IWUSR;
  if (::chmod(resolved.c_str(), m) != 0) return DosCodeFromErrno(errno, true);
  return 0;
}

uint16_t FreeSpaceOf(const File& f, uint64_t& bytes) {
  if (f.fd < 0) return 6;
  struct statvfs vs;
  if (::fstatvfs(f.fd, &vs) != 0) return DosCodeFromErrno(errno);
  // f_bavail counts the blocks open to ordinary users, without the reserve for root, in units of
  // f_frsize: 1000 blocks of 4096 bytes make 4096000.
  bytes = uint64_t(vs.f_bavail) * uint64_t(vs.f_frsize);
  return 0;
}

uint16_t FreeSpace(const std::string& path, uint64_t& bytes) {
  std::string p = ResolvePath(path.empty() ? std::string(".") : path);
  struct statvfs vs;
  // Climbs one directory per try: for "/a/b/c" with only "/a" there, it asks "/a/b/c", "/a/b",
  // then "/a". The limit ends the loop when even "." or "/" is not found, since those lead back to
  // themselves.
  for (int tries = 0; tries < 64; ++tries) {
    if (::statvfs(p.c_str(), &vs) == 0) {
      bytes = uint64_t(vs.f_bavail) * uint64_t(vs.f_frsize);
      return 0;
    }
    if (errno != ENOENT) return DosCodeFromErrno(errno);
    // Not there yet: ask the directory that would hold it.
    size_t e = p.find_last_not_of('/');
    // Searching back from the last character that is not a slash drops a whole part each time,
    // even when the path ends in slashes.
    size_t s = e == std::string::npos ? std::string::npos : p.find_last_of('/', e);
    if (s == std::string::npos)
      p = ".";
    else if (s == 0)
      p = "/";
    else
      p = p.substr(0, s);
  }
  return 3;
}

} // namespace platform
