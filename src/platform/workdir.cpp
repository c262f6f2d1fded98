/*
 * Picks a base directory, clears out what dead runs left there and creates a fresh directory for
 * the current process. The pid in the directory name links these steps: a later run reads it back
 * to decide whether the owner still lives. Failure texts gather in PrivateDirFailure, which every
 * MakePrivateDir call starts afresh.
 */
#include "platform/workdir.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/process.h"

namespace platform {

namespace {
bool IsDir(const std::string& p) {
  struct stat st {};
  return !p.empty() && p[0] == '/' && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The pid in a run's directory name "tavo-PID-XXXXXX", 0 when it is none.
long PidOfName(const char* name) {
  if (std::strncmp(name, "tavo-", 5) != 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(name + 5, &end, 10);
  // The tail must be a dash and six characters, 7 in all: "tavo-812-aB3xYz" gives 812,
  // "tavo-812-old" gives 0.
  return pid > 0 && end && *end == '-' && std::strlen(end) == 7 ? pid : 0;
}

// Removes the directories of this user's runs under `base` whose process is
// gone (a kill -9, a crash): their files first, never through a link.
void RemoveStale(const std::string& base) {
  DIR* d = ::opendir(base.c_str());
  if (!d) return;
  const int dfd = ::dirfd(d);
  while (struct dirent* e = ::readdir(d)) {
    const long pid = PidOfName(e->d_name);
    if (pid == 0 || pid == long(::getpid())) continue;
    // Signal 0 only probes; EPERM means the process exists under another user, so ESRCH alone
    // counts as gone.
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue; // still running
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid())
      continue;
    const int sub = ::openat(dfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    // On success the stream owns `sub` and closedir closes it; only the else branch closes it by
    // hand.
    if (DIR* s = ::fdopendir(sub)) {
      while (struct dirent* f = ::readdir(s))
        if (std::strcmp(f->d_name, ".") != 0 && std::strcmp(f->d_name, "..") != 0)
          ::unlinkat(sub, f->d_name, 0);
      ::closedir(s);
    } else {
      ::close(sub);
    }
    ::unlinkat(dfd, e->d_name, AT_REMOVEDIR);
  }
  ::closedir(d);
}
} // namespace

std::string PrivateDirFailure;

uint16_t MakePrivateDir(std::string& dir) {
  PrivateDirFailure.clear();
  // Stays 3 when no candidate is an absolute path to a directory.
  uint16_t code = 3;
  // the first of the places that takes a directory
  for (const std::string& candidate :
       {GetEnv("XDG_RUNTIME_DIR"), GetEnv("TMPDIR"), std::string("/tmp")}) {
    std::string base = candidate;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (!IsDir(base)) continue;
    RemoveStale(base);
    std::string tmpl = base + "/tavo-" + std::to_string(::getpid()) + "-XXXXXX";
    // mkdtemp replaces the X's in place, so `tmpl` then holds the real name.
    if (::mkdtemp(tmpl.data())) {
      dir = tmpl;
      return 0;
    }
    // Saved at once, since later calls may change errno.
    const int err = errno;
    code = DosCodeFromErrno(err, true);
    if (!PrivateDirFailure.empty()) PrivateDirFailure += "; ";
    PrivateDirFailure += base + ": " + std::strerror(err);
  }
  if (PrivateDirFailure.empty()) PrivateDirFailure = "no directory for the swap files";
  return code;
}

uint16_t RemoveDir(const std::string& dir) {
  return ::rmdir(dir.c_str()) == 0 ? 0 : DosCodeFromErrno(errno, true);
}

} // namespace platform
