// Figures of the resident run, each measured side by side in one run, with
// this program as the terminal: the time from the hot key's bytes to the
// drawn menu and back to the repainted shell; 20 MB of shell output through
// Tavo against the same through tmux alone; the delay of a typed key on its
// way to the shell and back (against a bare pseudo-terminal); the resident
// set size while idle after a pop-up against a tmux server holding the same
// shell; the CPU time of idle seconds.
// Usage: bench_resident_popup [TAVO] [idle seconds, default 60]
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Term {
  int fd = -1;
  pid_t pid = -1;
  std::string seen; // output not yet matched
};

// Starts argv in a pseudo-terminal of 80 x 25 with the environment given.
Term Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  Term t;
  struct winsize ws {};
  ws.ws_col = 80;
  ws.ws_row = 25;
  t.pid = ::forkpty(&t.fd, nullptr, nullptr, &ws);
  if (t.pid == 0) {
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    ::execvp(a[0], a.data());
    ::_exit(127);
  }
  return t;
}

void Send(Term& t, const std::string& s) {
  ssize_t w = ::write(t.fd, s.data(), s.size());
  (void)w;
}

// Reads until `what` has come (or the time-out); returns the bytes read.
size_t WaitFor(Term& t, const std::string& what, int timeoutMs = 20000) {
  size_t total = 0;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char buf[65536];
  for (;;) {
    size_t at = t.seen.find(what);
    if (at != std::string::npos) {
      t.seen.erase(0, at + what.size());
      return total;
    }
    if (t.seen.size() > what.size()) t.seen.erase(0, t.seen.size() - what.size());
    int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (left <= 0) {
      std::fprintf(stderr, "time-out waiting for %s\n", what.c_str());
      return total;
    }
    struct pollfd pf {
      t.fd, POLLIN, 0
    };
    if (::poll(&pf, 1, left) <= 0) continue;
    ssize_t n = ::read(t.fd, buf, sizeof buf);
    if (n <= 0) return total;
    total += size_t(n);
    t.seen.append(buf, size_t(n));
  }
}

void Drain(Term& t, int ms) {
  char buf[65536];
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    struct pollfd pf {
      t.fd, POLLIN, 0
    };
    if (::poll(&pf, 1, 20) > 0 && ::read(t.fd, buf, sizeof buf) <= 0) break;
  }
  t.seen.clear();
}

long RssKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), {});
  size_t p = s.rfind(')');
  if (p == std::string::npos) return 0;
  std::vector<std::string> f;
  size_t i = p + 2;
  while (i < s.size()) {
    size_t j = s.find(' ', i);
    f.push_back(s.substr(i, j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  // fields after the name: state is f[0]; utime f[11], stime f[12]
  if (f.size() < 13) return 0;
  return double(std::atoll(f[11].c_str()) + std::atoll(f[12].c_str())) /
         double(::sysconf(_SC_CLK_TCK));
}

// Hangs up the terminal, as closing a window does.
void Stop(Term& t) {
  if (t.fd >= 0) ::close(t.fd);
  if (t.pid > 0) {
    ::kill(t.pid, SIGHUP);
    ::waitpid(t.pid, nullptr, 0);
  }
  t = Term{};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string self(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  self.resize(n > 0 ? size_t(n) : 0);
  const std::string dir = self.substr(0, self.rfind('/'));
  const std::string tavo = argc > 1 && argv[1][0] ? argv[1] : dir + "/../src/app/tavo";
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 60;

  char tmpl[] = "/tmp/tavo-bench-resident-XXXXXX";
  const std::string work = ::mkdtemp(tmpl);
  const std::string shell = work + "/shell";
  {
    std::ofstream sh(shell);
    sh << "#!/bin/sh\nexec env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i\n";
  }
  ::chmod(shell.c_str(), 0755);
  ::mkdir((work + "/data").c_str(), 0700);
  ::mkdir((work + "/run").c_str(), 0700);
  const std::vector<std::string> env = {
      "SHELL=" + shell,      "TAVO_DIR=" + work + "/data", "XDG_RUNTIME_DIR=" + work + "/run",
      "TERM=xterm-256color", "TMUX_TMPDIR=" + work,        "LC_ALL=C.UTF-8"};

  Term tv = Spawn({tavo}, env);
  WaitFor(tv, "$ ");
  Drain(tv, 300);

  // 1. hot key -> menu; Exit -> repainted shell (the repaint ends by showing
  // the cursor at the prompt)
  std::vector<double> in, out;
  for (int i = 0; i < 10; ++i) {
    auto t0 = Clock::now();
    Send(tv, "\x1b\t");
    WaitFor(tv, "Exit");
    auto t1 = Clock::now();
    Drain(tv, 50);
    if (i == 0) Send(tv, "\x1b[A"); // the first time the bar starts on the first item
    Drain(tv, 50);
    auto t2 = Clock::now();
    Send(tv, "\r");
    WaitFor(tv, "\x1b[?25h");
    auto t3 = Clock::now();
    in.push_back(Ms(t1 - t0));
    out.push_back(Ms(t3 - t2));
    Drain(tv, 100);
  }
  std::printf("pop-up, 8 MiB arena: hot key to drawn menu %.2f ms, Exit to repainted shell %.2f ms "
              "(median of 10)\n",
              Median(in), Median(out));

  // 4. resident set size while idle after a pop-up
  Drain(tv, 500);
  const long tavoRss = RssKiB(tv.pid);

  // 2. throughput: 20 MB of output through Tavo and through tmux alone
  const std::string cmd =
      "yes 'the quick brown fox jumps over the lazy dog 0123456789' | head -c 20000000; echo "
      "DO''NE\r";
  auto t0 = Clock::now();
  Send(tv, cmd);
  WaitFor(tv, "DONE", 120000);
  const double tavoS = Ms(Clock::now() - t0) / 1000;
  Drain(tv, 300);

  Term tm = Spawn({"tmux", "-L", "bench", "-f", "/dev/null", "new-session", shell}, env);
  WaitFor(tm, "$ ");
  Drain(tm, 500);
  t0 = Clock::now();
  Send(tm, cmd);
  WaitFor(tm, "DONE", 120000);
  const double tmuxS = Ms(Clock::now() - t0) / 1000;
  std::printf("20 MB of shell output: through Tavo %.2f s (%.0f MB/s), through tmux %.2f s (%.0f "
              "MB/s)\n",
              tavoS, 20 / tavoS, tmuxS, 20 / tmuxS);
  Drain(tm, 500);
  long tmuxRss = -1;
  {
    FILE* p = ::popen(("TMUX_TMPDIR=" + work + " tmux -L bench display -p '#{pid}'").c_str(), "r");
    char buf[64] = {};
    if (p && std::fgets(buf, sizeof buf, p)) tmuxRss = RssKiB(pid_t(std::atol(buf)));
    if (p) ::pclose(p);
  }
  std::printf("resident set while idle: Tavo after a pop-up %ld KiB, tmux server with the same "
              "shell %ld KiB (tmux client not counted)\n",
              tavoRss, tmuxRss);
  ::system(("TMUX_TMPDIR=" + work + " tmux -L bench kill-server 2>/dev/null").c_str());
  Stop(tm);

  // 3. a typed key's way to the shell and back: a raw read echoes it
  auto roundTrip = [](Term& t) {
    Send(t, "stty raw -echo; dd bs=1 count=200 2>/dev/null; stty sane\r");
    Drain(t, 500);
    std::vector<double> v;
    for (int i = 0; i < 200; ++i) {
      const char c = char('a' + i % 26);
      auto s = Clock::now();
      Send(t, std::string(1, c));
      WaitFor(t, std::string(1, c));
      v.push_back(Ms(Clock::now() - s));
    }
    Drain(t, 300);
    return Median(v);
  };
  const double viaTavo = roundTrip(tv);
  Term bare = Spawn({shell}, env);
  WaitFor(bare, "$ ");
  Drain(bare, 300);
  const double viaPty = roundTrip(bare);
  Stop(bare);
  std::printf("a typed key to the shell and its echo back: through Tavo %.3f ms, bare "
              "pseudo-terminal %.3f ms, Tavo adds %.3f ms for both ways (median of 200)\n",
              viaTavo, viaPty, viaTavo - viaPty);

  // 5. CPU time while idle
  Drain(tv, 500);
  const double c0 = CpuSeconds(tv.pid);
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const double c1 = CpuSeconds(tv.pid);
  std::printf("CPU time in %d idle seconds: %.3f s (%.3f %%)\n", idleSeconds, c1 - c0,
              100 * (c1 - c0) / idleSeconds);
  Stop(tv);
  ::system(("rm -rf " + work).c_str());
  return 0;
}
