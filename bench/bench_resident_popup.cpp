// Figures of the resident run, each measured side by side in one run, with
// this program as the terminal: the time from the hot key's bytes to the
// drawn menu and back to the repainted shell; 20 MB of shell output through
// Tavo against the same through tmux alone; 50 MB of coloured and of plain
// output in a tmux pane running Tavo against a plain pane, Tavo's CPU time
// for it, and the pop-up after it; the delay of a typed key on its
// way to the shell and back (against a bare pseudo-terminal); the resident
// set size while idle after a pop-up against a tmux server holding the same
// shell; the CPU time of idle seconds.
// Usage: bench_resident_popup [--quick] [TAVO] [idle seconds, default 60]
// --quick: 3 pop-ups, 2 MB of output, 50 keys, 2 idle seconds. Every wait
// for the screen is checked: a time-out fails the program.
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

#include "bench_options.h"

namespace {

struct Sizes {
  std::string tavo;
  int idleSeconds, popups, megabytes, keys;
  int paneMegabytes, paneRounds;
};

Sizes Options(int argc, char** argv, const std::string& dir) {
  const std::vector<std::string> args =
      benchopt::Parse(argc, argv, "[--quick] [TAVO] [idle seconds, default 60]", 2);
  Sizes z;
  z.tavo = args.size() > 0 ? args[0] : dir + "/../src/app/tavo";
  z.idleSeconds = args.size() > 1 ? std::atoi(args[1].c_str()) : benchopt::Size(60, 2);
  z.popups = benchopt::Size(10, 3);
  z.megabytes = benchopt::Size(20, 2);
  z.keys = benchopt::Size(200, 50);
  z.paneMegabytes = benchopt::Size(50, 2);
  z.paneRounds = benchopt::Size(3, 1);
  if (::access(z.tavo.c_str(), X_OK) != 0) benchopt::Fail("no program to run at " + z.tavo);
  if (z.idleSeconds <= 0) benchopt::Fail("idle seconds must be a positive number");
  return z;
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Term {
  int fd = -1;
  pid_t pid = -1;
  std::string seen; // output not yet matched
};

// What a failed run must not leave behind: its children, the tmux server
// and the work folder.
std::vector<pid_t> Started;
std::string WorkDir;

void CleanUp() {
  for (pid_t p : Started) ::kill(p, SIGKILL);
  if (!WorkDir.empty()) {
    for (const char* server : {"bench", "benchpane"})
      (void)::system(
          ("TMUX_TMPDIR=" + WorkDir + " tmux -L " + server + " kill-server 2>/dev/null").c_str());
    (void)::system(("rm -rf '" + WorkDir + "'").c_str());
  }
}

// Starts argv in a pseudo-terminal of 80 x 25 with the environment given.
Term Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  Term t;
  struct winsize ws {};
  ws.ws_col = 80;
  ws.ws_row = 25;
  t.pid = ::forkpty(&t.fd, nullptr, nullptr, &ws);
  if (t.pid == 0) {
    // The user's settings stay out: only what the benchmark gives.
    std::vector<std::string> drop;
    for (char** e = environ; *e; ++e) {
      std::string name(*e, std::strcspn(*e, "="));
      if (name.rfind("TAVO_", 0) == 0 || name == "NO_COLOR" || name == "COUNTRY")
        drop.push_back(name);
    }
    for (const std::string& name : drop) ::unsetenv(name.c_str());
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    ::execvp(a[0], a.data());
    ::_exit(127);
  }
  Started.push_back(t.pid);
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
    if (t.seen.size() > 4096) t.seen.erase(0, t.seen.size() - 4096);
    int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (left <= 0) {
      std::string last;
      for (char c : t.seen.substr(t.seen.size() > 600 ? t.seen.size() - 600 : 0))
        last += c >= 32 && c < 127 ? std::string(1, c) : "\\x" + std::to_string(uint8_t(c));
      benchopt::Fail("time-out waiting for the screen to show " + what + "; it ended: " + last);
    }
    struct pollfd pf {
      t.fd, POLLIN, 0
    };
    if (::poll(&pf, 1, left) <= 0) continue;
    ssize_t n = ::read(t.fd, buf, sizeof buf);
    if (n <= 0) benchopt::Fail("the terminal closed while waiting for " + what);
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
  // getline: a process that ended fails the read, which an iterator throws
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s;
  std::getline(in, s);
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
    Started.erase(std::remove(Started.begin(), Started.end(), t.pid), Started.end());
  }
  t = Term{};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The hot key to the drawn menu and, from the menu, Exit to the repainted
// shell (the repaint ends by showing the cursor at the prompt), `times`
// times on a running Tavo; the medians in ms. The bar starts on the first
// item the first time and stays on Exit after.
std::pair<double, double> TimePopups(Term& tv, int times) {
  std::vector<double> in, out;
  for (int i = 0; i < times; ++i) {
    auto t0 = Clock::now();
    Send(tv, "\x1b\t");
    WaitFor(tv, "Exit");
    auto t1 = Clock::now();
    Drain(tv, 50);
    if (i == 0) Send(tv, "\x1b[A");
    Drain(tv, 50);
    auto t2 = Clock::now();
    Send(tv, "\r");
    WaitFor(tv, "\x1b[?25h");
    auto t3 = Clock::now();
    in.push_back(Ms(t1 - t0));
    out.push_back(Ms(t3 - t2));
    Drain(tv, 100);
  }
  return {Median(in), Median(out)};
}

// Fills the empty log the log tool made in `dir` with `n` contacts, written
// straight after its header, and has the log tool build both indexes.
void FillLog(const std::string& tavoLog, const std::string& dir, size_t n) {
  const std::string dbf = dir + "/TAVO.DBF";
  std::string image;
  {
    std::ifstream in(dbf, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (image.size() < 33) benchopt::Fail("no log table at " + dbf);
  const size_t headerLen = uint8_t(image[8]) | size_t(uint8_t(image[9])) << 8;
  const size_t recordLen = uint8_t(image[10]) | size_t(uint8_t(image[11])) << 8;
  struct Field {
    std::string name;
    char type;
    size_t at, len;
  };
  std::vector<Field> fields;
  for (size_t d = 32, at = 1; d + 32 <= headerLen && image[d] != 13; d += 32) {
    const size_t len = uint8_t(image[d + 16]);
    fields.push_back({std::string(image.c_str() + d), image[d + 11], at, len});
    at += len;
  }
  std::string out = image.substr(0, headerLen);
  for (int i = 0; i < 4; ++i) out[size_t(4 + i)] = char(uint32_t(n) >> (8 * i));
  std::ofstream o(dbf, std::ios::binary | std::ios::trunc);
  o.write(out.data(), std::streamsize(out.size()));
  std::string rec(recordLen, ' ');
  for (size_t r = 0; r < n; ++r) {
    std::fill(rec.begin(), rec.end(), ' ');
    const uint32_t v = uint32_t(r) * 2654435761u;
    for (const Field& f : fields) {
      std::string text;
      if (f.type == 'D')
        text = "20261220";
      else if (f.type == 'L')
        text = "F";
      else if (f.name == "NUMBER")
        text = std::to_string(100000 + v % 900000);
      else if (f.name == "CALL")
        text = std::string("K") + char('0' + v % 10) + char('A' + v / 10 % 26) +
               char('A' + v / 260 % 26) + char('A' + v / 6760 % 26);
      if (f.type == 'N') text.insert(0, f.len > text.size() ? f.len - text.size() : 0, ' ');
      rec.replace(f.at, std::min(f.len, text.size()), text.substr(0, f.len));
    }
    o.write(rec.data(), std::streamsize(rec.size()));
  }
  o.put(char(26));
  o.close();
  if (::system(("'" + tavoLog + "' --dir '" + dir + "' reindex >/dev/null").c_str()) != 0)
    benchopt::Fail("tavo-log reindex of the large log failed");
}

// The same eight items as a tmux menu bound to the same hot key, in a tmux
// server of its own holding the same shell: the hot key to the drawn menu,
// and from the menu, the key of its last item to the repainted pane.
std::pair<double, double> TmuxMenuTimes(const std::string& shell,
                                        const std::vector<std::string>& env,
                                        const std::string& work, int times) {
  const std::string tmux = "TMUX_TMPDIR=" + work + " tmux -L benchmenu ";
  Term tm = Spawn({"tmux", "-L", "benchmenu", "-f", "/dev/null", "new-session", shell}, env);
  WaitFor(tm, "$ ");
  Drain(tm, 300);
  std::string bind = tmux + "bind-key -n M-Tab display-menu -T \"Q0XY's Tavo\"";
  const char* items[] = {"Enter #", "Find-number", "Find-call", "Pack",
                         "Submit",  "Print",       "Browse",    "Exit"};
  for (int i = 0; i < 8; ++i)
    bind += std::string(" '") + items[i] + "' " + std::to_string(i + 1) + " ''";
  if (::system(bind.c_str()) != 0) benchopt::Fail("tmux bind-key display-menu failed");
  Drain(tm, 200);
  std::vector<double> in, out;
  for (int i = 0; i < times; ++i) {
    auto t0 = Clock::now();
    Send(tm, "\x1b\t");
    WaitFor(tm, "Exit");
    auto t1 = Clock::now();
    Drain(tm, 100);
    auto t2 = Clock::now();
    Send(tm, "8");
    WaitFor(tm, "\x1b[?25h");
    auto t3 = Clock::now();
    in.push_back(Ms(t1 - t0));
    out.push_back(Ms(t3 - t2));
    Drain(tm, 100);
  }
  ::system((tmux + "kill-server 2>/dev/null").c_str());
  Stop(tm);
  return {Median(in), Median(out)};
}

// The pop-up on a log of 1,000,000 contacts (100,000 with --quick), and a
// tmux menu of the same items, in the same run as the pop-up above.
void PopupBesideItsPeers(const Sizes& z, const std::string& tavoLog, const std::string& shell,
                         const std::vector<std::string>& env, const std::string& work) {
  const size_t n = benchopt::Size<size_t>(1000000, 100000);
  const std::string big = work + "/big";
  ::mkdir(big.c_str(), 0700);
  if (::system(("'" + tavoLog + "' --dir '" + big + "' create >/dev/null").c_str()) != 0)
    benchopt::Fail("tavo-log create failed (" + tavoLog + ")");
  FillLog(tavoLog, big, n);
  std::vector<std::string> bigEnv = env;
  for (std::string& e : bigEnv)
    if (e.rfind("TAVO_DIR=", 0) == 0) e = "TAVO_DIR=" + big;
  Term tb = Spawn({z.tavo}, bigEnv);
  WaitFor(tb, "$ ");
  Drain(tb, 300);
  const auto [bigIn, bigOut] = TimePopups(tb, z.popups);
  Stop(tb);
  std::printf("pop-up on %zu contacts: hot key to drawn menu %.2f ms, Exit to repainted shell "
              "%.2f ms (median of %d)\n",
              n, bigIn, bigOut, z.popups);
  const auto [tmIn, tmOut] = TmuxMenuTimes(shell, env, work, z.popups);
  std::printf("tmux display-menu of the same eight items: hot key to drawn menu %.2f ms, last "
              "item to repainted pane %.2f ms (median of %d)\n",
              tmIn, tmOut, z.popups);
}

// A tmux server of its own, run as a command: its output ("" on failure).
std::string TmuxOut(const std::string& work, const std::string& args) {
  FILE* p =
      ::popen(("TMUX_TMPDIR=" + work + " tmux -L benchpane " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string Capture(const std::string& work, const std::string& pane, bool escapes) {
  return TmuxOut(work, std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t " + pane);
}

// Until the pane shows a line that is `line` alone (a time-out fails).
void AwaitLine(const std::string& work, const std::string& pane, const std::string& line,
               int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const std::string screen = "\n" + Capture(work, pane, false);
    if (screen.find("\n" + line + "\n") != std::string::npos) return;
    if (Clock::now() > end)
      benchopt::Fail("time-out waiting for pane " + pane + " to show " + line +
                     "; it shows:" + screen);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // few clients meanwhile
  }
}

// 50 MB of lines: coloured (SGR of 8, 256 and 24-bit colours, bold,
// underline) or plain digits.
void WriteOutputFile(const std::string& path, size_t bytes, bool coloured) {
  std::string all;
  all.reserve(bytes + 256);
  char line[256];
  for (unsigned i = 0; all.size() < bytes; ++i) {
    int n;
    if (coloured)
      n = std::snprintf(line, sizeof line,
                        "\x1b[1;3%um%08u\x1b[0m \x1b[38;5;%umthe quick brown fox\x1b[0m jumps "
                        "\x1b[4;48;5;%umover\x1b[0m the \x1b[38;2;%u;%u;%umlazy dog\x1b[0m\n",
                        i % 8, i, i % 256, (i * 7) % 256, i % 256, (i / 3) % 256, (i * 5) % 256);
    else
      n = std::snprintf(line, sizeof line, "%08u %s\n", i,
                        "0123456789012345678901234567890123456789012345678901234567890123456789");
    all.append(line, size_t(n));
  }
  all.resize(bytes);
  all += "\x1b[0m\n";
  std::ofstream(path, std::ios::binary).write(all.data(), std::streamsize(all.size()));
}

// The output through a real tmux pane, side by side in one run: a pane
// running the shell and a pane running Tavo over the same shell, each
// catting the same file in turn (the time from the command to its DONE on
// the pane's screen, medians), Tavo's CPU time for it; then, after all that
// output, the pop-up in Tavo's pane, timed through a control-mode client
// that sees every byte the pane gets, and the screen after Exit compared
// with the screen before.
void ThroughATmuxPane(const Sizes& z, const std::string& shell, const std::string& work,
                      const std::vector<std::string>& env) {
  const size_t bytes = size_t(z.paneMegabytes) * 1000000;
  const std::string files[2] = {work + "/coloured.txt", work + "/plain.txt"};
  WriteOutputFile(files[0], bytes, true);
  WriteOutputFile(files[1], bytes, false);
  std::string envs;
  for (const std::string& e : env)
    if (e.rfind("TMUX_TMPDIR=", 0) != 0) envs += "'" + e + "' ";
  const std::string size = " -x 80 -y 25 ";
  TmuxOut(work, "-f /dev/null new-session -d -s plain" + size + "'exec env " + envs + shell +
                    "' \\; new-session -d -s tavo" + size + "'exec env " + envs + z.tavo + "'");
  if (TmuxOut(work, "list-sessions -F '#{session_name}'") != "plain\ntavo\n")
    benchopt::Fail("tmux did not start the two panes");
  AwaitLine(work, "plain", "$", 20000);
  AwaitLine(work, "tavo", "$", 20000);
  const pid_t tavoPid = pid_t(std::atol(TmuxOut(work, "display -p -t tavo '#{pane_pid}'").c_str()));
  if (tavoPid <= 0) benchopt::Fail("no pid for Tavo's pane");
  const char* kinds[2] = {"coloured lines", "plain digits"};
  for (int k = 0; k < 2; ++k) {
    std::vector<double> plainS, tavoS, cpu;
    for (int round = 0; round < z.paneRounds; ++round) {
      for (const char* pane : {"plain", "tavo"}) {
        TmuxOut(work, std::string("send-keys -t ") + pane + " clear Enter");
        AwaitLine(work, pane, "$", 20000);
        const double c0 = CpuSeconds(tavoPid);
        const auto t0 = Clock::now();
        TmuxOut(work, std::string("send-keys -t ") + pane + " -l 'cat " + files[k] +
                          "; echo DO\"\"NE' \\; send-keys -t " + pane + " Enter");
        AwaitLine(work, pane, "DONE", 300000);
        const double s = Ms(Clock::now() - t0) / 1000;
        (std::string(pane) == "plain" ? plainS : tavoS).push_back(s);
        if (std::string(pane) == "tavo") cpu.push_back(CpuSeconds(tavoPid) - c0);
      }
      // the same bytes leave the same screen, colours included
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::string plainScreen = Capture(work, "plain", true);
      const std::string tavoScreen = Capture(work, "tavo", true);
      const bool same =
          plainScreen.find("DONE\n") != std::string::npos && plainScreen == tavoScreen;
      if (!same)
        std::fprintf(stderr, "the plain pane:\n%s\nTavo's pane:\n%s\n", plainScreen.c_str(),
                     tavoScreen.c_str());
      benchopt::Check(same,
                      std::string("Tavo's pane shows what the plain pane shows after ") + kinds[k]);
    }
    const double p = Median(plainS), t = Median(tavoS);
    std::printf("%d MB of %s through a tmux pane: plain pane %.2f s (%.1f MB/s), Tavo's pane "
                "%.2f s (%.1f MB/s), %.2fx the plain pane's throughput; Tavo's CPU %.2f s "
                "(medians of %d)\n",
                z.paneMegabytes, kinds[k], p, z.paneMegabytes / p, t, z.paneMegabytes / t, p / t,
                Median(cpu), z.paneRounds);
  }

  // The pop-up after that output.
  Term cc = Spawn({"tmux", "-L", "benchpane", "-C", "attach", "-t", "tavo"}, env);
  Drain(cc, 500);
  const std::string before = Capture(work, "tavo", true);
  if (before.find("DONE\n") == std::string::npos)
    benchopt::Fail("Tavo's pane does not show the end of the output: " + before);
  std::vector<double> in, out;
  for (int i = 0; i < z.popups; ++i) {
    const auto t0 = Clock::now();
    Send(cc, "send-keys -t tavo M-Tab\n");
    WaitFor(cc, "Exit");
    const auto t1 = Clock::now();
    Drain(cc, 50);
    if (i == 0) Send(cc, "send-keys -t tavo Up\n");
    Drain(cc, 50);
    const auto t2 = Clock::now();
    Send(cc, "send-keys -t tavo Enter\n");
    WaitFor(cc, "\\033[?25h");
    const auto t3 = Clock::now();
    in.push_back(Ms(t1 - t0));
    out.push_back(Ms(t3 - t2));
    Drain(cc, 100);
    if (i == 0)
      benchopt::Check(Capture(work, "tavo", true) == before,
                      "the screen after Exit is the screen before the pop-up");
  }
  std::printf("pop-up after %d MB of output in a tmux pane: hot key to drawn menu %.2f ms, Exit "
              "to repainted shell %.2f ms (median of %d, through a control-mode client)\n",
              2 * z.paneRounds * z.paneMegabytes, Median(in), Median(out), z.popups);
  Send(cc, "kill-server\n");
  Stop(cc);
  TmuxOut(work, "kill-server");
}
} // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string self(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  self.resize(n > 0 ? size_t(n) : 0);
  const std::string dir = self.substr(0, self.rfind('/'));
  const Sizes z = Options(argc, argv, dir);
  const std::string& tavo = z.tavo;
  const int idleSeconds = z.idleSeconds;

  char tmpl[] = "/tmp/tavo-bench-resident-XXXXXX";
  const std::string work = ::mkdtemp(tmpl);
  WorkDir = work;
  std::atexit(CleanUp);
  const std::string shell = work + "/shell";
  {
    std::ofstream sh(shell);
    sh << "#!/bin/sh\nexec env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i\n";
  }
  ::chmod(shell.c_str(), 0755);
  ::mkdir((work + "/data").c_str(), 0700);
  ::mkdir((work + "/run").c_str(), 0700);
  // The pop-up opens the log: one made by the log tool built beside tavo.
  const std::string tavoLog = tavo.substr(0, tavo.rfind('/')) + "/../logtool/tavo-log";
  if (::system(("'" + tavoLog + "' --dir '" + work + "/data' create >/dev/null").c_str()) != 0)
    benchopt::Fail("tavo-log create failed (" + tavoLog + ")");
  const std::vector<std::string> env = {
      "SHELL=" + shell,      "TAVO_DIR=" + work + "/data", "XDG_RUNTIME_DIR=" + work + "/run",
      "TERM=xterm-256color", "TMUX_TMPDIR=" + work,        "LC_ALL=C.UTF-8"};

  Term tv = Spawn({tavo}, env);
  WaitFor(tv, "$ ");
  Drain(tv, 300);

  // 1. hot key -> menu; Exit -> repainted shell (the repaint ends by showing
  // the cursor at the prompt)
  std::vector<double> in, out;
  for (int i = 0; i < z.popups; ++i) {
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
              "(median of %d)\n",
              Median(in), Median(out), z.popups);
  PopupBesideItsPeers(z, tavoLog, shell, env, work);

  // 4. resident set size while idle after a pop-up
  Drain(tv, 500);
  const long tavoRss = RssKiB(tv.pid);

  // 2. throughput: 20 MB of output through Tavo and through tmux alone
  const std::string cmd =
      "yes 'the quick brown fox jumps over the lazy dog 0123456789' | head -c " +
      std::to_string(z.megabytes) + "000000; echo DO''NE\r";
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
  const double mb = z.megabytes;
  std::printf("%.0f MB of shell output: through Tavo %.2f s (%.0f MB/s), through tmux %.2f s (%.0f "
              "MB/s)\n",
              mb, tavoS, mb / tavoS, tmuxS, mb / tmuxS);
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
  auto roundTrip = [&z](Term& t) {
    Send(t,
         "stty raw -echo; dd bs=1 count=" + std::to_string(z.keys) + " 2>/dev/null; stty sane\r");
    Drain(t, 500);
    std::vector<double> v;
    for (int i = 0; i < z.keys; ++i) {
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
              "pseudo-terminal %.3f ms, Tavo adds %.3f ms for both ways (median of %d)\n",
              viaTavo, viaPty, viaTavo - viaPty, z.keys);

  // 5. CPU time while idle
  Drain(tv, 500);
  const double c0 = CpuSeconds(tv.pid);
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const double c1 = CpuSeconds(tv.pid);
  std::printf("CPU time in %d idle seconds: %.3f s (%.3f %%)\n", idleSeconds, c1 - c0,
              100 * (c1 - c0) / idleSeconds);
  Stop(tv);
  ThroughATmuxPane(z, shell, work, env);
  ::system(("rm -rf " + work).c_str());
  // Each figure came from a wait the screen answered (a time-out has failed
  // the program); what is left to check is that the figures are measures.
  benchopt::Check(Median(in) > 0 && Median(out) > 0 && tavoS > 0 && tmuxS > 0 && tavoRss > 0 &&
                      tmuxRss > 0 && viaTavo > 0 && viaPty > 0,
                  "every figure was measured");
  return 0;
}
