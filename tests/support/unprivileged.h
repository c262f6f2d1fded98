// Runs a check as an ordinary user. Permission checks mean nothing to the
// superuser, and CI runs as root: there the check runs in a child that has
// dropped to `nobody` first. The check's result is the child's exit status.
#pragma once
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Returns what `check` returned (0..255), or -1 when the child could not
// drop its privileges or died.
inline int RunUnprivileged(const std::function<int()>& check) {
  if (geteuid() != 0) return check();
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) return -1;
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0)
      _exit(255);
    _exit(check() & 0xFF);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

} // namespace testsupport
