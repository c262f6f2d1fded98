// The shell in a pseudo-terminal: start, input, size, output passed on, and
// the freeze of its session during a pop-up.
#include "platform/shell.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>
#include <vterm.h>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/internal.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/renderer.h"

#include "platform/shell_internal.h"

namespace platform {

namespace {

// The shell's end must wake the loop even while a job it left behind keeps
// the pseudo-terminal open.
volatile sig_atomic_t childEnded = 0;

void OnChild(int) {
  int saved = errno;
  childEnded = 1;
  if (detail::wakeFd >= 0) {
    char b = 1;
    ssize_t r = ::write(detail::wakeFd, &b, 1);
    (void)r;
  }
  errno = saved;
}

void ResetSignalsForChild() {
  // every disposition we set (handlers, SIGPIPE ignored) back to the default
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, SIG_DFL);
  // The signal mask survives exec, so a signal blocked here would stay blocked in the shell and
  // its jobs.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace

std::string ShellStartFailure;

namespace {
int residentKey = -1;

std::string Hex(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}
} // namespace

void SetResidentMark(uint16_t hotKey) { residentKey = hotKey; }

bool ResidentHere(uint16_t hotKey) {
  const std::string mark = GetEnv("TAVO_RESIDENT");
  const char* tty = ::ttyname(0);
  if (mark.empty() || !tty) return false;
  char key[8] = {}, path[256] = {};
  long pid = 0;
  if (std::sscanf(mark.c_str(), "%ld %7s %255s", &pid, key, path) != 3) return false;
  return Hex(hotKey) == key && std::string(path) == tty;
}

bool ShellStart(Shell& sh, const std::string& program, int cols, int rows) {
  std::string prog = program;
  if (prog.empty()) prog = GetEnv("SHELL");
  if (prog.empty()) prog = "/bin/sh";
  ShellStartFailure.clear();
  // a path that cannot run is said before anything starts
  if (prog.find('/') != std::string::npos && ::access(prog.c_str(), X_OK) != 0) {
    ShellStartFailure = "cannot start the shell " + prog + ": " + std::strerror(errno);
    return false;
  }
  sh = Shell{};
  sh.cols = cols > 0 ? cols : 80;
  sh.rows = rows > 0 ? rows : 25;
  struct winsize ws {};
  ws.ws_col = uint16_t(sh.cols);
  ws.ws_row = uint16_t(sh.rows);
  struct termios tio;
  struct termios* tp = nullptr;
  if (detail::SavedTerminalModes(tio)) tp = &tio; // the shell gets the user's modes
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, tp, &ws);
  if (pid < 0) {
    ShellStartFailure = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    ResetSignalsForChild();
    if (residentKey >= 0) {
      const char* tty = ::ttyname(0);
      const std::string mark =
          std::to_string(::getppid()) + " " + Hex(unsigned(residentKey)) + " " + (tty ? tty : "?");
      ::setenv("TAVO_RESIDENT", mark.c_str(), 1);
    }
    std::string base = prog.substr(prog.rfind('/') + 1);
    ::execlp(prog.c_str(), base.c_str(), static_cast<char*>(nullptr));
    const std::string why =
        "tavo: cannot start the shell " + prog + ": " + std::strerror(errno) + "\r\n";
    ssize_t w = ::write(2, why.data(), why.size());
    (void)w;
    ::_exit(127);
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  // read until it has no more, without asking first
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  // A process of the session whose parent ends becomes our child instead of
  // init's, so that the freeze finds it below us (and we reap it).
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  struct sigaction sa {};
  sa.sa_handler = OnChild;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sa, nullptr);
  sh.master = master;
  sh.pid = pid;
  NewModel(sh);
  return true;
}

bool ShellPassOutput(Shell& sh) {
  if (sh.master < 0) return false;
  // What is there now, gathered up to a limit (a pseudo-terminal hands out
  // a few KiB per read): one pass through the model and one write.
  constexpr size_t kPass = size_t(256) << 10;
  static char buf[kPass];
  size_t got = 0;
  bool open = true;
  while (got < kPass) {
    if (sh.holding && sh.held.size() >= kHeldOutputLimit) break;
    ssize_t n = ::read(sh.master, buf + got, kPass - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break; // nothing more now
    if (n <= 0) {                        // EIO: the shell's side is closed
      open = false;
      break;
    }
    if (sh.holding)
      sh.held.append(buf + got, size_t(n));
    else
      got += size_t(n);
  }
  if (got > 0) {
    // the terminal first; the model reads the same bytes meanwhile
    QueueTerminalOutput(std::string(buf, got));
    FeedModel(sh, buf, got, true);
  }
  return open;
}

void ShellWrite(Shell& sh, const std::string& bytes) {
  size_t done = 0;
  while (sh.master >= 0 && done < bytes.size()) {
    ssize_t w = ::write(sh.master, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) { // the shell has not read its input yet
      struct pollfd pf {
        sh.master, POLLOUT, 0
      };
      ::poll(&pf, 1, -1);
      continue;
    }
    if (w <= 0) return;
    done += size_t(w);
  }
}

void ShellResize(Shell& sh, int cols, int rows) {
  if (cols <= 0 || rows <= 0) return;
  sh.cols = cols;
  sh.rows = rows;
  sh.pendingWrap = false;
  if (sh.vt) vterm_set_size(sh.vt, rows, cols);
  if (sh.master >= 0) {
    struct winsize ws {};
    ws.ws_col = uint16_t(cols);
    ws.ws_row = uint16_t(rows);
    ::ioctl(sh.master, TIOCSWINSZ, &ws);
  }
}

namespace {

struct Proc {
  int pid, depth;
  char state;
};

// A file of /proc read whole into buf (up to its size - 1); the length or -1.
ssize_t ReadSmall(const char* path, char* buf, size_t size) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t n = ::read(fd, buf, size - 1);
  ::close(fd);
  if (n >= 0) buf[n] = 0;
  return n;
}

// The state and session of a process from /proc/PID/stat, false when gone.
bool StatOf(int pid, char& state, int& session) {
  char path[64], buf[512];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  if (ReadSmall(path, buf, sizeof buf) <= 0) return false;
  // pid (comm) state ppid pgrp session ...; comm may hold anything
  const char* p = std::strrchr(buf, ')');
  int ppid = 0, pgrp = 0;
  return p && std::sscanf(p + 1, " %c %d %d %d", &state, &ppid, &pgrp, &session) == 4;
}

// The children of every thread of `pid` appended to `out`.
void ChildrenOf(int pid, std::vector<int>& out) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task", pid);
  DIR* d = ::opendir(path);
  if (!d) return;
  while (struct dirent* e = ::readdir(d)) {
    char* end = nullptr;
    const long tid = std::strtol(e->d_name, &end, 10);
    if (tid <= 0 || *end != 0) continue;
    char file[96];
    std::snprintf(file, sizeof file, "/proc/%d/task/%ld/children", pid, tid);
    static char buf[65536];
    if (ReadSmall(file, buf, sizeof buf) <= 0) continue;
    for (char* p = buf; *p;) {
      char* end = nullptr;
      const long c = std::strtol(p, &end, 10);
      if (end == p) break;
      if (c > 0) out.push_back(int(c));
      p = end;
    }
  }
  ::closedir(d);
}

// The processes of session `sid`, each with its depth below this process,
// found by walking down from here instead of reading every process on the
// machine. This process is a child subreaper (ShellStart), so a process of
// the session whose parent has gone is a child of ours and is found too;
// one that left the session (setsid) is not followed further.
std::vector<Proc> SessionProcs(int sid) {
  std::vector<Proc> out;
  std::vector<int> level, next;
  ChildrenOf(int(::getpid()), level);
  for (int depth = 0; !level.empty() && depth < 256; ++depth) {
    next.clear();
    for (int pid : level) {
      char state = 0;
      int session = 0;
      if (!StatOf(pid, state, session) || session != sid) continue;
      out.push_back(Proc{pid, depth, state});
      ChildrenOf(pid, next);
    }
    level.swap(next);
  }
  return out;
}

char ProcState(int pid) {
  char state = 0;
  int session = 0;
  return StatOf(pid, state, session) ? state : 0;
}

bool Stopped(char st) { return st == 0 || st == 'T' || st == 't' || st == 'Z' || st == 'X'; }

// Until the process shows as stopped (or gone), at most about 200 ms. A
// stop takes effect when the process next runs: yielding gives it the
// processor, so that the usual wait is a few microseconds, not a sleep.
void AwaitStop(int pid) {
  for (int i = 0; i < 100; ++i) {
    if (Stopped(ProcState(pid))) return;
    ::sched_yield();
  }
  for (int i = 0; i < 200; ++i) {
    if (Stopped(ProcState(pid))) return;
    ::usleep(1000);
  }
}

} // namespace

void detail::ReapAdopted(const Shell& sh) {
  if (!childEnded) return;
  childEnded = 0;
  // Our own children (the printer's command) are waited for where they
  // were started; those we were given live in other sessions.
  const pid_t own = ::getsid(0);
  std::vector<int> children;
  ChildrenOf(int(::getpid()), children);
  for (int pid : children) {
    char state = 0;
    int session = 0;
    if (pid == sh.pid || !StatOf(pid, state, session) || session == own || state != 'Z') continue;
    ::waitpid(pid, nullptr, WNOHANG);
  }
}

void ShellFreeze(Shell& sh) {
  sh.frozen.clear();
  if (sh.pid <= 0) return;
  sh.frozenGroup = sh.master >= 0 ? ::tcgetpgrp(sh.master) : -1;
  ::kill(sh.pid, SIGSTOP);
  // The shell must be stopped before its jobs are: a shell still waiting for
  // a job would see it stop and report it.
  int st = 0;
  pid_t r;
  while ((r = ::waitpid(sh.pid, &st, WUNTRACED)) < 0 && errno == EINTR) {
  }
  if (r == sh.pid && !WIFSTOPPED(st)) {
    sh.exited = true;
    sh.exitStatus = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 1;
    return;
  }
  sh.frozen.push_back(sh.pid);
  // Then the rest of the session, parents first. A parent stopped before it
  // could be seen forks no more; a child it forked meanwhile shows up in the
  // next round.
  for (int round = 0; round < 8; ++round) {
    std::vector<Proc> procs = SessionProcs(sh.pid);
    std::vector<std::pair<int, int>> order; // (depth, pid)
    for (const Proc& p : procs) {
      if (std::find(sh.frozen.begin(), sh.frozen.end(), p.pid) != sh.frozen.end()) continue;
      if (Stopped(p.state)) continue;
      order.emplace_back(p.depth, p.pid);
    }
    if (order.empty()) break;
    std::sort(order.begin(), order.end());
    for (const auto& [d, pid] : order) {
      (void)d;
      if (::kill(pid, SIGSTOP) != 0) continue;
      AwaitStop(pid);
      sh.frozen.push_back(pid);
    }
  }
}

void ShellResume(Shell& sh) {
  if (sh.pid <= 0 || sh.exited) return;
  // children first, the shell last
  for (auto it = sh.frozen.rbegin(); it != sh.frozen.rend(); ++it) ::kill(*it, SIGCONT);
  if (sh.frozen.empty()) ::kill(sh.pid, SIGCONT);
  sh.frozen.clear();
  sh.frozenGroup = -1;
}

} // namespace platform
