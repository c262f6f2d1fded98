// Saving text files without losing what Linux keeps about them: the new
// contents reach the link target, keep mode, owner, group and hard links,
// and a crash leaves either the old or the new file.
#include "platform/textfiles.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform {

namespace {

// The permission bits decide for every user, root included, as the
// read-only attribute does on DOS.
bool MayWrite(const struct stat& st) {
  if (st.st_uid == geteuid()) return st.st_mode & S_IWUSR;
  if (st.st_gid == getegid()) return st.st_mode & S_IWGRP;
  return st.st_mode & S_IWOTH;
}

std::string DirOf(const std::string& p) {
  size_t s = p.rfind('/');
  if (s == std::string::npos) return ".";
  return s == 0 ? "/" : p.substr(0, s);
}

std::string NameOf(const std::string& p) {
  size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

uint16_t WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t r = ::pwrite(fd, data.data() + done, data.size() - done, off_t(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return DosCodeFromErrno(errno, true);
    }
    if (r == 0) return 101;
    done += size_t(r);
  }
  return 0;
}

uint16_t Finish(int fd) {
  uint16_t rc = 0;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) rc = DosCodeFromErrno(errno, true);
  if (::close(fd) != 0 && errno != EINTR && rc == 0) rc = DosCodeFromErrno(errno, true);
  return rc;
}

bool DirWritable(const std::string& dir) {
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && MayWrite(st) &&
         ::access(dir.c_str(), W_OK | X_OK) == 0;
}

void SyncDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A private file beside `target`, created anew (never through a link).
int CreateBeside(const std::string& target, std::string& tmp) {
  std::string dir = DirOf(target);
  for (int i = 0; i < 100; ++i) {
    tmp = dir + "/." + NameOf(target) + "." + std::to_string(::getpid()) + "-" + std::to_string(i);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Rewrites the file itself: its inode, and with it every name and link, stays.
uint16_t RewriteInPlace(const std::string& target, const std::string& data) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return DosCodeFromErrno(errno, true);
  // space first, so that a full disk fails before a byte is overwritten
  if (!data.empty()) {
    int e = ::posix_fallocate(fd, 0, off_t(data.size()));
    if (e == ENOSPC || e == EDQUOT || e == EFBIG) {
      ::close(fd);
      return 101;
    }
  }
  uint16_t rc = WriteAll(fd, data);
  if (rc == 0 && ::ftruncate(fd, off_t(data.size())) != 0) rc = DosCodeFromErrno(errno, true);
  uint16_t rcEnd = Finish(fd);
  return rc ? rc : rcEnd;
}

// A new copy with the old one's mode, owner and group, renamed over it.
// False (and nothing changed) when the copy cannot keep all of them.
bool ReplaceByRename(const std::string& target, const struct stat& old, const std::string& data,
                     uint16_t& rc) {
  std::string tmp;
  int fd = CreateBeside(target, tmp);
  if (fd < 0) return false;
  auto drop = [&] {
    ::close(fd);
    ::unlink(tmp.c_str());
  };
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, uid_t(-1), old.st_gid);
  struct stat now;
  if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0 ||
      now.st_uid != old.st_uid || now.st_gid != old.st_gid ||
      (now.st_mode & 07777) != (old.st_mode & 07777)) {
    drop();
    return false;
  }
  rc = WriteAll(fd, data);
  if (rc != 0) {
    drop();
    return true;
  }
  rc = Finish(fd);
  if (rc == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) rc = DosCodeFromErrno(errno, true);
  if (rc != 0)
    ::unlink(tmp.c_str());
  else
    SyncDir(DirOf(target));
  return true;
}

} // namespace

std::string LinkTarget(const std::string& path) {
  std::string p = ResolvePath(path);
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return p;
    std::string to(buf, size_t(n));
    p = ResolvePath(to[0] == '/' ? to : DirOf(p) + "/" + to);
  }
  return p;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(ResolvePath(a).c_str(), &sa) == 0 && ::stat(ResolvePath(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

uint16_t FileSaveText(const std::string& path, const std::string& data) {
  if (path.empty()) return 2;
  std::string target = LinkTarget(path);
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return DosCodeFromErrno(errno, true);
    std::string dir = DirOf(target);
    struct stat ds;
    if (::stat(dir.c_str(), &ds) != 0) return 3;
    if (!S_ISDIR(ds.st_mode)) return 3;
    if (!MayWrite(ds)) return 5;
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return DosCodeFromErrno(errno, true);
    uint16_t rc = WriteAll(fd, data);
    uint16_t rcEnd = Finish(fd);
    if (rc == 0) rc = rcEnd;
    if (rc != 0) ::unlink(target.c_str()); // it did not exist: nothing is lost
    return rc;
  }
  if (!S_ISREG(st.st_mode) || !MayWrite(st)) return 5;
  // a file with several names is one inode: only writing it in place keeps them
  uint16_t rc = 0;
  if (st.st_nlink == 1 && DirWritable(DirOf(target)) && ReplaceByRename(target, st, data, rc))
    return rc;
  return RewriteInPlace(target, data);
}

uint16_t FileCopy(const std::string& from, const std::string& to) {
  std::string src = LinkTarget(from);
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return DosCodeFromErrno(errno);
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return 5;
  }
  std::string dst = ResolvePath(to);
  struct stat ds;
  if (::stat(DirOf(dst).c_str(), &ds) == 0 && !MayWrite(ds)) {
    ::close(in);
    return 5;
  }
  if (::lstat(dst.c_str(), &ds) == 0) {
    if (S_ISDIR(ds.st_mode) || ::unlink(dst.c_str()) != 0) {
      ::close(in);
      return 5;
    }
  }
  int out =
      ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return DosCodeFromErrno(e, true);
  }
  uint16_t rc = 0;
  char buf[1 << 16];
  off_t pos = 0;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      rc = DosCodeFromErrno(errno);
      break;
    }
    if (n == 0) break;
    ssize_t done = 0;
    while (done < n) {
      ssize_t w = ::pwrite(out, buf + done, size_t(n - done), pos + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        rc = w < 0 ? DosCodeFromErrno(errno, true) : 101;
        break;
      }
      done += w;
    }
    if (rc) break;
    pos += n;
  }
  ::close(in);
  (void)::fchmod(out, st.st_mode & 0777); // the umask does not make a backup wider
  uint16_t rcEnd = Finish(out);
  if (rc == 0) rc = rcEnd;
  if (rc != 0) ::unlink(dst.c_str());
  return rc;
}

} // namespace platform
