// Arguments, environment, termination handlers and the end of the program.
#include "platform/process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/printer.h"

namespace platform {

namespace {
std::vector<std::string> args;
std::vector<std::function<void()>> exitProcs;
volatile sig_atomic_t termSignal = 0;
// The handlers are running for the end: a signal then changes nothing, so
// that the clean-up (the swap files, the headers) is finished.
volatile sig_atomic_t endingNow = 0;
bool haltThrows = false;
bool haltCaught = false;
} // namespace

static bool cleaningUp = false;

void SetHaltThrows(bool on) { haltThrows = on; }
bool CleaningUp() { return cleaningUp; }

void RunExitProcsKept() {
  std::vector<std::function<void()>> procs = exitProcs;
  cleaningUp = true;
  for (auto it = procs.rbegin(); it != procs.rend(); ++it) (*it)();
  cleaningUp = false;
}
bool HaltCaught() { return haltCaught; }

namespace detail {
int wakeFd = -1;
volatile sig_atomic_t continued = 0;
} // namespace detail

void SetArgs(int argc, char** argv) {
  args.clear();
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
}

int ParamCount() { return args.empty() ? 0 : int(args.size()) - 1; }

std::string ParamStr(int i) {
  if (i < 0 || size_t(i) >= args.size()) return {};
  return args[size_t(i)];
}

std::string GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

bool HasEnv(const std::string& name) { return std::getenv(name.c_str()) != nullptr; }

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::string ProgramDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p;
  if (n > 0)
    p.assign(buf, size_t(n));
  else
    p = ParamStr(0);
  size_t s = p.rfind('/');
  if (s == std::string::npos) return ".";
  return s == 0 ? "/" : p.substr(0, s);
}

std::string ProgramDataFile(const std::string& name) {
  // Beside the program in the build folder; under the prefix's share/tavo
  // once installed (PREFIX/bin/tavo-edit -> PREFIX/share/tavo/NAME).
  std::string here = ProgramDir();
  std::string beside = here + (here.back() == '/' ? "" : "/") + name;
  if (::access(beside.c_str(), F_OK) == 0) return beside;
  size_t s = here.rfind('/');
  std::string prefix = s == std::string::npos || s == 0 ? std::string() : here.substr(0, s);
  std::string shared = prefix + "/share/tavo/" + name;
  if (::access(shared.c_str(), F_OK) == 0) return shared;
  return "";
}

std::string detail::DataDirDefault() {
  std::string d = GetEnv("TAVO_DIR");
  if (!d.empty()) return d;
  std::string x = GetEnv("XDG_DATA_HOME");
  if (!x.empty() && x[0] == '/') return x + "/tavo";
  std::string home = GetEnv("HOME");
  return (home.empty() ? std::string(".") : home) + "/.local/share/tavo";
}

void AddExitProc(std::function<void()> proc) {
  if (proc) exitProcs.push_back(std::move(proc));
}

void ResetExitProcs() { exitProcs.clear(); }

void detail::RunExitProcs() {
  // Each handler is taken off before it runs, so a handler that halts again
  // leaves only the ones below it to run, and none runs twice.
  while (!exitProcs.empty()) {
    std::function<void()> p = std::move(exitProcs.back());
    exitProcs.pop_back();
    p();
  }
}

[[noreturn]] void Halt(int code) {
  haltCaught = haltThrows;
  if (!haltThrows && detail::backend != detail::Backend::Headless) endingNow = 1;
  detail::RunExitProcs();
  haltCaught = false;
  if (detail::backend == detail::Backend::Headless || haltThrows) throw HaltException{code};
  ClosePrinterPort();
  StopTerminal();
  // Exit statuses are 8 bits: a code that does not fit (1005 would read as
  // 237, another error's code) ends the program with 1.
  std::exit(code >= 0 && code <= 255 ? code : 1);
}

// Signals: the handler only records the request; the program ends at its
// next key poll or pause, through the handlers. A second request while the
// first waits ends it at once with the terminal restored.
namespace {
void OnTerminate(int sig) {
  if (endingNow) return;
  if (termSignal != 0) {
    detail::EmergencyRestore();
    ::_exit(128 + sig);
  }
  termSignal = sig;
  if (detail::wakeFd >= 0) {
    char b = 1;
    ssize_t r = ::write(detail::wakeFd, &b, 1);
    (void)r;
  }
}

void OnStop(int) {
  int saved = errno;
  detail::EmergencyRestore();
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
  errno = saved;
}

void OnContinue(int) {
  detail::continued = 1;
  ::signal(SIGTSTP, OnStop);
  if (detail::wakeFd >= 0) {
    char b = 1;
    ssize_t r = ::write(detail::wakeFd, &b, 1);
    (void)r;
  }
}
} // namespace

// Every signal whose default action ends the process ends it through the
// handlers instead, so that headers are written and the terminal restored.
// The crash signals (SIGSEGV and the like) are not among them: they only
// restore the terminal (terminal.cpp). SIGKILL and SIGSTOP cannot be caught.
static const std::vector<int>& TerminatingSignals() {
  static const std::vector<int> sigs = [] {
    std::vector<int> v = {SIGHUP,  SIGINT,  SIGTERM,   SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                          SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) v.push_back(s);
    return v;
  }();
  return sigs;
}

void detail::InstallSignalHandlers(bool terminal) {
  // A write to a closed pipe (a printer command that has ended, a terminal
  // gone) fails with EPIPE and is reported by the write; it never ends us.
  ::signal(SIGPIPE, SIG_IGN);
  for (int sig : TerminatingSignals()) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A signal ignored by whoever started us stays ignored (nohup, a
    // background job); one that someone else handles (a profiler) stays theirs.
    bool ours = !(old.sa_flags & SA_SIGINFO) &&
                (old.sa_handler == SIG_DFL || old.sa_handler == OnTerminate);
    if (!ours) continue;
    struct sigaction sa {};
    sa.sa_handler = OnTerminate;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
  if (terminal) {
    struct sigaction st {};
    st.sa_handler = OnStop;
    sigemptyset(&st.sa_mask);
    sigaction(SIGTSTP, &st, nullptr);
    struct sigaction sc {};
    sc.sa_handler = OnContinue;
    sigemptyset(&sc.sa_mask);
    sigaction(SIGCONT, &sc, nullptr);
  }
}

void detail::RequestTermination(int sig) {
  if (termSignal == 0) termSignal = sig;
}

void detail::CheckTerminationSignal() {
  static bool ending = false; // a handler that waits for a key must not start it again
  int sig = termSignal;
  if (sig == 0 || ending) return;
  if (backend == Backend::Headless) return;
  ending = true;
  endingNow = 1;
  detail::RunExitProcs();
  ClosePrinterPort();
  StopTerminal();
  // The exit status tells which signal ended us; the files are closed, so a
  // core dump (SIGQUIT, SIGXCPU, SIGXFSZ) would hold nothing of use.
  struct rlimit noCore {};
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

} // namespace platform
