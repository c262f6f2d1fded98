// Saving text files without losing what Linux keeps about them: the new
// contents reach the link target, keep mode, owner, group, ACL, extended
// attributes and hard links, and a crash leaves either the old or the new
// file. Work files are ".NAME.PID-N" beside the file, mode 0600.
#include "platform/textfiles.h"

#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/process.h"

namespace platform {

int FailNextTextRead = 0, FailNextTextWrite = 0;

namespace {

std::string DirOf(const std::string& p) {
  size_t s = p.rfind('/');
  if (s == std::string::npos) return ".";
  return s == 0 ? "/" : p.substr(0, s);
}

std::string NameOf(const std::string& p) {
  size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

// Asked of the kernel, so that root, groups and ACLs count as they do for
// the write itself.
bool MayAccess(const std::string& p, int how) {
  return ::faccessat(AT_FDCWD, p.c_str(), how, AT_EACCESS) == 0;
}

uint16_t WriteAll(int fd, const std::string& data) {
  if (FailNextTextWrite != 0) {
    int e = FailNextTextWrite;
    FailNextTextWrite = 0;
    return DosCodeFromErrno(e, true);
  }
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
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && MayAccess(dir, W_OK | X_OK);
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

// The access ACL of `from` onto `fd`; true when there is none beyond the
// mode bits or it was copied.
bool CopyAcl(const std::string& from, int fd) {
  acl_t acl = ::acl_get_file(from.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return errno == ENOTSUP || errno == ENOSYS;
  bool ok = true;
  if (::acl_equiv_mode(acl, nullptr) != 0) ok = ::acl_set_fd(fd, acl) == 0;
  ::acl_free(acl);
  return ok;
}

// Every extended attribute of `from` (the ACL's own one aside) onto `fd`.
bool CopyXattrs(const std::string& from, int fd) {
  ssize_t n = ::listxattr(from.c_str(), nullptr, 0);
  if (n < 0) return errno == ENOTSUP || errno == ENOSYS;
  std::string names(size_t(n), '\0');
  n = ::listxattr(from.c_str(), names.data(), names.size());
  if (n < 0) return false;
  names.resize(size_t(n));
  for (size_t p = 0; p < names.size();) {
    std::string name = names.c_str() + p;
    p += name.size() + 1;
    if (name.empty() || name == "system.posix_acl_access" || name == "system.posix_acl_default")
      continue;
    ssize_t len = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
    if (len < 0) return false;
    std::string value(size_t(len), '\0');
    len = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
    if (len < 0) return false;
    if (::fsetxattr(fd, name.c_str(), value.data(), size_t(len), 0) != 0) return false;
  }
  return true;
}

bool HasExtendedAcl(const std::string& path) {
  acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return false;
  bool extended = ::acl_equiv_mode(acl, nullptr) != 0;
  ::acl_free(acl);
  return extended;
}

// Rewrites the file itself: its inode, and with it every name, link, ACL
// and attribute, stays.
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

// A new copy with the old one's mode, owner, group, ACL and attributes,
// renamed over it. False (and nothing changed) when the copy cannot keep
// all of them.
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
  // the mode first: setting an ACL sets the group bits from its mask
  if (::fchmod(fd, old.st_mode & 07777) != 0 || !CopyAcl(target, fd) || !CopyXattrs(target, fd) ||
      ::fstat(fd, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid ||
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

// "DIGITS-DIGITS": the process id of a work file's name, 0 when not one.
pid_t WorkFilePid(const std::string& tail) {
  size_t dash = tail.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 >= tail.size()) return 0;
  for (size_t i = 0; i < tail.size(); ++i)
    if (i != dash && (tail[i] < '0' || tail[i] > '9')) return 0;
  if (dash > 9) return 0;
  return pid_t(std::stol(tail.substr(0, dash)));
}

std::string StateDir() {
  std::string x = GetEnv("XDG_STATE_HOME");
  if (x.empty() || x[0] != '/') {
    std::string home = GetEnv("HOME");
    if (home.empty()) return "";
    x = home + "/.local/state";
  }
  return x + "/tavo";
}

// The name a file's recovery gets in the state directory: its whole path,
// "/" written as "%".
std::string StateName(const std::string& target) {
  std::string n = target;
  std::replace(n.begin(), n.end(), '/', '%');
  return n;
}

void MakeDirs(const std::string& dir) {
  for (size_t p = 1; p != std::string::npos;) {
    p = dir.find('/', p + 1);
    ::mkdir(dir.substr(0, p).c_str(), 0700);
  }
}

} // namespace

std::string LinkTarget(const std::string& path) {
  std::string p = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return p;
    std::string to(buf, size_t(n));
    p = to[0] == '/' ? to : DirOf(p) + "/" + to;
  }
  return p;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int PathKind(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? 2 : 1;
}

uint16_t CreateProbe(const std::string& path) {
  std::string target = LinkTarget(path);
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? 0 : DosCodeFromErrno(errno, true);
  ::close(fd);
  ::unlink(target.c_str());
  return 0;
}

static FileStamp StampFromStat(const struct stat& st) {
  FileStamp s;
  s.known = true;
  s.dev = uint64_t(st.st_dev);
  s.ino = uint64_t(st.st_ino);
  s.size = uint64_t(st.st_size);
  s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

FileStamp StampOf(const std::string& path) {
  struct stat st;
  if (::stat(LinkTarget(path).c_str(), &st) != 0) return FileStamp();
  return StampFromStat(st);
}

uint16_t ReadTextFile(const std::string& path, uint64_t limit, std::string& data, uint64_t& size,
                      FileStamp& stamp) {
  data.clear();
  size = 0;
  stamp = FileStamp();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DosCodeFromErrno(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 5;
  }
  stamp = StampFromStat(st);
  size = uint64_t(st.st_size);
  data.resize(size_t(std::min<uint64_t>(size, limit)));
  size_t done = 0;
  uint16_t rc = 0;
  while (done < data.size()) {
    if (FailNextTextRead != 0) {
      rc = DosCodeFromErrno(FailNextTextRead);
      FailNextTextRead = 0;
      break;
    }
    ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      rc = DosCodeFromErrno(errno);
      break;
    }
    if (n == 0) break; // shrunk while we read: what is there is the text
    done += size_t(n);
  }
  ::close(fd);
  data.resize(done);
  if (rc != 0) data.clear();
  return rc;
}

bool MayWriteFile(const std::string& path) { return MayAccess(LinkTarget(path), W_OK); }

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
    if (!MayAccess(dir, W_OK | X_OK)) return 5;
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return DosCodeFromErrno(errno, true);
    uint16_t rc = WriteAll(fd, data);
    uint16_t rcEnd = Finish(fd);
    if (rc == 0) rc = rcEnd;
    if (rc != 0) ::unlink(target.c_str()); // it did not exist: nothing is lost
    return rc;
  }
  if (!S_ISREG(st.st_mode) || !MayAccess(target, W_OK)) return 5;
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
  std::string dst = to;
  struct stat ds;
  if (!MayAccess(DirOf(dst), W_OK | X_OK)) {
    ::close(in);
    return 5;
  }
  if (::lstat(dst.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode)) {
    ::close(in);
    return 5;
  }
  std::string tmp;
  int out = CreateBeside(dst, tmp);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return DosCodeFromErrno(e, true);
  }
  uint16_t rc = 0;
  std::string data;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      rc = DosCodeFromErrno(errno);
      break;
    }
    if (n == 0) break;
    data.append(buf, size_t(n));
  }
  ::close(in);
  if (rc == 0) rc = WriteAll(out, data);
  // the file's group, so that the copy is read by whom the file is; when
  // that or the ACL cannot be had, only the owner reads it
  mode_t mode = st.st_mode & 0777;
  bool groupKept = ::fchown(out, uid_t(-1), st.st_gid) == 0;
  if (!groupKept) mode &= 0700;
  (void)::fchmod(out, mode); // the umask does not make a backup wider
  if (groupKept && HasExtendedAcl(src) && !CopyAcl(src, out)) (void)::fchmod(out, mode & 0700);
  uint16_t rcEnd = Finish(out);
  if (rc == 0) rc = rcEnd;
  // the old copy goes only now, replaced whole
  if (rc == 0 && ::rename(tmp.c_str(), dst.c_str()) != 0) rc = DosCodeFromErrno(errno, true);
  if (rc != 0)
    ::unlink(tmp.c_str());
  else
    SyncDir(DirOf(dst));
  return rc;
}

std::vector<std::string> RemoveStaleWorkFiles(const std::string& path) {
  std::vector<std::string> gone;
  std::string target = LinkTarget(path);
  std::string dir = DirOf(target), name = NameOf(target);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return gone;
  std::vector<std::string> prefixes = {"." + name + ".", "." + name + ".BAK."};
  while (dirent* e = ::readdir(d)) {
    std::string entry = e->d_name;
    pid_t pid = 0;
    for (const std::string& p : prefixes)
      if (!pid && entry.size() > p.size() && entry.compare(0, p.size(), p) == 0)
        pid = WorkFilePid(entry.substr(p.size()));
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue; // its save may still be running
    std::string full = dir + "/" + entry;
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 0077) != 0)
      continue;
    if (::unlink(full.c_str()) == 0) gone.push_back(entry);
  }
  ::closedir(d);
  std::sort(gone.begin(), gone.end());
  return gone;
}

static int CreateRecovery(const std::string& base, std::string& made) {
  for (int i = 0; i < 1000; ++i) {
    made = i == 0 ? base : base + "." + std::to_string(i);
    int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::string WriteRecoveryFile(const std::string& path, const std::string& data) {
  std::string target = LinkTarget(path);
  std::string made;
  int fd = -1;
  if (DirWritable(DirOf(target))) fd = CreateRecovery(target + ".save", made);
  if (fd < 0) {
    std::string state = StateDir();
    if (state.empty()) return "";
    MakeDirs(state);
    fd = CreateRecovery(state + "/" + StateName(target) + ".save", made);
  }
  if (fd < 0) return "";
  uint16_t rc = WriteAll(fd, data);
  uint16_t rcEnd = Finish(fd);
  if (rc != 0 || rcEnd != 0) {
    ::unlink(made.c_str());
    return "";
  }
  return made;
}

std::vector<std::string> RecoveryFilesFor(const std::string& path) {
  std::string target = LinkTarget(path);
  std::vector<std::string> found;
  std::string state = StateDir();
  for (const std::string& base :
       {target + ".save",
        state.empty() ? std::string() : state + "/" + StateName(target) + ".save"}) {
    if (base.empty()) continue;
    for (int i = 0; i < 1000; ++i) {
      std::string p = i == 0 ? base : base + "." + std::to_string(i);
      struct stat st;
      if (::lstat(p.c_str(), &st) != 0) {
        if (i > 0) break;
        continue;
      }
      if (S_ISREG(st.st_mode)) found.push_back(p);
    }
  }
  return found;
}

} // namespace platform
